#pragma once
// The program clock: one notion of the current time in seconds for the whole
// system, advanced once per frame at the frame start, in real time (from the
// monotonic counter, optionally scaled) or in fixed steps. It can be
// restarted, shifted by an origin and pulled softly towards a time received
// from another instance. Also the calendar and the running-time line.
// The clock and the calendar are written by the view thread only; other
// threads read them without a lock and may see the previous frame's values.
#include "base/types.h"

struct tm;

// Counter and its frequency (counts per second).
extern UINT64 clock_frequency;
extern bool clock_real_time_possible;

// Settings and published values. The application object binds them to its
// parameters of the same names without the prefix "clock_" ("time",
// "restart_trig"), or under their own names (time_real_time, ...).
extern bool time_real_time;        // real-time mode; false = fixed steps
extern bool time_absolute;         // real time: elapsed x factor
extern FLOAT64 time_factor;        // speed factor of real-time mode
extern FLOAT64 time_step;          // seconds per frame in fixed-step mode
extern FLOAT64 time_origin;        // offset added to every published time
extern bool clock_restart_trig;    // restart at the next tick
extern FLOAT64 time_real;          // real seconds since the last restart
extern FLOAT64 clock_time;         // the current time ("time")
extern FLOAT64 time_last;          // the previous frame's time
extern FLOAT64 time_delta;         // clock_time - time_last
extern FLOAT64 clock_reset_time;   // clock_time at the tick of the last restart
extern FLOAT32 time_print_interval;
// clock_time as last published by the view thread, for other threads (the
// network's receive threads stamp their blocks with it).
FLOAT64 clock_time_any_thread();

// Internal state, visible for the snapshot sequence and the tests.
extern INT64 clock_start_stamp;    // counter at the last restart
extern INT64 program_start_stamp;  // counter when the clock was initialised
extern INT32 clock_tick_count;     // -1 right after a restart, then 1, 3, 5 ...
extern FLOAT64 clock_raw_now;
extern FLOAT64 clock_prev_raw;
extern FLOAT64 clock_last_real;
extern FLOAT64 clock_last_value;
extern FLOAT64 clock_sync_offset;
extern FLOAT64 clock_last_report;

// The master's time for an instance that follows another one: gives true and
// the master's last time when a new one arrived since the last call (taking
// it). The network hub plugs it when it is made; while null, the clock
// follows no master. Called by the view thread at the tick.
extern bool (*clock_master_time)(FLOAT64* master);

// Calendar (parameters year, month, ... of the application object).
extern INT32 date_year;
extern INT32 date_month;        // 1-12
extern INT32 date_day;          // 1-31
extern INT32 date_hour;
extern INT32 date_minute;
extern INT32 date_second;
extern INT32 date_day_of_week;  // 1 Monday to 7 Sunday
extern INT32 date_day_of_year;  // 1-366
extern bool date_simulate;      // calendar from the accelerated clock
extern INT32 date_factor;       // acceleration of the simulated calendar
extern INT64 clock_last_date;   // calendar time of the last update

// Reads the frequency, restarts the clock and takes program_start_stamp.
void clock_init();
// Reads the counter frequency; true when real time is possible.
bool clock_check_frequency();
// The frequency check on a given reading (read: the reading succeeded).
bool clock_check_frequency_value(bool read, UINT64 frequency);
// Prints "Time Reset" and restarts.
void clock_reset();
// Switches real time on or off; gives the new mode.
bool clock_set_real_time(bool on);
// Advances the clock once (each frame).
void clock_tick();
// Sets the clock from outside.
void clock_set_time(FLOAT64 t);
void clock_set_time_delta(FLOAT64 t, FLOAT64 delta);

// The counter now.
INT64 clock_counter();
FLOAT64 clock_seconds_since_start();
FLOAT64 program_seconds_since_start();
// Microseconds from counter b to counter a, rounded down.
UINT32 qpc_delta_us(INT64 a, INT64 b);

// A stamp and the delta seen at it.
struct timer_stamp {
    FLOAT64 stamp;
    FLOAT64 delta;
};
// When the clock moved since the stamp: delta = clock_time - stamp, stamp =
// clock_time, gives the delta; otherwise 0.
FLOAT64 timer_delta(timer_stamp& timer);
// As timer_delta; true when the delta was negative (the clock restarted),
// in which case the delta becomes clock_time - time_last (0 if negative).
bool timer_delta_restart(timer_stamp& timer);
// The step of a stamp of one's own: when now differs from last, step = now
// - last and last = now; a negative step (the clock went back) becomes now
// - back_from, 0 when that is negative too, and gives true. An unchanged
// time leaves last and step as they are (false). timer_delta_restart counts
// back from time_last; the steps that count from the clock's last reset
// pass clock_reset_time.
bool clock_step_restart(FLOAT64 now, FLOAT64 back_from, FLOAT64& last, FLOAT64& step);

// Refreshes the calendar (each frame).
void clock_update_date();
// The calendar from a given calendar time (seconds since 1970).
void clock_update_date_at(INT64 calendar_time);
// Prints the running time when time_print_interval has passed.
void clock_print_running_time();

FLOAT64 float_max_as_double();
// The run-time library's current time (seconds since 1970).
INT64 time64_now();
// Local time of t; false when it cannot be converted.
bool local_time(INT64 t, struct tm* out);
