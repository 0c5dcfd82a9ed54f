// The control surface of a MIDI object with the 64 slices made, its output
// read from the MIDI test back-end's captured words and messages: slice
// follow, V-Pot rings, motor faders and touch, button lights, the display
// lines; and the input mapping of an MCU and a BCF2000 through the port's
// decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/print_probe.h"
#include "device/slice.h"
#include "net/midi.h"
#include "net/midi_fixture.h"
#include "net/midi_store.h"
#include "net/net_settings.h"
#include "object/root.h"
#include "platform/midi_device.h"

using namespace midi_test;

namespace {

UINT32 word(UINT32 status, UINT32 data1, UINT32 data2)
{
    return status | data1 << 8 | data2 << 16;
}

FLOAT32 live(INT32 channel, INT32 control)
{
    return *midi_value_address(&midi_store_live, channel, control);
}

class Mackie : public fixture {
protected:
    void SetUp() override
    {
        fixture::SetUp();
        midi_device::test_backend_on(1, 1);
        printed([] { slices_create(); });
        midi = c_obj_ui::obj_new<c_midi>(c_root::root);
        ASSERT_NE(midi, nullptr);
        midi->_active = 1;
        printed([&] { midi->open_out(0); });
        ASSERT_TRUE(midi->out_open);
        surface().controller = c_mackie::MCU_By_Mackie;
        // Long after the last change: the faders may move.
        clock_at_ms(10000);
        surface().last_change_time = -10.0;
        midi_device::test_sent_clear();
    }
    void TearDown() override
    {
        delete midi;
        printed([] { slices_destroy(); });
        midi_device::test_backend_off();
        fixture::TearDown();
    }
    c_mackie& surface() { return midi->mackie; }
    // One surface frame at program time ms; the short words it sent.
    std::vector<UINT32> frame(INT32 ms = 10000)
    {
        midi_device::test_sent_clear();
        clock_at_ms(ms);
        printed([&] { surface().update(); });
        return midi_device::test_sent_words(0);
    }
    // The words of a frame with this status and first data byte.
    std::vector<UINT32> frame_words(UINT32 status, INT32 data1_first, INT32 data1_last, INT32 ms = 10000)
    {
        std::vector<UINT32> out;
        for (UINT32 w : frame(ms)) {
            const INT32 d1 = static_cast<INT32>((w >> 8) & 0xFF);
            if ((w & 0xFF) == status && d1 >= data1_first && d1 <= data1_last)
                out.push_back(w);
        }
        return out;
    }
    std::string input(UINT32 status, UINT32 data1, UINT32 data2, INT32 date = 100)
    {
        return printed([&] { midi->on_message(word(status, data1, data2), date); });
    }
    c_midi* midi = nullptr;
};

}  // namespace

TEST_F(Mackie, SliceFollowsTheControlOffset)
{
    struct offset_case {
        INT32 offset, want_offset, want_slice;
    };
    const offset_case cases[] = {{600, 504, 63}, {-8, 0, 0}, {16, 16, 2}, {23, 23, 2}, {504, 504, 63}};
    for (const offset_case& c : cases) {
        surface().control_offset = c.offset;
        frame();
        EXPECT_EQ(surface().control_offset.load(), c.want_offset) << c.offset;
        EXPECT_EQ(surface().slice_index, c.want_slice) << c.offset;
        EXPECT_EQ(surface().strip_offset(), 8 * c.want_slice) << c.offset;
    }
    // Rows move only inside the first 128 controls.
    surface().control_offset = 64;
    surface().ask_slice_next_row();
    EXPECT_EQ(surface().control_offset.load(), 64);
    surface().control_offset = 40;
    surface().ask_slice_prev_row();
    EXPECT_EQ(surface().control_offset.load(), 40);
    surface().ask_slice_next_row();
    EXPECT_EQ(surface().control_offset.load(), 104);
}

