// Traxs computed by Lua: qvk.tin holds the values of the parameters that
// the trax drives (by connection position, input switches honoured), and the
// trax's global function gives the value; failures answer 0 with their
// lines.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <set>

#include "base/print_probe.h"
#include "lua/lua_fixture.h"
#include "lua/lua_trax.h"
#include "object/connex.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"

namespace {

const c_param_def level_defs[] = {
    {param_type::Fp32, "a", 0, 0, -100, 100},
    {param_type::Fp32, "b", 0, 0, -100, 100},
    {param_type::Fp32, "c", 0, 0, -100, 100},
};

// A small object with three float parameters, used both as the driven target and as the trax that
// drives it.
class levels : public c_obj_ui {
public:
    // The count has to match the number of entries in level_defs.
    levels() : c_obj_ui(get_factory()) { param_init_with(level_defs, 3); }
    static c_factory_base* get_factory()
    {
        // Static, so the one factory is made at the first call and the same address is returned
        // from then on.
        static c_factory<levels> factory("lua_trax_levels", c_obj_ui::get_factory(), "Levels", "levels", nullptr);
        return &factory;
    }
    void param_bind() override
    {
        // Each parameter points into the value array, so a test can change a parameter by writing
        // value[i].
        for (int i = 0; i < 3; i++)
            _params.get_param(i)->value = &value[i];
    }
    FLOAT32 value[3] = {1.5f, 2.5f, 3.5f};
};

class lua_trax : public lua_test {
protected:
    void SetUp() override
    {
        lua_test::SetUp();
        target = c_obj_ui::obj_new<levels>(nullptr);
        trax = c_obj_ui::obj_new<levels>(nullptr);
        ASSERT_NE(target, nullptr);
        ASSERT_NE(trax, nullptr);
        target->param_attach();
        // Set again after param_attach, so the tests start from these numbers whatever attaching
        // left in them.
        target->value[0] = 1.5f;
        target->value[1] = 2.5f;
        target->value[2] = 3.5f;
        // Connecting in parameter order gives the inputs positions 0, 1 and 2, which Lua sees as
        // qvk.tin[1] to qvk.tin[3].
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(c_connex::connect(target, target->_params.get_param(i), trax, nullptr), 0);
        // Adding 100 * nb makes the input count visible in the result: 1.5 + 2.5 + 3.5 + 300 =
        // 307.5. A missing entry counts as 0.
        ASSERT_EQ(lua_run(L, "function sum() local t = qvk.tin return (t[1] or 0) + (t[2] or 0) + (t[3] or 0) "
                             "+ 100 * t.nb end"),
                  "");
    }
    void TearDown() override
    {
        // The switch function and its set are shared by all tests, so both are put back.
        lua_trax_input_on = nullptr;
        switched_off.clear();
        lua_test::TearDown();
    }
    // Answers true for an input that is on; positions count from 0.
    static bool switch_of(c_obj_ui*, INT32 position) { return switched_off.count(position) == 0; }
    static inline std::set<INT32> switched_off;
    levels* target = nullptr;
    levels* trax = nullptr;
};

}  // namespace

TEST_F(lua_trax, TinHoldsTheDrivenValuesAndTheFunctionGivesTheValue)
{
    EXPECT_DOUBLE_EQ(lua::do_trax(trax, "sum"), 1.5 + 2.5 + 3.5 + 300);
    // A switched-off input leaves its place empty; nb still counts to the end.
    ASSERT_EQ(lua_run(L, "qvk.tin = {}"), "");
    lua_trax_input_on = &switch_of;
    switched_off = {1};
    // Only b is off, yet nb is still 3 because c after it is on: 1.5 + 3.5 + 300 = 305.
    EXPECT_DOUBLE_EQ(lua::do_trax(trax, "sum"), 1.5 + 3.5 + 300);
    // An empty place becomes NaN here, which tells it from a stored 0.
    EXPECT_TRUE(std::isnan(lua_number(L, "return qvk.tin[2] or (0/0)")));
    // Every input off: nb is 0.
    ASSERT_EQ(lua_run(L, "qvk.tin = {}"), "");
    switched_off = {0, 1, 2};
    EXPECT_DOUBLE_EQ(lua::do_trax(trax, "sum"), 0.0);
    // The target drives nothing: its table is empty.
    switched_off.clear();
    ASSERT_EQ(lua_run(L, "qvk.tin = {}"), "");
    EXPECT_DOUBLE_EQ(lua::do_trax(target, "sum"), 0.0);
}

// Zero is also a valid result, so the printed line is what tells a failure apart. Each case has
// its own probe, so a line from one cannot satisfy another.
TEST_F(lua_trax, FailuresAnswerZero)
{
    {
        print_probe probe;
        EXPECT_DOUBLE_EQ(lua::do_trax(trax, "no_such_fn"), 0.0);
        EXPECT_TRUE(probe.has("trying no_such_fn"));
    }
    {
        ASSERT_EQ(lua_run(L, "function raises() error('bad trax') end"), "");
        print_probe probe;
        EXPECT_DOUBLE_EQ(lua::do_trax(trax, "raises"), 0.0);
        EXPECT_TRUE(probe.has("trying raises"));
    }
    {
        ASSERT_EQ(lua_run(L, "function nothing() end"), "");
        print_probe probe;
        EXPECT_DOUBLE_EQ(lua::do_trax(trax, "nothing"), 0.0);
        EXPECT_TRUE(probe.has("fn nothing() : no return value"));
    }
    EXPECT_DOUBLE_EQ(lua::do_trax(nullptr, "sum"), 0.0);
    // The failed calls must leave no error message or result on the stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

// The value the trax's function gives is reported with the master's
// verbose_return on, and only then.
TEST_F(lua_trax, TheReturnedValueIsReportedWhenAsked)
{
    for (const bool verbose : {false, true}) {
        master->verbose_return = verbose;
        // Start each pass from an empty table, so nothing from the pass before can add to the sum.
        ASSERT_EQ(lua_run(L, "qvk.tin = {}"), "");
        print_probe probe;
        EXPECT_DOUBLE_EQ(lua::do_trax(trax, "sum"), 1.5 + 2.5 + 3.5 + 300);
        EXPECT_EQ(probe.count("sum returned"), verbose ? 1 : 0) << verbose;
        EXPECT_EQ(probe.count("307.5"), verbose ? 1 : 0) << verbose;
        EXPECT_EQ(lua_gettop(L), 0);
    }
    master->verbose_return = false;
}

