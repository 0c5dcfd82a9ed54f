// The whole-file reader: both disk paths, the bundle path, buffer reuse and
// the token readers.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <string>

#include "common/display_required.h"
#include "base/o_str.h"
#include "base/print_probe.h"
#include "files/file.h"
#include "files/file_io.h"
#include "files/object_links.h"
#include "files/scratch_folder.h"
#include "files/vfile.h"

namespace {

// Binary content with zeros, carriage returns and high bytes.
std::string sample_bytes(size_t n)
{
    // The factor 37 is odd, so 256 bytes in a row take every value once, high ones included. Bytes
    // 1 and 2 are then replaced: a reader that translated line ends or stopped at a zero would
    // already fail there.
    std::string bytes(n, 0);
    for (size_t i = 0; i < n; i++)
        bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    if (n > 3) {
        bytes[1] = '\r';
        bytes[2] = 0;
    }
    return bytes;
}

// Runs each test with the block read (file_fast on) and with stdio.
class FileIoRead : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        files_links_plug();  // the reader's file services, as the program's start plugs them
        // file_fast is global and outlives the test, so the old value is kept for TearDown.
        saved_fast = file_fast;
        file_fast = GetParam();
    }
    void TearDown() override { file_fast = saved_fast; }
    // Full path of a file in the scratch folder, in the string type that the reader takes.
    o_str name(const std::string& file) { return o_str(folder.path(file).c_str()); }

    scratch_folder folder;
    bool saved_fast = false;
};

TEST_P(FileIoRead, WholeFileByteExactAndTerminated)
{
    // The length is given explicitly in the comparison below, because the content holds zeros.
    std::string bytes = sample_bytes(1000);
    folder.write("a.bin", bytes);
    c_file_io reader;
    ASSERT_EQ(reader.read_file(name("a.bin")), 0);
    ASSERT_EQ(reader.length, 1000);
    EXPECT_EQ(std::string(reader.data, 1000), bytes);
    EXPECT_EQ(reader.cursor, reader.data);
    EXPECT_EQ(reader.end, reader.data + 1000);
    // The zero lies one past the content and isn't counted in length. The token readers and the C
    // string comparisons in these tests lean on it.
    EXPECT_EQ(*reader.end, 0);
    // Room for twice the length plus two: 2002 bytes for a file of 1000.
    EXPECT_EQ(reader.capacity, 2 * 1000 + 2);
    EXPECT_STREQ(reader.name.c_str(), folder.path("a.bin").c_str());
}

TEST_P(FileIoRead, MaximumReadsOnlyThatMany)
{
    folder.write("a.txt", "0123456789");
    c_file_io reader;
    ASSERT_EQ(reader.read_file(name("a.txt"), 4), 0);
    EXPECT_EQ(reader.length, 4);
    EXPECT_STREQ(reader.data, "0123");
    // A maximum above the size reads the whole file.
    ASSERT_EQ(reader.read_file(name("a.txt"), 100), 0);
    EXPECT_STREQ(reader.data, "0123456789");
    // Zero is a real limit and not a sign for "no limit": the read succeeds with an empty,
    // terminated buffer.
    ASSERT_EQ(reader.read_file(name("a.txt"), 0), 0);
    EXPECT_EQ(reader.length, 0);
    EXPECT_EQ(reader.data[0], 0);
}

TEST_P(FileIoRead, EmptyFile)
{
    folder.write("empty", "");
    c_file_io reader;
    print_probe probe;
    ASSERT_EQ(reader.read_file(name("empty")), 0);
    EXPECT_EQ(reader.length, 0);
    // An empty file is a success and still gets a buffer, so data can be read as an empty string.
    ASSERT_NE(reader.data, nullptr);
    EXPECT_EQ(reader.data[0], 0);
    // Only the block read prints this line for an empty file; with stdio the probe must not find
    // it. The parameter is therefore the expected value itself.
    EXPECT_EQ(probe.has("No data read from file " + folder.path("empty")), GetParam());
}

