#pragma once
// c_bdd_img_opencl ("Image OpenCL"): runs a chain of up to four OpenCL
// kernels of a user script over a bank image and writes the result, as
// "RGBA Int8", into another slot. Each kernel gets (read buffer, write
// buffer, float param_01) over a 2D range of (width rounded up to block_x,
// height rounded up to block_y); the buffers are laid out at that rounded
// width (rows padded on upload, padding dropped on read-back), so a kernel
// indexes a row by get_global_size(0). The script is rebuilt when its file
// changes or reload_trig is set. View thread only.
#include <memory>

#include "bdd/image/bdd_img.h"
#include "files/file.h"
#include "gol/cl/cl_platform.h"

class c_bdd_img_opencl : public c_bdd_img {
public:
    explicit c_bdd_img_opencl(c_factory_base* factory = get_factory());
    ~c_bdd_img_opencl() override;
    // "bdd_img_opencl" ("Image OpenCL", sub menu "Image").
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 75;
    static constexpr INT32 KERNEL_NB = 4;

    void update() override;
    void draw() override {}
    void param_bind() override;

    // A new source image: the source is taken and its format noted.
    bool update_img_ipl() override;
    void alloc_data();
    void dealloc_data();
    void load_kernels();
    bool update_kernels(INT32 i);
    bool update_kernels_gl(INT32 i);
    void do_process();
    void cl_create();
    void cl_release();
    bool params_changed();
    // The local size of kernel i from block_x_ui and the kernel's maximum
    // (never 0), and the global size it gives for the working size.
    void work_size(INT32 i, INT32* global_x, INT32* global_y);

    // --- rows
    bool use_gl_texture = false;
    INT32 platform = -1;
    o_str platform_name;
    INT32 device_type = 0;
    INT32 device_index = 0;
    o_str device_name, device_version, device_driver_version, device_vendor, device_extension;
    o_str filename;
    bool reload_trig = false;
    bool kernel_active[KERNEL_NB] = {};
    o_str kernel_name[KERNEL_NB];
    INT32 max_workgroup_size[KERNEL_NB] = {};
    INT32 block_x_ui[KERNEL_NB] = {64, 64, 64, 64};
    INT32 block_x[KERNEL_NB] = {}, block_y[KERNEL_NB] = {};
    FLOAT32 param_01[KERNEL_NB] = {}, param_02[KERNEL_NB] = {};

    // --- state
    bool cl_valid = false;
    bool program_built = false;
    bool data_ready = false;
    o_str script_path;
    INT64 script_time = -42;
    // The script whose build failed: built again once it changes or on
    // reload_trig, not at every frame.
    c_file::failed_load build_failure;
    bool kernels_loaded = false;
    bool kernel_loaded[KERNEL_NB] = {};
    FLOAT32 applied_param_01[KERNEL_NB] = {}, applied_param_02[KERNEL_NB] = {};
    bool src_uploaded = false;
    bool ping_pong = false;
    INT32 width = 0, height = 0;         // the source's size
    INT32 pitch = 0, rows = 0;           // the buffers' layout (pixels)
    size_t buffer_bytes = 0;             // pitch x rows x 4
    UINT8* output_data = nullptr;        // storage of output_buffer
    UINT8* tmp_data = nullptr;           // storage of input_buffer
    std::unique_ptr<QVK_OPENCL::c_opencl> cl;
    cl::Buffer input_buffer, output_buffer;
    cl::Image2DGL gl_image_a, gl_image_b;  // nothing creates them on this platform

    static const c_param_def* param_table();

private:
    // (Re)makes the host arrays and buffers for that layout; false when
    // they could not be made.
    bool layout(INT32 new_pitch, INT32 new_rows);
};
