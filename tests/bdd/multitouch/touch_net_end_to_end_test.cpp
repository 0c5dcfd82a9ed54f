// Touches over the network in the real program: quorvel runs a show whose
// layer holds a blob tracking module reading TUIO from the network and
// sending its frames as TUIO. liblo's oscsend sends a cursor (set, alive,
// fseq) to the program's port on loopback; a user script prints the track
// it sees, and oscdump, listening where the program's link 0 sends, gets the
// program's TUIO bundle. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const script =
    "if not E2E then E2E = {} end\n"
    "local t = qvk.obj.get_from_top_by_class_no_error(\"bdd_blob_tracking\")\n"
    "if t then\n"
    "  if param.get(t, \"touch_event_nb\") > 0 and not E2E.touch then\n"
    "    E2E.touch = true\n"
    "    qvk.print(\"E2E touch event\")\n"
    "  end\n"
    "  if param.get(t, \"blob_nb\") > 0 and not E2E.done then\n"
    "    E2E.done = true\n"
    "    qvk.print(string.format(\"E2E TRACK %d %d %.3f %.3f\", param.get(t, \"blob_nb\"),\n"
    "      param.get(t, \"blob_01_id_tracking\"), param.get(t, \"blob_01_x\"), param.get(t, \"blob_01_y\")))\n"
    "  end\n"
    "end\n";

void write_show(const std::string& user, const std::string& tracking_rows)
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
               "bdd_blob_tracking ( Version 0 )\n\t{\n\tactive = ON ;\n\tread_bdd_img_contour_as_src = OFF ;\n" +
                   tracking_rows + "\t}\n");
}

