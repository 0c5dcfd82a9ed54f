// The network hub and its links as tree objects: their tables, the link's
// start (destination, shared socket, failure), loop-back and stop (a
// calling link's when its peer hangs up, the object's restart), the
// block store, the dispatcher by type, the "/qvk/lua" OSC road and the OSC
// output store, which a liblo oscdump receives at the frame end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "base/clock.h"
#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "common/address_space_cap.h"
#include "common/case_folder.h"
#include "common/free_port.h"
#include "files/dir.h"
#include "files/temp_folder.h"
#include "net/midi_store.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_link.h"
#include "net/net_osc_out.h"
#include "net/net_peer_errors.h"
#include "net/net_settings.h"
#include "net/osc.h"
#include "net/osc_print.h"
#include "net/sock.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "platform/event.h"

namespace {

using bytes = std::vector<unsigned char>;

void put32(bytes& b, size_t at, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(v >> (24 - 8 * i));
}

// A header block as a peer with that sender id writes it.
bytes block(UINT32 channel, UINT32 sender, UINT32 type, const std::string& data)
{
    static UINT32 id = 0;
    bytes b(32 + data.size(), 0);
    put32(b, 0, channel);
    put32(b, 4, sender);
    put32(b, 8, ++id);
    put32(b, 20, type);
    put32(b, 24, (UINT32)data.size());
    memcpy(b.data() + 32, data.data(), data.size());
    UINT32 sum = net_blk_checksum(b.data(), (INT64)b.size());
    memcpy(b.data() + 28, &sum, 4);
    return b;
}

bytes osc_message(const char* address, const char* text, bool as_int = false)
{
    char buffer[512];
    OutboundPacketStream s(buffer, sizeof buffer);
    s.BeginMessage(address);
    if (as_int)
        s.AddInt32(7);
    else if (text)
        s.AddString(text);
    s.EndMessage();
    return bytes(buffer, buffer + s.Size());
}

// What the hub's scripts would have received.
std::vector<std::pair<std::string, std::string>> scripts;
bool record_script(C_PCHAR text, C_PCHAR name, C_PCHAR)
{
    scripts.emplace_back(text, name);
    return true;
}
std::vector<std::string> grid_calls;
bool grid_push(INT32 slot)
{
    grid_calls.push_back("push " + std::to_string(slot));
    return true;
}
bool grid_set(INT32 slot, INT32 row, INT32 col, C_PCHAR text, bool is_text)
{
    if (slot == 6)
        return false;  // an empty slot
    grid_calls.push_back("set " + std::to_string(slot) + " " + std::to_string(row) + " " + std::to_string(col) + " " +
                         text + (is_text ? " text" : ""));
    return true;
}

class NetHub : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        hub = new c_net();
        hub->active = true;
        hub->running = true;
        hub->use_ip_as_host_id = false;
        scripts.clear();
        grid_calls.clear();
        saved_targets = g_net_targets;
        g_net_targets.lua_set_script_from = record_script;
        g_net_targets.datagrid_push = grid_push;
        g_net_targets.datagrid_set = grid_set;
        net_blk_lost_table_reset();
    }
    void TearDown() override
    {
        g_net_targets = saved_targets;
        delete hub;
        object_model_stop();
        clock_time = 0;
    }
    // Hands a packet to link i as if it had come from 127.0.0.1.
    void arrive(int i, const bytes& b) { hub->links[i]->receive(b.data(), (INT32)b.size(), "127.0.0.1"); }
    c_net_link* ready_link(int i, const char* dst = "127.0.0.1")
    {
        c_net_link* link = hub->links[i];
        link->active = true;
        link->enabled = true;
        link->dst_ip = dst;
        return link;
    }
    // Link i started as a TCP caller of `server` (listening on loopback),
    // and the peer's end of the connection it made (null when none came).
    std::unique_ptr<c_sock> call_from(int i, c_sock& server, c_net_link** caller)
    {
        *caller = ready_link(i);
        (*caller)->tcp = (*caller)->call = true;
        (*caller)->port_nb = server.port();
        if ((*caller)->start() != 0)
            return nullptr;
        return std::unique_ptr<c_sock>(server.accept());
    }
    c_net* hub = nullptr;
    net_targets saved_targets;
    // A case may enter its own folder (the hub saves from its net folder).
    files_test::cwd_keep cwd_;
};

}  // namespace

TEST_F(NetHub, TablesOfANewHubAndLink)
{
    ASSERT_EQ(c_net::get_factory()->param_data.size(), 86u);  // 85 rows and allowed_peers
    c_param* p = hub->get_param_header();
    const struct {
        int row;
        const char* name;
    } names[] = {{0, "active"}, {21, "host_id"}, {25, "Lan Host..."}, {49, "blk_size_max"}, {68, "link_base_0"},
                 {84, "link_16"}, {85, "allowed_peers"}};
    for (const auto& n : names)
        EXPECT_STREQ(p[n.row + 1].data->name.c_str(), n.name) << n.row;
    {
        // The links are the hub's children and go with it.
        print_probe probe;
        delete new c_net();
        EXPECT_FALSE(probe.has("destructing object with non empty _branch"));
    }
    c_net fresh;
    EXPECT_EQ(fresh.host_id, 2u);
    EXPECT_EQ(fresh.channel_receive_begin, 1);
    EXPECT_EQ(fresh.channel_receive_end, 128);
    EXPECT_TRUE(fresh.remote_receive);
    EXPECT_EQ(fresh.nb_blk_max, 1000);
    EXPECT_EQ(fresh.blk_size_max, 1440);
    EXPECT_FALSE(fresh.active);
    // Row 68 + k shows link k's active flag and carries the link.
    EXPECT_EQ(fresh.get_param_header()[68 + 5 + 1].value, &fresh.links[5]->active);

    ASSERT_EQ(c_net_link::get_factory()->param_data.size(), 31u);
    c_net_link* link = fresh.links[3];
    EXPECT_EQ(link->port_nb, 1600u);
    EXPECT_EQ(link->port_nb_udp_dst, 0u);
    EXPECT_EQ(link->broadcast_time_to_leave, 1);
    EXPECT_TRUE(link->tcp_no_marker);
    EXPECT_TRUE(link->disable_when_connection_failed);
    EXPECT_FALSE(link->active);
    EXPECT_FALSE(link->enabled);
    char folder[] = "/tmp/qvk_link_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/l.net_link";
    link->port_nb = 0;
    ASSERT_EQ(link->save(file.c_str()), 0);
    FILE* in = fopen(file.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char text[4096] = {};
    fread(text, 1, sizeof text - 1, in);
    fclose(in);
    link->port_nb = 1600;
    ASSERT_EQ(link->load(file.c_str()), 0);
    EXPECT_EQ(link->port_nb, 0u);
    remove(file.c_str());
    rmdir(folder);
    EXPECT_NE(std::string(text).find("port_nb = \"Use main port\""), std::string::npos) << text;
    // The inactive value 0 ("NO") is not written.
    EXPECT_EQ(std::string(text).find("port_nb_udp_dst"), std::string::npos) << text;
}

TEST_F(NetHub, DestinationOfALink)
{
    hub->host_field[0] = 192;
    hub->host_field[1] = 168;
    hub->host_field[2] = 1;
    c_net_link* link = hub->links[2];
    const struct {
        const char* dst;
        const char* address;  // null: unusable
    } cases[] = {
        {"12", "192.168.1.12"}, {"012", "192.168.1.12"},     {"007", "192.168.1.7"},
        {"1234", nullptr},      {"BroadCast", "255.255.255.255"},
        {"ALL", "255.255.255.255"}, {"any", "255.255.255.255"}, {"Local_Host", nullptr},
        {"LOCAL", "127.0.0.1"},   {"10.1.2.3", "10.1.2.3"},  {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dst);
        link->dst_ip = c.dst;
        print_probe probe;
        const UINT32 ip = link->destination_address();
        if (!c.address) {
            EXPECT_EQ(ip, 0u);
            EXPECT_TRUE(probe.has(std::string(link->destination_text) + " is not a valid ip address"));
            continue;
        }
        char out[INET_ADDRSTRLEN];
        in_addr a{};
        a.s_addr = ip;
        EXPECT_STREQ(inet_ntop(AF_INET, &a, out, sizeof out), c.address);
    }
    link->active = link->enabled = true;
    link->dst_ip = "1234";
    EXPECT_EQ(link->start(), -7);
    EXPECT_FALSE(link->running);
}

TEST_F(NetHub, StartSharedSocketAndFailure)
{
    c_net_link* base = ready_link(0);
    base->port_nb = 0;  // the base link: a port of the system's choice
    ASSERT_EQ(base->start(), 0);
    c_net_link* shared = ready_link(4);
    shared->port_nb = 0;
    print_probe probe;
    ASSERT_EQ(shared->start(), 0);
    EXPECT_TRUE(probe.has("Socket reused"));
    EXPECT_TRUE(shared->has_socket());
    shared->stop();
    EXPECT_TRUE(base->running);

    // A TCP call nobody answers: disabled afterwards.
    const UINT32 port = (UINT32)qvk_test::free_port();
    ASSERT_GT(port, 0u);
    c_net_link* caller = ready_link(6);
    caller->tcp = caller->call = true;
    caller->port_nb = port;
    EXPECT_EQ(caller->start(), -1);
    EXPECT_TRUE(probe.has("So link is now disabled (param disable_when_connection_failed control this)."));
    EXPECT_FALSE(caller->enabled);
    EXPECT_EQ(caller->start(), -1);  // disabled
}

namespace {

// The next datagram on a socket of the test's own, with its source port.
bool next_datagram(int fd, std::string* bytes, UINT16* from_port)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1)
        return false;
    char buffer[2048];
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, (sockaddr*)&from, &from_len);
    if (n < 0)
        return false;
    bytes->assign(buffer, (size_t)n);
    *from_port = ntohs(from.sin_port);
    return true;
}

}  // namespace

