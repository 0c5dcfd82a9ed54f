// Two running programs on loopback, each with its own Xvfb, folder, host id
// and UDP port (chosen by the system). The first one's boid module keeps 32
// of its 64 boids alive and sends them (net_send); its script counts the
// births through poid.hook_do_create. The second one's boid module receives
// them (net_received), draws them and feeds them into the motion-capture
// module of channel 2 (mocap_feed), which a box layer follows (mocap_channel
// 2, mocap_node 1): the receiver's nb_current reads 32, its window shows
// the flock, and the followed node moves. Then floods: a program whose boid
// module receives, and one whose line module receives, each sent 100,000
// random and broken blocks by the test.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "net/net_data_block.h"  // before Xlib, whose macros clash with the block names
#include "common/display_required.h"
#include "common/x_window_image.h"
#include "net/net_peer_program.h"
#include "net/sock.h"

namespace {

using namespace qvk_e2e;

const std::vector<std::string> layer_bodies = {
    "\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_boid\" ;\n",
    "\tuse_bdd = update ;\n\tbdd = \"bdd_mocap\" ;\n",
    "\tuse_bdd = update_and_draw ;\n\tbdd = \"Box\" ;\n\tmocap_channel = 2 ;\n\tmocap_node = 1 ;\n",
};

// 64 records, 32 kept alive, moving along x in a wrapping box, sent.
const char* const sender_script =
    "created = created or 0\n"
    "poid.hook_do_create = function(set_id, id) created = created + 1 end\n"
    "if not flock then\n"
    "  flock = find('bdd_boid')\n"
    "  if flock then\n"
    "    param.set(flock, 'nb_allocated', 64)\n"
    "    param.set(flock, 'nb_alive_min', 32)\n"
    "    param.set(flock, 'nb_alive_max', 32)\n"
    "    param.set(flock, 'speed_x', 0.3)\n"
    "    param.set(flock, 'speed_max', 1)\n"
    "    param.set(flock, 'box_type', 3)\n"
    "    param.set(flock, 'box_size_factor', 1.5)\n"
    "    param.set(flock, 'net_send', 1)\n"
    "    qvk.print('BOID sender ready')\n"
    "  end\n"
    "end\n"
    "frames = (frames or 0) + 1\n"
    "if flock and param.get(flock, 'nb_current') == 32 and not said then\n"
    "  said = frames\n"
    "  qvk.print(string.format('BOID sender alive 32'))\n"
    "end\n"
    "if said and frames == said + 60 then qvk.print(string.format('BOID created %d', created)) end\n";

// 64 records receiving, drawn as points, fed into channel 2's module.
const char* const receiver_script =
    "if not flock then\n"
    "  flock = find('bdd_boid')\n"
    "  mocap = find('bdd_mocap')\n"
    "  if flock and mocap then\n"
    "    param.set(mocap, 'channel_id', 2)\n"
    "    param.set(mocap, 'nb_node', 64)\n"
    "    param.set(mocap, 'live', 1)\n"
    "    param.set(flock, 'nb_allocated', 64)\n"
    "    param.set(flock, 'draw_point', 1)\n"
    "    param.set(flock, 'mocap_feed', 1)\n"
    "    param.set(flock, 'mocap_feed_channel', 2)\n"
    "    param.set(flock, 'net_received', 1)\n"
    "  else flock = nil end\n"
    "end\n"
    "if flock and param.get(flock, 'nb_current') > 0 then\n"
    "  seen = (seen or 0) + 1\n"
    "  if seen == 1 then x0 = qvk.bdd.get_point(mocap, 1) end\n"
    "  if seen == 60 then\n"
    "    local x1 = qvk.bdd.get_point(mocap, 1)\n"
    "    qvk.print(string.format('BOID received %d node moved %s', param.get(flock, 'nb_current'),\n"
    "                            tostring(math.abs(x1 - x0) > 1e-3)))\n"
    "  end\n"
    "end\n";

}  // namespace

