// The adjustable grid module's editing and drawing (curve_modules.h): the
// selected control point, the keys, the mouse drag, the two text commands
// exchanged with the peers, and the control net drawn over the surface with
// its points named for picking. View thread only, the drawing with the GL
// context current.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/clock.h"
#include "base/print.h"
#include "bdd/curve/curve_modules.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "object/command.h"

namespace {

// Compared with key only when special is set. Plain characters go through the later switches in
// do_key.
constexpr INT32 KEY_UP = 272, KEY_DOWN = 273, KEY_LEFT = 274, KEY_RIGHT = 275;
// Bits of the modifiers mask, tested with &, so Ctrl and Alt held together also match.
constexpr INT32 MOD_CTRL = 1, MOD_ALT = 4;

// The command hook is optional. Without one, an edit stays local and nothing is reported.
void send_command(c_obj_ui* obj, C_PCHAR call)
{
    if (obj_net_service.command_send)
        obj_net_service.command_send(obj, call);
}

// i wrapped into first .. first + n - 1 (first when n <= 0).
INT32 wrap(INT32 i, INT32 first, INT32 n)
{
    // A grid without selectable points ends here, which also keeps the modulo below from dividing
    // by zero.
    if (n <= 0)
        return first;
    // The subtraction is done in 64 bits so that an extreme index cannot overflow. The remainder
    // takes the sign of the dividend, hence the correction after it: wrap(0, 1, 4) gives -1, then
    // 3, and returns 4, the last of 1 .. 4.
    INT64 r = (static_cast<INT64>(i) - first) % n;
    if (r < 0)
        r += n;
    return static_cast<INT32>(r + first);
}

}  // namespace

// ------------------------------------------------------------ selection

void c_bdd_grid_adjustable::set_point_control_cur(INT32 iu, INT32 iv, bool send)
{
    // Without a control grid both sizes are 0 and the selection falls on the first index of each
    // range. No point need exist there, so code that reads the selected point checks its bounds
    // again.
    const INT32 nu = controls ? controls->width : 0, nv = controls ? controls->height : 0;
    // With Catmull-Rom every control point can be selected. Otherwise the outer ring is left out,
    // and a width of 6 allows 1 .. 4. draw_controls uses the same ranges, so the points drawn are
    // the ones that can be selected.
    if (catmull_effective) {
        iu = wrap(iu, 0, nu);
        iv = wrap(iv, 0, nv);
    } else {
        iu = wrap(iu, 1, nu - 2);
        iv = wrap(iv, 1, nv - 2);
    }
    // Compared after the wrap, so a request that lands on the present point neither rebinds the
    // rows nor sends a command.
    if (iu == cur_u && iv == cur_v)
        return;
    cur_u = ui_index_u = iu;
    cur_v = ui_index_v = iv;
    selection_changed = true;
    rebind_point_rows();
    // do_command passes false here, so a selection received from a peer is not sent out again. The
    // indices sent are the wrapped ones.
    if (send) {
        char call[96];
        std::snprintf(call, sizeof call, "do_command( \"set_point_control_cur( %d, %d)\" )", iu, iv);
        send_command(this, call);
    }
}

bool c_bdd_grid_adjustable::do_command(C_PCHAR text)
{
    if (text == nullptr)
        return false;
    INT32 dataset = 0, iu = 0, iv = 0;
    FLOAT32 p[3];
    // The pattern starts with the quote that opens the inner command in the text built by
    // set_ui_pos. Only a count of 6 is accepted, so p is never used partly filled. The closing
    // parenthesis comes after the last conversion and does not affect the count.
    if (std::sscanf(text, "\"set_control_point( %d, %d, %d, %f, %f, %f )", &dataset, &iu, &iv, &p[0], &p[1], &p[2]) ==
        6) {
        set_control_point(dataset, iu, iv, p);
        return true;
    }
    if (std::sscanf(text, "\"set_point_control_cur( %d, %d)", &iu, &iv) == 2) {
        set_point_control_cur(iu, iv, false);
        return true;
    }
    print_error("%s() unknown command %s", "c_bdd_grid_adjustable::do_command", text);
    return false;
}

