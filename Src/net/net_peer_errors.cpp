// The peers' errors, printed once per kind and sender, then counted. The
// table is guarded by one mutex; the lines are printed after it is released.
#include "net/net_peer_errors.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/print.h"

namespace {

constexpr INT64 NOTE_NS = 1000000000;    // one count line a second at most
constexpr INT64 QUIET_NS = 10000000000;  // after 10 s without it, in full again
// Kinds and senders remembered at once; past that, quiet ones are forgotten,
// and while none is, new ones share one entry.
constexpr size_t ENTRY_MAX = 1024;

struct entry {
    std::string line;       // the line last printed in full
    INT64 repeats = 0;      // repeats not yet told
    INT64 last_note_ns = 0; // when the line or its count was last printed
    INT64 last_seen_ns = 0; // when it last came
};

struct table {
    std::mutex mutex;
    std::map<std::string, entry> entries;
};

table& errors()
{
    static table t;
    return t;
}

INT64 now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string count_line(const entry& e)
{
    return e.line + " (repeated " + std::to_string(e.repeats) + " times)";
}

void print_lines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        print_error("%s", line.c_str());
}

// Forgets the entries that are quiet and have nothing left to tell; the
// caller holds the lock.
void forget_quiet(table& t, INT64 now)
{
    for (auto it = t.entries.begin(); it != t.entries.end();) {
        if (it->second.repeats == 0 && now - it->second.last_seen_ns > QUIET_NS)
            it = t.entries.erase(it);
        else
            ++it;
    }
}

thread_local C_PCHAR scope_sender = nullptr;

} // namespace

bool net_peer_error(C_PCHAR kind, C_PCHAR sender, C_PCHAR line)
{
    if (!kind)
        kind = "";
    if (!sender)
        sender = "";
    if (!line)
        line = "";
    const INT64 now = now_ns();
    std::vector<std::string> out;
    bool printed = false;
    {
        table& t = errors();
        std::lock_guard<std::mutex> lock(t.mutex);
        std::string key = std::string(kind) + '\n' + sender;
        if (t.entries.size() >= ENTRY_MAX && t.entries.find(key) == t.entries.end()) {
            forget_quiet(t, now);
            if (t.entries.size() >= ENTRY_MAX) {
                key = "\n";
                line = "Peer errors of too many kinds and senders: the others are counted here";
            }
        }
        auto found = t.entries.find(key);
        if (found == t.entries.end() || now - found->second.last_seen_ns > QUIET_NS) {
            entry& e = t.entries[key];
            if (e.repeats > 0)
                out.push_back(count_line(e));
            e.line = line;
            e.repeats = 0;
            e.last_note_ns = now;
            e.last_seen_ns = now;
            out.push_back(e.line);
            printed = true;
        } else {
            entry& e = found->second;
            e.repeats++;
            e.last_seen_ns = now;
            if (now - e.last_note_ns >= NOTE_NS) {
                out.push_back(count_line(e));
                e.repeats = 0;
                e.last_note_ns = now;
            }
        }
    }
    print_lines(out);
    return printed;
}

void net_peer_errors_flush()
{
    const INT64 now = now_ns();
    std::vector<std::string> out;
    {
        table& t = errors();
        std::lock_guard<std::mutex> lock(t.mutex);
        for (auto& [key, e] : t.entries) {
            if (e.repeats > 0 && now - e.last_note_ns >= NOTE_NS) {
                out.push_back(count_line(e));
                e.repeats = 0;
                e.last_note_ns = now;
            }
        }
    }
    print_lines(out);
}

void net_peer_errors_reset()
{
    table& t = errors();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.entries.clear();
}

INT64 net_peer_errors_pending()
{
    table& t = errors();
    std::lock_guard<std::mutex> lock(t.mutex);
    INT64 n = 0;
    for (const auto& [key, e] : t.entries)
        n += e.repeats;
    return n;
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
