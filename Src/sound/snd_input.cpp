// The sound-analysis object: its factory and rows, and the opening, closing
// and once-a-frame draining of its capture input.
#include "sound/snd_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/buffer_stream.h"
#include "base/mem.h"
#include "base/print.h"
#include "draw/sin_table.h"
#include "files/file.h"
#include "files/file_csv.h"
#include "object/factory.h"
#include "object/param.h"
#include "sound/snd_master.h"
#include "sound/sound.h"
#include "sound/sound_input.h"
#include "sound/sound_settings.h"
#include "sound/spectrum.h"

namespace {

// Captures sound through an input device and turns it into samples, levels, beats and spectra for
// each channel. update() runs once a frame: it opens or closes the input to match the parameters,
// drains the waiting blocks into the rings and beat followers, then computes the spectra from the
// last block. The getters read what update() left and do no capturing themselves. The settings are
// copied when the input opens, so the buffers and the decoding agree until the next open. Spectra
// and rings are made by open() and live until the object is destroyed.
constexpr FLOAT32 INT_MAX_F = 2147483520.0f;
// The largest finite FLOAT32. INT_MAX_F above is the largest FLOAT32 below 2 to the power 31;
// 2147483647 itself would round up to a value that no INT32 holds.
constexpr FLOAT32 BIG = 3.4028234663852886e38f;
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;
const char* const empty_text[] = {"", ""};

// Rows are tied to members by position alone: param_bind() lists the addresses in this same order.
// A row added, removed or moved here needs the same change there.
const c_param_def snd_input_params[c_snd_input::PARAM_NB] = {
    {param_type::Bool, "Active", 0, 1, 0, 1},
    {param_type::Int32, "device", 1, 0, 0, INT_MAX_F},
    {STR_R, "name", 0, 0, 0, 0, nullptr, empty_text},
    {STR_R, "type", 0, 0, 0, 0, nullptr, empty_text},
    {param_type::Int32, "channel_nb", 1, 4, 1, 32},
    {param_type::Symbolic, "sample_rate", 0, 2, 0, 6, nullptr, sound_rate_names},
    {param_type::Symbolic, "sample_bits", 0, 1, 0, 5, nullptr, sound_bits_names},
    {param_type::Int32, "capture_size_pow2", 1, 10, 1, INT_MAX_F},
    {param_type::Bool, "enable", 0, 1, 0, 1},
    {INT_R, "sample_per_capture", 0, 0, -2147483648.0f, INT_MAX_F},
    {INT_R, "capture_index", 0, 0, -2147483648.0f, INT_MAX_F},
    {param_type::Bool, "amplitude_raw", 1, 0, 0, 1},
    {param_type::Bool, "amplitude_in_log", 1, 0, 0, 1},
    {param_type::Bool, "calibration_auto", 0, 1, 0, 1},
    {param_type::Fp32, "calibration_auto_delay", 0.001f, 10, 0, BIG},
    {param_type::Bool, "calibration_01", 1, 0, 0, 1},
    {param_type::Bool, "calibration_02", 1, 0, 0, 1},
    {param_type::Bool, "calibration_03", 1, 0, 0, 1},
    {param_type::Bool, "calibration_04", 1, 0, 0, 1},
    {param_type::Bool, "calibration_05", 1, 0, 0, 1},
    {param_type::Bool, "calibration_06", 1, 0, 0, 1},
    {param_type::Bool, "calibration_07", 1, 0, 0, 1},
    {param_type::Bool, "calibration_08", 1, 0, 0, 1},
    {param_type::Fp32, "value_inactive", 1, 0, -BIG, BIG},
    {param_type::Bool, "test_do", 1, 0, 0, 1},
    {param_type::Fp32, "test_amplitude", 0, 1, -BIG, BIG},
    {param_type::Fp32, "test_freq", 440, 20, 20, 40000},
};

// Choice 2 and any value without a case give 44100.
INT32 rate_of_choice(INT32 choice)
{
    switch (choice) {
    case 0:
        return 11025;
    case 1:
        return 22050;
    case 3:
        return 48000;
    case 4:
        return 96000;
    case 5:
        return 192000;
    default:
        return 44100;
    }
}

// Choice 1 and any value without a case give 16. Choices 3 and 4 both give 32, and the samples are
// then decoded as integers.
INT32 bits_of_choice(INT32 choice)
{
    switch (choice) {
    case 0:
        return 8;
    case 2:
        return 24;
    case 3:
    case 4:
        return 32;
    default:
        return 16;
    }
}

}  // namespace

