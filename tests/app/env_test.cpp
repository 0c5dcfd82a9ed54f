// The environment sequence: init, load, save, quit and delete_all_objs.
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "app/pref_plug.h"
#include "base/fname_stack.h"
#include "base/print.h"
#include "base/print_probe.h"
#include "lua/env_fixture.h"
#include "files/file_master.h"
#include "files/pref/gol_ui.h"
#include "files/pref/pref.h"
#include "gol/gol_env.h"
#include "net/net.h"
#include "object/factory.h"
#include "object/root.h"
#include "platform/system_window.h"
#include "video/texture_flux_master.h"

using namespace env_test;

namespace {

// The masters' extensions in the order the preferences load them (the two
// XPS objects: "xps", then the base name followed by ".out").
const char* const master_exts[] = {"file_master",  "speed_master",    "img_master",       "shader_master",
                                   "power_master", "display_info",    "compute_master",   "tex_video_master",
                                   "tex_flux_master", "print_master", "xps",              "out.xps",
                                   "master_boid",  "bdd_line_3d_master"};

// The files of one environment in the order load opens them: the base name
// followed by "." and each entry.
std::vector<std::string> load_order()
{
    std::vector<std::string> order = {"time_buffer_master", "lua_master", "lua_master.lua_wrap", "cpu"};
    for (const char* ext : master_exts)
        order.push_back(ext);
    for (const char* ext : {"master_camera", "dadozidi", "gol_ui", "pref", "info", "app", "lightg", "materials",
                            "text_bind", "font_bind", "image_bind", "tex3d_bind", "video_bind"})
        order.push_back(ext);
    for (int i = 0; i < 8; i++) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", i);
        order.push_back(number);
    }
    for (const char* ext : {"ship", "img_set_a", "img_set_b", "color_mod", "shader_vertex_bind",
                            "shader_geometry_bind", "shader_fragment_bind", "shader_compute_bind", "lent",
                            "picking", "stereo", "snap", "quandrel"})
        order.push_back(ext);
    return order;
}

// The masters have no parameters yet: nothing of theirs is written.
bool is_master(const std::string& ext)
{
    for (const char* master : master_exts)
        if (ext == master)
            return true;
    return false;
}

// The files save writes: every object with something to store.
std::vector<std::string> saved_files()
{
    std::vector<std::string> files;
    for (const std::string& ext : load_order())
        if (!is_master(ext))
            files.push_back(ext);
    files.push_back("dir_pool");
    files.push_back("pref_start");
    return files;
}

// Flips the first saved, unlocked boolean of the object (so that its file
// has a statement); the parameter, or null when it has none.
c_param* flip_first_bool(c_obj_ui* obj)
{
    if (obj == nullptr)
        return nullptr;
    for (INT32 i = 0; i < obj->_params.nb; i++) {
        c_param* p = obj->_params.get_param(i);
        if (p && p->value && p->get_type() == param_type::Bool && !p->is_locked() && p->is_saved()) {
            bool* value = static_cast<bool*>(p->value);
            *value = !*value;
            return p;
        }
    }
    return nullptr;
}

// The open-files log as names relative to the folder (its lines are
// absolute, with "\" separators).
std::vector<std::string> read_log(const std::string& path, const std::string& folder)
{
    std::vector<std::string> names;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::replace(line.begin(), line.end(), '\\', '/');
        if (line.compare(0, folder.size() + 1, folder + "/") == 0)
            line = line.substr(folder.size() + 1);
        names.push_back(line);
    }
    return names;
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string>& service_calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Runs a Lua text; "" or the error.
std::string run_lua(const std::string& code)
{
    lua_State* L = lua_state;
    if (luaL_dostring(L, code.c_str()) != 0) {
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    return "";
}

std::string lua_global_text(const char* name)
{
    lua_State* L = lua_state;
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string value = text ? text : "<nil>";
    lua_pop(L, 1);
    return value;
}

}  // namespace

class EnvSequence : public env_fixture {
protected:
    void SetUp() override
    {
        pref_plug();  // as the program's start does, before the objects are made
        gol_env_plug();
        env_fixture::SetUp();
        net_env_plug();  // as the program's start does (after the fixture's service table)
    }

