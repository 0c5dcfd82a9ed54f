// The values object: its class, its 132 parameters in four closed groups,
// the parameter of a value index, the rank selections and the pointer
// position in the view.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/print_probe.h"
#include "object/factory.h"
#include "object/obj_value.h"
#include "object/param.h"
#include "object_model_fixture.h"

namespace {

using obj_value_test = object_model_test;

// A file that can't be opened gives an empty string rather than an error, because both stream
// iterators then compare equal at once. Text checks on the result fail in that case, as the prefix
// test in the save test does.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary folder, removed with its content.
struct temp_dir {
    std::string path;
    temp_dir()
    {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string and
        // not a literal. The path is set only on success, and an empty path means there is no
        // folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "qvk_values_XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~temp_dir()
    {
        // The overload that takes an error code reports a failed removal there instead of
        // throwing, since an exception leaving a destructor would end the test program.
        std::error_code error;
        if (!path.empty())
            std::filesystem::remove_all(path, error);
    }
};

}  // namespace

TEST_F(obj_value_test, class_factory_names_the_values_class)
{
    c_factory_base* factory = c_obj_value::get_factory();
    EXPECT_STREQ(factory->class_name.c_str(), "values");
    EXPECT_STREQ(factory->label.c_str(), "Values");
    EXPECT_STREQ(factory->short_name.c_str(), "values");
    EXPECT_EQ(factory->super, c_obj_ui::get_factory());
    EXPECT_TRUE(factory->is_concrete());
    EXPECT_EQ(factory->properties.count(), 0);
    // The factory hands back a base pointer that the test owns and deletes; the dynamic_cast
    // proves the class id led to the derived class.
    c_obj_ui* made = c_factory_base::create_obj_by_cid("values");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<c_obj_value*>(made), nullptr);
    delete made;
}

TEST_F(obj_value_test, four_closed_groups_of_thirty_two_values)
{
    c_obj_value values;
    // 132 is 4 groups of one title and 32 values. This is an ASSERT because the loops below index
    // the array up to position 132.
    ASSERT_EQ(values._params.nb, 132);
    for (INT32 g = 0; g < 4; g++) {
        // Positions count from 1, so the titles sit at 1, 34, 67 and 100.
        const INT32 title_pos = 1 + 33 * g;
        const c_param& title = values._params.data[title_pos];
        char name[32];
        // The width 02 is a minimum: the last group is named value_96_to_127..., with three
        // digits.
        std::snprintf(name, sizeof name, "value_%02d_to_%02d...", 32 * g, 32 * g + 31);
        EXPECT_STREQ(title.get_name(), name);
        EXPECT_EQ(title.get_type_word(), 0x20017u);
        EXPECT_FALSE(title.is_saved());
        EXPECT_EQ(title.get_group_size(), 32);
        EXPECT_EQ(title.value, nullptr);
        EXPECT_EQ(title.flags & PARAM_OPEN, 0u) << "a closed group starts closed";
        for (INT32 i = 32 * g; i < 32 * g + 32; i++) {
            // Value 40 is in group 1, whose title is at 34, so its parameter is at 34 + 1 + 8 =
            // 43.
            const c_param& p = values._params.data[title_pos + 1 + (i - 32 * g)];
            std::snprintf(name, sizeof name, "value_%02d", i);
            EXPECT_STREQ(p.get_name(), name);
            EXPECT_EQ(p.get_type_word(), static_cast<UINT32>(param_type::Fp32));
            EXPECT_EQ(p.data->def, 1.0f);
            EXPECT_EQ(p.data->ina, 0.0f);
            EXPECT_EQ(p.data->min, -FLT_MAX);
            EXPECT_EQ(p.data->max, FLT_MAX);
            EXPECT_EQ(p.data->on_change, nullptr);
            // Addresses are compared, not contents: the parameter must point into this object's
            // own array, so that a write through it changes the value directly.
            EXPECT_EQ(p.value, &values.values[i]) << name;
            EXPECT_EQ(title_pos + 1 + (i - 32 * g), c_obj_value::param_position(i));
        }
    }
}

