#pragma once
// c_connex: a connection between one trax and one parameter of an object.
// Out (to_param 1): the trax's output drives the parameter. In (to_param 0):
// the parameter feeds the trax's input.
//
// A plugged connection is in exactly four lists: the process-wide list, the
// `ins` list of the source object's header parameter (connections leaving
// it), the `outs` list of the destination object's header parameter
// (connections arriving at it), and the parameter's own `outs` (Out) or `ins`
// (In) list. View thread only; the lists have no lock.
#include <vector>

#include "base/types.h"

class c_obj_ui;
class c_param;

class c_connex {
public:
    UINT8 to_param = 0;
    c_obj_ui* trax = nullptr;
    c_param* param = nullptr;
    c_obj_ui* obj = nullptr;

    // With p: Out, param p of object a, trax b. Without p: In, trax a,
    // param q of object b. The connection is plugged.
    c_connex(c_obj_ui* a, c_param* p, c_obj_ui* b, c_param* q);
    ~c_connex() = default;
    c_connex(const c_connex&) = delete;
    c_connex& operator=(const c_connex&) = delete;

    // connect(o, p, t, null): Out; connect(t, null, o, p): In. Makes the
    // connection on the heap and plugs it: 0, or 256 when it can't be made.
    static INT32 connect(c_obj_ui* a, c_param* p, c_obj_ui* b, c_param* q);

    // Registers the connection in its four lists; 0.
    INT32 plug();
    // Removes it from its four lists, reporting a list that misses it.
    void unplug();

    // Source and destination objects and parameters (the trax side as its
    // header parameter).
    c_obj_ui* get_src_obj() const;
    c_obj_ui* get_dst_obj() const;
    c_param* get_src() const;
    c_param* get_dst() const;

    // Unplugs and deletes the connection: 0; null: error box, -1.
    static INT32 remove(c_connex* connex);
    // Unplugs and deletes every connection of the list, last first.
    static void remove_all(std::vector<c_connex*>* list);

    // Draws every connection whose two object cells were drawn in the
    // current frame as a line from the destination cell to the source cell.
    static void draw_all();

    // The process-wide list of plugged connections.
    static std::vector<c_connex*>& get_all();

    // Prints "c_connex::plug()" / "c_connex::unplug()" on each call.
    static bool trace;
};

// Appends the element, making the list when the pointer is null; 0.
INT32 ptr_list_add(c_connex* element, std::vector<c_connex*>** list);
// Removes the first occurrence, keeping the order of the rest; an absent
// element: "can't remove non found element"; a null list: nothing.
void ptr_list_remove(std::vector<c_connex*>* list, c_connex* element);

// Drawing, provided by the GL layer: the frame number that the render start
// stores, and one line given as the destination point then the source point
// (six floats). While they are null, draw_all draws nothing.
extern INT32 (*connex_frame_current)();
extern void (*connex_draw_line)(const FLOAT32 line[6]);
