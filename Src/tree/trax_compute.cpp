// The per-frame computation of a trax (c_trax::compute_fn_1d in traxs.h):
// phase advance, raw value of the type, shaping, limit, history and the
// writing of the targets. View thread only.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <cstdio>
#include <ctime>
#include <limits>
#include <numbers>

#include "base/clock.h"
#include "draw/sin_table.h"
#include "math/noise.h"
#include "math/rand.h"
#include "object/connex.h"
#include "object/param.h"
#include "tree/trax_averager.h"
#include "tree/trax_compute3.h"
#include "tree/trax_sources.h"
#include "tree/trax_types.h"
#include "tree/traxs.h"
#include "tree/tree_state.h"
#include "files/ui_settings.h"

// Turns a trax's inputs, clock or outside source into one value or a point each frame and writes
// it to the connected parameters. compute_fn_1d prepares the filters and passes three-component
// types to compute_fn_3d; both pick a raw value by Fn, keep it in raw_last, then shape, trigger,
// scale, limit and filter it, in that order. Phase, previous raw values, trigger states and
// transition ends live in the trax between frames, so the result depends on earlier calls. The
// function pointers here link to MIDI and network code and are tested before each call, as they
// may be null.
FLOAT32 (*trax_midi_control_read)(INT32 channel, INT32 control) = nullptr;
void (*trax_midi_send)(INT32 channel, INT32 control, FLOAT32 value) = nullptr;
bool (*trax_net_running)() = nullptr;
bool (*trax_net_is_master)() = nullptr;
bool (*trax_net_exists)() = nullptr;
void (*trax_net_send_value)(INT32 channel, INT32 id, FLOAT32 value) = nullptr;
void (*trax_max_send)(INT32 channel, INT32 controller, FLOAT32 value) = nullptr;

namespace {

FLOAT32 trax_clock()
{
    return trax_time_ref ? *trax_time_ref : 0.f;
}

// The greatest finite 32-bit float, so that the inverse of 0 stays finite when narrowed to
// FLOAT32.
constexpr double LARGEST = 3.4028234663852886e38;

// The "mm:ss" text of TIME, overwritten by the next trax that uses it.
char time_text[16];

// Generators used by the traxs only, from state 8.
c_rand_lin trax_rand_lin;
c_rand_gauss trax_rand_gauss;

// Unlike a plain remainder this rises through negative x too: -0.25 gives 0.75. A tiny negative x
// can round up to exactly 1, so callers that index with the result clamp it.
double frac(double x)
{
    double f = x - std::trunc(x);
    return f < 0 ? f + 1 : f;
}

// sin(2 pi f) for f in [0, 1) from the shared table.
double sin01(double f)
{
    // Takes the nearest lower table entry without interpolation; the clamp covers an f that was
    // rounded to 1.
    INT32 i = static_cast<INT32>(f * SIN_TABLE_SIZE);
    i = i < 0 ? 0 : (i >= SIN_TABLE_SIZE ? SIN_TABLE_SIZE - 1 : i);
    return sin_table[i];
}

// Sets the break flag of the layers group being drawn.
void layers_break()
{
    if (trax_layers_break)
        trax_layers_break();
}

double ease(double r)
{
    return 0.5 - 0.5 * sin01(frac(r / 2 + 0.25));
}

bool is_text(const c_param* p)
{
    const UINT32 t = p->get_type();
    return t == param_type::String || t == param_type::File_name || t == param_type::Dir_name ||
           t == param_type::Reference;
}

// One valid float conversion and nothing else ("%%" allowed).
bool format_is_safe(C_PCHAR f)
{
    // The format comes from a setting and is handed to snprintf with a single double, so a
    // conversion of another type or a second one would read arguments that aren't there. "%.3f s"
    // passes; "%d", "%*f" and "100%%" don't.
    INT32 conversions = 0;
    for (const char* c = f; *c; c++) {
        if (*c != '%')
            continue;
        c++;
        if (*c == '%')
            continue;
        while (*c && std::strchr("-+ #0", *c))
            c++;
        while (*c >= '0' && *c <= '9')
            c++;
        if (*c == '.') {
            c++;
            while (*c >= '0' && *c <= '9')
                c++;
        }
        // The end of the text is tested first because strchr also finds the terminating zero;
        // returning here also keeps the loop from stepping past it.
        if (!*c || !std::strchr("fFeEgGaA", *c))
            return false;
        conversions++;
    }
    return conversions == 1;
}

FLOAT32 ramp(FLOAT32 x, FLOAT32 lo, FLOAT32 hi, FLOAT32 before, FLOAT32 after, bool sinus)
{
    FLOAT32 r;
    if (x < lo - before)
        r = 0;
    else if (x < lo)
        r = (x - lo + before) / before;
    else if (x <= hi)
        return 1;
    else if (x < hi + after)
        r = (hi + after - x) / after;
    else
        r = 0;
    return sinus ? static_cast<FLOAT32>(ease(r)) : r;
}

}  // namespace

// A parameter read as a point (defined with the three-component types).
void read_point_of(c_param* p, FLOAT32 out[3]);

