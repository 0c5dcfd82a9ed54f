// The sound-data deformer (def_data.h): factory, parameter table, the frame
// acquisition and processing, and apply.
#include "bdd/deformer/def_data.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "sound/snd_input.h"
#include "sound/snd_master.h"
#include "sound/sound.h"

namespace {

using namespace bdd_rows;

// Displaces points by samples of live sound. update follows the inputs, sizes the buffers,
// acquires one frame per stream in use and advances counter. process_frame conditions the new
// frame inside a ring of past frames, combines it with older ones and leaves the outcome in
// result, which apply reads by position along axe_src. Stream 0 serves the main channel, and
// stream 1 exists only for a lissajou figure with a real second channel. The buffers change in
// update, so apply must not run at the same time.
const char* const data_src_labels[] = {"SOUND_SPECTRUM_RAW", "SOUND_SPECTRUM_LINEAR", "SOUND_SPECTRUM", "SOUND_WAVE",
                                       "MIDI_CONTROL",       "MIDI_VELOCITY",         "TRAX_CSV_FILE",  nullptr};
const char* const abs_clamp_labels[] = {"No", "Abs", "Clamp_0", nullptr};
// From Average_2 on, the index equals the number of samples averaged, and process_frame uses it
// directly as the width.
const char* const data_filter_labels[] = {"No",        "Envelope",  "Average_2", "Average_3", "Average_4",
                                          "Average_5", "Average_6", "Average_7", "Average_8", nullptr};
const char* const sound_process_labels[] = {"No", "Average", "Max", "Max with decay", "Interpolate", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define DATA_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&data_src, Symbolic, "data_src", 1, 3, 1, 3, data_src_labels, 0) \
    ROW(&channel, Int32, "channel", 2, 1, 1, 8, nullptr, 0) \
    ROW(&sample_nb, Int32, "sample_nb", 1, 512, 1, 176400, nullptr, 0) \
    ROW(&axe_src, Symbolic, "axe_src", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&axe_dst, Symbolic, "axe_dst", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(&scale, Fp32, "scale", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&strenght, Fp32, "strenght", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset, Fp32, "offset", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&abs_clamp, Symbolic, "abs_clamp", 1, 0, 0, 2, abs_clamp_labels, 0) \
    ROW(&abs_clamp_value, Fp32, "abs_clamp_value", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&data_filter, Symbolic, "data_filter", 1, 0, 0, 8, data_filter_labels, 0) \
    ROW(&data_filter_value, Fp32, "data_filter_value", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sound_process, Symbolic, "sound_process", 1, 0, 0, 4, sound_process_labels, 0) \
    ROW(&interval, Int32, "interval", 0, 1, 1, 128, nullptr, 0) \
    ROW(&strobe, Int32, "strobe", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&shape_gain, Fp32, "shape_gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&shape_bias, Fp32, "shape_bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&force_zero, Bool, "force_zero", 1, 0, 0, 1, nullptr, 0) \
    ROW(&abs, Bool, "abs", 1, 0, 0, 1, nullptr, 0) \
    ROW(&lissajou, Bool, "lissajou", 1, 0, 0, 1, nullptr, 0) \
    ROW(&lissajou_channel, Int32, "lissajou_channel", 1, 2, 1, 8, nullptr, 0) \
    ROW(&lissajou_fake, Bool, "lissajou_fake", 1, 0, 0, 1, nullptr, 0) \
    ROW(&lissajou_src_factor, Fp32, "lissajou_src_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&lissajou_fake_interval, Int32, "lissajou_fake_interval", 0, 128, I_MIN, I_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Origin...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0)

const c_param_def data_params[] = {DATA_ROWS(BDD_ROW_DEF)};
static_assert(std::size(data_params) == c_def_data::PARAM_NB, "one row per parameter");

// a modulo n in 0 .. n - 1 (0 for n 0).
INT32 wrap(INT64 a, INT32 n)
{
    if (n <= 0)
        return 0;
    // The remainder takes the sign of a, so -3 modulo 8 comes out as -3 and is lifted to 5.
    INT64 r = a % n;
    if (r < 0)
        r += n;
    return static_cast<INT32>(r);
}

// A sample index from a value of n x t: truncated, then wrapped; 0 for a
// value that is not finite.
INT32 sample_index(double at, INT32 n)
{
    if (!std::isfinite(at))
        return 0;
    // Reducing in double first keeps a huge value within the range of the integer cast. For n 512,
    // 1030.7 gives 6 and -1.5 gives 511.
    const double k = std::fmod(std::trunc(at), static_cast<double>(n));
    return wrap(static_cast<INT64>(k), n);
}

// The input that serves a channel with the driver as it is (no change of
// driver made for a look-up).
c_snd_input* input_of(INT32 channel)
{
    snd::c_snd_master* master = snd::c_snd_master::instance;
    if (master == nullptr || master->sound == nullptr)
        return nullptr;
    return master->sound->get_by_channel(channel);
}

}  // namespace

c_factory_base* c_def_data::get_factory()
{
    static c_factory<c_def_data> factory("def_data", c_deformer::get_factory(), "Deformer Data", "def", nullptr);
    return &factory;
}

c_def_data::c_def_data(c_factory_base* factory) : c_deformer(factory)
{
    channel = 1;
    lissajou_channel = 2;
    init_name_with("Data");
    param_init_with(data_params, PARAM_NB);
    counter = key_prev = key_last = 0;
    // Comes after param_init_with because the buffers depend on sample_nb and the lissajou
    // switches.
    size_frames();
}

void c_def_data::param_attach()
{
    void* const values[] = {DATA_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // Row 22 is the highest one follow_inputs touches, so a shorter table is left alone.
    if (_params.data == nullptr || _params.nb <= 22)
        return;
    follow_inputs(true);
}

void c_def_data::follow_inputs(bool always)
{
    if (_params.data == nullptr || _params.nb <= 22)
        return;
    // Positions of data_src and lissajou_channel in DATA_ROWS; they must be kept in step with the
    // table.
    const INT32 rows[2] = {2, 22};
    c_snd_input* const found[2] = {input_of(channel), input_of(lissajou_channel)};
    for (INT32 k = 0; k < 2; k++)
        if (always || found[k] != linked[k]) {
            _params.get_param(rows[k])->attach_obj(found[k]);
            linked[k] = found[k];
        }
}

void c_def_data::size_frames()
{
    const INT32 n = std::clamp(sample_nb, 1, 176400);
    // The second stream is held only while lissajou reads it.
    const bool second = lissajou && !lissajou_fake;
    const size_t ring_size = static_cast<size_t>(RING_NB) * static_cast<size_t>(n);
    // Nothing to do when the frame length is unchanged and the second ring is present exactly when
    // it is needed.
    if (n == frame_nb && ring[1].size() == (second ? ring_size : 0))
        return;
    try {
        for (INT32 s = 0; s < 2; s++) {
            if (s == 1 && !second) {
                // Swapping with an empty temporary releases the memory, which clear alone would
                // not.
                std::vector<FLOAT32>().swap(ring[1]);
                std::vector<FLOAT32>().swap(result[1]);
                continue;
            }
            // Switching lissajou alone leaves the first stream's buffers as they are.
            if (n == frame_nb && ring[s].size() == ring_size)
                continue;
            // A change of sample_nb keeps what the frames held (each frame
            // cut or padded with zeros), the counter and the keys with it.
            const size_t old_n = static_cast<size_t>(frame_nb);
            const size_t keep = std::min(old_n, static_cast<size_t>(n));
            std::vector<FLOAT32> next_ring(ring_size, 0.0f);
            // Frames are copied one by one because their spacing changes: going from 512 to 256
            // samples, frame 3 moves from offset 1536 to 768. A ring without the old layout, such
            // as a newly needed second one, starts at zero.
            if (ring[s].size() == static_cast<size_t>(RING_NB) * old_n)
                for (size_t f = 0; f < static_cast<size_t>(RING_NB); f++)
                    std::copy_n(ring[s].begin() + static_cast<std::ptrdiff_t>(f * old_n), keep,
                                next_ring.begin() + static_cast<std::ptrdiff_t>(f * static_cast<size_t>(n)));
            std::vector<FLOAT32> next_result(static_cast<size_t>(n), 0.0f);
            std::copy_n(result[s].begin(), std::min(keep, result[s].size()), next_result.begin());
            ring[s].swap(next_ring);
            result[s].swap(next_result);
        }
        // Set after both streams are done, since the loop reads the old length for each of them.
        frame_nb = n;
    } catch (const std::bad_alloc&) {
        for (INT32 s = 0; s < 2; s++) {
            std::vector<FLOAT32>().swap(ring[s]);
            std::vector<FLOAT32>().swap(result[s]);
        }
        // A length of 0 makes apply pass points through, and the next update tries the allocation
        // again because sample_nb is clamped to at least 1.
        frame_nb = 0;
        print_error("%s() can't allocate the frames of %d samples", "c_def_data::size_frames", n);
    }
}

FLOAT32* c_def_data::frame_slot(INT32 stream)
{
    // counter can turn negative after wrapping round, which wrap maps back to a valid slot.
    return ring[stream].data() + static_cast<size_t>(wrap(counter, RING_NB)) * static_cast<size_t>(frame_nb);
}

void c_def_data::acquire_frame(INT32 stream, INT32 c)
{
    if (frame_nb <= 0 || ring[stream].empty())
        return;
    snd::c_snd_master* master = snd::c_snd_master::instance;
    c_sound* driver = master ? master->get_sound() : nullptr;
    // Without a driver or an input, process_frame isn't reached, so result keeps the last frame
    // and the shape holds.
    if (driver == nullptr)
        return;
    c_snd_input* input = driver->get_by_channel(c);
    if (input == nullptr)
        return;
    FLOAT32* F = frame_slot(stream);
    const INT32 n = frame_nb;
    if (data_src == 1 || data_src == 2)
        input->get_spectrum_band(F, n, 0.0f, 1.0f);
    else if (data_src == 3)
        input->get_samples(F, n, c);
    process_frame(stream);
}

// Works in place on the current slot, so the ring stores frames already scaled, clamped and
// filtered, and the combinations over time read them in that state. The gain and bias shaping at
// the end touches result alone.
void c_def_data::process_frame(INT32 stream)
{
    const INT32 n = frame_nb;
    if (n <= 0 || ring[stream].size() != static_cast<size_t>(RING_NB) * static_cast<size_t>(n) ||
        result[stream].size() != static_cast<size_t>(n))
        return;
    FLOAT32* F = frame_slot(stream);
    FLOAT32* R = result[stream].data();
    for (INT32 i = 0; i < n; i++)
        F[i] = std::fma(F[i], strenght, offset);
    const FLOAT32 t = abs_clamp_value;
    if (abs_clamp == 1) {
        // Subtracting the threshold avoids a jump at its edge: with t 0.2, -0.5 becomes 0.3 and
        // 0.1 becomes 0.
        for (INT32 i = 0; i < n; i++)
            F[i] = std::fabs(F[i]) > t ? std::fabs(F[i]) - t : 0.0f;
    } else if (abs_clamp == 2) {
        // The sign is kept here, so with a threshold of 0.2 a sample of -0.5 becomes 0 and 0.5
        // becomes 0.3.
        for (INT32 i = 0; i < n; i++)
            F[i] = F[i] >= t ? F[i] - t : 0.0f;
    }
    if (data_filter == 1) {
        const FLOAT32 b = data_filter_value;
        // Follows the magnitude with a lag set by b: at 0.75, a step from 0 to 1 gives 0.25 on its
        // first sample. The first sample seeds the follower and isn't rewritten.
        FLOAT32 e = std::fabs(F[0]);
        for (INT32 i = 1; i < n; i++) {
            const FLOAT32 a = std::fabs(F[i]);
            e = a - a * b + e * b;
            F[i] = e;
        }
    } else if (data_filter >= 2 && data_filter <= 8) {
        const INT32 k = data_filter;
        // No mean can be formed over a frame not longer than the width.
        if (n > k) {
            const FLOAT32 inv = 1.0f / static_cast<FLOAT32>(k);
            // Each mean reads its own sample and later ones, none of them overwritten yet, so no
            // second buffer is needed.
            for (INT32 i = 0; i <= n - k - 1; i++) {
                FLOAT32 sum = 0;
                for (INT32 j = 0; j < k; j++)
                    sum += F[i + j];
                F[i] = inv * sum;
            }
            // The tail has too few samples ahead and repeats the last mean. For n 512 and width 4,
            // samples 508 to 511 copy sample 507.
            for (INT32 i = n - k; i < n; i++)
                F[i] = F[n - k - 1];
        }
    }
    // The ring can't look back further than RING_NB frames.
    const INT32 I = std::clamp(interval, 0, RING_NB);
    const INT32 slot = wrap(counter, RING_NB);
    auto older = [&](INT32 k) {
        return ring[stream].data() + static_cast<size_t>(wrap(static_cast<INT64>(slot) - k, RING_NB)) * n;
    };
    if (sound_process == 0 || (sound_process == 4 && I == 0)) {
        std::copy(F, F + n, R);
    } else if (sound_process >= 1 && sound_process <= 3) {
        const INT64 s = strobe;
        // With strobe 3, result is refreshed when counter is a multiple of 4 and held in between.
        // Excluding -1 avoids a modulo by zero, 64-bit arithmetic lets the largest strobe take the
        // added 1, and the double modulo handles a negative counter.
        const bool held = s != 0 && s != -1 && ((counter % (s + 1)) + (s + 1)) % (s + 1) != 0;
        if (!held) {
            std::copy(F, F + n, R);
            // The interval includes the current frame, so an interval of 1 adds no older ones.
            for (INT32 k = 1; k <= I - 1; k++) {
                const FLOAT32* O = older(k);
                if (sound_process == 1) {
                    for (INT32 i = 0; i < n; i++)
                        R[i] = R[i] + O[i];
                } else if (sound_process == 2) {
                    for (INT32 i = 0; i < n; i++)
                        R[i] = std::max(O[i], R[i]);
                } else {
                    // Older frames count less: for an interval of 4 the weights are 3/4, 1/2 and
                    // 1/4.
                    const FLOAT32 w = static_cast<FLOAT32>(I - k) / static_cast<FLOAT32>(I);
                    for (INT32 i = 0; i < n; i++)
                        R[i] = std::max(w * O[i], R[i]);
                }
            }
            if (sound_process == 1 && I >= 2) {
                const FLOAT32 inv = 1.0f / static_cast<FLOAT32>(I);
                for (INT32 i = 0; i < n; i++)
                    R[i] = R[i] * inv;
            }
        }
    } else if (sound_process == 4) {
        if (static_cast<INT64>(counter) > static_cast<INT64>(I) + key_last) {
            key_prev = key_last;
            key_last = counter;
        }
        const FLOAT32* A = ring[stream].data() + static_cast<size_t>(wrap(key_prev, RING_NB)) * n;
        const FLOAT32* B = ring[stream].data() + static_cast<size_t>(wrap(key_last, RING_NB)) * n;
        // Equal key frames (the first frames) hold the older one.
        const FLOAT32 tt = key_last == key_prev ? 0.0f
                                                : static_cast<FLOAT32>(counter - key_last) /
                                                      static_cast<FLOAT32>(key_last - key_prev);
        for (INT32 i = 0; i < n; i++)
            R[i] = std::fma(tt, B[i] - A[i], A[i]);
    }
    if (shape_gain == 0.5f && shape_bias == 0.5f)
        return;
    // The curve works on values normalised to the frame's own range, so its minimum and maximum
    // stay where they are.
    FLOAT32 lo = R[0], hi = R[0];
    for (INT32 i = 1; i < n; i++) {
        lo = std::min(lo, R[i]);
        hi = std::max(hi, R[i]);
    }
    // A flat frame has no range to divide by and nothing to bend.
    if (lo == hi)
        return;
    const FLOAT32 inv = 1.0f / (hi - lo);
    const FLOAT32 K = 1.0f / (1.0f - shape_gain) - 2.0f, Bk = 1.0f / shape_bias - 2.0f;
    for (INT32 i = 0; i < n; i++) {
        const FLOAT32 x = (R[i] - lo) * inv;
        FLOAT32 g;
        // Gain 1 would make K a division by zero; its limit is a step at the middle, chosen here
        // directly.
        if (shape_gain == 1.0f) {
            g = x < 0.5f ? 0.0f : 1.0f;
        } else {
            const FLOAT32 e = 1.0f - 2.0f * x, f = K * e;
            g = e > 0 ? x / (f + 1.0f) : (f - x) / (f - 1.0f);
        }
        const FLOAT32 h = g / (Bk * (1.0f - g) + 1.0f);
        // Back to the original range. With lo 0, hi 8, gain 0.75 and bias 0.5, a sample of 2 is
        // normalised to 0.25, bent to 0.125 and stored as 1.
        R[i] = lo + (hi - lo) * h;
    }
}

void c_def_data::update()
{
    follow_inputs(false);
    // Must precede the acquisition, which writes frame_nb samples into the slot.
    size_frames();
    acquire_frame(0, channel);
    if (lissajou && !lissajou_fake)
        acquire_frame(1, lissajou_channel);
    // Advanced last, so both streams fill the same slot number. The unsigned addition avoids
    // signed overflow.
    counter = static_cast<INT32>(static_cast<UINT32>(counter) + 1u);
    ready = true;
}

void c_def_data::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    const INT32 n = frame_nb, a = axe_src, d = axe_dst;
    if (n <= 0 || a < 0 || a > 2 || d < 0 || d > 2) {
        def_copy_points(src, dst, count);
        return;
    }
    const FLOAT32 o = origin[a];
    const FLOAT32* R0 = result[0].data();
    // The second stream's frame, when it is held (else it reads 0).
    const FLOAT32* R1 = result[1].size() == static_cast<size_t>(n) ? result[1].data() : nullptr;
    const FLOAT32 nf = static_cast<FLOAT32>(n);
    for (INT32 k = 0; k < count; k++) {
        const FLOAT32* p = src + 3 * k;
        FLOAT32* q = dst + 3 * k;
        const FLOAT32 x = p[0], y = p[1], z = p[2];
        // Keeps the input coordinates readable after q is written, for when dst and src are the
        // same array.
        const FLOAT32 pin[3] = {x, y, z};
        q[0] = x, q[1] = y, q[2] = z;
        if (!lissajou) {
            // The wave is read in the opposite direction along the axis to the spectrum.
            const FLOAT32 t = data_src == 3 ? (o - pin[a]) * scale : (pin[a] - o) * scale;
            // The small subtraction puts an exact end on the last sample: for n 512, t 1 gives 511
            // instead of wrapping to 0, and t 0 still gives 0.
            const INT32 i = sample_index(static_cast<double>(nf * t) - 0.000001, n);
            const FLOAT32 e = pin[d], f = R0[i];
            if (force_zero && std::fabs(static_cast<double>(f)) < 0.01) {
                // Flattens the coordinate itself to 0 for near-silent samples, not just the
                // displacement.
                q[d] = 0;
            } else if (abs) {
                const FLOAT32 m = std::fabs(e) + std::fabs(f);
                // The magnitudes add up, and the sign is positive when coordinate and sample
                // agree: 2 with -3 gives -5, while -2 with -3 gives 5.
                q[d] = ((e >= 0) == (f >= 0)) ? m : -m;
            } else {
                q[d] = e + f;
            }
        } else {
            const INT32 i = sample_index(static_cast<double>(((pin[a] - o) * scale) * nf), n);
            // The figure is drawn on the two axes other than axe_dst, whose own coordinate passes
            // unchanged.
            const INT32 d1 = (d + 1) % 3, d2 = (d + 2) % 3;
            const FLOAT32 m = lissajou_src_factor;
            // lissajou_src_factor sets how much of the original coordinate remains; 0 leaves the
            // sample alone.
            q[d1] = std::fma(pin[d1], m, R0[i]);
            const FLOAT32 v =
                lissajou_fake ? R0[wrap(static_cast<INT64>(i) + lissajou_fake_interval, n)] : (R1 ? R1[i] : 0.0f);
            q[d2] = std::fma(pin[d2], m, v);
        }
    }
}
