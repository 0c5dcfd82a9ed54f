// The motion-capture module: its table, the channel table, live points
// recorded into the ring, playback by phase, the origin shift, the readers
// at a time and the node transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print_probe.h"
#include "bdd/object/bdd_mocap.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

// After the object model: the test context brings the X headers.
#include "gol/core/gl_dispatch.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gol_stack.h"

namespace {

class Mocap : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_clock = clock_time;
        saved_origin = time_origin;
        saved_reset = clock_reset_time;
    }
    void TearDown() override
    {
        clock_time = saved_clock;
        time_origin = saved_origin;
        clock_reset_time = saved_reset;
        object_model_test::TearDown();
    }
    // A native module of `frames` frames and `nodes` nodes, given frames
    // recorded: node n (1-based) of recorded frame i at (i, n, 0) with each
    // frame's x times step_x.
    c_bdd_mocap* made(INT32 frames, INT32 nodes, INT32 recorded, FLOAT32 step_x = 1)
    {
        c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
        EXPECT_NE(m, nullptr);
        m->nb_frame = frames;
        m->nb_node = nodes;
        m->update();
        for (INT32 i = 0; i < recorded; i++) {
            for (INT32 n = 1; n <= nodes; n++) {
                const FLOAT32 p[3] = {static_cast<FLOAT32>(i) * step_x, static_cast<FLOAT32>(n), 0};
                m->set_live_point(n, p);
            }
            m->update();
        }
        return m;
    }
    FLOAT64 saved_clock = 0, saved_origin = 0, saved_reset = 0;
};

void expect_point(const FLOAT32* p, FLOAT32 x, FLOAT32 y, FLOAT32 z, const std::string& what)
{
    EXPECT_NEAR(p[0], x, 1e-4) << what;
    EXPECT_NEAR(p[1], y, 1e-4) << what;
    EXPECT_NEAR(p[2], z, 1e-4) << what;
}

TEST_F(Mocap, TableAndStart)
{
    c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->_params.nb, c_bdd_mocap::PARAM_NB);
    const struct {
        INT32 row;
        const char* name;
    } rows[] = {{3, "use_gypsy"},   {5, "channel_id"},          {19, "frame_in"},       {26, "phase"},
                {27, "loop"},       {36, "origin_on_node_id"},  {45, "interpolate"},    {68, "only_hands_for_other"},
                {70, "net_send"},   {71, "net_channel"}};
    for (const auto& r : rows)
        EXPECT_STREQ(m->_params.get_param(r.row)->get_name(), r.name) << "row " << r.row;
    EXPECT_EQ(m->channel, 1);
    EXPECT_EQ(m->frame_by_sec_source, 25.0f);
    EXPECT_EQ(m->nb_node, 1);
    EXPECT_EQ(m->nb_frame, 256);
    EXPECT_TRUE(m->sequences[0].loop);
    // Without data: (0, 0, 0), no reader answers, zero axes.
    FLOAT32 p[3] = {7, 7, 7}, x[3] = {5, 5, 5}, y[3], z[3];
    EXPECT_TRUE(m->get_point(p, 0));
    expect_point(p, 0, 0, 0, "no data");
    p[0] = 7;
    EXPECT_FALSE(m->get_point_s(p, 1, 0.5f));
    EXPECT_EQ(p[0], 7.0f);
    m->get_point_axes(x, y, z, 1);
    expect_point(x, 0, 0, 0, "axes without data");
    EXPECT_EQ(m->get_node_path_length(1), 0.0f);
    delete m;
}

