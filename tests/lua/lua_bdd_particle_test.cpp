// The module table's functions of particles, boids, wall and distance-field
// deformers, blobs, tracks, boxes, adjustable grids and interception.
#include "base/clock.h"
#include "base/print_probe.h"
#include "bdd/curve/curve_modules.h"
#include "bdd/deformer/def_interaction.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/point/bdd_blob.h"
#include "bdd/point/placer.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/simulation_modules.h"
#include "lua_bdd_family_fixture.h"

namespace {

// ---------------------------------------------------------------- particles, boids, walls

TEST_F(lua_bdd_family, ParticlesAndBoids)
{
    auto* pa = new c_bdd_particle();
    set_ref("PA", pa);
    auto* b = new c_bdd_boid();
    set_ref("B", b);
    ASSERT_TRUE(b->boids.alloc(4));
    ASSERT_EQ(run("qvk.bdd.add_particle_at(PA, 1, 0, 0) qvk.bdd.add_particle_at(PA, 2, 0, 0) "
                  "qvk.bdd.add_particle_at(PA, 3, 0, 0)"),
              "");
    EXPECT_EQ(pa->get_point_nb(), 0);
    // Three slots in use, no start speed; one step of the program clock.
    pa->nb_max = 3;
    pa->jitter_speed_abs = 0;
    const double clock_saved = clock_time, last_saved = ::time_last;
    ::time_last = 10;
    clock_time = 10.05;
    pa->update();
    clock_time = clock_saved;
    ::time_last = last_saved;
    ASSERT_EQ(pa->get_point_nb(), 3);
    // The last offset queued goes first.
    EXPECT_FLOAT_EQ(pa->get_point_pt(0)[0], 3.f);
    EXPECT_FLOAT_EQ(pa->get_point_pt(2)[0], 1.f);
    // A random particle of the three, standing still.
    const std::string pick = values("qvk.bdd.get_random_point_and_speed(PA, 0)");
    EXPECT_TRUE(pick == "1,0,0,0,0,0" || pick == "2,0,0,0,0,0" || pick == "3,0,0,0,0,0") << pick;
    // The generic restart asks the next step to restart.
    EXPECT_FALSE(pa->restart_trig);
    ASSERT_EQ(run("qvk.bdd.restart(PA)"), "");
    EXPECT_TRUE(pa->restart_trig);
    EXPECT_TRUE(has(run("qvk.bdd.add_particle_at(PA, 1, 2)"), "3 arguments instead of 1 or 4."));
    EXPECT_TRUE(has(run("qvk.bdd.add_particle_at(B)"), "object is not from class bdd_particle but of class bdd_boid"));
    EXPECT_EQ(values("qvk.bdd.get_random_point_and_speed(B, 0)"), "0,0,0,0,0,0");

    EXPECT_EQ(values("qvk.bdd.set_box_by_id(B, 3, 2, 4)"), "true");
    const c_boid& boid = *b->boids.get(2);
    const FLOAT32 box[] = {2, 4, 1}, half[] = {1, 2, 0.5f};
    for (INT32 a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(boid.box_size[a], box[a]);
        EXPECT_FLOAT_EQ(boid.box_half[a], half[a]);
    }
    for (const char* call : {"qvk.bdd.set_box_by_id(B, 0, 2, 4)", "qvk.bdd.set_box_by_id(B, 5, 2, 4)",
                             "qvk.bdd.get_point_by_id(B, 0)", "qvk.bdd.set_point_by_id(B, 9, 1, 1)"})
        EXPECT_EQ(values(call), "") << call;
    EXPECT_EQ(values("qvk.bdd.set_point_by_id(B, 1, 5, 6)"), "true");
    EXPECT_EQ(values("qvk.bdd.get_point_by_id(B, 1)"), "5,6,0");
    EXPECT_FLOAT_EQ(b->boids.get(0)->pos_prev[1], 6.f);
    // Positions and sizes that are no finite number (or become none in
    // single precision): refused with the function's line (its repeats
    // held), nothing changed.
    {
        print_probe probe;
        for (const char* call : {"qvk.bdd.set_point_by_id(B, 1, 0/0, 6)", "qvk.bdd.set_point_by_id(B, 1, 5, 1/0, 2)",
                                 "qvk.bdd.set_point_by_id(B, 1, 1e39, 6)"}) {
            EXPECT_EQ(values(call), "") << call;
            EXPECT_EQ(values("qvk.bdd.get_point_by_id(B, 1)"), "5,6,0") << call;
        }
        EXPECT_TRUE(probe.has("set_point_by_id() : the position (")) << "the function's line";
        EXPECT_TRUE(probe.has("should be finite: refused"));
    }
    {
        print_probe probe;
        for (const char* call : {"qvk.bdd.set_box_by_id(B, 3, -1/0, 4)", "qvk.bdd.set_box_by_id(B, 3, 2, 4, 0/0)"}) {
            EXPECT_EQ(values(call), "") << call;
            EXPECT_FLOAT_EQ(b->boids.get(2)->box_size[0], 2.f) << call;
            EXPECT_FLOAT_EQ(b->boids.get(2)->box_size[2], 1.f) << call;
        }
        EXPECT_TRUE(probe.has("set_box_by_id() : the box size ("));
    }
    {
        print_probe probe;
        const size_t queued = pa->queue.size();
        for (const char* call : {"qvk.bdd.add_particle_at(PA, 0/0, 0, 0)", "qvk.bdd.add_particle_at(PA, 0, 0, 1e39)"}) {
            ASSERT_EQ(run(call), "") << call;
            EXPECT_EQ(pa->queue.size(), queued) << call << ": nothing queued";
        }
        EXPECT_TRUE(probe.has("add_particle_at() : the position ("));
    }
    EXPECT_TRUE(has(run("qvk.bdd.get_point_by_id(B, 'x')"), "at position 2 no number but a"));
    EXPECT_TRUE(has(run("qvk.bdd.get_point_by_id(B, 1, 2)"), "not the right arguments number : 3 instead of 2."));
    delete b;
    delete pa;
}

TEST_F(lua_bdd_family, PeopleAtTheWallsAndTheFishLength)
{
    auto* w = new c_def_wall_interaction();
    set_ref("W", w);
    auto* d = new c_def_distance_field();
    set_ref("D", d);
    EXPECT_FLOAT_EQ(w->interaction_dist, 3.f);
    w->interaction_dist = 2.5f;
    // 2 units from KL1 (z = -3.9975): taken; 3 units away: KL1 keeps its person.
    ASSERT_EQ(run("qvk.bdd.add_human(W, 2, 0, -1.9975, 1)"), "");
    ASSERT_EQ(run("qvk.bdd.add_human(W, 2, 0, -0.9975, 5)"), "");
    EXPECT_FLOAT_EQ(w->walls[0].value, 1.f);
    EXPECT_FLOAT_EQ(w->walls[0].human[2], -1.9975f);
    for (INT32 i = 1; i < c_def_wall_interaction::WALL_NB; ++i)
        EXPECT_EQ(w->walls[i].value, 0.f) << i;
    // Near the end wall and the last side wall at once.
    ASSERT_EQ(run("qvk.bdd.add_human(W, 19.5, 0, 2.5, true)"), "");
    EXPECT_FLOAT_EQ(w->walls[c_def_wall_interaction::END_WALL].value, 1.f);
    EXPECT_FLOAT_EQ(w->walls[8].value, 1.f);
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.end_humans(W)"), "");
        EXPECT_TRUE(probe.quiet());
    }
    w->b_debug = true;
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.end_humans(W)"), "");
        EXPECT_TRUE(probe.has("Wall interaction:"));
        EXPECT_TRUE(probe.has("KL1: (2.000000 -1.997500), 1.000000"));
        EXPECT_TRUE(probe.has("KR4: (19.500000 2.500000), 1.000000"));
        EXPECT_EQ(probe.count("END"), 0);
    }
    ASSERT_EQ(run("qvk.bdd.reset_walls(W)"), "");
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.end_humans(W)"), "");
        EXPECT_EQ(probe.lines().size(), 1u);
    }
    ASSERT_EQ(run("qvk.bdd.update_fish_length(D, 4)"), "");
    EXPECT_FLOAT_EQ(d->fish_length, 4.f);
    ASSERT_EQ(run("qvk.bdd.update_fish_length(D, true)"), "");
    EXPECT_FLOAT_EQ(d->fish_length, 1.f);
    EXPECT_TRUE(has(run("qvk.bdd.update_fish_length(W, 1)"),
                    "object is not from class def_distance_field but of class def_wall_interaction"));
    EXPECT_TRUE(has(run("qvk.bdd.add_human(W, 1, 2, 3)"), "4 arguments instead of 5."));
    EXPECT_TRUE(has(run("qvk.bdd.end_humans(D)"), "object is not from class def_wall_interaction"));
    delete d;
    delete w;
}

