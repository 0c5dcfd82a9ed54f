// The pseudo-random generators' steps that are not inline.
// Any thread: each generator belongs to one owner (the shared one to the
// view thread).
#include "math/rand.h"

#include "base/print.h"

c_rand_lin& rand_lin_shared()
{
    static c_rand_lin shared;
    return shared;
}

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

void rand_period_test()
{
    constexpr UINT32 M16 = 1u << 24;
    // Linear period, from the 101st draw after state 8.
    c_rand_lin lin(8);
    for (INT32 i = 0; i < 100; i++)
        lin.next();
    const UINT32 r = lin.next();
    UINT32 count = 0;
    do {
        lin.next();
        count++;
        if (count % M16 == 0)
            print_debug("%u * 16M rand without looping", count / M16);
    } while (lin.state != r);
    print_debug("period of the rand generator is %u", count);

    // The linear and portable steps side by side.
    c_rand_lin a(8);
    c_rand_lin_portable b(8);
    bool diverged = false;
    for (UINT32 left = count; left > 0; left--) {
        if (left % M16 == 0)
            print_debug("%u * 16M rand without divergence", left / M16);
        if (a.next() != b.next()) {
            print_error("!!! divergence between c_rand_lin_portable and c_rand_lin");
            print_error("!!! you should use the portable method on this implementation");
            print_error("!!! and rewrite the gauss generator");
            diverged = true;
            break;
        }
    }
    if (!diverged)
        print_debug("Ok to use c_rand_lin in place of c_rand_lin_portable");

    // Period of the bell-shaped generator: the pair (A, B) seen again.
    c_rand_gauss g(8);
    for (INT32 i = 0; i < 100; i++)
        g.next();
    const UINT32 A = g.next(), B = g.next();
    for (UINT32 pass = 1;; pass++) {
        if (g.next() == A && g.next() == B) {
            print_debug("period of the rand gauss generator is %u", pass);
            return;
        }
        if (pass % M16 == 0)
            print_debug("%u * 16 M rand gauss without looping", pass / M16);
        if (pass == 0xFFFFFFFFu)
            return;
    }
}
