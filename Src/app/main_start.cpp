// Program entry and the three start-up phases, with the plugging of every
// service hook before them. Main thread.
#include "app/main_start.h"
#include "app/movie_plug.h"
#include "app/action.h"
#include "app/input/ui_camera_link.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "app/input/message_trace.h"
#include "app/thread/frame_display.h"
#include "app/app.h"
#include "app/app_services.h"
#include "app/input/global_events.h"
#include "app/object_links.h"
#include "app/pref_plug.h"
#include "sound/sound_alert_player.h"
#include "base/platform_links.h"
#include "files/object_links.h"
#include "net/obj_command.h"
#include "ui/display_info.h"
#include "app/image_banks.h"
#include "object/cpu.h"
#include "object/tbuf.h"
#include "render/lua_gol_render.h"
#include "render/lights_state.h"
#include "render/lua_lights.h"
#include "render/node_render.h"
#include "render/snapshot.h"
#include "render/lenti.h"
#include "app/input/input_controller.h"
#include "app/input/param_activate.h"
#include "app/menu/bdd_class_menu.h"
#include "app/menu/menu_main.h"
#include "app/menu/menu_deformer.h"
#include "app/program_info.h"
#include "app/registrations.h"
#include "app/start_focus.h"
#include "app/start_settings.h"
#include "app/sysutils.h"
#include "files/env/file_dialogs.h"
#include "app/menu/system_context_menu.h"
#include "app/thread/window_modes.h"
#include "app/input/param_activate.h"
#include "app/menu/menu_attach.h"
#include "app/input/ship_input.h"
#include "tree/layer.h"
#include "tree/module.h"
#include "tree/tree_lua.h"
#include "tree/trax_compute3.h"
#include "tree/trax_sources.h"
#include "tree/tree_plug.h"
#include "tree/tree_state.h"
#include "base/box.h"
#include "base/clock.h"
#include "base/mem.h"
#include "base/print.h"
#include "base/spy.h"
#include "device/toaster.h"
#include "capture/bumblebee.h"
#include "capture/capture_display.h"
#include "capture/censys_ui.h"
#include "capture/ds_cap_ui.h"
#include "capture/duo3d_ui.h"
#include "capture/flycap2_ui.h"
#include "capture/flycap_ui.h"
#include "capture/jai_ui.h"
#include "capture/kinect_ui.h"
#include "capture/ps3_eye.h"
#include "capture/realsense_ui.h"
#include "capture/triclops.h"
#include "capture/ueye_ui.h"
#include "device/spaceball.h"
#include "device/tracker.h"
#include "app/app_settings.h"
#include "app/input/mouse.h"
#include "net/mackie.h"
#include "draw/text_gl.h"
#include "draw/text_stroke.h"
#include "draw/font_bank.h"
#include "draw/font_ftgl.h"
#include "draw/font_sdf.h"
#include "draw/sdf_text.h"
#include "files/dir.h"
#include "files/clipboard.h"
#include "files/folders/dir_pool.h"
#include "files/env/app_helpers.h"
#include "files/env/env.h"
#include "files/file.h"
#include "gol/gol_env.h"
#include "gol/tex/tex_names.h"
#include "files/file_io.h"
#include "lua/lua_dir_file.h"
#include "files/pref/pref_start.h"
#include "files/env/quit.h"
#include "files/folders/user_folders.h"
#include "app/input/event.h"
#include "files/env/watchdog.h"
#include "tree/trax_net.h"
#include "math/noise.h"
#include "app/thread/view_thread.h"
#include "gol/core/gol_start.h"
#include "gol/shader/uniforms.h"
#include "image/convert/color.h"
#include "image/img_2d.h"
#include "image/img_net.h"
#include "image/format_3d/volume_file.h"
#include "app/lua_os.h"
#include "lua/lua_array.h"
#include "lua/lua_obj.h"
#include "lua/lua_param.h"
#include "lua/lua_draw.h"
#include "lua/lua_gol.h"
#include "lua/lua_deformer.h"
#include "lua/lua_shading.h"
#include "app/input/lua_mouse.h"
#include "app/lua_process.h"
#include "lua/lua_net.h"
#include "lua/lua_bdd.h"
#include "lua/lua_clipboard.h"
#include "lua/lua_watchdog.h"
#include "lua/lua_poid.h"
#include "lua/lua_math.h"
#include "lua/lua_img.h"
#include "lua/lua_color.h"
#include "net/net_link_modules.h"
#include "lua/lua_register.h"
#include "lua/lua_state.h"
#include "lua/lua_top.h"
#include "lua/lua_wrap.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "object/bind.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/root.h"
#include "platform/box.h"
#include "platform/process_signals.h"
#include "platform/system_window.h"
#include "platform/thread_native.h"
#include "render/frame_pass.h"
#include "app/render_plug.h"
#include "render/picking.h"
#include "tree/viewport.h"
#include "ui/dadozidi.h"
#include "ui/multitouch_master.h"
#include "ui/print_master.h"
#include "app/edit_plug.h"
#include "app/touch_plug.h"
#include "app/ui_plug.h"
#include "bdd/geometry/bdd_terrain.h"
#include "bdd/hardware/bdd_datagrid.h"
#include "bdd/image/gradient/bdd_img_gradient.h"

