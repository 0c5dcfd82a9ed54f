// The program clock: restarts, fixed steps, real time, network following,
// outside settings, timers, the calendar and the running-time line.
#include "base/clock_fixture.h"

TEST_F(Clock, InitReadsTheFrequencyAndRestarts)
{
    print_probe probe;
    clock_init();
    // The counter runs at 1000000000 a second, which fits into the low 32 bits, so the high part
    // is 0.
    EXPECT_TRUE(probe.has("QueryPerformanceFrequency High:0, Low:1000000000"));
    EXPECT_TRUE(probe.has("Time Reset"));
    EXPECT_TRUE(clock_real_time_possible);
    EXPECT_EQ(clock_frequency, 1000000000u);
    // -1 marks a clock that was restarted but has not ticked yet.
    EXPECT_EQ(clock_tick_count, -1);
    EXPECT_GE(program_seconds_since_start(), 0.0);
    EXPECT_LT(program_seconds_since_start(), 1.0);
}

TEST_F(Clock, FrequencyCheckFailures)
{
    // Feeds the check with made-up readings: a counter that can't be read, and 0x100000000, the
    // smallest frequency whose high 32 bits are not zero.
    const struct {
        bool read;
        UINT64 frequency;
        const char* message;
    } cases[] = {
        {false, 0, "Because no QueryPerformanceCounter() on this machine."},
        {true, 0x100000000ull, "Because code don't implement Frequency with HighPart not zero."},
    };
    for (const auto& c : cases) {
        print_probe probe;
        EXPECT_FALSE(clock_check_frequency_value(c.read, c.frequency));
        EXPECT_FALSE(clock_real_time_possible);
        EXPECT_TRUE(probe.has(c.message)) << c.message;
    }
    // The real frequency passes again after the two failures.
    EXPECT_TRUE(clock_check_frequency());
}

TEST_F(Clock, FirstTickAfterRestartPublishesOffsetAndOrigin)
{
    clock_sync_offset = 0.5;
    time_origin = 10.0;
    // Moves the start stamp back, so 3 seconds seem to have passed before the first tick.
    advance(3.0);
    clock_tick();
    EXPECT_EQ(time_real, 0.0);
    // The first tick ignores those 3 seconds and gives origin plus offset, 10.0 + 0.5 = 10.5.
    EXPECT_EQ(clock_time, 10.5);
    // A tick adds 2 to the count: from -1 it goes to 1, 3 and 5.
    EXPECT_EQ(clock_tick_count, 1);
    clock_tick();
    EXPECT_EQ(clock_tick_count, 3);
    clock_tick();
    EXPECT_EQ(clock_tick_count, 5);
    // Only a later tick shows the elapsed time. It is a lower bound, because real time goes on
    // during the test.
    EXPECT_GE(time_real, 3.0);
}

TEST_F(Clock, FixedStepAddsExactlyTheStepPerTick)
{
    time_real_time = false;
    time_step = 0.04;
    // Restarts after the change of mode, so the first tick below counts as the one after a reset.
    clock_reset();
    clock_tick();
    EXPECT_EQ(clock_time, 0.0);
    EXPECT_NEAR(time_delta, 0.04, 1e-15);
    for (int frame = 0; frame < 50; ++frame) {
        const FLOAT64 before = clock_time;
        if (frame % 7 == 0)
            advance(1.0);  // real frame time does not matter
        clock_tick();
        // An exact comparison: the clock must do this same addition, without rounding from any
        // other path.
        EXPECT_EQ(clock_time, before + 0.04) << "frame " << frame;
        EXPECT_NEAR(time_delta, 0.04, 1e-12) << "frame " << frame;
        EXPECT_EQ(time_last, before);
    }
}

TEST_F(Clock, RealTimeRelativeScalesElapsedWithoutJumps)
{
    time_absolute = false;
    time_factor = 2.0;
    // The first tick after a reset starts at 0; the second brings the clock into normal running
    // before steps are measured.
    clock_tick();
    clock_tick();
    for (int frame = 0; frame < 4; ++frame) {
        const FLOAT64 before = clock_time;
        const FLOAT64 real_before = clock_last_real;
        advance(0.25);
        clock_tick();
        // The real step is a little over 0.25, as real time runs too, so the expected value comes
        // from the clock's own reading.
        const FLOAT64 real_step = clock_last_real - real_before;
        EXPECT_GE(real_step, 0.25);
        EXPECT_NEAR(clock_time - before, 2.0 * real_step, 1e-9);
    }
    // A new factor changes the speed, not the time already reached.
    time_factor = 0.5;
    const FLOAT64 before = clock_time;
    const FLOAT64 real_before = clock_last_real;
    advance(0.25);
    clock_tick();
    // At factor 0.5 a real step of 0.25 adds about 0.125. Had the factor been applied to the whole
    // elapsed time, clock_time would have jumped back.
    EXPECT_NEAR(clock_time - before, 0.5 * (clock_last_real - real_before), 1e-9);
}

