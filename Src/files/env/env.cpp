// The environment sequence: creation, load, save and teardown of the
// objects that every show shares.
//
// Objects of other subsystems are reached through their classes: an object
// is the first live instance of its class (registry name), or a bank found
// by its symbolic name. A class that is not registered is skipped with a
// debug line; an instance that does not exist is skipped silently.
#include "files/env/env.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/box.h"
#include "base/dll_linker.h"
#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/run_once.h"
#include "base/spy.h"
#include "files/env/app_helpers.h"
#include "files/dir.h"
#include "files/folders/dir_pool.h"
#include "files/file.h"
#include "files/vfile.h"
#include "files/files_async.h"
#include "files/pref/gol_ui.h"
#include "files/pref/pref.h"
#include "files/pref/pref_start.h"
#include "files/env/quit.h"
#include "files/folders/user_folders.h"
#include "object/bind.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/obj.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_file.h"
#include "object/root.h"
#include "object/tbuf.h"

namespace qvk_env {
services env_services = {};
}  // namespace qvk_env

namespace {

constexpr C_PCHAR FN_INIT = "qvk_env::init";
constexpr C_PCHAR FN_LOAD = "qvk_env::load";
constexpr C_PCHAR FN_SAVE = "qvk_env::save";
constexpr C_PCHAR FN_QUIT = "qvk_env::quit";
constexpr UINT32 RANGE_COLOR = 0xFF404000;
constexpr INT32 GRID_NB = 8;

// Registry names of the classes the sequence reaches.
constexpr C_PCHAR CLASS_VIEWPORT = "viewport";
constexpr C_PCHAR CLASS_MASTER_CAMERA = "master_camera";
constexpr C_PCHAR CLASS_APP = "app";
constexpr C_PCHAR CLASS_QUANDREL = "quandrel";
constexpr C_PCHAR CLASS_DADOZIDI = "dadozidi";
constexpr C_PCHAR CLASS_INFO = "info";
constexpr C_PCHAR CLASS_LIGHTS = "lights";
constexpr C_PCHAR CLASS_MATERIALS = "materials";
constexpr C_PCHAR CLASS_SHIP = "ship";
constexpr C_PCHAR CLASS_COLOR_MOD = "color_modifier";
constexpr C_PCHAR CLASS_LENTI = "lenti";
constexpr C_PCHAR CLASS_PICKING = "picking";
constexpr C_PCHAR CLASS_STEREO = "stereo";
constexpr C_PCHAR CLASS_SNAP = "snap";
constexpr C_PCHAR CLASS_MODULES = "modules";

// Symbolic names of the banks.
constexpr C_PCHAR BANK_TEXT = "text_bind";
constexpr C_PCHAR BANK_FONT = "font_bind";
constexpr C_PCHAR BANK_IMAGE = "image_bind";
constexpr C_PCHAR BANK_TEX3D = "tex3d_bind";
constexpr C_PCHAR BANK_VIDEO = "video_bind";
constexpr C_PCHAR BANK_SHADERS[4] = {"shader_vertex_bind", "shader_geometry_bind", "shader_fragment_bind",
                                     "shader_compute_bind"};

// The environment lives from the start to the first quit.
bool env_alive = true;
bool exit_handler_installed = false;

// Ids of the three viewports made by init (render, window, frame buffer).
UINT32 viewport_ids[3] = {0, 0, 0};

// The object of a remembered id while it still lives.
c_obj_ui* obj_of_id(UINT32 id)
{
    return obj_table_get_id(id);
}

// The factory of a registered class; a debug line names a missing one.
c_factory_base* class_of(C_PCHAR function_name, C_PCHAR class_name)
{
    c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
    if (factory == nullptr)
        print_debug("%s() no class %s, skipped", function_name, class_name);
    return factory;
}

// The first live object of a factory, or null.
c_obj_ui* first_of(const c_factory_base* factory)
{
    if (factory == nullptr)
        return nullptr;
    for (c_obj_ui* obj : factory->objs)
        if (obj && obj_id_is_live(obj->_id))
            return obj;
    return nullptr;
}

// The first live object of the class (silent when the class is missing).
c_obj_ui* instance_of(C_PCHAR class_name)
{
    return first_of(c_factory_base::get_factory_by_name(class_name));
}

// The bank of that symbolic name, or null.
c_obj_ui* bank_of(C_PCHAR name)
{
    if (std::strcmp(name, BANK_TEXT) == 0 && text_bank_live())
        return text_bank_live();
    for (c_obj_ui* obj : c_bind::get_factory()->objs)
        if (obj && obj_id_is_live(obj->_id) && std::strcmp(obj->_name_symbo.c_str(), name) == 0)
            return obj;
    return nullptr;
}

// The scripts' objects and hooks, through the services the script state
// sets: nothing while they are not set.
c_obj_ui* script_master()
{
    return qvk_env::env_services.script_master ? qvk_env::env_services.script_master() : nullptr;
}

c_obj_ui* script_wrapper_main(bool make)
{
    return qvk_env::env_services.script_wrapper_main ? qvk_env::env_services.script_wrapper_main(make) : nullptr;
}

void script_hook(C_PCHAR path, C_PCHAR text)
{
    if (qvk_env::env_services.script_hook_call)
        qvk_env::env_services.script_hook_call(path, text);
}

void load_obj(c_obj_ui* obj, const o_str& base)
{
    if (obj)
        c_obj_ui::load_from_file(obj, base.c_str());
}

// A file of the save under way that could not be written (c_file's record of
// write failures, reset by each save, holds each name once).
void save_failed(const std::string& file)
{
    c_file::write_failure_note(file.c_str());
}

// Loads under way, and the saves asked meanwhile, in order, each name once
// ("" for the default).
INT32 load_depth = 0;
std::vector<std::string> saves_held;

// On while a load or a save runs: a hook of its own that asks for it again
// (qvk.hook_env_save_before calling qvk.save) gets that run, not another.
std::atomic<bool> load_running{false};
std::atomic<bool> save_running{false};

// An object that has never read nor written a file of its own holds only its
// initial state: it does not replace a file that holds something (outside
// the bundle, where nothing is read from the disk). An empty file has nothing
// to lose. The kept file counts as not written.
bool keeps_unread_file(c_obj_ui* obj, const std::string& file)
{
    if (obj->_filename.len > 0 || vfile_on)
        return false;
    struct ::stat record {};
    if (c_file::stat(file.c_str(), &record) != 0 || !S_ISREG(record.st_mode) || record.st_size == 0)
        return false;
    print_error("%s() %s was never loaded: \"%s\" is kept, not replaced", FN_SAVE, obj->get_label(), file.c_str());
    save_failed(file);
    return true;
}

void save_obj(c_obj_ui* obj, const o_str& base)
{
    qvk_env::save_obj_file(obj, base);
}

// Load / save of the first instance of a class.
void load_class(C_PCHAR function_name, C_PCHAR class_name, const o_str& base)
{
    if (c_factory_base* factory = class_of(function_name, class_name))
        load_obj(first_of(factory), base);
}

void save_class(C_PCHAR function_name, C_PCHAR class_name, const o_str& base)
{
    if (c_factory_base* factory = class_of(function_name, class_name))
        save_obj(first_of(factory), base);
}

// Runs a service of another subsystem, or names the missing one.
template <class F, class... A>
void run_service(C_PCHAR function_name, C_PCHAR service_name, F fn, A... args)
{
    if (fn)
        fn(args...);
    else
        print_debug("%s() no %s, skipped", function_name, service_name);
}

// A new object of a class placed under a parent; null (with the debug line)
// when the class is missing.
c_obj_ui* create_under(C_PCHAR function_name, C_PCHAR class_name, c_obj_ui* parent)
{
    c_factory_base* factory = class_of(function_name, class_name);
    if (factory == nullptr)
        return nullptr;
    c_obj_ui* obj = factory->create_obj();
    if (obj)
        obj->place_under(parent);
    return obj;
}

// The folder part of T ("" when it has none) and the tracker base name in
// that folder. Without a folder the trackers stay relative to the default
// directory instead of going to the root of the file system.
void tracker_base(o_str& out, const o_str& base)
{
    out.set_dir_of(base);
    if (out.len > 0)
        out.add("/");
    out.add("tracker/default");
}

// The application object's file-location record follows T: its folder part,
// its pure name; the folder chain stops there.
void app_location_from(c_obj_ui* app, const o_str& base)
{
    if (app == nullptr || base.len == 0)
        return;
    c_file_location* location = c_obj_ui::get_file_location(app);
    if (location == nullptr)
        return;
    location->dir.set_dir_of(base);
    location->name.set_fname_pure(base);
    location->name_has_ext = false;
    location->dir_is_top = true;
}

// The environment's data grids (not the grid modules of a show), by their
// slot; null for an empty slot. Gives how many slots there are to walk: 0
// without the service (said at debug level).
INT32 grids_of(C_PCHAR function_name, c_obj_ui** grids)
{
    const auto get = qvk_env::env_services.datagrid;
    if (get == nullptr) {
        print_debug("%s() no data grids, skipped", function_name);
        return 0;
    }
    for (INT32 i = 0; i < GRID_NB; i++)
        grids[i] = get(i);
    return GRID_NB;
}

// Grid i loads / saves T followed by "." and its two-digit number.
void grids_file_op(const o_str& base, bool save)
{
    c_obj_ui* grids[GRID_NB] = {};
    const INT32 n = grids_of(save ? FN_SAVE : FN_LOAD, grids);
    if (n == 0)
        return;
    o_str* pure = fname_stack_push_empty();
    pure->set_fname_pure(base);
    for (INT32 i = 0; i < n; i++) {
        if (grids[i] == nullptr)
            continue;
        char number[16];
        std::snprintf(number, sizeof number, ".%02d", static_cast<int>(i));
        if (c_file_location* location = c_obj_ui::get_file_location(grids[i])) {
            location->name.set_str(*pure);
            location->name.add(number);
            location->name_has_ext = true;
        }
        o_str* path = fname_stack_push_copy(&base);
        path->add(number);
        if (!save)
            grids[i]->load(path->c_str());
        else if (!keeps_unread_file(grids[i], path->c_str()))
            grids[i]->save(path->c_str());
        fname_stack_pop();
    }
    fname_stack_pop();
}

// The optional image-processing settings objects.
void image_settings_file_op(const o_str& base, bool save)
{
    for (c_obj_ui** slot : qvk_env::env_services.image_settings) {
        if (slot == nullptr || *slot == nullptr)
            continue;
        if (save)
            (*slot)->save(base.c_str());
        else
            (*slot)->load(base.c_str());
    }
}

// T for load and save: the current directory becomes the current default
// directory; a name is made relative to it and loses its extension, no name
// gives the default environment.
o_str* take_base(C_PCHAR name)
{
    o_str& def = c_dir::get_def();
    if (def.len > 0)
        c_dir::change(def.c_str(), false);
    o_str* base = fname_stack_push_empty();
    if (name && name[0]) {
        base->set_fname_relative(name, def);
        base->cut_ext();
    } else {
        base->set(pref_default_filename());
    }
    return base;
}

void delete_obj(c_obj_ui* obj)
{
    if (obj && obj_id_is_live(obj->_id))
        delete obj;
}

// Every live instance of a class (and its subclasses), oldest first. These
// are the teardown's own ordered steps: an instance goes even when an owner
// holds it, and that owner drops its pointer itself (the application object
// its module container, a data-grid module's owner skips its grid in the
// teardown).
void delete_class(C_PCHAR class_name)
{
    c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
    if (factory == nullptr)
        return;
    while (c_obj_ui* obj = first_of(factory)) {
        delete obj;
        if (first_of(factory) == obj)
            break;  // a destructor that did not unregister: leave it
    }
}

// Objects left in the object table (the root excepted) are destroyed
// without touching their parents. Those an owner holds go with their owner:
// each pass deletes the objects nobody holds (what the root holds counts as
// nobody's: the root goes last), whose destructors delete what they hold or
// release it. When a pass deletes nothing, the owners left hold one another:
// the first of them goes, and the passes go on.
void delete_objects_left()
{
    if (obj_table == nullptr)
        return;
    c_root* root = c_root::root;
    for (;;) {
        bool deleted = false;
        for (UINT32 slot = 1; slot <= OBJ_INDEX_MASK; slot++) {
            c_obj_ui* obj = obj_table[slot];
            if (obj && obj != root && (obj->get_holder() == nullptr || obj->get_holder() == root)) {
                delete obj;
                deleted = true;
            }
        }
        if (deleted)
            continue;
        c_obj_ui* left = nullptr;
        for (UINT32 slot = 1; slot <= OBJ_INDEX_MASK && left == nullptr; slot++)
            if (obj_table[slot] && obj_table[slot] != root)
                left = obj_table[slot];
        if (left == nullptr)
            return;
        delete left;
    }
}

// The steps of quit that free the environment (not on a quick exit).
void free_all()
{
    print_verbose("%s() free begin", FN_QUIT);
    // What waits for a step's end goes first, while the tree it sits in is
    // whole; from here on nothing is deferred (object/obj_ui.h, c_obj_step).
    c_obj_step::flush();
    c_obj_ui::tearing_down = true;
    qvk_env::services& s = qvk_env::env_services;

    if (s.xps_colors_restore)
        s.xps_colors_restore();

    if (s.net_delete)
        s.net_delete();

    if (c_obj_ui* video = bank_of(BANK_VIDEO)) {
        run_service(FN_QUIT, "movie stores", s.movie_stores_empty);
        delete_obj(video);
    }

    c_file::log_close();
    run_service(FN_QUIT, "noise release", s.noise_deinit);

    for (c_obj_ui** slot : s.image_settings) {
        if (slot && *slot) {
            delete_obj(*slot);
            *slot = nullptr;
        }
    }

    run_service(FN_QUIT, "data grids release", s.datagrids_delete);
    run_service(FN_QUIT, "data cube release", s.datacube_delete);

    // The scripts' asynchronous readers go before the state that asked for them.
    if (s.script_release)
        s.script_release();

    delete_all_objs();

    c_tbuf_master::c_free();
    run_service(FN_QUIT, "image format library", s.image_format_unload);
    run_service(FN_QUIT, "image send buffer", s.image_send_release);
    run_service(FN_QUIT, "render nodes release", s.render_nodes_release);
    c_cpu::c_free();
    run_service(FN_QUIT, "texture info release", s.gl_texture_info_release);
    run_service(FN_QUIT, "texture banks release", s.texture_banks_release);
    text_bank_release();

    if (c_obj_ui* app = instance_of(CLASS_APP)) {
        delete_class(CLASS_MODULES);
        if (c_root::root && c_root::root->_current == app)
            c_root::root->_current = c_root::root;
        delete_obj(app);
    }

    c_obj_ui::class_dealloc(true);
    window_geometry_release();
    delete_objects_left();
    c_obj_ui::class_dealloc(false);
    // The nodes given back to the pool by the objects above.
    c_node::pool_release();
    readers_free_all();
    save_buffers_free_all();
    fname_stack_reset();
    c_obj_ui::tearing_down = false;
    print_verbose("%s() free done", FN_QUIT);
}

}  // namespace

