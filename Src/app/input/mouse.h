#pragma once
// Mouse, selection and camera handling: clicks on the parameter list, drags
// that change a camera, a texture mapping, a parameter value or an edited
// module, camera editing with the middle button, the wheel, and the position
// values that scripts and traxs read.
//
// Button events come through ui::mouse_do, moves through ui::mouse_move_do;
// once per frame mouse_frame_update turns the motion gathered since the last
// frame into drag steps.
//
// The other subsystems this works with (the user-interface camera, the ship
// camera, the modules edited with the mouse, the overlay, the mapping node,
// the picking node, the snapshot object, the touch queue) are reached through
// the small interfaces below, which those subsystems implement and plug into
// ui_input_service. An interface that is not plugged counts as absent.
//
// View thread only.
#include <vector>

#include "base/types.h"

class c_event_mouse;

// ---------------------------------------------------------------- neighbours

// The values of the user-interface camera that the drags and the camera
// editing save, compare and restore.
struct ui_camera_pose {
    FLOAT32 tra[3] = {0, 0, 0};  // tra_x, tra_y, tra_z
    FLOAT32 rot[3] = {0, 0, 0};  // rot_x, rot_y, rot_z (turns)
    FLOAT32 ortho_size = 1;
    bool perspective = true;
    FLOAT32 focal = 1;

    bool operator==(const ui_camera_pose& other) const;
    bool operator!=(const ui_camera_pose& other) const { return !(*this == other); }
};

// The user-interface camera as the keys and the drags move it.
class ui_camera {
public:
    ui_camera_pose pose;
    FLOAT32 clip_close_perspective = 0.1f;
    FLOAT32 clip_far_perspective = 100.0f;
    FLOAT32 clip_close_ortho = -100.0f;
    FLOAT32 clip_far_ortho = 100.0f;
    FLOAT32 drag_scale[2] = {1, 1};     // the drag scale pair
    FLOAT32 screen_offset[2] = {0, 0};  // the screen offset
    bool flying = false;
    FLOAT32 fly_pos[3] = {0, 0, 0};     // the flying position
    bool ui_lock = false;               // locked: keys and drags leave it

    virtual ~ui_camera() = default;
    virtual void rotate_by_angles(FLOAT32 x, FLOAT32 y, FLOAT32 z) = 0;
    // Names the camera in the "locked" message.
    virtual C_PCHAR description() const = 0;
};

// The ship camera: its boolean move flags (rotation right, left, up, down,
// roll right, left, translation right, left, up, down, forward, backward),
// its active flag and its step.
class ui_ship_camera {
public:
    static constexpr INT32 MOVE_NB = 12;
    bool move[MOVE_NB] = {};
    bool active = false;

    virtual ~ui_ship_camera() = default;
    virtual void step() = 0;
};

// A module edited with the mouse and the keys.
class ui_edit_module {
public:
    virtual ~ui_edit_module() = default;
    // True when the module takes the key.
    virtual bool do_key(INT32 key, bool special, INT32 modifiers, INT32 x, INT32 y) = 0;
    // True when the point lies over the module's handle.
    virtual bool is_mouse_over(INT32 x, INT32 y) = 0;
    // Drag start: fills the start pair; false refuses the drag.
    virtual bool drag_start(double* x0, double* y0) = 0;
    virtual void drag_move(double x, double y) = 0;
    virtual void drag_end(double x0, double y0) = 0;
    // True when the module used the wheel step.
    virtual bool wheel(double w) = 0;
};
// The modules registered for editing with mouse and keys, in registration
// order (they are asked last registered first).
std::vector<ui_edit_module*>& ui_edit_modules();

// The snapshot object: active, its run state and its shot-now flag.
class ui_snapshot {
public:
    bool active = false;
    bool run = false;
    bool shot_now = false;

    virtual ~ui_snapshot() = default;
    virtual void set_shoot() = 0;
    // Takes run after the keyboard flipped it.
    virtual void state_changed() {}
    // Rewinds the film: the run stops (with its line) and the time and the
    // frame index go back to the start.
    virtual void rewind() {}
};

// The picking node.
class ui_picking {
public:
    bool double_click_picking = false;

