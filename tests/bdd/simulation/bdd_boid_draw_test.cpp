// The boid module's drawing, its GL calls counted through the GL dispatch:
// the forces (repulsion lines, 12-segment repulsion loops, flocking lines,
// the polygon mode put back), the contact net's fade through a colour array
// and in immediate mode (a pair at ratio exactly c: alpha 0 in the array,
// absent in immediate mode), the circles, the copies by id with the frame
// of the last move, and the links to the deformer node.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "base/spy.h"
#include "bdd/img_bank.h"
#include "bdd/bdd_multiple.h"
#include "bdd/simulation/boids.h"
#include "bdd/simulation/master_boid.h"
#include "bdd/simulation/simulation_modules.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/params.h"

namespace {

// What the draws sent: one entry per glDrawArrays or glBegin/glEnd run.
struct sent_draw {
    GLenum mode = 0;
    INT32 vertices = 0;
    bool immediate = false;
    std::vector<FLOAT32> alphas;  // per vertex, from the colour array
};
struct gl_record {
    std::vector<sent_draw> draws;
    const GLfloat* color_pointer = nullptr;
    bool color_array = false;
    std::vector<FLOAT32> immediate_alphas;  // glColor4fv in immediate mode
    std::vector<GLenum> polygon_modes;
};
gl_record rec;

void APIENTRY on_begin(GLenum mode)
{
    rec.draws.push_back({mode, 0, true, {}});
}
void APIENTRY on_vertex(const GLfloat*)
{
    if (!rec.draws.empty())
        rec.draws.back().vertices++;
}
void APIENTRY on_end() {}
void APIENTRY on_arrays(GLenum mode, GLint, GLsizei n)
{
    sent_draw d{mode, n, false, {}};
    if (rec.color_array && rec.color_pointer != nullptr)
        for (GLsizei i = 0; i < n; ++i)
            d.alphas.push_back(rec.color_pointer[4 * i + 3]);
    rec.draws.push_back(d);
}
void APIENTRY on_vertex_pointer(GLint, GLenum, GLsizei, const GLvoid*) {}
void APIENTRY on_color_pointer(GLint, GLenum, GLsizei, const GLvoid* p)
{
    rec.color_pointer = static_cast<const GLfloat*>(p);
}
void APIENTRY on_enable_client(GLenum a)
{
    if (a == GL_COLOR_ARRAY)
        rec.color_array = true;
}
void APIENTRY on_disable_client(GLenum a)
{
    if (a == GL_COLOR_ARRAY)
        rec.color_array = false;
}
void APIENTRY on_color4fv(const GLfloat* c)
{
    rec.immediate_alphas.push_back(c[3]);
}
void APIENTRY on_polygon_mode(GLenum, GLenum mode)
{
    rec.polygon_modes.push_back(mode);
}
void APIENTRY on_any_enum(GLenum) {}
void APIENTRY on_normal(const GLfloat*) {}
void APIENTRY on_float(GLfloat) {}
void APIENTRY on_color3fv(const GLfloat*) {}

class BoidDrawing : public object_model_test {
protected:
    // Four boids whose set's repulsion ran (two had neighbours) and one of
    // which flocked, both forces drawn by the master, the loops on.
    c_boids& repulsed_and_flocked()
    {
        flock(4);
        c_boids& s = m->boids;
        s.repulse_eff = 1;
        s.drawn[0]->repulse_nb = 2;
        s.drawn[2]->repulse_nb = 1;
        s.drawn[3]->flocking_nb = 1;
        g_master_boid.repulse_draw = MASTER_BOID_DRAW_FORCE;
        g_master_boid.flocking_draw = MASTER_BOID_DRAW_FORCE;
        g_master_boid.distance_scale = 1;
        g_master_boid.repulse_distance_scale = 1;
        set("repulse_circle_draw", 1);
        return s;
    }
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_clock = clock_time;
        saved_last = ::time_last;
        saved_master = g_master_boid;
        saved_table = qgl::table;
        saved_avoid = GOL::vertex_call_avoid;
        saved_multiple = bdd_multiple_service;
        saved_deform = meca_deform_service;
        saved_node_object = bdd_boid_deform_service;
        saved_modes[0] = GOL::state_cache.polygon_mode_front;
        saved_modes[1] = GOL::state_cache.polygon_mode_back;
        clock_time = 100;
        ::time_last = 99.95;
        qgl::table.glBegin = &on_begin;
        qgl::table.glVertex3fv = &on_vertex;
        qgl::table.glEnd = &on_end;
        qgl::table.glDrawArrays = &on_arrays;
        qgl::table.glVertexPointer = &on_vertex_pointer;
        qgl::table.glColorPointer = &on_color_pointer;
        qgl::table.glEnableClientState = &on_enable_client;
        qgl::table.glDisableClientState = &on_disable_client;
        qgl::table.glColor4fv = &on_color4fv;
        qgl::table.glColor3fv = &on_color3fv;
        qgl::table.glPolygonMode = &on_polygon_mode;
        qgl::table.glEnable = &on_any_enum;
        qgl::table.glDisable = &on_any_enum;
        qgl::table.glNormal3fv = &on_normal;
        qgl::table.glLineWidth = &on_float;
        qgl::table.glPointSize = &on_float;
        GOL::vertex_call_avoid = true;
        GOL::state_cache.polygon_mode_front = GOL::state_cache.polygon_mode_back = GL_FILL;
        rec = {};
    }
    void TearDown() override
    {
        qgl::table = saved_table;
        GOL::vertex_call_avoid = saved_avoid;
        GOL::state_cache.polygon_mode_front = saved_modes[0];
        GOL::state_cache.polygon_mode_back = saved_modes[1];
        bdd_multiple_service = saved_multiple;
        meca_deform_service = saved_deform;
        bdd_boid_deform_service = saved_node_object;
        g_master_boid = saved_master;
        clock_time = saved_clock;
        ::time_last = saved_last;
        object_model_test::TearDown();
    }
    void set(const char* name, double v)
    {
        c_param* p = m->_params.get_param_by_name(name);
        ASSERT_NE(p, nullptr) << name;
        p->set_value_num_from_double(v);
    }
    void step(double dt)
    {
        ::time_last = clock_time;
        clock_time += dt;
        m->update();
    }
    // A module with n boids moving along x, every one drawn; the target
    // and the living box off so that only the shapes under test draw.
    void flock(INT32 n)
    {
        m = c_obj_ui::obj_new<c_bdd_boid>(c_root::root);
        set("nb_allocated", n);
        set("nb_alive_min", n);
        set("nb_alive_max", n);
        set("speed_x", 1);
        set("target_active", 0);
        set("draw_line", 0);
        step(0.02);
        step(0.02);
        ASSERT_EQ(m->boids.nb_draw, n);
        g_master_boid.draw_force = true;
        set("draw_force", 1);
        rec = {};
    }
    // Two contact pairs over the first three drawn boids.
    void pairs(FLOAT32 r0, FLOAT32 r1)
    {
        c_boids& s = m->boids;
        if (s.contacts.size() < 2)
            s.contacts.resize(2);
        s.contact_capacity = std::max(s.contact_capacity, 2);
        s.contacts[0] = {s.drawn[0], s.drawn[1], r0};
        s.contacts[1] = {s.drawn[1], s.drawn[2], r1};
        s.contact_nb = 2;
        m->net_draw = true;
    }
    c_bdd_boid* m = nullptr;
    double saved_clock = 0, saved_last = 0;
    master_boid_settings saved_master;
    decltype(qgl::table) saved_table;
    bool saved_avoid = false;
    bdd_multiple_services saved_multiple;
    meca_deform_services saved_deform;
    bdd_boid_deform_services saved_node_object;
    GLenum saved_modes[2] = {GL_FILL, GL_FILL};
};

