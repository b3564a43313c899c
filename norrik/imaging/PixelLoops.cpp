// Choice of the per-pixel loops at run time: the SSE4.1 set where the
// processor has SSE4.1 (and SSSE3), else the SSE2 set where it has SSE2,
// else the plain set; tests and benchmarks may ask for a lesser set on any
// processor.
#include "norrik/imaging/Imaging.h"
#include "norrik/imaging/PixelLoops.h"

#include <algorithm>
#include <atomic>

namespace norrik::imaging {
namespace {

std::atomic<int> gLimit{static_cast<int>(PixelPath::Sse41)};

PixelPath ProcessorPath() {
#if defined(NORRIK_HAS_VECTOR_LOOPS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3")) return PixelPath::Sse41;
#if defined(__x86_64__)
  return PixelPath::Sse2;  // part of the architecture
#else
  return __builtin_cpu_supports("sse2") ? PixelPath::Sse2 : PixelPath::Plain;
#endif
#else
  return PixelPath::Plain;
#endif
}

}  // namespace

PixelPath BestPixelPath() {
  static const PixelPath best = ProcessorPath();
  return best;
}

PixelPath ActivePixelPath() {
  return static_cast<PixelPath>(
      std::min(gLimit.load(std::memory_order_relaxed), static_cast<int>(BestPixelPath())));
}

void UsePlainPixelLoops(bool plain) { LimitPixelPath(plain ? PixelPath::Plain : PixelPath::Sse41); }

void LimitPixelPath(PixelPath most) { gLimit.store(static_cast<int>(most), std::memory_order_relaxed); }

const char* PixelPathName(PixelPath path) {
  switch (path) {
    case PixelPath::Sse41: return "sse4.1";
    case PixelPath::Sse2: return "sse2";
    default: return "plain";
  }
}

namespace detail {

const PixelLoops& Loops() {
#if defined(NORRIK_HAS_VECTOR_LOOPS)
  // The SSE4.1 set differs from the SSE2 one in its full matrix alone.
  static const PixelLoops sse41Set = [] {
    PixelLoops set = vector::kLoops;
    set.name = sse41::kLoops.name;
    set.mapMatrix = sse41::kLoops.mapMatrix;
    set.mapMatrixRepeats = sse41::kLoops.mapMatrixRepeats;
    return set;
  }();
  switch (ActivePixelPath()) {
    case PixelPath::Sse41: return sse41Set;
    case PixelPath::Sse2: return vector::kLoops;
    default: break;
  }
#endif
  return plain::kLoops;
}

}  // namespace detail
}  // namespace norrik::imaging
