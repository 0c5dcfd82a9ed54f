// The text parsers: the in-place tokenizer, the CSV number files and the
// HRC key count.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "base/print_probe.h"
#include "files/asc_parser.h"
#include "files/file_csv.h"
#include "files/scratch_folder.h"
#include "files/vfile.h"

namespace {

// ------------------------------------------------------------ tokenizer

TEST(AscParser, WordsAndNumberOfOneLineThenNextLine)
{
    char text[] = "set x 1.5\nnext";
    // The text has to be a writable array, since the parser ends each word by writing a zero into
    // it.
    c_asc_parser parser(text);
    ASSERT_STREQ(parser.get_word(), "set");
    ASSERT_STREQ(parser.get_word(), "x");
    double value = 0;
    ASSERT_TRUE(parser.get_double(value));
    EXPECT_DOUBLE_EQ(value, 1.5);
    // The newline that ended 1.5 went with it: the next word is on line 2.
    EXPECT_STREQ(parser.get_word(), "next");
    EXPECT_EQ(parser.get_word(), nullptr);
}

TEST(AscParser, BlankBeforeNewlineStopsAtTheLineEnd)
{
    char text[] = "a \nb";
    c_asc_parser parser(text);
    ASSERT_STREQ(parser.get_word(), "a");
    // The blank at index 1 ended "a", so the cursor stands on the newline at index 2. A newline
    // met before a word isn't skipped: the call returns null and leaves the cursor there, and the
    // caller has to step over it.
    EXPECT_EQ(parser.get_word(), nullptr);
    ASSERT_NE(parser.get_cur(), nullptr);
    EXPECT_EQ(*parser.get_cur(), '\n');
    EXPECT_EQ(parser.get_cur(), text + 2);
    // Stepping over the newline reaches the next line.
    parser.set_text(parser.get_cur() + 1);
    EXPECT_STREQ(parser.get_word(), "b");
}

TEST(AscParser, HighBytesAndControlCharactersSeparate)
{
    // The literal is split after each escape because a hex escape takes all hex digits that
    // follow: "\xE9cd" would be read as one character.
    char text[] = "ab\xE9" "cd\x01" "ef";
    c_asc_parser parser(text);
    EXPECT_STREQ(parser.get_word(), "ab");
    EXPECT_STREQ(parser.get_word(), "cd");
    EXPECT_STREQ(parser.get_word(), "ef");
    EXPECT_EQ(parser.get_word(), nullptr);
}

TEST(AscParser, TokensAreCutInPlace)
{
    char text[] = "alpha beta";
    c_asc_parser parser(text);
    char* first = parser.get_word();
    // Words are pointers into the caller's text, not copies, so they last only as long as that
    // text. The blank at index 5 has become the zero that ends "alpha".
    EXPECT_EQ(first, text);
    EXPECT_EQ(text[5], 0);
    EXPECT_EQ(parser.get_word(), text + 6);
    // get_token() gives the latest word again without moving on.
    EXPECT_EQ(parser.get_token(), text + 6);
}

TEST(AscParser, EmptyAndBlankTexts)
{
    char empty[] = "";
    c_asc_parser a(empty);
    EXPECT_EQ(a.get_word(), nullptr);
    char blanks[] = "  \t ";
    c_asc_parser b(blanks);
    EXPECT_EQ(b.get_word(), nullptr);
    double value = 7;
    EXPECT_FALSE(b.get_double(value));
    // A failed read leaves the caller's value as it was.
    EXPECT_EQ(value, 7);
}

TEST(AscParser, NumbersNeverFailOnAToken)
{
    struct row {
        const char* text;
        int expected_int;
        double expected_double;
    };
    // A number is read from the front of the token and the rest is ignored, so "12abc" gives 12
    // and "abc" gives 0. Integers out of range are held at the INT32 limits, while the double
    // keeps the full value.
    const row rows[] = {
        {"42", 42, 42.0},
        {"-17", -17, -17.0},
        {"12abc", 12, 12.0},
        {"abc", 0, 0.0},
        {"2.75", 2, 2.75},
        {"99999999999", 2147483647, 99999999999.0},
        {"-99999999999", -2147483647 - 1, -99999999999.0},
    };
    for (const row& r : rows) {
        // Each parser gets its own copy because parsing cuts the text.
        std::string copy_a = r.text;
        c_asc_parser parser_a(copy_a.data());
        INT32 i = -5;
        // True means that a token was there, not that it was a number: "abc" succeeds with 0 in
        // place of the -5.
        ASSERT_TRUE(parser_a.get_int(i)) << r.text;
        EXPECT_EQ(i, r.expected_int) << r.text;
        std::string copy_b = r.text;
        c_asc_parser parser_b(copy_b.data());
        double d = -5;
        ASSERT_TRUE(parser_b.get_double(d)) << r.text;
        EXPECT_DOUBLE_EQ(d, r.expected_double) << r.text;
    }
}

TEST(AscParser, QuotedStringWithEscapedQuotes)
{
    char text[] = "\"say \\\"hi\\\"\" x";
    c_asc_parser_cstring parser(text);
    char* token = parser.get_word();
    ASSERT_NE(token, nullptr);
    EXPECT_STREQ(token, "say \"hi\"");
    // Between the outer quotes stand 10 characters; dropping the two escaping backslashes closes
    // the text up to 8.
    EXPECT_EQ(strlen(token), 8u);
    EXPECT_TRUE(parser.is_quoted());
    EXPECT_STREQ(parser.get_word(), "x");
    // The flag describes the latest word only, so it has to be read before the next call.
    EXPECT_FALSE(parser.is_quoted());
    EXPECT_EQ(parser.get_word(), nullptr);
}

TEST(AscParser, QuotedStringKeepsOtherBackslashesAndBlanks)
{
    char text[] = "\"a\\b  c\" next";
    c_asc_parser_cstring parser(text);
    // Only a backslash before a quote is dropped. Here the backslash and the b stay two
    // characters, and both blanks are kept.
    EXPECT_STREQ(parser.get_word(), "a\\b  c");
    EXPECT_STREQ(parser.get_word(), "next");
}

TEST(AscParser, OpenQuoteEdges)
{
    char alone[] = "\"";
    c_asc_parser_cstring a(alone);
    // A quote with nothing after it gives no word, unlike the unclosed quote below, which the end
    // of the text closes.
    EXPECT_EQ(a.get_word(), nullptr);

    char unclosed[] = "\"abc";
    c_asc_parser_cstring b(unclosed);
    EXPECT_STREQ(b.get_word(), "abc");
    EXPECT_TRUE(b.is_quoted());
    EXPECT_EQ(b.get_word(), nullptr);

    // Unclosed with an escape dropped: the newline after the copy is kept.
    char escaped[] = "\"a\\\"b\nnext";
    c_asc_parser_cstring c(escaped);
    EXPECT_STREQ(c.get_word(), "a\"b");
    // An unclosed quote ends at the line end. The dropped backslash makes the copy one character
    // shorter than its source, so the zero that ends it falls before the newline, which then stops
    // the next call.
    EXPECT_EQ(*c.get_cur(), '\n');
    EXPECT_EQ(c.get_word(), nullptr);
}

TEST(AscParser, PlainParserTakesQuotesLiterally)
{
    char text[] = "\"a b\"";
    c_asc_parser parser(text);
    EXPECT_STREQ(parser.get_word(), "\"a");
    EXPECT_FALSE(parser.is_quoted());
    EXPECT_STREQ(parser.get_word(), "b\"");
}

// ------------------------------------------------------------ one line of floats

TEST(FileCsv, ReadLineOfFloat)
{
    struct row {
        const char* text;
        int n;
        int expected_count;
        // Can hold one value more than expected_count: a cell that fails to parse is set to 0 and
        // ends the line without being counted.
        std::vector<float> expected_values;  // the places written
    };
    // In the first row the empty cell counts as 0, "abc" stores an uncounted 0 and 7 is never
    // reached: count 3, four places written. A comma or semicolon separates cells but a blank
    // doesn't, so "1 2 3" is one cell. A trailing separator adds no cell, and a newline ends the
    // line.
    const row rows[] = {
        {"1,2.5,,abc,7", 8, 3, {1.0f, 2.5f, 0.0f, 0.0f}},
        {"1 2 3", 8, 1, {1.0f}},
        {"1,2,3,", 8, 3, {1.0f, 2.0f, 3.0f}},
        {"1;2;3", 8, 3, {1.0f, 2.0f, 3.0f}},
        {"4,5,6,7", 2, 2, {4.0f, 5.0f}},
        {"-1.5e2,0,  8", 8, 3, {-150.0f, 0.0f, 8.0f}},
        {"12x,3", 8, 2, {12.0f, 3.0f}},
        {",,", 8, 2, {0.0f, 0.0f}},
        {"9,\n5", 8, 1, {9.0f}},
        {"", 8, 0, {0.0f}},
        {"abc", 8, 0, {0.0f}},
    };
    for (const row& r : rows) {
        // Ten places against a limit of at most 8, filled with a marker, so a write past the
        // expected places is noticed.
        std::vector<float> out(10, -99.0f);
        EXPECT_EQ(file_csv::read_line_of_float(r.text, out.data(), r.n), r.expected_count) << r.text;
        for (size_t i = 0; i < r.expected_values.size(); i++)
            EXPECT_FLOAT_EQ(out[i], r.expected_values[i]) << r.text << " place " << i;
        for (size_t i = r.expected_values.size(); i < out.size(); i++)
            EXPECT_EQ(out[i], -99.0f) << r.text << " place " << i << " must stay";
        // Without a destination only the count is given.
        EXPECT_EQ(file_csv::read_line_of_float(r.text, nullptr, r.n), r.expected_count) << r.text;
    }
}

TEST(FileCsv, ReadIntLine)
{
    INT32 out[file_csv::INT_CELLS];
    for (INT32& v : out)
        v = -1;
    // 1, an empty cell (counted, nothing stored), 3, a failed cell (counted, ends).
    EXPECT_EQ(file_csv::read_int_line("1,,3,x,5", out), 4);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], -1);
    EXPECT_EQ(out[4], -1);

    // At most 32 cells.
    std::string many;
    for (int i = 0; i < 40; i++)
        many += std::to_string(i) + ",";
    // Of the 40 cells offered, the first 32 are counted and stored, which is all that the array
    // holds.
    EXPECT_EQ(file_csv::read_int_line(many.c_str(), out), 32);
    EXPECT_EQ(out[31], 31);

    // Without a destination the cells are only counted; the semicolon separates here too.
    EXPECT_EQ(file_csv::read_int_line("7;-8", nullptr), 2);
}

