// The top-level drawing helpers: fields of qvk without help texts, the
// argument errors of the binding protocol, and what they send to GL, read
// through the GL layer's dispatch table with the vertex-array switch on and
// off (the same vertices in the same order both ways): rectangles, quads,
// lines, marks, crosses, circles, arcs and ellipses, boxes, texture
// coordinates, counts beyond the scratch arrays, the bound-texture
// rectangle's texturing, and text runs.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "draw/draw_context.h"
#include "draw/font_stroke.h"
#include "draw/prim_base.h"
#include "draw/shapes.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "lua/lua_draw.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"

#include "gol/core/gl_capture.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// Runs short Lua lines against the registered drawing helpers and compares what comes back: the
// error text, the primitives and list calls that GL receives, or the GL and matrix state left
// behind. The plain fixture serves the checks that need only Lua; the GL fixture builds on it with
// a context and a known starting state. Most shape checks pass through drawn(), which sets the
// array switch, captures GL during one script line and returns the primitives. Within a test the
// matrix, the scratch arrays and the switch carry over from one script line to the next, so the
// order of calls matters.
class lua_draw_test : public lua_test {
protected:
    void SetUp() override
    {
        // The plug comes before the base SetUp, and TearDown clears the registrar only after the
        // base TearDown, so the "draw" registrar stays in place for as long as the base fixture is
        // up.
        lua_draw_plug();
        lua_test::SetUp();
    }
    void TearDown() override
    {
        lua_test::TearDown();
        lua_registrar_set("draw", nullptr);
        // The cache is a global that mirrors GL state. A fresh record keeps what one test cached
        // from being taken as true in the next test, which may run with another context or none.
        GOL::state_cache = GOL::state_cache_rec();
    }
};

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The 64 helpers in registration order.
const char* const helper_names[] = {
    "draw_rgb", "draw_rgba", "draw_null", "draw_null_2d", "draw_axe_and_plane", "draw_cube", "draw_box",
    "draw_box_using_transfo", "draw_box_line", "draw_box_top_line", "draw_sphere", "draw_sphere_xyz", "draw_teapot",
    "draw_line_x", "draw_line_y", "draw_line", "draw_line_uv", "draw_lines_vert_nb", "draw_lines_hori_nb",
    "draw_rect", "draw_rect_size", "draw_rect_at_z", "draw_rect_axe_x", "draw_rect_axe_y", "draw_rect_axe_z",
    "draw_rect_line", "draw_rect_line_size", "draw_rect_line_at_z", "draw_rect_line_axe_x", "draw_rect_line_axe_y",
    "draw_rect_line_axe_z", "draw_rect_uv", "draw_rect_uv_size", "draw_rect_uv_at_z", "draw_rect_uv_axe_x",
    "draw_rect_uv_axe_y", "draw_rect_uv_axe_z", "draw_quad_4xy_uv", "draw_quad_4xyz_uv", "bind_draw_rect",
    "draw_circle_axe_x", "draw_disk_axe_x", "draw_circle_axe_y", "draw_disk_axe_y", "draw_circle_axe_z",
    "draw_disk_axe_z", "draw_circle_arc_axe_z", "draw_disk_arc_axe_z", "draw_ellipse_line_axe_x",
    "draw_ellipse_line_axe_y", "draw_ellipse_line_axe_z", "draw_ellipse_axe_x", "draw_ellipse_axe_y",
    "draw_ellipse_axe_z", "draw_tri_line", "draw_mul_line", "draw_plus_line", "draw_str", "draw_str_xy",
    "draw_str_xyz", "draw_str_wux", "draw_str_wux_xy", "draw_str_wux_xyz", "get_str_translate"};

TEST_F(lua_draw_test, HelpersAreFieldsOfQvkWithoutHelp)
{
    for (const char* name : helper_names) {
        // The script asks for the type, not the value, so a helper that was never registered shows
        // up as "nil" against "function" and the failure carries its name.
        EXPECT_EQ(lua_text(L, std::string("return type(qvk.") + name + ")"), "function") << name;
        EXPECT_EQ(lua_text(L, std::string("return qvk.") + name + "_help"), "<nil>") << name;
        // Not in a subtable.
        EXPECT_EQ(lua_text(L, std::string("return tostring(type(qvk.draw) ~= 'table' or qvk.draw.") + name +
                                  " == nil)"),
                  "true")
            << name;
    }
}

