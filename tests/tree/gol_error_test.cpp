// GL error report, checking points, enum names, the "# OpenGL : " prints and
// the debug output (scripted GL, and Mesa's own debug messages).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/print.h"
#include "base/print_probe.h"
#include "gol/core/gl_fake.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "tree/layer_current.h"

namespace {

// Printed once, as the last line, when draining the error queue is given up.
const char* const LOOPING = "GL looping on the same error, Quorvel now stop to print this error.";

// Builds the full expected line, so a test compares prefix, place, caller and error name at once.
// Place "layer_7" and caller "after draw" end as "GL Error in layer_7 : after draw : " plus the
// name.
std::string error_line(const char* place, const char* caller, const char* name)
{
    return std::string("!!! ERR-> # OpenGL : GL Error in ") + place + " : " + caller + " : " + name;
}

// The lines that carry a text, in order.
std::vector<std::string> lines_with(const print_probe& probe, const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& line : probe.lines())
        if (line.find(text) != std::string::npos)
            out.push_back(line);
    return out;
}

// Gives each test a known place name, checking switched off and no memory of earlier errors.
// Without the reset, an error already reported by another test could be folded into a repeat count
// instead of being printed.
class GolErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_print_where("test place");
        GOL::error_check = false;
        GOL::error_flood_reset();
    }
    void TearDown() override
    {
        set_print_where("Starting");
        GOL::error_check = false;
    }
};

}  // namespace

TEST_F(GolErrorTest, ReportDrainsAndStopsOnLoops)
{
    struct error_case {
        const char* what;
        // What the scripted glGetError returns, in order; once it is used up, repeat is returned
        // on each further call. The first error is not in here, because it is passed to
        // check_error() as an argument.
        std::vector<GLenum> queue;
        GLenum repeat;
        std::vector<const char*> printed;  // error names in order
        bool looping;
    };
    // The two endless cases stop at different points. The passed error coming straight back prints
    // one line; a different error that then repeats prints the first line plus eight of its own,
    // nine in all. Both end with the looping line.
    const error_case cases[] = {
        {"two errors then none", {GL_INVALID_VALUE}, GL_NO_ERROR, {"GL_INVALID_ENUM", "GL_INVALID_VALUE"}, false},
        {"one error only", {}, GL_NO_ERROR, {"GL_INVALID_ENUM"}, false},
        {"same error for ever", {}, GL_INVALID_ENUM, {"GL_INVALID_ENUM"}, true},
        {"A then B for ever",
         {},
         GL_INVALID_OPERATION,
         {"GL_INVALID_ENUM", "GL_INVALID_OPERATION", "GL_INVALID_OPERATION", "GL_INVALID_OPERATION",
          "GL_INVALID_OPERATION", "GL_INVALID_OPERATION", "GL_INVALID_OPERATION", "GL_INVALID_OPERATION",
          "GL_INVALID_OPERATION"},
         true},
        {"unknown code", {0x1234}, GL_NO_ERROR, {"GL_INVALID_ENUM", "UNKNOWN GL ERROR"}, false},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.what);
        gl_fake gl;
        gl.errors(c.queue, c.repeat);
        // The cases share the same first error and caller, so without this reset the later ones
        // would count as repeats of the first and print less.
        GOL::error_flood_reset();
        print_probe probe;
        GOL::check_error(GL_INVALID_ENUM, "before glTest");
        std::vector<std::string> got = lines_with(probe, "GL Error in");
        ASSERT_EQ(got.size(), c.printed.size());
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_EQ(got[i], error_line("test place", "before glTest", c.printed[i]));
        EXPECT_EQ(probe.count(LOOPING), c.looping ? 1 : 0);
        if (c.looping) {
            std::vector<std::string> all = probe.lines();
            EXPECT_EQ(all.back(), std::string("!!! ERR-> # OpenGL : ") + LOOPING);
        }
    }
}

