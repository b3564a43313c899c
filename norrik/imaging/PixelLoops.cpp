// Choice of the per-pixel loops at run time: the SSSE3 set where the
// processor has SSSE3, else the SSE2 set where it has SSE2, else the plain
// set; tests and benchmarks may ask for a lesser set on any processor.
#include "norrik/imaging/Imaging.h"
#include "norrik/imaging/PixelLoops.h"

#include <atomic>

namespace norrik::imaging {
namespace {

// The most a test or benchmark allows (the best: no limit).
std::atomic<PixelPath> gMost{PixelPath::Ssse3};

PixelPath ProcessorPath() {
#if defined(NORRIK_HAS_VECTOR_LOOPS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3")) return PixelPath::Ssse3;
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
  const PixelPath most = gMost.load(std::memory_order_relaxed), best = BestPixelPath();
  return most < best ? most : best;
}

void UsePlainPixelLoops(bool plain) { UsePixelPath(plain ? PixelPath::Plain : PixelPath::Ssse3); }

void UsePixelPath(PixelPath path) { gMost.store(path, std::memory_order_relaxed); }

const char* PixelPathName(PixelPath path) {
  switch (path) {
    case PixelPath::Ssse3: return "ssse3";
    case PixelPath::Sse2: return "sse2";
    default: return "plain";
  }
}

namespace detail {

const PixelLoops& Loops() {
#if defined(NORRIK_HAS_VECTOR_LOOPS)
  switch (ActivePixelPath()) {
    case PixelPath::Ssse3: return ssse3::Loops();
    case PixelPath::Sse2: return vector::kLoops;
    default: break;
  }
#endif
  return plain::kLoops;
}

}  // namespace detail
}  // namespace norrik::imaging
