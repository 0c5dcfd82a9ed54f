#pragma once
// One network link, the tree object "net_link" under the hub: a UDP socket
// (unicast or broadcast), a TCP port it listens on or a TCP peer it calls;
// writes blocks of the block protocol, sends them, and hands what its
// threads receive to the hub. Settings are view thread; the receive threads
// read the flags and counters.
#include <atomic>
#include <cstdarg>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"
#include "platform/udp_socket.h"

class c_net;
class c_sock;

// Block types of the block protocol.
enum : UINT32 {
    BLK_NONE = 0,
    BLK_PING = 1,
    BLK_HELLO = 2,
    BLK_BYE = 3,
    BLK_TRAX = 4,
    BLK_MIDI = 5,
    BLK_EVENT = 6,
    BLK_DATA = 7,
    BLK_ASCII = 8,
    BLK_MAXMSP = 9,
    BLK_STR_MIDI = 10,
    BLK_STR_DATAGRID = 11,
    BLK_OSC = 12,
    BLK_BUNDLE_OSC = 13,
    BLK_COMMAND_V0 = 14,
    BLK_LUA = 15,
    BLK_LUA_WATCHDOG = 16,
    BLK_LINK = 17,
    BLK_TEXT_8 = 18,
    BLK_RAW = 19,
    BLK_PRINT = 20,
    BLK_IMAGE = 21,
    BLK_BDD_LINE_3D = 22,
};

constexpr int NET_BLK_HEADER_SIZE = 32;
constexpr int NET_DATAGRAM_SIZE_MAX = 65379;
constexpr int NET_BLK_DATA_SIZE_MAX = NET_DATAGRAM_SIZE_MAX - NET_BLK_HEADER_SIZE;

// Checksum of the block protocol: each byte is exclusive-ored into the sum
// shifted left by 0, 4, 8, ... 24, then 0 again.
UINT32 net_blk_checksum(const void* bytes, INT64 length);

