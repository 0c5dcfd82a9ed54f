// The boid set's interactions: the master's switches, the pair law between
// neighbours, the contact list and its capacity, choking, the cells' reach,
// and the passes against the other sets of a universe.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/parallel.h"
#include "base/print_repeat.h"
#include "bdd/simulation/boids.h"
#include "bdd/simulation/master_boid.h"

namespace {

struct at {
    FLOAT32 x, y, z;
};

class BoidInter : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_master = g_master_boid;
        saved_parallel = use_parallel;
        c_boid_universe::destroy_all();
        boid_error_repeat().reset();
        // The master's first values: every interaction allowed at scale 1.
        master_boid_settings& m = g_master_boid;
        m.distance_scale = m.repulse_distance_scale = m.flocking_distance_scale = m.steering_distance_scale = 1;
        m.repulse = m.flocking = m.steering = true;
        m.parallel_allow = true;
        m.parallel_lock_method = 2;
    }
    void TearDown() override
    {
        g_master_boid = saved_master;
        use_parallel = saved_parallel;
        c_boid_universe::destroy_all();
        boid_error_repeat().reset();
    }
    // A 3D set that repulses within t, its boids created (not moved) at the
    // given points by one update; the cells hold one unit each.
    static std::unique_ptr<c_boids> make_set(const std::vector<at>& points, FLOAT32 t, INT32 universe = 1,
                                             bool update = true)
    {
        auto s = std::make_unique<c_boids>();
        EXPECT_TRUE(s->alloc((INT32)points.size()));
        s->move = true;
        s->nb_alive_max = (INT32)points.size();
        s->mass = 1;
        s->speed_max = 100;
        s->dimension = 3;
        s->cluster_by_unit = 1;
        s->universe = universe;
        s->repulse_active = true;
        s->repulse_influence = 1;
        s->repulse_distance = t;
        s->record_contacts = true;
        for (const at& p : points) {
            const FLOAT32 v[3] = {p.x, p.y, p.z};
            s->push_create_request(v, nullptr);
        }
        if (update)
            s->update(0.1f, true);
        return s;
    }
    master_boid_settings saved_master;
    bool saved_parallel = false;
};

}  // namespace

TEST_F(BoidInter, ThePairLawInsideTheRepulsionDistance)
{
    const struct {
        FLOAT32 s, t;
        FLOAT32 force;  // on the row's boid, along x
    } cases[] = {
        {1, 2, 6},         // r = 2: 2 (4 - 1)
        {0.5f, 1, 3},      // r = 2, along a delta of 0.5
        {1, 1.5f, 1.875f}, // r = 1.5: 1.5 x 1.25
        {2, 2, 0},         // exactly at the distance: none
        {3, 2, 0},         // outside
    };
    for (const auto& c : cases) {
        auto s = make_set({{0.25f, 0.25f, 0.25f}, {0.25f + c.s, 0.25f, 0.25f}}, c.t);
        const c_boid* a = s->get(1);  // the later one in cell order: the row
        const c_boid* b = s->get(0);
        EXPECT_NEAR(a->repulse_force[0], c.force, 1e-4) << c.s << " " << c.t;
        EXPECT_NEAR(b->repulse_force[0], -c.force, 1e-4) << c.s << " " << c.t;
        EXPECT_EQ(a->repulse_force[1], 0.f);
        EXPECT_EQ(s->contact_nb, c.force != 0 ? 1 : 0);
        EXPECT_EQ(a->repulse_nb, c.force != 0 ? 1 : 0);
        EXPECT_EQ(a->seen_nb, c.s <= c.t ? 1 : 0);
        if (c.force != 0) {
            EXPECT_EQ(s->contacts[0].a, a);
            EXPECT_EQ(s->contacts[0].b, b);
            EXPECT_NEAR(s->contacts[0].ratio, c.s / c.t, 1e-6);
        }
    }
}

TEST_F(BoidInter, TheMastersSwitchesTurnInteractionsOff)
{
    const struct {
        const char* label;
        void (*set)(master_boid_settings&);
    } cases[] = {
        {"distance_scale 0", [](master_boid_settings& m) { m.distance_scale = 0; }},
        {"repulse off", [](master_boid_settings& m) { m.repulse = false; }},
        {"repulse scale 0", [](master_boid_settings& m) { m.repulse_distance_scale = 0; }},
    };
    for (const auto& c : cases) {
        const master_boid_settings kept = g_master_boid;
        c.set(g_master_boid);
        auto s = make_set({{0.25f, 0.25f, 0.25f}, {1.25f, 0.25f, 0.25f}}, 2);
        EXPECT_EQ(s->contact_nb, 0) << c.label;
        EXPECT_EQ(s->get(1)->repulse_force[0], 0.f) << c.label;
        EXPECT_EQ(s->get(1)->seen_nb, 0) << c.label;
        g_master_boid = kept;
    }
    // parallel_allow off keeps the set sequential, whatever it asks.
    use_parallel = true;
    g_master_boid.parallel_allow = false;
    auto s = make_set({{0, 0, 0}}, 2, 1, false);
    s->parallel_asked = true;
    s->parallel_min_nb_alive = 1;
    s->update(0.1f, false);
    EXPECT_FALSE(s->parallel_used);
    EXPECT_EQ(s->lock_mode, 1);
    g_master_boid.parallel_allow = true;
    s->update(0.1f, false);
    EXPECT_TRUE(s->parallel_used);
    EXPECT_EQ(s->lock_mode, 2);
}