TEST_P(FileIoRead, BufferIsReusedAndGrowsToTwiceTheNeed)
{
    // Sizes are read in the order 10, 100, 60, 10. The first need gives 2 * 10 + 2 = 22, too
    // little for 100, so the buffer grows to 202. The last two fit and must keep both the address
    // and the capacity.
    folder.write("small", std::string(10, 's'));
    folder.write("large", std::string(100, 'l'));
    folder.write("medium", std::string(60, 'm'));
    c_file_io reader;
    ASSERT_EQ(reader.read_file(name("small")), 0);
    EXPECT_EQ(reader.capacity, 22);
    ASSERT_EQ(reader.read_file(name("large")), 0);
    EXPECT_EQ(reader.capacity, 202);
    char* buffer = reader.data;
    ASSERT_EQ(reader.read_file(name("medium")), 0);
    EXPECT_EQ(reader.capacity, 202);
    EXPECT_EQ(reader.data, buffer);
    // Compared as a C string: 60 bytes now lie over the earlier 100, and without a new zero the
    // old l's would follow.
    EXPECT_EQ(std::string(reader.data), std::string(60, 'm'));
    ASSERT_EQ(reader.read_file(name("small")), 0);
    EXPECT_EQ(reader.data, buffer);
    EXPECT_EQ(reader.length, 10);
}

TEST_P(FileIoRead, MissingFileFailsAndKeepsThePreviousContent)
{
    folder.write("a.txt", "kept");
    c_file_io reader;
    ASSERT_EQ(reader.read_file(name("a.txt")), 0);
    print_probe probe;
    // A failed read changes neither data, length nor name, so the reader still describes the last
    // file that it did read.
    EXPECT_EQ(reader.read_file(name("missing.txt")), -1);
    EXPECT_TRUE(probe.has("c_file_io::read_file() can't read " + folder.path("missing.txt")));
    EXPECT_STREQ(reader.data, "kept");
    EXPECT_EQ(reader.length, 4);
    EXPECT_STREQ(reader.name.c_str(), folder.path("a.txt").c_str());
}

TEST_P(FileIoRead, DiskPathsReportTheirSize)
{
    std::string bytes = sample_bytes(300);
    folder.write("a.bin", bytes);
    c_file_io reader;
    // Called directly, without read_file around them. Both return the number of bytes read, or -1
    // if the file can't be opened; a maximum of -1 means the whole file.
    INT64 n = GetParam() ? reader.read_file_fast(name("a.bin"), -1) : reader.read_file_std(name("a.bin"), -1);
    EXPECT_EQ(n, 300);
    EXPECT_EQ(std::string(reader.data, 300), bytes);
    n = GetParam() ? reader.read_file_fast(name("a.bin"), 7) : reader.read_file_std(name("a.bin"), 7);
    EXPECT_EQ(n, 7);
    n = GetParam() ? reader.read_file_fast(name("nothing"), -1) : reader.read_file_std(name("nothing"), -1);
    EXPECT_EQ(n, -1);
}

// The parameter's name becomes part of the test's name, so a failure tells which disk path it came
// from.
INSTANTIATE_TEST_SUITE_P(BothPaths, FileIoRead, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "fast" : "stdio"; });

TEST(FileIo, ReadStreamFromAnOpenFile)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    folder.write("s.txt", "stream text");
    FILE* stream = fopen(folder.path("s.txt").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    c_file_io reader;
    // Returns the count of bytes read, here the limit of 6 out of 11. The stream remains the
    // caller's to close.
    EXPECT_EQ(reader.read_stream(stream, 6), 6);
    EXPECT_EQ(std::string(reader.data, 6), "stream");
    fclose(stream);
    // A null stream is reported as -1, like a file that can't be read.
    EXPECT_EQ(reader.read_stream(nullptr, -1), -1);
}

