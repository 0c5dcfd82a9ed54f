// Sound inputs: block sizes and the enabled state, the bounded backlog, the
// BASS pull with the stand-in library, and the DirectSound capture on the
// file-backed capture device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/thread.h"
#include "sound/snd_input.h"
#include "sound/sound.h"
#include "sound/sound_input.h"
#include "sound_fixture.h"

namespace {

using sound_test::sound_case;

// Counts matches that don't overlap: after a hit the search goes on behind the whole match, so
// "aa" is found twice in "aaaa", not three times. The part must not be empty, because an empty
// match would leave the position where it is and the loop would not end.
size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        n++;
    return n;
}

// An input whose capture only counts its starts and stops.
class counting_input : public c_sound_input {
public:
    counting_input() { init(); }
    // Virtual calls made while this destructor runs still reach the overrides below. Once the base
    // destructor runs they no longer do, so a capture still on has to be stopped from here.
    ~counting_input() override { stop_for_destruction(); }
    // The attempt is counted before the answer is given, so a refused start shows in starts too.
    // Setting start_answer to false is how a case plays a device that won't open.
    bool enable_low() override
    {
        starts++;
        return start_answer;
    }
    bool disable_low() override
    {
        stops++;
        return true;
    }
    // Nothing is captured here, so the stream holds just the bytes a case puts into it by hand.
    void update() override {}
    int starts = 0;
    int stops = 0;
    bool start_answer = true;
};

class SoundInput : public sound_case {};

// One sample size in bits and the sizes in bytes that enabling with it must give.
struct size_row {
    INT32 bits;
    INT32 bytes_per_sample;
    INT32 block_bytes;
};

TEST_F(SoundInput, BlockSizesFollowTheSampleSize)
{
    // A block holds 2048 samples counted over both channels, so its bytes are 2048 times the bytes
    // of one sample and the channel count doesn't enter: 24 bits give 3 bytes and 2048 * 3 = 6144.
    // The row of 12 bits, not a whole number of bytes, expects the 2 bytes of a 16-bit sample.
    const size_row rows[] = {{16, 2, 4096}, {8, 1, 2048}, {24, 3, 6144}, {12, 2, 4096}, {32, 4, 8192}};
    for (const size_row& row : rows) {
        // A new input for each row, because enabling one that already runs leaves
        // enabled_block_bytes at its first value and the check of it would fail from the second
        // row on.
        counting_input in;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(in.enable(0, 0, 0, 2, 44100, row.bits, 2048));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(in.bytes_per_sample, row.bytes_per_sample) << row.bits;
        EXPECT_EQ(in.block_bytes, row.block_bytes) << row.bits;
        EXPECT_EQ(in.enabled_block_bytes, row.block_bytes) << row.bits;
        EXPECT_EQ(in.stream.block_size, row.block_bytes) << row.bits;
        // This rate is for one channel: 16 bits give 88,200 although two channels are asked for.
        // The two-second bound of the stream, checked further down, counts both.
        EXPECT_EQ(in.bytes_per_second, row.bytes_per_sample * 44100);
    }
}

TEST_F(SoundInput, ASecondEnableResizesTheStreamWithoutRestarting)
{
    counting_input in;
    EXPECT_EQ(in.device, -1);
    EXPECT_EQ(in.state, c_sound_input::VALID);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(in.enable(0, 0, 0, 2, 44100, 16, 2048));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("# SOUND will enable sound input"), std::string::npos) << out;
    std::vector<UINT8> bytes(4096 * 3 + 100, 7);
    in.stream.put(bytes.data(), static_cast<INT32>(bytes.size()));
    // 12,388 bytes make three full blocks of 4096 and a fourth holding the last 100 bytes. The
    // list counts the block still being filled.
    EXPECT_EQ(in.stream.blocks.size(), 4u);
    // Only the bits change, 16 to 8. The capture already runs, so enable_low must not be called
    // again, yet the block size goes to 2048 and what was stored in blocks of the old size is
    // thrown away.
    EXPECT_TRUE(in.enable(0, 0, 0, 2, 44100, 8, 2048));
    EXPECT_EQ(in.starts, 1) << "not restarted";
    EXPECT_EQ(in.block_bytes, 2048);
    EXPECT_EQ(in.stream.block_size, 2048);
    EXPECT_TRUE(in.stream.blocks.empty()) << "the stream was cleared";
    // This one tells the block size the running capture was started with, so it stays apart from
    // block_bytes until a real start.
    EXPECT_EQ(in.enabled_block_bytes, 4096) << "as at the start";
    EXPECT_TRUE(in.disable());
    EXPECT_EQ(in.stops, 1);
    EXPECT_FALSE(in.enabled);
}

