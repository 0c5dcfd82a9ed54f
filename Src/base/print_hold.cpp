// The print layer's repeat rule (base/print_hold.h): a bounded table of the
// lines printed lately, with the pace of their count lines. Called under the
// print lock.
#include "base/print_hold.h"

#include <iterator>
#include <limits>

namespace {

// Times here are nanoseconds of the caller's clock. The early count times are measured from the
// line in full, not from each other.
constexpr INT64 SECOND_NS = 1000000000LL;
constexpr INT64 NOTES_NS[] = {SECOND_NS, 10 * SECOND_NS, 60 * SECOND_NS};
constexpr INT64 LATER_NS = 600 * SECOND_NS;
constexpr INT64 NEVER = std::numeric_limits<INT64>::max();

}  // namespace

// The result is strictly later than now_ns. With the line in full at 0 s, asking at 0 s gives 1 s,
// at 1 s gives 10 s, at 60 s gives 660 s, and at 700 s gives 60 + 2 * 600 = 1260 s. Count times
// that passed meanwhile are skipped, not made up for.
INT64 c_print_hold::next_note_after(INT64 full_ns, INT64 now_ns)
{
    const INT64 since = now_ns - full_ns;
    for (INT64 at : NOTES_NS)
        if (since < at)
            return full_ns + at;
    const INT64 last = NOTES_NS[std::size(NOTES_NS) - 1];
    return full_ns + last + ((since - last) / LATER_NS + 1) * LATER_NS;
}

UINT64 c_print_hold::hash_of(const char* text, const console_color_rec& color, bool keyed)
{
    // FNV-1a over the text (or key), then the colour and whether it is a key.
    UINT64 h = 1469598103934665603ULL;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        h = (h ^ *p) * 1099511628211ULL;
    // Channels are cut to one bit each, so close colours may share a hash; admit compares the
    // exact colour afterwards. The keyed bit keeps a key apart from a plain text of the same
    // characters.
    const UINT64 c = (color.red > 0.5f ? 1u : 0u) | (color.green > 0.5f ? 2u : 0u) | (color.blue > 0.5f ? 4u : 0u) |
                     (color.inverse ? 8u : 0u) | (keyed ? 16u : 0u);
    return (h ^ c) * 1099511628211ULL;
}

bool c_print_hold::same_color(const console_color_rec& a, const console_color_rec& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.inverse == b.inverse;
}

// Leaves next_note_ns and next_due_ns_ as they are: the caller moves the first on and calls
// refresh_due, or flush_due would work from a stale time.
void c_print_hold::tell_rec(line_rec& rec, tell_fn tell)
{
    if (rec.untold <= 0)
        return;
    const INT32 n = rec.untold;
    rec.untold = 0;
    untold_lines_--;
    if (tell)
        tell(rec.text, rec.color, n);
}

void c_print_hold::refresh_due()
{
    // With nothing counted the due time stays at NEVER.
    next_due_ns_ = NEVER;
    if (untold_lines_ == 0)
        return;
    for (const line_rec& rec : lines_)
        if (rec.untold > 0 && rec.next_note_ns < next_due_ns_)
            next_due_ns_ = rec.next_note_ns;
}

