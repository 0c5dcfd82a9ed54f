// Parameter values: every type read, written, clamped, parsed and printed;
// the actions, the drag edit, the memory form and the text setters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/box.h"
#include "base/print_probe.h"
#include "object/param.h"
#include "object/param_focus.h"

namespace {

// A parameter with its own description and storage of every kind.
struct test_param {
    // The constructor points param.data at this member and param.value at one of the storages
    // below, so an object must stay where it was built: a memberwise copy would keep pointing into
    // the first one.
    c_param_data data;
    bool b = false;
    INT32 i = 0;
    UINT32 u = 0;
    FLOAT32 f = 0;
    double d = 0;
    o_str s;
    c_param param;

    // The limits come before the default and ina here, while set_numbers() takes def and ina
    // first. All four are FLOAT32, so a double parameter also gets limits of float precision.
    test_param(UINT32 type, FLOAT32 min, FLOAT32 max, const void* options = nullptr, FLOAT32 def = 0,
               FLOAT32 ina = 0, param_on_change_fn on_change = nullptr)
    {
        data.type = type;
        data.name.set("value");
        data.set_numbers(def, ina, min, max);
        data.options = options;
        data.on_change = on_change;
        param.data = &data;
        // The switch is on the kind, not the type, so several types share a storage: Symbolic,
        // Symbolic_zero, Class_branch and Bit32 use u, TimeCode uses f, and the text types use s.
        // The type may also carry extra bits such as PARAM_TYPE_TWO_NAMES.
        switch (param_type_kind(type)) {
        case param_kind::Bool: param.value = &b; break;
        case param_kind::Int32: param.value = &i; break;
        case param_kind::UInt32: param.value = &u; break;
        case param_kind::Fp32: param.value = &f; break;
        case param_kind::Double: param.value = &d; break;
        case param_kind::Str: param.value = &s; break;
        case param_kind::Unimplemented: param.value = &u; break;  // storage that is never used
        // Kinds that hold no value get a null pointer. The type table expects None, Group and
        // Group_closed to answer a write with ERR_LOCKED.
        default: param.value = nullptr; break;
        }
    }
    // The value as get_value_as_str() gives it; the result is empty when the type has no text to
    // show.
    std::string shown() const
    {
        o_str out;
        param.get_value_as_str(out);
        return out.c_str();
    }
};

// A class branch of two classes.
class test_branch : public c_param_class_branch {
public:
    INT32 get_nb() const override { return 2; }
    // The match ignores case, so "BETA" gives 1. An unknown text gives -1, which the caller has to
    // tell from a valid index.
    INT32 find_index(C_PCHAR text) const override
    {
        for (INT32 k = 0; k < 2; k++)
            if (param_text_equal_no_case(names[k], text))
                return k;
        return -1;
    }
    // An index outside 0..1 gives null instead of a read past names; a stored class value of 5 is
    // then displayed as "Huh?".
    C_PCHAR get_label(INT32 index) const override { return index >= 0 && index < 2 ? names[index] : nullptr; }
    C_PCHAR get_name(INT32 index) const override { return get_label(index); }

private:
    const char* names[2] = {"alpha", "beta"};
};

// The names of a Symbolic_negative stand for -1, -2 and so on: "auto" is -1 and "off" is -2.
// Values from 0 up stay plain numbers.
const char* const names_negative[] = {"auto", "off"};
// The names of a Symbolic_zero start at 0 and go down: "none" is 0 and "all" is -1, held in
// unsigned storage as 0xFFFFFFFF.
const char* const names_zero[] = {"none", "all"};
// For a plain Symbolic the value is the index in the list: "blue" is 2.
const char* const names_colour[] = {"red", "green", "blue"};
// The order matters: set_to_ina() takes the first text and set_to_def() the second.
const char* const texts_string[] = {"ini", "def"};
test_branch branch;

// Shared by the tests that pass count_change as their callback, so each of them sets it to 0
// before it counts.
int change_count = 0;
void count_change(c_param*)
{
    change_count++;
}

// Given as a limit where clamping must not touch the value, and as the open upper end of a time
// code's range.
constexpr FLOAT32 BIG = std::numeric_limits<FLOAT32>::max();

}  // namespace

// ---------------------------------------------------------------------------
// The 24 types: parse, print, read, write with clamping.

struct type_case {
    // Has to equal the row's index in the table; the loop checks it.
    INT32 type;
    FLOAT32 min, max;
    const void* options;
    const char* text;  // given to set_value_from_str
    INT32 parse_rc;
    const char* shown;  // get_value_as_str after the parse
    // For Symbolic_zero this is the unsigned reading of the storage, so "all" reads as 4294967295
    // and not as -1.
    double as_double;   // get_value_as_double after the parse
    double write;       // given to set_value_num_from_double
    const char* shown_after_write;
    const char* message;  // a line printed during the case; "" when nothing is printed
};

TEST(ParamValueTypes, EveryTypeParsesPrintsReadsAndClamps)
{
    using namespace param_type;
    // A parameter without a value reports the same message as a locked one, so the None and group
    // rows look for the text of the lock.
    const char* const no_value = "is locked, will not change it";
    const char* const unimplemented = "unimplemented param type";
    // Rows stand in type order. The unimplemented integer widths return 0 from the parse although
    // they print a message and store nothing. In the UInt32 row "4000000000" is clamped to 1000,
    // and the later write of -5 ends at 0. The text types parse normally but refuse the numeric
    // write, so their text stays as parsed.
    const type_case cases[] = {
        {None, 0, 1, nullptr, "1", ERR_LOCKED, "", 0, 1, "", no_value},
        {Int8, 0, 10, nullptr, "5", 0, "", 0, 3, "", unimplemented},
        {UInt8, 0, 10, nullptr, "5", 0, "", 0, 3, "", unimplemented},
        {Int16, 0, 10, nullptr, "5", 0, "", 0, 3, "", unimplemented},
        {Uint16, 0, 10, nullptr, "5", 0, "", 0, 3, "", unimplemented},
        {Int32, -100, 100, nullptr, "12abc", 0, "12", 12, 500, "100", ""},
        {UInt32, 0, 1000, nullptr, "4000000000", 0, "1000", 1000, -5, "0", ""},
        {Int64, 0, 10, nullptr, "5", 0, "", 0, 3, "", unimplemented},
        {UInt64, 0, 10, nullptr, "5", 0, "", 0, 3, "", unimplemented},
        {Bool, 0, 1, nullptr, "On", 0, "ON", 1, 0.2, "OFF", ""},
        {Fp32, -10, 10, nullptr, "2.5", 0, "2.5", 2.5, 1.0, "1.", ""},
        {Double, 0, 1e30f, nullptr, "1e20", 0, "1.00000e+20", 1e20, -3, "0.", ""},
        {Symbolic_negative, -2, 10, names_negative, "off", 0, "off", -2, 5, "5", ""},
        {Symbolic_zero, -1, 10, names_zero, "ALL", 0, "all", 4294967295.0, 3, "3", ""},
        {Symbolic, 0, 2, names_colour, "Blue", 0, "blue", 2, 9, "blue", ""},
        {String, 0, 0, texts_string, "hello", 0, "hello", 0, 1, "hello", unimplemented},
        {File_name, 0, 0, texts_string, "maps/a.png", 0, "maps/a.png", 0, 1, "maps/a.png", unimplemented},
        {Dir_name, 0, 0, texts_string, "maps/", 0, "maps/", 0, 1, "maps/", unimplemented},
        {Reference, 0, 0, texts_string, "obj_3", 0, "obj_3", 0, 1, "obj_3", unimplemented},
        {Class_branch, 0, 1, &branch, "BETA", 0, "beta", 1, 7, "beta", ""},
        {Bit32, 0, 4294967295.0f, nullptr, "0xFFFF", 0, "0x0000FFFF", 65535, 16, "0x00000010", ""},
        {TimeCode, -1000, 1000, nullptr, "83.52", 0, " 01:23:13", (double)83.52f, -1, "-00:01:00", ""},
        {Group, 0, 3, nullptr, "1", ERR_LOCKED, "", 0, 1, "", no_value},
        {Group_closed, 0, 3, nullptr, "1", ERR_LOCKED, "", 0, 1, "", no_value},
    };
    // A type added without a row stops the test here, before the loop could read past the end of
    // the table.
    ASSERT_EQ(param_type::COUNT, (INT32)(sizeof cases / sizeof cases[0]));
    for (INT32 k = 0; k < param_type::COUNT; k++) {
        const type_case& c = cases[k];
        ASSERT_EQ(k, c.type);
        SCOPED_TRACE(param_type_name((UINT32)c.type));
        test_param tp((UINT32)c.type, c.min, c.max, c.options);
        // Made before the first call, so a line printed by the parse, by a read or by the write
        // all count for the row.
        print_probe probe;
        EXPECT_EQ(c.parse_rc, tp.param.set_value_from_str(c.text));
        EXPECT_EQ(c.shown, tp.shown());
        EXPECT_DOUBLE_EQ(c.as_double, tp.param.get_value_as_double());
        // This write goes through the limits too: 9 on the three colours ends at 2 and shows
        // "blue", and 7 on the class branch ends at 1 and shows "beta".
        tp.param.set_value_num_from_double(c.write);
        EXPECT_EQ(c.shown_after_write, tp.shown());
        if (*c.message)
            EXPECT_TRUE(probe.has(c.message));
        else
            EXPECT_TRUE(probe.quiet());
    }
}