// The Limit step: 0 No, 1 clamp, 2 wrap, 3 bounce, 4 absolute, 5-7 absolute then 1-3.
FLOAT32 trax_limit(INT32 mode, FLOAT32 v, FLOAT32 a, FLOAT32 b)
{
    // After the sign is removed, modes 4 to 7 become 0 to 3 and share the code below.
    if (mode >= 4) {
        v = std::fabs(v);
        mode -= 4;
    }
    if (mode == 1)
        return v < a ? a : (v > b ? b : v);
    if (mode != 2 && mode != 3)
        return v;
    // True for equal bounds and also when a bound is NaN; the width would otherwise be 0 or NaN in
    // the divisions below.
    if (!(a < b) && !(a > b))
        return a;
    // Wrap and bounce accept the bounds in either order.
    const FLOAT32 lo = a < b ? a : b;
    const FLOAT32 w = a < b ? b - a : a - b;
    if (mode == 2) {
        // The truncated remainder keeps the sign of v - lo, so values below lo need one more
        // width. Between 0 and 1, 2.25 gives 0.25 and -0.25 gives 0.75.
        FLOAT32 u = (v - lo) - std::trunc((v - lo) / w) * w;
        if (u < 0)
            u += w;
        return lo + u;
    }
    // Bounce repeats every two widths, the second half running backwards: between 0 and 1, 1.25
    // comes back as 0.75.
    const FLOAT32 p = 2 * w;
    FLOAT32 u = (v - lo) - std::trunc((v - lo) / p) * p;
    if (u < 0)
        u += p;
    return lo + (u > w ? p - u : u);
}

// Gain then bias shaping (0.5 = no change).
FLOAT32 trax_gain_bias(FLOAT32 v, FLOAT32 g, FLOAT32 b)
{
    if (g != 0.5f) {
        // Full gain is a hard step, handled apart because 1 / (1 - g) would divide by zero.
        if (g == 1) {
            v = v < 0.5f ? 0.f : 1.f;
        } else {
            // Bends the two halves in opposite directions and leaves 0, 0.5 and 1 in place. With g
            // = 0.75, a is 2, so 0.25 becomes 0.125 and 0.75 becomes 0.875.
            const FLOAT32 a = 1 / (1 - g) - 2;
            const FLOAT32 t = a * (1 - 2 * v);
            v = 2 * v < 1 ? v / (t + 1) : (t - v) / (t - 1);
        }
    }
    // Moves the middle to b while 0 and 1 stay: with b = 0.25, an input of 0.5 gives 0.5 / (2 *
    // 0.5 + 1) = 0.25.
    if (b != 0.5f)
        v = v / ((1 / b - 2) * (1 - v) + 1);
    return v;
}