bool start_verbose = false;
bool wake_request = false;
c_file_io* g_file_io = nullptr;
c_obj_link<c_pref_start> g_pref_start;
c_obj_link<c_bind> g_text_bind;
c_obj_link<c_bind> g_video_bind;
start_services start_service;

namespace {

constexpr C_PCHAR PHASE_1 = "quorvel_do_main_part_1";
constexpr C_PCHAR PHASE_2 = "quorvel_do_main_part_2";
constexpr C_PCHAR PHASE_3 = "quorvel_do_main_part_3";

constexpr INT32 VIDEO_BANK_ITEMS = 512;
constexpr INT32 VIDEO_BANK_COLUMNS = 16;
constexpr UINT32 COLOR_AFTER_LOAD = 0xFF8080FF;

std::atomic<bool> exit_done{false};
bool after_load_range_open = false;

// Case-insensitive: does text contain pattern?
bool contains_no_case(C_PCHAR text, C_PCHAR pattern)
{
    if (text == nullptr || pattern == nullptr)
        return false;
    const size_t n = std::strlen(pattern);
    for (C_PCHAR p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && std::tolower((unsigned char)p[i]) == std::tolower((unsigned char)pattern[i]))
            ++i;
        if (i == n)
            return true;
    }
    return n == 0;
}

// Case-insensitive comparison of n characters.
bool equal_no_case(C_PCHAR a, C_PCHAR b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
    return true;
}

// The file name of a path (after its last "/" or "\").
C_PCHAR file_name_of(C_PCHAR path)
{
    C_PCHAR name = path;
    for (C_PCHAR p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// Creates an object of class T under the preferences node.
template <class T>
T* create_under_pref()
{
    c_obj_ui* pref = c_root::pref_node();
    return c_obj_ui::obj_new<T>(pref);
}

// A bank made once: the existing one, else a new bank under "NODE_BIND".
c_bind* bank_make(c_obj_link<c_bind>& slot, C_PCHAR name)
{
    if (slot == nullptr)
        slot = c_bind_abstract::new_bank(name);
    return slot;
}

// Display-mode change when nothing else is plugged: X offers no colour-depth
// change and this build changes no screen mode; the failure is reported by
// the caller.
INT32 display_mode_unavailable(const display_mode_request&)
{
    return -1;
}

// How long the quit asked by a signal may wait for the loop to take it.
constexpr INT32 SIGNAL_QUIT_GRACE_MS = 10000;
// A quit signal within so long of the first is the same ask (GNU timeout,
// a terminal's Ctrl+C: the program, then its process group).
constexpr INT32 SIGNAL_SAME_ASK_MS = 1000;

// The signal thread: the first quit signal (SIGINT, SIGTERM, SIGHUP) asks for the quit path
// without saving (run at the view loop's top, or ending the watchdog loop),
// saying so in a plain line, and closes the boxes that are up;
// one within a second of the first is the same ask and is let go; a later
// one, while the first has not ended the run, ends the process at once.
// So does the first when the view loop runs and has not taken its
// quit within 10 s (the view thread is stuck in a script or a call that does
// not return): the quit path cannot run there, and nothing else would end
// the program.
void signal_thread_body()
{
    system_thread_set_name("qvk_signals");
    const INT32 first = system_signal_wait();
    if (first == 0)
        return;
    // An ordinary quit, asked from outside: no error. A quit that saves,
    // under way or waiting, is the quit the signal asks: it goes on with its
    // save, and the line says so.
    if (stop::quit_saves())
        print_good_news("%s() %s received: the quit under way goes on with its save",
                        "quorvel_main", system_signal_name(first));
    else
        print_good_news("%s() %s received: the program quits without saving", "quorvel_main",
                        system_signal_name(first));
    stop::quit_request(false, false, false, false);
    // A box that is up (a failed save's, a script's) would hold the quit
    // until a user answers it: it closes as Escape would and its caller goes
    // on to the quit; later boxes answer at once.
    system_boxes_dismiss();
    const auto first_at = std::chrono::steady_clock::now();
    auto since_first_ms = [&first_at] {
        return (INT64)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            first_at)
            .count();
    };
    INT32 number = 0;
    for (;;) {
        const INT64 left = SIGNAL_QUIT_GRACE_MS - since_first_ms();
        number = left > 0 ? system_signal_wait_for((INT32)left) : 0;
        if (number == 0 || since_first_ms() >= SIGNAL_SAME_ASK_MS)
            break;
    }
    // Only the view loop is waited for so: the watchdog loop ends by itself
    // at its own pace once a quit is pending.
    if (number == 0 && stop::quit_pending() && stop::quit_at_loop_top.load()) {
        print_error("%s() the quit asked by %s was not taken within %d s (the view thread does not come back to "
                    "its loop): the program ends at once",
                    "quorvel_main", system_signal_name(first), SIGNAL_QUIT_GRACE_MS / 1000);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    if (number == 0)
        number = system_signal_wait();
    if (number == 0)
        return;
    print_error("%s() %s received again: the program ends at once", "quorvel_main", system_signal_name(number));
    std::fflush(nullptr);
    std::_Exit(1);
}

void signal_thread_start()
{
    // Caught already before main in the program; here for any other caller.
    if (!system_signals_catch() || !system_signals_hold()) {
        print_error("%s() the quit signals could not be set up", "quorvel_main");
        return;
    }
    try {
        std::thread(signal_thread_body).detach();
    } catch (const std::exception& error) {
        print_error("%s() the signal thread could not begin : %s.", "quorvel_main", error.what());
    }
}

// The X connection is gone: one line; the platform then ends the process.
void display_lost(C_PCHAR reason)
{
    print_error("%s() %s: the program ends", "system_window", reason ? reason : "");
}

}  // namespace

void start_lua_plugs()
{
    lua_dir_file_plug();
    lua_file_dialog_owner_plug();
    clipboard_lua_plug();
    watchdog_lua_plug();
    poid_lua_plug();
    lua_process_plug();
    lua_mouse_plug();
    lua_shading_plug();
    lua_deformer_plug();
    lua_draw_plug();
    lua_gol_plug();
    lua_gol_render_plug();
    lua_lights_plug();
    lua_camera_plug();
    lua_param_plug();
    lua_obj_plug();
    lua_array_plug();
    color_lua_plug();
    lua_net_plug();
    lua_bdd_plug();
    lua_math_plug();
    lua_img_plug();
    lua_img_service.snap_filename = &build_snap_filename;
    lua_os_plug();
    lua_top_plug();
    tree_lua_plug();
}

void start_label(C_PCHAR text)
{
    if (start_verbose)
        print_debug("%s", text ? text : "");
}

// ---------------------------------------------------------------- watchdog rules

INT32 watchdog_rules_main(int argc, char** argv)
{
    INT32 matches = 0;
    if (argv == nullptr || argc < 1)
        return 0;
    // Rule 1: the executable's name.
    if (argv[0] && contains_no_case(file_name_of(argv[0]), "watchdog")) {
        print_good_news_highlight("Executable contain \"WatchDog\", switching to watchdog mode.");
        watchdog_switch_on();
        matches++;
    }
    // Rule 2: every argument with "-w" in it.
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr || !contains_no_case(argv[i], "-w"))
            continue;
        print_good_news_highlight("arguments contain \"-w\", switching to watchdog mode.");
        watchdog_switch_on();
        matches++;
    }
    return matches;
}

