// o_str: storage rule, assignment, appending, numbers, editing, line counts,
// splitting and storage failure.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/o_str.h"
#include "print_probe.h"

namespace {

std::string text_of(const o_str& s)
{
    return std::string(s.c_str(), (size_t)s.len);
}

std::string format_g24(double v)
{
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%.24g", v);
    return buffer;
}

}  // namespace

TEST(OStrStorage, CapacityIsTheNextMultipleOf16AboveTheLength)
{
    struct row {
        int length;
        int capacity;
    };
    const row rows[] = {{1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}, {100, 112}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.length);
        o_str s;
        s.set(std::string((size_t)r.length, 'x').c_str());
        EXPECT_EQ(s.len, r.length);
        EXPECT_EQ(s.capacity, r.capacity);
        EXPECT_EQ(s.data[r.length], 0);
        // The same by appending one byte at a time.
        o_str t;
        for (int i = 0; i < r.length; i++)
            t.add_char('y');
        EXPECT_EQ(t.capacity, r.capacity);
    }
}

TEST(OStrStorage, NeverShrinksAndReallocatesOnlyAcross16ByteSteps)
{
    o_str s;
    s.set(std::string(40, 'a').c_str());
    ASSERT_EQ(s.capacity, 48);
    char* block = s.data;
    s.set("abc");
    EXPECT_EQ(s.capacity, 48);
    EXPECT_EQ(s.data, block);
    INT32 reallocs = realloc_count;
    for (int i = 3; i < 47; i++)
        s.add_char('b');
    EXPECT_EQ(realloc_count, reallocs);
    s.add_char('c');  // 48 bytes need 64
    EXPECT_EQ(realloc_count, reallocs + 1);
    EXPECT_EQ(s.capacity, 64);
}

TEST(OStrStorage, EmptyTextOnAStringWithStorageClearsIt)
{
    o_str s("hello");
    char* block = s.data;
    s.set("");
    EXPECT_EQ(s.data, block);
    EXPECT_EQ(s.len, 0);
    EXPECT_EQ(s.line_count, 0);
    EXPECT_EQ(s.data[0], 0);
    s.set("again");
    s.set(nullptr);
    EXPECT_EQ(s.len, 0);
    EXPECT_EQ(s.line_count, 0);
}

TEST(OStrConstruct, FormsAndCounters)
{
    UINT32 live = o_str_nb;
    UINT32 created = o_str_nb_created;
    INT32 blocks = memblock_nb;
    {
        o_str empty;
        o_str from_null(static_cast<const char*>(nullptr));
        o_str from_empty("");
        EXPECT_EQ(empty.data, nullptr);
        EXPECT_EQ(from_null.data, nullptr);
        EXPECT_EQ(from_empty.data, nullptr);
        EXPECT_EQ(empty.len, 0);

        o_str text("ab\ncd");
        EXPECT_EQ(text_of(text), "ab\ncd");
        EXPECT_EQ(text.line_count, -1);

        o_str sized(20);
        EXPECT_EQ(sized.len, 0);
        EXPECT_EQ(sized.capacity, 32);
        ASSERT_NE(sized.data, nullptr);
        EXPECT_EQ(sized.data[0], 0);

        EXPECT_EQ(text.get_line_count(), 2);
        o_str copy(&text);
        EXPECT_EQ(text_of(copy), "ab\ncd");
        EXPECT_EQ(copy.line_count, 2);
        o_str copy_of_null(static_cast<const o_str*>(nullptr));
        EXPECT_EQ(copy_of_null.len, 0);

        EXPECT_EQ(o_str_nb, live + 7);
        EXPECT_EQ(o_str_nb_created, created + 7);
    }
    EXPECT_EQ(o_str_nb, live);
    EXPECT_EQ(o_str_nb_created, created + 7);
    EXPECT_EQ(memblock_nb, blocks);
}

TEST(OStrConstruct, VectorsOfStringsCopyMoveAndFree)
{
    UINT32 live = o_str_nb;
    INT32 blocks = memblock_nb;
    {
        std::vector<o_str> list;
        for (int i = 0; i < 50; i++) {
            o_str s;
            s.set_int(i);
            list.push_back(s);
        }
        std::vector<o_str> copy = list;
        ASSERT_EQ(copy.size(), 50u);
        EXPECT_EQ(text_of(copy[49]), "49");
        EXPECT_NE(copy[49].data, list[49].data);
        o_str moved(std::move(list[3]));
        EXPECT_EQ(text_of(moved), "3");
        EXPECT_EQ(list[3].len, 0);
        list[4] = std::move(moved);
        EXPECT_EQ(text_of(list[4]), "3");
    }
    EXPECT_EQ(o_str_nb, live);
    EXPECT_EQ(memblock_nb, blocks);
}