bool c_print_hold::admit(const char* text, const console_color_rec& color, INT64 now_ns, tell_fn tell,
                         const char* key, INT64 occasion)
{
    if (text == nullptr)
        return true;
    const bool keyed = key != nullptr;
    const UINT64 hash = hash_of(keyed ? key : text, color, keyed);
    auto found = index_.find(hash);
    if (found != index_.end()) {
        line_rec& rec = *found->second;
        if (rec.keyed != keyed || (keyed ? rec.key != key : rec.text != text) || !same_color(rec.color, color))
            return true;  // another line of the same hash: printed, never held
        // Splicing moves the node without invalidating its iterator, so the index entry still
        // points at it.
        lines_.splice(lines_.begin(), lines_, found->second);
        // The line in full was the first of the 100, so 99 more pass here and the next one is
        // counted. full_ns stays put, so the count times still run from the first.
        if (!keyed && occasion >= 0 && rec.occasion == occasion && rec.said < SAME_OCCASION_MAX &&
            now_ns - rec.last_seen_ns < QUIET_NS) {
            // Said again in the same report: said as it comes.
            rec.said++;
            rec.last_seen_ns = now_ns;
            return true;
        }
        // Each repeat renews last_seen_ns, so a line coming every 30 s never turns quiet and stays
        // counted. A keyed line always ends here.
        if (keyed || now_ns - rec.last_seen_ns < QUIET_NS) {
            rec.last_seen_ns = now_ns;
            if (rec.untold++ == 0) {
                untold_lines_++;
                if (rec.next_note_ns < next_due_ns_)
                    next_due_ns_ = rec.next_note_ns;
            }
            // A first repeat 5 s after the line is already past the 1 s mark, so it is told at
            // once and the next count is due at 10 s.
            if (now_ns >= rec.next_note_ns) {
                tell_rec(rec, tell);
                rec.next_note_ns = next_note_after(rec.full_ns, now_ns);
                refresh_due();
            }
            return false;
        }
        // Quiet for a minute: its count, then the line in full again.
        tell_rec(rec, tell);
        rec.occasion = occasion;
        rec.said = 1;
        rec.full_ns = rec.last_seen_ns = now_ns;
        rec.next_note_ns = next_note_after(now_ns, now_ns);
        refresh_due();
        return true;
    }
    if (lines_.size() < LINE_NB_MAX) {
        lines_.emplace_front();
        index_.emplace(hash, lines_.begin());
    } else {
        // Room: the line seen least recently goes, its count told; its
        // records are reused.
        auto last = std::prev(lines_.end());
        // The forgotten line may have held the earliest due time, so that is worked out again.
        if (last->untold > 0) {
            tell_rec(*last, tell);
            refresh_due();
        }
        // The old hash must be read before the record is overwritten below.
        auto node = index_.extract(last->hash);
        lines_.splice(lines_.begin(), lines_, last);
        if (node.empty()) {
            index_.emplace(hash, lines_.begin());
        } else {
            node.key() = hash;
            node.mapped() = lines_.begin();
            index_.insert(std::move(node));
        }
    }
    line_rec& rec = lines_.front();
    // A reused record still holds the forgotten line's values, so every field is set.
    rec.hash = hash;
    rec.text = text;
    rec.key = keyed ? key : "";
    rec.keyed = keyed;
    rec.color = color;
    rec.occasion = occasion;
    rec.said = 1;
    rec.full_ns = rec.last_seen_ns = now_ns;
    rec.next_note_ns = next_note_after(now_ns, now_ns);
    rec.untold = 0;
    return true;
}

void c_print_hold::flush_due(INT64 now_ns, tell_fn tell)
{
    if (untold_lines_ == 0 || now_ns < next_due_ns_)
        return;
    for (line_rec& rec : lines_)
        if (rec.untold > 0 && now_ns >= rec.next_note_ns) {
            tell_rec(rec, tell);
            rec.next_note_ns = next_note_after(rec.full_ns, now_ns);
        }
    refresh_due();
}

// The lines stay in the table, so later repeats are still counted.
void c_print_hold::flush(tell_fn tell)
{
    for (line_rec& rec : lines_)
        tell_rec(rec, tell);
    refresh_due();
}

void c_print_hold::end_keys(const std::string& prefix, tell_fn tell)
{
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (!it->keyed || it->key.compare(0, prefix.size(), prefix) != 0) {
            ++it;
            continue;
        }
        tell_rec(*it, tell);
        // The index entry goes first, as its hash is read from the record erased next.
        index_.erase(it->hash);
        it = lines_.erase(it);
    }
    refresh_due();
}

void c_print_hold::reset()
{
    lines_.clear();
    index_.clear();
    untold_lines_ = 0;
    next_due_ns_ = NEVER;
}

// Sums repeats, not lines: two lines with 3 and 4 repeats give 7, while untold_lines_ is 2.
INT64 c_print_hold::untold_total() const
{
    INT64 n = 0;
    for (const line_rec& rec : lines_)
        n += rec.untold;
    return n;
}