TEST_F(SoundInput, DisableOfAnInputNeverEnabledOrReleased)
{
    counting_input in;
    // Disabling an input that is off counts as success and doesn't reach disable_low. After
    // release the state is 0 and the same call answers false.
    EXPECT_TRUE(in.disable());
    EXPECT_EQ(in.stops, 0);
    in.release();
    EXPECT_EQ(in.state, 0);
    EXPECT_FALSE(in.disable());
    // A refused start changes nothing but the block size.
    counting_input refused;
    // With this the input goes through the whole of enable but its capture won't start.
    refused.start_answer = false;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(refused.enable(0, 0, 0, 2, 44100, 16, 2048));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Failed : did not succeed to enable sound input"), std::string::npos) << out;
    EXPECT_FALSE(refused.enabled);
    // The stream is sized before the start is tried, so 4096 stays behind after the refusal, while
    // enabled_block_bytes is set by a successful start alone and is still 0.
    EXPECT_EQ(refused.stream.block_size, 4096);
    EXPECT_EQ(refused.enabled_block_bytes, 0);
}

TEST_F(SoundInput, TheStreamKeepsTwoSecondsAndCountsWhatItDrops)
{
    counting_input in;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(in.enable(0, 0, 0, 2, 44100, 16, 2048));
    // Two seconds of two 16-bit channels at 44100 Hz: 352,800 bytes, 86
    // blocks of 4096.
    EXPECT_EQ(in.stream.max_blocks, 86);
    // One second of sound: 44,100 frames of two 16-bit samples, 176,400 bytes.
    std::vector<UINT8> second(176400, 1);
    for (int k = 0; k < 3; k++)
        in.stream.put(second.data(), static_cast<INT32>(second.size()));
    const std::string out = testing::internal::GetCapturedStdout();
    const INT32 written = in.stream.blocks_written;
    // Three seconds are 529,200 bytes, which complete 129 blocks and leave 816 bytes in an
    // unfinished one.
    EXPECT_EQ(written, 3 * 176400 / 4096);
    // The unfinished block sits in the list but is not part of the bound, so it is taken off
    // before comparing with 86.
    EXPECT_EQ(static_cast<INT32>(in.stream.blocks.size()) - (in.stream.fill ? 1 : 0), 86);
    // 129 blocks written less the 86 kept are 43 dropped. The first two seconds complete exactly
    // 86 blocks, so the dropping comes with the third put, and it must print one message for the
    // 43, not one each.
    EXPECT_EQ(in.stream.blocks_dropped, written - 86);
    EXPECT_EQ(count_of(out, "the oldest are dropped"), 1u) << "reported once" << out;
}

TEST_F(SoundInput, InputTypeNames)
{
    // The type is the number in the top byte of the flags, hence the shift by 24. 10 still has a
    // name; 0 and 11 lie on either side of the named ones.
    EXPECT_STREQ(bass_input_type_name(2u << 24), "line-in");
    EXPECT_STREQ(bass_input_type_name(10u << 24), "analog");
    EXPECT_STREQ(bass_input_type_name(0), "undefined");
    EXPECT_STREQ(bass_input_type_name(11u << 24), "undefined");
}

