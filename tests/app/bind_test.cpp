// Banks of sub-objects: sizing and numbering, the shared descriptions, the
// item names, the context menu and its texts, the "NODE_BIND" node, and
// saving and loading the names with the bank's parameter file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/menu/system_context_menu.h"
#include "base/print_probe.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/root.h"
#include "object/object_model_fixture.h"

namespace {

// At file scope because on_choose is a plain function with no object to write to. SetUp empties
// it, so a test sees only the commands chosen during its own run.
std::vector<int> chosen;
void on_choose(int command)
{
    chosen.push_back(command);
}

// Adds a menu factory to the object model of the base fixture. The model starts first and stops
// last, so the factory's whole life falls within it.
class bind_test : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        chosen.clear();
        menus = c_system_context_menu_factory::create_instance();
    }
    void TearDown() override
    {
        // Also runs after a test that has already released the instance, as
        // menu_without_a_menu_factory_is_reported does, so a second release must do no harm.
        c_system_context_menu_factory::release_instance();
        object_model_test::TearDown();
    }

    // The texts of a menu's entries.
    std::vector<std::string> texts(int menu_id) const
    {
        // An unknown menu id gives an empty list, so a test fails on the size it expects instead
        // of reading through null. The texts are copies: a list taken before a relabel keeps the
        // old labels.
        std::vector<std::string> out;
        const c_system_context_menu* menu = menus->menu(menu_id);
        if (menu)
            for (const auto& entry : menu->items())
                out.push_back(entry.text);
        return out;
    }

    c_system_context_menu_factory* menus = nullptr;
};

// Names items from 0 up and leaves those past the list as they were. set_item_name wraps its
// index, so a list longer than the bank would come round and overwrite the first items.
void name_items(c_bind_abstract& bank, const std::vector<std::string>& names)
{
    for (size_t i = 0; i < names.size(); i++) {
        o_str text(names[i].c_str());
        bank.set_item_name(static_cast<INT32>(i), &text);
    }
}

}  // namespace

TEST_F(bind_test, factories_name_the_abstract_and_the_concrete_bank)
{
    c_factory_base* abstract = c_bind_abstract::get_factory();
    c_factory_base* bank = c_bind::get_factory();
    EXPECT_STREQ(abstract->class_name.c_str(), "bind_abstract");
    EXPECT_STREQ(abstract->label.c_str(), "Bind Abstract");
    EXPECT_FALSE(abstract->is_concrete());
    // The super links give the chain bind, bind_abstract, c_obj_ui; only the last link down, bind,
    // is concrete.
    EXPECT_EQ(abstract->super, c_obj_ui::get_factory());
    EXPECT_STREQ(bank->class_name.c_str(), "bind");
    EXPECT_STREQ(bank->label.c_str(), "Bind");
    EXPECT_STREQ(bank->short_name.c_str(), "bind");
    EXPECT_EQ(bank->super, abstract);
    EXPECT_TRUE(bank->is_concrete());
}

TEST_F(bind_test, set_512_items_in_16_sub_menus)
{
    c_bind bank;
    // The two flags at the end arrive as number_global and option. 512 items over 16 sub menus
    // make 32 in each.
    bank.set(512, "Images", "img_bind", 16, false, true);
    EXPECT_EQ(bank.nb, 512);
    EXPECT_EQ(bank.items.size(), 512u);
    EXPECT_EQ(bank.nb_bank, 16);
    EXPECT_EQ(bank.nb_per_bank, 32);
    EXPECT_EQ(bank.sub_menu_ids.size(), 16u);
    EXPECT_EQ(bank.show_numbers, 1);
    EXPECT_EQ(bank.number_global, 0);
    EXPECT_EQ(bank.option, 1);
    EXPECT_STREQ(bank.get_label(), "Images");
    EXPECT_STREQ(bank.get_file_ext(), "img_bind");

    // The sub menus' labels are the item names of a second bank, one item per sub menu, owned as a
    // branch of the first. That bank has a single menu and so no name bank of its own, which ends
    // the nesting.
    ASSERT_NE(bank.bank_names, nullptr);
    EXPECT_EQ(bank.bank_names->nb, 16);
    EXPECT_EQ(bank.bank_names->nb_bank, 1);
    EXPECT_EQ(bank.bank_names->bank_names, nullptr);
    EXPECT_STREQ(bank.bank_names->get_label(), "Sub Menu Images");
    EXPECT_STREQ(bank.bank_names->get_file_ext(), "");
    EXPECT_EQ(bank.bank_names->_root, &bank);

    ASSERT_EQ(bank._params.nb, 512);
    // The cases sit on both sides of each change of width: numbers are padded to two digits and
    // grow from there, so 9 gives Bind_09 and 100 gives Bind_100.
    const struct {
        INT32 item;
        const char* name;
    } names[] = {{0, "Bind_00"}, {9, "Bind_09"}, {10, "Bind_10"}, {99, "Bind_99"}, {100, "Bind_100"}, {511, "Bind_511"}};
    for (const auto& n : names) {
        const c_param* p = bank._params.get_param(n.item);
        EXPECT_STREQ(p->get_name(), n.name);
        EXPECT_EQ(p->get_type(), static_cast<UINT32>(param_type::File_name));
        // A parameter points straight at its string in items, so whatever reallocates or shortens
        // that vector has to set these pointers again.
        EXPECT_EQ(p->value, &bank.items[static_cast<size_t>(n.item)]);
    }
    EXPECT_EQ(bank._params.get_index_by_name("Bind_100"), 100);
}

