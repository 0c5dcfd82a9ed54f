// Mouse, selection and camera handling: clicks on the parameter list, drags,
// camera editing, the wheel and the position values scripts and traxs read.
// View thread only.
#include "app/input/mouse.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/action.h"
#include "app/app_settings.h"
#include "app/input/event.h"
#include "app/thread/frame_display.h"
#include "app/input/keyboard.h"
#include "app/input/param_activate.h"
#include "app/registrations.h"
#include "app/sysutils.h"
#include "base/clock.h"
#include "base/print.h"
#include "object/obj_ui.h"
#include "platform/system_window.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/param_list.h"
#include "ui/dadozidi.h"
#include "files/ui_settings.h"

// Turns queued mouse events into clicks, drags and wheel steps on the parameter list, the edit
// modules and the camera. ui::mouse_do handles presses and releases at once, while
// ui::mouse_move_do records the position and sets a flag; mouse_frame_update then advances the
// drag once per frame. A drag needs move_type set first, then mouse_drag_start to load the start
// values, mouse_drag_step to add motion to ui_value_x and ui_value_y, mouse_drag_apply to write
// them to the target, and mouse_drag_end to reset. The services in ui_input_service may be null
// and are tested before use.
ui_input_services ui_input_service;
ui_overlay_rec ui_overlay;
FLOAT32 camera_rotation_step = 3.0f;
FLOAT32 camera_translation_step = 0.1f;
mouse_record mouse_state;
mouse_drag_rec mouse_drag;
// While true, move_type_set turns every requested mode into MOVE_NONE, so new drags change
// nothing.
bool mouse_grabbed = false;

namespace {

constexpr double PI = 3.14159265358979323846;
// The times of a button never pressed lie far back, so that a first press is
// never a double click.
constexpr FLOAT32 TIME_NEVER = -1.0e6f;

// How strongly a mode reacts to motion: mouse_drag_step multiplies the pixels by factor and by the
// sensitivity found at the index. An index of -1 makes the product 0. The rows are looked up by
// move_type, so their order must follow the MOVE_ constants.
struct move_mode_rec {
    C_PCHAR name;
    double factor;
    INT32 sensitivity;  // index in mouse_sensitivity_by_mode, -1 none
};

// Modes 9 and 10 move like 6 and 4; 11 and 12 become 5 and 7 on the first
// motion.
const move_mode_rec move_modes[MOVE_TYPE_NB] = {
    {"none", 0.0, -1},
    {"rotate", 0.001, 0},
    {"scale", 0.008, 1},
    {"translate", 0.004, 2},
    {"map scale", 0.001, 3},
    {"param", 1.0, 4},
    {"move dolly", 0.001, 5},
    {"scroll param", 1.0, 6},
    {"bdd do", 0.01, 7},
    {"ortho", 0.001, 5},
    {"map move origin", 0.001, 3},
    {"param confirm waiting", 1.0, 4},
    {"scroll param confirm waiting", 1.0, 6},
};

// The camera modes that glide towards their target. mouse_drag_apply smooths them, and
// mouse_frame_update keeps stepping them after the mouse has stopped.
bool smoothed_mode(UINT32 mode)
{
    return mode == MOVE_ROTATE || mode == MOVE_SCALE || mode == MOVE_TRANSLATE || mode == MOVE_DOLLY ||
           mode == MOVE_ORTHO;
}

bool action(INT32 n)
{
    return do_action(n);
}

double now_seconds()
{
    return program_seconds_since_start();
}

// Records a position that changed, with the time of the change.
void record_position(INT32 x, INT32 y)
{
    mouse_note_pos(mouse_state, x, y);
}

void set_cursor_kind(INT32 kind)
{
    cursor_type_requested = kind;
}

ui_map_ref map_node()
{
    // Without the service the result is an empty reference; callers test the scale or offset
    // pointer before they use it.
    return ui_input_service.map_node ? ui_input_service.map_node() : ui_map_ref{};
}

// The module under the mouse: the first of the UI-edit list, last
// registered first, that reports the point over it.
ui_edit_module* module_under(INT32 x, INT32 y)
{
    // Works on a copy, so a module that changes the registration list from is_mouse_over does not
    // invalidate the iterators.
    const std::vector<ui_edit_module*> list = ui_edit_modules();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it && (*it)->is_mouse_over(x, y))
            return *it;
    return nullptr;
}

// Clearing the pointer afterwards makes a second call do nothing, so the several paths that end a
// drag can each call this.
void end_module_drag()
{
    if (mouse_drag.module) {
        mouse_drag.module->drag_end(mouse_drag.x0, mouse_drag.y0);
        mouse_drag.module = nullptr;
    }
}

// The list column and row under a point (the header band lies at rows -2
// and above).
void list_cell(INT32 x, INT32 y, INT32& column, INT32& row)
{
    const ui_overlay_rec& o = ui_overlay;
    const double cw = overlay_char_width * 1.2;
    const double ch = overlay_char_height;
    // Columns count from 1: with cw = 12 and list_x = 0, x = 30 gives floor(2.5) + 1 = 3. Points
    // left of the list give 0 or less. floor is needed because a plain cast would round negative
    // values towards zero.
    column = cw > 0 ? static_cast<INT32>(std::floor((x - o.list_x) / cw)) + 1 : 0;
    // The list is measured from the bottom of the window and y from the top, so y is flipped
    // before the two are compared.
    const double top = o.list_y + o.list_height;
    const double from_bottom = static_cast<double>(window_client_height()) - y;
    // With ch = 10, top = 500, no scrolling and a window 600 high, y = 105 lies 495 from the
    // bottom and gives floor(-0.5) - 1 = -2, the header band. y = 115 gives floor(0.5) - 1 = -1.
    row = ch > 0 ? static_cast<INT32>(std::floor((top - from_bottom - ch) / ch + param_list.scroll_line)) - 1 : 0;
}

