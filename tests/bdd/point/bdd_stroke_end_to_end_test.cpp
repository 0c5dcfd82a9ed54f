// The real program with a show whose layer holds a stroke module that takes
// the keys (ui_intercept on) and whose dataset 1 lies beside its file as
// four-digit stroke files: the module counts the loaded strokes (the user's
// script prints stroke_nb; the missing file after the last one ends the
// dataset without an error line) and draws them (the two lines' pixels are lit, the
// space between them is not); "s" typed with XTest saves the dataset as
// six-digit files and removes the four-digit ones. A double Escape quits
// with status 0. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const script =
    "if not E2E then E2E = {} end\n"
    "if not E2E.m then\n"
    "  E2E.m = qvk.obj.get_from_top_by_class_no_error(\"bdd_stroke\")\n"
    "else\n"
    "  E2E.frames = (E2E.frames or 0) + 1\n"
    "  local n = param.get(E2E.m, \"stroke_nb\")\n"
    "  if n ~= E2E.n or E2E.frames == 30 then\n"
    "    E2E.n = n\n"
    "    qvk.print(\"E2E strokes \" .. tostring(n) .. \" points \" .. tostring(param.get(E2E.m, \"point_nb\")))\n"
    "  end\n"
    "end\n";

// Pixels a unit at the origin plane spans: focal 60 along the height at 3.33.
const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

TEST(StrokeEndToEnd, FourDigitDatasetIsDrawnAndSavedAsSixDigitFiles)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_stroke\" ;\n\t}\n");
    // The strokes are drawn as line strips.
    write_text(show + "fx_a.ren", "rendering ( Version 0 )\n\t{\n\tprimitive = \"LINE_STRIP\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_stroke", "bdd_stroke ( Version 0 )\n\t{\n\tui_intercept = ON ;\n\t}\n");
    // Two drawn strokes at full pressure (10 pixels wide): a horizontal line
    // at y 0.5 and a vertical one at x -0.5.
    const std::string set = show + "dataset_0001/";
    write_text(set + "stroke_0001.csv", "0,-0.4,0.5,,1,,,1,\n100,0.4,0.5,,1,,,1,\n");
    write_text(set + "stroke_0002.csv", "200,-0.5,-0.4,,1,,,1,\n300,-0.5,0.3,,1,,,1,\n400,-0.5,0.4,,1,,,1,\n");
    folder.set_script(script);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    display_connection x(server.name());
    ASSERT_NO_FATAL_FAILURE(window_seen_on(quorvel, x, server.name(), log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E strokes 2 points 5\n", 90)) << tail_of(read_text(log));
    // A few frames drawn since.
    ASSERT_TRUE(wait_until(quorvel, 30, [&] { return count_of(read_text(log), "E2E strokes 2 points 5\n") >= 2; }))
        << tail_of(read_text(log));
    // The file after the last stroke is missing: that ends the dataset, and
    // no error names it.
    EXPECT_EQ(count_of(read_text(log), "stroke_0003.csv"), 0) << tail_of(read_text(log));

    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    ASSERT_FALSE(image.empty());
    auto at = [&](double ux, double uy) {
        const int px = static_cast<int>(std::lround(width / 2.0 + ux * UNIT * height));
        const int py = static_cast<int>(std::lround(height / 2.0 - uy * UNIT * height));
        return image[static_cast<size_t>(py) * width + px];
    };
    const std::string where = std::to_string(width) + "x" + std::to_string(height) + "\n" + tail_of(read_text(log));
    EXPECT_NE(at(0, 0.5), 0ul) << "the first stroke " << where;
    EXPECT_NE(at(0.3, 0.5), 0ul) << "the first stroke's right part " << where;
    EXPECT_NE(at(-0.5, 0), 0ul) << "the second stroke " << where;
    EXPECT_EQ(at(0, 0), 0ul) << "between the strokes " << where;
    EXPECT_EQ(at(0.6, 0.5), 0ul) << "past the first stroke's end " << where;

    auto saved = [&] {
        return fs::exists(set + "stroke_000001.csv") && fs::exists(set + "stroke_000002.csv") &&
               !fs::exists(set + "stroke_0001.csv") && !fs::exists(set + "stroke_0002.csv");
    };
    ASSERT_TRUE(key_until(server.name(), "s", 60, saved, nullptr, 10)) << tail_of(read_text(log));
    EXPECT_FALSE(fs::exists(set + "stroke_000003.csv"));
    // Times made relative within each drawn stroke, one after the other.
    EXPECT_EQ(read_text(set + "stroke_000001.csv"), "0,-0.4,0.5,,1,,,1,\n100,0.4,0.5,,1,,,1,\n");
    EXPECT_EQ(read_text(set + "stroke_000002.csv"), "0,-0.5,-0.4,,1,,,1,\n100,-0.5,0.3,,1,,,1,\n200,-0.5,0.4,,1,,,1,\n");

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace
