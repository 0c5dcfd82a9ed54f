// GL display lists of an X core font's glyphs for the GL text.
// The thread of the current GL context.
#include "platform/gl_font.h"

#include "platform/system_error.h"

// After the system's own headers (X defines short macro names).
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace {

constexpr C_PCHAR FN = "system_gl_font_lists";

// The metrics of a character code of the font; null when the font has no
// glyph for it.
const XCharStruct* char_metrics(const XFontStruct* font, INT32 code)
{
    const UINT32 byte1 = static_cast<UINT32>(code) >> 8;
    const UINT32 byte2 = static_cast<UINT32>(code) & 0xFF;
    if (byte1 < font->min_byte1 || byte1 > font->max_byte1 || byte2 < font->min_char_or_byte2 ||
        byte2 > font->max_char_or_byte2)
        return nullptr;
    if (font->per_char == nullptr)
        return &font->max_bounds;
    const UINT32 columns = font->max_char_or_byte2 - font->min_char_or_byte2 + 1;
    const XCharStruct* c =
        &font->per_char[(byte1 - font->min_byte1) * columns + (byte2 - font->min_char_or_byte2)];
    // A glyph that the font lacks has all its metrics at 0.
    if (c->width == 0 && c->lbearing == 0 && c->rbearing == 0 && c->ascent == 0 && c->descent == 0)
        return nullptr;
    return c;
}

bool has_ink(const XCharStruct* c)
{
    return c != nullptr && c->rbearing > c->lbearing && c->ascent + c->descent > 0;
}

}  // namespace

bool system_gl_font_lists(C_PCHAR font_name, INT32 first_char, INT32 count, UINT32 list_base,
                          system_gl_font_metrics* metrics, FLOAT32* advances, UINT8* made)
{
    if (font_name == nullptr || font_name[0] == 0 || first_char < 0 || count <= 0 || first_char + count > 65536 ||
        list_base == 0) {
        platform_error_set("%s() bad arguments: font %s, characters %d + %d, list base %u", FN,
                    font_name ? font_name : "(null)", first_char, count, list_base);
        return false;
    }
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr || glXGetCurrentContext() == nullptr) {
        platform_error_set("%s() no current GL context for font \"%s\"", FN, font_name);
        return false;
    }
    XFontStruct* font = XLoadQueryFont(display, font_name);
    if (font == nullptr) {
        platform_error_set("%s() X font \"%s\" not found", FN, font_name);
        return false;
    }
    if (made)
        for (INT32 i = 0; i < count; i++)
            made[i] = 0;
    // The lists of the glyphs with ink, run by run. The codes that the font
    // lacks and the blank glyphs (space) get no list here: Mesa fails on an
    // empty bitmap in a display list, and the raster position then does not
    // move; the caller makes those lists.
    for (INT32 i = 0; i < count;) {
        if (!has_ink(char_metrics(font, first_char + i))) {
            i++;
            continue;
        }
        INT32 end = i + 1;
        while (end < count && has_ink(char_metrics(font, first_char + end)))
            end++;
        glXUseXFont(font->fid, first_char + i, end - i, static_cast<int>(list_base) + i);
        if (made)
            for (INT32 j = i; j < end; j++)
                made[j] = 1;
        i = end;
    }

    const XCharStruct* fallback = char_metrics(font, static_cast<INT32>(font->default_char));
    const INT32 default_width = fallback ? fallback->width : font->max_bounds.width;
    if (advances) {
        for (INT32 i = 0; i < count; i++) {
            const XCharStruct* c = char_metrics(font, first_char + i);
            advances[i] = static_cast<FLOAT32>(c ? c->width : default_width);
        }
    }
    if (metrics) {
        metrics->width = font->max_bounds.width;
        metrics->ascent = font->ascent;
        metrics->descent = font->descent;
        metrics->height = font->ascent + font->descent;
    }
    XFreeFont(display, font);
    return true;
}
