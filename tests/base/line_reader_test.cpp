/*
 * Checks a line reader, a word reader and a running xor-shift checksum by feeding them small known
 * inputs. The reader cases mostly turn a string into a rewound temporary stream, call the reader
 * until it reports the end, and compare both the result code and the text left in the buffer. Read
 * errors come from a stream opened for writing only. The checksum cases carry one state through
 * successive calls and compare it with hand-worked values or a byte-by-byte reference loop. A
 * stream moves on with every read, so the order of calls within a case matters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/line_reader.h"

namespace {

// A stream holding the bytes, read from the start.
FILE* stream_of(const std::string& bytes)
{
    // A temporary file is deleted by the C library when it is closed, so the fclose in the caller
    // is all the cleanup needed.
    FILE* file = std::tmpfile();
    if (file == nullptr)
        return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

// Gathers what read_line_non_blank returns until it gives anything but 1. If no stream could be
// made the list is empty, which the caller's comparison then reports.
std::vector<std::string> non_blank_lines(const std::string& bytes, INT32 size = 256)
{
    std::vector<std::string> out;
    FILE* file = stream_of(bytes);
    if (file == nullptr)
        return out;
    std::vector<char> buffer((size_t)size);
    while (read_line_non_blank(file, buffer.data(), size) == 1)
        out.push_back(buffer.data());
    // The call that ended the loop must have emptied the buffer; otherwise the last line would
    // still stand in it and could be taken for a new one.
    EXPECT_STREQ(buffer.data(), "");
    std::fclose(file);
    return out;
}

}  // namespace

TEST(LineReader, NonBlankSkipsEmptyBlankControlAndNonAsciiLines)
{
    // Eight lines, of which three are expected back. The space after \x01 also ends the hex
    // escape, which would otherwise take in the c of ctrl.
    const std::string text = std::string("\n") +   // empty
                             " \t \n" +           // blanks and tabs only
                             "\xC3\xA9t\xC3\xA9\n" +  // starts with a byte from 0x80
                             "  \x01 ctrl\n" +     // control character after blanks
                             "   first\n" +        // visible after blanks
                             "\r\n" +              // empty, written on Windows
                             "!bang\r\n" +         // lowest visible character
                             "\t~tilde";           // last line without line end
    // Blanks before the visible character stay in the text, "\r\n" comes back as "\n", and a last
    // line without a line end gets none added.
    EXPECT_EQ(non_blank_lines(text), (std::vector<std::string>{"   first\n", "!bang\n", "\t~tilde"}));
}

TEST(LineReader, NonBlankAtEndGivesMinusOneWithEmptyBuffer)
{
    FILE* file = stream_of(" \n\t\n");
    ASSERT_NE(file, nullptr);
    // The old text shows that the call itself clears the buffer when it finds no line.
    char buffer[32] = "stale";
    EXPECT_EQ(read_line_non_blank(file, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "");
    // The stream is at its end: asking again does not loop.
    EXPECT_EQ(read_line_non_blank(file, buffer, sizeof buffer), -1);
    std::fclose(file);
}

TEST(LineReader, NonBlankStopsOnAReadError)
{
    // A stream opened for writing only fails every read.
    FILE* file = std::fopen("/dev/null", "w");
    ASSERT_NE(file, nullptr);
    char buffer[32] = "stale";
    // A failed read sets the stream's error flag and not its end flag, so skipping lines until the
    // end flag is set would never finish here.
    EXPECT_EQ(read_line_non_blank(file, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "");
    std::fclose(file);
}

TEST(LineReader, NonBlankRefusesMissingArguments)
{
    char buffer[4];
    EXPECT_EQ(read_line_non_blank(nullptr, buffer, sizeof buffer), -1);
    FILE* file = stream_of("abc\n");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_line_non_blank(file, nullptr, 10), -1);
    // A buffer of one byte has room for the terminator only, so no line could ever be handed back
    // in it.
    EXPECT_EQ(read_line_non_blank(file, buffer, 1), -1);
    std::fclose(file);
}

// Unlike the non-blank reader, this one skips nothing: 1 means a line with text, 0 a bare line end
// and -1 the end. "\r\n" counts as bare and is stored as "\n", and asking again at the end gives
// -1 again.
TEST(LineReader, LineStateTellsLinesBareLineEndsAndEnd)
{
    FILE* file = stream_of("abc\n\n\r\n x\nlast");
    ASSERT_NE(file, nullptr);
    char buffer[64];
    const struct {
        INT32 result;
        const char* text;
    } expected[] = {{1, "abc\n"}, {0, "\n"}, {0, "\n"}, {1, " x\n"}, {1, "last"}, {-1, ""}, {-1, ""}};
    for (const auto& row : expected) {
        EXPECT_EQ(read_line_state(file, buffer, sizeof buffer), row.result) << row.text;
        EXPECT_STREQ(buffer, row.text);
    }
    std::fclose(file);
}

TEST(LineReader, LineStateGivesZeroOnAReadError)
{
    FILE* file = std::fopen("/dev/null", "w");
    ASSERT_NE(file, nullptr);
    char buffer[16] = "stale";
    // The result is the same 0 as for a bare line end; the empty buffer tells the two apart, since
    // a bare line end leaves "\n".
    EXPECT_EQ(read_line_state(file, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    std::fclose(file);
}

TEST(WordReader, ReadsWordsSeparatedByWhiteSpace)
{
    FILE* file = stream_of("  alpha\tbeta\n\n gamma  ");
    ASSERT_NE(file, nullptr);
    char word[FILE_WORD_SIZE];
    std::vector<std::string> words;
    INT32 result;
    while ((result = file_read_word(file, word)) == 1)
        words.push_back(word);
    // The blanks after gamma must not yield an empty fourth word: the call that meets only white
    // space gives EOF.
    EXPECT_EQ(result, EOF);
    EXPECT_EQ(words, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    std::fclose(file);
}

// A word too long for the buffer is split, not dropped: of 300 characters the first call takes 255
// and the next one the remaining 45, before " next" is reached.
TEST(WordReader, LongWordIsCutAt255Characters)
{
    const std::string longer(300, 'w');
    FILE* file = stream_of(longer + " next");
    ASSERT_NE(file, nullptr);
    char word[FILE_WORD_SIZE];
    ASSERT_EQ(file_read_word(file, word), 1);
    EXPECT_EQ(std::string(word), std::string(255, 'w'));
    ASSERT_EQ(file_read_word(file, word), 1);
    EXPECT_EQ(std::string(word), std::string(45, 'w'));
    std::fclose(file);
}

// Whole words are compared, so "twofold" does not match "two". The search consumes the stream up
// to and including the found word, and the next read gives the one after it.
TEST(WordReader, FindWordIgnoresAsciiCase)
{
    const struct {
        const char* text;
        const char* word;
        INT32 result;
        const char* next;  // the word after the found one (null: none read)
    } cases[] = {
        {"one Two three", "two", 1, "three"},
        {"one TWO three", "tWo", 1, "three"},
        {"one two three", "four", EOF, nullptr},
        {"twofold two x", "two", 1, "x"},
        {"", "two", EOF, nullptr},
    };
    for (const auto& row : cases) {
        FILE* file = stream_of(row.text);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file_find_word(file, row.word), row.result) << row.text;
        if (row.next) {
            char word[FILE_WORD_SIZE];
            ASSERT_EQ(file_read_word(file, word), 1);
            EXPECT_STREQ(word, row.next);
        }
        std::fclose(file);
    }
}

TEST(ChecksumXorShift, ShiftsRunFromZeroTo24ThenWrap)
{
    checksum_xor_shift state;
    // Values other than zero, so that the checks below prove the reset.
    state.value = 123;
    state.shift = 8;
    checksum_xor_shift_init(state);
    EXPECT_EQ(state.value, 0u);
    EXPECT_EQ(state.shift, 0);

    const unsigned char ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Seven bytes of 1 land at shifts 0, 4, 8 up to 24 and set one bit in each of seven hex
    // digits; the shift then wraps to 0. The eighth byte falls on bit 0 again and clears it,
    // giving 0x01111110.
    checksum_xor_shift_add(state, ones, 7);
    EXPECT_EQ(state.value, 0x01111111u);
    EXPECT_EQ(state.shift, 0);
    checksum_xor_shift_add(state, ones, 1);
    EXPECT_EQ(state.value, 0x01111110u);
    EXPECT_EQ(state.shift, 4);
}

TEST(ChecksumXorShift, AddingInPiecesEqualsAddingAtOnce)
{
    unsigned char bytes[100];
    for (int i = 0; i < 100; i++)
        bytes[i] = (unsigned char)(i * 37 + 11);
    // Used without a call to init: a new state has to start with value 0 and shift 0.
    checksum_xor_shift whole;
    checksum_xor_shift_add(whole, bytes, 100);
    checksum_xor_shift pieces;
    // Thirteen bytes are one cycle of seven and six more, so the next piece starts at shift 24.
    // The empty piece between them must change neither value nor shift.
    checksum_xor_shift_add(pieces, bytes, 13);
    checksum_xor_shift_add(pieces, bytes + 13, 0);
    checksum_xor_shift_add(pieces, bytes + 13, 87);
    EXPECT_EQ(pieces.value, whole.value);
    EXPECT_EQ(pieces.shift, whole.shift);
    // Long runs at every starting shift give the value and shift of the
    // byte-by-byte rule.
    std::vector<unsigned char> many(999 + 3);  // the longest run at the largest offset
    for (size_t i = 0; i < many.size(); i++)
        many[i] = (unsigned char)(i * 131 + (i >> 3) * 7 + 5);
    // The shift repeats every seven bytes: 112 and 168 are whole cycles, while 111, 113 and 167
    // lie one byte off. The offsets vary the alignment of the data, and each of the seven possible
    // shifts is a start.
    for (int start = 0; start <= 24; start += 4)
        for (int length : {111, 112, 113, 167, 168, 500, 999}) {
            for (int offset : {0, 1, 3}) {
                checksum_xor_shift fast;
                fast.shift = start;
                checksum_xor_shift_add(fast, many.data() + offset, length);
                UINT32 value = 0;
                int shift = start;
                for (int i = 0; i < length; i++) {
                    value ^= (UINT32)many[offset + i] << shift;
                    shift = shift < 24 ? shift + 4 : 0;
                }
                EXPECT_EQ(fast.value, value) << start << " " << length << " " << offset;
                EXPECT_EQ(fast.shift, shift) << start << " " << length << " " << offset;
            }
        }
    // High bytes shifted by 24 keep only their low byte in the top.
    checksum_xor_shift top;
    // Six zero bytes leave the value alone but move the shift to 24, where 0xFF fills the top
    // byte.
    const unsigned char high[7] = {0, 0, 0, 0, 0, 0, 0xFF};
    checksum_xor_shift_add(top, high, 7);
    EXPECT_EQ(top.value, 0xFF000000u);
}
