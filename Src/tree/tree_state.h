#pragma once
// State shared by the objects of the module tree while it draws, and what
// it asks of neighbours that do not exist yet as classes (the multi-screen
// object). View thread only.
#include "base/types.h"

class c_obj_ui;

// True while the current draw is the pass of the frame in which time-based
// work advances; set by the module list's update and by each layers group's
// screen test.
extern bool draw_primary_pass;

// What the tree asks of the multi-screen class; set by that class when it
// exists. While an entry is null: one screen, nothing narrowed.
struct multi_screen_services {
    // Columns and rows of an object (false: none).
    bool (*cells)(c_obj_ui* screen, INT32& columns, INT32& rows) = nullptr;
    // The current multi-screen object (null when none), and making one current.
    c_obj_ui* (*current)() = nullptr;
    void (*make_current)(c_obj_ui* screen) = nullptr;
    // The cell being drawn (index -1 outside the per-screen pass).
    void (*cell_set)(c_obj_ui* screen, INT32 index, INT32 column, INT32 row) = nullptr;
    INT32 (*cell_index)(c_obj_ui* screen) = nullptr;
    // The viewport of the current cell for a rectangle, applied.
    void (*apply_viewport)(c_obj_ui* screen, INT32 x, INT32 y, INT32 width, INT32 height) = nullptr;
};
extern multi_screen_services multi_screen_service;

// Settles the context menus' pending attachments after the tree changed
// what they show; set by the application at start (null: nothing).
extern void (*tree_menus_attach)();

// An object of a registered class made under a parent (null when the class
// is not registered or the object can't be made, with "%s() can't allocate
// object" for the second).
c_obj_ui* tree_obj_new(C_PCHAR class_name, c_obj_ui* parent);
// The first live object of a registered class, or null.
c_obj_ui* tree_first_of(C_PCHAR class_name);
// Removes every control character (codes 1 to 31) of a text in place.
void tree_drop_controls(char* text);

// Deletes an owned child object and clears its pointer.
template <class T>
void tree_delete(T*& owned)
{
    T* obj = owned;
    owned = nullptr;
    delete obj;
}
