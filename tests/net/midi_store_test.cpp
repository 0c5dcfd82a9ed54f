// The MIDI value store: the value road (range errors, clamped reads, patch
// following, event and touched pairs, the network echo), the copies and the
// per-frame crossfade.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "net/midi_fixture.h"
#include "net/midi_patch.h"
#include "net/net.h"

using namespace midi_test;

namespace {

// Checks the global value stores cell by cell: writes go through midi_set_control into the live
// store and along its patches, the crossfade blends live and current bank into the output store,
// and reads come back from one or the other by channel. Cases fill the stores through
// midi_value_address, which bypasses patches, events and echo, so each expected value has one
// possible source. The stores, the banks and g_midi are shared globals, so a case sets the flags
// it depends on before the call it checks.
class MidiStore : public fixture {};

// Reads four bytes, highest first: 00 00 80 00 gives 0x8000. The caller keeps at + 3 inside the
// buffer.
UINT32 word_at(const std::vector<UINT8>& d, size_t at)
{
    return (UINT32)d[at] << 24 | (UINT32)d[at + 1] << 16 | (UINT32)d[at + 2] << 8 | d[at + 3];
}

}  // namespace

TEST_F(MidiStore, ChannelAndControlOutOfRange)
{
    struct bad_case {
        INT32 channel, control;
        const char* line;
    };
    // Each case is one step outside a limit: channels run from 1 to 16 and controls from 1 to 512.
    const bad_case cases[] = {
        {0, 5, "MIDI CHANNEL 0 impossible, skipping"},
        {17, 1, "MIDI CHANNEL 17 impossible, skipping"},
        {3, 513, "MIDI ( CHANNEL 3 ) CONTROL 513 impossible, skipping"},
        {3, 0, "MIDI ( CHANNEL 3 ) CONTROL 0 impossible, skipping"},
    };
    for (const bad_case& c : cases) {
        // Starts as true so that the false checked below can only come from the call.
        bool result = true;
        const std::string text = printed([&] { result = midi_set_control(c.channel, c.control, 0.5f, 0, true, true); });
        EXPECT_FALSE(result) << c.line;
        EXPECT_EQ(count_of(text, c.line), 1) << text;
    }
    for (INT32 channel = 1; channel <= 16; channel++)
        for (INT32 control = 1; control <= 512; control++)
            ASSERT_EQ(*midi_value_address(&midi_store_live, channel, control), 0.0f);
    EXPECT_EQ(g_midi.event_channel, 0) << "a refused write is no event";
}

TEST_F(MidiStore, ReadsAreClampedAndChannel16IsLive)
{
    *midi_value_address(&midi_store_out, 1, 1) = 0.25f;
    *midi_value_address(&midi_store_live, 1, 1) = 0.75f;
    *midi_value_address(&midi_store_live, 16, 512) = 0.5f;
    *midi_value_address(&midi_store_out, 16, 512) = 0.125f;
    // Channel 0, control 0 clamps to 1, 1. The live store holds 0.75 there, so 0.25 can only be
    // the output store's.
    EXPECT_EQ(midi_get_control(0, 0), 0.25f) << "channels 1..15 read the output store";
    EXPECT_EQ(midi_get_control(-4, -9), 0.25f);
    // Clamps to channel 16, control 512, where the output store holds 0.125 to tell the two stores
    // apart.
    EXPECT_EQ(midi_get_control(99, 9999), 0.5f) << "channel 16 reads the live store";
    EXPECT_EQ(midi_get_control_trax(99, 9999), 0.5f);
    FLOAT32 out[3] = {9, 9, 9};
    // Asks for controls 0, 1 and 2. Each is clamped by itself, so the first two both read control
    // 1 and the third reads control 2, which is still 0. The 9s show that all three entries are
    // written.
    midi_get_controls(0, 0, 3, out);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], 0.25f) << "control 0 clamps to 1 too";
    EXPECT_EQ(out[2], 0.0f);
}

TEST_F(MidiStore, NeatReadsStandInForTheTraxsWhenAsked)
{
    *midi_value_address(&midi_store_out, 1, 4) = 0.5f;
    midi_done_with_neat = true;
    // The output store's 0.5 is not used as a fallback while the flag is on.
    EXPECT_EQ(midi_get_control_trax(1, 4), 0.0f) << "no neat device: 0";
    // The device is the channel less one: channel 2, control 7 asks device 1 and gives 1 * 100 + 7
    // = 107. Channel 3 gives 0 although this function would return 207, so it is not asked.
    midi_neat_value = [](INT32 device, INT32 n) { return static_cast<FLOAT32>(device * 100 + n); };
    EXPECT_EQ(midi_get_control_trax(1, 4), 4.0f);
    EXPECT_EQ(midi_get_control_trax(2, 7), 107.0f);
    EXPECT_EQ(midi_get_control_trax(3, 7), 0.0f);
    midi_done_with_neat = false;
    // The flag alone decides: the function is still set here, yet the store is read again.
    EXPECT_EQ(midi_get_control_trax(1, 4), 0.5f);
    midi_neat_value = nullptr;
}