TEST_F(SoundInput, ABassPullTakesAtMostOneFrameOfBytes)
{
    // The file has to be set before load(), which opens whatever dll_bass.name points at.
    set_library(sound_test::fake_bass(false));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(dll_bass.load());
    // The controls are looked up after load() because fake_control closes its own handle again.
    // The pointers it returns stay good only while the binder keeps the library open.
    auto reset = sound_test::fake_control<void (*)()>("qvk_fake_bass_reset");
    auto set_waiting = sound_test::fake_control<void (*)(uint32_t)>("qvk_fake_bass_set_waiting");
    auto dropped = sound_test::fake_control<uint32_t (*)()>("qvk_fake_bass_dropped");
    auto delivered = sound_test::fake_control<uint32_t (*)()>("qvk_fake_bass_delivered");
    ASSERT_TRUE(reset && set_waiting && dropped && delivered);
    reset();
    c_sound_input_bass in;
    ASSERT_TRUE(in.enable(0, 0, 0, 2, 44100, 16, 2048));
    EXPECT_EQ(in.record, 7u);
    EXPECT_STREQ(in.name.c_str(), "Fake line in");
    EXPECT_STREQ(in.type_name.c_str(), "line-in");
    // 300,000 bytes wait and one update reads 196,608 of them, which is 48 blocks of 4096. The
    // 103,392 bytes in excess are the oldest, and they are dropped first so that a late frame
    // doesn't leave the input lagging behind.
    set_waiting(300000);
    in.update();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  Inputs 0 : Line [ON : 0.5]"), std::string::npos) << out;
    EXPECT_NE(out.find("Nb Of Inputs 1"), std::string::npos) << out;
    EXPECT_EQ(dropped(), 103392u);
    EXPECT_EQ(delivered(), 196608u);
    EXPECT_EQ(in.stream.blocks_written, 196608 / 4096);
    // The newest bytes are the ones kept: the ramp goes on after the drop.
    std::vector<UINT8> block(4096);
    ASSERT_EQ(in.stream.get(block.data(), 4096), 4096);
    EXPECT_EQ(block[0], static_cast<UINT8>(103392 % 256));
    // Nothing waits: nothing is read.
    in.update();
    EXPECT_EQ(delivered(), 196608u);
    EXPECT_TRUE(in.disable());
    EXPECT_FALSE(in.enabled);
}

TEST_F(SoundInput, ASecondBassStartReportsTheDeviceAndStillRecords)
{
    set_library(sound_test::fake_bass(false));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(dll_bass.load());
    auto reset = sound_test::fake_control<void (*)()>("qvk_fake_bass_reset");
    ASSERT_NE(reset, nullptr);
    // The first start must find the device not yet initialized, whatever an earlier case of this
    // process did with the library.
    reset();
    c_sound_input_bass first;
    ASSERT_TRUE(first.enable(0, 0, 0, 2, 44100, 16, 2048));
    const std::string before = testing::internal::GetCapturedStdout();
    EXPECT_EQ(before.find("device already initialized"), std::string::npos) << before;
    testing::internal::CaptureStdout();
    // The first input is still recording at this point, and that is what makes the second start
    // meet a device already in use.
    c_sound_input_bass second;
    // The message is a report and not a refusal: the second input is enabled and gets the same
    // record handle, 7, as the first.
    EXPECT_TRUE(second.enable(0, 0, 0, 2, 44100, 16, 2048));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("device already initialized, code should be changed here"), std::string::npos) << out;
    EXPECT_EQ(second.record, 7u);
    EXPECT_TRUE(second.enabled);
}

class DirectSound : public sound_case {};

// The number of the capture device qvk_in in the driver's last listing (0
// when it is not listed).
INT32 qvk_in_number(c_sound* driver)
{
    const c_sound_directsound* ds = dynamic_cast<c_sound_directsound*>(driver);
    for (INT32 k = 1; ds && ds->get_input_guid(k); k++)
        if (std::string(ds->get_input_guid(k)->name) == "qvk_in")
            return k;
    return 0;
}