TEST_F(obj_value_test, new_object_holds_zeros_and_default_action_gives_one)
{
    c_obj_value values;
    for (FLOAT32 v : values.values)
        EXPECT_EQ(v, 0.0f);
    c_param* p = values.get_param(7);
    ASSERT_NE(p, nullptr);
    // The inactive value is 0 and the default is 1, so a new object counts as inactive until the
    // Default action writes 1.
    EXPECT_TRUE(p->is_ina());
    c_param::do_action(p, param_action::Default);
    EXPECT_EQ(values.values[7], 1.0f);
    EXPECT_FALSE(p->is_ina());
}

TEST_F(obj_value_test, parameter_of_a_value_index_wraps_modulo_128)
{
    c_obj_value values;
    struct case_t {
        INT32 index;
        const char* name;
        INT32 position;
    };
    // The cases cover both sides of a title (31 is at 33, 32 at 35, the title between them at 34)
    // and the wrap: 300 - 2 * 128 = 44, at 34 + 1 + 12 = 47. Negative indices wrap upwards, so -1
    // is 127, where a bare % in C++ would leave -1.
    const case_t cases[] = {
        {0, "value_00", 2},     {31, "value_31", 33},  {32, "value_32", 35}, {95, "value_95", 99},
        {127, "value_127", 132}, {128, "value_00", 2}, {-1, "value_127", 132}, {-128, "value_00", 2},
        {300, "value_44", 47},
    };
    for (const case_t& c : cases) {
        c_param* p = values.get_param(c.index);
        ASSERT_NE(p, nullptr) << c.index;
        EXPECT_STREQ(p->get_name(), c.name) << c.index;
        EXPECT_EQ(p - values._params.data, c.position) << c.index;
    }
}

TEST_F(obj_value_test, text_written_to_a_value_parameter_lands_in_values)
{
    c_obj_value values;
    c_param* p = values.get_param(40);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(c_param::set_value_from_str(p, "2.5"), QVK_OK);
    // 2.5 has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(values.values[40], 2.5f);
    c_param* by_name = values._params.get_param_by_name("value_40");
    EXPECT_EQ(by_name, p);
}

TEST_F(obj_value_test, rank_from_low_and_high_select_without_sorting)
{
    c_obj_value values;
    values.values[10] = 5;
    values.values[11] = 1;
    values.values[12] = 3;
    struct case_t {
        bool high;
        INT32 n, a, k, offset;
    };
    // The result is an offset into the range, not an index into the values: 1 stands for index 11
    // when the range starts at 10.
    const case_t cases[] = {
        {false, 10, 12, 0, 1},   // smallest: 1 at index 11
        {false, 10, 12, 1, 2},   // then 3
        {false, 10, 12, 2, 0},   // largest: 5
        {false, 10, 12, 5, 0},   // k clamped to 2
        {false, 10, 12, -3, 1},  // k clamped to 0
        {false, 12, 10, 0, 1},   // the bounds in either order
        {true, 10, 12, -1, 0},   // largest
        {true, 10, 12, 0, 0},
        {true, 10, 12, 1, 2},
        {true, 10, 12, 2, 1},
        {true, 10, 12, 9, 1},  // past the count: the smallest
        {false, 11, 11, 4, 0},  // a single value
    };
    for (const case_t& c : cases) {
        const INT32 got = c.high ? c_obj_value::rank_from_high(&values, c.n, c.a, c.k)
                                 : c_obj_value::rank_from_low(&values, c.n, c.a, c.k);
        EXPECT_EQ(got, c.offset) << (c.high ? "high" : "low") << " n=" << c.n << " a=" << c.a << " k=" << c.k;
    }
}

TEST_F(obj_value_test, rank_over_a_wide_range_matches_the_sorted_order)
{
    c_obj_value values;
    // A permutation of 0 .. 99 over indices 20 .. 119.
    for (INT32 i = 0; i < 100; i++)
        values.values[20 + i] = static_cast<FLOAT32>((i * 37) % 100);
    // 37 and 100 share no factor, so each number from 0 to 99 occurs once and there are no ties.
    // The value at rank k from below is therefore k itself, and from above 99 - k.
    for (INT32 k = 0; k < 100; k++) {
        const INT32 offset = c_obj_value::rank_from_low(&values, 20, 119, k);
        EXPECT_EQ(values.values[20 + offset], static_cast<FLOAT32>(k));
        const INT32 from_high = c_obj_value::rank_from_high(&values, 20, 119, k);
        EXPECT_EQ(values.values[20 + from_high], static_cast<FLOAT32>(99 - k));
    }
}

