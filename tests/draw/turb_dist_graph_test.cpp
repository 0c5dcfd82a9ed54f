// The turbulence distribution's range search, rescaling (equal bounds and
// no samples included) and graph strip read back through GL feedback.
#include <gtest/gtest.h>

#include <cmath>

#include "base/mem.h"
#include "base/print_probe.h"
#include "draw/turb_dist_graph.h"
#include "math/fn1d.h"
#include "math/noise_tools.h"

#include "draw/draw_gl_fixture.h"

namespace {

// Sets the distribution to the given samples (the last repeats the first),
// and puts it back as it was at start afterwards.
class TurbDist : public DrawGl {
protected:
    c_fn1d_periodic_turb_dist& t = turb_dist();

    void set_samples(std::initializer_list<FLOAT32> values)
    {
        t.size = static_cast<INT32>(values.size());
        t.size_f = static_cast<FLOAT32>(t.size);
        ASSERT_TRUE(t.samples_alloc());
        INT32 i = 0;
        for (FLOAT32 v : values)
            t.samples[i++] = v;
        t.samples[i] = t.samples[0];
    }
    void TearDown() override
    {
        mem::free_aligned(t.samples, "TurbDist");
        t.samples = nullptr;
        t.size = 1048576;
        t.size_f = 1048576.0f;
        t.frequency = 1;
        t.range_min = 0;
        t.range_max = 1;
        DrawGl::TearDown();
    }
};

TEST_F(TurbDist, RangePrintsNewBoundsAndNormalizeRescales)
{
    set_samples({3, 1, 5});
    print_probe probe;
    turb_dist_range();
    EXPECT_EQ(probe.count("max = 5.000000"), 1);
    EXPECT_EQ(probe.count("min = 1.000000"), 1);
    EXPECT_EQ(probe.count("max = "), 1);
    EXPECT_EQ(probe.count("min = "), 1);
    EXPECT_EQ(t.range_min, 1.0f);
    EXPECT_EQ(t.range_max, 5.0f);
    turb_dist_normalize();
    EXPECT_EQ(t.samples[0], 0.5f);
    EXPECT_EQ(t.samples[1], 0.0f);
    EXPECT_EQ(t.samples[2], 1.0f);  // the old upper bound reads 1
    EXPECT_EQ(t.range_min, 0.0f);
    EXPECT_EQ(t.range_max, 1.0f);
}

TEST_F(TurbDist, EqualBoundsAndNoSamplesStayFinite)
{
    set_samples({2, 2, 2});
    turb_dist_range();
    EXPECT_EQ(t.range_min, 2.0f);
    EXPECT_EQ(t.range_max, 2.0f);
    turb_dist_normalize();
    for (INT32 i = 0; i < 3; i++)
        EXPECT_EQ(t.samples[i], 0.0f) << i;
    mem::free_aligned(t.samples, "TurbDist");
    t.samples = nullptr;
    t.range_min = 0.25f;
    t.range_max = 0.75f;
    print_probe probe;
    turb_dist_range();  // nothing to read
    EXPECT_EQ(t.range_min, 0.25f);
    EXPECT_EQ(t.range_max, 0.75f);
    EXPECT_TRUE(probe.quiet());
}

// With bounds 0 and 1 the strip's y is value x 100, x runs 0 .. 100 by 100/N.
TEST_F(TurbDist, StripFollowsTheCurve)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    set_samples({0.0f, 0.02f, 0.01f, 0.03f});
    const auto prims = feedback_capture([] {
        qgl::glScalef(0.04f, 0.04f, 1);
        turb_dist_graph_strip();
    });
    const auto v = feedback_vertices(prims);
    ASSERT_EQ(prims.size(), 3u);  // four points, three segments
    const FLOAT32 want[4][2] = {{0, 0}, {25, 2}, {50, 1}, {75, 3}};
    for (size_t k = 0; k < prims.size(); k++) {
        EXPECT_VERTEX(prims[k].v[0], want[k][0] * 0.04f, want[k][1] * 0.04f, 0);
        EXPECT_VERTEX(prims[k].v[1], want[k + 1][0] * 0.04f, want[k + 1][1] * 0.04f, 0);
    }
    // Equal bounds draw a flat line, not a division by 0.
    t.range_max = t.range_min;
    for (const fb_vertex& p : feedback_vertices(feedback_capture([] { turb_dist_graph_strip(); })))
        EXPECT_EQ(p.y, 0.0f);
}

// The whole graph leaves the model-view matrix as it found it.
TEST_F(TurbDist, GraphRestoresTheModelView)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    set_samples({0.0f, 0.5f});
    GOL::set_matrix_mode_modelview();
    qgl::glLoadIdentity();
    qgl::glTranslatef(1, 2, 3);
    FLOAT32 before[16], after[16];
    qgl::glGetFloatv(GL_MODELVIEW_MATRIX, before);
    turb_dist_graph_draw();
    qgl::glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(GOL::color_shadow[0], 1.0f);
    EXPECT_EQ(GOL::color_shadow[1], 0.0f);
}

}  // namespace
