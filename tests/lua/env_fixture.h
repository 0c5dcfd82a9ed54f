#pragma once
// A whole environment for each test: a mkdtemp folder as the default
// directory with its own user folder, a fresh object model with its
// preference node, a Lua state with its master, the time-buffer master, the
// processor object, the folder pool and the starting preferences. Classes of
// later subsystems are played by stand-in classes registered under their
// registry names (each a factory made for the test and deleted after it).
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "object/cpu.h"
#include "base/dll_linker.h"
#include "files/env/app_helpers.h"
#include "files/dir.h"
#include "files/folders/dir_pool.h"
#include "files/env/env.h"
#include "files/file.h"
#include "files/files_async.h"
#include "files/pref/pref_start.h"
#include "files/env/quit.h"
#include "files/temp_folder.h"
#include "lua/lua_master.h"
#include "lua/lua_state.h"
#include "lua/lua_wrap.h"
#include "object/bind.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/root.h"
#include "object/class_registry_hold.h"
#include "object/object_model_fixture.h"
#include "object/tbuf.h"
#include "platform/box.h"
#include "files/ui_settings.h"

namespace env_test {

// Two saved values: a number and a text.
inline const c_param_def* stand_in_defs()
{
    static const c_param_def defs[] = {
        {param_type::Int32, "value", 0, 0, -1000000, 1000000},
        {param_type::String, "note", 0, 0, 0, 0},
    };
    return defs;
}

class stand_in : public c_obj_ui {
public:
    explicit stand_in(c_factory_base* factory) : c_obj_ui(factory) { param_init_with(stand_in_defs(), 2); }
    ~stand_in() override = default;
    void param_bind() override
    {
        _params.get_param(0)->value = &value;
        _params.get_param(1)->value = &note;
    }
    INT32 value = 0;
    o_str note;
};

// The image-processing settings objects load and save under their class's
// extension through their own load and save operations.
class stand_in_settings : public stand_in {
public:
    using stand_in::stand_in;
    INT32 load(C_PCHAR fname) override { return load_from_file(this, fname); }
    INT32 save(C_PCHAR fname) override { return save_to_file(this, fname, get_file_ext()); }
};

template <class T>
class stand_in_factory : public c_factory_base_concrete {
public:
    stand_in_factory(C_PCHAR name, C_PCHAR short_name)
        : c_factory_base_concrete(name, c_obj_ui::get_factory(), name, short_name, nullptr)
    {
    }
    c_obj_ui* create() override { return new (std::nothrow) T(this); }
    void destroy(c_obj_ui* obj) override
    {
        if (obj)
            static_cast<T*>(obj)->~T();
    }
};

// Registry name and file extension of each stand-in class.
struct stand_in_class {
    const char* name;
    const char* ext;
};
inline const stand_in_class stand_in_classes[] = {
    {"viewport", "viewport"}, {"master_camera", "master_camera"}, {"app", "app"},
    {"quandrel", "quandrel"}, {"dadozidi", "dadozidi"},           {"info", "info"},
    {"lights", "lightg"},     {"materials", "materials"},         {"bdd_datagrid", "bdd_datagrid"},
    {"ship", "ship"},         {"color_modifier", "color_mod"},    {"lenti", "lent"},
    {"picking", "picking"},   {"stereo", "stereo"},               {"snap", "snap"},
};

// Symbolic names of the banks (each the file extension too).
inline const char* const bank_names[] = {"font_bind",          "image_bind",           "tex3d_bind",
                                         "video_bind",         "shader_vertex_bind",   "shader_geometry_bind",
                                         "shader_fragment_bind", "shader_compute_bind"};

// What the tracker services saw.
inline std::vector<std::string>& tracker_calls()
{
    static std::vector<std::string> calls;
    return calls;
}
inline void tracker_load_probe(C_PCHAR base)
{
    tracker_calls().push_back(std::string("load ") + base);
}
inline void tracker_save_probe(C_PCHAR base)
{
    tracker_calls().push_back(std::string("save ") + base);
}

// The two image-processing settings objects (owned by their "subsystem").
inline c_obj_ui* image_settings_a = nullptr;
inline c_obj_ui* image_settings_b = nullptr;

// Boxes answered by the test: the texts seen, and the answer (0: default).
inline std::vector<std::string>& box_texts()
{
    static std::vector<std::string> texts;
    return texts;
}
inline int& box_answer()
{
    static int answer = 0;
    return answer;
}
inline int record_box(const char* title, const char* text, int default_answer)
{
    box_texts().push_back(std::string(title ? title : "") + "|" + (text ? text : ""));
    return box_answer() ? box_answer() : default_answer;
}

class env_fixture : public files_test::temp_folder_test {
protected:
    void SetUp() override
    {
        temp_folder_test::SetUp();
        def_ = root_ + "/def";
        user_ = root_ + "/def/user";
        std::filesystem::create_directories(user_);
        ASSERT_EQ(c_dir::set_def(def_.c_str(), false), 0);
        saved_dir_user_.set_str(dir_user);
        dir_user.set(user_.c_str());

        object_model_start();
        pref_node_ = c_obj_ui::obj_new<c_node_ui>(c_root::root);
        ASSERT_NE(pref_node_, nullptr);
        pref_node_->set_name_ui("NODE_PREF");
        c_root::root->_current = pref_node_;
        c_param::reader_new();

        qvk_env::revive();
        qvk_env::env_services = {};
        tracker_calls().clear();
        image_settings_a = nullptr;
        image_settings_b = nullptr;
        quit_do_save = true;
        force_shutdown = false;
        force_shutdown_reboot = false;
        quit_free_tracker = true;
        exit_quick_and_dirty = false;
        shutdown_allow = false;
        key_modifiers = 0;
        dll_free_on_unload = true;
        c_factory_base::release_data = true;
        box_texts().clear();
        box_answer() = 0;
        system_box_set_script_hook(record_box);

        ASSERT_TRUE(lua_state_init());
        c_obj_ui::obj_new<c_lua_master>(pref_node_);
        ASSERT_NE(g_lua_master, nullptr);
        c_tbuf_master::c_init();
        c_cpu::c_init();
        c_obj_ui::obj_new<c_dir_pool>(pref_node_);
        c_obj_ui::obj_new<c_pref_start>(pref_node_);
    }

