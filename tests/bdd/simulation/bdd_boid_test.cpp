// The boid module: its 264 rows and what a new module starts with, the
// reset to the inactive values, the one-shot triggers, the time step, the
// flock's update through the module, the point access, and the GL calls of
// its drawing counted through the GL dispatch.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/simulation/boids.h"
#include "bdd/simulation/master_boid.h"
#include "bdd/simulation/simulation_modules.h"
#include "gol/core/gl_dispatch.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/params.h"

namespace {

class BoidModule : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_clock = clock_time;
        saved_last = ::time_last;
        saved_master = g_master_boid;
        boid_error_repeat().reset();
        clock_time = 100;
        ::time_last = 99.95;
    }
    void TearDown() override
    {
        clock_time = saved_clock;
        ::time_last = saved_last;
        g_master_boid = saved_master;
        boid_error_repeat().reset();
        object_model_test::TearDown();
    }
    c_bdd_boid* make() { return c_obj_ui::obj_new<c_bdd_boid>(c_root::root); }
    static void step(c_bdd_boid* m, double dt)
    {
        ::time_last = clock_time;
        clock_time += dt;
        m->update();
    }
    static c_param* param(c_bdd_boid* m, const char* name)
    {
        c_param* p = m->_params.get_param_by_name(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    static double value(c_bdd_boid* m, const char* name) { return param(m, name)->get_value_as_double(); }
    static std::string text(c_bdd_boid* m, const char* name)
    {
        o_str out;
        param(m, name)->get_value_as_str(out);
        return out.c_str();
    }
    static void set(c_bdd_boid* m, const char* name, double v) { param(m, name)->set_value_num_from_double(v); }
    double saved_clock = 0, saved_last = 0;
    master_boid_settings saved_master;
};

TEST_F(BoidModule, TableAndNewModule)
{
    c_bdd_boid* m = make();
    ASSERT_EQ(m->_params.nb, 264);
    struct row { const char* name; INT32 index; };
    const row rows[] = {{"\"use_model\"", 1},  {"master->", 3},          {"restart_trig", 6},
                        {"nb_allocated", 8},    {"birth_id", 27},         {"birth_mask_type", 28},
                        {"birth_mask_lua_fn", 49}, {"dimension", 70},     {"mass", 76},
                        {"Draw...", 98},        {"cluster_by_unit", 112}, {"deformer->", 121},
                        {"Repulse...", 161},    {"repulse_net_image_v_begin", 203},
                        {"Net...", 243},        {"test_score", 253},      {"transfer_size_factor", 263}};
    for (const row& r : rows)
        EXPECT_EQ(m->_params.get_index_by_name(r.name), r.index) << r.name;
    struct start { const char* name; double v; };
    const start starts[] = {{"nb_allocated", 1},       {"nb_alive_min", 0},  {"nb_alive_max", 0},
                            {"birth_rate", 0},         {"birth_nb", 0},      {"move", 1},
                            {"dimension", 3},          {"parallel_lock_method", 0},
                            {"cluster_by_unit", 100000}, {"real_time", 1},   {"time_interval_max", 0.04f},
                            {"repulse_force_separation_distance", 0.001f},   {"repulse_net_image_bind", -1},
                            {"repulse_distance_field_src_axe", 2},           {"visibility_max_seen", 32}};
    for (const start& s : starts)
        EXPECT_FLOAT_EQ((float)value(m, s.name), (float)s.v) << s.name;
    EXPECT_EQ(m->boids.allocated_nb, 1);
    EXPECT_EQ(text(m, "parallel_lock_method"), "Master");
    EXPECT_EQ(text(m, "dimension"), "3D");
    // Bound straight into the set.
    set(m, "nb_alive_max", 7);
    EXPECT_EQ(m->boids.nb_alive_max, 7);
    set(m, "target_x", 2.5);
    EXPECT_FLOAT_EQ(m->boids.target.position[0], 2.5f);
    set(m, "box_type_z", 4);
    EXPECT_EQ(m->boids.box_type_axis[2], 4);
    // Outputs refuse values; ranges clamp.
    set(m, "nb_current", 9);
    EXPECT_EQ(m->nb_current, 0);
    set(m, "mocap_feed_channel", 500);
    EXPECT_EQ(m->mocap_feed_channel, 128);
    set(m, "dimension", 0);
    EXPECT_EQ(m->boids.dimension, 1);
}

TEST_F(BoidModule, ResetKeepsTheKeptRows)
{
    c_bdd_boid* m = make();
    set(m, "restart_trig", 1);
    set(m, "repulse_influence", 3);
    set(m, "id", 5);
    m->param_set_to_ina();
    EXPECT_EQ(value(m, "restart_trig"), 1);
    EXPECT_EQ(value(m, "repulse_influence"), 1);
    EXPECT_EQ(value(m, "id"), 1);
}

TEST_F(BoidModule, TriggersAddOnceAndNeverGoNegative)
{
    c_bdd_boid* m = make();
    set(m, "nb_allocated", 16);
    set(m, "nb_alive_max", 16);
    set(m, "birth_nb_trig", 5);
    step(m, 0.02);
    EXPECT_EQ(m->nb_current, 5);
    EXPECT_EQ(value(m, "birth_nb_trig"), 0);
    step(m, 0.02);
    EXPECT_EQ(m->nb_current, 5);
    set(m, "birth_nb_trig", -100);
    step(m, 0.02);
    EXPECT_GE(m->boids.birth_nb, 0.f);
    EXPECT_EQ(m->nb_current, 5);
    // Dying boids die on reaching the death target.
    set(m, "death_target_radius", 1000);
    set(m, "death_nb_trig", 2);
    step(m, 0.02);
    EXPECT_EQ(value(m, "death_nb_trig"), 0);
    step(m, 0.02);
    EXPECT_EQ(m->nb_current, 3);
    // The restart empties the flock.
    set(m, "restart_trig", 1);
    step(m, 0.02);
    EXPECT_EQ(m->nb_current, 0);
    EXPECT_EQ(value(m, "restart_trig"), 0);
}

TEST_F(BoidModule, SphereWithBounceIsSaidOnce)
{
    c_bdd_boid* m = make();
    set(m, "box_type_x", 4);
    set(m, "box_sphere", 1);
    print_probe probe;
    for (int i = 0; i < 3; ++i)
        step(m, 0.02);
    EXPECT_EQ(probe.count("c_bdd_boid::update{} living box sphere not implemented with LIVING_BOX_BOUNCE"), 1);
}

// The dots module a flock feeds outlives it: the dot of every living boid
// goes when the module frees its flock and when it is destroyed.
std::map<INT32, INT32> fed_dots;  // id -> positions received
INT32 dots_token = 0;

TEST_F(BoidModule, FedDotsGoWithTheFlock)
{
    const boid_point_services saved = boid_point_service;
    boid_point_services& p = boid_point_service;
    p.dots = []() -> void* { return &dots_token; };
    p.dot_new = [](void*, INT32 id) { fed_dots[id] = 0; };
    p.dot_set = [](void*, INT32 id, const FLOAT32*, FLOAT32) { fed_dots[id]++; };
    p.dot_delete = [](void*, INT32 id) { EXPECT_EQ(fed_dots.erase(id), 1u) << "dot " << id; };
    for (const bool destroyed : {false, true}) {
        fed_dots.clear();
        c_bdd_boid* m = make();
        ASSERT_NE(m, nullptr);
        set(m, "nb_allocated", 16);
        set(m, "nb_alive_min", 4);
        set(m, "nb_alive_max", 4);
        set(m, "feed_bdd_point", 1);
        step(m, 0.02);
        step(m, 0.02);
        EXPECT_EQ(m->nb_current, 4);
        EXPECT_EQ(fed_dots.size(), 4u);
        if (!destroyed)
            m->dealloc();
        delete m;
        EXPECT_TRUE(fed_dots.empty()) << (destroyed ? "destroyed" : "freed") << ": " << fed_dots.size() << " left";
    }
    boid_point_service = saved;
}

TEST_F(BoidModule, TimeStep)
{
    c_bdd_boid* m = make();
    struct time_case { bool real; double frame; float factor; float step; };
    const time_case cases[] = {{true, 0.2, 1, 0.04f}, {true, 0.2, 2, 0.08f}, {true, 0.01, 1, 0.01f},
                               {false, 0.2, 1, 0.02f}, {false, 0.001, 3, 0.06f}};
    for (const time_case& c : cases) {
        set(m, "real_time", c.real);
        set(m, "time_factor", c.factor);
        step(m, c.frame);
        EXPECT_NEAR(m->step, c.step, 1e-6) << c.real << " " << c.frame;
    }
    // A frame time equal to the last keeps the step.
    m->update();
    EXPECT_NEAR(m->step, 0.06f, 1e-6);
    EXPECT_EQ(m->step_of(0), 0.f);
}

TEST_F(BoidModule, PointAccess)
{
    c_bdd_boid* m = make();
    FLOAT32 p[3] = {7, 7, 7};
    EXPECT_EQ(m->get_point_nb(), 0);
    EXPECT_EQ(m->get_point_pt(0), nullptr);
    {
        print_probe probe;
        EXPECT_EQ(m->get_point_and_id(p, 0), 0);
        EXPECT_TRUE(probe.has("c_bdd_boid::get_point_and_id() can't find boid index 0"));
    }
    EXPECT_EQ(p[0], 0.f);
    set(m, "nb_allocated", 4);
    set(m, "nb_alive_max", 4);
    set(m, "id", 3);
    set(m, "birth_nb_trig", 2);
    step(m, 0.02);
    ASSERT_EQ(m->get_point_nb(), 2);
    const FLOAT32 q[3] = {1, 2, 3};
    ASSERT_TRUE(m->set_point(1, q));
    EXPECT_EQ(m->boids.alive[1]->pos[2], 3.f);
    const INT32 id = m->get_point_and_id(p, 1);
    EXPECT_EQ((UINT32)id >> 24, 3u);
    EXPECT_EQ(p[1], 2.f);
    EXPECT_FALSE(m->set_point(2, q));
    EXPECT_FALSE(m->set_point(-1, q));
}

// A received flock fills the set's records from the first on; more boids
// than records fill them all and say so once.
TEST_F(BoidModule, ReceivedBoidsFillTheRecords)
{
    c_bdd_boid* m = make();
    set(m, "nb_allocated", 10);
    step(m, 0.02);
    std::vector<c_boid> list(12);
    for (INT32 i = 0; i < 12; ++i) {
        list[(size_t)i].id = 0x05000000u + (UINT32)i;
        list[(size_t)i].pos[0] = (FLOAT32)i;
        list[(size_t)i].speed[1] = 2;
    }
    print_probe probe;
    EXPECT_EQ(m->fill_received(list), 10);
    EXPECT_EQ(m->fill_received(list), 10);
    EXPECT_EQ(probe.count("c_bdd_boid::update() living boid unavailable should not happen"), 1);
    EXPECT_EQ(m->get_point_nb(), 10);
    EXPECT_EQ(m->boids.spare.size(), 0u);
    EXPECT_EQ(m->boids.nb_draw, 10);
    EXPECT_EQ(m->boids.alive[9]->id, 0x05000009u);
    EXPECT_EQ(m->boids.alive[9]->pos[0], 9.f);
    EXPECT_EQ(m->boids.alive[9]->speed[1], 2.f);
    // A shorter list leaves the other records spare.
    list.resize(3);
    EXPECT_EQ(m->fill_received(list), 3);
    EXPECT_EQ(m->get_point_nb(), 3);
    EXPECT_EQ(m->boids.spare.size(), 7u);
}

// With mocap_feed, boid number 2, 3, ... feeds live node 0, 1, ... of the
// module on mocap_feed_channel (its draw position); without it, nothing.
TEST_F(BoidModule, FlockFeedsTheMotionCaptureChannel)
{
    c_bdd_mocap* mocap = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    ASSERT_NE(mocap, nullptr);
    mocap->channel = 6;
    mocap->nb_node = 4;
    mocap->nb_frame = 16;
    mocap->update();
    ASSERT_EQ(c_bdd_mocap::get_channel(6), mocap);
    c_bdd_boid* m = make();
    set(m, "nb_allocated", 3);
    step(m, 0.02);
    std::vector<c_boid> list(3);
    for (INT32 i = 0; i < 3; ++i) {
        list[(size_t)i].id = 0x07000002u + (UINT32)i;  // numbers 2, 3, 4 of set 7
        list[(size_t)i].pos[1] = 10.f + (FLOAT32)i;
    }
    m->fill_received(list);
    set(m, "scale_factor", 2);
    set(m, "mocap_feed_channel", 6);
    // The module takes its live points at its own update.
    m->finish_update();  // no feed yet
    mocap->update();
    EXPECT_EQ(mocap->filled, 0);
    set(m, "mocap_feed", 1);
    m->finish_update();
    mocap->update();
    EXPECT_EQ(mocap->filled, 1);
    const FLOAT32* newest = mocap->buffers.data() + 2 * (size_t)mocap->floats_per_frame + mocap->off_tra;
    for (INT32 n = 0; n < 3; ++n)
        EXPECT_FLOAT_EQ(newest[(size_t)n * mocap->stride + 1], 2.f * (10.f + (FLOAT32)n)) << "node " << n;
    // A channel without a module, or out of range, feeds nothing.
    set(m, "mocap_feed_channel", 7);
    m->finish_update();
    mocap->update();
    EXPECT_EQ(mocap->filled, 1);
    delete mocap;
}

// A receiver that keeps what it is given.
class blob_sink : public c_bdd {
public:
    blob_sink() : c_bdd(c_bdd::get_factory()) {}
    struct blob { INT32 id; FLOAT32 x, y, x_min, x_max; };
    void take_blob(INT32 id, FLOAT32 x, FLOAT32 y, FLOAT32 x_min, FLOAT32 x_max, FLOAT32, FLOAT32) override
    {
        got.push_back({id, x, y, x_min, x_max});
    }
    std::vector<blob> got;
};

TEST_F(BoidModule, BlobsAtTheTransferCentreWithTheWholeId)
{
    c_bdd_boid* m = make();
    blob_sink sink;
    m->transfer_blobs_to(&sink, "bdd_blob");
    EXPECT_TRUE(sink.got.empty());
    set(m, "nb_allocated", 4);
    set(m, "nb_alive_max", 4);
    set(m, "id", 9);
    set(m, "birth_nb_trig", 3);
    set(m, "speed_x", 1);
    step(m, 0.02);
    step(m, 0.02);
    set(m, "transfer_size_factor", 0);
    set(m, "transfer_center_x", 0.25);
    set(m, "transfer_center_y", -0.5);
    set(m, "transfer_blob_radius", 0.2);
    m->transfer_blobs_to(&sink, "bdd_blob");
    ASSERT_EQ(sink.got.size(), 3u);
    for (const blob_sink::blob& b : sink.got) {
        EXPECT_EQ((UINT32)b.id >> 24, 9u);
        EXPECT_FLOAT_EQ(b.x, 0.25f);
        EXPECT_FLOAT_EQ(b.y, -0.5f);
        EXPECT_FLOAT_EQ(b.x_min, 0.15f);
        EXPECT_FLOAT_EQ(b.x_max, 0.35f);
    }
}

struct gl_count {
    INT32 begins = 0, arrays = 0, vertices = 0;
    std::vector<GLenum> modes;
};
gl_count counted;
void APIENTRY count_begin(GLenum) { counted.begins++; }
void APIENTRY count_vertex(const GLfloat*) { counted.vertices++; }
void APIENTRY count_arrays(GLenum mode, GLint, GLsizei n)
{
    counted.arrays++;
    counted.modes.push_back(mode);
    counted.vertices += n;
}
void APIENTRY count_pointer(GLint, GLenum, GLsizei, const GLvoid*) {}
void APIENTRY count_client(GLenum) {}
GLboolean APIENTRY count_is_enabled(GLenum) { return GL_FALSE; }
void APIENTRY count_normal(const GLfloat*) {}

class BoidModuleDraw : public BoidModule {
protected:
    void SetUp() override
    {
        BoidModule::SetUp();
        saved_table = qgl::table;
        qgl::table.glBegin = &count_begin;
        qgl::table.glVertex3fv = &count_vertex;
        qgl::table.glDrawArrays = &count_arrays;
        qgl::table.glVertexPointer = &count_pointer;
        qgl::table.glEnableClientState = &count_client;
        qgl::table.glDisableClientState = &count_client;
        qgl::table.glIsEnabled = &count_is_enabled;
        qgl::table.glNormal3fv = &count_normal;
        counted = {};
    }
    void TearDown() override
    {
        qgl::table = saved_table;
        BoidModule::TearDown();
    }
    decltype(qgl::table) saved_table;
};

TEST_F(BoidModuleDraw, NothingWithoutDrawnBoidsAndTrailsThroughArrays)
{
    c_bdd_boid* m = make();
    m->draw_single();
    m->draw_multiple();
    EXPECT_EQ(counted.begins + counted.arrays, 0);
    set(m, "nb_allocated", 8);
    set(m, "nb_alive_max", 8);
    set(m, "birth_nb_trig", 6);
    set(m, "speed_x", 1);
    step(m, 0.02);
    step(m, 0.02);
    ASSERT_GT(m->boids.nb_draw, 0);
    set(m, "draw_point", 1);
    m->draw_single();
    EXPECT_EQ(counted.begins, 0);
    ASSERT_EQ(counted.modes.size(), 2u);
    EXPECT_EQ(counted.modes[0], (GLenum)GL_POINTS);
    EXPECT_EQ(counted.modes[1], (GLenum)GL_LINES);
    EXPECT_EQ(counted.vertices, 3 * m->boids.nb_draw);
    counted = {};
    m->draw_normal_point(0.5f);
    ASSERT_EQ(counted.modes.size(), 1u);
    EXPECT_EQ(counted.modes[0], (GLenum)GL_LINES);
    EXPECT_EQ(counted.vertices, 2 * m->boids.nb_draw);
}

}  // namespace