TEST_F(MidiStore, PatchesAreFollowedOneStepBothWays)
{
    midi_patch_add(midi_store_live.patch_list, 1, 10, 2, 20);
    midi_patch_add(midi_store_live.patch_list, 1, 10, 3, 30);
    // 2/20 is the second end of the first patch, so the write travels back to 1/10. It stops
    // there, though 1/10 also leads to 3/30.
    EXPECT_TRUE(midi_set_control(2, 20, 0.7f, 0, true, true));
    EXPECT_EQ(*midi_value_address(&midi_store_live, 2, 20), 0.7f);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 10), 0.7f);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 3, 30), 0.0f) << "a patched value is not followed again";
    // From the shared end, both patches are one step away and both far ends change.
    EXPECT_TRUE(midi_set_control(1, 10, 0.2f, 0, true, true));
    EXPECT_EQ(*midi_value_address(&midi_store_live, 2, 20), 0.2f);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 3, 30), 0.2f);
    // The global list acts after the live one.
    midi_patch_add(midi_patches_global, 4, 1, 5, 2);
    // Neither recording nor sending is allowed here, and the patch is followed all the same.
    EXPECT_TRUE(midi_set_control(5, 2, 0.9f, 0, false, false));
    EXPECT_EQ(*midi_value_address(&midi_store_live, 4, 1), 0.9f);
}

TEST_F(MidiStore, EventAndTouchedPairs)
{
    EXPECT_TRUE(midi_set_control(4, 8, 1, 0, true, true));
    EXPECT_EQ(g_midi.event_channel, 4);
    EXPECT_EQ(g_midi.event_control, 8);
    EXPECT_EQ(g_midi.touched_channel, 4);
    EXPECT_EQ(g_midi.touched_control, 8);
    EXPECT_TRUE(midi_set_control(16, 63, 1, 0, true, true));
    EXPECT_EQ(g_midi.event_channel, 16);
    EXPECT_EQ(g_midi.event_control, 63);
    EXPECT_EQ(g_midi.touched_channel, 4) << "channel 16 never moves the touched pair";
    EXPECT_EQ(g_midi.touched_control, 8);
    // An armed auto connect acts on channel 16 too, and is disarmed.
    g_midi.auto_connect_armed = true;
    // Arming is for one write: it stores that write's channel and control, clears the armed flag
    // and leaves the connection pending.
    EXPECT_TRUE(midi_set_control(16, 2, 1, 0, true, true));
    EXPECT_FALSE(g_midi.auto_connect_armed);
    EXPECT_TRUE(g_midi.auto_connect_pending);
    EXPECT_EQ(g_midi.auto_connect_channel, 16);
    EXPECT_EQ(g_midi.auto_connect_control, 2);
}

TEST_F(MidiStore, CrossfadeFactorsOneAndZero)
{
    // The live values depend on the control, the bank's on the channel, and the output starts at
    // -1, so a wrong source or an untouched cell shows at once.
    g_midi.bank_current = 7;
    for (INT32 channel = 1; channel <= 16; channel++) {
        for (INT32 control = 1; control <= 512; control++) {
            *midi_value_address(&midi_store_live, channel, control) = static_cast<FLOAT32>(control) * 0.001f;
            *midi_value_address(&midi_banks[7], channel, control) = static_cast<FLOAT32>(channel);
            *midi_value_address(&midi_store_out, channel, control) = -1.0f;
        }
    }
    midi_patch_add(midi_store_live.patch_list, 1, 2, 3, 4);
    midi_apply_interpolation(1.0f);
    for (INT32 channel = 1; channel <= 15; channel++)
        for (INT32 control = 1; control <= 512; control++)
            ASSERT_EQ(*midi_value_address(&midi_store_out, channel, control), static_cast<FLOAT32>(channel))
                << channel << "/" << control;
    for (INT32 control = 1; control <= 512; control++)
        ASSERT_EQ(*midi_value_address(&midi_store_out, 16, control), -1.0f) << "channel 16 keeps what it held";
    EXPECT_EQ(midi_get_control(16, 5), *midi_value_address(&midi_store_live, 16, 5)) << "channel 16 is read live";
    ASSERT_EQ(midi_store_out.patch_list.patches.size(), 1u) << "the output store takes the live patches";

    // Emptied so that a copy made by the next call would be seen.
    midi_store_out.patch_list = {};
    midi_apply_interpolation(0.0f);
    // The comparison covers all 16 channels: factor 0 overwrites channel 16 too, where factor 1
    // left it at -1.
    EXPECT_EQ(std::memcmp(midi_store_out.values, midi_store_live.values, sizeof midi_store_out.values), 0);
    EXPECT_TRUE(midi_store_out.patch_list.patches.empty()) << "factor 0 copies no patch";
    // A factor that is not a number must leave the output equal to the live store and not spread
    // into the values.
    midi_apply_interpolation(NAN);
    EXPECT_EQ(std::memcmp(midi_store_out.values, midi_store_live.values, sizeof midi_store_out.values), 0);
}

