// The tube module's frame update (bdd_tube_path.h): the source, the ring
// count and spacing, the allocation, the build, the window, and the
// regeneration, deformation and normals of the window's rings. View thread
// only.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "base/print.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/bdd_tube_path.h"
#include "math/curve_3d.h"

namespace {

// Stands for the spacing of a path of zero length, where ring_len / L can't be formed.
constexpr FLOAT32 F_MAX = std::numeric_limits<FLOAT32>::max();

// Writes zeros for a zero vector, so a path point without a tangent gives its ring a zero normal
// rather than NaN.
void normalise_or_zero(const FLOAT32* in, FLOAT32* out)
{
    const FLOAT32 l = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    for (int k = 0; k < 3; ++k)
        out[k] = l > 0 ? in[k] / l : 0.0f;
}

}  // namespace

// Example: L = 10 and ring_len = 3 give trunc(4.33) = 4 rings with a spacing of 0.3, at s = 0,
// 0.3, 0.6 and 0.9. Changing ring_nb here is what makes update() reallocate.
FLOAT32 c_bdd_tube_path::ring_count_from_length(FLOAT32 L)
{
    // A zero ring_len asks for the maximum count. The length written back leads to the capped
    // branch on the next call, since L / ring_len + 1 is then 262145.
    if (ring_len == 0) {
        ring_nb = RING_NB_MAX;
        ring_len = L / static_cast<FLOAT32>(RING_NB_MAX);
    } else {
        const FLOAT64 n = std::trunc(static_cast<FLOAT64>(L) / ring_len + 1.0);
        // Written as a negated comparison so that NaN is capped too; the cast below is then never
        // given a value at or above the maximum.
        if (!(n < RING_NB_MAX)) {
            ring_nb = RING_NB_MAX;
            ring_len = L / static_cast<FLOAT32>(RING_NB_MAX);
        } else {
            // The row's own minimum: a tube has two rings at least.
            ring_nb = std::max(static_cast<INT32>(n), 2);
        }
    }
    if (L == 0)
        return ring_len == 0 ? 1.0f : F_MAX;
    return ring_len / L;
}

