// Boxes, cubes, bands and solids (shapes.h), and shape::init. The box
// procedure draws through shape_cube_set (array path with normals or
// texture coordinates), through two quad strips over the eight corners
// (plain array path), or face by face in immediate mode. View thread, GL
// context current.
#include "draw/shapes.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "draw/draw_context.h"
#include "draw/lines.h"
#include "draw/prim_base.h"
#include "draw/sin_table.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"

// Draws boxes from eight corners, plus elliptical bands, a cube with a cut corner and a flat
// triangle. Box corners follow the order set by box_corners_make, and the index tables depend on
// it. Most box calls pass through box_layer, which asks the draw context about normals and
// texture, and then box_procedure, which picks a path. The array path shares one 24-point buffer
// whose stored normals are reused between calls, so code that overwrites them must clear
// shape_corners.set_normals_faces. shape::init fills that buffer first; while it has no arrays,
// the faces go out in immediate mode.
c_guf shape_cube_set;
// Corners kept between calls: the unit cube, the last sized cube, and the last box, which
// draw_box_tex3d draws again without being given it.
shape_corners_rec shape_corners;

// Four corners per face, in the same face order as box_face_normal: +x, +y, +z, -x, -y, -z. Each
// face runs counter-clockwise seen from outside. Face 0 uses corners 0, 3, 2 and 1, the four at
// x1.
const UINT8 box_face_index[24] = {0, 3, 2, 1, 0, 1, 5, 4, 0, 4, 7, 3, 6, 7, 4, 5, 6, 2, 3, 7, 6, 5, 1, 2};
const FLOAT32 box_face_normal[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};

