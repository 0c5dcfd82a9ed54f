// The stroke fonts (font_stroke.h): the wux font's glyphs and advances, the
// Roman font's table taken from GLUT's stroke data, their display lists and
// the Roman font's vertex buffer. View thread only, GL context current.
#include "draw/font_stroke.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/mem.h"
#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"

// Turns line glyphs into GL display lists for two fonts and draws Roman text straight from the
// stroke data. text_fonts_build drives the work: it compiles the wux lists, then has
// roman_font_build number, scale and upload the strokes before the Roman lists are compiled from
// them. The strokes sit in the static object roman, copied from GLUT's table at static
// initialization and scaled in place by the first build. stroke_text_draw does not use the lists;
// it walks the same strokes through the buffer, client arrays or immediate calls. After a context
// is gone, text_fonts_forget must come before the next build.
INT32 font_list_base[2] = {0, 0};
UINT32 font_roman_buffer = 0;

// GLUT's Roman stroke font, as the GLUT library lays it out.
namespace {
// These four structs are read straight out of the library's own data, so member order and types
// must match its layout; a reordered member would compile and then read garbage.
struct glut_vertex {
    float x, y;
};
struct glut_strip {
    int number;
    const glut_vertex* vertices;
};
struct glut_char {
    float right;
    int number;
    const glut_strip* strips;
};
struct glut_font {
    char* name;
    int quantity;
    float height;
    // Indexed by character code; an entry may be null, so readers test both quantity and the
    // pointer.
    const glut_char** characters;
};
}  // namespace
extern "C" glut_font fgStrokeRoman;