// The hub's files: link 0 listens on `port` and sends to `destination`.
void write_net(const std::string& start, int port, int destination)
{
    const std::string net = start + "/QVKKernel/Dev/QVKUser/net";
    write_text(net + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_ip_as_host_id = OFF ;\n\t"
                                  "host_id = " + std::to_string(port % 200 + 2) + " ;\n\t}\n");
    write_text(net + "/pref_0.net_link", "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\t"
                                         "dst_ip = \"localhost\" ;\n\tport_nb = " +
                                             std::to_string(port) + " ;\n\tport_nb_udp_dst = " +
                                             std::to_string(destination) + " ;\n\t}\n");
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

// Says the first track of id 7, and every track of another id.
const char* const id_script =
    "if not E2E then E2E = {} end\n"
    "local t = qvk.obj.get_from_top_by_class_no_error(\"bdd_blob_tracking\")\n"
    "if t and param.get(t, \"blob_nb\") > 0 then\n"
    "  local id = param.get(t, \"blob_01_id_tracking\")\n"
    "  local line = string.format(\"%d %d %.3f %.3f\", param.get(t, \"blob_nb\"), id,\n"
    "    param.get(t, \"blob_01_x\"), param.get(t, \"blob_01_y\"))\n"
    "  if id ~= 7 then qvk.print(\"E2E OTHER \" .. line)\n"
    "  elseif not E2E.done then E2E.done = true qvk.print(\"E2E TRACK \" .. line) end\n"
    "end\n";

std::vector<std::string> osc(int port, std::vector<std::string> rest)
{
    std::vector<std::string> args = {"/usr/bin/oscsend", "127.0.0.1", std::to_string(port)};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

// One finger frame of one touch at (x, y), area `area`.
std::vector<std::vector<std::string>> finger_frame(int port, int frame, int id, const std::string& x,
                                                   const std::string& y, const std::string& area)
{
    return {osc(port, {"/qvk/finger", "si", "frame", std::to_string(frame)}),
            osc(port, {"/qvk/finger", "sifffffffffiiffffT", "set", std::to_string(id), x, y, "0", "0", x, y, area,
                       "0", "0", "0", "0", "0.2", "0.2", "0.3", "0.3"}),
            osc(port, {"/qvk/finger", "s", "frame_end"})};
}

std::vector<std::vector<std::string>> tuio_frame(int port, int frame, int id, const std::string& x,
                                                 const std::string& y, const std::string& xspeed)
{
    return {osc(port, {"/tuio/2Dcur", "sifffff", "set", std::to_string(id), x, y, xspeed, "0", "0"}),
            osc(port, {"/tuio/2Dcur", "si", "alive", std::to_string(id)}),
            osc(port, {"/tuio/2Dcur", "si", "fseq", std::to_string(frame)})};
}

}  // namespace

// A peer's touch whose position, size or speed is no number (NaN, infinity)
// gives no track, reaches neither the scripts nor the module's TUIO output,
// and is told in one line however often it comes; the touches after it are
// tracked.
TEST(TouchNetEndToEnd, TouchesThatAreNotNumbersGiveNoTrack)
{
    if (access("/usr/bin/oscsend", X_OK) != 0 || access("/usr/bin/oscdump", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend and oscdump (liblo-tools)");
    ASSERT_TRUE(fs::exists(binary())) << binary();
    struct row {
        const char* name;
        bool finger;
        std::string x, y, third;  // the third: the TUIO x speed, or the finger area
    };
    const std::vector<row> rows = {
        {"tuio x nan", false, "nan", "0.5", "0"},
        {"tuio y -inf", false, "0.5", "-inf", "0"},
        {"tuio speed inf", false, "0.5", "0.5", "inf"},
        {"finger x nan", true, "nan", "0.5", "0.1"},
        {"finger y inf", true, "0.5", "inf", "0.1"},
        {"finger area nan", true, "0.5", "0.5", "nan"},
    };
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        start_copy folder;
        ASSERT_TRUE(folder.ok());
        const int port = free_udp_port();
        const int dump_port = free_udp_port();
        ASSERT_GT(port, 0);
        ASSERT_GT(dump_port, 0);
        write_net(folder.start(), port, dump_port);
        write_show(folder.user(), "\tnet_in = ON ;\n\ttuio_in = ON ;\n\tnet_out = ON ;\n\ttuio_out = ON ;\n"
                                  "\tosc_dst = 0 ;\n");
        folder.set_script(id_script);
        const std::string dump = folder.user() + "/../oscdump.txt";
        child_process oscdump({"/usr/bin/oscdump", "-L", std::to_string(dump_port)}, folder.start(), dump,
                              server.name());
        ASSERT_TRUE(oscdump.started());
        const std::string log = folder.log();
        child_process quorvel({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(log_shows(quorvel, log, "UDP socket created on port " + std::to_string(port), 60))
            << tail_of(read_text(log));
        ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));

        // Three bad frames of touch 5, until the program has read them.
        int frame = 0;
        for (int k = 0; k < 3; k++)
            for (const auto& args : r.finger ? finger_frame(port, ++frame, 5, r.x, r.y, r.third)
                                             : tuio_frame(port, ++frame, 5, r.x, r.y, r.third))
                run_x_tool(server.name(), args);
        EXPECT_TRUE(wait_until(quorvel, 10, [&] {
            const std::string text = read_text(log);
            return text.find("Not a finite number") != std::string::npos || text.find("E2E OTHER") != std::string::npos;
        })) << tail_of(read_text(log));
        // Then good frames of touch 7 until its track shows.
        const auto t0 = clock_type::now();
        while (quorvel.running() && count_of(read_text(log), "E2E TRACK") == 0 && seconds_since(t0) < 30) {
            for (const auto& args : r.finger ? finger_frame(port, ++frame, 7, "0.25", "0.25", "0.1")
                                             : tuio_frame(port, ++frame, 7, "0.25", "0.75", "0"))
                run_x_tool(server.name(), args);
            log_shows(quorvel, log, "E2E TRACK", 1.0);
        }
        const std::string text = read_text(log);
        EXPECT_NE(text.find("E2E TRACK 1 7 0.250 0.250"), std::string::npos) << tail_of(text);
        EXPECT_EQ(text.find("E2E OTHER"), std::string::npos) << tail_of(text);
        EXPECT_EQ(count_of(text, "OSC received message : Not a finite number (from 127.0.0.1)"), 1) << tail_of(text);
        if (!r.finger) {
            EXPECT_TRUE(wait_until(quorvel, 20, [&] {
                return read_text(dump).find("\"set\" 7 0.250000 0.250000") != std::string::npos;
            })) << read_text(dump);
            const std::string sent = read_text(dump);
            EXPECT_EQ(sent.find("nan"), std::string::npos) << sent;
            EXPECT_EQ(sent.find("inf"), std::string::npos) << sent;
            EXPECT_EQ(sent.find("\"set\" 5 "), std::string::npos) << sent;
        }
        ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    }
}

TEST(TouchNetEndToEnd, TuioCursorsBecomeTracksThatGoOutAsTuio)
{
    if (access("/usr/bin/oscsend", X_OK) != 0 || access("/usr/bin/oscdump", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend and oscdump (liblo-tools)");
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const int port = free_udp_port();
    const int dump_port = free_udp_port();
    ASSERT_GT(port, 0);
    ASSERT_GT(dump_port, 0);
    ASSERT_NE(port, dump_port);
    write_net(folder.start(), port, dump_port);
    write_show(folder.user(), "\tnet_in = ON ;\n\ttuio_in = ON ;\n\tnet_out = ON ;\n\ttuio_out = ON ;\n\tosc_dst = 0 ;\n");
    folder.set_script(script);
    const std::string dump = folder.user() + "/../oscdump.txt";
    child_process oscdump({"/usr/bin/oscdump", "-L", std::to_string(dump_port)}, folder.start(), dump, server.name());
    ASSERT_TRUE(oscdump.started());

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "UDP socket created on port " + std::to_string(port), 60))
        << tail_of(read_text(log));
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));

    // The cursor, its alive list and the frame, sent until the track shows.
    const auto t0 = clock_type::now();
    int frame = 0;
    while (quorvel.running() && count_of(read_text(log), "E2E TRACK") == 0 && seconds_since(t0) < 30) {
        send_cursor(server.name(), port, ++frame);
        log_shows(quorvel, log, "E2E TRACK", 1.0);
    }
    const std::string text = read_text(log);
    ASSERT_NE(text.find("E2E TRACK 1 7 0.250 0.250"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("E2E touch event"), std::string::npos) << tail_of(text);

    // The program's own bundle: the track with its box, alive, fseq.
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        const std::string got = read_text(dump);
        return got.find("/tuio/2Dcur sifffff \"set\" 7 0.250000 0.250000 0.020000 0.020000 0.000000") !=
                   std::string::npos &&
               got.find("/tuio/2Dcur si \"alive\" 7") != std::string::npos &&
               got.find("/tuio/2Dcur si \"fseq\"") != std::string::npos;
    })) << read_text(dump);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string end = read_text(log);
    EXPECT_EQ(end.find("OSC received message"), std::string::npos) << tail_of(end);
    EXPECT_EQ(end.find("not implemented"), std::string::npos) << tail_of(end);
}

