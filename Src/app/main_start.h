#pragma once
// Program entry and the three start-up phases. main prepares the process,
// decides between watchdog mode and the graphical run, and drives the
// phases: 1 and 2 on the main thread before any window exists, 3 on the view
// thread once the window and its GL context exist. qvk_exit, registered with
// atexit, runs the environment teardown whenever the process ends through
// the C run time.
#include "base/types.h"
#include "object/obj_link.h"

class c_file_io;
class c_pref_start;
class c_bind;

// The watchdog flag is watchdog_mode of the watchdog loop (files/env/watchdog.h).
// Set in phase 1 while SHIFT is held: every start-up step prints its label.
extern bool start_verbose;
// Set in phase 3 when a keep-awake preference asked the system to stay
// awake.
extern bool wake_request;

// Objects the phases make once: the whole-file reader, the starting
// preferences, the text bank "text_bind" and the video bank "video_bind".
// The three tree objects are links: a script may delete them, and they read
// null from then on.
extern c_file_io* g_file_io;
extern c_obj_link<c_pref_start> g_pref_start;
extern c_obj_link<c_bind> g_text_bind;
extern c_obj_link<c_bind> g_video_bind;

// The display-mode change asked by the starting preferences.
struct display_mode_request {
    bool size = false;
    INT32 width = 0;
    INT32 height = 0;
    bool bits = false;
    INT32 bits_per_pixel = 0;
    bool frequency = false;
    INT32 hertz = 0;
};

// Steps of the phases that other subsystems perform. Each subsystem plugs
// its entry when it exists; an empty entry is skipped.
struct start_services {
    // Phase 2: the network hub's first update and focus; the render area
    // record (x, y, width, height 0, enabled); the display-mode change (0 on
    // success).
    void (*net_start)() = nullptr;
    void (*render_area_create)() = nullptr;
    INT32 (*display_mode_apply)(const display_mode_request& request) = nullptr;
    // Phase 3, in order: 1D texture table and colour table 0; the 2D and 3D
    // image banks with their texture tables (one step makes both); the touch
    // master; the focus of the application object then the module container; the global render
    // nodes; the focus of the view object; the font bank and its focus;
    // the focus of two start-up objects; the first menu set; the lenticular
    // object (when start_with_lenticular); the stereo object; the focus of
    // six start-up objects; the trackers; the focus of two objects after
    // the load; the remaining menus; the focus of the module container.
    void (*textures_1d_init)() = nullptr;
    void (*bank_2d_create)() = nullptr;
    void (*multitouch_create)() = nullptr;
    void (*focus_app_and_modules)() = nullptr;
    void (*render_nodes_create)() = nullptr;
    void (*focus_view_object)() = nullptr;
    void (*font_bind_init)() = nullptr;
    void (*focus_start_objects_a)() = nullptr;
    void (*menus_build_first)() = nullptr;
    void (*lenti_create)() = nullptr;
    void (*stereo_create)() = nullptr;
    void (*focus_start_objects_b)() = nullptr;
    void (*tracker_init)() = nullptr;
    void (*focus_after_load)() = nullptr;
    void (*menus_build_rest)() = nullptr;
    void (*focus_modules)() = nullptr;
};
extern start_services start_service;

// Every service hook that main plugs before phase 1 (the quit's process
// end, the GL engine's view services, the input controller, the frame pass,
// the GL steps of the environment, the texture tables and banks, the window
// message filter, the application services). Main thread.
void main_services_plug();

// The whole program: 0 when it ended through its quit path (or the
// watchdog loop), 1 when it could not start.
int quorvel_main(int argc, char** argv, char** envp);

// The watchdog rules of main: rule 1 on argv[0] (its file name contains
// "watchdog", any case) and rule 2 on every argument from argv[1] on that
// contains "-w" (any case; one line per argument). Each match prints its
// lines and switches watchdog mode on. Gives the number of matches.
INT32 watchdog_rules_main(int argc, char** argv);
// Rule 3 on the executable path: ends in "maj.exe", or "maj" + one character
// + ".exe" (any case); on Linux also "maj" and "maj" + one character with no
// extension. True when it matches (nothing printed).
bool watchdog_name_is_maj(C_PCHAR exe_path);
// Rule 3 of phase 1: on a match prints its lines, switches watchdog mode on
// and makes the executable's folder entry 0 of the default-directory stack.
bool watchdog_rule_maj(C_PCHAR exe_path);

// Phase 1 (main thread): information objects, CPU, profiling, Lua, root and
// preference node, clock, user folders. 0 to go on; otherwise the result of
// reading the user folders.
INT32 quorvel_do_main_part_1(int argc, char** argv);
// Phase 2 (main thread): network, folder pool, starting preferences, screen
// mode, render area, screen size. Gives 0.
INT32 quorvel_do_main_part_2();
// Phase 3 (view thread, GL context current): banks, touch, environment,
// menus, trackers, environment load, Lua start hook.
void quorvel_do_main_part_3();

// The exit handler: "in qvk_exit()" then the environment teardown; only the
// first call works (main calls it at its end, the C run time at exit).
void qvk_exit();
// The DPI steps: nothing to do on X (non-zero: done).
INT32 set_dpi_awareness();
// The display-mode change of phase 2: 0 when nothing was asked or it
// succeeded, -1 when it failed.
INT32 screen_mode_change();
// The about text in a good-news box.
void about_box();
// The GL layer's teardown: debug-output callback removed, pixel-buffer pool
// freed. Harmless when already done.
void gol_teardown();

// Plugs the script tables of the subsystems into the script-table builder
// (qvk.dir, qvk.file, qvk.clipboard, watchdog, process, qvk.mouse, qvk.os
// with the quit functions); phase 1 does it before the Lua state is made.
void start_lua_plugs();

// The label of a start-up step, printed at debug level while start_verbose
// is set.
void start_label(C_PCHAR text);
