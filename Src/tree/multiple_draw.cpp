// The multiple draw: for one draw of a module's copies, the mode and its
// target (a shape, a layers group, a module, a layer or a script), the
// per-instance placement operations and the shapes, plugged into the module
// bases' multiple services. View thread only; the random size and turns
// draw from the shared linear generator, whose state is put back after every
// use so that an instance's values depend only on its index.
#include "tree/multiple_draw.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "base/print.h"
#include "bdd/bdd_multiple.h"
#include "draw/curves.h"
#include "draw/grid.h"
#include "draw/quads.h"
#include "draw/shapes.h"
#include "draw/spheres.h"
#include "draw/text.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "image/img_2d.h"
#include "lua/lua_wrap.h"
#include "math/rand.h"
#include "object/obj_ref.h"
#include "render/camera.h"
#include "render/node_model.h"
#include "render/render_state_helpers.h"
#include "tree/layer.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"

namespace {

// Draws the copies of a multiple node through function pointers that multiple_draw_plug hands to
// the module bases. A draw starts with the prepare step, which picks the mode, target and
// placement operation and saves context; then each copy is placed, resized and drawn, and the
// restore step undoes what was saved. A copy takes one of two ways: simple shapes are written
// straight at their coordinates, while other content is drawn under a pushed matrix. The node
// carries the state between these calls, such as index, number and matrix_pushed, so the order
// prepare, copies, restore must be kept.
constexpr C_PCHAR HOOK = "qvk.bdd.hook_draw_multiple";
constexpr FLOAT32 ZERO[3] = {0, 0, 0};
constexpr FLOAT32 UNIT_Z[3] = {0, 0, 1};
// Scales a 32-bit random number to a fraction from 0 up to, but not including, 1.
constexpr double TWO_POW_M32 = 1.0 / 4294967296.0;

// One buffer serves every jittered copy. Its values must be read or copied before shape_content
// runs, because the content may draw another multiple node that overwrites them.
FLOAT32 jittered[3];

// The cast drops the fraction. A resolution of 2 gives 24 segments here and 12 in stacks.
INT32 segments(const c_multiple* m)
{
    return static_cast<INT32>(m->resolution * 12);
}

INT32 stacks(const c_multiple* m)
{
    return static_cast<INT32>(m->resolution * 6);
}

// ---------------------------------------------------------------- targets

// A layers group named so under an object's branch (depth first).
c_obj_ui* find_group_in_branch(const c_obj_ui* obj, C_PCHAR name, const c_obj_ui* skip)
{
    return c_obj_ui::first_down(obj, skip, [&](const c_obj_ui* found) {
        return found != obj && obj_class_is(found, "layers") && obj_name_symbo_is(found, name);
    });
}

// Searches from near to far: the current module's map, the branch below the node, its parent, the
// rest of the parent's branch, then the branches of the higher ancestors. The first match wins, so
// a close group hides a distant one of the same name.
c_obj_ui* find_group_by_name(c_multiple* m, C_PCHAR name)
{
    if (name == nullptr || name[0] == 0)
        return nullptr;
    if (c_module::cur != nullptr)
        if (c_layers* group = c_module::cur->name_map.find(name))
            return group;
    if (c_obj_ui* found = find_group_in_branch(m, name, nullptr))
        return found;
    c_obj_ui* parent = m->_root;
    if (parent == nullptr)
        return nullptr;
    if (obj_class_is(parent, "layers") && obj_name_symbo_is(parent, name))
        return parent;
    if (c_obj_ui* found = find_group_in_branch(parent, name, m))
        return found;
    // On the way up, below is the branch just searched; it is skipped so that no subtree is walked
    // twice.
    const c_obj_ui* below = parent;
    for (c_obj_ui* up = parent->_root; up != nullptr; below = up, up = up->_root)
        if (c_obj_ui* found = find_group_in_branch(up, name, below))
            return found;
    return nullptr;
}

// Modes 10, 11, 13: a target other than the current group and active pushes
// the context; otherwise the target is cleared.
void group_target(c_multiple* m, c_obj_ui* group)
{
    if (group != nullptr && group != c_layers::cur && group->_active) {
        m->target_group = group;
        c_layers::context_push();
    } else {
        m->target_group = nullptr;
    }
}

// "LAYERS": the current module's group at a copy's number, when it is
// active and is not the group the copies began in; null otherwise.
c_obj_ui* group_at_number(const c_multiple* m, INT32 number)
{
    if (c_module::cur == nullptr || number < 0 || number >= c_module::LAYERS_NB)
        return nullptr;
    c_obj_ui* group = c_module::cur->layers_get_from_index(number);
    if (group == nullptr || group == m->origin_group.get() || !group->_active)
        return nullptr;
    return group;
}

// "LAYER": the layer of the group the copies began in at a copy's number
// (modulo the layer count), when it is active and is not the layer being
// drawn; null otherwise.
c_obj_ui* layer_at_number(const c_multiple* m, INT32 number)
{
    const c_layers* group = dynamic_cast<const c_layers*>(m->origin_group.get());
    if (group == nullptr)
        return nullptr;
    // The double remainder keeps negative numbers in range: -1 gives the last layer, LAYER_NB - 1.
    const INT32 slot = ((number % c_layers::LAYER_NB) + c_layers::LAYER_NB) % c_layers::LAYER_NB;
    c_obj_ui* layer = group->layer_get_from_index(slot);
    if (layer == nullptr || layer == m->origin_layer.get() || !layer->_active)
        return nullptr;
    return layer;
}

// The first target over the copies' numbers, null when no copy has one.
c_obj_ui* first_target(const c_multiple* m, c_obj_ui* (*at)(const c_multiple*, INT32))
{
    // The counter is 64 bits wide so that the loop still ends when last is the largest 32-bit
    // value, which a 32-bit counter could never pass.
    for (INT64 n = m->first; n <= m->last; n++)
        if (c_obj_ui* target = at(m, static_cast<INT32>(n)))
            return target;
    return nullptr;
}

}  // namespace