TEST_F(GolErrorTest, PlaceOfTheError)
{
    gl_fake gl;
    gl.errors({}, GL_NO_ERROR);
    int layer_stand_in = 0;
    // Only an address that is not null is needed: the name is given separately, and this must not
    // be used as a real layer.
    c_layer* layer = reinterpret_cast<c_layer*>(&layer_stand_in);
    {
        // A current layer wins over the place set by the fixture, so "test place" must not appear
        // in the line.
        layer_current_set(layer, "layer_7");
        print_probe probe;
        GOL::check_error(GL_OUT_OF_MEMORY, "after draw");
        EXPECT_TRUE(probe.has(error_line("layer_7", "after draw", "GL_OUT_OF_MEMORY")));
    }
    {
        // A layer without a name still counts as the place: the name prints as empty and the
        // report does not fall back to the fixture's text.
        layer_current_set(layer, nullptr);
        GOL::error_flood_reset();
        print_probe probe;
        GOL::check_error(GL_OUT_OF_MEMORY, "after draw");
        EXPECT_TRUE(probe.has(error_line("", "after draw", "GL_OUT_OF_MEMORY")));
    }
    layer_current_set(nullptr, nullptr);
    {
        // With no layer and no place text, the lookup first prints its own complaint and then
        // gives "Strange place", so one error makes two lines.
        set_print_where(nullptr);
        GOL::error_flood_reset();
        print_probe probe;
        GOL::check_error(GL_STACK_OVERFLOW, "after push");
        std::vector<std::string> lines = probe.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "!!! ERR-> get_print_where() no layer cur and no str_print_where : this should never "
                            "happen.");
        EXPECT_EQ(lines[1], error_line("Strange place", "after push", "GL_STACK_OVERFLOW"));
    }
}

TEST_F(GolErrorTest, CheckingPointFollowsErrorCheck)
{
    gl_fake gl;
    gl.errors({GL_INVALID_VALUE}, GL_NO_ERROR);
    {
        print_probe probe;
        EXPECT_FALSE(GOL::check_point("before glBufferData"));
        // While checking is off GL is not asked at all, so the scripted error stays in the queue
        // and is found by the first check after the switch is turned on.
        EXPECT_EQ(qgl::call_count(qgl::entry::glGetError), 0u);
        EXPECT_TRUE(probe.quiet());
    }
    GOL::error_check = true;
    {
        print_probe probe;
        EXPECT_TRUE(GOL::check_point("before glBufferData"));
        EXPECT_TRUE(probe.has(error_line("test place", "before glBufferData", "GL_INVALID_VALUE")));
        // The previous check emptied the queue, so this one finds nothing and returns false.
        EXPECT_FALSE(GOL::check_point("after glBufferData"));
    }
    // get_integer has its own checking point.
    gl.integer(GL_MAX_TEXTURE_SIZE, {4096});
    gl.errors({GL_INVALID_ENUM}, GL_NO_ERROR);
    {
        print_probe probe;
        // Starts at 0 so that 4096 proves the value was written even though the same call also
        // reports an error.
        GLint value = 0;
        GOL::get_integer(GL_MAX_TEXTURE_SIZE, &value);
        EXPECT_EQ(value, 4096);
        EXPECT_TRUE(probe.has(error_line("test place", "GOL::get_integer", "GL_INVALID_ENUM")));
    }
}

