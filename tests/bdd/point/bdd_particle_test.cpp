// The particle module: its 186 rows and what a new module starts with, the
// step's pool and counts (refill, continuous flow, regular emission),
// births (lifetimes, ids, queued points last in first out), motion
// (viscosity, offset, the living boxes), the network records and their
// reader, the drawing order of each sort mode, and the GL calls of the
// point and quad drawings counted through the GL dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print_probe.h"
#include "bdd/point/point_helpers.h"
#include "bdd/point/point_modules.h"
#include "draw/draw_context.h"
#include "draw/sin_table.h"
#include "gol/core/color_cache.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/params.h"

namespace {

class Particle : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_clock = clock_time;
        saved_last = ::time_last;
        saved_net = bdd_particle_net_service;
        saved_layer = bdd_layer_service;
        bdd_particle_net_service = {};
        clock_time = 100;
        ::time_last = 99.95;
    }
    void TearDown() override
    {
        clock_time = saved_clock;
        ::time_last = saved_last;
        bdd_particle_net_service = saved_net;
        bdd_layer_service = saved_layer;
        object_model_test::TearDown();
    }
    c_bdd_particle* make() { return c_obj_ui::obj_new<c_bdd_particle>(c_root::root); }
    // One frame of dt seconds, then the module's step.
    static void step(c_bdd_particle* m, double dt)
    {
        ::time_last = clock_time;
        clock_time += dt;
        m->update();
    }
    // Two steps: the first allocates and fills the slots, the second runs
    // on them.
    static void settle(c_bdd_particle* m)
    {
        step(m, 0.05);
        step(m, 0.05);
    }
    double saved_clock = 0, saved_last = 0;
    bdd_particle_net_services saved_net;
    bdd_layer_services saved_layer;
};

TEST_F(Particle, TableAndNewModule)
{
    c_bdd_particle* m = make();
    ASSERT_EQ(m->_params.nb, 186);
    struct row { const char* name; INT32 index; };
    const row rows[] = {{"render_type", 3},        {"nb_allocated", 7},   {"id_generation", 19},
                        {"emission_mask_type", 31}, {"emission_mask_lua_fn", 52}, {"jitter_cone_angle", 70},
                        {"viscosity", 103},        {"sort_render", 139},  {"feed_bdd_point", 185}};
    for (const row& r : rows)
        EXPECT_EQ(m->_params.get_index_by_name(r.name), r.index) << r.name;
    EXPECT_EQ(m->nb_max, 128);
    EXPECT_EQ(m->nb_allocated, 512);
    EXPECT_EQ(m->placer.type, 1) << "the placer's rows are bound and initialised";
    EXPECT_EQ(m->placer.try_max, 100);
    m->_params.get_param_by_name("jitter_cone_angle")->set_value_num_from_double(200);
    EXPECT_EQ(m->jitter_cone_angle, 180.f);
    step(m, 0.05);
    EXPECT_EQ(m->pool.size, 512);
    EXPECT_EQ(m->nb_active, 128);
    EXPECT_EQ(m->get_point_nb(), 128) << "a refilling flow fills every slot in use at its first step";
    m->param_set_to_def();
    EXPECT_EQ(m->nb_allocated, 8192);
    EXPECT_EQ(m->placer.try_max, 1000);
    delete m;
}

TEST_F(Particle, ContinuousRegularFlowGivesOneEveryThirdStep)
{
    c_bdd_particle* m = make();
    m->flow_continuous = true;
    m->regular = true;
    m->nb_by_sec = 10;
    m->life_time = 100;
    std::vector<INT32> counts;
    for (INT32 i = 0; i < 9; ++i) {
        step(m, 0.05);
        counts.push_back(m->get_point_nb());
    }
    const std::vector<INT32> want = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    EXPECT_EQ(counts, want);
    delete m;
}

TEST_F(Particle, BirthsLifetimesIdsAndQueuedPoints)
{
    c_bdd_particle* m = make();
    m->nb_max = 4;
    m->nb_allocated = 4;
    m->life_time = 2;
    m->id_generation = 2;
    m->jitter_speed_abs = 0;  // no speed at all
    settle(m);
    ASSERT_EQ(m->get_point_nb(), 4);
    for (INT32 i = 0; i < 4; ++i) {
        const c_particle& p = m->pool.array[i];
        EXPECT_EQ(p.id, (UINT32)i + 1) << i;
        EXPECT_FLOAT_EQ(p.time_death - p.time_birth, 2.f) << i;
        EXPECT_EQ(p.speed[0], 0.f);
    }
    // Mode 0 refuses a kill by id.
    m->id_generation = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m->kill_by_id(1));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("id generator is not by index, skipping kill"),
              std::string::npos);
    m->id_generation = 2;
    EXPECT_TRUE(m->kill_by_id(2));
    EXPECT_FALSE(m->pool.array[1].alive());
    EXPECT_FALSE(m->kill_by_id(0));
    EXPECT_FALSE(m->kill_by_id(5));
    // Slots 1 and 3 free; two queued points go to them, the last queued to
    // the first slot, with no source speed.
    m->kill_by_id(4);
    const FLOAT32 a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    m->add_particle_at(a);
    m->add_particle_at(b);
    EXPECT_EQ(m->nb_to_create_trig, 2.f);
    step(m, 0.05);
    EXPECT_EQ(m->pool.array[1].pos[0], 4.f);
    EXPECT_EQ(m->pool.array[3].pos[0], 1.f);
    EXPECT_EQ(m->pool.array[3].pos[2], 3.f);
    EXPECT_TRUE(m->queue.empty());
    // Outside the drawing list: zeros and false.
    FLOAT32 xyz[3] = {9, 9, 9};
    EXPECT_FALSE(m->get_point(xyz, 4));
    EXPECT_EQ(xyz[0], 0.f);
    EXPECT_EQ(m->get_point_and_id(xyz, -1), 0);
    delete m;
}

