// c_toaster: its factory, its 212-row parameter table and the per-frame
// conditioning of the sixteen channels; the read the traxs take its outputs
// through. View thread only.
#include "device/toaster.h"

#include <cmath>

#include "object/factory.h"
#include "object/param.h"

// Turns raw channel values into conditioned outputs once per poll. The poll walks the selected
// channels and hands the enabled ones to condition, which keeps calibration and filter state in
// the channel record between frames. One row macro supplies both the parameter definitions and the
// storage addresses, so both follow the same order. Readers go through toaster_current, which
// tracker_init sets after making the box.
c_toaster* toaster_current = nullptr;

namespace {

constexpr INT32 B = param_type::Bool;
constexpr INT32 F = param_type::Fp32;
constexpr INT32 I = param_type::Int32;
constexpr INT32 G = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;
constexpr FLOAT32 F_MAX = 3.40282347e+38f;

// The thirteen rows of channel i, named with its two digits NN.
#define TOASTER_CHANNEL(ROW, i, NN) \
    ROW(nullptr, G, "capteur_" NN "...", 11, 0, 0, 0) \
    ROW(&channels[i].in, F, "in_" NN, 0, 0, -F_MAX, F_MAX) \
    ROW(&channels[i].enable, B, "enable_" NN, 1, 0, 0, 1) \
    ROW(&channels[i].calibrate, B, "calibrate_" NN, 1, 0, 0, 1) \
    ROW(&channels[i].min, F, "min_" NN, 0, 0, -F_MAX, F_MAX) \
    ROW(&channels[i].max, F, "max_" NN, 0, 0, -F_MAX, F_MAX) \
    ROW(&channels[i].zero, F, "zero_\"" NN "\"", 0, 0, 0, 1) \
    ROW(&channels[i].one, F, "one_\"" NN "\"", 1, 1, 0, 1) \
    ROW(&channels[i].invert, B, "invert_" NN, 1, 0, 0, 1) \
    ROW(&channels[i].gain, F, "gain_\"" NN "\"", 0.5f, 0.5f, 0.00001f, 0.99999f) \
    ROW(&channels[i].bias, F, "bias_\"" NN "\"", 0.5f, 0.5f, 0.00001f, 0.99999f) \
    ROW(&channels[i].filter, F, "filter_\"" NN "\"", 0, 0, 0, 0.99999f) \
    ROW(&channels[i].out, F, "out_" NN, 0, 0, -F_MAX, F_MAX)

// Expanded twice: the definition table drops the storage argument and param_bind keeps only it.
// Adding or moving a row here changes both together, while PARAM_NB must follow the count by hand.
#define TOASTER_ROWS(ROW) \
    ROW(&_active, B, "active", 1, 0, 0, 1) \
    ROW(&want_open, B, "open", 1, 0, 0, 1) \
    ROW(&start_channel, I, "start", 1, 1, 1, 16) \
    ROW(&stop_channel, I, "stop", 16, 16, 1, 16) \
    TOASTER_CHANNEL(ROW, 0, "01") TOASTER_CHANNEL(ROW, 1, "02") TOASTER_CHANNEL(ROW, 2, "03") \
    TOASTER_CHANNEL(ROW, 3, "04") TOASTER_CHANNEL(ROW, 4, "05") TOASTER_CHANNEL(ROW, 5, "06") \
    TOASTER_CHANNEL(ROW, 6, "07") TOASTER_CHANNEL(ROW, 7, "08") TOASTER_CHANNEL(ROW, 8, "09") \
    TOASTER_CHANNEL(ROW, 9, "10") TOASTER_CHANNEL(ROW, 10, "11") TOASTER_CHANNEL(ROW, 11, "12") \
    TOASTER_CHANNEL(ROW, 12, "13") TOASTER_CHANNEL(ROW, 13, "14") TOASTER_CHANNEL(ROW, 14, "15") \
    TOASTER_CHANNEL(ROW, 15, "16")

const c_param_def toaster_params[] = {
#define TOASTER_DEF(storage, ...) {__VA_ARGS__},
    TOASTER_ROWS(TOASTER_DEF)
#undef TOASTER_DEF
};
static_assert(sizeof(toaster_params) / sizeof(toaster_params[0]) == c_toaster::PARAM_NB, "the box has 212 rows");

// Schlick's gain: 0.5 leaves u unchanged.
FLOAT32 gain_curve(FLOAT32 u, FLOAT32 g)
{
    if (g == 1.0f || std::isnan(g))
        return u < 0.5f ? 0.0f : 1.0f;
    const FLOAT32 h = 1.0f - 2.0f * u;
    const FLOAT32 k = h / (1.0f - g) - 2.0f * h;
    // With g = 0.75, u = 0.25 gives h = 0.5, k = 1 and 0.125; u = 0.75 gives k = -1 and 0.875, the
    // mirrored half.
    return h > 0 ? u / (k + 1.0f) : (k - u) / (k - 1.0f);
}

// Schlick's bias: 0.5 leaves u unchanged.
FLOAT32 bias_curve(FLOAT32 u, FLOAT32 b)
{
    // The result at u = 0.5 equals b: for b = 0.25 the divisor is 2 - 1 + 1 = 2, giving 0.25.
    return u / ((1.0f - u) / b - 2.0f * (1.0f - u) + 1.0f);
}

}  // namespace

