// The state switches of the GL layer: a setter sends GL only when its
// shadow differs, records the value it replaced on the open attribute level
// and the pop puts it back; depth writes need depth_allow; the wire-frame
// switch forces lines; every texture unit can be switched off. Read back
// from Mesa's software renderer, calls counted through the dispatch table.
#include <gtest/gtest.h>

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_state.h"
#include "gol/core/gl_counting.h"
#include "gol/core/gol_texture.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

using qgl::entry;

// Each test gets its own context. As a member it is created before SetUp() and destroyed after
// TearDown(), so the pops in TearDown() can still send their GL calls.
class GolState : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_depth_allow = GOL::depth_allow;
        saved_line_force = GOL::line_force;
        GOL::error_check = false;
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test with its level still open. The index is below 0 once no
        // level is left. The pops come before the shadow record is replaced, since they write old
        // values back into it.
        while (GOL::c_attrib_stack::get_level_index() >= 0)
            GOL::c_attrib_stack::pop();
        GOL::depth_allow = saved_depth_allow;
        GOL::line_force = saved_line_force;
        GOL::state_cache = GOL::state_cache_rec();
    }
    // Shadows and GL brought to the same values.
    void start()
    {
        GOL::state_cache = GOL::state_cache_rec();
        GOL::reset_state();
        // The reset turns culling on; the tests want it off. From here on GL and shadow are set in
        // pairs: if only one side changed, a setter would compare with a wrong shadow and drop a
        // needed call or send a useless one.
        qgl::glDisable(GL_CULL_FACE);
        GOL::state_cache.cull_face = false;
        qgl::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        GOL::state_cache.polygon_mode_front = GOL::state_cache.polygon_mode_back = GL_FILL;
        qgl::glFrontFace(GL_CCW);
        GOL::state_cache.front_face = GL_CCW;
    }
    static bool on(GLenum cap) { return qgl::glIsEnabled(cap) == GL_TRUE; }
    gl_test_context ctx;
    bool saved_depth_allow = true, saved_line_force = false;
};

// Pairs the layer's switch with its GL capability, so that each result can be checked on both
// sides, shadow and GL.
struct switch_case {
    GOL::state_switch which;
    GLenum cap;
};
const switch_case switch_cases[] = {
    {GOL::SWITCH_BLEND, GL_BLEND},           {GOL::SWITCH_DEPTH_TEST, GL_DEPTH_TEST},
    {GOL::SWITCH_ALPHA_TEST, GL_ALPHA_TEST}, {GOL::SWITCH_SCISSOR_TEST, GL_SCISSOR_TEST},
    {GOL::SWITCH_CULL_FACE, GL_CULL_FACE},   {GOL::SWITCH_COLOR_LOGIC_OP, GL_COLOR_LOGIC_OP},
};

TEST_F(GolState, SwitchesSendOnlyChangesAndComeBackOnPop)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start();
    for (const switch_case& c : switch_cases) {
        SCOPED_TRACE(static_cast<int>(c.which));
        const bool before = GOL::get_switch(c.which);
        // The count below means something only if shadow and GL agree at the start.
        ASSERT_EQ(on(c.cap), before);
        GOL::c_attrib_stack::push();
        {
            // Enable and disable are added up because the direction depends on the value before.
            // Two requests, one call: the second finds the shadow already changed.
            gl_counting_scope calls;
            GOL::set_switch(c.which, !before);
            GOL::set_switch(c.which, !before);  // already so: nothing sent
            EXPECT_EQ(calls(entry::glEnable) + calls(entry::glDisable), 1u);
        }
        EXPECT_EQ(on(c.cap), !before);
        EXPECT_EQ(GOL::get_switch(c.which), !before);
        GOL::c_attrib_stack::pop();
        EXPECT_EQ(on(c.cap), before);
        EXPECT_EQ(GOL::get_switch(c.which), before);
    }
    // Outside a level nothing is recorded: the change stays.
    GOL::set_switch(GOL::SWITCH_SCISSOR_TEST, true);
    EXPECT_TRUE(on(GL_SCISSOR_TEST));
    // SWITCH_NB is none of the switches in the table; asking for it has to be answered with false.
    EXPECT_FALSE(GOL::get_switch(GOL::SWITCH_NB));
}

