// The script table gol: its functions, the argument errors with their exact
// words, and what reaches GL (feedback vertices, counted calls, matrices
// read back) from a real context: primitive draws from tables, float arrays
// and numbers with their redraws and streams, immediate vertices, array
// draws and the transforms with their shadows.
#include <cmath>
#include <string>

#include "base/print_probe.h"
#include "draw/prim_base.h"
#include "gol/buffer/vao.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/shader/shading.h"
#include "gol/core/gol_texture.h"
#include "lua/lua_array.h"
#include "lua/lua_gol.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"

#include "draw/feedback_capture.h"
#include "gol/core/gl_counting.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

class lua_gol_test : public lua_test {
protected:
    void SetUp() override
    {
        lua_gol_plug();
        lua_array_plug();
        qvklua::n_gol::g_draw = {};
        saved_avoid = GOL::vertex_call_avoid;
        lua_test::SetUp();
    }
    void TearDown() override
    {
        lua_test::TearDown();
        lua_registrar_set("gol", nullptr);
        lua_registrar_set("array", nullptr);
        lua_registrar_set("fbo", nullptr);
        GOL::vertex_call_avoid = saved_avoid;
        GOL::state_cache = GOL::state_cache_rec();
        shading_current = nullptr;
    }
    bool saved_avoid = true;
};

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(lua_gol_test, TableHoldsItsFunctionsOutsideQvk)
{
    EXPECT_EQ(lua_number(L, "local n = 0 for k, v in pairs(gol) do if type(v) == 'function' then n = n + 1 end end "
                            "return n"),
              271);
    EXPECT_EQ(lua_number(L, "local n = 0 for k in pairs(gol) do n = n + 1 end return n"), 271);
    EXPECT_EQ(lua_text(L, "return type(qvk.gol)"), "nil");
    // qvk.fbo holds its three functions and nothing else.
    EXPECT_EQ(lua_text(L, "local t = {} for k, v in pairs(qvk.fbo) do t[#t + 1] = k .. ':' .. type(v) end "
                          "table.sort(t) return table.concat(t, ' ')"),
              "get_cur:function get_prev:function unbind:function");
    for (const char* name : {"vertex", "draw_quads_uv_normal_2d", "draw_points_3d", "set_attrib_normal3_repeat_3",
                             "draw_arrays", "push_translate_rotate_z_scale_3d", "texcoord_set_unit_0",
                             "set_blend_add_color", "set_wrap_2d_mirroredge", "color_orange", "do_end",
                             "update_uniform_compute", "set_draw_attachment", "set_cull_back"}) {
        EXPECT_EQ(lua_text(L, std::string("return type(gol.") + name + ")"), "function") << name;
        EXPECT_EQ(lua_text(L, std::string("return gol.") + name + "_help"), "<nil>") << name;
    }
}

