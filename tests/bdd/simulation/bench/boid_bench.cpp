// The boid set's step (c_boids::update: cells and sort, the neighbour grid
// and the pair law, the movement and the end pass) beside a bare step with
// the same rules: the same repulsion, flocking and steering between boids
// within reach, found over a uniform 3D grid of cells as wide as the reach,
// and the same integration, speed limit and wrapping box, on plain arrays.
// From 500 to 8000 boids (doubling) at a fixed density (the wrapping box
// grows with the count, so each boid keeps about the same neighbours), one
// thread (pinned, thread time) and all threads (the set's parallel rows;
// the bare step's rows over oneTBB; wall clock). A program, not a test:
// interleaved pairs of samples, each a run of steps from the same saved
// state, medians and interquartile ranges, the load at both ends.
// Run: build/boid_bench [pairs, default 15] [steps a sample, default 20]
//                       [one | all: only the rows of that many threads]
//                       [count: only the rows of that many boids]
// QVK_BENCH_CPU=N pins the one-thread rows to core N.
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "bdd/simulation/boids.h"
#include "bdd/simulation/master_boid.h"
#include "common/bench_pairs.h"
#include "math/rand.h"

namespace {

// The rules both sides run.
constexpr FLOAT32 DT = 1.f / 60.f;
constexpr FLOAT32 REPULSE_DISTANCE = 0.05f;
constexpr FLOAT32 REPULSE_INFLUENCE = 0.0001f;
constexpr FLOAT32 FLOCKING_DISTANCE = 0.08f;
constexpr FLOAT32 FLOCKING_INTERIOR = 0.25f;
constexpr FLOAT32 FLOCKING_INFLUENCE = 0.0001f;
constexpr FLOAT32 STEERING_DISTANCE = 0.07f;
constexpr FLOAT32 STEERING_INFLUENCE = 0.001f;
constexpr FLOAT32 SPEED_MAX = 0.3f;
constexpr FLOAT32 REACH = FLOCKING_DISTANCE;
// Room a boid: about 30 neighbours within the reach.
constexpr double VOLUME_A_BOID = 4.0 / 3.0 * 3.14159265 * REACH * REACH * REACH / 30.0;

// The starting flock of n boids in a cube of side `side` centred on 0.
struct flock {
    INT32 n = 0;
    FLOAT32 side = 0;
    std::vector<FLOAT32> pos, speed;  // 3 a boid
};

flock make_flock(INT32 n)
{
    flock f;
    f.n = n;
    f.side = (FLOAT32)std::cbrt(VOLUME_A_BOID * n);
    c_rand_lin r(1234 + (UINT32)n);
    auto u = [&] { return (FLOAT32)((FLOAT64)r.next() * 2.3283064365386963e-10); };
    for (INT32 i = 0; i < 3 * n; ++i)
        f.pos.push_back((u() - 0.5f) * f.side);
    for (INT32 i = 0; i < 3 * n; ++i)
        f.speed.push_back((u() - 0.5f) * SPEED_MAX);
    return f;
}

// ---------------------------------------------------------------- ours

// A boid set with the rules above, its boids created at the flock's places
// by one update; `saved` keeps that state for every sample to start from.
struct ours {
    std::unique_ptr<c_boids> set;
    std::vector<c_boid> saved;

