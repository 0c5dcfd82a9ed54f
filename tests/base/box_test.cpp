/*
 * Checks what the box functions show, print and return, with the scripted back-end of BoxTest
 * standing in for a window. Most tests capture the console output, call a box function, then
 * compare the recorded boxes, the captured text or the print history. Tests that need a box
 * already open either set dialog_open_count themselves, and must put it back to 0 before TearDown
 * checks it, or keep a box up with hold_ms.
 */
#include "base/box_fixture.h"
#include "base/print_probe.h"

TEST_F(BoxTest, ScriptedBackEndIsUsedUnderTests)
{
    EXPECT_TRUE(system_box_scripted());
}

TEST_F(BoxTest, PrintingBoxesShowTheirPrintedLine)
{
    struct row {
        const char* name;
        void (*show)();
        const char* title;
        const char* shown_text;
        const char* line_before_blank;
    };
    // The percent row passes "100% of %d" as an argument, not as the format. It must come out
    // unchanged, which would fail if the finished line were formatted a second time.
    const row rows[] = {
        {"error", [] { print_error_box("disk %d full", 3); }, "Error", "!!! ERR-> disk 3 full",
         "!!! ERR-> disk 3 full"},
        {"error titled", [] { print_error_box_titled("Loader", "bad %s", "file"); }, "Loader",
         "!!! ERR-> bad file", "!!! ERR-> bad file"},
        {"warning", [] { print_warning_box("low %s", "memory"); }, "Warning", "### DBG-> low memory",
         "### DBG-> low memory"},
        {"good news", [] { print_good_news_box("saved %d", 5); }, "Good News", "saved 5", "saved 5"},
        {"percent", [] { print_error_box("%s", "100% of %d"); }, "Error", "!!! ERR-> 100% of %d",
         "!!! ERR-> 100% of %d"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // SetUp runs once for the whole test, so each row has to drop the box of the row before,
        // or the size check of 1 fails.
        shown.clear();
        CaptureStdout();
        r.show();
        std::string out = GetCapturedStdout();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, r.title);
        EXPECT_EQ(shown[0].text, r.shown_text);
        EXPECT_TRUE(shown[0].in_use);
        // For the first row the whole capture is "!!! ERR-> disk 3 full", then "[box] Error: !!!
        // ERR-> disk 3 full", then an empty line.
        EXPECT_EQ(out, std::string(r.line_before_blank) + "\n[box] " + r.title + ": " + r.shown_text + "\n\n");
        // The printed line, then one empty line.
        EXPECT_EQ(line(2), r.line_before_blank);
        EXPECT_EQ(line(1), "");
    }
}

// With the repeat rule on, a box whose line repeats the line before (so the
// line is counted, not printed) still shows its own text, never "Empty
// message" or an older line.
TEST_F(BoxTest, BoxesWhoseLineIsHeldBackShowTheirOwnText)
{
    struct row {
        const char* name;
        void (*before)();
        void (*show)();
        const char* shown_text;
    };
    const row rows[] = {
        {"error", [] { print_error("%s", "disk 3 full"); }, [] { print_error_box("disk %d full", 3); },
         "!!! ERR-> disk 3 full"},
        {"error twice", [] { print_error_box("bad %s", "file"); }, [] { print_error_box("bad %s", "file"); },
         "!!! ERR-> bad file"},
        {"warning", [] { print_debug("%s", "low memory"); }, [] { print_warning_box("low %s", "memory"); },
         "### DBG-> low memory"},
        {"good news", [] { print_good_news_box("saved %d", 5); }, [] { print_good_news_box("saved %d", 5); },
         "saved 5"},
        {"developer", [] { box_message_other("Dev", "value %d", 7); }, [] { box_message_other("Dev", "value %d", 7); },
         "value 7"},
    };
    // Starts with an empty table, so that only the rows' own lines can count as repeats.
    print_repeats_reset();
    print_repeats_hold(true);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        CaptureStdout();
        r.before();
        // Cleared after before(), not ahead of it, because in some rows before() opens a box of
        // its own.
        shown.clear();
        r.show();
        const std::string out = GetCapturedStdout();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, r.shown_text);
        // A search, not a full comparison, since the capture also holds what before() printed. The
        // leading ": " matches the text after a box title, not the plain printed line.
        EXPECT_NE(out.find(std::string(": ") + r.shown_text + "\n"), std::string::npos) << out;
    }
    // TearDown does not touch the repeat rule, so the test turns it off and empties its table
    // itself.
    print_repeats_hold(false);
    print_repeats_reset();
}

