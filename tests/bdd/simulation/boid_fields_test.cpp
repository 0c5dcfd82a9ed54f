// What the boid set asks of the folders above it, through stand-ins of
// their services: the moving objects' position copies and drawn positions
// through a deformer node, the field's push and the repulse distances read
// from a node's field, the birth placer, the dots fed per living boid, the
// model node's axis, and the script's say on contacts and on the passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "base/parallel.h"
#include "base/spy_fixture.h"
#include "base/print_repeat.h"
#include "bdd/bdd.h"
#include "bdd/simulation/boids.h"
#include "bdd/simulation/master_boid.h"

namespace {

// A stand-in deformer node: shifts every point by shift when active; its
// field gives each point value (the same on the three axes).
struct fake_node {
    bool active = true;
    FLOAT32 shift[3] = {0, 0, 0};
    FLOAT32 field = 0;
    INT32 applied = 0;
};
fake_node node_cur, node_prev;

// Stand-in placer and dots module.
struct fake_points {
    INT32 made = 0, freed = 0, updates = 0;
    std::vector<INT32> placed;            // numbers asked for
    std::map<INT32, std::vector<FLOAT32>> dots;  // id -> last position
    INT32 dot_news = 0, dot_deletes = 0;
    bool has_dots = true;
};
fake_points points;
INT32 placer_token = 0;

// The script's stand-in: its contact answer, its repulse answer per pair
// of ids, and what it was asked.
struct fake_script {
    FLOAT32 contact_answer = 1;
    std::map<std::pair<INT32, INT32>, FLOAT32> repulse;
    INT32 contacts = 0, universes = 0;
    INT32 last_universe = -1;
    // The contact calls made off the thread that runs the test, and the
    // row boid of each call in order.
    INT32 off_thread = 0;
    std::thread::id main_thread;
    std::vector<const c_boid*> rows_asked;
    // Done by the contact function at its first call (the hook's work).
    void (*first_contact)(c_boids* set, c_boid* a, c_boid* b) = nullptr;
    std::vector<INT32> released;  // the references released, in order
    std::set<std::pair<INT32, INT32>> asked;
};
fake_script script;

class BoidServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_master = g_master_boid;
        saved_parallel = use_parallel;
        saved_deform = meca_deform_service;
        saved_points = boid_point_service;
        saved_script = boid_script_service;
        saved_layer = bdd_layer_service;
        c_boid_universe::destroy_all();
        boid_error_repeat().reset();
        node_cur = fake_node{};
        node_prev = fake_node{};
        points = fake_points{};
        script = fake_script{};
        master_boid_settings& m = g_master_boid;
        m.distance_scale = m.repulse_distance_scale = m.flocking_distance_scale = m.steering_distance_scale = 1;
        m.repulse = m.flocking = m.steering = true;
        m.parallel_allow = true;
        m.parallel_min_nb_force = false;
        m.parallel_lock_method = 2;
        meca_deform_services& d = meca_deform_service;
        d.current = []() -> void* { return &node_cur; };
        d.previous = []() -> void* { return &node_prev; };
        d.active = [](void* n) { return static_cast<fake_node*>(n)->active; };
        d.apply_dst = [](void* n, FLOAT32* p, INT32 count) {
            fake_node& f = *static_cast<fake_node*>(n);
            f.applied++;
            for (INT32 i = 0; i < count * 3; ++i)
                p[i] += f.shift[i % 3];
        };
        d.get_field = [](void* n, FLOAT32* field, const FLOAT32*, INT32 count) {
            const fake_node& f = *static_cast<fake_node*>(n);
            if (!f.active)
                return;
            std::fill(field, field + count * 3, f.field);
        };
    }
    void TearDown() override
    {
        g_master_boid = saved_master;
        use_parallel = saved_parallel;
        meca_deform_service = saved_deform;
        boid_point_service = saved_points;
        boid_script_service = saved_script;
        bdd_layer_service = saved_layer;
        c_boid_universe::destroy_all();
        boid_error_repeat().reset();
    }
    static void plug_points()
    {
        boid_point_services& p = boid_point_service;
        p.placer_make = []() -> void* {
            points.made++;
            return &placer_token;
        };
        p.placer_free = [](void*) { points.freed++; };
        p.placer_update = [](void*, const c_boid_placer_rows& rows) {
            points.updates++;
            EXPECT_EQ(rows.try_max, 100);
        };
        // Number n goes to x = n / 100 - 0.25, y = 0.25, z = -0.5.
        p.placer_place = [](void*, INT32 number, FLOAT32 out[4]) {
            points.placed.push_back(number);
            out[0] = (FLOAT32)number / 100 - 0.25f;
            out[1] = 0.25f;
            out[2] = -0.5f;
            out[3] = 0;
            return true;
        };
        p.dots = []() -> void* { return points.has_dots ? &points : nullptr; };
        p.dot_new = [](void*, INT32 id) {
            points.dot_news++;
            points.dots[id] = {};
        };
        p.dot_set = [](void*, INT32 id, const FLOAT32* pos, FLOAT32) { points.dots[id] = {pos[0], pos[1], pos[2]}; };
        p.dot_delete = [](void*, INT32 id) {
            points.dot_deletes++;
            points.dots.erase(id);
        };
    }
    static void plug_script()
    {
        boid_script_services& s = boid_script_service;
        s.contact_ref = [] { return 7; };
        s.contact_release = [](INT32 ref) { script.released.push_back(ref); };
        s.contact = [](INT32 ref, c_boids* sa, c_boid* a, c_boids* sb, c_boid* b) {
            EXPECT_EQ(ref, 7);
            EXPECT_EQ(a->boids, sa);
            EXPECT_EQ(b->boids, sb);
            if (std::this_thread::get_id() != script.main_thread)
                std::atomic_ref<INT32>(script.off_thread).fetch_add(1);
            else
                script.rows_asked.push_back(a);
            if (std::atomic_ref<INT32>(script.contacts).fetch_add(1) == 0 && script.first_contact != nullptr)
                script.first_contact(sa, a, b);
            return script.contact_answer;
        };
        s.set_universe = [](c_boids*, INT32 u) {
            script.universes++;
            script.last_universe = u;
        };
        s.is_repulse = [](c_boids*, INT32 i, INT32 j) {
            script.asked.insert({i, j});
            auto it = script.repulse.find({i, j});
            return it != script.repulse.end() ? it->second : 1.f;
        };
        script.main_thread = std::this_thread::get_id();
    }
    // A 3D set repulsing within t, its boids created at the points.
    static std::unique_ptr<c_boids> make_set(const std::vector<std::array<FLOAT32, 3>>& at, FLOAT32 t,
                                             INT32 set_id = 1)
    {
        auto s = std::make_unique<c_boids>();
        EXPECT_TRUE(s->alloc((INT32)at.size()));
        s->id = set_id;
        s->move = true;
        s->nb_alive_max = (INT32)at.size();
        s->mass = 1;
        s->speed_max = 100;
        s->dimension = 3;
        s->cluster_by_unit = 1;
        s->universe = 1;
        s->repulse_active = true;
        s->repulse_influence = 1;
        s->repulse_distance = t;
        for (const auto& p : at)
            s->push_create_request(p.data(), nullptr);
        return s;
    }
    master_boid_settings saved_master;
    bool saved_parallel = false;
    meca_deform_services saved_deform;
    boid_point_services saved_points;
    boid_script_services saved_script;
    bdd_layer_services saved_layer;
};

}  // namespace

