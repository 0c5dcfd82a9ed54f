#pragma once
// c_file_io: the whole-file reader. A file is read whole into a buffer, a
// zero is put after its last byte and parsers walk the buffer in place. Two
// read paths, chosen by the file master's file_fast switch (a block read
// through the system's file calls, or stdio), and a third that serves the
// content from the loaded virtual-file bundle while the virtual-file mode is
// on. The switches, the bundle and the file calls come through the file
// services the files folder plugs (object/file_access.h). The buffer is kept between reads and grows to twice the needed size.
//
// The token readers walk the loaded text from `cursor`; they never read past
// `end` or a zero byte.
#include <cstdio>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"

// Room of the output buffer of c_file_io::read_token_quoted.
constexpr INT32 FILE_IO_TOKEN_QUOTED_SIZE = 32768;

class c_file_io : public c_obj {
public:
    char* cursor = nullptr;   // the reading position
    char* end = nullptr;      // one past the last byte loaded (a zero sits there)
    char* data = nullptr;     // the start of the buffer
    INT64 capacity = 0;       // bytes this reader allocated; 0 when data is not owned
    INT64 length = 0;         // bytes loaded
    o_str name;               // the file last read
    char token[128] = {};     // scratch space of the token readers

    c_file_io() = default;
    ~c_file_io() override;
    c_file_io(const c_file_io&) = delete;
    c_file_io& operator=(const c_file_io&) = delete;

    // Loads the file (at most `maximum` bytes when it is not negative):
    // cursor = data, end = data + length, a zero at end, name set. 0, or -1
    // after "c_file_io::read_file() can't read <name>".
    INT32 read_file(const o_str& file_name, INT64 maximum = -1);
    // The two disk paths: bytes read (all of them) or -1.
    INT64 read_file_fast(const o_str& file_name, INT64 maximum);
    INT64 read_file_std(const o_str& file_name, INT64 maximum);
    // The stdio read of an open stream from its current position to its
    // length (or `maximum` bytes): bytes read or -1. Adds no zero.
    INT64 read_stream(FILE* stream, INT64 maximum);
    // Loads a copy of n bytes into the reader's own buffer, as a read of
    // file_name: cursor = data, a zero at end, name set. 0, or -1 when the
    // buffer cannot grow.
    INT32 read_copy(const o_str& file_name, const char* bytes, INT64 n);
    // Reads from the caller's memory (not owned): frees an owned buffer,
    // data = cursor = the pointer, end = pointer + size. Returns end.
    char* set_data(char* external, INT64 size);
    // Frees an owned buffer and clears the pointers and the capacity.
    void dealloc();
    bool owns_buffer() const { return capacity > 0; }

    // The number at cursor (C locale), cursor moved past it; 0 when there is
    // none (cursor then stays).
    double get_double();
    UINT32 get_uint();
    INT32 get_int();
    // Skips bytes 1 to 32, copies up to 127 following bytes above 32 into
    // token and converts them as a decimal integer with an optional "-" (out
    // is written only when that succeeds). True when a token was read, false
    // at the end or at a zero byte.
    bool read_int(INT32& out);
    // Skips bytes 1 to 32 and gives the word that follows, zero-terminated in
    // place (cursor past the terminator); null at the end or at a zero byte.
    char* get_word();
    // Reads a token into out (FILE_IO_TOKEN_QUOTED_SIZE bytes): a plain token
    // runs to the next byte below 33; a quoted one to its closing quote, with
    // carriage returns dropped and \" turned into ". 0; 0 with out untouched
    // at the end; -1 for a quoted token cut by a zero byte or the end; -4 for
    // a token longer than the buffer (out ends with a zero).
    INT32 read_token_quoted(char* out);
    // Up to three comma-separated floats (an empty field gives 0); the
    // number of fields read.
    INT32 read_floats_csv(float out[3]);
    // One comma-separated integer field; true when a field was read (an
    // empty one gives 0).
    bool read_int_csv(INT32& out);
    // One comma-separated field into token: a "," at the cursor is an empty
    // field (empty set, the comma consumed); otherwise bytes 1 to 32 are
    // skipped and up to 127 bytes above 32 other than "," are copied (token
    // empty when a comma follows the blanks), then one "," is consumed.
    // False at the end or at a zero byte.
    bool read_csv_field(bool& empty);

private:
    // Makes room for n bytes and a zero (2n + 2 bytes when it grows); false
    // when the memory layer refuses (the old buffer is then kept).
    bool reserve(INT64 n, C_PCHAR tag);
    void release();
    bool at_end(const char* p) const { return p == nullptr || end == nullptr || p >= end || *p == 0; }
};
