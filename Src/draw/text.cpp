// The text service (text.h): colour classes with the focus pulse and the
// parallax shift, the advance table, the pen and lines, the recording sink.
// View thread only.
#include "draw/text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "draw/sin_table.h"
#include "object/param_list.h"

namespace {

// Turns text, colour choices and widget marks into calls on the one installed sink, while tracking
// line and pen position itself. Output runs from text_begin through prints and new lines to
// text_end, and the pen advances even with no sink set. Colour selection passes two caches in the
// shared state, one on the arguments and one on the resulting colour, so a repeated colour costs
// no sink call. text_record_sink is a sink that stores the output as lines for reading back.
constexpr text_rgba COLORS_INITIAL[TEXT_COLOR_NB] = {
    {0.5f, 0.8f, 1.0f, 1.0f},    // 0 leaf
    {0.7f, 0.5f, 0.5f, 1.0f},    // 1 unavailable
    {1.0f, 1.0f, 1.0f, 1.0f},    // 2 value word
    {0.7f, 0.5f, 0.5f, 1.0f},    // 3 value word, unavailable
    {0.6f, 0.6f, 0.6f, 1.0f},    // 4
    {1.0f, 0.5f, 0.2f, 1.0f},    // 5 comment
    {1.0f, 0.0f, 0.0f, 1.0f},    // 6 flagged comment
    {0.25f, 0.5f, 0.25f, 1.0f},  // 7 off
    {0.0f, 1.0f, 0.0f, 1.0f},    // 8 on
    {1.0f, 1.0f, 1.0f, 1.0f},    // 9 node at depth 0 .. 2
    {0.9f, 0.9f, 0.9f, 1.0f},    // 10 node at depth 3
    {0.8f, 0.8f, 0.8f, 1.0f},    // 11 node at depth 4, "None"
    {0.7f, 0.7f, 0.7f, 1.0f},    // 12 node at depth 5
    {0.6f, 0.6f, 0.6f, 1.0f},    // 13 node deeper
};

struct text_state {
    text_sink* sink = nullptr;
    INT32 color_class = -1;
    bool focus = false;
    text_rgba current = {0, 0, 0, 0};
    bool current_valid = false;  // `current` is what the sink has
    // The colour selection cache: the last (index, tint, raise) chosen; an
    // index of TEXT_COLOR_NB chooses none, so the next selection applies.
    INT32 chosen_index = -1;
    bool chosen_tint = false;
    bool chosen_raise = false;
    FLOAT32 focus_offsets[3] = {0, 0, 0};
    FLOAT32 advance[256];
    INT32 lines = 0;
    FLOAT32 pen = 0;
    INT32 font = 0;        // font of the output under way (text_begin)
    FLOAT32 parallax = 0;  // set by the colour selection

    text_state()
    {
        for (FLOAT32& w : advance)
            w = TEXT_ADVANCE_DEFAULT;
    }
};

text_state state;

// The periodic table of the focus pulse: one period of a sine (the shared
// sine table).
const FLOAT32* focus_table()
{
    return sin_table;
}

// The table entry at a phase (its fractional part).
FLOAT32 focus_at(double phase)
{
    double f = phase - std::floor(phase);
    // A tiny negative phase such as -1e-20 rounds to exactly 1, and a NaN fails the first test;
    // both read entry 0.
    if (!(f >= 0.0) || f >= 1.0)
        f = 0.0;
    INT32 i = static_cast<INT32>(f * TEXT_FOCUS_TABLE_SIZE);
    if (i >= TEXT_FOCUS_TABLE_SIZE)
        i = TEXT_FOCUS_TABLE_SIZE - 1;
    return focus_table()[i];
}

// Draws characters without line feed.
void print_run(C_PCHAR text, INT32 n)
{
    if (n <= 0)
        return;
    if (state.sink)
        state.sink->print(text, n);
    // Done after the sink call, so that text_pen_x() inside print still gives the start of the
    // run.
    state.pen += text_width(text, n);
}

}  // namespace

