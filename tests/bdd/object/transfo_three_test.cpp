// The motion-capture transformation: its table, the frames built from three
// points for each kind and scaling, the axis that takes the segment, the
// points read from a channel (a node past the module's count, a channel out
// of range) and the degenerate segment.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bdd/object/bdd_mocap.h"
#include "bdd/object/transfo_three.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

using TransfoThree = object_model_test;

void expect_column(const c_transfo_three& t, INT32 k, FLOAT32 x, FLOAT32 y, FLOAT32 z, const std::string& what)
{
    EXPECT_NEAR(t.matrix[4 * k + 0], x, 1e-5) << what << " column " << k;
    EXPECT_NEAR(t.matrix[4 * k + 1], y, 1e-5) << what << " column " << k;
    EXPECT_NEAR(t.matrix[4 * k + 2], z, 1e-5) << what << " column " << k;
}

// Start (0,0,0), stop (2,0,0), inter 0.5.
void segment(c_transfo_three& t)
{
    t.stop[0] = 2;
    t.inter = 0.5f;
}

TEST_F(TransfoThree, TableAndStart)
{
    c_transfo_three* t = c_obj_ui::obj_new<c_transfo_three>(c_root::root);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(c_transfo_three::get_factory()->class_name.c_str(), "transfo_three");
    ASSERT_EQ(t->_params.nb, c_transfo_three::PARAM_NB);
    const char* names[] = {"active", "name_symbo", "type", "axe", "scale", "inter", "Mocap...", "start_channel",
                           "start_node", "stop_channel", "stop_node", "third_channel", "third_node", "Position...",
                           "start_x", "start_y", "start_z", "stop_x", "stop_y", "stop_z", "third_x", "third_y",
                           "third_z"};
    for (INT32 i = 0; i < c_transfo_three::PARAM_NB; i++)
        EXPECT_STREQ(t->_params.get_param(i)->get_name(), names[i]) << "row " << i;
    EXPECT_EQ(t->scale, c_transfo_three::Scale_uniform);
    EXPECT_EQ(t->type, 0);
    EXPECT_EQ(t->_active, 0);
    EXPECT_EQ(t->matrix[15], 1.0f);
    EXPECT_EQ(t->_params.get_param_by_name("scale")->get_value_as_double(), 1.0);
    delete t;
}

TEST_F(TransfoThree, SegmentAndNormalZ)
{
    c_transfo_three t;
    segment(t);
    t.type = c_transfo_three::Segment_normal_z;
    t.scale = c_transfo_three::Scale_none;
    t.compute();
    EXPECT_TRUE(t.to_apply);
    expect_column(t, 0, 1, 0, 0, "none");
    expect_column(t, 1, 0, 0, 1, "none");
    expect_column(t, 2, 0, -1, 0, "none");
    expect_column(t, 3, 1, 0, 0, "none");
    EXPECT_EQ(t.matrix[15], 1.0f);

    t.scale = c_transfo_three::Scale_uniform;
    t.compute();
    expect_column(t, 0, 2, 0, 0, "uniform");
    expect_column(t, 1, 0, 0, 2, "uniform");
    expect_column(t, 2, 0, -2, 0, "uniform");

    t.scale = c_transfo_three::Scale_axial;
    t.compute();
    expect_column(t, 0, 2, 0, 0, "axial");
    expect_column(t, 1, 0, 0, 1, "axial");
}

TEST_F(TransfoThree, AxeYTakesTheSegment)
{
    c_transfo_three t;
    segment(t);
    t.type = c_transfo_three::Segment_normal_z;
    t.scale = c_transfo_three::Scale_none;
    t.axe = 1;
    t.compute();
    // a = 1, b = 2, c = 0.
    expect_column(t, 1, 1, 0, 0, "axe Y");
    expect_column(t, 0, 0, -1, 0, "axe Y");
    expect_column(t, 2, 0, 0, 1, "axe Y");
}

TEST_F(TransfoThree, ThirdPointKinds)
{
    c_transfo_three t;
    segment(t);
    t.third[0] = 1;
    t.third[1] = 3;
    t.scale = c_transfo_three::Scale_none;
    t.type = c_transfo_three::Segment_center_to_third;
    t.compute();
    expect_column(t, 1, 0, 1, 0, "center to third");
    expect_column(t, 2, 0, 0, 1, "center to third");
    t.type = c_transfo_three::Segment_normal_third;
    t.compute();
    expect_column(t, 2, 0, 0, 1, "normal third");
    expect_column(t, 1, 0, 1, 0, "normal third");
}

TEST_F(TransfoThree, DegenerateSegment)
{
    c_transfo_three t;
    t.third[1] = 1;
    t.scale = c_transfo_three::Scale_none;
    t.type = c_transfo_three::Segment_normal_x;
    t.compute();
    expect_column(t, 0, 0, 0, 0, "normal x");
    expect_column(t, 1, 0, 0, 0, "normal x");
    expect_column(t, 2, 0, 0, 0, "normal x");
    t.type = c_transfo_three::Segment_center_to_third;
    t.compute();
    expect_column(t, 1, 0, 1, 0, "center to third");
    expect_column(t, 2, 0, 0, 0, "center to third");
}

TEST_F(TransfoThree, PointsFromChannels)
{
    c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->set_channel(5));
    c_transfo_three t;
    t.start[0] = 7;
    t.start[1] = 8;
    // A node past the module's node count: the point becomes the origin.
    t.start_channel = 5;
    t.start_node = 3;
    t.stop[0] = 4;
    // A channel of 0 and one above 128 with a node set: the points stay.
    t.stop_channel = 0;
    t.stop_node = 1;
    t.third[2] = 9;
    t.third_channel = 129;
    t.third_node = 1;
    t.compute();
    EXPECT_EQ(t.start[0], 0.0f);
    EXPECT_EQ(t.start[1], 0.0f);
    EXPECT_EQ(t.stop[0], 4.0f);
    EXPECT_EQ(t.third[2], 9.0f);
    // Rotation at start with a module whose orientation is unknown: zero axes
    // (scaled by the segment).
    t.type = c_transfo_three::Rotation_at_start;
    t.compute();
    expect_column(t, 0, 0, 0, 0, "rotation at start");
    // Without a module the columns keep their content.
    t.start_channel = 6;
    t.matrix[0] = 5;
    t.compute();
    EXPECT_EQ(t.matrix[0], 5.0f * 4.0f);
    delete m;
}

}  // namespace
