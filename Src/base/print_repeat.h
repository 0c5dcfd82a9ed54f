#pragma once
// The repeat rule of printed errors: an error that comes again from the same
// call site (a script file and line, a C++ function, a check and its error,
// a kind of peer error and its sender) is printed once in full, then only
// counted. The count is told naming the site's text ("<text> (repeated %d
// times)") 1 s, 10 s and 60 s after the line in full, then at most every 10
// minutes (by the next call, or by the print layer's own flush of the
// frames, which visits every rule), and before any line printed in full; a
// site quiet for a minute is printed in full again, as the print layer's
// lines are. At quit the print layer's flush tells every rule's counts.
// The site, not the text, is the key: a message whose text changes every
// time (a frame number, a name) is still one site (identical lines are
// held back by the print layer itself). Any thread: each rule has its own
// lock.
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/types.h"

class c_print_repeat {
public:
    // Tells the count of a site in the caller's own style (prefix, colour);
    // `text` is the text given with the site's last line in full ("" when
    // none), or the overflow text for OVERFLOW_SITE.
    typedef void (*tell_fn)(C_PCHAR site, C_PCHAR text, INT32 repeats);

    // What a line in full tells first: every count not told yet (one log
    // read in order), or only its own site's count (the peers' errors, whose
    // counts are told by flush_due).
    enum class before_full { every_count, own_count };

    static constexpr INT64 NOTE_NS = 1000000000LL;    // the first count line, a second after the line
    static constexpr INT64 QUIET_NS = 60000000000LL;  // after a minute without it, in full again
    // Sites kept at once. Past that, the sites quiet for a minute are forgotten
    // (their counts told first); while none is, a new site is counted under
    // OVERFLOW_SITE, shared by all of them, so the lines printed stay bounded
    // whatever number of sites comes (a peer can make up senders).
    static constexpr size_t SITE_NB_MAX = 1024;
    static constexpr C_PCHAR OVERFLOW_SITE = "\n";

    // What a count line names: the text given with the site's last line in
    // full, else the site itself.
    static C_PCHAR named(C_PCHAR site, C_PCHAR text) { return text != nullptr && *text ? text : site; }
    // The form of a message, for a site key that tells messages apart: its
    // text with each run of digits as "#", so a message whose numbers
    // change every frame is one form and two different messages are two.
    static std::string form_of(C_PCHAR text);

    explicit c_print_repeat(before_full order = before_full::every_count,
                            C_PCHAR overflow_text = "Errors of too many sites: the others are counted here");
    // Tells its counts not told yet, and leaves the print layer's flush.
    ~c_print_repeat();
    c_print_repeat(const c_print_repeat&) = delete;
    c_print_repeat& operator=(const c_print_repeat&) = delete;

    // True when the caller prints its line in full now (the site is new, or
    // was quiet for a minute); the counts not told yet are told first (see
    // before_full). False when the line is only counted (then, at the pace
    // above, its count is told). `text` is kept for the site's count lines.
    bool admit(const std::string& site, tell_fn tell, const std::string& text = std::string());
    // True when the site was admitted or counted within the quiet time.
    bool seen_recently(const std::string& site) const;
    // Counts the site as admit does when it was seen within the quiet time
    // (its count told when due) and gives true; false, counting nothing,
    // when it was not (the caller then admits it with its text).
    bool count_if_seen(const std::string& site);
    // Tells the counts that are due at the pace above (called every frame).
    void flush_due();
    // Tells every count not told yet (before the program ends, tests).
    void flush();
    // Forgets every site and its count without telling (a new state, tests).
    void reset();
    // The count not told yet of a site (0 when unknown).
    INT32 untold(const std::string& site) const;
    // The counts not told yet, over every site.
    INT64 untold_total() const;

    // The print layer's flushes: every rule living, its counts due (each
    // frame: costs an atomic read while no rule counts anything), or all
    // of them (at quit).
    static void flush_due_every_rule();
    static void flush_every_rule();

private:
    struct site_rec {
        std::string site;
        std::string text;        // given with its last line in full
        tell_fn tell = nullptr;
        INT32 repeats = 0;       // counted, not told yet
        INT64 last_seen_ns = 0;  // when it came last
        INT64 full_ns = 0;       // when it was printed in full last
        INT64 next_note_ns = 0;  // its count is told from then on
    };
    void tell_rec(site_rec& rec);
    // One more repeat of a site seen within the quiet time (under the lock).
    void count_rec(site_rec& rec, INT64 now);
    // Forgets the sites quiet for the quiet time, their counts told first.
    void forget_quiet(INT64 now);
    // The record of a site, or null (under the lock).
    site_rec* find(const std::string& site);
    const site_rec* find(const std::string& site) const;
    const before_full order_;
    const std::string overflow_text_;
    mutable std::mutex lock_;
    std::vector<site_rec> sites_;
    // Each site's place in sites_: a repeat costs one lookup, however many
    // sites are kept.
    std::unordered_map<std::string, size_t> index_;
};
