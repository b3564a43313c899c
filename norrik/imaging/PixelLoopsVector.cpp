// The per-pixel loops for processors with SSE2; on 32-bit x86 this file
// alone is compiled with -msse2 and runs only where the processor has it.
#if defined(__i386__) || defined(__x86_64__)
#if !defined(__SSE2__)
#error "compile this file with -msse2"
#endif
#define NORRIK_LOOPS_NAME vector
#define NORRIK_LOOPS_TEXT "sse2"
#define NORRIK_LOOPS_VECTOR 1
#include "norrik/imaging/PixelLoops.inc"
#endif