TEST_F(Particle, MotionRules)
{
    struct motion_case {
        const char* what;
        INT32 box;
        FLOAT32 viscosity, offset_x, start_x, speed_x;
        double dt;
        FLOAT32 want_x, want_speed_x;
        bool alive;
    };
    const motion_case cases[] = {
        {"viscosity halves", 0, 0.5f, 0, 0, 2, 0.05, 0.05f, 1, true},
        {"viscosity halves, long step", 0, 0.5f, 0, 0, 2, 0.5, 0.5f, 1, true},
        {"offset moves a step", 0, 0, 0.1f, 0, 0, 0.5, 0.1f, 0, true},
        {"die on x first", 1, 0, 0, 0.45f, 2, 0.05, 0.45f, 2, false},
        {"wrap past the maximum", 3, 0, 0, 0.45f, 2, 0.05, -0.55f, 2, true},
        {"bounce reflects", 4, 0, 0, 0.45f, 2, 0.05, 0.45f, -2, true},
    };
    for (const motion_case& c : cases) {
        c_bdd_particle* m = make();
        m->nb_max = 1;
        m->nb_allocated = 1;
        m->life_time = 100;
        m->jitter_speed_abs = 0;
        settle(m);
        ASSERT_EQ(m->get_point_nb(), 1) << c.what;
        c_particle& p = m->pool.array[0];
        m->viscosity = c.viscosity;
        m->offset[0] = c.offset_x;
        m->living_box_type = c.box;
        p.pos[0] = c.start_x;
        p.pos[1] = p.pos[2] = 0.4f;  // inside, near the top: x decides
        p.speed[0] = c.speed_x;
        p.speed[1] = p.speed[2] = 0;
        m->nb_max = 1;
        step(m, c.dt);
        EXPECT_NEAR(p.pos[0], c.want_x, 1e-5) << c.what;
        EXPECT_NEAR(p.speed[0], c.want_speed_x, 1e-5) << c.what;
        EXPECT_EQ(p.alive(), c.alive) << c.what;
        if (!c.alive) {
            EXPECT_EQ(p.pos[1], 0.4f) << "y keeps its old value: " << c.what;
        }
        delete m;
    }
}

// What the network side was handed.
std::vector<std::vector<UINT8>> blocks;
std::vector<std::vector<UINT8>> inbox;

TEST_F(Particle, NetworkRecordsAndReader)
{
    blocks.clear();
    bdd_particle_net_service.running = [] { return true; };
    bdd_particle_net_service.blk_size_max = [] { return (INT32)1440; };
    bdd_particle_net_service.send = [](UINT32, const void* d, INT32 n) {
        blocks.emplace_back((const UINT8*)d, (const UINT8*)d + n);
    };
    c_bdd_particle* m = make();
    m->net_send = true;
    m->nb_max = 40;
    m->nb_allocated = 40;
    m->life_time = 100;
    step(m, 0.05);
    m->restart();
    step(m, 0.05);
    // The first step: 40 births (68 bytes each); the restart: 40 kills (8
    // bytes each), then 40 births again.
    ASSERT_FALSE(blocks.empty());
    size_t states = 0, kills = 0, most = 0;
    for (const std::vector<UINT8>& b : blocks) {
        size_t in_block = 0;
        for (size_t at = 0; at + 4 <= b.size();) {
            UINT32 w;
            std::memcpy(&w, &b[at], 4);
            if (w == c_bdd_particle::NET_STATE) {
                ++states, ++in_block, at += 68;
            } else {
                ASSERT_EQ(w, c_bdd_particle::NET_KILL);
                ++kills, at += 8;
            }
        }
        most = std::max(most, in_block);
    }
    EXPECT_EQ(kills, 40u);
    EXPECT_EQ(states, 80u);
    EXPECT_EQ(most, 19u);
    delete m;

    // The reader: a state for slot 2, a bad word, a state for a slot
    // outside the pool, a kill for slot 0.
    c_bdd_particle* r = make();
    r->nb_max = 4;
    r->nb_allocated = 4;
    settle(r);
    std::vector<UINT8> block;
    auto word = [&block](UINT32 w) { block.insert(block.end(), (UINT8*)&w, (UINT8*)&w + 4); };
    auto state = [&](INT32 slot, UINT32 id) {
        word(c_bdd_particle::NET_STATE);
        word((UINT32)slot);
        word(id);
        word(1);
        for (INT32 i = 0; i < 13; ++i) {
            const FLOAT32 f = i == 12 ? 3.f : 0.5f;
            UINT32 w;
            std::memcpy(&w, &f, 4);
            word(w);
        }
    };
    state(2, 77);
    word(0x12345678);
    state(9, 88);
    word(c_bdd_particle::NET_KILL);
    word(0);
    testing::internal::CaptureStdout();
    r->net_read_block(block.data(), (INT32)block.size(), 10);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("bad net code"), std::string::npos);
    EXPECT_EQ(r->pool.array[2].id, 77u);
    EXPECT_FLOAT_EQ(r->pool.array[2].time_death - r->pool.array[2].time_birth, 3.f);
    EXPECT_FLOAT_EQ(r->pool.array[2].time_birth, 9.5f);
    EXPECT_FALSE(r->pool.array[0].alive());
    delete r;
}

// A state record holding a value that is no number (position, speed,
// colour, colour-map coordinate, age or lifetime) leaves its particle as it
// was, told once; the records after it are read.
TEST_F(Particle, StateRecordsNotFiniteAreDropped)
{
    c_bdd_particle* r = make();
    r->nb_max = 4;
    r->nb_allocated = 4;
    settle(r);
    print_probe probe;
    for (INT32 field = 16; field < 68; field += 4) {
        std::vector<UINT8> block;
        auto word = [&block](UINT32 w) { block.insert(block.end(), (UINT8*)&w, (UINT8*)&w + 4); };
        auto state = [&](INT32 slot, UINT32 id, INT32 bad_at) {
            const size_t start = block.size();
            word(c_bdd_particle::NET_STATE);
            word((UINT32)slot);
            word(id);
            word(1);
            for (INT32 i = 0; i < 13; ++i) {
                const FLOAT32 f = i == 12 ? 3.f : 0.5f;
                UINT32 w;
                std::memcpy(&w, &f, 4);
                word(w);
            }
            if (bad_at >= 0) {
                const FLOAT32 bad = field % 8 ? std::nanf("") : INFINITY;
                std::memcpy(block.data() + start + (size_t)bad_at, &bad, 4);
            }
        };
        r->pool.array[1].id = 5;
        state(1, 66, field);
        state(3, 99, -1);
        r->net_read_block(block.data(), (INT32)block.size(), 10);
        EXPECT_EQ(r->pool.array[1].id, 5u) << field;
        EXPECT_EQ(r->pool.array[3].id, 99u) << field;
    }
    EXPECT_EQ(probe.count("a state record holds a value that is not a finite number"), 1);
    delete r;
}

