// The tube's ring settings as scripts change them: the ring index rule, the
// resets, the setters that recompute a ring's effective values and flag its
// section for rebuilding, and the ring at a path parameter. View thread only.
#include <cmath>

#include "bdd/object/bdd_tube_path.h"

namespace {

// Stores v into slot and flags the frame when it changes.
void store_if_changed(FLOAT32& slot, FLOAT32 v, st_tube_frame& frame, bool full)
{
    if (slot == v)
        return;
    slot = v;
    frame.rebuild = true;
    if (full)
        frame.full_rebuild = true;
}

}  // namespace

void c_bdd_tube_path::ring_records_alloc(INT32 n)
{
    if (n <= 0) {
        release_rings();
        return;
    }
    rings.assign(static_cast<size_t>(n), st_tube_ring{});
    frames.assign(static_cast<size_t>(n), st_tube_frame{});
    sections.resize(static_cast<size_t>(n));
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
        return angle_range * static_cast<FLOAT32>(ring_segment_nb - 1) / static_cast<FLOAT32>(ring_segment_nb);
    return angle_range;
}

st_tube_ring* c_bdd_tube_path::ring_settings(INT32 i)
{
    if (ring_count <= 0 || static_cast<INT32>(rings.size()) < ring_count ||
        static_cast<INT32>(frames.size()) < ring_count)
        return nullptr;
    return &rings[static_cast<size_t>(ring_index(i))];
}

const st_tube_frame* c_bdd_tube_path::ring_frame(INT32 i) const
{
    if (ring_count <= 0 || static_cast<INT32>(frames.size()) < ring_count)
        return nullptr;
    return &frames[static_cast<size_t>(ring_index(i))];
}

void c_bdd_tube_path::reset_ring(INT32 i)
{
    if (ring_settings(i) == nullptr)
        return;
    const INT32 k = ring_index(i);
    st_tube_ring& r = rings[static_cast<size_t>(k)];
    st_tube_frame& f = frames[static_cast<size_t>(k)];
    r.enabled = true;
    r.center_offset[0] = r.center_offset[1] = r.center_offset[2] = 0;
    r.radius[0] = r.radius[1] = 1.0f;
    r.angle_offset = 0;
    r.angle_range = 1.0f;
    r.spare = 1;
    r.texture = -1;
    r.own_uv = false;
    r.marker_id = 0;
    r.marker = o_str();
    f.full_rebuild = true;
    f.rebuild = true;
    f.angle_start = angle_offset - angle_range / 2 + 0.5f + r.angle_offset;
    f.angle_span = r.angle_range * angle_range_effective();
    f.radius[0] = r.radius[0] * model_size_v / 2;
    f.radius[1] = r.radius[1] * model_size_u / 2;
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
    st_tube_frame& f = frames[static_cast<size_t>(ring_index(i))];
    r->center_offset[0] = b;
    r->center_offset[1] = a;
    r->center_offset[2] = 0;
    store_if_changed(f.offset[0], b * model_size_v / 2, f, false);
    store_if_changed(f.offset[1], a * model_size_u / 2, f, false);
}

void c_bdd_tube_path::set_ring_radius(INT32 i, FLOAT32 a, FLOAT32 b)
{
    st_tube_ring* r = ring_settings(i);
    if (r == nullptr)
        return;
    st_tube_frame& f = frames[static_cast<size_t>(ring_index(i))];
    r->radius[0] = b;
    r->radius[1] = a;
    store_if_changed(f.radius[0], b * model_size_v / 2, f, false);
    store_if_changed(f.radius[1], a * model_size_u / 2, f, false);
}

void c_bdd_tube_path::set_ring_angle_offset(INT32 i, FLOAT32 a)
{
    st_tube_ring* r = ring_settings(i);
    if (r == nullptr)
        return;
    st_tube_frame& f = frames[static_cast<size_t>(ring_index(i))];
    r->angle_offset = a;
    store_if_changed(f.angle_start, angle_offset - angle_range / 2 + 0.5f + a, f, true);
}

void c_bdd_tube_path::set_ring_angle_range(INT32 i, FLOAT32 a)
{
    st_tube_ring* r = ring_settings(i);
    if (r == nullptr)
        return;
    st_tube_frame& f = frames[static_cast<size_t>(ring_index(i))];
    r->angle_range = a;
    store_if_changed(f.angle_span, a * angle_range_effective(), f, true);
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
