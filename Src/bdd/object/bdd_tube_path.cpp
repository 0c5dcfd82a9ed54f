// The tube module (bdd_tube_path.h): its factory, built first, then its
// parameter table; the binding of the rows to the members; its strips drawn
// through the drawing code's shared scratch arrays.
// View thread only; the factory and the table are built before main.
#include "bdd/object/bdd_tube_path.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "draw/guf.h"
#include "draw/prim_base.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_texture.h"
#include "gol/core/gol_settings.h"
#include "object/factory.h"

tube_draw_services tube_draw_service;

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_tube_path::get_factory();
// The shared scratch point set every Tube draws through, made next (a live
// object from program start), empty until an update grows it.
c_guf& scratch_at_start = guf_scratch();

const char* const draw_kind_labels[] = {"RING_LINE", "RING_POLYGON", "RING_TRI", "TUBE", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TUBE_PATH_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&b_curve, Bool, "b_curve", 1, 0, 0, 1, nullptr, 0) \
    ROW(&channel, Int32, "channel", 2, 1, 1, 128, nullptr, 0) \
    ROW(&node, Int32, "node", 2, 1, 1, I_MAX, nullptr, 0) \
    ROW(&len_total, Fp32, "len_total", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&s_begin, Fp32, "s_begin", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&len_before, Fp32, "len_before", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center, Fp32, "center", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&len_after, Fp32, "len_after", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&s_end, Fp32, "s_end", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_kind, Symbolic, "draw", 1, 0, 0, 3, draw_kind_labels, 0) \
    ROW(&loop, Bool, "loop", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Ring...", 9, 0, 0, 0, nullptr, KEPT) \
    ROW(&ring_open, Bool, "ring_open", 0, 1, 0, 1, nullptr, 0) \
    ROW(&angle_offset, Fp32, "angle_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&angle_range, Fp32, "angle_range", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&ring_nb_fix, Bool, "ring_nb_fix", 0, 1, 0, 1, nullptr, 0) \
    ROW(&ring_nb, Int32, "ring_nb", 2, 32, 2, 262144, nullptr, 0) \
    ROW(&ring_nb_drawn, Int32, "ring_nb_drawn", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&ring_len, Fp32, "ring_len", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&ring_segment_nb, Int32, "ring_segment_nb", 2, 32, 2, 131072, nullptr, 0) \
    ROW(&marker_fn_allow, Bool, "marker_fn_allow", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Map...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&map_compute, Bool, "map_compute", 0, 1, 0, 1, nullptr, 0) \
    ROW(&map_factor_u, Fp32, "map_factor_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&map_factor_v, Fp32, "map_factor_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&force_rebuild, Bool, "force_rebuild", 1, 0, 0, 1, nullptr, 0)

