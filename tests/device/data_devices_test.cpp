// The data devices: the joystick's shaping, calibration and buttons fed
// through the joystick layer's seam and its messages without a device; the
// sensor box's conditioning rules; the neat's frame decoder over a pty pair;
// the MediaPipe binding without its library.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/print.h"
#include "base/print_probe.h"
#include "device/device_settings.h"
#include "device/joy.h"
#include "device/mediapipe.h"
#include "device/neat.h"
#include "device/toaster.h"
#include "device/wacom.h"
#include "platform/tablet.h"
#include "object/object_model_fixture.h"
#include "platform/joystick.h"
#include "common/pty_pair.h"
#include "base/spy_fixture.h"

namespace {

// The last n printed lines, oldest first.
std::string last_lines(int n)
{
    // Number 1 is the newest line, so counting down from n gives oldest first. A history entry
    // that is null becomes an empty line, so the result holds n line ends even when fewer lines
    // were printed.
    std::string text;
    for (int i = n; i >= 1; i--) {
        const char* line = print_history_text(i);
        text += line ? line : "";
        text += "\n";
    }
    return text;
}

// The joystick the seam plays.
struct fake_stick {
    // present decides what device_count and caps_get answer, and read_code what a read answers.
    // They are separate so that a test can let a connected stick fail its reads.
    bool present = true;
    INT32 read_code = joystick_api::OK;
    joystick_api::position pos;
};
// The backend's lambdas capture nothing and look at this global at each call, so a test changes
// the device between two updates just by writing here. SetUp puts a fresh one in place for each
// test.
fake_stick stick;

joystick_api::backend fake_backend()
{
    joystick_api::backend b;
    b.device_count = [] { return stick.present ? 1 : 0; };
    b.caps_get = [](INT32 n, joystick_api::caps& out) {
        // Number 0 is the one device that exists, which is why make() sets the joystick's number
        // to 0.
        if (!stick.present || n != 0)
            return false;
        out = joystick_api::caps{};
        std::snprintf(out.name, sizeof out.name, "test stick");
        return true;
    };
    b.position_get = [](INT32, joystick_api::position& out) {
        // The position is handed over even when read_code is a failure, and the device number is
        // ignored.
        out = stick.pos;
        return stick.read_code;
    };
    return b;
}

// Puts the fake backend in place of joystick_api::current for one test. The former backend is
// saved first and restored before the object model goes down, so later tests get the real layer
// back.
class Joystick : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved = joystick_api::current;
        joystick_api::current = fake_backend();
        stick = fake_stick{};
    }
    void TearDown() override
    {
        joystick_api::current = saved;
        object_model_test::TearDown();
    }
    c_joy* make()
    {
        // Google Test's ASSERT macros need a function that returns void, so a failed creation is
        // only recorded here and null is returned. Each caller has to assert on the result before
        // using it.
        c_joy* joy = c_obj_ui::obj_new<c_joy>(c_root::root);
        EXPECT_NE(joy, nullptr);
        if (joy) {
            joy->reset_ranges();
            joy->number = 0;
        }
        return joy;
    }
    joystick_api::backend saved;
};

}  // namespace

TEST_F(Joystick, ShapingOfOneAxis)
{
    struct row {
        FLOAT32 center, extreme, input, expected;
    };
    // A center of 1 holds the output at 0.5 for any of the inputs tried. With center 0.1 an input
    // of 0.55 is still taken as the middle, while 0 and 1 reach the ends. With extreme 0.1 the
    // ends come early: 0.05 gives 0 and 0.95 gives 1, and 0.5 stays 0.5. With both at 0 the input
    // passes unchanged.
    const row rows[] = {
        {1.0f, 0.0f, 0.5f, 0.5f},   {1.0f, 0.0f, 0.0f, 0.5f},  {1.0f, 0.0f, 1.0f, 0.5f},
        {0.1f, 0.0f, 0.55f, 0.5f},  {0.1f, 0.0f, 1.0f, 1.0f},  {0.1f, 0.0f, 0.0f, 0.0f},
        {0.0f, 0.1f, 0.05f, 0.0f},  {0.0f, 0.1f, 0.95f, 1.0f}, {0.0f, 0.1f, 0.5f, 0.5f},
        {0.0f, 0.0f, 0.75f, 0.75f},
    };
    c_joy* joy = make();
    ASSERT_NE(joy, nullptr);
    // The rows share one joystick, so the expected values hold only while the default filter
    // carries nothing over from one row to the next.
    for (const row& r : rows) {
        joy->axes[0].neutral_center = r.center;
        joy->axes[0].neutral_extreme = r.extreme;
        joy->in[0] = r.input;
        joy->shape(0);
        EXPECT_NEAR(joy->out[0], r.expected, 1e-5) << r.center << " " << r.extreme << " " << r.input;
    }
}

TEST_F(Joystick, RawValuesThroughTheSeam)
{
    c_joy* joy = make();
    ASSERT_NE(joy, nullptr);
    // Initial settings: a dead zone of 1 keeps every axis at 0.5.
    joy->wanted = true;
    // X at its raw minimum and Y at its raw maximum must both come in as 0, which shows that Y
    // alone of the two is turned round.
    stick.pos.axis[0] = 0;
    stick.pos.axis[1] = 65535;
    joy->update();
    // One update both connects the wanted stick and reads it; no second call is needed before the
    // values are there.
    EXPECT_EQ(joy->_active, 1);
    EXPECT_EQ(joy->hex[0], 0);
    EXPECT_FLOAT_EQ(joy->in[0], 0.0f);
    EXPECT_FLOAT_EQ(joy->in[1], 0.0f) << "Y runs against the raw value";
    for (FLOAT32 o : joy->out)
        EXPECT_FLOAT_EQ(o, 0.5f);
    // Dead zone 0.1: full deflection gives the ends, factor and offset apply.
    for (c_joy::axis_rec& a : joy->axes)
        a.neutral_center = 0.1f;
    // Full deflection tells the order of the two settings: factor first gives 1 * 2 - 1 = 1, while
    // offset first would give (1 - 1) * 2 = 0.
    joy->axes[2].factor = 2;
    joy->axes[2].offset = -1;
    stick.pos.axis[0] = 65535;
    stick.pos.axis[2] = 65535;
    joy->update();
    EXPECT_FLOAT_EQ(joy->out[0], 1.0f);
    // The raw value of Y is still the 65535 set at the start. It was held at 0.5 by the wide dead
    // zone and now shows its true end, 0.
    EXPECT_FLOAT_EQ(joy->out[1], 0.0f);
    EXPECT_FLOAT_EQ(joy->out[2], 1.0f);
    // A centred stick stays at 0.5.
    for (UINT32& v : stick.pos.axis)
        v = 32768;
    // 32768 of 65535 lies a little above one half, so the exact 0.5 comes from the dead zone. Axis
    // 2 is left out of the check, since its factor and offset would turn 0.5 into 0.
    joy->update();
    EXPECT_FLOAT_EQ(joy->out[0], 0.5f);
}

