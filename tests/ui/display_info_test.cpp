// The display information object: its rows, the screen records behind them,
// the sort order of screens, the window rectangle and the power triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "platform/monitor_ddc.h"
#include "platform/monitors.h"
#include "ui/display_info.h"

namespace {

// These cases reach the screen records through screen_info, which lives outside the object, so a
// test can set a record directly and let the next update() act on it.
class DisplayInfo : public object_model_test {};

// Ties each parameter row to the field it reads or writes. The rows are positional, so inserting
// one shifts the later ones and breaks the numbers below.
TEST_F(DisplayInfo, RowsAndRecords)
{
    c_display_info* info = c_obj_ui::obj_new<c_display_info>(nullptr);
    ASSERT_NE(nullptr, info);
    // Record 0 is the whole desktop and records 1 to 6 are the screens, so a screen number is also
    // its index.
    ASSERT_EQ(7u, screen_info.size());
    c_param* header = info->get_param_header();
    struct row_case {
        // Row number as counted without the header's first entry; the loop adds 1 to reach the
        // entry.
        INT32 row;
        const char* name;
        // Address the row must point at, so a script's read or write lands in the live field; null
        // for a row that only opens a group.
        void* storage;
        bool locked;
    };
    // Screen groups start every 18 rows: screen_1 at 20, screen_2 at 38, and screen_6 at 20 + 5 *
    // 18 = 110, which puts its last row, on_trig, at 127. Measured values are locked, while
    // triggers stay writable.
    const row_case rows[] = {
        {0, "update_trig", &info->update_trig, false},
        {3, "screen_nb", &info->screen_nb, true},
        {9, "window_sy", &info->window_sy, true},
        {10, "Display...", nullptr, false},
        {11, "display_left", &screen_info[0].left, true},
        {19, "display_trig_on", &screen_info[0].on_trig, false},
        {20, "screen_1...", nullptr, false},
        {24, "screen_1_device_name", &screen_info[1].device_name, true},
        {38, "screen_2...", nullptr, false},
        {124, "screen_6_scale", &screen_info[6].scale, true},
        {127, "screen_6_on_trig", &screen_info[6].on_trig, false},
    };
    for (const row_case& r : rows) {
        c_param* p = &header[r.row + 1];
        EXPECT_STREQ(r.name, p->get_name()) << r.row;
        EXPECT_EQ(r.storage, p->value) << r.name;
        EXPECT_EQ(r.locked, (p->get_type_word() & PARAM_TYPE_LOCKED) != 0) << r.name;
    }
    // Entry 21 is row 20, the screen_1 group. Its 17 members are rows 21 to 37, just before
    // screen_2 opens at 38.
    EXPECT_EQ(17, header[21].get_group_size());
    // A new object asks for a refresh by itself, so its first update() reads the display.
    EXPECT_TRUE(info->update_trig);
    EXPECT_EQ(100, screen_info[3].scale);
}

// The comparison must be a strict ordering to be usable for sorting: a screen never comes before
// itself, and a duplicate comes after the screen it shares a position with.
TEST_F(DisplayInfo, SortOrder)
{
    display_screen left, right, clone;
    left.left = -1920;
    left.right = 0;
    right.left = 0;
    right.right = 1920;
    clone = right;
    clone.duplicate = true;
    EXPECT_TRUE(display_screen_before(left, right, 1));
    EXPECT_FALSE(display_screen_before(right, left, 1));
    EXPECT_TRUE(display_screen_before(right, clone, 1));
    EXPECT_FALSE(display_screen_before(clone, right, 1));
    EXPECT_FALSE(display_screen_before(right, right, 1));
    // The two modes disagree on this pair. Mode 2 compares tops, so 0 comes before 1080; mode 1
    // compares left edges, so 500 does not come before 0.
    display_screen upper, lower;
    upper.top = 0;
    upper.left = 500;
    lower.top = 1080;
    lower.left = 0;
    EXPECT_TRUE(display_screen_before(upper, lower, 2));
    EXPECT_FALSE(display_screen_before(upper, lower, 1));
}

// Right and bottom are derived from the position and the size, which arrive through separate
// calls. just_updated lasts for one update() only.
TEST_F(DisplayInfo, WindowRectangleAndRefreshCycle)
{
    c_display_info* info = c_obj_ui::obj_new<c_display_info>(nullptr);
    info->window_resized(800, 600);
    // The move must keep the size given earlier: right is 10 + 800 = 810 and bottom is 20 + 600 =
    // 620.
    info->window_moved(10, 20);
    EXPECT_EQ(810, info->window_right);
    EXPECT_EQ(620, info->window_bottom);
    info->update();
    EXPECT_FALSE(info->update_trig);
    EXPECT_TRUE(info->just_updated);
    // Records past the monitors are reset.
    EXPECT_EQ(0, screen_info[6].os_id);
    // No refresh is pending now, so this pass has to drop the flag the previous one raised.
    info->update();
    EXPECT_FALSE(info->just_updated);
    info->request_refresh();
    info->update();
    EXPECT_TRUE(info->just_updated);
}

// A trigger on a screen with no monitor handle is still consumed: it reports once and clears
// itself, so the message does not return on every frame.
TEST_F(DisplayInfo, PowerTriggersWithoutHandle)
{
    c_display_info* info = c_obj_ui::obj_new<c_display_info>(nullptr);
    // Without this the first update() would refresh from the display and overwrite the records the
    // case relies on.
    info->update_trig = false;
    struct trigger_case {
        // Pointer to member, so one loop can set and check whichever trigger the case names.
        bool display_screen::*trigger;
        const char* message;
    };
    const trigger_case cases[] = {
        {&display_screen::off_trig, "can't Turn Off Monitor with a 0 Handle"},
        {&display_screen::standby_trig, "can't set Monitor to Stand By with a 0 Handle"},
        {&display_screen::on_trig, "can't Turn On Monitor with a 0 Handle"},
    };
    for (const trigger_case& c : cases) {
        screen_info[2].*c.trigger = true;
        print_probe probe;
        info->update();
        EXPECT_TRUE(probe.has(c.message)) << c.message;
        EXPECT_FALSE(screen_info[2].*c.trigger);
        // A second probe around a second update() shows that the cleared trigger stays quiet.
        print_probe again;
        info->update();
        EXPECT_FALSE(again.has(c.message));
    }
}

// A monitor of a list with `clones` further outputs named "clone 1", ...
monitor_record monitor_with_clones(INT32 x, INT32 clones)
{
    // The EDIDs are tiny but distinguishable: the main output gets one byte, x / 1920, and clone c
    // gets two bytes of value c. The length alone tells a main output from a clone.
    monitor_record m = monitor_record_make(x, 0, 1920, 1080);
    m.monitor_name = "main " + std::to_string(x);
    m.edid.assign(1, static_cast<UINT8>(x / 1920));
    for (INT32 c = 1; c <= clones; c++) {
        monitor_output clone;
        clone.monitor_name = "clone " + std::to_string(c);
        clone.edid.assign(2, static_cast<UINT8>(c));
        m.clones.push_back(clone);
    }
    return m;
}

// display_screens_fill() lays monitors out left to right from record 1, each followed at once by
// its clones. A clone takes its monitor's position, size and primary flag, but keeps its own name
// and EDID and is marked duplicate.
TEST_F(DisplayInfo, EachPhysicalMonitorOfAMonitorHasARecord)
{
    c_display_info* info = c_obj_ui::obj_new<c_display_info>(nullptr);
    ASSERT_NE(nullptr, info);
    struct screen_want {
        INT32 left;
        bool duplicate, primary;
        const char* monitor_name;
    };
    struct fill_case {
        std::vector<INT32> clones;  // per monitor, left to right
        INT32 next;                 // the first record left unfilled
        std::vector<screen_want> screens;
    };
    // The returned index is one past the last record filled. Clones {1, 0} use records 1 and 2 for
    // the first monitor and 3 for the second, giving 4. With {7} there are eight outputs, but
    // filling stops after record 6, giving 7.
    const fill_case cases[] = {
        {{0, 0}, 3, {{0, false, true, "main 0"}, {1920, false, false, "main 1920"}}},
        {{1, 0},
         4,
         {{0, false, true, "main 0"}, {0, true, true, "clone 1"}, {1920, false, false, "main 1920"}}},
        {{0, 2},
         5,
         {{0, false, true, "main 0"},
          {1920, false, false, "main 1920"},
          {1920, true, false, "clone 1"},
          {1920, true, false, "clone 2"}}},
        // Never past the six screen records.
        {{7},
         7,
         {{0, false, true, "main 0"},
          {0, true, true, "clone 1"},
          {0, true, true, "clone 2"},
          {0, true, true, "clone 3"},
          {0, true, true, "clone 4"},
          {0, true, true, "clone 5"}}},
    };
    for (const fill_case& c : cases) {
        std::vector<monitor_record> monitors;
        for (size_t i = 0; i < c.clones.size(); i++)
            monitors.push_back(monitor_with_clones(static_cast<INT32>(i) * 1920, c.clones[i]));
        monitor_list list;
        list.set(monitors);
        const INT32 next = display_screens_fill(list);
        EXPECT_EQ(c.next, next) << c.screens.size();
        ASSERT_EQ(7u, screen_info.size());
        for (size_t k = 0; k < c.screens.size(); k++) {
            const display_screen& r = screen_info[k + 1];
            const screen_want& w = c.screens[k];
            // The next index differs in each case, so it is enough to identify the failing one.
            SCOPED_TRACE(::testing::Message() << "case " << c.next << " record " << k + 1);
            EXPECT_EQ(static_cast<INT32>(k + 1), r.os_id);
            EXPECT_EQ(w.left, r.left);
            EXPECT_EQ(1920, r.sx);
            EXPECT_EQ(w.duplicate, r.duplicate);
            EXPECT_EQ(w.primary, r.primary);
            EXPECT_STREQ(w.monitor_name, r.monitor_name.c_str());
        }
    }
    // A clone's record carries its own EDID, which finds its DDC/CI handle.
    {
        monitor_list list;
        list.set({monitor_with_clones(0, 1)});
        display_screens_fill(list);
        EXPECT_EQ(std::vector<UINT8>(1, 0), screen_info[1].edid);
        EXPECT_EQ(std::vector<UINT8>(2, 1), screen_info[2].edid);
    }
}

// The DDC/CI calls replaced by monitors of the case's own: what is opened,
// written and closed is recorded.
struct ddc_record {
    std::vector<monitor_ddc::display_entry> displays;
    // These three statuses are what the replaced calls return; 0 means success. A test sets them
    // before update() to make one stage fail.
    INT32 list_status = 0;
    INT32 open_status = 0;
    INT32 write_status = 0;
    // Listings are counted apart from calls, so the expected call sequences hold only open, set
    // and close.
    INT32 lists = 0;
    std::vector<std::string> calls;
};
// The replacement functions capture nothing, so they find the running test's record through this
// pointer. It must be set whenever one of them can be called.
ddc_record* ddc = nullptr;
// Only the addresses matter: each element's address stands for one monitor, and the stored values
// are never read.
int ddc_refs[4] = {1, 2, 3, 4};

// Turns a reference or handle back into its monitor number for the log. A pointer that is not one
// of the four, null included, gives 0.
INT32 ref_number(void* p)
{
    for (INT32 i = 0; i < 4; i++)
        if (p == &ddc_refs[i])
            return i + 1;
    return 0;
}

// Swaps the DDC/CI function table for recording versions during each test, so the power code runs
// in full without a real monitor.
class DisplayInfoPower : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // Saved before the first replacement, since TearDown() puts this copy back for later
        // tests.
        saved_ = monitor_ddc::api;
        ddc = &record_;
        monitor_ddc::api.list = [](std::vector<monitor_ddc::display_entry>& out) {
            ddc->lists++;
            out = ddc->list_status == 0 ? ddc->displays : std::vector<monitor_ddc::display_entry>();
            return ddc->list_status;
        };
        // The reference doubles as the handle, so open, set and close of one monitor all log the
        // same number. A refused open is logged too, but yields a null handle.
        monitor_ddc::api.open = [](void* ref, void** handle) {
            ddc->calls.push_back("open " + std::to_string(ref_number(ref)));
            *handle = ddc->open_status == 0 ? ref : nullptr;
            return ddc->open_status;
        };
        monitor_ddc::api.close = [](void* handle) {
            ddc->calls.push_back("close " + std::to_string(ref_number(handle)));
            return 0;
        };
        monitor_ddc::api.set_vcp = [](void* handle, UINT8 feature, UINT16 value) {
            ddc->calls.push_back("set " + std::to_string(ref_number(handle)) + " " + std::to_string(feature) + " " +
                                 std::to_string(value));
            return ddc->write_status;
        };
        // A fixed wording keeps the expected messages independent of the real library's error
        // texts.
        monitor_ddc::api.status_text = [](INT32 status) { return "error " + std::to_string(status); };
    }
    void TearDown() override
    {
        // The order matters: the records are reset while the recording functions are still
        // installed, then the real table returns, and only then is the pointer they use cleared.
        object_model_test::TearDown();
        // No handle of the case's monitors may reach the machine's library.
        for (display_screen& record : screen_info)
            record.reset();
        monitor_ddc::api = saved_;
        ddc = nullptr;
    }
    // Monitor n (from 1) of the case, with the EDID of screen n.
    void add_monitor(INT32 n)
    {
        monitor_ddc::display_entry e;
        e.edid = edid_of(n);
        // n must be 1 to 4, the number of references there are.
        e.ref = &ddc_refs[n - 1];
        record_.displays.push_back(e);
    }
    static std::vector<UINT8> edid_of(INT32 n)
    {
        // After the eight header bytes, every byte equals n, so the blocks of two monitors differ
        // from byte 8 on.
        std::vector<UINT8> e(128, static_cast<UINT8>(n));
        const UINT8 header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::copy(header, header + 8, e.begin());
        return e;
    }
    // An object whose screens 1 and 2 show monitors of EDID 1 and 2; no
    // refresh from the display.
    c_display_info* two_screens()
    {
        c_display_info* info = c_obj_ui::obj_new<c_display_info>(nullptr);
        info->update_trig = false;
        for (INT32 n = 1; n <= 2; n++) {
            screen_info[static_cast<size_t>(n)].os_id = n;
            screen_info[static_cast<size_t>(n)].edid = edid_of(n);
        }
        return info;
    }
    ddc_record record_;