TEST_F(lua_gol_test, ArgumentErrorsBeforeAnyGlCall)
{
    ASSERT_EQ(lua_run(L, "i32 = qvk.array.new_int32(9) f7 = qvk.array.new_fp32(7) f5 = qvk.array.new_fp32(5)"), "");
    struct error_case {
        const char* code;
        const char* message;
    };
    const error_case cases[] = {
        {"gol.vertex(1)", "test:1: 1 arguments instead of 2 or 3."},
        {"gol.vertex2(1, 2, 3)", "3 arguments instead of a multiple of 2."},
        {"gol.vertex3(1, 2)", "2 arguments instead of a multiple of 3."},
        {"gol.normal3(1, 2)", "not the right arguments number : 2 instead of 3."},
        {"gol.draw_g_uv_xyz_uv_xyz(1)", "not the right arguments number : 1 instead of 11."},
        {"gol.draw_arrays_triangles_3d('x')", "at position 1 no number but a String"},
        {"gol.draw_arrays_triangles_3d()", "0 arguments instead of 1 or 2."},
        {"gol.draw_points_3d(1, 2)",
         "not enough arguments : 2 instead of 1 table or userdatum or 3 value at least."},
        {"gol.draw_quads_2d(1, 2, 3, 4, 5, 6, 7)",
         "not enough arguments : 7 instead of 1 table or userdatum or 8 value at least."},
        {"gol.draw_triangles_3d()", "0 arguments and no previous draw to reuse."},
        {"gol.draw_lines_2d({}, 'x')", "at position 2 no number but a String"},
        {"gol.draw_lines_2d({}, 0, {})", "at position 3 no number but a Table"},
        {"gol.draw_lines_3d({}, 1, 2, 3)",
         "4 arguments when first argument is a table Quorvel expect : ( table_or_arrayfp32 [,nb [,start]] )."},
        {"gol.draw_lines_3d(f7, 1, 0, 3)",
         "4 arguments when first argument is an array Quorvel expect : ( userdata [,nb [,start] ] )."},
        {"gol.draw_triangles_3d(i32)", "array: got array with the wrong kind of data"},
        {"gol.draw_triangles_3d(io.stdout)", "array: got array with the wrong kind of data"},
        {"gol.draw_points_3d(f7, 2, 1)", "start 1 and nb 2 reach beyond the 2 entries of the array."},
        {"gol.draw_points_3d(f7, 1, -1)", "start -1 and nb 1 reach beyond the 2 entries of the array."},
        // More vertices than any uv stream of these tests holds.
        {"gol.draw_points_uv_3d({}, 100000)", "100000 vertices but only "},
        {"gol.set_attrib_normal(0, 0, 1, 0)", "too many arguments : 4 instead of 3."},
        {"gol.set_attrib_uv()", "not enough arguments : 0 instead of 1 at least."},
        {"gol.set_attrib_normal(0, 0)", "not enough arguments : 2 instead of 1 table or 3 value at least."},
        {"gol.set_attrib_uv('a')", "first argument is not a table, a user datum or a number."},
        {"gol.set_attrib_uv(i32)", "array: got array with the wrong kind of data"},
        {"gol.set_attrib_normal3_repeat_3(f7)", "first argument is not a table"},
        {"gol.set_attrib_normal3_repeat_3({}, 1, 2)", "too many arguments : 3 instead of 2."},
        {"gol.draw_g_uv_xyz_uv_xyz_table(3)", "first argument is not a table or an array but a Number."},
        {"gol.draw_g_uv_xyz_uv_xyz_table('s')", "first argument is not a table or an array but a String."},
        {"gol.draw_g_uv_xyz_uv_xyz_table(f7)", "array of 7 elements instead of 11 at least."},
        {"gol.draw_g_uv_xyz_uv_xyz_table(i32)", "array: got array with the wrong kind of data"},
        {"gol.set_attrib_normal3_repeat_3({}, 0x7FFFFFFF / 8)", "nb 268435455 is too large."},
        {"gol.set_attrib_uv({}, 0x7FFFFFFF)", "nb 2147483647 is too large."},
        {"gol.draw_lines_3d({}, 0x7FFFFFFF, 0)", "nb 2147483647 is too large."},
        // A draw reads what lies past its table as 0, but so far only.
        {"gol.draw_lines_3d({0, 0, 0, 1, 1, 1}, 2000000)",
         "nb 2000000 is too large: 1999998 entries past the table's end (at most 1048576)."},
        {"gol.draw_lines_2d({0, 0}, 2, 0x7FFFFFF0)", "start 2147483632 and nb 2 are too large."},
        {"gol.draw_points_3d({0, 0, 0}, 1, -1)", "start -1 is negative."},
        // A setter reads what lies past its table as 0, but so far only.
        {"gol.set_attrib_uv({0, 0}, 2000000)",
         "nb 2000000 is too large: 1999999 entries past the table's end (at most 1048576)."},
        {"gol.set_attrib_color3({}, 1, 0x7FFFFFFF)", "start 2147483647 and nb 1 are too large."},
        {"gol.set_attrib_uv({0, 0}, 1, -1)", "start -1 is negative."},
        {"gol.translate()", "not enough arguments : 0 instead of 1 at least."},
        {"gol.translate(1, 2, 3, 4)", "too many arguments : 4 instead of 3."},
        {"gol.rotate_z(1, 2)", "not the right arguments number : 2 instead of 1."},
        {"gol.push_scale_3d(1, 2)", "not the right arguments number : 2 instead of 3."},
    };
    gl_counting_scope calls;
    for (const error_case& c : cases) {
        const std::string error = lua_run(L, c.code);
        EXPECT_TRUE(has(error, c.message)) << c.code << ": " << error;
    }
    EXPECT_EQ(calls(qgl::entry::glDrawArrays) + calls(qgl::entry::glBegin) + calls(qgl::entry::glVertex3fv) +
                  calls(qgl::entry::glPushMatrix),
              0u);
    // A failed call leaves the counts as they were.
    for (const auto& dim : qvklua::n_gol::g_draw.last_vertex_count)
        for (INT32 count : dim)
            EXPECT_EQ(count, 0);
}

