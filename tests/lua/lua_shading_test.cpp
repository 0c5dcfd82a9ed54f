// The script table qvk.shading: the current node's reference and the x, y, z
// of the first six vertex vectors from arguments, a Lua table or a float
// array, with the argument errors of the binding protocol.
#include <cstring>
#include <string>

#include "base/print_probe.h"
#include "gol/shader/shading.h"
#include "lua/lua_array.h"
#include "lua/lua_register.h"
#include "lua/lua_shading.h"
#include "lua_fixture.h"

namespace {

// Calls the binding from Lua and then reads the node's vu_vec4 floats directly in C++. SetUp fills
// all twelve vectors with negative marks and publishes the node's reference as the Lua global
// node. Each writing test uses its own base number, and the two expect helpers tell written
// components from kept marks. The global shading_current is cleared before and after each test,
// since one test points it at the node.
class lua_shading_test : public lua_test {
protected:
    void SetUp() override
    {
        // The table is registered before the base SetUp and taken out after the base TearDown, so
        // the registration spans the whole life of the base fixture.
        lua_shading_plug();
        lua_test::SetUp();
        shading_current = nullptr;
        node = new c_shading();
        node->init_name_with_no_check("shade_a", 0);
        // A later test passes this text in place of the numeric reference.
        node->_name_symbo.set("shade_a");
        // w components and the later vectors keep these marks.
        for (INT32 v = 0; v < 12; ++v)
            for (INT32 c = 0; c < 4; ++c)
                node->uniform.vu_vec4[v][c] = -1.0f - v;
        lua_pushinteger(L, static_cast<lua_Integer>(c_obj_ui::get_obj_ref(node)));
        lua_setglobal(L, "node");
    }
    void TearDown() override
    {
        shading_current = nullptr;
        lua_test::TearDown();
        lua_registrar_set("shading", nullptr);
    }
    // Expects x, y, z of vectors 1..6 to be base + index (index 0..17), and
    // the w components and vectors 7..12 untouched.
    void expect_values(FLOAT32 base)
    {
        // Three values go to each vector: with base 10, index 7 lands in vector 2, component 1,
        // and must be 17.
        for (INT32 i = 0; i < 18; ++i)
            EXPECT_EQ(node->uniform.vu_vec4[i / 3][i % 3], base + i) << i;
        for (INT32 v = 0; v < 6; ++v)
            EXPECT_EQ(node->uniform.vu_vec4[v][3], -1.0f - v) << v;
        for (INT32 v = 6; v < 12; ++v)
            for (INT32 c = 0; c < 4; ++c)
                EXPECT_EQ(node->uniform.vu_vec4[v][c], -1.0f - v) << v;
    }
    // Vector v still holds -1 - v in all four components, from -1 in the first vector to -12 in
    // the last. The tests pass no negative values, so a stray write can't look like a mark.
    void expect_unchanged()
    {
        for (INT32 v = 0; v < 12; ++v)
            for (INT32 c = 0; c < 4; ++c)
                EXPECT_EQ(node->uniform.vu_vec4[v][c], -1.0f - v);
    }
    // A float array as qvk.array makes it: the view fields, then the data.
    void push_float_array(INT32 count, FLOAT32 base)
    {
        // View and data share one userdata block, so the data pointer stays valid exactly as long
        // as Lua keeps the userdata.
        struct holder {
            lua_array view;
            FLOAT32 values[32];
        };
        holder* array = static_cast<holder*>(lua_newuserdata(L, sizeof(holder)));
        array->view.data = array->values;
        array->view.capacity = count;
        array->view.count = count;
        array->view.element_type = 0x1406;  // GL_FLOAT
        // Slots past count hold 999, so a read beyond the stated length would show up in the
        // vectors.
        for (INT32 i = 0; i < 32; ++i)
            array->values[i] = i < count ? base + i : 999.0f;
        // luaL_newmetatable pushes the metatable registered under this name, creating it if
        // needed. Setting it pops it again, which leaves the userdata on top as the next call
        // argument.
        luaL_newmetatable(L, "array_fp32");
        lua_setmetatable(L, -2);
    }
    c_shading* node = nullptr;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The first argument is pasted in as Lua source, so a name needs its own quotes inside the string.
// With node and 10 the call ends in the numbers 10 to 27.
std::string nineteen_args(const char* first, int base)
{
    std::string code = std::string("qvk.shading.set_vert_vec4_spe(") + first;
    for (int i = 0; i < 18; ++i)
        code += ", " + std::to_string(base + i);
    return code + ")";
}

TEST_F(lua_shading_test, TableHoldsItsTwoFunctions)
{
    // pairs gives no fixed order, so the keys are sorted before they are joined.
    EXPECT_EQ(lua_text(L, "local n = {} for k, v in pairs(qvk.shading) do n[#n + 1] = k end table.sort(n) "
                          "return table.concat(n, ',')"),
              "get_cur,set_vert_vec4_spe");
}

TEST_F(lua_shading_test, GetCurGivesTheCurrentNodeOrNothing)
{
    print_probe probe;
    // select('#') counts the results, which tells no result at all from a single nil.
    EXPECT_EQ(lua_number(L, "return select('#', qvk.shading.get_cur())"), 0);
    EXPECT_TRUE(probe.has("n_shading::get_cur() : no current shading"));

    shading_current = node;
    EXPECT_EQ(lua_number(L, "return qvk.shading.get_cur()"), static_cast<double>(c_obj_ui::get_obj_ref(node)));
    EXPECT_EQ(lua_number(L, "return qvk.shading.get_cur() == node and 1 or 0"), 1);

    const std::string error = lua_run(L, "qvk.shading.get_cur(1)");
    EXPECT_TRUE(contains(error, "not the right arguments number : 1 instead of 0.")) << error;
}

TEST_F(lua_shading_test, WrongArgumentCountsRaiseTheChoiceError)
{
    // The two accepted counts are the node with one container, or the node with 18 numbers.
    struct {
        const char* code;
        const char* message;
    } const cases[] = {
        {"qvk.shading.set_vert_vec4_spe(node, 1, 2)", "3 arguments instead of 2 or 19."},
        {"qvk.shading.set_vert_vec4_spe(node)", "1 arguments instead of 2 or 19."},
        {"qvk.shading.set_vert_vec4_spe()", "0 arguments instead of 2 or 19."},
    };
    for (const auto& c : cases) {
        const std::string error = lua_run(L, c.code);
        EXPECT_TRUE(contains(error, c.message)) << c.code << " -> " << error;
    }
    expect_unchanged();
}

TEST_F(lua_shading_test, NineteenArgumentsSetTheFirstSixVectors)
{
    ASSERT_EQ(lua_run(L, nineteen_args("node", 10)), "");
    expect_values(10);
    // By name too.
    ASSERT_EQ(lua_run(L, nineteen_args("'shade_a'", 40)), "");
    // Base 40 differs from the 10 used before, so values left by the first call would fail.
    expect_values(40);
}

TEST_F(lua_shading_test, ATableOrAFloatArraySetsTheSameValues)
{
    // Lua counts from 1: t[1] is 20 and goes to x of the first vector, t[18] is 37 and goes to z
    // of the sixth.
    ASSERT_EQ(lua_run(L, "local t = {} for i = 1, 18 do t[i] = 20 + i - 1 end "
                         "qvk.shading.set_vert_vec4_spe(node, t)"),
              "");
    expect_values(20);

    lua_getglobal(L, "qvk");
    lua_getfield(L, -1, "shading");
    lua_getfield(L, -1, "set_vert_vec4_spe");
    lua_getglobal(L, "node");
    push_float_array(18, 60);
    // The call consumes the function and its two arguments. The qvk and shading tables stay below
    // them on the stack, hence the pop of two.
    ASSERT_EQ(lua_pcall(L, 2, 0, 0), 0) << lua_tostring(L, -1);
    lua_pop(L, 2);
    expect_values(60);
}

TEST_F(lua_shading_test, AShortFloatArraySetsOnlyTheValuesItHolds)
{
    lua_getglobal(L, "qvk");
    lua_getfield(L, -1, "shading");
    lua_getfield(L, -1, "set_vert_vec4_spe");
    lua_getglobal(L, "node");
    // The values 70 to 73 fill the first vector's x, y, z and the second one's x. From the second
    // one's y onward the marks stay, such as -2 there and -6 in the sixth vector.
    push_float_array(4, 70);
    ASSERT_EQ(lua_pcall(L, 2, 0, 0), 0) << lua_tostring(L, -1);
    lua_pop(L, 2);
    EXPECT_EQ(node->uniform.vu_vec4[0][0], 70);
    EXPECT_EQ(node->uniform.vu_vec4[0][2], 72);
    EXPECT_EQ(node->uniform.vu_vec4[1][0], 73);
    EXPECT_EQ(node->uniform.vu_vec4[1][1], -2.0f);
    EXPECT_EQ(node->uniform.vu_vec4[5][2], -6.0f);
}

TEST_F(lua_shading_test, OtherSecondArgumentsSetNothing)
{
    // Two arguments pass the count check, so a wrong type in second place is ignored without an
    // error.
    for (const char* code : {"qvk.shading.set_vert_vec4_spe(node, 5)", "qvk.shading.set_vert_vec4_spe(node, 'x')",
                             "qvk.shading.set_vert_vec4_spe(node, nil)"}) {
        EXPECT_EQ(lua_run(L, code), "") << code;
        expect_unchanged();
    }
    // A userdata of another kind is not a float array.
    lua_getglobal(L, "qvk");
    lua_getfield(L, -1, "shading");
    lua_getfield(L, -1, "set_vert_vec4_spe");
    lua_getglobal(L, "node");
    // This block gets no metatable, unlike the one from push_float_array. It is zeroed because
    // lua_newuserdata leaves its memory uninitialised.
    FLOAT32* raw = static_cast<FLOAT32*>(lua_newuserdata(L, 64 * sizeof(FLOAT32)));
    std::memset(raw, 0, 64 * sizeof(FLOAT32));
    ASSERT_EQ(lua_pcall(L, 2, 0, 0), 0) << lua_tostring(L, -1);
    lua_pop(L, 2);
    expect_unchanged();
}

TEST_F(lua_shading_test, TheObjectMustBeAShadingNode)
{
    // The master has a valid reference but another class, and the empty table keeps the count at
    // two, so the class check is what raises the error.
    const std::string error = lua_run(L, "qvk.shading.set_vert_vec4_spe(" +
                                             std::to_string(c_obj_ui::get_obj_ref(master)) + ", {})");
    EXPECT_TRUE(contains(error, "at position 1 object is not from class shading but of class lua_master")) << error;

    // The count of 19 is right here, so the unknown name causes the failure. Only the presence of
    // an error is checked, not its text.
    const std::string missing = lua_run(L, nineteen_args("'no_such_node'", 0));
    EXPECT_FALSE(missing.empty());
    expect_unchanged();
}

}  // namespace
