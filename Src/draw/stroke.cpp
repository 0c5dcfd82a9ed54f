// Tablet strokes (stroke.h): points, relative times, drawing, the stroke
// text file (writer and reader) and the stroke list. The owner's thread;
// the shared file reader serves one load at a time.
#include "draw/stroke.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <GL/gl.h>

#include "base/number_text.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/file.h"
#include "files/file_io.h"
#include "files/vfile.h"
#include "gol/core/gl_dispatch.h"

namespace {

// Holds recorded pen input as strokes of timed points and moves it between tablet samples, the
// screen and a comma-separated text file. Samples arrive through record, which cuts them into
// pen-down and pen-up strokes; loading appends through the same add_point, so max_pressure and
// changed follow either way. The list owns its strokes by raw pointer, and its removals go through
// drop or clear so that point_count keeps matching. Writer and reader must agree on the field
// order: time, x, y, z, pressure, tilt, azimuth, cursor.
constexpr UINT32 COLOR_LOAD = 0xFF40A040;

// The reader every load uses, made on the first load.
c_file_io* stroke_reader = nullptr;

void write_float(FILE* f, FLOAT32 v)
{
    // Zero and NaN both become an empty field, which reads back as 0. Other values keep six
    // significant digits: 0.1234567 is written as 0.123457.
    if (v != 0 && !std::isnan(v))
        std::fprintf(f, "%g,", static_cast<double>(v));
    else
        std::fputc(',', f);
}

enum class field { missing, value, empty };

// One field of the file (see c_file_io::read_csv_field): a comma right after
// blanks, the end or a zero byte make it missing.
field next_field(c_file_io& io)
{
    bool empty = false;
    if (!io.read_csv_field(empty))
        return field::missing;
    if (empty)
        return field::empty;
    return io.token[0] ? field::value : field::missing;
}

// An optional "-" and decimal digits; false without a digit or outside 32
// bits.
bool parse_int(const char* text, INT32& out)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        p++;
    INT64 v = 0;
    bool digit = false;
    for (; *p >= '0' && *p <= '9'; p++) {
        digit = true;
        v = v * 10 + (*p - '0');
        // Checked at each digit so that v cannot overflow. The bound lets 2147483648 through
        // because -2147483648 is a valid result; the positive one is refused after the sign is
        // applied.
        if (v > 2147483648LL)
            return false;
    }
    if (!digit)
        return false;
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    out = static_cast<INT32>(v);
    return true;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool starts_nocase(const char* text, const char* word)
{
    // word must be lower case, as only the text is folded. A zero byte in the text becomes 0x20,
    // which matches no letter and ends the comparison.
    for (; *word; text++, word++)
        if ((*text | 0x20) != *word)
            return false;
    return true;
}

// The longest leading decimal number in general notation (an optional "-",
// digits with a point and an exponent, or inf, infinity, nan); false when
// the text does not begin with one or its value is out of the float range.
bool parse_float(const char* text, FLOAT32& out)
{
    const char* p = text;
    if (*p == '-')
        p++;
    size_t n = 0;
    if (starts_nocase(p, "infinity"))
        n = static_cast<size_t>(p - text) + 8;
    else if (starts_nocase(p, "inf") || starts_nocase(p, "nan"))
        n = static_cast<size_t>(p - text) + 3;
    else {
        const char* q = p;
        bool digits = false;
        while (is_digit(*q))
            q++, digits = true;
        if (*q == '.') {
            q++;
            while (is_digit(*q))
                q++, digits = true;
        }
        if (!digits)
            return false;
        if (*q == 'e' || *q == 'E') {
            const char* e = q + 1;
            if (*e == '+' || *e == '-')
                e++;
            if (is_digit(*e)) {
                while (is_digit(*e))
                    e++;
                q = e;
            }
        }
        n = static_cast<size_t>(q - text);
    }
    char number[128];
    if (n >= sizeof number)
        n = sizeof number - 1;
    std::memcpy(number, text, n);
    number[n] = 0;
    // strtof follows the locale, while the file's decimal separator is a point whatever the user's
    // settings are.
    c_locale_scope c_locale;
    errno = 0;
    const FLOAT32 v = std::strtof(number, nullptr);
    // Only overflow is refused: 1e40 fails, while a value too small for a float is taken as strtof
    // rounds it. A written inf sets no ERANGE and passes.
    if (errno == ERANGE && std::isinf(v))
        return false;
    out = v;
    return true;
}

// Up to three floats of a group; a missing one ends the group (false).
bool read_group(c_file_io& io, FLOAT32* out)
{
    // Fills consecutive floats, so callers rely on the member order of st_tablet_point. Text that
    // is not a number leaves out[k] as it was but still uses up the field.
    for (int k = 0; k < 3; k++) {
        const field f = next_field(io);
        if (f == field::missing)
            return false;
        if (f == field::empty)
            out[k] = 0;
        else
            parse_float(io.token, out[k]);
    }
    return true;
}

// One integer field; false when it is missing (the value kept).
bool read_int_field(c_file_io& io, INT32& out)
{
    const field f = next_field(io);
    if (f == field::missing)
        return false;
    if (f == field::empty)
        out = 0;
    else
        parse_int(io.token, out);
    return true;
}

}  // namespace

