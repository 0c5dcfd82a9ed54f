// The state half of the script table gol against a real context: switches
// and blend modes with the GL calls they send (counted) and the state GL
// ends in, the resets, texture units and their printed errors, the quad
// corners handed to the mapping, colours with and without the modifier,
// begin blocks and display lists, programs, draw buffers and GL errors; and
// the table qvk.fbo.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_state.h"
#include "gol/fbo/fbo_module.h"
#include "gol/shader/glsl.h"
#include "gol/core/gol_shader.h"
#include "gol/shader/shading.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "lua/lua_array.h"
#include "lua/lua_gol.h"
#include "lua/lua_gol_state.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"

#include "draw/feedback_capture.h"
#include "gol/core/gl_counting.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// Plain substring search. lua_run gives back the error text of a chunk and an empty string on
// success, so a non-empty part is never found in the result of a chunk that ran without error. An
// empty part would be found in any text.
bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A GL preference or count set for one test and put back after it.
template <class T>
class scoped_value {
public:
    // saved_ copies the old value in the initializer list, before the body overwrites the
    // variable. The object holds a reference, so the variable must outlive it; the uses here are
    // globals of GOL.
    scoped_value(T& value, T now) : value_(value), saved_(value) { value = now; }
    ~scoped_value() { value_ = saved_; }
    // A copy would write the saved value back a second time, at the end of its own life, over
    // whatever had been set since.
    scoped_value(const scoped_value&) = delete;
    scoped_value& operator=(const scoped_value&) = delete;

private:
    T& value_;
    T saved_;
};

// The records in GOL and the hooks in g_render are globals of the process, while each test opens a
// context of its own. So the fixture puts both back after a test, and a test that talks to GL
// calls start_state() once its context is open, before it counts calls or compares states.
class lua_gol_state_test : public lua_test {
protected:
    void SetUp() override
    {
        // The tables are plugged before the base set-up runs, so they are registered by then.
        // TearDown works the other way round: the base goes first, then the names are taken out of
        // the registrar.
        lua_gol_plug();
        lua_array_plug();
        // Saved before it is emptied. With no hooks set, a test starts without a mapping and
        // without a colour modifier and installs just those it needs.
        saved_render = qvklua::n_gol::g_render;
        qvklua::n_gol::g_render = {};
        // A line that repeats is printed once and then counted. A run of repeats left from an
        // earlier test could hold back a line that a print_probe of this one waits for.
        qvklua::n_gol::print_flood_reset();
        lua_test::SetUp();
    }
    void TearDown() override
    {
        lua_test::TearDown();
        lua_registrar_set("gol", nullptr);
        lua_registrar_set("fbo", nullptr);
        lua_registrar_set("array", nullptr);
        qvklua::n_gol::g_render = saved_render;
        // The context of the test has ended with its body, so what the records say about it no
        // longer holds. Fresh records keep the next test from skipping a call because an old
        // context already had that state.
        GOL::state_cache = GOL::state_cache_rec();
        GOL::program_bound = 0;
        GOL::texture_unit_cur = &GOL::texture_unit_states[0];
        // shading_current and the c_fbo pointers may still point at objects local to the test
        // body, which are gone by now, for instance when an ASSERT left the test before its own
        // clean-up.
        shading_current = nullptr;
        c_fbo::current = c_fbo::previous = nullptr;
    }
    // The context's state as the program's start leaves it, with unit 0
    // current and every unit's records matching GL.
    void start_state()
    {
        GOL::texture_units_number();
        // The record pointer and GL's active unit are two separate things and must name the same
        // unit. They are moved together here, before reset_state() runs.
        GOL::texture_unit_cur = &GOL::texture_unit_states[0];
        qgl::glActiveTexture(GL_TEXTURE0);
        GOL::reset_state();
        GOL::forget_blend_func();
        // Takes a pending error flag out of GL, so that the GL_NO_ERROR checks in the tests speak
        // of the calls of the test and not of the set-up.
        qgl::glGetError();
    }
    GLint get_int(GLenum name)
    {
        // GL writes nothing when it refuses a name, so the result is then 0 and the refusal shows
        // as a GL error. Only for names with a single value: GL_POLYGON_MODE, which gives front
        // and back, is read into an array of two by the tests.
        GLint value = 0;
        qgl::glGetIntegerv(name, &value);
        return value;
    }

    qvklua::n_gol::render_access saved_render;
    // Fixed limits, so the tests do not depend on the driver. With 16 samplers unit 15 is the last
    // that exists and 16 is refused. gtest builds a new fixture for each test, and the old values
    // return when it is destroyed, after TearDown.
    scoped_value<INT32> samplers{GOL::texture_sampler_nb_max, 16};
    scoped_value<INT32> units{GOL::texture_unit_nb_used, 4};
};

