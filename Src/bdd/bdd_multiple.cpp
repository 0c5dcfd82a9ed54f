// The drawing base of the modules with copies (bdd_multiple.h): the choice
// between the module and its copies, the copies on the module's points, the
// texture-animation step and the display-list ring. View thread only.
#include "bdd/bdd_multiple.h"

#include <cstdint>

#include "base/print.h"
#include "bdd/img_bank.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/tex/texture.h"
#include "gol/tex/texturing.h"
#include "image/bind_img.h"
#include "math/perpendicular.h"
#include "object/factory.h"

bdd_multiple_services bdd_multiple_service;
INT32 bdd_tex_anim_step::frame_offset = 0;

bool bdd_copies_fit(FLOAT64 copies, C_PCHAR caller, C_PCHAR what)
{
    if (copies <= static_cast<FLOAT64>(BDD_COPIES_MAX))
        return true;
    ::print_error("%s() %.0f %s are more than the %lld points a grid may hold: nothing drawn", caller, copies, what,
                  static_cast<long long>(BDD_COPIES_MAX));
    return false;
}

bdd_multiple_grid bdd_multiple_grid_row(INT32 n)
{
    bdd_multiple_grid g;
    g.nb_u = n;
    g.step_u = n < 2 ? 1.f : 1.f / static_cast<FLOAT32>(n - 1);
    g.nb = n < 3 ? 1 : n - 1;
    return g;
}

bdd_multiple_grid bdd_multiple_grid_uvw(INT32 u, INT32 v, INT32 w)
{
    bdd_multiple_grid g;
    g.nb_u = u;
    g.nb_v = v;
    g.nb_w = w;
    g.step_u = u < 2 ? 1.f : 1.f / static_cast<FLOAT32>(u - 1);
    g.step_v = v < 2 ? 1.f : 1.f / static_cast<FLOAT32>(v - 1);
    g.step_w = w < 2 ? 1.f : 1.f / static_cast<FLOAT32>(w - 1);
    // Counts of up to 2^31 each: their product in floating point, the count
    // kept at the largest a 32-bit count holds.
    const FLOAT64 n = static_cast<FLOAT64>(u) * v * w;
    g.nb = n < 3 ? 1 : n > INT32_MAX ? INT32_MAX : static_cast<INT32>(n) - 1;
    return g;
}

void bdd_multiple_frame_across(const FLOAT32 d[3], INT32 axis, FLOAT32 a[3], FLOAT32 b[3])
{
    if (axis == 1)
        perpendicular_basis(d, a, b);
    else
        perpendicular_basis_z(d, a, b);
}

// ------------------------------------------------------------ texture animation

bool bdd_tex_anim_step::active()
{
    const c_tex_anim* a = c_tex_anim::current;
    return a && a->_active && a->several;
}

void bdd_tex_anim_step::bind_at(FLOAT32 value)
{
    const c_tex_anim* a = c_tex_anim::current;
    if (a == nullptr)
        return;
    c_tex2d::bind_slot(a->frame_at(a->phase + value) + frame_offset);
}

void bdd_tex_anim_step::load_and_bind_at(FLOAT32 value)
{
    const c_tex_anim* a = c_tex_anim::current;
    if (a == nullptr)
        return;
    load_and_bind(a->frame_at(a->phase + value) + frame_offset);
}

void bdd_tex_anim_step::load_and_bind(INT32 frame)
{
    if (bdd_img_bank != nullptr)
        bdd_img_bank->load_data_and_move_to_gpu(frame);
    else
        c_tex2d::bind_slot(frame);
}

INT32 bdd_tex_anim_step::advance()
{
    c_tex_anim* a = c_tex_anim::current;
    if (a == nullptr)
        return -1;
    a->phase += a->step_per_element;
    return a->frame_at(a->phase) + frame_offset;
}

void bdd_tex_anim_step::advance_and_bind()
{
    const INT32 frame = advance();
    if (frame >= 0)
        c_tex2d::bind_slot(frame);
}

// ------------------------------------------------------------ class

c_factory_base* c_bdd_multiple::get_factory()
{
    static c_factory_abstract<c_bdd_multiple> factory("bdd_multiple", c_bdd::get_factory(), "Bdd Multiple", nullptr,
                                                      nullptr);
    return &factory;
}

c_bdd_multiple::c_bdd_multiple(c_factory_base* factory) : c_bdd(factory)
{
    display_list = 0;
}

c_bdd_multiple::~c_bdd_multiple() = default;

