// The image master and its parameter table.
#include "image/img_master.h"

#include "bdd/image/opencv_settings.h"
#include "image/image_settings.h"
#include "image/img_file.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

constexpr FLOAT32 INT_HIGH = 2147483520.0f;
constexpr FLOAT32 INT_LOW = -2147483648.0f;
constexpr INT32 FILLED = PARAM_TYPE_LOCKED;     // values the program fills in
constexpr INT32 KEPT = PARAM_TYPE_NOT_SAVED;    // group titles and scale_on_load_active

const char* const lib_names[] = {"GflSDK", "FreeImage"};
const char* const empty_texts[] = {"", ""};

const c_param_def img_master_params[] = {
    {param_type::Bool, "free_when_on_board", 1, 0, 0, 1},
    {param_type::Bool, "tga_read_custom", 1, 0, 0, 1},
    {param_type::Symbolic, "lib_used", 1, 0, 0, 1, nullptr, lib_names},
    {param_type::Bool, "lib_print_format_trig", 1, 0, 0, 1},
    {param_type::Bool, "read_rgb_add_alpha", 1, 0, 0, 1},
    {param_type::Bool, "read_bgr_keep", 1, 0, 0, 1},
    {param_type::Int32, "reader_2d_thread_nb", 1, 2, 1, 64},
    {param_type::Int32, "reader_2d_thread_sleep", 0, 1, -1, 2000},
    {param_type::Int32 | FILLED, "reader_2d_waiting_nb", 0, 0, INT_LOW, INT_HIGH},
    {param_type::Int32 | FILLED, "reader_2d_reading_nb", 0, 0, INT_LOW, INT_HIGH},
    {param_type::Int32, "reader_3d_thread_nb", 1, 2, 1, 64},
    {param_type::Int32, "reader_3d_thread_sleep", 0, 1, -1, 2000},
    {param_type::Int32 | FILLED, "reader_3d_waiting_nb", 0, 0, INT_LOW, INT_HIGH},
    {param_type::Int32 | FILLED, "reader_3d_reading_nb", 0, 0, INT_LOW, INT_HIGH},
    {param_type::Bool, "compress_write", 1, 0, 0, 1},
    {param_type::Bool, "compress_read", 1, 0, 0, 1},
    {param_type::Bool, "bdd_img_force_compute", 1, 0, 0, 1},
    {param_type::Group | KEPT, "Scale On Load...", 5, 0, 0, 0},
    {param_type::Bool | KEPT, "scale_on_load_active", 1, 0, 0, 1},
    {param_type::Fp32, "scale_on_load_factor", 0, 1, 0, 1},
    {param_type::Int32, "scale_on_load_size_min", 1024, 512, 4, 65536},
    {param_type::Bool, "scale_on_load_save", 1, 0, 0, 1},
    {param_type::String, "scale_on_load_path", 0, 0, 0, 0, nullptr, empty_texts},
    {param_type::Group | KEPT, "Net...", 4, 0, 0, 0},
    {param_type::Bool, "net_in_active", 0, 1, 0, 1},
    {param_type::Bool, "net_in_update_continuous", 1, 0, 0, 1},
    {param_type::Bool, "net_out_active", 0, 1, 0, 1},
    {param_type::Int32, "net_out_blk_size_max", 16384, 32768, 1024, 65379},
    {param_type::Group | KEPT, "Debug...", 3, 0, 0, 0},
    {param_type::Bool, "memory_check_after_read", 1, 0, 0, 1},
    {param_type::Bool, "unimplemented_verbose", 0, 1, 0, 1},
    {param_type::Bool, "unimplemented_break", 1, 0, 0, 1},
    {param_type::Group | KEPT, "OpenCV...", 16, 0, 0, 0},
    {param_type::Int32 | FILLED, "opencv_version_major", 0, 0, INT_LOW, INT_HIGH},
    {param_type::Int32 | FILLED, "opencv_version_minor", 0, 0, INT_LOW, INT_HIGH},
    {param_type::Int32 | FILLED, "opencv_version_revision", 0, 0, INT_LOW, INT_HIGH},
    {param_type::Bool, "opencv_print_info_trig", 1, 0, 0, 1},
    {param_type::Bool, "opencv_use_ipp", 0, 1, 0, 1},
    {param_type::Bool | FILLED, "opencv_opencl_can", 0, 0, 0, 1},
    {param_type::Bool, "opencv_opencl_allow", 1, 0, 0, 1},
    {param_type::Bool | FILLED, "opencv_opencl_use", 0, 0, 0, 1},
    {param_type::Int32 | FILLED, "opencv_cuda_device_nb", 0, 0, INT_LOW, INT_HIGH},
    {param_type::Int32, "opencv_cuda_device_asked", 1, 0, 0, INT_HIGH},
    {param_type::Int32 | FILLED, "opencv_cuda_device_used", 0, 0, INT_LOW, INT_HIGH},
    {param_type::Bool, "opencv_cuda_allow", 0, 1, 0, 1},
    {param_type::Bool | FILLED, "opencv_cuda_use", 0, 0, 0, 1},
    {param_type::Bool | FILLED, "opencv_opengl_can_forced", 0, 0, 0, 1},
    {param_type::Bool, "opencv_opengl_allow", 1, 0, 0, 1},
    {param_type::Bool | FILLED, "opencv_opengl_use", 0, 0, 0, 1},
};
constexpr INT32 IMG_MASTER_PARAM_NB = static_cast<INT32>(sizeof(img_master_params) / sizeof(img_master_params[0]));
static_assert(IMG_MASTER_PARAM_NB == 49, "the image master has 49 parameters");

}  // namespace

