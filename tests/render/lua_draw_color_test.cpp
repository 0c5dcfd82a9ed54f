// The colour helpers of the script table on colour nodes, with the colour
// class plugged as the program plugs it: draw_rgb takes the node's red,
// green and blue with alpha 1, draw_rgba its alpha too, an unchanged colour
// sends nothing, and objects of another class or bad references raise.
#include <string>

#include "gol/core/gl_capture.h"
#include "lua/lua_fixture.h"
#include "gol/core/gol_stack.h"
#include "lua/lua_draw.h"
#include "lua/lua_register.h"
#include "render/color.h"
#include "render/render_classes.h"
#include "render/fog.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// Calls draw_rgb and draw_rgba with references to nodes and checks the outcome in two places: the
// colour kept in GOL::color_shadow and the glColor calls recorded by gl_capture. The shadow
// carries over from one call to the next, which is what lets a repeated colour send nothing. The
// fixture plugs the draw table before the base SetUp and the render classes after it.
class lua_draw_color_test : public lua_test {
protected:
    void SetUp() override
    {
        lua_draw_plug();
        lua_test::SetUp();
        render_classes_plug();
    }
    void TearDown() override
    {
        lua_test::TearDown();
        lua_registrar_set("draw", nullptr);
    }
    // Gives the reference as decimal text, ready to be pasted into a line of script.
    static std::string ref(c_obj_ui* obj) { return std::to_string(c_obj_ui::get_obj_ref(obj)); }
};

}  // namespace

TEST_F(lua_draw_color_test, ColourNodesBecomeTheGlColourOnce)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_color color;
    color.red = 1, color.green = 0, color.blue = 0, color.alpha = 0.5f;
    // No case uses -1, so the first draw cannot match the shadow and has to send its colour.
    for (float& c : GOL::color_shadow)
        c = -1;
    struct colour_case {
        std::string code;
        size_t calls;  // glColor calls sent
        float rgba[4];
    };
    // The rows depend on their order, each starting from the shadow the previous one left. The
    // third differs from the second in alpha alone, 0.5 against 1, and that is enough to send
    // again.
    const colour_case cases[] = {
        {"qvk.draw_rgb(" + ref(&color) + ")", 1, {1, 0, 0, 1}},
        {"qvk.draw_rgb(" + ref(&color) + ")", 0, {1, 0, 0, 1}},
        {"qvk.draw_rgba(" + ref(&color) + ")", 1, {1, 0, 0, 0.5f}},
        {"qvk.draw_rgba(" + ref(&color) + ")", 0, {1, 0, 0, 0.5f}},
    };
    for (const colour_case& c : cases) {
        // A capture per row keeps each count to that row's own calls.
        gl_capture capture;
        ASSERT_EQ(lua_run(L, c.code), "") << c.code;
        ASSERT_EQ(capture.colors.size(), c.calls) << c.code;
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(GOL::color_shadow[k], c.rgba[k]) << c.code << " " << k;
        // For rows that expect no call this loop has nothing to visit, and the shadow check above
        // is what tests them.
        for (size_t i = 0; i < capture.colors.size(); i++) {
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(capture.colors[i][k], c.rgba[k]) << c.code << " " << k;
        }
    }
}

TEST_F(lua_draw_color_test, OtherClassesAndReferencesRaise)
{
    c_fog fog;
    c_color color;
    // A fog node is a valid object of the wrong class, so the error must name both the expected
    // class and the one found.
    const std::string other = lua_run(L, "qvk.draw_rgb(" + ref(&fog) + ")");
    EXPECT_NE(other.find(std::string("at position 1 object is not from class color but of class ") +
                         fog.get_class_name()),
              std::string::npos)
        << other;
    struct error_case {
        std::string code;
        const char* message;
    };
    const error_case cases[] = {
        {"qvk.draw_rgb(0)", "ref 0x0 -> object ref should not be 0"},
        {"qvk.draw_rgba(0x2000001)", "ref 0x2000001 -> this a param ref not an object ref as expected"},
        {"qvk.draw_rgba(0x4000001)", "ref 0x4000001 -> this is not a valid ref"},
        {"qvk.draw_rgb({})", "at position 1 this is a lua_Table, not a reference number or a name of object"},
    };
    for (const error_case& c : cases) {
        const std::string error = lua_run(L, c.code);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.code << ": " << error;
    }
    // A colour node must pass the class check. No GL context is opened in this test, so only a
    // complaint about the class is ruled out, not other messages.
    EXPECT_EQ(lua_run(L, "qvk.draw_rgba(" + ref(&color) + ")").find("class"), std::string::npos);
}
