// A delete costs the same whatever the number of objects: the processor time
// of a delete, per object, at 160,000 objects against 10,000 in the same
// process, with the object in its class lists and among its parent's
// children, deleted in the making order, the last made first and shuffled.
// Measured in pairs of rounds taken back to back, their order alternating,
// and compared by the median of the pairs' ratios, with a wide bound (a
// cost that grows with the count is 16 times over at 160,000).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/bench_pairs.h"
#include "common/delete_rounds.h"
#include "object_model_fixture.h"

namespace {

class DeleteCost : public object_model_test {};

TEST_F(DeleteCost, PerObjectCostDoesNotGrowWithTheCount)
{
    constexpr INT32 SMALL = 10000;
    constexpr INT32 LARGE = 160000;
    for (const delete_rounds::order o :
         {delete_rounds::order::made, delete_rounds::order::reverse, delete_rounds::order::shuffled}) {
        SCOPED_TRACE(delete_rounds::order_name(o));
        // Shuffled deletes reach objects spread over far more memory at
        // 160,000 than at 10,000, which the caches feel (some 3 times):
        // their bound is wider, still under what a walk of the children
        // gives (12 times and more).
        const double bound = o == delete_rounds::order::shuffled ? 8.0 : 4.0;
        const bench_pairs::pairs got = bench_pairs::run_pairs(
            3, [&] { return delete_rounds::ns_per_delete(LARGE, o); },
            [&] { return delete_rounds::ns_per_delete(SMALL, o); });
        std::vector<double> ratios = bench_pairs::ratios(got.ours, got.peer);
        std::sort(ratios.begin(), ratios.end());
        EXPECT_LT(ratios[ratios.size() / 2], bound) << "per-object cost at " << LARGE << " over " << SMALL;
    }
    // Every probe went: the class lists are empty again.
    EXPECT_EQ(delete_rounds::c_delete_probe::get_factory()->nb_obj, 0);
    EXPECT_TRUE(delete_rounds::c_delete_probe::get_factory()->objs.empty());
    EXPECT_TRUE(delete_rounds::c_delete_probe_base::get_factory()->objs.empty());
}

// The class lists keep the making order through deletes from the middle,
// and a list walk after them meets the live objects only.
TEST_F(DeleteCost, ClassListsKeepTheMakingOrderThroughDeletes)
{
    std::vector<c_obj_ui*> made;
    for (int k = 0; k < 9; k++)
        made.push_back(new delete_rounds::c_delete_probe());
    for (int k : {4, 0, 8, 2})
        delete made[static_cast<size_t>(k)];
    const std::vector<c_obj_ui*> left = {made[1], made[3], made[5], made[6], made[7]};
    for (c_factory_base* f : {delete_rounds::c_delete_probe::get_factory(), delete_rounds::c_delete_probe_base::get_factory()}) {
        const std::vector<c_obj_ui*> listed(f->objs.begin(), f->objs.end());
        EXPECT_EQ(listed, left) << f->class_name.c_str();
        EXPECT_EQ(f->nb_obj, 5);
    }
    std::vector<c_obj_ui*> in_object_list;
    for (c_obj_ui* obj : c_obj_ui::get_factory()->objs)
        if (std::find(left.begin(), left.end(), obj) != left.end())
            in_object_list.push_back(obj);
    EXPECT_EQ(in_object_list, left);
    // So does their parent's list of children.
    c_obj_ui* parent = made[1]->_root;
    ASSERT_NE(parent, nullptr);
    std::vector<c_obj_ui*> children;
    for (INT32 i = 0; i < parent->get_nb_branch(); i++)
        if (std::find(left.begin(), left.end(), parent->get_branch(i)) != left.end())
            children.push_back(parent->get_branch(i));
    EXPECT_EQ(children, left);
    for (c_obj_ui* obj : left)
        delete obj;
}

}  // namespace
