#pragma once
// Comma-separated number files (curves, grids, sound and MIDI data, object
// companion files) and the key count of HRC motion files.
//
// Cells are separated by "," or ";" only (blanks are not separators). A line
// is read into a 16,384-byte buffer: a longer line is read as several lines;
// carriage returns are dropped. Numbers are read and written in the C
// locale; every value is written as "%g," and every line ends with "\n".
// CSV files always live on the real file system: file_csv::open switches
// the virtual-file mode off until the paired file_csv::close.
//
// Every function that takes an open file returns 0 (or does nothing) for a
// null file, except write_int (-1).
#include <cstdio>

#include "base/types.h"

class o_str;

namespace file_csv {

constexpr INT32 LINE_SIZE = 16384;
constexpr INT32 INT_CELLS = 32;
constexpr INT32 INT_LINES = 128;
constexpr INT32 INT_PAIRS = 64;

// Opens the file "wt" or "rt" with the virtual-file mode saved and switched
// off. Always pair with close, even when the result is null.
FILE* open(const o_str& name, bool write);
FILE* open(C_PCHAR name, bool write);
// Closes the file (when not null) and restores the virtual-file mode.
void close(FILE* file);

// Values of one line, at most n cells (out may be null): see the rules in
// the implementation. Returns the number of values read.
INT32 read_line_of_float(C_PCHAR text, float* out, INT32 n);
// Up to `lines` lines of n values; row k goes to out + k * n. An empty or
// unreadable line gives a row of zeros and counts n. Returns the total.
INT32 read_float(FILE* file, float* out, INT32 n, INT32 lines);
INT32 read_float_file(C_PCHAR name, float* out, INT32 n, INT32 lines);
// Rows (every line) and columns (the most cells of a line).
void get_dims(FILE* file, INT32& columns, INT32& rows);
void get_dims_file(C_PCHAR name, INT32& columns, INT32& rows);

// Integers: at most 32 cells a line; an empty cell is counted and stores
// nothing. Returns the number of cells read.
INT32 read_int_line(C_PCHAR text, INT32* out);
// At most 128 lines, row k at out + k * 32; 32 for every line read.
INT32 read_int(FILE* file, INT32* out);
INT32 read_int_file(C_PCHAR name, INT32* out);
// Up to 64 pairs of integers, each followed by an optional ","; out holds
// 128 values. The number of integers read.
INT32 scan_int_pairs(C_PCHAR name, INT32* out);

// Writers. The trimming ones leave out the values after the row's last
// non-zero value (a NaN counts as zero).
INT32 write_float_line(FILE* file, const float* values, INT32 count);
INT32 write_float_line_trim(FILE* file, const float* values, INT32 count);
INT32 write_float_line_file(C_PCHAR name, const float* values, INT32 count);
INT32 write_float(FILE* file, const float* values, INT32 n, INT32 rows);
INT32 write_float_file(C_PCHAR name, const float* values, INT32 n, INT32 rows);
// Three values, each "%g," when not zero, else ",". 3.
INT32 write_vec3(FILE* file, const float* values);
// "%d,": 0, or -1 on an output error or a null file.
INT32 write_int(FILE* file, INT32 value);
void write_newline(FILE* file);
// A text holding a double quote is written quoted with its quotes doubled;
// else one holding ";" or "," between quotes; else unchanged. Characters
// written.
INT32 write_cell(FILE* file, C_PCHAR text);
// Always quoted, quotes doubled.
INT32 write_quoted(FILE* file, C_PCHAR text);

}  // namespace file_csv

// The key count of an HRC motion file: the integer after the word "nbkeys"
// (any case). one = 1, count = the key count (0 when missing).
void hrc_read_nbkeys(FILE* file, INT32& one, INT32& count);