TEST_F(Particle, DrawingOrderOfEachSortMode)
{
    const std::vector<FLOAT32> zs = {5, 1, 3, 9};
    struct sort_case {
        INT32 mode;
        std::vector<FLOAT32> drawn;
        FLOAT32 min, max;
    };
    const sort_case cases[] = {
        {PARTICLE_SORT_NO, {5, 1, 3, 9}, 0, 0},
        {PARTICLE_SORT_DEPTH, {9, 5, 3, 1}, 9, 1},
        {PARTICLE_SORT_DEPTH_FRONT_TO_BACK, {1, 3, 5, 9}, 1, 9},
        {PARTICLE_SORT_DISTANCE, {9, 5, 3, 1}, 81, 1},
        {PARTICLE_SORT_DISTANCE_FRONT_TO_BACK, {1, 3, 5, 9}, 1, 81},
    };
    for (const sort_case& c : cases) {
        c_bdd_particle* m = make();
        m->nb_max = 4;
        m->nb_allocated = 4;
        m->life_time = 100;
        m->jitter_speed_abs = 0;
        m->sort_render = c.mode;
        settle(m);
        for (INT32 i = 0; i < 4; ++i)
            m->pool.array[i].pos[2] = zs[(size_t)i];
        m->move_on = false;
        step(m, 0.05);
        ASSERT_EQ(m->get_point_nb(), 4) << c.mode;
        for (size_t i = 0; i < c.drawn.size(); ++i)
            EXPECT_EQ(m->get_point_pt((INT32)i)[2], c.drawn[i]) << c.mode;
        EXPECT_EQ(m->sort_min, c.min) << c.mode;
        EXPECT_EQ(m->sort_max, c.max) << c.mode;
        delete m;
    }
}

// ------------------------------------------------------------------ GL calls

struct gl_record {
    std::vector<GLenum> begins;
    std::vector<std::vector<FLOAT32>> vertices;
};
gl_record rec;
void APIENTRY rec_begin(GLenum mode) { rec.begins.push_back(mode); }
void APIENTRY rec_end() {}
void APIENTRY rec_vertex(const GLfloat* v) { rec.vertices.push_back({v[0], v[1], v[2]}); }
void APIENTRY rec_color(const GLfloat*) {}
void APIENTRY rec_normal(GLfloat, GLfloat, GLfloat) {}

class ParticleDraw : public Particle {
protected:
    void SetUp() override
    {
        Particle::SetUp();
        saved_table = qgl::table;
        std::memcpy(saved_color, gl_color_cache, sizeof saved_color);
        qgl::table.glBegin = &rec_begin;
        qgl::table.glEnd = &rec_end;
        qgl::table.glVertex3fv = &rec_vertex;
        qgl::table.glColor4fv = &rec_color;
        qgl::table.glNormal3f = &rec_normal;
        rec = {};
    }
    void TearDown() override
    {
        qgl::table = saved_table;
        std::memcpy(gl_color_cache, saved_color, sizeof saved_color);
        Particle::TearDown();
    }
    decltype(qgl::table) saved_table;
    FLOAT32 saved_color[4] = {0, 0, 0, 0};
};

TEST_F(ParticleDraw, QuadSizeAngleAndDepthFactor)
{
    struct quad_case {
        UINT32 id;
        FLOAT32 z, min_size;
        FLOAT32 half_width, q;
        double turns;
    };
    const quad_case cases[] = {
        {255, 0, 0, 1.0625f, 0.25f, 15.0 / 32},
        {0, 0, 0, 0.125f, 0.25f, 0},
        {255, 4, 0, 1.0625f, 1, 15.0 / 32},
        {255, -4, 0.3f, 1.0625f, 0.3f, 15.0 / 32},
    };
    for (const quad_case& c : cases) {
        c_bdd_particle* m = make();
        m->nb_max = 1;
        m->nb_allocated = 1;
        m->render_type = 2;
        m->render_min_size = c.min_size;
        m->life_time = 100;
        m->jitter_speed_abs = 0;
        settle(m);
        c_particle& p = m->pool.array[0];
        p.id = c.id;
        p.pos_draw[0] = p.pos_draw[1] = 0;
        p.pos_draw[2] = c.z;
        rec = {};
        m->draw_single();
        ASSERT_EQ(rec.begins, std::vector<GLenum>{GL_QUADS});
        ASSERT_EQ(rec.vertices.size(), 4u);
        const FLOAT32 a = c.half_width * c.q, b = c.q;
        const INT32 idx = turn_index(c.turns);
        const FLOAT32 s = sin_index(idx), co = cos_index(idx);
        EXPECT_NEAR(rec.vertices[0][0], -co * a + s * b, 1e-5) << c.id << " z " << c.z;
        EXPECT_NEAR(rec.vertices[0][1], -s * a - co * b, 1e-5) << c.id << " z " << c.z;
        EXPECT_NEAR(rec.vertices[2][0], co * a - s * b, 1e-5) << c.id << " z " << c.z;
        EXPECT_EQ(rec.vertices[0][2], c.z);
        delete m;
    }
}

TEST_F(ParticleDraw, ClippingSkipsWhatTheCameraDoesNotSee)
{
    // A camera that sees only x <= 0.
    bdd_layer_service.sphere_visible = [](const FLOAT32 c[3], FLOAT32) { return c[0] <= 0; };
    const bool allow_saved = GOL::clipping_allow;
    struct clip_case {
        bool clipping, allow;
        size_t drawn;
    };
    for (const clip_case& c : {clip_case{true, true, 2}, clip_case{true, false, 4}, clip_case{false, true, 4}}) {
        c_bdd_particle* m = make();
        m->nb_max = 4;
        m->nb_allocated = 4;
        m->life_time = 100;
        m->render_type = 1;
        m->clipping = c.clipping;
        GOL::clipping_allow = c.allow;
        settle(m);
        for (INT32 i = 0; i < 4; ++i)
            m->living[(size_t)i]->pos_draw[0] = i < 2 ? -1.f : 1.f;
        rec = {};
        m->draw_single();
        EXPECT_EQ(rec.vertices.size(), c.drawn) << "clipping " << c.clipping << " allowed " << c.allow;
        delete m;
    }
    GOL::clipping_allow = allow_saved;
}

