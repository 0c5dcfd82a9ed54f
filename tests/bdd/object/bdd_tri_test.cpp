// The 3D object module's channel table: an entry names the object that
// entered it last, channels outside 1 to 128 find none, and a destroyed
// object leaves no entry behind.
#include <gtest/gtest.h>

#include "bdd/bdd.h"
#include "bdd/object/bdd_tri.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class BddTri : public object_model_test {
protected:
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    static void set_channel(c_bdd_tri& tri, double channel)
    {
        tri._params.get_param_by_name("channel_id")->set_value_num_from_double(channel);
    }
};

}  // namespace

TEST_F(BddTri, ChannelEntryNamesTheLastWriter)
{
    c_bdd_tri first, second;
    EXPECT_EQ(first.channel_id, 1);
    set_channel(first, 7);
    set_channel(second, 7);
    EXPECT_EQ(c_bdd_tri::channel_find(7), nullptr) << "nothing entered yet";
    first.channel_enter();
    EXPECT_EQ(c_bdd_tri::channel_find(7), &first);
    second.channel_enter();
    EXPECT_EQ(c_bdd_tri::channel_find(7), &second);
    first.channel_enter();
    EXPECT_EQ(c_bdd_tri::channel_find(7), &first);

    // The ends of the range, and outside it.
    set_channel(second, 128);
    second.channel_enter();
    EXPECT_EQ(c_bdd_tri::channel_find(128), &second);
    for (INT32 outside : {0, -1, 129, 1000})
        EXPECT_EQ(c_bdd_tri::channel_find(outside), nullptr) << outside;
    // The row keeps the channel inside the table: 200 stores 128.
    set_channel(first, 200);
    EXPECT_EQ(first.channel_id, 128);
}

TEST_F(BddTri, DestroyedObjectLeavesNoEntry)
{
    auto* tri = new c_bdd_tri();
    set_channel(*tri, 3);
    tri->channel_enter();
    // Moved to another channel later: both entries name it.
    set_channel(*tri, 4);
    tri->channel_enter();
    c_bdd_tri other;
    set_channel(other, 5);
    other.channel_enter();
    ASSERT_EQ(c_bdd_tri::channel_find(3), tri);
    ASSERT_EQ(c_bdd_tri::channel_find(4), tri);
    delete tri;
    EXPECT_EQ(c_bdd_tri::channel_find(3), nullptr);
    EXPECT_EQ(c_bdd_tri::channel_find(4), nullptr);
    EXPECT_EQ(c_bdd_tri::channel_find(5), &other) << "other entries stay";
}
