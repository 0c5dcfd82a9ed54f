// The real program renders frames continuously: started under its own Xvfb
// from a copy of the shipped start folder, with the time-buffer master's
// spy print on (the frame start prints "SPY NEW frame." once a frame) and
// the GL error checks on, it keeps printing frame lines while it runs, no GL
// error is found at the frame's checking points, its window holds the black
// of the cleared frame, and it quits cleanly on Escape twice. Run once with
// the swap rule as shipped (the clear-screen module clears the colour, so
// every frame is swapped) and once with no_erase_force_no_swap off (every
// frame swapped whatever the module does).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"


namespace {

using namespace qvk_e2e;

constexpr const char* FRAME_LINE = "SPY NEW frame.";

struct run_case {
    const char* name;
    const char* gol_rows;  // extra rows of the user's GL preference file
};

void PrintTo(const run_case& c, std::ostream* out)
{
    *out << c.name;
}

class FramePassEndToEnd : public ::testing::TestWithParam<run_case> {};

TEST_P(FramePassEndToEnd, RendersFramesContinuouslyAndQuits)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    const std::string user = folder.user();
    // The spy print: the frame start prints one line a frame.
    write_text(user + "/default.time_buffer_master",
               "time_buffer_master ( Version 0 )\n\t{\n\tspy_print = ON ;\n\t}\n");
    // GL errors looked up at the frame's checking points.
    write_text(user + "/default.gol_ui", std::string("gol_ui ( Version 0 )\n\t{\n\terror_check = ON ;\n") +
                                             GetParam().gol_rows + "\t}\n");
    // No logo over the cleared frame.
    write_text(user + "/default.dadozidi", "dadozidi ( Version 0 )\n\t{\n\tDraw_Logo = OFF ;\n\t}\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);

    // The window comes up.
    Window window = 0;
    const auto t0 = clock_type::now();
    while (window == 0 && seconds_since(t0) < 60 && quorvel.running()) {
        window = x.find_program_window();
        if (window == 0)
            sleep_ms(50);
    }
    ASSERT_NE(window, 0u) << tail_of(read_text(log));

    // The first frame comes once the start has ended (slow under the
    // sanitizers); then frames keep coming while it runs.
    ASSERT_TRUE(log_shows(quorvel, log, FRAME_LINE, 60)) << tail_of(read_text(log));
    const int frames_1 = count_of(read_text(log), FRAME_LINE);
    sleep_ms(2000);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    const int frames_2 = count_of(read_text(log), FRAME_LINE);
    EXPECT_GT(frames_1, 0);
    EXPECT_GT(frames_2 - frames_1, 20) << "frames in two seconds";

    // The window holds the black of the cleared frame (looked up again: the
    // window is made anew when the GL context's visual is chosen).
    window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    ASSERT_FALSE(image.empty());
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    size_t other = 0;
    for (unsigned long pixel : image)
        if (pixel != 0)
            other++;
    EXPECT_EQ(other, 0u) << "pixels that are not black, of " << image.size();

    // Escape twice quits; the frames stop with the process.
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1);
    EXPECT_EQ(count_of(text, "did not stop within"), 0);
    for (const char* place : {"While rendering", "check by QVK frame", "While after flatland"})
        EXPECT_EQ(count_of(text, place), 0) << place;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FramePassEndToEnd,
    ::testing::Values(run_case{"Shipped", ""}, run_case{"Swapped", "\tno_erase_force_no_swap = OFF ;\n"}),
    [](const ::testing::TestParamInfo<run_case>& info) { return std::string(info.param.name); });

}  // namespace