TEST_F(ParticleDraw, LineTailsAndTheLifeFade)
{
    c_bdd_particle* m = make();
    m->nb_max = 2;
    m->nb_allocated = 2;
    m->life_time = 100;
    m->render_type = 0;
    m->render_aperture = 2;
    settle(m);
    ASSERT_EQ(m->get_point_nb(), 2);
    for (c_particle* p : m->living) {
        p->pos_draw[0] = p->pos_draw[1] = p->pos_draw[2] = 0;
        p->speed[0] = 1;
        p->speed[1] = p->speed[2] = 0;
        p->step_time = 0.25f;
    }
    rec = {};
    m->draw_single();
    ASSERT_EQ(rec.begins, std::vector<GLenum>{GL_LINES});
    ASSERT_EQ(rec.vertices.size(), 4u);
    // tail = pos - (aperture x step_time) x speed, then the head.
    EXPECT_FLOAT_EQ(rec.vertices[0][0], -0.5f);
    EXPECT_FLOAT_EQ(rec.vertices[1][0], 0.f);
    // The life fade: ease in 0.25; a quarter of the life gives full alpha,
    // an eighth half.
    m->render_type = 1;
    m->render_life_color = true;
    m->render_life_color_ease_in = 0.25f;
    const FLOAT32 t1 = static_cast<FLOAT32>(m->time_last + m->step_dt);
    struct fade_case { FLOAT32 part, alpha; };
    for (const fade_case& c : {fade_case{0.25f, 1}, fade_case{0.125f, 0.5f}}) {
        for (c_particle* p : m->living) {
            p->life_inv = 1.f / 8;
            p->time_birth = t1 - c.part * 8;
        }
        // The colour goes through the GL layer's cache, which keeps it.
        gl_color_cache[3] = -1;
        m->draw_single();
        EXPECT_NEAR(gl_color_cache[3], c.alpha, 1e-5) << c.part;
    }
    delete m;
}

TEST_F(ParticleDraw, PointsIgnoreTheSortQuadsFollowIt)
{
    const std::vector<FLOAT32> zs = {5, 1, 3, 9};
    for (INT32 type : {1, 2}) {
        c_bdd_particle* m = make();
        m->nb_max = 4;
        m->nb_allocated = 4;
        m->life_time = 100;
        m->jitter_speed_abs = 0;
        m->render_type = type;
        settle(m);
        for (INT32 i = 0; i < 4; ++i)
            m->living[(size_t)i]->pos_draw[2] = zs[(size_t)i];
        // The order changes after the update: the next draw follows it.
        m->sort_render = PARTICLE_SORT_DEPTH;
        rec = {};
        m->draw_single();
        std::vector<FLOAT32> drawn;
        const size_t per = type == 1 ? 1 : 4;
        for (size_t i = 0; i < rec.vertices.size(); i += per)
            drawn.push_back(rec.vertices[i][2]);
        const std::vector<FLOAT32> want = type == 1 ? zs : std::vector<FLOAT32>{9, 5, 3, 1};
        EXPECT_EQ(drawn, want) << "render_type " << type;
        delete m;
    }
}

// With the layer's texture animation running per element, each particle
// binds the frame of the animation's phase plus its id times the
// per-element step (several_step over the frame count), then the mapping's
// wraps and filters: ids 0 .. 3 over four frames give frames 0 .. 3.
std::vector<INT32> particle_frames;

TEST_F(ParticleDraw, EachParticleBindsTheFrameOfItsIdTimesThePerElementStep)
{
    c_tex_anim* anim = c_obj_ui::obj_new<c_tex_anim>(c_root::root);
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(GOL::texture_unit_cur, nullptr);
    anim->start = 0;
    anim->stop = 3;
    anim->compute_range();
    anim->_active = 1;
    anim->several = true;
    anim->phase = 0;
    anim->several_step = 1;
    anim->step_per_element = 0.25f;
    c_tex_anim* const saved_current = c_tex_anim::current;
    const bdd_layer_services saved_layer = bdd_layer_service;
    c_tex_anim::current = anim;
    bdd_layer_service.apply_tex_params_2d = [] { particle_frames.push_back(GOL::texture_unit_cur->bind_2d); };
    for (INT32 type : {1, 2}) {
        c_bdd_particle* m = make();
        m->nb_max = 4;
        m->nb_allocated = 4;
        m->life_time = 100;
        m->render_type = type;
        settle(m);
        ASSERT_EQ(m->get_point_nb(), 4);
        for (INT32 i = 0; i < 4; ++i)
            m->living[(size_t)i]->id = static_cast<UINT32>(i);
        particle_frames.clear();
        m->draw_single();
        EXPECT_EQ(particle_frames, (std::vector<INT32>{0, 1, 2, 3})) << "render_type " << type;
        delete m;
    }
    c_tex_anim::current = saved_current;
    bdd_layer_service = saved_layer;
    delete anim;
}

// The quads' texture coordinates go through the GL layer's texture-
// coordinate function (which feeds every unit that needs them), corners 1,
// 2, 4 and 3 of the table, never straight to glTexCoord2fv.
std::vector<std::vector<FLOAT32>> layer_uvs;
int direct_uvs = 0;
void layer_uv(const FLOAT32* st) { layer_uvs.push_back({st[0], st[1]}); }
void APIENTRY direct_uv(const GLfloat*) { direct_uvs++; }

