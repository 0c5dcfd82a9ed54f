#pragma once
// Bitmap display lists of an X core font for the current GL context: the
// glyphs of the text service's font.
#include "base/types.h"

// The font the text service asks for when none is named.
constexpr C_PCHAR SYSTEM_GL_FONT_DEFAULT = "fixed";

// Sizes of a loaded font, in pixels.
struct system_gl_font_metrics {
    INT32 width = 0;    // the widest advance
    INT32 height = 0;   // ascent + descent: one text line
    INT32 ascent = 0;   // above the baseline
    INT32 descent = 0;  // below the baseline
};

// Fills `count` display lists from `list_base` on (reserved by the caller
// with glGenLists) with the bitmaps of the character codes from `first_char`
// on, taken from the X core font named (a font name or an alias such as
// "fixed") on the display of the current GLX context. A code that the font
// lacks and a blank glyph (space) get no list: the caller makes those (a
// move of the raster position by the advance). `advances` (count entries,
// may be null) receives each character's advance; a code the font lacks
// gets the font's default width. `made` (count entries, may be null)
// receives 1 for each code that got its list, 0 for the others. False, nothing
// made and the message in platform_last_error(), when no context is current, the arguments are out of range or the
// font does not load.
bool system_gl_font_lists(C_PCHAR font_name, INT32 first_char, INT32 count, UINT32 list_base,
                          system_gl_font_metrics* metrics, FLOAT32* advances, UINT8* made);
