#pragma once
// The parameter focus: which object's parameter list is shown, which
// parameter receives the edits, which one the parameter menu acts on, the
// cursor line and the status line; and c_fifo, the history of focused lists.
// One record per process, view thread only (no lock).
#include <deque>

#include "base/o_str.h"
#include "base/types.h"

class c_obj_ui;
class c_param;
class c_fifo;

// Room of the status word (the status line shows at most 64 characters).
constexpr INT32 PARAM_FOCUS_STATUS_SIZE = 65;

struct param_focus_rec {
    c_obj_ui* list_obj = nullptr;     // object whose list is shown
    c_param* list_header = nullptr;   // its header parameter; null: no list
    c_param* list_end = nullptr;      // list_header + 1
    o_str list_name;                  // the list object's label when focused
    c_obj_ui* focus_obj = nullptr;    // owner of the focus parameter
    c_param* focus_param = nullptr;   // parameter that edits go to
    INT32 focus_line = 0;             // list line of the focus parameter
    c_param* param_focus_menu = nullptr;  // parameter under the menu; null: whole object
    c_obj_ui* menu_obj = nullptr;     // object whose parameter the menu shows
    c_obj_ui* pick_obj = nullptr;     // owner of the last picked line's parameter
    c_param* value_param = nullptr;   // copy of focus_param
    double start_value = 1.0;         // focus value when it got the focus
    double step = 0.01;               // increment of relative edits
    char status_text[PARAM_FOCUS_STATUS_SIZE] = "Focus";
    c_param* status_param = nullptr;  // focus last shown in the status line
    c_obj_ui* status_obj = nullptr;
    bool status_dirty = false;        // the status line must be redrawn
    c_fifo* fifo = nullptr;           // history of focused lists
    bool focus_verbose = false;       // print the focus moves
    bool menu_held = false;           // the view holds the menu: the menu focus stays
};

// The process-wide focus state.
extern param_focus_rec param_focus;

// ---------------------------------------------------------------- neighbours

// Makes a text the main window's title; set by the application core. While
// it is null the status line is built and nothing shows it.
extern void (*param_focus_title_set)(C_PCHAR title);

// ---------------------------------------------------------------- moving the focus

// Shows the object's list and focuses the parameter (may be null).
void param_focus_set(c_obj_ui* obj, c_param* param);
// Focuses a parameter without changing the list; with both null, the list's
// header (the whole object).
void param_focus_set_param(c_obj_ui* obj, c_param* param);
// Recomputes value_param, start_value and step from focus_param.
void param_focus_refresh_value();
// Swaps the focus parameter's value with start_value.
void param_focus_swap_start();
// Moves the cursor to a line of the list, scrolling when needed; whether a
// parameter stands on that line.
bool param_list_set_line(INT32 line);
// Focus the parent of focus_obj, its first child, or its previous or next
// sibling (wrapping around).
void param_focus_parent();
void param_focus_first_child();
void param_focus_prev_sibling();
void param_focus_next_sibling();
// Removes the object from the history and drops the focus when it shows or
// holds the object or its header.
void param_focus_forget(c_obj_ui* obj, c_param* header);
// What an object's destruction does to the focus: the history forgets it
// when the history exists; the focus, the last pick and the menu never keep
// the object.
void param_focus_obj_destroyed(c_obj_ui* obj, c_param* header);

c_param* param_focus_get();
c_obj_ui* param_focus_get_obj();
c_obj_ui* param_focus_get_list_obj();
c_param* param_focus_get_list_header();
c_obj_ui* param_focus_get_menu_obj();
INT32 param_focus_get_line();
void param_focus_set_line(INT32 line);

// Sets the status word; marks the status line dirty when the word or the
// focus differ from what it last showed. Gives the focus parameter.
c_param* param_focus_status(C_PCHAR text);
// Rebuilds the status line into the window title when it is dirty.
void param_focus_status_draw();

// ---------------------------------------------------------------- parameter menu

void param_focus_menu_set(c_obj_ui* obj, c_param* param);
// Picks the parameter on a line and puts the menu on it (unless the view
// holds the menu); whether a parameter stands on the line.
bool param_focus_menu_at_line(INT32 line);
c_param* param_focus_menu_get();
void param_focus_menu_toggle_all();
void param_focus_menu_toggle_out();
void param_focus_menu_toggle_in();
void param_focus_toggle_mark();
void param_focus_menu_mark();
void param_focus_menu_unmark();
void param_focus_menu_set_to_def();
void param_focus_menu_set_to_ina();
void param_focus_menu_disconnect();

// ---------------------------------------------------------------- history

struct c_fifo_entry {
    c_obj_ui* obj = nullptr;     // the list object
    c_param* param = nullptr;    // its last focus parameter
    INT32 line = 0;              // its last focus line
    INT32 used = 0;              // 1 for a filled entry
    c_param* header = nullptr;   // the list object's header (the entry's key)
    o_str name;                  // the list name when stored
};

class c_fifo {
public:
    // Entries kept at most; the oldest go first.
    static constexpr INT32 ENTRIES_MAX = 257;

    std::deque<c_fifo_entry> entries;
    INT32 cur = 0;  // index of the current entry

    // Every history signs in while it lives, so that a destroyed object
    // leaves each of them, the process-wide one or not.
    c_fifo();
    ~c_fifo();
    c_fifo(const c_fifo&) = delete;
    c_fifo& operator=(const c_fifo&) = delete;

    // Records the current list in the process-wide history: an entry of the
    // same list is focused again, else a new one is added at the end.
    static void _store();
    // Removes the entries of an object or header from the process-wide
    // history.
    static void remove(c_obj_ui* obj, c_param* header);
    // The same in every other history that lives (no line without one).
    static void remove_from_others(c_obj_ui* obj, c_param* header);
    // Every history that lives emptied (the object model is gone).
    static void clear_every();
    // Focus the entry before / after the current one of the process-wide
    // history.
    static void prev();
    static void next();
    static void set_instance(c_fifo* fifo);
    static c_fifo* get_instance();

    void add_at_end();
    void fill_entry(c_fifo_entry& entry) const;
    void get(INT32 i);
    void set_cur(INT32 i);
    void clear();
    INT32 size() const { return static_cast<INT32>(entries.size()); }
    // The name of entry i; "" when there is none.
    C_PCHAR get_name(INT32 i) const;

private:
    void focus_cur();
    // The entries of the object or header removed from this history.
    void forget(c_obj_ui* obj, c_param* header);
};
