// o_str: storage, assignment, appending, editing, queries and splitting.
#include "base/o_str.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/box.h"
#include "base/mem.h"
#include "base/print.h"
#include "base/strnum.h"

// Keeps a growable, zero-terminated byte string and edits, measures and splits it. Most setters
// and appenders pass through a few helpers that obtain room with request, write at the start or at
// len, then move len and put the terminator back. When memory can't be had the string loses its
// storage and becomes empty, so the code tests a result or data before it goes on. The line count
// is cached: -1 marks it unknown, and get_line_count then counts again and stores the result.
UINT32 o_str_nb = 0;
UINT32 o_str_nb_created = 0;

namespace {

inline void count_constructed()
{
    // Relaxed order is enough for these counters: they only need to be exact, and no other data is
    // published through them.
    __atomic_add_fetch(&o_str_nb, 1u, __ATOMIC_RELAXED);
    __atomic_add_fetch(&o_str_nb_created, 1u, __ATOMIC_RELAXED);
}

inline bool verbose_size(INT64 size)
{
    return verbose_memory && size > verbose_memory_size_min;
}

// Bytes of the UTF-8 form of a wide text (wide characters are code points).
INT64 utf8_length(const wchar_t* text)
{
    // The terminator is not counted. Surrogate values fall in the 3-byte range, which is also the
    // length of the U+FFFD that utf8_write puts in their place; the two functions must agree on
    // every character or the write would overrun the room.
    INT64 n = 0;
    for (const wchar_t* p = text; *p; p++) {
        UINT32 c = (UINT32)*p;
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (c < 0x10000 || c > 0x10FFFF)
            n += 3;  // values outside Unicode become U+FFFD
        else
            n += 4;
    }
    return n;
}

// Writes the UTF-8 form; the room was measured by utf8_length.
void utf8_write(char* out, const wchar_t* text)
{
    // Replaces before it encodes, so a bad value goes through the 3-byte branch. U+20AC, for
    // example, gives E2 82 AC. No terminator is written; the callers add it.
    for (const wchar_t* p = text; *p; p++) {
        UINT32 c = (UINT32)*p;
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            *out++ = (char)c;
        } else if (c < 0x800) {
            *out++ = (char)(0xC0 | (c >> 6));
            *out++ = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = (char)(0xE0 | (c >> 12));
            *out++ = (char)(0x80 | ((c >> 6) & 0x3F));
            *out++ = (char)(0x80 | (c & 0x3F));
        } else {
            *out++ = (char)(0xF0 | (c >> 18));
            *out++ = (char)(0x80 | ((c >> 12) & 0x3F));
            *out++ = (char)(0x80 | ((c >> 6) & 0x3F));
            *out++ = (char)(0x80 | (c & 0x3F));
        }
    }
}

void print_number_negative()
{
    debug_break("number negative in %s()", "strnum::make");
}

}  // namespace

// ---------------------------------------------------------------------------
// Storage

bool o_str::request(INT64 need)
{
    // need is a total size in bytes, terminator included, not an increment. Storage never shrinks
    // here.
    if (need <= capacity)
        return true;
    char* p = nullptr;
    // capacity is 32 bits wide, so a larger need is treated like a failed allocation.
    if (need <= INT_MAX)
        p = (char*)mem::realloc(data, (UINT64)need, "REALLOC");
    if (!p) {
        // The old block is given back too: the string is left without storage.
        if (data)
            mem::free(data, "REALLOC");
        data = nullptr;
        capacity = 0;
        len = 0;
        line_count = 0;
        print_error_box("o_str can't allocate memory");
        return false;
    }
    // A first block holds garbage; ending it at once makes it a valid empty string even if the
    // caller writes nothing.
    if (!data)
        p[0] = 0;
    data = p;
    capacity = (INT32)need;
    return true;
}

bool o_str::assign_bytes(C_PCHAR bytes, INT64 n)
{
    INT64 offset = -1;
    // bytes may point into this string's own storage, which request can move. Its offset is kept
    // and the pointer rebuilt from the new block afterwards.
    if (data && bytes >= data && bytes < data + capacity)
        offset = bytes - data;
    if (!request(need_for(n)))
        return false;
    if (offset >= 0)
        bytes = data + offset;
    // A move rather than a plain copy, because a source inside this string can overlap the
    // destination.
    MEMMOVE(data, bytes, (UINT64)n);
    len = (INT32)n;
    data[len] = 0;
    return true;
}

