// Profiling ranges, their switches and the timed waits.
#include "base/spy_fixture.h"

// The record is handed by pointer to a library that reads its fields at fixed places, so a field
// added, moved or resized breaks every push. The 8-byte fields are aligned: `payload` sits at 24,
// not 20, and `message` at 40, not 36, each after four bytes of padding.
TEST_F(Spy, AttributeRecordHasTheToolsLibraryLayout)
{
    EXPECT_EQ(sizeof(nvtx_event_attributes), 48u);
    EXPECT_EQ(offsetof(nvtx_event_attributes, version), 0u);
    EXPECT_EQ(offsetof(nvtx_event_attributes, size), 2u);
    EXPECT_EQ(offsetof(nvtx_event_attributes, category), 4u);
    EXPECT_EQ(offsetof(nvtx_event_attributes, color_type), 8u);
    EXPECT_EQ(offsetof(nvtx_event_attributes, color), 12u);
    EXPECT_EQ(offsetof(nvtx_event_attributes, payload_type), 16u);
    EXPECT_EQ(offsetof(nvtx_event_attributes, payload), 24u);
    EXPECT_EQ(offsetof(nvtx_event_attributes, message_type), 32u);
    EXPECT_EQ(offsetof(nvtx_event_attributes, message), 40u);
}

TEST_F(Spy, InitWithoutTheLibraryLeavesRangesOff)
{
    const char* absent = "libqvk_absent_tools_library.so.1";
    // The case means something only if this name really cannot be opened, so it stops here
    // otherwise.
    ASSERT_EQ(system_library_open(absent), nullptr);
    // Both kinds are asked for, which leaves the missing library as the only reason for ranges to
    // stay off.
    nsight_active = true;
    nsight_active_event = true;
    const std::string out = capture([&] { nsight::init(absent); });
    EXPECT_THAT(out, HasSubstr("nsight::init()"));
    // A bad-news line, once, and no error line: a clean start has none.
    EXPECT_THAT(out, HasSubstr(std::string("# Bad NewS ---> No NSight Tool dll found : ") + absent));
    // The first and the last place found are the same, so the text occurs once. The check above
    // has already shown that it occurs at all.
    EXPECT_EQ(out.find("No NSight Tool dll found"), out.rfind("No NSight Tool dll found")) << out;
    EXPECT_THAT(out, Not(HasSubstr("ERR->")));
    EXPECT_THAT(out, Not(HasSubstr("Will try to load lib")));
    EXPECT_FALSE(nsight_started);

    // Every range, wait and script function still works and prints nothing.
    spy::update_switches();
    EXPECT_FALSE(spy_ranges_enabled());
    EXPECT_FALSE(spy_event_ranges_enabled());
    // Created already set, so the wait below succeeds with a zero timeout.
    c_event_manual event(true);
    const std::string quiet = capture([&] {
        PUSH_RANGE_DIRECT("work", 0xFFFF0000);
        POP_RANGE_DIRECT();
        EXPECT_EQ(wait_for_object(&event, 0, "wait"), WAIT_OBJECT_0_QVK);
        sleep_milliseconds(0, "sleep");
        spy_lua_push_range("lua", 2);
        spy_lua_add_mark("mark");
        spy_lua_pop_range();
    });
    EXPECT_EQ(quiet, "");
    EXPECT_EQ(spy_stack_check, 0);
}

// Opening the library is not enough. libm loads, but the lookup of the first entry point fails and
// the start is given up.
TEST_F(Spy, InitWithLibraryLackingTheEntryPoints)
{
    // A library that exists but has none of the four entry points.
    const char* library = "libm.so.6";
    nsight_active = true;
    const std::string out = capture([&] { nsight::init(library); });
    EXPECT_THAT(out, HasSubstr("NSight : Will try to load lib libm.so.6"));
    EXPECT_THAT(out, HasSubstr("Error>> NSight dll doesn't havenvtxRangePushEx_dyn = (nvtxRangePushEx_Pfn) "
                               "GetProcAddress( hLibNSight, \"nvtxRangePushEx\" )"));
    EXPECT_THAT(out, Not(HasSubstr("Yes >> NSight Custom markers available !")));
    EXPECT_FALSE(nsight_started);
    EXPECT_EQ(nvtxRangePushEx_dyn, nullptr);
    // The handle is kept although the start failed, so a handle that is not null does not mean
    // that ranges work; `nsight_started` does.
    EXPECT_NE(hLibNSight, nullptr);
    spy::update_switches();
    EXPECT_FALSE(spy_ranges_on);
}

