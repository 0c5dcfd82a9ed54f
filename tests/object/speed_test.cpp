// Frame-time meters: measuring, statistics runs, reports, timing lines, the
// user-interface object and the speed master.
#include <gtest/gtest.h>

#include <string>

#include "base/clock.h"
#include "object/param.h"
#include "object/root.h"
#include "base/print_probe.h"
#include "object/speed.h"

namespace {

// Checks how frame-time meters gather durations in microseconds, turn them into milliseconds and
// frame rates, and print or withhold their lines. The fixture installs a new global master, whose
// update() turns raw switches into the effective ones that printing meters follow, so a changed
// run or print switch counts only after the next update(). Elapsed time is faked by moving a
// running meter's start stamp back, so the tests never sleep; add_sample() supplies exact values
// where the arithmetic is compared. It does not set dirty, so tests set that flag by hand before
// derived values are read.
constexpr INT64 ONE_MS = 1000000;  // counter units

// Gives each test its own master behind g_speed_master and puts the former pointer back
// afterwards, so switches set in one test do not reach the next.
class Speed : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter frequency is global and may already be set by an earlier test, so the clock
        // is initialised only while it is zero.
        if (clock_frequency == 0)
            clock_init();
        previous = g_speed_master;
        // The global is emptied before construction, so the assertion below proves that the
        // constructor itself registers the new master.
        g_speed_master = nullptr;
        master = new c_speed_master();
        ASSERT_EQ(g_speed_master, master);
    }
    void TearDown() override
    {
        // The destructor must clear the global. That is checked before the former pointer goes
        // back, as restoring it first would hide a stale one.
        delete master;
        EXPECT_EQ(g_speed_master, nullptr);
        g_speed_master = previous;
    }
    // Runs and prints the meters for this frame.
    void run_and_print(FLOAT32 limit = 0.0f)
    {
        // All three switches are needed: active gates the others, run lets printing meters
        // measure, and print_run lets them print. The limit is in milliseconds, and the default of
        // 0 lets short measurements through.
        master->_active = 1;
        master->run = true;
        master->print_run = true;
        master->print_limit = limit;
        master->update();
    }
    // A measurement of about `ms` milliseconds. Its two counter values
    // keep their high 32 bits alike (the counter's high word turns every
    // 4.3 s): across a turn the duration is taken on values divided by
    // 256, a microsecond short at times, which the cases here do not ask.
    static UINT32 measure(c_speed& meter, INT64 ms)
    {
        const auto high = [](INT64 v) { return static_cast<UINT64>(v) >> 32; };
        do {
            // Each retry starts the meter again, so a stamp already moved back is not moved twice.
            // If start() is refused, running stays false, the loop ends after one pass and stop()
            // returns 0.
            meter.start();
            // With ms = 3 the stamp moves back 3,000,000 units, so stop() reports at least 3000
            // microseconds plus the real time spent between the calls. Callers therefore compare
            // with >= and not with equality.
            meter.start_stamp -= ms * ONE_MS;
        } while (meter.running && high(meter.start_stamp) != high(meter.start_stamp + (ms + 50) * ONE_MS));
        return meter.stop();
    }

    c_speed_master* master = nullptr;
    c_speed_master* previous = nullptr;
};