TEST_F(lua_draw_test, ArgumentErrors)
{
    struct error_case {
        const char* code;
        // Only a part of the error is given, because the text from Lua may carry more around it,
        // such as the chunk and line. has() looks for this part anywhere in the error.
        const char* message;
    };
    // A nil that is written out counts as an argument: bind_draw_rect(nil, 0, 0, 1) is reported as
    // 4 arguments, and a final nil in draw_ellipse_line_axe_y is reported at position 6 instead of
    // being taken as left out. A point count of '0' is refused as a String, although shape_cases
    // has the same helper accept '4', so numeric strings are not all treated alike.
    const error_case cases[] = {
        {"qvk.draw_box(1, 2, 3, 4)", "4 arguments instead of 3 or 6."},
        {"qvk.draw_box_line(1)", "1 arguments instead of 3 or 6."},
        {"qvk.draw_box_using_transfo(1, 2)", "2 arguments instead of 3 or 6."},
        {"qvk.draw_cube(1, 2)", "2 arguments instead of 0 or 3 or 4."},
        {"qvk.draw_sphere()", "not enough arguments : 0 instead of 1 at least."},
        {"qvk.draw_sphere(1, 2, 3, 4)", "too many arguments : 4 instead of 3."},
        {"qvk.draw_sphere_xyz(1, 2, 3)", "not enough arguments : 3 instead of 4 at least."},
        {"qvk.draw_teapot(1, 'x')", "at position 2 no number but a String"},
        {"qvk.draw_teapot()", "0 arguments instead of 1 or 2."},
        {"qvk.draw_rect(1, 2, 3)", "not the right arguments number : 3 instead of 4."},
        {"qvk.draw_rect_line_at_z(1, 2, 3, 4)", "not the right arguments number : 4 instead of 5."},
        {"qvk.draw_rect_size(1, 2, 3)", "3 arguments instead of 0 or 1 or 2."},
        {"qvk.draw_rect_uv_axe_z(1, 2)", "not enough arguments : 2 instead of 3 at least."},
        {"qvk.draw_rect_uv_axe_x(1, 2, 3, 4, 5, 6, 7)", "too many arguments : 7 instead of 6."},
        {"qvk.draw_quad_4xy_uv(1)", "not the right arguments number : 1 instead of 8."},
        {"qvk.draw_quad_4xyz_uv(1, 2, 3, 4, 5, 6, 7, 8)", "not the right arguments number : 8 instead of 12."},
        {"qvk.bind_draw_rect(nil, 0, 0, 1)", "not the right arguments number : 4 instead of 5."},
        {"qvk.bind_draw_rect('x', 0, 0, 1, 1)", "at position 1 no number but a String"},
        {"qvk.draw_line(1, 2, 3, 4, 5)", "5 arguments instead of 4 or 6."},
        {"qvk.draw_line_x(1)", "not the right arguments number : 1 instead of 2."},
        {"qvk.draw_line_uv(1, 2, 3)", "not the right arguments number : 3 instead of 4."},
        {"qvk.draw_lines_vert_nb(1, 2)", "not the right arguments number : 2 instead of 5."},
        {"qvk.draw_plus_line(1, 2)", "2 arguments instead of 3 or 4."},
        {"qvk.draw_null(1, 2)", "2 arguments instead of 0 or 1 or 3 or 4."},
        {"qvk.draw_null_2d(1, 2, 3, 4, 5, 6)", "too many arguments : 6 instead of 5."},
        {"qvk.draw_null_2d(1, 'x')", "at position 2 no number but a String"},
        {"qvk.draw_axe_and_plane(1, 2)", "2 arguments instead of 0 or 1."},
        {"qvk.draw_circle_axe_z(0, 0, 0, 2, '0')", "at position 5 no number but a String"},
        {"qvk.draw_disk_axe_x(0, 0, 0)", "3 arguments instead of 4 or 5."},
        {"qvk.draw_circle_arc_axe_z(1, 2, 3, 4, 5)", "5 arguments instead of 6 or 7."},
        {"qvk.draw_disk_arc_axe_z(0, 0, 0, 1, 0, 1, {})", "at position 7 no number but a Table"},
        {"qvk.draw_ellipse_axe_x(1, 2, 3, 4)", "4 arguments instead of 5 or 6."},
        {"qvk.draw_ellipse_line_axe_y(0, 0, 0, 1, 1, nil)", "at position 6 no number but a Nil"},
        {"qvk.draw_rgb()", "not the right arguments number : 0 instead of 1."},
        {"qvk.draw_rgba(1, 2)", "not the right arguments number : 2 instead of 1."},
        {"qvk.draw_rgb(0)", "ref 0x0 -> object ref should not be 0"},
        {"qvk.draw_rgb(nil)", "at position 1 got a NIL: not a reference number or a name of object"},
        {"qvk.draw_rgba('')", "at position 1 can't find object with an empty string."},
        {"qvk.draw_rgba('no such object')", "at position 1 can't find object with ref or name \"no such object\"."},
        {"qvk.draw_str()", "not enough arguments : 0 instead of 1 at least."},
        {"qvk.draw_str({})", "not a string, try to draw Table"},
        {"qvk.draw_str_wux('a', nil)", "at position 2 nil where string needed"},
        {"qvk.draw_str_xy()", "not enough arguments : 0 instead of 1 at least."},
        {"qvk.draw_str_wux_xy('a', 1, 2, 3, 4, 5)", "too many arguments : 6 instead of 5."},
        {"qvk.draw_str_xyz('a', 1, 2)", "not enough arguments : 3 instead of 4 at least."},
        {"qvk.draw_str_wux_xyz('a', 1, 2, 3, 4, 5, 6)", "too many arguments : 7 instead of 6."},
        {"qvk.get_str_translate(nil)", "at position 1 nil where string needed"},
    };
    for (const error_case& c : cases) {
        // An empty string from lua_run means that the line ran without an error. As each expected
        // message has text in it, a helper that wrongly accepts its arguments fails the search
        // below.
        const std::string error = lua_run(L, c.code);
        EXPECT_TRUE(has(error, c.message)) << c.code << ": " << error;
    }
}

// A fixture with a Mesa context: the vertex array on as the GL layer's start
// leaves it, the scratch arrays sized as at start, the model-view identity.
class lua_draw_gl_test : public lua_draw_test {
protected:
    // As a member the context is made before SetUp runs and destroyed after TearDown, so GL calls
    // made in either still have it.
    gl_test_context ctx;
    // Read when the fixture is constructed, before drawn() can change the switch, so TearDown puts
    // back the value from before the test.
    bool saved_avoid = GOL::vertex_call_avoid;

