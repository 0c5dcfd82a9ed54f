// The uEye settings object: its parameter table, factory, comments and the
// conversion of setting rows into values sent to the camera.
// View thread only.
#include "capture/ueye_ui.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "object/factory.h"
#include "object/param.h"
#include "object/params.h"

namespace {

// Describes the camera settings and read-outs as one row table, binds each row to its field, shows
// current read-outs as comments on rows, and turns float settings into values within a camera's
// limits. UEYE_UI_ROWS is expanded once into the definitions used by the constructor and once into
// the addresses used by param_bind, so row order is shared by both. param_attach then finds rows
// by name to set their comments. The setting_value functions read use_native_val to decide whether
// a setting is a number in the camera's own units or a fraction from 0 to 1 of its range.
constexpr FLOAT32 F_MAX = 3.4028235e38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// The last float that still fits an INT32, 2^31 - 128. truncate_saturated uses it as its upper
// threshold, so its value matters beyond the row limits.
constexpr FLOAT32 I32_MAX = 2147483520.0f;
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 DBL = param_type::Double;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 STR = param_type::String;
constexpr INT32 REF = param_type::Reference;
constexpr INT32 GROUP_CLOSED = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// A symbolic row stores the index of its name, so these six entries go with the row's range of 0
// to 5.
const char* const pixel_format_names[] = {"Raw 8 bit", "Mono 8 bit", "RGB 8", "BGR 8", "RGBA 8", "BGRA 8"};
// Both color model rows share this list. The selectable one stops at 5, so "Unknown" at index 6
// can appear only in the locked default row.
const char* const color_model_names[] = {"default",     "SRGB D50",      "sRGB D65", "CIE RGB E",
                                         "ECI RGB D50", "Adobe RGB D65", "Unknown"};

// Read-only rows, group switches, setting values and groups.
#define RO_I(f, n) ROW(&o->f, I32 | LOCK, n, 0, 0, I32_MIN, I32_MAX)
// Locked rows take the full width of their type as range, since the limits of a read-out are not
// known when the table is built.
#define RO_D(f, n) ROW(&o->f, DBL | LOCK, n, 0, 0, -F_MAX, F_MAX)
#define RO_B(f, n) ROW(&o->f, BOOL | LOCK, n, 0, 0, 0, 1)
#define RO_S(f, n) ROW(&o->f, STR | LOCK, n, 0, 0, 0, 0)
#define SW(f, n) ROW(&o->f, BOOL, n, 1, 0, 0, 1)
// The range is left open because the meaning of the number depends on use_native_val: 0.5 may be
// half the range or a native value. The limits come in later, as arguments of the setting_value
// functions.
#define SETV(f, n) ROW(&o->f, FP32, n, 1, 0, -F_MAX, F_MAX)
// A group has no field, so its storage is null, and the default column carries the number of rows
// that follow inside it. "PixelClock..." has 6, from pixel_clock to bandwidth_mhz. Adding a row to
// a group means raising this count as well as PARAM_NB; the static_assert checks only the total.
#define GRP(n, count) ROW(nullptr, GROUP_CLOSED, n, count, 0, 0, 0)

// Position is the only link between a definition and its field, so both columns of a row must be
// edited together.
#define UEYE_UI_ROWS(ROW) \
    ROW(&o->_name_symbo, REF, "name_symbo", 0, 0, 0, 0) \
    ROW(&o->size_max, BOOL, "size_max", 0, 1, 0, 1) \
    ROW(&o->pixel_format, SYM, "pixel_format", 4, 0, 0, 5, nullptr, pixel_format_names) \
    ROW(&o->size_x, I32, "size_x", 2, 640, 2, 8192) \
    ROW(&o->size_y, I32, "size_y", 2, 480, 2, 8192) \
    ROW(&o->offset_x, I32, "offset_x", 1, 0, 0, 8192) \
    ROW(&o->offset_y, I32, "offset_y", 1, 0, 0, 8192) \
    SW(set_default_trig, "set_default_trig") \
    SW(use_native_val, "use_native_val") \
    GRP("PixelClock...", 6) \
    SETV(pixel_clock, "pixel_clock") \
    RO_I(pixel_clock_val, "pixel_clock_val") \
    RO_I(pixel_clock_min, "pixel_clock_min") \
    RO_I(pixel_clock_max, "pixel_clock_max") \
    RO_I(pixel_clock_default, "pixel_clock_default") \
    RO_I(bandwidth_mhz, "bandwidth_mhz") \
    GRP("Framerate...", 5) \
    ROW(&o->framerate, FP32, "framerate", 30, 25, 0.00001f, F_MAX) \
    RO_D(framerate_val, "framerate_val") \
    RO_D(framerate_min, "framerate_min") \
    RO_D(framerate_max, "framerate_max") \
    RO_D(framerate_interval, "framerate_interval") \
    GRP("Exposure Time...", 7) \
    SW(exposure_time_use, "exposure_time_use") \
    SETV(exposure_time, "exposure_time") \
    RO_D(exposure_time_val, "exposure_time_val") \
    RO_D(exposure_time_min, "exposure_time_min") \
    RO_D(exposure_time_max, "exposure_time_max") \
    RO_D(exposure_time_interval, "exposure_time_interval") \
    RO_D(exposure_time_default, "exposure_time_default") \
    GRP("BlackLevel...", 10) \
    SW(blacklevel_use, "blacklevel_use") \
    RO_B(blacklevel_auto_present, "blacklevel_auto_present") \
    SW(blacklevel_auto, "blacklevel_auto") \
    RO_B(blacklevel_offset_present, "blacklevel_offset_present") \
    SETV(blacklevel_offset, "blacklevel_offset") \
    RO_I(blacklevel_offset_val, "blacklevel_offset_val") \
    RO_I(blacklevel_offset_min, "blacklevel_offset_min") \
    RO_I(blacklevel_offset_max, "blacklevel_offset_max") \
    RO_I(blacklevel_offset_interval, "blacklevel_offset_interval") \
    RO_I(blacklevel_offset_default, "blacklevel_offset_default") \
    GRP("Color Temperature...", 7) \
    SW(color_temperature_use, "color_temperature_use") \
    SETV(color_temperature, "color_temperature") \
    RO_I(color_temperature_val, "color_temperature_val") \
    RO_I(color_temperature_min, "color_temperature_min") \
    RO_I(color_temperature_max, "color_temperature_max") \
    RO_I(color_temperature_interval, "color_temperature_interval") \
    RO_I(color_temperature_default, "color_temperature_default") \
    GRP("Hardware...", 4) \
    SW(hardware_use, "hardware_use") \
    SW(gain_boost, "gain_boost") \
    SW(hardware_gamma, "hardware_gamma") \
    SW(open_mp, "open_mp") \
    GRP("Gamma...", 6) \
    SW(gamma_use, "gamma_use") \
    SETV(gamma, "gamma") \
    RO_I(gamma_val, "gamma_val") \
    RO_I(gamma_min, "gamma_min") \
    RO_I(gamma_max, "gamma_max") \
    RO_I(gamma_default, "gamma_default") \
    GRP("RGB_Color_Model...", 3) \
    SW(rgb_color_model_use, "rgb_color_model_use") \
    ROW(&o->rbg_color_model_mode, SYM, "rbg_color_model_mode", 1, 0, 0, 5, nullptr, color_model_names) \
    ROW(&o->rbg_color_model_default, SYM | LOCK, "rbg_color_model_default", 1, 0, 0, 6, nullptr, color_model_names) \
    GRP("Saturation_UV...", 11) \
    SW(saturation_uv_use, "saturation_uv_use") \
    SETV(saturation_u, "saturation_u") \
    RO_I(saturation_u_val, "saturation_u_val") \
    RO_I(saturation_u_min, "saturation_u_min") \
    RO_I(saturation_u_max, "saturation_u_max") \
    RO_I(saturation_u_default, "saturation_u_default") \
    SETV(saturation_v, "saturation_v") \
    RO_I(saturation_v_val, "saturation_v_val") \
    RO_I(saturation_v_min, "saturation_v_min") \
    RO_I(saturation_v_max, "saturation_v_max") \
    RO_I(saturation_v_default, "saturation_v_default") \
    GRP("Src Gain...", 8) \
    SW(src_gain_use, "src_gain_use") \
    RO_B(src_gain_present, "src_gain_present") \
    SETV(src_gain, "src_gain") \
    RO_I(src_gain_val, "src_gain_val") \
    RO_I(src_gain_min, "src_gain_min") \
    RO_I(src_gain_max, "src_gain_max") \
    RO_I(src_gain_interval, "src_gain_interval") \
    RO_I(src_gain_default, "src_gain_default") \
    GRP("Automatic...", 6) \
    SW(auto_shutter, "auto_shutter") \
    ROW(&o->auto_shutter_ref, I32, "auto_shutter_ref", 64, 128, 0, 255) \
    ROW(&o->auto_shutter_max, I32, "auto_shutter_max", 0, 255, 0, 255) \
    ROW(&o->auto_shutter_speed, I32, "auto_shutter_speed", 25, 50, 0, 100) \
    ROW(&o->auto_shutter_hysteresis, I32, "auto_shutter_hysteresis", 4, 2, 0, 10) \
    ROW(&o->auto_shutter_decimation, I32, "auto_shutter_decimation", 10, 4, 0, 1000) \
    GRP("Sensor Info...", 9) \
    RO_S(sensor_name, "sensor_name") \
    RO_I(sensor_width, "sensor_width") \
    RO_I(sensor_heigth, "sensor_heigth") \
    RO_B(sensor_is_bayer, "sensor_is_bayer") \
    RO_B(sensor_gain_master, "sensor_gain_master") \
    RO_B(sensor_gain_red, "sensor_gain_red") \
    RO_B(sensor_gain_blue, "sensor_gain_blue") \
    RO_B(sensor_gain_green, "sensor_gain_green") \
    RO_B(sensor_global_shutter, "sensor_global_shutter") \
    GRP("Camera Info...", 6) \
    RO_S(camera_serial, "camera_serial") \
    RO_S(camera_manufacturer, "camera_manufacturer") \
    RO_S(camera_version, "camera_version") \
    RO_S(camera_date, "camera_date") \
    RO_I(camera_id, "camera_id") \
    RO_I(camera_type, "camera_type")

#define UEYE_UI_DEF(storage, ...) {__VA_ARGS__},
// The short forms such as SW and RO_I expand to ROW after the list's own parameter has been
// replaced, so a macro really named ROW must exist at that moment. It has to match the argument
// passed to UEYE_UI_ROWS, here and in param_bind.
#define ROW UEYE_UI_DEF
const c_param_def ueye_ui_params[] = {UEYE_UI_ROWS(UEYE_UI_DEF)};
#undef ROW
static_assert(std::size(ueye_ui_params) == c_ueye_ui::PARAM_NB);

// x saturated into the 32-bit range and truncated; NaN gives 0.
INT32 truncate_saturated(FLOAT32 x)
{
    // A NaN fails both range tests below and would reach the cast, where converting it is
    // undefined.
    if (!(x == x))
        return 0;
    if (x <= I32_MIN)
        return INT32_MIN;
    // The next float above this threshold is 2^31, which the cast could not convert. The threshold
    // itself also answers 2147483647 rather than 2147483520.
    if (x >= I32_MAX)
        return INT32_MAX;
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<INT32>(x);
}

FLOAT32 unit_clamped(FLOAT32 x)
{
    // Written so that a NaN, which fails x > 0, comes out as 0. Otherwise -0.2 gives 0, 0.3 stays
    // and 1.7 gives 1.
    return x > 0 ? (x < 1 ? x : 1) : 0;
}

}  // namespace

