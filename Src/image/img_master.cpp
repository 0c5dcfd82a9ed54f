// The image master and its parameter table (the image library's settings
// among its rows). View thread.
#include "image/img_master.h"

#include "image/opencv_settings.h"
#include "image/image_settings.h"
#include "image/img_file.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// One row list, IMG_MASTER_PARAMS_ROWS, is expanded twice: into the constant table of descriptions
// and, inside param_bind, into an array of storage addresses. The two are matched by position
// alone, so a row added or moved in the list changes both together. The constructor hands the
// table to the inherited parameter code, and param_bind points the parameters at fields of this
// master or at process-wide settings. The small functions at the end read a setting through the
// instance pointer, or give a fixed value while that pointer is null.
constexpr FLOAT32 INT_HIGH = 2147483520.0f;
// Both limits are FLOAT32, which carries 24 bits of precision. 2147483520 is 2^31 - 128, the
// largest float below 2^31; the INT32 maximum 2147483647 would round up to 2147483648 and no
// longer fit an INT32. The minimum is a power of two and therefore exact.
constexpr FLOAT32 INT_LOW = -2147483648.0f;
constexpr INT32 FILLED = PARAM_TYPE_LOCKED;     // values the program fills in
constexpr INT32 KEPT = PARAM_TYPE_NOT_SAVED;    // group titles and scale_on_load_active

// The position is the value of lib_used: 0 is GflSDK, 1 is FreeImage. The row's range 0 .. 1 has
// to grow with this list.
const char* const lib_names[] = {"GflSDK", "FreeImage"};
const char* const empty_texts[] = {"", ""};

// The rows, one per parameter: the storage its value is bound to (null: none),
// then type, name, default, initial value, minimum, maximum and the rest of
// the description.
#define IMG_MASTER_PARAMS_ROWS(ROW) \
    ROW(&img_free_when_on_board, param_type::Bool, "free_when_on_board", 1, 0, 0, 1) \
    ROW(&tga_read_custom, param_type::Bool, "tga_read_custom", 1, 0, 0, 1) \
    ROW(&img_lib_used, param_type::Symbolic, "lib_used", 1, 0, 0, 1, nullptr, lib_names) \
    ROW(&img_lib_print_format_trig, param_type::Bool, "lib_print_format_trig", 1, 0, 0, 1) \
    ROW(&read_rgb_add_alpha, param_type::Bool, "read_rgb_add_alpha", 1, 0, 0, 1) \
    ROW(&read_bgr_keep, param_type::Bool, "read_bgr_keep", 1, 0, 0, 1) \
    ROW(&image_loader_2d.thread_nb, param_type::Int32, "reader_2d_thread_nb", 1, 2, 1, 64) \
    ROW(&image_loader_2d.thread_sleep, param_type::Int32, "reader_2d_thread_sleep", 0, 1, -1, 2000) \
    ROW(&image_loader_2d.waiting_nb, param_type::Int32 | FILLED, "reader_2d_waiting_nb", 0, 0, INT_LOW, INT_HIGH) \
    ROW(&image_loader_2d.reading_nb, param_type::Int32 | FILLED, "reader_2d_reading_nb", 0, 0, INT_LOW, INT_HIGH) \
    ROW(&image_loader_3d.thread_nb, param_type::Int32, "reader_3d_thread_nb", 1, 2, 1, 64) \
    ROW(&image_loader_3d.thread_sleep, param_type::Int32, "reader_3d_thread_sleep", 0, 1, -1, 2000) \
    ROW(&image_loader_3d.waiting_nb, param_type::Int32 | FILLED, "reader_3d_waiting_nb", 0, 0, INT_LOW, INT_HIGH) \
    ROW(&image_loader_3d.reading_nb, param_type::Int32 | FILLED, "reader_3d_reading_nb", 0, 0, INT_LOW, INT_HIGH) \
    ROW(&compress_write, param_type::Bool, "compress_write", 1, 0, 0, 1) \
    ROW(&compress_read, param_type::Bool, "compress_read", 1, 0, 0, 1) \
    ROW(&bdd_img_force_compute, param_type::Bool, "bdd_img_force_compute", 1, 0, 0, 1) \
    ROW(nullptr, param_type::Group | KEPT, "Scale On Load...", 5, 0, 0, 0) \
    ROW(&scale_on_load_active, param_type::Bool | KEPT, "scale_on_load_active", 1, 0, 0, 1) \
    ROW(&scale_on_load_factor, param_type::Fp32, "scale_on_load_factor", 0, 1, 0, 1) \
    ROW(&scale_on_load_size_min, param_type::Int32, "scale_on_load_size_min", 1024, 512, 4, 65536) \
    ROW(&scale_on_load_save, param_type::Bool, "scale_on_load_save", 1, 0, 0, 1) \
    ROW(&scale_on_load_path, param_type::String, "scale_on_load_path", 0, 0, 0, 0, nullptr, empty_texts) \
    ROW(nullptr, param_type::Group | KEPT, "Net...", 4, 0, 0, 0) \
    ROW(&net_in_active, param_type::Bool, "net_in_active", 0, 1, 0, 1) \
    ROW(&net_in_update_continuous, param_type::Bool, "net_in_update_continuous", 1, 0, 0, 1) \
    ROW(&net_out_active, param_type::Bool, "net_out_active", 0, 1, 0, 1) \
    ROW(&net_out_blk_size_max, param_type::Int32, "net_out_blk_size_max", 16384, 32768, 1024, 65379) \
    ROW(nullptr, param_type::Group | KEPT, "Debug...", 3, 0, 0, 0) \
    ROW(&memory_check_after_read, param_type::Bool, "memory_check_after_read", 1, 0, 0, 1) \
    ROW(&unimplemented_verbose, param_type::Bool, "unimplemented_verbose", 0, 1, 0, 1) \
    ROW(&unimplemented_break, param_type::Bool, "unimplemented_break", 1, 0, 0, 1) \
    ROW(nullptr, param_type::Group | KEPT, "OpenCV...", 16, 0, 0, 0) \
    ROW(&opencv_version_major, param_type::Int32 | FILLED, "opencv_version_major", 0, 0, INT_LOW, INT_HIGH) \
    ROW(&opencv_version_minor, param_type::Int32 | FILLED, "opencv_version_minor", 0, 0, INT_LOW, INT_HIGH) \
    ROW(&opencv_version_revision, param_type::Int32 | FILLED, "opencv_version_revision", 0, 0, INT_LOW, INT_HIGH) \
    ROW(&opencv_print_info_trig, param_type::Bool, "opencv_print_info_trig", 1, 0, 0, 1) \
    ROW(&opencv_use_ipp, param_type::Bool, "opencv_use_ipp", 0, 1, 0, 1) \
    ROW(&opencv_opencl_can, param_type::Bool | FILLED, "opencv_opencl_can", 0, 0, 0, 1) \
    ROW(&opencv_opencl_allow, param_type::Bool, "opencv_opencl_allow", 1, 0, 0, 1) \
    ROW(&opencv_opencl_use, param_type::Bool | FILLED, "opencv_opencl_use", 0, 0, 0, 1) \
    ROW(&opencv_cuda_device_nb, param_type::Int32 | FILLED, "opencv_cuda_device_nb", 0, 0, INT_LOW, INT_HIGH) \
    ROW(&opencv_cuda_device_asked, param_type::Int32, "opencv_cuda_device_asked", 1, 0, 0, INT_HIGH) \
    ROW(&opencv_cuda_device_used, param_type::Int32 | FILLED, "opencv_cuda_device_used", 0, 0, INT_LOW, INT_HIGH) \
    ROW(&opencv_cuda_allow, param_type::Bool, "opencv_cuda_allow", 0, 1, 0, 1) \
    ROW(&opencv_cuda_use, param_type::Bool | FILLED, "opencv_cuda_use", 0, 0, 0, 1) \
    ROW(&opencv_opengl_can_forced, param_type::Bool | FILLED, "opencv_opengl_can_forced", 0, 0, 0, 1) \
    ROW(&opencv_opengl_allow, param_type::Bool, "opencv_opengl_allow", 1, 0, 0, 1) \
    ROW(&opencv_opengl_use, param_type::Bool | FILLED, "opencv_opengl_use", 0, 0, 0, 1)