TEST_F(obj_value_test, rank_indices_outside_the_values_are_reported_and_clamped)
{
    c_obj_value values;
    values.values[126] = 4;
    values.values[127] = 2;
    print_probe probe;
    // The bound 500 becomes 127, leaving the values 4 and 2; the smaller is at 127, which is
    // offset 1 from 126.
    EXPECT_EQ(c_obj_value::rank_from_low(&values, 126, 500, 0), 1);
    EXPECT_TRUE(probe.has("c_obj_value::rank_from_low() index 500 out of range 0..127"));
    // A null object gives 0, which is also a valid offset, so the result alone doesn't tell the
    // two apart.
    EXPECT_EQ(c_obj_value::rank_from_low(nullptr, 0, 3, 0), 0);
}

TEST(obj_value_pointer_test, pointer_position_as_fractions_of_the_view)
{
    struct case_t {
        view_placement view;
        double x, y, fx, fy;
    };
    // The pointer's y runs down from the top while the view's runs up from the bottom, hence the
    // flip by the last placement field. In the fourth case x gives (150 - 100) / 200 = 0.25.
    const case_t cases[] = {
        {{0, 0, 800, 600, 600}, 400, 300, 0.5, 0.5},
        {{0, 0, 800, 600, 600}, 0, 600, 0.0, 0.0},
        {{0, 0, 800, 600, 600}, 800, 0, 1.0, 1.0},
        {{100, 50, 200, 100, 400}, 150, 300, 0.25, 0.5},  // y' = (400 - 50 - 300) / 100
        {{0, 0, 0, 600, 600}, 400, 300, 0.0, 0.5},          // no width
        {{0, 0, 800, -1, 600}, 400, 300, 0.5, 0.0},         // no height
    };
    for (const case_t& c : cases) {
        // Starting at -1, which no case expects, shows up an output that was never written.
        double fx = -1, fy = -1;
        pointer_in_view(c.view, c.x, c.y, fx, fy);
        EXPECT_DOUBLE_EQ(fx, c.fx);
        EXPECT_DOUBLE_EQ(fy, c.fy);
    }
}

TEST(obj_value_pointer_test, placement_in_use_comes_from_the_application)
{
    // The hook is global, so it is put back at the end; the checks between are EXPECTs, which
    // don't return early and skip that.
    auto saved = view_placement_current;
    double fx = -1, fy = -1;
    view_placement_current = nullptr;
    pointer_in_view(10, 10, fx, fy);
    EXPECT_EQ(fx, 0.0);
    EXPECT_EQ(fy, 0.0);
    view_placement_current = [] { return view_placement{0, 0, 100, 100, 100}; };
    // x gives 25 / 100 and y gives (100 - 0 - 75) / 100, both 0.25.
    pointer_in_view(25, 75, fx, fy);
    EXPECT_DOUBLE_EQ(fx, 0.25);
    EXPECT_DOUBLE_EQ(fy, 0.25);
    view_placement_current = saved;
}

TEST_F(obj_value_test, unchanged_values_write_no_file)
{
    temp_dir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string file = dir.path + "/fresh.values";
    c_obj_value values;
    // Saving returns 0 even though nothing is written, so a 0 doesn't mean that the file exists.
    EXPECT_EQ(values.save(file.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(obj_value_test, a_changed_value_is_saved_and_loaded_back)
{
    temp_dir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string file = dir.path + "/one.values";
    c_obj_value values;
    ASSERT_EQ(c_param::set_value_from_str(values._params.get_param_by_name("value_40"), "2.5"), QVK_OK);
    ASSERT_EQ(values.save(file.c_str()), 0);
    const std::string text = read_file(file);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("values ( Version", 0), 0u) << text;
    EXPECT_NE(text.find("value_40 = 2.5 ;"), std::string::npos) << text;
    // One statement, and no group title.
    EXPECT_EQ(text.find("value_40"), text.rfind("value_"));
    EXPECT_EQ(text.find("..."), std::string::npos);

    c_obj_value loaded;
    ASSERT_EQ(loaded.load(file.c_str()), 0);
    EXPECT_EQ(loaded.values[40], 2.5f);
    // Values absent from the file stay at the new object's 0; loading doesn't give them the
    // default of 1.
    for (INT32 i = 0; i < c_obj_value::VALUE_NB; i++) {
        if (i != 40) {
            EXPECT_EQ(loaded.values[i], 0.0f) << i;
        }
    }
}