const c_param_def params[] = {TUBE_PATH_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_tube_path::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_tube_path::get_factory()
{
    static c_factory<c_bdd_tube_path> factory("bdd_tube_path", c_bdd_multiple::get_factory(), "Tube", "tube_path",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_tube_path::c_bdd_tube_path(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    (void)scratch_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_tube_path::~c_bdd_tube_path()
{
    release_rings();
}

void c_bdd_tube_path::release_rings()
{
    circles.reset();
    rings.clear();
    uv_table.clear();
    ring_count = 0;
    section_point_nb = 0;
    segment_nb_alloc = 0;
}

tube_rings c_bdd_tube_path::rings_view() const
{
    tube_rings t;
    t.ring_nb = ring_count;
    t.point_nb = section_point_nb;
    t.loop = loop;
    t.ring_open = ring_open_built;
    t.rings = rings.data();
    t.circles = circles.get();
    t.uv_table = uv_table.data();
    return t;
}

void c_bdd_tube_path::draw_sections_textured(INT32 from, INT32 to)
{
    draw_range(from, to, true);
}

void c_bdd_tube_path::draw_sections(INT32 from, INT32 to)
{
    draw_range(from, to, false);
}

void c_bdd_tube_path::draw_range(INT32 from, INT32 to, bool textured)
{
    const tube_rings t = rings_view();
    if (t.ring_nb < 1 || static_cast<INT32>(rings.size()) < t.ring_nb || !circles)
        return;
    std::vector<std::pair<INT32, INT32>> steps;
    t.steps(from, to, steps);
    for (const auto& [a, b] : steps) {
        if (rings[static_cast<size_t>(a)].enabled) {
            bind_ring_texture(a);
            draw_strip(t, a, b, textured);
        }
        const st_tube_ring& ring = rings[static_cast<size_t>(a)];
        if (marker_fn_allow && ring.marker.len > 0 && tube_draw_service.call_marker)
            tube_draw_service.call_marker(this, ring.marker.c_str(), ring.marker_id, a,
                                          circles[static_cast<size_t>(a)].centre);
    }
}

void c_bdd_tube_path::bind_ring_texture(INT32 a)
{
    const tube_draw_services& s = tube_draw_service;
    if (s.bind_texture == nullptr)
        return;
    const INT32 bound = s.bound_texture ? s.bound_texture() : -1;
    const INT32 texture = rings[static_cast<size_t>(a)].texture;
    if (texture >= 0) {
        if (texture != bound)
            s.bind_texture(texture);
        return;
    }
    INT32 frame = -1;
    if (s.tex_anim_frame && s.tex_anim_frame(a, &frame)) {
        s.bind_texture(frame);
        return;
    }
    if (module_texture >= 0 && module_texture != bound)
        s.bind_texture(module_texture);
}

void c_bdd_tube_path::draw_strip(const tube_rings& t, INT32 a, INT32 b, bool textured)
{
    const bool normals = c_bdd::wants_normals();
    const UINT32 primitive = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_TRIANGLE_STRIP;
    const INT32 n = t.point_nb;
    c_guf& shared = guf_scratch();
    const bool arrays = GOL::vertex_call_avoid && 2 * n + 2 < static_cast<INT32>(shared.nb_max);
    if (arrays) {
        // The strip goes into the drawing code's shared scratch arrays.
        const INT32 vertex_nb = tube_build_strip(t, a, b, normals, textured, true, shared.pos, shared.normal, shared.uv);
        if (vertex_nb <= 0)
            return;
        // The arrays through the GL layer's switches, so that its shadow
        // stays in step with GL.
        GOL::client_state(GL_VERTEX_ARRAY, true);
        qgl::glVertexPointer(3, GL_FLOAT, 0, shared.pos);
        GOL::client_state(GL_NORMAL_ARRAY, normals);
        if (normals)
            qgl::glNormalPointer(GL_FLOAT, 0, shared.normal);
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, textured);
        if (textured)
            qgl::glTexCoordPointer(2, GL_FLOAT, 0, shared.uv);
        qgl::glDrawArrays(primitive, 0, vertex_nb);
        GOL::client_state(GL_NORMAL_ARRAY, false);
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
        return;
    }
    // A strip longer than the shared arrays is sent vertex by vertex from a
    // set of arrays every Tube reuses (view thread); the immediate path
    // always takes the uv table.
    static tube_strip strip;
    tube_build_strip(t, a, b, normals, textured, false, strip);
    if (strip.vertex_nb <= 0)
        return;
    qgl::glBegin(primitive);
    for (INT32 v = 0; v < strip.vertex_nb; ++v) {
        // The coordinates go to every texture unit in use.
        if (textured)
            GOL::tex_coord_2fv(&strip.uv[static_cast<size_t>(2 * v)]);
        if (normals)
            qgl::glNormal3fv(&strip.normal[static_cast<size_t>(3 * v)]);
        qgl::glVertex3fv(&strip.pos[static_cast<size_t>(3 * v)]);
    }
    qgl::glEnd();
}

c_guf& c_bdd_tube_path::scratch()
{
    return guf_scratch();
}

bool c_bdd_tube_path::scratch_reserve(INT32 n)
{
    if (n < 0)
        n = 0;
    c_guf& shared = guf_scratch();
    if (shared.reserve(static_cast<UINT32>(n), "c_bdd_tube_path::update"))
        return true;
    // The drawing falls back to immediate mode.
    shared.dealloc_point_min();
    return false;
}

void c_bdd_tube_path::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {TUBE_PATH_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