TEST_F(ParticleDraw, QuadCornersGoThroughTheLayersTextureCoordinateFunction)
{
    const draw_context_services saved_draw = draw_context;
    const GOL::tex_coord_2fv_fn saved_uv = GOL::tex_coord_2fv;
    draw_context.has_tex_unit = [] { return true; };
    draw_context.quad_corners = nullptr;
    GOL::tex_coord_2fv = &layer_uv;
    qgl::table.glTexCoord2fv = &direct_uv;
    layer_uvs.clear();
    direct_uvs = 0;
    c_bdd_particle* m = make();
    m->nb_max = 1;
    m->nb_allocated = 1;
    m->render_type = 2;
    m->life_time = 100;
    settle(m);
    rec = {};
    m->draw_single();
    EXPECT_EQ(rec.vertices.size(), 4u);
    const std::vector<std::vector<FLOAT32>> want = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    EXPECT_EQ(layer_uvs, want);
    EXPECT_EQ(direct_uvs, 0);
    delete m;
    GOL::tex_coord_2fv = saved_uv;
    draw_context = saved_draw;
}

// The one living particle drawn as a line whose head takes its colour from
// `image`, the life image, at a quarter of the particle's 8 s life.
void head_from_life_image(c_bdd_particle* m, c_img_2d* image)
{
    m->render_type = 0;
    m->render_life_color = m->render_map_interp = true;
    m->life_img = image;
    m->life_image_ready = true;
    c_particle* p = m->living[0];
    p->life_inv = 1.f / 8;
    p->time_birth = static_cast<FLOAT32>(m->time_last) - 2;
}

// A line head coloured from a life image that can not be read (no pixels,
// or a format the pixel reader does not handle, which it says) gets no
// colour of its own: it keeps its tail's. A usable image colours the head.
// The colour cache holds the colour GL has at each vertex.
std::vector<std::vector<FLOAT32>> vertex_colours;
void APIENTRY vertex_colour(const GLfloat*)
{
    vertex_colours.push_back({gl_color_cache[0], gl_color_cache[1], gl_color_cache[2], gl_color_cache[3]});
}

TEST_F(ParticleDraw, ALineHeadKeepsItsTailsColourWhenTheLifeImageCanNotBeRead)
{
    qgl::table.glVertex3fv = &vertex_colour;
    c_img_2d readable;
    ASSERT_EQ(0, readable.set_format_and_alloc(2, 1, qvk::RGBA_INT8, "test"));
    std::memset(readable.data, 0x80, static_cast<size_t>(readable.data_size));
    c_img_2d without_pixels;
    ASSERT_EQ(0, without_pixels.set_format_and_alloc(2, 1, qvk::RGBA_INT8, "test"));
    UINT8* kept = without_pixels.data;
    without_pixels.data = nullptr;
    c_img_2d depth_24;
    ASSERT_EQ(0, depth_24.set_format_and_alloc(2, 1, qvk::DEPTH_24, "test"));
    std::memset(depth_24.data, 0xFF, static_cast<size_t>(depth_24.data_size));
    const std::string unread = "c_img_2d::get_valid_color4r_from_uv_nearest() not implemented with this format ";
    struct head_case {
        const char* name;
        c_img_2d* image;
        bool head_as_tail;
        int unread_lines;
    };
    const head_case cases[] = {{"readable", &readable, false, 0},
                               {"without pixels", &without_pixels, true, 0},
                               {"format not read", &depth_24, true, 2}};
    for (const head_case& c : cases) {
        c_bdd_particle* m = make();
        m->nb_max = 1;
        m->nb_allocated = 1;
        m->life_time = 100;
        m->render_type = 0;
        m->render_life_color = true;
        m->render_map_interp = true;
        m->render_life_color_ease_in = 1;
        settle(m);
        ASSERT_EQ(m->get_point_nb(), 1);
        head_from_life_image(m, c.image);
        gl_color_cache[3] = -1;
        vertex_colours.clear();
        print_probe probe;
        m->draw_single();
        EXPECT_EQ(probe.count(unread), c.unread_lines) << c.name << ": the tail's colour and the head's";
        ASSERT_EQ(vertex_colours.size(), 2u) << c.name;
        EXPECT_GT(vertex_colours[0][3], 0.f) << c.name << ": the tail is coloured";
        EXPECT_EQ(vertex_colours[1] == vertex_colours[0], c.head_as_tail) << c.name;
        m->life_img = nullptr;
        m->life_image_ready = false;
        delete m;
    }
    without_pixels.data = kept;
}

// The colour node's colour is left out only where the render node left GL
// lighting on: normals wanted by the layer for another reason (drawing
// with normals, a mapping from normals) keep it. A point of an emission
// image's colour and a line head of a life image's pixel, both (0.5, 0.5,
// 0.5, 1) under a colour node of (0.5, 1, 1, 1).
bool lighting_row_on = false, normals_row_on = false;
void APIENTRY normal_vector(const GLfloat*) {}

TEST_F(ParticleDraw, TheColourNodeIsLeftOutOnlyUnderTheRenderNodesLighting)
{
    qgl::table.glVertex3fv = &vertex_colour;
    qgl::table.glNormal3fv = &normal_vector;
    bdd_layer_service.color = [](FLOAT32 rgba[4]) {
        rgba[0] = 0.5f, rgba[1] = rgba[2] = rgba[3] = 1;
        return true;
    };
    bdd_layer_service.lighting_on = [] { return lighting_row_on; };
    bdd_layer_service.wants_normals = [] { return normals_row_on; };
    c_img_2d life;
    ASSERT_EQ(0, life.set_format_and_alloc(2, 1, qvk::RGBA_INT8, "test"));
    for (UINT32 k = 0; k < life.data_size; ++k)
        life.data[k] = k % 4 == 3 ? 255 : 128;
    const FLOAT32 half = 128 / 255.f;
    struct lit_case {
        bool lighting, normals;
        FLOAT32 red;  // the colour's red: the source's alone, or times 0.5
    };
    const lit_case cases[] = {{true, true, half}, {true, false, half}, {false, true, half / 2}, {false, false, half / 2}};
    for (const lit_case& c : cases) {
        lighting_row_on = c.lighting;
        normals_row_on = c.normals;
        c_bdd_particle* m = make();
        m->nb_max = m->nb_allocated = 1;
        m->life_time = 100;
        m->render_type = 1;
        settle(m);
        ASSERT_EQ(m->get_point_nb(), 1);
        // As the step leaves it with an emission image ready.
        m->emission_image_use = true;
        c_particle* p = m->living[0];
        p->color[0] = p->color[1] = p->color[2] = half;
        p->color[3] = 1;
        vertex_colours.clear();
        m->draw_single();
        ASSERT_EQ(vertex_colours.size(), 1u) << "lighting " << c.lighting << " normals " << c.normals;
        EXPECT_NEAR(vertex_colours[0][0], c.red, 1e-5) << "point, lighting " << c.lighting << " normals " << c.normals;
        EXPECT_NEAR(vertex_colours[0][1], half, 1e-5) << "point, lighting " << c.lighting;
        // A line whose head takes the life image's pixel.
        m->emission_image_use = false;
        head_from_life_image(m, &life);
        vertex_colours.clear();
        m->draw_single();
        ASSERT_EQ(vertex_colours.size(), 2u) << "lighting " << c.lighting << " normals " << c.normals;
        EXPECT_NEAR(vertex_colours[1][0], c.red, 1e-5) << "head, lighting " << c.lighting << " normals " << c.normals;
        m->life_img = nullptr;
        m->life_image_ready = false;
        delete m;
    }
}

}  // namespace