    virtual ~ui_picking() = default;
    // The set-active operation (prints its line).
    virtual void set_active(bool on) = 0;
    // A pick at a point of the window.
    virtual void pick(INT32 x, INT32 y) = 0;
};

// The mapping node of the layer in focus: its scale pair and offset pair.
struct ui_map_ref {
    FLOAT32* scale = nullptr;   // two values at least
    FLOAT32* offset = nullptr;  // two values at least
};

struct ui_input_services {
    ui_camera* (*ui_cam)() = nullptr;
    ui_ship_camera* (*ship_cam)() = nullptr;
    // The module instance of the layer in focus.
    ui_edit_module* (*focus_module)() = nullptr;
    ui_map_ref (*map_node)() = nullptr;
    ui_picking* (*picking)() = nullptr;
    ui_snapshot* (*snapshot)() = nullptr;
    // The application's view_type.
    INT32* (*view_type)() = nullptr;
    void (*clear_screen)() = nullptr;
    // The overlay: the list line under a point (-1 outside the list),
    // whether a point lies inside the list, and the reset of its line hover.
    INT32 (*list_line_at)(INT32 x, INT32 y) = nullptr;
    bool (*list_contains)(INT32 x, INT32 y) = nullptr;
    void (*list_hover_reset)() = nullptr;
    // The queue of mouse events read by the touch handling.
    void (*touch_queue_append)(const c_event_mouse& event) = nullptr;
};
extern ui_input_services ui_input_service;

// The overlay's geometry in window pixels: the focus area of the render,
// and the parameter list's rectangle (x from the left edge, y from the
// bottom edge). The character size is the overlay's (overlay_char_width and
// overlay_char_height, app/registrations.h), the header band's columns its
// character_zone (ui/dadozidi.h), the list's first shown line and scroll
// position those of the parameter list (object/param_list.h).
struct ui_overlay_rec {
    FLOAT32 focus_x = 0;
    FLOAT32 focus_y = 0;
    FLOAT32 focus_width = 0;
    FLOAT32 focus_height = 0;
    FLOAT32 list_x = 0;
    FLOAT32 list_y = 0;
    FLOAT32 list_width = 0;
    FLOAT32 list_height = 0;
};
extern ui_overlay_rec ui_overlay;

// The camera's steps for keys: rotation (default 3) and translation (0.1).
extern FLOAT32 camera_rotation_step;
extern FLOAT32 camera_translation_step;

// The UI camera or null, without a message.
ui_camera* ui_cam_get();
// The UI camera when it exists and is not locked; else null after the error
// "No ui cam, can't use it" or "Ui cam is locked, can't use it : %s".
ui_camera* ui_cam_get_unlocked();
// The window's client height (the render area's), 0 when unknown.
INT32 window_client_height();

// ---------------------------------------------------------------- state

// Move modes (move_type).
enum : UINT32 {
    MOVE_NONE = 0,
    MOVE_ROTATE = 1,
    MOVE_SCALE = 2,
    MOVE_TRANSLATE = 3,
    MOVE_MAP_SCALE = 4,
    MOVE_PARAM = 5,
    MOVE_DOLLY = 6,
    MOVE_SCROLL_PARAM = 7,
    MOVE_BDD = 8,
    MOVE_ORTHO = 9,
    MOVE_MAP_ORIGIN = 10,
    MOVE_PARAM_CONFIRM = 11,
    MOVE_SCROLL_CONFIRM = 12,
    MOVE_TYPE_NB = 13,
};
// The mode's name ("none" .. "scroll param confirm waiting"); "" out of range.
C_PCHAR move_type_name(UINT32 mode);

// Cursor kinds that the drags ask for.
enum : INT32 {
    MOUSE_CURSOR_IDLE = 0,
    MOUSE_CURSOR_SLIDER = 1,
    MOUSE_CURSOR_DRAG = 2,
    MOUSE_CURSOR_SCROLL = 10,
    MOUSE_CURSOR_PARAM = 11,
};

constexpr INT32 MOUSE_BUTTON_NB = 11;