bool watchdog_name_is_maj(C_PCHAR exe_path)
{
    if (exe_path == nullptr)
        return false;
    const size_t len = std::strlen(exe_path);
    // "maj.exe", or "maj" + one character + ".exe".
    if (len >= 7 && equal_no_case(exe_path + len - 7, "maj.exe", 7))
        return true;
    if (len >= 8 && equal_no_case(exe_path + len - 8, "maj", 3) && equal_no_case(exe_path + len - 4, ".exe", 4))
        return true;
    // Linux executables have no extension: "maj" and "maj" + one character,
    // as the whole file name.
    C_PCHAR name = file_name_of(exe_path);
    const size_t name_len = std::strlen(name);
    if ((name_len == 3 || name_len == 4) && equal_no_case(name, "maj", 3) && (name_len == 3 || name[3] != '.'))
        return true;
    return false;
}

bool watchdog_rule_maj(C_PCHAR exe_path)
{
    if (!watchdog_name_is_maj(exe_path))
        return false;
    print_good_news_highlight("Executable is maj.exe or maj?.exe");
    print_good_news_highlight("\tswitch to watchdog mode.");
    watchdog_switch_on();
    // The executable's folder becomes the base default directory.
    o_str folder;
    INT32 cut = -1;
    const INT32 len = (INT32)std::strlen(exe_path);
    for (INT32 i = 0; i < len; ++i)
        if (exe_path[i] == '/' || exe_path[i] == '\\')
            cut = i;
    if (cut > 0)
        folder.set_n(exe_path, cut, -1);
    if (folder.len > 0)
        c_dir::set_def(folder.c_str(), false);
    print_good_news_highlight("\tforce dir to %s.", folder.c_str());
    return true;
}

// ---------------------------------------------------------------- small steps

INT32 set_dpi_awareness()
{
    // X has no per-process DPI mode to ask for.
    return 1;
}

INT32 screen_mode_change()
{
    if (!screen_change_force)
        return 0;
    display_mode_request request;
    if (screen_size_force) {
        request.size = true;
        request.width = screen_width;
        request.height = screen_height;
        print_good_news("try to change screen resolution to %d x %d", screen_width, screen_height);
    }
    if (screen_bits_per_pixel_force) {
        request.bits = true;
        request.bits_per_pixel = screen_bits_per_pixel_nb;
        print_good_news("try to change screen bits per pixel to %d", screen_bits_per_pixel_nb);
    }
    if (screen_frequency_force) {
        request.frequency = true;
        request.hertz = screen_frequency;
        print_good_news("try to change screen frequency to %d", screen_frequency);
    }
    auto apply = start_service.display_mode_apply ? start_service.display_mode_apply : &display_mode_unavailable;
    if (apply(request) != 0) {
        print_error("Could not change screen");
        return -1;
    }
    print_good_news("screen changes succeeded");
    return 0;
}