bool o_str::append_bytes(C_PCHAR bytes, INT64 n)
{
    INT64 offset = -1;
    // Lets a string be appended to itself: with \"abc\" the source offset is 0, and after a
    // possible move the 3 bytes are copied from there to position 3.
    if (data && bytes >= data && bytes < data + capacity)
        offset = bytes - data;
    if (!request(need_for((INT64)len + n)))
        return false;
    if (offset >= 0)
        bytes = data + offset;
    MEMMOVE(data + len, bytes, (UINT64)n);
    len += (INT32)n;
    data[len] = 0;
    return true;
}

void o_str::append_digits(INT32 value, INT32 n)
{
    if (value < 0) {
        print_number_negative();
        return;
    }
    // A failed request has already emptied the string, so there is nothing to undo.
    if (n < 1 || !request(need_for((INT64)len + n)))
        return;
    strnum::make(data + len, n, value);
    len += n;
    data[len] = 0;
}

// need is the whole size wanted, existing text and terminator included. The caller must estimate
// it high enough, as a longer result is cut.
void o_str::append_formatted(INT64 need, C_PCHAR format, ...)
{
    if (!request(need))
        return;
    va_list args;
    va_start(args, format);
    int written = vsnprintf(data + len, (size_t)(capacity - len), format, args);
    va_end(args);
    if (written < 0)
        written = 0;
    // vsnprintf returns the length it wanted to write, which can exceed what fitted. Clamping
    // keeps len inside the storage with one byte left for the terminator.
    if (written > capacity - len - 1)
        written = capacity - len - 1;
    len += written;
    data[len] = 0;
}

// ---------------------------------------------------------------------------
// Construction and destruction

o_str::o_str()
{
    count_constructed();
}

o_str::o_str(C_PCHAR_C text)
{
    count_constructed();
    if (!text || !text[0])
        return;
    // The count is only marked unknown, so building a string costs no scan for newlines.
    if (assign_bytes(text, (INT64)strlen(text)))
        line_count = -1;
    if (verbose_size(len))
        print_verbose("o_str::o_str( C_PCHAR_C pt ) done for %d bytes", len);
}

// Makes room for size characters but leaves the text empty; a negative size allocates nothing.
o_str::o_str(INT32 size)
{
    count_constructed();
    if (size < 0)
        return;
    if (request(need_for(size)))
        line_count = -1;
    if (verbose_size(size))
        print_verbose("o_str::o_str( INT32 size_in ) done for %d bytes", size);
}

o_str::o_str(const o_str* source)
{
    count_constructed();
    set_str(source);
}

o_str::o_str(const o_str& source)
{
    count_constructed();
    set_str(&source);
}

o_str::o_str(o_str&& source) noexcept
    : data(source.data), len(source.len), line_count(source.line_count), capacity(source.capacity)
{
    // A moved-from string is still destroyed later and counted down then, so the new object has to
    // be counted as well.
    count_constructed();
    // The storage now has a new owner; without this both destructors would free it.
    source.data = nullptr;
    source.len = 0;
    source.line_count = 0;
    source.capacity = 0;
}

o_str::~o_str()
{
    if (data)
        mem::free(data, "o_str::~o_str");
    data = nullptr;
    __atomic_sub_fetch(&o_str_nb, 1u, __ATOMIC_RELAXED);
}

// ---------------------------------------------------------------------------
// Assignment

o_str& o_str::operator=(const o_str& source)
{
    set_str(&source);
    return *this;
}

o_str& o_str::operator=(o_str&& source) noexcept
{
    // Moving onto itself must do nothing: the clear below would otherwise wipe the text.
    if (this != &source) {
        char* d = data;
        INT32 c = capacity;
        data = source.data;
        len = source.len;
        line_count = source.line_count;
        capacity = source.capacity;
        // The source keeps the old storage, emptied, and frees it later.
        source.data = d;
        source.capacity = c;
        source.clear();
    }
    return *this;
}