// ------------------------------------------------------------ CSV files

class FileCsvFiles : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // folder.
    void SetUp() override { ASSERT_TRUE(folder.ok()); }
    // Binary mode leaves carriage returns for the parser to handle. The caller closes the file; a
    // missing one gives null.
    FILE* open_read(const std::string& name) { return fopen(folder.path(name).c_str(), "rb"); }
    scratch_folder folder;
};

TEST_F(FileCsvFiles, ReadFloatEmptyLineGivesZeroRowAndCountsIt)
{
    folder.write("a.csv", "1,2,3\n\n4,5\r\n7\n");
    std::vector<float> out(12, -1.0f);
    FILE* file = open_read("a.csv");
    ASSERT_NE(file, nullptr);
    // The empty line counts as a full row of 3 zeros, the other lines count the cells they have.
    EXPECT_EQ(file_csv::read_float(file, out.data(), 3, 4), 3 + 3 + 2 + 1);
    fclose(file);
    // Each line starts at its own row of 3 places, however short the one before. Places that a
    // short line doesn't reach keep their -1, as at indexes 8, 10 and 11.
    const float expected[12] = {1, 2, 3, 0, 0, 0, 4, 5, -1, 7, -1, -1};
    for (int i = 0; i < 12; i++)
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

TEST_F(FileCsvFiles, ReadFloatStopsAtTheEndAndAtTheLineCount)
{
    folder.write("a.csv", "1\n2\n3\n");
    float out[5] = {-1, -1, -1, -1, -1};
    FILE* file = open_read("a.csv");
    // Stops after the 2 lines asked for, though the file has a third; the next read asks for 5 and
    // ends with the file at 3.
    EXPECT_EQ(file_csv::read_float(file, out, 1, 2), 2);
    fclose(file);
    EXPECT_EQ(out[2], -1.0f);
    file = open_read("a.csv");
    EXPECT_EQ(file_csv::read_float(file, out, 1, 5), 3);
    fclose(file);
    EXPECT_EQ(file_csv::read_float(nullptr, out, 1, 5), 0);
}

TEST_F(FileCsvFiles, CarriageReturnLineIsEmpty)
{
    folder.write("a.csv", "\r\n5,6\r\n");
    float out[4] = {-1, -1, -1, -1};
    FILE* file = open_read("a.csv");
    // The line holding just a carriage return counts as an empty row of 2 zeros, and the next line
    // adds 2 cells.
    EXPECT_EQ(file_csv::read_float(file, out, 2, 2), 4);
    fclose(file);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 5.0f);
    EXPECT_EQ(out[3], 6.0f);
}