TEST_F(lua_gol_test, StreamsTakeTheirEntries)
{
    ASSERT_EQ(lua_run(L, "gol.set_attrib_uv{0,0, 1,0, 1,1, 0}"), "");
    const FLOAT32 uv[6] = {0, 0, 1, 0, 1, 1};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(GOL::attrib_2.data[k], uv[k]) << k;
    GOL::attrib_2.data[6] = 42;
    ASSERT_EQ(lua_run(L, "gol.set_attrib_uv(0.5, 0.25, 9)"), "");
    EXPECT_EQ(GOL::attrib_2.data[0], 0.5f);
    EXPECT_EQ(GOL::attrib_2.data[1], 0.25f);
    EXPECT_EQ(GOL::attrib_2.data[2], 1.0f);  // entries after the one written keep theirs
    EXPECT_EQ(GOL::attrib_2.data[6], 42.0f);  // the seventh value was not written

    ASSERT_EQ(lua_run(L, "gol.set_attrib_normal3_repeat_3{0,0,1, 0,1,0}"), "");
    for (int e = 0; e < 6; e++) {
        const FLOAT32* n = GOL::attrib_3_a.data + e * 3;
        EXPECT_EQ(n[0], 0);
        EXPECT_EQ(n[1], e < 3 ? 0 : 1) << e;
        EXPECT_EQ(n[2], e < 3 ? 1 : 0) << e;
    }
    // Table start, float arrays (copied) and the four-number colour.
    ASSERT_EQ(lua_run(L, "gol.set_attrib_color3({1,2,3, 4,5,6, 7,8,9}, 1, 2)"), "");
    EXPECT_EQ(GOL::attrib_3_b.data[0], 7);
    ASSERT_EQ(lua_run(L, "a = qvk.array.new_fp32(6) for i = 1, 6 do a[i] = i end gol.set_attrib_normal(a, 1, 1) "
                         "a[4] = 0"),
              "");
    EXPECT_EQ(GOL::attrib_3_a.data[0], 4);
    ASSERT_EQ(lua_run(L, "gol.set_attrib_color4(0.1, 0.2, 0.3, 0.4)"), "");
    EXPECT_EQ(GOL::attrib_4.data[3], 0.4f);
    // Tables shorter than the count: the entries they lack read as 0, in
    // every table form and in the per-triangle normals.
    GOL::attrib_2.data[9] = 42;
    ASSERT_EQ(lua_run(L, "gol.set_attrib_uv({0.5, 0.25, 0.75}, 5)"), "");
    const FLOAT32 short_uv[10] = {0.5f, 0.25f, 0.75f, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 10; k++)
        EXPECT_EQ(GOL::attrib_2.data[k], short_uv[k]) << k;
    ASSERT_EQ(lua_run(L, "gol.set_attrib_color3({1, 2, 3, 4}, 2, 1)"), "");
    const FLOAT32 short_color[6] = {4, 0, 0, 0, 0, 0};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(GOL::attrib_3_b.data[k], short_color[k]) << k;
    ASSERT_EQ(lua_run(L, "gol.set_attrib_normal3_repeat_3({0, 0, 1}, 2)"), "");
    for (int e = 0; e < 6; e++)
        EXPECT_EQ(GOL::attrib_3_a.data[e * 3 + 2], e < 3 ? 1 : 0) << e;
    // A longer stream grows and keeps its entries for a longer draw.
    ASSERT_EQ(lua_run(L, "local t = {} for i = 1, 200 do t[i] = i end gol.set_attrib_uv(t)"), "");
    EXPECT_GE(GOL::attrib_2.capacity, 100);
    EXPECT_EQ(GOL::attrib_2.data[199], 200);
}