    void SetUp() override
    {
        lua_draw_test::SetUp();
        // Without a context the GL calls below cannot be made. The base part is already set up by
        // now, so TearDown still has its counterpart, and each GL test skips itself through its
        // own check.
        if (!ctx.ok())
            return;
        GOL::state_cache = GOL::state_cache_rec();
        // This call goes straight to GL and passes by the cache, so the flag is written by hand on
        // the next line. If the two differed, code that trusts the cache could leave out a change
        // that GL needs.
        qgl::glEnableClientState(GL_VERTEX_ARRAY);
        GOL::state_cache.vertex_array = true;
        // The mode is set in GL directly and then through GOL, so GL is in model-view mode
        // whatever GOL had recorded before. load_identity() must come after both, or it could
        // reset another matrix.
        qgl::glMatrixMode(GL_MODELVIEW);
        GOL::set_matrix_mode_modelview();
        GOL::load_identity();
        shape::init();
    }
    void TearDown() override
    {
        GOL::vertex_call_avoid = saved_avoid;
        lua_draw_test::TearDown();
    }
    // The primitives a script line sends, with the switch as given.
    std::vector<cap_prim> drawn(const std::string& code, bool avoid)
    {
        // The switch keeps this value after the call. Script lines that a test later runs through
        // lua_run() directly use whatever the last drawn() call chose.
        GOL::vertex_call_avoid = avoid;
        // The capture has to exist before the script runs and lasts until the return, so the list
        // holds the primitives of this one line and none from earlier calls.
        gl_capture capture;
        const std::string error = lua_run(L, code);
        // This is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        // After a script error the primitives captured so far are still returned, and the test is
        // marked as failed.
        EXPECT_EQ(error, "") << code;
        return capture.prims;
    }
};

struct at_vertex {
    // Counted from zero in the order sent, so a row can name just the telling vertices, such as 0
    // and 3 of a rectangle.
    int index;
    float x, y, z;
};
struct shape_case {
    // Arguments are read loosely in several rows: true stands for 1, nil for 0 and '4' for 4. So
    // draw_rect_size() gives a unit square, while draw_rect_size(nil) puts all four corners at the
    // origin.
    const char* code;
    GLenum mode;
    // Repeated and centre vertices are included. A circle outline of 12 points is a loop and sends
    // 12, an ellipse outline of 8 is an open strip that repeats its first point and sends 9, and a
    // filled ellipse of 4 sends the centre, 4 points and the repeat, 6 in all.
    size_t count;                 // vertices sent
    std::vector<at_vertex> want;  // some of them (index from the first)
};

// 0.70710677: the sine table's value at an eighth of a turn.
constexpr float H = 0.70710677f;