// Asked again for each copy, because an earlier copy or a script may have switched a target off in
// the meantime. For LAYERS and LAYER the stored target only tells that the context was saved; the
// object to draw is looked up from the copy's own number. Null means that this copy has no target
// to draw.
c_obj_ui* multiple_copy_target(const c_multiple* m)
{
    switch (m->mode_cur) {
    case c_multiple::LAYERS_PREV:
    case c_multiple::LAYERS_NAME:
        return m->target_group != nullptr && m->target_group->_active ? m->target_group.get() : nullptr;
    case c_multiple::LAYERS: return m->target_group != nullptr ? group_at_number(m, m->number) : nullptr;
    case c_multiple::MODULE_NAME:
        return m->target_module != nullptr && m->target_module->_active ? m->target_module.get() : nullptr;
    case c_multiple::LAYER: return m->target_layer != nullptr ? layer_at_number(m, m->number) : nullptr;
    default: return nullptr;
    }
}

namespace {

// ---------------------------------------------------------------- shapes

void print_number(INT32 index)
{
    const FLOAT32 w = index <= 9 ? 0.5f : index <= 99 ? 1.0f : index <= 999 ? 1.5f : 2.0f;
    GOL::translatef(-w, -0.5f, 0);
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(index));
    text_begin();
    text_print(text);
    text_end();
}

void call_hook(INT32 index)
{
    c_lua_wrap::do_fn_pass_i(g_lua_wrap_main, nullptr, HOOK, index);
}

// The shape content drawn in the current matrix.
void shape_content(c_multiple* m)
{
    // The script hook, or the group or layer drawn here, may not delete the
    // node while it draws this copy.
    const c_obj_busy busy(m);
    // Drawing a group, module or layer may make another multiple node current, so this one is
    // remembered and put back.
    c_obj_ui* saved_node = render_node_ptrs(render_node_kind::multiple).current;
    switch (m->mode_cur) {
    case c_multiple::NUMBER: print_number(m->index); break;
    case c_multiple::SPHERE: draw_sphere(1.0f, segments(m), stacks(m)); break;
    // Only the oriented path gets here with an ellipse; the other two callers have already drawn
    // it through direct_shape.
    case c_multiple::ELLIPSE: draw_ellipse_xy(nullptr, 1, 1, GL_LINE_LOOP, segments(m)); break;
    case c_multiple::AXE: draw_axes_gizmo(); break;
    case c_multiple::LAYERS_PREV:
    case c_multiple::LAYERS_NAME:
    case c_multiple::LAYERS:
        // "LAYERS": the group of this copy's number, drawn only under the
        // context the preparation saved.
        // A group is drawn as a copy even when it is set to be drawn by
        // multiple nodes only (its own draw leaves it out then).
        if (c_obj_ui* group = multiple_copy_target(m)) {
            if (c_layers* layers = dynamic_cast<c_layers*>(group))
                layers->draw_in_multiple();
            else
                group->draw();
        }
        // This node is made current again before the hook runs, so the script works on it and not
        // on a node inside the group just drawn. The hook is called even when the copy had no
        // group.
        render_node_ptrs(render_node_kind::multiple).current = saved_node;
        call_hook(m->index);
        break;
    case c_multiple::MODULE_NAME:
        if (c_obj_ui* module = multiple_copy_target(m))
            module->draw();
        break;
    case c_multiple::LAYER:
        if (c_layer* layer = dynamic_cast<c_layer*>(multiple_copy_target(m)))
            layer->update_and_draw();
        break;
    case c_multiple::LUA: call_hook(m->index); break;
    default: print_error("please Wux debug multiple draw"); break;
    }
    render_node_ptrs(render_node_kind::multiple).current = saved_node;
}

