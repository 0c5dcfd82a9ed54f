#pragma once
// The text service: the text colour table with its colour classes and the
// focus pulse, the font's advance table, the pen and the text lines.
//
// The service keeps the layout (colour class, pen position, line counter)
// and hands what is to be drawn to a sink. The GL sink draws the glyphs,
// sliders and check boxes; the recording sink keeps the lines and their
// pieces, so that what a caller prints can be checked without a context.
// Without a sink nothing is drawn, but the layout is kept all the same.
// View thread only.
#include <string>
#include <vector>

#include "base/types.h"

// Rows of the text colour table (colour classes 0 .. 13).
constexpr INT32 TEXT_COLOR_NB = 14;
// Entries of the periodic table that paces the focus pulse.
constexpr INT32 TEXT_FOCUS_TABLE_SIZE = 262144;
// Pen moves over a left-out text are this many times the text's width.
constexpr FLOAT32 TEXT_SKIP_FACTOR = 1.2f;

struct text_rgba {
    FLOAT32 r, g, b, a;
};

// The receiver of the drawing: one call per drawing step, in order.
class text_sink {
public:
    virtual ~text_sink() = default;
    // Start of text output: push the matrix, select the font.
    virtual void begin() = 0;
    // End of text output: pop the matrix.
    virtual void end() = 0;
    // Back to the start of the line, down one line.
    virtual void new_line() = 0;
    // Draws len characters (no line feed among them) at the pen, which then
    // stands after them.
    virtual void print(C_PCHAR text, INT32 len) = 0;
    // Moves the pen right.
    virtual void pen_move(FLOAT32 dx) = 0;
    // Sets the drawing colour.
    virtual void color(const text_rgba& c) = 0;
    // The list's slider in front of a parameter's text.
    virtual void slider(FLOAT32 position, INT32 range, bool min_is_bound, bool max_is_bound) = 0;
    // The list's check box in front of a boolean parameter's text.
    virtual void check_box(bool value) = 0;
    // Scales what follows (x, y; z stays).
    virtual void scale(FLOAT32 x, FLOAT32 y) = 0;
};

// Sets the sink (null: nothing is drawn); gives the previous one.
text_sink* text_set_sink(text_sink* sink);
text_sink* text_get_sink();

// ---------------------------------------------------------------- colours

// The text colour table, rows 0 .. 13.
extern text_rgba text_colors[TEXT_COLOR_NB];
// Puts the table back to its initial values.
void text_colors_reset();

// Takes a row of the colour table: the menu flag adds 0.5 to red (what
// passes 1 is taken from green and blue), the focus flag adds the focus
// offsets. The colour goes to the sink only when it changed.
void text_set_color(INT32 color_class, bool focus, bool menu);
// The class, focus flag and colour last selected (class -1 before any).
INT32 text_color_class();
bool text_color_focus();
text_rgba text_color_current();
// Forgets the colour last sent, so that the next selection is sent.
void text_color_invalidate();

// What the text reads of the stereo view, set by the rendering at start; a
// null entry reads as off / left eye.
struct text_stereo_access {
    bool (*on)() = nullptr;         // the stereo view is on
    bool (*right_eye)() = nullptr;  // the eye pass under way is the right one
};
extern text_stereo_access text_stereo;

// The parallax shift, text units: set by each colour selection (stereo on:
// 0.25 on the focus line, else -0.25 for class 7, 0.25 for class 8, 0 for
// the others; stereo off: 0). Every printed run is drawn moved along x by
// it (by its opposite during the right eye's pass), the pen coming back.
FLOAT32 text_parallax_shift();
void text_parallax_set(FLOAT32 shift);
// The move of a run now: the shift, or its opposite in the right eye's pass.
FLOAT32 text_parallax_move();