// ------------------------------------------------------------ c_stroke

void c_stroke::reset()
{
    points.clear();
    changed = false;
    max_pressure = 0;
    start_time = 0;
    duration = 0;
}

void c_stroke::translate(const FLOAT32* offset)
{
    for (st_tablet_point& p : points) {
        p.x += offset[0];
        p.y += offset[1];
        p.z += offset[2];
    }
}

INT32 c_stroke::times_to_relative(INT32 start)
{
    start_time = start;
    if (points.empty()) {
        duration = 0;
        return start;
    }
    const INT32 t0 = points.front().time;
    for (st_tablet_point& p : points) {
        const INT64 t = static_cast<INT64>(p.time) - t0;
        if (t < 0) {
            print_error("neg time");
            p.time = 0;
        } else {
            p.time = static_cast<INT32>(t);
        }
    }
    // Taken from the last point, not from the largest time: relative times 0, 10, 25 give 25, and
    // with start 100 the return value is 125, where the next stroke begins.
    duration = points.back().time;
    return start + duration;
}

void c_stroke::draw(UINT32 mode) const
{
    if (points.empty())
        return;
    const st_tablet_point* p = points.data();
    // The pointers go straight into the vector's memory, so no array buffer may be bound while
    // this draws.
    qgl::glVertexPointer(3, GL_FLOAT, sizeof(st_tablet_point), &p->x);
    qgl::glEnableVertexAttribArray(1);
    qgl::glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(st_tablet_point), &p->pressure);
    qgl::glDrawArrays(mode, 0, static_cast<GLsizei>(points.size()));
    qgl::glDisableVertexAttribArray(1);
}

void c_stroke::save_to_file(const o_str& name) const
{
    // Both the failure return and the normal end have to pop this again.
    c_file::vfile_push_off();
    FILE* f = c_file::FOPEN(name, "wt");
    if (f == nullptr) {
        print_error("%s : error opening file %s", "c_stroke::save_to_file", name.data ? name.data : "");
        c_file::vfile_pop();
        return;
    }
    {
        // Under a locale with a decimal comma, %g would write 1,5 and split one value into two
        // fields.
        c_locale_scope c_locale;
        for (const st_tablet_point& p : points) {
            std::fprintf(f, "%d,", p.time);
            for (FLOAT32 v : {p.x, p.y, p.z, p.pressure, p.tilt, p.azimuth})
                write_float(f, v);
            std::fprintf(f, "%d,\n", p.cursor);
        }
    }
    c_file::FCLOSE(f);
    c_file::vfile_pop();
}

// ------------------------------------------------------------ c_stroke_tablet

void c_stroke_tablet::add_point(const st_tablet_point& point)
{
    points.push_back(point);
    if (point.pressure > max_pressure)
        max_pressure = point.pressure;
    changed = true;
}

void c_stroke_tablet::add_point(const st_tablet_point& point, const FLOAT32* origin)
{
    add_point(point);
    st_tablet_point& p = points.back();
    p.x -= origin[0];
    p.y -= origin[1];
    p.z -= origin[2];
}