// The rows of the table run in order on one context, and a row inherits what the rows before it
// left. An example is the row of enable_blend with nothing to prepare: it expects no glEnable
// because set_blend_min just before it has turned blending on. Moving or inserting a row can
// change the counts of those after it.
TEST_F(lua_gol_state_test, SwitchesSendOnlyWhatTheRecordsMiss)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_state();
    struct switch_case {
        const char* prepare;  // run before counting
        const char* code;
        qgl::entry entry;
        std::uint64_t calls;
    };
    // The count covers the whole code of a row. After set_blend_add_one_zero, two set_blend_add
    // send one pair of factors: the first differs from the record, the second does not. The
    // equation is sent both times. From set_cull_none, set_cull_back sends glEnable but no
    // glCullFace, as the face is already recorded as back. Front fill asked again sends nothing,
    // back fill asked again is sent.
    const switch_case cases[] = {
        {"", "gol.set_blend_add() gol.set_blend_add()", qgl::entry::glBlendEquation, 2},
        {"gol.set_blend_add_one_zero()", "gol.set_blend_add() gol.set_blend_add()", qgl::entry::glBlendFunc, 1},
        {"gol.set_blend_add()", "gol.set_blend_sub() gol.set_blend_max_inv()", qgl::entry::glBlendFunc, 1},
        {"gol.disable_blend()", "gol.set_blend_min()", qgl::entry::glEnable, 1},
        {"", "gol.enable_blend() gol.enable_blend()", qgl::entry::glEnable, 0},
        {"gol.set_depth(0)", "gol.set_depth(nil) gol.set_depth(false)", qgl::entry::glDisable, 0},
        {"gol.set_depth(0)", "gol.set_depth('1') gol.set_depth(true)", qgl::entry::glEnable, 1},
        {"gol.set_depth(1)", "gol.set_depth(0/0)", qgl::entry::glDisable, 1},  // a NaN flag is off
        {"gol.set_line_width(2)", "gol.set_line_width(2) gol.set_point_size(1)", qgl::entry::glLineWidth, 0},
        {"gol.set_cull_none()", "gol.set_cull_back()", qgl::entry::glEnable, 1},
        {"gol.set_cull_none()", "gol.set_cull_back()", qgl::entry::glCullFace, 0},
        {"gol.set_cull_back()", "gol.set_cull_front()", qgl::entry::glCullFace, 1},
        {"", "gol.set_cull_none() gol.set_cull_none()", qgl::entry::glDisable, 1},
        {"gol.set_mask_color(1, 1, 1, 1)", "gol.set_mask_color(true, false, true)", qgl::entry::glColorMask, 1},
        {"", "gol.set_mask_alpha(1)", qgl::entry::glColorMask, 0},
        {"gol.set_front_fill()", "gol.set_front_fill()", qgl::entry::glPolygonMode, 0},
        {"gol.set_back_fill()", "gol.set_back_fill()", qgl::entry::glPolygonMode, 1},
        {"gol.set_logic_op_none()", "gol.set_logic_op_invert() gol.set_logic_op_invert()", qgl::entry::glLogicOp, 1},
        {"", "gol.push_attrib() gol.pop_attrib()", qgl::entry::glPushAttrib, 1},
    };
    for (const switch_case& c : cases) {
        ASSERT_EQ(lua_run(L, c.prepare), "") << c.prepare;
        // Made after the preparing code has run, so that its calls are not counted.
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, c.code), "") << c.code;
        EXPECT_EQ(calls(c.entry), c.calls) << c.prepare << " / " << c.code;
    }
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The state GL is left in.
    ASSERT_EQ(lua_run(L, "gol.disable_blend() gol.set_blend_min()"), "");
    // Blending was off just before: set_blend_min turns it on by itself besides setting the
    // equation.
    EXPECT_TRUE(qgl::glIsEnabled(GL_BLEND));
    EXPECT_EQ(get_int(GL_BLEND_EQUATION_RGB), GL_MIN);
    // The first call records alpha as 0. The second has three arguments, and the form without
    // alpha must take that 0 from the record instead of writing 1.
    ASSERT_EQ(lua_run(L, "gol.set_mask_color(1, 1, 1, 0) gol.set_mask_color(true, false, true)"), "");
    GLboolean mask[4];
    qgl::glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], GL_TRUE);
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_EQ(mask[3], GL_FALSE);  // the alpha mask stays as recorded
    ASSERT_EQ(lua_run(L, "gol.set_mask_color(1, 1, 1, 1)"), "");
    // Zero, negative, nil and NaN widths become 0.0001, since glLineWidth refuses a width that is
    // not above 0. The width is set to 3 before each, so the 0.0001 read back comes from the call
    // under test and not from the one before.
    for (const char* code : {"gol.set_line_width(-3)", "gol.set_line_width(0)", "gol.set_line_width(nil)",
                             "gol.set_line_width(0/0)"}) {
        ASSERT_EQ(lua_run(L, "gol.set_line_width(3)"), "");
        ASSERT_EQ(lua_run(L, code), "") << code;
        // Lua hands the width back as a double. It is brought to float first because 0.0001 has no
        // exact form in either type and the two roundings differ.
        EXPECT_FLOAT_EQ(static_cast<float>(lua_number(L, "return gol.get_line_width()")), 0.0001f) << code;
    }
    ASSERT_EQ(lua_run(L, "gol.set_point_size(true)"), "");
    EXPECT_EQ(lua_number(L, "return gol.get_point_size()"), 1.0);

    // Preferences that forbid a feature.
    {
        scoped_value<bool> depth(GOL::depth_allow, false);
        // The request for depth 1 must change neither GL nor the record. That the record still
        // says off shows just below, where set_depth(0) sends no glDisable; had the 1 been
        // recorded, one would go out.
        ASSERT_EQ(lua_run(L, "gol.set_depth(0) gol.set_depth(1)"), "");
        EXPECT_FALSE(qgl::glIsEnabled(GL_DEPTH_TEST));
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.set_depth(0)"), "");
        EXPECT_EQ(calls(qgl::entry::glDisable), 0u);
    }
    // Puts the logic operation off while the preference still allows it, so the counts that follow
    // start from a known state.
    ASSERT_EQ(lua_run(L, "gol.set_logic_op_none()"), "");
    {
        scoped_value<bool> logic(GOL::logic_op_allow, false);
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.set_logic_op_xor()"), "");
        EXPECT_EQ(calls(qgl::entry::glEnable) + calls(qgl::entry::glLogicOp), 0u);
        EXPECT_FALSE(qgl::glIsEnabled(GL_COLOR_LOGIC_OP));
    }
    // The same request as the one refused above. If the refused one had been recorded, this one
    // would be taken for a repeat and GL_COLOR_LOGIC_OP would stay off.
    ASSERT_EQ(lua_run(L, "gol.set_logic_op_xor()"), "");
    EXPECT_TRUE(qgl::glIsEnabled(GL_COLOR_LOGIC_OP));
    EXPECT_EQ(get_int(GL_LOGIC_OP_MODE), GL_XOR);
    ASSERT_EQ(lua_run(L, "gol.set_logic_op_none()"), "");
    {
        scoped_value<bool> force(GOL::line_force, true);
        // With line_force on, the mode asked for does not matter: point in front and fill at the
        // back both end as GL_LINE.
        ASSERT_EQ(lua_run(L, "gol.set_front_point() gol.set_back_fill()"), "");
        GLint modes[2] = {0, 0};
        qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], GL_LINE);
        EXPECT_EQ(modes[1], GL_LINE);
    }
    {
        scoped_value<bool> smooth(GOL::line_smooth_allow, false);
        ASSERT_EQ(lua_run(L, "gol.set_line_smooth(1)"), "");
        EXPECT_FALSE(qgl::glIsEnabled(GL_LINE_SMOOTH));
    }
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    struct error_case {
        const char* code;
        const char* message;
    };
    const error_case errors[] = {
        {"gol.set_mask_color(1, 1)", "test:1: 2 arguments instead of 3 or 4."},
        {"gol.set_depth()", "not the right arguments number : 0 instead of 1."},
        {"gol.set_line_width(1, 2)", "not the right arguments number : 2 instead of 1."},
        {"gol.push_attrib('x')", "at position 1 no number but a String"},
        {"gol.push_attrib(1, 2)", "2 arguments instead of 0 or 1."},
    };
    // The second lua_run stands in the failure message, which gtest evaluates only when the check
    // fails, so a passing row runs its code once.
    for (const error_case& c : errors)
        EXPECT_TRUE(has(lua_run(L, c.code), c.message)) << c.code << ": " << lua_run(L, c.code);
    // The level is -1 when nothing is pushed. The push and pop of the table above balance, and the
    // two refused push_attrib calls must not have pushed anything before raising their error.
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), -1);
}

