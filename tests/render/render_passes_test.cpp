// The rendering node's two overlay passes: the Top pass and the normals
// pass take their colours through the colour modifier; the Top pass leaves
// no texture on any unit, unit 0 active and no current shading; the normals
// pass keeps the active unit's texture only with normal_textured. Read back
// from GL, not only from the shadows.
#include <gtest/gtest.h>

#include <string>

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "gol/shader/shading.h"
#include "gol/tex/tex_helpers.h"
#include "object/object_model_fixture.h"
#include "render/color.h"
#include "render/node_render.h"
// After the object headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// Compares what the two overlay passes of c_render leave in GL with what the GOL records say. The
// fixture saves the process-wide texture settings, replaces them with a four-unit set-up and
// creates the colour modifier that modifier_on() switches. A case then writes a known starting
// state into GL and the records, pushes a pass, reads both sides, pops, and checks that the stack
// level and the earlier state are back. The last test does the same for polygon modes and culling.
constexpr INT32 UNITS = 4;

class RenderPasses : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // The old values are taken before the assignments below, because these variables are
        // shared by the whole process and TearDown() needs them to undo the set-up.
        saved_allow_ = GOL::texture_allow;
        saved_dim_set_ = GOL::texture_unit_dim_set;
        saved_samplers_ = GOL::texture_sampler_nb_max;
        saved_used_ = GOL::texture_unit_nb_used;
        saved_shading_ = shading_current;
        GOL::texture_allow = true;
        GOL::texture_unit_dim_set = true;
        GOL::texture_sampler_nb_max = UNITS;
        GOL::texture_unit_nb_used = UNITS;
        GOL::texture_units_number();
        // A failed assertion here keeps the test body from running without an instance, which
        // modifier_on() would dereference unchecked. TearDown() still runs in that case.
        ASSERT_TRUE(c_color_mod::create_instance());
    }
    void TearDown() override
    {
        // An index below 0 means an empty stack, so this unwinds whatever levels a test left
        // pushed.
        while (GOL::c_attrib_stack::get_level_index() >= 0)
            GOL::c_attrib_stack::pop();
        c_color_mod::release_instance();
        // Counting down from unit 3 makes unit 0 the last one activated, in step with
        // texture_unit_cur below.
        for (INT32 u = UNITS - 1; u >= 0; u--) {
            // The test's context is a local of the body and has been destroyed by now, so each
            // entry point is checked before it is called.
            if (qgl::is_loaded(qgl::entry::glActiveTexture))
                qgl::glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
            if (qgl::is_loaded(qgl::entry::glDisable))
                qgl::glDisable(GL_TEXTURE_2D);
            GOL::texture_unit_states[u].enabled = GOL::TEXTURE_TARGET_NONE;
        }
        GOL::texture_unit_cur = &GOL::texture_unit_states[0];
        GOL::texture_allow = saved_allow_;
        GOL::texture_unit_dim_set = saved_dim_set_;
        GOL::texture_sampler_nb_max = saved_samplers_;
        GOL::texture_unit_nb_used = saved_used_;
        // The Top pass test points shading_current at a local object, so the pointer must not
        // survive the body.
        shading_current = saved_shading_;
        object_model_test::TearDown();
    }
    // Every unit with 2D on in GL and in its record, `active` the active one.
    static void texture_all_units(INT32 active)
    {
        // These qgl calls go past the GOL records, so the records are written by hand; otherwise a
        // pass would start from records that disagree with GL.
        for (INT32 u = 0; u < UNITS; u++) {
            qgl::glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
            qgl::glEnable(GL_TEXTURE_2D);
            GOL::texture_unit_states[u].enabled = GOL::TEXTURE_TARGET_2D;
        }
        // The loop ends on unit 3, so the wanted unit has to be activated again, in GL and in the
        // record.
        qgl::glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(active));
        GOL::texture_unit_cur = &GOL::texture_unit_states[active];
    }
    // glIsEnabled answers for the active unit, so the unit asked about is activated for the query
    // and the earlier one put back. A check therefore doesn't change the state that the next check
    // reads.
    static bool gl_2d_on(INT32 unit)
    {
        GLint saved = 0;
        qgl::glGetIntegerv(GL_ACTIVE_TEXTURE, &saved);
        qgl::glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        const bool on = qgl::glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
        // GL reports the active unit as GL_TEXTURE0 + n, not as n, so the saved value goes back
        // without an offset.
        qgl::glActiveTexture(static_cast<GLenum>(saved));
        return on;
    }
    static void expect_gl_color(FLOAT32 r, FLOAT32 g, FLOAT32 b, FLOAT32 a)
    {
        FLOAT32 c[4] = {};
        qgl::glGetFloatv(GL_CURRENT_COLOR, c);
        EXPECT_NEAR(c[0], r, 1e-5);
        EXPECT_NEAR(c[1], g, 1e-5);
        EXPECT_NEAR(c[2], b, 1e-5);
        EXPECT_NEAR(c[3], a, 1e-5);
        EXPECT_NEAR(GOL::color_shadow[0], r, 1e-5);
        EXPECT_NEAR(GOL::color_shadow[3], a, 1e-5);
    }
    // The modifier: red x 0.5 + 0.25, the others as they are.
    static void modifier_on(bool on)
    {
        // Both red fields are written in either direction, so one case can't leak into the next:
        // scale 1 with bias 0 is neutral. update() has to follow, since active is derived from the
        // fields.
        c_color_mod& m = *c_color_mod::instance;
        m.red_scale = on ? 0.5f : 1.f;
        m.red_bias = on ? 0.25f : 0.f;
        m.update();
        ASSERT_EQ(m.active, on);
    }