// Keeps the storage and its capacity, so refilling the string needs no new allocation up to that
// size.
void o_str::clear()
{
    len = 0;
    line_count = 0;
    if (data)
        data[0] = 0;
}

void o_str::set(C_PCHAR text)
{
    if (!text || !text[0]) {
        clear();
        return;
    }
    if (assign_bytes(text, (INT64)strlen(text)))
        line_count = -1;
}

void o_str::set_str(const o_str* source)
{
    // Assigning a string to itself leaves the text and its cached line count alone.
    if (source == this)
        return;
    if (!source || source->len < 1 || !source->data) {
        clear();
        return;
    }
    if (assign_bytes(source->data, source->len))
        line_count = source->line_count;
}

// lines is the caller's line count, stored unchecked; pass -1 when it isn't known.
void o_str::set_n(C_PCHAR bytes, INT32 n, INT32 lines)
{
    if (n < 1) {
        clear();
        return;
    }
    if (!bytes) {
        MEMMOVE(data, bytes, (UINT64)n);  // reports the null source
        clear();
        return;
    }
    if (assign_bytes(bytes, n))
        line_count = lines;
}

void o_str::set_char(char c)
{
    if (!request(16))
        return;
    data[0] = c;
    data[1] = 0;
    len = 1;
    line_count = 1;
}

void o_str::set_utf8(const wchar_t* text)
{
    if (!text || !text[0]) {
        clear();
        return;
    }
    INT64 n = utf8_length(text);
    // Rounded to a multiple of 16 that leaves at least 2 bytes beyond the text: 14 bytes ask for
    // 16, 15 bytes ask for 32.
    if (!request((n + 17) & ~(INT64)15))
        return;
    utf8_write(data, text);
    len = (INT32)n;
    data[len] = 0;
    line_count = -1;
}

void o_str::set_int(INT32 value)
{
    if (value == INT_MIN) {
        // Its magnitude has no 32-bit form: refused, the string is emptied.
        print_number_negative();
        clear();
        return;
    }
    clear();
    // The sign is written apart because append_digits refuses negative values: -42 becomes \"-\"
    // followed by the digits of 42. The negation can't overflow, as INT_MIN was turned away above.
    if (value < 0) {
        if (!append_bytes("-", 1))
            return;
        value = -value;
    }
    append_digits(value, strnum::digit_count(value));
    // A failed allocation leaves data null, and the count then stays at 0.
    if (data)
        line_count = 1;
}

void o_str::set_uint(UINT32 value)
{
    clear();
    // append_digits takes a signed value, so anything above 2147483647 has no valid form for it.
    if (value > (UINT32)INT_MAX) {
        // Refused: the string is left empty.
        print_number_negative();
        return;
    }
    append_digits((INT32)value, strnum::digit_count(value));
    if (data)
        line_count = 1;
}

void o_str::set_float(FLOAT32 value)
{
    if (!request(48))
        return;
    // Formatting starts at len, so it is set to 0 to overwrite the old text. The 48 bytes are
    // already there, and the request inside append_formatted changes nothing.
    len = 0;
    append_formatted(48, "%.24g", (double)value);
    if (data)
        line_count = 1;
}

// ---------------------------------------------------------------------------
// Appending

void o_str::add(C_PCHAR text)
{
    if (!text || !text[0])
        return;
    if (append_bytes(text, (INT64)strlen(text)))
        line_count = -1;
}

void o_str::add_str(const o_str* source)
{
    if (!source || source->len < 1 || !source->data)
        return;
    // The two counts are not added up, since the last line of one text and the first of the other
    // join; the sum is left to the next recount.
    if (append_bytes(source->data, source->len))
        line_count = -1;
}

void o_str::add_n(C_PCHAR bytes, INT32 n)
{
    if (n < 1)
        return;
    if (!bytes) {
        MEMMOVE(data, bytes, (UINT64)n);  // reports the null source
        return;
    }
    if (append_bytes(bytes, n))
        line_count = -1;
}

