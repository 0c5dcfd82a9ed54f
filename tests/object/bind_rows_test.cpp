// The banks' parameter rows: a bank shows "Bind_" and the item's number
// with at least two digits, of type File_name, bound to the item's name, for
// the first, a middle and the last index; the shared rows are made only as
// far as the banks reach, stay in place while the table lives, and come back
// the same after the table is freed and made again; the names travel in the
// bank's parameter file under those names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/case_folder.h"
#include "object/bind.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class bind_rows_test : public object_model_test {};

struct row_case {
    INT32 item;
    const char* name;
};
// The first, a middle and the last index, and the one- to five-digit edges.
const row_case rows[] = {{0, "Bind_00"},       {9, "Bind_09"},       {10, "Bind_10"},
                         {99, "Bind_99"},      {100, "Bind_100"},    {1023, "Bind_1023"},
                         {9999, "Bind_9999"},  {10000, "Bind_10000"}, {32768, "Bind_32768"},
                         {65535, "Bind_65535"}};

// What a bank shows for one item's parameter.
void expect_row(const c_bind& bank, const row_case& row)
{
    SCOPED_TRACE(row.name);
    const c_param* p = bank._params.get_param(row.item);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->get_name(), row.name);
    EXPECT_EQ(p->get_type(), static_cast<UINT32>(param_type::File_name));
    EXPECT_EQ(p->value, &bank.items[static_cast<size_t>(row.item)]);
    ASSERT_NE(p->data, nullptr);
    EXPECT_EQ(p->data->def, 0.f);
    EXPECT_EQ(p->data->ina, 0.f);
    EXPECT_EQ(p->data->min, 0.f);
    EXPECT_EQ(p->data->max, 0.f);
    EXPECT_EQ(p->data->on_change, nullptr);
    EXPECT_EQ(p->data->options, nullptr);
    EXPECT_EQ(bank._params.get_index_by_name(row.name), row.item);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(bind_rows_test, a_full_bank_shows_every_row_as_before)
{
    c_bind bank;
    bank.set(c_bind_abstract::ITEM_MAX, "All", "bind", 64, false, false);
    ASSERT_EQ(bank._params.nb, c_bind_abstract::ITEM_MAX);
    for (const row_case& row : rows)
        expect_row(bank, row);
}

TEST_F(bind_rows_test, rows_are_made_as_far_as_the_banks_reach_and_stay_in_place)
{
    EXPECT_EQ(c_bind_abstract::get_param_defs_built(), 0);
    c_bind* images = c_bind_abstract::new_bank("images");
    ASSERT_NE(images, nullptr);
    images->set(1024, "Texture Binds", "image_bind", 32, false, false);
    EXPECT_EQ(c_bind_abstract::get_param_defs_built(), 1024) << "only the rows of the banks so far";
    const c_param_def* table = c_bind_abstract::get_param_defs(0);
    ASSERT_NE(table, nullptr);

    c_bind* shaders = c_bind_abstract::new_bank("shaders");
    ASSERT_NE(shaders, nullptr);
    shaders->set(512, "Shaders", "glsl_bind", 4, true, false);
    EXPECT_EQ(c_bind_abstract::get_param_defs_built(), 1024);

    c_bind* large = c_bind_abstract::new_bank("large");
    ASSERT_NE(large, nullptr);
    large->set(4096, "Large", "bind", 1, false, false);
    EXPECT_EQ(c_bind_abstract::get_param_defs_built(), 4096);
    EXPECT_EQ(c_bind_abstract::get_param_defs(0), table) << "the rows made before did not move";
    EXPECT_STREQ(table[1023].name.c_str(), "Bind_1023");
    EXPECT_STREQ(table[4095].name.c_str(), "Bind_4095");

    for (const row_case& row : rows) {
        if (row.item < 1024)
            expect_row(*images, row);
        if (row.item < 512)
            expect_row(*shaders, row);
        if (row.item < 4096)
            expect_row(*large, row);
    }
    // A count above the table's is cut to it.
    EXPECT_EQ(c_bind_abstract::get_param_defs(c_bind_abstract::ITEM_MAX + 5), table);
    EXPECT_EQ(c_bind_abstract::get_param_defs_built(), c_bind_abstract::ITEM_MAX);
}

TEST_F(bind_rows_test, the_rows_come_back_the_same_after_the_table_is_freed)
{
    const qvk_test::case_folder folder;
    const std::string file = folder.at("all.bind");
    const row_case named[] = {{0, "Bind_00"}, {32768, "Bind_32768"}, {65535, "Bind_65535"}};
    {
        c_bind bank;
        bank.set(c_bind_abstract::ITEM_MAX, "All", "bind", 64, false, false);
        for (const row_case& row : named) {
            const o_str text(("file " + std::to_string(row.item) + ".png").c_str());
            bank.set_item_name(row.item, &text);
        }
        ASSERT_EQ(bank.save(file.c_str()), 0);
    }
    // The last bank took the table with it.
    EXPECT_EQ(c_bind_abstract::get_param_defs(), nullptr);
    EXPECT_EQ(c_bind_abstract::get_param_defs_built(), 0);
    const std::string text = read_file(file);
    for (const row_case& row : named)
        EXPECT_NE(text.find(std::string(row.name) + " = \"file " + std::to_string(row.item) + ".png\""),
                  std::string::npos)
            << row.name << " in\n" << text.substr(0, 400);

    // Made again, in a bank of a new model and in one of the same model.
    for (const bool new_model : {true, false}) {
        SCOPED_TRACE(new_model ? "a new model" : "the same model");
        if (new_model)
            object_model_start();
        c_bind bank;
        const c_param_def* table = c_bind_abstract::get_param_defs();
        ASSERT_NE(table, nullptr);
        for (const row_case& row : rows) {
            EXPECT_STREQ(table[row.item].name.c_str(), row.name);
            EXPECT_EQ(table[row.item].type, param_type::File_name);
        }
        bank.set(c_bind_abstract::ITEM_MAX, "All", "bind", 64, false, false);
        for (const row_case& row : rows)
            expect_row(bank, row);
        ASSERT_EQ(bank.load(file.c_str()), 0);
        for (const row_case& row : named)
            EXPECT_EQ(std::string(bank.items[static_cast<size_t>(row.item)].c_str()),
                      "file " + std::to_string(row.item) + ".png");
        EXPECT_STREQ(bank.items[1].c_str(), "");
    }
}

// The menus' item texts: "%2d   %.64s" with the number, "%.64s" without,
// over the number's widths and signs and names at and past 64 bytes.
TEST_F(bind_rows_test, item_texts_pad_the_number_to_two_and_cut_the_name_at_64)
{
    const std::string n64(64, 'n');
    struct text_case {
        INT32 number;
        std::string name;
        bool numbered;
        std::string expected;
    };
    const text_case cases[] = {
        {0, "a", true, " 0   a"},
        {9, "nine", true, " 9   nine"},
        {10, "ten", true, "10   ten"},
        {-1, "m", true, "-1   m"},
        {-10, "m", true, "-10   m"},
        {65535, "last", true, "65535   last"},
        {-2147483647 - 1, "low", true, "-2147483648   low"},
        {3, "", true, " 3   "},
        {5, n64 + "tail", true, " 5   " + n64},
        {7, n64, true, " 7   " + n64},
        {7, "plain", false, "plain"},
        {7, n64 + "x", false, n64},
        {7, "", false, ""},
    };
    c_bind bank;
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.expected);
        o_str out("previous text");
        bank.item_text(out, c.number, o_str(c.name.c_str()), c.numbered);
        EXPECT_EQ(std::string(out.c_str()), c.expected);
    }
}