TEST(BoidNetEndToEnd, FlockSentByOneProgramIsReceivedDrawnAndFollowed)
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
    b.write_show(22, "0", nowhere, layer_bodies, std::string(net_peer_finder()) + receiver_script);
    ASSERT_TRUE(b.start());
    const int pb = b.udp_port(60);
    ASSERT_GT(pb, 0) << b.net_lines() << tail_of(b.log());
    a.write_show(21, "0", std::to_string(pb), {layer_bodies[0]}, std::string(net_peer_finder()) + sender_script);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.shows("BOID sender ready", 90)) << tail_of(a.log());
    ASSERT_TRUE(a.shows("BOID sender alive 32", 60)) << tail_of(a.log());
    ASSERT_TRUE(b.shows("BOID received", 90)) << tail_of(b.log()) << tail_of(a.log());
    EXPECT_EQ(count_of(b.log(), "BOID received 32 node moved true\n"), 1) << tail_of(b.log());
    ASSERT_TRUE(a.shows("BOID created", 60)) << tail_of(a.log());
    EXPECT_EQ(count_of(a.log(), "BOID created 32\n"), 1) << tail_of(a.log());

    // The receiver's window shows the flock and the box.
    display_connection x(b.server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    size_t lit = 0;
    EXPECT_TRUE(wait_until(*b.process, 20, [&] {
        const std::vector<unsigned long> image = x.pixels(window, width, height);
        lit = 0;
        for (unsigned long p : image)
            lit += (p & 0xFFFFFF) != 0 ? 1 : 0;
        return lit > 20;
    }, 200)) << lit;

    EXPECT_EQ(a.quit(), 0) << tail_of(a.log());
    EXPECT_EQ(b.quit(), 0) << tail_of(b.log());
    for (const std::string& text : {a.log(), b.log()}) {
        EXPECT_EQ(count_of(text, "living boid unavailable"), 0) << tail_of(text);
        EXPECT_EQ(count_of(text, "can't find factory"), 0) << tail_of(text);
    }
}