namespace {

// Which entry of the four-entry corner table each face corner gets.
const UINT8 face_tex[6][4] = {{0, 1, 3, 2}, {2, 0, 1, 3}, {2, 0, 1, 3}, {1, 3, 2, 0}, {3, 2, 0, 1}, {3, 2, 0, 1}};
// Each strip covers three faces, so the two together close the box: the first gives +x, -y and -x,
// the second +z, +y and -z.
const UINT8 strip_1[8] = {1, 0, 2, 3, 6, 7, 5, 4};
const UINT8 strip_2[8] = {7, 3, 4, 0, 5, 1, 6, 2};
// Pairs of corners, one pair an edge. The first four edges are the outline at z0, the next four
// run along z, and the last four are the outline at z1. draw_box_edges relies on this order to
// leave out the first group.
const UINT8 edges_12[24] = {1, 2, 2, 6, 6, 5, 5, 1, 0, 1, 3, 2, 7, 6, 4, 5, 0, 3, 3, 7, 7, 4, 4, 0};
// The default 3D texture corner table, one (s, t, r) a corner.
const FLOAT32 tex3d_default[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                     {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};

// Six faces of four points need 24 entries: a corner belongs to three faces with different
// normals, so it cannot be shared between them.
bool cube_set_ready()
{
    const c_guf& s = shape_cube_set;
    return s.pos != nullptr && s.normal != nullptr && s.uv != nullptr && s.nb_max >= 24;
}

// The normal of a face is repeated for its four points, because a vertex array has one normal per
// point and none per face.
void write_face_normals(const FLOAT32 normals[6][3])
{
    for (int f = 0; f < 6; f++)
        for (int j = 0; j < 4; j++)
            std::memcpy(shape_cube_set.normal + 3 * (4 * f + j), normals[f], 3 * sizeof(FLOAT32));
}

void write_positions(const FLOAT32* corners)
{
    for (int i = 0; i < 24; i++)
        std::memcpy(shape_cube_set.pos + 3 * i, corners + 3 * box_face_index[i], 3 * sizeof(FLOAT32));
}

// GL_QUADS over the 24 points of shape_cube_set.
void draw_cube_set(bool normals, bool texture)
{
    // Only the normal and texture arrays are switched here; GL_VERTEX_ARRAY must already be
    // enabled. Both switches are turned off again after the draw, so that a later draw does not
    // read these arrays by accident.
    c_guf& s = shape_cube_set;
    qgl::glVertexPointer(3, GL_FLOAT, 0, s.pos);
    GOL::client_state(GL_NORMAL_ARRAY, normals);
    if (normals)
        qgl::glNormalPointer(GL_FLOAT, 0, s.normal);
    GOL::client_state(GL_TEXTURE_COORD_ARRAY, texture);
    if (texture)
        qgl::glTexCoordPointer(2, GL_FLOAT, 0, s.uv);
    s.normals_on = normals;
    s.uvs_on = texture;
    qgl::glDrawArrays(GL_QUADS, 0, 24);
    if (s.normals_on)
        GOL::client_state(GL_NORMAL_ARRAY, false);
    if (s.uvs_on)
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
    s.normals_on = s.uvs_on = false;
}

// Face by face in immediate mode, normals from the table given.
void faces_immediate(const FLOAT32* corners, bool normals, bool texture, const FLOAT32 face_normals[6][3])
{
    // Four (s, t) pairs, fetched once before glBegin and then picked by face_tex for each face
    // corner.
    FLOAT32 k[8];
    if (texture)
        draw_corners_current(k);
    qgl::glBegin(GL_QUADS);
    for (int f = 0; f < 6; f++) {
        if (normals)
            qgl::glNormal3fv(face_normals[f]);
        for (int j = 0; j < 4; j++) {
            if (texture)
                GOL::tex_coord_2fv(k + 2 * face_tex[f][j]);
            qgl::glVertex3fv(corners + 3 * box_face_index[4 * f + j]);
        }
    }
    qgl::glEnd();
}

void strips_array(const FLOAT32* corners)
{
    // The eight corners carry positions only. Leaving a normal or texture array enabled would make
    // GL read it with the same indices.
    GOL::client_state(GL_NORMAL_ARRAY, false);
    GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
    qgl::glVertexPointer(3, GL_FLOAT, 0, corners);
    qgl::glDrawElements(GL_QUAD_STRIP, 8, GL_UNSIGNED_BYTE, strip_1);
    qgl::glDrawElements(GL_QUAD_STRIP, 8, GL_UNSIGNED_BYTE, strip_2);
}

void strips_immediate(const FLOAT32* corners)
{
    for (const UINT8* strip : {strip_1, strip_2}) {
        qgl::glBegin(GL_QUAD_STRIP);
        for (int i = 0; i < 8; i++)
            qgl::glVertex3fv(corners + 3 * strip[i]);
        qgl::glEnd();
    }
}

// The array path with normals or texture coordinates; the face-by-face
// path when shape_cube_set has no arrays.
void faces_array(const FLOAT32* corners, bool normals, bool texture)
{
    if (!cube_set_ready()) {
        faces_immediate(corners, normals, texture, box_face_normal);
        return;
    }
    // The axis normals are written again only if a box with its own normals has replaced them.
    // Positions change with every box and are copied each time.
    if (!shape_corners.set_normals_faces) {
        write_face_normals(box_face_normal);
        shape_corners.set_normals_faces = true;
    }
    write_positions(corners);
    draw_cube_set(normals, texture);
}

void box_procedure(const FLOAT32* corners, bool normals, bool texture)
{
    // vertex_call_avoid selects the array paths over per-vertex calls; the strips serve a box that
    // needs neither normals nor texture coordinates.
    if (GOL::vertex_call_avoid) {
        if (normals || texture)
            faces_array(corners, normals, texture);
        else
            strips_array(corners);
        return;
    }
    if (normals || texture)
        faces_immediate(corners, normals, texture, box_face_normal);
    else
        strips_immediate(corners);
}

void box_layer(const FLOAT32* corners)
{
    box_procedure(corners, draw_wants_normals(), draw_has_tex_unit());
}

bool tex3d_enabled()
{
    // No current texture unit counts as no 3D texture.
    return GOL::texture_unit_cur != nullptr && GOL::texture_unit_cur->enabled == GOL::TEXTURE_TARGET_3D;
}

// Each corner ck gets entry k of the mapping node's 3D table, or of the
// default table without a node.
void faces_tex3d(const FLOAT32* corners)
{
    FLOAT32 table[24];
    // The default table is used both without a hook and when the hook returns false; the copy
    // overwrites whatever the hook may have written by then.
    if (draw_context.box_corners == nullptr || !draw_context.box_corners(table))
        std::memcpy(table, tex3d_default, sizeof table);
    const bool normals = draw_wants_normals();
    qgl::glBegin(GL_QUADS);
    for (int f = 0; f < 6; f++) {
        if (normals)
            qgl::glNormal3fv(box_face_normal[f]);
        for (int j = 0; j < 4; j++) {
            // The coordinate follows the corner and not the face, so the three faces meeting at a
            // corner agree there and the texture runs through the volume without a seam. With the
            // default table, corner 6 gets (1, 1, 1).
            const UINT8 c = box_face_index[4 * f + j];
            qgl::glTexCoord3fv(table + 3 * c);
            qgl::glVertex3fv(corners + 3 * c);
        }
    }
    qgl::glEnd();
}

void normalise_or_zero(FLOAT32* v)
{
    // A zero length, or one that is not a number, fails the comparison and gives (0, 0, 0) without
    // dividing.
    const FLOAT32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; k++)
        v[k] = len > 0 ? v[k] / len : 0.0f;
}

// The band angles: 0, -step, ... for n - 1 positions, then exactly 1 turn.
template <typename F>
void band_angles(INT32 n, F&& each)
{
    // For n = 5 the step is 0.25 and the calls get 0, -0.25, -0.5, -0.75 and then 1. The literal
    // last value closes the band without the rounding error of repeated subtraction. n = 1 makes
    // the single call with 1, and n of 0 or less makes none.
    const INT32 big_n = n - 1;
    const FLOAT32 step = big_n == 0 ? FLT_MAX : 1.0f / static_cast<FLOAT32>(big_n);
    FLOAT32 t = 0;
    for (INT32 k = 0; k < big_n; k++) {
        each(t);
        t -= step;
    }
    if (n > 0)
        each(1.0f);
}

}  // namespace

