// The hardware modules' serial ports as the network folder gives them
// (serial_plug), over pseudo-terminal pairs: the IRTouch module reads and
// decodes what its frame sends, at most a buffer per update, and hands the
// fingers to its blob module; a port that can't be opened is told once,
// then counted; the Kramer module writes its switch commands, one per update
// and inter_command_delay apart.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print_probe.h"
#include "bdd/hardware/hardware_modules.h"
#include "bdd/hardware/serial_link.h"
#include "bdd/point/bdd_blob.h"
#include "common/pty_pair.h"
#include "net/serial.h"
#include "object/object_model_fixture.h"

namespace {

using bytes = std::vector<uint8_t>;
using steady = std::chrono::steady_clock;

class SerialModules : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        clock_init();  // the program clock the switcher's delay is read on
        saved = bdd_serial_service;
        serial_plug();
    }
    void TearDown() override
    {
        bdd_serial_service = saved;
        object_model_test::TearDown();
    }
    bdd_serial_services saved;
};

// Waits (at most 5 s) until the port has n bytes waiting.
bool wait_waiting(c_serial* port, INT32 n)
{
    const auto t0 = steady::now();
    while (bdd_serial_service.waiting(port) != n) {
        if (steady::now() - t0 > std::chrono::seconds(5))
            return false;
        poll(nullptr, 0, 2);
    }
    return true;
}

bytes word(UINT16 position, UINT16 size)
{
    return {static_cast<uint8_t>(position), static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(size),
            static_cast<uint8_t>(size >> 8)};
}

}  // namespace

TEST_F(SerialModules, IrTouchReadsItsFrameAndHandsTheFingers)
{
    pty_pair pty(14);
    ASSERT_TRUE(pty.ok());
    auto* m = c_obj_ui::obj_new<c_bdd_ir_touch>(c_root::root);
    auto* r = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(r, nullptr);
    r->_name_symbo = "touches";
    m->transfer.target = "touches";
    m->_active = 1;
    m->open = true;
    m->com_port_nb = 14;
    m->max_touch = 7;
    m->verbose = true;
    m->update();
    ASSERT_NE(m->port, nullptr);

    // A frame of two fingers in two pieces.
    bytes frame = {0xAA, 0x02, 0x02};
    for (const bytes& w : {word(1024, 40), word(2048, 80), word(512, 20), word(3072, 60)})
        frame.insert(frame.end(), w.begin(), w.end());
    frame.push_back(0);
    ASSERT_TRUE(pty.send(bytes(frame.begin(), frame.begin() + 9)));
    ASSERT_TRUE(wait_waiting(m->port, 9));
    m->update();
    EXPECT_FALSE(m->present[0]);
    ASSERT_TRUE(pty.send(bytes(frame.begin() + 9, frame.end())));
    ASSERT_TRUE(wait_waiting(m->port, 11));
    m->update();
    EXPECT_TRUE(m->present[0]);
    EXPECT_TRUE(m->present[1]);
    r->update();
    ASSERT_EQ(r->get_blob_nb(), 2);
    EXPECT_EQ(r->get_blob(1)->id, 1);
    EXPECT_FLOAT_EQ(r->get_blob(1)->x, static_cast<FLOAT32>(2048.0 / 4095.0));

    // 1500 bytes waiting: 1024 this update, with the line, 476 the next.
    bytes ends;
    for (int i = 0; i < 375; ++i)
        ends.insert(ends.end(), {0x55, 0x00, 0x00, 0xAA});
    ASSERT_TRUE(pty.send(ends));
    ASSERT_TRUE(wait_waiting(m->port, 1500));
    {
        print_probe probe;
        m->update();
        EXPECT_TRUE(probe.has("c_bdd_ir_touch::update_low(), buffer too small when reading from COM port"));
        EXPECT_TRUE(probe.has("read 1500 bytes from com port"));
    }
    EXPECT_FALSE(m->present[0]) << "touch ends";
    EXPECT_EQ(bdd_serial_service.waiting(m->port), 476);
    {
        print_probe probe;
        m->update();
        EXPECT_TRUE(probe.has("read 476 bytes from com port"));
        EXPECT_FALSE(probe.has("buffer too small"));
    }
    EXPECT_EQ(m->pending, 0);

    // Clearing active keeps the port; clearing open closes it.
    m->_active = 0;
    m->update();
    EXPECT_NE(m->port, nullptr);
    m->_active = 1;
    m->open = false;
    {
        print_probe probe;
        m->update();
        EXPECT_TRUE(probe.has("Serial Off"));
    }
    EXPECT_EQ(m->port, nullptr);
    delete r;
    delete m;
}

