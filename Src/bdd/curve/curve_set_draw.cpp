// The curve set module's drawing (curve_modules.h): the constraint guides
// at the current control point while it is edited, the control points as
// GL points named for picking, and the curves of the draw range as line
// strips limited to the drawn parameter interval (one vertex array a strip
// while the GL layer avoids vertex calls). View thread only, with
// the GL context current.
#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "bdd/curve/curve_modules.h"
#include "draw/grid.h"
#include "draw/guf.h"
#include "draw/text.h"
#include "draw/text_stroke.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"

namespace {

void color(const FLOAT32 rgba[4])
{
    GOL::set_color(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// A colour through the global colour modifier (unchanged while it is off).
void modified_color(FLOAT32 r, FLOAT32 g, FLOAT32 b, FLOAT32 a)
{
    FLOAT32 c[4] = {r, g, b, a};
    if (bdd_layer_service.color_modify)
        bdd_layer_service.color_modify(c);
    color(c);
}

void line(const FLOAT32* a, const FLOAT32* b)
{
    qgl::glVertex3fv(a);
    qgl::glVertex3fv(b);
}

// The last index with lengths[i] <= at, and the first with lengths[i] > at.
UINT32 last_at_or_below(const FLOAT64* lengths, UINT32 m, FLOAT64 at)
{
    UINT32 lo = 0, hi = m - 1;
    if (lengths[hi] <= at)
        return hi;
    while (hi - lo > 1) {
        const UINT32 mid = (lo + hi) / 2;
        (lengths[mid] <= at ? lo : hi) = mid;
    }
    return lo;
}

UINT32 first_above(const FLOAT64* lengths, UINT32 m, FLOAT64 at)
{
    UINT32 lo = 0, hi = m - 1;
    if (lengths[0] > at)
        return 0;
    if (lengths[hi] <= at)
        return hi;
    while (hi - lo > 1) {
        const UINT32 mid = (lo + hi) / 2;
        (lengths[mid] > at ? hi : lo) = mid;
    }
    return hi;
}

FLOAT32 clamp01(FLOAT32 v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

constexpr FLOAT64 TWO_PI = 6.283185307179586;

// Turns the current matrix, placed at p, to face the view camera: the
// azimuth about y, the elevation about z, then a quarter turn about y. A
// layer linked to the camera draws in the camera's own frame, whose eye is
// the origin.
void face_camera(const FLOAT32* p)
{
    FLOAT32 v[3] = {p[0], p[1], p[2]};
    FLOAT32 eye[3];
    const bool linked = bdd_layer_service.layer_from_identity && bdd_layer_service.layer_from_identity();
    if (!linked && bdd_layer_service.eye && bdd_layer_service.eye(eye))
        for (INT32 k = 0; k < 3; k++)
            v[k] = p[k] - eye[k];
    const FLOAT64 azimuth = std::atan2(v[0], v[2]) / TWO_PI + 0.25;
    if (azimuth != 0)
        GOL::rotatef(static_cast<FLOAT32>(azimuth * 360), 0, 1, 0);
    const FLOAT64 elevation = -std::atan2(v[1], std::sqrt(v[0] * v[0] + v[2] * v[2])) / TWO_PI;
    if (elevation != 0)
        GOL::rotatef(static_cast<FLOAT32>(elevation * 360), 0, 0, 1);
    GOL::rotatef(90, 0, 1, 0);
}

void cross(const FLOAT32* a, const FLOAT32* b, FLOAT32* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void unit(FLOAT32* v)
{
    const FLOAT32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (INT32 k = 0; k < 3; k++)
        v[k] = len > 0 ? v[k] / len : 0.f;
}

}  // namespace

void c_bdd_curve_3d::element_color(bool current, FLOAT32 rgba[4]) const
{
    FLOAT32 layer[4] = {1, 1, 1, 1};
    if (bdd_layer_service.color == nullptr || !bdd_layer_service.color(layer))
        layer[0] = layer[1] = layer[2] = layer[3] = 1;
    if (ui_active) {
        rgba[0] = current ? 1.f : 0.f;
        rgba[1] = current ? 0.f : 1.f;
        rgba[2] = 0;
        rgba[3] = 1;
        if (bdd_layer_service.color_modify)
            bdd_layer_service.color_modify(rgba);
        return;
    }
    rgba[0] = 0;
    rgba[1] = current ? layer[1] : layer[1] / 2;
    rgba[2] = layer[2];
    rgba[3] = layer[3];
}

void c_bdd_curve_3d::draw_single()
{
    // The same in the picking pass: the named control points hit with
    // priority 2, above a hit of the curves, numbers or marks, which carry
    // the layer's name alone.
    GOL::c_attrib_stack::push();
    if (ui_intercept && constraint > 0)
        draw_constraint();
    if (ui_intercept || (draw_on && draw_point))
        draw_points();
    if (ui_intercept || (draw_on && draw_curve))
        draw_curves();
    if (ui_intercept || (draw_on && draw_number))
        draw_numbers();
    if (graduation && graduation_step > 0)
        draw_graduations();
    GOL::c_attrib_stack::pop();
}

void c_bdd_curve_3d::draw_constraint()
{
    if (cur_curve == nullptr || cur_point >= cur_curve->nb_control_points)
        return;
    const FLOAT32* at = cur_curve->get_control_point(cur_point);
    if (at == nullptr)
        return;
    const FLOAT32 p[3] = {at[0], at[1], at[2]};
    modified_color(1, 1, 1, ui_alpha);
    qgl::glBegin(GL_LINES);
    if (constraint >= 4 && constraint <= 6) {
        const INT32 axis = constraint - 4;
        FLOAT32 a[3] = {p[0], p[1], p[2]}, b[3] = {p[0], p[1], p[2]};
        a[axis] = -5;
        b[axis] = 5;
        line(a, b);
        qgl::glEnd();
        return;
    }
    // The plane's two axes and its normal; any other value is Plane XY.
    INT32 A = 0, B = 1, N = 2;
    if (constraint == 2)
        B = 2, N = 1;
    else if (constraint == 3)
        A = 1, B = 2, N = 0;
    auto vertex = [&](FLOAT32 va, FLOAT32 vb, FLOAT32 vn, FLOAT32* out) {
        out[A] = va, out[B] = vb, out[N] = vn;
    };
    qgl::glEnd();
    modified_color(1, 0, 0, ui_alpha);
    qgl::glBegin(GL_LINES);
    FLOAT32 u[3], v[3];
    for (const FLOAT32 b : {-5.f, 5.f}) {
        vertex(-6, b, p[N], u), vertex(6, b, p[N], v);
        line(u, v);
    }
    qgl::glEnd();
    modified_color(0, 1, 0, ui_alpha);
    qgl::glBegin(GL_LINES);
    for (const FLOAT32 a : {-5.f, 5.f}) {
        vertex(a, -6, p[N], u), vertex(a, 6, p[N], v);
        line(u, v);
    }
    qgl::glEnd();
    modified_color(0, 0, 1, ui_alpha);
    qgl::glBegin(GL_LINES);
    for (const FLOAT32 a : {-5.f, 5.f})
        for (const FLOAT32 b : {-5.f, 5.f}) {
            vertex(a, b, p[N] - 1, u), vertex(a, b, p[N] + 1, v);
            line(u, v);
        }
    qgl::glEnd();
    // The drop lines from the point to the coordinate planes.
    const INT32 axes[3] = {A, B, N};
    const FLOAT32 colors[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (INT32 k = 0; k < 3; k++) {
        modified_color(colors[k][0], colors[k][1], colors[k][2], ui_alpha);
        FLOAT32 q[3] = {p[0], p[1], p[2]};
        q[axes[k]] = 0;
        qgl::glBegin(GL_LINES);
        line(p, q);
        qgl::glEnd();
    }
}

void c_bdd_curve_3d::draw_points()
{
    const bool picking = bdd_pick_service.in_pass && bdd_pick_service.in_pass();
    FLOAT32 c[4];
    if (picking && bdd_pick_service.items_begin)
        bdd_pick_service.items_begin();
    for (INT32 id = range_first; id <= range_last; id++) {
        const c_curve_3d* curve = curves.find(id);
        if (curve == nullptr || curve->nb_control_points <= 0)
            continue;
        const INT32 n = curve->nb_control_points;
        if (picking) {
            bdd_pick_service.item_set(id + 1);
            for (INT32 k = 0; k < n; k++) {
                bdd_pick_service.sub_item_begin(k + 1, 2);
                element_color(id == cur_id && k == cur_point, c);
                color(c);
                qgl::glBegin(GL_POINTS);
                qgl::glVertex3fv(curve->control_points + 3 * static_cast<INT64>(k));
                qgl::glEnd();
                bdd_pick_service.sub_item_end();
            }
            continue;
        }
        qgl::glBegin(GL_POINTS);
        for (INT32 k = 0; k < n; k++) {
            if (draw_force_color) {
                element_color(id == cur_id && k == cur_point, c);
                color(c);
            }
            qgl::glVertex3fv(curve->control_points + 3 * static_cast<INT64>(k));
        }
        qgl::glEnd();
    }
    if (picking && bdd_pick_service.items_end)
        bdd_pick_service.items_end();
}

namespace {

// The vertices every curve set module hands its strips to GL through while
// the GL layer avoids vertex calls: 256 points at first, grown to the
// longest strip. View thread.
c_guf& strip_points()
{
    static c_guf set(256);
    return set;
}

// Room for n strip vertices; on a failed growth the set is left empty and
// the strip is not drawn. The vertex array follows the arrays when they move.
bool strip_room(c_guf& set, UINT32 n)
{
    if (set.nb_max >= n && set.pos != nullptr)
        return true;
    if (!set.reserve(n, "c_bdd_curve_3d::draw_curves")) {
        set.dealloc_point_min();
        return false;
    }
    qgl::glVertexPointer(3, GL_FLOAT, 0, set.pos);
    return true;
}

void copy_point(FLOAT32* out, const FLOAT32* in)
{
    out[0] = in[0], out[1] = in[1], out[2] = in[2];
}

}  // namespace

void c_bdd_curve_3d::draw_curves()
{
    FLOAT32 c[4];
    const bool arrays = GOL::vertex_call_avoid;
    c_guf& strip = strip_points();
    if (arrays) {
        qgl::glVertexPointer(3, GL_FLOAT, 0, strip.pos);
        GOL::client_state(GL_NORMAL_ARRAY, false);
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
    }
    for (INT32 id = range_first; id <= range_last; id++) {
        c_curve_3d* curve = usable_curve(id);
        if (curve == nullptr)
            continue;
        const UINT32 m = curve->nb_curve_points;
        if (m == 0 || curve->curve_points == nullptr)
            continue;
        if (draw_force_color) {
            element_color(id == cur_id, c);
            color(c);
        }
        FLOAT32 b = 0, e = 1;
        if (id == range_first)
            b = first_begin, e = first_end;
        else if (id == range_last)
            b = last_begin, e = last_end;
        const bool whole = !curve->loop && curve->type == c_curve_3d::TYPE_CATMULL_ROM && b == 0.f && e == 1.f;
        const FLOAT32* first_control = curve->control_points;
        const FLOAT32* last_control = curve->control_points + 3 * static_cast<INT64>(curve->nb_control_points - 1);
        // The computed points lo .. hi: all of them for a whole curve (the
        // strip then also reaches both end points of the control polygon),
        // else those that hold the drawn interval, widened to their
        // neighbours; the immediate path keeps the interval too.
        UINT32 lo = 0, hi = m - 1;
        if (!whole && m > 2 && curve->lengths != nullptr) {
            const FLOAT64 len = curve->length;
            lo = last_at_or_below(curve->lengths, m, clamp01(b) * len);
            hi = first_above(curve->lengths, m, clamp01(e) * len);
        }
        const UINT32 inner = hi >= lo ? hi - lo + 1 : 0;
        if (arrays) {
            const UINT32 count = inner + (whole ? 2 : 0);
            if (count == 0 || !strip_room(strip, count))
                continue;
            UINT32 v = 0;
            if (whole)
                copy_point(strip.pos + 3ull * v++, first_control);
            for (UINT32 i = lo; i < lo + inner; i++)
                copy_point(strip.pos + 3ull * v++, curve->curve_points + 3ull * i);
            if (whole)
                copy_point(strip.pos + 3ull * v++, last_control);
            qgl::glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(count));
            continue;
        }
        qgl::glBegin(GL_LINE_STRIP);
        if (whole)
            qgl::glVertex3fv(first_control);
        for (UINT32 i = lo; i < lo + inner; i++)
            qgl::glVertex3fv(curve->curve_points + 3ull * i);
        if (whole)
            qgl::glVertex3fv(last_control);
        qgl::glEnd();
    }
}

void c_bdd_curve_3d::draw_numbers()
{
    FLOAT32 c[4];
    for (INT32 id = range_first; id <= range_last; id++) {
        c_curve_3d* curve = curves.find(id);
        if (curve == nullptr || curve->nb_control_points <= 0)
            continue;
        for (INT32 k = 0; k < curve->nb_control_points; k++) {
            element_color(id == cur_id && k == cur_point, c);
            color(c);
            const FLOAT32* p = curve->get_control_point(k);
            if (p == nullptr)
                continue;
            GOL::push_matrix_gl();
            GOL::translatef(p[0], p[1], p[2]);
            face_camera(p);
            if (draw_number_scale != 1)
                GOL::scalef(draw_number_scale, draw_number_scale, draw_number_scale);
            text_begin(0);
            text_print_int(k);
            text_end();
            GOL::pop_matrix_gl();
        }
    }
}

void c_bdd_curve_3d::draw_graduations()
{
    const INT32 decimals = graduation_step == std::floor(graduation_step) ? 0 : 2;
    FLOAT32 layer[4] = {1, 1, 1, 1};
    if (bdd_layer_service.color == nullptr || !bdd_layer_service.color(layer))
        layer[0] = layer[1] = layer[2] = layer[3] = 1;
    for (INT32 id = range_first; id <= range_last; id++) {
        c_curve_3d* curve = curves.find(id);
        if (curve == nullptr || curve->nb_control_points <= 0)
            continue;
        const FLOAT32 len = get_len(id);
        // A step far below the length asks for more marks than a frame can
        // draw (and one below the spacing of floats at d never ends): the
        // curve's graduations are then left out, said once a frame.
        const FLOAT64 marks = std::floor(static_cast<FLOAT64>(len) / graduation_step) + 1;
        if (marks > GRADUATION_MARKS_MAX) {
            print_error("%s() graduation_step %g gives %.0f marks on curve %d, more than %d: not drawn",
                        "c_bdd_curve_3d::draw_graduations", static_cast<double>(graduation_step), marks, id,
                        GRADUATION_MARKS_MAX);
            continue;
        }
        for (FLOAT32 d = 0; d <= len; d += graduation_step) {
            FLOAT32 p[3], t[3];
            get_point_and_tangent(p, t, id, len > 0 ? d / len : 0);
            FLOAT32 side[3], up[3];
            if (t[0] == 0 && t[2] == 0) {
                side[0] = 1, side[1] = 0, side[2] = 0;
                up[0] = 0, up[1] = 0, up[2] = 1;
            } else {
                const FLOAT32 y[3] = {0, 1, 0};
                cross(t, y, side);
                unit(side);
                cross(side, t, up);
                unit(up);
            }
            // Columns U, S, T and the translation P.
            const FLOAT32 m[16] = {up[0], up[1], up[2], 0, side[0], side[1], side[2], 0,
                                   t[0],  t[1],  t[2],  0, p[0],    p[1],    p[2],    1};
            GOL::push_matrix_gl();
            qgl::glMultMatrixf(m);
            if (GOL::matrix_cur)
                GOL::matrix_mult_right(GOL::matrix_cur, m);
            if (graduation_scale != 1)
                GOL::scalef(graduation_scale, graduation_scale, graduation_scale);
            GOL::rotatef(-90, 0, 0, 1);
            draw_axes_lines();
            GOL::pop_matrix_gl();

            GOL::push_matrix_gl();
            GOL::translatef(p[0], p[1], p[2]);
            face_camera(p);
            if (draw_number_scale != 1)
                GOL::scalef(draw_number_scale, draw_number_scale, draw_number_scale);
            GOL::set_color(0, 0.8f * layer[1], layer[2], layer[3]);
            text_begin(0);
            text_print_float(d, decimals);
            text_end();
            GOL::pop_matrix_gl();
        }
    }
}

void multiple_copies_along(void* node, const FLOAT32* p, INT32 n, INT32 nb_v)
{
    const bdd_multiple_services& s = bdd_multiple_service;
    if (node == nullptr || p == nullptr || n <= 0)
        return;
    // The copies walk points of their own: a copy's hook may push points
    // onto the curve (its storage moves) or erase it, which takes effect
    // at once for the curve and never under this walk.
    const std::vector<FLOAT32> walked(p, p + 3 * static_cast<size_t>(n));
    p = walked.data();
    FLOAT32 sizes[3] = {1, 1, 1};
    INT32 axis = 2;
    if (s.sizes)
        s.sizes(node, sizes, &axis);
    const bool aligned = s.orients && s.orients(node) && s.draw_aligned;
    if (s.set_grid)
        s.set_grid(node, bdd_multiple_grid_uvw(n, nb_v, 1));
    if (aligned) {
        FLOAT32 normal[3], side[3];
        if (n == 1) {
            bdd_multiple_frame_across(p, 1, normal, side);
            s.draw_aligned(node, p, sizes, normal, side, p);
            return;
        }
        FLOAT32 d[3] = {0, 0, 0};
        for (INT32 k = 0; k + 1 < n; k++) {
            const FLOAT32* a = p + 3 * static_cast<INT64>(k);
            for (INT32 c = 0; c < 3; c++)
                d[c] = a[3 + c] - a[c];
            bdd_multiple_frame_across(d, 1, normal, side);
            s.draw_aligned(node, a, sizes, normal, side, d);
            if (s.next_point)
                s.next_point(node);
        }
        // The last point takes the last segment's frame.
        s.draw_aligned(node, p + 3 * static_cast<INT64>(n - 1), sizes, normal, side, d);
    } else if (s.draw_instance) {
        for (INT32 k = 0; k < n; k++) {
            s.draw_instance(node, p + 3 * static_cast<INT64>(k));
            if (s.next_point)
                s.next_point(node);
        }
    }
}

void c_bdd_curve_3d::draw_multiple()
{
    const bdd_multiple_services& s = bdd_multiple_service;
    void* node = s.node ? s.node() : nullptr;
    if (node == nullptr)
        return;
    for (INT32 id = range_first; id <= range_last; id++) {
        // Every control point, whatever the drawn interval.
        if (const c_curve_3d* curve = curves.find(id); curve && curve->nb_control_points > 0)
            multiple_copies_along(node, curve->control_points, curve->nb_control_points, range_last);
        if (s.next_polyline)
            s.next_polyline(node);
    }
}
