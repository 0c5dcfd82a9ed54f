// The real program following the beat of the file-backed capture device
// qvk_in (mono, 44100 Hz): a global trax of type BEAT on channel 1 drives the
// analysis object's value_inactive row (which an active object never reads).
// Bursts of a tone, a quarter of a second on and three quarters off, make
// the level rise to 1 at each burst and fall back between them; a steady
// tone makes none after its start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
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

// Prints each rise of the driven row above 0.5 after it fell below 0.1, and
// a line once a second of frames went by.
const char* const SCRIPT = R"LUA(
local s = qvk.obj.get_from_top_by_class_no_error("snd_input")
if s then
  local v = param.get_real(s, "value_inactive")
  e2e_low = e2e_low == nil and true or e2e_low
  if v > 0.5 and e2e_low then
    e2e_low = false
    e2e_beats = (e2e_beats or 0) + 1
    qvk.print(string.format("E2E BEAT %d", e2e_beats))
  elseif v < 0.1 then
    e2e_low = true
  end
  e2e_t0 = e2e_t0 or socket.gettime()
  if socket.gettime() - e2e_t0 > 1 and not e2e_second then
    e2e_second = true
    qvk.print("E2E ONE SECOND")
  end
end
)LUA";

struct beat_case {
    const char* name;
    bool bursts;  // on a quarter of each second; else a steady tone
};

class SoundBeatEndToEnd : public ::testing::TestWithParam<beat_case> {};

}  // namespace

TEST_P(SoundBeatEndToEnd, TheBeatTraxRisesAtEachBurst)
{
    const beat_case c = GetParam();
    QVK_E2E_OPEN(server, copy);
    const std::string home = copy.path() + "/home";
    fs::create_directories(home);
    {
        std::ofstream raw(home + "/in.raw", std::ios::binary);
        for (int i = 0; i < 44100 * 60; i++) {
            const bool on = !c.bursts || i % 44100 < 44100 / 4;
            const int16_t v = on ? static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * i / 44100.0)) : 0;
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
               param_file("snd_input", "channel_nb = 1 ;\n\tvalue_inactive = 0 TraxGlo01Out ;\n"));
    write_text(tracker + "/default.snd_master.sound_ds", param_file("sound_directsound", "in_device = 1 ;\n"));
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = BEAT ;\n"
                                          "\tChannel = 1 ;\n\tPhase = 0 ;\n\tFreq = 1 ;\n\t}\n");
    copy.set_script(SCRIPT);

    env_hold hold("HOME", home);
    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "E2E ONE SECOND", 60)) << tail_of(read_text(log));
    if (c.bursts) {
        // Three bursts, each seen rising from a fallen level.
        ASSERT_TRUE(log_shows(program, log, "E2E BEAT 3", 30)) << tail_of(read_text(log));
    } else {
        // The sound's start may count once; then three seconds of nothing.
        const auto t0 = clock_type::now();
        while (seconds_since(t0) < 3 && program.running())
            sleep_ms(50);
        EXPECT_EQ(read_text(log).find("E2E BEAT 2"), std::string::npos) << tail_of(read_text(log));
    }
    ASSERT_TRUE(double_escape_until_end(program, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, SoundBeatEndToEnd,
                         ::testing::Values(beat_case{"bursts", true}, beat_case{"steady", false}),
                         [](const ::testing::TestParamInfo<beat_case>& info) { return info.param.name; });
