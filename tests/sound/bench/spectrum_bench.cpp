// The sound input's analysis (c_snd_input::compute_spectra: each channel's
// samples of the newest block taken out of the interleaved 16-bit block
// and scaled, FFTW's real-to-halfcomplex transform of half the block, the
// magnitudes of bins 0 to a quarter of the block, raw or in decibels)
// beside FFTW called directly for the same transform, window (none: the
// block as it came) and magnitudes, planned once with the same flags. The
// blocks are the input's own size (2048 samples across the channels), made
// at the start from tones and noise sampled at 44.1 or 48 kHz, mono or
// stereo. A program, not a test: interleaved pairs of samples on one
// pinned core (thread time), medians and interquartile ranges, the load at
// both ends.
// Run: build/spectrum_bench [pairs, default 15] [blocks a sample, default 2000]
// QVK_BENCH_CPU=N pins to core N.
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/bench_pairs.h"
#include "math/rand.h"
#include "sound/dll_fftw3.h"
#include "sound/snd_input.h"
#include "sound/spectrum.h"

namespace {

constexpr INT32 BLOCK_SAMPLES = 2048;  // the input's block, all channels
constexpr INT32 BLOCK_COUNT = 64;      // distinct blocks, taken in turn

// BLOCK_COUNT consecutive blocks of 16-bit little-endian samples,
// interleaved: three partials whose loudness drifts, plus noise.
std::vector<UINT8> make_blocks(INT32 rate, INT32 channels)
{
    const INT32 frames = BLOCK_SAMPLES / channels;
    std::vector<UINT8> bytes((size_t)BLOCK_COUNT * BLOCK_SAMPLES * 2);
    c_rand_lin r(77u + (UINT32)rate + (UINT32)channels);
    const double pi2 = 6.283185307179586;
    size_t at = 0;
    for (INT32 f = 0; f < BLOCK_COUNT * frames; ++f) {
        const double t = (double)f / rate;
        for (INT32 c = 0; c < channels; ++c) {
            const double noise = (double)r.next() * 2.3283064365386963e-10 - 0.5;
            const double v = 0.30 * std::sin(pi2 * (220.0 + 3 * c) * t) * (0.6 + 0.4 * std::sin(pi2 * 0.7 * t)) +
                             0.15 * std::sin(pi2 * 1375.0 * t) + 0.08 * std::sin(pi2 * 6100.0 * t) + 0.1 * noise;
            const INT16 s = (INT16)std::lround(std::max(-1.0, std::min(1.0, v)) * 32000.0);
            bytes[at++] = (UINT8)((UINT16)s & 0xff);
            bytes[at++] = (UINT8)((UINT16)s >> 8);
        }
    }
    return bytes;
}

// ---------------------------------------------------------------- ours

// An analysis object set up as an open 16-bit input of `channels` leaves
// it (the spectra made at opening, one block buffer), the block buffer
// pointed at the recorded blocks in turn.
struct ours {
    c_snd_input in;
    explicit ours(INT32 channels, bool log)
    {
        in.channels = channels;
        in.channel_nb = channels;
        in.bits = 16;
        in.sample_bytes = 2;
        in.capture_bytes = BLOCK_SAMPLES * 2;
        in.sample_per_capture = BLOCK_SAMPLES;
        in.amplitude_raw = 1;
        in.amplitude_in_log = log ? 1 : 0;
        in._active = 1;
        for (INT32 c = 0; c < channels; ++c)
            in.spectra.push_back(new c_spectrum(BLOCK_SAMPLES));
    }
    ~ours() { in.capture_buffer = nullptr; }  // the blocks are the bench's
    ours(const ours&) = delete;
    ours& operator=(const ours&) = delete;
    void block(UINT8* bytes)
    {
        in.capture_buffer = bytes;
        in.compute_spectra();
    }
    const FLOAT32* spectrum(INT32 c) const { return in.spectra[(size_t)c]->spectrum; }
};

// ---------------------------------------------------------------- bare

// One plan a channel of half the block, the same kind and flags.
struct bare {
    INT32 channels = 1;
    bool log = false;
    INT32 m = BLOCK_SAMPLES / 2;
    std::vector<double*> in, out;
    std::vector<fftw_plan> plans;
    std::vector<std::vector<FLOAT32>> spectra;

