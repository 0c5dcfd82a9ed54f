// Calls from a script into the program's script tables beside a bare
// lua_CFunction doing the same work: qvk.color.rgb_to_grey (the argument
// count check and the binding context) beside a bare grey function, and
// param.get_real by reference and by object and name (on an object of one
// parameter and on one of many; the parameter lookups) beside a bare
// function reading the same float. The tables are
// plugged by the program's own start function. A program, not a test, on
// one pinned core: for each call it takes interleaved pairs of rounds (ours
// then the bare twin, then the twin then ours, each pair back to back) and
// prints the median ratio with its interquartile range.
// Run: build/lua_call_bench [calls a round, default 2000000] [pairs, default 15]
//                           [text: only the calls whose name holds it]
// QVK_BENCH_CPU=N pins it to core N (default: the core it starts on).
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_start.h"
#include "common/bench_pairs.h"
#include "image/convert/color.h"
#include "lua/lua_master.h"
#include "lua/lua_state.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"

namespace {

// GCC takes c_obj_ui's destroying delete (object/obj_ui.h), inlined here,
// for a free of memory it did not allocate: it destroys the whole object
// and frees it from its start.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// An object with one float parameter, "level".
class c_bench_probe : public c_obj_ui {
public:
    c_bench_probe() : c_obj_ui(get_factory()) { param_init_with(defs(), 1); }
    static c_factory_base* get_factory()
    {
        static c_factory<c_bench_probe> factory("lua_bench_probe", c_obj_ui::get_factory(), "Lua Bench Probe",
                                                "lua_bench_probe", nullptr);
        return &factory;
    }
    static const c_param_def* defs()
    {
        static const c_param_def table[] = {c_param_def(param_type::Fp32, "level", 0.25f, 0.25f, 0.0f, 1.0f)};
        return table;
    }
    void param_bind() override { _params.get_param(0)->value = &level; }
    FLOAT32 level = 0.25f;
};
#pragma GCC diagnostic pop

FLOAT32 bare_level = 0.25f;

// The bare twins: no checks, no context.
int bare_grey(lua_State* L)
{
    lua_pushnumber(L, qvk::color::rgb_to_grey(static_cast<FLOAT32>(lua_tonumber(L, 1)),
                                              static_cast<FLOAT32>(lua_tonumber(L, 2)),
                                              static_cast<FLOAT32>(lua_tonumber(L, 3))));
    return 1;
}

// The same arguments read (a reference, or an object and a name), no
// check, the float pushed.
int bare_get(lua_State* L)
{
    volatile lua_Integer ref = lua_tointeger(L, 1);
    volatile const char* name = lua_gettop(L) > 1 ? lua_tostring(L, 2) : nullptr;
    (void)ref;
    (void)name;
    lua_pushnumber(L, bare_level);
    return 1;
}

// Runs a loop of `calls` calls of the expression; seconds of the thread's
// processor time taken (the time other processes hold the core left out).
double run(lua_State* L, const std::string& expression, long calls)
{
    const std::string code = "local n = ... local s = 0 for i = 1, n do s = s + " + expression + " end return s";
    if (luaL_loadstring(L, code.c_str()) != 0) {
        std::fprintf(stderr, "lua_call_bench: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    lua_pushnumber(L, static_cast<lua_Number>(calls));
    const double start = bench_pairs::seconds_now(true);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        std::fprintf(stderr, "lua_call_bench: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    const double seconds = bench_pairs::seconds_now(true) - start;
    lua_pop(L, 1);
    return seconds;
}

struct pair_case {
    const char* name;
    const char* ours;
    const char* bare;
};

}  // namespace

int main(int argc, char** argv)
{
    const long calls = argc > 1 ? std::max(1000L, std::atol(argv[1])) : 2000000L;
    const int pair_count = argc > 2 ? std::max(3, std::atoi(argv[2])) : 15;
    const std::string only = argc > 3 ? argv[3] : "";
    const bench_pairs::pinned pin(true);
    c_obj_ui::c_init();
    start_lua_plugs();
    if (!lua_state_init()) {
        std::fprintf(stderr, "lua_call_bench: the script state did not start\n");
        return 1;
    }
    lua_State* L = lua_state;
    new c_lua_master();
    c_bench_probe* probe = new c_bench_probe();
    probe->_name_symbo.set("bench_probe");
    lua_pushnumber(L, static_cast<lua_Number>(c_obj_ui::get_obj_ref(probe)));
    lua_setglobal(L, "O");
    // An object of the program with many parameters (the processor
    // information: its rows and three switches an extension), read by the
    // name of its last one.
    c_cpu* cpu = g_cpu ? g_cpu : new c_cpu();
    lua_pushnumber(L, static_cast<lua_Number>(c_obj_ui::get_obj_ref(cpu)));
    lua_setglobal(L, "C");
    lua_register(L, "bare_grey", bare_grey);
    lua_register(L, "bare_get", bare_get);
    if (luaL_dostring(L, "P = param.get_ref(O, 'level') grey = qvk.color.rgb_to_grey get_real = param.get_real") != 0) {
        std::fprintf(stderr, "lua_call_bench: %s\n", lua_tostring(L, -1));
        return 1;
    }
    const pair_case cases[] = {
        {"qvk.color.rgb_to_grey(r, g, b)", "grey(0.25, 0.5, i * 1e-9)", "bare_grey(0.25, 0.5, i * 1e-9)"},
        {"param.get_real(reference)", "get_real(P)", "bare_get(P)"},
        {"param.get_real(object, name)", "get_real(O, 'level')", "bare_get(O, 'level')"},
        {"param.get_real(object, last of many names)", "get_real(C, 'AVX512_use')", "bare_get(C, 'AVX512_use')"},
    };
    std::printf("lua_call_bench: %ld calls a round, %d interleaved pairs of rounds on core %d, load average %s at "
                "the start; ns a call (medians), the ratio's median (interquartile range)\n\n",
                calls, pair_count, pin.cpu(), bench_pairs::load_average().c_str());
    std::printf("| Call | Through the checks | Bare lua_CFunction | Ratio |\n|---|---:|---:|---:|\n");
    for (const pair_case& c : cases) {
        if (std::string(c.name).find(only) == std::string::npos)
            continue;
        // A first round of each, unmeasured: the traces compiled.
        run(L, c.ours, calls);
        run(L, c.bare, calls);
        const bench_pairs::pairs got =
            bench_pairs::run_pairs(pair_count, [&] { return run(L, c.ours, calls); }, [&] { return run(L, c.bare, calls); });
        const double ours_ns = bench_pairs::spread_of(got.ours).median * 1e9 / static_cast<double>(calls);
        const double bare_ns = bench_pairs::spread_of(got.peer).median * 1e9 / static_cast<double>(calls);
        std::printf("| %s | %.1f | %.1f | %s |\n", c.name, ours_ns, bare_ns,
                    bench_pairs::text(bench_pairs::spread_of(bench_pairs::ratios(got.ours, got.peer))).c_str());
        std::fflush(stdout);
    }
    std::printf("\nlua_call_bench: load average %s at the end\n", bench_pairs::load_average().c_str());
    delete probe;
    lua_state_release();
    return 0;
}