TEST_F(Mackie, VPotRings)
{
    struct ring_case {
        FLOAT32 v;
        UINT32 ring;
    };
    const ring_case cases[] = {{0.15f, 2}, {0.999f, 10}, {1.0f, 11}, {1.05f, 0x4B}, {-0.1f, 0x41}, {0.0f, 1}};
    // The first frame sends every ring (0 gives 1).
    EXPECT_EQ(frame_words(0xB0, 0x30, 0x30), std::vector<UINT32>{word(0xB0, 0x30, 1)});
    for (const ring_case& c : cases) {
        *midi_value_address(&midi_store_live, 2, 1) = c.v;
        EXPECT_EQ(frame_words(0xB0, 0x30, 0x37), std::vector<UINT32>{word(0xB0, 0x30, c.ring)}) << "v = " << c.v;
    }
    // A still value sends nothing again.
    EXPECT_EQ(frame_words(0xB0, 0x30, 0x37), std::vector<UINT32>{});
}

TEST_F(Mackie, SegmentDisplayShowsBankTimeAndTypedBank)
{
    // Positions 1..10 go to controllers 0x49 down to 0x40 as c & 0x3F, then
    // the two assignment blanks; a field too narrow for its number says so.
    struct segment_case {
        INT32 bank, typed;
        FLOAT32 duration;
        const char* chars;
        bool too_big;
    };
    const segment_case cases[] = {
        {3, 42, 0.0f, "003-___042", false},       // no take: the chase, at t = 50
        {7, 0, 125.0f, "0070205000", false},      // 2 min 5 s
        {12, 999, 5999.0f, "0129959999", false},  // 99 min 59 s
        {0, 5, 60000.0f, "0000000005", true},     // 1000 min: two digits too many
    };
    const INT32 bank_before = g_midi.bank_current;
    const INT32 typed_before = g_midi.typed_bank;
    for (const segment_case& c : cases) {
        SCOPED_TRACE(c.chars);
        g_midi.bank_current = c.bank;
        g_midi.typed_bank = c.typed;
        c_midi_data* take = midi_bank_record(c.bank);
        ASSERT_NE(take, nullptr);
        const FLOAT32 duration_before = take->duration;
        take->duration = c.duration;
        surface().reset_state();
        surface().controller = c_mackie::MCU_By_Mackie;
        midi_device::test_sent_clear();
        clock_at_ms(10000);
        const std::string text = printed([&] { surface().update(); });
        take->duration = duration_before;
        std::vector<UINT32> want;
        for (INT32 i = 1; i <= 10; i++)
            want.push_back(word(0xB0, static_cast<UINT32>(0x4A - i), static_cast<UINT32>(c.chars[i - 1] & 0x3F)));
        want.push_back(word(0xB0, 0x4A, 0x20));
        want.push_back(word(0xB0, 0x4B, 0x20));
        std::vector<UINT32> got;
        for (UINT32 w : midi_device::test_sent_words(0)) {
            const UINT32 d1 = (w >> 8) & 0xFF;
            if ((w & 0xFF) == 0xB0 && d1 >= 0x40 && d1 <= 0x4B)
                got.push_back(w);
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(text.find("number too big in strnum::make()") != std::string::npos, c.too_big) << text;
    }
    g_midi.bank_current = bank_before;
    g_midi.typed_bank = typed_before;
}

TEST_F(Mackie, StillValuesSendNothing)
{
    frame();
    EXPECT_EQ(frame(), std::vector<UINT32>{});
    EXPECT_TRUE(midi_device::test_sent_long(0).empty());
}

TEST_F(Mackie, TouchedFaderNeverMovesAndFollowsAfterRelease)
{
    frame();
    surface().set_fader_touch(1, true);
    frame();
    EXPECT_TRUE(surface().fader_contact[0]);
    *midi_value_address(&midi_store_live, 1, 1) = 0.5f;
    for (INT32 ms = 10000; ms <= 11000; ms += 250)
        EXPECT_EQ(frame_words(0xE0, 0, 0x7F, ms), std::vector<UINT32>{}) << ms;
    clock_at_ms(12000);
    surface().set_fader_touch(1, false);
    EXPECT_EQ(frame_words(0xE0, 0, 0x7F, 12000), std::vector<UINT32>{});
    EXPECT_FALSE(surface().fader_contact[0]);
    EXPECT_EQ(frame_words(0xE0, 0, 0x7F, 12150), std::vector<UINT32>{});
    // trunc(0.5 x 16383) = 8191: low 7 bits, then the high ones.
    EXPECT_EQ(frame_words(0xE0, 0, 0x7F, 12250), std::vector<UINT32>{word(0xE0, 0x7F, 0x3F)});
    // The master fader from channel 16, control 63.
    *midi_value_address(&midi_store_live, 16, 63) = 1.0f;
    EXPECT_EQ(frame_words(0xE8, 0, 0x7F, 12300), std::vector<UINT32>{word(0xE8, 0x7F, 0x7F)});
}

TEST_F(Mackie, ButtonLights)
{
    // An exclusive row lights only the selected button, 3.7 counting as 3.
    slice_get(0)->but_exclusive[0] = true;
    *midi_value_address(&midi_store_live, 3, 1) = 3.7f;
    std::vector<UINT32> row;
    for (UINT32 w : frame_words(0x90, 0, 7))
        if (((w >> 16) & 0xFF) != 0)
            row.push_back(w);
    EXPECT_EQ(row, std::vector<UINT32>{word(0x90, 2, 127)});
    // A per-button row (b): each non-zero control lights its button.
    *midi_value_address(&midi_store_live, 4, 5) = 1.0f;
    EXPECT_EQ(frame_words(0x90, 8, 15), std::vector<UINT32>{word(0x90, 12, 127)});
    // A global row works on controls 1..8 whatever the slice.
    g_midi.but_global[2] = true;
    surface().control_offset = 80;
    frame();
    *midi_value_address(&midi_store_live, 5, 2) = 1.0f;
    EXPECT_EQ(frame_words(0x90, 16, 23), std::vector<UINT32>{word(0x90, 17, 127)});
}

TEST_F(Mackie, DisplayLines)
{
    midi_device::test_sent_clear();
    surface().send_lcd_line(false, "Hi");
    const std::vector<UINT8> hi = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 'H', 'i', 0xF7};
    ASSERT_EQ(midi_device::test_sent_long(0).size(), 1u);
    EXPECT_EQ(midi_device::test_sent_long(0)[0], hi);
    surface().send_lcd_line(true, "");
    EXPECT_EQ(midi_device::test_sent_long(0).size(), 1u) << "an empty text sends nothing";

    // A six-character label line gives a six-character bottom line.
    slice_get(1)->vpot_info.set("ABCDEF");
    slice_get(1)->name.set("Lights");
    surface().mess.set("Show");
    midi_device::test_sent_clear();
    surface().control_offset = 8;
    frame();
    const auto messages = midi_device::test_sent_long(0);
    ASSERT_EQ(messages.size(), 2u);
    std::string top(messages[0].begin() + 7, messages[0].end() - 1);
    EXPECT_EQ(messages[0][6], 0x00);
    EXPECT_EQ(top, "Show  Lights" + std::string(43, ' '));
    const std::vector<UINT8> bottom = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x38, 'A', 'B', 'C', 'D', 'E', 'F', 0xF7};
    EXPECT_EQ(messages[1], bottom);

    // Without labels: the control numbers, "b" with V-Pot shift.
    midi_device::test_sent_clear();
    surface().vpot_shift = true;
    surface().control_offset = 16;
    frame();
    const auto lines = midi_device::test_sent_long(0);
    ASSERT_FALSE(lines.empty());
    std::string strip(lines.back().begin() + 7, lines.back().end() - 1);
    EXPECT_EQ(strip, " 17 b   18 b   19 b   20 b   21 b   22 b   23 b   24 b ");
    // The right text ends at column 55.
    midi_device::test_sent_clear();
    surface().set_right_text("bank 7");
    const auto right = midi_device::test_sent_long(0);
    ASSERT_EQ(right.size(), 1u);
    std::string line(right[0].begin() + 7, right[0].end() - 1);
    EXPECT_EQ(line.size(), 55u);
    EXPECT_EQ(line.substr(49), "bank 7");
}