class c_net_link : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 31;
    // Most connections a listening link keeps at once.
    static constexpr INT32 CONNECTION_NB_MAX = 16;
    // A connection accepted by a listening link that sends nothing for this
    // long is closed, so that silent peers can't keep the places of others.
    static constexpr INT32 CONNECTION_IDLE_SECONDS = 60;

    explicit c_net_link(c_net* hub = nullptr, int index = -1, c_factory_base* factory = get_factory());
    ~c_net_link() override;
    // Registry name "net_link", label "Net Link", extension "net_link".
    static c_factory_base* get_factory();
    void param_bind() override;
    INT32 load_do_after(C_PCHAR fname) override;
    void param_attach() override;
    // Completes the stop of a link whose reading thread ended by itself,
    // then start_trig and stop_trig, then socket_id.
    void update() override;
    // Stop, then start.
    void restart();
    // The object's restart: the link's.
    void reset() override { restart(); }
    // "off", " Disabled", " Stopped", then " Tcp" or " UDP", dst_ip, port and
    // the counts.
    C_PCHAR status_text();
    c_net_link(const c_net_link&) = delete;
    c_net_link& operator=(const c_net_link&) = delete;

    c_net* hub;
    int index;
    bool active = false;
    bool enabled = false;
    bool watchdog_enable = false;
    bool start_trig = false;
    bool stop_trig = false;
    INT32 socket_id = 0;
    bool disable_when_connection_failed = true;
    // Every packet sent is also read back at once.
    bool do_receive_directly_when_sent = false;
    bool blk_checksum_skip = false;

    // Reception: raw mode (every packet kept as a LINK block), OSC packets
    // dropped; the kind of link and its local port (UDP, or TCP with or
    // without the text framing), the UDP destination port (0: port_nb) and
    // the time-to-live of its packets.
    bool blk_always_valid = false;
    bool discard_osc_blk = false;
    bool udp_send_only = false;
    bool tcp = false;
    bool tcp_no_marker = true;
    bool call = false;
    // With the hub's verbose_in: raw TCP chunks are echoed.
    bool verbose = false;
    // The peer a TCP link calls (name or dotted address).
    o_str dst_ip;
    // The destination after completion ("12" -> host fields + ".12").
    std::string destination_text;
    UINT32 port_nb = 1600;
    UINT32 port_nb_udp_dst = 0;
    INT32 broadcast_time_to_leave = 1;
    // Started: the receiving socket and its thread run.
    std::atomic<bool> running{false};
    // The active flag as the receiving threads read it (set at each update
    // and start): an inactive link's threads read nothing, 100 ms at a time.
    std::atomic<bool> receive_active{true};
    // Counters of the receive side.
    std::atomic<INT32> blk_received_nb{0};
    std::atomic<INT32> blk_received_self_nb{0};
    std::atomic<INT32> blk_test_lost_received{0};
    std::atomic<INT32> blk_test_lost_err_nb{0};
    std::atomic<INT32> blk_sent_nb{0};
    std::atomic<INT32> blk_out_error_nb{0};
    std::atomic<INT32> img_sent_nb{0};
    std::atomic<INT32> img_received_nb{0};
    std::atomic<INT32> img_err_nb{0};

    // Per-link block counter: the last blk_id written (0 before the first).
    std::atomic<UINT32> blk_id{0};
    std::atomic<INT64> sent_nb{0};
    std::atomic<INT64> sent_bytes{0};
    std::atomic<INT64> send_error_nb{0};

    // Sets the destination (host name or address, port) and the IPv4
    // address (network order) that UDP sends go to. Returns 0, or -1 with a
    // message.
    INT32 set_destination(C_PCHAR host, UINT16 port, UINT32 ip = 0);
    // Closes the sending side: the link then sends nothing. The port it sent
    // from stays the link's own (sends_from_port), so a block it sent last
    // (the quit's BYE) that comes back is not taken for another instance's.
    void close();
    bool has_socket() const;
    // The destination's numeric host without the port ("192.168.1.20",
    // "::1"); false (out emptied) while no destination is set.
    bool get_destination_host(char* out, size_t size) const
    {
        std::lock_guard<std::mutex> lock(socket_mutex);
        if (destination.length == 0) {
            if (out && size)
                out[0] = 0;
            return false;
        }
        return udp_address_host_text(destination, out, size);
    }

    // Lines with the link's prefix: "# NET(index) " in magenta, and the
    // error line with "NET(index) " before the message.
    void print(C_PCHAR format, ...) override QVK_PRINTF(2, 3);
    void print_error(C_PCHAR format, ...) override QVK_PRINTF(2, 3);
    void print_v(C_PCHAR format, va_list args) const QVK_PRINTF(2, 0);
    void print_error_v(C_PCHAR format, va_list args) const QVK_PRINTF(2, 0);

    // Hands one received datagram or framed body from that sender (its
    // numeric address, and its port when known) to the block reader and the
    // hub. Any thread.
    void receive(const void* data, INT32 len, C_PCHAR sender, UINT16 sender_port = 0);
    // Opens the link's receiving socket and starts its thread: UDP on
    // port_nb ("Net receive_broadcast"), TCP listening on port_nb ("Net
    // listen", then "Net receive_tcp" per connection) or TCP calling dst_ip
    // on port_nb ("Net receive_tcp"). port_nb 0 shares link 0's socket.
    // 0 (or already running), -1 with "Can't start." (and with
    // disable_when_connection_failed, enable cleared), -7 when the
    // destination is unusable.
    INT32 start();
    // The destination from dst_ip: 1 to 3 digits complete the hub's host
    // fields; "localhost"/"local" give 127.0.0.1, "broadcast"/"any"/"all"
    // 255.255.255.255 (case ignored, '_' counted as a space); otherwise a
    // dotted address. 0 (and "%s is not a valid ip address") when unusable.
    // Network order.
    UINT32 destination_address();
    // Asks the receiving thread to close its socket, and waits for its end.
    void stop();
    // A link whose reading thread ended by itself (a calling link whose peer
    // hung up, a UDP socket that failed) is stopped: its thread joined, its
    // socket deleted. Nothing for a running link. View thread.
    void stop_if_ended();
    // Whether a listening link keeps a connection just accepted from that
    // peer (network order): only an allowed peer (net_peer.h) is kept; a
    // refused one is told once (until the allow-list changes). Any thread.
    bool accepts_peer(UINT32 ip);
    // The port the receiving socket is bound to (0 when none).
    UINT16 receive_port() const;
    // One of the link's own sockets (sending, receiving, or its TCP call)
    // is bound to that local port, or the closed sending socket was. Any
    // thread.
    bool sends_from_port(UINT16 port);
    // A broadcast destination (network order): 255.255.255.255 or an
    // address ending in 255.
    static bool is_broadcast_address(UINT32 ip);

    // Builds one block (header block or headerless form, by type) and sends it.
    INT32 sendto(UINT32 channel_word, UINT32 type, const void* data, INT32 len);
    // Sends a datagram as it is. Returns the bytes sent, or -1 on failure
    // (no socket, a socket closing before or while it sends, a refused
    // send: counted and said); in every case, with
    // do_receive_directly_when_sent, the bytes are then received as if they
    // had arrived.
    INT32 send_raw_no_check(const void* data, INT32 len);
    // A send that failed: counted on the link and the hub, and said.
    void count_send_failure();
    // The same, refused above the hub's blk_size_max.
    INT32 send_raw(const void* data, INT32 len);

