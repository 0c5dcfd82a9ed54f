#pragma once
// Steps of the end-to-end cases that check as they go: the program run from
// a start copy to its end, and its window's image read once the log says a
// line. A step that cannot go on is a fatal failure of the step: call it
// inside ASSERT_NO_FATAL_FAILURE so that the case ends there too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"

namespace qvk_e2e {

// Runs the program from `folder` on `display` until it ends, within
// `seconds`; `text` is then its log. A program that does not start or does
// not end in time is a fatal failure, an exit code other than 0 a failure
// the case goes on after (it reads the log for what went wrong).
inline void run_to_clean_end(const start_copy& folder, const std::string& display, double seconds, std::string& text)
{
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, display);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(seconds)) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
}

// The started program's window once the log shows `line` (within
// `seconds`), on the display of `x`. Fatal failures when the program did
// not start, the display can't be reached, the line does not come or no
// window of the program is there.
inline void window_after(child_process& program, display_connection& x, const std::string& log,
                         const std::string& line, double seconds, Window& window)
{
    ASSERT_TRUE(program.started());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(program, log, line, seconds)) << tail_of(read_text(log));
    window = x.find_program_window();
    ASSERT_NE(window, 0u);
}

// The started program's window seen on `display` (the display of `x`)
// within 60 s. Fatal failures when the program did not start, the display
// can't be reached or no window comes.
inline void window_seen_on(child_process& program, display_connection& x, const std::string& display,
                           const std::string& log)
{
    ASSERT_TRUE(program.started());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(window_seen(program, display, 60)) << tail_of(read_text(log));
}

// Once the log shows `line` (within `seconds`), the program still running:
// the pixels of its window (0xRRGGBB, rows from the top) and its size. The
// cases' scripts draw the same picture every frame and print the line some
// frames in, so the frames before the line's are on the screen already.
// Fatal failures when any of it can't be had.
inline void window_image_after(child_process& program, display_connection& x, const std::string& log,
                               const std::string& line, double seconds, std::vector<unsigned long>& image,
                               int& width, int& height)
{
    ASSERT_TRUE(log_shows(program, log, line, seconds)) << tail_of(read_text(log));
    ASSERT_TRUE(program.running()) << tail_of(read_text(log));
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    image = x.pixels(window, width, height);
    ASSERT_FALSE(image.empty());
}

}  // namespace qvk_e2e