namespace shape {

void init()
{
    prim_scratch_2d.alloc_vertex_low(1024);
    prim_scratch_3d.alloc_vertex_low(1024);
    // Without the arrays nothing more is prepared, and the drawing functions fall back to
    // immediate mode.
    if (!shape_cube_set.reserve(24, "shape::init") || !cube_set_ready())
        return;
    write_face_normals(box_face_normal);
    shape_corners.set_normals_faces = true;
    // The texture coordinates are written here once, from the default corner table; the array path
    // reads them as they are.
    for (int f = 0; f < 6; f++)
        for (int j = 0; j < 4; j++)
            std::memcpy(shape_cube_set.uv + 2 * (4 * f + j), draw_default_corners + 2 * face_tex[f][j],
                        2 * sizeof(FLOAT32));
}

}  // namespace shape

// Corners 0 to 3 lie at x1 and 4 to 7 at x0, and both groups go through (y1, z1), (y1, z0), (y0,
// z0), (y0, z1). The ends are not sorted: with x0 above x1 alone, the faces wind the other way and
// the fixed normals point inwards.
void box_corners_make(FLOAT32* out, FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1)
{
    const FLOAT32 c[8][3] = {{x1, y1, z1}, {x1, y1, z0}, {x1, y0, z0}, {x1, y0, z1},
                             {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}};
    std::memcpy(out, c, sizeof c);
}

// The cube is centred on the origin: a side of 2 reaches from -1 to 1.
void cube_corners(FLOAT32* out, FLOAT32 s)
{
    const FLOAT32 h = s / 2;
    box_corners_make(out, -h, -h, -h, h, h, h);
}

void draw_cube_textured()
{
    // Built at the first call and kept, with corners at plus and minus 0.5.
    if (!shape_corners.default_made) {
        cube_corners(shape_corners.default_cube, 1.0f);
        shape_corners.default_made = true;
    }
    box_layer(shape_corners.default_cube);
}

void draw_cube(FLOAT32 s)
{
    // The corners are computed again only when the side changes. NaN differs from everything,
    // itself included, so without the test it would be stored and force a new computation at each
    // call; as it stands, a NaN side draws the cube kept from before.
    if (!std::isnan(s) && s != shape_corners.sized_side) {
        shape_corners.sized_side = s;
        cube_corners(shape_corners.sized_cube, s);
        shape_corners.sized_computes++;
    }
    box_layer(shape_corners.sized_cube);
}

