// The boxes module's drawing (point_modules.h): every active box as a flat
// control (frames, faces, indicator lines, needles) or as a solid box or
// ellipsoid, then each box's number and name; or the layer's content once
// per active box through the multiple node. View thread, GL context current.
#include <algorithm>
#include <cmath>

#include "bdd/bdd_multiple.h"
#include "bdd/point/point_modules.h"
#include "draw/lines.h"
#include "draw/prim_base.h"
#include "draw/shapes.h"
#include "draw/sin_table.h"
#include "draw/spheres.h"
#include "draw/text.h"
#include "draw/text_stroke.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_record.h"
#include "gol/core/gol_stack.h"
#include "gol/tex/texturing.h"

// The boxes modules share this one switch. update() writes the module's own parameter here, so a
// draw follows the module updated last.
bool boxes_draw_selected_with_line = true;

namespace {

constexpr FLOAT64 TURN = 6.283185307179586;
constexpr FLOAT32 COLOR_ON[4] = {1, 1, 1, 1};
constexpr FLOAT32 COLOR_OFF[4] = {0.8f, 0.8f, 0.8f, 0.5f};
constexpr FLOAT32 COLOR_DISABLED[4] = {0.1f, 0.1f, 0.1f, 0.1f};
constexpr FLOAT32 COLOR_FRAME[4] = {1, 1, 1, 0.4f};

// A colour times the current colour node's, sent when it differs from the
// last one sent.
void send_color(const FLOAT32 rgba[4])
{
    FLOAT32 node[4] = {1, 1, 1, 1};
    // A failed call may leave node half filled, so the four components go back to 1 and the colour
    // passes unchanged.
    if (bdd_layer_service.color == nullptr || !bdd_layer_service.color(node))
        node[0] = node[1] = node[2] = node[3] = 1;
    GOL::set_color(rgba[0] * node[0], rgba[1] * node[1], rgba[2] * node[2], rgba[3] * node[3]);
}

// Disabled wins over selected: a box can hold both states and still shows the disabled colour.
const FLOAT32* state_color(const c_bdd_boxes::st_box& b)
{
    return !b.enabled ? COLOR_DISABLED : b.selected ? COLOR_ON : COLOR_OFF;
}

// The flat shapes come from the shared 3D scratch array, sent as a vertex
// array or in immediate mode by the GL layer's switch.
void quad(FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z)
{
    if (!prim_scratch_3d.room(4))
        return;
    // A triangle strip needs this zigzag order, lower pair then upper pair; going round the edge
    // would cross the triangles and leave part of the quad open.
    const FLOAT32 v[12] = {x0, y0, z, x1, y0, z, x0, y1, z, x1, y1, z};
    std::copy(v, v + 12, prim_scratch_3d.at(0));
    prim_scratch_3d.draw(GL_TRIANGLE_STRIP, 4);
}

// A filled polygon of n vertices on the circle, the k-th at k/n of a turn;
// nothing when the scratch array can't hold them.
void disc(const FLOAT32 c[3], FLOAT32 radius, INT32 n)
{
    if (!prim_scratch_3d.room(static_cast<UINT32>(n)))
        return;
    for (INT32 k = 0; k < n; k++) {
        // With n = 12 the vertices stand 30 degrees apart. GL_POLYGON closes the outline itself,
        // so the first one isn't repeated.
        const INT32 i = turn_index(static_cast<double>(k) / n);
        FLOAT32* v = prim_scratch_3d.at(static_cast<UINT32>(k));
        v[0] = c[0] + radius * cos_index(i);
        v[1] = c[1] + radius * sin_index(i);
        v[2] = c[2];
    }
    prim_scratch_3d.draw(GL_POLYGON, static_cast<UINT32>(n));
}

}  // namespace