// ------------------------------------------------------------------ init

void qvk_env::init()
{
    print_debug("%s() Begin", FN_INIT);
    exit_handler_install();
    services& s = env_services;

    run_service(FN_INIT, "overlay", s.overlay_init);

    // The render, window and frame-buffer viewports.
    for (UINT32& id : viewport_ids) {
        // A remembered viewport that still lives (an id of an object model
        // started again may name another object since).
        const c_obj_ui* kept = obj_of_id(id);
        if (kept && std::strcmp(kept->get_class_name(), CLASS_VIEWPORT) == 0)
            continue;
        c_obj_ui* viewport = create_under(FN_INIT, CLASS_VIEWPORT, c_root::root ? c_root::root->_current : nullptr);
        id = viewport ? viewport->_id : 0;
    }
    pref_links.viewport[0] = obj_of_id(viewport_ids[0]);
    if (s.viewports_made)
        s.viewports_made(obj_of_id(viewport_ids[0]), obj_of_id(viewport_ids[1]), obj_of_id(viewport_ids[2]));

    c_pref::init_masters();

    c_obj_ui* pref_node = c_root::pref_node();
    if (instance_of(CLASS_MASTER_CAMERA) == nullptr)
        create_under(FN_INIT, CLASS_MASTER_CAMERA, pref_node);
    pref_links.camera_master = instance_of(CLASS_MASTER_CAMERA);
    if (first_of(c_gol_ui::get_factory()) == nullptr)
        c_obj_ui::obj_new<c_gol_ui>(pref_node);
    if (c_pref::instance == nullptr)
        c_obj_ui::obj_new<c_pref>(pref_node);

    c_obj_ui* app = instance_of(CLASS_APP);
    if (app == nullptr)
        app = create_under(FN_INIT, CLASS_APP, c_root::root);
    if (app && c_root::root) {
        c_root::root->_current = app;
        if (c_file_location* location = c_obj_ui::get_file_location(app)) {
            location->dir.set("pref");
            location->name.set("default");
            location->name_has_ext = false;
            location->dir_is_top = true;
        }
    }

    run_service(FN_INIT, "colour tables", s.color_tables_init);
    run_service(FN_INIT, "image class start", s.image_class_init);
    run_service(FN_INIT, "display lists", s.display_lists_init);
    run_service(FN_INIT, "noise tables", s.noise_init);
    run_service(FN_INIT, "data cube", s.datacube_create);
    run_service(FN_INIT, "data grids", s.datagrids_create);

    if (instance_of(CLASS_QUANDREL) == nullptr)
        create_under(FN_INIT, CLASS_QUANDREL, app ? app : c_root::root);

    print_debug("%s() Done", FN_INIT);
}

