// Whole text files read into a string and written out of one
// (files/o_str_file.h). Any thread.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/o_str_file.h"

#include "base/o_str.h"
#include "base/print.h"
#include "files/file.h"
#include "files/vfile.h"

namespace {

constexpr INT64 READ_SIZE_MAX = 0x7FFFFFFE;

// Appends the code point as a wide character (wchar_t holds any code point).
void decode_utf16(const unsigned char* bytes, size_t units, bool big_endian, std::wstring& out)
{
    out.clear();
    out.reserve(units);
    for (size_t i = 0; i < units; i++) {
        UINT32 unit = big_endian ? ((UINT32)bytes[2 * i] << 8) | bytes[2 * i + 1]
                                 : ((UINT32)bytes[2 * i + 1] << 8) | bytes[2 * i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            UINT32 low = big_endian ? ((UINT32)bytes[2 * i + 2] << 8) | bytes[2 * i + 3]
                                    : ((UINT32)bytes[2 * i + 3] << 8) | bytes[2 * i + 2];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back((wchar_t)(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                i++;
                continue;
            }
        }
        if (unit == 0)
            break;  // the wide text ends at its first zero
        if (unit != '\r')
            out.push_back((wchar_t)unit);
    }
}

// Sets the string from a whole file's bytes (size: the file's size as the
// file layer gave it, at least `n`): byte-order marks are honoured, carriage
// returns dropped. Reports a text that lost more than its line feeds' pairs.
void set_from_file_bytes(o_str& text, const char* bytes, size_t n, INT64 size, C_PCHAR path)
{
    const unsigned char* u = (const unsigned char*)bytes;
    if (n >= 2 && u[0] == 0xFF && u[1] == 0xFE) {
        size_t units = size / 2 >= 1 ? (size_t)(size / 2 - 1) : 0;
        if (units > (n - 2) / 2)
            units = (n - 2) / 2;
        std::wstring wide;
        decode_utf16(u + 2, units, false, wide);
        text.set_utf8(wide.c_str());
        return;
    }
    if (n >= 2 && u[0] == 0xFE && u[1] == 0xFF) {
        std::wstring wide;
        decode_utf16(u + 2, (n - 2) / 2, true, wide);
        text.set_utf8(wide.c_str());
        return;
    }
    if (n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
        bytes += 3;
        n -= 3;
        size -= 3;
    }
    std::string kept;
    kept.reserve(n);
    size_t line_feeds = 0;
    for (size_t i = 0; i < n; i++) {
        char c = bytes[i];
        if (c == '\r')
            continue;
        if (c == '\n')
            line_feeds++;
        kept.push_back(c);
    }
    text.set_n(kept.data(), (INT32)kept.size(), -1);
    if ((INT64)kept.size() < size && (INT64)kept.size() != size - (INT64)line_feeds)
        print_error("%s() read less in \"%s\" linefeed.", "o_str::read_file", path);
}

}  // namespace

INT32 file_read_text(o_str& out, C_PCHAR path)
{
    if (!path)
        path = "";
    if (vfile_on) {
        const vfile_entry* entry = c_file::vfile_find(path);
        if (!entry->data) {
            c_file::print_not_found("o_str::read_file", path);
            out.clear();
            return ERR_RMDIR;
        }
        set_from_file_bytes(out, entry->data, entry->size, entry->size, path);
        return QVK_OK;
    }
    if (!c_file::is_exist_low(path) || fname::is_ext_nil(path)) {
        c_file::print_not_found("o_str::read_file", path);
        out.clear();
        return ERR_RMDIR;
    }
    FILE* stream = c_file::fopen_by_name(path, "rt");
    if (!stream) {
        print_error("%s() \"%s\" exist but can't open.", "o_str::read_file", path);
        out.clear();
        return ERR_ANY;
    }
    INT64 size = c_file::get_size(stream);
    if (size < 0 || size >= 0x7FFFFFFF) {
        print_error("file %s too big to fit in o_str obj cropping size to %d", path, (int)READ_SIZE_MAX);
        size = READ_SIZE_MAX;
    }
    // A size that could not be told is read in steps, so that it costs no
    // more memory than the file holds.
    std::vector<char> bytes;
    size_t total = 0;
    if (size < READ_SIZE_MAX) {
        bytes.resize((size_t)size);
        total = size > 0 ? ::fread(bytes.data(), 1, (size_t)size, stream) : 0;
    } else {
        const size_t step = (size_t)1 << 20;
        while ((INT64)total < size) {
            size_t want = (size_t)(size - (INT64)total);
            if (want > step)
                want = step;
            bytes.resize(total + want);
            size_t got = ::fread(bytes.data() + total, 1, want, stream);
            total += got;
            if (got < want)
                break;
        }
    }
    c_file::FCLOSE(stream);
    set_from_file_bytes(out, bytes.data(), total, size, path);
    return QVK_OK;
}

INT32 file_write_text(const o_str& text, C_PCHAR path)
{
    if (!path)
        path = "";
    FILE* stream = c_file::fopen_by_name(path, "wt");
    if (!stream) {
        print_error("%s() \"%s\" can't open.", "o_str::write_file", path);
        return ERR_ANY;
    }
    // A file of its own is written unbuffered, so that the count tells what
    // reached the file; the bundle keeps its buffer.
    if (!vfile_on)
        ::setvbuf(stream, nullptr, _IONBF, 0);
    size_t written = text.len > 0 && text.data ? ::fwrite(text.data, 1, (size_t)text.len, stream) : 0;
    c_file::FCLOSE(stream);
    if ((INT64)written < (INT64)text.len) {
        print_error("%s() \"%s\" wrote only %zd character instead of %d.", "o_str::write_file", path,
                    (ssize_t)written, text.len);
        return ERR_ANY;
    }
    return QVK_OK;
}