void draw_box(FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1)
{
    box_corners_make(shape_corners.box, x0, y0, z0, x1, y1, z1);
    // A 3D texture needs three coordinates per corner, which the 2D paths cannot send, so this
    // case bypasses box_layer.
    if (tex3d_enabled()) {
        faces_tex3d(shape_corners.box);
        return;
    }
    box_layer(shape_corners.box);
}

// Takes 24 floats in the order of box_corners_make; null draws nothing.
void draw_box_corners(const FLOAT32* corners)
{
    if (corners != nullptr)
        box_layer(corners);
}

// The caller's flags replace the questions to the layer, and the array path is taken whatever
// vertex_call_avoid says.
void draw_box_corners_flags(const FLOAT32* corners, bool normals, bool texture)
{
    if (corners == nullptr)
        return;
    if (!normals && !texture)
        strips_array(corners);
    else
        faces_array(corners, normals, texture);
}

void draw_box_corners_normals(const FLOAT32* corners, const FLOAT32* a, const FLOAT32* b, const FLOAT32* c)
{
    if (corners == nullptr || a == nullptr || b == nullptr || c == nullptr)
        return;
    // The axes are placed so that face 0 looks along b, face 1 along a and face 2 against c, with
    // faces 3 to 5 opposite. This fits corners laid out as in draw_box_oriented, not those of
    // box_corners_make. The vectors are sent as given, without being normalised.
    const FLOAT32 n[6][3] = {{b[0], b[1], b[2]},    {a[0], a[1], a[2]},    {-c[0], -c[1], -c[2]},
                             {-b[0], -b[1], -b[2]}, {-a[0], -a[1], -a[2]}, {c[0], c[1], c[2]}};
    if (!cube_set_ready()) {
        faces_immediate(corners, true, false, n);
        return;
    }
    write_positions(corners);
    write_face_normals(n);
    // The shared buffer now holds this box's normals. Without clearing the flag, the next ordinary
    // box would be lit with them.
    shape_corners.set_normals_faces = false;
    draw_cube_set(true, false);
}

