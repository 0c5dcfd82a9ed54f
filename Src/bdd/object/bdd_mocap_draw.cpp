// The motion-capture module's drawing (bdd_mocap.h): the node paths over a
// window of playback time, an axes marker per node, the segments, the node
// numbers (turned toward the view camera's eye as billboards), and the
// layer's multiple node placed at the nodes and along the paths, one
// instance number, texture frame and random colour per node. Immediate-mode
// GL, view thread.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "bdd/object/bdd_mocap.h"
#include "draw/grid.h"
#include "draw/text.h"
#include "draw/text_stroke.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "gol/tex/texture.h"

namespace {

// Pushes the GL matrix with the program's copy; pop pairs with it.
void push_both()
{
    GOL::push_matrix_gl();
}

void pop_both()
{
    GOL::pop_matrix_gl();
}

void rotate_both(FLOAT32 degrees, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    GOL::rotatef(degrees, x, y, z);
}

void translate_both(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    GOL::translatef(x, y, z);
}

void scale_both(FLOAT32 s)
{
    GOL::scalef(s, s, s);
}

// The instances of one draw on the layer's multiple node: the set-up, the
// steps of each node and the hand-over of each instance.
class c_mocap_instances {
public:
    // Counts and steps of first .. last on the current multiple node, the
    // random colours started (counter 0) when the render node asks for
    // them. False without a multiple node.
    bool setup(INT32 first, INT32 last)
    {
        const bdd_multiple_services& m = bdd_multiple_service;
        node = m.node ? m.node() : nullptr;
        if (node == nullptr)
            return false;
        if (m.set_grid)
            m.set_grid(node, bdd_multiple_grid_row(last - first + 1));
        const bdd_layer_services& l = bdd_layer_service;
        random = l.random_colors && l.random_colors() && l.random_color;
        counter = 0;
        return true;
    }
    // Node i: the texture animation's per-instance frame (the bank image
    // loaded, bound and given the mapping's texture parameters), the next
    // random colour, and the instance of the node's number.
    void node_step(INT32 i)
    {
        if (bdd_tex_anim_step::active()) {
            const INT32 frame = bdd_tex_anim_step::advance();
            if (frame >= 0)
                bdd_tex_anim_step::load_and_bind(frame);
            if (bdd_layer_service.apply_tex_params_2d)
                bdd_layer_service.apply_tex_params_2d();
        }
        if (random)
            bdd_layer_service.random_color(counter++);
        if (bdd_multiple_service.select_instance)
            bdd_multiple_service.select_instance(node, i);
    }
    void hand(const FLOAT32* p) const
    {
        if (bdd_multiple_service.draw_instance)
            bdd_multiple_service.draw_instance(node, p);
    }
    // Colour material off and the colour drawer reset after random colours.
    void finish() const
    {
        if (!random)
            return;
        if (bdd_layer_service.random_colors_end) {
            bdd_layer_service.random_colors_end();
            return;
        }
        qgl::glDisable(GL_COLOR_MATERIAL);
        if (bdd_multiple_service.material_select)
            bdd_multiple_service.material_select(-1, -1);
    }

private:
    void* node = nullptr;
    bool random = false;
    INT32 counter = 0;
};

}  // namespace

void c_bdd_mocap::drawn_nodes(INT32* first, INT32* last) const
{
    *first = std::min(draw_node_start, draw_node_end);
    *last = std::max(draw_node_start, draw_node_end);
}

void c_bdd_mocap::path_samples(std::vector<FLOAT32>& out) const
{
    out.clear();
    const FLOAT32 lo = std::min(draw_path_start, draw_path_stop);
    const FLOAT32 hi = std::max(draw_path_start, draw_path_stop);
    FLOAT32 range = hi - lo;
    if (!(range > 0))
        range = 1;
    const FLOAT32 per = static_cast<FLOAT32>(frames) * draw_path_resolution;
    const FLOAT64 step = per != 0 ? static_cast<FLOAT64>(range) / per : static_cast<FLOAT64>(range) * FLT_MAX;
    const FLOAT64 end = static_cast<FLOAT64>(phase) + hi;
    // Bounded: a window never holds more than a sample per frame per unit.
    const size_t most = static_cast<size_t>(std::max(1.f, std::fabs(range * per))) + 2;
    for (FLOAT64 s = static_cast<FLOAT64>(phase) + lo; s <= end && out.size() < most; s += step)
        out.push_back(static_cast<FLOAT32>(s));
}

void c_bdd_mocap::draw_paths()
{
    INT32 first = 0, last = 0;
    drawn_nodes(&first, &last);
    std::vector<FLOAT32> samples;
    path_samples(samples);
    for (INT32 i = first; i <= last; i++) {
        qgl::glBegin(GL_LINE_STRIP);
        for (FLOAT32 s : samples) {
            FLOAT32 p[3] = {0, 0, 0};
            get_point_s(p, i, s);
            qgl::glVertex3fv(p);
        }
        qgl::glEnd();
    }
}