TEST_F(bind_test, shared_descriptions_live_from_the_first_bank_to_the_last)
{
    // Holds only while no bank is alive, so a bank leaked by the fixture or left in static storage
    // would fail here.
    EXPECT_EQ(c_bind_abstract::get_param_defs(), nullptr);
    {
        c_bind a;
        const c_param_def* defs = c_bind_abstract::get_param_defs();
        ASSERT_NE(defs, nullptr);
        EXPECT_STREQ(defs[0].name.c_str(), "Bind_00");
        EXPECT_STREQ(defs[7].name.c_str(), "Bind_07");
        EXPECT_STREQ(defs[99].name.c_str(), "Bind_99");
        EXPECT_STREQ(defs[100].name.c_str(), "Bind_100");
        // The bank has had no set() yet, and still the table reaches its last entry: it covers the
        // maximum of 65536 items and doesn't depend on a bank's size.
        EXPECT_STREQ(defs[65535].name.c_str(), "Bind_65535");
        EXPECT_EQ(defs[65535].type, param_type::File_name);
        EXPECT_EQ(defs[3].def, 0.f);
        EXPECT_EQ(defs[3].on_change, nullptr);
        {
            c_bind b;
            // The same pointer, not an equal table: parameters of several banks rest on one array,
            // so the end of the inner bank must not free it.
            EXPECT_EQ(c_bind_abstract::get_param_defs(), defs);
        }
        EXPECT_EQ(c_bind_abstract::get_param_defs(), defs) << "a bank still lives";
    }
    EXPECT_EQ(c_bind_abstract::get_param_defs(), nullptr);
}

TEST_F(bind_test, sizes_and_the_numbers_report)
{
    // Divisions with a remainder are reported: 100 over 3 gives 33 each and leaves one item out.
    // For 128 over 100, the count per sub menu comes from the 100 asked (128 / 100 = 1) while
    // nb_bank stops at 64. Zero items over 4 is an even division and passes quietly.
    const struct {
        INT32 n, s;
        INT32 nb_bank, per_bank;
        bool reported;
    } cases[] = {
        {512, 16, 16, 32, false}, {100, 3, 3, 33, true}, {128, 100, 64, 1, true},
        {10, 1, 1, 10, false},    {64, 64, 64, 1, false}, {0, 4, 4, 0, false},
    };
    for (const auto& c : cases) {
        c_bind bank;
        // A new probe for each case, made before set(), so that a report from an earlier case
        // can't be counted in this one.
        print_probe probe;
        bank.set(c.n, "Bank", nullptr, c.s, false, false);
        EXPECT_EQ(bank.nb, c.n);
        EXPECT_EQ(bank.nb_bank, c.nb_bank) << c.n << "/" << c.s;
        EXPECT_EQ(bank.nb_per_bank, c.per_bank) << c.n << "/" << c.s;
        EXPECT_EQ(bank.sub_menu_ids.size(), static_cast<size_t>(c.nb_bank));
        EXPECT_EQ(probe.count("c_bind_abstract::set can't deal with these numbers") > 0, c.reported)
            << c.n << "/" << c.s;
        // Bank names: one per sub menu asked.
        if (c.nb_bank > 1) {
            ASSERT_NE(bank.bank_names, nullptr);
            // Compared with the number asked, not with nb_bank: in the 128 over 100 case the name
            // bank has 100 items beside 64 sub menus.
            EXPECT_EQ(bank.bank_names->nb, c.s);
        } else {
            EXPECT_EQ(bank.bank_names, nullptr);
        }
    }
}