TEST_F(DirectSound, ListsTheDefaultDeviceThenEachDevice)
{
    c_sound_directsound ds;
    testing::internal::CaptureStdout();
    const INT32 outputs = ds.enumerate_device_out();
    const INT32 captures = ds.enumerate_device_in();
    const std::string out = testing::internal::GetCapturedStdout();
    // Without a sound card the two PCMs of the test's ALSA file are all.
    if (!std::filesystem::exists("/dev/snd")) {
        // The default device is printed as device 0 but not counted. Both PCMs appear for output
        // and for capture, hence 2 each way; a machine with a card may list more, so the counts
        // are checked only without one.
        EXPECT_EQ(outputs, 2) << out;
        EXPECT_EQ(captures, 2) << out;
    }
    for (const char* line : {"device 0\n", "device 1\n", "device 2\n", "\t qvk_in\n", "\t qvk_out\n",
                             "\t Primary Sound Driver\n", "\t Primary Sound Capture Driver\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // The default device has no entry of its own, so 0 answers null just as a number past the end
    // does.
    EXPECT_EQ(ds.get_output_guid(0), nullptr);
    EXPECT_EQ(ds.get_output_guid(3), nullptr);
    ASSERT_NE(ds.get_output_guid(2), nullptr);
    EXPECT_STREQ(ds.get_output_guid(2)->name, "qvk_out");
    EXPECT_STREQ(ds.get_input_guid(1)->name, "qvk_in");
}

TEST_F(DirectSound, AnOutputBeyondTheListOpensTheDefaultDeviceOnce)
{
    c_sound_directsound ds;
    testing::internal::CaptureStdout();
    ds.enumerate_device_out();
    // Only two outputs are sure to be listed, yet slot 5 becomes usable, on the default device.
    // The second call must find it ready and not create it again. Nothing reads slot 32
    // afterwards: that call only has to return.
    ds.init_output(5);
    ds.init_output(5);
    ds.init_output(32);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ds.output_ready[5]);
    EXPECT_NE(ds.outputs[5], nullptr);
    size_t n = 0;
    for (size_t at = out.find("Device Output 5 created"); at != std::string::npos;
         at = out.find("Device Output 5 created", at + 1))
        n++;
    EXPECT_EQ(n, 1u) << out;
    ds.release();
    EXPECT_FALSE(ds.output_ready[5]);
    EXPECT_EQ(ds.outputs[5], nullptr);
}

TEST_F(DirectSound, ACaptureDeviceBeyondTheListIsRefused)
{
    snd::c_snd_master master;
    // The choice is made before get_sound(), which gives the driver that lib_asked names.
    master.lib_asked = snd::lib_directsound;
    testing::internal::CaptureStdout();
    c_sound* ds = master.get_sound();
    ASSERT_NE(ds, nullptr);
    ASSERT_GE(ds->in_device_nb, 2);
    // One past the last listed number. Unlike an output, a capture device that isn't listed is
    // refused and does not fall back to the default one.
    ds->in_device = ds->in_device_nb + 1;
    c_sound_input* in = master.get_input();
    ASSERT_NE(in, nullptr);
    EXPECT_FALSE(in->enable(0, 0, 0, 2, 44100, 16, 2048));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("DirectSound :can't enable sound input. the device don't exist"), std::string::npos) << out;
    EXPECT_FALSE(in->enabled);
}

TEST_F(DirectSound, AFailedStartIsTriedAgainOnlyOnceTheDevicesAreListedAgain)
{
    snd::c_snd_master master;
    master._active = 1;
    master.lib_asked = snd::lib_directsound;
    const std::string refused = "DirectSound :can't enable sound input. the device don't exist";
    testing::internal::CaptureStdout();
    c_sound* ds = master.get_sound();
    ASSERT_NE(ds, nullptr);
    ds->in_device = ds->in_device_nb + 1;
    // The first update tries to start and fails. The two after it must leave the input alone, or
    // the message would come at each frame.
    master.update();
    master.update();
    master.update();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, refused), 1u) << "not every frame" << out;
    ASSERT_EQ(ds->snd_inputs.size(), 1u);
    EXPECT_EQ(ds->snd_inputs[0]->opened, 0);
    // Listed again: tried again, and it starts once the device exists.
    ds->in_device = qvk_in_number(ds);
    master.enum_trig = 1;
    testing::internal::CaptureStdout();
    master.update();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, refused), 0u) << out;
    EXPECT_EQ(ds->snd_inputs[0]->opened, 1) << out;
    EXPECT_EQ(ds->snd_inputs[0]->sample_per_capture, 2048);
    testing::internal::CaptureStdout();
    ds->snd_inputs[0]->close();
    testing::internal::GetCapturedStdout();
}