// Two instances on loopback: the first tracks oscsend's cursor and sends its
// frames as "/qvk/finger" bundles to the second, whose tracks take the
// sender's id, read by its script.
TEST(TouchNetEndToEnd, FingerFramesGiveTheReceiverTheSendersIds)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy sender_folder, receiver_folder;
    ASSERT_TRUE(sender_folder.ok());
    ASSERT_TRUE(receiver_folder.ok());
    const int sender_port = free_udp_port();
    const int receiver_port = free_udp_port();
    const int nowhere = free_udp_port();
    ASSERT_GT(sender_port, 0);
    ASSERT_GT(receiver_port, 0);
    ASSERT_NE(sender_port, receiver_port);
    write_net(sender_folder.start(), sender_port, receiver_port);
    write_show(sender_folder.user(), "\tnet_in = ON ;\n\ttuio_in = ON ;\n\tnet_out = ON ;\n\tosc_dst = 0 ;\n");
    write_net(receiver_folder.start(), receiver_port, nowhere);
    write_show(receiver_folder.user(), "\tnet_in = ON ;\n");
    receiver_folder.set_script(script);

    const std::string receiver_log = receiver_folder.log();
    child_process receiver({binary()}, receiver_folder.start(), receiver_log, server.name());
    ASSERT_TRUE(receiver.started());
    ASSERT_TRUE(log_shows(receiver, receiver_log, "UDP socket created on port " + std::to_string(receiver_port), 60))
        << tail_of(read_text(receiver_log));
    const std::string sender_log = sender_folder.log();
    child_process sender({binary()}, sender_folder.start(), sender_log, server.name());
    ASSERT_TRUE(sender.started());
    ASSERT_TRUE(log_shows(sender, sender_log, "UDP socket created on port " + std::to_string(sender_port), 60))
        << tail_of(read_text(sender_log));

    const auto t0 = clock_type::now();
    int frame = 0;
    while (receiver.running() && sender.running() && count_of(read_text(receiver_log), "E2E TRACK") == 0 &&
           seconds_since(t0) < 40) {
        send_cursor(server.name(), sender_port, ++frame);
        log_shows(receiver, receiver_log, "E2E TRACK", 1.0);
    }
    const std::string text = read_text(receiver_log);
    EXPECT_NE(text.find("E2E TRACK 1 7 0.250 0.250"), std::string::npos)
        << tail_of(text) << "\nsender:\n" << tail_of(read_text(sender_log));
    EXPECT_NE(text.find("E2E touch event"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("unknown cmd"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("OSC received message"), std::string::npos) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(sender, server.name(), 20)) << tail_of(read_text(sender_log));
    ASSERT_TRUE(double_escape_until_end(receiver, server.name(), 20)) << tail_of(read_text(receiver_log));
    EXPECT_EQ(sender.exit_code(), 0);
    EXPECT_EQ(receiver.exit_code(), 0);
}
