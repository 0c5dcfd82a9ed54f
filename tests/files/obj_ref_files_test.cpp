// The script file name of an object (object/obj_ref.h make_script_filename):
// made from the object's registry key in the kernel folder of the files
// folder, or the parent's key when the object has none.
#include <gtest/gtest.h>

#include <cstring>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print_probe.h"
#include "files/dir.h"
#include "files/object_links.h"
#include "object/factory.h"
#include "object/obj_lookup_helpers.h"
#include "object/obj_ref.h"
#include "object/obj_ui.h"
#include "object/registry.h"
#include "object/root.h"
#include "object/object_model_fixture.h"

namespace {

// Two classes of objects for the lookups.
class c_look_group : public c_obj_ui {
public:
    c_look_group() : c_obj_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<c_look_group> factory("look_group", c_obj_ui::get_factory(), "Look Group", nullptr,
                                               nullptr);
        return &factory;
    }
};
class c_look_item : public c_obj_ui {
public:
    c_look_item() : c_obj_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<c_look_item> factory("look_item", c_obj_ui::get_factory(), "Look Item", nullptr, nullptr);
        return &factory;
    }
};

using obj_lookup = object_model_test;

}  // namespace

// ---------------------------------------------------------------- script file name

namespace {

// The kernel folder for one test; the files folder's links plugged as the
// program's start does.
class kernel_folder_scope {
public:
    explicit kernel_folder_scope(C_PCHAR folder) : kept(dir_kernel)
    {
        files_links_plug();
        dir_kernel.set(folder);
    }
    ~kernel_folder_scope() { dir_kernel = kept; }

private:
    o_str kept;
};

}  // namespace

TEST_F(obj_lookup, script_file_names)
{
    kernel_folder_scope kernel("/opt/qvk/QVKKernel");
    c_look_group* parent = make<c_look_group>(global_node(), "parent");
    c_look_item* obj = make<c_look_item>(parent, "child");

    struct row {
        const char* key;
        const char* fname;
        const char* ext;
        const char* result;
        const char* result_name;
    };
    const row rows[] = {
        {"shows/demo/a.look", "b.lua", "lua", "/opt/qvk/QVKKernel/shows/demo/b.lua", "shows/demo/b.lua"},
        {"./shows/a.look", "b.lua", "lua", "/opt/qvk/QVKKernel/shows/b.lua", "shows/b.lua"},
        {"./a.look", "b.lua", "lua", "/opt/qvk/QVKKernel/b.lua", "b.lua"},
        {"a.look", "sub/b.lua", "lua", "/opt/qvk/QVKKernel/sub/b.lua", "sub/b.lua"},
        {"shows/a.look", "", "lua", "/opt/qvk/QVKKernel/shows/a.lua", "shows/a.lua"},
        {"shows/a.look", nullptr, "lua_wrap", "/opt/qvk/QVKKernel/shows/a.lua_wrap", "shows/a.lua_wrap"},
        {"/home/u/show/a.look", "", "lua", "/home/u/show/a.lua", "/home/u/show/a.lua"},
        {"/home/u/show/a.look", "b.lua", "lua", "/home/u/show/b.lua", "/home/u/show/b.lua"},
    };
    for (const row& r : rows) {
        obj->_name.set(r.key);
        o_str result("old");
        o_str result_name;
        EXPECT_TRUE(obj->make_script_filename(result, r.fname, r.ext, &result_name)) << r.key;
        EXPECT_STREQ(result.c_str(), r.result) << r.key;
        EXPECT_STREQ(result_name.c_str(), r.result_name) << r.key;
    }

    // An absolute file name is the result and the script's name, whatever
    // the key (the name is what its errors are reported under).
    for (const char* absolute : {"/srv/scripts/x.lua", "//server/share/x.lua", "C:/scripts/x.lua"}) {
        for (const char* key : {"shows/a.look", ""}) {
            obj->_name.set(key);
            o_str result;
            o_str result_name("old");
            EXPECT_TRUE(obj->make_script_filename(result, absolute, "lua", &result_name));
            EXPECT_STREQ(result.c_str(), absolute);
            EXPECT_STREQ(result_name.c_str(), absolute);
        }
    }
    EXPECT_EQ(fname_stack_depth(), 0) << "temporary names are released";
}

TEST_F(obj_lookup, a_script_name_without_key_takes_the_parent_key)
{
    kernel_folder_scope kernel("/k");
    c_look_group* parent = make<c_look_group>(global_node(), "parent");
    c_look_item* obj = make<c_look_item>(parent, "child");
    sign_key(parent, "shows/p.look");

    o_str result;
    EXPECT_TRUE(obj->make_script_filename(result, "s.lua", "lua"));
    EXPECT_STREQ(result.c_str(), "/k/shows/s.lua");
    EXPECT_STREQ(obj->_name.c_str(), "shows/p.look") << "the object took its parent's key";
    EXPECT_EQ(obj_find("shows/p.look"), parent) << "without a registry change";

    // Destroying the child leaves the parent's registry entry alone.
    delete obj;
    EXPECT_EQ(obj_find("shows/p.look"), parent);

    parent->_name.clear();
    obj_registry().sign_out("shows/p.look");
    c_look_item* orphan = make<c_look_item>(parent, "orphan");
    result.set("old");
    print_probe probe;
    EXPECT_FALSE(orphan->make_script_filename(result, "s.lua", "lua"));
    EXPECT_STREQ(result.c_str(), "");
    EXPECT_TRUE(probe.has("c_obj_ui::make_script_filename() we can't make the script name because the object and "
                          "his root have no name"));
}
