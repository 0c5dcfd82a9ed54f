// The real program with a show whose layer holds an adjustable grid module
// that the user's script puts under edit: the control net is on screen, a
// drag with the mouse (XTest) moves the selected control point (read back
// by the script, the pixels change) and the edit-mode quit saves the grid
// file beside the module's file. Then two programs on loopback: a point
// selected with the arrow keys in the first is selected in the second.
// Each program under an Xvfb of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

void write_grid_show(const std::string& user)
{
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                    "\tbdd = \"bdd_grid_adjustable\" ;\n\t}\n");
}

// Puts the grid under edit (its net alone drawn) and says the selected
// point's position and index whenever they change.
const char* const grid_script =
    "if not E2E then E2E = {} end\n"
    "if not E2E.m then\n"
    "  E2E.m = qvk.obj.get_from_top_by_class_no_error(\"bdd_grid_adjustable\")\n"
    "  if E2E.m and EDIT then param.set(E2E.m, 'ui_intercept', true) param.set(E2E.m, 'grid_draw', false) end\n"
    "else\n"
    "  local iu, iv = param.get(E2E.m, 'ui_index_u'), param.get(E2E.m, 'ui_index_v')\n"
    "  local x, y, z = qvk.bdd.get_control_point(E2E.m, 1, 1)\n"
    "  local key = string.format('%d %d %.3f %.3f %.3f', iu, iv, x or -99, y or -99, z or -99)\n"
    "  if key ~= E2E.key then\n"
    "    E2E.key = key\n"
    "    qvk.print('E2E grid ' .. key)\n"
    "  end\n"
    "end\n";

// The numbers of the last "E2E grid" line: index u, v, then x, y, z of
// point (1, 1); empty when none yet.
std::vector<double> last_grid_line(const std::string& log)
{
    const std::string text = read_text(log);
    const size_t at = text.rfind("E2E grid ");
    std::vector<double> out;
    if (at == std::string::npos)
        return out;
    std::istringstream in(text.substr(at + 9, text.find('\n', at) - at - 9));
    double v;
    while (in >> v)
        out.push_back(v);
    return out.size() == 5 ? out : std::vector<double>();
}

size_t differing_pixels(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    if (a.size() != b.size())
        return a.size() + b.size();
    size_t n = 0;
    for (size_t k = 0; k < a.size(); k++)
        n += (a[k] & 0xFFFFFF) != (b[k] & 0xFFFFFF) ? 1 : 0;
    return n;
}

size_t lit_pixels(const std::vector<unsigned long>& image)
{
    if (image.empty())
        return 0;
    size_t n = 0;
    for (unsigned long p : image)
        n += (p & 0xFFFFFF) != (image[0] & 0xFFFFFF) ? 1 : 0;
    return n;
}

TEST(GridAdjustableEndToEnd, DragAControlPointAndSaveTheGrid)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_grid_show(user);
    folder.set_script(std::string("EDIT = true\n") + grid_script);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    std::vector<double> start;
    ASSERT_TRUE(wait_until(quorvel, 90, [&] { return !(start = last_grid_line(log)).empty(); }))
        << tail_of(read_text(log));
    EXPECT_EQ(start[0], 1);
    EXPECT_EQ(start[1], 1);
    const double x0 = start[2];
    EXPECT_LT(x0, 0) << "point (1, 1) of the flat lattice lies left of the centre";

    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    Window window = 0;
    int width = 0, height = 0;
    std::vector<unsigned long> before;
    EXPECT_TRUE(wait_until(quorvel, 30, [&] {
        window = x.find_program_window();
        before = window ? x.pixels(window, width, height) : std::vector<unsigned long>();
        return lit_pixels(before) > 200;
    })) << "the control net is drawn: " << lit_pixels(before) << " pixels";

    // A drag to the right and up moves the selected point (1, 1).
    bool moved = false;
    std::vector<double> now;
    for (int attempt = 0; attempt < 5 && !moved; attempt++) {
        xdotool(server.name(), {"mousemove", "500", "600"});
        xdotool(server.name(), {"mousedown", "1"});
        for (int step = 1; step <= 5; step++) {
            xdotool(server.name(), {"mousemove", std::to_string(500 + 30 * step), std::to_string(600 - 10 * step)});
            sleep_ms(50);
        }
        xdotool(server.name(), {"mouseup", "1"});
        moved = wait_until(quorvel, 5, [&] {
            now = last_grid_line(log);
            return !now.empty() && now[2] > x0 + 0.02;
        });
    }
    ASSERT_TRUE(moved) << tail_of(read_text(log));
    EXPECT_GT(now[3], start[3]) << "moved up as the mouse";
    EXPECT_EQ(now[4], 0) << "the dragged point's z is 0";
    std::vector<unsigned long> after;
    EXPECT_TRUE(wait_until(quorvel, 10, [&] {
        after = x.pixels(window, width, height);
        return differing_pixels(before, after) > 20;
    })) << "the net follows the point";

    // The edit-mode quit saves the environment, the grid file with it.
    ASSERT_TRUE(edit_mode_on(quorvel, server.name(), log)) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string data = read_text(show + "fx_a.point_data");
    std::vector<std::string> lines;
    std::istringstream in(data);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 7u) << data;
    // Row 1, column 1: the fourth to sixth values of the second line.
    std::vector<double> row;
    std::istringstream cells(lines[1]);
    for (std::string cell; std::getline(cells, cell, ',');)
        row.push_back(cell.empty() ? 0 : std::atof(cell.c_str()));
    ASSERT_GE(row.size(), 5u) << lines[1];
    const std::vector<double> saved_from = last_grid_line(log);
    EXPECT_NEAR(row[3], saved_from[2], 0.002) << lines[1];
    EXPECT_NEAR(row[4], saved_from[3], 0.002) << lines[1];
    EXPECT_FALSE(fs::exists(show + "fx_a.point_data.0002")) << "dataset 2 has no grid";
}

