// The real program shows a Text 2D module as docs/classes.md tells of it:
// under its own Xvfb, a show whose layer takes "Text 2D" from its file, the
// module's file giving only its text and the line font (type GLUT_LINE).
// With the axe a new module has (X) the text lies in the plane of Y and Z,
// which the start view sees edge-on: a few lit columns, one upright line.
// A script then sets axe to "Z" and the text faces the view: its letters
// light columns across the window. A double Escape quits with status 0.
// Then each type of the module's `type` row, facing the view: only the
// types the class reference says draw light the window.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/guide_text.h"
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

// A show whose group "grpA" has one layer taking "Text 2D" from its file,
// the module's file holding `rows`, and the group's script text.lua of the
// user folder (written by the caller).
void write_text_show(const std::string& user, const std::string& rows)
{
    const std::string show = user + "/shows/show1";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(show + "/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Text 2D\" ;\n\t}\n");
    write_text(show + "/grpA/fx_a.tex2d", "tex2d ( Version 0 )\n\t{\n" + rows + "\t}\n");
    write_text(show + "/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/text.lua\" ;\n\t}\n");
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
    write_text_show(user, "\ttype = \"GLUT_LINE\" ;\n\ttext = \"HELLO\" ;\n");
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
    display_connection x(display);
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(window_after(quorvel, x, log, "E2E axe X\n", 60, window));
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

namespace {

// The types of the module as docs/classes.md tells of them: each type of
// its `type` row's range, the one its Default column gives, and the types
// its text says draw ("Only its line `type`s draw: A and B").
struct told_types {
    std::vector<std::string> all;
    std::string first;  // a new module's
    std::set<std::string> drawing;
};

told_types types_told()
{
    told_types told;
    const std::string reference = read_text(std::string(QVK_SOURCE_DIR) + "/docs/classes.md");
    const size_t begin = reference.find("### Text 2D (`bdd_tex2d`, file `.tex2d`)\n");
    if (begin == std::string::npos)
        return told;
    const size_t end = reference.find("\n### ", begin + 1);
    const std::string section = reference.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    std::smatch row;
    if (std::regex_search(section, row, std::regex("\\| `type` \\| Symbolic \\| (\\w+) \\| ([\\w, ]+) \\|"))) {
        told.first = row[1].str();
        std::istringstream range(row[2].str());
        for (std::string one; std::getline(range, one, ',');)
            told.all.push_back(one.substr(one.find_first_not_of(' ')));
    }
    std::smatch said;
    if (std::regex_search(section, said, std::regex("Only its line `type`s draw: (\\w+) and (\\w+),"))) {
        told.drawing.insert(said[1].str());
        told.drawing.insert(said[2].str());
    }
    return told;
}

}  // namespace

// Each type of the module, facing the view, the first with no type line (as
// a new module is): the types docs/classes.md says draw light the window,
// the others leave it dark.
TEST(BddTex2dEndToEnd, TheTypesTheClassReferenceSaysDrawAreTheOnesThatDraw)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    const told_types told = types_told();
    ASSERT_EQ(told.all.size(), 5u) << "the type row of Text 2D in docs/classes.md";
    ASSERT_EQ(told.drawing.size(), 2u) << "the types docs/classes.md says draw";
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    std::vector<std::string> runs = {""};  // "": no type line
    runs.insert(runs.end(), told.all.begin(), told.all.end());
    for (const std::string& asked : runs) {
        const std::string type = asked.empty() ? told.first : asked;
        const bool draws = told.drawing.count(type) > 0;
        SCOPED_TRACE(asked.empty() ? "no type line" : asked);
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        const std::string user = folder.user();
        const std::string type_line = asked.empty() ? "" : "\ttype = \"" + asked + "\" ;\n";
        write_text_show(user, type_line + "\taxe = \"Z\" ;\n\ttext = \"HELLO\" ;\n");
        // Thirty frames drawn with the module, then its type said.
        write_text(user + "/text.lua",
                   "local t = qvk.obj.get_from_top_by_class_no_error(\"bdd_tex2d\")\n"
                   "if t then\n"
                   "  seen = (seen or 0) + 1\n"
                   "  if seen == 30 then qvk.print(\"E2E type \" .. param.get_str(t, \"type\")) end\n"
                   "end\n");
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, display);
        display_connection x(display);
        Window window = 0;
        ASSERT_NO_FATAL_FAILURE(window_after(quorvel, x, log, "E2E type " + type + "\n", 60, window));
        int w = 0, h = 0, lit = 0;
        if (draws) {
            EXPECT_TRUE(wait_until(quorvel, 20, [&] {
                const std::vector<unsigned long> p = x.pixels(window, w, h);
                lit = p.empty() ? 0 : lit_columns(p, w, h);
                return lit > 100;
            })) << "lit columns " << lit << "\n" << tail_of(read_text(log));
        } else {
            const std::vector<unsigned long> p = x.pixels(window, w, h);
            ASSERT_FALSE(p.empty());
            EXPECT_EQ(lit_columns(p, w, h), 0);
        }
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    }
}

