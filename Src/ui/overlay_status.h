#pragma once
// The two status lines at the top of the overlay's focus area: what the
// keyboard and mouse act on (edit switch, typing, camera, frame rate) and the
// current module, layers group and layer. View thread only.
#include <string>

#include "base/types.h"

// What the lines show, read fresh each time they are drawn.
struct overlay_status_input {
    bool remote_send = false;   // the network's remote-send switch
    INT32 lua_status = 0;       // the Lua master's status number (0: none)
    bool edit = false;          // the edit switch
    bool typing = false;        // a value is being typed
    std::string typed;          // the text typed so far
    bool snap_active = false;   // the film object is active
    double time = 0;            // program seconds
    FLOAT32 fps[2] = {0, 0};    // the two frame-rate figures
    // The camera piece: the group holding the active camera ("Main" without).
    bool camera_group = false;
    bool camera_previous = false;  // that group is not the current one
    INT32 camera_number = 0;
    INT32 camera_ui_number = 0;
    // Line 2.
    INT32 slot = 0;                 // the module list's current slot
    bool module_exists = false;     // the current module is the slot's
    bool module_active = false;
    bool has_group = false;         // a current layers group
    bool group_active = false;
    bool group_is_index = false;    // it is the module's group at its index
    INT32 group_index = 0;
    bool group_marks_slot = false;  // the group's switch of its current slot is on
    bool has_layer = false;
    INT32 layer_index = 0;
    bool layer_active = false;
    std::string layer_states;       // the layer's state letters
    std::string module_name;        // the layer's module instance
    std::string class_name;         // its class name ("none")
};

// The state as the program has it now.
void overlay_status_gather(overlay_status_input& in);
// Prints the two lines at the current text position (between text_begin and
// text_end; ends with the caller's new line pending after line 2).
void overlay_status_print(const overlay_status_input& in);