const shape_case shape_cases[] = {
    {"qvk.draw_rect(0, 0, 2, 1)", GL_QUAD_STRIP, 4, {{0, 0, 1, 0}, {1, 0, 0, 0}, {2, 2, 1, 0}, {3, 2, 0, 0}}},
    {"qvk.draw_rect_line(0, 0, 2, 1)", GL_LINE_LOOP, 4, {{0, 0, 1, 0}, {1, 0, 0, 0}, {2, 2, 0, 0}, {3, 2, 1, 0}}},
    {"qvk.draw_rect_at_z(0, 0, 2, 1, 3)", GL_QUAD_STRIP, 4, {{0, 0, 1, 3}, {3, 2, 0, 3}}},
    {"qvk.draw_rect_line_at_z(0, 0, 2, 1, -1)", GL_LINE_LOOP, 4, {{2, 2, 0, -1}, {3, 2, 1, -1}}},
    {"qvk.draw_rect_size()", GL_QUAD_STRIP, 4,
     {{0, -0.5f, 0.5f, 0}, {1, -0.5f, -0.5f, 0}, {2, 0.5f, 0.5f, 0}, {3, 0.5f, -0.5f, 0}}},
    {"qvk.draw_rect_size(true)", GL_QUAD_STRIP, 4, {{0, -0.5f, 0.5f, 0}, {3, 0.5f, -0.5f, 0}}},
    {"qvk.draw_rect_size(nil)", GL_QUAD_STRIP, 4, {{0, 0, 0, 0}, {3, 0, 0, 0}}},
    {"qvk.draw_rect_size(2, 4)", GL_QUAD_STRIP, 4, {{0, -1, 2, 0}, {3, 1, -2, 0}}},
    {"qvk.draw_rect_line_size(2, 4)", GL_LINE_LOOP, 4, {{0, -1, -2, 0}, {1, -1, 2, 0}, {2, 1, 2, 0}, {3, 1, -2, 0}}},
    {"qvk.draw_rect_axe_z(0, 0, 0, 2, 1, 0.25)", GL_TRIANGLE_FAN, 4,
     {{0, -0.5f, -1, 0}, {1, 0.5f, -1, 0}, {2, 0.5f, 1, 0}, {3, -0.5f, 1, 0}}},
    {"qvk.draw_rect_axe_z(1, 2, 3, 2)", GL_TRIANGLE_FAN, 4,
     {{0, 0, 3, 3}, {1, 0, 1, 3}, {2, 2, 1, 3}, {3, 2, 3, 3}}},
    {"qvk.draw_rect_axe_y(0, 0, 0, 2, 1)", GL_TRIANGLE_FAN, 4,
     {{0, 0.5f, 0, -1}, {1, -0.5f, 0, -1}, {2, -0.5f, 0, 1}, {3, 0.5f, 0, 1}}},
    {"qvk.draw_rect_axe_x(0, 0, 0, 2, 1)", GL_TRIANGLE_FAN, 4,
     {{0, 0, 1, 0.5f}, {1, 0, 1, -0.5f}, {2, 0, -1, -0.5f}, {3, 0, -1, 0.5f}}},
    {"qvk.draw_rect_line_axe_x(0, 0, 0, 2, 1, 0)", GL_LINE_LOOP, 4,
     {{0, 0, -1, 0.5f}, {1, 0, -1, -0.5f}, {2, 0, 1, -0.5f}, {3, 0, 1, 0.5f}}},
    {"qvk.draw_rect_line_axe_y(0, 5, 0, 2, 2, 0.125)", GL_LINE_LOOP, 4, {{0, 0, 5, -1.41421354f}}},
    {"qvk.draw_line_x(1, 2)", GL_LINES, 2, {{0, 1, 0, 0}, {1, 2, 0, 0}}},
    {"qvk.draw_line_y(1, 2)", GL_LINES, 2, {{0, 0, 1, 0}, {1, 0, 2, 0}}},
    {"qvk.draw_line(1, 2, 3, 4)", GL_LINES, 2, {{0, 1, 2, 0}, {1, 3, 4, 0}}},
    {"qvk.draw_line(1, 2, 3, 4, 5, 6)", GL_LINES, 2, {{0, 1, 2, 3}, {1, 4, 5, 6}}},
    {"qvk.draw_line_uv(1, 1, 2, true)", GL_LINES, 2, {{0, 1, 1, 0}, {1, 3, 2, 0}}},
    {"qvk.draw_lines_hori_nb(3, 0, 1, -1, 1)", GL_LINES, 6,
     {{0, -1, 0, 0}, {1, 1, 0, 0}, {2, -1, 1, 0}, {3, 1, 1, 0}, {4, -1, 2, 0}, {5, 1, 2, 0}}},
    {"qvk.draw_lines_vert_nb('2', 1, 0.5, 0, 3)", GL_LINES, 4, {{0, 1, 0, 0}, {1, 1, 3, 0}, {3, 1.5f, 3, 0}}},
    {"qvk.draw_plus_line(0, 0, 1)", GL_LINES, 4, {{0, -1, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, -1, 0}}},
    {"qvk.draw_mul_line(0, 0, 1, 2)", GL_LINES, 4, {{0, -1, -2, 0}, {1, 1, 2, 0}, {2, -1, 2, 0}, {3, 1, -2, 0}}},
    {"qvk.draw_tri_line(1, 0, 1)", GL_LINE_LOOP, 3, {{0, 1, 0, 0}, {1, 0, -1, 0}, {2, 0, 1, 0}}},
    {"qvk.draw_null()", GL_LINES, 6, {{0, -0.5f, 0, 0}, {3, 0, 0.5f, 0}, {5, 0, 0, 0.5f}}},
    {"qvk.draw_null(0, 0, 0, 1)", GL_LINES, 6, {{0, -0.5f, 0, 0}, {1, 0.5f, 0, 0}, {4, 0, 0, -0.5f}}},
    {"qvk.draw_null(1, 2, 3)", GL_LINES, 6, {{0, 0.5f, 2, 3}, {5, 1, 2, 3.5f}}},
    {"qvk.draw_null_2d(2)", GL_LINES, 4, {{0, -1, 0, 0}, {1, 1, 0, 0}, {2, 0, -1, 0}, {3, 0, 1, 0}}},
    {"qvk.draw_null_2d(1, 0)", GL_LINES, 4,
     {{0, 0, -0.5f, 0}, {1, 0, 0.5f, 0}, {2, 0, 0, -0.5f}, {3, 0, 0, 0.5f}}},
    {"qvk.draw_null_2d(1, 2, 3)", GL_LINES, 4, {{0, 0.5f, 2, 3}, {3, 1, 2.5f, 3}}},
    {"qvk.draw_null_2d(1, 2, 3, 2, 1)", GL_LINES, 4, {{0, 0, 2, 3}, {1, 2, 2, 3}, {2, 1, 2, 2}, {3, 1, 2, 4}}},
    {"qvk.draw_circle_axe_z(0, 0, 0, 2)", GL_LINE_LOOP, 12, {{0, 1, 0, 0}, {3, 0, 1, 0}, {6, -1, 0, 0}}},
    {"qvk.draw_circle_axe_y(0, 0, 0, 2)", GL_LINE_LOOP, 12, {{0, 0, 0, 1}, {3, 1, 0, 0}}},
    {"qvk.draw_circle_axe_x(0, 0, 0, 2)", GL_LINE_LOOP, 12, {{0, 0, 1, 0}, {3, 0, 0, 1}}},
    {"qvk.draw_circle_axe_z(1, 1, 1, true, '4')", GL_LINE_LOOP, 4, {{0, 1.5f, 1, 1}, {1, 1, 1.5f, 1}}},
    {"qvk.draw_circle_axe_z(0, 0, 0, nil)", GL_LINE_LOOP, 12, {{0, 0, 0, 0}, {5, 0, 0, 0}}},
    {"qvk.draw_disk_axe_z(0, 0, 2, 2, 8)", GL_POLYGON, 8, {{0, 1, 0, 2}, {1, H, H, 2}}},
    {"qvk.draw_disk_axe_x(0, 0, 0, 2, 4)", GL_POLYGON, 4, {{1, 0, 0, 1}, {2, 0, -1, 0}}},
    {"qvk.draw_disk_arc_axe_z(0, 0, 0, 2, 0, 0.25, 4)", GL_TRIANGLE_FAN, 6,
     {{0, 0, 0, 0}, {1, 1, 0, 0}, {3, H, H, 0}, {5, 0, 1, 0}}},
    {"qvk.draw_circle_arc_axe_z(0, 0, 0, 2, 0, -0.25, 2)", GL_LINE_STRIP, 3,
     {{0, 1, 0, 0}, {1, H, -H, 0}, {2, 0, -1, 0}}},
    {"qvk.draw_ellipse_line_axe_z(0, 0, 0, 4, 2, 8)", GL_LINE_STRIP, 9,
     {{0, 2, 0, 0}, {2, 0, 1, 0}, {8, 2, 0, 0}}},
    {"qvk.draw_ellipse_axe_y(0, 0, 0, 4, 2, 4)", GL_TRIANGLE_FAN, 6, {{0, 0, 0, 0}, {1, 0, 0, 2}, {2, 1, 0, 0}}},
    {"qvk.draw_ellipse_line_axe_x(0, 0, 0, 4, 2)", GL_LINE_STRIP, 13, {{0, 0, 2, 0}, {3, 0, 0, 1}}},
};

