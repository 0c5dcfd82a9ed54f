// The repeat rule of printed errors: one line in full per call site, then a
// count told at most once a second and before the next line in full.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/print.h"
#include "base/print_repeat.h"

namespace {

// What the rule told, in order: (site, repeats), and the texts told.
std::vector<std::pair<std::string, INT32>> told;
std::vector<std::string> told_texts;

void record(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    told.emplace_back(site, repeats);
    told_texts.emplace_back(text);
}

class PrintRepeat : public ::testing::Test {
protected:
    void SetUp() override
    {
        told.clear();
        told_texts.clear();
    }
    c_print_repeat rule;
};

}  // namespace

// Many calls from one site within a fraction of a second: the first is
// printed, the rest are counted, and the count is told before the next line
// printed in full (another site), whatever text each call would have shown.
TEST_F(PrintRepeat, OneSiteIsPrintedOnceThenCountedUntilAnotherSitePrints)
{
    EXPECT_TRUE(rule.admit("main.lua:12", record));
    for (int frame = 0; frame < 40; frame++)
        EXPECT_FALSE(rule.admit("main.lua:12", record)) << frame;
    EXPECT_EQ(rule.untold("main.lua:12"), 40);
    EXPECT_TRUE(told.empty()) << "within the first second nothing is told";
    EXPECT_TRUE(rule.seen_recently("main.lua:12"));
    EXPECT_FALSE(rule.seen_recently("main.lua:13"));
    EXPECT_TRUE(rule.admit("main.lua:13", record));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, "main.lua:12");
    EXPECT_EQ(told[0].second, 40);
    EXPECT_EQ(rule.untold("main.lua:12"), 0);
}

// Two sites failing in turn every frame: each is printed once; neither
// prints again while the other repeats.
TEST_F(PrintRepeat, SitesInTurnArePrintedOnceEach)
{
    int printed = 0;
    for (int frame = 0; frame < 50; frame++) {
        printed += rule.admit("a.lua:1", record) ? 1 : 0;
        printed += rule.admit("qvklua::n_obj::find_first_by_class_name|a.lua:2", record) ? 1 : 0;
    }
    EXPECT_EQ(printed, 2);
    rule.flush();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].second + told[1].second, 98);
    told.clear();
    rule.flush();
    EXPECT_TRUE(told.empty()) << "a count is told once";
}

// A site that repeats for longer than a second has its count told while it
// repeats, at most once a second; every repeat is told once in all.
TEST_F(PrintRepeat, TheCountIsToldAtMostOnceASecond)
{
    const auto t0 = std::chrono::steady_clock::now();
    int calls = 0;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(2300)) {
        rule.admit("flood", record);
        calls++;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(told.size(), 1u);
    EXPECT_LE(told.size(), 3u);
    rule.flush();
    INT32 counted = 0;
    for (const auto& t : told)
        counted += t.second;
    EXPECT_EQ(counted, calls - 1);
}

// The rule keeps a bounded number of sites. Past it (none of them quiet for a
// minute), the first new site is still printed in full, and the next new ones
// are only counted under one shared site told with the overflow text, so a
// stream of made-up sites cannot print without end; the sites kept work as
// before.
TEST_F(PrintRepeat, PastTheBoundNewSitesShareOneCount)
{
    EXPECT_TRUE(rule.admit("site 0", record));
    EXPECT_FALSE(rule.admit("site 0", record));
    for (size_t i = 1; i < c_print_repeat::SITE_NB_MAX; i++)
        EXPECT_TRUE(rule.admit("site " + std::to_string(i), record));
    EXPECT_EQ(rule.untold("site 0"), 0) << "told before the first new site";
    told.clear();
    told_texts.clear();
    EXPECT_TRUE(rule.admit("one more", record)) << "the first past the bound is printed";
    for (int i = 0; i < 20; i++)
        EXPECT_FALSE(rule.admit("made up " + std::to_string(i), record)) << i;
    EXPECT_FALSE(rule.seen_recently("made up 3"));
    EXPECT_EQ(rule.untold(c_print_repeat::OVERFLOW_SITE), 20);
    EXPECT_TRUE(rule.seen_recently("site 0"));
    EXPECT_FALSE(rule.admit("site 0", record)) << "a site kept is still counted";
    EXPECT_EQ(rule.untold("site 0"), 1);
    rule.flush();
    ASSERT_EQ(told.size(), 2u);
    const size_t shared = told[0].first == c_print_repeat::OVERFLOW_SITE ? 0 : 1;
    EXPECT_EQ(told[shared].first, c_print_repeat::OVERFLOW_SITE);
    EXPECT_EQ(told[shared].second, 20);
    EXPECT_EQ(told_texts[shared], "Errors of too many sites: the others are counted here");
    EXPECT_EQ(told[1 - shared], std::make_pair(std::string("site 0"), 1));
    rule.reset();
    EXPECT_TRUE(rule.admit("site 2", record)) << "reset forgets";
    EXPECT_TRUE(rule.admit("made up 3", record)) << "room again after a reset";
}

