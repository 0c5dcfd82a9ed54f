// The real program shows a Text 2D module as docs/classes.md tells of it:
// under its own Xvfb, a show whose layer takes "Text 2D" from its file, the
// module's file giving only its text and the line font (type GLUT_LINE).
// With the axe a new module has (X) the text lies in the plane of Y and Z,
// which the start view sees edge-on: a few lit columns, one upright line.
// A script then sets axe to "Z" and the text faces the view: its letters
// light columns across the window. A double Escape quits with status 0.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The columns holding a lit pixel, above the bottom fifth of the window
// (where the overlay draws its mark).
int lit_columns(const std::vector<unsigned long>& pixels, int width, int height)
{
    std::set<int> columns;
    for (int y = 0; y < height * 4 / 5; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[static_cast<size_t>(y) * width + x] & 0xffffff) != 0)
                columns.insert(x);
    return static_cast<int>(columns.size());
}

}  // namespace

TEST(BddTex2dEndToEnd, TheDefaultAxeIsSeenEdgeOnAndAxeZFacesTheView)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string go_file = folder.path() + "/go";
    const std::string show = user + "/shows/show1";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(show + "/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Text 2D\" ;\n\t}\n");
    write_text(show + "/grpA/fx_a.tex2d",
               "tex2d ( Version 0 )\n\t{\n\ttype = \"GLUT_LINE\" ;\n\ttext = \"HELLO\" ;\n\t}\n");
    write_text(show + "/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/text.lua\" ;\n\t}\n");
    write_text(user + "/text.lua",
               "frames = (frames or 0) + 1\n"
               "local t = qvk.obj.get_from_top_by_class_no_error(\"bdd_tex2d\")\n"
               "if t and not told then\n"
               "  told = true\n"
               "  qvk.print(\"E2E axe \" .. param.get_str(t, \"axe\"))\n"
               "end\n"
               "if t and not turned then\n"
               "  local f = io.open('" + go_file + "', 'r')\n"
               "  if f then\n"
               "    f:close()\n"
               "    turned = true\n"
               "    param.set(t, \"axe\", \"Z\")\n"
               "    qvk.print(\"E2E axe \" .. param.get_str(t, \"axe\"))\n"
               "  end\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "E2E axe X\n", 60)) << tail_of(read_text(log));
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int w = 0, h = 0, edge_on = 0;
    // The text drawn edge-on: some columns lit, and only a few.
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        const std::vector<unsigned long> p = x.pixels(window, w, h);
        edge_on = p.empty() ? 0 : lit_columns(p, w, h);
        return edge_on > 0;
    })) << tail_of(read_text(log));
    EXPECT_LE(edge_on, 4) << "one upright line";

    write_text(go_file, "1\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E axe Z\n", 30)) << tail_of(read_text(log));
    int facing = 0;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        const std::vector<unsigned long> p = x.pixels(window, w, h);
        facing = p.empty() ? 0 : lit_columns(p, w, h);
        return facing > 100;
    })) << "lit columns " << facing << "\n" << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
