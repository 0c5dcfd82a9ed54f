// The peers' errors, printed once per kind and sender, then counted: the
// repeat rule of printed errors (base/print_repeat.h), one site per kind and
// sender, its count line ending the error's own line.
#include "net/net_peer_errors.h"

#include <string>

#include "base/print.h"
#include "base/print_repeat.h"

namespace {

void tell_peer(C_PCHAR, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", text, repeats);
}

void tell_peer_debug(C_PCHAR, C_PCHAR text, INT32 repeats)
{
    print_debug("%s (repeated %d times)", text, repeats);
}

// One site per kind and sender. A line in full tells only its own count:
// the others are told by the hub's update, once they are due.
c_print_repeat& errors()
{
    static c_print_repeat rule(c_print_repeat::before_full::own_count,
                               "Peer errors of too many kinds and senders: the others are counted here");
    return rule;
}

thread_local C_PCHAR scope_sender = nullptr;

} // namespace

namespace {

bool peer_line(C_PCHAR kind, C_PCHAR sender, C_PCHAR line, bool debug)
{
    if (!kind)
        kind = "";
    if (!sender)
        sender = "";
    if (!line)
        line = "";
    if (!errors().admit(std::string(kind) + '\n' + sender, debug ? tell_peer_debug : tell_peer, line))
        return false;
    if (debug)
        print_debug("%s", line);
    else
        print_error("%s", line);
    return true;
}

} // namespace

bool net_peer_error(C_PCHAR kind, C_PCHAR sender, C_PCHAR line)
{
    return peer_line(kind, sender, line, false);
}

bool net_peer_debug(C_PCHAR kind, C_PCHAR sender, C_PCHAR line)
{
    return peer_line(kind, sender, line, true);
}

void net_peer_errors_flush()
{
    errors().flush_due();
}

void net_peer_errors_reset()
{
    errors().reset();
}

INT64 net_peer_errors_pending()
{
    return errors().untold_total();
}

osc_peer_scope::osc_peer_scope(C_PCHAR sender) : previous_(scope_sender)
{
    scope_sender = (sender && *sender) ? sender : nullptr;
}

osc_peer_scope::~osc_peer_scope()
{
    scope_sender = previous_;
}

C_PCHAR osc_peer_scope::current()
{
    return scope_sender;
}
