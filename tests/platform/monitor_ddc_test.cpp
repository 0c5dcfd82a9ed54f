// Finding a screen's DDC/CI monitor by its EDID: the matching of EDID base
// blocks, and the EDID that an X server's output carries reaching the
// monitor record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/edid_output.h"
#include "common/xvfb_server.h"
#include "platform/monitor_ddc.h"
#include "platform/monitors.h"

namespace {

using bytes = std::vector<UINT8>;

// Only the EDID is filled in; the other fields keep their defaults, so the cases below rest on the
// EDID bytes alone.
monitor_ddc::display_entry entry(const bytes& edid)
{
    monitor_ddc::display_entry e;
    e.edid = edid;
    return e;
}

TEST(MonitorDdcMatch, ScreensFindTheirMonitorsByEdid)
{
    const bytes one = qvk_test::edid_block("FIRST", 1);
    const bytes two = qvk_test::edid_block("SECOND", 2);
    // The same monitor with an extension block after the base block, as an
    // X server gives it.
    bytes one_extended = one;
    // 128 bytes of filler follow the 128-byte base block, so comparing the whole vectors would
    // fail here.
    one_extended.resize(256, 0x5A);
    // One byte differs (the serial number): another monitor.
    bytes one_other_serial = one;
    one_other_serial[12] ^= 1;
    bytes cut = one;
    // One byte short of the 128-byte base block.
    cut.resize(127);
    bytes no_header = one;
    // An EDID starts with a zero byte, so this spoils the header and leaves the other 127 bytes as
    // they were.
    no_header[0] = 1;
    const bytes zero(128, 0);
    struct match_case {
        const char* what;
        std::vector<bytes> screens;
        std::vector<bytes> displays;
        // One element for each screen, in screen order: the index of its monitor in displays, or
        // -1 for none. Screens {one, two} against displays {two, one} give {1, 0}.
        std::vector<INT32> expected;
    };
    // A monitor taken by one screen is not given to the next, hence {0, -1} when two equal screens
    // share one monitor. Unusable display entries still count in the index: with {cut, one} the
    // match is 1, not 0.
    const match_case cases[] = {
        {"each its own", {one, two}, {two, one}, {1, 0}},
        {"extension blocks ignored", {one_extended}, {one}, {0}},
        {"another serial number", {one_other_serial}, {one}, {-1}},
        {"no monitors", {one, two}, {}, {-1, -1}},
        {"screen without EDID", {bytes(), two}, {one, two}, {-1, 1}},
        {"short EDID", {cut}, {one}, {-1}},
        {"no EDID header", {no_header}, {no_header}, {-1}},
        {"zeroed blocks never match", {zero}, {zero}, {-1}},
        {"one monitor for one screen", {one, one}, {one}, {0, -1}},
        {"identical monitors in order", {one, one}, {one, one}, {0, 1}},
        {"a short library block", {one}, {cut, one}, {1}},
    };
    for (const match_case& c : cases) {
        std::vector<monitor_ddc::display_entry> displays;
        for (const bytes& d : c.displays)
            displays.push_back(entry(d));
        EXPECT_EQ(monitor_ddc::match_by_edid(c.screens, displays), c.expected) << c.what;
    }
}

TEST(MonitorDdcMatch, TheOutputEdidReachesTheMonitorRecord)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    monitor_list before;
    ASSERT_TRUE(monitors_enumerate_display(server.name().c_str(), before));
    ASSERT_EQ(before.count, 1);
    // Record 0 is the whole desktop, so the first monitor is record 1. Its EDID must be empty
    // here, or the check after the property is set would prove nothing.
    EXPECT_TRUE(before.at(1).edid.empty());
    const bytes edid = qvk_test::edid_block("QVK PANEL", 77);
    ASSERT_TRUE(qvk_test::edid_on_first_output(server.name(), edid));
    monitor_list after;
    ASSERT_TRUE(monitors_enumerate_display(server.name().c_str(), after));
    ASSERT_EQ(after.count, 1);
    EXPECT_EQ(after.at(1).edid, edid);
    EXPECT_EQ(after.at(1).monitor_name, "QVK PANEL");
    // The other monitor comes first, so index 1 can't result from simply taking the first entry.
    std::vector<monitor_ddc::display_entry> displays = {entry(qvk_test::edid_block("OTHER", 1)), entry(edid)};
    EXPECT_EQ(monitor_ddc::match_by_edid({after.at(1).edid}, displays), std::vector<INT32>{1});
}

TEST(MonitorDdcStatus, OwnStatusesInWords)
{
    const monitor_ddc::ops& api = monitor_ddc::system_api();
    EXPECT_EQ(api.status_text(0), "");
    EXPECT_EQ(api.status_text(monitor_ddc::STATUS_NO_LIBRARY), "the DDC/CI library libddcutil.so.4 is not available");
    // Numbers outside the library's ranges are never handed to it.
    EXPECT_EQ(api.status_text(-2500), "status -2500");
    EXPECT_EQ(api.status_text(12345), "status 12345");
}

}  // namespace
