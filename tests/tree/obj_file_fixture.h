#pragma once
// The fixture and helpers of the object file tests, shared by the tests of
// the folders above that go with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "base/fname_stack.h"
#include "base/print_probe.h"
#include "tree/tree_file_fixture.h"
#include "object/obj_file.h"
#include "object/registry.h"
#include "object/root.h"

using file_test::all_types_obj;

// Not in an unnamed namespace: every test file of the folder that includes
// this one shares the fixture class of the suite ObjFile and the factories.

struct hook_counts {
    int load_before = 0;
    int load_after = 0;
    int save_before = 0;
    int save_after = 0;
};

// The parameters of all_types_obj, with counted hooks.
class hooks_obj : public all_types_obj {
public:
    hooks_obj() : all_types_obj(get_factory()), load_before_result(next_load_before_result) {}
    ~hooks_obj() override = default;
    static c_factory_base* get_factory()
    {
        static c_factory<hooks_obj> factory("file_test_hooks", all_types_obj::get_factory(), "Hooks", "fhooks",
                                            nullptr);
        return &factory;
    }
    INT32 load_do_before(C_PCHAR) override
    {
        counts.load_before++;
        return load_before_result;
    }
    INT32 load_do_after(C_PCHAR) override
    {
        counts.load_after++;
        return 0;
    }
    INT32 save_do_before(C_PCHAR) override
    {
        counts.save_before++;
        if (on_save)
            on_save();
        return 0;
    }
    INT32 save_do_after(C_PCHAR) override
    {
        counts.save_after++;
        return 0;
    }

    hook_counts counts;
    INT32 load_before_result = 0;
    std::function<void()> on_save;
    // The result of load_do_before for objects made from now on.
    static inline INT32 next_load_before_result = 0;
};

class no_params_obj : public c_obj_ui {
public:
    no_params_obj() : c_obj_ui(get_factory()) { param_init_with(nullptr, 0); }
    ~no_params_obj() override = default;
    static c_factory_base* get_factory()
    {
        static c_factory<no_params_obj> factory("file_test_no_params", c_obj_ui::get_factory(), "No params",
                                                "fnone", nullptr);
        return &factory;
    }
    INT32 save_do_before(C_PCHAR) override
    {
        counts.save_before++;
        return 0;
    }
    INT32 save_do_after(C_PCHAR) override
    {
        counts.save_after++;
        return 0;
    }
    hook_counts counts;
};

class ObjFile : public file_test::tree_file_test {
protected:
    void TearDown() override
    {
        verbose_save = false;
        verbose_load = false;
        file_test::tree_file_test::TearDown();
    }
    static hooks_obj* make() { return c_obj_ui::obj_new<hooks_obj>(c_root::root); }
    std::string read(const std::string& name) const { return files_test::read_bytes(at(name)); }
    void write(const std::string& name, const std::string& bytes) const { files_test::write_bytes(at(name), bytes); }
    bool exists(const std::string& name) const { return std::filesystem::exists(at(name)); }
    void write_params(const std::string& name, const std::string& body) const
    {
        write(name, "file_test_hooks ( Version 2 )\n\t{\n\t" + body + "}\n");
    }
};
