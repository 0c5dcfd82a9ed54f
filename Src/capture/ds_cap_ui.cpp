// The DirectShow settings object: its factory, its 73-row table, its
// per-frame sending of the VideoProcAmp controls, and the uEye record and
// value functions. View thread only.
#include "capture/ds_cap_ui.h"

#include <cstring>
#include <iterator>
#include <string>

#include "object/factory.h"
#include "object/param.h"

namespace {

// One row list describes each parameter once. Expanded one way it gives the definition table the
// constructor hands over; expanded another way it gives the storage addresses that param_bind()
// writes into the parameters, so both keep the same order. update() then carries values to the
// linked capture, and param_attach() turns current states into the texts shown beside four rows.
// The uEye functions at the end stand apart from that path: they convert raw records, flags and
// fractions into the values the object's fields hold.
constexpr FLOAT32 I_MIN = -2147483648.0f;
// The largest FLOAT32 below 2^31 (2^31 - 128). 2147483647 has no exact float and would round up to
// 2147483648, which no longer fits an INT32.
constexpr FLOAT32 I_MAX = 2147483520.0f;

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 BOOL_R = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 SYM_R = param_type::Symbolic | PARAM_TYPE_LOCKED;
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 GROUP = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// Index 0 is the default and index i from 1 to 5 names flag bit i - 1, so the order must follow
// the flag bits. The two symbolic rows allow 0 to 6, which needs all seven names.
const char* const rgb_model_names[] = {"default",     "SRGB D50",      "sRGB D65", "CIE RGB E",
                                       "ECI RGB D50", "Adobe RGB D65", "Unknown"};

// These helpers expand to ROW, looked up where the list is used and not here, so ROW must be a
// defined macro at each such place. The last two arguments are the row's bounds.
#define SW(storage, name) ROW(storage, BOOL, name, 1, 0, 0, 1)
#define SW_R(storage, name) ROW(storage, BOOL_R, name, 0, 0, 0, 1)
#define INT_OUT(storage, name) ROW(storage, INT_R, name, 0, 0, I_MIN, I_MAX)
#define STR_OUT(storage, name) ROW(storage, STR_R, name, 0, 0, 0, 0)
#define FRACTION(storage, name, ina) ROW(storage, FP32, name, 1, ina, 0, 1)
#define AUTO(storage, name) ROW(storage, BOOL, name, 0, 1, 0, 1)

// A group row's fourth argument is the number of rows below it that belong to it, nested group
// rows and their contents included. "uEye..." has 48: 2 switches, 7 group rows and the 39 rows
// inside those. Adding a row means raising the count of each group around it, and PARAM_NB.
#define DS_CAP_UI_ROWS(ROW) \
    SW(&o->use_format_index, "ds_use_format_index") \
    ROW(&o->format_index, INT, "ds_format_index", 1, 0, 0, I_MAX) \
    ROW(nullptr, GROUP, "VideoProcAmp...", 21, 0, 0, 0) \
    SW(&o->vpa_active, "vpa_active") \
    FRACTION(&o->vpa_value[0], "brightness", 0.5f) \
    AUTO(&o->vpa_auto[0], "brightness_auto") \
    FRACTION(&o->vpa_value[1], "contrast", 0.5f) \
    AUTO(&o->vpa_auto[1], "contrast_auto") \
    FRACTION(&o->vpa_value[2], "hue", 0) \
    AUTO(&o->vpa_auto[2], "hue_auto") \
    FRACTION(&o->vpa_value[3], "saturation", 0) \
    AUTO(&o->vpa_auto[3], "saturation_auto") \
    FRACTION(&o->vpa_value[4], "sharpness", 0) \
    AUTO(&o->vpa_auto[4], "sharpness_auto") \
    FRACTION(&o->vpa_value[5], "gamma", 0) \
    AUTO(&o->vpa_auto[5], "gamma_auto") \
    FRACTION(&o->vpa_value[6], "color_enable", 0) \
    AUTO(&o->vpa_auto[6], "color_enable_auto") \
    FRACTION(&o->vpa_value[7], "white_balance", 0) \
    AUTO(&o->vpa_auto[7], "white_balance_auto") \
    FRACTION(&o->vpa_value[8], "blacklight_compensation", 0) \
    AUTO(&o->vpa_auto[8], "blacklight_compensation_auto") \
    FRACTION(&o->vpa_value[9], "gain", 0) \
    AUTO(&o->vpa_auto[9], "gain_auto") \
    ROW(nullptr, GROUP, "uEye...", 48, 0, 0, 0) \
    SW(&o->is_ueye, "is_uEye") \
    SW(&o->get_settings_trig, "get_settings_trig") \
    ROW(nullptr, GROUP, "PixelClock...", 6, 0, 0, 0) \
    FRACTION(&o->pixel_clock, "pixel_clock", 0.5f) \
    INT_OUT(&o->pixel_clock_val, "pixel_clock_val") \
    INT_OUT(&o->pixel_clock_min, "pixel_clock_min_mhz") \
    INT_OUT(&o->pixel_clock_max, "pixel_clock_max_mhz") \
    INT_OUT(&o->pixel_clock_default, "pixel_clock_default_mhz") \
    INT_OUT(&o->bandwidth_mhz, "bandwidth_mhz") \
    ROW(nullptr, GROUP, "Exposure...", 5, 0, 0, 0) \
    FRACTION(&o->exposure_time, "exposure_time", 0.5f) \
    INT_OUT(&o->exposure_val, "exposure_val") \
    INT_OUT(&o->exposure_min, "exposure_min") \
    INT_OUT(&o->exposure_max, "exposure_max") \
    INT_OUT(&o->exposure_interval, "exposure_interval") \
    ROW(nullptr, GROUP, "RGB_Color_Model...", 4, 0, 0, 0) \
    SW(&o->rgb_model_present, "rbg_color_model_present") \
    ROW(&o->rgb_model_mode, SYM, "rbg_color_model_mode", 1, 0, 0, 6, nullptr, rgb_model_names) \
    ROW(&o->rgb_model_val, SYM_R, "rbg_color_model_mode_val", 1, 0, 0, 6, nullptr, rgb_model_names) \
    INT_OUT(&o->rgb_model_default, "rbg_color_model_default") \
    ROW(nullptr, GROUP, "Color Temperature...", 7, 0, 0, 0) \
    SW(&o->color_temperature_present, "color_temperature_present") \
    FRACTION(&o->color_temperature, "color_temperature", 0.5f) \
    INT_OUT(&o->color_temperature_val, "color_temperature_val") \
    INT_OUT(&o->color_temperature_min, "color_temperature_min") \
    INT_OUT(&o->color_temperature_max, "color_temperature_max") \
    INT_OUT(&o->color_temperature_interval, "color_temperature_interval") \
    INT_OUT(&o->color_temperature_default, "color_temperature_default") \
    ROW(nullptr, GROUP, "Hardware...", 2, 0, 0, 0) \
    SW(&o->gain_boost, "gain_boost") \
    SW(&o->hardware_gamma, "hardware_gamma") \
    ROW(nullptr, GROUP, "Sensor Info...", 9, 0, 0, 0) \
    STR_OUT(&o->sensor_name, "sensor_name") \
    INT_OUT(&o->sensor_width, "sensor_width") \
    INT_OUT(&o->sensor_height, "sensor_heigth") \
    SW_R(&o->sensor_is_bayer, "sensor_is_bayer") \
    SW_R(&o->sensor_gain_master, "sensor_gain_master") \
    SW_R(&o->sensor_gain_red, "sensor_gain_red") \
    SW_R(&o->sensor_gain_blue, "sensor_gain_blue") \
    SW_R(&o->sensor_gain_green, "sensor_gain_green") \
    SW_R(&o->sensor_global_shutter, "sensor_global_shutter") \
    ROW(nullptr, GROUP, "Camera Info...", 6, 0, 0, 0) \
    STR_OUT(&o->camera_serial, "camera_serial") \
    STR_OUT(&o->camera_manufacturer, "camera_manufacturer") \
    STR_OUT(&o->camera_version, "camera_version") \
    STR_OUT(&o->camera_date, "camera_date") \
    INT_OUT(&o->camera_id, "camera_id") \
    INT_OUT(&o->camera_type, "camera_type")

// Drops the storage argument, so the o-> expressions vanish and the table can stand outside any
// method.
#define DS_CAP_UI_DEF(storage, ...) {__VA_ARGS__},
// Passing the macro as an argument replaces only the ROW words written in the list itself. Those
// that come out of SW, AUTO and the other helpers are seen on the rescan, when just this
// definition can resolve them.
#define ROW DS_CAP_UI_DEF
const c_param_def ds_cap_ui_params[] = {DS_CAP_UI_ROWS(DS_CAP_UI_DEF)};
#undef ROW
static_assert(std::size(ds_cap_ui_params) == c_ds_cap_ui::PARAM_NB);

// Positions counted by hand in the row list: 2 format rows put the first group at 2, and its 21
// rows put the next at 24. A row inserted above one of these shifts it, which the size check
// cannot notice.
constexpr INT32 ROW_VPA_GROUP = 2;
constexpr INT32 ROW_UEYE_GROUP = 24;
constexpr INT32 ROW_GAIN_BOOST = 54;
constexpr INT32 ROW_HARDWARE_GAMMA = 55;

// A text field of a record (at most n bytes, up to its first zero).
void take_text(o_str& out, const UINT8* at, size_t n)
{
    size_t len = 0;
    while (len < n && at[len] != 0)
        len++;
    // A field filled to its last byte has no zero of its own; the string supplies one for c_str().
    std::string text(reinterpret_cast<const char*>(at), len);
    out.set(text.c_str());
}

INT32 take_int(const UINT8* at)
{
    // Copied bytewise because a record pointer need not be aligned for an INT32. The bytes are
    // taken in the machine's own order.
    INT32 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

}  // namespace

c_factory_base* c_ds_cap_ui::get_factory()
{
    static c_factory<c_ds_cap_ui> factory("ds_cap_ui", c_obj_ui::get_factory(), "DirecShow", "cap_directshow",
                                          nullptr);
    return &factory;
}

c_ds_cap_ui::c_ds_cap_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(ds_cap_ui_params, PARAM_NB);
}