TEST(FileIo, VirtualFileModeServesTheBundle)
{
    files_links_plug();  // as the program's start does
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    folder.write("a.txt", "on disk");
    // The first line makes the names in the bundle relative to its own folder, so a.txt has the
    // same full path as the disk file. The differing contents show which of the two was served.
    folder.write("bundle.txt", "//QVK::set_filename_relative\n//QVK::filename a.txt\nin bundle\n"
                               "//QVK::filename b.txt\nsecond\n");
    c_file::open_vfile_load(o_str(folder.path("bundle.txt").c_str()));
    ASSERT_TRUE(vfile_on);
    // Looked up by full path; the entry's data pointer is compared below to prove that nothing was
    // copied.
    const vfile_entry* entry = c_file::vfile_find(folder.path("a.txt").c_str());
    ASSERT_NE(entry->data, nullptr);
    c_file_io reader;
    ASSERT_EQ(reader.read_file(o_str(folder.path("a.txt").c_str())), 0);
    // Served in place from the bundle, not from the disk.
    EXPECT_EQ(reader.data, entry->data);
    EXPECT_EQ(reader.length, static_cast<INT64>(entry->size));
    EXPECT_EQ(std::string(reader.data, 9), "in bundle");
    // Capacity 0 goes with a buffer that the reader doesn't own, so a later read must allocate
    // instead of writing into the bundle.
    EXPECT_EQ(reader.capacity, 0);
    EXPECT_FALSE(reader.owns_buffer());
    EXPECT_EQ(reader.cursor, reader.data);
    // b.txt exists only in the bundle. The limit of 3 cuts "second" to "sec".
    ASSERT_EQ(reader.read_file(o_str(folder.path("b.txt").c_str()), 3), 0);
    EXPECT_EQ(reader.length, 3);
    EXPECT_EQ(std::string(reader.data, reader.length), "sec");

    print_probe probe;
    EXPECT_EQ(reader.read_file(o_str(folder.path("absent.txt").c_str())), -1);
    EXPECT_TRUE(probe.has("c_file_io::read_file() can't read " + folder.path("absent.txt")));
    // Ends the bundle mode: the same name then leads to the disk file again.
    c_file::close_vfile();
    EXPECT_FALSE(vfile_on);

    // Back on disk, a new buffer is owned again.
    ASSERT_EQ(reader.read_file(o_str(folder.path("a.txt").c_str())), 0);
    EXPECT_STREQ(reader.data, "on disk");
    EXPECT_TRUE(reader.owns_buffer());
}

TEST(FileIo, BundleReadWithAMaximumEndsWithAZero)
{
    files_links_plug();  // as the program's start does
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    folder.write("bundle.txt", "//QVK::set_filename_relative\n//QVK::filename n.txt\n12345 678\n");
    c_file::open_vfile_load(o_str(folder.path("bundle.txt").c_str()));
    ASSERT_TRUE(vfile_on);
    const o_str name(folder.path("n.txt").c_str());
    c_file_io reader;
    // The limit falls inside the number 12345, the case where the byte after the end matters.
    ASSERT_EQ(reader.read_file(name, 2), 0);
    // A copy of its own, so that a number stops at the limit.
    EXPECT_TRUE(reader.owns_buffer());
    EXPECT_EQ(reader.length, 2);
    // In the bundle this place holds the 3. Without the zero get_int would read on past the limit
    // and give 12345 instead of 12.
    EXPECT_EQ(reader.data[2], 0);
    EXPECT_EQ(reader.get_int(), 12);
    EXPECT_STREQ(reader.name.c_str(), name.c_str());
    // The bundle's text is left as it was.
    const vfile_entry* entry = c_file::vfile_find(name.c_str());
    // The zero went into the copy; written into the entry, it would have damaged the text for
    // every later reader. The entry's size includes the final line end.
    EXPECT_EQ(std::string(entry->data, entry->size), "12345 678\n");
    // Without a maximum below its size, the entry is served in place.
    ASSERT_EQ(reader.read_file(name, 100), 0);
    EXPECT_EQ(reader.data, entry->data);
    EXPECT_EQ(reader.get_int(), 12345);
    c_file::close_vfile();
}