    bare(INT32 channel_count, bool in_log) : channels(channel_count), log(in_log)
    {
        for (INT32 c = 0; c < channels; ++c) {
            in.push_back(fftw_alloc_real((size_t)m));
            out.push_back(fftw_alloc_real((size_t)m));
            plans.push_back(fftw_plan_r2r_1d(m, in.back(), out.back(), FFTW_R2HC, FFTW_PATIENT));
            std::fill(in.back(), in.back() + m, 0.0);
            spectra.emplace_back((size_t)(m / 2 + 1), 0.f);
        }
    }
    ~bare()
    {
        for (size_t c = 0; c < plans.size(); ++c) {
            fftw_destroy_plan(plans[c]);
            fftw_free(in[c]);
            fftw_free(out[c]);
        }
    }
    bare(const bare&) = delete;
    bare& operator=(const bare&) = delete;
    void block(const UINT8* bytes)
    {
        const INT32 frames = std::min(BLOCK_SAMPLES / channels, m);
        const double scale = 1.0 / 32768.0;
        for (INT32 c = 0; c < channels; ++c) {
            double* x = in[(size_t)c];
            const UINT8* p = bytes + 2 * c;
            for (INT32 i = 0; i < frames; ++i, p += 2 * channels)
                x[i] = (double)(INT16)(UINT16)(p[0] | (p[1] << 8)) * scale;
            fftw_execute(plans[(size_t)c]);
            const double* y = out[(size_t)c];
            FLOAT32* s = spectra[(size_t)c].data();
            s[0] = (FLOAT32)(log ? std::max(20.0 * std::log10(std::fabs(y[0])), 0.0) : std::fabs(y[0]));
            for (INT32 k = 1; k < m / 2; ++k) {
                double v = std::sqrt(y[k] * y[k] + y[m - k] * y[m - k]);
                if (log)
                    v = std::max(20.0 * std::log10(v), 0.0);
                s[k] = (FLOAT32)v;
            }
            const double v = std::fabs(y[m / 2]);
            s[m / 2] = (FLOAT32)(log ? std::max(20.0 * std::log10(v), 0.0) : v);
        }
    }
};

// The largest difference between the two sides' spectra after one block.
double largest_difference(ours& a, bare& b, UINT8* bytes)
{
    a.block(bytes);
    b.block(bytes);
    double d = 0;
    for (INT32 c = 0; c < b.channels; ++c)
        for (INT32 k = 0; k <= b.m / 2; ++k)
            d = std::max(d, (double)std::fabs(a.spectrum(c)[k] - b.spectra[(size_t)c][(size_t)k]));
    return d;
}

}  // namespace

int main(int argc, char** argv)
{
    const int pair_count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const INT32 per_sample = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
    dll_fftw3.link();
    std::printf("spectrum_bench: load average %s at the start; %d pairs of %d blocks a sample\n",
                bench_pairs::load_average().c_str(), pair_count, (int)per_sample);
    bench_pairs::pinned pin(true);
    std::printf("core %d\n", pin.cpu());
    std::printf("| Rate | Channels | Magnitudes | Ours us a block | FFTW us a block | Ours / FFTW | Largest difference |\n"
                "|---:|---:|---|---:|---:|---:|---:|\n");
    for (const INT32 rate : {44100, 48000})
        for (const INT32 channels : {1, 2})
            for (const bool log : {false, true}) {
                std::vector<UINT8> blocks = make_blocks(rate, channels);
                ours a(channels, log);
                bare b(channels, log);
                auto at = [&](INT32 i) { return &blocks[(size_t)(i % BLOCK_COUNT) * BLOCK_SAMPLES * 2]; };
                const double difference = largest_difference(a, b, at(5));
                auto time_of = [&](auto&& one_block) {
                    const double t0 = bench_pairs::seconds_now(true);
                    for (INT32 i = 0; i < per_sample; ++i)
                        one_block(at(i));
                    return (bench_pairs::seconds_now(true) - t0) * 1e6 / per_sample;
                };
                time_of([&](UINT8* p) { a.block(p); });  // warm
                time_of([&](UINT8* p) { b.block(p); });
                const bench_pairs::pairs p = bench_pairs::run_pairs(
                    pair_count, [&] { return time_of([&](UINT8* q) { a.block(q); }); },
                    [&] { return time_of([&](UINT8* q) { b.block(q); }); });
                std::printf("| %d | %d | %s | %s | %s | %s | %.2g |\n", (int)rate, (int)channels,
                            log ? "decibels" : "raw", bench_pairs::text(bench_pairs::spread_of(p.ours)).c_str(),
                            bench_pairs::text(bench_pairs::spread_of(p.peer)).c_str(),
                            bench_pairs::text(bench_pairs::spread_of(bench_pairs::ratios(p.ours, p.peer))).c_str(),
                            difference);
                std::fflush(stdout);
            }
    std::printf("spectrum_bench: load average %s at the end\n", bench_pairs::load_average().c_str());
    return 0;
}
