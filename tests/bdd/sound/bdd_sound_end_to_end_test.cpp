// The real program drawing the spectrum of the file-backed capture device
// qvk_in (a 440 Hz sine, mono, 44100 Hz) with a sound visualisation module:
// the show's layer holds the module on the raw spectrum, one row, drawn as
// one vertical line a bin on a model turned along Y (bins along x, values
// up). The bins are 7.8 pixels apart; the tallest line stands at the tone's
// bin (440 x 1024 / 44100 = 10.2), and the lines stand only while sound
// comes in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

}  // namespace

TEST(SoundVisualisationEndToEnd, TheSpectrumOfTheCapturedToneStandsAtItsBin)
{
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
            const int16_t v = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * i / 44100.0));
            raw.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    write_text(home + "/.asoundrc", "pcm.qvk_in { type file slave.pcm \"null\" file \"/dev/null\" infile \"" + home +
                                        "/in.raw\" format \"raw\" }\n");
    const std::string user = copy.user();
    const std::string tracker = user + "/tracker";
    fs::create_directories(tracker);
    write_text(tracker + "/default.snd_master",
               param_file("snd_master", "active = ON ;\n\tlib_asked = \"DirectSound\" ;\n"));
    write_text(tracker + "/default.snd_master_a.snd_input",
               param_file("snd_input", "channel_nb = 1 ;\n\tamplitude_raw = ON ;\n"));
    write_text(tracker + "/default.snd_master.sound_ds", param_file("sound_directsound", "in_device = 1 ;\n"));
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
               param_file("bdd_sound", "type = \"SOUND_SPECTRUM_RAW\" ;\n\trow_nb = 1 ;\n\torigin_x = 14.5 ;\n"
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
        // Taller than 20 pixels above the lines' base.
        return tallest_x >= 0 && base_row - tallest_top > 20;
    });
    ASSERT_TRUE(drawn) << "tallest column " << tallest_x << " top " << tallest_top << "\n"
                       << tail_of(read_text(log));
    const double scale = PIXELS_PER_UNIT * image.height / 1024;
    const double tone_x = image.width / 2 + bin_x(10) * scale;
    EXPECT_NEAR(tallest_x, tone_x, 1.6 * BIN_WIDTH * scale) << "the tone's bin";
    // Nothing left of bin 0: the table starts there.
    const int first_bin_x = static_cast<int>(image.width / 2 + (bin_x(0) - BIN_WIDTH) * scale);
    for (int x = 0; x < first_bin_x; x++)
        ASSERT_EQ(image.top_row(x), image.rows()) << x;
    EXPECT_EQ(read_text(log).find("Could not read data"), std::string::npos) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(program, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
}