TEST_F(GolErrorTest, EnumNamesAndSizes)
{
    const struct {
        GLenum error;
        const char* name;
    } errors[] = {
        {GL_INVALID_ENUM, "GL_INVALID_ENUM"},
        {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
        {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"},
        {GL_STACK_OVERFLOW, "GL_STACK_OVERFLOW"},
        {GL_STACK_UNDERFLOW, "GL_STACK_UNDERFLOW"},
        {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
        {GL_INVALID_FRAMEBUFFER_OPERATION, "GL_INVALID_FRAMEBUFFER_OPERATION"},
        {GL_NO_ERROR, "UNKNOWN GL ERROR"},
    };
    for (const auto& e : errors)
        EXPECT_STREQ(GOL::get_error_name(e.error), e.name);

    const struct {
        GLenum type;
        const char* name;
        // The size expected for a handled type. A 0 stands for the fallback, where the function
        // prints a message and answers 8.
        INT32 bytes;  // 0: not handled
    } types[] = {
        {GL_BYTE, "BYTE", 1},           {GL_UNSIGNED_BYTE, "UNSIGNED_BYTE", 1},
        {GL_SHORT, "SHORT", 2},         {GL_UNSIGNED_SHORT, "UNSIGNED_SHORT", 2},
        {GL_INT, "INT", 4},             {GL_UNSIGNED_INT, "UNSIGNED_INT", 4},
        {GL_FLOAT, "FLOAT", 4},         {GL_2_BYTES, "2_BYTES", 0},
        {GL_3_BYTES, "3_BYTES", 0},     {GL_4_BYTES, "4_BYTES", 0},
        {GL_DOUBLE, "DOUBLE", 8},       {GL_HALF_FLOAT, "HALF_FLOAT", 2},
        {GL_FIXED, "Quorvel don't know this GL enum", 4},
        {GL_RGBA, "Quorvel don't know this GL enum", 0},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.name);
        EXPECT_STREQ(GOL::get_type_name(t.type), t.name);
        print_probe probe;
        // GL_2_BYTES has 0 in the table, so 8 is expected along with the "not supported" line;
        // GL_DOUBLE also gives 8, but without the line. The message is what tells the two apart.
        // GL_FIXED has a size but no name, so the name and size tables must not be assumed to
        // cover the same types.
        EXPECT_EQ(GOL::get_byte_nb_from_type(t.type), t.bytes ? t.bytes : 8);
        char line[64];
        snprintf(line, sizeof line, "GLenum type not supported 0x%08x", t.type);
        EXPECT_EQ(probe.has(line), t.bytes == 0);
    }
}

TEST_F(GolErrorTest, PrintFamily)
{
    const struct {
        // All of these share one printf-like signature, so a single loop can check the prefix that
        // each puts before the same text.
        void (*print)(C_PCHAR, ...);
        const char* line;
    } prints[] = {
        {&print_gl_error, "!!! ERR-> # OpenGL : value 7"},
        {&print_gl_bad_news, "# Bad NewS ---> # OpenGL : value 7"},
        {&print_gl, "# OpenGL : value 7"},
        {&print_gl_info, "# OpenGL : value 7"},
        {&print_gl_tab, "# OpenGL : \tvalue 7"},
        {&print_gl_indent, "# OpenGL :     value 7"},
    };
    for (const auto& p : prints) {
        print_probe probe;
        p.print("value %d", 7);
        ASSERT_EQ(probe.lines().size(), 1u);
        EXPECT_EQ(probe.lines()[0], p.line);
    }
    {
        print_probe probe;
        // A null format must not reach the formatting code; a fixed text is printed in its place.
        print_gl(nullptr);
        EXPECT_EQ(probe.lines().back(), "# OpenGL : HUH !!!! got a null string");
    }
    {
        std::string long_text(5000, 'x');
        print_probe probe;
        // The oversized text does not go to the log, which gets a short note instead. Standard
        // output is captured to show that the whole 5000 characters are still written there.
        testing::internal::CaptureStdout();
        print_gl_indent("%s", long_text.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(probe.lines().back(), "# OpenGL :     string too long : printed to stdout only");
        EXPECT_NE(out.find(long_text), std::string::npos);
    }
}

namespace {

// The debug switches and counters are globals, so each test starts from one fixed state: callback
// and deprecated messages off, the other types on, notifications hidden, all the single-id
// switches off and nothing in use.
class GolDebugTest : public GolErrorTest {
protected:
    void SetUp() override
    {
        GolErrorTest::SetUp();
        using namespace GOL;
        debug_callback_nb = 0;
        debug_severity_low_nb = debug_severity_medium_nb = 0;
        debug_severity_high_nb = debug_severity_notification_nb = 0;
        debug_severity_low_show = debug_severity_medium_show = debug_severity_high_show = true;
        debug_severity_notification_show = false;
        debug_callback = false;
        debug_error = debug_undefined = debug_portability = debug_performance = debug_other = true;
        debug_deprecated = false;
        for (bool* id : {&debug_performance_pbo_nvidia, &debug_performance_shader_recompiled_by_state_nvidia,
                         &debug_performance_buffer_usage, &debug_other_uniform_array_ignored_nvidia,
                         &debug_other_buffer_nvidia, &debug_other_buffer_detailed_nvidia,
                         &debug_other_framebuffer_detailed_nvidia, &debug_other_texture_base_level_undefined,
                         &debug_other_buffer_usage})
            *id = false;
        // This record is what the update compares the switches with. A fresh one makes the first
        // update of a test independent of what earlier tests sent.
        debug_applied = debug_applied_rec();
        b_debug_output_can = b_debug_output_use = b_debug_callback_on = false;
        start_with_debug = false;
    }
    void TearDown() override
    {
        GOL::b_debug_output_can = GOL::b_debug_output_use = GOL::b_debug_callback_on = false;
        GOL::debug_callback = false;
        start_with_debug = false;
        GolErrorTest::TearDown();
    }
};

}  // namespace

TEST_F(GolDebugTest, CallbackCountsAndFilters)
{
    using namespace GOL;
    {
        print_probe probe;
        // The callback is called directly, with no GL behind it. One shown message prints three
        // lines: a header starting with the running count, the place, and the text itself.
        debug_message_callback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 1280, GL_DEBUG_SEVERITY_HIGH, -1,
                               "glEnable(bad cap)", nullptr);
        std::vector<std::string> lines = probe.lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "!!! ERR-> 1, debug  API, type = ERROR, severity = HIGH, id = 1280");
        EXPECT_EQ(lines[1], "!!! ERR-> # in test place : ");
        EXPECT_EQ(lines[2], "!!! ERR-> glEnable(bad cap)");
        EXPECT_EQ(debug_callback_nb, 1);
        EXPECT_EQ(debug_severity_high_nb, 1);
    }
    // The show switches act on printing alone: the message below still raises the total and the
    // low counter.
    debug_severity_low_show = false;
    {
        print_probe probe;
        debug_message_callback(GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_PERFORMANCE, 7,
                               GL_DEBUG_SEVERITY_LOW, -1, "slow", nullptr);
        EXPECT_TRUE(probe.quiet());
        EXPECT_EQ(debug_callback_nb, 2);
        EXPECT_EQ(debug_severity_low_nb, 1);
    }
    {
        // Notifications are hidden at start; counted anyway.
        print_probe probe;
        debug_message_callback(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 3,
                               GL_DEBUG_SEVERITY_NOTIFICATION, -1, "mark", nullptr);
        EXPECT_TRUE(probe.quiet());
        EXPECT_EQ(debug_severity_notification_nb, 1);
    }
    {
        // An unknown severity is named UNDEFINED, never counted, always shown.
        print_probe probe;
        debug_message_callback(0x1, 0x2, 9, 0x3, -1, "odd", nullptr);
        // The leading 4 is the running total, which includes the two hidden messages before it.
        // One high, one low and one notification make the severity counters sum to 3, as the
        // unknown severity has no counter.
        EXPECT_TRUE(probe.has("!!! ERR-> 4, debug  UNDEFINED, type = UNDEFINED, severity = UNDEFINED, id = 9"));
        EXPECT_EQ(debug_callback_nb, 4);
        EXPECT_EQ(debug_severity_high_nb + debug_severity_medium_nb + debug_severity_low_nb +
                      debug_severity_notification_nb,
                  3);
    }
    // Source and type values are looked up in separate tables, so a value from one set must come
    // out as UNDEFINED in the other.
    const struct {
        GLenum value;
        const char* source;
        const char* type;
    } names[] = {
        {GL_DEBUG_SOURCE_WINDOW_SYSTEM, "WINDOW_SYSTEM", "UNDEFINED"},
        {GL_DEBUG_SOURCE_THIRD_PARTY, "THIRD_PARTY", "UNDEFINED"},
        {GL_DEBUG_SOURCE_OTHER, "OTHER", "UNDEFINED"},
        {GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, "UNDEFINED", "DEPRECATED_BEHAVIOR"},
        {GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, "UNDEFINED", "UNDEFINED_BEHAVIOR"},
        {GL_DEBUG_TYPE_PORTABILITY, "UNDEFINED", "PORTABILITY"},
        {GL_DEBUG_TYPE_OTHER, "UNDEFINED", "OTHER"},
        {GL_DEBUG_TYPE_PUSH_GROUP, "UNDEFINED", "PUSH_GROUP"},
        {GL_DEBUG_TYPE_POP_GROUP, "UNDEFINED", "POP_GROUP"},
    };
    for (const auto& n : names) {
        EXPECT_STREQ(get_debug_source_name(n.value), n.source);
        EXPECT_STREQ(get_debug_type_name(n.value), n.type);
    }
    EXPECT_STREQ(get_debug_severity_name(GL_DEBUG_SEVERITY_MEDIUM), "MEDIUM");
}

TEST_F(GolDebugTest, UpdateSendsOnlyChangedSwitches)
{
    using namespace GOL;
    gl_fake gl;
    // Makes the fake keep each callback installation and each message control, in order, for the
    // checks below.
    gl.record_debug_control();

    // Without debug output in use nothing reaches GL.
    debug_callback = true;
    // The preference is on, but it has no effect until debug output is marked as in use.
    debug_output_update();
    EXPECT_TRUE(gl.callbacks.empty());
    EXPECT_TRUE(gl.controls.empty());

    b_debug_output_can = b_debug_output_use = true;
    debug_output_update();
    ASSERT_EQ(gl.callbacks.size(), 1u);
    EXPECT_EQ(gl.callbacks[0], &debug_message_callback);
    EXPECT_TRUE(b_debug_callback_on);
    // Start values: deprecated off, the performance and other ids off.
    ASSERT_EQ(gl.controls.size(), 1u + 4u + 7u);
    EXPECT_EQ(gl.controls[0].type, (GLenum)GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR);
    EXPECT_FALSE(gl.controls[0].enabled);
    EXPECT_EQ(gl.controls[1].type, (GLenum)GL_DEBUG_TYPE_PERFORMANCE);
    // A count of 0 addresses every id of the type. It has to come before the single ids, because
    // sent after them it would override their settings.
    EXPECT_EQ(gl.controls[1].count, 0);
    EXPECT_TRUE(gl.controls[1].enabled);
    // These ids must stand in the order in which the update sends them, since the loop matches
    // them by position.
    const GLuint performance_ids[] = {131154, 131218, 131186};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(gl.controls[2 + i].source, (GLenum)GL_DEBUG_SOURCE_API);
        EXPECT_EQ(gl.controls[2 + i].count, 1);
        EXPECT_EQ(gl.controls[2 + i].id, performance_ids[i]);
        EXPECT_FALSE(gl.controls[2 + i].enabled);
    }
    const GLuint other_ids[] = {131217, 131184, 131185, 131169, 131204, 131188};
    EXPECT_EQ(gl.controls[5].type, (GLenum)GL_DEBUG_TYPE_OTHER);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(gl.controls[6 + i].id, other_ids[i]);

    // Nothing changed: nothing sent.
    gl.controls.clear();
    gl.callbacks.clear();
    debug_output_update();
    EXPECT_TRUE(gl.controls.empty());
    EXPECT_TRUE(gl.callbacks.empty());

    // One id switch re-sends its type and all its ids.
    debug_performance_buffer_usage = true;
    debug_output_update();
    // Sending the type again would switch all its ids on, so the three ids have to follow: 1 + 3 =
    // 4 controls, of which only the last id is now enabled.
    ASSERT_EQ(gl.controls.size(), 4u);
    EXPECT_EQ(gl.controls[0].count, 0);
    EXPECT_EQ(gl.controls[0].type, (GLenum)GL_DEBUG_TYPE_PERFORMANCE);
    EXPECT_FALSE(gl.controls[1].enabled);
    EXPECT_FALSE(gl.controls[2].enabled);
    EXPECT_EQ(gl.controls[3].id, 131186u);
    EXPECT_TRUE(gl.controls[3].enabled);

    // A type switch alone.
    gl.controls.clear();
    debug_error = false;
    debug_output_update();
    ASSERT_EQ(gl.controls.size(), 1u);
    EXPECT_EQ(gl.controls[0].type, (GLenum)GL_DEBUG_TYPE_ERROR);
    EXPECT_FALSE(gl.controls[0].enabled);

    // Callback off: removed, and no control is sent while it is off.
    gl.controls.clear();
    debug_callback = false;
    // Changed together with the callback to show that a pending type change is held back while no
    // callback is installed.
    debug_error = true;
    debug_output_update();
    ASSERT_EQ(gl.callbacks.size(), 1u);
    EXPECT_EQ(gl.callbacks[0], nullptr);
    EXPECT_FALSE(b_debug_callback_on);
    EXPECT_TRUE(gl.controls.empty());

    // The teardown form.
    debug_output_disable();
    // The teardown form removes the callback without looking at whether it is still on: it was
    // already off here, yet a second removal is recorded. It sends nothing once debug output is no
    // longer in use.
    EXPECT_EQ(gl.callbacks.size(), 2u);
    b_debug_output_use = false;
    debug_output_disable();
    EXPECT_EQ(gl.callbacks.size(), 2u);
}