// A UDP link sends from the port it is bound to, so that a peer answering
// the source port reaches it; a link on port 0 shares link 0's socket, even
// one started before link 0.
TEST_F(NetHub, UdpSendsLeaveFromTheBoundPort)
{
    UINT16 peer_port = 0;
    const int peer = qvk_test::loopback_udp_socket(peer_port);
    ASSERT_GE(peer, 0);

    c_net_link* shared = ready_link(4);
    shared->port_nb = 0;
    ASSERT_EQ(shared->start(), 0);  // link 0 exists, though not started
    EXPECT_TRUE(shared->running);

    c_net_link* base = ready_link(0);
    base->port_nb = 0;
    base->port_nb_udp_dst = peer_port;
    base->udp_send_only = true;
    ASSERT_EQ(base->start(), 0);
    const UINT16 bound = base->receive_port();
    ASSERT_NE(bound, 0);

    const struct {
        c_net_link* link;
        const char* bytes;
    } rows[] = {{base, "from the base"}, {shared, "through the base's socket"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        ASSERT_EQ(row.link->send_raw(row.bytes, (INT32)strlen(row.bytes)), (INT32)strlen(row.bytes));
        std::string got;
        UINT16 from_port = 0;
        ASSERT_TRUE(next_datagram(peer, &got, &from_port));
        EXPECT_EQ(got, row.bytes);
        EXPECT_EQ(from_port, bound);
    }
    shared->stop();
    base->stop();
    close(peer);
}

// The largest datagram goes; one byte more is refused, said and counted as
// an output error, and a header block refused for its size still takes its
// number. The hub's verbose_out names every send.
TEST_F(NetHub, OversizedSendsAreCountedAsOutputErrors)
{
    c_net_link* base = ready_link(0);
    base->port_nb = 0;
    ASSERT_EQ(base->start(), 0);
    c_net_link* link = ready_link(1);
    link->port_nb = 0;  // to link 0's own port, through its socket
    ASSERT_EQ(link->start(), 0);
    hub->verbose_out = true;
    const INT32 errors = hub->blk_nb_out_error;
    std::vector<unsigned char> bytes(65380, 'q');
    print_probe probe;
    EXPECT_EQ(link->send_raw_no_check(bytes.data(), 65379), 65379);
    EXPECT_EQ(link->blk_sent_nb, 1);
    EXPECT_TRUE(probe.has("OUT send block (len 65379)"));
    EXPECT_LT(link->send_raw_no_check(bytes.data(), 65380), 0);
    EXPECT_TRUE(probe.has("c_sock::sendto block too big : 65380 for a maximum of 65379"));
    EXPECT_TRUE(probe.has("NET(1) c_net_link::send_raw_no_check() block not send."));
    EXPECT_EQ(link->blk_out_error_nb, 1);
    EXPECT_EQ(hub->blk_nb_out_error, errors + 1);
    // A header block of 65348 data bytes makes a datagram one byte too long.
    const UINT32 before = link->blk_id;
    EXPECT_LT(link->sendto(0, BLK_DATA, bytes.data(), 65348), 0);
    EXPECT_EQ(link->blk_id, before + 1);
    EXPECT_EQ(link->blk_out_error_nb, 2);
    EXPECT_GT(link->sendto(0, BLK_DATA, bytes.data(), 65347), 0);
    EXPECT_EQ(link->blk_id, before + 2);
    hub->verbose_out = false;
}

// A link that reads back what it sends reads back a block too big to send
// as well: the datagram refused still reaches its receive.
TEST_F(NetHub, ARefusedBlockIsReadBackAllTheSame)
{
    c_net_link* base = ready_link(0);
    base->port_nb = 0;
    ASSERT_EQ(base->start(), 0);
    c_net_link* link = ready_link(1);
    link->port_nb = 0;
    link->do_receive_directly_when_sent = true;
    ASSERT_EQ(link->start(), 0);
    std::vector<unsigned char> bytes(65380, 'q');
    EXPECT_LT(link->send_raw_no_check(bytes.data(), 65380), 0);
    EXPECT_EQ(link->blk_out_error_nb, 1);
    EXPECT_EQ(link->blk_received_nb, 1);
    EXPECT_GT(link->send_raw_no_check(bytes.data(), 100), 0);
    EXPECT_EQ(link->blk_received_nb, 2);
}

// A send with no socket open, or with one that is closing, fails: said,
// counted on the link and the hub, and read back all the same.
TEST_F(NetHub, ASendWithoutAnOpenSocketFails)
{
    // A link on port 0 while link 0 is stopped.
    c_net_link* shared = ready_link(4);
    shared->port_nb = 0;
    ASSERT_EQ(shared->start(), 0);
    // A calling link whose peer hung up: its socket is closing.
    c_sock server;
    ASSERT_EQ(server.listen(0), 0);
    c_net_link* caller = nullptr;
    std::unique_ptr<c_sock> peer = call_from(5, server, &caller);
    ASSERT_NE(peer, nullptr);
    peer->close();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (caller->running && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(caller->running);
    // A link never started.
    c_net_link* idle = ready_link(6);

    const struct {
        c_net_link* link;
        const char* line;
    } rows[] = {
        {shared, "NET(4) c_net_link::send_raw_no_check() block not send."},
        {caller, "NET(5) c_net_link::send_raw_no_check() block not send."},
        {idle, "NET(6) c_net_link::send_raw_no_check() block not send."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        row.link->do_receive_directly_when_sent = true;
        const INT32 errors = hub->blk_nb_out_error;
        const INT32 received = row.link->blk_received_nb;
        print_probe probe;
        EXPECT_LT(row.link->send_raw_no_check("lost", 5), 0);
        EXPECT_TRUE(probe.has(row.line));
        EXPECT_EQ(row.link->blk_out_error_nb, 1);
        EXPECT_EQ(row.link->blk_sent_nb, 0);
        EXPECT_EQ(hub->blk_nb_out_error, errors + 1);
        EXPECT_EQ(row.link->blk_received_nb, received + 1);
    }
    shared->stop();
    caller->stop();
}

// A calling link whose peer hangs up is stopped: its thread joined and its
// socket let go by its next update, or by the start that comes first; it
// then starts again (start_trig, or start) and calls the peer anew.
TEST_F(NetHub, ACallingLinkWhosePeerHungUpIsStoppedAndStartsAgain)
{
    const struct {
        const char* what;
        bool update_first;  // a frame passes between the hang-up and the start
        bool by_trig;       // start_trig at the update, else start()
    } rows[] = {
        {"an update, then start_trig", true, true},
        {"start_trig at the first update", false, true},
        {"start without an update between", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        c_sock server;
        ASSERT_EQ(server.listen(0), 0);
        c_net_link* caller = nullptr;
        print_probe probe;
        std::unique_ptr<c_sock> peer = call_from(5, server, &caller);
        ASSERT_NE(peer, nullptr);
        peer->close();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!probe.has("This was a calling link so it will stop.") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(probe.has("NET(5) This was a calling link so it will stop."));
        EXPECT_FALSE(caller->running);
        if (row.update_first) {
            hub->update();
            // Stopped: no socket left.
            EXPECT_EQ(caller->socket_id, 0);
            EXPECT_EQ(caller->receive_port(), 0);
            EXPECT_FALSE(caller->has_socket());
        }
        if (row.by_trig) {
            caller->start_trig = true;
            hub->update();
            EXPECT_FALSE(caller->start_trig);
        } else {
            EXPECT_EQ(caller->start(), 0);
        }
        EXPECT_TRUE(caller->running);
        EXPECT_EQ(probe.count("TCP call succeeded on port " + std::to_string(server.port())), 2);
        std::unique_ptr<c_sock> again(server.accept());
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(caller->sendto(0, BLK_HELLO, "hi", 3), 35);
        std::vector<char> buffer(SOCK_RECV_BUFFER_SIZE);
        ASSERT_EQ(again->recv(buffer.data()), 35);
        EXPECT_STREQ(buffer.data() + 32, "hi");
        caller->stop();
        EXPECT_FALSE(caller->running);
        EXPECT_EQ(caller->receive_port(), 0);
    }
}

// The object's restart (the virtual that follows draw, as the generic
// restart of scripts reaches it) restarts a link: stop, then start.
TEST_F(NetHub, TheObjectRestartRestartsALink)
{
    c_net_link* udp = ready_link(0);
    udp->port_nb = 0;
    udp->start_trig = true;
    ASSERT_EQ(udp->start(), 0);
    print_probe probe;
    c_obj_ui* object = udp;
    object->reset();
    EXPECT_TRUE(probe.has("Exit on broadcast net reception."));
    EXPECT_EQ(probe.count("UDP socket created on port"), 1);
    EXPECT_TRUE(udp->running);
    EXPECT_FALSE(udp->start_trig);
    EXPECT_NE(udp->socket_id, 0);
    udp->stop();
}

// UDP and TCP (framing on and off) over loopback, the loop-back of sent
// blocks, and the stop of every thread.
TEST_F(NetHub, LoopbackLinksAndStop)
{
    c_net_link* udp = ready_link(0);
    udp->port_nb = 0;
    ASSERT_EQ(udp->start(), 0);
    c_net_link* tcp_framed = ready_link(1);
    tcp_framed->tcp = true;
    tcp_framed->tcp_no_marker = false;
    tcp_framed->port_nb = (UINT32)qvk_test::free_port();
    ASSERT_EQ(tcp_framed->start(), 0);
    c_net_link* tcp_raw = ready_link(2);
    tcp_raw->tcp = true;
    tcp_raw->port_nb = (UINT32)qvk_test::free_port();
    ASSERT_EQ(tcp_raw->start(), 0);
    const bytes hello = block(0, 7, BLK_HELLO, std::string("hi", 3));
    print_probe probe;
    c_sock sender;
    ASSERT_EQ(sender.open_broadcast(0, udp->receive_port(), 1), 0);
    ASSERT_EQ(sender.sendto(htonl(INADDR_LOOPBACK), hello.data(), (INT32)hello.size()), 0);
    std::string framed = "<pub_begin0 size=" + std::to_string(hello.size()) + ">";
    framed.append((const char*)hello.data(), hello.size());
    framed += "<pub_end0>";
    c_sock a, b;
    ASSERT_EQ(a.call("127.0.0.1", tcp_framed->receive_port()), 0);
    ASSERT_EQ(a.sendto(0, framed.data(), (INT32)framed.size()), 0);
    ASSERT_EQ(b.call("127.0.0.1", tcp_raw->receive_port()), 0);
    ASSERT_EQ(b.sendto(0, hello.data(), (INT32)hello.size()), 0);
    for (int i = 0; i < 200 && probe.count("BLK Hello from sender_id 7 : hi") < 3; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(probe.count("BLK Hello from sender_id 7 : hi"), 3);

    // Sent blocks read back: channel 0 is taken, channel 5 is our own.
    c_net_link* loop = ready_link(3);
    loop->port_nb = 0;  // through link 0's socket
    loop->udp_send_only = true;
    loop->do_receive_directly_when_sent = true;
    ASSERT_EQ(loop->start(), 0);
    ASSERT_GT(loop->sendto(0, BLK_DATA, "zero", 5), 0);
    ASSERT_GT(loop->sendto(5, BLK_DATA, "five", 5), 0);
    c_net_blk* back = hub->take_link_block(3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->channel, 0);
    EXPECT_STREQ(back->data, "zero");
    hub->give_back_block(back);
    EXPECT_EQ(hub->take_link_block(3), nullptr);

    // A calling TCP link sends its blocks on its connection.
    c_sock server;
    ASSERT_EQ(server.listen(0), 0);
    c_net_link* caller = nullptr;
    std::unique_ptr<c_sock> peer = call_from(5, server, &caller);
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(caller->sendto(0, BLK_HELLO, "hi", 3), 35);
    std::vector<char> buffer(SOCK_RECV_BUFFER_SIZE);
    ASSERT_EQ(peer->recv(buffer.data()), 35);
    EXPECT_STREQ(buffer.data() + 32, "hi");

    const auto t0 = std::chrono::steady_clock::now();
    hub->deactivate();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    for (c_net_link* link : hub->links)
        EXPECT_FALSE(link->running) << link->index;
    EXPECT_FALSE(loop->has_socket());
}

TEST_F(NetHub, BlockStoreRecyclesAndOscBlocksExpire)
{
    hub->nb_blk_max = 10;
    for (int i = 0; i < 12; i++)
        arrive(0, block(4, 7, BLK_DATA, "d" + std::to_string(i)));
    EXPECT_EQ(hub->blk_nb_recycled_by_forced.load(), 2);
    EXPECT_EQ(hub->received_count(), 10);
    c_net_blk* first = hub->take_data_block(4);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->data, "d2");  // the two oldest went
    hub->give_back_block(first);
    EXPECT_EQ(hub->take_data_block(5), nullptr);

    // DATA stays across updates; an untaken OSC block goes after its time.
    hub->nb_blk_max = 1000;
    // The clock as the frame sets it (receive threads read what it publishes).
    clock_set_time(10);
    arrive(0, osc_message("/other", "x"));
    hub->update();  // the first processing does nothing
    hub->update();
    EXPECT_EQ(hub->osc_blk_nb, 1);
    EXPECT_EQ(hub->blk_nb, 9);
    clock_set_time(10.5);
    hub->update();
    EXPECT_EQ(hub->osc_blk_nb, 1);
    clock_set_time(11.5);
    hub->update();
    EXPECT_EQ(hub->osc_blk_nb, 0);
    EXPECT_EQ(hub->blk_nb, 9);
}

TEST_F(NetHub, DispatchByType)
{
    auto dispatch = [&](const bytes& b) {
        c_net_blk blk(hub);
        blk.read(0, b.data(), (INT32)b.size(), "127.0.0.1");
        ASSERT_TRUE(blk.valid);
        blk.do_process(false);
    };
    // TRAX: a record on channel 129 is refused, the next one applies.
    std::string trax(24, '\0');
    const UINT32 bad[2] = {129, 3};
    const FLOAT32 bad_value = 1;
    const UINT32 good[2] = {2, 3};
    const FLOAT32 good_value = 0.25f;
    memcpy(&trax[0], bad, 8);
    memcpy(&trax[8], &bad_value, 4);
    memcpy(&trax[12], good, 8);
    memcpy(&trax[20], &good_value, 4);
    {
        print_probe probe;
        dispatch(block(1, 7, BLK_TRAX, trax));
        // A debug line, not an error.
        EXPECT_TRUE(probe.has("### DBG-> NET(0) Net_channel is 129 and should be between 1 and 128"));
        EXPECT_FALSE(probe.has("!!! ERR-> NET(0) Net_channel"));
        EXPECT_EQ(hub->net_control_get(2, 3), 0.25f);
        EXPECT_EQ(hub->net_control_get(0, 1), 0.0f);
    }
    // Verbose: each record echoed as the matrix reads it back, the one out
    // of range with 0 after its range line once more.
    {
        print_probe probe;
        const bytes b = block(1, 7, BLK_TRAX, trax);
        c_net_blk blk(hub);
        blk.read(0, b.data(), (INT32)b.size(), "127.0.0.1");
        ASSERT_TRUE(blk.valid);
        blk.do_process(true);
        EXPECT_TRUE(probe.has("BLK Matrix Channel 129 Control 3 : value 0.000000"));
        EXPECT_TRUE(probe.has("BLK Matrix Channel 2 Control 3 : value 0.250000"));
    }
    // A control out of range is named as the control, the channel being good.
    {
        print_probe probe;
        const UINT32 bad_control[2] = {4, 200};
        memcpy(&trax[0], bad_control, 8);
        dispatch(block(1, 7, BLK_TRAX, trax.substr(0, 12)));
        EXPECT_TRUE(probe.has("### DBG-> NET(0) Net_control is 200 and should be between 1 and 128"));
        EXPECT_FALSE(probe.has("Net_channel is 4"));
    }
    // MIDI control 256 with 0x8000: 0.5, only with midi_receive_from_net.
    midi_store_reset();
    std::string midi(20, '\0');
    bytes words(20, 0);
    put32(words, 0, 256);
    put32(words, 4, 1);
    put32(words, 8, 7);
    put32(words, 12, 0x8000);
    memcpy(&midi[0], words.data(), 20);
    midi_receive_from_net = false;
    dispatch(block(1, 7, BLK_MIDI, midi));
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 7), 0.0f);
    midi_receive_from_net = true;
    dispatch(block(1, 7, BLK_MIDI, midi));
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 7), 0.5f);
    // A note on channel 17 is impossible: said, skipped.
    {
        print_probe probe;
        bytes note(20, 0);
        put32(note, 0, 260);
        put32(note, 4, 17);
        put32(note, 8, 7);
        put32(note, 12, 100 << 16);
        dispatch(block(1, 7, BLK_MIDI, std::string(note.begin(), note.end())));
        EXPECT_TRUE(probe.has("MIDI CHANNEL 17 impossible, skipping"));
    }
    // MAX/MSP whose first word is not zero: nothing.
    midi_store_reset();
    std::string maxmsp = std::string("\0\0\0\1", 4) + midi;
    dispatch(block(1, 7, BLK_MAXMSP, maxmsp));
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 7), 0.0f);
    maxmsp[3] = 0;
    dispatch(block(1, 7, BLK_MAXMSP, maxmsp));
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 7), 0.5f);
    // "CTRL" text.
    midi_store_reset();
    const std::string ctrl = std::string("CTRL1 7 0.5\n2 3 invalid\n", 25) + '\0';
    dispatch(bytes(ctrl.begin(), ctrl.end()));
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 7), 0.5f);
    // Lines ended by a carriage return and a line feed: each one applies.
    const std::string ctrl_cr_lf = std::string("CTRL1 2 0.5\r\n1 3 0.25\r\n1 4 0.75") + '\0';
    dispatch(bytes(ctrl_cr_lf.begin(), ctrl_cr_lf.end()));
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 2), 0.5f);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 3), 0.25f);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 4), 0.75f);
    midi_receive_from_net = false;
    midi_store_reset();
    // "DGRI" text: slots, push, quoted texts, refusals.
    {
        print_probe probe;
        const std::string dgri =
            std::string("DGRI11 push\n0 1 2 3.5\n1 4 2 invalid\n7 1 1 9\n1 70000 1 2\n1 0 2 \"abc\"\n") + '\0';
        dispatch(bytes(dgri.begin(), dgri.end()));
        // A quoted last word leaves its line feed: the text ends there.
        const std::string cut = std::string("DGRI1 5") + '\0';
        dispatch(bytes(cut.begin(), cut.end()));
        const std::vector<std::string> expected = {"push 2", "set 7 1 2 3.5", "set 0 0 2 abc text"};
        EXPECT_EQ(grid_calls, expected);
        EXPECT_TRUE(probe.has("BLK DGRI no data grid in slot 6 -> skipping"));
        EXPECT_TRUE(probe.has("BLK DGRI row 70000 above 65535 -> skipping"));
        EXPECT_TRUE(probe.has("BLK parsing col in DGRI block -> skipping"));
    }
    // LUA: the network script "net", with the sender's address.
    dispatch(block(1, 7, BLK_LUA, std::string("x = 1", 6)));
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], std::make_pair(std::string("x = 1"), std::string("net")));
}