// flush_due tells only the counts a second old (since their line in full
// or their last count), each with its site's text; the rest wait.
TEST_F(PrintRepeat, FlushDueTellsOnlyTheCountsASecondOld)
{
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(rule.admit("old", record, "the old line"));
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(rule.admit("old", record, "a text not kept"));
    rule.flush_due();
    if (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(900)) {
        EXPECT_TRUE(told.empty()) << "not a second old yet";
    }
    while (told.empty() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rule.flush_due();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(std::string("old"), 3));
    EXPECT_EQ(told_texts[0], "the old line");
    // Just told, and a new site just printed: neither is due.
    EXPECT_TRUE(rule.admit("new", record, "the new line"));
    EXPECT_FALSE(rule.admit("old", record));
    EXPECT_FALSE(rule.admit("new", record));
    rule.flush_due();
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(rule.untold_total(), 2);
    rule.flush();
    EXPECT_EQ(rule.untold_total(), 0);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told_texts[2], "the new line");
}

// With before_full::own_count, a line in full tells its own site's count
// only; the other sites keep theirs for flush_due.
TEST(PrintRepeatOrder, OwnCountLeavesTheOtherCounts)
{
    told.clear();
    told_texts.clear();
    c_print_repeat rule(c_print_repeat::before_full::own_count, "shared");
    EXPECT_TRUE(rule.admit("a", record, "line a"));
    EXPECT_FALSE(rule.admit("a", record, "line a"));
    EXPECT_TRUE(rule.admit("b", record, "line b"));
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(rule.untold("a"), 1);
    EXPECT_EQ(rule.untold_total(), 1);
    rule.flush();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told_texts[0], "line a");
}

namespace {

INT64 fake_now_ns = 0;
INT64 fake_clock()
{
    return fake_now_ns;
}

// The print layer's clock set to the fake one; given back at the end.
class PrintRepeatOnTheLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        told.clear();
        told_texts.clear();
        fake_now_ns = 1000000000000LL;
        print_repeats_clock(fake_clock);
    }
    void TearDown() override { print_repeats_clock(nullptr); }
    static constexpr INT64 S = 1000000000LL;
};

}  // namespace

// A burst of a site that stops: the print layer's flush of the frames tells
// its count 1 s, 10 s and 60 s after the line in full, with no later admit
// of the rule's own; and the layer's flush at quit tells what is left.
TEST_F(PrintRepeatOnTheLayer, TheLayersFlushTellsTheCountsOfEveryRuleOnItsPace)
{
    c_print_repeat rule;
    EXPECT_TRUE(rule.admit("burst", record, "the burst's line"));
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(rule.admit("burst", record));
    fake_now_ns += S / 2;
    print_repeats_flush_due();
    EXPECT_TRUE(told.empty()) << "half a second: not due";
    fake_now_ns += S / 2;
    print_repeats_flush_due();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(std::string("burst"), 5));
    EXPECT_EQ(told_texts[0], "the burst's line");
    // Three more within the first 10 s: told at 10 s, not before.
    fake_now_ns += S;
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(rule.admit("burst", record));
    fake_now_ns += 7 * S;
    print_repeats_flush_due();
    EXPECT_EQ(told.size(), 1u) << "9 s after the line";
    fake_now_ns += S;
    print_repeats_flush_due();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].second, 3);
    // Two more, then the quit: the layer's flush tells them.
    fake_now_ns += S;
    EXPECT_FALSE(rule.admit("burst", record));
    EXPECT_FALSE(rule.admit("burst", record));
    print_repeats_flush();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2].second, 2);
    EXPECT_EQ(rule.untold_total(), 0);
}