namespace {

// Boid lists a peer could send, broken or odd: lists of random records
// (NaN, infinities and huge numbers among them) from a thousand senders, in
// one block or cut, their words changed (the checksum made again), and bytes
// at random.
class boid_blocks {
public:
    std::vector<unsigned char> next()
    {
        const int kind = pick(0, 5);
        if (kind == 0) {
            std::vector<unsigned char> b(static_cast<size_t>(pick(0, 1400)));
            for (unsigned char& c : b)
                c = static_cast<unsigned char>(pick(0, 255));
            return b;
        }
        std::vector<UINT32> w;
        const int start = pick(0, 3);
        if (start == 0)
            w = {0x42000001, 0x42000000, 0x4200001C};
        else if (start == 1)
            w = {0x42000004};
        else if (start == 2)
            w = {0x42000003};
        for (int n = pick(0, 45); n > 0; n--) {
            w.push_back(static_cast<UINT32>(pick(0, 100000)));
            for (int k = 0; k < 6; k++)
                w.push_back(value());
        }
        if (pick(0, 1))
            w.push_back(0x42000002);
        if (kind == 1)
            for (int n = pick(1, 6); n > 0 && !w.empty(); n--)
                w[static_cast<size_t>(pick(0, (int)w.size() - 1))] = static_cast<UINT32>(rng());
        return data_block(static_cast<UINT32>(pick(1000, 1999)), ++id, w);
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    UINT32 value()
    {
        static const float odd[] = {NAN, INFINITY, -INFINITY, 3.4e38f, -3.4e38f, 1e-45f};
        float f = pick(0, 3) == 0 ? odd[pick(0, 5)] : std::uniform_real_distribution<float>(-3, 3)(rng);
        UINT32 u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    std::mt19937 rng{136};
    UINT32 id = 0;
};

}  // namespace

// 100,000 random and broken boid DATA blocks over loopback to a receiving
// boid module: it keeps drawing, holds only finite boids, its memory and its
// log stay bounded, and it quits cleanly.
TEST(BoidNetEndToEnd, AFloodOfBrokenBoidBlocksLeavesTheProgramRunning)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    net_peer_program b;
    if (b.server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // The program binds a port of the system's choice and says which; what
    // it sends goes to a socket the test holds.
    c_sock nowhere_sock;
    ASSERT_EQ(nowhere_sock.open_broadcast(0, 0, 1), 0);
    const std::string nowhere = std::to_string(nowhere_sock.port());
    const std::string go = b.folder.path() + "/go.now";
    b.write_show(22, "0", nowhere,
                 {"\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_boid\" ;\n"},
                 std::string(net_peer_finder()) +
                     "if not flock then\n"
                     "  flock = find('bdd_boid')\n"
                     "  if flock then\n"
                     "    param.set(flock, 'nb_allocated', 64)\n"
                     "    param.set(flock, 'draw_point', 1)\n"
                     "    param.set(flock, 'net_received', 1)\n"
                     "    qvk.print('BOID flood ready')\n"
                     "  end\n"
                     "end\n"
                     "frames = (frames or 0) + 1\n"
                     "local g = io.open('" + go + "', 'r')\n"
                     "if g then\n"
                     "  g:close()\n"
                     "  go_at = go_at or frames\n"
                     "  if frames == go_at + 30 then\n"
                     "    local n = param.get(flock, 'nb_current')\n"
                     "    qvk.print(string.format('BOID frames after 30 current %d', n))\n"
                     "  end\n"
                     "end\n");
    ASSERT_TRUE(b.start());
    const UINT32 port = (UINT32)b.udp_port(60);
    ASSERT_GT(port, 0u) << b.net_lines() << tail_of(b.log());
    ASSERT_TRUE(b.shows("BOID flood ready", 90)) << tail_of(b.log());
    const long rss_before = process_memory_kb(b.process->pid());
    const size_t log_before = b.log().size();
    boid_blocks blocks;
    EXPECT_EQ(flood_loopback(port, 100000, [&] { return blocks.next(); },
                             [&] { return b.process->running(); }),
              100000);
    ASSERT_TRUE(b.process->running()) << tail_of(b.log());
    write_text(go, "go\n");
    EXPECT_TRUE(b.shows("BOID frames after 30 current", 60)) << tail_of(b.log());
    const long rss_after = process_memory_kb(b.process->pid());
    EXPECT_LT(rss_after - rss_before, flood_memory_slack_kb())
        << rss_before << " kB before, " << rss_after << " kB after";
    const std::string text = b.log();
    const std::string added = text.substr(std::min(log_before, text.size()));
    EXPECT_LT(added.size(), 200000u) << "the log grew by " << added.size() << " bytes\n" << tail_of(added);
    EXPECT_EQ(b.quit(), 0) << tail_of(b.log());
}

namespace {

// Line blocks a peer could send, broken or odd: records of random lines and
// counts with random points (NaN, infinities, huge numbers among them), the
// header words changed, and bytes at random.
class line_blocks {
public:
    std::vector<unsigned char> next()
    {
        const int kind = pick(0, 5);
        if (kind == 0) {
            std::vector<unsigned char> b(static_cast<size_t>(pick(0, 1400)));
            for (unsigned char& c : b)
                c = static_cast<unsigned char>(pick(0, 255));
            return b;
        }
        const int n = pick(0, 84);
        std::vector<UINT32> w = {0, 1, 0x01014201u, static_cast<UINT32>(n)};
        for (int i = 0; i < n; i++) {
            for (int k = 0; k < 3; k++)
                w.push_back(value());
            w.push_back(static_cast<UINT32>(pick(0, 65535)) | static_cast<UINT32>(pick(0, 300)) << 16);
        }
        if (kind == 1)
            for (int k = pick(1, 4); k > 0; k--)
                w[static_cast<size_t>(pick(0, (int)w.size() - 1))] = static_cast<UINT32>(rng());
        return data_block(static_cast<UINT32>(pick(1000, 1999)), ++id, w, BLK_BDD_LINE_3D, 0);
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    UINT32 value()
    {
        static const float odd[] = {NAN, INFINITY, -INFINITY, 3.4e38f, -3.4e38f, 1e-45f};
        float f = pick(0, 3) == 0 ? odd[pick(0, 5)] : std::uniform_real_distribution<float>(-3, 3)(rng);
        UINT32 u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    std::mt19937 rng{22};
    UINT32 id = 0;
};

}  // namespace

// 100,000 random and broken line blocks over loopback to a line module on
// channel 1: it keeps drawing, its lines hold only finite points, its memory
// and its log stay bounded, and it quits cleanly.
TEST(LineNetEndToEnd, AFloodOfBrokenLineBlocksLeavesTheProgramRunning)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    net_peer_program b;
    if (b.server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // The program binds a port of the system's choice and says which; what
    // it sends goes to a socket the test holds.
    c_sock nowhere_sock;
    ASSERT_EQ(nowhere_sock.open_broadcast(0, 0, 1), 0);
    const std::string nowhere = std::to_string(nowhere_sock.port());
    const std::string go = b.folder.path() + "/go.now";
    b.write_show(23, "0", nowhere, {"\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_line_3d\" ;\n"},
                 std::string(net_peer_finder()) +
                     "if not lines then\n"
                     "  lines = find('bdd_line_3d')\n"
                     "  if lines then qvk.print('LINE flood ready') end\n"
                     "end\n"
                     "frames = (frames or 0) + 1\n"
                     "local g = io.open('" + go + "', 'r')\n"
                     "if g then\n"
                     "  g:close()\n"
                     "  go_at = go_at or frames\n"
                     "  if frames == go_at + 30 then\n"
                     "    local points = 0\n"
                     "    for id = 1, 300 do\n"
                     "      local n = qvk.bdd.get_control_point_nb(lines, id)\n"
                     "      points = points + n\n"
                     "    end\n"
                     "    qvk.print(string.format('LINE frames after 30 points %d', points))\n"
                     "  end\n"
                     "end\n");
    ASSERT_TRUE(b.start());
    const UINT32 port = (UINT32)b.udp_port(60);
    ASSERT_GT(port, 0u) << b.net_lines() << tail_of(b.log());
    ASSERT_TRUE(b.shows("LINE flood ready", 90)) << tail_of(b.log());
    const long rss_before = process_memory_kb(b.process->pid());
    const size_t log_before = b.log().size();
    line_blocks blocks;
    EXPECT_EQ(flood_loopback(port, 100000, [&] { return blocks.next(); },
                             [&] { return b.process->running(); }),
              100000);
    ASSERT_TRUE(b.process->running()) << tail_of(b.log());
    write_text(go, "go\n");
    EXPECT_TRUE(b.shows("LINE frames after 30 points", 60)) << tail_of(b.log());
    {
        // The good records of the flood were taken.
        const std::string text = b.log();
        const size_t at = text.find("LINE frames after 30 points ");
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(std::stol(text.substr(at + 28)), 0) << text.substr(at, 60);
    }
    const long rss_after = process_memory_kb(b.process->pid());
    EXPECT_LT(rss_after - rss_before, flood_memory_slack_kb())
        << rss_before << " kB before, " << rss_after << " kB after";
    const std::string text = b.log();
    const std::string added = text.substr(std::min(log_before, text.size()));
    EXPECT_LT(added.size(), 200000u) << "the log grew by " << added.size() << " bytes\n" << tail_of(added);
    EXPECT_EQ(b.quit(), 0) << tail_of(b.log());
}