TEST_F(Mackie, McuSliceSelectionAndButtons)
{
    input(0x90, 75, 127);
    EXPECT_EQ(surface().slice_offset.load(), 128);
    input(0x90, 54, 127);
    frame();
    EXPECT_EQ(surface().control_offset.load(), 128);
    EXPECT_EQ(surface().slice_index, 16);
    EXPECT_EQ(live(16, 54 - 39), 1.0f) << "the channel-16 control is still set";
    input(0x90, 54, 0);
    EXPECT_EQ(live(16, 54 - 39), 0.0f);
    input(0x90, 69, 127);
    frame();
    EXPECT_EQ(surface().control_offset.load(), 248);
    EXPECT_EQ(surface().slice_index, 31);

    // Slice 2, row a exclusive: button 3 stores 3 in control 8k+1.
    surface().set_slice_offset(0);
    surface().control_offset = 16;
    frame();
    slice_get(2)->but_exclusive[0] = true;
    input(0x90, 2, 127);
    EXPECT_EQ(live(3, 17), 3.0f);
    // Row b per button: each press toggles, a release does nothing.
    input(0x90, 8 + 4, 127);
    EXPECT_EQ(live(4, 21), 1.0f);
    input(0x90, 8 + 4, 0);
    EXPECT_EQ(live(4, 21), 1.0f);
    midi_apply_interpolation(0.0f);
    input(0x90, 8 + 4, 127);
    EXPECT_EQ(live(4, 21), 0.0f);
}