TEST_F(lua_draw_gl_test, ShapesSendTheirVerticesInOrderOnBothPaths)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (const shape_case& c : shape_cases) {
        const std::vector<cap_prim> on = drawn(c.code, true);
        const std::vector<cap_prim> off = drawn(c.code, false);
        // These stop the test before on[0] and off[0] are read, as a helper that draws nothing
        // returns an empty list.
        ASSERT_EQ(on.size(), 1u) << c.code;
        ASSERT_EQ(off.size(), 1u) << c.code;
        // The flag tells how the vertices reached GL. Without this check the comparison could pass
        // with both runs taking the same path.
        EXPECT_TRUE(on[0].arrays) << c.code;
        EXPECT_FALSE(off[0].arrays) << c.code;
        for (const cap_prim* p : {&on[0], &off[0]}) {
            EXPECT_EQ(p->mode, c.mode) << c.code;
            // Both lists must have the expected length before the loops below index them side by
            // side.
            ASSERT_EQ(p->v.size(), c.count) << c.code;
        }
        for (size_t i = 0; i < c.count; i++) {
            // The two paths are compared exactly, since both should send the same computed floats.
            // The table is compared with a tolerance further down, because its numbers are rounded
            // decimals.
            EXPECT_EQ(on[0].v[i].x, off[0].v[i].x) << c.code << " vertex " << i;
            EXPECT_EQ(on[0].v[i].y, off[0].v[i].y) << c.code << " vertex " << i;
            EXPECT_EQ(on[0].v[i].z, off[0].v[i].z) << c.code << " vertex " << i;
        }
        for (const at_vertex& w : c.want) {
            const cap_vertex& v = on[0].v[static_cast<size_t>(w.index)];
            EXPECT_NEAR(v.x, w.x, 1e-5) << c.code << " vertex " << w.index;
            EXPECT_NEAR(v.y, w.y, 1e-5) << c.code << " vertex " << w.index;
            EXPECT_NEAR(v.z, w.z, 1e-5) << c.code << " vertex " << w.index;
        }
    }
}

// Twice the signed area of a rectangle's first three vertices, seen from +x.
float winding_x(const cap_prim& p)
{
    const cap_vertex &a = p.v[0], &b = p.v[1], &c = p.v[2];
    // This is the x part of the cross product (b - a) x (c - a). For draw_rect_axe_x(0, 0, 0, 2,
    // 1) the (y, z) points are (1, 0.5), (1, -0.5) and (-1, -0.5), which gives 0 * -1 - (-1 * -2)
    // = -2. The sign gives the winding and the size is twice the triangle's area.
    return (b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y);
}

TEST_F(lua_draw_gl_test, NothingDrawnAndWindings)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // None of these lines is an error: drawn() also expects an empty error text. They cover counts
    // of zero or below, a table where a count belongs, plane numbers out of range such as 7 and
    // -1, and spheres with too few slices or a negative third argument.
    for (const char* code :
         {"qvk.draw_lines_vert_nb(0, 0, 1, 0, 1)", "qvk.draw_lines_vert_nb({}, 0, 1, 0, 1)",
          "qvk.draw_lines_hori_nb(-3, 0, 1, 0, 1)", "qvk.draw_null_2d(1, 7)", "qvk.draw_null_2d(0, 0, 0, 1, 7)",
          "qvk.draw_null_2d(0, 0, 0, 1, -1)", "qvk.draw_circle_axe_z(0, 0, 0, 2, 0)",
          "qvk.draw_disk_arc_axe_z(0, 0, 0, 2, 0, 1, -2)", "qvk.draw_ellipse_axe_z(0, 0, 0, 2, 2, 0)",
          "qvk.draw_sphere(1, 1)", "qvk.draw_sphere(1, 8, -1)"})
        for (bool avoid : {true, false})
            EXPECT_TRUE(drawn(code, avoid).empty()) << code << " " << avoid;
    // The x plane's rectangle without an angle, and with angle 0, wind
    // oppositely over the same square.
    const auto plain = drawn("qvk.draw_rect_axe_x(0, 0, 0)", true);
    const auto turned = drawn("qvk.draw_rect_axe_x(0, 0, 0, 1, 1, 0)", true);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(turned.size(), 1u);
    // The product is negative only when the two signs differ and neither value is zero, so a
    // rectangle collapsed to a line would fail here as well.
    EXPECT_LT(winding_x(plain[0]) * winding_x(turned[0]), 0);
    for (const cap_prim* p : {&plain[0], &turned[0]})
        for (const cap_vertex& v : p->v) {
            EXPECT_EQ(std::fabs(v.y), 0.5f);
            EXPECT_EQ(std::fabs(v.z), 0.5f);
        }
}

