// The spectrum synthesizer on the stand-in BASS: the stream it opens and
// closes, the bands' targets and phase steps, the score-free levels, and
// its stream procedure, whose samples are checked with FFTW; without BASS
// it does nothing.
#include <gtest/gtest.h>
#include <fftw3.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "object/param.h"
#include "bdd/img_bank.h"
#include "bdd/sound/snd_synth_spectrum.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "sound/sound_fixture.h"

namespace {

using namespace sound_test;

typedef void (*reset_fn)();
typedef void (*set_ok_fn)(int);
typedef uint32_t (*count_fn)();

using synth = c_bdd_snd_synth_spectrum;

// Fixture for the cases that need the sound library. It puts back the state that outlives a single
// synth: the error repeat counter, the image bank pointer and the static score image.
class SynthSpectrum : public sound_case {
protected:
    void SetUp() override
    {
        sound_case::SetUp();
        // The counter outlives each test, and a line it has already counted is held back. A count
        // left by an earlier case would change the exact numbers expected of the refused stream.
        snd_synth_error_repeat().reset();
    }
    void TearDown() override
    {
        snd_synth_error_repeat().reset();
        // Cleared here too because the bank is a local of its test, and a failed ASSERT leaves
        // that test before its own clearing line.
        bdd_img_bank = nullptr;
        synth::score_image = nullptr;
        sound_case::TearDown();
    }
    // Binds the stand-in, streams made when `streams`.
    void with_bass(bool streams)
    {
        set_library(fake_bass(false));
        ASSERT_TRUE(dll_bass.load());
        fake_control<reset_fn>("qvk_fake_bass_reset")();
        fake_control<set_ok_fn>("qvk_fake_bass_set_stream_ok")(streams ? 1 : 0);
    }
    // n stereo frames from the procedure.
    static std::vector<float> pull(synth& s, UINT32 n)
    {
        // 7 lies outside -1..1, so a sample the procedure left unwritten would fail the silence
        // and range checks.
        std::vector<float> out(static_cast<size_t>(n) * 2, 7.0f);
        // A frame is two 4-byte floats, hence n * 8 bytes asked and n * 8 returned. The synth
        // travels as the user pointer, and its phases and amplitudes carry on from one pull to the
        // next.
        EXPECT_EQ(synth::stream_proc(11, out.data(), n * 8, &s), n * 8);
        return out;
    }
    // One band at level 1 on the scale's middle: 632.46 Hz.
    static void one_band(synth& s)
    {
        // A single band has no spacing to place it, so it sits halfway between freq_start and
        // freq_stop: 20 * 1000^0.5 = 632.456 Hz.
        s.band_nb = 1;
        s.level[0] = 1;
        s.volume = 1;
        s.volume_power = 1;
        s.freq_start = 0;
        s.freq_stop = 1;
    }
};

TEST_F(SynthSpectrum, WithoutBassNothingHappens)
{
    synth s;
    s.start_trig = true;
    s.init_trig = true;
    s.level[3] = 0.5f;
    s.update();
    // Without the library update() leaves both triggers pending and the levels untouched, although
    // init_trig would otherwise zero them.
    EXPECT_TRUE(s.start_trig);
    EXPECT_TRUE(s.init_trig);
    EXPECT_FALSE(s.stream_open);
    EXPECT_EQ(s.level[3], 0.5f);
}

TEST_F(SynthSpectrum, AFreshModuleWritesSilence)
{
    with_bass(true);
    synth s;
    EXPECT_EQ(s._params.nb, synth::PARAM_NB);
    EXPECT_EQ(s.volume, 0.0f);
    EXPECT_EQ(s.band_nb, 1);
    s.start_trig = true;
    s.update();
    ASSERT_TRUE(s.stream_open);
    EXPECT_TRUE(s.active);
    EXPECT_FALSE(s.start_trig);
    EXPECT_EQ(fake_control<count_fn>("qvk_fake_bass_plays")(), 1u);
    // The procedure reaches its synth only through this pointer, so the stream must have been
    // opened with this very object.
    EXPECT_EQ(fake_control<void* (*)()>("qvk_fake_bass_stream_user")(), &s);
    for (float v : pull(s, 512))
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(s.target[0], 0.0f);
    s.stop_trig = true;
    s.update();
    EXPECT_FALSE(s.stream_open);
    EXPECT_FALSE(s.active);
    EXPECT_EQ(fake_control<count_fn>("qvk_fake_bass_frees")(), 1u);
}

TEST_F(SynthSpectrum, TargetsAndFrequenciesOfTheBands)
{
    with_bass(true);
    synth s;
    // Setting active directly, without start_trig, is enough: update() opens a stream for an
    // active module that has none.
    s.active = true;
    one_band(s);
    s.update();
    ASSERT_TRUE(s.stream_open);
    EXPECT_EQ(s.target[0], 1.0f);
    // An increment is the share of a period per sample, so multiplying by the 44100 Hz rate gives
    // the frequency.
    EXPECT_NEAR(s.increment[0] * 44100, 632.456f, 0.01f);

    // Up to 1.2 the highest bands pass 40 kHz: capped and silent.
    s.band_nb = 16;
    for (INT32 i = 0; i < 16; i++)
        s.level[i] = 0.5f;
    s.volume_power = 0;
    s.freq_stop = 1.2f;
    s.update();
    for (INT32 i = 0; i < 16; i++) {
        SCOPED_TRACE(i);
        // Band 13 lands at 20 * 1000^1.04, about 26.4 kHz, and still sounds; band 14 at 20 *
        // 1000^1.12, about 45.8 kHz, is over the cap.
        const double f = 20 * std::pow(1000.0, 1.2 * i / 15.0);
        if (f > 40000) {
            EXPECT_FLOAT_EQ(s.increment[i] * 44100, 40000.0f);
            EXPECT_EQ(s.target[i], 0.0f);
        } else {
            EXPECT_NEAR(s.increment[i] * 44100, f, f * 1e-4);
            // The level is shared out among the bands: 0.5 / 16 = 0.03125.
            EXPECT_FLOAT_EQ(s.target[i], 0.5f / 16);
        }
    }
    // These two pin the border by index, apart from the formula used in the loop.
    EXPECT_EQ(s.target[14], 0.0f);
    EXPECT_GT(s.target[13], 0.0f);
}

TEST_F(SynthSpectrum, InitTrigSilencesEveryBandAndItsParameter)
{
    with_bass(true);
    synth s;
    s.active = true;
    one_band(s);
    s.update();
    // Moves amplitude and phase off zero first; otherwise the zeros checked below would prove
    // nothing.
    pull(s, 64);
    for (INT32 i = 0; i < synth::BAND_PARAM_NB; i++)
        s.level[i] = 0.25f;
    s.init_trig = true;
    s.update();
    EXPECT_FALSE(s.init_trig);
    for (INT32 i = 0; i < synth::TABLE_SIZE; i++) {
        ASSERT_EQ(s.amplitude[i], 0.0f) << i;
        ASSERT_EQ(s.phase[i], 0.0f) << i;
        ASSERT_EQ(s.level[i], 0.0f) << i;
    }
    // band_01 .. band_32 are the first levels.
    const INT32 first = 25;
    for (INT32 i = 0; i < synth::BAND_PARAM_NB; i++) {
        c_param* p = s._params.get_param(first + i);
        // The parameter points at the level itself, so zeroing the table also zeroes what the
        // parameter shows.
        ASSERT_EQ(p->value, &s.level[i]) << i;
    }
}

TEST_F(SynthSpectrum, AOneFrameBufferJumpsToTheTargets)
{
    with_bass(true);
    synth s;
    s.active = true;
    one_band(s);
    s.update();
    const std::vector<float> one = pull(s, 1);
    // A glide normally spreads over the buffer; a single frame leaves no span for it, so the
    // amplitude must land exactly on the target.
    EXPECT_EQ(s.amplitude[0], 1.0f);
    EXPECT_EQ(one[0], one[1]);
}

TEST_F(SynthSpectrum, APlainBandPeaksAtItsFrequency)
{
    with_bass(true);
    synth s;
    s.active = true;
    one_band(s);
    // At 0.5 both shaping values leave the sine as it is, which the peak and spectrum checks rely
    // on.
    EXPECT_EQ(s.shape_gain, 0.5f);
    EXPECT_EQ(s.shape_bias, 0.5f);
    s.update();
    pull(s, 44100);  // the glide from silence
    const std::vector<float> out = pull(s, 44100);
    std::vector<double> left(44100);
    double peak = 0;
    for (size_t j = 0; j < 44100; j++) {
        ASSERT_EQ(out[2 * j], out[2 * j + 1]);
        ASSERT_GE(out[2 * j], -1.0f);
        ASSERT_LE(out[2 * j], 1.0f);
        left[j] = out[2 * j];
        peak = std::max(peak, std::fabs(left[j]));
    }
    EXPECT_GT(peak, 0.99);
    // Read right after the pull with no update() between, so the procedure itself keeps these
    // extremes.
    EXPECT_LE(s.signal_max, 1.0f);
    EXPECT_GT(s.signal_max, 0.99f);
    EXPECT_GE(s.signal_min, -1.0f);
    EXPECT_LT(s.signal_min, -0.99f);
    // One second: bins of 1 Hz.
    std::vector<fftw_complex> spectrum(44100 / 2 + 1);
    // FFTW_ESTIMATE plans without overwriting the arrays; a measuring flag would destroy the
    // samples already stored in left.
    fftw_plan plan = fftw_plan_dft_r2c_1d(44100, left.data(), spectrum.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    size_t best = 0;
    double best_power = 0;
    // Starts at bin 1 to leave out the constant part of the signal.
    for (size_t k = 1; k < spectrum.size(); k++) {
        const double power = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
        if (power > best_power) {
            best_power = power;
            best = k;
        }
    }
    EXPECT_NEAR(static_cast<double>(best), 632.46, 1.0);
}

TEST_F(SynthSpectrum, ShapingSquaresTheWave)
{
    with_bass(true);
    struct shape_case {
        FLOAT32 gain;
        // A plain sine of peak 1 has an RMS of 0.707 and a square wave 1, so a higher gain must
        // move the value toward 1.
        double rms_min, rms_max;  // of a wave of peak 1
    } const cases[] = {{0.5f, 0.70, 0.72}, {0.9f, 0.85, 1.0}};
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.gain);
        synth s;
        s.active = true;
        one_band(s);
        s.shape_gain = c.gain;
        s.update();
        // Dropped, because the rise from silence would lower the RMS.
        pull(s, 4410);
        const std::vector<float> out = pull(s, 4410);
        double sum = 0;
        for (size_t j = 0; j < 4410; j++)
            sum += out[2 * j] * out[2 * j];
        const double rms = std::sqrt(sum / 4410);
        EXPECT_GT(rms, c.rms_min);
        EXPECT_LT(rms, c.rms_max);
    }
}