// glPopAttrib changes GL's state without passing through the switches, so the records have to
// follow it. Depth goes 0, push, 1, pop: GL is back at 0. Were the record still 1, the next
// set_depth(1) would be skipped as a repeat and depth testing would stay off.
TEST_F(lua_gol_state_test, PopAttribLeavesTheRecordsAsGlHasThem)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_state();
    ASSERT_EQ(lua_run(L, "gol.set_depth(0) gol.set_line_width(1) gol.color4(1, 1, 1, 1) gol.push_attrib() "
                         "gol.set_depth(1) gol.set_line_width(5) gol.set_cull_front() gol.color4(0, 1, 0, 1) "
                         "gol.pop_attrib()"),
              "");
    EXPECT_FALSE(qgl::glIsEnabled(GL_DEPTH_TEST));
    // The switches asked again after the pop reach GL.
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.set_depth(1) gol.set_line_width(5) gol.set_cull_front() gol.color4(0, 1, 0, 1)"),
                  "");
        // The one glEnable is that of the depth test, which was off after the pop. Each of the
        // four switches asks for the value it had inside the push, so a record left from there
        // would show as a count of 0.
        EXPECT_EQ(calls(qgl::entry::glEnable), 1u);
        EXPECT_EQ(calls(qgl::entry::glLineWidth), 1u);
        EXPECT_EQ(calls(qgl::entry::glCullFace), 1u);
        EXPECT_EQ(calls(qgl::entry::glColor4fv), 1u);
    }
    EXPECT_TRUE(qgl::glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GL_FRONT);
    // A separate alpha pair left by GL's stack: the next pair is sent.
    ASSERT_EQ(lua_run(L, "gol.set_blend_add() gol.push_attrib()"), "");
    // Sent straight to GL, past the records, with an alpha pair that differs from the colour pair.
    qgl::glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ZERO, GL_ONE);
    ASSERT_EQ(lua_run(L, "gol.pop_attrib()"), "");
    // The colour pair is the one set_blend_add uses and only the alpha pair differs. The push and
    // pop that follow make the records take in GL's state, and a record that looked at the colour
    // pair alone would then find nothing to send.
    qgl::glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    ASSERT_EQ(lua_run(L, "gol.push_attrib() gol.pop_attrib()"), "");
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.set_blend_add()"), "");
        EXPECT_EQ(calls(qgl::entry::glBlendFunc), 1u);
    }
    EXPECT_EQ(get_int(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    // A pop restoring the active texture unit makes that unit's record current.
    ASSERT_EQ(lua_run(L, "gol.set_tex_unit_cur(0) gol.push_attrib() gol.set_tex_unit_cur(2) gol.pop_attrib()"), "");
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]);
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
}

