// Touches over the network in the real program: quorvel runs a show whose
// layer holds a blob tracking module reading TUIO from the network and
// sending its frames as TUIO. liblo's oscsend sends a cursor (set, alive,
// fseq) to the program's port on loopback; a user script prints the track
// it sees, and oscdump, listening where the program's link 0 sends, gets the
// program's TUIO bundle; a cursor back after a network silence goes on from
// its filtered place. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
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

// One TUIO frame of cursor 7 at (x, 0.75) to the port.
void send_cursor(const std::string& display, int port, int frame, const char* x = "0.25")
{
    const std::string p = std::to_string(port);
    const std::vector<std::vector<std::string>> sends = {
        {"/usr/bin/oscsend", "127.0.0.1", p, "/tuio/2Dcur", "sifffff", "set", "7", x, "0.75", "0", "0", "0"},
        {"/usr/bin/oscsend", "127.0.0.1", p, "/tuio/2Dcur", "si", "alive", "7"},
        {"/usr/bin/oscsend", "127.0.0.1", p, "/tuio/2Dcur", "si", "fseq", std::to_string(frame)},
    };
    for (const auto& args : sends)
        run_x_tool(display, args);
}

// The folder's hub on a free port sending to another free one, its show's
// tracking with `rows`, and the main script; the hub's port (0: none free).
int prepare_tracking(start_copy& folder, const std::string& rows, const std::string& script)
{
    const int port = free_udp_port();
    const int destination = free_udp_port();
    if (port <= 0 || destination <= 0)
        return 0;
    write_net(folder.start(), port, destination);
    write_show(folder.user(), rows);
    folder.set_script(script);
    return port;
}

