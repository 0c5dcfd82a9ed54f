#pragma once
// How deep and how often an object is drawn or updated inside itself.
//
// The depth is the object's (c_obj_ui::_script_depth): a layer or a group
// counts it at its own update and draw (c_obj_nesting), whatever reaches
// them (a show file, a multiple node, a script table, a hook), so that it
// nests SCRIPT_DEPTH_MAX deep inside its outermost draw and no further; a
// script's draw or update of any object counts it too (c_obj_script_depth,
// object/obj_ui.h).
//
// A bound on the depth alone still lets a draw that asks for itself twice a
// level run 2^17 times: every entry nested in one of the same object already
// on the stack also takes one of the frame's NESTED_PER_FRAME_MAX nested
// entries. Once they are spent, nested entries are refused until the next
// frame (obj_nesting_frame_begin), each refusal with its line (the print
// layer counts the repeats); entries that nest in nothing go on. View
// thread.
#include "base/types.h"

class c_obj_ui;

constexpr UINT32 NESTED_PER_FRAME_MAX = 4096;

// One update or draw of an object that counts its own (_depth_own), for the
// scope. It enters while the object has at most SCRIPT_DEPTH_MAX of them on
// the stack and the frame's nested entries are not spent; otherwise
// entered() is false and the caller skips its update or draw. A refusal for
// the depth prints "<function>() <object> (<n>) is <action> inside its own
// drawing or update 16 deep: refused". A null object never enters.
class c_obj_nesting {
public:
    c_obj_nesting(c_obj_ui* obj, C_PCHAR function, C_PCHAR action);
    ~c_obj_nesting();
    c_obj_nesting(const c_obj_nesting&) = delete;
    c_obj_nesting& operator=(const c_obj_nesting&) = delete;

    bool entered() const { return entered_; }

private:
    bool entered_ = false;
    // The object's id, read back through the object table: it may be
    // destroyed inside the scope.
    UINT32 id_ = 0;
};

// The frame starts: its nested entries are all there again.
void obj_nesting_frame_begin();
// Nested entries taken since the frame started.
UINT32 obj_nesting_taken();
