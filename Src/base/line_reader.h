#pragma once
// Small readers of text streams (by line, by word) and the rolling shift-XOR
// checksum of the block protocol.
//
// Line readers keep the line end in the buffer; a carriage return just before
// the line feed is dropped, so text written on Windows reads the same.
#include <cstdio>

#include "base/types.h"

// Reads lines until one holds a visible character: after any leading blanks
// and tabs, its first character lies between "!" and code 127. Lines that are
// empty, hold only blanks and tabs, or begin (after the blanks) with a control
// character or a byte from 0x80 on are skipped. 1 with that line in the
// buffer; -1 at the end of the stream or on a read error, with the buffer
// emptied (a failed stream is never read again in a loop).
INT32 read_line_non_blank(FILE* file, char* buffer, INT32 size);

// Reads one line: 1 when it holds more than its line end, 0 for a bare line
// end, -1 at the end of the stream (buffer emptied); a read error before the
// end gives 0 with the buffer emptied.
INT32 read_line_state(FILE* file, char* buffer, INT32 size);

// Room of a word buffer: 255 characters and the terminating zero.
constexpr INT32 FILE_WORD_SIZE = 256;

// Reads the next word separated by white space, at most 255 characters, into
// a buffer of FILE_WORD_SIZE bytes: 1, or EOF (-1) at the end of the stream.
INT32 file_read_word(FILE* file, char* buffer);

// Reads words until one equals the word, ASCII letters compared without
// regard to case: 1 when found, otherwise the last read result (EOF).
INT32 file_find_word(FILE* file, C_PCHAR word);

// Rolling checksum: each byte is exclusive-ored into the value shifted left
// by 0, 4, 8, ... 24 bits, then 0 again.
struct checksum_xor_shift {
    UINT32 value = 0;
    INT32 shift = 0;
};

void checksum_xor_shift_init(checksum_xor_shift& state);
void checksum_xor_shift_add(checksum_xor_shift& state, const void* bytes, INT64 length);