    // init with every later class played by a stand-in, then the banks.
    void start_full()
    {
        add_later_subsystems();
        qvk_env::init();
        add_banks();
    }

    // Each stand-in, grid, bank and settings object gets values of its own.
    void set_values(int seed)
    {
        int k = seed;
        for (const stand_in_class& c : stand_in_classes)
            for (c_obj_ui* obj : all(c.name))
                if (std::string(c.name) != "viewport")
                    if (stand_in* s = dynamic_cast<stand_in*>(obj)) {
                        s->value = k++;
                        s->note.set((std::string("note ") + c.name + " " + std::to_string(seed)).c_str());
                    }
        for (c_obj_ui* obj : {image_settings_a, image_settings_b})
            static_cast<stand_in*>(obj)->value = k++;
        o_str item((std::string("text_") + std::to_string(seed) + ".txt").c_str());
        text_bank->set_item_name(2, &item);
        for (const char* name : bank_names) {
            o_str bank_item((std::string(name) + "_" + std::to_string(seed)).c_str());
            bank(name)->set_item_name(1, &bank_item);
        }
    }

    void clear_values()
    {
        for (const stand_in_class& c : stand_in_classes)
            for (c_obj_ui* obj : all(c.name))
                if (stand_in* s = dynamic_cast<stand_in*>(obj)) {
                    s->value = 0;
                    s->note.clear();
                }
        for (c_obj_ui* obj : {image_settings_a, image_settings_b})
            static_cast<stand_in*>(obj)->value = 0;
        text_bank->clear_item_name(2);
        for (const char* name : bank_names)
            bank(name)->clear_item_name(1);
    }

    // The values as one text, to compare before and after.
    std::string values_text()
    {
        // The viewports are not part of the environment's files.
        std::string text;
        for (const stand_in_class& c : stand_in_classes)
            for (c_obj_ui* obj : all(c.name))
                if (stand_in* s = std::string(c.name) == "viewport" ? nullptr : dynamic_cast<stand_in*>(obj))
                    text += std::string(c.name) + "=" + std::to_string(s->value) + "/" + s->note.c_str() + ";";
        for (c_obj_ui* obj : {image_settings_a, image_settings_b})
            text += "settings=" + std::to_string(static_cast<stand_in*>(obj)->value) + ";";
        text += std::string("text=") + text_bank->items[2].c_str() + ";";
        for (const char* name : bank_names)
            text += std::string(name) + "=" + bank(name)->items[1].c_str() + ";";
        return text;
    }
};

// ---------------------------------------------------------------- init