TEST_F(SynthSpectrum, ARefusedStreamIsToldAndTriedWhileActive)
{
    with_bass(false);
    synth s;
    {
        print_probe probe;
        s.start_trig = true;
        s.update();
        EXPECT_EQ(probe.count("Can't open Bass Channel"), 1);
        // The failed start clears active, so the next update() does not try again and the count
        // stays at 1.
        EXPECT_FALSE(s.active);
        s.update();
        EXPECT_EQ(probe.count("Can't open Bass Channel"), 1);
    }
    // While active every update tries again: the line is counted.
    print_probe probe;
    s.active = true;
    s.update();
    s.update();
    // The line was already told above, so both retries are only counted: none printed, two untold.
    EXPECT_EQ(probe.count("Can't open Bass Channel"), 0);
    EXPECT_EQ(snd_synth_error_repeat().untold("c_bdd_snd_synth_spectrum::open_stream"), 2);
    EXPECT_FALSE(s.stream_open);
}

// Said by each update after a buffer that met it, a debug break with no
// text (its own line); the print layer (off in this program) counts the
// repeats in the running program.
TEST_F(SynthSpectrum, ABadAmplitudeIsToldByEachUpdateThatFollowsIt)
{
    const std::string no_text_line = "!!! debug_break() Try to print empty string.";
    with_bass(true);
    synth s;
    s.active = true;
    one_band(s);
    s.update();
    print_probe probe;
    // Amplitude and target are both set, so the glide stays at the bad value for the whole buffer.
    s.amplitude[0] = 2e6f;
    s.target[0] = 2e6f;
    pull(s, 16);
    s.update();
    // The update just made recomputed the target from the level, so only the amplitude is driven
    // up again.
    s.amplitude[0] = 2e6f;
    pull(s, 16);
    s.update();
    // One line per update, not one for each of the 16 frames.
    EXPECT_EQ(probe.count(no_text_line), 2);
    // An update after buffers that met nothing says nothing.
    s.amplitude[0] = 0.5f;
    s.target[0] = 0.5f;
    s.phase[0] = 0.25f;
    pull(s, 16);
    s.update();
    EXPECT_EQ(probe.count(no_text_line), 2);
    // An empty buffer gives 0 bytes, and the next update the same line.
    float none[2] = {0, 0};
    EXPECT_EQ(synth::stream_proc(11, none, 0, &s), 0u);
    EXPECT_EQ(probe.count(no_text_line), 2) << "not on the playback thread";
    s.update();
    EXPECT_EQ(probe.count(no_text_line), 3);
    // The update before consumed the mark, so this one has nothing to tell.
    s.update();
    EXPECT_EQ(probe.count(no_text_line), 3);
    EXPECT_EQ(probe.count("stream_proc"), 0);
}

