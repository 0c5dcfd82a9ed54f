// The sound-analysis object over an input whose blocks the case writes:
// rings and spectra per channel, blocks of one frame, per-channel
// calibration, the test tone, bands, samples, amplitudes at every sample
// width, the calibration files, and channel access across the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/case_folder.h"
#include "sound/snd_input.h"
#include "sound/snd_master.h"
#include "sound/sound.h"
#include "sound/sound_channel.h"
#include "sound/sound_input.h"
#include "sound/sound_settings.h"
#include "sound/spectrum.h"
#include "sound_fixture.h"
#include "written_input.h"

namespace {

using sound_test::put_sample;
using sound_test::written_input;

// Feeds one analysis object with sample blocks the case writes itself, then checks what that
// object and the driver-wide lookups report. SetUp makes a DirectSound master and takes its
// driver; open_object() hooks a written_input to both and opens the driver's single analysis
// object on it; put_block() queues interleaved samples, and frame() runs one update that consumes
// the queued blocks and keeps the text it prints. Blocks must be queued before the frame that
// should see them, and settings read at opening must be set before the first update. Rings,
// spectra and calibration arrays are indexed from 0, while the access methods take channel numbers
// from 1.
class SoundAnalysis : public sound_test::sound_case {
protected:
    // The base fixture is set up first because the master is built on what it prepares. Driver
    // creation prints its device lists, so stdout is captured here to keep the test log readable.
    void SetUp() override
    {
        sound_case::SetUp();
        // fft_verbose is a global that one case turns on. It is saved here and put back in
        // TearDown so that no later case starts with it changed.
        saved_verbose_ = fft_verbose;
        testing::internal::CaptureStdout();
        master_ = new snd::c_snd_master;
        // The choice has to be made before get_sound(), which creates the driver that lib_asked
        // names.
        master_->lib_asked = snd::lib_directsound;
        driver_ = master_->get_sound();
        testing::internal::GetCapturedStdout();
        ASSERT_NE(driver_, nullptr);
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        // The master goes before the base TearDown, the reverse of the order in SetUp. From here
        // on driver_ points to nothing usable.
        delete master_;
        testing::internal::GetCapturedStdout();
        fft_verbose = saved_verbose_;
        sound_case::TearDown();
    }
    // The driver's analysis object, open on a written input with `channels`
    // channels of `bits` bits.
    c_snd_input* open_object(INT32 channels, INT32 bits_choice = 1)
    {
        // The driver's list takes the input over: no case deletes input_, the pointer is kept only
        // to write into its stream. A case that opens several objects gets a new input each time,
        // and input_ follows the latest.
        input_ = new written_input;
        driver_->inputs.push_back(input_);
        // The master must already hold this input when the object opens, otherwise the blocks
        // written to input_->stream would not be the ones the object reads.
        master_->input = input_;
        testing::internal::CaptureStdout();
        driver_->update_snd_inputs();
        testing::internal::GetCapturedStdout();
        // A fatal ASSERT cannot be used in a function that returns a value, so failure is recorded
        // here and reported to the caller as nullptr. Each caller asserts on the result before
        // using it.
        EXPECT_EQ(driver_->snd_inputs.size(), 1u);
        c_snd_input* s = driver_->snd_inputs.empty() ? nullptr : driver_->snd_inputs[0];
        if (s == nullptr)
            return nullptr;
        // Format and enable are set between creation and the first update, because that update
        // does the opening. bits_choice is an option index, not a width: 0, 1, 2 and 3 give 8, 16,
        // 24 and 32 bits.
        s->channel_nb = channels;
        s->sample_bits = bits_choice;
        s->enable = 1;
        s->_active = 1;
        testing::internal::CaptureStdout();
        s->update();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(s->opened, 1);
        return s;
    }
    // One block: sample i of channel c is f(c, i).
    template <class F>
    void put_block(c_snd_input* s, F f)
    {
        // A block is 2048 samples shared by the channels, so more channels mean fewer frames: 1
        // gives 2048, 2 gives 1024, 4 gives 512. With 9 the division rounds down to 227 frames,
        // 2043 samples in all.
        const int frames = 2048 / s->channels;
        std::vector<uint8_t> bytes;
        for (int i = 0; i < frames; i++)
            for (int c = 0; c < s->channels; c++)
                put_sample(bytes, f(c, i), s->bits);
        // The size is in bytes and follows the sample width: 2048 samples of 16 bits make 4096
        // bytes.
        input_->stream.put(bytes.data(), static_cast<INT32>(bytes.size()));
    }
    // out_ is replaced at each call, so it holds the output of the latest update alone. That lets
    // a case check that a frame printed nothing.
    void frame(c_snd_input* s)
    {
        testing::internal::CaptureStdout();
        s->update();
        out_ = testing::internal::GetCapturedStdout();
    }

