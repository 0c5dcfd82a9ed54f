// The real program with a saved sound master (active, DirectSound) and a
// home folder whose ALSA configuration gives the capture device qvk_in (a
// file of mono samples) and the output device qvk_out: the first frames
// list both devices, the analysis object's capture count grows at the
// file's rate (44100 Hz mono, blocks of 2048 samples: about 21.5 a second),
// a save writes the master's, the analysis object's and the driver's files,
// and the program quits with status 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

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

// A home folder (returned) whose ALSA configuration gives the capture
// device qvk_in, reading `samples` (raw 16-bit mono), and the output device
// qvk_out, and a saved master, active on DirectSound, whose analysis object
// captures one channel from qvk_in.
std::string capture_show_write(const start_copy& copy, const std::string& samples)
{
    const std::string home = copy.path() + "/home";
    write_text(home + "/in.raw", samples);
    write_text(home + "/.asoundrc", "pcm.qvk_in { type file slave.pcm \"null\" file \"/dev/null\" infile \"" + home +
                                        "/in.raw\" format \"raw\" }\n"
                                        "pcm.qvk_out { type file slave.pcm \"null\" file \"" + home +
                                        "/out.raw\" format \"raw\" }\n");
    const std::string tracker = copy.user() + "/tracker";
    write_text(tracker + "/default.snd_master",
               param_file("snd_master", "active = ON ;\n\tlib_asked = \"DirectSound\" ;\n"));
    write_text(tracker + "/default.snd_master_a.snd_input", param_file("snd_input", "channel_nb = 1 ;\n"));
    // Capture device 1: the first listed, qvk_in.
    write_text(tracker + "/default.snd_master.sound_ds", param_file("sound_directsound", "in_device = 1 ;\n"));
    return home;
}

// The program started on that folder with HOME at the home folder.
struct capture_program {
    env_hold hold;
    std::string log;
    child_process program;
    capture_program(const start_copy& copy, const std::string& home, const std::string& display)
        : hold("HOME", home), log(copy.log()), program({binary()}, copy.start(), log, display)
    {
    }
};

// Prints the capture count of the analysis object when it first moves and
// again two seconds later, with the time between.
const char* const SCRIPT = R"LUA(
local s = qvk.obj.get_from_top_by_class_no_error("snd_input")
if s and not e2e_done then
  local n = param.get_real(s, "capture_index")
  local now = socket.gettime()
  if n > 0 and not e2e_t0 then
    e2e_t0 = now
    e2e_n0 = n
  elseif e2e_t0 and now - e2e_t0 >= 2 then
    e2e_done = true
    qvk.print(string.format("E2E RATE %.3f blocks a second", (n - e2e_n0) / (now - e2e_t0)))
  end
end
)LUA";

}  // namespace