TEST_F(Spy, MissingLastEntryPointKeepsRangesOff)
{
    // The first three are found and stored; without the mark nothing starts.
    capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, nullptr); });
    // Pointers are stored as they are checked, so some can be set while nothing has started. Code
    // that pushes must go by the switches and not by these pointers.
    EXPECT_EQ(nvtxRangePushEx_dyn, &fake_push_ex);
    EXPECT_EQ(nvtxRangePop_dyn, &fake_pop);
    EXPECT_FALSE(nsight_started);
    nsight_active = true;
    spy::update_switches();
    EXPECT_FALSE(spy_ranges_on);
    PUSH_RANGE_DIRECT("never", 0xFFFF0000);
    EXPECT_TRUE(fake_calls.empty());
}

// Starting fills one record for ordinary ranges and one for event ranges with their fixed fields.
// A push then only has to supply its message and colour, as the depth test sees when it finds
// version, size and types unchanged in what the library receives.
TEST_F(Spy, StartFillsBothRecords)
{
    const std::string out = capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
    EXPECT_THAT(out, HasSubstr("Yes >> NSight Custom markers available !"));
    EXPECT_TRUE(nsight_started);
    for (const nvtx_event_attributes* record : {&spy_range_attributes, &spy_event_attributes}) {
        EXPECT_EQ(record->version, 1);
        EXPECT_EQ(record->size, 48);
        EXPECT_EQ(record->category, 0u);
        EXPECT_EQ(record->color_type, 1);
        EXPECT_EQ(record->color, 0xFF000000u);
        EXPECT_EQ(record->payload_type, 0);
        EXPECT_EQ(record->payload, 0u);
        EXPECT_EQ(record->message_type, 1);
    }
}

// A kind of range is on when the library has started and that kind is asked for; neither kind
// depends on the other. The first row asks for both without a start and gets none.
TEST_F(Spy, SwitchesCombineWithTheStart)
{
    struct row {
        bool started, active, active_event, ranges, events;
    };
    const row rows[] = {
        {false, true, true, false, false}, {true, false, false, false, false},
        {true, true, false, true, false},  {true, false, true, false, true},
        {true, true, true, true, true},
    };
    for (const row& r : rows) {
        if (r.started)
            start_fakes();
        else
            nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
        // start_fakes has switched both kinds on, so the row's values are set after it. The
        // enabled functions answer from stored results, which change only when update_switches
        // runs.
        nsight_active = r.active;
        nsight_active_event = r.active_event;
        spy::update_switches();
        EXPECT_EQ(spy_ranges_enabled(), r.ranges);
        EXPECT_EQ(spy_event_ranges_enabled(), r.events);
    }
}

TEST_F(Spy, PushAndPopCountTheDepth)
{
    for (bool atomic : {false, true}) {
        SCOPED_TRACE(atomic ? "atomic counter" : "plain counter");
        // The fixture prepares and cleans up once per test, but this loop needs it for each
        // counter. Without the calls by hand the second pass would begin with the first one's
        // recorded calls.
        SetUp();
        start_fakes();
        spy_stack_check_use_atomic = atomic;
        PUSH_RANGE_DIRECT("outer", 0xFFFF0000);
        EXPECT_EQ(spy_stack_check, 1);
        PUSH_RANGE_DIRECT("inner", 0xFF00C0C0);
        EXPECT_EQ(spy_stack_check, 2);
        // The atomic counter moves only when it is selected, while `spy_stack_check` shows the
        // depth in both modes.
        EXPECT_EQ(spy_stack_atomic.load(), atomic ? 2 : 0);
        POP_RANGE_DIRECT();
        EXPECT_EQ(spy_stack_check, 1);
        POP_RANGE_DIRECT();
        EXPECT_EQ(spy_stack_check, 0);
        EXPECT_EQ(spy_stack_atomic.load(), 0);

        // Stops the test on a wrong count, since the lines below index the vector.
        ASSERT_EQ(fake_calls.size(), 4u);
        // 'P' is the entry that takes a whole record. The one that takes only a message records
        // 'A' and would lose the colour.
        EXPECT_EQ(fake_calls[0].kind, 'P');
        EXPECT_EQ(fake_calls[0].message, "outer");
        EXPECT_EQ(fake_calls[0].color, 0xFFFF0000u);
        EXPECT_EQ(fake_calls[0].record.version, 1);
        EXPECT_EQ(fake_calls[0].record.size, 48);
        EXPECT_EQ(fake_calls[0].record.color_type, 1);
        EXPECT_EQ(fake_calls[0].record.message_type, 1);
        EXPECT_EQ(fake_calls[1].message, "inner");
        EXPECT_EQ(fake_calls[1].color, 0xFF00C0C0u);
        EXPECT_EQ(fake_calls[2].kind, 'p');
        EXPECT_EQ(fake_calls[3].kind, 'p');
        TearDown();
    }
}

