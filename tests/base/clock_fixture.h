#pragma once
// The fixture and helpers of the clock tests, shared by the tests of the
// folders above that go with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/clock.h"
#include "print_probe.h"

namespace {

constexpr INT64 ONE_SECOND = 1000000000;  // counter units

class Clock : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_init();
        time_real_time = true;
        time_absolute = true;
        time_factor = 1.0;
        time_step = 0.0;
        time_origin = 0.0;
        clock_sync_offset = 0.0;
        clock_raw_now = 0.0;
        clock_prev_raw = 0.0;
        clock_last_value = 0.0;
        clock_reset();
    }
    void TearDown() override
    {
        time_real_time = true;
        time_absolute = true;
        time_factor = 1.0;
        time_step = 0.0;
        time_origin = 0.0;
        clock_sync_offset = 0.0;
        clock_real_time_possible = true;
        date_simulate = false;
        date_factor = 1;
        time_print_interval = 60.0f;
    }
    // As if `seconds` more had passed since the restart.
    static void advance(FLOAT64 seconds) { clock_start_stamp -= static_cast<INT64>(seconds * ONE_SECOND); }
};

}  // namespace
