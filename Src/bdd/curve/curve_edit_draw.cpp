// The curve editor's picture (bdd_curve_edit.h): the 1D view of every set
// as a curve of one column over its phase with a marker per key, the phase
// set's ramps, the phase line, the axes and the crosshair. View thread,
// with the GL context current.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/clock.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "draw/curves.h"
#include "draw/prim_base.h"
#include "draw/sin_table.h"
#include "draw/text_stroke.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"

namespace {

// Turns control key sets into lines, strips, triangles and points. draw_single picks the 1D or 2D
// picture inside a saved attribute level, then lays the label and crosshair over it. Both pictures
// share the grid, the axes and the phase set; the 1D one then passes its sets to draw_set, which
// puts keys in order, looks up the segments at the view's two edges and draws segments and markers
// between them. Editor members carry state between steps, such as the automatic colour that the
// curve pass stores and the label reads. draw_multiple goes another way, through optional service
// callbacks.
const FLOAT32 auto_colors[8][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1},
                                   {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 0.5f}};
const FLOAT32 ramp_colors[4][4] = {{1, 0, 0, 0.7f}, {0, 1, 0, 0.7f}, {0, 0, 1, 0.7f}, {1, 1, 1, 0.7f}};

void color(const FLOAT32* c)
{
    GOL::set_color(c[0], c[1], c[2], c[3]);
}

// Short vertex lists go as one primitive through the array-or-immediate
// switch of the drawing layer.
void send(UINT32 mode, const FLOAT32* xy, UINT32 count)
{
    // count is in vertices, not floats: each vertex takes two floats, so the 22 floats of a
    // sampled segment are sent as 11.
    prim_draw_array(2, mode, xy, count);
}

void line(FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1)
{
    const FLOAT32 xy[4] = {x0, y0, x1, y1};
    send(GL_LINES, xy, 2);
}

void point(FLOAT32 x, FLOAT32 y)
{
    const FLOAT32 xy[2] = {x, y};
    send(GL_POINTS, xy, 1);
}

// A report of a drawing step, told once per site, then counted.
void report_once(C_PCHAR format, C_PCHAR site)
{
    // One rule object serves every caller, so the site string is what tells reports apart. The
    // format must take exactly one string, the site; text past 511 characters is cut off.
    static c_print_repeat rule;
    char line[512];
    std::snprintf(line, sizeof line, format, site);
    if (rule.admit(site, [](C_PCHAR where, C_PCHAR text, INT32 repeats) {
            ::print_error("%s (repeated %d times)", c_print_repeat::named(where, text), repeats);
        }, line))
        ::print_error("%s", line);
}

// Maps a stored key phase to the horizontal drawing coordinate. With phase_factor 2 and
// phase_offset 1, a key at phase 3 is drawn at x = 7. Curves, ramps and markers share this
// mapping, which keeps them aligned.
FLOAT32 key_x(const c_control_key* s, const c_key* k)
{
    return s->phase_factor * k->phase + s->phase_offset;
}

void draw_key_marker(const c_key* k, INT32 default_kind, FLOAT32 x, FLOAT32 y)
{
    // A key without a kind of its own takes the set's. The KEY_CONTROL shape below therefore
    // appears only when the set's control_type is itself KEY_CONTROL.
    const INT32 kind = k->after == KEY_CONTROL ? default_kind : k->after;
    const FLOAT32 u = c_bdd_curve_edit::marker_size[0], v = c_bdd_curve_edit::marker_size[1];
    const FLOAT32 hu = c_bdd_curve_edit::marker_size[2], hv = c_bdd_curve_edit::marker_size[3];
    switch (kind) {
    case KEY_CONTROL: {
        const FLOAT32 xy[12] = {x, y, x, y + hv, x + hu, y + hv, x + hu, y + v, x - hu, y + v, x - hu, y + hv};
        send(GL_LINE_STRIP, xy, 6);
        break;
    }
    case KEY_CONST: {
        // A triangle whose tip touches the key and whose base lies to its left.
        const FLOAT32 xy[6] = {x, y, x - hu, y - hv, x - hu, y + hv};
        send(GL_LINE_LOOP, xy, 3);
        break;
    }
    case KEY_LINEAR:
    case KEY_SINUS: {
        // Both kinds are an upright cross; the sine one is told apart by its horizontal arm, which
        // uses marker_size[0] instead of marker_size[2].
        const FLOAT32 w = kind == KEY_SINUS ? u : hu;
        line(x - w, y, x + w, y);
        line(x, y + hv, x, y - hv);
        break;
    }
    case KEY_CATMULL:
    case KEY_CATMULL_TEST:
        line(x - hu, y - hv, x + hu, y + hv);
        line(x - hu, y + hv, x + hu, y - hv);
        break;
    default:
        break;
    }
}