void c_trax::compute_fn_1d()
{
    // A trax with no connection on either side is skipped altogether, so its phase and history
    // stand still.
    c_param* header = get_param_header();
    if (header == nullptr || header->more == nullptr ||
        ((header->more->ins == nullptr || header->more->ins->empty()) &&
         (header->more->outs == nullptr || header->more->outs->empty())))
        return;
    if (Fn != type_cached) {
        type_cached = Fn;
        dimension = Fn >= DIM3_FIRST ? 3 : 1;
    }
    // Only a type that produces text sets this again below, so last frame's text can't be written
    // twice.
    text_result = nullptr;
    // Created on first use; the nothrow form returns null, which is what the following test relies
    // on.
    if (history == nullptr)
        history = new (std::nothrow) c_averager;
    if (history == nullptr) {
        box_error("Trax can't allocate flux filter and averager.");
        return;
    }
    if (flux == nullptr)
        flux = new (std::nothrow) trax_flux;
    if (flux == nullptr) {
        box_error("Trax can't allocate flux filter and averager.");
        return;
    }
    // set_factor rescales the filter state, so it runs only on a change. NaN differs from
    // everything, itself included, and would otherwise be applied every frame.
    if (Filter != flux->k && !std::isnan(Filter))
        flux->set_factor(Filter);
    // A NaN setting is skipped by the averager, with its message.
    if (Filter != history->factor)
        history->set_filter_factor_low(Filter);
    if (dimension == 3) {
        compute_fn_3d(header);
        return;
    }

    c_param* in0 = get_input(0);
    // A text input counts as 0 for the numeric types; types that compare text read it themselves.
    const double x0 = in0 && !is_text(in0) ? in0->get_value_as_double() : 0;
    // Gives the phase of periodic and one-shot types. An input, when allowed, is the position
    // itself, scaled by Freq; otherwise Freq is summed over clock time, so changing Freq alters
    // the speed without a jump.
    auto advance = [&](bool input_or_time) {
        if (input_or_time && in0) {
            // Nothing accumulates here, so the phase follows the input backwards as well.
            phase_acc = x0 * Freq;
        } else if (draw_primary_pass) {
            // Time is added in the primary pass only, and a second call at the same clock time
            // adds a step of 0, so a frame drawn several times still advances once.
            if (clock_time != clock_last) {
                clock_step = clock_time - clock_last;
                clock_last = clock_time;
            } else {
                clock_step = 0;
            }
            const FLOAT32 step = static_cast<FLOAT32>(clock_step);
            // A clock that went back, a NaN step or a requested restart begins again at 0. Setting
            // random_phase_next to -1 makes the random types see a full period gone at phase 0 and
            // draw a new value.
            if (step < 0 || std::isnan(step) || Restart_trig) {
                phase_acc = 0;
                Restart_trig = false;
                random_phase_next = -1.0;
            } else {
                phase_acc += Freq * step;
            }
        }
        // Phase is added to the result and not to the running sum, so it shifts the curve without
        // building up.
        phase_internal = phase_acc + Phase;
        return phase_internal;
    };

    double v = 0;
    bool constant = false;
    // These outputs replace the function entirely: it isn't evaluated, and its phase doesn't move.
    if (Output >= 6 && Output <= 9) {
        constant = true;
        v = Output == 6 ? 0 : Output == 7 ? 0.5 : Output == 8 ? 1 : (in0 ? in0->get_value_as_real() : 0);
    } else {
        const INT32 n_in = get_input_nb();
        switch (Fn) {
        case 0:
        case 1:
            if (events && events_nb > 0) {
                const FLOAT32 t = trax_clock();
                // The cursor only moves forward here, so playback doesn't search the list from its
                // start each frame; this relies on events in time order.
                while (events_cursor + 1 < events_nb && t > events[events_cursor + 1].time)
                    events_cursor++;
                const trax_event& e0 = events[events_cursor];
                if (events_cursor + 1 < events_nb) {
                    const trax_event& e1 = events[events_cursor + 1];
                    const FLOAT32 d = e1.time - e0.time;
                    // Interpolates between neighbouring events: from 0 at time 1 to 10 at time 3,
                    // time 2 gives 5. Two events at the same time would divide by zero, so the
                    // first one's value is used.
                    v = d != 0 ? e0.value + (e1.value - e0.value) * (t - e0.time) / d : e0.value;
                } else {
                    // After the last event its value is held.
                    v = e0.value;
                }
            }
            break;
        case 2: v = 0.5 + 0.5 * sin01(frac(advance(true))); break;
        case 3:
        // Type 6 is still a sawtooth here and becomes a square wave after gain and bias, which can
        // therefore move its switching point.
        case 6: v = frac(advance(true)); break;
        case 4: v = 1 - frac(advance(true)); break;
        case 5: {
            const double p = advance(true);
            // Folds the phase into a period of 2, rising in the first half and falling in the
            // second: 1.25 gives 0.75, and -0.25 becomes 1.75 and gives 0.25.
            double u = p - 2 * std::trunc(p / 2);
            if (u < 0)
                u += 2;
            v = u <= 1 ? u : 2 - u;
            break;
        }
        case 7:
        case 8:
        case 9:
        case 10: {
            const double p = advance(true);
            // Runs once and then holds its end value, since the phase isn't wrapped; types 9 and
            // 10 are the same curves reversed.
            v = p <= 0 ? 0 : p >= 1 ? 1 : (Fn == 7 || Fn == 9) ? p : ease(p);
            if (Fn >= 9)
                v = 1 - v;
            break;
        }
        case 11:
        case 12: {
            const double p = advance(true);
            // random_phase_next holds the whole part of the phase at the last draw. While the
            // phase stays within that unit the previous raw value is repeated; leaving it in
            // either direction draws again.
            const FLOAT32 d = static_cast<FLOAT32>(p - random_phase_next);
            if (d >= 0 && d < 1) {
                v = raw_last[0];
            } else {
                const UINT32 r = Fn == 11 ? trax_rand_lin.next() : trax_rand_gauss.next();
                // Dividing by 2 to the 32nd brings the 32-bit number into 0 to 1, with 1 excluded.
                v = r * (1.0 / 4294967296.0);
                random_phase_next = std::floor(p);
            }
            break;
        }
        case 13:
        case 14: {
            // Ease_before serves as the octave count for the noise types, and at least one octave
            // is always computed.
            const INT32 octaves = std::max(1, static_cast<INT32>(std::trunc(Ease_before)));
            FLOAT32 point[3] = {0, 0, 0};
            // With an input the noise is sampled at that point and Phase plays no part; without
            // one the sample moves along the second axis with time.
            if (in0) {
                read_point_of(in0, point);
                for (FLOAT32& c : point)
                    c = static_cast<FLOAT32>(c * Freq);
            } else {
                point[1] = static_cast<FLOAT32>(advance(false));
            }
            v = Fn == 13 ? get_turbulence(point, octaves) : 2 * get_fractalsum(point, octaves) - 1;
            break;
        }
        case 15:
        case 16:
        case 17: {
            FLOAT32 m = 0;
            for (INT32 k = 0; k < n_in; k++) {
                const FLOAT32 x = get_input(k)->get_value_as_real();
                // The first input seeds the result, so an all-negative maximum isn't lost against
                // the initial 0.
                if (k == 0 || (Fn == 15 ? x < m : x > m))
                    m = x;
            }
            v = m;
            // Without any input there is nothing to decay from: 0.
            if (Fn == 17 && n_in > 0 && raw_last[0] >= m && clock_time != clock_last) {
                // A peak that isn't exceeded falls by Freq per unit of clock time and stops at 0:
                // from 0.8 with Freq 0.5, an elapsed 0.1 gives 0.75. A higher input is taken over
                // at once.
                const double e = clock_time - clock_last;
                clock_last = clock_time;
                if (e > 0)
                    v = std::max(0.0, raw_last[0] - e * Freq);
            }
            break;
        }
        case 18: v = x0; break;
        case 19:
        case 20: {
            FLOAT32 sum = 0;
            for (INT32 k = 0; k < n_in; k++)
                sum += get_input(k)->get_value_as_real();
            v = (Fn == 20 && n_in > 1) ? sum / static_cast<FLOAT32>(n_in) : sum;
            break;
        }
        case 21:
            // Freq is the mixing weight: inputs 2 and 6 with 0.25 give 3. With fewer than two
            // inputs the result stays 0.
            if (n_in >= 2) {
                const FLOAT32 a = get_input(0)->get_value_as_real(), b = get_input(1)->get_value_as_real();
                v = a + (b - a) * Freq;
            }
            break;
        case 22: {
            // The product starts at 1, which is also the result without inputs.
            FLOAT32 prod = 1;
            for (INT32 k = 0; k < n_in; k++)
                prod *= get_input(k)->get_value_as_real();
            v = prod;
            break;
        }
        case 23: v = x0 == 0 ? LARGEST : 1 / x0; break;
        case 24:
        case 25:
        case 26:
        case 27:
        case 28: {
            if (in0 == nullptr)
                break;
            const FLOAT32 x = in0->get_value_as_real(), f = static_cast<FLOAT32>(Freq);
            // A logarithm of a negative input gives NaN, which the check after the switch reports
            // and turns into 0.
            v = Fn == 24 ? std::log(x) : Fn == 25 ? std::log10(x) : Fn == 26 ? std::exp(x)
                : Fn == 27 ? std::pow(x, f) : std::pow(f, x);
            break;
        }
        case 42:
        case 43:
        case 159:
        case 160: {
            // No input counts as not equal, a single one as equal. The first input decides the
            // kind of comparison: if it is text, a later numeric input makes the set unequal.
            bool e = n_in > 0;
            if (e && is_text(in0)) {
                o_str a, b;
                in0->get_value_as_str(a);
                for (INT32 k = 1; e && k < n_in; k++) {
                    c_param* p = get_input(k);
                    if (!is_text(p)) {
                        e = false;
                        break;
                    }
                    p->get_value_as_str(b);
                    e = std::strcmp(a.c_str(), b.c_str()) == 0;
                }
            } else if (e) {
                const FLOAT32 a = in0->get_value_as_real();
                for (INT32 k = 1; e && k < n_in; k++)
                    e = get_input(k)->get_value_as_real() == a;
            }
            // Types 42 and 43 output the test or its opposite; 159 and 160 always output 0 and act
            // through the layers break instead.
            v = (Fn == 42 || Fn == 43) ? ((Fn == 42) == e ? 1 : 0) : 0;
            if ((Fn == 159 && e) || (Fn == 160 && !e))
                layers_break();
            break;
        }
        case 56:
        case 57:
        case 58:
        case 59: {
            if (in0 == nullptr)
                break;
            const FLOAT32 x = in0->get_value_as_real();
            // Types 56 and 57 test a range whose ends, Freq and Phase, may come in either order;
            // 58 and 59 have a plateau of the single value Freq.
            const FLOAT32 lo = Fn <= 57 ? static_cast<FLOAT32>(std::min(Freq, Phase)) : static_cast<FLOAT32>(Freq);
            const FLOAT32 hi = Fn <= 57 ? static_cast<FLOAT32>(std::max(Freq, Phase)) : static_cast<FLOAT32>(Freq);
            v = ramp(x, lo, hi, Ease_before, Ease_after, Fn == 57 || Fn == 59);
            break;
        }
        case 60:
        case 61: {
            // change[0] is where the transition starts, change[3] its target and change[6] the
            // last output. A new target starts from the last output, so interrupting a transition
            // causes no jump.
            if (x0 != change[3]) {
                change[0] = change[6];
                change[3] = x0;
                // Must be set before advance, which consumes it and puts the phase back to 0.
                Restart_trig = true;
            }
            // The input is the target here and not a position, so the phase is taken from the
            // clock even when an input exists.
            const double p = advance(false);
            if (p <= 0) {
                v = change[0];
            } else if (p >= 1) {
                v = x0;
                change[0] = change[3];
            } else {
                // Gain and Bias shape the progress instead of the result, and the later shaping
                // step is skipped for these types. From 2 to 6, a shaped progress of 0.25 gives 3.
                const double r = trax_gain_bias(static_cast<FLOAT32>(Fn == 60 ? p : ease(p)), Gain, Bias);
                v = change[0] + r * (x0 - change[0]);
            }
            change[6] = static_cast<FLOAT32>(v);
            break;
        }
        // raw_last holds last frame's input for this type, not its 0 or 1 result, so the output is
        // 1 only in frames where the input differs from before.
        case 62: v = x0 != raw_last[0] ? 1 : 0; break;
        case 92:
        case 93: {
            // The global MIDI offsets apply to type 92; type 93 reads the channel and control as
            // set.
            const INT32 ch = Channel + (Fn == 92 ? traxs_midi_channel_offset : 0);
            const INT32 ctl = Control_id + (Fn == 92 ? traxs_midi_control_offset : 0);
            v = trax_midi_control_read ? trax_midi_control_read(ch, ctl) : 0;
            break;
        }
        case 91: {
            c_trax* other = group ? group->find(Control_id - 1) : nullptr;
            // Reads the other trax's filtered output, which is this frame's or the previous one's
            // depending on which of the two was computed first.
            v = other && other->history ? other->history->value(0) : 0;
            break;
        }
        case 94: {
            const INT32 ch = Channel + traxs_midi_channel_offset, ctl = Control_id + traxs_midi_control_offset;
            const double m = trax_midi_control_read ? trax_midi_control_read(ch, ctl) : 0;
            // The control sets a speed around its middle: within 0.02 of 0.5 nothing moves, below
            // it the phase runs backwards, above it forwards. At 0.75 the speed is 0.23 *
            // 2.0408163, about 0.47 times Freq.
            const double d = std::fabs(m - 0.5);
            const double speed = d < 0.02 ? 0 : (m < 0.5 ? 0.02 - d : d - 0.02) * 2.0408163 * Freq;
            const double freq = Freq;
            // advance reads Freq itself, so the speed is put in its place for the call and the
            // setting restored afterwards.
            Freq = speed;
            v = advance(true);
            Freq = freq;
            break;
        }
        case 182: {
            FLOAT32 a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
            if (n_in >= 1) {
                read_point_of(get_input(0), a);
                // With a single input, b stays at the origin and the result is the length of that
                // point.
                if (n_in >= 2)
                    read_point_of(get_input(1), b);
                v = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                              (a[2] - b[2]) * (a[2] - b[2]));
            }
            break;
        }
        case 113: v = (key_modifiers & KEY_MODIFIER_SHIFT) ? 1 : 0; break;
        case 114: v = (key_modifiers & KEY_MODIFIER_ALT) ? 1 : 0; break;
        case 115: v = (key_modifiers & KEY_MODIFIER_CTRL) ? 1 : 0; break;
        case 120: {
            const double p = advance(false);
            v = p;
            if (std::strncmp(Format.c_str(), "mm:ss", 5) == 0) {
                // A phase of 125.7 gives 2 minutes and 5.7 seconds, written as "02:05". The
                // remainders by 100 keep both fields to two digits, so the text fits its buffer.
                const INT32 minutes = static_cast<INT32>(std::trunc(p / 60));
                double sec = p - minutes * 60.0;
                if (sec < 0)
                    sec += 60;
                std::snprintf(time_text, sizeof time_text, "%02d:%02d", minutes % 100 < 0 ? 0 : minutes % 100,
                              static_cast<INT32>(sec) % 100);
                // The buffer is shared by all traxs, so the text must be written out before this
                // call ends, as happens right after the switch.
                text_result = time_text;
            }
            break;
        }
        case 121: case 122: case 123: case 124: case 125: case 126: case 127: case 128: {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            // The order matches types 121 to 128. Months count from 0 and years from 1900 in
            // std::tm, hence the two corrections.
            const INT32 fields[8] = {local.tm_sec, local.tm_min, local.tm_hour, local.tm_mday,
                                     local.tm_mon + 1, local.tm_year + 1900, local.tm_wday, local.tm_yday};
            v = fields[Fn - 121] + Phase;
            break;
        }
        default:
            if ((Fn >= 44 && Fn <= 55) || (Fn >= 161 && Fn <= 172)) {
                // Both type ranges use the same twelve tests in the same order: types 50 and 167
                // both give t = 6, which is x0 > Freq. The second range also breaks the layers
                // when its test holds.
                const INT32 t = Fn <= 55 ? Fn - 44 : Fn - 161;
                const double lo = std::min(Freq, Phase), hi = std::max(Freq, Phase);
                // The negated forms are not the same as < and <=: they also hold when x0 is NaN.
                const bool tests[12] = {x0 == 0,     x0 != 0,     x0 == 1,      x0 != 1,
                                        x0 == Freq,  x0 != Freq,  x0 > Freq,    x0 >= Freq,
                                        !(x0 >= Freq), !(x0 > Freq), lo <= x0 && x0 <= hi, !(lo <= x0 && x0 <= hi)};
                v = tests[t] ? 1 : 0;
                if (Fn >= 161 && tests[t])
                    layers_break();
            } else {
                // advance changes the stored phase and consumes a restart, so it is called only
                // for the types that use it.
                const bool phased = Fn == 69 || (Fn >= 73 && Fn <= 75);
                trax_source_value(this, phased ? advance(true) : 0, v);
            }
            break;
        }
    }

    FLOAT32 out = static_cast<FLOAT32>(v);
    // A constant output is no computed value: it is neither checked nor
    // shown as the function's value, and is shaped as any other.
    if (!constant) {
        if (std::isnan(out)) {
            print_error("c_trax::compute_fn_1d() type %.64s return a Nan : Not a number", trax_type_name(Fn));
            out = 0;
        }
        out_fn_value = out;
    }
    if (text_result) {
        // A text result bypasses shaping, history and the outgoing sends.
        write_text_result(header);
        return;
    }
    if (Output == 0 && recording) {
        // Compares with the previous raw value, so this must come before raw_last is updated; a
        // steady value adds no events.
        if (events_alloc() && out != raw_last[0]) {
            if (events_nb >= EVENTS_NB)
                box_error("Too many events in this trax");
            else
                events[events_nb++] = {trax_clock(), out};
        } else if (events == nullptr) {
            box_error("No events buffer allocated in this trax");
        }
    }
    // Stored before shaping, because the random, decaying and change-detecting types read their
    // own raw value back in the next frame.
    raw_last[0] = Fn == 62 && !constant ? static_cast<FLOAT32>(x0) : out;
    if (Fn != 60 && Fn != 61)
        out = trax_gain_bias(out, Gain, Bias);
    if (Fn == 6)
        out = out < 0.5f ? 0.f : 1.f;
    // Rounds down to a multiple of Round: 0.6 with 0.25 gives 0.5, and -0.1 gives -0.25.
    if (Round != 0)
        out = std::floor(out / Round) * Round;
    // Threshold is compared before Min, Max and Offset are applied, so it refers to the shaped
    // value and not to the final range.
    const bool n = out >= Threshold;
    if (Output == 1) {
        out = n ? 1.f : 0.f;
    } else if (Output >= 2 && Output <= 4) {
        const bool s = trig_state[0];
        // Gives a pulse of one computation when the threshold is crossed: 2 in both directions, 3
        // on falling below, 4 on reaching it. trig_state keeps the side seen last.
        const bool fire = Output == 2 ? n != s : Output == 3 ? (!n && n != s) : (n && n != s);
        out = fire ? 1.f : 0.f;
        trig_state[0] = n;
    }
    out = Min + out * (Max - Min) + Offset;
    out = trax_limit(Limit, out, Limit_min, Limit_max);
    // The filter comes after the limit. The sends below use the unfiltered out, while the targets
    // receive the filtered value.
    history->put(out, this);
    if (trax_net_running && trax_net_running()) {
        const bool master = trax_net_is_master && trax_net_is_master();
        // Mode 1 sends from any machine, mode 3 only from the master.
        if (trax_net_send_value && (net_out == 1 || (net_out == 3 && master))) {
            // The channel number serves as the id too; without one, channel 128 is used and the
            // trax's index plus one tells the traxs apart.
            if (net_channel_id >= 1)
                trax_net_send_value(net_channel_id, net_channel_id, out);
            else
                trax_net_send_value(128, index + 1, out);
        }
        if (max_out == 1 && trax_max_send)
            trax_max_send(max_channel_id, max_control_id, out);
    }
    if (max_out == 1 && trax_midi_send)
        trax_midi_send(max_channel_id, max_control_id, out);

    // Type 0 hands on its value unfiltered, though it still enters the history.
    const FLOAT32 w = Fn == 0 ? history->last_raw() : history->value(0);
    trax_source_store(this, w);
    out_0 = w;
    // COPY_BLOCK_REAL wrote its targets itself.
    if (Fn == 179)
        return;
    const std::vector<c_connex*>* targets = header->more->ins;
    if (targets == nullptr)
        return;
    C_PCHAR format = Format.len ? Format.c_str() : "%f";
    if (!format_is_safe(format))
        format = "%f";
    // Several connections may feed from this trax; entries in the other direction, of another trax
    // or without a parameter are passed over.
    for (c_connex* c : *targets) {
        if (c == nullptr || c->to_param != 1 || c->trax != this || c->param == nullptr)
            continue;
        if (is_text(c->param)) {
            char text[64];
            // The buffer size bounds the text, so a format with a large width is cut short.
            std::snprintf(text, sizeof text, format, static_cast<double>(w));
            c->param->set_value_str(text);
        } else {
            c->param->set_value_num_from_double(w);
        }
    }
}