// Recomputes the focus offsets for a run time in seconds: half the periodic
// table at the phases 2t, 2t + 0.33 and 2t + 0.66. Once per frame.
void text_focus_update(double seconds);
// The three offsets (red, green, blue) added on the focus line.
const FLOAT32* text_focus_offsets();
// Entry i of the periodic table (i taken modulo its size).
FLOAT32 text_focus_table(INT32 i);

// ---------------------------------------------------------------- font

// The font's advance width of each character code.
FLOAT32 text_advance(UINT8 c);
// Replaces the advance table by 256 widths (a font was selected); null puts
// back the default (every character as wide as the list's character width).
void text_set_advance_table(const FLOAT32* widths);
// Width of the default advance table.
constexpr FLOAT32 TEXT_ADVANCE_DEFAULT = 6.0f;

// The advance of len characters of a text (len < 0: up to its end); stops at
// the text's end.
FLOAT32 text_width(C_PCHAR text, INT32 len);
// The width of the len characters that start at the position (a shared
// prefix the next draw leaves out).
FLOAT32 text_skip_width(C_PCHAR position, INT32 len);

// ---------------------------------------------------------------- pen and lines

// Starts text output: pushes the matrix, selects the font (0 the wux font, 1
// the Roman font; any other reads as 0), resets the line counter and the pen.
void text_begin(INT32 font = 0);
// The font of the text output under way (or last begun).
INT32 text_font();
// Goes to the next text line.
void text_new_line();
// Ends text output: pops the matrix.
void text_end();
// Draws a text at the pen; each line feed or carriage return starts a new
// line (a CR LF pair gives two), a tab moves the pen by text_tab_width. The
// caller's text is never written to.
extern FLOAT32 text_tab_width;
void text_print(C_PCHAR text);
// The same for at most n characters (stops at the text's end).
void text_print_n(C_PCHAR text, INT32 n);
// Moves the pen right by 1.2 times the width; nothing for a width of 0.
void text_pen_advance(FLOAT32 width);
// Moves the pen right by a width.
void text_pen_move(FLOAT32 dx);
// The slider for a position in 0 .. 1 of an integer range, with whether the
// minimum and the maximum are real bounds.
void text_slider(FLOAT32 position, INT32 range, bool min_is_bound, bool max_is_bound);
// The check box of a boolean value.
void text_check_box(bool value);
// Scales what follows by (x, y).
void text_scale(FLOAT32 x, FLOAT32 y);

// Lines gone to since text_begin, and the pen's distance from the line start.
INT32 text_line_count();
FLOAT32 text_pen_x();

// ---------------------------------------------------------------- recording sink

// A piece of text as drawn: the characters, where the pen stood, the colour
// class and focus flag in force.
struct text_piece {
    std::string text;
    FLOAT32 x;
    INT32 color_class;
    bool focus;
};

// One recorded line: its pieces, and the widgets and scales met on it in
// order ("slider <position> <range> <min bound> <max bound>", "check 0|1",
// "scale <x> <y>").
struct text_line_record {
    std::vector<text_piece> pieces;
    std::vector<std::string> marks;
    // The characters of all pieces, in order.
    std::string text() const;
};

// Keeps everything drawn between text_begin and text_end.
class text_record_sink : public text_sink {
public:
    std::vector<text_line_record> lines;  // the line under way is the last
    INT32 begin_count = 0;
    INT32 end_count = 0;
    INT32 color_count = 0;  // colours sent

    void begin() override;
    void end() override;
    void new_line() override;
    void print(C_PCHAR text, INT32 len) override;
    void pen_move(FLOAT32 dx) override;
    void color(const text_rgba& c) override;
    void slider(FLOAT32 position, INT32 range, bool min_is_bound, bool max_is_bound) override;
    void check_box(bool value) override;
    void scale(FLOAT32 x, FLOAT32 y) override;

    // Lines ended with a new line (the line under way is left out when empty).
    INT32 line_total() const;
    // The text of line i (0-based); "" outside.
    std::string line_text(INT32 i) const;

private:
    text_line_record& current();
};
