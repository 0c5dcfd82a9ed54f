// The DMX output over a pseudo-terminal pair: the set-up lines, the channel
// commands of the send pass, the one-byte triggers, the port's life, and the
// received records that land in the MIDI control table.
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "common/pty_pair.h"
#include "device/dmx.h"
#include "net/midi_store.h"
#include "net/net_settings.h"
#include "object/param.h"
#include "net/serial.h"
#include "object/object_model_fixture.h"

namespace {

constexpr int PORT = 21;
const char* const SETUP = "|\n&\n\\\nS501N1\nS502N1\nS503N1\nS504N1\n";

class Dmx : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        midi_store_reset();
        midi_send_to_net = false;
        ASSERT_TRUE(pty.ok());
        dmx = new c_dmx();
    }
    void TearDown() override
    {
        delete dmx;
        midi_store_reset();
        object_model_test::TearDown();
    }
    // Active, open on the pty and sending channels first..last; the set-up
    // lines and the first pass read off and given.
    std::string open_sending(INT32 first, INT32 last)
    {
        dmx->_active = true;
        dmx->com_port = PORT;
        dmx->open_wanted = true;
        dmx->send_on = true;
        dmx->control_begin = first;
        dmx->control_end = last;
        dmx->update();
        EXPECT_TRUE(dmx->port_open);
        return pty.received_text();
    }
    // One update with the bytes the device sends waiting first.
    void receive(const std::string& text)
    {
        ASSERT_TRUE(pty.send_text(text));
        for (int i = 0; i < 100 && dmx->serial->read_get_nb_ready() < static_cast<INT32>(text.size()); i++)
            usleep(2000);
        dmx->update();
    }
    pty_pair pty{PORT};
    c_dmx* dmx = nullptr;
};

}  // namespace

TEST_F(Dmx, FactoryAndTable)
{
    EXPECT_EQ(dmx->_params.nb, c_dmx::PARAM_NB);
    c_param* p = dmx->_params.get_param_by_name("dmx_481_512_dst_midi_control");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*static_cast<INT32*>(p->value), 1);
    EXPECT_EQ(dmx->control_begin, 1);
    EXPECT_EQ(dmx->control_end, 0);
    EXPECT_EQ(std::string(dmx->get_file_ext()), "dmx");
    ASSERT_NE(dmx->_params.get_param_by_name("out_32"), nullptr);
    EXPECT_EQ(dmx->_params.get_param_by_name("out_32")->value, &dmx->current[31]);
    EXPECT_EQ(dmx->_params.get_param_by_name("verbose_out")->value, &dmx->verbose_out);
}

TEST_F(Dmx, OpeningWritesTheSetUpLinesAndANewObjectSendsNothing)
{
    dmx->_active = true;
    dmx->com_port = PORT;
    dmx->open_wanted = true;
    dmx->send_on = true;
    dmx->update();
    EXPECT_TRUE(dmx->port_open);
    EXPECT_EQ(pty.received_text(), SETUP);
    dmx->current[4] = 1.0f;
    dmx->update();
    EXPECT_EQ(pty.received_text(), "");
}

TEST_F(Dmx, SendPassCommands)
{
    // The first pass sends every channel of the range (nothing sent yet).
    EXPECT_EQ(open_sending(1, 12), std::string(SETUP) + "s1v000s2v000s3v000s4v000s5v000s6v000s7v000s8v000s9v000s0v000s1v000s2v000");
    struct send_case {
        INT32 channel;
        FLOAT32 value;
        const char* bytes;
    };
    const send_case cases[] = {
        {1, 0.5f, "s1v128s2v000"}, {5, 1.0f, "s5v255"},  {12, 1.0f, "s2v255"},      {7, -0.5f, "s7v000"},
        {7, 0.999f, "s7v255"},     {2, 0.7f, ""},        {1, 1.0f, "s1v255s2v255"}, {3, 0.25f, "s3v064s4v000"},
        {5, 1.0f, ""},             {13, 1.0f, ""},
    };
    for (const send_case& c : cases) {
        dmx->current[c.channel - 1] = c.value;
        dmx->update();
        EXPECT_EQ(pty.received_text(), c.bytes) << "channel " << c.channel << " at " << c.value;
    }
    // Every channel of the range in every pass.
    dmx->send_always = true;
    dmx->control_begin = 4;
    dmx->control_end = 6;
    dmx->update();
    EXPECT_EQ(pty.received_text(), "s5v255s6v000");
    dmx->update();
    EXPECT_EQ(pty.received_text(), "s5v255s6v000");
}