TEST_F(BoidModule, TheMastersNetSwitchAndTheScaledDrawPositions)
{
    c_bdd_boid* m = make();
    set(m, "nb_allocated", 4);
    set(m, "nb_alive_min", 4);
    set(m, "nb_alive_max", 4);
    set(m, "draw_force", 1);
    set(m, "scale_x", 2);
    g_master_boid.draw_force = true;
    const struct {
        INT32 master;
        bool own;
        bool net;
    } cases[] = {
        {MASTER_BOID_DRAW_FORCE, false, true},
        {MASTER_BOID_DRAW_ALLOW, false, false},
        {MASTER_BOID_DRAW_ALLOW, true, true},
        {MASTER_BOID_DRAW_NO, true, false},
    };
    for (const auto& c : cases) {
        g_master_boid.draw_net = c.master;
        set(m, "repulse_net_draw", c.own ? 1 : 0);
        step(m, 0.02);
        EXPECT_EQ(m->net_draw, c.net) << c.master << " " << c.own;
        EXPECT_EQ(m->boids.record_contacts, c.net) << c.master << " " << c.own;
    }
    ASSERT_GT(m->boids.nb_draw, 0);
    for (INT32 i = 0; i < m->boids.nb_draw; ++i) {
        const c_boid* b = m->boids.drawn[(size_t)i];
        EXPECT_FLOAT_EQ(b->pos_draw[0], 2 * b->pos[0]);
        EXPECT_FLOAT_EQ(b->pos_draw[1], b->pos[1]);
    }
}

// Birth and death counts of any float value (a script's 10^38) are whole
// counts within the flock: no count past 32 bits, the flock within its rows.
TEST_F(BoidModule, BirthsAndDeathsOfTheLargestCountsStayWithinTheFlock)
{
    c_bdd_boid* m = make();
    set(m, "nb_allocated", 16);
    set(m, "nb_alive_max", 16);
    set(m, "birth_nb_trig", 5);
    step(m, 0.02);
    ASSERT_EQ(m->nb_current, 5);
    m->boids.birth_nb = 3e38f;
    step(m, 0.02);
    EXPECT_EQ(m->nb_current, 16);
    m->boids.death_nb = 3e38f;
    step(m, 0.02);
    step(m, 0.02);
    EXPECT_GE(m->nb_current, 0);
    EXPECT_LE(m->nb_current, 16);
}