// ---------------------------------------------------------------------------
// Getters by kind

struct read_case {
    // One stored number and what it must give through each getter.
    INT32 type;
    double stored;
    double as_double;
    FLOAT32 as_real;
    bool as_bool;
    INT32 as_int32;
    UINT32 as_uint32;
};

TEST(ParamValueRead, GettersConvertByKind)
{
    using namespace param_type;
    // The bool of an Fp32 isn't a test for zero: 0.7 is true, while 0.3 and -2.9 are false. A
    // Double of 0.5 is already true. The integer getters drop the fraction toward zero, so -2.9
    // gives -2, and as unsigned the same 32 bits give 0xFFFFFFFE.
    const read_case cases[] = {
        {Bool, 1, 1, 1, true, 1, 1},
        {Bool, 0, 0, 0, false, 0, 0},
        {Int32, -7, -7, -7, true, -7, 0xFFFFFFF9u},
        {UInt32, 4000000000.0, 4000000000.0, 4000000000.0f, true, (INT32)4000000000u, 4000000000u},
        {Fp32, 0.7, (double)0.7f, 0.7f, true, 0, 0},
        {Fp32, 0.3, (double)0.3f, 0.3f, false, 0, 0},
        {Fp32, -2.9, (double)-2.9f, -2.9f, false, -2, 0xFFFFFFFEu},
        {Double, 2.9, 2.9, 2.9f, true, 2, 2},
        {Double, 0.5, 0.5, 0.5f, true, 0, 0},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(std::string(param_type_name((UINT32)c.type)) + " " + std::to_string(c.stored));
        test_param tp((UINT32)c.type, -BIG, BIG);
        tp.b = c.stored != 0;
        tp.i = (INT32)c.stored;
        tp.u = (UINT32)c.stored;
        tp.f = (FLOAT32)c.stored;
        tp.d = c.stored;
        EXPECT_DOUBLE_EQ(c.as_double, tp.param.get_value_as_double());
        EXPECT_FLOAT_EQ(c.as_real, tp.param.get_value_as_real());
        EXPECT_EQ(c.as_bool, tp.param.get_value_as_bool());
        EXPECT_EQ(c.as_int32, tp.param.get_value_as_int32());
        EXPECT_EQ(c.as_uint32, tp.param.get_value_as_uint32());
    }
}

TEST(ParamValueRead, NoValueGivesZeroQuietly)
{
    // Reading a parameter without a value is silent, unlike writing one, which returns ERR_LOCKED
    // and prints.
    test_param tp(param_type::Fp32, 0, 1);
    tp.param.value = nullptr;
    print_probe probe;
    EXPECT_EQ(0.0, tp.param.get_value_as_double());
    EXPECT_FALSE(tp.param.get_value_as_bool());
    EXPECT_EQ(0, tp.param.get_value_as_int32());
    EXPECT_TRUE(probe.quiet());
}

TEST(ParamValueRead, TimeCodeRefusesIntegerGetters)
{
    // A time code is a float inside, so the real getter works; the two integer getters give 0 and
    // print the type's number, 21, its place in the type table.
    test_param tp(param_type::TimeCode, -BIG, BIG);
    tp.f = 12.5f;
    print_probe probe;
    EXPECT_EQ(0, tp.param.get_value_as_int32());
    EXPECT_EQ(0u, tp.param.get_value_as_uint32());
    EXPECT_TRUE(probe.has("c_param::get_value_as_int32() unsupported type 21"));
    EXPECT_TRUE(probe.has("c_param::get_value_as_uint32() unsupported type 21"));
    EXPECT_FLOAT_EQ(12.5f, tp.param.get_value_as_real());
}

TEST(ParamValueRead, UnimplementedKindIsReported)
{
    // The value pointer isn't null here, so the zero comes from the kind and is reported, in
    // contrast to the silent zero of a parameter without a value.
    test_param tp(param_type::Int64, 0, 1);
    print_probe probe;
    EXPECT_EQ(0.0, tp.param.get_value_as_double());
    EXPECT_TRUE(probe.has("c_param::get_value_as_double() param value(Int64) unimplemented param type"));
}

// ---------------------------------------------------------------------------
// Writes

TEST(ParamValueWrite, ClampingRule)
{
    EXPECT_EQ(0.0, param_clamp(-1, 0, 10));
    EXPECT_EQ(0.0, param_clamp(0, 0, 10));
    EXPECT_EQ(10.0, param_clamp(11, 0, 10));
    EXPECT_EQ(4.5, param_clamp(4.5, 0, 10));
    // A NaN ends at the lower limit, so a text such as "nan" can't put a NaN into a limited
    // parameter.
    EXPECT_EQ(0.0, param_clamp(std::nan(""), 0, 10));
}