TEST_F(lua_gol_state_test, ResetsLeaveTheirStartStates)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_state();
    // A mapping seen through the hooks: made current, corners reset.
    static int default_made = 0, corners_reset = 0;
    // The counters are static so that hooks without captures can reach them. They keep their
    // values when the test is repeated in one process, hence the zeroing.
    default_made = corners_reset = 0;
    static bool mark = true;
    // Returning true tells the caller that a mapping was there. The last part of the test empties
    // the hooks and gets the printed lines instead.
    qvklua::n_gol::g_render.map_default_current = [] { return ++default_made > 0; };
    qvklua::n_gol::g_render.map_reset_corners = [] { return ++corners_reset > 0; };
    qvklua::n_gol::g_render.texture_matrix_mark = &mark;
    GLuint program = qgl::glCreateProgram();
    // Unit 2 is bound before unit 1, so 2D texturing is on for both and unit 1 stays current.
    // set_default must therefore also switch off a unit that is not the current one.
    ASSERT_EQ(lua_run(L, "gol.set_tex_unit_2d_bind(2) gol.set_tex_unit_2d_bind(1) gol.set_blend_min_inv() "
                         "gol.set_cull_front() gol.set_front_line() gol.set_matrix_texture() gol.translate(1, 2, 3) "
                         "gol.set_matrix_modelview()"),
              "");
    GOL::use_program(program);
    // The program was never linked, and GL refuses to use such a program with an error. It is
    // taken here so that it does not reach the GL_NO_ERROR check further down.
    qgl::glGetError();
    ASSERT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[1]);
    {
        print_probe probe;
        ASSERT_EQ(lua_run(L, "gol.set_default()"), "");
        EXPECT_TRUE(probe.quiet());
    }
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]);
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    for (INT32 unit = 1; unit < 4; unit++)
        EXPECT_EQ(GOL::texture_unit_states[unit].enabled, 0) << unit;
    // GL is asked about unit 2 directly, without moving texture_unit_cur. The unit must be set
    // back to 0 afterwards, or the record and GL would disagree for the rest of the test.
    qgl::glActiveTexture(GL_TEXTURE2);
    EXPECT_FALSE(qgl::glIsEnabled(GL_TEXTURE_2D));
    qgl::glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(GOL::program_bound, 0u);
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(get_int(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    EXPECT_EQ(get_int(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(get_int(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(qgl::glIsEnabled(GL_BLEND));
    EXPECT_FALSE(qgl::glIsEnabled(GL_CULL_FACE));
    GLint modes[2] = {0, 0};
    qgl::glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(modes[1], GL_FILL);
    FLOAT32 texture_matrix[16];
    qgl::glGetFloatv(GL_TEXTURE_MATRIX, texture_matrix);
    EXPECT_EQ(texture_matrix[12], 0.0f);
    // Matrices are stored by columns, so element 12 is the shift along x, which the script's
    // translate(1, 2, 3) makes 1. The program's own copy must return to 0 along with GL's.
    EXPECT_EQ(GOL::matrix_texture[12], 0.0f);
    EXPECT_FALSE(mark);
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(default_made, 1);
    EXPECT_EQ(corners_reset, 1);
    qgl::glDeleteProgram(program);

    // reset: back-face culling on; the blend factors as they were.
    ASSERT_EQ(lua_run(L, "gol.set_blend_add_one_zero() gol.set_cull_none() gol.reset()"), "");
    EXPECT_TRUE(qgl::glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(get_int(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(corners_reset, 2);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Without mappings both skip that step with a line and do the rest.
    qvklua::n_gol::g_render = {};
    print_probe probe;
    // Culling is off before the call, so finding it on afterwards proves that reset went on with
    // its other work after skipping the corners. The set_default below is checked the same way,
    // from on to off.
    ASSERT_EQ(lua_run(L, "gol.set_cull_none() gol.reset()"), "");
    EXPECT_TRUE(probe.has("lua::n_gol::reset() : try to reset the quad corners but no current mapping, step skipped."));
    EXPECT_TRUE(qgl::glIsEnabled(GL_CULL_FACE));
    ASSERT_EQ(lua_run(L, "gol.set_default()"), "");
    EXPECT_TRUE(probe.has("lua::n_gol::set_default() : try to make the default mapping current but there is none"));
    EXPECT_FALSE(qgl::glIsEnabled(GL_CULL_FACE));
}

TEST_F(lua_gol_state_test, TextureUnitsDimensionsAndWraps)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_state();
    {
        print_probe probe;
        ASSERT_EQ(lua_run(L, "gol.set_tex_unit_cur(0)"), "");
        EXPECT_TRUE(probe.quiet());
        // A unit out of range is a printed line and not a Lua error, so the script goes on and
        // lua_run gives an empty string. The current unit stays as it was.
        ASSERT_EQ(lua_run(L, "gol.set_tex_unit_cur(16)"), "");
        EXPECT_TRUE(probe.has("texture unit 16 don't exist only 16 texture units"));
        ASSERT_EQ(lua_run(L, "gol.set_tex_unit_cur(-1)"), "");
        EXPECT_TRUE(probe.has("texture unit -1 don't exist only 16 texture units"));
    }
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]);
    ASSERT_EQ(lua_run(L, "gol.set_tex_unit_cur(3)"), "");
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    // select('#') tells no value from nil: the getter returns nothing at all for a unit out of
    // range, where a returned nil would count as 1.
    EXPECT_EQ(lua_number(L, "return select('#', gol.get_tex_unit_2d_bind(16))"), 0);
    EXPECT_EQ(lua_number(L, "return select('#', gol.get_tex_unit_2d_bind(-1))"), 0);
    // Written into the record by hand: the getter answers from the record without asking GL. The
    // same 7 turns up again in the line of dump_tex_unit below.
    GOL::texture_unit_states[0].bind_2d = 7;
    EXPECT_EQ(lua_number(L, "return gol.get_tex_unit_2d_bind(0)"), 7);

    // One-argument 2D bind on a fixed unit: GL_TEXTURE_2D on, dimension 2;
    // set_tex_unit_0d puts it off.
    ASSERT_EQ(lua_run(L, "gol.set_tex_unit_2d_bind(1)"), "");
    EXPECT_EQ(GOL::texture_unit_states[1].enabled, 2);
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_TRUE(qgl::glIsEnabled(GL_TEXTURE_2D));
    // Unit 1 is put off while unit 0 is the current one. GL is then switched to unit 1 by hand to
    // look at it, and back to 0.
    ASSERT_EQ(lua_run(L, "gol.set_tex_unit_cur(0) gol.set_tex_unit_0d(1) gol.set_tex_unit_0d(9)"), "");
    EXPECT_EQ(GOL::texture_unit_states[1].enabled, 0);
    qgl::glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(qgl::glIsEnabled(GL_TEXTURE_2D));
    qgl::glActiveTexture(GL_TEXTURE0);
    ASSERT_EQ(lua_run(L, "gol.set_tex_unit_cur(0)"), "");
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]);

    // The two-argument form binds the bank slot on the unit made current.
    static std::vector<INT32> slots;
    slots.clear();
    texturing_services saved = texturing_service;
    // Takes the place of the real loader and only notes the slot numbers, so no texture bank is
    // needed. The services are copied before and put back after, as they are global.
    texturing_service.load_and_upload_2d = [](INT32 slot) { slots.push_back(slot); };
    // In the form with two arguments 2 is the unit and 5 the slot. The slot reaches the loader as
    // given, -1 included, and a string that reads as a number is converted.
    ASSERT_EQ(lua_run(L, "gol.set_tex_unit_2d_bind(2, 5) gol.bind_texture(-1) gol.bind_texture('3')"), "");
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[2]);
    EXPECT_EQ(slots, (std::vector<INT32>{5, -1, 3}));
    {
        print_probe probe;
        // A table or a missing argument is printed and does not raise an error. Neither call may
        // reach the loader, which is why the list still holds three slots afterwards.
        ASSERT_EQ(lua_run(L, "gol.bind_texture({})\ngol.bind_texture()"), "");
        EXPECT_TRUE(probe.has("lua::n_gol::bind_texture() : no number at position 1 but a table"));
        EXPECT_TRUE(probe.has("qvklua::n_gol::bind_texture() require one argument, none here"));
    }
    EXPECT_EQ(slots.size(), 3u);
    texturing_service = saved;
    ASSERT_EQ(lua_run(L, "gol.set_tex_unit_cur(0)"), "");

    // Dimensions: none while texture_allow is off; any value recorded.
    ASSERT_EQ(lua_run(L, "gol.set_texture_dim(2)"), "");
    EXPECT_TRUE(qgl::glIsEnabled(GL_TEXTURE_2D));
    {
        scoped_value<bool> allow(GOL::texture_allow, false);
        ASSERT_EQ(lua_run(L, "gol.set_texture_dim(3)"), "");
        EXPECT_EQ(lua_number(L, "return gol.get_texture_dim()"), 2);
    }
    // No texture target belongs to dimension 5. The value is recorded all the same and 2D
    // texturing goes off, whereas the 3 asked for while texture_allow was off left the record at
    // 2.
    ASSERT_EQ(lua_run(L, "gol.set_texture_dim(5)"), "");
    EXPECT_FALSE(qgl::glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(lua_number(L, "return gol.get_texture_dim()"), 5);
    {
        print_probe probe;
        ASSERT_EQ(lua_run(L, "gol.dump_tex_unit(1, 2)"), "");
        EXPECT_TRUE(probe.has("tu cur is 0"));
        EXPECT_TRUE(probe.has("Tu  0 :     7 ??"));
    }
    ASSERT_EQ(lua_run(L, "gol.set_texture_dim(0)"), "");
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Filters and wraps reach the bound 2D texture, S then T.
    GLuint texture = 0;
    qgl::glGenTextures(1, &texture);
    // Filters and wraps are kept by the texture object, so one of the test's own is bound, and it
    // is deleted at the end.
    qgl::glBindTexture(GL_TEXTURE_2D, texture);
    struct wrap_case {
        const char* code;
        GLint s, t;
    };
    // Where a name has two parts, the first is S and the second T: edge_repeat clamps S and
    // repeats T. The rows border_mirror and mirror_border hold the same two modes the other way
    // round, so swapped axes would fail.
    const wrap_case wraps[] = {
        {"gol.set_wrap_2d_mirroredge()", GL_MIRROR_CLAMP_TO_EDGE, GL_MIRROR_CLAMP_TO_EDGE},
        {"gol.set_wrap_2d_edge_repeat()", GL_CLAMP_TO_EDGE, GL_REPEAT},
        {"gol.set_wrap_2d_border_mirror()", GL_CLAMP_TO_BORDER, GL_MIRRORED_REPEAT},
        {"gol.set_wrap_2d_mirror_border()", GL_MIRRORED_REPEAT, GL_CLAMP_TO_BORDER},
        {"gol.set_wrap_2d_repeat()", GL_REPEAT, GL_REPEAT},
    };
    for (const wrap_case& c : wraps) {
        ASSERT_EQ(lua_run(L, c.code), "") << c.code;
        GLint s = 0, t = 0;
        qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        EXPECT_EQ(s, c.s) << c.code;
        EXPECT_EQ(t, c.t) << c.code;
    }
    ASSERT_EQ(lua_run(L, "gol.set_minification_linear_mipmap_nearest() gol.set_magnification_nearest()"), "");
    GLint min_filter = 0, mag_filter = 0;
    qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
    qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_filter);
    EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(mag_filter, GL_NEAREST);
    qgl::glDeleteTextures(1, &texture);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_TRUE(has(lua_run(L, "gol.dump_tex_unit(1)"), "1 arguments instead of 0 or 2."));
    EXPECT_TRUE(has(lua_run(L, "gol.set_tex_unit_cur('x')"), "at position 1 no number but a String"));
    EXPECT_TRUE(has(lua_run(L, "gol.set_tex_unit_2d_bind(1, 2, 3)"), "3 arguments instead of 1 or 2."));
}

// What set_quad_uv hands the current mapping: a rectangle or four (u, v)
// pairs, as the script gave them; the mapping places them.
struct fake_map {
    // What the hooks return. False plays the case of no current mapping, which set_quad_uv answers
    // with a printed line. The members are static because the hooks are plain function pointers
    // without an object.
    static inline bool present = true;
    static inline INT32 count = 0;  // 4: a rectangle, 8: pairs
    static inline FLOAT32 values[8] = {};
    static bool rect(FLOAT32 u0, FLOAT32 v0, FLOAT32 u1, FLOAT32 v1)
    {
        const FLOAT32 r[4] = {u0, v0, u1, v1};
        // Clears all eight values first, so that those a rectangle does not fill compare equal to
        // the zeros that the table of cases leaves at its end, whatever an earlier row with pairs
        // had stored.
        std::fill(values, values + 8, 0.f);
        std::copy(r, r + 4, values);
        count = 4;
        return present;
    }
    static bool pairs(const FLOAT32 k[8])
    {
        std::copy(k, k + 8, values);
        count = 8;
        return present;
    }
};

TEST_F(lua_gol_state_test, QuadCornersGoToTheMappingAsTheScriptGaveThem)
{
    qvklua::n_gol::g_render.map_quad_from_rect = &fake_map::rect;
    qvklua::n_gol::g_render.map_quad_from_pairs = &fake_map::pairs;
    struct corner_case {
        const char* code;
        INT32 count;
        FLOAT32 values[8];
    };
    // No argument means the whole texture, from 0, 0 to 1, 1. A nil or a table in a place counts
    // as 0 and does not raise an error, so (nil, 2, {}, 4) arrives as 0, 2, 0, 4. The text '8'
    // arrives as the number 8.
    const corner_case cases[] = {
        {"gol.set_quad_uv()", 4, {0, 0, 1, 1}},
        {"gol.set_quad_uv(0.25, 0.25, 0.75, 0.75)", 4, {0.25f, 0.25f, 0.75f, 0.75f}},
        {"gol.set_quad_uv(1, 2, 3, 4, 5, 6, 7, 8)", 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"gol.set_quad_uv(1, 2, 3, 4, 5, 6, 7, '8')", 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"gol.set_quad_uv(nil, 2, {}, 4)", 4, {0, 2, 0, 4}},
    };
    for (const corner_case& c : cases) {
        // Set to 0 before each row, so a call that never reached a hook cannot pass with the count
        // of the row before.
        fake_map::count = 0;
        ASSERT_EQ(lua_run(L, c.code), "") << c.code;
        EXPECT_EQ(fake_map::count, c.count) << c.code;
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(fake_map::values[i], c.values[i]) << c.code << " value " << i;
    }
    EXPECT_TRUE(has(lua_run(L, "gol.set_quad_uv(1, 2, 3)"), "test:1: 3 arguments instead of 0 or 4 or 8."));
    fake_map::present = false;
    print_probe probe;
    ASSERT_EQ(lua_run(L, "gol.set_quad_uv()"), "");
    EXPECT_TRUE(probe.has("lua::n_gol::set_quad_uv() : try to draw set_quad() but no current mapping, instruction "
                          "skipped."));
    // Every frame the same problem: printed once, then counted.
    ASSERT_EQ(lua_run(L, "for i = 1, 5 do gol.set_quad_uv() end"), "");
    EXPECT_EQ(probe.count("no current mapping"), 1);
    ASSERT_EQ(lua_run(L, "gol.bind_texture()"), "");
    EXPECT_TRUE(probe.has("(repeated 5 times)"));
    fake_map::present = true;
}

TEST_F(lua_gol_state_test, ColoursReachGlOnlyWhenTheyChange)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_state();
    struct colour_case {
        const char* code;
        FLOAT32 rgba[4];
    };
    // The forms fill in a missing alpha differently: the table {1, 0, 0} gives 0, three separate
    // numbers give 1. A nil alpha counts as 0, as in the cyan row. In the row with color4 and then
    // color3 just the alpha changes, from 0.5 to 1, so the comparison with the record has to
    // include it.
    const colour_case cases[] = {
        {"gol.color{1, 0, 0}", {1, 0, 0, 0}},
        {"gol.color(true)", {1, 1, 1, 1}},
        {"gol.color(0.5)", {0.5f, 0.5f, 0.5f, 1}},
        {"gol.color(1, 0, 0)", {1, 0, 0, 1}},
        {"gol.color(0.1, 0.2, 0.3, 0.4)", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"gol.color_red()", {1, 0, 0, 1}},
        {"gol.color_orange(0.5)", {1, 0.647059f, 0, 0.5f}},
        {"gol.color_cyan(nil)", {0, 1, 1, 0}},
        {"gol.color_grey(0.2, 0.7)", {0.2f, 0.2f, 0.2f, 0.7f}},
        {"gol.color4(1, 1, 1, 0.5) gol.color3(1, 1, 1)", {1, 1, 1, 1}},
        {"gol.color3()", {0, 0, 0, 1}},
        {"gol.color_direct(0.25, 0.5, 0.75)", {0.25f, 0.5f, 0.75f, 1}},
    };
    // GL is asked after each row, in a context of its own (Mesa keeps the old
    // alpha through the first glColor3fv after a query of the colour).
    for (const colour_case& c : cases) {
        gl_test_context row_ctx;
        ASSERT_TRUE(row_ctx.ok());
        // The record outlives the context of the row before. No row asks for a channel of -1, so
        // the colour that follows is certain to differ from the record and is sent to the new
        // context.
        for (FLOAT32& channel : GOL::color_shadow)
            channel = -1;
        // A colour that no row expects. If the code of the row sent nothing, GL would still show
        // 0.9 and the check would fail.
        ASSERT_EQ(lua_run(L, "gol.color4(0.9, 0.9, 0.9, 0.9)"), "");
        ASSERT_EQ(lua_run(L, c.code), "") << c.code;
        FLOAT32 gl_colour[4];
        qgl::glGetFloatv(GL_CURRENT_COLOR, gl_colour);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(gl_colour[i], c.rgba[i], 1e-6) << c.code << " channel " << i;
            EXPECT_NEAR(GOL::color_shadow[i], c.rgba[i], 1e-6) << c.code << " channel " << i;
        }
    }
    {
        gl_counting_scope calls;
        // Four ways to ask for opaque white, and only the first changes the colour. The counts of
        // both entry points are added, so it does not matter through which of them a form sends.
        ASSERT_EQ(lua_run(L, "gol.color_white() gol.color_white() gol.color(1, 1, 1, 1) gol.color3(1, 1, 1)"), "");
        EXPECT_EQ(calls(qgl::entry::glColor4fv) + calls(qgl::entry::glColor3fv), 1u);
    }
    // The modifier acts on the modified colours only.
    qvklua::n_gol::g_render.color_modify = [](FLOAT32* rgba) {
        for (int i = 0; i < 4; i++)
            rgba[i] *= 0.5f;
    };
    ASSERT_EQ(lua_run(L, "gol.color_white()"), "");
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(GOL::color_shadow[i], 0.5f) << i;
    ASSERT_EQ(lua_run(L, "gol.color_direct(1, 1, 1, 1)"), "");
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(GOL::color_shadow[i], 1.0f) << i;

    const char* errors[][2] = {
        {"gol.color_grey()", "0 arguments instead of 1 or 2."},
        {"gol.color(1, 2)", "2 arguments instead of 1 or 3 or 4."},
        {"gol.color()", "0 arguments instead of 1 or 3 or 4."},
        {"gol.color_red(1, 2)", "2 arguments instead of 0 or 1."},
        {"gol.color_direct(1, 2)", "2 arguments instead of 3 or 4."},
    };
    // The argument count is checked before anything is sent, so a refused call leaves the colour
    // alone.
    gl_counting_scope calls;
    for (const auto& e : errors)
        EXPECT_TRUE(has(lua_run(L, e[0]), e[1])) << e[0];
    EXPECT_EQ(calls(qgl::entry::glColor4fv) + calls(qgl::entry::glColor3fv), 0u);
}