TEST_F(Speed, MasterDerivesItsSwitchesOncePerFrame)
{
    // The rows amount to run_effective = active and (run or run_trig or print_trig), and
    // print_effective = active and (print_trig or print_run). So print_trig alone both measures
    // and prints, while print_run alone turns printing on without measuring.
    const struct {
        bool active, run, run_trig, print_trig, print_run;
        bool run_effective, print_effective;
    } cases[] = {
        {false, true, true, true, true, false, false},
        {true, false, false, false, false, false, false},
        {true, true, false, false, false, true, false},
        {true, false, true, false, false, true, false},
        {true, false, false, true, false, true, true},
        {true, false, false, false, true, false, true},
        {true, true, false, false, true, true, true},
    };
    for (const auto& c : cases) {
        master->_active = c.active;
        master->run = c.run;
        master->run_trig = c.run_trig;
        master->print_trig = c.print_trig;
        master->print_run = c.print_run;
        master->update();
        EXPECT_EQ(master->run_effective, c.run_effective);
        EXPECT_EQ(master->print_effective, c.print_effective);
        // Clearing of the triggers is checked only for an active master; the inactive row makes no
        // claim about them.
        if (c.active) {
            EXPECT_FALSE(master->run_trig);
            EXPECT_FALSE(master->print_trig);
        }
    }
    // A trigger lasts one frame.
    master->_active = 1;
    master->run = false;
    master->print_run = false;
    master->print_trig = true;
    master->update();
    EXPECT_TRUE(master->run_effective);
    master->update();
    EXPECT_FALSE(master->run_effective);
    EXPECT_FALSE(master->print_effective);
}

TEST_F(Speed, MasterParameterTable)
{
    const char* names[] = {"active",     "run",          "run_trig",    "print_trig",  "print_run",
                           "print_limit", "print_module", "print_group", "print_layer", "print_bdd"};
    // Comparing addresses proves that the table edits the master's own fields. The order must
    // match the names above, since both are read by the same index.
    void* values[] = {&master->_active,     &master->run,          &master->run_trig,
                      &master->print_trig,  &master->print_run,    &master->print_limit,
                      &master->print_module, &master->print_group, &master->print_layer,
                      &master->print_bdd};
    ASSERT_EQ(master->_params.nb, 10);
    for (INT32 i = 0; i < 10; ++i) {
        const c_param* p = master->_params.get_param(i);
        EXPECT_STREQ(p->get_name(), names[i]);
        EXPECT_EQ(p->value, values[i]) << names[i];
        // Index 5 is print_limit, the one number in the table; the other nine entries are
        // switches.
        EXPECT_EQ(p->get_type(), i == 5 ? (UINT32)param_type::Fp32 : (UINT32)param_type::Bool) << names[i];
    }
    EXPECT_STREQ(master->get_class_name(), "speed_master");
    EXPECT_STREQ(master->get_file_ext(), "speed_master");
    c_param* limit = master->_params.get_param_by_name("print_limit");
    // A negative limit must not get through: after asking for -3 the field reads 0.
    limit->set_value_num_from_double(-3.0);
    EXPECT_EQ(master->print_limit, 0.0f);
    c_param* active = master->_params.get_param_by_name("active");
    active->set_value_num_from_bool(true);
    EXPECT_EQ(master->_active, 1);
    active->set_value_num_from_bool(false);
    EXPECT_EQ(master->_active, 0);
}

TEST_F(Speed, PrintingMeterWaitsForTheMaster)
{
    c_speed meter(true, 1, nullptr, "total");
    master->_active = 1;
    master->update();  // run and run_trig off
    // With run_effective off, a printing meter's start() does nothing. The stop() that follows
    // returns 0 and leaves count and dirty alone, so callers may pair the two without asking
    // whether timing is on.
    meter.start();
    EXPECT_FALSE(meter.running);
    EXPECT_EQ(meter.stop(), 0u);
    EXPECT_EQ(meter.count, 0u);
    EXPECT_FALSE(meter.dirty);

    master->run = true;
    master->update();
    EXPECT_GE(measure(meter, 3), 3000u);
    EXPECT_EQ(meter.count, 1u);

    // A meter outside the timing prints always measures.
    master->run = false;
    master->update();
    // The first argument is what differs here: false makes a meter that measures even while the
    // master's run is off.
    c_speed free_meter(false, 0, nullptr, "update");
    EXPECT_GE(measure(free_meter, 2), 2000u);
    EXPECT_EQ(free_meter.count, 1u);
}

