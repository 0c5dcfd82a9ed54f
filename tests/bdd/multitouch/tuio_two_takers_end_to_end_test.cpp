// Two modules that read the same TUIO stream in the real program: layers A
// and B of one group each hold a module taking "/tuio/2Dcur" from the
// network (two blob trackings, or the TUIO receiver then a blob tracking).
// liblo's oscsend sends cursor 7 (set, alive, fseq) to the program's port on
// loopback until both have seen it: each gets every packet of the frame,
// not only the one that asks first. A user script prints what each module
// holds. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct taker_case {
    const char* name;
    const char* class_a;
    const char* rows_a;
    const char* class_b;
    const char* rows_b;
};

const char* const TRACKING_ROWS = "\tnet_in = ON ;\n\ttuio_in = ON ;\n\tread_bdd_img_contour_as_src = OFF ;\n";
const char* const TUIO_ROWS = "\ttuio_in = ON ;\n";

const taker_case cases[] = {
    {"TwoBlobTrackings", "bdd_blob_tracking", TRACKING_ROWS, "bdd_blob_tracking", TRACKING_ROWS},
    {"TuioReceiverThenBlobTracking", "bdd_tuio", TUIO_ROWS, "bdd_blob_tracking", TRACKING_ROWS},
};

// Prints "E2E <letter> sees <n>" once for each layer whose module holds the
// cursor: a tracking's blob count, a TUIO receiver's point count.
std::string script_for(const taker_case& c)
{
    return std::string("if not E2E then E2E = {} end\n"
                       "local group = qvk.obj.get_from_top_by_class_no_error(\"layers\")\n"
                       "if group == nil then return end\n"
                       "local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
                       "table.sort(layers, function(a, b) return qvk.obj.get_filename(a) < qvk.obj.get_filename(b) end)\n"
                       "local classes = {\"") +
           c.class_a + "\", \"" + c.class_b +
           "\"}\n"
           "for i, letter in ipairs({\"A\", \"B\"}) do\n"
           "  local m = layers[i] and qvk.obj.get_down_by_class_no_error(layers[i], classes[i])\n"
           "  if m and not E2E[letter] then\n"
           "    local n = classes[i] == \"bdd_tuio\" and param.get(m, \"point_nb\") or param.get(m, \"blob_nb\")\n"
           "    if n > 0 then\n"
           "      E2E[letter] = true\n"
           "      qvk.print(string.format(\"E2E %s sees %d\", letter, n))\n"
           "    end\n"
           "  end\n"
           "end\n";
}

void write_show(const std::string& user, const taker_case& c)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/touch/default\" ;\n\t}\n");
    const std::string show = user + "/shows/touch";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n"
                                              "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    const struct {
        const char* letter;
        const char* module_class;
        const char* rows;
    } layers[] = {{"a", c.class_a, c.rows_a}, {"b", c.class_b, c.rows_b}};
    for (const auto& l : layers) {
        write_text(show + "/grp/fx_" + l.letter + ".layer",
                   std::string("layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"") +
                       l.module_class + "\" ;\n\t}\n");
        write_text(show + "/grp/fx_" + l.letter + "." + l.module_class,
                   std::string(l.module_class) + " ( Version 0 )\n\t{\n\tactive = ON ;\n" + l.rows + "\t}\n");
    }
}

// The hub's files: link 0 listens on `port`.
void write_net(const std::string& start, int port)
{
    const std::string net = start + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " + std::to_string(port) + " ;\n\t}\n");
}

// One TUIO frame of cursor 7 to the port.
void send_cursor(const std::string& display, int port, int frame)
{
    const std::string p = std::to_string(port);
    const std::vector<std::vector<std::string>> sends = {
        {"/usr/bin/oscsend", "127.0.0.1", p, "/tuio/2Dcur", "sifffff", "set", "7", "0.25", "0.75", "0", "0", "0"},
        {"/usr/bin/oscsend", "127.0.0.1", p, "/tuio/2Dcur", "si", "alive", "7"},
        {"/usr/bin/oscsend", "127.0.0.1", p, "/tuio/2Dcur", "si", "fseq", std::to_string(frame)},
    };
    for (const auto& args : sends)
        run_x_tool(display, args);
}

class TuioTwoTakersEndToEnd : public ::testing::TestWithParam<taker_case> {};

TEST_P(TuioTwoTakersEndToEnd, EachModuleGetsEveryPacket)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    QVK_E2E_OPEN(server, folder);
    const int port = free_udp_port();
    ASSERT_GT(port, 0);
    write_net(folder.start(), port);
    write_show(folder.user(), GetParam());
    folder.set_script(script_for(GetParam()));

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "UDP socket created on port " + std::to_string(port), 60))
        << tail_of(read_text(log));
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));

    // Frames of the cursor, sent until both modules hold it (or 30 s).
    const auto t0 = clock_type::now();
    int frame = 0;
    auto both = [&] {
        const std::string text = read_text(log);
        return text.find("E2E A sees") != std::string::npos && text.find("E2E B sees") != std::string::npos;
    };
    while (quorvel.running() && !both() && seconds_since(t0) < 30) {
        send_cursor(server.name(), port, ++frame);
        wait_until(quorvel, 1.0, both);
    }
    const std::string text = read_text(log);
    EXPECT_NE(text.find("E2E A sees 1"), std::string::npos) << "layer A's " << GetParam().class_a << "\n"
                                                             << tail_of(text);
    EXPECT_NE(text.find("E2E B sees 1"), std::string::npos) << "layer B's " << GetParam().class_b << "\n"
                                                             << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

INSTANTIATE_TEST_SUITE_P(Takers, TuioTwoTakersEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<taker_case>& info) { return info.param.name; });

}  // namespace