TEST_F(Spy, AtomicDepthIsExactAcrossThreads)
{
    start_fakes();
    spy_stack_check_use_atomic = true;
    // The fakes are not thread-safe: count through the atomic only.
    nvtxRangePushEx_dyn = [](const nvtx_event_attributes*) { return 0; };
    // Both replacements come after start_fakes, which binds the recording fakes. Those append to
    // one vector without a lock, which several threads must not do.
    nvtxRangePop_dyn = [] { return 0; };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 10000; ++i)
                PUSH_RANGE_DIRECT("thread", 0xFFFF0000);
        });
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with 10000 pushes each. Fewer would mean that two threads had read the same old
    // value and one increment was lost.
    EXPECT_EQ(spy_stack_atomic.load(), 40000);
    EXPECT_EQ(spy_stack_check, 40000);
    // One thread takes back what four others pushed: the depth is one total for the program, not
    // one per thread.
    for (int i = 0; i < 40000; ++i)
        POP_RANGE_DIRECT();
    EXPECT_EQ(spy_stack_atomic.load(), 0);
    EXPECT_EQ(spy_stack_check, 0);
}

TEST_F(Spy, RangesOffMakeNoCall)
{
    // The library is started and both switches are off, so a missing call can only be due to the
    // switches.
    start_fakes(false, false);
    const std::string out = capture([] {
        PUSH_RANGE_DIRECT("off", 0xFFFF0000);
        POP_RANGE_DIRECT();
        PUSH_RANGE_EVENT("off", 0xFFFF0000);
        POP_RANGE_EVENT();
        // The functions behind the ranges must test the switch themselves too, as they can be
        // called without the macros.
        spy_range_push("direct call", 0xFFFF0000);
        spy_range_pop();
    });
    EXPECT_EQ(out, "");
    EXPECT_TRUE(fake_calls.empty());
    EXPECT_EQ(spy_stack_check, 0);
}

TEST_F(Spy, EventRangesUseTheirOwnSwitch)
{
    // Only event ranges are on, so the ordinary push neither calls the library nor counts, and the
    // depth below comes from the event alone.
    start_fakes(false, true);
    PUSH_RANGE_DIRECT("ordinary", 0xFFFF0000);
    PUSH_RANGE_EVENT("event", 0xFF00FFFF);
    ASSERT_EQ(fake_calls.size(), 1u);
    EXPECT_EQ(fake_calls[0].message, "event");
    EXPECT_EQ(spy_stack_check, 1);
    // Must do nothing, just like its push. If it popped, it would close the event's range, and the
    // pop after it would take the depth to -1 with a third call recorded.
    POP_RANGE_DIRECT();
    POP_RANGE_EVENT();
    EXPECT_EQ(fake_calls.size(), 2u);
    EXPECT_EQ(spy_stack_check, 0);
}

TEST_F(Spy, NullEntryPointWhileOnIsReportedAndSkipped)
{
    start_fakes();
    // Taken away after the start, with the switches still on, which is the one way to reach the
    // null checks in push and pop.
    nvtxRangePushEx_dyn = nullptr;
    nvtxRangePop_dyn = nullptr;
    const std::string pushed = capture([] { PUSH_RANGE_DIRECT("lost", 0xFFFF0000); });
    EXPECT_THAT(pushed, HasSubstr("PUSH_RANGE_DIRECT() nvtxRangePushEx_dyn is NULL !!!, message is \"lost\""));
    const std::string popped = capture([] { POP_RANGE_DIRECT(); });
    EXPECT_THAT(popped, HasSubstr("POP_RANGE_DIRECT() nvtxRangePop_dyn is NULL !!!"));
    // A push that could not be made is not counted, nor is its pop, so the depth stays balanced.
    EXPECT_EQ(spy_stack_check, 0);
    EXPECT_TRUE(fake_calls.empty());
}

