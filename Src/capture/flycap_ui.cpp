// c_flycap_ui (flycap_ui.h): its parameter table, factory and binding.
// View thread only.
#include "capture/flycap_ui.h"

#include <iterator>

#include "object/factory.h"
#include "object/param.h"

// Defines the FlyCapture settings object from a single macro list of rows, each naming a field
// together with its definition. The list is expanded twice: once to the static definition table
// the constructor registers, once to the field addresses that param_bind stores at the same
// indices. Since both come from one list, adding, moving or removing a row changes them together.
const char* const flycap_resolution_names[24] = {
    "160x120 YUV444",  "320x240 YUV422",   "640x480 YUV411",   "640x480 YUV422",   "640x480 RGB",
    "640x480 Y8",      "640x480 Y16",      "800x600 YUV422",   "800x600 RGB",      "800x600 Y8",
    "800x600 Y16",     "1024x768 YUV422",  "1024x768 RGB",     "1024x768 Y8",      "1024x768 Y16",
    "1280x960 YUV422", "1280x960 RGB",     "1280x960 Y8",      "1280x960 Y16",     "1600x1200 YUV422",
    "1600x1200 RGB",   "1600x1200 Y8",     "1600x1200 Y16",    "Custom",
};

namespace {

constexpr FLOAT32 F_MAX = 3.4028234663852886e38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// 2^31 - 128, the largest float that still fits an INT32.
constexpr FLOAT32 I32_MAX = 2147483520.0f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;
constexpr INT32 GROUP_CLOSED = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// Ten names for a row maximum of 9. "Any" at index 0 shifts the rates by one against the
// FlyCapture2 list, so an index can't be carried from one object to the other.
const char* const framerate_names[] = {"Any",    "1.875 fps", "3.75 fps", "7.5 fps", "15 fps",
                                       "30 fps", "60 fps",    "120 fps",  "240 fps", "Custom"};
// Twelve names for a maximum of 11, in another order than the FlyCapture2 list: index 4 is "RGB8"
// here and "YUV 4:1:1" there.
const char* const pixel_names[] = {"Mono 8 bit", "Mono 16 bit", "BGR",       "BGRA",      "RGB8",      "RGB16",
                                   "RGB16S",     "YUV 4:1:1",   "YUV 4:2:2", "YUV 4:4:4", "Raw 8 bit", "Raw 16 bit"};

// ROW(storage, type, name, default, initial, min, max[, on_change, options])
#define FLYCAP_UI_ROWS(ROW) \
    ROW(nullptr, GROUP_CLOSED, "Info...", 5, 0, 0, 0) \
    ROW(&o->serial_number, I32 | LOCK, "SerialNumber", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->camera_model, STR_R, "CameraModel", 0, 0, 0, 0) \
    ROW(&o->camera_vendor, STR_R, "CameraVendor", 0, 0, 0, 0) \
    ROW(&o->sensor, STR_R, "Sensor", 0, 0, 0, 0) \
    ROW(&o->dcam_compliance, I32 | LOCK, "DCAM_compliance", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->resolution, SYM, "resolution", 4, 0, 0, 23, nullptr, flycap_resolution_names) \
    ROW(&o->framerate, SYM, "framerate", 4, 0, 0, 9, nullptr, framerate_names) \
    ROW(nullptr, GROUP_CLOSED, "Custom...", 5, 0, 0, 0) \
    ROW(&o->x_res, I32, "x_res", 2, 640, 2, 4000) \
    ROW(&o->x_offset, I32, "x_offset", 0, 0, 0, 4000) \
    ROW(&o->y_res, I32, "y_res", 2, 480, 2, 4000) \
    ROW(&o->y_offset, I32, "y_offset", 0, 0, 0, 4000) \
    ROW(&o->pixel_format, SYM, "pixel_format", 4, 0, 0, 11, nullptr, pixel_names) \
    ROW(&o->bus_speed, FP32, "bus_speed", 0, 1, 0, 1) \
    ROW(&o->framerate_real, FP32 | LOCK, "framerate_real", 0, 0, -F_MAX, F_MAX) \
    ROW(nullptr, GROUP_CLOSED, "Settings...", 17, 0, 0, 0) \
    ROW(&o->settings_active, BOOL, "Settings_active", 1, 0, 0, 1) \
    ROW(&o->brightness_auto, BOOL, "brightness_auto", 0, 1, 0, 1) \
    ROW(&o->brightness_value, I32, "brightness_value", 100, 200, 1, 255) \
    ROW(&o->exposure, BOOL, "exposure", 0, 1, 0, 1) \
    ROW(&o->exposure_auto, BOOL, "exposure_auto", 0, 1, 0, 1) \
    ROW(&o->exposure_value, I32, "exposure_value", 15, 50, 7, 62) \
    ROW(&o->gamma, BOOL, "gamma", 1, 0, 0, 1) \
    ROW(&o->gamma_value, I32, "gamma_value", 0, 1, 0, 1) \
    ROW(&o->pan, BOOL, "pan", 0, 1, 0, 1) \
    ROW(&o->pan_auto, BOOL, "pan_auto", 0, 1, 0, 1) \
    ROW(&o->pan_value, I32, "pan_value", 56, 56, 0, 112) \
    ROW(&o->shutter, BOOL, "shutter", 0, 1, 0, 1) \
    ROW(&o->shutter_auto, BOOL, "shutter_auto", 0, 1, 0, 1) \
    ROW(&o->shutter_value, I32, "shutter_value", 263, 450, 1, 526) \
    ROW(&o->gain, BOOL, "gain", 0, 1, 0, 1) \
    ROW(&o->gain_auto, BOOL, "gain_auto", 0, 1, 0, 1) \
    ROW(&o->gain_value, I32, "gain_value", 32, 64, 16, 64)

// This expansion drops the storage argument, so the o in the row list needs no declaration here.
// Rows that end after the maximum leave the remaining members of c_param_def to their default
// initialisation.
const c_param_def flycap_ui_params[] = {
#define FLYCAP_UI_DEF(storage, ...) {__VA_ARGS__},
    FLYCAP_UI_ROWS(FLYCAP_UI_DEF)
#undef FLYCAP_UI_DEF
};
// Catches a row added or removed without updating PARAM_NB. The counts in the group titles (5, 5
// and 17) are not covered and need changing by hand.
static_assert(std::size(flycap_ui_params) == c_flycap_ui::PARAM_NB);

}  // namespace

c_factory_base* c_flycap_ui::get_factory()
{
    // Made on the first call, which may come from the constructor's default argument; the parent
    // factory is fetched by a call as well, so neither depends on the order in which files are
    // initialised.
    static c_factory<c_flycap_ui> factory("flycap_ui", c_obj_ui::get_factory(), "FlyCapture", "cap_flycapture",
                                          nullptr);
    return &factory;
}

c_flycap_ui::c_flycap_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(flycap_ui_params, PARAM_NB);
}

c_flycap_ui::~c_flycap_ui() = default;

void c_flycap_ui::param_bind()
{
    // The row list names its fields through o, so this local must keep that name.
    c_flycap_ui* const o = this;
    // This expansion keeps only the storage argument. Group titles give null, which holds their
    // place so that values[i] still belongs to row i.
    void* const values[] = {
#define FLYCAP_UI_VALUE(storage, ...) static_cast<void*>(storage),
        FLYCAP_UI_ROWS(FLYCAP_UI_VALUE)
#undef FLYCAP_UI_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // Binds no more rows than the object's table holds, should it be shorter than 34.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

// No row gets a mark here: unlike the FlyCapture2 object, the "Settings..." title doesn't show
// whether settings_active is on.
void c_flycap_ui::param_attach() {}