TEST_F(Speed, StatisticsAndDerivedValues)
{
    c_speed meter;
    const UINT32 first = measure(meter, 4);
    const UINT32 second = measure(meter, 2);
    EXPECT_EQ(meter.count, 2u);
    EXPECT_EQ(meter.total, first + second);
    EXPECT_EQ(meter.last, second);
    // The longer duration comes first, so min and last both have to move to the second sample
    // while max stays on the first.
    EXPECT_EQ(meter.min, second);
    EXPECT_EQ(meter.max, first);
    EXPECT_TRUE(meter.dirty);

    c_speed fixed;
    // add_sample() returns the count after the sample. The total here is 50000 microseconds over 3
    // samples, a mean of 16666.7, hence 60 frames per second; the last sample of 10000 gives 100.
    EXPECT_EQ(fixed.add_sample(20000), 1u);
    EXPECT_EQ(fixed.add_sample(20000), 2u);
    EXPECT_EQ(fixed.add_sample(10000), 3u);
    EXPECT_FALSE(fixed.dirty);  // outside samples leave the values stale
    // compute() does nothing while dirty is false, so the average is still 0 although three
    // samples are in. Setting the flag lets the next call derive the values, and that call clears
    // it.
    fixed.compute();
    EXPECT_EQ(fixed.fps_average, 0.0f);
    fixed.dirty = true;
    fixed.compute();
    EXPECT_FALSE(fixed.dirty);
    EXPECT_FLOAT_EQ(fixed.fps_average, 60.0f);
    EXPECT_FLOAT_EQ(fixed.fps_last, 100.0f);
    EXPECT_DOUBLE_EQ(fixed.last_seconds, 0.01);
    EXPECT_DOUBLE_EQ(fixed.last_ms, 10.0);
    EXPECT_NEAR(fixed.average_ms, 50.0 / 3.0, 1e-9);
}

TEST_F(Speed, HundredthStopReportsAndStartsAfresh)
{
    // Both passes expect the same reset, so the statistics must start afresh whether or not the
    // report is printed.
    for (bool report : {false, true}) {
        c_speed meter;
        meter.report_on = report;
        meter.refresh_a = 60;
        for (int i = 0; i < 99; ++i)
            measure(meter, 1);
        EXPECT_EQ(meter.count, 99u);
        // Made after the first 99 measurements, so what it sees comes from the hundredth stop.
        print_probe probe;
        const UINT32 last = measure(meter, 2);
        EXPECT_GE(last, 2000u);
        EXPECT_EQ(meter.count, 0u);
        EXPECT_EQ(meter.total, 0u);
        EXPECT_EQ(meter.max, 0u);
        // The minimum goes back to the largest 32-bit value, so that the next sample, whatever its
        // length, can become the new minimum. The last duration survives the reset.
        EXPECT_EQ(meter.min, 0xFFFFFFFFu);
        EXPECT_EQ(meter.refresh_a, 76u);
        EXPECT_EQ(meter.last, last);
        EXPECT_EQ(probe.has("Frame Rate"), report);
        EXPECT_EQ(probe.has("Slower  : MilSec"), report);
        EXPECT_EQ(probe.has("Average : MilSec"), report);
        EXPECT_EQ(probe.has("Faster  : MilSec"), report);
        measure(meter, 1);
        EXPECT_EQ(meter.count, 1u);
    }
    c_speed outside;
    for (int i = 1; i < 100; ++i)
        EXPECT_EQ(outside.add_sample(5), static_cast<UINT32>(i));
    // The hundredth outside sample resets as well, and the returned count is the one after the
    // reset: 0, not 100.
    EXPECT_EQ(outside.add_sample(5), 0u);
    EXPECT_EQ(outside.count, 0u);
}

TEST_F(Speed, RateLine)
{
    c_speed meter;
    print_probe probe;
    // 16000 microseconds print as 16.0 ms and 1000000 / 16000 = 62.5 frames. The label's own
    // trailing space plus the one before the colon give the two spaces expected.
    meter.print_rate_line("Faster ", 16000);
    EXPECT_TRUE(probe.has("Faster  : MilSec 16.0, Frame 62.5  ->38.0->50.0"));
}