TEST_F(EnvSequence, InitCreatesTheObjectsOnce)
{
    add_later_subsystems();
    service_calls().clear();
    qvk_env::env_services.color_tables_init = [] { service_calls().push_back("colour"); };
    qvk_env::env_services.image_class_init = [] { service_calls().push_back("image"); };
    qvk_env::env_services.display_lists_init = [] { service_calls().push_back("lists"); };
    qvk_env::env_services.noise_init = [] { service_calls().push_back("noise"); };
    qvk_env::env_services.datacube_create = [] { service_calls().push_back("cube"); };

    qvk_env::init();
    qvk_env::init();

    ASSERT_EQ(all("viewport").size(), 3u);
    EXPECT_EQ(pref_links.viewport[0], all("viewport").front());
    ASSERT_EQ(all("master_camera").size(), 1u);
    EXPECT_EQ(first("master_camera")->_root, pref_node_);
    EXPECT_EQ(pref_links.camera_master, first("master_camera"));
    ASSERT_NE(first("gol_ui"), nullptr);
    EXPECT_EQ(first("gol_ui")->_root, pref_node_);
    ASSERT_NE(c_pref::instance, nullptr);
    EXPECT_EQ(c_pref::instance->_root, pref_node_);
    ASSERT_NE(c_file_master::instance, nullptr);  // the masters

    ASSERT_EQ(all("app").size(), 1u);
    c_obj_ui* app = first("app");
    EXPECT_EQ(app->_root, c_root::root);
    EXPECT_EQ(c_root::root->_current, app);
    ASSERT_NE(app->_file_location, nullptr);
    EXPECT_STREQ(app->_file_location->dir.c_str(), "pref");
    EXPECT_STREQ(app->_file_location->name.c_str(), "default");
    EXPECT_FALSE(app->_file_location->name_has_ext);
    EXPECT_TRUE(app->_file_location->dir_is_top);

    ASSERT_EQ(all("quandrel").size(), 1u);
    EXPECT_EQ(first("quandrel")->_root, app);
    EXPECT_EQ(all("bdd_datagrid").size(), 8u);  // the table's slots are filled once
    const std::vector<std::string> once = {"colour", "image", "lists", "noise", "cube"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(service_calls(), twice);
}

TEST_F(EnvSequence, ClassesNotBuiltYetAreSkippedWithTheirMessage)
{
    remove_later_subsystems();
    print_probe probe;
    qvk_env::init();
    qvk_env::load(nullptr);
    qvk_env::save(nullptr);
    EXPECT_TRUE(probe.has("qvk_env::init() no class app, skipped"));
    EXPECT_TRUE(probe.has("qvk_env::init() no class viewport, skipped"));
    EXPECT_TRUE(probe.has("qvk_env::load() no class ship, skipped"));
    EXPECT_TRUE(probe.has("qvk_env::save() no class quandrel, skipped"));
    EXPECT_TRUE(probe.has("qvk_env::load() no tracker load, skipped"));
    EXPECT_TRUE(probe.has("qvk_env::init() no noise tables, skipped"));
    // The objects that exist are saved all the same.
    EXPECT_TRUE(exists(user_ + "/default.pref"));
    EXPECT_TRUE(exists(user_ + "/default.pref_start"));
    EXPECT_FALSE(exists(user_ + "/default.app"));
    // Without an application object new objects still go to the preference node.
    EXPECT_EQ(c_root::root->_current, pref_node_);
}

// ---------------------------------------------------------------- load and save

TEST_F(EnvSequence, LoadOpensTheFilesInOrder)
{
    start_full();
    set_values(1);
    qvk_env::save(nullptr);
    // Every file of the environment exists (those of objects with nothing
    // to store are written by hand).
    std::vector<std::string> expected;
    for (const std::string& ext : load_order()) {
        expected.push_back("default." + ext);
        if (!exists(user_ + "/" + expected.back()))
            files_test::write_bytes(user_ + "/" + expected.back(), "obj_ui ( Version 1 )\n{\n}\n");
    }
    file_fast = false;
    c_file::log_open();
    qvk_env::load(nullptr);
    c_file::log_close();

    EXPECT_EQ(read_log(def_ + "/" + LOG_FILE_OPEN_NAME, user_), expected);
    ASSERT_EQ(tracker_calls().size(), 2u);
    EXPECT_EQ(tracker_calls()[1], "load " + user_ + "/tracker/default");
}

TEST_F(EnvSequence, SaveWritesEveryFileAsAParameterFile)
{
    start_full();
    qvk_env::load(nullptr);  // makes the main script wrapper
    set_values(7);
    std::vector<c_param*> flipped;
    for (c_obj_ui* obj : {static_cast<c_obj_ui*>(g_tbuf_master), static_cast<c_obj_ui*>(g_cpu),
                          static_cast<c_obj_ui*>(g_lua_master), static_cast<c_obj_ui*>(g_lua_wrap_main),
                          first("gol_ui"), static_cast<c_obj_ui*>(c_pref::instance), first("pref_start")}) {
        flipped.push_back(flip_first_bool(obj));
        ASSERT_NE(flipped.back(), nullptr) << obj->get_class_name();
    }
    o_str pool_path(def_.c_str());
    c_dir_pool::instance->set_entry("def", &pool_path, -1);
    print_probe probe;
    qvk_env::save(nullptr);
    EXPECT_TRUE(probe.has("Environment saved"));
    for (c_param* p : flipped) {
        bool* value = static_cast<bool*>(p->value);
        *value = !*value;
    }

    // A class already built in the tree stands for itself: its file exists
    // only when it has something to store.
    std::vector<std::string> real_exts;
    for (const stand_in_class& c : stand_in_classes)
        if (dynamic_cast<stand_in*>(first(c.name)) == nullptr)
            real_exts.push_back(c.ext);
    // The grids' files are numbered 00 to 07.
    if (dynamic_cast<stand_in*>(first("bdd_datagrid")) == nullptr)
        for (int i = 0; i < 8; i++)
            real_exts.push_back("0" + std::to_string(i));
    for (const std::string& ext : saved_files()) {
        if (std::find(real_exts.begin(), real_exts.end(), ext) != real_exts.end())
            continue;
        const std::string path = user_ + "/default." + ext;
        ASSERT_TRUE(exists(path)) << path;
        const std::string text = read_text(path);
        EXPECT_NE(text.find(" ( Version "), std::string::npos) << path;
        EXPECT_NE(text.find("{"), std::string::npos) << path;
        EXPECT_NE(text.find("}"), std::string::npos) << path;
    }
    // A stand-in's values, and its class's registry name in the header.
    const std::string ship = read_text(user_ + "/default.ship");
    EXPECT_EQ(ship.rfind("ship ( Version ", 0), 0u) << ship;
    EXPECT_NE(ship.find("note = \"note ship 7\""), std::string::npos) << ship;
    // The application object's files go where the next load of this name
    // looks for them.
    EXPECT_STREQ(first("app")->_file_location->dir.c_str(), user_.c_str());
    EXPECT_STREQ(first("app")->_file_location->name.c_str(), "default");
    EXPECT_EQ(tracker_calls().back(), "save " + user_ + "/tracker/default");
}

TEST_F(EnvSequence, SaveThenLoadGivesTheSameValues)
{
    start_full();
    set_values(11);
    const std::string before = values_text();
    qvk_env::save(nullptr);
    clear_values();
    ASSERT_NE(values_text(), before);
    qvk_env::load(nullptr);
    EXPECT_EQ(values_text(), before);
}

TEST_F(EnvSequence, AnEnvironmentSavedUnderANameLoadsUnderThatName)
{
    start_full();
    set_values(3);
    const std::string before = values_text();
    qvk_env::save("shows/b.env");
    // The name's extension goes on save as on load.
    EXPECT_TRUE(exists(def_ + "/shows/b.app"));
    EXPECT_TRUE(exists(def_ + "/shows/b.ship"));
    EXPECT_TRUE(exists(def_ + "/shows/b.img_set_b"));
    if (dynamic_cast<stand_in*>(first("bdd_datagrid")) != nullptr) {
        EXPECT_TRUE(exists(def_ + "/shows/b.03"));  // a real grid writes only what it stores
    }
    EXPECT_FALSE(exists(def_ + "/shows/b.env.app"));

    clear_values();
    qvk_env::load("shows/b.env");
    EXPECT_EQ(values_text(), before);
    c_file_location* location = first("app")->_file_location;
    EXPECT_STREQ(location->dir.c_str(), "shows");
    EXPECT_STREQ(location->name.c_str(), "b");
    EXPECT_TRUE(location->dir_is_top);
    EXPECT_EQ(tracker_calls().back(), "load shows/tracker/default");
}

TEST_F(EnvSequence, LoadOfAPathOutsideTheDefaultFolder)
{
    start_full();
    const std::string shows = root_ + "/shows";
    set_values(2);
    qvk_env::save((shows + "/a").c_str());
    std::vector<std::string> expected;
    for (const std::string& ext : load_order()) {
        expected.push_back("a." + ext);
        if (!exists(shows + "/" + expected.back()))
            files_test::write_bytes(shows + "/" + expected.back(), "obj_ui ( Version 1 )\n{\n}\n");
    }
    file_fast = false;
    c_file::log_open();
    qvk_env::load((shows + "/a.env").c_str());
    c_file::log_close();

    EXPECT_EQ(read_log(def_ + "/" + LOG_FILE_OPEN_NAME, shows), expected);
    c_file_location* location = first("app")->_file_location;
    EXPECT_STREQ(location->dir.c_str(), shows.c_str());
    EXPECT_STREQ(location->name.c_str(), "a");
    EXPECT_EQ(tracker_calls().back(), "load " + shows + "/tracker/default");
    // The grids keep their numbered names.
    const std::vector<c_obj_ui*> grids = all("bdd_datagrid");
    ASSERT_EQ(grids.size(), 8u);
    EXPECT_STREQ(grids[5]->_file_location->name.c_str(), "a.05");
    EXPECT_TRUE(grids[5]->_file_location->name_has_ext);
}

TEST_F(EnvSequence, MissingFilesKeepTheDefaults)
{
    start_full();
    set_values(5);
    const std::string before = values_text();
    print_probe probe;
    qvk_env::load("nothing/here");
    EXPECT_EQ(values_text(), before);
    EXPECT_FALSE(probe.has("begin with o_str depth stack"));
    EXPECT_EQ(fname_stack_depth(), 0);
}

TEST_F(EnvSequence, TheScriptHooksReceiveTheBaseName)
{
    start_full();
    ASSERT_EQ(run_lua("qvk.hook_env_load_before = function(s) LB = s end\n"
                      "qvk.hook_env_load_after = function(s) LA = s end\n"
                      "qvk.hook_env_save_before = function(s) SB = s end\n"
                      "qvk.hook_env_save_after = function(s) SA = s end\n"),
              "");
    qvk_env::save("shows/c.env");
    qvk_env::load(nullptr);
    EXPECT_EQ(lua_global_text("SB"), "shows/c");
    EXPECT_EQ(lua_global_text("SA"), "shows/c");
    EXPECT_EQ(lua_global_text("LB"), user_ + "/default");
    EXPECT_EQ(lua_global_text("LA"), user_ + "/default");
    // The main script wrapper is made by the first load, under the preference node.
    ASSERT_NE(g_lua_wrap_main, nullptr);
    EXPECT_EQ(g_lua_wrap_main->_root, pref_node_);
}

TEST_F(EnvSequence, AFailingVideoBankLoadIsReported)
{
    start_full();
    {
        print_probe probe;
        qvk_env::load(nullptr);  // nothing saved yet: a missing file is no failure
        EXPECT_FALSE(probe.has("No default video_bind."));
    }
    // A file that is there but is no parameter file.
    files_test::write_bytes(user_ + "/default.video_bind", "");
    print_probe probe;
    qvk_env::load(nullptr);
    EXPECT_TRUE(probe.has("No default video_bind."));
    EXPECT_TRUE(probe.has("LOAD Environment DONE"));  // the sequence goes on
}

// ---------------------------------------------------------------- quit

TEST_F(EnvSequence, QuitFreesEverythingOnceAndASecondQuitDoesNothing)
{
    start_full();
    keep_awake_set = true;
    window_geometry_create();
    print_probe probe;
    qvk_env::quit();
    EXPECT_TRUE(app_quitting.load());
    EXPECT_FALSE(keep_awake_set);
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_EQ(c_root::root, nullptr);
    EXPECT_EQ(obj_table, nullptr);
    EXPECT_EQ(g_tbuf_master, nullptr);
    EXPECT_EQ(g_cpu, nullptr);
    EXPECT_EQ(c_pref::instance, nullptr);
    EXPECT_EQ(lua_state, nullptr);
    EXPECT_EQ(text_bank_live(), nullptr);
    EXPECT_EQ(window_geometry, nullptr);
    EXPECT_EQ(c_obj_ui::nb_live, 0);
    EXPECT_TRUE(dll_free_on_unload);
    EXPECT_EQ(probe.count("qvk_env::quit() free begin"), 1);
    EXPECT_EQ(probe.count("qvk_env::quit() free done"), 1);

    qvk_env::quit();
    EXPECT_EQ(probe.count("qvk_env::quit() free begin"), 1);
}

namespace {

// An owner that takes a child made before it (so in a lower table slot)
// and deletes it when it goes.
class c_env_owner : public c_obj_ui {
public:
    c_env_owner() : c_obj_ui(get_factory()) {}
    ~c_env_owner() override { delete child; }
    static c_factory_base* get_factory()
    {
        static c_factory<c_env_owner> factory("env_owner", c_obj_ui::get_factory(), "Env Owner", nullptr, nullptr);
        return &factory;
    }
    c_obj_ui* child = nullptr;
};

}  // namespace

TEST_F(EnvSequence, QuitLeavesAHeldObjectToItsOwner)
{
    start_full();
    c_obj_ui* child = new c_node_ui();
    c_env_owner* owner = new c_env_owner();
    owner->child = child;
    owner->hold(child);
    ASSERT_LT(child->_id & OBJ_INDEX_MASK, owner->_id & OBJ_INDEX_MASK);
    qvk_env::quit();
    EXPECT_EQ(c_obj_ui::nb_live, 0);
    EXPECT_EQ(obj_table, nullptr);
}

TEST_F(EnvSequence, QuickExitFreesNothing)
{
    start_full();
    exit_quick_and_dirty = true;
    window_geometry_create();
    print_probe probe;
    qvk_env::quit();
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_NE(c_root::root, nullptr);
    EXPECT_NE(c_pref::instance, nullptr);
    EXPECT_NE(lua_state, nullptr);
    EXPECT_NE(first("app"), nullptr);
    EXPECT_NE(window_geometry, nullptr);
    EXPECT_FALSE(dll_free_on_unload);
    EXPECT_FALSE(c_factory_base::release_data);
    EXPECT_TRUE(dll_loaders.empty());
    EXPECT_FALSE(probe.has("free begin"));
    // The placement is saved through the main window; there is none here.
    EXPECT_TRUE(probe.has("core::app::get_instance() no instance"));
}

TEST_F(EnvSequence, QuickExitSavesTheWindowPlacement)
{
    if (system_display() == nullptr)
        QVK_DISPLAY_MISSING("no X display");
    file_placement_plug();  // as the program's start does
    start_full();
    std::unique_ptr<system_window> window(new system_window(10, 20, 160, 120));
    ASSERT_TRUE(window->init());
    system_window::set_main_window(window.get());
    exit_quick_and_dirty = true;
    window_geometry_create();
    qvk_env::quit();
    system_window::set_main_window(nullptr);
    EXPECT_EQ(std::filesystem::file_size(def_ + "/" + WIN_POS_FILE_NAME), 44u);
    EXPECT_NE(c_root::root, nullptr);
}

TEST_F(EnvSequence, QuitWithoutGeometryRecordSavesNoPlacement)
{
    start_full();
    print_probe probe;
    qvk_env::quit();
    EXPECT_FALSE(probe.has("no instance"));
    EXPECT_FALSE(exists(def_ + "/" + WIN_POS_FILE_NAME));
}

TEST_F(EnvSequence, QuitClosesTheNetworkAndReleasesTheTrackers)
{
    start_full();
    c_net* net = new c_net();
    net->running = true;
    ASSERT_NE(net->link_create(0), nullptr);
    service_calls().clear();
    qvk_env::env_services.tracker_deinit = [] { service_calls().push_back("trackers"); };
    qvk_env::env_services.movie_stores_empty = [] {
        // The video bank still lives when its movies go.
        service_calls().push_back(std::string("movies ") + (bank("video_bind") ? "bank" : "no bank"));
    };
    qvk_env::quit();
    EXPECT_EQ(c_net::instance, nullptr);
    EXPECT_EQ(service_calls(), (std::vector<std::string>{"trackers", "movies bank"}));
}

TEST_F(EnvSequence, QuitKeepsTheTrackersWhenAsked)
{
    start_full();
    quit_free_tracker = false;
    service_calls().clear();
    qvk_env::env_services.tracker_deinit = [] { service_calls().push_back("trackers"); };
    qvk_env::quit();
    EXPECT_TRUE(service_calls().empty());
}

TEST_F(EnvSequence, TheExitHandlerQuitsOnlyAnEnvironmentStillAlive)
{
    start_full();
    qvk_env::exit_handler();
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_EQ(c_root::root, nullptr);
    qvk_env::exit_handler();  // nothing the second time
    EXPECT_FALSE(qvk_env::alive());
}

// ---------------------------------------------------------------- delete_all_objs

TEST_F(EnvSequence, DeleteAllObjsNamesTheClassesWithoutInstances)
{
    start_full();
    add_class("layer", "layer");
    c_factory_base* module = add_class("module", "module");
    c_obj_ui* one = module->create_obj();
    ASSERT_NE(one, nullptr);
    print_probe probe;
    delete_all_objs();
    EXPECT_TRUE(probe.has("delete_all_objs() no layer"));
    EXPECT_TRUE(probe.has("delete_all_objs() no layers"));
    EXPECT_TRUE(probe.has("delete_all_objs() module Begin"));
    EXPECT_TRUE(probe.has("delete_all_objs() module End"));
    EXPECT_TRUE(module->objs.empty());
    EXPECT_TRUE(all("viewport").empty());
    EXPECT_EQ(pref_links.viewport[0], nullptr);
    EXPECT_TRUE(all("dadozidi").empty());
    // The application object stays for the teardown.
    EXPECT_NE(first("app"), nullptr);
}

// A file of the environment that can't be written (a folder stands in its
// place): the save says so once, and never "Environment saved".
TEST_F(EnvSequence, SaveReportsAFileThatCanNotBeWritten)
{
    start_full();
    qvk_env::load(nullptr);
    o_str pool_path(def_.c_str());
    c_dir_pool::instance->set_entry("def", &pool_path, -1);
    std::filesystem::create_directories(user_ + "/default.pref");
    print_probe probe;
    qvk_env::save(nullptr);
    EXPECT_FALSE(probe.has("Environment saved"));
    EXPECT_EQ(probe.count("qvk_env::save() the environment is not saved whole"), 1);
    EXPECT_TRUE(probe.has("could not be written, the first \"" + user_ + "/default.pref\""));
    // The other files were still written.
    EXPECT_TRUE(std::filesystem::exists(user_ + "/default.pref_start"));
}

// ---------------------------------------------------------------- the user's files are never lost

namespace {

// A texture-stream master's file as the user's last save wrote it.
const std::string users_flux_file =
    "texture_flux_master ( Version 0 )\n\t{\n\tpbo_use = ON ;\n\tpbo_requested_nb = 4 ;\n\t}\n";

int first_line_with(const print_probe& probe, const std::string& text)
{
    const std::vector<std::string> lines = probe.lines();
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// An object that has never read nor written its file keeps the user's file
// as it is, through the shared save and the masters' save alike, and the
// environment is not reported saved; once loaded, the same saves write it.
// A file that is not there yet, or is empty, is written.
TEST_F(EnvSequence, AnObjectNeverLoadedKeepsTheUsersFile)
{
    start_full();
    c_texture_flux_master* flux = c_texture_flux_master::instance;
    ASSERT_NE(flux, nullptr);
    const std::string file = user_ + "/default.tex_flux_master";
    files_test::write_bytes(file, users_flux_file);
    o_str base((user_ + "/default").c_str());
    {
        print_probe probe;
        EXPECT_EQ(qvk_env::save_obj_file(flux, base), QVK_OK);
        c_pref::save_masters(base);
        qvk_env::save(nullptr);
        EXPECT_EQ(read_text(file), users_flux_file);
        EXPECT_EQ(probe.count("Texture Flux Master was never loaded: \"" + file + "\" is kept, not replaced"), 3);
        EXPECT_FALSE(probe.has("Environment saved"));
        EXPECT_TRUE(probe.has("the environment is not saved whole"));
    }
    // Under a name with no file yet, or an empty file, the object's state is written.
    flux->pbo_requested_nb = 2;
    for (const char* name : {"other", "empty"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "empty")
            files_test::write_bytes(user_ + "/empty.tex_flux_master", "");
        o_str other((user_ + "/" + name).c_str());
        EXPECT_EQ(qvk_env::save_obj_file(flux, other), QVK_OK);
        EXPECT_NE(read_text(user_ + "/" + name + ".tex_flux_master").find("pbo_requested_nb = 2 ;"),
                  std::string::npos);
    }
    qvk_env::load(nullptr);
    EXPECT_TRUE(flux->pbo_use);
    EXPECT_EQ(flux->pbo_requested_nb, 4);
    flux->pbo_requested_nb = 8;
    print_probe probe;
    qvk_env::save(nullptr);
    EXPECT_FALSE(probe.has("was never loaded"));
    EXPECT_TRUE(probe.has("Environment saved"));
    const std::string saved = read_text(file);
    EXPECT_NE(saved.find("pbo_use = ON ;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("pbo_requested_nb = 8 ;"), std::string::npos) << saved;
}

// A save asked by a script that the load runs, before the masters and the
// preferences are read, waits for the end of the load: the user's files are
// read first, then written once with what they held.
TEST_F(EnvSequence, ASaveAskedDuringALoadWaitsForItsEnd)
{
    start_full();
    c_texture_flux_master* flux = c_texture_flux_master::instance;
    ASSERT_NE(flux, nullptr);
    const std::string file = user_ + "/default.tex_flux_master";
    files_test::write_bytes(file, users_flux_file);
    files_test::write_bytes(user_ + "/default.pref", "pref ( Version 0 )\n\t{\n\tcursor_hide_delay = 12 ;\n\t}\n");
    lua_register(lua_state, "test_env_save", [](lua_State*) -> int {
        qvk_env::save(nullptr);
        qvk_env::save(nullptr);  // asked twice, done once
        return 0;
    });
    ASSERT_EQ(run_lua("qvk.hook_env_load_before = function(s) test_env_save() end\n"), "");
    print_probe probe;
    qvk_env::load(nullptr);
    EXPECT_FALSE(qvk_env::loading());
    EXPECT_EQ(read_text(file), users_flux_file);
    EXPECT_TRUE(flux->pbo_use);
    EXPECT_EQ(flux->pbo_requested_nb, 4);
    EXPECT_NE(read_text(user_ + "/default.pref").find("cursor_hide_delay = 12 ;"), std::string::npos);
    const int held = first_line_with(probe, "qvk_env::save() the environment is being loaded: it is saved when "
                                            "the load is done");
    const int loaded = first_line_with(probe, "LOAD Environment DONE");
    const int saved = first_line_with(probe, "Environment saved");
    EXPECT_GE(held, 0);
    EXPECT_LT(held, loaded);
    EXPECT_LT(loaded, saved);
    EXPECT_EQ(probe.count("Environment saved"), 1);
    EXPECT_FALSE(probe.has("was never loaded"));
}

// A save or a load asked by one of its own hooks is that save or that load:
// the hook runs once, the environment is written or read once, and the
// inner ask says so in one line.
TEST_F(EnvSequence, ASaveOrALoadAskedByItsOwnHookIsThatOne)
{
    start_full();
    lua_register(lua_state, "test_env_save_again", [](lua_State*) -> int {
        qvk_env::save(nullptr);
        return 0;
    });
    lua_register(lua_state, "test_env_load_again", [](lua_State*) -> int {
        qvk_env::load(nullptr);
        return 0;
    });
    struct {
        const char* hook;
        const char* ask;
        bool save;  // the run asked for is a save (else a load)
        const char* line;
        const char* done;  // said once per run
    } const rows[] = {
        {"hook_env_save_before", "test_env_save_again", true,
         "qvk_env::save() asked again while the environment's save runs", "Environment saved"},
        {"hook_env_save_after", "test_env_save_again", true,
         "qvk_env::save() asked again while the environment's save runs", "Environment saved"},
        {"hook_env_load_before", "test_env_load_again", false,
         "qvk_env::load() asked again while the environment's load runs", "LOAD Environment DONE"},
        {"hook_env_load_after", "test_env_load_again", false,
         "qvk_env::load() asked again while the environment's load runs", "LOAD Environment DONE"},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(run_lua(std::string("HOOKS = 0\nqvk.") + row.hook + " = function(s) HOOKS = HOOKS + 1 " + row.ask +
                          "() end"),
                  "");
        print_probe probe;
        if (row.save)
            EXPECT_EQ(qvk_env::save(nullptr), 0) << row.hook;
        else
            qvk_env::load(nullptr);
        EXPECT_EQ(lua_global_text("HOOKS"), "1") << row.hook;
        EXPECT_EQ(probe.count(row.line), 1) << row.hook;
        EXPECT_EQ(probe.count(row.done), 1) << row.hook;
        EXPECT_EQ(fname_stack_depth(), 0) << row.hook;
        ASSERT_EQ(run_lua(std::string("qvk.") + row.hook + " = nil"), "");
        // Once it has ended, the next one runs.
        print_probe after;
        if (row.save)
            qvk_env::save(nullptr);
        else
            qvk_env::load(nullptr);
        EXPECT_EQ(after.count(row.done), 1) << row.hook;
    }
}