// Holds the latest samples of one channel in time order, with the newest at data[nb - 1]. It
// shifts its content instead of wrapping, so readers can copy one contiguous run.
c_buf_loop_real::~c_buf_loop_real()
{
    if (data)
        mem::free(data, "c_buf_loop_real::~c_buf_loop_real");
    data = nullptr;
}

void c_buf_loop_real::set_nb_max()
{
    if (nb_max >= CAPACITY)
        return;
    void* grown = mem::realloc(data, sizeof(FLOAT32) * CAPACITY, "c_buf_loop_real::set_nb_max");
    // With nb_max at 0, append() refuses every block, so a failed allocation leaves a ring that
    // reads as silence.
    if (grown == nullptr) {
        nb_max = 0;
        nb = 0;
        return;
    }
    data = static_cast<FLOAT32*>(grown);
    nb_max = CAPACITY;
}

void c_buf_loop_real::append(const double* values, INT32 n)
{
    // A block larger than the whole ring is dropped, not cut. The test also keeps the shift below
    // from getting a negative count.
    if (data == nullptr || values == nullptr || n <= 0 || n > nb_max)
        return;
    if (nb + n > nb_max) {
        // Makes room by discarding the oldest samples. With nb_max 8, nb 7 and n 3, keep is 5:
        // data[2] to data[6] move to the front and the new samples fill 5 to 7. The two areas can
        // overlap, hence memmove.
        const INT32 keep = nb_max - n;
        std::memmove(data, data + (nb - keep), sizeof(FLOAT32) * static_cast<size_t>(keep));
        nb = keep;
    }
    for (INT32 i = 0; i < n; i++)
        data[nb + i] = static_cast<FLOAT32>(values[i]);
    nb += n;
}

void c_buf_loop_real::newest(FLOAT32* out, INT32 n) const
{
    if (out == nullptr || n <= 0)
        return;
    // A ring that holds too little is padded with zeros in front, so the newest sample is last in
    // out: asking for 5 when 3 are held gives 0, 0, a, b, c.
    const INT32 have = data ? std::min(n, nb) : 0;
    const INT32 missing = n - have;
    std::fill(out, out + missing, 0.0f);
    if (have > 0)
        std::memcpy(out + missing, data + (nb - have), sizeof(FLOAT32) * static_cast<size_t>(have));
}

namespace {

// One sample of `Bits` bits at p, as a signed integer.
template <INT32 Bits>
INT64 sample_at(const UINT8* p)
{
    // Eight-bit samples are unsigned around 128, so 128 becomes 0 and 0 becomes -128. The wider
    // ones are signed, with the low byte first.
    if constexpr (Bits == 8)
        return static_cast<INT64>(p[0]) - 128;
    else if constexpr (Bits == 16)
        return static_cast<INT16>(static_cast<UINT16>(p[0] | (p[1] << 8)));
    else if constexpr (Bits == 24)
        return static_cast<INT32>(static_cast<UINT32>(p[0] << 8 | p[1] << 16 | static_cast<UINT32>(p[2]) << 24)) >> 8;
    else
        return static_cast<INT32>(static_cast<UINT32>(p[0]) | static_cast<UINT32>(p[1]) << 8 |
                                  static_cast<UINT32>(p[2]) << 16 | static_cast<UINT32>(p[3]) << 24);
}

// count samples, `step` bytes apart: the width is chosen once a block, not
// once a sample.
template <INT32 Bits>
void samples_from(double* dst, INT32 count, const UINT8* src, INT64 step, double x)
{
    for (INT32 i = 0; i < count; i++, src += step)
        dst[i] = static_cast<double>(sample_at<Bits>(src)) * x;
}

}  // namespace