namespace {

bool fonts_built = false;

// ---------------------------------------------------------------- wux font

constexpr FLOAT32 Y1 = 1.0f / 3.0f;  // baseline
constexpr FLOAT32 Y2 = 2.0f / 3.0f;  // x-height
// Glyph heights are given in 24ths of the cell: 20 * Y24 is 0.833 and 12 * Y24 would be the
// middle, 0.5.
constexpr FLOAT32 Y24 = 1.0f / 24.0f;

struct wux_advance_row {
    char code;
    FLOAT32 cells;
};
// Holds the exceptions to the default advance of one cell. Despite the name, 'm' and 'w' are wider
// than a cell.
constexpr wux_advance_row WUX_NARROW[] = {
    {' ', 0.8f}, {'!', 0.5f}, {'"', 0.8f}, {'\'', 0.5f}, {'(', 0.7f}, {')', 0.7f}, {',', 0.3f}, {'-', 0.8f},
    {'.', 0.3f}, {':', 0.3f}, {';', 0.3f}, {'=', 0.8f}, {'I', 0.5f}, {'[', 0.7f}, {'\\', 0.8f}, {']', 0.7f},
    {'^', 0.8f}, {'`', 0.5f}, {'c', 0.9f}, {'f', 0.7f}, {'i', 0.5f}, {'j', 0.9f}, {'l', 0.3f}, {'m', 1.4f},
    {'n', 0.8f}, {'r', 0.8f}, {'s', 0.9f}, {'t', 0.7f}, {'u', 0.8f}, {'v', 0.9f}, {'w', 1.5f}, {'y', 0.9f},
    {'{', 0.7f}, {'}', 0.7f}, {'~', 0.8f},
};

// The defaults go in first and the rows then overwrite them, so the order of the two loops
// matters. Control codes and 127 get 0, which also keeps their display lists from moving the pen.
struct wux_advances {
    FLOAT32 cells[WUX_GLYPH_NB];
    wux_advances()
    {
        for (INT32 i = 0; i < WUX_GLYPH_NB; i++)
            cells[i] = (i < 32 || i == 127) ? 0.0f : 1.0f;
        for (const wux_advance_row& r : WUX_NARROW)
            cells[static_cast<UINT8>(r.code)] = r.cells;
    }
};
const wux_advances wux_table;

// Takes x, y pairs for whichever primitive mode is given, not just strips. The i + 1 test drops a
// lone last coordinate instead of reading past the list.
void strip(GLenum mode, std::initializer_list<FLOAT32> xy)
{
    qgl::glBegin(mode);
    const FLOAT32* p = xy.begin();
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        qgl::glVertex2f(p[i], p[i + 1]);
    qgl::glEnd();
}

void box_outline(FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1)
{
    // The corners go round the box, so the loop closes it without crossing lines.
    strip(GL_LINE_LOOP, {x0, y0, x0, y1, x1, y1, x1, y0});
}

// The parts of the tree symbols 130 .. 135.
void tree_box(bool plus, bool below)
{
    box_outline(0, Y1, 0.8f, Y2);
    // Two separate segments: a stem from the cell top down to the box, and a stub to x 1.2. These
    // symbols advance one cell, which is 1.2 text units, so the stub ends exactly where the next
    // glyph starts.
    strip(GL_LINES, {0.4f, 1, 0.4f, Y2, 0.8f, 0.5f, 1.2f, 0.5f});
    if (below)
        strip(GL_LINES, {0.4f, Y1, 0.4f, 0});
    if (plus)
        strip(GL_LINES, {0.2f, 0.5f, 0.6f, 0.5f, 0.4f, 14 * Y24, 0.4f, 10 * Y24});
}

// Codes without a case draw nothing, but 140 still has an advance of one cell, so its list acts as
// a blank.
void symbol_draw(INT32 code)
{
    switch (code) {
    case 128: strip(GL_LINE_LOOP, {0.8f, 20 * Y24, 0, 0.5f, 0.8f, 4 * Y24}); break;
    case 129: strip(GL_LINE_LOOP, {0, 20 * Y24, 0.8f, 0.5f, 0, 4 * Y24}); break;
    case 130: tree_box(true, true); break;
    case 131: strip(GL_LINES, {0.4f, 0, 0.4f, 1, 0.4f, 0.5f, 1.2f, 0.5f}); break;
    case 132: tree_box(false, true); break;
    case 133: tree_box(true, false); break;
    case 134: strip(GL_LINE_STRIP, {0.4f, 1, 0.4f, 0.5f, 1.2f, 0.5f}); break;
    case 135: tree_box(false, false); break;
    case 136: strip(GL_LINES, {0, 0.5f, 1, 0.5f, 0.4f, 0.5f, 0.4f, 0}); break;
    case 137: strip(GL_LINES, {0, 0.5f, 1, 0.5f}); break;
    case 138:
        box_outline(0, 4 * Y24, 0.8f, 20 * Y24);
        strip(GL_LINES, {0.1f, 0.5f, 0.7f, 0.5f});
        break;
    case 139: strip(GL_LINE_LOOP, {0, Y2, 0, Y1, 1.2f, 0.5f}); break;
    case 141:
        box_outline(-0.2f, 0.25f, 1, 0.75f);
        strip(GL_LINES, {1, 0.5f, 1.2f, 0.5f, 0.2f, 0.5f, 0.6f, 0.5f, 0.4f, 0.625f, 0.4f, 0.375f});
        break;
    case 142:
        box_outline(-0.2f, 0.25f, 1, 0.75f);
        strip(GL_LINES, {1, 0.5f, 1.2f, 0.5f});
        break;
    default: break;  // 140 and anything else: nothing
    }
}

// A printable wux glyph without a drawing of its own: the Roman glyph's
// strokes fitted into the wux cell (baseline 1/3, cap height 1, the body
// as wide as the advance less 0.2 cells).
void wux_from_roman(INT32 code)
{
    // wux_table is indexed by the same code further down, so callers must pass a code below
    // WUX_GLYPH_NB; wux_glyph_draw sends only codes below 128 here.
    const glut_char* c = code < fgStrokeRoman.quantity ? fgStrokeRoman.characters[code] : nullptr;
    if (c == nullptr || c->number <= 0)
        return;
    // Find the glyph's horizontal extent first, so its left edge can be put at x 0 whatever side
    // bearing the source has.
    float lo = 1e9f, hi = -1e9f;
    for (int s = 0; s < c->number; s++)
        for (int v = 0; v < c->strips[s].number; v++) {
            lo = std::min(lo, c->strips[s].vertices[v].x);
            hi = std::max(hi, c->strips[s].vertices[v].x);
        }
    // The table's number serves directly as a width in text units, while the list's pen move
    // multiplies it by WUX_CELL. For 'c' with 0.9 cells the body is 0.7 wide and the pen moves
    // 1.08. The floor of 0.1 keeps very narrow glyphs from collapsing.
    const FLOAT32 body = std::max(0.1f, wux_table.cells[code] - 0.2f);
    // When the points share one x, the width is zero: the scale becomes 0 instead of a division by
    // zero, and x0 centres the stroke in the body.
    const FLOAT32 sx = hi > lo ? body / (hi - lo) : 0.0f;
    const FLOAT32 x0 = hi > lo ? 0.0f : body * 0.5f;
    // Maps 0 to the baseline 1/3 and 100 font units to the cell top: 1/3 + 100 * (2/3) / 100 = 1.
    // Negative y falls below the baseline.
    const FLOAT32 sy = Y2 / 100.0f;
    for (int s = 0; s < c->number; s++) {
        qgl::glBegin(GL_LINE_STRIP);
        for (int v = 0; v < c->strips[s].number; v++) {
            const glut_vertex& p = c->strips[s].vertices[v];
            qgl::glVertex2f(x0 + (p.x - lo) * sx, Y1 + p.y * sy);
        }
        qgl::glEnd();
    }
}

// ---------------------------------------------------------------- Roman font

struct roman_stroke {
    std::vector<FLOAT32> points;  // x, y pairs
    // Counted in vertices, not floats, from the start of the shared buffer; -1 until
    // roman_font_build numbers the stroke.
    INT32 first_vertex = -1;
    // Set once a build has scaled the stroke, even if the buffer could not be mapped.
    bool uploaded = false;
    INT32 count() const { return static_cast<INT32>(points.size() / 2); }
};

struct roman_glyph {
    std::vector<roman_stroke> strokes;
    FLOAT32 centre = 0;
    FLOAT32 advance = 0;
    bool converted = false;
    INT32 first_stroke = -1;
    // Both stay null for a glyph of one stroke or when the arrays could not be allocated;
    // stroke_text_draw then loops over the strokes.
    const GLint* firsts = nullptr;  // into the shared arrays
    const GLsizei* counts = nullptr;
};

struct roman_font {
    roman_glyph glyphs[256];
    bool in_text_units = false;  // coordinates already scaled (once per process)
    // One entry a stroke in numbering order, from the memory layer (tag
    // "REALLOC"); kept for the run.
    GLint* firsts = nullptr;
    GLsizei* counts = nullptr;
    roman_font()
    {
        // Codes below 32 and those from char_count on keep no strokes and a zero advance, so they
        // neither draw nor move the pen. The space is set by hand after the loop.
        for (INT32 code = 33; code < ROMAN_FONT.char_count && code < fgStrokeRoman.quantity; code++) {
            const glut_char* c = fgStrokeRoman.characters[code];
            if (c == nullptr)
                continue;
            roman_glyph& g = glyphs[code];
            g.advance = c->right;
            g.centre = c->right * 0.5f;
            for (int s = 0; s < c->number; s++) {
                roman_stroke st;
                for (int v = 0; v < c->strips[s].number; v++) {
                    st.points.push_back(c->strips[s].vertices[v].x);
                    st.points.push_back(c->strips[s].vertices[v].y);
                }
                g.strokes.push_back(std::move(st));
            }
        }
        // The space advances 52.381 units, as wide as the printer's layout
        // expects.
        glyphs[32].advance = 52.381f;
        glyphs[32].centre = 26.1905f;
    }
};
roman_font roman;

// Moves GL's matrix and the shadow copy together, so they stay equal. The shadow is column-major:
// adding dx times the first column to the fourth is what glTranslatef does. With an x scale of 2
// and dx 0.5, m[12] grows by 1.
void pen_move(FLOAT32 dx)
{
    qgl::glTranslatef(dx, 0, 0);
    FLOAT32* m = GOL::matrix_cur;
    for (INT32 r = 0; r < 4; r++)
        m[12 + r] += m[r] * dx;
}

// Reserves a run of 256 consecutive ids, so a list is found as base + code; the builders take 0 as
// failure.
INT32 gen_font_lists()
{
    // A failure is said by the GL layer, once.
    const GLuint base = GOL::gen_lists(STROKE_LIST_NB);
    return static_cast<INT32>(base);
}

}  // namespace

