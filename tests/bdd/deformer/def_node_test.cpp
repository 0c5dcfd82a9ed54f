// The deformer node's parameters: its switches, one row per deformer bound to
// the deformer's enable switch and shown under its class, the rows in use
// following the deformers; the node in effect only while active and for its
// enabled, active deformers; the parameter list shows it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bdd/deformer/def_node.h"
#include "object/obj_value.h"
#include "files/file_test_fixture.h"
#include "object/object_model_fixture.h"
#include "object/row_binding_check.h"
#include "object/param_focus.h"

namespace {

class DefNode : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        node_ = c_obj_ui::obj_new<c_def_node>(nullptr);
    }
    void TearDown() override
    {
        delete node_;
        object_model_test::TearDown();
    }
    c_obj_ui* deformer()
    {
        c_obj_ui* d = c_obj_ui::obj_new<c_obj_value>(nullptr);
        d->set_active(true);
        return d;
    }
    c_param* row(INT32 i) { return node_->_params.get_param(i); }

    c_def_node* node_ = nullptr;
};

}  // namespace

TEST_F(DefNode, NewNodeRows)
{
    ASSERT_NE(node_, nullptr);
    ASSERT_NE(node_->get_param_header(), nullptr);
    EXPECT_EQ(node_->_params.nb, c_def_node::PARAM_NB);
    EXPECT_EQ(node_->_params.nb_used, 4);
    const char* const names[] = {"active", "name_symbo", "src_fixed", "parallel", "def_00", "def_15"};
    const INT32 at[] = {0, 1, 2, 3, 4, 19};
    for (INT32 i = 0; i < 6; i++)
        EXPECT_STREQ(row(at[i])->get_name(), names[i]) << "row " << at[i];
    // A new node is active, chains its deformers and may split.
    EXPECT_EQ(node_->_active, 1);
    EXPECT_FALSE(node_->src_fixed);
    EXPECT_TRUE(node_->parallel);
    EXPECT_EQ(row(0)->get_value_as_int32(), 1);
    EXPECT_EQ(row(2)->get_value_as_int32(), 0);
    EXPECT_EQ(row(3)->get_value_as_int32(), 1);
    // Its name: the class name and the count of nodes made.
    EXPECT_EQ(std::string(node_->get_label()).rfind("def_node_", 0), 0u) << node_->get_label();
}

// The fixed rows show the members they are named after.
TEST_F(DefNode, FixedRowsShowTheirMembers)
{
    ASSERT_NE(node_, nullptr);
    const row_binding cases[] = {{"active", &node_->_active},
                                {"name_symbo", &node_->_name_symbo},
                                {"src_fixed", &node_->src_fixed},
                                {"parallel", &node_->parallel}};
    expect_rows_bound(node_->_params, cases);
}

TEST_F(DefNode, DeformerRowsFollowTheList)
{
    c_obj_ui* a = deformer();
    c_obj_ui* b = deformer();
    node_->insert_deformer(0, a);
    node_->insert_deformer(0, b);
    EXPECT_EQ(node_->_params.nb_used, 6);
    // In order of application, each under its class, switched on.
    EXPECT_STREQ(row(4)->get_name(), b->get_class_name());
    EXPECT_STREQ(row(5)->get_name(), a->get_class_name());
    EXPECT_EQ(row(4)->get_value_as_int32(), 1);
    EXPECT_EQ(row(5)->get_value_as_int32(), 1);
    // The row switches its deformer: the node's enable entry.
    row(5)->set_value_num_from_double(0);
    EXPECT_EQ(node_->enabled[1], 0);
    EXPECT_EQ(node_->enabled[0], 1);

    ASSERT_TRUE(node_->remove_deformer(0));
    EXPECT_EQ(node_->_params.nb_used, 5);
    EXPECT_STREQ(row(4)->get_name(), a->get_class_name());
    EXPECT_EQ(row(4)->get_value_as_int32(), 0) << "a keeps its switch";
    EXPECT_STREQ(row(5)->get_name(), "def_01");

    node_->delete_deformers();
    EXPECT_EQ(node_->_params.nb_used, 4);
    EXPECT_STREQ(row(4)->get_name(), "def_00");
}

// In effect: node active, and a deformer that is active and enabled.
TEST_F(DefNode, InEffect)
{
    c_obj_ui* d = deformer();
    node_->insert_deformer(0, d);
    struct in_effect_case {
        bool node_on;
        bool deformer_on;
        bool enabled;
        bool want;
    };
    const in_effect_case cases[] = {
        {true, true, true, true},
        {false, true, true, false},
        {true, false, true, false},
        {true, true, false, false},
    };
    for (const in_effect_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.node_on) + std::to_string(c.deformer_on) + std::to_string(c.enabled));
        c_def_node::cur = nullptr;
        node_->_active = c.node_on;
        d->_active = c.deformer_on;
        row(4)->set_value_num_from_double(c.enabled ? 1 : 0);
        node_->update();
        EXPECT_EQ(node_->in_effect, c.want);
        EXPECT_EQ(c_def_node::cur, node_) << "current also while inactive";
    }
}

TEST_F(DefNode, TheListShowsTheNode)
{
    param_focus_set(node_, nullptr);
    EXPECT_EQ(param_focus_get_list_obj(), node_);
}

TEST_F(DefNode, DestroyedNodeLeavesTheSelection)
{
    c_def_node::ui = node_;
    c_def_node::cur = node_;
    delete node_;
    node_ = nullptr;
    EXPECT_EQ(c_def_node::ui, nullptr);
    EXPECT_EQ(c_def_node::cur, nullptr);
}

namespace {

class DefNodeFile : public file_test::object_file_test {};

std::string read_all(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The node's file holds the switches and deformer rows that left their
// starting values, the deformer rows under the deformer's class; read back
// into a node holding the same deformer, it gives the same settings.
TEST_F(DefNodeFile, RowsRoundTrip)
{
    c_def_node* node = c_obj_ui::obj_new<c_def_node>(nullptr);
    c_obj_ui* d = c_obj_ui::obj_new<c_obj_value>(nullptr);
    node->insert_deformer(0, d);
    node->_params.get_param(2)->set_value_num_from_double(1);  // src_fixed
    node->_params.get_param(4)->set_value_num_from_double(0);  // the deformer off
    ASSERT_EQ(c_obj_ui::save_to_file(node, "node", "dfl"), 0);
    const std::string text = read_all(root_ + "/node.dfl");
    const std::string row = std::string(d->get_class_name()) + " = OFF ;";
    EXPECT_NE(text.find("\tsrc_fixed = ON ;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t" + row + "\n"), std::string::npos) << row << "\n" << text;
    EXPECT_EQ(text.find("parallel"), std::string::npos) << "at its starting value\n" << text;
    delete node;

    c_def_node* again = c_obj_ui::obj_new<c_def_node>(nullptr);
    again->insert_deformer(0, c_obj_ui::obj_new<c_obj_value>(nullptr));
    ASSERT_EQ(c_obj_ui::load_from_file(again, "node"), 0);
    EXPECT_TRUE(again->src_fixed);
    EXPECT_EQ(again->enabled[0], 0);
    delete again;
}