TEST_F(Joystick, Calibration)
{
    c_joy* joy = make();
    ASSERT_NE(joy, nullptr);
    joy->wanted = true;
    joy->axes[0].calibrate = true;
    // First value: below the minimum 65535, so the minimum moves; bounds
    // then differ (min 1000, max 0 is not above it) ...
    joy->axes[0].min = 1000;
    // Minimum and maximum both equal the raw value to come, so the span is zero and there is
    // nothing to divide by. The raw 1000 must then pass as it is.
    joy->axes[0].max = 1000;
    stick.pos.axis[0] = 1000;
    joy->update();
    EXPECT_EQ(joy->hex[0], 1000) << "equal bounds leave the raw value";
    // A value under the minimum becomes the new minimum in the same update that reads it, so it
    // maps to 0 at once.
    stick.pos.axis[0] = 500;
    joy->update();
    EXPECT_EQ(joy->axes[0].min, 500);
    EXPECT_EQ(joy->hex[0], 0);
    // The span is now 500 to 3000. The top maps to ((2500 << 15) / 2500) * 2 = 65536, one more
    // than the largest raw value, so hex can't be kept in 16 bits.
    stick.pos.axis[0] = 3000;
    joy->update();
    EXPECT_EQ(joy->axes[0].max, 3000);
    EXPECT_EQ(joy->hex[0], 65536) << "the raw maximum maps to 65536";
    stick.pos.axis[0] = 1750;
    joy->update();
    // 1750 is halfway: (1250 << 15) / 2500 = 16384, doubled to 32768. Shifting by 15 and doubling
    // afterwards keeps the largest raw value, 65535, within a signed 32-bit integer (2147450880);
    // a shift by 16 would not.
    EXPECT_EQ(joy->hex[0], ((1250 << 15) / 2500) * 2);
}

TEST_F(Joystick, ButtonEdgesLastOneUpdate)
{
    c_joy* joy = make();
    ASSERT_NE(joy, nullptr);
    joy->wanted = true;
    // Bits 0 and 31 are the two ends of the button word. Bit 31 is also the sign bit, so it shows
    // up any signed handling of the word.
    stick.pos.buttons = 0x80000001u;
    joy->update();
    EXPECT_TRUE(joy->button[0]);
    EXPECT_TRUE(joy->button[31]) << "button 32 is bit 31";
    EXPECT_TRUE(joy->trig_down[0]);
    EXPECT_TRUE(joy->trig_down[31]);
    // The same word again: the buttons stay down but the edge flags fall, because an edge is the
    // difference between this update and the one before.
    joy->update();
    EXPECT_TRUE(joy->button[0]);
    EXPECT_FALSE(joy->trig_down[0]);
    EXPECT_FALSE(joy->trig_up[0]);
    stick.pos.buttons = 0x80000000u;
    joy->update();
    EXPECT_FALSE(joy->button[0]);
    EXPECT_TRUE(joy->trig_up[0]);
    EXPECT_FALSE(joy->trig_down[0]);
    EXPECT_EQ(static_cast<UINT32>(joy->hex_button), 0x80000000u);
}

TEST_F(Joystick, NewFilterMidMotionDoesNotJump)
{
    c_joy* joy = make();
    ASSERT_NE(joy, nullptr);
    c_joy::axis_rec& a = joy->axes[0];
    a.neutral_center = 0;
    a.filter = 0.5f;
    // Starts the smoothing from an input of 0, so that the step to 1 leaves the output under way
    // after three passes.
    joy->in[0] = 0;
    joy->shape(0);
    joy->in[0] = 1;
    for (int i = 0; i < 3; i++)
        joy->shape(0);
    // The output is caught between its start and its target. A filter that was already settled at
    // 1 couldn't show a jump.
    const FLOAT32 before = joy->out[0];
    EXPECT_GT(before, 0.5f);
    EXPECT_LT(before, 1.0f);
    // The same input with a new factor: the output moves on from where it was.
    a.filter = 0.9f;
    joy->shape(0);
    // The new coefficient weighs the last output, not a restarted one. From an output of 0.875,
    // for example, 0.9 gives 0.1 * 1 + 0.9 * 0.875 = 0.8875.
    EXPECT_NEAR(joy->out[0], 0.1f * 1.0f + 0.9f * before, 1e-5);
    EXPECT_GT(joy->out[0], before);
}

TEST_F(Joystick, AbsentDevice)
{
    stick.present = false;
    c_joy* joy = make();
    ASSERT_NE(joy, nullptr);
    // Set by hand: a box, then active back to 0.
    joy->wanted = true;
    joy->update();
    EXPECT_FALSE(joy->wanted);
    EXPECT_EQ(joy->_active, 0);
    EXPECT_NE(last_lines(6).find("Can't start joystick"), std::string::npos);
    // From a load: one printed line, not tried again.
    joy->open_at_load = true;
    // load_do_after turns open_at_load into the wish to have the stick open. It reports no error
    // itself; the attempt and its message come with the next update.
    EXPECT_EQ(joy->load_do_after("x"), 0);
    EXPECT_TRUE(joy->wanted);
    joy->update();
    EXPECT_FALSE(joy->wanted);
    EXPECT_NE(last_lines(4).find("Can't start joystick, will not try any more"), std::string::npos);
    // Reconnect retries silently and connects once the stick is there.
    joy->reconnect = true;
    {
        // The probe's block covers just these two updates, so the lines printed by the earlier
        // failures don't count.
        print_probe probe;
        joy->update();
        joy->update();
        EXPECT_TRUE(probe.quiet());
    }
    stick.present = true;
    joy->update();
    EXPECT_EQ(joy->_active, 1);
    // A read failure clears active, the connection stays.
    joy->reconnect = false;
    joy->wanted = true;
    // The fake still reports the stick as present and only its read fails, so this goes through
    // the read path and not the connection path. wanted falls while _active stays 1: the two must
    // not be taken for the same state.
    stick.read_code = joystick_api::UNPLUGGED;
    joy->update();
    EXPECT_FALSE(joy->wanted);
    EXPECT_EQ(joy->_active, 1);
    EXPECT_NE(last_lines(4).find("The specified joystick is not connected to the system."), std::string::npos);
}