TEST(ParamValueWrite, LockedParameterIsRefusedAndReported)
{
    test_param tp(param_type::Int32, 0, 100);
    tp.i = 7;
    tp.param.flags |= PARAM_LOCKED;
    print_probe probe;
    EXPECT_EQ(ERR_LOCKED, tp.param.set_value_num_from_double(50));
    EXPECT_EQ(ERR_LOCKED, tp.param.set_value_num_from_bool(true));
    EXPECT_EQ(ERR_LOCKED, tp.param.set_value_from_str("40"));
    // The three refused writes would have stored 50, 1 and 40; the old value proves that none of
    // them went through.
    EXPECT_EQ(7, tp.i);
    EXPECT_TRUE(probe.has("c_param::set_value_num_from_double() param value is locked, will not change it"));
    EXPECT_TRUE(probe.has("c_param::set_value_num_from_bool() param value is locked, will not change it"));
    EXPECT_TRUE(probe.has("c_param::set_value_from_str() param value is locked, will not change it"));
    // The static form takes the parameter as a pointer and answers null with its own code,
    // distinct from ERR_LOCKED.
    EXPECT_EQ(ERR_OBJ_NULL, c_param::set_value_from_str(nullptr, "1"));
}

TEST(ParamValueWrite, UnsignedKeepsTheLow32BitsAndHoldsTheTop)
{
    // Symbolic_zero stores named negative values in its unsigned storage.
    test_param named(param_type::Symbolic_zero, -3, 10, names_zero);
    // -1 lies inside -3..10, so it passes the clamp and its low 32 bits are stored.
    named.param.set_value_num_from_double(-1);
    EXPECT_EQ(0xFFFFFFFFu, named.u);
    // The float of 0xFFFFFFFF is 2^32: the largest value stays 0xFFFFFFFF.
    test_param wide(param_type::UInt32, 0, 4294967295.0f);
    // 5e9 is clamped to the float limit, which is 2^32, one more than a UINT32 can hold. Keeping
    // just the low 32 bits of that would give 0, so the top has to be held at 0xFFFFFFFF.
    wide.param.set_value_num_from_double(5e9);
    EXPECT_EQ(0xFFFFFFFFu, wide.u);
    // The text path meets the same limit: the largest value written as text must come back
    // unchanged.
    wide.param.set_value_from_str("4294967295");
    EXPECT_EQ(0xFFFFFFFFu, wide.u);
}

TEST(ParamValueWrite, FromBool)
{
    struct bool_case {
        INT32 type;
        FLOAT32 min, max;
        bool b;
        double expected;
    };
    // An integer takes 1 or 0 as it is, even below its minimum of 5. Fp32 and Double are clamped,
    // but to limits cut to whole numbers: with a minimum of 2.7, true is raised to 2, and with a
    // maximum of 0.5 it drops to 0.
    const bool_case cases[] = {
        {param_type::Bool, 0, 1, true, 1},
        {param_type::Int32, 5, 10, true, 1},  // no clamping for integers
        {param_type::UInt32, 5, 10, false, 0},
        {param_type::Fp32, 0.5f, 3, true, 1},
        {param_type::Fp32, 0.5f, 3, false, 0},  // min 0.5 truncated
        {param_type::Double, 2.7f, 3, true, 2},
        {param_type::Double, -2, 0.5f, true, 0},  // max 0.5 truncated
    };
    for (const bool_case& c : cases) {
        SCOPED_TRACE(param_type_name((UINT32)c.type));
        test_param tp((UINT32)c.type, c.min, c.max);
        EXPECT_EQ(QVK_OK, tp.param.set_value_num_from_bool(c.b));
        EXPECT_DOUBLE_EQ(c.expected, tp.param.get_value_as_double());
    }
}

// ---------------------------------------------------------------------------
// Text to value

TEST(ParamValueParse, BoolIsTrueOnlyForOn)
{
    // "On" counts in any letter case, but the whole text must match: "onx" is false, and so are
    // "1" and "true". A null text is read as false and isn't an error.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"On", true}, {"ON", true}, {"on", true}, {"1", false}, {"yes", false},
                 {"true", false}, {"", false}, {nullptr, false}, {"onx", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        test_param tp(param_type::Bool, 0, 1);
        // Starts at the opposite value, so a parse that wrote nothing would be noticed.
        tp.b = !c.expected;
        EXPECT_EQ(QVK_OK, tp.param.set_value_from_str(c.text));
        EXPECT_EQ(c.expected, tp.b);
    }
}

TEST(ParamValueParse, NumbersFromText)
{
    struct parse_case {
        INT32 type;
        FLOAT32 min, max;
        const char* text;
        double expected;
    };
    // Reading stops at the first character that doesn't fit, and a text without digits counts as
    // 0; both are then clamped. "-1e3" is -1000 and ends at -10. "99999999999" is held at the
    // largest INT32 even though the limits are wider. "0x10" for a UInt32 stops at the x and gives
    // 0. A time code is read as plain seconds.
    const parse_case cases[] = {
        {param_type::Int32, -100, 100, "12abc", 12},
        {param_type::Int32, -100, 100, "abc", 0},
        {param_type::Int32, 5, 100, "abc", 5},  // 0 clamped to the limits
        {param_type::Int32, -100, 100, "  -42", -42},
        {param_type::Int32, -BIG, BIG, "99999999999", 2147483647.0},
        {param_type::UInt32, 0, 100000, "0x10", 0},  // only Bit32 reads hexadecimal
        {param_type::Bit32, 0, 4294967295.0f, "0x1F", 31},
        {param_type::Bit32, 0, 4294967295.0f, "255", 255},
        {param_type::Bit32, 0, 100, "0xFFFF", 100},
        {param_type::Fp32, -10, 10, "0.25xyz", 0.25},
        {param_type::Fp32, -10, 10, "-1e3", -10},
        {param_type::Double, 0, 1, "nan", 0},
        {param_type::TimeCode, -1000, 1000, "12.5", 12.5},
    };
    for (const parse_case& c : cases) {
        SCOPED_TRACE(std::string(param_type_name((UINT32)c.type)) + " " + c.text);
        test_param tp((UINT32)c.type, c.min, c.max);
        // The result is QVK_OK even for "abc", so a caller can't learn from it that the text held
        // no number.
        EXPECT_EQ(QVK_OK, tp.param.set_value_from_str(c.text));
        EXPECT_DOUBLE_EQ(c.expected, tp.param.get_value_as_double());
    }
}

TEST(ParamValueParse, Bit32FileFormReadsBack)
{
    // The printed form has a 0x and eight hexadecimal digits, so the parser must accept that
    // prefix or a saved value would read back as 0.
    test_param out(param_type::Bit32, 0, 4294967295.0f);
    out.u = 0xFFFF;
    std::string text = out.shown();
    EXPECT_EQ("0x0000FFFF", text);
    test_param in(param_type::Bit32, 0, 4294967295.0f);
    in.param.set_value_from_str(text.c_str());
    EXPECT_EQ(65535u, in.u);
}