TEST_F(BoidInter, ContactsBeyondTheCapacityAreCountedNotRecorded)
{
    std::vector<at> six;
    for (INT32 i = 0; i < 6; ++i)
        six.push_back({0.1f + 0.1f * (FLOAT32)i, 0.5f, 0.5f});
    auto s = make_set(six, 2, 1, false);
    ASSERT_EQ(s->contact_capacity, 15);
    s->contact_capacity = 10;
    s->update(0.1f, true);
    EXPECT_EQ(s->contact_nb, 15);
    for (INT32 k = 0; k < 15; ++k)
        EXPECT_EQ(s->contacts[(size_t)k].a != nullptr, k < 10) << k;
    // Without recording, counted all the same.
    auto quiet = make_set(six, 2, 1, false);
    quiet->update(0.1f, false);
    EXPECT_EQ(quiet->contact_nb, 15);
    EXPECT_EQ(quiet->contacts[0].a, nullptr);
}

TEST_F(BoidInter, ChokingKillsTheCrowdedBoidsOnce)
{
    auto s = make_set({{0.2f, 0.5f, 0.5f}, {0.4f, 0.5f, 0.5f}, {5.5f, 0.5f, 0.5f}}, 1, 1, false);
    s->death_by_choking = true;
    s->death_by_choking_nb = 1;
    s->update(0.1f, false);  // created and counted: the pair chokes
    c_boid* choked = s->get(0);
    EXPECT_EQ(choked->flags & BOID_ALIVE, 0u);
    EXPECT_EQ(s->get(1)->flags & BOID_ALIVE, 0u);
    EXPECT_NE(s->get(2)->flags & BOID_ALIVE, 0u);  // alone: no contact
    // Queued after it choked: the kill finds it dead and does nothing.
    s->kill_next_update(choked);
    s->update(0.1f, false);
    size_t in_spare = 0;
    for (const c_boid* b : s->spare)
        in_spare += b == choked;
    EXPECT_EQ(in_spare, 1u);
}

TEST_F(BoidInter, TheReachInCells)
{
    auto s = make_set({{0, 0, 0}, {0.5f, 0, 0}}, 2.5f);
    EXPECT_EQ(s->inter_window, 3);  // 2.5 cells, plus one, truncated
    s->cluster_by_unit = 2;
    s->update(0.1f, false);
    EXPECT_EQ(s->inter_window, 6);
}

// Boids at infinite or undefined coordinates among finite ones: the grid,
// dense or sparse, on one to three axes, places every boid once, each in
// the cell its coordinates name, inside the grid's bounds when dense.
TEST_F(BoidInter, TheGridPlacesBoidsAtCoordinatesPastItsBounds)
{
    const FLOAT32 inf = std::numeric_limits<FLOAT32>::infinity();
    const FLOAT32 nan = std::numeric_limits<FLOAT32>::quiet_NaN();
    const std::vector<at> finite = {{0, 0, 0}, {0.5f, 0, 0}, {2.5f, 1.5f, 0.5f}, {-1, 3, -2}};
    const std::vector<at> past = {{inf, 0, 0}, {0, -inf, 0}, {0, 0, nan}, {inf, inf, inf}, {-inf, nan, inf}};
    const INT32 axes_2d[2] = {0, 1};
    for (const bool sparse : {false, true}) {
        for (const INT32 dimension : {1, 2, 3}) {
            SCOPED_TRACE(std::string(sparse ? "sparse" : "dense") + ", dimension " + std::to_string(dimension));
            std::vector<at> points = finite;
            points.insert(points.end(), past.begin(), past.end());
            if (sparse)  // the bounds hold many more cells than boids
                points.push_back({1e6f, 1e6f, 1e6f});
            std::vector<c_boid> boids(points.size());
            std::vector<c_boid*> alive;
            for (size_t i = 0; i < points.size(); ++i) {
                boids[i].pos[0] = points[i].x;
                boids[i].pos[1] = points[i].y;
                boids[i].pos[2] = points[i].z;
                alive.push_back(&boids[i]);
            }
            c_boid_grid grid;
            grid.build(alive.data(), (INT32)alive.size(), dimension, 2, axes_2d, 1.0);
            EXPECT_EQ(grid.dense, !sparse);
            std::vector<c_boid*> placed = grid.order;
            std::sort(placed.begin(), placed.end());
            std::vector<c_boid*> want = alive;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(placed, want);
            for (INT32 p = 0; p < (INT32)alive.size(); ++p) {
                const INT32* c = &grid.coord[(size_t)p * 3];
                if (grid.dense)
                    for (INT32 k = 0; k < 3; ++k) {
                        EXPECT_GE(c[k], 0) << p;
                        EXPECT_LT(c[k], grid.size[k]) << p;
                    }
                INT32 first = 0, end = 0;
                grid.span(c[0], c[0], c[1], c[2], first, end);
                EXPECT_LE(first, p) << p;
                EXPECT_GT(end, p) << p;
            }
        }
    }
}