TEST_F(lua_gol_test, DrawFamilySendsTheSameVerticesOnBothPaths)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    ASSERT_EQ(lua_run(L, "f7 = qvk.array.new_fp32(7) for i = 1, 7 do f7[i] = i / 10 end"), "");
    for (bool arrays : {true, false}) {
        GOL::vertex_call_avoid = arrays;
        qvklua::n_gol::g_draw = {};
        // One triangle, the tenth value ignored.
        auto prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.draw_triangles_3d{0,0,0, 1,0,0, 0,1,0, 9}"), ""); });
        ASSERT_EQ(prims.size(), 1u) << arrays;
        ASSERT_EQ(prims[0].v.size(), 3u);
        EXPECT_NEAR(prims[0].v[1].x, 1, 1e-4);
        EXPECT_NEAR(prims[0].v[2].y, 1, 1e-4);
        // Four line vertices, then the loop closes them from the store.
        prims = feedback_capture([&] {
            EXPECT_EQ(lua_run(L, "gol.draw_lines_3d{0,0,0, 1,0,0, 1,1,0, 0,1,0}"), "");
        });
        EXPECT_EQ(prims.size(), 2u);
        prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.draw_line_loop_3d()"), ""); });
        ASSERT_EQ(prims.size(), 4u) << arrays;
        EXPECT_NEAR(prims[3].v[1].x, 0, 1e-4);  // back to the first vertex
        EXPECT_NEAR(prims[3].v[1].y, 0, 1e-4);
        // The triangle group kept its own count.
        prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.draw_triangles_3d()"), ""); });
        EXPECT_EQ(prims.size(), 1u);
        // nb 0 forgets the draw of its group.
        EXPECT_EQ(lua_run(L, "gol.draw_quads_2d({0,0, 1,0, 1,1, 0,1}, 0)"), "");
        EXPECT_TRUE(has(lua_run(L, "gol.draw_quads_2d()"), "0 arguments and no previous draw to reuse."));
        // Numbers form, 2d: the fifth number ignored; nb as a numeric string.
        prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.draw_lines_2d(0, 0, 1, 1, 5)"), ""); });
        EXPECT_EQ(prims.size(), 1u);
        prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.draw_points_2d({0.1,0.2, 0.3,0.4, 0.5,0.6, 0.7,0.8}, '3')"), ""); });
        EXPECT_EQ(prims.size(), 3u);
        // Table start counts vertices: positions 4 to 9.
        prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.draw_points_3d({1,2,3, 0.4,0.5,0.6, 0.7,0.8,0.9}, 2, 1)"), ""); });
        ASSERT_EQ(prims.size(), 2u);
        EXPECT_NEAR(prims[0].v[0].x, 0.4, 1e-4);
        EXPECT_NEAR(prims[1].v[0].z, 0.9, 1e-4);
        // A table shorter than its count and start ask gives zeros for the
        // entries it lacks.
        prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.draw_lines_3d({0.5,0.5,0, 0.25,0.5,0}, 4)"), ""); });
        ASSERT_EQ(prims.size(), 2u) << arrays;
        EXPECT_NEAR(prims[0].v[1].x, 0.25, 1e-4);
        EXPECT_NEAR(prims[1].v[0].x, 0, 1e-4);
        EXPECT_NEAR(prims[1].v[1].y, 0, 1e-4);
        prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.draw_points_2d({0.5,0.25, 0.75,0.5}, 2, 1)"), ""); });
        ASSERT_EQ(prims.size(), 2u) << arrays;
        EXPECT_NEAR(prims[0].v[0].x, 0.75, 1e-4);
        EXPECT_NEAR(prims[1].v[0].x, 0, 1e-4);
        // A 7-element float array gives two 3d vertices, drawn in place.
        prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.draw_points_3d(f7)"), ""); });
        ASSERT_EQ(prims.size(), 2u);
        EXPECT_NEAR(prims[1].v[0].x, 0.4, 1e-4);
        // uv and normal streams switch their arrays on and off again.
        ASSERT_EQ(lua_run(L, "gol.set_attrib_uv{0,0, 1,0, 0,1} gol.set_attrib_normal{0,0,1, 0,0,1, 0,0,1}"), "");
        prims = feedback_capture(
            [&] { EXPECT_EQ(lua_run(L, "gol.draw_triangles_uv_normal_3d{0,0,0, 1,0,0, 0,1,0}"), ""); }, true);
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_NEAR(prims[0].v[1].s, 1, 1e-4);
        EXPECT_NEAR(prims[0].v[2].t, 1, 1e-4);
        EXPECT_EQ(qgl::glIsEnabled(GL_TEXTURE_COORD_ARRAY), GL_FALSE);
        EXPECT_EQ(qgl::glIsEnabled(GL_NORMAL_ARRAY), GL_FALSE);
        EXPECT_TRUE(qgl::glIsEnabled(GL_VERTEX_ARRAY));
    }
    // One GL draw per call on the array path, one call per vertex and
    // stream on the other.
    ASSERT_EQ(lua_run(L, "gol.set_attrib_uv{0,0, 1,0, 0,1}"), "");
    GOL::vertex_call_avoid = true;
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.draw_triangles_uv_3d{0,0,0, 1,0,0, 0,1,0}"), "");
        EXPECT_EQ(calls(qgl::entry::glDrawArrays), 1u);
        EXPECT_EQ(calls(qgl::entry::glVertex3fv), 0u);
    }
    GOL::vertex_call_avoid = false;
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.draw_triangles_uv_3d{0,0,0, 1,0,0, 0,1,0}"), "");
        EXPECT_EQ(calls(qgl::entry::glVertex3fv), 3u);
        EXPECT_EQ(calls(qgl::entry::glTexCoord2fv), 3u);
        EXPECT_EQ(calls(qgl::entry::glDrawArrays), 0u);
    }
    // A redraw after a float array longer than the store reads no further
    // than the store.
    ASSERT_EQ(lua_run(L, "big = qvk.array.new_fp32(3 * 5000) gol.draw_points_3d(big)"), "");
    EXPECT_EQ(qvklua::n_gol::g_draw.last_vertex_count[1][qvklua::n_gol::GROUP_POINTS], 5000);
    if (prim_scratch_3d.vertex_nb_max < 5000u) {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.draw_points_3d()"), "");
        EXPECT_EQ(calls(qgl::entry::glVertex3fv), prim_scratch_3d.vertex_nb_max);
    }
}

