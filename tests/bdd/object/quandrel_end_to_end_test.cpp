// The real program runs a show whose group "Mocap" holds a motion-capture
// module (layer A) with a take of a circle of radius 1 m, and a tube path
// on node 1 of that take (layer B, drawn as its tube sections). The group's
// script loads the take, sets up the tube, switches the Quandrel navigation
// object on (forward 1, tra_factor 1) and prints its `s` every frame: `s`
// grows from frame to frame, and the tube's pixels are on the window.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Pixels of the window that differ from its top-left pixel (the
// background); -1 without a window.
long drawn_pixels(display_connection& x)
{
    int w = 0, h = 0;
    const Window win = x.find_program_window();
    const std::vector<unsigned long> image = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
    if (image.empty())
        return -1;
    const unsigned long background = image[0] & 0xFFFFFF;
    long n = 0;
    for (unsigned long p : image)
        if ((p & 0xFFFFFF) != background)
            ++n;
    return n;
}

// A TRC take of 36 markers over `count` frames: every marker goes once
// around a circle of radius 1000 mm in the x-y plane.
std::string circle_take(int count)
{
    std::string t = "PathFileType\t4\t(X/Y/Z)\nFrame#\tTime";
    for (int n = 1; n <= 36; n++)
        t += "\tX" + std::to_string(n) + "\tY" + std::to_string(n) + "\tZ" + std::to_string(n);
    t += "\n";
    for (int f = 0; f < count; f++) {
        const double a = 6.283185307179586 * f / count;
        t += std::to_string(f + 1) + "\t" + std::to_string(f / 60.0);
        for (int n = 0; n < 36; n++)
            t += "\t" + std::to_string(1000 * std::cos(a)) + "\t" + std::to_string(1000 * std::sin(a)) + "\t0";
        t += "\n";
    }
    return t;
}

// The values printed after "E2E s " in the log, in order.
std::vector<double> s_values(const std::string& log)
{
    std::vector<double> out;
    size_t at = 0;
    while ((at = log.find("E2E s ", at)) != std::string::npos) {
        at += 6;
        std::istringstream in(log.substr(at, 32));
        double v = 0;
        if (in >> v)
            out.push_back(v);
    }
    return out;
}

}  // namespace

TEST(QuandrelEndToEnd, NavigationMovesAlongTheTakeAndTheTubeIsDrawn)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string take = user + "/circle.trc";
    write_text(take, circle_take(240));
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"Mocap/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/Mocap/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/Mocap/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"bdd_mocap\" ;\n\t}\n");
    write_text(user + "/shows/show1/Mocap/fx_b.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_tube_path\" ;\n\t}\n");
    write_text(user + "/shows/show1/Mocap/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/nav.lua\" ;\n\t}\n");
    write_text(user + "/nav.lua",
               "if not m then\n"
               "  local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
               "  local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
               "  for _, l in ipairs(layers) do\n"
               "    m = m or qvk.obj.get_down_by_class_no_error(l, \"bdd_mocap\")\n"
               "    tube = tube or qvk.obj.get_down_by_class_no_error(l, \"bdd_tube_path\")\n"
               "  end\n"
               "  if m then param.set(m, \"mocap_filename\", \"" + take + "\") end\n"
               "  if tube then\n"
               "    param.set(tube, \"channel\", 1)\n"
               "    param.set(tube, \"node\", 1)\n"
               "    param.set(tube, \"draw\", 3)\n"
               "    param.set(tube, \"center\", 0.5)\n"
               "    param.set(tube, \"len_before\", 0.5)\n"
               "    param.set(tube, \"len_after\", 0.5)\n"
               "  end\n"
               "end\n"
               "if m and tube and not q and qvk.bdd.get_point_nb(m) > 0 then\n"
               "  q = qvk.obj.get_from_top_by_class(\"quandrel\")\n"
               "  param.set(q, \"forward\", 1)\n"
               "  param.set(q, \"tra_factor\", 1)\n"
               "  param.set(q, \"active\", 1)\n"
               "  qvk.print(\"E2E take \" .. param.get(m, \"mocap_filename\"))\n"
               "end\n"
               "if q then\n"
               "  shown = (shown or 0) + 1\n"
               "  if shown <= 40 then qvk.print(string.format(\"E2E s %.6f\", param.get(q, \"s\"))) end\n"
               "  if shown == 41 then qvk.print(\"E2E len \" .. param.get(tube, \"len_total\")) end\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    EXPECT_TRUE(log_shows(quorvel, log, "E2E len", 90)) << tail_of(read_text(log));
    // The tube is on the window.
    long pixels = -1;
    const auto t0 = clock_type::now();
    while (pixels < 2000 && seconds_since(t0) < 30 && quorvel.running()) {
        sleep_ms(300);
        pixels = drawn_pixels(x);
    }
    EXPECT_GE(pixels, 2000) << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    // The loaded take is named from the default (kernel) folder.
    EXPECT_NE(text.find("E2E take Dev/QVKUser/user/circle.trc\n"), std::string::npos) << tail_of(text);
    // The track is the circle: about 2 pi metres.
    const size_t len_at = text.find("E2E len ");
    ASSERT_NE(len_at, std::string::npos) << tail_of(text);
    EXPECT_NEAR(std::stod(text.substr(len_at + 8, 20)), 6.28, 0.1);
    // s moves every frame once the lookup frame is past: it grows, wrapping
    // at most once, by a frame's time each step.
    const std::vector<double> s = s_values(text);
    ASSERT_EQ(s.size(), 40u) << tail_of(text);
    int moved = 0;
    for (size_t i = 3; i < s.size(); ++i)
        if (s[i] != s[i - 1])
            ++moved;
    EXPECT_GE(moved, 35) << "s moves every frame";
    EXPECT_GT(s.back(), s[2]);
    EXPECT_LT(s.back(), 6.3);
}