TEST_F(BoidInter, SetsOfOneUniverseRepelEachOther)
{
    // a holds a second boid far away: a pool of one records no contact.
    auto a = make_set({{0.5f, 0.5f, 0.5f}, {20.5f, 0.5f, 0.5f}}, 2, 3, false);
    auto b = make_set({{1.5f, 0.5f, 0.5f}}, 2, 3, false);
    auto c = make_set({{1.0f, 0.5f, 0.5f}}, 2, 4, false);
    for (c_boids* s : {a.get(), b.get(), c.get()}) {
        s->repulse_by_other = 1;  // like_self
        s->update(0.1f, false);
    }
    // The first frame sees no other set.
    EXPECT_EQ(a->get(0)->repulse_nb, 0);
    EXPECT_EQ(b->get(0)->repulse_nb, 0);
    c_boid_universe::swap_all();
    for (c_boids* s : {a.get(), b.get(), c.get()})
        s->update(0.1f, false);
    // b pushes a towards -x, a pushes b towards +x; c, alone in 4, feels none.
    EXPECT_LT(a->get(0)->repulse_force[0], 0.f);
    EXPECT_GT(b->get(0)->repulse_force[0], 0.f);
    EXPECT_EQ(a->get(0)->repulse_nb, 1);
    EXPECT_EQ(c->get(0)->repulse_nb, 0);
    EXPECT_EQ(c->get(0)->repulse_force[0], 0.f);
    // A record between sets is (A, B, s / t, 1, 0).
    a->record_contacts = true;
    c_boid_universe::swap_all();
    for (c_boids* s : {a.get(), b.get(), c.get()})
        s->update(0.1f, true);
    ASSERT_EQ(a->contact_nb, 1);
    ASSERT_EQ(a->contact_capacity, 1);
    EXPECT_EQ(a->contacts[0].a, a->get(0));
    EXPECT_EQ(a->contacts[0].b, b->get(0));
    EXPECT_EQ(a->contacts[0].flag_a, 1);
    EXPECT_EQ(a->contacts[0].flag_b, 0);
}

TEST_F(BoidInter, ThePassAgainstAnotherSetFindsEveryPairWithinReach)
{
    // Two sets of one universe whose cells are cut at other scales, in 2D
    // and 3D, under each lock method: each boid's repulse count is the
    // number of boids of both sets within the distance, counted over every
    // pair, and no boid is left held.
    struct row {
        INT32 dimension;
        FLOAT32 cluster_a, cluster_b;
        INT32 lock_method;  // 1 "No", 2 "BY_BOID", 3 "BY_CONTACT"
    } rows[] = {{3, 1, 1, 2}, {3, 1, 4, 2}, {3, 0.25f, 1, 2}, {2, 1, 3, 2}, {3, 1, 1, 1}, {3, 1, 1, 3}};
    use_parallel = true;
    c_rand_lin r(91);
    auto u = [&] { return (FLOAT32)((FLOAT64)r.next() * 2.3283064365386963e-10); };
    for (const row& w : rows) {
        SCOPED_TRACE("dimension " + std::to_string(w.dimension) + ", cells " + std::to_string(w.cluster_a) + " and " +
                     std::to_string(w.cluster_b) + ", lock method " + std::to_string(w.lock_method));
        g_master_boid.parallel_lock_method = w.lock_method;
        const FLOAT32 t = 0.7f;
        std::vector<at> pa, pb;
        for (INT32 i = 0; i < 700; ++i)
            pa.push_back({u() * 8 - 4, u() * 8 - 4, u() * 8 - 4});
        for (INT32 i = 0; i < 500; ++i)
            pb.push_back({u() * 8 - 4, u() * 8 - 4, u() * 8 - 4});
        auto a = make_set(pa, t, 5, false);
        auto b = make_set(pb, t, 5, false);
        for (auto* s : {a.get(), b.get()}) {
            s->dimension = w.dimension;
            s->repulse_by_other = 1;   // like_self
            s->repulse_influence = 1e-12f;  // counted, hardly moved
            s->parallel_asked = true;
        }
        a->cluster_by_unit = w.cluster_a;
        b->cluster_by_unit = w.cluster_b;
        for (int frame = 0; frame < 2; ++frame) {
            for (c_boids* s : {a.get(), b.get()})
                s->update(0.1f, false);
            c_boid_universe::swap_all();
        }
        const INT32 nb_axes = w.dimension;
        const INT32 axes[3] = {a->axes_2d[0], a->axes_2d[1], a->axis_1d};
        auto near = [&](const c_boid& x, const c_boid& y) {
            FLOAT64 q = 0;
            for (INT32 k = 0; k < nb_axes; ++k) {
                const FLOAT64 d = (FLOAT64)x.pos[axes[k]] - y.pos[axes[k]];
                q += d * d;
            }
            return q < (FLOAT64)t * t;
        };
        INT32 wrong = 0, pairs = 0;
        for (INT32 i = 0; i < a->count(); ++i) {
            const c_boid& x = *a->get(i);
            INT32 want = 0;
            for (c_boids* s : {a.get(), b.get()})
                for (INT32 j = 0; j < s->count(); ++j)
                    if (s->get(j) != &x && near(x, *s->get(j)))
                        ++want;
            pairs += want;
            wrong += x.repulse_nb != want;
        }
        EXPECT_GT(pairs, 500);
        EXPECT_EQ(wrong, 0) << "of " << a->count() << " boids";
        EXPECT_EQ(a->lock_mode, w.lock_method);
        INT32 held = 0;
        for (c_boids* s : {a.get(), b.get()})
            for (INT32 j = 0; j < s->count(); ++j)
                held += s->get(j)->lock != 0;
        EXPECT_EQ(held, 0);
    }
}

