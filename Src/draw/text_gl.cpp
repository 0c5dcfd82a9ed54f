// The GL sink of the text service (see text_gl.h): the font's display lists,
// the pen, colours, slider and check box. View thread only.
#include "draw/text_gl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/print.h"
#include "draw/text.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/tex/tex_helpers.h"
#include "object/param_list.h"
#include "platform/gl_font.h"
#include "platform/system_error.h"

const bool* text_gl_wireframe = &GOL::line_force;

namespace {

constexpr INT32 LIST_NB = 256;
// The slider: 32 units wide, starting 33 units left of the pen.
constexpr FLOAT32 SLIDER_WIDTH = 32;
constexpr FLOAT32 SLIDER_OFFSET = -33;
// The check box: 8 units wide, 2 units left of the pen.
constexpr FLOAT32 CHECK_SIZE = 8;
constexpr FLOAT32 CHECK_GAP = 2;

// Parts of the tree and state glyphs 128 .. 142, drawn in a character cell.
enum : UINT32 {
    G_UP = 1,       // vertical line, top to middle
    G_DOWN = 2,     // vertical line, middle to bottom
    G_RIGHT = 4,    // horizontal line, middle to the right edge
    G_BOX = 8,      // square outline around the middle
    G_PLUS = 16,    // "+" inside the square
    G_MINUS = 32,   // "-" inside the square
    G_FILL = 64,    // filled square
    G_DOT = 128,    // small square in the middle
    G_LINE = 256,   // horizontal line across the cell
};
constexpr UINT32 TREE_GLYPHS[15] = {
    G_FILL,                                 // 128 locked
    G_DOT,                                  // 129 state of an `ins` sub-line
    G_UP | G_DOWN | G_RIGHT | G_BOX | G_PLUS,   // 130 node
    G_UP | G_DOWN | G_RIGHT,                // 131 leaf
    G_UP | G_DOWN | G_RIGHT | G_BOX | G_MINUS,  // 132 node, opened
    G_UP | G_RIGHT | G_BOX | G_PLUS,        // 133 node, last
    G_UP | G_RIGHT,                         // 134 leaf, last
    G_UP | G_RIGHT | G_BOX | G_MINUS,       // 135 node, last, opened
    G_LINE,                                 // 136 opened, or links an object
    0,                                      // 137 ordinary state
    G_BOX,                                  // 138 trax
    G_DOT | G_UP,                           // 139 script reference
    0,                                      // 140 blank
    G_BOX | G_PLUS,                         // 141 header
    G_BOX | G_MINUS,                        // 142 header, opened
};

// The current matrix's shadow, kept in step with glTranslatef / glScalef.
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

void matrix_push()
{
    GOL::push_matrix();
    qgl::glPushMatrix();
}

void matrix_pop()
{
    GOL::pop_matrix();
    qgl::glPopMatrix();
}

class text_gl_sink_impl : public text_sink {
public:
    GLuint list_base = 0;
    system_gl_font_metrics metrics;
    bool font = false;
    bool begun = false;
    INT32 line = 0;
    FLOAT32 pen_x = 0;
    FLOAT32 pen_y = 0;  // the baseline, in the line's space

    void begin() override
    {
        if (!font)
            return;
        if (begun) {
            print_error("%s() text output already begun", "text_gl_sink::begin");
            return;
        }
        begun = true;
        matrix_push();
        line = 0;
        line_start();
    }

    void end() override
    {
        if (!begun)
            return;
        begun = false;
        matrix_pop();
    }

    void new_line() override
    {
        if (!begun)
            return;
        line++;
        // Back to the start matrix, then down the lines gone.
        matrix_pop();
        matrix_push();
        const FLOAT32 dy = -static_cast<FLOAT32>(line) * static_cast<FLOAT32>(metrics.height);
        qgl::glTranslatef(0, dy, 0);
        shadow_translate(0, dy);
        line_start();
    }

    void print(C_PCHAR text, INT32 len) override
    {
        if (!begun || text == nullptr || len <= 0)
            return;
        if (GOL::state_cache.list_base != static_cast<GLint>(list_base)) {
            qgl::glListBase(list_base);
            GOL::state_cache.list_base = static_cast<GLint>(list_base);
        }
        // The raster colour is taken here, from the colour set before.
        qgl::glRasterPos2f(pen_x, pen_y);
        qgl::glCallLists(len, GL_UNSIGNED_BYTE, text);
        pen_x += text_width(text, len);
    }

    void pen_move(FLOAT32 dx) override { pen_x += dx; }

    void color(const text_rgba& c) override
    {
        if (!font)
            return;
        qgl::glColor4f(c.r, c.g, c.b, c.a);
        GOL::color_shadow[0] = c.r;
        GOL::color_shadow[1] = c.g;
        GOL::color_shadow[2] = c.b;
        GOL::color_shadow[3] = c.a;
    }

