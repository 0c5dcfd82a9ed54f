#pragma once
// The two stroke fonts of the text printer, drawn as GL lines and compiled
// into display lists: font 0, the wux font (a coarse hand-drawn grid font
// with the list's tree symbols and the slider shapes), and font 1, the Roman
// font (GLUT's Roman stroke data, converted to text units, also packed in one
// vertex buffer for drawing with vertex arrays).
// View thread only, with the GL context current.
#include "base/types.h"

constexpr INT32 STROKE_LIST_NB = 256;
constexpr INT32 WUX_GLYPH_NB = 143;
// Lists of the wux font beside its glyphs (offsets from its base).
constexpr INT32 WUX_LIST_SLIDER_BACK = 200;
constexpr INT32 WUX_LIST_CURSOR_BOX = 202;
constexpr INT32 WUX_LIST_CURSOR_TRIANGLE = 203;
constexpr INT32 WUX_LIST_TOGGLE_ON = 204;
constexpr INT32 WUX_LIST_TOGGLE_OFF = 205;
// One wux cell is this many text units.
constexpr FLOAT32 WUX_CELL = 1.2f;
// The Roman font's units per text unit.
constexpr FLOAT32 ROMAN_UNITS = 128.0f;
// The Roman font's record: its name, the characters it holds (its glyph
// table has 256 entries, those from this count on are empty), and its top
// and bottom in font units.
struct roman_font_record {
    C_PCHAR name;
    INT32 char_count;
    FLOAT32 top;
    FLOAT32 bottom;
};
constexpr roman_font_record ROMAN_FONT = {"Roman", 128, 119.048f, -33.3333f};
// The Roman font's descent below its baseline, text units.
constexpr FLOAT32 ROMAN_DESCENT = -ROMAN_FONT.bottom / ROMAN_UNITS;

// The display-list base of each font (0: wux, 1: Roman); 0 when not built.
extern INT32 font_list_base[2];
// The Roman font's vertex buffer.
extern UINT32 font_roman_buffer;

// The wux font's advance of a code, in cells (0 for codes above 142).
FLOAT32 wux_advance(UINT8 code);
// Draws the wux glyph of a code at the pen, without moving it.
void wux_glyph_draw(UINT8 code);
void glyph_box();
void glyph_none();

// Builds the 256 display lists of the wux font; gives their base or 0.
INT32 stroke_font_lists_build();
// Converts, numbers and uploads the Roman font, then builds its lists;
// gives their base or 0.
INT32 roman_font_build();
// Only the display lists of the Roman font.
INT32 roman_font_lists_build();
// Both fonts into font_list_base; once, at render start.
void text_fonts_build();
// Forgets the lists and the buffer of a context that is gone (the next
// text_fonts_build makes them again in the current one).
void text_fonts_forget();
// Whether the fonts were built (text_fonts_build ran).
bool text_fonts_built();

// Draws length bytes with the Roman font at the pen, moving the pen (GL and
// its shadow) by each glyph's advance. The way (immediate calls, vertex
// arrays, buffer object) follows the GL layer's switches.
void stroke_text_draw(C_PCHAR text, INT32 length);
// The sum of the Roman advances of length bytes, in text units (after the
// build; font units before).
FLOAT32 roman_text_width(C_PCHAR text, INT32 length);
// The Roman advance of one code.
FLOAT32 roman_advance(UINT8 code);
// The same in text units, before the build as after it.
FLOAT32 roman_advance_units(UINT8 code);
