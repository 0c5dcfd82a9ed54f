// The real program on the stand-in BASS (on the library path; it makes
// streams and, when one plays, pulls a second from its procedure into a
// file): a show whose layer holds the spectrum synthesizer with one band at
// level 1 opens its stream, and the second it gives is a sine of 632.46 Hz
// gliding up from silence, the same on both channels, within -1..1, while
// "signal_max" reads its top; the program quits with status 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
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

const char* const SCRIPT = R"LUA(
e2e_frames = (e2e_frames or 0) + 1
local s = qvk.obj.get_from_top_by_class_no_error("bdd_snd_synth_spectrum")
if s and e2e_frames == 30 then
  qvk.print(string.format("E2E SIGNAL %.4f %.4f", param.get_real(s, "signal_min"), param.get_real(s, "signal_max")))
  qvk.os.exit(false, false)
end
)LUA";

}  // namespace

TEST(SynthSpectrumEndToEnd, OneBandPlaysItsSineThroughTheStream)
{
    QVK_E2E_OPEN(server, copy);
    const std::string user = copy.user();
    const std::string out = copy.path() + "/stream.raw";
    fs::create_directories(user + "/tracker");
    write_text(user + "/tracker/default.snd_master", param_file("snd_master", "active = ON ;\n\tlib_asked = \"Bass\" ;\n"));
    write_text(user + "/default.bind", param_file("bind", "Bind_00 = \"shows/show1/default\" ;\n"));
    write_text(user + "/shows/show1/default.layerss_param", param_file("module", "active = ON ;\n"));
    write_text(user + "/shows/show1/default.bind", param_file("bind", "Bind_00 = \"grpA/fx\" ;\n"));
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               param_file("layers", "active = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n"));
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               param_file("layer", "active = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Sound Spectrum Synthezier\" ;\n"));
    write_text(user + "/shows/show1/grpA/fx_a.bdd_snd_synth_spectrum",
               param_file("bdd_snd_synth_spectrum", "active = ON ;\n\tvolume = 1 ;\n\tband_01 = 1 ;\n"));
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               param_file("lua_wrap", "doit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n"));
    write_text(user + "/group.lua", SCRIPT);

    env_hold library("LD_LIBRARY_PATH", std::string(QVK_BINARY_DIR) + "/fake_bass");
    env_hold stream("QVK_FAKE_BASS_STREAM_OUT", out);
    const std::string log = copy.log();
    child_process program({binary()}, copy.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(90)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(text.find("Can't open Bass Channel"), std::string::npos) << tail_of(text);
    const size_t at = text.find("E2E SIGNAL ");
    ASSERT_NE(at, std::string::npos) << tail_of(text);
    float lo = 0, hi = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "E2E SIGNAL %f %f", &lo, &hi), 2);
    EXPECT_GT(hi, 0.9f);
    EXPECT_LT(lo, -0.9f);

    const std::string raw = read_text(out);
    ASSERT_EQ(raw.size(), 44100u * 8) << "one second pulled once";
    std::vector<float> samples(44100 * 2);
    std::memcpy(samples.data(), raw.data(), raw.size());
    int crossings = 0;
    float top = 0;
    for (size_t j = 0; j < 44100; j++) {
        ASSERT_EQ(samples[2 * j], samples[2 * j + 1]) << j;
        ASSERT_LE(std::fabs(samples[2 * j]), 1.0f) << j;
        top = std::max(top, std::fabs(samples[2 * j]));
        if (j > 0 && (samples[2 * j - 2] < 0) != (samples[2 * j] < 0))
            crossings++;
    }
    EXPECT_NEAR(top, hi, 1e-4f);
    // Two crossings a period: 632.46 Hz over the second.
    EXPECT_NEAR(crossings, 2 * 632.46, 4);
    // The glide from silence: the first tenth is quieter than the last.
    float first = 0, last = 0;
    for (size_t j = 0; j < 4410; j++) {
        first = std::max(first, std::fabs(samples[2 * j]));
        last = std::max(last, std::fabs(samples[2 * (44100 - 1 - j)]));
    }
    EXPECT_LT(first, 0.15f);
    EXPECT_GT(last, 0.9f);
}