TEST_F(BoidServices, PositionCopiesAndDrawnPositions)
{
    std::vector<c_boid> objs(3);
    for (INT32 i = 0; i < 3; ++i)
        for (INT32 a = 0; a < 3; ++a) {
            objs[(size_t)i].pos[a] = (FLOAT32)(10 * i + a);
            objs[(size_t)i].pos_next[a] = (FLOAT32)(100 + 10 * i + a);
        }
    std::vector<c_boid*> refs = {&objs[0], &objs[1], &objs[2]};
    for (bool parallel : {false, true}) {
        std::vector<FLOAT32> out(9, -1);
        c_meca_obj::get_pos(out.data(), 3, refs.data(), false, parallel);
        EXPECT_EQ(out[4], 11.f);
        c_meca_obj::get_pos(out.data(), 3, refs.data(), true, parallel);
        EXPECT_EQ(out[8], 122.f);
        std::vector<FLOAT32> none(3, -1);
        c_meca_obj::get_pos(none.data(), 0, refs.data(), true, parallel);
        EXPECT_EQ(none[0], -1.f) << "a count of 0 does nothing";
    }
    const struct {
        FLOAT32 scale[3];
        bool node, active;
        FLOAT32 z_of_second;  // pos_draw z of objs[1] (pos z 12)
        bool scratch_kept;
    } cases[] = {
        {{1, 1, 1}, false, false, 12, true},  // a plain copy
        {{1, 1, 2}, false, false, 24, true},  // only z doubled
        {{1, 1, 2}, true, false, 24, true},   // an inactive node: no deformation
        {{1, 1, 2}, true, true, 24.5f, false},  // scaled, then shifted by the node
    };
    for (const auto& c : cases) {
        node_cur = fake_node{};
        node_cur.active = c.active;
        node_cur.shift[2] = 0.5f;
        std::vector<FLOAT32> scratch(9, -7);
        c_meca_obj::do_deform(scratch.data(), 3, refs.data(), c.node ? &node_cur : nullptr, c.scale[0], c.scale[1],
                              c.scale[2], c.active);
        EXPECT_EQ(objs[1].pos_draw[2], c.z_of_second) << c.scale[2] << " " << c.node << c.active;
        EXPECT_EQ(objs[1].pos_draw[0], 10.f);
        EXPECT_EQ(scratch[0] == -7, c.scratch_kept);
        EXPECT_EQ(node_cur.applied, c.active ? 1 : 0);
    }
    c_boid cleared = objs[2];
    cleared.world = reinterpret_cast<c_meca_world*>(&objs);
    cleared.id = 9;
    cleared.c_meca_obj::clear();
    EXPECT_EQ(cleared.pos[1], 0.f);
    EXPECT_EQ(cleared.id, 9u);
    EXPECT_NE(cleared.world, nullptr);
}