// The offset at is added to the box's world position, and scale sets the reach of the indicator
// lines. A dim of 3 draws one solid, 2 a flat control built up in layers, and other values draw
// nothing.
void c_bdd_boxes::draw_one_box(const st_box& b, const FLOAT32* at, const FLOAT32* scale, INT32 dim)
{
    FLOAT32 c[3];
    for (INT32 a = 0; a < 3; a++)
        c[a] = b.world_position[a] + at[a];
    const FLOAT32 w = b.world_size[0], h = b.world_size[1], d = b.world_size[2];
    if (dim == 3) {
        send_color(state_color(b));
        if (b.sphere)
            draw_sphere_at(b.world_size, c, 40, 20);
        else
            draw_box(c[0] - w / 2, c[1] - h / 2, c[2] - d / 2, c[0] + w / 2, c[1] + h / 2, c[2] + d / 2);
        return;
    }
    if (dim != 2)
        return;
    // The frame goes first so that the face covers it: draw_single() turns the depth test off, so
    // the order of drawing decides.
    send_color(b.enabled ? COLOR_FRAME : COLOR_DISABLED);
    // The strip reaches 4 units either side of the origin along the axis that find_box_at() leaves
    // untested for this type.
    if (b.type == VERTICAL_FRAMED)
        quad(c[0] - w / 2, at[1] - 4, c[0] + w / 2, at[1] + 4, c[2]);
    else if (b.type == HORIZONTAL_FRAMED)
        quad(at[0] - 4, c[1] - h / 2, at[0] + 4, c[1] + h / 2, c[2]);
    else if (b.type == POTENTIOMETER)
        disc(c, w / 2, 24);
    send_color(state_color(b));
    if (b.type == POTENTIOMETER)
        disc(c, w / 2, 12);
    else
        quad(c[0] - w / 2, c[1] - h / 2, c[0] + w / 2, c[1] + h / 2, c[2]);
    switch (b.type) {
    case FREE:
    case FINGER:
        if (b.selected && boxes_draw_selected_with_line) {
            qgl::glBegin(GL_LINES);
            qgl::glVertex3f(c[0], -scale[1], c[2]);
            qgl::glVertex3f(c[0], scale[1], c[2]);
            qgl::glVertex3f(-scale[0], c[1], c[2]);
            qgl::glVertex3f(scale[0], c[1], c[2]);
            qgl::glEnd();
        }
        break;
    case HORIZONTAL:
    case HORIZONTAL_FRAMED: {
        // A selected box's line reaches scale[0] either side of its centre; otherwise it stops at
        // the box's edges.
        const FLOAT32 half = b.selected ? scale[0] : w / 2;
        draw_line_2d(c[0] - half, c[1], c[0] + half, c[1]);
        break;
    }
    case VERTICAL:
    case VERTICAL_FRAMED: {
        const FLOAT32 half = b.selected ? scale[1] : h / 2;
        draw_line_2d(c[0], c[1] - half, c[0], c[1] + half);
        break;
    }
    case POTENTIOMETER: {
        // out[0] is read in turns: 0.25 points straight up. The needle starts at the centre and is
        // 1.2 widths long, so it sticks out of the disc, whose radius is half a width.
        const INT32 i = turn_index(b.out[0]);
        draw_line_2d(c[0], c[1], c[0] + 1.2f * w * cos_index(i), c[1] + 1.2f * w * sin_index(i));
        break;
    }
    default: break;
    }
}

// Turns the label about the box corner that draw_labels() has moved to. A number_draw of 3 takes
// the default branch and leaves the text unturned.
void c_bdd_boxes::orient_label(const st_box& b) const
{
    switch (number_draw) {
    case 1: GOL::rotatef(90, 0, 1, 0); break;
    case 2:
        GOL::rotatef(-90, 1, 0, 0);
        GOL::rotatef(-90, 0, 0, 1);
        break;
    case 4: {
        FLOAT32 viewer[3] = {0, 0, 0};
        const bool linked = bdd_layer_service.layer_from_identity && bdd_layer_service.layer_from_identity();
        if (!linked)
            for (INT32 a = 0; a < 3; a++)
                viewer[a] = ui_camera.position[a];
        FLOAT32 v[3];
        for (INT32 a = 0; a < 3; a++)
            v[a] = b.world_position[a] - viewer[a];
        // yaw and pitch are fractions of a turn, taken from the direction between viewer and box.
        // For a box straight ahead on -z, yaw is 0.5 + 0.25, so its 270 degrees and the last 90
        // make a full turn and the text stays as it was.
        const FLOAT64 yaw = std::atan2(v[0], v[2]) / TURN + 0.25;
        const FLOAT64 pitch = -std::atan2(v[1], std::sqrt(v[0] * v[0] + v[2] * v[2])) / TURN;
        if (yaw != 0)
            GOL::rotatef(static_cast<FLOAT32>(yaw * 360), 0, 1, 0);
        if (pitch != 0)
            GOL::rotatef(static_cast<FLOAT32>(pitch * 360), 0, 0, 1);
        GOL::rotatef(90, 0, 1, 0);
        break;
    }
    default: break;
    }
}