namespace {

bool copies_allowed(void* node)
{
    const bdd_multiple_services& m = bdd_multiple_service;
    return node && m.render && m.render(node) != BDD_MULTIPLE_REGULAR && m.draw_allow && m.draw_allow();
}

}  // namespace

void c_bdd_multiple::draw()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr || m.render == nullptr || m.render(node) != BDD_MULTIPLE_MULTIPLE)
        draw_single();
    if (copies_allowed(node)) {
        if (m.prepare && m.prepare(node))
            draw_multiple();
        if (m.restore)
            m.restore(node);
    }
}

void c_bdd_multiple::draw_frame(INT32 offset)
{
    bdd_tex_anim_step::frame_offset = offset;
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr || m.render == nullptr || m.render(node) != BDD_MULTIPLE_MULTIPLE)
        draw_single();
    if (copies_allowed(node))
        draw_multiple();
}

void c_bdd_multiple::draw_single()
{
    // Said at each draw; the print layer counts the repeats.
    draw_single_base_calls++;
    ::print_error("c_bdd_multiple::draw_single() called");
}

void c_bdd_multiple::draw_multiple()
{
    const INT32 n = get_point_nb();
    if (n == 0)
        return;
    // A module that counts points but holds no point array draws its
    // copies itself (its own draw_multiple); here it draws none.
    const FLOAT32* points = get_points();
    if (points == nullptr) {
        print_error("empty or should be implemented");
        return;
    }
    draw_copies(points, n);
}

void c_bdd_multiple::draw_copies(const FLOAT32* points, INT32 n)
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_row(n));
    const bdd_layer_services& l = bdd_layer_service;
    const bool random = l.random_colors && l.random_colors() && l.random_color;
    // The render node's colour function is taken again at every draw (its
    // type may have changed, colour material goes on), and the copies count
    // their colours from 0, so each copy keeps its colour frame after frame.
    if (random && l.random_colors_begin)
        l.random_colors_begin();
    INT32 random_counter = 0;
    for (INT32 i = 0; i < n; ++i) {
        if (random)
            l.random_color(random_counter++);
        // A new animation frame is bound with the mapping's wraps and
        // filters.
        if (bdd_tex_anim_step::active()) {
            bdd_tex_anim_step::advance_and_bind();
            if (l.apply_tex_params_2d)
                l.apply_tex_params_2d();
        }
        if (m.draw_instance)
            m.draw_instance(node, points + 3 * i);
        if (m.next)
            m.next(node, false);
    }
    if (random) {
        // Through the GL layer, so that its record says off and the next
        // draw switches colour material on again.
        GOL::disable_color_material();
        if (m.material_select)
            m.material_select(-1, -1);
    }
}

namespace {

// Compiles what draw_shape draws with the node into the next ring list and
// records the list in the module.
template <class F>
void compile_into_ring(c_bdd_multiple* module, F draw_shape)
{
    c_bdd::state& g = c_bdd::g;
    if (module == nullptr)
        return;
    const bdd_multiple_services& m = bdd_multiple_service;
    // Only a fixed shape, and only while the preference allows it, goes
    // into a list: a script or a group drawn as the instance runs anew for
    // each instance.
    if (m.list_drawable && !m.list_drawable()) {
        module->display_list = 0;
        return;
    }
    if (g.ring_base == 0)
        return;
    void* node = m.node ? m.node() : nullptr;
    INT32 front = -1, back = -1;
    if (m.material_selection)
        m.material_selection(&front, &back);
    if (node && m.prepare)
        m.prepare(node);
    const UINT32 list = g.ring_next;
    qgl::glNewList(list, GL_COMPILE);
    if (node)
        draw_shape(node);
    qgl::glEndList();
    if (node && m.restore)
        m.restore(node);
    module->display_list = list;
    g.ring_next = (list + 1 >= g.ring_base + 8) ? g.ring_base : list + 1;
    if (m.material_select)
        m.material_select(front, back);
}

}  // namespace

void c_bdd_multiple::make_display_list(c_bdd_multiple* module, const FLOAT32* point, INT32 index)
{
    compile_into_ring(module, [&](void* node) {
        if (bdd_multiple_service.instance_at)
            bdd_multiple_service.instance_at(node, point, index);
    });
}

void c_bdd_multiple::make_display_list_sized(c_bdd_multiple* module, const FLOAT32* sizes, INT32 axis)
{
    compile_into_ring(module, [&](void* node) {
        if (bdd_multiple_service.instance_sized)
            bdd_multiple_service.instance_sized(node, sizes, axis);
    });
}
