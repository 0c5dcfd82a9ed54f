#pragma once
// The "Bdd_ui_pref->" row of the modules that draw with the UI colours: a
// link to the parameter header of the UI preference object current when the
// module attaches its rows (the process-wide one, or a preference module of
// a layer drawn before), so a user reaches the colours the module draws
// with from its parameter list. The row is a link: it reads null once that
// object is gone. View thread only.
#include "object/param.h"

// Points the link row at the header of the current UI preference object
// (the process-wide one while the services below give none); detaches it
// when there is none. An object without a header prints the link's debug
// line and detaches it. Nothing for a null row.
void bdd_ui_pref_link(c_param* row);

// The UI preference colours for the modules of folders below the one that
// holds the preference class; set by that folder at start. While an entry
// is null the current colour and line width stay and the background reads
// as black.
struct bdd_ui_pref_services {
    // The entry's colour (grey x red, green, blue; alpha x alpha_factor) and
    // line width (its size x the render node's line size) of the current
    // preference object, each sent only when it differs from the GL shadows.
    void (*set_gl_color)(INT32 entry, FLOAT32 alpha_factor) = nullptr;
    // The entry's colour as integers x 256 (truncated).
    void (*color_256)(INT32 entry, INT32 out[4]) = nullptr;
    // The current preference object; null when there is none (the current
    // preference module was deleted and no pass has begun since).
    c_obj_ui* (*current)() = nullptr;
};
extern bdd_ui_pref_services bdd_ui_pref_service;
// The entries the modules draw with.
enum : INT32 { BDD_UI_BACKGROUND = 0, BDD_UI_CONSTRUCTION = 1, BDD_UI_FRAME = 2, BDD_UI_FRAME_SUB = 3, BDD_UI_OUTPUT = 4 };