// Decodes one channel out of interleaved samples. src points to that channel's first sample and
// stride is the number of samples from one frame to the next. All n values of dst are written,
// with zeros where the source is null, too short or of an unknown width.
void transfert_from_int(double* dst, INT32 n, const UINT8* src, INT32 src_count, INT32 stride, INT32 bits,
                        double scale)
{
    if (dst == nullptr) {
        debug_break("%s() null destination", "transfert_from_int");
        return;
    }
    if (n <= 0)
        return;
    const INT32 count = src ? std::max(0, std::min(n, src_count)) : 0;
    // In bytes: two channels of 16 bits give a step of 4.
    const INT64 step = static_cast<INT64>(stride) * (bits / 8);
    // Full scale maps to scale: at 16 bits and scale 1, 16384 becomes 0.5 and -32768 becomes -1.
    const double x = scale / std::ldexp(1.0, bits - 1);
    INT32 i = 0;
    switch (bits) {
    case 8:
        samples_from<8>(dst, count, src, step, x);
        i = count;
        break;
    case 16:
        samples_from<16>(dst, count, src, step, x);
        i = count;
        break;
    case 24:
        samples_from<24>(dst, count, src, step, x);
        i = count;
        break;
    case 32:
        samples_from<32>(dst, count, src, step, x);
        i = count;
        break;
    default:
        break;
    }
    for (; i < n; i++)
        dst[i] = 0;
}

c_factory_base* c_snd_input::get_factory()
{
    // Built on the first call, which also fetches the parent's factory, so the order in which
    // source files are initialised doesn't matter.
    static c_factory<c_snd_input> factory("snd_input", c_obj_ui::get_factory(), "sound Input", "snd_input", nullptr);
    return &factory;
}

c_snd_input::c_snd_input() : c_obj_ui(get_factory())
{
    param_init_with(snd_input_params, PARAM_NB);
}

c_snd_input::~c_snd_input()
{
    // First, while the members it needs are still there: it stops the input and takes it out of
    // the driver's list before the buffers go.
    close();
    // No driver keeps an object that goes.
    if (snd::c_snd_master* master = snd::c_snd_master::instance)
        master->forget_snd_input(this);
    if (capture_buffer)
        mem::free(capture_buffer, "c_snd_input::~c_snd_input");
    capture_buffer = nullptr;
    if (amplitude_work)
        mem::free(amplitude_work, "c_snd_input::~c_snd_input");
    amplitude_work = nullptr;
    for (c_spectrum* s : spectra)
        delete s;
    for (c_buf_loop_real* r : rings)
        delete r;
    spectra.clear();
    rings.clear();
}

bool c_snd_input::input_valid() const
{
    return input != nullptr && input->is_valid();
}