private:
    monitor_ddc::ops saved_{};
};

// Follows a trigger through to the monitor: the first request opens the monitors of both known
// screens, then writes only to the requested one. The logged 214 is 0xD6, the power mode feature,
// with 4 for off, 2 for standby and 1 for on.
TEST_F(DisplayInfoPower, TriggersWriteThePowerModeOrSayWhy)
{
    struct power_case {
        const char* what;
        INT32 screen;
        bool display_screen::*trigger;
        INT32 write_status;
        std::vector<std::string> calls;
        const char* line;  // null: none
    };
    // Screen 3 has no EDID matching a listed monitor, so both opens still happen, but no write
    // follows and the 0 Handle line is expected. A refused write is logged as a call and then
    // reported with its status.
    const power_case cases[] = {
        {"off", 1, &display_screen::off_trig, 0, {"open 1", "open 2", "set 1 214 4"}, nullptr},
        {"standby", 2, &display_screen::standby_trig, 0, {"open 1", "open 2", "set 2 214 2"}, nullptr},
        {"on", 1, &display_screen::on_trig, 0, {"open 1", "open 2", "set 1 214 1"}, nullptr},
        {"off refused", 2, &display_screen::off_trig, -3001, {"open 1", "open 2", "set 2 214 4"},
         "Monitor Off, Windows error : error -3001"},
        {"standby refused", 1, &display_screen::standby_trig, -5, {"open 1", "open 2", "set 1 214 2"},
         "Monitor Standby, Windows error : error -5"},
        {"on refused", 2, &display_screen::on_trig, -3001, {"open 1", "open 2", "set 2 214 1"},
         "Monitor On, Windows error : error -3001"},
        {"off, no monitor", 3, &display_screen::off_trig, 0, {"open 1", "open 2"},
         "can't Turn Off Monitor with a 0 Handle"},
        {"standby, no monitor", 3, &display_screen::standby_trig, 0, {"open 1", "open 2"},
         "can't set Monitor to Stand By with a 0 Handle"},
        {"on, no monitor", 3, &display_screen::on_trig, 0, {"open 1", "open 2"},
         "can't Turn On Monitor with a 0 Handle"},
    };
    for (const power_case& c : cases) {
        // Assigned in place, so the global pointer to record_ stays valid while the earlier case's
        // calls and statuses are dropped.
        record_ = ddc_record();
        add_monitor(2);
        add_monitor(1);
        record_.write_status = c.write_status;
        c_display_info* info = two_screens();
        screen_info[static_cast<size_t>(c.screen)].*c.trigger = true;
        print_probe probe;
        info->update();
        // The trigger is cleared whatever the outcome, so a refused write is not repeated on the
        // next frame.
        EXPECT_FALSE(screen_info[static_cast<size_t>(c.screen)].*c.trigger) << c.what;
        // The monitors are listed in the other order: each screen opens the
        // one of its own EDID.
        const std::vector<std::string>& expected = c.calls;
        EXPECT_EQ(record_.calls, expected) << c.what;
        if (c.line != nullptr) {
            EXPECT_TRUE(probe.has(c.line)) << c.what;
        }
        // Each kind of message may appear only if the expected line contains it. For a refused
        // write this rules out 0 Handle; for a success it rules out both.
        for (const char* other : {"Windows error", "0 Handle"}) {
            if (c.line == nullptr || std::strstr(c.line, other) == nullptr) {
                EXPECT_FALSE(probe.has(other)) << c.what << ": " << other;
            }
        }
        delete info;
        // Both handles are given back when the object ends, after the write.
        ASSERT_EQ(record_.calls.size(), expected.size() + 2) << c.what;
        EXPECT_EQ(std::count(record_.calls.begin(), record_.calls.end(), "close 1"), 1) << c.what;
        EXPECT_EQ(std::count(record_.calls.begin(), record_.calls.end(), "close 2"), 1) << c.what;
    }
}