// ---------------------------------------------------------------- wux font

FLOAT32 wux_advance(UINT8 code)
{
    // Codes from 143 up lie beyond the table and must not index it.
    return code < WUX_GLYPH_NB ? wux_table.cells[code] : 0.0f;
}

void glyph_box()
{
    box_outline(0, Y1, 0.8f, 1);
}

void glyph_none() {}

void wux_glyph_draw(UINT8 code)
{
    // This test comes first, so control codes and 127 never reach the table lookups below.
    if (code < 32 || code == 127) {
        glyph_box();
        return;
    }
    switch (code) {
    case ' ':
        glyph_none();
        return;
    case 'A':
        // The sides cross y 2/3 at x 0.2 and 0.6, so the bar ends exactly on them.
        strip(GL_LINES, {0.2f, Y2, 0.6f, Y2});
        strip(GL_LINE_STRIP, {0, Y1, 0.4f, 1, 0.8f, Y1});
        return;
    case '0':
        // The strip closes the outline at its first point and then runs on to the upper right,
        // which adds the slash without a second strip.
        strip(GL_LINE_STRIP, {0.1f, 9 * Y24, 0, 0.5f, 0, 20 * Y24, 0.1f, 23 * Y24, 0.4f, 1, 0.7f, 23 * Y24, 0.8f,
                              20 * Y24, 0.8f, 0.5f, 0.7f, 9 * Y24, 0.4f, Y1, 0.1f, 9 * Y24, 0.7f, 23 * Y24});
        return;
    case '%':
        // Read as pairs: a short tick at the upper left, the diagonal, and a short tick at the
        // lower right.
        strip(GL_LINES, {0, 1, 0, Y2, 0, Y1, 0.8f, 1, 0.8f, Y2, 0.8f, Y1});
        return;
    case 'm':
        strip(GL_LINES, {0, Y2, 0, Y1});
        strip(GL_LINE_STRIP, {0, 0.5f, 0.1f, 15 * Y24, 0.4f, Y2, 0.7f, 15 * Y24, 0.7f, Y1});
        strip(GL_LINE_STRIP, {0.7f, 15 * Y24, 1.0f, Y2, 1.3f, 15 * Y24, 1.4f, 0.5f, 1.4f, Y1});
        return;
    default: break;
    }
    if (code >= 128)
        symbol_draw(code);
    else
        wux_from_roman(code);
}

