// The boid set: pool and births (requests beyond the spare boids, the
// living floor and ceiling), kills by id and on the kill list, the movement
// (death target, fixed boids, 1D axes, the living box's wrap and bounce, the
// curvature limit), the parallel rows against the plain loop, the universes
// and the periodic wrap.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "base/parallel.h"
#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "bdd/simulation/boids.h"
#include "bdd/simulation/master_boid.h"

namespace {

class Boids : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_master = g_master_boid;
        saved_parallel = use_parallel;
        c_boid_universe::destroy_all();
        boid_error_repeat().reset();
    }
    void TearDown() override
    {
        g_master_boid = saved_master;
        use_parallel = saved_parallel;
        c_boid_universe::destroy_all();
        boid_error_repeat().reset();
    }
    // A set of n boids that moves, with no limit on the living count.
    static std::unique_ptr<c_boids> make_set(INT32 n)
    {
        auto s = std::make_unique<c_boids>();
        EXPECT_TRUE(s->alloc(n));
        s->move = true;
        s->nb_alive_max = n;
        s->mass = 1;
        s->speed_max = 1000;
        s->dimension = 3;
        return s;
    }
    // Creates count boids at p with speed v in the next update.
    static void create_at(c_boids& s, INT32 count, const FLOAT32* p, const FLOAT32* v)
    {
        for (INT32 i = 0; i < count; ++i)
            s.push_create_request(p, v);
        s.update(0.01f, false);
    }
    master_boid_settings saved_master;
    bool saved_parallel = false;
};

const FLOAT32 zero[3] = {0, 0, 0};

}  // namespace