void about_box()
{
    o_str text;
    if (g_info) {
        text.set_str(g_info->version);
        text.add("\n");
        text.add_str(g_info->build);
        text.add("\n");
        text.add_str(g_info->compiler);
        text.add("\n");
        text.add_str(g_info->toolset);
        text.add("\n");
    }
    text.add("\nReal-time generative graphics.\nThanks to everyone who built the libraries it runs on.");
    print_good_news_box("%s", text.c_str());
}

void gol_teardown()
{
    // The outline fonts hold GL objects of the context going away.
    c_ftfont::release_all();
    GOL::teardown();
}

void qvk_exit()
{
    // Once: main runs it at its end, the C run time again at exit.
    if (exit_done.exchange(true))
        return;
    print_debug("in qvk_exit()");
    qvk_env::quit();
    // The counts of the lines held back that were not told yet.
    print_repeats_flush();
}

// ---------------------------------------------------------------- phase 1

INT32 quorvel_do_main_part_1(int argc, char** argv)
{
    console_color_white_bg();
    print_raw("Begin %s()\n", PHASE_1);

    if (is_shift_down_async()) {
        start_verbose = true;
        print_debug("SHIFT on: start in verbose mode");
    }

    start_label("get_info()");
    get_windows_product_name();

    start_label("c_param::c_init()");
    if (g_file_io == nullptr) {
        g_file_io = new (std::nothrow) c_file_io();
        if (g_file_io == nullptr)
            print_error("%s() can't allocate object", "c_obj_ui::obj_new");
    }

    start_label("c_obj::c_init()");
    c_obj_ui::c_init();

    start_label("node_pref");
    c_obj_ui* pref = c_root::pref_node();
    if (c_root::root && (pref == nullptr || std::strcmp(pref->get_label(), "NODE_PREF") != 0)) {
        c_node_ui* node = c_obj_ui::obj_new<c_node_ui>(c_root::root);
        if (node)
            node->set_name_ui("NODE_PREF");
    }

    start_label("g_info");
    if (g_info == nullptr) {
        c_info* info = create_under_pref<c_info>();
        // Its constructor names it already: naming it again with the same
        // text is refused with an error.
        if (info && std::strcmp(info->get_label(), "Info") != 0)
            info->set_name_ui("Info");
    }
    start_label("g_info->set_exe()");
    if (g_info)
        c_info::set_exe(g_info, argc, argv);

    watchdog_rule_maj(g_info ? g_info->exe_path.c_str() : (argc > 0 && argv ? argv[0] : nullptr));

    start_label("c_cpu::c_init()");
    c_cpu::c_init();
    print_good_news("c_cpu::c_init() Done");
    if (is_shift_down_async() && g_cpu)
        g_cpu->disable_extensions();

    start_label("spy::init()");
    spy::c_init();
    print_good_news("spy::c_init() Done");

    // The script tables of the subsystems, before the state is made.
    start_lua_plugs();
    // The Lua state, the Lua master, the network wrapper and the start-up
    // wrapper with its three chunks ("c_lua_wrap::c_init()" .. "lua_loop_after").
    lua_startup(start_verbose);

    if (c_root::root)
        c_root::root->set_node_global_pref();

    start_label("g_info");
    if (g_info) {
        print_good_news("%s", g_info->version.c_str());
        print_good_news("\tbuild with %s", g_info->build.c_str());
        print_good_news("\tToolSet %s", g_info->toolset.c_str());
        print_good_news("The current date and time are: %s", g_info->exe_start_time.c_str());
    }

    // Real-time check, then the clock's origin ("Time Reset").
    clock_init();

    if (c_root::root)
        param_focus_set(c_root::root, nullptr);

    const INT32 status = qvk::read_user_pref();
    if (g_info)
        g_info->update_dirs();

    console_color_white_bg();
    print_raw("      %s() Done\n", PHASE_1);
    print_debug("%s() done %.3f s after the process started", PHASE_1, seconds_since_process_start());
    return status;
}

// ---------------------------------------------------------------- phase 2