// A new module holds its node bank, whatever data it comes to hold: a
// child of 32 entries labelled "Mocap node".
TEST_F(Mocap, TheConstructorMakesTheNodeBankAsAChild)
{
    c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->node_bank, nullptr);
    EXPECT_EQ(m->node_bank->_root, m);
    EXPECT_EQ(m->node_bank->nb, 32);
    ASSERT_NE(m->node_bank->_name_ui, nullptr);
    EXPECT_STREQ(m->node_bank->_name_ui->c_str(), "Mocap node");
    // Native data keeps it.
    m->update();
    EXPECT_EQ(m->node_bank->_root, m);
    // The module's delete takes its bank with it: nothing is left under it
    // to be said.
    const UINT32 bank_id = m->node_bank->_id;
    print_probe probe;
    delete m;
    EXPECT_EQ(obj_table_get_id(bank_id), nullptr);
    EXPECT_FALSE(probe.has("destructing object with non empty _branch"));
}

// The clock step: a clock that went back restarts the playback, the step
// counted from the clock's last reset, not from its origin; the first
// update counts so too.
TEST_F(Mocap, AClockGoneBackPlaysOnFromItsReset)
{
    c_bdd_mocap* m = made(10, 1, 10);
    m->playing = true;
    time_origin = 1;
    struct clock_case {
        const char* name;
        FLOAT64 time, reset;
        FLOAT32 phase;  // 25 frames a second over 10 used frames
    } const cases[] = {
        {"forward", 30.2, 0, -1},
        {"gone back, reset at 4", 4.2, 4.0, 0.5},
        {"on from there", 4.28, 4.0, 0.7},
        {"gone back before the reset", 3.5, 4.0, 0.0},
    };
    for (const clock_case& c : cases) {
        clock_time = c.time;
        clock_reset_time = c.reset;
        m->update();
        if (c.phase >= 0) {
            EXPECT_NEAR(m->phase, c.phase, 1e-4) << c.name;
        }
    }
    delete m;
}

TEST_F(Mocap, ChannelTableLastUpdatedWinsAndDestroyedLeaves)
{
    c_bdd_mocap* a = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    c_bdd_mocap* b = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    a->channel = b->channel = 7;
    a->update();
    b->update();
    EXPECT_EQ(c_bdd_mocap::get_channel(7), b);
    a->update();
    EXPECT_EQ(c_bdd_mocap::get_channel(7), a);
    delete a;
    EXPECT_EQ(c_bdd_mocap::get_channel(7), nullptr);
    b->channel = 0;
    b->update();
    EXPECT_EQ(c_bdd_mocap::get_channel(7), nullptr);
    delete b;
}

TEST_F(Mocap, LivePointsWrapAndRecordOneFrame)
{
    c_bdd_mocap* m = made(8, 3, 0);
    const FLOAT32 first[3] = {1, 2, 3}, second[3] = {4, 5, 6}, last[3] = {9, 9, 9}, wrapped[3] = {-1, -1, -1};
    m->set_live_point(1, first);
    m->set_live_point(1, second);
    m->set_live_point(0, last);     // node 0 is the last node
    m->set_live_point(4, wrapped);  // node count + 1 is the first
    EXPECT_FALSE(m->new_live_frame) << "the points wait for the update";
    EXPECT_FALSE(m->has_data);
    m->update();
    const FLOAT32* previous = m->buffers.data() + m->floats_per_frame;
    const FLOAT32* newest = previous + m->floats_per_frame;
    expect_point(previous, 4, 5, 6, "previous live frame of node 1");
    expect_point(newest, -1, -1, -1, "newest of node 1");
    expect_point(newest + 2 * m->stride, 9, 9, 9, "newest of node 3");
    EXPECT_TRUE(m->has_data);
    EXPECT_EQ(m->filled, 1);
    EXPECT_EQ(m->sequences[0].frames, 1);
    m->update();
    EXPECT_EQ(m->filled, 1) << "no new point, no new frame";
    // A file-fed module ignores live points (as its last update saw it).
    m->from = 1;
    m->update();
    m->set_live_point(1, first);
    m->from = 0;
    m->update();
    EXPECT_EQ(m->filled, 1) << "the point written while fed by a file is dropped";
    delete m;
}