TEST_F(BoidDrawing, NothingAtAllWithoutDrawnBoidsEvenTheForces)
{
    m = c_obj_ui::obj_new<c_bdd_boid>(c_root::root);
    g_master_boid.draw_force = true;
    g_master_boid.box_draw_force = true;
    set("draw_force", 1);
    set("draw_circle", 1);
    m->draw_single();
    m->draw_multiple();
    EXPECT_TRUE(rec.draws.empty());
    EXPECT_TRUE(rec.polygon_modes.empty());
}

TEST_F(BoidDrawing, RepulsionLinesAndLoopsFlockingLinesInWireFrame)
{
    c_boids& s = repulsed_and_flocked();
    m->draw_single();
    ASSERT_EQ(rec.draws.size(), 4u);
    EXPECT_EQ(rec.draws[0].mode, (GLenum)GL_LINES);
    EXPECT_EQ(rec.draws[0].vertices, 8) << "a line per drawn boid";
    for (INT32 i = 1; i <= 2; ++i) {
        EXPECT_EQ(rec.draws[(size_t)i].mode, (GLenum)GL_LINE_LOOP);
        EXPECT_EQ(rec.draws[(size_t)i].vertices, 13) << "12 segments, closed on the first";
    }
    EXPECT_EQ(rec.draws[3].mode, (GLenum)GL_LINES);
    EXPECT_EQ(rec.draws[3].vertices, 2) << "only the boid that flocked";
    // Wire frames for the shapes, the fill mode back at the end.
    ASSERT_GE(rec.polygon_modes.size(), 2u);
    EXPECT_EQ(rec.polygon_modes.front(), (GLenum)GL_LINE);
    EXPECT_EQ(rec.polygon_modes.back(), (GLenum)GL_FILL);
    EXPECT_EQ(GOL::state_cache.polygon_mode_front, (GLenum)GL_FILL);

    // The master's own switch off, or the module's "Allow" with its row off,
    // or the repulsion not run: no line.
    struct gate { INT32 master; bool own; FLOAT32 ran; INT32 lines; };
    const gate gates[] = {{MASTER_BOID_DRAW_NO, true, 1, 0},
                          {MASTER_BOID_DRAW_ALLOW, false, 1, 0},
                          {MASTER_BOID_DRAW_ALLOW, true, 1, 1},
                          {MASTER_BOID_DRAW_FORCE, false, 0, 0}};
    set("repulse_circle_draw", 0);
    g_master_boid.flocking_draw = MASTER_BOID_DRAW_NO;
    for (const gate& g : gates) {
        rec = {};
        g_master_boid.repulse_draw = g.master;
        set("repulse_draw", g.own ? 1 : 0);
        s.repulse_eff = g.ran;
        m->draw_single();
        EXPECT_EQ((INT32)rec.draws.size(), g.lines) << g.master << " " << g.own << " " << g.ran;
    }
    // The master's draw_force off: no force at all.
    rec = {};
    g_master_boid.draw_force = false;
    g_master_boid.repulse_draw = MASTER_BOID_DRAW_FORCE;
    s.repulse_eff = 1;
    m->draw_single();
    EXPECT_TRUE(rec.draws.empty());
}

