// Live motion between two running programs on loopback. The first one's
// native motion-capture module (4 nodes, channel 5, net_send) takes node
// positions from its user script every frame (qvk.bdd.set_point, what a
// trax on the channel does) and sends each frame, 64 bytes; the second
// one's module (4 nodes, channel 5, draw_path with draw_path_resolution 1)
// records the frames it receives: its path lengths grow (read back with
// qvk.bdd.get_len) and its window shows the paths, gone once its script
// turns draw_path off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/x_window_image.h"
#include "net/net_peer_program.h"
#include "net/sock.h"

namespace {

using namespace qvk_e2e;

const std::string mocap_layer = "\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_mocap\" ;\n";

// Nodes on circles of radii 0.2 to 0.8 around the centre.
const char* const sender_script =
    "if not m then\n"
    "  m = find('bdd_mocap')\n"
    "  if m then\n"
    "    param.set(m, 'nb_node', 4)\n"
    "    param.set(m, 'channel_id', 5)\n"
    "    param.set(m, 'net_channel', 5)\n"
    "    param.set(m, 'net_send', 1)\n"
    "    qvk.print('MOCAP sender ready')\n"
    "  end\n"
    "end\n"
    "if m then\n"
    "  N = (N or 0) + 1\n"

    "  for i = 0, 3 do\n"
    "    local r, t = 0.2 * (i + 1), N * 0.05 + i\n"
    "    qvk.bdd.set_point(m, i + 1, r * math.cos(t), r * math.sin(t), 0)\n"
    "  end\n"
    "end\n";

const char* const receiver_script =
    "if not m then\n"
    "  m = find('bdd_mocap')\n"
    "  if m then\n"
    "    param.set(m, 'nb_node', 4)\n"
    "    param.set(m, 'nb_frame', 200)\n"
    "    param.set(m, 'channel_id', 5)\n"
    "    param.set(m, 'net_channel', 5)\n"
    "    param.set(m, 'draw_path', 1)\n"
    "    param.set(m, 'draw_path_resolution', 1)\n"
    "  end\n"
    "end\n"
    "if m then\n"
    "  local len = qvk.bdd.get_len(m, 4)\n"

    "  if len > 0 and not first then first = len F = 0 end\n"
    "  if first then F = F + 1 end\n"
    "  if F == 60 then qvk.print(string.format('MOCAP path grew %s', tostring(len > first))) end\n"
    "  if F == 90 then qvk.print('MOCAP drawn') end\n"
    "  local hide = io.open(HIDE_FILE, 'r')\n"
    "  if hide then hide:close() if not H then H = 0 param.set(m, 'draw_path', 0) end end\n"
    "  if H then H = H + 1 if H == 30 then qvk.print('MOCAP hidden') end end\n"
    "end\n";

}  // namespace

TEST(MocapNetEndToEnd, FramesSentByOneProgramAreRecordedAndDrawnByAnother)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    net_peer_program a;
    net_peer_program b;
    if (a.server.name().empty() || b.server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // The receiver binds a port of the system's choice and says which, and
    // the sender, on one of its own, sends there; what the receiver sends
    // goes to a socket the test holds.
    c_sock nowhere_sock;
    ASSERT_EQ(nowhere_sock.open_broadcast(0, 0, 1), 0);
    const std::string nowhere = std::to_string(nowhere_sock.port());
    const std::string hide_file = b.folder.path() + "/hide.now";
    b.write_show(32, "0", nowhere, {mocap_layer},
                 "HIDE_FILE = '" + hide_file + "'\n" + std::string(net_peer_finder()) + receiver_script);
    ASSERT_TRUE(b.start());
    const int pb = b.udp_port(60);
    ASSERT_GT(pb, 0) << b.net_lines() << tail_of(b.log());
    a.write_show(31, "0", std::to_string(pb), {mocap_layer}, std::string(net_peer_finder()) + sender_script);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.shows("MOCAP sender ready", 90)) << tail_of(a.log());
    ASSERT_TRUE(b.shows("MOCAP path grew", 90)) << tail_of(b.log()) << tail_of(a.log());
    EXPECT_EQ(count_of(b.log(), "MOCAP path grew true\n"), 1) << tail_of(b.log());
    ASSERT_TRUE(b.shows("MOCAP drawn", 60)) << tail_of(b.log());

    display_connection x(b.server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    auto lit_pixels = [&] {
        int width = 0, height = 0;
        const std::vector<unsigned long> image = x.pixels(window, width, height);
        size_t lit = 0;
        for (unsigned long p : image)
            lit += (p & 0xFFFFFF) != 0 ? 1 : 0;
        return lit;
    };
    const size_t drawn = lit_pixels();
    write_text(hide_file, "hide\n");
    ASSERT_TRUE(b.shows("MOCAP hidden", 60)) << tail_of(b.log());
    const size_t hidden = lit_pixels();
    EXPECT_GT(drawn, hidden + 100) << drawn << " " << hidden;

    EXPECT_EQ(a.quit(), 0) << tail_of(a.log());
    EXPECT_EQ(b.quit(), 0) << tail_of(b.log());
    for (const std::string& text : {a.log(), b.log()}) {
        EXPECT_EQ(count_of(text, "dropped"), 0) << tail_of(text);
        EXPECT_EQ(count_of(text, "link_index"), 0) << tail_of(text);
    }
}
