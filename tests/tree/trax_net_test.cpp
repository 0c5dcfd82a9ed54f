// The traxs' MIDI side: the controller bytes, the inactive output message
// and the object's channel, the controller reads and the kind of an
// auto-connected trax.
#include <gtest/gtest.h>

#include "net/midi_fixture.h"
#include "net/midi.h"
#include "net/midi_patch.h"
#include "tree/trax_net.h"
#include "object/root.h"
#include "tree/traxs.h"

using namespace midi_test;

namespace {

class TraxNet : public fixture {};

TEST_F(TraxNet, ControllerBytesAndTheInactiveOutput)
{
    struct row {
        INT32 channel, control;
        FLOAT32 value;
        UINT8 want[3];
    };
    const row rows[] = {{3, 10, 100.7f, {0xB2, 0x09, 0x64}}, {17, 1, 0, {0xB0, 0x00, 0x00}}, {16, 128, 127.9f, {0xBF, 0x7F, 0x7F}}};
    for (const row& r : rows) {
        UINT8 bytes[3] = {};
        EXPECT_FALSE(trax_midi_out(r.channel, r.control, r.value, bytes));
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(bytes[k], r.want[k]) << "channel " << r.channel << " byte " << k;
    }
    c_midi* midi = c_obj_ui::obj_new<c_midi>(c_root::root);
    ASSERT_NE(midi, nullptr);
    midi_objects[0] = midi;  // as the tracker start sets it
    // The object's output verbosity says the line, not the MIDI master switch;
    // the object's channel becomes the message's.
    g_midi.verbose.master = true;
    EXPECT_EQ(printed([] { trax_midi_out(3, 10, 1); }).find("OUT"), std::string::npos);
    g_midi.verbose.master = false;
    g_midi.verbose.low_out = true;
    const std::string text = printed([] { EXPECT_FALSE(trax_midi_out(3, 10, 100.7f)); });
    EXPECT_EQ(count_of(text, "OUT asked but inactive b2 9 64"), 1) << text;
    EXPECT_EQ(midi->out_channel, 2);
    EXPECT_FALSE(trax_midi_out(16, 10, 1));
    EXPECT_EQ(midi->out_channel, 15);
    g_midi.verbose.low_out = false;
    EXPECT_EQ(printed([] { trax_midi_out(3, 10, 1); }).find("OUT"), std::string::npos);
    midi_objects[0] = nullptr;
}

TEST_F(TraxNet, ReadsAndAutoConnectKind)
{
    trax_net_plug();
    ASSERT_NE(trax_midi_control_read, nullptr);
    midi_set_control(2, 5, 0.75f, 0, false, false);
    EXPECT_FLOAT_EQ(trax_midi_control_read(2, 5), midi_get_control_trax(2, 5));
    c_trax* trax = c_obj_ui::obj_new<c_trax>(c_root::root);
    ASSERT_NE(trax, nullptr);
    ASSERT_NE(midi_trax_kind_set, nullptr);
    midi_trax_kind_set(trax, 4, 33);
    EXPECT_EQ(trax->Fn, 92);
    EXPECT_EQ(trax->Channel, 4);
    EXPECT_EQ(trax->Control_id, 33);
    EXPECT_TRUE(trax->_active);
}

}  // namespace
