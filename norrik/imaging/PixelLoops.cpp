// Choice of the per-pixel loops at run time: the SSSE3 set where the
// processor has SSSE3, the SSE2 set where it has SSE2, else the plain set;
// tests and benchmarks may ask for a lesser set on any processor.
#include "norrik/imaging/Imaging.h"
#include "norrik/imaging/PixelLoops.h"

#include <algorithm>
#include <atomic>

namespace norrik::imaging {
namespace {

// The path asked for (as its number); the best one unless told otherwise.
std::atomic<int> gAsked{static_cast<int>(PixelPath::Ssse3)};

PixelPath ProcessorBest() {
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
  static const PixelPath best = ProcessorBest();
  return best;
}

PixelPath ActivePixelPath() {
  return static_cast<PixelPath>(
      std::min(gAsked.load(std::memory_order_relaxed), static_cast<int>(BestPixelPath())));
}

void UsePixelPath(PixelPath path) { gAsked.store(static_cast<int>(path), std::memory_order_relaxed); }

void UsePlainPixelLoops(bool plain) { UsePixelPath(plain ? PixelPath::Plain : PixelPath::Ssse3); }

const char* PixelPathName(PixelPath path) {
  switch (path) {
    case PixelPath::Ssse3: return "ssse3";
    case PixelPath::Sse2: return "sse2";
    default: return "plain";
  }
}

namespace detail {
namespace {

#if defined(NORRIK_HAS_VECTOR_LOOPS)
// The SSSE3 set as run: its own loops where byte shuffles move pixels (the
// quarter turns, the reversal, the box folds' outputs, the 4:3 shrink in
// one pass, the full matrix's memo lookups), the SSE2 set's for the rest
// (built for SSSE3 too, GCC's 32-bit code of the scaling loops measured
// slower than their SSE2 build).
const PixelLoops& Ssse3Loops() {
  static const PixelLoops loops = [] {
    PixelLoops mixed = vector::kLoops;
    mixed.name = ssse3::kLoops.name;
    mixed.reverseBytes = ssse3::kLoops.reverseBytes;
    mixed.turnBand = ssse3::kLoops.turnBand;
    mixed.foldBox = ssse3::kLoops.foldBox;
    mixed.shrinkFourThree = ssse3::kLoops.shrinkFourThree;
    mixed.mapMatrix = ssse3::kLoops.mapMatrix;
    mixed.mapMatrixRepeats = ssse3::kLoops.mapMatrixRepeats;
    return mixed;
  }();
  return loops;
}
#endif

}  // namespace

const PixelLoops& Loops() {
#if defined(NORRIK_HAS_VECTOR_LOOPS)
  switch (ActivePixelPath()) {
    case PixelPath::Ssse3: return Ssse3Loops();
    case PixelPath::Sse2: return vector::kLoops;
    default: break;
  }
#endif
  return plain::kLoops;
}

}  // namespace detail
}  // namespace norrik::imaging
