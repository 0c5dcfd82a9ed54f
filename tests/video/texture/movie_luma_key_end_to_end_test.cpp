// The real program plays a movie of two greys, a dark and a light one, in
// halves of each frame, through the "DirectShow" kind with the texture's
// desired format "YUY2", so that each frame comes packed 4:2:2 (YUYV) and
// is converted by the row converters (the kit path off, as the flux master
// starts). The texture keys by luma (incrust_luma, a linear ramp from 0 to
// 1): a script reads the bank image's alpha in both halves every frame. The
// alpha follows the luma, low on the dark half and high on the light one,
// instead of the opaque alpha the conversion writes.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/video_texture_show.h"
#include "common/xvfb_server.h"
#include "video/stream/movie_test_files.h"

using namespace qvk_e2e;

TEST(MovieLumaKeyEndToEnd, PackedYuvFramesTakeTheirAlphaFromTheLuma)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    ASSERT_TRUE(fs::create_directories(user + "/movies"));
    const std::string movie = user + "/movies/halves.mp4";
    // Left half grey 40, right half grey 220.
    ASSERT_TRUE(movie_test::run_ffmpeg("-f lavfi -i \"color=c=black:s=64x48:r=10,format=gray,geq=lum='if(lt(X,32),40,"
                                       "220)'\" -frames:v 30 -c:v libx264 -preset veryfast -pix_fmt yuv420p \"" +
                                       movie + "\""));
    write_text(user + "/default.video_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + movie + "\" ;\n\t}\n");
    video_texture_show_write(user, {"\tbind_dst = 7 ;\n\tvideo_lib = \"DirectShow\" ;\n"
                                    "\tvideo_desired_format = \"YUY2\" ;\n\timage_on_cpu_wanted = ON ;\n"
                                    "\tvideo_src = 1 ;\n\tplay = ON ;\n\tloop = ON ;\n"
                                    "\tincrust_luma = ON ;\n\tincrust_min = 0 ;\n\tincrust_max = 1 ;\n"
                                    "\tincrust_gain = 0.5 ;\n\tincrust_bias = 0.5 ;\n"});
    folder.set_script("e2e = e2e or { n = 0, read = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local w, h = qvk.img.get_size(7)\n"
                      "if w == 64 and h == 48 then\n"
                      "  local r1, g1, b1, a1 = qvk.img.get_color_xy(7, 8, 24)\n"
                      "  local r2, g2, b2, a2 = qvk.img.get_color_xy(7, 56, 24)\n"
                      "  qvk.print(string.format(\"key reading %.4f %.4f %.4f %.4f\", g1, a1, g2, a2))\n"
                      "  e2e.read = e2e.read + 1\n"
                      "end\n"
                      "if e2e.read >= 10 or e2e.n >= 3000 then qvk.os.quit(false, false, false, false) end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 240, text));
    EXPECT_EQ(count_of(text, "Unknown video type"), 0) << tail_of(text);

    static const std::regex form("key reading ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)");
    int readings = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), form); it != std::sregex_iterator(); ++it) {
        readings++;
        const double dark = std::stod((*it)[1]), dark_alpha = std::stod((*it)[2]);
        const double light = std::stod((*it)[3]), light_alpha = std::stod((*it)[4]);
        // The colours are the greys; the alpha is the luma's ramp entry.
        EXPECT_NEAR(dark, 40 / 255.0, 10 / 255.0) << (*it)[0];
        EXPECT_NEAR(light, 220 / 255.0, 10 / 255.0) << (*it)[0];
        EXPECT_NEAR(dark_alpha, dark, 6 / 255.0) << (*it)[0];
        EXPECT_NEAR(light_alpha, light, 6 / 255.0) << (*it)[0];
    }
    EXPECT_GT(readings, 0) << tail_of(text);
}