// A port that does not open is tried once: not again at every update, but
// again once the port number changes or the open switch is cleared and set.
TEST_F(SerialModules, AFailedOpeningIsTriedAgainOnlyOnAChange)
{
    setenv("QVK_COM9", "/nonexistent/serial_modules_tty", 1);
    const struct {
        bool kramer;
        const char* line;
    } cases[] = {{false, "Can't start IRTouch on COM 9"}, {true, "Can't start serial for Kramer on COM9:"}};
    for (const auto& c : cases) {
        c_bdd* m = nullptr;
        if (c.kramer) {
            auto* k = c_obj_ui::obj_new<c_bdd_kramer_p2k>(c_root::root);
            k->com_port_nb = 9;
            k->open = true;
            m = k;
        } else {
            auto* i = c_obj_ui::obj_new<c_bdd_ir_touch>(c_root::root);
            i->com_port_nb = 9;
            i->open = true;
            m = i;
        }
        m->_active = 1;
        print_probe probe;
        for (int n = 0; n < 5; ++n)
            m->update();
        EXPECT_EQ(probe.count(c.line), 1) << c.line;
        EXPECT_EQ(probe.count("CreateFile failed"), 1) << c.line;
        c_print_repeat& rule = c.kramer ? static_cast<c_bdd_kramer_p2k*>(m)->open_failures
                                        : static_cast<c_bdd_ir_touch*>(m)->open_failures;
        INT32& port_nb = c.kramer ? static_cast<c_bdd_kramer_p2k*>(m)->com_port_nb
                                  : static_cast<c_bdd_ir_touch*>(m)->com_port_nb;
        bool& open = c.kramer ? static_cast<c_bdd_kramer_p2k*>(m)->open : static_cast<c_bdd_ir_touch*>(m)->open;
        EXPECT_EQ(rule.untold("open"), 0) << "not tried again: " << c.line;
        // Another port: tried (and counted, told within the second).
        port_nb = 10;
        m->update();
        m->update();
        EXPECT_EQ(rule.untold("open"), 1) << c.line;
        // The switch cleared and set: the first port is tried again.
        port_nb = 9;
        open = false;
        m->update();
        open = true;
        m->update();
        m->update();
        EXPECT_EQ(rule.untold("open"), 2) << c.line;
        delete m;
        EXPECT_TRUE(probe.has("(repeated 2 times)")) << "told when the module goes: " << c.line;
    }
    unsetenv("QVK_COM9");
}

TEST_F(SerialModules, KramerSwitchesItsOutputs)
{
    pty_pair pty(15);
    ASSERT_TRUE(pty.ok());
    auto* m = c_obj_ui::obj_new<c_bdd_kramer_p2k>(c_root::root);
    ASSERT_NE(m, nullptr);
    m->_active = 1;
    m->open = true;
    m->com_port_nb = 15;
    m->inter_command_delay = 0;
    // Opening: every output 1 to 6 is set once, one per update.
    for (int n = 0; n < 8; ++n)
        m->update();
    ASSERT_TRUE(m->opened);
    EXPECT_EQ(pty.received(), (bytes{0, 0x81, 0x80, 0, 0x82, 0x80, 0, 0x83, 0x80, 0, 0x84, 0x80, 0, 0x85, 0x80,
                                     0, 0x86, 0x80}));
    const struct {
        INT32 output, input;
        bytes sent;
    } cases[] = {
        {3, 5, {0, 0x83, 0x85}},
        {1, 16, {0, 0x81, 0x90}},
        {2, 0, {}},  // already 0
        {7, 4, {}},
        {16, 9, {}},
    };
    for (const auto& c : cases) {
        m->wanted[c.output - 1] = c.input;
        m->update();
        m->update();
        EXPECT_EQ(pty.received(), c.sent) << c.output;
    }
    // Another type sends nothing however the outputs differ.
    m->type = 1;
    m->wanted[3] = 12;
    m->update();
    EXPECT_TRUE(pty.received().empty());
    m->type = 0;
    m->update();
    EXPECT_EQ(pty.received(), (bytes{0, 0x84, 0x8C}));

    // Outputs 2 and 5 in one frame: 2 first, 5 a delay later.
    m->inter_command_delay = 0.2;
    m->wanted[1] = 3;
    m->wanted[4] = 4;
    bytes got;
    steady::time_point first, second;
    const auto t0 = steady::now();
    while (got.size() < 6 && steady::now() - t0 < std::chrono::seconds(10)) {
        m->update();
        pollfd p{pty.master(), POLLIN, 0};
        if (poll(&p, 1, 5) > 0) {
            uint8_t buffer[16];
            const ssize_t n = read(pty.master(), buffer, sizeof buffer);
            if (n > 0) {
                (got.size() < 3 ? first : second) = steady::now();
                got.insert(got.end(), buffer, buffer + n);
            }
        }
    }
    EXPECT_EQ(got, (bytes{0, 0x82, 0x83, 0, 0x85, 0x84}));
    EXPECT_GE(std::chrono::duration<double>(second - first).count(), 0.19);

    // Clearing open closes the port.
    m->open = false;
    print_probe probe;
    m->update();
    EXPECT_TRUE(probe.has("Serial Off"));
    EXPECT_EQ(m->port, nullptr);
    EXPECT_FALSE(m->opened);
    delete m;
}
