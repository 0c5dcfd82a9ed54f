// The motion-capture sources as the module tree plugs them for traxs: a
// point written into a channel's module is recorded by its update and read
// back as the node's position, along the take at a time, carried into
// world space, as the node's latest motion; a channel without a module
// answers nothing.
#include <gtest/gtest.h>

#include "bdd/object/bdd_mocap.h"
#include "object/root.h"
#include "tree/trax_compute3.h"
#include "tree/trax_sources.h"
#include "tree_fixture.h"

namespace {

using MocapPlug = tree_test::tree_fixture;

TEST_F(MocapPlug, TraxSourcesReadAndWriteTheChannelsModule)
{
    const trax_point_sources& s = g_trax_point_sources;
    ASSERT_TRUE(s.mocap_set_point && s.mocap_node && s.mocap_point_s && s.mocap_to_world && s.mocap_point_cur &&
                s.mocap_value2_s);
    ASSERT_TRUE(trax_source_service.mocap_point && trax_source_service.mocap_channel_exists);
    c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    ASSERT_NE(m, nullptr);
    m->channel = 9;
    m->nb_node = 2;
    m->nb_frame = 16;
    m->update();
    FLOAT32 out[3] = {5, 5, 5};
    EXPECT_FALSE(s.mocap_node(9, 1, 0, out)) << "no frame recorded yet";
    for (INT32 i = 0; i < 4; i++) {
        const FLOAT32 p[3] = {static_cast<FLOAT32>(i), 2, 3};
        s.mocap_set_point(9, 1, p);
        m->update();
    }
    m->phase = 0.75f;  // the newest of the 4 recorded frames
    m->update();
    ASSERT_TRUE(s.mocap_node(9, 1, 0, out));
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 2.0f);
    ASSERT_TRUE(trax_source_service.mocap_point(9, 1, out));
    EXPECT_EQ(out[0], 3.0f);
    ASSERT_TRUE(s.mocap_point_s(9, 1, 0.25, out));
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    const FLOAT32 above[3] = {0.25f, 1, 0};
    ASSERT_TRUE(s.mocap_to_world(9, 1, above, out));
    EXPECT_FLOAT_EQ(out[1], 3.0f);
    ASSERT_TRUE(s.mocap_point_cur(9, 1, out));
    EXPECT_FLOAT_EQ(out[0] * out[0] + out[1] * out[1] + out[2] * out[2], 1.0f);
    EXPECT_FALSE(s.mocap_value2_s(9, 1, 0.5, out)) << "native data has no scale";
    EXPECT_FALSE(s.mocap_node(10, 1, 0, out));
    EXPECT_FALSE(trax_source_service.mocap_channel_exists(10));
    delete m;
    EXPECT_FALSE(trax_source_service.mocap_channel_exists(9));
}

}  // namespace