TEST(JoystickLayer, NoDeviceAnswers)
{
    // Asks the real Linux layer directly, without the fixture's fake. Number 15 is accepted but
    // has no device file, hence UNPLUGGED, while 99 is refused as a number, hence BAD_ID. The test
    // is skipped on a machine that does have a js15.
    joystick_api::backend b = joystick_api::linux_backend();
    joystick_api::caps caps;
    joystick_api::position pos;
    if (access("/dev/input/js15", F_OK) == 0)
        GTEST_SKIP() << "a joystick device is there";
    EXPECT_FALSE(b.caps_get(15, caps));
    EXPECT_EQ(b.position_get(15, pos), joystick_api::UNPLUGGED);
    EXPECT_EQ(b.position_get(99, pos), joystick_api::BAD_ID);
}

// ---- The sensor box ----

namespace {

class SensorBox : public object_model_test {
protected:
    c_toaster* make()
    {
        c_toaster* box = c_obj_ui::obj_new<c_toaster>(c_root::root);
        EXPECT_NE(box, nullptr);
        return box;
    }
};

}  // namespace

TEST_F(SensorBox, ClassAndRows)
{
    c_toaster* box = make();
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->get_class_name(), "toaster");
    EXPECT_STREQ(box->get_class_label(), "toaster from Zu Vudurez");
    // The count and the names are tied to the settings file. The double quotes are part of names
    // such as zero_"01", while out_16 has none, so renaming one would stop values saved under the
    // old name from being found.
    EXPECT_EQ(box->_params.nb, 212);
    EXPECT_NE(box->_params.get_param_by_name("zero_\"01\""), nullptr);
    EXPECT_NE(box->_params.get_param_by_name("filter_\"16\""), nullptr);
    EXPECT_NE(box->_params.get_param_by_name("out_16"), nullptr);
    // Index 15 is channel 16, the last one, so this also shows that the defaults reach the end of
    // the array.
    EXPECT_FLOAT_EQ(box->channels[15].one, 1.0f);
    EXPECT_FLOAT_EQ(box->channels[15].gain, 0.5f);
}

TEST_F(SensorBox, WindowRules)
{
    struct row {
        FLOAT32 zero, one, in;
        bool invert;
        FLOAT32 gain, bias, expected;
    };
    // Second row: (0.4 - 0.2) / (0.6 - 0.2) = 0.5; below and above the window the result is held
    // at 0 and 1. A window of no width gives 0 instead of a division by zero. A window with zero
    // above one also counts as 0, which invert turns into 1; plain interpolation would have given
    // 0.5 there. The last row mirrors the gain case at 0.25: 1 - 0.125 = 0.875.
    const row rows[] = {
        {0.0f, 1.0f, 0.3f, false, 0.5f, 0.5f, 0.3f},   {0.2f, 0.6f, 0.4f, false, 0.5f, 0.5f, 0.5f},
        {0.2f, 0.6f, 0.1f, false, 0.5f, 0.5f, 0.0f},   {0.2f, 0.6f, 0.9f, false, 0.5f, 0.5f, 1.0f},
        {0.5f, 0.5f, 0.7f, false, 0.5f, 0.5f, 0.0f},   {0.7f, 0.5f, 0.6f, true, 0.5f, 0.5f, 1.0f},
        {0.2f, 0.6f, 0.9f, true, 0.5f, 0.5f, 0.0f},
        // Gain 0.75 at 0.25: h = 0.5, k = 1, so 0.25 / 2; bias 0.25 at 0.5: 0.5 / 2.
        {0.0f, 1.0f, 0.25f, false, 0.75f, 0.5f, 0.125f}, {0.0f, 1.0f, 0.5f, false, 0.5f, 0.25f, 0.25f},
        {0.0f, 1.0f, 0.75f, false, 0.75f, 0.5f, 0.875f},
    };
    for (const row& r : rows) {
        // condition() is static and works on a bare record, so no sensor box is needed. A fresh
        // record for each row keeps filter and calibration state from leaking between rows.
        c_toaster::channel_rec c;
        c.enable = true;
        c.gain = r.gain;
        c.bias = r.bias;
        c.zero = r.zero;
        c.one = r.one;
        c.in = r.in;
        c.invert = r.invert;
        c_toaster::condition(c);
        EXPECT_NEAR(c.out, r.expected, 1e-6) << r.zero << " " << r.one << " " << r.in;
    }
}

TEST_F(SensorBox, StartStopAndEnable)
{
    c_toaster* box = make();
    ASSERT_NE(box, nullptr);
    for (c_toaster::channel_rec& c : box->channels) {
        c.enable = true;
        c.in = 0.25f;
    }
    // A start beyond the stop is an empty range: the outputs are set to 0, and the two bounds are
    // not swapped.
    box->start_channel = 5;
    box->stop_channel = 4;
    box->poll();
    for (const c_toaster::channel_rec& c : box->channels)
        EXPECT_EQ(c.out, 0.0f);
    // The bounds count from 1 and include both ends, so 2 to 3 means indexes 1 and 2. Index 2 is
    // then disabled, which leaves index 1 as the one channel that passes its 0.25.
    box->start_channel = 2;
    box->stop_channel = 3;
    box->channels[2].enable = false;
    box->poll();
    EXPECT_EQ(box->channels[0].out, 0.0f) << "outside start..stop";
    EXPECT_FLOAT_EQ(box->channels[1].out, 0.25f);
    EXPECT_EQ(box->channels[2].out, 0.0f) << "disabled";
    EXPECT_EQ(box->channels[3].out, 0.0f);
    // The trax read.
    toaster_current = box;
    FLOAT32 v = -1;
    EXPECT_TRUE(toaster_value_get(2, v));
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_FALSE(toaster_value_get(17, v));
    toaster_current = nullptr;
    EXPECT_FALSE(toaster_value_get(2, v));
}

TEST_F(SensorBox, CalibrationLearnsTheSpan)
{
    c_toaster::channel_rec c;
    c.enable = true;
    c.calibrate = true;
    c.in = 0.8f;
    c_toaster::condition(c);
    // The first value becomes both bounds. The span is zero, so the input goes out unscaled.
    EXPECT_FLOAT_EQ(c.min, 0.8f);
    EXPECT_FLOAT_EQ(c.max, 0.8f);
    EXPECT_FLOAT_EQ(c.out, 0.8f) << "the first pass passes the input raw";
    c.in = 2.8f;
    c_toaster::condition(c);
    // 2.8 becomes the new maximum and the span is 2.0, so the value maps to the top: (2.8 - 0.8) /
    // 2.0 = 1.
    EXPECT_FLOAT_EQ(c.out, 1.0f);
    c.calibrate = false;
    c.in = 1.3f;
    c_toaster::condition(c);
    // Calibration is off but the learned bounds still scale the input: (1.3 - 0.8) / 2.0 = 0.25.
    EXPECT_FLOAT_EQ(c.out, 0.25f) << "the learned bounds stay";
}

