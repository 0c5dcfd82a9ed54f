// The info area drawn in a real context (Mesa under Xvfb), its texts kept by
// the recording sink of the text service: the frame rate shows the two
// half-second averages, the render meter's and the swap meter's, not the
// last frame's rate.
#include <gtest/gtest.h>

#include <string>

#include "draw/text.h"
#include "render/frame_pass.h"
#include "render/frame_services.h"
#include "ui/dadozidi.h"
#include "ui/overlay.h"

// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

class OverlayInfoGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_pref_ = overlay_pref;
        saved_state_ = overlay_state;
        saved_rates_[0] = frame_per_sec;
        saved_rates_[1] = frame_time_in_sec;
        saved_rates_[2] = frame_per_sec_average;
        saved_rates_[3] = frame_per_sec_with_swap_average;
        saved_rates_[4] = frame_per_sec_with_swap;
        saved_rates_[5] = frame_time_in_sec_with_swap;
        overlay_pref = overlay_pref_rec{};
        overlay_state = overlay_state_rec{};
    }
    void TearDown() override
    {
        overlay_pref = saved_pref_;
        overlay_state = saved_state_;
        frame_per_sec = saved_rates_[0];
        frame_time_in_sec = saved_rates_[1];
        frame_per_sec_average = saved_rates_[2];
        frame_per_sec_with_swap_average = saved_rates_[3];
        frame_per_sec_with_swap = saved_rates_[4];
        frame_time_in_sec_with_swap = saved_rates_[5];
    }
    overlay_pref_rec saved_pref_;
    overlay_state_rec saved_state_;
    FLOAT32 saved_rates_[6] = {};
};

// Every piece the info area printed, in order.
std::string info_text()
{
    text_record_sink sink;
    text_sink* previous = text_set_sink(&sink);
    dadozidi_render_info();
    text_set_sink(previous);
    std::string all;
    for (const text_line_record& line : sink.lines)
        all += line.text();
    return all;
}

}  // namespace

TEST_F(OverlayInfoGl, FrameRateShowsTheHalfSecondAveragesOfBothMeters)
{
    gl_test_context ctx(320, 64);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    overlay_pref.Draw_Fps = true;
    overlay_pref.Draw_Clock = false;
    overlay_pref.Draw_mess = false;
    overlay_pref.Draw_Frame = false;
    overlay_pref.Draw_TimeCode = false;
    overlay_state.info = overlay_rect{0, 0, 320, 50, true};
    // The last frame's figures differ from both averages.
    frame_per_sec = 99.0f;
    frame_time_in_sec = 1.0f / 77.0f;
    frame_per_sec_with_swap = 66.0f;
    frame_time_in_sec_with_swap = 1.0f / 55.0f;
    frame_per_sec_average = 12.5f;
    frame_per_sec_with_swap_average = 30.0f;
    EXPECT_EQ(info_text(), "FPS 12.5|30.0");

    // The next half-second's figures.
    frame_per_sec_average = 59.94f;
    frame_per_sec_with_swap_average = 8.0f;
    EXPECT_EQ(info_text(), "FPS 59.9|8.0");
}