TEST_F(lua_draw_gl_test, TexturedHelpersSendCornersAndLeaveTheArrayOff)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const draw_context_services saved = draw_context;
    draw_context.map = nullptr;  // no mapping node
    struct uv_case {
        const char* code;
        GLenum mode;
    };
    const uv_case cases[] = {
        {"qvk.draw_rect_uv(0, 0, 2, 1)", GL_QUAD_STRIP},
        {"qvk.draw_rect_uv_size()", GL_QUAD_STRIP},
        {"qvk.draw_rect_uv_at_z(0, 0, 2, 1, 1)", GL_QUAD_STRIP},
        {"qvk.draw_rect_uv_axe_z(0, 0, 0, 2, 1)", GL_QUAD_STRIP},
        {"qvk.draw_rect_uv_axe_y(0, 0, 0, 2, 1, 0.5)", GL_QUAD_STRIP},
        {"qvk.draw_rect_uv_axe_x(0, 0, 0)", GL_QUAD_STRIP},
        {"qvk.draw_quad_4xy_uv(0, 1, 0, 0, 1, 1, 1, 0)", GL_QUAD_STRIP},
        {"qvk.draw_quad_4xyz_uv(0, 1, 5, 0, 0, 5, 1, 1, 5, 1, 0, 5)", GL_QUAD_STRIP},
        {"qvk.bind_draw_rect(nil, 0, 0, 2, 1)", GL_QUAD_STRIP},
    };
    // The order is that of a quad strip: upper left, lower left, upper right, lower right, with t
    // = 1 at the top. The two quad rows pass points in this same order, so all rows share the one
    // table.
    const float corners[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (const uv_case& c : cases)
        for (bool avoid : {true, false}) {
            // Whatever the array's state before.
            GOL::client_state(GL_TEXTURE_COORD_ARRAY, true);
            const auto prims = drawn(c.code, avoid);
            ASSERT_EQ(prims.size(), 1u) << c.code;
            ASSERT_EQ(prims[0].v.size(), 4u) << c.code;
            EXPECT_EQ(prims[0].mode, c.mode) << c.code;
            for (int k = 0; k < 4; k++) {
                EXPECT_EQ(prims[0].v[k].s, corners[k][0]) << c.code << " " << avoid << " corner " << k;
                EXPECT_EQ(prims[0].v[k].t, corners[k][1]) << c.code << " " << avoid << " corner " << k;
            }
            if (avoid) {
                // GL itself is asked here, not GOL's cache, so a change that reached only the
                // cache would be noticed. The check applies to the array path alone.
                EXPECT_FALSE(qgl::glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << c.code;
            }
        }
    // With a mapping node its window gives the corners; bind_draw_rect keeps
    // the default ones.
    draw_context.map = [](draw_map* out) {
        *out = draw_map();
        // With this window the upper left corner takes u_start and v_end, (0.25, 0.5), and the
        // lower right takes u_end and v_start, (0.75, 0). The checks below read corners 0 and 3
        // for that reason.
        out->u_start = 0.25f, out->u_end = 0.75f, out->v_start = 0, out->v_end = 0.5f;
        return true;
    };
    auto prims = drawn("qvk.draw_rect_uv(0, 0, 2, 1)", true);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].v[0].s, 0.25f);
    EXPECT_EQ(prims[0].v[0].t, 0.5f);
    EXPECT_EQ(prims[0].v[3].s, 0.75f);
    prims = drawn("qvk.bind_draw_rect(nil, 0, 0, 2, 1)", false);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].v[0].s, 0.0f);
    EXPECT_EQ(prims[0].v[0].t, 1.0f);
    draw_context = saved;
}

TEST_F(lua_draw_gl_test, BoundTextureRectangleTexturing)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool saved_allow = GOL::texture_allow;
    // before and after are values of texture_unit_cur->enabled: 0, 2 or 3. In the row {3, false,
    // 2} the unit starts at 3, the helper draws, and the unit stays at 2 because 3 is not given
    // back while texture_allow is off.
    struct dim_case {
        INT32 before;
        bool allow;
        INT32 after;
    };
    // 3D texturing comes back while Texture_Allow is on; 2D stays otherwise.
    const dim_case cases[] = {{3, true, 3}, {3, false, 2}, {2, true, 2}, {0, true, 0}};
    for (const dim_case& c : cases) {
        GOL::texture_target_enable(c.before);
        GOL::texture_allow = c.allow;
        {
            gl_capture capture;
            ASSERT_EQ(lua_run(L, "qvk.bind_draw_rect(nil, 0, 0, 1, 1)"), "");
            ASSERT_EQ(capture.prims.size(), 1u);
        }
        EXPECT_EQ(GOL::texture_unit_cur->enabled, c.after) << c.before << " " << c.allow;
    }
    // A bad slot raises before the texturing changes.
    GOL::texture_allow = true;
    GOL::texture_target_enable(3);
    // The sizes of shapes accept true as 1, but as the texture argument it raises. The target is
    // set to 3 beforehand so that a switch to 2 ahead of the argument check would show.
    EXPECT_NE(lua_run(L, "qvk.bind_draw_rect(true, 0, 0, 1, 1)"), "");
    EXPECT_EQ(GOL::texture_unit_cur->enabled, 3);
    GOL::texture_target_enable(0);
    GOL::texture_allow = saved_allow;
}