// Handles are kept between requests, as listing and opening again for each trigger would repeat
// the whole search.
TEST_F(DisplayInfoPower, MonitorsAreSoughtOncePerRefresh)
{
    // Only screen 1 has a monitor. Screen 2 fails on each of the three frames, and even that must
    // not start another listing.
    add_monitor(1);
    c_display_info* info = two_screens();
    for (INT32 frame = 0; frame < 3; frame++) {
        screen_info[1].off_trig = true;
        screen_info[2].off_trig = true;
        info->update();
    }
    EXPECT_EQ(record_.lists, 1);
    EXPECT_EQ(std::count(record_.calls.begin(), record_.calls.end(), "open 1"), 1);
    // Three frames give three writes through the single open handle.
    EXPECT_EQ(std::count(record_.calls.begin(), record_.calls.end(), "set 1 214 4"), 3);
    // A refresh gives the handles back and the next request looks again.
    info->refresh_screens();
    EXPECT_EQ(std::count(record_.calls.begin(), record_.calls.end(), "close 1"), 1);
    // A pointer left here after the close would let the next trigger write through a closed
    // handle.
    EXPECT_EQ(screen_info[1].physical, nullptr);
    screen_info[1].on_trig = true;
    info->update();
    // Only the new listing is checked, because the refresh has refilled the records and screen 1
    // need not carry the test's EDID any more.
    EXPECT_EQ(record_.lists, 2);
}