INT32 stroke_font_lists_build()
{
    const INT32 base = gen_font_lists();
    if (base == 0)
        return 0;
    const GLuint b = static_cast<GLuint>(base);
    // These lists draw the box without a pen move, in step with their advance of 0.
    for (INT32 code = 0; code < 32; code++) {
        qgl::glNewList(b + static_cast<GLuint>(code), GL_COMPILE);
        glyph_box();
        qgl::glEndList();
    }
    for (INT32 code = 32; code < WUX_GLYPH_NB; code++) {
        qgl::glNewList(b + static_cast<GLuint>(code), GL_COMPILE);
        wux_glyph_draw(static_cast<UINT8>(code));
        // Recorded inside the list, so running it moves GL's matrix, by 1.4 * 1.2 = 1.68 for 'm'.
        // GOL::matrix_cur is not changed by this, unlike in pen_move.
        if (wux_table.cells[code] != 0)
            qgl::glTranslatef(WUX_CELL * wux_table.cells[code], 0, 0);
        qgl::glEndList();
    }
    qgl::glNewList(b + WUX_LIST_SLIDER_BACK, GL_COMPILE);
    // The colour is part of the list, so opaque black remains the current colour after it has run.
    qgl::glColor4f(0, 0, 0, 1);
    strip(GL_QUAD_STRIP, {-34, 0.1f, -34, 1, 0, 0.1f, 0, 1});
    qgl::glEndList();
    qgl::glNewList(b + WUX_LIST_CURSOR_BOX, GL_COMPILE);
    strip(GL_LINE_LOOP, {-1, 0.2f, 1, 0.2f, 1, 1, -1, 1});
    qgl::glEndList();
    qgl::glNewList(b + WUX_LIST_CURSOR_TRIANGLE, GL_COMPILE);
    strip(GL_LINE_LOOP, {-1, 0.2f, 1, 0.2f, 0, 1});
    qgl::glEndList();
    qgl::glNewList(b + WUX_LIST_TOGGLE_ON, GL_COMPILE);
    // The on and off shapes mirror each other about x -17, the middle of the 34-unit slider
    // background: the open box reaches right to -13 here and left to -21 in the other.
    strip(GL_LINE_STRIP, {-16.5f, 1, -17.5f, 1, -17.5f, 0.2f, -16.5f, 0.2f});
    strip(GL_LINE_STRIP, {-17, 0.3f, -13, 0.3f, -13, 0.9f, -17, 0.9f});
    qgl::glEndList();
    qgl::glNewList(b + WUX_LIST_TOGGLE_OFF, GL_COMPILE);
    strip(GL_LINE_STRIP, {-17.5f, 0.2f, -16.5f, 0.2f, -16.5f, 1, -17.5f, 1});
    strip(GL_LINE_STRIP, {-17, 0.3f, -21, 0.3f, -21, 0.9f, -17, 0.9f});
    qgl::glEndList();
    return base;
}