TEST_F(FileCsvFiles, GetDims)
{
    folder.write("a.csv", "1,2,3\n\n4\n");
    INT32 columns = -1, rows = -1;
    FILE* file = open_read("a.csv");
    file_csv::get_dims(file, columns, rows);
    fclose(file);
    EXPECT_EQ(columns, 3);
    // The empty line counts as a row, in agreement with read_float.
    EXPECT_EQ(rows, 3);

    file_csv::get_dims_file(folder.path("a.csv").c_str(), columns, rows);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows, 3);

    columns = rows = -1;
    file_csv::get_dims_file(folder.path("missing.csv").c_str(), columns, rows);
    // A file that can't be read sets both sizes to 0 instead of leaving the caller's -1.
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(rows, 0);

    // The file exists, but its .nil ending makes it count as missing.
    folder.write("b.nil", "1,2\n");
    columns = rows = -1;
    file_csv::get_dims_file(folder.path("b.nil").c_str(), columns, rows);
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(rows, 0);
}

TEST_F(FileCsvFiles, LongLineIsReadAsSeveralLines)
{
    std::string line;
    while (line.size() < 20000)
        line += "1,";
    line += "\n";
    folder.write("long.csv", line);
    INT32 columns = 0, rows = 0;
    file_csv::get_dims_file(folder.path("long.csv").c_str(), columns, rows);
    // The line has 20001 characters with its newline. The first read takes 16383 of them and the
    // remaining 3618 come as a second row.
    EXPECT_EQ(rows, 2);
    // 8191 cells "1," and a last "1" cut by the buffer.
    EXPECT_EQ(columns, file_csv::LINE_SIZE / 2);
}