TEST_F(bind_test, too_many_items_leave_the_bank_as_it_was)
{
    c_bind bank;
    bank.set(20, "Small", nullptr, 2, false, false);
    print_probe probe;
    // One item past the maximum. The refusal has to come before any member changes, since the old
    // count, list, parameters and division are all checked afterwards.
    bank.set(65537, "Small", nullptr, 2, false, false);
    EXPECT_TRUE(probe.has("Can't allocate 65537 item in a bind."));
    EXPECT_TRUE(probe.has("Maximum is 65536 for now"));
    EXPECT_EQ(bank.nb, 20);
    EXPECT_EQ(bank.items.size(), 20u);
    EXPECT_EQ(bank._params.nb, 20);
    EXPECT_EQ(bank.nb_per_bank, 10);

    // The maximum itself is accepted.
    c_bind big;
    // The probe above already holds the "Can't allocate" text, so the accepted size needs one that
    // starts empty.
    print_probe quiet;
    big.set(65536, "Big", nullptr, 64, false, false);
    EXPECT_FALSE(quiet.has("Can't allocate"));
    EXPECT_EQ(big.nb, 65536);
    EXPECT_EQ(big._params.nb, 65536);
    EXPECT_STREQ(big._params.get_param(65535)->get_name(), "Bind_65535");
}

TEST_F(bind_test, zero_or_negative_sub_menus_use_one_menu)
{
    // Zero would be a divisor and -5 a negative size for sub_menu_ids; both are replaced by 1,
    // giving 12 / 1 = 12 items in the one menu and no name bank.
    for (INT32 s : {0, -5}) {
        c_bind bank;
        print_probe probe;
        bank.set(12, "Zero", nullptr, s, false, false);
        EXPECT_TRUE(probe.has("sub menus asked, 1 is used")) << s;
        EXPECT_EQ(bank.nb_bank, 1);
        EXPECT_EQ(bank.nb_per_bank, 12);
        EXPECT_EQ(bank.sub_menu_ids.size(), 1u);
        EXPECT_EQ(bank.bank_names, nullptr);
    }
}

TEST_F(bind_test, negative_item_count_is_refused)
{
    c_bind bank;
    bank.set(4, "Neg", nullptr, 1, false, false);
    print_probe probe;
    // Calls resize directly, so the refusal is shown to be in resize itself and not only in set().
    bank.resize(-3, 1);
    EXPECT_TRUE(probe.has("negative item count -3"));
    EXPECT_EQ(bank.nb, 4);
    EXPECT_EQ(bank.items.size(), 4u);
}

TEST_F(bind_test, a_larger_second_set_keeps_the_parameters_within_their_array)
{
    c_bind bank;
    bank.set(10, "Grow", nullptr, 1, false, false);
    ASSERT_EQ(bank._params.nb, 10);
    o_str name("nine.png");
    // The last item of the first list is named, to show that its string survives the growth to 40
    // items and is still reached by parameter 9.
    bank.set_item_name(9, &name);

    print_probe probe;
    bank.set(40, "Grow more", nullptr, 4, false, false);
    EXPECT_TRUE(probe.has("the bind keeps its 10 params, items 10 to 39 have none"));
    EXPECT_EQ(bank.nb, 40);
    EXPECT_EQ(bank.items.size(), 40u);
    EXPECT_EQ(bank._params.nb, 10);
    // The names moved with the larger list: the parameters follow them.
    for (INT32 i = 0; i < 10; i++)
        EXPECT_EQ(bank._params.get_param(i)->value, &bank.items[static_cast<size_t>(i)]);
    EXPECT_STREQ(bank.items[9].c_str(), "nine.png");
    o_str value;
    // Reads through the parameter's own pointer. Had it kept the address from the 10-item list,
    // this would read freed memory once the vector had moved.
    bank._params.get_param(9)->get_value_as_str(value);
    EXPECT_NE(std::string(value.c_str()).find("nine.png"), std::string::npos);
    // Items past the parameters are still usable.
    o_str far("far.png");
    bank.set_item_name(35, &far);
    EXPECT_STREQ(bank.items[35].c_str(), "far.png");

    // A smaller set leaves the parameters past the items without a value.
    bank.set(4, "Shrink", nullptr, 1, false, false);
    // Items 4 to 9 no longer exist, so their parameters must hold null and not the address of a
    // destroyed string.
    for (INT32 i = 0; i < 10; i++)
        EXPECT_EQ(bank._params.get_param(i)->value, i < 4 ? &bank.items[static_cast<size_t>(i)] : nullptr) << i;
}

