#pragma once
// The parameter list display: the focused object's parameters as a tree,
// one parameter a line (a text parameter up to three lines), drawn through
// the text service. The same walk, run in pick mode, tells which parameter
// stands on a given line, so drawing and picking count lines alike.
// View thread only; the list shares the focus state and holds no lock.
#include "base/types.h"

class c_obj_ui;
class c_param;

// Size of the line buffers.
constexpr INT32 PARAM_LIST_TEXT_SIZE = 512;
// Depths 0 .. 24 have an owner and an opener; from depth 24 on nothing opens.
constexpr INT32 PARAM_LIST_DEPTH_MAX = 24;
// Lines a marked parameter adds under its own.
constexpr INT32 PARAM_LIST_DETAIL_LINES = 11;

// Glyph codes of the list font (124 is the plain "|").
namespace param_glyph {
enum : UINT8 {
    Branch = 124,          // branch that goes on
    Locked = 128,          // state: locked; default of an `outs` sub-line
    State_in = 129,        // default state of an `ins` sub-line
    Node = 130,            // node, nothing opened
    Leaf = 131,
    Node_open = 132,       // node, something opened
    Node_last = 133,       // node last of its level, nothing opened
    Leaf_last = 134,
    Node_last_open = 135,  // node last of its level, something opened
    Opened = 136,          // state: something opened, or links an object
    State = 137,           // the ordinary default state
    Trax = 138,            // state: first line of a trax's list, trax sub-lines
    Script_ref = 139,      // column 0: the parameter has a script reference
    Blank = 140,           // column 0 without reference; a branch that ends
    Header = 141,          // header line of an object, nothing opened
    Header_open = 142,     // header line of an object, something opened
};
}  // namespace param_glyph

// The layout state of the walk, one per process.
struct param_list_rec {
    INT32 line = 0;         // lines counted so far by the walk under way
    INT32 scroll_line = 0;  // scroll position in whole lines
    FLOAT32 scroll = 0;     // the same as a float
    INT32 line_first = 0;   // first line drawn by the walk under way
    INT32 line_last = 0;    // the walk stops when `line` reaches it
    INT32 line_count = 0;   // `line` at the end of the last draw
    INT32 pick_target = 0;  // pick mode: the line asked for
    INT32 pick_count = 0;   // pick mode: lines counted so far
    bool drawing = false;   // false in pick mode
    INT32 depth = 0;        // nesting depth of the parameter under way
    c_obj_ui* owners[PARAM_LIST_DEPTH_MAX + 1] = {};
    c_param* openers[PARAM_LIST_DEPTH_MAX + 1] = {};
    char prefix[PARAM_LIST_TEXT_SIZE] = {};     // the line buffer
    char name_prev[PARAM_LIST_TEXT_SIZE] = {};  // the last drawn line's columns
    char work_text[PARAM_LIST_TEXT_SIZE] = {};  // owner texts of the line
    INT32 skip_from = 0;    // column of the shared prefix left out
    INT32 skip_len = 0;     // its length (0: nothing left out)
    UINT8 state_glyph = param_glyph::State;
};
extern param_list_rec param_list;

// The list panel as the overlay sets it.
struct param_list_panel_rec {
    FLOAT32 height = 480;      // pixels the overlay gives the list
    FLOAT32 line_height = 12;  // text line height in pixels
    FLOAT32 char_width = 6;    // character width in pixels
    bool sliders = false;      // sliders and check boxes in front of values
    // Scale pairs (x, y) of the owner texts and widgets, and of the
    // other-object owner line, with their inverses.
    FLOAT32 scale_name[2] = {1, 1};
    FLOAT32 scale_owner[2] = {1, 1};
    FLOAT32 scale_name_inv[2] = {1, 1};
    FLOAT32 scale_owner_inv[2] = {1, 1};
};
extern param_list_panel_rec param_list_panel;

// GL state around a draw: one level of the attribute stack with the front
// polygon mode set to fill (line in wireframe), and its pop. Set by the GL
// layer; while null the list changes no GL state.
extern void (*param_list_gl_push)();
extern void (*param_list_gl_pop)();
// The text service the list draws through: the drawing folder's text calls
// (draw/text.h), plugged by it whenever a text sink is set (text_set_sink,
// which the text start functions call). While null the walk runs and counts
// its lines but nothing is drawn.
struct param_list_text_service {
    void (*begin)(INT32 font);
    void (*new_line)();
    void (*end)();
    void (*print)(C_PCHAR text);
    void (*print_n)(C_PCHAR text, INT32 n);
    void (*pen_advance)(FLOAT32 width);
    FLOAT32 (*skip_width)(C_PCHAR position, INT32 len);
    void (*scale)(FLOAT32 x, FLOAT32 y);
    void (*set_color)(INT32 color_class, bool focus, bool menu);
    void (*check_box)(bool value);
    void (*slider)(FLOAT32 position, INT32 range, bool min_is_bound, bool max_is_bound);
};
extern const param_list_text_service* param_list_text;
// Prints the overlay's status header line before the list; set by the
// overlay.
extern void (*param_list_status_header)();

// Draws the object's list; 0, or -1 on refusal.
INT32 param_list_draw(c_obj_ui* obj);
// Walks the list from a header in pick mode and gives the parameter on the
// line (sets the focus's pick_obj to its owner); null when none.
c_param* param_list_pick(c_param* header, INT32 line);
// Starts a walk: clamps the scroll so that the last ten lines stay in view,
// computes the last line that fits.
void param_list_layout_begin();
// The walk from one parameter with its branch glyph; in pick mode the
// parameter found.
c_param* param_list_draw_params(c_param* p, UINT8 branch_glyph);
bool param_list_line_visible();
bool param_list_line_fits();
// List lines of a parameter: 1 .. 3 for a text (its line count, cached in
// the text), 1 for every other parameter.
INT32 param_list_text_lines(c_param* p);
// Recomputes the inverse scale pairs.
void param_list_scales_update();
// The last line that fits when the list starts at a line.
INT32 param_list_last_line(INT32 first);
// Status header line and list, between text_begin and text_end.
void param_list_draw_text(c_obj_ui* obj);
// The parameter on a line of the listed object; null for a negative line.
c_param* param_list_param_at_line(INT32 line);

// The text of a parameter (name, value, options) into the buffer, ended at
// the characters written; c_param::sprint without the slider.
INT32 param_sprint_text(c_param* p, char* buffer, INT32 size);
