// The cost of the decoder helpers on a show's pictures: the real program
// reads 200 pictures (100 photographs of 1024 x 768 in JPEG, 100 textures of
// 512 x 512 in PNG) into slots of the image bank in one frame and says how
// long that took. Every read must succeed; with QVK_BENCH_PICTURES_BASELINE
// set (the seconds the same reads took with the pictures decoded in the
// program, measured with an earlier build) the time must stay within 1.2
// times it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

TEST(PictureLoadBenchEndToEnd, TwoHundredPicturesReadInOneFrame)
{
    QVK_E2E_OPEN(server, folder);
    const std::string from = std::string(QVK_SOURCE_DIR) + "/tests/image/fixtures/bench/";
    for (int i = 0; i < 100; i++) {
        std::filesystem::copy_file(from + "photo.jpg", folder.path() + "/photo" + std::to_string(i) + ".jpg");
        std::filesystem::copy_file(from + "texture.png", folder.path() + "/texture" + std::to_string(i) + ".png");
    }
    std::ostringstream lua;
    lua << "e2e = e2e or { n = 0 }\n"
           "e2e.n = e2e.n + 1\n"
           "if e2e.n == 5 then\n"
           "  local t0 = qvk.time.get_time_now()\n"
           "  local ok = 0\n"
           "  for i = 0, 99 do\n"
           "    if qvk.img.read(50 + 2 * i, '" << folder.path() << "/photo' .. i .. '.jpg') then ok = ok + 1 end\n"
           "    if qvk.img.read(51 + 2 * i, '" << folder.path() << "/texture' .. i .. '.png') then ok = ok + 1 end\n"
           "  end\n"
           "  qvk.print(string.format('E2E BENCH %d %.4f', ok, qvk.time.get_time_now() - t0))\n"
           "end\n"
           "if e2e.n == 10 then qvk.os.quit(false, false, false, false) end\n";
    folder.set_script(lua.str());
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 300, text));
    const size_t at = text.find("E2E BENCH ");
    ASSERT_NE(at, std::string::npos) << unexpected_error_lines(text);
    int read = 0;
    double seconds = -1;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "E2E BENCH %d %lf", &read, &seconds), 2);
    EXPECT_EQ(read, 200) << unexpected_error_lines(text);
    std::printf("200 pictures read in %.3f s\n", seconds);
    if (const char* baseline = std::getenv("QVK_BENCH_PICTURES_BASELINE")) {
        const double before = std::atof(baseline);
        ASSERT_GT(before, 0);
        EXPECT_LE(seconds, 1.2 * before) << "before: " << before << " s";
    }
}
