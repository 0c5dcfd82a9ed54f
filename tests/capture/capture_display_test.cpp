// The display grabber on Xvfb servers of the case's own: the grabbed
// region of each screen size and crop, the geometry announced once per
// size, a missing output, and the grabber thread's start, stop and pace.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_display.h"
#include "capture/capture_enum.h"
#include "object/param.h"
#include "gol/tex/pixel_format.h"
#include "common/display_required.h"
#include "common/xvfb_server.h"
#include "object/object_model_fixture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Polls a condition every 2 ms until it holds or the time is up. The condition is tested before
// the clock, so one that already holds succeeds whatever the limit. It runs on the caller's
// thread, which is why the cases read the grabber's counter through load().
template <class F>
bool wait_for(F done, double seconds = 20.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A grabber pointed at a server of the case's own, with its settings
// object, restoring the process-wide state it changes.
class DisplayGrabber : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_available = display_capture_available;
        saved_name = display_capture_name;
        saved_nb = display_nb;
    }
    // The saved name has to come back before the fixture goes: display_capture_name may point into
    // the member name, whose text ends with the fixture.
    void TearDown() override
    {
        display_capture_available = saved_available;
        display_capture_name = saved_name;
        display_nb = saved_nb;
        object_model_test::TearDown();
    }
    // Starts the server; false (the case already failed or skipped) without.
    bool serve(const std::vector<std::string>& screens)
    {
        server = std::make_unique<xvfb_server>(screens);
        if (server->name().empty())
            return false;
        name = server->name();
        // The global keeps a bare pointer, so the text lives in a member and is assigned before
        // its address is taken. A later assignment to name can make the pointer stale, which is
        // why it is taken anew on each call.
        display_capture_name = name.c_str();
        // The enumeration tests the display named just above and sets display_capture_available,
        // so it has to follow the assignment.
        capture_enum_all();
        return display_capture_available;
    }
    bool saved_available = false;
    C_PCHAR saved_name = nullptr;
    INT32 saved_nb = 0;
    std::unique_ptr<xvfb_server> server;
    std::string name;
};

}  // namespace

TEST(DisplayRegion, CutsToColumnsOf32AndClampsMargins)
{
    // The first seven fields are the arguments, the rest the expected region; for a row with ok
    // false the region's fields are not compared.
    struct row {
        INT32 w, h;
        bool crop;
        INT32 l, t, r, b;
        bool ok, whole;
        INT32 left, top, width, height;
    };
    // This is 2^31 - 128: two such margins added together, or both taken from a width, no longer
    // fit in 32 bits, yet the region must simply be refused.
    const INT32 huge = 2147483520;
    // 1366 columns hold 42 whole blocks of 32, so 1344 are grabbed and the region is not whole.
    // With margins of 100, 1920 leaves 1720, or 53 blocks, which is 1696. Margins count for
    // nothing while crop is off, and negative ones count as 0.
    const row rows[] = {
        {1366, 768, false, 0, 0, 0, 0, true, false, 0, 0, 1344, 768},
        {1920, 1080, false, 0, 0, 0, 0, true, true, 0, 0, 1920, 1080},
        {1920, 1080, true, 100, 100, 100, 100, true, false, 100, 100, 1696, 880},
        {1920, 1080, true, 0, 0, 0, 0, true, true, 0, 0, 1920, 1080},
        {1920, 1080, false, 100, 100, 100, 100, true, true, 0, 0, 1920, 1080},
        {1920, 1080, true, 950, 0, 945, 0, false, false, 0, 0, 0, 0},   // 25 columns
        {1920, 1080, true, 0, 540, 0, 540, false, false, 0, 0, 0, 0},   // no row
        {1920, 1080, true, huge, huge, huge, huge, false, false, 0, 0, 0, 0},
        {1920, 1080, true, huge, 0, 0, 0, false, false, 0, 0, 0, 0},
        {1920, 1080, true, -50, -50, 0, 0, true, true, 0, 0, 1920, 1080},
        {31, 10, false, 0, 0, 0, 0, false, false, 0, 0, 0, 0},
        {0, 0, false, 0, 0, 0, 0, false, false, 0, 0, 0, 0},
    };
    for (const row& c : rows) {
        const display_region r = display_region_of(c.w, c.h, c.crop, c.l, c.t, c.r, c.b);
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " crop " +
                                 std::to_string(c.crop) + " " + std::to_string(c.l) + "," + std::to_string(c.t) +
                                 "," + std::to_string(c.r) + "," + std::to_string(c.b);
        EXPECT_EQ(r.ok, c.ok) << what;
        if (!c.ok)
            continue;
        EXPECT_EQ(r.whole, c.whole) << what;
        EXPECT_EQ(r.left, c.left) << what;
        EXPECT_EQ(r.top, c.top) << what;
        EXPECT_EQ(r.width, c.width) << what;
        EXPECT_EQ(r.height, c.height) << what;
        // The sum is made in 64 bits, so that a wrong, huge left edge cannot wrap round and pass.
        EXPECT_LE(static_cast<INT64>(r.left) + r.width, c.w) << what;
        EXPECT_LE(static_cast<INT64>(r.top) + r.height, c.h) << what;
    }
    // The columns lost to the block size come off the right: the margin alone would end the region
    // at 1820, but it ends at 1796, 24 columns earlier. The bottom edge is exact, 1080 - 100 =
    // 980.
    const display_region box = display_region_of(1920, 1080, true, 100, 100, 100, 100);
    EXPECT_EQ(box.left + box.width, 1796);
    EXPECT_EQ(box.top + box.height, 980);
}

