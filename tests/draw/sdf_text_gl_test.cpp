// Distance-field text drawn for real in a Mesa context under Xvfb: one
// indexed draw per page, index buffers refilled or made again, and a
// distance shader covering pixels inside the text's bounds only.
#include <gtest/gtest.h>

#include <vector>

#include "draw/font_sdf.h"
#include "draw/sdf_text.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"

#include "gol/core/gl_test_context.h"

using qvk::font::c_sdf_font;

namespace {

// Draws distance-field text with real GL calls and checks it by counting glDrawElements, by
// looking at the index buffers and by reading pixels back. The font is built in memory with two
// pages; update turns the text into geometry for each page and returns its bounds, and draw then
// sends the pages that have glyphs. After a change of text the order is: set dirty, update, draw.
// The pixel test brings its own shader program and atlas texture, whose layout must match the
// cells laid out in the font.
constexpr int W = 160, H = 120;

// Letters a..z on page 0, A..Z on page 1: 16 x 16 atlas cells advancing 16;
// size 32.0.
c_sdf_font make_font()
{
    c_sdf_font f;
    f.loaded = true;
    f.size = 32.0f;
    f.height = 20.0f;
    f.space_advance = 8.0f;
    f.pages.resize(2);
    for (auto& p : f.pages) {
        // The 26 cells take 26 * 16 = 416 texels of the 512. The pixel test uploads an atlas of
        // this same 512 x 16 size, so the glyph cells fall where its squares are.
        p.scale_w = 512;
        p.scale_h = 16;
    }
    // Cells lie side by side: 'c' starts at texel 32. The last number before the flag is the page,
    // 0 here and 1 for the capitals.
    for (INT32 c = 'a'; c <= 'z'; c++)
        f.glyphs[c] = {(c - 'a') * 16, 0, 16, 16, 0, 0, 16, 0, false};
    for (INT32 c = 'A'; c <= 'Z'; c++)
        f.glyphs[c] = {(c - 'A') * 16, 0, 16, 16, 0, 0, 16, 1, false};
    return f;
}

GLuint compile(GLenum kind, const char* source)
{
    const GLuint s = qgl::glCreateShader(kind);
    qgl::glShaderSource(s, 1, &source, nullptr);
    qgl::glCompileShader(s);
    GLint ok = 0;
    qgl::glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    // GL never gives a shader the name 0, so it can stand for failure and the caller can assert on
    // it.
    return ok ? s : 0;
}

class SdfTextGl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static Display* keep = XOpenDisplay(nullptr);
        (void)keep;
    }
    gl_test_context ctx{W, H};
};

}  // namespace

TEST_F(SdfTextGl, OneDrawPerPageAndBuffersFollowTheText)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_sdf_font f = make_font();
    c_sdf_text t;
    t.font = &f;
    t.text = "abAB";
    t.update();
    ASSERT_EQ(t.pages.size(), 2u);
    ASSERT_NE(t.pages[0].ibo, nullptr);
    qgl::reset_counts();
    // The counters are global, so they are cleared and switched on around the draw alone; calls
    // made by update do not enter the figure.
    qgl::set_counting(true);
    t.draw();
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(qgl::entry::glDrawElements), 2u);

    // Growing past the index buffer makes it again; shrinking refills it.
    t.text = "abcdefgh";
    // Set by hand after assigning the text, so that update builds the geometry again.
    t.dirty = true;
    t.update();
    // Each glyph is a quad of two triangles, so 8 letters need 8 * 6 = 48 indices.
    EXPECT_EQ(t.pages[0].ibo->count, 48u);
    EXPECT_GE(t.pages[0].ibo->count_allocated, 48u);
    const UINT32 grown_name = t.pages[0].ibo->obj_id;
    t.text = "ab";
    t.dirty = true;
    t.update();
    // Only 2 * 6 = 12 indices are in use now, while the buffer keeps its name and its room for 48.
    EXPECT_EQ(t.pages[0].ibo->count, 12u);
    EXPECT_EQ(t.pages[0].ibo->obj_id, grown_name) << "refilled in place";
    EXPECT_GE(t.pages[0].ibo->count_allocated, 48u);
    qgl::reset_counts();
    qgl::set_counting(true);
    t.draw();
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(qgl::entry::glDrawElements), 1u) << "the second page has no glyph now";

    // Drops the index buffers; a draw after this sends nothing until the next update.
    t.clear_geometry();
    EXPECT_EQ(t.pages[0].ibo, nullptr);
    qgl::reset_counts();
    qgl::set_counting(true);
    t.draw();
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(qgl::entry::glDrawElements), 0u);
}

