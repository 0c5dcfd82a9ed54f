// The substrate module's cracks (crack.h): creation and restart.
// View thread only.
#include "bdd/image/crack.h"

#include <cmath>

#include "draw/sin_table.h"
#include "math/rand.h"

// Places and turns cracks using the caller's random generator. The constructor draws a first
// angle, and find_start moves a crack onto a crossed grid cell. Both end in set_angle, which keeps
// degrees, radians, sine and cosine in step, so the angle should be changed through it alone.
FLOAT64 crack_fraction(c_rand& random)
{
    // The next value over the largest one: 0 to 1, both ends included.
    return static_cast<FLOAT64>(random.next()) / 4294967295.0;
}

FLOAT32 substrate_fraction(c_rand& random)
{
    // Exact in double; the float rounds the values within 2^-25 of 1 up to 1.
    return static_cast<FLOAT32>(static_cast<FLOAT64>(random.next()) * (1.0 / 4294967296.0));
}

c_crack::c_crack(c_rand& random)
{
    set_angle(static_cast<FLOAT32>(std::trunc(crack_fraction(random) * 360.0)));
}

c_crack::~c_crack() = default;

void c_crack::set_angle(FLOAT32 degrees)
{
    angle = degrees;
    radians = static_cast<FLOAT32>(static_cast<double>(degrees) * 3.141592653589793 / 180.0);
    const INT32 index = turn_index(static_cast<double>(degrees) / 360.0);
    sine = sin_index(index);
    cosine = cos_index(index);
}

bool c_crack::find_start(c_rand& random, const INT32* grid, INT32 w, INT32 h)
{
    if (grid == nullptr || w <= 0 || h <= 0)
        return false;
    for (INT32 draw = 0; draw < RESTART_DRAWS; ++draw) {
        // Taking 0.001 off the size keeps the index inside the grid when the fraction is exactly
        // 1: for w 640, 639.999 truncates to 639.
        const FLOAT64 fx = crack_fraction(random) * (static_cast<FLOAT64>(w) - 0.001);
        const FLOAT64 fy = crack_fraction(random) * (static_cast<FLOAT64>(h) - 0.001);
        const INT32 cx = static_cast<INT32>(fx), cy = static_cast<INT32>(fy);
        const INT32 cell = grid[static_cast<size_t>(cy) * static_cast<size_t>(w) + static_cast<size_t>(cx)];
        // The unsigned cast turns negative cells into large values, so they are skipped together
        // with CELL_EMPTY (10001).
        if (static_cast<UINT32>(cell) >= 10000u)
            continue;
        x = static_cast<FLOAT32>(cx);
        y = static_cast<FLOAT32>(cy);
        const FLOAT32 turn = crack_fraction(random) >= 0.5 ? 90.0f : -90.0f;
        set_angle(static_cast<FLOAT32>(cell) + turn);
        x += 0.61f * cosine;
        y += 0.61f * sine;
        return true;
    }
    return false;
}