// The randomised size of the instance (the node's size unchanged).
const FLOAT32* random_size(c_multiple* m, const FLOAT32* size)
{
    if (m->jitter == 0)
        return size;
    c_rand_lin& gen = rand_lin_shared();
    const UINT32 saved = gen.state;
    // Seeding with the index gives a copy the same size at each redraw. The old state is put back
    // at once, so other users of the generator do not notice.
    gen.state = static_cast<UINT32>(m->index);
    const UINT32 r = gen.next();
    gen.state = saved;
    const FLOAT32 u = static_cast<FLOAT32>(r * TWO_POW_M32);
    const double f = 1.0 + (static_cast<double>(std::pow(u, m->size_jitter_exponent)) - 0.5) * m->jitter;
    for (int k = 0; k < 3; ++k)
        jittered[k] = static_cast<FLOAT32>(size[k] * f);
    return jittered;
}

// GL's matrix stack and the program's own are pushed and popped in pairs. Changing one alone would
// make later reads of the tracked matrix disagree with what GL draws.
void push()
{
    qgl::glPushMatrix();
    GOL::push_matrix();
}

void pop()
{
    qgl::glPopMatrix();
    GOL::pop_matrix();
}

// The instance's own Z axis onto the world axis that axe names.
void axe_rotation(INT32 axe)
{
    if (axe == 0)
        GOL::rotatef(120, 1, 1, 1);
    else if (axe == 1)
        GOL::rotatef(240, 1, 1, 1);
}

// The modes build on each other: the face across axe is drawn in each, FACE_CROSS adds the next
// axis and FACE_THREE both others. With axe 2, FACE_CROSS draws axis 0 and then axis 2.
void draw_faces_at(c_multiple* m, const FLOAT32* s, const FLOAT32* point, bool at_origin)
{
    const INT32 axe = m->axe;
    auto quad = [&](INT32 axis) {
        if (at_origin)
            draw_quad_axis(s[0], s[1], axis);
        else
            draw_quad_at_axis(s[0], s[1], point, axis);
    };
    if (m->mode_cur == c_multiple::FACE_THREE)
        quad((axe + 2) % 3);
    if (m->mode_cur == c_multiple::FACE_THREE || m->mode_cur == c_multiple::FACE_CROSS)
        quad((axe + 1) % 3);
    quad(axe);
}