TEST_F(lua_draw_gl_test, CountsBeyondTheScratchArraysAndTheLimit)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (bool avoid : {true, false}) {
        auto prims = drawn("qvk.draw_circle_axe_z(0, 0, 0, 2, 2000)", avoid);
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_EQ(prims[0].v.size(), 2000u);
        // Room for one vertex more than the 2000 sent is expected. The arrays grow in the first
        // round and are still that large in the second, so it is the first round that tests the
        // growth.
        EXPECT_GE(prim_scratch_3d.vertex_nb_max, 2001u);
        prims = drawn("qvk.draw_lines_hori_nb(1500, 0, 1, 0, 1)", avoid);
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_EQ(prims[0].v.size(), 3000u);
        EXPECT_EQ(prims[0].v[2999].y, 1499.0f);
    }
    // Past 2^24 vertices: nothing drawn, one line, the arrays not grown.
    for (const char* code : {"qvk.draw_lines_vert_nb(9000000, 0, 1, 0, 1)",
                             "qvk.draw_circle_axe_y(0, 0, 0, 1, 2147483647)",
                             "qvk.draw_disk_arc_axe_z(0, 0, 0, 1, 0, 1, 16777215)",
                             "qvk.draw_ellipse_axe_x(0, 0, 0, 1, 1, 2147483647)",
                             "qvk.draw_sphere(1, 65536, 65536)", "qvk.draw_teapot(1, 5000)"}) {
        // The capacities are read again for each line, since the draws above have already grown
        // the arrays and only a change made by this one call counts.
        const UINT32 cap2 = prim_scratch_2d.vertex_nb_max, cap3 = prim_scratch_3d.vertex_nb_max;
        print_probe probe;
        // 9000000 lines need 18000000 vertices, above 16777216. An arc of 16777215 steps has one
        // rim point more than steps plus its centre, 16777217 in all. 65536 * 65536 is 2^32, which
        // wraps to 0 in 32 bits, and adding 1 to 2147483647 overflows a signed 32-bit int, so the
        // limit has to be tested without such wrapping.
        EXPECT_TRUE(drawn(code, true).empty()) << code;
        EXPECT_EQ(prim_scratch_2d.vertex_nb_max, cap2) << code;
        EXPECT_EQ(prim_scratch_3d.vertex_nb_max, cap3) << code;
        const auto lines = probe.lines();
        // Exactly one line is allowed per call, so a message repeated for each part of a shape
        // would fail.
        ASSERT_EQ(lines.size(), 1u) << code;
        EXPECT_TRUE(has(lines[0], "nothing drawn")) << lines[0];
        EXPECT_TRUE(has(lines[0], "n_draw::draw_")) << lines[0];
    }
}

TEST_F(lua_draw_gl_test, BoxesCubesAndTheMovedCube)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Box corners: centred on the origin, or on the given centre.
    ASSERT_EQ(lua_run(L, "qvk.draw_box(2, 4, 6)"), "");
    // Corners are stored as three floats each. Corner 0 lies on the positive side of each axis, so
    // sizes 2, 4, 6 give (1, 2, 3).
    EXPECT_EQ(shape_corners.box[0], 1);
    EXPECT_EQ(shape_corners.box[2], 3);
    ASSERT_EQ(lua_run(L, "qvk.draw_box(2, 4, 6, 10, 0, 0)"), "");
    const FLOAT32 c0[3] = {11, 2, 3}, c6[3] = {9, -2, -3};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(shape_corners.box[k], c0[k]);
        // Offset 18 is corner 6, as 6 * 3 = 18, the one diagonally opposite corner 0. With the
        // centre at x = 10 and a half width of 1 the two lie at x = 11 and x = 9.
        EXPECT_EQ(shape_corners.box[18 + k], c6[k]);
    }
    // Three arguments are the centre and leave the side at its default of 1, so corner 0 is at 0.5
    // and not at 0.
    ASSERT_EQ(lua_run(L, "qvk.draw_cube(0, 0, 0)"), "");
    EXPECT_EQ(shape_corners.box[0], 0.5f);
    // Edges as indexed lines, whatever the switch.
    for (bool avoid : {true, false}) {
        auto prims = drawn("qvk.draw_box_top_line(2, 2, 2)", avoid);
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_EQ(prims[0].mode, static_cast<GLenum>(GL_LINES));
        // A box has 12 edges. Without the 4 of the square at minimum z there are 8, with two
        // indices each, hence 16; the full outline below has 24.
        EXPECT_EQ(prims[0].indices, 16);
        // No edge lies in the square at minimum z.
        for (size_t i = 0; i + 1 < prims[0].v.size(); i += 2)
            EXPECT_FALSE(prims[0].v[i].z == -1 && prims[0].v[i + 1].z == -1) << i;
        prims = drawn("qvk.draw_box_line(2, 4, 6, 0, 0, 10)", avoid);
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_EQ(prims[0].indices, 24);
        // The centre is at z = 10 and the depth is 6, so each vertex lies at 10 - 3 or 10 + 3.
        for (const cap_vertex& v : prims[0].v)
            EXPECT_TRUE(v.z == 7 || v.z == 13) << v.z;
    }
    // The moved cube leaves the translation and the scale on the matrix, the
    // shadow equal to GL's.
    ASSERT_EQ(lua_run(L, "qvk.draw_box_using_transfo(2, 2, 2, 1, 0, 0)"), "");
    float m[16];
    qgl::glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(GOL::matrix_cur[i], m[i]) << i;
    // The matrix is in column order: element 0 is the x scale and element 12 the x translation.
    // The translation is applied before the scale; the other way round element 12 would be 2. The
    // figures also rely on the matrix still being the identity from SetUp, so the boxes drawn
    // earlier must not have moved it.
    EXPECT_FLOAT_EQ(m[0], 2);
    EXPECT_FLOAT_EQ(m[12], 1);
    // Fewer than 2 slices: nothing drawn, nothing raised.
    auto prims = drawn("qvk.draw_sphere(1, 1)", true);
    EXPECT_TRUE(prims.empty());
    prims = drawn("qvk.draw_sphere(1, 8, 4)", false);
    EXPECT_FALSE(prims.empty());
}

