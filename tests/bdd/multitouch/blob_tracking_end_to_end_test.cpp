// The real program with a show of two layers: layer A's contour module
// reads a PNG of two white discs on black from the user folder, layer B's
// blob tracking module takes its blobs and draws their boxes (coloured by
// track id). A user script
// reads the tracking's parameters: two blobs, two touch events, ids 1 and
// 2, point counts 0. The window shows the boxes left and right of the
// middle and stays black in a corner. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const script =
    "if not E2E then E2E = {frames = 0} end\n"
    "E2E.frames = E2E.frames + 1\n"
    "local t = qvk.obj.get_from_top_by_class_no_error(\"bdd_blob_tracking\")\n"
    "if t and not E2E.done then\n"
    "  local n = param.get(t, \"blob_nb\")\n"
    "  if n > 0 then\n"
    "    E2E.done = true\n"
    "    qvk.print(string.format(\"E2E TRACKS %d %d %d %d %d %d\", n, param.get(t, \"touch_event_nb\"),\n"
    "      param.get(t, \"blob_01_id_tracking\"), param.get(t, \"blob_02_id_tracking\"),\n"
    "      param.get(t, \"blob_01_point_nb\"), param.get(t, \"blob_02_point_nb\")))\n"
    "  end\n"
    "end\n"
    "if E2E.frames == 600 and not E2E.done then qvk.print(\"E2E NO TRACKS\") end\n";

}  // namespace

TEST(BlobTrackingEndToEnd, ContourBlobsBecomeTracksAndAreDrawn)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string log = folder.log();

    // Two white discs on black, 64 x 32, from another program.
    const std::string png = user + "/discs.png";
    const std::string png24 = "PNG24:" + png;
    std::vector<const char*> convert = {"convert", "-size", "64x32", "xc:black", "-fill", "white",
                                        "-draw", "circle 16,16 16,22", "-draw", "circle 48,16 48,22",
                                        png24.c_str(), nullptr};
    std::string out;
    int code = -1;
    if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_01 = " + png + " ;\n\t}\n");

    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/touch/default\" ;\n\t}\n");
    const std::string show = user + "/shows/touch";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n"
                                              "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_contour\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_img_contour",
               "bdd_img_contour ( Version 0 )\n\t{\n\tactive = ON ;\n\timage_src = 1 ;\n\t}\n");
    write_text(show + "/grp/fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_blob_tracking\" ;\n\t}\n");
    write_text(show + "/grp/fx_b.bdd_blob_tracking",
               "bdd_blob_tracking ( Version 0 )\n\t{\n\tactive = ON ;\n\tdraw_mode = \"TRACKING\" ;\n"
               "\tbounding_alpha = 1 ;\n\t}\n");
    folder.set_script(script);

    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E TRACKS", 120)) << tail_of(read_text(log));
    // Contour blobs carry no point count: the point_nb outputs stay 0.
    EXPECT_NE(read_text(log).find("E2E TRACKS 2 2 1 2 0 0"), std::string::npos) << tail_of(read_text(log));

    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    // Track 1 is drawn green, track 2 blue (the palette by id): one box on
    // each side of the middle.
    int width = 0, height = 0;
    long green = 0, blue = 0, green_x = 0, blue_x = 0;
    unsigned long corner = 1;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        const std::vector<unsigned long> pixels = x.pixels(window, width, height);
        green = blue = green_x = blue_x = 0;
        for (int y = 0; y < height; ++y)
            for (int px = 0; px < width; ++px) {
                const unsigned long p = pixels[static_cast<size_t>(y) * width + px] & 0xFFFFFF;
                if (p == 0x00FF00) {
                    ++green;
                    green_x += px;
                } else if (p == 0x0000FF) {
                    ++blue;
                    blue_x += px;
                }
            }
        corner = pixels.empty() ? 1 : pixels[pixels.size() - 1] & 0xFFFFFF;
        if (green < 20 || blue < 20 || corner != 0)
            return false;
        return (green_x / green < width / 2) != (blue_x / blue < width / 2);
    }, 200)) << green << " green, " << blue << " blue pixels, corner " << corner << "\n"
             << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(text.find("Open CV Exception"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("only support CV_8UC1"), std::string::npos) << tail_of(text);
    EXPECT_EQ(count_of(text, "draw_single() called"), 0) << tail_of(text);
}