namespace {

// The ranges a stand-in profiling library was handed, by name, and how
// many are still open.
std::vector<std::string> boid_ranges;
INT32 boid_ranges_open = 0;
int boid_range_push_ex(const nvtx_event_attributes* r)
{
    boid_ranges.push_back(r->message ? r->message : "");
    boid_ranges_open++;
    return 0;
}
int boid_range_push(const char*)
{
    return 0;
}
int boid_range_pop()
{
    boid_ranges_open--;
    return 0;
}
void boid_range_mark(const char*) {}

}  // namespace

// Each kind of force drawn is a profiling range named by what it draws:
// the repulsion's lines and its loops, each "Repulse Draw", the flocking's
// lines "Flock Draw"; every range is closed.
TEST_F(BoidDrawing, EachForceDrawnIsARangeNamedByWhatItDraws)
{
    repulsed_and_flocked();
    nsight::bind_entry_points(boid_range_push_ex, boid_range_push, boid_range_pop, boid_range_mark);
    const bool active_saved = nsight_active;
    nsight_active = true;
    spy::update_switches();
    boid_ranges.clear();
    boid_ranges_open = 0;
    m->draw_single();
    nsight_active = active_saved;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
    auto named = [](const char* name) { return std::count(boid_ranges.begin(), boid_ranges.end(), name); };
    EXPECT_EQ(named("Repulse Draw"), 2) << "the lines and the loops";
    EXPECT_EQ(named("Flock Draw"), 1);
    EXPECT_EQ(named("Box size Draw"), 0) << "its row is off";
    EXPECT_EQ(boid_ranges_open, 0);
}

