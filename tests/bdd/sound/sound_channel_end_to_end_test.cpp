// The real program's spectra are the first channel's of the file-backed
// capture device qvk_in, whatever channel names the analysis object: the
// device holds a 440 Hz sine on its first channel only and silence on the
// second. A sound visualisation module whose `channel` row names the second
// channel draws the raw spectrum as one vertical line a bin, the tallest at
// the tone's bin (440 x 1024 / 44100 = 10.2); a global trax of type
// FFT_LINEAR whose `Channel` names the second reads a level above 0 (it
// drives the analysis object's value_inactive row, which an active object
// never reads).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

std::string param_file(const std::string& class_name, const std::string& rows)
{
    return class_name + " ( Version 0 )\n\t{\n\t" + rows + "\t}\n";
}

// Prints the level once the trax's driven row reads one.
const char* const SCRIPT = R"LUA(
local s = qvk.obj.get_from_top_by_class_no_error("snd_input")
if s and not e2e_done then
  local v = param.get_real(s, "value_inactive")
  if v > 0 then
    e2e_done = true
    qvk.print(string.format("E2E LEVEL %.6f", v))
  end
end
)LUA";

struct window_image {
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    bool lit(int x, int y) const { return (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) != 0; }
    // The rows above the status overlay at the bottom left.
    int rows() const { return height * 3 / 4; }
    // The highest lit row of column x; rows() when none is lit.
    int top_row(int x) const
    {
        for (int y = 0; y < rows(); y++)
            if (lit(x, y))
                return y;
        return rows();
    }
};

window_image grab(const std::string& display)
{
    display_connection x(display);
    window_image image;
    const Window window = x.find_program_window();
    if (window)
        image.pixels = x.pixels(window, image.width, image.height);
    return image;
}

// World units of the default view: 1024 rows show 2 x 3.33 x tan 30 deg.
constexpr double PIXELS_PER_UNIT = 1024 / (2 * 3.33 * 0.57735);
// Bins along x: 30 units over 1025 bins, moved right by 14.5.
constexpr double BIN_WIDTH = 30.0 / 1025;
double bin_x(int bin)
{
    return 14.5 - 15 + BIN_WIDTH / 2 + bin * BIN_WIDTH;
}

struct channel_case {
    int channels;       // of the device and the analysis object
    int tone_channel;   // 1-based, the only one that is not silent
    int named_channel;  // the module's and the trax's channel
};

class SoundChannelEndToEnd : public ::testing::TestWithParam<channel_case> {};

}  // namespace

TEST_P(SoundChannelEndToEnd, TheSpectrumIsTheFirstChannelsWhateverChannelIsNamed)
{
    const channel_case c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy copy;
    ASSERT_TRUE(copy.ok());
    const std::string home = copy.path() + "/home";
    fs::create_directories(home);
    {
        std::ofstream raw(home + "/in.raw", std::ios::binary);
        for (int i = 0; i < 44100 * 60; i++) {
            const int16_t tone = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * i / 44100.0));
            for (int k = 1; k <= c.channels; k++) {
                const int16_t v = k == c.tone_channel ? tone : 0;
                raw.write(reinterpret_cast<const char*>(&v), 2);
            }
        }
    }
    write_text(home + "/.asoundrc", "pcm.qvk_in { type file slave.pcm \"null\" file \"/dev/null\" infile \"" + home +
                                        "/in.raw\" format \"raw\" }\n");
    const std::string channels = std::to_string(c.channels);
    const std::string named = std::to_string(c.named_channel);
    const std::string user = copy.user();
    const std::string tracker = user + "/tracker";
    fs::create_directories(tracker);
    write_text(tracker + "/default.snd_master",
               param_file("snd_master", "active = ON ;\n\tlib_asked = \"DirectSound\" ;\n"));
    write_text(tracker + "/default.snd_master_a.snd_input",
               param_file("snd_input", "channel_nb = " + channels +
                                           " ;\n\tamplitude_raw = ON ;\n\tvalue_inactive = 0 TraxGlo01Out ;\n"));
    write_text(tracker + "/default.snd_master.sound_ds",
               param_file("sound_directsound", "in_device = 1 ;\n\tchannel_nb_asked = " + channels + " ;\n"));
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = FFT_LINEAR ;\n"
                                          "\tChannel = " + named + " ;\n\tPhase = 0 ;\n\tFreq = 1 ;\n\t}\n");
    copy.set_script(SCRIPT);
    const std::string show = user + "/shows/show1";
    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "/grpA/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_sound\" ;\n\tuse_model = ON ;\n\t}\n");
    write_text(show + "/grpA/fx_a.ren", param_file("rendering", "primitive = \"LINES\" ;\n"));
    write_text(show + "/grpA/fx_a.model",
               param_file("model", "axe_object = \"Y\" ;\n\tsize_u = 1 ;\n\tsize_v = 30 ;\n\tsize_axe = 1 ;\n"
                                   "\tsize_factor = 1 ;\n"));
    write_text(show + "/grpA/fx_a.bddsound",
               param_file("bdd_sound", "type = \"SOUND_SPECTRUM_RAW\" ;\n\tchannel = " + named +
                                           " ;\n\trow_nb = 1 ;\n\torigin_x = 14.5 ;\n"
                                           "\torigin_y = -0.5 ;\n\tsize_axe = 0.003 ;\n\tdirection_axe = 1 ;\n"));

    env_hold hold("HOME", home);
    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, display);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << tail_of(read_text(log));

    // The tallest line: the lit column whose top row is highest.
    window_image image;
    int tallest_x = -1, tallest_top = 0, base_row = 0;
    const bool drawn = wait_until(program, 40, [&] {
        image = grab(display);
        if (image.pixels.empty())
            return false;
        tallest_x = -1;
        tallest_top = image.rows();
        for (int x = 0; x < image.width; x++) {
            const int top = image.top_row(x);
            if (top < tallest_top) {
                tallest_top = top;
                tallest_x = x;
            }
        }
        base_row = static_cast<int>(image.height / 2 + 0.5 * PIXELS_PER_UNIT * image.height / 1024);
        return tallest_x >= 0 && base_row - tallest_top > 20;
    });
    ASSERT_TRUE(drawn) << "tallest column " << tallest_x << " top " << tallest_top << "\n"
                       << tail_of(read_text(log));
    const double scale = PIXELS_PER_UNIT * image.height / 1024;
    EXPECT_NEAR(tallest_x, image.width / 2 + bin_x(10) * scale, 1.6 * BIN_WIDTH * scale) << "the tone's bin";

    ASSERT_TRUE(log_shows(program, log, "E2E LEVEL ", 30)) << tail_of(read_text(log));
    std::string text = read_text(log);
    double level = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("E2E LEVEL "), "E2E LEVEL %lf", &level), 1);
    EXPECT_GT(level, 0.0);
    EXPECT_EQ(text.find("got Error"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("Could not read data"), std::string::npos) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(program, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(Channels, SoundChannelEndToEnd,
                         ::testing::Values(channel_case{2, 1, 2}, channel_case{2, 1, 1}),
                         [](const ::testing::TestParamInfo<channel_case>& info) {
                             return "tone_on_" + std::to_string(info.param.tone_channel) + "_of_" +
                                    std::to_string(info.param.channels) + "_channel_" +
                                    std::to_string(info.param.named_channel) + "_named";
                         });
