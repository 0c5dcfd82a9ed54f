// The real program's stereo node on a window without stereo buffers: asked
// for quad buffering, it draws one field a frame. The line code at the
// bottom of the window shows which: with a fixed eye the left field only (a
// white bar over the left quarter, black after it); with flipping, the left
// and the right field in turn (the bar also over three quarters). Frames
// are swapped (the user's GL preference no_erase_force_no_swap off).
// Escape twice ends each run.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

struct stereo_case {
    const char* name;
    const char* rows;              // extra rows of the stereo file
    std::set<int> expected_bars;   // bar ends seen, in quarters of the width
};

void PrintTo(const stereo_case& c, std::ostream* out)
{
    *out << c.name;
}

class StereoEndToEnd : public ::testing::TestWithParam<stereo_case> {};

constexpr int STRIP = 8;

// The quarter (1 or 3) where the white bar of the bottom row ends; 0 when
// the row is not a bar: white from the left, then black to the right.
int bar_quarters(const std::vector<unsigned long>& image, int width, int height)
{
    if (width < 8 || height < STRIP + 1)
        return 0;
    const unsigned long* row = &image[static_cast<size_t>(height - 2) * width];
    int white = 0;
    while (white < width && (row[white] & 0xFFFFFF) == 0xFFFFFF)
        white++;
    for (int x = white; x < width; x++)
        if ((row[x] & 0xFFFFFF) != 0)
            return 0;
    const double f = static_cast<double>(white) / width;
    if (f > 0.2 && f < 0.3)
        return 1;
    if (f > 0.7 && f < 0.8)
        return 3;
    return 0;
}

TEST_P(StereoEndToEnd, LineCodeShowsTheFieldsDrawn)
{
    const stereo_case& c = GetParam();
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\t}\n");
    write_text(user + "/default.stereo", std::string("stereo ( Version 0 )\n\t{\n\tactive = ON ;\n"
                                                     "\tquad_buffer_asked = ON ;\n\tline_code = ON ;\n"
                                                     "\tline_code_pixel_nb = 8 ;\n") +
                                             c.rows + "\t}\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "LOAD Environment DONE", 60)) << tail_of(read_text(log));

    std::set<int> seen;
    int samples = 0;
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < 30 && quorvel.running() && (seen != c.expected_bars || samples < 20)) {
        sleep_ms(37);
        const Window win = x.find_program_window();
        int w = 0, h = 0;
        const std::vector<unsigned long> image = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
        if (image.empty())
            continue;
        if (const int q = bar_quarters(image, w, h)) {
            seen.insert(q);
            samples++;
        }
    }
    EXPECT_GE(samples, 5) << tail_of(read_text(log));
    EXPECT_EQ(seen, c.expected_bars) << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

const stereo_case cases[] = {
    {"fixed_eye", "", {1}},
    {"flip", "\tdo_flip = ON ;\n", {1, 3}},
};

INSTANTIATE_TEST_SUITE_P(Modes, StereoEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<stereo_case>& info) { return info.param.name; });

}  // namespace
