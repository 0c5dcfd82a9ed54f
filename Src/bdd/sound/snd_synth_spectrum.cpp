// The spectrum synthesizer module (snd_synth_spectrum.h): its factory and
// table, the stream it opens through the BASS binder, the per-frame step
// (targets and phase steps of the bands, the score) and the stream
// procedure. The update runs on the view thread, the stream procedure on
// BASS's playback thread, each under the module's mutex.
#include "bdd/sound/snd_synth_spectrum.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>

#include "base/clock.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/bdd_rows.h"
#include "bdd/img_bank.h"
#include "draw/sin_table.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "sound/dll_bass.h"

namespace {

using namespace bdd_rows;

// Builds sound by adding one sine per band. An update turns level into target (the amplitude to
// reach) and increment (the phase step per sample); stream_proc then moves amplitude to target
// over one buffer and advances phase, and both carry over to the next buffer. The levels come from
// the band parameters or, through read_score, from one column of an image. open_stream and
// close_stream leave the handle in pending_play or pending_free, and update starts or frees it
// after releasing the mutex.
const char* const component_names[] = {"RED",
                                       "GREEN",
                                       "BLUE",
                                       "ALPHA",
                                       "GREY",
                                       "MAX",
                                       "MIN",
                                       "RED_MINUS_GREEN",
                                       "RED_MINUS_BLUE",
                                       "GREEN_MINUS_RED",
                                       "GREEN_MINUS_BLUE",
                                       "BLUE_MINUS_RED",
                                       "BLUE_MINUS_GREEN",
                                       nullptr};

// The band rows are bound straight to level[0] .. level[31], the array read_score also writes, so
// a score overwrites the values of these parameters.
#define BAND_ROW(ROW, n, name) ROW(&level[n], Fp32, name, 1, 0, -F_MAX, F_MAX, nullptr, 0)
#define BAND_ROWS(ROW) \
    BAND_ROW(ROW, 0, "band_01") BAND_ROW(ROW, 1, "band_02") BAND_ROW(ROW, 2, "band_03") \
    BAND_ROW(ROW, 3, "band_04") BAND_ROW(ROW, 4, "band_05") BAND_ROW(ROW, 5, "band_06") \
    BAND_ROW(ROW, 6, "band_07") BAND_ROW(ROW, 7, "band_08") BAND_ROW(ROW, 8, "band_09") \
    BAND_ROW(ROW, 9, "band_10") BAND_ROW(ROW, 10, "band_11") BAND_ROW(ROW, 11, "band_12") \
    BAND_ROW(ROW, 12, "band_13") BAND_ROW(ROW, 13, "band_14") BAND_ROW(ROW, 14, "band_15") \
    BAND_ROW(ROW, 15, "band_16") BAND_ROW(ROW, 16, "band_17") BAND_ROW(ROW, 17, "band_18") \
    BAND_ROW(ROW, 18, "band_19") BAND_ROW(ROW, 19, "band_20") BAND_ROW(ROW, 20, "band_21") \
    BAND_ROW(ROW, 21, "band_22") BAND_ROW(ROW, 22, "band_23") BAND_ROW(ROW, 23, "band_24") \
    BAND_ROW(ROW, 24, "band_25") BAND_ROW(ROW, 25, "band_26") BAND_ROW(ROW, 26, "band_27") \
    BAND_ROW(ROW, 27, "band_28") BAND_ROW(ROW, 28, "band_29") BAND_ROW(ROW, 29, "band_30") \
    BAND_ROW(ROW, 30, "band_31") BAND_ROW(ROW, 31, "band_32")

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define SYNTH_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&start_trig, Bool, "start_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&stop_trig, Bool, "stop_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&init_trig, Bool, "init_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&band_nb, Int32, "band_nb", 16, 1, 1, 1024, nullptr, 0) \
    ROW(&use_image, Bool, "use_image", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Image...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&component, Symbolic, "component", 1, 0, 0, 12, component_names, 0) \
    ROW(&freq_u, Fp32, "freq_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&level_min, Fp32, "level_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&level_max, Fp32, "level_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&volume, Fp32, "volume", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&volume_power, Fp32, "volume_power", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&freq_start, Fp32, "freq_start", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&freq_stop, Fp32, "freq_stop", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&freq_bias, Fp32, "freq_bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&freq_power, Fp32, "freq_power", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&shape_gain, Fp32, "shape_gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&shape_bias, Fp32, "shape_bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&signal_min, Fp32, "signal_min", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&signal_max, Fp32, "signal_max", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "Bands...", 32, 0, 0, 0, nullptr, KEPT) \
    BAND_ROWS(ROW)

// Drops the storage argument, so the member names in the list need not exist here. param_attach
// expands the same list for the storage pointers, which keeps row i and pointer i together.
#define SYNTH_ROW_DEF(storage, type, name, def, ina, min, max, labels, flags) \
    {param_type::type | (flags), name, def, ina, min, max, nullptr, labels},
const c_param_def params[] = {SYNTH_ROWS(SYNTH_ROW_DEF)};
// PARAM_NB is also the count handed to param_init_with and bind, so a row added without raising it
// stops the build here.
static_assert(std::size(params) == c_bdd_snd_synth_spectrum::PARAM_NB, "one row per parameter");

// Its initialiser runs before main, so the factory exists without waiting for a first module to be
// made.
c_factory_base* const factory_at_start = c_bdd_snd_synth_spectrum::get_factory();

// stream_proc relies on this flag: with float samples a stereo frame takes 8 bytes.
constexpr UINT32 BASS_SAMPLE_FLOAT = 0x100;

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

c_print_repeat& snd_synth_error_repeat()
{
    static c_print_repeat rule;
    return rule;
}

c_img_2d* c_bdd_snd_synth_spectrum::score_image = nullptr;

c_factory_base* c_bdd_snd_synth_spectrum::get_factory()
{
    // The base factory is fetched by a call, so it is built first whatever the order of static
    // initialisation between source files.
    static c_factory<c_bdd_snd_synth_spectrum> factory("bdd_snd_synth_spectrum", c_bdd_multiple::get_factory(),
                                                       "Sound Spectrum Synthezier", "bdd_snd_synth_spectrum",
                                                       "sub_menu=\"Sound\"; sel0=\"Sound Synth Spectrum\";");
    return &factory;
}

c_bdd_snd_synth_spectrum::c_bdd_snd_synth_spectrum(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_snd_synth_spectrum::~c_bdd_snd_synth_spectrum()
{
    // Once freed the stream calls the procedure no more.
    close_stream();
    // close_stream has only moved the handle to pending_free; this call does the stopping and
    // freeing.
    stream_free(pending_free);
}

void c_bdd_snd_synth_spectrum::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // Expanded inside a member function, where &level[n] and the others name this object's fields.
    void* const values[] = {SYNTH_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Bends 0 .. 1 while keeping both ends fixed; t = 0.5 gives b itself, so bias(0.5, 0.7) is 0.7,
// and b = 0.5 changes nothing. b must stay above 0, which the rows' minimum of 0.00001 ensures.
FLOAT32 c_bdd_snd_synth_spectrum::bias(FLOAT32 t, FLOAT32 b)
{
    return t / ((1.0f / b - 2.0f) * (1.0f - t) + 1.0f);
}

FLOAT32 c_bdd_snd_synth_spectrum::score_level(FLOAT32 value, FLOAT32 lo, FLOAT32 hi)
{
    // Equal bounds would divide by zero below, so only an exact match sounds.
    if (lo == hi)
        return value == lo ? 1.0f : 0.0f;
    const FLOAT32 a = lo < hi ? lo : hi;
    const FLOAT32 b = lo < hi ? hi : lo;
    if (value < a || value > b)
        return 0;
    // lo may be above hi, which inverts the score: value 0.25 with lo 1 and hi 0 gives (0.25 - 1)
    // / (0 - 1) = 0.75. Values outside the bounds were already silenced, not clamped.
    return (value - lo) / (hi - lo);
}

void c_bdd_snd_synth_spectrum::open_stream()
{
    if (stream_open)
        return;
    // The 44100 Hz given here is also built into the phase step in update_locked; change both
    // together. A missing entry point is handled like a refused stream.
    stream = dll_bass.BASS_StreamCreate ? dll_bass.BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, &stream_proc, this)
                                        : 0;
    if (stream == 0) {
        if (snd_synth_error_repeat().admit("c_bdd_snd_synth_spectrum::open_stream", tell_repeats))
            ::print_error("Can't open Bass Channel");
        return;
    }
    met_bad_value = false;
    met_empty_buffer = false;
    stream_open = true;
    // Playback waits for update, since starting it may call stream_proc, which takes the mutex
    // held here.
    pending_play = stream;
}

void c_bdd_snd_synth_spectrum::close_stream()
{
    if (!stream_open)
        return;
    // A stream opened and closed within one update is never started.
    if (pending_play == stream)
        pending_play = 0;
    stream_free(pending_free);
    pending_free = stream;
    stream = 0;
    stream_open = false;
}

// Takes the handle by reference and zeroes it, so a second call on the same field does nothing.
void c_bdd_snd_synth_spectrum::stream_free(UINT32& handle)
{
    if (handle != 0 && dll_bass.linked) {
        dll_bass.BASS_ChannelStop(handle);
        dll_bass.BASS_StreamFree(handle);
    }
    handle = 0;
}

void c_bdd_snd_synth_spectrum::read_score()
{
    c_img_2d* image = score_image;
    if (image == nullptr || band_nb < 1)
        return;
    double whole = 0;
    // Only the fraction of the elapsed passes is kept, so the score loops: at 10 s with freq_u
    // 0.25, 2.5 passes give u = 0.5.
    const FLOAT32 u = static_cast<FLOAT32>(std::modf(clock_seconds_since_start() * freq_u, &whole));
    for (INT32 i = 0; i < band_nb && i < TABLE_SIZE; i++) {
        // Spreads the bands from edge to edge of the image: with 5 bands, band 2 reads v = 0.5. A
        // single band reads the middle, which also avoids dividing by zero.
        const FLOAT32 v = band_nb == 1 ? 0.5f : static_cast<FLOAT32>(i) / static_cast<FLOAT32>(band_nb - 1);
        // component is the index into component_names cast directly to img_component, so the two
        // orders must agree.
        const FLOAT32 value = image->get_valid_value_from_uv(u, v, false, static_cast<img_component>(component), false);
        level[i] = score_level(value, level_min, level_max);
    }
}

void c_bdd_snd_synth_spectrum::update()
{
    // Without the library nothing is consumed: triggers stay set until an update finds it linked.
    if (!dll_bass.linked)
        return;
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        update_locked();
    }
    // BASS may call the procedure from these calls, or wait for a call in
    // progress: never under the mutex.
    stream_free(pending_free);
    if (pending_play != 0) {
        const UINT32 handle = pending_play;
        // Cleared first, so each opened stream is started once.
        pending_play = 0;
        dll_bass.BASS_ChannelPlay(handle, 0);
    }
}

namespace {

// The debug break's own line stands for what the stream procedure met.
C_PCHAR no_text()
{
    return nullptr;
}

}  // namespace

void c_bdd_snd_synth_spectrum::update_locked()
{
    // What the procedure met since the last update (a band's amplitude or
    // phase out of range, an empty buffer asked for), each a debug break
    // with no text, said here, off the playback thread; the print layer
    // counts the repeats.
    if (met_bad_value.exchange(false))
        debug_break(no_text());
    if (met_empty_buffer.exchange(false))
        debug_break(no_text());
    // Start is handled before stop, so when both are set in one update the stream ends closed.
    if (start_trig) {
        open_stream();
        start_trig = false;
        // active takes the result: a refused start clears it, and the retry further down does not
        // run for it.
        active = stream_open;
    }
    if (stop_trig) {
        close_stream();
        stop_trig = false;
        active = false;
    }
    // Clearing amplitude and phase silences the bands at once instead of gliding down. level is
    // cleared too, which sets the band parameters to 0.
    if (init_trig) {
        std::memset(amplitude, 0, sizeof(amplitude));
        std::memset(phase, 0, sizeof(phase));
        std::memset(level, 0, sizeof(level));
        std::memset(increment, 0, sizeof(increment));
        std::memset(target, 0, sizeof(target));
        init_trig = false;
    }
    // Follows a change of active made without a trigger. While opening fails the two stay
    // different, so each update tries again.
    if (active != stream_open) {
        if (active) {
            open_stream();
        } else {
            close_stream();
            return;
        }
    }
    if (!stream_open)
        return;
    score_image = bdd_img_bank ? bdd_img_bank->img_at(SCORE_IMAGE) : nullptr;
    // When the score is not read, level keeps its last content; entries from 32 up have no
    // parameter and hold the last score until init_trig clears them.
    if (volume != 0 && use_image)
        read_score();
    const INT32 n = band_nb < TABLE_SIZE ? band_nb : TABLE_SIZE;
    // Sharing the volume among the bands limits their sum: with volume_power 0, volume 1 and 16
    // bands at level 1, each gets 0.0625.
    const FLOAT32 k = n > 0 ? volume / static_cast<FLOAT32>(n) : 0;
    for (INT32 i = 0; i < n; i++) {
        FLOAT32 e = std::fabs(level[i]);
        if (e != 0 && volume_power != 0)
            e = std::exp(e / volume_power);
        FLOAT32 t = e * k;
        // Written so that a value that is not a number fails t > 0 and becomes 0.
        t = t > 0 ? (t < 1 ? t : 1) : 0;
        const FLOAT32 h = n == 1 ? 0.5f : static_cast<FLOAT32>(i) / static_cast<FLOAT32>(n - 1);
        const FLOAT32 x = bias(h, freq_bias) * (freq_stop - freq_start) + freq_start;
        // The constants are ln 1000 and ln 20, so x = 0 gives 20 Hz, 0.5 about 632 Hz and 1 gives
        // 20000 Hz.
        FLOAT32 f = static_cast<FLOAT32>(std::exp(x * 6.907755278982138 + 2.995732273553991));
        // The cap keeps the phase step at 40000 / 44100, about 0.907, below one cycle, so
        // stream_proc needs a single subtraction to wrap. The band is muted as well.
        if (f > 40000) {
            f = 40000;
            t = 0;
        } else if (!(f >= 0)) {
            // The negated test also catches a frequency that is not a number.
            f = 0;
            t = 0;
        }
        target[i] = t;
        // Multiplies by 1 / 44100, giving cycles per sample: 441 Hz becomes 0.01, or 100 samples a
        // cycle.
        increment[i] = static_cast<FLOAT32>(f * 2.2675736545352265e-05);
    }
}

UINT32 c_bdd_snd_synth_spectrum::stream_proc(UINT32, void* buffer, UINT32 bytes, void* user)
{
    c_bdd_snd_synth_spectrum* s = static_cast<c_bdd_snd_synth_spectrum*>(user);
    const UINT32 n = bytes / 8;
    if (s == nullptr || buffer == nullptr)
        return 0;
    std::lock_guard<qvk::c_mutex> hold(s->mutex);
    if (n == 0) {
        s->met_empty_buffer = true;
        return 0;
    }
    FLOAT32* out = static_cast<FLOAT32*>(buffer);
    // amplitude and phase are left alone here, so the bands resume from them when the volume
    // returns.
    if (s->volume <= 0) {
        std::memset(out, 0, static_cast<size_t>(n) * 8);
        return bytes;
    }
    // Only the left samples are cleared: they serve as the running sum, and the right ones are
    // written at the end.
    for (UINT32 j = 0; j < n; j++)
        out[2 * j] = 0;
    // At 0.5 both G and B are 0 and the shaping returns the sine unchanged, so the cheaper path
    // gives the same wave.
    const bool plain = s->shape_gain == 0.5f && s->shape_bias == 0.5f;
    const FLOAT32 G = 1.0f / (1.0f - s->shape_gain) - 2.0f;
    const FLOAT32 B = 1.0f / s->shape_bias - 2.0f;
    bool bad = false;
    const INT32 bands = s->band_nb < TABLE_SIZE ? s->band_nb : TABLE_SIZE;
    for (INT32 i = 0; i < bands; i++) {
        FLOAT32 a = s->amplitude[i];
        // Spreads the change over the whole buffer to avoid a jump: from 0 to 0.1 over 1000 frames
        // is 0.0001 a frame.
        const FLOAT32 step = (s->target[i] - a) / static_cast<FLOAT32>(n);
        // A band that is silent and stays silent costs nothing, and its phase stands still.
        if (a == 0 && step == 0)
            continue;
        FLOAT32 p = s->phase[i];
        const FLOAT32 inc = s->increment[i];
        for (UINT32 j = 0; j < n; j++) {
            a += step;
            p += inc;
            if (plain ? p >= 1.0f : p > 1.0f)
                p -= 1.0f;
            // Negated ranges also catch values that are not numbers. The sample is still mixed;
            // only the flag is raised.
            if (!(a >= -1e6f && a <= 1e6f) || !(p >= 0.0f && p <= 1.0f))
                bad = true;
            const FLOAT32 sn = sin_index(static_cast<INT32>(p * SIN_TABLE_SIZE));
            if (plain) {
                out[2 * j] += a * sn;
            } else {
                // Maps the sine to 0 .. 1, applies the gain curve around 0.5, then the bias curve,
                // and maps the result back to -1 .. 1.
                const FLOAT32 m = 0.5f * sn + 0.5f;
                const FLOAT32 d = G * (1.0f - 2.0f * m);
                const FLOAT32 g = m < 0.5f ? m / (d + 1.0f) : (d - m) / (d - 1.0f);
                const FLOAT32 w = 2.0f * g / (B * (1.0f - g) + 1.0f) - 1.0f;
                out[2 * j] += a * w;
            }
        }
        s->amplitude[i] = a;
        s->phase[i] = p;
    }
    if (bad)
        s->met_bad_value = true;
    // The start values are the reversed clamp limits, so the first sample replaces both.
    FLOAT32 lo = 1, hi = -1;
    for (UINT32 j = 0; j < n; j++) {
        FLOAT32 v = out[2 * j];
        v = v < -1 ? -1 : (v > 1 ? 1 : v);
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
        out[2 * j] = v;
        out[2 * j + 1] = v;
    }
    s->signal_min = lo;
    s->signal_max = hi;
    return bytes;
}