void c_trax::write_text_result(c_param* header)
{
    // Text has no numeric value, so out_0 and numeric targets become 0.
    out_0 = 0;
    const std::vector<c_connex*>* targets = header->more ? header->more->ins : nullptr;
    if (targets == nullptr)
        return;
    for (c_connex* c : *targets) {
        if (c == nullptr || c->to_param != 1 || c->trax != this || c->param == nullptr)
            continue;
        c_param* p = c->param;
        if (!is_text(p)) {
            p->set_value_num_from_double(0);
            continue;
        }
        if (p->is_locked() || p->storage() == nullptr) {
            print_error("%s() param is locked", "c_param::set_value_str");
            continue;
        }
        o_str* current = p->get_value_o_str();
        // An unchanged text is not set again, which avoids a write in every frame.
        if (current && std::strcmp(current->c_str(), text_result ? text_result : "") == 0)
            continue;
        p->set_value_str(text_result ? text_result : "");
    }
}

// ---------------------------------------------------------------- three components

void trax_flux::set_factor(double f)
{
    // The state equals k / (1 - k) times the output, so it is converted to an output and then to
    // the new factor. With k 0.5 and state 2, a new factor of 0.75 gives 6. For k = 0 the state
    // holds nothing, so the stored output is used.
    const double e = f / (1 - f);
    for (int c = 0; c < 3; c++)
        state[c] = k != 0 ? state[c] * (1 - k) / k * e : out[c] * e;
    k = f;
}