namespace {

TEST_F(Particle, LoweringTheSlotsInUseAtARestartLeavesNoUnreachableParticle)
{
    c_bdd_particle* m = make();
    m->life_time = 100;
    step(m, 0.05);
    ASSERT_EQ(m->nb_alive, 128);
    // A restart, and the slots in use drop to 64 meanwhile.
    m->restart();
    m->nb_max = 64;
    step(m, 0.05);
    INT32 alive_bits = 0;
    for (INT32 i = 0; i < m->pool.size; ++i)
        alive_bits += m->pool.array[i].alive() ? 1 : 0;
    EXPECT_EQ(alive_bits, 64);
    EXPECT_EQ(m->nb_alive, 64);
    EXPECT_EQ(m->get_point_nb(), 64);
    for (INT32 i = 64; i < m->pool.size; ++i)
        EXPECT_FALSE(m->pool.array[i].alive()) << i;
    delete m;
}

}  // namespace

namespace {

TEST_F(Particle, EmissionAxesAndTheJitterTable)
{
    c_bdd_particle* m = make();
    m->nb_max = 8;
    m->nb_allocated = 8;
    m->life_time = 100;
    m->emission_speed_factor = 1;
    m->emission_speed_u = 1;
    m->emission_speed_v = 2;
    m->emission_speed_axe = 3;
    m->jitter_vec_nb = 1;
    m->jitter_cone_angle = 90;  // 1 - cos(90) = 1: the jitter length is |speed| + 1
    step(m, 0.05);
    // "Y": u along z, v along x.
    EXPECT_EQ(m->axis_u, 2);
    EXPECT_EQ(m->axis_v, 0);
    EXPECT_EQ(m->emission_speed[2], 1.f);
    EXPECT_EQ(m->emission_speed[0], 2.f);
    EXPECT_EQ(m->emission_speed[1], 3.f);
    EXPECT_NEAR(m->jitter_length, std::sqrt(14.f) + 1, 1e-4);
    // One jitter vector: every particle gets the same speed.
    ASSERT_EQ(m->get_point_nb(), 8);
    for (const c_particle* p : m->living)
        for (INT32 k = 0; k < 3; ++k)
            EXPECT_EQ(p->speed[k], m->living[0]->speed[k]);
    // All factors 0: zero vectors, the speed is the emission speed alone.
    m->jitter_factor_u = m->jitter_factor_v = m->jitter_factor_axe = 0;
    m->restart();
    step(m, 0.05);
    ASSERT_EQ(m->get_point_nb(), 8);
    for (const c_particle* p : m->living) {
        EXPECT_FALSE(std::isnan(p->speed[0]));
        EXPECT_FLOAT_EQ(p->speed[2], 1.f);
        EXPECT_FLOAT_EQ(p->speed[0], 2.f);
    }
    // A zero turbulence frequency: no turbulence, no NaN.
    m->turb_freq = 0;
    m->turb_speed = 1;
    step(m, 0.05);
    EXPECT_FALSE(m->turb_on);
    EXPECT_FALSE(std::isnan(m->living[0]->pos[0]));
    delete m;
}

}  // namespace

namespace {

TEST_F(Particle, RecordBytesAsWrittenByHand)
{
    std::vector<UINT8> sent_block;
    static std::vector<UINT8>* into;
    into = &sent_block;
    bdd_particle_net_service.running = [] { return true; };
    bdd_particle_net_service.blk_size_max = [] { return (INT32)1440; };
    bdd_particle_net_service.send = [](UINT32 word, const void* d, INT32 n) {
        EXPECT_EQ(word, (3u << 16) + 2u);
        into->assign((const UINT8*)d, (const UINT8*)d + n);
    };
    c_bdd_particle* m = make();
    m->net_channel = 2;
    m->net_channel_sub = 3;
    ASSERT_TRUE(m->alloc_pool(4));
    c_particle& p = m->pool.array[2];
    p.id = 0x01020304;
    p.flags = 1;
    p.color_map_coord = 0.5f;
    const FLOAT32 speed[3] = {1, 2, 3}, pos[3] = {-1, -2, -3}, color[4] = {0.25f, 0.5f, 0.75f, 1};
    std::memcpy(p.speed, speed, sizeof speed);
    std::memcpy(p.pos, pos, sizeof pos);
    std::memcpy(p.color, color, sizeof color);
    p.step_time = 0.125f;
    p.time_birth = 1;
    p.time_death = 3;
    m->net_write_kill(1);
    m->net_write_state(2);
    m->net_send_buffer();
    // Little-endian words, written out: the kill, then the state.
    auto le = [](std::vector<UINT8>& b, UINT32 w) {
        for (INT32 k = 0; k < 4; ++k)
            b.push_back((UINT8)(w >> (8 * k)));
    };
    auto lef = [&le](std::vector<UINT8>& b, FLOAT32 f) {
        UINT32 w;
        std::memcpy(&w, &f, 4);
        le(b, w);
    };
    std::vector<UINT8> want;
    le(want, 0x22222222), le(want, 1);
    le(want, 0x11111111), le(want, 2), le(want, 0x01020304), le(want, 1);
    lef(want, 0.5f);
    for (FLOAT32 f : {1.f, 2.f, 3.f, -1.f, -2.f, -3.f, 0.25f, 0.5f, 0.75f, 1.f, 0.125f, 2.f})
        lef(want, f);
    ASSERT_EQ(sent_block.size(), 8u + 68u);
    EXPECT_EQ(sent_block, want);
    EXPECT_EQ(m->net_used, 0);
    delete m;
}

}  // namespace