TEST_F(SensorBox, FilterClosesTenPercentAndNewCoefficientDoesNotJump)
{
    c_toaster::channel_rec c;
    c.enable = true;
    c.filter = 0.9f;
    c.in = 1.0f;
    FLOAT64 expected = 0;
    for (int i = 0; i < 5; i++) {
        c_toaster::condition(c);
        // Each pass closes a tenth of the distance left: 0.1, 0.19, 0.271, 0.3439, 0.40951.
        expected += 0.1 * (1.0 - expected);
        EXPECT_NEAR(c.out, expected, 1e-5) << i;
    }
    const FLOAT32 before = c.out;
    c.filter = 0.5f;
    c_toaster::condition(c);
    // The new coefficient carries on from the last output: 0.5 + 0.5 * 0.40951 is about 0.7048.
    EXPECT_NEAR(c.out, 0.5 * 1.0 + 0.5 * before, 1e-5);
}

// ---- The neat ----

namespace {

class Neat : public object_model_test {
protected:
    void TearDown() override
    {
        // The two globals are cleared before the object model goes down, so that they don't keep
        // pointing at a neat of the finished test.
        neat_one = neat_two = nullptr;
        object_model_test::TearDown();
    }
    c_neat* make(INT32 port)
    {
        c_neat* neat = c_obj_ui::obj_new<c_neat>(c_root::root);
        EXPECT_NE(neat, nullptr);
        if (neat)
            neat->port_number = port;
        return neat;
    }
    // A neat opened on the pty pair standing for its port; null when the
    // pair or the open fails.
    c_neat* open_on(const pty_pair& pty, INT32 port)
    {
        // The pair must have been made with the same number as the port, and the caller has to
        // keep it alive as long as the neat is open. A pair that failed gives null without
        // creating a neat.
        EXPECT_TRUE(pty.ok());
        c_neat* neat = pty.ok() ? make(port) : nullptr;
        if (neat == nullptr || neat->open() != 0)
            return nullptr;
        return neat;
    }
    // What n frames of the same byte give through the 0.5 low-pass.
    static FLOAT32 smoothed(FLOAT32 byte, int n)
    {
        // The low-pass starts from 0, so two frames give three quarters of the byte: a byte of 10
        // gives 5, then 7.5.
        FLOAT32 v = 0;
        for (int i = 0; i < n; i++)
            v = 0.5f * byte + 0.5f * v;
        return v;
    }
};

}  // namespace

TEST_F(Neat, Tng3FramesOverAPty)
{
    pty_pair pty(41);
    c_neat* neat = open_on(pty, 41);
    ASSERT_NE(neat, nullptr);
    EXPECT_EQ(neat->open(), -1) << "already open";
    // Two frames: sync 55 then AA, eight data bytes (one equal to the sync
    // byte) and an unused ninth.
    std::vector<uint8_t> bytes;
    // A new neat takes its first byte as data, so the first frame goes out without its 55 and only
    // the second one begins with its sync byte. That makes 9 + 10 = 19 bytes.
    for (uint8_t sync : {0x55, 0xAA}) {
        if (sync == 0xAA)
            bytes.push_back(sync);
        for (uint8_t d : {10, 20, 0x55, 40, 50, 60, 70, 80})
            bytes.push_back(d);
        bytes.push_back(0xEE);
    }
    ASSERT_TRUE(pty.send(bytes));
    // Gives the bytes time to cross the pty. The single poll that follows has to find both frames
    // and decode them in one go.
    usleep(100 * 1000);
    neat->poll();
    const FLOAT32 want[8] = {10, 20, 0x55, 40, 50, 60, 70, 80};
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(neat->sensor->values[i], smoothed(want[i], 2)) << i;
    // Index 8 and up are not filled by the eight data bytes. The unused ninth byte, EE, would show
    // up here if it were taken as a value.
    for (int i = 8; i < 16; i++)
        EXPECT_EQ(neat->sensor->values[i], 0.0f) << "button channels stay 0";
    // Two frames decoded: the next sync due is 55 again.
    EXPECT_EQ(neat->sync, 0x55);
    neat->close();
}

// Every poll of a neat is one profiling range named "neat", closed before
// the poll returns, whether its port is closed or open with bytes waiting.
TEST_F(Neat, EachPollIsOneProfilingRange)
{
    struct poll_case {
        const char* name;
        bool port_open;
    };
    const poll_case cases[] = {{"closed port", false}, {"open port with a frame waiting", true}};
    for (const poll_case& c : cases) {
        pty_pair pty(42);
        ASSERT_TRUE(pty.ok()) << c.name;
        c_neat* neat = make(42);
        ASSERT_NE(neat, nullptr) << c.name;
        if (c.port_open) {
            ASSERT_EQ(neat->open(), 0) << c.name;
            // Nine bytes without a sync byte are one whole frame for a neat that has just been
            // opened.
            ASSERT_TRUE(pty.send({10, 20, 30, 40, 50, 60, 70, 80, 90})) << c.name;
            // The frame has reached the port before the poll reads it.
            pollfd waiting{neat->fd, POLLIN, 0};
            // Waits up to five seconds for the bytes to be readable. Without this the poll could
            // find an empty port, and the case would be no different from the closed one.
            ASSERT_EQ(::poll(&waiting, 1, 5000), 1) << c.name;
        }
        capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
        // Setting nsight_active is followed by update_switches() both here and when it is undone,
        // so keep the two together. fake_calls is emptied last, so that only calls made by the
        // poll are counted.
        nsight_active = true;
        spy::update_switches();
        fake_calls.clear();
        capture([&] { neat->poll(); });
        std::vector<std::string> opened;
        INT32 depth = 0;
        // P opens a range and p closes one. Names are noted only at depth 0, so ranges nested
        // inside the poll are allowed, but a second one beside "neat" would fail. A depth other
        // than 0 at the end means an open without its close, or the reverse.
        for (const fake_call& call : fake_calls) {
            if (call.kind == 'P') {
                if (depth == 0)
                    opened.push_back(call.message);
                depth++;
            } else if (call.kind == 'p') {
                depth--;
            }
        }
        nsight_active = false;
        nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
        spy::update_switches();
        EXPECT_EQ(depth, 0) << c.name;
        EXPECT_EQ(opened, std::vector<std::string>{"neat"}) << c.name;
        if (c.port_open) {
            // Half of the first byte, 10, after one pass of the low-pass from 0.
            EXPECT_FLOAT_EQ(neat->sensor->values[0], 5.0f) << c.name << ": the frame was read inside the range";
        }
        neat->close();
    }
}