INT32 list_line_at(INT32 x, INT32 y)
{
    return ui_input_service.list_line_at ? ui_input_service.list_line_at(x, y) : -1;
}

bool list_contains(INT32 x, INT32 y)
{
    return ui_input_service.list_contains ? ui_input_service.list_contains(x, y) : false;
}

// Clamps at 0 but sets no upper limit. The fraction stays in scroll and the whole line goes to
// scroll_line: 2.7 stores 2.7 and 2. Storing both here keeps them in step.
void list_scroll_set(double position)
{
    const double p = position > 0 ? position : 0;
    param_list.scroll = static_cast<FLOAT32>(p);
    param_list.scroll_line = static_cast<INT32>(p);
}

// The object that a parameter of the list designates: the object a link
// parameter names (through the object table), else the object of its first
// connection; a plain parameter designates its owner.
c_obj_ui* designated_object(c_param* p)
{
    if (p == nullptr)
        return nullptr;
    if (p->more) {
        if (c_obj_ui* linked = p->more->get_attached_obj())
            return linked;
        if (c_obj_ui* connected = p->more->get_obj())
            return connected;
    }
    return p->get_obj();
}

// Tries the targets in a fixed order: header band, parameter list, double-click picking, then the
// module under the mouse. The header and the open list return whatever happens inside them, so a
// press there does not reach picking or a module.
void left_press(INT32 x, INT32 y, bool twice, INT32 m)
{
    INT32 c = 0, r = 0;
    list_cell(x, y, c, r);
    // Forgets the line of an earlier press; otherwise the release of this one could expand or
    // close a parameter that was not pressed.
    mouse_drag.press_line = -1;
    const INT32 zone = overlay_pref.character_zone;
    if (r <= -2 && c <= zone) {
        // The zone test also protects the division below from a zero divisor.
        if (!edit || zone <= 0)
            return;
        // Splits the header into 15 slots counted from 1. With zone = 75, column 20 gives 20 * 15
        // / 75 + 1 = 5. Column 75 itself gives 16, which matches no slot.
        const INT32 z = c * 15 / zone + 1;
        if (z == 1)
            action(165);
        else if (z == 2)
            action(166);
        else if (z == 3)
            action(167);
        else if (z >= 4 && z <= 15 && list_contains(x, y)) {
            print_good_news("simulate a F%d", z - 3);
            // Slot 4 is F1 and slot 15 is F12, so slot 5 sends KEY_F1 + 1, the F2 key. This relies
            // on the function key codes being consecutive.
            c_keyboard::process_special(KEY_F1 + z - 4, 0, x, y);
        }
        return;
    }
    if (param_list_menu_on) {
        const INT32 line = list_line_at(x, y);
        print_debug("line col : %d %d", line, c);
        if (line == -1) {
            action(c < 16 ? 75 : 4);
        } else if (line == 0) {
            if (c >= 1 && c <= 4)
                action(72);
            else if (c >= 5 && c <= 8)
                action(69);
            else if (c >= 9 && c <= 12)
                action(66);
            else
                action(9);
        } else if (line >= 1) {
            // The first three columns serve as a scroll handle: the press starts a list scroll and
            // leaves the focus alone.
            if (c <= 3) {
                mouse_middle_scroll();
                return;
            }
            // The focus parameter is read only after param_list_set_line has succeeded. After a
            // failure it could belong to another line, so the press is treated as a scroll.
            c_param* p = param_list_set_line(line) ? param_focus.focus_param : nullptr;
            if (p == nullptr || !edit) {
                mouse_middle_scroll();
                return;
            }
            if (m & KEY_MODIFIER_CTRL) {
                action(124);
                return;
            }
            // Kept for release, which expands or closes the parameter if the drag is still waiting
            // for its first motion by then.
            mouse_drag.press_line = line;
            mouse_left_confirm();
            c_obj_ui* obj = designated_object(p);
            // A double click first tries to open the parameter; if param_activate refuses, the
            // focus moves to the designated object instead. A single click shows that object, if
            // there is one.
            if (twice) {
                if (!param_activate(p, param_action::Open))
                    param_focus_set(obj, p);
            } else if (obj) {
                obj->become_ui();
            }
        }
        return;
    }
    if (edit && twice) {
        ui_picking* picking = ui_input_service.picking ? ui_input_service.picking() : nullptr;
        if (picking && picking->double_click_picking) {
            picking->set_active(true);
            picking->pick(x, y);
            return;
        }
    }
    if (ui_edit_module* module = module_under(x, y)) {
        // Must be set before mouse_left_module, because the drag it starts takes its start values
        // from this module.
        mouse_drag.module = module;
        mouse_left_module();
    }
}

// With the list open, a plain press scrolls and a double press returns to the top, while modifiers
// act on the focus. With the list closed, the button belongs to the camera and needs edit mode.
void middle_press(bool twice, INT32 m)
{
    if (param_list_menu_on) {
        // Keeps just the three modifiers used here, so another bit in m does not stop a press from
        // counting as plain.
        const UINT32 mods = static_cast<UINT32>(m) & (KEY_MODIFIER_CTRL | KEY_MODIFIER_SHIFT | KEY_MODIFIER_ALT);
        if (mods == 0) {
            if (twice)
                list_scroll_set(0);
            else
                mouse_middle_scroll();
            return;
        }
        if (mods & KEY_MODIFIER_ALT)
            param_focus_toggle_mark();
        // Shift and Ctrl are tested separately, so holding both runs both toggles after the object
        // has been attached.
        if (mods & (KEY_MODIFIER_SHIFT | KEY_MODIFIER_CTRL)) {
            if (c_obj_ui* listed = param_focus.list_obj)
                listed->param_attach();
            if (mods & KEY_MODIFIER_SHIFT)
                param_focus_menu_toggle_out();
            if (mods & KEY_MODIFIER_CTRL)
                param_focus_menu_toggle_in();
        }
        return;
    }
    if (edit) {
        // With camera editing allowed this may select rotation or translation. It has to come
        // first, because mouse_drag_start picks its start values by move_type.
        mouse_camera_button(MOUSE_BUTTON_MIDDLE);
        mouse_drag_start();
    }
}