// ---------------------------------------------------------------- Roman font

INT32 roman_font_lists_build()
{
    const INT32 base = gen_font_lists();
    font_list_base[1] = base;
    if (base == 0)
        return 0;
    // Empty glyphs get a list too, so base + code is valid for each byte value. The space's list
    // holds just its translation.
    for (INT32 code = 0; code < STROKE_LIST_NB; code++) {
        const roman_glyph& g = roman.glyphs[code];
        qgl::glNewList(static_cast<GLuint>(base + code), GL_COMPILE);
        for (const roman_stroke& s : g.strokes) {
            qgl::glBegin(GL_LINE_STRIP);
            for (size_t i = 0; i + 1 < s.points.size(); i += 2)
                qgl::glVertex2f(s.points[i], s.points[i + 1]);
            qgl::glEnd();
        }
        if (g.advance != 0)
            qgl::glTranslatef(g.advance, 0, 0);
        qgl::glEndList();
    }
    return base;
}

// The order matters: strokes are numbered before the buffer is sized, scaled before they are
// copied, and the lists come last because they compile the scaled points.
INT32 roman_font_build()
{
    // Reset and numbering.
    for (roman_glyph& g : roman.glyphs) {
        // Every stroke is numbered again: a build in a new context fills a
        // new buffer.
        for (roman_stroke& s : g.strokes) {
            s.first_vertex = -1;
            s.uploaded = false;
        }
        g.first_stroke = -1;
        g.converted = false;
    }
    INT32 strokes = 0, vertices = 0;
    for (roman_glyph& g : roman.glyphs) {
        if (g.strokes.empty() || g.first_stroke != -1)
            continue;
        // Strokes and vertices are numbered in one run across the glyphs. If the first glyph has
        // strokes of 5 and 3 points, they start at vertices 0 and 5, and the next glyph starts at
        // stroke 2, vertex 8.
        g.first_stroke = strokes;
        strokes += static_cast<INT32>(g.strokes.size());
        for (roman_stroke& s : g.strokes)
            if (s.first_vertex == -1) {
                s.first_vertex = vertices;
                vertices += s.count();
            }
    }
    {
        const UINT64 n = static_cast<UINT64>(strokes);
        // The blocks may move when reallocated, so the glyphs' pointers into them are set afresh
        // in the conversion loop below.
        void* f = mem::realloc(roman.firsts, sizeof(GLint) * n, "REALLOC");
        void* c = mem::realloc(roman.counts, sizeof(GLsizei) * n, "REALLOC");
        if (f == nullptr || c == nullptr) {
            // Refused (the memory layer reports it): glyphs of several
            // strokes are then drawn stroke by stroke.
            mem::free(f != nullptr ? f : roman.firsts, "roman_font_build");
            // Whichever block is still held, new or old, is released, so one array is never kept
            // without the other.
            mem::free(c != nullptr ? c : roman.counts, "roman_font_build");
            f = c = nullptr;
        }
        roman.firsts = static_cast<GLint*>(f);
        roman.counts = static_cast<GLsizei*>(c);
    }

    if (font_roman_buffer != 0)
        debug_break("ask to generate a buffer id from a non zero value");
    else {
        // A failure is said by the GL layer, once.
        GLuint name = 0;
        // If this leaves the name at 0, the upload is skipped and text is drawn from the points in
        // memory.
        GOL::gen_buffer(&name);
        font_roman_buffer = name;
    }
    FLOAT32* mapped = nullptr;
    if (font_roman_buffer != 0) {
        qgl::glBindBuffer(GL_ARRAY_BUFFER, font_roman_buffer);
        // Eight bytes a vertex, for two floats. The null pointer only reserves the storage, which
        // is filled through the mapping.
        qgl::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices) * 8, nullptr, GL_STATIC_DRAW);
        mapped = static_cast<FLOAT32*>(qgl::glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
        if (mapped == nullptr)
            print_error("%s() the font's vertex buffer could not be mapped", "roman_font_build");
    }
    // A later build (a new context) uploads again but never scales twice.
    const FLOAT32 k = roman.in_text_units ? 1.0f : 1.0f / ROMAN_UNITS;
    roman.in_text_units = true;
    for (roman_glyph& g : roman.glyphs) {
        if (g.converted)
            continue;
        g.centre *= k;
        g.advance *= k;
        g.converted = true;
        g.firsts = nullptr;
        g.counts = nullptr;
        if (g.strokes.size() > 1 && roman.firsts != nullptr && roman.counts != nullptr) {
            g.firsts = roman.firsts + g.first_stroke;
            g.counts = roman.counts + g.first_stroke;
            for (size_t j = 0; j < g.strokes.size(); j++) {
                roman.firsts[static_cast<size_t>(g.first_stroke) + j] = g.strokes[j].first_vertex;
                roman.counts[static_cast<size_t>(g.first_stroke) + j] = g.strokes[j].count();
            }
        }
        for (roman_stroke& s : g.strokes) {
            if (s.uploaded)
                continue;
            for (FLOAT32& v : s.points)
                v *= k;
            s.uploaded = true;
            // mapped counts floats, hence the factor 2: a stroke starting at vertex 5 is copied to
            // float 10.
            if (mapped)
                std::memcpy(mapped + 2 * s.first_vertex, s.points.data(), s.points.size() * sizeof(FLOAT32));
        }
    }
    if (font_roman_buffer != 0) {
        if (mapped)
            qgl::glUnmapBuffer(GL_ARRAY_BUFFER);
        // With a buffer still bound, later glVertexPointer calls would take memory addresses as
        // offsets into it.
        qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    return roman_font_lists_build();
}