TEST_F(FileCsvFiles, WriteFloatTrimsTrailingZeros)
{
    std::string name = folder.path("w.csv");
    const float values[] = {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, -0.5f, 1e-7f, 3, NAN, 0};
    // The result counts the values handed in, 5 times 3, including those trimmed away.
    EXPECT_EQ(file_csv::write_float_file(name.c_str(), values, 5, 3), 15);
    // Only zeros at the end of a row are dropped, so the one between 1 and 2 stays. A row of zeros
    // becomes an empty line, and the NAN in the last row is trimmed along with the zero after it.
    EXPECT_EQ(folder.read("w.csv"), "1,0,2,\n\n-0.5,1e-07,3,\n");

    // Nothing to write: no file.
    EXPECT_EQ(file_csv::write_float_file(folder.path("none.csv").c_str(), values, 0, 3), 0);
    EXPECT_FALSE(folder.exists("none.csv"));
}

TEST_F(FileCsvFiles, WriteFloatLines)
{
    std::string name = folder.path("l.csv");
    const float values[] = {1.5f, 0, 0};
    EXPECT_EQ(file_csv::write_float_line_file(name.c_str(), values, 3), 3);
    // The plain line writer keeps trailing zeros; the trimming one below writes just "1.5," for
    // the same values, yet both return 3.
    EXPECT_EQ(folder.read("l.csv"), "1.5,0,0,\n");
    EXPECT_EQ(file_csv::write_float_line_file(name.c_str(), values, 0), 0);

    FILE* file = fopen(folder.path("t.csv").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file_csv::write_float_line_trim(file, values, 3), 3);
    const float zeros[] = {0, 0};
    EXPECT_EQ(file_csv::write_float_line_trim(file, zeros, 2), 2);
    const float vec[] = {1, 0, 2.5f};
    // Writes a zero as an empty cell and adds no newline, giving "1,,2.5,", so the line has to be
    // ended by a separate call.
    EXPECT_EQ(file_csv::write_vec3(file, vec), 3);
    file_csv::write_newline(file);
    EXPECT_EQ(file_csv::write_int(file, -12), 0);
    fclose(file);
    EXPECT_EQ(folder.read("t.csv"), "1.5,\n\n1,,2.5,\n-12,");

    // write_int returns 0 for success and -1 for a null file, while the float writers return a
    // count, where 0 means that nothing was written.
    EXPECT_EQ(file_csv::write_int(nullptr, 3), -1);
    EXPECT_EQ(file_csv::write_float_line(nullptr, values, 3), 0);
    EXPECT_EQ(file_csv::write_vec3(nullptr, vec), 0);
}