TEST_F(DisplayGrabber, FramesOfEachScreenAndCrop)
{
    struct row {
        C_PCHAR screen;
        bool crop;
        INT32 width, height;
    };
    // Each row gets a server of its own, because the screen's size is given when the server is
    // started.
    for (const row c : {row{"1366x768x24", false, 1344, 768}, row{"1920x1080x24", false, 1920, 1080},
                        row{"1920x1080x24", true, 1696, 880}}) {
        if (!serve({c.screen}))
            QVK_DISPLAY_MISSING("Xvfb could not be started");
        c_cap_display_ui* ui = c_obj_ui::obj_new<c_cap_display_ui>(nullptr);
        ASSERT_NE(ui, nullptr);
        ui->b_crop = c.crop;
        // The margins are set in all rows, so the two without crop also show that the switch alone
        // decides whether they count.
        ui->crop_left = ui->crop_top = ui->crop_right = ui->crop_bottom = 100;
        {
            // The grabber holds a bare pointer to the settings object, so its scope ends before
            // that object is deleted.
            c_capture_display cap;
            cap.ui = ui;
            CaptureStdout();
            ASSERT_EQ(cap.open_specific(0, 25.0f, nullptr), 0) << c.screen;
            EXPECT_EQ(cap.get_device_nb(), 1);
            EXPECT_TRUE(cap.run(true));
            cap.update();
            const std::string out = GetCapturedStdout();
            EXPECT_EQ(cap.frame_size_x, c.width) << c.screen << " crop " << c.crop;
            EXPECT_EQ(cap.frame_size_y, c.height) << c.screen << " crop " << c.crop;
            EXPECT_EQ(cap._src_size_x.load(), c.width);
            // The update adds one frame to the one that opening and running have already made.
            EXPECT_EQ(cap.frames_grabbed.load(), 2);
            EXPECT_EQ(cap.frame_format_calls, 1) << "one announcement for two frames of one size";
            EXPECT_EQ(cap._format_src.load(), qvk::BGRA_INT8);
            EXPECT_FALSE(cap._threaded);
            EXPECT_EQ(cap.grabber, nullptr);
            EXPECT_NE(out.find("# CAPTURE Display 0 : left = 0, top = 0"), std::string::npos) << out;
        }
        delete ui;
        // The server is ended after the grabber and the settings object are gone, and before the
        // next row starts another.
        server.reset();
    }
}

