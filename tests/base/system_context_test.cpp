/*
 * Checks how an OpenGL context is requested, chosen, created, handed between threads and swapped.
 * The first tests need no display: they turn a system_pixel_format into attributes and
 * descriptors, score descriptors against it and parse version strings. The SystemContextGL tests
 * then open a real window, fill the process-wide context_request, call choose_context() and
 * inspect the resulting format, the printed messages and the pixels drawn. The request has to be
 * complete before choose_context() runs, and a context has to be released on one thread before
 * another takes it.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "base/platform_plugged.h"
#include "base/print_probe.h"
#include "platform/system_context.h"
#include "platform/system_window.h"

// The frame-buffer choice, the attribute list and the version read-back as
// plain functions; then real GLX contexts on the X display (xvfb-run, Mesa).
namespace {

bool have_display()
{
    const char* name = getenv("DISPLAY");
    // The tests run left to right, so system_display() is called only when DISPLAY is set and not
    // empty.
    return name && *name && system_display() != nullptr;
}

// Restores the process-wide request after a test.
struct request_guard {
    // The copy is taken on construction and written back by the destructor, so the request is also
    // restored when a failed ASSERT leaves the test early.
    system_pixel_format saved = context_request;
    ~request_guard() { context_request = saved; }
};

// A descriptor of a window-capable GL configuration.
system_pixel_descriptor gl_descriptor(UINT8 color, UINT8 depth, UINT8 alpha, UINT8 stencil, bool dbl)
{
    system_pixel_descriptor d;
    d.flags = system_pixel_descriptor::DRAW_TO_WINDOW | system_pixel_descriptor::SUPPORT_OPENGL |
              (dbl ? static_cast<UINT32>(system_pixel_descriptor::DOUBLEBUFFER) : 0u);
    d.pixel_type = system_pixel_descriptor::TYPE_RGBA;
    d.color_bits = color;
    d.depth_bits = depth;
    d.alpha_bits = alpha;
    d.stencil_bits = stencil;
    return d;
}

}  // namespace

// ---------------------------------------------------------------------------
// The request

TEST(SystemPixelFormat, DefaultsAndSizeSetters)
{
    system_pixel_format f;
    EXPECT_EQ(f.options, 0x484u);
    EXPECT_EQ(f.major_version, 2);
    EXPECT_EQ(f.minor_version, 1);
    EXPECT_EQ(f.profile, 2);
    EXPECT_EQ(f.debug_context, 0);
    EXPECT_EQ(f.depth_size, -1);

    // A size at 0 or below is not taken and sets no option.
    f.set_depth_size(0);
    f.set_stencil_size(-3);
    EXPECT_EQ(f.depth_size, -1);
    EXPECT_FALSE(f.is_depth());
    EXPECT_FALSE(f.is_stencil());
    // A size above 0 also turns its option on. The four calls add 0x2, 0x8, 0x10 and 0x20 to the
    // default 0x484, giving 0x4BE.
    f.set_depth_size(24);
    f.set_alpha_size(8);
    f.set_accum_size(16);
    f.set_stencil_size(8);
    EXPECT_EQ(f.depth_size, 24);
    EXPECT_TRUE(f.is_depth() && f.is_alpha() && f.is_accum() && f.is_stencil());
    EXPECT_EQ(f.options, 0x484u | 0x2u | 0x8u | 0x10u | 0x20u);

    // reset() has to drop the sizes as well as the option bits, or a size from an earlier request
    // would leak into the next one.
    f.reset();
    EXPECT_EQ(f.options, 0x484u);
    EXPECT_EQ(f.depth_size, -1);
}

TEST(SystemPixelFormat, AttributeListFollowsTheRequest)
{
    struct row {
        INT32 major, minor, profile;
        bool debug;
        std::vector<INT32> expected;
    };
    // The list holds name and value pairs without a closing 0: 0x2091 carries the major version,
    // 0x2092 the minor, 0x9126 the profile and 0x2094 the debug flag. A part not asked for leaves
    // out its whole pair. Major 0 drops the version even when minor is 5, and profiles 0 and 7
    // drop the profile pair.
    const row rows[] = {
        {4, 6, 1, true, {0x2091, 4, 0x2092, 6, 0x9126, 1, 0x2094, 1}},
        {0, 0, 0, false, {}},
        {0, 5, 0, true, {0x2094, 1}},
        {3, 3, 2, false, {0x2091, 3, 0x2092, 3, 0x9126, 2}},
        {2, 1, 2, false, {0x2091, 2, 0x2092, 1, 0x9126, 2}},
        {4, 5, 7, false, {0x2091, 4, 0x2092, 5}},
    };
    for (const row& r : rows) {
        system_pixel_format f;
        f.set_version(r.major, r.minor);
        f.set_profile(r.profile);
        f.set_debug(r.debug);
        EXPECT_EQ(context_attribute_list(f), r.expected) << r.major << "." << r.minor << " profile " << r.profile;
    }
}

TEST(SystemPixelFormat, VersionStringParsing)
{
    struct row {
        const char* text;
        bool ok;
        INT32 major, minor;
    };
    // The text has to start with a number, a dot and another number; what follows is ignored. "4."
    // fails for want of a minor digit, and "OpenGL ES 3.2" because it starts with a word.
    const row rows[] = {
        {"4.6.0 NVIDIA 551.23", true, 4, 6},
        {"4.5 (Core Profile) Mesa 22.3.6", true, 4, 5},
        {"2.1 Mesa", true, 2, 1},
        {"OpenGL ES 3.2", false, 0, 0},
        {"4", false, 0, 0},
        {"4.", false, 0, 0},
        {"4-6", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const row& r : rows) {
        // No row expects -9, so a successful parse that forgot to write one of the outputs would
        // show. After a failed parse the outputs are not checked.
        INT32 major = -9, minor = -9;
        EXPECT_EQ(parse_gl_version(r.text, major, minor), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(major, r.major) << r.text;
            EXPECT_EQ(minor, r.minor) << r.text;
        }
    }
    INT32 major = 0, minor = 0;
    EXPECT_FALSE(parse_gl_version(nullptr, major, minor));
}

TEST(SystemPixelFormat, VersionReadBack)
{
    struct row {
        const char* text;
        // These are passed in as if read from the GL, so the version rules can be tested without a
        // context. Flags value 2 marks a debug context.
        INT32 mask, flags;
        INT32 major, minor, profile;
        UINT8 debug;
    };
    const row rows[] = {
        {"4.6.0 NVIDIA", 1, 2, 4, 6, 1, 1},      // core with debug
        {"4.5 Mesa", 2, 0, 4, 5, 2, 0},          // compatibility
        {"3.2 Mesa", 4, 0, 3, 2, 0, 0},          // an unknown mask gives 0
        {"3.1 Mesa", 1, 2, 3, 1, 0, 1},          // no profile before 3.2, debug read from 3.0
        {"2.1 Mesa", 1, 2, 2, 1, 0, 0},          // nothing read up to 2.x
    };
    for (const row& r : rows) {
        system_pixel_format f;
        // Debug starts off, so a 1 in the result must come from the flags. The profile starts at
        // its default 2, so the rows expecting 0 show that it is cleared and not just left alone.
        f.set_debug(false);
        system_context::update_format_version_from(f, r.text, r.mask, r.flags);
        EXPECT_EQ(f.major_version, r.major) << r.text;
        EXPECT_EQ(f.minor_version, r.minor) << r.text;
        EXPECT_EQ(f.profile, r.profile) << r.text;
        EXPECT_EQ(f.debug_context, r.debug) << r.text;
    }
}

TEST(SystemPixelFormat, BadVersionStringsGiveZeros)
{
    // A fresh format holds version 2.1 and profile 2, so the zeros below prove that a bad string
    // overwrites the old values.
    system_pixel_format f;
    {
        print_probe probe;
        system_context::update_format_version_from(f, "Mesa 4.6", 1, 2);
        EXPECT_TRUE(probe.has("system_context::update_format_version() Unexpected OpenGL version string format."));
    }
    EXPECT_EQ(f.major_version, 0);
    EXPECT_EQ(f.minor_version, 0);
    EXPECT_EQ(f.profile, 0);

    system_pixel_format g;
    print_probe probe;
    system_context::update_format_version_from(g, nullptr, 1, 2);
    EXPECT_TRUE(probe.has("system_context::update_format_version() OpenGL version string is null."));
    EXPECT_EQ(g.major_version, 0);
    EXPECT_EQ(g.profile, 0);
}

// ---------------------------------------------------------------------------
// Descriptors

TEST(SystemPixelDescriptor, FromFormat)
{
    system_pixel_format f;  // rgba, direct, nothing else
    system_pixel_descriptor d;
    to_descriptor(f, d);
    EXPECT_EQ(d.size, 40);
    EXPECT_EQ(d.version, 1);
    // DEPTH_DONTCARE is there because no depth was asked for; it has to disappear once depth is
    // requested below.
    EXPECT_EQ(d.flags, system_pixel_descriptor::DRAW_TO_WINDOW | system_pixel_descriptor::SUPPORT_OPENGL |
                           system_pixel_descriptor::DEPTH_DONTCARE);
    EXPECT_EQ(d.pixel_type, system_pixel_descriptor::TYPE_RGBA);
    EXPECT_EQ(d.color_bits, 32);
    EXPECT_EQ(d.depth_bits, 0);

    // Asked buffers without sizes take the standard sizes.
    f.set_double(true);
    f.set_depth(true);
    f.set_alpha(true);
    f.set_accum(true);
    f.set_stencil(true);
    f.set_stereo(true);
    f.set_direct(false);
    f.set_red_size(5);
    // The same descriptor is filled again, and the exact comparison of the flags shows that they
    // are rebuilt: DEPTH_DONTCARE from the first call must not remain. GENERIC_FORMAT comes from
    // turning direct rendering off.
    to_descriptor(f, d);
    EXPECT_EQ(d.flags, system_pixel_descriptor::DRAW_TO_WINDOW | system_pixel_descriptor::SUPPORT_OPENGL |
                           system_pixel_descriptor::GENERIC_FORMAT | system_pixel_descriptor::DOUBLEBUFFER |
                           system_pixel_descriptor::STEREO);
    EXPECT_EQ(d.depth_bits, 32);
    EXPECT_EQ(d.alpha_bits, 8);
    EXPECT_EQ(d.accum_red_bits, 16);
    EXPECT_EQ(d.accum_alpha_bits, 16);
    // The accumulation size goes into the separate channels only; the total stays 0.
    EXPECT_EQ(d.accum_bits, 0);
    EXPECT_EQ(d.stencil_bits, 8);
    EXPECT_EQ(d.red_bits, 5);
    // A channel size never set is -1 in the format and becomes 0 here. The way back, in ToFormat,
    // turns an unset channel into -1 again.
    EXPECT_EQ(d.green_bits, 0);

    // Colour index.
    f.set_rgba(false);
    to_descriptor(f, d);
    EXPECT_EQ(d.pixel_type, system_pixel_descriptor::TYPE_COLORINDEX);
    EXPECT_EQ(d.color_bits, 8);
}

TEST(SystemPixelDescriptor, ToFormat)
{
    system_pixel_descriptor d = gl_descriptor(32, 24, 8, 8, true);
    d.accum_bits = 64;
    d.accum_red_bits = 16;
    d.red_bits = 8;
    system_pixel_format f;
    from_descriptor(d, f);
    EXPECT_TRUE(f.is_double());
    EXPECT_TRUE(f.is_depth());
    EXPECT_EQ(f.depth_size, 24);
    EXPECT_TRUE(f.is_rgba());
    EXPECT_EQ(f.red_size, 8);
    EXPECT_EQ(f.green_size, -1);
    EXPECT_TRUE(f.is_alpha());
    EXPECT_TRUE(f.is_accum());
    // The format has a single accumulation size, taken from the red channel's 16 and not from the
    // total of 64.
    EXPECT_EQ(f.accum_size, 16);
    EXPECT_TRUE(f.is_stencil());
    EXPECT_TRUE(f.is_direct());
    EXPECT_FALSE(f.is_overlay());

    // Direct rendering is off only for a generic format that is not accelerated.
    d.flags |= system_pixel_descriptor::GENERIC_FORMAT;
    from_descriptor(d, f);
    EXPECT_FALSE(f.is_direct());
    d.flags |= system_pixel_descriptor::GENERIC_ACCELERATED;
    from_descriptor(d, f);
    EXPECT_TRUE(f.is_direct());
}

TEST(SystemPixelDescriptor, SearchScoresAndTies)
{
    system_pixel_format request;
    request.set_double(true);
    request.set_depth(true);

    std::vector<system_pixel_descriptor> list;
    list.push_back(gl_descriptor(32, 24, 0, 0, false));  // 1: no double buffer
    system_pixel_descriptor no_gl = gl_descriptor(32, 24, 0, 0, true);
    // Without OpenGL support the descriptor must be passed over before scoring, although its sizes
    // and double buffer equal those of the best one.
    no_gl.flags &= ~system_pixel_descriptor::SUPPORT_OPENGL;
    list.push_back(no_gl);                               // 2: skipped
    list.push_back(gl_descriptor(32, 24, 0, 0, true));   // 3: best
    list.push_back(gl_descriptor(32, 24, 0, 0, true));   // 4: equal to 3

    system_pixel_format candidate;
    from_descriptor(list[2], candidate);
    // 32 colour + 24 depth + double, stereo, direct and rgba agreeing.
    EXPECT_EQ(pixel_format_score(list[2], candidate, request), 32 + 24 + 1000 + 2000 + 4000 + 8000);

    print_probe probe;
    // The result is a position counted from 1, so list[2] is returned as 3 and 0 is free to mean
    // that nothing fits.
    EXPECT_EQ(pixel_format_search(list, request), 3);
    // The first entry loses the 1000 for a matching double buffer: 15056 - 1000 = 14056. It leads
    // until entry 3 beats it.
    EXPECT_TRUE(probe.has("\t\t1 NEW BEST SCORE 14056"));
    EXPECT_TRUE(probe.has("\t\t3 NEW BEST SCORE 15056"));
    // Entry 4 also scores 15056, but only a higher score replaces the best, so the earlier of two
    // equals wins.
    EXPECT_FALSE(probe.has("\t\t4 NEW BEST SCORE"));
    EXPECT_FALSE(probe.has("\t\t2 NEW BEST SCORE"));

    // An overlay asked skips formats without one; none left gives 0.
    request.set_overlay(true);
    EXPECT_EQ(pixel_format_search(list, request), 0);
    std::vector<system_pixel_descriptor> empty;
    EXPECT_EQ(pixel_format_search(empty, request), 0);
}

TEST(SystemPixelDescriptor, ChecksOfTheSystemChoice)
{
    system_pixel_format request;
    // The default request asks for neither depth nor a double buffer, yet a descriptor that has
    // them passes: extras are no reason to refuse.
    EXPECT_TRUE(pixel_format_check(gl_descriptor(32, 24, 8, 8, true), request));

    system_pixel_descriptor index = gl_descriptor(8, 0, 0, 0, true);
    index.pixel_type = system_pixel_descriptor::TYPE_COLORINDEX;
    {
        print_probe probe;
        EXPECT_FALSE(pixel_format_check(index, request));
        EXPECT_TRUE(probe.has("rgba differenceW"));
    }
    system_pixel_descriptor bare;
    print_probe probe;
    // One call reports both missing flags, so the check does not stop at the first difference.
    EXPECT_FALSE(pixel_format_check(bare, request));
    EXPECT_TRUE(probe.has("No PFD_SUPPORT_OPENGL"));
    EXPECT_TRUE(probe.has("No PFD_DRAW_TO_WINDOW"));
}

// ---------------------------------------------------------------------------
// Real contexts

class SystemContextGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_display())
            QVK_DISPLAY_MISSING("no X display");
        window = new system_window(10, 10, 64, 48);
        ASSERT_TRUE(window->init());
    }
    // GoogleTest runs this even when SetUp() or the test body failed, so the context may still be
    // null. The context goes before the window it draws to, and is released first so that it is
    // not current while being deleted.
    void TearDown() override
    {
        if (context) {
            context->done_current();
            delete context;
        }
        delete window;
    }

    // Clears to the colour and reads the middle pixel back.
    static void clear_and_read(float r, float g, float b, unsigned char out[4])
    {
        // The viewport matches the 64 by 48 window of SetUp(), and (32, 24) below is its middle.
        // Callers need a current context on their thread.
        glViewport(0, 0, 64, 48);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The pixel is read from the back buffer, so this has to run before a swap: afterwards the
        // content of that buffer is undefined.
        glReadBuffer(GL_BACK);
        glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
    }

    system_window* window = nullptr;
    system_context* context = nullptr;
    // As a member, the guard saves the request before SetUp() runs and restores it after
    // TearDown() has deleted the context.
    request_guard guard;
};

TEST_F(SystemContextGL, CoreDebugContextClearsAndReadsBack)
{
    context_request.reset();
    context_request.set_double(true);
    context_request.set_depth(true);
    context_request.set_version(4, 5);
    context_request.set_profile(1);
    context_request.set_debug(true);
    // The counter is shared by the whole process, so the test compares with its value beforehand
    // and not with a fixed number.
    INT32 before = system_context::created_nb.load();

    context = new system_context(window);
    print_probe probe;
    ASSERT_TRUE(context->choose_context(nullptr));
    EXPECT_TRUE(context->valid);
    // 0 would mean that no pixel format was found, as in pixel_format_search().
    EXPECT_GT(context->pixel_format_index, 0);
    EXPECT_EQ(system_context::created_nb.load(), before + 1);
    // This records what was asked of the driver. The version read back may be higher than 4.5,
    // which is why the check on the major version below accepts 4 or more.
    EXPECT_EQ(context->attributes_used, (std::vector<INT32>{0x2091, 4, 0x2092, 5, 0x9126, 1, 0x2094, 1}));
    EXPECT_TRUE(probe.has("Will try now to create OpenGl context with wglCreateContextAttribsARB()"));
    EXPECT_FALSE(probe.has("wglCreateContextAttribsARB() failed."));
    // What the context is, read back from it.
    EXPECT_GE(context->format.major_version, 4);
    EXPECT_EQ(context->format.profile, 1);
    EXPECT_EQ(context->format.debug_context, 1);
    EXPECT_TRUE(context->is_current());

    unsigned char pixel[4] = {0, 0, 0, 0};
    clear_and_read(1.0f, 0.5f, 0.0f, pixel);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(pixel[0], 255);
    // 0.5 falls between two byte values, 0.5 * 255 = 127.5, so the driver may store 127 or 128.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);

    // A second creation does nothing.
    print_probe again;
    EXPECT_TRUE(context->choose_context(nullptr));
    EXPECT_TRUE(again.has("already a context"));
    EXPECT_EQ(system_context::created_nb.load(), before + 1);
}

TEST_F(SystemContextGL, NothingAskedGivesTheLegacyContextOnly)
{
    context_request.reset();
    // reset() alone would still ask for 2.1 with profile 2. Zero version, zero profile and no
    // debug give an empty attribute list, and with that choose_context() stops after the legacy
    // context.
    context_request.set_version(0, 0);
    context_request.set_profile(0);
    context_request.set_debug(false);
    context = new system_context(window);
    print_probe probe;
    ASSERT_TRUE(context->choose_context(nullptr));
    EXPECT_TRUE(context->attributes_used.empty());
    EXPECT_TRUE(probe.has("Will try to create OpenGl context with wglCreateContext()"));
    EXPECT_TRUE(probe.has("Done wglCreateContext()"));
    EXPECT_FALSE(probe.has("wglCreateContextAttribsARB"));
    // The driver picks the version here, so only its presence can be checked; an unreadable
    // version string would have given 0.
    EXPECT_GE(context->format.major_version, 1);
}

TEST_F(SystemContextGL, RefusedVersionKeepsTheLegacyContext)
{
    // Version 9.9 exists nowhere: the modern creation fails, the legacy
    // context stays and works.
    context_request.reset();
    context_request.set_version(9, 9);
    context_request.set_profile(1);
    context = new system_context(window);
    print_probe probe;
    ASSERT_TRUE(context->choose_context(nullptr));
    EXPECT_TRUE(probe.has("system_context::choose_context() wglCreateContextAttribsARB() failed."));
    // The failed modern creation is printed but is no failure of choose_context(): it returned
    // true and the context counts as valid.
    EXPECT_TRUE(context->valid);
    unsigned char pixel[4] = {0, 0, 0, 0};
    clear_and_read(0.0f, 0.0f, 1.0f, pixel);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[0], 0);
}

TEST_F(SystemContextGL, FailedChoiceFallsBackToTwoOneCompatibility)
{
    // Colour index is offered by no configuration: the own search decides
    // and the request goes back to the defaults.
    context_request.reset();
    context_request.set_rgba(false);
    context_request.set_version(4, 5);
    context_request.set_profile(1);
    context_request.set_debug(true);
    context = new system_context(window);
    print_probe probe;
    ASSERT_TRUE(context->choose_context(nullptr));
    EXPECT_TRUE(probe.has("NEW BEST SCORE"));
    // The request for 4.5, profile 1 and debug is gone: the list holds 2.1 and profile 2, and the
    // missing 0x2094 pair shows that debug was dropped too.
    EXPECT_EQ(context->attributes_used, (std::vector<INT32>{0x2091, 2, 0x2092, 1, 0x9126, 2}));
    // A driver may answer a 2.1 request with a newer compatibility context, so the profile can
    // read 2, or 0 below version 3.2. Only core is ruled out.
    EXPECT_NE(context->format.profile, 1);
}

TEST_F(SystemContextGL, HandOverToAnotherThreadAndSwap)
{
    context_request.reset();
    context_request.set_double(true);
    context = new system_context(window);
    ASSERT_TRUE(context->choose_context(nullptr));
    // The creating thread gives the context up, the other takes it.
    EXPECT_TRUE(context->done_current());
    // A GL context can be current on only one thread at a time; without this release
    // make_current() on the other thread would fail.
    EXPECT_FALSE(context->is_current());

    // The thread writes these and the test reads them only after join(), so they need no lock.
    bool made = false, released = false;
    unsigned char pixel[4] = {0, 0, 0, 0};
    std::thread view([&] {
        made = context->make_current();
        EXPECT_TRUE(context->make_current());  // already current: nothing to do
        clear_and_read(0.0f, 1.0f, 0.0f, pixel);
        // swap() swaps only when this flag is on and the format is double buffered; otherwise the
        // frame would end with flush and finish.
        frame_swap_flag.store(true);
        context->swap();
        // The release has to happen on the thread that holds the context, so that the main thread
        // can take it again below.
        released = context->done_current();
    });
    view.join();
    EXPECT_TRUE(made);
    EXPECT_TRUE(released);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);

    // Swap interval through the current drawable.
    ASSERT_TRUE(context->make_current());
    // Control of the swap interval depends on the driver, so this part is left out where it is
    // missing. Interval 0 means swapping without waiting for the vertical retrace.
    if (context->can_swap_interval()) {
        EXPECT_TRUE(context->set_swap_interval(0));
        EXPECT_EQ(context->format.swap_interval, 0);
    }
}

// A frame that is not swapped (single buffer, or the frame's swap flag
// off) ends with the GL layer's flush and finish when they are plugged; a
// swapped frame calls neither.
namespace {
// The counters live outside the test so that the plugged lambdas can reach them without capturing
// anything.
int flush_calls = 0;
int finish_calls = 0;
}  // namespace

TEST_F(SystemContextGL, AFrameNotSwappedEndsWithTheGlLayersFlushAndFinish)
{
    struct row {
        bool double_buffer;
        bool swap_flag;
        // 0 only when both columns are true, since a swap needs a back buffer and the flag
        // together. A single buffer with the flag on still counts one flush and one finish.
        int want;  // flushes and finishes
    };
    const row rows[] = {{false, true, 1}, {false, false, 1}, {true, false, 1}, {true, true, 0}};
    const system_context_services saved = context_service;
    context_service.flush = [] { flush_calls++; };
    context_service.finish = [] { finish_calls++; };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "double " << r.double_buffer << " swap flag " << r.swap_flag);
        context_request.reset();
        context_request.set_double(r.double_buffer);
        context = new system_context(window);
        ASSERT_TRUE(context->choose_context(nullptr));
        // The driver could hand out another kind of configuration; the row would then test a
        // different case from the one it names, so the test stops.
        ASSERT_EQ(context->format.is_double(), r.double_buffer);
        // The counters are cleared after the context is created, so that calls made during
        // creation do not count for the frame.
        flush_calls = 0;
        finish_calls = 0;
        frame_swap_flag.store(r.swap_flag);
        context->swap();
        EXPECT_EQ(flush_calls, r.want);
        EXPECT_EQ(finish_calls, r.want);
        // Double buffering is fixed when the context is created, so each row needs its own. The
        // pointer is set to null after the delete so that TearDown() does not delete the last one
        // twice.
        context->done_current();
        delete context;
        context = nullptr;
    }
    frame_swap_flag.store(false);
    context_service = saved;
}

TEST(SystemContextNoWindow, MissingDrawableFails)
{
    // Plain TEST without the fixture: the null window is refused before anything is drawn, so no
    // window is opened here.
    system_context context(nullptr);
    print_probe probe;
    EXPECT_FALSE(context.choose_context(nullptr));
    EXPECT_TRUE(probe.has("system_context::choose_context() Paint device cannot be null."));
    // The object outlives the failed choice, and this flag tells its owner that there is no
    // context to use.
    EXPECT_FALSE(context.valid);
}