TEST_F(bind_test, fewer_sub_menus_destroy_the_bank_name_bind)
{
    c_bind bank;
    bank.set(16, "Sub", nullptr, 4, false, false);
    ASSERT_NE(bank.bank_names, nullptr);
    const INT32 live = c_obj_ui::nb_live;
    bank.set(16, "Single", nullptr, 1, false, false);
    EXPECT_EQ(bank.bank_names, nullptr);
    // The name bank is an object of its own in nb_live, so dropping to one menu lowers the count
    // by exactly one; it must also leave the bank's branches.
    EXPECT_EQ(c_obj_ui::nb_live, live - 1);
    EXPECT_EQ(bank.get_nb_branch(), 0);
}

TEST_F(bind_test, item_index_wraps_around_the_bank)
{
    c_bind bank;
    bank.set(10, "Wrap", nullptr, 1, false, false);
    // The index is taken modulo the count and brought back to 0 or more: 23 % 10 is 3, while -11 %
    // 10 is -1 in C++ and needs 10 added to give 9. -10 lands on 0, not on 10.
    const struct {
        INT32 index, item;
    } cases[] = {{-1, 9}, {23, 3}, {0, 0}, {9, 9}, {10, 0}, {-10, 0}, {-11, 9}};
    for (const auto& c : cases) {
        const std::string text = "item" + std::to_string(c.index) + ".tga";
        o_str name(text.c_str());
        bank.set_item_name(c.index, &name);
        // Several indices share a slot (-1, 9 and -11 all reach item 9), so each name carries its
        // index and is checked before the next case overwrites it.
        EXPECT_STREQ(bank.items[static_cast<size_t>(c.item)].c_str(), text.c_str()) << c.index;
    }
    bank.clear_item_name(-1);
    EXPECT_STREQ(bank.items[9].c_str(), "");
    o_str empty;
    // An empty string and a null pointer both clear the name, the same result as clear_item_name.
    bank.set_item_name(3, &empty);
    EXPECT_STREQ(bank.items[3].c_str(), "");
    bank.set_item_name(0, nullptr);
    EXPECT_STREQ(bank.items[0].c_str(), "");
}

TEST_F(bind_test, naming_an_item_of_an_empty_bank_is_reported)
{
    c_bind bank;
    o_str name("x.png");
    print_probe probe;
    // With no items there is no count to wrap the index by (a modulo by zero), so the empty bank
    // has to be caught before the wrap.
    bank.set_item_name(5, &name);
    EXPECT_TRUE(probe.has("c_bind_abstract::set_item_name() the bind has no item"));
    EXPECT_TRUE(bank.items.empty());
    EXPECT_EQ(bank.find_item("x.png"), -1);
}

TEST_F(bind_test, find_item_ignores_ascii_case)
{
    c_bind bank;
    bank.set(4, "Find", nullptr, 1, false, false);
    name_items(bank, {"stone.png", "wood.tga", "", "WOOD.TGA"});
    // Items 1 and 3 match when case is ignored, and the lowest index wins.
    EXPECT_EQ(bank.find_item("WOOD.TGA"), 1);
    EXPECT_EQ(bank.find_item("Stone.PNG"), 0);
    // Null is searched as the empty string, so both calls return the first item without a name.
    // That makes them a way to find a free slot; a full bank would have none to return.
    EXPECT_EQ(bank.find_item(nullptr), 2);
    EXPECT_EQ(bank.find_item(""), 2);
    EXPECT_EQ(bank.find_item("glass.png"), -1);
}