TEST_F(lua_gol_test, ImmediateVerticesAndColours)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::multitexcoord_unit0();
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.draw_uv_xyz(0,0,1,2,3, 1,1,4,5,6, 7,8)"), "");
        EXPECT_EQ(calls(qgl::entry::glVertex3fv), 2u);
        EXPECT_EQ(calls(qgl::entry::glTexCoord2fv), 2u);
        ASSERT_EQ(lua_run(L, "gol.vertex(1, 2) gol.vertex(1, 2, 3) gol.vertex2() gol.vertex3(1,2,3, 4,5,6)"), "");
        EXPECT_EQ(calls(qgl::entry::glVertex2fv), 1u);
        EXPECT_EQ(calls(qgl::entry::glVertex3fv), 5u);
    }
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.draw_rgb_uv_xyz(0.2, 0.3, 0.4, 0, 0, 0, 0, 0)"
                             "gol.draw_rgb_uv_xyz(0.2, 0.3, 0.4, 1, 1, 1, 1, 1)"),
                  "");
        EXPECT_EQ(calls(qgl::entry::glColor3fv), 1u);
        ASSERT_EQ(lua_run(L, "gol.draw_g_uv_xyz_uv_xyz(0.5, 0,0,0,0,0, 1,1,1,1,1)"), "");
        EXPECT_EQ(GOL::color_shadow[0], 0.5f);
        EXPECT_EQ(GOL::color_shadow[3], 1.0f);
        ASSERT_EQ(lua_run(L, "gol.draw_rgba_uv_xyz(0.5, 0.5, 0.5, 1, 0,0,0,0,0)"), "");
        EXPECT_EQ(calls(qgl::entry::glColor3fv), 2u);
        EXPECT_EQ(calls(qgl::entry::glColor4fv), 0u);
        ASSERT_EQ(lua_run(L, "gol.draw_rgba_uv_xyz(0/0, 0.5, 0.5, 1, 0,0,0,0,0)"), "");
        EXPECT_EQ(calls(qgl::entry::glColor4fv), 0u);  // a NaN never sends
    }
    // The table form: a table and a float array send the same calls.
    for (const char* code : {"gol.draw_g_uv_xyz_uv_xyz_table{0.25, 0,0,1,2,3, 1,1,4,5,6}",
                             "a = qvk.array.new_fp32(11) a[1] = 0.75 gol.draw_g_uv_xyz_uv_xyz_table(a)"}) {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, code), "");
        EXPECT_EQ(calls(qgl::entry::glColor3fv), 1u) << code;
        EXPECT_EQ(calls(qgl::entry::glVertex3fv), 2u) << code;
    }
    EXPECT_EQ(GOL::color_shadow[0], 0.75f);
    // A short table: the values it lacks read as 0.
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.draw_g_uv_xyz_uv_xyz_table{0.5, 0,0,1}"), "");
        EXPECT_EQ(calls(qgl::entry::glVertex3fv), 2u);
        EXPECT_EQ(GOL::color_shadow[0], 0.5f);
    }
    // texcoord_set_unit_0 installs the unit 0 senders.
    GOL::tex_coord_2fv = nullptr;
    ASSERT_EQ(lua_run(L, "gol.texcoord_set_unit_0(1, 2)"), "");
    EXPECT_NE(GOL::tex_coord_2fv, nullptr);
}