text_rgba text_colors[TEXT_COLOR_NB] = {
    COLORS_INITIAL[0],  COLORS_INITIAL[1],  COLORS_INITIAL[2],  COLORS_INITIAL[3],  COLORS_INITIAL[4],
    COLORS_INITIAL[5],  COLORS_INITIAL[6],  COLORS_INITIAL[7],  COLORS_INITIAL[8],  COLORS_INITIAL[9],
    COLORS_INITIAL[10], COLORS_INITIAL[11], COLORS_INITIAL[12], COLORS_INITIAL[13],
};

FLOAT32 text_tab_width = 0;
text_stereo_access text_stereo;

namespace {
// The parameter list's text service (object/param_list.h).
const param_list_text_service list_text = {
    &text_begin, &text_new_line, &text_end, &text_print, &text_print_n, &text_pen_advance,
    &text_skip_width, &text_scale, &text_set_color, &text_check_box, &text_slider,
};
}  // namespace

text_sink* text_set_sink(text_sink* sink)
{
    // Every way text comes to be drawn sets a sink first: the parameter
    // list draws through this service from then on.
    param_list_text = &list_text;
    text_sink* previous = state.sink;
    state.sink = sink;
    // The new sink has been given no colour yet; without dropping both caches, choosing the same
    // colour again would not reach it.
    state.current_valid = false;
    state.chosen_index = TEXT_COLOR_NB;
    return previous;
}

text_sink* text_get_sink()
{
    return state.sink;
}

// ---------------------------------------------------------------- colours

void text_colors_reset()
{
    for (INT32 i = 0; i < TEXT_COLOR_NB; i++)
        text_colors[i] = COLORS_INITIAL[i];
    state.current_valid = false;
    state.chosen_index = TEXT_COLOR_NB;
}

void text_set_color(INT32 color_class, bool focus, bool menu)
{
    if (color_class < 0 || color_class >= TEXT_COLOR_NB) {
        print_error("%s() colour class %d outside 0..%d", "text_set_color", color_class, TEXT_COLOR_NB - 1);
        return;
    }
    // The same three arguments as last time: nothing happens (a tint
    // changed since then shows from the next block on).
    if (color_class == state.chosen_index && focus == state.chosen_tint && menu == state.chosen_raise)
        return;
    state.chosen_index = color_class;
    state.chosen_tint = focus;
    state.chosen_raise = menu;
    text_rgba c = text_colors[color_class];
    if (menu) {
        // Class 1 (0.7, 0.5, 0.5) reaches 1.2 in red, so red stops at 1 and the excess 0.2 comes
        // off the others: (1, 0.3, 0.3).
        c.r += 0.5f;
        if (c.r > 1.0f) {
            const FLOAT32 excess = c.r - 1.0f;
            c.r = 1.0f;
            c.g -= excess;
            c.b -= excess;
        }
    }
    if (focus) {
        c.r += state.focus_offsets[0];
        c.g += state.focus_offsets[1];
        c.b += state.focus_offsets[2];
    }
    // Settled before the colour comparison below, because equal colours can differ here: classes 2
    // and 9 are both white by default, and going from one to the other changes the class without
    // telling the sink.
    state.color_class = color_class;
    state.focus = focus;
    // Focus outranks the class; otherwise classes 7 and 8 shift in opposite directions and the
    // rest stay at 0.
    if (text_stereo.on != nullptr && text_stereo.on())
        state.parallax = focus ? 0.25f : color_class == 7 ? -0.25f : color_class == 8 ? 0.25f : 0.0f;
    else
        state.parallax = 0;
    if (state.current_valid && c.r == state.current.r && c.g == state.current.g && c.b == state.current.b &&
        c.a == state.current.a)
        return;
    state.current = c;
    state.current_valid = true;
    if (state.sink)
        state.sink->color(c);
}

INT32 text_color_class()
{
    return state.color_class;
}

