// The texture tables as the program starts them: the 1D table's start-up
// step, and images defined into 2D slots after the frame start refreshed
// the tables' filter state from the GL preferences (full mipmap chain with
// the mipmap preference, level 0 only while a force preference is on). On
// Mesa's software renderer.
#include <gtest/gtest.h>

#include <vector>

#include "gol/tex/texture.h"
#include "app/fbo_test_env.h"

namespace {

using TexStartTest = fbo_module_test;

// Width of a level of the bound 2D texture (0 when the level is not defined).
GLint level_width(GLint level)
{
    GLint width = 0;
    qgl::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    return width;
}

}  // namespace

TEST_F(TexStartTest, OneDimensionTableWrapsAround)
{
    FBO_GL_OR_SKIP();
    GOL::tex_1d_alloc();
    EXPECT_EQ(c_tex1d_base::count, GOL::TEX_1D_COUNT);
    GLint wrap = 0;
    qgl::glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    EXPECT_EQ(qgl::glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]) << "the unit reset ends on unit 0";
}

TEST_F(TexStartTest, ImageMipmapsFollowThePreferences)
{
    FBO_GL_OR_SKIP();
    ASSERT_TRUE(GOL::fbo_can) << "mipmap generation comes with frame buffer objects";
    struct {
        bool generate;
        bool force_nearest;
        bool force_linear;
        GLint last_level_width;  // width of level 6 of a 64 x 64 image
    } cases[] = {
        {true, false, false, 1},
        {true, true, false, 0},
        {true, false, true, 0},
        {false, false, false, 0},
    };
    const bool saved[3] = {GOL::texture_2d_mipmap_generate, GOL::texture_2d_force_nearest,
                           GOL::texture_2d_force_linear};
    std::vector<UINT8> pixels(64 * 64 * 4, 200);
    INT32 slot = 1;
    for (const auto& c : cases) {
        GOL::texture_2d_mipmap_generate = c.generate;
        GOL::texture_2d_force_nearest = c.force_nearest;
        GOL::texture_2d_force_linear = c.force_linear;
        GOL::tex_filter_state_refresh();  // the frame start's step
        c_tex2d::bind_slot(slot);
        c_tex2d::set_image(64, 64, 4, GL_RGBA, pixels.data(), false, GL_UNSIGNED_BYTE);
        EXPECT_EQ(level_width(0), 64);
        EXPECT_EQ(level_width(1), c.last_level_width ? 32 : 0)
            << c.generate << c.force_nearest << c.force_linear;
        EXPECT_EQ(level_width(6), c.last_level_width) << c.generate << c.force_nearest << c.force_linear;
        slot++;
    }
    EXPECT_EQ(qgl::glGetError(), (GLenum)GL_NO_ERROR);
    GOL::texture_2d_mipmap_generate = saved[0];
    GOL::texture_2d_force_nearest = saved[1];
    GOL::texture_2d_force_linear = saved[2];
}
