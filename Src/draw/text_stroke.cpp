// The stroke-font sink of the text service and the printer's calls in text
// units (text_stroke.h): numbers, measures, slider and toggle marks.
// View thread only, with the GL context current.
#include "draw/text_stroke.h"

#include <cstdio>

#include "base/clock.h"
#include "base/print.h"
#include "draw/font_stroke.h"
#include "draw/text.h"
#include "draw/text_gl.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/param_list.h"

namespace {

// One scratch buffer serves text_print_int, text_print_float and text_draw_int_at, so each of them
// overwrites the text that text_buffer_get points to and that text_draw_buffer_at draws.
char text_buffer[TEXT_BUFFER_SIZE] = {0};

// Matches glTranslatef on a column-major matrix: the last column gains x times the first and y
// times the second. With a matrix that scales x by 2, a move of 3 adds 6 to m[12].
void shadow_translate(FLOAT32 x, FLOAT32 y)
{
    FLOAT32* m = GOL::matrix_cur;
    for (INT32 r = 0; r < 4; r++)
        m[12 + r] += m[r] * x + m[4 + r] * y;
}

void shadow_scale(FLOAT32 x, FLOAT32 y)
{
    FLOAT32* m = GOL::matrix_cur;
    for (INT32 r = 0; r < 4; r++) {
        m[r] *= x;
        m[4 + r] *= y;
    }
}

// For moves that outlast a GL-only push and pop. Calling glTranslatef alone there would leave
// GOL::matrix_cur out of step with GL.
void translate(FLOAT32 x, FLOAT32 y)
{
    qgl::glTranslatef(x, y, 0);
    shadow_translate(x, y);
}

// The current text colour through the GL layer's colour cache.
void color_apply(const text_rgba& c)
{
    // Relies on the cache being true: whatever changes the GL colour behind it must spoil an
    // entry, as call_wux_list does with a red of -1, or the next colour could be skipped as
    // unchanged.
    FLOAT32* s = GOL::color_shadow;
    if (s[0] == c.r && s[1] == c.g && s[2] == c.b && s[3] == c.a)
        return;
    s[0] = c.r;
    s[1] = c.g;
    s[2] = c.b;
    s[3] = c.a;
    qgl::glColor4f(c.r, c.g, c.b, c.a);
}

// A list of the wux font beside its glyphs, when the font was made.
void call_wux_list(INT32 offset)
{
    if (font_list_base[0] == 0)
        return;
    // glCallList ignores the base set by glListBase, so the base is added by hand and the cached
    // list base stays valid.
    qgl::glCallList(static_cast<GLuint>(font_list_base[0] + offset));
    // The lists may set the colour themselves.
    GOL::color_shadow[0] = -1;
}

// The pen is only a number here: print and pen_move add to pen_x, and at_pen_begin turns it into a
// matrix when something is drawn. begin saves the block's start matrix on both stacks, new_line
// returns to it and end drops it.
class text_stroke_sink_impl : public text_sink {
public:
    // The cell: 1 x 1 with the first line at the pen is the current
    // model-view frame's text units; a caller's cell hangs its first line
    // below the pen.
    FLOAT32 sx = 1, sy = 1;
    bool hanging = false;
    bool begun = false;
    INT32 font = 0;          // font of the block under way
    // Any value other than the block's font makes begin reload the widths; -1 stands for no font.
    INT32 advances_of = -1;  // font whose advances the text service holds
    INT32 line = 0;
    FLOAT32 pen_x = 0;
    FLOAT32 base_y = 0;  // the line's bottom, in the line's frame

    // Without lists for the font nothing is drawn, yet print still moves the pen, so the layout
    // stays the same.
    bool drawing() const { return begun && font_list_base[font] != 0; }
    // A line's height in the caller's frame: one cell for the wux font,
    // 1.2 cells for the Roman font.
    FLOAT32 line_height() const { return font == 1 ? text_line_height_font1() * sy : sy; }
    // Where a line's glyphs start below the line's origin: at the pen, or
    // one line lower in a hanging cell.
    FLOAT32 first_line_y() const { return hanging ? -line_height() : 0.0f; }

    void begin() override
    {
        // A second begin is refused before anything is pushed, which keeps one push for the one
        // pop in end.
        if (begun) {
            print_error("%s() text output already begun", "text_stroke_sink::begin");
            return;
        }
        begun = true;
        font = text_font();
        if (advances_of != font)
            advances_set();
        GOL::push_matrix();
        qgl::glPushMatrix();
        line = 0;
        pen_x = 0;
        base_y = first_line_y();
    }

