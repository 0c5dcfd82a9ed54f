// The print layer's repeat rule, on a clock of the test's own: a line printed
// again within a minute is counted; its count line names it and comes 1 s,
// 10 s and 60 s after it, then every 10 minutes; what one line is (level and
// text, numbers included); what is never held back; the bound of its table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/print.h"
#include "base/print_hold.h"
#include "base/print_probe.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

constexpr INT64 SECOND = 1000000000LL;
constexpr INT64 FRAME = SECOND / 60 + 1;  // a frame of 60 a second, rounded up

INT64 fake_now = 0;
INT64 fake_clock()
{
    return fake_now;
}

class PrintHold : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_now = 1000 * SECOND;
        print_repeats_clock(fake_clock);
        print_repeats_reset();
        print_repeats_hold(true);
    }
    void TearDown() override
    {
        print_repeats_hold(false);
        print_repeats_reset();
        print_repeats_clock(nullptr);
    }
};

bool same_red(const console_color_rec& c)
{
    return c.red == 1.f && c.green == 0.f && c.blue == 0.f && !c.inverse;
}

// The count of a count line ("... (repeated N times)"), 0 for another line.
int repeats_of(const std::string& line)
{
    const size_t at = line.rfind(" (repeated ");
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 11);
}

}  // namespace

// One line every frame for 11.5 minutes: printed once, then its count line,
// naming it, at 1 s, 10 s, 60 s and 660 s, each counting the repeats since
// the one before; the rest at the quit's flush. Nothing else is printed.
TEST_F(PrintHold, OneLineEveryFrameIsCountedAtOneTenSixtySecondsThenEveryTenMinutes)
{
    print_probe probe;
    const INT64 t0 = fake_now;
    std::vector<std::pair<INT64, std::string>> seen;  // (frame, line) of each new line
    std::string newest = print_history_text(1);
    const INT64 frames = 41400;  // 690 s
    for (INT64 k = 0; k <= frames; k++) {
        fake_now = t0 + k * FRAME;
        print_error("disk %d gone", 2);
        print_repeats_flush_due();
        if (newest != print_history_text(1)) {
            newest = print_history_text(1);
            seen.emplace_back(k, newest);
        }
    }
    ASSERT_EQ(probe.lines().size(), 5u) << "the line and four count lines";
    const std::vector<std::pair<INT64, int>> expected = {{60, 60}, {600, 540}, {3600, 3000}, {39600, 36000}};
    ASSERT_EQ(seen.size(), 1 + expected.size());
    EXPECT_EQ(seen[0].second, "!!! ERR-> disk 2 gone");
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(seen[i + 1].first, expected[i].first) << i;
        EXPECT_EQ(seen[i + 1].second,
                  "!!! ERR-> disk 2 gone (repeated " + std::to_string(expected[i].second) + " times)")
            << i;
    }
    EXPECT_TRUE(same_red(print_history_color(1))) << "a count line keeps its line's colour";
    print_repeats_flush();
    EXPECT_EQ(std::string(print_history_text(1)), "!!! ERR-> disk 2 gone (repeated 1800 times)");
    print_repeats_flush();
    EXPECT_EQ(probe.lines().size(), 6u) << "a count is told once";
}

// A flood that stops: its count is told by the frame's flush at its time,
// with no line coming; quiet for a minute, the line is printed in full again.
TEST_F(PrintHold, AStoppedFloodIsToldAtItsTimeAndAQuietLineIsPrintedAgain)
{
    print_probe probe;
    const INT64 t0 = fake_now;
    for (INT64 k = 0; k <= 180; k++) {  // 3 s
        fake_now = t0 + k * FRAME;
        print_debug("no source at bind %d", 4);
        print_repeats_flush_due();
    }
    EXPECT_EQ(probe.count("### DBG-> no source at bind 4"), 2) << "the line and its 1 s count";
    fake_now = t0 + 9 * SECOND;
    print_repeats_flush_due();
    EXPECT_EQ(probe.count("no source at bind 4"), 2) << "not due before 10 s";
    fake_now = t0 + 10 * SECOND;
    print_repeats_flush_due();
    ASSERT_EQ(probe.count("no source at bind 4"), 3);
    EXPECT_EQ(probe.lines().back(), "### DBG-> no source at bind 4 (repeated 120 times)");
    fake_now = t0 + 53 * SECOND;
    print_debug("no source at bind %d", 4);
    EXPECT_EQ(probe.count("no source at bind 4"), 3) << "within a minute of the last: counted";
    fake_now += 60 * SECOND;
    print_debug("no source at bind %d", 4);
    const std::vector<std::string> lines = probe.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "### DBG-> no source at bind 4 (repeated 1 times)") << "the count first";
    EXPECT_EQ(lines.back(), "### DBG-> no source at bind 4") << "then the line in full again";
}