TEST_F(Dmx, SendPassKeepsToTheChannels)
{
    open_sending(0, 600);
    dmx->control_begin = -5;
    dmx->send_always = true;
    dmx->update();
    // 512 commands: the two pairs give four, every other channel one.
    const std::string bytes = pty.received_text();
    EXPECT_EQ(bytes.size(), 512u * 6u);
    EXPECT_EQ(bytes.substr(0, 12), "s1v000s2v000");
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "s2v000");
    dmx->control_begin = 9;
    dmx->control_end = 8;
    dmx->update();
    EXPECT_EQ(pty.received_text(), "");
}

TEST_F(Dmx, TriggersSendOneByteOnce)
{
    open_sending(1, 0);
    dmx->trig_loop = true;
    dmx->update();
    EXPECT_EQ(pty.received_text(), "\\");
    EXPECT_FALSE(dmx->trig_loop);
    dmx->trig_sync_ext = true;
    dmx->update();
    EXPECT_EQ(pty.received_text(), "]");
    EXPECT_FALSE(dmx->trig_sync_ext);
    dmx->update();
    EXPECT_EQ(pty.received_text(), "");
}

TEST_F(Dmx, PortLife)
{
    // No port: open goes off in the same update, nothing is written.
    dmx->_active = true;
    dmx->com_port = 0;
    dmx->open_wanted = true;
    dmx->update();
    EXPECT_FALSE(dmx->open_wanted);
    EXPECT_FALSE(dmx->port_open);
    EXPECT_EQ(pty.received_text(), "");
    // A port that does not open: the same.
    setenv("QVK_COM22", "/nonexistent/dmx", 1);
    dmx->com_port = 22;
    dmx->open_wanted = true;
    dmx->update();
    unsetenv("QVK_COM22");
    EXPECT_FALSE(dmx->open_wanted);
    EXPECT_FALSE(dmx->port_open);
    // Inactive: nothing happens.
    dmx->_active = false;
    dmx->com_port = PORT;
    dmx->open_wanted = true;
    dmx->update();
    EXPECT_FALSE(dmx->port_open);
    EXPECT_EQ(pty.received_text(), "");
    // Open, then closed when open goes off, then opened again.
    dmx->_active = true;
    dmx->update();
    EXPECT_TRUE(dmx->port_open);
    EXPECT_EQ(pty.received_text(), SETUP);
    print_probe probe;
    dmx->open_wanted = false;
    dmx->update();
    EXPECT_FALSE(dmx->port_open);
    EXPECT_EQ(probe.count("Serial Off"), 1);
    dmx->open_wanted = true;
    dmx->update();
    EXPECT_TRUE(dmx->port_open);
    EXPECT_EQ(pty.received_text(), SETUP);
}

TEST_F(Dmx, ReceivedRecordsSetMidiControls)
{
    open_sending(1, 0);
    dmx->receive_on = true;
    dmx->dst_channel[0] = 16;  // channel 16 reads the live table
    dmx->dst_control[0] = 1;
    receive("N5:abc*N6:10*");
    EXPECT_FLOAT_EQ(midi_get_control(16, 5), 0.0f);
    EXPECT_FLOAT_EQ(midi_get_control(16, 6), 10.0f * 0.003921569f);
    receive("N7:20");
    EXPECT_FLOAT_EQ(midi_get_control(16, 7), 0.0f);
    // The next block goes to its own destination.
    dmx->dst_channel[1] = 16;
    dmx->dst_control[1] = 100;
    receive("N33:255*N34:-4*");
    EXPECT_FLOAT_EQ(midi_get_control(16, 100), 1.0f);
    EXPECT_FLOAT_EQ(midi_get_control(16, 101), 0.0f);
    // Slots outside 1..512 are skipped with a line; the next record counts.
    print_probe probe;
    receive("N600:9*N0:9*N-3:9*N8:255*");
    EXPECT_EQ(probe.count("outside 1..512, skipped"), 3);
    EXPECT_FLOAT_EQ(midi_get_control(16, 8), 1.0f);
    // On channel 1, control 3 with a value clamped to 255.
    dmx->dst_channel[0] = 1;
    receive("N3:300*");
    midi_apply_interpolation(0.0f);
    EXPECT_FLOAT_EQ(midi_get_control(1, 3), 1.0f);
}
