// The whole-file reader c_file_io (object/file_io.h): the buffer, the read
// paths and the token readers. A reader is used by one thread at a time.
#include "object/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/mem.h"
#include "base/print.h"
#include "base/spy.h"
#include "object/file_access.h"
#include "base/number_text.h"
#include "platform/file_block.h"
#include "platform/system_error.h"

namespace {

// Loads a whole file into one buffer and lets parsers pull numbers, words, quoted tokens and
// comma-separated fields out of it. read_file takes the text from the bundle or from one of two
// disk readers; those only fill data, and read_file sets cursor, end and length once the byte
// count is known. capacity decides ownership: above zero the reader must free data, at zero the
// memory is borrowed. The token readers share cursor, so a call starts where the last one stopped,
// and several share token, which the next of them overwrites.
constexpr UINT32 COLOR_READ = 0xff808000;
constexpr UINT32 COLOR_ALLOC = 0xffc0c000;

// Zero is not a blank, so skipping stops at the end of the text.
bool is_skipped_blank(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

// The cast makes bytes from 128 up count as text. Where char is signed, 0xE9 would otherwise
// compare as -23 and end a token.
bool is_above_blank(char c)
{
    return static_cast<unsigned char>(c) > 32;
}

}  // namespace

c_file_io::~c_file_io()
{
    release();
}

void c_file_io::release()
{
    // Borrowed memory has capacity 0 and is left alone. data keeps its old value here, so a caller
    // that goes on using the reader must set it again.
    if (capacity > 0 && data)
        mem::free(data, "c_file_io::dealloc");
    capacity = 0;
}

void c_file_io::dealloc()
{
    release();
    data = nullptr;
    end = nullptr;
    cursor = nullptr;
}

char* c_file_io::set_data(char* external, INT64 size)
{
    // This has to come before data is overwritten, or the owned block would be lost. No zero is
    // written at the end of the caller's memory.
    release();
    data = external;
    cursor = external;
    length = size;
    end = external ? external + size : nullptr;
    return end;
}

bool c_file_io::reserve(INT64 n, C_PCHAR tag)
{
    // The extra byte is for the closing zero. A first read of 100 bytes needs 101 and allocates
    // 202, so later files of up to 201 bytes reuse the block.
    if (capacity >= n + 1)
        return true;
    PUSH_RANGE_DIRECT("c_file_io::alloc", COLOR_ALLOC);
    UINT64 size = static_cast<UINT64>(2 * n + 2);
    // With capacity 0 a new block is made, so a borrowed pointer never reaches realloc. The block
    // may move, which is why cursor and end are set again after a successful load.
    void* block = capacity > 0 && data ? mem::realloc(data, size, tag) : mem::malloc(size, tag);
    POP_RANGE_DIRECT();
    if (block == nullptr)
        return false;
    data = static_cast<char*>(block);
    capacity = static_cast<INT64>(size);
    return true;
}

INT32 c_file_io::read_copy(const o_str& file_name, const char* bytes, INT64 n)
{
    // Null bytes are accepted only with n 0, which loads an empty text; the copy is then skipped.
    if (n < 0 || (n > 0 && bytes == nullptr) || !reserve(n, "c_file_io::read_copy")) {
        print_error("%s() can't read %s", "c_file_io::read_file", file_name.c_str());
        return -1;
    }
    if (n > 0)
        std::memcpy(data, bytes, (size_t)n);
    data[n] = 0;
    length = n;
    end = data + n;
    cursor = data;
    name.set_str(file_name);
    return 0;
}

INT32 c_file_io::read_file(const o_str& file_name, INT64 maximum)
{
    if (object_virtual_files_on()) {
        char* entry_data = nullptr;
        UINT32 entry_size = 0;
        // While virtual files are on, a name the bundle lacks is an error; the disk is not tried.
        if (object_files.virtual_find && object_files.virtual_find(file_name.c_str(), &entry_data, &entry_size) &&
            entry_data) {
            // A part of the entry is copied, so that a zero ends it where
            // the bundle's text goes on.
            if (maximum >= 0 && maximum < (INT64)entry_size)
                return read_copy(file_name, entry_data, maximum);
            // The entry is used in place. Releasing first frees an owned buffer and sets capacity
            // to 0, so the entry is never freed by this reader.
            release();
            data = entry_data;
            cursor = data;
            length = entry_size;
            if (maximum >= 0 && maximum < length)
                length = maximum;
            end = data + length;
            name.set_str(file_name);
            return 0;
        }
    } else {
        INT64 n = object_fast_reads() ? read_file_fast(file_name, maximum) : read_file_std(file_name, maximum);
        if (n >= 0) {
            // Neither disk reader writes this zero; their reserve call left room for it at index
            // n.
            data[n] = 0;
            length = n;
            end = data + n;
            cursor = data;
            if (file_name.len > 0)
                name.set_str(file_name);
            else
                name.clear();
            return 0;
        }
    }
    print_error("%s() can't read %s", "c_file_io::read_file", file_name.c_str());
    return -1;
}

INT64 c_file_io::read_file_fast(const o_str& file_name, INT64 maximum)
{
    PUSH_RANGE_DIRECT("read_file_fast", COLOR_READ);
    PUSH_RANGE_DIRECT(file_name.c_str(), COLOR_READ);
    INT64 result = -1;
    INT64 size = object_file_size(file_name.c_str());
    if (size >= 0) {
        // For a file of 500 bytes, a maximum of 100 gives 100, while 900 or -1 gives 500.
        INT64 n = maximum >= 0 && maximum < size ? maximum : size;
        if (!reserve(n, "c_file_io::read_file_fast")) {
            print_error("%s() can't alloc buffer to read %s", "c_file_io::read_file_fast", file_name.c_str());
        } else {
            PUSH_RANGE_DIRECT("CreateFileA", COLOR_ALLOC);
            int descriptor = system_file_open_sequential(file_name.c_str());
            POP_RANGE_DIRECT();
            if (descriptor < 0) {
                print_error("CreateFile can't open %s", file_name.c_str());
            } else {
                PUSH_RANGE_DIRECT("ReadFileEx", COLOR_ALLOC);
                INT64 r = system_file_read_all(descriptor, data, n);
                POP_RANGE_DIRECT();
                if (r < 0) {
                    print_error("ReadFileEx() Failure: Unable to read from file %s.", file_name.c_str());
                    print_error("\t%s", get_last_error_string());
                } else if (r == 0) {
                    print_error("No data read from file %s", file_name.c_str());
                } else if (r > n) {
                    print_error("  ** Unexpected value for dwBytesRead **");
                    r = -1;
                }
                system_file_close(descriptor);
                // A partial read fails as a whole. For an empty file n and r are both 0, so the
                // message above is printed but the load succeeds.
                result = r == n ? r : -1;
            }
        }
    }
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
    return result;
}

INT64 c_file_io::read_file_std(const o_str& file_name, INT64 maximum)
{
    PUSH_RANGE_DIRECT("read_file_std", COLOR_READ);
    PUSH_RANGE_DIRECT(file_name.c_str(), COLOR_READ);
    INT64 result = -1;
    FILE* stream = object_file_open(file_name, "rb");
    if (stream) {
        result = read_stream(stream, maximum);
        if (!object_virtual_files_on())
            fclose(stream);
    }
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
    return result;
}

INT64 c_file_io::read_stream(FILE* stream, INT64 maximum)
{
    if (stream == nullptr) {
        print_error("%s() null stream", "c_file_io::read_stream");
        return -1;
    }
    INT64 size = object_stream_size(stream);
    if (size < 0)
        return -1;
    INT64 n = maximum >= 0 && maximum < size ? maximum : size;
    if (!reserve(n, "c_file_io::read_file_std")) {
        print_error("%s() can't alloc buffer to read file", "c_file_io::read_file_std");
        return -1;
    }
    if (n == 0)
        return 0;
    size_t got = fread(data, 1, static_cast<size_t>(n), stream);
    // A short read gives -1, so read_file never presents a partial buffer as loaded.
    return static_cast<INT64>(got) == n ? n : -1;
}

double c_file_io::get_double()
{
    if (at_end(cursor))
        return 0;
    // strtod follows the locale's decimal point; under one that uses a comma, "1.5" would stop at
    // the point and give 1.
    c_locale_scope c_locale;
    char* after = cursor;
    // strtod knows nothing of end and relies on the text itself to stop it. When it finds no
    // number it sets after to cursor, so the position is unchanged.
    double value = strtod(cursor, &after);
    cursor = after;
    return value;
}

UINT32 c_file_io::get_uint()
{
    if (at_end(cursor))
        return 0;
    // Starting at cursor keeps the position defined should the conversion leave after alone.
    char* after = cursor;
    UINT32 value = text_to_uint32(cursor, &after);
    cursor = after;
    return value;
}

INT32 c_file_io::get_int()
{
    if (at_end(cursor))
        return 0;
    char* after = cursor;
    INT32 value = text_to_int32(cursor, &after);
    cursor = after;
    return value;
}

bool c_file_io::read_int(INT32& out)
{
    while (!at_end(cursor) && is_skipped_blank(*cursor))
        cursor++;
    if (at_end(cursor))
        return false;
    int n = 0;
    // The limit leaves one byte of token for the zero. A longer run is split: of 130 characters,
    // the next call gets the last 3.
    while (n < 127 && !at_end(cursor) && is_above_blank(*cursor))
        token[n++] = *cursor++;
    token[n] = 0;
    const char* p = token;
    if (*p == '-')
        p++;
    // A token such as "x7" or "+5" leaves out as it was, yet the call still returns true, so
    // callers should preset out.
    if (*p >= '0' && *p <= '9')
        out = text_to_int32(token, nullptr);
    return true;
}

char* c_file_io::get_word()
{
    while (!at_end(cursor) && is_skipped_blank(*cursor))
        cursor++;
    if (at_end(cursor))
        return nullptr;
    // The word lies inside the buffer and lasts only as long as it does. From "ab cd" the space
    // becomes a zero, "ab" is returned and cursor stands on "c".
    char* word = cursor;
    while (!at_end(cursor) && is_above_blank(*cursor))
        cursor++;
    // The zero that ends the text stays where it is, so that the next call
    // finds the end there.
    if (cursor < end && *cursor != 0) {
        *cursor = 0;
        cursor++;
    }
    return word;
}

INT32 c_file_io::read_token_quoted(char* out)
{
    if (out == nullptr) {
        print_error("%s() null output buffer", "c_file_io::read_token_quoted");
        return -1;
    }
    while (!at_end(cursor) && static_cast<unsigned char>(*cursor) < 33)
        cursor++;
    if (at_end(cursor))
        return 0;

    INT32 n = 0;
    if (*cursor != '"') {
        while (!at_end(cursor) && static_cast<unsigned char>(*cursor) >= 33) {
            // Up to 32767 characters fit before the zero. On -4 the cursor stays inside the token,
            // at the first character not copied.
            if (n >= FILE_IO_TOKEN_QUOTED_SIZE - 1) {
                out[n] = 0;
                return -4;
            }
            out[n++] = *cursor++;
        }
        out[n] = 0;
        return 0;
    }

    cursor++;
    for (;;) {
        if (at_end(cursor)) {
            out[n] = 0;
            return -1;
        }
        char c = *cursor;
        if (c == '\r') {
            cursor++;
            continue;
        }
        if (c == '"') {
            out[n] = 0;
            cursor++;
            return 0;
        }
        // The closing quote is tested before this limit, so a quoted token of exactly 32766
        // characters still succeeds.
        if (n >= FILE_IO_TOKEN_QUOTED_SIZE - 2) {
            out[n] = 0;
            return -4;
        }
        // The bound keeps the look ahead inside the loaded text. A backslash before anything but a
        // quote is copied as it is.
        if (c == '\\' && cursor + 1 < end && cursor[1] == '"') {
            out[n++] = '"';
            cursor += 2;
            continue;
        }
        out[n++] = c;
        cursor++;
    }
}

bool c_file_io::read_csv_field(bool& empty)
{
    empty = false;
    if (at_end(cursor))
        return false;
    if (*cursor == ',') {
        // token is not cleared here and still holds the previous field, so callers must test empty
        // before converting it.
        empty = true;
        cursor++;
        return true;
    }
    while (!at_end(cursor) && is_skipped_blank(*cursor))
        cursor++;
    if (at_end(cursor))
        return false;
    int n = 0;
    while (n < 127 && !at_end(cursor) && is_above_blank(*cursor) && *cursor != ',')
        token[n++] = *cursor++;
    token[n] = 0;
    // Taking the comma puts the next call at the start of its field: "1,,3" gives "1", an empty
    // field, then "3". After "1,2," the text is at its end, so no third field is reported.
    if (!at_end(cursor) && *cursor == ',')
        cursor++;
    return true;
}

INT32 c_file_io::read_floats_csv(float out[3])
{
    INT32 count = 0;
    for (int i = 0; i < 3; i++) {
        bool empty = false;
        if (!read_csv_field(empty))
            break;
        float value = 0;
        if (!empty) {
            c_locale_scope c_locale;
            value = strtof(token, nullptr);
        }
        // With a null out the fields are still consumed and counted. Entries past the returned
        // count are not written.
        if (out)
            out[i] = value;
        count++;
    }
    return count;
}

bool c_file_io::read_int_csv(INT32& out)
{
    bool empty = false;
    if (!read_csv_field(empty))
        return false;
    // At the end of the text the return above leaves out untouched, unlike an empty field, which
    // sets it to 0.
    out = empty ? 0 : text_to_int32(token, nullptr);
    return true;
}
