// The rendering side of the script table gol: quad corners set by a script
// on the real mapping node reach a textured rectangle (read back), the
// resets act on the current and default mapping nodes and the texture
// matrix, and the colours go through the global colour modifier.
#include <string>

#include "base/print_probe.h"
#include "lua/lua_fixture.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "lua/lua_draw.h"
#include "lua/lua_gol.h"
#include "lua/lua_register.h"
#include "render/color.h"
#include "render/frame_pass.h"
#include "render/lua_gol_render.h"
#include "draw/draw_context.h"
#include "render/map.h"
#include "render/map_current.h"
#include "render/render_state_helpers.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

class lua_gol_render_test : public lua_test {
protected:
    void SetUp() override
    {
        lua_gol_plug();
        lua_draw_plug();
        lua_gol_render_plug();
        lua_test::SetUp();
        render_node_ptrs(render_node_kind::map) = {};
        saved_avoid = GOL::vertex_call_avoid;
    }
    void TearDown() override
    {
        render_node_ptrs(render_node_kind::map) = {};
        texture_matrix_changed = false;
        GOL::vertex_call_avoid = saved_avoid;
        GOL::state_cache = GOL::state_cache_rec();
        lua_test::TearDown();
        lua_registrar_set("gol", nullptr);
        lua_registrar_set("fbo", nullptr);
        lua_registrar_set("draw", nullptr);
    }
    bool saved_avoid = true;
};

// Pixel (x, y) of the 64 x 64 window as 0xRRGGBB.
unsigned pixel(int x, int y)
{
    unsigned char rgba[4] = {};
    qgl::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return (unsigned(rgba[0]) << 16) | (unsigned(rgba[1]) << 8) | rgba[2];
}

TEST_F(lua_gol_render_test, QuadCornersShowTheTexturesMiddleUpright)
{
    gl_test_context ctx(64, 64);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_map map;
    map.tex_flip_uv = false;
    render_node_ptrs(render_node_kind::map).current = &map;

    // 4 x 4 texels, grey around four colours: red and green in the lower
    // middle row, blue and white above them (row 0 is the bottom).
    constexpr unsigned GREY = 0x808080, RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;
    unsigned texels[4][4] = {{GREY, GREY, GREY, GREY},
                             {GREY, RED, GREEN, GREY},
                             {GREY, BLUE, WHITE, GREY},
                             {GREY, GREY, GREY, GREY}};
    unsigned char bytes[4 * 4 * 3];
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 4; column++)
            for (int c = 0; c < 3; c++)
                bytes[(row * 4 + column) * 3 + c] = static_cast<unsigned char>(texels[row][column] >> (16 - 8 * c));
    GLuint texture = 0;
    qgl::glGenTextures(1, &texture);
    qgl::glActiveTexture(GL_TEXTURE0);
    qgl::glBindTexture(GL_TEXTURE_2D, texture);
    qgl::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    qgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, bytes);
    qgl::glEnable(GL_TEXTURE_2D);
    qgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    qgl::glViewport(0, 0, 64, 64);
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    qgl::glDisable(GL_DEPTH_TEST);
    qgl::glDisable(GL_CULL_FACE);
    GOL::vertex_call_avoid = false;
    ASSERT_EQ(lua_run(L, "gol.set_tex_unit_cur(0) gol.set_magnification_nearest() gol.set_minification_nearest() "
                         "gol.set_quad_uv(0.25, 0.25, 0.75, 0.75) qvk.draw_rect_uv_axe_z(0, 0, 0, 2, 2)"),
              "");
    qgl::glFinish();
    // Each quarter of the window shows one texel of the middle, upright.
    EXPECT_EQ(pixel(2, 2), RED);
    EXPECT_EQ(pixel(16, 16), RED);
    EXPECT_EQ(pixel(48, 16), GREEN);
    EXPECT_EQ(pixel(16, 48), BLUE);
    EXPECT_EQ(pixel(61, 61), WHITE);

    // The node's next update asks for its own corners again: the whole
    // texture, grey at the rim.
    map.quad_rebuild = true;
    ASSERT_EQ(lua_run(L, "qvk.draw_rect_uv_axe_z(0, 0, 0, 2, 2)"), "");
    qgl::glFinish();
    EXPECT_EQ(pixel(2, 2), GREY);
    EXPECT_EQ(pixel(24, 24), RED);
    qgl::glDisable(GL_TEXTURE_2D);
    qgl::glDeleteTextures(1, &texture);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The box corners the drawing reads: the current node's 3D table, rebuilt
