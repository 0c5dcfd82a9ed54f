// The primitive vertex buffers: growth that keeps contents and never
// shrinks, release, and the draw read back in feedback mode with the
// array path and the immediate path.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/prim_base.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"

#include "draw/feedback_capture.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

// Checks c_prim_base first as plain memory, then as a source of vertices read back from GL in
// feedback mode. Sizes are given in vertices, and the template argument is the number of floats in
// each. Drawing takes one of two paths according to the global GOL::vertex_call_avoid, which the
// fixture restores after each test because it outlives them.
TEST(PrimBase, GrowsKeepsAndNeverShrinks)
{
    c_prim_base<3> p;
    EXPECT_EQ(p.vertex, nullptr);
    ASSERT_TRUE(p.room(4));
    EXPECT_EQ(p.vertex_nb_max, 4u);
    for (int i = 0; i < 12; i++)
        p.vertex[i] = static_cast<float>(i);
    p.alloc_vertex_low(2);  // smaller: nothing happens
    EXPECT_EQ(p.vertex_nb_max, 4u);
    // Growth must carry over the 12 floats already written, so a caller can fill part of the
    // buffer and then ask for more room.
    ASSERT_TRUE(p.room(1000));
    EXPECT_EQ(p.vertex_nb_max, 1000u);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(p.vertex[i], static_cast<float>(i)) << i;
    // Vertex 2 starts at float 2 * 3 = 6; with two floats per vertex, as in q below, vertex 1
    // starts at float 2.
    EXPECT_EQ(p.at(2), p.vertex + 6);
    p.alloc_color_low(16);
    EXPECT_EQ(p.color_nb_max, 16u);
    ASSERT_NE(p.color, nullptr);
    p.dealloc_vertex();
    p.dealloc_color();
    EXPECT_EQ(p.vertex, nullptr);
    EXPECT_EQ(p.vertex_nb_max, 0u);
    EXPECT_EQ(p.color, nullptr);
    EXPECT_EQ(p.color_nb_max, 0u);

    c_prim_base<2> q;
    ASSERT_TRUE(q.room(3));
    EXPECT_EQ(q.at(1), q.vertex + 2);
}

TEST(PrimBase, ScratchBuffersExistBeforeUse)
{
    // The scratch buffers are shared by the whole program and other tests may have grown them, so
    // only a lower bound on their size can be expected.
    EXPECT_TRUE(prim_scratch_2d.room(8));
    EXPECT_TRUE(prim_scratch_3d.room(8));
    EXPECT_GE(prim_scratch_2d.vertex_nb_max, 8u);
}

class PrimBaseGl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An X server may reset when its last client leaves; this connection stays open between
        // one test's context and the next.
        static Display* keep = XOpenDisplay(nullptr);
        (void)keep;
    }
    gl_test_context ctx;
    // Read when the fixture is constructed, before the test body can change it.
    bool saved = GOL::vertex_call_avoid;
    void TearDown() override
    {
        GOL::vertex_call_avoid = saved;
        // The cached state describes the context that is about to go, and the next test starts
        // with a new one in GL's default state.
        GOL::state_cache = GOL::state_cache_rec();
    }
};

TEST_F(PrimBaseGl, BothPathsSendTheSameVerticesAndUvs)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // glDrawArrays sends no vertices while this array is disabled.
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    c_prim_base<3> p3;
    c_prim_base<2> p2;
    ASSERT_TRUE(p3.room(3));
    ASSERT_TRUE(p2.room(3));
    const float v3[9] = {1, 2, 3, -1, 0.5f, 0, 2, -2, -1};
    const float uv[6] = {0, 0, 1, 0, 0.5f, 1};
    for (int i = 0; i < 9; i++)
        p3.vertex[i] = v3[i];
    for (int i = 0; i < 3; i++) {
        p2.vertex[2 * i] = v3[3 * i];
        p2.vertex[2 * i + 1] = v3[3 * i + 1];
    }
    for (bool avoid : {true, false}) {
        GOL::vertex_call_avoid = avoid;
        auto prims = feedback_capture([&] { p3.draw(GL_POINTS, 3); });
        ASSERT_EQ(prims.size(), 3u) << "avoid " << avoid;
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(prims[i].token, GL_POINT_TOKEN);
            EXPECT_NEAR(prims[i].v[0].x, v3[3 * i], 1e-4) << "avoid " << avoid << " vertex " << i;
            EXPECT_NEAR(prims[i].v[0].y, v3[3 * i + 1], 1e-4);
            EXPECT_NEAR(prims[i].v[0].z, v3[3 * i + 2], 1e-3);
        }
        prims = feedback_capture([&] { p2.draw(GL_LINES, 2); });
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_EQ(prims[0].token, GL_LINE_TOKEN);
        // Two of the three stored vertices make one line. GL fills in z = 0 for vertices of two
        // floats.
        EXPECT_NEAR(prims[0].v[1].x, -1, 1e-4);
        EXPECT_NEAR(prims[0].v[1].z, 0, 1e-3);
        prims = feedback_capture([&] { p3.draw(GL_POINTS, 3, uv); }, true);
        ASSERT_EQ(prims.size(), 3u);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(prims[i].v[0].s, uv[2 * i], 1e-5) << "avoid " << avoid << " vertex " << i;
            EXPECT_NEAR(prims[i].v[0].t, uv[2 * i + 1], 1e-5);
        }
        // The texture-coordinate array is switched off again after the draw.
        EXPECT_FALSE(qgl::glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        // Nothing for count 0, nor beyond what the array holds.
        EXPECT_TRUE(feedback_capture([&] { p3.draw(GL_POINTS, 0); }).empty());
        // A count past the end is refused whole, not cut down to what fits.
        EXPECT_TRUE(feedback_capture([&] { p3.draw(GL_POINTS, p3.vertex_nb_max + 1); }).empty());
    }
}

}  // namespace