INT32 quorvel_do_main_part_2()
{
    console_color_white_bg();
    print_raw("Begin %s()\n", PHASE_2);

    // The window's geometry record: its placement is saved at quit.
    window_geometry_create();

    print_debug("Net Started");
    if (start_service.net_start)
        start_service.net_start();
    print_debug("Net Done");

    // The folder pool: loaded, then "start", "kernel", "net", "user", "app".
    c_dir_pool::start_up();

    if (g_pref_start == nullptr) {
        g_pref_start = create_under_pref<c_pref_start>();
        if (g_pref_start) {
            c_obj_ui::load_from_file(g_pref_start, pref_default_filename());
            param_focus_set(g_pref_start, nullptr);
        }
    }

    if (screen_change_force)
        screen_mode_change();

    if (start_service.render_area_create)
        start_service.render_area_create();

    screen_size_refresh();
    // Monitor changes reach the window as display-change records.
    display_changes_watch();

    console_color_white_bg();
    print_raw("      %s() Done\n", PHASE_2);
    print_debug("%s() done %.3f s after the process started", PHASE_2, seconds_since_process_start());
    return 0;
}

// ---------------------------------------------------------------- phase 3

void quorvel_do_main_part_3()
{
    console_color_white_bg();
    print_raw("Begin %s()", PHASE_3);

    if (start_service.textures_1d_init)
        start_service.textures_1d_init();
    if (start_service.bank_2d_create)
        start_service.bank_2d_create();
    if (start_service.multitouch_create)
        start_service.multitouch_create();

    qvk_env::init();
    if (start_service.focus_app_and_modules)
        start_service.focus_app_and_modules();
    if (start_service.render_nodes_create)
        start_service.render_nodes_create();

    // Text bank.
    if (g_text_bind == nullptr)
        g_text_bind = text_bank_create();

    if (start_service.focus_view_object)
        start_service.focus_view_object();

    if (start_service.font_bind_init)
        start_service.font_bind_init();

    // Video bank.
    if (c_bind* bank = bank_make(g_video_bind, "video_bind"))
        bank->set(VIDEO_BANK_ITEMS, "Video Bind", "video_bind", VIDEO_BANK_COLUMNS, true, true);
    else
        print_error_box("Can't allocate the video list");
    if (start_service.focus_start_objects_a)
        start_service.focus_start_objects_a();

    if (start_service.menus_build_first)
        start_service.menus_build_first();

    if (g_info)
        param_focus_set(g_info, nullptr);

    if (start_with_lenticular && start_service.lenti_create)
        start_service.lenti_create();
    if (start_service.stereo_create)
        start_service.stereo_create();
    if (start_service.focus_start_objects_b)
        start_service.focus_start_objects_b();
    // The trackers the start focuses are listed in the "Tracker" menu.
    if (start_service.tracker_init)
        tracker_focus_record(start_service.tracker_init);

    qvk_env::load(nullptr);
    // What the start focused up to here is the global history that the
    // "Focus" menu lists; later focus changes go to a history of their own.
    focus_history_after_load();
    // The images the 2D bank names are read in the background.
    bind_img_banks_load_named();
    // The GL text: the stroke fonts' lists in the context that the load started.
    text_stroke_start();
    if (spy_ranges_on) {
        PUSH_RANGE_DIRECT("after qvk_env::load()", COLOR_AFTER_LOAD);
        after_load_range_open = true;
    }

    if (g_text_bind)
        param_focus_set(g_text_bind, nullptr);
    if (start_service.focus_after_load)
        start_service.focus_after_load();

    clock_reset();
    cursor_show();
    if (start_service.menus_build_rest)
        start_service.menus_build_rest();
    print_debug("checking orphan before jumping to main loop");

    // Keeping the system awake: the screen saver (and DPMS with
    // keep_display_on) held off until the environment teardown.
    wake_request = keep_awake_request(keep_system_awake, keep_display_on);

    if (start_service.focus_modules)
        start_service.focus_modules();

    if (g_lua_wrap_main)
        c_lua_wrap::do_fn_pass_i(g_lua_wrap_main, nullptr, "qvk.hook_main_loop_begin", 0);

    if (after_load_range_open) {
        POP_RANGE_DIRECT();
        after_load_range_open = false;
    }
    console_color_white_bg();
    print_raw("      %s() Done\n", PHASE_3);
    print_debug("%s() done %.3f s after the process started", PHASE_3, seconds_since_process_start());
}

// ---------------------------------------------------------------- main

