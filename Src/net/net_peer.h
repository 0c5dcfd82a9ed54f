#pragma once
// Which peers the network hub listens to. Blocks, text commands, script
// texts and events are taken only from an allowed peer:
// - loopback (127.0.0.0/8, ::1, and IPv4 loopback mapped into IPv6);
// - the destination address of each link of the hub;
// - the addresses listed in the hub setting "allowed_peers".
// Lines made inside this process carry the sender NET_PEER_LOCAL and are
// always taken. A refused peer is logged once (until the list changes).
//
// Addresses are compared in their canonical numeric form, without port.
// The list and the refusal log are guarded by a mutex: the check may run on
// the links' receive threads while the view thread changes the setting.
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/types.h"

class c_net;

// The sender of a command line made in this process.
inline constexpr const char NET_PEER_LOCAL[] = "local";
// Refused peers remembered for the once-only log; later ones are not logged.
constexpr size_t NET_PEER_REFUSED_MAX = 4096;

class c_net_peers {
public:
    c_net_peers() = default;
    c_net_peers(const c_net_peers&) = delete;
    c_net_peers& operator=(const c_net_peers&) = delete;

    // Sets the setting "allowed_peers": numeric addresses or host names
    // separated by blanks, commas or semicolons. Names are resolved here,
    // once; an entry that can't be resolved is reported and left out.
    // Forgets the refusals logged so far. Gives the number of addresses kept.
    INT32 set_allowed(C_PCHAR list);
    // The setting as it was given.
    std::string get_allowed() const;
    // The addresses kept, canonical.
    std::vector<std::string> get_allowed_addresses() const;
    // The canonical address is in the list.
    bool is_listed(C_PCHAR address) const;

    // Records a refusal of that peer text; true the first time (the caller
    // logs it then).
    bool note_refused(C_PCHAR peer);
    void forget_refused();

private:
    mutable std::mutex mutex_;
    std::string setting_;
    std::vector<std::string> addresses_;
    std::set<std::string> refused_;
    bool refused_overflow_ = false;
};

// The canonical numeric form of an address text (no name lookup); false
// (out emptied) for a text that is not a numeric IPv4 or IPv6 address.
bool net_peer_canonical(C_PCHAR address, char* out, size_t size);
// A canonical address is a loopback address.
bool net_peer_is_loopback(C_PCHAR canonical);
// A canonical address is the destination of one of the hub's links.
bool net_peer_is_link_destination(const c_net* hub, C_PCHAR canonical);
// Whether the sender (NET_PEER_LOCAL, or the numeric address a block came
// from) may drive this instance. A refused sender is logged once. The hub
// may be null (no network): then only local and loopback senders are taken.
bool net_peer_is_allowed(c_net* hub, C_PCHAR sender);