TEST_F(BoidServices, TheFieldPushesAndGivesTheRepulseDistances)
{
    // The push: field_influence x 1/dt times the node's displacement.
    {
        auto s = make_set({{0, 0, 0}}, 0);
        s->speed_max = 1000;
        s->update(0.1f, false);  // created
        s->field_active = true;
        s->field_influence = 0.5f;
        node_cur.field = 2;
        const FLOAT32 before = s->get(0)->speed[0];
        s->update(0.1f, false);
        EXPECT_FLOAT_EQ(s->field_factor, 5);
        // speed += 2 x 5, then the step moves it (no other force).
        EXPECT_NEAR(s->get(0)->speed[0], before + 10, 1e-4);
        node_cur.active = false;
        s->update(0.1f, false);
        EXPECT_EQ(s->field_factor, 0) << "an inactive node pushes nothing";
    }
    // The repulse distances: base + span x v^power, v the field clamped.
    const struct {
        INT32 deformer;
        FLOAT32 field, power;
        bool inverse, use_max;
        FLOAT32 radius;  // of each boid
        bool on;
    } cases[] = {
        {1, 0.5f, 1, false, false, 1.f, true},   // zero 0, one 1: 2 x 0.5
        {1, 0.5f, 2, false, false, 0.5f, true},  // 2 x 0.25
        {1, 3.f, 1, false, false, 2.f, true},    // clamped to 1
        {1, 0.25f, 1, true, false, 1.5f, true},  // inverse: base 2, span -2
        {2, 0.5f, 1, false, true, 1.f, true},    // the previous node
        {1, -1.f, 1, false, false, 0.f, true},   // an inactive node: no field, the base
        {0, 0.5f, 1, false, false, 0.f, false},  // no node
        {5, 0.5f, 1, false, false, 0.f, false},  // unknown: off, with a line
    };
    node_cur = fake_node{};
    for (const auto& c : cases) {
        auto s = make_set({{0, 0, 0}, {0.8f, 0, 0}}, 2);
        s->repulse_distance_field = true;
        s->repulse_distance_field_deformer = c.deformer;
        s->repulse_field_power = c.power;
        s->repulse_distance_field_inverse = c.inverse;
        s->repulse_distance_field_max = c.use_max;
        s->record_contacts = true;
        fake_node& n = c.deformer == 2 ? node_prev : node_cur;
        n.field = c.field;
        n.active = c.field >= 0;
        s->update(0.1f, true);
        EXPECT_EQ(s->repulse_field_on, c.on) << c.deformer;
        if (!c.on)
            continue;
        EXPECT_NEAR(s->get(0)->repulse_radius, c.radius, 1e-5) << c.deformer << " " << c.field;
        // The pair at 0.8 is repelled only within its own distance.
        EXPECT_EQ(s->contact_nb, 0.8f < c.radius ? 1 : 0) << c.radius;
        if (s->contact_nb == 1) {
            EXPECT_NEAR(s->contacts[0].ratio, 0.8f / c.radius, 1e-5);
        }
    }
}

