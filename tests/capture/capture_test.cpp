// The capture base: what a fresh capture reports, the neutral operations,
// the open wrapper and the trace switch's lines.
#include <gtest/gtest.h>

#include <string>

#include "capture/capture.h"
#include "capture/capture_report.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A kind whose open answers what the case says.
class answering_capture : public c_capture {
public:
    // Zero is success, so a capture left as built opens.
    INT32 answer = 0;
    // Shows that the wrapper calls the kind once, also when it fails, with no second try.
    INT32 opens = 0;
    // b_open follows the answer, as a real kind would leave it: only 0 opens.
    INT32 open_specific(INT32, FLOAT32, const o_str*) override
    {
        opens++;
        b_open = answer == 0;
        return answer;
    }
    void close_specific() override { b_open = false; }
    // The argument is ignored. Running requires an open capture, so run() after a failed open
    // answers false.
    bool run(bool) override
    {
        b_running = b_open;
        return b_running;
    }
    void update() override {}
    void ask_frame() override {}
};

// The switch is global; these cases write it directly and must not leave it changed for others.
class CaptureVerboseSwitch : public ::testing::Test {
protected:
    void SetUp() override { saved = capture_verbose; }
    void TearDown() override { capture_verbose = saved; }
    bool saved = false;
};

}  // namespace

TEST(CaptureBase, FreshCaptureReportsOneStreamAndNoDevice)
{
    answering_capture cap;
    EXPECT_EQ(cap.get_flux_nb(), 1);
    EXPECT_EQ(cap.get_flux(1), nullptr);
    EXPECT_EQ(cap.get_device_nb(), 0);
    EXPECT_STREQ(cap.get_crossbar_name().c_str(), "None");
    // -1 stands for "no count", to be told apart from a device that dropped 0 frames; the crossbar
    // index uses -1 in the same way for no input chosen.
    EXPECT_EQ(cap.dropped_frames, -1);
    EXPECT_EQ(cap.crossbar_index, -1);
    EXPECT_FALSE(cap.b_open);
    EXPECT_FALSE(cap.b_running);
    EXPECT_TRUE(cap._threaded) << "frames may come from a device thread";
    EXPECT_NE(cap._buffer, nullptr);
}

TEST(CaptureBase, NeutralOperationsKeepTheirState)
{
    answering_capture cap;
    // The base answers true although it has no crossbar, and keeps both index and name. The
    // DirectShow kind does the same before it is open.
    EXPECT_TRUE(cap.set_crossbar(3));
    EXPECT_EQ(cap.crossbar_index, -1);
    EXPECT_STREQ(cap.crossbar_name.c_str(), "None");
    cap.set_size(640, 360);
    EXPECT_EQ(cap.size_x, 640);
    EXPECT_EQ(cap.size_y, 360);
    cap.set_force_default(true);
    cap.set_frame_rate_force(true);
    EXPECT_TRUE(cap.b_force_default);
    EXPECT_TRUE(cap.b_frame_rate_force);
    // The base records nothing: starting and opening an AVI fail, while the counters read zero
    // instead of failing.
    EXPECT_FALSE(cap.avi_start());
    EXPECT_FALSE(cap.avi_open(o_str("a.avi"), 1.0f));
    EXPECT_EQ(cap.get_avi_frame_nb(), 0);
    EXPECT_FLOAT_EQ(cap.get_avi_size_kib(), 0.0f);
    EXPECT_TRUE(cap.get_flux_cpu(1));
    EXPECT_TRUE(cap.get_flux_gpu(1));
    EXPECT_EQ(cap.get_flux_bind(1), 0);
}

TEST(CaptureBase, AddTextAppendsOnlyText)
{
    answering_capture cap;
    // An empty text must leave the length at 0; the pieces that follow are joined with no
    // separator.
    cap.add_text(o_str(""));
    EXPECT_EQ(cap.text.len, 0);
    cap.add_text(o_str("ab"));
    cap.add_text(o_str("cd"));
    EXPECT_STREQ(cap.text.c_str(), "abcd");
}

TEST(CaptureBase, OpenIsTrueOnlyWhenTheKindAnswersZero)
{
    struct row {
        INT32 answer;
        bool opened;
    };
    // -7 is there beside -1 to show that the wrapper compares with zero and doesn't look for one
    // error code.
    for (const row r : {row{0, true}, row{-1, false}, row{-7, false}}) {
        answering_capture cap;
        cap.answer = r.answer;
        EXPECT_EQ(c_capture::open(&cap, 0, 25.0f, nullptr), r.opened) << r.answer;
        EXPECT_EQ(cap.opens, 1);
        // Ties the wrapper's result to the state: run() succeeds exactly when open() reported
        // true.
        EXPECT_EQ(cap.run(true), r.opened);
    }
}

TEST(CaptureBase, OpenOnNoCapturePrintsItsDebugLine)
{
    CaptureStdout();
    // A null capture is a handled case: false is returned and a line printed, with no call through
    // the pointer.
    const bool opened = c_capture::open(nullptr, 0, 25.0f, nullptr);
    const std::string out = GetCapturedStdout();
    EXPECT_FALSE(opened);
    EXPECT_NE(out.find("c_capture::open() called with a null pointer, returning"), std::string::npos) << out;
}

TEST(CaptureBase, StopClearsRunning)
{
    answering_capture cap;
    ASSERT_TRUE(c_capture::open(&cap, 0, 25.0f, nullptr));
    ASSERT_TRUE(cap.run(true));
    // The test kind does not override stop(), so this is the base's own: it ends the run but
    // leaves the capture open, ready to run again.
    cap.stop();
    EXPECT_FALSE(cap.b_running);
    EXPECT_TRUE(cap.b_open);
}

TEST_F(CaptureVerboseSwitch, SetPrintsOnlyOnAChange)
{
    struct row {
        bool before, asked;
        C_PCHAR line;  // null: nothing printed
    };
    // All four pairs of old and new state; the two equal pairs must print nothing.
    for (const row r : {row{false, false, nullptr}, row{true, true, nullptr},
                        row{false, true, "# Switch Capture Verbose to On."},
                        row{true, false, "# Switch Capture Verbose to Off."}}) {
        // Written directly, not through the setter, so that preparing a row prints no line of its
        // own.
        capture_verbose = r.before;
        CaptureStdout();
        capture_verbose_set(r.asked);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(capture_verbose, r.asked);
        // The silent rows search for the words common to both messages, so either one would fail
        // them.
        if (r.line == nullptr)
            EXPECT_EQ(out.find("Capture Verbose"), std::string::npos) << out;
        else
            EXPECT_NE(out.find(r.line), std::string::npos) << out;
    }
}

TEST_F(CaptureVerboseSwitch, ToggleAlwaysPrints)
{
    // Starting from off, two toggles print On and then Off and end where they began, so one
    // captured text holds both lines.
    capture_verbose = false;
    CaptureStdout();
    capture_verbose_toggle();
    capture_verbose_toggle();
    const std::string out = GetCapturedStdout();
    EXPECT_FALSE(capture_verbose);
    EXPECT_NE(out.find("# Switch Capture Verbose to On."), std::string::npos) << out;
    EXPECT_NE(out.find("# Switch Capture Verbose to Off."), std::string::npos) << out;
}

TEST(CaptureBase, PrintCaptureHasItsPrefix)
{
    CaptureStdout();
    // The arguments are formatted printf-style, and the prefix is added by the function, not by
    // its callers.
    print_capture("Display %d", 3);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("# CAPTURE Display 3"), std::string::npos) << out;
}