// ------------------------------------------------------------------ load

void qvk_env::load(C_PCHAR name)
{
    const c_run_once once(load_running, FN_LOAD, "the environment's load");
    if (!once.entered())
        return;
    // A load is one report: its lines are said as they come.
    print_report report;
    const INT32 depth = fname_stack_depth();
    load_depth++;
    services& s = env_services;
    o_str* base_ptr = take_base(name);
    o_str& base = *base_ptr;

    load_obj(g_tbuf_master, base);
    // The profiling switches just read take effect now, not at the next
    // frame start.
    spy::update_switches();
    PUSH_RANGE_DIRECT("qvk_env::load()", RANGE_COLOR);

    print_debug("LOAD Lua master");
    script_wrapper_main(true);
    base.add_ext("lua_master");
    if (c_obj_ui* master = script_master()) {
        master->load(base.c_str());
        master->update();
    }
    load_obj(script_wrapper_main(false), base);
    base.cut_ext();

    print_debug("LOAD Lua master update");
    if (c_obj_ui* wrapper = script_wrapper_main(false))
        wrapper->update();

    if (s.gl_check_error)
        s.gl_check_error("before env_load()");

    print_debug("LOAD environment BEGIN");
    script_hook("qvk.hook_env_load_before", base.c_str());

    load_obj(g_cpu, base);
    if (s.opencl_allowed && s.opencl_allowed())
        run_service(FN_LOAD, "OpenCL start", s.opencl_init);
    run_service(FN_LOAD, "GL context report", s.gl_report_context);
    run_service(FN_LOAD, "GL capabilities", s.gl_update_caps);
    run_service(FN_LOAD, "swap control check", s.gl_swap_control_check);
    run_service(FN_LOAD, "GL bindings reset", s.gl_bindings_reset);

    c_pref::load_masters(base);

    load_class(FN_LOAD, CLASS_MASTER_CAMERA, base);
    load_class(FN_LOAD, CLASS_DADOZIDI, base);
    load_obj(first_of(c_gol_ui::get_factory()), base);
    run_service(FN_LOAD, "GL capabilities", s.gl_update_caps);
    run_service(FN_LOAD, "GL debug output", s.gl_debug_output_update);
    load_obj(c_pref::instance, base);
    load_class(FN_LOAD, CLASS_INFO, base);

    print_debug("LOAD App BEGIN");
    if (c_factory_base* factory = class_of(FN_LOAD, CLASS_APP)) {
        if (c_obj_ui* app = first_of(factory)) {
            app_location_from(app, base);
            load_obj(app, base);
        }
    }
    print_debug("LOAD App END");

    load_class(FN_LOAD, CLASS_LIGHTS, base);
    load_class(FN_LOAD, CLASS_MATERIALS, base);
    load_obj(bank_of(BANK_TEXT), base);
    load_obj(bank_of(BANK_FONT), base);
    load_obj(bank_of(BANK_IMAGE), base);
    load_obj(bank_of(BANK_TEX3D), base);
    if (c_obj_ui* video = bank_of(BANK_VIDEO)) {
        if (c_obj_ui::load_from_file(video, base.c_str()) != 0)
            print_error("No default video_bind.");
    }

    grids_file_op(base, false);

    load_class(FN_LOAD, CLASS_SHIP, base);
    image_settings_file_op(base, false);
    load_class(FN_LOAD, CLASS_COLOR_MOD, base);
    for (C_PCHAR bank : BANK_SHADERS)
        load_obj(bank_of(bank), base);
    load_obj(instance_of(CLASS_LENTI), base);
    load_class(FN_LOAD, CLASS_PICKING, base);

    print_debug("LOAD tracker BEGIN");
    o_str* trackers = fname_stack_push_empty();
    tracker_base(*trackers, base);
    run_service(FN_LOAD, "tracker load", s.tracker_load, static_cast<C_PCHAR>(trackers->c_str()));
    fname_stack_pop();
    print_debug("LOAD tracker DONE");

    run_service(FN_LOAD, "deformer menu", s.deformer_menu_rebuild);
    load_class(FN_LOAD, CLASS_STEREO, base);
    load_class(FN_LOAD, CLASS_SNAP, base);
    load_class(FN_LOAD, CLASS_QUANDREL, base);

    print_debug("LOAD Environment DONE");
    script_hook("qvk.hook_env_load_after", base.c_str());

    POP_RANGE_DIRECT();
    fname_stack_pop();
    const INT32 end_depth = fname_stack_depth();
    if (end_depth != depth)
        debug_break("%s() begin with o_str depth stack %d but end with %d", FN_LOAD, depth, end_depth);

    // The saves asked during the load, now that every object holds what it read.
    if (--load_depth == 0 && !saves_held.empty()) {
        std::vector<std::string> held = std::move(saves_held);
        saves_held.clear();
        for (const std::string& held_name : held)
            save(held_name.empty() ? nullptr : held_name.c_str());
    }
}

