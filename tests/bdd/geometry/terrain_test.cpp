// The terrain module: what a new terrain generates from its seed, early
// stops of the generation with their coarse drawing, the same terrain again
// for the same seed, the extreme generators, water below the sea level, the
// vertices as a point set, and the refused or flat cases that must stay
// sound (huge orders, a progression of 0, the last row and column, zero
// heights).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/geometry/bdd_terrain.h"
#include "draw/draw_gl_fixture.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

FLOAT32 terrain_size[3] = {1, 1, 1};

void plug_model(bdd_layer_services& s)
{
    terrain_size[0] = terrain_size[1] = terrain_size[2] = 1;
    s.model = [](INT32* axis, FLOAT32 size[3]) {
        *axis = 2;
        for (int k = 0; k < 3; ++k)
            size[k] = terrain_size[k];
        return true;
    };
    s.wants_normals = nullptr;
    s.primitive = nullptr;
    s.random_colors_end = nullptr;
}

class Terrain : public object_model_test {
protected:
    bdd_layer_services saved = bdd_layer_service;
    c_bdd_terrain* t = nullptr;
    void SetUp() override
    {
        object_model_test::SetUp();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
        plug_model(bdd_layer_service);
        t = static_cast<c_bdd_terrain*>(c_factory_base::create_obj_by_cid("bdd_terrain"));
        ASSERT_NE(t, nullptr);
    }
    void TearDown() override
    {
        delete t;
        bdd_layer_service = saved;
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    std::vector<FLOAT32> heights() const
    {
        std::vector<FLOAT32> h;
        for (INT32 k = 0; k < t->side * t->side; ++k)
            h.push_back(t->vertices[k].height);
        return h;
    }
};

}  // namespace

TEST_F(Terrain, NewTerrainFromSeed42)
{
    EXPECT_EQ(t->seed, 42);
    EXPECT_EQ(t->rand_kind, 0);
    t->update();
    ASSERT_EQ(t->side, 3);
    EXPECT_EQ(t->edge_nb, 2) << "one stage of cell 2";
    EXPECT_NEAR(t->at(0, 0).height, -0.30531f, 1e-5);
    EXPECT_NEAR(t->at(1, 1).height, -0.02679f, 1e-5);
    // Positions span the model sizes around the centre; z is the shown height.
    EXPECT_FLOAT_EQ(t->at(0, 0).position[0], -0.5f);
    EXPECT_FLOAT_EQ(t->at(0, 2).position[1], 0.5f);
    EXPECT_FLOAT_EQ(t->at(2, 0).position[0], 0.5f);
    // As a point set: column by column.
    EXPECT_EQ(t->get_point_nb(), 9);
    EXPECT_EQ(t->get_point_pt(1), t->at(1, 0).position);
    EXPECT_EQ(t->get_point_pt(3), t->at(0, 1).position);
    EXPECT_EQ(t->get_point_pt(9), nullptr);
    EXPECT_EQ(t->get_point_pt(-1), nullptr);
}

TEST_F(Terrain, ProgressionStopsTheStagesEarly)
{
    t->order = 6;
    t->progression = 0.5f;
    t->update();
    ASSERT_EQ(t->side, 65);
    EXPECT_EQ(t->edge_nb, 16) << "stages of cells 64, 32 and 16";
    EXPECT_NE(t->at(8, 8).height, 0.f) << "the third stage's square centres";
    EXPECT_EQ(t->at(4, 4).height, 0.f) << "no fourth stage";
    EXPECT_EQ(t->at(1, 1).height, 0.f);

    print_probe probe;
    t->progression = 0;
    t->update();
    EXPECT_EQ(t->edge_nb, 0) << "no stage at all";
    EXPECT_EQ(probe.count("dd is 0"), 0);
}