// from its range when its update marked it changed, none without a node.
TEST_F(lua_gol_render_test, BoxCornersAreTheCurrentNodesTable)
{
    FLOAT32 out[24];
    ASSERT_NE(draw_context.box_corners, nullptr);
    EXPECT_FALSE(draw_context.box_corners(out));
    c_map map;
    render_node_ptrs(render_node_kind::map).current = &map;
    for (int a = 0; a < 3; a++) {
        map.range_start[a] = 0.25f * static_cast<FLOAT32>(a);
        map.range_end[a] = 1 + static_cast<FLOAT32>(a);
    }
    map.box_rebuild = true;
    ASSERT_TRUE(draw_context.box_corners(out));
    EXPECT_FALSE(map.box_rebuild);
    // c0 (+,+,+) and c6 (-,-,-).
    const FLOAT32 c0[3] = {1, 2, 3}, c6[3] = {0, 0.25f, 0.5f};
    for (int a = 0; a < 3; a++) {
        EXPECT_EQ(out[a], c0[a]) << a;
        EXPECT_EQ(out[18 + a], c6[a]) << a;
    }
    // Unchanged since: the table stands as it is.
    map.range_end[0] = 9;
    ASSERT_TRUE(draw_context.box_corners(out));
    EXPECT_EQ(out[0], 1);
}

// The quad corners the drawing reads: rebuilt from the current node's
// coordinate range when its update raised the mark (which the read clears),
// in the node's flip order; a script's corners stand until then.
TEST_F(lua_gol_render_test, QuadCornersAreRebuiltFromTheCurrentNodesRange)
{
    struct quad_case {
        bool flip;
        FLOAT32 want[8];
    };
    // The range u -0.125 .. 0.875, v 0.5 .. 2.
    const quad_case cases[] = {
        {false, {-0.125f, 2, -0.125f, 0.5f, 0.875f, 2, 0.875f, 0.5f}},
        {true, {-0.125f, 0.5f, 0.875f, 0.5f, -0.125f, 2, 0.875f, 2}},
    };
    FLOAT32 out[8];
    ASSERT_NE(draw_context.quad_corners, nullptr);
    EXPECT_FALSE(draw_context.quad_corners(out));
    for (const quad_case& c : cases) {
        c_map map;
        map.tex_flip_uv = c.flip;
        render_node_ptrs(render_node_kind::map).current = &map;
        map.range_start[0] = -0.125f, map.range_start[1] = 0.5f;
        map.range_end[0] = 0.875f, map.range_end[1] = 2;
        map.quad_rebuild = true;
        draw_corners_current(out);
        EXPECT_FALSE(map.quad_rebuild) << "flip " << c.flip;
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(out[i], c.want[i]) << "flip " << c.flip << " value " << i;
        // Corners set since stand until the next rebuild mark.
        map.reset_corners();
        map.range_end[0] = 9;
        draw_corners_current(out);
        EXPECT_EQ(out[0], 0.0f) << "flip " << c.flip;
        render_node_ptrs(render_node_kind::map) = {};
    }
}

