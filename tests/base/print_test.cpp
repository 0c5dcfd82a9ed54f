#include "base/print_fixture.h"
#include "base/print_probe.h"

TEST_F(PrintTest, RawWritesWholeTextUpToTheBufferRoom)
{
    const print_probe probe;
    // 4094 characters is the longest text the buffer takes here; one more, as in the second half,
    // and the buffer holds the notice instead of the text.
    std::string fits(4094, 'a');
    CaptureStdout();
    print_raw("%s", fits.c_str());
    EXPECT_EQ(GetCapturedStdout(), fits);
    EXPECT_EQ(print_get_message(), fits);

    std::string too_long(4095, 'b');
    CaptureStdout();
    print_raw("%s", too_long.c_str());
    // The text goes whole to standard output, the buffer holds the notice
    // (which print_raw then writes as its message).
    EXPECT_EQ(GetCapturedStdout(), too_long + NOTICE);
    EXPECT_EQ(print_get_message(), NOTICE);
    EXPECT_TRUE(probe.quiet()) << "print_raw writes no history line";
}

// Each row prints one line and is checked in four places: the text in the history, the bytes on
// standard output, the colour stored with the line and the colour the console is left in. A row
// with `colours` false names a print that sets no colour, so both its stored colour and the
// console's stay at the white set before it.
TEST_F(PrintTest, LevelledPrintsHavePrefixColourAndReset)
{
    struct row {
        const char* name;
        std::function<void()> print;
        std::string expected;
        bool colours;   // sets a colour and resets to default
        rgb colour;
    };
    const std::vector<row> rows = {
        {"debug_break", [] { debug_break("msg %d", 42); }, "!!! ERR-> msg 42", true, RED},
        {"debug_break_if", [] { debug_break_if(false, "msg %d", 42); }, "!!! ERR-> msg 42", true, RED},
        {"print_error", [] { print_error("msg %d", 42); }, "!!! ERR-> msg 42", true, RED},
        {"print_error_prefixed", [] { print_error_prefixed("extra: ", "msg %d", 42); },
         "!!! ERR-> extra: msg 42", true, RED},
        {"print_debug", [] { print_debug("msg %d", 42); }, "### DBG-> msg 42", true, CYAN},
        {"print_verbose", [] { print_verbose("msg %d", 42); }, "### VERBOSE-> msg 42", false, WHITE},
        {"print_verbose_highlight", [] { print_verbose_highlight("msg %d", 42); }, "### VERBOSE-> msg 42", true,
         GREEN_BG},
        {"print_good_news", [] { print_good_news("msg %d", 42); }, "# Good NewS ---> msg 42", false, WHITE},
        {"print_good_news_highlight", [] { print_good_news_highlight("msg %d", 42); }, "# Good NewS ---> msg 42",
         true, GREEN_BG},
        {"print_bad_news", [] { print_bad_news("msg %d", 42); }, "# Bad NewS ---> msg 42", true, CYAN},
        {"print_ui", [] { print_ui("msg %d", 42); }, "### User Interface -> msg 42", true, CYAN},
        {"print_no_media", [] { print_no_media("msg %d", 42); }, "# NO MEDIA-> msg 42", true, YELLOW},
        {"print_timing", [] { print_timing("msg %d", 42); }, "### TIMING->msg 42", true, CYAN},
        {"print_gl_v", [] { gl_print("msg %d", 42); }, "# Bad NewS ---> # OpenGL : msg 42", true, CYAN},
        {"print_lua", [] { print_lua("msg %d", 42); }, "# LUA : msg 42", true, YELLOW},
        {"print_lua_inverse", [] { print_lua_inverse("msg %d", 42); }, "# LUA : msg 42", true, YELLOW_BG},
        {"print_lua_debug", [] { print_lua_debug("msg %d", 42); }, "# LUA : msg 42", true, CYAN},
        {"print_lua_error", [] { print_lua_error("msg %d", 42); }, "# LUA : msg 42", true, RED},
        {"print_prefixed_magenta", [] { print_prefixed_magenta("P> ", "msg %d", 42); }, "P> msg 42", true, MAGENTA},
        {"print_prefixed_magenta null", [] { print_prefixed_magenta(nullptr, "msg %d", 42); }, "# msg 42", true,
         MAGENTA},
        {"print_null_pointer", [] { print_null_pointer("f"); }, "### DBG-> f() called with a null pointer, returning",
         true, CYAN},
        {"print_line_prefixed", [] { print_line_prefixed("pre ", "msg %d", 42); }, "pre msg 42", false, WHITE},
        {"print_line_parts", [] { print_line_parts("a", nullptr, "b"); }, "ab", false, WHITE},
        {"print_line_parts null text", [] { print_line_parts(nullptr, "b", nullptr); },
         "bHUH !!!! got a null string to print", false, WHITE},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        console_color_white();   // "current" prints keep this colour
        // The count stops at PRINT_HISTORY_LINES, and the history may already be full when a row
        // runs. Hence the expected value is the old count plus one, capped, and not a fixed
        // number.
        int count_before = print_history_count();
        CaptureStdout();
        r.print();
        std::string out = GetCapturedStdout();
        EXPECT_EQ(line(1), r.expected);
        EXPECT_EQ(out, r.expected + "\n");
        EXPECT_TRUE(same(print_history_color(1), r.colour)) << describe(print_history_color(1));
        // A print that sets a colour leaves the console in DEFAULT, not in the colour it found, so
        // the white set above is lost after such a row and has to be set again for the next.
        EXPECT_TRUE(same(console_color_get(), r.colours ? DEFAULT : WHITE)) << describe(console_color_get());
        EXPECT_EQ(print_history_count(), std::min(count_before + 1, PRINT_HISTORY_LINES));
    }
}

