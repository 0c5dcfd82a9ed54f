// c_bumblebee (bumblebee.h): its parameter table, factory and binding.
// View thread only.
#include "capture/bumblebee.h"

#include <iterator>

#include "object/factory.h"
#include "object/param.h"

namespace {

constexpr FLOAT32 F_MAX = 3.4028234663852886e38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
constexpr FLOAT32 I32_MAX = 2147483520.0f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;
// Kept out of the "Inactive" reset (and so not written to files either).
constexpr INT32 NO_RESET = PARAM_TYPE_NOT_SAVED;

const char* const rate_names[] = {"100 %", "50 %", "25 %", "12 %"};
const char* const image_names[] = {"Scene Disparity Image", "Foreground Disparity Image", "Background Disparity Image",
                                   "Scene Image",           "Foreground Image",           "Background Image"};
const char* const quality_names[] = {"Standard", "Enhanced"};

// ROW(storage, type, name, default, initial, min, max[, on_change, options])
#define BUMBLEBEE_ROWS(ROW) \
    ROW(&o->serial_number, I32 | LOCK, "serial_number", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->camera_id, I32 | LOCK, "camera_id", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->grabber_frame_rate, SYM, "grabber_frame_rate", 1, 0, 0, 3, nullptr, rate_names) \
    ROW(&o->image_type, SYM, "image_type", 1, 0, 0, 5, nullptr, image_names) \
    ROW(&o->image_2_type, SYM, "image_2_type", 1, 0, 0, 5, nullptr, image_names) \
    ROW(&o->image_2_bind, I32, "image_2_bind", 1, 0, 0, I32_MAX) \
    ROW(&o->image_3_type, SYM, "image_3_type", 1, 0, 0, 5, nullptr, image_names) \
    ROW(&o->image_3_bind, I32, "image_3_bind", 1, 0, 0, I32_MAX) \
    ROW(&o->camera_property_dialog, BOOL | NO_RESET, "camera_property_dialog", 1, 0, 0, 1) \
    ROW(&o->camera_exposure, I32, "camera_exposure", 1, 396, 1, 1023) \
    ROW(&o->camera_exposure_auto, BOOL, "camera_exposure_auto", 1, 0, 0, 1) \
    ROW(&o->camera_shutter, I32, "camera_shutter", 1, 356, 2, 533) \
    ROW(&o->camera_shutter_auto, BOOL, "camera_shutter_auto", 1, 0, 0, 1) \
    ROW(&o->camera_gain, I32, "camera_gain", 1, 737, 220, 1020) \
    ROW(&o->camera_gain_auto, BOOL, "camera_gain_auto", 1, 0, 0, 1) \
    ROW(&o->stereo_quality, SYM, "stereo_quality", 1, 0, 0, 1, nullptr, quality_names) \
    ROW(&o->sub_pixel_interpolation, BOOL, "sub_pixel_interpolation", 1, 0, 0, 1) \
    ROW(&o->segmentor_delta_disparity, FP32, "segmentor_delta_disparity", 1, 0.1f, 0, F_MAX) \
    ROW(&o->segmentor_edge_mask, I32, "segmentor_edge_mask", 1, 5, 0, 15) \
    ROW(&o->segmentor_stereo_mask, I32, "segmentor_stereo_mask", 1, 11, 0, 23) \
    ROW(&o->segmentor_segmentation_value, I32, "segmentor_segmentation_value", 1, 200, 0, I32_MAX) \
    ROW(&o->segmentor_texture_validation_threshold, FP32, "segmentor_texture_validation_threshold", 1, 1, 0, 128) \
    ROW(&o->segmentor_uniqueness_validation_threshold, FP32, "segmentor_uniqueness_validation_threshold", 1, 1, 0, 10)

const c_param_def bumblebee_params[] = {
#define BUMBLEBEE_DEF(storage, ...) {__VA_ARGS__},
    BUMBLEBEE_ROWS(BUMBLEBEE_DEF)
#undef BUMBLEBEE_DEF
};
static_assert(std::size(bumblebee_params) == c_bumblebee::PARAM_NB);

}  // namespace

c_factory_base* c_bumblebee::get_factory()
{
    static c_factory<c_bumblebee> factory("bumblebee", c_obj_ui::get_factory(), "Bumblebee", "bumblebee", nullptr);
    return &factory;
}

c_bumblebee::c_bumblebee(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(bumblebee_params, PARAM_NB);
    serial_number = 0;
    camera_id = 0;
    camera_property_dialog = false;
}

c_bumblebee::~c_bumblebee() = default;

void c_bumblebee::param_bind()
{
    c_bumblebee* const o = this;
    void* const values[] = {
#define BUMBLEBEE_VALUE(storage, ...) static_cast<void*>(storage),
        BUMBLEBEE_ROWS(BUMBLEBEE_VALUE)
#undef BUMBLEBEE_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_bumblebee::param_attach() {}