// What one line is: its level and its whole text. Lines that differ in a
// number, or in their level, are printed each; print_raw and the lines of a
// print_unheld scope (a script's prints) are never held back.
TEST_F(PrintHold, ALineIsItsLevelAndItsWholeText)
{
    struct row {
        const char* name;
        void (*first)();
        void (*second)();
        int printed;  // lines of the history after both
    };
    const row rows[] = {
        {"same level and text", [] { print_error("no bdd_cur."); }, [] { print_error("no bdd_cur."); }, 1},
        {"another number", [] { print_error("frame %d", 1); }, [] { print_error("frame %d", 2); }, 2},
        {"another level", [] { print_error("tree too complex"); }, [] { print_debug("tree too complex"); }, 2},
        {"same prefix, another colour", [] { print_verbose("set finger"); },
         [] { print_verbose_highlight("set finger"); }, 2},
        {"a script's print", [] { print_unheld u; print_lua("%s", "tick"); },
         [] { print_unheld u; print_lua("%s", "tick"); }, 2},
        {"held, then a script's print", [] { print_lua("%s", "tock"); },
         [] { print_unheld u; print_lua("%s", "tock"); }, 2},
    };
    for (const row& r : rows) {
        print_repeats_reset();
        print_probe probe;
        r.first();
        r.second();
        EXPECT_EQ(probe.lines().size(), static_cast<size_t>(r.printed)) << r.name;
    }
    CaptureStdout();
    for (int i = 0; i < 3; i++)
        print_raw("raw text\n");
    EXPECT_EQ(GetCapturedStdout(), "raw text\nraw text\nraw text\n");
}

// Switched off (as the tests of other parts run), every line is printed.
TEST_F(PrintHold, SwitchedOffEveryLineIsPrinted)
{
    print_repeats_hold(false);
    print_probe probe;
    for (int i = 0; i < 3; i++)
        print_error("again");
    EXPECT_EQ(probe.count("again"), 3);
    EXPECT_FALSE(print_repeats_held());
}

// A count line of a line too long for room beside its count keeps the
// count whole, the line cut.
TEST_F(PrintHold, ACountLineOfALongLineKeepsItsCount)
{
    const std::string text(PRINT_HISTORY_LINE_SIZE - 20, 'x');
    print_probe probe;
    print_error("%s", text.c_str());
    print_error("%s", text.c_str());
    print_repeats_flush();
    const std::vector<std::string> lines = probe.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].size(), static_cast<size_t>(PRINT_HISTORY_LINE_SIZE - 1));
    EXPECT_EQ(repeats_of(lines[1]), 1);
    EXPECT_EQ(lines[1].substr(0, 100), lines[0].substr(0, 100));
}

// The pace: 1 s, 10 s and 60 s after the line in full, then every 10 minutes.
TEST(PrintHoldPace, NextNoteAfter)
{
    const INT64 t = 5 * SECOND;
    const std::pair<INT64, INT64> rows[] = {
        {0, 1 * SECOND},         {SECOND - 1, 1 * SECOND},  {SECOND, 10 * SECOND},
        {9 * SECOND, 10 * SECOND}, {10 * SECOND, 60 * SECOND}, {60 * SECOND, 660 * SECOND},
        {659 * SECOND, 660 * SECOND}, {660 * SECOND, 1260 * SECOND}, {5000 * SECOND, 5460 * SECOND},
    };
    for (const auto& [since, next] : rows)
        EXPECT_EQ(c_print_hold::next_note_after(t, t + since), t + next) << since;
}