// Two limits meet here. The 4094 characters pass the buffer, but with the 10 of "### DBG-> " they
// make 4104, over the line's 4095. The message then goes to standard output by itself and the
// history line carries the notice after the prefix.
TEST_F(PrintTest, MessageThatFitsTheBufferButNotTheLineGoesToStdout)
{
    std::string message(4094, 'm');   // fits the buffer, not after the prefix
    CaptureStdout();
    print_debug("%s", message.c_str());
    std::string out = GetCapturedStdout();
    EXPECT_EQ(line(1), "### DBG-> " + NOTICE);
    // The message comes first and without a newline of its own, so the prefixed notice follows
    // directly on its last character.
    EXPECT_EQ(out, message + "### DBG-> " + NOTICE + "\n");

    // 4095 - 10 = 4085 characters, which with the prefix give exactly 4095: the longest debug
    // message that is still kept in the line.
    std::string fits(4095 - 10, 'f');   // exactly fills the line after the prefix
    CaptureStdout();
    print_debug("%s", fits.c_str());
    // The text is not needed, but the capture has to be ended: googletest allows one capture of
    // standard output at a time, and the next CaptureStdout would abort the program.
    GetCapturedStdout();
    EXPECT_EQ(line(1), "### DBG-> " + fits);
}

// An error line that is too long is shortened, where a debug line gives way to the notice. Here 10
// characters of prefix, 100 of extra text and 4000 of message make 4110, so the last 15 are
// dropped and the start of the message survives.
TEST_F(PrintTest, ErrorLineIsCutAtTheLineRoom)
{
    std::string extra(100, 'x');
    std::string message(4000, 'e');
    CaptureStdout();
    print_error_prefixed(extra.c_str(), "%s", message.c_str());
    GetCapturedStdout();
    std::string expected = ("!!! ERR-> " + extra + message).substr(0, 4095);
    EXPECT_EQ(line(1), expected);
    EXPECT_EQ(line(1).size(), 4095u);
}

// Text that has been formatted once must not serve as a format again. If it did, the "%d" and "%s"
// inside these arguments would read arguments that were never passed.
TEST_F(PrintTest, PercentSignsAreShownAsFormatted)
{
    CaptureStdout();
    debug_break("can't open %s", "C:/show/100%25 done %d.txt");
    print_error("%s", "50% of %s");
    GetCapturedStdout();
    // The debug_break line was printed first, so it is number 2 by now and the print_error line is
    // number 1.
    EXPECT_EQ(line(2), "!!! ERR-> can't open C:/show/100%25 done %d.txt");
    EXPECT_EQ(line(1), "!!! ERR-> 50% of %s");
}