TEST(SoundEndToEnd, ASavedDirectSoundMasterCapturesFromTheFileDeviceAtItsRate)
{
    QVK_E2E_OPEN(server, copy);
    // Twenty seconds of a 440 Hz sine, mono.
    std::string sine(44100 * 20 * 2, '\0');
    for (int i = 0; i < 44100 * 20; i++) {
        const int16_t v = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * i / 44100.0));
        std::memcpy(&sine[2 * static_cast<size_t>(i)], &v, 2);
    }
    const std::string home = capture_show_write(copy, sine);
    const std::string tracker = copy.user() + "/tracker";
    copy.set_script(SCRIPT);

    capture_program run(copy, home, server.name());
    child_process& program = run.program;
    const std::string& log = run.log;
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "E2E RATE ", 60)) << tail_of(read_text(log));
    std::string text = read_text(log);
    const size_t listing = text.find("# DIRECT SOUND DirectSound --- Enumerate :");
    ASSERT_NE(listing, std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("\t qvk_in", listing), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("\t qvk_out", listing), std::string::npos) << tail_of(text);
    const size_t rate_at = text.find("E2E RATE ");
    const double rate = std::atof(text.c_str() + rate_at + 9);
    EXPECT_GT(rate, 21.5 * 0.75) << text.substr(rate_at, 60);
    EXPECT_LT(rate, 21.5 * 1.25) << text.substr(rate_at, 60);

    for (const char* name : {"default.snd_master", "default.snd_master_a.snd_input", "default.snd_master.sound_ds"})
        fs::remove(tracker + "/" + name);
    const std::string display = server.name();
    EXPECT_EQ(xdotool(display, {"mousemove", "200", "200"}), 0);
    EXPECT_EQ(xdotool(display, {"key", "ctrl+s"}), 0);
    ASSERT_TRUE(log_shows(program, log, "Environment saved", 20)) << tail_of(read_text(log));
    const std::string master = read_text(tracker + "/default.snd_master");
    EXPECT_NE(master.find("lib_asked = \"DirectSound\" ;"), std::string::npos) << master;
    EXPECT_NE(master.find("active = ON ;"), std::string::npos) << master;
    EXPECT_NE(read_text(tracker + "/default.snd_master_a.snd_input").find("channel_nb = 1 ;"), std::string::npos);
    EXPECT_NE(read_text(tracker + "/default.snd_master.sound_ds").find("in_device = 1 ;"), std::string::npos);

    ASSERT_TRUE(double_escape_until_end(program, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
    text = read_text(log);
    EXPECT_NE(text.find("Successfully joined thread: HandleNotifications"), std::string::npos) << tail_of(text);
    // The capture thread says the input it serves in the sound log, by its
    // address in hex (32 bits).
    const std::regex told("# DIRECT SOUND DirectSound HandleNotifications\\(\\) with sound_input : [0-9A-F]{1,8}\n");
    EXPECT_TRUE(std::regex_search(text, told)) << tail_of(text);
    EXPECT_NE(text.find("sound free done"), std::string::npos) << tail_of(text);
}

namespace {

// Quits through the quit path after thirty frames.
const char* const QUIT_SCRIPT = R"LUA(
e2e_frames = (e2e_frames or 0) + 1
if e2e_frames == 30 then qvk.os.exit(false, false) end
)LUA";

struct driver_case {
    const char* name;
    const char* choice;      // lib_asked in the master's file
    bool with_library;       // the stand-in BASS library on the library path
    const char* lines[4];    // printed, in this order
};

class SoundDriverEndToEnd : public ::testing::TestWithParam<driver_case> {};

TEST_P(SoundDriverEndToEnd, TheSavedChoiceIsTakenAtStart)
{
    const driver_case& c = GetParam();
    QVK_E2E_OPEN(server, copy);
    const std::string tracker = copy.user() + "/tracker";
    fs::create_directories(tracker);
    write_text(tracker + "/default.snd_master",
               param_file("snd_master", std::string("active = ON ;\n\tlib_asked = \"") + c.choice + "\" ;\n"));
    copy.set_script(QUIT_SCRIPT);
    const std::string library_path = c.with_library ? std::string(QVK_BINARY_DIR) + "/fake_bass"
                                                    : std::string(QVK_BINARY_DIR) + "/no_such_folder";
    env_hold hold("LD_LIBRARY_PATH", library_path);
    ASSERT_EQ(run_to_end({binary()}, copy.start(), copy.log(), server.name(), 90), 0)
        << tail_of(read_text(copy.log()));
    const std::string text = read_text(copy.log());
    size_t at = 0;
    for (const char* line : c.lines) {
        if (line == nullptr)
            break;
        const size_t where = text.find(line, at);
        ASSERT_NE(where, std::string::npos) << line << "\n" << tail_of(text);
        at = where;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, SoundDriverEndToEnd,
    ::testing::Values(
        driver_case{"Bass", "Bass", true,
                    {"Library libbass.so loaded", "DLL bass Found 36 link(s) of 36", "version 2.4.15.0 loaded",
                     "# BASS Out Device 1 : Enabled"}},
        driver_case{"BassMissing", "Bass", false,
                    {"Trying to load library libbass.so", "LoadLibrary error : ", "!!! ERR->  SOUND dll not loaded",
                     nullptr}},
        driver_case{"BassAsio", "Bass Asio", false,
                    {"Use STATIC LINKED lib : BASSASIO", "version 259 was not loaded",
                     "# BASS ASIO Device(s) detected: 0",
                     "BASS_ASIO_Init() error BASS_ERROR_DRIVER : can't find a free/valid driver."}}),
    [](const ::testing::TestParamInfo<driver_case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Once the capture count moves, the master's choice goes to "No": the
// analysis object goes and the used driver reads "No" for thirty frames;
// then DirectSound again makes a new analysis object, which captures.
const char* const NO_SCRIPT = R"LUA(
local m = qvk.obj.get_from_top_by_class("snd_master")
local s = qvk.obj.get_from_top_by_class_no_error("snd_input")
if not e2e_no then
  if s and param.get_real(s, "capture_index") > 0 then
    e2e_no = 0
    param.set(m, "lib_asked", 0)
    qvk.print("E2E NO ASKED")
  end
elseif e2e_no < 30 then
  e2e_no = e2e_no + 1
  if e2e_no > 1 then
    qvk.print(string.format("E2E NO used %d input %s", param.get_real(m, "lib_used"), tostring(s ~= nil)))
  end
  if e2e_no == 30 then param.set(m, "lib_asked", 1) end
elseif s and param.get_real(s, "capture_index") > 0 and not e2e_back then
  e2e_back = true
  qvk.print(string.format("E2E BACK used %d", param.get_real(m, "lib_used")))
end
)LUA";

}  // namespace

TEST(SoundEndToEnd, ChoosingNoLetsTheDriverGoUntilItIsChosenAgain)
{
    QVK_E2E_OPEN(server, copy);
    // Twenty seconds of silence.
    const std::string home = capture_show_write(copy, std::string(44100 * 20 * 2, '\0'));
    copy.set_script(NO_SCRIPT);

    capture_program run(copy, home, server.name());
    ASSERT_TRUE(run.program.started());
    for (const char* line : {"E2E NO ASKED", "E2E BACK used 1"})
        ASSERT_TRUE(log_shows(run.program, run.log, line, 60)) << line << "\n" << tail_of(read_text(run.log));
    const std::string text = read_text(run.log);
    EXPECT_EQ(count_of(text, "E2E NO used 0 input false"), 29) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E NO used"), 29) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(run.program, server.name(), 30)) << tail_of(read_text(run.log));
    EXPECT_EQ(run.program.exit_code(), 0);
}
