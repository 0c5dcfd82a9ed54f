// The program clock, the calendar and the running-time line (base/clock.h).
// Written by the view thread; other threads read without a lock.
#include "base/clock.h"

#include <atomic>

#include <time.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "base/box.h"
#include "base/print.h"
#include "platform/event.h"

namespace {
// The monotonic counter counts nanoseconds.
constexpr UINT64 COUNTER_FREQUENCY = 1000000000ULL;
}  // namespace

UINT64 clock_frequency = 0;
bool clock_real_time_possible = false;
bool (*clock_master_time)(FLOAT64* master) = nullptr;

bool time_real_time = true;
bool time_absolute = true;
FLOAT64 time_factor = 1.0;
FLOAT64 time_step = 0.0;
FLOAT64 time_origin = 0.0;
bool clock_restart_trig = false;
FLOAT64 time_real = 0.0;
FLOAT64 clock_time = 0.0;

namespace {
// clock_time for readers on other threads, stored after each change.
std::atomic<FLOAT64> clock_time_shared{0.0};
void clock_time_publish()
{
    // Relaxed order covers this one value only: a reader gets a whole number, but may not infer
    // from it that time_last or time_delta are up to date too.
    clock_time_shared.store(clock_time, std::memory_order_relaxed);
}
}  // namespace

FLOAT64 clock_time_any_thread()
{
    return clock_time_shared.load(std::memory_order_relaxed);
}
FLOAT64 time_last = 0.0;
FLOAT64 time_delta = 0.0;
FLOAT64 clock_reset_time = 0.0;
FLOAT32 time_print_interval = 60.0f;

INT64 clock_start_stamp = 0;
INT64 program_start_stamp = 0;
INT32 clock_tick_count = -1;
// Raw times leave out time_origin, which is added only when time_last and clock_time are
// published.
FLOAT64 clock_raw_now = 0.0;
FLOAT64 clock_prev_raw = 0.0;
FLOAT64 clock_last_real = 0.0;
// The clock before the master's offset is added. Steps accumulate on this value, so the offset is
// not counted again at each tick.
FLOAT64 clock_last_value = 0.0;
FLOAT64 clock_sync_offset = 0.0;
FLOAT64 clock_last_report = 0.0;

INT32 date_year = 0;
INT32 date_month = 0;
INT32 date_day = 0;
INT32 date_hour = 0;
INT32 date_minute = 0;
INT32 date_second = 0;
INT32 date_day_of_week = 0;
INT32 date_day_of_year = 0;
bool date_simulate = false;
INT32 date_factor = 1;
INT64 clock_last_date = 0;

namespace {

void bells()
{
    console_write_text("\a\a\a");
}

// A restart: its line, then the counters start again from now.
void restart()
{
    print_good_news("Time Reset");
    // The first tick after a restart puts the clock at 0 and takes its previous time from here, so
    // a negative value keeps that frame's delta non-zero. In real time the last step is carried
    // over: 9.98 before 10.00 gives -0.02, hence a delta of 0.02 when no offset applies. In fixed
    // steps the delta is time_step.
    if (time_real_time)
        clock_prev_raw = clock_prev_raw - clock_raw_now;
    else
        clock_prev_raw = -time_step;
    clock_start_stamp = clock_counter();
    clock_restart_trig = false;
    clock_tick_count = -1;
}

// Seconds from a counter stamp to now; 0 without a frequency.
FLOAT64 seconds_since(INT64 stamp)
{
    if (clock_frequency == 0)
        return 0.0;
    // The stamps are subtracted as integers first, so a large counter value costs the difference
    // no precision.
    return static_cast<FLOAT64>(clock_counter() - stamp) / static_cast<FLOAT64>(clock_frequency);
}

}  // namespace

INT64 clock_counter()
{
    // The monotonic clock cannot fail once the process runs.
    return system_monotonic_ns();
}

bool clock_check_frequency_value(bool read, UINT64 frequency)
{
    // Cleared before the tests, so that a refusal on either path leaves real time impossible.
    clock_real_time_possible = false;
    if (!read) {
        bells();
        print_error_box("No real time option\nBecause no QueryPerformanceCounter() on this machine.");
        return false;
    }
    // Only frequencies below 2^32 (4294967296) pass; the 1000000000 of COUNTER_FREQUENCY does.
    if ((frequency >> 32) != 0) {
        bells();
        print_error_box("No real time option\nBecause code don't implement Frequency with HighPart not zero.");
        return false;
    }
    clock_frequency = frequency;
    print_good_news("QueryPerformanceFrequency High:%u, Low:%u", 0u, static_cast<UINT32>(frequency));
    clock_real_time_possible = true;
    return true;
}