TEST_F(SdfTextGl, ADistanceShaderCoversPixelsInsideTheBoundsOnly)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Positions go through the built-in matrix, so the projection loaded with glOrtho further down
    // applies to this shader.
    const GLuint vs = compile(GL_VERTEX_SHADER,
                              "#version 120\nattribute vec3 pos; attribute vec2 uv; varying vec2 t;\n"
                              "void main() { t = uv; gl_Position = gl_ModelViewProjectionMatrix * vec4(pos, 1.0); }\n");
    const GLuint fs = compile(GL_FRAGMENT_SHADER,
                              "#version 120\nuniform sampler2D atlas; varying vec2 t;\n"
                              "void main() { float d = texture2D(atlas, t).r; if (d < 0.5) discard;\n"
                              "  gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }\n");
    ASSERT_NE(vs, 0u);
    ASSERT_NE(fs, 0u);
    const GLuint prog = qgl::glCreateProgram();
    qgl::glAttachShader(prog, vs);
    qgl::glAttachShader(prog, fs);
    // Attribute locations take effect at linking, so both are bound before it. The text's draw has
    // to feed positions to 0 and texture coordinates to 1 for anything to appear.
    qgl::glBindAttribLocation(prog, 0, "pos");
    qgl::glBindAttribLocation(prog, 1, "uv");
    qgl::glLinkProgram(prog);
    GLint linked = 0;
    qgl::glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    // The atlas: each 16 x 16 cell holds a distance that is high in its
    // middle 8 x 8 only.
    std::vector<unsigned char> atlas(512 * 16, 0);
    // Texels 4 to 11 of each cell, both ways, get 255 and pass the shader's 0.5 threshold; the
    // rest stay 0 and are discarded.
    for (int y = 4; y < 12; y++)
        for (int x = 0; x < 512; x++)
            if (x % 16 >= 4 && x % 16 < 12)
                atlas[static_cast<size_t>(y) * 512 + x] = 255;
    GLuint tex = 0;
    qgl::glGenTextures(1, &tex);
    qgl::glBindTexture(GL_TEXTURE_2D, tex);
    qgl::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    qgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 512, 16, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, atlas.data());
    // The default minifying filter needs mipmaps, and without them the texture would be incomplete
    // and sample as black. Nearest sampling also keeps the edges of the squares hard.
    qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    c_sdf_font f = make_font();
    c_sdf_text t;
    t.font = &f;
    t.text = "abc";
    const sdf_text_bounds b = t.update();
    ASSERT_LT(b.min_x, b.max_x);

    qgl::glViewport(0, 0, W, H);
    qgl::glClearColor(0, 0, 0, 0);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    // The view is 2 by 1.5 units on 160 x 120 pixels, so a unit is 80 pixels both ways.
    qgl::glOrtho(-1, 1, -0.75, 0.75, -1, 1);
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    // The sampler is never set: after linking it is 0, the texture unit on which the atlas was
    // bound.
    qgl::glUseProgram(prog);
    t.draw();
    qgl::glUseProgram(0);
    qgl::glFinish();
    std::vector<unsigned char> px(static_cast<size_t>(W) * H * 4);
    qgl::glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int inside = 0, outside = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // The background was cleared to black and the shader writes white, so a red byte other
            // than zero marks a covered pixel.
            if (!px[(static_cast<size_t>(y) * W + x) * 4])
                continue;
            // Maps the pixel's centre back through the projection to compare it with the bounds:
            // column 0 gives -1 + 2 * 0.5 / 160 = -0.99375. glReadPixels returns the bottom row
            // first, so y needs no flip.
            const float ox = -1 + 2.0f * (x + 0.5f) / W;
            const float oy = -0.75f + 1.5f * (y + 0.5f) / H;
            const bool in = ox >= b.min_x && ox <= b.max_x && oy >= b.min_y && oy <= b.max_y;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
    // The distance leaves the glyph cells' rims clear: less than the quads.
    const float quad_px = (b.max_x - b.min_x) * W / 2 * (b.max_y - b.min_y) * H / 1.5f;
    // The 8 x 8 middle is a quarter of a 16 x 16 cell; the limit of a half leaves room for
    // rounding at the pixel edges.
    EXPECT_LT(inside, quad_px * 0.5f);
    // The buffers are released while the context is still current, as deleting GL objects
    // requires.
    t.clear_geometry();
    qgl::glDeleteTextures(1, &tex);
    qgl::glDeleteProgram(prog);
}