void o_str::add_std_string(const std::string& text)
{
    if (text.empty())
        return;
    if (append_bytes(text.data(), (INT64)text.size()))
        line_count = -1;
}

void o_str::add_char(char c)
{
    // Only a control character, such as a newline, can change the count. Bytes from 0x80 up are
    // negative as signed char and also reset it, which costs no more than a recount.
    if (append_bytes(&c, 1) && (signed char)c < 32)
        line_count = -1;
}

void o_str::add_slash()
{
    // A slash adds no line, so the cached count is left as it is.
    append_bytes("/", 1);
}

void o_str::add_utf8(const wchar_t* text)
{
    if (!text || !text[0])
        return;
    INT64 n = utf8_length(text);
    // text is a wide string measured beforehand, so only the old length plus n has to fit. The sum
    // is made in 64 bits so that it can't overflow before request checks it.
    if (n < 1 || !request(need_for((INT64)len + n)))
        return;
    utf8_write(data + len, text);
    len += (INT32)n;
    data[len] = 0;
    line_count = -1;
}

void o_str::add_int(INT32 value)
{
    // Unlike set_int, a refused value leaves the existing text untouched.
    if (value == INT_MIN) {
        print_number_negative();
        return;
    }
    if (value < 0) {
        if (!append_bytes("-", 1))
            return;
        value = -value;
    }
    append_digits(value, strnum::digit_count(value));
}

void o_str::add_uint(UINT32 value)
{
    if (value > (UINT32)INT_MAX) {
        print_number_negative();
        return;
    }
    append_digits((INT32)value, strnum::digit_count(value));
}

void o_str::add_digits(INT32 value, INT32 n)
{
    append_digits(value, n);
}

void o_str::add_float(FLOAT32 value)
{
    // Rounding down to 16 still leaves at least 41 bytes after the text. The longest result, a
    // sign, a point, 24 digits and an exponent or leading zeros, takes about 30.
    append_formatted(((INT64)len + 56) & ~(INT64)15, "%.24g", (double)value);
}

void o_str::add_float_triplet(const FLOAT32* point)
{
    if (!point) {
        debug_break("%s() received a NULL pointer", "o_str::add_float_triplet");
        return;
    }
    // At least 123 bytes stay free after the text, enough for three numbers of about 30 characters
    // and two spaces.
    append_formatted(((INT64)len + 138) & ~(INT64)15, "%.24g %.24g %.24g", (double)point[0], (double)point[1],
                     (double)point[2]);
}

void o_str::add_float_10_4(FLOAT32 value)
{
    append_formatted(((INT64)len + 56) & ~(INT64)15, "%10.4g", (double)value);
}

// ---------------------------------------------------------------------------
// Editing in place

INT32 o_str::put_digits(INT32 position, INT32 n, INT32 value)
{
    if (!data)
        return ERR_OUT_OF_BOUND;
    // A negative position counts from the end: with len 8, -3 becomes 5, and up to 3 digits fit
    // there.
    if (position < 0)
        position += len;
    // Digits may only overwrite existing characters. The string never grows here, and the 64-bit
    // sum keeps a large n from wrapping past the test.
    if (position < 0 || position >= len || (INT64)position + n > len)
        return ERR_OUT_OF_BOUND;
    if (value < 0) {
        print_number_negative();
        return QVK_OK;
    }
    strnum::make(data + position, n, value);
    return QVK_OK;
}