// A link whose reading thread the system refuses (no room left for its
// stack) does not start and says why; the program goes on. In a child
// process whose address space is bounded below what a new thread asks for.
TEST_F(NetHub, ALinkWhoseThreadIsRefusedDoesNotStart)
{
    struct row {
        const char* kind;
        bool tcp;
    };
    for (const row r : {row{"UDP", false}, row{"TCP listen", true}}) {
        // Link 0 on a port the system picks.
        c_net_link* link = ready_link(0, "127.0.0.1");
        link->tcp = r.tcp;
        link->port_nb = 0;
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(20);
            // New threads ask for a 1 GB stack (a cached smaller one does
            // not do), and the address space has 64 MB left.
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setstacksize(&attr, (size_t)1 << 30);
            if (pthread_setattr_default_np(&attr) != 0)
                _exit(3);
            if (!qvk_test::address_space_cap(64u << 20))
                _exit(3);
            try {
                const INT32 started = link->start();
                _exit(started != 0 && !link->running ? 0 : 1);
            } catch (...) {
                _exit(2);  // the refusal escaped the link
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << r.kind << ": ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << r.kind;
    }
}

// Turning the hub on and off says so with its name, unless switch lines are
// silenced.
TEST_F(NetHub, ActivationSaysItsSwitchUnlessSilenced)
{
    hub->set_name_ui("Net_x");
    struct row {
        bool silent;
        bool said;
    };
    for (const row r : {row{false, true}, row{true, false}}) {
        const bool silent = c_obj_ui::switch_print_silent;
        c_obj_ui::switch_print_silent = r.silent;
        print_probe probe;
        hub->running = false;
        hub->active = true;
        hub->update();
        const bool on = probe.has("# Switch Net_x to On.");
        hub->active = false;
        hub->update();
        const bool off = probe.has("# Switch Net_x to Off.");
        c_obj_ui::switch_print_silent = silent;
        EXPECT_EQ(on, r.said) << "silent " << r.silent;
        EXPECT_EQ(off, r.said) << "silent " << r.silent;
    }
}

// A MAX/MSP block with its zero word is taken while a toaster exists, also
// without midi_receive_from_net: its verbose line says so (the records
// themselves still ask for the setting).
TEST_F(NetHub, AMaxMspBlockIsTakenWhileAToasterExists)
{
    static bool toaster = false;
    g_net_targets.toaster_exists = [] { return toaster; };
    midi_receive_from_net = false;
    midi_store_reset();
    bytes words(20, 0);
    put32(words, 0, 256);
    put32(words, 4, 1);
    put32(words, 8, 7);
    put32(words, 12, 0x8000);
    const std::string maxmsp = std::string(4, '\0') + std::string(words.begin(), words.end());
    struct row {
        bool toaster;
        bool said;
    };
    for (const row r : {row{false, false}, row{true, true}}) {
        toaster = r.toaster;
        print_probe probe;
        const bytes b = block(1, 7, BLK_MAXMSP, maxmsp);
        c_net_blk blk(hub);
        blk.read(0, b.data(), (INT32)b.size(), "127.0.0.1");
        ASSERT_TRUE(blk.valid);
        blk.do_process(true);
        EXPECT_EQ(probe.has("BLK hack b_midi_receive_from_net with 0"), r.said) << "toaster " << r.toaster;
        EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 7), 0.0f) << "toaster " << r.toaster;
    }
    toaster = false;
    midi_store_reset();
}

