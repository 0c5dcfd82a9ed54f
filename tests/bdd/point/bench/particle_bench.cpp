// The particle module's step (c_bdd_particle::update: the clock, the pool
// and counts, the creation pass that rebuilds the living list, the motion
// with gravity, viscosity and the turbulence noise, the wrapping living
// box, the drawn positions) beside a bare loop over a structure of arrays
// doing the same integration: the same accelerations, the same noise
// function at the same three points a particle (get_fractalsum shaped by
// the same gain and bias), the same viscosity and the same wrap. From
// 10,000 to 160,000 particles (doubling), with the noise on and off. A
// program, not a test: interleaved pairs of samples on one pinned core
// (thread time), each a run of steps, medians and interquartile ranges, the
// load at both ends; the growth column is log2 of the time from one size
// to the next (1.0: linear).
// Run: build/particle_bench [pairs, default 15] [particle steps a sample, default 320000]
//                           [on | off: only the rows with the noise on or off]
// QVK_BENCH_CPU=N pins to core N.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bdd/point/point_modules.h"
#include "common/bench_pairs.h"
#include "math/noise.h"
#include "math/rand.h"
#include "object/obj_ui.h"
#include "object/root.h"

namespace {

constexpr double DT = 1.0 / 60.0;
constexpr FLOAT32 ACCEL[3] = {0.f, -0.5f, 0.f};
constexpr FLOAT32 VISCOSITY = 0.01f;
constexpr FLOAT32 TURB_FREQ = 2.f;
constexpr FLOAT32 TURB_SPEED = 0.5f;
constexpr FLOAT32 TURB_ACCEL = 0.2f;
constexpr FLOAT32 TURB_OFFSET[3] = {0.3f, 0.5f, 0.7f};
constexpr FLOAT32 TURB_GAIN = 0.5f;
constexpr FLOAT32 TURB_BIAS = 0.5f;
constexpr INT32 TURB_HARMONICS = 1;

void frame()
{
    ::time_last = clock_time;
    clock_time += DT;
}

// ---------------------------------------------------------------- ours

// A module of n slots, all in use and living (lifetimes far beyond the
// run), in the unit box that wraps, moved by gravity, viscosity and (when
// asked) the turbulence; its particles spread over the box once born.
struct ours {
    c_bdd_particle* m = nullptr;
    ours(INT32 n, bool noise)
    {
        m = c_obj_ui::obj_new<c_bdd_particle>(c_root::root);
        m->nb_max = m->nb_allocated = n;
        m->life_time = 1e6f;
        m->living_box_type = 3;  // wrap
        for (INT32 k = 0; k < 3; ++k) {
            m->accel[k] = ACCEL[k];
            m->turb_offset_xyz[k] = TURB_OFFSET[k];
        }
        m->viscosity = VISCOSITY;
        m->turb_freq = TURB_FREQ;
        m->turb_speed = noise ? TURB_SPEED : 0.f;
        m->turb_accel = noise ? TURB_ACCEL : 0.f;
        m->turb_gain = TURB_GAIN;
        m->turb_bias = TURB_BIAS;
        m->turb_harm_nb = TURB_HARMONICS;
        m->turb_fractal_sum = true;
        frame();
        m->update();
        frame();
        m->update();
        c_rand_lin r(4321u + (UINT32)n);
        auto u = [&] { return (FLOAT32)((FLOAT64)r.next() * 2.3283064365386963e-10) - 0.5f; };
        for (INT32 i = 0; i < m->pool.size; ++i)
            for (FLOAT32& c : m->pool.array[i].pos)
                c = u() * 0.999f;
    }
    ~ours() { delete m; }
    ours(const ours&) = delete;
    ours& operator=(const ours&) = delete;
    INT32 living() const { return m->get_point_nb(); }
    void run(INT32 steps)
    {
        for (INT32 s = 0; s < steps; ++s) {
            frame();
            m->update();
        }
    }
};

// ---------------------------------------------------------------- bare

// The wrap of one coordinate into [lo, hi] of size `size` centred on c,
// from the last position p and the new one P (as the module wraps).
FLOAT32 wrap(FLOAT32 P, FLOAT32 p, FLOAT32 lo, FLOAT32 hi, FLOAT32 size, FLOAT32 c)
{
    FLOAT32 t = P;
    if (P > hi) {
        t = P - size;
        if (t <= hi)
            return p - size;
    } else if (P < lo) {
        t = P + size;
        if (t >= lo)
            return p + size;
    }
    FLOAT32 r = t - size * std::trunc(t / size);
    if (r < 0)
        r += size;
    return r - (t - p - c) + c;
}

struct bare {
    INT32 n = 0;
    bool noise = true;
    std::vector<FLOAT32> pos[3], speed[3], death;

