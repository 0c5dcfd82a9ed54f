#pragma once
// A fresh object model in a fresh folder for each test of the object and
// parameter files: the test folder is the current directory and the default
// directory; every message box is recorded (and answered with its default
// button unless a test asks otherwise). The tests of the module tree clear
// its pointers too (tree/tree_file_fixture.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/o_str.h"
#include "files/dir.h"
#include "files/temp_folder.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_file.h"
#include "object/object_model_fixture.h"
#include "platform/box.h"

namespace file_test {

inline std::vector<std::string>& boxes()
{
    static std::vector<std::string> texts;
    return texts;
}

// The answer the next boxes give; 0 means their default button.
inline int& box_answer()
{
    static int answer = 0;
    return answer;
}

inline int record_box(const char*, const char* text, int default_answer)
{
    boxes().push_back(text ? text : "");
    return box_answer() ? box_answer() : default_answer;
}

class object_file_test : public files_test::temp_folder_test {
protected:
    void SetUp() override
    {
        temp_folder_test::SetUp();
        ASSERT_EQ(c_dir::set_def(root_.c_str(), false), 0);
        object_model_start();
        boxes().clear();
        box_answer() = 0;
        system_box_set_script_hook(record_box);
        c_param::reader_new();
        param_list_load_verbose = false;
        param_verbose = false;
    }

    void TearDown() override
    {
        system_box_set_script_hook(nullptr);
        object_model_stop();
        temp_folder_test::TearDown();
    }

    // Number of recorded boxes whose text contains the text.
    static int box_count(const std::string& text)
    {
        int n = 0;
        for (const std::string& box : boxes())
            if (box.find(text) != std::string::npos)
                n++;
        return n;
    }
    static bool box_has(const std::string& text) { return box_count(text) > 0; }
};

// ---------------------------------------------------------------- test classes

// Names of the three values of a Class_branch parameter.
class test_branch : public c_param_class_branch {
public:
    INT32 get_nb() const override { return 3; }
    INT32 find_index(C_PCHAR text) const override
    {
        for (INT32 i = 0; i < 3; i++)
            if (param_text_equal_no_case(text, texts[i]))
                return i;
        return -1;
    }
    C_PCHAR get_label(INT32 i) const override { return i >= 0 && i < 3 ? texts[i] : nullptr; }
    C_PCHAR get_name(INT32 i) const override { return i >= 0 && i < 3 ? texts[i] : nullptr; }

private:
    static constexpr C_PCHAR texts[3] = {"br_zero", "br_one", "br_two"};
};

inline test_branch* branch_of_test()
{
    static test_branch branch;
    return &branch;
}

inline const char* const neg_names[] = {"neg_a", "neg_b"};             // -1, -2
inline const char* const zero_names[] = {"zero_a", "zero_b", "zero_c"}; // 0, -1, -2
inline const char* const sym_names[] = {"sym_a", "sym_b", "sym_c"};    // 0, 1, 2

// One parameter of every type the files write, a group, a locked and a
// not-saved parameter. Positions are those of the array (1-based).
inline const c_param_def* all_types_defs()
{
    static const c_param_def defs[] = {
        {param_type::Int32, "count", 0, 0, -1000, 1000},
        {param_type::UInt32, "big", 0, 0, 0, 4.3e9f},
        {param_type::Bool, "on", 0, 0, 0, 1},
        {param_type::Fp32, "value_40", 0, 0, -1e30f, 1e30f},
        {param_type::Double, "scale", 1, 1, -1e30f, 1e30f},
        {param_type::Symbolic_negative, "neg", 0, 0, -2, 10, nullptr, neg_names},
        {param_type::Symbolic_zero, "zero", 1, 1, -2, 10, nullptr, zero_names},
        {param_type::Symbolic, "mode", 0, 0, 0, 2, nullptr, sym_names},
        {param_type::String, "title", 0, 0, 0, 0},
        {param_type::File_name, "path", 0, 0, 0, 0},
        {param_type::Dir_name, "folder", 0, 0, 0, 0},
        {param_type::Reference, "target", 0, 0, 0, 0},
        {param_type::Class_branch, "kind", 0, 0, 0, 2, nullptr, branch_of_test()},
        {param_type::Bit32, "flags", 0, 0, 0, 4.3e9f},
        {param_type::TimeCode, "when", 0, 0, -1e6f, 1e6f},
        {param_type::Group, "more...", 2, 0, 0, 0},
        {param_type::Int32 | PARAM_TYPE_LOCKED, "fixed", 3, 3, 0, 10},
        {param_type::Int32 | PARAM_TYPE_NOT_SAVED, "transient", 0, 0, 0, 10},
    };
    return defs;
}
constexpr INT32 ALL_TYPES_NB = 18;

class all_types_obj : public c_obj_ui {
public:
    explicit all_types_obj(c_factory_base* factory = get_factory()) : c_obj_ui(factory)
    {
        param_init_with(all_types_defs(), ALL_TYPES_NB);
    }
    ~all_types_obj() override = default;
    static c_factory_base* get_factory()
    {
        static c_factory<all_types_obj> factory("file_test_types", c_obj_ui::get_factory(), "File test types",
                                                "ftypes", nullptr);
        return &factory;
    }
    void param_bind() override
    {
        void* values[ALL_TYPES_NB] = {&count, &big,   &on,     &value_40, &scale,  &neg,
                                      &zero,  &mode,  &title,  &path,     &folder, &target,
                                      &kind,  &flags, &when,   nullptr,   &fixed,  &transient};
        for (INT32 i = 0; i < ALL_TYPES_NB; i++)
            _params.get_param(i)->value = values[i];
    }
    c_param* param(C_PCHAR name) const { return _params.get_param_by_name(name); }

    INT32 count = 0;
    UINT32 big = 0;
    bool on = false;
    FLOAT32 value_40 = 0;
    double scale = 0;
    INT32 neg = 0;
    UINT32 zero = 0;
    UINT32 mode = 0;
    o_str title, path, folder, target;
    UINT32 kind = 0;
    UINT32 flags = 0;
    FLOAT32 when = 0;
    INT32 fixed = 0;
    INT32 transient = 0;
};

}  // namespace file_test