TEST_F(Mocap, RingKeepsTheNewestFramesAndPathLengths)
{
    // 5 frames after 8 recorded: write index 3, position 0 is frame 3, the
    // oldest remaining (recorded fourth, x 3).
    c_bdd_mocap* m = made(5, 2, 8);
    EXPECT_EQ(m->filled, 5);
    EXPECT_EQ(m->write_index, 3);
    EXPECT_EQ(m->sequences[0].frames, 5);
    EXPECT_EQ(m->frame_of_position(0), 3);
    EXPECT_EQ(m->store[static_cast<size_t>(3 * m->floats_per_frame)], 3.0f);
    // The first two frames give 0, then each adds its step of 1: 6 after 8.
    EXPECT_NEAR(m->get_node_path_length(1), 6.0f, 1e-5);
    EXPECT_NEAR(m->get_node_path_length(99), 6.0f, 1e-5) << "clamped to the last node";
    m->clear_data_trig = true;
    m->update();
    EXPECT_FALSE(m->has_data);
    EXPECT_EQ(m->get_node_path_length(1), 0.0f);
    delete m;
}

TEST_F(Mocap, ClearingTheDataForgetsTheBoundNodes)
{
    c_bdd_mocap* m = made(4, 3, 2);
    m->bind_table = {3, 0, 5};
    m->bound = {1, 0, 1};
    m->clear_data_trig = true;
    m->update();
    EXPECT_FALSE(m->clear_data_trig);
    EXPECT_EQ(m->bind_table, std::vector<INT32>(3, 0));
    EXPECT_EQ(m->bound, std::vector<UINT8>(3, 0));
    delete m;
}

TEST_F(Mocap, MotionDataWithASkeletonDropsTheReferenceTrigger)
{
    struct row {
        INT32 kind;
        bool skeleton, trig_after;
    };
    const row rows[] = {{c_bdd_mocap::Kind_bvh, true, false},
                        {c_bdd_mocap::Kind_bvh, false, true},
                        {c_bdd_mocap::Kind_native, true, true}};
    for (const row& r : rows) {
        const std::string what = "kind " + std::to_string(r.kind) + (r.skeleton ? " with" : " without") + " skeleton";
        c_bdd_mocap* m = made(4, 2, 0);
        m->kind = r.kind;
        if (r.skeleton)
            m->gypsy_skel = new c_obj();
        m->reference_trig = true;
        m->live = true;
        m->update();
        EXPECT_EQ(m->reference_trig, r.trig_after) << what;
        EXPECT_EQ(m->live, r.kind != c_bdd_mocap::Kind_bvh) << what;
        delete m;
    }
}

TEST_F(Mocap, PausedPhaseSelectsAndSnaps)
{
    struct phase_case {
        FLOAT32 phase;
        INT32 frame_in;
        FLOAT32 frame_cur;
    };
    // 12 frames recorded, cut so that 10 are used.
    const phase_case cases[] = {{-0.25f, 0, 7}, {2.5f, 0, 5}, {0.37f, 0, 3}, {0.37f, 2, 5}};
    for (const phase_case& c : cases) {
        c_bdd_mocap* m = made(12, 1, 12);
        m->seq->frame_in = c.frame_in;
        m->seq->frame_out = 12 - 10 - c.frame_in;
        m->phase = c.phase;
        m->update();
        EXPECT_EQ(m->seq->used, 10);
        // -0.25: three quarters of the used frames; 2.5: the middle.
        const FLOAT32 expected = c.frame_cur;
        EXPECT_EQ(m->frame_cur, expected) << c.phase;
        FLOAT32 p[3];
        ASSERT_TRUE(m->get_node_point(1, p));
        EXPECT_EQ(p[0], expected) << "the current frame is the frame played, phase " << c.phase;
        // Unchanged, the phase snaps to the start of its frame.
        m->update();
        EXPECT_NEAR(m->phase, (expected - static_cast<FLOAT32>(c.frame_in)) / 10.f, 1e-6) << c.phase;
        delete m;
    }
}