TEST(FileIo, SetDataAndDealloc)
{
    c_file_io reader;
    char first[] = "first";
    // The text belongs to the caller: here it is an array on the stack, which the reader must not
    // free when the next set_data replaces it or on dealloc.
    reader.set_data(first, 5);
    EXPECT_EQ(reader.data, first);
    char own[] = "12 34";
    // Returns the end of the text, one past its last byte, and puts the cursor back to the start.
    char* end = reader.set_data(own, 5);
    EXPECT_EQ(end, own + 5);
    EXPECT_EQ(reader.cursor, own);
    EXPECT_EQ(reader.length, 5);
    EXPECT_EQ(reader.capacity, 0);
    EXPECT_EQ(reader.get_int(), 12);
    EXPECT_EQ(reader.get_int(), 34);
    // On borrowed text this only lets go of it: the pointers become null and the array itself
    // stays.
    reader.dealloc();
    EXPECT_EQ(reader.data, nullptr);
    EXPECT_EQ(reader.end, nullptr);
    EXPECT_EQ(reader.capacity, 0);
    // The token readers accept a reader without data: a number gives 0 and a word gives null.
    EXPECT_EQ(reader.get_int(), 0);
    EXPECT_EQ(reader.get_word(), nullptr);
}

// ------------------------------------------------------------ token readers

TEST(FileIoTokens, Numbers)
{
    // One text read from left to right: each getter takes the next number, so the order of the
    // checks below must follow it.
    char text[] = " 1.5 -7 42 4294967295 4294967296 -1 99999999999 x";
    c_file_io reader;
    reader.set_data(text, static_cast<INT64>(strlen(text)));
    EXPECT_DOUBLE_EQ(reader.get_double(), 1.5);
    EXPECT_EQ(reader.get_int(), -7);
    EXPECT_EQ(reader.get_uint(), 42u);
    EXPECT_EQ(reader.get_uint(), 4294967295u);
    // 4294967296 is one above the largest 32-bit value. Cut to 32 bits it would be 0, so this row
    // tells saturation from wrapping.
    EXPECT_EQ(reader.get_uint(), 4294967295u);  // saturates
    EXPECT_EQ(reader.get_uint(), 4294967295u);  // -1 in 32 bits
    EXPECT_EQ(reader.get_int(), 2147483647);    // saturates
    // Zero is also a valid number, so a caller tells a failure by the cursor: it hasn't moved, not
    // even over the space before the x.
    char* before = reader.cursor;
    EXPECT_EQ(reader.get_int(), 0);  // not a number: the cursor stays
    EXPECT_EQ(reader.cursor, before);
}

TEST(FileIoTokens, NumbersStayInTheCLocale)
{
    // Null if the system doesn't have this locale; the test can't show anything without it.
    locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (comma == static_cast<locale_t>(0))
        QVK_TOOL_MISSING("the decimal-comma locale de_DE.UTF-8 (scripts/deps.sh makes it)");
    // Changes the locale of this thread only. The decimal sign is now a comma, and a conversion
    // that followed it would stop at the point and give 2.
    locale_t previous = uselocale(comma);
    char text[] = "2.25";
    c_file_io reader;
    reader.set_data(text, 4);
    double value = reader.get_double();
    // The old locale returns before the new one is freed, as a locale still in use must not be
    // freed. Both come before the check, so that nothing else runs with the comma.
    uselocale(previous);
    freelocale(comma);
    EXPECT_DOUBLE_EQ(value, 2.25);
}

