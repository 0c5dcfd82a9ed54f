// Sixty-four Image Erode Dilate modules failing at every update, for 3.3 s
// of the print layer's clock at 60 frames a second: the lines said stay a
// few for the place (the first modules with their objects, the others
// counted together), each count line names its object, and a frame of
// failures costs about what counting them costs (the time is printed).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/print.h"
#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "bdd/image/bdd_img_erode_dilate.h"
#include "image_module_fixture.h"
#include "platform/event.h"

namespace {

INT64 flood_clock_ns = 0;
INT64 flood_clock() { return flood_clock_ns; }

class ErodeDilateFlood : public image_module_test {
protected:
    void SetUp() override
    {
        image_module_test::SetUp();
        print_repeats_reset();
        flood_clock_ns = system_monotonic_ns() + 1000LL * c_print_repeat::QUIET_NS;
        print_repeats_clock(flood_clock);
    }
    void TearDown() override
    {
        print_repeats_clock(nullptr);
        print_repeats_reset();
        bdd_img_error_reset();
        image_module_test::TearDown();
    }
};

constexpr int MODULES = 64;
constexpr int FRAMES = 198;                      // 3.3 s at 60 frames a second
constexpr INT64 FRAME_NS = 1000000000LL / 60;

}  // namespace

TEST_F(ErodeDilateFlood, SixtyFourFailingModulesSayAFewLinesAndCostLittle)
{
    std::vector<std::unique_ptr<c_bdd_img_erode_dilate>> modules;
    for (int i = 0; i < MODULES; i++) {
        modules.push_back(std::make_unique<c_bdd_img_erode_dilate>());
        modules.back()->_active = 1;
    }
    const std::string message = "Unimplemented for now in : 4.10.0 with CUDA";
    print_probe probe;
    double repeated_ns = 0;  // the frames after the first second's
    int timed = 0;
    for (int frame = 0; frame < FRAMES; frame++) {
        print_repeats_flush_due();
        const auto t0 = std::chrono::steady_clock::now();
        for (auto& m : modules)
            m->update();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        if (frame > 60 && frame % 60 != 0) {
            repeated_ns += ns;
            timed++;
        }
        flood_clock_ns += FRAME_NS;
    }
    const std::vector<std::string> lines = probe.lines();
    // Four modules with their objects (object line and message), the first
    // of the others, then the count lines of the second: at 1 s each.
    EXPECT_EQ(probe.count(message), 5 + 5) << probe.count(message);
    EXPECT_LE(lines.size(), 16u);
    int named = 0;
    const std::regex object_count(message + " \\(repeated [0-9]+ times\\) in object \\([0-9]+\\)");
    for (const std::string& line : lines)
        named += std::regex_search(line, object_count);
    EXPECT_EQ(named, 4);
    EXPECT_EQ(probe.count(" (repeated "), 5);
    EXPECT_EQ(probe.count("in the objects past the first 4"), 1);
    std::printf("64 failing modules: %.1f us a frame (%d frames timed), %zu lines in 3.3 s\n",
                repeated_ns / timed / 1000.0, timed, lines.size());
    for (auto& m : modules)
        c_bdd_img_erode_dilate::release(m.get());
}
