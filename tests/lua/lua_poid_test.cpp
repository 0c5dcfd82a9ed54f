// The script table poid: its functions with their help texts, the setters
// on the boid last born (from poid.hook_do_create), the id split, the
// argument errors, the fixing of a contact's boid, and a context that
// forgets the boids of a set that frees its pool.
#include <string>

#include "base/clock.h"
#include "bdd/simulation/simulation_modules.h"
#include "lua/lua_poid.h"
#include "lua_bdd_family_fixture.h"

namespace {

// Runs short Lua snippets against live boid sets and compares both what they return and what they
// leave in the C++ objects. The functions work on the boids held in the global boid_script_now:
// one test fills it through the create hook, another writes its pointers by hand. The fixture
// therefore saves that global and boid_script_service first and puts both back last, so no test
// sees the boids of another.
class lua_poid : public lua_bdd_family {
protected:
    void SetUp() override
    {
        saved_service = boid_script_service;
        saved_now = boid_script_now;
        poid_lua_plug();
        lua_bdd_family::SetUp();
    }
    void TearDown() override
    {
        lua_bdd_family::TearDown();
        lua_registrar_set("poid", nullptr);
        boid_script_service = saved_service;
        boid_script_now = saved_now;
    }
    boid_script_services saved_service;
    boid_script_context saved_now;
};

TEST_F(lua_poid, FunctionsAndHelp)
{
    const char* const names[] = {"get_pos",   "set_pos",   "get_pos_to_draw", "get_speed", "set_speed", "get_box_size",
                                 "get_pos_a", "get_pos_b", "create_at",       "kill_all",  "kill_a",    "kill_b",
                                 "kill_by_id", "set_fix_a", "set_fix_b",      "split_id"};
    for (const char* n : names) {
        EXPECT_EQ(text(std::string("type(poid.") + n + ")"), "function") << n;
        EXPECT_EQ(text(std::string("type(poid.") + n + "_help)"), "string") << n;
    }
    // Only values of type function are counted, so the help strings drop out. A seventeenth
    // function missing from the names above fails here.
    EXPECT_EQ(number("local k = 0 for _, v in pairs(poid) do if type(v) == 'function' then k = k + 1 end end return k"),
              16);
    // 16777216 is 2 to the power 24: the id 83886087 splits into 5 above the low 24 bits and 7
    // within them.
    EXPECT_EQ(values("poid.split_id(5 * 16777216 + 7)"), "5,7");
}

TEST_F(lua_poid, SetPosInTheCreateHookAndErrors)
{
    auto* m = new c_bdd_boid();
    set_ref("B", m);
    m->nb_allocated = 4;
    m->boids.nb_alive_max = 4;
    m->alloc();
    // The hook passes x alone. The missing y and z become 0, so a boid created at 5,5,5 ends at
    // 1,0,0.
    ASSERT_EQ(run("poid.hook_do_create = function(s, id) poid.set_pos(1) end"), "");
    ASSERT_EQ(run("poid.create_at(B, 5, 5, 5)"), "");
    m->boids.update(0.02f, false);
    ASSERT_EQ(m->boids.living.size(), 1u);
    const c_boid* b = m->boids.living.front();
    EXPECT_FLOAT_EQ(b->pos[0], 1.f);
    EXPECT_FLOAT_EQ(b->pos[1], 0.f);
    EXPECT_FLOAT_EQ(b->pos[2], 0.f);
    // The boid stays current after the hook has returned.
    EXPECT_EQ(values("poid.get_pos()"), "1,0,0");
    struct error_case { const char* call; const char* message; };
    const error_case errors[] = {
        {"poid.create_at(B, 1, 2, 3, 4)", "5 arguments instead of 4 or 7."},
        {"poid.set_pos()", "not enough arguments : 0 instead of 1 at least."},
        {"poid.set_speed(1, 2, 3, 4)", "too many arguments : 4 instead of 3."},
        {"poid.split_id()", "not the right arguments number : 0 instead of 1."},
        {"poid.kill_all(B, 1)", "not the right arguments number : 2 instead of 1."},
    };
    for (const error_case& e : errors)
        EXPECT_TRUE(has(run(e.call), e.message)) << e.call << ": " << run(e.call);
    ASSERT_EQ(run("poid.kill_all(B)"), "");
    EXPECT_TRUE(m->boids.living.empty());
    delete m;
}

TEST_F(lua_poid, FixAndAFreedSetIsForgotten)
{
    c_boids set;
    ASSERT_TRUE(set.alloc(2));
    boid_script_now.a = set.get(0);
    boid_script_now.set_a = &set;
    // A number counts as true here; only the later call with false clears the flag.
    ASSERT_EQ(run("poid.set_fix_a(0.5)"), "");
    EXPECT_NE(set.get(0)->flags & BOID_FIXED, 0u);
    ASSERT_EQ(run("poid.set_fix_a(false)"), "");
    EXPECT_EQ(set.get(0)->flags & BOID_FIXED, 0u);
    // Both a and cur now point into the pool, so dealloc() has two pointers to clear.
    boid_script_now.cur = set.get(1);
    boid_script_now.cur_set = &set;
    set.dealloc();
    EXPECT_EQ(boid_script_now.a, nullptr);
    EXPECT_EQ(boid_script_now.cur, nullptr);
    EXPECT_EQ(values("poid.get_pos()"), "0,0,0");
    // With no boid left, these calls do nothing and raise no error.
    EXPECT_EQ(run("poid.set_fix_a(1) poid.kill_a() poid.set_pos(1, 2, 3)"), "");
}

}  // namespace