TEST_F(Clock, RealTimeAbsoluteIsElapsedTimesFactor)
{
    time_factor = 3.0;
    clock_tick();
    advance(2.0);
    clock_tick();
    // In absolute mode the factor applies to all the time since the restart: at least 3.0 * 2.0 =
    // 6.0 here.
    EXPECT_NEAR(clock_time, 3.0 * clock_last_real, 1e-9);
    EXPECT_GE(clock_time, 6.0);
    EXPECT_NEAR(time_real, clock_last_real, 1e-9);
}

TEST_F(Clock, RestartInRealTimeKeepsTheLastDelta)
{
    time_absolute = false;
    clock_tick();
    for (int frame = 0; frame < 3; ++frame) {
        advance(0.04);
        clock_tick();
    }
    const FLOAT64 previous_delta = time_delta;
    // The request is carried out by the next tick, which resets the clock, clears the flag and
    // then counts as a first tick.
    clock_restart_trig = true;
    print_probe probe;
    clock_tick();
    EXPECT_TRUE(probe.has("Time Reset"));
    EXPECT_FALSE(clock_restart_trig);
    EXPECT_EQ(clock_tick_count, 1);
    EXPECT_EQ(clock_time, 0.0);
    EXPECT_EQ(time_real, 0.0);
    // The time goes back to 0, yet the delta stays at about 0.04, so the restart frame does not
    // see a step of zero or a negative one.
    EXPECT_NEAR(time_delta, previous_delta, 1e-12);
}

TEST_F(Clock, SwitchingRealTime)
{
    {
        print_probe probe;
        EXPECT_TRUE(clock_set_real_time(true));  // already on: nothing
        EXPECT_TRUE(probe.quiet());
    }
    {
        print_probe probe;
        clock_tick();
        // The return value is the mode now in force, not whether the switch worked.
        EXPECT_FALSE(clock_set_real_time(false));
        EXPECT_TRUE(probe.has("Switch Real Time to Off."));
        EXPECT_TRUE(probe.has("Time Reset"));
        EXPECT_EQ(clock_tick_count, -1);
    }
    {
        clock_real_time_possible = false;
        print_probe probe;
        // A refused switch must leave the mode off and must not restart the clock.
        EXPECT_FALSE(clock_set_real_time(true));
        EXPECT_FALSE(time_real_time);
        EXPECT_TRUE(probe.has("Can't switch to impossible real time"));
        // The search minds the case: the refusal has "switch" in small letters, so only the
        // message of a real switch would match.
        EXPECT_FALSE(probe.has("Switch"));
        EXPECT_FALSE(probe.has("Time Reset"));
    }
    clock_real_time_possible = true;
    print_probe probe;
    EXPECT_TRUE(clock_set_real_time(true));
    EXPECT_TRUE(probe.has("Switch Real Time to On."));
}

TEST_F(Clock, SetTimeFromOutside)
{
    time_origin = 1.0;
    clock_prev_raw = 4.0;
    const INT32 count = clock_tick_count;
    clock_set_time(5.0);
    // A time set from outside adds 1 to the count, where a tick adds 2.
    EXPECT_EQ(clock_tick_count, count + 1);
    EXPECT_EQ(time_last, 5.0);
    // clock_time is 5.0 plus the origin 1.0. The delta is 5.0 - 4.0 = 1.0 from the previous raw
    // time, so time_last is 6.0 - 1.0 = 5.0.
    EXPECT_EQ(clock_time, 6.0);
    EXPECT_EQ(time_delta, 1.0);
    EXPECT_EQ(clock_raw_now, 5.0);

    // The given delta replaces the real distance of 8.0 - 5.0 = 3.0, and both earlier times are
    // worked back from it: 9.0 - 0.5 = 8.5 and 8.0 - 0.5 = 7.5.
    clock_set_time_delta(8.0, 0.5);
    EXPECT_EQ(clock_tick_count, count + 2);
    EXPECT_EQ(clock_raw_now, 8.0);
    EXPECT_EQ(clock_time, 9.0);
    EXPECT_EQ(time_last, 8.5);
    EXPECT_EQ(time_delta, 0.5);
    EXPECT_EQ(clock_prev_raw, 7.5);
}

