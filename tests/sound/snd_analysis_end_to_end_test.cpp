// The real program analysing the file-backed capture device qvk_in (a 440 Hz
// sine, mono, 44100 Hz) with a saved DirectSound master: the analysis object
// with calibration of channel 1 and the preference verbose_fft on prints its
// growing capture index frame after frame, a global trax of type FFT_LINEAR
// on channel 1 over 0..1 reads a level above 0 (it drives the object's
// value_inactive row, which an active object never reads), and a save
// writes the
// calibration file of channel 1, whose learned maxima peak at the tone's
// bin (440 x 1024 / 44100 = 10.2).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

std::string param_file(const std::string& class_name, const std::string& rows)
{
    return class_name + " ( Version 0 )\n\t{\n\t" + rows + "\t}\n";
}

// Prints the trax's type and the row it drives once that reads a level.
const char* const SCRIPT = R"LUA(
local t = qvk.obj.get_from_top_by_class_no_error("trax")
local s = qvk.obj.get_from_top_by_class_no_error("snd_input")
if t and s and not e2e_done then
  local v = param.get_real(s, "value_inactive")
  if v > 0 then
    e2e_done = true
    qvk.print(string.format("E2E BAND %d %.6f", param.get_real(t, "Fn"), v))
  end
end
)LUA";

// The numbers of the verbose lines that hold only a number, in order.
std::vector<long> verbose_numbers(const std::string& text)
{
    std::vector<long> out;
    const std::string prefix = "### VERBOSE-> ";
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(prefix);
        if (at == std::string::npos)
            continue;
        const std::string rest = line.substr(at + prefix.size());
        if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos)
            continue;
        out.push_back(std::atol(rest.c_str()));
    }
    return out;
}

}  // namespace

TEST(SoundAnalysisEndToEnd, CapturedSoundGivesSpectraBandsAndACalibrationFile)
{
    QVK_E2E_OPEN(server, copy);
    const std::string folder = copy.path();
    const std::string home = folder + "/home";
    fs::create_directories(home);
    {
        std::ofstream raw(home + "/in.raw", std::ios::binary);
        for (int i = 0; i < 44100 * 30; i++) {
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
               param_file("snd_input", "channel_nb = 1 ;\n\tcalibration_01 = ON ;\n"
                                       "\tvalue_inactive = 0 TraxGlo01Out ;\n"));
    write_text(tracker + "/default.snd_master.sound_ds", param_file("sound_directsound", "in_device = 1 ;\n"));
    write_text(user + "/default.pref", "pref ( Version 0 )\n\t{\n\tverbose_fft = ON ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = FFT_LINEAR ;\n"
                                          "\tChannel = 1 ;\n\tPhase = 0 ;\n\tFreq = 1 ;\n\t}\n");
    copy.set_script(SCRIPT);

    env_hold hold("HOME", home);
    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "E2E BAND ", 60)) << tail_of(read_text(log));
    // About 21.5 blocks a second: wait for a run of indices.
    std::vector<long> indices;
    wait_until(program, 30, [&] {
        indices = verbose_numbers(read_text(log));
        return indices.size() >= 20;
    });
    ASSERT_GE(indices.size(), 20u) << tail_of(read_text(log));
    for (size_t k = 1; k < indices.size(); k++)
        ASSERT_GT(indices[k], indices[k - 1]) << k;
    EXPECT_GT(indices.back(), 0);
    std::string text = read_text(log);
    const size_t band_at = text.find("E2E BAND ");
    int fn = 0;
    double level = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + band_at, "E2E BAND %d %lf", &fn, &level), 2) << text.substr(band_at, 60);
    EXPECT_EQ(fn, 99);
    EXPECT_GT(level, 0.0);
    EXPECT_EQ(text.find("got Error"), std::string::npos) << tail_of(text);

    const std::string calibration = tracker + "/default.snd_master_a.snd_input.data_01";
    fs::remove(calibration);
    const std::string display = server.name();
    EXPECT_EQ(xdotool(display, {"mousemove", "200", "200"}), 0);
    EXPECT_EQ(xdotool(display, {"key", "ctrl+s"}), 0);
    ASSERT_TRUE(log_shows(program, log, "Environment saved", 20)) << tail_of(read_text(log));
    std::vector<std::string> lines;
    {
        std::ifstream in(calibration);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2050u) << calibration;
    size_t top = 0;
    double top_value = -1;
    for (size_t k = 0; k < 1025; k++) {
        const double v = std::atof(lines[1025 + k].c_str());
        if (v > top_value) {
            top_value = v;
            top = k;
        }
    }
    EXPECT_EQ(top, 10u) << lines[1025 + top];
    EXPECT_GT(top_value, 0.0);

    ASSERT_TRUE(double_escape_until_end(program, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
    text = read_text(log);
    EXPECT_EQ(text.find("data invalid"), std::string::npos) << tail_of(text);
}
