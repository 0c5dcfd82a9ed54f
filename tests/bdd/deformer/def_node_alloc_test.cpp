// The deformer node when its parameter table can not be allocated: it says
// so at error level and builds no parameters, and the next node builds them.
// The allocation is refused by this executable's own operator new, armed for
// one block of the table's size.
#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "bdd/deformer/def_node.h"
#include "common/refused_new.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class DefNodeAlloc : public object_model_test {
protected:
    void TearDown() override
    {
        qvk_test::refused_block_size = 0;
        object_model_test::TearDown();
    }
};

TEST_F(DefNodeAlloc, RefusedTableLeavesNoParametersAndSaysSo)
{
    print_probe probe;
    qvk_test::refused_block_size = sizeof(c_param_def) * static_cast<std::size_t>(c_def_node::PARAM_NB);
    c_def_node* node = nullptr;
    ASSERT_NO_THROW(node = c_obj_ui::obj_new<c_def_node>(nullptr));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(qvk_test::refused_block_size.load(), 0u) << "the table was never asked for";
    EXPECT_TRUE(probe.has("Can't allocate params in c_node_list_ui"));
    EXPECT_EQ(node->_params.nb, 0);
    EXPECT_EQ(node->_params.data, nullptr);
    delete node;

    // Nothing is refused now: the next node has its rows.
    c_def_node* next = c_obj_ui::obj_new<c_def_node>(nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->_params.nb, c_def_node::PARAM_NB);
    ASSERT_NE(next->_params.get_param(4), nullptr);
    EXPECT_STREQ(next->_params.get_param(4)->get_name(), "def_00");
    delete next;
}

}  // namespace
