// The view camera at work (camera.h): the derived values of each frame, the
// projection and view matrices with their inverses in the shared uniform
// block, switch_to, the network exchange of a camera block, and the
// operations that keys, mouse, menus and scripts apply. View thread only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "base/print.h"
#include "base/spy.h"
#include "draw/grid.h"
#include "draw/shapes.h"
#include "draw/sin_table.h"
#include "draw/text.h"
#include "draw/text_stroke.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/frame_counter.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_state.h"
#include "gol/tex/tex_helpers.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "render/camera.h"
#include "render/camera_nodes.h"
#include "render/frame_pass.h"
#include "render/lights.h"
#include "render/node_render.h"
#include "render/render_state_helpers.h"

// Turns a camera's settings into matrices and hands them to GL, the lights and the culling test. A
// frame enters through update_view, which takes in network changes and sets the viewport, then
// lets prepare settle triggers, orbit and focal into effective values, from which compute_matrices
// fills the block. switch_to publishes that block as the current camera, and after_transfo
// refreshes the values is_sphere_visible reads. The conversions between world, camera and screen
// read the block of the last update, while mouse_to_world and compute_view_and_projection run
// prepare again and build matrices of their own. The editing operations change settings or the
// matrix m, which take effect at the next preparation.
c_obj_link<c_quorvelcam> c_quorvelcam::cur;
c_obj_link<c_quorvelcam> c_quorvelcam::ui;
gl::ubo* c_quorvelcam::ubo = nullptr;
camera_links camera_link;

