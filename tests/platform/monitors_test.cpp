#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/xvfb_server.h"
#include "common/display_required.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/monitors.h"

extern char** environ;

// The monitor list: built by hand, and read from an X server of its own with
// three screens joined by Xinerama.
namespace {


}  // namespace

TEST(MonitorList, BuiltByHand)
{
    monitor_list list;
    list.clear();
    EXPECT_EQ(list.count, 0);
    ASSERT_EQ(list.records.size(), static_cast<size_t>(MONITOR_RECORD_MIN));

    list.set({monitor_record_make(0, 0, 1920, 1080), monitor_record_make(1920, -120, 1280, 1024)});
    EXPECT_EQ(list.count, 2);
    ASSERT_EQ(list.records.size(), static_cast<size_t>(MONITOR_RECORD_MIN));
    monitor_record desktop = list.at(0);
    EXPECT_EQ(desktop.left, 0);
    EXPECT_EQ(desktop.top, -120);
    EXPECT_EQ(desktop.right, 3200);
    EXPECT_EQ(desktop.bottom, 1080);
    EXPECT_EQ(desktop.width, 3200);
    EXPECT_EQ(desktop.height, 1200);
    EXPECT_EQ(list.at(2).left, 1920);
    EXPECT_EQ(list.at(2).bottom, 904);
    for (INT32 i = 3; i < MONITOR_RECORD_MIN; i++) {
        EXPECT_EQ(list.at(i).left, 0);
        EXPECT_EQ(list.at(i).right, 0);
        EXPECT_EQ(list.at(i).width, 0);
    }
    // Out of range gives an empty record.
    EXPECT_EQ(list.at(-1).width, 0);
    EXPECT_EQ(list.at(99).width, 0);

    // More monitors than the minimum: the list grows.
    std::vector<monitor_record> many;
    for (int i = 0; i < 9; i++)
        many.push_back(monitor_record_make(i * 100, 0, 100, 100));
    list.set(many);
    EXPECT_EQ(list.count, 9);
    EXPECT_EQ(list.records.size(), 10u);
    EXPECT_EQ(list.at(9).left, 800);
    EXPECT_EQ(list.at(0).width, 900);
}

TEST(MonitorList, ThreeXineramaScreens)
{
    xvfb_server server({"640x480x24", "800x600x24", "1024x768x24"}, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    monitor_list list;
    ASSERT_TRUE(monitors_enumerate_display(server.name().c_str(), list));
    ASSERT_EQ(list.count, 3);
    ASSERT_GE(list.records.size(), static_cast<size_t>(MONITOR_RECORD_MIN));
    const INT32 widths[3] = {640, 800, 1024};
    const INT32 heights[3] = {480, 600, 768};
    INT32 right = 0, bottom = 0;
    for (INT32 i = 1; i <= 3; i++) {
        monitor_record r = list.at(i);
        EXPECT_EQ(r.width, widths[i - 1]);
        EXPECT_EQ(r.height, heights[i - 1]);
        EXPECT_EQ(r.right, r.left + r.width);
        EXPECT_EQ(r.bottom, r.top + r.height);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
    }
    // Xvfb puts every head at the origin; the desktop bounds them all.
    monitor_record desktop = list.at(0);
    EXPECT_EQ(desktop.left, 0);
    EXPECT_EQ(desktop.top, 0);
    EXPECT_EQ(desktop.right, right);
    EXPECT_EQ(desktop.bottom, bottom);
    for (INT32 i = 4; i < MONITOR_RECORD_MIN; i++)
        EXPECT_EQ(list.at(i).width, 0);
}

TEST(MonitorList, NoServerGivesAnEmptyList)
{
    monitor_list list;
    EXPECT_FALSE(monitors_enumerate_display(":31999", list));
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.records.size(), static_cast<size_t>(MONITOR_RECORD_MIN));
}

TEST(MonitorList, ProcessDisplayMetrics)
{
    const char* name = getenv("DISPLAY");
    if (!name || !*name)
        QVK_DISPLAY_MISSING("no X display");
    // The shared server may refuse a connection for a moment while another
    // test holds it at the start of a parallel run: try again for a while.
    bool refreshed = monitors_refresh();
    for (int tries = 0; tries < 100 && !refreshed; tries++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        refreshed = monitors_refresh();
    }
    ASSERT_TRUE(refreshed);
    const monitor_list& list = monitors_current();
    EXPECT_GE(list.count, 1);
    EXPECT_EQ(screen_monitor_count(), list.count);
    EXPECT_EQ(screen_virtual_width(), list.at(0).width);
    EXPECT_EQ(screen_virtual_height(), list.at(0).height);
    EXPECT_EQ(screen_primary_width(), list.at(1).width);
    EXPECT_EQ(screen_primary_height(), list.at(1).height);
    EXPECT_GT(screen_primary_width(), 0);
}

