#pragma once
// c_pref: the "Preferences" object. Its 275 parameters show and edit the
// process-wide settings of the user interface, the window, image saving,
// memory copying, the network forwarding of MIDI and log lines, the verbose
// switches, the live counters of the object model and the memory layer, and
// link to every master object. It owns no setting: each parameter is bound
// (by the binder the program's start plugs, pref_services) to the setting
// that the subsystem using it keeps, so editing a parameter
// edits the setting at once, and the object's parameter file (base name
// "default", extension "pref", in the user folder) saves and restores them.
//
// Also here: the creation, saving and loading of the masters (the single
// objects that hold the settings of the other subsystems), and the frame-end
// step that performs the one-shot requests of the rows ending in "_trig".
// View thread only.
#include "base/types.h"
#include "object/obj_link.h"
#include "object/obj_ui.h"

#include <memory>
#include <type_traits>

class o_str;
struct pref_own_value;

// Objects shown by link rows whose subsystems keep no instance pointer that
// the preferences can read: each subsystem sets its entry when it makes the
// object (and clears it when the object ends); each entry is a link, so it
// reads null once its object is gone whoever deletes it. An empty entry
// leaves its link cleared. The links are read each time the rows are
// attached.
struct pref_link_objects {
    c_obj_link<c_obj_ui> info;           // "Executable->": the program information
    c_obj_link<c_obj_ui> camera_master;  // "Camera Master->": the master camera
    c_obj_link<c_obj_ui> dadozidi;       // "Dadozidi->": the overlay preferences (set by the first one made)
    c_obj_link<c_obj_ui> ui_camera;      // camera_editing: the current user-interface camera
    // "viewport_render->", "viewport_focus->", "viewport_info->", "viewport_curve->".
    c_obj_link<c_obj_ui> viewport[4];
    c_obj_link<c_obj_ui> multitouch;      // "Multitouch->": the touch master
    c_obj_link<c_obj_ui> sound;           // "Sound->": the sound master
    c_obj_link<c_obj_ui> bdd_ui_pref;     // "bdd_ui_pref->": the UI colour preferences
    c_obj_link<c_obj_ui> cell_draw;       // "Cell_draw->": the cell-drawing object
    c_obj_link<c_obj_ui> lua_wrap_global;  // "Lua Wrap Global->"
    c_obj_link<c_obj_ui> picking;         // "Picking->"
    c_obj_link<c_obj_ui> net;             // "Net->": the network object
    c_obj_link<c_obj_ui> nvidia_cpl;      // "NvidiaCpl->"
};
extern pref_link_objects pref_links;

// The masters made, saved and loaded with the preferences, besides the file
// master and the speed master (which are this folder's and below): each
// folder that holds one sets its entry at start. The order is the creation
// order.
enum class pref_master : INT32 {
    image,         // the image master
    shader,        // the shader master
    power,         // the power master
    display_info,  // the display information
    compute,       // the compute master
    tex_video,     // the video-texture master
    texture_flux,  // the texture-stream master
    print,         // the print master
    xps,           // the lights' XPS object
    xps_off,       // the second XPS object (saved under the base name ".out")
    boid,          // the boid master
    line_3d,       // the networked-line master
    count
};
// One master's entry: the instance as it is now, and the creation of the
// instance under a node when there is none. An empty entry is skipped.
struct pref_master_entry {
    c_obj_ui* (*get)() = nullptr;
    void (*create)(c_obj_ui* node) = nullptr;
};
extern pref_master_entry pref_masters[static_cast<INT32>(pref_master::count)];

// Sets the entry of a master kept in the static pointer SLOT (as
// &c_shader_master::instance). Called by the folder of that master at start.
template <auto SLOT>
void pref_master_plug(pref_master which)
{
    pref_masters[static_cast<INT32>(which)] = {
        [] { return static_cast<c_obj_ui*>(*SLOT); },
        [](c_obj_ui* node) {
            if (*SLOT == nullptr)
                *SLOT = c_obj_ui::obj_new<std::remove_pointer_t<std::remove_reference_t<decltype(*SLOT)>>>(node);
        }};
}

class c_pref;
// The parts of the preferences that reach the upper folders, set by the
// program's start. While one is null: the rows stay unbound (each row keeps
// no setting), update_info refreshes nothing, no trigger is performed.
struct pref_service_hooks {
    // Binds each row to its setting and each link to its object (see
    // c_pref::row_bind, c_pref::row_link).
    void (*rows_bind)(c_pref& pref) = nullptr;
    // Refreshes the read-only rows that no other part writes.
    void (*info_update)(c_pref& pref) = nullptr;
    // The trigger poll's work (c_pref::poll_triggers).
    void (*triggers_do)() = nullptr;
    // Saves a master's file under the environment's rule (a master that never
    // read its file keeps it; a failure counts in the environment's save).
    // While null, the master is saved as any object is.
    INT32 (*master_save)(c_obj_ui* obj, const o_str& base) = nullptr;
};
extern pref_service_hooks pref_services;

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

    // The trigger poll, once a frame after rendering: the image library's
    // format listing when asked, then each trigger row that is set is
    // cleared and its request performed, in table order, each at most once
    // per call, with the print master's step after the image save.
    static void poll_triggers();

    static constexpr INT32 PARAM_NB = 275;

    // For the binder (pref_services.rows_bind): row `index` (from 0, in
    // table order) takes the setting at `value` / shows `obj` (null clears).
    void row_bind(INT32 index, void* value);
    void row_link(INT32 index, c_obj_ui* obj);

    // The first preferences object made (null before and once it ends).
    static c_pref* instance;

    // The modifier keys as update_info last read them.
    UINT8 shift = 0;
    UINT8 ctrl = 0;
    UINT8 alt = 0;

private:
    // The rows' own storage while no binder is plugged (null otherwise).
    std::unique_ptr<pref_own_value[]> _own;
};