// The storage argument is dropped here, which is what lets the rows expand at namespace scope:
// addresses such as &compress_write name members and compile only inside a member function.
const c_param_def img_master_params[] = {
#define IMG_MASTER_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    IMG_MASTER_PARAMS_ROWS(IMG_MASTER_PARAMS_DEF)
#undef IMG_MASTER_PARAMS_DEF
};
constexpr INT32 IMG_MASTER_PARAM_NB = static_cast<INT32>(sizeof(img_master_params) / sizeof(img_master_params[0]));
// The parameters are numbered 1 .. 49 elsewhere, so a changed row count stops the build until this
// number is changed on purpose.
static_assert(IMG_MASTER_PARAM_NB == 49, "the image master has 49 parameters");

}  // namespace

// The constructor does not set this pointer; whoever creates the master does, and the destructor
// clears it.
c_img_master* c_img_master::instance = nullptr;

c_factory_base* c_img_master::get_factory()
{
    // Built on the first call and shared by later ones, so the returned address stays the same.
    // The parent factory is an argument, so it is obtained before this one is constructed.
    static c_factory<c_img_master> factory("img_master", c_obj_ui::get_factory(), "Image Master", "img_master",
                                           nullptr);
    return &factory;
}

c_img_master::c_img_master(c_factory_base* factory) : c_obj_ui(factory)
{
    scale_on_load_path.clear();
    // The fields already hold their in-class values at this point. A virtual call made from within
    // reaches c_img_master::param_bind, because the base part is complete.
    param_init_with(img_master_params, IMG_MASTER_PARAM_NB);
}

c_img_master::~c_img_master()
{
    // Only the registered master clears the pointer; the end of another c_img_master leaves it
    // alone.
    if (instance == this)
        instance = nullptr;
}

void c_img_master::param_bind()
{
    // Rebuilt on each call and not static, because many entries are addresses inside this
    // particular object. Group rows contribute null, having no value to bind.
    void* const values[] = {
#define IMG_MASTER_PARAMS_VALUE(storage, ...) storage,
        IMG_MASTER_PARAMS_ROWS(IMG_MASTER_PARAMS_VALUE)
#undef IMG_MASTER_PARAMS_VALUE
    };
    // The smaller count bounds the loop, so neither array is overrun: with 40 parameters present
    // only the first 40 addresses are used, and parameters beyond the 49th keep the pointer they
    // had.
    INT32 n = _params.nb < IMG_MASTER_PARAM_NB ? _params.nb : IMG_MASTER_PARAM_NB;
    for (INT32 i = 0; i < n; i++)
        _params.get_param(i)->value = values[i];
}

// The value without a master repeats the field initialiser and the row's initial value (1), so
// reports are printed before the preferences exist. Change the three together.
bool img_unimplemented_verbose()
{
    return c_img_master::instance ? c_img_master::instance->unimplemented_verbose : true;
}

// Without a master there is no break, matching the row's initial value 0.
bool img_unimplemented_break()
{
    return c_img_master::instance ? c_img_master::instance->unimplemented_break : false;
}

// Without a master textures are not compressed, again the row's initial value.
bool img_compress_write()
{
    return c_img_master::instance ? c_img_master::instance->compress_write : false;
}
