// c_realsense_ui (realsense_ui.h): its parameter table, factory and binding.
// View thread only.
#include "capture/realsense_ui.h"

#include <iterator>

#include "capture/realsense_enum.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// Describes the RealSense settings object to the parameter system from a single row list,
// REALSENSE_UI_ROWS, that is expanded twice. The first expansion drops the storage column and
// builds the static definition table, which the constructor hands to param_init_with. The second,
// in param_bind, keeps only the storage column and points each parameter at its field. Both come
// from the same rows, so a parameter's index is the same in the two tables, and a new setting
// needs one row plus a matching PARAM_NB.
constexpr FLOAT32 F_MAX = 3.4028234663852886e38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// The largest float below 2 to the power 31. Floats in this range are 128 apart, so 2147483647
// would round up to 2147483648, which no longer fits an INT32. The lower limit is a power of two
// and therefore exact.
constexpr FLOAT32 I32_MAX = 2147483520.0f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 SYM = param_type::Symbolic;
// The type number and the flags share one value, joined by OR. The locked types are used for what
// the camera reports, such as model_line and fov_x, not for settings.
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;
constexpr INT32 GROUP_CLOSED = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// A symbolic parameter stores an index into its names, so the row's max must be the number of
// names less one. In fps_names index 2 is "30" and the max is 3; a name added without raising the
// max would lie outside the row's range.
const char* const ambient_names[] = {"No Ambient", "Low Ambient"};
const char* const emiter_names[] = {"Disable All", "Laser", "Laser Auto", "LED"};
const char* const res_names[] = {"1280x720", "1920x1080"};
const char* const fps_names[] = {"6", "15", "30", "60"};

// ROW(storage, type, name, default, initial, min, max[, on_change, options])
#define REALSENSE_UI_ROWS(ROW) \
    ROW(&o->model_line, STR_R, "model_line", 0, 0, 0, 0) \
    ROW(&o->depth_unit, FP32 | LOCK, "depth_unit", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->fov_x, FP32 | LOCK, "fov_x", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->fov_y, FP32 | LOCK, "fov_y", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->depth_stream_count, I32 | LOCK, "depth_stream_count", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->ir_stream_count, I32 | LOCK, "ir_stream_count", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->color_stream_count, I32 | LOCK, "color_stream_count", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->motion_stream_count, I32 | LOCK, "motion_stream_count", 0, 0, I32_MIN, I32_MAX) \
    ROW(nullptr, GROUP_CLOSED, "Options L500...", 10, 0, 0, 0) \
    ROW(&o->l500_depth_offset_mm, FP32, "l500_depth_offset_mm", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->l500_ambient_light, SYM, "l500_ambient_light", 0, 1, 0, 1, nullptr, ambient_names) \
    ROW(&o->l500_laser_power_mw, FP32, "l500_laser_power_mw", 90, 30, 0, 100) \
    ROW(&o->l500_confidence_threshold, FP32, "l500_confidence_threshold", 0, 1, 0, 3) \
    ROW(&o->l500_min_distance_mm, FP32, "l500_min_distance_mm", 500, 245, 0, 8000) \
    ROW(&o->l500_avalanche_photo_diode, FP32, "l500_avalanche_photo_diode", 10, 9, 8, 18) \
    ROW(&o->l500_post_processing_sharpening, FP32, "l500_post_processing_sharpening", 2, 1, 0, 3) \
    ROW(&o->l500_pre_processing_sharpening, FP32, "l500_pre_processing_sharpening", 2, 0, 0, 5) \
    ROW(&o->l500_noise_filtering, FP32, "l500_noise_filtering", 4, 3, 0, 7) \
    ROW(&o->l500_invalidation_bypass, BOOL, "l500_invalidation_bypass", 1, 0, 0, 1) \
    ROW(nullptr, GROUP_CLOSED, "Options D400...", 6, 0, 0, 0) \
    ROW(&o->d400_exposure_auto, BOOL, "d400_exposure_auto", 1, 0, 0, 1) \
    ROW(&o->d400_exposure_time_ms, FP32, "d400_exposure_time_ms", 16, 8.5f, 0.001f, 165) \
    ROW(&o->d400_gain, FP32, "d400_gain", 32, 16, 16, 248) \
    ROW(&o->d400_emiter_enable, BOOL, "d400_emiter_enable", 0, 1, 0, 1) \
    ROW(&o->d400_emiter_mode, SYM, "d400_emiter_mode", 0, 1, 0, 3, nullptr, emiter_names) \
    ROW(&o->d400_laser_power_mw, FP32, "d400_laser_power_mw", 90, 150, 0, 360) \
    ROW(nullptr, GROUP_CLOSED, "Infrared...", 6, 0, 0, 0) \
    ROW(&o->ir_left_asked, BOOL, "ir_left_asked", 1, 0, 0, 1) \
    ROW(&o->ir_left_bind, I32, "ir_left_bind", 1, 0, 0, I32_MAX) \
    ROW(&o->ir_right_asked, BOOL, "ir_right_asked", 1, 0, 0, 1) \
    ROW(&o->ir_right_bind, I32, "ir_right_bind", 1, 0, 0, I32_MAX) \
    ROW(&o->ir_cpu, BOOL, "ir_cpu", 1, 0, 0, 1) \
    ROW(&o->ir_gpu, BOOL, "ir_gpu", 0, 1, 0, 1) \
    ROW(nullptr, GROUP_CLOSED, "RGB...", 19, 0, 0, 0) \
    ROW(&o->rgb_asked, BOOL, "rgb_asked", 1, 0, 0, 1) \
    ROW(&o->rgb_bind, I32, "rgb_bind", 1, 0, 0, I32_MAX) \
    ROW(&o->rgb_cpu, BOOL, "rgb_cpu", 1, 0, 0, 1) \
    ROW(&o->rgb_gpu, BOOL, "rgb_gpu", 0, 1, 0, 1) \
    ROW(&o->rgb_res, SYM, "rgb_res", 0, 1, 0, 1, nullptr, res_names) \
    ROW(&o->rgb_fps, SYM, "rgb_fps", 1, 2, 0, 3, nullptr, fps_names) \
    ROW(&o->rgb_backlight_compensation, FP32, "rgb_backlight_compensation", 64, 128, 0, 255) \
    ROW(&o->rgb_brightness, FP32, "rgb_brightness", 10, 0, -64, 64) \
    ROW(&o->rgb_contrast, FP32, "rgb_contrast", 40, 50, 1, 100) \
    ROW(&o->rgb_exposure, FP32, "rgb_exposure", 100, 156, 1, 1000) \
    ROW(&o->rgb_exposure_auto, BOOL, "rgb_exposure_auto", 1, 0, 0, 1) \
    ROW(&o->rgb_exposure_auto_priority, BOOL, "rgb_exposure_auto_priority", 1, 0, 0, 1) \
    ROW(&o->rgb_gain, FP32, "rgb_gain", 512, 256, 0, 4096) \
    ROW(&o->rgb_hue, FP32, "rgb_hue", 10, 0, -180, 180) \
    ROW(&o->rgb_saturation, FP32, "rgb_saturation", 40, 50, 1, 100) \
    ROW(&o->rgb_sharpness, FP32, "rgb_sharpness", 40, 50, 1, 100) \
    ROW(&o->rgb_white_balance, FP32, "rgb_white_balance", 1, 0, 0, 3) \
    ROW(&o->rgb_white_balance_auto, BOOL, "rgb_white_balance_auto", 1, 0, 0, 1) \
    ROW(&o->rgb_powerline_frequency, I32, "rgb_powerline_frequency", 2, 0, 0, 5) \
    ROW(nullptr, GROUP_CLOSED, "Info...", 5, 0, 0, 0) \
    ROW(&o->usb, STR_R, "usb", 0, 0, 0, 0) \
    ROW(&o->firmware, STR_R, "firmware", 0, 0, 0, 0) \
    ROW(&o->firmware_recommended, STR_R, "firmware_recommended", 0, 0, 0, 0) \
    ROW(&o->physical_port, STR_R, "physical_port", 0, 0, 0, 0) \
    ROW(&realsense_dll_version, STR_R, "Dll_version", 0, 0, 0, 0)