    explicit ours(const flock& f)
    {
        set = std::make_unique<c_boids>();
        c_boids& s = *set;
        s.alloc(f.n);
        s.move = true;
        s.nb_alive_min = s.nb_alive_max = f.n;
        s.mass = 1;
        s.speed_max = SPEED_MAX;
        s.dimension = 3;
        s.cluster_by_unit = 1 / REACH;
        s.universe = 1;
        s.repulse_active = true;
        s.repulse_influence = REPULSE_INFLUENCE;
        s.repulse_distance = REPULSE_DISTANCE;
        s.flocking_active = true;
        s.flocking_influence = FLOCKING_INFLUENCE;
        s.flocking_distance = FLOCKING_DISTANCE;
        s.flocking_distance_interior = FLOCKING_INTERIOR;
        s.steering_active = true;
        s.steering_influence = STEERING_INFLUENCE;
        s.steering_distance = STEERING_DISTANCE;
        s.box_active = true;
        s.box_type = 3;  // wrap
        s.box_size_factor = 1;
        for (FLOAT32& size : s.box_size)
            size = f.side;
        s.parallel_asked = true;
        s.parallel_min_nb_alive = 8;
        s.parallel_lock_method = 3;
        for (INT32 i = 0; i < f.n; ++i)
            s.push_create_request(&f.pos[(size_t)i * 3], &f.speed[(size_t)i * 3]);
        s.update(DT, false);
        saved = s.server;
    }
    // `steps` updates from the saved state.
    void run(INT32 steps)
    {
        set->server = saved;  // the same count: the records are assigned in place
        for (INT32 k = 0; k < steps; ++k)
            set->update(DT, false);
    }
};

// ---------------------------------------------------------------- bare

// The same rules on plain arrays over a uniform grid of cells as wide as
// the reach: the boids sorted by cell, each pair once on one thread, each
// row gathering its own sums from the 27 cells around it on several.
struct bare {
    INT32 n = 0;
    FLOAT32 side = 0;
    std::vector<FLOAT32> pos, speed, saved_pos, saved_speed;
    std::vector<FLOAT32> force, flock_sum, steer_sum;
    std::vector<INT32> flock_nb, steer_nb;
    std::vector<INT32> cell_of, start, order;
    std::vector<FLOAT32> sorted;  // positions and speeds in cell order, 6 a boid
    INT32 cells = 1;