// docs/layers.md's scaling of a Text 2D, its layer file and the layer's
// transform file as the guide gives them (tests/bdd/object/fixtures/
// guide_tex2d.*), the module facing the view with
// a text that runs off the window unscaled: scaled by a quarter, the text
// lies inside the window, across less than half of it.
TEST(BddTex2dEndToEnd, TheGuidesLayerTransformScalesTheText)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    const std::string guide = read_text(std::string(QVK_SOURCE_DIR) + "/docs/layers.md");
    const std::string layer = guide_block(guide, "    # file shows/show1/grpA/fx_a.layer, in the user folder\n");
    const std::string trs = guide_block(guide, "    # file shows/show1/grpA/fx_a.transfo_trs1, in the user folder\n");
    ASSERT_FALSE(layer.empty()) << "docs/layers.md does not say how to scale a Text 2D";
    ASSERT_FALSE(trs.empty()) << "docs/layers.md does not say how to scale a Text 2D";
    ASSERT_NE(trs.find("scale_factor = 0.25 ;"), std::string::npos) << trs;
    const std::string fixtures = std::string(QVK_SOURCE_DIR) + "/tests/bdd/object/fixtures/";
    EXPECT_EQ(layer, read_text(fixtures + "guide_tex2d.layer"));
    EXPECT_EQ(trs, read_text(fixtures + "guide_tex2d.transfo_trs1"));
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    int lit[2] = {0, 0};
    int first[2] = {-1, -1}, last[2] = {-1, -1};
    for (int scaled = 0; scaled < 2; scaled++) {
        SCOPED_TRACE(scaled ? "scaled" : "unscaled");
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        const std::string user = folder.user();
        write_text_show(user, "\ttype = \"GLUT_LINE\" ;\n\taxe = \"Z\" ;\n\ttext = \"HELLO WORLD\" ;\n");
        if (scaled) {
            write_text(user + "/shows/show1/grpA/fx_a.layer", layer);
            write_text(user + "/shows/show1/grpA/fx_a.transfo_trs1", trs);
        }
        write_text(user + "/text.lua",
                   "local t = qvk.obj.get_from_top_by_class_no_error(\"bdd_tex2d\")\n"
                   "if t then\n"
                   "  seen = (seen or 0) + 1\n"
                   "  if seen == 30 then qvk.print(\"E2E drawn\") end\n"
                   "end\n");
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, display);
        display_connection x(display);
        Window window = 0;
        ASSERT_NO_FATAL_FAILURE(window_after(quorvel, x, log, "E2E drawn\n", 60, window));
        int w = 0, h = 0;
        EXPECT_TRUE(wait_until(quorvel, 20, [&] {
            const std::vector<unsigned long> p = x.pixels(window, w, h);
            lit[scaled] = p.empty() ? 0 : lit_columns(p, w, h);
            first[scaled] = last[scaled] = -1;
            for (int cx = 0; cx < w && !p.empty(); cx++)
                for (int cy = 0; cy < h * 4 / 5; cy++)
                    if ((p[static_cast<size_t>(cy) * w + cx] & 0xffffff) != 0) {
                        if (first[scaled] < 0)
                            first[scaled] = cx;
                        last[scaled] = cx;
                        break;
                    }
            return lit[scaled] > 20;
        })) << "lit columns " << lit[scaled] << "\n" << tail_of(read_text(log));
        if (scaled) {
            EXPECT_GT(first[1], 0) << "the scaled text inside the window";
            EXPECT_LT(last[1], w - 1) << "the scaled text inside the window";
            EXPECT_LT((last[1] - first[1]) * 2, w) << first[1] << " to " << last[1] << " of " << w;
        } else {
            EXPECT_TRUE(first[0] == 0 || last[0] == w - 1) << "the unscaled text runs off the window";
        }
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    }
}