void trax_flux::put(const FLOAT32 v[3])
{
    // When the input equals the output, a filter step would leave state and output as they are, so
    // it can be skipped.
    if (out[0] == v[0] && out[1] == v[1] && out[2] == v[2])
        return;
    for (int c = 0; c < 3; c++) {
        // Without this a single NaN would stay in the state and in every later output.
        if (std::isnan(state[c]))
            state[c] = 0;
        const double u = v[c] + state[c];
        state[c] = u * k;
        out[c] = u * (1 - k);
    }
}

namespace {

// The parameter i places after p in its object's array when it is an Fp32
// parameter with its value (written directly, locked or not); else null.
c_param* point_member(c_param* p, INT32 i)
{
    c_obj_ui* obj = p ? p->get_obj() : nullptr;
    const INT32 at = obj ? obj->_params.get_index(p) : 0;
    // A parameter without an object has no neighbours, so only i = 0 can succeed. With an object,
    // both its position and the wanted row must lie inside the array.
    if (obj ? (at < 0 || at + i >= obj->_params.nb) : i != 0)
        return nullptr;
    c_param* q = obj ? obj->_params.get_param(at + i) : p;
    // Callers access the storage as FLOAT32, so the type must be checked before they do.
    if (q == nullptr || q->get_type() != param_type::Fp32 || q->storage() == nullptr)
        return nullptr;
    return q;
}

// A parameter read as a point: itself and the two Fp32 rows after it.
void read_point(c_param* p, FLOAT32 out[3])
{
    // The first component is converted from whatever type the parameter has; the next two count
    // only as Fp32 rows and are 0 otherwise.
    out[0] = p ? p->get_value_as_real() : 0;
    for (int c = 1; c < 3; c++) {
        c_param* q = point_member(p, c);
        out[c] = q ? *static_cast<FLOAT32*>(q->storage()) : 0;
    }
}

}  // namespace

