#pragma once
// Settings of the application core that the user edits through the
// preferences, and the read-outs that the input handling and the window
// write for everyone to see: cursor, mouse, keyboard, render area, window and
// console control, the traces of the events and callbacks. One process-wide
// variable per preference row, of the row's type. Each variable starts at
// the start value of its row, so the core behaves the same before the
// preferences exist. Written on the view thread; other threads read single
// bytes and words without locks.
#include <atomic>
#include "base/types.h"
#include "files/ui_settings.h"

// --- cursor
extern bool cursor_hide_in_render;
extern bool cursor_hide_when_static;
extern FLOAT32 cursor_hide_delay;  // seconds without a mouse move
extern bool cursor_locked;
extern bool cursur_force_update_always;  // the name is spelled so
// Read-out of the cursor code, written by the window thread. The preference
// row reads it through its address as a byte.
extern std::atomic<bool> cursor_visible;

// --- user interface
extern bool menu_allow;
extern bool camera_edit;
extern bool camera_editing;  // read-out: a camera drag is going on
// Move modes of the mouse: 0 "none" .. 12 "scroll param confirm waiting".
extern UINT32 move_type;
extern UINT32 move_left_type;
extern FLOAT32 ui_value_x;
extern FLOAT32 ui_value_y;
extern FLOAT32 ui_camera_inter;  // 0..1: smoothing of camera drags
extern FLOAT32 ui_param_value_out;

// --- mouse
extern FLOAT32 mouse_click_double_interval;  // seconds
extern bool mouse_motion_generate_click;
extern bool mouse_slider_turn;
extern bool mouse_two_button;
extern FLOAT32 mouse_wheel_factor;
extern FLOAT32 mouse_multiplier;
extern FLOAT32 mouse_sensitivity;
// The per-mode sensitivities, in this order: rotation, scale,
// translation_xy, map, param, translation_z, scroll, bdd.
constexpr INT32 MOUSE_SENSITIVITY_MODE_NB = 8;
extern FLOAT32 mouse_sensitivity_by_mode[MOUSE_SENSITIVITY_MODE_NB];

// --- mouse read-outs (written by the mouse handling)
// mouse_button_left, _middle, _right: files/ui_settings.h.
extern bool mouse_wheel_up;
extern bool mouse_wheel_down;
// mouse_x, mouse_y: files/ui_settings.h.
extern INT32 mouse_start_x;
extern INT32 mouse_start_y;
extern FLOAT32 mouse_focus_x;
extern FLOAT32 mouse_focus_y;
extern FLOAT32 mouse_focus_start_x;
extern FLOAT32 mouse_focus_start_y;

// --- keyboard
// 0 "France", 1 "UK", 2 "Mac/France", 3 "Mac/US", 4 (no name).
extern UINT32 keyboard_country;
extern bool numeric_pad_flying;
extern bool numeric_pad_flying_sliding;
// slide_index: files/ui_settings.h.
extern bool keyboard_alphabet_for_ui;
extern bool keyboard_alphabet_for_trax;
// keyboard_alphabet_out: files/ui_settings.h.
extern bool keyboard_ascii_for_trax;
// keyboard_ascii_out: files/ui_settings.h.
extern bool keyboard_special_for_trax;
// keyboard_special_out, keyboard_double_alt: files/ui_settings.h.

// --- render area
extern FLOAT32 camera_format_factor;
// clean_focus, clean_render: files/ui_settings.h.
extern bool clean_render_menu;
// clean_render_from_right, _x_offset, _from_top, _y_offset: files/ui_settings.h.
extern INT32 camera_format_custom_x;
extern INT32 camera_format_custom_y;
extern FLOAT32 camera_format_custom_factor;

// --- window and console
// fullscreen (read-out: copied from the main window each frame):
// files/ui_settings.h.
// Monitor choice for full screen: 0 all monitors, else a monitor number.
extern UINT32 fullscreen_mode;
// window_border_x, window_border_y, window_force and its place and size:
// files/ui_settings.h.
extern INT32 window_cam_format_x;
extern INT32 window_cam_format_y;

// One-shot requests: set by the user, cleared by the frame end (or by the
// window placement, for window_force_trig) when it performs them.
extern bool image_save_trig;
extern bool dll_print_trig;  // print the modules loaded in the process
extern bool fullscreen_set_trig;
extern bool fullscreen_flip_trig;
extern bool window_push_trig;
extern bool window_pop_trig;
extern bool window_set_notopmost_trig;
extern bool window_set_topmost_trig;
extern bool console_push_trig;
extern bool console_pop_trig;
extern bool console_minimize_trig;
extern bool console_restore_trig;
// window_force_trig: files/ui_settings.h.

// app_window_rect, the application window as the window code last placed
// it: files/ui_settings.h.
// app_window_fullscreen, the main window's full-screen flag:
// files/ui_settings.h.

// --- traces
// Read by the window thread's message trace.
extern std::atomic<bool> verbose_event_sys;
extern bool verbose_event;
extern bool verbose_keyboard;
extern bool verbose_mouse;
extern bool verbose_callback;
extern bool verbose_callback_display;
extern bool verbose_callback_idle;
extern bool verbose_callback_mouse;
extern bool verbose_callback_mouse_move;