namespace {

// A table of the test's own, `told` what it tells (the text and the count
// of each count line), lines in `red` unless a test says otherwise.
class PrintHoldTable : public ::testing::Test {
protected:
    void SetUp() override { told_to = &told; }
    void TearDown() override { told_to = nullptr; }

    static inline std::vector<std::pair<std::string, INT32>>* told_to = nullptr;
    static void record(const std::string& text, const console_color_rec&, INT32 n) { told_to->emplace_back(text, n); }

    std::vector<std::pair<std::string, INT32>> told;
    const c_print_hold::tell_fn tell = record;
    c_print_hold table;
    const console_color_rec red = {1, 0, 0, false};
};

}  // namespace

// The table keeps a bounded number of lines: a stream of lines that never
// come again (a frame number) keeps it at its bound, the line seen least
// recently goes first (its count told), and a line that floods meanwhile
// stays held.
TEST_F(PrintHoldTable, TheTableIsBoundedAndForgetsTheLeastRecentLine)
{
    INT64 now = 0;
    EXPECT_TRUE(table.admit("flood", red, now, tell));
    EXPECT_TRUE(table.admit("once", red, now, tell));
    EXPECT_FALSE(table.admit("once", red, now, tell));
    int flood_printed = 0;
    for (int i = 0; i < 3000; i++) {
        now += FRAME;
        flood_printed += table.admit("flood", red, now, tell) ? 1 : 0;
        EXPECT_TRUE(table.admit(("frame " + std::to_string(i)).c_str(), red, now, tell)) << i;
        EXPECT_LE(table.size(), c_print_hold::LINE_NB_MAX);
    }
    EXPECT_EQ(flood_printed, 0);
    EXPECT_EQ(table.size(), c_print_hold::LINE_NB_MAX);
    ASSERT_FALSE(told.empty());
    bool once_told = false;
    for (const auto& [text, n] : told)
        once_told = once_told || (text == "once" && n == 1);
    EXPECT_TRUE(once_told) << "forgotten for room, its count told first";
    EXPECT_TRUE(table.admit("once", red, now, tell)) << "forgotten: printed again";
    EXPECT_FALSE(table.admit("flood", red, now, tell));
}

// Keyed lines (a library's lines of one source, whose numbers change): the
// first of a key is printed, the others of that key and colour are
// counted whatever their text, named by the first; a key quiet for longer
// than the quiet time is still only counted; another key, another colour
// and the same text without a key are lines of their own.
TEST_F(PrintHoldTable, KeyedLinesAreMatchedByTheirKeyAndSaidOnce)
{
    const console_color_rec cyan = {0, 1, 1, false};
    INT64 now = 0;
    EXPECT_TRUE(table.admit("error y=1 x=2", red, now, tell, "movie 1: error y=# x=#"));
    EXPECT_FALSE(table.admit("error y=3 x=9", red, now + FRAME, tell, "movie 1: error y=# x=#"));
    EXPECT_TRUE(table.admit("error y=3 x=9", red, now + FRAME, tell, "movie 2: error y=# x=#"));
    EXPECT_TRUE(table.admit("error y=3 x=9", cyan, now + FRAME, tell, "movie 1: error y=# x=#"));
    EXPECT_TRUE(table.admit("error y=3 x=9", red, now + FRAME, tell)) << "without a key: its text";
    EXPECT_TRUE(table.admit("movie 1: error y=# x=#", red, now + FRAME, tell)) << "a text is no key";
    // Two minutes later: still counted, and the count line names the first.
    now += 120 * SECOND;
    EXPECT_FALSE(table.admit("error y=7 x=0", red, now, tell, "movie 1: error y=# x=#"));
    table.flush(tell);
    bool named = false;
    for (const auto& [text, n] : told)
        named = named || (text == "error y=1 x=2" && n == 2);
    EXPECT_TRUE(named) << told.size();
}

