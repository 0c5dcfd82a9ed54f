// The peer filter of the network hub: which senders are allowed (loopback,
// the links' destinations, "allowed_peers") and the log of refused ones.
// Any thread; each peer list is guarded by its mutex_.
#include "net/net_peer.h"

#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "net/net.h"
#include "net/net_link.h"
#include "net/net_peer_errors.h"
#include "net/sock.h"
#include "platform/udp_socket.h"

namespace {

// Peer texts are logged at most this long.
constexpr size_t PEER_TEXT_SHOWN = 128;

// The refusal log of senders seen while no hub exists.
c_net_peers& peers_without_hub()
{
    // The static is built on the first call, by one thread alone even when several arrive
    // together, and then lasts until the program ends. No address list is set on it here:
    // net_peer_is_allowed uses its refusal memory only.
    static c_net_peers peers;
    return peers;
}

// A peer text as it may be printed: control bytes replaced, length bounded.
std::string printable(C_PCHAR text)
{
    if (text == nullptr)
        return "(none)";
    // strnlen stops after 128 bytes, so a longer text is neither scanned to its end nor copied
    // whole.
    std::string out(text, strnlen(text, PEER_TEXT_SHOWN));
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        // A line feed or escape byte would let a peer's text break up the log line. Bytes from
        // 0x80 up pass unchanged, so UTF-8 stays readable.
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    return out;
}

bool is_separator(char c)
{
    // The signed cast makes bytes from 0x80 up negative, so they separate entries just as blanks
    // and control characters do.
    return c == ',' || c == ';' || static_cast<signed char>(c) <= 32;
}

}  // namespace

// ---------------------------------------------------------------- own senders

bool c_net::is_own_sender(C_PCHAR address, UINT16 port)
{
    if (!address)
        return false;
    // "local" is not a numeric address, so it has to be recognised before the canonical form is
    // asked for.
    if (strcmp(address, NET_PEER_LOCAL) == 0)
        return true;
    char canonical[UDP_HOST_TEXT_SIZE];
    if (!net_peer_canonical(address, canonical, sizeof canonical))
        return false;
    bool local = net_peer_is_loopback(canonical);
    for (INT32 i = 0; !local && i < 4; i++) {
        C_PCHAR mine = net_get_host_ip_text(i);
        local = mine && strcmp(mine, canonical) == 0;
    }
    if (!local)
        return false;
    // A local address alone proves little, since another instance on this machine shares it. The
    // port must also be one that a link of this hub sends from.
    for (c_net_link* link : links)
        if (link && link->sends_from_port(port))
            return true;
    return false;
}

void c_net::host_id_clash(INT32 link_index, C_PCHAR address, UINT16 port)
{
    // Counts every clash, including those whose line net_peer_error only counts instead of
    // printing.
    blk_nb_host_id_clash++;
    const std::string from = printable(address) + ":" + std::to_string(port);
    char line[320];
    snprintf(line, sizeof line,
             "NET(%d) host id %u is used by another instance at %s: set host_id or use_ip_as_host_id = OFF",
             link_index, host_id, from.c_str());
    // The port is part of the sender key, so two instances at one address, on ports 9000 and 9001,
    // each get their own full line.
    net_peer_error("host id", from.c_str(), line);
}

// ---------------------------------------------------------------- c_net_peers