// A null format still gives one history line under the usual prefix. The first three printers put
// a general notice in place of the message, while debug_break and debug_break_if name themselves;
// the latter does so with its condition true, and the table of levelled prints shows it printing
// with false.
TEST_F(PrintTest, NullFormats)
{
    struct row {
        const char* name;
        std::function<void()> print;
        const char* expected;
    };
    const std::vector<row> rows = {
        {"print_debug", [] { print_debug(null_format, 0); }, "### DBG-> HUH !!!! got a null string"},
        {"print_error", [] { print_error(null_format, 0); }, "!!! ERR-> HUH !!!! got a null string"},
        {"print_line_prefixed", [] { print_line_prefixed("p ", null_format, 0); }, "p HUH !!!! got a null string"},
        {"debug_break", [] { debug_break(null_format, 0); }, "!!! ERR-> !!! debug_break() Try to print empty string."},
        {"debug_break_if", [] { debug_break_if(true, null_format, 0); },
         "!!! ERR-> !!! debug_break_if() Try to print empty string."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        CaptureStdout();
        r.print();
        GetCapturedStdout();
        EXPECT_EQ(line(1), r.expected);
    }
}

TEST_F(PrintTest, HistoryWrapsAfter1024LinesReusingTheFirstSlot)
{
    CaptureStdout();
    // print_line_current gives the slot that the next line will be written to. Keeping its address
    // lets the test see the history come round to the same memory.
    const char* first_slot = print_line_current();
    for (int i = 0; i < PRINT_HISTORY_LINES; i++)
        print_line_prefixed("wrap ", "%d", i);
    // The 1024 lines filled every slot: the next one is the first again.
    EXPECT_EQ(print_line_current(), first_slot);
    EXPECT_EQ(print_history_count(), PRINT_HISTORY_LINES);
    EXPECT_EQ(line(PRINT_HISTORY_LINES), "wrap 0");
    print_line_prefixed("wrap ", "%d", PRINT_HISTORY_LINES);   // the 1025th
    GetCapturedStdout();
    // Compares addresses, not text: the 1025th line lies in the slot where "wrap 0" was. That line
    // is gone, so the oldest one left is "wrap 1".
    EXPECT_EQ(print_history_text(1), first_slot);
    EXPECT_EQ(line(1), "wrap 1024");
    EXPECT_EQ(line(PRINT_HISTORY_LINES), "wrap 1");
    EXPECT_EQ(print_history_count(), PRINT_HISTORY_LINES);
}

// Any 32-bit line number n back (a script's) names the slot (next - n)
// modulo 1024, with no overflow at the ends of the range.
TEST_F(PrintTest, HistoryLinesAtTheEndsOfTheRange)
{
    CaptureStdout();
    for (int i = 0; i < 5; i++)
        print_line_prefixed("ends ", "%d", i);
    GetCapturedStdout();
    // 1024 divides 2 to the 31st, so INT32_MIN counts as 0 and INT32_MIN + 3 as 3. INT32_MAX is
    // one less than a multiple of 1024 and equals -1, which is 1023; INT32_MAX - 2 is then -3, or
    // 1021.
    const struct {
        int n, same_as;
    } rows[] = {
        {INT32_MIN, 0}, {INT32_MIN + 1, 1}, {INT32_MIN + 3, 3}, {INT32_MAX, -1}, {INT32_MAX - 2, 1021}, {-1, 1023},
    };
    for (const auto& r : rows) {
        // Equal pointers prove that both numbers reach the same slot; equal text could also come
        // from two different slots.
        EXPECT_EQ(print_history_text(r.n), print_history_text(r.same_as)) << r.n;
        EXPECT_EQ(print_history_color(r.n).red, print_history_color(r.same_as).red) << r.n;
    }
    // The last five lines are "ends 0" to "ends 4". One back is therefore "ends 4" and three back
    // is "ends 2".
    EXPECT_EQ(std::string(print_history_text(INT32_MIN + 1)), "ends 4");
    EXPECT_EQ(std::string(print_history_text(INT32_MIN + 3)), "ends 2");
}

TEST_F(PrintTest, NewlineLeavesAnEmptyLineInTheCurrentColour)
{
    print_line_current()[0] = 'x';   // leftovers in the slot must go
    // print_newline chooses no colour itself, so the empty line must be stored with whatever the
    // console has at that moment.
    console_color_yellow();
    CaptureStdout();
    print_newline();
    EXPECT_EQ(GetCapturedStdout(), "\n");
    EXPECT_EQ(line(1), "");
    EXPECT_TRUE(same(print_history_color(1), YELLOW));
}

// Leaving out the newline changes only the output. The history still closes the line, so the next
// print starts in a new slot and does not append to "half".
TEST_F(PrintTest, GoodNewsWithoutNewlineStillAdvancesTheHistory)
{
    CaptureStdout();
    print_good_news_no_newline("half");
    EXPECT_EQ(GetCapturedStdout(), "# Good NewS ---> half");
    EXPECT_EQ(line(1), "# Good NewS ---> half");
}

TEST_F(PrintTest, SwitchLines)
{
    struct row {
        int flag;
        const char* expected;
    };
    // The rows agree with a flag of which only the low byte counts: 0x100 has a zero low byte and
    // reads Off, 0x101 and -1 have a nonzero one and read On.
    const row rows[] = {{1, "# Switch Net to On."}, {0, "# Switch Net to Off."}, {0x100, "# Switch Net to Off."},
                        {0x101, "# Switch Net to On."}, {-1, "# Switch Net to On."}};
    CaptureStdout();
    for (const row& r : rows) {
        print_switch_bool("Net", r.flag);
        EXPECT_EQ(line(1), r.expected) << r.flag;
    }
    print_switch("Time buffer", "%s", "Off.");
    GetCapturedStdout();
    EXPECT_EQ(line(1), "# Switch Time buffer to Off.");
}

TEST_F(PrintTest, LinesFromNet)
{
    struct row {
        int level;
        const char* prefix;
        rgb colour;
    };
    // Levels 1 to 12 pick a prefix and a colour. The numbers just outside, 0 and 13, and the
    // negative one all get the red "Net Unknowed" line, so a level sent by a peer cannot lose the
    // text.
    const row rows[] = {
        {0, "# Net Unknowed : ", RED},    {1, "# Good NewS ---> ", DEFAULT},
        {2, "# Good NewS ---> ", GREEN_BG}, {3, "!!! ERR-> ", RED},
        {4, "### DBG-> ", CYAN},          {5, "### User Interface -> ", CYAN},
        {6, "", WHITE},                   {7, "", WHITE_BG},
        {8, "# NO MEDIA-> ", YELLOW},     {9, "# LUA : ", YELLOW},
        {10, "# LUA : ", YELLOW_BG},      {11, "# LUA : ", CYAN},
        {12, "# LUA : ", RED},            {13, "# Net Unknowed : ", RED},
        {-3, "# Net Unknowed : ", RED},
    };
    CaptureStdout();
    for (const row& r : rows) {
        print_from_net(r.level, 7, "hello");
        EXPECT_EQ(line(1), std::string(r.prefix) + "7 -> hello") << r.level;
        EXPECT_TRUE(same(print_history_color(1), r.colour)) << r.level;
        // Levels 6 and 7 store white lines, yet the console is back in DEFAULT after them too: no
        // level may leak its colour into later prints.
        EXPECT_TRUE(same(console_color_get(), DEFAULT)) << r.level;
    }
    // Control bytes of a peer's text are replaced.
    print_from_net(4, 2, "a\x1b[31mb\nc\x7f");
    GetCapturedStdout();
    // The escape byte, the newline and 0x7f each become one "?", while the printable "[31m" after
    // the escape stays as plain text. A newline let through would break one message into two
    // lines.
    EXPECT_EQ(line(1), "### DBG-> 2 -> a?[31mb?c?");
}

TEST_F(PrintTest, WordList)
{
    const print_probe probe;
    struct row {
        const char* text;
        std::string expected;
    };
    // Longer than the 4094 characters that print_raw's buffer takes, so a word list that went
    // through that buffer would show the notice instead.
    std::string long_word(5000, 'w');
    // Spaces in a row act as one separator, and those at either end make no empty words. Text of
    // spaces alone prints nothing, whereas empty and null text print a notice without a newline.
    const row rows[] = {
        {"a  b", "#\t\t\ta\n#\t\t\tb\n"},
        {" one two ", "#\t\t\tone\n#\t\t\ttwo\n"},
        {"solo", "#\t\t\tsolo\n"},
        {"   ", ""},
        {"", "!!! Try to print empty string."},
        {nullptr, "!!! Try to print empty string."},
    };
    for (const row& r : rows) {
        CaptureStdout();
        print_word_list(r.text);
        EXPECT_EQ(GetCapturedStdout(), r.expected) << (r.text ? r.text : "(null)");
    }
    // A word longer than any fixed buffer is printed whole.
    std::string text = "x " + long_word + " y";
    CaptureStdout();
    print_word_list(text.c_str());
    EXPECT_EQ(GetCapturedStdout(), "#\t\t\tx\n#\t\t\t" + long_word + "\n#\t\t\ty\n");
    EXPECT_TRUE(probe.quiet());
}

TEST_F(PrintTest, ErrorNames)
{
    // Names cover 0 down to -11. The first code past the end and the positive ones check both
    // sides: with its sign ignored, 1 would come out as ERR_ANY.
    const std::map<INT32, std::string> names = {
        {0, "QVK_OK"},
        {-1, "ERR_ANY"},
        {-2, "ERR_UNIMPLEMENTED_YET"},
        {-3, "ERR_OBJ_NULL"},
        {-4, "ERR_OUT_OF_BOUND"},
        {-5, "ERR_HACK"},
        {-6, "ERR_LOCKED"},
        {-7, "ERR_DATA_INCOHERENT"},
        {-8, "ERR_DATA_SKIPPED"},
        {-9, "ERR_STR_EMPTY"},
        {-10, "ERR_TYPE_UNUSED"},
        {-11, "ERR_CANCEL"},
        {-12, "Unknown error code."},
        {1, "Unknown error code."},
        {1024, "Unknown error code."},
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(get_err_name(code), name) << code;
}

// The console switch silences standard output only. With the debugger override at 1 the same text
// still goes to standard error, the levelled line with its newline and the raw text as given, and
// the levelled line is still in the history.
TEST_F(PrintTest, ConsoleOffKeepsHistoryAndDebuggerOutput)
{
    print_to_console = false;
    platform_debugger_set_override(1);
    CaptureStdout();
    CaptureStderr();
    print_debug("quiet %d", 1);
    print_raw("raw");
    std::string out = GetCapturedStdout();
    std::string err = GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "### DBG-> quiet 1\nraw");
    EXPECT_EQ(line(1), "### DBG-> quiet 1");
}

TEST_F(PrintTest, DebuggerOutputOnlyWithATracer)
{
    // The mode decides only about standard error: the line reaches standard output in both rows.
    const std::pair<int, std::string> rows[] = {{0, ""}, {1, "!!! ERR-> traced\n"}};
    for (const auto& [mode, expected] : rows) {
        platform_debugger_set_override(mode);
        CaptureStdout();
        CaptureStderr();
        print_error("traced");
        std::string out = GetCapturedStdout();
        EXPECT_EQ(GetCapturedStderr(), expected) << mode;
        EXPECT_EQ(out, "!!! ERR-> traced\n");
    }
}

TEST_F(PrintTest, ColoursAreAnsiOnATerminalAndPlainOtherwise)
{
    // Forces the answer to whether output is a terminal, since a captured stream is not one. The
    // colour goes before the text and the return to the default, 92, after the newline;
    // print_verbose sets no colour and so adds no sequence.
    platform_console_set_terminal_override(1);
    CaptureStdout();
    print_error("x");
    print_lua_inverse("y");
    print_verbose("z");
    std::string on_terminal = GetCapturedStdout();
    EXPECT_EQ(on_terminal, "\x1b[0;91m!!! ERR-> x\n\x1b[0;92m"
                           "\x1b[0;30;103m# LUA : y\n\x1b[0;92m"
                           "### VERBOSE-> z\n");

    platform_console_set_terminal_override(0);
    CaptureStdout();
    print_error("x");
    print_lua_inverse("y");
    EXPECT_EQ(GetCapturedStdout(), "!!! ERR-> x\n# LUA : y\n");
}

// The result is the length stored. Text that does not fit goes to standard output and the buffer
// gets the notice; if that does not fit either, the buffer is emptied and the result is -1. A null
// buffer also gives -1, with nothing printed.
TEST_F(PrintTest, FormatIntoCallerBuffer)
{
    char small[8];
    CaptureStdout();
    EXPECT_EQ(format_into(small, sizeof small, "%s", "abc"), 3);
    EXPECT_STREQ(small, "abc");
    // Eight characters need nine bytes with the terminator, one more than `small` has.
    EXPECT_EQ(format_into(small, sizeof small, "%s", "abcdefgh"), -1);   // not even the notice fits
    EXPECT_STREQ(small, "");
    char room[64];
    std::string long_text(100, 'L');
    EXPECT_EQ(format_into(room, sizeof room, "%s", long_text.c_str()), (int)NOTICE.size());
    EXPECT_EQ(room, NOTICE);
    EXPECT_EQ(format_into(nullptr, 10, "x"), -1);
    EXPECT_EQ(GetCapturedStdout(), "abcdefgh" + long_text);
}

TEST_F(PrintTest, WindowsErrorLine)
{
    CaptureStdout();
    // Set directly before the call, because the capture's own library calls may change errno and
    // the printer reports the value it finds.
    errno = ENOENT;
    print_windows_error("open x");
    EXPECT_EQ(line(1), "!!! ERR-> open x, Windows error : No such file or directory");
    errno = 0;
    print_windows_error("open y");
    EXPECT_EQ(line(1), "!!! ERR-> open y, Windows error : strange because err_id is 0");
    GetCapturedStdout();
}

TEST_F(PrintTest, LinesFromManyThreadsNeverMix)
{
    const int threads = 8, lines_per_thread = 300;
    const std::string payload(200, 'p');
    CaptureStdout();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        // `t` is copied because the loop goes on changing it. `payload` can be taken by reference
        // since all threads are joined before it goes out of scope.
        pool.emplace_back([t, &payload] {
            for (int i = 0; i < lines_per_thread; i++) {
                if (t % 2)
                    print_error("thread %d line %d %s", t, i, payload.c_str());
                else
                    print_debug("thread %d line %d %s", t, i, payload.c_str());
            }
        });
    }
    for (std::thread& th : pool)
        th.join();
    std::string out = GetCapturedStdout();

    // Matches a whole line: prefix, thread, line number and all 200 payload characters. A line
    // with part of another inside it, or with a piece missing, fails to match.
    const std::regex pattern("(!!! ERR-> |### DBG-> )thread (\\d+) line (\\d+) p{200}");
    // Together with `total` this shows that every line came out exactly once: a lost line lowers
    // both numbers, and a repeated one raises only the total.
    std::set<std::pair<int, int>> seen;
    std::istringstream stream(out);
    std::string text;
    int total = 0;
    while (std::getline(stream, text)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, pattern)) << "mixed line: " << text.substr(0, 120);
        int t = std::stoi(m[2]);
        EXPECT_EQ(m[1] == "!!! ERR-> ", t % 2 == 1);
        seen.insert({t, std::stoi(m[3])});
        total++;
    }
    EXPECT_EQ(total, threads * lines_per_thread);
    EXPECT_EQ((int)seen.size(), threads * lines_per_thread);

    // The newest history lines are whole, each in its own colour.
    for (int n = 1; n <= PRINT_HISTORY_LINES; n++) {
        // The threads printed 2400 lines, more than the 1024 slots, so nothing older is left and
        // every slot has to match. The line is kept in a variable because the match results point
        // into it.
        std::string h = line(n);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(h, m, pattern)) << n << ": " << h.substr(0, 120);
        // Text and colour are stored as a pair, so an error line with the debug colour would mean
        // that two threads mixed their entries.
        EXPECT_TRUE(same(print_history_color(n), m[1] == "!!! ERR-> " ? RED : CYAN)) << n;
    }
}
