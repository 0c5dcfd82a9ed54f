// Lua's built-ins and a table call in the program's own script state (the
// tables as the program registers them at start) beside the same loops in a
// bare LuaJIT state (its standard libraries only), and beside the loop with
// no call; then a boid flock's contact pass with the script's contact
// function, in order and on the parallel-for pool. A program, not a test, on
// one pinned core: interleaved pairs of rounds (ours then bare, then bare
// then ours), medians with their interquartile range.
// Run: build/lua_builtin_bench [calls a round, default 1000000] [pairs, default 15]
// QVK_BENCH_CPU=N pins it to core N (default: the core it starts on).
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/main_start.h"
#include "base/parallel.h"
#include "bdd/simulation/boids.h"
#include "bdd/simulation/master_boid.h"
#include "common/bench_pairs.h"
#include "lua/lua_master.h"
#include "lua/lua_state.h"
#include "math/rand.h"
#include "object/obj_ui.h"

namespace {

// gain(x, g) as the program's qvk.math.gain computes it, bare: no checks.
int bare_gain(lua_State* L)
{
    const double x = lua_tonumber(L, 1), g = lua_tonumber(L, 2);
    const double p = std::log(1.0 - g) / std::log(0.5);
    lua_pushnumber(L, x < 0.5 ? std::pow(2.0 * x, p) / 2.0 : 1.0 - std::pow(2.0 - 2.0 * x, p) / 2.0);
    return 1;
}

// Seconds of the thread's processor time for `calls` turns of the loop
// whose body is `body` (t a table, i the turn).
double run(lua_State* L, const std::string& body, long calls)
{
    const std::string code = "local n = ... local t = {} local s = 0 for i = 1, n do " + body + " end return s";
    if (luaL_loadstring(L, code.c_str()) != 0) {
        std::fprintf(stderr, "lua_builtin_bench: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    lua_pushnumber(L, static_cast<lua_Number>(calls));
    const double start = bench_pairs::seconds_now(true);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        std::fprintf(stderr, "lua_builtin_bench: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    const double seconds = bench_pairs::seconds_now(true) - start;
    lua_pop(L, 1);
    return seconds;
}

// A crowded 3D flock of n boids (about 30 partners each) with the
// script's contact function on; its rows parallel or in order.
std::unique_ptr<c_boids> crowded_flock(INT32 n, bool parallel)
{
    auto s = std::make_unique<c_boids>();
    s->alloc(n);
    s->move = true;
    s->nb_alive_max = n;
    s->mass = 1;
    s->speed_max = 0.0001f;
    s->dimension = 3;
    s->cluster_by_unit = 10;
    s->repulse_active = true;
    s->repulse_influence = 0.0001f;
    s->repulse_distance = 0.1f;
    s->contact_do_lua = true;
    s->parallel_asked = parallel;
    s->parallel_min_nb_alive = 8;
    const FLOAT32 side = (FLOAT32)std::cbrt(n * 4.18879 * 0.001 / 30.0);
    c_rand_lin r(77);
    for (INT32 i = 0; i < n; ++i) {
        FLOAT32 p[3];
        for (FLOAT32& c : p)
            c = ((FLOAT32)r.next() * 2.3283064e-10f - 0.5f) * side;
        s->push_create_request(p, nullptr);
    }
    s->update(1.f / 60, false);  // the births
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const long calls = argc > 1 ? std::max(1000L, std::atol(argv[1])) : 1000000L;
    const int pair_count = argc > 2 ? std::max(3, std::atoi(argv[2])) : 15;
    auto pin = std::make_unique<bench_pairs::pinned>(true);
    c_obj_ui::c_init();
    start_lua_plugs();
    if (!lua_state_init()) {
        std::fprintf(stderr, "lua_builtin_bench: the script state did not start\n");
        return 1;
    }
    new c_lua_master();
    lua_State* ours = lua_state;
    lua_State* bare = luaL_newstate();
    luaL_openlibs(bare);
    lua_register(bare, "bare_gain", bare_gain);
    lua_register(ours, "bare_gain", bare_gain);
    const struct {
        const char* name;
        const char* ours;
        const char* bare;
    } cases[] = {
        {"the loop, no call", "s = s + i", "s = s + i"},
        {"rawset(t, 1, i)", "rawset(t, 1, i)", "rawset(t, 1, i)"},
        {"os.clock()", "s = s + os.clock()", "s = s + os.clock()"},
        {"type(t)", "s = s + #type(t)", "s = s + #type(t)"},
        {"qvk.math.gain(x, 0.3) / a bare C twin", "s = s + qvk.math.gain(0.25, 0.3)", "s = s + bare_gain(0.25, 0.3)"},
    };
    std::printf("lua_builtin_bench: %ld calls a round, %d interleaved pairs on core %d, load average %s at the "
                "start; ns a turn (medians), ours / bare LuaJIT (interquartile range)\n\n",
                calls, pair_count, pin->cpu(), bench_pairs::load_average().c_str());
    std::printf("| Loop body | The program's state | Bare LuaJIT | Ratio |\n|---|---:|---:|---:|\n");
    for (const auto& c : cases) {
        run(ours, c.ours, calls);
        run(bare, c.bare, calls);
        const bench_pairs::pairs got = bench_pairs::run_pairs(
            pair_count, [&] { return run(ours, c.ours, calls); }, [&] { return run(bare, c.bare, calls); });
        std::printf("| %s | %.2f | %.2f | %s |\n", c.name,
                    bench_pairs::spread_of(got.ours).median * 1e9 / (double)calls,
                    bench_pairs::spread_of(got.peer).median * 1e9 / (double)calls,
                    bench_pairs::text(bench_pairs::spread_of(bench_pairs::ratios(got.ours, got.peer))).c_str());
        std::fflush(stdout);
    }
    lua_close(bare);

    // The contact pass: the flock's update with the script's function, which
    // counts its calls, beside the same update with no function.
    if (luaL_dostring(ours, "CONTACTS = 0 poid.hook_do_contact = function(a, b) CONTACTS = CONTACTS + 1 return 1 end") != 0) {
        std::fprintf(stderr, "lua_builtin_bench: %s\n", lua_tostring(ours, -1));
        return 1;
    }
    // Unpinned: the pool's threads, made from here on, take every core.
    pin.reset();
    master_boid_settings& m = g_master_boid;
    m.distance_scale = m.repulse_distance_scale = 1;
    m.repulse = true;
    m.parallel_allow = true;
    m.parallel_lock_method = 3;
    use_parallel = true;
    std::printf("\n| Contact pass of 4000 boids | Pairs asked | ms an update, with the function | ms, without | "
                "ns a pair |\n|---|---:|---:|---:|---:|\n");
    for (const bool parallel : {false, true}) {
        auto with = crowded_flock(4000, parallel);
        auto without = crowded_flock(4000, parallel);
        without->contact_do_lua = false;
        luaL_dostring(ours, "CONTACTS = 0");
        with->update(1.f / 60, false);
        lua_getglobal(ours, "CONTACTS");
        const double asked = lua_tonumber(ours, -1);
        lua_pop(ours, 1);
        auto step = [](c_boids& s) {
            const double start = bench_pairs::seconds_now(false);
            s.update(1.f / 60, false);
            return bench_pairs::seconds_now(false) - start;
        };
        const bench_pairs::pairs got =
            bench_pairs::run_pairs(pair_count, [&] { return step(*with); }, [&] { return step(*without); });
        const double a = bench_pairs::spread_of(got.ours).median, b = bench_pairs::spread_of(got.peer).median;
        std::printf("| %s | %.0f | %.2f | %.2f | %.0f |\n", parallel ? "rows on the pool" : "rows in order", asked,
                    a * 1e3, b * 1e3, asked > 0 ? (a - b) * 1e9 / asked : 0.0);
        std::fflush(stdout);
    }
    std::printf("\nlua_builtin_bench: load average %s at the end\n", bench_pairs::load_average().c_str());
    lua_state_release();
    return 0;
}
