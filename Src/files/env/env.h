#pragma once
// The user environment: every object a show needs besides its modules'
// folders (preference objects and masters, render-state nodes, banks, the
// Lua master and main script, cameras, the application object, trackers).
// One parameter file per object, all sharing one base name: the base name,
// "." and the object class's file extension (default.pref, default.app, ...).
//
// init, load and save run on the view thread; quit on the thread that
// quits (or in the process exit handler). A second quit does nothing.
#include "base/types.h"

class c_obj_ui;
class o_str;

namespace qvk_env {

// Creates the environment objects (third start-up phase, before any load).
void init();

// Loads every environment object from the files of one base name: name
// (its extension is cut; relative to the current default directory) or,
// when null or empty, the user folder's "default". Asked while a load runs
// (by one of its hooks), it is that load: one line says so.
void load(C_PCHAR name);

// Writes every environment object into the files of one base name: name
// (kept whole, extension included) or, when null or empty, the default.
// Asked while a load runs (a script run by the load), the save waits for the
// end of that load: objects not read yet would replace their files with
// their initial state. The files that could not be written are counted and
// the first named in a box; gives their count (0 when the environment is
// saved whole, and for a save held for later). Asked while a save runs (by
// one of its hooks), it is that save: one line says so and it gives 0.
INT32 save(C_PCHAR name);
// True while a load runs.
bool loading();
// One object's file of the environment: the base name, "." and the object's
// file extension. An object that has never read nor written a file of its
// own keeps a file that holds something as it is (the file holds what the
// user saved, the object only its initial state); that file counts as not
// written.
// QVK_OK, or what the object's save gave.
INT32 save_obj_file(c_obj_ui* obj, const o_str& base);

// Releases everything at the end of the run; sets app_quitting first. Only
// the first call works; later calls return at once.
void quit();

// True until the first quit.
bool alive();

// Makes the environment alive again for an object model started anew after
// a quit (the programme runs one model; tests run several).
void revive();

// The process exit handler: quit when the programme ends without going
// through stop::quit (nothing the second time). init installs it once.
void exit_handler();
void exit_handler_install();

// Services of other subsystems that the sequence calls at its steps. Each
// subsystem sets its entries when it starts; a null entry is skipped with a
// debug line naming it.
struct services {
    // init
    void (*overlay_init)();          // the overlay object and its image
    void (*color_tables_init)();     // colour tables
    void (*image_class_init)();      // image class start-up
    void (*display_lists_init)();    // the module base's 8 GL list names
    void (*noise_init)();            // noise tables and the wavelet tile
    void (*datacube_create)();       // the data cube
    void (*datagrids_create)();      // "NODE_DATAGRID" and its 8 grids
    // load and save: grid 0 .. 7 of the environment (null: none there)
    c_obj_ui* (*datagrid)(INT32 slot);
    // Told the render, window and frame-buffer viewports once init made them.
    void (*viewports_made)(c_obj_ui* render, c_obj_ui* window, c_obj_ui* fbo);
    // load
    void (*gl_check_error)(C_PCHAR where);  // reports a pending GL error
    void (*opencl_init)();                  // only with opencl_allow
    bool (*opencl_allowed)();               // opencl_allow; null: not allowed
    void (*gl_report_context)();
    void (*gl_update_caps)();
    void (*gl_swap_control_check)();  // "WGL Extension found / not found"
    void (*gl_bindings_reset)();      // colour attachments, texture bindings
    void (*gl_debug_output_update)();
    void (*deformer_menu_rebuild)();
    // load and save: the trackers' settings under a base name
    void (*tracker_load)(C_PCHAR base);
    void (*tracker_save)(C_PCHAR base);
    // The two optional image-processing settings objects (addresses of
    // their owners' pointers; the teardown deletes them and clears them).
    c_obj_ui** image_settings[2];
    // quit
    void (*net_stop)();              // links closed, hub stopped (first step)
    void (*net_delete)();            // the network hub deleted
    void (*tracker_deinit)();
    void (*xps_colors_restore)();    // when the lighting device is active
    void (*movie_stores_empty)();    // before the video bank goes
    void (*noise_deinit)();
    void (*datagrids_delete)();      // the 8 grids and their node
    void (*datacube_delete)();
    void (*image_format_unload)();
    void (*image_send_release)();
    void (*render_nodes_release)();
    void (*gl_texture_info_release)();
    void (*texture_banks_release)();
    void (*overlay_release)();       // the overlay's image and fade value
    // scripts (set when the script state is made)
    c_obj_ui* (*script_master)();               // the script master, null when none
    // The main script wrapper; made under the preference node when asked
    // and missing. Null when none.
    c_obj_ui* (*script_wrapper_main)(bool make);
    void (*script_hook_call)(C_PCHAR path, C_PCHAR text);  // the script hook of that path, given the text
    void (*script_release)();  // the scripts' queued readers, then the script state
};
extern services env_services;

}  // namespace qvk_env

// Deletes the viewports, the overlay, the module container and every live
// instance of the module classes (first half of the class deallocation).
void delete_all_objs();