TEST_F(BoidDrawing, NetPairAtRatioCIsInTheArrayAtAlphaZeroButNotDrawnImmediately)
{
    flock(3);
    set("repulse_net_color_define", 1);
    set("repulse_net_alpha", 1);
    set("repulse_net_ease_in", 0.25);  // c = 0.75
    set("repulse_net_ease_out", 1);    // m = 0
    pairs(0.75f, 0.5f);
    m->draw_net();
    ASSERT_EQ(rec.draws.size(), 1u);
    EXPECT_FALSE(rec.draws[0].immediate);
    EXPECT_EQ(rec.draws[0].mode, (GLenum)GL_LINES);
    ASSERT_EQ(rec.draws[0].vertices, 4);
    ASSERT_EQ(rec.draws[0].alphas.size(), 4u);
    EXPECT_FLOAT_EQ(rec.draws[0].alphas[0], 0.f);
    EXPECT_FLOAT_EQ(rec.draws[0].alphas[1], 0.f);
    EXPECT_NEAR(rec.draws[0].alphas[2], 1.f / 3, 1e-6);
    EXPECT_FALSE(rec.color_array) << "the colour array is switched off after the draw";

    rec = {};
    GOL::vertex_call_avoid = false;
    m->draw_net();
    ASSERT_EQ(rec.draws.size(), 1u);
    EXPECT_TRUE(rec.draws[0].immediate);
    EXPECT_EQ(rec.draws[0].vertices, 2) << "the pair at c is left out";
    ASSERT_FALSE(rec.immediate_alphas.empty());
    EXPECT_NEAR(rec.immediate_alphas.back(), 1.f / 3, 1e-6);

    // Without easing the alpha is (1 - r) x the base alpha; a pair whose
    // boid did not move is not drawn.
    rec = {};
    GOL::vertex_call_avoid = true;
    set("repulse_net_ease", 0);
    set("repulse_net_alpha", 0.5);
    pairs(0.25f, 0.5f);
    m->boids.drawn[2]->flags &= ~BOID_MOVED;
    m->draw_net();
    ASSERT_EQ(rec.draws.size(), 1u);
    ASSERT_EQ(rec.draws[0].alphas.size(), 2u);
    EXPECT_FLOAT_EQ(rec.draws[0].alphas[0], 0.375f);
}

