// The real program plays sound files on the test's ALSA file devices (the
// home folder's configuration, read by the program): a show whose layer
// holds a sound wave module playing a one-second WAV of the user folder on
// the DirectSound driver's output qvk_out, at the module's and the master's
// first volume and pan, writes the file's samples to the device while
// "status" reads Playing, then Stopped, and the program quits with status
// 0; a WAV chosen through the main menu's "Open", "Bdd", "Sound..." lands
// in the layer's wave module, which plays it; with Sound_alert on, an
// unknown preference row plays the start folder's alert sound on the
// default device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "common/display_required.h"
#include "common/main_menu_walk.h"
#include "common/env_hold.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "sound/wav_writer.h"

namespace {

using namespace qvk_e2e;
using namespace sound_test;

std::string param_file(const std::string& class_name, const std::string& rows)
{
    return class_name + " ( Version 0 )\n\t{\n\t" + rows + "\t}\n";
}

std::string file_pcm(const std::string& name, const std::string& out)
{
    return "pcm." + name + " { type file slave.pcm \"null\" file \"" + out + "\" format \"raw\" }\n";
}

// The group's script: prints each new status of the module and quits once
// it played and stopped.
const char* const STATUS_SCRIPT = R"LUA(
local w = qvk.obj.get_from_top_by_class_no_error("bdd_snd_wave")
if w then
  local s = param.get_real(w, "status")
  if s ~= e2e_status then
    e2e_status = s
    qvk.print(string.format("E2E STATUS %d", s))
    if s == 1 then e2e_played = true end
    if s == 0 and e2e_played then qvk.os.exit(false, false) end
  end
end
)LUA";

// PATH with the folder first, for the processes started after it.
class path_first {
public:
    explicit path_first(const std::string& folder)
    {
        const char* path = std::getenv("PATH");
        saved_ = path ? path : "";
        setenv("PATH", (folder + ":" + saved_).c_str(), 1);
    }
    ~path_first() { setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

// The show: a layer whose module is a sound wave module on qvk_out with
// `rows`, the sound master on DirectSound, the status script.
void write_wave_show(const std::string& user, const std::string& rows)
{
    fs::create_directories(user + "/tracker");
    write_text(user + "/tracker/default.snd_master",
               param_file("snd_master", "active = ON ;\n\tlib_asked = \"DirectSound\" ;\n"));
    write_text(user + "/default.bind", param_file("bind", "Bind_00 = \"shows/show1/default\" ;\n"));
    write_text(user + "/shows/show1/default.layerss_param", param_file("module", "active = ON ;\n"));
    write_text(user + "/shows/show1/default.bind", param_file("bind", "Bind_00 = \"grpA/fx\" ;\n"));
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               param_file("layers", "active = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n"));
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               param_file("layer", "active = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Sound Wave\" ;\n"));
    write_text(user + "/shows/show1/grpA/fx_a.bdd_snd_wave", param_file("bdd_snd_wave", rows));
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               param_file("lua_wrap", "doit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n"));
    write_text(user + "/group.lua", STATUS_SCRIPT);
}

// The home folder's devices: output 1 qvk_in (it writes nowhere), output 2
// qvk_out (into out.raw).
void write_devices(const std::string& home)
{
    write_text(home + "/.asoundrc", "pcm.qvk_in { type file slave.pcm \"null\" file \"/dev/null\" infile \"/dev/zero\" "
                                    "format \"raw\" }\n" +
                                        file_pcm("qvk_out", home + "/out.raw"));
}

}  // namespace

