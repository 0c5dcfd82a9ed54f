// Small helpers on zero-terminated texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/text_helpers.h"

namespace {

// Runs each text helper over a table of inputs and expected results, and puts the row's text into
// the failure message so that a failing row can be told from the others. Null inputs stand in the
// table where the message can replace them by "(null)", and in separate checks after the loop
// elsewhere. The escape tests also follow the write cursor, which is the only thing carried from
// one call to the next. No test depends on another.
TEST(TextHelpers, EscapeQuotes)
{
    struct row {
        const char* text;
        const char* expected;
    };
    // A quote gains a backslash, so the 8 characters of the third row become 10. A backslash
    // already in the text is copied as it is, not doubled.
    const row rows[] = {
        {"", ""},
        {"plain", "plain"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"\"", "\\\""},
        {"\"\"", "\\\"\\\""},
        {"back\\slash", "back\\slash"},
    };
    for (const row& r : rows) {
        char buffer[64];
        // With no zero byte left in the buffer, the comparison below can only succeed if the
        // helper writes its own terminator.
        std::memset(buffer, 'x', sizeof(buffer));
        char* cursor = buffer;
        escape_quotes(&cursor, r.text);
        EXPECT_STREQ(buffer, r.expected) << r.text;
        // The cursor ends on the terminating zero, ready for the next piece.
        EXPECT_EQ(cursor - buffer, static_cast<long>(std::strlen(r.expected))) << r.text;
        EXPECT_EQ(*cursor, 0);
    }
}

TEST(TextHelpers, EscapeQuotesAppendsPieces)
{
    char buffer[64];
    char* cursor = buffer;
    escape_quotes(&cursor, "a\"");
    // Starts where the first call left the cursor, overwriting that call's terminating zero.
    escape_quotes(&cursor, "b");
    escape_quotes(&cursor, nullptr);
    EXPECT_STREQ(buffer, "a\\\"b");
    escape_quotes(nullptr, "ignored");  // reported, nothing written
}

TEST(TextHelpers, NameInList)
{
    // The list ends at its null entry; no count is passed.
    const char* const list[] = {"Sphere", "bdd_cube", "two words", nullptr};
    struct row {
        const char* text;
        bool expected;
    };
    // Space and underscore match each other in both directions. A shorter or longer name fails,
    // and a trailing space counts as a character.
    const row rows[] = {
        {"Sphere", true},    {"sphere", true},    {"SPHERE", true},     {"bdd_cube", true},
        {"BDD CUBE", true},  {"two_words", true}, {"Two Words", true},  {"bdd_cub", false},
        {"bdd_cubes", false}, {"", false},        {"sphere ", false},   {nullptr, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(name_in_list(r.text, list), r.expected) << (r.text ? r.text : "(null)");
    const char* const empty[] = {nullptr};
    EXPECT_FALSE(name_in_list("Sphere", empty));
    EXPECT_FALSE(name_in_list("Sphere", nullptr));
    // Only letters lose their case: punctuation stays distinct.
    const char* const marks[] = {"a-b", nullptr};
    EXPECT_FALSE(name_in_list("a_b", marks));
}

TEST(TextHelpers, IsAllDigits)
{
    struct row {
        const char* text;
        bool expected;
    };
    const row rows[] = {
        {"0", true},   {"0123456789", true}, {"", false},   {nullptr, false}, {"12a", false},
        {"-1", false}, {" 1", false},        {"1.0", false}, {"+3", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(is_all_digits(r.text), r.expected) << (r.text ? r.text : "(null)");
}

TEST(TextHelpers, LastPathSeparator)
{
    struct row {
        const char* text;
        long offset;  // -1: none
    };
    // The last separator wins, whichever kind it is: "a/b\c" has them at 1 and 3 and gives 3.
    const row rows[] = {
        {"a/b/c.txt", 3}, {"a\\b\\c.txt", 3}, {"a/b\\c", 3}, {"a\\b/c", 3},
        {"name", -1},     {"", -1},           {"/", 0},      {"dir/", 3},
    };
    for (const row& r : rows) {
        const char* found = last_path_separator(r.text);
        if (r.offset < 0) {
            EXPECT_EQ(found, nullptr) << r.text;
        } else {
            // Compares addresses, so the result must point into the text that was passed.
            EXPECT_EQ(found, r.text + r.offset) << r.text;
        }
    }
    EXPECT_EQ(last_path_separator(nullptr), nullptr);
}

TEST(TextHelpers, FindStackTraceback)
{
    const char* message = "script.lua:3: boom\nstack traceback:\n\t[C]: in ?";
    EXPECT_EQ(find_stack_traceback(message), std::strstr(message, "stack"));
    EXPECT_EQ(find_stack_traceback("no trace here"), nullptr);
    EXPECT_EQ(find_stack_traceback("Stack Traceback:"), nullptr);  // exact text only
    EXPECT_EQ(find_stack_traceback(nullptr), nullptr);
}

TEST(TextHelpers, FindNoCase)
{
    struct row {
        const char* text;
        const char* pattern;
        long offset;  // -1: none
    };
    // In "aaab" the try at offset 0 fails on its third character, and the search must go on from
    // offset 1, not behind the characters already compared.
    const row rows[] = {
        {"Hello World", "world", 6},
        {"HELLO", "hello", 0},
        {"hello", "hello", 0},
        {"abcABC", "bca", 1},
        {"aaab", "aab", 1},
        {"text", "", 0},
        {"", "", 0},
        {"", "a", -1},
        {"short", "shorter", -1},
        {"Hello", "HELLO", -1},  // the pattern is taken as lower case
        {"ab_c", "b_c", 1},
    };
    for (const row& r : rows) {
        const char* found = find_no_case(r.text, r.pattern);
        if (r.offset < 0) {
            EXPECT_EQ(found, nullptr) << r.text << " / " << r.pattern;
        } else {
            EXPECT_EQ(found, r.text + r.offset) << r.text << " / " << r.pattern;
        }
    }
    EXPECT_EQ(find_no_case(nullptr, "a"), nullptr);
    EXPECT_EQ(find_no_case("a", nullptr), nullptr);
}

}  // namespace