TEST(ParamValueParse, SymbolicNames)
{
    struct symbolic_case {
        INT32 type;
        // Bits added to the type number; PARAM_TYPE_TWO_NAMES says that the list holds two names
        // for a value.
        UINT32 extra_bits;
        FLOAT32 min, max;
        const char* const* names;
        const char* text;
        INT32 expected;
    };
    // With two names the second set follows the first: for the values 0 and 1 it starts at entry
    // 2, so "h" matches "H" at entry 3 and gives 1, and "L" at entry 2 gives 0.
    static const char* const two_sets[] = {"low", "high", "L", "H"};
    static const char* const with_null[] = {nullptr, "on"};
    // Names match in any letter case. Symbolic_negative and Symbolic_zero also take a number, so
    // "7" and "4" are stored as they are. Without a name list "-1" is read as a number too.
    const symbolic_case cases[] = {
        {param_type::Symbolic_negative, 0, -2, 10, names_negative, "AUTO", -1},
        {param_type::Symbolic_negative, 0, -2, 10, names_negative, "7", 7},
        {param_type::Symbolic_negative, 0, -2, 10, nullptr, "-1", -1},
        {param_type::Symbolic_zero, 0, -1, 10, names_zero, "none", 0},
        {param_type::Symbolic_zero, 0, -1, 10, names_zero, "4", 4},
        {param_type::Symbolic, 0, 0, 1, two_sets, "high", 1},
        {param_type::Symbolic, PARAM_TYPE_TWO_NAMES, 0, 1, two_sets, "h", 1},
        {param_type::Symbolic, PARAM_TYPE_TWO_NAMES, 0, 1, two_sets, "L", 0},
        {param_type::Symbolic, 0, 0, 1, with_null, "", 0},  // a null name equals an empty text
    };
    for (const symbolic_case& c : cases) {
        SCOPED_TRACE(c.text);
        test_param tp((UINT32)c.type | c.extra_bits, c.min, c.max, c.names);
        print_probe probe;
        tp.param.set_value_from_str(c.text);
        EXPECT_EQ(c.expected, tp.param.get_value_as_int32());
        // A number given to a type that mixes names and numbers isn't an unknown name, so nothing
        // may be printed.
        EXPECT_TRUE(probe.quiet());
    }
}

TEST(ParamValueParse, UnknownSymbolicNameIsReportedAndReadAsNumber)
{
    // The boxes already shown are remembered across tests. Without this reset an earlier box for
    // the same row and text would suppress the second line counted below.
    param_name_boxes_reset();
    test_param tp(param_type::Symbolic, 0, 2, names_colour);
    tp.data.name.set("colour");
    // Starts at 2 so that the fall to 0, the number read from "purple", can be seen.
    tp.u = 2;
    print_probe probe;
    EXPECT_EQ(QVK_OK, tp.param.set_value_from_str("purple"));
    EXPECT_EQ(0u, tp.u);
    // Printed once as an error and once more with the box.
    EXPECT_EQ(2, probe.count("Param symbolic \"colour\" don't recognize purple as value"));
    EXPECT_FALSE(probe.has("In Object"));

    // A class branch follows the same rule with a message of its own; "gamma" has no number in it
    // either, so the value ends at 0.
    test_param cb(param_type::Class_branch, 0, 1, &branch);
    cb.data.name.set("kind");
    print_probe probe2;
    cb.param.set_value_from_str("gamma");
    EXPECT_EQ(0u, cb.u);
    EXPECT_TRUE(probe2.has("Param Class Branch \"kind\" don't recognize gamma as value"));
}

namespace {
// Counted by the hook below, which stands in box_before_show while the test on repeated names
// runs.
int boxes_shown = 0;
void count_box()
{
    boxes_shown++;
}
}  // namespace

TEST(ParamValueParse, AnUnknownNameShowsItsBoxOncePerRowAndText)
{
    param_name_boxes_reset();
    // The hook is global, so the old one is kept and put back at the end; otherwise later tests
    // would go on calling count_box.
    void (*before)() = box_before_show;
    box_before_show = count_box;
    boxes_shown = 0;
    test_param tp(param_type::Symbolic, 0, 2, names_colour);
    tp.data.name.set("colour");
    // Has the same names but another row name, so the same unknown text must show a box of its
    // own.
    test_param other(param_type::Symbolic, 0, 2, names_colour);
    other.data.name.set("shade");
    // Five parses of one text on one row give a single box; a file with the same bad name many
    // times would otherwise stop the user again and again.
    for (int i = 0; i < 5; i++)
        tp.param.set_value_from_str("purple");
    EXPECT_EQ(1, boxes_shown);
    tp.param.set_value_from_str("mauve");
    EXPECT_EQ(2, boxes_shown);
    other.param.set_value_from_str("purple");
    EXPECT_EQ(3, boxes_shown);
    // A name it knows shows none.
    tp.param.set_value_from_str(names_colour[1]);
    EXPECT_EQ(3, boxes_shown);
    box_before_show = before;
    // Forgets the texts seen here, so they don't suppress boxes in the tests that follow.
    param_name_boxes_reset();
}

TEST(ParamValueParse, ValueOfNameTellsANameFromOtherText)
{
    test_param tp(param_type::Symbolic, 0, 2, names_colour);
    // -5 isn't the value of any of the names, so the 2 below must have been written by the call.
    INT32 value = -5;
    EXPECT_TRUE(tp.data.value_of_name(names_colour[2], value));
    EXPECT_EQ(2, value);
    EXPECT_FALSE(tp.data.value_of_name("purple", value));
    // 1 is a valid value of this parameter, but the text "1" is no name, and this method answers
    // for names alone.
    EXPECT_FALSE(tp.data.value_of_name("1", value));
}

TEST(ParamValueParse, ValueOfTextOnOtherTypes)
{
    // An Fp32 has no names to look up, so the method prints a notice and gives 0; it doesn't fall
    // back to reading "3" as a number.
    c_param_data d;
    d.type = param_type::Fp32;
    print_probe probe;
    EXPECT_EQ(0, d.value_of_text("3"));
    EXPECT_TRUE(probe.has("nothing to do here"));
}

TEST(ParamValueParse, FileNamesGoThroughTheFolderExpansion)
{
    // The expansion is called through a global pointer, which is put back at the end of the test.
    void (*saved)(o_str*, C_PCHAR) = param_fname_expand;
    // Replaces the real lookup with a fixed rule: drop a leading "%tex%", which is 5 characters,
    // and put "/pool/" in front. The lambda captures nothing, so it converts to a plain function
    // pointer.
    param_fname_expand = [](o_str* out, C_PCHAR name) {
        out->set("/pool/");
        out->add(name + (std::strncmp(name, "%tex%", 5) == 0 ? 5 : 0));
    };
    // The parse may use the file name stack but must take off what it puts on, or the stack would
    // grow with each file name read.
    INT32 depth = fname_stack_depth();
    test_param tp(param_type::File_name, 0, 0);
    tp.param.set_value_from_str("%tex%wood.png");
    EXPECT_STREQ("/pool/wood.png", tp.s.c_str());
    EXPECT_EQ(depth, fname_stack_depth());
    param_fname_expand = saved;
}

// ---------------------------------------------------------------------------
// Text setters