// The shapes drawn directly at a point; false for the other modes.
bool direct_shape(c_multiple* m, const FLOAT32* s, const FLOAT32* p, bool at_origin)
{
    switch (m->mode_cur) {
    case c_multiple::FACE:
    case c_multiple::FACE_CROSS:
    case c_multiple::FACE_THREE: draw_faces_at(m, s, p, at_origin); return true;
    // A cube takes its edge from the third size alone, while a box uses the three sizes; both are
    // centred, reaching half a size to each side of the point.
    case c_multiple::CUBE:
        if (at_origin)
            draw_cube(s[2]);
        else
            draw_box(p[0] - s[2] / 2, p[1] - s[2] / 2, p[2] - s[2] / 2, p[0] + s[2] / 2, p[1] + s[2] / 2,
                     p[2] + s[2] / 2);
        return true;
    case c_multiple::BOX:
        draw_box(p[0] - s[0] / 2, p[1] - s[1] / 2, p[2] - s[2] / 2, p[0] + s[0] / 2, p[1] + s[1] / 2,
                 p[2] + s[2] / 2);
        return true;
    case c_multiple::ELLIPSE:
        draw_ellipse_axis(at_origin ? nullptr : p, s[0], s[1], m->axe, GL_LINE_LOOP, segments(m));
        return true;
    case c_multiple::CONE: draw_band(s, p, segments(m)); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- operations

void world_then_draw(c_multiple* m, const FLOAT32* point, const FLOAT32* size)
{
    const FLOAT32* s = random_size(m, size);
    if (direct_shape(m, s, point, false))
        return;
    // With translation 1 the content is drawn in the matrix as it stands, without move, turn or
    // scale. Only a number gets its own push, because print_number leaves a translation behind.
    if (m->translation == 1) {
        if (m->mode_cur == c_multiple::NUMBER) {
            push();
            shape_content(m);
            pop();
        } else {
            shape_content(m);
        }
        return;
    }
    // matrix_pushed means that the caller has already opened a matrix level for this copy and will
    // close it, so a second one is not needed.
    if (!m->matrix_pushed)
        push();
    GOL::translatef(point[0], point[1], point[2]);
    axe_rotation(m->axe);
    GOL::scalef(s[0], s[1], s[2]);
    shape_content(m);
    if (!m->matrix_pushed)
        pop();
}

// Places a copy by three axis vectors instead of a named world axis. Faces, cubes, boxes and cones
// receive the axes directly; the other modes get them as a matrix.
void transform_instance_oriented(c_multiple* m, const FLOAT32* point, const FLOAT32* size, const FLOAT32* a,
                                 const FLOAT32* b, const FLOAT32* c)
{
    const FLOAT32* s = random_size(m, size);
    switch (m->mode_cur) {
    // The cases fall through on purpose: FACE_THREE draws three quads and FACE_CROSS two, each
    // with the axes turned round by one place, and the plain face comes last.
    case c_multiple::FACE_THREE: draw_quad_oriented(s[0], s[1], point, b, c, a); [[fallthrough]];
    case c_multiple::FACE_CROSS: draw_quad_oriented(s[0], s[1], point, c, a, b); [[fallthrough]];
    case c_multiple::FACE: draw_quad_oriented(s[0], s[1], point, a, b, c); return;
    case c_multiple::CUBE: {
        const FLOAT32 cube[3] = {s[2], s[2], s[2]};
        draw_box_oriented(cube, point, a, b, c);
        return;
    }
    case c_multiple::BOX: draw_box_oriented(s, point, a, b, c); return;
    case c_multiple::CONE: draw_frustum_band(s, point, a, b, c, segments(m)); return;
    default: break;
    }
    if (!m->matrix_pushed)
        push();
    // Column-major as glMultMatrixf expects: the scaled axes fill the first three columns and the
    // point the last. The content's local (1, 0, 0) therefore lands at point + s[0] * a.
    const FLOAT32 frame[16] = {s[0] * a[0], s[0] * a[1], s[0] * a[2], 0, s[1] * b[0], s[1] * b[1], s[1] * b[2], 0,
                               s[2] * c[0], s[2] * c[1], s[2] * c[2], 0, point[0],    point[1],    point[2],    1};
    qgl::glMultMatrixf(frame);
    if (GOL::matrix_cur != nullptr)
        GOL::matrix_mult_right(GOL::matrix_cur, frame);
    // The randomised size is copied to the node before the content is drawn, so the content can
    // read the size really used, and the shared buffer is free to change.
    for (int k = 0; k < 3; ++k)
        m->current_size[k] = s[k];
    shape_content(m);
    if (!m->matrix_pushed)
        pop();
}

// The instance axes (A, B, C) from the module's frame by axe; false for
// an axe outside 0 .. 2.
bool frame_axes(INT32 axe, const FLOAT32* f1, const FLOAT32* f2, const FLOAT32* f3, const FLOAT32* out[3])
{
    switch (axe) {
    case 0: out[0] = f3, out[1] = f1, out[2] = f2; return true;
    case 1: out[0] = f2, out[1] = f3, out[2] = f1; return true;
    case 2: out[0] = f1, out[1] = f2, out[2] = f3; return true;
    default: return false;
    }
}

void frame_draw(c_multiple* m, const FLOAT32* point, const FLOAT32* size, const FLOAT32* f1, const FLOAT32* f2,
                const FLOAT32* f3)
{
    const FLOAT32* axes[3];
    if (!frame_axes(m->axe, f1, f2, f3, axes))
        return;
    transform_instance_oriented(m, m->translation == 1 ? ZERO : point, size, axes[0], axes[1], axes[2]);
}

// Turns the copy along the image's luminance gradient at its point and leaves it out when the
// slope lies outside the chosen range. Without an image it falls back to plain placement.
void gradient_then_draw(c_multiple* m, const FLOAT32* point, const FLOAT32* size)
{
    c_img_2d* image = m->gradient_image;
    if (image == nullptr) {
        world_then_draw(m, point, size);
        return;
    }
    const FLOAT32 u = m->image_scale_u_inv * point[0] + m->image_offset_u;
    const FLOAT32 v = m->image_scale_v_inv * point[1] + m->image_offset_v;
    // An image that can't be read leaves a zero gradient, so the copy then appears only if the
    // range includes 0.
    FLOAT32 g[2] = {0, 0};
    if (image->is_valid("c_img_base::is_valid") && image->data != nullptr) {
        image->cpu_keep = 1;
        if (m->image_linear)
            image->get_gradient_from_uv_linear(g, u, v, m->image_clamped, COMPO_LUMINANCE);
        else
            image->get_gradient_from_uv_nearest(g, u, v, m->image_clamped, COMPO_LUMINANCE);
    }
    const FLOAT32 q = g[0] * g[0] + g[1] * g[1];
    // The bounds are compared as squares, which saves the root for rejected copies, and sorting
    // them lets minimum and maximum be given in either order. The negated test below also rejects
    // a gradient that is not a number.
    const FLOAT32 low = std::fmin(m->image_gradient_min_sq, m->image_gradient_max_sq);
    const FLOAT32 high = std::fmax(m->image_gradient_min_sq, m->image_gradient_max_sq);
    if (!(q >= low && q <= high))
        return;
    const double mag = std::sqrt(static_cast<double>(q));
    FLOAT32 d[2];
    // A flat spot has no direction, so the division is avoided and both in-plane axes become zero.
    if (mag == 0) {
        d[0] = d[1] = 0;
    } else if (m->image_gradient_normalize) {
        d[0] = static_cast<FLOAT32>(g[0] / mag);
        d[1] = static_cast<FLOAT32>(g[1] / mag);
    } else {
        const double span = m->image_gradient_max - m->image_gradient_min;
        // Maps the slope linearly to a length. With minimum 0, maximum 2, base 1 and span 3, a
        // gradient of (0.6, 0.8) has magnitude 1, so t is 0.5, the length 2.5 and d (1.5, 2). An
        // empty range uses t = 0 and so the base length.
        const double t = span == 0 ? 0 : (mag - m->image_gradient_min) / span;
        const double length = m->gradient_size_base + t * m->gradient_size_span;
        d[0] = static_cast<FLOAT32>(g[0] * length / mag);
        d[1] = static_cast<FLOAT32>(g[1] * length / mag);
    }
    const FLOAT32 f1[3] = {d[0], d[1], 0};
    // The second axis is the first turned a quarter clockwise as seen from +Z. It has the same
    // length, so the copy grows evenly in the plane.
    const FLOAT32 f2[3] = {d[1], -d[0], 0};
    m->get_img_color_at(point);
    for (int k = 0; k < 3; ++k)
        m->position[k] = point[k];
    frame_draw(m, point, size, f1, f2, UNIT_Z);
}

// Turns the copy so that its local X axis points back at the camera's eye. Without a camera, or on
// a camera-linked layer, the eye is taken to be the origin.
void billboard_then_draw(c_multiple* m, const FLOAT32* point, const FLOAT32* size)
{
    push();
    m->matrix_pushed = true;
    GOL::translatef(point[0], point[1], point[2]);
    FLOAT32 d[3] = {point[0], point[1], point[2]};
    const c_layer* layer = c_layer::cur();
    if (c_quorvelcam::cur != nullptr && !(layer != nullptr && layer->camera_linked))
        for (int k = 0; k < 3; ++k)
            d[k] = point[k] - c_quorvelcam::cur->lookat_eye[k];
    // The heading is counted in turns, with a quarter added to bring X round. For an eye at the
    // origin and a copy at (0, 0, 5), it is 0 + 0.25, so 90 degrees about Y carry X to -Z, towards
    // the eye.
    const double a = std::atan2(d[0], d[2]) / (2 * M_PI) + 0.25;
    if (a != 0)
        GOL::rotatef(static_cast<FLOAT32>(a * 360), 0, 1, 0);
    // The elevation is applied after the heading, hence about the already turned Z axis; the
    // opposite order would tilt the copy sideways.
    const double e = std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2]));
    if (e != 0)
        GOL::rotatef(static_cast<FLOAT32>(-e / (2 * M_PI) * 360), 0, 0, 1);
    multiple_draw_instance(m, size);
    pop();
}

