// The grid bases (bdd_uv.h): arrays and indices, axes and texture
// coordinates, the change test, deformation and normals, and the surface
// and copy drawing of c_bdd_uv and c_bdd_uvw. View thread only.
#include "bdd/bdd_uv.h"

#include <cmath>
#include <cstdint>

#include "base/box.h"
#include "base/mem.h"
#include "base/print.h"
#include "base/spy.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/tex/texturing.h"
#include "object/factory.h"
#include "sound/strip_normals.h"

namespace {

// Builds and draws a sheet of grid_u x grid_v points stored row by row, so point (r, j) has index
// r * grid_v + j. An update runs alloc_uv, settles the axes and texture coordinates, calls
// compute_grid when the inputs changed, then applies the deformers. Drawing reads cur_points and
// cur_normals, which name either the computed arrays or the deformed and recomputed ones, so
// apply_deformers must follow a change to the points. The sheet goes out as a surface, as lines of
// displacement, or as copies through the multiple node. The u v w class repeats it along the model
// axis.
constexpr C_PCHAR TAG_ALLOC = "REALLOC_ALIGNED";
constexpr C_PCHAR TAG_FREE = "c_bdd_uv::dealloc_uv";
constexpr UINT64 ALIGN = 16;

UINT32 strip_primitive()
{
    return bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_TRIANGLE_STRIP;
}

bool random_colors()
{
    // Also requires random_color itself, so the drawing loops call it without testing it again.
    return bdd_layer_service.random_colors && bdd_layer_service.random_colors() && bdd_layer_service.random_color;
}

bool tex_implicit()
{
    return bdd_layer_service.tex_implicit && bdd_layer_service.tex_implicit();
}

void* multiple_node()
{
    return bdd_multiple_service.node ? bdd_multiple_service.node() : nullptr;
}

// Shared by all grids and not reset between draws, so successive strips pass successive numbers to
// random_color.
INT32 random_counter = 0;

// The texture animation's frame for a value, or its next frame, bound with
// the mapping's wraps and filters.
void apply_mapping_to_frame()
{
    // Wraps and filters belong to the bound texture in GL, so they are sent again after each bind
    // of a frame.
    if (bdd_layer_service.apply_tex_params_2d)
        bdd_layer_service.apply_tex_params_2d();
}

// n elements past the animation's phase, a per-element step each.
void bind_frame_at(FLOAT32 n)
{
    const c_tex_anim* a = c_tex_anim::current;
    // With a step of 0.5, element 3 binds at 1.5. Without a current animation the element number
    // is passed unscaled.
    bdd_tex_anim_step::bind_at(a ? n * a->step_per_element : n);
    apply_mapping_to_frame();
}

void bind_next_frame()
{
    bdd_tex_anim_step::advance_and_bind();
    apply_mapping_to_frame();
}

// A zero vector is left as it is, which avoids dividing by zero.
void normalize(FLOAT32* v)
{
    const FLOAT32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0)
        for (int k = 0; k < 3; ++k)
            v[k] /= len;
}