    void end() override
    {
        if (!begun)
            return;
        begun = false;
        GOL::pop_matrix();
        qgl::glPopMatrix();
    }

    void new_line() override
    {
        if (!begun)
            return;
        line++;
        GOL::pop_matrix();
        qgl::glPopMatrix();
        GOL::push_matrix();
        qgl::glPushMatrix();
        translate(0, -static_cast<FLOAT32>(line) * line_height());
        pen_x = 0;
        base_y = first_line_y();
    }

    void print(C_PCHAR text, INT32 len) override
    {
        if (drawing() && text && len > 0) {
            const GLint base = font_list_base[font];
            if (GOL::state_cache.list_base != base) {
                qgl::glListBase(static_cast<GLuint>(base));
                GOL::state_cache.list_base = base;
            }
            at_pen_begin();
            // The shift comes after the cell's scale, so it is in text units. It goes to GL alone
            // and vanishes with the pop, leaving pen_x and the shadow matrix untouched.
            const FLOAT32 shift = text_parallax_move();
            if (shift != 0)
                qgl::glTranslatef(shift, 0, 0);
            qgl::glCallLists(len, GL_UNSIGNED_BYTE, text);
            qgl::glPopMatrix();
        }
        pen_x += text_width(text, len);
    }

    void pen_move(FLOAT32 dx) override { pen_x += dx; }

    void color(const text_rgba& c) override
    {
        if (font_list_base[0] != 0 || font_list_base[1] != 0)
            color_apply(c);
    }

    void slider(FLOAT32 position, INT32 range, bool min_is_bound, bool max_is_bound) override
    {
        // The marks come from the wux font's lists, so these are needed even when the block's font
        // is the Roman one.
        if (!begun || font_list_base[0] == 0)
            return;
        at_pen_begin();
        param_slider_draw(position, range, min_is_bound, max_is_bound);
        qgl::glPopMatrix();
    }

    void check_box(bool value) override
    {
        if (!begun || font_list_base[0] == 0)
            return;
        at_pen_begin();
        param_toggle_draw(value);
        qgl::glPopMatrix();
    }

    void scale(FLOAT32 x, FLOAT32 y) override
    {
        if (!begun)
            return;
        // Moves the origin to the pen so that scaling leaves the pen in place, which is why pen_x
        // restarts at 0. The scale holds until the next new_line or end.
        translate(pen_x, 0);
        qgl::glScalef(x, y, 1);
        shadow_scale(x, y);
        pen_x = 0;
        // Keeps the line's bottom where it was: with base_y -12 and y 2 it becomes -6, drawn at
        // -12 again. A zero y would divide by zero.
        if (y != 0)
            base_y /= y;
    }

    // The text service's advances and tab for the font, in the cell.
    void advances_set()
    {
        FLOAT32 widths[256];
        for (INT32 c = 0; c < 256; c++) {
            const UINT8 code = static_cast<UINT8>(c);
            // Both branches give text units, the wux advance being counted in cells first; sx then
            // turns them into the caller's frame, the same frame as pen_x.
            widths[c] = (font == 1 ? roman_advance(code) : WUX_CELL * wux_advance(code)) * sx;
        }
        text_set_advance_table(widths);
        text_tab_width = TEXT_TAB * sx;
        advances_of = font;
    }

private:
    // A GL-only level at the pen, in text units (balanced: the shadow
    // matrix needs no change). The Roman glyphs stand on their baseline, a
    // descent above the line's bottom.
    void at_pen_begin()
    {
        // The caller must close this level with glPopMatrix. The move precedes the scale because
        // pen_x and base_y are already in the caller's frame; the Roman descent follows it because
        // it is in text units.
        qgl::glPushMatrix();
        qgl::glTranslatef(pen_x, base_y, 0);
        qgl::glScalef(sx, sy, 1);
        if (font == 1)
            qgl::glTranslatef(0, ROMAN_DESCENT, 0);
    }
};

text_stroke_sink_impl sink;

}  // namespace

