// The colour, colour modifier, fog and clip nodes: their parameter tables,
// the colour computation through the modifier, the colour sent once, the fog
// settings as GL holds them, the fog switch through the GL layer's record,
// and the clip plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "render/render_state_helpers.h"
#include "gol/core/gl_counting.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "render/clip.h"
#include "render/color.h"
#include "base/vec.h"
#include "render/fog.h"
#include "render/strip_swatch_cases.h"
// After the tree headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

using qgl::entry;

namespace {

// The largest finite float: a row bounded by -F and F is open to every finite float value.
constexpr float F = 3.4028235e38f;

struct row_case {
    const char* name;
    UINT32 type;
    float ina, def, min, max;
};

// Each row of the object's table against the expected one.
void expect_rows(c_obj_ui& obj, const row_case* rows, int n)
{
    // A fatal check in a helper leaves only the helper, before get_param can be asked for a row
    // that is not there; the calling test goes on with its next table.
    ASSERT_EQ(obj._params.nb, n);
    for (int i = 0; i < n; i++) {
        const c_param* p = obj._params.get_param(i);
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(p->get_name(), rows[i].name);
        EXPECT_EQ(p->get_type(), rows[i].type);
        EXPECT_FLOAT_EQ(p->data->ina, rows[i].ina);
        EXPECT_FLOAT_EQ(p->data->def, rows[i].def);
        EXPECT_FLOAT_EQ(p->data->min, rows[i].min);
        EXPECT_FLOAT_EQ(p->data->max, rows[i].max);
        EXPECT_NE(p->value, nullptr);
    }
}

std::string saved_line(const c_param* p)
{
    char buffer[512] = {};
    char* cursor = buffer;
    // The end handed over is one byte short of the buffer, and the string is cut at the cursor
    // that save_fprint has moved, not at a terminator.
    p->save_fprint(&cursor, buffer + sizeof buffer - 1);
    return std::string(buffer, cursor);
}

class Nodes : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // The records of the three kinds are process-wide, so they are emptied here; a node left
        // current by an earlier test would spoil the checks on cur and ui.
        render_node_ptrs(render_node_kind::color) = {};
        render_node_ptrs(render_node_kind::fog) = {};
        render_node_ptrs(render_node_kind::clip) = {};
        // The tests use c_color_mod::instance without a null check. A fatal failure here keeps the
        // test body from running, while TearDown still runs.
        ASSERT_TRUE(c_color_mod::create_instance());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the modifier goes while the object model it
        // was made under still stands.
        c_color_mod::release_instance();
        object_model_test::TearDown();
    }
    void set_all_to_def(c_obj_ui& obj)
    {
        for (int i = 0; i < obj._params.nb; i++)
            obj._params.get_param(i)->set_to_def();
    }
};

}  // namespace

