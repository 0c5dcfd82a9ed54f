// The NVision buttons over a pseudo-terminal pair: short presses with their
// one-frame triggers, both buttons at once, the ignored byte, long presses
// on the program clock, and the global values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pty_pair.h"
#include "device/nvision.h"
#include "net/midi_fixture.h"
#include "net/serial.h"
#include "object/object_model_fixture.h"

namespace {

// Feeds raw button bytes to a c_nvision through a pseudo-terminal and checks what one update()
// makes of them. The fixture opens the port at program time 1000 ms; each frame() then writes its
// bytes, waits until they can be read and updates once, so a trigger is checked in the frame that
// raised it. Bit 0x20 is the left button and 0x10 the right one. The global values read -1 for
// left, 1 for right and 0 when both are down or none is.
constexpr int PORT = 25;
using midi_test::clock_at_ms;

class NVision : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        ASSERT_TRUE(pty.ok());
        nv = new c_nvision();
        nv->port_number = PORT;
        nv->_active = true;
        nv->open_wanted = true;
        // The clock is set before the first update, as the long-press test counts on from this
        // 1000 ms.
        clock_at_ms(1000);
        nv->update();
        ASSERT_NE(nv->serial, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT in SetUp has failed; nv may then still be null, which
        // delete accepts. The pty member outlives this call, so the device goes while its pair
        // still exists.
        delete nv;
        object_model_test::TearDown();
    }
    // One frame with these bytes waiting first.
    void frame(const std::vector<uint8_t>& data)
    {
        // The bytes need a moment to cross the pseudo-terminal. Without this wait, at most 100
        // times 2 ms, update() could run first and see the press a frame late.
        if (!data.empty()) {
            ASSERT_TRUE(pty.send(data));
            for (int i = 0; i < 100 && nv->serial->read_get_nb_ready() < static_cast<INT32>(data.size()); i++)
                usleep(2000);
        }
        nv->update();
    }
    // Every one-frame trigger and global trigger value is off.
    void expect_no_trigger(const char* when)
    {
        for (const c_nvision::button_rec* b : {&nv->left, &nv->right}) {
            EXPECT_FALSE(b->short_trig_push) << when;
            EXPECT_FALSE(b->short_trig_release) << when;
            EXPECT_FALSE(b->long_trig_push) << when;
            EXPECT_FALSE(b->long_trig_release) << when;
        }
        EXPECT_EQ(nv->global_short_trig_push, 0.0f) << when;
        EXPECT_EQ(nv->global_short_trig_release, 0.0f) << when;
        EXPECT_EQ(nv->global_long_trig_push, 0.0f) << when;
        EXPECT_EQ(nv->global_long_trig_release, 0.0f) << when;
    }
    pty_pair pty{PORT};
    c_nvision* nv = nullptr;
};

}  // namespace

TEST_F(NVision, ShortPressAndReleaseInOneFrame)
{
    EXPECT_EQ(nv->_params.nb, c_nvision::PARAM_NB);
    EXPECT_EQ(serial_speed_table[nv->serial->speed_index], 1200u);
    // Push and release arrive in the same read. Each byte has to be handled in turn: looking at
    // the last one alone would show no press at all.
    frame({0x20, 0x00});
    EXPECT_TRUE(nv->left.short_trig_push);
    EXPECT_TRUE(nv->left.short_trig_release);
    EXPECT_FALSE(nv->left.held);
    EXPECT_FALSE(nv->left.short_on);
    EXPECT_EQ(nv->global_short_trig_push, -1.0f);
    EXPECT_EQ(nv->global_short_trig_release, -1.0f);
    EXPECT_FALSE(nv->right.short_trig_push);
    frame({});
    expect_no_trigger("the frame after");
}

TEST_F(NVision, BothButtonsAndTheIgnoredByte)
{
    // 0x30 is 0x20 and 0x10 together, so both buttons go down and their -1 and 1 give a global
    // value of 0.
    frame({0x30});
    EXPECT_TRUE(nv->left.short_on);
    EXPECT_TRUE(nv->right.short_on);
    EXPECT_EQ(nv->global_short, 0.0f);
    EXPECT_EQ(nv->global_short_trig_push, 0.0f);
    // 0x80 has bit 0x20 clear yet releases nothing.
    frame({0x80});
    EXPECT_TRUE(nv->left.held);
    EXPECT_TRUE(nv->right.held);
    expect_no_trigger("after 0x80");
    // Bit 0x20 stays set and 0x10 goes off: left is still held and right is released. The global
    // value falls back to left's -1, while the release trigger carries right's 1.
    frame({0x20});
    EXPECT_TRUE(nv->left.held);
    EXPECT_FALSE(nv->right.held);
    EXPECT_TRUE(nv->right.short_trig_release);
    EXPECT_EQ(nv->global_short, -1.0f);
    EXPECT_EQ(nv->global_short_trig_release, 1.0f);
}

TEST_F(NVision, LongPressOnTheClock)
{
    // With a threshold of 0.5 s a push can't be told short from long yet, so the button is held
    // but neither short_on nor a trigger goes on in that frame.
    nv->time_long = 0.5f;
    frame({0x10});
    EXPECT_TRUE(nv->right.held);
    EXPECT_FALSE(nv->right.short_on);
    expect_no_trigger("at the push");
    int long_push_frames = 0;
    int short_push_frames = 0;
    // Ten frames, 100 to 1000 ms after the push, cross the 500 ms threshold once. Adding up the
    // flags counts the frames that show them, so a trigger that stayed on would give more than 1.
    for (int ms = 1100; ms <= 2000; ms += 100) {
        clock_at_ms(ms);
        frame({});
        long_push_frames += nv->right.long_trig_push;
        short_push_frames += nv->right.short_trig_push;
        if (nv->right.long_trig_push) {
            EXPECT_EQ(nv->global_long_trig_push, 1.0f);
        }
    }
    EXPECT_EQ(long_push_frames, 1);
    EXPECT_EQ(short_push_frames, 0);
    EXPECT_TRUE(nv->right.long_on);
    EXPECT_EQ(nv->global_long, 1.0f);
    // The release of a long press raises the long trigger alone; the short one must stay off.
    frame({0x00});
    EXPECT_TRUE(nv->right.long_trig_release);
    EXPECT_FALSE(nv->right.short_trig_release);
    EXPECT_EQ(nv->global_long_trig_release, 1.0f);
    frame({});
    expect_no_trigger("after the long release");
    // A 0.2 s tap gives only the short release.
    clock_at_ms(3000);
    // Held from 3000 to 3200 ms, under the 500 ms threshold. The press is known to be short only
    // at its release, and no push trigger is made up for it then.
    frame({0x20});
    clock_at_ms(3200);
    frame({0x00});
    EXPECT_TRUE(nv->left.short_trig_release);
    EXPECT_FALSE(nv->left.short_trig_push);
    EXPECT_FALSE(nv->left.long_trig_push);
    EXPECT_FALSE(nv->left.long_on);
}
