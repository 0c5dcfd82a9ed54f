// The application core's settings and read-outs, at their preference rows' start
// values (declared in app/app_settings.h; those the lower folders read are in
// files/ui_settings.cpp). View thread unless the header says
// otherwise.
#include "app/app_settings.h"

// Defines the storage behind the header's extern declarations, with no logic of its own. Every
// initialiser is a constant, so the values are in place before any constructor or start-up code
// runs. A start value changed here but not in its preference row would make the core behave
// differently before and after the preferences exist.
bool cursor_hide_in_render = false;
bool cursor_hide_when_static = false;
FLOAT32 cursor_hide_delay = 30.0f;
bool cursor_locked = false;
bool cursur_force_update_always = false;
std::atomic<bool> cursor_visible{false};
// An atomic that needed a lock could be larger than a bool, and a plain byte read through its
// address would bypass that lock.
static_assert(sizeof(std::atomic<bool>) == sizeof(bool) && std::atomic<bool>::is_always_lock_free,
              "the preference row reads the cursor read-out as a byte");

bool menu_allow = true;
bool camera_edit = false;
bool camera_editing = false;
UINT32 move_type = 0;
UINT32 move_left_type = 0;
FLOAT32 ui_value_x = 0.0f;
FLOAT32 ui_value_y = 0.0f;
FLOAT32 ui_camera_inter = 0.0f;
FLOAT32 ui_param_value_out = 0.0f;

FLOAT32 mouse_click_double_interval = 0.5f;
bool mouse_motion_generate_click = false;
bool mouse_slider_turn = true;
bool mouse_two_button = false;
FLOAT32 mouse_wheel_factor = 4.0f;
FLOAT32 mouse_multiplier = 4.0f;
FLOAT32 mouse_sensitivity = 1.0f;
// The list must grow with MOUSE_SENSITIVITY_MODE_NB: a larger count still compiles, but the added
// modes would start at 0.0, not 1.0.
FLOAT32 mouse_sensitivity_by_mode[MOUSE_SENSITIVITY_MODE_NB] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

bool mouse_wheel_up = false;
bool mouse_wheel_down = false;
INT32 mouse_start_x = 0;
INT32 mouse_start_y = 0;
FLOAT32 mouse_focus_x = 0.0f;
FLOAT32 mouse_focus_y = 0.0f;
FLOAT32 mouse_focus_start_x = 0.0f;
FLOAT32 mouse_focus_start_y = 0.0f;

UINT32 keyboard_country = 0;
bool numeric_pad_flying = false;
bool numeric_pad_flying_sliding = false;
bool keyboard_alphabet_for_ui = true;
bool keyboard_alphabet_for_trax = true;
bool keyboard_ascii_for_trax = true;
bool keyboard_special_for_trax = true;

// A multiplier on the first window's table size, truncated to whole pixels: 1.0 keeps the size,
// 1.5 would turn a width of 301 into 451.
FLOAT32 camera_format_factor = 1.0f;
bool clean_render_menu = false;
// The custom window format is 300 by 400 until the preferences object
// gives it its row's start value.
INT32 camera_format_custom_x = 300;
INT32 camera_format_custom_y = 400;
FLOAT32 camera_format_custom_factor = 1.0f;

UINT32 fullscreen_mode = 0;
INT32 window_cam_format_x = 16;
INT32 window_cam_format_y = 16;

bool image_save_trig = false;
// Unlike the other one-shot requests here, this one starts set, so the module list is requested
// without any user action.
bool dll_print_trig = true;
bool fullscreen_set_trig = false;
bool fullscreen_flip_trig = false;
bool window_push_trig = false;
bool window_pop_trig = false;
bool window_set_notopmost_trig = false;
bool window_set_topmost_trig = false;
bool console_push_trig = false;
bool console_pop_trig = false;
bool console_minimize_trig = false;
bool console_restore_trig = false;

// Atomic, unlike the traces below, because the window thread reads it while the view thread may
// write it.
std::atomic<bool> verbose_event_sys{false};
bool verbose_event = false;
bool verbose_keyboard = false;
bool verbose_mouse = false;
bool verbose_callback = false;
bool verbose_callback_display = false;
bool verbose_callback_idle = false;
bool verbose_callback_mouse = false;
bool verbose_callback_mouse_move = false;
