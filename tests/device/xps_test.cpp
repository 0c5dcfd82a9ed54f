// The XPS lights: the parameter table, the request bytes handed to the
// lighting driver (a driver of the test's own), sending only changes, and the
// failure path of a machine without the driver.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "base/print_probe.h"
#include "device/xps.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "platform/lighting_driver.h"

namespace {

// The requests the test driver received.
std::vector<std::vector<UINT8>> requests;
// Runs parallel to the request list: test_control appends to both in the same call, so codes[0] is
// the code that came with requests[0].
std::vector<UINT32> codes;
bool driver_opens = true;

INT64 test_open()
{
    if (!driver_opens) {
        errno = ENOENT;
        return -1;
    }
    return 7;
}

bool test_control(INT64 handle, UINT32 code, UINT8* buffer, INT32 size)
{
    // Only the handle that test_open returns, 7, is accepted. Any other value, such as the -1 of a
    // failed open, gets EBADF and leaves both lists untouched, so an empty list proves that no
    // request got through.
    if (handle != 7) {
        errno = EBADF;
        return false;
    }
    codes.push_back(code);
    // The bytes are copied, so a later request that reuses the buffer can't alter what was
    // recorded.
    requests.emplace_back(buffer, buffer + size);
    return true;
}

void test_close(INT64) {}

class Xps : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        requests.clear();
        codes.clear();
        driver_opens = true;
        lighting_driver::driver = {&test_open, &test_control, &test_close};
        // The driver state outlives a single test. Resetting it here lets a test start without the
        // handle, last values or failure state of the one before.
        xps_driver_reset();
    }
    void TearDown() override
    {
        // Reset while the test's functions are still installed, so nothing done with the fake
        // handle 7 can reach the system driver restored on the next line.
        xps_driver_reset();
        lighting_driver::driver = lighting_driver::system_driver();
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(Xps, TableAndRequestBytes)
{
    c_xps xps;
    ASSERT_EQ(xps._params.nb, c_xps::PARAM_NB);
    EXPECT_EQ(xps._params.get_param_by_name("intensity")->value, &xps.intensity);
    xps._active = true;
    // All zero: the driver opens, nothing is sent.
    xps.update();
    EXPECT_TRUE(requests.empty());
    xps.color_back = 3;
    xps.color_side = 5;
    xps.color_front = 7;
    xps.intensity = 2;
    xps.update();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(codes[0], 0x0022209Cu);
    std::vector<UINT8> want(44, 0);
    // The four values set above all differ, so a swapped pair would show: byte 4 is the side
    // colour 5, byte 5 the front 7, byte 6 the back 3 and byte 7 the intensity 2. The remaining 35
    // bytes of the 44 stay zero.
    const UINT8 head[9] = {0x04, 0x00, 0x06, 0x00, 0x05, 0x07, 0x03, 0x02, 0x01};
    for (int i = 0; i < 9; i++)
        want[i] = head[i];
    EXPECT_EQ(requests[0], want);
    // The same values again send nothing; inactive sends nothing.
    xps.update();
    xps.update();
    EXPECT_EQ(requests.size(), 1u);
    xps._active = false;
    xps.color_back = 9;
    xps.update();
    EXPECT_EQ(requests.size(), 1u);
    // Only the low 8 bits of each value.
    EXPECT_EQ(set_xps_colors(0x104, 1, 1, 1), 1);
    // 0x104 & 0xFF is 0x04, and byte 6 carries the first argument, the back colour.
    EXPECT_EQ(requests.back()[6], 0x04);
}

TEST_F(Xps, WithoutTheDriverTwoFramesOfMessagesThenNothing)
{
    driver_opens = false;
    c_xps xps;
    xps._active = true;
    xps.color_back = 1;
    print_probe first;
    xps.update();
    EXPECT_EQ(first.count("XPS CreateFileA(\\\\.\\APPDRV) failed: "), 1);
    EXPECT_EQ(first.count("DeviceIoControl failed"), 0);
    print_probe second;
    xps.update();
    EXPECT_EQ(second.count("set_xps_colors() DeviceIoControl failed: "), 1);
    EXPECT_EQ(second.count("Switching Off XPS lights command until next run."), 1);
    print_probe later;
    // A changed value would normally cause a request, so the silence below comes from the
    // switched-off state and not from the check for unchanged values.
    xps.color_side = 4;
    xps.update();
    xps.update();
    EXPECT_TRUE(later.lines().empty());
    EXPECT_TRUE(requests.empty());
}

TEST_F(Xps, FrameStepAndQuitRestore)
{
    c_xps running;
    c_xps off;
    c_xps::instance = &running;
    c_xps::instance_off = &off;
    running.color_front = 4;
    xps_frame_update();
    EXPECT_TRUE(requests.empty()) << "inactive";
    running._active = true;
    xps_frame_update();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][5], 4);
    off.intensity = 6;
    xps_colors_restore();
    ASSERT_EQ(requests.size(), 2u);
    // The restore sends the values of the off instance: the front colour falls from 4 back to 0,
    // and byte 7 takes the off intensity of 6.
    EXPECT_EQ(requests[1][5], 0);
    EXPECT_EQ(requests[1][7], 6);
    c_xps::instance = nullptr;
    c_xps::instance_off = nullptr;
}