namespace {

TEST_F(Particle, BirthsStartFromTheEmissionSourcesPoints)
{
    ASSERT_TRUE(clock_check_frequency());
    c_bdd_point* source = c_obj_ui::obj_new<c_bdd_point>(c_root::root);
    source->_name_symbo.set("dots_source");
    const FLOAT32 at[3] = {2, 3, 4};
    source->set_dot(1, at, 0);
    c_bdd_particle* m = make();
    m->nb_max = 3;
    m->nb_allocated = 3;
    m->life_time = 100;
    m->jitter_speed_abs = 0;
    m->emission_bdd.set("dots_source");
    step(m, 0.05);
    EXPECT_EQ(m->emission_source, source);
    // Rebound, the emission_bdd row shows the source it names.
    c_param* row = m->_params.get_param(21);
    ASSERT_STREQ(row->get_name(), "emission_bdd");
    // The step that found the source showed it already.
    ASSERT_NE(row->more, nullptr);
    EXPECT_EQ(row->more->link, source->get_param_header());
    m->param_attach();
    ASSERT_NE(row->more, nullptr);
    EXPECT_EQ(row->more->link, source->get_param_header());
    ASSERT_EQ(m->get_point_nb(), 3);
    for (const c_particle* p : m->living) {
        EXPECT_EQ(p->pos[0], 2.f);
        EXPECT_EQ(p->pos[1], 3.f);
        EXPECT_EQ(p->pos[2], 4.f);
    }
    // A queued point adds to the source point, without the source's speed.
    m->kill(m->pool.array[0]);
    const FLOAT32 q[3] = {1, 0, 0};
    m->add_particle_at(q);
    step(m, 0.05);
    EXPECT_EQ(m->pool.array[0].pos[0], 3.f);
    // A name that finds nothing: births from the origin.
    m->emission_bdd.set("nothing_by_that_name");
    m->restart();
    step(m, 0.05);
    EXPECT_EQ(m->emission_source, nullptr);
    EXPECT_EQ(m->living[0]->pos[0], 0.f);
    EXPECT_TRUE(row->more == nullptr || row->more->link == nullptr);
    m->param_attach();
    EXPECT_TRUE(row->more == nullptr || row->more->link == nullptr);
    delete m;
    delete source;
}

}  // namespace

namespace {

std::vector<FLOAT32> instance_xs;

TEST_F(Particle, CopiesFollowTheDrawingList)
{
    const bdd_multiple_services saved = bdd_multiple_service;
    static INT32 node_word = 0;
    bdd_multiple_service = {};
    bdd_multiple_service.node = [] { return (void*)&node_word; };
    bdd_multiple_service.draw_instance = [](void*, const FLOAT32* p) { instance_xs.push_back(p[0]); };
    instance_xs.clear();
    c_bdd_particle* m = make();
    m->nb_max = 3;
    m->nb_allocated = 3;
    m->life_time = 100;
    m->jitter_speed_abs = 0;
    settle(m);
    const FLOAT32 xs[3] = {2, 7, 4};
    for (INT32 i = 0; i < 3; ++i) {
        m->living[(size_t)i]->pos_draw[0] = xs[i];
        m->living[(size_t)i]->pos_draw[2] = xs[i];
    }
    m->sort_render = PARTICLE_SORT_DEPTH;
    m->draw_multiple();
    EXPECT_EQ(instance_xs, (std::vector<FLOAT32>{7, 4, 2}));
    delete m;
    bdd_multiple_service = saved;
}

}  // namespace