TEST_F(Spy, PrintSwitchPrintsEveryPushAndPop)
{
    start_fakes();
    spy_print = true;
    const std::string out = capture([] {
        PUSH_RANGE_DIRECT("alpha", 0xFFFF0000);
        PUSH_RANGE_DIRECT("beta", 0xFFFF0000);
        POP_RANGE_DIRECT();
        POP_RANGE_DIRECT();
    });
    const std::vector<std::string> lines = lines_of(out);
    // A push prints the depth it has reached and its message. A pop prints only the depth that is
    // left, hence 1 and then 0 at the end.
    const std::vector<std::string> expected = {"### DBG-> 1 alpha", "### DBG-> 2 beta", "### DBG-> 1",
                                               "### DBG-> 0"};
    EXPECT_EQ(lines, expected) << out;
}

// The trigger and the print switch together form a small state. Trigger alone: new_frame turns
// printing on and keeps the trigger. Both set: the next new_frame ends the printing and clears
// both. The third call finds neither and stays silent.
TEST_F(Spy, FrameTriggerPrintsExactlyOneFrame)
{
    start_fakes();
    spy_print_frame_trig = true;
    const std::string begin = capture([] { spy::new_frame(); });
    EXPECT_EQ(lines_of(begin), std::vector<std::string>{"### DBG-> SPY NEW frame : Begin print."});
    EXPECT_TRUE(spy_print);
    // Must stay set through the printed frame, because it tells the next new_frame that this
    // printing has to end.
    EXPECT_TRUE(spy_print_frame_trig);

    const std::string during = capture([] {
        PUSH_RANGE_DIRECT("in frame", 0xFFFF0000);
        POP_RANGE_DIRECT();
    });
    EXPECT_EQ(lines_of(during), (std::vector<std::string>{"### DBG-> 1 in frame", "### DBG-> 0"}));

    const std::string end = capture([] { spy::new_frame(); });
    EXPECT_EQ(lines_of(end), std::vector<std::string>{"### DBG-> SPY NEW frame : End print."});
    EXPECT_FALSE(spy_print);
    EXPECT_FALSE(spy_print_frame_trig);

    const std::string after = capture([] {
        spy::new_frame();
        PUSH_RANGE_DIRECT("next frame", 0xFFFF0000);
        POP_RANGE_DIRECT();
    });
    EXPECT_EQ(after, "");
}

// With printing already on, new_frame cannot tell a fresh trigger from the second half of a
// triggered frame. It therefore ends the printing at once, and no single frame is printed.
TEST_F(Spy, FrameTriggerWithPrintingOnStopsIt)
{
    spy_print = true;
    spy_print_frame_trig = true;
    const std::string out = capture([] { spy::new_frame(); });
    EXPECT_THAT(out, HasSubstr("SPY NEW frame : End print."));
    EXPECT_THAT(out, Not(HasSubstr("Begin print.")));
    EXPECT_FALSE(spy_print);
    EXPECT_FALSE(spy_print_frame_trig);
}

TEST_F(Spy, NewFrameMarksFramesAndRecomputesSwitches)
{
    start_fakes(false, false);
    spy_print = true;
    // Changed without update_switches, so the ordinary switch can only come on through new_frame.
    // A change made in mid-frame thus takes effect at the next one.
    nsight_active = true;
    const std::string out = capture([] { spy::new_frame(); });
    EXPECT_EQ(lines_of(out), std::vector<std::string>{"### DBG-> SPY NEW frame."});
    EXPECT_TRUE(spy_ranges_on);
    EXPECT_FALSE(spy_event_ranges_on);
    spy_print = false;
    EXPECT_EQ(capture([] { spy::new_frame(); }), "");
}

