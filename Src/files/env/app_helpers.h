#pragma once
// Small services shared by the environment, the menus, the key actions and
// the scripts: the main window's title, placement and stacking, the console
// window, the monitors' power, the text bank "Text Binds", and a few
// process-wide odds. View thread, except monitor_power_on (blocks 40 ms).
//
// The setters of an object's file-location record (obj_set_file ...) and the
// paths made from it (str_add_obj_dir ...) are here too.
#include "base/types.h"

class c_bind;
struct c_file_location;
class c_obj_ui;
class o_str;
class system_window;

// The application window's geometry: created by the second start-up phase
// from the preferences' window rows, deleted by the environment teardown.
struct window_geometry_rec {
    INT32 x = 0;
    INT32 y = 0;
    INT32 width = 0;
    INT32 height = 0;
    UINT8 size_set = 1;  // a size was set
};
extern window_geometry_rec* window_geometry;
// Creates the record from app_window_rect when none exists; gives it.
// The setters of an object's file-location record, which each creates when
// missing (a null object is reported): obj_set_file: folder and base name
// (null or empty clears); obj_set_file_dir: the folder, no base name;
// obj_set_file_path: no folder, the path's name without extension;
// obj_set_file_name_only: no folder, the path's name with its extension;
// obj_set_file_split: the path's folder and pure name;
// obj_set_file_pref_default: "pref" and "default"; obj_set_file_top: the
// folder chain stops here.
void obj_set_file(c_obj_ui* obj, const o_str* dir, const o_str* name);
void obj_set_file_dir(c_obj_ui* obj, const o_str* dir);
void obj_set_file_path(c_obj_ui* obj, const o_str* path);
void obj_set_file_name_only(c_obj_ui* obj, const o_str* path);
void obj_set_file_split(c_obj_ui* obj, const o_str* path);
void obj_set_file_pref_default(c_obj_ui* obj);
void obj_set_file_top(c_obj_ui* obj);
// An object's files: str_add_obj_dir appends the folder chain of the
// object's file-location records to out and gives the record found (null,
// nothing appended, when none has one); str_add_obj_file appends the whole
// file path (nothing for the root).
c_file_location* str_add_obj_dir(o_str& out, c_obj_ui* obj);
void str_add_obj_file(o_str& out, c_obj_ui* obj);

window_geometry_rec* window_geometry_create();
// Deletes the record; the pointer becomes null.
void window_geometry_release();

// ------------------------------------------------------------ main window
// Each prints "core::app::get_instance() no instance" (debug_break) first
// when no main window exists.
// Main part of the title (null or empty clears), then main_window_title_apply.
void main_window_set_title(C_PCHAR text);
// Prefix of the title, then main_window_title_apply.
void main_window_set_title_prefix(C_PCHAR text);
// The window shows the prefix followed by the main part; false without window.
bool main_window_title_apply();
// The title as the last apply built it (prefix followed by the main part).
C_PCHAR main_window_title_text();
system_window* main_window_get_hwnd();
bool main_window_is_fullscreen();
// The placement file "Quorvel.WinPos".
void main_window_winpos_save();
void main_window_winpos_load();
// Windowed with the rectangle moved by window_border_x / window_border_y.
void main_window_set_windowed_rect(INT32 left, INT32 top, INT32 right, INT32 bottom);
// Full screen over the rectangle, unchanged.
void main_window_set_fullscreen_rect(INT32 left, INT32 top, INT32 right, INT32 bottom);
// With window_force on or window_force_trig set: clears the trigger and
// places the window at the forced rectangle (sizes used as right and bottom
// edges, each moved by the border offsets).
void main_window_apply_forced_geometry();
// The geometry record's position / size and the display information's
// window rectangle (through window_geometry_listen).
void window_set_position(INT32 x, INT32 y);
void window_set_size(INT32 width, INT32 height);
// Told of each new position and size of the main window: the display
// information, plugged by the user interface at start. Nothing while null.
struct window_geometry_hooks {
    void (*moved)(INT32 x, INT32 y) = nullptr;
    void (*resized)(INT32 width, INT32 height) = nullptr;
};
extern window_geometry_hooks window_geometry_listen;
// Stacking order; position and size unchanged.
void main_window_not_topmost();
void main_window_topmost();
void main_window_to_top();
void main_window_to_bottom();

// ------------------------------------------------------------ console, monitors
// The program's console is the terminal it runs in: these ask it through
// its window operations (xterm's); without a terminal, a debug line.
void console_restore();
void console_minimize();
void console_to_front();
void console_to_bottom();
// Monitor power through DPMS (one debug line when the display has none).
// monitor_power_on also moves the pointer one pixel down and back after
// 40 ms.
void monitor_power_on();
void monitor_power_low();
void monitor_power_off();

// Keep-awake: keep_awake_request holds the screen saver off (and with
// `display` DPMS off) and sets the flag; false when nothing was asked or no
// display answers (printed). keep_awake_clear gives the display server back
// its settings and clears the flag.
extern bool keep_awake_set;
bool keep_awake_request(bool system, bool display);
void keep_awake_clear();

// ------------------------------------------------------------ text bank
// The bank "text_bind" ("Text Binds"), null when none.
extern c_bind* text_bank;
// The bank while it lives in the object table, else null (and the
// reference is cleared).
c_bind* text_bank_live();
// Creates and sizes it (bank_text_size x bank_text_nb texts in bank_text_nb
// sub menus) when it does not exist; gives it.
c_bind* text_bank_create();
// Destroys it (with "NODE_BIND" when it was the last bank); null after.
void text_bank_release();
// Gives the bank the parameter focus.
void text_bank_focus();
// The text bank's context menu, its items numbered from 0 (the flat text
// index) and picked through text_bind_menu_select: the menu's id (the one
// built before, with the bank's "menu already built" report, on a second
// call); 0 without a text bank.
INT32 text_bind_menu_build();
// The picked text becomes the bank's current text (the id stored as it
// is); nothing without a text bank. View thread (the menu's pick).
void text_bind_menu_select(int id);

// ------------------------------------------------------------ odds
// The switch of the environment's profiling ranges.
bool profiling_ranges_on();
// The context-menu handler's remembered item index.
extern INT32 menu_item_index;
void menu_index_reset();
// compute_master_reset: tree/compute_master.h.