private:
    void loop_receive_broadcast();
    void loop_listen();
    void loop_receive_tcp(c_sock* sock);
    // While the link is inactive (and running, its socket open): 100 ms at a
    // time, named `site`. True when the link may go on reading; a reading
    // thread that was already waiting when the link went inactive holds
    // what it read here until it is active again.
    bool wait_while_inactive(c_sock* sock, C_PCHAR site);
    // Deletes the socket and says, in one line, `why` (when given), "Can't
    // start." and, with disable_when_connection_failed, that the link is
    // disabled (it is).
    INT32 start_failed(c_sock* sock, C_PCHAR why = nullptr);
    // The system refused the link's reading thread: its socket closed and
    // the start failed as above.
    INT32 thread_refused();

    // One accepted connection and its receive thread.
    struct connection {
        c_sock* sock = nullptr;
        std::thread thread;
        std::string rest;  // the end of a block that did not fit at once (view thread, under the mutex)
    };

    // Closes the connections that ended; the caller holds connections_mutex_.
    void connections_reap();
    // A listening link's send: the datagram to every open connection, without
    // waiting for any. What a connection can't take at once of a block it
    // began stays with it and goes first at the next send or update; a
    // connection still holding such a rest, or with no room at all, drops
    // the block (told once per peer); one that fails is closed. The bytes
    // when every connection took the block, 0 with none open, -1 when one
    // did not.
    INT32 send_to_connections(const void* data, INT32 len);
    // Sends what the connections keep of blocks they began; the caller holds
    // connections_mutex_. Whether this one has nothing left.
    bool connection_flush(connection& c);
    std::string status_;
    bool shares_base_socket_ = false;  // port_nb 0: sending through link 0
    c_sock* receive_socket_ = nullptr;  // made by start, deleted by stop
    std::thread receive_thread_;
    std::mutex connections_mutex_;       // guards connections_
    std::list<connection> connections_;
    // Guards receive_socket_ against its delete while another thread (or a
    // link sharing it) sends, and the destination.
    mutable std::mutex socket_mutex;
    bool send_closed_ = false;  // close() was called: nothing is sent until the next start
    UINT16 closed_port_ = 0;    // the local port the link sent from when close() closed it
    udp_address destination = {};
    UINT32 destination_ip_ = 0;  // network order
};