bool c_bdd_grid_adjustable::enum_command(o_str* list)
{
    if (list == nullptr)
        return false;
    list->set("set_control_point( dataset, index_u, index_v, x,y,z )\nset_point_control_cur( index_u, index_v )\n");
    return true;
}

// ------------------------------------------------------------ keys

bool c_bdd_grid_adjustable::do_key(INT32 key, UINT8 special, INT32 modifiers, INT32, INT32)
{
    // Outside editing the module takes a single shortcut, Alt+Q, which shows or hides the control
    // net. Any other key returns false.
    if (!editing) {
        if (!special && (modifiers & MOD_ALT) && (key == 'Q' || key == 'q')) {
            ui_draw = !ui_draw;
            return true;
        }
        return false;
    }
    if (special) {
        // Arrows work only with no modifier at all. Moving past an end is fine, since
        // set_point_control_cur wraps the index to the other side.
        if (modifiers != 0)
            return false;
        switch (key) {
        case KEY_UP: set_point_control_cur(cur_u, cur_v + 1, true); return true;
        case KEY_DOWN: set_point_control_cur(cur_u, cur_v - 1, true); return true;
        case KEY_LEFT: set_point_control_cur(cur_u - 1, cur_v, true); return true;
        case KEY_RIGHT: set_point_control_cur(cur_u + 1, cur_v, true); return true;
        default: return false;
        }
    }
    // Here the case of the letter gives the direction: upper case adds a point, lower case removes
    // one, within CURVE_NB_MIN .. CURVE_NB_MAX. Other keys return false at once, so Ctrl+R does
    // not reach the grid reset below.
    if (modifiers & (MOD_CTRL | MOD_ALT)) {
        // The next update resamples the grid to the new size.
        switch (key) {
        case 'U': curve_nb_u = std::min(curve_nb_u + 1, CURVE_NB_MAX); return true;
        case 'V': curve_nb_v = std::min(curve_nb_v + 1, CURVE_NB_MAX); return true;
        case 'u': curve_nb_u = std::max(curve_nb_u - 1, CURVE_NB_MIN); return true;
        case 'v': curve_nb_v = std::max(curve_nb_v - 1, CURVE_NB_MIN); return true;
        default: return false;
        }
    }
    // Without modifiers the case does not matter. U leaves only u free by locking v, V does the
    // reverse, and F frees both. R only raises a flag; the grid is not touched here.
    switch (key) {
    case 'F':
    case 'f': ui_lock_u = ui_lock_v = false; return true;
    case 'R':
    case 'r': grid_reset_trig = true; return true;
    case 'U':
    case 'u':
        ui_lock_v = true;
        ui_lock_u = false;
        return true;
    case 'V':
    case 'v':
        ui_lock_u = true;
        ui_lock_v = false;
        return true;
    default: return false;
    }
}

// ------------------------------------------------------------ mouse

bool c_bdd_grid_adjustable::get_ui_pos(FLOAT32* x, FLOAT32* y)
{
    // The selection is checked against the edit grid itself, whose size can differ from the one it
    // was wrapped to. Points are stored row by row, three floats each: with a width of 5, point
    // (2, 1) starts at float 3 * (1 * 5 + 2) = 21.
    const FLOAT32* p = holds_points(edit) && cur_u < edit->width && cur_v < edit->height && cur_u >= 0 && cur_v >= 0
                           ? edit->points + 3 * (static_cast<INT64>(cur_v) * edit->width + cur_u)
                           : nullptr;
    if (p == nullptr)
        return false;
    // Not a plain read: it also records the start of the drag, which ui_mouse_move adds the motion
    // to and set_ui_pos mirrors around. Calling it in mid-drag would shift both.
    drag_start_x = *x = p[0];
    drag_start_y = *y = p[1];
    return true;
}