TEST_F(MidiStore, CrossfadeIsOneFusedMultiplyAddPerValue)
{
    g_midi.bank_current = 3;
    for (INT32 channel = 1; channel <= 16; channel++) {
        for (INT32 control = 1; control <= 512; control++) {
            *midi_value_address(&midi_store_live, channel, control) = 0.1f * static_cast<FLOAT32>(control) / 3.0f;
            *midi_value_address(&midi_banks[3], channel, control) = 1.7f / static_cast<FLOAT32>(control + channel);
        }
    }
    midi_apply_interpolation(0.25f);
    for (INT32 channel = 1; channel <= 15; channel++) {
        for (INT32 control = 1; control <= 512; control++) {
            const FLOAT32 l = *midi_value_address(&midi_store_live, channel, control);
            const FLOAT32 b = *midi_value_address(&midi_banks[3], channel, control);
            // A fused multiply-add rounds once, a separate product and sum twice, and the last bit
            // may differ. For channel 1, control 1, live is about 0.0333 and the bank 0.85, giving
            // about 0.2375.
            const FLOAT32 want = std::fmaf(0.25f, b - l, l);
            const FLOAT32 got = *midi_value_address(&midi_store_out, channel, control);
            // The bytes are compared because a tolerance would hide a change of rounding.
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << channel << "/" << control;
        }
    }
    // With no bank selected the bank is the live store itself.
    g_midi.bank_current = -1;
    midi_apply_interpolation(0.5f);
    // With both sides equal the difference is 0, so any finite factor gives the live value back.
    EXPECT_EQ(*midi_value_address(&midi_store_out, 2, 9), *midi_value_address(&midi_store_live, 2, 9));
}

TEST_F(MidiStore, CopiesCoverTheRangeOfAllChannels)
{
    for (INT32 channel = 1; channel <= 16; channel++)
        for (INT32 control = 1; control <= 512; control++)
            *midi_value_address(&midi_banks[1], channel, control) = 1.0f;
    midi_copy_range(&midi_banks[1], &midi_store_a, 10, 5);
    for (INT32 channel = 1; channel <= 16; channel++)
        for (INT32 control = 1; control <= 512; control++)
            ASSERT_EQ(*midi_value_address(&midi_store_a, channel, control), 0.0f) << "first > last copies nothing";
    // Both ends are included: 3 and 4 are copied, their neighbours 2 and 5 stay 0.
    midi_copy_range(&midi_banks[1], &midi_store_a, 3, 4);
    for (INT32 channel = 1; channel <= 16; channel++) {
        EXPECT_EQ(*midi_value_address(&midi_store_a, channel, 2), 0.0f);
        EXPECT_EQ(*midi_value_address(&midi_store_a, channel, 3), 1.0f);
        EXPECT_EQ(*midi_value_address(&midi_store_a, channel, 4), 1.0f);
        EXPECT_EQ(*midi_value_address(&midi_store_a, channel, 5), 0.0f);
    }
}