// The repulse distances read from the field, the duplicate check and the
// filling of the cluster sort are profiling ranges of their own, each closed
// as it is opened; the update's first range ends where its second begins.
TEST_F(BoidServices, FieldDuplicateAndSortFillAreProfilingRanges)
{
    const struct {
        C_PCHAR range;
        std::function<void(c_boids&)> set;
    } rows[] = {
        {"Repulse Field get",
         [](c_boids& s) {
             s.repulse_distance_field = true;
             s.repulse_distance_field_deformer = 1;
             node_cur.field = 0.5f;
             node_cur.active = true;
         }},
        {"clean_dup", [](c_boids& s) { s.check_duplicate = 2; }},
        {"Assign", [](c_boids&) {}},
    };
    capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
    nsight_active = true;
    spy::update_switches();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.range);
        node_cur = fake_node{};
        auto s = make_set({{0, 0, 0}, {0.8f, 0, 0}}, 2);
        r.set(*s);
        fake_calls.clear();
        s->update(0.1f, false);
        const auto named = std::count_if(fake_calls.begin(), fake_calls.end(),
                                         [&](const fake_call& c) { return c.kind == 'P' && c.message == r.range; });
        EXPECT_GE(named, 1);
        const auto pushes = std::count_if(fake_calls.begin(), fake_calls.end(), [](const fake_call& c) { return c.kind == 'P'; });
        const auto pops = std::count_if(fake_calls.begin(), fake_calls.end(), [](const fake_call& c) { return c.kind == 'p'; });
        EXPECT_EQ(pushes, pops);
        // The update's first range closes before its second opens.
        const auto second = std::find_if(fake_calls.begin(), fake_calls.end(), [](const fake_call& c) {
            return c.kind == 'P' && c.message == "Boids update 2";
        });
        ASSERT_NE(second, fake_calls.end());
        INT32 depth = 0;
        for (auto c = fake_calls.begin(); c != second; ++c)
            depth += c->kind == 'P' ? 1 : c->kind == 'p' ? -1 : 0;
        EXPECT_EQ(depth, 0);
    }
    nsight_active = false;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
}

