// c_joy: its factory and 198-row parameter table, and the per-frame read
// through the joystick layer: connection, calibration, normalisation, the
// shaping of each axis and the button edges. View thread only.
#include "device/joy.h"

#include <cmath>

#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/joystick.h"

namespace {

constexpr INT32 B = param_type::Bool;
constexpr INT32 F = param_type::Fp32;
constexpr INT32 G = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr INT32 GC = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;
constexpr INT32 GO = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr INT32 GCO = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;
constexpr INT32 FO = param_type::Fp32 | PARAM_TYPE_NOT_SAVED;
constexpr INT32 BO = param_type::Bool | PARAM_TYPE_NOT_SAVED;
constexpr INT32 IL = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr FLOAT32 F_MAX = 3.40282347e+38f;
constexpr FLOAT32 LO = 0.00001f;
constexpr FLOAT32 HI = 0.99999f;
constexpr FLOAT32 I_MIN = -2147483648.0f;
constexpr FLOAT32 I_MAX = 2147483520.0f;

#include "device/joy_rows.h"

const c_param_def joy_params[] = {
#define JOY_DEF(storage, ...) {__VA_ARGS__},
    JOY_ROWS(JOY_DEF)
#undef JOY_DEF
};
static_assert(sizeof(joy_params) / sizeof(joy_params[0]) == c_joy::PARAM_NB, "a joystick has 198 rows");

// Axes whose input runs against the raw value.
constexpr bool INVERTED[c_joy::AXIS_NB] = {false, true, false, true, false, false};

C_PCHAR read_error_text(INT32 code)
{
    switch (code) {
    case joystick_api::BAD_ID:
        return "The specified joystick identifier is invalid.";
    case joystick_api::NO_DRIVER:
        return "The joystick driver is not present.";
    case joystick_api::BAD_PARAM:
        return "An invalid parameter was passed.";
    case joystick_api::UNPLUGGED:
        return "The specified joystick is not connected to the system.";
    default:
        return "Quorvel don't know this joystick error";
    }
}

}  // namespace

c_factory_base* c_joy::get_factory()
{
    static c_factory<c_joy> factory("joy", c_obj_ui::get_factory(), "Joystick", "joy", nullptr);
    return &factory;
}

c_joy::c_joy(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(joy_params, PARAM_NB);
}

c_joy::~c_joy() = default;

void c_joy::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define JOY_VALUE(storage, ...) storage,
        JOY_ROWS(JOY_VALUE)
#undef JOY_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_joy::param_init_done()
{
    if (_active)
        set_active(false);
}

INT32 c_joy::load_do_after(C_PCHAR)
{
    if (open_at_load) {
        started_by_load = true;
        wanted = true;
    }
    return 0;
}

void c_joy::reset_ranges()
{
    for (axis_rec& a : axes) {
        a.min = 65535;
        a.max = 0;
    }
}

void c_joy::shape(INT32 n)
{
    axis_rec& a = axes[n];
    const FLOAT32 c = in[n] - 0.5f;
    const FLOAT32 w = a.neutral_center;
    FLOAT32 d = 0;
    if (c > w || c < -w) {
        const FLOAT32 t = (std::fabs(c) - w) / (0.5f - w);
        const FLOAT32 g = a.gain;
        FLOAT32 u = 0;
        if (g == 1.0f) {
            u = t < 0.5f ? 0.0f : 1.0f;
        } else {
            const FLOAT32 x = 1.0f - 2.0f * t;
            const FLOAT32 k = x * (1.0f / (1.0f - g) - 2.0f);
            u = x > 0 ? t / (k + 1.0f) : (k - t) / (k - 1.0f);
        }
        const FLOAT32 v = u / ((1.0f - u) * (1.0f / a.bias - 2.0f) + 1.0f);
        d = c > w ? v : -v;
    }
    const FLOAT32 f = 0.5f * d + 0.5f;
    const FLOAT32 e = a.neutral_extreme;
    FLOAT32 r = 0;
    if (f < e)
        r = 0;
    else if (f >= 1.0f - e)
        r = 1;
    else
        r = (f - e) / (1.0f - 2.0f * e);

    const FLOAT64 p = a.filter;
    if (p != a.stored) {
        if (a.stored == 0)
            a.acc = a.value * p / (1.0 - p);
        else
            a.acc = a.acc * ((1.0 - a.stored) / a.stored) * (p / (1.0 - p));
        a.stored = p;
    }
    const FLOAT64 x = r;
    if (x != a.value) {
        if (p == 0) {
            a.value = x;
        } else {
            if (std::isnan(a.acc))
                a.acc = 0;
            const FLOAT64 z = x + a.acc;
            a.acc = z * p;
            a.value = z * (1.0 - p);
        }
    }
    out[n] = static_cast<FLOAT32>(static_cast<FLOAT64>(a.factor) * a.value + a.offset);
}

void c_joy::update()
{
    if (!wanted && !reconnect)
        return;
    joystick_api::backend& api = joystick_api::current;
    if (!_active && number >= 0) {
        joystick_api::caps caps;
        if (api.device_count && api.device_count() != 0 && api.caps_get && api.caps_get(number, caps)) {
            print_prefixed_magenta("Joystick ", "driven by %s", caps.name);
            set_active(true);
        } else if (!reconnect) {
            if (started_by_load)
                print_error("Can't start joystick, will not try any more");
            else
                box_error("Can't start joystick");
            wanted = false;
        }
    }
    if (!_active) {
        started_by_load = false;
        return;
    }
    joystick_api::position pos;
    const INT32 code = api.position_get ? api.position_get(number, pos) : joystick_api::NO_DRIVER;
    if (code != joystick_api::OK) {
        ::print_error("Can't read local joystick");
        ::print_error("%s", read_error_text(code));
        print_debug("Joystick Disabled.");
        wanted = false;
        started_by_load = false;
        return;
    }
    for (INT32 n = 0; n < AXIS_NB; n++)
        hex[n] = static_cast<INT32>(pos.axis[n]);
    hex_button = static_cast<INT32>(pos.buttons);
    hex_button_number = static_cast<INT32>(pos.button_number);

    for (INT32 n = 0; n < AXIS_NB; n++) {
        axis_rec& a = axes[n];
        if (!a.calibrate)
            continue;
        const INT32 raw = hex[n];
        if (a.calibrate_auto_min)
            a.min += 1;
        if (a.calibrate_auto_max)
            a.max -= 1;
        if (a.min > raw)
            a.min = raw;
        else if (a.max < raw)
            a.max = raw;
        if (a.min != a.max)
            hex[n] = static_cast<INT32>(((static_cast<INT64>(raw - a.min) << 15) / (a.max - a.min)) * 2);
    }
    const FLOAT32 scale = 1.0f / 65535.0f;
    for (INT32 n = 0; n < AXIS_NB; n++)
        in[n] = INVERTED[n] ? static_cast<FLOAT32>(65535 - hex[n]) * scale : static_cast<FLOAT32>(hex[n]) * scale;
    for (INT32 n = 0; n < AXIS_NB; n++)
        if (axes[n].active)
            shape(n);

    const UINT32 mask = static_cast<UINT32>(hex_button);
    for (INT32 b = 0; b < BUTTON_NB; b++) {
        const bool down = (mask >> b) & 1u;
        if (down != button[b]) {
            button[b] = down;
            trig_down[b] = down;
            trig_up[b] = !down;
        } else {
            trig_down[b] = trig_up[b] = false;
        }
    }
    started_by_load = false;
}