// left is a 0-based key index and left + 1 must exist too. Callers that hold a 1-based segment
// number pass it less one.
void draw_segment(c_control_key* s, INT32 left, INT32 column)
{
    const c_key* l = s->keys[static_cast<size_t>(left)].get();
    const c_key* r = s->keys[static_cast<size_t>(left + 1)].get();
    const INT32 kind = s->get_key_type(left);
    if (kind == KEY_CONST) {
        // The left key's value is held up to the next key's phase; no vertical line joins it to
        // the next value, so a step shows as a gap.
        line(key_x(s, l), l->value(column), key_x(s, r), l->value(column));
        return;
    }
    if (kind == KEY_LINEAR) {
        line(key_x(s, l), l->value(column), key_x(s, r), r->value(column));
        return;
    }
    // Curved kinds are sampled at 11 points, ten equal steps with both ends included. Keys at
    // phases 2 and 4 give dp = 0.2 and samples at 2, 2.2 and so on up to 4. Sine needs only the
    // two end values and the fraction k * 0.1, while Catmull goes through the set's eval with the
    // phase p.
    const FLOAT32 dp = (r->phase - l->phase) * 0.1f;
    FLOAT32 xy[22];
    FLOAT32 p = l->phase;
    for (INT32 k = 0; k <= 10; k++, p += dp) {
        const FLOAT32 y = kind == KEY_SINUS
                              ? c_control_key::eval_segment(KEY_SINUS, l->value(column), r->value(column), k * 0.1f)
                              : s->eval(p, column);
        // The same mapping as key_x, so the strip meets the markers at its ends.
        xy[2 * k] = s->phase_factor * p + s->phase_offset;
        xy[2 * k + 1] = y;
    }
    send(GL_LINE_STRIP, xy, 11);
}

}  // namespace

// A null rgba means the set's own draw_color. With highlight on, the markers ignore both and pulse
// in red or green, while the curve keeps its colour.
void c_bdd_curve_edit::draw_set(c_control_key* s, const FLOAT32* rgba, bool highlight)
{
    // The segment search and the neighbour pairs below rely on keys in ascending phase, so pending
    // edits are sorted first.
    if (s->dirty)
        s->sort_keys();
    const INT32 first = s->keys.size() >= 2 ? s->find_segment(view[0]) : 1;
    const INT32 last = s->keys.size() >= 2 ? s->find_segment(view[2]) : 1;
    if (ui_draw_curve && s->keys.size() >= 2) {
        color(rgba ? rgba : s->draw_color);
        for (INT32 seg = first; seg <= last; seg++)
            draw_segment(s, seg - 1, visu_axe);
    }
    if (!ui_draw_point)
        return;
    // Segment n runs from key index n - 1 to key index n, so the last segment's end key is
    // included. With four keys and segments 2 to 3, the loop covers indices 1 to 3. A single key
    // gives 0 to 0; an empty set gives end = -1 and the loop doesn't run.
    const INT32 end = std::min<INT32>(static_cast<INT32>(s->keys.size()) - 1, last - 1 + (s->keys.size() >= 2 ? 1 : 0));
    for (INT32 i = first - 1; i <= end; i++) {
        const c_key* k = s->keys[static_cast<size_t>(i)].get();
        if (highlight) {
            GOL::set_line_width(3);
            double whole = 0;
            // Only the fraction of clock_time is used, so the pulse repeats with each whole unit
            // of it. Alpha swings between 0.5 and 1, and the markers never vanish.
            const FLOAT32 alpha = 0.75f + 0.25f * sin_table[turn_index(std::modf(clock_time, &whole))];
            if (k == s->current)
                GOL::set_color(1, 0, 0, alpha);
            else
                GOL::set_color(0, 1, 0, alpha);
        } else {
            color(rgba ? rgba : s->draw_color);
        }
        draw_key_marker(k, s->control_type, key_x(s, k), k->value(visu_axe));
    }
}