namespace {

struct copy_seen {
    INT32 id;     // the instance the node was given
    FLOAT32 x;    // where
    FLOAT32 size; // at what size (x)
};
std::vector<copy_seen> copies_seen;
INT32 selected_id = -1;

TEST_F(Particle, CopiesWithoutTheListTakeTheirParticlesInstanceAndSize)
{
    // Without the module's display list each copy is the node's instance
    // picked from the particle id, at the particle's own size.
    const bdd_multiple_services saved = bdd_multiple_service;
    static INT32 node_word = 0;
    bdd_multiple_service = {};
    bdd_multiple_service.node = [] { return (void*)&node_word; };
    bdd_multiple_service.select_instance = [](void*, INT32 id) { selected_id = id; };
    bdd_multiple_service.draw_instance_sized = [](void*, const FLOAT32* p, const FLOAT32* s) {
        copies_seen.push_back({selected_id, p[0], s[0]});
    };
    copies_seen.clear();
    c_bdd_particle* m = make();
    m->nb_max = 3;
    m->nb_allocated = 3;
    m->life_time = 100;
    m->jitter_speed_abs = 0;
    settle(m);
    ASSERT_FALSE(m->model_list_on);
    // Ages 0, 1 and 2 of a 4-second life, shrinking to 0 linearly.
    m->render_size_life = true;
    m->size_life_bias = 0;
    m->time_last = 10;
    m->step_dt = 0;
    for (INT32 k = 0; k < 3; ++k) {
        m->size_start[k] = 1;
        m->size_end[k] = 0;
    }
    const UINT32 ids[3] = {41, 7, 1000};
    for (INT32 i = 0; i < 3; ++i) {
        c_particle* p = m->living[(size_t)i];
        p->id = ids[i];
        p->pos_draw[0] = static_cast<FLOAT32>(i);
        p->time_birth = static_cast<FLOAT32>(10 - i);
        p->life_inv = 0.25f;
    }
    m->sort_render = 0;
    m->draw_multiple();
    ASSERT_EQ(copies_seen.size(), 3u);
    const FLOAT32 sizes[3] = {1, 0.75f, 0.5f};
    for (INT32 i = 0; i < 3; ++i) {
        EXPECT_EQ(copies_seen[(size_t)i].id, static_cast<INT32>(ids[i])) << "copy " << i;
        EXPECT_FLOAT_EQ(copies_seen[(size_t)i].x, static_cast<FLOAT32>(i)) << "copy " << i;
        EXPECT_FLOAT_EQ(copies_seen[(size_t)i].size, sizes[i]) << "copy " << i;
    }
    delete m;
    bdd_multiple_service = saved;
}

TEST_F(Particle, CopiesAddTheFieldTermOfTheirOwnFieldVector)
{
    // The deformers' field vector of each particle (living order) grows its
    // copy by field_size times the vector, on the life size or on the birth
    // size, in either drawing order.
    const bdd_multiple_services saved = bdd_multiple_service;
    static INT32 node_word = 0;
    bdd_multiple_service = {};
    bdd_multiple_service.node = [] { return (void*)&node_word; };
    bdd_multiple_service.select_instance = [](void*, INT32 id) { selected_id = id; };
    bdd_multiple_service.draw_instance_sized = [](void*, const FLOAT32* p, const FLOAT32* s) {
        copies_seen.push_back({selected_id, p[0], s[0]});
    };
    struct field_case {
        bool life;
        INT32 sort;
        std::vector<FLOAT32> sizes;  // in drawing order
    };
    // Particles at x 0, 1, 2 (depth 0, 1, 2), field x 0.5, 1, 2, field
    // size 2; the life sizes are 1, 0.75, 0.5.
    const field_case cases[] = {
        {false, PARTICLE_SORT_NO, {2, 3, 5}},
        {true, PARTICLE_SORT_NO, {2, 2.75f, 4.5f}},
        {false, PARTICLE_SORT_DEPTH, {5, 3, 2}},
        {true, PARTICLE_SORT_DEPTH, {4.5f, 2.75f, 2}},
    };
    for (const field_case& c : cases) {
        copies_seen.clear();
        c_bdd_particle* m = make();
        m->nb_max = 3;
        m->nb_allocated = 3;
        m->life_time = 100;
        m->jitter_speed_abs = 0;
        settle(m);
        ASSERT_FALSE(m->model_list_on);
        m->render_size_life = c.life;
        m->size_life_bias = 0;
        m->time_last = 10;
        m->step_dt = 0;
        for (INT32 k = 0; k < 3; ++k) {
            m->size_start[k] = 1;
            m->size_end[k] = 0;
            m->field_size[k] = 2;
        }
        m->field_vectors_on = m->field_size_on = true;
        m->field_buffer.assign(9, 0.f);
        const FLOAT32 field_x[3] = {0.5f, 1, 2};
        for (INT32 i = 0; i < 3; ++i) {
            c_particle* p = m->living[(size_t)i];
            p->pos_draw[0] = p->pos_draw[2] = static_cast<FLOAT32>(i);
            p->time_birth = static_cast<FLOAT32>(10 - i);
            p->life_inv = 0.25f;
            m->field_buffer[3 * (size_t)i] = field_x[i];
        }
        m->sort_render = c.sort;
        m->draw_multiple();
        ASSERT_EQ(copies_seen.size(), 3u) << c.life << " sort " << c.sort;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(copies_seen[i].size, c.sizes[i]) << c.life << " sort " << c.sort << " copy " << i;
        delete m;
    }
    bdd_multiple_service = saved;
}

}  // namespace

namespace {

std::vector<std::vector<FLOAT32>> directions_seen;

}  // namespace

TEST_F(Particle, OrientedCopiesTakeTheSpeedUnlessTheLayersDeformerBendsThem)
{
    // The layer's deform service is there in the program whatever the
    // layer holds; only a deformer node that exists and is active bends the
    // drawn positions, and then the copy's direction is the drawn way of the
    // last step as it is. Otherwise it is the particle's speed, of length 1.
    const struct {
        const char* name;
        bool node;
    } cases[] = {{"no deformer node", false}, {"a deformer node lifting by 1 in y", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bdd_multiple_services saved = bdd_multiple_service;
        static INT32 node_word = 0;
        bdd_multiple_service = {};
        bdd_multiple_service.node = [] { return (void*)&node_word; };
        bdd_multiple_service.orients = [](void*) { return true; };
        bdd_multiple_service.draw_aligned = [](void*, const FLOAT32*, const FLOAT32*, const FLOAT32*, const FLOAT32*,
                                               const FLOAT32* d) { directions_seen.push_back({d[0], d[1], d[2]}); };
        static bool node_on = false;
        node_on = c.node;
        bdd_layer_service.deform_on = [] { return node_on; };
        bdd_layer_service.deform = [](FLOAT32* dst, const FLOAT32* src, INT32 count) {
            if (!node_on)
                return false;
            for (INT32 i = 0; i < count; ++i) {
                dst[3 * i] = src[3 * i];
                dst[3 * i + 1] = src[3 * i + 1] + 1;
                dst[3 * i + 2] = src[3 * i + 2];
            }
            return true;
        };
        directions_seen.clear();
        c_bdd_particle* m = make();
        m->nb_max = 1;
        m->nb_allocated = 1;
        m->life_time = 100;
        m->jitter_speed_abs = 0;
        m->emission_speed_factor = 1;
        m->emission_axe = 1;  // Y: v along x
        m->emission_speed_u = 0;
        m->emission_speed_v = 2;
        m->emission_speed_axe = 0;
        settle(m);
        step(m, 0.05);
        ASSERT_EQ(m->living.size(), 1u);
        EXPECT_EQ(m->moved_by_deformer, c.node);
        m->sort_render = 0;
        m->draw_multiple();
        ASSERT_EQ(directions_seen.size(), 1u);
        const std::vector<FLOAT32>& d = directions_seen[0];
        if (c.node) {
            // Lifted after each step: the drawn way of the last step.
            EXPECT_NEAR(d[0], 2 * 0.05f, 1e-4);
            EXPECT_NEAR(d[1], 0, 1e-5);
        } else {
            EXPECT_NEAR(d[0], 1, 1e-5);
            EXPECT_NEAR(d[1], 0, 1e-5);
        }
        EXPECT_NEAR(d[2], 0, 1e-5);
        delete m;
        bdd_multiple_service = saved;
    }
}
