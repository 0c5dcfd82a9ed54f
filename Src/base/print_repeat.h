#pragma once
// The repeat rule of printed errors: an error that comes again from the same
// call site (a script file and line, a C++ function, a check and its error)
// is printed once in full, then only counted. The count is told as
// "(repeated %d times)" at most once a second, and before any line printed
// in full; a site quiet for 10 s is printed in full again. The site, not
// the text, is the key: a message whose text changes every time (a frame
// number, a name) is still one site. Any thread: each rule has its own lock.
#include <mutex>
#include <string>
#include <vector>

#include "base/types.h"

class c_print_repeat {
public:
    // Tells the count of a site in the caller's own style (prefix, colour).
    typedef void (*tell_fn)(C_PCHAR site, INT32 repeats);

    static constexpr INT64 NOTE_NS = 1000000000LL;    // one count line a second at most
    static constexpr INT64 QUIET_NS = 10000000000LL;  // after 10 s without it, in full again
    static constexpr size_t SITE_NB_MAX = 256;        // sites kept; the longest quiet one goes first

    c_print_repeat() = default;
    c_print_repeat(const c_print_repeat&) = delete;
    c_print_repeat& operator=(const c_print_repeat&) = delete;

    // True when the caller prints its line in full now (the site is new, or
    // was quiet for 10 s); the counts not told yet are told first. False when
    // the line is only counted (then, once a second, its count is told).
    bool admit(const std::string& site, tell_fn tell);
    // True when the site was admitted or counted within the quiet time.
    bool seen_recently(const std::string& site) const;
    // Tells every count not told yet (before the program ends, tests).
    void flush();
    // Forgets every site and its count without telling (a new state, tests).
    void reset();
    // The count not told yet of a site (0 when unknown).
    INT32 untold(const std::string& site) const;

private:
    struct site_rec {
        std::string site;
        tell_fn tell = nullptr;
        INT32 repeats = 0;       // counted, not told yet
        INT64 last_seen_ns = 0;  // when it came last
        INT64 last_note_ns = 0;  // when it was printed or its count told last
    };
    static void tell_rec(site_rec& rec);
    mutable std::mutex lock_;
    std::vector<site_rec> sites_;
};