// One program on a folder of its own, under its own display, quitting
// (without saving) once its trigger file exists.
struct peer_program {
    xvfb_server server;
    start_copy folder;
    std::string trigger;
    std::unique_ptr<child_process> process;

    peer_program() : trigger(folder.path() + "/quit.now") {}
    void write_show(INT32 host_id, const std::string& port, const std::string& dst_port, bool edit)
    {
        const std::string user = folder.user();
        const std::string net = folder.start() + "/QVKKernel/Dev/QVKUser/net";
        write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n"
                                      "\thost_id = " + std::to_string(host_id) +
                                          " ;\n\tremote = ON ;\n\tremote_receive = ON ;\n\t}\n");
        write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n"
                                             "\tdst_ip = \"localhost\" ;\n\tport_nb = " +
                                                 port + " ;\n\tport_nb_udp_dst = " + dst_port + " ;\n\t}\n");
        write_grid_show(user);
        folder.set_script(std::string(edit ? "EDIT = true\n" : "") + grid_script + "local quit_file = io.open(\"" +
                          trigger + "\", \"r\")\nif quit_file then quit_file:close() qvk.os.exit(false, false) end\n");
    }
    bool start()
    {
        if (server.name().empty() || !folder.ok())
            return false;
        process = std::make_unique<child_process>(std::vector<std::string>{binary()}, folder.start(), folder.log(),
                                                  server.name());
        return process->started();
    }
    std::string log() const { return read_text(folder.log()); }
    bool shows(const std::string& what, double seconds) { return log_shows(*process, folder.log(), what, seconds); }
    int quit()
    {
        write_text(trigger, "quit\n");
        if (!process->wait(30))
            return -1;
        return process->exit_code();
    }
};

}  // namespace

TEST(GridAdjustableEndToEnd, ArrowKeysSelectAPointInBothPrograms)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    peer_program a;
    peer_program b;
    if (a.server.name().empty() || b.server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const int port_a = free_udp_port(), port_b = free_udp_port();
    ASSERT_NE(port_a, 0);
    ASSERT_NE(port_b, 0);
    ASSERT_NE(port_a, port_b);
    const std::string pa = std::to_string(port_a);
    const std::string pb = std::to_string(port_b);
    a.write_show(21, pa, pb, true);
    b.write_show(22, pb, pa, false);
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(b.shows("UDP socket created on port " + pb, 60)) << tail_of(b.log());
    ASSERT_TRUE(b.shows("E2E grid 1 1 ", 90)) << tail_of(b.log());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.shows("E2E grid 1 1 ", 90)) << tail_of(a.log());
    // Right then up: point (2, 2) in the first, then in the second.
    auto a_shows = [&](const char* what) { return [&a, what] { return a.log().find(what) != std::string::npos; }; };
    EXPECT_TRUE(key_until(a.server.name(), "Right", 30, a_shows("E2E grid 2 1 "))) << tail_of(a.log());
    EXPECT_TRUE(key_until(a.server.name(), "Up", 30, a_shows("E2E grid 2 2 "))) << tail_of(a.log());
    EXPECT_TRUE(b.shows("E2E grid 2 2 ", 30)) << tail_of(b.log()) << tail_of(a.log());
    EXPECT_GE(count_of(b.log(), "E2E grid 2 1 "), 1) << tail_of(b.log());
    EXPECT_EQ(a.quit(), 0) << tail_of(a.log());
    EXPECT_EQ(b.quit(), 0) << tail_of(b.log());
    for (const std::string& text : {a.log(), b.log()})
        EXPECT_EQ(count_of(text, "unknown command"), 0) << tail_of(text);
}
