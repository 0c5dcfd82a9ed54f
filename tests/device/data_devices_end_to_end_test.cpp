// The real program with the data devices of the starting preferences: a Neat
// on Com5, played by the test on a pty pair, whose channel values a user
// script prints through the MIDI read the neats stand in for; the sensor
// box's settings file read at start and written back by CTRL+S; an absent
// joystick started from its file, an absent tablet layer (told once, its
// open from the file dropped and saved off) and an absent
// MediaPipe library each told; a double Escape quits with status 0. A neat
// on a port that is no serial line says so and the program runs on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/pty_pair.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// The log's lines that hold one of the words.
std::string lines_with(const std::string& text, const std::vector<std::string>& words)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        for (const std::string& w : words)
            if (line.find(w) != std::string::npos) {
                out += line + "\n";
                break;
            }
        at = end + 1;
    }
    return out;
}

std::string param_file(const std::string& class_name, const std::string& rows)
{
    return class_name + " ( Version 0 )\n\t{\n\t" + rows + "\t}\n";
}

}  // namespace

TEST(DataDevicesEndToEnd, NeatValuesReachAScriptAndDeviceFilesRoundTrip)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    pty_pair neat(5);
    ASSERT_TRUE(neat.ok());
    start_copy copy;
    ASSERT_TRUE(copy.ok());
    const std::string user = copy.user();
    const std::string tracker = user + "/tracker";
    fs::create_directories(tracker);
    setenv("QVK_MEDIAPIPE_DIR", (user + "/no_mediapipe").c_str(), 1);
    write_text(user + "/default.pref_start",
               param_file("pref_start", "neat_port_channel_one = \"Com5\" ;\n\tneat_tng_version_one = \"TNG 3\" ;\n\t"
                                        "start_with_toaster = ON ;\n\tstart_with_joystick = ON ;\n\t"
                                        "start_with_wacom = ON ;\n\tstart_with_mediapipe = ON ;\n"));
    write_text(user + "/default.pref", param_file("pref", "midi_done_with_neat = ON ;\n"));
    write_text(tracker + "/default.toaster",
               param_file("toaster", "active = ON ;\n\topen = ON ;\n\tenable_01 = ON ;\n\tin_01 = 0.625 ;\n\t"
                                     "zero_\"01\" = 0.25 ;\n"));
    write_text(tracker + "/default.joy", param_file("joy", "open_at_load = ON ;\n"));
    // The tablet asked open from its file: without a pen its open fails and
    // the wish is dropped without a line.
    write_text(tracker + "/default.wacom", param_file("wacom", "active = ON ;\n\topen = ON ;\n"));
    copy.set_script("local a = qvk.midi.get_control(1, 1)\n"
                    "if a > 99.98 and not neat_told then\n"
                    "  neat_told = true\n"
                    "  qvk.print(string.format(\"NEAT %d %d %d %d\", math.floor(a + 0.5),\n"
                    "    math.floor(qvk.midi.get_control(1, 2) + 0.5), math.floor(qvk.midi.get_control(1, 8) + 0.5),\n"
                    "    math.floor(qvk.midi.get_control(1, 9) + 0.5)))\n"
                    "end\n");

    child_process program({binary()}, copy.start(), copy.log(), server.name());
    ASSERT_TRUE(log_shows(program, copy.log(), "Jump to main loop", 60)) << tail_of(read_text(copy.log()));
    // The device plays TNG 3 frames: 55 / AA, eight data bytes, one unused.
    // Its writes never block: a program that stopped reading can't hang the test.
    fcntl(neat.master(), F_SETFL, fcntl(neat.master(), F_GETFL) | O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::thread player([&] {
        uint8_t sync = 0x55;
        while (!stop) {
            std::vector<uint8_t> frame = {sync, 100, 50, 3, 4, 5, 6, 7, 200, 0xEE};
            neat.send(frame);
            sync = sync == 0x55 ? 0xAA : 0x55;
            usleep(5000);
        }
    });
    const bool told = log_shows(program, copy.log(), "NEAT ", 30);
    stop = true;
    player.join();
    ASSERT_TRUE(told) << tail_of(read_text(copy.log()));
    EXPECT_NE(read_text(copy.log()).find("NEAT 100 50 200 0"), std::string::npos)
        << lines_with(read_text(copy.log()), {"NEAT", "Neat", "neat", "oystick", "Wintab", "Mediapipe", "rror"});

    fs::remove(tracker + "/default.toaster");
    const std::string display = server.name();
    EXPECT_EQ(xdotool(display, {"mousemove", "200", "200"}), 0);
    EXPECT_EQ(xdotool(display, {"key", "ctrl+s"}), 0);
    ASSERT_TRUE(log_shows(program, copy.log(), "Environment saved", 20)) << tail_of(read_text(copy.log()));
    const std::string box = read_text(tracker + "/default.toaster");
    EXPECT_NE(box.find("zero_\"01\" = 0.25"), std::string::npos) << box;
    EXPECT_NE(box.find("in_01 = 0.625"), std::string::npos) << box;
    // Conditioned every frame: (0.625 - 0.25) / 0.75.
    EXPECT_NE(box.find("out_01 = 0.5"), std::string::npos) << box;
    EXPECT_TRUE(fs::exists(tracker + "/default.joy"));
    const std::string tablet = read_text(tracker + "/default.wacom");
    EXPECT_NE(tablet.find("active = ON"), std::string::npos) << tablet;
    // Back at its initial value (off), open is not written.
    EXPECT_EQ(tablet.find("\topen = "), std::string::npos) << tablet;

    ASSERT_TRUE(double_escape_until_end(program, display, 30)) << tail_of(read_text(copy.log()));
    EXPECT_EQ(program.exit_code(), 0);
    unsetenv("QVK_MEDIAPIPE_DIR");
    const std::string log = read_text(copy.log());
    // The port's name right-aligned in 128 characters.
    EXPECT_NE(log.find("Open Neat async on \"" + std::string(123, ' ') + "COM5:\""), std::string::npos)
        << tail_of(log);
    // Xvfb has the tablet layer (XInput2) but no pen: no services.
    EXPECT_EQ(count_of(log, "WinTab Services Not Available."), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "Wintab not available."), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "Could Not Open Tablet Context."), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "Can't start joystick, will not try any more"), 1) << tail_of(log);
    EXPECT_GE(count_of(log, "Trying to load MediapipeHolisticTracking"), 1) << tail_of(log);
    const size_t joy = log.find("# tracker_deinit()JOY_A done");
    const size_t toaster = log.find("# tracker_deinit()TOASTER done");
    ASSERT_NE(joy, std::string::npos) << tail_of(log);
    EXPECT_LT(joy, toaster);
}