TEST(FileIoTokens, ReadInt)
{
    // True means that a token was taken, not that it held a number. The value changes only if the
    // token starts with one: 7x gives 7, while abc and a lone minus leave it alone.
    char text[] = "  12\n-3 abc 7x - ";
    c_file_io reader;
    reader.set_data(text, static_cast<INT64>(strlen(text)));
    INT32 value = 0;
    ASSERT_TRUE(reader.read_int(value));
    EXPECT_EQ(value, 12);
    ASSERT_TRUE(reader.read_int(value));
    EXPECT_EQ(value, -3);
    // A value that the text doesn't contain, so that an unwanted write would show.
    value = 99;
    ASSERT_TRUE(reader.read_int(value));  // a token, not a number
    EXPECT_EQ(value, 99);
    EXPECT_STREQ(reader.token, "abc");
    ASSERT_TRUE(reader.read_int(value));
    EXPECT_EQ(value, 7);
    value = 5;
    ASSERT_TRUE(reader.read_int(value));
    EXPECT_EQ(value, 5);
    // Only a space is left. False comes at the end of the text, and so it can end a loop.
    EXPECT_FALSE(reader.read_int(value));
}

TEST(FileIoTokens, ReadIntKeepsAtMost127Bytes)
{
    // A single token of 200 digits, longer than the reader keeps.
    std::string text(200, '1');
    c_file_io reader;
    reader.set_data(text.data(), static_cast<INT64>(text.size()));
    INT32 value = 0;
    ASSERT_TRUE(reader.read_int(value));
    EXPECT_EQ(strlen(reader.token), 127u);
    // The cursor stops where the token was cut, so the other 73 digits aren't skipped but would be
    // the next token. The value isn't checked, as 127 digits fit no INT32.
    EXPECT_EQ(reader.cursor, text.data() + 127);
}

TEST(FileIoTokens, GetWord)
{
    // Control bytes such as 1 separate words just like spaces, tabs and line ends. The escape ends
    // before the g, which is no hex digit.
    char text[] = "  alpha\tbeta\n\x01gamma";
    c_file_io reader;
    reader.set_data(text, static_cast<INT64>(strlen(text)));
    EXPECT_STREQ(reader.get_word(), "alpha");
    EXPECT_STREQ(reader.get_word(), "beta");
    EXPECT_STREQ(reader.get_word(), "gamma");
    // The last word has no separator after it and ends with the text. From here on each call gives
    // null.
    EXPECT_EQ(reader.cursor, reader.end);
    EXPECT_EQ(reader.get_word(), nullptr);
    EXPECT_EQ(reader.get_word(), nullptr);
}

TEST(FileIoTokens, ReadTokenQuoted)
{
    struct row {
        std::string text;
        INT32 status;
        std::string token;
        std::string rest;  // what follows the cursor afterwards
    };
    // Inside quotes a backslash is dropped only before a quote, so a\b keeps its own, and carriage
    // returns are left out. A missing closing quote gives -1, but the text read so far is still
    // delivered. An empty pair of quotes is a token too: it empties the output and the cursor
    // moves past it.
    const row rows[] = {
        {"  plain rest", 0, "plain", " rest"},
        {"\"two words\" rest", 0, "two words", " rest"},
        {"\"say \\\"hi\\\"\"", 0, "say \"hi\"", ""},
        {"\"a\\b\"", 0, "a\\b", ""},
        {"\"line\r\nnext\"", 0, "line\nnext", ""},
        {"\"open to the end", -1, "open to the end", ""},
        {"\"\"after", 0, "", "after"},
    };
    for (const row& r : rows) {
        std::string text = r.text;
        c_file_io reader;
        reader.set_data(text.data(), static_cast<INT64>(text.size()));
        // Filled with z, so that a missing end zero or an untouched output shows in the
        // comparison.
        std::string out(FILE_IO_TOKEN_QUOTED_SIZE, 'z');
        EXPECT_EQ(reader.read_token_quoted(out.data()), r.status) << r.text;
        EXPECT_STREQ(out.c_str(), r.token.c_str()) << r.text;
        EXPECT_EQ(std::string(reader.cursor, reader.end), r.rest) << r.text;
    }
}