bool text_color_focus()
{
    return state.focus;
}

text_rgba text_color_current()
{
    return state.current;
}

void text_color_invalidate()
{
    // For callers that set a colour past this service: the next selection is sent even when it
    // repeats the last.
    state.current_valid = false;
    state.chosen_index = TEXT_COLOR_NB;
}

FLOAT32 text_parallax_shift()
{
    return state.parallax;
}

void text_parallax_set(FLOAT32 shift)
{
    // Holds until a selection with different arguments, or one made after the caches were dropped,
    // computes the shift anew.
    state.parallax = shift;
}

FLOAT32 text_parallax_move()
{
    if (state.parallax == 0)
        return 0;
    // The two eyes move by opposite amounts: a shift of 0.25 gives 0.25 for the left and -0.25 for
    // the right. Without a right_eye hook the view counts as left.
    const bool right = text_stereo.right_eye != nullptr && text_stereo.right_eye();
    return right ? -state.parallax : state.parallax;
}

void text_focus_update(double seconds)
{
    // Two pulses a second. The three channels run about a third of a period apart, so the tint
    // cycles through hues instead of only brightening.
    const double t = 2.0 * seconds;
    state.focus_offsets[0] = 0.5f * focus_at(t);
    state.focus_offsets[1] = 0.5f * focus_at(t + 0.33);
    state.focus_offsets[2] = 0.5f * focus_at(t + 0.66);
}

const FLOAT32* text_focus_offsets()
{
    return state.focus_offsets;
}

FLOAT32 text_focus_table(INT32 i)
{
    INT32 k = i % TEXT_FOCUS_TABLE_SIZE;
    // The remainder takes the sign of i, so -1 becomes the last entry.
    if (k < 0)
        k += TEXT_FOCUS_TABLE_SIZE;
    return focus_table()[k];
}

// ---------------------------------------------------------------- font

FLOAT32 text_advance(UINT8 c)
{
    return state.advance[c];
}

void text_set_advance_table(const FLOAT32* widths)
{
    for (INT32 i = 0; i < 256; i++)
        state.advance[i] = widths ? widths[i] : TEXT_ADVANCE_DEFAULT;
}

FLOAT32 text_width(C_PCHAR text, INT32 len)
{
    if (text == nullptr)
        return 0;
    FLOAT32 width = 0;
    // A negative len means up to the zero byte, which also ends a longer len. The cast matters
    // because char may be signed, and a byte above 127 would then index before the table.
    for (INT32 i = 0; (len < 0 || i < len) && text[i]; i++)
        width += state.advance[static_cast<UINT8>(text[i])];
    return width;
}

FLOAT32 text_skip_width(C_PCHAR position, INT32 len)
{
    // Here a negative length is nothing, whereas text_width would take it as the whole text.
    if (len <= 0)
        return 0;
    return text_width(position, len);
}

// ---------------------------------------------------------------- pen and lines

void text_begin(INT32 font)
{
    state.font = font == 1 ? 1 : 0;
    state.lines = 0;
    state.pen = 0;
    // What colour the context holds is not known here.
    state.current_valid = false;
    state.chosen_index = TEXT_COLOR_NB;
    if (state.sink)
        state.sink->begin();
}

INT32 text_font()
{
    return state.font;
}

void text_new_line()
{
    state.lines++;
    // Back to the margin before the sink is told, so a sink reading the pen in new_line sees 0.
    state.pen = 0;
    if (state.sink)
        state.sink->new_line();
}

void text_end()
{
    if (state.sink)
        state.sink->end();
}

void text_print(C_PCHAR text)
{
    text_print_n(text, -1);
}

void text_print_n(C_PCHAR text, INT32 n)
{
    if (text == nullptr)
        return;
    INT32 start = 0;
    INT32 i = 0;
    for (; (n < 0 || i < n) && text[i]; i++) {
        const char c = text[i];
        if (c != '\n' && c != '\r' && c != '\t')
            continue;
        // Flushes the characters before the control one, since a run must hold none. For ab, a tab
        // and c this prints ab, moves by text_tab_width, and prints c after the loop.
        print_run(text + start, i - start);
        if (c == '\t')
            text_pen_move(text_tab_width);
        else
            text_new_line();
        start = i + 1;
    }
    print_run(text + start, i - start);
}