    void slider(FLOAT32 position, INT32 range, bool min_is_bound, bool max_is_bound) override
    {
        if (!begun)
            return;
        (void)range;
        const FLOAT32 h = static_cast<FLOAT32>(metrics.height);
        const FLOAT32 top = -2.0f;
        const FLOAT32 bottom = 2.0f - h;
        const FLOAT32 mid = std::floor(-h / 2);  // the track's pixel row
        const FLOAT32 x0 = pen_x + SLIDER_OFFSET;
        const FLOAT32 x1 = x0 + SLIDER_WIDTH;
        rect(x0, mid, x1, mid + 1);
        // Ticks at the ends that are real bounds.
        if (min_is_bound)
            rect(x0, mid - 2, x0 + 1, mid + 3);
        if (max_is_bound)
            rect(x1 - 1, mid - 2, x1, mid + 3);
        // The knob, a 2-unit bar, kept inside the track.
        FLOAT32 p = position;
        if (!(p >= 0))
            p = 0;
        if (p > 1)
            p = 1;
        const FLOAT32 k = std::min(x0 + p * SLIDER_WIDTH, x1 - 2);
        rect(k, bottom, k + 2, top);
    }

    void check_box(bool value) override
    {
        if (!begun)
            return;
        const FLOAT32 h = static_cast<FLOAT32>(metrics.height);
        const FLOAT32 x1 = pen_x - CHECK_GAP;
        const FLOAT32 x0 = x1 - CHECK_SIZE;
        const FLOAT32 y0 = std::floor(-(h + CHECK_SIZE) / 2);
        const FLOAT32 y1 = y0 + CHECK_SIZE;
        // The frame, then the mark of a true value.
        rect(x0, y0, x1, y0 + 1);
        rect(x0, y1 - 1, x1, y1);
        rect(x0, y0 + 1, x0 + 1, y1 - 1);
        rect(x1 - 1, y0 + 1, x1, y1 - 1);
        if (value)
            rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2);
    }

    void scale(FLOAT32 x, FLOAT32 y) override
    {
        if (!begun)
            return;
        // What follows is scaled around the pen.
        qgl::glTranslatef(pen_x, 0, 0);
        shadow_translate(pen_x, 0);
        qgl::glScalef(x, y, 1);
        shadow_scale(x, y);
        pen_x = 0;
        if (y != 0)
            pen_y /= y;
    }

private:
    void line_start()
    {
        pen_x = 0;
        pen_y = -static_cast<FLOAT32>(metrics.ascent);
    }

    // Filled, counter-clockwise (front-facing with y upward).
    static void rect(FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1)
    {
        qgl::glBegin(GL_QUADS);
        qgl::glVertex2f(x0, y0);
        qgl::glVertex2f(x1, y0);
        qgl::glVertex2f(x1, y1);
        qgl::glVertex2f(x0, y1);
        qgl::glEnd();
    }
};

text_gl_sink_impl sink;

// The bitmap of a tree or state glyph into rows of 4 bytes, bottom row
// first; width at most 32.
void glyph_bitmap(UINT32 parts, INT32 w, INT32 h, std::vector<GLubyte>& bits)
{
    bits.assign(static_cast<size_t>(h) * 4, 0);
    auto set = [&](INT32 x, INT32 y) {  // y from the top
        if (x < 0 || x >= w || y < 0 || y >= h)
            return;
        const INT32 row = h - 1 - y;
        bits[static_cast<size_t>(row * 4 + x / 8)] |= static_cast<GLubyte>(0x80 >> (x % 8));
    };
    const INT32 cx = w / 2;
    const INT32 cy = h / 2;
    const INT32 r = std::max(1, std::min(w, h) / 2 - 1);
    for (INT32 y = 0; y < h; y++) {
        if ((parts & G_UP) && y <= cy && !((parts & G_BOX) && y >= cy - r))
            set(cx, y);
        if ((parts & G_DOWN) && y >= cy && !((parts & G_BOX) && y <= cy + r))
            set(cx, y);
    }
    for (INT32 x = 0; x < w; x++) {
        if ((parts & G_RIGHT) && x >= cx && !((parts & G_BOX) && x <= cx + r))
            set(x, cy);
        if (parts & G_LINE)
            set(x, cy);
    }
    for (INT32 y = cy - r; y <= cy + r; y++)
        for (INT32 x = cx - r; x <= cx + r; x++) {
            const bool edge = y == cy - r || y == cy + r || x == cx - r || x == cx + r;
            if (((parts & G_BOX) && edge) || (parts & G_FILL))
                set(x, y);
            if ((parts & G_PLUS) && !edge && (x == cx || y == cy))
                set(x, y);
            if ((parts & G_MINUS) && !edge && y == cy)
                set(x, y);
            if ((parts & G_DOT) && std::abs(x - cx) <= 1 && std::abs(y - cy) <= 1)
                set(x, y);
        }
}