TEST_F(Terrain, SameSeedSameTerrain)
{
    t->order = 4;
    t->update();
    const std::vector<FLOAT32> first = heights();
    // Each generation parameter touched, the heights again from the seed.
    struct touch {
        const char* what;
        void (*change)(c_bdd_terrain*);
        void (*back)(c_bdd_terrain*);
    };
    const touch touches[] = {
        {"fractal_dim_max", [](c_bdd_terrain* x) { x->fractal_dim_max = 2.5f; }, nullptr},
        {"fractal_dim_freq", [](c_bdd_terrain* x) { x->fractal_dim_freq = 4; }, nullptr},
        {"fractal_dim_min", [](c_bdd_terrain* x) { x->fractal_dim_min = 2.7f; },
         [](c_bdd_terrain* x) { x->fractal_dim_min = 2; }},
        {"addition", [](c_bdd_terrain* x) { x->addition = false; }, [](c_bdd_terrain* x) { x->addition = true; }},
        {"seed", [](c_bdd_terrain* x) { x->seed = 7; }, [](c_bdd_terrain* x) { x->seed = 42; }},
        {"centre", [](c_bdd_terrain* x) { x->center_x = 3; }, [](c_bdd_terrain* x) { x->center_x = 0; }},
    };
    for (const touch& c : touches) {
        c.change(t);
        t->update();
        if (c.back) {
            if (std::string(c.what) != "centre") {
                EXPECT_NE(heights(), first) << c.what << " shapes the terrain";
            }
            c.back(t);
            t->update();
        }
        EXPECT_EQ(heights(), first) << c.what;
    }
}

TEST_F(Terrain, SeedZeroStartsAwayFromZero)
{
    t->seed = 0;
    t->addition = false;
    t->update();
    // The first draw from 0 is 69069: a centred draw of about -0.49998.
    EXPECT_NEAR(t->at(0, 0).height, (69069.0 / 4294967295.0 - 0.5) / 2, 1e-6);
}

TEST_F(Terrain, ExtremeGeneratorsAndRandomBumps)
{
    t->rand_kind = 3;  // always the largest value
    t->addition = false;
    t->update();
    for (auto [r, c] : {std::pair{0, 0}, {0, 2}, {2, 0}, {2, 2}})
        EXPECT_FLOAT_EQ(t->at(r, c).height, 0.25f) << "every centred draw is +0.5";

    // Every bump lands outside the grid: nothing rises.
    t->show_random = true;
    t->order = 3;
    t->update();
    for (FLOAT32 h : heights())
        EXPECT_EQ(h, 0.f);

    // With the linear generator the bumps of 0.5 sa / n pile up.
    t->rand_kind = 0;
    t->update();
    FLOAT32 sum = 0;
    for (FLOAT32 h : heights())
        sum += h;
    EXPECT_GT(sum, 0.f);
    EXPECT_LE(sum, 10 * 8 * 8 * 0.5f / 8 + 1e-3f);
    const FLOAT32 bump = 0.5f / 8;
    for (FLOAT32 h : heights())
        EXPECT_NEAR(std::fmod(h + bump / 2, bump), bump / 2, 1e-5) << "whole bumps only";
}

TEST_F(Terrain, AllUnderTheSeaIsWater)
{
    t->order = 3;
    t->sea_level = 10;
    t->update();
    for (INT32 k = 0; k < t->side * t->side; ++k) {
        const terrain_vertex& v = t->vertices[k];
        EXPECT_EQ(v.color[0], 0.f);
        EXPECT_NEAR(v.color[1] * 0.55f, v.color[2] * 0.4f, 1e-6) << "a shade of the water colour";
        EXPECT_LT(v.position[2], 0.f) << "flattened below the sea";
        EXPECT_GT(v.position[2], -2.5f);
    }
    // Down to the sea again: ground colours come back.
    t->sea_level = -10;
    t->update();
    for (INT32 k = 0; k < t->side * t->side; ++k) {
        const terrain_vertex& v = t->vertices[k];
        EXPECT_EQ(v.color[0], v.color[1]) << "ground";
        EXPECT_EQ(v.position[2], v.height);
    }
}

TEST_F(Terrain, FlatGroundStaysFinite)
{
    // Every height 0: the highest and the lowest are 0.
    t->rand_kind = 3;
    t->show_random = true;
    t->sea_level = 0;
    t->order = 2;
    t->update();
    for (INT32 k = 0; k < t->side * t->side; ++k)
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(std::isfinite(t->vertices[k].color[c])) << k;
            EXPECT_TRUE(std::isfinite(t->vertices[k].normal[c])) << k;
        }
    // The last row and column have one-sided normals, still upwards.
    const INT32 last = t->side - 1;
    for (auto [r, c] : {std::pair{last, 2}, {2, last}, {last, last}, {2, 2}}) {
        const FLOAT32* n = t->at(r, c).normal;
        EXPECT_EQ(n[0], 0.f);
        EXPECT_EQ(n[1], 0.f);
        EXPECT_GT(n[2], 0.f) << r << "," << c;
    }
}

