// The repeat rule of printed errors (base/print_repeat.h). Any thread; the
// count lines are printed under the rule's lock (the print layer never
// calls back into a rule).
#include "base/print_repeat.h"

#include <algorithm>
#include <atomic>

#include "base/print.h"
#include "base/print_hold.h"

namespace {

// Every rule living, for the print layer's flushes. Its lock comes before
// a rule's (which comes before the print layer's); recursive, as a rule
// may go under it (a count told at the end of the program). A rule that is
// made does not take it: it waits among the coming ones, under a lock of
// their own that is held for nothing else, and the next flush takes them
// in. A rule may be made by a count line told under another rule's lock (a
// function's first call), and that thread must not wait for a flush that
// waits for that rule. Never destroyed: a rule of static duration leaves
// it at any time of the program's end.
struct rule_list_rec {
    std::recursive_mutex lock;
    std::vector<c_print_repeat*> rules;
    std::mutex coming_lock;
    std::vector<c_print_repeat*> coming;
};

rule_list_rec& rule_list()
{
    static auto* list = new rule_list_rec();
    return *list;
}

// The rules made since the last flush join the list (its lock held).
void take_coming(rule_list_rec& list)
{
    std::lock_guard<std::mutex> hold(list.coming_lock);
    list.rules.insert(list.rules.end(), list.coming.begin(), list.coming.end());
    list.coming.clear();
}

// Calls `visit` on every rule living, those made meanwhile too (by index:
// a rule may come or go while the counts are told).
template <typename F>
void visit_every_rule(F visit)
{
    rule_list_rec& list = rule_list();
    std::lock_guard<std::recursive_mutex> hold(list.lock);
    take_coming(list);
    for (size_t i = 0;; i++) {
        if (i >= list.rules.size()) {
            take_coming(list);
            if (i >= list.rules.size())
                break;
        }
        visit(*list.rules[i]);
    }
}

// The counts not told yet, over every rule: the frame's flush looks at the
// rules only while some count is.
std::atomic<INT64> untold_every_rule{0};

}  // namespace

c_print_repeat::c_print_repeat(before_full order, C_PCHAR overflow_text)
    : order_(order), overflow_text_(overflow_text ? overflow_text : "")
{
    rule_list_rec& list = rule_list();
    std::lock_guard<std::mutex> hold(list.coming_lock);
    list.coming.push_back(this);
}

c_print_repeat::~c_print_repeat()
{
    rule_list_rec& list = rule_list();
    std::lock_guard<std::recursive_mutex> hold(list.lock);
    flush();
    list.rules.erase(std::remove(list.rules.begin(), list.rules.end(), this), list.rules.end());
    std::lock_guard<std::mutex> hold_coming(list.coming_lock);
    list.coming.erase(std::remove(list.coming.begin(), list.coming.end(), this), list.coming.end());
}

void c_print_repeat::flush_due_every_rule()
{
    if (untold_every_rule.load(std::memory_order_relaxed) == 0)
        return;
    visit_every_rule([](c_print_repeat& rule) { rule.flush_due(); });
}

void c_print_repeat::flush_every_rule()
{
    visit_every_rule([](c_print_repeat& rule) { rule.flush(); });
}

std::string c_print_repeat::form_of(C_PCHAR text)
{
    std::string form;
    for (C_PCHAR p = text ? text : ""; *p; p++) {
        if (*p >= '0' && *p <= '9') {
            form += '#';
            while (p[1] >= '0' && p[1] <= '9')
                p++;
        } else {
            form += *p;
        }
    }
    return form;
}

void c_print_repeat::tell_rec(site_rec& rec)
{
    if (rec.repeats <= 0)
        return;
    const INT32 n = rec.repeats;
    rec.repeats = 0;
    untold_every_rule.fetch_sub(n, std::memory_order_relaxed);
    if (rec.tell != nullptr) {
        // A count line is never itself held back as a repeat.
        print_unheld unheld;
        rec.tell(rec.site.c_str(), rec.text.c_str(), n);
    }
}

c_print_repeat::site_rec* c_print_repeat::find(const std::string& site)
{
    const auto found = index_.find(site);
    return found == index_.end() ? nullptr : &sites_[found->second];
}