INT32 c_stroke_tablet::load_from_file(const o_str& name)
{
    PUSH_RANGE_DIRECT("c_stroke::load_from_file", COLOR_LOAD);
    if (stroke_reader == nullptr)
        stroke_reader = new c_file_io();
    c_file_io& io = *stroke_reader;
    if (io.read_file(name) != 0) {
        POP_RANGE_DIRECT();
        return 1024;
    }
    while (io.cursor < io.end && *io.cursor >= 1 && static_cast<unsigned char>(*io.cursor) <= 32)
        io.cursor++;
    // The record starts zeroed: fields missing from the first point read 0.
    st_tablet_point p;
    // One pass a point, ended by a missing time. p lives across passes, so a field missing from a
    // later line repeats the value of the point before it.
    for (;;) {
        if (!read_int_field(io, p.time))
            break;
        // A missing field ends its own group; the point is still appended.
        read_group(io, &p.x);
        read_group(io, &p.pressure);
        read_int_field(io, p.cursor);
        add_point(p);
    }
    // The file holds no pen flag, so contact is inferred from pressure. max_pressure also covers
    // points the stroke held before the load.
    pen_down = max_pressure > 0;
    POP_RANGE_DIRECT();
    return 0;
}

// ------------------------------------------------------------ c_strokes_tablet

c_strokes_tablet::~c_strokes_tablet()
{
    for (c_stroke_tablet* s : strokes)
        delete s;
    strokes.clear();
}

void c_strokes_tablet::drop(size_t index)
{
    c_stroke_tablet* s = strokes[index];
    // Must come before the delete, while the stroke can still tell its size. The index has to be
    // valid.
    point_count -= static_cast<INT32>(s->points.size());
    delete s;
    strokes.erase(strokes.begin() + static_cast<std::ptrdiff_t>(index));
}

void c_strokes_tablet::times_to_relative()
{
    INT32 sum = 0;
    // Lays the pen-down strokes end to end without the pauses between them: durations of 120 and
    // 80 ms give starts 0 and 120 and a total of 200.
    for (c_stroke_tablet* s : strokes)
        if (s->pen_down)
            sum = s->times_to_relative(sum);
    total_duration = sum;
}

void c_strokes_tablet::translate(const FLOAT32* offset)
{
    for (c_stroke_tablet* s : strokes)
        s->translate(offset);
}

void c_strokes_tablet::remove_pen_up()
{
    // Backwards, because drop shifts the later strokes down; the indices still to visit stay
    // valid.
    for (size_t i = strokes.size(); i-- > 0;)
        if (!strokes[i]->pen_down)
            drop(i);
}

void c_strokes_tablet::remove_last_drawn()
{
    // Pen-up moves made after the last drawn stroke go with it: each pass drops the end of the
    // list and stops after a pen-down one.
    while (!strokes.empty()) {
        const bool down = strokes.back()->pen_down;
        drop(strokes.size() - 1);
        if (down)
            return;
    }
    clear();
}

void c_strokes_tablet::remove_last()
{
    if (strokes.size() < 2) {
        clear();
        return;
    }
    drop(strokes.size() - 1);
}

void c_strokes_tablet::clear()
{
    for (c_stroke_tablet* s : strokes)
        delete s;
    strokes.clear();
    strokes.push_back(new c_stroke_tablet());
    point_count = 0;
}

void c_strokes_tablet::record(const st_tablet_point* samples, INT32 nb, const FLOAT32* origin, bool& pen_down)
{
    if (samples == nullptr || nb <= 0)
        return;
    if (strokes.empty())
        strokes.push_back(new c_stroke_tablet());
    for (INT32 i = 0; i < nb; i++) {
        // Tested on the raw sample, before the origin is taken off z. pen_down belongs to the
        // caller and carries contact from one batch to the next, so a stroke can span several
        // calls.
        const bool touching = samples[i].z == 0.0f;
        if (touching != pen_down) {
            pen_down = touching;
            c_stroke_tablet* next = new c_stroke_tablet();
            next->pen_down = touching;
            strokes.push_back(next);
        }
        if (origin)
            strokes.back()->add_point(samples[i], origin);
        else
            strokes.back()->add_point(samples[i]);
        point_count++;
    }
}

void c_strokes_tablet::remove_range(INT32 first, INT32 last)
{
    if (first < 0)
        first = 0;
    const INT32 top = static_cast<INT32>(strokes.size()) - 1;
    // With five strokes, 3 .. 9 becomes 3 .. 4; an empty list gives top -1 and leaves at the next
    // test.
    if (last > top)
        last = top;
    if (last < first)
        return;
    for (INT32 i = last; i >= first; i--)
        drop(static_cast<size_t>(i));
}