void c_bdd_curve_edit::draw_single()
{
    if (ui_draw) {
        GOL::c_attrib_stack::push();
        if (visu_type == 0)
            draw_1d();
        else if (visu_type == 1)
            draw_2d();
        else
            report_once("%s{} not implemented yet", "c_bdd_curve_edit::draw_3d");
        GOL::c_attrib_stack::pop();
    }
    // Comes after the curves because draw_1d stores the current set's automatic colour, which the
    // label reuses. The label and crosshair are outside the pushed attribute level, so the colour
    // and width they set stay in force afterwards.
    draw_label();
    if (crosshair_draw) {
        GOL::set_color(0, 1, 1, 0.5f);
        // crosshair_u and crosshair_v are fractions of the view, not curve coordinates: with
        // view[0] = 2, view[2] = 6 and crosshair_u = 0.25, the vertical line is at x = 3.
        const FLOAT32 y = view[1] + (view[3] - view[1]) * crosshair_v;
        const FLOAT32 x = view[0] + (view[2] - view[0]) * crosshair_u;
        line(view[0], y, view[2], y);
        line(x, view[1], x, view[3]);
    }
}

void c_bdd_curve_edit::draw_label()
{
    if (current_set == nullptr || current_set->name.c_str()[0] == 0)
        return;
    color(ui_color_auto ? auto_colors[std::clamp(auto_color_cur, 0, 7)] : current_set->draw_color);
    // OpenGL rejects a line width of zero or less, so such a setting becomes a tiny positive one.
    GOL::set_line_width(text_line_width <= 0 ? 0.0001f : text_line_width);
    text_draw_at(current_set->name.c_str(), text_offset_u, text_offset_v, text_scale_u, text_scale_v, 0);
}

void c_bdd_curve_edit::draw_axes()
{
    GOL::set_color(1, 0, 0, 1);
    line(view[0], 0, view[2], 0);
    GOL::set_color(0, 1, 0, 1);
    line(0, view[1], 0, view[3]);
}

void c_bdd_curve_edit::draw_grid()
{
    // A zero in either direction turns off the whole grid, whereas a negative count drops only the
    // lines of its own direction.
    if (grid_nb_u == 0 || grid_nb_v == 0)
        return;
    // The grid's edges may be given in either order; they are sorted, then cut to the view. With
    // grid_left 5, grid_right -1 and a view from 0 to 3, the result is 0 to 3.
    const FLOAT32 x0 = std::max(std::min(grid_left, grid_right), view[0]);
    const FLOAT32 x1 = std::min(std::max(grid_left, grid_right), view[2]);
    const FLOAT32 y0 = std::max(std::min(grid_bottom, grid_top), view[1]);
    const FLOAT32 y1 = std::min(std::max(grid_bottom, grid_top), view[3]);
    GOL::set_line_width(1);
    if (grid_nb_u > 0) {
        // The count is divisions per unit of the axis: 4 gives a step of 0.25, and 5 subdivisions
        // give fainter lines every 0.05. The fainter ones go first so that the main lines are
        // drawn over them.
        const FLOAT32 step = 1.0f / static_cast<FLOAT32>(grid_nb_u);
        if (grid_nb_u_sub > 1) {
            GOL::set_color(1, 1, 1, 0.7f);
            draw_vlines_2d(x0, step / static_cast<FLOAT32>(grid_nb_u_sub), x1, y0, y1);
        }
        GOL::set_color(1, 1, 1, 1);
        draw_vlines_2d(x0, step, x1, y0, y1);
    }
    if (grid_nb_v > 0) {
        const FLOAT32 step = 1.0f / static_cast<FLOAT32>(grid_nb_v);
        if (grid_nb_v_sub > 1) {
            GOL::set_color(1, 1, 1, 0.7f);
            draw_hlines_2d(y0, step / static_cast<FLOAT32>(grid_nb_v_sub), y1, x0, x1);
        }
        GOL::set_color(1, 1, 1, 1);
        draw_hlines_2d(y0, step, y1, x0, x1);
    }
}

