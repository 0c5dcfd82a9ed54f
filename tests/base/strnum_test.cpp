// strnum: numbers as fixed-width digits in caller buffers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "base/strnum.h"
#include "print_probe.h"

namespace {
// make_with_blank() is expected to print this same text, naming make(), when its value is too big,
// so both tables count it.
const char* const TOO_BIG = "!!! ERR-> number too big in strnum::make()";
}

TEST(Strnum, MakeWritesExactlyNDigits)
{
    struct row {
        INT32 n, value;
        const char* digits;
        bool too_big;
    };
    // A value one digit too long loses its top digit silently; the report starts at two digits too
    // many. With n = 2, 999 gives "99" and no report, while 1000 gives "00" and one report.
    const row rows[] = {
        {3, 7, "007", false},     {3, 1234, "234", false},  {3, 12345, "345", true}, {1, 0, "0", false},
        {6, 42, "000042", false}, {2, 99, "99", false},     {2, 100, "00", false},   {2, 999, "99", false},
        {2, 1000, "00", true},    {10, INT_MAX, "2147483647", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.value) + "/" + std::to_string(r.n));
        char buffer[16];
        memset(buffer, '#', sizeof(buffer));
        print_probe probe;
        strnum::make(buffer, r.n, r.value);
        // The length is passed because the field has no terminator to stop at.
        EXPECT_EQ(std::string(buffer, (size_t)r.n), r.digits);
        EXPECT_EQ(buffer[r.n], '#');  // no NUL, nothing past the field
        EXPECT_EQ(probe.count(TOO_BIG), r.too_big ? 1 : 0);
    }
}

TEST(Strnum, MakeRefusesNullAndNegative)
{
    // The letters show that a refused call writes nothing: a partial write of digits would change
    // "abc".
    char buffer[4] = {'a', 'b', 'c', 0};
    print_probe probe;
    strnum::make(buffer, 3, -1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_TRUE(probe.has("!!! ERR-> number negative in strnum::make()"));
    strnum::make(nullptr, 3, 5);
    EXPECT_TRUE(probe.has("!!! ERR-> NUll string passed to strnum::make()"));
}

TEST(Strnum, MakeWithBlank)
{
    struct row {
        INT32 value;
        const char* text;
        bool too_big;
    };
    // Zero gives three blanks, not a single "0" at the right. The field is three wide, so the
    // report starts at 10000, as with make() and n = 3.
    const row rows[] = {
        {7, "  7", false},    {0, "   ", false},     {10, " 10", false},   {42, " 42", false},
        {100, "100", false},  {999, "999", false},   {1234, "234", false}, {9999, "999", false},
        {10000, "000", true}, {12345, "345", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        // Three bytes of field and one guard byte, which must still hold '#' afterwards.
        char buffer[4] = {'#', '#', '#', '#'};
        print_probe probe;
        strnum::make_with_blank(buffer, r.value);
        EXPECT_EQ(std::string(buffer, 3), r.text);
        EXPECT_EQ(buffer[3], '#');
        EXPECT_EQ(probe.count(TOO_BIG), r.too_big ? 1 : 0);
    }
    char buffer[4] = {'x', 'y', 'z', 0};
    print_probe probe;
    strnum::make_with_blank(buffer, -3);
    strnum::make_with_blank(nullptr, 3);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_TRUE(probe.has("number negative in strnum::make_with_blank()"));
    EXPECT_TRUE(probe.has("NUll string passed to strnum::make_with_blank()"));
}

TEST(Strnum, Sprint)
{
    struct row {
        INT32 value;
        const char* text;
    };
    // Unlike make(), sprint() ends its text with NUL and returns the length without it: 4096
    // returns 4.
    const row rows[] = {{0, "0"}, {5, "5"}, {10, "10"}, {4096, "4096"}, {INT_MAX, "2147483647"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        char buffer[16];
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(strnum::sprint(buffer, r.value), (INT32)strlen(r.text));
        EXPECT_STREQ(buffer, r.text);
    }
    char buffer[4] = {'k', 0, 0, 0};
    print_probe probe;
    // A refused call returns 0, the length of nothing written, and leaves "k" in place.
    EXPECT_EQ(strnum::sprint(buffer, -1), 0);
    EXPECT_EQ(strnum::sprint(nullptr, 1), 0);
    EXPECT_STREQ(buffer, "k");
    EXPECT_TRUE(probe.has("number negative in strnum::sprint()"));
    EXPECT_TRUE(probe.has("NUll string passed to strnum::sprint()"));
}