TEST_F(lua_gol_state_test, ListsReplayWhatTheyRecorded)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_state();
    // id is a Lua global on purpose, since the later chunks of this test read it and a local would
    // end with its chunk.
    const double id = lua_number(L, "id = gol.gen_list() return id");
    ASSERT_GT(id, 0);
    auto prims = feedback_capture([&] {
        EXPECT_EQ(lua_run(L, "gol.compile_list(id) gol.begin_quads() gol.vertex(0, 0) gol.vertex(1, 0) "
                             "gol.vertex(1, 1) gol.vertex(0, 1) gol.do_end() gol.end_list()"),
                  "");
    });
    EXPECT_TRUE(prims.empty());  // recorded, not drawn
    // Lists are called by number, and calling list 0 raises no error and adds no GL error.
    prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.call_list(id) gol.call_list(0)"), ""); });
    ASSERT_FALSE(prims.empty());
    size_t vertices = 0;
    for (const fb_prim& p : prims)
        vertices += p.v.size();
    // Only a lower limit, because GL may hand a quad back in feedback mode as one polygon of 4
    // vertices or split into triangles, which makes 6.
    EXPECT_GE(vertices, 4u);
    prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.call_list(tostring(id))"), ""); });
    EXPECT_FALSE(prims.empty());
    prims = feedback_capture([&] { EXPECT_EQ(lua_run(L, "gol.begin_lines(9) gol.vertex(0, 0) gol.vertex(1, 1) gol.do_end()"), ""); });
    EXPECT_EQ(prims.size(), 1u);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const char* errors[][2] = {
        {"gol.call_list('x')", "at position 1 no number but a String"},
        {"gol.call_list(nil)", "at position 1 no number but a Nil"},
        {"gol.compile_list()", "not the right arguments number : 0 instead of 1."},
        {"gol.call_list(1, 2)", "not the right arguments number : 2 instead of 1."},
    };
    for (const auto& e : errors)
        EXPECT_TRUE(has(lua_run(L, e[0]), e[1])) << e[0];
}

