// The repeat rule of printed errors: one line in full per call site, then a
// count told at most once a second and before the next line in full.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/print_repeat.h"

namespace {

// What the rule told, in order: (site, repeats).
std::vector<std::pair<std::string, INT32>> told;

void record(C_PCHAR site, INT32 repeats)
{
    told.emplace_back(site, repeats);
}

class PrintRepeat : public ::testing::Test {
protected:
    void SetUp() override { told.clear(); }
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

// The rule keeps a bounded number of sites: the one quiet longest is
// forgotten (its count told first), so it prints in full when it comes back.
TEST_F(PrintRepeat, SitesAreBoundedAndTheOldestGoesFirst)
{
    EXPECT_TRUE(rule.admit("site 0", record));
    EXPECT_FALSE(rule.admit("site 0", record));
    for (size_t i = 1; i < c_print_repeat::SITE_NB_MAX; i++)
        EXPECT_TRUE(rule.admit("site " + std::to_string(i), record));
    EXPECT_EQ(rule.untold("site 0"), 0) << "told before the first new site";
    EXPECT_TRUE(rule.seen_recently("site 0"));
    EXPECT_TRUE(rule.admit("one more", record));
    EXPECT_FALSE(rule.seen_recently("site 0"));
    EXPECT_TRUE(rule.admit("site 0", record));
    EXPECT_FALSE(rule.seen_recently("site 1")) << "the next oldest made room for it";
    rule.reset();
    EXPECT_TRUE(rule.admit("site 2", record)) << "reset forgets";
}
