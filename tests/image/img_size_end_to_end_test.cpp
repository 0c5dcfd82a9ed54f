// Images past 2^31 bytes in the real program: a user script makes a 32768 x
// 20000 RGBA image (2.6 GB: its offsets pass 2^31), sets and reads back a
// pixel near its end, and asks for images no image holds (16 GB, and a row
// wider than 2^31 bytes); the big pixel reads back what was set, each
// refusal is one line and a false answer, and the show quits with status
// 0. The case needs about 2.7 GB of memory for a second: it waits for the
// machine to have it and fails, saying so, when it never does.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "object/script_show.h"

using namespace qvk_e2e;

namespace {

constexpr double RUN_SECONDS = 180;
// The big image's bytes and some room for the program around them.
constexpr long long NEEDED_BYTES = 32768LL * 20000 * 4 + (512LL << 20);

// The memory the kernel could give now without swapping (MemAvailable).
long long available_bytes()
{
    std::ifstream file("/proc/meminfo");
    std::string key;
    long long kilobytes = 0;
    std::string unit;
    while (file >> key >> kilobytes >> unit)
        if (key == "MemAvailable:")
            return kilobytes * 1024;
    return 0;
}

const std::string big_image_script = frames_script(
    "local made = qvk.img.set_size_channel(1, 32768, 20000, 4)\n"
    "qvk.print('E2E big image made ' .. tostring(made))\n"
    "qvk.img.set_color_xy(1, 32000, 19900, 0.5)\n"
    "qvk.print(string.format('E2E big pixel %.2f', qvk.img.get_component_xy(1, 32000, 19900, 1)))\n"
    "qvk.print(string.format('E2E first pixel %.2f', qvk.img.get_component_xy(1, 0, 0, 1)))\n"
    "qvk.img.erase(1)\n"
    "qvk.print('E2E huge image made ' .. tostring(qvk.img.set_size_channel(2, 65536, 65536, 4)))\n"
    "qvk.print('E2E wide image made ' .. tostring(qvk.img.set_size_channel(3, 1073741824, 1, 4)))\n");

// The log's lines of the script and of the image calls.
std::string script_lines(const std::string& log)
{
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(at, end - at);
        if (line.find("E2E") != std::string::npos || line.find("n_img") != std::string::npos)
            out += line + "\n";
        at = end + 1;
    }
    return out;
}

TEST(ImageSizeEndToEnd, OffsetsPast2To31AndRefusedSizes)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    // Other tests may hold memory for a while: wait up to a minute for it.
    const clock_type::time_point t0 = clock_type::now();
    while (available_bytes() < NEEDED_BYTES && seconds_since(t0) < 60)
        sleep_ms(500);
    ASSERT_GE(available_bytes(), NEEDED_BYTES) << "this case needs about 2.7 GB of free memory";
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    std::string log;
    const int code = run_show_to_end(server.name(), show_files("", ""), big_image_script, RUN_SECONDS, &log);
    EXPECT_EQ(code, 0) << tail_of(log);
    for (const char* line : {"E2E big image made true", "E2E big pixel 0.50", "E2E first pixel 0.00",
                             "E2E huge image made false", "E2E wide image made false", "E2E quit"})
        EXPECT_NE(log.find(line), std::string::npos) << "no \"" << line << "\"\n" << script_lines(log);
    // One line for each refusal, naming the call and the size.
    EXPECT_EQ(said_times(log, "qvklua::n_img::set_size_channel() 65536 x 65536 pixels of"), 1) << script_lines(log);
    EXPECT_EQ(said_times(log, "qvklua::n_img::set_size_channel() 1073741824 x 1 pixels of"), 1) << script_lines(log);
}

}  // namespace