// A port whose line settings cannot be read (here a plain file stands for
// the device): both the read and the write of the settings are said, and
// the open fails with the port closed again.
TEST_F(Neat, UnreadablePortSettingsAreSaidAndTheOpenFails)
{
    namespace fs = std::filesystem;
    // The process number in the name keeps test programs that run at the same time out of each
    // other's folder.
    const fs::path folder = fs::temp_directory_path() / ("qvk_neat_settings_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "not_a_tty";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // QVK_COM43 names the file that stands for port 43. A plain file can be opened but has no line
    // settings, so the open gets past the file and fails at the settings.
    setenv("QVK_COM43", file.c_str(), 1);
    c_neat* neat = make(43);
    ASSERT_NE(neat, nullptr);
    EXPECT_EQ(neat->open(), -1);
    const std::string text = last_lines(6);
    const size_t get = text.find("GetCommState \"COM43:\" error");
    const size_t set = text.find("SetCommState \"COM43:\" error");
    EXPECT_NE(get, std::string::npos) << text;
    EXPECT_NE(set, std::string::npos) << text;
    // The order matters: the settings are still written after their read has failed, so both lines
    // are expected, the read's first.
    EXPECT_LT(get, set) << text;
    EXPECT_EQ(neat->fd, -1) << "the port is closed again";
    unsetenv("QVK_COM43");
    fs::remove_all(folder);
}

// A read that fails is said and the port read again at once; a port whose
// second read fails too is said with its error code, and reading stops there
// with the port and the wish to have it open kept, so the next polls say
// nothing.
TEST_F(Neat, AFailedReadIsSaidAndReadAgainThenReadingStops)
{
    pty_pair pty(44);
    c_neat* neat = open_on(pty, 44);
    ASSERT_NE(neat, nullptr);
    neat->want_open = true;
    // The port's descriptor now names a folder: every read of it fails.
    const int folder = ::open(std::filesystem::temp_directory_path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    // dup2 puts the folder behind the number that the neat already holds, so the neat notices
    // nothing until it reads. Reading a directory fails with EISDIR, the code expected in the
    // second message.
    ASSERT_EQ(dup2(folder, neat->fd), neat->fd);
    ::close(folder);
    {
        print_probe probe;
        neat->poll();
        EXPECT_EQ(probe.count("neat_marker_get() callback error"), 1);
        EXPECT_EQ(probe.count("neat_marker_get error : " + std::to_string(EISDIR)), 1);
    }
    EXPECT_GE(neat->fd, 0) << "the port stays open";
    EXPECT_TRUE(neat->want_open);
    {
        print_probe probe;
        // The descriptor still fails on every read, so silence here shows that the neat no longer
        // reads it.
        neat->poll();
        neat->poll();
        EXPECT_TRUE(probe.quiet());
    }
    neat->close();
}

TEST_F(Neat, FrameDecoder)
{
    // Port 0 is not opened: the bytes are put into the decoder by hand, one at a time.
    c_neat* neat = make(0);
    ASSERT_NE(neat, nullptr);
    // TNG 3, aligned after one frame: expected sync now AA; a 55 frame is
    // dropped byte by byte until the AA.
    for (UINT8 b : {1, 1, 1, 1, 1, 1, 1, 1, 9})
        neat->byte_put(b);
    EXPECT_EQ(neat->sync, 0xAA);
    const FLOAT32 first = neat->sensor->values[0];
    // None of these ten bytes is AA (200 is C8), so the decoder is still looking for its sync byte
    // when the next frame begins.
    for (UINT8 b : {0x55, 200, 200, 200, 200, 200, 200, 200, 200, 9})
        neat->byte_put(b);
    EXPECT_EQ(neat->sensor->values[0], first) << "a 55 frame where AA is due is skipped";
    for (UINT8 b : {0xAA, 3, 3, 3, 3, 3, 3, 3, 3, 9})
        neat->byte_put(b);
    // The skipped frame left no trace: the first frame gave 0.5, and this one gives 0.5 * 3 + 0.5
    // * 0.5 = 1.75.
    EXPECT_FLOAT_EQ(neat->sensor->values[0], 0.5f * 3 + 0.5f * first);
    // TNG 2: FF d1..d4.
    neat->set_tng_version(0);
    EXPECT_EQ(neat->sync, 0xFF);
    EXPECT_EQ(neat->frame_length, 4);
    // A count equal to the frame length puts the decoder at the end of a frame, so the next byte
    // is tested as a sync byte and not stored as data.
    neat->byte_count = 4;
    const FLOAT32 before1 = neat->sensor->values[1];
    const FLOAT32 before4 = neat->sensor->values[4];
    for (UINT8 b : {0xFF, 100, 0xFF, 100, 100})
        neat->byte_put(b);
    // The second data byte is FF, the same as the sync byte. From 1.75 it gives 127.5 + 0.875 =
    // 128.375; a decoder that started over on it would miss that value.
    EXPECT_FLOAT_EQ(neat->sensor->values[1], 0.5f * 255 + 0.5f * before1)
        << "a data byte equal to the sync byte is data";
    EXPECT_EQ(neat->sensor->values[4], before4) << "TNG 2 decodes four channels";
}

TEST_F(Neat, ValueReadAndNames)
{
    c_neat* one = make(1);
    ASSERT_NE(one, nullptr);
    neat_one = one;
    one->sensor->values[0] = 7;
    one->sensor->values[15] = 9;
    struct row {
        INT32 channel, n;
        FLOAT32 expected;
    };
    // Both arguments count from 1: channel 1 is neat_one and value 16 is index 15. Channel 2 has
    // no neat here, and the other numbers lie outside the ranges; each of these reads as 0 instead
    // of failing.
    const row rows[] = {{1, 1, 7}, {1, 16, 9}, {0, 1, 0}, {3, 1, 0}, {2, 1, 0}, {1, 0, 0}, {1, 17, 0}};
    for (const row& r : rows)
        EXPECT_EQ(neat_value_get(r.channel, r.n), r.expected) << r.channel << " " << r.n;
    EXPECT_STREQ(one->get_class_name(), "neat");
    EXPECT_EQ(one->_params.nb, 20);
    // A new neat is active and wishes to be open before any settings are read.
    EXPECT_EQ(one->_active, 1);
    EXPECT_TRUE(one->want_open);
    // A port with no device behind it: a warning, -1.
    setenv("QVK_COM42", "/nonexistent/tty", 1);
    one->port_number = 42;
    EXPECT_EQ(one->open(), -1);
    EXPECT_NE(last_lines(4).find("CreateFile \"COM42:\" error"), std::string::npos);
    unsetenv("QVK_COM42");
}

// ---- MediaPipe ----

TEST(MediaPipeBinding, AbsentLibraryKeepsTheCurrentDirectory)
{
    // There is no fixture here, so the test starts and stops the object model itself.
    object_model_start();
    char here[PATH_MAX];
    // Looking for the library must not move the program to another folder, since relative paths
    // elsewhere depend on it. The folder is compared again at the end, after both kinds of
    // failure.
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    setenv("QVK_MEDIAPIPE_DIR", "/nonexistent/mediapipe", 1);
    const bool saved = start_with_mediapipe;
    start_with_mediapipe = true;
    mediapipe_start();
    std::string text = last_lines(4);
    EXPECT_NE(text.find("Trying to load MediapipeHolisticTracking"), std::string::npos) << text;
    EXPECT_NE(text.find("Error "), std::string::npos);
    EXPECT_FALSE(mediapipe_dll_loaded);
    c_mediapipe* tracker = c_obj_ui::obj_new<c_mediapipe>(c_root::root);
    ASSERT_NE(tracker, nullptr);
    // Inactive: no retry.
    {
        print_probe probe;
        tracker->update();
        EXPECT_TRUE(probe.quiet());
    }
    tracker->set_active(true);
    for (int i = 0; i < 2; i++) {
        print_probe probe;
        tracker->update();
        // An active tracker tries again at each update, and each attempt prints its line; the
        // failure is not remembered.
        EXPECT_EQ(probe.count("Trying to load MediapipeHolisticTracking"), 1);
    }
    EXPECT_FALSE(mediapipe_dll_loaded);
    EXPECT_FALSE(mediapipe_library.is_loaded());
    // A folder that is not absolute is refused.
    setenv("QVK_MEDIAPIPE_DIR", "relative/folder", 1);
    // A relative folder is refused with its own message, where the absolute but absent one led to
    // an attempt to load.
    mediapipe_start();
    EXPECT_NE(last_lines(4).find("not an absolute path"), std::string::npos);
    char after[PATH_MAX];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(here, after);
    unsetenv("QVK_MEDIAPIPE_DIR");
    start_with_mediapipe = saved;
    object_model_stop();
}

// ---- The tablet ----

namespace {

// A complete tablet layer without a device; tests replace single functions of it. The last number
// of an axis is its resolution, with 16 bits after the point: 1001 steps at 10 per unit make a
// width of 100.1, and 2001 make 200.1.
tablet_api::backend fake_tablet()
{
    tablet_api::backend b;
    b.load = [](std::string&) { return true; };
    b.unload = [] {};
    b.available = [] { return true; };
    b.devices = [] { return 1; };
    b.device = [](tablet_api::device_info& out) {
        out = tablet_api::device_info{};
        out.name = "WACOM test pad";
        out.x = {0, 1001, 0, 10u << 16};
        out.y = {0, 2001, 0, 10u << 16};
        out.z = {0, 1023, 0, 1u << 16};
        out.has_pressure = true;
        out.pressure = {0, 1023, 0, 0};
        out.has_orientation = true;
        out.orientation[0] = {0, 3600, 0, 3600u << 16};
        out.orientation[1] = {-900, 900, 0, 900u << 16};
        return true;
    };
    // The address only has to be non-null, so that it can serve as the handle of an open context.
    static int token = 0;
    b.open = [](void*, bool) -> void* { return &token; };
    b.close = [](void*) {};
    b.enable = [](void*, bool) {};
    b.overlap = [](void*, bool) {};
    b.packet_get = [](void*, UINT32, tablet_api::packet&) { return false; };
    return b;
}

class Tablet : public object_model_test {
protected:
    void TearDown() override
    {
        // The stop comes while the test's layer is still current, so that it goes to the layer
        // that was started. Only then is the real one put back and the global state reset.
        wintab_stop();
        tablet_api::current = tablet_api::linux_backend();
        wintab_ready = false;
        wintab_devices_at_start = 0;
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(Tablet, WithoutAPenDevice)
{
    // No layer (its load fails), or a layer without its services (no pen,
    // as under Xvfb): each has its line, and the tablet layer is not ready.
    const struct {
        bool loads;
        const char* said;
        const char* not_said;
    } cases[] = {{false, "Wintab not available.", "WinTab Services Not Available."},
                 {true, "WinTab Services Not Available.", "Wintab not available."}};
    for (const auto& c : cases) {
        // A layer left loaded by the case before would add the "already loaded" line to this one.
        wintab_stop();
        tablet_api::current = fake_tablet();
        if (!c.loads)
            tablet_api::current.load = [](std::string& error) {
                error = "no XInput2";
                return false;
            };
        tablet_api::current.available = [] { return false; };
        tablet_api::current.devices = [] { return 0; };
        print_probe probe;
        wintab_start();
        EXPECT_EQ(probe.count(c.said), 1) << c.said;
        EXPECT_EQ(probe.count(c.not_said), 0) << c.said;
        EXPECT_FALSE(wintab_ready) << c.said;
        EXPECT_EQ(wintab_devices_at_start, 0) << c.said;
    }
    tablet_api::current = tablet_api::linux_backend();
    c_wacom* tablet = c_obj_ui::obj_new<c_wacom>(c_root::root);
    ASSERT_NE(tablet, nullptr);
    EXPECT_EQ(tablet->_params.nb, 29);
    // With the layer not ready the open fails at once. The update then drops the wish, so a tablet
    // asked for in a file is not tried anew each frame.
    EXPECT_EQ(tablet->open(), -1);
    tablet->want_open = true;
    tablet->update();
    EXPECT_FALSE(tablet->want_open);
}

TEST_F(Tablet, AFailedLoadSaysTheLayersReason)
{
    // The layer's own reason in an error line, then the line of what it
    // means; no other line carries the reason.
    const struct {
        // False means that the backend has no load function at all. The start must cope with that
        // and give "no tablet layer" as the reason.
        bool has_load;
        const char* reason;
    } cases[] = {{true, "XInputQueryVersion gave 2.0, 2.2 wanted"}, {false, "no tablet layer"}};
    for (const auto& c : cases) {
        wintab_stop();
        tablet_api::current = fake_tablet();
        static const char* reason = nullptr;
        // A lambda without captures can read a static but not the loop's variable. The value is
        // assigned apart from the declaration, because a static is initialised only the first time
        // through.
        reason = c.reason;
        if (c.has_load)
            tablet_api::current.load = [](std::string& error) {
                error = reason;
                return false;
            };
        else
            tablet_api::current.load = nullptr;
        print_probe probe;
        wintab_start();
        const std::vector<std::string> lines = probe.lines();
        // An assertion, not an expectation, because the two entries are indexed right after it. It
        // also rules out a third line that repeats the reason.
        ASSERT_EQ(lines.size(), 2u) << c.reason;
        EXPECT_NE(lines[0].find(std::string("ERR-> Wintab32.dll LoadLibrary error : ") + c.reason), std::string::npos)
            << lines[0];
        EXPECT_NE(lines[1].find("ERR-> Wintab not available."), std::string::npos) << lines[1];
        EXPECT_FALSE(wintab_ready) << c.reason;
    }
}

// A start after one that loaded the layer but found no services: the layer
// is not loaded again, which its line says, and the services are asked
// again; once they answer, the layer is ready.
TEST_F(Tablet, AStartWithTheLayerLoadedSaysSo)
{
    tablet_api::current = fake_tablet();
    static int loads = 0;
    static bool serving = false;
    // Statics keep their values when the test is repeated within one process, so they are set
    // again here.
    loads = 0;
    serving = false;
    tablet_api::current.load = [](std::string&) {
        loads++;
        return true;
    };
    tablet_api::current.available = [] { return serving; };
    const struct {
        bool serving;
        std::vector<std::string> said;
        bool ready;
    } starts[] = {
        {false, {"ERR-> WinTab Services Not Available."}, false},
        {false, {"ERR-> Wintab32.dll already loaded, this should not happen", "ERR-> WinTab Services Not Available."},
         false},
        {true, {"ERR-> Wintab32.dll already loaded, this should not happen"}, true},
    };
    // The three starts build on each other with no stop between them. loads stays 1 from the first
    // to the last: later starts only ask for the services again.
    for (size_t n = 0; n < std::size(starts); n++) {
        serving = starts[n].serving;
        print_probe probe;
        wintab_start();
        const std::vector<std::string> lines = probe.lines();
        ASSERT_EQ(lines.size(), starts[n].said.size()) << "start " << n;
        for (size_t k = 0; k < lines.size(); k++)
            EXPECT_NE(lines[k].find(starts[n].said[k]), std::string::npos) << "start " << n << ": " << lines[k];
        EXPECT_EQ(wintab_ready, starts[n].ready) << "start " << n;
        EXPECT_EQ(loads, 1) << "start " << n;
    }
}

TEST_F(Tablet, PacketsThroughTheSeam)
{
    tablet_api::current = fake_tablet();
    wintab_start();
    ASSERT_TRUE(wintab_ready);
    EXPECT_EQ(wintab_devices_at_start, 1);
    c_wacom* tablet = c_obj_ui::obj_new<c_wacom>(c_root::root);
    ASSERT_NE(tablet, nullptr);
    tablet->set_active(true);
    tablet->flip_uv = false;
    ASSERT_EQ(tablet->open(), 0);
    EXPECT_TRUE(tablet->pressure_normal_can);
    EXPECT_TRUE(tablet->tilt_can);
    EXPECT_FLOAT_EQ(tablet->size_x, 100.1f);
    tablet->poll();
    EXPECT_TRUE(tablet->read->points.empty());
    EXPECT_EQ(tablet->packet_nb_this_frame, 0) << "a frame without packets";
    // The width over the height, 100.1 / 200.1, about 0.5002. X is scaled by it, so that it uses
    // the same unit as y.
    const FLOAT64 aspect = tablet->aspect_x;
    EXPECT_NEAR(aspect, 100.1 / 200.1, 1e-6);

    tablet_api::packet p;
    // The last position is 1000, one below the 1001 given for the axis. It maps to 0.5 and
    // position 0 to -0.5, each times the aspect.
    p.x = 1000;
    ASSERT_TRUE(tablet->packet_take(p));
    EXPECT_NEAR(tablet->x, 0.5 * aspect, 1e-6);
    p.x = 0;
    // A negative altitude means that the pen is upside down, which marks the point as the
    // eraser's.
    p.altitude = -450;
    ASSERT_TRUE(tablet->packet_take(p));
    EXPECT_NEAR(tablet->x, -0.5 * aspect, 1e-6);
    EXPECT_TRUE(tablet->eraser);
    // packet_take only gathers points; poll() moves those since the last poll to read. The next
    // poll empties it, while packet_nb_processed keeps the total.
    tablet->poll();
    ASSERT_EQ(tablet->read->points.size(), 2u);
    EXPECT_EQ(tablet->read->points[0].cursor, 1);
    EXPECT_EQ(tablet->read->points[1].cursor, 3) << "eraser end";
    EXPECT_EQ(tablet->packet_nb_this_frame, 2);
    tablet->poll();
    EXPECT_TRUE(tablet->read->points.empty()) << "a point lasts one frame";
    EXPECT_EQ(tablet->packet_nb_this_frame, 0);
    EXPECT_EQ(tablet->packet_nb_processed, 2);

    // flip_uv: the pen's X moves y (decreasing).
    tablet->flip_uv = true;
    // A fresh packet drops the negative altitude of the one before.
    p = tablet_api::packet{};
    p.x = 0;
    p.y = 1000;
    tablet->packet_take(p);
    const FLOAT32 y0 = tablet->y;
    const FLOAT32 x0 = tablet->x;
    p.x = 500;
    // Only the pen's X has changed, so with the axes exchanged y must fall and x must stay exactly
    // the same.
    tablet->packet_take(p);
    EXPECT_LT(tablet->y, y0);
    EXPECT_EQ(tablet->x, x0);
    // Inactive: packets are not taken.
    tablet->set_active(false);
    EXPECT_FALSE(tablet->packet_take(p));
    EXPECT_DOUBLE_EQ(wrap_unit(-0.25), 0.75);
    EXPECT_DOUBLE_EQ(wrap_unit(1.25), 0.25);
    // 1.0 stays 1.0 and does not wrap to 0, so the upper edge belongs to the range.
    EXPECT_DOUBLE_EQ(wrap_unit(1.0), 1.0);
}

namespace {

// What the fake layer was asked to do, in order, and the packet it hands out next. It is global so
// that lambdas without captures can reach it.
struct tablet_calls {
    std::vector<std::string> calls;
    tablet_api::packet next;
} tablet_log;

}  // namespace

// The device's name is a Wacom one whatever the case of its first five
// letters; a device that gives no pressure axis has the context's line.
std::string tablet_name_now;
bool tablet_pressure_now = true;

TEST_F(Tablet, DeviceNameAndPressureLines)
{
    const struct {
        const char* name;
        bool pressure;
        bool wacom;
    } cases[] = {{"WACOM test pad", true, true},
                 {"Wacom Intuos Pro M Pen stylus", true, true},
                 {"wacom one", false, true},
                 {"Huion pad", true, false},
                 {"Waco", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tablet_api::current = fake_tablet();
        tablet_name_now = c.name;
        tablet_pressure_now = c.pressure;
        tablet_api::current.device = [](tablet_api::device_info& out) {
            // Takes the full description from the plain fake and then changes only the name and
            // the pressure flag, so the axes stay valid.
            tablet_api::backend plain = fake_tablet();
            plain.device(out);
            out.name = tablet_name_now;
            out.has_pressure = tablet_pressure_now;
            return true;
        };
        wintab_start();
        ASSERT_TRUE(wintab_ready);
        c_wacom* tablet = c_obj_ui::obj_new<c_wacom>(c_root::root);
        ASSERT_NE(tablet, nullptr);
        tablet->set_active(true);
        testing::internal::CaptureStdout();
        tablet->open();
        const std::string said = testing::internal::GetCapturedStdout();
        // Both sides are booleans: the "not installed" line must be absent exactly when the name
        // counts as a Wacom one. "Waco" is one letter short and must not match.
        EXPECT_EQ(said.find("Wacom Tablet Not Installed.") == std::string::npos, c.wacom) << said;
        EXPECT_EQ(said.find("Wacom Tablet is " + std::string(c.name)) != std::string::npos, c.wacom) << said;
        EXPECT_EQ(said.find("Tablet context don't return DVC_NPRESSURE info") != std::string::npos, !c.pressure)
            << said;
        tablet->close();
        wacom_current = nullptr;
        // Unloads the layer, so that the next name goes through a whole start of its own.
        wintab_stop();
    }
}

TEST_F(Tablet, WindowMessages)
{
    tablet_api::backend b = fake_tablet();
    b.enable = [](void*, bool on) { tablet_log.calls.push_back(on ? "enable" : "disable"); };
    b.overlap = [](void*, bool) { tablet_log.calls.push_back("overlap"); };
    b.packet_get = [](void* ctx, UINT32 serial, tablet_api::packet& out) {
        out = tablet_log.next;
        out.context = ctx;
        out.serial = serial;
        return true;
    };
    tablet_api::current = b;
    tablet_log = tablet_calls{};
    // Without the layer nothing is handled.
    EXPECT_EQ(wacom_on_message(WACOM_WT_PACKET, 1, nullptr), 0);
    wintab_start();
    c_wacom* tablet = c_obj_ui::obj_new<c_wacom>(c_root::root);
    ASSERT_NE(tablet, nullptr);
    wacom_current = tablet;
    ASSERT_EQ(tablet->open(), 0);
    // Opening may have called the layer too; only the calls made by the two activation messages
    // are to be compared.
    tablet_log.calls.clear();
    EXPECT_EQ(wacom_on_message(WACOM_WM_ACTIVATE, 0, nullptr), 1);
    EXPECT_EQ(wacom_on_message(WACOM_WM_ACTIVATE, 1, nullptr), 1);
    // Losing the focus only disables the context. Gaining it enables the context first and then
    // brings it to the front with overlap.
    EXPECT_EQ(tablet_log.calls, (std::vector<std::string>{"disable", "enable", "overlap"}));
    // Packets only while active.
    tablet_log.next.x = 1000;
    // The same message with the same packet gives 0 while the tablet is inactive and 1 once it is
    // active.
    EXPECT_EQ(wacom_on_message(WACOM_WT_PACKET, 7, tablet->context), 0);
    tablet->set_active(true);
    EXPECT_EQ(wacom_on_message(WACOM_WT_PACKET, 7, tablet->context), 1);
    tablet->poll();
    EXPECT_EQ(tablet->packet_nb_this_frame, 1);
    tablet->verbose_message = true;
    // The message five above WT_PACKET is named in the log when verbose_message is on, but still
    // counts as not handled.
    EXPECT_EQ(wacom_on_message(WACOM_WT_PACKET + 5, 0, nullptr), 0);
    EXPECT_NE(last_lines(2).find("wacom event WT_PROXIMITY"), std::string::npos);
    tablet->close();
    EXPECT_EQ(tablet->context, nullptr);
    wacom_current = nullptr;
}

TEST(MediaPipeBinding, LibraryFromItsFolderGraphByAbsolutePath)
{
    namespace fs = std::filesystem;
    object_model_start();
    const fs::path folder = fs::temp_directory_path() / ("qvk_mediapipe_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The folder holds only a link to the fake library at first, so the library can be bound while
    // its graph file is not there.
    fs::create_symlink(fs::path(QVK_BINARY_DIR) / "fake_mediapipe" / MEDIAPIPE_LIBRARY_FILE,
                       folder / MEDIAPIPE_LIBRARY_FILE);
    setenv("QVK_MEDIAPIPE_DIR", folder.c_str(), 1);
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // While the library is bound a further start does nothing, so it has to be freed and both
    // flags cleared before the second case can begin.
    auto unbind = [] {
        mediapipe_library.free();
        mediapipe_dll_loaded = false;
        mediapipe_holistic_model_loaded = false;
    };
    // No graph file in the folder: bound, the model not loaded, told once.
    mediapipe_start();
    EXPECT_TRUE(mediapipe_dll_loaded);
    EXPECT_FALSE(mediapipe_holistic_model_loaded);
    EXPECT_NE(mediapipe_library.detect_frame_direct, nullptr);
    EXPECT_NE(last_lines(2).find("Mediapipe : Failed to load Holistic tracking model holistic_tracking_cpu.pbtxt"),
              std::string::npos);
    {
        print_probe probe;
        mediapipe_start();
        EXPECT_TRUE(probe.quiet()) << "bound: nothing more";
    }
    unbind();
    // The graph file in the folder, the current directory elsewhere.
    std::FILE* f = std::fopen((folder / MEDIAPIPE_GRAPH_FILE).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    mediapipe_start();
    EXPECT_TRUE(mediapipe_dll_loaded);
    EXPECT_TRUE(mediapipe_holistic_model_loaded);
    EXPECT_NE(last_lines(2).find("Mediapipe : Holistic tracking model loaded"), std::string::npos);
    char after[PATH_MAX];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(here, after);
    unbind();
    unsetenv("QVK_MEDIAPIPE_DIR");
    fs::remove_all(folder);
    object_model_stop();
}