// out must not be a or b: out[0] is written before a[0] and b[0] are read for the other
// components.
void cross(const FLOAT32* a, const FLOAT32* b, FLOAT32* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

// ------------------------------------------------------------ life

c_factory_base* c_bdd_uv::get_factory()
{
    // Built on the first call. Its arguments are evaluated then, so the parent class's factory
    // exists before this one.
    static c_factory_abstract<c_bdd_uv> factory("bdd_uv", c_bdd_multiple::get_factory(), "Bdd UV", nullptr, nullptr);
    return &factory;
}

c_bdd_uv::c_bdd_uv(c_factory_base* factory) : c_bdd_multiple(factory)
{
    grid_defaults();
}

c_bdd_uv::~c_bdd_uv()
{
    dealloc_uv();
}

// Zeroes the sizes but keeps the buffers and their capacities. The next alloc_uv then sees a size
// mismatch and writes the indices again, reusing the memory where it is large enough.
void c_bdd_uv::grid_defaults()
{
    axis_first = 0;
    axis_second = 1;
    model_axis = 2;
    grid_u = grid_v = point_nb = 0;
    allow_along_u = draw_field = false;
    points_changed = normals_recomputed_ok = false;
    uv_stale = true;
}

void c_bdd_uv::param_init_done()
{
    grid_defaults();
}

// ------------------------------------------------------------ arrays

void c_bdd_uv::dealloc_uv()
{
    for (FLOAT32** a : {&points, &points_deformed, &uv, &normals, &normals_recomputed}) {
        mem::free_aligned(*a, TAG_FREE);
        *a = nullptr;
    }
    mem::free_aligned(strip_indices, TAG_FREE);
    strip_indices = nullptr;
    mem::free_aligned(triangle_indices, TAG_FREE);
    triangle_indices = nullptr;
    // Capacities and sizes go to zero together with the pointers, so alloc_uv can't take a freed
    // buffer for one that is large enough.
    point_capacity = index_capacity = 0;
    grid_u = grid_v = point_nb = 0;
    triangle_index_nb = 0;
    cur_points = nullptr;
    cur_normals = nullptr;
}

void c_bdd_uv::alloc_uv()
{
    // The request nb_u x nb_v is compared with the built grid_u x grid_v. After a failed
    // allocation the built size is 0 x 0, so the next call tries again.
    if (nb_u == grid_u && nb_v == grid_v)
        return;
    if (nb_u <= 0 || nb_v <= 0) {
        // An empty grid: nothing to hold, nothing to draw.
        grid_u = nb_u;
        // The buffers stay for a later grid. point_nb = 0 is what stops the update and the drawing
        // from using them.
        grid_v = nb_v;
        point_nb = 0;
        triangle_index_nb = 0;
        return;
    }
    // Every byte count must fit a 32-bit element count of the arrays. Both
    // sizes are below 2^31, so their product fits 64 bits; the index count,
    // about six times that product, is computed only once the product is
    // known to be small.
    const INT64 n64 = static_cast<INT64>(nb_u) * nb_v;
    // Two triangles of three indices per cell: a 3 x 4 grid has 2 * 3 cells and needs 36 indices.
    // A single row or column has no cells and needs none.
    const INT64 t64 =
        n64 > POINT_NB_MAX ? 0 : (6 * static_cast<INT64>(nb_u) - 6) * (static_cast<INT64>(nb_v) - 1);
    const bool too_big = n64 > POINT_NB_MAX || t64 > INT32_MAX / 4 || 2 * n64 > INT32_MAX / 4;
    bool ok = !too_big;
    // A grid that fits both capacities keeps its buffers. Both are tested because the index count
    // depends on the shape: 1 x 12 and 3 x 4 both have 12 points, but need 0 and 36 indices.
    if (ok && (point_capacity < n64 || index_capacity < t64)) {
        const UINT64 n = static_cast<UINT64>(n64), t = static_cast<UINT64>(t64);
        FLOAT32** f3[] = {&points, &points_deformed};
        for (FLOAT32** a : f3) {
            void* p = mem::realloc_aligned(*a, 12 * n, ALIGN, TAG_ALLOC);
            ok = ok && p;
            // The member is replaced only on success, so after a failure it still holds the
            // earlier block for dealloc_uv to free.
            if (p)
                *a = static_cast<FLOAT32*>(p);
        }
        if (void* p = mem::realloc_aligned(uv, 8 * n, ALIGN, TAG_ALLOC))
            uv = static_cast<FLOAT32*>(p);
        else
            ok = false;
        for (FLOAT32** a : {&normals, &normals_recomputed}) {
            void* p = mem::realloc_aligned(*a, 12 * n, ALIGN, TAG_ALLOC);
            ok = ok && p;
            if (p)
                *a = static_cast<FLOAT32*>(p);
        }
        // Two 4-byte indices per point is an upper bound for either strip layout: 3 x 4 reserves
        // 24 indices and fills 16.
        if (void* p = mem::realloc_aligned(strip_indices, 8 * n, ALIGN, TAG_ALLOC))
            strip_indices = static_cast<INT32*>(p);
        else
            ok = false;
        if (t > 0) {
            if (void* p = mem::realloc_aligned(triangle_indices, 4 * t, ALIGN, TAG_ALLOC))
                triangle_indices = static_cast<INT32*>(p);
            else
                ok = false;
        }
        if (ok) {
            point_capacity = static_cast<INT32>(n64);
            index_capacity = static_cast<INT32>(t64);
        }
    }
    if (!ok) {
        // Both sizes are copied before the arrays are released, and the grid ends up empty instead
        // of half allocated.
        const INT32 u = nb_u, v = nb_v;
        print_error_box("%s() didn't got the memory for %d x %d elts", "c_bdd_uv::alloc_uv", u, v);
        dealloc_uv();
        return;
    }
    if (point_capacity == 0)
        return;
    grid_u = nb_u;
    grid_v = nb_v;
    point_nb = static_cast<INT32>(n64);
    // Strips: one per column pair along u, else one per row pair along v.
    INT32* s = strip_indices;
    // This test must stay the same as the one in draw_surface_arrays, which derives strip lengths
    // and offsets from it. For 4 x 3 the first strip is 1, 0, 4, 3, 7, 6, 10, 9, and each strip
    // holds 2 * grid_u indices.
    if (allow_along_u && grid_u > grid_v) {
        for (INT32 j = 0; j < grid_v - 1; ++j)
            for (INT32 i = 0; i < grid_u; ++i) {
                *s++ = i * grid_v + j + 1;
                *s++ = i * grid_v + j;
            }
    } else {
        // For 3 x 4 the first strip is 0, 4, 1, 5, 2, 6, 3, 7 and the second starts with 4, 8.
        // Strip r thus begins at index 2 * grid_v * r, with no separator between strips.
        for (INT32 c = 0; c < (grid_u - 1) * grid_v; ++c) {
            *s++ = c;
            *s++ = c + grid_v;
        }
    }
    // Two triangles per cell, diagonals alternating like a checkerboard.
    INT32* t = triangle_indices;
    for (INT32 i = 1; i < grid_u; ++i) {
        // The starting diagonal flips from row to row and d ^= 1 flips it from cell to cell. In a
        // grid with grid_v = 4, cell 0 gives 0, 4, 1 and 1, 4, 5, and its neighbour gives 1, 5, 6
        // and 2, 1, 6.
        INT32 d = i % 2;
        for (INT32 j = 0; j < grid_v - 1; ++j) {
            const INT32 c = (i - 1) * grid_v + j, v = grid_v;
            const INT32 cell[2][6] = {{c, c + v, c + v + 1, c + 1, c, c + v + 1},
                                      {c, c + v, c + 1, c + 1, c + v, c + v + 1}};
            for (INT32 k = 0; k < 6; ++k)
                *t++ = cell[d][k];
            d ^= 1;
        }
    }
    triangle_index_nb = static_cast<INT32>(t64);
    // The coordinates in uv belong to the former layout, so update_uv has to fill them again even
    // if the mapping itself is the same.
    uv_stale = true;
    map_seen = bdd_map_state();
    map_seen_valid = false;
    // Reallocation may have moved the buffers, so the current pointers are set again here.
    cur_points = points;
    cur_normals = normals;
}

// ------------------------------------------------------------ state

void c_bdd_uv::store_grid_state()
{
    // Records the inputs that is_changed compares. Until this runs after a change, is_changed
    // stays true and update calls compute_grid each time.
    remembered.model_axis = model_axis;
    remembered.grid_u = grid_u;
    remembered.grid_v = grid_v;
    for (int k = 0; k < 3; ++k) {
        remembered.center[k] = center[k];
        remembered.size[k] = model_size[k];
    }
    remembered.u_center = u_center;
    remembered.u_range = u_range;
    remembered.v_center = v_center;
    remembered.v_range = v_range;
    // The stored state stands for freshly computed points, whose own normals are valid again.
    points_changed = false;
}

// Looks at the inputs only, not at points_changed, so a point edited through set_point does not by
// itself cause a rebuild that would overwrite it.
bool c_bdd_uv::is_changed()
{
    const grid_state& r = remembered;
    if (r.model_axis != model_axis || r.grid_u != grid_u || r.grid_v != grid_v)
        return true;
    for (int k = 0; k < 3; ++k)
        if (uv_differs(r.center[k], center[k]) || uv_differs(r.size[k], model_size[k]))
            return true;
    return uv_differs(r.u_center, u_center) || uv_differs(r.u_range, u_range) || uv_differs(r.v_center, v_center) ||
           uv_differs(r.v_range, v_range);
}

void c_bdd_uv::get_point_from_uv(FLOAT32* xyz, FLOAT32, FLOAT32)
{
    not_implemented("c_bdd_uv::get_point_from_uv");
    // The output is still filled, so generate_uv_from_pos never copies uninitialised values.
    xyz[0] = xyz[1] = xyz[2] = 0.f;
}

// Fills 2 * count_u * count_v floats with v running fastest, the same order as the grid's points.
// Only the first two components of each position are kept as the texture coordinate.
void c_bdd_uv::generate_uv_from_pos(FLOAT32* out, INT32 count_u, INT32 count_v, INT32)
{
    if (out == nullptr)
        return;
    // Five samples step by 0.25 and so run from 0 to 1. A single sample has step 0 and stays at 0,
    // without a division by zero.
    const FLOAT32 du = count_u > 1 ? 1.f / static_cast<FLOAT32>(count_u - 1) : 0.f;
    const FLOAT32 dv = count_v > 1 ? 1.f / static_cast<FLOAT32>(count_v - 1) : 0.f;
    FLOAT32 u = 0;
    for (INT32 i = 0; i < count_u; ++i, u += du) {
        FLOAT32 v = 0;
        for (INT32 j = 0; j < count_v; ++j, v += dv) {
            FLOAT32 p[3];
            get_point_from_uv(p, u, v);
            *out++ = p[0];
            *out++ = p[1];
        }
    }
}

FLOAT32* c_bdd_uv::get_point_pt(INT32 index)
{
    if (cur_points == nullptr)
        return nullptr;
    // Returned before the modulo below, which can't be taken with zero points.
    if (point_nb == 0)
        return cur_points;
    // The index wraps both ways: with 12 points, 14 gives 2. The remainder of a negative index is
    // negative in C++, so -1 needs the correction to become 11.
    INT32 k = index % point_nb;
    if (k < 0)
        k += point_nb;
    return cur_points + 3 * k;
}

// Writes into whichever array cur_points names at that moment, which is the deformed copy after a
// deformation. The flags then make the normals be recomputed on their next use.
bool c_bdd_uv::set_point(INT32 index, const FLOAT32* xyz)
{
    FLOAT32* p = get_point_pt(index);
    if (p == nullptr)
        return false;
    for (int k = 0; k < 3; ++k)
        p[k] = xyz[k];
    points_changed = true;
    normals_recomputed_ok = false;
    return true;
}

// ------------------------------------------------------------ update

void c_bdd_uv::update_uv()
{
    // Must come first: the coordinates and the size given to the node below depend on grid_u and
    // grid_v, which only settle here.
    alloc_uv();
    INT32 axis = model_axis;
    if (bdd_layer_service.model)
        bdd_layer_service.model(&axis, model_size);
    model_axis = axis;
    // The pairs are cyclic, so first x second points along the model axis: y x z = x, z x x = y, x
    // x y = z. swap_axes reverses this for axis 0 alone, and an axis outside 0 to 2 is treated as
    // 2.
    switch (model_axis) {
    case 0:
        axis_first = swap_axes ? 2 : 1;
        axis_second = swap_axes ? 1 : 2;
        break;
    case 1:
        axis_first = 2;
        axis_second = 0;
        break;
    default:
        axis_first = 0;
        axis_second = 1;
        break;
    }
    // Texture coordinates again when the mapping changed (or the grid did).
    if (uv && point_nb > 0) {
        bdd_map_state now;
        const bool mapped = bdd_layer_service.map_state && bdd_layer_service.map_state(&now);
        // With a mapping, the coordinates are redone when none was seen before or its state
        // differs. Without one, they are redone once, when the previous pass still had a mapping.
        const bool changed = uv_stale || (mapped ? !map_seen_valid || !now.same_as(map_seen) : map_seen_valid);
        if (changed) {
            // When the mapping's source is another grid, that grid supplies the coordinates,
            // sampled at this grid's size. A grid that is its own source goes through uv_from_map
            // instead.
            c_bdd_uv* source = dynamic_cast<c_bdd_uv*>(now.source);
            if (source && source != this)
                source->generate_uv_from_pos(uv, grid_u, grid_v, now.dataset);
            else if (bdd_layer_service.uv_from_map)
                bdd_layer_service.uv_from_map(uv, grid_u, grid_v);
            map_seen = mapped ? now : bdd_map_state();
            map_seen_valid = mapped;
            uv_stale = false;
        }
    }
    if (void* node = multiple_node())
        if (bdd_multiple_service.set_grid)
            bdd_multiple_service.set_grid(node, bdd_multiple_grid_uvw(grid_u, grid_v, 1));
}

void c_bdd_uv::update()
{
    // The order matters: update_uv refreshes the axis and sizes that is_changed compares, and the
    // deformers need the points compute_grid has just written.
    update_uv();
    if (is_changed() && point_nb > 0)
        compute_grid();
    apply_deformers();
}

void c_bdd_uv::recompute_normals()
{
    // The result is kept until normals_recomputed_ok is cleared, so several users in one pass pay
    // for it once. It reads cur_points, which must be chosen beforehand.
    if (normals_recomputed_ok || normals_recomputed == nullptr)
        return;
    for (INT32 r = 0; r < grid_u; ++r) {
        const FLOAT32* row = cur_points + 3 * r * grid_v;
        // An edge row stands in for its absent neighbour, so the outer rows use a one-sided
        // difference and nothing is read outside the array.
        const FLOAT32* prev = r > 0 ? row - 3 * grid_v : row;
        const FLOAT32* next = r < grid_u - 1 ? row + 3 * grid_v : row;
        strip_normals(normals_recomputed + 3 * r * grid_v, next, row, prev, grid_v, false);
    }
    normals_recomputed_ok = true;
}

void c_bdd_uv::apply_deformers()
{
    if (point_nb <= 0 || points == nullptr) {
        cur_points = points;
        cur_normals = normals;
        return;
    }
    // The deformation writes to a separate array, so points keeps the undeformed shape. The next
    // pass starts from it, and draw_field needs it for the line starts.
    if (bdd_layer_service.deform && bdd_layer_service.deform(points_deformed, points, point_nb)) {
        points_changed = true;
        normals_recomputed_ok = false;
        cur_points = points_deformed;
    } else {
        cur_points = points;
        cur_normals = normals;
    }
    if (needs_normals()) {
        // Edited or deformed points no longer match the computed normals. Recomputing needs
        // neighbours in both directions, so a single row or column keeps its computed ones.
        if (points_changed && grid_u > 1 && grid_v > 1) {
            recompute_normals();
            cur_normals = normals_recomputed;
        } else {
            cur_normals = normals;
        }
    }
}

// Recomputes on demand without asking needs_normals, so a caller gets normals even when
// apply_deformers skipped them.
const FLOAT32* c_bdd_uv::get_current_normals()
{
    if (!points_changed || grid_u <= 1 || grid_v <= 1)
        return normals;
    recompute_normals();
    return normals_recomputed;
}

// ------------------------------------------------------------ drawing

void c_bdd_uv::draw_normal_point(FLOAT32 length)
{
    if (cur_points == nullptr || cur_normals == nullptr || point_nb <= 0)
        return;
    qgl::glBegin(GL_LINES);
    for (INT32 i = 0; i < point_nb; ++i) {
        const FLOAT32* p = cur_points + 3 * i;
        const FLOAT32* n = cur_normals + 3 * i;
        qgl::glVertex3fv(p);
        // The normal is used at its stored length, so the lines equal length only for unit
        // normals.
        qgl::glVertex3f(p[0] + length * n[0], p[1] + length * n[1], p[2] + length * n[2]);
    }
    qgl::glEnd();
}

void c_bdd_uv::draw_surface_arrays(UINT32 primitive, bool random)
{
    const bool with_normals = wants_normals() && cur_normals;
    const bool with_uv = tex_implicit() && uv;
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    qgl::glVertexPointer(3, GL_FLOAT, 0, cur_points);
    if (with_normals) {
        qgl::glEnableClientState(GL_NORMAL_ARRAY);
        qgl::glNormalPointer(GL_FLOAT, 0, cur_normals);
    }
    if (with_uv) {
        qgl::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        qgl::glTexCoordPointer(2, GL_FLOAT, 0, uv);
    }
    const bool anim = bdd_tex_anim_step::active();
    if (map_seen_valid && map_seen.hexa && triangle_indices && triangle_index_nb > 0) {
        // Hexagonal mapping: the cells' triangles, all at once, or a row of
        // cells at a time when each row takes its own animation frame.
        if (anim && primitive != GL_TRIANGLES) {
            // Six indices for each of the row's grid_v - 1 cells: 18 for grid_v = 4, so row r
            // starts at index 18 * r in the order alloc_uv wrote them.
            const INT32 per_row = 6 * grid_v - 6;
            for (INT32 r = 0; r < grid_u - 1; ++r) {
                // The offset lets the frames run on from one copy of the sheet to the next: with
                // grid_u = 5 and offset 2, row 3 takes element 13.
                bind_frame_at(static_cast<FLOAT32>(r + bdd_tex_anim_step::frame_offset * grid_u));
                qgl::glDrawElements(GL_TRIANGLES, per_row, GL_UNSIGNED_INT,
                                    triangle_indices + static_cast<size_t>(per_row) * static_cast<size_t>(r));
            }
        } else {
            qgl::glDrawElements(GL_TRIANGLES, triangle_index_nb, GL_UNSIGNED_INT, triangle_indices);
        }
    } else if (random) {
        for (INT32 r = 0; r < grid_u - 1; ++r) {
            bdd_layer_service.random_color(random_counter++);
            if (anim)
                bind_frame_at(static_cast<FLOAT32>(r + bdd_tex_anim_step::frame_offset * grid_u));
            qgl::glDrawElements(primitive, 2 * grid_v, GL_UNSIGNED_INT, strip_indices + 2 * grid_v * r);
        }
    } else if (allow_along_u && grid_v < grid_u) {
        // A single column has no column pair and thus no strip indices, so its points are sent
        // directly in storage order.
        if (grid_v == 1)
            qgl::glDrawArrays(primitive, 0, grid_u);
        else
            for (INT32 c = 0; c < grid_v - 1; ++c)
                qgl::glDrawElements(primitive, 2 * grid_u, GL_UNSIGNED_INT, strip_indices + 2 * grid_u * c);
    } else if (grid_u == 1) {
        // One row has no row pair either, so the points themselves are the strip.
        qgl::glDrawArrays(primitive, 0, grid_v);
    } else {
        for (INT32 r = 0; r < grid_u - 1; ++r) {
            if (anim)
                bind_frame_at(static_cast<FLOAT32>(r + bdd_tex_anim_step::frame_offset * grid_u));
            qgl::glDrawElements(primitive, 2 * grid_v, GL_UNSIGNED_INT, strip_indices + 2 * grid_v * r);
        }
    }
    // Switched off so a later draw that sets no normals or coordinates doesn't read this grid's
    // buffers. The vertex array stays enabled.
    if (with_normals)
        qgl::glDisableClientState(GL_NORMAL_ARRAY);
    if (with_uv)
        qgl::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void c_bdd_uv::draw_surface_immediate(UINT32 primitive, bool random)
{
    const bool with_normals = wants_normals() && cur_normals;
    const bool with_uv = tex_implicit() && uv;
    const bool anim = bdd_tex_anim_step::active();
    for (INT32 r = 0; r < grid_u - 1; ++r) {
        if (random)
            bdd_layer_service.random_color(random_counter++);
        if (anim)
            bind_frame_at(static_cast<FLOAT32>(grid_u - 1 - r));
        qgl::glBegin(primitive);
        for (INT32 j = 0; j < grid_v; ++j)
            for (INT32 k : {r * grid_v + j, (r + 1) * grid_v + j}) {
                if (with_normals)
                    qgl::glNormal3fv(cur_normals + 3 * k);
                if (with_uv)
                    qgl::glTexCoord2fv(uv + 2 * k);
                qgl::glVertex3fv(cur_points + 3 * k);
            }
        qgl::glEnd();
    }
}

void c_bdd_uv::draw_single()
{
    if (point_nb < 2 || cur_points == nullptr)
        return;
    const bool random = random_colors();
    if (draw_field) {
        // Each row its frame, counted down from the number of rows.
        const bool anim = bdd_tex_anim_step::active();
        for (INT32 r = 0; r < grid_u; ++r) {
            if (random)
                bdd_layer_service.random_color(random_counter++);
            if (anim)
                bind_frame_at(static_cast<FLOAT32>(grid_u - r));
            qgl::glBegin(GL_LINES);
            for (INT32 j = 0; j < grid_v; ++j) {
                const INT32 k = r * grid_v + j;
                // One coordinate serves both ends of the line, since GL keeps the current value
                // until it is set again.
                if (tex_implicit() && uv)
                    qgl::glTexCoord2fv(uv + 2 * k);
                qgl::glVertex3fv(points + 3 * k);
                qgl::glVertex3fv(cur_points + 3 * k);
            }
            qgl::glEnd();
        }
    } else if (GOL::vertex_call_avoid) {
        draw_surface_arrays(strip_primitive(), random);
    } else {
        draw_surface_immediate(strip_primitive(), random);
    }
    if (random) {
        // Later glColor calls then no longer alter the material.
        qgl::glDisable(GL_COLOR_MATERIAL);
        if (bdd_multiple_service.material_select)
            bdd_multiple_service.material_select(-1, -1);
    }
}

void c_bdd_uv::draw_multiple()
{
    if (point_nb < 1 || cur_points == nullptr)
        return;
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = multiple_node();
    if (node == nullptr)
        return;
    const bool anim = bdd_tex_anim_step::active();
    // Starts from element 0; bind_next_frame then advances by one copy at a time.
    if (anim)
        bind_frame_at(0);
    const bool orients = m.orients && m.orients(node);
    // Unit sizes and the z axis hold when the node's service gives no sizes.
    FLOAT32 sizes[3] = {1, 1, 1};
    INT32 axis = 2;
    if (m.sizes)
        m.sizes(node, sizes, &axis);
    if (draw_field) {
        for (INT32 r = 0; r < grid_u; ++r) {
            for (INT32 j = 0; j < grid_v; ++j) {
                const INT32 k = r * grid_v + j;
                const FLOAT32* p = points + 3 * k;
                FLOAT32 d[3] = {cur_points[3 * k] - p[0], cur_points[3 * k + 1] - p[1], cur_points[3 * k + 2] - p[2]};
                if (orients && m.draw_aligned) {
                    FLOAT32 a1[3] = {1, 0, 0}, a2[3] = {0, 0, 1};
                    // A displacement along y, or none, has no usable cross product with up, so the
                    // fixed x and z axes remain.
                    if (d[0] != 0 || d[2] != 0) {
                        static const FLOAT32 up[3] = {0, 1, 0};
                        // Builds two unit vectors perpendicular to d. For d = (1, 0, 0), a1 is (0,
                        // 0, 1) and a2 is (0, 1, 0). d itself is not normalized, so the copy also
                        // receives the displacement's length.
                        cross(d, up, a1);
                        normalize(a1);
                        cross(a1, d, a2);
                        normalize(a2);
                    }
                    m.draw_aligned(node, p, sizes, a2, a1, d);
                } else if (m.draw_instance_sized) {
                    // Stretched along the node's axis by the deformation.
                    FLOAT32 stretched[3] = {sizes[0], sizes[1], sizes[2]};
                    // A displacement of (0, 3, 4) multiplies the size on that axis by 5. The range
                    // test protects the array from an axis the node reports outside 0 to 2.
                    if (axis >= 0 && axis < 3)
                        stretched[axis] *= std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                    m.draw_instance_sized(node, p, stretched);
                }
                // Stepped even when no draw call was available, so the node's indices stay in line
                // with r and j.
                if (m.next)
                    m.next(node, true);
                if (anim)
                    bind_next_frame();
            }
            if (m.next_row)
                m.next_row(node);
        }
        return;
    }
    // The copies below step the node as the field's do: index_v along a
    // row, index_u from row to row.
    const FLOAT32* nrm = cur_normals;
    if (orients && m.draw_aligned && grid_u > 1 && grid_v > 1 && nrm) {
        for (INT32 r = 0; r < grid_u; ++r) {
            for (INT32 j = 0; j < grid_v; ++j) {
                const INT32 k = r * grid_v + j;
                // Neighbours are clamped at the borders. Both sizes exceed 1 here, so the two ends
                // of a difference are always distinct grid points.
                const INT32 r0 = r > 0 ? r - 1 : r, r1 = r < grid_u - 1 ? r + 1 : r;
                const INT32 j0 = j > 0 ? j - 1 : j, j1 = j < grid_v - 1 ? j + 1 : j;
                // An inner difference spans two cells and is halved to a per-cell length. For
                // positions 0, 1, 3 the middle tangent is 0.5 * 3 = 1.5, while the first is 1 * 1
                // = 1.
                const FLOAT32 fu = (r0 != r && r1 != r) ? 0.5f : 1.f;
                const FLOAT32 fv = (j0 != j && j1 != j) ? 0.5f : 1.f;
                FLOAT32 tu[3], tv[3];
                for (int c = 0; c < 3; ++c) {
                    tu[c] = fu * (cur_points[3 * (r1 * grid_v + j) + c] - cur_points[3 * (r0 * grid_v + j) + c]);
                    tv[c] = fv * (cur_points[3 * (r * grid_v + j1) + c] - cur_points[3 * (r * grid_v + j0) + c]);
                }
                m.draw_aligned(node, cur_points + 3 * k, sizes, tu, tv, nrm + 3 * k);
                if (m.next)
                    m.next(node, true);
                if (anim)
                    bind_next_frame();
            }
            if (m.next_row)
                m.next_row(node);
        }
        return;
    }
    for (INT32 k = 0; k < point_nb; ++k) {
        if (m.draw_instance)
            m.draw_instance(node, cur_points + 3 * k);
        if (m.next)
            m.next(node, true);
        if (anim)
            bind_next_frame();
        // Ends a row after its last point: with grid_v = 4, after k = 3, 7, 11.
        if (m.next_row && grid_v > 0 && (k + 1) % grid_v == 0)
            m.next_row(node);
    }
}

// ------------------------------------------------------------ u v w

c_factory_base* c_bdd_uvw::get_factory()
{
    static c_factory_abstract<c_bdd_uvw> factory("bdd_uvw", c_bdd_uv::get_factory(), "Bdd UVW", nullptr, nullptr);
    return &factory;
}

c_bdd_uvw::c_bdd_uvw(c_factory_base* factory) : c_bdd_uv(factory)
{
    nb_axe = 1;
    w_extent[0] = w_extent[1] = w_extent[2] = 0;
    grid_defaults();
}

c_bdd_uvw::~c_bdd_uvw() = default;

// Writes to points, so apply_deformers has to run before the move shows in a deformed sheet.
// points_changed stays as it was, because shifting a flat sheet along its axis leaves its normals
// valid.
void c_bdd_uvw::set_axis_coordinate(FLOAT32 value)
{
    if (points == nullptr || model_axis < 0 || model_axis > 2)
        return;
    for (INT32 i = 0; i < point_nb; ++i)
        points[3 * i + model_axis] = value;
}

void c_bdd_uvw::draw_instanced()
{
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    qgl::glVertexPointer(3, GL_FLOAT, 0, cur_points);
    qgl::glDisableClientState(GL_NORMAL_ARRAY);
    qgl::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // The instances share the same vertices, so only a shader program can tell them apart and
    // place them. Without a program nothing is drawn.
    if (GOL::program_cur) {
        PUSH_RANGE_DIRECT("bdd_uv", 0);
        // grid_v vertices are the whole sheet, as draw comes here only when grid_u is 1.
        qgl::glDrawArraysInstanced(strip_primitive(), 0, grid_v, nb_axe);
        POP_RANGE_DIRECT();
    }
}

void c_bdd_uvw::update_uvw()
{
    // A local copy, so w_extent is untouched when the model service returns false. The axis is
    // dropped here, since update_uv asks for it again and stores it.
    FLOAT32 size[3] = {w_extent[0], w_extent[1], w_extent[2]};
    INT32 axis = model_axis;
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, size))
        for (int k = 0; k < 3; ++k)
            w_extent[k] = size[k];
    // Has to precede the set_grid call below, as it settles grid_u and grid_v and itself reports a
    // depth of 1.
    update_uv();
    if (void* node = multiple_node())
        if (bdd_multiple_service.set_grid)
            bdd_multiple_service.set_grid(node, bdd_multiple_grid_uvw(grid_u, grid_v, nb_axe));
}