TEST_F(lua_gol_state_test, ProgramsDrawBuffersAndErrors)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_state();
    // A frame buffer with three colour attachments.
    GLuint fbo = 0, textures[3] = {};
    qgl::glGenFramebuffers(1, &fbo);
    // Attachments can be chosen as draw buffers only while a frame buffer object is bound, and the
    // draw buffers are part of its state. So this one must stay bound until they have been read.
    qgl::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    qgl::glGenTextures(3, textures);
    for (int i = 0; i < 3; i++) {
        qgl::glBindTexture(GL_TEXTURE_2D, textures[i]);
        qgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        qgl::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, textures[i], 0);
    }
    // An argument's place picks the attachment, and a false leaves a gap: (true, false, true)
    // gives attachment 0, none, attachment 2, and does not move the last one up. Numbers and
    // numeric strings work as flags too.
    ASSERT_EQ(lua_run(L, "gol.set_draw_attachment(true, false, true)"), "");
    EXPECT_EQ(get_int(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(get_int(GL_DRAW_BUFFER1), GL_NONE);
    EXPECT_EQ(get_int(GL_DRAW_BUFFER2), GL_COLOR_ATTACHMENT2);
    ASSERT_EQ(lua_run(L, "gol.set_draw_attachment(0, '1')"), "");
    EXPECT_EQ(get_int(GL_DRAW_BUFFER0), GL_NONE);
    EXPECT_EQ(get_int(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT1);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    qgl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    qgl::glDeleteFramebuffers(1, &fbo);
    qgl::glDeleteTextures(3, textures);
    // One argument in the opening text and sixteen added by the loop make 17, one over the limit
    // of 16.
    std::string seventeen = "gol.set_draw_attachment(1";
    for (int i = 1; i < 17; i++)
        seventeen += ", 1";
    EXPECT_TRUE(has(lua_run(L, seventeen + ")"), "too many arguments : 17 instead of 16."));
    EXPECT_TRUE(has(lua_run(L, "gol.set_draw_attachment()"), "not enough arguments : 0 instead of 1 at least."));

    // Programs: one GL call per change.
    GLuint program = qgl::glCreateProgram();
    GLuint vertex = qgl::glCreateShader(GL_VERTEX_SHADER);
    const char* source = "void main() { gl_Position = gl_Vertex; }";
    qgl::glShaderSource(vertex, 1, &source, nullptr);
    qgl::glCompileShader(vertex);
    qgl::glAttachShader(program, vertex);
    // The program has to be linked, as glUseProgram would refuse it otherwise and
    // GL_CURRENT_PROGRAM would not show it.
    qgl::glLinkProgram(program);
    const std::string use = "gol.use_program(" + std::to_string(program) + ")";
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, use + " " + use), "");
        EXPECT_EQ(calls(qgl::entry::glUseProgram), 1u);
    }
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), static_cast<GLint>(program));
    EXPECT_EQ(lua_number(L, "return gol.get_program_used()"), program);
    EXPECT_TRUE(has(lua_run(L, "gol.use_program(nil)"), "test:1: at position 1 no number but a Nil"));
    EXPECT_TRUE(has(lua_run(L, "gol.use_program(true)"), "at position 1 no number but a Boolean"));
    EXPECT_TRUE(has(lua_run(L, "gol.use_program(1, 2)"), "2 arguments instead of 0 or 1."));
    // The text '0' is taken as a number and unbinds the program; no argument does the same. A nil
    // given as argument is refused, so a variable left unset in a script does not unbind by
    // accident.
    ASSERT_EQ(lua_run(L, "gol.use_program('0')"), "");
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    ASSERT_EQ(lua_run(L, use + " gol.use_program()"), "");
    EXPECT_EQ(GOL::program_bound, 0u);
    qgl::glDeleteProgram(program);
    qgl::glDeleteShader(vertex);

    // GL errors: nothing when none is pending; the first one otherwise.
    EXPECT_EQ(lua_number(L, "return select('#', gol.get_error())"), 0);
    // Lets the next message through even if the same one was printed and is being counted as a
    // repeat.
    GOL::error_flood_reset();
    qgl::glEnable(0x1234);
    {
        print_probe probe;
        // The script gets GL's error code, while the text it passed goes into the printed line.
        // The call also takes the error out of GL, as the check after the block shows.
        EXPECT_EQ(lua_number(L, "return gol.get_error('the script')"), GL_INVALID_ENUM);
        EXPECT_TRUE(probe.has(": the script : GL_INVALID_ENUM"));
    }
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(has(lua_run(L, "gol.get_error(nil)"), "at position 1 nil where string needed"));
    EXPECT_TRUE(has(lua_run(L, "gol.get_error(1, 2)"), "2 arguments instead of 0 or 1."));

    // Flushes follow the preferences; the _always forms do not.
    struct flush_case {
        bool flush_allow, finish_allow, finish_force;
        const char* code;
        std::uint64_t flushes, finishes;
    };
    // flush sends glFlush if flush_allow is on and, with finish_allow and finish_force both on, a
    // glFinish as well. In the second row flush_allow is off and the glFinish still goes out. In
    // the fourth row finish sends nothing, so the one flush and one finish come from the _always
    // forms.
    const flush_case flushes[] = {
        {true, true, true, "gol.flush()", 1, 1},
        {false, true, true, "gol.flush()", 0, 1},
        {true, true, false, "gol.flush()", 1, 0},
        {false, false, false, "gol.finish() gol.flush_always() gol.finish_always()", 1, 1},
        {true, true, false, "gol.finish()", 0, 1},
    };
    for (const flush_case& c : flushes) {
        scoped_value<bool> a(GOL::flush_allow, c.flush_allow), b(GOL::finish_allow, c.finish_allow),
            d(GOL::finish_force, c.finish_force);
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, c.code), "");
        EXPECT_EQ(calls(qgl::entry::glFlush), c.flushes) << c.code << " " << c.flush_allow << c.finish_allow;
        EXPECT_EQ(calls(qgl::entry::glFinish), c.finishes) << c.code << " " << c.flush_allow << c.finish_allow;
    }
}