// The end of a key's source: the counts of its keys are told at once and
// the keys forgotten (one of them coming again is printed); the keys of
// other sources, and a key that only shares its first characters, stay.
TEST_F(PrintHoldTable, EndingKeysTellsTheirCountsAndForgetsThem)
{
    const INT64 now = 0;
    EXPECT_TRUE(table.admit("a 1", red, now, tell, "scope 1: a #"));
    EXPECT_FALSE(table.admit("a 2", red, now, tell, "scope 1: a #"));
    EXPECT_FALSE(table.admit("a 3", red, now, tell, "scope 1: a #"));
    EXPECT_TRUE(table.admit("b 1", red, now, tell, "scope 1: b #"));
    EXPECT_TRUE(table.admit("a 1", red, now, tell, "scope 12: a #"));
    EXPECT_FALSE(table.admit("a 2", red, now, tell, "scope 12: a #"));
    EXPECT_TRUE(told.empty());
    table.end_keys("scope 1: ", tell);
    ASSERT_EQ(told.size(), 1u) << "b had no repeat to tell";
    EXPECT_EQ(told[0].first, "a 1");
    EXPECT_EQ(told[0].second, 2);
    EXPECT_EQ(table.untold_total(), 1) << "scope 12 keeps its count";
    EXPECT_TRUE(table.admit("a 4", red, now, tell, "scope 1: a #")) << "forgotten";
    EXPECT_FALSE(table.admit("a 3", red, now, tell, "scope 12: a #"));
}

// The lines of one report (a print_report scope, the start-up until the
// first frame) are said as they come, even equal ones, up to the bound;
// the same line outside it (a later frame, another report) is counted.
TEST_F(PrintHold, TheLinesOfOneReportAreSaidAsTheyCome)
{
    struct row {
        const char* name;
        void (*run)();
        int full;     // lines "same line" printed in full
        int counted;  // the count told at the end
    };
    const row rows[] = {
        {"two equal lines of a frame", [] { print_debug("same line"); print_debug("same line"); }, 1, 1},
        {"two equal lines of one report",
         [] {
             print_report report;
             print_debug("same line");
             print_debug("same line");
         },
         2, 0},
        {"one report, then the same line in another",
         [] {
             {
                 print_report report;
                 print_debug("same line");
             }
             print_report again;
             print_debug("same line");
         },
         1, 1},
        {"the start-up, then a frame",
         [] {
             print_repeats_start_up();
             print_debug("same line");
             print_debug("same line");
             print_repeats_flush_due();
             print_debug("same line");
         },
         2, 1},
        {"a report past its bound",
         [] {
             print_report report;
             for (int i = 0; i < c_print_hold::SAME_OCCASION_MAX + 5; i++)
                 print_debug("same line");
         },
         c_print_hold::SAME_OCCASION_MAX, 5},
    };
    for (const row& r : rows) {
        print_repeats_reset();
        print_probe probe;
        r.run();
        print_repeats_flush();
        EXPECT_EQ(probe.count("### DBG-> same line"), r.full + (r.counted > 0 ? 1 : 0)) << r.name;
        if (r.counted > 0) {
            EXPECT_EQ(probe.count("### DBG-> same line (repeated " + std::to_string(r.counted) + " times)"), 1)
                << r.name;
        }
    }
}

// Lines that are one to the rule (an object's header and its message):
// asked once; the count line begins with the line it counts, then what
// follows the separator.
TEST_F(PrintHold, LinesThatAreOneAreCountedAsOne)
{
    print_probe probe;
    const std::string unit = std::string("!!! ERR-> no source") + PRINT_UNIT_SEPARATOR + " in object (7)";
    EXPECT_TRUE(print_repeats_admit(unit.c_str(), console_color_red));
    EXPECT_FALSE(print_repeats_admit(unit.c_str(), console_color_red));
    const std::string other = std::string("!!! ERR-> no source") + PRINT_UNIT_SEPARATOR + " in object (8)";
    EXPECT_TRUE(print_repeats_admit(other.c_str(), console_color_red)) << "another object";
    print_repeats_flush();
    ASSERT_FALSE(probe.lines().empty());
    EXPECT_EQ(probe.lines().back(), "!!! ERR-> no source (repeated 1 times) in object (7)");
}