TEST(ParamValueText, SettersAndChangeCallback)
{
    test_param tp(param_type::String, 0, 0, texts_string, 0, 0, count_change);
    change_count = 0;
    EXPECT_EQ(QVK_OK, tp.param.set_value_str("abc"));
    EXPECT_EQ(1, change_count);
    tp.param.set_value_str("abc");  // same text: no callback
    EXPECT_EQ(1, change_count);
    // Null is stored as an empty text. That differs from "abc", so the callback runs a second
    // time.
    tp.param.set_value_str(nullptr);
    EXPECT_STREQ("", tp.s.c_str());
    EXPECT_EQ(2, change_count);
    tp.param.put_value_str("");  // a null text equals an empty one
    EXPECT_EQ(2, change_count);
    tp.param.assign_str(o_str("xyz"));
    EXPECT_STREQ("xyz", tp.s.c_str());
    EXPECT_EQ(3, change_count);
    // An empty text is a change like any other: it replaces "xyz" and raises the count to 4.
    tp.param.assign_str(o_str(""));
    EXPECT_EQ(0, tp.s.len);
    EXPECT_EQ(4, change_count);

    // Locked: the setters refuse, put and assign don't test the lock.
    tp.param.flags |= PARAM_LOCKED;
    print_probe probe;
    EXPECT_EQ(ERR_LOCKED, tp.param.set_value_str("no"));
    EXPECT_EQ(ERR_LOCKED, tp.param.set_value_o_str(o_str("no")));
    // set_value_o_str() reports under the name of set_value_str(), so both refusals are found with
    // one search and the count is 2.
    EXPECT_EQ(2, probe.count("c_param::set_value_str() param is locked"));
    EXPECT_EQ(0, tp.s.len);
    tp.param.put_value_str("forced");
    EXPECT_STREQ("forced", tp.s.c_str());
}

TEST(ParamValueText, TextSetterOnANumberIsRefused)
{
    // put_value_str() doesn't turn text into a number: "5" is refused and the 3 stays. Parsing is
    // the work of set_value_from_str().
    test_param tp(param_type::Fp32, 0, 10);
    tp.f = 3;
    print_probe probe;
    EXPECT_NE(QVK_OK, tp.param.put_value_str("5"));
    EXPECT_EQ(3.0f, tp.f);
    EXPECT_TRUE(probe.has("unimplemented param type"));
}

TEST(ParamValueText, SetValueStrNum)
{
    test_param tp(param_type::String, 0, 0);
    // The format is applied to a single double: 2/3 with "%.3f" gives "0.667".
    tp.param.set_value_str_num("%.3f", 2.0 / 3.0);
    EXPECT_STREQ("0.667", tp.s.c_str());
    tp.param.flags |= PARAM_LOCKED;
    // The lock holds for this setter as well; without it the text would become "1".
    tp.param.set_value_str_num("%g", 1.0);
    EXPECT_STREQ("0.667", tp.s.c_str());
}

TEST(ParamValueText, ResetsToInitialAndDefault)
{
    test_param text(param_type::String, 0, 0, texts_string);
    text.param.set_to_def();
    EXPECT_STREQ("def", text.s.c_str());
    text.param.set_to_ina();
    EXPECT_STREQ("ini", text.s.c_str());

    // Without an options list there is no initial text to take, so the reset empties the value; it
    // starts as "x" to make that visible.
    test_param no_options(param_type::Reference, 0, 0);
    no_options.s.set("x");
    no_options.param.set_to_ina();
    EXPECT_EQ(0, no_options.s.len);

    // The default is 4 and the inactive value 20, above the maximum of 10. The reset to the
    // inactive value passes through the clamp and gives 10.
    test_param num(param_type::Fp32, 0, 10, nullptr, 4, 20);
    num.param.set_to_def();
    EXPECT_EQ(4.0f, num.f);
    num.param.set_to_ina();
    EXPECT_EQ(10.0f, num.f);  // clamped
    num.param.flags |= PARAM_LOCKED;
    // A reset to the default respects the lock: the value stays 10 and doesn't return to 4.
    num.param.set_to_def();
    EXPECT_EQ(10.0f, num.f);
}

// ---------------------------------------------------------------------------
// Display

TEST(ParamValueDisplay, NumbersAndTexts)
{
    // text fills the string storage and may be null for the number types; stored fills the other
    // storages.
    struct display_case {
        INT32 type;
        double stored;
        const char* text;
        const void* options;
        const char* expected;
    };
    static const char* const yes_no[] = {"no", "yes"};
    // A value a module wrote past its names shows "Huh?", never an entry
    // read beyond the list.
    static const struct {
        // The null entry ends the list. A Symbolic value of 2 meets the null itself, and 3 would
        // already read the first entry of beyond, so a missing check would show "beyond" and not
        // "Huh?".
        const char* names[3];
        const char* beyond[2];  // what a read past the list's end would find
    } listed = {{"off", "on", nullptr}, {"beyond", "beyond"}};
    const char* const* const modes = listed.names;
    // A name's entry depends on the type: -1 is entry 0 for Symbolic_negative ("off") and entry 1
    // for Symbolic_zero ("on"). A time code shows a sign or a space, minutes, seconds and 25ths of
    // a second: 83.52 is 1 minute, 23 seconds and 13 of 25. A string is quoted and cut after its
    // third line.
    const display_case cases[] = {
        {param_type::Symbolic, 3, nullptr, modes, "Huh?"},
        {param_type::Symbolic_negative, -4, nullptr, modes, "Huh?"},
        {param_type::Symbolic_zero, -3, nullptr, modes, "Huh?"},
        {param_type::Symbolic, 1, nullptr, modes, "on"},
        {param_type::Symbolic, 2, nullptr, modes, "Huh?"},
        {param_type::Symbolic, 100000, nullptr, modes, "Huh?"},
        {param_type::Symbolic_negative, -1, nullptr, modes, "off"},
        {param_type::Symbolic_negative, -70000, nullptr, modes, "Huh?"},
        {param_type::Symbolic_zero, -1, nullptr, modes, "on"},
        {param_type::Symbolic_zero, -90000, nullptr, modes, "Huh?"},
        {param_type::Fp32, 1.0, nullptr, nullptr, "1."},
        {param_type::Fp32, 0.5, nullptr, nullptr, "0.5"},
        {param_type::Fp32, -12.25, nullptr, nullptr, "-12.25"},
        {param_type::Double, 1e20, nullptr, nullptr, "1.00000e+20"},
        {param_type::Double, 1.5e-7, nullptr, nullptr, "1.50000e-07"},
        {param_type::Double, 100000, nullptr, nullptr, "100000."},
        {param_type::Double, std::nan(""), nullptr, nullptr, "NaN"},
        {param_type::Bool, 1, nullptr, yes_no, "yes"},
        {param_type::Bool, 0, nullptr, yes_no, "no"},
        {param_type::Symbolic_negative, -3, nullptr, nullptr, "Huh?"},
        {param_type::Symbolic, 1, nullptr, nullptr, "Huh?"},
        {param_type::Class_branch, 5, nullptr, &branch, "Huh?"},
        {param_type::TimeCode, 83.52, nullptr, nullptr, " 01:23:13"},
        {param_type::TimeCode, -1.0, nullptr, nullptr, "-00:01:00"},
        {param_type::TimeCode, 3599.99, nullptr, nullptr, " 59:59:24"},
        {param_type::String, 0, "", nullptr, "\"\""},
        {param_type::String, 0, "a\nb\nc\nd", nullptr, "\"a\nb\nc\""},
    };
    for (const display_case& c : cases) {
        SCOPED_TRACE(c.expected);
        test_param tp((UINT32)c.type, -BIG, BIG, c.options);
        tp.b = c.stored != 0;
        tp.i = (INT32)c.stored;
        tp.u = (UINT32)(INT32)c.stored;
        tp.f = (FLOAT32)c.stored;
        tp.d = c.stored;
        if (c.text)
            tp.s.set(c.text);
        char buffer[256];
        // The static form gets type, value and options one by one and knows no limits, so it shows
        // the stored value as it is.
        INT32 n = c_param::sprint_ui(buffer, (INT32)sizeof buffer, nullptr, tp.data.type, tp.param.value,
                                     c.options);
        EXPECT_STREQ(c.expected, buffer);
        // The result is the length without the closing zero, so a caller can append at buffer + n.
        EXPECT_EQ((INT32)std::strlen(buffer), n);
    }
}

