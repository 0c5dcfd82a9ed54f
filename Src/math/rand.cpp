// The pseudo-random generators' steps that are not inline.
// Any thread: each generator belongs to one owner.
#include "math/rand.h"

UINT32 c_rand_gauss::next()
{
    UINT32 sum = 0;
    for (int k = 0; k < 4; k++) {
        state = (state + 1u) * 69069u;
        sum += state >> 2;
    }
    return sum;
}

UINT32 rand_hash_next(UINT32& state)
{
    const UINT32 t = (state << 13) ^ state;
    state = t * (t * t * 15731u + 789221u) + 1376312589u;
    return state;
}