void draw_box_oriented(const FLOAT32* size, const FLOAT32* centre, const FLOAT32* x, const FLOAT32* y,
                       const FLOAT32* z)
{
    if (size == nullptr || centre == nullptr || x == nullptr || y == nullptr || z == nullptr)
        return;
    FLOAT32 a[3], b[3], c[3], p0[3];
    // a, b and c are the full edges and p0 the corner from which they start. With size (2, 4, 6),
    // centre at the origin and the coordinate axes as x, y, z, p0 is (-1, -2, -3) and corner 1,
    // which adds all three edges, is (1, 2, 3). The axes are not normalised, so a longer axis
    // stretches the box.
    for (int k = 0; k < 3; k++) {
        a[k] = size[0] * x[k];
        b[k] = size[1] * y[k];
        c[k] = size[2] * z[k];
        p0[k] = centre[k] - a[k] / 2 - b[k] / 2 - c[k] / 2;
    }
    // c0 .. c7 as (a, b, c) in {0, 1}: then the face table gives the faces.
    static const UINT8 abc[8][3] = {{1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {0, 1, 0},
                                    {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
    FLOAT32 corners[24];
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 3; k++)
            corners[3 * i + k] = p0[k] + abc[i][0] * a[k] + abc[i][1] * b[k] + abc[i][2] * c[k];
    const FLOAT32 n[6][3] = {{y[0], y[1], y[2]},    {x[0], x[1], x[2]},    {-z[0], -z[1], -z[2]},
                             {-y[0], -y[1], -y[2]}, {-x[0], -x[1], -x[2]}, {z[0], z[1], z[2]}};
    const bool normals = draw_wants_normals();
    // Textured boxes go face by face even when vertex_call_avoid is set, because faces_immediate
    // asks for the current texture corners and the array path uses the stored ones.
    if (draw_has_tex_unit()) {
        faces_immediate(corners, normals, true, n);
        return;
    }
    if (GOL::vertex_call_avoid) {
        if (normals && cube_set_ready()) {
            write_positions(corners);
            write_face_normals(n);
            shape_corners.set_normals_faces = false;
            draw_cube_set(true, false);
        } else if (normals) {
            faces_immediate(corners, true, false, n);
        } else {
            // Without normals a corner is the same on its three faces, so the eight points and the
            // face table are enough and the shared buffer stays untouched.
            qgl::glVertexPointer(3, GL_FLOAT, 0, corners);
            qgl::glDrawElements(GL_QUADS, 24, GL_UNSIGNED_BYTE, box_face_index);
        }
        return;
    }
    faces_immediate(corners, normals, false, n);
}

// Uses the corners left by the last draw_box, edge call or set_box_corners, so one of these must
// come first.
void draw_box_tex3d()
{
    faces_tex3d(shape_corners.box);
}

void draw_box_edges(FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1)
{
    box_corners_make(shape_corners.box, x0, y0, z0, x1, y1, z1);
    qgl::glVertexPointer(3, GL_FLOAT, 0, shape_corners.box);
    // Skips 8 indices, that is 4 edges, and draws the other 8 edges: the outline at z1 and the
    // four edges along z. The outline at z0 is not drawn.
    qgl::glDrawElements(GL_LINES, 16, GL_UNSIGNED_BYTE, edges_12 + 8);
}

void draw_box_edges_all(FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1)
{
    box_corners_make(shape_corners.box, x0, y0, z0, x1, y1, z1);
    qgl::glVertexPointer(3, GL_FLOAT, 0, shape_corners.box);
    qgl::glDrawElements(GL_LINES, 24, GL_UNSIGNED_BYTE, edges_12);
}

// Stores the corners without drawing; draw_box_tex3d picks them up.
void set_box_corners(FLOAT32 unused, FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1)
{
    (void)unused;
    box_corners_make(shape_corners.box, x0, y0, z0, x1, y1, z1);
}

// An open tube around z: size[0] and size[1] are the full widths of the ellipse and size[2] the
// height, centred on centre. With size (4, 2, 6) at the origin, angle 0 gives x = 2, y = 0 and z
// from -3 to 3. Each position adds two vertices, so n positions make n - 1 quads.
void draw_band(const FLOAT32* size, const FLOAT32* centre, INT32 n)
{
    if (size == nullptr || centre == nullptr)
        return;
    qgl::glBegin(GL_QUAD_STRIP);
    band_angles(n, [&](FLOAT32 t) {
        const INT32 i = turn_index(t);
        const FLOAT32 c = cos_index(i), s = sin_index(i);
        FLOAT32 normal[3] = {size[2] * c, size[2] * s, 0};
        normalise_or_zero(normal);
        qgl::glNormal3fv(normal);
        const FLOAT32 x = centre[0] + size[0] / 2 * c, y = centre[1] + size[1] / 2 * s;
        qgl::glVertex3f(x, y, centre[2] - size[2] / 2);
        qgl::glVertex3f(x, y, centre[2] + size[2] / 2);
    });
    qgl::glEnd();
}

void draw_frustum_band(const FLOAT32* size, const FLOAT32* centre, const FLOAT32* x, const FLOAT32* y,
                       const FLOAT32* z, INT32 n)
{
    if (size == nullptr || centre == nullptr || x == nullptr || y == nullptr || z == nullptr)
        return;
    qgl::glBegin(GL_QUAD_STRIP);
    band_angles(n, [&](FLOAT32 t) {
        const INT32 i = turn_index(t);
        const FLOAT32 c = cos_index(i), s = sin_index(i);
        const FLOAT32 u = size[0] / 2 * c, v = size[1] / 2 * s;
        // The wall moves inwards by half the full radius over the height, and the normal tilts to
        // match. With size (8, 8, 3) the radius goes from 3 to 1 over a height of 3; the wall runs
        // along (-2, 0, 3) at angle 0, and (3, 0, 2) is perpendicular to it.
        FLOAT32 local[3] = {size[2] * c, size[2] * s, 0.5f * std::sqrt(u * u + v * v)};
        normalise_or_zero(local);
        FLOAT32 normal[3], a[3], b[3];
        for (int k = 0; k < 3; k++) {
            // Turns the local normal into the caller's axes. It is not normalised again, so it
            // keeps unit length only when x, y and z are perpendicular unit vectors.
            normal[k] = local[0] * x[k] + local[1] * y[k] + local[2] * z[k];
            // The lower ring lies in the plane of centre at three quarters of the half size, the
            // upper ring size[2] along z at one quarter. centre is therefore the middle of the
            // base and not of the solid.
            a[k] = centre[k] + 0.75f * u * x[k] + 0.75f * v * y[k];
            b[k] = centre[k] + 0.25f * u * x[k] + 0.25f * v * y[k] + size[2] * z[k];
        }
        qgl::glNormal3fv(normal);
        qgl::glVertex3fv(a);
        qgl::glVertex3fv(b);
    });
    qgl::glEnd();
}

void draw_band_axis(const FLOAT32* size, const FLOAT32* centre, INT32 axis)
{
    if (size == nullptr || centre == nullptr || axis < 0 || axis > 2 || !prim_scratch_3d.room(26))
        return;
    // The two other axes in cyclic order, so the turning direction stays the same for each axis:
    // axis 1 gives p = 2 and q = 0. size[0] applies along p, size[1] along q and size[2] along the
    // axis itself.
    const INT32 p = (axis + 1) % 3, q = (axis + 2) % 3;
    const FLOAT32 step = 1.0f / 12;
    FLOAT32 t = 0;
    // Thirteen positions for twelve segments, the last one a full turn on to close the band: 13 *
    // 2 = 26 vertices, the number checked with room() above and drawn below.
    for (int k = 0; k <= 12; k++) {
        const INT32 i = turn_index(t);
        FLOAT32* v0 = prim_scratch_3d.at(2 * k);
        FLOAT32* v1 = prim_scratch_3d.at(2 * k + 1);
        v0[axis] = centre[axis] - size[2] / 2;
        v1[axis] = centre[axis] + size[2] / 2;
        v0[p] = v1[p] = centre[p] + size[0] / 2 * cos_index(i);
        v0[q] = v1[q] = centre[q] + size[1] / 2 * sin_index(i);
        t += step;
    }
    prim_scratch_3d.draw(GL_QUAD_STRIP, 26);
}

void draw_corner_cut()
{
    struct polygon {
        FLOAT32 normal[3];
        INT32 nb;
        FLOAT32 v[5][3];
    };
    // The unit cube around its corner at the origin, cut through the points at 0.5 on the three
    // axes. The first polygon is the cut; the other three are the faces at z = 0, x = 0 and y = 0
    // with that corner missing, each a convex pentagon as GL_POLYGON requires. The three faces
    // away from the origin are not part of it.
    static const polygon polygons[4] = {
        {{1, 1, 1}, 3, {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}},
        {{0, 0, 1}, 5, {{1, 1, 0}, {0, 1, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}, {1, 0, 0}}},
        {{1, 0, 0}, 5, {{0, 1, 1}, {0, 0, 1}, {0, 0, 0.5f}, {0, 0.5f, 0}, {0, 1, 0}}},
        {{0, 1, 0}, 5, {{1, 0, 1}, {1, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 0, 1}}},
    };
    const bool normals = draw_wants_normals();
    for (const polygon& p : polygons) {
        // One normal before glBegin is enough: it stays current for the vertices that follow.
        if (normals)
            qgl::glNormal3fv(p.normal);
        qgl::glBegin(GL_POLYGON);
        for (int k = 0; k < p.nb; k++)
            qgl::glVertex3fv(p.v[k]);
        qgl::glEnd();
    }
}

void draw_flat_triangle(const FLOAT32* a, const FLOAT32* b, const FLOAT32* c)
{
    const FLOAT32 u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const FLOAT32 v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product of b - a and c - a, pointing to the side from which a, b, c run
    // counter-clockwise. For (0, 0, 0), (2, 0, 0) and (0, 3, 0) it is (0, 0, 6), sent as (0, 0,
    // 1). Points on one line leave it at zero instead of dividing by 0.
    FLOAT32 n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const FLOAT32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0)
        for (FLOAT32& x : n)
            x /= len;
    qgl::glBegin(GL_TRIANGLES);
    qgl::glNormal3fv(n);
    qgl::glVertex3fv(a);
    qgl::glVertex3fv(b);
    qgl::glVertex3fv(c);
    qgl::glEnd();
}