TEST_F(BoidInter, LikeOtherTakesTheOtherSetsDistanceAndInfluence)
{
    auto a = make_set({{0.5f, 0.5f, 0.5f}}, 0.1f, 3, false);
    auto o = make_set({{1.5f, 0.5f, 0.5f}}, 0.1f, 3, false);
    a->repulse_by_other = 3;
    o->repulse_by_other_distance = 2;  // r = 2 at s = 1
    o->repulse_by_other_influence = 0.5f;
    a->repulse_by_other_distance = 0.01f;  // a's own: not used
    a->repulse_by_other_influence = 100;
    for (int frame = 0; frame < 2; ++frame) {
        for (c_boids* s : {a.get(), o.get()})
            s->update(0.1f, false);
        c_boid_universe::swap_all();
    }
    // The pass of the last update: F = -1 x 6 x 0.5 along x, on a's boid only.
    // (a's boid moved in the update before; the law reads its distance then.)
    const c_boid* boid = a->get(0);
    const FLOAT32 s = o->get(0)->pos_prev[0] - boid->pos_prev[0];
    const FLOAT32 r = 2 / s;
    EXPECT_NEAR(boid->repulse_force[0], -s * r * (r * r - 1) * 0.5f, 1e-3);
    EXPECT_EQ(o->get(0)->repulse_nb, 0);
}

TEST_F(BoidInter, ParallelRowsMatchTheSequentialSweep)
{
    const INT32 n = 3000;
    std::vector<at> points;
    c_rand_lin r(77);
    auto u = [&] { return (FLOAT32)((FLOAT64)r.next() * 2.3283064365386963e-10); };
    for (INT32 i = 0; i < n; ++i)
        points.push_back({u() * 12 - 6, u() * 12 - 6, u() * 12 - 6});
    auto run = [&](bool parallel, INT32 lock) {
        use_parallel = parallel;
        auto s = make_set(points, 0.6f, 1, false);
        s->parallel_asked = true;
        s->parallel_min_nb_alive = 8;
        s->parallel_lock_method = lock;
        s->flocking_active = true;
        s->flocking_influence = 0.3f;
        s->flocking_distance = 0.9f;
        s->flocking_distance_interior = 0.2f;
        s->steering_active = true;
        s->steering_influence = 0.2f;
        s->steering_distance = 0.7f;
        s->internal_radius = 0.05f;
        s->repulse_influence = 0.01f;
        // Every boid on the move, so that no random direction is drawn.
        for (auto& q : s->create_requests)
            for (INT32 a = 0; a < 3; ++a)
                q.speed[a] = 0.3f + 0.1f * (FLOAT32)a;
        s->update(0.02f, true);  // created and counted
        EXPECT_EQ(s->parallel_used, parallel);
        return s;
    };
    auto plain = run(false, 1);
    ASSERT_GT(plain->contact_nb, 100);
    for (INT32 lock : {1, 2, 3}) {
        auto par = run(true, lock);
        EXPECT_EQ(par->lock_mode, lock);
        EXPECT_EQ(par->contact_nb, plain->contact_nb) << lock;
        for (INT32 step = 0; step < 2; ++step) {
            for (INT32 i = 0; i < n; ++i) {
                const c_boid& p = *plain->get(i);
                const c_boid& q = *par->get(i);
                ASSERT_EQ(p.seen_nb, q.seen_nb) << lock << " " << i;
                ASSERT_EQ(p.repulse_nb, q.repulse_nb) << lock << " " << i;
                ASSERT_EQ(p.flocking_nb, q.flocking_nb) << lock << " " << i;
                ASSERT_EQ(p.steering_nb, q.steering_nb) << lock << " " << i;
                // Sums taken in another order: within 1e-5 of their size.
                auto near = [](FLOAT32 x, FLOAT32 y) { return std::fabs(x - y) <= 1e-5f * std::max(1.f, std::fabs(x)); };
                for (INT32 a = 0; a < 3; ++a) {
                    ASSERT_PRED2(near, p.repulse_force[a], q.repulse_force[a]) << lock << " " << i;
                    ASSERT_PRED2(near, p.flocking_sum[a], q.flocking_sum[a]) << lock << " " << i;
                    ASSERT_PRED2(near, p.steering_sum[a], q.steering_sum[a]) << lock << " " << i;
                    ASSERT_PRED2(near, p.pos[a], q.pos[a]) << lock << " " << i;
                }
            }
            // One more frame, moved by those forces.
            use_parallel = false;
            plain->update(0.02f, false);
            use_parallel = true;
            par->update(0.02f, false);
        }
        // The plain set has moved on: make it again for the next lock.
        plain = run(false, 1);
    }
}