TEST_F(FileCsvFiles, RoundTripThroughTheFile)
{
    std::string name = folder.path("round.csv");
    // Both rows end in a value other than zero. A trailing zero would be trimmed on writing, and
    // since a short row leaves its remaining places alone, it would come back as the 9 that fills
    // the array below.
    const float values[] = {0.25f, -3, 1e10f, 7, 0, 0.125f};
    ASSERT_EQ(file_csv::write_float_file(name.c_str(), values, 3, 2), 6);
    float back[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(file_csv::read_float_file(name.c_str(), back, 3, 2), 6);
    for (int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(back[i], values[i]) << i;
    EXPECT_EQ(file_csv::read_float_file(folder.path("missing.csv").c_str(), back, 3, 2), 0);
}

TEST_F(FileCsvFiles, WriteCell)
{
    struct row {
        const char* text;
        const char* written;
    };
    // A cell is quoted only when it holds a comma, a semicolon or a quote, and inner quotes are
    // doubled. The fourth row grows from 7 characters to 11: two quotes around it and one more for
    // each inside.
    const row rows[] = {
        {"abc", "abc"},
        {"a;b", "\"a;b\""},
        {"a,b", "\"a,b\""},
        {"say \"x\"", "\"say \"\"x\"\"\""},
        {"", ""},
    };
    for (const row& r : rows) {
        FILE* file = fopen(folder.path("cell.csv").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // Returns the characters written, added quotes included.
        EXPECT_EQ(file_csv::write_cell(file, r.text), (INT32)strlen(r.written)) << r.text;
        fclose(file);
        EXPECT_EQ(folder.read("cell.csv"), r.written) << r.text;
    }
    FILE* file = fopen(folder.path("q.csv").c_str(), "wb");
    EXPECT_EQ(file_csv::write_quoted(file, "a\"b"), 6);
    fclose(file);
    EXPECT_EQ(folder.read("q.csv"), "\"a\"\"b\"");
}

TEST_F(FileCsvFiles, ReadIntFile)
{
    folder.write("i.csv", "1,2,3\n\n-4,,6\n");
    std::vector<INT32> out(file_csv::INT_CELLS * file_csv::INT_LINES, -1);
    // Counts whole rows of 32 places, whatever the number of cells filled, so the three lines
    // start at 0, 32 and 64.
    EXPECT_EQ(file_csv::read_int_file(folder.path("i.csv").c_str(), out.data()), 3 * 32);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[32], -1);  // empty line: nothing stored
    EXPECT_EQ(out[64], -4);
    EXPECT_EQ(out[65], -1);  // empty cell: nothing stored
    EXPECT_EQ(out[66], 6);
    EXPECT_EQ(file_csv::read_int_file(folder.path("missing.csv").c_str(), out.data()), 0);
}

TEST_F(FileCsvFiles, ScanIntPairs)
{
    folder.write("p.csv", "1,2\n3,4\n");
    // Room for the 128 values, 64 pairs, that a scan can store.
    std::vector<INT32> out(128, -1);
    EXPECT_EQ(file_csv::scan_int_pairs(folder.path("p.csv").c_str(), out.data()), 4);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(out[4], -1);  // the end of the file stopped the scan

    // A value that is not a number stops the reading: every later value is 0.
    folder.write("bad.csv", "5,x,7,8");
    std::fill(out.begin(), out.end(), -1);
    // Only the 5 before the failure is counted. Unlike the end of the file, which leaves later
    // places alone, a bad value makes the scan store 0 up to the last place, even for the 7 and 8
    // that follow it.
    EXPECT_EQ(file_csv::scan_int_pairs(folder.path("bad.csv").c_str(), out.data()), 1);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[127], 0);
}

TEST_F(FileCsvFiles, HrcKeyCount)
{
    struct row {
        const char* text;
        INT32 keys;
    };
    // The key word is found in any of these spellings, at the start or on a later line, with a
    // blank or a tab before the number. A missing word or number gives 0 keys.
    const row rows[] = {
        {"HIERARCHY\nNbKeys 42\nmore", 42},
        {"nbkeys\t7", 7},
        {"no key word here", 0},
        {"NBKEYS x", 0},
    };
    for (const row& r : rows) {
        folder.write("m.hrc", r.text);
        FILE* file = open_read("m.hrc");
        ASSERT_NE(file, nullptr);
        INT32 one = -1, count = -1;
        hrc_read_nbkeys(file, one, count);
        fclose(file);
        // The first output is set to 1 even when no key word is found.
        EXPECT_EQ(one, 1) << r.text;
        EXPECT_EQ(count, r.keys) << r.text;
    }
}

TEST_F(FileCsvFiles, VirtualFileModeIsOffAroundTheFileAndRestored)
{
    // The flag is global, so its value is kept here and put back for the tests that follow.
    bool saved = vfile_on;
    vfile_on = true;
    FILE* file = file_csv::open(folder.path("v.csv").c_str(), true);
    EXPECT_FALSE(vfile_on);
    ASSERT_NE(file, nullptr);
    // A real file on disk, not the stream that stands for the bundle.
    EXPECT_NE(file, vfile_stream);
    const float values[] = {3};
    file_csv::write_float_line(file, values, 1);
    file_csv::close(file);
    EXPECT_TRUE(vfile_on);
    vfile_on = saved;
    EXPECT_EQ(folder.read("v.csv"), "3,\n");

    // A failed open is paired too.
    vfile_on = true;
    file = file_csv::open(folder.path("missing.csv").c_str(), false);
    EXPECT_EQ(file, nullptr);
    // The opening switched the flag off even though it failed, so close() has to be called with
    // the null file as well to restore it.
    file_csv::close(file);
    EXPECT_TRUE(vfile_on);
    vfile_on = saved;
}

TEST_F(FileCsvFiles, NumbersStayInTheCLocale)
{
    locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (comma == static_cast<locale_t>(0))
        QVK_TOOL_MISSING("the decimal-comma locale de_DE.UTF-8 (scripts/deps.sh makes it)");
    // Applies to this thread only. With a decimal comma, 1.5 would be written as "1,5" and read
    // back as two cells.
    locale_t previous = uselocale(comma);
    const float values[] = {1.5f};
    std::string name = folder.path("l.csv");
    file_csv::write_float_line_file(name.c_str(), values, 1);
    float back = 0;
    INT32 count = file_csv::read_float_file(name.c_str(), &back, 1, 1);
    // The previous locale goes back before the other is freed, since freeing a locale still in use
    // is undefined.
    uselocale(previous);
    freelocale(comma);
    EXPECT_EQ(folder.read("l.csv"), "1.5,\n");
    EXPECT_EQ(count, 1);
    EXPECT_FLOAT_EQ(back, 1.5f);
}

}  // namespace