// "DGRI" texts that the word reader ends at an empty line, at blanks after
// a line's last word or after a value in double quotes: only the lines
// before take effect, and the words left after are dropped quietly; a
// malformed line says its own line.
TEST_F(NetHub, ATextEndedWithWordsLeftEndsQuietly)
{
    struct row {
        const char* what;
        std::string text;
        std::vector<std::string> calls;
        const char* line;  // the one line said, "" for none
    };
    const row rows[] = {
        {"CR LF", std::string("DGRI1 0 1 2.5\r\n1 0 2 3.5\r\n1 push\r\n") + '\0',
         {"set 0 0 1 2.5", "set 0 0 2 3.5", "push 0"}, ""},
        {"CR LF after an open quote", std::string("DGRI1 0 1 \"a b\r\n1 0 2 3.5") + '\0',
         {"set 0 0 1 a b text", "set 0 0 2 3.5"}, ""},
        {"CR LF then an empty line", std::string("DGRI1 0 1 2.5\r\n\r\n1 0 2 3.5") + '\0', {"set 0 0 1 2.5"}, ""},
        {"a carriage return then blanks", std::string("DGRI1 0 1 2.5\r \n1 0 2 3.5") + '\0', {"set 0 0 1 2.5"}, ""},
        {"CR LF after a closed quote", std::string("DGRI1 0 1 \"a\"\r\n1 0 2 3.5") + '\0', {"set 0 0 1 a text"}, ""},
        {"blanks", std::string("DGRI1 0 1 2.5 \t\n1 0 2 3.5\n") + '\0', {"set 0 0 1 2.5"}, ""},
        {"quoted first", std::string("DGRI1 0 1 \"a\"\n1 0 2 3.5") + '\0', {"set 0 0 1 a text"}, ""},
        {"empty line", std::string("DGRI1 0 1 2.5\n\n1 0 2 3.5") + '\0', {"set 0 0 1 2.5"}, ""},
        {"CTRL empty line", std::string("CTRL1 2 0.5\r\n\r\n1 3 0.5") + '\0', {}, ""},
        {"nothing after", std::string("DGRI1 0 1 2.5\r\n \n") + '\0', {"set 0 0 1 2.5"}, ""},
        {"a malformed line", std::string("DGRI1 0\r\n1 0 2 3.5") + '\0', {},
         "BLK parsing col in DGRI block -> skipping"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        net_peer_errors_reset();
        grid_calls.clear();
        print_probe probe;
        c_net_blk blk(hub);
        blk.read(0, r.text.data(), (INT32)r.text.size(), "127.0.0.1");
        ASSERT_TRUE(blk.valid);
        blk.do_process(false);
        EXPECT_EQ(grid_calls, r.calls);
        const std::vector<std::string> said = probe.lines();
        if (*r.line) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find(r.line), std::string::npos) << said[0];
        } else {
            EXPECT_TRUE(said.empty()) << said.front();
        }
    }
    net_peer_errors_reset();
    midi_store_reset();
}

