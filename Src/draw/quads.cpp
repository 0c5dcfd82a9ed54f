// Quads and sprites (quads.h). View thread, GL context current.
#include "draw/quads.h"

#include <cmath>
#include <cstring>

#include "draw/draw_context.h"
#include "draw/lines.h"
#include "draw/prim_base.h"
#include "draw/sin_table.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"

namespace {

// Builds the four corners of rectangles, either on an axis plane, along two given vectors or as
// sprites turned within a plane, and draws them or hands them back. Axis quads, outlines and
// sprites go through the shared 3D scratch buffer, while oriented quads and caller-supplied points
// are drawn straight from their own memory. Corners come in one of two orders: strip order, a
// zigzag for filled quads, and loop order, which goes round the edge for outlines and fans. Mixing
// them up would draw a crossed shape.
void normal_axis(INT32 axis)
{
    if (!draw_wants_normals())
        return;
    FLOAT32 n[3];
    axis_plane(axis, 0, 0, 1, n);
    qgl::glNormal3fv(n);
}

// Strip-order quad in the axis plane into the scratch buffer, drawn.
void quad_axis(FLOAT32 w, FLOAT32 h, FLOAT32 cu, FLOAT32 cv, FLOAT32 ca, INT32 axis)
{
    // The axis is checked before any corner is computed, and a scratch buffer that cannot grow
    // draws nothing.
    if (axis < 0 || axis > 2 || !prim_scratch_3d.room(4))
        return;
    // The sign reverses the u direction for axis 0. With the (u, v) pairs of draw_quad_at_axis,
    // this keeps the quad counter-clockwise seen from the positive end of each axis, matching its
    // normal.
    const FLOAT32 s = axis == 0 ? 1.0f : -1.0f;
    const FLOAT32 uv[4][2] = {{cu + s * w / 2, cv + h / 2},
                              {cu + s * w / 2, cv - h / 2},
                              {cu - s * w / 2, cv + h / 2},
                              {cu - s * w / 2, cv - h / 2}};
    for (int k = 0; k < 4; k++)
        axis_plane(axis, uv[k][0], uv[k][1], ca, prim_scratch_3d.at(k));
    normal_axis(axis);
    draw_map m;
    FLOAT32 corners[8];
    // m is read only after draw_map_current succeeds. Without implicit texturing corners stays
    // unset, so null is passed below instead.
    const bool tex = draw_map_current(&m) && m.tex_implicit;
    if (tex)
        draw_corners_current(corners);
    prim_scratch_3d.draw(draw_primitive(), 4, tex ? corners : nullptr);
}

void outline(const FLOAT32 uv[4][2], INT32 axis)
{
    if (axis < 0 || axis > 2 || !prim_scratch_3d.room(4))
        return;
    // The plane passes through the origin, and the corners are joined in the order given, so
    // callers must supply loop order.
    for (int k = 0; k < 4; k++)
        axis_plane(axis, uv[k][0], uv[k][1], 0, prim_scratch_3d.at(k));
    prim_scratch_3d.draw(GL_LINE_LOOP, 4);
}

// Four vertices from a local array, always through a vertex array.
void quad_array(const FLOAT32* v, bool textured)
{
    // GL reads client arrays during glDrawArrays, so a caller's local array is enough. The vertex
    // array must already be enabled.
    qgl::glVertexPointer(3, GL_FLOAT, 0, v);
    if (!textured) {
        qgl::glDrawArrays(draw_primitive(), 0, 4);
        return;
    }
    FLOAT32 corners[8];
    draw_corners_current(corners);
    GOL::client_state(GL_TEXTURE_COORD_ARRAY, true);
    qgl::glTexCoordPointer(2, GL_FLOAT, 0, corners);
    qgl::glDrawArrays(draw_primitive(), 0, 4);
    // Left enabled, it would make later array draws read corners after this function has returned.
    GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
}

// (P, Q, constant) coordinates of the plane into xyz: plane 0 XY, 1 YZ, 2 XZ.
void place(INT32 plane, FLOAT32 p, FLOAT32 q, FLOAT32 c, FLOAT32* out)
{
    // The axes rotate cyclically, so plane 2 has P along z and Q along x.
    if (plane == 0)
        out[0] = p, out[1] = q, out[2] = c;
    else if (plane == 1)
        out[1] = p, out[2] = q, out[0] = c;
    else
        out[2] = p, out[0] = q, out[1] = c;
}

void sprite_strip(INT32 plane, FLOAT32* out, const sprite_rect& r)
{
    const INT32 i = turn_index(r.angle);
    const FLOAT32 s = sin_index(i), c = cos_index(i);
    FLOAT32 cp, cq, cc;
    // The centre is reordered just as place() will write it back. In plane 2 an unturned sprite
    // therefore has its width along z and its height along x.
    if (plane == 0)
        cp = r.x, cq = r.y, cc = r.z;
    else if (plane == 1)
        cp = r.y, cq = r.z, cc = r.x;
    else
        cp = r.z, cq = r.x, cc = r.y;
    const FLOAT32 hw = r.w / 2, hh = r.h / 2;
    // Each corner is a (±hw, ±hh) offset rotated by the angle and added to the centre. With w = 4,
    // h = 2, s = 0, c = 1 and the centre at the origin, the four are (-2, 1), (-2, -1), (2, 1),
    // (2, -1): strip order. out needs 12 floats.
    place(plane, cp - hw * c - hh * s, cq - hw * s + hh * c, cc, out);
    place(plane, cp - hw * c + hh * s, cq - hw * s - hh * c, cc, out + 3);
    place(plane, cp + hw * c - hh * s, cq + hw * s + hh * c, cc, out + 6);
    place(plane, cp + hw * c + hh * s, cq + hw * s - hh * c, cc, out + 9);
}

void sprite_loop(INT32 plane, FLOAT32* out, const sprite_rect& r)
{
    sprite_strip(plane, out, r);
    // Swapping the last two corners turns the zigzag into a walk round the edge: (-2, 1), (-2,
    // -1), (2, -1), (2, 1) for the same sprite.
    FLOAT32 t[3];
    std::memcpy(t, out + 6, sizeof t);
    std::memcpy(out + 6, out + 9, sizeof t);
    std::memcpy(out + 9, t, sizeof t);
}

void sprite_textured(INT32 plane, const sprite_rect& r)
{
    if (!prim_scratch_3d.room(4))
        return;
    sprite_strip(plane, prim_scratch_3d.vertex, r);
    FLOAT32 corners[8];
    draw_corners_current(corners);
    // The mode is fixed because the corners are in strip order, and texture coordinates are sent
    // without testing for a texture unit.
    prim_scratch_3d.draw(GL_QUAD_STRIP, 4, corners);
}

// Loop order, so that fans and loops go round the rectangle.
void sprite_mode(INT32 plane, UINT32 mode, const sprite_rect& r)
{
    if (!prim_scratch_3d.room(4))
        return;
    sprite_loop(plane, prim_scratch_3d.vertex, r);
    prim_scratch_3d.draw(mode, 4);
}

}  // namespace