TEST_F(GolDebugTest, MissingDebugOutput)
{
    gl_fake gl;
    GOL::OS::gl_version_3_0 = true;
    // One unrelated extension, so the list is not empty but holds neither of the two that provide
    // debug output; both are then reported as missing.
    gl.extensions({"GL_ARB_vertex_buffer_object"});
    gl.errors({}, GL_NO_ERROR);
    print_probe probe;
    GOL::check_debug_output();
    EXPECT_FALSE(GOL::b_debug_output_can);
    EXPECT_FALSE(GOL::b_debug_output_use);
    EXPECT_TRUE(probe.has("# Bad NewS ---> # OpenGL : GL Extension not found GL_KHR_debug"));
    EXPECT_TRUE(probe.has("# Bad NewS ---> # OpenGL : GL Extension not found GL_ARB_debug_output"));
    EXPECT_TRUE(probe.has("# Bad NewS ---> # OpenGL : Need version 0.0 at minimum or extension GL_KHR_debug or "
                          "GL_ARB_debug_output"));
}

// Mesa's own debug messages reach the callback on a debug context.
TEST_F(GolDebugTest, RealContextCallback)
{
    gl_test_context ctx(16, 16, true);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::OS::init_pending = true;
    GOL::OS::init();
    GOL::read_context_strings();

    // Without a preferences file and without a debug context: all off.
    EXPECT_FALSE(GOL::error_check);
    EXPECT_FALSE(GOL::debug_callback);
    GOL::check_debug_output();
    if (!GOL::b_debug_output_can)
        GTEST_SKIP() << "no debug output in this GL";
    // Being able to use debug output is not enough: without start_with_debug it is found but left
    // unused.
    EXPECT_FALSE(GOL::b_debug_output_use);
    EXPECT_FALSE(GOL::b_debug_callback_on);

    // A debug context: the callback goes in at once, and the preference
    // (off) takes it out at the next update.
    start_with_debug = true;
    GOL::check_debug_output();
    EXPECT_TRUE(GOL::b_debug_output_use);
    EXPECT_TRUE(GOL::b_debug_callback_on);
    GOL::debug_output_update();
    EXPECT_FALSE(GOL::b_debug_callback_on);
    qgl::glEnable(0x7FFF);
    // The invalid enable leaves an error flag in GL. Reading it clears it, so that it cannot show
    // up in a later check.
    qgl::glGetError();
    EXPECT_EQ(GOL::debug_callback_nb, 0);

    GOL::debug_callback = true;
    GOL::debug_output_update();
    EXPECT_TRUE(GOL::b_debug_callback_on);
    {
        print_probe probe;
        qgl::glEnable(0x7FFF);
        EXPECT_EQ(qgl::glGetError(), (GLenum)GL_INVALID_ENUM);
        // Delivery depends on the driver, so a GL that raises the error without sending a message
        // skips the rest instead of failing.
        if (GOL::debug_callback_nb == 0)
            GTEST_SKIP() << "this GL does not deliver error messages";
        EXPECT_EQ(GOL::debug_callback_nb, 1);
        EXPECT_EQ(GOL::debug_severity_high_nb, 1);
        EXPECT_TRUE(probe.has("!!! ERR-> 1, debug  API, type = ERROR, severity = HIGH, id = "));
    }
    // High severity hidden: counted, not printed.
    GOL::debug_severity_high_show = false;
    {
        print_probe probe;
        qgl::glEnable(0x7FFF);
        qgl::glGetError();
        EXPECT_EQ(GOL::debug_callback_nb, 2);
        EXPECT_EQ(GOL::debug_severity_high_nb, 2);
        EXPECT_FALSE(probe.has("debug  API"));
    }
    // ERROR messages switched off in GL: none arrive.
    GOL::debug_error = false;
    GOL::debug_output_update();
    qgl::glEnable(0x7FFF);
    qgl::glGetError();
    // The count stays at 2 because GL itself drops the message. With the show switch above, the
    // message still arrived and was counted.
    EXPECT_EQ(GOL::debug_callback_nb, 2);
    GOL::debug_output_disable();
    EXPECT_FALSE(GOL::b_debug_callback_on);
}