// ---------------------------------------------------------------- interaction

TEST_F(lua_bdd_family, BlobsTracksBoxesGridsAndInterception)
{
    auto* bl = new c_bdd_blob();
    set_ref("BL", bl);
    ASSERT_EQ(run("qvk.bdd.add_blob(BL, 1, 10, 10, 2, 4)"), "");
    ASSERT_EQ(bl->get_blob_nb(), 1);
    const c_blob* blob = bl->get_blob(0);
    EXPECT_FLOAT_EQ(blob->x_min, 9.f);
    EXPECT_FLOAT_EQ(blob->y_min, 8.f);
    EXPECT_FLOAT_EQ(blob->x_max, 11.f);
    EXPECT_FLOAT_EQ(blob->y_max, 12.f);

    auto* tr = new c_bdd_blob_tracking();
    set_ref("TR", tr);
    tr->blobs.resize(1);
    tr->blobs[0].ghost = true;
    tr->blob_nb = 1;
    EXPECT_EQ(values("qvk.bdd.get_ghost(TR, 0)"), "false");
    EXPECT_EQ(values("qvk.bdd.get_ghost(TR, 1)"), "true");
    EXPECT_EQ(values("qvk.bdd.get_ghost(TR, 2)"), "false");
    EXPECT_TRUE(has(run("qvk.bdd.get_ghost(BL, 1)"), "object is not from class bdd_blob_tracking but of class bdd_blob"));

    auto* bx = new c_bdd_boxes();
    set_ref("BX", bx);
    // Box 1 spans 0..1 on every axis with control id 0; box 2 is a column
    // framed on x, 2..3, with control id 7.
    auto& b0 = bx->boxes[0];
    b0.active = b0.enabled = true;
    b0.control_id = 0;
    for (INT32 a = 0; a < 3; a++) {
        b0.world_position[a] = 0.5f;
        b0.world_size[a] = 1;
    }
    auto& b1 = bx->boxes[1];
    b1.active = b1.enabled = true;
    b1.type = c_bdd_boxes::VERTICAL_FRAMED;
    b1.world_position[0] = 2.5f;
    b1.world_size[0] = 1;
    b1.control_id = 7;
    bx->stop = 2;
    EXPECT_EQ(values("qvk.bdd.get_control_id_from_xy(BX, 0.5, 0.5)"), "");  // control id 0
    EXPECT_EQ(values("qvk.bdd.get_control_id_from_xy(BX, 2.5, 100, 100)"), "7");  // tested on x only
    EXPECT_EQ(values("qvk.bdd.get_control_id_from_xy(BX, 5, 5)"), "");
    b1.enabled = false;
    EXPECT_EQ(values("qvk.bdd.get_control_id_from_xy(BX, 2.5, 0)"), "");

    // A regular 5 x 5 grid, point (row r, column c) at (c, r): the inner cells
    // span 1..3; the grid lookup reads the point's y mirrored.
    auto* g = new c_bdd_grid_adjustable();
    set_ref("G", g);
    EXPECT_EQ(values("qvk.bdd.get_uv_from_xy(G, 2, -2)"), "");  // a new grid of zeros holds nothing
    auto* grid = new c_grid_point3d();
    ASSERT_TRUE(grid->alloc(5, 5, true));
    for (INT32 i = 0; i < 5; ++i)
        for (INT32 j = 0; j < 5; ++j) {
            grid->points[3 * (i * 5 + j)] = (FLOAT32)j;
            grid->points[3 * (i * 5 + j) + 1] = (FLOAT32)i;
        }
    g->datasets.map[0] = grid;
    g->controls = g->edit = grid;
    EXPECT_EQ(values("qvk.bdd.get_uv_from_xy(G, 2, -2)"), "0.5,0.5");
    EXPECT_EQ(values("qvk.bdd.get_uv_from_xy(G, 1.5, -2.5, 9)"), "0.25,0.75");
    EXPECT_EQ(values("qvk.bdd.get_uv_from_xy(G, 0.5, -0.5)"), "");  // the border ring
    // Inheriting a published grid moved by one along x: the lookup reads the
    // grid in force, not the module's own.
    c_grid_point3d published;
    ASSERT_TRUE(published.alloc(5, 5, true));
    for (INT32 k = 0; k < 5 * 5 * 3; ++k)
        published.points[k] = grid->points[k] + (k % 3 == 0 ? 1.0f : 0.0f);
    g->edit = &published;
    EXPECT_EQ(values("qvk.bdd.get_uv_from_xy(G, 3, -2)"), "0.5,0.5");
    EXPECT_EQ(values("qvk.bdd.get_uv_from_xy(G, 1.5, -2.5)"), "");
    g->edit = grid;
    EXPECT_TRUE(has(run("qvk.bdd.get_uv_from_xy(G, 1)"), "2 arguments instead of 3 or 4."));

    auto* cv = new c_bdd_curve_3d();
    set_ref("CV", cv);
    auto* pa = new c_bdd_particle();
    set_ref("PA", pa);
    const struct {
        const char* flag;
        const char* curve;  // answer of the curve module
    } flags[] = {{"true", "true"}, {"0.0", "false"}, {"2", "true"}, {"1e-50", "false"}, {"true", "true"}, {"\"1e-50\"", "false"},
       {"nil", "false"}, {"false", "false"}};
    for (const auto& f : flags) {
        EXPECT_EQ(values(std::string("qvk.bdd.set_ui_intercept(CV, ") + f.flag + ")"), f.curve) << f.flag;
        EXPECT_EQ(values("qvk.bdd.is_ui_intercept(CV)"), f.curve) << f.flag;
        // The boxes keep the flag (their "ui_intercept" row) and answer it,
        // while their queries keep the base answers.
        EXPECT_EQ(values(std::string("qvk.bdd.set_ui_intercept(BX, ") + f.flag + ")"), f.curve) << f.flag;
        EXPECT_EQ(bx->ui_intercept, std::string(f.curve) == "true") << f.flag;
        EXPECT_EQ(values("qvk.bdd.is_ui_intercept(BX)"), "false") << f.flag;
        EXPECT_EQ(values(std::string("qvk.bdd.set_ui_intercept(PA, ") + f.flag + ")"), "false") << f.flag;
        EXPECT_EQ(values("qvk.bdd.is_ui_intercept(PA)"), "false") << f.flag;
    }
    EXPECT_EQ(values("qvk.bdd.can_ui_intercept(CV)"), "true");
    EXPECT_EQ(values("qvk.bdd.can_ui_intercept(PA)"), "false");
    EXPECT_EQ(values("qvk.bdd.can_ui_intercept(BX)"), "false");
    // Clearing every edited module switches the boxes' editing off too.
    ASSERT_EQ(values("qvk.bdd.set_ui_intercept(BX, true)"), "true");
    c_bdd::clear_ui_edit();
    c_bdd::register_ui_edit(bx);
    EXPECT_EQ(values("qvk.bdd.clear_ui_intercept_all(1, 2, 3)"), "");
    EXPECT_FALSE(bx->ui_intercept);
    c_bdd::clear_ui_edit();
    delete pa;
    delete cv;
    delete g;
    delete bx;
    delete tr;
    delete bl;
}

// The placer's script kind through the script side the module table plugs:
// a global function's four results, zeros for a name that is no function.
TEST_F(lua_bdd_family, PlacerScriptKind)
{
    ASSERT_NE(placer_lua_fn_call, nullptr);
    ASSERT_EQ(run("function place_here(i) return i, 0.25, -0.25, 7 end"), "");
    c_placer p;
    p.type = PLACER_LUA;
    p.lua_fn.set("place_here");
    p.update();
    FLOAT32 out[4] = {0, 0, 0, 0};
    EXPECT_TRUE(p.place_one(5, out));
    EXPECT_EQ(out[0], 5.f);
    EXPECT_EQ(out[1], 0.25f);
    EXPECT_EQ(out[2], -0.25f);
    EXPECT_EQ(out[3], 7.f);
    p.lua_fn.clear();
    EXPECT_TRUE(p.place_one(5, out));
    for (FLOAT32 v : out)
        EXPECT_EQ(v, 0.f);
}

}  // namespace