TEST(OStrAssign, CopiesAndLineCounts)
{
    o_str a("x\ny\nz");
    EXPECT_EQ(a.get_line_count(), 3);
    o_str b;
    b.set_str(&a);
    EXPECT_EQ(text_of(b), "x\ny\nz");
    EXPECT_EQ(b.line_count, 3);
    b = a;
    EXPECT_EQ(b.line_count, 3);
    char* block = b.data;
    b = b;  // itself: nothing
    EXPECT_EQ(b.data, block);
    EXPECT_EQ(text_of(b), "x\ny\nz");
    o_str empty;
    b.set_str(&empty);
    EXPECT_EQ(b.len, 0);
    EXPECT_EQ(b.line_count, 0);
    b.set_str(nullptr);
    EXPECT_EQ(b.len, 0);

    b.set_n("abcdef", 3, 7);
    EXPECT_EQ(text_of(b), "abc");
    EXPECT_EQ(b.line_count, 7);
    b.set_n("abc", 0, 5);
    EXPECT_EQ(b.len, 0);
    EXPECT_EQ(b.line_count, 0);

    print_probe probe;
    b.set_n(nullptr, 4, 1);
    EXPECT_TRUE(probe.has("MEMMOVE() can't deal with a Null src or dst"));
    EXPECT_EQ(b.len, 0);

    b.set_char('q');
    EXPECT_EQ(text_of(b), "q");
    EXPECT_EQ(b.line_count, 1);
    o_str fresh;
    fresh.set_char('\n');
    EXPECT_EQ(fresh.capacity, 16);
}

TEST(OStrAssign, TextInsideTheStringItself)
{
    o_str s("0123456789");
    s.set(s.data + 4);
    EXPECT_EQ(text_of(s), "456789");
    s.set("abcdefghij");
    s.add(s.data);  // crosses a 16-byte step while reading itself
    EXPECT_EQ(text_of(s), "abcdefghijabcdefghij");
    s.add_str(&s);
    EXPECT_EQ(text_of(s), "abcdefghijabcdefghijabcdefghijabcdefghij");
}