void text_fonts_build()
{
    // Records that a build was attempted; it stays true even if both list bases come back 0.
    fonts_built = true;
    font_list_base[0] = stroke_font_lists_build();
    font_list_base[1] = roman_font_build();
}

void text_fonts_forget()
{
    // No GL object is deleted, since the names died with their context. The strokes keep their
    // scaling, and the zero buffer name lets the next build generate a new one.
    font_list_base[0] = 0;
    font_list_base[1] = 0;
    font_roman_buffer = 0;
    fonts_built = false;
}

bool text_fonts_built()
{
    return fonts_built;
}

FLOAT32 roman_advance(UINT8 code)
{
    return roman.glyphs[code].advance;
}

FLOAT32 roman_advance_units(UINT8 code)
{
    // Gives the same value on both sides of the build: the space is 52.381 / 128, about 0.409,
    // either way.
    const FLOAT32 a = roman.glyphs[code].advance;
    return roman.in_text_units ? a : a / ROMAN_UNITS;
}

FLOAT32 roman_text_width(C_PCHAR text, INT32 length)
{
    FLOAT32 w = 0;
    // The cast keeps bytes above 127 from becoming negative indices where char is signed. A zero
    // byte does not end the text; length alone does.
    for (INT32 i = 0; text && i < length; i++)
        w += roman.glyphs[static_cast<UINT8>(text[i])].advance;
    return w;
}

