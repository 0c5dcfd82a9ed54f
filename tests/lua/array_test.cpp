// Typed arrays of qvk.array: the element conversions by indexing and by
// set and fill, the bounds of every function, resize and free, and the
// float-array check that the drawing and shading bindings use.
#include <string>

#include "lua/lua_array.h"
#include "lua_tables_fixture.h"

namespace {

// Lengths are read with Lua's # operator and elements are numbered from 1, so new_int8(4)[4] is
// the last element. A count of 0 or below gives an empty array and no error. Each kind has its own
// metatable in the Lua registry, which is how the uint16 row tells the kind of an array.
TEST_F(lua_tables_test, ArrayConstructorsMakeZeroedArraysOfEachKind)
{
    const lua_expect_row rows[] = {
        {"#qvk.array.new_fp32(3)", "3"},
        {"qvk.array.new_int8(4)[4]", "0"},
        {"qvk.array.new_fp64(2)[1]", "0"},
        {"getmetatable(qvk.array.new_uint16(1)) == debug.getregistry().array_uint16", "true"},
        {"#qvk.array.new_int32(0)", "0"},
        {"#qvk.array.new_int32(-5)", "0"},
    };
    for (const lua_expect_row& row : rows)
        EXPECT_EQ(eval(row.code), row.want) << row.code;
    // A count that is not a number raises, unlike an element written as 'x', which
    // ArrayConversions shows stored as 0.
    EXPECT_TRUE(text_has(error_of("qvk.array.new_fp32('x')"), "number expected"));
}

// Counts are read in full, never cut to 32 bits first: one past what an
// array holds is refused with the count, not made into a small array.
TEST_F(lua_tables_test, ArrayCountsPast32BitsAreRefused)
{
    // The low 32 bits of 2^32 + 3 are 3, so a cut count would quietly give a three-element array.
    // 2^31 is the first count past the limit of 2147483647. For 1e300 and NaN only the tail of the
    // message is checked, not the count printed.
    const lua_expect_row rows[] = {
        {"qvk.array.new_fp32(2^32 + 3)", "qvklua::n_array::new: count 4294967299 is more than an array holds"},
        {"qvk.array.new_uint8(2^31)", "count 2147483648 is more than an array holds (2147483647 elements)"},
        {"qvk.array.new_int16(1e300)", "is more than an array holds"},
        {"qvk.array.new_int8(0/0)", "is more than an array holds"},
        {"local a = qvk.array.new_uint8(4) a:resize(2^32 + 3)",
         "qvklua::n_array::resize: count 4294967299 is more than an array holds"},
    };
    for (const lua_expect_row& row : rows)
        EXPECT_TRUE(text_has(error_of(row.code), row.want)) << row.code << " -> " << error_of(row.code);
    // The array resized past what fits keeps its elements.
    EXPECT_EQ(eval("(function() local a = qvk.array.new_uint8(4) pcall(a.resize, a, 2^32 + 3) return #a end)()"),
              "4");
    // Only the upper end is refused: a negative count past 32 bits still gives an empty array, as
    // -5 does.
    EXPECT_EQ(eval("#qvk.array.new_int32(-2^40)"), "0");
}

// The two ways of writing differ in precision. Values written by index come out as if passed
// through a 32-bit float: 4294967295 rounds up to 2^32 and wraps to 0 in a uint32, and 0.1 loses
// digits even in an fp64 array. Values given to set keep their full double value.
TEST_F(lua_tables_test, ArrayConversions)
{
    // Integers wrap to the element's width: 200 - 256 = -56, 300 - 256 = 44, 40000 - 65536 =
    // -25536. On reading, the key '2' counts as a number, 2.7 is cut to 2, and an index outside
    // the array gives nil.
    const lua_expect_row rows[] = {
        {"(function() local a = qvk.array.new_int8(1) a[1] = 200 return a[1] end)()", "-56"},
        {"(function() local a = qvk.array.new_int8(1) a:set(1, 200) return a[1] end)()", "-56"},
        {"(function() local a = qvk.array.new_int8(1) a[1] = 300 return a[1] end)()", "44"},
        {"(function() local a = qvk.array.new_uint8(1) a[1] = 256 return a[1] end)()", "0"},
        {"(function() local a = qvk.array.new_uint8(1) a[1] = -1 return a[1] end)()", "255"},
        {"(function() local a = qvk.array.new_int16(1) a[1] = 40000 return a[1] end)()", "-25536"},
        {"(function() local a = qvk.array.new_uint32(1) a[1] = 4294967295 return a[1] end)()", "0"},
        {"(function() local a = qvk.array.new_uint32(1) a:set(1, 4294967295) return a[1] end)()", "4294967295"},
        {"(function() local a = qvk.array.new_fp64(1) a[1] = 0.1 return string.format('%.17g', a[1]) end)()",
         "0.10000000149011612"},
        {"(function() local a = qvk.array.new_fp64(1) a:set(1, 0.1) return a[1] == 0.1 end)()", "true"},
        {"(function() local a = qvk.array.new_int32(1) a[1] = 'x' return a[1] end)()", "0"},
        {"(function() local a = qvk.array.new_fp32(3) a[2] = 5 return a['2'] .. ',' .. a[2.7] end)()", "5,5"},
        {"(function() local a = qvk.array.new_fp32(3) return tostring(a[4]) .. tostring(a[-1]) end)()", "nilnil"},
        {"type(qvk.array.new_fp32(1).fill)", "function"},
    };
    for (const lua_expect_row& row : rows)
        EXPECT_EQ(eval(row.code), row.want) << row.code;
}

// set takes a first index and then values, and drops those that fall outside: set(0, 7, 8) loses
// the 7 and puts 8 in element 1. fill takes a value, a first and a last index, clamps both to the
// array, runs to the end when the last is left out, and writes nothing when the range is reversed.
TEST_F(lua_tables_test, ArraySetFillResizeFree)
{
    // Results are joined as text, so "605" reads as a[2] = 6 kept by the resize, a[5] = 0 newly
    // added, and length 5. A freed array acts as an empty one, and freeing it again is allowed.
    const lua_expect_row rows[] = {
        {"(function() local a = qvk.array.new_int32(4) a:set(3, 1, 2, 3, 4, 5) return a[3] .. a[4] end)()", "12"},
        {"(function() local a = qvk.array.new_int32(4) a:set(5, 1) a:set(0, 7, 8) return a[1] .. a[4] end)()",
         "80"},
        {"(function() local a = qvk.array.new_int32(10) a:fill(7, 0, 20) return a[1] + a[10] end)()", "14"},
        {"(function() local a = qvk.array.new_int32(10) a:fill(7, 4, 2) return a[3] + a[4] end)()", "0"},
        {"(function() local a = qvk.array.new_int32(10) a:fill(7, 3) return a[2] .. a[3] .. a[10] end)()", "077"},
        {"(function() local a = qvk.array.new_int32(3) a:fill(9) a:clear() return a[2] end)()", "0"},
        {"(function() local a = qvk.array.new_int32(2) a[2] = 6 a:resize(5) return a[2] .. a[5] .. #a end)()",
         "605"},
        {"(function() local a = qvk.array.new_int32(2) a:resize(0) return #a .. tostring(a[1]) end)()", "0nil"},
        {"(function() local a = qvk.array.new_int32(2) a:free() a:free() return #a .. tostring(a[1]) end)()",
         "0nil"},
    };
    for (const lua_expect_row& row : rows)
        EXPECT_EQ(eval(row.code), row.want) << row.code;
}

// Argument counts and positions include the array passed by the colon call: a:set(1) has 2
// arguments, and the 'abc' of a:resize is at position 2. Writing outside the array raises, where
// set and fill skip such elements.
TEST_F(lua_tables_test, ArrayErrors)
{
    const lua_expect_row rows[] = {
        {"local a = qvk.array.new_fp32(3) return a.foo", "array: got index \"foo\" can't find this"},
        {"local a = qvk.array.new_fp32(3) return a[0]", "number expected"},
        {"local a = qvk.array.new_fp32(3) a[0] = 1", "array: got index 0 "},
        {"local a = qvk.array.new_fp32(3) a[4] = 1", "array: got index 4 with an array of size 3"},
        {"local a = qvk.array.new_fp32(3) a:free() a[1] = 1", "array: got index 1 with an array of size 0"},
        {"local a = qvk.array.new_fp32(3) a:set(1)", "not enough arguments : 2 instead of 3 at least."},
        {"local a = qvk.array.new_fp32(3) a:resize()", "not enough arguments : 1 instead of 2 at least."},
        {"local a = qvk.array.new_fp32(3) a:resize('abc')", "at position 2 no number but a String"},
        {"local a = qvk.array.new_fp32(3) a:fill()", "not enough arguments : 1 instead of 2 at least."},
        {"local a = qvk.array.new_fp32(3) a:fill(1, 2, 3, 4)", "too many arguments : 5 instead of 4."},
        {"local a = qvk.array.new_fp32(3) getmetatable(a).fill(io.stdout, 1)", "not an array"},
        {"local a = qvk.array.new_fp32(3) getmetatable(a).__len(5)", "userdata expected"},
    };
    for (const lua_expect_row& row : rows) {
        // Kept in a variable so that the failure message shows the very text that was checked,
        // without running the code again.
        const std::string error = error_of(row.code);
        EXPECT_TRUE(text_has(error, row.want)) << row.code << " gave: " << error;
    }
}

// Lets a script reach the C++ check: it returns the last element, which shows both the pointer and
// the count to be right, or -1 for an empty array.
int check_fp32(lua_State* L)
{
    INT32 count = -1;
    FLOAT32* data = lua_array_check_fp32(L, 1, &count);
    lua_pushnumber(L, count > 0 ? data[count - 1] : -1);
    return 1;
}

TEST_F(lua_tables_test, FloatArrayCheckOfOtherBindings)
{
    lua_register(L, "check_fp32", check_fp32);
    // 3.5 is exact in a 32-bit float, so it comes back unchanged. It is read as data[1], which
    // needs the count to be 2 elements, not a number of bytes.
    EXPECT_EQ(eval("check_fp32((function() local a = qvk.array.new_fp32(2) a[2] = 3.5 return a end)())"), "3.5");
    // An array of another element kind is refused, not converted, and a plain number fails earlier
    // as no userdata at all.
    EXPECT_TRUE(text_has(error_of("check_fp32(qvk.array.new_fp64(2))"), "array: got array with the wrong kind of data"));
    EXPECT_TRUE(text_has(error_of("check_fp32(3)"), "userdata expected"));
}

}  // namespace
