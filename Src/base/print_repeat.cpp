// The repeat rule of printed errors (base/print_repeat.h). Any thread; the
// count lines are printed under the rule's lock (the print layer never
// calls back into a rule).
#include "base/print_repeat.h"

#include "platform/event.h"

void c_print_repeat::tell_rec(site_rec& rec)
{
    if (rec.repeats > 0 && rec.tell != nullptr)
        rec.tell(rec.site.c_str(), rec.repeats);
    rec.repeats = 0;
}

bool c_print_repeat::admit(const std::string& site, tell_fn tell)
{
    std::lock_guard<std::mutex> hold(lock_);
    const INT64 now = system_monotonic_ns();
    site_rec* found = nullptr;
    for (site_rec& rec : sites_)
        if (rec.site == site) {
            found = &rec;
            break;
        }
    if (found != nullptr && now - found->last_seen_ns < QUIET_NS) {
        found->last_seen_ns = now;
        found->repeats++;
        if (now - found->last_note_ns >= NOTE_NS) {
            tell_rec(*found);
            found->last_note_ns = now;
        }
        return false;
    }
    // A line in full: every count not told yet comes before it.
    for (site_rec& rec : sites_)
        tell_rec(rec);
    if (found == nullptr) {
        if (sites_.size() >= SITE_NB_MAX) {
            size_t oldest = 0;
            for (size_t i = 1; i < sites_.size(); i++)
                if (sites_[i].last_seen_ns < sites_[oldest].last_seen_ns)
                    oldest = i;
            sites_.erase(sites_.begin() + static_cast<std::ptrdiff_t>(oldest));
        }
        sites_.emplace_back();
        found = &sites_.back();
        found->site = site;
    }
    found->tell = tell;
    found->repeats = 0;
    found->last_seen_ns = found->last_note_ns = now;
    return true;
}

bool c_print_repeat::seen_recently(const std::string& site) const
{
    std::lock_guard<std::mutex> hold(lock_);
    const INT64 now = system_monotonic_ns();
    for (const site_rec& rec : sites_)
        if (rec.site == site)
            return now - rec.last_seen_ns < QUIET_NS;
    return false;
}

void c_print_repeat::flush()
{
    std::lock_guard<std::mutex> hold(lock_);
    for (site_rec& rec : sites_)
        tell_rec(rec);
}

void c_print_repeat::reset()
{
    std::lock_guard<std::mutex> hold(lock_);
    sites_.clear();
}

INT32 c_print_repeat::untold(const std::string& site) const
{
    std::lock_guard<std::mutex> hold(lock_);
    for (const site_rec& rec : sites_)
        if (rec.site == site)
            return rec.repeats;
    return 0;
}