// A "CTRL" line or a MIDI control record whose channel or controller the
// MIDI store has no room for is refused by the store's own line, once per
// kind and sender; the lines and records after it still apply.
TEST_F(NetHub, ControllersOutOfRangeAreRefusedByTheStoresOwnLine)
{
    auto text = [](const char* t) {
        const std::string s = std::string(t) + '\0';
        return bytes(s.begin(), s.end());
    };
    auto record = [](INT32 channel, INT32 number) {
        bytes words(40, 0);
        put32(words, 0, 256);
        put32(words, 4, (UINT32)channel);
        put32(words, 8, (UINT32)number);
        put32(words, 12, 0x8000);
        // Then a good one: channel 1, controller 5, 0.25.
        put32(words, 20, 256);
        put32(words, 24, 1);
        put32(words, 28, 5);
        put32(words, 32, 0x4000);
        return block(1, 7, BLK_MIDI, std::string(words.begin(), words.end()));
    };
    struct row {
        const char* what;
        bytes first;   // refused, then channel 1 controller 5 set to 0.25
        bytes again;   // refused the same way, other numbers
        const char* line;
    };
    const row rows[] = {
        {"CTRL channel 17", text("CTRL17 5 0.5\n1 5 0.25"), text("CTRL18 5 0.5"),
         "MIDI CHANNEL 17 impossible, skipping"},
        {"CTRL channel 0", text("CTRL0 5 0.5\n1 5 0.25"), text("CTRL-1 5 0.5"), "MIDI CHANNEL 0 impossible, skipping"},
        {"CTRL controller 513", text("CTRL3 513 0.5\n1 5 0.25"), text("CTRL4 600 0.5"),
         "MIDI ( CHANNEL 3 ) CONTROL 513 impossible, skipping"},
        {"CTRL controller 0", text("CTRL3 0 0.5\n1 5 0.25"), text("CTRL3 -2 0.5"),
         "MIDI ( CHANNEL 3 ) CONTROL 0 impossible, skipping"},
        {"record channel 17", record(17, 7), record(40, 7), "MIDI CHANNEL 17 impossible, skipping"},
        {"record controller 513", record(3, 513), record(3, 1000), "MIDI ( CHANNEL 3 ) CONTROL 513 impossible, skipping"},
    };
    midi_receive_from_net = true;
    auto dispatch = [&](const bytes& b) {
        c_net_blk blk(hub);
        blk.read(0, b.data(), (INT32)b.size(), "127.0.0.1");
        ASSERT_TRUE(blk.valid);
        blk.do_process(false);
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        net_peer_errors_reset();
        midi_store_reset();
        print_probe probe;
        dispatch(r.first);
        dispatch(r.again);
        const std::vector<std::string> said = probe.lines();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(r.line), std::string::npos) << said[0];
        EXPECT_EQ(said[0].find("BLK"), std::string::npos) << said[0];
        EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 5), 0.25f);
    }
    midi_receive_from_net = false;
    net_peer_errors_reset();
    midi_store_reset();
}

TEST_F(NetHub, OscToTheHubBecomesTheNetworkScript)
{
    hub->update();  // the first processing does nothing
    arrive(0, osc_message("/QVK/LUA", "print(1)"));
    arrive(0, osc_message("/qvk/lu", "left"));
    print_probe probe;
    hub->update();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], std::make_pair(std::string("print(1)"), std::string("osc")));
    EXPECT_EQ(hub->osc_blk_nb, 1);
    c_net_blk* left = hub->osc_take_by_start("/QVK/lu");
    ASSERT_NE(left, nullptr);
    hub->give_back_block(left);

    arrive(0, osc_message("/qvk/lua", nullptr, true));
    hub->update();
    EXPECT_TRUE(probe.has("OSC received message : Wrong Argument"));
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[1].first, "");

    // No argument at all: said, and an empty text runs.
    arrive(0, osc_message("/qvk/lua", nullptr));
    hub->update();
    EXPECT_TRUE(probe.has("OSC received message : Missing Argument"));
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[2], std::make_pair(std::string(""), std::string("osc")));
}

TEST_F(NetHub, ObjectsTakeTheirOscPacketsFromTheHub)
{
    // An object's OSC receive takes every packet waiting for its address
    // (any case), routes each to the object (here the hub itself, whose
    // hook runs the texts) and leaves the others waiting.
    arrive(0, osc_message("/tuio/2Dcur", "a = 1"));
    arrive(0, osc_message("/other", "c = 3"));
    arrive(0, osc_message("/TUIO/set", "b = 2"));
    EXPECT_EQ(c_obj_ui::osc_receive_all(hub, "/tuio"), 2);
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0], std::make_pair(std::string("a = 1"), std::string("osc")));
    EXPECT_EQ(scripts[1], std::make_pair(std::string("b = 2"), std::string("osc")));
    EXPECT_EQ(c_obj_ui::osc_receive_all(hub, "/tuio"), 0);
    c_net_blk* other = hub->osc_take_by_start("/other");
    ASSERT_NE(other, nullptr);
    hub->give_back_block(other);
}