// The program came up: started, its hub's socket on `port` said in the log,
// its window seen (60 s each).
testing::AssertionResult program_up(child_process& quorvel, const std::string& display, const std::string& log,
                                    int port)
{
    if (!quorvel.started())
        return testing::AssertionFailure() << "not started";
    if (!log_shows(quorvel, log, "UDP socket created on port " + std::to_string(port), 60))
        return testing::AssertionFailure() << "no socket\n" << tail_of(read_text(log));
    if (!window_seen(quorvel, display, 60))
        return testing::AssertionFailure() << "no window\n" << tail_of(read_text(log));
    return testing::AssertionSuccess();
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
    QVK_E2E_OPEN(server, folder);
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

namespace {

using bytes = std::vector<unsigned char>;

void put_padded(bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    do
        out.push_back(0);
    while (out.size() % 4);
}

void put_be32(bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

uint32_t float_bits(float v)
{
    uint32_t w;
    std::memcpy(&w, &v, 4);
    return w;
}

// One OSC message: tags 's' take the next text, 'i' and 'f' the next word.
bytes osc_message(const std::string& address, const std::string& tags, const std::vector<std::string>& texts,
                  const std::vector<uint32_t>& words)
{
    bytes out;
    put_padded(out, address);
    put_padded(out, "," + tags);
    size_t t = 0, w = 0;
    for (char tag : tags) {
        if (tag == 's')
            put_padded(out, t < texts.size() ? texts[t++] : "");
        else if (tag == 'i' || tag == 'f')
            put_be32(out, w < words.size() ? words[w++] : 0);
    }
    return out;
}

bytes osc_bundle(const std::vector<bytes>& elements)
{
    bytes out;
    put_padded(out, "#bundle");
    for (int i = 0; i < 8; i++)
        out.push_back(i == 7 ? 1 : 0);
    for (const bytes& e : elements) {
        put_be32(out, static_cast<uint32_t>(e.size()));
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

// Touch packets a peer could send, broken or odd: whole frames with random
// ids and values (NaN, infinities, huge numbers among them), the same with
// bytes changed or cut, and bytes at random.
class touch_packets {
public:
    bytes next()
    {
        const int kind = pick(0, 9);
        if (kind == 0) {
            bytes b(static_cast<size_t>(pick(0, 1400)));
            for (unsigned char& c : b)
                c = static_cast<unsigned char>(pick(0, 255));
            return b;
        }
        bytes b = frame();
        if (kind <= 4) {
            for (int n = pick(1, 8); n > 0 && !b.empty(); n--)
                b[static_cast<size_t>(pick(0, (int)b.size() - 1))] = static_cast<unsigned char>(pick(0, 255));
        }
        if (kind == 5 && !b.empty())
            b.resize(static_cast<size_t>(pick(0, (int)b.size() - 1)));
        return b;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    uint32_t value()
    {
        static const float odd[] = {NAN, INFINITY, -INFINITY, 3.4e38f, -3.4e38f, 1e-45f, 0.5f, 0.25f};
        if (pick(0, 3) == 0)
            return float_bits(odd[pick(0, 7)]);
        return float_bits(std::uniform_real_distribution<float>(-2, 2)(rng));
    }
    uint32_t id()
    {
        static const uint32_t odd[] = {0, 0x7fffffffu, 0x80000000u, 0xffffffffu, 7};
        return pick(0, 2) == 0 ? odd[pick(0, 4)] : static_cast<uint32_t>(pick(0, 3000));
    }
    bytes frame()
    {
        std::vector<bytes> m;
        if (pick(0, 1) == 0) {
            for (int n = pick(0, 30); n > 0; n--) {
                std::vector<uint32_t> w = {id()};
                for (int k = 0; k < 5; k++)
                    w.push_back(value());
                m.push_back(osc_message("/tuio/2Dcur", pick(0, 5) ? "sifffff" : "sifffffff", {"set"}, w));
            }
            std::string tags = "s";
            std::vector<uint32_t> alive;
            for (int n = pick(0, 40); n > 0; n--, tags += 'i')
                alive.push_back(id());
            m.push_back(osc_message("/tuio/2Dcur", tags, {"alive"}, alive));
            m.push_back(osc_message("/tuio/2Dcur", "si", {"fseq"}, {id()}));
        } else {
            m.push_back(osc_message("/qvk/finger", "si", {"frame"}, {id()}));
            for (int n = pick(0, 5); n > 0; n--) {
                std::vector<uint32_t> w = {id()};
                for (int k = 0; k < 9; k++)
                    w.push_back(value());
                w.push_back(id());
                w.push_back(id());
                for (int k = 0; k < 4; k++)
                    w.push_back(value());
                m.push_back(osc_message("/qvk/finger", "sifffffffffiiffffT", {"set"}, w));
            }
            m.push_back(osc_message("/qvk/finger", "s", {"frame_end"}, {}));
        }
        return pick(0, 4) ? osc_bundle(m) : m.front();
    }
    std::mt19937 rng{136};
};

}  // namespace

// 100,000 random and broken touch packets over loopback: the program keeps
// drawing (a good cursor sent after the flood becomes its track), its memory
// and its log stay bounded (each kind of fault told once, then counted at
// most once a second), and it quits cleanly.
TEST(TouchNetEndToEnd, AFloodOfBrokenTouchPacketsLeavesTheProgramRunning)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    QVK_E2E_OPEN(server, folder);
    const int port = free_udp_port();
    const int nowhere = free_udp_port();
    ASSERT_GT(port, 0);
    write_net(folder.start(), port, nowhere);
    write_show(folder.user(), "\tnet_in = ON ;\n\ttuio_in = ON ;\n\ttuio_in_skip_alive = OFF ;\n\tnet_out = ON ;\n"
                              "\ttuio_out = ON ;\n\tosc_dst = 0 ;\n");
    folder.set_script("if not E2E then E2E = {} end\n"
                      "local t = qvk.obj.get_from_top_by_class_no_error(\"bdd_blob_tracking\")\n"
                      "if t and E2E.go and param.get(t, \"blob_nb\") == 1 and\n"
                      "   param.get(t, \"blob_01_id_tracking\") == 7 then\n"
                      "  local line = string.format(\"E2E TRACK %.3f %.3f\", param.get(t, \"blob_01_x\"),\n"
                      "    param.get(t, \"blob_01_y\"))\n"
                      "  if line ~= E2E.last then E2E.last = line qvk.print(line) end\n"
                      "end\n"
                      "if not E2E.go then\n"
                      "  local f = io.open(\"" + folder.user() + "/../go\", \"r\")\n"
                      "  if f then f:close() E2E.go = true end\n"
                      "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "UDP socket created on port " + std::to_string(port), 60))
        << tail_of(read_text(log));
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    // The memory of a running show: its GL context and first frame made.
    ASSERT_TRUE(log_shows(quorvel, log, "() first frame swapped ", 60)) << tail_of(read_text(log));
    const long rss_before = process_memory_kb(quorvel.pid());
    const size_t log_before = read_text(log).size();

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    touch_packets packets;
    const auto t0 = clock_type::now();
    int sent = 0;
    for (int i = 0; i < 100000 && quorvel.running(); i++) {
        const bytes p = packets.next();
        if (sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0)
            sent++;
        if (i % 100 == 99)
            sleep_ms(2);  // about what a busy peer sends, so that most packets are read
    }
    close(fd);
    const double seconds = seconds_since(t0);
    EXPECT_EQ(sent, 100000);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));

    // Still drawing and reading: a good cursor becomes the only track.
    write_text(folder.user() + "/../go", "go\n");
    const auto t1 = clock_type::now();
    int frame = 1000000;
    // A track of id 7 left by the flood may be seen first, where it was: the
    // good cursor then moves it to its own place.
    while (quorvel.running() && count_of(read_text(log), "E2E TRACK 0.250 0.250") == 0 && seconds_since(t1) < 40) {
        send_cursor(server.name(), port, ++frame);
        log_shows(quorvel, log, "E2E TRACK 0.250 0.250", 1.0);
    }
    const std::string text = read_text(log);
    EXPECT_NE(text.find("E2E TRACK 0.250 0.250"), std::string::npos) << tail_of(text);
    const long rss_after = process_memory_kb(quorvel.pid());
    EXPECT_LT(rss_after - rss_before, flood_memory_slack_kb())
        << rss_before << " kB before, " << rss_after << " kB after";
    // Bounded: the faults' kinds in full once, then one count line a second each.
    const std::string added = text.substr(std::min(log_before, text.size()));
    EXPECT_LT(added.size(), 200000u) << seconds << " s of flood; the log grew by " << added.size() << " bytes\n"
                                     << tail_of(added);
    EXPECT_GT(count_of(added, "Not a finite number"), 0) << tail_of(added);
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// The finger receiver says each command it takes and each touch set at the
// usual verbosity (net_verbose_in 0), not only at the highest: the log
// shows them once the first finger frame came.
TEST(TouchNetEndToEnd, FingerCommandsAreSaidAtTheUsualVerbosity)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    QVK_E2E_OPEN(server, folder);
    const int port = prepare_tracking(folder, "\tnet_in = ON ;\n", id_script);
    ASSERT_GT(port, 0);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program_up(quorvel, server.name(), log, port));
    int frame = 0;
    const auto t0 = clock_type::now();
    while (quorvel.running() && count_of(read_text(log), "cmd = frame_end") == 0 && seconds_since(t0) < 30) {
        for (const auto& args : finger_frame(port, ++frame, 7, "0.25", "0.25", "0.1"))
            run_x_tool(server.name(), args);
        log_shows(quorvel, log, "cmd = frame_end", 1.0);
    }
    const std::string text = read_text(log);
    EXPECT_NE(text.find("cmd = frame"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("cmd = set"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("touch set"), std::string::npos) << tail_of(text);
    EXPECT_NE(text.find("cmd = frame_end"), std::string::npos) << tail_of(text);
    // The touch's values stay for the highest verbosity.
    EXPECT_EQ(text.find("id 7, x "), std::string::npos) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

namespace {

// The tracking's blob_01 outputs at each step of a cursor that goes and
// comes back: held ("E2E seen"), dropped by the silence, back.
const char* const return_script =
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

// The two numbers after `tag` in the text; false when the line is missing.
bool numbers_after(const std::string& text, const std::string& tag, double& a, double& b)
{
    const size_t at = text.find(tag);
    if (at == std::string::npos)
        return false;
    std::istringstream in(text.substr(at + tag.size()));
    return static_cast<bool>(in >> a >> b);
}

}  // namespace

// A cursor back after a network silence, with x smoothed (filter_x 0.5):
// the cursor at 0.2 until the module holds it, nothing until the silence
// drops the track, then the same cursor at 0.6. Its filtered x goes on from
// the value it had, half way to the new place, and does not start again at
// the raw position.
TEST(TouchNetEndToEnd, ACursorBackAfterTheSilenceGoesOnFromItsFilteredPlace)
{
    if (access("/usr/bin/oscsend", X_OK) != 0)
        QVK_TOOL_MISSING("oscsend (liblo-tools)");
    QVK_E2E_OPEN(server, folder);
    const int port = prepare_tracking(folder, "\tnet_in = ON ;\n\ttuio_in = ON ;\n\tfilter_x = 0.5 ;\n", return_script);
    ASSERT_GT(port, 0);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program_up(quorvel, server.name(), log, port));

    auto shown = [&](const char* tag) { return read_text(log).find(tag) != std::string::npos; };
    int frame = 0;
    // Frames of the cursor at x until the tag is logged (or 30 s).
    auto send_until = [&](const char* x, const char* tag) {
        const auto t0 = clock_type::now();
        while (quorvel.running() && !shown(tag) && seconds_since(t0) < 30) {
            send_cursor(server.name(), port, ++frame, x);
            wait_until(quorvel, 1.0, [&] { return shown(tag); });
        }
    };
    send_until("0.2", "E2E seen");
    ASSERT_TRUE(shown("E2E seen")) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E dropped", 30)) << tail_of(read_text(log));
    send_until("0.6", "E2E back");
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
