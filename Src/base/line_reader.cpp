// Readers of text streams by line and by word, and the rolling checksum of
// the block protocol. No shared state; any thread.
#include "base/line_reader.h"

#include <cstring>

#include "base/print.h"

namespace {

// Reads one line with its line end; a carriage return before the line feed
// is dropped. False at the end of the stream or on an error (buffer emptied).
bool read_line(FILE* file, char* buffer, INT32 size)
{
    if (std::fgets(buffer, size, file) == nullptr) {
        buffer[0] = 0;
        return false;
    }
    size_t n = std::strlen(buffer);
    if (n >= 2 && buffer[n - 1] == '\n' && buffer[n - 2] == '\r') {
        buffer[n - 2] = '\n';
        buffer[n - 1] = 0;
    }
    return true;
}

bool arguments_valid(C_PCHAR function, FILE* file, char* buffer, INT32 size)
{
    if (file == nullptr || buffer == nullptr || size < 2) {
        print_error("%s() needs a stream and a buffer of at least 2 bytes", function);
        if (buffer && size > 0)
            buffer[0] = 0;
        return false;
    }
    return true;
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

bool equal_no_case(C_PCHAR a, C_PCHAR b)
{
    for (; *a && *b; a++, b++)
        if (ascii_lower(*a) != ascii_lower(*b))
            return false;
    return *a == *b;
}

}  // namespace

INT32 read_line_non_blank(FILE* file, char* buffer, INT32 size)
{
    if (!arguments_valid("read_line_non_blank", file, buffer, size))
        return -1;
    while (read_line(file, buffer, size)) {
        const unsigned char* p = (const unsigned char*)buffer;
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p >= '!' && *p <= 127)
            return 1;
    }
    return -1;
}

INT32 read_line_state(FILE* file, char* buffer, INT32 size)
{
    if (!arguments_valid("read_line_state", file, buffer, size))
        return -1;
    if (!read_line(file, buffer, size))
        return std::ferror(file) ? 0 : -1;
    return buffer[0] == '\n' ? 0 : 1;
}

INT32 file_read_word(FILE* file, char* buffer)
{
    if (file == nullptr || buffer == nullptr) {
        print_error("%s() needs a stream and a buffer", "file_read_word");
        return EOF;
    }
    buffer[0] = 0;
    return std::fscanf(file, "%255s", buffer);
}

INT32 file_find_word(FILE* file, C_PCHAR word)
{
    if (word == nullptr) {
        print_error("%s() null word", "file_find_word");
        return EOF;
    }
    char buffer[FILE_WORD_SIZE];
    for (;;) {
        INT32 result = file_read_word(file, buffer);
        if (result != 1)
            return result;
        if (equal_no_case(buffer, word))
            return 1;
    }
}

void checksum_xor_shift_init(checksum_xor_shift& state)
{
    state.value = 0;
    state.shift = 0;
}

void checksum_xor_shift_add(checksum_xor_shift& state, const void* bytes, INT64 length)
{
    const unsigned char* p = (const unsigned char*)bytes;
    if (p == nullptr)
        return;
    INT64 i = 0;
    // Runs of 56 bytes (seven 8-byte words; 56 is a multiple of the seven
    // shifts): the bytes of each shift are exclusive-ored together first,
    // then each of the seven sums goes in once. The same value as byte by
    // byte; the shift is back where it was after each run.
    if (length >= 112 && state.shift >= 0 && state.shift <= 24 && state.shift % 4 == 0) {
        const INT64 runs = length / 56;
        UINT64 words[7] = {};
        for (INT64 r = 0; r < runs; r++)
            for (INT32 j = 0; j < 7; j++) {
                UINT64 w;
                memcpy(&w, p + 56 * r + 8 * j, 8);
                words[j] ^= w;
            }
        UINT32 by_phase[7] = {};
        for (INT32 j = 0; j < 7; j++) {
            unsigned char b[8];
            memcpy(b, &words[j], 8);
            for (INT32 t = 0; t < 8; t++)
                by_phase[(8 * j + t) % 7] ^= b[t];
        }
        const INT32 first = state.shift / 4;
        for (INT32 q = 0; q < 7; q++)
            state.value ^= by_phase[q] << (4 * ((first + q) % 7));
        i = 56 * runs;
    }
    for (; i < length; i++) {
        state.value ^= (UINT32)p[i] << state.shift;
        state.shift = state.shift < 24 ? state.shift + 4 : 0;
    }
}