void text_pen_advance(FLOAT32 width)
{
    if (width == 0)
        return;
    text_pen_move(TEXT_SKIP_FACTOR * width);
}

void text_pen_move(FLOAT32 dx)
{
    // Unlike in print_run, the pen moves first, so the sink sees the new position.
    state.pen += dx;
    if (state.sink)
        state.sink->pen_move(dx);
}

void text_slider(FLOAT32 position, INT32 range, bool min_is_bound, bool max_is_bound)
{
    if (state.sink)
        state.sink->slider(position, range, min_is_bound, max_is_bound);
}

void text_check_box(bool value)
{
    if (state.sink)
        state.sink->check_box(value);
}

void text_scale(FLOAT32 x, FLOAT32 y)
{
    if (state.sink)
        state.sink->scale(x, y);
}

INT32 text_line_count()
{
    return state.lines;
}

FLOAT32 text_pen_x()
{
    return state.pen;
}

// ---------------------------------------------------------------- recording sink

std::string text_line_record::text() const
{
    std::string out;
    for (const text_piece& piece : pieces)
        out += piece.text;
    return out;
}

text_line_record& text_record_sink::current()
{
    // Lets output that arrives before begin() land on a first line. The reference lasts only until
    // the next line is added, which may move the vector's storage.
    if (lines.empty())
        lines.emplace_back();
    return lines.back();
}

void text_record_sink::begin()
{
    begin_count++;
    // The counters run on across outputs; only the lines start over.
    lines.clear();
    lines.emplace_back();
}

void text_record_sink::end()
{
    end_count++;
}

void text_record_sink::new_line()
{
    // Called for its effect: a line feed on an empty record must leave two lines, the ended one
    // and the new one.
    current();
    lines.emplace_back();
}

void text_record_sink::print(C_PCHAR text, INT32 len)
{
    // Class and focus are asked from the service at print time, since color() gets only the final
    // colour. len must not be negative.
    current().pieces.push_back({std::string(text, static_cast<size_t>(len)), text_pen_x(), text_color_class(),
                                text_color_focus()});
}

// Nothing to store: a move shows in the pen position of the next piece.
void text_record_sink::pen_move(FLOAT32) {}

void text_record_sink::color(const text_rgba&)
{
    color_count++;
}

void text_record_sink::slider(FLOAT32 position, INT32 range, bool min_is_bound, bool max_is_bound)
{
    char text[128];
    std::snprintf(text, sizeof text, "slider %g %d %d %d", static_cast<double>(position), range,
                  min_is_bound ? 1 : 0, max_is_bound ? 1 : 0);
    current().marks.push_back(text);
}

void text_record_sink::check_box(bool value)
{
    current().marks.push_back(value ? "check 1" : "check 0");
}

void text_record_sink::scale(FLOAT32 x, FLOAT32 y)
{
    char text[96];
    std::snprintf(text, sizeof text, "scale %g %g", static_cast<double>(x), static_cast<double>(y));
    current().marks.push_back(text);
}

INT32 text_record_sink::line_total() const
{
    if (lines.empty())
        return 0;
    const text_line_record& last = lines.back();
    // The line opened by a final line feed does not count: a text of one line totals 1 with or
    // without that line feed, and an output with nothing in it totals 0.
    const bool last_empty = last.pieces.empty() && last.marks.empty();
    return static_cast<INT32>(lines.size()) - (last_empty ? 1 : 0);
}

std::string text_record_sink::line_text(INT32 i) const
{
    if (i < 0 || i >= static_cast<INT32>(lines.size()))
        return "";
    return lines[static_cast<size_t>(i)].text();
}