TEST_F(BoxTest, ErrorBoxWithoutFormat)
{
    // Reading the pointer through volatile keeps the compiler from seeing a constant null format,
    // which it could warn about.
    const char* volatile null_format = nullptr;
    CaptureStdout();
    print_error_box(null_format, 0);
    GetCapturedStdout();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "!!! ERR-> Huh !!! this box called with no message");
}

TEST_F(BoxTest, ReplacementTitlesAndTexts)
{
    struct row {
        const char* title;
        const char* text;
        const char* shown_title;
        const char* shown_text;
    };
    const row rows[] = {
        {nullptr, "t", "Null title", "t"},
        {"", "t", "Empty title", "t"},
        {"T", "", "T", "Empty message"},
        {"T", nullptr, "T", "Null message"},
    };
    CaptureStdout();
    for (const row& r : rows) {
        shown.clear();
        box_with_flags(nullptr, r.text, r.title, BOX_OK, 0);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, r.shown_title);
        EXPECT_EQ(shown[0].text, r.shown_text);
    }
    // The same replacements must work through the printing boxes. In the second call the format
    // "%s" is not empty; only the formatted result is, so the check has to come after formatting.
    shown.clear();
    print_error_box_titled("", "x");
    print_good_news_box("%s", "");
    GetCapturedStdout();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Empty title");
    EXPECT_EQ(shown[1].text, "Empty message");
}

TEST_F(BoxTest, OkCancelQuestion)
{
    const print_probe probe;
    CaptureStdout();
    // No answer is queued, so the hook gives the default, BOX_RESULT_OK, and the question counts
    // as accepted.
    EXPECT_TRUE(box_warning_ok_cancel("Quit", "quit %s?", "now"));
    answer_next(BOX_RESULT_CANCEL);
    EXPECT_FALSE(box_warning_ok_cancel("Quit", "quit %s?", "now"));
    std::string out = GetCapturedStdout();
    // Only the back-end's own lines appear, without the extra empty line that the printing boxes
    // add.
    EXPECT_EQ(out, "[box] Quit: quit now?\n[box] Quit: quit now?\n");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].default_answer, BOX_RESULT_OK);
    EXPECT_TRUE(probe.quiet()) << "the question is not printed";
}

TEST_F(BoxTest, BoxWithFlagsGivesTheAnswer)
{
    CaptureStdout();
    // The last argument, 7, is the answer for a busy box. None is open here, so it must not come
    // back: the result is the default button's, and BOX_DEFAULT_BUTTON2 moves that default to
    // Cancel.
    EXPECT_EQ(box_with_flags(nullptr, "text", "title", BOX_OK_CANCEL, 7), BOX_RESULT_OK);
    EXPECT_EQ(box_with_flags(nullptr, "text", "title", BOX_OK_CANCEL | BOX_DEFAULT_BUTTON2, 7), BOX_RESULT_CANCEL);
    answer_next(BOX_RESULT_CANCEL);
    EXPECT_EQ(box_with_flags(nullptr, "text", "title", BOX_OK_CANCEL, 7), BOX_RESULT_CANCEL);
    GetCapturedStdout();
}

TEST_F(BoxTest, BusyBoxPrintsAndAnswersAtOnce)
{
    dialog_open_count = 1;   // a box is open elsewhere
    CaptureStdout();
    print_error_box("second %d", 2);
    std::string out = GetCapturedStdout();
    EXPECT_TRUE(shown.empty());
    // line(1) is the newest history line, so the order printed was the error, the busy notice,
    // then the empty line.
    EXPECT_EQ(line(3), "!!! ERR-> second 2");
    EXPECT_EQ(line(2), "!!! ERR-> dialog already used will return 0");
    EXPECT_EQ(line(1), "");
    EXPECT_EQ(out.find("[box]"), std::string::npos);

    CaptureStdout();
    answer_next(BOX_RESULT_CANCEL);   // never asked
    // While busy, the question takes its default, 1, and so returns true in spite of the queued
    // Cancel.
    EXPECT_TRUE(box_warning_ok_cancel("Quit", "sure?"));
    EXPECT_EQ(line(1), "!!! ERR-> dialog already used will return 1");
    // A busy box_with_flags hands back its last argument, here 5, and names it in the notice.
    EXPECT_EQ(box_with_flags(nullptr, "t", "T", BOX_OK, 5), 5);
    EXPECT_EQ(line(1), "!!! ERR-> dialog already used will return 5");
    GetCapturedStdout();
    EXPECT_TRUE(shown.empty());
    // Without this the check in TearDown fails, and later boxes in this process would find the
    // count still raised.
    dialog_open_count = 0;
    answers.clear();
}

