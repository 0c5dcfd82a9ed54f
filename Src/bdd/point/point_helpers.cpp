// The point modules' shared routines (point_helpers.h): the particles' depth
// sort, the three-component blend and the four-float product.
#include "bdd/point/point_helpers.h"

#include <algorithm>
#include <cmath>
#include <execution>

#include "base/parallel.h"

// Sorts indices and blends or multiplies small vectors for the point modules. particle_depth_sort
// computes one key per listed particle, then reorders only the index list; positions stay put. A
// bad mode, an empty order or null positions returns false with everything untouched.
bool particle_depth_sort(INT32 mode, const FLOAT32* positions, std::vector<INT32>& order, const FLOAT32* depth_row,
                         const FLOAT32* camera, FLOAT32* sort_min, FLOAT32* sort_max)
{
    if (mode < PARTICLE_SORT_DEPTH || mode > PARTICLE_SORT_DISTANCE_FRONT_TO_BACK || order.empty() ||
        positions == nullptr)
        return false;
    const bool depth = mode == PARTICLE_SORT_DEPTH || mode == PARTICLE_SORT_DEPTH_FRONT_TO_BACK;
    const bool descending = mode == PARTICLE_SORT_DEPTH || mode == PARTICLE_SORT_DISTANCE;
    // One key per particle, indexed like positions.
    INT32 top = 0;
    // Sized by the highest index, since order may skip some: {5, 2} needs six keys, two of them
    // used.
    for (INT32 i : order)
        top = std::max(top, i + 1);
    std::vector<FLOAT32> keys(static_cast<size_t>(top), 0);
    for (INT32 i : order) {
        const FLOAT32* p = positions + 3 * static_cast<size_t>(i);
        FLOAT32 key;
        if (depth) {
            key = p[0] * depth_row[0] + p[1] * depth_row[1] + p[2] * depth_row[2] + depth_row[3];
        } else {
            const FLOAT32 dx = p[0] - camera[0], dy = p[1] - camera[1], dz = p[2] - camera[2];
            // The squared distance sorts the same without a root, but sort_min and sort_max are
            // then squared too.
            key = dx * dx + dy * dy + dz * dz;
        }
        keys[static_cast<size_t>(i)] = key;
    }
    auto before = [&](INT32 a, INT32 b) {
        return descending ? keys[static_cast<size_t>(a)] > keys[static_cast<size_t>(b)]
                          : keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    };
    if (use_parallel)
        std::sort(std::execution::par, order.begin(), order.end(), before);
    else
        std::sort(order.begin(), order.end(), before);
    // First and last in drawing order: descending modes put the larger key in sort_min.
    if (sort_min)
        *sort_min = keys[static_cast<size_t>(order.front())];
    if (sort_max)
        *sort_max = keys[static_cast<size_t>(order.back())];
    return true;
}

void point_blend(FLOAT32* p, FLOAT32 a, const FLOAT32* q, FLOAT32 b)
{
    // In place: p 4, a 0.25, q 8, b 0.75 gives 7.
    for (INT32 c = 0; c < 3; ++c)
        p[c] = std::fma(a, p[c], b * q[c]);
}

void vec4_mul(FLOAT32* result, const FLOAT32* u, const FLOAT32* v)
{
    // Each component is read before it is written, so result may be u or v.
    for (INT32 c = 0; c < 4; ++c)
        result[c] = u[c] * v[c];
}
