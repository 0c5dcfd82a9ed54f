// The display information object: its rows, the screen records behind them,
// the sort order of screens, the window rectangle and the power triggers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/print_probe.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "ui/display_info.h"

namespace {

class DisplayInfo : public object_model_test {};

TEST_F(DisplayInfo, RowsAndRecords)
{
    c_display_info* info = c_obj_ui::obj_new<c_display_info>(nullptr);
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(7u, screen_info.size());
    c_param* header = info->get_param_header();
    struct row_case {
        INT32 row;
        const char* name;
        void* storage;
        bool locked;
    };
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
    EXPECT_EQ(17, header[21].get_group_size());
    EXPECT_TRUE(info->update_trig);
    EXPECT_EQ(100, screen_info[3].scale);
}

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
    display_screen upper, lower;
    upper.top = 0;
    upper.left = 500;
    lower.top = 1080;
    lower.left = 0;
    EXPECT_TRUE(display_screen_before(upper, lower, 2));
    EXPECT_FALSE(display_screen_before(upper, lower, 1));
}

TEST_F(DisplayInfo, WindowRectangleAndRefreshCycle)
{
    c_display_info* info = c_obj_ui::obj_new<c_display_info>(nullptr);
    info->window_resized(800, 600);
    info->window_moved(10, 20);
    EXPECT_EQ(810, info->window_right);
    EXPECT_EQ(620, info->window_bottom);
    info->update();
    EXPECT_FALSE(info->update_trig);
    EXPECT_TRUE(info->just_updated);
    // Records past the monitors are reset.
    EXPECT_EQ(0, screen_info[6].os_id);
    info->update();
    EXPECT_FALSE(info->just_updated);
    info->request_refresh();
    info->update();
    EXPECT_TRUE(info->just_updated);
}

TEST_F(DisplayInfo, PowerTriggersWithoutHandle)
{
    c_display_info* info = c_obj_ui::obj_new<c_display_info>(nullptr);
    info->update_trig = false;
    struct trigger_case {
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
        print_probe again;
        info->update();
        EXPECT_FALSE(again.has(c.message));
    }
}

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