TEST_F(Boids, RequestsBeyondTheSpareBoidsAreReportedAndDropped)
{
    auto s = make_set(2);
    print_probe probe;
    const FLOAT32 p[3][3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    for (const auto& at : p)
        s->push_create_request(at, zero);
    s->update(0.01f, false);
    EXPECT_EQ(s->living.size(), 2u);
    EXPECT_EQ(s->alive_nb, 2);
    EXPECT_TRUE(probe.has("too many boid to create. skipping 1 boids.")) << probe.lines().size();
    EXPECT_TRUE(s->create_requests.empty());
    // The first two requests were used, in order.
    EXPECT_NEAR(s->living[0]->pos_prev[0], 1.f, 1e-6);
    EXPECT_NEAR(s->living[1]->pos_prev[0], 2.f, 1e-6);
    for (const c_boid* b : s->living)
        EXPECT_EQ(b->flags & (BOID_ALIVE | BOID_DYING | BOID_KILL), BOID_ALIVE);
    // Nothing queued, nothing more said.
    print_probe later;
    s->update(0.01f, false);
    EXPECT_FALSE(later.has("too many boid"));
    // The same report again at once is counted, not printed.
    s->push_create_request(p[0], zero);
    s->update(0.01f, false);
    EXPECT_FALSE(later.has("too many boid"));
    EXPECT_EQ(boid_error_repeat().untold("too many boid to create. skipping %d boids."), 1);
}

TEST_F(Boids, BirthsFollowTheRateAndTheLivingLimits)
{
    const struct {
        INT32 pool, alive_min, alive_max;
        FLOAT32 rate, dt;
        size_t living;
    } cases[] = {
        {10, 0, 10, 3, 1, 3},   // three births in a second
        {10, 4, 10, 0, 1, 4},   // the floor creates without births
        {10, 6, 3, 0, 1, 3},    // a floor above the ceiling acts as the ceiling
        {5, 0, 5, 10, 1, 5},    // no more than the pool
        {10, 0, 10, -5, 1, 0},  // a negative rate creates nothing
    };
    for (const auto& c : cases) {
        auto s = make_set(c.pool);
        s->nb_alive_min = c.alive_min;
        s->nb_alive_max = c.alive_max;
        s->birth_rate = c.rate;
        s->update(c.dt, false);
        EXPECT_EQ(s->living.size(), c.living) << c.pool << " " << c.alive_min << " " << c.alive_max << " " << c.rate;
        EXPECT_GE(s->birth_nb, 0.f);
    }
}

TEST_F(Boids, KillByIdUnderTheIdTypes)
{
    auto s = make_set(6);
    s->birth_id = ID_FROM_INDEX;
    s->id = 7;
    create_at(*s, 6, zero, zero);
    ASSERT_EQ(s->living.size(), 6u);
    c_boid* third = s->get(2);
    EXPECT_EQ(third->id, (7u << 24) | 3u);
    // The top byte is not read: 5 names no set here.
    EXPECT_TRUE(s->kill_by_id((5u << 24) | 3u));
    EXPECT_TRUE((third->flags & BOID_ALIVE) != 0);  // not before the next update
    s->update(0.01f, false);
    EXPECT_EQ(third->flags & BOID_ALIVE, 0u);
    EXPECT_EQ(s->living.size(), 5u);
    EXPECT_EQ(s->spare.back(), third);

    print_probe probe;
    EXPECT_FALSE(s->kill_by_id(7));
    EXPECT_TRUE(probe.has("c_boids::kill_by_id() try to kill boid with id 7 when there is only 6 boids with ID_FROM_INDEX"));
    EXPECT_FALSE(s->kill_by_id(0));  // the same site again: counted
    EXPECT_FALSE(probe.has("with id 0 when"));
    s->kill_next_update(nullptr);
    EXPECT_TRUE(probe.has("c_boids::kill_next_update() can't kill null boid"));
    s->verbose_multiple_kill = true;
    s->kill_next_update(s->get(0));
    s->kill_next_update(s->get(0));
    EXPECT_TRUE(probe.has("c_boids::kill_next_update() try to kill a boid 7/1 already on the kill list"));
    EXPECT_EQ(s->to_kill.size(), 1u);

    s->birth_id = ID_RANDOM;
    print_probe random;
    EXPECT_FALSE(s->kill_by_id((5u << 24) | 3u));
    EXPECT_TRUE(random.has("c_boids::kill_by_id() unimplemented for id_type 0"));
}

TEST_F(Boids, ABoidKilledTwiceGoesBackToTheSpareListOnce)
{
    auto s = make_set(3);
    create_at(*s, 3, zero, zero);
    c_boid* b = s->living[1];
    b->flags |= BOID_KILL;  // killed by the end pass of this update
    s->update(0.01f, false);
    ASSERT_EQ(b->flags & BOID_ALIVE, 0u);
    s->kill_next_update(b);  // and queued as well
    s->update(0.01f, false);
    size_t in_spare = 0;
    for (const c_boid* x : s->spare)
        in_spare += x == b;
    EXPECT_EQ(in_spare, 1u);
    EXPECT_EQ(s->living.size(), 2u);
}

// A kill hook that asks for every boid's kill again: the walk it runs in
// goes on, each living boid hears its kill once, the ask is told in a line.
TEST_F(Boids, AKillHookAskingToKillEveryBoidDoesNotStartTheWalkAgain)
{
    static INT32 heard = 0;
    auto s = make_set(4);
    create_at(*s, 4, zero, zero);
    heard = 0;
    const boid_script_services saved = boid_script_service;
    boid_script_service.killed = [](c_boids* owner, c_boid*) {
        heard++;
        owner->kill_all();
    };
    print_probe probe;
    s->kill_all();
    boid_script_service = saved;
    EXPECT_EQ(heard, 4);
    EXPECT_TRUE(s->living.empty());
    EXPECT_EQ(s->spare.size(), 4u);
    EXPECT_TRUE(probe.has("c_boids::kill_all() asked again while the kill of every boid runs: it is that one, "
                          "not another"));
    // Once the walk is over, a kill of every boid walks again.
    create_at(*s, 2, zero, zero);
    heard = 0;
    boid_script_service.killed = [](c_boids*, c_boid*) { heard++; };
    s->kill_all();
    boid_script_service = saved;
    EXPECT_EQ(heard, 2);
}

TEST_F(Boids, DyingAndFixedBoids)
{
    auto s = make_set(2);
    s->death_target_radius = 0.5f;
    const FLOAT32 near_target[3] = {0.1f, 0, 0}, far[3] = {5, 0, 0};
    create_at(*s, 1, near_target, zero);
    create_at(*s, 1, far, zero);
    c_boid* a = s->living[0];
    c_boid* f = s->living[1];
    a->flags |= BOID_DYING | BOID_FIXED;
    f->flags |= BOID_FIXED;
    const FLOAT32 kept[3] = {f->pos[0], f->pos[1], f->pos[2]};
    s->update(0.01f, false);
    // The fixed dying boid at the death target is still killed.
    EXPECT_EQ(a->flags & BOID_ALIVE, 0u);
    // A fixed boid stays where it is.
    EXPECT_EQ(f->pos[0], kept[0]);
    EXPECT_EQ(f->pos[1], kept[1]);
    EXPECT_EQ(f->pos[2], kept[2]);
}

TEST_F(Boids, OneDimensionalBoidsKeepTheBoxCentreOnTheOtherAxes)
{
    auto s = make_set(1);
    s->dimension = 1;
    s->axis_1d = 2;
    s->axes_2d[0] = 0;
    s->axes_2d[1] = 1;
    s->box_center[0] = 3;
    s->box_center[1] = -2;
    s->acceleration[0] = 50;  // pushes across the boid's axis
    s->acceleration[1] = 50;
    s->acceleration[2] = 1;
    const FLOAT32 v[3] = {4, 4, 1};
    create_at(*s, 1, zero, v);
    for (int i = 0; i < 5; ++i)
        s->update(0.1f, false);
    const c_boid* b = s->living.front();
    EXPECT_EQ(b->pos[0], 3.f);
    EXPECT_EQ(b->pos[1], -2.f);
    EXPECT_GT(b->pos[2], 0.f);
}

TEST_F(Boids, TheLivingBoxWrapsBouncesAndKills)
{
    const struct {
        INT32 type;
        bool alive, moved;
        FLOAT32 x;  // after the step
    } cases[] = {
        {LIVING_BOX_WRAP, true, false, -0.5f},
        {LIVING_BOX_WRAP_AND_RANDOM, true, false, -0.5f},
        {LIVING_BOX_BOUNCE, true, true, 0.5f},
        {LIVING_BOX_DIE, false, true, 1.5f},
    };
    for (const auto& c : cases) {
        auto s = make_set(1);
        s->box_active = true;
        s->box_type = c.type;
        for (INT32 a = 0; a < 3; ++a)
            s->box_size[a] = 2;
        s->box_size_factor = 1;
        const FLOAT32 p[3] = {0.5f, 0, 0}, v[3] = {10, 0, 0};
        create_at(*s, 1, p, v);
        c_boid* b = s->get(0);
        ASSERT_TRUE((b->flags & BOID_ALIVE) != 0);
        s->update(0.1f, false);  // 0.5 + 10 x 0.1: past the wall at 1
        EXPECT_EQ((b->flags & BOID_ALIVE) != 0, c.alive) << c.type;
        EXPECT_EQ((b->flags & BOID_MOVED) != 0, c.moved) << c.type;
        EXPECT_NEAR(b->pos[0], c.x, 1e-5) << c.type;
        if (c.type == LIVING_BOX_WRAP_AND_RANDOM) {
            EXPECT_GE(b->pos[1], -1.f);
            EXPECT_LE(b->pos[1], 1.f);
            EXPECT_EQ(b->pos[1], b->pos_draw[1]);
        }
        if (c.type == LIVING_BOX_BOUNCE) {
            EXPECT_LT(b->speed[0], 0.f);
        }
        // A wrapped boid is not drawn in that update.
        if (c.alive) {
            EXPECT_EQ(s->nb_draw, c.moved ? 1 : 0) << c.type;
        }
    }
}

TEST_F(Boids, TheCurvatureLimitTurnsAtMostAQuarterTurnASecond)
{
    auto s = make_set(1);
    s->curvature_limit = true;
    s->curvature_turn_by_sec = 0.25f;
    const FLOAT32 v[3] = {1, 0, 0};
    create_at(*s, 1, zero, v);
    c_boid* b = s->get(0);
    s->update(0.01f, false);  // a first step gives the direction of motion
    ASSERT_GT(b->speed_eff_len, 0.f);
    // Pushed hard backwards: it may turn a quarter turn per second at most.
    s->acceleration[0] = -1000;
    s->acceleration[1] = -1;
    for (int i = 0; i < 3; ++i) {
        const FLOAT32 before[3] = {b->speed_eff[0], b->speed_eff[1], b->speed_eff[2]};
        s->update(1.f, false);
        const FLOAT64 dot = (FLOAT64)before[0] * b->speed_eff[0] + (FLOAT64)before[1] * b->speed_eff[1] +
                            (FLOAT64)before[2] * b->speed_eff[2];
        const FLOAT64 c = dot / (std::sqrt((FLOAT64)before[0] * before[0] + before[1] * before[1] + before[2] * before[2]) *
                                 b->speed_eff_len);
        EXPECT_GE(c, std::cos(M_PI / 2) - 1e-4) << i;
    }
    // Without the limit the same push turns it around in one step.
    s->curvature_limit = false;
    const FLOAT32 x_before = b->speed_eff[0];
    s->acceleration[0] = x_before > 0 ? -3000 : 3000;
    s->update(1.f, false);
    EXPECT_LT(b->speed_eff[0] * x_before, 0.f);
}

TEST_F(Boids, ParallelRowsMoveAsThePlainLoop)
{
    const INT32 n = 4000;
    auto run = [&](bool parallel) {
        g_master_boid.parallel_allow = parallel;
        g_master_boid.parallel_min_nb_force = false;
        use_parallel = parallel;
        auto s = make_set(n);
        s->parallel_asked = true;
        s->parallel_min_nb_alive = 8;
        s->target_active = true;
        s->target.influence = 2;
        s->target.radius_external = 1;
        s->target.normal = 0.5f;
        s->box_active = true;
        s->box_type = LIVING_BOX_REPULSE;
        s->box_size[0] = s->box_size[1] = s->box_size[2] = 4;
        s->box_size_factor = 1;
        s->box_influence = 1;
        s->box_border_size = 1;
        s->viscosity = 0.05f;
        for (INT32 i = 0; i < n; ++i) {
            const FLOAT32 p[3] = {(FLOAT32)(i % 17) - 8, (FLOAT32)(i % 13) - 6, (FLOAT32)(i % 7) - 3};
            const FLOAT32 v[3] = {(FLOAT32)(i % 5) - 2, 1, (FLOAT32)(i % 3) - 1};
            s->push_create_request(p, v);
        }
        s->update(0.02f, false);
        for (int k = 0; k < 5; ++k)
            s->update(0.02f, false);
        EXPECT_EQ(s->parallel_used, parallel);
        return s;
    };
    for (int round = 0; round < 2; ++round) {
        auto plain = run(false);
        auto parallel = run(true);
        for (INT32 i = 0; i < n; ++i)
            for (INT32 a = 0; a < 3; ++a)
                ASSERT_NEAR(plain->get(i)->pos[a], parallel->get(i)->pos[a], 1e-5) << i << " " << a;
    }
}

TEST_F(Boids, APoolThatCannotBeAllocatedLeavesTheSetEmpty)
{
    auto s = make_set(3);
    print_probe probe;
    EXPECT_FALSE(s->alloc(INT_MAX));
    EXPECT_TRUE(probe.has("c_boids::alloc() can't allocate 2147483647 boids"));
    EXPECT_EQ(s->count(), 0);
    EXPECT_TRUE(s->spare.empty());
    EXPECT_EQ(s->get(0), nullptr);
    s->update(0.1f, false);
    EXPECT_EQ(s->alive_nb, 0);
    // It takes a usable count again.
    EXPECT_TRUE(s->alloc(4));
    EXPECT_EQ(s->spare.size(), 4u);
    EXPECT_EQ(s->contact_capacity, 6);
}

TEST_F(Boids, SetsSeeTheMembersOfTheirUniverseAFrameLater)
{
    auto a = make_set(1), b = make_set(1), c = make_set(1);
    a->universe = b->universe = 3;
    c->universe = 4;
    for (c_boids* s : {a.get(), b.get(), c.get()})
        s->update(0.01f, false);
    c_boid_universe* u3 = c_boid_universe::find(3);
    c_boid_universe* u4 = c_boid_universe::find(4);
    ASSERT_NE(u3, nullptr);
    ASSERT_NE(u4, nullptr);
    EXPECT_TRUE(u3->members_prev.empty());
    c_boid_universe::swap_all();
    EXPECT_EQ(u3->members_prev, (std::set<c_boids*>{a.get(), b.get()}));
    EXPECT_EQ(u4->members_prev, (std::set<c_boids*>{c.get()}));
    EXPECT_TRUE(u3->members_cur.empty());
    // A set with universe 0 joins the universe selected last.
    auto newcomer = make_set(1);
    newcomer->update(0.01f, false);
    EXPECT_EQ(c_boid_universe::current(), u4);
    EXPECT_EQ(u4->members_prev.count(newcomer.get()), 0u);
    c_boid_universe::swap_all();
    EXPECT_EQ(u4->members_prev.count(newcomer.get()), 1u);
    // A set destroyed leaves every universe.
    c_boids* gone = newcomer.get();
    newcomer.reset();
    EXPECT_EQ(u4->members_prev.count(gone), 0u);
    // Selecting twice gives the same universe; after destroy_all a new one.
    EXPECT_EQ(c_boid_universe::select(3), u3);
    EXPECT_EQ(c_boid_universe::select(3), u3);
    c_boid_universe::destroy_all();
    EXPECT_EQ(c_boid_universe::find(3), nullptr);
    EXPECT_EQ(c_boid_universe::current_number(), c_boid_universe::NUMBER_NONE);
    EXPECT_TRUE(c_boid_universe::select(0)->members_prev.empty());
    EXPECT_EQ(c_boid_universe::current_number(), 1);
}

TEST(WrapInRange, BringsAValueBetweenTwoBounds)
{
    const struct {
        FLOAT32 v, a, b, out;
    } cases[] = {
        {5.5f, 0, 2, 1.5f}, {-0.5f, 0, 2, 1.5f}, {5.5f, 2, 0, 1.5f}, {2, 0, 2, 0},
        {3, 1, 1, 1},       {0, 0, 2, 0},        {-4, 0, 2, 0},      {1.25f, -1, 3, 1.25f},
        {2, 1, NAN, 1},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(wrap_in_range(c.v, c.a, c.b), c.out) << c.v << " " << c.a << " " << c.b;
    // The whole widths are counted in 32 bits: a value further away than
    // that is not brought in, and none is left outside below the limit.
    EXPECT_GT(wrap_in_range(1e10f, 0, 1), 1.f);
    const FLOAT32 near_limit = wrap_in_range(2e9f + 0.5f, 0, 1);
    EXPECT_TRUE(near_limit >= 0 && near_limit < 1) << near_limit;
}
