// The serial port over a pseudo-terminal pair: the port's device path comes
// from its setting, the speed table and parity codes reach the device, the
// closed-port messages, waiting counts, whole reads, and writes that give up
// after a second.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/pty_pair.h"
#include "net/midi_fixture.h"
#include "net/serial.h"
#include "platform/serial_port.h"

namespace {

using midi_test::printed;

// Waits until the port sees n bytes waiting (the pty passes them on shortly).
INT32 wait_ready(c_serial& port, INT32 n)
{
    INT32 got = 0;
    for (int i = 0; i < 100 && (got = port.read_get_nb_ready()) < n; i++)
        usleep(5000);
    return got;
}

}  // namespace

TEST(SerialPort, DevicePathOfEachPort)
{
    char path[64];
    unsetenv("QVK_COM7");
    ASSERT_TRUE(serial_port::path_of(7, path, sizeof path));
    EXPECT_STREQ(path, "/dev/ttyS6");
    EXPECT_FALSE(serial_port::path_of(0, path, sizeof path));
    EXPECT_FALSE(serial_port::path_of(100, path, sizeof path));
    ASSERT_TRUE(serial_port::path_of(99, path, sizeof path));
    EXPECT_STREQ(path, "/dev/ttyS98");
    setenv("QVK_COM7", "/dev/some_adapter", 1);
    ASSERT_TRUE(serial_port::path_of(7, path, sizeof path));
    EXPECT_STREQ(path, "/dev/some_adapter");
    setenv("QVK_COM7", "", 1);
    ASSERT_TRUE(serial_port::path_of(7, path, sizeof path));
    EXPECT_STREQ(path, "/dev/ttyS6");
    unsetenv("QVK_COM7");
    char tiny[4];
    EXPECT_FALSE(serial_port::path_of(12, tiny, sizeof tiny));
}

TEST(SerialPort, OpensThePathSetForItsNumberAt19200)
{
    pty_pair pty(12);
    ASSERT_TRUE(pty.ok());
    c_serial port;
    EXPECT_EQ(port.speed_index, 8);
    EXPECT_EQ(port.wait_timeout, 50);
    std::string text = printed([&] { EXPECT_EQ(port.open(12, 0), 0); });
    EXPECT_TRUE(port.on);
    EXPECT_EQ(port.port_number, 12);
    EXPECT_EQ(std::string(port.device.c_str()), pty.slave());
    EXPECT_NE(text.find("serial " + pty.slave() + " is now ON"), std::string::npos) << text;
    EXPECT_EQ(serial_port::baud_of(port.fd), 19200u);
    termios t{};
    ASSERT_EQ(tcgetattr(port.fd, &t), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (CSTOPB | PARENB), 0u);
    text = printed([&] { port.close(); });
    EXPECT_NE(text.find("Serial Off"), std::string::npos) << text;
    EXPECT_FALSE(port.on);
    // A second close, and the close of a port never opened, say nothing.
    EXPECT_EQ(printed([&] { port.close(); }), "");
    c_serial never;
    EXPECT_EQ(printed([&] { never.close(); }), "");
}

TEST(SerialPort, SpeedTableAndParityCodesReachTheDevice)
{
    pty_pair pty(3);
    ASSERT_TRUE(pty.ok());
    struct speed_case {
        INT32 index;
        UINT32 baud;
    };
    // Standard codes and the ones only the free baud setting gives.
    const speed_case speeds[] = {{0, 110}, {6, 9600}, {7, 14400}, {9, 38400}, {10, 56000},
                                 {12, 115200}, {13, 128000}, {14, 256000}};
    for (const speed_case& c : speeds) {
        c_serial port;
        port.set_speed(c.index);
        ASSERT_EQ(port.open(3, 0), 0) << "speed index " << c.index;
        EXPECT_EQ(serial_port::baud_of(port.fd), c.baud) << "speed index " << c.index;
        port.close();
    }
    struct parity_case {
        INT32 code;
        tcflag_t flags;
    };
    const parity_case parities[] = {{0, 0},
                                    {1, PARENB | PARODD},
                                    {2, PARENB},
                                    {3, PARENB | PARODD | CMSPAR},
                                    {4, PARENB | CMSPAR}};
    for (const parity_case& c : parities) {
        c_serial port;
        ASSERT_EQ(port.open(3, c.code), 0) << "parity " << c.code;
        termios t{};
        ASSERT_EQ(tcgetattr(port.fd, &t), 0);
        // A pseudo-terminal keeps the odd and stick bits but drops the
        // parity enable itself.
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.flags & (PARODD | CMSPAR)) << "parity " << c.code;
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
        port.close();
    }
}

