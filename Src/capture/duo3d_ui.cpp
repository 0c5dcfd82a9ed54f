// c_capture_duo3d_ui (duo3d_ui.h): its parameter table, factory and
// binding. View thread (the sensor read-outs also from DUOLib's thread).
#include "capture/duo3d_ui.h"

#include <iterator>

#include "object/factory.h"
#include "object/param.h"

namespace {

// A single row list yields both the parameter definitions given to the base at construction and
// the member addresses that param_bind() stores in the parameters. From then on a parameter and
// its member are the same memory, so settings edited in the tree and read-outs written by the
// frame thread need no copying step. The object itself only holds values; it calls neither camera
// library.
constexpr FLOAT32 F_MAX = 3.4028234663852886e38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// The largest FLOAT32 that still fits an INT32; the next float up is 2147483648, one past the
// INT32 maximum.
constexpr FLOAT32 I32_MAX = 2147483520.0f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 FILE_NAME = param_type::File_name;
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED;
// Combined with a value type to mark a read-out row, as in I32 | LOCK.
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;
// A group row has no storage, and its fourth argument counts the rows it encloses: 11 for
// "Depth...", 15 for "Info...". With the 12 rows before them and the 2 group rows themselves that
// makes the 40 of PARAM_NB.
constexpr INT32 GROUP_CLOSED = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// ROW(storage, type, name, default, initial, min, max)
#define DUO3D_UI_ROWS(ROW) \
    ROW(&o->size_x, I32, "size_x", 320, 640, 0, I32_MAX) \
    ROW(&o->size_y, I32, "size_y", 240, 480, 0, I32_MAX) \
    ROW(&o->flip_horizontal, BOOL, "flip_horizontal", 1, 0, 0, 1) \
    ROW(&o->flip_vertical, BOOL, "flip_vertical", 1, 0, 0, 1) \
    ROW(&o->swap_camera, BOOL, "swap_camera", 1, 0, 0, 1) \
    ROW(&o->led_power, FP32, "led_power", 1, 0, 0, 1) \
    ROW(&o->gain, FP32, "gain", 1, 0, 0, 1) \
    ROW(&o->exposure, FP32, "exposure", 1, 0, 0, 1) \
    ROW(&o->right_gpu, BOOL, "right_gpu", 1, 0, 0, 1) \
    ROW(&o->right_gpu_bind, I32, "right_gpu_bind", 1, 0, 0, I32_MAX) \
    ROW(&o->right_image_index, I32 | LOCK, "right_image_index", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->rectified_images, BOOL, "rectified_images", 1, 0, 0, 1) \
    ROW(nullptr, GROUP_CLOSED, "Depth...", 11, 0, 0, 0) \
    ROW(&o->depth_asked, BOOL, "depth_asked", 1, 0, 0, 1) \
    ROW(&o->depth_color, BOOL, "depth_color", 1, 0, 0, 1) \
    ROW(&o->depth_gpu, BOOL, "depth_gpu", 1, 0, 0, 1) \
    ROW(&o->depth_gpu_bind, I32, "depth_gpu_bind", 1, 0, 0, I32_MAX) \
    ROW(&o->depth_image_index, I32 | LOCK, "depth_image_index", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->num_disparities, I32, "num_disparities", 10, 5, 2, 16) \
    ROW(&o->sad_window_size, I32, "sad_window_size", 10, 5, 2, 10) \
    ROW(&o->uniqueness_ratio, I32, "uniqueness_ratio", 50, 5, 0, 100) \
    ROW(&o->intrisic_left, FILE_NAME, "intrisic_left", 0, 0, 0, 0) \
    ROW(&o->intrisic_right, FILE_NAME, "intrisic_right", 0, 0, 0, 0) \
    ROW(&o->num_disparities_read, I32 | LOCK, "num_disparities", 0, 0, I32_MIN, I32_MAX) \
    ROW(nullptr, GROUP_CLOSED, "Info...", 15, 0, 0, 0) \
    ROW(&o->camera_serial, STR_R, "camera_serial", 0, 0, 0, 0) \
    ROW(&o->camera_name, STR_R, "camera_name", 0, 0, 0, 0) \
    ROW(&o->camera_firmware_version, STR_R, "camera_firmware_version", 0, 0, 0, 0) \
    ROW(&o->camera_firmware_build, STR_R, "camera_firmware_build", 0, 0, 0, 0) \
    ROW(&o->accelerometer_present, BOOL | LOCK, "accelerometer_present", 0, 0, 0, 1) \
    ROW(&o->accelerometer[0], FP32 | LOCK, "accelerometer_x", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->accelerometer[1], FP32 | LOCK, "accelerometer_y", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->accelerometer[2], FP32 | LOCK, "accelerometer_z", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->gyroscope[0], FP32 | LOCK, "gyroscope_x", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->gyroscope[1], FP32 | LOCK, "gyroscope_y", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->gyroscope[2], FP32 | LOCK, "gyroscope_z", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->magnetometer[0], FP32 | LOCK, "magnetometer_x", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->magnetometer[1], FP32 | LOCK, "magnetometer_y", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->magnetometer[2], FP32 | LOCK, "magnetometer_z", 0, 0, -F_MAX, F_MAX) \
    ROW(&o->temperature, FP32 | LOCK, "temperature", 0, 0, -F_MAX, F_MAX)

// The storage argument is dropped here, so the list's o-> expressions are not compiled at this
// place, where no object exists.
const c_param_def duo3d_ui_params[] = {
#define DUO3D_UI_DEF(storage, ...) {__VA_ARGS__},
    DUO3D_UI_ROWS(DUO3D_UI_DEF)
#undef DUO3D_UI_DEF
};
// Catches a row added or removed without changing PARAM_NB. It does not check the group counts,
// which must be kept by hand.
static_assert(std::size(duo3d_ui_params) == c_capture_duo3d_ui::PARAM_NB);

}  // namespace

c_factory_base* c_capture_duo3d_ui::get_factory()
{
    static c_factory<c_capture_duo3d_ui> factory("capture_duo3d_ui", c_obj_ui::get_factory(), "Duo3d",
                                                 "capture_duo3d_ui", nullptr);
    return &factory;
}

c_capture_duo3d_ui::c_capture_duo3d_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    // The table is constant and shared by all objects of the class; what differs per object is the
    // storage bound in param_bind().
    param_init_with(duo3d_ui_params, PARAM_NB);
}

c_capture_duo3d_ui::~c_capture_duo3d_ui() = default;

void c_capture_duo3d_ui::param_bind()
{
    // The row list reaches the members through the name "o", so the name must stay.
    c_capture_duo3d_ui* const o = this;
    // Same order as the definition table, with null for the two group rows. Position is what ties
    // a row to its member, as the name cannot: "num_disparities" occurs twice, at 18 for the
    // setting and at 23 for the locked value read back.
    void* const values[] = {
#define DUO3D_UI_VALUE(storage, ...) static_cast<void*>(storage),
        DUO3D_UI_ROWS(DUO3D_UI_VALUE)
#undef DUO3D_UI_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // The smaller of the two counts, so neither array is read past its end if the parameter list
    // has another length than the table.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

// No row here carries a text that depends on a value, so there is nothing to set after binding.
void c_capture_duo3d_ui::param_attach() {}