TEST_F(DisplayGrabber, OutputPastTheLastFails)
{
    if (!serve({"1280x1024x24"}))
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    c_capture_display cap;
    CaptureStdout();
    // Outputs are counted from 0, so on a server with one screen index 1 is the first that does
    // not exist.
    const INT32 r = cap.open_specific(1, 25.0f, nullptr);
    // The captured output is taken before the checks, so that their own failure messages are
    // printed and not captured.
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(r, -1);
    EXPECT_FALSE(cap.b_open);
    EXPECT_NE(out.find("Failed to get specified output in c_capture_display::open_low()"), std::string::npos)
        << out;
    EXPECT_FALSE(cap.run(true)) << "a capture that is not open does not run";
    EXPECT_EQ(cap.open_specific(0, 25.0f, nullptr), 0) << "the device is kept for the next open";
}

TEST_F(DisplayGrabber, WithoutDisplayOpenFailsSilently)
{
    // The flag is set by hand, so no server is needed; TearDown puts the former value back.
    display_capture_available = false;
    c_capture_display cap;
    CaptureStdout();
    const INT32 r = cap.open_specific(0, 25.0f, nullptr);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(r, -1);
    EXPECT_EQ(out.find("ERR"), std::string::npos) << out;
}

TEST_F(DisplayGrabber, ThreadStartsStopsAndStartsAgain)
{
    if (!serve({"1280x1024x24"}))
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    c_cap_display_ui* ui = c_obj_ui::obj_new<c_cap_display_ui>(nullptr);
    ASSERT_NE(ui, nullptr);
    // The switch is set before run(), which is where the thread is or is not made.
    ui->b_thread_use = true;
    {
        c_capture_display cap;
        cap.ui = ui;
        ASSERT_EQ(cap.open_specific(0, 25.0f, nullptr), 0);
        CaptureStdout();
        ASSERT_TRUE(cap.run(true));
        ASSERT_NE(cap.grabber, nullptr);
        EXPECT_TRUE(cap._threaded) << "image locking follows the threaded mode";
        // Waiting for frames also gives the thread time to print its starting line, which is
        // looked for in the output below.
        EXPECT_TRUE(wait_for([&] { return cap.frames_grabbed.load() >= 5; }));
        cap.stop();
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(cap.grabber, nullptr) << "stop returns once the thread has ended";
        EXPECT_NE(out.find("THREAD display_grabber_thread_loop will begin"), std::string::npos) << out;
        EXPECT_NE(out.find("THREAD display_grabber_thread_loop started"), std::string::npos) << out;
        // The count is read after stop() has returned; with the thread ended, nothing but the
        // update below could change it.
        const INT32 after_stop = cap.frames_grabbed.load();
        cap.update();
        EXPECT_EQ(cap.frames_grabbed.load(), after_stop) << "nothing grabs while stopped";
        ASSERT_TRUE(cap.run(true));
        ASSERT_NE(cap.grabber, nullptr);
        EXPECT_TRUE(wait_for([&] { return cap.frames_grabbed.load() >= after_stop + 3; }))
            << "a later run grabs again";
        // Closing without a stop first must itself end the running thread.
        cap.close_specific();
        EXPECT_EQ(cap.grabber, nullptr);
        EXPECT_FALSE(cap.b_open);
    }
    delete ui;
}

