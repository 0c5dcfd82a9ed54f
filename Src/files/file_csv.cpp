// Comma-separated number files (curves, grids, sound and MIDI data, companion
// files) and the key count of HRC motion files. Any thread; the line buffers
// are per thread.
#include "files/file_csv.h"

#include <cstring>

#include "base/o_str.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/file.h"
#include "base/number_text.h"
#include "files/vfile.h"

namespace {

// Turns lines of separated cells into arrays of numbers and writes such arrays back as text. The
// functions that take a name open the file, hand the stream to their FILE* counterpart or scan it
// themselves, then close it; open and close bracket that work by switching virtual-file mode off
// and restoring it. The float readers go line by line through read_line into read_line_of_float,
// which get_dims also runs without a destination to measure a file. The writers end a number with
// a comma, and the readers do not count a trailing comma as another cell.
constexpr UINT32 COLOR_READ_FLOAT = 0xFF808000;
constexpr UINT32 COLOR_READ_LINE = 0xFFC0C000;
constexpr INT32 DIMS_MAX_CELLS = 65536;

bool is_separator(char c)
{
    return c == ',' || c == ';';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool ends_line(char c)
{
    return c == 0 || c == '\n';
}

// Reads one line into the buffer and drops its carriage returns: 1 for a
// line, 0 at the end of the file, -1 when the read failed elsewhere.
int read_line(FILE* file, char* buffer)
{
    // A line of LINE_SIZE bytes or more arrives in pieces, and the callers count each piece as a
    // line of its own.
    if (fgets(buffer, file_csv::LINE_SIZE, file) == nullptr) {
        if (feof(file))
            return 0;
        return -1;
    }
    char* out = buffer;
    for (const char* p = buffer; *p; p++)
        if (*p != '\r')
            *out++ = *p;
    *out = 0;
    return 1;
}

// The value of the text up to its first byte that can't belong to a
// number (C locale); false when the text does not begin with a number.
bool scan_double(const char* text, double& value, const char*& after)
{
    // Under a locale with a decimal comma, strtod would stop at the point of "2.5" and give 2.
    c_locale_scope c_locale;
    char* stop = nullptr;
    value = strtod(text, &stop);
    after = stop;
    return stop != text;
}

// With %g a value keeps six significant digits: {1, 0.1234567} becomes "1,0.123457,". The C locale
// keeps the decimal mark a point, since a decimal comma would be read back as a cell boundary.
INT32 write_float_values(FILE* file, const float* values, INT32 count)
{
    c_locale_scope c_locale;
    for (INT32 i = 0; i < count; i++)
        fprintf(file, "%g,", static_cast<double>(values[i]));
    fputc('\n', file);
    return count;
}

// Index after the row's last value that is below or above 0.
INT32 trimmed_count(const float* values, INT32 count)
{
    // {1, 0, 2, 0, 0} gives 3: the zero between values stays, the trailing ones go. A row of zeros
    // gives 0, and so does an empty row, whose pointer may be null. NaN is neither below nor above
    // 0, so trailing NaNs are dropped too.
    INT32 last = 0;
    for (INT32 i = 0; i < count; i++)
        if (values[i] < 0 || values[i] > 0)
            last = i + 1;
    return last;
}

bool same_word_no_case(const char* a, const char* b)
{
    for (; *a && *b; a++, b++) {
        char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (ca != cb)
            return false;
    }
    return *a == 0 && *b == 0;
}

}  // namespace

namespace file_csv {

// The mode is pushed even when the open fails and null is returned, so every call needs its close,
// on the same thread of control, null stream included.
FILE* open(const o_str& name, bool write)
{
    c_file::vfile_push_off();
    return c_file::FOPEN(name, write ? "wt" : "rt");
}

FILE* open(C_PCHAR name, bool write)
{
    c_file::vfile_push_off();
    return c_file::fopen_by_name(name ? name : "", write ? "wt" : "rt");
}

void close(FILE* file)
{
    // The stream is closed before the pop, because FCLOSE closes nothing in virtual-file mode.
    if (file)
        c_file::FCLOSE(file);
    c_file::vfile_pop();
}

// Returns the number of cells read, at most n; a null out only counts. "1,,2.5x,7" gives 1, 0,
// 2.5, 7 and returns 4: an empty cell is 0 and the text after a number is skipped up to the
// separator. Cells past the end of the line are not written, so a caller that needs zeros there
// clears the row first.
INT32 read_line_of_float(C_PCHAR text, float* out, INT32 n)
{
    if (text == nullptr)
        return 0;
    INT32 count = 0;
    const char* p = text;
    while (count < n) {
        // Shortcut for one-digit cells, which spares the locale switch and strtod. p[1] is read
        // only after p[0] proved to be a digit, so it is at worst the terminating zero.
        if (is_digit(p[0]) && is_separator(p[1])) {
            if (out)
                out[count] = static_cast<float>(p[0] - '0');
            count++;
            p += 2;
        } else if (is_separator(*p)) {
            if (out)
                out[count] = 0;
            count++;
            p++;
        } else {
            double value = 0;
            const char* after = p;
            if (!scan_double(p, value, after)) {
                // Text that is no number ends the line: its cell is set to 0 but not counted, so
                // "1,abc,3" returns 1.
                if (out)
                    out[count] = 0;
                break;
            }
            if (out)
                out[count] = static_cast<float>(value);
            count++;
            p = after;
            while (!ends_line(*p) && !is_separator(*p))
                p++;
            if (is_separator(*p))
                p++;
        }
        if (ends_line(*p))
            break;
    }
    return count;
}

// Row k starts at out[k * n], so out needs n * lines floats. The result is the sum of the cells
// counted, not rows times n: with n = 4, the lines "1,2" and "" give 2 + 4 = 6.
INT32 read_float(FILE* file, float* out, INT32 n, INT32 lines)
{
    if (file == nullptr || n <= 0)
        return 0;
    PUSH_RANGE_DIRECT("file_csv::read_float", COLOR_READ_FLOAT);
    static thread_local char line[LINE_SIZE];
    INT32 total = 0;
    for (INT32 k = 0; k < lines; k++) {
        float* row = out ? out + static_cast<INT64>(k) * n : nullptr;
        int got = read_line(file, line);
        if (got == 0)
            break;
        // A blank line counts as a full row of zeros, which is how a row trimmed to nothing by
        // write_float comes back.
        if (got < 0 || line[0] == '\n') {
            if (row)
                for (INT32 i = 0; i < n; i++)
                    row[i] = 0;
            total += n;
            continue;
        }
        PUSH_RANGE_DIRECT("read_line_of_float", COLOR_READ_LINE);
        total += read_line_of_float(line, row, n);
        POP_RANGE_DIRECT();
    }
    POP_RANGE_DIRECT();
    return total;
}

INT32 read_float_file(C_PCHAR name, float* out, INT32 n, INT32 lines)
{
    FILE* file = open(name, false);
    INT32 total = file ? read_float(file, out, n, lines) : 0;
    close(file);
    return total;
}

// Blank lines count as rows, and columns is the widest line's cell count. The stream is left at
// its end, so the caller must rewind it before reading the values.
void get_dims(FILE* file, INT32& columns, INT32& rows)
{
    columns = 0;
    rows = 0;
    if (file == nullptr)
        return;
    static thread_local char line[LINE_SIZE];
    for (;;) {
        int got = read_line(file, line);
        if (got == 0)
            break;
        rows++;
        if (got < 0)
            continue;
        INT32 cells = read_line_of_float(line, nullptr, DIMS_MAX_CELLS);
        if (cells > columns)
            columns = cells;
    }
}

void get_dims_file(C_PCHAR name, INT32& columns, INT32& rows)
{
    columns = 0;
    rows = 0;
    FILE* file = open(name, false);
    if (file)
        get_dims(file, columns, rows);
    close(file);
}

// Unlike the float version, an empty or unreadable cell leaves its out entry as it was, so
// defaults set beforehand survive.
INT32 read_int_line(C_PCHAR text, INT32* out)
{
    if (text == nullptr)
        return 0;
    INT32 count = 0;
    const char* p = text;
    while (count < INT_CELLS) {
        if (is_separator(*p)) {
            count++;
            p++;
        } else {
            char* after = nullptr;
            INT32 value = text_to_int32(p, &after);
            // Counted before the test below, so text that is no number still adds a cell: "3,,x"
            // returns 3 and writes only out[0].
            count++;
            if (after == p)
                break;
            if (out)
                out[count - 1] = value;
            p = after;
            while (!ends_line(*p) && !is_separator(*p))
                p++;
            if (is_separator(*p))
                p++;
        }
        if (ends_line(*p))
            break;
    }
    return count;
}

INT32 read_int(FILE* file, INT32* out)
{
    if (file == nullptr)
        return 0;
    static thread_local char line[LINE_SIZE];
    INT32 total = 0;
    for (INT32 k = 0; k < INT_LINES; k++) {
        int got = read_line(file, line);
        if (got == 0)
            break;
        // A line adds INT_CELLS whatever it holds; the result tells how many lines were met, not
        // how many numbers.
        total += INT_CELLS;
        if (got < 0 || line[0] == '\n')
            continue;
        read_int_line(line, out ? out + k * INT_CELLS : nullptr);
    }
    return total;
}

INT32 read_int_file(C_PCHAR name, INT32* out)
{
    FILE* file = open(name, false);
    INT32 total = file ? read_int(file, out) : 0;
    close(file);
    return total;
}

// Returns how many numbers were read, not pairs. Line ends are skipped as white space.
INT32 scan_int_pairs(C_PCHAR name, INT32* out)
{
    FILE* file = open(name, false);
    INT32 count = 0;
    if (file) {
        for (INT32 i = 0; i < 2 * INT_PAIRS; i++) {
            int value = 0;
            int got = fscanf(file, "%d,", &value);
            if (got == EOF)
                break;
            if (got == 1)
                count++;
            else
                value = 0;
            // Text that cannot begin a number stays in the stream, so the remaining entries become
            // 0 as well: "1,2,x,4" gives 1, 2, then zeros, and returns 2. At the end of the file
            // the remaining entries are left untouched.
            if (out)
                out[i] = value;
        }
    }
    close(file);
    return count;
}

INT32 write_float_line(FILE* file, const float* values, INT32 count)
{
    if (file == nullptr || count < 0 || (values == nullptr && count > 0))
        return 0;
    return write_float_values(file, values, count);
}

// Returns the full count even when trailing zeros were left out of the text.
INT32 write_float_line_trim(FILE* file, const float* values, INT32 count)
{
    if (file == nullptr || count < 0 || (values == nullptr && count > 0))
        return 0;
    write_float_values(file, values, trimmed_count(values, count));
    return count;
}

INT32 write_float_line_file(C_PCHAR name, const float* values, INT32 count)
{
    // Tested before the open, since opening for writing would empty an existing file.
    if (count <= 0)
        return 0;
    FILE* file = open(name, true);
    INT32 written = file ? write_float_line(file, values, count) : 0;
    close(file);
    return written;
}

INT32 write_float(FILE* file, const float* values, INT32 n, INT32 rows)
{
    if (file == nullptr || n <= 0 || rows <= 0 || values == nullptr)
        return 0;
    for (INT32 k = 0; k < rows; k++) {
        const float* row = values + static_cast<INT64>(k) * n;
        write_float_values(file, row, trimmed_count(row, n));
    }
    return rows * n;
}

INT32 write_float_file(C_PCHAR name, const float* values, INT32 n, INT32 rows)
{
    if (n <= 0 || rows <= 0)
        return 0;
    FILE* file = open(name, true);
    INT32 written = file ? write_float(file, values, n, rows) : 0;
    close(file);
    return written;
}

// A zero is written as an empty cell, which read_line_of_float reads as 0: {1, 0, 2} becomes
// "1,,2,". No line end is added, so more cells can follow until write_newline.
INT32 write_vec3(FILE* file, const float* values)
{
    if (file == nullptr || values == nullptr)
        return 0;
    c_locale_scope c_locale;
    for (int i = 0; i < 3; i++) {
        if (values[i] != 0)
            fprintf(file, "%g,", static_cast<double>(values[i]));
        else
            fputc(',', file);
    }
    return 3;
}

INT32 write_int(FILE* file, INT32 value)
{
    if (file == nullptr)
        return -1;
    return fprintf(file, "%d,", value) < 0 ? -1 : 0;
}

void write_newline(FILE* file)
{
    if (file)
        fputc('\n', file);
}

// Quotes inside the text are doubled: a"b is written as "a""b" and returns 6, the bytes written.
INT32 write_quoted(FILE* file, C_PCHAR text)
{
    if (file == nullptr)
        return 0;
    INT32 written = 0;
    if (fputc('"', file) != EOF)
        written++;
    for (const char* p = text ? text : ""; *p; p++) {
        if (*p == '"' && fputc('"', file) != EOF)
            written++;
        if (fputc(*p, file) != EOF)
            written++;
    }
    if (fputc('"', file) != EOF)
        written++;
    return written;
}

// Writes neither separator nor line end; the caller adds them. Quotes are put around the text only
// when it holds a quote, a comma or a semicolon.
INT32 write_cell(FILE* file, C_PCHAR text)
{
    if (file == nullptr)
        return 0;
    const char* cell = text ? text : "";
    if (strchr(cell, '"'))
        return write_quoted(file, cell);
    int written = strpbrk(cell, ";,") ? fprintf(file, "\"%s\"", cell) : fprintf(file, "%s", cell);
    return written < 0 ? 0 : written;
}

}  // namespace file_csv

// A null file leaves both outputs untouched; otherwise one is 1, and count is the number after the
// first word "nbkeys" in any case, or 0 when the word or its number is missing.
void hrc_read_nbkeys(FILE* file, INT32& one, INT32& count)
{
    if (file == nullptr)
        return;
    char word[256];
    INT32 keys = 0;
    bool found = false;
    while (fscanf(file, "%255s", word) == 1) {
        if (same_word_no_case(word, "nbkeys")) {
            found = true;
            break;
        }
    }
    if (found) {
        int value = 0;
        if (fscanf(file, "%d", &value) == 1) {
            keys = value;
            print_verbose("found %d keys", keys);
        }
    }
    one = 1;
    count = keys;
}