// The network echo and the bank send, as the words the hub buffers.
TEST_F(MidiStore, BankSendHandsEightChannelsToTheHub)
{
    c_net net;
    net.active = true;
    // The limit of 1,048,576 bytes is far above the 81,920 this case sends, so the words stay
    // where they can be read.
    net.blk_size_max = 1 << 20;  // keep everything in the buffer
    for (INT32 channel = 1; channel <= 16; channel++)
        for (INT32 control = 1; control <= 512; control++)
            *midi_value_address(&midi_banks[2], channel, control) = 0.5f;
    midi_send_bank(&midi_banks[2]);
    // A value takes five words of four bytes, 20 in all.
    ASSERT_EQ(net.midi_out_buffer.size(), 8u * 512u * 20u);
    // Channels 7, 8 and 11 to 16 are not sent. All values are alike, so the order shows only in
    // the channel words.
    const INT32 channels[] = {1, 2, 3, 4, 5, 6, 9, 10};
    for (INT32 i = 0; i < 8; i++) {
        for (INT32 control = 1; control <= 512; control++) {
            // Records follow by channel, then by control: the second channel's control 3 starts at
            // (512 + 2) * 20 = 10280.
            const size_t at = (static_cast<size_t>(i) * 512 + static_cast<size_t>(control - 1)) * 20;
            ASSERT_EQ(word_at(net.midi_out_buffer, at), 256u);
            ASSERT_EQ(word_at(net.midi_out_buffer, at + 4), (UINT32)channels[i]);
            ASSERT_EQ(word_at(net.midi_out_buffer, at + 8), (UINT32)control);
            ASSERT_EQ(word_at(net.midi_out_buffer, at + 12), 0x8000u) << "0.5 in 16.16";
            ASSERT_EQ(word_at(net.midi_out_buffer, at + 16), 0u) << "date 0";
        }
    }
    // A write echoes only with midi_send_to_net and send allowed.
    net.midi_out_buffer.clear();
    midi_set_control(3, 7, 1.0f, 1234, true, true);
    EXPECT_TRUE(net.midi_out_buffer.empty());
    midi_send_to_net = true;
    // The last argument is the writer's leave to send; the global switch does not override it.
    midi_set_control(3, 7, 1.0f, 1234, true, false);
    EXPECT_TRUE(net.midi_out_buffer.empty());
    midi_set_control(3, 7, 1.0f, 1234, true, true);
    ASSERT_EQ(net.midi_out_buffer.size(), 20u);
    // 1.0 in 16.16 is 65536, or 0x10000.
    EXPECT_EQ(word_at(net.midi_out_buffer, 12), 0x10000u);
    EXPECT_EQ(word_at(net.midi_out_buffer, 16), 1234u);
    net.active = false;
    net.midi_out_buffer.clear();
    midi_set_control(3, 7, 1.0f, 1234, true, true);
    EXPECT_TRUE(net.midi_out_buffer.empty()) << "an inactive hub takes nothing";
}

// The MIDI input thread and the view thread write at once: the patch lists
// change under the writes and the crossfade runs; every write lands and the
// lists end as the view thread left them.
TEST_F(MidiStore, InputAndViewThreadsWriteTogether)
{
    std::atomic<bool> go{true};
    std::atomic<INT32> writes{0};
    std::thread input([&] {
        for (INT32 i = 0; go.load(); i++) {
            // The modulo keeps the channel in 1 to 15 and the control in 1 to 512, so no write is
            // refused. Recording is allowed and the echo is not.
            midi_set_control(1 + i % 15, 1 + i % 512, static_cast<FLOAT32>(i % 100) * 0.01f, i, true, false);
            writes.fetch_add(1);
        }
    });
    g_midi.bank_current = 1;
    // The input thread's writes reach the take only while its bank is the current one and is
    // recording.
    midi_banks[1].set_recording(true);
    for (INT32 round = 0; round < 300; round++) {
        // Each round adds a patch and removes it through its other end, 2/n, so the list is empty
        // after the last round.
        midi_patch_add(midi_store_live.patch_list, 1, 1 + round % 512, 2, 1 + round % 512);
        // Even rounds take the factor 0 path and odd rounds blend, so both run against the writes.
        midi_apply_interpolation(round % 2 ? 0.5f : 0.0f);
        midi_patch_remove_all(midi_store_live.patch_list, 2, 1 + round % 512);
    }
    // On a loaded machine the input thread may not have run yet: let it
    // write while the recording is on before stopping it.
    while (writes.load() < 1000)
        std::this_thread::yield();
    go = false;
    // After the join only this thread touches the stores, so the checks below need no lock.
    input.join();
    EXPECT_TRUE(midi_store_live.patch_list.patches.empty());
    EXPECT_GT(midi_banks[1].record_nb, 0u);
    midi_set_control(7, 7, 0.5f, 0, false, false);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 7, 7), 0.5f);
}

// A record made where memory was used before starts with every value 0,
// whatever the bytes it is made over.
TEST(MidiStoreRecord, ValuesStartAtZeroOverUsedMemory)
{
    alignas(c_midi_data) static unsigned char place[sizeof(c_midi_data)];
    // Bytes of 0xFF read as NaN and bytes of 0x01 as a tiny positive number. Both differ from 0,
    // so a value left unset is counted.
    for (int fill : {0xFF, 0x01}) {
        std::memset(place, fill, sizeof place);
        c_midi_data* r = new (place) c_midi_data();
        size_t nonzero = 0;
        for (INT32 channel = 1; channel <= MIDI_CHANNEL_NB; channel++)
            for (INT32 control = 1; control <= MIDI_CONTROL_NB; control++)
                nonzero += *midi_value_address(r, channel, control) != 0.0f;
        EXPECT_EQ(nonzero, 0u) << "over bytes " << fill;
        // Placement new is paired with an explicit destructor call; the static storage stays and
        // is filled again for the next pass.
        r->~c_midi_data();
    }
}
