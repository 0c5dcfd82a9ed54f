/*
 * Feeds placement records to window_placement_refusal and checks which are turned down; a null
 * result means accepted.
 */
#include <gtest/gtest.h>

#include "platform/monitors.h"
#include "platform/system_window.h"

// The placement record's check against the monitors.
TEST(WindowPlacement, RefusalRows)
{
    monitor_list two;
    two.set({monitor_record_make(0, 0, 1280, 1024), monitor_record_make(1280, 0, 800, 600)});
    monitor_list none;
    struct row {
        UINT32 show;
        INT32 left, top, right, bottom;
        const monitor_list* monitors;
        bool refused;
    };
    // Show values 1 and 3 pass, 0 and 2 don't. The rectangle at 1300,700 is refused: it lies right
    // of the first monitor and below the second, which ends at y 600. 1280 to 1280 has no width.
    // With an empty monitor list even 5000,5000 is accepted.
    const row rows[] = {
        {1, 10, 10, 100, 100, &two, false},  {3, 10, 10, 100, 100, &two, false},
        {0, 10, 10, 100, 100, &two, true},   {2, 10, 10, 100, 100, &two, true},
        {1, 1300, 10, 1400, 100, &two, false}, {1, 1300, 700, 1400, 800, &two, true},
        {1, 1280, 0, 1280, 100, &two, true},  {1, 5000, 5000, 5100, 5100, &none, false},
    };
    for (const row& r : rows) {
        window_placement_t record = {44, 0, r.show, -1, -1, -1, -1, r.left, r.top, r.right, r.bottom};
        EXPECT_EQ(window_placement_refusal(record, *r.monitors) != nullptr, r.refused)
            << r.show << " " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    }
}