// The product is taken in floating point because three 32-bit counts multiplied can exceed a
// 64-bit integer.
bool c_bdd_uvw::copies_fit() const
{
    // The grid is drawn nb_axe times: as many points as one grid of them,
    // bounded as a grid is.
    if (static_cast<FLOAT64>(grid_u) * grid_v * nb_axe <= static_cast<FLOAT64>(POINT_NB_MAX))
        return true;
    ::print_error("%s() %d x %d points drawn %d times are more than the %lld points a grid may hold: nothing drawn",
                  "c_bdd_uvw::draw", grid_u, grid_v, nb_axe, static_cast<long long>(POINT_NB_MAX));
    return false;
}

void c_bdd_uvw::draw()
{
    if (point_nb == 0 || !copies_fit())
        return;
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = multiple_node();
    bool prepared = false;
    if (node && m.render && m.render(node) != BDD_MULTIPLE_REGULAR && m.draw_allow && m.draw_allow()) {
        // A failed prepare still calls restore, then gives up the whole draw.
        if (!(m.prepare && m.prepare(node))) {
            if (m.restore)
                m.restore(node);
            return;
        }
        // Remembered so that restore at the end is paired with a prepare that succeeded.
        prepared = true;
        if (m.set_index_w)
            m.set_index_w(node, 0);
    }
    if (nb_axe == 1) {
        draw_frame(0);
        bdd_tex_anim_step::frame_offset = 0;
    } else if (grid_u == 1) {
        // Selects the cur_points array that draw_instanced hands to GL.
        apply_deformers();
        draw_instanced();
    } else if (nb_axe > 1) {
        // Keeps the lookup in center within its three entries.
        const INT32 a = (model_axis >= 0 && model_axis <= 2) ? model_axis : 2;
        const FLOAT32 w = w_extent[2];
        for (INT32 i = 0; i < nb_axe; ++i) {
            // Spreads the copies evenly over w, both ends included: center 0, w = 2 and nb_axe = 5
            // give -1, -0.5, 0, 0.5, 1. nb_axe is above 1 here, so the divisor is never zero.
            set_axis_coordinate(center[a] - w / 2 + static_cast<FLOAT32>(i) * w / static_cast<FLOAT32>(nb_axe - 1));
            // Deformed again for each copy, since the result depends on where the sheet has just
            // been moved.
            apply_deformers();
            draw_frame(i);
        }
        // Puts the sheet back at the centre. update rebuilds points only when an input changed, so
        // the last copy's position would otherwise remain.
        set_axis_coordinate(center[a]);
        bdd_tex_anim_step::frame_offset = 0;
    }
    if (prepared && m.restore)
        m.restore(node);
}