// Points each parameter row at its member. The name and type rows point into the input object, so
// this must run again whenever the input appears or goes; otherwise they would refer to a deleted
// object.
void c_snd_input::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    const bool valid = input_valid();
    void* const values[PARAM_NB] = {
        &_active,          &device,        valid ? &input->name : nullptr, valid ? &input->type_name : nullptr,
        &channel_nb,       &sample_rate,   &sample_bits,                   &capture_size_pow2,
        &enable,           &sample_per_capture, &capture_index,            &amplitude_raw,
        &amplitude_in_log, &calibration_auto,   &calibration_auto_delay,   &calibration[0],
        &calibration[1],   &calibration[2],     &calibration[3],           &calibration[4],
        &calibration[5],   &calibration[6],     &calibration[7],           &value_inactive,
        &test_do,          &test_amplitude,     &test_freq,
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

bool c_snd_input::open()
{
    snd::c_snd_master* master = snd::c_snd_master::instance;
    // An input kept from an earlier attempt is used again before the master is asked for one.
    c_sound_input* in = input ? input : (master ? master->get_input() : nullptr);
    if (in == nullptr || !in->is_valid())
        return false;
    input = in;
    driver = master ? master->get_sound() : nullptr;
    // Copies of the parameters, used for all decoding until the next open. A parameter edited
    // meanwhile doesn't change how the blocks already arriving are read.
    channels = channel_nb;
    sample_rate_hz = rate_of_choice(sample_rate);
    bits = bits_of_choice(sample_bits);
    if (!in->enable(0, device, device2, channels, sample_rate_hz, bits, 2048))
        return false;
    capture_bytes = in->enabled_block_bytes;
    if (capture_bytes > 0) {
        if (capture_buffer)
            mem::free(capture_buffer, "c_snd_input::open");
        capture_buffer = static_cast<UINT8*>(mem::realloc(nullptr, static_cast<UINT64>(capture_bytes), "MALLOC"));
        if (capture_buffer)
            std::memset(capture_buffer, 0, static_cast<size_t>(capture_bytes));
        if (amplitude_work)
            mem::free(amplitude_work, "c_snd_input::open");
        // One double for each byte of a block. A sample takes at least one byte, so this is enough
        // at any width and channel count.
        amplitude_work = static_cast<double*>(
            mem::realloc(nullptr, sizeof(double) * static_cast<UINT64>(capture_bytes), "MALLOC"));
        if (amplitude_work)
            std::memset(amplitude_work, 0, sizeof(double) * static_cast<size_t>(capture_bytes));
    }
    sample_bytes = bits / 8;
    sample_per_capture = in->samples_per_block;
    // Only the missing channels are added. Reopening with fewer channels keeps the extra spectra
    // and rings, and the loops elsewhere stop at channels.
    for (INT32 c = static_cast<INT32>(spectra.size()); c < channels; c++) {
        spectra.push_back(new c_spectrum(sample_per_capture));
        rings.push_back(new c_buf_loop_real);
        rings.back()->set_nb_max();
    }
    beats.resize(static_cast<size_t>(std::max<INT32>(channels, static_cast<INT32>(beats.size()))));
    // A calibration asked for before its spectra existed is loaded now that they do. The name is
    // copied first because the pending one is cleared.
    if (!calibration_pending.empty()) {
        const std::string name = calibration_pending;
        calibration_pending.clear();
        load_calibration(name.c_str());
    }
    param_bind();
    opened = capture_buffer != nullptr ? 1 : 0;
    return opened != 0;
}

// Can be called when nothing is open. The capture buffer, rings and spectra stay, so only the
// input and its links are taken down.
void c_snd_input::close()
{
    if (input_valid()) {
        c_sound_input* in = input;
        // Disabled first, then removed from the driver's list and from the master, and deleted
        // last, so that neither is left holding a dead pointer.
        in->disable();
        snd::c_snd_master* master = snd::c_snd_master::instance;
        c_sound* owner = driver != nullptr ? driver.get() : (master ? master->sound : nullptr);
        if (owner)
            owner->inputs.remove(in);
        if (master && master->input == in)
            master->input = nullptr;
        delete in;
        driver = nullptr;
    }
    input = nullptr;
    opened = 0;
    param_bind();
}

// Says whether update() may call open() now. The failed_ members hold the state at the last
// attempt, and any difference from it allows another.
bool c_snd_input::retry_due() const
{
    if (!open_failed)
        return true;
    // A start that failed is not tried every frame with the same devices:
    // only once they were listed again, the driver or the device changed.
    snd::c_snd_master* master = snd::c_snd_master::instance;
    c_sound* d = master ? master->sound : nullptr;
    return d != failed_driver || (d && d->activation_count != failed_activation) || device != failed_device ||
           (master && master->lib_asked != master->lib_used);
}

void c_snd_input::update()
{
    if (!_active)
        return;
    // A changed device closes the input here, and the test below can open the new one in the same
    // call.
    if (enable && (!input_valid() || device != input->device))
        close();
    if ((enable != 0) != (opened != 0)) {
        if (enable) {
            if (retry_due()) {
                snd::c_snd_master* master = snd::c_snd_master::instance;
                c_sound* d = master ? master->sound : nullptr;
                open_failed = !open();
                failed_driver = d;
                failed_activation = d ? d->activation_count : 0;
                failed_device = device;
            }
        } else {
            close();
            // Switching off forgets the failure, so switching on again tries at once.
            open_failed = false;
        }
    }
    if (!opened)
        return;
    blocks_this_update = 0;
    if (driver && input_valid()) {
        input->update();
        // More than one block may be waiting. Each overwrites capture_buffer, so the rings receive
        // them all while the spectra see only the last.
        for (;;) {
            const INT32 n = input->stream.get(capture_buffer, capture_bytes);
            if (n <= 0)
                break;
            feed_rings(n);
            blocks_this_update++;
        }
        capture_index = input->stream.blocks_read;
    }
    // Without a new block the previous spectra stay as they are. Remembering the index also lets
    // refresh() skip work already done here.
    if (blocks_this_update != 0 && capture_index != computed_index) {
        computed_index = capture_index;
        compute_spectra();
        if (fft_verbose)
            print_verbose("%d", capture_index);
    }
    timer_delta_restart(time_stamp);
    time_elapsed = time_stamp.delta;
    // The share of the delay that has passed since the last update: an elapsed time of 0.02 with a
    // delay of 10 gives 0.002. The test for zero avoids a division by it.
    const FLOAT32 decay = calibration_auto && calibration_auto_delay != 0
                              ? static_cast<FLOAT32>(time_elapsed / calibration_auto_delay)
                              : 0.0f;
    for (size_t k = 0; k < spectra.size(); k++) {
        c_spectrum* s = spectra[k];
        // There are eight calibration switches, so spectra after the eighth are not switched from
        // here.
        if (k < 8)
            s->set_calibration(calibration[k] != 0);
        if (s->calibration_on)
            s->decay = decay;
    }
}

// Splits one interleaved block by channel and passes each part to its ring and its beat follower.
// Channel c starts c samples into the block.
void c_snd_input::feed_rings(INT32 bytes)
{
    if (amplitude_work == nullptr || channels <= 0 || sample_bytes <= 0)
        return;
    // Bytes to samples to frames: 8192 bytes of 16-bit stereo are 4096 samples, or 2048 frames.
    const INT32 frames = bytes / sample_bytes / channels;
    const INT32 n = std::min(frames, capture_bytes);
    for (INT32 c = 0; c < channels && c < static_cast<INT32>(rings.size()); c++) {
        transfert_from_int(amplitude_work, n, capture_buffer + c * sample_bytes, n, channels, bits, 1.0);
        rings[static_cast<size_t>(c)]->append(amplitude_work, n);
        if (static_cast<size_t>(c) < beats.size())
            beats[static_cast<size_t>(c)].feed(amplitude_work, n,
                                               static_cast<double>(n) / (sample_rate_hz > 0 ? sample_rate_hz : 44100));
    }
}

void c_snd_input::beat_follower::feed(const double* samples, INT32 n, double seconds)
{
    // An onset is a block whose mean square stands above 1.5 times both the
    // previous block's and the mean of the last second (and above a floor
    // that keeps noise out), no sooner than 0.1 s after the previous onset;
    // the level then falls by e every 0.1 s.
    constexpr double RISE = 1.5;
    constexpr double FLOOR = 1e-5;
    constexpr double MEAN_SECONDS = 1.0;
    constexpr double GAP_SECONDS = 0.1;
    constexpr double FALL_SECONDS = 0.1;
    if (n <= 0 || seconds <= 0)
        return;
    double e = 0;
    for (INT32 i = 0; i < n; i++)
        e += samples[i] * samples[i];
    e /= n;
    since += seconds;
    // A negative mean marks a follower that has had no block yet. Both references take the first
    // block's value, so that block can't count as an onset.
    if (mean < 0)
        mean = previous = e;
    // With mean and previous at 0.010, a block of 0.020 passes, being above 0.015; one of 0.014
    // does not.
    if (e > RISE * mean && e > RISE * previous && e > FLOOR && since >= GAP_SECONDS) {
        level = 1;
        since = 0;
    } else {
        // Scaled by the block's duration, so the fall doesn't depend on the block size: a block of
        // 0.05 s multiplies the level by about 0.61.
        level = static_cast<FLOAT32>(level * std::exp(-seconds / FALL_SECONDS));
    }
    // Updated after the test, so a block is compared with the past and not with itself. The weight
    // is the block's share of a second; capping it at 1 keeps a longer block from overshooting.
    mean += (e - mean) * std::min(1.0, seconds / MEAN_SECONDS);
    previous = e;
}

FLOAT32 c_snd_input::get_beat(INT32 channel) const
{
    const size_t c = static_cast<size_t>(local_channel(channel));
    return c < beats.size() ? beats[c].level : 0.0f;
}

// Each call starts again at phase 0, and the phase grows by test_freq over the sample rate: 441 at
// 44100 adds 0.01 a sample, reaching 1 after 100 samples.
void c_snd_input::test_tone(double* dst, INT32 n) const
{
    const FLOAT32 ratio = test_freq / static_cast<FLOAT32>(sample_rate_hz > 0 ? sample_rate_hz : 44100);
    for (INT32 i = 0; i < n; i++)
        dst[i] = static_cast<double>(test_amplitude * sin_turn(static_cast<FLOAT32>(i) * ratio));
}

// Works on the block left in capture_buffer, or on the test tone in its place. Shared by update()
// and refresh().
void c_snd_input::compute_spectra()
{
    if (sample_bytes <= 0)
        return;
    const INT32 count = capture_bytes / sample_bytes;
    for (INT32 c = 0; c < channels && c < static_cast<INT32>(spectra.size()); c++) {
        c_spectrum* s = spectra[static_cast<size_t>(c)];
        // Reached through refresh(), since update() returns early when inactive. The spectrum is
        // then filled with value_inactive instead of being computed.
        if (!_active) {
            if (s->spectrum == nullptr)
                continue;
            // Comes to count / 2 + 1 for even and odd counts: 2048 gives 1025 and 5 gives 3.
            const INT32 k = std::min((count + 1) / 2 + (count % 2 == 0 ? 1 : 0), s->bin_capacity);
            std::fill(s->spectrum, s->spectrum + k, value_inactive);
            continue;
        }
        if (!s->usable())
            continue;
        const INT32 n = std::min(count, s->size);
        if (test_do) {
            test_tone(s->fft_in, n);
        } else {
            const INT32 frames = count / channels;
            // Each channel has only frames samples in the block; if n is larger, the rest of the
            // transform's input becomes zero.
            transfert_from_int(s->fft_in, n, capture_buffer ? capture_buffer + c * sample_bytes : nullptr, frames,
                               channels, bits, 1.0);
        }
        s->compute(amplitude_raw != 0, amplitude_in_log != 0);
    }
}

void c_snd_input::refresh()
{
    if (capture_index == computed_index)
        return;
    computed_index = capture_index;
    compute_spectra();
}

// Resamples the part lo to hi of the first channel's spectrum into n values, each the average of
// the entries it covers, with partly covered ones weighted by their share. Returns n, or -1 for a
// null dst or a closed input, or -2 without a spectrum. A dst that was given holds zeros after a
// failure.
INT32 c_snd_input::get_spectrum_band(FLOAT32* dst, INT32 n, FLOAT32 lo, FLOAT32 hi)
{
    if (dst == nullptr || n <= 0)
        return n <= 0 ? 0 : -1;
    std::fill(dst, dst + n, 0.0f);
    if (!opened)
        return -1;
    const c_spectrum* s = first_spectrum();
    if (s == nullptr)
        return -2;
    auto clamp01 = [](FLOAT32 v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    lo = clamp01(lo);
    hi = clamp01(hi);
    if (lo > hi)
        std::swap(lo, hi);
    if (lo == hi)
        return n;
    const FLOAT32* v = s->spectrum;
    const INT32 last_entry = s->bin_capacity - 1;
    // Entry 0 is left out and positions past the end read as zero, so the sums below need no
    // bounds tests of their own.
    auto entry = [&](INT64 j) { return j >= 1 && j <= last_entry ? static_cast<double>(v[j]) : 0.0; };
    // Position 1.0 stands for size / 4 entries: a size of 2048 maps 0 to 1 onto entries 1 to 512.
    const double b = s->size / 4;
    const double step = static_cast<double>(hi - lo) / n;
    double start = lo;
    for (INT32 i = 0; i < n; i++) {
        const double x0 = b * start;
        start += step;
        const double x1 = b * start;
        const INT64 f0 = static_cast<INT64>(std::floor(x0));
        const INT64 f1 = static_cast<INT64>(std::floor(x1));
        // A span with no width, as when size is below 4 and b is 0, would lead to a division by
        // zero below.
        if (x1 <= x0) {
            dst[i] = static_cast<FLOAT32>(entry(f0 + 1));
            continue;
        }
        // The whole span lies within one entry, so its average is that entry: 2.25 to 2.75 gives
        // entry 3.
        if (f0 == f1) {
            dst[i] = static_cast<FLOAT32>(entry(f0 + 1));
            continue;
        }
        // The partial first entry, the whole ones between, then the partial last. From 0.5 to 2.25
        // that is 0.5 of entry 1, all of entry 2 and 0.25 of entry 3, divided by 1.75.
        double sum = (static_cast<double>(f0 + 1) - x0) * entry(f0 + 1);
        for (INT64 j = f0 + 1; j < f1; j++)
            sum += entry(j + 1);
        sum += (x1 - static_cast<double>(f1)) * entry(f1 + 1);
        dst[i] = static_cast<FLOAT32>(sum / (x1 - x0));
    }
    return n;
}

INT32 c_snd_input::get_spectrum(FLOAT32* dst)
{
    // dst must have room for this many values. While the input is open and has a spectrum, a null
    // dst just asks for the count.
    const INT32 count = sample_per_capture / 2 + 1;
    if (dst)
        std::fill(dst, dst + count, 0.0f);
    if (!opened)
        return -1;
    const c_spectrum* s = first_spectrum();
    if (s == nullptr)
        return -2;
    if (dst)
        std::memcpy(dst, s->spectrum, sizeof(FLOAT32) * static_cast<size_t>(std::min(count, s->bin_capacity)));
    return count;
}

const c_spectrum* c_snd_input::first_spectrum() const
{
    if (spectra.empty() || spectra[0]->spectrum == nullptr)
        return nullptr;
    return spectra[0];
}

INT32 c_snd_input::local_channel(INT32 channel) const
{
    // A number below 1 was reported by the channel lookup: the first channel.
    if (channels <= 0 || channel < 1)
        return 0;
    // Channels are numbered from 1 and wrap around: with two channels, 3 gives index 0 again.
    return (channel - 1) % channels;
}

INT32 c_snd_input::get_samples(FLOAT32* dst, INT32 n, INT32 channel)
{
    if (dst == nullptr || n <= 0)
        return 0;
    const INT32 c = local_channel(channel);
    if (test_do) {
        std::vector<double> tone(static_cast<size_t>(n));
        test_tone(tone.data(), n);
        for (INT32 i = 0; i < n; i++)
            dst[i] = static_cast<FLOAT32>(tone[static_cast<size_t>(i)]);
        return n;
    }
    if (capture_buffer == nullptr || c >= static_cast<INT32>(rings.size())) {
        std::fill(dst, dst + n, 0.0f);
        return 0;
    }
    // Padded with zeros in front while the ring holds fewer than n samples; the return value is n
    // even then.
    rings[static_cast<size_t>(c)]->newest(dst, n);
    return n;
}

FLOAT32 c_snd_input::get_amplitude(INT32 channel)
{
    if (amplitude_work == nullptr || capture_buffer == nullptr || sample_bytes <= 0 || channels <= 0)
        return 0;
    const INT32 c = local_channel(channel);
    const INT32 count = capture_bytes / sample_bytes;
    // The scale of 128 puts a 16-bit sample of 16384 at 64. amplitude_work is the scratch area
    // feed_rings() also uses, so its earlier content is lost.
    transfert_from_int(amplitude_work, count, capture_buffer + c * sample_bytes, count / channels, channels, bits,
                       128.0);
    double sum = 0;
    for (INT32 i = 0; i < count; i++)
        sum += std::fabs(amplitude_work[i]);
    return count > 0 ? static_cast<FLOAT32>(sum / count) : 0.0f;
}

// The channel counts from 1: "kick" with channel 3 gives "kick.data_03".
std::string c_snd_input::calibration_file(C_PCHAR fname, INT32 channel)
{
    if (channel >= 1000)
        debug_break("number too big in %s()", "strnum::make");
    const INT32 two = channel % 100;
    std::string name = fname ? fname : "";
    name += ".data_";
    name += static_cast<char>('0' + two / 10);
    name += static_cast<char>('0' + two % 10);
    return name;
}

// Writes one file per spectrum, all the minima and then all the maxima, the order in which
// load_calibration() reads them. An incomplete file makes the result -1, but the remaining spectra
// are still written.
INT32 c_snd_input::save_do_after(C_PCHAR fname)
{
    INT32 r = 0;
    for (size_t k = 0; k < spectra.size(); k++) {
        const c_spectrum* s = spectra[k];
        const std::string name = calibration_file(fname, static_cast<INT32>(k) + 1);
        FILE* f = file_csv::open(name.c_str(), true);
        INT32 written = 0;
        if (f && s->cal_min && s->cal_max) {
            written += file_csv::write_float(f, s->cal_min, 1, s->bin_capacity);
            written += file_csv::write_float(f, s->cal_max, 1, s->bin_capacity);
        }
        file_csv::close(f);
        if (written != 2 * s->bin_capacity)
            r = -1;
    }
    return r;
}

INT32 c_snd_input::load_do_after(C_PCHAR fname)
{
    const INT32 r = load_calibration(fname);
    // Spectra are made by open(), so a load that comes earlier finds too few of them. The name is
    // then kept, and open() loads it once they exist.
    if (static_cast<INT32>(spectra.size()) < channel_nb)
        calibration_pending = fname ? fname : "";
    return r;
}

INT32 c_snd_input::load_calibration(C_PCHAR fname)
{
    INT32 r = 0;
    // A spectrum without its calibration file is not calibrated: nobody is
    // expected to have one before calibrating, so that is said as
    // information, once for the files missing.
    std::string missing;
    for (size_t k = 0; k < spectra.size(); k++) {
        c_spectrum* s = spectra[k];
        if (k < 8)
            s->set_calibration(calibration[k] != 0);
        const std::string name = calibration_file(fname, static_cast<INT32>(k) + 1);
        if (!c_file::is_exist_low(name.c_str())) {
            // Names are gathered for a single message after the loop. A missing file still makes
            // the result -1, and the other channels are loaded all the same.
            missing += missing.empty() ? name : ", " + name;
            r = -1;
            continue;
        }
        FILE* f = file_csv::open(name.c_str(), false);
        INT32 got_min = 0;
        INT32 got_max = 0;
        if (f && s->cal_min && s->cal_max) {
            got_min = file_csv::read_float(f, s->cal_min, 1, s->bin_capacity);
            got_max = file_csv::read_float(f, s->cal_max, 1, s->bin_capacity);
        }
        file_csv::close(f);
        // The factors are generated only from a complete pair of minima and maxima; a short file
        // gives -1 instead.
        if (got_min == s->bin_capacity && got_max == s->bin_capacity)
            s->calibrate_generate_factor(name.c_str());
        else
            r = -1;
    }
    if (!missing.empty())
        print_good_news("No calibration file (%s): the spectra go uncalibrated until a calibration is saved",
                        missing.c_str());
    return r;
}

// While on, update() prints the capture index each time it computes the spectra.
void c_snd_input::fft_verbose_set(bool on)
{
    fft_verbose = on;
    print_switch("FFT Verbose", "%s", on ? "On." : "Off.");
}

void c_snd_input::fft_verbose_toggle()
{
    fft_verbose_set(!fft_verbose);
}