// Offers the step to one receiver at a time: the open list, then the module under the mouse, then
// the camera being edited, and last a one-step drag.
void wheel(INT32 x, INT32 y, INT32 button, INT32 m)
{
    // Wheel up is negative, so it moves the list towards its first line.
    const double raw = button == MOUSE_BUTTON_WHEEL_UP ? -120.0 : 120.0;
    const double w = raw / 120.0 * mouse_wheel_factor;
    print_verbose("Mouse Wheel %f", w);
    if (param_list_menu_on) {
        // Ctrl gives 2 and Ctrl with Alt gives 4; without Shift the factor is inverted. If w is 3,
        // Ctrl scrolls 1.5, cut to 1 line, and Ctrl with Shift scrolls 6.
        double f = (m & KEY_MODIFIER_CTRL) ? ((m & KEY_MODIFIER_ALT) ? 4.0 : 2.0) : 1.0;
        if (!(m & KEY_MODIFIER_SHIFT))
            f = 1.0 / f;
        INT32 n = static_cast<INT32>(f * w);
        // A small factor would be cut to 0 and the wheel would seem dead, so a notch moves at
        // least one line in its own direction.
        if (n == 0)
            n = raw < 0 ? -1 : 1;
        list_scroll_set(n + static_cast<double>(param_list.scroll));
        return;
    }
    if (!edit)
        return;
    const double w2 = w * mouse_speed_factor();
    // Alt skips the module, so the camera can be reached even with the mouse over one. A module
    // that returns false also lets the step through.
    if (!(m & KEY_MODIFIER_ALT)) {
        ui_edit_module* module = module_under(x, y);
        if (module && module->wheel(w2))
            return;
    }
    if (camera_editing) {
        if (ui_camera* cam = ui_cam_get_unlocked()) {
            // A proportional step: w2 = 2 multiplies the distance, or the size in an orthographic
            // view, by 1.02, so the change feels alike near and far.
            const FLOAT32 scale = static_cast<FLOAT32>(1.0 + 0.01 * w2);
            if (cam->pose.perspective)
                cam->pose.tra[2] *= scale;
            else
                cam->pose.ortho_size *= scale;
        }
        return;
    }
    mouse_camera_button(button);
    // Plays a whole drag within one notch: the start loads the present values, the notch is added
    // to Y, apply writes the result in the current mode, and the end resets the mode.
    mouse_drag_start();
    ui_value_y = static_cast<FLOAT32>(ui_value_y + w2 * 0.001);
    mouse_drag_apply();
    mouse_drag_end();
}

void release(INT32 x, INT32 y, INT32 button)
{
    // While the camera is edited, releasing left keeps the pose and releasing right restores the
    // backup. Releasing middle goes back to rotation.
    if (camera_editing) {
        if (button == MOUSE_BUTTON_LEFT) {
            camera_edit_end(false);
        } else if (button == MOUSE_BUTTON_MIDDLE) {
            // The old drag ends first because ending sets the mode to MOVE_NONE; after
            // mouse_left_rotation it would wipe out the new mode.
            mouse_drag_end();
            mouse_left_rotation();
            mouse_drag_start();
        } else if (button == MOUSE_BUTTON_RIGHT) {
            camera_edit_end(true);
        }
        return;
    }
    if (button == MOUSE_BUTTON_LEFT) {
        // A click without motion on a parameter line, or on the scroll
        // column, opens or closes the hovered parameter.
        if ((mouse_drag.press_line > 0 && move_type == MOVE_PARAM_CONFIRM) || move_type == MOVE_SCROLL_CONFIRM)
            c_param::flip_expand_all(param_focus.param_focus_menu);
        // Comes after the test above, since ending the drag resets the move_type that the test
        // reads.
        mouse_drag_end();
    } else if (button == MOUSE_BUTTON_MIDDLE) {
        // Counts as a click if the horizontal and vertical distances from the start add up to at
        // most 4 pixels: 3 and 1 pass, 3 and 2 do not.
        if (std::abs(x - mouse_start_x) + std::abs(y - mouse_start_y) <= 4)
            c_param::flip_expand_all(param_focus.param_focus_menu);
        mouse_drag_end();
    }
}

// Remembers the pose as the drag left it, so mouse_frame_update can tell when something else has
// moved the camera.
void camera_pose_snapshot(ui_camera* cam)
{
    if (cam)
        mouse_drag.snapshot = cam->pose;
}

// The UI camera without messages, none when it is locked.
ui_camera* cam_quiet_unlocked()
{
    // Used on the paths that run each frame, where ui_cam_get_unlocked would repeat its error
    // message for as long as the camera is locked.
    ui_camera* cam = ui_cam_get();
    return (cam && !cam->ui_lock) ? cam : nullptr;
}

// move_left_type and the label keep the chosen mode even when the mouse is grabbed and move_type
// itself becomes MOVE_NONE. A null switch_text suppresses the printed line.
void set_left_mode(UINT32 left_type, C_PCHAR label, C_PCHAR switch_text)
{
    move_left_type = left_type;
    mouse_move_label.set(label);
    if (switch_text)
        print_switch("Left mouse button", "%s", switch_text);
    move_type_set(move_left_type);
}

// Every frame: the modifiers and the cursor's positions from one look at
// the pointer (each look is a round trip to the X server).
void frame_key_modifiers()
{
    UINT32 keys = 0;
    // If the pointer cannot be read, the modifiers are fetched separately, so they stay current
    // without a cursor position.
    if (cursor_and_modifiers_update(keys))
        update_key_modifiers_from(keys);
    else
        update_key_modifiers();
}

}  // namespace

// ---------------------------------------------------------------- neighbours

namespace {

// Neither less nor greater: a NaN row reads as unchanged.
bool same_value(FLOAT32 a, FLOAT32 b)
{
    return !(a < b) && !(a > b);
}

}  // namespace