void c_bdd_grid_adjustable::set_ui_pos(FLOAT32 x, FLOAT32 y)
{
    if (!holds_points(edit) || cur_u < 0 || cur_v < 0 || cur_u >= edit->width || cur_v >= edit->height)
        return;
    const FLOAT32* p = edit->points + 3 * (static_cast<INT64>(cur_v) * edit->width + cur_u);
    // A locked direction takes the point's present coordinate in place of the requested one.
    if (ui_lock_u)
        x = p[0];
    if (ui_lock_v)
        y = p[1];
    // A flip mirrors the request around the start of the drag: from a start of 3, a request for 5
    // becomes 1.
    if (ui_flip_u)
        x = 2 * drag_start_x - x;
    if (ui_flip_v)
        y = 2 * drag_start_y - y;
    const FLOAT32 q[3] = {x, y, 0};
    set_control_point(current_dataset, cur_u, cur_v, q);
    char call[256];
    // The command repeats the values just applied locally, dataset included. Even two floats of
    // the largest size, about 47 characters each in %f, fit the buffer.
    std::snprintf(call, sizeof call, "do_command( \"set_control_point( %d, %d, %d, %f, %f, %f )\" )", current_dataset,
                  cur_u, cur_v, static_cast<double>(x), static_cast<double>(y), 0.0);
    send_command(this, call);
}

bool c_bdd_grid_adjustable::ui_mouse_down(FLOAT64& x, FLOAT64& y)
{
    // Cleared first, so that each failing return below leaves ui_mouse_move with nothing to do.
    dragging = false;
    FLOAT32 fx = 0, fy = 0;
    // get_ui_pos comes last, so the drag start is recorded only when the other conditions hold.
    // Its success also proves that edit and the selected indices are valid for the read below.
    if (!editing || camera_id == 0 || !get_ui_pos(&fx, &fy))
        return false;
    // The grabbed point placed through the axis order, and the mouse at its
    // depth: the drag moves the point by the mouse's motion at that depth.
    const FLOAT32* p = edit->points + 3 * (static_cast<INT64>(cur_v) * edit->width + cur_u);
    // A model_axis outside 0 .. 2 counts as 2, as in draw_controls, which keeps the write to
    // grab_world inside its three floats.
    const INT32 aw = model_axis >= 0 && model_axis <= 2 ? model_axis : 2;
    grab_world[axis_first] = p[0];
    grab_world[axis_second] = p[1];
    grab_world[aw] = p[2];
    if (bdd_edit_service.mouse_to_world == nullptr ||
        !bdd_edit_service.mouse_to_world(camera_id, grab_world, grab_mouse))
        return false;
    // The caller's coordinates are written only once the grab has succeeded.
    x = fx;
    y = fy;
    dragging = true;
    return true;
}

void c_bdd_grid_adjustable::ui_mouse_move()
{
    if (!dragging || !editing || camera_id == 0 || bdd_edit_service.mouse_to_world == nullptr)
        return;
    FLOAT32 m[3];
    // Uses the grab_world stored at the press, so both mouse positions are taken at the same
    // depth. A failure skips this move but does not end the drag.
    if (!bdd_edit_service.mouse_to_world(camera_id, grab_world, m))
        return;
    // The motion is measured from the press, not from the last move, so rounding does not build
    // up: a start of 3 with the mouse going from 10 to 10.5 gives 3.5.
    set_ui_pos(drag_start_x + (m[axis_first] - grab_mouse[axis_first]),
               drag_start_y + (m[axis_second] - grab_mouse[axis_second]));
}

// ------------------------------------------------------------ drawing

void c_bdd_grid_adjustable::draw()
{
    if (grid_draw)
        c_bdd_uvw::draw();
    if (!ui_draw)
        return;
    GOL::c_attrib_stack::push();
    const FLOAT32 none[3] = {0, 0, 0};
    draw_controls(1, none, ui_alpha);
    // The second, fainter net is drawn only when its scale or offset differs from the plain one;
    // otherwise it would lie exactly over the first.
    if (ui_size != 1 || ui_pos_u != 0 || ui_pos_v != 0 || ui_pos_axe != 0) {
        const FLOAT32 offset[3] = {ui_pos_u, ui_pos_v, ui_pos_axe};
        draw_controls(ui_size, offset, ui_alpha * 0.5f);
    }
    GOL::c_attrib_stack::pop();
}