TEST_F(Clock, CounterDeltaInMicroseconds)
{
    EXPECT_EQ(qpc_delta_us(1500000, 0), 1500u);
    // 2999 - 1000 = 1999 counts are 1.999 microseconds, cut to 1.
    EXPECT_EQ(qpc_delta_us(2999, 1000), 1u);  // rounded down
    EXPECT_EQ(qpc_delta_us(1000, 1000), 0u);
    // Across a change of the high 32 bits: computed on values / 256.
    const INT64 b = (1ll << 32) - 1000;
    // Dividing by 256 drops the low bits of the counts, so the result may be slightly off and gets
    // a tolerance of 1 microsecond.
    EXPECT_NEAR(static_cast<double>(qpc_delta_us(b + 1000000, b)), 1000.0, 1.0);
    EXPECT_NEAR(static_cast<double>(qpc_delta_us(b + 5 * ONE_SECOND, b)), 5000000.0, 1.0);
}

TEST_F(Clock, Timers)
{
    clock_time = 10.0;
    // The stamp equals the clock, so the call returns 0.0 but leaves the stored delta at 0.7.
    timer_stamp t{10.0, 0.7};
    EXPECT_EQ(timer_delta(t), 0.0);
    EXPECT_EQ(t.delta, 0.7);
    clock_time = 10.5;
    EXPECT_EQ(timer_delta(t), 0.5);
    EXPECT_EQ(t.stamp, 10.5);

    timer_stamp r{10.5, 0.0};
    EXPECT_FALSE(timer_delta_restart(r));
    clock_time = 11.0;
    EXPECT_FALSE(timer_delta_restart(r));
    EXPECT_EQ(r.delta, 0.5);
    // The clock went back: the frame's own delta stands in.
    clock_time = 0.25;
    time_last = 0.0;
    // Going from 11.0 to 0.25 would give a negative step, so clock_time - time_last = 0.25 - 0.0
    // is used and the stamp follows the clock.
    EXPECT_TRUE(timer_delta_restart(r));
    EXPECT_EQ(r.delta, 0.25);
    EXPECT_EQ(r.stamp, 0.25);
    clock_time = 0.1;
    time_last = 0.3;
    EXPECT_TRUE(timer_delta_restart(r));
    EXPECT_EQ(r.delta, 0.0);
}

// The step of a stamp of one's own with the time it counts back from
// given, as the steps that count from the clock's last reset take it: a row
// a case, the stamp and step before and after.
TEST_F(Clock, StepsCountBackFromTheTimeGiven)
{
    struct step_case {
        const char* name;
        FLOAT64 now, back_from, last, step;
        bool restart;
        FLOAT64 last_after, step_after;
    };
    // A stamp this large is later than any time used here, so the first step takes the "went back"
    // path and gives 5.0 - 4.0 = 1.0.
    const FLOAT64 big = 3.402823466e+38;
    const step_case cases[] = {
        {"forward", 2.5, 0, 2.0, 9, false, 2.5, 0.5},
        {"unchanged: the step stays", 2.0, 0, 2.0, 0.125, false, 2.0, 0.125},
        {"back: from the time given", 3.0, 1.0, 7.0, 0, true, 3.0, 2.0},
        {"back, before the time given: 0", 0.5, 1.0, 7.0, 0, true, 0.5, 0.0},
        {"first step from the largest float", 5.0, 4.0, big, 0, true, 5.0, 1.0},
    };
    for (const step_case& c : cases) {
        // Copies, because the call changes both the stamp and the step.
        FLOAT64 last = c.last, step = c.step;
        EXPECT_EQ(clock_step_restart(c.now, c.back_from, last, step), c.restart) << c.name;
        EXPECT_EQ(last, c.last_after) << c.name;
        EXPECT_EQ(step, c.step_after) << c.name;
    }
}