namespace {

bool stroke_start()
{
    if (!text_fonts_built())
        text_fonts_build();
    text_set_sink(&sink);
    // A block left open before a restart would otherwise make the next begin refuse.
    sink.begun = false;
    param_list_gl_push = &text_gl_list_push;
    param_list_gl_pop = &text_gl_list_pop;
    // The sink and the list hooks are set by now, so after a false result the layout is still kept
    // and only the drawing is missing.
    if (font_list_base[0] == 0) {
        print_error("%s() the stroke fonts' lists could not be made: text is not drawn", "text_stroke_start");
        return false;
    }
    return true;
}

}  // namespace

bool text_stroke_start()
{
    text_stroke_set_unit_cell();
    return stroke_start();
}

bool text_stroke_start(FLOAT32 cell_width, FLOAT32 cell_height)
{
    text_stroke_set_cell(cell_width, cell_height);
    return stroke_start();
}

void text_stroke_stop()
{
    text_set_advance_table(nullptr);
    text_tab_width = 0;
    // The default widths are back in the text service, so the next begin must load the font's own
    // again.
    sink.advances_of = -1;
    // The sink and each hook are cleared only while they are still the ones set here, so a sink
    // selected since then stays in place.
    if (text_get_sink() == &sink)
        text_set_sink(nullptr);
    if (param_list_gl_push == &text_gl_list_push)
        param_list_gl_push = nullptr;
    if (param_list_gl_pop == &text_gl_list_pop)
        param_list_gl_pop = nullptr;
}

text_sink* text_stroke_sink()
{
    return &sink;
}

void text_stroke_set_cell(FLOAT32 cell_width, FLOAT32 cell_height)
{
    // A size of zero or less falls back to a cell 6 wide and 12 high.
    sink.sx = cell_width > 0 ? cell_width : 6.0f;
    sink.sy = cell_height > 0 ? cell_height : 12.0f;
    sink.hanging = true;
    sink.advances_set();
}

void text_stroke_set_unit_cell()
{
    sink.sx = sink.sy = 1.0f;
    sink.hanging = false;
    sink.advances_set();
}

// The initialisers save the old cell before the body replaces it. Scopes must end in the reverse
// order of their start, or an outer cell is restored too early.
text_cell_scope::text_cell_scope(FLOAT32 cell_width, FLOAT32 cell_height)
    : width_(sink.sx), height_(sink.sy), hanging_(sink.hanging)
{
    text_stroke_set_cell(cell_width, cell_height);
}

text_cell_scope::~text_cell_scope()
{
    // Restored field by field, since text_stroke_set_cell would turn hanging on even if the saved
    // cell was the unit cell.
    sink.sx = width_;
    sink.sy = height_;
    sink.hanging = hanging_;
    sink.advances_set();
}

// ---------------------------------------------------------------- numbers, measures

C_PCHAR text_buffer_get()
{
    return text_buffer;
}

void text_print_int(INT32 value)
{
    std::snprintf(text_buffer, sizeof text_buffer, "%d", value);
    text_print(text_buffer);
}

void text_print_float(FLOAT32 value, INT32 decimals)
{
    std::snprintf(text_buffer, sizeof text_buffer, "%.*f", decimals, static_cast<double>(value));
    text_print(text_buffer);
}

// Gives the widest run in result[0], in the units of roman_text_width, and the number of line
// breaks in result[1], so a single line gives 0 there.
void text_measure(FLOAT32 result[2], C_PCHAR text)
{
    result[0] = 0;
    result[1] = 0;
    if (text == nullptr)
        return;
    INT32 start = 0;
    for (INT32 i = 0;; i++) {
        // Unsigned, so that codes from 128 up count as glyphs and not as negative control codes.
        const UINT8 c = static_cast<UINT8>(text[i]);
        if (c >= 32)
            continue;
        const FLOAT32 w = roman_text_width(text + start, i - start);
        if (w > result[0])
            result[0] = w;
        if (c == 0)
            break;
        if (c == 10 || c == 13)
            result[1] += 1;
        start = i + 1;
    }
}

FLOAT32 text_width_cells(C_PCHAR text, INT32 count)
{
    // The result is in wux cells, without WUX_CELL or the sink's cell width. A null text or a
    // count of zero or less gives 0.
    FLOAT32 w = 0;
    for (INT32 i = 0; text && i < count && text[i]; i++)
        w += wux_advance(static_cast<UINT8>(text[i]));
    return w;
}

void text_advance_cells(FLOAT32 cells)
{
    // Moves the matrix itself, not the sink's pen, so text_pen_x does not show it.
    if (cells != 0)
        translate(WUX_CELL * cells, 0);
}