TEST(OStrNumbers, SetIntAndUint)
{
    struct row {
        INT32 value;
        const char* text;
    };
    const row rows[] = {{-42, "-42"}, {0, "0"}, {7, "7"}, {1000000, "1000000"}, {INT_MAX, "2147483647"},
                        {-INT_MAX, "-2147483647"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        o_str s("old\ntext");
        s.set_int(r.value);
        EXPECT_EQ(text_of(s), r.text);
        EXPECT_EQ(s.line_count, 1);
        if (r.value >= 0) {
            o_str u;
            u.set_uint((UINT32)r.value);
            EXPECT_EQ(text_of(u), r.text);
            EXPECT_EQ(u.line_count, 1);
        }
    }
}

TEST(OStrNumbers, RefusedValues)
{
    o_str s("keep");
    print_probe probe;
    s.set_uint(2147483648u);
    EXPECT_EQ(probe.count("!!! ERR-> number negative in strnum::make()"), 1);
    EXPECT_EQ(s.len, 0);

    print_probe probe_min;
    s.set_int(INT_MIN);
    EXPECT_EQ(probe_min.count("number negative in strnum::make()"), 1);
    EXPECT_EQ(s.len, 0);

    s.set("v");
    print_probe probe_add;
    s.add_int(INT_MIN);
    s.add_uint(0x80000000u);
    s.add_digits(-1, 2);
    EXPECT_EQ(probe_add.count("number negative in strnum::make()"), 3);
    EXPECT_EQ(text_of(s), "v");
}

TEST(OStrNumbers, AppendKeepsTheLineCount)
{
    o_str s("a\nb");
    ASSERT_EQ(s.get_line_count(), 2);
    s.add_int(-15);
    s.add_uint(0);
    s.add_uint(907);
    s.add_digits(5, 2);
    s.add_float(0.5f);
    EXPECT_EQ(text_of(s), "a\nb-15090705" + format_g24(0.5));
    EXPECT_EQ(s.line_count, 2);
}

TEST(OStrNumbers, AddDigits)
{
    struct row {
        INT32 value;
        INT32 n;
        const char* text;
        bool too_big;
    };
    const row rows[] = {
        {7, 3, "007", false}, {1234, 3, "234", false}, {12345, 3, "345", true}, {0, 1, "0", false},
        {99, 2, "99", false}, {100, 2, "00", false},   {1000, 2, "00", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        o_str s("#");
        print_probe probe;
        s.add_digits(r.value, r.n);
        EXPECT_EQ(text_of(s), std::string("#") + r.text);
        EXPECT_EQ(s.len, 1 + r.n);
        EXPECT_EQ(probe.count("!!! ERR-> number too big in strnum::make()"), r.too_big ? 1 : 0);
    }
}

TEST(OStrNumbers, Floats)
{
    const float values[] = {0.5f, 0.1f, -3.25f, 1e20f, 0.0f, 3.4028235e38f, -1.17549435e-38f};
    for (float v : values) {
        SCOPED_TRACE(v);
        o_str s("x\ny");
        s.set_float(v);
        EXPECT_EQ(text_of(s), format_g24(v));
        EXPECT_GE(s.capacity, 48);
        EXPECT_EQ(s.line_count, 1);
    }
    o_str s("p");
    const FLOAT32 point[3] = {1.0f, 2.5f, -3.0f};
    s.add_float_triplet(point);
    EXPECT_EQ(text_of(s), "p1 2.5 -3");
    s.set("");
    s.add_float_10_4(3.14159f);
    EXPECT_EQ(text_of(s), "     3.142");
    // Long texts keep room for the widest numbers.
    o_str w;
    const FLOAT32 wide[3] = {-1.17549435e-38f, -3.4028235e38f, 0.1f};
    for (int i = 0; i < 5; i++)
        w.add_float_triplet(wide);
    EXPECT_EQ((size_t)w.len, 5 * (format_g24(wide[0]).size() + format_g24(wide[1]).size() +
                                 format_g24(wide[2]).size() + 2));
}

TEST(OStrEdit, PutDigits)
{
    struct row {
        const char* start;
        INT32 position, n, value;
        INT32 result;
        const char* text;
    };
    const row rows[] = {
        {"ab00", -2, 2, 42, QVK_OK, "ab42"},
        {"ab00", 2, 2, 7, QVK_OK, "ab07"},
        {"abcd", 3, 2, 1, ERR_OUT_OF_BOUND, "abcd"},
        {"abcd", 4, 1, 1, ERR_OUT_OF_BOUND, "abcd"},
        {"abcd", -5, 1, 1, ERR_OUT_OF_BOUND, "abcd"},
        {"abcd", 0, 4, 1234, QVK_OK, "1234"},
        {"abcd", 1, 2, -3, QVK_OK, "abcd"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.start) + " " + std::to_string(r.position));
        o_str s(r.start);
        EXPECT_EQ(s.put_digits(r.position, r.n, r.value), r.result);
        EXPECT_EQ(text_of(s), r.text);
    }
    o_str none;
    EXPECT_EQ(none.put_digits(0, 1, 1), ERR_OUT_OF_BOUND);
}

TEST(OStrEdit, CaseSlashesAndCharacters)
{
    o_str s("Ab/c\\D\xe9z");
    s.to_upper();
    EXPECT_EQ(text_of(s), "AB/C\\D\xe9Z");
    s.to_lower();
    EXPECT_EQ(text_of(s), "ab/c\\d\xe9z");
    s.slash_to_backslash();
    EXPECT_EQ(text_of(s), "ab\\c\\d\xe9z");
    s.backslash_to_slash();
    EXPECT_EQ(text_of(s), "ab/c/d\xe9z");
    s.replace_char('/', '-');
    EXPECT_EQ(text_of(s), "ab-c-d\xe9z");

    o_str lines("a\nb\nc");
    lines.newline_to_return();
    EXPECT_EQ(text_of(lines), "a\rb\rc");
    EXPECT_EQ(lines.get_line_count(), 1);

    o_str ctrl("a\tb\nc\x01\x1f" "d\x7f\xe9");
    EXPECT_TRUE(ctrl.remove_control_chars());
    EXPECT_EQ(text_of(ctrl), "abcd\x7f\xe9");
    EXPECT_EQ(ctrl.line_count, 1);
    EXPECT_FALSE(ctrl.remove_control_chars());
    o_str none;
    EXPECT_FALSE(none.remove_control_chars());
}

TEST(OStrLines, CountsAndTheirCache)
{
    struct row {
        const char* text;
        INT32 lines;
    };
    const row rows[] = {{"a\nb", 2}, {"a\n", 2}, {"abc", 1}, {"\n\n\n", 4}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        o_str s(r.text);
        EXPECT_EQ(s.line_count, -1);
        EXPECT_EQ(s.get_line_count(), r.lines);
        EXPECT_EQ(s.line_count, r.lines);
    }
    o_str with_storage(8);
    EXPECT_EQ(with_storage.get_line_count(), 1);
    o_str none;
    EXPECT_EQ(none.get_line_count(), 0);

    o_str s("ab");
    ASSERT_EQ(s.get_line_count(), 1);
    s.add_char('c');
    EXPECT_EQ(s.line_count, 1);
    s.add_slash();
    EXPECT_EQ(s.line_count, 1);
    s.add_char('\n');
    EXPECT_EQ(s.line_count, -1);
    EXPECT_EQ(s.get_line_count(), 2);
    s.add_char('\xe9');  // a byte from 0x80 counts as below 32
    EXPECT_EQ(s.line_count, -1);
    s.get_line_count();
    s.add("x");
    EXPECT_EQ(s.line_count, -1);
}

TEST(OStrAppend, TextBytesAndStdString)
{
    o_str s;
    s.add(nullptr);
    s.add("");
    EXPECT_EQ(s.data, nullptr);
    s.add("ab");
    s.add_n("cdef", 2);
    s.add_n("zz", 0);
    s.add_std_string(std::string("e\0f", 3));
    s.add_std_string(std::string());
    o_str other("gh");
    s.add_str(&other);
    s.add_str(nullptr);
    EXPECT_EQ(s.len, 9);
    EXPECT_EQ(std::string(s.data, 9), std::string("abcde\0fgh", 9));
    EXPECT_EQ(s.data[9], 0);
}

TEST(OStrUtf8, WideTextsBecomeUtf8)
{
    o_str s;
    s.set_utf8(L"a\u00e9\u20ac\U0001F600");
    EXPECT_EQ(text_of(s), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(s.line_count, -1);
    EXPECT_EQ(s.capacity, (10 + 17) & ~15);
    s.add_utf8(L"\u00fc");
    EXPECT_EQ(text_of(s), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xbc");
    s.add_utf8(L"");
    s.add_utf8(nullptr);
    EXPECT_EQ(s.len, 12);
    s.set_utf8(nullptr);
    EXPECT_EQ(s.len, 0);
    EXPECT_EQ(s.line_count, 0);
}

TEST(OStrSplit, PiecesBetweenSeparators)
{
    struct row {
        const char* text;
        char separator;
        std::vector<std::string> pieces;
    };
    const std::vector<row> rows = {
        {",a,,b,", ',', {"a", "b"}},
        {"a", ',', {"a"}},
        {"", ',', {}},
        {",,,", ',', {}},
        {"one;two;three", ';', {"one", "two", "three"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        o_str s(r.text);
        std::vector<o_str> out(3);  // emptied first
        s.split(out, r.separator);
        ASSERT_EQ(out.size(), r.pieces.size());
        for (size_t i = 0; i < out.size(); i++) {
            EXPECT_EQ(text_of(out[i]), r.pieces[i]);
            EXPECT_EQ(out[i].line_count, -1);
        }
    }
    // A string split into the vector that holds it.
    std::vector<o_str> list(1);
    list[0].set("x/y/z");
    list[0].split(list, '/');
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(text_of(list[2]), "z");
}

TEST(OStrSplit, WordsAreAppended)
{
    o_str s("a, b\tc\n\nd,,");
    std::vector<o_str> out;
    out.emplace_back("first");
    s.split_words(out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(text_of(out[0]), "first");
    EXPECT_EQ(text_of(out[1]), "a");
    EXPECT_EQ(text_of(out[4]), "d");
}

TEST(OStrStorage, ReserveSetsTheExactSize)
{
    o_str s;
    s.reserve(100);
    EXPECT_EQ(s.capacity, 100);
    EXPECT_EQ(s.len, 0);
    s.set("abcdefghij");
    EXPECT_EQ(s.capacity, 100);
    s.reserve(5);
    EXPECT_EQ(s.capacity, 5);
    EXPECT_EQ(text_of(s), "abcd");
    s.add("e");
    EXPECT_EQ(text_of(s), "abcde");
    EXPECT_EQ(s.capacity, 16);
}

TEST(OStrStorage, FailedRequestLeavesAnEmptyStringAndShowsTheBox)
{
    INT32 blocks = memblock_nb;
    {
        o_str s("some text");
        print_probe probe;
        // A length past the 32-bit range cannot be stored.
        s.add_n(s.data, INT_MAX - 4);
        EXPECT_TRUE(probe.has("o_str can't allocate memory"));
        EXPECT_EQ(s.data, nullptr);
        EXPECT_EQ(s.len, 0);
        EXPECT_EQ(s.capacity, 0);
        EXPECT_EQ(s.get_line_count(), 0);
        // The string is usable again.
        s.set("back");
        EXPECT_EQ(text_of(s), "back");
    }
    EXPECT_EQ(memblock_nb, blocks);
}
