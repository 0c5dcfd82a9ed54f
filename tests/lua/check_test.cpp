/*
 * Wraps argument checkers and readers in small Lua C functions, registers them as globals in the
 * fixture's state, and runs script snippets against them. A value goes from a Lua literal through
 * a probe into the checker and comes back as a pushed result or as the text of the raised error,
 * which the tests compare with tables of rows. Object tests build objects in C++ and reach them
 * from Lua by symbolic name or by a reference number that the fixture computes. The table readers,
 * the reference push and the printed errors are called straight from C++, with a print probe
 * catching what is printed. Two tests stand outside the fixture: one opens a bare Lua state, the
 * other needs none.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "lua/lua_check.h"
#include "lua/lua_fixture.h"
#include "lua/lua_wrap.h"
#include "object/factory.h"
#include "object/obj_ref.h"
#include "object/param.h"
#include "object/root.h"

namespace {

// probe_obj(x): the object's reference.
int probe_obj(lua_State* L)
{
    // A bad argument leaves through a Lua error, so the push below is reached only with an object
    // that was found.
    c_obj_ui* obj = lua_check_obj(lua_context{L, "qvklua::probe_obj"}, 1);
    // The object goes back as its reference number, which the tests compare with ref_of().
    lua_push_obj_ref(L, obj);
    return 1;
}

// probe_wrap(x): the object, which must be a script wrapper.
int probe_wrap(lua_State* L)
{
    // The wanted class is given by its factory; on a mismatch the error names both classes.
    c_obj_ui* obj = lua_check_obj_class(lua_context{L, "qvklua::probe_wrap"}, 1, c_lua_wrap::get_factory());
    lua_push_obj_ref(L, obj);
    return 1;
}

// probe_derived(x, base): the object, derived from base.
int probe_derived(lua_State* L)
{
    const lua_context context{L, "qvklua::probe_derived"};
    // The base name points into the Lua string at index 2, which stays alive as long as it is on
    // the stack as an argument.
    c_obj_ui* obj = lua_check_obj_derived(context, 1, lua_tostring(L, 2));
    lua_push_obj_ref(L, obj);
    return 1;
}

int probe_int(lua_State* L)
{
    lua_pushnumber(L, lua_check_int(lua_context{L, "qvklua::probe_int"}, 1));
    return 1;
}

// probe_int_param(x): the same values pass as in probe_int, but the refusal is worded the other
// way round, "no number at position 1" instead of "at position 1 no number".
int probe_int_param(lua_State* L)
{
    lua_pushnumber(L, lua_check_int_param(lua_context{L, "qvklua::probe_int_param"}, 1));
    return 1;
}

// probe_uint32(x): the result is pushed as a double, so 2^32 - 1 comes back whole. A negative can
// pass and wraps: -1 comes back as 4294967295, while -2^31 - 1 is refused.
int probe_uint32(lua_State* L)
{
    lua_pushnumber(L, lua_check_uint32(lua_context{L, "qvklua::probe_uint32"}, 1));
    return 1;
}

int probe_int64(lua_State* L)
{
    // A double holds whole numbers exactly up to 2^53 and powers of two far beyond, so 2^32 + 3
    // and -2^63 survive this cast and can be compared for equality.
    lua_pushnumber(L, static_cast<lua_Number>(lua_check_int64(lua_context{L, "qvklua::probe_int64"}, 1)));
    return 1;
}

// probe_arg_index(i, n): the 0-based index of i among n elements, -1
// outside.
int probe_arg_index(lua_State* L)
{
    const lua_context context{L, "qvklua::probe_arg_index"};
    // Only the index goes through the checker. The count is read as it is, so a row can give one
    // past 32 bits, such as 2^40, or a negative one.
    lua_pushnumber(L, lua_arg_index(context, 1, static_cast<INT64>(lua_tonumber(L, 2))));
    return 1;
}

// probe_ref(x): the reference number read from x, without looking for an object, so a number that
// stands for no reference can be seen as a value instead of an error.
int probe_ref(lua_State* L)
{
    lua_pushnumber(L, lua_ref_at(L, 1));
    return 1;
}

// probe_real(x): a lenient reader; nil, a table or a text that is no number gives 0 instead of an
// error.
int probe_real(lua_State* L)
{
    lua_pushnumber(L, lua_read_real(L, 1));
    return 1;
}

// probe_bool(x): numbers and number strings count as well as booleans; '2.5' is true, 'x' and nil
// are false.
int probe_bool(lua_State* L)
{
    lua_pushboolean(L, lua_read_bool(L, 1));
    return 1;
}

int probe_str(lua_State* L)
{
    // Position -1 reads the last argument, so probe_str('a', 'text') gives "text" and a refused
    // nil in that call is named as position 2.
    C_PCHAR text = lua_check_str(lua_context{L, "qvklua::probe_str"}, -1);
    // A table gives a null pointer without an error; the probe then returns no value, which the
    // test sees as "<nil>". A nil argument raises instead.
    if (text == nullptr)
        return 0;
    lua_pushstring(L, text);
    return 1;
}

// probe_from_top(kind, x, last): reads x, the argument before the last
// one, by its position from the top, with the checker that kind names.
int probe_from_top(lua_State* L)
{
    // The calls pass three arguments, so -2 is argument 2 and the errors must say "position 2".
    // The values read are thrown away, since only the refusals are compared.
    const lua_context context{L, "qvklua::probe_from_top"};
    // A std::string must not be built from a null pointer, so a kind that is no text becomes "",
    // which matches no branch.
    const std::string kind = lua_tostring(L, 1) ? lua_tostring(L, 1) : "";
    if (kind == "int")
        lua_check_int(context, -2);
    else if (kind == "int_param")
        lua_check_int_param(context, -2);
    else if (kind == "uint32")
        lua_check_uint32(context, -2);
    else if (kind == "int64")
        lua_check_int64(context, -2);
    else if (kind == "str")
        lua_check_str(context, -2);
    else if (kind == "obj")
        lua_check_obj(context, -2);
    else if (kind == "wrap")
        lua_check_obj_class(context, -2, c_lua_wrap::get_factory());
    else if (kind == "derived")
        lua_check_obj_derived(context, -2, "lua_probe_obj");
    // Reached when the checker took the value or the kind is unknown. The script then ends without
    // an error, and a row that waits for a message fails.
    return 0;
}

// probe_long_error(): raises a message of 400 characters, more than an error keeps.
int probe_long_error(lua_State* L)
{
    const std::string text(400, 'x');
    // The call leaves by a Lua error and does not come back, so no return follows it.
    lua_raise_error(lua_context{L, "qvklua::probe_long_error"}, "%s", text.c_str());
}

// probe_count_choice(...): accepts 1, 3 or 5 arguments of any kind; their values are not read.
int probe_count_choice(lua_State* L)
{
    // The refusal lists the counts in the order of this array: "1 or 3 or 5".
    const int counts[] = {1, 3, 5};
    lua_check_count_choice(lua_context{L, "qvklua::probe_count_choice"}, counts, 3);
    return 0;
}

// probe_count_multiple(...): the number of arguments must be a multiple of 3, so 3 pass and 2 are
// refused.
int probe_count_multiple(lua_State* L)
{
    lua_check_count_multiple(lua_context{L, "qvklua::probe_count_multiple"}, 3);
    return 0;
}

// A plain object class for the tests.
class c_probe_obj : public c_obj_ui {
public:
    // The default factory lets a test write new c_probe_obj() and still get the class name
    // "lua_probe_obj" that the error texts show.
    explicit c_probe_obj(c_factory_base* factory = get_factory()) : c_obj_ui(factory) {}
    ~c_probe_obj() override = default;
    static c_factory_base* get_factory()
    {
        // Built once, on the first call, and shared by the objects made with it. Its parent is the
        // factory of c_obj_ui, which makes "obj_ui" an ancestor in the derivation checks.
        static c_factory<c_probe_obj> factory("lua_probe_obj", c_obj_ui::get_factory(), "Probe", "lua_probe_obj",
                                              nullptr);
        return &factory;
    }
};

// Gives each test the probes as Lua globals, and helpers that compute the reference and the
// hexadecimal text the checkers are expected to use.
class LuaCheck : public lua_test {
protected:
    void SetUp() override
    {
        // The base goes first: the registrations below need the Lua state L it provides.
        lua_test::SetUp();
        // The global's name is the one the snippets call. A probe left out here would fail as a
        // call of a nil value, not with the checker's text.
        lua_register(L, "probe_obj", probe_obj);
        lua_register(L, "probe_wrap", probe_wrap);
        lua_register(L, "probe_derived", probe_derived);
        lua_register(L, "probe_int", probe_int);
        lua_register(L, "probe_int_param", probe_int_param);
        lua_register(L, "probe_uint32", probe_uint32);
        lua_register(L, "probe_int64", probe_int64);
        lua_register(L, "probe_ref", probe_ref);
        lua_register(L, "probe_arg_index", probe_arg_index);
        lua_register(L, "probe_real", probe_real);
        lua_register(L, "probe_bool", probe_bool);
        lua_register(L, "probe_str", probe_str);
        lua_register(L, "probe_from_top", probe_from_top);
        lua_register(L, "probe_long_error", probe_long_error);
        lua_register(L, "probe_count_choice", probe_count_choice);
        lua_register(L, "probe_count_multiple", probe_count_multiple);
    }

    // The reference expected for an object: the object kind mark 0x1000000 with the low 20 bits of
    // _id as the slot. An _id of 5 gives 0x1000005. No generation bits are set.
    UINT32 ref_of(c_obj_ui* obj) const { return 0x1000000u | (obj->_id & 0xFFFFFu); }
    std::string hex(UINT32 value) const
    {
        // The longest text is "0x", 8 digits and the terminator, 11 bytes. The digits are lower
        // case and not padded, as in the error texts ("0x10fffff").
        char text[32];
        std::snprintf(text, sizeof text, "0x%x", value);
        return text;
    }
};

}  // namespace

TEST_F(LuaCheck, BadObjectArgumentsRaiseTheSystemsTexts)
{
    // Messages are looked for as parts of the error. The first two rows also hold "test:1: ", the
    // chunk name and line that stand before the message.
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"probe_obj(0)", "test:1: ref 0x0 -> object ref should not be 0"},
        {"probe_obj(true)", "test:1: at position 1 this is a lua_Boolean, not a reference number or a name of object"},
        {"probe_obj({})", "at position 1 this is a lua_Table, not a reference number or a name of object"},
        {"probe_obj(nil)", "at position 1 got a NIL: not a reference number or a name of object"},
        {"probe_obj()", "at position 1 got a NIL: not a reference number or a name of object"},
        {"probe_obj('')", "at position 1 can't find object with an empty string."},
        {"probe_obj('nobody here')", "at position 1 can't find object with ref or name \"nobody here\"."},
        {"probe_obj(0x2000001)", "ref 0x2000001 -> this a param ref not an object ref as expected"},
        {"probe_obj(0x4000001)", "ref 0x4000001 -> this is not a valid ref"},
        // The kind mark with generation bits: the root's slot, generation 16.
        {"probe_obj(0x3000001)", "ref 0x3000001 -> obj ref is invalid, the object was deleted"},
        {"probe_obj(0x10FFFFF)", "ref 0x10fffff -> obj ref is invalid, the object was deleted"},
    };
    // lua_run gives the error text, or an empty string when nothing was raised, so a snippet that
    // wrongly succeeds fails here as well.
    for (const auto& c : cases) {
        const std::string error = lua_run(L, c.code);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
    }
}

TEST_F(LuaCheck, DeletedObjectReference)
{
    c_probe_obj* obj = new c_probe_obj();
    // Taken while the object lives, because its _id cannot be read after the delete below.
    const UINT32 ref = ref_of(obj);
    // Shows that the reference is good first, so that the refusal after the delete comes from the
    // delete and not from a wrong number.
    EXPECT_EQ(lua_number(L, "return probe_obj(" + std::to_string(ref) + ")"), ref);
    delete obj;
    const std::string error = lua_run(L, "probe_obj(" + std::to_string(ref) + ")");
    EXPECT_NE(error.find("ref " + hex(ref) + " -> obj ref is invalid, the object was deleted"), std::string::npos)
        << error;
    // The reason of the last failed lookup can be read on its own, without the "ref 0x... -> "
    // that the raised error puts before it.
    EXPECT_STREQ(lua_ref_error_get(), "obj ref is invalid, the object was deleted");
}

TEST_F(LuaCheck, ObjectsByNameAndReferenceCounting)
{
    // Objects with parameters: the reference marks their header.
    c_lua_wrap* first = new c_lua_wrap();
    // A second object under the same name: the lookup has to choose one, and only the chosen one
    // may be marked.
    c_lua_wrap* second = new c_lua_wrap();
    first->_name_symbo.set("twin");
    second->_name_symbo.set("twin");
    // The lookup is expected to find the twin in the lower slot. If the slots came in the other
    // order, the expectations below would test the wrong object.
    ASSERT_LT(first->_id & 0xFFFFF, second->_id & 0xFFFFF);
    // Only the change is compared, so references counted before this point do not matter.
    const UINT32 before = ref_obj_nb;
    EXPECT_EQ(lua_number(L, "return probe_obj('twin')"), ref_of(first));
    EXPECT_EQ(ref_obj_nb, before + 1);
    EXPECT_EQ(lua_number(L, "return probe_obj('twin')"), ref_of(first));
    EXPECT_EQ(ref_obj_nb, before + 1);  // counted once per object
    // The mark goes on the header of the object that was found; its twin stays unmarked although
    // the name fits it too.
    EXPECT_NE(first->get_param_header()->flags & PARAM_REFERENCED, 0u);
    EXPECT_EQ(second->get_param_header()->flags & PARAM_REFERENCED, 0u);
    // Case counts in symbolic names.
    EXPECT_NE(lua_run(L, "probe_obj('TWIN')").find("can't find object with ref or name \"TWIN\"."),
              std::string::npos);
}

TEST_F(LuaCheck, ClassAndDerivationChecks)
{
    c_lua_wrap* wrapper = new c_lua_wrap();
    c_probe_obj* obj = new c_probe_obj();
    obj->_name_symbo.set("probe");
    // The wrapper is given by number and the other object by name, so both ways to an argument go
    // through the class check.
    EXPECT_EQ(lua_number(L, "return probe_wrap(" + std::to_string(ref_of(wrapper)) + ")"), ref_of(wrapper));
    EXPECT_NE(lua_run(L, "probe_wrap('probe')")
                  .find("at position 1 object is not from class lua_wrap but of class lua_probe_obj"),
              std::string::npos);
    // The object's own class is not compared; the ancestors are, without case.
    EXPECT_EQ(lua_number(L, "return probe_derived('probe', 'OBJ_UI')"), ref_of(obj));
    EXPECT_NE(lua_run(L, "probe_derived('probe', 'lua_probe_obj')")
                  .find("at position 1 object of class lua_probe_obj is not derived from class lua_probe_obj."),
              std::string::npos);
    // Without an object the answer is false, so the question may be asked about a null pointer.
    EXPECT_FALSE(lua_obj_is_derived_from(nullptr, "obj_ui"));
}

// A checker given a position from the top names the argument as the
// script counts it, from 1, whatever the number of arguments after it.
TEST_F(LuaCheck, PositionsFromTheTopAreNamedAsTheArgumentsNumber)
{
    c_probe_obj* obj = new c_probe_obj();
    obj->_name_symbo.set("probe");
    // Each call has three arguments, so position -2 becomes 3 - 2 + 1 = 2. The rows cover each
    // kind of probe_from_top and, for most kinds, a refusal of its own.
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"probe_from_top('int', 'x', 0)", "at position 2 no number but a String"},
        {"probe_from_top('int', 2^40, 0)", "at position 2 the number 1099511627776 does not fit in 32 bits"},
        {"probe_from_top('int_param', {}, 0)", "no number at position 2 but a Table"},
        {"probe_from_top('int_param', 2^40, 0)", "the number 1099511627776 at position 2 does not fit in 32 bits"},
        {"probe_from_top('uint32', 0/0, 0)", "at position 2 no number but a NaN"},
        {"probe_from_top('int64', 'x', 0)", "at position 2 no number but a String"},
        {"probe_from_top('str', nil, 0)", "at position 2 nil where string needed"},
        {"probe_from_top('obj', nil, 0)", "at position 2 got a NIL: not a reference number or a name of object"},
        {"probe_from_top('obj', true, 0)", "at position 2 this is a lua_Boolean, not a reference number"},
        {"probe_from_top('obj', '', 0)", "at position 2 can't find object with an empty string."},
        {"probe_from_top('obj', 'nobody', 0)", "at position 2 can't find object with ref or name \"nobody\"."},
        {"probe_from_top('wrap', 'probe', 0)", "at position 2 object is not from class lua_wrap but of class"},
        {"probe_from_top('derived', 'probe', 0)", "at position 2 object of class lua_probe_obj is not derived"},
    };
    for (const auto& c : cases) {
        const std::string error = lua_run(L, c.code);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
    }
    delete obj;
}

TEST(LuaArgNumber, CountsFromTheFirstArgument)
{
    // A state of its own, without the fixture: three nils make the stack height exactly 3.
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    for (int i = 0; i < 3; i++)
        lua_pushnil(L);
    // A position from -1 down to minus the height becomes height + position + 1: -1 gives 3 and -3
    // gives 1. Others come back as they are: -4, which lies below the stack, 0, positive ones even
    // past the top, and the pseudo-indices.
    const struct {
        int position;
        int number;
    } cases[] = {
        {-1, 3}, {-3, 1}, {-4, -4}, {1, 1}, {5, 5}, {0, 0}, {LUA_REGISTRYINDEX, LUA_REGISTRYINDEX},
        {LUA_GLOBALSINDEX, LUA_GLOBALSINDEX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua_arg_number(L, c.position), c.number) << c.position;
    // The test opened this state itself, so it has to close it.
    lua_close(L);
}

TEST_F(LuaCheck, PushingObjectReferences)
{
    // No object is pushed as nil, which a script can tell from the number 0 pushed for a bad
    // pointer below.
    lua_push_obj_ref(L, nullptr);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    print_probe probe;
    // An address too low to be an object. It must be refused by its value, since reading through
    // it would crash; the result is reference 0 and two printed lines.
    lua_push_obj_ref(L, reinterpret_cast<c_obj_ui*>(static_cast<uintptr_t>(16)));
    EXPECT_EQ(lua_tonumber(L, -1), 0);
    lua_pop(L, 1);
    EXPECT_TRUE(probe.has("no way pointer can be so low"));
    EXPECT_TRUE(probe.has("with a fucked pointer this should never happen"));
}

TEST_F(LuaCheck, IntegerArguments)
{
    // A null type means the value is accepted. The text '0' is refused although '3' and the number
    // 0 pass. NaN and the infinities are refused under names of their own, not as "Number".
    const struct {
        const char* value;
        double expected;  // NaN: refused
        const char* type;
    } cases[] = {
        {"3", 3, nullptr},          {"'3'", 3, nullptr},        {"2.7", 2, nullptr},
        {"-2.7", -2, nullptr},      {"0", 0, nullptr},          {"'0'", std::nan(""), "String"},
        {"'abc'", std::nan(""), "String"}, {"nil", std::nan(""), "Nil"}, {"true", std::nan(""), "Boolean"},
        {"{}", std::nan(""), "Table"}, {"print", std::nan(""), "Function"},
        {"0/0", std::nan(""), "NaN"},  {"-(0/0)", std::nan(""), "NaN"},  {"1/0", std::nan(""), "Infinity"},
        {"-1/0", std::nan(""), "Infinity"}, {"math.huge", std::nan(""), "Infinity"},
        {"2^31 - 1", 2147483647, nullptr},
    };
    for (const auto& c : cases) {
        const std::string code = std::string("return probe_int(") + c.value + ")";
        // The type decides, not the expected value: NaN equals nothing, itself included, so it
        // could not be compared.
        if (c.type == nullptr) {
            EXPECT_EQ(lua_number(L, code), c.expected) << c.value;
        } else {
            // lua_text gives the error's text when the snippet raises, so the same helper serves
            // for results and refusals.
            const std::string error = lua_text(L, code);
            EXPECT_NE(error.find(std::string("at position 1 no number but a ") + c.type), std::string::npos)
                << c.value << " -> " << error;
            // The same value must be refused by the parameter reader too, with the position after
            // "no number".
            const std::string param_error = lua_text(L, std::string("return probe_int_param(") + c.value + ")");
            EXPECT_NE(param_error.find(std::string("no number at position 1 but a ") + c.type), std::string::npos)
                << param_error;
        }
    }
}

// Numbers past the reader's width are refused, never cut to their low bits;
// the edges of each width pass. Each row: the reader, the value, what it
// gives (NaN: refused) and the width named in the refusal.
TEST_F(LuaCheck, IntegerArgumentsPastTheirWidth)
{
    // 2^32 + 12 is 4294967308, whose low 32 bits are 12: a cut would quietly return 12. The
    // fraction goes before the range is compared, so 2147483647.9 passes as 2147483647. Large
    // numbers appear in the refusal with 14 significant digits, as 2^70 does.
    const struct {
        const char* reader;
        const char* value;
        double expected;
        const char* refusal;
    } cases[] = {
        {"probe_int", "2^32 + 12", std::nan(""), "at position 1 the number 4294967308 does not fit in 32 bits"},
        {"probe_int", "2^31", std::nan(""), "at position 1 the number 2147483648 does not fit in 32 bits"},
        {"probe_int", "-2^31 - 1", std::nan(""), "at position 1 the number -2147483649 does not fit in 32 bits"},
        {"probe_int", "'4294967308'", std::nan(""), "at position 1 the number 4294967308 does not fit in 32 bits"},
        {"probe_int", "2^70", std::nan(""), "at position 1 the number 1.1805916207174e+21 does not fit in 32 bits"},
        {"probe_int", "-2^31", -2147483648.0, nullptr},
        {"probe_int", "2147483647.9", 2147483647.0, nullptr},
        {"probe_int_param", "2^32 + 1", std::nan(""), "the number 4294967297 at position 1 does not fit in 32 bits"},
        {"probe_int_param", "-7.5", -7, nullptr},
        {"probe_uint32", "2^32 - 1", 4294967295.0, nullptr},
        {"probe_uint32", "-1", 4294967295.0, nullptr},
        {"probe_uint32", "2^31 + 5", 2147483653.0, nullptr},
        {"probe_uint32", "2^32", std::nan(""), "at position 1 the number 4294967296 does not fit in 32 bits"},
        {"probe_uint32", "-2^31 - 1", std::nan(""), "at position 1 the number -2147483649 does not fit in 32 bits"},
        {"probe_uint32", "'abc'", std::nan(""), "at position 1 no number but a String"},
        {"probe_int64", "2^32 + 3", 4294967299.0, nullptr},
        {"probe_int64", "-2^63", -9223372036854775808.0, nullptr},
        {"probe_int64", "2^63", std::nan(""), "at position 1 the number 9.2233720368548e+18 does not fit in 64 bits"},
        {"probe_int64", "0/0", std::nan(""), "at position 1 no number but a NaN"},
        {"probe_int64", "nil", std::nan(""), "at position 1 no number but a Nil"},
    };
    for (const auto& c : cases) {
        const std::string code = std::string("return ") + c.reader + "(" + c.value + ")";
        // A row without a refusal expects a value; the others expect the error, and their NaN is
        // not compared.
        if (c.refusal == nullptr) {
            EXPECT_EQ(lua_number(L, code), c.expected) << code;
        } else {
            const std::string error = lua_text(L, code);
            EXPECT_NE(error.find(c.refusal), std::string::npos) << code << " -> " << error;
        }
    }
}

// A script's 1-based index among n elements: 1 and n are the first and the
// last; 0, n + 1, the negatives and -2^31 (which has no number before it)
// are outside (-1); numbers past 32 bits, NaN and the infinities are refused
// as every integer argument. Each row: the index, the count, the 0-based
// index (NaN: refused) and the refusal.
TEST_F(LuaCheck, OneBasedIndices)
{
    // Index 5 of 5 gives 4, and the text '2' gives 1. The count may pass 32 bits while the index
    // may not: 2^31 - 1 of 2^40 is accepted, 2^31 of 5 is refused. A count of 0 or below holds no
    // index, even one equal to it.
    const struct {
        const char* index;
        const char* count;
        double expected;
        const char* refusal;
    } cases[] = {
        {"1", "5", 0, nullptr},
        {"5", "5", 4, nullptr},
        {"0", "5", -1, nullptr},
        {"6", "5", -1, nullptr},
        {"-1", "5", -1, nullptr},
        {"-2^31", "5", -1, nullptr},
        {"-2^31 + 1", "5", -1, nullptr},
        {"2^31 - 1", "2^31", 2147483646, nullptr},
        {"2^31 - 1", "2^40", 2147483646, nullptr},
        {"1", "0", -1, nullptr},
        {"-2^31", "-2^31", -1, nullptr},
        {"'2'", "5", 1, nullptr},
        {"2^31", "5", std::nan(""), "at position 1 the number 2147483648 does not fit in 32 bits"},
        {"2^53", "2^60", std::nan(""), "at position 1 the number 9.007199254741e+15 does not fit in 32 bits"},
        {"0/0", "5", std::nan(""), "at position 1 no number but a NaN"},
        {"1/0", "5", std::nan(""), "at position 1 no number but a Infinity"},
        {"-1/0", "5", std::nan(""), "at position 1 no number but a Infinity"},
        {"true", "5", std::nan(""), "at position 1 no number but a Boolean"},
    };
    for (const auto& c : cases) {
        const std::string code = std::string("return probe_arg_index(") + c.index + ", " + c.count + ")";
        if (c.refusal == nullptr) {
            // An index outside comes back as -1 and is a normal result; only a value that is no
            // 32-bit number raises.
            EXPECT_EQ(lua_number(L, code), c.expected) << code;
        } else {
            const std::string error = lua_text(L, code);
            EXPECT_NE(error.find(c.refusal), std::string::npos) << code << " -> " << error;
        }
    }
}

// The conversions themselves, at the ends of the 64-bit range: no overflow,
// and a 0-based index always fits 32 bits. Wrapped, 0 is the last element.
TEST(LuaIndex, FromOneBasedAndWrapped)
{
    const INT64 low = INT64_MIN, high = INT64_MAX;
    // Wrapping takes index - 1 modulo the count and keeps it positive: 0 of 5 is -1, thus 4. For
    // -2^31 of 192, -2^31 leaves 64, and one less is 63. 2^31 of the highest count gives
    // 2147483647, the last index that fits; the highest index does not fit and gives -1. Counts of
    // 0 or below wrap to 0, with no division by them.
    const struct {
        INT64 index_1, count;
        INT32 index, wrapped;
    } cases[] = {
        {1, 5, 0, 0},
        {5, 5, 4, 4},
        {6, 5, -1, 0},
        {0, 5, -1, 4},
        {-1, 5, -1, 3},
        {INT32_MIN, 128, -1, 127},
        {INT32_MIN, 192, -1, 63},
        {INT32_MAX, 128, -1, 126},
        {129, 128, -1, 0},
        {low, 5, -1, 1},
        {high, 5, -1, 1},
        {high, high, -1, 2147483646},
        {INT64{1} << 31, high, 2147483647, 2147483647},
        {1, 0, -1, 0},
        {1, -5, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lua_index_from_1(c.index_1, c.count), c.index) << c.index_1 << " of " << c.count;
        EXPECT_EQ(lua_index_from_1_wrap(c.index_1, c.count), c.wrapped) << c.index_1 << " of " << c.count;
    }
    // The unchecked form takes one off without knowing a count, so 0 gives -1. At INT32_MIN it
    // stays where it is, because one less would overflow.
    EXPECT_EQ(lua_index_from_1_unchecked(1), 0);
    EXPECT_EQ(lua_index_from_1_unchecked(0), -1);
    EXPECT_EQ(lua_index_from_1_unchecked(INT32_MIN + 1), INT32_MIN);
    EXPECT_EQ(lua_index_from_1_unchecked(INT32_MIN), INT32_MIN);
    EXPECT_EQ(lua_index_from_1_unchecked(INT32_MAX), INT32_MAX - 1);
}

// A reference number is its integer part up to 2^53 (every reference lies
// below); a number past that (or below 0) stands for no reference. An
// object's reference plus 2^32 or 2^52 names another generation of its
// slot, not the object; plus 0x3000000, a kind no reference has.
TEST_F(LuaCheck, ReferenceNumbersPastTheirBitsFindNothing)
{
    // 2^64 - 1 has no exact double and rounds to 2^64, which is also what a 64-bit value with all
    // bits set becomes when pushed as a Lua number.
    const double none = 18446744073709551615.0;
    // The row past the limit uses 2^53 + 2 because a double cannot hold 2^53 + 1: it would round
    // back to 2^53 and pass.
    const struct {
        const char* value;
        double expected;
    } cases[] = {
        {"0x1000005", 0x1000005},
        {"0x1000005 + 0.5", 0x1000005},
        {"2^32 - 1", 4294967295.0},
        {"2^32 + 0x1000005", 4294967296.0 + 0x1000005},
        {"2^53", 9007199254740992.0},
        {"2^53 + 2", none},
        {"-1", none},
        {"0/0", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua_number(L, std::string("return probe_ref(") + c.value + ")"), c.expected) << c.value;
    // A live object, so the refusals below come from the bits added and not from an empty slot.
    c_probe_obj* obj = new c_probe_obj();
    const std::string ref = std::to_string(ref_of(obj));
    EXPECT_EQ(lua_number(L, "return probe_obj(" + ref + ")"), ref_of(obj));
    // The sums stay below 2^53, so Lua adds them exactly. Adding 0x3000000 carries out of the kind
    // mark: 0x1000005 becomes 0x4000005, hence "not a valid ref" and not "deleted".
    const struct {
        const char* added;
        unsigned long long bits;
        const char* error;
    } beyond[] = {
        {"2^32", 1ull << 32, "obj ref is invalid, the object was deleted"},
        {"2^52", 1ull << 52, "obj ref is invalid, the object was deleted"},
        {"0x3000000", 0x3000000ull, "this is not a valid ref"},
    };
    for (const auto& b : beyond) {
        const std::string error = lua_run(L, "probe_obj(" + ref + " + " + b.added + ")");
        // The error names the number given, not its low bits.
        char given[48];
        // Built from the full 64-bit sum: for a reference 0x1000005 plus 2^32 the text is "ref
        // 0x101000005 -> ".
        std::snprintf(given, sizeof given, "ref 0x%llx -> ", static_cast<unsigned long long>(ref_of(obj)) + b.bits);
        EXPECT_NE(error.find(std::string(given) + b.error), std::string::npos) << error;
    }
    delete obj;
}

TEST_F(LuaCheck, RealBooleanAndStringArguments)
{
    // The two readers part at 1e-60: the real keeps it while the flag is false, so the flag is no
    // plain comparison of the double with zero.
    const struct {
        const char* value;
        double real;
        bool flag;
    } cases[] = {
        {"nil", 0, false}, {"true", 1, true},   {"false", 0, false}, {"'2.5'", 2.5, true},
        {"'x'", 0, false}, {"0.25", 0.25, true}, {"1e-60", 1e-60, false}, {"{}", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lua_number(L, std::string("return probe_real(") + c.value + ")"), c.real) << c.value;
        // The boolean goes through Lua's tostring first, since a boolean on the stack has no text
        // of its own for C to read.
        EXPECT_EQ(lua_text(L, std::string("return tostring(probe_bool(") + c.value + "))"), c.flag ? "true" : "false")
            << c.value;
    }
    EXPECT_EQ(lua_text(L, "return probe_str('a', 'text')"), "text");
    // A number is taken as its text, as Lua converts it.
    EXPECT_EQ(lua_text(L, "return probe_str(12)"), "12");
    EXPECT_EQ(lua_text(L, "return probe_str({})"), "<nil>");
    EXPECT_NE(lua_text(L, "return probe_str('a', nil)").find("at position 2 nil where string needed"),
              std::string::npos);
}

TEST_F(LuaCheck, CountChecks)
{
    // A null message marks the calls that must pass. The values given do not matter, only how many
    // there are.
    const struct {
        const char* code;
        const char* message;  // null: accepted
    } cases[] = {
        {"probe_count_choice(1)", nullptr},
        {"probe_count_choice(1, 2, 3)", nullptr},
        {"probe_count_choice(1, 2)", "2 arguments instead of 1 or 3 or 5."},
        {"probe_count_multiple(1, 2, 3)", nullptr},
        {"probe_count_multiple(1, 2)", "2 arguments instead of a multiple of 3."},
    };
    for (const auto& c : cases) {
        const std::string error = lua_run(L, c.code);
        if (c.message == nullptr) {
            // An empty string from lua_run means that the snippet ended without an error.
            EXPECT_EQ(error, "") << c.code;
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
        }
    }
}

TEST_F(LuaCheck, MessagesAreCutAndPrintedErrorsNamed)
{
    // The place is not part of the limit: 8 characters of "test:1: " and 254 of the 400 make 262.
    const std::string error = lua_run(L, "probe_long_error()");
    // "test:1: " and at most 254 characters of the message.
    EXPECT_EQ(error, "test:1: " + std::string(254, 'x'));

    print_probe probe;
    // The function's name is printed without its leading "qvk", and "()" is put after it.
    lua_print_error(lua_context{L, "qvklua::n_os::quit"}, "bad %d", 3);
    EXPECT_TRUE(probe.has("lua::n_os::quit() : bad 3"));
    EXPECT_FALSE(probe.has("qvklua::n_os::quit()"));
    // A context without a function name is accepted; its line begins with a "# LUA" prefix
    // instead.
    lua_print_error(lua_context{L, nullptr}, "first");
    // The same place again would only be counted: a new case of its own.
    lua_error_flood_reset();
    lua_print_error(lua_context{L, nullptr}, "second");
    const std::vector<std::string> lines = probe.lines();
    std::vector<std::string> prefixed;
    for (const std::string& line : lines)
        if (line.find("# LUA") != std::string::npos)
            prefixed.push_back(line);
    // The two lines without a function name are the ones with the prefix; the named line above has
    // none. The count is asserted first because both elements are read below.
    ASSERT_EQ(prefixed.size(), 2u);
    // Eight characters from "# LUA" on are compared: the prefix has to change from one printed
    // error to the next.
    EXPECT_NE(prefixed[0].substr(prefixed[0].find("# LUA"), 8), prefixed[1].substr(prefixed[1].find("# LUA"), 8));
    // Printed, not used as a format again.
    lua_print_error(lua_context{L, "qvklua::probe"}, "%s", "100% %d %s");
    // The percent signs come out unchanged. A second formatting of the finished line would look
    // for arguments that were not passed.
    EXPECT_TRUE(probe.has("lua::probe() : 100% %d %s"));
}

// The count line of a refusal said again from the same place begins with
// the line it counts, not with the key of its place.
TEST_F(LuaCheck, ARepeatedRefusalsCountLineBeginsWithItsMessage)
{
    // Forgets the places seen so far, so that the first refusal below is printed in full.
    lua_error_flood_reset();
    print_probe probe;
    // Three equal refusals from one place: the first is printed, the other two are only counted.
    for (int i = 0; i < 3; i++)
        lua_print_error(lua_context{L, "qvklua::n_obj::draw"}, "refused %d", 7);
    // Tells the pending count now, without waiting for the quiet time to pass or for an error from
    // another place.
    lua_error_flood_flush();
    // The text is found twice, in the full line and at the start of the count line.
    EXPECT_EQ(probe.count("lua::n_obj::draw() : refused 7"), 2);
    EXPECT_EQ(probe.count("lua::n_obj::draw() : refused 7 (repeated 2 times)"), 1);
    EXPECT_FALSE(probe.has("qvklua::n_obj::draw")) << probe.count("qvklua");
    EXPECT_FALSE(probe.has("|"));
    // Leaves no counted place behind for the errors that come after this test.
    lua_error_flood_reset();
}

TEST_F(LuaCheck, TypeNames)
{
    // LUA_TNONE is -1 and 42 is no Lua type: numbers on both sides of the known range must give
    // "None" and not read outside a list.
    const struct {
        int type;
        const char* name;
    } names[] = {{LUA_TNIL, "Nil"},       {LUA_TBOOLEAN, "Boolean"},   {LUA_TLIGHTUSERDATA, "LightUserData"},
                 {LUA_TNUMBER, "Number"}, {LUA_TSTRING, "String"},     {LUA_TTABLE, "Table"},
                 {LUA_TFUNCTION, "Function"}, {LUA_TUSERDATA, "UserData"}, {LUA_TTHREAD, "Thread"},
                 {LUA_TNONE, "None"},     {42, "None"}};
    for (const auto& n : names)
        EXPECT_STREQ(lua_type_name(n.type), n.name) << n.type;
}

TEST_F(LuaCheck, TableReaders)
{
    const lua_context context{L, "test"};
    // 10000 values, more than one batch of 4096.
    ASSERT_EQ(lua_run(L, "big = {} for i = 1, 10000 do big[i] = i * 0.5 end big[7] = 'x'"), "");
    lua_getglobal(L, "big");
    // Filled with -1, which no element of the table gives, so a value the reader skipped would
    // show.
    std::vector<FLOAT32> values(10000, -1.0f);
    lua_table_to_floats(context, values.data(), 10000);
    // Only the table may be left on the stack, whatever the number of batches.
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(values[0], 0.5f);
    // The text 'x' at big[7] gives 0 in its place, and the elements after it are not shifted.
    EXPECT_EQ(values[6], 0.0f);  // not a number
    EXPECT_EQ(values[9999], 5000.0f);
    std::vector<FLOAT32> part(3, -1.0f);
    // The start counts from 0: 9998 means big[9999], 9999 * 0.5 = 4999.5. Next come big[10000] =
    // 5000 and the missing big[10001], read as 0.
    lua_table_to_floats_from(context, part.data(), 3, 9998);
    EXPECT_EQ(part[0], 4999.5f);
    EXPECT_EQ(part[1], 5000.0f);
    EXPECT_EQ(part[2], 0.0f);  // past the end
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);

    ASSERT_EQ(lua_run(L, "xyz = { true, nil, '2.5' } rgb = { 0.5, false, 1 }"), "");
    lua_getglobal(L, "xyz");
    FLOAT32 point[3] = {-1, -1, -1};
    // The elements are read leniently: true gives 1, the nil in the middle gives 0 and the text
    // '2.5' gives 2.5.
    lua_table_to_xyz(context, point);
    EXPECT_EQ(point[0], 1.0f);
    EXPECT_EQ(point[1], 0.0f);
    EXPECT_EQ(point[2], 2.5f);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_getglobal(L, "rgb");
    lua_pushnumber(L, 99);  // the table is now at -2
    FLOAT32 color[4] = {-1, -1, -1, -1};
    // The position counts from the top as it is at the call. Elements pushed while reading must
    // not shift it to another slot.
    lua_table_to_rgba(context, color, -2);
    EXPECT_EQ(color[0], 0.5f);
    EXPECT_EQ(color[1], 0.0f);
    EXPECT_EQ(color[2], 1.0f);
    EXPECT_EQ(color[3], 0.0f);  // no alpha
    // Both tables and the 99 are still there, so the reader removed what it pushed and nothing
    // else.
    EXPECT_EQ(lua_gettop(L), 3);
    lua_settop(L, 0);

    ASSERT_EQ(lua_run(L, "normals = { 1, 2, 3, 4, 5, 6 }"), "");
    lua_getglobal(L, "normals");
    // Room for 2 normals, each written 3 times with 3 numbers: 2 * 3 * 3 = 18.
    FLOAT32 out[18];
    // The last argument counts normals, not numbers. The copies of one normal stand together: (1,
    // 2, 3) three times, then (4, 5, 6) three times.
    lua_table_to_normals_x3(context, out, 2);
    const FLOAT32 expected[18] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6};
    for (int i = 0; i < 18; i++)
        EXPECT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
}
