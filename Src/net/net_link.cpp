// The network link: its prints, start and stop, the receive threads, the
// block writer and the sends. Start, stop and settings on the view thread;
// the loops on their own threads; sends on the calling thread.
#include "net/net_link.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/line_reader.h"
#include "base/print.h"
#include "base/spy.h"
#include "base/thread.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_framing.h"
#include "net/net_peer.h"
#include "net/net_peer_errors.h"
#include "net/sock.h"
#include "platform/system_error.h"
#include "platform/tcp_socket.h"
#include "platform/thread_native.h"

namespace {

void put_be32(unsigned char* out, UINT32 value)
{
    out[0] = (unsigned char)(value >> 24);
    out[1] = (unsigned char)(value >> 16);
    out[2] = (unsigned char)(value >> 8);
    out[3] = (unsigned char)value;
}

void put_be_double(unsigned char* out, double value)
{
    UINT64 bits;
    memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; i++)
        out[i] = (unsigned char)(bits >> (56 - 8 * i));
}

// The datagram scratch buffer of the calling thread.
unsigned char* scratch_buffer()
{
    thread_local std::vector<unsigned char> scratch;
    if (scratch.size() < (size_t)NET_DATAGRAM_SIZE_MAX)
        scratch.resize(NET_DATAGRAM_SIZE_MAX);
    return scratch.data();
}

// The 16 bytes that open a bundle: "#bundle", a zero byte and the time tag
// that means at once.
void put_bundle_head(unsigned char* out)
{
    memcpy(out, "#bundle", 8);
    memset(out + 8, 0, 8);
}

} // namespace

UINT32 net_blk_checksum(const void* bytes, INT64 length)
{
    checksum_xor_shift state;
    checksum_xor_shift_add(state, bytes, length);
    return state.value;
}

c_net_link::~c_net_link()
{
    stop();
    close();
}

void c_net_link::print_v(C_PCHAR format, va_list args) const
{
    char prefix[32];
    snprintf(prefix, sizeof prefix, "# NET(%d) ", index);
    print_prefixed_magenta_v(prefix, format, args);
}

void c_net_link::print_error_v(C_PCHAR format, va_list args) const
{
    char prefix[32];
    snprintf(prefix, sizeof prefix, "NET(%d) ", index);
    ::print_error_v(prefix, format, args);
}

void c_net_link::print(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_v(format, args);
    va_end(args);
}

void c_net_link::print_error(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_error_v(format, args);
    va_end(args);
}

void c_net_link::receive(const void* data, INT32 len, C_PCHAR sender, UINT16 sender_port)
{
    if (!hub || !hub->active)
        return;
    hub->blk_nb_received++;
    blk_received_nb++;
    if (len < 1) {
        print_error("received block with negative or null len_, Skipping it.");
        return;
    }
    c_net_blk* blk = hub->take_free_block();
    if (!blk) {
        hub->blk_nb_dropped++;
        return;
    }
    blk->read(index, data, len, sender, sender_port);
    if (!blk->valid) {
        hub->give_back_block(blk);
        return;
    }
    if (hub->verbose_in)
        blk->print();
    if (blk->from_header) {
        hub->time_master_last = blk->time;
        hub->time_master_new = true;
    }
    if (blk->type == BLK_PING || blk->type == BLK_HELLO || blk->type == BLK_BYE) {
        blk->do_process(hub->verbose_in);
        if (hub->verbose_in)
            print("BLK processed");
        hub->give_back_block(blk);
        return;
    }
    hub->store_block(blk);
    if (hub->verbose_in)
        print("BLK stored");
}

INT32 c_net_link::thread_refused()
{
    // The socket stays without a reader: the link does not start.
    c_sock* sock = receive_socket_;
    receive_socket_ = nullptr;
    running = false;
    close();
    return start_failed(sock);
}

INT32 c_net_link::start_failed(c_sock* sock, C_PCHAR why)
{
    delete sock;
    // One cause, one line: the reason (when one is known here), "Can't
    // start." and what becomes of the link.
    const bool disabling = disable_when_connection_failed;
    print_error("%s%sCan't start.%s", why ? why : "", why ? " " : "",
                disabling ? " So link is now disabled (param disable_when_connection_failed control this)." : "");
    if (disabling)
        enabled = false;
    return ERR_ANY;
}