TEST_F(lua_draw_gl_test, StringsRunsFontsAndScales)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    text_fonts_build();
    // glGenLists returns 0 when it fails, so a base of 0 would mean that the font has no lists and
    // the text checks below would prove nothing.
    ASSERT_NE(font_list_base[0], 0);
    ASSERT_NE(font_list_base[1], 0);
    {
        // Each string from the same origin, in the Roman font.
        gl_capture capture;
        EXPECT_EQ(lua_run(L, "qvk.draw_str('ab', '', 'cd')"), "");
        // Three strings go in and two list calls come out, as the empty string sends none.
        ASSERT_EQ(capture.lists.size(), 2u);
        EXPECT_EQ(capture.lists[0].bytes, "ab");
        EXPECT_EQ(capture.lists[1].bytes, "cd");
        for (const cap_lists& l : capture.lists) {
            EXPECT_EQ(l.base, static_cast<GLuint>(font_list_base[1]));
            EXPECT_EQ(l.modelview[12], 0.0f);
        }
    }
    {
        // A nil raises after the string before it is drawn.
        gl_capture capture;
        EXPECT_TRUE(has(lua_run(L, "qvk.draw_str('ab', nil)"), "at position 2 nil where string needed"));
        ASSERT_EQ(capture.lists.size(), 1u);
        EXPECT_EQ(capture.lists[0].bytes, "ab");
    }
    // sx and sy are compared with elements 0 and 5 of the model-view matrix at the time of the
    // list call, x and z with elements 12 and 14. font is the index into font_list_base.
    struct placed_case {
        const char* code;
        INT32 font;
        float sx, sy, x, z;
    };
    // The wux rows use font 0 and the others font 1. The placed wux helpers halve the x scale: 2,
    // 2 arrives as 1, 2 and the default as 0.5, 1, while plain draw_str_wux leaves it at 1. Each
    // row expects its own placement only, so a helper must put the matrix back before the next row
    // runs.
    const placed_case cases[] = {
        {"qvk.draw_str_xy('x')", 1, 1, 1, 0, 0},
        {"qvk.draw_str_xy('x', 3)", 1, 1, 1, 3, 0},
        {"qvk.draw_str_wux_xy('x', 0, 0, 2, 2)", 0, 1, 2, 0, 0},
        {"qvk.draw_str_xyz('x', 0, 0, 0, 2)", 1, 2, 1, 0, 0},
        {"qvk.draw_str_wux_xyz('x', 1, 2, 3)", 0, 0.5f, 1, 1, 3},
        {"qvk.draw_str_wux('x\\ty')", 0, 1, 1, 0, 0},
    };
    for (const placed_case& c : cases) {
        gl_capture capture;
        EXPECT_EQ(lua_run(L, c.code), "") << c.code;
        ASSERT_FALSE(capture.lists.empty()) << c.code;
        const cap_lists& l = capture.lists[0];
        // In the last row the tab ends the first run, so the first list call holds "x" alone and
        // "y" is no part of it.
        EXPECT_EQ(l.bytes, "x") << c.code;
        EXPECT_EQ(l.base, static_cast<GLuint>(font_list_base[c.font])) << c.code;
        EXPECT_FLOAT_EQ(l.modelview[0], c.sx) << c.code;
        EXPECT_FLOAT_EQ(l.modelview[5], c.sy) << c.code;
        EXPECT_FLOAT_EQ(l.modelview[12], c.x) << c.code;
        EXPECT_FLOAT_EQ(l.modelview[14], c.z) << c.code;
    }
    // Measures: the widest run, and CR and LF counted one each.
    struct measure_case {
        const char* code;
        float width;
        float lines;
    };
    // The second figure counts line ends, not lines: 'abc\nde' gives 1 and 'ab\r\n' gives 2. The
    // number 12 is measured as the text "12". No argument or a table gives 0 and 0, whereas nil
    // raises, as ArgumentErrors shows.
    const measure_case measures[] = {
        {"return qvk.get_str_translate('abc\\nde')",
         std::max(roman_text_width("abc", 3), roman_text_width("de", 2)), 1},
        {"return qvk.get_str_translate('ab\\r\\n')", roman_text_width("ab", 2), 2},
        {"return qvk.get_str_translate(12)", roman_text_width("12", 2), 0},
        {"return qvk.get_str_translate()", 0, 0},
        {"return qvk.get_str_translate({})", 0, 0},
    };
    for (const measure_case& c : measures) {
        EXPECT_FLOAT_EQ(static_cast<float>(lua_number(L, c.code)), c.width) << c.code;
        // Adding 7 to the pointer skips "return ", leaving the bare call. The new script stores
        // both results and returns the second, because lua_number() on the original line is
        // compared with the width, the first result.
        const std::string second = std::string("local w, n = ") + (c.code + 7) + " return n";
        EXPECT_FLOAT_EQ(static_cast<float>(lua_number(L, second)), c.lines) << c.code;
    }
    // The list numbers are kept in globals, but the lists belong to this test's context.
    // Forgetting them keeps a later test from calling numbers that mean nothing in its own
    // context.
    text_fonts_forget();
}

}  // namespace
