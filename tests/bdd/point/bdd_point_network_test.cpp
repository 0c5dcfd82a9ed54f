// The point network: strands from the source module (the module of the
// layer processed before) counted as GL primitives, the random targets, the
// distance links with their strict range and their search, the ribbon of
// coincident points, a link past a shrunk source, and "No bdd_cur.".
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "bdd/bdd.h"
#include "bdd/point/point_modules.h"
#include "draw/draw_gl_fixture.h"
#include "draw/feedback_capture.h"
#include "gol/core/gl_counting.h"
#include "object/factory.h"

namespace {

// A source module of given points.
class source_points : public c_bdd_multiple {
public:
    source_points() : c_bdd_multiple(c_bdd_point_network::get_factory()) {}
    INT32 get_point_nb() override { return static_cast<INT32>(xyz.size() / 3); }
    FLOAT32* get_points() override { return xyz.empty() ? nullptr : xyz.data(); }
    std::vector<FLOAT32> xyz;
};

c_obj_ui* source_now = nullptr;

class PointNetwork : public DrawGl {
protected:
    void SetUp() override
    {
        DrawGl::SetUp();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
        saved = bdd_layer_service;
        saved_time = c_bdd_point_network::time_source;
        c_bdd_point_network::time_source = [] { return 0.0; };
        bdd_layer_service.prev_module = [](c_obj_ui*) { return source_now; };
        bdd_layer_service.primitive = []() -> UINT32 { return GL_POINTS; };
        n = static_cast<c_bdd_point_network*>(c_bdd_point_network::get_factory()->create());
        src = new source_points();
        source_now = src;
    }
    void TearDown() override
    {
        source_now = nullptr;
        delete n;
        delete src;
        c_bdd_point_network::time_source = saved_time;
        c_bdd_point_network::last_source_id = 0;
        bdd_layer_service = saved;
        c_bdd::release_base();
        DrawGl::TearDown();
    }
    std::uint64_t strands_drawn()
    {
        n->update();
        gl_counting_scope count;
        n->draw_single();
        return count(qgl::entry::glBegin);
    }
    c_bdd_point_network* n = nullptr;
    source_points* src = nullptr;
    bdd_layer_services saved;
    FLOAT64 (*saved_time)() = nullptr;
};

TEST_F(PointNetwork, NewModuleTableAndLinks)
{
    EXPECT_EQ(n->_params.nb, c_bdd_point_network::PARAM_NB);
    EXPECT_EQ(n->seed, 8888);
    EXPECT_EQ(n->nb, 1);
    EXPECT_EQ(n->table.size() * sizeof(INT32), 131072u);
    for (INT32 v : n->table)
        ASSERT_EQ(v, -1);
    // The module base's yes/no query answers yes (the base answers no).
    EXPECT_TRUE(n->get_class_flag());
}

TEST_F(PointNetwork, RandomTargetsNeverTheLastPointAndStrandsShareStarts)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    src->xyz = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    n->connect_dist_max = 0;
    n->nb = 7;
    EXPECT_EQ(strands_drawn(), 7u) << "seven strands over three points";
    c_rand_lin r;
    for (UINT32 s = 0; s < 2000; s++) {
        r.state = s * 7919u;
        const INT32 t = n->strand_target(0, 0, src->xyz.data(), 3, r);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, 2) << "the last point is never a target";
    }
    r.state = 5;
    EXPECT_EQ(n->strand_target(0, 0, src->xyz.data(), 1, r), 0) << "one point: itself";
}

TEST_F(PointNetwork, LinksNeedAStrictDistanceRange)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    n->connect_dist_min = 0.5f;
    n->connect_dist_max = 1;
    n->connect_try_max = 10;
    c_rand_lin r;
    const struct {
        FLOAT32 gap;
        bool linked;
    } cases[] = {{0.5f, false}, {1.0f, false}, {0.75f, true}, {0.25f, false}, {1.5f, false}};
    for (const auto& c : cases) {
        src->xyz = {0, 0, 0, c.gap, 0, 0};
        n->table[0] = -1;
        EXPECT_EQ(n->strand_target(0, 0, src->xyz.data(), 2, r) >= 0, c.linked) << c.gap;
    }
    // A kept link while in range; a lost one searches on after the last tried.
    src->xyz = {0, 0, 0, 5, 0, 0, 0.75f, 0, 0, 9, 0, 0};
    n->table[0] = -1;
    EXPECT_EQ(n->strand_target(0, 0, src->xyz.data(), 4, r), 2);
    EXPECT_EQ(n->table[0], 2);
    EXPECT_EQ(n->strand_target(0, 0, src->xyz.data(), 4, r), 2);
    src->xyz[6] = 7;
    n->connect_try_max = 2;
    EXPECT_EQ(n->strand_target(0, 0, src->xyz.data(), 4, r), -1) << "no neighbour within the tries";
    EXPECT_EQ(n->table[0], 0 + 1) << "3 then 0 tried; the one after the source itself kept";
    n->nb = 1;
    EXPECT_EQ(strands_drawn(), 0u) << "a strand without a neighbour is not drawn";
    // A link past a source that shrank reads as none: no point past the array.
    n->table[0] = 3;
    src->xyz = {0, 0, 0, 0.75f, 0, 0};
    EXPECT_EQ(n->strand_target(0, 0, src->xyz.data(), 2, r), 1);
}

TEST_F(PointNetwork, CoincidentPointsGiveAZeroWidthRibbon)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const FLOAT32 a[3] = {1, 0.5f, 1}, b[3] = {1, 0.5f, 1};
    const std::vector<fb_prim> prims = feedback_capture([&] { network_ribbon(GL_POINTS, a, b, 2, 1, 0, 1, false); });
    ASSERT_EQ(prims.size(), 4u);
    for (const fb_prim& p : prims) {
        EXPECT_NEAR(p.v[0].x, 1, 0.2);
        EXPECT_NEAR(p.v[0].y, 0.5, 0.2);
    }
    const FLOAT32 c[3] = {0, 1, 0}, d[3] = {2, 1, 0};
    const std::vector<fb_prim> wide = feedback_capture([&] { network_ribbon(GL_POINTS, c, d, 2, 1, 0, 1, true); });
    ASSERT_EQ(wide.size(), 4u);
    for (const fb_prim& p : wide)
        EXPECT_NEAR(p.v[0].y, 0, 0.2) << "flat: y 0";
}

TEST_F(PointNetwork, NoSourcePrintsAndDrawsNothing)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    source_now = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(strands_drawn(), 0u);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No bdd_cur."), std::string::npos) << out;
    // A source without points and none remembered: nothing, silently.
    source_now = src;
    EXPECT_EQ(strands_drawn(), 0u);
}

}  // namespace