TEST_F(Mackie, McuVPotsFadersAndJogWheel)
{
    // Two presses within the double-press window set the V-Pot's control to 0.
    *midi_value_address(&midi_store_live, 2, 1) = 0.7f;
    midi_apply_interpolation(0.0f);
    clock_at_ms(20000);
    input(0x90, 32, 127);
    EXPECT_FLOAT_EQ(live(2, 1), 0.7f);
    // Held: fine steps (4 x 0.125 / 128).
    input(0xB0, 16, 4);
    EXPECT_FLOAT_EQ(live(2, 1), 0.7f + 0.5f / 128.0f);
    input(0x90, 32, 0);
    midi_apply_interpolation(0.0f);
    input(0xB0, 16, 0x44);
    EXPECT_FLOAT_EQ(live(2, 1), 0.7f + 0.5f / 128.0f - 4.0f / 128.0f);
    clock_at_ms(20300);
    input(0x90, 32, 127);
    EXPECT_EQ(live(2, 1), 0.0f);
    // Presses further apart do not.
    *midi_value_address(&midi_store_live, 2, 1) = 0.7f;
    clock_at_ms(21000);
    input(0x90, 32, 127);
    EXPECT_FLOAT_EQ(live(2, 1), 0.7f);

    // Pitch bends: faders and the master fader, not clamped.
    input(0xE0, 0x7F, 0x7F);
    EXPECT_NEAR(live(1, 1), 1.00092, 1e-5);
    input(0xE3, 0, 0);
    EXPECT_EQ(live(1, 4), 0.0f);
    input(0xE8, 0, 0x40);
    EXPECT_NEAR(live(16, 63), 8192 * 6.109482e-5, 1e-6);

    // The jog wheel moves the requested bank only.
    *midi_value_address(&midi_store_live, 16, 63) = 0.25f;
    g_midi.bank_cur = 998;
    input(0xB0, 60, 0x01);
    input(0xB0, 60, 0x01);
    EXPECT_EQ(g_midi.bank_cur, 0);
    input(0xB0, 60, 0x41);
    EXPECT_EQ(g_midi.bank_cur, 999);
    EXPECT_EQ(live(16, 63), 0.25f);
    // Other channels' control changes are ignored.
    input(0xB1, 16, 4);
    EXPECT_EQ(g_midi.bank_cur, 999);
}