const c_print_repeat::site_rec* c_print_repeat::find(const std::string& site) const
{
    const auto found = index_.find(site);
    return found == index_.end() ? nullptr : &sites_[found->second];
}

void c_print_repeat::forget_quiet(INT64 now)
{
    for (auto it = sites_.begin(); it != sites_.end();) {
        if (now - it->last_seen_ns >= QUIET_NS) {
            tell_rec(*it);
            it = sites_.erase(it);
        } else {
            ++it;
        }
    }
    index_.clear();
    for (size_t i = 0; i < sites_.size(); i++)
        index_.emplace(sites_[i].site, i);
}

bool c_print_repeat::admit(const std::string& site_in, tell_fn tell, const std::string& text_in)
{
    std::lock_guard<std::mutex> hold(lock_);
    const INT64 now = print_repeats_now();
    const std::string* site = &site_in;
    const std::string* text = &text_in;
    site_rec* found = find(*site);
    if (found == nullptr) {
        // Room for a new site (the shared overflow site is kept past the bound).
        auto kept = [this] { return sites_.size() - index_.count(OVERFLOW_SITE); };
        if (kept() >= SITE_NB_MAX) {
            forget_quiet(now);
            if (kept() >= SITE_NB_MAX) {
                static const std::string overflow(OVERFLOW_SITE);
                site = &overflow;
                text = &overflow_text_;
            }
            found = find(*site);
        }
    }
    if (found != nullptr && now - found->last_seen_ns < QUIET_NS) {
        count_rec(*found, now);
        return false;
    }
    // A line in full: the counts not told yet come before it.
    if (order_ == before_full::every_count) {
        for (site_rec& rec : sites_)
            tell_rec(rec);
    } else if (found != nullptr) {
        tell_rec(*found);
    }
    if (found == nullptr) {
        index_.emplace(*site, sites_.size());
        sites_.emplace_back();
        found = &sites_.back();
        found->site = *site;
    }
    found->tell = tell;
    found->text = *text;
    tell_rec(*found);
    found->last_seen_ns = found->full_ns = now;
    found->next_note_ns = now + NOTE_NS;
    return true;
}

void c_print_repeat::count_rec(site_rec& rec, INT64 now)
{
    rec.last_seen_ns = now;
    rec.repeats++;
    untold_every_rule.fetch_add(1, std::memory_order_relaxed);
    if (now >= rec.next_note_ns) {
        tell_rec(rec);
        rec.next_note_ns = c_print_hold::next_note_after(rec.full_ns, now);
    }
}

bool c_print_repeat::count_if_seen(const std::string& site)
{
    std::lock_guard<std::mutex> hold(lock_);
    const INT64 now = print_repeats_now();
    site_rec* rec = find(site);
    if (rec == nullptr || now - rec->last_seen_ns >= QUIET_NS)
        return false;
    count_rec(*rec, now);
    return true;
}

bool c_print_repeat::seen_recently(const std::string& site) const
{
    std::lock_guard<std::mutex> hold(lock_);
    const INT64 now = print_repeats_now();
    const site_rec* rec = find(site);
    return rec != nullptr && now - rec->last_seen_ns < QUIET_NS;
}

void c_print_repeat::flush_due()
{
    std::lock_guard<std::mutex> hold(lock_);
    const INT64 now = print_repeats_now();
    for (site_rec& rec : sites_)
        if (rec.repeats > 0 && now >= rec.next_note_ns) {
            tell_rec(rec);
            rec.next_note_ns = c_print_hold::next_note_after(rec.full_ns, now);
        }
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
    for (const site_rec& rec : sites_)
        untold_every_rule.fetch_sub(rec.repeats, std::memory_order_relaxed);
    sites_.clear();
    index_.clear();
}

INT32 c_print_repeat::untold(const std::string& site) const
{
    std::lock_guard<std::mutex> hold(lock_);
    const site_rec* rec = find(site);
    return rec != nullptr ? rec->repeats : 0;
}

INT64 c_print_repeat::untold_total() const
{
    std::lock_guard<std::mutex> hold(lock_);
    INT64 n = 0;
    for (const site_rec& rec : sites_)
        n += rec.repeats;
    return n;
}