// A fraction of a turn from the shared generator started at a state.
double turn_from(UINT32 state)
{
    c_rand_lin& gen = rand_lin_shared();
    gen.state = state;
    return gen.next() * TWO_POW_M32 - 0.5;
}

// A negative axis turns the copy about X, Y and Z; 0, 1 or 2 turns it about that axis alone. The
// angles depend only on the copy's index, so they stay the same from frame to frame.
void random_then_draw(c_multiple* m, const FLOAT32* point, const FLOAT32* size, INT32 axis)
{
    push();
    m->matrix_pushed = true;
    GOL::translatef(point[0], point[1], point[2]);
    const UINT32 saved = rand_lin_shared().state;
    const UINT32 index = static_cast<UINT32>(m->index);
    if (axis < 0) {
        // Each angle starts from its own seed, so the order in which they are drawn does not
        // matter. The unsigned products wrap for large indexes, and index 0 gives the same seed,
        // and so the same angle, for the three axes.
        const double tz = turn_from(index * 26655458u);
        const double ty = turn_from(index * 1654564u);
        const double tx = turn_from(index);
        if (tx != 0)
            GOL::rotatef(static_cast<FLOAT32>(tx * 360), 1, 0, 0);
        if (ty != 0)
            GOL::rotatef(static_cast<FLOAT32>(ty * 360), 0, 1, 0);
        if (tz != 0)
            GOL::rotatef(static_cast<FLOAT32>(tz * 360), 0, 0, 1);
    } else {
        const double t = turn_from(index);
        if (t != 0)
            GOL::rotatef(static_cast<FLOAT32>(t * 360), axis == 0, axis == 1, axis == 2);
    }
    // The state goes back before the content is drawn, since the content may use the generator
    // itself.
    rand_lin_shared().state = saved;
    multiple_draw_instance(m, size);
    pop();
}