TEST_F(bind_test, swap_and_move_item_names)
{
    c_bind bank;
    bank.set(4, "Move", nullptr, 1, false, false);
    name_items(bank, {"a", "b", "c", "d"});
    // The order goes from a b c d to d b c a here, then to d c b a with the move below, which
    // swaps item 1 with its neighbour.
    bank.swap_item_names(0, 3);
    EXPECT_STREQ(bank.items[0].c_str(), "d");
    EXPECT_STREQ(bank.items[3].c_str(), "a");

    c_param* p1 = bank._params.get_param(1);
    EXPECT_TRUE(bank.move_item_name(p1, 1));
    EXPECT_STREQ(bank.items[1].c_str(), "c");
    EXPECT_STREQ(bank.items[2].c_str(), "b");
    // Moves don't wrap as set_item_name does: 1 - 2 = -1 and 3 + 1 = 4 both fall outside the bank
    // and return false with the names untouched.
    EXPECT_FALSE(bank.move_item_name(p1, -2));
    EXPECT_FALSE(bank.move_item_name(bank._params.get_param(3), 1));
    EXPECT_STREQ(bank.items[3].c_str(), "a");
    // The header and another bank's parameters are not items of this bank.
    EXPECT_FALSE(bank.move_item_name(bank._params.get_header(), 1));
    c_bind other;
    other.set(4, "Other", nullptr, 1, false, false);
    // This parameter also has index 0 in its own bank, so the index alone can't decide; the
    // parameter must be checked as belonging to this bank.
    EXPECT_FALSE(bank.move_item_name(other._params.get_param(0), 1));
    EXPECT_FALSE(bank.move_item_name(nullptr, 1));

    print_probe probe;
    // Item 7 would wrap to 3 under set_item_name's rule. Here it is reported, and item 0 keeps its
    // name.
    bank.swap_item_names(0, 7);
    EXPECT_TRUE(probe.has("c_bind_abstract::swap_item_names() items 0 and 7"));
    EXPECT_STREQ(bank.items[0].c_str(), "d");
}

TEST_F(bind_test, clear_empties_the_bank_and_its_parameters)
{
    c_bind bank;
    bank.set(8, "Clear", nullptr, 2, false, false);
    name_items(bank, {"a", "b"});
    ASSERT_NE(bank.bank_names, nullptr);
    bank.clear();
    EXPECT_TRUE(bank.items.empty());
    EXPECT_EQ(bank.nb, 0);
    EXPECT_TRUE(bank.sub_menu_ids.empty());
    EXPECT_EQ(bank.bank_names, nullptr);
    // The parameters pointed into the emptied list, so any that remain must hold null.
    for (INT32 i = 0; i < bank._params.nb; i++)
        EXPECT_EQ(bank._params.get_param(i)->value, nullptr);
    EXPECT_EQ(bank.find_item("a"), -1);
}

TEST_F(bind_test, menu_with_sub_menus_numbers_its_items)
{
    c_bind bank;
    bank.set(16, "Tex", nullptr, 2, true, false);
    std::vector<std::string> names(16);
    names[5] = "wood.tga";
    names[12] = "stone.tga";
    name_items(bank, names);
    o_str label("Woods");
    bank.bank_names->set_item_name(0, &label);

    // 1000 becomes the command of item 0 and the rest follow in order. The id returned is that of
    // the main menu, whose entries open the sub menus.
    const INT32 id = bank.menu_build(1000, on_choose);
    ASSERT_GT(id, 0);
    EXPECT_EQ(bank.menu_id, id);
    EXPECT_EQ(bank.first_id, 1000);
    ASSERT_EQ(bank.sub_menu_ids.size(), 2u);

    const std::vector<std::string> first = texts(bank.sub_menu_ids[0]);
    const std::vector<std::string> second = texts(bank.sub_menu_ids[1]);
    ASSERT_EQ(first.size(), 8u);
    ASSERT_EQ(second.size(), 8u);
    // A number is padded to two characters and followed by three spaces, then the name. An item
    // without a name keeps the number and the spaces, so the rows stay aligned.
    EXPECT_EQ(first[5], " 5   wood.tga");
    EXPECT_EQ(second[4], "12   stone.tga");  // numbered across the whole bank
    EXPECT_EQ(first[0], " 0   ");

    const std::vector<std::string> main = texts(id);
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0], " 0   Woods");
    EXPECT_EQ(main[1], " 1   ");
    const c_system_context_menu* main_menu = menus->menu(id);
    // A main entry is tied to its sub menu by id, in the order of sub_menu_ids; the label plays no
    // part in it.
    EXPECT_EQ(main_menu->items()[1].sub_menu, bank.sub_menu_ids[1]);

    // Item i carries first_id + i.
    EXPECT_EQ(menus->menu(bank.sub_menu_ids[1])->items()[4].command, 1012);
    // Goes the way a user's click would: the entry's command is handed to the callback given to
    // menu_build, which records it in chosen.
    menus->menu(bank.sub_menu_ids[1])->choose(menus->menu(bank.sub_menu_ids[1])->items()[4].command);
    EXPECT_EQ(chosen, std::vector<int>{1012});
}