void main_services_plug()
{
    // The picking pass takes the mouse where the input handling last saw it.
    picking_mouse = [](INT32* x, INT32* y, INT32* client_height) {
        *x = mouse_x;
        *y = mouse_y;
        *client_height = window_client_height();
        return *client_height > 0;
    };
    tree_menus_attach = &menu_attach_all;
    // The program's file dialogs are the common shell dialog.
    file_dialog_common = [](C_PCHAR folder, C_PCHAR name, C_PCHAR title, C_PCHAR filters, bool save,
                            bool pick_folders, bool multiple, std::string& chosen) {
        if (!sysutils::do_dialog_file_all(folder, title, filters, nullptr, save, pick_folders, multiple, name))
            return false;
        chosen = dialog_result.c_str();
        return true;
    };
    // The files folder: the preferences' rows, masters and triggers, the
    // network hub of the user folders' step and of the quit, the exit event, the display information told of
    // the window's geometry.
    pref_plug();
    // The parameter reader's alert sounds play through the sound folder.
    sound_plug();
    net_user_folders_plug();
    net_env_plug();
    global_events_plug();
    display_info_window_plug();
    ship_input_plug();
    // A quit during the run stops the runner; main then ends the threads
    // and returns.
    stop::process_end = &core::app_process_end;
    // The GL engine's context hand-over, the input controller of the view
    // thread and its per-frame steps.
    gl_engine_services_plug();
    input_controller_plug();
    // The frame pass of the renderer and the render-area record.
    render_plug();
    ui_camera_link_plug();
    // The GL layer's steps of the environment sequence.
    gol_env_plug();
    // The module tree: its classes, and the frame's and phases' hooks.
    tree_plug();
    // The video textures' movie players.
    movie_players_plug();
    // The traxs' MIDI reads and output.
    trax_net_plug();
    net_link_modules_plug();
    // Parameter changes go out to the network peers as command lines.
    obj_command_init();
    // The trax type menu, opened from a trax's Fn row, pops up at the cursor.
    param_menus_plug();
    // The menu of module classes and the modules' display-list ring.
    bdd_class_menu_plug();
    // The terrain adds the shaping-curve plot while the overlay's curve switch is on.
    c_bdd_terrain::curve_overlay = [] { return overlay_pref.Draw_Curve; };
    // The fixed context menus, their lists rebuilt after the load, and the
    // script table "menu".
    menus_plug();
    // The noise tables and the wavelet tile, built by the environment
    // start-up; the tile freed by its teardown.
    qvk_env::env_services.noise_init = &noise_env_init;
    qvk_env::env_services.noise_deinit = &wavelet_noise_deinit;
    // Texture tables and image banks: made in phase 3, released by the
    // environment teardown.
    start_service.textures_1d_init = &init_color_tables_1d;
    start_service.bank_2d_create = &bind_img_banks_create;
    // The font bank: made in phase 3 beside the other banks.
    start_service.font_bind_init = &font_bind_init;
    // Distance-field font pages go into the 2D texture bank.
    qvk::font::sdf_page_image_read = [](INT32 slot, C_PCHAR path) {
        return bind_img_2d != nullptr && bind_img_2d->load_texture(slot, path, false) == 0;
    };
    sdf_page_texture_bind = [](UINT32 slot) {
        if (bind_img_2d)
            bind_img_2d->load_data_and_move_to_gpu(static_cast<INT32>(slot));
    };
    // The touch master, made in phase 3, and the window's touch messages to
    // it; touch points in main-viewport units.
    start_service.multitouch_create = [] {
        c_multitouch_master::create_instance();
        window_message_touch_plug();
    };
    // The image module classes.
    c_bdd_img_gradient::get_factory();
    multitouch_viewport = [](INT32* x, INT32* y, INT32* width, INT32* height) {
        if (viewport_window == nullptr)
            return false;
        *x = viewport_window->x;
        *y = viewport_window->y;
        *width = viewport_window->size_x;
        *height = viewport_window->size_y;
        return true;
    };
    c_lenti::bank = [] { return static_cast<c_bind_img<c_img_2d>*>(bind_img_2d); };
    snapshot_bank_image = [](INT32 slot) { return bind_img_2d ? bind_img_2d->get_or_create(slot) : nullptr; };
    print_master_plug();
    qvk_env::env_services.texture_banks_release = &bind_img_banks_release;
    qvk_env::env_services.gl_texture_info_release = &GOL::tex_tables_release;
    // The devices: made in phase 3, stepped each frame, loaded and saved
    // with the environment, released by its teardown.
    tracker_plug();
    // A 3D mouse connects to the application's main window.
    spaceball_app_instance = [] { return core::app::get_instance() != nullptr; };
    // The capture kinds' settings classes and the Triclops interface, made
    // by name from the start as every other class is (not only once a
    // video texture made one).
    c_triclops_ui::get_factory();
    c_bumblebee::get_factory();
    c_cap_display_ui::get_factory();
    c_censys_ui::get_factory();
    c_ds_cap_ui::get_factory();
    c_capture_duo3d_ui::get_factory();
    c_flycap2_ui::get_factory();
    c_flycap_ui::get_factory();
    c_jai_ui::get_factory();
    c_kinect_ui::get_factory();
    c_ps3_eye_ui::get_factory();
    c_realsense_ui::get_factory();
    c_ueye_ui::get_factory();
    // The neats step in the deferred requests at frame start.
    frame_service.neats_update = &tracker_neats_update;
    // The control surfaces' V-Pot double press uses the double-click window.
    mackie_double_interval = &mouse_click_double_interval;
    qvk_env::env_services.color_tables_init = &qvk::color::c_init;
    qvk_env::env_services.image_class_init = &c_img_2d::c_init;
    // Volume files behind the 3D image reader.
    volume_files_plug();
    qvk_env::env_services.image_send_release = &c_img_2d::c_deinit_send;
    // The network hub's first update: its links start receiving; the block
    // reader follows the watchdog mode.
    start_service.net_start = &net_first_update;
    net_watchdog_mode = &watchdog_mode;
    // The hub's update each frame and watchdog turn, its frame-end output,
    // and where received scripts, texts and events go.
    render_service.net_update = &net_frame_update;
    render_service.net_frame_end = &net_frame_end;
    watchdog_net_update = &net_frame_update;
    g_net_targets.lua_set_script_from = [](C_PCHAR text, C_PCHAR name, C_PCHAR sender) {
        return g_lua_wrap_net != nullptr && g_lua_wrap_net->set_script_from(text, name, sender);
    };
    g_net_targets.lua_call_text = &c_lua_wrap::do_fn_pass_s;
    g_net_targets.event_from_blk = &c_event::new_from_blk;
    g_net_targets.toaster_exists = [] { return toaster_current != nullptr; };
    // The environment's eight data grids: made by its start-up under
    // "NODE_DATAGRID", loaded and saved with its files (base name ".00" ..
    // ".07"), released by its teardown. Received "DGRI" lines, the traxs
    // and the scripts' grid numbers reach them by slot.
    qvk_env::env_services.datagrids_create = &c_bdd_datagrid::create_all;
    qvk_env::env_services.datagrids_delete = &c_bdd_datagrid::destroy_all;
    // The data cube, made before the grids and released after them.
    qvk_env::env_services.datacube_create = &c_datacube::create;
    qvk_env::env_services.datacube_delete = &c_datacube::destroy;
    qvk_env::env_services.datagrid = [](INT32 slot) -> c_obj_ui* { return c_bdd_datagrid::slot(slot); };
    // Received "DGRI" lines fill the data grids of the table's slots.
    g_net_targets.datagrid_push = [](INT32 slot) {
        c_bdd_datagrid* grid = c_bdd_datagrid::slot(slot);
        if (grid)
            grid->push_current();
        return grid != nullptr;
    };
    g_net_targets.datagrid_set = [](INT32 slot, INT32 row, INT32 col, C_PCHAR text, bool is_text) {
        c_bdd_datagrid* grid = c_bdd_datagrid::slot(slot);
        if (grid)
            grid->receive_cell(row, col, text, is_text);
        return grid != nullptr;
    };
    // The traxs read and write the same slots' cells (row, column as given).
    trax_source_service.grid_is_number = [](INT32 g, INT32 row, INT32 column) {
        const c_bdd_datagrid* grid = c_bdd_datagrid::slot(g);
        return grid != nullptr && grid->is_numeric(column, row);
    };
    trax_source_service.grid_get_number = [](INT32 g, INT32 row, INT32 column) {
        const c_bdd_datagrid* grid = c_bdd_datagrid::slot(g);
        return grid ? grid->get_number(column, row) : 0.0;
    };
    trax_source_service.grid_get_text = [](INT32 g, INT32 row, INT32 column) -> C_PCHAR {
        const c_bdd_datagrid* grid = c_bdd_datagrid::slot(g);
        return grid && grid->cell_exists(column, row) ? grid->get_cell(column, row).c_str() : nullptr;
    };
    trax_source_service.grid_set_number = [](INT32 g, INT32 row, INT32 column, double value) {
        if (c_bdd_datagrid* grid = c_bdd_datagrid::slot(g))
            grid->set_number(column, row, value);
    };
    g_trax_point_sources.grid_get_number = [](INT32 g, INT32 row, INT32 column, double* out) {
        const c_bdd_datagrid* grid = c_bdd_datagrid::slot(g);
        if (grid == nullptr || out == nullptr || !grid->is_numeric(column, row))
            return false;
        *out = grid->get_number(column, row);
        return true;
    };
    g_trax_point_sources.grid_set_number = trax_source_service.grid_set_number;
    // The grids read their files again when they change, once a frame; the
    // traxs see the frame's change mark.
    render_service.datagrid_update_all = &c_bdd_datagrid::update_all;
    trax_source_service.grid_is_changed = [](INT32 g) {
        const c_bdd_datagrid* grid = c_bdd_datagrid::slot(g);
        return grid != nullptr && grid->is_changed();
    };
    // Received images land in the 2D bank (an id past the signed range is
    // refused rather than taken as the current slot; one past the bank is
    // refused by the receiver's own line, the bank's line for each index
    // kept from what any peer sends).
    img_net_hooks.bank_image = [](UINT32 id) -> c_img_2d* {
        return bind_img_2d != nullptr && id < static_cast<UINT32>(std::max(bind_img_2d->size, 0))
                   ? bind_img_2d->get_img(static_cast<INT32>(id))
                   : nullptr;
    };
    // The window thread's message pre-filter (menus shown from the view
    // thread reach the window thread through it).
    window_message_filter_install();
    // The services of the application helpers (screen modes, data types, ...).
    app_services_plug();
    // Activating a parameter of the list, for the scripts.
    param_activate_service = &param_activate;
    // Every box settles the pending context-menu attachments first.
    context_menu_box_plug();
    // The main window's placement file.
    file_placement_plug();
    // The overlay, the film object and the multiple screens.
    ui_plug();
    // The blob tracking's touch points, mouse and view rectangle.
    touch_tracking_plug();
    // The mouse and the keys routed to the modules edited with them.
    edit_route_plug();
    // The names module's data grid child.
    bdd_datagrid_plug();
    // lua, tree, device: the numbered actions and the devices' start step.
    lua_action_run = &do_action;
    module_action_run = &do_action;
    start_service.tracker_init = &tracker_init;
    // tree: the focus steps of phase 3, the bank image the traxs read.
    start_service.focus_app_and_modules = &focus_app_and_modules;
    start_service.focus_modules = &focus_modules;
    // The focus of the view object and of the other start-up objects.
    start_focus_plug();
    // The banks' background stepping at each frame start.
    render_service.image_banks_step = &bind_img_banks_step;
    // The video bank's own update while it is active.
    render_service.video_bind_update = [] {
        if (g_video_bind != nullptr && g_video_bind->_active)
            g_video_bind->update();
    };
    trax_source_service.image_loaded = [](INT32 index) -> c_img_2d* {
        return bind_img_2d ? bind_img_2d->img_at_loaded(index) : nullptr;
    };
    // tree: the layers the image banks read, and the bank's current slot.
    bind_img_layers.layer_ui = &c_layer::ui;
    bind_img_layers.slot_2d = [](const c_layer* layer) { return layer ? layer->bind_2d_out : 0; };
    bind_img_layers.slot_3d = [](const c_layer* layer) { return layer ? layer->bind_3d_res : 0; };
    layer_bank_2d_index_cur = [] { return bind_img_2d ? bind_img_2d->get_index_cur() : -1; };
    // gol: the lights' types and the mouse the render uniforms read.
    static_assert(LIGHTS_GROUP_NB >= GOL::LIGHT_NB_DRIVEN, "every driven light has a type");
    uniform_source.light_type = &lights_type_get;
    uniform_source.mouse = [](FLOAT64& u, FLOAT64& v, bool& down) {
        lua_mouse_pixel_to_render(mouse_state.x, mouse_state.y, u, v);
        down = false;
        for (INT32 b = 0; b < MOUSE_BUTTON_NB; ++b)
            if (mouse_state.down[b])
                down = true;
    };
}