void c_bdd_curve_edit::draw_phase_set()
{
    c_control_key* ps = phase_set_in_use;
    if (ps == nullptr)
        return;
    const bool is_cur = ps == current_set;
    if (is_cur)
        GOL::set_line_width(4);
    if (ui_draw_curve && ps->keys.size() >= 2) {
        if (ps->dirty)
            ps->sort_keys();
        const INT32 first = ps->find_segment(view[0]), last = ps->find_segment(view[2]);
        for (INT32 seg = first; seg <= last; seg++) {
            // Segments count from 1, so the first ramp is green, then blue, white and red, and the
            // cycle repeats.
            color(ramp_colors[seg % 4]);
            const c_key* l = ps->keys[static_cast<size_t>(seg - 1)].get();
            const c_key* r = ps->keys[static_cast<size_t>(seg)].get();
            // A right triangle standing on the axis: zero at the start key, rising to the end
            // key's pos_u. That is the value step_variable takes as the segment's duration, so
            // height shows time.
            const FLOAT32 xy[6] = {key_x(ps, l), 0, key_x(ps, r), 0, key_x(ps, r), r->pos_u};
            send(GL_TRIANGLES, xy, 3);
        }
    }
    if (ui_draw_point || ui_intercept) {
        // draw_set reads these members rather than arguments. They are switched for one call to
        // get markers without the curve, and must be put back before returning because the sets
        // drawn next depend on them.
        const bool keep_curve = ui_draw_curve, keep_point = ui_draw_point;
        ui_draw_curve = false;
        ui_draw_point = true;
        draw_set(ps, nullptr, is_cur);
        ui_draw_curve = keep_curve;
        ui_draw_point = keep_point;
    }
    if (is_cur)
        GOL::set_line_width(1);
}

void c_bdd_curve_edit::draw_multiple()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    // Each callback may be unset and is tested before use; without a node nothing is drawn.
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    const INT32 count = static_cast<INT32>(sets.size());
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_row(count));
    static const FLOAT32 zero[3] = {0, 0, 0};
    INT32 active = 0;
    for (INT32 i = 1; i <= count; i++) {
        const c_control_key* s = sets[static_cast<size_t>(i - 1)].get();
        // The range may be stored in either direction, so its ends are ordered before the test;
        // both ends count as inside.
        const FLOAT32 lo = std::min(s->phase_start, s->phase_stop), hi = std::max(s->phase_start, s->phase_stop);
        if (!(phase >= lo && phase <= hi))
            continue;
        bool drawn = false;
        if (ui_draw_curve_current_only)
            drawn = i == control_id;
        else
            drawn = !ui_draw_last || (control_id - draw_last_nb <= i && i <= control_id);
        if (drawn) {
            if (m.select_instance)
                m.select_instance(node, active);
            if (m.draw_instance)
                m.draw_instance(node, zero);
        }
        // Counts every set whose range holds the phase, drawn or not, so an instance number
        // doesn't shift when display filters hide others. If three sets are in range and only the
        // third is drawn, it still uses instance 2.
        active++;
    }
}