TEST_F(bind_test, menu_numbers_within_the_sub_menu_unless_global)
{
    c_bind bank;
    bank.set(16, "Tex", nullptr, 2, false, false);
    std::vector<std::string> names(16);
    names[12] = "stone.tga";
    name_items(bank, names);
    // With 8 items in each sub menu, item 12 is shown as 12 - 8 = 4 in the second one. Its command
    // is still 1 + 12 = 13: the numbering choice changes the text only, so a callback can always
    // get the item back by subtracting first_id.
    bank.menu_build(1, on_choose);
    EXPECT_EQ(texts(bank.sub_menu_ids[1])[4], " 4   stone.tga");
    EXPECT_EQ(menus->menu(bank.sub_menu_ids[1])->items()[4].command, 13);
}

TEST_F(bind_test, single_menu_shows_plain_names)
{
    c_bind bank;
    bank.set(3, "Plain", nullptr, 1, false, false);
    // Longer than the 64 characters a menu entry shows. Only the entry's text is cut, and command
    // 50 + 2 = 52 still identifies the item.
    const std::string long_name(80, 'x');
    name_items(bank, {"wood.tga", "", long_name});
    const INT32 id = bank.menu_build(50, on_choose);
    const std::vector<std::string> items = texts(id);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], "wood.tga");
    EXPECT_EQ(items[1], "");
    EXPECT_EQ(items[2], std::string(64, 'x'));
    EXPECT_EQ(menus->menu(id)->items()[2].command, 52);
}

TEST_F(bind_test, menu_of_an_uneven_bank_shows_whole_sub_menus)
{
    c_bind bank;
    bank.set(100, "Odd", nullptr, 3, false, false);
    // 100 / 3 gives 33 items in each sub menu and 3 * 33 = 99 entries, so item 99 is in the bank
    // but in no menu.
    bank.menu_build(0, on_choose);
    size_t total = 0;
    for (INT32 id : bank.sub_menu_ids)
        total += texts(id).size();
    EXPECT_EQ(total, 99u);
}

TEST_F(bind_test, second_menu_build_is_refused)
{
    c_bind bank;
    bank.set(4, "Twice", nullptr, 1, false, false);
    const INT32 id = bank.menu_build(10, on_choose);
    const int count = menus->menu_count();
    print_probe probe;
    // The refused call returns the existing id, so a caller still gets a usable menu. first_id
    // must stay 10, since the entries already carry commands counted from it.
    EXPECT_EQ(bank.menu_build(20, on_choose), id);
    EXPECT_TRUE(probe.has("c_bind_abstract::menu_build(): menu already built"));
    EXPECT_EQ(menus->menu_count(), count);
    EXPECT_EQ(bank.first_id, 10);
}

TEST_F(bind_test, menu_without_a_menu_factory_is_reported)
{
    // The factory deletes its instance here, so the fixture's pointer is cleared too and can't be
    // followed by accident.
    c_system_context_menu_factory::release_instance();
    menus = nullptr;
    c_bind bank;
    bank.set(4, "None", nullptr, 2, false, false);
    print_probe probe;
    // 0 is the failure value; the id of a built menu is above 0.
    EXPECT_EQ(bank.menu_build(10, on_choose), 0);
    EXPECT_TRUE(probe.has("c_system_context_menu_factory::get_instance() null instance"));
}