void stroke_text_draw(C_PCHAR text, INT32 length)
{
    if (text == nullptr || length <= 0)
        return;
    // The buffer is a refinement of the array path: without vertex_call_avoid it is not used, even
    // if it exists. Both paths count on the vertex array being enabled already.
    const bool arrays = GOL::vertex_call_avoid;
    const bool buffer = arrays && GOL::VBO_allow && font_roman_buffer != 0;
    if (buffer) {
        qgl::glBindBuffer(GL_ARRAY_BUFFER, font_roman_buffer);
        // With the buffer bound, the null pointer means offset 0, so the strokes' first_vertex
        // values index it directly.
        qgl::glVertexPointer(2, GL_FLOAT, 0, nullptr);
    }
    for (INT32 i = 0; i < length; i++) {
        const roman_glyph& g = roman.glyphs[static_cast<UINT8>(text[i])];
        if (buffer) {
            if (g.strokes.size() > 1 && g.firsts)
                qgl::glMultiDrawArrays(GL_LINE_STRIP, g.firsts, g.counts, static_cast<GLsizei>(g.strokes.size()));
            else
                for (const roman_stroke& st : g.strokes)
                    qgl::glDrawArrays(GL_LINE_STRIP, st.first_vertex, st.count());
        } else if (arrays) {
            for (const roman_stroke& s : g.strokes) {
                // Here the pointer is a memory address, which requires that no array buffer is
                // bound.
                qgl::glVertexPointer(2, GL_FLOAT, 0, s.points.data());
                qgl::glDrawArrays(GL_LINE_STRIP, 0, s.count());
            }
        } else {
            for (const roman_stroke& s : g.strokes) {
                qgl::glBegin(GL_LINE_STRIP);
                for (size_t p = 0; p + 1 < s.points.size(); p += 2)
                    qgl::glVertex2f(s.points[p], s.points[p + 1]);
                qgl::glEnd();
            }
        }
        // Strokes are stored relative to their glyph's origin, so the pen must move before the
        // next one is drawn.
        if (g.advance != 0)
            pen_move(g.advance);
    }
    if (buffer)
        qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
}