// A NaN in the pose counts as equal to itself here. With the plain operator it would differ from
// its own snapshot every frame, and mouse_frame_update would keep restarting the drag.
bool ui_camera_pose::operator==(const ui_camera_pose& o) const
{
    for (INT32 i = 0; i < 3; i++)
        if (!same_value(tra[i], o.tra[i]) || !same_value(rot[i], o.rot[i]))
            return false;
    return same_value(ortho_size, o.ortho_size) && perspective == o.perspective && same_value(focal, o.focal);
}

std::vector<ui_edit_module*>& ui_edit_modules()
{
    // Built on first use, so a module that registers during static initialisation finds a
    // constructed list.
    static std::vector<ui_edit_module*> list;
    return list;
}

ui_camera* ui_cam_get()
{
    return ui_input_service.ui_cam ? ui_input_service.ui_cam() : nullptr;
}

// For actions the user has just asked for: it prints why the camera cannot be used. Callers must
// still test for null.
ui_camera* ui_cam_get_unlocked()
{
    ui_camera* cam = ui_cam_get();
    if (cam == nullptr) {
        print_error("No ui cam, can't use it");
        return nullptr;
    }
    if (cam->ui_lock) {
        print_error("Ui cam is locked, can't use it : %s", cam->description());
        return nullptr;
    }
    return cam;
}

INT32 window_client_height()
{
    // 0 until a render area exists; callers use this height to flip y.
    return render_area ? render_area->height : 0;
}

C_PCHAR move_type_name(UINT32 mode)
{
    // mode is unsigned, so the one comparison covers the whole range; an unknown mode gives an
    // empty string.
    return mode < MOVE_TYPE_NB ? move_modes[mode].name : "";
}

mouse_record::mouse_record()
{
    for (INT32 i = 0; i < MOUSE_BUTTON_NB; i++) {
        press_time[i] = TIME_NEVER;
        release_time[i] = TIME_NEVER;
    }
}

// ---------------------------------------------------------------- events

namespace ui {

// Both ends of the interval count, and a negative difference does not. With an interval of 0.3,
// presses at 10.0 and 10.2 form a double click. A button not yet pressed holds TIME_NEVER, which
// leaves a difference of about a million seconds.
bool is_double(double t, double t0)
{
    const double d = t - t0;
    return d >= 0 && d <= mouse_click_double_interval;
}

void set_but_state(INT32 button, INT32 state)
{
    // A state other than DOWN clears the flag.
    const bool down = state == MOUSE_STATE_DOWN;
    switch (button) {
    case MOUSE_BUTTON_LEFT: mouse_button_left = down; break;
    case MOUSE_BUTTON_MIDDLE: mouse_button_middle = down; break;
    case MOUSE_BUTTON_RIGHT: mouse_button_right = down; break;
    case MOUSE_BUTTON_WHEEL_UP: mouse_wheel_up = down; break;
    case MOUSE_BUTTON_WHEEL_DOWN: mouse_wheel_down = down; break;
    // These four share one array indexed from MOUSE_BUTTON_SCROLL_LEFT, so their constants must
    // stay consecutive.
    case MOUSE_BUTTON_SCROLL_LEFT:
    case MOUSE_BUTTON_SCROLL_RIGHT:
    case MOUSE_BUTTON_X:
    case MOUSE_BUTTON_Y: mouse_state.extra_button[button - MOUSE_BUTTON_SCROLL_LEFT] = down; break;
    default: print_debug("%s() %d don't represent a valid mouse button", "ui::set_but_state", button); break;
    }
}

// Brings the button flags and position up to date first, then lets the press or release handler
// act on them, and finally offers the event to the touch queue.
void mouse_do(const c_event_mouse& event)
{
    const INT32 x = event.values[0];
    const INT32 y = event.values[1];
    const INT32 b = event.values[2];
    const INT32 s = event.values[3];
    // The modifiers come from the state refreshed each frame, not from the event.
    const INT32 m = static_cast<INT32>(key_modifiers);

    set_but_state(b, s);
    if (verbose_mouse) {
        if ((b == MOUSE_BUTTON_WHEEL_UP || b == MOUSE_BUTTON_WHEEL_DOWN) && s == MOUSE_STATE_DOWN)
            print_verbose("%s() MouseEvent %s %d, at xy %d %d", "ui::mouse_do", mouse_button_name(b),
                          b == MOUSE_BUTTON_WHEEL_UP ? -120 : 120, x, y);
        else
            print_verbose("%s() MouseEvent %s %s, at xy %d %d", "ui::mouse_do", mouse_button_name(b),
                          mouse_button_state_name(s), x, y);
    }
    // Must come before the dispatch, because a drag starts from mouse_state. Releases and
    // right-button events leave the recorded position alone.
    if (s != MOUSE_STATE_UP && b != MOUSE_BUTTON_RIGHT)
        record_position(x, y);

    const double now = now_seconds();
    // Guards the arrays indexed by button below.
    const bool valid_button = b >= 0 && b < MOUSE_BUTTON_NB;
    if (valid_button)
        mouse_state.down[b] = s == MOUSE_STATE_DOWN ? 1 : 0;

    if (s == MOUSE_STATE_DOWN) {
        bool twice = false;
        if (valid_button) {
            // Compared before the new time is stored. As the time is stored after a double click
            // too, a quick third press again counts as double.
            twice = is_double(now, mouse_state.press_time[b]);
            mouse_state.press_time[b] = static_cast<FLOAT32>(now);
        }
        if (twice && verbose_mouse)
            print_verbose("%s() this is a double click", "ui::mouse_do");
        switch (b) {
        case MOUSE_BUTTON_LEFT: left_press(x, y, twice, m); break;
        case MOUSE_BUTTON_MIDDLE: middle_press(twice, m); break;
        case MOUSE_BUTTON_WHEEL_UP:
        case MOUSE_BUTTON_WHEEL_DOWN: wheel(x, y, b, m); break;
        default: break;
        }
    } else if (s == MOUSE_STATE_UP) {
        release(x, y, b);
        if (valid_button)
            mouse_state.release_time[b] = static_cast<FLOAT32>(now);
    } else {
        debug_break("%s() called with state %d : not mouse::UP OR mouse::DOWN  ?", "ui::mouse_do", s);
    }

    // Read after the dispatch, so it shows what the click has started. A click that began a module
    // drag or a parameter or scroll wait is kept from the touch queue.
    const UINT32 mode = move_type;
    if (mode != MOVE_PARAM && mode != MOVE_BDD && mode != MOVE_PARAM_CONFIRM && mode != MOVE_SCROLL_CONFIRM &&
        ui_input_service.touch_queue_append)
        ui_input_service.touch_queue_append(event);
}

// Leaves the drag itself to mouse_frame_update, so several motions within a frame become a single
// step. Passive motion moves a drag only during camera editing.
void mouse_move_do(INT32 x, INT32 y, bool passive)
{
    if (verbose_callback_mouse_move)
        print_verbose("Mouse%sMoveEvent at xy %d %d", passive ? "Passive" : "", x, y);
    record_position(x, y);
    cursor_set();
    if (!passive || camera_editing)
        mouse_drag.moved = true;
}

}  // namespace ui