UINT32 c_net_link::destination_address()
{
    // 1 to 3 digits complete the host's first three address bytes.
    const char* text = dst_ip.c_str();
    const size_t n = strlen(text);
    bool digits = n >= 1 && n <= 3;
    for (size_t i = 0; digits && i < n; i++)
        digits = isdigit((unsigned char)text[i]) != 0;
    if (digits && hub) {
        char full[32];
        // In decimal: "012" is host 12, as the address check reads it.
        snprintf(full, sizeof full, "%d.%d.%d.%d", hub->host_field[0], hub->host_field[1], hub->host_field[2],
                 atoi(text));
        destination_text = full;
    } else {
        destination_text = text;
    }
    std::string key = destination_text;
    for (char& c : key)
        c = c == '_' ? ' ' : (char)tolower((unsigned char)c);
    if (key == "localhost" || key == "local")
        return htonl(INADDR_LOOPBACK);
    if (key == "broadcast" || key == "any" || key == "all")
        return htonl(INADDR_BROADCAST);
    // The dotted form only: inet_aton would take "1234" as 0.0.4.210.
    in_addr address{};
    if (inet_pton(AF_INET, destination_text.c_str(), &address) != 1 || address.s_addr == 0) {
        print_error("%s is not a valid ip address", destination_text.c_str());
        return 0;
    }
    return address.s_addr;
}

INT32 c_net_link::start()
{
    receive_active.store(active);
    if (!active)
        return ERR_ANY;
    if (net_watchdog_mode && *net_watchdog_mode && !watchdog_enable) {
        print_debug("This link is disabled in watchdog mode.");
        if (running)
            stop();
        return ERR_ANY;
    }
    if (running)
        return 0;
    // A new thread never starts over one that has not been joined.
    stop_if_ended();
    if (!enabled)
        return ERR_ANY;
    const UINT32 ip = destination_address();
    if (ip == 0)
        return -7;
    char dotted[INET_ADDRSTRLEN] = "";
    in_addr address{};
    address.s_addr = ip;
    inet_ntop(AF_INET, &address, dotted, sizeof dotted);
    UINT16 port_dst = (UINT16)(port_nb_udp_dst ? port_nb_udp_dst : port_nb);
    // Link 0 is the base: it has no other socket to share, and port 0 lets
    // the system choose its port. Another link on port 0 sends through link
    // 0's socket, whenever that one is open.
    if (port_nb == 0 && index != 0) {
        c_net_link* base = hub ? hub->links[0] : nullptr;
        if (!base || base == this) {
            ::print_error("%s() can't reuse NULL base channel", "c_net_link::start");
            return start_failed(nullptr);
        }
        print("Socket reused");
        UINT16 base_port = (UINT16)(base->port_nb_udp_dst ? base->port_nb_udp_dst : base->port_nb);
        if (base_port == 0)
            base_port = base->receive_port();
        if (set_destination(dotted, base_port, ip) != 0)
            return start_failed(nullptr);
        shares_base_socket_ = true;
        send_closed_ = false;
        running = true;
        return QVK_OK;
    }
    c_sock* sock = new c_sock();
    const INT32 port = (INT32)(UINT16)port_nb;
    if (tcp && call) {
        print("TCP try to call on port %d", port);
        if (sock->call(destination_text.c_str(), port_nb) != 0)
            return start_failed(sock);
        print("TCP call succeeded on port %d", port);
        receive_socket_ = sock;
        running = true;
        if (!thread_start_named(receive_thread_, "Net receive_tcp", [this, sock] { loop_receive_tcp(sock); }))
            return thread_refused();
        return QVK_OK;
    }
    if (tcp) {
        print("TCP try to establish socket on port %d", port);
        if (sock->listen(port_nb) != 0)
            return start_failed(sock);
        print("TCP socket established on port %d", (INT32)sock->port());
        receive_socket_ = sock;
        running = true;
        print("TCP Listen thread begin.");
        if (!thread_start_named(receive_thread_, "Net listen", [this] { loop_listen(); }))
            return thread_refused();
        print("TCP Listen thread Started.");
        return QVK_OK;
    }
    print("UDP try to create socket on port %d", port);
    // Receivers of broadcasts may share their port with other programs; a
    // unicast link must have its port to itself, or its peers' packets
    // would reach only one of the programs bound to it.
    const INT32 opened = sock->open_broadcast(port_nb, port_nb_udp_dst, broadcast_time_to_leave,
                                              is_broadcast_address(ip));
    if (opened == SOCK_ERR_PORT_TAKEN) {
        char why[256];
        std::snprintf(why, sizeof why,
                      "UDP port %d is already taken by another program: link %d can't start (only links that send "
                      "to a broadcast address share a port; set its port_nb).",
                      port, index);
        return start_failed(sock, why);
    }
    if (opened != 0)
        return start_failed(sock);
    // Sends leave through this bound socket, from port_nb, to the
    // destination (on the port the system chose when the link has none).
    if (port_dst == 0)
        port_dst = sock->port();
    if (set_destination(dotted, port_dst, ip) != 0)
        return start_failed(sock);
    {
        std::lock_guard<std::mutex> lock(socket_mutex);
        receive_socket_ = sock;
        send_closed_ = false;
    }
    running = true;
    if (udp_send_only)
        return QVK_OK;
    print("UDP socket created on port %d", (INT32)sock->port());
    print("Receive Broadcast thread will begin.");
    const bool started = thread_start_named(receive_thread_, "Net receive_broadcast", [this] {
        // Named for the system's thread lists too (cut to 15 bytes there).
        system_thread_set_name("Net receive_broadcast");
        print("Receive Broadcast thread before loop_receive_broadcast().");
        loop_receive_broadcast();
        print("Receive Broadcast thread after loop_receive_broadcast().");
    });
    if (!started)
        return thread_refused();
    print("Receive Broadcast thread should have Started.");
    return QVK_OK;
}

