// The module base: the empty module and the class branch a layer's "bdd"
// row indexes; the motion-capture channels and the curve editors' numbers;
// the deformer node's in-effect flag and current pointers.
#include <gtest/gtest.h>

#include <cstring>

#include "bdd/bdd.h"
#include "bdd/bdd_factory.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/deformer/def_node.h"
#include "bdd/object/bdd_mocap.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Fixture for the module base's shared state: the class branch, the numbered channel and curve
// editor slots, and the static current pointers. Cases may call ensure_base freely, since the
// teardown releases what it made.
class Bdd : public object_model_test {
protected:
    void TearDown() override
    {
        // Released before the object model is torn down, while the model the base's objects belong
        // to is still up.
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(Bdd, ClassBranchStartsWithTheEmptyModuleThenNames)
{
    // Asking for both factories puts their classes in the branch, which with the empty module
    // gives the three entries expected below.
    c_bdd_mocap::get_factory();
    c_bdd_curve_edit::get_factory();
    c_bdd::ensure_base();
    ASSERT_NE(c_bdd::empty, nullptr);
    EXPECT_STREQ(c_bdd::empty->get_class_name(), "bdd_empty");
    ASSERT_EQ(param_class_branch_modules != nullptr, true);
    const INT32 n = c_bdd::class_count();
    ASSERT_GE(n, 3);
    EXPECT_EQ(c_bdd::class_at(0), c_bdd_empty::get_factory());
    // Starts at 2 because entry 0, the empty module, stands outside the name order; the first pair
    // compared is entries 1 and 2. Strictly less also rules out duplicate names.
    for (INT32 i = 2; i < n; i++)
        EXPECT_LT(std::strcmp(c_bdd::class_at(i - 1)->class_name.c_str(), c_bdd::class_at(i)->class_name.c_str()),
                  0);
    EXPECT_EQ(c_bdd::class_at(n), nullptr);
    EXPECT_EQ(c_bdd::class_at(-1), nullptr);
    // The branch names classes by file name and finds them again.
    const INT32 k = param_class_branch_modules->index_of("bdd_mocap");
    ASSERT_GT(k, 0);
    EXPECT_STREQ(param_class_branch_modules->get_text_file(k), "bdd_mocap");
    EXPECT_STREQ(param_class_branch_modules->get_text_ui(k), "Motion Capture");
    // A deleted current module leaves no pointer.
    c_bdd::cur = c_bdd::empty;
    // The current module is the empty one here, so releasing the base deletes the very object cur
    // points to.
    c_bdd::release_base();
    EXPECT_EQ(c_bdd::cur, nullptr);
}

TEST_F(Bdd, ChannelsAndNumbersHoldOneModuleEach)
{
    c_bdd_mocap a, b;
    EXPECT_FALSE(a.set_channel(0));
    EXPECT_FALSE(a.set_channel(129));
    EXPECT_TRUE(a.set_channel(5));
    EXPECT_EQ(c_bdd_mocap::get_channel(5), &a);
    // The last module to ask takes the channel: b displaces a on 5. Moving b to 6 then empties 5
    // rather than handing it back to a.
    EXPECT_TRUE(b.set_channel(5));
    EXPECT_EQ(c_bdd_mocap::get_channel(5), &b);
    EXPECT_TRUE(b.set_channel(6));
    EXPECT_EQ(c_bdd_mocap::get_channel(5), nullptr);
    EXPECT_EQ(c_bdd_mocap::get_channel(200), nullptr);
    FLOAT32 xyz[3];
    EXPECT_FALSE(b.get_point_cur(1, xyz));

    {
        // The inner scope ends the editor's life, so the checks after it see slot 128 and the
        // current pointer cleared, and the value back at 0.
        c_bdd_curve_edit e;
        EXPECT_TRUE(e.set_number(128));
        e.key_cur_value = 0.75f;
        EXPECT_EQ(c_bdd_curve_edit::get_key_cur_value(128), 0.75f);
        e.update();
        EXPECT_EQ(c_bdd_curve_edit::cur, &e);
    }
    EXPECT_EQ(c_bdd_curve_edit::get(128), nullptr);
    EXPECT_EQ(c_bdd_curve_edit::cur, nullptr);
    EXPECT_EQ(c_bdd_curve_edit::get_key_cur_value(128), 0.f);
}

TEST_F(Bdd, DeformerNodeWithoutDeformersIsNeverInEffect)
{
    EXPECT_STREQ(c_def_node::get_factory()->short_name.c_str(), "dfl");
    c_def_node first, second;
    first.update();
    EXPECT_FALSE(first.in_effect);
    EXPECT_EQ(c_def_node::cur, &first);
    // Each update shifts the current node to prev before taking its place, so the order of the two
    // updates matters.
    second.update();
    EXPECT_EQ(c_def_node::cur, &second);
    EXPECT_EQ(c_def_node::prev, &first);
    FLOAT32 points[3] = {1, 2, 3};
    // One point of three floats; with no deformer in the node it passes through unchanged.
    second.apply_dst(points, 1);
    EXPECT_EQ(points[1], 2.f);
}
