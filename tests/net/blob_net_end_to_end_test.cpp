// Blob lists sent to the running program: quorvel is started under an Xvfb
// of its own with a show of one layer; the user's script makes the layer's
// module a blob module that takes blobs from the network on channel 5, and
// prints the module's blob count and first blob whenever the count moves.
// The test stands for another instance on loopback: it sends, to the
// program's link 0 (on a port the system chose), a list of two blobs, a list on another
// channel, then an empty list. The script sees 2 blobs (the first with its
// centre and size as sent), never the other channel's 3, then 0; no error
// line comes from the receiving.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"
#include "net/net_link.h"
#include "net/sock.h"

namespace {

using namespace qvk_e2e;
using bytes = std::vector<unsigned char>;


void word(bytes& b, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void real(bytes& b, float f)
{
    UINT32 w = 0;
    std::memcpy(&w, &f, 4);
    word(b, w);
}

// A list of blobs (id, centre, size, extra value) as one block's payload.
struct blob_rec {
    UINT32 id;
    float x, y, w, h;
};
bytes blob_list(const std::vector<blob_rec>& blobs)
{
    bytes b;
    if (blobs.empty()) {
        word(b, 0x42000003);
        return b;
    }
    word(b, 0x42000001);
    word(b, 0x42000000);
    word(b, 0x42000018);
    for (const blob_rec& r : blobs) {
        word(b, r.id);
        real(b, r.x);
        real(b, r.y);
        real(b, r.w);
        real(b, r.h);
        real(b, 0);
    }
    word(b, 0x42000002);
    return b;
}

// A DATA block from sender 8 with its header and checksum.
bytes block(const bytes& payload, UINT32 channel_word, UINT32 id)
{
    bytes b(32, 0);
    auto be = [&](size_t at, UINT32 v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    };
    be(0, channel_word);
    be(4, 8);
    be(8, id);
    be(20, BLK_DATA);
    be(24, static_cast<UINT32>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    const UINT32 sum = net_blk_checksum(b.data(), static_cast<INT64>(b.size()));
    std::memcpy(b.data() + 28, &sum, 4);
    return b;
}

// Error lines of the log that hold `what`.
int error_lines_with(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find("!!! ERR"); at != std::string::npos; at = text.find("!!! ERR", at + 1)) {
        const std::string line = text.substr(at, text.find('\n', at) - at);
        n += line.find(what) != std::string::npos ? 1 : 0;
    }
    return n;
}

UINT32 loopback()
{
    const unsigned char lo[4] = {127, 0, 0, 1};
    UINT32 ip;
    std::memcpy(&ip, lo, 4);
    return ip;
}

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
}

const char* const script =
    "if not E2E then E2E = {} end\n"
    "if not E2E.layer then\n"
    "  local group = qvk.obj.get_from_top_by_class_no_error(\"layers\")\n"
    "  if group then\n"
    "    E2E.layer = qvk.obj.get_branchs_by_class(group, \"layer\")[1]\n"
    "    if E2E.layer then param.set(E2E.layer, \"bdd\", \"bdd_blob\") end\n"
    "  end\n"
    "elseif not E2E.m then\n"
    "  E2E.m = qvk.obj.get_down_by_class_no_error(E2E.layer, \"bdd_blob\")\n"
    "  if E2E.m then\n"
    "    param.set(E2E.m, \"net_channel\", 5)\n"
    "    param.set(E2E.m, \"net_received\", true)\n"
    "    qvk.print(\"E2E ready\")\n"
    "  end\n"
    "else\n"
    "  local n = param.get(E2E.m, \"blob_nb\")\n"
    "  if n ~= E2E.n then\n"
    "    E2E.n = n\n"
    "    qvk.print(\"E2E blobs \" .. tostring(n))\n"
    "    if n > 0 then\n"
    "      local id, x, y, sx, sy = qvk.bdd.get_blob_id_xy_sxy(E2E.m, 1)\n"
    "      qvk.print(string.format(\"E2E first %d %.3f %.3f %.3f %.3f\", id, x, y, sx, sy))\n"
    "    end\n"
    "  end\n"
    "end\n";

}  // namespace

TEST(BlobNetEndToEnd, BlobListsFromAnotherInstanceReachTheModule)
{
    QVK_E2E_OPEN(server, folder);
    write_show(folder.user());
    folder.set_script(script);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E ready", 90)) << tail_of(read_text(log));
    std::string text = read_text(log);
    const UINT16 port = (UINT16)udp_port_in_log(text);
    ASSERT_NE(port, 0) << tail_of(text);

    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, port, 1), 0);
    UINT32 id = 1;
    // Sends until the log shows `what` (the blocks may come before the link
    // reads, or be lost, or be taken by another program started later on the
    // same port while it runs: each try sends them again).
    auto send_until = [&](const std::vector<std::pair<bytes, UINT32>>& blocks, const std::string& what) {
        const auto t0 = clock_type::now();
        while (quorvel.running() && seconds_since(t0) < 60) {
            for (const auto& [payload, channel] : blocks) {
                const bytes b = block(payload, channel, id++);
                sender.sendto(loopback(), b.data(), static_cast<INT32>(b.size()));
            }
            sleep_ms(200);
            text = read_text(log);
            if (text.find(what) != std::string::npos)
                return true;
        }
        return false;
    };
    const bytes two = blob_list({{5, 0.5f, 0.5f, 0.2f, 0.1f}, {6, 0.25f, 0.75f, 0.1f, 0.1f}});
    const bytes three = blob_list({{1, 0, 0, 1, 1}, {2, 0, 0, 1, 1}, {3, 0, 0, 1, 1}});
    // Sub-channel 2, channel 5; then channel 6 alongside.
    EXPECT_TRUE(send_until({{two, 0x20005}}, "E2E blobs 2\n")) << tail_of(text);
    EXPECT_NE(text.find("E2E first 5 0.500 0.500 0.200 0.100"), std::string::npos) << tail_of(text);
    EXPECT_TRUE(send_until({{three, 0x20006}, {blob_list({}), 0x20005}}, "E2E blobs 0\n")) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    text = read_text(log);
    EXPECT_EQ(count_of(text, "E2E blobs 3"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E blobs 5"), 0) << tail_of(text);
    for (const char* line : {"c_net_data_receiver", "net code", "link_index", "bdd_blob", "c_bdd_multiple::"})
        EXPECT_EQ(error_lines_with(text, line), 0) << line << "\n" << tail_of(text);
}