// Replaces the lists of the glyph codes 128 .. 142, which the font lacks.
void tree_glyph_lists(GLuint base, const system_gl_font_metrics& m, FLOAT32* advances)
{
    const INT32 w = std::clamp(m.width, 1, 32);
    const INT32 h = std::max(1, m.height);
    GLint alignment = 4;
    qgl::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    qgl::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    std::vector<GLubyte> bits;
    for (INT32 i = 0; i < 15; i++) {
        const INT32 code = param_glyph::Locked + i;
        glyph_bitmap(TREE_GLYPHS[i], w, h, bits);
        qgl::glNewList(base + static_cast<GLuint>(code), GL_COMPILE);
        qgl::glBitmap(w, h, 0, static_cast<GLfloat>(m.descent), static_cast<GLfloat>(w), 0, bits.data());
        qgl::glEndList();
        advances[code] = static_cast<FLOAT32>(w);
    }
    qgl::glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// The codes left without a list (blanks, codes the font lacks): a move of
// the raster position by the advance.
void blank_glyph_lists(GLuint base, const FLOAT32* advances, const UINT8* made)
{
    // Not null: Mesa drops a bitmap without data from a display list.
    static const GLubyte none[4] = {0, 0, 0, 0};
    for (INT32 i = 0; i < LIST_NB; i++) {
        if (made[i])
            continue;
        qgl::glNewList(base + static_cast<GLuint>(i), GL_COMPILE);
        qgl::glBitmap(0, 0, 0, 0, advances[i], 0, none);
        qgl::glEndList();
    }
}

void release_lists()
{
    if (sink.list_base != 0) {
        qgl::glDeleteLists(sink.list_base, LIST_NB);
        if (GOL::state_cache.list_base == static_cast<GLint>(sink.list_base))
            GOL::state_cache.list_base = -1;
    }
    sink.list_base = 0;
    sink.font = false;
    sink.begun = false;
    sink.metrics = system_gl_font_metrics();
}

}  // namespace

bool text_gl_start(C_PCHAR font_name)
{
    release_lists();
    text_set_advance_table(nullptr);
    text_set_sink(&sink);
    param_list_gl_push = &text_gl_list_push;
    param_list_gl_pop = &text_gl_list_pop;

    C_PCHAR name = (font_name && font_name[0]) ? font_name : SYSTEM_GL_FONT_DEFAULT;
    const GLuint base = GOL::gen_lists(LIST_NB);
    FLOAT32 advances[LIST_NB];
    UINT8 made[LIST_NB];
    system_gl_font_metrics metrics;
    bool made_lists = base != 0 && system_gl_font_lists(name, 0, LIST_NB, base, &metrics, advances, made);
    if (base != 0 && !made_lists)
        print_error("%s", platform_last_error());
    if (!made_lists || metrics.height <= 0) {
        if (base != 0)
            qgl::glDeleteLists(base, LIST_NB);
        print_error("%s() no font \"%s\" for the GL text: text is not drawn", "text_gl_start", name);
        return false;
    }
    blank_glyph_lists(base, advances, made);
    tree_glyph_lists(base, metrics, advances);
    sink.list_base = base;
    sink.metrics = metrics;
    sink.font = true;
    text_set_advance_table(advances);
    return true;
}

void text_gl_stop()
{
    release_lists();
    text_set_advance_table(nullptr);
    if (text_get_sink() == &sink)
        text_set_sink(nullptr);
    if (param_list_gl_push == &text_gl_list_push)
        param_list_gl_push = nullptr;
    if (param_list_gl_pop == &text_gl_list_pop)
        param_list_gl_pop = nullptr;
}

text_sink* text_gl_sink()
{
    return &sink;
}

bool text_gl_has_font()
{
    return sink.font;
}

FLOAT32 text_gl_line_height()
{
    return static_cast<FLOAT32>(sink.metrics.height);
}

FLOAT32 text_gl_ascent()
{
    return static_cast<FLOAT32>(sink.metrics.ascent);
}

void text_gl_list_push()
{
    GOL::c_attrib_stack::push();
    const GLenum mode = (text_gl_wireframe && *text_gl_wireframe) ? GL_LINE : GL_FILL;
    GOL::state_cache_rec& s = GOL::state_cache;
    if (s.polygon_mode_front == mode)
        return;
    GOL::push_restore_polygon_mode_front_back(s.polygon_mode_front, s.polygon_mode_back);
    qgl::glPolygonMode(GL_FRONT, mode);
    s.polygon_mode_front = mode;
}

void text_gl_list_pop()
{
    GOL::c_attrib_stack::pop();
}