TEST_F(Nodes, TablesHoldTheirRowsAndStartValues)
{
    using namespace param_type;
    // The numbers of a row are ina, def, min and max. ina is what a new node starts with, def is
    // what set_to_def writes: global_red starts at 1 and goes to 0.
    const row_case color_rows[] = {
        {"name_symbo", Reference, 0, 0, 0, 0},   {"global_red", Fp32, 1, 0, -F, F},
        {"global_green", Fp32, 1, 0, -F, F},    {"global_blue", Fp32, 1, 0, -F, F},
        {"global_grey", Fp32, 1, 0, -F, F},     {"global_alpha", Fp32, 1, 0, -F, F},
        {"use_hsv", Bool, 0, 1, 0, 1},          {"convert", Bool, 0, 1, 0, 1},
        {"hue", Fp32, 1, 0, -F, F},             {"saturation", Fp32, 0, 1, -F, F},
        {"value", Fp32, 1, 0, -F, F},
    };
    const row_case mod_rows[] = {
        {"grey_bias", Fp32, 0, 1, -F, F},  {"grey_scale", Fp32, 1, 0, -F, F},  {"red_bias", Fp32, 0, 1, -F, F},
        {"red_scale", Fp32, 1, 0, -F, F},  {"green_bias", Fp32, 0, 1, -F, F}, {"green_scale", Fp32, 1, 0, -F, F},
        {"blue_bias", Fp32, 0, 1, -F, F},  {"blue_scale", Fp32, 1, 0, -F, F},  {"alpha_bias", Fp32, 0, 1, -F, F},
        {"alpha_scale", Fp32, 1, 0, -F, F},
    };
    const row_case fog_rows[] = {
        {"active", Bool, 0, 1, 0, 1},       {"mode", Symbolic, 0, 1, 0, 2}, {"density", Fp32, 0.1f, 1, 0, 100},
        {"hint", Symbolic, 0, 1, 0, 2},     {"red", Fp32, 0, 1, 0, F},      {"green", Fp32, 0, 1, 0, F},
        {"blue", Fp32, 0, 1, 0, F},         {"grey", Fp32, 1, 0, 0, F},     {"alpha", Fp32, 1, 0, 0, F},
        {"start", Fp32, -5, 0, -F, F},      {"end", Fp32, -5, 0, -F, F},
    };
    const row_case clip_rows[] = {
        {"active", Symbolic, 0, 1, 0, 2},   {"plane_index", Int32, 0, 1, 0, 5},
        {"equation_x", Double, 0, 1, -F, F}, {"equation_y", Double, 0, 1, -F, F},
        {"equation_z", Double, 0, 1, -F, F}, {"equation_w", Double, 0, 1, -F, F},
    };
    c_color color;
    c_color_mod& mod = *c_color_mod::instance;
    c_fog fog;
    c_clip clip;
    // The counts are written by hand and must equal the array lengths: expect_rows compares them
    // with the object's table, but cannot see where the array ends.
    expect_rows(color, color_rows, 11);
    expect_rows(mod, mod_rows, 10);
    expect_rows(fog, fog_rows, 11);
    expect_rows(clip, clip_rows, 6);
    // A new node holds the Inactive values in its fields.
    EXPECT_EQ(color.red, 1.f);
    EXPECT_EQ(color.saturation, 0.f);
    EXPECT_FALSE(fog._active);
    EXPECT_FLOAT_EQ(fog.density, 0.1f);
    EXPECT_EQ(fog.start, -5.f);
    EXPECT_EQ(clip.active, 0);
    EXPECT_EQ(clip.equation[3], 0.0);
    EXPECT_STREQ(c_color::get_factory()->short_name.c_str(), "colt");
    EXPECT_STREQ(c_color_mod::get_factory()->class_name.c_str(), "color_modifier");
}

TEST_F(Nodes, ColourFromRgbGreyAndHsvThroughTheModifier)
{
    c_color color;
    // a, b, c are red, green, blue or hue, saturation, value, depending on hsv. Hue 1.25 and hue
    // -0.75 both wrap to 0.25; times six that is 1.5, halfway from yellow to green, so 0.5, 1, 0.
    const struct {
        bool hsv;
        float a, b, c, grey;
        float r, g, bl;
    } cases[] = {
        {false, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f},  // grey scales rgb, never alpha
        {true, 1.25f, 1, 1, 1, 0.5f, 1, 0},         // hue wraps into 0 .. 1
        {true, 0.5f, 0, 0.3f, 1, 0.3f, 0.3f, 0.3f}, // no saturation: grey of value
        {true, -0.75f, 1, 1, 1, 0.5f, 1, 0},        // a negative hue wraps too
    };
    for (const auto& k : cases) {
        color.use_hsv = k.hsv;
        // The HSV rows do not write grey, which keeps the 0.5 of the first case. Their expected
        // colours therefore also show that grey does not scale an HSV colour.
        if (k.hsv) {
            color.hue = k.a;
            color.saturation = k.b;
            color.value = k.c;
        } else {
            color.red = k.a;
            color.green = k.b;
            color.blue = k.c;
            color.grey = k.grey;
        }
        color.alpha = 1;
        color.update();
        EXPECT_NEAR(color.out_color[0], k.r, 1e-6) << k.a;
        EXPECT_NEAR(color.out_color[1], k.g, 1e-6) << k.a;
        EXPECT_NEAR(color.out_color[2], k.bl, 1e-6) << k.a;
        EXPECT_EQ(color.out_color[3], 1.f);
        EXPECT_EQ(c_color::cur(), &color);
    }

    // The modifier's Default on every row: bias 1, scale 0.
    set_all_to_def(*c_color_mod::instance);
    // The changed rows have to go through the modifier's update before the next colour is
    // computed, as apply works on the combined scale and bias.
    c_color_mod::frame_update();
    color.use_hsv = false;
    color.update();
    // Each colour channel is input * 0 + grey bias 1 + its own bias 1 = 2, with no clamp at 1.
    // Alpha takes no grey bias and stays at 1. The RGB left over from the cases does not matter
    // under scale 0.
    EXPECT_EQ(color.out_color[0], 2.f);
    EXPECT_EQ(color.out_color[1], 2.f);
    EXPECT_EQ(color.out_color[2], 2.f);
    EXPECT_EQ(color.out_color[3], 1.f);
}