TEST_F(NetHub, OscOutputStore)
{
    net_osc_destination* d = hub->osc_destination(0);
    ASSERT_NE(d, nullptr);
    hub->osc_out_add_text(0, "");
    // The empty text: size 12, "/", ",s", four zero bytes.
    const unsigned char empty[16] = {0, 0, 0, 12, '/', 0, 0, 0, ',', 's', 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(d->used[0], 16);
    EXPECT_EQ(memcmp(d->packets[0], empty, 16), 0);
    {
        print_probe probe;
        hub->osc_out_add_text(4, "x");
        EXPECT_TRUE(probe.has("4 is not a valid OSC destination should be between 0 and 3."));
    }
    // 100-byte texts: 116-byte elements; the packet closes past 1216 bytes.
    const std::string text(100, 'a');
    int added = 0;
    while (d->packet_count == 0) {
        hub->osc_out_add_text(0, text.c_str());
        added++;
    }
    EXPECT_EQ(added, 11);
    EXPECT_EQ(d->used[0], 16 + 11 * 116);
    EXPECT_GT(d->used[0], 1216);
    // A long text that does not fit the rest of a packet starts the next.
    hub->osc_flush(0);
    const std::string long_text(1000, 'b');
    hub->osc_out_add_text(0, text.c_str());
    hub->osc_out_add_text(0, std::string(1360, 'b').c_str());
    EXPECT_EQ(d->packet_count, 2);  // packet 1 took it, and passed 1216 bytes
    EXPECT_EQ(d->used[0], 116);
    EXPECT_EQ(d->used[1], 1376);
    {
        print_probe probe;
        hub->osc_out_add_text(0, std::string(1500, 'c').c_str());
        EXPECT_EQ(d->packet_count, 2);
        EXPECT_TRUE(probe.has("c_net::osc_out_add_text() text of 1500 bytes can't fit an OSC packet of 1472 bytes"));
    }
    // 512 packets, then the overload line.
    hub->osc_flush(0);
    while (d->packet_count < OSC_OUT_PACKET_NB)
        hub->osc_out_add_text(0, long_text.c_str());
    {
        print_probe probe;
        hub->osc_out_add_text(0, "more");
        EXPECT_TRUE(probe.has("NET(0) OSC_OUT(0) buffer overload"));
    }
    hub->osc_flush(0);
    EXPECT_EQ(d->packet_count, 0);
    EXPECT_EQ(d->used[0], 0);
}

TEST_F(NetHub, OscOutputReachesOscdumpAtFrameEnd)
{
    if (access("/usr/bin/oscdump", X_OK) != 0)
        QVK_TOOL_MISSING("oscdump (liblo-tools)");
    // A port for oscdump.
    const UINT32 port = (UINT32)qvk_test::free_port();
    ASSERT_GT(port, 0u);
    const qvk_test::case_folder folder("oscdump");
    const std::string out = folder.at("dump.txt");
    const std::string command = "timeout 20 /usr/bin/oscdump -L " + std::to_string(port) + " > " + out + " 2>&1 &";
    ASSERT_EQ(system(command.c_str()), 0);
    // oscdump listens once the port is taken: a bind of our own is refused.
    const auto port_taken = [port] {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons((UINT16)port);
        const bool taken = fd >= 0 && bind(fd, (sockaddr*)&address, sizeof address) != 0 && errno == EADDRINUSE;
        if (fd >= 0)
            close(fd);
        return taken;
    };
    const auto t0 = std::chrono::steady_clock::now();
    while (!port_taken() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(15))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(port_taken()) << "oscdump did not take port " << port;
    c_net_link* link = ready_link(0);
    link->port_nb = 0;
    link->port_nb_udp_dst = port;
    link->udp_send_only = true;
    ASSERT_EQ(link->start(), 0);
    osc_net_dst[0] = 0;
    c_net* saved = c_net::instance;
    c_net::instance = hub;
    // An empty flush sends nothing.
    const INT64 before = link->sent_nb.load();
    net_frame_end();
    EXPECT_EQ(link->sent_nb.load(), before);
    hub->osc_out_add_text(0, "hi");
    net_frame_end();
    c_net::instance = saved;
    EXPECT_EQ(link->sent_nb.load(), before + 1);
    std::string text;
    const auto sent = std::chrono::steady_clock::now();
    while (text.find("hi") == std::string::npos && std::chrono::steady_clock::now() - sent < std::chrono::seconds(15)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        FILE* in = fopen(out.c_str(), "r");
        if (in) {
            char buffer[1024] = {};
            fread(buffer, 1, sizeof buffer - 1, in);
            fclose(in);
            text = buffer;
        }
    }
    EXPECT_NE(text.find("/ s \"hi\""), std::string::npos) << text;
}

TEST_F(NetHub, ReceivedOscIsPrintedCompactOrDetailed)
{
    char buffer[8192];
    OutboundPacketStream s(buffer, sizeof buffer);
    s.BeginBundle(OSC_TIME_TAG_IMMEDIATE);
    s.BeginMessage("/a").AddInt32(1).AddFloat(2.5f).AddString("txt").AddBool(true).EndMessage();
    s.BeginBundle(OSC_TIME_TAG_IMMEDIATE).BeginMessage("/b").AddNil().EndMessage().EndBundle();
    s.EndBundle();
    {
        print_probe probe;
        osc_print_detailed = false;
        osc_print_received(buffer, (INT32)s.Size());
        EXPECT_TRUE(probe.has("### VERBOSE-> OSC Received /a 1 2.500000 txt TRUE"));
        EXPECT_TRUE(probe.has("OSC Received /b nil"));
    }
    {
        print_probe probe;
        osc_print_detailed = true;
        osc_print_received(buffer, (INT32)s.Size());
        osc_print_detailed = false;
        for (const char* line : {"OSC Received /a", "OSC Received INT32 1", "OSC Received FLOAT 2.500000",
                                 "OSC Received STRING txt", "OSC Received bool\ttrue", "OSC Received nil"})
            EXPECT_TRUE(probe.has(line)) << line;
    }
    // The compact line stops adding arguments past 3584 bytes.
    OutboundPacketStream many(buffer, sizeof buffer);
    many.BeginMessage("/m");
    const std::string word(400, 'w');
    for (int i = 0; i < 12; i++)
        many.AddString(word.c_str());
    many.EndMessage();
    print_probe probe;
    osc_print_received(buffer, (INT32)many.Size());
    const std::string line = probe.lines().back();
    EXPECT_EQ(probe.count(word), 1);
    EXPECT_LT(line.size(), 3584u + 600u);
    EXPECT_GT(line.size(), 3584u);
}

TEST_F(NetHub, EveryMessageOfALuaBundleReachesTheHook)
{
    char buffer[512];
    OutboundPacketStream s(buffer, sizeof buffer);
    s.BeginBundle(OSC_TIME_TAG_IMMEDIATE);
    s.BeginMessage("/qvk/lua").AddString("a = 1").EndMessage();
    s.BeginMessage("/qvk/lua/more").AddString("b = 2").EndMessage();
    s.EndBundle();
    hub->update();
    arrive(0, bytes(buffer, buffer + s.Size()));
    hub->update();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0].first, "a = 1");
    EXPECT_EQ(scripts[1].first, "b = 2");
    EXPECT_EQ(hub->osc_blk_nb, 0);
}

TEST_F(NetHub, LinkTriggersStatusAndSaveTrig)
{
    c_net_link* link = hub->links[7];
    EXPECT_STREQ(link->status_text(), "off UDP:1600");
    link->active = true;
    EXPECT_STREQ(link->status_text(), " Disabled UDP:1600");
    link->enabled = true;
    link->dst_ip = "localhost";
    link->udp_send_only = true;
    link->port_nb = 0;
    EXPECT_STREQ(link->status_text(), " Stopped UDP localhost");
    // link 0 runs: link 7 shares its socket.
    c_net_link* base = ready_link(0);
    base->port_nb = 0;
    ASSERT_EQ(base->start(), 0);
    link->start_trig = true;
    hub->update();
    EXPECT_FALSE(link->start_trig);
    EXPECT_TRUE(link->running);
    link->sendto(0, BLK_PING, "p", 2);
    EXPECT_STREQ(link->status_text(), " UDP localhost 0 | 1");
    link->stop_trig = true;
    hub->update();
    EXPECT_FALSE(link->running);

    // save_trig writes the hub's file under the net folder, and the links'.
    const qvk_test::case_folder net_folder("hub");
    const std::string folder = net_folder.str();
    const std::string file = folder + "/pref.net";
    ASSERT_EQ(hub->save(file.c_str()), 0);
    // Read as the user folders read it: from the net folder.
    ASSERT_EQ(c_dir::push_def(folder.c_str()), 0);
    EXPECT_EQ(hub->load_settings("pref.net"), 0);
    c_dir::pop_def();
    EXPECT_STREQ(hub->net_folder.c_str(), folder.c_str());
    remove(file.c_str());
    hub->running = true;
    hub->save_trig = true;
    hub->update();
    EXPECT_FALSE(hub->save_trig);
    EXPECT_EQ(access(file.c_str(), R_OK), 0);
    EXPECT_EQ(access((folder + "/pref_7.net_link").c_str(), R_OK), 0);
}