    void TearDown() override
    {
        if (qvk_env::alive())
            qvk_env::quit();
        // A quick exit leaves the factories' data: they release it again now.
        c_factory_base::release_data = true;
        dll_free_on_unload = true;
        object_model_stop();
        lua_state_release();
        g_lua_wrap_main = nullptr;
        text_bank = nullptr;
        window_geometry_release();
        for (c_factory_base* factory : factories_)
            delete factory;
        factories_.clear();
        classes_.restore();
        system_box_set_script_hook(nullptr);
        exit_quick_and_dirty = false;
        app_quitting.store(false);
        dir_user.set_str(saved_dir_user_);
        temp_folder_test::TearDown();
    }

    // Registers a stand-in class for the test. A class registered under
    // that name or extension (a real class, once registered, stays for the
    // process) gives way to the stand-in until the tear-down, so the case
    // meets the same classes whatever ran before it.
    template <class T = stand_in>
    c_factory_base* add_class(const char* name, const char* ext)
    {
        classes_.give_way(name, ext);
        c_factory_base* factory = new stand_in_factory<T>(name, ext);
        factories_.push_back(factory);
        return factory;
    }

    // The stand-ins of every class the sequence reaches, the banks, the
    // eight data grids, the image-processing settings and the tracker
    // services. Call before qvk_env::init. The classes named in `real`
    // (those the case's own plug registered) are used as they are; any
    // other class registered under a stand-in's name (by an earlier case)
    // gives way to the stand-in.
    void add_later_subsystems(std::initializer_list<const char*> real = {})
    {
        for (const stand_in_class& c : stand_in_classes) {
            const bool kept = std::any_of(real.begin(), real.end(),
                                          [&](const char* name) { return std::strcmp(name, c.name) == 0; });
            if (!kept || c_factory_base::get_factory_by_name(c.name) == nullptr)
                add_class(c.name, c.ext);
        }
        // The objects that other start-up steps make.
        for (const char* name : {"info", "lights", "materials", "ship", "color_modifier", "lenti", "picking",
                                 "stereo", "snap"})
            if (c_obj_ui* obj = c_factory_base::get_factory_by_name(name)->create_obj())
                obj->place_under(c_root::root);
        image_settings_a = add_class<stand_in_settings>("img_settings_a", "img_set_a")->create_obj();
        image_settings_b = add_class<stand_in_settings>("img_settings_b", "img_set_b")->create_obj();
        image_settings_a->place_under(pref_node_);
        image_settings_b->place_under(pref_node_);
        qvk_env::env_services.image_settings[0] = &image_settings_a;
        qvk_env::env_services.image_settings[1] = &image_settings_b;
        qvk_env::env_services.tracker_load = tracker_load_probe;
        qvk_env::env_services.tracker_save = tracker_save_probe;
        // The environment's grids: a table of eight slots, each filled once
        // (as the real table is) and read back by slot.
        for (UINT32& id : grid_ids())
            id = 0;
        qvk_env::env_services.datagrids_create = [] {
            c_factory_base* grid = c_factory_base::get_factory_by_name("bdd_datagrid");
            for (UINT32& id : grid_ids()) {
                if (grid_of(id) != nullptr)
                    continue;
                if (c_obj_ui* obj = grid->create_obj()) {
                    obj->place_under(c_root::root);
                    id = obj->_id;
                }
            }
        };
        qvk_env::env_services.datagrid = [](INT32 slot) -> c_obj_ui* {
            return slot >= 0 && slot < 8 ? grid_of(grid_ids()[static_cast<size_t>(slot)]) : nullptr;
        };
        qvk_env::env_services.overlay_init = [] {
            if (c_obj_ui* obj = c_factory_base::get_factory_by_name("dadozidi")->create_obj())
                obj->place_under(c_root::pref_node());
        };
    }