TEST_F(lua_gol_test, ArrayDrawsInstancingAndVertexArrayObject)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    static const FLOAT32 six[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -1, 0};
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    // An array whose length nothing keeps is never drawn from.
    qgl::glVertexPointer(3, GL_FLOAT, 0, six);
    EXPECT_TRUE(has(lua_run(L, "gol.draw_arrays_triangles_3d(6)"),
                    "nb 6 is more than the 0 vertices of the current vertex array."));
    // The six vertices in the 3D scratch store, where the primitive draws
    // leave GL's vertex pointer: drawn, and never past the store's room.
    ASSERT_TRUE(prim_scratch_3d.room(6));
    for (int i = 0; i < 18; i++)
        prim_scratch_3d.vertex[i] = six[i];
    qgl::glVertexPointer(3, GL_FLOAT, 0, prim_scratch_3d.vertex);
    const std::string past = "gol.draw_arrays_triangles_3d(" + std::to_string(prim_scratch_3d.vertex_nb_max + 1) + ")";
    EXPECT_TRUE(has(lua_run(L, past), "is more than the " + std::to_string(prim_scratch_3d.vertex_nb_max) +
                                          " vertices of the current vertex array."));
    {
        gl_counting_scope calls;
        auto prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.draw_arrays_triangles_3d(6)"), ""); });
        EXPECT_EQ(prims.size(), 2u);
        ASSERT_EQ(lua_run(L, "gol.draw_arrays_triangles_3d(6, 1)"), "");
        EXPECT_EQ(calls(qgl::entry::glDrawArrays), 2u);
        // No shading current: no instanced draw.
        ASSERT_EQ(lua_run(L, "gol.draw_arrays_triangles_3d(6, 4)"), "");
        EXPECT_EQ(calls(qgl::entry::glDrawArraysInstanced), 0u);
    }
    c_shading shading;
    shading_current = &shading;
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.draw_arrays_triangles_3d(6, 4)"), "");
        EXPECT_EQ(calls(qgl::entry::glDrawArraysInstanced), 1u);
        EXPECT_EQ(calls(qgl::entry::glDrawArrays), 0u);
        // The instances read no array: many of them, past 2^24 vertices in
        // all, are one draw (rasterised nothing, to keep it short).
        qgl::glEnable(GL_RASTERIZER_DISCARD);
        EXPECT_EQ(lua_run(L, "gol.draw_arrays_triangles_3d(6, 3000000)"), "");
        qgl::glDisable(GL_RASTERIZER_DISCARD);
        EXPECT_EQ(calls(qgl::entry::glDrawArraysInstanced), 2u);
    }
    shading_current = nullptr;
    // A bound vertex array object is unbound, its record 0.
    GLuint vao = 0;
    qgl::glGenVertexArrays(1, &vao);
    gl::c_vao::bind_name(vao);
    ASSERT_EQ(GOL::state_cache.vertex_array_bound, vao);
    EXPECT_TRUE(has(lua_run(L, "gol.draw_arrays_points_3d(1, 'x')"), "at position 2 no number but a String"));
    EXPECT_EQ(GOL::state_cache.vertex_array_bound, 0u);
    GLint bound = -1;
    qgl::glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    qgl::glDeleteVertexArrays(1, &vao);
    // draw_arrays follows the render settings applied last; none: nothing.
    qvklua::n_gol::render_primitive = nullptr;
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.draw_arrays(3)"), "");
        EXPECT_EQ(calls(qgl::entry::glDrawArrays), 0u);
    }
    qvklua::n_gol::render_primitive = [] { return static_cast<INT32>(GL_LINE_STRIP); };
    auto prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.draw_arrays(3)"), ""); });
    EXPECT_EQ(prims.size(), 2u);  // a strip of 3 vertices: two segments
    qvklua::n_gol::render_primitive = nullptr;
}

