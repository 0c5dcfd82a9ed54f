// Images sent to the running program: quorvel is started under an Xvfb of
// its own; its link 0 listens on a port the system chose. The test sends an
// image in two IMAGE blocks (the second compressed) to slot 5 of the
// program's 2D bank, and one damaged block, over loopback. A user script
// reads the hub's image counters every frame and prints them: the image is
// counted as received (the bank took it) and the damaged block as refused,
// with its line in the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"
#include "image/img_net.h"
#include "net/net_link.h"
#include "net/sock.h"

namespace {

using namespace qvk_e2e;
using bytes = std::vector<unsigned char>;


void le32(bytes& b, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void le16(bytes& b, INT32 v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void word(bytes& b, UINT8 opcode)
{
    b.insert(b.end(), {1, 0x42, opcode, 1});
}
void rows(bytes& b, INT32 y, INT32 n, INT32 width, UINT8 value)
{
    word(b, IMG_OP_ROWS);
    le16(b, 0);
    le16(b, y);
    le16(b, width);
    le16(b, n);
    b.insert(b.end(), static_cast<size_t>(n) * width * 4, value);
}

// A header block of type IMAGE around the payload, with its checksum.
bytes block(const bytes& payload, UINT32 id)
{
    bytes b(32, 0);
    auto be = [&](size_t at, UINT32 v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    };
    be(4, 8);  // sender_id
    be(8, id);
    be(20, BLK_IMAGE);
    be(24, static_cast<UINT32>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    const UINT32 sum = net_blk_checksum(b.data(), static_cast<INT64>(b.size()));
    std::memcpy(b.data() + 28, &sum, 4);
    return b;
}

// The script printed a received count and a refused count above 0.
bool counted(const std::string& text)
{
    const std::string mark = "E2E IMG received ";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        int received = 0, refused = 0;
        if (std::sscanf(text.c_str() + at + mark.size(), "%d refused %d", &received, &refused) == 2 &&
            received > 0 && refused > 0)
            return true;
    }
    return false;
}

UINT32 loopback()
{
    const unsigned char lo[4] = {127, 0, 0, 1};
    UINT32 ip;
    std::memcpy(&ip, lo, 4);
    return ip;
}

}  // namespace

TEST(NetImageEndToEnd, ImageBlocksLandInTheProgramsBank)
{
    QVK_E2E_OPEN(server, folder);
    const std::string trigger = folder.path() + "/quit.now";
    folder.set_script("if not E2E then\n"
                      "  E2E = { hub = qvk.obj.get_from_top_by_class(\"net\") }\n"
                      "end\n"
                      "local n = param.get(E2E.hub, \"img_received_nb\")\n"
                      "local e = param.get(E2E.hub, \"img_err_nb\")\n"
                      "if n ~= E2E.n or e ~= E2E.e then\n"
                      "  E2E.n = n\n"
                      "  E2E.e = e\n"
                      "  qvk.print(\"E2E IMG received \" .. tostring(n) .. \" refused \" .. tostring(e))\n"
                      "end\n"
                      "local f = io.open(\"" + trigger + "\", \"r\")\n"
                      "if f then f:close() qvk.os.exit(false, false) end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    std::string text;
    wait_until(quorvel, 60, [&] {
        text = read_text(log);
        return udp_port_in_log(text) != 0;
    });
    const UINT16 port = (UINT16)udp_port_in_log(text);
    ASSERT_NE(port, 0) << text;

    // A 32 x 32 RGBA image for slot 5: 20 rows, then 12 rows compressed.
    bytes first;
    le32(first, 0);
    word(first, IMG_OP_DEFINE);
    le32(first, 5);
    le16(first, 32);
    le16(first, 32);
    le32(first, 19);  // RGBA Int8
    rows(first, 0, 20, 32, 0x40);
    word(first, IMG_OP_END_BLOCK);
    bytes stream;
    word(stream, IMG_OP_SELECT);
    le32(stream, 5);
    rows(stream, 20, 12, 32, 0x80);
    word(stream, IMG_OP_END_IMAGE);
    std::vector<UINT8> packed(stream.size() + 32);
    const INT32 size = blk_img_compress(stream.data(), static_cast<INT32>(stream.size()), packed.data());
    ASSERT_GT(size, 0);
    bytes second;
    le32(second, static_cast<UINT32>(stream.size()));
    second.insert(second.end(), packed.begin(), packed.begin() + size);
    // A rows record that claims more rows than its block holds.
    bytes damaged;
    le32(damaged, 0);
    word(damaged, IMG_OP_SELECT);
    le32(damaged, 5);
    rows(damaged, 0, 2, 32, 0);
    damaged.resize(damaged.size() - 100);

    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, port, 1), 0);
    const auto t0 = clock_type::now();
    UINT32 id = 1;
    bool done = false;
    while (quorvel.running() && seconds_since(t0) < 60 && !done) {
        for (const bytes* payload : {&first, &second, &damaged}) {
            const bytes b = block(*payload, id++);
            sender.sendto(loopback(), b.data(), static_cast<INT32>(b.size()));
        }
        sleep_ms(200);
        text = read_text(log);
        done = counted(text) &&
               text.find("BLK_IMG rows record of 2 rows of 32 pixels does not fit the block") != std::string::npos;
    }
    EXPECT_TRUE(done) << text;
    EXPECT_EQ(text.find("BLK_IMG image id 5 refused"), std::string::npos);

    write_text(trigger, "quit\n");
    ASSERT_TRUE(quorvel.wait(20)) << "did not end after the quit\n" << read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0);
}