// ---------------------------------------------------------------- frame

void mouse_frame_update()
{
    // The look at the pointer for the modifiers may already have brought the position this frame;
    // the test saves a second round trip to the server.
    if (!cursor_position_taken())
        cursor_position_update();
    // Clears a camera mode left over after camera editing was switched off. The range test relies
    // on MOVE_ROTATE, MOVE_SCALE and MOVE_TRANSLATE being consecutive.
    if (!camera_edit && move_left_type >= MOVE_ROTATE && move_left_type <= MOVE_TRANSLATE) {
        move_left_type = MOVE_NONE;
        mouse_move_label.set("");
        move_type_set(MOVE_NONE);
    }
    ui_camera* cam = cam_quiet_unlocked();
    mouse_drag_rec& d = mouse_drag;
    if (d.moved) {
        if (d.in_progress && cam && cam->pose != d.snapshot) {
            // Someone else moved the camera: the drag starts again from there.
            end_module_drag();
            set_cursor_kind(MOUSE_CURSOR_IDLE);
            if (mouse_grabbed)
                move_type = MOVE_NONE;
            // Reloads the start values from the changed pose; without this the next step would
            // pull the camera back to where the drag had it.
            mouse_drag_start();
            d.in_progress = true;
        }
        mouse_drag_step();
        // A smoothed drag stays active until the applied value is within 0.0001 of the target on
        // both axes, so the camera glides to rest after the last motion. Other modes wait for the
        // next motion.
        if (smoothed_mode(move_type)) {
            if (std::fabs(ui_value_x - d.prev_x) <= 0.0001f && std::fabs(ui_value_y - d.prev_y) <= 0.0001f)
                d.moved = false;
        } else {
            d.moved = false;
        }
    }
    // Must follow the step, which measures motion as the difference between mouse_state and this
    // previous position.
    mouse_x = mouse_state.x;
    mouse_y = mouse_state.y;
    const ui_overlay_rec& o = ui_overlay;
    // The position as a fraction of the focus rectangle, 0 when that rectangle has no size.
    mouse_focus_x = o.focus_width != 0 ? (mouse_x - o.focus_x) / o.focus_width : 0.0f;
    mouse_focus_y = o.focus_height != 0 ? (mouse_y - o.focus_y) / o.focus_height : 0.0f;
    mouse_menu_update();
    if (cam && cam->flying) {
        ui_ship_camera* ship = ui_input_service.ship_cam ? ui_input_service.ship_cam() : nullptr;
        if (ship && ship->active)
            ship->step();
    }
}

// Without Ctrl the factor is 1. With value 4, Ctrl gives 0.25 and Ctrl with Shift gives 4; adding
// Alt squares the value first, giving 0.0625 and 16. A value of 0 stays 0 and is not inverted.
FLOAT32 mouse_modifier_factor(FLOAT32 value)
{
    const UINT32 m = key_modifiers;
    if (!(m & KEY_MODIFIER_CTRL))
        return 1.0f;
    FLOAT32 v = value;
    if (m & KEY_MODIFIER_ALT)
        v *= v;
    if (!(m & KEY_MODIFIER_SHIFT) && v != 0)
        v = 1.0f / v;
    return v;
}

FLOAT32 mouse_speed_factor()
{
    return mouse_sensitivity * mouse_modifier_factor(mouse_multiplier);
}

void mouse_verbose_toggle()
{
    mouse_verbose_set(!verbose_mouse);
}

void mouse_verbose_set(bool on)
{
    verbose_mouse = on;
    print_switch("Verbose Mouse", "%s", on ? "On." : "Off.");
}

void mouse_verbose_grabbed_set(bool on)
{
    // Only the flag changes here; a drag mode already set stays until move_type_set runs again or
    // the drag restarts.
    mouse_grabbed = on;
    if (verbose_mouse)
        print_switch("Verbose Mouse Grabbed", "%s", on ? "On." : "Off.");
}

void mouse_note_pos(mouse_record& record, INT32 x, INT32 y)
{
    // An unchanged position returns early, so repeated reports do not count as fresh motion in
    // mouse_last_motion_time.
    if (x == record.x && y == record.y)
        return;
    mouse_last_motion_time = program_seconds_since_start();
    record.x = x;
    record.y = y;
}

bool mouse_set_cursor_pos(mouse_record& record, INT32 x, INT32 y)
{
    // Recorded before the pointer is moved, so mouse_state holds the new position even if the call
    // below returns false.
    mouse_note_pos(record, x, y);
    return system_pointer_set(x, y);
}

