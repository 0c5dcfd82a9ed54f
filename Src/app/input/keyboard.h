#pragma once
// Keyboard processing: each keyboard event that the network and script hooks
// left over becomes a numbered action, a camera move, a parameter-flag change
// or a value for scripts and traxs.
//
// Key codes (32-bit): 0..255 characters (1..26 the control characters of
// CTRL+A..CTRL+Z, 8 backspace, 9 tab, 13 return, 27 escape, 127 delete,
// 128..255 Latin-1); 256..271 the keypad; 272..280 the cursor block; 281..304
// F1..F24; 305 and above the lock, shift, control, alt and other keys.
// Modifier word: KEY_MODIFIER_CTRL, KEY_MODIFIER_SHIFT, KEY_MODIFIER_ALT
// (ui/ui_settings.h).
//
// Regular keys and special keys take different ways. Modules edited with the
// keyboard are asked first, last registered first. Outside the edit mode
// most shortcuts do nothing. Two-key sequences: "h h" then a key, "n n" then
// a key, double Alt then a key.
//
// View thread only.
#include "base/types.h"
#include "files/ui_settings.h"
#include "ui/dadozidi.h"

enum : INT32 {
    KEY_CTRL_E = 5,
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_CTRL_RETURN = 10,
    KEY_CTRL_L = 12,
    KEY_RETURN = 13,
    KEY_CTRL_R = 18,
    KEY_CTRL_S = 19,
    KEY_CTRL_W = 23,
    KEY_CTRL_Z = 26,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_DELETE = 127,
    KEY_SHARP_S = 223,
    KEY_MULTIPLY_SIGN = 215,
    KEY_DIVIDE_SIGN = 247,
    KEY_PAD_0 = 256,
    KEY_PAD_SEPARATOR = 266,
    KEY_PAD_DIVIDE = 267,
    KEY_PAD_MULTIPLY = 268,
    KEY_PAD_PLUS = 269,
    KEY_PAD_MINUS = 270,
    KEY_PAD_ENTER = 271,
    KEY_UP = 272,
    KEY_DOWN = 273,
    KEY_LEFT = 274,
    KEY_RIGHT = 275,
    KEY_INSERT = 276,
    KEY_HOME = 277,
    KEY_END = 278,
    KEY_PAGE_UP = 279,
    KEY_PAGE_DOWN = 280,
    KEY_F1 = 281,  // F1 + n - 1 for Fn, up to F24 (304)
    KEY_F2 = 282,
    KEY_F3 = 283,
    KEY_F4 = 284,
    KEY_F5 = 285,
    KEY_F6 = 286,
    KEY_F7 = 287,
    KEY_F8 = 288,
    KEY_F9 = 289,
    KEY_F10 = 290,
    KEY_F24 = 304,
    KEY_LEFT_ALT = 312,
    KEY_CONSUMED = 327,  // taken without effect
    KEY_NAME_NB = 337,   // the key-name table
};

// Keyboard layouts of the digit row (keyboard_country).
enum : INT32 {
    KEYBOARD_FRANCE = 0,
    KEYBOARD_UK = 1,
    KEYBOARD_MAC_FRANCE = 2,
    KEYBOARD_MAC_US = 3,
    KEYBOARD_NO_NAME = 4,
    KEYBOARD_COUNTRY_NB = 5,
};

class c_keyboard {
public:
    // A regular (character) key.
    static void process(INT32 key, INT32 modifiers, INT32 x, INT32 y);
    // A special key (arrows, function keys, keypad, locks).
    static void process_special(INT32 key, INT32 modifiers, INT32 x, INT32 y);
};

// The edit-mode keypad and Alt+digit layer; true when it took the key.
bool keyboard_numpad(INT32 key, INT32 modifiers, INT32 x, INT32 y);
// The special keys with Alt, with CTRL and without modifier; true when
// handled.
bool keyboard_special_alt_do(INT32 key);
bool keyboard_special_ctrl_do(INT32 key);
bool keyboard_special_plain_do(INT32 key);
// A digit pulses a move flag of the ship camera.
void process_for_camera(INT32 key);
// The last special key equals this one and came at most
// mouse_click_double_interval seconds ago.
bool keyboard_is_double(INT32 special_key);
// Records a regular or a special key (the other 0) in the key history.
void keyboard_history_update(INT32 regular_key, INT32 special_key);

// keyboard_country becomes n modulo 5; the good-news line "Switch c_keyboard
// to %s" with the layout's name.
void keyboard_country_set(INT32 n);
// The layout's name ("France", "UK", "Mac/France", "Mac/US", ""); "" out of
// range.
C_PCHAR keyboard_country_name(INT32 n);
// The name of a key code for the traces; "" without one.
C_PCHAR keyboard_key_name(INT32 key);

// Switches with their switch lines.
void numeric_pad_flying_flip();  // "Flying with numpad"
void numeric_pad_flying_set(bool on);
void verbose_keyboard_flip();  // "Verbose Keyboard"
void verbose_keyboard_set(bool on);

// The values that scripts and traxs read.
void keyboard_ascii_out_set(INT32 key);
void keyboard_ascii_out_clear();
void keyboard_special_out_set(INT32 key);
void keyboard_special_out_clear();
// key - 96 for a lower-case letter, else key - 64.
void keyboard_alphabet_out_set(INT32 key);
// Clears keyboard_alphabet_out and keyboard_double_alt.
void keyboard_alphabet_out_clear();
// All four to 0.
void keyboard_outs_reset();
INT32 keyboard_ascii_out_get();
INT32 keyboard_alphabet_out_get();

// The action when param_keyboard_change is set; else false.
bool do_action_if_keyboard_change(INT32 n);

// Reads Alt, Ctrl and Shift into the modifier flags (key_modifiers, and the
// current and previous flags); Alt pressed twice within
// mouse_click_double_interval makes the double-Alt sequence pending.
void update_key_modifiers();
// The same from the modifiers already read (bit 0 SHIFT, bit 1 CTRL, bit 2 ALT).
void update_key_modifiers_from(UINT32 keys);

// The sequence state and the key history.
struct keyboard_state_rec {
    bool double_alt_pending = false;
    bool double_h_pending = false;
    bool double_n_pending = false;
    bool suppress_next_history = false;
    INT32 last_regular = 0;
    INT32 last_special = 0;
    INT32 special_before = 0;  // the special key before the last, 0 unless close in time
    FLOAT64 last_time = 0;     // seconds since program start of the last key
    INT32 ship_move_held = -1;  // the ship camera's move flag pulsed, -1 none
    FLOAT64 alt_down_time = -1e9;  // last time Alt went down
};
extern keyboard_state_rec keyboard_state;

// The overlay's switch of the parameter-edit keys (param_keyboard_change)
// is kept with the overlay preferences (ui/dadozidi.h).