// A bank of 16 2D slots, slot 0 current.
class net_bank : public c_bind_img<c_img_2d> {
public:
    net_bank() : c_bind_img<c_img_2d>(1, 16) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

// The net's image bind is read every frame: one outside the bank is told
// by the bank's own line, once, then counted, and the net is still drawn
// in its base colour.
TEST_F(BoidDrawing, NetImageBindOutsideTheBankIsToldOnce)
{
    net_bank bank;
    c_bind_img<c_img_2d>* const saved_bank = bdd_img_bank;
    bdd_img_bank = &bank;
    boid_error_repeat().reset();
    flock(3);
    set("repulse_net_color_define", 1);
    set("repulse_net_image", 1);
    set("repulse_net_image_bind", 40);
    set("repulse_net_alpha", 1);
    pairs(0.25f, 0.5f);
    // The program's print layer holds repeated lines back.
    const bool held = print_repeats_held();
    print_repeats_hold(true);
    print_probe probe;
    for (int frame = 0; frame < 3; frame++)
        m->draw_net();
    print_repeats_hold(held);
    EXPECT_EQ(probe.count("c_bind_img<class c_img_2d>::is_index_valid( 40 )index too high, maximum is 15"), 1);
    EXPECT_EQ(probe.count("outside the bank"), 0) << "the bank's line, not one of the module's own";
    EXPECT_EQ(rec.draws.size(), 3u) << "the net is drawn each frame";
    bdd_img_bank = saved_bank;
    boid_error_repeat().reset();
}

TEST_F(BoidDrawing, CirclesInTheDrawingPlane)
{
    flock(3);
    set("draw_force", 0);
    set("draw_circle", 1);
    set("diameter", 0.5);
    m->draw_single();
    ASSERT_EQ(rec.draws.size(), 3u);
    for (const sent_draw& d : rec.draws) {
        EXPECT_EQ(d.mode, (GLenum)GL_POLYGON);
        EXPECT_EQ(d.vertices, 13);
    }
}

TEST_F(BoidDrawing, MoveFrames)
{
    struct frame_case {
        INT32 alignment;
        FLOAT32 move[3];
        FLOAT32 d[3], a[3], b[3];
    };
    const frame_case cases[] = {
        {1, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
        {2, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {1, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {3, {2, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {1, {0, 3, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const frame_case& c : cases) {
        c_boid b;
        for (INT32 k = 0; k < 3; ++k) {
            b.pos_draw_prev[k] = 1;
            b.pos_draw[k] = 1 + c.move[k];
        }
        FLOAT32 d[3], a[3], bv[3];
        c_bdd_boid::move_frame(&b, c.alignment, d, a, bv);
        for (INT32 k = 0; k < 3; ++k) {
            EXPECT_NEAR(d[k], c.d[k], 1e-6) << c.alignment << " axis " << k;
            EXPECT_NEAR(a[k], c.a[k], 1e-6) << c.alignment << " axis " << k;
            EXPECT_NEAR(bv[k], c.b[k], 1e-6) << c.alignment << " axis " << k;
        }
    }
}

// The multiple node as the copies see it.
struct fake_node {
    INT32 alignment = 0;
    std::vector<INT32> ids;
    INT32 aligned = 0, plain = 0;
    FLOAT32 last_direction[3] = {0, 0, 0};
};
fake_node node;

TEST_F(BoidDrawing, CopiesByIdAlignedAlongTheLastMove)
{
    flock(3);
    set("id", 2);  // the set's number in the ids' high bits
    for (c_boid* b : m->boids.living)
        b->id = (2u << 24) | (b->id & 0xFFFFFFu);
    node = {};
    bdd_multiple_services& s = bdd_multiple_service;
    s = {};
    s.node = []() -> void* { return &node; };
    s.alignment = [](void* n) { return static_cast<fake_node*>(n)->alignment; };
    s.select_instance = [](void* n, INT32 id) { static_cast<fake_node*>(n)->ids.push_back(id); };
    s.draw_instance = [](void* n, const FLOAT32*) { static_cast<fake_node*>(n)->plain++; };
    s.draw_aligned = [](void* n, const FLOAT32*, const FLOAT32*, const FLOAT32*, const FLOAT32*, const FLOAT32* d) {
        fake_node& f = *static_cast<fake_node*>(n);
        f.aligned++;
        std::copy(d, d + 3, f.last_direction);
    };
    m->draw_multiple();
    EXPECT_EQ(node.plain, 3);
    EXPECT_EQ(node.aligned, 0);
    ASSERT_EQ(node.ids.size(), 3u);
    for (INT32 i = 0; i < 3; ++i)
        EXPECT_EQ(node.ids[(size_t)i], (INT32)(m->boids.drawn[(size_t)i]->id & 0xFFFFFFu));
    node = {};
    node.alignment = 1;
    m->draw_multiple();
    EXPECT_EQ(node.aligned, 3);
    EXPECT_EQ(node.plain, 0);
    EXPECT_NEAR(node.last_direction[0], 1, 1e-5) << "the flock moves along x";
}

std::vector<INT32> frames_bound;

TEST_F(BoidDrawing, EachCopyTakesTheAnimationFrameOfItsId)
{
    flock(3);
    ASSERT_NE(GOL::texture_unit_cur, nullptr);
    c_tex_anim* anim = c_obj_ui::obj_new<c_tex_anim>(c_root::root);
    ASSERT_NE(anim, nullptr);
    anim->start = 0;
    anim->stop = 9;
    anim->compute_range();
    anim->_active = 1;
    anim->several = true;
    anim->phase = 0.05f;
    anim->step_per_element = 0.1f;  // several_step 1 over 10 frames
    c_tex_anim* const saved_current = c_tex_anim::current;
    c_tex_anim::current = anim;
    const bdd_layer_services saved_layer = bdd_layer_service;
    frames_bound.clear();
    bdd_layer_service.apply_tex_params_2d = [] { frames_bound.push_back(GOL::texture_unit_cur->bind_2d); };
    node = {};
    bdd_multiple_service = {};
    bdd_multiple_service.node = []() -> void* { return &node; };
    const INT32 ids[3] = {3, 14, 27};
    for (INT32 i = 0; i < 3; ++i)
        m->boids.drawn[(size_t)i]->id = (1u << 24) | (UINT32)ids[i];
    m->draw_multiple();
    c_tex_anim::current = saved_current;
    bdd_layer_service = saved_layer;
    ASSERT_EQ(frames_bound.size(), 3u);
    for (INT32 i = 0; i < 3; ++i)
        EXPECT_EQ(frames_bound[(size_t)i], anim->frame_at(0.05f + 0.1f * (FLOAT32)ids[i])) << ids[i];
    EXPECT_EQ(frames_bound[0], 3);
    EXPECT_EQ(frames_bound[1], 4);
    delete anim;
}

TEST_F(BoidDrawing, DeformerLinkShowsTheNodeOfTheLastUpdateWhileItLives)
{
    flock(2);
    static c_obj_ui* shown = nullptr;
    c_obj_ui* other = c_obj_ui::obj_new<c_bdd_boid>(c_root::root);
    shown = other;
    meca_deform_service.current = []() -> void* { return shown; };
    meca_deform_service.active = [](void*) { return false; };
    bdd_boid_deform_service.node_object = [](void* node) { return static_cast<c_obj_ui*>(node); };
    step(0.02);
    EXPECT_EQ(m->deformer_id, other->_id);
    m->param_attach();
    c_param* link = m->_params.get_param_by_name("deformer->");
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->more, nullptr);
    EXPECT_EQ(link->more->link, other->get_param_header());
    // Gone before the parameters are shown again: the link is cleared.
    delete other;
    m->param_attach();
    EXPECT_EQ(link->more->link, nullptr);
    shown = nullptr;
}

}  // namespace

// Last: the X headers define short names.
#include "bdd/anim_frame_bank.h"

namespace {

std::vector<std::vector<int>> pictures_bound;

// Every boid shows the picture of its frame: frames 1 to 3 of the bank,
// none uploaded before, while the animation's own frame is 0.
TEST_F(BoidDrawing, EachCopyShowsThePictureOfItsFrame)
{
    flock(3);
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    frames_in_use in_use;
    const UINT8 colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (INT32 f = 1; f <= 3; ++f)
        ASSERT_TRUE(in_use.picture(f, colours[f - 1])) << f;
    c_tex_anim* anim = frames_in_use::run_per_element(3, 0, 0.25f);  // several_step 1 over 4 frames
    ASSERT_NE(anim, nullptr);
    const bdd_layer_services saved_layer = bdd_layer_service;
    pictures_bound.clear();
    bdd_layer_service.apply_tex_params_2d = [] { pictures_bound.push_back(bound_pixel()); };
    node = {};
    bdd_multiple_service = {};
    bdd_multiple_service.node = []() -> void* { return &node; };
    for (INT32 i = 0; i < 3; ++i)
        m->boids.drawn[(size_t)i]->id = (UINT32)(i + 1);
    m->draw_multiple();
    bdd_layer_service = saved_layer;
    c_tex_anim::current = in_use.saved_current;
    ASSERT_EQ(pictures_bound.size(), 3u);
    for (INT32 i = 0; i < 3; ++i)
        EXPECT_EQ(pictures_bound[(size_t)i], (std::vector<int>(colours[i], colours[i] + 4))) << "boid id " << i + 1;
    delete anim;
}

}  // namespace