// The point operation of the node's alignment for one copy.
void point_operation(c_multiple* m, const FLOAT32* point, const FLOAT32* size)
{
    switch (m->point_op) {
    case 0:
    case 1:
    case 2: world_then_draw(m, point, size); break;
    case 3: {
        const FLOAT32 offset[3] = {m->offset_u, m->offset_v, m->offset_axe};
        // The shift is made on a copy of the point, because the caller's array is const and may be
        // the shared ZERO.
        FLOAT32 p[3] = {point[0], point[1], point[2]};
        p[m->axis_u] += offset[0];
        p[m->axis_v] += offset[1];
        if (m->axe >= 0 && m->axe <= 2)
            p[m->axe] += offset[2];
        world_then_draw(m, p, size);
        break;
    }
    case 4: billboard_then_draw(m, point, size); break;
    case 5: random_then_draw(m, point, size, -1); break;
    case 6: random_then_draw(m, point, size, 0); break;
    case 7: random_then_draw(m, point, size, 1); break;
    case 8: random_then_draw(m, point, size, 2); break;
    case 9: gradient_then_draw(m, point, size); break;
    default: break;
    }
}

// The void pointer must have been made from a c_multiple pointer: a cast from void can't adjust an
// address taken through a base class.
c_multiple* as_node(void* node)
{
    return static_cast<c_multiple*>(node);
}

}  // namespace

