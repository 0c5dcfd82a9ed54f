// The 2D text module: the mapping of a text-plane input into 3D by the
// axis, the placements of a text at its line font's pen positions scaled
// by the model and handed to the deformer node, the text set by an owner,
// and under a Mesa context an empty text that draws nothing, not even the
// crosses, while a text with draw_point draws its characters and crosses.
#include <gtest/gtest.h>

#include "bdd/bdd.h"
#include "bdd/object/bdd_tex2d.h"
#include "bdd/object/text_generation.h"
#include "draw/font_stroke.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

struct place_case {
    INT32 axe;
    FLOAT32 want[3];
};
const place_case place_cases[] = {
    {2, {12, 26, 30}},  // "Z"
    {0, {10, 22, 36}},  // "X"
    {1, {16, 20, 32}},  // "Y": first component z, second x
};

TEST(BddTex2dPlace, AnInputLandsInTheAxisPlane)
{
    const FLOAT32 origin[3] = {10, 20, 30}, scale[3] = {2, 3, 1}, xy[2] = {1, 2};
    for (const place_case& c : place_cases) {
        FLOAT32 out[3] = {0, 0, 0};
        c_bdd_tex2d::place(c.axe, origin, scale, xy, out);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(out[k], c.want[k]) << "axe " << c.axe << " component " << k;
    }
}

FLOAT32 model_scale[3] = {2, 3, 1};

class BddTex2d : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static Display* keep = XOpenDisplay(nullptr);
        (void)keep;
    }
    gl_test_context ctx{64, 64};
    bdd_layer_services saved = bdd_layer_service;
    void SetUp() override
    {
        object_model_start();
        bdd_layer_service.model = [](INT32* axis, FLOAT32 size[3]) {
            *axis = 2;
            for (int k = 0; k < 3; ++k)
                size[k] = model_scale[k];
            return true;
        };
        bdd_layer_service.deform = nullptr;
        if (ctx.ok())
            text_fonts_build();
    }
    void TearDown() override
    {
        qgl::set_counting(false);
        bdd_layer_service = saved;
        c_bdd::release_base();
        object_model_stop();
    }
    // Draw calls of a draw: display-list runs, arrays, begin/end.
    static std::uint64_t calls(c_bdd_tex2d& t)
    {
        qgl::reset_counts();
        qgl::set_counting(true);
        t.draw();
        qgl::set_counting(false);
        return qgl::call_count(qgl::entry::glCallLists) + qgl::call_count(qgl::entry::glDrawArrays) +
               qgl::call_count(qgl::entry::glBegin);
    }
};

}  // namespace

TEST_F(BddTex2d, PlacementsFollowThePenScaledByTheModel)
{
    c_bdd_tex2d t;
    EXPECT_EQ(t.type, 3);
    EXPECT_EQ(t.applied_type, -1);
    t.type = 1;  // "WUX_LINE"
    t.axe = 2;
    t.origin_x = 10, t.origin_y = 20, t.origin_z = 30;
    t.text.set("A\nB");
    t.update();
    ASSERT_EQ(t.capacity, 4);
    EXPECT_EQ(t.applied_type, -1) << "line kinds are not recorded";
    const FLOAT32 a = WUX_CELL * wux_advance('A');
    const FLOAT32 want[4][3] = {{10, 20, 30}, {10 + 2 * a, 20, 30}, {10, 20 - 3, 30}, {10 + 2 * WUX_CELL * wux_advance('B'), 17, 30}};
    for (INT32 i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(t.placement(i)[k], want[i][k]) << "entry " << i << " component " << k;
    EXPECT_FALSE(t.deformed);

    // The deformer node moves every entry.
    bdd_layer_service.deform = [](FLOAT32* dst, const FLOAT32* src, INT32 count) {
        for (INT32 i = 0; i < 3 * count; ++i)
            dst[i] = src[i] + (i % 3 == 2 ? 5.0f : 0.0f);
        return true;
    };
    t.type = 2;
    t.font = 7;
    t.update();
    EXPECT_TRUE(t.deformed);
    EXPECT_EQ(t.applied_type, 2);
    EXPECT_EQ(t.applied_font, 7);
    ASSERT_NE(t.placement_deformed(3), nullptr);
    EXPECT_FLOAT_EQ(t.placement_deformed(1)[2], 35.0f);
    EXPECT_FLOAT_EQ(t.placement_deformed(2)[1], t.placement(2)[1]);
    EXPECT_EQ(t.placement_deformed(4), nullptr);

    // A longer text replaces the block; a shorter one keeps it.
    t.text.set("longer");
    t.update();
    EXPECT_EQ(t.capacity, 7);
    t.text.set("x");
    t.update();
    EXPECT_EQ(t.capacity, 7);
}

TEST_F(BddTex2d, AnOwnerSetsTheText)
{
    c_bdd_tex2d t;
    o_str s("two\nlines");
    t.set_text(&s);
    EXPECT_STREQ(t.text.c_str(), "two\nlines");
    t.set_text(nullptr);
    EXPECT_EQ(t.text.len, 0);
    t.set_text(&s);
    o_str empty;
    t.set_text(&empty);
    EXPECT_EQ(t.text.len, 0);
}

TEST_F(BddTex2d, AnEmptyTextDrawsNothingNotEvenCrosses)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_tex2d t;
    t.type = 0;
    t.draw_point = true;
    t.update();
    EXPECT_EQ(calls(t), 0u);
    t.text.set("ab");
    t.update();
    EXPECT_GT(calls(t), 0u);
    t.draw_point = false;
    t.type = 3;  // "FONT_FILL" prints nothing
    EXPECT_EQ(calls(t), 0u);
    t.draw_point = true;
    EXPECT_EQ(calls(t), 2u) << "one cross per character";
    EXPECT_EQ(GOL::matrix_stack_depth(), 0);
}
