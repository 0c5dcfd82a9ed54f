// The Windows runtime's rand and srand (crt_rand.h). View thread only.
#include "base/crt_rand.h"

namespace {
UINT32 g_crt_rand_state = 1;  // the runtime's start state
}

void crt_srand(UINT32 seed)
{
    g_crt_rand_state = seed;
}

INT32 crt_rand()
{
    g_crt_rand_state = g_crt_rand_state * 214013u + 2531011u;
    return static_cast<INT32>((g_crt_rand_state >> 16) & 0x7FFFu);
}
