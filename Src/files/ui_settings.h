#pragma once
// State and settings of the user interface that others read: the modifier
// keys as the input handling last read them, the main window's placement,
// the text bank's size and the trace of the dialogs.
#include "base/o_str.h"
#include "base/types.h"

// The modifier-key word: bit 0 CTRL, bit 1 SHIFT, bit 2 ALT.
constexpr UINT32 KEY_MODIFIER_CTRL = 1;
constexpr UINT32 KEY_MODIFIER_SHIFT = 2;
constexpr UINT32 KEY_MODIFIER_ALT = 4;
extern UINT32 key_modifiers;

// Edit mode (the user edits parameters with the mouse and keys) and the
// parameter list's overlay switch ("Draw_Focus"), read by the overlay.
extern bool edit;
extern bool Draw_Focus;

// Typing state: on while a value is typed from the keyboard, with the text
// typed so far; the overlay's first status line shows it. View thread.
extern bool typing;
extern o_str typed_text;

// The main window's placement: the borders added to a windowed rectangle,
// the forced placement (window_force, applied at once by window_force_trig,
// which the placement clears) and the rectangle as the window code last
// placed it. View thread.
extern INT32 window_border_x;
extern INT32 window_border_y;
extern bool window_force;
extern INT32 window_force_x;
extern INT32 window_force_y;
extern INT32 window_force_size_x;
extern INT32 window_force_size_y;
extern bool window_force_trig;
struct app_window_rect_t {
    INT32 x;
    INT32 y;
    INT32 width;
    INT32 height;
};
extern app_window_rect_t app_window_rect;

// The text bank "Text Binds": bank_text_nb banks of bank_text_size texts
// (starting preferences).
extern INT32 bank_text_nb;
extern INT32 bank_text_size;

// Dialog trace lines ("# DIALOG : ...").
extern bool verbose_dialog;

// Read-outs of the input handling and the window, and the render-area
// settings, that the module tree and the frame pass read (the preferences
// hold their rows). View thread.
// The mouse as the mouse handling last saw it.
extern bool mouse_button_left;
extern bool mouse_button_middle;
extern bool mouse_button_right;
extern INT32 mouse_x;
extern INT32 mouse_y;
// The keys of this frame (cleared by the frame end): 1 for A .. 26 for Z
// (0 none), the character, the special key, the double Alt.
extern INT32 keyboard_alphabet_out;
extern INT32 keyboard_ascii_out;
extern INT32 keyboard_special_out;
extern INT32 keyboard_double_alt;
extern INT32 slide_index;
// The render area kept clear of the focus panel and placed at the camera
// format's size.
extern bool clean_focus;
extern bool clean_render;
extern bool clean_render_from_right;
extern INT32 clean_render_x_offset;
extern bool clean_render_from_top;
extern INT32 clean_render_y_offset;
// The main window's full-screen flag, and its copy made at each frame start.
extern bool app_window_fullscreen;
extern bool fullscreen;
