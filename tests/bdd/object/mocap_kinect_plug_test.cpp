// The Kinect skeletons' write hook as the start plugs it: joints reach a
// motion-capture module as its live points, wrapped around a module with
// fewer nodes than joints, with the segment pairs they come with; no target
// receives nothing; a capture thread writing while the view thread updates
// and reads hands over whole skeletons only.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bdd/object/bdd_mocap.h"
#include "capture/kinect_skeleton.h"
#include "object/object_model_fixture.h"

namespace {

class MocapKinectPlug : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        mocap_kinect_plug();
        ASSERT_NE(kinect_mocap_service.write, nullptr);
    }
    void TearDown() override
    {
        kinect_mocap_service = {};
        object_model_test::TearDown();
    }
    c_bdd_mocap* made(INT32 frames, INT32 nodes)
    {
        c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
        EXPECT_NE(m, nullptr);
        m->nb_frame = frames;
        m->nb_node = nodes;
        m->update();
        return m;
    }
};

}  // namespace

TEST_F(MocapKinectPlug, JointsWrapAroundTheNodes)
{
    c_bdd_mocap* m = made(4, 3);
    const FLOAT32 joints[5][3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    kinect_mocap_service.write(m, joints, 5, nullptr, 0);
    EXPECT_FALSE(m->has_data) << "the joints wait for the view thread's update";
    m->update();
    EXPECT_TRUE(m->has_data);
    const FLOAT32* newest = m->buffers.data() + 2 * m->floats_per_frame;
    // Joints 4 and 5 come round to nodes 1 and 2; node 3 keeps joint 3.
    EXPECT_FLOAT_EQ(newest[0], 4.0f);
    EXPECT_FLOAT_EQ(newest[m->stride], 5.0f);
    EXPECT_FLOAT_EQ(newest[2 * m->stride], 3.0f);
    // The previous values are the ones the wrap replaced.
    const FLOAT32* previous = m->buffers.data() + m->floats_per_frame;
    EXPECT_FLOAT_EQ(previous[0], 1.0f);
    FLOAT32 p[3];
    ASSERT_TRUE(m->get_node_point(2, p));
    EXPECT_FLOAT_EQ(p[0], 5.0f) << "the current frame shows the newest joints";
    // No target: ignored.
    kinect_mocap_service.write(nullptr, joints, 5, nullptr, 0);
    delete m;
}

TEST_F(MocapKinectPlug, TheKinectV2TargetReceivesTheSegmentPairs)
{
    c_bdd_mocap* m = made(4, 25);
    EXPECT_EQ(m->get_segment_nb(), 19) << "native data starts with its own table";
    FLOAT32 joints[25][3];
    for (INT32 j = 0; j < 25; j++) {
        joints[j][0] = static_cast<FLOAT32>(j);
        joints[j][1] = static_cast<FLOAT32>(j % 5);
        joints[j][2] = 0;
    }
    kinect_mocap_service.write(m, joints, 25, k2_segments, K2_SEGMENT_NB);
    EXPECT_EQ(m->get_segment_nb(), 19) << "the table waits for the update too";
    m->update();
    ASSERT_EQ(m->get_segment_nb(), K2_SEGMENT_NB);
    for (INT32 k = 0; k < K2_SEGMENT_NB; k++) {
        EXPECT_EQ(m->segments.pairs[k][0], k2_segments[k][0]) << "pair " << k;
        EXPECT_EQ(m->segments.pairs[k][1], k2_segments[k][1]) << "pair " << k;
    }
    // Segment 1 joins joints 3 and 4 (1-based): the module draws and emits
    // from the joints it received.
    FLOAT32 a[3], b[3];
    m->get_segment(a, b, 1);
    EXPECT_FLOAT_EQ(a[0], 2.0f);
    EXPECT_FLOAT_EQ(b[0], 3.0f);
    // A file-fed module keeps its own table and ignores the joints.
    m->from = 1;
    m->update();
    kinect_mocap_service.write(m, joints, 3, k2_segments, 2);
    m->from = 0;
    m->update();
    EXPECT_EQ(m->get_segment_nb(), K2_SEGMENT_NB);
    delete m;
}

TEST_F(MocapKinectPlug, ACaptureThreadHandsOverWholeSkeletons)
{
    // The capture thread writes skeleton i with every joint at x = i while
    // the view thread updates and reads: each frame shown has all its
    // nodes from one skeleton, and the skeletons come in order.
    constexpr INT32 NODES = 25;
    c_bdd_mocap* m = made(64, NODES);
    std::atomic<bool> stop{false};
    std::atomic<INT32> written{0};
    std::thread capture([&] {
        FLOAT32 joints[NODES][3] = {};
        for (INT32 i = 1; !stop.load(); i++) {
            for (auto& j : joints)
                j[0] = static_cast<FLOAT32>(i);
            kinect_mocap_service.write(m, joints, NODES, k2_segments, K2_SEGMENT_NB);
            written.store(i);
            std::this_thread::yield();
        }
    });
    FLOAT32 last = 0;
    INT32 torn = 0, backwards = 0, shown = 0;
    while (written.load() < 2000 || shown < 200) {
        m->update();
        FLOAT32 first[3];
        if (!m->get_node_point(1, first))
            continue;
        shown++;
        for (INT32 n = 2; n <= NODES; n++) {
            FLOAT32 p[3];
            m->get_point(p, n - 1);
            torn += p[0] != first[0];
        }
        backwards += first[0] < last;
        last = first[0];
    }
    stop.store(true);
    capture.join();
    EXPECT_EQ(torn, 0) << "a frame mixed two skeletons";
    EXPECT_EQ(backwards, 0);
    EXPECT_GT(last, 0.0f);
    EXPECT_EQ(m->get_segment_nb(), K2_SEGMENT_NB);
    delete m;
}