// A neat port that is no serial line (a plain file named as the device of
// Com6): the program says that the line settings can be read neither way,
// tries once more at the first frame, and runs on and quits cleanly.
TEST(DataDevicesEndToEnd, NeatOnAPortWithoutLineSettingsIsSaidAndTheProgramRunsOn)
{
    const char* const GET_BOX = "[box] Warning: ### DBG-> GetCommState \"COM6:\" error\n";
    const char* const SET_BOX = "[box] Warning: ### DBG-> SetCommState \"COM6:\" error\n";
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy copy;
    ASSERT_TRUE(copy.ok());
    const std::string user = copy.user();
    const std::string port = user + "/not_a_tty";
    write_text(port, "");
    setenv("QVK_COM6", port.c_str(), 1);
    write_text(user + "/default.pref_start",
               param_file("pref_start", "neat_port_channel_one = \"Com6\" ;\n\tneat_tng_version_one = \"TNG 3\" ;\n"));

    child_process program({binary()}, copy.start(), copy.log(), server.name());
    unsetenv("QVK_COM6");
    ASSERT_TRUE(log_shows(program, copy.log(), "Jump to main loop", 60)) << tail_of(read_text(copy.log()));
    // The open at start and the one retry of the first frame.
    const auto t0 = clock_type::now();
    while (count_of(read_text(copy.log()), SET_BOX) < 2 && seconds_since(t0) < 30 &&
           program.running())
        sleep_ms(50);
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(copy.log()));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string log = read_text(copy.log());
    EXPECT_EQ(count_of(log, GET_BOX), 2) << tail_of(log);
    EXPECT_EQ(count_of(log, SET_BOX), 2) << tail_of(log);
    EXPECT_LT(log.find(GET_BOX), log.find(SET_BOX));
    EXPECT_EQ(count_of(log, "Open Neat async on"), 0) << tail_of(log);
}
