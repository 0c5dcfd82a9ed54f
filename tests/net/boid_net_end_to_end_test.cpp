// Two running programs on loopback, each with its own Xvfb, folder, host id
// and UDP port (chosen by the system). The first one's boid module keeps 32
// of its 64 boids alive and sends them (net_send); its script counts the
// births through poid.hook_do_create. The second one's boid module receives
// them (net_received), draws them and feeds them into the motion-capture
// module of channel 2 (mocap_feed), which a box layer follows (mocap_channel
// 2, mocap_node 1): the receiver's nb_current reads 32, its window shows
// the flock, and the followed node moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    c_sock pa_sock, pb_sock;
    ASSERT_EQ(pa_sock.open_broadcast(0, 0, 1), 0);
    ASSERT_EQ(pb_sock.open_broadcast(0, 0, 1), 0);
    const std::string pa = std::to_string(pa_sock.port());
    const std::string pb = std::to_string(pb_sock.port());
    pa_sock.close();
    pb_sock.close();
    a.write_show(21, pa, pb, {layer_bodies[0]}, std::string(net_peer_finder()) + sender_script);
    b.write_show(22, pb, pa, layer_bodies, std::string(net_peer_finder()) + receiver_script);
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(b.shows("UDP socket created on port " + pb, 60)) << tail_of(b.log());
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