bool clock_check_frequency()
{
    return clock_check_frequency_value(true, COUNTER_FREQUENCY);
}

void clock_init()
{
    // This must come before restart, which picks the clock's first previous time by the mode.
    if (!clock_check_frequency())
        time_real_time = false;  // without a counter the clock runs in fixed steps
    restart();
    program_start_stamp = clock_counter();
}

void clock_reset()
{
    restart();
}

bool clock_set_real_time(bool on)
{
    if (time_real_time == on)
        return on;
    const bool before = time_real_time;
    if (on && !clock_real_time_possible) {
        time_real_time = false;
        print_debug("Can't switch to impossible real time");
    } else {
        time_real_time = on;
    }
    // A refused switch leaves the mode as it was, so the clock runs on undisturbed. After a real
    // change the restart must follow the assignment, because it reads the new mode.
    if (time_real_time != before) {
        print_switch_bool("Real Time", time_real_time);
        restart();
    }
    return time_real_time;
}

// Works out a raw time b by mode, pulls it towards the master, then publishes it with the origin
// added. Here c is the raw time of the frame before.
void clock_tick()
{
    INT32 count = clock_tick_count;
    FLOAT64 c;
    FLOAT64 b;
    if (clock_restart_trig) {
        restart();
        count = clock_tick_count;  // -1: the tick counts from the restart
        c = clock_prev_raw;
        clock_last_real = 0.0;
        time_real = 0.0;
        b = 0.0;
    } else if (count < 0) {
        c = clock_prev_raw;
        clock_last_real = 0.0;
        time_real = 0.0;
        b = 0.0;
    } else {
        // The time since the restart is read once, so time_real and the clock advance from the
        // same reading.
        const FLOAT64 r = clock_seconds_since_start();
        time_real += r - clock_last_real;
        c = clock_raw_now;
        clock_prev_raw = c;
        // With time_absolute a new factor applies to the whole elapsed time: at 10 s, going from 1
        // to 2 moves the clock to 20. Without it the factor scales only the newest step, so the
        // clock does not jump.
        if (!time_real_time)
            b = clock_last_value + time_step;
        else if (time_absolute)
            b = r * time_factor;
        else
            b = clock_last_value + (r - clock_last_real) * time_factor;
        clock_last_real = r;
    }
    clock_last_value = b;

    // Each new master time closes a tenth of the remaining gap. With b at 5 and the master at 6
    // the offset goes from 0 to 0.1, and to 0.19 if the gap stays 1. Between master times the
    // offset is kept.
    FLOAT64 master = 0;
    if (clock_master_time && clock_master_time(&master))
        clock_sync_offset += 0.1 * (master - b - clock_sync_offset);

    clock_raw_now = b + clock_sync_offset;
    // Both times take the present origin, so moving time_origin shifts the clock without showing
    // up in time_delta.
    time_last = c + time_origin;
    clock_time = clock_raw_now + time_origin;
    time_delta = clock_time - time_last;
    if (count < 0)
        clock_reset_time = clock_time;
    clock_tick_count = count + 2;
    clock_time_publish();
}

// Replaces the current frame's time. clock_prev_raw is left alone, so repeated calls in one frame
// count their delta from the same previous time: with 1.0 before, setting 1.5 gives 0.5. The next
// tick takes t as its previous time but computes its own value from the counter or the last step,
// not from t.
void clock_set_time(FLOAT64 t)
{
    clock_tick_count += 1;
    time_last = time_origin + clock_prev_raw;
    time_delta = t + time_origin - time_last;
    clock_raw_now = t;
    clock_time = t + time_origin;
    clock_time_publish();
}

void clock_set_time_delta(FLOAT64 t, FLOAT64 delta)
{
    clock_tick_count += 1;
    clock_raw_now = t;
    time_last = t - delta + time_origin;
    clock_time = t + time_origin;
    time_delta = clock_time - time_last;
    // Stored so that a later clock_set_time in the same frame counts from this previous time as
    // well.
    clock_prev_raw = t - delta;
    clock_time_publish();
}

FLOAT64 clock_seconds_since_start()
{
    return seconds_since(clock_start_stamp);
}

FLOAT64 program_seconds_since_start()
{
    return seconds_since(program_start_stamp);
}