bool qvk_env::loading()
{
    return load_depth > 0;
}

INT32 qvk_env::save_obj_file(c_obj_ui* obj, const o_str& base)
{
    if (obj == nullptr)
        return QVK_OK;
    C_PCHAR ext = obj->get_file_ext();
    std::string file = base.c_str();
    if (ext == nullptr || ext[0] != '.')
        file += ".";
    if (ext)
        file += ext;
    if (keeps_unread_file(obj, file))
        return QVK_OK;
    // A failure below (a file that could not be opened or replaced) is noted
    // there under its own name; one the object gives without one is noted here.
    const INT32 noted = c_file::write_failures_count();
    const INT32 r = c_obj_ui::save_to_file(obj, base.c_str(), ext);
    if (r != QVK_OK && c_file::write_failures_count() == noted)
        save_failed(file);
    return r;
}

// ------------------------------------------------------------------ save

INT32 qvk_env::save(C_PCHAR name)
{
    if (load_depth > 0) {
        const std::string held = name ? name : "";
        if (std::find(saves_held.begin(), saves_held.end(), held) == saves_held.end())
            saves_held.push_back(held);
        print_good_news("%s() the environment is being loaded: it is saved when the load is done", FN_SAVE);
        return 0;
    }
    const c_run_once once(save_running, FN_SAVE, "the environment's save");
    if (!once.entered())
        return 0;
    PUSH_RANGE_DIRECT("qvk_env::save()", RANGE_COLOR);
    services& s = env_services;
    // The same base name as load takes: what is saved under a name loads
    // again under that name.
    o_str* base_ptr = take_base(name);
    o_str& base = *base_ptr;
    c_file::write_failures_reset();
    // One box for the whole save, at its end, not one per file.
    param_save_boxes_held one_box;

    script_hook("qvk.hook_env_save_before", base.c_str());

    save_obj(g_tbuf_master, base);
    save_obj(bank_of(BANK_VIDEO), base);
    save_obj(bank_of(BANK_TEX3D), base);
    save_obj(bank_of(BANK_IMAGE), base);
    save_obj(bank_of(BANK_FONT), base);
    save_obj(bank_of(BANK_TEXT), base);
    save_class(FN_SAVE, CLASS_MATERIALS, base);
    save_class(FN_SAVE, CLASS_LIGHTS, base);
    for (C_PCHAR bank : BANK_SHADERS)
        save_obj(bank_of(bank), base);
    save_class(FN_SAVE, CLASS_STEREO, base);
    save_class(FN_SAVE, CLASS_SNAP, base);

    grids_file_op(base, true);

    base.add_ext("lua_master");
    if (c_obj_ui* master = script_master())
        master->save(base.c_str());
    save_obj(script_wrapper_main(false), base);
    base.cut_ext();

    c_pref::save_masters(base);

    save_class(FN_SAVE, CLASS_MASTER_CAMERA, base);
    save_obj(first_of(c_gol_ui::get_factory()), base);
    save_obj(c_pref::instance, base);
    save_class(FN_SAVE, CLASS_INFO, base);
    save_class(FN_SAVE, CLASS_DADOZIDI, base);
    save_class(FN_SAVE, CLASS_PICKING, base);
    save_obj(instance_of(CLASS_LENTI), base);

    o_str* trackers = fname_stack_push_empty();
    tracker_base(*trackers, base);
    run_service(FN_SAVE, "tracker save", s.tracker_save, static_cast<C_PCHAR>(trackers->c_str()));
    fname_stack_pop();

    save_class(FN_SAVE, CLASS_QUANDREL, base);
    if (c_factory_base* factory = class_of(FN_SAVE, CLASS_APP)) {
        if (c_obj_ui* app = first_of(factory)) {
            // The modules go where the next load of this name looks for them.
            app_location_from(app, base);
            save_obj(app, base);
        }
    }
    save_class(FN_SAVE, CLASS_COLOR_MOD, base);
    image_settings_file_op(base, true);
    save_class(FN_SAVE, CLASS_SHIP, base);
    save_obj(g_cpu, base);
    save_obj(c_dir_pool::instance, base);
    save_obj(first_of(c_pref_start::get_factory()), base);

    script_hook("qvk.hook_env_save_after", base.c_str());
    fname_stack_pop();
    // Saved only when every file was written; otherwise a box says so (and
    // its line stays in the log).
    const INT32 failed = c_file::write_failures_count();
    if (failed == 0) {
        print_good_news("Environment saved");
    } else {
        // The list, one line a file, then the box that counts them.
        for (const std::string& file : c_file::write_failures_names())
            print_error("%s() not written: %s", FN_SAVE, file.c_str());
        print_error_box_titled("Environment not saved",
                               "%s() the environment is not saved whole: %d file(s) could not be written, the "
                               "first \"%s\"; every one is named in the log by a line \"%s() not written: \"",
                               FN_SAVE, failed, c_file::write_failures_first().c_str(), FN_SAVE);
    }
    POP_RANGE_DIRECT();
    return failed;
}