void text_tint_update()
{
    text_focus_update(clock_time);
}

// ---------------------------------------------------------------- parameter marks

void param_slider_draw(FLOAT32 fraction, INT32 ticks, bool low_mark, bool high_mark)
{
    call_wux_list(WUX_LIST_SLIDER_BACK);
    // The background list may have set its own colour, so the text colour is applied again before
    // the ticks.
    color_apply(text_color_current());
    qgl::glBegin(GL_LINES);
    if (low_mark) {
        qgl::glVertex2f(-33, 0.2f);
        qgl::glVertex2f(-33, 1);
    }
    if (high_mark) {
        qgl::glVertex2f(-1, 0.2f);
        qgl::glVertex2f(-1, 1);
    }
    // Ticks stand between the ends only: 4 gives x = -25, -17 and -9. Below 2 there is none to
    // draw, and above 32 they would be less than a unit apart.
    if (ticks >= 2 && ticks <= 32)
        for (INT32 k = 1; k < ticks; k++) {
            const FLOAT32 x = -33.0f + static_cast<FLOAT32>(k) * 32.0f / static_cast<FLOAT32>(ticks);
            qgl::glVertex2f(x, 0.3f);
            qgl::glVertex2f(x, 0.9f);
        }
    qgl::glEnd();
    // Maps 0 to -33, 0.5 to -17 and 1 to -1. The fraction is not clamped here, so values outside 0
    // .. 1 put the cursor beyond the track.
    const FLOAT32 p = 32.0f * fraction - 33.0f;
    if (p != 0)
        translate(p, 0);
    call_wux_list(ticks != 0 ? WUX_LIST_CURSOR_BOX : WUX_LIST_CURSOR_TRIANGLE);
    // Undone on GL and shadow alike, so the caller's matrix is as before.
    if (p != 0)
        translate(-p, 0);
    color_apply(text_color_current());
}

void param_toggle_draw(bool on)
{
    call_wux_list(WUX_LIST_SLIDER_BACK);
    color_apply(text_color_current());
    call_wux_list(on ? WUX_LIST_TOGGLE_ON : WUX_LIST_TOGGLE_OFF);
    color_apply(text_color_current());
}

// ---------------------------------------------------------------- positioned drawing

namespace {

struct place_rec {
    FLOAT32 x = 0, y = 0, z = 0;
    FLOAT32 sx = 1, sy = 1;
};

void place_apply(const place_rec& p)
{
    // The move comes before the scale, so the position is in the caller's units whatever sx and sy
    // are. The shadow takes the z column too, unlike shadow_translate.
    qgl::glTranslatef(p.x, p.y, p.z);
    FLOAT32* m = GOL::matrix_cur;
    for (INT32 r = 0; r < 4; r++)
        m[12 + r] += m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z;
    if (p.sx != 1 || p.sy != 1) {
        qgl::glScalef(p.sx, p.sy, 1);
        shadow_scale(p.sx, p.sy);
    }
}

// One run of printable codes through the font's lists, moved by the
// parallax shift and back (GL and shadow).
void run_draw(C_PCHAR run, INT32 length)
{
    // Needs the list base that runs_print sets. The shift is undone by an opposite move and not by
    // a pop, which would also take back any move the glyph lists make.
    const FLOAT32 shift = text_parallax_move();
    if (shift != 0)
        translate(shift, 0);
    qgl::glCallLists(length, GL_UNSIGNED_BYTE, run);
    if (shift != 0)
        translate(-shift, 0);
}

// The run printer of a block whose start matrix is on both stacks.
void runs_print(C_PCHAR text, INT32 font, const place_rec* place)
{
    const GLint base = font_list_base[font == 1 ? 1 : 0];
    if (base == 0)
        return;
    if (GOL::state_cache.list_base != base) {
        qgl::glListBase(static_cast<GLuint>(base));
        GOL::state_cache.list_base = base;
    }
    const FLOAT32 line_height = font == 1 ? text_line_height_font1() : text_line_height_font0();
    INT32 lines = 0;
    INT32 start = 0;
    for (INT32 i = 0;; i++) {
        // A run is gathered until a code below 32, then drawn in one call before that code is
        // handled; the closing zero thus still draws the last run.
        const UINT8 c = static_cast<UINT8>(text[i]);
        if (c >= 32)
            continue;
        if (i > start)
            run_draw(text + start, i - start);
        if (c == 0)
            break;
        start = i + 1;
        if (c == 9)
            translate(TEXT_TAB, 0);
        else if (c == 10 || c == 13) {
            qgl::glPopMatrix();
            qgl::glPushMatrix();
            GOL::pop_matrix();
            GOL::push_matrix();
            if (place)
                place_apply(*place);
            lines++;
            translate(0, -line_height * static_cast<FLOAT32>(lines));
        } else
            glyph_box();
    }
}

void positioned(C_PCHAR text, const FLOAT32 p[3], FLOAT32 sx, FLOAT32 sy, INT32 font, bool halve)
{
    if (text == nullptr || text[0] == 0)
        return;
    place_rec place;
    place.x = p[0];
    place.y = p[1];
    place.z = p[2];
    // Only the wux font is halved: an sx of 2 becomes 1 for font 0 and stays 2 for font 1.
    place.sx = (halve && font == 0) ? sx * 0.5f : sx;
    place.sy = sy;
    GOL::push_matrix();
    qgl::glPushMatrix();
    place_apply(place);
    runs_print(text, font, &place);
    qgl::glPopMatrix();
    GOL::pop_matrix();
}

void block(C_PCHAR text, INT32 font, bool orange)
{
    if (text == nullptr || text[0] == 0)
        return;
    // A block opens as text_begin does: the matrix saved on both stacks and
    // the colour choice forgotten, so the next choice applies.
    GOL::push_matrix();
    qgl::glPushMatrix();
    text_color_invalidate();
    if (orange && font_list_base[0] != 0) {
        text_set_color(5, false, false);
        // text_set_color reaches GL only through the selected sink. Applying the colour here makes
        // it hold without one, and the cache drops the call if it was already sent.
        color_apply(text_color_current());
        text_parallax_set(0);
    }
    runs_print(text, font, nullptr);
    qgl::glPopMatrix();
    GOL::pop_matrix();
}

}  // namespace

