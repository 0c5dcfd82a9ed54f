#pragma once
// The parameter focus: which object's parameter list is shown, which
// parameter receives the edits, which one the parameter menu acts on, the
// cursor line and the status line. One record per process, view thread only.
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
};

// The process-wide focus state.
extern param_focus_rec param_focus;