void o_str::to_upper()
{
    if (!data)
        return;
    // Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through. It
    // stops at the first zero byte, not at len.
    for (char* p = data; *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (char)(*p - 'a' + 'A');
}

void o_str::to_lower()
{
    if (!data)
        return;
    for (char* p = data; *p; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = (char)(*p - 'A' + 'a');
}

void o_str::slash_to_backslash()
{
    for (INT32 i = 0; data && i < len; i++)
        if (data[i] == '/')
            data[i] = '\\';
}

void o_str::backslash_to_slash()
{
    for (INT32 i = 0; data && i < len; i++)
        if (data[i] == '\\')
            data[i] = '/';
}

void o_str::newline_to_return()
{
    if (!data)
        return;
    for (INT32 i = 0; i < len; i++)
        if (data[i] == '\n')
            data[i] = '\r';
    // Lines are counted by '\\n', so the old count no longer holds.
    line_count = -1;
}

void o_str::replace_char(char from, char to)
{
    if (!data)
        return;
    for (INT32 i = 0; i < len; i++)
        if (data[i] == from)
            data[i] = to;
    // Either character may be a newline, so the count is dropped without looking.
    line_count = -1;
}

bool o_str::remove_control_chars()
{
    if (!data)
        return false;
    // Compacts in place: out never gets ahead of i, so no byte is overwritten before it is read.
    INT32 out = 0;
    for (INT32 i = 0; i < len; i++) {
        // Unsigned, so that bytes from 0x80 up are not taken for control characters; a zero byte
        // inside len is kept too.
        unsigned char c = (unsigned char)data[i];
        if (c >= 1 && c <= 31)
            continue;
        data[out++] = data[i];
    }
    bool removed = out != len;
    len = out;
    data[len] = 0;
    // Newlines are among the removed characters, so a single line is left.
    line_count = 1;
    return removed;
}

// ---------------------------------------------------------------------------
// Queries and splitting

INT32 o_str::get_line_count()
{
    if (line_count != -1)
        return line_count;
    if (!data) {
        line_count = 0;
        return 0;
    }
    // Counts separators plus one: \"a\\nb\" has 2 lines, and \"a\\nb\\n\" has 3. An empty text
    // that has storage and an unknown count gives 1.
    INT32 n = 1;
    for (INT32 i = 0; i < len; i++)
        if (data[i] == '\n')
            n++;
    line_count = n;
    return n;
}

void o_str::split(std::vector<o_str>& out, char separator) const
{
    // Pieces are built apart, so that this string may itself be in `out`.
    std::vector<o_str> pieces;
    if (data) {
        const char* p = data;
        while (*p) {
            const char* start = p;
            while (*p && *p != separator)
                p++;
            // Empty pieces are dropped: \"a,,b\" split at ',' gives \"a\" and \"b\", and leading
            // or trailing separators add nothing.
            if (p > start) {
                o_str piece;
                piece.set_n(start, (INT32)(p - start), -1);
                pieces.push_back(std::move(piece));
            }
            if (*p)
                p++;
        }
    }
    // Replaces whatever out held. This string may be destroyed here if it was in out, so none of
    // its members may be read from this point on.
    out.clear();
    out.swap(pieces);
}

void o_str::split_words(std::vector<o_str>& out) const
{
    std::vector<o_str> pieces;
    if (data) {
        // Commas count as blanks, so \"1, 2\" gives two words. A carriage return does not, and
        // stays part of its word.
        auto is_blank = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n'; };
        const char* p = data;
        while (*p) {
            const char* start = p;
            while (*p && !is_blank(*p))
                p++;
            if (p > start) {
                o_str piece;
                piece.set_n(start, (INT32)(p - start), -1);
                pieces.push_back(std::move(piece));
            }
            if (*p)
                p++;
        }
    }
    // Appends to out and keeps its earlier entries, where split replaces them. The text has been
    // fully read by now, so growing out may move this string.
    for (o_str& piece : pieces)
        out.push_back(std::move(piece));
}

// Sets the storage to exactly size bytes, terminator included, so reserve(10) holds 9 characters.
// Unlike request it also shrinks the block.
void o_str::reserve(INT32 size)
{
    if (size < 1)
        return;
    bool fresh = data == nullptr;
    char* p = (char*)mem::realloc(data, (UINT64)size, "REALLOC");
    // On failure the text is lost, as in request, so callers can't count on the old content.
    if (!p) {
        if (data)
            mem::free(data, "REALLOC");
        data = nullptr;
        capacity = 0;
        len = 0;
        line_count = 0;
        print_error_box("o_str can't allocate memory");
        return;
    }
    data = p;
    capacity = size;
    if (fresh) {
        data[0] = 0;
        len = 0;
        line_count = -1;
    } else if (len >= size) {
        // A smaller block keeps what fits.
        len = size - 1;
        data[len] = 0;
        line_count = -1;
    }
}