TEST_F(BoidServices, BirthsArePlacedAndFedAsDots)
{
    plug_points();
    auto s = std::make_unique<c_boids>();
    ASSERT_TRUE(s->alloc(3));
    s->move = true;
    s->mass = 1;
    s->nb_alive_min = s->nb_alive_max = 3;
    s->birth_id = ID_FROM_INDEX;
    s->id = 2;
    s->birth_origin[0] = 10;
    s->birth_size[0] = s->birth_size[1] = s->birth_size[2] = 4;
    s->birth_size_factor = 0.5f;
    s->feed_bdd_point = true;
    const struct {
        INT32 dimension;
        FLOAT32 first[3];  // where boid number 1 is born (origin 10, 0, 0; size 2)
    } cases[] = {
        {3, {10 + 2 * (0.01f - 0.25f), 0.5f, -1}},
        {1, {10, 0, 2 * (0.01f - 0.25f)}},  // along the object axis (z) only
        {2, {10 + 2 * (0.01f - 0.25f), 0.5f, 0}},
    };
    for (const auto& c : cases) {
        s->restart();
        s->dimension = c.dimension;
        points.placed.clear();
        s->update(0.01f, false);
        ASSERT_EQ(s->alive_nb, 3);
        EXPECT_EQ(points.placed, (std::vector<INT32>{1, 2, 3}));
        const c_boid& b = *s->get(0);
        for (INT32 a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(b.pos_prev[a], c.first[a]) << c.dimension << " axis " << a;
        EXPECT_EQ(points.dots.size(), 3u);
        ASSERT_EQ(points.dots.count((INT32)b.id), 1u);
    }
    EXPECT_EQ(points.made, 1) << "one placer for the set";
    EXPECT_GE(points.updates, 3);
    // The dots follow the boids and go with them.
    s->update(0.01f, false);
    const c_boid& b = *s->get(0);
    EXPECT_EQ(points.dots[(INT32)b.id], (std::vector<FLOAT32>{b.pos[0], b.pos[1], b.pos[2]}));
    const INT32 deletes = points.dot_deletes;
    s->kill_all();
    EXPECT_EQ(points.dot_deletes, deletes + 3);
    EXPECT_TRUE(points.dots.empty());
    // Without a dots module nothing is fed.
    points.has_dots = false;
    const INT32 news = points.dot_news;
    s->update(0.01f, false);
    EXPECT_EQ(points.dot_news, news);
    s.reset();
    EXPECT_EQ(points.freed, 1);
}

TEST_F(BoidServices, TheModelNodesAxisSetsThePlanes)
{
    static INT32 model_axis = 0;
    bdd_layer_service.model = [](INT32* axis, FLOAT32*) {
        *axis = model_axis;
        return true;
    };
    const struct {
        INT32 axis, plane_a, plane_b;
    } cases[] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    for (const auto& c : cases) {
        model_axis = c.axis;
        c_boids s;
        s.update(0, false);  // registers and reads the axes only
        EXPECT_EQ(s.axis_1d, c.axis);
        EXPECT_EQ(s.axes_2d[0], c.plane_a);
        EXPECT_EQ(s.axes_2d[1], c.plane_b);
    }
    bdd_layer_service.model = nullptr;
    c_boids s;
    s.update(0, false);
    EXPECT_EQ(s.axis_1d, 2) << "no model node: the z axis";
}

TEST_F(BoidServices, TheScriptDecidesContactsAndPasses)
{
    plug_script();
    // A contact answer of 0.4: counted, nothing else.
    const struct {
        FLOAT32 answer;
        bool lua;
        INT32 repulse_nb;
    } cases[] = {{1, true, 1}, {0.4f, true, 0}, {0.4f, false, 1}};
    for (const auto& c : cases) {
        script = fake_script{};
        script.contact_answer = c.answer;
        auto s = make_set({{0.2f, 0.2f, 0.2f}, {0.7f, 0.2f, 0.2f}}, 1);
        s->contact_do_lua = c.lua;
        s->death_by_choking = true;
        s->death_by_choking_nb = 1;
        s->update(0.1f, false);
        EXPECT_EQ(script.contacts, c.lua ? 1 : 0);
        EXPECT_EQ(s->get(0)->seen_nb, 1) << c.answer;
        EXPECT_EQ(s->get(0)->repulse_nb, c.repulse_nb) << c.answer << c.lua;
        EXPECT_EQ(s->contact_fn_ref, -2) << "the reference is dropped after the step";
        EXPECT_EQ(script.released, c.lua ? std::vector<INT32>{7} : std::vector<INT32>{})
            << "the step's reference is released at its end";
        // Choking follows the answer too.
        EXPECT_EQ(s->living.size(), c.repulse_nb == 1 ? 0u : 2u);
    }
    // hook_is_repulse 0 for (5, 5): no self pass; the pass against 6 runs.
    script = fake_script{};
    script.repulse[{5, 5}] = 0;
    auto other = make_set({{0.5f, 0.2f, 0.2f}}, 1, 6);
    other->update(0.1f, false);
    c_boid_universe::swap_all();
    auto s = make_set({{0.2f, 0.2f, 0.2f}, {0.3f, 0.2f, 0.2f}}, 1, 5);
    s->repulse_do_lua = true;
    s->repulse_by_other = 1;
    s->universe = 1;
    s->update(0.1f, false);
    EXPECT_EQ(script.universes, 1);
    EXPECT_EQ(script.last_universe, 1);
    EXPECT_EQ(script.asked, (std::set<std::pair<INT32, INT32>>{{5, 5}, {5, 6}}));
    EXPECT_EQ(s->get(0)->repulse_nb + s->get(1)->repulse_nb, 2) << "each repelled by the other set only";
    EXPECT_EQ(other->get(0)->repulse_nb, 0);
}

TEST_F(BoidServices, ParallelRowsHaveTheScriptAskedOnTheCallingThreadInRowOrder)
{
    // Rows on the pool, the contact function on the thread that updates the
    // set (the view thread), one pair after the other, row after row in
    // alive's order; what it does to its pair (a fix, a kill of every boid)
    // meets no row running, and the kill waits for the update's end.
    const struct {
        const char* name;
        INT32 lock;
        FLOAT32 answer;
    } cases[] = {{"no lock", 1, 1}, {"by boid", 2, 1}, {"by contact", 3, 1}, {"no pair interacts", 2, 0.4f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script = fake_script{};
        plug_script();
        script.contact_answer = c.answer;
        script.first_contact = [](c_boids* set, c_boid*, c_boid* b) {
            b->flags |= BOID_FIXED;
            set->kill_all();
            // Put off: the pool and the lists are as the pass found them.
            EXPECT_EQ((INT32)set->living.size(), 400);
        };
        std::vector<std::array<FLOAT32, 3>> at;
        for (INT32 i = 0; i < 400; ++i)
            at.push_back({(FLOAT32)(i % 20) * 0.3f, (FLOAT32)(i / 20) * 0.3f, 0});
        use_parallel = true;
        auto s = make_set(at, 0.5f);
        s->parallel_asked = true;
        s->parallel_min_nb_alive = 8;
        s->parallel_lock_method = c.lock;
        s->contact_do_lua = true;
        s->update(0.1f, false);
        ASSERT_TRUE(s->parallel_used);
        EXPECT_EQ(script.off_thread, 0);
        // Each neighbour pair within 0.5 on the grid of 0.3: 2 x 19 x 20
        // edges and 2 x 19 x 19 diagonals (0.42).
        const INT32 contacts = script.contacts;
        EXPECT_EQ(contacts, 2 * 19 * 20 + 2 * 19 * 19);
        ASSERT_EQ((INT32)script.rows_asked.size(), contacts);
        // Row after row in alive's order: the row boids asked follow it.
        std::map<const c_boid*, INT32> rank;
        for (INT32 i = 0; i < s->alive_nb; ++i)
            rank[s->alive[(size_t)i]] = i;
        for (size_t k = 1; k < script.rows_asked.size(); ++k)
            ASSERT_LE(rank[script.rows_asked[k - 1]], rank[script.rows_asked[k]]) << k;
        EXPECT_EQ(s->contact_nb, c.answer >= 0.5f ? contacts : 0);
        // The kill asked in the pass came at the update's end: every boid
        // dead, each record once in the spare list.
        EXPECT_TRUE(s->living.empty());
        std::set<c_boid*> spare(s->spare.begin(), s->spare.end());
        EXPECT_EQ(spare.size(), s->spare.size());
        EXPECT_EQ((INT32)s->spare.size(), 400);
    }
}