private:
    bool saved_allow_ = false, saved_dim_set_ = false;
    INT32 saved_samplers_ = 0, saved_used_ = 0;
    c_shading* saved_shading_ = nullptr;
};

}  // namespace

TEST_F(RenderPasses, TopPassColourGoesThroughTheModifierAndNoUnitKeepsItsTexture)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const struct {
        bool modifier;
        // With the modifier, 0.8 x 0.5 + 0.25 gives 0.65; green, blue and alpha keep their values
        // in both cases.
        FLOAT32 red;
    } cases[] = {{false, 0.8f}, {true, 0.8f * 0.5f + 0.25f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.modifier ? "modifier in use" : "no modifier");
        modifier_on(k.modifier);
        c_render r;
        r.top_red = 0.8f;
        r.top_green = 0.6f;
        r.top_blue = 0.4f;
        r.top_grey = 1;
        r.top_alpha = 0.5f;
        // This differs from the pass's colour in all four channels, so the check after the pop can
        // tell a restored colour from a leftover one.
        GOL::set_color(0.1f, 0.2f, 0.3f, 1);
        texture_all_units(0);
        // Just the address matters: a non-null pointer makes the reset to null visible.
        c_shading stand_in;
        shading_current = &stand_in;
        const INT32 level = GOL::c_attrib_stack::get_level_index();
        r.push_top_state();
        expect_gl_color(k.red, 0.6f, 0.4f, 0.5f);
        for (INT32 u = 0; u < UNITS; u++) {
            EXPECT_EQ(GOL::texture_unit_states[u].enabled, GOL::TEXTURE_TARGET_NONE) << u;
            EXPECT_FALSE(gl_2d_on(u)) << u;
        }
        EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]);
        EXPECT_EQ(shading_current, nullptr);
        r.pop_top_state();
        EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), level);
        // The pop gives the colour back, and the active unit's texture.
        expect_gl_color(0.1f, 0.2f, 0.3f, 1);
        EXPECT_TRUE(gl_2d_on(0));
    }
}

TEST_F(RenderPasses, NormalsPassKeepsTheTextureOnlyWhenAskedAndModifiesItsColour)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const struct {
        bool textured, modifier;
        INT32 active;
        // The modified red is 0.6 x 0.5 + 0.25 = 0.55. The rows with unit 1 active tell "stay on
        // the active unit" from "go to unit 0", which look the same when unit 0 is active.
        FLOAT32 red;
    } cases[] = {
        {false, false, 0, 0.6f},
        {true, false, 0, 0.6f},
        {true, true, 0, 0.6f * 0.5f + 0.25f},
        {false, true, 1, 0.6f * 0.5f + 0.25f},
        {true, false, 1, 0.6f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.textured ? "textured" : "untextured") + (k.modifier ? ", modifier" : "") +
                     ", active unit " + std::to_string(k.active));
        modifier_on(k.modifier);
        c_render r;
        r.normal_textured = k.textured;
        r.normal_red = 0.6f;
        r.normal_green = 0.5f;
        r.normal_blue = 0.4f;
        r.normal_grey = 1;
        r.normal_alpha = 0.75f;
        GOL::set_color(0.1f, 0.2f, 0.3f, 1);
        texture_all_units(k.active);
        const INT32 level = GOL::c_attrib_stack::get_level_index();
        r.push_normal_state();
        expect_gl_color(k.red, 0.5f, 0.4f, 0.75f);
        // Without its texture the pass draws on unit 0.
        EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[k.textured ? k.active : 0]);
        EXPECT_EQ(GOL::texture_unit_states[k.active].enabled, k.textured ? GOL::TEXTURE_TARGET_2D : GOL::TEXTURE_TARGET_NONE);
        EXPECT_EQ(gl_2d_on(k.active), k.textured);
        // This pass is undone by a plain stack pop, while the Top pass has pop_top_state().
        GOL::c_attrib_stack::pop();
        EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), level);
        expect_gl_color(0.1f, 0.2f, 0.3f, 1);
        EXPECT_EQ(GOL::texture_unit_cur->enabled, GOL::TEXTURE_TARGET_2D);
        // The unit index comes from the record's own pointer: &texture_unit_states[1] minus the
        // array start is 1. GL is thus asked about the unit that the record calls current.
        EXPECT_TRUE(gl_2d_on(static_cast<INT32>(GOL::texture_unit_cur - GOL::texture_unit_states)));
    }
}

