// Gizmos (grid.h): grid planes, rulers, axis arrows, axis lines, crosses.
// View thread, GL context current.
#include "draw/grid.h"

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_record.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"

// Draws its gizmos from two primitives, a line batch and an arrow head, which both choose between
// vertex arrays and immediate calls by GOL::vertex_call_avoid. Most shapes are modelled along x
// and reach y and z by turning the matrix 120 degrees about (1, 1, 1), so helpers must leave the
// matrix as they found it. Grid planes and crosses are written into static scratch arrays just
// before drawing, and the next call overwrites them.
grid_settings_rec grid_settings;

const FLOAT32 axis_color_dark[3][4] = {{0.4f, 0.1f, 0.1f, 1}, {0.1f, 0.4f, 0.1f, 1}, {0.1f, 0.1f, 0.4f, 1}};
const FLOAT32 axis_color_bright[3][4] = {{0.6f, 0.2f, 0.2f, 1}, {0.2f, 0.6f, 0.2f, 1}, {0.2f, 0.2f, 0.6f, 1}};

namespace {

// The grid planes' two scratch lines.
FLOAT32 plane_lines[12];
// The unpositioned 2D crosses, one array per plane: only the two lengths of
// each vertex are written, its other components stay 0.
FLOAT32 cross_2d_lines[3][12];
// The 3D cross, six vertices; a positioned 2D cross writes its first four.
FLOAT32 cross_3d_lines[18];

// Four side triangles from the tip at x 0.2 to a square base at x 0, then two triangles that close
// the base.
const FLOAT32 head_vertices[18][3] = {
    {0.2f, 0, 0}, {0, 0.05f, 0.05f},   {0, -0.05f, 0.05f},  {0.2f, 0, 0},      {0, 0.05f, -0.05f}, {0, 0.05f, 0.05f},
    {0.2f, 0, 0}, {0, -0.05f, -0.05f}, {0, 0.05f, -0.05f},  {0.2f, 0, 0},      {0, -0.05f, 0.05f}, {0, -0.05f, -0.05f},
    {0, -0.05f, 0.05f}, {0, 0.05f, 0.05f}, {0, 0.05f, -0.05f}, {0, -0.05f, 0.05f}, {0, 0.05f, -0.05f}, {0, -0.05f, -0.05f},
};
// One normal a vertex (each face's normal three times).
const FLOAT32 head_face_normals[6][3] = {{0.05f, 0, 0.2f}, {0.05f, 0.2f, 0},  {0.05f, 0, -0.2f},
                                         {0.05f, -0.2f, 0}, {-1, 0, 0},       {-1, 0, 0}};

// Repeats the six face normals per vertex, because a vertex array needs one normal for each of the
// 18 vertices: face 4 fills entries 12 to 14.
struct head_normals_rec {
    FLOAT32 n[18][3];
    head_normals_rec()
    {
        for (int f = 0; f < 6; f++)
            for (int j = 0; j < 3; j++)
                for (int k = 0; k < 3; k++)
                    n[3 * f + j][k] = head_face_normals[f][k];
    }
};
const head_normals_rec head_normals;

// count is in vertices, two a line. The points are read before the call returns, so callers may
// refill their scratch array at once.
void lines(const FLOAT32* v, INT32 count)
{
    if (GOL::vertex_call_avoid) {
        qgl::glVertexPointer(3, GL_FLOAT, 0, v);
        qgl::glDrawArrays(GL_LINES, 0, count);
        return;
    }
    qgl::glBegin(GL_LINES);
    for (INT32 i = 0; i < count; i++)
        qgl::glVertex3fv(v + 3 * i);
    qgl::glEnd();
}

// A third of a turn about the diagonal carries x to y, y to z and z to x, so a shape drawn along x
// appears along the next axis.
void axis_turn()
{
    GOL::rotatef(120, 1, 1, 1);
}

// Undoes exactly two axis_turn calls; after any other number the matrix would stay rotated.
void turn_back()
{
    GOL::rotatef(-240, 1, 1, 1);
}

void bright(INT32 axis)
{
    const FLOAT32* c = axis_color_bright[axis];
    GOL::set_color(c[0], c[1], c[2], c[3]);
}

// GL's stack and the shadow stack move together; matrix_pop must follow, or the two go out of step
// with the caller.
void matrix_push()
{
    qgl::glPushMatrix();
    GOL::push_matrix();
}

void matrix_pop()
{
    qgl::glPopMatrix();
    GOL::pop_matrix();
}

void arrows()
{
    bright(0);
    draw_arrow_x();
    bright(1);
    axis_turn();
    draw_arrow_x();
    bright(2);
    axis_turn();
    draw_arrow_x();
    turn_back();
}

// The caller must end with c_attrib_stack::pop, as both users below do.
void gizmo_state_push()
{
    GOL::c_attrib_stack::push();  // records texturing, lighting, width and colour
    GOL::record_line_smooth(grid_settings.line_smooth);
    GOL::set_line_width(grid_settings.line_width);
    GOL::record_depth_test_on();
    GOL::record_depth_mask_on();
    GOL::record_depth_func(GL_LEQUAL);
    GOL::disable_lighting();
    GOL::record_fog_off();
    GOL::record_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

void draw_grid_line_pairs(INT32 axis, FLOAT32 low, FLOAT32 high, FLOAT32 step)
{
    // Written as !(step > 0) so that NaN is refused as well; a zero step would never end the loop.
    if (axis < 0 || axis > 2 || !(step > 0))
        return;
    // With low 0.5, high 5 and step 1, v takes 5, 4, 3, 2, 1 and each pass draws the lines at v
    // and -v. The centre line is left out. The other two components of the four vertices must have
    // been set by the caller.
    for (FLOAT32 v = high; v > low; v -= step) {
        plane_lines[axis] = plane_lines[3 + axis] = v;
        plane_lines[6 + axis] = plane_lines[9 + axis] = -v;
        lines(plane_lines, 4);
    }
}

void draw_grid_plane(INT32 k)
{
    if (k < 0 || k > 2)
        return;
    // The two axes that span the plane: k 1 gives a 2 and b 0.
    const INT32 a = (k + 1) % 3, b = (k + 2) % 3;
    // The scratch lines still hold the previous plane's values, so the component across this plane
    // is cleared first.
    for (int i = 0; i < 4; i++)
        plane_lines[3 * i + k] = 0;
    // Lines along a, in pairs across b; then along b, in pairs across a.
    const INT32 along[2] = {a, b}, across[2] = {b, a};
    for (int pass = 0; pass < 2; pass++) {
        const INT32 l = along[pass];
        plane_lines[l] = plane_lines[6 + l] = -5;
        plane_lines[3 + l] = plane_lines[9 + l] = 5;
        // Lines take the colour of the axis they run along, not of the axis they are spaced on.
        const FLOAT32* c = axis_color_dark[l];
        GOL::set_color_rgb(c[0], c[1], c[2]);
        draw_grid_line_pairs(across[pass], 0.5f, 5, 1);
    }
}

void draw_grid_planes(INT32 flags)
{
    // Without flags, the plane across y is drawn.
    if (flags == 0)
        flags = GRID_PLANE_Y;
    if (flags & GRID_PLANE_Z)
        draw_grid_plane(2);
    if (flags & GRID_PLANE_X)
        draw_grid_plane(0);
    if (flags & GRID_PLANE_Y)
        draw_grid_plane(1);
}

void draw_grid(INT32 flags)
{
    GOL::push_plain_state();  // the level records the colour too
    GOL::set_line_width(grid_settings.line_width_plane);
    draw_grid_planes(flags);
    // Lets the rulers pass the depth test where they lie at the same depth as plane lines already
    // drawn.
    GOL::set_depth_func(GL_LEQUAL);
    GOL::set_line_width(grid_settings.line_width);
    bright(0);
    draw_ruler();
    bright(1);
    axis_turn();
    draw_ruler();
    bright(2);
    axis_turn();
    draw_ruler();
    turn_back();
    GOL::pop_plain_state();
}

void draw_ruler()
{
    // The pen goes from -5 to heads at -4, -3, -2 and -1, passes the centre, then places heads at
    // 1 to 4. The final move by -4 brings it back to 0, so no matrix push is needed.
    GOL::translatef(-5, 0, 0);
    for (INT32 i = 9; i >= 1; i--) {
        if (i != 5) {
            GOL::translatef(1, 0, 0);
            draw_arrow_head();
            continue;
        }
        GOL::translatef(0.8f, 0, 0);
        // The centre mark is a long, thin head: from -0.2 it reaches 0.2 * 2 = 0.4 further, to
        // 0.2. The scale is undone before the 0.2 step, which would otherwise cover 0.4.
        GOL::scalef(2, 0.2f, 0.2f);
        draw_arrow_head();
        GOL::scalef(0.5f, 5, 5);
        GOL::translatef(0.2f, 0, 0);
    }
    GOL::translatef(-4, 0, 0);
    static const FLOAT32 line[6] = {-6, 0, 0, 6, 0, 0};
    draw_segment(line);
}

void draw_axes_scaled(FLOAT32 scale)
{
    static const FLOAT32 line[6] = {-1, 0, 0, 1, 0, 0};
    for (INT32 axis = 0; axis < 3; axis++) {
        bright(axis);
        matrix_push();
        // The push inside the loop gives each axis a fresh matrix, so the angle is the full 120 or
        // 240 degrees and not a further turn.
        if (axis > 0)
            GOL::rotatef(120.0f * static_cast<FLOAT32>(axis), 1, 1, 1);
        if (scale != 1)
            GOL::scalef(scale, scale, scale);
        draw_segment(line);
        GOL::translatef(1, 0, 0);
        draw_arrow_head();
        matrix_pop();
    }
}

void draw_axes_at_scale(FLOAT32 scale)
{
    // At scale 1 no push is needed, because arrows turns the matrix back itself.
    if (scale == 1) {
        arrows();
        return;
    }
    matrix_push();
    GOL::scalef(scale, scale, scale);
    arrows();
    matrix_pop();
}

void draw_axes_with_state(FLOAT32 scale)
{
    gizmo_state_push();
    draw_axes_at_scale(scale);
    GOL::c_attrib_stack::pop();
}

void draw_axes_gizmo()
{
    gizmo_state_push();
    arrows();
    GOL::c_attrib_stack::pop();
}

void draw_axes_lines()
{
    static const FLOAT32 segments[3][6] = {{0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};
    for (INT32 axis = 0; axis < 3; axis++) {
        bright(axis);
        draw_segment(segments[axis]);
    }
}

void draw_arrow_x()
{
    static const FLOAT32 line[6] = {0, 0, 0, 1, 0, 0};
    draw_segment(line);
    GOL::translatef(1, 0, 0);
    draw_arrow_head();
    // Returning to the origin lets arrows and similar callers turn straight on to the next axis.
    GOL::translatef(-1, 0, 0);
}

void draw_arrow_head()
{
    if (GOL::vertex_call_avoid) {
        GOL::client_state(GL_NORMAL_ARRAY, true);
        qgl::glNormalPointer(GL_FLOAT, 0, head_normals.n);
        qgl::glVertexPointer(3, GL_FLOAT, 0, head_vertices);
        qgl::glDrawArrays(GL_TRIANGLES, 0, 18);
        // Switched off again so that line drawing, which supplies no normals, does not read this
        // array.
        GOL::client_state(GL_NORMAL_ARRAY, false);
        return;
    }
    qgl::glBegin(GL_TRIANGLES);
    for (int i = 0; i < 18; i++) {
        qgl::glNormal3fv(head_normals.n[i]);
        qgl::glVertex3fv(head_vertices[i]);
    }
    qgl::glEnd();
}

void draw_segment(const FLOAT32* points)
{
    if (points != nullptr)
        lines(points, 2);
}

void draw_per_axis(void (*f)())
{
    if (f == nullptr)
        return;
    // The turns add up between calls, so f must leave the matrix unchanged. It may change the
    // colour, which is set again before the next call.
    bright(0);
    f();
    bright(1);
    axis_turn();
    f();
    bright(2);
    axis_turn();
    f();
    turn_back();
}

void set_axis_color_x() { bright(0); }
void set_axis_color_y() { bright(1); }
void set_axis_color_z() { bright(2); }

namespace {

// The two axes in the plane across `plane` (0 x, 1 y, 2 z).
void plane_axes(INT32 plane, INT32& first, INT32& second)
{
    first = plane == 0 ? 1 : 0;
    second = plane == 2 ? 1 : 2;
}

}  // namespace

void draw_cross_2d_at(FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 size, INT32 plane)
{
    if (plane < 0 || plane > 2)
        return;
    const FLOAT32 h = size * 0.5f;
    INT32 first = 0, second = 0;
    plane_axes(plane, first, second);
    const FLOAT32 at[3] = {x, y, z};
    // Put the four vertices at the centre, then shift one component of each. At (1, 2, 3) with
    // size 2 and plane 2, the lines run from x 0 to 2 and from y 1 to 3, with z at 3.
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++)
            cross_3d_lines[3 * i + k] = at[k];
    cross_3d_lines[first] -= h;
    cross_3d_lines[3 + first] += h;
    cross_3d_lines[6 + second] -= h;
    cross_3d_lines[9 + second] += h;
    lines(cross_3d_lines, 4);
}

void draw_cross_2d(FLOAT32 size, INT32 plane)
{
    if (plane < 0 || plane > 2)
        return;
    const FLOAT32 h = size * 0.5f;
    INT32 first = 0, second = 0;
    plane_axes(plane, first, second);
    // Separate arrays per plane keep the untouched components at zero; in a shared one, lengths
    // from another plane would remain.
    FLOAT32* v = cross_2d_lines[plane];
    v[first] = -h;
    v[3 + first] = h;
    v[6 + second] = -h;
    v[9 + second] = h;
    lines(v, 4);
}

const FLOAT32* cross_2d_array(INT32 plane)
{
    // Points at the live array: it holds the size last drawn for that plane, and zeros before the
    // first draw.
    return plane >= 0 && plane <= 2 ? cross_2d_lines[plane] : nullptr;
}

const FLOAT32* cross_3d_array()
{
    // The contents follow the last positioned cross; a 2D one replaces only the first 12 of the 18
    // floats.
    return cross_3d_lines;
}

void draw_cross_3d_at(FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 size)
{
    const FLOAT32 h = size * 0.5f;
    const FLOAT32 at[3] = {x, y, z};
    for (int i = 0; i < 6; i++)
        for (int k = 0; k < 3; k++)
            cross_3d_lines[3 * i + k] = at[k];
    for (int k = 0; k < 3; k++) {
        // Vertices 2k and 2k + 1 form the line along axis k: for k 1 the changed floats are 7 and
        // 10, the y of vertices 2 and 3.
        cross_3d_lines[6 * k + k] -= h;
        cross_3d_lines[6 * k + 3 + k] += h;
    }
    lines(cross_3d_lines, 6);
}

void draw_cross_3d(FLOAT32 size)
{
    draw_cross_3d_at(0, 0, 0, size);
}
