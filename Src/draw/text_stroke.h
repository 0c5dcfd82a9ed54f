#pragma once
// The stroke-font sink of the text service and the printer's own calls that
// draw in text units of the current model-view frame: numbers through the
// shared 256-byte buffer, measures with the Roman font, the parameter
// list's slider and toggle marks.
//
// The sink lays text out in the text units of the current model-view frame:
// a wux character cell 1.2 units wide, a line 1.0 high (1.2 for the Roman
// font), the first line at the pen and line k moved down by k lines. A
// caller that lays its text out in cells of its own (the overlay, in
// pixels) gives the cell: one text unit = cell width x cell height of its
// frame, text line k between y = -k h and y = -(k + 1) h (the first line
// hangs below the pen). The slider runs 33 .. 1 text units left of the pen,
// the toggle mark 21 .. 13 units left. View thread only, with the GL
// context current.
#include "base/types.h"

class text_sink;

constexpr INT32 TEXT_BUFFER_SIZE = 256;
// Distance of a tab stop, text units.
constexpr FLOAT32 TEXT_TAB = 4.8f;

// Builds the stroke fonts when not yet built, selects the stroke sink in
// the units of the current model-view frame (or with a caller's cell: the
// width and height of a text unit in the caller's frame), puts the wux
// advances into the text service's advance table and hooks the parameter
// list's attribute-stack level. False when the fonts' lists could not be
// made: the sink is selected and draws nothing.
bool text_stroke_start();
bool text_stroke_start(FLOAT32 cell_width, FLOAT32 cell_height);
void text_stroke_stop();
text_sink* text_stroke_sink();
// Sets a caller's cell, the first line hanging below the pen (and the
// advance table along); a size of 0 or less reads as 6 x 12.
void text_stroke_set_cell(FLOAT32 cell_width, FLOAT32 cell_height);
// Back to the units of the current model-view frame, the first line at
// the pen.
void text_stroke_set_unit_cell();
// A caller's cell while the scope lives; the cell before it comes back at
// its end.
class text_cell_scope {
public:
    text_cell_scope(FLOAT32 cell_width, FLOAT32 cell_height);
    ~text_cell_scope();
    text_cell_scope(const text_cell_scope&) = delete;
    text_cell_scope& operator=(const text_cell_scope&) = delete;

private:
    FLOAT32 width_, height_;
    bool hanging_;
};

// The formatted number text (the buffer the number printers fill).
C_PCHAR text_buffer_get();
// Formats "%d" / "%.*f" into the buffer (cut to its size) and prints it at
// the pen.
void text_print_int(INT32 value);
void text_print_float(FLOAT32 value, INT32 decimals);

// Width (largest Roman run width between control codes) and line count
// (CR and LF) of a text; (0, 0) for null.
void text_measure(FLOAT32 result[2], C_PCHAR text);
// The wux advances of the first count bytes, in cells.
FLOAT32 text_width_cells(C_PCHAR text, INT32 count);
// Moves the model-view matrix right by 1.2 x cells (GL and shadow).
void text_advance_cells(FLOAT32 cells);
inline FLOAT32 text_line_height_font0()
{
    return 1.0f;
}
inline FLOAT32 text_line_height_font1()
{
    return 1.2f;
}
// Self-contained prints in the current model-view frame, font 0 (wux) or 1
// (Roman): the text placed at (x, y[, z]) scaled by (sx, sy) (sx halved for
// font 0), each CR or LF starting a line below (1.0 for font 0, 1.2 for
// font 1), a tab moving 4.8. Nothing for a null or empty text, nor when the
// font's lists could not be made.
void text_draw_at(C_PCHAR text, FLOAT32 x, FLOAT32 y, FLOAT32 sx, FLOAT32 sy, INT32 font);
void text_draw_at_point(C_PCHAR text, const FLOAT32 position[3], FLOAT32 sx, FLOAT32 sy, INT32 font);
// The number buffer with font 1 at a point, the scale as given.
void text_draw_buffer_at(FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 sx, FLOAT32 sy);
void text_draw_int_at(INT32 value, FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 sx, FLOAT32 sy);
// A block of its own with font 0 at the current origin; the orange one in
// colour 5 (its parallax shift 0).
void text_print_block(C_PCHAR text);
void text_print_block_orange(C_PCHAR text);
// A block of its own in text units at the current origin with font 0 or 1
// (any other reads as 0): the matrix pushed (GL and shadow), the runs, tabs,
// line breaks and boxes of the control codes, the matrix popped. Nothing for
// a null or empty text, nor when the font's lists could not be made.
void text_draw_block(C_PCHAR text, INT32 font);
// Where text_draw_block's pen stands, in text units, before each of the
// first count bytes of a text and after the last: count + 1 xy pairs into
// xy. A character 32 and above advances by its advance in the font, a tab by
// 4.8, a line feed or carriage return starts the next line (1 unit lower for
// font 0, 1.2 for font 1), other control codes leave the pen. A text shorter
// than count ends the moves; nothing for a null xy.
void text_pen_positions(C_PCHAR text, INT32 count, INT32 font, FLOAT32* xy);

// The focus tint from the program clock (once a frame).
void text_tint_update();

// The slider of a numeric parameter in the current frame, the track from
// x = -33 to -1, with the current text colour.
void param_slider_draw(FLOAT32 fraction, INT32 ticks, bool low_mark, bool high_mark);
// The toggle of a Boolean parameter.
void param_toggle_draw(bool on);
