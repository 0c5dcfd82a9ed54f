#pragma once
// The GL sink of the text service: glyphs from the bitmap display lists of
// an X core font, drawn with a raster position at the pen; colours, the
// list's slider and check box with fixed-function GL. Also the parameter
// list's level of the GL attribute stack (front polygon mode fill, line
// while the wireframe switch is on).
//
// Layout in the model-view space that text_begin finds: y grows upward,
// text line k lies between y = -k h and y = -(k + 1) h (h the font's line
// height), the pen starts at x = 0. The slider lies 33 .. 1 units left of the
// pen, the check box 10 .. 2 units left of it.
// View thread only, with the GL context current.
#include "base/types.h"

class text_sink;

// The global wireframe switch: the GL preferences' line_force (a test may
// point it at a switch of its own); null: off.
extern const bool* text_gl_wireframe;

// Selects the GL sink for the running program: makes the font's display
// lists in the current context (null or "": the default font), puts its
// advances into the text service's advance table and hooks the parameter
// list's attribute-stack level. Without the font it prints its message and
// gives false; the sink is selected all the same and draws nothing.
bool text_gl_start(C_PCHAR font_name = nullptr);
// Releases the display lists, puts the default advance table back, and
// unselects the sink and the list hooks when they are still ours.
void text_gl_stop();

// The GL sink itself.
text_sink* text_gl_sink();
// A font is loaded and the sink draws.
bool text_gl_has_font();
// The loaded font's line height and baseline distance from a line's top, in
// pixels (0 without a font).
FLOAT32 text_gl_line_height();
FLOAT32 text_gl_ascent();

// The parameter list's GL level: opens an attribute-stack level and sets the
// front polygon mode (only when it differs, with its restore recorded); the
// pop closes the level. text_gl_start hooks them to the list.
void text_gl_list_push();
void text_gl_list_pop();
