// The clear-screen module's draw with a GL context: the GL layer's state
// that the trail leaves behind.
#include <gtest/gtest.h>

#include "bdd/gl/bdd_clear_screen.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

class ClearScreenDraw : public object_model_test {
protected:
    void TearDown() override
    {
        GOL::forget_blend_func();
        object_model_test::TearDown();
    }
};

// The trail sets its blend function through the GL layer's shadow: after it,
// the shadow names the pair GL has, so a module that asks again for the pair
// it had before the trail (an additive mapping) gets it.
TEST_F(ClearScreenDraw, TrailLeavesTheBlendFunctionShadowTrue)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_clear_screen m;
    m.color = false;
    m.update();
    ASSERT_FALSE(m.clear_color_now);
    GOL::forget_blend_func();
    GOL::set_blend_func(GL_SRC_ALPHA, GL_ONE);
    m.draw();
    GLint src = 0, dst = 0;
    qgl::glGetIntegerv(GL_BLEND_SRC, &src);
    qgl::glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(static_cast<GLenum>(src), GOL::state_cache.blend_src);
    EXPECT_EQ(static_cast<GLenum>(dst), GOL::state_cache.blend_dst);
    GOL::set_blend_func(GL_SRC_ALPHA, GL_ONE);
    qgl::glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(dst, GL_ONE);
}

}  // namespace