void mouse_get_pos(INT32* x, INT32* y)
{
    if (x)
        *x = mouse_state.x;
    if (y)
        *y = mouse_state.y;
}

// ---------------------------------------------------------------- drags

void mouse_drag_start()
{
    // Takes the present position as origin, loads the current value of whatever move_type controls
    // into x0 and y0, and applies it once without motion. move_type must therefore be set before
    // the call.
    mouse_drag_rec& d = mouse_drag;
    mouse_x = mouse_state.x;
    mouse_y = mouse_state.y;
    mouse_start_x = mouse_x;
    mouse_start_y = mouse_y;
    mouse_focus_start_x = mouse_focus_x;
    mouse_focus_start_y = mouse_focus_y;
    d.angle_start = 0;
    // The relative updates of a flying camera use dx and dy; cleared, they add nothing when the
    // start is applied below.
    d.dx = 0;
    d.dy = 0;
    // Modes react from the first pixel unless their case below sets this to false and so asks for
    // a deliberate motion.
    d.first_motion_done = true;
    ui_camera* cam = ui_cam_get_unlocked();
    switch (move_type) {
    case MOVE_ROTATE:
        if (cam) {
            d.x0 = cam->pose.rot[1];
            d.y0 = cam->pose.rot[0];
        }
        set_cursor_kind(MOUSE_CURSOR_DRAG);
        break;
    case MOVE_SCALE:
        if (cam) {
            d.x0 = cam->drag_scale[0];
            d.y0 = cam->drag_scale[1];
        }
        set_cursor_kind(MOUSE_CURSOR_DRAG);
        break;
    case MOVE_TRANSLATE:
        // The vertical offset is negated here and again in mouse_drag_apply, so the first apply
        // gives back the value it started from. A flying camera moves by differences and needs no
        // start value.
        if (cam && !cam->flying) {
            d.x0 = cam->screen_offset[0];
            d.y0 = -cam->screen_offset[1];
        }
        set_cursor_kind(MOUSE_CURSOR_DRAG);
        break;
    case MOVE_MAP_SCALE:
    case MOVE_MAP_ORIGIN: {
        const ui_map_ref map = map_node();
        const FLOAT32* pair = move_type == MOVE_MAP_SCALE ? map.scale : map.offset;
        if (pair) {
            d.x0 = pair[0];
            d.y0 = pair[1];
        }
        set_cursor_kind(MOUSE_CURSOR_DRAG);
        break;
    }
    case MOVE_DOLLY:
        if (cam) {
            // The distance is kept as a share of the clipping depth: with depth 100 and tra[2] =
            // -20, x0 is -0.2, and apply multiplies it back to -20. A depth of 0 gives 0 and
            // avoids the division.
            const double depth = cam->clip_far_perspective - cam->clip_close_perspective;
            d.x0 = depth != 0 ? cam->pose.tra[2] / depth : 0;
            d.y0 = 0;
        }
        set_cursor_kind(MOUSE_CURSOR_DRAG);
        break;
    case MOVE_SCROLL_PARAM:
    case MOVE_SCROLL_CONFIRM:
        d.x0 = 0;
        d.y0 = param_list.scroll;
        d.first_motion_done = false;
        set_cursor_kind(MOUSE_CURSOR_SCROLL);
        break;
    case MOVE_BDD:
        if (d.module == nullptr || !d.module->drag_start(&d.x0, &d.y0)) {
            // The module refused the drag, so it is cleared before mouse_drag_end, which would
            // otherwise send it a drag_end without a start.
            d.module = nullptr;
            mouse_drag_end();
            return;
        }
        // Stored with the sign turned; mouse_drag_apply passes -Y, so the module gets back the
        // value it supplied.
        d.y0 = -d.y0;
        set_cursor_kind(MOUSE_CURSOR_DRAG);
        break;
    case MOVE_ORTHO:
        if (cam) {
            const double depth = cam->clip_close_ortho - cam->clip_far_ortho;
            d.x0 = depth != 0 ? cam->pose.ortho_size / depth : 0;
            d.y0 = 0;
        }
        set_cursor_kind(MOUSE_CURSOR_DRAG);
        break;
    case MOVE_PARAM_CONFIRM: {
        c_param* p = param_focus.focus_param;
        d.slider_turn = false;
        // A boolean whose name ends in "_trig" acts as a push button: the press sets it to true
        // and the drag ends at once, before in_progress is set.
        if (p && p->get_type() == param_type::Bool && std::string_view(p->get_name()).ends_with("_trig")) {
            p->set_value_num_from_bool(true);
            mouse_drag_end();
            return;
        }
        if (p) {
            const UINT32 kind = p->get_kind();
            // Turning the mouse in a circle is offered for numeric kinds only, and only when the
            // mouse_slider_turn setting is on.
            if (p->get_type() != param_type::Bool &&
                (kind == param_kind::Int32 || kind == param_kind::UInt32 || kind == param_kind::Fp32 ||
                 kind == param_kind::Double))
                d.slider_turn = mouse_slider_turn;
        }
        d.first_motion_done = false;
        set_cursor_kind(d.slider_turn ? MOUSE_CURSOR_SLIDER : MOUSE_CURSOR_PARAM);
        d.x0 = 0;
        d.y0 = 0;
        break;
    }
    default: break;
    }
    // The target and the applied value start out equal, so smoothing has no distance to cover and
    // the target does not jump.
    ui_value_x = static_cast<FLOAT32>(d.x0);
    ui_value_y = static_cast<FLOAT32>(d.y0);
    d.prev_x = ui_value_x;
    d.prev_y = ui_value_y;
    mouse_drag_apply();
    d.in_progress = true;
}