void c_bdd_curve_edit::draw_1d()
{
    GOL::push_matrix_gl();
    GOL::translatef(translation[0], translation[1], translation[2]);
    if (grid_draw)
        draw_grid();
    if (ui_draw_axe)
        draw_axes();
    if (phase_control)
        draw_phase_set();
    INT32 n = 0;
    for (auto& s : sets) {
        c_control_key* set = s.get();
        if (ui_draw_curve_current_only && set != current_set)
            continue;
        const bool is_cur = set == current_set;
        if (is_cur)
            GOL::set_line_width(4);
        const FLOAT32* rgba = nullptr;
        if (ui_color_auto) {
            const INT32 index = n % std::max(1, color_loop_max);
            rgba = auto_colors[index];
            if (is_cur)
                auto_color_cur = index;
        }
        // Skipped sets don't reach this, so colours follow the sets actually drawn; in
        // current-only mode the current set has index 0.
        n++;
        draw_set(set, rgba, ui_intercept && is_cur);
        // Also undoes the width of 3 that highlighted markers leave behind, so the next set starts
        // at 1.
        if (is_cur)
            GOL::set_line_width(1);
    }
    if (ui_draw_phase_cur) {
        GOL::set_color(1, 0, 0, 1);
        line(phase, view[1], phase, view[3]);
    }
    GOL::pop_matrix_gl();
}

// Expects at least one key, which draw_2d checks; otherwise the starting bounds would decide where
// the cursor lands.
void c_bdd_curve_edit::draw_phase_strip(const c_control_key& set)
{
    // The keys spread over -2 .. 2; keys that share one phase are drawn at 0.
    FLOAT32 lo = 10000000.f, hi = -1000000.f;
    for (const auto& k : set.keys)
        lo = std::min(lo, k->phase), hi = std::max(hi, k->phase);
    // Dividing by a quarter of the span makes the strip four units wide. Keys at 0, 2 and 8 give
    // mid 4 and quarter 2, and land at -2, -1 and 2.
    const FLOAT32 mid = (lo + hi) * 0.5f, quarter = (hi - lo) * 0.25f;
    auto at = [&](FLOAT32 p) { return quarter != 0 ? (p - mid) / quarter : 0.f; };
    // Its own level of the attribute stack: the widths, sizes and colours
    // of the strip don't reach what the view draws after it.
    GOL::c_attrib_stack::push();
    GOL::set_line_width(5);
    GOL::set_point_size(8);
    for (size_t i = 0; i < set.keys.size(); i++) {
        const FLOAT32 x = at(set.keys[i]->phase);
        GOL::set_color(1, 0, 0, 1);
        point(x, 0.6f);
        if (i > 0) {
            GOL::set_color(1, 0, 0, 0.25f);
            line(x, 0.6f, at(set.keys[i - 1]->phase), 0.6f);
        }
    }
    GOL::set_point_size(5);
    GOL::set_color(1, 1, 1, 1);
    // The cursor uses the keys' scale without clamping, so one outside their phases falls beyond
    // -2 .. 2.
    point(at(set.cursor), 0.6f);
    GOL::c_attrib_stack::pop();
}

void c_bdd_curve_edit::draw_2d()
{
    GOL::push_matrix_gl();
    GOL::translatef(translation[0], translation[1], translation[2]);
    if (grid_draw)
        draw_grid();
    if (ui_draw_axe)
        draw_axes();
    // Without phase_control this view has no set points, strip or phase ramps, only the grid and
    // axes.
    if (phase_control) {
        GOL::set_point_size(10);
        GOL::set_color(1, 1, 1, 1);
        // One point per set at the current phase, gathered so that all go out in a single call;
        // two floats make a point, hence the halved size.
        std::vector<FLOAT32> xy;
        for (auto& s : sets) {
            if (ui_draw_curve_current_only && s.get() != current_set)
                continue;
            FLOAT32 u = 0, v = 0;
            s->get_value_2d(phase, &u, &v);
            xy.push_back(u);
            xy.push_back(v);
        }
        send(GL_POINTS, xy.data(), static_cast<UINT32>(xy.size() / 2));
        if (ui_draw_phase && current_set && !current_set->keys.empty())
            draw_phase_strip(*current_set);
        draw_phase_set();
    }
    report_once("%s() crashing for now", "c_bdd_curve_edit::draw_2d");
    GOL::pop_matrix_gl();
}