namespace {

// What the pass within a set must find, pair by pair over every pair of
// living boids: the counts, the repulse forces and the flocking and
// steering sums of the pair law (no visibility cone, no separation jitter).
struct pair_totals {
    INT32 seen = 0, repulse = 0, flocking = 0, steering = 0;
    FLOAT64 force[3] = {0, 0, 0}, flock[3] = {0, 0, 0}, steer[3] = {0, 0, 0};
    FLOAT64 size = 0;  // the sum of the contributions' sizes: the scale of the rounding
    bool jittered = false;  // in a pair at distance 0 (boxes overlapping): its force is random
};

std::vector<pair_totals> every_pair(c_boids& s)
{
    std::vector<pair_totals> t((size_t)s.count());
    std::vector<INT32> axes;
    if (s.dimension == 1)
        axes = {s.axis_1d};
    else if (s.dimension == 2)
        axes = {s.axes_2d[0], s.axes_2d[1]};
    else
        axes = {s.axes_2d[0], s.axes_2d[1], s.axis_1d};
    const FLOAT64 radius_sum = 2.0 * s.internal_radius;
    const FLOAT64 reach = std::max({s.repulse_distance, s.flocking_distance, s.steering_distance});
    const FLOAT64 total = radius_sum + reach;
    const FLOAT64 flock_sq = (FLOAT64)s.flocking_distance * s.flocking_distance;
    const FLOAT64 interior_sq = flock_sq * s.flocking_distance_interior * s.flocking_distance_interior;
    for (INT32 i = 0; i < s.count(); ++i) {
        for (INT32 j = i + 1; j < s.count(); ++j) {
            const c_boid& a = *s.get(i);
            const c_boid& b = *s.get(j);
            if ((a.flags & BOID_ALIVE) == 0 || (b.flags & BOID_ALIVE) == 0)
                continue;
            FLOAT64 d[3] = {0, 0, 0}, q = 0;
            for (const INT32 k : axes) {
                FLOAT64 c = (FLOAT64)a.pos[k] - b.pos[k];
                if (s.visibility_with_box)  // the boxes' gap, 0 where they overlap
                    c = c > 0 ? std::max(0.0, c - a.box_half[k] - b.box_half[k])
                              : std::min(0.0, c + a.box_half[k] + b.box_half[k]);
                d[k] = c;
                q += c * c;
            }
            if (q > total * total)
                continue;
            pair_totals& x = t[(size_t)i];
            pair_totals& y = t[(size_t)j];
            x.seen++, y.seen++;
            const FLOAT64 len = std::sqrt(q);
            if (len == 0)
                x.jittered = y.jittered = true;
            FLOAT64 gap = len - radius_sum;
            if (!(gap > 0))
                gap = (radius_sum + reach) * 0.001;
            if (len > 0)
                for (FLOAT64& c : d)
                    c *= gap / len;
            q = gap * gap;
            if (q < (FLOAT64)s.repulse_distance * s.repulse_distance) {
                const FLOAT64 r = s.repulse_distance / gap;
                const FLOAT64 f = r * (r * r - 1) * s.repulse_influence;
                for (INT32 k = 0; k < 3; ++k) {
                    x.force[k] += d[k] * f;
                    y.force[k] -= d[k] * f;
                    x.size += std::fabs(d[k] * f);
                    y.size += std::fabs(d[k] * f);
                }
                x.repulse++, y.repulse++;
            }
            if (q < flock_sq && q >= interior_sq) {
                for (INT32 k = 0; k < 3; ++k) {
                    x.flock[k] += b.pos[k];
                    y.flock[k] += a.pos[k];
                }
                x.flocking++, y.flocking++;
            }
            if (q < (FLOAT64)s.steering_distance * s.steering_distance) {
                for (INT32 k = 0; k < 3; ++k) {
                    x.steer[k] += b.speed[k];
                    y.steer[k] += a.speed[k];
                }
                x.steering++, y.steering++;
            }
        }
    }
    return t;
}

}  // namespace

