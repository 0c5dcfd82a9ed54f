// The global table param: addressing by reference and by object and name,
// references and type queries, value conversions and clamping, limits,
// default, initial value, save flag and comment, with their errors.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/print_probe.h"
#include "lua_tables_fixture.h"

namespace {

using lua_tables::c_lua_probe;

TEST_F(lua_tables_test, ParamTableHoldsItsFunctions)
{
    EXPECT_EQ(lua_number(L, "local n = 0 for k, v in pairs(param) do n = n + 1 end return n"), 54);
    EXPECT_EQ(eval("type(param.set_real_8)"), "function");
    EXPECT_EQ(eval("qvk.param"), "nil");
}

TEST_F(lua_tables_test, SetConvertsAndClamps)
{
    const lua_expect_row rows[] = {
        {"param.set(A, 'count', 5.7) return param.get(A, 'count')", "5"},
        {"param.set(A, 'count', 12) return param.get(A, 'count')", "10"},
        {"param.set(A, 'count', 0/0) return param.get(A, 'count')", "0"},
        {"param.set(A, 'count', -3) return param.get(A, 'count')", "0"},
        {"param.set(A, 'count', '7') return param.get(A, 'count')", "7"},
        {"param.set(A, 'count', nil) return param.get(A, 'count')", "7"},
        {"pcall(param.set, A, 'count', '7x') return param.get(A, 'count')", "7"},
        {"param.set(A, 'ratio', true) return param.get(A, 'ratio')", "1"},
        {"param.set(A, 'ratio', false) return param.get(A, 'ratio')", "0"},
        {"param.set(A, 'ratio', 0.75) return param.get(A, 'ratio')", "0.75"},
        {"param.set(A, 'on', 0.6) return param.get(A, 'on')", "1"},
        {"param.set(A, 'on', 0/0) return param.get(A, 'on')", "0"},
        {"param.set(A, 'mode', 'ON') return param.get(A, 'mode')", "1"},
        {"pcall(param.set, A, 'mode', {}) return param.get(A, 'mode')", "1"},
        {"param.set(A, 'mode', 5) return param.get(A, 'mode')", "2"},
        // A text that names no value is refused: the row keeps its value.
        {"pcall(param.set, A, 'mode', 'PURPLE') return param.get(A, 'mode')", "2"},
        {"param.set(A, 'mode', 'on') pcall(param.set, A, 'mode', 'PURPLE') return param.get(A, 'mode')", "1"},
        // A number given as text is a number still.
        {"param.set(A, 'mode', '2') return param.get(A, 'mode')", "2"},
        {"param.set(A, 'mode', ' 0 ') return param.get(A, 'mode')", "0"},
        {"param.set(A, 'title', 42) return param.get(A, 'title')", "42"},
        {"param.set(A, 'title', true) return param.get(A, 'title')", ""},
        {"param.set(A, 'signed', -3) return param.get_int32(A, 'signed')", "-3"},
        {"return param.get_uint32(A, 'signed')", "4294967293"},
        {"param.set(A, 'big', 100) return param.get_str(A, 'big')", "100."},
        {"param.set(A, 'big', 0.25) return param.get_str(A, 'big')", "0.25"},
        {"param.set(A, 'title', 'abc') return param.get_str_upper(A, 'title')", "ABC"},
        {"param.set(A, 'title', 'AbC') return param.get_str_lower(A, 'title')", "abc"},
        {"param.set(A, 'big', 0.49) return param.get_bool(A, 'big')", "false"},
        {"param.set(A, 'big', 0.5) return param.get_bool(A, 'big')", "true"},
        {"param.set(A, 'on', true) return param.get(A, 'on')", "1"},
        {"param.set(A, 'mask', 4294967295) return param.get(A, 'mask')", "4294967295"},
        {"return param.get_int32(A, 'mask')", "-1"},
    };
    for (const lua_expect_row& row : rows)
        EXPECT_EQ(lua_text(L, std::string("return tostring((function() ") + row.code + " end)())"), row.want)
            << row.code;
    // The stored values themselves.
    EXPECT_EQ(a->signed_value, -3);
    EXPECT_EQ(a->mask, 4294967295u);
}

TEST_F(lua_tables_test, TypeQueries)
{
    const lua_expect_row rows[] = {
        {"param.get_type(A, 'clock')", "timeCode"},
        {"param.get_type(A, 'count')", "int32"},
        {"param.get_type(A, 'title')", "string"},
        {"param.is_type_number(A, 'clock')", "true"},
        {"param.is_type_number(A, 'mode')", "true"},
        {"param.is_type_number(A, 'title')", "false"},
        {"param.is_type_real(A, 'big')", "true"},
        {"param.is_type_real(A, 'count')", "false"},
        {"param.is_type_bool(A, 'on')", "true"},
        {"param.is_type_text(A, 'title')", "true"},
        {"param.get_name(A, 'SPEED')", "Speed"},
        {"param.get_name(A, 'speed')", "Speed"},
        {"param.get_index(A, 'count')", "0"},
        {"param.get_index(A, 'ratio')", "1"},
        {"param.get_nb(A)", "12"},
        {"#param.get_names(A)", "12"},
        {"table.concat(param.get_names(A), ' ', 1, 2) .. ' ' .. param.get_names(A)[12]", "count ratio signed"},
        {"param.get_index_no_error(A, 'speed ')", "nil"},
        {"param.get_index_no_error(A, 'count\\0')", "nil"},
        {"param.get_ref_no_error(A, 'nope')", "nil"},
    };
    for (const lua_expect_row& row : rows)
        EXPECT_EQ(eval(row.code), row.want) << row.code;
}

TEST_F(lua_tables_test, ReferencesResolveAndExpire)
{
    const double ref = lua_number(L, "return param.get_ref(A, 'count')");
    EXPECT_EQ(static_cast<UINT32>(ref) >> 24, 2u);
    EXPECT_EQ(lua_number(L, "return param.get_ref(A, 'COUNT')"), ref);
    lua_pushnumber(L, ref);
    lua_setglobal(L, "R");
    EXPECT_EQ(eval("param.is_ref(R)"), "true");
    EXPECT_EQ(error_of("param.set(R, 3)"), "");
    EXPECT_EQ(a->count, 3);
    EXPECT_EQ(eval("param.get_obj(R) == A"), "true");
    EXPECT_EQ(eval("param.get_obj_attached(R)"), "nil");
    {
        print_probe probe;
        EXPECT_EQ(eval("param.is_ref(0)"), "false");
        EXPECT_TRUE(probe.has("0 is not a param ref")) << "lines: " << probe.lines().size();
    }
    {
        // A number past 32 bits is named as given (in hexadecimal), never by
        // its low bits.
        lua_error_flood_reset();
        print_probe probe;
        EXPECT_EQ(eval("param.is_ref(2^32 + 0x2000001)"), "false");
        EXPECT_TRUE(probe.has("102000001 is not a param ref"));
    }
    {
        // Another call from the same script place: a new case of its own.
        lua_error_flood_reset();
        print_probe probe;
        EXPECT_EQ(eval("param.is_ref('33554433')"), "false");
        EXPECT_TRUE(probe.has("param ref should be a number"));
    }
    {
        print_probe probe;
        EXPECT_EQ(eval("param.is_ref_no_error(0)"), "false");
        EXPECT_FALSE(probe.has("not a param ref"));
    }
    // The object goes: the number is refused from then on.
    delete a;
    a = nullptr;
    EXPECT_EQ(eval("param.is_ref_no_error(R)"), "false");
    EXPECT_TRUE(text_has(error_of("param.get(R)"), "param ref is invalid, the param was deleted")) << error_of("param.get(R)");
}

TEST_F(lua_tables_test, ParamErrors)
{
    const lua_expect_row rows[] = {
        {"param.get_type()", "0 arguments instead of 1 or 2."},
        {"param.set(A)", "1 arguments instead of 2 or 3."},
        {"param.get(nil)", "param ref is nil"},
        {"param.get(0)", "ref 0x0 -> param ref should not be 0"},
        {"param.get(A)", "this a object ref not an param ref as expected"},
        {"param.get(0x2000000)", "bigger than number of param ref"},
        // A number past 32 bits is named as given, never by its low bits.
        {"param.get(2^40)", "ref 0x10000000000 -> this is not a valid ref"},
        {"param.set_real(2^32 + 0x2000001, 1)", "ref 0x102000001 -> this is not a valid ref"},
        {"param.get(A, 'nope')", "at position 1 can't find param nope in object"},
        // A name holding a NUL byte is no parameter's.
        {"param.get(A, 'count\\0')", "at position 1 can't find param count in object"},
        {"param.get_ref(A, 'count\\0x')", "can't find param count in object"},
        {"param.get(A, nil)", "at position 2 nil where string needed"},
        {"param.get(A, true)", "at position 2"},
        {"param.get_ref(A, 'nope')", "can't find param nope in object"},
        {"param.get_ref(A, nil)", "at position 2 nil where string needed"},
        {"param.get_index_no_error('nobody', 'count')", "can't find object with ref or name \"nobody\""},
        {"param.is_ref()", "not the right arguments number : 0 instead of 1."},
        {"param.set(A, 'title', nil)", "at position 3 nil where string needed"},
        {"param.set(A, 'count', 'abc')", "the text \"abc\" is no number for param count of object"},
        {"param.set(A, 'ratio', {1})", "a Table is no number for param ratio of object"},
        {"param.set(A, 'mode', print)", "a Function is no number for param mode of object"},
        {"param.set(A, 'mode', 'PURPLE')", "the text \"PURPLE\" names no value of param mode of object probe_a"},
        {"param.set(A, 'mode', '')", "the text \"\" names no value of param mode of object probe_a"},
        {"param.set(A, 'count', 'abc')", "the text \"abc\" is no number for param count of object probe_a"},
        {"param.set_comment(1, 2, 3, 4)", "4 arguments instead of 1 or 2 or 3."},
        {"param.set_comment(nil)", "param ref is nil"},
        {"param.set_comment(A)", "at position 2 nil where string needed"},
    };
    for (const lua_expect_row& row : rows) {
        const std::string error = error_of(row.code);
        EXPECT_TRUE(text_has(error, row.want)) << row.code << " gave: " << error;
    }
}

TEST_F(lua_tables_test, ARefusalNamesAnObjectWithoutANameByItsClassAndNumber)
{
    auto* c = new lua_tables::c_lua_probe();
    set_global_ref("C", c);
    c->mode = 1;
    const std::string number = std::to_string(c->_id & OBJ_INDEX_MASK);
    print_probe probe;
    const std::string count = error_of("param.set(C, 'count', 'abc')");
    EXPECT_TRUE(text_has(count, "the text \"abc\" is no number for param count of object Lua Probe (" + number + ")"))
        << count;
    const std::string mode = error_of("param.set(C, 'mode', 'PURPLE')");
    EXPECT_TRUE(text_has(mode, "the text \"PURPLE\" names no value of param mode of object Lua Probe (" + number + ")"))
        << mode;
    EXPECT_EQ(c->mode, 1u);
    // The script is told; no file's report and no box.
    EXPECT_FALSE(probe.has("don't recognize"));
    delete c;
}

TEST_F(lua_tables_test, SetRealAndGetRealFamilies)
{
    EXPECT_EQ(error_of("R = param.get_ref(A, 'count') param.set_real_2(R, 4, 1.5)"), "");
    EXPECT_EQ(a->count, 4);
    EXPECT_EQ(a->ratio, 1.5f);
    const std::string error = error_of("param.set_real_2(R, 1)");
    EXPECT_TRUE(text_has(error, "no number at position 3 but a None")) << error;
    EXPECT_EQ(a->count, 1);  // the first value stays written
    EXPECT_EQ(error_of("param.set_real(R, nil)"), "");
    EXPECT_EQ(a->count, 1);
    EXPECT_TRUE(text_has(error_of("param.set_real(R, '0')"), "no number at position 2 but a String"));
    EXPECT_EQ(lua_text(L, "return table.concat({param.get_real_3(R)}, ',')"), "1,1.5,0");
    // Never past the last parameter: the last one has nothing after it.
    EXPECT_EQ(lua_number(L, "return select('#', param.get_real_8(A, 'signed'))"), 1);
    EXPECT_EQ(error_of("param.set_real_8(param.get_ref(A, 'signed'), 2, 3, 4)"), "");
    EXPECT_EQ(a->signed_value, 2);
}

TEST_F(lua_tables_test, FlipAndLockedWrites)
{
    EXPECT_EQ(eval("param.flip(A, 'on')"), "true");
    EXPECT_TRUE(a->on);
    a->fixed = true;  // locked: only the object writes it
    print_probe probe;
    EXPECT_EQ(eval("param.flip(A, 'fixed')"), "false");
    EXPECT_TRUE(a->fixed);
    EXPECT_TRUE(probe.has("is locked, will not change it"));
}

TEST_F(lua_tables_test, DescriptionIsPerObjectOnceChanged)
{
    EXPECT_EQ(error_of("param.set_def(A, 'count', 7)"), "");
    EXPECT_EQ(eval("param.get_def(A, 'count')"), "7");
    EXPECT_EQ(eval("param.get_def(B, 'count')"), "0");
    EXPECT_EQ(error_of("param.set_ina(A, 'big', 0.25)"), "");
    EXPECT_EQ(eval("param.get_ina(A, 'big')"), "0.25");
    EXPECT_EQ(eval("param.get_max(A, 'big')"), "1000");
    // Limits apply at the next write only.
    a->count = 8;
    EXPECT_EQ(error_of("param.set_max(A, 'count', 5)"), "");
    EXPECT_EQ(a->count, 8);
    EXPECT_EQ(error_of("param.set(A, 'count', 9)"), "");
    EXPECT_EQ(a->count, 5);
    // The same value, or NaN, takes no private copy.
    c_param* ratio = b->_params.get_param(1);
    EXPECT_EQ(error_of("param.set_min(B, 'ratio', 0.5) param.set_min(B, 'ratio', 0/0)"), "");
    EXPECT_FALSE(ratio->flags & PARAM_OWN_DATA);
    const lua_expect_row rows[] = {
        {"(function() param.set_save(A, 'big', false) return param.is_save(A, 'big') end)()", "false"},
        {"(function() param.set_save(A, 'big', 0.0001) return param.is_save(A, 'big') end)()", "true"},
        {"(function() param.set_save(A, 'big', nil) return param.is_save(A, 'big') end)()", "false"},
        {"param.is_save(B, 'big')", "true"},
    };
    for (const lua_expect_row& row : rows)
        EXPECT_EQ(eval(row.code), row.want) << row.code;
}

TEST_F(lua_tables_test, Comments)
{
    EXPECT_EQ(eval("param.get_comment(A, 'count')"), "");
    EXPECT_EQ(error_of("param.set_comment(A, 'count', 'a\\tb\\nc')"), "");
    EXPECT_EQ(eval("param.get_comment(A, 'count')"), "abc");
    EXPECT_EQ(error_of("R = param.get_ref(A, 'count') param.set_comment(R, 12)"), "");
    EXPECT_EQ(eval("param.get_comment(R)"), "12");
    EXPECT_EQ(error_of("param.set_comment(R)"), "");
    EXPECT_EQ(eval("param.get_comment(R)"), "");
}

}  // namespace