TEST_F(bind_test, new_bank_lives_under_the_bind_node)
{
    // The first new_bank also creates the shared node under the root, and the second finds it
    // there. The caller deletes the banks, while the node goes with the last of them.
    c_bind* a = c_bind_abstract::new_bank("images");
    ASSERT_NE(a, nullptr);
    c_node_ui* node = c_bind_abstract::get_node();
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->get_label(), "NODE_BIND");
    EXPECT_EQ(node->_root, c_root::root);
    EXPECT_EQ(a->_root, node);
    EXPECT_STREQ(a->_name_symbo.c_str(), "images");

    c_bind* b = c_bind_abstract::new_bank("videos");
    EXPECT_EQ(b->_root, node);
    EXPECT_EQ(c_bind_abstract::get_node(), node);
    EXPECT_EQ(node->get_nb_branch(), 2);

    const INT32 live = c_obj_ui::nb_live;
    delete b;
    EXPECT_EQ(c_obj_ui::nb_live, live - 1) << "the node stays while a bank lives";
    print_probe probe;
    delete a;
    // The last bank takes the node with it, without complaint.
    EXPECT_EQ(c_obj_ui::nb_live, live - 3);
    EXPECT_FALSE(probe.has("non empty _branch"));
    EXPECT_EQ(c_root::root->get_nb_branch(), 1);  // node_global alone

    // A last bank with sub menus (and so a bank-name bind) takes the node too.
    c_bind* named = c_bind_abstract::new_bank("named");
    named->set(8, "Named", nullptr, 2, false, false);
    ASSERT_NE(named->bank_names, nullptr);
    const INT32 live_named = c_obj_ui::nb_live;
    delete named;
    // Three again, but others: the bank, its name bank and the node. The name bank is a bank too,
    // so the count that decides when the node goes must not be held up by it.
    EXPECT_EQ(c_obj_ui::nb_live, live_named - 3);
    EXPECT_EQ(c_root::root->get_nb_branch(), 1);

    // get_node creates the node even with no bank alive. No bank's end would then remove it, so
    // free_node does.
    c_node_ui* again = c_bind_abstract::get_node();
    ASSERT_NE(again, nullptr);
    c_bind_abstract::free_node();
    c_bind_abstract::free_node();  // a second free finds nothing to free
}

TEST_F(bind_test, banks_left_at_teardown_are_destroyed_once)
{
    // The model's teardown destroys every object from the table in slot
    // order: the node before its banks, a bank before its bank-name bind.
    c_bind* a = c_bind_abstract::new_bank("left");
    a->set(32, "Left", "bind", 4, false, false);
    c_bind* b = c_bind_abstract::new_bank("left too");
    b->set(8, "Left too", nullptr, 2, false, false);
    // Stops the model by hand while both banks and their name banks are alive. Each object can be
    // reached both from the table and from its parent, so a destructor must not delete again what
    // the table has destroyed.
    object_model_stop();
    EXPECT_EQ(c_obj_ui::nb_live, 0);
    EXPECT_EQ(c_bind_abstract::get_param_defs(), nullptr);
    // Started again because the fixture's TearDown stops a running model. The node must then be
    // made anew, with no pointer kept to the destroyed one.
    object_model_start();
    EXPECT_NE(c_bind_abstract::get_node(), nullptr);
}

namespace {

// A temporary folder for the files of one test.
class bind_file_test : public bind_test {
protected:
    void SetUp() override
    {
        bind_test::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "qvk_bind_XXXXXX").string();
        // mkdtemp writes the final name over the XXXXXX in place, so it needs the string's own
        // buffer, and folder_ is set only after it has succeeded.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        // The overload with an error code doesn't throw, so a folder that can't be removed never
        // keeps the base TearDown from running.
        std::filesystem::remove_all(folder_, error);
        bind_test::TearDown();
    }
    std::string at(const std::string& name) const { return folder_ + "/" + name; }
    static std::string read(const std::string& path)
    {
        // Binary mode keeps the bytes as written. A file that can't be opened reads as an empty
        // string, which the searches for expected text then reject.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string folder_;
};

}  // namespace