void draw_quad_at_axis(FLOAT32 w, FLOAT32 h, const FLOAT32* centre, INT32 axis)
{
    // A null centre means the origin.
    FLOAT32 c[3] = {0, 0, 0};
    if (centre != nullptr)
        std::memcpy(c, centre, sizeof c);
    // The centre's (u, v, axis) coordinates.
    FLOAT32 cu = 0, cv = 0, ca = 0;
    // Picks which world coordinate serves as u, v and depth. For axis 1 the centre (1, 2, 3)
    // becomes cu = 3, cv = 1, ca = 2. Any other axis draws nothing.
    switch (axis) {
    case 0:
        cu = c[2], cv = c[1], ca = c[0];
        break;
    case 1:
        cu = c[2], cv = c[0], ca = c[1];
        break;
    case 2:
        cu = c[0], cv = c[1], ca = c[2];
        break;
    default:
        return;
    }
    quad_axis(w, h, cu, cv, ca, axis);
}

void draw_quad_axis(FLOAT32 w, FLOAT32 h, INT32 axis)
{
    quad_axis(w, h, 0, 0, 0, axis);
}

void draw_rect_outline_axis(FLOAT32 w, FLOAT32 h, INT32 axis)
{
    const FLOAT32 s = axis == 0 ? 1.0f : -1.0f;
    // Same starting corner and sign rule as quad_axis, but in loop order. For axis 2, w = 4 and h
    // = 2 it runs (-2, 1), (-2, -1), (2, -1), (2, 1).
    const FLOAT32 uv[4][2] = {{s * w / 2, h / 2}, {s * w / 2, -h / 2}, {-s * w / 2, -h / 2}, {-s * w / 2, h / 2}};
    outline(uv, axis);
}

