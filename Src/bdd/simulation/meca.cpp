// The mechanical world's derived values and the periodic wrap (meca.h).
#include "bdd/simulation/meca.h"

#include <cfloat>
#include <cmath>

c_meca_world::~c_meca_world() = default;

namespace {
bool any(const FLOAT32* v)
{
    return v[0] != 0 || v[1] != 0 || v[2] != 0;
}
}  // namespace

void c_meca_world::update_derived()
{
    mass_inv = mass != 0 ? 1 / mass : FLT_MAX;
    speed_to_acceleration = speed_max * (acceleration_max != 0 ? 1 / acceleration_max : FLT_MAX);
    has_acceleration = any(acceleration);
    has_speed = any(speed);
    has_offset = any(offset);
    speed_min_sq = speed_min * speed_min;
    speed_max_sq = speed_max * speed_max;
    acceleration_max_sq = acceleration_max * acceleration_max;
    damping = 1 - viscosity;
}

FLOAT32 wrap_in_range(FLOAT32 v, FLOAT32 a, FLOAT32 b)
{
    if (!(a < b) && !(b < a))
        return a;  // equal bounds, or one of them not a number
    const FLOAT32 lo = a < b ? a : b;
    const FLOAT32 span = a < b ? b - a : a - b;
    FLOAT32 r = v - lo;
    r -= span * std::floor(r / span);
    // Rounding can land exactly on the span for values just below a bound.
    if (r >= span || r < 0)
        r = 0;
    return lo + r;
}