    // No class under any stand-in's name until the tear-down, as before the
    // later subsystems register theirs.
    void remove_later_subsystems()
    {
        for (const stand_in_class& c : stand_in_classes)
            classes_.give_way(c.name, c.ext);
    }

    // Makes the banks (after init, as the third start-up phase does).
    void add_banks()
    {
        ASSERT_NE(text_bank_create(), nullptr);
        for (const char* name : bank_names) {
            c_bind* bank = c_bind_abstract::new_bank(name);
            ASSERT_NE(bank, nullptr);
            bank->set(4, name, name, 1, true, false);
        }
    }

    // The first live object of a class.
    static c_obj_ui* first(const char* class_name)
    {
        c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
        if (factory == nullptr)
            return nullptr;
        for (c_obj_ui* obj : factory->objs)
            if (obj && obj_id_is_live(obj->_id))
                return obj;
        return nullptr;
    }
    static std::vector<c_obj_ui*> all(const char* class_name)
    {
        std::vector<c_obj_ui*> out;
        if (c_factory_base* factory = c_factory_base::get_factory_by_name(class_name))
            for (c_obj_ui* obj : factory->objs)
                out.push_back(obj);
        return out;
    }
    static c_bind* bank(const char* name)
    {
        for (c_obj_ui* obj : c_bind::get_factory()->objs)
            if (obj->_name_symbo.c_str() == std::string(name))
                return static_cast<c_bind*>(obj);
        return nullptr;
    }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    // The ids of the environment's eight stand-in grids (0: none made).
    static std::array<UINT32, 8>& grid_ids()
    {
        static std::array<UINT32, 8> ids = {};
        return ids;
    }
    static c_obj_ui* grid_of(UINT32 id)
    {
        c_obj_ui* obj = id ? obj_table_get(id & OBJ_INDEX_MASK) : nullptr;
        return obj && obj->_id == id ? obj : nullptr;
    }

    std::string def_;
    std::string user_;
    c_obj_ui* pref_node_ = nullptr;

private:
    std::vector<c_factory_base*> factories_;
    class_registry_hold classes_;
    o_str saved_dir_user_;
};

}  // namespace env_test