// The Top pass's pop gives back the polygon modes and the culling it found,
// through the shared restores: GL and the state cache agree afterwards, and
// while filled polygons are forced the modes come back filled.
TEST_F(RenderPasses, TopPassPopRestoresFacesThroughTheSharedRestores)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool saved_force = GOL::polygon_fill_force;
    const struct {
        GLenum front, back;
        bool cull;
        GLenum cull_mode;
        bool fill_forced;
        // Without forcing, the wanted modes equal the starting ones; with it both are GL_FILL, so
        // GL_LINE and GL_LINE come back filled.
        GLenum want_front, want_back;
    } cases[] = {
        {GL_FILL, GL_FILL, false, GL_BACK, false, GL_FILL, GL_FILL},
        {GL_LINE, GL_POINT, true, GL_BACK, false, GL_LINE, GL_POINT},
        {GL_LINE, GL_LINE, true, GL_FRONT, true, GL_FILL, GL_FILL},
        {GL_POINT, GL_LINE, false, GL_BACK, true, GL_FILL, GL_FILL},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "front " << k.front << " back " << k.back << " cull "
                                        << k.cull << (k.fill_forced ? " fill forced" : ""));
        qgl::glPolygonMode(GL_FRONT, k.front);
        qgl::glPolygonMode(GL_BACK, k.back);
        // The cache gets the values just given to GL, so a disagreement after the pop comes from
        // the pass.
        GOL::state_cache.polygon_mode_front = k.front;
        GOL::state_cache.polygon_mode_back = k.back;
        if (k.cull)
            qgl::glEnable(GL_CULL_FACE);
        else
            qgl::glDisable(GL_CULL_FACE);
        qgl::glCullFace(k.cull_mode);
        GOL::state_cache.cull_face = k.cull;
        GOL::state_cache.cull_face_mode = k.cull_mode;
        GOL::polygon_fill_force = k.fill_forced;
        c_render r;
        r.top_line_cull = 0;  // lines on the back faces, the front ones culled
        r.push_top_state();
        // This changes the faces between push and pop, which gives the pop something to restore.
        r.set_top_line_mode();
        r.pop_top_state();
        GLint modes[2] = {};
        // GL_POLYGON_MODE returns two values, front first and then back.
        qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(static_cast<GLenum>(modes[0]), k.want_front);
        EXPECT_EQ(static_cast<GLenum>(modes[1]), k.want_back);
        EXPECT_EQ(GOL::state_cache.polygon_mode_front, k.want_front);
        EXPECT_EQ(GOL::state_cache.polygon_mode_back, k.want_back);
        EXPECT_EQ(qgl::glIsEnabled(GL_CULL_FACE) == GL_TRUE, k.cull);
        EXPECT_EQ(GOL::state_cache.cull_face, k.cull);
        if (k.cull) {
            GLint face = 0;
            qgl::glGetIntegerv(GL_CULL_FACE_MODE, &face);
            EXPECT_EQ(static_cast<GLenum>(face), k.cull_mode);
        }
    }
    // The fixture saves neither this flag nor the cache. Both outlive the local context, so they
    // are put back here, the cache to GL's initial filled and unculled state.
    GOL::polygon_fill_force = saved_force;
    qgl::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GOL::state_cache.polygon_mode_front = GOL::state_cache.polygon_mode_back = GL_FILL;
    qgl::glDisable(GL_CULL_FACE);
    GOL::state_cache.cull_face = false;
}
