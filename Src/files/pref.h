#pragma once
// c_pref: the "Preferences" object. Its 275 parameters show and edit the
// process-wide settings of the user interface, the window, image saving,
// memory copying, the network forwarding of MIDI and log lines, the verbose
// switches, the live counters of the object model and the memory layer, and
// link to every master object. It owns no setting: each parameter is bound
// to the setting that the subsystem using it keeps, so editing a parameter
// edits the setting at once, and the object's parameter file (base name
// "default", extension "pref", in the user folder) saves and restores them.
//
// Also here: the creation, saving and loading of the masters (the single
// objects that hold the settings of the other subsystems), and the frame-end
// step that performs the one-shot requests of the rows ending in "_trig".
// View thread only.
#include "base/types.h"
#include "object/obj_ui.h"

class o_str;

// Objects shown by link rows whose subsystems keep no instance pointer that
// the preferences can read: each subsystem sets its entry when it makes the
// object and clears it when the object ends. An empty entry leaves its link
// cleared. The links are read each time the rows are attached.
struct pref_link_objects {
    c_obj_ui* info = nullptr;           // "Executable->": the program information
    c_obj_ui* camera_master = nullptr;  // "Camera Master->": the master camera
    c_obj_ui* dadozidi = nullptr;       // "Dadozidi->": the overlay preferences (set by the first one made)
    c_obj_ui* ui_camera = nullptr;      // camera_editing: the current user-interface camera
    // "viewport_render->", "viewport_focus->", "viewport_info->", "viewport_curve->".
    c_obj_ui* viewport[4] = {nullptr, nullptr, nullptr, nullptr};
    c_obj_ui* multitouch = nullptr;       // "Multitouch->": the touch master
    c_obj_ui* sound = nullptr;            // "Sound->": the sound master
    c_obj_ui* bdd_ui_pref = nullptr;      // "bdd_ui_pref->": the UI colour preferences
    c_obj_ui* cell_draw = nullptr;        // "Cell_draw->": the cell-drawing object
    c_obj_ui* lua_wrap_global = nullptr;  // "Lua Wrap Global->"
    c_obj_ui* picking = nullptr;          // "Picking->"
    c_obj_ui* net = nullptr;              // "Net->": the network object
    c_obj_ui* nvidia_cpl = nullptr;       // "NvidiaCpl->"
};
extern pref_link_objects pref_links;

class c_pref : public c_obj_ui {
public:
    // Creates the parameters and gives every row that is not read-only its
    // start value, which writes the start values into the settings.
    explicit c_pref(c_factory_base* factory = get_factory());
    ~c_pref() override;
    // Registry name "pref", label "Preferences", extension "pref".
    static c_factory_base* get_factory();

    // Binds, in table order, each row to its setting and each link to its
    // object (cleared when the object doesn't exist). Called again before
    // every load and save, so that the links see the objects made since.
    void param_attach() override;
    // Nothing to do after a load; 0.
    INT32 load_do_after(C_PCHAR fname) override;

    // Refreshes the read-only rows that no other part writes: the display
    // information, the modifier keys (keyboard_shift, keyboard_ctrl,
    // keyboard_alt) and fullscreen.
    void update_info();

    // Creates each master whose instance pointer is still null and moves it
    // under the preference node.
    static void init_masters();
    // Saves / loads every master that exists under the base name, a point
    // and the master's file extension; the second XPS object uses the base
    // name followed by ".out". The base name is the same again afterwards.
    static void save_masters(o_str& base);
    static void load_masters(o_str& base);

    // The frame end's step: each trigger row that is set is cleared and its
    // request performed, in table order, each at most once per call.
    static void do_triggers();

    static constexpr INT32 PARAM_NB = 275;

    // The first preferences object made (null before and once it ends).
    static c_pref* instance;

    // The modifier keys as update_info last read them.
    UINT8 shift = 0;
    UINT8 ctrl = 0;
    UINT8 alt = 0;
};
