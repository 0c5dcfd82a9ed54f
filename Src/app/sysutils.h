#pragma once
// System utilities shared by the window thread, the view thread, the menus
// and the input handling: error texts, UTF-8 to wide strings, COM start and
// stop (nothing to start on this system; the flag is kept), modifier keys,
// screen metrics, known folders, the file and folder dialogs, the mouse
// cursor and its automatic choice, and monitor power.
// The error text of the calling thread's last error is get_last_error_string
// (platform/system_error.h).
#include <atomic>

#include "base/types.h"

class o_str;
class system_window;

// --- error texts
// The system's text for an error code (with its line end).
const char* format_message_string(INT32 code);
// Read and clear the calling thread's last error.
INT32 last_error_get();
void last_error_clear();

// --- strings
// A new wide string (terminator included) that the caller frees with
// delete[]; null for a null text or an invalid UTF-8 sequence.
wchar_t* utf8_to_wide(C_PCHAR text);

// --- COM (kept as a started flag)
void com_start();
void com_stop();
bool com_started();

// --- keyboard and screen
bool is_alt_down();
bool is_shift_down();
bool is_ctrl_down();
bool is_alt_down_async();
bool is_shift_down_async();
bool is_ctrl_down_async();
// Bit 0 SHIFT, bit 1 CTRL, bit 2 ALT.
UINT32 get_modifiers();
INT32 get_screen_width();
INT32 get_screen_height();
INT32 get_screen_left();
INT32 get_screen_top();
INT32 get_monitor_nb();
INT32 get_primary_screen_width();
INT32 get_primary_screen_height();

// --- known folders: 0 documents, 1 programs (32-bit), 2 programs (64-bit),
// 3 program data, 4 local application data, 5 roaming application data,
// 6 desktop. get_known_folder gives a new wide string (delete[]) or null.
wchar_t* get_known_folder(INT32 index);
bool get_known_folder_utf8(o_str& target, INT32 index);

// --- dialogs: the chosen path goes to dialog_result.
extern o_str dialog_result;
namespace sysutils {
// folder, title: UTF-8 (null or empty: none); filters: pairs of zero-ended
// texts (name, pattern), ended by an empty pattern; at most 32 pairs. name
// (null or empty: none): the file name the dialog offers in its folder.
bool do_dialog_file_all(C_PCHAR folder, C_PCHAR title, C_PCHAR filters, system_window* owner, bool save,
                        bool pick_folders, bool multiple, C_PCHAR name = nullptr);
bool do_dialog_file_open(C_PCHAR folder, C_PCHAR title, C_PCHAR filters, system_window* owner, bool multiple);
bool do_dialog_file_save(C_PCHAR folder, C_PCHAR title, C_PCHAR filters, system_window* owner);
bool do_dialog_folder(C_PCHAR folder, C_PCHAR title, system_window* owner);
// The filter pairs of a filter text (at most 32), in order.
INT32 filter_count(C_PCHAR filters);
// The pattern of pair `index` (0-based), or null.
C_PCHAR filter_pattern(C_PCHAR filters, INT32 index);
}  // namespace sysutils

// --- mouse buttons (codes of the event records)
C_PCHAR mouse_button_name(INT32 code);
C_PCHAR mouse_button_state_name(INT32 state);

// --- cursor
enum : INT32 {
    CURSOR_TYPE_NB = 20,       // types 0..19: system cursors
    CURSOR_TYPE_REFUSED_A = 100,
    CURSOR_TYPE_HIDDEN = 101,
    CURSOR_TYPE_REFUSED_B = 102,
};
// Chooses the cursor type and applies it (posts the cursor message); called
// on every mouse move and by every overlay pass. A type equal to the last
// one chosen stops there, without a request to the display, unless
// cursur_force_update_always is on.
void cursor_set();
// Applies a type to the window under the cursor / to a window.
void cursor_set_type(INT32 type);
void cursor_set_type(INT32 type, system_window* window);
// Cache lookup (types 0..19; others null, with the error line except 101).
UINT64 cursor_load(INT32 type);
// Window thread, on the cursor message.
void cursor_apply(system_window* window);
void cursor_request(INT32 type);
void cursor_request_clear();
void cursor_show();
void cursor_show_and_clear();
void cursor_position_update();
// The frame's one look at the pointer: the cursor's positions as
// cursor_position_update sets them, and the modifiers held (bit 0 SHIFT,
// bit 1 CTRL, bit 2 ALT) from the same reply. False, and nothing set, when
// there is no main window to ask through.
bool cursor_and_modifiers_update(UINT32& modifiers);
// True once after cursor_and_modifiers_update read the positions: the
// frame's later cursor update then has them already.
bool cursor_position_taken();
void cursor_hide_in_render_flip();
void cursor_hide_when_static_flip();
// The type the choice gives now (cursor_set's first test).
INT32 cursor_choose_type();

// Cursor values. The pending handle is written by the view thread and read
// by the window thread.
extern INT32 cursor_type_last;
extern INT32 cursor_type_requested;
extern std::atomic<UINT64> cursor_pending;
extern std::atomic<UINT64> cursor_applied;
extern std::atomic<system_window*> cursor_applied_window;
// Last cursor position, on the screen and in the main window; written by
// the view and window threads, read by the menus and the mouse handling.
extern std::atomic<INT32> cursor_screen_x;
extern std::atomic<INT32> cursor_screen_y;
extern std::atomic<INT32> cursor_client_x;
extern std::atomic<INT32> cursor_client_y;
// Time of the last mouse movement (seconds since program start), written by
// the mouse events.
extern FLOAT64 mouse_last_motion_time;
// Count of cursor messages posted (for the trace and the tests).
extern std::atomic<INT32> cursor_post_nb;

// The cursor choice asks the overlay whether a client point lies over one of
// its elements and the renderer whether it lies inside the render area; they
// plug their tests here (null: not over the overlay / inside the render
// area). The mouse's first button is the read-out mouse_button_left.
typedef bool (*cursor_probe_fn)(INT32 x, INT32 y);
void cursor_set_probes(cursor_probe_fn over_overlay, cursor_probe_fn in_render);

// --- monitor power (the console window's operations are those of
// files/env/app_helpers.h: the console is the terminal)
// -1 on (then the pointer moves one pixel down and, 40 ms later, one pixel
// up), 1 low power, 2 off. False when the display offers no power control.
bool monitor_power_send(INT32 level);