c_img_master* c_img_master::instance = nullptr;

c_factory_base* c_img_master::get_factory()
{
    static c_factory<c_img_master> factory("img_master", c_obj_ui::get_factory(), "Image Master", "img_master",
                                           nullptr);
    return &factory;
}

c_img_master::c_img_master(c_factory_base* factory) : c_obj_ui(factory)
{
    scale_on_load_path.clear();
    param_init_with(img_master_params, IMG_MASTER_PARAM_NB);
}

c_img_master::~c_img_master()
{
    if (instance == this)
        instance = nullptr;
}

void c_img_master::update()
{
    image_library_report();
}

void c_img_master::param_bind()
{
    void* const values[IMG_MASTER_PARAM_NB] = {
        &img_free_when_on_board,
        &tga_read_custom,
        &img_lib_used,
        &img_lib_print_format_trig,
        &read_rgb_add_alpha,
        &read_bgr_keep,
        &image_loader_2d.thread_nb,
        &image_loader_2d.thread_sleep,
        &image_loader_2d.waiting_nb,
        &image_loader_2d.reading_nb,
        &image_loader_3d.thread_nb,
        &image_loader_3d.thread_sleep,
        &image_loader_3d.waiting_nb,
        &image_loader_3d.reading_nb,
        &compress_write,
        &compress_read,
        &bdd_img_force_compute,
        nullptr,
        &scale_on_load_active,
        &scale_on_load_factor,
        &scale_on_load_size_min,
        &scale_on_load_save,
        &scale_on_load_path,
        nullptr,
        &net_in_active,
        &net_in_update_continuous,
        &net_out_active,
        &net_out_blk_size_max,
        nullptr,
        &memory_check_after_read,
        &unimplemented_verbose,
        &unimplemented_break,
        nullptr,
        &opencv_version_major,
        &opencv_version_minor,
        &opencv_version_revision,
        &opencv_print_info_trig,
        &opencv_use_ipp,
        &opencv_opencl_can,
        &opencv_opencl_allow,
        &opencv_opencl_use,
        &opencv_cuda_device_nb,
        &opencv_cuda_device_asked,
        &opencv_cuda_device_used,
        &opencv_cuda_allow,
        &opencv_cuda_use,
        &opencv_opengl_can_forced,
        &opencv_opengl_allow,
        &opencv_opengl_use,
    };
    INT32 n = _params.nb < IMG_MASTER_PARAM_NB ? _params.nb : IMG_MASTER_PARAM_NB;
    for (INT32 i = 0; i < n; i++)
        _params.get_param(i)->value = values[i];
}

bool img_unimplemented_verbose()
{
    return c_img_master::instance ? c_img_master::instance->unimplemented_verbose : true;
}

bool img_unimplemented_break()
{
    return c_img_master::instance ? c_img_master::instance->unimplemented_break : false;
}

bool img_compress_write()
{
    return c_img_master::instance ? c_img_master::instance->compress_write : false;
}