TEST_F(Nodes, ModifierBiasesAddGreyToEachColourChannel)
{
    c_color_mod& mod = *c_color_mod::instance;
    // With the start values, bias 0 and scale 1, the modifier changes nothing, and update records
    // that by leaving active false.
    mod.update();
    EXPECT_FALSE(mod.active);
    mod.grey_bias = 0.1f;
    mod.red_bias = 0.2f;
    mod.update();
    EXPECT_TRUE(mod.active);
    FLOAT32 c[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    mod.apply(c);
    // Red gets both biases, 0.5 + 0.1 + 0.2 = 0.8; green and blue get the grey one only, 0.6;
    // alpha gets neither.
    EXPECT_NEAR(c[0], 0.8f, 1e-6);
    EXPECT_NEAR(c[1], 0.6f, 1e-6);
    EXPECT_NEAR(c[2], 0.6f, 1e-6);
    EXPECT_EQ(c[3], 0.5f);
    // alpha_scale alone: only alpha changes.
    mod.grey_bias = mod.red_bias = 0;
    mod._params.get_param_by_name("alpha_scale")->set_value_num_from_double(0.5);
    mod.update();
    FLOAT32 d[4] = {1, 1, 1, 1};
    mod.apply(d);
    EXPECT_EQ(d[0], 1.f);
    EXPECT_EQ(d[3], 0.5f);
}

// The four-wide form rounds each channel once, as a fused multiply-add a
// channel does: the same bits in both vector_lib settings, also where a
// multiply and an add apart would lose the low bit (the first case: the
// product's 2^-24 survives only when fused).
TEST_F(Nodes, ModifierFourWideFormGivesTheChannelByChannelBits)
{
    // (1 + e) squared is 1 + 2e + 2^-24. Floats just above 1 lie 2^-23 apart, so a separate
    // multiply rounds the last term away and the bias -(1 + 2e) leaves 0; fused, 2^-24 remains.
    const FLOAT32 e = std::ldexp(1.0f, -12);
    // The second case goes to the ends of the range: 1e-20 * 1e-20 is below the smallest normal
    // float, so flushing to zero would show, and 1e30 * 1e8 is nearly cancelled by its bias,
    // leaving little but rounding.
    const struct {
        FLOAT32 c[4], scale[4], bias[4];
    } cases[] = {
        {{1 + e, 0.5f, 1 + e, -3}, {1 + e, 2, 1 - e, 0.25f}, {-(1 + 2 * e), 0.1f, -1, 7}},
        {{0.3f, 0.7f, 1e-20f, 1e30f}, {3.1f, -0.9f, 1e-20f, 1e8f}, {0.2f, 0.6f, 0, -1e38f}},
        {{0, 0, 0, 1}, {0, 0, 0, 0.5f}, {0, 0, 0, 0}},
    };
    // vector_lib is global. The checks in the loop are EXPECT, not ASSERT, so a failure still
    // reaches the line that restores it.
    const INT32 saved = vector_lib;
    for (const auto& k : cases) {
        FLOAT32 want[4];
        for (int i = 0; i < 4; ++i)
            want[i] = std::fma(k.c[i], k.scale[i], k.bias[i]);
        FLOAT32 wide[4] = {k.c[0], k.c[1], k.c[2], k.c[3]};
        color_fma4(wide, k.scale, k.bias);
        c_color_mod& mod = *c_color_mod::instance;
        // scale, bias and active are written directly and update is not called, since it would
        // derive them again from the rows.
        for (int i = 0; i < 4; ++i) {
            mod.scale[i] = k.scale[i];
            mod.bias[i] = k.bias[i];
        }
        mod.active = true;
        for (INT32 lib : {0, 1}) {
            vector_lib = lib;
            FLOAT32 got[4] = {k.c[0], k.c[1], k.c[2], k.c[3]};
            mod.apply(got);
            // Bits are compared, not values: == would take 0 and -0 as equal.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(FLOAT32)), 0) << lib << " " << i << " " << got[i];
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::memcmp(&wide[i], &want[i], sizeof(FLOAT32)), 0) << i << " " << wide[i];
    }
    vector_lib = saved;
    // Fused: the low bit of the first case is kept.
    FLOAT32 first[4] = {1 + e, 0, 0, 0};
    const FLOAT32 scale[4] = {1 + e, 1, 1, 1};
    const FLOAT32 bias[4] = {-(1 + 2 * e), 0, 0, 0};
    color_fma4(first, scale, bias);
    EXPECT_EQ(first[0], std::ldexp(1.0f, -24));
}

TEST_F(Nodes, HsvConversionOfGreyStoresNoInfinity)
{
    // The hue is in sixths of the circle: 1, 0.5, 0 gives 0.5 / 6 = 1/12. In the last case blue is
    // largest and d is 0.8, so the hue is (4 - 0.5 / 0.8) / 6 = 0.5625.
    const struct {
        float r, g, b, h, s, v;
    } cases[] = {
        {1, 0.5f, 0, 1.f / 12, 1, 1},
        {0, 0, 0, 0, 0, 0},
        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {0, -1, 0, 0, 0, 0},  // largest channel 0 with a negative one
        // Every channel negative: the formula, d / max = 0.8 / -0.2.
        {-1, -0.5f, -0.2f, 0.5625f, -4, -0.2f},
    };
    for (const auto& k : cases) {
        FLOAT32 hsv[3];
        c_color::rgb_to_hsv(k.r, k.g, k.b, hsv);
        // For 0, -1, 0 the spread is 1 but the largest channel is 0; a plain division would give
        // infinity, where 0 is expected.
        EXPECT_TRUE(std::isfinite(hsv[1])) << k.r << k.g << k.b;
        EXPECT_NEAR(hsv[0], k.h, 1e-6);
        EXPECT_NEAR(hsv[1], k.s, 1e-6);
        EXPECT_NEAR(hsv[2], k.v, 1e-6);
    }
    // A negative colour converts back to itself.
    FLOAT32 hsv[3], rgb[3];
    c_color::rgb_to_hsv(-1, -0.5f, -0.2f, hsv);
    c_color::hsv_to_rgb(hsv[0], hsv[1], hsv[2], rgb);
    // The smallest channel comes back as value * (1 - saturation) = -0.2 * (1 + 4) = -1, so the
    // negative saturation must be kept unclamped.
    EXPECT_NEAR(rgb[0], -1, 1e-6);
    EXPECT_NEAR(rgb[1], -0.5f, 1e-6);
    EXPECT_NEAR(rgb[2], -0.2f, 1e-6);
    // convert in HSV mode rewrites the RGB set; in RGB mode the HSV set.
    c_color color;
    color.use_hsv = true;
    color.convert = true;
    color.hue = 0.5f;
    color.saturation = 1;
    color.value = 0.4f;
    color.update();
    // Hue 0.5 is cyan. The RGB fields take the hue at full brightness and the value 0.4 goes into
    // grey, so that RGB times grey gives the same colour.
    EXPECT_EQ(color.red, 0.f);
    EXPECT_EQ(color.green, 1.f);
    EXPECT_EQ(color.blue, 1.f);
    EXPECT_FLOAT_EQ(color.grey, 0.4f);
}

TEST_F(Nodes, ColourIsSentOnceAndFogSettingsReachGl)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_color color;
    // Differs from the white that GL starts with, so the first draw has something to send.
    color.red = 0.25f;
    color.update();
    {
        gl_counting_scope count;
        color.draw();
        color.draw();
        EXPECT_EQ(count(entry::glColor4fv), 1u);
    }

    c_fog fog;
    fog._params.get_param_by_name("active")->set_value_num_from_bool(true);
    // mode and hint are positions in their symbol lists, not GL values: 2 reaches GL as 0x0801,
    // which is GL_EXP2, and as GL_NICEST.
    fog.mode = 2;
    fog.hint = 2;
    fog.red = 1;
    fog.green = 0.5f;
    fog.blue = 0;
    fog.grey = 0.5f;
    fog.alpha = 0.25f;
    fog.update();
    EXPECT_EQ(c_fog::cur(), &fog);
    GLint mode = 0, hint = 0;
    qgl::glGetIntegerv(GL_FOG_MODE, &mode);
    qgl::glGetIntegerv(GL_FOG_HINT, &hint);
    EXPECT_EQ(mode, 0x0801);
    EXPECT_EQ(hint, GL_NICEST);
    GLfloat c[4];
    qgl::glGetFloatv(GL_FOG_COLOR, c);
    // Grey 0.5 scales the colour only: 1, 0.5, 0 becomes 0.5, 0.25, 0, while alpha keeps its 0.25.
    EXPECT_NEAR(c[0], 0.5f, 1e-6);
    EXPECT_NEAR(c[1], 0.25f, 1e-6);
    EXPECT_NEAR(c[2], 0, 1e-6);
    EXPECT_NEAR(c[3], 0.25f, 1e-6);

    // The switch: on once, off once, whatever the repeats.
    GOL::state_cache.fog_on = false;
    {
        gl_counting_scope count;
        c_fog::enable_current();
        c_fog::enable_current();
        c_fog::disable_current();
        c_fog::disable_current();
        EXPECT_EQ(count(entry::glEnable), 1u);
        EXPECT_EQ(count(entry::glDisable), 1u);
    }
    // Fog not allowed: no GL at all, cur untouched.
    GOL::fog_allow = false;
    c_fog other;
    // The node itself is active, so fog_allow alone is what holds its update back.
    other._active = 1;
    {
        gl_counting_scope count;
        other.update();
        c_fog::enable_current();
        EXPECT_EQ(count(entry::glFogi), 0u);
        EXPECT_EQ(count(entry::glEnable), 0u);
    }
    EXPECT_EQ(c_fog::cur(), &fog);
    GOL::fog_allow = true;
}