    snd::c_snd_master* master_ = nullptr;
    // Borrowed from master_, which deletes it.
    c_sound* driver_ = nullptr;
    written_input* input_ = nullptr;
    std::string out_;

private:
    bool saved_verbose_ = false;
};

double ramp(int c, int i)
{
    // Channel offsets are 1000 apart and a four-channel block has 512 frames, so no value occurs
    // in two channels: channel 0 runs over 1000..1511, channel 1 over 2000..2511. Dividing by
    // 32768 makes each value an exact 16-bit sample, which allows exact comparison.
    return ((c + 1) * 1000 + i) / 32768.0;
}

TEST_F(SoundAnalysis, FourChannelsGive512FramesAChannel)
{
    c_snd_input* s = open_object(4);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->spectra.size(), 4u);
    ASSERT_EQ(s->rings.size(), 4u);
    // This counts the samples of all channels together, hence 2048 and not the 512 that each
    // channel receives.
    EXPECT_EQ(s->sample_per_capture, 2048);
    put_block(s, ramp);
    frame(s);
    EXPECT_EQ(s->blocks_this_update, 1);
    EXPECT_EQ(s->capture_index, 1);
    for (int c = 0; c < 4; c++) {
        const c_spectrum* sp = s->spectra[static_cast<size_t>(c)];
        // The transform input keeps its full length of 2048. One block fills only the first 512
        // entries for each channel, and the rest must read zero.
        for (int i = 0; i < 2048; i++)
            ASSERT_DOUBLE_EQ(sp->fft_in[i], i < 512 ? ramp(c, i) : 0.0) << c << " " << i;
        EXPECT_EQ(s->rings[static_cast<size_t>(c)]->nb, 512);
        std::vector<float> got(512);
        // The channel argument starts at 1, while rings and spectra are indexed from 0, hence c +
        // 1.
        EXPECT_EQ(s->get_samples(got.data(), 512, c + 1), 512);
        for (int i = 0; i < 512; i++)
            ASSERT_FLOAT_EQ(got[static_cast<size_t>(i)], static_cast<float>(ramp(c, i))) << c << " " << i;
    }
}

TEST_F(SoundAnalysis, TwoBlocksInOneFrameFeedTheRingsTwiceAndComputeOnce)
{
    c_snd_input* s = open_object(1);
    ASSERT_NE(s, nullptr);
    // Must be on before the frame, since the index is printed during the update that computes the
    // spectrum.
    fft_verbose = true;
    put_block(s, [](int, int i) { return i / 32768.0; });
    // The second block is the first one negated, so the sign alone tells which block a value came
    // from.
    put_block(s, [](int, int i) { return -i / 32768.0; });
    frame(s);
    EXPECT_EQ(s->blocks_this_update, 2);
    EXPECT_EQ(s->capture_index, 2);
    // The computed index jumps straight to 2: the spectrum is taken for the newest block only,
    // while the rings below keep both.
    EXPECT_EQ(s->computed_index, 2);
    EXPECT_NE(out_.find("2\n"), std::string::npos) << out_;
    EXPECT_EQ(s->rings[0]->nb, 4096);
    for (int i = 0; i < 2048; i++)
        ASSERT_DOUBLE_EQ(s->spectra[0]->fft_in[i], -i / 32768.0) << "the second block";
    std::vector<float> got(4096);
    ASSERT_EQ(s->get_samples(got.data(), 4096, 1), 4096);
    EXPECT_FLOAT_EQ(got[10], 10 / 32768.0f);
    // Oldest sample first: the first block fills positions 0..2047, so sample 10 of the second
    // block sits at 2058.
    EXPECT_FLOAT_EQ(got[2048 + 10], -10 / 32768.0f);
    EXPECT_FLOAT_EQ(got[4095], -2047 / 32768.0f) << "ends with the newest sample";
    // No new block: nothing computed, nothing printed.
    frame(s);
    EXPECT_EQ(s->blocks_this_update, 0);
    EXPECT_EQ(out_.find("2\n"), std::string::npos) << out_;
}