    bare(const ours& from, bool with_noise) : noise(with_noise)
    {
        const std::vector<c_particle*>& list = from.m->living;
        n = (INT32)list.size();
        for (INT32 k = 0; k < 3; ++k) {
            pos[k].resize((size_t)n);
            speed[k].resize((size_t)n);
        }
        death.resize((size_t)n);
        for (INT32 i = 0; i < n; ++i) {
            for (INT32 k = 0; k < 3; ++k) {
                pos[k][(size_t)i] = list[(size_t)i]->pos[k];
                speed[k][(size_t)i] = list[(size_t)i]->speed[k];
            }
            death[(size_t)i] = list[(size_t)i]->time_death;
        }
    }
    void run(INT32 steps)
    {
        const FLOAT32 f = TURB_FREQ;
        FLOAT32 speed_coef[3], accel_coef[3], off[3];
        for (INT32 k = 0; k < 3; ++k) {
            speed_coef[k] = noise ? TURB_SPEED / f : 0.f;
            accel_coef[k] = noise ? TURB_ACCEL / f : 0.f;
            off[k] = TURB_OFFSET[k] / f / f;
        }
        const FLOAT32 dt = (FLOAT32)DT;
        FLOAT32* x = pos[0].data();
        FLOAT32* y = pos[1].data();
        FLOAT32* z = pos[2].data();
        FLOAT32* v[3] = {speed[0].data(), speed[1].data(), speed[2].data()};
        for (INT32 s = 0; s < steps; ++s) {
            frame();
            const FLOAT32 end = (FLOAT32)clock_time;
            for (INT32 i = 0; i < n; ++i) {
                if (end > death[(size_t)i])
                    continue;
                FLOAT32 a[3] = {ACCEL[0], ACCEL[1], ACCEL[2]};
                FLOAT32 w[3] = {v[0][i], v[1][i], v[2][i]};
                if (noise) {
                    const FLOAT32 at[3][3] = {{f * (x[i] + off[0]), f * y[i], f * z[i]},
                                              {f * (x[i] + off[0]), f * (y[i] + off[1]), f * z[i]},
                                              {f * (x[i] + off[0]), f * (y[i] + off[1]), f * (z[i] + off[2])}};
                    for (INT32 k = 0; k < 3; ++k) {
                        const FLOAT32 g = get_fractalsum(at[k], TURB_HARMONICS);
                        const FLOAT32 shaped = particle_bias(particle_gain(g, TURB_GAIN), TURB_BIAS) - 0.5f;
                        a[k] += shaped * speed_coef[k];
                        w[k] += shaped * accel_coef[k];
                    }
                }
                FLOAT32* p[3] = {&x[i], &y[i], &z[i]};
                for (INT32 k = 0; k < 3; ++k) {
                    w[k] = (w[k] + dt * a[k]) * (1 - VISCOSITY);
                    v[k][i] = w[k];
                    const FLOAT32 P = *p[k] + dt * w[k];
                    *p[k] = P < -0.5f || P > 0.5f ? wrap(P, *p[k], -0.5f, 0.5f, 1.f, 0.f) : P;
                }
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int pair_count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const INT64 work = argc > 2 ? std::max(1, std::atoi(argv[2])) : 320000;
    const std::string only = argc > 3 ? argv[3] : "";
    c_obj_ui::c_init();
    clock_time = 100;
    ::time_last = 100 - DT;
    std::printf("particle_bench: load average %s at the start; %d pairs of about %lld particle steps a sample\n",
                bench_pairs::load_average().c_str(), pair_count, (long long)work);
    bench_pairs::pinned pin(true);
    std::printf("core %d\n", pin.cpu());
    std::printf("| Particles | Noise | Ours ms a step | Bare ms a step | Ours / bare | Ours growth | Bare growth |\n"
                "|---:|---|---:|---:|---:|---:|---:|\n");
    for (const bool noise : {true, false}) {
        if (!only.empty() && only != (noise ? "on" : "off"))
            continue;
        double last_ours = 0, last_bare = 0;
        for (INT32 n = 10000; n <= 160000; n *= 2) {
            ours a(n, noise);
            bare b(a, noise);
            if (a.living() != n || b.n != n)
                std::printf("particle_bench: %d particles asked, %d living\n", (int)n, (int)a.living());
            const INT32 steps = (INT32)std::max<INT64>(1, work / n);
            auto time_of = [&](auto&& run) {
                const double t0 = bench_pairs::seconds_now(true);
                run();
                return (bench_pairs::seconds_now(true) - t0) * 1e3 / steps;
            };
            a.run(steps);  // warm
            b.run(steps);
            const bench_pairs::pairs p = bench_pairs::run_pairs(
                pair_count, [&] { return time_of([&] { a.run(steps); }); },
                [&] { return time_of([&] { b.run(steps); }); });
            const bench_pairs::spread ours_ms = bench_pairs::spread_of(p.ours);
            const bench_pairs::spread bare_ms = bench_pairs::spread_of(p.peer);
            char growth_ours[32] = "-", growth_bare[32] = "-";
            if (last_ours > 0) {
                std::snprintf(growth_ours, sizeof growth_ours, "%.2f", std::log2(ours_ms.median / last_ours));
                std::snprintf(growth_bare, sizeof growth_bare, "%.2f", std::log2(bare_ms.median / last_bare));
            }
            last_ours = ours_ms.median;
            last_bare = bare_ms.median;
            std::printf("| %d | %s | %s | %s | %s | %s | %s |\n", (int)n, noise ? "on" : "off",
                        bench_pairs::text(ours_ms, "%.3f").c_str(), bench_pairs::text(bare_ms, "%.3f").c_str(),
                        bench_pairs::text(bench_pairs::spread_of(bench_pairs::ratios(p.ours, p.peer))).c_str(),
                        growth_ours, growth_bare);
            std::fflush(stdout);
        }
    }
    std::printf("particle_bench: load average %s at the end\n", bench_pairs::load_average().c_str());
    return 0;
}