    explicit bare(const flock& f) : n(f.n), side(f.side), pos(f.pos), speed(f.speed), saved_pos(f.pos),
                                    saved_speed(f.speed)
    {
        force.resize((size_t)n * 3);
        flock_sum.resize((size_t)n * 3);
        steer_sum.resize((size_t)n * 3);
        flock_nb.resize((size_t)n);
        steer_nb.resize((size_t)n);
        cell_of.resize((size_t)n);
        order.resize((size_t)n);
        sorted.resize((size_t)n * 6);
        cells = std::max(1, (INT32)(side / REACH));
        start.resize((size_t)cells * cells * cells + 1);
    }
    INT32 cell_1d(FLOAT32 v) const
    {
        const INT32 c = (INT32)((v / side + 0.5f) * (FLOAT32)cells);
        return std::min(std::max(c, 0), cells - 1);
    }
    void grid()
    {
        std::fill(start.begin(), start.end(), 0);
        for (INT32 i = 0; i < n; ++i) {
            const FLOAT32* p = &pos[(size_t)i * 3];
            const INT32 c = cell_1d(p[0]) + cells * (cell_1d(p[1]) + cells * cell_1d(p[2]));
            cell_of[(size_t)i] = c;
            ++start[(size_t)c];
        }
        for (size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        for (INT32 i = n; i-- > 0;)
            order[(size_t)--start[(size_t)cell_of[(size_t)i]]] = i;
        for (INT32 p = 0; p < n; ++p)
            for (INT32 a = 0; a < 3; ++a) {
                sorted[(size_t)p * 6 + (size_t)a] = pos[(size_t)order[(size_t)p] * 3 + (size_t)a];
                sorted[(size_t)p * 6 + 3 + (size_t)a] = speed[(size_t)order[(size_t)p] * 3 + (size_t)a];
            }
    }
    // The pair law between the boids at places p and j of the cell order:
    // into p's sums, and into j's too when `both` (with the force's sign
    // turned). Sums are kept by place.
    void pair(INT32 p, INT32 j, bool both)
    {
        const FLOAT32* me = &sorted[(size_t)p * 6];
        const FLOAT32* o = &sorted[(size_t)j * 6];
        const FLOAT32 d[3] = {me[0] - o[0], me[1] - o[1], me[2] - o[2]};
        const FLOAT32 q = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (q > REACH * REACH)
            return;
        FLOAT32* fp = &force[(size_t)p * 3];
        FLOAT32* fj = &force[(size_t)j * 3];
        if (q < REPULSE_DISTANCE * REPULSE_DISTANCE) {
            FLOAT32 s = std::sqrt(q);
            if (s == 0)
                s = REACH * 0.001f;
            const FLOAT32 r = REPULSE_DISTANCE / s;
            const FLOAT32 law = r * (r * r - 1) * REPULSE_INFLUENCE;
            for (INT32 a = 0; a < 3; ++a) {
                fp[a] += d[a] * law;
                if (both)
                    fj[a] -= d[a] * law;
            }
        }
        const FLOAT32 flock_sq = FLOCKING_DISTANCE * FLOCKING_DISTANCE;
        if (q < flock_sq && q >= flock_sq * FLOCKING_INTERIOR * FLOCKING_INTERIOR) {
            for (INT32 a = 0; a < 3; ++a) {
                flock_sum[(size_t)p * 3 + (size_t)a] += o[a];
                if (both)
                    flock_sum[(size_t)j * 3 + (size_t)a] += me[a];
            }
            ++flock_nb[(size_t)p];
            if (both)
                ++flock_nb[(size_t)j];
        }
        if (q < STEERING_DISTANCE * STEERING_DISTANCE) {
            for (INT32 a = 0; a < 3; ++a) {
                steer_sum[(size_t)p * 3 + (size_t)a] += o[3 + a];
                if (both)
                    steer_sum[(size_t)j * 3 + (size_t)a] += me[3 + a];
            }
            ++steer_nb[(size_t)p];
            if (both)
                ++steer_nb[(size_t)j];
        }
    }
    // The boid at place p against the cells around it: every other boid
    // there (rows on several threads, each writing its own sums only), or
    // only those placed before it, both sums written (one thread: each pair
    // once).
    void row(INT32 p, bool all)
    {
        const INT32 c = cell_of[(size_t)order[(size_t)p]];
        const INT32 cx = c % cells, cy = (c / cells) % cells, cz = c / (cells * cells);
        for (INT32 z = std::max(cz - 1, 0); z <= std::min(cz + 1, cells - 1); ++z)
            for (INT32 y = std::max(cy - 1, 0); y <= std::min(cy + 1, cells - 1); ++y)
                for (INT32 x = std::max(cx - 1, 0); x <= std::min(cx + 1, cells - 1); ++x) {
                    const size_t k = (size_t)(x + cells * (y + cells * z));
                    const INT32 end = all ? start[k + 1] : std::min(start[k + 1], p);
                    for (INT32 j = start[k]; j < end; ++j)
                        if (j != p)
                            pair(p, j, !all);
                }
    }
    // The movement of the boid at place w: the forces, the speed limit,
    // the wrap; its sums cleared for the next step.
    void move(INT32 w)
    {
        const FLOAT32 dt_inv = 1 / DT;
        const size_t i = (size_t)order[(size_t)w];
        FLOAT32* p = &pos[i * 3];
        FLOAT32* v = &speed[i * 3];
        FLOAT32 f[3];
        for (INT32 a = 0; a < 3; ++a) {
            const size_t at = (size_t)w * 3 + (size_t)a;
            f[a] = force[at];
            if (flock_nb[(size_t)w] != 0)
                f[a] += (flock_sum[at] / (FLOAT32)flock_nb[(size_t)w] - p[a]) * FLOCKING_INFLUENCE * dt_inv * dt_inv;
            if (steer_nb[(size_t)w] != 0)
                f[a] += steer_sum[at] * (STEERING_INFLUENCE / (FLOAT32)steer_nb[(size_t)w]) * dt_inv;
            v[a] += f[a] * DT;
            force[at] = flock_sum[at] = steer_sum[at] = 0;
        }
        flock_nb[(size_t)w] = steer_nb[(size_t)w] = 0;
        const FLOAT32 sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        if (sq > SPEED_MAX * SPEED_MAX) {
            const FLOAT32 k = SPEED_MAX / std::sqrt(sq);
            for (INT32 a = 0; a < 3; ++a)
                v[a] *= k;
        }
        for (INT32 a = 0; a < 3; ++a) {
            p[a] += v[a] * DT;
            const FLOAT32 h = side / 2;
            if (p[a] < -h || p[a] > h)
                p[a] = wrap_in_range(p[a], -h, h);
        }
    }
    void run(INT32 steps, bool threads)
    {
        pos = saved_pos;
        speed = saved_speed;
        for (INT32 k = 0; k < steps; ++k) {
            grid();
            if (threads) {
                tbb::parallel_for(0, n, [&](INT32 p) { row(p, true); });
                tbb::parallel_for(0, n, [&](INT32 w) { move(w); });
            } else {
                for (INT32 p = 0; p < n; ++p)
                    row(p, false);
                for (INT32 w = 0; w < n; ++w)
                    move(w);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int pair_count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const INT32 steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const std::string only = argc > 3 ? argv[3] : "";
    const INT32 only_count = argc > 4 ? std::atoi(argv[4]) : 0;
    master_boid_settings& m = g_master_boid;
    m.distance_scale = m.repulse_distance_scale = m.flocking_distance_scale = m.steering_distance_scale = 1;
    m.repulse = m.flocking = m.steering = true;
    m.parallel_allow = true;
    m.parallel_lock_method = 3;
    std::printf("boid_bench: load average %s at the start; %d pairs of %d steps a sample\n",
                bench_pairs::load_average().c_str(), pair_count, (int)steps);
    std::printf("| Boids | Threads | Ours ms a step | Bare grid ms a step | Ours / bare | Ours growth | Bare growth | "
                "Parallel used |\n|---:|---|---:|---:|---:|---:|---:|---|\n");
    for (const bool threads : {false, true}) {
        if (!only.empty() && only != (threads ? "all" : "one"))
            continue;
        double last_ours = 0, last_bare = 0;
        for (INT32 n = 500; n <= 8000; n *= 2) {
            if (only_count > 0 && n != only_count)
                continue;
            const flock f = make_flock(n);
            use_parallel = threads;
            ours a(f);
            bare b(f);
            bench_pairs::pinned pin(!threads);
            auto time_of = [&](auto&& work) {
                const double t0 = bench_pairs::seconds_now(!threads);
                work();
                return (bench_pairs::seconds_now(!threads) - t0) * 1e3 / steps;
            };
            a.run(steps);  // warm
            b.run(steps, threads);
            const bench_pairs::pairs p = bench_pairs::run_pairs(
                pair_count, [&] { return time_of([&] { a.run(steps); }); },
                [&] { return time_of([&] { b.run(steps, threads); }); });
            const bench_pairs::spread ours_ms = bench_pairs::spread_of(p.ours);
            const bench_pairs::spread bare_ms = bench_pairs::spread_of(p.peer);
            const bench_pairs::spread ratio = bench_pairs::spread_of(bench_pairs::ratios(p.ours, p.peer));
            char growth_ours[32] = "-", growth_bare[32] = "-";
            if (last_ours > 0) {
                std::snprintf(growth_ours, sizeof growth_ours, "%.2f", std::log2(ours_ms.median / last_ours));
                std::snprintf(growth_bare, sizeof growth_bare, "%.2f", std::log2(bare_ms.median / last_bare));
            }
            last_ours = ours_ms.median;
            last_bare = bare_ms.median;
            std::printf("| %d | %s | %s | %s | %s | %s | %s | %s |\n", (int)n, threads ? "all" : "one",
                        bench_pairs::text(ours_ms, "%.3f").c_str(), bench_pairs::text(bare_ms, "%.3f").c_str(),
                        bench_pairs::text(ratio).c_str(), growth_ours, growth_bare,
                        a.set->parallel_used ? "yes" : "no");
            std::fflush(stdout);
        }
    }
    std::printf("boid_bench: load average %s at the end\n", bench_pairs::load_average().c_str());
    return 0;
}