// A bank whose current and UI indexes are fixed at 0; the test places and frees its image by slot
// number.
class score_bank : public c_bind_img<c_img_2d> {
public:
    score_bank() : c_bind_img<c_img_2d>(1, 64) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

// Image 40 of the bank, a column of two rows (red 255 and 128), gives the
// bands their levels; without the image the levels stay.
TEST_F(SynthSpectrum, TheScoreImageGivesTheLevels)
{
    with_bass(true);
    score_bank bank;
    bdd_img_bank = &bank;
    c_img_2d* image = new c_img_2d();
    ASSERT_EQ(image->set_format_and_alloc(1, 2, qvk::RGBA_INT8, "test"), 0);
    image->data[0] = 255;
    // The second row begins one stride further on, and component 0 reads its red value.
    image->data[image->stride] = 128;
    bank.set_img(synth::SCORE_IMAGE, image);
    synth s;
    s.active = true;
    s.use_image = true;
    s.volume = 1;
    s.band_nb = 3;
    s.component = 0;
    s.level_min = 0;
    s.level_max = 1;
    s.freq_u = 0;
    s.update();
    EXPECT_EQ(synth::score_image, image);
    bool full = false, half = false;
    for (INT32 i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // 255 gives level 1 and 128 gives about 0.502. The middle band may fall on either row, so
        // each band may match either value, but both must appear.
        const bool is_full = std::fabs(s.level[i] - 1.0f) < 1e-3f;
        const bool is_half = std::fabs(s.level[i] - 128 / 255.0f) < 1e-2f;
        EXPECT_TRUE(is_full || is_half) << s.level[i];
        full = full || is_full;
        half = half || is_half;
        EXPECT_GT(s.target[i], 0.0f);
    }
    EXPECT_TRUE(full);
    EXPECT_TRUE(half);
    bank.free_img(synth::SCORE_IMAGE);
    s.level[0] = 0.25f;
    s.update();
    // The static pointer must be dropped by the update after the image is freed, or it would point
    // at a dead image.
    EXPECT_EQ(synth::score_image, nullptr);
    EXPECT_EQ(s.level[0], 0.25f);
    bdd_img_bank = nullptr;
}

TEST(SynthSpectrumMath, BiasAndScoreLevels)
{
    EXPECT_FLOAT_EQ(synth::bias(0.25f, 0.5f), 0.25f);
    // At 0.5 the curve returns the bias itself: (1 / 0.7 - 2) * 0.5 + 1 = 0.714, and 0.5 / 0.714 =
    // 0.7.
    EXPECT_FLOAT_EQ(synth::bias(0.5f, 0.7f), 0.5f / ((1 / 0.7f - 2) * 0.5f + 1));
    struct level_case {
        // Reversed bounds flip the scale: (0.25 - 1) / (0 - 1) = 0.75. Values outside the range
        // give 0 instead of being clamped, the upper bound counts as inside, and equal bounds give
        // 1 only on an exact hit.
        FLOAT32 value, lo, hi, level;
    } const cases[] = {{0.5f, 0, 1, 0.5f}, {0.25f, 1, 0, 0.75f}, {1.5f, 0, 1, 0}, {-0.1f, 0, 1, 0},
                       {0.3f, 0.3f, 0.3f, 1}, {0.4f, 0.3f, 0.3f, 0}, {1, 0, 1, 1}};
    for (const level_case& c : cases)
        EXPECT_FLOAT_EQ(synth::score_level(c.value, c.lo, c.hi), c.level) << c.value << " " << c.lo << " " << c.hi;
}

}  // namespace