c_factory_base* c_ueye_ui::get_factory()
{
    // One factory serves the whole process, created when first asked for, with the factory of
    // c_obj_ui as its parent.
    static c_factory<c_ueye_ui> factory("ueye_ui", c_obj_ui::get_factory(), "uEye", "cap_ueye", nullptr);
    return &factory;
}

c_ueye_ui::c_ueye_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(ueye_ui_params, PARAM_NB);
}

c_ueye_ui::~c_ueye_ui() = default;

void c_ueye_ui::param_bind()
{
    c_ueye_ui* const o = this;
    // Group rows put a null here, so their parameters get a null value pointer. For the others the
    // cast hides the field's type, and the row's type column must match it.
    void* const values[] = {
#define UEYE_UI_VALUE(storage, ...) static_cast<void*>(storage),
#define ROW UEYE_UI_VALUE
        UEYE_UI_ROWS(UEYE_UI_VALUE)
#undef ROW
#undef UEYE_UI_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // Guards both arrays if the object holds fewer or more parameters than the table.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

// The strings are lookup keys and must equal the row names in the table, dots included; a misspelt
// one changes nothing and gives no error. Pixel clock and frame rate are shown regardless of any
// switch, the other numbers only while their setting is in use.
void c_ueye_ui::param_attach()
{
    set_comment_int("PixelClock...", pixel_clock_val, true);
    set_comment_float("Framerate...", framerate_val, true);
    set_comment_float("Exposure Time...", exposure_time_val, exposure_time_use);
    set_comment_int("Color Temperature...", color_temperature_val, color_temperature_use);
    // Shows the separate state field, not the gain_boost switch, so the row can read OFF while the
    // switch is set.
    set_comment_on_off("gain_boost", gain_boost_state);
    set_comment_on_off("hardware_gamma", hardware_gamma_state);
    set_comment_int("Gamma...", gamma_val, gamma_use);
    set_comment_int("Src Gain...", src_gain_val, src_gain_use && src_gain_present);
}

void c_ueye_ui::set_comment_float(C_PCHAR row, double value, bool on)
{
    c_param* p = _params.get_param_by_name(row);
    if (p == nullptr)
        return;
    if (!on) {
        p->set_comment(nullptr);
        return;
    }
    char text[64];
    // "%.2f" of a huge double can run to over 300 characters; snprintf cuts it to the 63 that fit.
    std::snprintf(text, sizeof(text), "%.2f", value);
    p->set_comment(text);
}

void c_ueye_ui::set_comment_int(C_PCHAR row, INT32 value, bool on)
{
    c_param* p = _params.get_param_by_name(row);
    if (p == nullptr)
        return;
    if (!on) {
        p->set_comment(nullptr);
        return;
    }
    // The longest INT32, -2147483648, takes 11 characters and the end mark, so 16 is enough.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    p->set_comment(text);
}

void c_ueye_ui::set_comment_on_off(C_PCHAR row, bool state)
{
    if (c_param* p = _params.get_param_by_name(row))
        p->set_comment(state ? "ON" : "OFF");
}

// Gives a whole number within min and max. For limits 10 and 110, a native 35.9 gives 35 and a
// native 500 gives 110; as a fraction, 0.25 gives 10 + 100 * 0.25 = 35. A NaN counts as 0 in both
// modes, so as a fraction it gives min.
INT32 c_ueye_ui::setting_value(FLOAT32 x, INT32 min, INT32 max) const
{
    if (use_native_val) {
        const INT32 v = truncate_saturated(x);
        if (v <= min)
            return min;
        return v < max ? v : max;
    }
    // The difference is taken in 64 bits because it can exceed an INT32: limits -2147483648 and
    // 2147483647 lie 4294967295 apart.
    const FLOAT32 spread = static_cast<FLOAT32>(static_cast<INT64>(max) - min) * unit_clamped(x);
    // Float rounding can push the sum past the integer range: limits 0 and 2147483647 with x = 1
    // give 2147483648.0, which the saturation brings back to 2147483647.
    return truncate_saturated(static_cast<FLOAT32>(min) + spread);
}

INT32 c_ueye_ui::setting_value_unsigned(FLOAT32 x, INT32 min, INT32 max) const
{
    // Only native values are compared as unsigned; fractions take the signed path, limits
    // included.
    if (!use_native_val)
        return setting_value(x, min, max);
    // A negative number wraps to a large unsigned one and so meets the upper limit, not the lower:
    // with limits 10 and 100, -1 becomes 4294967295 and gives 100. Large positive input is held at
    // 2147483647 before the conversion.
    const UINT32 v = static_cast<UINT32>(truncate_saturated(x));
    if (v <= static_cast<UINT32>(min))
        return min;
    return v < static_cast<UINT32>(max) ? static_cast<INT32>(v) : max;
}

double c_ueye_ui::setting_value_double(FLOAT32 x, double min, double max) const
{
    if (use_native_val) {
        // Native values lose their fraction here too, though the result is a double: 12.7 within 0
        // and 100 gives 12. Infinities pass through trunc and are caught by the limits.
        const double v = (x == x) ? std::trunc(static_cast<double>(x)) : 0.0;
        if (v <= min)
            return min;
        return v < max ? v : max;
    }
    // The fraction path keeps its decimals: limits 0.5 and 2.5 with x = 0.25 give 1.0, and x = 0.3
    // gives about 1.1.
    return min + (max - min) * static_cast<double>(unit_clamped(x));
}