// The table has four groups of eight, the same colours at falling intensity, in the order alpha,
// red, green, blue. Entry 10 is index 9, so group 1 and place 1: red at 0xC0, which gives
// 0xFFC00000.
TEST_F(Spy, LuaColourTable)
{
    const UINT32 intensities[4] = {0xFF, 0xC0, 0x7F, 0x40};
    for (int group = 0; group < 4; ++group) {
        const UINT32 i = intensities[group];
        // black, red, green, yellow, blue, magenta, cyan, white/grey
        const UINT32 expected[8] = {0, i << 16, i << 8, (i << 16) | (i << 8), i, (i << 16) | i, (i << 8) | i,
                                    (i << 16) | (i << 8) | i};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(spy_lua_colors[group * 8 + k], 0xFF000000u | expected[k]) << "entry " << group * 8 + k + 1;
    }
    // Entries as addressed from scripts (1 to 32).
    const std::pair<int, UINT32> named[] = {{1, 0xFF000000}, {2, 0xFFFF0000},  {8, 0xFFFFFFFF},
                                            {10, 0xFFC00000}, {16, 0xFFC0C0C0}, {18, 0xFF7F0000},
                                            {24, 0xFF7F7F7F}, {26, 0xFF400000}, {32, 0xFF404040}};
    for (const auto& [index, color] : named)
        EXPECT_EQ(spy_lua_colors[index - 1], color) << "entry " << index;
}

TEST_F(Spy, LuaRangesUseTheColourTable)
{
    start_fakes();
    spy_print = true;
    const std::string out = capture([] {
        // Entry 10 is the darker red 0xFFC00000. Script ranges share the depth and the printing of
        // the ordinary ones, so the output shows "1 script".
        spy_lua_push_range("script", 10);
        spy_lua_pop_range();
    });
    ASSERT_EQ(fake_calls.size(), 2u);
    EXPECT_EQ(fake_calls[0].message, "script");
    EXPECT_EQ(fake_calls[0].color, 0xFFC00000u);
    EXPECT_EQ(fake_calls[1].kind, 'p');
    EXPECT_THAT(out, HasSubstr("1 script"));
    EXPECT_EQ(spy_stack_check, 0);
}

TEST_F(Spy, LuaColourIndexOutsideTheTable)
{
    start_fakes();
    // The two numbers next to the valid 1 to 32, and a negative one. Each is reported and replaced
    // by opaque black, with no read outside the table.
    for (int index : {0, 33, -1}) {
        fake_calls.clear();
        const std::string out = capture([&] { spy_lua_push_range("bad colour", index); });
        EXPECT_THAT(out, HasSubstr("spy_lua_push_range()"));
        // Still pushed, so the script's pop stays balanced.
        ASSERT_EQ(fake_calls.size(), 1u);
        EXPECT_EQ(fake_calls[0].color, 0xFF000000u);
        spy_lua_pop_range();
    }
    EXPECT_EQ(spy_stack_check, 0);
}

TEST_F(Spy, LuaMarks)
{
    start_fakes();
    spy_lua_add_mark("here");
    ASSERT_EQ(fake_calls.size(), 1u);
    EXPECT_EQ(fake_calls[0].kind, 'M');
    EXPECT_EQ(fake_calls[0].message, "here");

    // Nulled while ranges are on, so the mark is reported with its text and no call is made.
    nvtxMarkA_dyn = nullptr;
    const std::string out = capture([] { spy_lua_add_mark("lost"); });
    EXPECT_THAT(out, HasSubstr("POP_RANGE_DIRECT() nvtxMarkA_dyn is NULL !!!, mark is \"lost\""));

    fake_calls.clear();
    // Binds the mark entry again, so the silence below comes from the switch and not from the null
    // pointer. Script marks and ranges follow the ordinary switch, and event ranges being on does
    // not let them through.
    start_fakes(false, true);
    spy_lua_add_mark("off");
    spy_lua_push_range("off", 1);
    spy_lua_pop_range();
    EXPECT_TRUE(fake_calls.empty());
}