// The mouse record: last position, and per button its down flag and the
// times (seconds since program start) of its last press and release. The
// time of the last position change is mouse_last_motion_time (sysutils.h).
struct mouse_record {
    INT32 x = 0;
    INT32 y = 0;
    UINT8 down[MOUSE_BUTTON_NB] = {};
    FLOAT32 press_time[MOUSE_BUTTON_NB];
    FLOAT32 release_time[MOUSE_BUTTON_NB];
    // The read-out bytes of the buttons 7..10.
    bool extra_button[4] = {};

    mouse_record();
};
extern mouse_record mouse_state;

// The drag state.
struct mouse_drag_rec {
    bool in_progress = false;
    // Drags that wait for a motion of more than 4 pixels clear it; it is
    // set once such a motion has been seen.
    bool first_motion_done = true;
    bool slider_turn = false;
    double x0 = 0;
    double y0 = 0;
    FLOAT32 prev_x = 0;  // the values applied last
    FLOAT32 prev_y = 0;
    double dx = 0;  // the last deltas
    double dy = 0;
    FLOAT32 angle_start = 0;  // turns
    ui_edit_module* module = nullptr;
    bool moved = false;  // motion waits to be used by the frame
    INT32 press_line = -1;  // the list line that the last left press hit
    ui_camera_pose snapshot;  // the UI camera as last applied
    ui_camera_pose backup;    // the UI camera when camera editing began
};
extern mouse_drag_rec mouse_drag;

// Set by scripts: every move-mode change leaves move_type at 0.
extern bool mouse_grabbed;

namespace ui {
// Buttons 2..10: their read-out byte = (state is Down).
void set_but_state(INT32 button, INT32 state);
// A button event: x, y, button, state in the event's values.
void mouse_do(const c_event_mouse& event);
// A move; passive when no button is held.
void mouse_move_do(INT32 x, INT32 y, bool passive);
// 0 <= t - t0 <= mouse_click_double_interval.
bool is_double(double t, double t0);
}  // namespace ui

// Once per frame.
void mouse_frame_update();

void mouse_drag_start();
void mouse_drag_step();
void mouse_drag_apply();
void mouse_drag_end();
// The escape key: puts a drag's values back; false without a drag.
bool mouse_drag_cancel();

void camera_edit_begin();
// Ends camera editing (restoring the camera when asked); false when it was
// not on.
bool camera_edit_end(bool restore);
void mouse_camera_button(INT32 button);

// Move-mode setters.
void move_type_set(UINT32 mode);
void mouse_left_rotation();
void mouse_left_translation();
void mouse_left_ortho();
void mouse_left_none();
void mouse_left_confirm();
void mouse_middle_scroll();
void mouse_left_module();

// Switches with their switch lines.
void camera_edit_set(bool on);  // "Camera Edit"; on: the left button rotates
void camera_edit_flip();
void edit_set(bool on);  // "Edit mode"
void edit_flip();

// The speed factor of the modifier keys held: 1 without CTRL; with CTRL the
// value (squared with ALT), inverted unless SHIFT is held.
FLOAT32 mouse_modifier_factor(FLOAT32 value);
// mouse_sensitivity x mouse_modifier_factor(mouse_multiplier): CTRL alone
// divides the speed by the multiplier, CTRL+SHIFT multiplies it, ALT squares
// the multiplier first.
FLOAT32 mouse_speed_factor();
// The "Verbose Mouse" switch: flipped or set, with its switch line.
void mouse_verbose_toggle();
void mouse_verbose_set(bool on);
// Stores the "Verbose Mouse Grabbed" flag; its switch line only while
// "Verbose Mouse" is on.
void mouse_verbose_grabbed_set(bool on);
// Notes a position: when it differs from the record's, the record takes it
// and mouse_last_motion_time the program time of the change.
void mouse_note_pos(mouse_record& record, INT32 x, INT32 y);
// mouse_note_pos, then moves the system pointer there in every case; false
// when the pointer could not be moved.
bool mouse_set_cursor_pos(mouse_record& record, INT32 x, INT32 y);
// The current mouse position (window pixels).
void mouse_get_pos(INT32* x, INT32* y);

// Plugs the per-frame mouse update and the key-modifier update into the
// frame's deferred requests.
void mouse_frame_plug();
