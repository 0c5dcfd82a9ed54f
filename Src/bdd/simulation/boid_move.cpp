// The boid set's movement step (boids.h): the per-row procedure over the
// living boids and the motion step of one boid. Rows on the parallel-for
// pool touch only their own boid and draw from their worker's generators.
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <cfloat>
#include <cmath>

#include "bdd/simulation/boids.h"

namespace {
// The scaling is done in double and then narrowed: a draw of 2147483648 gives 0.5. Callers that
// need a value centred on zero subtract 0.5.
FLOAT32 unit(c_rand_lin& r)
{
    return (FLOAT32)((FLOAT64)r.next() * 2.3283064365386963e-10);  // x 2^-32
}

FLOAT32 length_sq(const FLOAT32* v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// The generators of one worker of the parallel rows: seeded apart from the
// shared ones and from one another.
struct worker_rands {
    c_rand_lin step;
    c_rand_lin box;
    worker_rands()
    {
        // Workers may be built on several threads at once, hence the atomic counter. It moves by
        // two, one seed per generator: the first worker built takes 1000 and 1001, the next 1002
        // and 1003. Which thread gets which pair depends on the order they start in, so parallel
        // runs need not repeat.
        static std::atomic<UINT32> seed{1000};
        const UINT32 s = seed.fetch_add(2);
        step = c_rand_lin(s);
        box = c_rand_lin(s + 1);
    }
};

tbb::enumerable_thread_specific<worker_rands>& rands_of_workers()
{
    static tbb::enumerable_thread_specific<worker_rands> r;
    return r;
}
}  // namespace

// Moves the first n rows of alive. The shared generators are drawn from in the sequential branch
// alone, since rows running at once would race on their state. alive, the field shifts and the
// neighbour sums must be filled before this call.
void c_boids::update_movement(INT32 n)
{
    const c_influence* t = target_on ? &target : nullptr;
    if (n <= 0)
        return;
    if (!parallel_used || n == 1) {
        for (INT32 r = 0; r < n; ++r)
            move_row(r, t, boid_rand_step, boid_rand_box);
        return;
    }
    tbb::parallel_for(0, n, [&](INT32 r) {
        worker_rands& w = rands_of_workers().local();
        move_row(r, t, w.step, w.box);
    });
}

// Chooses what acts on the boid, lets step do the physics, then applies the living box. Removal is
// only flagged here: update's end pass sees BOID_KILL and calls kill_one, because editing living
// and spare from parallel rows would race.
void c_boids::move_row(INT32 row, const c_influence* influence, c_rand_lin& step_rand, c_rand_lin& box_rand)
{
    c_boid& b = *alive[(size_t)row];
    // 1 - 4.
    if ((b.flags & BOID_KILL) != 0)
        return;
    const bool dying = (b.flags & BOID_DYING) != 0;
    // A dying boid heads for the death position and is flagged once it is within
    // death_target_radius. This comes before the BOID_FIXED test, so a fixed boid already that
    // close still goes.
    if (dying) {
        FLOAT32 d[3];
        for (INT32 a = 0; a < 3; ++a)
            d[a] = b.pos[a] - death.position[a];
        if (length_sq(d) < death_target_radius * death_target_radius) {
            b.flags |= BOID_KILL;
            return;
        }
    }
    if ((b.flags & BOID_FIXED) != 0)
        return;
    b.flags |= BOID_MOVED;
    // 5. The deformation field's push (its factor stays 0 until the set
    // reads a deformer node's field).
    if (field_factor != 0 && !field_shift.empty()) {
        // The rows of field_shift follow those of alive. field_factor holds influence / dt, so
        // with influence 1 and dt 0.02 a shift of 0.1 adds a speed of 5, which over the step is
        // 0.1 again before damping and limits.
        const FLOAT32* f = &field_shift[(size_t)row * 3];
        if (f[0] != 0 || f[1] != 0 || f[2] != 0)
            for (INT32 a = 0; a < 3; ++a)
                b.speed[a] += f[a] * field_factor;
    }
    // 6. Influence and box by dimension.
    const c_influence* inf = dying ? &death : influence;
    const c_living_box* bx = dying ? nullptr : &box;
    if (dimension == 1) {
        // Forces can have components off the free axis, so the speed is cleared there before the
        // step and the position is put back on the box centre after it. In 2D the same is done for
        // the one axis outside the plane.
        b.speed[axes_2d[0]] = b.speed[axes_2d[1]] = 0;
        step(b, inf, bx, step_rand);
        b.pos[axes_2d[0]] = box_center[axes_2d[0]];
        b.pos[axes_2d[1]] = box_center[axes_2d[1]];
    } else if (dimension == 2) {
        b.speed[axis_1d] = 0;
        step(b, inf, bx, step_rand);
        b.pos[axis_1d] = box_center[axis_1d];
    } else {
        step(b, inf, bx, step_rand);
    }
    if (dying)
        return;
    // 7. The living box per axis.
    static const INT32 others[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    // Axes are handled in turn on the current position, so an axis redrawn by an earlier one is
    // tested with its new value. A position exactly on a wall counts as inside.
    for (INT32 a = 0; a < 3; ++a) {
        const INT32 t = box.type[a];
        if (t < LIVING_BOX_DIE || t > LIVING_BOX_BOUNCE)
            continue;
        const FLOAT32 p = b.pos[a];
        if (p >= box.min[a] && p <= box.max[a])
            continue;
        switch (t) {
        case LIVING_BOX_DIE:
            b.flags |= BOID_KILL;
            break;
        case LIVING_BOX_WRAP_AND_RANDOM:
            for (INT32 o : others[a]) {
                b.pos[o] = b.pos_draw[o] = box.min[o] + unit(box_rand) * (box.max[o] - box.min[o]);
            }
            [[fallthrough]];
        case LIVING_BOX_WRAP:
            b.pos[a] = b.pos_draw[a] = wrap_in_range(b.pos[a], box.min[a], box.max[a]);
            // Without the flag the end pass leaves the boid off the drawn list for this update, in
            // which its position jumped.
            b.flags &= ~BOID_MOVED;
            break;
        default: {  // bounce
            FLOAT32 lo = box.min[a], hi = box.max[a];
            if (visibility_with_box) {
                lo += b.box_half[a];
                hi -= b.box_half[a];
            }
            // Mirrors the position at the wall and turns the speed on this axis: with hi at 10, a
            // boid at 10.3 comes back to 9.7.
            if (p < lo) {
                b.pos[a] = 2 * lo - p;
                b.speed[a] = -b.speed[a];
            } else if (p > hi) {
                b.pos[a] = 2 * hi - p;
                b.speed[a] = -b.speed[a];
            }
            break;
        }
        }
    }
}

// Adds up two accelerations, A from the surroundings (field force, influence, walls) and F from
// neighbours and noise, turns them into speed, limits the speed, and moves the boid with the new
// speed. It writes only to the boid and to the generator passed in, which lets rows run in
// parallel.
void c_boids::step(c_boid& b, const c_influence* I, const c_living_box* B, c_rand_lin& rand)
{
    // 1.
    for (INT32 a = 0; a < 3; ++a) {
        // Saved before anything below changes them. The field push of move_row has already been
        // added, so speed_prev includes it.
        b.pos_prev[a] = b.pos[a];
        b.pos_draw_prev[a] = b.pos_draw[a];
        b.speed_prev[a] = b.speed[a];
    }
    // 2. The field force.
    FLOAT32 A[3] = {acceleration[0], acceleration[1], acceleration[2]};
    // 3. The influence.
    if (I != nullptr) {
        FLOAT32 d[3];
        for (INT32 a = 0; a < 3; ++a)
            d[a] = I->position[a] - b.pos[a];
        const INT32 ax = I->axe >= 0 && I->axe < 3 ? I->axe : 0;
        // Dropping components of d turns the distance to a point into one to a line or plane. With
        // axe 1 and d = (3, 7, 4), the line gives (3, 0, 4) and L = 5, the plane (0, 7, 0) and L =
        // 7. axes_other must be current, so update calls update_axes first.
        if (I->shape == INFLUENCE_LINE) {
            d[ax] = 0;
        } else if (I->shape == INFLUENCE_PLANE) {
            d[I->axes_other[0]] = 0;
            d[I->axes_other[1]] = 0;
        }
        const FLOAT32 L = std::sqrt(length_sq(d));
        // A boid exactly on the target has no direction to go in, and L is a divisor below.
        if (L > 0) {
            // The signed distance outside the ring between the radii. With radii 2 and 5, a boid
            // at 7 gets 2 and is pulled in, one at 1 gets -1 and is pushed out, one at 3 gets 0. A
            // negative influence uses 1, which pushes away equally hard at whatever distance.
            FLOAT64 o = 0;
            if (!(I->influence > 0))
                o = 1;
            else if (!(I->radius_external > 0))
                o = 0;
            else if (L > I->radius_external)
                o = (FLOAT64)L - I->radius_external;
            else if (L < I->radius_internal)
                o = (FLOAT64)L - I->radius_internal;
            if (I->normal != 0) {
                // The cross product of d with the axis: for axis 2, d = (1, 0, 0) gives (0, -1,
                // 0), a push sideways around the axis. For a plane d lies along the axis, so s is
                // zero.
                FLOAT32 s[3];
                if (ax == 0) {
                    s[0] = 0, s[1] = d[2], s[2] = -d[1];
                } else if (ax == 1) {
                    s[0] = -d[2], s[1] = 0, s[2] = d[0];
                } else {
                    s[0] = d[1], s[1] = -d[0], s[2] = 0;
                }
                for (INT32 a = 0; a < 3; ++a)
                    A[a] += s[a] * (I->normal / L);
            }
            if (o != 0) {
                const FLOAT64 k = o * dt_inv * I->influence / L;
                for (INT32 a = 0; a < 3; ++a)
                    A[a] += (FLOAT32)(d[a] * k);
            }
        }
    }
    // 4. The Repulse walls or sphere of the living box.
    if (B != nullptr && B->force_factor != 0) {
        // Both forms test pos_next, not pos, and push back by 16 * k times the squared depth past
        // the wall, in units of the border. With a border of 2, a depth of 1 gives 16 * 0.25 * k =
        // 4 * k.
        const FLOAT64 k = B->force_factor;
        if (box_sphere) {
            FLOAT32 e[3];
            for (INT32 a = 0; a < 3; ++a)
                e[a] = b.pos_next[a] - box_center[a];
            if (length_sq(e) > B->sphere_radius_sq) {
                const FLOAT64 D = std::sqrt((FLOAT64)length_sq(e));
                const FLOAT64 f = (D - B->sphere_radius) * B->border_inv;
                for (INT32 a = 0; a < 3; ++a)
                    A[a] += (FLOAT32)(e[a] * (-k * 16 * f * f / D));
            }
        } else {
            const FLOAT32 inv_sq = B->border_inv * B->border_inv;
            for (INT32 a = 0; a < 3; ++a) {
                if (B->type[a] != LIVING_BOX_REPULSE)
                    continue;
                FLOAT32 lo = B->min[a], hi = B->max[a];
                if (visibility_with_box) {
                    lo += b.box_half[a];
                    hi -= b.box_half[a];
                }
                const FLOAT32 p = b.pos_next[a];
                if (lo - p > 0)
                    A[a] += (FLOAT32)(16 * (lo - p) * (lo - p) * inv_sq * k);
                else if (p - hi > 0)
                    A[a] -= (FLOAT32)(16 * (p - hi) * (p - hi) * inv_sq * k);
            }
        }
    }
    // 5. The interaction force.
    FLOAT32 F[3] = {0, 0, 0};
    if (b.repulse_nb == 0) {
        if (death_kill_isolated) {
            b.isolated_time += (FLOAT32)dt;
            // The return comes before the move, so the boid keeps its position until the end pass
            // removes it.
            if (b.isolated_time >= death_time_isolated) {
                b.flags |= BOID_KILL;
                return;
            }
        }
    } else {
        for (INT32 a = 0; a < 3; ++a)
            F[a] = b.repulse_force[a];
    }
    // 6. Flocking: towards the neighbours' mean position.
    if (b.flocking_nb != 0) {
        for (INT32 a = 0; a < 3; ++a) {
            // The sum becomes the mean in place, so a second step on the same sum would divide it
            // again. With influence 1 and mass 1, dividing the gap by dt squared gives a force
            // that closes it in one step.
            b.flocking_sum[a] /= (FLOAT32)b.flocking_nb;
            F[a] += (b.flocking_sum[a] - b.pos[a]) * flocking_influence * (FLOAT32)dt_inv_sq;
        }
    }
    // 7. Steering: along the neighbours' mean speed.
    if (b.steering_nb != 0) {
        for (INT32 a = 0; a < 3; ++a) {
            b.steering_sum[a] *= steering_influence / (FLOAT32)b.steering_nb;
            F[a] += b.steering_sum[a] * (FLOAT32)dt_inv;
        }
    }
    // 8. Noise.
    if (noise_on) {
        // Each draw lies around zero, from -alpha / 2 to alpha / 2, and goes only to the axes the
        // dimension leaves free.
        const FLOAT32 alpha = speed_noise;
        if (dimension == 1) {
            F[axis_1d] += alpha * (unit(rand) - 0.5f);
        } else if (dimension == 2) {
            F[axes_2d[0]] += alpha * (unit(rand) - 0.5f);
            F[axes_2d[1]] += alpha * (unit(rand) - 0.5f);
        } else if (dimension == 3) {
            for (INT32 a = 0; a < 3; ++a)
                F[a] += alpha * (unit(rand) - 0.5f);
        }
    }
    // 9. Limits.
    auto limit = [&](FLOAT32* v) {
        // Shortens the vector and keeps its direction: (6, 8, 0) with a maximum of 5 gets k = 0.5
        // and becomes (3, 4, 0). A and F are limited apart, so their sum may be up to twice the
        // maximum.
        const FLOAT32 sq = length_sq(v);
        if (sq > acceleration_max * acceleration_max) {
            const FLOAT32 k = acceleration_max / std::sqrt(sq);
            for (INT32 a = 0; a < 3; ++a)
                v[a] *= k;
        }
    };
    if (acceleration_max_target_box)
        limit(A);
    if (acceleration_max_interaction)
        limit(F);
    // 10.
    for (INT32 a = 0; a < 3; ++a)
        b.speed[a] += (F[a] + A[a]) * (FLOAT32)dt * mass_inv;
    // 11. Speed limits and viscosity.
    const FLOAT32 damp = 1 - viscosity;
    FLOAT32 s2 = length_sq(b.speed);
    // One factor does both damping and limiting. With viscosity 0.1 and speed_max 10, a speed of
    // 20 gets 0.9 * 10 / 20 = 0.45 and ends at 9.
    FLOAT32 factor = damp;
    if (s2 > speed_min * speed_min) {
        if (s2 > speed_max * speed_max)
            factor = damp * speed_max / std::sqrt(s2);
    } else {
        // A boid at rest has no direction to scale up to speed_min, so one is drawn on the free
        // axes.
        if (s2 == 0) {
            if (dimension == 1) {
                b.speed[axis_1d] = unit(rand) - 0.5f;
            } else if (dimension == 2) {
                b.speed[axes_2d[0]] = unit(rand) - 0.5f;
                b.speed[axes_2d[1]] = unit(rand) - 0.5f;
            } else if (dimension == 3) {
                for (INT32 a = 0; a < 3; ++a)
                    b.speed[a] = unit(rand) - 0.5f;
            }
            s2 = length_sq(b.speed);
        }
        factor = s2 > 0 ? damp * speed_min / std::sqrt(s2) : 0.f;
    }
    for (INT32 a = 0; a < 3; ++a)
        b.speed[a] *= factor;
    // 12. Vertical ratio.
    const FLOAT32 rho = speed_vertical_ratio_max;
    if (rho > 0) {
        const FLOAT32 h2 = b.speed[0] * b.speed[0] + b.speed[2] * b.speed[2];
        const FLOAT32 lim = h2 * rho * rho;
        if (lim < b.speed[1] * b.speed[1]) {
            if (lim == 0) {
                b.speed[0] = b.speed[1] * rho;
            } else {
                // The horizontal speed is raised rather than the vertical one cut. With rho 0.5,
                // horizontal 2 and vertical 3, lim is 1 and k is 3: horizontal becomes 6, and 3 /
                // 6 is the ratio allowed.
                const FLOAT32 k = std::sqrt(b.speed[1] * b.speed[1] / lim);
                b.speed[0] *= k;
                b.speed[2] *= k;
            }
        }
    }
    // 13. The effective velocity.
    FLOAT32 own_v[3];
    // v is the boid's own speed, or a copy with the set's speed added. The curvature limit writes
    // through v, so it changes b.speed only when has_speed is off.
    FLOAT32* v = b.speed;
    if (has_speed) {
        for (INT32 a = 0; a < 3; ++a)
            own_v[a] = b.speed[a] + speed[a];
        v = own_v;
    }
    FLOAT32 v_len = std::sqrt(length_sq(v));
    // 14. Curvature limit.
    if (curvature_limit && v_len != 0 && b.speed_eff_len != 0) {
        FLOAT64 dot = 0;
        for (INT32 a = 0; a < 3; ++a)
            dot += (FLOAT64)v[a] * b.speed_eff[a];
        const FLOAT64 c = dot / ((FLOAT64)v_len * b.speed_eff_len);
        if (c < turn_cos) {
            // The turn is too sharp, so the change from the last velocity is cut to its length
            // times turn_sin. From (10, 0, 0) to (0, 10, 0) with turn_sin 0.1, v becomes about
            // (9.29, 0.71, 0).
            FLOAT64 diff[3], dl = 0;
            for (INT32 a = 0; a < 3; ++a) {
                diff[a] = (FLOAT64)v[a] - b.speed_eff[a];
                dl += diff[a] * diff[a];
            }
            dl = std::sqrt(dl);
            const FLOAT64 k = dl > 0 ? b.speed_eff_len * turn_sin / dl : 0;
            for (INT32 a = 0; a < 3; ++a)
                v[a] = (FLOAT32)(b.speed_eff[a] + diff[a] * k);
            v_len = std::sqrt(length_sq(v));
        }
    }
    // 15 - 17.
    for (INT32 a = 0; a < 3; ++a) {
        // Kept for the curvature test of the next update, hence stored after this one's limit.
        b.speed_eff[a] = v[a];
        b.pos[a] += v[a] * (FLOAT32)dt;
    }
    b.speed_eff_len = v_len;
    b.speed_eff_sq = length_sq(v);
    // The offset is a distance per step and is not multiplied by dt.
    if (has_offset)
        for (INT32 a = 0; a < 3; ++a)
            b.pos[a] += offset[a];
    // 18. The death box.
    if (death_box) {
        bool inside = true;
        for (INT32 a = 0; a < 3; ++a)
            inside = inside && b.pos[a] >= death_box_min[a] && b.pos[a] <= death_box_max[a];
        if (inside)
            b.flags |= BOID_KILL;
    }
}