// Prepares the node for one run of copies. False is returned only when a named module or numbered
// layer is not to be found; group modes return true without a target, since their copies still
// call the hook.
bool multiple_pick_fn_for_align_then_draw(c_multiple* m)
{
    bool result = true;
    // Targets of an earlier draw are dropped first, because multiple_restore_context decides by
    // them what to pop.
    m->target_group = m->target_module = m->target_layer = nullptr;
    m->origin_group = m->origin_layer = nullptr;
    // An existing script hook takes precedence over the type chosen on the node.
    if (lua_fn_exists(HOOK)) {
        m->mode_cur = c_multiple::LUA;
    } else {
        m->mode_cur = m->type;
        switch (m->mode_cur) {
        case c_multiple::LAYERS_PREV: {
            c_obj_ui* target = nullptr;
            if (c_layers::cur != nullptr && c_module::cur != nullptr) {
                // Steps back to the group before the current one: a local id of 5 gives index 3,
                // and an id of 1 gives -1, which leaves no target.
                const INT32 i = c_layers::cur->layers_id_local - 2;
                if (i >= 0 && i < c_module::LAYERS_NB)
                    target = c_module::cur->layers_get_from_index(i);
            }
            group_target(m, target);
            break;
        }
        case c_multiple::LAYERS_NAME: group_target(m, find_group_by_name(m, m->target_name.c_str())); break;
        case c_multiple::MODULE_NAME: {
            c_modules* list = c_modules::cur ? c_modules::cur : c_modules::main;
            c_module* module = list ? list->name_map.find(m->target_name.c_str()) : nullptr;
            // The current module is refused because drawing it from within itself would not end.
            if (module != nullptr && module != c_module::cur && module->_active) {
                m->target_module = module;
            } else {
                result = false;
            }
            break;
        }
        case c_multiple::LAYERS: {
            // Each copy draws the group of its own number; the context is
            // saved once when any copy has one.
            m->origin_group = c_layers::cur;
            group_target(m, first_target(m, group_at_number));
            break;
        }
        case c_multiple::LAYER: {
            m->origin_group = c_layers::cur;
            m->origin_layer = c_layer::cur();
            if (c_obj_ui* target = first_target(m, layer_at_number)) {
                m->target_layer = target;
                // Pushed once for the whole run and not for each copy; multiple_restore_context
                // makes the matching pop.
                layer_attrib_push();
            } else {
                result = false;
            }
            break;
        }
        default: break;
        }
    }
    if (m->alignment >= 0 && m->alignment <= 9) {
        m->point_op = m->alignment;
        // The frame operation of the alignment asked now: the offset one
        // only for 3, the plain one for the others, whatever came before.
        if (m->alignment == 1 || m->alignment == 2)
            m->frame_op = 1;
        else if (m->alignment == 3)
            m->frame_op = 3;
        else
            m->frame_op = -1;
    } else {
        debug_break("%s() the fn pointer will be NULL", "c_multiple::pick_fn_for_align_then_draw");
    }
    m->index = m->index_u = m->index_v = 0;
    m->count = m->last - m->first + 1;
    m->number = m->first;
    // Bounding boxes are turned off for the copies whatever the result is, and only
    // multiple_restore_context puts the setting back, so each prepare needs one restore, also
    // after false.
    m->bounding_box_saved = GOL::bounding_box_on_current;
    GOL::bounding_box_on_current = false;
    m->matrix_pushed = false;
    m->nb = 1;
    return result;
}

// Undoes the prepare step by reading mode_cur and the targets it left, so these must not be
// changed in between. A pop is made only where a target shows that a push took place.
void multiple_restore_context(c_multiple* m)
{
    const INT32 mode = m->mode_cur;
    if ((mode == c_multiple::LAYERS_PREV || mode == c_multiple::LAYERS_NAME || mode == c_multiple::LAYERS) &&
        m->target_group != nullptr)
        c_layers::context_pop();
    if (mode == c_multiple::LAYER && m->target_layer != nullptr)
        layer_attrib_pop();
    GOL::bounding_box_on_current = m->bounding_box_saved;
}

// Draws one copy at the origin of the current matrix, so the caller must have placed that matrix
// already. It turns and scales but does not translate.
void multiple_draw_instance(c_multiple* m, const FLOAT32* size)
{
    const FLOAT32* s = random_size(m, size);
    if (direct_shape(m, s, ZERO, true))
        return;
    if (!m->matrix_pushed)
        push();
    axe_rotation(m->axe);
    GOL::scalef(s[0], s[1], s[2]);
    shape_content(m);
    if (!m->matrix_pushed)
        pop();
}

void multiple_draw_instance_axis(c_multiple* m, const FLOAT32* size, INT32 axe)
{
    // The shapes read the node's axis: the given one stands in for it.
    const INT32 saved = m->axe;
    m->axe = axe;
    multiple_draw_instance(m, size);
    m->axe = saved;
}

// The node keeps the real point in position even when translation is 1; only the placement then
// uses the origin. The colour is fetched for the real point too.
void multiple_point_then_draw(c_multiple* m, const FLOAT32* point)
{
    for (int k = 0; k < 3; ++k) {
        m->position[k] = point[k];
        m->current_size[k] = m->scaled[k];
    }
    m->get_img_color_at(point);
    point_operation(m, m->translation == 1 ? ZERO : point, m->scaled);
}