// ------------------------------------------------------------------ quit

void qvk_env::quit()
{
    app_quitting.store(true);
    if (keep_awake_set)
        keep_awake_clear();

    if (!env_alive)
        return;
    env_alive = false;
    if (!saves_held.empty()) {
        print_error("%s() the save asked during the load is not done: the files are kept as they were", FN_QUIT);
        saves_held.clear();
    }

    try {
        if (env_services.net_stop)
            env_services.net_stop();
        if (quit_free_tracker)
            run_service(FN_QUIT, "tracker release", env_services.tracker_deinit);
        if (window_geometry)
            main_window_winpos_save();

        if (exit_quick_and_dirty) {
            dll_free_on_unload = false;
            c_factory_base::release_data = false;
        } else {
            free_all();
        }
        dll_unload_all();
    } catch (...) {
        print_verbose("%s() error catched", FN_QUIT);
    }
}

bool qvk_env::alive()
{
    return env_alive;
}

void qvk_env::revive()
{
    env_alive = true;
    // The objects of a quick exit went with the object model.
    for (UINT32& id : viewport_ids)
        id = 0;
    saves_held.clear();
    app_quitting.store(false);
}

void qvk_env::exit_handler()
{
    // Nothing to release once the object model has ended.
    if (env_alive && c_root::root)
        quit();
}

void qvk_env::exit_handler_install()
{
    if (exit_handler_installed)
        return;
    exit_handler_installed = true;
    std::atexit(qvk_env::exit_handler);
}

// ------------------------------------------------------------------ delete_all_objs

void delete_all_objs()
{
    for (UINT32& id : viewport_ids) {
        delete_obj(obj_of_id(id));
        id = 0;
    }
    pref_links.viewport[0] = nullptr;

    if (qvk_env::env_services.overlay_release)
        qvk_env::env_services.overlay_release();
    delete_class(CLASS_DADOZIDI);
    pref_links.dadozidi = nullptr;

    delete_class(CLASS_MODULES);

    // Objects deleted from here on still leave their parents, which may
    // outlive them until the table is swept.
    print_debug("%s() begin", "class_dealloc");
    static const C_PCHAR classes[] = {"module", "layers", "layer", "bdd", "tex_video", "texturing"};
    for (C_PCHAR class_name : classes) {
        c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
        if (factory == nullptr) {
            print_debug("delete_all_objs() no %s", class_name);
            continue;
        }
        factory->delete_all_objs();
    }
}