TEST_F(DirectSound, CaptureDeliversTheFileSamplesAtTheStreamRate)
{
    snd::c_snd_master master;
    master.lib_asked = snd::lib_directsound;
    testing::internal::CaptureStdout();
    c_sound* ds = master.get_sound();
    ASSERT_NE(ds, nullptr);
    ds->in_device = qvk_in_number(ds);
    ASSERT_GT(ds->in_device, 0) << "qvk_in is listed";
    c_sound_input* in = master.get_input();
    ASSERT_NE(in, nullptr);
    // Taken before the capture starts, so the time measured includes the opening. Only a lower
    // limit is checked, and a slow machine can't fail it.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(in->enable(0, 0, 0, 2, 44100, 16, 2048));
    c_sound_input_ds* dsi = dynamic_cast<c_sound_input_ds*>(in);
    ASSERT_NE(dsi, nullptr);
    std::vector<int16_t> first(2048);
    // 4096 bytes are 2048 samples, or 1024 stereo frames. The first block is kept apart because
    // its content is compared with the start of the file.
    ASSERT_TRUE(sound_test::wait_for(10, [&] { return in->stream.get(first.data(), 4096) == 4096; }));
    // Twelve more blocks of 1024 frames: about 0.28 s of sound.
    INT32 taken = 1;
    std::vector<int16_t> block(2048);
    ASSERT_TRUE(sound_test::wait_for(20, [&] {
        // Takes whatever is ready at each poll, so taken can go past 13 when several blocks have
        // come in between.
        while (in->stream.get(block.data(), 4096) == 4096)
            taken++;
        return taken >= 13;
    }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(dsi->running.load());
    EXPECT_TRUE(in->disable());
    const std::string out = testing::internal::GetCapturedStdout();
    // 13 blocks of 1024 frames last 0.302 s at 44,100 Hz, and a fifth less, 0.241 s, is accepted.
    // Reading the file without any pacing would be far quicker.
    EXPECT_GE(seconds, 13 * 1024 / 44100.0 * 0.8) << "paced by the stream clock";
    // The fixture's sine at its first five frames, cut to integers: 10000 * sin(2 * pi * 440 /
    // 44100) is 626.5 and gives 626. Starting with 0 shows that nothing was lost before the first
    // block.
    const int16_t expected[5] = {0, 626, 1250, 1869, 2481};
    for (int k = 0; k < 5; k++) {
        // Frames are interleaved, left at 2k and right at 2k + 1, and the file has the same value
        // on both.
        EXPECT_EQ(first[static_cast<size_t>(2 * k)], expected[k]) << k;
        EXPECT_EQ(first[static_cast<size_t>(2 * k + 1)], expected[k]) << k;
    }
    EXPECT_FALSE(in->enabled);
    // disable() returns only after the capture thread has ended, so the fields that thread used
    // can be read here without a race.
    EXPECT_FALSE(dsi->running.load()) << "the thread was joined";
    EXPECT_EQ(dsi->thread, nullptr);
    EXPECT_EQ(dsi->capture, nullptr);
    EXPECT_NE(out.find("sound capture support these modes with "), std::string::npos) << out;
    EXPECT_NE(out.find("\t44.1   kHz, stereo, 16 bit"), std::string::npos) << out;
    EXPECT_NE(out.find("THREAD HandleNotifications started"), std::string::npos) << out;
}

TEST_F(DirectSound, TheDefaultDeviceOfASoundCardCaptures)
{
    if (!std::filesystem::exists("/dev/snd"))
        GTEST_SKIP() << "no sound card on this machine (/dev/snd is absent)";
    snd::c_snd_master master;
    master.lib_asked = snd::lib_directsound;
    testing::internal::CaptureStdout();
    c_sound* ds = master.get_sound();
    ASSERT_NE(ds, nullptr);
    ds->in_device = 0;
    c_sound_input* in = master.get_input();
    ASSERT_NE(in, nullptr);
    const bool started = in->enable(0, 0, 0, 2, 44100, 16, 2048);
    std::vector<int16_t> block(2048);
    // Waiting makes sense only if the start worked. The input is disabled and the output collected
    // before anything is checked, so a failure can show the whole log.
    const bool got = started && sound_test::wait_for(10, [&] { return in->stream.get(block.data(), 4096) == 4096; });
    in->disable();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(started) << out;
    EXPECT_TRUE(got) << out;
}

}  // namespace
