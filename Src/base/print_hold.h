#pragma once
// The repeat rule of the print layer: a line (its colour and its whole text,
// numbers included) printed again within a minute is counted, not printed,
// unless it comes again in the report (an occasion: the start-up, a load, a
// device list) it was printed in full in: there equal lines are said as
// they come, up to SAME_OCCASION_MAX of them, past that counted too.
// Its count is told as "<line> (repeated N times)" 1 s, 10 s and 60 s after
// the line in full, then at most every 10 minutes while the repeats go on,
// and before the line is printed in full again. The table is bounded: past
// its bound, the line seen least recently is forgotten (its count told).
// A keyed line (a library's line of one source, whose numbers change) is
// matched by its key instead, and said once while its source lasts.
// Not locked: the print layer calls it under its own lock.
#include <limits>
#include <list>
#include <string>
#include <unordered_map>

#include "base/print.h"
#include "base/print_repeat.h"

class c_print_hold {
public:
    // Lines kept at once: the bound of the per-site rules.
    static constexpr size_t LINE_NB_MAX = c_print_repeat::SITE_NB_MAX;
    // A line not seen for this long is printed in full again.
    static constexpr INT64 QUIET_NS = 60000000000LL;
    // Equal lines said as they come on one occasion, at most.
    static constexpr INT32 SAME_OCCASION_MAX = 100;

    // Tells the count of a line: its text, its colour, the repeats counted
    // since its last line or count.
    typedef void (*tell_fn)(const std::string& text, const console_color_rec& color, INT32 repeats);

    // When the count of a line printed in full at `full_ns` is told next,
    // after `now_ns`: 1 s, 10 s and 60 s after it, then every 10 minutes.
    static INT64 next_note_after(INT64 full_ns, INT64 now_ns);

    // True when the line is printed in full now (new, quiet for a minute,
    // or said again in the report it was printed in full in: `occasion`, a
    // report's number, -1 for a line of no report); false when
    // it is only counted. The counts due meanwhile (its own, or the one of a
    // line forgotten for room) are told first. With a key, the line is
    // matched by its key (and colour) instead of its text, and a key seen
    // once is counted for as long as the table keeps it, however long it was
    // quiet, whatever the occasion.
    bool admit(const char* text, const console_color_rec& color, INT64 now_ns, tell_fn tell,
               const char* key = nullptr, INT64 occasion = -1);
    // Tells the counts whose time has come (called every frame).
    void flush_due(INT64 now_ns, tell_fn tell);
    // Tells every count not told yet (at quit).
    void flush(tell_fn tell);
    // Tells the counts of the keyed lines whose key begins with `prefix`
    // and forgets those lines: their source has ended.
    void end_keys(const std::string& prefix, tell_fn tell);
    // Forgets every line without telling.
    void reset();
    // Lines with a count not told yet; the earliest time one is due.
    INT32 untold_lines() const { return untold_lines_; }
    INT64 next_due_ns() const { return next_due_ns_; }
    // The repeats not told yet, over every line; the lines kept.
    INT64 untold_total() const;
    size_t size() const { return lines_.size(); }

private:
    struct line_rec {
        UINT64 hash = 0;
        std::string text;
        std::string key;     // matched instead of the text when keyed
        bool keyed = false;
        console_color_rec color = {0.f, 0.f, 0.f, false};
        INT64 full_ns = 0;       // printed in full last
        INT64 last_seen_ns = 0;  // came last
        INT64 next_note_ns = 0;  // its count is told from then on
        INT32 untold = 0;        // counted, not told yet
        INT64 occasion = -1;     // the report it was printed in full in (-1: none)
        INT32 said = 0;          // printed in full in that report
    };
    static UINT64 hash_of(const char* text, const console_color_rec& color, bool keyed);
    static bool same_color(const console_color_rec& a, const console_color_rec& b);
    void tell_rec(line_rec& rec, tell_fn tell);
    void refresh_due();
    // The lines, the one seen last first: the one that goes for room is the
    // last, and its record is reused for the new line.
    std::list<line_rec> lines_;
    std::unordered_map<UINT64, std::list<line_rec>::iterator> index_;
    INT32 untold_lines_ = 0;
    INT64 next_due_ns_ = std::numeric_limits<INT64>::max();
};