void text_draw_at(C_PCHAR text, FLOAT32 x, FLOAT32 y, FLOAT32 sx, FLOAT32 sy, INT32 font)
{
    const FLOAT32 p[3] = {x, y, 0};
    positioned(text, p, sx, sy, font, true);
}

void text_draw_at_point(C_PCHAR text, const FLOAT32 position[3], FLOAT32 sx, FLOAT32 sy, INT32 font)
{
    positioned(text, position, sx, sy, font, true);
}

void text_draw_buffer_at(FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 sx, FLOAT32 sy)
{
    const FLOAT32 p[3] = {x, y, z};
    // Draws whatever was last formatted into the shared buffer, in the Roman font and with sx
    // taken whole.
    positioned(text_buffer, p, sx, sy, 1, false);
}

void text_draw_int_at(INT32 value, FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 sx, FLOAT32 sy)
{
    std::snprintf(text_buffer, sizeof text_buffer, "%d", value);
    text_draw_buffer_at(x, y, z, sx, sy);
}

void text_print_block(C_PCHAR text)
{
    block(text, 0, false);
}

void text_print_block_orange(C_PCHAR text)
{
    block(text, 0, true);
}

void text_draw_block(C_PCHAR text, INT32 font)
{
    block(text, font == 1 ? 1 : 0, false);
}

void text_pen_positions(C_PCHAR text, INT32 count, INT32 font, FLOAT32* xy)
{
    // xy must have room for count + 1 pairs, as the position after the last character is written
    // too; a count of 0 writes one pair.
    if (xy == nullptr || count < 0)
        return;
    const FLOAT32 line_height = font == 1 ? text_line_height_font1() : text_line_height_font0();
    FLOAT32 x = 0, y = 0;
    bool ended = text == nullptr;
    for (INT32 i = 0; i <= count; i++) {
        xy[2 * i] = x;
        xy[2 * i + 1] = y;
        // Once the text has ended, the remaining pairs repeat the last position and the text is
        // not read any further. For "A", a line feed and "B" with count 3, the pairs are the
        // origin, after A, the start of the next line, and after B.
        if (i == count || ended)
            continue;
        const UINT8 c = static_cast<UINT8>(text[i]);
        if (c == 0)
            ended = true;
        else if (c >= 32)
            x += font == 1 ? roman_advance_units(c) : WUX_CELL * wux_advance(c);
        else if (c == 9)
            x += TEXT_TAB;
        else if (c == 10 || c == 13) {
            x = 0;
            y -= line_height;
        }
    }
}