INT32 c_net_peers::set_allowed(C_PCHAR list)
{
    // Names are resolved before the lock: a slow lookup doesn't hold up the
    // receive threads.
    std::vector<std::string> kept;
    const std::string text = list ? list : "";
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_separator(text[at]))
            at++;
        size_t end = at;
        while (end < text.size() && !is_separator(text[end]))
            end++;
        if (end == at)
            break;
        const std::string entry = text.substr(at, end - at);
        at = end;
        char canonical[UDP_HOST_TEXT_SIZE];
        // Numeric entries are settled here without a lookup; only the others go to the resolver.
        // Port 0 is a filler, because just the host text is kept.
        if (!udp_host_text_canonical(entry.c_str(), canonical, sizeof canonical)) {
            udp_address resolved{};
            if (!udp_address_resolve(entry.c_str(), 0, &resolved) ||
                !udp_address_host_text(resolved, canonical, sizeof canonical)) {
                print_error("%s() can't resolve the allowed peer %s, left out", "c_net_peers::set_allowed",
                            printable(entry.c_str()).c_str());
                continue;
            }
        }
        kept.emplace_back(canonical);
    }
    // The setting, its addresses and the refusal log change under one lock, so no check sees a new
    // list with the old log. Clearing the log lets a peer that is still refused be reported again.
    std::lock_guard<std::mutex> lock(mutex_);
    setting_ = text;
    addresses_.swap(kept);
    refused_.clear();
    refused_overflow_ = false;
    return static_cast<INT32>(addresses_.size());
}

std::string c_net_peers::get_allowed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return setting_;
}

std::vector<std::string> c_net_peers::get_allowed_addresses() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return addresses_;
}

// The comparison is exact, so the caller must pass the canonical form; another spelling of a
// listed address isn't found.
bool c_net_peers::is_listed(C_PCHAR address) const
{
    if (address == nullptr || address[0] == 0)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& listed : addresses_)
        if (listed == address)
            return true;
    return false;
}

bool c_net_peers::note_refused(C_PCHAR peer)
{
    // The key is the bounded printable text, which limits the memory per peer. Texts alike in
    // their first 128 bytes count as one peer, and a null one is "(none)".
    const std::string key = printable(peer);
    std::lock_guard<std::mutex> lock(mutex_);
    if (refused_.count(key))
        return false;
    // Known peers have already returned above, so only a new one gets here. With 4096 remembered,
    // the next new peer prints the overflow line and later ones stay silent.
    if (refused_.size() >= NET_PEER_REFUSED_MAX) {
        if (refused_overflow_)
            return false;
        refused_overflow_ = true;
        print_error("%s() more than %u peers refused, the next ones are not logged", "net_peer_is_allowed",
                    static_cast<unsigned>(NET_PEER_REFUSED_MAX));
        return false;
    }
    refused_.insert(key);
    return true;
}

void c_net_peers::forget_refused()
{
    std::lock_guard<std::mutex> lock(mutex_);
    refused_.clear();
    refused_overflow_ = false;
}

// ---------------------------------------------------------------- the rule

bool net_peer_canonical(C_PCHAR address, char* out, size_t size)
{
    return udp_host_text_canonical(address, out, size);
}

bool net_peer_is_loopback(C_PCHAR canonical)
{
    if (canonical == nullptr)
        return false;
    return std::strncmp(canonical, "127.", 4) == 0 || std::strcmp(canonical, "::1") == 0;
}

bool net_peer_is_link_destination(const c_net* hub, C_PCHAR canonical)
{
    if (hub == nullptr || canonical == nullptr || canonical[0] == 0)
        return false;
    for (const c_net_link* link : hub->links) {
        char destination[UDP_HOST_TEXT_SIZE];
        if (link && link->get_destination_host(destination, sizeof destination) &&
            std::strcmp(destination, canonical) == 0)
            return true;
    }
    return false;
}

bool net_peer_is_allowed(c_net* hub, C_PCHAR sender)
{
    if (sender && std::strcmp(sender, NET_PEER_LOCAL) == 0)
        return true;
    char canonical[UDP_HOST_TEXT_SIZE];
    // A null hub still lets loopback through. A sender that isn't numeric skips these tests and is
    // refused below.
    if (net_peer_canonical(sender, canonical, sizeof canonical)) {
        if (net_peer_is_loopback(canonical) || net_peer_is_link_destination(hub, canonical) ||
            (hub && hub->peers.is_listed(canonical)))
            return true;
    }
    c_net_peers& log = hub ? hub->peers : peers_without_hub();
    if (log.note_refused(sender))
        print_error("%s() peer %s refused : it is not loopback, a link's destination nor listed in allowed_peers",
                    "net_peer_is_allowed", printable(sender).c_str());
    return false;
}