void c_bdd_grid_adjustable::draw_controls(FLOAT32 scale, const FLOAT32* offset, FLOAT32 alpha)
{
    const c_grid_point3d* g = drawn;
    if (!holds_points(g))
        return;
    const INT32 nu = g->width, nv = g->height;
    const INT32 au = axis_first, av = axis_second, aw = model_axis >= 0 && model_axis <= 2 ? model_axis : 2;
    // A control point placed: scaled, through the axis order, offset.
    auto place = [&](INT32 i, INT32 j, FLOAT32* out) {
        const FLOAT32* p = g->points + 3 * (static_cast<INT64>(j) * nu + i);
        out[au] = scale * p[0] + offset[0];
        out[av] = scale * p[1] + offset[1];
        out[aw] = scale * p[2] + offset[2];
    };
    const bool selected = ui_draw_selected;
    // While selected drawing is on, the net is green and the current row, column and point are
    // red. Otherwise both colours are the same blue, so nothing stands out.
    const FLOAT32 net[3] = {0, selected ? 1.f : 0.f, selected ? 0.f : 1.f};
    const FLOAT32 high[3] = {selected ? 1.f : 0.f, 0, selected ? 0.f : 1.f};
    auto color = [&](const FLOAT32* c) { GOL::set_color(c[0], c[1], c[2], alpha); };
    const INT32 i0 = catmull_effective ? 0 : 1, i1 = catmull_effective ? nu - 1 : nu - 2;
    const INT32 j0 = catmull_effective ? 0 : 1, j1 = catmull_effective ? nv - 1 : nv - 2;

    if (ui_draw_point) {
        const bool picking = bdd_pick_service.in_pass && bdd_pick_service.in_pass();
        // Each pick hook is tested on its own before its call, as any of them may be unset.
        if (picking && bdd_pick_service.items_begin)
            bdd_pick_service.items_begin();
        for (INT32 j = j0; j <= j1; j++) {
            // Pick names are the grid indices plus one: the item is the row and the sub item the
            // column, so point u = 3, v = 0 is item 1, sub item 4.
            if (picking && bdd_pick_service.item_set)
                bdd_pick_service.item_set(j + 1);
            for (INT32 i = i0; i <= i1; i++) {
                if (picking && bdd_pick_service.sub_item_begin)
                    bdd_pick_service.sub_item_begin(i + 1, 2);
                FLOAT32 p[3];
                place(i, j, p);
                const bool cur = selected && i == cur_u && j == cur_v;
                color(cur ? high : net);
                // One glBegin per point keeps the pick and colour calls outside the primitive.
                qgl::glBegin(GL_POINTS);
                qgl::glVertex3fv(p);
                qgl::glEnd();
                if (cur) {
                    // The blinking cross: from nothing to half-size 0.5
                    // twice a second.
                    const FLOAT64 t = 2 * clock_seconds_since_start();
                    const FLOAT32 h = static_cast<FLOAT32>(0.5 * (t - std::floor(t)));
                    const FLOAT32 cross[12] = {p[0] - h, p[1] - h, p[2], p[0] + h, p[1] + h, p[2],
                                               p[0] - h, p[1] + h, p[2], p[0] + h, p[1] - h, p[2]};
                    if (GOL::vertex_call_avoid) {
                        // The array is a local, which is enough because glDrawArrays reads client
                        // memory before it returns. The client state is switched off again so that
                        // later draws do not use the stale pointer.
                        GOL::client_state(GL_VERTEX_ARRAY, true);
                        qgl::glVertexPointer(3, GL_FLOAT, 0, cross);
                        qgl::glDrawArrays(GL_LINES, 0, 4);
                        GOL::client_state(GL_VERTEX_ARRAY, false);
                    } else {
                        qgl::glBegin(GL_LINES);
                        for (INT32 k = 0; k < 4; k++)
                            qgl::glVertex3fv(cross + 3 * k);
                        qgl::glEnd();
                    }
                }
                if (picking && bdd_pick_service.sub_item_end)
                    bdd_pick_service.sub_item_end();
            }
        }
        if (picking && bdd_pick_service.items_end)
            bdd_pick_service.items_end();
    }

    // A segment of 21 vertices between c and c + 1 of a line of points
    // (pt(k) gives the k-th placed point).
    auto segment = [&](auto pt, INT32 c) {
        FLOAT32 a[3], b[3], p0[3], p3[3];
        pt(c, a);
        pt(c + 1, b);
        // Only the curved form reads one point before and one after the segment, so callers must
        // keep c between 1 and the count minus 3.
        if (catmull_effective) {
            pt(c - 1, p0);
            pt(c + 2, p3);
        }
        qgl::glBegin(GL_LINE_STRIP);
        for (INT32 s = 0; s <= 20; s++) {
            const FLOAT32 t = 0.05f * static_cast<FLOAT32>(s);
            FLOAT32 q[3];
            if (catmull_effective)
                catmull_rom_point(q, p0, a, b, p3, t);
            else
                for (INT32 k = 0; k < 3; k++)
                    q[k] = a[k] + t * (b[k] - a[k]);
            qgl::glVertex3fv(q);
        }
        qgl::glEnd();
    };
    // Four points are the fewest that give a segment with both outer neighbours. With nu = 6, c
    // runs 1 .. 3 and joins points 1 to 4; the end points only shape the curve.
    if (ui_draw_curve && nu >= 4 && nv >= 4) {
        for (INT32 j = j0; j <= j1; j++) {
            color(selected && j == cur_v ? high : net);
            auto pt = [&](INT32 k, FLOAT32* out) { place(k, j, out); };
            for (INT32 c = 1; c <= nu - 3; c++)
                segment(pt, c);
        }
        for (INT32 i = i0; i <= i1; i++) {
            color(selected && i == cur_u ? high : net);
            auto pt = [&](INT32 k, FLOAT32* out) { place(i, k, out); };
            for (INT32 r = 1; r <= nv - 3; r++)
                segment(pt, r);
        }
    }
    if (catmull_effective && ui_tgn_size != 0 && nu >= 3 && nv >= 3) {
        // Each arm is a quarter of the vector between the two neighbours, times ui_tgn_size. With
        // neighbours at 0 and 4, a point at 2 and size 1, the arms reach 3 and 1.
        const FLOAT32 f = 0.25f * ui_tgn_size;
        auto tangent = [&](const FLOAT32* prev, const FLOAT32* p, const FLOAT32* next) {
            FLOAT32 t[3], a[3], b[3];
            for (INT32 k = 0; k < 3; k++) {
                t[k] = (next[k] - prev[k]) * f;
                a[k] = p[k] + t[k];
                b[k] = p[k] - t[k];
            }
            qgl::glBegin(GL_LINE_STRIP);
            qgl::glVertex3fv(p);
            qgl::glVertex3fv(a);
            qgl::glEnd();
            qgl::glBegin(GL_LINE_STRIP);
            qgl::glVertex3fv(p);
            qgl::glVertex3fv(b);
            qgl::glEnd();
        };
        FLOAT32 p0[3], p1[3], p2[3];
        for (INT32 j = 0; j < nv; j++) {
            color(selected && j == cur_v ? high : net);
            // The end points have a neighbour on one side only, so they get no tangent along this
            // direction.
            for (INT32 c = 1; c <= nu - 2; c++) {
                place(c - 1, j, p0), place(c, j, p1), place(c + 1, j, p2);
                tangent(p0, p1, p2);
            }
        }
        for (INT32 i = 0; i < nu; i++) {
            color(selected && i == cur_u ? high : net);
            for (INT32 r = 1; r <= nv - 2; r++) {
                place(i, r - 1, p0), place(i, r, p1), place(i, r + 1, p2);
                tangent(p0, p1, p2);
            }
        }
    }
}