TEST(ParamValueDisplay, NameAndBufferLimits)
{
    INT32 v = 42;
    char buffer[64];
    // Five characters of the name, two spaces and two digits make 9.
    EXPECT_EQ(9, c_param::sprint_ui(buffer, 64, "count", param_type::Int32, &v, nullptr));
    EXPECT_STREQ("count  42", buffer) << "name, two spaces, value";

    print_probe probe;
    EXPECT_EQ(0, c_param::sprint_ui(nullptr, 64, "x", param_type::Int32, &v, nullptr));
    EXPECT_TRUE(probe.has("no buffer to write"));
    // A buffer of 4 bytes is refused before anything is written but is left as an empty string, so
    // the earlier "count  42" can't be shown by mistake.
    EXPECT_EQ(0, c_param::sprint_ui(buffer, 4, "x", param_type::Int32, &v, nullptr));
    EXPECT_TRUE(probe.has("c_param::sprint_ui() no buffer left to write"));
    EXPECT_STREQ("", buffer);
    // A name that fills the buffer cannot be written.
    EXPECT_EQ(0, c_param::sprint_ui(buffer, 8, "longer_name", param_type::Int32, &v, nullptr));
    EXPECT_TRUE(probe.has("c_param::sprint_ui() sprintf() could not write"));
    // Less than 33 bytes left after the name: the name alone.
    EXPECT_EQ(5, c_param::sprint_ui(buffer, 30, "abc", param_type::Int32, &v, nullptr));
    // The name and its two spaces use 5 of the 30 bytes. The 25 left are under the 33 needed, so
    // the value isn't tried although "42" would fit.
    EXPECT_STREQ("abc  ", buffer);
    EXPECT_TRUE(probe.has("c_param::sprint_ui() no enough buffer left to write"));
    // No value: the name alone, quietly.
    print_probe quiet;
    // A fresh probe is needed for this check, because the first one has already seen messages.
    EXPECT_EQ(5, c_param::sprint_ui(buffer, 64, "abc", param_type::Int32, nullptr, nullptr));
    EXPECT_TRUE(quiet.quiet());
}

TEST(ParamValueDisplay, LongTextIsCut)
{
    // Much longer than the buffer, so the cut must come from the buffer's size and not from the
    // text's end.
    o_str text(std::string(300, 'x').c_str());
    char buffer[64];
    INT32 n = c_param::sprint_ui(buffer, 64, nullptr, param_type::String, &text, nullptr);
    // A quote, 64 - 17 characters, a quote.
    EXPECT_EQ(49, n);
    EXPECT_EQ('"', buffer[0]);
    // 47 characters of text and two quotes make 49, so the closing quote stands at index 48: it's
    // kept even when the text is cut.
    EXPECT_EQ('"', buffer[48]);
}

TEST(ParamValueDisplay, TimeCodeOfManyMinutes)
{
    // Nine characters and the closing zero: the sign, three fields of two digits and two colons.
    char code[10];
    print_probe probe;
    // 999 minutes still pass the number conversion and show as 99, without a message.
    param_time_code_sprint(code, 999 * 60.0f);
    EXPECT_STREQ(" 99:00:00", code);
    EXPECT_TRUE(probe.quiet());
    // 1000 minutes are too big for the conversion: it reports this and the minutes show as 00,
    // while the one second is still right.
    param_time_code_sprint(code, 1000 * 60.0f + 1.0f);
    EXPECT_STREQ(" 00:01:00", code);
    EXPECT_TRUE(probe.has("number too big in strnum::make()"));
}

// ---------------------------------------------------------------------------
// Actions

struct action_case {
    // start is the value before the action and expected the value after it; def and ina matter to
    // Default and Inactive.
    INT32 type;
    FLOAT32 min, max, def, ina;
    double start;
    INT32 code;
    double expected;
};

TEST(ParamValueAction, NumericActions)
{
    using namespace param_type;
    using namespace param_action;
    // Inc moves a real by 5 percent, and Dec undoes it: 1.0 to 1.05 and back. From 0 a percentage
    // leads nowhere, so Inc and Mul jump to 0.001. Integers move by 1 and time codes by 0.04, one
    // 25th of a second. Past a limit the plain actions stop, while the loop forms go to the other
    // end: 9.9 raised by 5 percent is 10.395, which gives 10 with Inc and -10 with Inc_loop.
    const action_case cases[] = {
        {Fp32, -10, 10, 0, 0, 0.0, Inc, (double)0.001f},
        {Fp32, -10, 10, 0, 0, 0.0, Dec, 0.0},
        {Fp32, -10, 10, 0, 0, 1.0, Inc, (double)1.05f},
        {Fp32, -10, 10, 0, 0, 1.05, Dec, 1.0},
        {Double, -10, 10, 0, 0, 9.9, Inc, 10.0},
        {Double, -10, 10, 0, 0, 9.9, Inc_loop, -10.0},
        {Int32, 0, 5, 0, 0, 5, Inc_loop, 0},
        {Int32, 0, 5, 0, 0, 0, Dec_loop, 5},
        {Int32, 0, 5, 0, 0, 3, Inc_loop, 4},
        {Int32, 0, 5, 0, 0, 0, Inc, 1},
        {UInt32, 0, 5, 0, 0, 0, Dec, 0},
        {Fp32, -10, 10, 0, 0, 0.0, Mul, (double)0.001f},
        {Fp32, -10, 10, 0, 0, 3.0, Mul, 6.0},
        {Fp32, -10, 10, 0, 0, 3.0, Div, 1.5},
        {Fp32, -10, 10, 0, 0, 3.0, Max, 10.0},
        {Fp32, -10, 10, 0, 0, 3.0, Min, -10.0},
        {Fp32, -10, 10, 2, 4, 3.0, Default, 2.0},
        {Fp32, -10, 10, 2, 4, 3.0, Inactive, 4.0},
        {Fp32, -10, 10, 0, 0, -2.75, Integer, -2.0},
        {Fp32, -10, 10, 0, 0, 2.5, Sign, -2.5},
        {Fp32, 0, 10, 0, 0, 2.5, Sign, 0.0},  // then clamped
        {Bool, 0, 1, 0, 0, 1, Sign, 0},
        {Bool, 0, 1, 0, 0, 0, Sign, 1},
        {Bool, 0, 1, 0, 0, 0, Inc, 1},
        {TimeCode, -100, 100, 0, 0, 1.0, Inc, (double)1.04f},
        {TimeCode, -100, 100, 0, 0, 1.0, Dec, (double)0.96f},
        {Symbolic, 0, 2, 0, 0, 1, Inc, 2},
        {Fp32, -10, 10, 0, 0, 3.0, Next, 3.0},  // handled by the list: no change here
        {Fp32, -10, 10, 0, 0, 3.0, Forget, 3.0},
    };
    for (const action_case& c : cases) {
        SCOPED_TRACE(std::string(param_type_name((UINT32)c.type)) + " " + param_action_name(c.code) + " " +
                     std::to_string(c.start));
        test_param tp((UINT32)c.type, c.min, c.max, nullptr, c.def, c.ina);
        tp.b = c.start != 0;
        tp.i = (INT32)c.start;
        tp.u = (UINT32)c.start;
        tp.f = (FLOAT32)c.start;
        tp.d = c.start;
        // True means that the action was accepted, not that the value changed: Next and Forget
        // return true and leave the 3.0 alone.
        EXPECT_TRUE(c_param::do_action(&tp.param, c.code));
        EXPECT_NEAR(c.expected, tp.param.get_value_as_double(), 1e-6);
    }
}

