// The tube's ring settings as scripts change them: the ring index rule, the
// resets, the setters that give a ring its new shape and mark it for
// regeneration, and the ring at a path parameter. View thread only.
#include <cmath>
#include <new>

#include "bdd/object/bdd_tube_path.h"

namespace {

// Stores v into slot and marks the ring for regeneration (and its angle
// table for refresh) when it changes.
void store_if_changed(FLOAT32& slot, FLOAT32 v, c_circle& ring, bool table)
{
    if (slot == v)
        return;
    slot = v;
    ring.points_dirty = true;
    if (table)
        ring.uv_dirty = true;
}

}  // namespace

void c_bdd_tube_path::ring_records_alloc(INT32 n)
{
    if (n <= 0) {
        release_rings();
        return;
    }
    circles.reset(new (std::nothrow) c_circle[static_cast<size_t>(n)]);
    if (!circles) {
        release_rings();
        return;
    }
    rings.assign(static_cast<size_t>(n), st_tube_ring{});
    ring_count = n;
    reset_rings();
}

INT32 c_bdd_tube_path::ring_index(INT32 i) const
{
    return rings_view().ring_index(i);
}

FLOAT32 c_bdd_tube_path::angle_range_effective() const
{
    if (angle_range == 1.0f && !ring_open && ring_segment_nb > 0)
        return static_cast<FLOAT32>(ring_segment_nb - 1) * angle_range / static_cast<FLOAT32>(ring_segment_nb);
    return angle_range;
}

st_tube_ring* c_bdd_tube_path::ring_settings(INT32 i)
{
    if (ring_count <= 0 || !circles || static_cast<INT32>(rings.size()) < ring_count)
        return nullptr;
    return &rings[static_cast<size_t>(ring_index(i))];
}

const c_circle* c_bdd_tube_path::ring_circle(INT32 i) const
{
    if (ring_count <= 0 || !circles)
        return nullptr;
    return &circles[static_cast<size_t>(ring_index(i))];
}

// The ring's start angle, range, radii and centre offset from the module's
// and the ring's settings, each marking the ring when it changes. The centre
// offset is offset x model size x 0.5, like the radii.
void c_bdd_tube_path::ring_apply_settings(INT32 k)
{
    const st_tube_ring& r = rings[static_cast<size_t>(k)];
    c_circle& c = circles[static_cast<size_t>(k)];
    store_if_changed(c.arc, angle_range_effective() * r.angle_range, c, true);
    store_if_changed(c.angle_offset, angle_offset - angle_range / 2 + 0.5f + r.angle_offset, c, true);
    store_if_changed(c.radius_x, r.radius[0] * model_size_v * 0.5f, c, false);
    store_if_changed(c.radius_y, r.radius[1] * model_size_u * 0.5f, c, false);
    store_if_changed(c.offset_x, r.center_offset[0] * model_size_v * 0.5f, c, false);
    store_if_changed(c.offset_y, r.center_offset[1] * model_size_u * 0.5f, c, false);
}

void c_bdd_tube_path::reset_ring(INT32 i)
{
    if (ring_settings(i) == nullptr)
        return;
    const INT32 k = ring_index(i);
    rings[static_cast<size_t>(k)] = st_tube_ring{};
    ring_apply_settings(k);
    circles[static_cast<size_t>(k)].uv_dirty = true;
    circles[static_cast<size_t>(k)].points_dirty = true;
}

void c_bdd_tube_path::reset_rings()
{
    if (ring_settings(0) == nullptr)
        return;
    for (INT32 i = 0; i < ring_count; ++i)
        reset_ring(i);
}

void c_bdd_tube_path::set_ring_center_offset(INT32 i, FLOAT32 a, FLOAT32 b)
{
    st_tube_ring* r = ring_settings(i);
    if (r == nullptr)
        return;
    r->center_offset[0] = b;
    r->center_offset[1] = a;
    r->center_offset[2] = 0;
    ring_apply_settings(ring_index(i));
}

void c_bdd_tube_path::set_ring_radius(INT32 i, FLOAT32 a, FLOAT32 b)
{
    st_tube_ring* r = ring_settings(i);
    if (r == nullptr)
        return;
    r->radius[0] = b;
    r->radius[1] = a;
    ring_apply_settings(ring_index(i));
}

void c_bdd_tube_path::set_ring_angle_offset(INT32 i, FLOAT32 a)
{
    st_tube_ring* r = ring_settings(i);
    if (r == nullptr)
        return;
    r->angle_offset = a;
    ring_apply_settings(ring_index(i));
}

void c_bdd_tube_path::set_ring_angle_range(INT32 i, FLOAT32 a)
{
    st_tube_ring* r = ring_settings(i);
    if (r == nullptr)
        return;
    r->angle_range = a;
    ring_apply_settings(ring_index(i));
}

void c_bdd_tube_path::ring_from_s(FLOAT32 s, INT32* ring, INT32* next, FLOAT32* fraction) const
{
    // Without a spacing (no rings built yet) or for a non-finite s, ring 0
    // at fraction 0 rather than a NaN fraction.
    FLOAT32 x = s / ring_spacing;
    if (!std::isfinite(x))
        x = 0;
    const FLOAT32 k = std::floor(x);
    const INT32 n = ring_count;
    const INT32 ki = static_cast<INT32>(std::fmax(std::fmin(k, 2e9f), -2e9f));
    INT32 r, nx;
    if (loop) {
        if (n <= 0) {
            r = nx = 0;
        } else {
            r = ki % n;
            if (r < 0)
                r += n;
            nx = (r + 1) % n;
        }
    } else {
        const INT32 last = n > 0 ? n - 1 : 0;
        r = ki < 0 ? 0 : ki > last ? last : ki;
        nx = r + 1 > last ? last : r + 1;
    }
    *ring = r;
    *next = nx;
    *fraction = x - k;
}