// The shadow of the current mode against GL's own matrix.
void expect_shadow_is_gl(GLenum which, const FLOAT32* shadow)
{
    FLOAT32 gl_matrix[16];
    qgl::glGetFloatv(which, gl_matrix);
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(shadow[k], gl_matrix[k], 1e-5) << k;
}

TEST_F(lua_gol_test, TransformsKeepTheShadowsGlsOwn)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_EQ(lua_run(L, "gol.set_matrix_projection() gol.set_matrix_identity() gol.set_matrix_modelview() "
                         "gol.set_matrix_identity()"),
              "");
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.rotate_z(0.25)"), "");
        EXPECT_EQ(calls(qgl::entry::glRotatef), 1u);
    }
    expect_shadow_is_gl(GL_MODELVIEW_MATRIX, GOL::matrix_modelview);
    EXPECT_NEAR(GOL::matrix_modelview[1], 1, 1e-6);  // x goes to y
    // Values that do nothing, and the loose and plain readers.
    struct transform_case {
        const char* code;
        FLOAT32 x, y, z;  // where the origin goes
        FLOAT32 sx;       // first column's x
    };
    const transform_case cases[] = {
        {"gol.translate(true, 2)", 0, 2, 0, 1},
        {"gol.translate({1, 2})", 1, 2, 0, 1},
        {"gol.translate_x(true)", 1, 0, 0, 1},
        {"gol.translate_x(false) gol.translate_y(nil) gol.translate(0, 0)", 0, 0, 0, 1},
        {"gol.scale(nil)", 0, 0, 0, 0},
        {"gol.scale_x(nil)", 0, 0, 0, 0},
        {"gol.scale(1) gol.scale_y(1) gol.scale(2, 3)", 0, 0, 0, 2},
        {"gol.push_scale_translate_3d(2, 2, 2, 0, 0, 5)", 0, 0, 10, 2},
        {"gol.push_translate_rotate_z_scale_2d(1, 0, 0.5, 2, 2)", 1, 0, 0, -2},
    };
    for (const transform_case& c : cases) {
        ASSERT_EQ(lua_run(L, "gol.set_matrix_identity()"), "");
        ASSERT_EQ(lua_run(L, c.code), "") << c.code;
        expect_shadow_is_gl(GL_MODELVIEW_MATRIX, GOL::matrix_modelview);
        EXPECT_NEAR(GOL::matrix_modelview[12], c.x, 1e-5) << c.code;
        EXPECT_NEAR(GOL::matrix_modelview[13], c.y, 1e-5) << c.code;
        EXPECT_NEAR(GOL::matrix_modelview[14], c.z, 1e-5) << c.code;
        EXPECT_NEAR(GOL::matrix_modelview[0], c.sx, 1e-5) << c.code;
        while (GOL::matrix_stack_depth() > 0)
            GOL::pop_matrix_gl();
    }
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.translate(0, 0, 0)"), "");
        EXPECT_EQ(calls(qgl::entry::glTranslatef), 1u);
        ASSERT_EQ(lua_run(L, "gol.push_scale_2d(1, 1)"), "");
        EXPECT_EQ(calls(qgl::entry::glPushMatrix), 1u);
        EXPECT_EQ(calls(qgl::entry::glScalef), 0u);
    }
    // Push and pop restore the shadow exactly.
    ASSERT_EQ(lua_run(L, "gol.pop_matrix() gol.translate(3, 4) gol.push_matrix() gol.rotate_x(0.1) gol.pop_matrix()"),
              "");
    EXPECT_EQ(GOL::matrix_modelview[12], 3);
    expect_shadow_is_gl(GL_MODELVIEW_MATRIX, GOL::matrix_modelview);
    // The projection stack leaves the model-view shadow alone.
    FLOAT32 before[16];
    std::copy(GOL::matrix_modelview, GOL::matrix_modelview + 16, before);
    ASSERT_EQ(lua_run(L, "gol.set_matrix_projection() gol.push_matrix() gol.scale(5) gol.pop_matrix() "
                         "gol.set_matrix_modelview()"),
              "");
    EXPECT_TRUE(std::equal(before, before + 16, GOL::matrix_modelview));
    expect_shadow_is_gl(GL_PROJECTION_MATRIX, GOL::matrix_projection);
    // An empty pop reports and keeps the shadow.
    {
        print_probe probe;
        ASSERT_EQ(lua_run(L, "gol.pop_matrix()"), "");
        EXPECT_TRUE(probe.has("Matrix ModelView Stack Empty: can't Pop"));
    }
    EXPECT_EQ(GOL::matrix_modelview[12], 3);
    qgl::glGetError();
    // Pushes GL refuses at its depth are not shadowed.
    GLint depth_max = 0;
    qgl::glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &depth_max);
    ASSERT_EQ(lua_run(L, "for i = 1, " + std::to_string(depth_max + 5) + " do gol.push_matrix() end"), "");
    EXPECT_EQ(GOL::matrix_stack_depth(), depth_max - 1);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_STACK_OVERFLOW));
    ASSERT_EQ(lua_run(L, "gol.translate_z(7)"), "");
    ASSERT_EQ(lua_run(L, "for i = 1, " + std::to_string(depth_max - 1) + " do gol.pop_matrix() end"), "");
    EXPECT_EQ(GOL::matrix_stack_depth(), 0);
    expect_shadow_is_gl(GL_MODELVIEW_MATRIX, GOL::matrix_modelview);
    EXPECT_EQ(GOL::matrix_modelview[14], 0);
}

}  // namespace