void draw_rect_outline_corners(FLOAT32 ua, FLOAT32 va, FLOAT32 ub, FLOAT32 vb, INT32 axis)
{
    // a and b are opposite corners; the other two mix their coordinates. Swapping only one
    // coordinate between them reverses the winding.
    const FLOAT32 uv[4][2] = {{ua, va}, {ua, vb}, {ub, vb}, {ub, va}};
    outline(uv, axis);
}

void draw_quad_oriented(FLOAT32 w, FLOAT32 h, const FLOAT32* centre, const FLOAT32* u, const FLOAT32* v,
                        const FLOAT32* normal)
{
    if (centre == nullptr || u == nullptr || v == nullptr)
        return;
    FLOAT32 a[3], b[3], q[12];
    for (int k = 0; k < 3; k++) {
        // The lengths of u and v scale the result, so the quad measures w by h only when both are
        // unit vectors.
        a[k] = u[k] * (w / 2);
        b[k] = v[k] * (h / 2);
        q[k] = centre[k] + a[k] + b[k];
        q[3 + k] = centre[k] - a[k] + b[k];
        q[6 + k] = centre[k] + a[k] - b[k];
        q[9 + k] = centre[k] - a[k] - b[k];
    }
    if (draw_wants_normals()) {
        // A supplied normal is sent as it is, without being normalised.
        if (normal != nullptr) {
            qgl::glNormal3fv(normal);
        } else {
            // u x v points to the side from which the corners run counter-clockwise. Parallel or
            // zero vectors have no normal, and the length test then gives (0, 0, 0) instead of
            // dividing by zero.
            FLOAT32 n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const FLOAT32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (FLOAT32& x : n)
                x = len > 0 ? x / len : 0.0f;
            qgl::glNormal3fv(n);
        }
    }
    quad_array(q, draw_has_tex_unit());
}

void draw_quad_points(const FLOAT32* points)
{
    // Reads 12 floats, four xyz corners in the order draw_primitive() expects. No normal is set,
    // so the current GL normal applies.
    if (points != nullptr)
        quad_array(points, draw_has_tex_unit());
}

void draw_sprite_quad_xy(const sprite_rect& r) { sprite_textured(0, r); }
void draw_sprite_quad_yz(const sprite_rect& r) { sprite_textured(1, r); }
void draw_sprite_quad_xz(const sprite_rect& r) { sprite_textured(2, r); }
void draw_sprite_xy(UINT32 mode, const sprite_rect& r) { sprite_mode(0, mode, r); }
void draw_sprite_yz(UINT32 mode, const sprite_rect& r) { sprite_mode(1, mode, r); }
void draw_sprite_xz(UINT32 mode, const sprite_rect& r) { sprite_mode(2, mode, r); }
// These six only compute: they write 12 floats to out and leave both GL and the scratch buffer
// untouched.
void sprite_corners_strip_xy(FLOAT32* out, const sprite_rect& r) { sprite_strip(0, out, r); }
void sprite_corners_strip_yz(FLOAT32* out, const sprite_rect& r) { sprite_strip(1, out, r); }
void sprite_corners_strip_xz(FLOAT32* out, const sprite_rect& r) { sprite_strip(2, out, r); }
void sprite_corners_loop_xy(FLOAT32* out, const sprite_rect& r) { sprite_loop(0, out, r); }
void sprite_corners_loop_yz(FLOAT32* out, const sprite_rect& r) { sprite_loop(1, out, r); }
void sprite_corners_loop_xz(FLOAT32* out, const sprite_rect& r) { sprite_loop(2, out, r); }