TEST_F(Mocap, PlayingAdvancesWithTheClockAndTimeFactorZeroStands)
{
    c_bdd_mocap* m = made(10, 1, 10);
    m->playing = true;
    m->phase = 0;
    m->update();
    clock_time += 0.2;
    m->update();
    // 25 frames a second over 10 used frames: 0.2 s is half a pass.
    EXPECT_NEAR(m->phase, 0.5f, 1e-4);
    EXPECT_EQ(m->frame_cur, 5.0f);
    m->time_factor = 0;
    clock_time += 0.2;
    m->update();
    EXPECT_EQ(m->frame_by_sec, 0.0f);
    EXPECT_NEAR(m->phase, 0.5f, 1e-4);
    m->restart_trig = true;
    m->update();
    EXPECT_EQ(m->phase, 0.0f);
    EXPECT_FALSE(m->restart_trig);
    delete m;
}

TEST_F(Mocap, OriginOnNodeBringsTheReferenceToTheOrigin)
{
    c_bdd_mocap* m = made(4, 3, 4);
    m->origin_on_node_factor = 1;
    m->origin_on_node_id = 2;
    m->phase = 0.5f;
    m->update();
    FLOAT32 p[3], q[3];
    ASSERT_TRUE(m->get_node_point(2, p));
    expect_point(p, 0, 0, 0, "reference node");
    ASSERT_TRUE(m->get_node_point(1, q));
    expect_point(q, 0, -1, 0, "node 1 shifted with it");
    // A reference beyond the nodes is node 1; weight 0 keeps an axis.
    m->origin_on_node_id = 99;
    m->origin_on_node[1] = 0;
    m->update();
    ASSERT_TRUE(m->get_node_point(1, q));
    expect_point(q, 0, 1, 0, "node 1 keeps y");
    delete m;
}