TEST_F(BoidInter, TheNeighbourSearchFindsWhatEveryPairGives)
{
    const struct {
        const char* name;
        INT32 dimension;
        bool boxes;      // distances between the boids' boxes
        bool outliers;   // a few boids very far away: cells too many for a dense grid
        bool parallel;
        INT32 lock;
        bool hook;  // a contact function that lets every pair interact
    } cases[] = {
        {"3D", 3, false, false, false, 1, false},
        {"2D", 2, false, false, false, 1, false},
        {"1D", 1, false, false, false, 1, false},
        {"3D with boxes", 3, true, false, false, 1, false},
        {"3D, far outliers", 3, false, true, false, 1, false},
        {"3D parallel, no lock", 3, false, false, true, 1, false},
        {"3D parallel, by boid", 3, false, false, true, 2, false},
        {"3D parallel, by contact", 3, false, false, true, 3, false},
        {"2D parallel with boxes and outliers", 2, true, true, true, 2, false},
        {"3D with the contact function", 3, false, false, false, 1, true},
        {"3D parallel with the contact function, by boid", 3, false, false, true, 2, true},
        {"3D parallel with the contact function, by contact", 3, true, false, true, 3, true},
    };
    // The contact function's calls, and those made off the thread that
    // updates the set (there are none: the rows never call it).
    static std::atomic<INT64> calls;
    static std::atomic<INT64> off_caller;
    static std::thread::id caller;
    caller = std::this_thread::get_id();
    off_caller = 0;
    const boid_script_services saved_script = boid_script_service;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const INT32 n = 2500;
        c_rand_lin r(4242);
        auto u = [&] { return (FLOAT32)((FLOAT64)r.next() * 2.3283064365386963e-10); };
        std::vector<at> points;
        const FLOAT32 side = c.dimension == 3 ? 9.f : c.dimension == 2 ? 30.f : 600.f;
        for (INT32 i = 0; i < n; ++i)
            points.push_back({u() * side - side / 2, u() * side - side / 2, u() * side - side / 2});
        if (c.outliers)
            for (INT32 i = 0; i < 5; ++i)
                points[(size_t)i] = {1e6f * (FLOAT32)(i + 1), -3e5f, 7e5f};
        use_parallel = c.parallel;
        auto s = make_set(points, 0.6f, 1, false);
        s->dimension = c.dimension;
        s->parallel_asked = true;
        s->parallel_min_nb_alive = 8;
        s->parallel_lock_method = c.lock;
        s->flocking_active = true;
        s->flocking_influence = 0.3f;
        s->flocking_distance = 0.9f;
        s->flocking_distance_interior = 0.2f;
        s->steering_active = true;
        s->steering_influence = 0.2f;
        s->steering_distance = 0.7f;
        s->internal_radius = 0.05f;
        s->repulse_influence = 0.01f;
        s->visibility_with_box = c.boxes;
        boid_script_service = saved_script;
        calls = 0;
        if (c.hook) {
            s->contact_do_lua = true;
            boid_script_service.contact_ref = [] { return (INT32)7; };
            boid_script_service.contact = [](INT32, c_boids*, c_boid*, c_boids*, c_boid*) {
                calls.fetch_add(1);
                if (std::this_thread::get_id() != caller)
                    off_caller.fetch_add(1);
                return 1.f;
            };
        }
        for (INT32 i = 0; i < n; ++i) {
            c_boid& b = *s->get(i);
            for (INT32 a = 0; a < 3; ++a)
                b.box_half[a] = c.boxes ? 0.05f + 0.2f * u() : 0.f;
        }
        for (auto& q : s->create_requests)
            for (INT32 a = 0; a < 3; ++a)
                q.speed[a] = u() - 0.5f;
        // Created and counted; nothing moves in the update of a birth.
        s->update(0.02f, true);
        boid_script_service = saved_script;
        ASSERT_EQ(s->alive_nb, n);
        EXPECT_EQ(s->parallel_used, c.parallel);
        const std::vector<pair_totals> want = every_pair(*s);
        INT64 contacts = 0, seen = 0;
        for (INT32 i = 0; i < n; ++i) {
            const c_boid& b = *s->get(i);
            const pair_totals& w = want[(size_t)i];
            contacts += w.repulse;
            seen += w.seen;
            ASSERT_EQ(b.seen_nb, w.seen) << i;
            ASSERT_EQ(b.repulse_nb, w.repulse) << i;
            ASSERT_EQ(b.flocking_nb, w.flocking) << i;
            ASSERT_EQ(b.steering_nb, w.steering) << i;
            for (INT32 a = 0; a < 3; ++a) {
                if (!w.jittered) {
                    EXPECT_NEAR(b.repulse_force[a], w.force[a], 1e-4 * w.size + 1e-6) << i;
                }
                EXPECT_NEAR(b.flocking_sum[a], w.flock[a], 1e-4 * (std::fabs(w.flock[a]) + side)) << i;
                EXPECT_NEAR(b.steering_sum[a], w.steer[a], 1e-4 * (w.steering + 1)) << i;
            }
        }
        EXPECT_EQ(s->contact_nb, contacts / 2);
        EXPECT_GT(contacts, 2 * n) << "the flock should be crowded enough to test anything";
        // Each contact recorded once, a pair of living boids.
        ASSERT_GE(s->contact_capacity, s->contact_nb);
        std::vector<std::pair<const c_boid*, const c_boid*>> recorded;
        for (INT32 k = 0; k < s->contact_nb; ++k) {
            const c_boid_contact& r = s->contacts[(size_t)k];
            ASSERT_NE(r.a, nullptr) << k;
            ASSERT_NE(r.a, r.b) << k;
            recorded.emplace_back(std::min(r.a, r.b), std::max(r.a, r.b));
        }
        std::sort(recorded.begin(), recorded.end());
        EXPECT_EQ(std::adjacent_find(recorded.begin(), recorded.end()), recorded.end());
        // The script hears each pair within reach once, on the thread
        // that updates the set.
        EXPECT_EQ(calls.load(), c.hook ? seen / 2 : 0);
        EXPECT_EQ(off_caller.load(), 0);
    }
}

TEST_F(BoidInter, ABoundOnThePartnersSeenKeepsEachPairsForcesOpposite)
{
    // A crowded flock where most boids stop their scan at 8 partners: every
    // pair taken still pushes both of its boids, so the forces add up to 0.
    const INT32 n = 2000;
    c_rand_lin r(99);
    auto u = [&] { return (FLOAT32)((FLOAT64)r.next() * 2.3283064365386963e-10); };
    std::vector<at> points;
    for (INT32 i = 0; i < n; ++i)
        points.push_back({u() * 5 - 2.5f, u() * 5 - 2.5f, u() * 5 - 2.5f});
    const struct {
        bool parallel;
        INT32 lock;
    } cases[] = {{false, 1}, {true, 1}, {true, 2}, {true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parallel ? "parallel, lock " + std::to_string(c.lock) : std::string("one thread"));
        use_parallel = c.parallel;
        auto s = make_set(points, 0.6f, 1, false);
        s->parallel_asked = true;
        s->parallel_min_nb_alive = 8;
        s->parallel_lock_method = c.lock;
        s->visibility_max_seen = 8;
        s->repulse_influence = 0.01f;
        s->update(0.02f, false);
        ASSERT_EQ(s->parallel_used, c.parallel);
        FLOAT64 total[3] = {0, 0, 0}, size = 0;
        INT32 full = 0;
        for (INT32 i = 0; i < n; ++i) {
            const c_boid& b = *s->get(i);
            full += b.seen_nb >= 8;
            for (INT32 a = 0; a < 3; ++a) {
                total[a] += b.repulse_force[a];
                size += std::fabs(b.repulse_force[a]);
            }
        }
        EXPECT_GT(full, n / 2);
        for (INT32 a = 0; a < 3; ++a)
            EXPECT_NEAR(total[a], 0.0, 1e-4 * size) << a;
    }
}