// The number after a group's name equals the count of rows that follow in that group: "Options
// D400..." has 6, from d400_exposure_auto to d400_laser_power_mw. Adding or moving a row means
// adjusting that number, which no assert checks. In all there are 8 rows on top, 5 group rows and
// 46 rows inside groups, 59 together.
const c_param_def realsense_ui_params[] = {
#define REALSENSE_UI_DEF(storage, ...) {__VA_ARGS__},
    REALSENSE_UI_ROWS(REALSENSE_UI_DEF)
#undef REALSENSE_UI_DEF
};
// Stops the build when a row is added or removed without changing PARAM_NB in the class.
static_assert(std::size(realsense_ui_params) == c_realsense_ui::PARAM_NB);

}  // namespace

c_factory_base* c_realsense_ui::get_factory()
{
    // Built on the first call and shared by all later ones. The parent's get_factory runs as an
    // argument, so the parent factory exists before this one.
    static c_factory<c_realsense_ui> factory("realsense_ui", c_obj_ui::get_factory(), "RealSense Sdk",
                                             "cap_realsense", nullptr);
    return &factory;
}

c_realsense_ui::c_realsense_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    // The table is shared by all objects of the class and holds no storage addresses; param_bind
    // supplies those for each object.
    param_init_with(realsense_ui_params, PARAM_NB);
}

c_realsense_ui::~c_realsense_ui() = default;

void c_realsense_ui::param_bind()
{
    // The rows are written with o->, so this name must exist wherever the storage column is
    // expanded. The definition table drops that column and needs no object.
    c_realsense_ui* const o = this;
    // Group rows give a null pointer, having no value of their own. Dll_version points at the
    // global realsense_dll_version, so all objects show the one string that the enumeration sets;
    // the other rows point into this object.
    void* const values[] = {
#define REALSENSE_UI_VALUE(storage, ...) static_cast<void*>(storage),
        REALSENSE_UI_ROWS(REALSENSE_UI_VALUE)
#undef REALSENSE_UI_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // Takes the smaller count, so neither the parameter list nor the values array is read past its
    // end. With an empty list the loop does nothing.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

// Nothing to attach here: no row names an on_change handler.
void c_realsense_ui::param_attach() {}