void mouse_drag_step()
{
    mouse_drag_rec& d = mouse_drag;
    if (!d.in_progress)
        return;
    // The user's speed and modifier factor, read anew at each step, so pressing Ctrl during a drag
    // changes its speed from then on.
    double k = mouse_speed_factor();
    const double dx = static_cast<double>(mouse_state.x) - mouse_start_x;
    const double dy = static_cast<double>(mouse_state.y) - mouse_start_y;
    if (!d.first_motion_done) {
        // The motion must exceed 4 pixels in a straight line: (4, 0) gives 16 and still waits, (3,
        // 3) gives 18 and starts. Until then a release can count as a click.
        if (dx * dx + dy * dy <= 16)
            return;
        d.first_motion_done = true;
        if (d.slider_turn) {
            // Angles are in turns, 0 to the right of the press point and -0.25 below it. Taking
            // the start angle here keeps the first turning step from jumping.
            d.angle_start = static_cast<FLOAT32>(std::atan2(dx, dy) / (2 * PI) - 0.25);
            if (verbose_mouse)
                print_verbose("angle start  %f", static_cast<double>(d.angle_start));
        }
    }
    // The wait is over, so the mode that moves something replaces the waiting one. A grabbed mouse
    // gets MOVE_NONE instead.
    if (move_type == MOVE_PARAM_CONFIRM)
        move_type_set(MOVE_PARAM);
    else if (move_type == MOVE_SCROLL_CONFIRM)
        move_type_set(MOVE_SCROLL_PARAM);
    if (move_type < MOVE_TYPE_NB) {
        const move_mode_rec& mode = move_modes[move_type];
        k *= mode.factor * (mode.sensitivity >= 0 ? mouse_sensitivity_by_mode[mode.sensitivity] : 0.0f);
    }
    if (d.slider_turn && move_type == MOVE_PARAM) {
        double angle = std::atan2(dx, dy) / (2 * PI) - 0.25;
        if (verbose_mouse)
            print_verbose("angle %f", angle);
        // The angle jumps by a whole turn where atan2 wraps; a difference above half a turn is
        // taken as such a jump and removed. From 0.24 to -0.74 the difference is -0.98,
        // ceil(-1.48) is -1, and the angle becomes 0.26, a step of 0.02.
        const double turn = angle - d.angle_start;
        if (turn > 0.5) {
            angle -= std::trunc(turn + 0.5);
            if (verbose_mouse)
                print_verbose("Flip + : angle %f", angle);
        } else if (turn < -0.5) {
            angle -= std::ceil(turn - 0.5);
            if (verbose_mouse)
                print_verbose("Flip - : angle %f", angle);
        }
        // A full turn is worth 256 units before scaling, so a clockwise quarter turn adds 64 * k.
        // The angle then becomes the reference for the next step.
        d.dx = (d.angle_start - angle) * 256 * k;
        d.angle_start = static_cast<FLOAT32>(angle);
        d.dy = 0;
    } else {
        // Measured from the previous frame, not from the press point, so the pixels spent on the
        // waiting distance are not added in one jump.
        d.dx = k * (static_cast<double>(mouse_state.x) - mouse_x);
        d.dy = k * (static_cast<double>(mouse_state.y) - mouse_y);
    }
    ui_value_x = static_cast<FLOAT32>(ui_value_x + d.dx);
    ui_value_y = static_cast<FLOAT32>(ui_value_y + d.dy);
    mouse_drag_apply();
}

void mouse_drag_apply()
{
    mouse_drag_rec& d = mouse_drag;
    double X = ui_value_x;
    double Y = ui_value_y;
    if (smoothed_mode(move_type)) {
        // The frame time is held between 0.001 and 0.1 seconds, so a stalled frame cannot make the
        // smoothing leap.
        double t = time_delta;
        if (t < 0.001)
            t = 0.001;
        if (t > 0.1)
            t = 0.1;
        // 1 + s is the share of the remaining distance covered in this frame. With t = 0.02 and
        // ui_camera_inter = 0.9, s is -0.882 and the value moves 11.8 percent of the way; with
        // ui_camera_inter = 0 it arrives at once.
        const double s = (t - 1) * ui_camera_inter;
        X = d.prev_x + (ui_value_x - d.prev_x) * (1 + s);
        Y = d.prev_y + (ui_value_y - d.prev_y) * (1 + s);
    }
    d.prev_x = static_cast<FLOAT32>(X);
    d.prev_y = static_cast<FLOAT32>(Y);
    ui_camera* cam = cam_quiet_unlocked();
    switch (move_type) {
    case MOVE_ROTATE:
        if (cam) {
            // A flying camera turns by the motion of this step; otherwise the smoothed values are
            // written as absolute angles.
            if (cam->flying) {
                cam->rotate_by_angles(static_cast<FLOAT32>(-36 * d.dy), static_cast<FLOAT32>(-36 * d.dx), 0);
            } else {
                cam->pose.rot[1] = static_cast<FLOAT32>(X);
                cam->pose.rot[0] = static_cast<FLOAT32>(Y);
            }
        }
        break;
    case MOVE_SCALE:
        if (cam) {
            cam->drag_scale[0] = static_cast<FLOAT32>(X);
            cam->drag_scale[1] = static_cast<FLOAT32>(Y);
        }
        break;
    case MOVE_TRANSLATE:
        if (cam) {
            if (cam->flying) {
                cam->fly_pos[0] += static_cast<FLOAT32>(0.1 * d.dx);
                cam->fly_pos[1] += static_cast<FLOAT32>(-0.1 * d.dy);
            } else {
                cam->screen_offset[0] = static_cast<FLOAT32>(X);
                cam->screen_offset[1] = static_cast<FLOAT32>(-Y);
            }
        }
        break;
    case MOVE_MAP_SCALE:
    case MOVE_MAP_ORIGIN: {
        const ui_map_ref map = map_node();
        FLOAT32* pair = move_type == MOVE_MAP_SCALE ? map.scale : map.offset;
        if (pair) {
            pair[0] = static_cast<FLOAT32>(X);
            pair[1] = static_cast<FLOAT32>(Y);
        }
        break;
    }
    case MOVE_PARAM: {
        c_param* p = param_focus.focus_param;
        if (p && p->has_data() && !p->is_locked()) {
            // Window y grows downwards, so X - Y makes motion to the right or upwards raise the
            // value.
            c_param::change_value_for_ui(p, X - Y);
            // Read back from the parameter, so the output shows the value it holds after the
            // change, not the one requested.
            ui_param_value_out = p->get_value_as_real();
        }
        break;
    }
    case MOVE_DOLLY:
        if (cam) {
            if (cam->flying)
                cam->fly_pos[2] += static_cast<FLOAT32>(0.1 * (d.dx - d.dy));
            else
                cam->pose.tra[2] =
                    static_cast<FLOAT32>((cam->clip_far_perspective - cam->clip_close_perspective) * (X - Y));
        }
        break;
    case MOVE_SCROLL_PARAM: list_scroll_set(Y); break;
    case MOVE_BDD:
        if (d.module)
            d.module->drag_move(X, -Y);
        break;
    case MOVE_ORTHO:
        if (cam)
            cam->pose.ortho_size = static_cast<FLOAT32>((cam->clip_close_ortho - cam->clip_far_ortho) * (X - Y));
        break;
    default: break;
    }
    // Taken after the drag's own write, so the comparison in the next frame reports only changes
    // made elsewhere.
    camera_pose_snapshot(cam);
}