// The thread switch keeps the value the new settings object gives it, so grabbing happens on the
// calling thread, in run() and update().
TEST_F(DisplayGrabber, ThreadOffNeverMakesAThread)
{
    if (!serve({"1280x1024x24"}))
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    c_cap_display_ui* ui = c_obj_ui::obj_new<c_cap_display_ui>(nullptr);
    ASSERT_NE(ui, nullptr);
    {
        c_capture_display cap;
        cap.ui = ui;
        ASSERT_EQ(cap.open_specific(0, 25.0f, nullptr), 0);
        CaptureStdout();
        ASSERT_TRUE(cap.run(true));
        for (int i = 0; i < 3; i++)
            cap.update();
        cap.stop();
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(cap.grabber, nullptr);
        EXPECT_EQ(out.find("display_grabber_thread_loop"), std::string::npos) << out;
        // One frame by the time run() returns and one for each of the three updates make 4; stop()
        // adds none.
        EXPECT_EQ(cap.frames_grabbed.load(), 4);
    }
    delete ui;
}

// With no refresh rate to follow, the loop has to keep to its own limit of 60 frames a second; the
// case counts frames over a measured time and checks that limit from above.
TEST_F(DisplayGrabber, ThreadPacesAtSixtyWithoutRefresh)
{
    if (!serve({"1280x1024x24"}))
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    c_cap_display_ui* ui = c_obj_ui::obj_new<c_cap_display_ui>(nullptr);
    ASSERT_NE(ui, nullptr);
    ui->b_thread_use = true;
    {
        c_capture_display cap;
        cap.ui = ui;
        ASSERT_EQ(cap.open_specific(0, 25.0f, nullptr), 0);
        EXPECT_EQ(cap.refresh_hz, 0) << "Xvfb's mode has no dot clock";
        CaptureStdout();
        ASSERT_TRUE(cap.run(true));
        // Two frames are awaited first, so that the thread's start does not fall into the measured
        // time.
        ASSERT_TRUE(wait_for([&] { return cap.frames_grabbed.load() >= 2; }));
        const INT32 first = cap.frames_grabbed.load();
        const auto t0 = std::chrono::steady_clock::now();
        // A measured second of the loop's own pace.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const INT32 last = cap.frames_grabbed.load();
        // The time is measured again, since a sleep may last longer than asked. For exactly 1
        // second the limit below is 61 + 1 = 62 frames; for 1.05 seconds it is 64 + 1 = 65. The
        // lower limit is just one new frame, so a slow machine does not fail the case.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cap.stop();
        GetCapturedStdout();
        EXPECT_LE(last - first, static_cast<INT32>(61.0 * seconds) + 1) << seconds;
        EXPECT_GT(last, first);
    }
    delete ui;
}

TEST_F(DisplayGrabber, EnumerationTellsWhetherADisplayCanBeOpened)
{
    // A local server is used in place of serve(), because the case sets the name and runs the
    // enumeration itself for each row.
    xvfb_server own({"640x480x24"});
    if (own.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string good = own.name();
    struct row {
        C_PCHAR display;
        bool available;
    };
    // The order matters: the row that cannot be opened comes last, and the settings object below
    // is expected to show its result as OFF.
    for (const row r : {row{good.c_str(), true}, row{":59999", false}}) {
        display_capture_name = r.display;
        CaptureStdout();
        capture_enum_all();
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(display_capture_available, r.available) << r.display;
        // The two sides are compared as truth values, so the message must appear when the display
        // cannot be opened and must be absent when it can.
        EXPECT_EQ(out.find("Capture of a display needs an X display") != std::string::npos, !r.available) << out;
        EXPECT_EQ(out.find("Ps3Eye"), std::string::npos) << "no such kind here\n" << out;
    }
    c_cap_display_ui* ui = c_obj_ui::obj_new<c_cap_display_ui>(nullptr);
    ASSERT_NE(ui, nullptr);
    o_str can;
    ui->_params.get_param(0)->get_value_as_str(can);
    EXPECT_STREQ(ui->_params.get_param(0)->get_name(), "can");
    EXPECT_STREQ(can.c_str(), "OFF") << "the settings show the last pass";
    // Changing the global without another enumeration shows that the parameter follows the flag
    // itself and not a copy made when the settings object was created.
    display_capture_available = true;
    ui->_params.get_param(0)->get_value_as_str(can);
    EXPECT_STREQ(can.c_str(), "ON");
    delete ui;
}