TEST(FileIoTokens, ReadTokenQuotedAtTheEndLeavesTheBufferAlone)
{
    char text[] = "  \n ";
    c_file_io reader;
    reader.set_data(text, static_cast<INT64>(strlen(text)));
    // Eight bytes are enough only because nothing is written here. A caller that passes text with
    // tokens needs FILE_IO_TOKEN_QUOTED_SIZE.
    char out[8] = "keep";
    // The status is 0 as for a real token, so it doesn't tell the end of the text. A caller can
    // empty the buffer first and look at it afterwards.
    EXPECT_EQ(reader.read_token_quoted(out), 0);
    EXPECT_STREQ(out, "keep");
}

TEST(FileIoTokens, ReadTokenQuotedLengthLimits)
{
    std::string out(FILE_IO_TOKEN_QUOTED_SIZE, 'z');
    struct row {
        std::string text;
        INT32 status;
        size_t length;
    };
    // A plain token may have 32767 bytes, a quoted one 32766. One byte more gives -4, with the
    // output cut at the limit and still terminated. In the last row 32768 bytes stand between the
    // quotes, but the two carriage returns don't count, so it just fits.
    const row rows[] = {
        {std::string(40000, 'u'), -4, 32767},
        {std::string(32767, 'u'), 0, 32767},
        {"\"" + std::string(32766, 'q') + "\"", 0, 32766},
        {"\"" + std::string(32767, 'q') + "\"", -4, 32766},
        // Dropped carriage returns are not counted.
        {"\"" + std::string(32766, 'q') + "\r\r\"", 0, 32766},
    };
    for (const row& r : rows) {
        std::string text = r.text;
        c_file_io reader;
        reader.set_data(text.data(), static_cast<INT64>(text.size()));
        EXPECT_EQ(reader.read_token_quoted(out.data()), r.status) << r.text.size();
        EXPECT_EQ(strlen(out.c_str()), r.length) << r.text.size();
    }
}

TEST(FileIoTokens, CsvFields)
{
    // A line end closes a record, and the result is the number of fields in it. An empty field
    // counts and gives 0; the space before the 4 is skipped.
    char text[] = "1.5,,3\n 4,inf,nan\n7";
    c_file_io reader;
    reader.set_data(text, static_cast<INT64>(strlen(text)));
    float out[3] = {-1, -1, -1};
    EXPECT_EQ(reader.read_floats_csv(out), 3);
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 3.0f);
    EXPECT_EQ(reader.read_floats_csv(out), 3);
    EXPECT_FLOAT_EQ(out[0], 4.0f);
    EXPECT_TRUE(std::isinf(out[1]));
    EXPECT_TRUE(std::isnan(out[2]));
    // Holds nan's neighbour inf until now. The last record has one field, and -1 shows that the
    // places after it aren't written.
    out[1] = -1;
    EXPECT_EQ(reader.read_floats_csv(out), 1);
    EXPECT_FLOAT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], -1.0f);
    // No record is left: 0 fields, the sign to stop.
    EXPECT_EQ(reader.read_floats_csv(out), 0);

    char ints[] = "5,,-2";
    // The same reader takes a new text; the cursor starts over with it.
    reader.set_data(ints, static_cast<INT64>(strlen(ints)));
    // Starts at 9, so the 0 expected from the empty field must have been written by the call. An
    // empty field is a success here, and only the end of the text gives false.
    INT32 value = 9;
    ASSERT_TRUE(reader.read_int_csv(value));
    EXPECT_EQ(value, 5);
    ASSERT_TRUE(reader.read_int_csv(value));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(reader.read_int_csv(value));
    EXPECT_EQ(value, -2);
    EXPECT_FALSE(reader.read_int_csv(value));
}

}  // namespace
