// Choice of the per-pixel loops at run time: the SSE2 set where the
// processor has SSE2, else the plain set; tests and benchmarks may ask for
// the plain set on any processor.
#include "norrik/imaging/Imaging.h"
#include "norrik/imaging/PixelLoops.h"

#include <atomic>

namespace norrik::imaging {
namespace {

std::atomic<bool> gPlainAsked{false};

bool ProcessorHasSse2() {
#if defined(NORRIK_HAS_VECTOR_LOOPS)
#if defined(__x86_64__)
  return true;  // part of the architecture
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#endif
#else
  return false;
#endif
}

}  // namespace

PixelPath BestPixelPath() {
  static const bool sse2 = ProcessorHasSse2();
  return sse2 ? PixelPath::Sse2 : PixelPath::Plain;
}

PixelPath ActivePixelPath() {
  return gPlainAsked.load(std::memory_order_relaxed) ? PixelPath::Plain : BestPixelPath();
}

void UsePlainPixelLoops(bool plain) { gPlainAsked.store(plain, std::memory_order_relaxed); }

const char* PixelPathName(PixelPath path) { return path == PixelPath::Sse2 ? "sse2" : "plain"; }

namespace detail {

const PixelLoops& Loops() {
#if defined(NORRIK_HAS_VECTOR_LOOPS)
  if (ActivePixelPath() == PixelPath::Sse2) return vector::kLoops;
#endif
  return plain::kLoops;
}

}  // namespace detail
}  // namespace norrik::imaging