TEST_F(bind_file_test, item_names_travel_in_the_parameter_file)
{
    c_bind bank;
    bank.set(120, "Tex", "bind", 1, false, false);
    std::vector<std::string> names(120);
    names[0] = "wood.tga";
    names[5] = "my \"best\" stone.png";
    names[100] = "far.png";
    name_items(bank, names);
    const std::string file = at("images.bind");
    ASSERT_EQ(bank.save(file.c_str()), 0);
    const std::string text = read(file);
    // rfind from position 0 can match only at the very start, so this is a prefix test: the file
    // opens with the class's name.
    EXPECT_EQ(text.rfind("bind ( Version", 0), 0u) << text;
    EXPECT_NE(text.find("Bind_00 = \"wood.tga\""), std::string::npos) << text;
    EXPECT_NE(text.find("Bind_05 = \"my \\\"best\\\" stone.png\""), std::string::npos) << text;
    EXPECT_NE(text.find("Bind_100 = \"far.png\""), std::string::npos) << text;
    // Bind_01 is not part of Bind_100, so the search can't be misled by the name that is written.
    EXPECT_EQ(text.find("Bind_01"), std::string::npos) << "empty names are not written";

    c_bind copy;
    // Sized before loading, so that the copy has a parameter for each name up to Bind_100. The
    // unnamed items are compared as well and must come out empty.
    copy.set(120, "Tex", "bind", 1, false, false);
    ASSERT_EQ(copy.load(file.c_str()), 0);
    for (size_t i = 0; i < names.size(); i++)
        EXPECT_EQ(copy.items[i].c_str(), names[i]) << i;
    EXPECT_EQ(copy.find_item("FAR.PNG"), 100);
}

TEST_F(bind_file_test, loading_relabels_the_sub_menus_from_the_name_file)
{
    c_bind bank;
    bank.set(8, "Tex", "bind", 2, false, false);
    name_items(bank, {"a.png", "", "", "", "e.png"});
    const std::string file = at("x.bind");
    ASSERT_EQ(bank.save(file.c_str()), 0);
    name_items(*bank.bank_names, {"Woods", "Metals"});
    // The sub menus' labels go to a file of their own, the bank's path with ".name" added; load()
    // on the bank finds it by that path.
    ASSERT_EQ(bank.bank_names->save((file + ".name").c_str()), 0);

    c_bind loaded;
    loaded.set(8, "Tex", "bind", 2, false, false);
    // Built before the load, so the entries begin without labels and the load has to change them
    // in place.
    const INT32 id = loaded.menu_build(100, on_choose);
    EXPECT_EQ(texts(id), (std::vector<std::string>{" 0   ", " 1   "}));
    ASSERT_EQ(loaded.load(file.c_str()), 0);
    EXPECT_STREQ(loaded.items[4].c_str(), "e.png");
    EXPECT_STREQ(loaded.bank_names->items[1].c_str(), "Metals");
    const std::vector<std::string> labels = texts(id);
    EXPECT_EQ(labels, (std::vector<std::string>{" 0   Woods", " 1   Metals"}));
    ASSERT_EQ(menus->menu(id)->items().size(), 2u);
    // Relabelling changes only the text: there are still two entries, each opening the sub menu it
    // opened before.
    EXPECT_EQ(menus->menu(id)->items()[1].sub_menu, loaded.sub_menu_ids[1]);
}

TEST_F(bind_file_test, no_relabel_before_the_menu_is_built)
{
    c_bind bank;
    bank.set(4, "Tex", "bind", 2, false, false);
    const std::string file = at("y.bind");
    name_items(bank, {"a.png"});
    ASSERT_EQ(bank.save(file.c_str()), 0);
    name_items(*bank.bank_names, {"First", "Second"});
    ASSERT_EQ(bank.bank_names->save((file + ".name").c_str()), 0);

    c_bind loaded;
    loaded.set(4, "Tex", "bind", 2, false, false);
    // The ".name" file exists, but menu_build has not been called, so the load fills the items and
    // leaves the name bank empty.
    ASSERT_EQ(loaded.load(file.c_str()), 0);
    EXPECT_STREQ(loaded.items[0].c_str(), "a.png");
    EXPECT_STREQ(loaded.bank_names->items[0].c_str(), "") << "names are read only for a built menu";
}