TEST_F(lua_gol_state_test, UniformsGoOutOnlyFromAValidShading)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_state();
    c_shading shading;
    // Points at a local object, so it is cleared again before the test ends.
    shading_current = &shading;
    {
        // Not valid: nothing at all, nothing printed.
        print_probe probe;
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.update_uniform_vertex() gol.update_uniform_fragment() gol.update_uniform_render() "
                             "gol.update_uniform_compute_int() gol.update_uniform_geometry()"),
                  "");
        EXPECT_EQ(calls(qgl::entry::glUniform1iv) + calls(qgl::entry::glUniform1fv) +
                      calls(qgl::entry::glProgramUniform1iv),
                  0u);
        EXPECT_TRUE(probe.quiet());
    }
    // A linked program that reads the vertex integers and floats.
    const std::filesystem::path folder = lua_test_folder();
    // The vertex shader reads qvk_vu_int[3] so that GL keeps the array at its four elements: a
    // linker may drop uniforms that are not used and cut an array after the last index read.
    // Without that, the look at the fourth element below would have nothing to read.
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"v.glsl", "#version 120\nuniform int qvk_vu_int[4];\nuniform float qvk_vu_float[8];\n"
                   "void main() { gl_Position = gl_Vertex + vec4(float(qvk_vu_int[0] + qvk_vu_int[3]) + "
                   "qvk_vu_float[1], 0.0, 0.0, 0.0); }\n"},
        {"f.glsl", "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n"},
    };
    for (const auto& f : files)
        std::ofstream(folder / f.name) << f.text;
    c_shader_glsl vertex(SHADER_TYPE_VERTEX), fragment(SHADER_TYPE_FRAGMENT);
    vertex.set_fname((folder / "v.glsl").c_str());
    fragment.set_fname((folder / "f.glsl").c_str());
    vertex.load();
    fragment.load();
    ASSERT_TRUE(vertex.compiled && fragment.compiled);
    shading.render_program = new c_program_render_glsl();
    ASSERT_TRUE(shading.render_program->relink(&vertex, &fragment, nullptr));
    // Set by hand, since the program was linked here directly. Until this is true the uploads do
    // nothing, as the first block shows.
    shading.valid = true;
    // glUniform calls act on the program in use, so it must be in use before the uploads.
    shading.render_program->use();
    shading.uniform.vu_int[3] = 2;
    {
        gl_counting_scope calls;
        // The integers are compared with what was last sent, so the second call sends nothing. The
        // floats below are sent each time, hence a count of 2 for the same two calls.
        ASSERT_EQ(lua_run(L, "gol.update_uniform_vertex_int() gol.update_uniform_vertex_int()"), "");
        EXPECT_EQ(calls(qgl::entry::glUniform1iv), 1u);
        ASSERT_EQ(lua_run(L, "gol.update_uniform_vertex_float() gol.update_uniform_vertex_float()"), "");
        EXPECT_EQ(calls(qgl::entry::glUniform1fv), 2u);
    }
    GLint sent[4] = {};
    qgl::glGetUniformiv(shading.render_program->program,
                        qgl::glGetUniformLocation(shading.render_program->program, "qvk_vu_int"), sent);
    EXPECT_EQ(sent[0], 0);
    shading.uniform.vu_int[3] = 5;  // only the last one changed: all four again
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "gol.update_uniform_vertex_int()"), "");
        EXPECT_EQ(calls(qgl::entry::glUniform1iv), 1u);
        // No compute stage: the compute uploads do nothing, silently.
        print_probe probe;
        ASSERT_EQ(lua_run(L, "gol.update_uniform_compute() gol.update_uniform_compute_float()"), "");
        EXPECT_EQ(calls(qgl::entry::glProgramUniform1fv), 0u);
        EXPECT_TRUE(probe.quiet());
    }
    GLint location = qgl::glGetUniformLocation(shading.render_program->program, "qvk_vu_int");
    GLint last = 0;
    // glGetUniformiv gives one element of an array at a time, so the fourth is read from the
    // location after the first three.
    qgl::glGetUniformiv(shading.render_program->program, location + 3, &last);
    EXPECT_EQ(last, 5);
    shading.render_program->detach_all();
    // The program is taken out of use and the pointer cleared while shading still exists, since
    // both refer to things that end with this test.
    GOL::use_program(0);
    shading_current = nullptr;
    std::filesystem::remove_all(folder);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(lua_gol_state_test, FboTableNamesTheCurrentAndPreviousModule)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    start_state();
    EXPECT_EQ(lua_text(L, "return tostring(qvk.fbo.get_cur())"), "nil");
    {
        // No module is current, so unbind has nothing to do and sends no call. The extra arguments
        // are ignored and raise no error.
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "qvk.fbo.unbind(1, 2)"), "");
        EXPECT_EQ(calls(qgl::entry::glBindFramebuffer), 0u);
    }
    c_fbo module;
    c_fbo::current = &module;
    // Only the record says that 5 is bound, GL has no such binding. It gives unbind something to
    // undo, so that one glBindFramebuffer goes out and the record returns to 0.
    GOL::state_cache.framebuffer_bound = 5;
    const double ref = lua_number(L, "return qvk.fbo.get_cur()");
    // The module reaches the script as a number whose highest byte is 1, that is from 0x01000000
    // to 0x01FFFFFF. A double holds any 32-bit value exactly, so the cast back loses nothing.
    EXPECT_EQ(static_cast<UINT32>(ref) >> 24, 1u);
    {
        gl_counting_scope calls;
        ASSERT_EQ(lua_run(L, "qvk.fbo.unbind()"), "");
        EXPECT_EQ(calls(qgl::entry::glBindFramebuffer), 1u);
    }
    EXPECT_EQ(GOL::state_cache.framebuffer_bound, 0);
    EXPECT_EQ(lua_text(L, "return tostring(qvk.fbo.get_cur())"), "nil");
    // After the unbind the module has moved from current to previous, and the script gets the same
    // number for it as before, so a script may compare the two.
    EXPECT_EQ(lua_number(L, "return qvk.fbo.get_prev()"), ref);
    EXPECT_EQ(c_fbo::previous, &module);
    // module ends with this body, before TearDown runs, so the pointers to it are cleared here.
    c_fbo::current = c_fbo::previous = nullptr;
}

}  // namespace