// A site is counted while it comes back within a minute, as the print
// layer's lines are: 30 s of quiet is no new line in full; a minute is.
TEST_F(PrintRepeatOnTheLayer, ASiteQuietForLessThanAMinuteIsStillCounted)
{
    c_print_repeat rule;
    EXPECT_TRUE(rule.admit("site", record, "its line"));
    fake_now_ns += 30 * S;
    EXPECT_FALSE(rule.admit("site", record)) << "30 s of quiet";
    EXPECT_TRUE(rule.seen_recently("site"));
    fake_now_ns += 59 * S;
    EXPECT_FALSE(rule.admit("site", record)) << "59 s of quiet";
    fake_now_ns += 60 * S;
    EXPECT_FALSE(rule.seen_recently("site"));
    EXPECT_TRUE(rule.admit("site", record)) << "a minute of quiet";
    // Both repeats told (each when it came, its count being due), none left.
    INT32 repeats = 0;
    for (const auto& one : told)
        repeats += one.second;
    EXPECT_EQ(repeats, 2);
    EXPECT_EQ(rule.untold_total(), 0);
}

// A rule that goes (a module's own, deleted) tells its counts first and
// leaves the layer's flush.
TEST_F(PrintRepeatOnTheLayer, ARuleThatGoesTellsItsCountsAndLeavesTheFlush)
{
    {
        c_print_repeat rule;
        EXPECT_TRUE(rule.admit("gone", record));
        EXPECT_FALSE(rule.admit("gone", record));
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(std::string("gone"), 1));
    print_repeats_flush();
    EXPECT_EQ(told.size(), 1u);
}

namespace {

// A count line that waits, inside the layer's flush, until it is let go.
struct held_tell_rec {
    std::mutex lock;
    std::condition_variable changed;
    bool telling = false;
    bool let_go = false;
    bool made = false;
};
held_tell_rec held_tell;

void tell_and_wait(C_PCHAR, C_PCHAR, INT32)
{
    std::unique_lock<std::mutex> hold(held_tell.lock);
    held_tell.telling = true;
    held_tell.changed.notify_all();
    held_tell.changed.wait_for(hold, std::chrono::seconds(30), [] { return held_tell.let_go; });
}

}  // namespace

// A rule made on a thread (a function's first line, or a count line told
// under another rule's lock) while the layer's flush is telling a count on
// another does not wait for that flush: a flush that waited in turn for the
// first thread's rule would never end. The new rule is in the next flush.
TEST_F(PrintRepeatOnTheLayer, ARuleMadeWhileTheLayerTellsACountDoesNotWaitForIt)
{
    held_tell.telling = held_tell.let_go = held_tell.made = false;
    c_print_repeat slow;
    EXPECT_TRUE(slow.admit("slow", tell_and_wait, "the slow line"));
    EXPECT_FALSE(slow.admit("slow", tell_and_wait));
    fake_now_ns += S;
    std::thread teller([] { print_repeats_flush_due(); });
    auto let_go = [&] {
        {
            std::lock_guard<std::mutex> hold(held_tell.lock);
            held_tell.let_go = true;
        }
        held_tell.changed.notify_all();
        teller.join();
    };
    bool telling = false;
    {
        std::unique_lock<std::mutex> hold(held_tell.lock);
        telling = held_tell.changed.wait_for(hold, std::chrono::seconds(30), [] { return held_tell.telling; });
    }
    if (!telling) {
        let_go();
        FAIL() << "the flush never told the due count";
    }
    std::unique_ptr<c_print_repeat> made;
    std::thread maker([&made] {
        made = std::make_unique<c_print_repeat>();
        std::lock_guard<std::mutex> hold(held_tell.lock);
        held_tell.made = true;
        held_tell.changed.notify_all();
    });
    bool made_in_time = false;
    {
        std::unique_lock<std::mutex> hold(held_tell.lock);
        made_in_time = held_tell.changed.wait_for(hold, std::chrono::seconds(10), [] { return held_tell.made; });
    }
    let_go();
    maker.join();
    EXPECT_TRUE(made_in_time) << "making a rule waited for the flush telling a count";
    // The new rule is flushed as every other.
    EXPECT_TRUE(made->admit("new", record, "the new rule's line"));
    EXPECT_FALSE(made->admit("new", record));
    told.clear();
    print_repeats_flush();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(std::string("new"), 1));
}