// The request is answered in full even when the ring holds less. Of 3000 samples asked, 2048
// exist, so the first 3000 - 2048 = 952 are filled with zeros and the real ones end the buffer.
TEST_F(SoundAnalysis, AskingMoreSamplesThanReceivedZeroFillsTheOlderPart)
{
    c_snd_input* s = open_object(1);
    ASSERT_NE(s, nullptr);
    // Starting at 1 instead of 0 makes the oldest real sample differ from the zero fill, so the
    // boundary at 952 can be seen.
    put_block(s, [](int, int i) { return (i + 1) / 32768.0; });
    frame(s);
    // Filled with 9 beforehand, so that a zero can only come from the call.
    std::vector<float> got(3000, 9.0f);
    EXPECT_EQ(s->get_samples(got.data(), 3000, 1), 3000);
    for (int i = 0; i < 952; i++)
        ASSERT_EQ(got[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_FLOAT_EQ(got[952], 1 / 32768.0f);
    EXPECT_FLOAT_EQ(got[2999], 2048 / 32768.0f);
}

struct calibration_row {
    const char* name;
    std::vector<int> switches;   // calibration_0k on (1-based)
    std::vector<int> learning;   // channels expected to learn a range
};

TEST_F(SoundAnalysis, CalibrationFollowsTheSwitchOfEachOfTheFirstEightChannels)
{
    const calibration_row rows[] = {
        {"third only", {3}, {3}},
        {"all eight", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    // One channel more than there are calibration switches. Channel 9 has none and must stay
    // uncalibrated in both rows.
    c_snd_input* s = open_object(9);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->spectra.size(), 9u);
    // 227 is the number of frames a channel gets with nine channels. Channel 1 thus holds 5 whole
    // cycles and channel 9 holds 13, and no channel is silent.
    auto tone = [](int c, int i) { return 0.5 * std::sin(2 * M_PI * (5 + c) * i / 227.0); };
    for (const calibration_row& r : rows) {
        // Clears the switches of the previous row; the frame that follows lets the object take the
        // cleared state over.
        for (int k = 0; k < 8; k++)
            s->calibration[k] = 0;
        put_block(s, tone);
        frame(s);
        for (int k : r.switches)
            s->calibration[k - 1] = 1;
        put_block(s, tone);
        frame(s);  // switches take effect after this frame's computation
        put_block(s, tone);
        // The first frame computed with the new switches in force. Without this third block the
        // ranges would still be empty and the maxima below would be 0.
        frame(s);
        for (int c = 1; c <= 9; c++) {
            const c_spectrum* sp = s->spectra[static_cast<size_t>(c - 1)];
            const bool expect = std::find(r.learning.begin(), r.learning.end(), c) != r.learning.end();
            EXPECT_EQ(sp->calibration_on != 0, expect) << r.name << " channel " << c;
            // A positive maximum shows that a range was learned. For a channel that is not
            // calibrated the whole array must still be zero.
            EXPECT_EQ(*std::max_element(sp->cal_max, sp->cal_max + sp->bin_capacity) > 0, expect)
                << r.name << " channel " << c;
        }
    }
}

// The block written is silence, so what the spectrum and the samples show comes from the test
// tone. One bin is 44100 / 1024 = 43.07 Hz wide, which puts 440 Hz at 10.2, nearest to bin 10.
TEST_F(SoundAnalysis, TheTestTonePeaksAtItsBin)
{
    c_snd_input* s = open_object(1);
    ASSERT_NE(s, nullptr);
    s->test_do = 1;
    s->test_amplitude = 1;
    s->test_freq = 440;
    s->amplitude_raw = 1;
    s->amplitude_in_log = 0;
    put_block(s, [](int, int) { return 0.0; });
    frame(s);
    const float* v = s->spectra[0]->spectrum;
    EXPECT_EQ(std::max_element(v, v + 513) - v, 10);
    EXPECT_GT(v[10], 100.0f);
    std::vector<float> got(4);
    ASSERT_EQ(s->get_samples(got.data(), 4, 1), 4);
    // The samples handed out are the tone as well, starting at phase 0 in the first element:
    // got[1] is sin(0.0627), about 0.0626, although the captured block is zero.
    EXPECT_EQ(got[0], 0.0f);
    EXPECT_NEAR(got[1], std::sin(2 * M_PI * 440 / 44100), 1e-3);
}

TEST_F(SoundAnalysis, SpectrumBands)
{
    c_snd_input* s = open_object(1);
    ASSERT_NE(s, nullptr);
    s->amplitude_raw = 1;
    // Two tones, so that bands differ: 40 cycles in 1024 samples fall on bin 40, and 0.9 radians a
    // sample fall near 0.9 x 1024 / 6.283 = 146.7.
    put_block(s, [](int, int i) { return 0.3 * std::sin(2 * M_PI * 40 * i / 1024.0) + 0.1 * std::sin(i * 0.9); });
    frame(s);
    const float* v = s->spectra[0]->spectrum;
    std::vector<float> a(7), b(7);
    EXPECT_EQ(s->get_spectrum_band(a.data(), 7, 0.7f, 0.2f), 7);
    // The bounds may come in either order; both calls must give the same seven bands.
    EXPECT_EQ(s->get_spectrum_band(b.data(), 7, 0.2f, 0.7f), 7);
    EXPECT_EQ(a, b);
    EXPECT_GT(*std::max_element(a.begin(), a.end()), 0.0f);
    std::vector<float> z(5, 7.0f);
    // An empty range is not an error: the count is returned as usual and each band is set to 0.
    EXPECT_EQ(s->get_spectrum_band(z.data(), 5, 0.4f, 0.4f), 5);
    EXPECT_EQ(z, std::vector<float>(5, 0.0f));
    float whole = 0;
    EXPECT_EQ(s->get_spectrum_band(&whole, 1, 0, 1), 1);
    double mean = 0;
    // The whole range averages entries 1 to 512. Entry 0, the constant part of the signal, is left
    // out.
    for (int j = 1; j <= 512; j++)
        mean += v[j];
    EXPECT_NEAR(whole, mean / 512, 1e-3 * mean / 512);
    // Band over positions 40..41 of 512 is entry 41 alone.
    float one = 0;
    s->get_spectrum_band(&one, 1, 40.0f / 512, 41.0f / 512);
    EXPECT_FLOAT_EQ(one, v[41]);
    // A NaN bound reads as 0.
    float nan_lo = 0;
    s->get_spectrum_band(&nan_lo, 1, std::nanf(""), 1);
    EXPECT_FLOAT_EQ(nan_lo, whole);
    std::vector<float> spectrum(1025, 3.0f);
    EXPECT_EQ(s->get_spectrum(spectrum.data()), 1025);
    EXPECT_EQ(spectrum[40], v[40]);
    testing::internal::CaptureStdout();
    s->enable = 0;
    s->update();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(s->opened, 0);
    std::vector<float> closed(3, 7.0f);
    // A closed object answers -1, yet still clears the caller's buffer, so a caller that ignores
    // the result reads silence and not old values.
    EXPECT_EQ(s->get_spectrum_band(closed.data(), 3, 0, 1), -1);
    EXPECT_EQ(closed, std::vector<float>(3, 0.0f));
    EXPECT_EQ(s->get_spectrum(spectrum.data()), -1);
    EXPECT_EQ(spectrum[40], 0.0f);
}

// The spectrum and the bands are the first channel's, whatever the channel
// the caller holds the object by: a tone on the second channel only shows
// nowhere, a tone on the first shows for every channel number.
TEST_F(SoundAnalysis, SpectraAndBandsReadTheFirstChannel)
{
    c_snd_input* s = open_object(2);
    ASSERT_NE(s, nullptr);
    s->amplitude_raw = 1;
    // Here tone is the 0-based channel that carries the sine: first the channel that is read, then
    // the other one.
    for (const int tone : {0, 1}) {
        SCOPED_TRACE(tone);
        put_block(s, [tone](int c, int i) { return c == tone ? 0.3 * std::sin(2 * M_PI * 40 * i / 1024.0) : 0.0; });
        frame(s);
        ASSERT_EQ(s->spectra.size(), 2u);
        const float* v = s->spectra[0]->spectrum;
        std::vector<float> spectrum(1025, 3.0f);
        ASSERT_EQ(s->get_spectrum(spectrum.data()), 1025);
        EXPECT_TRUE(std::equal(v, v + 513, spectrum.begin()));
        float band = -1;
        ASSERT_EQ(s->get_spectrum_band(&band, 1, 40.0f / 512, 41.0f / 512), 1);
        // Entry 41 is right beside the tone's bin 40. It is compared with the spectrum itself, so
        // the check holds both with the tone and with silence.
        EXPECT_FLOAT_EQ(band, v[41]);
        float whole = -1;
        s->get_spectrum_band(&whole, 1, 0, 1);
        if (tone == 0) {
            EXPECT_GT(whole, 0.0f);
        } else {
            EXPECT_EQ(whole, 0.0f) << "the second channel's tone";
        }
    }
}

// The beat level of a channel: 1 at the block where its energy jumps above
// its recent mean, falling to nearly 0 over the next blocks while the sound
// holds; a steady sound or silence gives none, and each channel has its own.
TEST_F(SoundAnalysis, TheBeatLevelMarksOnsetsOfTheChannelsEnergy)
{
    c_snd_input* s = open_object(2);
    ASSERT_NE(s, nullptr);
    // Before any block has arrived the level is 0.
    EXPECT_EQ(s->get_beat(1), 0.0f);
    // The argument counts channels from 0 while get_beat() counts from 1, so tone_on(0) is heard
    // by get_beat(1).
    auto tone_on = [](int channel) {
        return [channel](int c, int i) { return c == channel ? 0.5 * std::sin(2 * M_PI * 440 * i / 44100.0) : 0.0; };
    };
    // Channel 1 holds a steady tone from the start; channel 2 silence.
    for (int k = 0; k < 40; k++) {
        put_block(s, tone_on(0));
        frame(s);
        // Checked from the very first block: a sound that is there from the start does not count
        // as an onset.
        ASSERT_LT(s->get_beat(1), 0.5f) << k;
        ASSERT_EQ(s->get_beat(2), 0.0f) << k;
    }
    // Then the tone moves to channel 2: an onset there, none on channel 1.
    put_block(s, tone_on(1));
    frame(s);
    EXPECT_EQ(s->get_beat(2), 1.0f);
    // Channel numbers wrap around the two channels: 4 reads the same channel as 2.
    EXPECT_EQ(s->get_beat(4), 1.0f);
    EXPECT_LT(s->get_beat(1), 0.5f);
    FLOAT32 last = 1;
    for (int k = 0; k < 20; k++) {
        put_block(s, tone_on(1));
        frame(s);
        // The level must fall at every block. last starts at 1, so the first block after the onset
        // has to be below 1 already.
        ASSERT_LT(s->get_beat(2), last) << k;
        last = s->get_beat(2);
    }
    EXPECT_LT(last, 0.05f);
}

struct width_row {
    INT32 choice;  // sample_bits option
    INT32 bits;
};

TEST_F(SoundAnalysis, EverySampleWidthReadsTheSameSound)
{
    const width_row rows[] = {{0, 8}, {1, 16}, {2, 24}, {3, 32}};
    for (const width_row& r : rows) {
        c_snd_input* s = open_object(2, r.choice);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->bits, r.bits);
        ASSERT_EQ(s->capture_bytes, 2048 * r.bits / 8);
        // Both values are exact at every width: in 8 bits they are 64 and -32 steps of 1/128.
        put_block(s, [](int c, int) { return c == 0 ? 0.5 : -0.25; });
        frame(s);
        ASSERT_EQ(s->blocks_this_update, 1) << r.bits;
        // Mean |sample| x 128 over the block's 2048 samples: 1024 of them
        // belong to the channel.
        EXPECT_NEAR(s->get_amplitude(1), 32.0f, 0.01) << r.bits;
        // The absolute value counts, so -0.25 gives 0.25 x 128 x 1024 / 2048 = 16. Channel 3 below
        // wraps to the first channel and gives 32 again.
        EXPECT_NEAR(s->get_amplitude(2), 16.0f, 0.01) << r.bits;
        EXPECT_NEAR(s->get_amplitude(3), 32.0f, 0.01) << r.bits;
        float last[2] = {};
        s->get_samples(&last[0], 1, 1);
        s->get_samples(&last[1], 1, 2);
        EXPECT_NEAR(last[0], 0.5f, 1e-6) << r.bits;
        EXPECT_NEAR(last[1], -0.25f, 1e-6) << r.bits;
        EXPECT_NEAR(s->spectra[1]->fft_in[0], -0.25, 1e-6) << r.bits;
        testing::internal::CaptureStdout();
        // The object has to go before the next width, because open_object() expects the driver to
        // hold exactly one.
        driver_->delete_snd_inputs();
        testing::internal::GetCapturedStdout();
    }
}

// Blank lines count as well, which matters here because a zero is saved as one. A file that cannot
// be opened gives 0.
size_t line_count(const std::string& file)
{
    std::ifstream in(file);
    size_t n = 0;
    std::string line;
    while (std::getline(in, line))
        n++;
    return n;
}

TEST_F(SoundAnalysis, CalibrationFilesSaveAndLoadBothHalves)
{
    qvk_test::case_folder folder;
    c_snd_input* s = open_object(2);
    ASSERT_NE(s, nullptr);
    s->calibration[0] = 1;
    s->calibration[1] = 1;
    // Not periodic in the transform's window: every bin hears something.
    auto tone = [](int c, int i) { return 0.4 * std::sin(2 * M_PI * (9.3 + c) * i / 1024.0); };
    // Two blocks are needed: the switches set above take effect only after the first frame, so the
    // ranges are learned from the second.
    put_block(s, tone);
    frame(s);
    put_block(s, tone);
    frame(s);
    const std::string fname = folder.at("default.snd_master_a.snd_input");
    EXPECT_EQ(s->save_do_after(fname.c_str()), 0);
    for (const char* ext : {".data_01", ".data_02"}) {
        // 2 x 1025 lines: the minimum of each entry first, then the maximum of each.
        ASSERT_EQ(line_count(fname + ext), 2050u) << ext;
    }
    std::ifstream in(fname + ".data_01");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines[0], "") << "a zero minimum is an empty line";
    EXPECT_EQ(lines[1025 + 1024], "") << "above Nyquist nothing is learned";
    const size_t top = static_cast<size_t>(std::max_element(s->spectra[0]->cal_max, s->spectra[0]->cal_max + 513) -
                                           s->spectra[0]->cal_max);
    // The first channel's tone has 9.3 cycles in 1024 samples, so its maximum peaks at bin 9.
    EXPECT_EQ(top, 9u);
    EXPECT_EQ(lines[1025 + top].back(), ',');
    // Loaded back into fresh ranges: no invalid line, the same factors.
    const float factor = s->spectra[0]->cal_factor[9];
    // Wiping the maxima makes sure that the factor compared below comes from the file and not from
    // memory.
    for (c_spectrum* sp : s->spectra)
        std::fill(sp->cal_max, sp->cal_max + sp->bin_capacity, 0.0f);
    testing::internal::CaptureStdout();
    EXPECT_EQ(s->load_do_after(fname.c_str()), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("data invalid"), std::string::npos) << out;
    EXPECT_NEAR(s->spectra[0]->cal_factor[9], factor, factor * 1e-5) << "six digits in the file";
    // A band over the calibrated spectrum, as a trax reads it.
    put_block(s, tone);
    frame(s);
    FLOAT32 level = 0;
    INT32 result = 0;
    // Goes through the driver by channel number and not through s. The same tone was learned
    // before, so its calibrated level does not exceed 1.
    ASSERT_TRUE(sound_get_band_by_channel(1, 0, 1, level, result));
    EXPECT_EQ(result, 1);
    EXPECT_GT(level, 0.0f);
    EXPECT_LE(level, 1.0f);
    // A file short in either half.
    for (size_t keep : {1000u, 2049u}) {
        std::ofstream cut(fname + ".data_02");
        for (size_t k = 0; k < keep; k++)
            cut << (k % 2 ? "1," : "") << "\n";
        // Closed before loading, so that the lines are on disk when the object reads them.
        cut.close();
        testing::internal::CaptureStdout();
        EXPECT_EQ(s->load_do_after(fname.c_str()), -1) << keep;
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(c_snd_input::calibration_file("x", 7), "x.data_07");
    EXPECT_EQ(c_snd_input::calibration_file("x", 12), "x.data_12");
}

TEST_F(SoundAnalysis, CalibrationFilesLoadedBeforeTheOpeningAreReadOnceItOpens)
{
    qvk_test::case_folder folder;
    const std::string fname = folder.at("default.snd_master_a.snd_input");
    {
        std::ofstream f(fname + ".data_01");
        for (int k = 0; k < 1025; k++)
            f << "\n";
        // The maximum of entry k is k + 1 up to entry 512, and blank above. Entry 9 therefore
        // holds 10.
        for (int k = 0; k < 1025; k++)
            f << (k <= 512 ? std::to_string(k + 1) + "," : std::string()) << "\n";
    }
    // The steps of open_object() are repeated here because the load has to come between the
    // creation of the object and its first opening.
    input_ = new written_input;
    driver_->inputs.push_back(input_);
    master_->input = input_;
    testing::internal::CaptureStdout();
    driver_->update_snd_inputs();
    ASSERT_EQ(driver_->snd_inputs.size(), 1u);
    c_snd_input* s = driver_->snd_inputs[0];
    s->channel_nb = 1;
    s->enable = 1;
    s->_active = 1;
    EXPECT_EQ(s->load_do_after(fname.c_str()), 0) << "nothing to read into yet";
    s->update();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(s->opened, 1) << out;
    ASSERT_EQ(s->spectra.size(), 1u);
    EXPECT_EQ(s->spectra[0]->cal_max[9], 10.0f);
    // The minimum is 0 and the maximum 10, so the factor is 1 / 10.
    EXPECT_FLOAT_EQ(s->spectra[0]->cal_factor[9], 0.1f);
    EXPECT_EQ(out.find("data invalid"), std::string::npos) << out;
    // Read once: a later opening keeps what the spectra learned.
    s->spectra[0]->cal_max[9] = 3;
    testing::internal::CaptureStdout();
    // Closes and opens again. Reading the file a second time would bring back 10 in place of the
    // 3.
    s->enable = 0;
    s->update();
    s->enable = 1;
    s->update();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s->spectra[0]->cal_max[9], 3.0f) << out;
}

TEST_F(SoundAnalysis, ChannelsAcrossTheDriver)
{
    c_snd_input* s = open_object(2);
    ASSERT_NE(s, nullptr);
    put_block(s, [](int c, int) { return c == 0 ? 0.125 : 0.75; });
    frame(s);
    EXPECT_EQ(sound_get_input_by_channel(1), s);
    EXPECT_EQ(sound_get_input_by_channel(3), s) << "beyond the total: the last object";
    float v = 0;
    EXPECT_EQ(sound_get_samples_by_channel(&v, 1, 2), 1);
    EXPECT_FLOAT_EQ(v, 0.75f);
    EXPECT_EQ(sound_get_samples_by_channel(&v, 1, 3), 1);
    EXPECT_FLOAT_EQ(v, 0.125f) << "3 reads the first channel";
    // The channel holds half of the block's samples: 0.75 x 128 / 2 = 48.
    EXPECT_NEAR(sound_get_amplitude_by_channel(2), 0.75 * 128 / 2, 1e-3);
    testing::internal::CaptureStdout();
    // Channel 0 is reported but still answered, with the first channel's sample.
    EXPECT_EQ(sound_get_samples_by_channel(&v, 1, 0), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("c_sound::get_by_channel() channel should be at least 1"), std::string::npos) << out;
    EXPECT_FLOAT_EQ(v, 0.125f);
}

}  // namespace