TEST_F(Speed, TimingLines)
{
    c_node_ui* located = new c_node_ui();
    located->set_name_ui("Cam");
    // Only this owner has a directory, so its lines start with name, backslash and directory,
    // while the other owner's show the name alone.
    c_obj_ui::get_file_location(located)->dir.set("devices");
    c_node_ui* plain = new c_node_ui();
    plain->set_name_ui("Group");

    // A line is built from the indent tabs, then the prefix or the owner's text, a space, the
    // meter's name and a colon. With neither prefix nor owner the space remains, as in the second
    // row.
    const struct {
        const char* prefix;
        c_obj_ui* owner;
        INT32 indent;
        const char* expected;
    } cases[] = {
        {"pre", nullptr, 2, "\t\tpre total : "},
        {"", nullptr, 1, "\t total : "},
        {"", located, 0, "Cam\\devices total : "},
        {"", plain, 3, "\t\t\tGroup total : "},
    };
    run_and_print();
    for (const auto& c : cases) {
        c_speed meter(true, c.indent, nullptr, "total", c.owner);
        meter.prefix.set(c.prefix);
        print_probe probe;
        measure(meter, 2);
        const std::vector<std::string> lines = probe.lines();
        ASSERT_EQ(lines.size(), 1u) << c.expected;
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(" ms"), std::string::npos) << lines[0];
    }
    // The owners are freed only after the loop, because each meter in it was given a pointer to
    // one of them.
    delete located;
    delete plain;
}

TEST_F(Speed, TimingLinesFollowSwitchesAndLimit)
{
    bool module_switch = false;
    // The meter keeps the address of the switch, so changing the variable later takes effect
    // without building the meter again.
    c_speed meter(true, 1, &module_switch, "total");
    run_and_print(5.0f);
    {
        print_probe probe;
        measure(meter, 6);
        EXPECT_TRUE(probe.quiet());  // its enable switch is off
    }
    module_switch = true;
    {
        print_probe probe;
        measure(meter, 3);
        EXPECT_TRUE(probe.quiet());  // below the limit
        measure(meter, 6);
        EXPECT_EQ(probe.count("total : "), 1);
    }
    // Only printing is turned off; run stays on, so the meter goes on measuring silently.
    master->print_run = false;
    master->update();
    {
        print_probe probe;
        measure(meter, 6);
        EXPECT_TRUE(probe.quiet());  // the master does not print
        // The four are the 6, 3, 6 and 6 ms measurements: silent ones count too, whatever kept
        // them from printing.
        EXPECT_EQ(meter.count, 4u);
    }
}

// A meter of a kind prints its timing lines only while the master's switch
// of that kind is on; a meter of no kind follows the master alone.
TEST_F(Speed, TimingLinesWaitForTheMastersSwitchOfTheirKind)
{
    // The order matters: the `on` column of the cases indexes this array, so 0 is module, 1 group,
    // 2 layer and 3 bdd.
    bool* const switches[] = {&master->print_module, &master->print_group, &master->print_layer,
                              &master->print_bdd};
    // Per row: the meter's kind, the switch turned on (-1 none), whether it
    // prints.
    struct kind_case {
        INT32 kind;
        INT32 on;
        bool prints;
    };
    const kind_case cases[] = {
        {SPEED_SWITCH_NONE, -1, true},   {SPEED_SWITCH_MODULE, -1, false}, {SPEED_SWITCH_MODULE, 1, false},
        {SPEED_SWITCH_MODULE, 0, true},  {SPEED_SWITCH_GROUP, 0, false},   {SPEED_SWITCH_GROUP, 1, true},
        {SPEED_SWITCH_LAYER, 2, true},   {SPEED_SWITCH_LAYER, 3, false},   {SPEED_SWITCH_BDD, 3, true},
    };
    run_and_print();
    for (const kind_case& c : cases) {
        // All four are cleared for each row, so a switch left on by the row before cannot let a
        // line through. No update() follows, so the meter must read these switches directly when
        // it stops.
        for (bool* sw : switches)
            *sw = false;
        if (c.on >= 0)
            *switches[c.on] = true;
        c_speed meter(true, 1, nullptr, "kind_meter");
        meter.master_switch = c.kind;
        print_probe probe;
        measure(meter, 2);
        EXPECT_EQ(probe.count("kind_meter : "), c.prints ? 1 : 0) << "kind " << c.kind << " on " << c.on;
    }
    for (bool* sw : switches)
        *sw = false;
}