TEST_F(Spy, WaitForObjectResults)
{
    struct row {
        bool set;
        UINT32 timeout;
        UINT32 result;
    };
    // The endless wait is tried only on an event that is already set, as nothing here would ever
    // set the other.
    const row rows[] = {{true, 0, WAIT_OBJECT_0_QVK},
                        {true, WAIT_INFINITE_QVK, WAIT_OBJECT_0_QVK},
                        {false, 0, WAIT_TIMEOUT_QVK},
                        {false, 20, WAIT_TIMEOUT_QVK}};
    for (const row& r : rows) {
        c_event_manual event(r.set);
        const INT64 start = system_monotonic_ns();
        EXPECT_EQ(wait_for_object(&event, r.timeout, "wait"), r.result);
        if (!r.set) {
            // Only the lower bound is checked, since a busy machine may wake the thread late. The
            // timeout is widened before the multiplication: in 32 bits, anything from 4295 ms up
            // would wrap when turned into nanoseconds.
            EXPECT_GE(system_monotonic_ns() - start, INT64(r.timeout) * 1000000);
        }
    }
    // A null object is answered with the failure code and a printed line, without waiting out the
    // 10 ms.
    const std::string out = capture([] { EXPECT_EQ(wait_for_object(nullptr, 10, "nothing"), WAIT_FAILED_QVK); });
    EXPECT_THAT(out, HasSubstr("wait_for_object()"));
}

TEST_F(Spy, InfiniteWaitKeepsItsEventRangeOpen)
{
    start_fakes(false, true);
    // The setter thread watches the atomic depth. With the plain counter it would stay at 0, the
    // setter would never leave its loop and the endless wait would never finish.
    spy_stack_check_use_atomic = true;
    c_event_manual event;
    INT32 depth_while_waiting = -1;
    std::thread setter([&] {
        // A depth above 0 shows that the waiting thread has opened its range. The pause after that
        // gives it time to be inside the wait when the depth is read.
        while (spy_stack_atomic.load() == 0)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        depth_while_waiting = spy_stack_atomic.load();
        event.set();
    });
    const UINT32 result = wait_for_object(&event, WAIT_INFINITE_QVK, "c_thread::join()");
    // Joined before `depth_while_waiting` is read: it is a plain variable written by the other
    // thread, and the join makes the value visible here.
    setter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0_QVK);
    EXPECT_EQ(depth_while_waiting, 1);
    EXPECT_EQ(spy_stack_atomic.load(), 0);
    ASSERT_EQ(fake_calls.size(), 2u);
    EXPECT_EQ(fake_calls[0].message, "c_thread::join()");
    EXPECT_EQ(fake_calls[0].color, 0xFF00FFFFu);
    EXPECT_EQ(fake_calls[1].kind, 'p');
}

TEST_F(Spy, SleepsLastAtLeastTheirTimeInsideARange)
{
    start_fakes(false, true);
    struct row {
        const char* what;
        std::function<void()> sleep;
        INT64 at_least_ns;
        const char* range;
    };
    // Times are in nanoseconds: 25 ms is 25000000 and 3000 microseconds are 3000000. A negative
    // time counts as zero. sleep_microseconds takes no name, so its range has a fixed one.
    const row rows[] = {
        {"ms 0", [] { sleep_milliseconds(0, "zero"); }, 0, "zero"},
        {"ms -5", [] { sleep_milliseconds(-5, "negative"); }, 0, "negative"},
        {"ms 25", [] { sleep_milliseconds(25, "sleep_runner"); }, 25000000, "sleep_runner"},
        {"us 0", [] { sleep_microseconds(0); }, 0, "sleep serial"},
        {"us 3000", [] { sleep_microseconds(3000); }, 3000000, "sleep serial"},
        {"alertable 15", [] { sleep_alertable(15, "sleep ReadFileEx"); }, 15000000, "sleep ReadFileEx"},
        {"alertable 0", [] { sleep_alertable(0, "yield"); }, 0, "yield"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fake_calls.clear();
        const INT64 start = system_monotonic_ns();
        r.sleep();
        const INT64 elapsed = system_monotonic_ns() - start;
        EXPECT_GE(elapsed, r.at_least_ns);
        if (r.at_least_ns == 0) {
            // A zero sleep only yields; a loaded machine may still keep the
            // thread waiting a while.
            EXPECT_LT(elapsed, 250000000);
        }
        // One push and one pop for every sleep, the zero and negative ones included, so even a
        // mere yield shows up as a range.
        ASSERT_EQ(fake_calls.size(), 2u);
        EXPECT_EQ(fake_calls[0].message, r.range);
        EXPECT_EQ(fake_calls[0].color, 0xFF00C0C0u);
        EXPECT_EQ(fake_calls[1].kind, 'p');
    }
    EXPECT_EQ(spy_stack_check, 0);
}