void c_bdd_mocap::draw_segments()
{
    qgl::glBegin(GL_LINES);
    for (INT32 k = draw_segment_start; k <= draw_segment_end; k++) {
        INT32 a = 1, b = 1;
        if (k >= 1 && k <= segments.count) {
            a = segments.pairs[k - 1][0];
            b = segments.pairs[k - 1][1];
            if (a < 0 || b < 0)
                continue;
        }
        FLOAT32 p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
        if (!get_node_point(a, p))
            get_node_point(1, p);
        if (!get_node_point(b, q))
            get_node_point(1, q);
        qgl::glVertex3fv(p);
        qgl::glVertex3fv(q);
    }
    qgl::glEnd();
}

void c_bdd_mocap::draw_origin_axes()
{
    if (!has_data)
        return;
    INT32 first = 0, last = 0;
    drawn_nodes(&first, &last);
    GOL::c_attrib_stack::push();
    for (INT32 i = first; i <= last; i++) {
        push_both();
        mult_matrix_point(i);
        draw_axes_at_scale(size_origins);
        pop_both();
    }
    GOL::c_attrib_stack::pop();
}

void c_bdd_mocap::draw_numbers()
{
    if (!has_data)
        return;
    const bool kept_rot = eff_rot;
    eff_rot = draw_number >= 5 && can_rot;
    const FLOAT32* c = GOL::color_shadow;
    if (c[0] != 1 || c[1] != 1 || c[2] != 1 || c[3] != 1)
        GOL::set_color(1, 1, 1, 1);
    INT32 first = 0, last = 0;
    drawn_nodes(&first, &last);
    for (INT32 i = first; i <= last; i++) {
        push_both();
        if (draw_number != 4)
            mult_matrix_point(i);
        switch (draw_number) {
        case 1:
        case 5:
            rotate_both(90, 0, 1, 0);
            break;
        case 2:
        case 6:
            rotate_both(-90, 1, 0, 0);
            rotate_both(-90, 0, 0, 1);
            break;
        case 4: {
            // Turned toward the view camera's eye (a layer linked to the
            // camera has the eye at its origin).
            FLOAT32 d[3] = {0, 0, 0};
            get_node_point(i, d);
            translate_both(d[0], d[1], d[2]);
            const bdd_layer_services& l = bdd_layer_service;
            FLOAT32 eye[3];
            if (!(l.layer_from_identity && l.layer_from_identity()) && l.eye && l.eye(eye))
                for (INT32 k = 0; k < 3; k++)
                    d[k] -= eye[k];
            const FLOAT32 yaw = static_cast<FLOAT32>(std::atan2(d[0], d[2]) / (2 * M_PI) + 0.25);
            if (yaw != 0)
                rotate_both(yaw * 360, 0, 1, 0);
            const FLOAT32 pitch =
                static_cast<FLOAT32>(-std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2])) / (2 * M_PI));
            if (pitch != 0)
                rotate_both(pitch * 360, 0, 0, 1);
            rotate_both(90, 0, 1, 0);
            break;
        }
        default:
            break;
        }
        if (size_number != 1)
            scale_both(size_number);
        text_begin(0);
        text_print_int(i);
        text_end();
        pop_both();
    }
    eff_rot = kept_rot;
}

void c_bdd_mocap::draw_single()
{
    if (!has_data)
        return;
    GOL::c_attrib_stack::push();
    GOL::disable_lighting();
    if (draw_path)
        draw_paths();
    if (draw_origins)
        draw_origin_axes();
    if (draw_segment)
        draw_segments();
    if (draw_number != 0)
        draw_numbers();
    GOL::c_attrib_stack::pop();
}

void c_bdd_mocap::draw_multiple()
{
    if (!has_data)
        return;
    INT32 first = 0, last = 0;
    drawn_nodes(&first, &last);
    c_mocap_instances instances;
    if (instances.setup(first, last)) {
        for (INT32 i = first; i <= last; i++) {
            instances.node_step(i);
            FLOAT32 p[3] = {0, 0, 0};
            if (eff_tra && !get_node_point(i, p))
                get_node_point(1, p);
            instances.hand(p);
        }
        instances.finish();
    }
    if (draw_path)
        draw_path_instances();
}

void c_bdd_mocap::draw_path_instances()
{
    if (!has_data)
        return;
    INT32 first = 0, last = 0;
    drawn_nodes(&first, &last);
    c_mocap_instances instances;
    if (!instances.setup(first, last))
        return;
    std::vector<FLOAT32> samples;
    path_samples(samples);
    // A node's instances along its path share its instance, its texture
    // frame and its colour.
    for (INT32 i = first; i <= last; i++) {
        instances.node_step(i);
        FLOAT32 q[3] = {0, 0, 0};
        for (FLOAT32 s : samples) {
            FLOAT32 p[3] = {0, 0, 0};
            get_point_s(p, i, s);
            const FLOAT32 dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < draw_path_step_max)
                instances.hand(p);
            std::copy(p, p + 3, q);
        }
    }
    instances.finish();
}