void mouse_drag_end()
{
    // The module is told first, while x0 and y0 still belong to its drag; the mode is reset last.
    end_module_drag();
    set_cursor_kind(MOUSE_CURSOR_IDLE);
    mouse_drag.in_progress = false;
    move_type_set(MOVE_NONE);
}

bool mouse_drag_cancel()
{
    if (!mouse_drag.in_progress)
        return false;
    // Camera editing goes back to its backup pose and ends. Another drag has its start values
    // applied again but stays in progress until the button is released.
    if (camera_editing) {
        camera_edit_end(true);
    } else {
        ui_value_x = static_cast<FLOAT32>(mouse_drag.x0);
        ui_value_y = static_cast<FLOAT32>(mouse_drag.y0);
        mouse_drag_apply();
    }
    return true;
}

// ---------------------------------------------------------------- camera editing

void mouse_camera_button(INT32 button)
{
    if (!camera_edit)
        return;
    // With no usable camera, the drag starts in the mode already set, without entering camera
    // editing.
    if (ui_cam_get_unlocked() == nullptr) {
        mouse_drag_start();
        return;
    }
    // A button pressed while the camera is being edited switches from rotation to translation;
    // releasing the middle button, in release, switches back.
    if (camera_editing) {
        mouse_drag_end();
        mouse_left_translation();
        mouse_drag_start();
        return;
    }
    if (button == MOUSE_BUTTON_MIDDLE)
        camera_edit_begin();
}

void camera_edit_begin()
{
    camera_editing = true;
    // The backup is taken before any motion, so camera_edit_end(true) can undo the whole edit,
    // including changes of mode within it.
    if (ui_camera* cam = ui_cam_get_unlocked())
        mouse_drag.backup = cam->pose;
    mouse_left_rotation();
}

// Returns false when no edit was running, which makes an extra call harmless. A camera that has
// since been locked keeps its pose even if a restore is asked for, but the editing state is still
// cleared.
bool camera_edit_end(bool restore)
{
    if (!camera_editing)
        return false;
    if (restore) {
        if (ui_camera* cam = cam_quiet_unlocked())
            cam->pose = mouse_drag.backup;
    }
    end_module_drag();
    set_cursor_kind(MOUSE_CURSOR_IDLE);
    mouse_drag.in_progress = false;
    move_type_set(MOVE_NONE);
    camera_editing = false;
    return true;
}

// ---------------------------------------------------------------- modes

void move_type_set(UINT32 mode)
{
    // The central gate for the grab: modes requested through here are refused while the mouse is
    // grabbed.
    move_type = mouse_grabbed ? MOVE_NONE : mode;
}

void mouse_left_rotation()
{
    set_left_mode(MOVE_ROTATE, "Rot", "Rotation");
}

void mouse_left_translation()
{
    set_left_mode(MOVE_TRANSLATE, "Tra", "Translation XY");
}

void mouse_left_ortho()
{
    set_left_mode(MOVE_ORTHO, "Ortho", "Ortho");
}

void mouse_left_none()
{
    set_left_mode(MOVE_NONE, "", nullptr);
}

void mouse_left_confirm()
{
    // The mode comes before mouse_drag_start, which chooses the cursor and start values by it. The
    // drag then waits for motion, leaving room for a click.
    move_type_set(MOVE_PARAM_CONFIRM);
    print_switch("Left mouse button", "%s", "Confirm");
    mouse_drag_start();
}

void mouse_middle_scroll()
{
    // Waits for motion like the parameter press, so a release without motion can still expand or
    // close the hovered parameter.
    move_type_set(MOVE_SCROLL_CONFIRM);
    print_switch("Middle mouse button", "%s", "Scroll Param");
    mouse_drag_start();
}

void mouse_left_module()
{
    move_type_set(MOVE_BDD);
    print_switch("Left mouse button", "%s", move_type_name(MOVE_BDD));
    mouse_drag_start();
}

void camera_edit_set(bool on)
{
    camera_edit = on;
    print_switch("Camera Edit", "%s", on ? "On." : "Off.");
    // Switching off leaves the mode as it is; mouse_frame_update clears a leftover camera mode in
    // the next frame.
    if (on)
        mouse_left_rotation();
}

void camera_edit_flip()
{
    camera_edit_set(!camera_edit);
}

void edit_set(bool on)
{
    edit = on;
    print_switch("Edit mode", "%s", on ? "On." : "Off.");
}

void edit_flip()
{
    edit_set(!edit);
}

void mouse_frame_plug()
{
    // Hooks the per-frame update and the modifier reading into the frame service; until this has
    // run, recorded motion does not advance a drag through it.
    frame_service.mouse_frame_update = mouse_frame_update;
    frame_service.key_modifiers_update = frame_key_modifiers;
}