// Draws a copy in a frame supplied by the caller. frame_op 3 goes through the offsets; 1 and -1
// take the same plain way through frame_draw.
void multiple_frame_then_draw(c_multiple* m, const FLOAT32* point, const FLOAT32* size, const FLOAT32* f1,
                              const FLOAT32* f2, const FLOAT32* f3)
{
    if (m->frame_op == 3) {
        m->get_img_color_at(point);
        const FLOAT32 offset[3] = {m->offset_u, m->offset_v, m->offset_axe};
        FLOAT32 p[3] = {0, 0, 0};
        // With translation 1, p stays at zero and the copy is drawn at the origin of the current
        // matrix, without the offsets.
        if (m->translation != 1 && m->axe >= 0 && m->axe <= 2)
            for (int k = 0; k < 3; ++k)
                p[k] = point[k] + offset[m->axe] * f3[k] + offset[m->axis_u] * m->scaled[m->axis_u] * f1[k] +
                       offset[m->axis_v] * m->scaled[m->axis_v] * f2[k];
        const FLOAT32* axes[3];
        if (frame_axes(m->axe, f1, f2, f3, axes))
            transform_instance_oriented(m, p, size, axes[0], axes[1], axes[2]);
        return;
    }
    m->get_img_color_at(point);
    for (int k = 0; k < 3; ++k)
        m->position[k] = point[k];
    frame_draw(m, point, size, f1, f2, f3);
}

// Fills the service table through which the module bases reach this code without knowing the
// node's class. The lambdas capture nothing, so they convert to plain function pointers; this must
// run before the first multiple draw.
void multiple_draw_plug()
{
    bdd_multiple_services& s = bdd_multiple_service;
    s.prepare = [](void* node) { return multiple_pick_fn_for_align_then_draw(as_node(node)); };
    s.restore = [](void* node) { multiple_restore_context(as_node(node)); };
    s.draw_instance = [](void* node, const FLOAT32* point) { multiple_point_then_draw(as_node(node), point); };
    s.draw_instance_sized = [](void* node, const FLOAT32* point, const FLOAT32* sizes) {
        c_multiple* m = as_node(node);
        for (int k = 0; k < 3; ++k) {
            m->position[k] = point[k];
            m->current_size[k] = sizes[k];
        }
        // Same steps as multiple_point_then_draw, except that the caller's sizes replace the
        // node's scaled ones.
        m->get_img_color_at(point);
        point_operation(m, m->translation == 1 ? ZERO : point, sizes);
    };
    s.draw_aligned = [](void* node, const FLOAT32* point, const FLOAT32* sizes, const FLOAT32* a1, const FLOAT32* a2,
                        const FLOAT32* a3) { multiple_frame_then_draw(as_node(node), point, sizes, a1, a2, a3); };
    s.instance_at = [](void* node, const FLOAT32* point, INT32 index) {
        c_multiple* m = as_node(node);
        m->index = index;
        for (int k = 0; k < 3; ++k)
            m->position[k] = point[k];
        // Draws at the origin, so the point is only recorded on the node: the matrix in force at
        // the call has to place the copy.
        multiple_draw_instance(m, m->scaled);
    };
    s.instance_sized = [](void* node, const FLOAT32* sizes, INT32 axis) {
        multiple_draw_instance_axis(as_node(node), sizes, axis);
    };
    s.orients = [](void* node) { return as_node(node)->oriented; };
    s.select_instance = [](void* node, INT32 id) {
        c_multiple* m = as_node(node);
        // Any id has its number in first..last: an id a peer sends (a
        // touch's session) may lie anywhere in 32 bits, reckoned past them.
        const INT64 cycle = (INT64)m->last - m->first + 1;
        // Brings an id into first..last by wrapping. With first 3 and last 7 the cycle is 5: id 12
        // gives (12 - 3) % 5 = 4 and number 7, while id 1 gives -2, lifted to 3, and number 6. A
        // range of one or none stays on first.
        if (cycle > 1) {
            INT64 r = ((INT64)id - m->first) % cycle;
            if (r < 0)
                r += cycle;
            m->number = (INT32)(m->first + r);
        } else {
            m->number = m->first;
        }
        // The index keeps the id as given, so random sizes and turns follow the id and not the
        // wrapped number.
        m->index = id;
    };
    s.next = [](void* node, bool along_v) {
        c_multiple* m = as_node(node);
        // From a peer's id (a touch's session) up to the top of 32 bits,
        // the count goes round.
        m->index = (INT32)((UINT32)m->index + 1u);
        if (along_v)
            ++m->index_v;
        // The number runs from first to last and starts over, while the index keeps counting. The
        // comparison comes before the addition, so number + 1 can't overflow.
        m->number = m->number >= m->last ? m->first : m->number + 1;
    };
    s.set_grid = [](void* node, const bdd_multiple_grid& g) {
        c_multiple* m = as_node(node);
        m->nb_u = g.nb_u;
        m->nb_v = g.nb_v;
        m->nb_w = g.nb_w;
        m->nb = g.nb;
        m->step_u = g.step_u;
        m->step_v = g.step_v;
        m->step_w = g.step_w;
    };
}