// Pins the time zone to UTC, so that the expected calendar fields don't depend on the machine, and
// puts the old zone back afterwards.
class Calendar : public Clock {
protected:
    void SetUp() override
    {
        Clock::SetUp();
        const char* tz = std::getenv("TZ");
        // An unset TZ differs from an empty one, so the flag decides between setting and unsetting
        // it in TearDown. The value is copied, since setenv may invalidate the pointer from
        // getenv.
        had_tz = tz != nullptr;
        if (had_tz)
            saved_tz = tz;
        setenv("TZ", "UTC", 1);
        tzset();
        // No test time is -1, so the first update, even one for time 0, is not skipped as already
        // done.
        clock_last_date = -1;
    }
    void TearDown() override
    {
        if (had_tz)
            setenv("TZ", saved_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        Clock::TearDown();
    }
    bool had_tz = false;
    std::string saved_tz;
};

TEST_F(Calendar, FieldsFromLocalTime)
{
    // Weekdays run from 1 for Monday to 7 for Sunday, and months and days of the year start at 1.
    // The second row is three days plus 3661 seconds, so 4 January at 01:01:01; the last is day
    // 366 of a leap year.
    const struct {
        INT64 t;
        INT32 year, month, day, hour, minute, second, day_of_week, day_of_year;
    } cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 4, 1},                // Thursday 1 January
        {3 * 86400 + 3661, 1970, 1, 4, 1, 1, 1, 7, 4},  // Sunday
        {4 * 86400, 1970, 1, 5, 0, 0, 0, 1, 5},         // Monday
        {1735603200 + 86399, 2024, 12, 31, 23, 59, 59, 2, 366},
    };
    for (const auto& c : cases) {
        clock_update_date_at(c.t);
        EXPECT_EQ(clock_last_date, c.t);
        EXPECT_EQ(date_year, c.year) << c.t;
        EXPECT_EQ(date_month, c.month) << c.t;
        EXPECT_EQ(date_day, c.day) << c.t;
        EXPECT_EQ(date_hour, c.hour) << c.t;
        EXPECT_EQ(date_minute, c.minute) << c.t;
        EXPECT_EQ(date_second, c.second) << c.t;
        EXPECT_EQ(date_day_of_week, c.day_of_week) << c.t;
        EXPECT_EQ(date_day_of_year, c.day_of_year) << c.t;
    }
    // The same time again changes nothing.
    date_year = 1;
    clock_update_date_at(1735603200 + 86399);
    // The marker 1 is still there, so the fields were not worked out again.
    EXPECT_EQ(date_year, 1);
}

TEST_F(Calendar, SystemTimeByDefault)
{
    const INT64 before = time64_now();
    clock_update_date();
    EXPECT_GE(clock_last_date, before);
    // The system time is read before and after the update, so the stored date must lie between the
    // two.
    EXPECT_LE(clock_last_date, time64_now());
    EXPECT_GE(date_year, 2024);
}

TEST_F(Calendar, SimulatedHourChangesEverySecond)
{
    date_simulate = true;
    // At factor 3600 each real second moves the simulated date by one hour; the modulo below
    // covers a start late in the day.
    date_factor = 3600;
    clock_reset();
    clock_update_date();
    const INT32 first = date_hour;
    for (int second = 1; second <= 3; ++second) {
        advance(1.0);
        clock_update_date();
        EXPECT_EQ(date_hour, (first + second) % 24);
    }
}

TEST_F(Clock, RunningTimeLine)
{
    clock_last_report = 0.0;
    time_print_interval = 60.0f;
    {
        print_probe probe;
        // Far less than the 60 second interval has passed since the restart, so nothing is due.
        clock_print_running_time();
        EXPECT_TRUE(probe.quiet());
    }
    // 3725.2 seconds are 1 hour, 2 minutes and 5.2 seconds; the fraction is dropped from the line.
    advance(3725.2);
    {
        print_probe probe;
        clock_print_running_time();
        EXPECT_TRUE(probe.has("Quorvel has been running for 1 h 2 mins 5 seconds"));
    }
    print_probe probe;
    clock_print_running_time();
    // The line just printed started a new interval, so an immediate second call stays silent.
    EXPECT_TRUE(probe.quiet());
    // The fixture does not reset this value, so the test does.
    clock_last_report = 0.0;
}

TEST(ClockHelpers, FloatMaxAndLocalTime)
{
    EXPECT_EQ(float_max_as_double(), 3.4028234663852886e38);
    struct tm out {};
    EXPECT_TRUE(local_time(86400 * 365, &out));
    // A missing target must be reported as false, not written through.
    EXPECT_FALSE(local_time(0, nullptr));
}

