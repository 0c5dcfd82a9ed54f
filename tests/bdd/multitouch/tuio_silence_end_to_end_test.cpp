// A TUIO cursor that comes back after a network silence, in the real
// program: a layer's blob tracking takes "/tuio/2Dcur" from the network
// with x smoothed (filter_x 0.5). liblo's oscsend sends cursor 7 at one
// place until the module holds it, then nothing until the silence drops the
// track, then the same cursor at another place. A user script prints the
// module's blob_01 outputs at each step: the returning cursor's filtered x
// goes on from the value it had, half way to the new place, and does not
// start again at the raw position. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const script =
    "if not E2E then E2E = {phase = 'wait'} end\n"
    "local t = qvk.obj.get_from_top_by_class_no_error('bdd_blob_tracking')\n"
    "if t == nil then return end\n"
    "local n = param.get(t, 'blob_nb')\n"
    "local x, f = param.get(t, 'blob_01_x'), param.get(t, 'blob_01_x_filtered')\n"
    "if E2E.phase == 'wait' and n > 0 then\n"
    "  E2E.phase = 'seen'\n"
    "  qvk.print(string.format('E2E seen %.4f %.4f', x, f))\n"
    "elseif E2E.phase == 'seen' and n == 0 then\n"
    "  E2E.phase = 'dropped'\n"
    "  qvk.print('E2E dropped')\n"
    "elseif E2E.phase == 'dropped' and n > 0 then\n"
    "  E2E.phase = 'back'\n"
    "  qvk.print(string.format('E2E back %.4f %.4f', x, f))\n"
    "end\n";

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/touch/default\" ;\n\t}\n");
    const std::string show = user + "/shows/touch";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_blob_tracking\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_blob_tracking",
               "bdd_blob_tracking ( Version 0 )\n\t{\n\tactive = ON ;\n\tnet_in = ON ;\n\ttuio_in = ON ;\n"
               "\tread_bdd_img_contour_as_src = OFF ;\n\tfilter_x = 0.5 ;\n\t}\n");
}

// The hub's files: link 0 listens on `port`.
void write_net(const std::string& start, int port)
{
    const std::string net = start + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " + std::to_string(port) + " ;\n\t}\n");
}

// One TUIO frame of cursor 7 at (x, 0.5) to the port.
void send_cursor(const std::string& display, int port, int frame, const char* x)
{
    const std::string p = std::to_string(port);
    const std::vector<std::vector<std::string>> sends = {
        {"/usr/bin/oscsend", "127.0.0.1", p, "/tuio/2Dcur", "sifffff", "set", "7", x, "0.5", "0", "0", "0"},
        {"/usr/bin/oscsend", "127.0.0.1", p, "/tuio/2Dcur", "si", "alive", "7"},
        {"/usr/bin/oscsend", "127.0.0.1", p, "/tuio/2Dcur", "si", "fseq", std::to_string(frame)},
    };
    for (const auto& args : sends)
        run_x_tool(display, args);
}

// The two numbers after `tag` in the log; false when the line is missing.
bool numbers_after(const std::string& text, const std::string& tag, double& a, double& b)
{
    const size_t at = text.find(tag);
    if (at == std::string::npos)
        return false;
    std::istringstream in(text.substr(at + tag.size()));
    return static_cast<bool>(in >> a >> b);
}

}  // namespace

TEST(TuioSilenceEndToEnd, ACursorBackAfterTheSilenceGoesOnFromItsFilteredPlace)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    QVK_E2E_OPEN(server, folder);
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    write_net(folder.start(), port);
    write_show(folder.user());
    folder.set_script(script);

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "UDP socket created on port " + std::to_string(port), 60))
        << tail_of(read_text(log));
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));

    auto shown = [&](const char* tag) { return read_text(log).find(tag) != std::string::npos; };
    // The cursor at x 0.2 until the module holds it (or 30 s).
    int frame = 0;
    auto t0 = clock_type::now();
    while (quorvel.running() && !shown("E2E seen") && seconds_since(t0) < 30) {
        send_cursor(server.name(), port, ++frame, "0.2");
        wait_until(quorvel, 1.0, [&] { return shown("E2E seen"); });
    }
    ASSERT_TRUE(shown("E2E seen")) << tail_of(read_text(log));
    // Nothing sent: the silence drops the track.
    ASSERT_TRUE(log_shows(quorvel, log, "E2E dropped", 30)) << tail_of(read_text(log));
    // The same cursor at x 0.6.
    t0 = clock_type::now();
    while (quorvel.running() && !shown("E2E back") && seconds_since(t0) < 30) {
        send_cursor(server.name(), port, ++frame, "0.6");
        wait_until(quorvel, 1.0, [&] { return shown("E2E back"); });
    }
    const std::string text = read_text(log);
    double seen_x = 0, seen_filtered = 0, back_x = 0, back_filtered = 0;
    ASSERT_TRUE(numbers_after(text, "E2E seen", seen_x, seen_filtered)) << tail_of(text);
    ASSERT_TRUE(numbers_after(text, "E2E back", back_x, back_filtered)) << tail_of(text);
    EXPECT_NEAR(seen_filtered, seen_x, 1e-3) << "a new track starts at its place";
    EXPECT_GT(std::abs(back_x - seen_x), 0.1) << tail_of(text);
    EXPECT_NEAR(back_filtered, 0.5 * back_x + 0.5 * seen_filtered, 1e-3) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