void c_bdd_tube_path::update()
{
    // 1. Effective segments and angle range.
    const bool closed_full = angle_range == 1.0f && !ring_open;
    // A full closed ring of 8 segments needs 8 points, as the last segment returns to the first;
    // an open or partial ring needs 9 to bound the same 8 segments.
    segment_nb_eff = closed_full ? ring_segment_nb : ring_segment_nb + 1;
    angle_range_eff = angle_range_effective();

    // 2. Source change.
    if (node != node_applied || channel != channel_applied || b_curve != b_curve_applied) {
        b_curve_applied = b_curve;
        rebuild = true;
    } else if (b_curve_applied) {
        if (const c_curve_3d* c = source_curve(); c != nullptr && c->changed)
            rebuild = true;
    }
    // Recorded before the early returns below, so from here on the rebuild flag alone carries the
    // source change to a later frame.
    channel_applied = channel;
    node_applied = node;
    // Cleared first so that an early return without a source leaves a length of 0.
    len_total = 0;

    // 3. Path length.
    FLOAT32 L = 0;
    if (b_curve_applied) {
        if (channel < 1 || channel > 128 || tube_draw_service.curve_module == nullptr)
            return;
        c_obj_ui* module = tube_draw_service.curve_module(channel);
        if (module == nullptr)
            return;
        // The link and the index must be set before source_curve(), which looks the curve up
        // through both.
        curve_module = module;
        curve_index = std::max(node, 0);
        c_curve_3d* c = source_curve();
        if (c == nullptr) {
            curve_module = nullptr;
            return;
        }
        // The curve is brought up to date before its length is read, because the ring count and
        // spacing depend on it.
        if (c->dirty)
            c->update();
        L = static_cast<FLOAT32>(c->length);
    } else {
        if (channel < 1 || channel > 128) {
            mocap = nullptr;
            return;
        }
        c_bdd_mocap* m = c_bdd_mocap::get_channel(channel);
        if (m == nullptr)
            return;
        // A module without data counts as a path of zero length; otherwise the node is clamped to
        // 1 .. node_nb, with 1 as the least upper bound.
        mocap = m;
        L = m->has_data ? m->get_node_path_length(std::clamp(node, 1, std::max(m->node_nb, 1))) : 0.0f;
    }
    len_total = L;
    length = L;

    // 4. Ring count and spacing. A fixed count takes the count asked for, so
    // that a first build (nothing allocated yet) places its rings on the path.
    FLOAT32 spacing;
    if (ring_nb_fix) {
        const INT32 n = std::max(ring_nb, 2);
        // Five rings on a loop are 1/5 apart, as s = 1 is the start again; without a loop they are
        // 1/4 apart, so the last one lands on s = 1.
        spacing = loop ? 1.0f / static_cast<FLOAT32>(n) : 1.0f / static_cast<FLOAT32>(n - 1);
    } else {
        spacing = ring_count_from_length(L);
    }
    if (spacing != ring_spacing) {
        ring_spacing = spacing;
        rebuild = true;
    }

    // 5. Allocation.
    if (ring_nb != ring_count || segment_nb_eff != segment_nb_alloc) {
        // Room beyond a closed strip's 2n + 2 vertices: the vertex-array path.
        scratch_reserve(2 * section_points_for(segment_nb_eff) + 3);
        alloc();
    }
    if (ring_count <= 0)
        return;

    // 6. Model sizes (u, v).
    INT32 axis = 0;
    FLOAT32 size[3] = {1, 1, 1};
    if (!(bdd_layer_service.model && bdd_layer_service.model(&axis, size)))
        size[0] = size[1] = size[2] = 1;
    // Reached with sizes of 1 when there is no model, so losing the model also triggers a rebuild
    // if its sizes differed.
    if (size[1] != model_size_v || size[0] != model_size_u) {
        model_size_u = size[0];
        model_size_v = size[1];
        rebuild = true;
    }

    // 7. Ring shape, then the build.
    if (ring_open != ring_open_built || angle_offset != angle_offset_applied ||
        angle_range_eff != angle_range_applied) {
        ring_open_built = ring_open;
        angle_offset_applied = angle_offset;
        angle_range_applied = angle_range_eff;
        // The applied values already match at the next frame, so if build() fails, this flag is
        // what makes it run again.
        rebuild = true;
        build();
    } else if (rebuild || force_rebuild) {
        build();
    }
    // 8.
    if (rebuild) {
        ::print_error("%s() build didn't complete can't continue", "c_bdd_tube_path::update");
        return;
    }

    // 9. The window.
    window_compute();

    // 10. Texture coordinates.
    const bool textured = tube_draw_service.textured && tube_draw_service.textured();
    if (textured && map_compute && tube_draw_service.uv_from_map && !uv_table.empty())
        tube_draw_service.uv_from_map(uv_table.data(), section_points_for(segment_nb_alloc) + 1, ring_count + 1,
                                      map_factor_u, map_factor_v);

    // 11. Regeneration of the window and one ring on each side.
    const INT32 lo = std::max(ring_first - 1, 0);
    const INT32 hi = std::min(ring_last + 1, ring_count - 1);
    for (INT32 i = lo; i <= hi; ++i) {
        const INT32 k = ring_index(i);
        c_circle& c = circles[static_cast<size_t>(k)];
        // Read before c.update() handles the pending work, to know whether this ring's points or
        // coordinates were due.
        const bool due = c.points_dirty || c.uv_dirty;
        c.update();
        if (due) {
            rings[static_cast<size_t>(k)].normals_stale = true;
            rings_changed = true;
        }
    }

    // 12. Deformation of the same rings.
    bool deformed = false;
    if (bdd_layer_service.deform) {
        for (INT32 i = lo; i <= hi; ++i) {
            c_points_3d& o = circles[static_cast<size_t>(ring_index(i))].outline;
            // The deformer gets first as well as second, and drawing switches to second on
            // success; first remains the undeformed shape to return to.
            if (o.count > 0 && bdd_layer_service.deform(o.second, o.first, o.count)) {
                o.current = o.second;
                deformed = true;
            }
        }
    }
    // Also runs once after the deformer stops, to point the outlines back at first and have their
    // normals computed again.
    if (deformed || deformer_was_active) {
        for (INT32 i = lo; i <= hi; ++i) {
            const INT32 k = ring_index(i);
            if (!deformed)
                circles[static_cast<size_t>(k)].outline.current = circles[static_cast<size_t>(k)].outline.first;
            rings[static_cast<size_t>(k)].normals_stale = true;
        }
        rings_changed = true;
        deformer_was_active = deformed;
    }

    // 13. Normals.
    if (c_bdd::needs_normals() && rings_changed) {
        compute_normals();
        rings_changed = false;
    }
}

