// The running program receives blocks: quorvel is started under an Xvfb of
// its own on a copy of the shipped start folder; its network link 0 listens
// on a port the system chose. The test sends a HELLO block, an OSC message and
// a block with a bad checksum over loopback and reads the program's log: the
// HELLO is taken and logged, the bad block refused with its line. A user
// script then quits the program, whose teardown stops the link.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"
#include "net/net_link.h"
#include "net/osc.h"
#include "net/sock.h"

namespace {

using namespace qvk_e2e;


void put32(std::vector<unsigned char>& b, size_t at, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(v >> (24 - 8 * i));
}

// A header block as another instance writes it, with its checksum.
std::vector<unsigned char> block(UINT32 type, const std::string& text)
{
    std::vector<unsigned char> b(32 + text.size() + 1, 0);
    put32(b, 4, 7);  // sender_id
    put32(b, 8, 1);  // blk_id
    put32(b, 20, type);
    put32(b, 24, (UINT32)text.size() + 1);
    memcpy(b.data() + 32, text.c_str(), text.size() + 1);
    UINT32 sum = net_blk_checksum(b.data(), (INT64)b.size());
    memcpy(b.data() + 28, &sum, 4);
    return b;
}

UINT32 loopback()
{
    const unsigned char lo[4] = {127, 0, 0, 1};
    UINT32 ip;
    memcpy(&ip, lo, 4);
    return ip;
}

} // namespace

TEST(NetEndToEnd, TheProgramTakesBlocksSentToItsLink)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string start = folder.start();
    // The start-up script's hook waits for the test's word, then quits.
    const std::string user = folder.user();
    const std::string trigger = folder.path() + "/quit.now";
    set_main_script(user, "quit.lua", quit_on_file_script(trigger));
    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());

    // The link is up once its socket is made and its receiving thread has
    // said it started (that line may follow the socket's).
    std::string text;
    wait_until(quorvel, 60, [&] {
        text = read_text(log);
        return udp_port_in_log(text) != 0 && text.find("THREAD Net receive_broadcast started") != std::string::npos;
    });
    const UINT16 port = (UINT16)udp_port_in_log(text);
    ASSERT_NE(port, 0) << text;
    EXPECT_NE(text.find("THREAD Net receive_broadcast started"), std::string::npos);

    // HELLO with a text of this run, an OSC message and a damaged block, sent
    // until the program has logged the HELLO (another program started later
    // on the same port may take packets while it runs).
    const std::string hello_text = "e2e " + std::to_string(getpid());
    // Both about a datagram long, so that the checksum runs over long rows
    // of bytes; the damage is in the middle.
    const std::vector<unsigned char> hello = block(BLK_HELLO, hello_text + " " + std::string(1400, 'x'));
    std::vector<unsigned char> damaged = block(BLK_DATA, "damaged " + std::string(1400, 'd'));
    damaged[734] ^= 0x20;
    char osc[64];
    OutboundPacketStream message(osc, sizeof osc);
    message.BeginMessage("/qvk/e2e").AddInt32(1).EndMessage();
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, port, 1), 0);
    const std::string seen = "BLK Hello from sender_id 7 : " + hello_text;
    const auto t0 = clock_type::now();
    while (quorvel.running() && seconds_since(t0) < 60) {
        sender.sendto(loopback(), hello.data(), (INT32)hello.size());
        sender.sendto(loopback(), osc, (INT32)message.Size());
        sender.sendto(loopback(), damaged.data(), (INT32)damaged.size());
        sleep_ms(200);
        text = read_text(log);
        if (text.find(seen) != std::string::npos &&
            text.find("NET(0) BLK IN Invalid because checksum is bad.") != std::string::npos)
            break;
    }
    EXPECT_NE(text.find(seen), std::string::npos) << text;
    EXPECT_NE(text.find("!!! ERR-> NET(0) BLK IN Invalid because checksum is bad."), std::string::npos);
    // The OSC message is kept for its receivers, without a refusal line.
    EXPECT_EQ(text.find("OSC received message"), std::string::npos);

    write_text(trigger, "quit\n");
    ASSERT_TRUE(quorvel.wait(20)) << "did not end after the quit\n" << read_text(log);
    EXPECT_EQ(quorvel.exit_code(), 0);
    text = read_text(log);
    // The teardown stopped the link's thread.
    EXPECT_NE(text.find("Exit on broadcast net reception."), std::string::npos) << text;
}
