// Lines shared between two running programs on loopback: each program has
// its own Xvfb, folder, host id and UDP port (chosen by the system), and
// the first sends to the second's port. The first one's script pushes points into its
// line module with "net_send" on; the second one's line module on the same
// channel holds them (its script reads the count and the block counter) and
// draws them in its window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "net/net_peer_program.h"
#include "net/sock.h"

namespace {

using namespace qvk_e2e;

// The one layer of each program.
const std::string line_layer = "\tuse_bdd = update_and_draw ;\n\tbdd = \"Lines 3d\" ;\n";

// The sender: a circle of radius 0.5 pushed point by point into line 1,
// kept under a length of 3, with the module's network output on.
const char* const sender_script =
    "local m = qvk.obj.get_from_top_by_class('bdd_line_3d')\n"
    "if m == nil then return end\n"
    "if not SET then SET = true param.set(m, 'net_send', true) qvk.print('LINE sender ready') end\n"
    "N = (N or 0) + 1\n"
    "local t = N * 0.1\n"
    "qvk.bdd.push_control_point_back_len_max(m, 1, 0.5 * math.cos(t), 0.5 * math.sin(t), 0, 3)\n";

// The receiver: says once that line 1 holds points from the network.
const char* const receiver_script =
    "local m = qvk.obj.get_from_top_by_class('bdd_line_3d')\n"
    "if m == nil then return end\n"
    "local n = qvk.bdd.get_control_point_nb(m, 1)\n"
    "if n >= 10 and not SAID then\n"
    "  SAID = true\n"
    "  qvk.print(string.format('LINE held %s blocks %s', tostring(n >= 10), tostring(param.get(m, 'blk_nb_in') > 0)))\n"
    "end\n"
    "if SAID then F = (F or 0) + 1 end\n"
    "if F == 30 then qvk.print('LINE drawn') end\n"
    "if HIDE and not HIDDEN then HIDDEN = 0 param.set(m, 'draw_point', false) param.set(m, 'draw_curve', false) end\n"
    "if HIDDEN then HIDDEN = HIDDEN + 1 if HIDDEN == 30 then qvk.print('LINE hidden') end end\n"
    "local hide_file = io.open(HIDE_FILE, 'r')\n"
    "if hide_file then hide_file:close() HIDE = true end\n";

}  // namespace

TEST(Line3dNetEndToEnd, PointsPushedInOneProgramAreHeldAndDrawnByAnother)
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
    b.write_show(12, "0", nowhere, {line_layer}, "HIDE_FILE = \"" + hide_file + "\"\n" + receiver_script);
    ASSERT_TRUE(b.start());
    const int pb = b.udp_port(60);
    ASSERT_GT(pb, 0) << b.net_lines() << tail_of(b.log());
    a.write_show(11, "0", std::to_string(pb), {line_layer}, sender_script);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.shows("LINE sender ready", 90)) << tail_of(a.log());
    ASSERT_TRUE(b.shows("LINE held true blocks true", 90)) << tail_of(b.log()) << tail_of(a.log());
    ASSERT_TRUE(b.shows("LINE drawn", 60)) << tail_of(b.log());

    // The lit pixels of the receiver's window while it draws its lines,
    // then once its script turned their drawing off.
    display_connection x(b.server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    auto lit_pixels = [&] {
        int width = 0, height = 0;
        const std::vector<unsigned long> image = x.pixels(window, width, height);
        size_t lit = 0;
        for (unsigned long p : image)
            lit += p != 0 ? 1 : 0;
        return lit;
    };
    const size_t drawn = lit_pixels();
    write_text(hide_file, "hide\n");
    ASSERT_TRUE(b.shows("LINE hidden", 60)) << tail_of(b.log());
    const size_t hidden = lit_pixels();
    EXPECT_GT(drawn, hidden + 100) << drawn << " " << hidden;

    EXPECT_EQ(a.quit(), 0) << tail_of(a.log());
    EXPECT_EQ(b.quit(), 0) << tail_of(b.log());
    for (const std::string& text : {a.log(), b.log()}) {
        EXPECT_EQ(count_of(text, "BLK_LINE_3D"), 0) << tail_of(text);
        EXPECT_EQ(count_of(text, "link_index"), 0) << tail_of(text);
    }
}
