// The script tables of the module tree (qvk.modules, qvk.module, qvk.layer,
// qvk.layers) and the top-level functions that reach it, on the tree the
// environment makes, with the registrars the program's start sets.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "lua/lua_fixture.h"
#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "lua/lua_state.h"
#include "lua/lua_top.h"
#include "object/bind.h"
#include "object/obj_value.h"
#include "tree/tree_fixture.h"
#include "tree/tree_lua.h"
#include "tree/traxs.h"

using namespace tree_test;

namespace {

// Runs short Lua snippets against the live module tree and checks both the values they return and
// the C++ state they change. SetUp plugs the script registrars, lets the tree fixture build the
// environment, then keeps its lua_State in L and publishes the module list as the Lua global M;
// tests add a group as G or a bank as B through set_global. Script positions start at 1 while the
// C++ indexes start at 0, so most checks compare a position with the index one below it. The
// registrars and the attribute depth outlive a single test, so each has to be put back.
class TreeLua : public tree_fixture {
protected:
    void SetUp() override
    {
        // Both plugs come before the base SetUp, since qvk_env::init runs inside it and the
        // registrars have to be set by then; lua_state is read only afterwards.
        tree_lua_plug();
        lua_top_plug();
        tree_fixture::SetUp();
        L = lua_state;
        ASSERT_NE(L, nullptr);
        lua_push_obj_ref(L, list_);
        lua_setglobal(L, "M");
    }
    void TearDown() override
    {
        // The environment goes first, then the registrars are cleared by slot name, so a later
        // test in the same process does not start with them.
        tree_fixture::TearDown();
        for (const char* slot : {"top_bind", "top_multiple", "layer", "modules", "module", "layers", "top_print",
                                 "top_xml", "script", "time", "lua", "window"})
            lua_registrar_set(slot, nullptr);
    }
    // The number of values a call gives.
    double count_of(const std::string& call) { return lua_number(L, "return select('#', " + call + ")"); }
    // The push leaves one value on the Lua stack and lua_setglobal pops it, so the stack is level
    // again after each call.
    void set_global(const char* name, c_obj_ui* obj)
    {
        lua_push_obj_ref(L, obj);
        lua_setglobal(L, name);
    }
    // Borrowed from lua_state after the environment is made; the tests never close it.
    lua_State* L = nullptr;
};

TEST_F(TreeLua, ModulesSlots)
{
    EXPECT_EQ(lua_number(L, "return qvk.modules.get_module_nb_max(M)"), 192);
    // Position 1 steps back past the start: (1 - 2) modulo 192 is 191, while position 2 gives 0.
    EXPECT_EQ(lua_run(L, "qvk.modules.set_module_ui(M, 1)"), "");
    EXPECT_EQ(list_->module_index_cur, 191);
    EXPECT_EQ(lua_run(L, "qvk.modules.set_module_ui(M, 2)"), "");
    EXPECT_EQ(list_->module_index_cur, 0);
    // (slot - 2) modulo 192 at the ends of the 32-bit range, with no overflow.
    const struct {
        const char* slot;
        INT32 index;
    } ui_slots[] = {{"-2^31", 62}, {"-2^31 + 1", 63}, {"2^31 - 1", 125}, {"0", 190}};
    // Worked for -2^31: 2^31 modulo 192 is 128, so -2^31 - 2 leaves -130, which wraps to 62. The
    // subtraction itself does not fit in 32 bits, hence the cases at both ends.
    for (const auto& c : ui_slots) {
        EXPECT_EQ(lua_run(L, std::string("qvk.modules.set_module_ui(M, ") + c.slot + ")"), "") << c.slot;
        EXPECT_EQ(list_->module_index_cur, c.index) << c.slot;
    }
    // Slots outside 1 .. 192 hold nothing; a new module there is refused.
    for (const char* slot : {"-2^31", "-2^31 + 1", "0", "193"}) {
        EXPECT_EQ(count_of(std::string("qvk.modules.get_module(M, ") + slot + ")"), 0) << slot;
        // The repeat record is cleared before the probe starts, so the refusal of each slot is
        // judged on its own.
        lua_error_repeat().reset();
        print_probe probe;
        EXPECT_EQ(count_of(std::string("qvk.modules.new_module(M, ") + slot + ", '')"), 0) << slot;
        // Lua evaluates the slot text, so "-2^31 + 1" is expected in the message as -2147483647.
        EXPECT_TRUE(probe.has(std::string("lua::n_modules::new_module() : slot ") +
                              std::to_string(static_cast<long long>(lua_number(L, std::string("return ") + slot))) +
                              " outside 1 .. 192"))
            << slot;
    }

    EXPECT_EQ(count_of("qvk.modules.get_module(M, 0)"), 0);
    EXPECT_EQ(count_of("qvk.modules.get_module(M, 5)"), 0);  // empty slot
    // Index 4 is script position 5, the one that was empty just above. The script gets an object
    // as a number: the low 20 bits of its _id with bit 24 set, so an _id of 5 would read as
    // 16777221.
    c_module* module = list_->module_get_always_from_index(4);
    EXPECT_EQ(lua_number(L, "return qvk.modules.get_module(M, 5)"),
              static_cast<double>((module->_id & 0xFFFFF) | 0x1000000));
    // Without a position, get_module falls back on module_index_cur, so both calls must name the
    // same module.
    list_->module_index_cur = 4;
    EXPECT_EQ(lua_number(L, "return qvk.modules.get_module(M)"), lua_number(L, "return qvk.modules.get_module(M, 5)"));
    EXPECT_NE(lua_run(L, "qvk.modules.get_module(M, 1, 2)").find("3 arguments instead of 1 or 2."),
              std::string::npos);

    // A layers group is not the modules object.
    set_global("G", active_group(0));
    EXPECT_NE(lua_run(L, "qvk.modules.get_module_nb_max(G)").find("at position 1 object is not from class modules"),
              std::string::npos);
}

TEST_F(TreeLua, CurrentPointersOutsideADraw)
{
    EXPECT_EQ(lua_text(L, "return qvk.layer.get_cur()"), "<nil>");
    // count_of gives 1 for a returned nil and 0 for no value, so this expects an empty return and
    // not a nil.
    EXPECT_EQ(count_of("qvk.layers.get_cur()"), 0);
    EXPECT_EQ(lua_run(L, "qvk.layers.draw_layer_all()"), "");  // no group: nothing
    EXPECT_NE(lua_run(L, "qvk.layer.push_attrib(1)").find("not the right arguments number : 1 instead of 0."),
              std::string::npos);
}

TEST_F(TreeLua, LayerModules)
{
    c_layers* group = active_group(0);
    counting_layer* layer = active_layer(group, 0);
    set_global("G", group);
    // The expected number also goes through a Lua return, so both texts are formatted the same
    // way.
    EXPECT_EQ(lua_text(L, "return qvk.layers.get_layer(G, 1)"), lua_text(L, "return " + std::to_string(
                                                                                  (layer->_id & 0xFFFFF) | 0x1000000)));
    EXPECT_EQ(count_of("qvk.layers.get_layer(G, 27)"), 0);
    EXPECT_EQ(count_of("qvk.layers.get_layer(G, 0)"), 0);
    // Position 2 is asked for without a layer having been made there; like 0 and 27, it gives no
    // value instead of an error.
    EXPECT_EQ(count_of("qvk.layers.get_layer(G, 2)"), 0);
    EXPECT_EQ(count_of("qvk.layers.get_camera(G, 17)"), 0);
    EXPECT_EQ(count_of("qvk.layers.get_camera(G, 0)"), 0);
}

TEST_F(TreeLua, GroupValues)
{
    c_layers* group = active_group(0);
    set_global("G", group);
    // A group may come without its values object; it is then made as a child of the group, so the
    // rows looked up below exist.
    if (group->values == nullptr)
        group->values = c_obj_ui::obj_new<c_obj_value>(group);
    ASSERT_NE(group->values, nullptr);
    struct value_case {
        int index;
        const char* name;
    };
    // The row is (index - 1) modulo 128, never negative: 129 gives 0, -1 gives 126, and INT32_MIN
    // gives 127.
    const value_case cases[] = {{1, "value_00"}, {128, "value_127"}, {0, "value_127"},
                                {33, "value_32"}, {129, "value_00"}, {-1, "value_126"},
                                {INT32_MIN, "value_127"}, {INT32_MIN + 1, "value_00"}, {INT32_MAX, "value_126"}};
    for (const value_case& c : cases) {
        c_param* param = group->values->_params.get_param_by_name(c.name);
        ASSERT_NE(param, nullptr) << c.name;
        // Added as a double, so INT32_MAX + 10 does not overflow. Rows that come up again, such as
        // value_127, get a new number each time (138, then 10), so a stale value cannot pass.
        const double want = 10.0 + c.index;
        param->set_value_num_from_double(want);
        const std::string call = "qvk.layers.get_value(G, " + std::to_string(c.index) + ")";
        // Compared with what the row reads back and not with want, so a rounding in the row's own
        // storage does not matter.
        EXPECT_EQ(lua_number(L, "return " + call), param->get_value_as_double()) << c.name;
        EXPECT_EQ(lua_number(L, "return qvk.layers.get_value_ref(G, " + std::to_string(c.index) + ")"),
                  static_cast<double>(c_param::get_ref(param)))
            << c.name;
    }
    EXPECT_NE(lua_run(L, "qvk.layers.get_value(G, true)").find("at position 2 no number but a Boolean"),
              std::string::npos);
}

TEST_F(TreeLua, AttributeStackDepth)
{
    print_probe probe;
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(lua_run(L, "qvk.layers.push_attrib()"), "");
    // The full message is printed once over the eight pushes, yet the depth still reaches 8, so
    // eight pops are needed to balance them.
    EXPECT_EQ(probe.count("LayerS attribute stack full, too much multiple with layer"), 1);
    EXPECT_EQ(c_layers::context_depth_get(), 8);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(lua_run(L, "qvk.layers.pop_attrib()"), "");
    EXPECT_EQ(c_layers::context_depth_get(), 0);
    // A pop on an empty stack raises no Lua error and leaves the depth at 0 instead of taking it
    // below.
    EXPECT_EQ(lua_run(L, "qvk.layers.pop_attrib()"), "");
    EXPECT_EQ(c_layers::context_depth_get(), 0);
}

TEST_F(TreeLua, TopLevelBindAndMultiple)
{
    c_bind* bank = c_bind::new_bank("lua_test_bank");
    ASSERT_NE(bank, nullptr);
    bank->set(4, "Test", "tst", 1, false, false);
    const o_str name("Movie_Two.avi");
    bank->set_item_name(2, &name);
    set_global("B", bank);
    // The search ignores case and returns the same number set_item_name was given, with no shift
    // by one.
    EXPECT_EQ(lua_number(L, "return qvk.find_in_bind(B, 'MOVIE_TWO.AVI')"), 2);
    EXPECT_EQ(count_of("qvk.find_in_bind(B, 'none')"), 0);

    // A layer is no multiple node: no value, no error.
    c_layers* group = active_group(0);
    set_global("G", group);
    EXPECT_EQ(count_of("qvk.get_multiple_id_xyz(G)"), 0);
    EXPECT_EQ(lua_text(L, "return qvk.get_caller()"), "<nil>");
}

}  // namespace