// The colour swatch: a black and a white square under the node's colour,
// three quad strips sent as vertex arrays where vertex calls are avoided,
// else one call a vertex.
TEST_F(Nodes, ColourPreviewSendsItsStripsAsTheVertexSettingAsks)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const vertex_array_scope arrays;
    c_color color;
    EXPECT_TRUE(color.has_preview());
    for (const auto& c : strip_swatch_cases) {
        SCOPED_TRACE(c.name);
        GOL::vertex_call_avoid = c.arrays;
        // A new scope for each case, so calls from the case before are not counted.
        gl_counting_scope count;
        color.draw_preview();
        expect_strip_calls(count, c);
    }
    EXPECT_EQ(c_color::cur(), &color);
}

TEST_F(Nodes, FogModeReadsAliasesAndWritesFirstNames)
{
    c_fog fog;
    c_param* mode = fog._params.get_param_by_name("mode");
    mode->set_value_from_str("GL_EXP");
    EXPECT_EQ(fog.mode, 1);
    const std::string line = saved_line(mode);
    EXPECT_NE(line.find("EXP"), std::string::npos) << line;
    // The search for "EXP" would also succeed on "GL_EXP", so this second one is needed to show
    // that the alias is not written back.
    EXPECT_EQ(line.find("GL_EXP"), std::string::npos) << line;
    mode->set_value_from_str("EXP2");
    EXPECT_EQ(fog.mode, 2);
}