// A script's corners as the current mapping places them: a rectangle as the
// corners of a box, four pairs in the mapping's order, u and v swapped by its
// flip.
TEST_F(lua_gol_render_test, ScriptCornersArePlacedByTheMapping)
{
    c_map map;
    render_node_ptrs(render_node_kind::map).current = &map;
    struct corner_case {
        const char* code;
        bool flip;
        FLOAT32 k[8];
    };
    const corner_case cases[] = {
        {"gol.set_quad_uv()", false, {0, 1, 0, 0, 1, 1, 1, 0}},
        {"gol.set_quad_uv()", true, {0, 0, 1, 0, 0, 1, 1, 1}},
        {"gol.set_quad_uv(0.25, 0.25, 0.75, 0.75)", false, {0.25f, 0.75f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.25f}},
        {"gol.set_quad_uv(1, 2, 3, 4)", true, {1, 2, 3, 2, 1, 4, 3, 4}},
        {"gol.set_quad_uv(1, 2, 3, 4, 5, 6, 7, 8)", false, {3, 4, 1, 2, 7, 8, 5, 6}},
        {"gol.set_quad_uv(1, 2, 3, 4, 5, 6, 7, '8')", true, {4, 3, 2, 1, 8, 7, 6, 5}},
        {"gol.set_quad_uv(nil, 2, {}, 4)", false, {0, 4, 0, 2, 0, 4, 0, 2}},
    };
    for (const corner_case& c : cases) {
        map.tex_flip_uv = c.flip;
        map.quad_rebuild = true;
        ASSERT_EQ(lua_run(L, c.code), "") << c.code;
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(map.quad_corners[i], c.k[i]) << c.code << " flip " << c.flip << " value " << i;
        EXPECT_FALSE(map.quad_rebuild) << c.code;
    }
}

TEST_F(lua_gol_render_test, ResetsActOnTheMappingNodes)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_map fallback, other;
    render_node_ptrs(render_node_kind::map).fallback = &fallback;
    render_node_ptrs(render_node_kind::map).current = &other;
    other.tex_flip_uv = true;
    ASSERT_EQ(lua_run(L, "gol.set_quad_uv(1, 2, 3, 4)"), "");
    const FLOAT32 flipped[8] = {1, 2, 3, 2, 1, 4, 3, 4};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(other.quad_corners[i], flipped[i]) << i;
    EXPECT_FALSE(other.quad_rebuild);

    // reset: the current node's corners back to the unit square, flip kept.
    other.box_rebuild = true;
    ASSERT_EQ(lua_run(L, "gol.reset()"), "");
    const FLOAT32 unit_flipped[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(other.quad_corners[i], unit_flipped[i]) << i;
    EXPECT_FALSE(other.box_rebuild);
    EXPECT_EQ(c_map::cur(), &other);

    // set_default: the default node current, its corners reset, the texture
    // matrix back to the identity.
    fallback.quad_rebuild = true;
    texture_matrix_changed = true;
    ASSERT_EQ(lua_run(L, "gol.set_matrix_texture() gol.translate(0.5, 0, 0) gol.set_matrix_modelview() "
                         "gol.set_default()"),
              "");
    EXPECT_EQ(c_map::cur(), &fallback);
    EXPECT_EQ(map_current(), &fallback.settings);
    EXPECT_FALSE(fallback.quad_rebuild);
    EXPECT_EQ(fallback.quad_corners[1], 1.0f);
    EXPECT_FALSE(texture_matrix_changed);
    FLOAT32 texture_matrix[16];
    qgl::glGetFloatv(GL_TEXTURE_MATRIX, texture_matrix);
    EXPECT_EQ(texture_matrix[12], 0.0f);

    // Colours through the global modifier while it is active.
    c_color_mod modifier;
    c_color_mod::instance = &modifier;
    modifier.active = true;
    for (int i = 0; i < 4; i++) {
        modifier.scale[i] = 0.5f;
        modifier.bias[i] = 0;
    }
    ASSERT_EQ(lua_run(L, "gol.color_white()"), "");
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(GOL::color_shadow[i], 0.5f) << i;
    ASSERT_EQ(lua_run(L, "gol.color_direct(1, 1, 1, 1)"), "");
    EXPECT_EQ(GOL::color_shadow[0], 1.0f);
    c_color_mod::instance = nullptr;
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