c_ds_cap_ui::~c_ds_cap_ui()
{
    // Clears the back link only while it still points here, so a capture since linked to another
    // settings object keeps that link.
    if (capture != nullptr && capture->ui == this)
        capture->ui = nullptr;
}

void c_ds_cap_ui::param_bind()
{
    // The row list names its storage through "o", so this local must exist under that name where
    // the list is expanded.
    c_ds_cap_ui* const o = this;
    void* const values[] = {
#define DS_CAP_UI_VALUE(storage, ...) static_cast<void*>(storage),
#define ROW DS_CAP_UI_VALUE
        DS_CAP_UI_ROWS(DS_CAP_UI_VALUE)
#undef ROW
    };
    static_assert(std::size(values) == PARAM_NB);
    // Binds by position and stays within both arrays: a shorter parameter list gets just its first
    // rows bound, and parameters past PARAM_NB are left alone.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_ds_cap_ui::param_attach()
{
    // The fixed positions reach up to 55, so an incomplete list is left without texts rather than
    // indexed past its end.
    if (_params.nb < PARAM_NB)
        return;
    _params.get_param(ROW_VPA_GROUP)->set_comment(vpa_active ? "ON" : nullptr);
    _params.get_param(ROW_UEYE_GROUP)->set_comment(is_ueye ? "ON" : nullptr);
    // Shows the state field, not the gain_boost switch, so the wish and the device's state can
    // differ on screen.
    _params.get_param(ROW_GAIN_BOOST)->set_comment(gain_boost_state ? "ON" : "OFF");
    _params.get_param(ROW_HARDWARE_GAMMA)->set_comment(hardware_gamma_state ? "ON" : "OFF");
}

void c_ds_cap_ui::update()
{
    if (capture == nullptr)
        return;
    // Overwrites a loaded or edited "is_uEye" on each call while a capture is linked.
    is_ueye = capture->ueye_present;
    if (vpa_active && capture->vpa_present) {
        // The index p is the same in both arrays and in the capture, in row order: 0 is
        // brightness, 9 is gain. Asking for a difference first keeps unchanged controls from being
        // sent on every call.
        for (INT32 p = 0; p < VPA_NB; p++)
            if (capture->vpa_differs(p, vpa_value[p], vpa_auto[p]))
                capture->set_vpa(p, vpa_value[p], vpa_auto[p]);
    }
    // Reading the uEye state back needs the vendor interfaces, which no
    // V4L2 device has: the trigger stays set while is_uEye is off.
}

// ---------------------------------------------------------------- uEye records

INT32 ueye_camera_type_of(UINT8 b)
{
    switch (b) {
    case 64: return 1;
    case 65: return 2;
    case 66: return 4;
    case 128: return 5;
    case 129: return 6;
    default: return 0;
    }
}

INT32 ueye_rgb_model_flag(INT32 index)
{
    // Index 3 gives 1 << 2 = 4, which ueye_rgb_model_index() turns back into 3. Indices 0 and 6 do
    // not survive the round trip: both send 1, which reads back as 1.
    return index >= 1 && index <= 5 ? 1 << (index - 1) : 1;
}

INT32 ueye_rgb_model_index(UINT32 flags)
{
    // Flags 20 (bits 2 and 4) give 3, as the lowest bit wins. Bits above 4 are ignored, so 32
    // alone gives 6, "Unknown".
    for (INT32 b = 0; b < 5; b++)
        if (flags & (1u << b))
            return b + 1;
    return 6;
}

C_PCHAR ueye_rgb_model_name(INT32 bit)
{
    return bit >= 0 && bit < 5 ? rgb_model_names[bit + 1] : "Unknown";
}

INT32 ueye_range_value(FLOAT32 fraction, INT32 min, INT32 max)
{
    // The difference is taken in double because a full INT32 range would overflow an INT32. Range
    // 10 to 35 at 0.5 gives 12.5, cut to 12, so 22. The fraction is not clamped: outside 0 to 1
    // the result leaves the range.
    return static_cast<INT32>(min + static_cast<INT64>((static_cast<double>(max) - min) * fraction));
}

void ueye_read_camera_record(const UINT8* r, c_ds_cap_ui* ui)
{
    if (r == nullptr || ui == nullptr)
        return;
    // The four texts lie end to end in bytes 0 to 53, followed by two single bytes; the rest of
    // the record is not read.
    take_text(ui->camera_serial, r + 0, 12);
    take_text(ui->camera_manufacturer, r + 12, 20);
    take_text(ui->camera_version, r + 32, 10);
    take_text(ui->camera_date, r + 42, 12);
    ui->camera_id = r[54];
    ui->camera_type = ueye_camera_type_of(r[55]);
}

void ueye_read_sensor_record(const UINT8* r, c_ds_cap_ui* ui)
{
    if (r == nullptr || ui == nullptr)
        return;
    take_text(ui->sensor_name, r + 2, 32);
    // Only the value 2 counts as Bayer; any other byte clears the flag.
    ui->sensor_is_bayer = r[34] == 2;
    ui->sensor_width = take_int(r + 36);
    ui->sensor_height = take_int(r + 40);
    ui->sensor_gain_master = take_int(r + 44) != 0;
    ui->sensor_gain_red = take_int(r + 48) != 0;
    // Green comes before blue in the record, the reverse of their order in the parameter rows. The
    // last field, at 60, ends exactly at byte 64.
    ui->sensor_gain_green = take_int(r + 52) != 0;
    ui->sensor_gain_blue = take_int(r + 56) != 0;
    ui->sensor_global_shutter = take_int(r + 60) != 0;
}