TEST(SoundWaveEndToEnd, AWavOpenedThroughTheMenuPlaysInTheLayersWaveModule)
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
    write_devices(home);
    const std::string user = copy.user();
    const std::vector<short> samples = sine_frames(44100, 1, 22050, 659.25, 0.5);
    const std::string wav = user + "/chosen.wav";
    ASSERT_TRUE(write_wav(wav, SF_FORMAT_PCM_16, 44100, 1, samples));
    write_wave_show(user, "device_index = 2 ;\n\tplay = ON ;\n");
    // The file dialog answers the WAV.
    const std::string bin = copy.path() + "/bin";
    fs::create_directories(bin);
    const std::string calls = copy.path() + "/dialog_calls.txt";
    write_text(bin + "/zenity", "#!/bin/sh\necho \"$*\" >> '" + calls + "'\necho '" + wav + "'\n");
    chmod((bin + "/zenity").c_str(), 0755);

    const path_first path(bin);
    env_hold hold("HOME", home);
    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, display);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(window_seen(program, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(edit_mode_on(program, display, log));
    // Main menu "Open" (1st item), "Bdd" (3rd), "Sound..." (16th).
    ASSERT_TRUE(main_menu_walk(program, display, {1, 3, 16})) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(program, 30, [&] { return count_of(read_text(log), "E2E STATUS 0") > 0; }))
        << read_text(calls) << tail_of(read_text(log));
    EXPECT_NE(read_text(calls).find("*.wav"), std::string::npos) << read_text(calls);
    ASSERT_TRUE(program.wait(30)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_NE(text.find("E2E STATUS 1"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("load_data() not implemented"), std::string::npos) << tail_of(text);
    const std::string raw = read_text(home + "/out.raw");
    EXPECT_NE(raw.find(pcm16_bytes(samples)), std::string::npos) << raw.size() << " bytes written";
}

// A file plays at the module's factor times the file's own rate: the device
// opened at that rate receives every `factor`-th sample of the file.
struct wave_rate_case {
    int rate;
    int factor;
};

class SoundWaveRateEndToEnd : public ::testing::TestWithParam<wave_rate_case> {};

TEST_P(SoundWaveRateEndToEnd, AShowsWaveModulePlaysItsFileToTheDeviceThenStops)
{
    const wave_rate_case c = GetParam();
    QVK_E2E_OPEN(server, copy);
    const std::string home = copy.path() + "/home";
    fs::create_directories(home);
    write_devices(home);
    const std::string user = copy.user();
    const std::vector<short> samples = sine_frames(c.rate, 1, c.rate, 523.25, 0.6);
    ASSERT_TRUE(write_wav(user + "/tone.wav", SF_FORMAT_PCM_16, c.rate, 1, samples));
    write_wave_show(user, "device_index = 2 ;\n\tplay = ON ;\n\tfreq = " + std::to_string(c.factor) +
                              " ;\n\twave_filename = \"" + user + "/tone.wav\" ;\n");

    env_hold hold("HOME", home);
    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(90)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    const size_t playing = text.find("E2E STATUS 1");
    ASSERT_NE(playing, std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E STATUS 0", playing), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("could not get sound player"), std::string::npos) << tail_of(text);
    // The samples the device gets, but for the last few that the end may cut.
    std::vector<short> heard;
    for (size_t k = 0; k + 64 < samples.size(); k += static_cast<size_t>(c.factor))
        heard.push_back(samples[k]);
    const std::string raw = read_text(home + "/out.raw");
    EXPECT_NE(raw.find(pcm16_bytes(heard)), std::string::npos) << raw.size() << " bytes written";
}

INSTANTIATE_TEST_SUITE_P(Rates, SoundWaveRateEndToEnd,
                         ::testing::Values(wave_rate_case{44100, 1}, wave_rate_case{22050, 1},
                                           wave_rate_case{22050, 2}, wave_rate_case{11025, 1}),
                         [](const ::testing::TestParamInfo<wave_rate_case>& info) {
                             return std::to_string(info.param.rate) + "Hz_x" + std::to_string(info.param.factor);
                         });

TEST(SoundWaveEndToEnd, AnUnknownPreferenceRowPlaysTheAlertSound)
{
    QVK_E2E_OPEN(server, copy);
    const std::string home = copy.path() + "/home";
    fs::create_directories(home);
    // The default device writes to out.raw.
    write_text(home + "/.asoundrc", file_pcm("!default", home + "/out.raw"));
    const std::vector<short> samples = sine_frames(22050, 1, 6615, 880, 0.5);
    fs::create_directories(copy.start() + "/SoundAlert");
    ASSERT_TRUE(write_wav(copy.start() + "/SoundAlert/ParamDontIdentified.wav", SF_FORMAT_PCM_16, 22050, 1, samples));
    const std::string user = copy.user();
    write_text(user + "/default.pref", param_file("pref", "Sound_alert = ON ;\n\tno_such_row_here = 1 ;\n"));
    // Quits a second and a half after the first frame: the alert lasts 0.3 s.
    copy.set_script("e2e_t0 = e2e_t0 or socket.gettime()\n"
                    "if socket.gettime() - e2e_t0 > 1.5 then qvk.os.exit(false, false) end\n");

    env_hold hold("HOME", home);
    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(90)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_NE(text.find("Can't find parameter\tno_such_row_here"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("can't play"), std::string::npos) << tail_of(text);
    const std::string raw = read_text(home + "/out.raw");
    EXPECT_NE(raw.find(pcm16_bytes(samples)), std::string::npos) << raw.size() << " bytes written";
}

namespace {

// Samples of 24 bits, three bytes each, little end first: a ramp through
// most of the range.
std::string pcm24_ramp(int samples)
{
    std::string out;
    for (int i = 0; i < samples; i++) {
        const int v = (i * 4099) % 0x7FFFFF - 0x3FFFFF;
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
        out.push_back(static_cast<char>((v >> 16) & 0xFF));
    }
    return out;
}

// The home folder of the case's devices (made, with its devices).
std::string devices_home_of(const start_copy& copy)
{
    const std::string home = copy.path() + "/home";
    fs::create_directories(home);
    write_devices(home);
    return home;
}

// Runs the program on the case's show with HOME at `home` until it quits by
// itself: its log, "" when it did not start or end in time (a failure).
std::string run_show_to_its_end(const start_copy& copy, const std::string& home, const std::string& display)
{
    env_hold hold("HOME", home);
    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, display);
    EXPECT_TRUE(program.started());
    if (!program.started())
        return "";
    const bool ended = program.wait(90);
    EXPECT_TRUE(ended) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    return ended ? read_text(log) : "";
}

}  // namespace

// A 24-bit PCM WAV with the extensible header (as ffmpeg writes one) plays
// its samples to the device.
TEST(SoundWaveEndToEnd, A24BitWavWithTheExtensibleHeaderPlays)
{
    QVK_E2E_OPEN(server, copy);
    const std::string home = devices_home_of(copy);
    const std::string user = copy.user();
    const std::string data = pcm24_ramp(48000 / 2 * 2);
    write_text(user + "/deep.wav", extensible_wav(2, 48000, 24, true, data));
    write_wave_show(user, "device_index = 2 ;\n\tplay = ON ;\n\twave_filename = \"" + user + "/deep.wav\" ;\n");
    const std::string text = run_show_to_its_end(copy, home, server.name());
    EXPECT_NE(text.find("E2E STATUS 1"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("can't read"), std::string::npos) << tail_of(text);
    // All but the last samples, which the end may cut.
    const std::string raw = read_text(home + "/out.raw");
    EXPECT_NE(raw.find(data.substr(0, data.size() - 6 * 64)), std::string::npos) << raw.size() << " bytes written";
}

// A file the player can't read (words, not sound; float samples, also under
// the extensible header) is said once, naming it and why, however many
// frames the module runs with it.
TEST(SoundWaveEndToEnd, AFileThePlayerCantReadIsSaidOnceWithItsNameAndWhy)
{
    struct unread_case {
        const char* name;
        std::string bytes;
        const char* why;  // "" for the library's own words
    } const cases[] = {
        {"words", "these are words in a file named as a wave, no sound at all", ""},
        {"extensible float", extensible_wav(1, 44100, 32, false, float_bytes({0.5f, -0.25f, 1.0f, 0.0f})),
         "its samples are not PCM integers"},
    };
    for (const unread_case& c : cases) {
        SCOPED_TRACE(c.name);
        QVK_E2E_OPEN(server, copy);
        const std::string home = devices_home_of(copy);
        const std::string user = copy.user();
        write_text(user + "/broken.wav", c.bytes);
        write_wave_show(user, "device_index = 2 ;\n\tplay = ON ;\n\twave_filename = \"" + user + "/broken.wav\" ;\n");
        write_text(user + "/group.lua", "e2e_frames = (e2e_frames or 0) + 1\n"
                                        "if e2e_frames == 120 then qvk.os.exit(false, false) end\n");
        const std::string text = run_show_to_its_end(copy, home, server.name());
        EXPECT_EQ(count_of(text, "c_sound_player_ds::open() can't read " + user + "/broken.wav: " + c.why), 1)
            << tail_of(text);
        EXPECT_EQ(count_of(text, "can't read"), 1) << tail_of(text);
    }
}

// A WAV file that holds its header alone (a data chunk of no bytes, with
// the plain header and with the extensible one) is said once, naming it and
// why, and the module's status reads Error.
TEST(SoundWaveEndToEnd, AWavOfAHeaderAloneIsSaidOnceWithItsNameAndWhyAndItsStatusIsError)
{
    struct header_case {
        const char* name;
        bool extensible;
    };
    const header_case cases[] = {{"plain", false}, {"extensible", true}};
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.name);
        QVK_E2E_OPEN(server, copy);
        const std::string home = devices_home_of(copy);
        const std::string user = copy.user();
        const std::string wav = user + "/empty.wav";
        if (c.extensible)
            write_text(wav, extensible_wav(1, 44100, 16, true, ""));
        else
            ASSERT_TRUE(write_wav(wav, SF_FORMAT_PCM_16, 44100, 1, {}));
        write_wave_show(user, "device_index = 2 ;\n\tplay = ON ;\n\twave_filename = \"" + wav + "\" ;\n");
        write_text(user + "/group.lua",
                   "e2e_frames = (e2e_frames or 0) + 1\n"
                   "if e2e_frames == 120 then\n"
                   "  local w = qvk.obj.get_from_top_by_class_no_error(\"bdd_snd_wave\")\n"
                   "  qvk.print(\"E2E STATUS \" .. (w and param.get_str(w, \"status\") or \"none\"))\n"
                   "  qvk.os.exit(false, false)\n"
                   "end\n");
        const std::string text = run_show_to_its_end(copy, home, server.name());
        EXPECT_EQ(count_of(text, "c_sound_player_ds::open() can't read " + wav + ": it holds no sample (a header alone)\n"),
                  1)
            << tail_of(text);
        EXPECT_EQ(lines_with(unexpected_error_lines(text), "empty.wav"), 1) << unexpected_error_lines(text);
        EXPECT_EQ(count_of(text, "CreateSoundBuffer"), 0) << tail_of(text);
        EXPECT_EQ(said_after(text, "E2E STATUS "), "Error") << tail_of(text);
    }
}

namespace {

// The group's script of the decoder's cases: prints the module's length and
// sample size once it plays, and quits once it played and stopped.
const char* const INFO_SCRIPT = R"LUA(
local w = qvk.obj.get_from_top_by_class_no_error("bdd_snd_wave")
if w then
  local s = param.get_real(w, "status")
  if s == 1 and not e2e_played then
    e2e_played = true
    qvk.print(string.format("E2E INFO %.3f %s %d", param.get_real(w, "duration"), param.get_str(w, "sample_bits"),
      param.get_real(w, "channel_nb")))
  end
  if s == 0 and e2e_played then qvk.os.exit(false, false) end
end
)LUA";

// A WAV file whose samples are those of `wav` and which holds `marker` in
// a chunk of its own after them.
std::string with_chunk(const std::string& wav, const std::string& marker)
{
    std::string out = wav;
    std::string body = marker;
    if (body.size() % 2 != 0)
        body.push_back(' ');
    out += "junk";
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<char>((body.size() >> (8 * i)) & 0xFF));
    out += body;
    const size_t riff = out.size() - 8;
    for (int i = 0; i < 4; i++)
        out[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace

// WAV files of each kind the player takes are read in the decoder helper
// and play with the length and sample size the file gives.
TEST(SoundWaveEndToEnd, AWavOfEachKindPlaysWithItsLengthAndSampleSize)
{
    struct kind_case {
        const char* name;
        int subtype, container, rate, channels, frames;
        const char* info;
    } const cases[] = {
        {"8 bits", SF_FORMAT_PCM_U8, SF_FORMAT_WAV, 22050, 1, 22050 / 2, "E2E INFO 0.500 8 bits 1"},
        {"16 bits", SF_FORMAT_PCM_16, SF_FORMAT_WAV, 44100, 2, 44100 / 2, "E2E INFO 0.500 16 bits 2"},
        {"24 bits extensible", SF_FORMAT_PCM_24, SF_FORMAT_WAVEX, 48000, 2, 48000 / 4, "E2E INFO 0.250 24 bits 2"},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        QVK_E2E_OPEN(server, copy);
        const std::string home = devices_home_of(copy);
        const std::string user = copy.user();
        const std::string wav = user + "/kind.wav";
        const std::vector<short> samples = sine_frames(c.rate, c.channels, c.frames, 440, 0.5);
        ASSERT_TRUE(write_wav(wav, c.subtype, c.rate, c.channels, samples, c.container));
        write_wave_show(user, "device_index = 2 ;\n\tplay = ON ;\n\twave_filename = \"" + wav + "\" ;\n");
        write_text(user + "/group.lua", INFO_SCRIPT);
        const std::string text = run_show_to_its_end(copy, home, server.name());
        EXPECT_EQ(count_of(text, std::string(c.info) + "\n"), 1) << tail_of(text);
        EXPECT_EQ(lines_with(unexpected_error_lines(text), "kind.wav"), 0) << unexpected_error_lines(text);
        EXPECT_EQ(count_of(text, "its decoder"), 0) << tail_of(text);
        if (c.subtype == SF_FORMAT_PCM_16) {
            const std::string raw = read_text(home + "/out.raw");
            const std::string data = pcm16_bytes(samples);
            EXPECT_NE(raw.find(data.substr(0, data.size() - 4 * 64)), std::string::npos) << raw.size() << " bytes";
        }
    }
}

// A WAV file whose decoding ends its helper (here a helper that ends on a
// marked file, as a decoder driven past its buffers does) is one line
// naming the file; the program runs on and plays the next file; the same
// file asked again, unchanged, is not decoded again and says so.
TEST(SoundWaveEndToEnd, AWavThatEndsItsDecoderIsOneLineAndTheProgramPlaysOn)
{
    QVK_E2E_OPEN(server, copy);
    const std::string home = devices_home_of(copy);
    const std::string user = copy.user();
    const std::string hostile = user + "/hostile.wav";
    const std::string good = user + "/good.wav";
    ASSERT_TRUE(write_wav(good, SF_FORMAT_PCM_16, 44100, 1, sine_frames(44100, 1, 44100 * 10, 440, 0.5)));
    ASSERT_TRUE(write_wav(hostile, SF_FORMAT_PCM_16, 44100, 1, sine_frames(44100, 1, 4410, 440, 0.5)));
    write_text(hostile, with_chunk(read_text(hostile), "QVK-DECODER-FAULT"));
    write_wave_show(user, "device_index = 2 ;\n\tplay = ON ;\n\twave_filename = \"" + hostile + "\" ;\n");
    write_text(user + "/group.lua",
               "e2e_n = (e2e_n or 0) + 1\n"
               "local w = qvk.obj.get_from_top_by_class_no_error(\"bdd_snd_wave\")\n"
               "if w and e2e_n == 20 then\n"
               "  qvk.print(\"E2E FIRST \" .. param.get_str(w, \"status\"))\n"
               "  param.set(w, \"wave_filename\", \"" + good + "\")\n"
               "end\n"
               "if w and e2e_n == 40 then\n"
               "  qvk.print(string.format(\"E2E GOOD %s %.3f\", param.get_str(w, \"status\"),\n"
               "    param.get_real(w, \"duration\")))\n"
               "  param.set(w, \"wave_filename\", \"" + hostile + "\")\n"
               "end\n"
               "if w and e2e_n == 60 then\n"
               "  qvk.print(\"E2E AGAIN \" .. param.get_str(w, \"status\"))\n"
               "  qvk.os.exit(false, false)\n"
               "end\n");
    env_hold helper("QVK_DECODER_PROGRAM", QVK_BINARY_DIR "/marker_decoder/qvk_marker_decoder");
    const std::string text = run_show_to_its_end(copy, home, server.name());
    const std::string line = "c_sound_player_ds::open() can't read " + hostile + ": its decoder crashed (signal 11)";
    EXPECT_EQ(count_of(text, line + "\n"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, line + " at an earlier read, and the file has not changed since\n"), 1) << tail_of(text);
    EXPECT_EQ(lines_with(unexpected_error_lines(text), "hostile.wav"), 2) << unexpected_error_lines(text);
    EXPECT_EQ(lines_with(unexpected_error_lines(text), "c_sound_player_ds"), 2) << unexpected_error_lines(text);
    EXPECT_EQ(said_after(text, "E2E FIRST "), "Error") << tail_of(text);
    EXPECT_EQ(said_after(text, "E2E GOOD "), "Playing 10.000") << tail_of(text);
    EXPECT_EQ(said_after(text, "E2E AGAIN "), "Error") << tail_of(text);
}
