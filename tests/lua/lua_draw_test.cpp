// The top-level drawing helpers: fields of qvk without help texts, the
// argument errors of the binding protocol, and what they hand to the drawing
// functions (box corners, the sphere's segment rule, the textured
// rectangle's corners read back in feedback mode).
#include <string>

#include "draw/draw_context.h"
#include "draw/shapes.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "lua/lua_draw.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"

#include "draw/feedback_capture.h"
// Last: the X headers define short names.
#include "gol/gl_test_context.h"
#undef Bool
#undef None

namespace {

class lua_draw_test : public lua_test {
protected:
    void SetUp() override
    {
        lua_draw_plug();
        lua_test::SetUp();
    }
    void TearDown() override
    {
        lua_test::TearDown();
        lua_registrar_set("draw", nullptr);
        GOL::state_cache = GOL::state_cache_rec();
    }
};

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(lua_draw_test, HelpersAreFieldsOfQvkWithoutHelp)
{
    for (const char* name : {"draw_cube", "draw_box", "draw_sphere", "draw_sphere_xyz", "draw_teapot",
                             "draw_rect_uv_axe_x", "draw_rect_uv_axe_y", "draw_rect_uv_axe_z"}) {
        EXPECT_EQ(lua_text(L, std::string("return type(qvk.") + name + ")"), "function") << name;
        EXPECT_EQ(lua_text(L, std::string("return qvk.") + name + "_help"), "<nil>") << name;
    }
}

TEST_F(lua_draw_test, ArgumentErrors)
{
    struct error_case {
        const char* code;
        const char* message;
    };
    const error_case cases[] = {
        {"qvk.draw_box(1, 2, 3, 4)", "4 arguments instead of 3 or 6."},
        {"qvk.draw_cube(1, 2)", "2 arguments instead of 0 or 3 or 4."},
        {"qvk.draw_sphere()", "not enough arguments : 0 instead of 1 at least."},
        {"qvk.draw_sphere(1, 2, 3, 4)", "too many arguments : 4 instead of 3."},
        {"qvk.draw_sphere_xyz(1, 2, 3)", "not enough arguments : 3 instead of 4 at least."},
        {"qvk.draw_teapot(1, 'x')", "at position 2 no number but a String"},
        {"qvk.draw_teapot()", "0 arguments instead of 1 or 2."},
        {"qvk.draw_rect_uv_axe_z(1, 2)", "not enough arguments : 2 instead of 3 at least."},
        {"qvk.draw_rect_uv_axe_x(1, 2, 3, 4, 5, 6, 7)", "too many arguments : 7 instead of 6."},
    };
    for (const error_case& c : cases) {
        const std::string error = lua_run(L, c.code);
        EXPECT_TRUE(has(error, c.message)) << c.code << ": " << error;
    }
}

TEST_F(lua_draw_test, WhatTheHelpersDraw)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool saved = GOL::vertex_call_avoid;
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    shape::init();
    // Box corners: centred on the origin, or on the given centre.
    ASSERT_EQ(lua_run(L, "qvk.draw_box(2, 4, 6)"), "");
    EXPECT_EQ(shape_corners.box[0], 1);
    EXPECT_EQ(shape_corners.box[2], 3);
    ASSERT_EQ(lua_run(L, "qvk.draw_box(2, 4, 6, 10, 0, 0)"), "");
    const FLOAT32 c0[3] = {11, 2, 3}, c6[3] = {9, -2, -3};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(shape_corners.box[k], c0[k]);
        EXPECT_EQ(shape_corners.box[18 + k], c6[k]);
    }
    ASSERT_EQ(lua_run(L, "qvk.draw_cube(0, 0, 0)"), "");
    EXPECT_EQ(shape_corners.box[0], 0.5f);
    // Fewer than 2 slices: nothing drawn, nothing raised.
    auto prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "qvk.draw_sphere(1, 1)"), ""); });
    EXPECT_TRUE(prims.empty());
    prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "qvk.draw_sphere(1, 8, 4)"), ""); });
    EXPECT_FALSE(prims.empty());
    // The textured rectangle: strip order and the default corners, alike
    // with the switch on and off.
    for (bool avoid : {true, false}) {
        GOL::vertex_call_avoid = avoid;
        prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "qvk.draw_rect_uv_axe_z(1, 0, 0, 2, 1)"), ""); }, true);
        ASSERT_EQ(prims.size(), 2u) << avoid;  // one quad, two triangles
        for (const fb_prim& p : prims)
            for (const fb_vertex& v : p.v) {
                EXPECT_TRUE(std::fabs(v.x) < 1e-4 || std::fabs(v.x - 2) < 1e-4) << v.x;
                EXPECT_NEAR(std::fabs(v.y), 0.5f, 1e-4);
                // Default corners: u 0 on the left, v 1 at the top.
                EXPECT_NEAR(v.s, v.x / 2, 1e-5);
                EXPECT_NEAR(v.t, v.y + 0.5f, 1e-5);
            }
    }
    GOL::vertex_call_avoid = saved;
}

}  // namespace
