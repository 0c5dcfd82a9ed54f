#pragma once
// Errors that peers cause (malformed OSC packets, another instance using our
// host id, ...): a peer may send thousands a second, so each kind of error
// from each sender is printed once; its repeats are counted and told as
// "... (repeated N times)" at most once a second, by the next one that comes
// or by the hub's update when none comes; the same error after ten quiet
// seconds is printed in full again. Any thread: the table has its own lock.
#include "base/types.h"

// The error `line` of that kind from that sender (a numeric address, with
// its port when it matters). True when the line was printed, false when it
// was only counted.
bool net_peer_error(C_PCHAR kind, C_PCHAR sender, C_PCHAR line);
// The same rule for a peer's value that is only worth a debug line: printed
// and counted at debug level.
bool net_peer_debug(C_PCHAR kind, C_PCHAR sender, C_PCHAR line);
// Tells the counts that are due (a second after their last line). The hub's
// update calls it every frame.
void net_peer_errors_flush();
// Forgets every kind and count (tests, a new hub).
void net_peer_errors_reset();
// Errors counted and not told yet, over every kind and sender.
INT64 net_peer_errors_pending();

// While one exists on a thread, the OSC reader's errors and the MIDI value
// road's refusals (midi_set_control) on that thread are peer errors of that
// sender (the address of the block being read); scopes nest. A null or
// empty sender is no peer: the errors print as usual.
class osc_peer_scope {
public:
    explicit osc_peer_scope(C_PCHAR sender);
    ~osc_peer_scope();
    osc_peer_scope(const osc_peer_scope&) = delete;
    osc_peer_scope& operator=(const osc_peer_scope&) = delete;
    // The sender of the innermost scope of this thread, null when none.
    static C_PCHAR current();

private:
    C_PCHAR previous_;
};