TEST(SerialPort, FailedOpensLeaveThePortClosed)
{
    pty_pair pty(4);
    ASSERT_TRUE(pty.ok());
    c_serial port;
    port.set_speed(15);
    std::string text = printed([&] { EXPECT_EQ(port.open(4, 0), -1); });
    EXPECT_NE(text.find("Unsupported speed"), std::string::npos) << text;
    EXPECT_FALSE(port.on);
    EXPECT_EQ(port.fd, -1);
    port.set_speed(-1);
    EXPECT_EQ(port.open(4, 0), -1);
    port.set_speed(8);
    EXPECT_EQ(port.open(4, 5), -1);  // no such parity code
    EXPECT_EQ(port.fd, -1);
    // Ports outside 1..99 do not exist.
    text = printed([&] { EXPECT_EQ(port.open(0, 0), -1); });
    EXPECT_NE(text.find("c_serial::open(), CreateFile failed : No such device"), std::string::npos) << text;
    setenv("QVK_COM5", "/nonexistent/serial_device", 1);
    text = printed([&] { EXPECT_EQ(port.open(5, 0), -1); });
    unsetenv("QVK_COM5");
    EXPECT_NE(text.find("c_serial::open(), CreateFile failed : No such file or directory"), std::string::npos)
        << text;
    EXPECT_FALSE(port.on);
    // A device that opens but is no serial line: its state can't be read,
    // whatever the speed asked.
    setenv("QVK_COM6", "/dev/null", 1);
    for (INT32 speed : {8, 15}) {
        port.set_speed(speed);
        text = printed([&] { EXPECT_EQ(port.open(6, 0), -1); });
        EXPECT_NE(text.find("c_serial::open(), GetCommState failed : Inappropriate ioctl for device"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("SetCommState"), std::string::npos) << text;
        EXPECT_EQ(text.find("Unsupported speed"), std::string::npos) << text;
        EXPECT_FALSE(port.on);
        EXPECT_EQ(port.fd, -1);
    }
    unsetenv("QVK_COM6");
}

TEST(SerialPort, ClosedPortRefusesReadsAndWrites)
{
    c_serial port;
    UINT8 buffer[4];
    std::string text = printed([&] { EXPECT_EQ(port.read(buffer, 4), -1); });
    EXPECT_NE(text.find("Serial : Trying to read when off"), std::string::npos) << text;
    text = printed([&] { EXPECT_EQ(port.write_low("ab", 2), -1); });
    EXPECT_NE(text.find("Serial : Trying to write when off"), std::string::npos) << text;
    EXPECT_EQ(port.read_get_nb_ready(), 0);
    EXPECT_EQ(port.read_get(), -1);
}

TEST(SerialPort, WaitingBytesAreReadWhole)
{
    pty_pair pty(6);
    ASSERT_TRUE(pty.ok());
    c_serial port;
    ASSERT_EQ(port.open(6, 0), 0);
    ASSERT_TRUE(pty.send({0x41, 0x00, 0xFF}));
    EXPECT_EQ(wait_ready(port, 3), 3);
    UINT8 buffer[8] = {};
    EXPECT_EQ(port.read(buffer, 3), 0);
    EXPECT_EQ(port.bytes_read, 3u);
    EXPECT_EQ(buffer[0], 0x41);
    EXPECT_EQ(buffer[1], 0x00);
    EXPECT_EQ(buffer[2], 0xFF);
    EXPECT_EQ(port.read_get_nb_ready(), 0);
    // Asking for more than came gives what came, without hanging.
    ASSERT_TRUE(pty.send({7}));
    EXPECT_EQ(wait_ready(port, 1), 1);
    EXPECT_EQ(port.read(buffer, 5), 0);
    EXPECT_EQ(port.bytes_read, 1u);
    EXPECT_EQ(buffer[0], 7);
    // A read in two steps: asked, then collected when the rest came.
    EXPECT_EQ(port.read_ask(buffer, 2), 0);
    EXPECT_TRUE(port.read_pending);
    EXPECT_EQ(port.read_get(), 0);
    EXPECT_TRUE(port.read_pending);
    ASSERT_TRUE(pty.send({9, 10}));
    for (int i = 0; i < 40 && port.read_pending; i++)
        port.read_get();
    EXPECT_FALSE(port.read_pending);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(buffer[1], 10);
}

TEST(SerialPort, WritesReachTheDeviceAndGiveUpAfterASecond)
{
    pty_pair pty(8);
    ASSERT_TRUE(pty.ok());
    c_serial port;
    ASSERT_EQ(port.open(8, 0), 0);
    ASSERT_EQ(port.write_low("S501N1\n", 7), 0);
    EXPECT_EQ(pty.received_text(), "S501N1\n");
    // Nobody reads the device side: the write gives up after a second.
    std::vector<UINT8> big(1 << 20, 'x');
    const auto t0 = std::chrono::steady_clock::now();
    std::string text;
    INT32 result = 0;
    text = printed([&] { result = port.write_low(big.data(), static_cast<UINT32>(big.size())); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(result, -1);
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 3.0);
    EXPECT_NE(text.find("c_serial::write_low(), write timed out"), std::string::npos) << text;
}
