// The layers groups of a motion-capture module's sequences: selecting a
// sequence switches, for every bound node, the group named by the node and
// its bind number in the old sequence off and the one of the new sequence
// on, each with its switch line; names with no group are passed over in
// silence, and selecting the current sequence again changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/print_probe.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/mocap_groups.h"
#include "object/bind.h"
#include "object/object_model_fixture.h"

namespace {

std::map<std::string, c_obj_ui*> groups;

class MocapGroups : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved = mocap_group_service;
        groups.clear();
        mocap_group_service.find = [](C_PCHAR name) -> c_obj_ui* {
            auto it = groups.find(name);
            return it == groups.end() ? nullptr : it->second;
        };
    }
    void TearDown() override
    {
        groups.clear();
        mocap_group_service = saved;
        object_model_test::TearDown();
    }
    c_obj_ui* group(const std::string& name, bool on)
    {
        c_obj_ui* g = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
        g->_active = on ? 1 : 0;
        groups[name] = g;
        return g;
    }
    mocap_group_services saved;
};

TEST_F(MocapGroups, SequenceSwitchesTheGroupsOfItsBindNumbers)
{
    c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    ASSERT_NE(m, nullptr);
    // Three nodes, the third never bound; two sequences.
    m->node_nb = 3;
    m->bound = {1, 1, 0};
    m->bind_table = {3, 0, 5, 7, 12, 9};
    m->node_bank = c_obj_ui::obj_new<c_bind>(m);
    ASSERT_NE(m->node_bank, nullptr);
    m->node_bank->set(2, "Mocap node", "bind", 1, false, false);
    const o_str arm("arm"), leg("leg");
    m->node_bank->set_item_name(0, &arm);
    m->node_bank->set_item_name(1, &leg);

    // Names: the bank entry (the last one past its end) and two digits.
    o_str name;
    mocap_group_name(*m, 1, 1, name);
    EXPECT_STREQ(name.c_str(), "leg_12");
    mocap_group_name(*m, 2, 0, name);
    EXPECT_STREQ(name.c_str(), "leg_05");

    c_obj_ui* arm_03 = group("arm_03", true);
    c_obj_ui* arm_07 = group("arm_07", false);
    c_obj_ui* leg_12 = group("leg_12", true);
    c_obj_ui* leg_09 = group("leg_09", false);  // node 3's, which is not bound
    m->sequence_index = 0;
    print_probe probe;
    m->select_sequence(1);
    EXPECT_EQ(arm_03->_active, 0);
    EXPECT_EQ(arm_07->_active, 1);
    EXPECT_EQ(leg_12->_active, 1);
    EXPECT_EQ(leg_09->_active, 0);
    EXPECT_EQ(probe.count("arm_03 to Off."), 1);
    EXPECT_EQ(probe.count("arm_07 to On."), 1);
    EXPECT_EQ(probe.count("leg_12 to On."), 1) << "said even when it was on already";
    EXPECT_EQ(probe.count("leg_00"), 0) << "a name without group is passed over";
    EXPECT_EQ(m->sequence_index, 1);

    print_probe again;
    m->select_sequence(1);
    EXPECT_TRUE(again.quiet());

    // No sequence before: only the new one's groups are switched on.
    m->sequence_index = -1;
    arm_07->_active = 0;
    print_probe first;
    m->select_sequence(0);
    EXPECT_EQ(arm_03->_active, 1);
    EXPECT_EQ(arm_07->_active, 0);
    EXPECT_EQ(first.count("to Off."), 0);
}

// A bind number names its group by two digits: the last two from 100 up,
// with the digit writer's line from 1000 up; a negative one is refused by
// the digit writer with its line.
TEST_F(MocapGroups, BindNumbersOutsideTwoDigitsTakeTheDigitWritersRule)
{
    // The digit writer's line for each row, "" for none.
    const char* const said[] = {"", "number too big in strnum::make()", "number negative in strnum::make()"};
    struct number_case {
        INT32 number;
        const char* name;
        size_t said;  // index in said
    };
    const number_case cases[] = {
        {0, "arm_00", 0},   {7, "arm_07", 0},    {99, "arm_99", 0},     {100, "arm_00", 0}, {123, "arm_23", 0},
        {999, "arm_99", 0}, {1000, "arm_00", 1}, {12345, "arm_45", 1}, {-3, "arm_00", 2},
    };
    c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    ASSERT_NE(m, nullptr);
    m->node_nb = 1;
    m->node_bank = c_obj_ui::obj_new<c_bind>(m);
    ASSERT_NE(m->node_bank, nullptr);
    m->node_bank->set(1, "Mocap node", "bind", 1, false, false);
    const o_str arm("arm");
    m->node_bank->set_item_name(0, &arm);
    for (const number_case& c : cases) {
        m->bind_table = {c.number};
        o_str name;
        print_probe probe;
        mocap_group_name(*m, 0, 0, name);
        EXPECT_STREQ(name.c_str(), c.name) << c.number;
        if (c.said != 0) {
            EXPECT_EQ(probe.count(said[c.said]), 1) << c.number << ": " << testing::PrintToString(probe.lines());
        } else {
            EXPECT_EQ(probe.count("strnum::make"), 0) << c.number << ": " << testing::PrintToString(probe.lines());
        }
    }
}

}  // namespace