namespace {

// Lookups by object and name are remembered: the same names again on two
// objects, other case forms, names made afresh after a garbage collection
// (a new string may take a freed one's address), and a new object in place
// of a deleted one always give the right parameter.
TEST_F(lua_tables_test, RepeatedLookupsByNameFollowTheObjectAndTheName)
{
    a->ratio = 0.5f;
    b->ratio = 1.5f;
    a->count = 3;
    b->count = 9;
    EXPECT_EQ(lua_text(L, "local t = {} for i = 1, 3 do "
                          "t[#t + 1] = param.get_real(A, 'ratio') t[#t + 1] = param.get_real(B, 'ratio') "
                          "t[#t + 1] = param.get_real(A, 'COUNT') t[#t + 1] = param.get_real(B, 'count') "
                          "end return table.concat(t, ',')"),
              "0.5,1.5,3,9,0.5,1.5,3,9,0.5,1.5,3,9");
    EXPECT_EQ(lua_text(L, "local t = {} for i = 1, 40 do "
                          "local name = (i % 2 == 0) and ('ra' .. 'tio') or ('co' .. 'unt') "
                          "t[#t + 1] = param.get_real(A, name) name = nil collectgarbage() end "
                          "return table.concat(t, ',', 1, 4)"),
              "3,0.5,3,0.5");
    EXPECT_EQ(lua_number(L, "local s = 0 for i = 1, 40 do local name = (i % 2 == 0) and ('ra' .. 'tio') "
                            "or ('co' .. 'unt') s = s + param.get_real(A, name) collectgarbage() end return s"),
              20 * 3 + 20 * 0.5);
    delete a;
    a = new lua_tables::c_lua_probe();
    a->ratio = 1.25f;
    set_global_ref("A", a);
    EXPECT_EQ(lua_number(L, "return param.get_real(A, 'ratio')"), 1.25);
    EXPECT_TRUE(text_has(error_of("param.get_real(A, 'rati')"), "can't find param rati"));
}

// A remembered name whose object's array was rebuilt at another address:
// the old address may fall between two parameters of the new array (the
// row sweep met it with a module made where a deleted one had been), and
// it must send the lookup to the search, not read half of each.
TEST_F(lua_tables_test, ARememberedNameSurvivesTheArrayMovedByPartOfAParameter)
{
    a->ratio = 0.5f;
    a->count = 3;
    c_params& params = a->_params;
    c_param* const own = params.data;
    const size_t bytes = sizeof(c_param) * (static_cast<size_t>(params.nb) + 1);
    // The array in a block of the test's, then moved within it by half a
    // parameter: the address remembered at the first place is now inside
    // the array but on no parameter's start.
    alignas(c_param) std::byte block[sizeof(c_param) * 64];
    ASSERT_LE(bytes + sizeof(c_param) / 2, sizeof block);
    std::memcpy(block, own, bytes);
    params.data = reinterpret_cast<c_param*>(block);
    EXPECT_EQ(lua_number(L, "local s = 0 for i = 1, 3 do s = s + param.get_real(A, 'ratio') end return s"), 1.5);
    std::memset(block, 0x0f, sizeof block);
    std::memcpy(block + sizeof(c_param) / 2, own, bytes);
    params.data = reinterpret_cast<c_param*>(block + sizeof(c_param) / 2);
    EXPECT_EQ(lua_number(L, "return param.get_real(A, 'ratio')"), 0.5);
    EXPECT_EQ(lua_number(L, "return param.get_real(A, 'count')"), 3);
    params.data = own;
}

// The quick forms take only what the checked forms would take the same way:
// a remembered name after the object's parameters exchanged places, an
// object's reference written as text (a name, not a reference), a
// parameter's reference where an object's is expected and the reverse.
TEST_F(lua_tables_test, QuickLookupsFallBackToTheChecks)
{
    a->ratio = 0.5f;
    a->count = 3;
    EXPECT_EQ(lua_number(L, "local s = 0 for i = 1, 3 do s = s + param.get_real(A, 'ratio') end return s"), 1.5);
    // After an exchange the remembered names read what a fresh search finds.
    const char* const same = "return param.get_real(A, '%s') == param.get_real(param.get_ref(A, '%s')) and 1 or 0";
    for (int swaps = 0; swaps < 2; swaps++) {
        a->_params.swap_param(1, 2);
        for (const char* name : {"ratio", "count"}) {
            char code[160];
            std::snprintf(code, sizeof code, same, name, name);
            EXPECT_EQ(lua_number(L, code), 1) << name << " after " << swaps + 1 << " exchanges";
        }
    }
    EXPECT_EQ(lua_number(L, "return param.get_real(A, 'ratio')"), 0.5);
    const struct {
        const char* code;
        const char* error;
    } rows[] = {
        {"param.get_real(tostring(A), 'ratio')", "can't find object with ref or name"},
        {"param.get_real(param.get_ref(A, 'ratio'), 'ratio')", "this a param ref not an object ref as expected"},
        {"param.get_real(A)", "this a object ref not an param ref as expected"},
        {"param.get_real(A, {})", "a param name can't be a"},
        {"param.get_real(nil)", "param ref is nil"},
        {"param.get_real(A, 12)", "can't find param 12"},
    };
    for (const auto& row : rows)
        EXPECT_TRUE(text_has(error_of(row.code), row.error)) << row.code << ": " << error_of(row.code);
}

}  // namespace