TEST(ParamValueAction, RefusalsAndTextTypes)
{
    print_probe probe;
    test_param file(param_type::File_name, 0, 0);
    // A file name refuses the action and returns false, while the String below accepts Inc,
    // returns true and keeps its text.
    EXPECT_FALSE(c_param::do_action(&file.param, param_action::Inc));
    EXPECT_TRUE(probe.has("c_param::do_action() param value(File_name) unimplemented param type"));

    test_param text(param_type::String, 0, 0, texts_string);
    text.s.set("keep");
    EXPECT_TRUE(c_param::do_action(&text.param, param_action::Inc));
    EXPECT_STREQ("keep", text.s.c_str());
    // Default is an action that does apply to a String: it takes the second text of the options.
    EXPECT_TRUE(c_param::do_action(&text.param, param_action::Default));
    EXPECT_STREQ("def", text.s.c_str());

    test_param locked(param_type::Fp32, 0, 10);
    locked.f = 3;
    locked.param.flags |= PARAM_LOCKED;
    // A locked parameter returns false, so a caller can tell this refusal from an accepted action
    // that changed nothing.
    EXPECT_FALSE(c_param::do_action(&locked.param, param_action::Inc));
    EXPECT_EQ(3.0f, locked.f);

    test_param group(param_type::Group, 0, 3);
    // A group has no value to act on; it and a null parameter are both refused without a crash.
    EXPECT_FALSE(c_param::do_action(&group.param, param_action::Inc));
    EXPECT_FALSE(c_param::do_action(nullptr, param_action::Inc));
}

TEST(ParamValueAction, CallbackAndStatus)
{
    test_param tp(param_type::Fp32, -10, 10, nullptr, 0, 0, count_change);
    // param_focus is global state shared with the other tests, so the status word is kept and
    // written back at the end.
    std::string saved_status = param_focus.status_text;
    param_focus.status_dirty = false;
    change_count = 0;
    tp.f = 10;
    EXPECT_TRUE(c_param::do_action(&tp.param, param_action::Max));  // no change: the callback runs anyway
    EXPECT_EQ(1, change_count);
    EXPECT_STREQ("Max", param_focus.status_text);
    EXPECT_TRUE(param_focus.status_dirty);
    // Cleared by hand so that the next call shows whether it sets the flag again; the word "Max"
    // is already in place, so it must not.
    param_focus.status_dirty = false;
    c_param::do_action(&tp.param, param_action::Max);
    EXPECT_FALSE(param_focus.status_dirty) << "same word and focus: the status line is not redrawn";
    std::snprintf(param_focus.status_text, sizeof param_focus.status_text, "%s", saved_status.c_str());
}

TEST(ParamValueAction, Names)
{
    // The order is that of the action codes, since the loop uses the code as the index.
    const char* expected[] = {"Inc",      "Dec",     "Inc Loop", "Dec Loop", "Mul",      "Div",  "Max",
                              "Min",      "Default", "Inactive", "Integer",  "Sign",     "Previous",
                              "Next",     "Pop",     "Push",     "Open",     "New",      "Forget"};
    for (INT32 k = 0; k < param_action::COUNT; k++)
        EXPECT_STREQ(expected[k], param_action_name(k));
    // Codes just outside the list, 19 and -1, give an empty text and not null, so the result can
    // be printed directly.
    EXPECT_STREQ("", param_action_name(19));
    EXPECT_STREQ("", param_action_name(-1));
}

// ---------------------------------------------------------------------------
// Drag edit

TEST(ParamValueDrag, StartValue)
{
    struct start_case {
        INT32 type;
        FLOAT32 min, max, def, ina;
        double stored;
        double expected;
    };
    // A zero value starts from a hundredth of def - ina: (5 - 1) * 0.01 is 0.04. A stored value
    // outside the limits is clamped first, so 250 starts at 100.
    const start_case cases[] = {
        {param_type::Fp32, -10, 10, 5, 1, 0.0, 0.04},  // (def - ina) * 0.01 for a zero value
        {param_type::Fp32, -10, 10, 5, 1, 2.0, 2.0},
        {param_type::Double, 0, 10, 0, 0, 20.0, 10.0},
        {param_type::Int32, 0, 100, 0, 0, 250, 100},
        {param_type::Bool, 0, 1, 0, 0, 1, 1},
    };
    for (const start_case& c : cases) {
        test_param tp((UINT32)c.type, c.min, c.max, nullptr, c.def, c.ina);
        tp.b = c.stored != 0;
        tp.i = (INT32)c.stored;
        tp.f = (FLOAT32)c.stored;
        tp.d = c.stored;
        EXPECT_NEAR(c.expected, tp.param.update_start_value(), 1e-6);
    }
    print_probe probe;
    test_param text(param_type::String, 0, 0);
    // A text has nothing to drag: the start is 0 and a message is printed.
    EXPECT_EQ(0.0, text.param.update_start_value());
    EXPECT_TRUE(probe.has("have no sense for this param type"));
    test_param wide(param_type::Int64, 0, 0);
    EXPECT_EQ(0.0, wide.param.update_start_value());
    EXPECT_TRUE(probe.has("c_param::update_start_value() param value(Int64) unimplemented param type"));
}

TEST(ParamValueDrag, ChangeValueForUi)
{
    // The drag reads its start and step from the global param_focus, so both are saved here and
    // restored at the end.
    double saved_start = param_focus.start_value;
    double saved_step = param_focus.step;

    param_focus.start_value = 2.0;
    param_focus.step = 0.02;
    test_param real(param_type::Fp32, -10, 10);
    // A real moves by the distance times the step: 2.0 + 50 * 0.02 is 3.0.
    c_param::change_value_for_ui(&real.param, 50);
    EXPECT_FLOAT_EQ(3.0f, real.f);
    EXPECT_STREQ("change", param_focus.status_text);

    test_param integer(param_type::Int32, 0, 10);
    param_focus.start_value = 2.7;
    // An integer ignores the step: 2 + 2.5 is 4.5, stored as 4.
    c_param::change_value_for_ui(&integer.param, 40);  // floor(2.7) + 40 / 16
    EXPECT_EQ(4, integer.i);
    // 2 + 400 / 16 is 27, which is clamped to 10.
    c_param::change_value_for_ui(&integer.param, 400);
    EXPECT_EQ(10, integer.i);

    test_param flag(param_type::Bool, 0, 1);
    c_param::change_value_for_ui(&flag.param, 0.5);
    EXPECT_TRUE(flag.b);

    // A bounded time code is moved over its range, without clamping.
    test_param code(param_type::TimeCode, 0, 256);
    // The range of 256 over 256 gives 1 second per unit, so 10 + 300 is 310, and that stays
    // although the maximum is 256.
    param_focus.start_value = 10;
    c_param::change_value_for_ui(&code.param, 300);
    EXPECT_FLOAT_EQ(310.0f, code.f);
    // Unbounded: by |def - ina| per 256, clamped.
    test_param open_code(param_type::TimeCode, 0, BIG, nullptr, 0, 512);
    // The scale is 512 / 256, or 2 seconds per unit: 10 - 20 is -10, clamped to 0.
    c_param::change_value_for_ui(&open_code.param, -10);
    EXPECT_FLOAT_EQ(0.0f, open_code.f);
    // Counted from start_value and not from the 0 just stored: 10 + 1 * 2 is 12. The distance is
    // that of the whole drag, not of the last step.
    c_param::change_value_for_ui(&open_code.param, 1);
    EXPECT_FLOAT_EQ(12.0f, open_code.f);

    print_probe probe;
    c_param::change_value_for_ui(nullptr, 1);
    EXPECT_TRUE(probe.has("c_param::change_value_for_ui() called with a null pointer, returning"));

    param_focus.start_value = saved_start;
    param_focus.step = saved_step;
    std::snprintf(param_focus.status_text, sizeof param_focus.status_text, "%s", "Focus");
}