UINT32 qpc_delta_us(INT64 a, INT64 b)
{
    if (clock_frequency == 0 || a <= b)
        return 0;
    UINT64 ua = static_cast<UINT64>(a);
    UINT64 ub = static_cast<UINT64>(b);
    UINT64 frequency = clock_frequency;
    // When the upper halves differ, all three values lose their low 8 bits. The ratio stays about
    // the same, but the result is then only as fine as 256 counts.
    if ((ua >> 32) != (ub >> 32)) {
        ua >>= 8;
        ub >>= 8;
        frequency >>= 8;
        // A frequency under 256 is shifted down to 0 and would divide by zero below.
        if (frequency == 0)
            return 0;
    }
    return static_cast<UINT32>((ua - ub) * 1000000ULL / frequency);
}

// An unchanged clock returns 0 but leaves timer.delta at its last value. After a restart the
// returned delta is negative; timer_delta_restart handles that case.
FLOAT64 timer_delta(timer_stamp& timer)
{
    if (clock_time == timer.stamp)
        return 0.0;
    timer.delta = clock_time - timer.stamp;
    timer.stamp = clock_time;
    return timer.delta;
}

bool clock_step_restart(FLOAT64 now, FLOAT64 back_from, FLOAT64& last, FLOAT64& step)
{
    if (now == last)
        return false;
    step = now - last;
    // Stored before the sign is tested, so one jump back is reported once. With last 50, now 0.02
    // and back_from 0, the step is 0.02 and the result true.
    last = now;
    if (step >= 0.0)
        return false;
    const FLOAT64 since = now - back_from;
    step = since < 0.0 ? 0.0 : since;
    return true;
}

bool timer_delta_restart(timer_stamp& timer)
{
    return clock_step_restart(clock_time, time_last, timer.stamp, timer.delta);
}

void clock_update_date_at(INT64 calendar_time)
{
    // The calendar counts whole seconds, so the calls of further frames within the same second end
    // here.
    if (calendar_time == clock_last_date)
        return;
    struct tm local {};
    // On failure the date fields and clock_last_date keep their values, so the next call with this
    // time tries again.
    if (!local_time(calendar_time, &local)) {
        print_error("%s() can't convert time %lld", "clock_update_date", static_cast<long long>(calendar_time));
        return;
    }
    clock_last_date = calendar_time;
    // struct tm counts years from 1900, months and days of the year from 0, and weekdays from
    // Sunday as 0.
    date_year = local.tm_year + 1900;
    date_month = local.tm_mon + 1;
    date_day = local.tm_mday;
    date_hour = local.tm_hour;
    date_minute = local.tm_min;
    date_second = local.tm_sec;
    date_day_of_week = local.tm_wday == 0 ? 7 : local.tm_wday;
    date_day_of_year = local.tm_yday + 1;
}

void clock_update_date()
{
    INT64 t;
    // The simulated calendar starts at 1970 with each restart: with date_factor 3600, two seconds
    // of running give 7200, two hours into it before the shift to local time.
    if (date_simulate)
        t = static_cast<INT64>(clock_seconds_since_start() * date_factor);
    else
        t = time64_now();
    clock_update_date_at(t);
}

void clock_print_running_time()
{
    const FLOAT64 elapsed = clock_seconds_since_start();
    if (!(elapsed - clock_last_report > time_print_interval))
        return;
    // For 3725 s this gives 1 hour, 62 whole minutes reduced to 2, and 5 seconds.
    const FLOAT64 hours = std::floor(elapsed / 3600.0);
    const FLOAT64 minutes = std::fmod(std::floor(elapsed / 60.0), 60.0);
    const FLOAT64 seconds = std::floor(std::fmod(elapsed, 60.0));
    print_good_news("Quorvel has been running for %.0f h %.0f mins %.0f seconds", hours, minutes, seconds);
    clock_last_report = elapsed;
}

FLOAT64 float_max_as_double()
{
    return static_cast<FLOAT64>(std::numeric_limits<FLOAT32>::max());
}

INT64 time64_now()
{
    return static_cast<INT64>(std::time(nullptr));
}

bool local_time(INT64 t, struct tm* out)
{
    if (out == nullptr)
        return false;
    const time_t value = static_cast<time_t>(t);
    // localtime_r fills the caller's struct, where localtime would use a buffer shared by the
    // whole process.
    return localtime_r(&value, out) != nullptr;
}