TEST_F(Nodes, ClipPlaneFollowsItsActiveRow)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_clip clip;
    clip.plane_index = 3;
    clip.equation[0] = 1;
    // CURRENT: no GL, yet current.
    {
        gl_counting_scope count;
        clip.update();
        EXPECT_EQ(count(entry::glEnable) + count(entry::glDisable), 0u);
    }
    EXPECT_EQ(c_clip::cur(), &clip);
    // 2 switches the plane on and 1 switches it off. On comes first because GL starts with its
    // clip planes disabled, and the off check would otherwise pass without any call.
    clip.active = 2;
    clip.update();
    EXPECT_TRUE(qgl::glIsEnabled(GL_CLIP_PLANE3));
    clip.active = 1;
    clip.update();
    EXPECT_FALSE(qgl::glIsEnabled(GL_CLIP_PLANE3));
}

TEST_F(Nodes, DestroyedNodesLeaveNoPointer)
{
    auto* color = new c_color();
    color->update();
    // The colour is registered twice, as current by update and as ui here; its destructor has to
    // clear both.
    c_color::set_ui(color);
    auto* fog = new c_fog();
    // There is no GL context in this test, so the fog is made current directly instead of through
    // update, which also passes settings to GL.
    c_fog::set_cur(fog);
    auto* clip = new c_clip();
    clip->update();
    delete color;
    delete fog;
    delete clip;
    EXPECT_EQ(c_color::cur(), nullptr);
    EXPECT_EQ(c_color::ui(), nullptr);
    EXPECT_EQ(c_fog::cur(), nullptr);
    EXPECT_EQ(c_clip::cur(), nullptr);
}