// The same error at the same check, frame after frame: printed once, then
// counted at most once a second; each time the GL error queue is emptied.
TEST_F(GolErrorTest, AnErrorRepeatedEveryFrameIsPrintedOnceThenCounted)
{
    gl_fake gl;
    gl.errors({}, GL_NO_ERROR);
    print_probe probe;
    const auto t0 = std::chrono::steady_clock::now();
    int calls = 0;
    // At 1.3 seconds with at most one count line a second, one or two such lines can appear, which
    // is what the bounds below allow.
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(1300)) {
        GOL::check_error(GL_INVALID_OPERATION, "after frame");
        calls++;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(probe.count("GL Error in test place : after frame : GL_INVALID_OPERATION"), 1);
    const int notes = probe.count("(repeated ");
    EXPECT_GE(notes, 1);
    EXPECT_LE(notes, 2);
    // Another error: the rest of the count, then the new one in full.
    GOL::check_error(GL_INVALID_VALUE, "after frame");
    EXPECT_EQ(probe.count("GL Error in test place : after frame : GL_INVALID_VALUE"), 1);
    int counted = 0;
    for (const std::string& line : probe.lines()) {
        const size_t at = line.find("(repeated ");
        // The searched text is 10 characters long, so the number starts at that offset; atoi stops
        // at the first character that is not a digit.
        if (at != std::string::npos)
            counted += std::atoi(line.c_str() + at + 10);
    }
    // The first call was printed in full and the others must all be in the count lines: 500 calls
    // would have to sum to 499.
    EXPECT_EQ(counted, calls - 1);
}