// ---------------------------------------------------------------------------
// Memory form and copies

TEST(ParamValueMemory, RoundTripAndClamping)
{
    test_param b(param_type::Bool, 0, 1);
    test_param i(param_type::Int32, -50, 50);
    test_param u(param_type::Bit32, 0, 4294967295.0f);
    test_param f(param_type::Fp32, -1, 1);
    test_param d(param_type::Double, -1e9, 1e9);
    test_param s(param_type::String, 0, 0);
    b.b = true;
    i.i = -33;
    u.u = 0xDEADBEEF;
    f.f = 0.25f;
    d.d = 123456.789;
    std::vector<c_param*> all = {&b.param, &i.param, &u.param, &f.param, &d.param};
    UINT8 block[64] = {};
    UINT8* end = block;
    for (c_param* p : all)
        end = p->write_to_mem(end);
    // Four values of 4 bytes and a double of 8 make 24; a bool takes a whole 32-bit word. That
    // leaves no room for type marks, so a reader must go through the same kinds in the same order.
    EXPECT_EQ(24, end - block);
    print_probe probe;
    // A text isn't written and the cursor comes back unmoved, so it leaves no gap in the block.
    EXPECT_EQ(end, s.param.write_to_mem(end));
    EXPECT_TRUE(probe.has("c_param::write_to_mem() param value(String) unimplemented param type"));

    test_param b2(param_type::Bool, 0, 1);
    // Its limits are narrower than the writer's -50..50, so the stored -33 lies outside them.
    test_param i2(param_type::Int32, -10, 10);
    test_param u2(param_type::Bit32, 0, 4294967295.0f);
    test_param f2(param_type::Fp32, -1, 1);
    test_param d2(param_type::Double, -1e9, 1e9);
    const UINT8* cursor = block;
    for (c_param* p : {&b2.param, &i2.param, &u2.param, &f2.param, &d2.param})
        cursor = p->read_from_mem(cursor);
    // Reading must use up exactly the bytes that were written, or the values after a mismatch
    // would be taken from the wrong place.
    EXPECT_EQ(end, cursor);
    EXPECT_TRUE(b2.b);
    EXPECT_EQ(-10, i2.i);  // clamped to the receiver's limits
    EXPECT_EQ(0xDEADBEEFu, u2.u);
    EXPECT_EQ(0.25f, f2.f);
    EXPECT_EQ(123456.789, d2.d);

    // A bool takes true only from the word 1.
    INT32 word = 2;
    b2.param.read_from_mem(reinterpret_cast<const UINT8*>(&word));
    EXPECT_FALSE(b2.b);
    // Without a value the cursor stays.
    b2.param.value = nullptr;
    EXPECT_EQ(block, b2.param.read_from_mem(block));
}

TEST(ParamValueMemory, LockIsIgnoredByTheRead)
{
    test_param i(param_type::Int32, -10, 10);
    i.param.flags |= PARAM_LOCKED;
    INT32 word = 7;
    // read_from_mem() writes past the lock, where set_value_num_from_double() would return
    // ERR_LOCKED; a caller that wants the lock respected has to test it first.
    i.param.read_from_mem(reinterpret_cast<const UINT8*>(&word));
    EXPECT_EQ(7, i.i);
}

TEST(ParamValueCopy, SameTypeCopies)
{
    test_param src(param_type::Int32, -1000, 1000);
    test_param dst(param_type::Int32, 0, 100);
    src.i = 500;
    // The receiver's own limits count: 500 is allowed in src but becomes 100 in dst.
    dst.param.cpy_value_from_param_type_same(&src.param);
    EXPECT_EQ(100, dst.i);
    src.i = -5;
    dst.param.cpy_value_from_param_type_same(&src.param);
    EXPECT_EQ(0, dst.i);
    src.i = 42;
    dst.param.flags |= PARAM_LOCKED;
    // The lock is on the receiver, so the copy is refused and dst keeps the 0 of the previous
    // step.
    dst.param.cpy_value_from_param_type_same(&src.param);
    EXPECT_EQ(0, dst.i);

    test_param fsrc(param_type::Fp32, -10, 10);
    test_param fdst(param_type::Fp32, -1, 1);
    fsrc.f = 0.5f;
    fdst.param.cpy_value_from_param_type_same(&fsrc.param);
    EXPECT_EQ(0.5f, fdst.f);

    test_param tsrc(param_type::String, 0, 0);
    test_param tdst(param_type::String, 0, 0, nullptr, 0, 0, count_change);
    change_count = 0;
    tsrc.s.set("copy me");
    tdst.param.cpy_value_from_param_type_same(&tsrc.param);
    // The second copy brings the same text, so the callback count stays at 1.
    tdst.param.cpy_value_from_param_type_same(&tsrc.param);
    EXPECT_STREQ("copy me", tdst.s.c_str());
    EXPECT_EQ(1, change_count);

    test_param bsrc(param_type::Bool, 0, 1);
    test_param bdst(param_type::Bool, 0, 1);
    bsrc.b = true;
    bdst.param.cpy_value_from_param_type_same(&bsrc.param);
    EXPECT_TRUE(bdst.b);

    print_probe probe;
    // Both sides have the same type here, so the message comes from the kind without an
    // implementation and not from a mismatch.
    test_param wsrc(param_type::Int64, 0, 1);
    test_param wdst(param_type::Int64, 0, 1);
    wdst.param.cpy_value_from_param_type_same(&wsrc.param);
    EXPECT_TRUE(probe.has("c_param::cpy_value_from_param_type_same() param value(Int64) unimplemented param type"));
    // A source of another kind is refused: its storage is not read.
    dst.param.flags &= ~PARAM_LOCKED;
    // The lock was taken off just before, so the refusal below can come from the kind alone; 9
    // lies inside 0..100, so the clamp has no part in the result.
    dst.i = 9;
    dst.param.cpy_value_from_param_type_same(&tsrc.param);
    EXPECT_EQ(9, dst.i);
}
