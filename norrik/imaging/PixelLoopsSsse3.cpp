// The per-pixel loops for processors with SSSE3 (SSE2's loops, with byte
// shuffles where they move pixels: the quarter turns' blocks, the half
// turns' reversal); this file alone is compiled with -mssse3 and runs only
// where the processor has it.
#if defined(__i386__) || defined(__x86_64__)
#if !defined(__SSSE3__)
#error "compile this file with -mssse3"
#endif
#define NORRIK_LOOPS_NAME ssse3
#define NORRIK_LOOPS_TEXT "ssse3"
#define NORRIK_LOOPS_VECTOR 2
#include "norrik/imaging/PixelLoops.inc"
#endif