TEST_F(Mocap, OriginAndScaleFollowTheGlobalSize)
{
    struct row {
        FLOAT32 global, origin_x, factor;
    };
    const row rows[] = {{1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {0.5f, 3, 2}};
    // The hook is put back however the case ends.
    struct hook_guard {
        FLOAT32 (*saved)() = bdd_layer_service.global_size;
        ~hook_guard() { bdd_layer_service.global_size = saved; }
    } guard;
    static FLOAT32 global = 1;
    bdd_layer_service.global_size = [] { return global; };
    c_bdd_mocap* m = made(4, 3, 4);
    m->phase = 0.5f;
    global = 1;
    m->update();
    FLOAT32 raw[3];
    ASSERT_TRUE(m->get_node_point(2, raw));
    for (const row& r : rows) {
        const std::string what = "global " + std::to_string(r.global) + " origin " + std::to_string(r.origin_x);
        global = r.global;
        m->origin[0] = r.origin_x;
        m->tra_scale_factor = r.factor;
        m->update();
        FLOAT32 p[3];
        ASSERT_TRUE(m->get_node_point(2, p)) << what;
        expect_point(p, raw[0] * r.global * r.factor + r.global * r.origin_x, raw[1] * r.global * r.factor,
                     raw[2] * r.global * r.factor, what);
        // The readers at a time use the same vectors.
        FLOAT32 q[3];
        ASSERT_TRUE(m->get_point_s(q, 2, 0.5f)) << what;
        EXPECT_NEAR(q[1], raw[1] * r.global * r.factor, 1e-4) << what;
    }
    delete m;
}

TEST_F(Mocap, ReadersAtATime)
{
    c_bdd_mocap* m = made(8, 2, 8);
    m->update();
    FLOAT32 a[3], b[3], c[3];
    ASSERT_TRUE(m->get_point_s(a, 1, 1.25f));
    ASSERT_TRUE(m->get_point_s(b, 1, 0.25f));
    ASSERT_TRUE(m->get_point_s(c, 1, -0.75f));
    expect_point(a, 2, 1, 0, "s 1.25");
    expect_point(b, 2, 1, 0, "s 0.25");
    expect_point(c, 2, 1, 0, "s -0.75");
    // Halfway past the last used frame: toward the first with loop on, the
    // frame before the last with loop off.
    m->get_point_s(a, 1, 7.5f / 8.f);
    expect_point(a, 3.5f, 1, 0, "loop on");
    m->seq->loop = false;
    m->get_point_s(a, 1, 7.5f / 8.f);
    expect_point(a, 6, 1, 0, "loop off");
    m->seq->loop = true;
    // Along +x: one unit above, one unit toward -z.
    FLOAT32 t[3];
    ASSERT_TRUE(m->get_point_tangent_s(a, t, 1, 0.25f));
    expect_point(t, 1, 0, 0, "tangent");
    const FLOAT32 up[3] = {0.25f, 1, 0}, side[3] = {0.25f, 0, 1};
    ASSERT_TRUE(m->coor_to_world(b, 1, up));
    expect_point(b, 2, 2, 0, "one unit above");
    ASSERT_TRUE(m->coor_to_world(c, 1, side));
    expect_point(c, 2, 1, -1, "one unit toward -z");
    // The same two in one array, written over the path coordinates they
    // were read from; a count of 0 writes nothing.
    FLOAT32 pair[6] = {up[0], up[1], up[2], side[0], side[1], side[2]};
    m->get_path_points(pair, 1, pair, 2);
    expect_point(pair, 2, 2, 0, "first of the array");
    expect_point(pair + 3, 2, 1, -1, "second of the array");
    FLOAT32 kept[3] = {9, 9, 9};
    m->get_path_points(kept, 1, up, 0);
    expect_point(kept, 9, 9, 9, "no point");
    // The latest motion of a node moving along +x (loop off: B is the
    // frame before the newest).
    m->seq->loop = false;
    ASSERT_TRUE(m->get_point_cur(1, a));
    expect_point(a, 1, 0, 0, "latest motion");
    delete m;

    // A node that stands still has no tangent; a vertical path has side x
    // and normal z.
    c_bdd_mocap* still = made(4, 1, 4, 0);
    ASSERT_TRUE(still->get_point_tangent_s(a, t, 1, 0.5f));
    expect_point(t, 0, 0, 0, "standing node");
    // Its normal is z; the output may be the (s, u, v) it reads.
    ASSERT_TRUE(still->get_point_s(a, 1, 0.5f));
    FLOAT32 in_place[3] = {0.5f, 2, 0};
    ASSERT_TRUE(still->coor_to_world(in_place, 1, in_place));
    expect_point(in_place, a[0], a[1], a[2] + 2, "in place");
    delete still;
}

TEST_F(Mocap, NodeTransformTranslatesNativeData)
{
    c_bdd_mocap* m = made(4, 1, 4);
    m->phase = 0.75f;
    m->update();
    FLOAT32 mat[16];
    m->node_matrix(1, mat);
    EXPECT_EQ(mat[12], 3.0f);
    EXPECT_EQ(mat[13], 1.0f);
    EXPECT_EQ(mat[0], 1.0f);
    FLOAT32 x[3], y[3], z[3];
    m->get_point_axes(x, y, z, 1);
    expect_point(x, 0, 0, 0, "native data has no matrix channel");
    // All switches off: identity.
    m->use_tra = false;
    m->update();
    m->node_matrix(1, mat);
    EXPECT_EQ(mat[12], 0.0f);
    delete m;
}

// A layer on a node number outside the nodes is placed on node 1 (the GL
// matrix and its mirror alike).
TEST_F(Mocap, ANodeOutsideTheNodesStandsForNodeOne)
{
    gl_test_context ctx{16, 16};
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_mocap* m = made(4, 2, 4);
    m->phase = 0.75f;
    m->update();
    FLOAT32 one[16];
    m->node_matrix(1, one);
    ASSERT_NE(one[12], 0.0f);
    FLOAT32* const saved = GOL::matrix_cur;
    for (const INT32 n : {0, -3, 3, 1000}) {
        FLOAT32 mirror[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        GOL::matrix_cur = mirror;
        qgl::glMatrixMode(GL_MODELVIEW);
        qgl::glLoadIdentity();
        m->mult_matrix_point(n);
        FLOAT32 gl[16];
        qgl::glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        for (INT32 k = 0; k < 16; k++) {
            EXPECT_FLOAT_EQ(mirror[k], one[k]) << n << " " << k;
            EXPECT_FLOAT_EQ(gl[k], one[k]) << n << " " << k;
        }
    }
    GOL::matrix_cur = saved;
    delete m;
}

TEST_F(Mocap, AMotionFileItCannotReadIsSaidOnce)
{
    c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    m->mocap_filename = "walk.trc";
    testing::internal::CaptureStdout();
    m->update();
    m->update();
    const std::string out = testing::internal::GetCapturedStdout();
    size_t count = 0;
    for (size_t at = out.find("Could not read MoCap data walk.trc."); at != std::string::npos;
         at = out.find("Could not read MoCap data walk.trc.", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << out;
    EXPECT_NE(out.find("Can't read walk.trc file."), std::string::npos) << out;
    EXPECT_TRUE(m->loaded);
    EXPECT_FALSE(m->has_data);
    delete m;
}

TEST_F(Mocap, NodeTransformTakesTheOrientationRows)
{
    // A record of translation and a rotation matrix: a quarter turn about z
    // (rows (0, 1, 0), (-1, 0, 0), (0, 0, 1)) at (1, 2, 3).
    c_bdd_mocap* m = made(2, 1, 0);
    m->off_tra = 0;
    m->off_mat = 3;
    m->channel_count = 12;
    m->stride = 13;
    m->alloc_frames(2, 1);
    const FLOAT32 record[12] = {1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1};
    std::copy(record, record + 12, m->buffers.begin());
    m->has_data = true;
    m->eff_tra = m->eff_rot = true;
    FLOAT32 x[3], y[3], z[3], mat[16];
    m->get_point_axes(x, y, z, 1);
    expect_point(x, 0, 1, 0, "row 1");
    expect_point(y, -1, 0, 0, "row 2");
    m->node_matrix(1, mat);
    const FLOAT32 expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (INT32 i = 0; i < 16; i++)
        EXPECT_NEAR(mat[i], expected[i], 1e-6) << i;
    m->eff_rot = false;
    m->node_matrix(1, mat);
    EXPECT_EQ(mat[1], 0.0f) << "rotation switched off";
    m->get_point_axes(x, y, z, 2);
    expect_point(x, 0, 0, 0, "outside the nodes");
    delete m;
}

}  // namespace

namespace {

struct sized_copy_seen {
    INT32 calls = 0;
    FLOAT32 sizes[3] = {0, 0, 0};
    INT32 axis = -1;
};
sized_copy_seen mocap_copy;
INT32 mocap_node_render = 1;

}  // namespace

TEST_F(Mocap, ALayersMultipleNodeThatDrawsCopiesIsCompiledAtEachUpdate)
{
    gl_test_context ctx{16, 16};
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    if (c_bdd::g.ring_base == 0)
        c_bdd::c_init();
    ASSERT_NE(c_bdd::g.ring_base, 0u);
    const bdd_multiple_services saved = bdd_multiple_service;
    static INT32 node_word = 0;
    bdd_multiple_service = {};
    bdd_multiple_service.node = [] { return static_cast<void*>(&node_word); };
    bdd_multiple_service.render = [](void*) { return mocap_node_render; };
    bdd_multiple_service.sizes = [](void*, FLOAT32* s, INT32* axis) {
        s[0] = 2;
        s[1] = 3;
        s[2] = 4;
        *axis = 1;
    };
    bdd_multiple_service.instance_sized = [](void*, const FLOAT32* s, INT32 axis) {
        mocap_copy.calls++;
        std::copy(s, s + 3, mocap_copy.sizes);
        mocap_copy.axis = axis;
    };
    mocap_copy = {};
    mocap_node_render = 1;
    c_bdd_mocap* m = made(4, 2, 4);
    const INT32 after_made = mocap_copy.calls;
    m->display_list = 0;
    m->update();
    EXPECT_EQ(mocap_copy.calls, after_made + 1);
    EXPECT_NE(m->display_list, 0u);
    EXPECT_EQ(mocap_copy.sizes[0], 2.0f);
    EXPECT_EQ(mocap_copy.sizes[1], 3.0f);
    EXPECT_EQ(mocap_copy.sizes[2], 4.0f);
    EXPECT_EQ(mocap_copy.axis, 1);
    // A node drawing its children as they are compiles nothing.
    mocap_node_render = 0;
    m->update();
    EXPECT_EQ(mocap_copy.calls, after_made + 1);
    delete m;
    bdd_multiple_service = saved;
}

TEST_F(Mocap, EmittersTakePointsAlongTheSegmentsThroughTheModuleOperations)
{
    // 3 frames recorded of 2 nodes, frame k with node n at (k, n, 0), one
    // segment from node 1 to node 2, 25 frames a second: a point is
    // (k, 1 + u, 0) for a fraction u, at the frame of the time.
    enum op { Point, PointVelocity, PointSpeed };
    struct row {
        const char* what;
        INT32 recorded;
        op call;
        FLOAT32 time;
        bool answer;
        FLOAT32 x, vx;
    };
    const row rows[] = {
        {"point at half a frame", 3, Point, 0.02f, true, 0, 0},
        {"point in the second frame", 3, Point, 0.06f, true, 1, 0},
        {"point and velocity", 3, PointVelocity, 0.02f, true, 0, 25},
        // The current frame (1) is 0.04 s in; the offset adds half a frame.
        {"point and speed from the current frame", 3, PointSpeed, 0.02f, true, 1, 25},
        {"one frame recorded: a point", 1, Point, 0, true, 0, 0},
        {"one frame recorded: no velocity", 1, PointVelocity, 0, false, 0, 0},
        {"one frame recorded: no speed", 1, PointSpeed, 0, false, 0, 0},
        {"no data: no point", 0, Point, 0, false, 0, 0},
        {"no data: no velocity", 0, PointVelocity, 0, false, 0, 0},
        {"no data: no speed", 0, PointSpeed, 0, false, 0, 0},
    };
    for (const row& r : rows) {
        c_bdd_mocap* m = made(8, 2, r.recorded);
        const INT32 pair[2] = {1, 2};
        m->segments.set_pairs(1, pair);
        m->compute_segment_lengths();
        m->frame_cur = 1;
        // As an emitter sees it: any module.
        c_bdd* source = m;
        FLOAT32 p[3] = {7, 7, 7}, v[3] = {7, 7, 7};
        bool answer = false;
        if (r.call == Point) {
            answer = source->get_random_point(p, r.time);
            v[0] = v[1] = v[2] = 0;
        } else if (r.call == PointVelocity) {
            answer = source->get_random_point_and_velocity(p, v, r.time);
        } else {
            answer = source->get_random_point_and_speed(p, v, r.time);
        }
        EXPECT_EQ(answer, r.answer) << r.what;
        if (r.answer) {
            EXPECT_NEAR(p[0], r.x, 1e-5) << r.what;
            EXPECT_GE(p[1], 1.f) << r.what;
            EXPECT_LE(p[1], 2.f) << r.what;
            EXPECT_EQ(p[2], 0.f) << r.what;
        } else {
            expect_point(p, 0, 0, 0, r.what);
        }
        expect_point(v, r.vx, 0, 0, std::string(r.what) + ": velocity");
        delete m;
    }
}

TEST_F(Mocap, LiveCurrentFrameIsThePreviousLiveFrameUnlessInterpolated)
{
    // Node 1 written at x 1, then at x 2: the previous live frame holds 1,
    // the newest 2.
    struct row {
        const char* what;
        INT32 kind;
        bool interpolate, skeleton;
        FLOAT32 x;
    };
    const row rows[] = {
        {"not interpolated", c_bdd_mocap::Kind_native, false, false, 1},
        {"interpolated", c_bdd_mocap::Kind_native, true, false, 2},
        {"suit skeleton, not interpolated", c_bdd_mocap::Kind_native, false, true, 2},
        {"suit skeleton, interpolated", c_bdd_mocap::Kind_native, true, true, 2},
        {"markers, not interpolated", c_bdd_mocap::Kind_trc, false, false, 1},
        {"markers, interpolated", c_bdd_mocap::Kind_trc, true, false, 2},
    };
    for (const row& r : rows) {
        c_bdd_mocap* m = made(8, 1, 0);
        m->live = true;
        m->interpolate = r.interpolate;
        m->kind = r.kind;
        if (r.skeleton)
            m->gypsy_skel = new c_obj();
        const FLOAT32 first[3] = {1, 0, 0}, second[3] = {2, 0, 0};
        m->set_live_point(1, first);
        m->update();
        m->set_live_point(1, second);
        m->update();
        const FLOAT32* previous = m->buffers.data() + m->floats_per_frame;
        expect_point(previous, 1, 0, 0, std::string(r.what) + ": previous live frame");
        expect_point(previous + m->floats_per_frame, 2, 0, 0, std::string(r.what) + ": newest live frame");
        FLOAT32 p[3] = {0, 0, 0};
        m->get_point(p, 0);
        expect_point(p, r.x, 0, 0, r.what);
        delete m;
    }
}

TEST_F(Mocap, AStoreAskedWithoutALayoutIsRefusedAndNothingChanges)
{
    // A stride of 0 (no layout yet): the allocation fails at once, the
    // store and the sizes as they were.
    c_bdd_mocap* m = made(8, 2, 3);
    ASSERT_TRUE(m->has_data);
    const size_t floats = m->store.size();
    m->stride = 0;
    EXPECT_FALSE(m->alloc_frames(4, 3));
    EXPECT_EQ(m->frames, 8);
    EXPECT_EQ(m->node_nb, 2);
    EXPECT_EQ(m->store.size(), floats);
    EXPECT_TRUE(m->has_data);
    delete m;
}

TEST_F(Mocap, FreeingTheDataLeavesNoFramesTillTheNextUpdate)
{
    c_bdd_mocap* m = made(8, 2, 3);
    ASSERT_TRUE(m->has_data);
    m->bind_table = {4, 5};
    m->bound = {1, 1};
    static_cast<c_bdd*>(m)->dealloc();
    EXPECT_TRUE(m->store.empty());
    EXPECT_TRUE(m->buffers.empty());
    EXPECT_TRUE(m->path_lengths.empty());
    EXPECT_TRUE(m->bind_table.empty());
    EXPECT_TRUE(m->bound.empty());
    EXPECT_FALSE(m->has_data);
    EXPECT_EQ(m->filled, 0);
    FLOAT32 p[3] = {7, 7, 7};
    m->get_point(p, 0);
    expect_point(p, 0, 0, 0, "no point once freed");
    // The next update makes the store asked for again, empty.
    m->update();
    EXPECT_EQ(m->frames, 8);
    EXPECT_EQ(m->get_point_nb(), 2);
    EXPECT_EQ(m->store.size(), static_cast<size_t>(8 * m->floats_per_frame));
    EXPECT_FALSE(m->has_data);
    delete m;
}
