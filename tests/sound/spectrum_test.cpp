// The spectrum of one channel: bins written by the transform, raw
// magnitudes, decibels, the learned calibration range and the factors
// generated after a load. FFTW is bound by the sound master, as in the
// program.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sound/snd_master.h"
#include "sound/spectrum.h"
#include "sound_fixture.h"

namespace {

// Feeds hand-made samples to c_spectrum through fft_in, runs compute() and checks the bins
// together with the per-bin cal_min, cal_max and cal_factor. In these cases compute(true, false)
// gives raw magnitudes, compute(true, true) decibels and compute(false, false) values scaled by
// the calibration range. The fixture holds a sound master for the whole test body, so it exists
// before a spectrum is built and goes after the local spectrum is destroyed. Console output is
// captured around calls that print, and each capture ends before the next begins, since gtest
// allows one at a time.
class Spectrum : public sound_test::sound_case {
protected:
    void SetUp() override
    {
        sound_case::SetUp();
        testing::internal::CaptureStdout();
        master_ = new snd::c_snd_master;
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        delete master_;
        testing::internal::GetCapturedStdout();
        sound_case::TearDown();
    }
    // A sine of amplitude a on bin k of the 1024-point transform; the half
    // the transform does not read gets a large constant.
    static void sine_on_bin(c_spectrum& s, double a, int k)
    {
        // With size 2048 the wave fills samples 0..1023 and makes exactly k cycles there, so its
        // energy stays in bin k. If the 1000.0 half were read, it would swamp the expected
        // magnitudes.
        for (int i = 0; i < s.size; i++)
            s.fft_in[i] = i < s.size / 2 ? a * std::sin(2 * M_PI * k * i / (s.size / 2)) : 1000.0;
    }
    static void constant(c_spectrum& s, double c)
    {
        for (int i = 0; i < s.size; i++)
            s.fft_in[i] = c;
    }

private:
    snd::c_snd_master* master_ = nullptr;
};

TEST_F(Spectrum, RawMagnitudesOfAUnitSineOnBin37)
{
    c_spectrum s(2048);
    ASSERT_TRUE(s.usable());
    // Capacity follows the full size, 2048 / 2 + 1 = 1025, while the computed bins follow the
    // 1024-point transform, 1024 / 2 + 1 = 513.
    EXPECT_EQ(s.bin_capacity, 1025);
    EXPECT_EQ(s.bins_computed(), 513);
    // Something above Nyquist that no computation may touch.
    for (int k = 513; k < 1025; k++)
        s.spectrum[k] = 0;
    sine_on_bin(s, 1.0, 37);
    s.compute(true, false);
    // An unnormalized real transform of N points gives a sine of amplitude a the magnitude a * N /
    // 2, here 1 * 1024 / 2 = 512.
    EXPECT_NEAR(s.spectrum[37], 512.0f, 512 * 0.01);
    for (int k = 0; k <= 512; k++) {
        if (k != 37) {
            EXPECT_LT(s.spectrum[k], 1.0f) << k;
        }
    }
    for (int k = 513; k < 1025; k++)
        ASSERT_EQ(s.spectrum[k], 0.0f) << k;
    // Raw mode neither reads nor learns a range.
    for (int k = 0; k < 1025; k++) {
        ASSERT_EQ(s.cal_max[k], 0.0f);
        ASSERT_EQ(s.cal_min[k], 0.0f);
    }
}

struct log_row {
    double magnitude;
    float expected;
};

TEST_F(Spectrum, DecibelsAreNeverBelowZero)
{
    // The level is 20 * log10(magnitude): 10 gives 20 and 100 gives 40. 0.5 would give about -6
    // and 0 minus infinity, and both must come out as 0.
    const log_row rows[] = {{10, 20}, {100, 40}, {0.5, 0}, {0, 0}, {1, 0}};
    c_spectrum s(2048);
    ASSERT_TRUE(s.usable());
    for (const log_row& r : rows) {
        // A constant gives bin 0 = 1024 x the constant.
        constant(s, r.magnitude / 1024);
        s.compute(true, true);
        EXPECT_NEAR(s.spectrum[0], r.expected, 1e-3) << r.magnitude;
    }
}

TEST_F(Spectrum, CalibrationOffAndNothingLearnedReadsZero)
{
    c_spectrum s(2048);
    sine_on_bin(s, 1.0, 37);
    // The sine puts about 512 into bin 37, so a zero there shows that the raw magnitude does not
    // leak through when no range exists.
    s.compute(false, false);
    for (int k = 0; k < 1025; k++)
        ASSERT_EQ(s.spectrum[k], 0.0f) << k;
}

TEST_F(Spectrum, SwitchingCalibrationOnClearsTheRangeThenReadsOne)
{
    c_spectrum s(2048);
    // Plants an old range, with its factor 1 / (5 - 3) = 0.5, so that the clearing below is
    // visible.
    for (int k = 0; k < 1025; k++) {
        s.cal_min[k] = 3;
        s.cal_max[k] = 5;
        s.cal_factor[k] = 0.5f;
    }
    testing::internal::CaptureStdout();
    // A new spectrum starts with calibration off, so this call changes nothing and must print
    // nothing.
    s.set_calibration(false);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "") << "same state";
    testing::internal::CaptureStdout();
    s.set_calibration(true);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Switch FFT Calibration to On."), std::string::npos) << out;
    for (int k = 0; k < 1025; k++) {
        ASSERT_EQ(s.cal_min[k], 0.0f);
        ASSERT_EQ(s.cal_max[k], 0.0f);
        ASSERT_EQ(s.cal_factor[k], 0.0f);
    }
    testing::internal::CaptureStdout();
    s.set_calibration(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    sine_on_bin(s, 1.0, 37);
    s.compute(false, false);
    int ones = 0;
    for (int k = 0; k <= 512; k++) {
        // The first value after the clear becomes the maximum while the minimum stays 0, so a bin
        // reads (v - 0) / (v - 0) = 1. A bin whose value is exactly 0 has an empty range and reads
        // 0.
        if (s.cal_max[k] > 0) {
            EXPECT_FLOAT_EQ(s.spectrum[k], 1.0f) << k;
            ones++;
        } else {
            EXPECT_EQ(s.spectrum[k], 0.0f) << k;
        }
    }
    // Rounding noise gives many bins a tiny non-zero value. The count keeps the loop from passing
    // with hardly any bin learned.
    EXPECT_GT(ones, 100);
    testing::internal::CaptureStdout();
    s.set_calibration(false);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Switch FFT Calibration to Off."), std::string::npos) << out;
    // Frozen: half as loud reads half.
    sine_on_bin(s, 0.5, 37);
    // Bin 37 now holds about 256 against the kept range 0..512. Had the range still been learning,
    // only the ratio to the old maximum would show the change.
    s.compute(false, false);
    EXPECT_NEAR(s.spectrum[37], 0.5f, 0.01);
}

TEST_F(Spectrum, AnEmptyRangeMetByAComputationReadsZeroOnceCalibrationIsOff)
{
    c_spectrum s(2048);
    testing::internal::CaptureStdout();
    s.set_calibration(true);
    constant(s, 1.0);
    // Raw mode delivers the exact float of bin 0 without touching the range, so the minimum and
    // maximum can be set equal to it.
    s.compute(true, false);
    const float v = s.spectrum[0];
    ASSERT_GT(v, 0.0f);
    // The range of bin 0 is exactly its value; a relaxation step makes the
    // bin recompute its factor over that empty range.
    s.cal_min[0] = v;
    s.cal_max[0] = v;
    // Shrinking a range of width 0 leaves it empty, and the factor 1 / (max - min) would divide by
    // zero. The expected factor is 0 instead.
    s.decay = 0.5f;
    s.compute(false, false);
    EXPECT_EQ(s.cal_factor[0], 0.0f);
    EXPECT_EQ(s.spectrum[0], 0.0f);
    s.set_calibration(false);
    testing::internal::GetCapturedStdout();
    // Louder sound on that bin still reads 0, never a huge number.
    constant(s, 4.0);
    s.compute(false, false);
    EXPECT_EQ(s.spectrum[0], 0.0f);
    EXPECT_TRUE(std::isfinite(s.spectrum[0]));
}

TEST_F(Spectrum, RelaxationShrinksTheRangeTowardItsMiddle)
{
    c_spectrum s(2048);
    testing::internal::CaptureStdout();
    s.set_calibration(true);
    testing::internal::GetCapturedStdout();
    s.cal_min[0] = 0;
    s.cal_max[0] = 100;
    constant(s, 50.0 / 1024);
    s.decay = 0.2f;
    // A decay of 0.2 takes 20 of the width 100, 10 from each end, leaving 10..90. The value 50
    // lies inside and does not widen it, so it reads (50 - 10) / 80 = 0.5.
    s.compute(false, false);
    EXPECT_FLOAT_EQ(s.cal_min[0], 10.0f);
    EXPECT_FLOAT_EQ(s.cal_max[0], 90.0f);
    EXPECT_NEAR(s.spectrum[0], 0.5f, 1e-4);
}

// One set of ranges to generate factors from, and the report expected for it.
struct factor_row {
    int equal_below_nyquist;  // bins 0..512 with minimum = maximum
    bool above_distinct;      // bins 513..1024 given distinct values
    const char* line;         // expected error line part, or null for none
};

TEST_F(Spectrum, FactorsAfterALoadCountOnlyTheComputedBins)
{
    // In the first two rows bins 513..1024 are all equal as well, yet the count stays at 3 or no
    // line appears. The last row makes all 513 computed bins equal.
    const factor_row rows[] = {
        {3, false, "c_spectrum::calibrate_generate_factor() Calibration 3  data invalid in the_file."},
        {0, false, nullptr},
        {0, true, nullptr},
        {513, true, "Calibration 513  data invalid in the_file."},
    };
    for (const factor_row& r : rows) {
        c_spectrum s(2048);
        for (int k = 0; k < 1025; k++) {
            const bool equal = k <= 512 ? k < r.equal_below_nyquist : !r.above_distinct;
            s.cal_min[k] = 1;
            s.cal_max[k] = equal ? 1.0f : 3.0f;
        }
        testing::internal::CaptureStdout();
        s.calibrate_generate_factor("the_file");
        const std::string out = testing::internal::GetCapturedStdout();
        if (r.line)
            EXPECT_NE(out.find(r.line), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("data invalid"), std::string::npos) << out;
        // Factors are generated for the whole capacity, also above the computed bins: 1 / (3 - 1)
        // = 0.5 for a distinct pair and 0 for an equal one.
        for (int k = 0; k < 1025; k++)
            ASSERT_EQ(s.cal_factor[k], s.cal_max[k] == s.cal_min[k] ? 0.0f : 0.5f) << k;
    }
}

}  // namespace

namespace {

class SpectrumUnusable : public sound_test::sound_case {};

TEST_F(SpectrumUnusable, ASizeWithoutATransformIsReportedOnceAndComputesNothing)
{
    testing::internal::CaptureStdout();
    snd::c_snd_master* master = new snd::c_snd_master;
    testing::internal::GetCapturedStdout();
    // Half of each size, in integer division, is 0, 0 and -4, which leaves no points to transform.
    for (INT32 n : {0, 1, -8}) {
        testing::internal::CaptureStdout();
        // Construction happens inside the capture, so the count covers the constructor and the
        // four calls after it.
        c_spectrum s(n);
        s.compute(true, false);
        s.compute(false, true);
        s.set_calibration(true);
        s.calibrate_generate_factor("f");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(s.usable()) << n;
        size_t lines = 0;
        for (size_t at = out.find("c_spectrum::init()"); at != std::string::npos;
             at = out.find("c_spectrum::init()", at + 1))
            lines++;
        EXPECT_EQ(lines, 1u) << n << out;
    }
    testing::internal::CaptureStdout();
    delete master;
    testing::internal::GetCapturedStdout();
}

}  // namespace