// With the MIDI read through the neats, a V-Pot steps from the value that
// read gives (the neat sensor of channel 2), not from the MIDI table's.
TEST_F(Mackie, McuVPotStepsFromTheTraxRead)
{
    *midi_value_address(&midi_store_live, 2, 1) = 0.7f;
    midi_apply_interpolation(0.0f);
    const bool neat_was = midi_done_with_neat;
    FLOAT32 (*const hook_was)(INT32, INT32) = midi_neat_value;
    midi_done_with_neat = true;
    midi_neat_value = [](INT32 device, INT32 n) { return device == 1 && n == 1 ? 0.25f : 0.0f; };
    clock_at_ms(30000);
    input(0xB0, 16, 4);
    const FLOAT32 stepped = live(2, 1);
    midi_done_with_neat = neat_was;
    midi_neat_value = hook_was;
    EXPECT_FLOAT_EQ(stepped, 0.25f + 4.0f / 128.0f);
}

TEST_F(Mackie, McuGlobalButtonsWithAndWithoutMaster)
{
    print_probe probe;
    input(0x90, 41, 127);
    EXPECT_EQ(live(16, 2), 1.0f);
    EXPECT_EQ(probe.count("Unused Mackie control 1"), 1);
    // Navigation.
    input(0x90, 40, 127);
    EXPECT_TRUE(surface().vpot_shift.load());
    input(0x90, 99, 127);
    EXPECT_EQ(surface().control_offset.load(), 8);
    // Master: digits go to the port, which types the bank number.
    surface().master = true;
    input(0x90, 73, 127);
    EXPECT_EQ(surface().pending_digit.load(), 6);
    printed([&] { midi->update(); });
    EXPECT_EQ(g_midi.typed_bank, 6);
    EXPECT_EQ(surface().pending_digit.load(), -1);
    input(0x90, 71, 127);
    printed([&] { midi->update(); });
    EXPECT_EQ(g_midi.typed_bank, 61);
    input(0x90, 90, 127);
    EXPECT_EQ(g_midi.bank_cur, 61);
    // A master note that has no action prints both lines.
    input(0x90, 42, 127);
    EXPECT_EQ(probe.count("Unused Mackie control 2 (master)"), 1);
    EXPECT_EQ(probe.count("Unused Mackie control 2"), 2);
    input(0x90, 49, 127);
    EXPECT_TRUE(g_midi.bank_load_trig);
}

TEST_F(Mackie, Bcf2000InputAndOutput)
{
    surface().controller = c_mackie::BCF2000_by_Behringer;
    // A press then a release leaves the control as before.
    *midi_value_address(&midi_store_live, 3, 2) = 0.0f;
    input(0xB2, 2, 127);
    EXPECT_EQ(live(3, 2), 1.0f);
    midi_apply_interpolation(0.0f);
    input(0xB2, 2, 0);
    EXPECT_EQ(live(3, 2), 0.0f);
    // Button shift: channel 3 works on channel 5.
    input(0xBF, 3, 127);
    EXPECT_EQ(live(16, 3), 127 * 0.007874016f);
    frame();
    EXPECT_TRUE(surface().but_shift_on.load());
    input(0xB2, 4, 127);
    EXPECT_EQ(live(5, 4), 1.0f);
    EXPECT_EQ(live(3, 4), 0.0f);
    // An encoder push zeroes its V-Pot.
    *midi_value_address(&midi_store_live, 2, 6) = 0.5f;
    input(0xB4, 6, 127);
    EXPECT_EQ(live(2, 6), 0.0f);
    // Faders go out as NRPN on channel 1 (once the shift change is 0.2 s old).
    *midi_value_address(&midi_store_live, 1, 1) = 1.0f;
    frame(10500);
    *midi_value_address(&midi_store_live, 1, 1) = 0.5f;
    EXPECT_EQ(frame_words(0xB0, 0, 127, 10600), (std::vector<UINT32>{word(0xB0, 99, 0), word(0xB0, 98, 1),
                                                                word(0xB0, 6, 0x3F), word(0xB0, 38, 0x7F)}));
    // Other channels go on to the regular path.
    input(0xB6, 9, 127);
    EXPECT_EQ(live(7, 10), 1.0f);
}