TEST_F(BoxTest, OneBoxAtATimeFromManyThreads)
{
    const int threads = 8, rounds = 30;
    // Each shown box stays up for 2 ms, long enough for the other threads to run into it.
    hold_ms = 2;
    CaptureStdout();
    std::atomic<int> busy{0};
    for (int round = 0; round < rounds; round++) {
        std::vector<std::thread> pool;
        // A start gate: each thread raises go and spins until all 8 have arrived, so their calls
        // land close together.
        std::atomic<int> go{0};
        for (int t = 0; t < threads; t++) {
            pool.emplace_back([&go, &busy] {
                go++;
                while (go.load() < threads) {
                }
                // The busy answer 9 is never a button's answer.
                if (box_with_flags(nullptr, "race", "Race", BOX_OK, 9) == 9)
                    busy++;
            });
        }
        for (std::thread& th : pool)
            th.join();
    }
    // The last group uses the printing box and has no start gate, so a longer hold makes the
    // overlap likely.
    hold_ms = 30;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([t] { print_error_box("from thread %d", t); });
    for (std::thread& th : pool)
        th.join();
    std::string out = GetCapturedStdout();
    // The peak, not the current count, shows whether two boxes were ever up together.
    EXPECT_EQ(open_max.load(), 1);
    // Every box was shown or reported busy.
    size_t busy_boxes = 0;
    // Counts the busy notices of the last group only: the earlier rounds were refused with 9, so
    // their notices don't end in 0.
    for (size_t at = out.find("dialog already used will return 0"); at != std::string::npos;
         at = out.find("dialog already used will return 0", at + 1))
        busy_boxes++;
    // 30 rounds and the last group, with 8 threads each, make 8 * 31 = 248 calls. Each must be
    // counted once, as shown, as a 9 returned, or as a notice.
    EXPECT_EQ(shown.size() + busy.load() + busy_boxes, (size_t)threads * (rounds + 1));
    EXPECT_EQ(dialog_open_count.load(), 0);
}

TEST_F(BoxTest, InUseStaysSetWhileAnotherBoxIsUp)
{
    // A busy box ending while the first box is still up must not clear the flag.
    // The first box stays up long enough for a loaded machine to reach the
    // second; the wait watches the peak count, which a box that has already
    // closed cannot take back (the current count could, and the wait hung).
    hold_ms = 2000;
    CaptureStdout();
    std::thread first([] { print_error_box("first"); });
    while (open_max.load() == 0)
        std::this_thread::yield();
    print_error_box("second");   // busy: returns at once
    // This has to be read before the join, while the first box is still held up by the hook.
    EXPECT_TRUE(dialog_in_use.load());
    first.join();
    GetCapturedStdout();
    EXPECT_FALSE(dialog_in_use.load());
}

TEST_F(BoxTest, DeveloperDialogs)
{
    struct row {
        int answer;
        int other_result;
        bool no_more_result;
    };
    // box_message_other passes the answer through, -1 included, while box_error_no_more is true
    // for answer 1 only.
    const row rows[] = {{1, 1, true}, {0, 0, false}, {2, 2, false}, {-1, -1, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.answer);
        shown.clear();
        CaptureStdout();
        answer_next(r.answer);
        // The doubled percent sign is formatted once, so the text becomes "value 50%".
        EXPECT_EQ(box_message_other("Dev", "value %d%%", 50), r.other_result);
        EXPECT_EQ(box_dev_current.picture, 112);
        EXPECT_FALSE(box_dev_current.other);
        EXPECT_STREQ(box_dev_current.title, "Dev");
        EXPECT_STREQ(box_dev_current.text, "value 50%");
        answer_next(r.answer);
        EXPECT_EQ(box_error_no_more("Script", "error in %s", "x.lua"), r.no_more_result);
        EXPECT_EQ(box_dev_current.picture, 190);
        std::string out = GetCapturedStdout();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].text, "value 50%");
        EXPECT_EQ(shown[0].default_answer, 1);
        EXPECT_FALSE(shown[0].in_use) << "developer dialogs don't take the modal flag";
        EXPECT_EQ(shown[1].title, "Script");
        // The developer dialogs print their text without an error or warning prefix, then the box
        // line and an empty line.
        EXPECT_EQ(out, "value 50%\n[box] Dev: value 50%\n\nerror in x.lua\n[box] Script: error in x.lua\n\n");
        EXPECT_EQ(line(2), "error in x.lua");
        EXPECT_EQ(line(1), "");
    }
}

TEST_F(BoxTest, DeveloperDialogsIgnoreTheOneBoxRule)
{
    // The raised count would make an ordinary box busy. Here the box must still be shown and give
    // its default, 1.
    dialog_open_count = 1;
    CaptureStdout();
    EXPECT_EQ(box_message_other("Dev", "x"), 1);
    GetCapturedStdout();
    EXPECT_EQ(shown.size(), 1u);
    dialog_open_count = 0;
}