// An EDID block written by hand: the monitor name sits in one of the four
// display descriptors, tagged 0xFC, ended by a line feed.
TEST(MonitorList, EdidMonitorName)
{
    struct edid_case {
        INT32 descriptor;  // 0..3; -1: no name descriptor
        const char* text;  // the 13 bytes after the tag's padding byte
        INT32 length;
        const char* name;  // null: none found
    };
    const edid_case cases[] = {
        {0, "DELL U2720Q\n  ", 128, "DELL U2720Q"},
        {3, "LG ULTRAFINE\n", 128, "LG ULTRAFINE"},
        {1, "FULL13CHARSXY", 256, "FULL13CHARSXY"},  // no line feed: all 13
        {2, "PANEL   \n    ", 128, "PANEL"},          // trailing blanks dropped
        {-1, "", 128, nullptr},
        {0, "SHORT\n", 127, nullptr},  // block too short
    };
    for (const edid_case& c : cases) {
        std::vector<UINT8> edid(256, 0);
        // A serial-number descriptor (0xFF) first: not a name.
        edid[54 + 3] = 0xFF;
        std::memcpy(&edid[54 + 5], "SN123456\n", 9);
        if (c.descriptor >= 0) {
            UINT8* d = &edid[static_cast<size_t>(54 + 18 * c.descriptor)];
            std::memset(d, 0, 18);
            d[3] = 0xFC;
            std::memcpy(d + 5, c.text, std::strlen(c.text));
        }
        std::string name = "stale";
        const bool found = monitor_edid_name(edid.data(), c.length, name);
        if (c.name) {
            EXPECT_TRUE(found) << c.name;
            EXPECT_EQ(name, c.name);
        } else {
            EXPECT_FALSE(found);
            EXPECT_TRUE(name.empty());
        }
    }
    std::string name;
    EXPECT_FALSE(monitor_edid_name(nullptr, 128, name));
}

// The maker's letters of EDID bytes 8 and 9 written by hand: three 5-bit
// letters, 1 for "A", under a zero top bit.
TEST(MonitorList, EdidMaker)
{
    struct maker_case {
        UINT8 high, low;
        INT32 length;
        const char* maker;  // null: none
    };
    const maker_case cases[] = {
        {0x10, 0xAC, 128, "DEL"},  // 4 5 12
        {0x4C, 0x2D, 128, "SAM"},  // 19 1 13
        {0x46, 0xCB, 256, "QVK"},  // 17 22 11
        {0x04, 0x21, 128, "AAA"},  // 1 1 1
        {0x6B, 0x5A, 128, "ZZZ"},  // 26 26 26
        {0x00, 0x00, 128, nullptr},  // letter 0
        {0x6C, 0x21, 128, nullptr},  // letter 27
        {0x90, 0xAC, 128, nullptr},  // top bit set
        {0x10, 0xAC, 127, nullptr},  // block too short
    };
    for (const maker_case& c : cases) {
        std::vector<UINT8> edid(256, 0);
        edid[8] = c.high;
        edid[9] = c.low;
        std::string maker = "stale";
        const bool found = monitor_edid_maker(edid.data(), c.length, maker);
        const int bytes = c.high * 256 + c.low;
        if (c.maker) {
            EXPECT_TRUE(found) << std::hex << bytes;
            EXPECT_EQ(maker, c.maker) << std::hex << bytes;
        } else {
            EXPECT_FALSE(found) << std::hex << bytes;
            EXPECT_TRUE(maker.empty()) << std::hex << bytes;
        }
    }
    std::string maker;
    EXPECT_FALSE(monitor_edid_maker(nullptr, 128, maker));
}

TEST(MonitorList, DotsPerInch)
{
    struct dpi_case {
        INT32 pixels, mm, dpi;
    };
    const dpi_case cases[] = {
        {1920, 508, 96},   // 20 inches
        {3840, 600, 163},  // 162.56 rounded
        {1024, 0, 0},      // size unknown
        {1024, -5, 0},
        {0, 300, 0},
    };
    for (const dpi_case& c : cases)
        EXPECT_EQ(monitor_dpi(c.pixels, c.mm), c.dpi) << c.pixels << " " << c.mm;
}
