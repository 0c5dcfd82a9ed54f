// The show-control devices over a pseudo-terminal pair: the switcher's cut,
// the player's start, stop and go-to-sequence frames with their order, the
// port's life shared by both, and a failed opening.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "common/pty_pair.h"
#include "device/device_settings.h"
#include "device/serial_device.h"
#include "net/serial.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Runs the player and the switcher against a pseudo-terminal and compares the exact bytes each
// update() writes. Both keep their triggers while the port is closed, open it when active with
// open_wanted set, and send what is raised in that same update. A trigger goes off once sent, so
// the next update writes nothing. A failed opening clears open_wanted, and a new try needs it set
// again.
constexpr int PORT = 23;
using bytes = std::vector<uint8_t>;

class SerialDevice : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        ASSERT_TRUE(pty.ok());
        setenv("QVK_BOX", "auto", 1);
    }
    // Made before SetUp and destroyed after the test's local devices, so the pair outlives the
    // ports opened on it.
    pty_pair pty{PORT};
};

}  // namespace

TEST_F(SerialDevice, GoToSequenceFrames)
{
    struct frame_case {
        INT32 n;
        UINT8 b, c;
    };
    // The sequence number goes out with a decimal digit in each half byte: 45 is 0x45, not 0x2D.
    // At 100 the tens are 10, which gives 0xA0. The fixed bytes add up to 0x10D, so the last byte
    // is the number's byte plus 0x0D, cut to 8 bits: 0x45 + 0x0D = 0x52.
    const frame_case cases[] = {{0, 0x00, 0x0D}, {3, 0x03, 0x10}, {7, 0x07, 0x14}, {12, 0x12, 0x1F},
                                {45, 0x45, 0x52}, {99, 0x99, 0xA6}, {100, 0xA0, 0xAD}};
    for (const frame_case& c : cases) {
        UINT8 frame[8];
        doremi_seq_frame(c.n, frame);
        EXPECT_EQ(bytes(frame, frame + 8), (bytes{0x25, 0xA7, 0x40, 0x01, 0x00, 0x00, c.b, c.c})) << "n = " << c.n;
        // The last byte is the low byte of the sum of the others.
        UINT32 sum = 0;
        for (int i = 0; i < 7; i++)
            sum += frame[i];
        EXPECT_EQ(frame[7], sum & 0xFF) << "n = " << c.n;
    }
}

TEST_F(SerialDevice, DoremiSendsTheRaisedTriggersInOrder)
{
    c_doremi doremi;
    EXPECT_EQ(doremi._params.nb, c_doremi::PARAM_NB);
    EXPECT_EQ(std::string(doremi.get_file_ext()), "doremi");
    EXPECT_EQ(doremi.to_go_seq, 1);
    doremi_port_nb = PORT;
    doremi.set_port_from_pref();
    // The preference is a global. Putting it back to 0 is harmless here, as the device has already
    // taken the port number.
    doremi_port_nb = 0;
    doremi._active = true;
    doremi.start_trig = true;
    // The index counts from 0, so seq_trig[2] asks for sequence 3.
    doremi.seq_trig[2] = true;
    doremi.to_go_trig = true;
    doremi.to_go_seq = 7;
    // Raised while closed: kept.
    doremi.update();
    EXPECT_EQ(pty.received(), bytes{});
    EXPECT_TRUE(doremi.start_trig);
    doremi.open_wanted = true;
    doremi.update();
    ASSERT_NE(doremi.serial, nullptr);
    EXPECT_EQ(serial_speed_table[doremi.serial->speed_index], 38400u);
    // The order is fixed by the device, not by the order of raising: start first, then the go-to
    // with to_go_seq (0x07), then the numbered sequence (0x03).
    EXPECT_EQ(pty.received(), (bytes{0x20, 0x01, 0x21, 0x25, 0xA7, 0x40, 0x01, 0x00, 0x00, 0x07, 0x14, 0x25, 0xA7,
                                     0x40, 0x01, 0x00, 0x00, 0x03, 0x10}));
    EXPECT_FALSE(doremi.start_trig);
    EXPECT_FALSE(doremi.to_go_trig);
    EXPECT_FALSE(doremi.seq_trig[2]);
    doremi.stop_trig = true;
    // Index 19 is sequence 20, sent as 0x20 with 0x20 + 0x0D = 0x2D at the end. The stop frame
    // goes before it.
    doremi.seq_trig[19] = true;
    doremi.update();
    EXPECT_EQ(pty.received(), (bytes{0x20, 0x00, 0x20, 0x25, 0xA7, 0x40, 0x01, 0x00, 0x00, 0x20, 0x2D}));
    doremi.update();
    EXPECT_EQ(pty.received(), bytes{});
}

TEST_F(SerialDevice, AnalogWayCutOnceThePortOpens)
{
    c_analog_way switcher;
    EXPECT_EQ(switcher._params.nb, c_analog_way::PARAM_NB);
    switcher.port_number = PORT;
    switcher._active = true;
    // Raised with the port still closed, so the cut has to wait and go out in the update that
    // opens it.
    switcher.cut_trig = true;
    switcher.update();
    EXPECT_EQ(pty.received_text(), "");
    switcher.open_wanted = true;
    switcher.update();
    ASSERT_NE(switcher.serial, nullptr);
    EXPECT_EQ(serial_speed_table[switcher.serial->speed_index], 9600u);
    EXPECT_EQ(pty.received_text(), "8Y");
    EXPECT_FALSE(switcher.cut_trig);
    switcher.update();
    EXPECT_EQ(pty.received_text(), "");
    // Closed when open goes off, opened again when it is set.
    print_probe probe;
    // Clearing open_wanted closes the port at the next update and leaves serial null, so code that
    // uses it must check it first.
    switcher.open_wanted = false;
    switcher.update();
    EXPECT_EQ(switcher.serial, nullptr);
    EXPECT_EQ(probe.count("Serial Off"), 1);
    switcher.open_wanted = true;
    switcher.cut_trig = true;
    switcher.update();
    EXPECT_EQ(pty.received_text(), "8Y");
}

TEST_F(SerialDevice, AFailedOpeningShowsTheBoxAndClearsOpen)
{
    // The variable gives the path behind port 24; one that doesn't exist makes the opening fail on
    // any machine. It is unset after the update so that it can't reach later tests.
    setenv("QVK_COM24", "/nonexistent/player", 1);
    c_doremi doremi;
    doremi.port_number = 24;
    doremi._active = true;
    doremi.open_wanted = true;
    doremi.start_trig = true;
    print_probe probe;
    doremi.update();
    unsetenv("QVK_COM24");
    EXPECT_EQ(probe.count("Can't start serial for Doremi"), 1);
    EXPECT_FALSE(doremi.open_wanted);
    EXPECT_EQ(doremi.serial, nullptr);
    // The start asked for is kept through the failure, and would go out once a later opening
    // works.
    EXPECT_TRUE(doremi.start_trig);
    // Not tried again until open is set again.
    doremi.update();
    EXPECT_EQ(probe.count("Can't start serial for Doremi"), 1);
    c_analog_way switcher;
    // Port 0 fails as well, with no variable needed. The switcher has its own message but clears
    // open_wanted in the same way.
    switcher.port_number = 0;
    switcher._active = true;
    switcher.open_wanted = true;
    switcher.update();
    EXPECT_EQ(probe.count("Can't start Analog Way"), 1);
    EXPECT_FALSE(switcher.open_wanted);
}