void c_net_link::stop()
{
    running = false;
    if (shares_base_socket_) {
        // Link 0's socket stays open for link 0.
        shares_base_socket_ = false;
        close();
        return;
    }
    if (receive_socket_)
        receive_socket_->set_closing();
    if (receive_thread_.joinable())
        receive_thread_.join();
    // No connection is added once the listening thread has ended.
    std::list<connection> ended;
    {
        std::lock_guard<std::mutex> lock(connections_mutex_);
        ended.swap(connections_);
    }
    for (connection& c : ended) {
        c.sock->set_closing();
        if (c.thread.joinable())
            c.thread.join();
        delete c.sock;
    }
    // A stopped link sends nothing; a sender of another thread that holds
    // the socket is done with it once the lock is had.
    close();
    c_sock* ended_socket;
    {
        std::lock_guard<std::mutex> lock(socket_mutex);
        ended_socket = receive_socket_;
        receive_socket_ = nullptr;
    }
    delete ended_socket;
    socket_id = 0;
}

void c_net_link::stop_if_ended()
{
    // A reading thread clears running as it ends; only this thread starts
    // and stops the link, so a thread or socket left here has ended.
    if (!running && !shares_base_socket_ && (receive_thread_.joinable() || receive_socket_))
        stop();
}

void c_net_link::connections_reap()
{
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (it->sock->is_closing() && it->thread.joinable()) {
            it->thread.join();
            delete it->sock;
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

bool c_net_link::accepts_peer(UINT32 ip)
{
    char sender[SOCK_IP_TEXT_SIZE];
    const unsigned char* b = (const unsigned char*)&ip;
    snprintf(sender, sizeof sender, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return net_peer_is_allowed(hub, sender);
}

void c_net_link::loop_listen()
{
    c_sock* listener = receive_socket_;
    print("Port %d TCP Looping on accepting connection.", (INT32)listener->port());
    while (running && !listener->is_closing()) {
        c_sock* accepted = listener->accept();
        if (!running || listener->is_closing()) {
            delete accepted;
            break;
        }
        if (!accepted) {
            ::print_error("%s() TCP Error accepting connection.", "c_net_link::loop_listen");
            continue;
        }
        // A peer that is not allowed is closed at once: it takes no place.
        if (!accepts_peer(accepted->address.ip)) {
            delete accepted;
            continue;
        }
        char sender[SOCK_IP_TEXT_SIZE];
        const unsigned char* b = (const unsigned char*)&accepted->address.ip;
        snprintf(sender, sizeof sender, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        std::lock_guard<std::mutex> lock(connections_mutex_);
        // Connections that ended are let go here.
        connections_reap();
        if ((INT32)connections_.size() >= CONNECTION_NB_MAX) {
            char line[256];
            snprintf(line, sizeof line,
                     "NET(%d) TCP connection from %s refused: %d connections already open (a silent one is closed "
                     "after %d s).",
                     index, sender, CONNECTION_NB_MAX, CONNECTION_IDLE_SECONDS);
            net_peer_error("TCP connections all taken", sender, line);
            delete accepted;
            continue;
        }
        print("TCP connection just accepted.");
        print("TCP Receive thread begin.");
        // A silent connection's receive times out.
        accepted->set_receive_timeout(CONNECTION_IDLE_SECONDS * 1000);
        std::thread reader;
        if (!thread_start_named(reader, "Net receive_tcp", [this, accepted] { loop_receive_tcp(accepted); })) {
            // No thread to read it: the connection is closed at once.
            delete accepted;
            continue;
        }
        connections_.emplace_back();
        connection& c = connections_.back();
        c.sock = accepted;
        c.thread = std::move(reader);
        print("TCP Receive thread Started.");
    }
    print("TCP Listen thread ended.");
}

namespace {

// Where the pieces of a raw TCP stream go: the link's receive, with the
// connection's peer.
struct tcp_peer {
    c_net_link* link;
    const char* sender;
    UINT16 port;
};

void tcp_piece_receive(void* context, const char* bytes, INT32 length)
{
    tcp_peer* peer = static_cast<tcp_peer*>(context);
    peer->link->receive(bytes, length, peer->sender, peer->port);
}

} // namespace

void c_net_link::loop_receive_tcp(c_sock* sock)
{
    std::vector<char> buffer(SOCK_RECV_BUFFER_SIZE);
    char sender[SOCK_IP_TEXT_SIZE];
    const unsigned char* b = (const unsigned char*)&sock->address.ip;
    snprintf(sender, sizeof sender, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    // The framing's state, or the raw stream's unfinished block, lasts
    // across receives.
    std::unique_ptr<c_net_framing> framing;
    if (!tcp_no_marker)
        framing = std::make_unique<c_net_framing>(this, sender, sock->address.port);
    tcp_peer peer{this, sender, sock->address.port};
    c_net_blk_stream blocks(tcp_piece_receive, &peer);
    print("Socket %d port %d : Looping on TCP net reception.", (int)sock->descriptor, (INT32)sock->port());
    // Accepted connections have a receive time-out: the idle bound.
    const bool accepted = sock != receive_socket_;
    auto last_data = std::chrono::steady_clock::now();
    while (running && !sock->is_closing()) {
        if (!receive_active.load()) {
            sleep_milliseconds(100, "sleep_loop_receive_tcp");
            continue;
        }
        INT32 n = sock->recv(buffer.data());
        if (n < 0)
            break;
        if (n > 0 && !wait_while_inactive(sock, "sleep_loop_receive_tcp"))
            break;
        if (n == 0) {
            if (accepted &&
                std::chrono::steady_clock::now() - last_data >= std::chrono::seconds(CONNECTION_IDLE_SECONDS - 1)) {
                char line[256];
                snprintf(line, sizeof line, "NET(%d) TCP connection from %s sent nothing for %d s: closed.", index,
                         sender, CONNECTION_IDLE_SECONDS);
                net_peer_error("TCP connection silent", sender, line);
            }
            print_error("%s() Pb: Exiting reception loop.", "c_net_link::loop_receive_tcp");
            break;
        }
        last_data = std::chrono::steady_clock::now();
        buffer[(size_t)n] = 0;
        if (framing) {
            framing->feed(buffer.data(), n);
        } else {
            if (hub && hub->verbose_in && verbose) {
                char text[256];
                sock_printable(buffer.data(), n, text, sizeof text);
                print("TCP received %d bytes: %s", n, text);
            }
            blocks.set_raw(blk_always_valid);
            blocks.feed(buffer.data(), n);
        }
    }
    // A connection that ends inside a block or a framed message is told once.
    INT32 unfinished = blocks.drop();
    bool inside = unfinished > 0;
    if (framing) {
        const INT32 open = framing->drop();
        if (open >= 0) {
            inside = true;
            unfinished = open;
        }
    }
    if (inside) {
        char line[256];
        snprintf(line, sizeof line,
                 "NET(%d) TCP connection from %s ended inside a block: its %d bytes received are dropped.", index,
                 sender, unfinished);
        net_peer_error("TCP connection ended inside a block", sender, line);
    }
    // Shut down here, released by the listening thread or the stop: the
    // descriptor stays ours until then.
    sock->set_closing();
    print("TCP Receive thread ended.");
    if (sock == receive_socket_ && tcp && call) {
        // This thread can't join itself: the link's next update (or start)
        // completes the stop.
        running = false;
        print("This was a calling link so it will stop.");
    }
}

bool c_net_link::wait_while_inactive(c_sock* sock, C_PCHAR site)
{
    while (!receive_active.load()) {
        if (!running || sock->is_closing())
            return false;
        sleep_milliseconds(100, site);
    }
    return running && !sock->is_closing();
}

UINT16 c_net_link::receive_port() const
{
    return receive_socket_ ? receive_socket_->port() : 0;
}

bool c_net_link::is_broadcast_address(UINT32 ip)
{
    // 255.255.255.255, or a network's broadcast (last byte 255).
    const unsigned char* b = (const unsigned char*)&ip;
    return ip == htonl(INADDR_BROADCAST) || b[3] == 255;
}

bool c_net_link::sends_from_port(UINT16 port)
{
    if (port == 0)
        return false;
    // Under the lock: the view thread deletes a stopped link's socket.
    std::lock_guard<std::mutex> lock(socket_mutex);
    if (receive_socket_ && receive_socket_->descriptor >= 0) {
        if (receive_socket_->port() == port)
            return true;
        if (receive_socket_->stream && ip_socket_local_port(receive_socket_->descriptor) == port)
            return true;
    }
    return port == closed_port_;
}

void c_net_link::loop_receive_broadcast()
{
    print("Looping on broadcast net reception.");
    if (!system_process_priority_raise())
        ::print_error("Can't set Priority Class");
    if (!system_thread_priority_raise())
        ::print_error("Can't set Thread Priority");
    std::vector<char> buffer(SOCK_RECV_BUFFER_SIZE + 12);
    c_sock* sock = receive_socket_;
    while (running && !sock->is_closing()) {
        if (!receive_active.load()) {
            sleep_milliseconds(100, "sleep_loop_receive_broadcast");
            continue;
        }
        sock_address from;
        INT32 n = sock->recv_broadcast(buffer.data(), &from);
        if (n < 0)
            break;
        if (n == 0)
            continue;
        if (!wait_while_inactive(sock, "sleep_loop_receive_broadcast"))
            break;
        char sender[SOCK_IP_TEXT_SIZE];
        const unsigned char* b = (const unsigned char*)&from.ip;
        snprintf(sender, sizeof sender, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        receive(buffer.data(), n, sender, from.port);
    }
    running = false;
    print("Exit on broadcast net reception.");
}

bool c_net_link::has_socket() const
{
    // A TCP link sends on its connections.
    if (tcp && running && receive_socket_)
        return true;
    // A UDP link sends through its bound socket, or link 0's that it shares.
    std::lock_guard<std::mutex> lock(socket_mutex);
    return running && !send_closed_ && (shares_base_socket_ || receive_socket_);
}

INT32 c_net_link::set_destination(C_PCHAR host, UINT16 port, UINT32 ip)
{
    udp_address address{};
    if (!udp_address_resolve(host, port, &address)) {
        ::print_error("%s() can't resolve address %s", "c_net_link::set_destination", host ? host : "(null)");
        return ERR_ANY;
    }
    if (ip == 0 && address.length >= sizeof(sockaddr_in)) {
        sockaddr_in v4;
        memcpy(&v4, address.bytes, sizeof v4);
        if (v4.sin_family == AF_INET)
            ip = v4.sin_addr.s_addr;
    }
    std::lock_guard<std::mutex> lock(socket_mutex);
    destination = address;
    destination_ip_ = ip;
    return QVK_OK;
}

void c_net_link::close()
{
    std::lock_guard<std::mutex> lock(socket_mutex);
    if (!send_closed_ && receive_socket_ && receive_socket_->port() != 0)
        closed_port_ = receive_socket_->port();
    send_closed_ = true;
}

INT32 c_net_link::sendto(UINT32 channel_word, UINT32 type, const void* data, INT32 len)
{
    if (!active || !enabled || !has_socket() || !data || len == 0)
        return 0;
    if (len < 0) {
        ::print_error("%s() Huh?  Problem on len of block to send.", "c_net_link::sendto");
        return ERR_ANY;
    }
    bool leading_zero = type == BLK_MAXMSP && hub && hub->MaxMsp_block_with_leading_zero;
    INT64 total;
    switch (type) {
    case BLK_MAXMSP: total = (INT64)len + (leading_zero ? 24 : 20); break;
    case BLK_OSC: total = (INT64)len + 16; break;
    case BLK_TEXT_8: total = (INT64)len + 1; break;
    case BLK_RAW: total = len; break;
    default: total = (INT64)len + NET_BLK_HEADER_SIZE; break;
    }
    if (total > NET_DATAGRAM_SIZE_MAX) {
        ::print_error("%s() block of %lld bytes is larger than %d bytes, not sent", "c_net_link::sendto",
                    (long long)total, NET_DATAGRAM_SIZE_MAX);
        // A header block refused still takes its number, so that a
        // receiver counting lost blocks sees the gap.
        if (type != BLK_MAXMSP && type != BLK_OSC && type != BLK_TEXT_8 && type != BLK_RAW)
            blk_id.fetch_add(1);
        count_send_failure();
        return ERR_OUT_OF_BOUND;
    }

    unsigned char* out = scratch_buffer();
    switch (type) {
    case BLK_MAXMSP:
        put_bundle_head(out);
        put_be32(out + 16, (UINT32)(leading_zero ? len + 4 : len));
        if (leading_zero)
            put_be32(out + 20, 0);
        memcpy(out + (leading_zero ? 24 : 20), data, (size_t)len);
        break;
    case BLK_OSC:
        put_bundle_head(out);
        memcpy(out + 16, data, (size_t)len);
        break;
    case BLK_TEXT_8:
        out[0] = (unsigned char)BLK_TEXT_8;
        memcpy(out + 1, data, (size_t)len);
        break;
    case BLK_RAW:
        memcpy(out, data, (size_t)len);
        break;
    default: {
        put_be32(out + 0, channel_word);
        put_be32(out + 4, hub ? hub->host_id : 0);
        put_be32(out + 8, blk_id.fetch_add(1) + 1);
        put_be_double(out + 12, net_clock_seconds());
        put_be32(out + 20, type);
        put_be32(out + 24, (UINT32)len);
        memset(out + 28, 0, 4);
        memcpy(out + NET_BLK_HEADER_SIZE, data, (size_t)len);
        if (!blk_checksum_skip) {
            // Stored in the sender's own byte order, not converted.
            UINT32 sum = net_blk_checksum(out, total);
            memcpy(out + 28, &sum, 4);
        }
        break;
    }
    }
    return send_raw_no_check(out, (INT32)total);
}

void c_net_link::count_send_failure()
{
    send_error_nb++;
    blk_out_error_nb++;
    if (hub)
        hub->blk_nb_out_error++;
    print_error("%s() block not send.", "c_net_link::send_raw_no_check");
}

INT32 c_net_link::send_raw_no_check(const void* data, INT32 len)
{
    if (!data || len <= 0)
        return 0;
    if (hub && hub->verbose_out)
        print("OUT send block (len %d)", len);
    // Sent or not, the bytes are read back as if they had arrived.
    auto loop_back = [&](INT32 result) {
        if (do_receive_directly_when_sent)
            receive(data, len, NET_PEER_LOCAL);
        return result;
    };
    if (len > NET_DATAGRAM_SIZE_MAX) {
        debug_break("c_sock::sendto block too big : %d for a maximum of %d", len, NET_DATAGRAM_SIZE_MAX);
        count_send_failure();
        return loop_back(ERR_ANY);
    }
    if (tcp && !call && running && receive_socket_)
        return loop_back(send_to_connections(data, len));
    // No socket, or one that is closing (a called peer that hung up, a
    // stopped link 0 under a link sharing it), sends nothing: a failure.
    // The socket tells its own failures, and a close that began while it
    // sent (a failure too).
    bool sent_all = false;
    if (tcp && call) {
        // A calling TCP link sends on its connection.
        if (receive_socket_ && !receive_socket_->is_closing())
            sent_all = receive_socket_->sendto(0, data, len) == 0;
    } else if (!tcp) {
        // The bound socket (link 0's for a link on port 0) sends, from its
        // port, to this link's destination.
        c_net_link* owner = this;
        if (shares_base_socket_)
            owner = hub ? hub->links[0] : nullptr;
        UINT32 ip;
        {
            std::lock_guard<std::mutex> lock(socket_mutex);
            ip = destination_ip_;
        }
        if (owner) {
            std::lock_guard<std::mutex> lock(owner->socket_mutex);
            c_sock* sock = owner->receive_socket_;
            if (sock && !sock->is_closing() && !(owner == this && send_closed_))
                sent_all = sock->sendto(ip, data, len) == 0;
        }
    }
    INT32 result = len;
    if (!sent_all) {
        count_send_failure();
        result = ERR_ANY;
    } else {
        sent_nb++;
        sent_bytes += len;
        blk_sent_nb++;
        if (hub)
            hub->blk_nb_sent++;
    }
    return loop_back(result);
}

namespace {

// A connection's peer as text, for its lines.
void peer_text(const c_sock* sock, char (&out)[SOCK_IP_TEXT_SIZE])
{
    const unsigned char* b = (const unsigned char*)&sock->address.ip;
    snprintf(out, sizeof out, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

}  // namespace

bool c_net_link::connection_flush(connection& c)
{
    if (c.rest.empty())
        return true;
    if (c.sock->is_closing())
        return false;
    const INT32 sent = c.sock->send_some(c.rest.data(), (INT32)c.rest.size());
    if (sent < 0) {
        c.sock->set_closing();
        return false;
    }
    c.rest.erase(0, (size_t)sent);
    return c.rest.empty();
}

INT32 c_net_link::send_to_connections(const void* data, INT32 len)
{
    INT32 reached = 0;
    INT32 failed = 0;
    {
        std::lock_guard<std::mutex> lock(connections_mutex_);
        for (connection& c : connections_) {
            if (c.sock->is_closing())
                continue;
            // A block goes whole after the one before it, or not at all.
            const INT32 sent = connection_flush(c) ? c.sock->send_some(data, len) : 0;
            if (sent > 0) {
                if (sent < len)
                    c.rest.assign((const char*)data + sent, (size_t)(len - sent));
                reached++;
                continue;
            }
            if (c.sock->is_closing())
                continue;
            failed++;
            char sender[SOCK_IP_TEXT_SIZE];
            peer_text(c.sock, sender);
            char line[256];
            if (sent == 0) {
                snprintf(line, sizeof line,
                         "NET(%d) TCP connection from %s reads too slowly: a block of %d bytes was not sent.", index,
                         sender, len);
                net_peer_error("TCP peer reads too slowly", sender, line);
                continue;
            }
            c.sock->set_closing();
        }
    }
    if (reached + failed == 0)
        return 0;
    if (reached > 0) {
        sent_nb++;
        sent_bytes += len;
        blk_sent_nb++;
        if (hub)
            hub->blk_nb_sent++;
    }
    if (failed > 0) {
        send_error_nb++;
        blk_out_error_nb++;
        if (hub)
            hub->blk_nb_out_error++;
        return ERR_ANY;
    }
    return len;
}

INT32 c_net_link::send_raw(const void* data, INT32 len)
{
    if (!active || !enabled || !has_socket() || !data || len == 0)
        return 0;
    const INT32 limit = hub ? hub->blk_size_max : NET_DATAGRAM_SIZE_MAX;
    if (len > limit) {
        print_error("%s() Block to send with data len %d bigger than max %d : Skipping.", "c_net_link::send_raw", len,
                    limit);
        return ERR_ANY;
    }
    return send_raw_no_check(data, len);
}

void c_net_link::update()
{
    receive_active.store(active);
    stop_if_ended();
    if (start_trig) {
        start_trig = false;
        start();
    }
    if (stop_trig) {
        stop_trig = false;
        stop();
    }
    socket_id = receive_socket_ ? (INT32)receive_socket_->descriptor : 0;
    // The ends of blocks that the connections could not take at once.
    if (tcp && !call && running) {
        std::lock_guard<std::mutex> lock(connections_mutex_);
        for (connection& c : connections_)
            connection_flush(c);
    }
}

void c_net_link::restart()
{
    stop();
    start_trig = false;
    start();
    update();
}

C_PCHAR c_net_link::status_text()
{
    status_.clear();
    if (!active)
        status_ = "off";
    else if (!enabled)
        status_ = " Disabled";
    else if (!running)
        status_ = " Stopped";
    status_ += tcp ? " Tcp" : " UDP";
    if (dst_ip.len > 0) {
        status_ += " ";
        status_ += dst_ip.c_str();
    }
    if (port_nb != 0)
        status_ += ":" + std::to_string(port_nb);
    if (blk_received_nb > 0 || blk_sent_nb > 0)
        status_ += " " + std::to_string(blk_received_nb.load()) + " | " + std::to_string(blk_sent_nb.load());
    return status_.c_str();
}