// Example: 9 rings without a loop, centre 0.5 and 0.25 on each side give s = 0.25 .. 0.75, rings
// 2, 4 and 6, and ring_nb_drawn = 5. It relies on ring_count, so it must follow the allocation.
void c_bdd_tube_path::window_compute()
{
    FLOAT32 hi = std::max(center + len_after, center - len_before);
    FLOAT32 lo = std::min(center + len_after, center - len_before);
    FLOAT32 c = center;
    if (hi - lo > 1) {
        lo = center - 0.5f;
        hi = center + 0.5f;
    } else {
        // A negative length can put the centre outside its own window: centre 0.5 with len_before
        // = -0.25 and len_after = 0.5 gives 0.75 .. 1, and the centre moves to 0.75.
        c = std::clamp(c, lo, hi);
    }
    if (!loop) {
        // The upper bound is never below s_begin, as std::clamp requires; an s_end before s_begin
        // shrinks the window to s_begin.
        lo = std::clamp(lo, s_begin, std::max(s_begin, s_end));
        c = std::clamp(c, s_begin, std::max(s_begin, s_end));
        hi = std::clamp(hi, s_begin, std::max(s_begin, s_end));
    }
    const FLOAT32 W = static_cast<FLOAT32>(loop ? ring_count : ring_count - 1);
    auto index = [](FLOAT32 x) {
        const FLOAT32 f = std::floor(x);
        // Bounded before the cast, since converting a float outside the INT32 range is undefined;
        // fmin turns NaN into the upper bound.
        return static_cast<INT32>(std::fmax(std::fmin(f, 2e9f), -2e9f));
    };
    INT32 first = index(W * lo), mid = index(W * c), last = index(W * hi);
    ring_nb_drawn = last - first + 1;
    if (ring_count > 0) {
        INT32 wrapped = mid % ring_count;
        if (wrapped < 0)
            wrapped += ring_count;
        // All three indices move by the same amount, so only the centre is sure to be in range.
        // With 8 rings, 8, 10, 12 becomes 0, 2, 4, while -2, 0, 2 keeps its negative start.
        const INT32 shift = wrapped - mid;
        first += shift;
        last += shift;
        mid = wrapped;
    }
    ring_first = first;
    ring_center = mid;
    ring_last = last;
}

void c_bdd_tube_path::alloc()
{
    // A new ring count frees everything; a new segment count alone drops just the texture
    // coordinates, so the rings keep their settings and build() resizes their outlines.
    if (ring_nb != ring_count) {
        release_rings();
    } else if (segment_nb_eff != segment_nb_alloc) {
        uv_table.clear();
        segment_nb_alloc = 0;
    }
    if (!circles) {
        ring_records_alloc(ring_nb);
        if (!circles) {
            release_rings();
            print_error("can't allocate uvs for bdd_tube_path");
            return;
        }
        rebuild = true;
    }
    if (uv_table.empty()) {
        // One row per section point and the closing row, a column per ring
        // and one more.
        const size_t n =
            2 * (static_cast<size_t>(section_points_for(segment_nb_eff)) + 1) * (static_cast<size_t>(ring_nb) + 1);
        try {
            uv_table.assign(n, 0.0f);
        } catch (const std::bad_alloc&) {
            release_rings();
            print_error("can't allocate uvs for bdd_tube_path");
            return;
        }
        // Set only once the table exists, so a failed allocation isn't recorded as done.
        segment_nb_alloc = segment_nb_eff;
        rebuild = true;
    }
}

void c_bdd_tube_path::dealloc()
{
    release_rings();
}

c_curve_3d* c_bdd_tube_path::source_curve() const
{
    c_obj_ui* module = curve_module.get();
    return module != nullptr && tube_draw_service.curve_of != nullptr ? tube_draw_service.curve_of(module, curve_index)
                                                                       : nullptr;
}

// Leaving early at any point keeps the rebuild flag as it was; it is cleared only after all rings
// are placed, and update() stops while it is set.
void c_bdd_tube_path::build()
{
    c_curve_3d* curve = b_curve_applied ? source_curve() : nullptr;
    c_bdd_mocap* mocap = this->mocap.get();
    if (b_curve_applied && curve == nullptr) {
        ::print_error("%s() no curve can't continue", "c_bdd_tube_path::build");
        return;
    }
    if (!b_curve_applied && mocap == nullptr) {
        ::print_error("%s() no mocap can't continue", "c_bdd_tube_path::build");
        return;
    }
    if (ring_count <= 0 || !circles)
        return;
    const INT32 n = section_points_for(segment_nb_alloc);
    // These starting values stay in use for a motion-capture module without data: all rings sit at
    // the origin facing +Z.
    FLOAT32 P[3] = {0, 0, 0}, D[3] = {0, 0, 1};
    FLOAT32 s = 0;
    for (INT32 i = 0; i < ring_count; ++i, s += ring_spacing) {
        if (b_curve_applied) {
            curve->get_point_and_tangent(P, D, s);
        } else if (mocap->has_data) {
            mocap->get_point_tangent_s(P, D, node, s);
        }
        c_circle& c = circles[static_cast<size_t>(i)];
        // The outline and its sine and cosine tables are reallocated together, and only when the
        // point count differs.
        if (c.outline.count != n) {
            if (!c.outline.alloc(n) || !c.alloc_sin_cos())
                return;
        }
        FLOAT32 dir[3];
        normalise_or_zero(D, dir);
        for (int k = 0; k < 3; ++k) {
            // A ring whose place and direction come out unchanged isn't marked, so a rebuild alone
            // doesn't force its points to be regenerated.
            if (c.centre[k] != P[k] || c.normal[k] != dir[k])
                c.points_dirty = true;
            c.centre[k] = P[k];
            c.normal[k] = dir[k];
        }
        ring_apply_settings(i);
    }
    section_point_nb = n;
    rebuild = false;
    rings_changed = true;
}
