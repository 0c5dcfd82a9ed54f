// The mapping node's setters and reports: the switch lines each one prints
// (only once the node's parameters exist, the feedback texture's always),
// the origin and extent setters and resets seen through the parameters, the
// quad corners from a rectangle and from four pairs, and the texture matrix
// reset that acts only while a mapping left the matrix changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/print_probe.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "render/frame_pass.h"
#include "render/map.h"
// After the object headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

class MapSetters : public object_model_test {
protected:
    void TearDown() override
    {
        texture_matrix_changed = false;
        object_model_test::TearDown();
    }
    static double row(c_map& m, C_PCHAR name) { return m._params.get_param_by_name(name)->get_value_as_double(); }
};

}  // namespace

TEST_F(MapSetters, EachSetterPrintsItsSwitchLineWhenItShould)
{
    const struct {
        const char* name;
        std::function<void(c_map&)> call;
        bool reported;      // the node's report flag
        const char* line;   // the line printed, or null for none
    } cases[] = {
        {"set_blend off", [](c_map& m) { m.set_blend(false); }, true, "# Switch Blend to Off."},
        {"report_blend", [](c_map& m) { m.report_blend(); }, true, "# Switch Blend to On."},
        {"report_blend unreported", [](c_map& m) { m.report_blend(); }, false, nullptr},
        {"set_tex_implicit off", [](c_map& m) { m.set_tex_implicit(false); }, true, "# Switch Texture implicit to Off."},
        {"set_tex_implicit unreported", [](c_map& m) { m.set_tex_implicit(false); }, false, nullptr},
        {"toggle_tex_implicit", [](c_map& m) { m.toggle_tex_implicit(); }, true, "# Switch Texture implicit to Off."},
        {"report_tex_implicit", [](c_map& m) { m.report_tex_implicit(); }, true, "# Switch Texture implicit to On."},
        {"set_texture_feedback", [](c_map& m) { m.set_texture_feedback(true); }, false,
         "# Switch Feedback Texture to On."},
        {"toggle_texture_feedback", [](c_map& m) { m.toggle_texture_feedback(); }, false,
         "# Switch Feedback Texture to On."},
        {"set_tex_use", [](c_map& m) { m.set_tex_use(7); }, true, "# Switch Texture to 3D"},
        {"report_tex_use", [](c_map& m) { m.report_tex_use(); }, true, "# Switch Texture to NO"},
        {"report_tex_use unreported", [](c_map& m) { m.report_tex_use(); }, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c_map map;
        map.report = c.reported;
        print_probe probe;
        c.call(map);
        if (c.line) {
            EXPECT_EQ(probe.count(c.line), 1);
        } else {
            EXPECT_EQ(probe.count("# Switch "), 0);
        }
    }
    // A new node reports: its parameters exist.
    c_map made;
    EXPECT_TRUE(made.report);
}

TEST_F(MapSetters, OriginAndExtentSettersAndResetsReachTheRows)
{
    c_map map;
    map.set_tex_ori(0.25f, -2);
    map.set_tex_uv(3, 0.5f);
    map.tex_ori[2] = 7;
    map.tex_size[2] = 9;
    EXPECT_DOUBLE_EQ(row(map, "tex_u_ori"), 0.25);
    EXPECT_DOUBLE_EQ(row(map, "tex_v_ori"), -2);
    EXPECT_DOUBLE_EQ(row(map, "tex_u"), 3);
    EXPECT_DOUBLE_EQ(row(map, "tex_v"), 0.5);
    map.reset_tex_ori();
    for (C_PCHAR name : {"tex_u_ori", "tex_v_ori", "tex_w_ori"})
        EXPECT_DOUBLE_EQ(row(map, name), 0) << name;
    EXPECT_DOUBLE_EQ(row(map, "tex_u"), 3) << "the extents stay";
    map.reset_tex_extent();
    for (C_PCHAR name : {"tex_u", "tex_v", "tex_w"})
        EXPECT_DOUBLE_EQ(row(map, name), 1) << name;
}

TEST_F(MapSetters, QuadCornersFromARectangleAndFromFourPairs)
{
    const FLOAT32 pairs[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // (-x, -y), (-x, +y), (+x, -y), (+x, +y)
    const struct {
        bool flip, from_pairs;
        FLOAT32 want[8];
    } cases[] = {
        {false, false, {0.25f, 0.75f, 0.25f, 0.5f, 1, 0.75f, 1, 0.5f}},
        {true, false, {0.25f, 0.5f, 1, 0.5f, 0.25f, 0.75f, 1, 0.75f}},
        {false, true, {3, 4, 1, 2, 7, 8, 5, 6}},
        {true, true, {4, 3, 2, 1, 8, 7, 6, 5}},
    };
    c_map map;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.from_pairs ? "pairs" : "rectangle") << (c.flip ? ", flipped" : ""));
        map.tex_flip_uv = c.flip;
        map.quad_rebuild = true;
        if (c.from_pairs)
            map.set_corners_from_quad(pairs);
        else
            map.set_quad_corners_from_rect(0.25f, 0.5f, 1, 0.75f);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(map.quad_corners[i], c.want[i]) << i;
        EXPECT_FALSE(map.quad_rebuild);
    }
}

TEST_F(MapSetters, TextureMatrixResetOnlyWhileMarkedChanged)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked" : "not marked");
        GOL::set_matrix_mode_texture();
        qgl::glLoadIdentity();
        qgl::glTranslatef(0.5f, 0, 0);
        GOL::set_matrix_mode_modelview();
        texture_matrix_changed = marked;
        c_map::reset_texture_matrix();
        FLOAT32 m[16];
        qgl::glGetFloatv(GL_TEXTURE_MATRIX, m);
        EXPECT_EQ(m[12], marked ? 0.0f : 0.5f);
        EXPECT_FALSE(texture_matrix_changed);
    }
    GOL::set_matrix_mode_texture();
    qgl::glLoadIdentity();
    GOL::set_matrix_mode_modelview();
}

// The mapping's texture matrix: a rotation marks it changed, a plain
// identity (no rotation) clears the mark, so the field does not load the
// identity again for nothing.
TEST_F(MapSetters, TextureMatrixMarkFollowsTheRotation)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::texture_unit_state* saved_unit = GOL::texture_unit_cur;
    if (GOL::texture_unit_cur == nullptr)
        GOL::texture_unit_cur = &GOL::texture_unit_states[0];
    c_map map;
    map.tex_implicit = true;
    for (const bool rotated : {true, false, true, false}) {
        SCOPED_TRACE(rotated ? "rotated" : "identity");
        map.tex_rot = rotated;
        map.tex_rot_u = 0.25f;
        texture_matrix_changed = !rotated;
        map.draw();
        EXPECT_EQ(texture_matrix_changed, rotated);
    }
    GOL::set_matrix_mode_texture();
    qgl::glLoadIdentity();
    GOL::set_matrix_mode_modelview();
    texture_matrix_changed = false;
    GOL::texture_unit_cur = saved_unit;
}