c_factory_base* c_toaster::get_factory()
{
    static c_factory<c_toaster> factory("toaster", c_tracker::get_factory(), "toaster from Zu Vudurez", "toaster",
                                        nullptr);
    return &factory;
}

c_toaster::c_toaster(c_factory_base* factory) : c_tracker(factory)
{
    param_init_with(toaster_params, PARAM_NB);
}

c_toaster::~c_toaster()
{
    // Another box may have become current, so the pointer is cleared only when it is this one.
    if (toaster_current == this)
        toaster_current = nullptr;
}

void c_toaster::param_bind()
{
    // Binding is all or nothing: a table shorter than PARAM_NB would be indexed past its end
    // below.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define TOASTER_VALUE(storage, ...) storage,
        TOASTER_ROWS(TOASTER_VALUE)
#undef TOASTER_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_toaster::condition(channel_rec& c)
{
    FLOAT32 a = c.in;
    if (c.calibrate) {
        // The first calibrating frame starts from an inverted range, so its sample becomes both
        // min and max.
        if (!c.calibrate_before) {
            c.min = F_MAX;
            c.max = -F_MAX;
        }
        if (!(a >= c.min))
            c.min = a;
        if (a > c.max)
            c.max = a;
    }
    c.calibrate_before = c.calibrate;
    // An empty range leaves the input raw, as before any calibration. Otherwise 30 in 10..50
    // becomes 0.5.
    if (c.max != c.min && !std::isnan(c.max) && !std::isnan(c.min))
        a = (a - c.min) / (c.max - c.min);

    const FLOAT32 z = c.zero;
    const FLOAT32 o = c.one;
    FLOAT32 t = 0;
    // The negated tests also send NaN to 0, as does a window whose zero is not below its one.
    if (!(z < o) || !(a >= z))
        t = 0;
    else if (a > o)
        t = 1;
    else
        t = bias_curve(gain_curve((a - z) / (o - z), c.gain), c.bias);
    if (c.invert)
        t = 1.0f - t;

    const FLOAT64 coef = c.filter;
    if (c.factor != coef) {
        const FLOAT64 k = coef / (1.0 - coef);
        // Rescales the accumulators so that a changed coefficient causes no jump: at rest acc is
        // filtered * factor / (1 - factor). Going from 0.5 to 0.75 at output 0.4 takes acc from
        // 0.4 to 1.2.
        for (INT32 j = 0; j < 3; j++)
            c.acc[j] = c.factor == 0 ? k * c.filtered[j] : c.acc[j] * (k * (1.0 - c.factor) / c.factor);
        c.factor = coef;
    }
    const FLOAT64 x = t;
    if (x != c.filtered[0]) {
        if (c.factor == 0) {
            c.filtered[0] = x;
        } else {
            if (std::isnan(c.acc[0]))
                c.acc[0] = 0;
            // Equals (1 - factor) * x + factor * previous output: factor 0.75, output 0.4 and x =
            // 1 give s = 2.2, then 0.55.
            const FLOAT64 s = x + c.acc[0];
            c.acc[0] = s * c.factor;
            c.filtered[0] = s - s * c.factor;
        }
    }
    c.out = static_cast<FLOAT32>(c.filtered[0]);
}

void c_toaster::poll()
{
    for (INT32 i = start_channel; i <= stop_channel; i++) {
        if (i < 1 || i > CHANNEL_NB)
            continue;
        channel_rec& c = channels[i - 1];
        // A disabled channel keeps its last output, which toaster_value_get still returns.
        if (c.enable)
            condition(c);
    }
}

bool toaster_value_get(INT32 n, FLOAT32& out)
{
    // On failure out keeps the caller's value.
    if (toaster_current == nullptr || n < 1 || n > c_toaster::CHANNEL_NB)
        return false;
    out = toaster_current->channels[n - 1].out;
    return true;
}
