// The Kinect skeletons' write hook as the start plugs it: joints reach a
// motion-capture module as its live points, wrapped around a module with
// fewer nodes than joints; no target receives nothing.
#include <gtest/gtest.h>

#include "bdd/object/bdd_mocap.h"
#include "capture/kinect_skeleton.h"
#include "object/object_model_fixture.h"

namespace {

class MocapKinectPlug : public object_model_test {
protected:
    void TearDown() override
    {
        kinect_mocap_service = {};
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(MocapKinectPlug, JointsWrapAroundTheNodes)
{
    mocap_kinect_plug();
    ASSERT_NE(kinect_mocap_service.write, nullptr);
    c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    ASSERT_NE(m, nullptr);
    m->nb_frame = 4;
    m->nb_node = 3;
    m->update();
    const FLOAT32 joints[5][3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    kinect_mocap_service.write(m, joints, 5, nullptr, 0);
    const FLOAT32* newest = m->buffers.data() + 2 * m->floats_per_frame;
    // Joints 4 and 5 come round to nodes 1 and 2; node 3 keeps joint 3.
    EXPECT_FLOAT_EQ(newest[0], 4.0f);
    EXPECT_FLOAT_EQ(newest[m->stride], 5.0f);
    EXPECT_FLOAT_EQ(newest[2 * m->stride], 3.0f);
    // The previous values are the ones the wrap replaced.
    const FLOAT32* previous = m->buffers.data() + m->floats_per_frame;
    EXPECT_FLOAT_EQ(previous[0], 1.0f);
    m->update();
    EXPECT_TRUE(m->has_data);
    // No target: ignored.
    kinect_mocap_service.write(nullptr, joints, 5, nullptr, 0);
    delete m;
}