// Moves the number left by its digit count: id 7 by 0.5, 42 by 1.1 and 128 by 1.7. Four digits
// shift as three do.
FLOAT32 c_bdd_boxes::number_shift(INT32 control_id)
{
    return control_id <= 9 ? -0.5f : control_id <= 99 ? -1.1f : -1.7f;
}

void c_bdd_boxes::draw_labels(const st_box& b)
{
    FLOAT32 c[3];
    for (INT32 a = 0; a < 3; a++)
        c[a] = b.world_position[a] + origin[a];
    const FLOAT32 w = b.world_size[0], h = b.world_size[1], d = b.world_size[2];
    send_color(state_color(b));
    GOL::push_matrix_gl();
    GOL::translatef(c[0] - w / 2, c[1] - h / 2, c[2] - d / 2);
    orient_label(b);
    if (number_size != 1)
        GOL::scalef(number_size, number_size, number_size);
    GOL::translatef(number_shift(b.control_id), -0.5f, 0);
    GOL::scalef(0.5f, 1, 1);
    text_begin(0);
    text_print_int(b.control_id);
    text_end();
    GOL::pop_matrix_gl();

    // A fresh push starts the name from the matrix the number started from, so none of the
    // number's turns and scales carry over.
    GOL::push_matrix_gl();
    GOL::translatef(c[0] - w / 2, c[1] + h / 2, c[2] + d / 2);
    orient_label(b);
    if (text_size != 1)
        GOL::scalef(text_size, text_size, text_size);
    GOL::scalef(0.5f, 1, 1);
    if (b.name.len > 0) {
        text_begin(0);
        text_print(b.name.c_str());
        text_end();
    }
    GOL::pop_matrix_gl();
}

void c_bdd_boxes::draw_single()
{
    // A level with no program and no texturing, lighting and depth test off;
    // its pop puts them back.
    GOL::push_plain_state();
    GOL::disable_lighting();
    const GLboolean depth = qgl::glIsEnabled(GL_DEPTH_TEST);
    if (depth)
        qgl::glDisable(GL_DEPTH_TEST);
    for (INT32 i = first_box(); i <= last_box(); i++)
        if (boxes[i].active)
            draw_one_box(boxes[i], origin, model_scale, dimension);
    // The labels come after the last box, so with the depth test off no box is drawn over them.
    if (number_draw != 0)
        for (INT32 i = first_box(); i <= last_box(); i++)
            if (boxes[i].active)
                draw_labels(boxes[i]);
    if (depth)
        qgl::glEnable(GL_DEPTH_TEST);
    GOL::pop_plain_state();
}

void c_bdd_boxes::draw_multiple()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr || m.draw_instance_sized == nullptr)
        return;
    // The grid is sized for the range of boxes: start 3 and stop 6 give 4 instances.
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_row(stop - start + 1));
    const bool animated = bdd_tex_anim_step::active() && c_tex_anim::current != nullptr;
    for (INT32 i = first_box(); i <= last_box(); i++) {
        const st_box& b = boxes[i];
        if (!b.active)
            continue;
        // Instances are selected by control id, which need not match the box's place in the range.
        if (m.select_instance)
            m.select_instance(node, b.control_id);
        if (animated) {
            // The animation's frame for the box: its phase plus the control
            // id times the per-element step.
            bdd_tex_anim_step::load_and_bind_at(static_cast<FLOAT32>(b.control_id) * c_tex_anim::current->step_per_element);
            if (bdd_layer_service.apply_tex_params_2d)
                bdd_layer_service.apply_tex_params_2d();
        }
        FLOAT32 at[3];
        for (INT32 a = 0; a < 3; a++)
            at[a] = b.world_position[a] + origin[a];
        m.draw_instance_sized(node, at, b.world_size);
    }
}
