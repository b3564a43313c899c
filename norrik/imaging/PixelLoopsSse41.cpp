// The full matrix's loops for processors with SSE4.1 (and so SSSE3); this
// file alone is compiled with -msse4.1 and runs only where the processor
// has it. Loops() takes them with the SSE2 set's other loops.
#if defined(__i386__) || defined(__x86_64__)
#if !defined(__SSE4_1__)
#error "compile this file with -msse4.1"
#endif
#define NORRIK_LOOPS_NAME sse41
#define NORRIK_LOOPS_TEXT "sse4.1"
#define NORRIK_LOOPS_VECTOR 2
#define NORRIK_LOOPS_MATRIX_ONLY 1
#include "norrik/imaging/PixelLoops.inc"
#endif