// A failed listing or opening is reported with its status, and the trigger then ends as a request
// without a handle. An absent library is the exception: the query itself stays silent and only the
// 0 Handle line appears.
TEST_F(DisplayInfoPower, FailedQueriesAreSaid)
{
    struct query_case {
        const char* what;
        INT32 list_status;
        INT32 open_status;
        const char* line;
    };
    const query_case cases[] = {
        {"listing refused", -3013, 0,
         "in `anonymous-namespace'::monitor_enum_proc(), problem calling GetPhysicalMonitorsFromHMONITOR() : "
         "error -3013"},
        {"opening refused", 0, -16,
         "in `anonymous-namespace'::monitor_enum_proc(), problem calling GetPhysicalMonitorsFromHMONITOR() : "
         "error -16"},
        {"no library", monitor_ddc::STATUS_NO_LIBRARY, 0, nullptr},
    };
    for (const query_case& c : cases) {
        record_ = ddc_record();
        add_monitor(1);
        record_.list_status = c.list_status;
        record_.open_status = c.open_status;
        c_display_info* info = two_screens();
        screen_info[1].standby_trig = true;
        print_probe probe;
        info->update();
        if (c.line != nullptr) {
            EXPECT_TRUE(probe.has(c.line)) << c.what;
        } else {
            EXPECT_FALSE(probe.has("GetPhysicalMonitorsFromHMONITOR")) << c.what;
        }
        EXPECT_TRUE(probe.has("can't set Monitor to Stand By with a 0 Handle")) << c.what;
        // No write may be attempted with the null handle that a failed query leaves.
        EXPECT_EQ(std::count(record_.calls.begin(), record_.calls.end(), "set 1 214 2"), 0) << c.what;
        delete info;
    }
}

// The scale is the DPI as a percentage of 96, in whole numbers: 120 gives 125, and 100 gives 104
// from 104.17. A DPI of zero or less counts as unknown and gives 100.
TEST(DisplayScale, OfEffectiveDpi)
{
    struct scale_case {
        INT32 dpi, scale;
    };
    const scale_case cases[] = {{96, 100}, {120, 125}, {144, 150}, {192, 200}, {100, 104}, {0, 100}, {-1, 100}};
    for (const scale_case& c : cases)
        EXPECT_EQ(display_scale_of_dpi(c.dpi), c.scale) << c.dpi;
}

}  // namespace