void read_point_of(c_param* p, FLOAT32 out[3])
{
    read_point(p, out);
}

void c_trax::compute_fn_3d(c_param* header)
{
    FLOAT32 v[3] = {0, 0, 0};
    FLOAT32 a[3], b[3];
    const INT32 n_in = get_input_nb();
    // Works as the phase of the one-component types: an input sets the position, otherwise the
    // clock moves it in the primary pass only. It is a callable so that each type advances it only
    // if needed.
    auto phase = [&](bool input_or_time) {
        c_param* in0 = get_input(0);
        if (input_or_time && in0) {
            phase_acc = in0->get_value_as_double() * Freq;
        } else if (draw_primary_pass) {
            clock_step = clock_time != clock_last ? clock_time - clock_last : 0;
            clock_last = clock_time;
            const FLOAT32 step = static_cast<FLOAT32>(clock_step);
            if (step < 0 || std::isnan(step) || Restart_trig) {
                phase_acc = 0;
                Restart_trig = false;
                random_phase_next = -1.0;
            } else {
                phase_acc += Freq * step;
            }
        }
        phase_internal = phase_acc + Phase;
        return phase_internal;
    };
    if (Output >= 6 && Output <= 9) {
        const FLOAT32 k = Output == 6 ? 0.f : Output == 7 ? 0.5f : 1.f;
        v[0] = v[1] = v[2] = k;
        if (Output == 9) {
            c_connex* first = header->more->ins && !header->more->ins->empty() ? header->more->ins->front() : nullptr;
            v[0] = first && first->param ? first->param->get_value_as_real() : 0;
            v[1] = v[2] = 0;
        }
    } else {
        switch (Fn) {
        case 185:
        case 186: {
            const double p = phase(true);
            // All three components are drawn together once a whole unit of phase has passed, and
            // repeated from raw_last until then.
            if (p - random_phase_next >= 1) {
                for (FLOAT32& c : v)
                    c = static_cast<FLOAT32>((Fn == 185 ? trax_rand_lin.next() : trax_rand_gauss.next()) *
                                             (1.0 / 4294967296.0));
                random_phase_next = std::floor(p);
            } else {
                for (int c = 0; c < 3; c++)
                    v[c] = raw_last[c];
            }
            break;
        }
        case 187:
        case 194:
            if (n_in > 0)
                read_point(get_input(0), v);
            break;
        case 188:
        case 189:
            for (INT32 k = 0; k < n_in; k++) {
                read_point(get_input(k), a);
                for (int c = 0; c < 3; c++)
                    v[c] += a[c];
            }
            if (Fn == 189 && n_in > 1)
                for (FLOAT32& c : v)
                    c /= static_cast<FLOAT32>(n_in);
            break;
        case 190:
            if (n_in >= 2) {
                read_point(get_input(0), a);
                read_point(get_input(1), b);
                for (int c = 0; c < 3; c++)
                    v[c] = a[c] + (b[c] - a[c]) * static_cast<FLOAT32>(Freq);
            }
            break;
        case 191:
        case 192: {
            FLOAT32 t[3] = {0, 0, 0};
            if (n_in > 0)
                read_point(get_input(0), t);
            // A change in one component restarts all three, so they share one progress and arrive
            // together.
            if (t[0] != change[3] || t[1] != change[4] || t[2] != change[5]) {
                for (int c = 0; c < 3; c++) {
                    change[c] = change[6 + c];
                    change[3 + c] = t[c];
                }
                Restart_trig = true;
            }
            const double p = phase(false);
            for (int c = 0; c < 3; c++) {
                if (p <= 0) {
                    v[c] = static_cast<FLOAT32>(change[c]);
                } else if (p >= 1) {
                    v[c] = t[c];
                    change[c] = change[3 + c];
                } else {
                    const FLOAT32 r = trax_gain_bias(static_cast<FLOAT32>(Fn == 191 ? p : ease(p)), Gain, Bias);
                    v[c] = static_cast<FLOAT32>(change[c] + r * (t[c] - change[c]));
                }
                // Kept per component as the start of the next transition, should the target change
                // before this one ends.
                change[6 + c] = v[c];
            }
            break;
        }
        case 210: {
            if (n_in > 0)
                read_point(get_input(0), a);
            else
                a[0] = a[1] = a[2] = 0;
            // Converts red, green, blue to hue, saturation, value, with hue as a fraction of a
            // turn. (1, 0.5, 0) gives hue 0.5 / 6, about 0.083, saturation 1 and value 1.
            const FLOAT32 M = std::max(a[0], std::max(a[1], a[2])), m = std::min(a[0], std::min(a[1], a[2]));
            const FLOAT32 d = M - m;
            FLOAT32 h = 0, sat = 0;
            // Equal components have no hue, and d would be a zero divisor, so hue and saturation
            // stay 0.
            if (d != 0) {
                sat = d / M;
                if (a[0] == M) {
                    h = (a[1] - a[2]) / (6 * d);
                    // With red the largest and blue above green the hue comes out negative; one
                    // turn brings it back into range.
                    if (h < 0)
                        h += 1;
                } else if (a[1] == M) {
                    h = (a[2] - a[0]) / (6 * d) + 1.f / 3;
                } else {
                    h = (a[0] - a[1]) / (6 * d) + 2.f / 3;
                }
            }
            v[0] = h;
            v[1] = sat;
            v[2] = M;
            break;
        }
        case 211: {
            if (n_in > 0)
                read_point(get_input(0), a);
            else
                a[0] = a[1] = a[2] = 0;
            FLOAT32 h = a[0];
            const FLOAT32 sat = a[1], val = a[2];
            // Without saturation the hue has no effect and the result is grey.
            if (sat == 0) {
                v[0] = v[1] = v[2] = val;
                break;
            }
            if (h < 0 || h >= 1)
                h = static_cast<FLOAT32>(frac(h));
            // The hue circle has six sectors: i selects one and f is the position inside it. Hue
            // 1/12, saturation 1, value 1 gives i = 0, f = 0.5 and row 0, (1, 0.5, 0).
            const INT32 i = static_cast<INT32>(std::trunc(6 * h));
            const FLOAT32 f = 6 * h - static_cast<FLOAT32>(i);
            const FLOAT32 p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
            const FLOAT32 rows[6][3] = {{val, t, p}, {q, val, p}, {p, val, t}, {p, q, val}, {t, p, val}, {val, p, q}};
            // A hue rounded up to 1 gives sector 6, which the clamp keeps inside the table.
            for (int c = 0; c < 3; c++)
                v[c] = rows[i < 0 ? 0 : (i > 5 ? 5 : i)][c];
            break;
        }
        case 228:
            if (n_in >= 2) {
                read_point(get_input(0), a);
                read_point(get_input(1), b);
                const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
                const double two_pi = 2 * std::numbers::pi;
                // The direction from the first point to the second, in turns. The elevation lies
                // between -0.25 and 0.25; the heading is shifted by 0.5 to run from 0 to 1, so
                // straight along +z gives 0.5.
                v[0] = static_cast<FLOAT32>(std::atan2(dy, std::sqrt(dx * dx + dz * dz)) / two_pi);
                v[1] = static_cast<FLOAT32>(std::atan2(dx, dz) / two_pi + 0.5);
            }
            break;
        default:
            trax_point_of_type(*this, v, phase);
            break;
        }
    }
    // A constant point is shaped as a computed one.
    for (int c = 0; c < 3; c++)
        raw_last[c] = v[c];
    // Types 191 and 192 have already applied Gain and Bias to their progress; doing it again would
    // distort the target value itself.
    const bool change_type = (Fn == 191 || Fn == 192) && !(Output >= 6 && Output <= 9);
    for (int c = 0; c < 3; c++) {
        if (!change_type)
            v[c] = trax_gain_bias(v[c], Gain, Bias);
        if (Round != 0)
            v[c] = std::floor(v[c] * (1 / Round)) * Round;
        const bool n = v[c] >= Threshold;
        if (Output == 1) {
            v[c] = n ? 1.f : 0.f;
        } else if (Output >= 2 && Output <= 4) {
            // Each component has its own trigger state, so one can fire while the others stay at
            // 0.
            const bool st = trig_state[c];
            const bool fire = Output == 2 ? n != st : Output == 3 ? (!n && n != st) : (n && n != st);
            v[c] = fire ? 1.f : 0.f;
            trig_state[c] = n;
        }
    }
    for (int c = 0; c < 3; c++)
        v[c] = trax_limit(Limit, Min + v[c] * (Max - Min), Limit_min, Limit_max);
    // The filter runs on limited values, so a step in the limit's result is smoothed as well.
    flux->put(v);
    const FLOAT32 final_point[3] = {static_cast<FLOAT32>(flux->out[0]), static_cast<FLOAT32>(flux->out[1]),
                                    static_cast<FLOAT32>(flux->out[2])};
    trax_point_store(*this, final_point);
    FLOAT32* outs[3] = {&out_0, &out_1, &out_2};
    bool any = false;
    for (int k = 0; k < 3; k++) {
        const INT32 sel = out_selector[k];
        if (sel <= 0 || sel > 6)
            continue;
        any = true;
        // Selectors 1 to 3 pick a component and 4 to 6 the same one negated: 5 gives minus the
        // second. Any other selector leaves its output field unchanged and writes nothing.
        const FLOAT32 comp = final_point[(sel - 1) % 3];
        *outs[k] = sel > 3 ? -comp : comp;
    }
    const std::vector<c_connex*>* targets = header->more->ins;
    if (!any || targets == nullptr)
        return;
    // Each target parameter is taken as the first row of a point: output k goes to the row k
    // places after it, if point_member finds one there.
    for (c_connex* con : *targets) {
        if (con == nullptr || con->to_param != 1 || con->trax != this || con->param == nullptr)
            continue;
        for (int k = 0; k < 3; k++) {
            if (out_selector[k] <= 0 || out_selector[k] > 6)
                continue;
            // The Fp32 rows of the target's object take a component as it
            // is, without clamp or locked check.
            if (c_param* q = point_member(con->param, k))
                *static_cast<FLOAT32*>(q->storage()) = *outs[k];
        }
    }
}