TEST_F(Speed, UiText)
{
    c_speed meter;
    meter.add_sample(10000);
    meter.dirty = true;
    o_str text("old");
    master->_active = 1;
    master->run = true;
    master->update();
    // A sample of 10000 microseconds shows as 10.00 ms and 100.0 frames per second, replacing the
    // old text.
    meter.get_ui_text(text, true, false);
    EXPECT_STREQ(text.c_str(), "10.00 100.0");
    master->run = false;
    master->update();
    // With the master not running, the last argument chooses between "ON" and an empty text. The
    // final call shows that a false second argument empties the text even when the last one is
    // true.
    meter.get_ui_text(text, true, true);
    EXPECT_STREQ(text.c_str(), "ON");
    meter.get_ui_text(text, true, false);
    EXPECT_STREQ(text.c_str(), "");
    text.set("old");
    meter.get_ui_text(text, false, true);
    EXPECT_STREQ(text.c_str(), "");
}

TEST(SpeedHelpers, IndentTabs)
{
    const struct {
        INT32 level;
        size_t tabs;
    } cases[] = {{-2, 0}, {0, 0}, {1, 1}, {3, 3}, {31, 31}, {40, 31}};
    // Levels are held within 0 to 31: -2 gives no tab and 40 gives 31.
    for (const auto& c : cases) {
        const std::string text = speed_indent_tabs(c.level);
        EXPECT_EQ(text, std::string(c.tabs, '\t')) << c.level;
    }
}

TEST(SpeedHelpers, RenderMeter)
{
    const bool before = render_meter_report_on();
    // The toggle returns the new state. It is called twice because the setting is shared by the
    // whole process and must end as it began.
    EXPECT_EQ(render_meter_toggle_report(), !before);
    EXPECT_EQ(render_meter_report_on(), !before);
    EXPECT_EQ(render_meter_toggle_report(), before);
    render_meter()->add_sample(16000);
    print_probe probe;
    render_meter_print();
    EXPECT_TRUE(probe.has("Rendering : MilSec 16.0, Frame 62.5"));
}

TEST(SpeedUi, CopiesTheAttachedMeter)
{
    c_speed_ui ui;
    EXPECT_STREQ(ui.get_class_name(), "speed_ui");
    EXPECT_STREQ(ui.get_class_label(), "Speed");
    const char* names[] = {"interval", "interval_avg", "fps", "fps_avg"};
    void* values[] = {&ui.interval, &ui.interval_avg, &ui.fps, &ui.fps_avg};
    ASSERT_EQ(ui._params.nb, 4);
    for (INT32 i = 0; i < 4; ++i) {
        const c_param* p = ui._params.get_param(i);
        EXPECT_STREQ(p->get_name(), names[i]);
        EXPECT_EQ(p->value, values[i]);
        EXPECT_TRUE(p->is_locked());
        EXPECT_EQ(p->get_type(), (UINT32)param_type::Fp32);
    }
    // With no meter attached, update() must return without touching the values.
    ui.update();  // no meter: nothing
    EXPECT_EQ(ui.fps, 0.0f);

    c_speed meter;
    meter.add_sample(20000);
    meter.add_sample(30000);
    meter.dirty = true;
    ui.speed = &meter;
    ui.update();
    EXPECT_FLOAT_EQ(ui.interval, 30.0f);
    EXPECT_FLOAT_EQ(ui.fps, 1000000.0f / 30000.0f);
    // The average rate comes from the mean duration, not from the mean of the rates: (20000 +
    // 30000) / 2 = 25000 microseconds gives 40, whereas averaging 50 and 33.3 would give about
    // 41.7.
    EXPECT_FLOAT_EQ(ui.fps_avg, 40.0f);
    EXPECT_FLOAT_EQ(ui.interval_avg, 25.0f);
}

}  // namespace