int quorvel_main(int argc, char** argv, char** envp)
{
    (void)envp;
    // A log that goes to a file or a pipe gets every line as it is printed,
    // the scripts' own print among them.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The start-up is one report, said whole until the first frame.
    print_repeats_start_up();
    // Layering links of platform, base and object: the folders below that
    // call up through hooks, plugged before anything else runs.
    base_platform_plug();
    tbuf_plug();
    files_links_plug();
    net_object_links_plug();
    app_object_links_plug();
    // Before any other X call of any thread.
    system_x_threads_init();
    // Before any other thread of ours: the quit signals go to one thread of
    // ours, whichever thread (ours or a library's) the system gives them to.
    signal_thread_start();
    system_window::set_display_lost_handler(&display_lost);
    file_dialog_path.reserve(FILE_DIALOG_PATH_ROOM);
    registrations_done();

    set_dpi_awareness();
    console_color_white_bg();
    print_raw("Begin Main %s\n", (argc > 0 && argv && argv[0]) ? argv[0] : "");

    watchdog_rules_main(argc, argv);

    // The graphical run needs the X display from its first step on: without
    // one it ends here with one line that says why, before anything has
    // started, so there is nothing to tear down and nothing else is printed
    // (the watchdog loop needs no display).
    if (!watchdog_mode && !watchdog_name_is_maj(argc > 0 && argv ? argv[0] : nullptr)) {
        char why[256] = {};
        // A server that is resetting (its last client just left) refuses
        // for a moment: a display that is named gets one second.
        const char* named = getenv("DISPLAY");
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (system_display_try(why, (int)sizeof(why)) == nullptr && named != nullptr && *named != '\0' &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (system_display_try(why, (int)sizeof(why)) == nullptr) {
            print_error("%s() no X display (%s): the program can not start", "quorvel_main", why);
            std::fflush(nullptr);
            _exit(1);
        }
    }

    std::atexit(qvk_exit);
    if (!com_started())
        com_start();

    main_services_plug();

    // A start that fails (no user folder, no who file, no kernel folder, no
    // window) ends the process with status 1.
    int status = 0;
    if (quorvel_do_main_part_1(argc, argv) == 0) {
        if (watchdog_mode) {
            print_good_news("Acting as watchdog");
            watchdog_run();
        } else {
            quorvel_do_main_part_2();
            clock_update_date();
            core::app* application = core::app::create_instance();
            core::app::run(application);
            core::app::release_instance();
            if (app_run_failed.load())
                status = 1;
            else if (app_exit_code.load() != 0)
                status = app_exit_code.load();
        }
    } else {
        print_error("%s() the start failed: the program ends", "quorvel_main");
        status = 1;
    }

    gol_teardown();
    if (com_started())
        com_stop();
    // The environment teardown now, on this thread, once every thread of
    // the run has ended (the exit handler then finds it done).
    qvk_exit();
    return status;
}