TEST_F(GolState, MasksFaceAndPolygonModeComeBackOnPop)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start();
    // One level takes four changes of different kinds, and a single pop has to undo them all.
    GOL::c_attrib_stack::push();
    GOL::set_color_mask(true, false, true, false);
    GOL::set_depth_write(false);
    GOL::set_front_face(GL_CW);
    GOL::set_polygon_mode_front(GL_LINE);
    GLboolean mask[4];
    qgl::glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_EQ(mask[2], GL_TRUE);
    GLboolean depth = GL_TRUE;
    qgl::glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
    EXPECT_EQ(depth, GL_FALSE);
    GLint face = 0, modes[2] = {0, 0};
    qgl::glGetIntegerv(GL_FRONT_FACE, &face);
    qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(face, GL_CW);
    EXPECT_EQ(modes[0], GL_LINE);
    // Only the front mode was set, so the back mode has to stay filled.
    EXPECT_EQ(modes[1], GL_FILL);
    GOL::c_attrib_stack::pop();
    qgl::glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(mask[i], GL_TRUE) << i;
    qgl::glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
    EXPECT_EQ(depth, GL_TRUE);
    qgl::glGetIntegerv(GL_FRONT_FACE, &face);
    qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(face, GL_CCW);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(GOL::c_attrib_stack::get_level_count(), 0);
}

TEST_F(GolState, DepthWritesNeedDepthAllowAndLinesWinUnderTheWireFrameSwitch)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start();
    // Brings the shadow to false, so that the request for true below is a real change and would be
    // sent if depth_allow did not stop it.
    GOL::set_depth_write(false);
    GOL::depth_allow = false;
    GOL::set_depth_write(true);
    GLboolean depth = GL_TRUE;
    qgl::glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
    EXPECT_EQ(depth, GL_FALSE);
    // The refused request must not reach the shadow either. Were it true now, the same call after
    // depth_allow is back on would look unnecessary, and depth writes would stay off in GL.
    EXPECT_FALSE(GOL::state_cache.depth_mask);
    GOL::depth_allow = true;
    GOL::set_depth_write(true);
    qgl::glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
    EXPECT_EQ(depth, GL_TRUE);

    // Under the switch a request for filled polygons or points has to end as lines; the mode is
    // read back after both.
    GOL::line_force = true;
    GOL::set_polygon_mode_front(GL_FILL);
    GOL::set_polygon_mode_front(GL_POINT);
    GLint modes[2] = {0, 0};
    qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
}

TEST_F(GolState, TextureUnitsOff)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start();
    GOL::texture_units_number();
    GOL::texture_unit_cur = &GOL::texture_unit_states[0];
    GLint units = 0;
    qgl::glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    const INT32 saved_used = GOL::texture_unit_nb_used, saved_max = GOL::texture_sampler_nb_max;
    // At most four units, fewer if GL has fewer: 8 offered gives 4, 2 gives 2. The assertion below
    // asks for two, because unit 1 is made current later.
    GOL::texture_unit_nb_used = units < 4 ? units : 4;
    GOL::texture_sampler_nb_max = GOL::texture_unit_nb_used;
    ASSERT_GE(GOL::texture_unit_nb_used, 2);
    for (INT32 u = 0; u < GOL::texture_unit_nb_used; u++) {
        qgl::glActiveTexture(GL_TEXTURE0 + u);
        // GL gets two targets enabled per unit while the shadow names only the 3D one. Both are
        // expected off afterwards, so switching off the recorded target alone would not be enough.
        qgl::glEnable(GL_TEXTURE_2D);
        qgl::glEnable(GL_TEXTURE_3D);
        GOL::texture_unit_states[u].enabled = GOL::TEXTURE_TARGET_3D;
    }
    // Starts from unit 1, so that the return to unit 0 is visible.
    qgl::glActiveTexture(GL_TEXTURE0 + 1);
    GOL::texture_unit_cur = &GOL::texture_unit_states[1];
    GOL::texture_units_off();
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]);
    for (INT32 u = 0; u < GOL::texture_unit_nb_used; u++) {
        // glIsEnabled answers for the active unit only, so each unit is selected before it is
        // asked.
        qgl::glActiveTexture(GL_TEXTURE0 + u);
        EXPECT_FALSE(on(GL_TEXTURE_2D)) << u;
        EXPECT_FALSE(on(GL_TEXTURE_3D)) << u;
        EXPECT_EQ(GOL::texture_unit_states[u].enabled, GOL::TEXTURE_TARGET_NONE) << u;
    }
    // The loop leaves the last unit active; GL has to match texture_unit_cur, which points at unit
    // 0.
    qgl::glActiveTexture(GL_TEXTURE0);
    GOL::texture_unit_nb_used = saved_used;
    GOL::texture_sampler_nb_max = saved_max;
}

}  // namespace