namespace {

constexpr double TWO_PI = 6.283185307179586476925;
constexpr double DEG = TWO_PI / 360.0;
const FLOAT32 IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Pixels between a view's left edge and its caption, and between its bottom
// edge and the top of the caption's line (the text hangs below its start).
constexpr FLOAT32 CAPTION_INSET = 4;
constexpr FLOAT32 CAPTION_TOP = 20;

// r = a x b (b applied first).
void mul(const FLOAT32* a, const FLOAT32* b, FLOAT32* r)
{
    // The product is built in a scratch array because callers pass the same matrix as input and
    // result: post does so with its left factor, rotate_by_angles with its right one. Matrices are
    // column-major, so the entry of row r and column c sits at 4 * c + r, as GL expects.
    FLOAT32 t[16];
    for (INT32 c = 0; c < 4; ++c)
        for (INT32 row = 0; row < 4; ++row)
            t[4 * c + row] = a[row] * b[4 * c] + a[4 + row] * b[4 * c + 1] + a[8 + row] * b[4 * c + 2] +
                             a[12 + row] * b[4 * c + 3];
    std::memcpy(r, t, sizeof t);
}

// Multiplies on the right, so the factor added last acts first on a point. A chain of translate,
// rotate and scale calls therefore reads from the eye back towards the world.
void post(FLOAT32* m, const FLOAT32* n)
{
    mul(m, n, m);
}

void translate(FLOAT32* m, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    FLOAT32 t[16];
    std::memcpy(t, IDENTITY, sizeof t);
    t[12] = x, t[13] = y, t[14] = z;
    post(m, t);
}

void scale(FLOAT32* m, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    FLOAT32 t[16];
    std::memcpy(t, IDENTITY, sizeof t);
    t[0] = x, t[5] = y, t[10] = z;
    post(m, t);
}

// The rotation of glRotate about one axis (0 X, 1 Y, 2 Z), radians.
void rotation(FLOAT32* out, INT32 axis, double rad)
{
    std::memcpy(out, IDENTITY, 16 * sizeof(FLOAT32));
    const FLOAT32 c = static_cast<FLOAT32>(std::cos(rad)), s = static_cast<FLOAT32>(std::sin(rad));
    switch (axis) {
    case 0: out[5] = c, out[6] = s, out[9] = -s, out[10] = c; break;
    case 1: out[0] = c, out[2] = -s, out[8] = s, out[10] = c; break;
    default: out[0] = c, out[1] = s, out[4] = -s, out[5] = c; break;
    }
}

// The rotation is appended on the right of m, with the angle in radians; callers holding turns or
// degrees convert before the call.
void rotate(FLOAT32* m, INT32 axis, double rad)
{
    FLOAT32 r[16];
    rotation(r, axis, rad);
    post(m, r);
}

bool finite_all(const FLOAT32* m, INT32 n)
{
    for (INT32 i = 0; i < n; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// The inverse by cofactors. A singular or non-finite matrix has no inverse:
// the identity then stands in, so that no infinity or NaN reaches the block.
void invert(const FLOAT32* m, FLOAT32* out)
{
    FLOAT32 inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The entries of inv are still the unscaled cofactors here, so the determinant is the first
    // row of m times the first column of inv. Division by it comes after the test, since zero,
    // infinity or NaN would spoil all sixteen entries.
    const FLOAT32 det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0 || !std::isfinite(det)) {
        std::memcpy(out, IDENTITY, sizeof inv);
        return;
    }
    const FLOAT32 k = 1.0f / det;
    for (INT32 i = 0; i < 16; ++i)
        inv[i] *= k;
    // A determinant that is tiny but not zero passes the first test, yet its reciprocal or the
    // scaled entries can overflow. This second test catches that case. Because out is written
    // last, it may be the same array as m.
    if (!finite_all(inv, 16)) {
        std::memcpy(out, IDENTITY, sizeof inv);
        return;
    }
    std::memcpy(out, inv, sizeof inv);
}

// Euler rotation with an order value: low four bits the order, bits 4, 5, 6
// negate the X, Y, Z angle. Angles in turns.
void euler(FLOAT32* m, INT32 order, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    // Each row lists the axes in the order their matrices are appended. Row 0 gives Rx * Ry * Rz,
    // so the Z turn reaches a point first. For example, order 33 is 1 + 32: row 1, that is Y, Z,
    // X, with the Y angle negated.
    static const INT32 orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    const INT32 o = order & 15;
    // The low four bits can hold 6 to 15, which have no row in the table; such an order adds no
    // rotation and leaves m as it was.
    if (o > 5)
        return;
    const FLOAT32 angles[3] = {(order & 16) ? -x : x, (order & 32) ? -y : y, (order & 64) ? -z : z};
    for (INT32 axis : orders[o])
        if (angles[axis] != 0)
            rotate(m, axis, 360.0 * angles[axis] * DEG);
}

void normalize(FLOAT32 v[3])
{
    // The squares are summed in double, so large or small float components neither overflow nor
    // vanish before the root is taken. A zero vector stays zero instead of becoming NaN, and
    // callers get a vector without direction in that case.
    const double l = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (l == 0) {
        v[0] = v[1] = v[2] = 0;
        return;
    }
    for (INT32 i = 0; i < 3; ++i)
        v[i] = static_cast<FLOAT32>(v[i] / l);
}

void cross(const FLOAT32 a[3], const FLOAT32 b[3], FLOAT32 r[3])
{
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}

// gluLookAt's matrix, up +Y, or +Z when looking straight up or down. An eye
// on the target has no direction: the view then looks along -Z.
void look_at(FLOAT32* m, const FLOAT32 e[3], const FLOAT32 g[3])
{
    FLOAT32 f[3] = {g[0] - e[0], g[1] - e[1], g[2] - e[2]};
    if (f[0] == 0 && f[1] == 0 && f[2] == 0)
        f[2] = -1;
    normalize(f);
    // The side vector is the cross product of the view direction and up, which is zero when the
    // two are parallel. A vertical view would meet that with +Y, hence the other up vector when
    // eye and target share x and z.
    const bool vertical = e[0] == g[0] && e[2] == g[2];
    const FLOAT32 up[3] = {0, vertical ? 0.f : 1.f, vertical ? 1.f : 0.f};
    FLOAT32 s[3], u[3];
    cross(f, up, s);
    normalize(s);
    // s and f are already of unit length and perpendicular, so u needs no normalizing. With f =
    // (0, 0, -1) and up = (0, 1, 0), s comes out as (1, 0, 0) and u as (0, 1, 0), the unrotated
    // view.
    cross(s, f, u);
    FLOAT32 l[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    // The translation is minus the eye's coordinates along the three new axes, so the eye itself
    // lands on the origin. The third one has a plus sign because the matrix row is -f.
    l[12] = -(s[0] * e[0] + s[1] * e[1] + s[2] * e[2]);
    l[13] = -(u[0] * e[0] + u[1] * e[1] + u[2] * e[2]);
    l[14] = f[0] * e[0] + f[1] * e[1] + f[2] * e[2];
    post(m, l);
}

// Treats p as a point with w = 1 and overwrites it. The division by the resulting w is asked for
// where a projection is involved; with a w of zero the undivided values are returned rather than
// infinities.
void transform(const FLOAT32* m, FLOAT32 p[3], bool divide)
{
    FLOAT32 r[4];
    for (INT32 i = 0; i < 4; ++i)
        r[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i];
    const double k = divide && r[3] != 0 ? 1.0 / r[3] : 1.0;
    for (INT32 i = 0; i < 3; ++i)
        p[i] = static_cast<FLOAT32>(r[i] * k);
}

bool net_is_master()
{
    return c_net::instance && c_net::instance->master;
}

}  // namespace

// ---------------------------------------------------------------- per frame

void c_quorvelcam::viewport_rect(INT32 out[4])
{
    // The hook may decline by returning false, and the rectangle then comes from the shadow of the
    // GL viewport, with negative values raised to zero. The result is x, y, width, height; width
    // or height may be zero, so callers guard their divisions.
    if (camera_link.viewport_rect && camera_link.viewport_rect(out))
        return;
    for (INT32 i = 0; i < 4; ++i)
        out[i] = std::max(GOL::viewport_shadow[i], 0);
}

void c_quorvelcam::update()
{
    update_view(view_type_cur);
}

void c_quorvelcam::become_ui()
{
    ui = this;
}

// k selects the view: 0 is the camera itself, while 1, 2 and 4 are orthographic views along the
// axes. The order of steps matters: received values must be in place before prepare uses them, the
// viewport before the projection takes its aspect, and the whole block before switch_to uploads
// it.
void c_quorvelcam::update_view(INT32 k)
{
    const spy_range_scope range("quorvelcam::update()", 0xffc00060u);
    view_type = k;
    if (this == ui && camera_link.ui_sync)
        camera_link.ui_sync();
    net_receive();
    // While a framebuffer object is reported as bound, the viewport is left alone, so the one set
    // for that target stays in force.
    if (camera_link.viewport_apply && !(camera_link.fbo_bound && camera_link.fbo_bound()))
        camera_link.viewport_apply(viewport);
    if (sub_viewport) {
        INT32 r[4];
        viewport_rect(r);
        const double w = r[2], h = r[3];
        // Pixel settings are converted to fractions, with the top counted down from the upper edge
        // as GL's y runs upwards. In an 800 x 400 view, left 200, top 100 and size 400 x 200 give
        // left 0.25, right 0.75, top 0.75 and bottom 0.25, hence a GL rectangle at (200, 100) of
        // 400 x 200. An empty view skips this and keeps the former fractions.
        if (sub_viewport_pixel && w > 0 && h > 0) {
            sub_viewport_left = sub_viewport_pixel_left / w;
            sub_viewport_right = sub_viewport_left + sub_viewport_pixel_size_x / w;
            sub_viewport_top = 1 - sub_viewport_pixel_top / h;
            sub_viewport_bottom = sub_viewport_top - sub_viewport_pixel_size_y / h;
        }
        const INT32 sx = static_cast<INT32>(r[0] + w * sub_viewport_left);
        const INT32 sy = static_cast<INT32>(r[1] + h * sub_viewport_bottom);
        INT32 sw = static_cast<INT32>((sub_viewport_right - sub_viewport_left) * w);
        INT32 sh = static_cast<INT32>((sub_viewport_top - sub_viewport_bottom) * h);
        // The camera's own viewport object becomes the current one, so
        // that the projection takes the sub-rectangle's aspect.
        c_obj_ui* owned = camera_link.sub_viewport_apply
                              ? camera_link.sub_viewport_apply(sub_viewport_obj.get(), sx, sy, sw, sh)
                              : nullptr;
        if (owned != nullptr && owned != sub_viewport_obj.get()) {
            sub_viewport_obj = owned;
            hold(owned);
        }
        // Without an object from the hook, the rectangle goes straight to GL. A width or height
        // below one pixel makes both zero, so that no negative size is passed on.
        if (owned == nullptr) {
            if (sw < 1 || sh < 1)
                sw = sh = 0;
            GOL::set_viewport(sx, sy, sw, sh);
        }
    }
    prepare();
    compute_matrices(k);
    // Projection times view, so a world point meets the view first. The eye's world position is
    // the fourth column of the inverse view, because that matrix carries the camera's origin into
    // the world.
    mul(block.proj, block.view, block.proj_view);
    invert(block.proj_view, block.proj_view_inv);
    std::memcpy(block.position, block.view_inv + 12, sizeof block.position);
    if (depth_of_field) {
        std::memcpy(block.coc, coc, sizeof block.coc);
    } else {
        block.coc[0] = -1, block.coc[1] = 0, block.coc[2] = 10000, block.coc[3] = 10000;
    }
    // The first three columns of the inverse view are the camera's axes in world space. They are
    // normalized since the view may contain a scale, which would otherwise change their length. In
    // the side views the inverse is the identity, so these become the world axes.
    FLOAT32* axes[3] = {axis_right, axis_up, axis_back};
    for (INT32 i = 0; i < 3; ++i) {
        std::memcpy(axes[i], block.view_inv + 4 * i, 3 * sizeof(FLOAT32));
        normalize(axes[i]);
    }
    switch_to();
    net_send();
    if (draw_axe && camera_link.draw_reference_grid)
        camera_link.draw_reference_grid();
}

void c_quorvelcam::switch_to()
{
    cur = this;
    // The buffer is shared by all cameras and made at the first switch at which the GL entry point
    // is loaded. The block is then written again at each switch, as another camera may have filled
    // it meanwhile.
    if (ubo == nullptr && qgl::is_loaded(qgl::entry::glGenBuffers))
        ubo = gl::ubo::create(sizeof(camera_block), true, nullptr, "quorvelcam static");
    if (ubo)
        ubo->bind_and_write(CAMERA_BLOCK_BINDING, &block, sizeof block);
    if (qgl::is_loaded(qgl::entry::glLoadMatrixf)) {
        // The matrix mode must end on model-view, since code drawing afterwards multiplies onto
        // the current stack. The projection is therefore loaded first and the mode switched back
        // before the view is loaded.
        GOL::set_matrix_mode_projection();
        // During the picking pass the pick window comes first.
        if (auto* picking = dynamic_cast<c_picking*>(picking_current)) {
            // The pick matrix has to stand to the left of the projection, so that it narrows the
            // clip space the projection produces. Loading the projection directly would wipe it
            // out.
            qgl::glLoadIdentity();
            picking->apply_pick_matrix();
            qgl::glMultMatrixf(block.proj);
        } else {
            qgl::glLoadMatrixf(block.proj);
        }
        GOL::set_matrix_mode_modelview();
        qgl::glLoadMatrixf(block.view);
    }
    // The copies kept on the CPU side are refreshed even when GL is not loaded. after_transfo
    // below reads the model-view copy, so this must come before it.
    std::memcpy(GOL::matrix_projection, block.proj, sizeof block.proj);
    std::memcpy(GOL::matrix_modelview, block.view, sizeof block.view);
    if (GOL::light_allow) {
        c_lights* lights = static_cast<c_lights*>(render_node_ptrs(render_node_kind::lights).current);
        if (lights == nullptr) {
            // Said every frame: the print layer counts the repeats.
            print_debug("%s() No lights", "c_quorvelcam::switch_to");
        } else {
            FLOAT32 m[16];
            std::memcpy(m, block.view_inv, sizeof m);
            lights->place_lights(m);
            // lookat_target counts lights from 1, so 1 means lights[0]; values outside the range
            // name no light. The light being looked through receives this camera's matrices as its
            // view.
            if (lookat_target >= 1 && lookat_target <= c_lights::LIGHT_NB)
                if (c_light* l = lights->lights[lookat_target - 1]) {
                    FLOAT32 pv[16];
                    std::memcpy(pv, block.proj_view, sizeof pv);
                    // axis_back points behind the camera, so subtracting it from the position
                    // gives a world point one unit ahead of the eye.
                    const FLOAT32 dir[3] = {block.position[0] - axis_back[0], block.position[1] - axis_back[1],
                                            block.position[2] - axis_back[2]};
                    l->set_view(pv, block.position, dir);
                }
        }
    }
    // The true flag forces the culling values to be recomputed, because the model-view matrix has
    // just been replaced.
    after_transfo(this, true);
}

// Settles the effective values (s_eff, t_eff, a_eff, lookat_eye, lookat_to, target) that the
// matrix functions read, and so must run before them. It also changes lasting state: triggers are
// consumed, orbit phases advance, and the focal or the distance may be rewritten.
void c_quorvelcam::prepare()
{
    // Triggers 0 to 5 are pairs per axis, the positive direction first: trig[3] is axis 1, sign 1,
    // and aligns to the negative Y side. A trigger is cleared before its action runs, so one
    // request acts once.
    for (INT32 axis = 0; axis < 3; ++axis)
        for (INT32 sign = 0; sign < 2; ++sign)
            if (trig[2 * axis + sign]) {
                trig[2 * axis + sign] = false;
                align(this, axis, sign == 0);
            }
    if (trig[6]) {
        trig[6] = false;
        reset_scale(this);
    }
    if (trig[7]) {
        trig[7] = false;
        reset_rotation(this);
    }
    if (trig[8]) {
        trig[8] = false;
        reset_translation(this);
    }
    if (trig[9]) {
        trig[9] = false;
        reset(this);
    }
    if (orbiting_restart_trig) {
        orbiting_restart_trig = false;
        restart_orbiting(this);
    }
    for (INT32 i = 0; i < 3; ++i)
        s_eff[i] = sca_factor * sca[i];
    // Looking at a sun of the current lights: the camera frames its shadow
    // box orthographically from the light's side.
    if (lookat && lookat_target >= 1 && lookat_target <= c_lights::LIGHT_NB) {
        const c_lights* lights = static_cast<c_lights*>(render_node_ptrs(render_node_kind::lights).current);
        const c_light* sun = lights != nullptr ? lights->lights[lookat_target - 1] : nullptr;
        if (sun != nullptr && sun->type == 0) {
            const FLOAT32* a = sun->shadow_bbox_max;
            const FLOAT32* b = sun->shadow_bbox_min;
            // The box's diagonal h is the diameter of a sphere around its centre that holds the
            // whole box from whichever side the light shines. For a box of 3 x 4 x 12, h is 13.
            const FLOAT32 box[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const FLOAT32 h = std::sqrt(box[0] * box[0] + box[1] * box[1] + box[2] * box[2]);
            FLOAT32 d[3] = {sun->position[0], sun->position[1], sun->position[2]};
            normalize(d);
            ortho_size = h;
            for (INT32 i = 0; i < 3; ++i) {
                center[i] = (a[i] + b[i]) / 2;
                // The eye stands half a diagonal plus 0.04 from the centre, towards the light.
                // With h = 13 that is 6.54, so the enclosing sphere spans depths 0.04 to 13.04,
                // exactly the clip planes set below. These assignments overwrite the camera's own
                // center, position, ortho size and orthographic clip planes.
                position[i] = center[i] + (h * 0.5f + 0.04f) * d[i];
            }
            clip_far_ortho = h + 0.04f;
            clip_close_ortho = 0.04f;
        }
    }
    for (INT32 i = 0; i < 3; ++i)
        target[i] = center[i] + (center_offset_use ? center_offset[i] : 0);
    // Eye, target and translation are copied before the orbit is applied. The orbit's swing is
    // added to the copies, so the user's settings don't drift from frame to frame.
    if (lookat) {
        std::memcpy(lookat_to, target, sizeof target);
        std::memcpy(lookat_eye, position, sizeof position);
    } else {
        std::memcpy(t_eff, tra, sizeof t_eff);
    }
    double v = 0;
    if (orbiting) {
        // The last time starts at the largest value: the first step is a
        // restart counted from the clock's reset, as after a clock that went
        // back. An unchanged time keeps the last elapsed, so a clock that
        // stands goes on at the last pace, one step a frame: a second
        // preparation in the same frame (the other eye, another view, a
        // pick) moves nothing.
        const bool moved = clock_time != orbit_last;
        const bool restarted = clock_step_restart(clock_time, clock_reset_time, orbit_last, orbit_elapsed);
        const bool step = moved || orbit_frame != frame_render_index;
        orbit_frame = frame_render_index;
        // A restart clears the phases only while the orbit plays: a paused
        // orbit keeps where it stands.
        if (orbiting_play) {
            if (restarted)
                restart_orbiting(this);
            // Phases are counted in turns: tra_sin[i][0] is the rate and tra_sin[i][1] the
            // amplitude. With factor 1, elapsed 0.5 and rate 0.5, a phase starting at 0 reaches
            // 0.25 turn, where the sine is 1 and the swing is at its full amplitude.
            v = step ? orbiting_time_factor * orbit_elapsed : 0;
            for (INT32 i = 0; i < 3; ++i)
                phase[i] += v * tra_sin[i][0];
        }
        // The swing is applied even while the orbit is paused; v is then 0 and the phases stand
        // still, so the camera holds its displaced place.
        FLOAT32* q = lookat ? lookat_eye : t_eff;
        for (INT32 i = 0; i < 3; ++i)
            q[i] += sin_turn(phase[i]) * tra_sin[i][1];
    }
    if (lookat) {
        const FLOAT32* e = lookat_eye;
        const FLOAT32* g = lookat_to;
        // The line through eye and target is cut with the plane z = plane_z. An eye at (0, 0, 10),
        // a target at (4, 0, 5) and plane 0 give x = 40 / 5 = 8. A line parallel to the plane has
        // no cut and would divide by zero, so the former result is kept.
        if (intersection_compute && e[2] != g[2]) {
            const FLOAT32 z0 = plane_z;
            target_on_plane[0] = ((z0 - g[2]) * e[0] - (z0 - e[2]) * g[0]) / (e[2] - g[2]);
            target_on_plane[1] = ((z0 - g[2]) * e[1] - (z0 - e[2]) * g[1]) / (e[2] - g[2]);
            target_on_plane[2] = z0;
        }
        if (angle_compute && e[2] != g[2]) {
            // Both angles are in turns, measured from the +Z axis to the direction from target to
            // eye, within the XZ and the YZ plane.
            angle_hori = static_cast<FLOAT32>(std::atan2(e[0] - g[0], e[2] - g[2]) / TWO_PI);
            angle_vert = static_cast<FLOAT32>(std::atan2(e[1] - g[1], e[2] - g[2]) / TWO_PI);
        }
    } else if (orbiting) {
        // Three phases groups are kept apart: 0 to 2 move the camera, 3 to 5 turn it steadily and
        // 6 to 8 rock it. rot_orbit[i] holds the steady rate, the rocking rate and the rocking
        // amplitude, all in turns, added to the user's rotation and offset.
        for (INT32 i = 0; i < 3; ++i) {
            if (orbiting_play) {
                phase[3 + i] += v * rot_orbit[i][0];
                phase[6 + i] += v * rot_orbit[i][1];
            }
            a_eff[i] = static_cast<FLOAT32>(rot_orbit[i][2] * sin_turn(phase[6 + i]) + rot_offset[i] + rot[i] +
                                            phase[3 + i]);
        }
    } else {
        for (INT32 i = 0; i < 3; ++i)
            a_eff[i] = rot[i] + rot_offset[i];
    }
    // Keeps a plane of height ortho_size filling the view by tying focal and distance together. If
    // the focal changed since the last preparation, the distance follows; otherwise the focal
    // follows the distance. With ortho_size 8 and focal 90, k is -4 and the distance becomes -4;
    // conversely a distance of -4 gives 90 back.
    if (focal_link_to_target_dist) {
        const double k = ortho_size * -0.5;
        if (focal != focal_last) {
            const double tz = k / std::tan(focal * 0.5 * DEG);
            t_eff[2] = static_cast<FLOAT32>(tz);
            // The stored translation leaves out the orbit's swing along z, because the swing is
            // added again at the next preparation and would otherwise pile up.
            tra[2] = static_cast<FLOAT32>(tz - (orbiting ? sin_turn(phase[2]) * tra_sin[2][1] : 0));
        } else if (t_eff[2] != 0) {
            focal = static_cast<FLOAT32>(2 * std::atan(k / t_eff[2]) / DEG);
        }
    }
    // Recorded after the link above has acted, so a focal derived from the distance is not
    // mistaken for a user's change at the next preparation.
    focal_last = focal;
    INT32 r[4];
    viewport_rect(r);
    const FLOAT32 w = static_cast<FLOAT32>(r[2]), h = static_cast<FLOAT32>(r[3]);
    // ortho_size measures the width or the height depending on focal_horizontal, and the other
    // side follows the viewport's shape. In an 800 x 400 view with size 8 this gives 8 x 4 in the
    // first case and 16 x 8 in the second. An empty viewport falls back to a square.
    if (focal_horizontal) {
        ortho_size_x = ortho_size;
        ortho_size_y = w > 0 ? h / w * ortho_size : ortho_size;
    } else {
        ortho_size_x = h > 0 ? w / h * ortho_size : ortho_size;
        ortho_size_y = ortho_size;
    }
    // A forced height fixes the scale per pixel: the window shown grows with the viewport instead
    // of being stretched to it. A 400 pixel view with a forced height of 800 shows half the size.
    if (focal_forced_height != 0) {
        ortho_size_x *= h / focal_forced_height;
        ortho_size_y *= h / focal_forced_height;
    }
}

namespace {

// The projection of a camera that cannot project: every point lands beyond
// the far plane (z = 2 w), so nothing drawn through it shows.
void projection_drawing_nothing(FLOAT32 out[16])
{
    std::memset(out, 0, 16 * sizeof(FLOAT32));
    out[14] = 2;
    out[15] = 1;
}

bool positive_finite(FLOAT32 v)
{
    // FLT_MAX is finite, yet it is refused here: the projection uses it to mark a half-angle whose
    // cosine is zero, and such a window must count as degenerate.
    return std::isfinite(v) && v > 0 && v < FLT_MAX;
}

void tell_projection_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

void c_quorvelcam::report_projection(bool degenerate, bool persp)
{
    // Said at each projection that can't be made, perspective and
    // orthographic told apart (the side views of the four-view layout
    // project the same camera orthographically); the camera's rule counts
    // the repeats, whose numbers may change from frame to frame.
    if (!degenerate)
        return;
    const FLOAT32 rows[3] = {persp ? focal : ortho_size, persp ? clip_close_perspective : clip_close_ortho,
                             persp ? clip_far_perspective : clip_far_ortho};
    char line[PRINT_BUFFER_SIZE];
    if (persp)
        std::snprintf(line, sizeof line,
                      "Camera %s can't project with focal = %g, clip_close_perspective = %g, "
                      "clip_far_perspective = %g: it draws nothing until they give one",
                      make_info_str(), rows[0], rows[1], rows[2]);
    else
        std::snprintf(line, sizeof line,
                      "Camera %s can't project with ortho_size = %g, clip_close_ortho = %g, "
                      "clip_far_ortho = %g: it draws nothing until they give one",
                      make_info_str(), rows[0], rows[1], rows[2]);
    // The key differs for the two projections, so their repeats are counted separately. The full
    // text is printed when admit agrees; the callback has the wording for a report of repeats.
    if (projection_repeat.admit(persp ? "perspective" : "orthographic", tell_projection_repeats, line))
        ::print_error("%s", line);
}

// Builds the projection for either mode and, on the way, the side planes is_sphere_visible tests
// against. allowed = false forces the orthographic form whatever the camera's own setting.
// Degenerate values are noted and the arithmetic runs on; the matrix is replaced at the end, so
// near_out and far_out still carry the clip values as set.
void c_quorvelcam::compute_matrix_projection(bool allowed, FLOAT32 out[16], FLOAT32& near_out, FLOAT32& far_out)
{
    FLOAT32 left, right, bottom, top, n, f;
    INT32 r[4];
    viewport_rect(r);
    const bool persp = allowed && perspective;
    // A focal without width, a near plane at or behind the eye or at or
    // beyond the far plane, an orthographic size of nothing or clip planes
    // on one another give no projection.
    bool degenerate = false;
    std::memset(out, 0, 16 * sizeof(FLOAT32));
    // The current multi-screen cell's part of the window; without a
    // current multi-screen object the camera says so and keeps the window.
    auto multi_screen_tile = [this](FLOAT32& l, FLOAT32& r_, FLOAT32& t, FLOAT32& b) {
        if (!render_service.multi_screen_frustum || !render_service.multi_screen_frustum(l, r_, t, b))
            print_debug("%s() No c_multi_screen::cur", "c_quorvelcam::compute_matrix_projection");
    };
    if (persp) {
        n = clip_close_perspective, f = clip_far_perspective;
        FLOAT32 ox = frustum_offset_x, oy = frustum_offset_y;
        if (c_net::instance) {
            ox += c_net::instance->frustum_offset_x;
            oy += c_net::instance->frustum_offset_y;
        }
        // Dividing degrees by 720 gives half the focal in turns. A focal of 60 becomes 1/12 turn,
        // or 30 degrees, and the half window at the near plane is about 0.577 n. Adding a quarter
        // turn to the sine's argument yields the cosine.
        const double e = focal / 720.0;
        const FLOAT32 sn = sin_turn(e), cs = sin_turn(e + 0.25);
        FLOAT32 l;
        if (cs == 0)
            l = n * sn == 0 ? 1 : FLT_MAX;
        else
            l = n * sn / cs;
        // l is the half size along the side the focal measures, and the other half follows from
        // the viewport's width over height. A viewport of height zero counts as square here to
        // avoid the division.
        const FLOAT32 ratio = r[3] == 0 ? 1.f : static_cast<FLOAT32>(r[2]) / r[3];
        FLOAT32 hw = focal_horizontal ? l : l * ratio;
        FLOAT32 hh = focal_horizontal ? l / ratio : l;
        if (focal_forced_height != 0) {
            hw *= static_cast<FLOAT32>(r[3]) / focal_forced_height;
            hh *= static_cast<FLOAT32>(r[3]) / focal_forced_height;
        }
        degenerate = !positive_finite(hw) || !positive_finite(hh) || !positive_finite(n) || !std::isfinite(f) ||
                     f <= n;
        // The frustum offsets are fractions of the full window width and height, since the window
        // is 2 * hw wide. An offset of 0.5 in x gives left = 0 and right = 2 * hw, a shift by half
        // a window.
        left = hw * (2 * ox - 1), right = hw * (2 * ox + 1);
        bottom = hh * (2 * oy - 1), top = hh * (2 * oy + 1);
        const c_stereo* st = c_stereo::instance;
        if (stereo_use && st && st->_active && stereo_frustum_active) {
            // The eye interval is scaled down from the convergence distance to the near plane,
            // where the window is measured. With n = 0.1, a distance of 10 and an interval of 0.5
            // the value is 0.005. A convergence distance nearer than the near plane is raised to
            // it, which caps the factor at 1.
            const FLOAT32 c = n / std::max(stereo_frustum_convergence_dist, n) * stereo_frustum_eye_interval;
            const FLOAT32 shift = st->frustum_left_centered ? (st->right_eye ? c : 0) : (st->right_eye ? -c : c) / 2;
            left += shift, right += shift;
        }
        // A multi-screen cell sees its part of the frustum of the render
        // area (the eye's, in stereo).
        if (multi_screen_on && overlap_active && camera_link.render_viewport_current &&
            camera_link.render_viewport_current())
            multi_screen_tile(left, right, top, bottom);
        // clip_offset trims the culling window by fractions of its full size, so objects can be
        // dropped before the visible edge is reached. The matrix below still uses the untrimmed
        // sides.
        const FLOAT32 sides[4] = {left + 2 * hw * clip_offset[0], right - 2 * hw * clip_offset[1],
                                  bottom + 2 * hh * clip_offset[2], top - 2 * hh * clip_offset[3]};
        for (INT32 i = 0; i < 4; ++i) {
            const double len = std::sqrt(double(sides[i]) * sides[i] + double(n) * n);
            // A side plane passes through the eye and one edge of the near window, so two numbers
            // describe it: the weights of x (or y) and of z. Dividing by their length makes the
            // test yield a distance that can be compared with a sphere's radius.
            planes[2 * i] = len == 0 ? 0 : static_cast<FLOAT32>(n / len);
            planes[2 * i + 1] = len == 0 ? 0 : static_cast<FLOAT32>(sides[i] / len);
        }
        out[0] = 2 * n / (right - left);
        out[5] = 2 * n / (top - bottom);
        out[8] = (right + left) / (right - left);
        out[9] = (top + bottom) / (top - bottom);
        out[10] = -(f + n) / (f - n);
        out[11] = -1;
        out[14] = -2 * f * n / (f - n);
    } else {
        n = clip_close_ortho, f = clip_far_ortho;
        right = ortho_size_x / 2, left = -right, top = ortho_size_y / 2, bottom = -top;
        degenerate = !std::isfinite(right) || !std::isfinite(top) || right == 0 || top == 0 || !std::isfinite(n) ||
                     !std::isfinite(f) || f == n;
        // In this mode the even entries of planes hold the window's edges themselves, not plane
        // weights; the odd ones are unused by the test. With right = 4 and a clip_offset of 0.25
        // the edge moves to 2, a quarter of the 8 wide window.
        planes[0] = left * (1 - 2 * clip_offset[0]);
        planes[2] = right * (1 - 2 * clip_offset[1]);
        planes[4] = bottom * (1 - 2 * clip_offset[2]);
        planes[6] = top * (1 - 2 * clip_offset[3]);
        // The cell's part of the orthographic window, whatever viewport
        // the camera draws into (the culling planes keep the whole window).
        if (multi_screen_on && overlap_active)
            multi_screen_tile(left, right, top, bottom);
        out[0] = 2 / (right - left);
        out[5] = 2 / (top - bottom);
        out[10] = -2 / (f - n);
        out[12] = -(right + left) / (right - left);
        out[13] = -(top + bottom) / (top - bottom);
        out[14] = -(f + n) / (f - n);
        out[15] = 1;
    }
    const c_stereo* st = c_stereo::instance;
    if (stereo_use && st && st->_active) {
        FLOAT32 d = 0;
        if (stereo_frustum_active)
            d = st->frustum_left_centered ? (st->right_eye ? -stereo_frustum_eye_interval : 0)
                                          : -stereo_frustum_eye_interval * 0.5f;
        if (stereo_eye_active)
            d -= 0.5f * stereo_eye_interval;
        if (!st->right_eye)
            d = -d;
        // Appended on the right of the projection, so the eye's shift and turn act on points in
        // camera space before they are projected. The turn reaches a point first, then the shift.
        translate(out, d, 0, 0);
        if (stereo_eye_active && stereo_eye_angle_degree != 0)
            rotate(out, 1, (st->right_eye ? 1 : -1) * stereo_eye_angle_degree * DEG);
    }
    // The extra matrix is added entry by entry, not multiplied. This comes before the finite test,
    // so a sum that overflows is caught as degenerate too.
    if (add_matrix_projection)
        for (INT32 i = 0; i < 16; ++i)
            out[i] += p[i];
    degenerate = degenerate || !finite_all(out, 16);
    if (degenerate)
        projection_drawing_nothing(out);
    report_projection(degenerate, persp);
    near_out = n, far_out = f;
}

void c_quorvelcam::compute_matrix_view(FLOAT32 out[16])
{
    // The factors that follow are appended from the eye towards the world: global scale and
    // angles, the camera's own Euler turn and its offset, then one of three modes, look-at, flying
    // or turntable.
    std::memcpy(out, multiply_matrix_view ? m : IDENTITY, 16 * sizeof(FLOAT32));
    const c_master_camera::globals& g = c_master_camera::global;
    // The hooks below receive local copies, so the module's and the cell's contributions hold for
    // this matrix alone and don't build up in the shared globals.
    FLOAT32 g_scale[3] = {g.scale[0], g.scale[1], g.scale[2]};
    FLOAT32 g_angles[3] = {g.yaw, g.pitch, g.roll};
    if (camera_link.module_globals)
        camera_link.module_globals(g_scale, g_angles);
    // The multi-screen cell's own scale and turn steps join the global
    // ones, whatever the camera's mode: each cell turns the camera itself.
    // Without a current multi-screen object the camera says so, once for
    // the scale and once for the angles, and adds nothing.
    if (!render_service.multi_screen_steps || !render_service.multi_screen_steps(g_angles, g_scale))
        for (INT32 step = 0; step < 2; ++step)
            print_debug("%s() No c_multi_screen::cur", "c_quorvelcam::compute_matrix_view");
    scale(out, g_scale[0] * final_scale[0], g_scale[1] * final_scale[1], g_scale[2] * final_scale[2]);
    euler(out, euler_order, g_angles[0], g_angles[1], g_angles[2]);
    euler(out, euler_order, pitch, yaw, roll);
    if (tra_offset_use)
        translate(out, tra_offset[0], tra_offset[1], tra_offset[2]);
    if (lookat) {
        // The camera's scale is appended after the view direction, so it acts on world points
        // before the eye is placed. lookat takes precedence over flying when both are set.
        look_at(out, lookat_eye, lookat_to);
        scale(out, s_eff[0], s_eff[1], s_eff[2]);
    } else if (flying) {
        post(out, m);
        scale(out, s_eff[0], s_eff[1], s_eff[2]);
    } else {
        // Read backwards, a world point is made relative to target, scaled, turned about Y, then
        // X, then Z, and lastly moved by t_eff. The angles are in turns. When rot_center is not
        // zero, the turns are wrapped in a move to it and back, so they pivot there instead of at
        // the target.
        translate(out, t_eff[0], t_eff[1], t_eff[2]);
        const bool pivot = rot_center[0] != 0 || rot_center[1] != 0 || rot_center[2] != 0;
        if (pivot)
            translate(out, rot_center[0], rot_center[1], rot_center[2]);
        if (a_eff[2] != 0)
            rotate(out, 2, TWO_PI * a_eff[2]);
        if (a_eff[0] != 0)
            rotate(out, 0, TWO_PI * a_eff[0]);
        if (a_eff[1] != 0)
            rotate(out, 1, TWO_PI * a_eff[1]);
        if (pivot)
            translate(out, -rot_center[0], -rot_center[1], -rot_center[2]);
        scale(out, s_eff[0], s_eff[1], s_eff[2]);
        translate(out, -target[0], -target[1], -target[2]);
    }
}

// Fills the block's projection, view and inverses for the chosen view. For other values of k than
// those handled, the projection already in the block stays and only its inverse is made again.
void c_quorvelcam::compute_matrices(INT32 k)
{
    if (k == 0) {
        compute_matrix_projection(true, block.proj, block.near_clip, block.far_clip);
    } else if (k == 1 || k == 2 || k == 4) {
        compute_matrix_projection(false, block.proj, block.near_clip, block.far_clip);
        FLOAT32* pm = block.proj;
        // The side views keep the view matrix at identity and put the turn into the projection by
        // exchanging columns. For k = 1 camera x becomes world -z and camera z becomes world x, a
        // look from +X; k = 2 looks down from +Y in the same way. k = 4 needs no exchange, as it
        // looks along -Z already.
        if (k == 1) {
            for (INT32 r = 0; r < 4; ++r) {
                const FLOAT32 c0 = pm[r];
                pm[r] = pm[8 + r];
                pm[8 + r] = -c0;
            }
        } else if (k == 2) {
            for (INT32 r = 0; r < 4; ++r) {
                const FLOAT32 c1 = pm[4 + r];
                pm[4 + r] = pm[8 + r];
                pm[8 + r] = -c1;
            }
        }
    }
    // The inverse is taken after the column exchange, so that it undoes the turn of a side view as
    // well.
    invert(block.proj, block.proj_inv);
    if (k == 0) {
        compute_matrix_view(block.view);
        if (!finite_all(block.view, 16))
            std::memcpy(block.view, IDENTITY, sizeof block.view);
        invert(block.view, block.view_inv);
        // Written for the camera's own view and not for the side views. A side view can thus still
        // place objects in the camera's frame, which draw_gizmo and push_camera_frame rely on,
        // with the values of the last view 0.
        std::memcpy(cam_to_world_m, block.view_inv, sizeof cam_to_world_m);
    } else {
        std::memcpy(block.view, IDENTITY, sizeof block.view);
        std::memcpy(block.view_inv, IDENTITY, sizeof block.view_inv);
    }
}

// Gives the matrices without touching the shared block or GL, and skips the projection if no array
// is passed. The camera itself is still changed by prepare.
void c_quorvelcam::compute_view_and_projection(FLOAT32 view[16], FLOAT32* projection)
{
    prepare();
    if (projection != nullptr) {
        FLOAT32 near_clip = 0, far_clip = 0;
        compute_matrix_projection(true, projection, near_clip, far_clip);
    }
    compute_matrix_view(view);
}

// Pushes a level on which the camera's own frame is the current one; the caller has to pop it. In
// view 0 that frame is the identity, as the view is already applied. In the side views it is the
// camera's place in the world, written to GL and to the CPU copy alike, so that both stay in step.
void c_quorvelcam::push_camera_frame()
{
    GOL::push_matrix_gl();
    if (view_type == 0) {
        GOL::load_identity();
    } else if (view_type == 1 || view_type == 2 || view_type == 4) {
        qgl::glLoadMatrixf(cam_to_world_m);
        std::memcpy(GOL::matrix_cur, cam_to_world_m, sizeof cam_to_world_m);
    }
}

// Runs on receiving machines only, and for a camera with a channel. The queue is emptied in one
// go, so with several blocks waiting the later ones overwrite what the earlier set. Blocks without
// data are reported and given back like the others.
void c_quorvelcam::net_receive()
{
    c_net* net = c_net::instance;
    if (net_channel == 0 || net == nullptr || net->master)
        return;
    while (c_net_blk* blk = net->take_data_block(net_channel)) {
        if (blk->data == nullptr)
            ::print_error("net_receive NULL pointer");
        else
            net_apply(*blk);
        net->give_back_block(blk);
    }
}

// The counterpart on the master, called once the frame's values are settled. The state is packed
// first, and sent if the network is active and there is anything to send.
void c_quorvelcam::net_send()
{
    if (net_channel == 0 || !net_is_master())
        return;
    std::vector<UINT8> out;
    net_pack(out);
    if (c_net::instance->active && !out.empty())
        c_net::instance->sendto(0, static_cast<UINT32>(net_channel), 7, out.data(), static_cast<INT32>(out.size()));
}

// ---------------------------------------------------------------- operations

c_quorvelcam* c_quorvelcam::get_ui_cam()
{
    return ui;
}

// Both reasons for refusal are printed here, while get_ui_cam_unlocked_silent returns null for the
// same two cases without a message. Callers must test the result.
c_quorvelcam* c_quorvelcam::get_ui_cam_unlocked()
{
    if (ui == nullptr) {
        ::print_error("No ui cam, can't use it");
        return nullptr;
    }
    if (ui->ui_lock) {
        ::print_error("Ui cam is locked, can't use it : %s", ui->make_info_str());
        return nullptr;
    }
    return ui;
}

c_quorvelcam* c_quorvelcam::get_ui_cam_unlocked_silent()
{
    return ui && !ui->ui_lock ? ui : nullptr;
}

// A null camera means the interface camera, and the call fails if that one is missing or locked; a
// camera passed in is used without looking at its lock. The moves edit m, which the view reads
// while flying or when multiply_matrix_view is set. Type 12 ignores the amount, and an unknown
// type changes nothing and returns false.
bool c_quorvelcam::move_by_type(c_quorvelcam* camera, INT32 type, double amount)
{
    if (camera == nullptr)
        camera = get_ui_cam_unlocked();
    if (camera == nullptr)
        return false;
    const double r = rotation_step * amount, d = translation_step * amount;
    switch (type) {
    case 0: camera->rotate_by_angles(0, r, 0); break;
    case 1: camera->rotate_by_angles(0, -r, 0); break;
    case 2: camera->rotate_by_angles(-r, 0, 0); break;
    case 3: camera->rotate_by_angles(r, 0, 0); break;
    case 4: camera->rotate_by_angles(0, 0, r); break;
    case 5: camera->rotate_by_angles(0, 0, -r); break;
    case 6: camera->m[12] = static_cast<FLOAT32>(camera->m[12] - d); break;
    case 7: camera->m[12] = static_cast<FLOAT32>(camera->m[12] + d); break;
    case 8: camera->m[13] = static_cast<FLOAT32>(camera->m[13] + d); break;
    case 9: camera->m[13] = static_cast<FLOAT32>(camera->m[13] - d); break;
    case 10: camera->m[14] = static_cast<FLOAT32>(camera->m[14] + d); break;
    case 11: camera->m[14] = static_cast<FLOAT32>(camera->m[14] - d); break;
    case 12: reset(camera); break;
    default: return false;
    }
    return true;
}

void c_quorvelcam::rotate_by_angles(double ax, double ay, double az)
{
    // Ry . Rx . Rz . K, the same product glRotate makes on the stack.
    FLOAT32 r[16];
    // Angles are in degrees here, unlike the turns held in rot.
    std::memcpy(r, IDENTITY, sizeof r);
    if (ay != 0)
        rotate(r, 1, ay * DEG);
    if (ax != 0)
        rotate(r, 0, ax * DEG);
    if (az != 0)
        rotate(r, 2, az * DEG);
    // The turn is put on the left of m, so it acts in camera space after everything m already
    // does: the scene, its translation included, turns around the eye.
    mul(r, m, m);
    // The model-view matrix is left as it was; its mode is the current one.
    GOL::set_matrix_mode_modelview();
}

void c_quorvelcam::translate_view(double dx, double dy, double dz)
{
    m[12] = static_cast<FLOAT32>(m[12] + dx);
    m[13] = static_cast<FLOAT32>(m[13] + dy);
    m[14] = static_cast<FLOAT32>(m[14] + dz);
}

// While flying, v is a fraction of the clip depth and w an angle in degrees; with clip planes at 1
// and 101, a v of 0.01 moves one unit. The shift comes before the turn, so the turn also swings
// the new translation. Otherwise v[0] and v[1] are turns, v[2] is a distance, and w is ignored.
void c_quorvelcam::move_by_vectors(const FLOAT32 v[3], const FLOAT32 w[3])
{
    if (flying) {
        const FLOAT32 depth = clip_far_perspective - clip_close_perspective;
        for (INT32 i = 0; i < 3; ++i)
            m[12 + i] += depth * v[i];
        rotate_by_angles(w[0], w[1], w[2]);
    } else {
        rot[1] += v[0];
        rot[0] -= v[1];
        tra[2] += v[2];
    }
}

void c_quorvelcam::align(c_quorvelcam* c, INT32 axis, bool positive)
{
    if (c == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_quorvelcam::align");
        return;
    }
    // All angles are cleared first, so one quarter or half turn is left. Three quarters of a turn
    // about Y bring world +X to the viewer's side, the same look as side view 1, and a quarter
    // turn about X does that for +Y. Axis 2 positive needs no turn.
    c->rot[0] = c->rot[1] = c->rot[2] = 0;
    if (axis == 0)
        c->rot[1] = positive ? 0.75f : 0.25f;
    else if (axis == 1)
        c->rot[0] = positive ? 0.25f : 0.75f;
    else if (axis == 2 && !positive)
        c->rot[1] = 0.5f;
}

// Expects a pointer named c and a function returning void. The name must be a string literal,
// because it is joined to the class prefix at compile time. It is undefined again below its last
// use.
#define NULL_CHECK(name)                                                                    \
    if (c == nullptr) {                                                                     \
        ::print_debug("%s() called with a null pointer, returning", "c_quorvelcam::" name); \
        return;                                                                             \
    }

void c_quorvelcam::reset(c_quorvelcam* c)
{
    NULL_CHECK("reset");
    // A flying camera is placed by m alone, so m is reset to three units back from the origin and
    // the other settings stay. Otherwise the settings go back to their defaults, but center,
    // offsets and clip planes are kept.
    if (c->flying) {
        std::memcpy(c->m, IDENTITY, sizeof c->m);
        c->m[14] = -3;
        return;
    }
    c->focal = 60;
    c->rot[0] = c->rot[1] = c->rot[2] = 0;
    c->sca[0] = c->sca[1] = c->sca[2] = c->sca_factor = 1;
    c->tra[0] = c->tra[1] = 0, c->tra[2] = -3.33f;
    c->pitch = c->yaw = c->roll = 0;
    c->ortho_size = 8;
}

void c_quorvelcam::reset_translation(c_quorvelcam* c)
{
    NULL_CHECK("reset_translation");
    c->tra[0] = c->tra[1] = 0, c->tra[2] = -3.33f;
}

void c_quorvelcam::reset_scale(c_quorvelcam* c)
{
    NULL_CHECK("reset_scale");
    c->sca[0] = c->sca[1] = c->sca[2] = c->sca_factor = 1;
}

void c_quorvelcam::reset_rotation(c_quorvelcam* c)
{
    NULL_CHECK("reset_rotation");
    c->rot[0] = c->rot[1] = c->rot[2] = 0;
}

void c_quorvelcam::reset_pitch_roll(c_quorvelcam* c)
{
    NULL_CHECK("reset_pitch_roll");
    c->pitch = c->roll = 0;
}

void c_quorvelcam::restart_orbiting(c_quorvelcam* c)
{
    NULL_CHECK("restart_orbiting");
    // With all phases at zero the sines are zero as well, so the camera returns to its undisturbed
    // place. The orbit's rates and amplitudes are kept.
    std::fill(std::begin(c->phase), std::end(c->phase), 0.0);
}

void c_quorvelcam::flip_perspective(c_quorvelcam* c)
{
    NULL_CHECK("flip_perspective");
    c->perspective = !c->perspective;
    print_switch_bool("Camera Perspective", c->perspective);
}

void c_quorvelcam::flip_orbiting(c_quorvelcam* c)
{
    NULL_CHECK("flip_orbiting");
    c->orbiting = !c->orbiting;
    // The phases are cleared whether the orbit is switched on or off, so that a later start begins
    // at the undisturbed place and not in mid swing.
    std::fill(std::begin(c->phase), std::end(c->phase), 0.0);
    print_switch_bool("Camera Orbiting", c->orbiting);
}

void c_quorvelcam::flip_orbiting_play(c_quorvelcam* c)
{
    NULL_CHECK("flip_orbiting_play");
    c->orbiting_play = !c->orbiting_play;
    std::fill(std::begin(c->phase), std::end(c->phase), 0.0);
    print_switch_bool("Camera Orbiting play", c->orbiting_play);
}

void c_quorvelcam::flip_flying(c_quorvelcam* c)
{
    NULL_CHECK("flip_flying");
    c->flying = !c->flying;
    print_switch_bool("Camera Flying ", c->flying);
}

void c_quorvelcam::set_flying(c_quorvelcam* c, bool on)
{
    NULL_CHECK("set_flying");
    c->flying = on;
    print_switch_bool("Camera Flying ", c->flying);
}

void c_quorvelcam::after_transfo(c_quorvelcam* c, bool flag)
{
    NULL_CHECK("after_transfo");
    // A pending change from an earlier call, such as pop_matrix, is honoured even when flag is
    // false. With nothing pending the recomputation is skipped.
    c->dirty = c->dirty || flag;
    if (c->dirty)
        c->update_after_transfo();
}

#undef NULL_CHECK

void c_quorvelcam::update_after_transfo()
{
    std::memcpy(modelview_after, GOL::matrix_modelview, sizeof modelview_after);
    // The matrix copy is taken first. With clipping not allowed, dirty stays set, so the scale is
    // worked out at the first call after clipping is allowed again.
    if (!GOL::clipping_allow)
        return;
    FLOAT32 k = 0;
    for (INT32 c = 0; c < 3; ++c) {
        const FLOAT32* col = modelview_after + 4 * c;
        // The longest of the three columns is the largest stretch along an axis, so scaling a
        // radius by it doesn't shrink the sphere under an uneven scale. Squares are compared, and
        // one root is taken at the end; a uniform scale of 2 gives k = 4 and cull_scale 2.
        k = std::max(k, col[0] * col[0] + col[1] * col[1] + col[2] * col[2]);
    }
    cull_scale = k == 1 ? 1 : std::sqrt(k);
    dirty = false;
}

bool c_quorvelcam::is_sphere_visible(const FLOAT32 centre[3], FLOAT32 radius) const
{
    // The centre is brought into camera space, where points ahead have a negative z. A sphere
    // counts as visible until it lies wholly beyond one of the planes, so some spheres near a
    // corner pass without being seen. With near 0.1 and radius 1, a centre at z = 0.5 still passes
    // and one at z = 2 does not.
    FLOAT32 q[3] = {centre[0], centre[1], centre[2]};
    transform(modelview_after, q, false);
    const FLOAT32 e = q[0], c = q[1], d = q[2], rho = radius * cull_scale;
    if (perspective)
        return d < rho - clip_close_perspective && d >= -clip_far_perspective - rho &&
               e * planes[0] + d * planes[1] > -rho && e * planes[2] + d * planes[3] < rho &&
               c * planes[4] + d * planes[5] > -rho && c * planes[6] + d * planes[7] < rho;
    return d < rho - clip_close_ortho && d >= -clip_far_ortho - rho && planes[0] <= e + rho && e - rho <= planes[2] &&
           planes[4] <= c + rho && c - rho <= planes[6];
}

void c_quorvelcam::push_matrix()
{
    GOL::push_matrix_gl();
}

void c_quorvelcam::pop_matrix()
{
    GOL::pop_matrix_gl();
    // The culling values belong to the matrix just removed. Marking them lets the next
    // after_transfo recompute them from the restored one.
    dirty = true;
}

void c_quorvelcam::set_ortho_size_normalized(FLOAT32 x)
{
    // The factor is near minus far, normally negative, so a positive size belongs to a negative x:
    // with planes 0 and 100, x = -0.08 gives a size of 8. The getter divides by the same
    // difference and returns 0 when the planes coincide.
    ortho_size = (clip_close_ortho - clip_far_ortho) * x;
}

FLOAT32 c_quorvelcam::get_ortho_size_normalized() const
{
    const FLOAT32 depth = clip_close_ortho - clip_far_ortho;
    return depth != 0 ? ortho_size / depth : 0;
}

void c_quorvelcam::set_distance_normalized(FLOAT32 x)
{
    // Here the factor is far minus near, and a negative x puts the scene in front of the camera.
    // With planes at 1 and 101, x = -0.05 gives a tra[2] of -5.
    tra[2] = (clip_far_perspective - clip_close_perspective) * x;
}

FLOAT32 c_quorvelcam::get_distance_normalized() const
{
    const FLOAT32 depth = clip_far_perspective - clip_close_perspective;
    return depth != 0 ? tra[2] / depth : 0;
}

void c_quorvelcam::map_to_sub_viewport(double& x, double& y) const
{
    if (!sub_viewport)
        return;
    // Takes fractions of the sub-viewport to fractions of the whole view, with y rising from the
    // bottom. With left 0.25 and right 0.75, x = 0 becomes 0.25 and x = 1 becomes 0.75. Without a
    // sub-viewport the values pass unchanged.
    x = sub_viewport_left + (sub_viewport_right - sub_viewport_left) * x;
    y = sub_viewport_bottom + (sub_viewport_top - sub_viewport_bottom) * y;
}

bool c_quorvelcam::mouse_to_world(const FLOAT32 p[3], FLOAT64 mouse_x, FLOAT64 mouse_y, INT32 window_height,
                                  FLOAT32 out[3])
{
    // The matrices are made afresh for the camera's own view, because the block may hold those of
    // a side view. Running prepare twice in one frame doesn't advance the orbit again.
    prepare();
    FLOAT32 proj[16], view[16], pv[16], pv_inv[16];
    FLOAT32 near_clip = 0, far_clip = 0;
    compute_matrix_projection(true, proj, near_clip, far_clip);
    compute_matrix_view(view);
    mul(proj, view, pv);
    invert(pv, pv_inv);
    // The viewport GL holds (its shadow is every glViewport given).
    const INT32* vp = GOL::viewport_shadow;
    if (vp[2] <= 0 || vp[3] <= 0)
        return false;
    // p supplies the depth: it is projected, and its normalized z is combined with the mouse's x
    // and y. The result is the world point under the mouse at the same depth as p, which suits
    // dragging an object parallel to the screen.
    const double q[4] = {p[0], p[1], p[2], 1};
    double clip[4];
    for (INT32 r = 0; r < 4; ++r)
        clip[r] = pv[r] * q[0] + pv[4 + r] * q[1] + pv[8 + r] * q[2] + pv[12 + r] * q[3];
    if (clip[3] == 0)
        return false;
    // The mouse's y counts from the top of the window, GL's from its bottom.
    const double ndc[4] = {(mouse_x - vp[0]) * 2 / vp[2] - 1, ((window_height - mouse_y) - vp[1]) * 2 / vp[3] - 1,
                           clip[2] / clip[3], 1};
    double w[4];
    for (INT32 r = 0; r < 4; ++r)
        w[r] = pv_inv[r] * ndc[0] + pv_inv[4 + r] * ndc[1] + pv_inv[8 + r] * ndc[2] + pv_inv[12 + r] * ndc[3];
    // The unprojected point is homogeneous and has to be divided by its w. Where that is
    // impossible the call fails, and out is left untouched as in the earlier failures.
    if (w[3] == 0 || !std::isfinite(w[3]))
        return false;
    for (INT32 k = 0; k < 3; ++k)
        out[k] = static_cast<FLOAT32>(w[k] / w[3]);
    return true;
}

// This and the next conversion use matrices without a projection, so no division by w is needed.
// They rely on the block of the last update_view; in a side view the matrices are identities and
// the point comes back unchanged.
void c_quorvelcam::world_to_cam(FLOAT32 q[3]) const
{
    transform(block.view, q, false);
}

void c_quorvelcam::cam_to_world(FLOAT32 q[3]) const
{
    transform(block.view_inv, q, false);
}

// The screen conversions work in normalized device coordinates, where the view spans -1 to 1, not
// in pixels. The division by w makes the perspective effect, and it applies on the way back as
// well.
void c_quorvelcam::world_to_screen(FLOAT32 q[3]) const
{
    transform(block.proj_view, q, true);
}

void c_quorvelcam::screen_to_world(FLOAT32 q[3]) const
{
    transform(block.proj_view_inv, q, true);
}

void c_quorvelcam::cam_to_screen(FLOAT32 q[3]) const
{
    transform(block.proj, q, true);
}

void c_quorvelcam::screen_to_cam(FLOAT32 q[3]) const
{
    transform(block.proj_inv, q, true);
}

// ---------------------------------------------------------------- drawing

namespace {

// Gives two vertices without opening a primitive, so it belongs between glBegin(GL_LINES) and
// glEnd.
void line(FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1)
{
    qgl::glVertex3f(x0, y0, z0);
    qgl::glVertex3f(x1, y1, z1);
}


}  // namespace

namespace {

// The camera body: its box and its wider box behind, along the camera's z.
void gizmo_boxes()
{
    // The moves add up and are not undone: the first box spans z from 0 to 1, the second from 1 to
    // 1.5, and the matrix is left 1.25 further along z. The caller has to take that back before a
    // second pass.
    GOL::translatef(0, 0, 0.5f);
    draw_box(-0.25f, -0.25f, -0.5f, 0.25f, 0.25f, 0.5f);
    GOL::translatef(0, 0, 0.75f);
    draw_box(-1, -0.5f, -0.25f, 1, 0.5f, 0.25f);
}

}  // namespace

void c_quorvelcam::draw_gizmo(INT32 index)
{
    if (!draw_on || !qgl::is_loaded(qgl::entry::glBegin))
        return;
    // A level that gives back the polygon modes, the culling and the
    // lighting of before.
    GOL::c_attrib_stack::push();
    GOL::push_restore_polygon_mode_front_back(GOL::state_cache.polygon_mode_front,
                                              GOL::state_cache.polygon_mode_back);
    GOL::push_restore_cull_face(GOL::cull_mode());
    // The shadow state is compared first, so GL is called only when a mode really changes, and the
    // shadow is updated with it. The modes pushed just above bring back the earlier ones at the
    // pop.
    if (GOL::state_cache.polygon_mode_front != GL_LINE || GOL::state_cache.polygon_mode_back != GL_LINE) {
        qgl::glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        GOL::state_cache.polygon_mode_front = GOL::state_cache.polygon_mode_back = GL_LINE;
    }
    // In the camera's frame.
    GOL::set_matrix_mode_modelview();
    GOL::push_matrix_gl();
    qgl::glMultMatrixf(cam_to_world_m);
    // The CPU copy of the current matrix, if there is one, gets the same factor as GL, so that
    // both describe the same frame.
    if (GOL::matrix_cur != nullptr)
        GOL::matrix_mult_right(GOL::matrix_cur, cam_to_world_m);
    GOL::push_matrix_gl();
    // Three rulers, along x then turned onto y and z.
    GOL::set_color(0.6f, 0.2f, 0.2f, 1);
    draw_ruler();
    // A turn of 120 degrees about the diagonal (1, 1, 1) carries x to y, y to z and z to x. Two
    // such turns draw the same ruler along the other axes, and the turn by -240 restores the
    // frame.
    GOL::rotatef(120, 1, 1, 1);
    GOL::set_color(0.2f, 0.6f, 0.2f, 1);
    draw_ruler();
    GOL::rotatef(120, 1, 1, 1);
    GOL::set_color(0.2f, 0.2f, 0.6f, 1);
    draw_ruler();
    GOL::rotatef(-240, 1, 1, 1);
    // The body's front faces, then its back faces brighter.
    render_cull_set(true, GL_BACK);
    GOL::set_color(0, 0.6f, 0.6f, 1);
    gizmo_boxes();
    render_cull_set(true, GL_FRONT);
    GOL::set_color(0, 1, 1, 1);
    // Takes back the 0.5 + 0.75 that the first call of gizmo_boxes left on the matrix, so both
    // passes draw the boxes in the same place.
    GOL::translatef(0, 0, -1.25f);
    gizmo_boxes();
    GOL::pop_matrix_gl();
    // Its number at the camera, and a cross on what it looks at.
    GOL::disable_lighting();
    GOL::set_color(1, 1, 1, 1);
    // A negative index draws the camera without a number.
    if (index >= 0) {
        GOL::scalef(2, 2, 2);
        text_begin(0);
        text_print_int(index);
        text_end();
    }
    // Clears the camera's frame and the doubling applied for the number, since lookat_to is not
    // given relative to the camera.
    GOL::load_identity();
    draw_cross_3d_at(lookat_to[0], lookat_to[1], lookat_to[2], 0.5f);
    GOL::pop_matrix_gl();
    if (lookat) {
        qgl::glBegin(GL_LINES);
        line(lookat_eye[0], lookat_eye[1], lookat_eye[2], lookat_to[0], lookat_to[1], lookat_to[2]);
        qgl::glEnd();
    }
    GOL::c_attrib_stack::pop();
}

void c_quorvelcam::caption(C_PCHAR text)
{
    INT32 r[4];
    viewport_rect(r);
    // The camera's view in pixels, its origin in the middle: the lower left
    // corner is (-w/2, -h/2). The text starts a few pixels inside it, so that
    // its raster position is not clipped away on the edge and its line shows
    // whole. Without GL or a view of some size the text goes out as it is.
    const bool frame = r[2] > 0 && r[3] > 0 && qgl::is_loaded(qgl::entry::glOrtho);
    bool depth = false;
    if (frame) {
        const FLOAT32 w = static_cast<FLOAT32>(r[2]), h = static_cast<FLOAT32>(r[3]);
        GOL::disable_lighting();
        // Over what the view drew.
        depth = GOL::state_cache.depth_test;
        if (depth) {
            qgl::glDisable(GL_DEPTH_TEST);
            GOL::state_cache.depth_test = false;
        }
        GOL::set_matrix_mode_projection();
        qgl::glPushMatrix();
        qgl::glLoadIdentity();
        // One unit is one pixel. In an 800 x 600 view the lower left corner is (-400, -300) and
        // the text starts at (-396, -280).
        qgl::glOrtho(-0.5 * w, 0.5 * w, -0.5 * h, 0.5 * h, -1, 1);
        GOL::set_matrix_mode_modelview();
        qgl::glPushMatrix();
        qgl::glLoadIdentity();
        qgl::glTranslatef(-0.5f * w + CAPTION_INSET, -0.5f * h + CAPTION_TOP, 0);
        if (camera_link.caption_color) {
            FLOAT32 rgba[4];
            camera_link.caption_color(rgba);
            GOL::set_color(rgba[0], rgba[1], rgba[2], rgba[3]);
        }
    }
    {
        // The caption is laid out in pixel cells, as the overlay's text.
        FLOAT32 cell_w = 8, cell_h = 16;
        if (camera_link.caption_cell)
            camera_link.caption_cell(cell_w, cell_h);
        const text_cell_scope cell(cell_w, cell_h);
        text_begin();
        text_print(text);
        text_end();
    }
    if (!frame)
        return;
    // The first pop counts on model-view still being the current mode after the text. The
    // projection is restored next, and the mode goes back to model-view for the drawing that
    // follows.
    qgl::glPopMatrix();
    GOL::set_matrix_mode_projection();
    qgl::glPopMatrix();
    GOL::set_matrix_mode_modelview();
    if (depth) {
        qgl::glEnable(GL_DEPTH_TEST);
        GOL::state_cache.depth_test = true;
    }
}
