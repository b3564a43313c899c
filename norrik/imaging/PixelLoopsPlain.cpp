// The plain per-pixel loops: what any processor runs.
#define NORRIK_LOOPS_NAME plain
#define NORRIK_LOOPS_TEXT "plain"
#define NORRIK_LOOPS_VECTOR 0
#include "norrik/imaging/PixelLoops.inc"