TEST_F(BoidInter, ABoundOnThePartnersFromAnotherSetKeepsTheFirstInKeyOrder)
{
    // One boid A of a set and three boids of another set within reach of
    // it, whose cells order them otherwise than their keys (first key on
    // the plane's first axis, second key on its second): A's scan takes the
    // other set's boids by their keys, so a bound on the partners seen keeps
    // the first ones in key order, and the records follow that order.
    // A's set holds far boids too, so that it has room for records.
    const struct {
        INT32 dimension, bound;
        std::vector<INT32> partners;  // the other set's boids, by creation
    } cases[] = {
        {3, 1, {0}}, {3, 2, {0, 1}}, {3, 0, {0, 1, 2}}, {2, 1, {0}}, {2, 2, {0, 1}}, {2, 0, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("dimension " + std::to_string(c.dimension) + ", bound " + std::to_string(c.bound));
        c_boid_universe::destroy_all();
        auto probe = std::make_unique<c_boids>();
        const INT32 k0 = probe->axes_2d[0], k1 = probe->axes_2d[1], k2 = probe->axis_1d;
        auto point = [&](FLOAT32 a, FLOAT32 b, FLOAT32 z) {
            FLOAT32 p[3];
            p[k0] = a;
            p[k1] = b;
            p[k2] = z;
            return at{p[0], p[1], p[2]};
        };
        // Keys (-1, 1), (0, -1), (1, -1); at most sqrt(3) from A.
        const std::vector<at> others = {point(-0.5f, 1.5f, 1.5f), point(0.5f, -0.5f, 1.5f),
                                        point(1.5f, -0.5f, -0.5f)};
        auto s = make_set({point(0.5f, 0.5f, 0.5f), point(20.5f, 0.5f, 0.5f), point(40.5f, 0.5f, 0.5f)}, 2, 6, false);
        auto o = make_set(others, 2, 6, false);
        for (c_boids* set : {s.get(), o.get()}) {
            set->dimension = c.dimension;
            set->repulse_by_other = 1;      // like_self
            set->repulse_influence = 1e-12f;  // counted, hardly moved
        }
        s->visibility_max_seen = c.bound;
        for (int frame = 0; frame < 2; ++frame) {
            for (c_boids* set : {s.get(), o.get()})
                set->update(0.1f, true);
            c_boid_universe::swap_all();
        }
        const c_boid* A = s->get(0);
        EXPECT_EQ(A->seen_nb, (INT32)c.partners.size());
        EXPECT_EQ(A->repulse_nb, (INT32)c.partners.size());
        ASSERT_EQ(s->contact_nb, (INT32)c.partners.size());
        for (size_t i = 0; i < c.partners.size(); ++i) {
            EXPECT_EQ(s->contacts[i].a, A) << i;
            EXPECT_EQ(s->contacts[i].b, o->get(c.partners[i])) << i;
        }
    }
}

TEST_F(BoidInter, AnotherSetsBoidThatMovedSinceItsCellsWereCutIsFound)
{
    // The other set updates first: its boid's cell is cut 10 cells away,
    // then the boid moves next to A. A's pass finds it where it is.
    auto s = make_set({{0.5f, 0.5f, 0.5f}, {40.5f, 0.5f, 0.5f}}, 2, 7, false);
    auto o = make_set({{10.5f, 0.5f, 0.5f}}, 2, 7, false);
    for (c_boids* set : {s.get(), o.get()}) {
        set->repulse_by_other = 1;        // like_self
        set->repulse_influence = 1e-12f;  // counted, hardly moved
    }
    for (c_boids* set : {o.get(), s.get()})
        set->update(0.1f, true);
    c_boid_universe::swap_all();
    c_boid* B = o->get(0);
    B->speed[0] = -95;
    for (c_boids* set : {o.get(), s.get()})
        set->update(0.1f, true);
    ASSERT_NEAR(B->pos[0], 1.0f, 0.2f) << "the boid came next to A";
    EXPECT_EQ(s->get(0)->seen_nb, 1);
    EXPECT_EQ(s->get(0)->repulse_nb, 1);
    ASSERT_EQ(s->contact_nb, 1);
    EXPECT_EQ(s->contacts[0].b, B);
}

TEST_F(BoidInter, ABoundOnThePartnersSeenKeepsTheBoidsBeforeTheRowInKeyOrder)
{
    // Three boids of a set whose keys (first key on the plane's first axis,
    // second key on its second) are P1 (0, 2), P2 (1, 0) and R (1, 1): in key
    // order P1, P2, R. R is within reach of both, P1 and P2 of each other
    // not. Each row takes the boids before it, from the nearest in key order:
    // R's row meets P2 first, then P1; a bound on the partners seen keeps
    // the first ones, and the records name the row's boid first.
    const struct {
        INT32 bound;
        bool parallel;
        INT32 lock;
        std::vector<INT32> partners;  // R's partners, by creation
    } cases[] = {
        {1, false, 1, {1}}, {2, false, 1, {1, 0}}, {1, true, 1, {1}},
        {1, true, 2, {1}},  {1, true, 3, {1}},     {2, true, 2, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("bound " + std::to_string(c.bound) + (c.parallel ? ", parallel, lock " : ", one thread, lock ") +
                     std::to_string(c.lock));
        use_parallel = c.parallel;
        auto probe = std::make_unique<c_boids>();
        const INT32 k0 = probe->axes_2d[0], k1 = probe->axes_2d[1], k2 = probe->axis_1d;
        auto point = [&](FLOAT32 a, FLOAT32 b, FLOAT32 z) {
            FLOAT32 p[3];
            p[k0] = a;
            p[k1] = b;
            p[k2] = z;
            return at{p[0], p[1], p[2]};
        };
        auto s = make_set({point(0.5f, 2.5f, 0.5f), point(1.5f, 0.5f, 0.5f), point(1.5f, 1.5f, 0.5f)}, 2, 1, false);
        s->repulse_influence = 1e-12f;  // counted, hardly moved
        s->parallel_asked = true;
        s->parallel_min_nb_alive = 1;
        s->parallel_lock_method = c.lock;
        s->visibility_max_seen = c.bound;
        s->update(0.1f, true);
        s->update(0.1f, true);
        ASSERT_EQ(s->parallel_used, c.parallel);
        const c_boid* R = s->get(2);
        EXPECT_EQ(R->seen_nb, (INT32)c.partners.size());
        EXPECT_EQ(s->get(0)->seen_nb, c.partners.size() > 1 ? 1 : 0);
        ASSERT_EQ(s->contact_nb, (INT32)c.partners.size());
        for (size_t i = 0; i < c.partners.size(); ++i) {
            EXPECT_EQ(s->contacts[i].a, R) << i;
            EXPECT_EQ(s->contacts[i].b, s->get(c.partners[i])) << i;
        }
    }
}

TEST_F(BoidInter, ABoundOnThePartnersSeenCountsAsTheWalkInKeyOrder)
{
    // Crowded random flocks under a bound on the partners seen, on one
    // thread: each row, the boids in key order from the second, takes the
    // boids before it from the nearest in key order down and stops once its
    // boid has seen the bound; a pair beyond the reach is passed over. The
    // counts of every boid are those of that walk, done here over the set's
    // boids in the order its cluster step left them.
    const struct {
        INT32 dimension, bound;
    } cases[] = {{3, 1}, {3, 5}, {2, 3}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("dimension " + std::to_string(c.dimension) + ", bound " + std::to_string(c.bound));
        const INT32 n = 1500;
        c_rand_lin r(777);
        auto u = [&] { return (FLOAT32)((FLOAT64)r.next() * 2.3283064365386963e-10); };
        std::vector<at> points;
        const FLOAT32 side = c.dimension == 3 ? 7.f : c.dimension == 2 ? 20.f : 300.f;
        for (INT32 i = 0; i < n; ++i)
            points.push_back({u() * side - side / 2, u() * side - side / 2, u() * side - side / 2});
        use_parallel = false;
        auto s = make_set(points, 0.6f, 1, false);
        s->dimension = c.dimension;
        s->visibility_max_seen = c.bound;
        s->repulse_influence = 1e-9f;
        // Created and counted; nothing moves in the update of a birth.
        s->update(0.02f, true);
        ASSERT_EQ(s->alive_nb, n);
        std::vector<INT32> axes;
        if (s->dimension == 1)
            axes = {s->axis_1d};
        else if (s->dimension == 2)
            axes = {s->axes_2d[0], s->axes_2d[1]};
        else
            axes = {s->axes_2d[0], s->axes_2d[1], s->axis_1d};
        const FLOAT64 reach_sq = 0.6 * 0.6;
        std::vector<INT32> seen((size_t)n, 0);
        std::vector<const c_boid*> order(s->alive.begin(), s->alive.begin() + n);
        std::vector<INT32> index_of_order((size_t)n);
        for (INT32 k = 0; k < n; ++k)
            for (INT32 i = 0; i < n; ++i)
                if (s->get(i) == order[(size_t)k])
                    index_of_order[(size_t)k] = i;
        INT64 pairs = 0;
        for (INT32 i = 1; i < n; ++i) {
            for (INT32 j = i - 1; j >= 0; --j) {
                FLOAT64 q = 0;
                for (const INT32 a : axes) {
                    const FLOAT64 d = (FLOAT64)order[(size_t)i]->pos[a] - order[(size_t)j]->pos[a];
                    q += d * d;
                }
                if (q <= reach_sq) {
                    ++seen[(size_t)i];
                    ++seen[(size_t)j];
                    ++pairs;
                }
                if (seen[(size_t)i] >= c.bound)
                    break;
            }
        }
        for (INT32 k = 0; k < n; ++k)
            ASSERT_EQ(s->get(index_of_order[(size_t)k])->seen_nb, seen[(size_t)k]) << "boid " << k << " in key order";
        EXPECT_EQ(s->contact_nb, pairs);
        EXPECT_GT(pairs, n / 2) << "the flock should be crowded enough to test anything";
    }
}