// A raw TCP link (tcp_no_marker, the initial value) takes 1000 blocks of
// mixed sizes written in one send, and again in 1-byte pieces: every one
// arrives, in order.
TEST_F(NetHub, TcpBlocksOfOneBurstAllArriveInOrder)
{
    hub->nb_blk_max = 5000;
    hub->update();  // the first processing does nothing
    c_net_link* tcp = ready_link(2);
    tcp->tcp = true;
    ASSERT_TRUE(tcp->tcp_no_marker);
    tcp->port_nb = (UINT32)qvk_test::free_port();
    ASSERT_EQ(tcp->start(), 0);
    std::string burst;
    std::vector<std::string> sent;
    for (int i = 0; i < 1000; i++) {
        std::string text = "block " + std::to_string(i) + " " + std::string((size_t)(i * 53) % 1400, 'p');
        sent.push_back(text);
        const bytes b = block(3, 7, BLK_DATA, std::string(text.c_str(), text.size() + 1));
        burst.append((const char*)b.data(), b.size());
    }
    for (const bool byte_by_byte : {false, true}) {
        SCOPED_TRACE(byte_by_byte ? "1-byte pieces" : "one send");
        c_sock peer;
        ASSERT_EQ(peer.call("127.0.0.1", tcp->receive_port()), 0);
        if (byte_by_byte) {
            for (char c : burst)
                ASSERT_EQ(peer.sendto(0, &c, 1), 0);
        } else {
            for (size_t at = 0; at < burst.size(); at += SOCK_DATA_SIZE_MAX)
                ASSERT_EQ(peer.sendto(0, burst.data() + at, (INT32)std::min(burst.size() - at, (size_t)SOCK_DATA_SIZE_MAX)), 0);
        }
        std::vector<std::string> got;
        for (int wait = 0; wait < 3000 && got.size() < sent.size(); wait++) {
            // A frame: its takers get what was stored before it began.
            hub->update();
            while (c_net_blk* blk = hub->take_data_block(3)) {
                got.emplace_back(blk->data);
                hub->give_back_block(blk);
            }
            if (got.size() < sent.size())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(got, sent);
    }
    tcp->stop();
}

// A listening TCP link with a peer connected opens its port again at a
// restart: the port is reused while the old connection lingers.
TEST_F(NetHub, ListeningLinkRestartsWithAPeerConnected)
{
    c_net_link* tcp = ready_link(4);
    tcp->tcp = true;
    tcp->port_nb = (UINT32)qvk_test::free_port();
    ASSERT_EQ(tcp->start(), 0);
    c_sock peer;
    ASSERT_EQ(peer.call("127.0.0.1", tcp->port_nb), 0);
    const bytes hello = block(0, 7, BLK_HELLO, std::string("one", 4));
    print_probe probe;
    ASSERT_EQ(peer.sendto(0, hello.data(), (INT32)hello.size()), 0);
    for (int i = 0; i < 300 && !probe.has("BLK Hello from sender_id 7 : one"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(probe.has("BLK Hello from sender_id 7 : one"));
    tcp->restart();
    EXPECT_TRUE(tcp->running);
    EXPECT_FALSE(probe.has("can't bind stream socket"));
    c_sock again;
    ASSERT_EQ(again.call("127.0.0.1", tcp->port_nb), 0);
    const bytes second = block(0, 7, BLK_HELLO, std::string("two", 4));
    ASSERT_EQ(again.sendto(0, second.data(), (INT32)second.size()), 0);
    for (int i = 0; i < 300 && !probe.has("BLK Hello from sender_id 7 : two"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(probe.has("BLK Hello from sender_id 7 : two"));
    // Another socket that listens on the port still keeps us out.
    c_sock squatter;
    print_probe refusal;
    EXPECT_EQ(squatter.listen(tcp->port_nb), -1);
    EXPECT_TRUE(refusal.has("can't bind stream socket on port " + std::to_string(tcp->port_nb)));
    tcp->stop();
}

namespace {

// Reads a connection until its bytes hold `what` or `seconds` pass; the
// bytes read.
std::string read_until(c_sock& peer, const std::string& what, double seconds)
{
    std::string got;
    std::vector<char> buffer(SOCK_RECV_BUFFER_SIZE);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got.find(what) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{peer.descriptor, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        const long n = ::recv(peer.descriptor, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        got.append(buffer.data(), (size_t)n);
    }
    return got;
}

// Sends on the link until the send reaches a connection (the listening
// thread has accepted it) or `seconds` pass; the last result.
INT32 send_until_accepted(c_net_link* link, const std::string& text, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    INT32 result = 0;
    while ((result = link->sendto(0, BLK_HELLO, text.c_str(), (INT32)text.size() + 1)) == 0 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return result;
}

}  // namespace

// A listening link sends its blocks to every connection it accepted; with
// none open it sends nothing and counts nothing.
TEST_F(NetHub, AListeningLinkSendsToEveryConnection)
{
    c_net_link* tcp = ready_link(4);
    tcp->tcp = true;
    tcp->port_nb = (UINT32)qvk_test::free_port();
    ASSERT_EQ(tcp->start(), 0);
    EXPECT_EQ(tcp->sendto(0, BLK_HELLO, "nobody", 7), 0);
    EXPECT_EQ(tcp->blk_sent_nb, 0);
    c_sock a;
    ASSERT_EQ(a.call("127.0.0.1", tcp->port_nb), 0);
    ASSERT_EQ(send_until_accepted(tcp, "first", 5), 32 + 6);
    EXPECT_NE(read_until(a, "first", 5).find("first"), std::string::npos);
    c_sock b;
    ASSERT_EQ(b.call("127.0.0.1", tcp->port_nb), 0);
    // b counts once a block reaches it.
    std::string at_b;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (at_b.find("second") == std::string::npos && std::chrono::steady_clock::now() < end) {
        ASSERT_GT(tcp->sendto(0, BLK_HELLO, "second", 7), 0);
        at_b += read_until(b, "second", 0.05);
    }
    ASSERT_NE(at_b.find("second"), std::string::npos);
    const INT32 before = tcp->blk_sent_nb;
    ASSERT_EQ(tcp->sendto(9, BLK_HELLO, "to all", 7), 32 + 7);
    EXPECT_EQ(tcp->blk_sent_nb, before + 1);
    for (c_sock* peer : {&a, &b}) {
        const std::string got = read_until(*peer, "to all", 5);
        const size_t at = got.find("to all");
        ASSERT_NE(at, std::string::npos);
        ASSERT_GE(at, 32u);
        // The whole block: its header (channel 9, type HELLO, 7 bytes) and text.
        const unsigned char* h = (const unsigned char*)got.data() + at - 32;
        EXPECT_EQ(h[3], 9);
        EXPECT_EQ(h[23], BLK_HELLO);
        EXPECT_EQ(h[27], 7);
    }
    EXPECT_EQ(tcp->blk_out_error_nb, 0);
    tcp->stop();
}

// A peer that reads nothing can't hold the sender: once its connection is
// full, blocks for it are dropped at once, said once; what it took stays a
// stream of whole blocks, the end of a block that did not fit at once going
// out with the link's update.
TEST_F(NetHub, AListeningLinkDoesNotWaitForAPeerThatDoesNotRead)
{
    c_net_link* tcp = ready_link(4);
    tcp->tcp = true;
    tcp->port_nb = (UINT32)qvk_test::free_port();
    ASSERT_EQ(tcp->start(), 0);
    c_sock silent;
    ASSERT_EQ(silent.call("127.0.0.1", tcp->port_nb), 0);
    ASSERT_EQ(send_until_accepted(tcp, "hello", 5), 32 + 6);
    std::string got = read_until(silent, "hello", 5);
    ASSERT_EQ(got.size(), 38u);
    got.clear();
    print_probe probe;
    const std::string big(60000, 'b');
    const auto t0 = std::chrono::steady_clock::now();
    INT32 refused = 0;
    INT32 taken = 0;
    for (int i = 0; i < 2000 && refused < 10; i++) {
        if (tcp->sendto(0, BLK_DATA, big.data(), (INT32)big.size()) < 0)
            refused++;
        else
            taken++;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(refused, 10);
    EXPECT_GT(taken, 0);
    EXPECT_EQ(tcp->blk_out_error_nb, 10);
    EXPECT_EQ(probe.count("NET(4) TCP connection from 127.0.0.1 reads too slowly: a block of 60032 bytes was not "
                          "sent."),
              1);
    // The peer reads now: every block it was sent arrives whole.
    const size_t want = (size_t)taken * 60032;
    std::vector<char> buffer(SOCK_RECV_BUFFER_SIZE);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
        tcp->update();
        pollfd p{silent.descriptor, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        const long n = ::recv(silent.descriptor, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        got.append(buffer.data(), (size_t)n);
    }
    ASSERT_EQ(got.size(), want);
    for (size_t at = 0; at < got.size(); at += 60032) {
        const unsigned char* h = (const unsigned char*)got.data() + at;
        ASSERT_EQ(h[23], BLK_DATA) << "block at " << at;
        ASSERT_EQ((h[25] << 16) | (h[26] << 8) | h[27], 60000) << "block at " << at;
        ASSERT_EQ(got[at + 32], 'b');
    }
    tcp->stop();
}

// A unicast UDP link does not share its port: the second one bound to it
// fails with one line naming the port and the link; links that send to a
// broadcast address share theirs.
TEST_F(NetHub, UnicastUdpLinksHaveTheirPortToThemselves)
{
    const struct {
        const char* what;
        const char* first;
        const char* second;
        bool second_starts;
    } rows[] = {
        {"unicast after unicast", "127.0.0.1", "127.0.0.1", false},
        {"unicast after broadcast", "broadcast", "localhost", false},
        {"broadcast after unicast", "127.0.0.1", "broadcast", false},
        {"broadcast after broadcast", "broadcast", "255.255.255.255", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const UINT32 port = (UINT32)qvk_test::free_port();
        ASSERT_GT(port, 0u);
        c_net_link* one = ready_link(7, r.first);
        one->port_nb = port;
        ASSERT_EQ(one->start(), 0);
        c_net_link* two = ready_link(8, r.second);
        two->port_nb = one->port_nb;
        print_probe probe;
        const std::string line = "UDP port " + std::to_string(one->port_nb) +
                                 " is already taken by another program: link 8 can't start";
        if (r.second_starts) {
            EXPECT_EQ(two->start(), 0);
            EXPECT_FALSE(probe.has(line));
        } else {
            EXPECT_EQ(two->start(), -1);
            EXPECT_EQ(probe.count(line), 1);
            EXPECT_EQ(probe.count("Can't start."), 1) << "the start's own failure line follows the reason";
            EXPECT_FALSE(probe.has("can't bind broadcast socket"));
            EXPECT_FALSE(two->enabled);  // disable_when_connection_failed
        }
        two->stop();
        one->stop();
    }
}

// Blocks with our host id from a port of another program: one line naming
// the other instance, then counted; our own blocks are not.
TEST_F(NetHub, OurHostIdFromAnotherInstanceIsSaidOnce)
{
    hub->host_id = 9;
    c_net_link* udp = ready_link(0, "localhost");
    udp->port_nb = 0;
    ASSERT_EQ(udp->start(), 0);
    print_probe probe;
    // Our own HELLO, sent to our own port.
    ASSERT_GT(udp->sendto(0, BLK_HELLO, "mine", 5), 0);
    for (int i = 0; i < 300 && !probe.has("BLK Hello from sender_id 9 : mine"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(probe.has("BLK Hello from sender_id 9 : mine"));
    EXPECT_FALSE(probe.has("is used by another instance"));
    EXPECT_EQ(hub->blk_nb_host_id_clash, 0);

    c_sock other;
    ASSERT_EQ(other.open_broadcast(0, udp->receive_port(), 1), 0);
    const std::string at = "127.0.0.1:" + std::to_string(other.port());
    for (int i = 0; i < 5; i++) {
        const bytes b = block(i == 0 ? 0 : 4, 9, i == 0 ? BLK_HELLO : BLK_DATA, std::string("theirs", 7));
        ASSERT_EQ(other.sendto(htonl(INADDR_LOOPBACK), b.data(), (INT32)b.size()), 0);
    }
    for (int i = 0; i < 300 && hub->blk_nb_host_id_clash < 5; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(hub->blk_nb_host_id_clash, 5);
    EXPECT_EQ(probe.count("host id 9 is used by another instance at " + at +
                          ": set host_id or use_ip_as_host_id = OFF"),
              1);
    udp->stop();
}

// A frame's takers get the blocks stored before its update began: what
// arrives meanwhile (a script run from one that sends to the program
// itself) waits for the next frame, on every route that takes blocks.
TEST_F(NetHub, BlocksStoredAfterTheFrameBeganWaitForTheNext)
{
    const struct {
        const char* name;
        bytes (*packet)(const char* text);
        c_net_blk* (*take)(c_net* hub);
    } routes[] = {
        {"OSC by address", [](const char* text) { return osc_message("/e2e/x", text); },
         [](c_net* h) { return h->osc_take_by_start("/e2e"); }},
        {"DATA by channel", [](const char* text) { return block(3, 7, BLK_DATA, std::string(text, strlen(text) + 1)); },
         [](c_net* h) { return h->take_data_block(3); }},
        {"by link", [](const char* text) { return block(3, 7, BLK_DATA, std::string(text, strlen(text) + 1)); },
         [](c_net* h) { return h->take_link_block(0); }},
    };
    ready_link(0);
    hub->update();  // the first processing does nothing
    for (const auto& r : routes) {
        SCOPED_TRACE(r.name);
        auto taken_text = [&]() -> std::string {
            c_net_blk* blk = r.take(hub);
            if (blk == nullptr)
                return "none";
            const std::string text(blk->data, (size_t)blk->len);
            hub->give_back_block(blk);
            return text.find("first") != std::string::npos ? "first"
                   : text.find("later") != std::string::npos ? "later"
                                                              : "other";
        };
        arrive(0, r.packet("first"));
        hub->update();
        arrive(0, r.packet("later"));
        EXPECT_EQ(taken_text(), "first");
        EXPECT_EQ(taken_text(), "none");
        hub->update();
        EXPECT_EQ(taken_text(), "later");
        EXPECT_EQ(taken_text(), "none");
    }
}

namespace {

// The print layer's clock, moved by the case.
INT64 overflow_clock_ns = 0;
INT64 overflow_clock() { return overflow_clock_ns; }

}  // namespace

// Blocks that arrive while every block of the hub is taken (three OSC
// blocks waiting to be taken, at most three blocks) are dropped: the next
// update says so once with the frame's count; the drops of later frames are
// counted, and their count line, a second after the line, says the blocks
// of the frames it counts.
TEST_F(NetHub, DroppedReceptionIsSaidOnceThenItsCountLine)
{
    print_repeats_reset();
    // Far past any time the rule saw before: the line is new to it.
    overflow_clock_ns = system_monotonic_ns() + 1000LL * c_print_repeat::QUIET_NS;
    print_repeats_clock(overflow_clock);
    hub->nb_blk_max = 3;
    for (int i = 0; i < 3; i++)
        arrive(0, osc_message("/held", "x"));
    ASSERT_EQ(hub->osc_count(), 3);
    const std::string line = "in reception could not get 2 block, allocate more block, the received blocks where "
                             "simply dropped";
    const std::string counted = "in reception could not get 5 block, allocate more block, the received blocks where "
                                "simply dropped (repeated 2 times)";
    print_probe probe;
    arrive(0, osc_message("/late", "1"));
    arrive(0, osc_message("/late", "2"));
    hub->update();
    EXPECT_EQ(probe.count(line), 1);
    // Two more frames of drops: counted, nothing said.
    for (int frame = 0; frame < 2; frame++) {
        overflow_clock_ns += 100000000LL;
        for (int k = 0; k < 2 + frame; k++)
            arrive(0, osc_message("/late", "n"));
        hub->update();
    }
    EXPECT_EQ(probe.count(line), 1);
    EXPECT_EQ(probe.count("simply dropped (repeated"), 0);
    // A second after the line: the count of the frames since.
    overflow_clock_ns += c_print_repeat::NOTE_NS;
    print_repeats_flush_due();
    EXPECT_EQ(probe.count(counted), 1);
    EXPECT_EQ(probe.count(line), 1);
    print_repeats_clock(nullptr);
    print_repeats_reset();
}