TEST_F(Terrain, HugeOrdersAreRefused)
{
    print_probe probe;
    t->order = 16;
    t->update();
    EXPECT_EQ(probe.count("more than a grid can count"), 1);
    EXPECT_TRUE(t->is_empty());
    EXPECT_EQ(t->get_point_nb(), 0);
    EXPECT_EQ(t->get_point_pt(0), nullptr);
    t->update();
    EXPECT_EQ(probe.count("more than a grid can count"), 1) << "not again every frame";
    t->order = 2;
    t->update();
    EXPECT_EQ(t->side, 5);
    EXPECT_EQ(t->get_point_nb(), 25);
}

namespace {
class TerrainDraw : public DrawGl {
protected:
    bdd_layer_services saved = bdd_layer_service;
    void SetUp() override
    {
        object_model_start();
        DrawGl::SetUp();
        plug_model(bdd_layer_service);
    }
    void TearDown() override
    {
        qgl::set_counting(false);
        c_bdd::release_base();
        object_model_stop();
        bdd_layer_service = saved;
        DrawGl::TearDown();
    }
};
}  // namespace

TEST_F(TerrainDraw, StripsBetweenRowsOrBetweenCells)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_terrain* t = static_cast<c_bdd_terrain*>(c_factory_base::create_obj_by_cid("bdd_terrain"));
    ASSERT_NE(t, nullptr);
    const struct {
        INT32 order;
        FLOAT32 progression;
        INT32 strips, vertices;
    } cases[] = {
        {1, 1, 2, 12},          // every row pair of the 3 x 3 grid
        {6, 0.5f, 4, 4 * 10},   // cells of 16: 4 pairs of 5 columns
        {3, 0, 8, 8 * 18},      // no stage: the whole grid
    };
    for (const auto& c : cases) {
        t->order = c.order;
        t->progression = c.progression;
        t->update();
        qgl::reset_counts();
        qgl::set_counting(true);
        t->draw();
        qgl::set_counting(false);
        EXPECT_EQ(qgl::call_count(qgl::entry::glBegin), static_cast<std::uint64_t>(c.strips)) << c.order;
        EXPECT_EQ(qgl::call_count(qgl::entry::glVertex3fv), static_cast<std::uint64_t>(c.vertices)) << c.order;
        EXPECT_EQ(GOL::matrix_stack_depth(), 0) << "the matrix is put back";
    }
    // The height axis points up on screen.
    t->order = 1;
    t->progression = 1;
    t->rand_kind = 3;
    t->addition = false;
    t->sea_level = -10;  // all ground: shown at its height
    t->update();
    const auto v = feedback_vertices(feedback_capture([&] { t->draw(); }));
    ASSERT_FALSE(v.empty());
    for (const fb_vertex& p : v)
        if (std::fabs(p.x) > 0.4f && std::fabs(p.z) > 0.4f) {
            EXPECT_NEAR(p.y, 0.25f, 1e-3) << "corners at +0.25";
        }
    delete t;
}

TEST_F(TerrainDraw, CurveOverlayAddsTheShapingCurves)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_terrain* t = static_cast<c_bdd_terrain*>(c_factory_base::create_obj_by_cid("bdd_terrain"));
    ASSERT_NE(t, nullptr);
    t->update();
    auto begins = [&] {
        qgl::reset_counts();
        qgl::set_counting(true);
        t->draw();
        qgl::set_counting(false);
        return qgl::call_count(qgl::entry::glBegin);
    };
    const auto plain = begins();
    static bool overlay_on = false;
    overlay_on = false;  // a repeated run starts with the switch off again
    c_bdd_terrain::curve_overlay = [] { return overlay_on; };
    EXPECT_EQ(begins(), plain) << "the switch off";
    overlay_on = true;
    EXPECT_GT(begins(), plain) << "the switch on: the curves too";
    c_bdd_terrain::curve_overlay = nullptr;
    delete t;
}
