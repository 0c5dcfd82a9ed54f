#pragma once
// c_bdd_opencl_part ("bdd_opencl_part", "OpenCL Part", sub menu "Point"):
// particles evolved by a kernel the user writes in a kernel file. The module
// fills the particle records on the CPU, copies them once into an OpenCL
// buffer, then every update sets the kernel's arguments (the kernel
// interface below) and runs it over one dataset or all of them; the kernel
// writes the "point", "color", "normal" and "attrib" GL vertex buffers that
// the module draws. The kernel file is watched and rebuilt when it changes.
// Up to eight bank textures reach the kernel as OpenCL images.
//
// Without GL sharing (a CPU platform), the four buffers and the images are
// plain OpenCL objects copied through the host: the vertex buffers into GL
// after the runs, READ textures into their images before, WRITE images back
// after. Scripts fill the dataset floats and call prepare, run and draw.
// View thread only, with the GL context current.
#include <memory>
#include <vector>

#include "base/clock.h"
#include "base/o_str.h"
#include "bdd/bdd.h"
#include "bdd/gl/particle_record.h"
#include "bdd/point/placer.h"
#include "files/file.h"
#include "gol/cl/cl_shared.h"
#include "math/rand.h"

// The kernel's parameter block, argument 5 by value (176 bytes).
struct kernel_param {
    FLOAT32 line;
    FLOAT32 color;
    FLOAT32 normal;
    FLOAT32 attrib;
    FLOAT32 dt;
    UINT32 i_offset;
    INT32 nb_by_set;     // read as uint by the kernel
    INT32 float_by_set;  // read as uint; 0: no argument 6
    FLOAT32 mouse_pos[2];
    FLOAT32 p[18];       // p01 .. p18
    FLOAT32 v[4][4];     // v01 .. v04
};
static_assert(sizeof(kernel_param) == 176, "the kernel reads 176 bytes");

// The declarations put ahead of the kernel file: the record of each version,
// then kernel_param and dataset_param.
extern const char* const kernel_particle_full_text;
extern const char* const kernel_particle_short_text;
extern const char* const kernel_param_text;

class c_bdd_opencl_part : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 276;  // the header row and 275 rows
    static constexpr INT32 DATASET_NB = 200;
    static constexpr INT32 TEXTURE_NB = 8;
    static constexpr INT32 GL_OBJECT_NB = 10;
    enum : INT32 { USAGE_READ, USAGE_WRITE, USAGE_READ_WRITE };

    explicit c_bdd_opencl_part(c_factory_base* factory = get_factory());
    ~c_bdd_opencl_part() override;
    static c_factory_base* get_factory();

    // Platforms found, opencl_allow and the class switch bdd_opencl_part_do.
    static bool opencl_ready();

    void param_bind() override;
    void param_update_flags() override;
    // prepare_to_run, then update_kernels(dataset_id) when ready.
    void update() override;
    // draw_dataset(dataset_id).
    void draw() override;
    void reset() override { restart_trig = true; }
    // Activating the filename row opens the kernel file in the editor.
    bool param_action(c_param* param, INT32 code) override;
    // Another object takes a bank texture this module may use.
    void release_texture(c_obj_ui* requester, INT32 bind) override;

    // Each update, also from scripts: the context, the program (rebuilt when
    // the kernel file changed), the buffers, the step, the fill; sets
    // ready_to_run when the kernel can run.
    void prepare_to_run();
    // Runs the kernel wux_loop_nb times over a dataset (1 ..), or over all
    // datasets (below 1).
    void update_kernels(INT32 dataset);
    // Draws a dataset's vertices, all datasets below 1; only when ready.
    void draw_dataset(INT32 dataset);

    // The context (shared or private); false when none is valid.
    bool init_low();
    void deinit_low();
    bool load_program();
    // The CPU array for the total; false on failure.
    bool alloc_particle(UINT32 total);
    // Fills every allocated record and gives them to a new particles buffer.
    void init_particle();
    bool define_buffer();
    void update_kernels_post();
    bool check_textures();
    // Row of slot k (0 to 7): slots 1 and 2 read each other's rows while
    // texture_bind_switch is on.
    INT32 texture_row_of_slot(INT32 k) const { return k < 2 && texture_bind_switch ? 1 - k : k; }
    void define_buffer_texture();
    void release_textures(bool forget);

    // The class's generator (state 8 at start), shared by every instance.
    static c_rand_lin rand;
    // The class switch, one value for every instance.
    static bool class_do;

    // --- parameters
    INT32 platform = -1;
    o_str platform_name;
    INT32 device_type = 0;
    INT32 device_index = 0;
    o_str device_name, device_version, device_driver_version, device_vendor;
    INT32 dataset_nb = 1;
    INT32 dataset_id = 1;
    bool point_full_version = true;
    INT32 point_nb = 32768;
    bool point_nb_alloc_when_changed = false;
    INT32 point_nb_used = 32768;
    bool restart_trig = false;
    particle_init_values init;
    bool texture_bind_switch_auto = false;
    bool texture_bind_switch = false;
    struct texture_rows {
        bool use = false;
        INT32 usage = USAGE_READ;
        INT32 bind = 0;
    } texture_row[TEXTURE_NB];
    bool reload_trig = false;
    o_str filename;
    o_str kernel_name;
    INT32 block_size[3] = {64, 64, 1};
    bool ready_to_run = false;
    INT32 run_count = 0;
    FLOAT32 time_interval_max = 0.04f;
    bool real_time = true;
    FLOAT32 time_internal = 0.02f;
    bool dataset_restart_trig = false;
    bool verbose = false;
    bool use_gl_interop = true;
    bool do_gol_finish = true;
    bool do_gol_flush = false;
    bool do_acquire_release = true;
    bool wait_post_acquire = true;
    INT32 wux_loop_nb = 1;
    bool wait_post_run = true;
    bool wait_post_release = true;
    bool do_cl_finish = true;
    bool draw_quads = false;
    kernel_param qvk{};
    FLOAT32 mouse_offset[2] = {0, 0};
    FLOAT32 mouse_scale[2] = {1, 1};
    bool float_pass_by_address = false;
    // The 200 dataset floats (512-byte aligned), handed to the kernel as "ds".
    FLOAT32* dataset = nullptr;

    // --- state
    QVK_OPENCL::c_opencl* cl = nullptr;  // the shared context or the private one
    bool cl_private = false;
    bool context_ready = false;
    opencl_buffer point{"point"}, normal{"normal"}, color{"color"}, attrib{"attrib"};
    cl::Buffer particles_cl;
    bool arg0_to_set = true;
    void* particles = nullptr;
    bool alloc_full = true;
    UINT32 alloc_count = 0;
    UINT32 per_dataset = 0;  // point_nb at the last allocation
    UINT32 datasets = 0;     // dataset_nb at the last allocation
    INT32 grid_width = -1;   // nb_u of the last fill
    o_str kernel_path;
    INT64 kernel_time = -42;
    bool load_tried = false;
    c_file::failed_load load_failure;  // the kernel file that did not load or build
    bool program_built = false;
    bool kernel_ready = false;
    bool textures_defined = false;
    bool run_pending = false;
    bool gl_acquired = false;
    timer_stamp step_timer{3.4028234663852886e+38, 0};
    cl::Buffer dataset_cl;
    struct texture_slot {
        INT32 bind_made = -1;
        INT32 usage_made = -1;
        INT32 shared_with = -1;  // earlier slot whose image this one uses
        cl::Image2D image;
        INT32 width = 0, height = 0;
    } slots[TEXTURE_NB];
    INT32 slot_bind[TEXTURE_NB] = {};   // bind of each used slot this update (after the swap)
    INT32 slot_usage[TEXTURE_NB] = {};
    INT32 slot_of_used[TEXTURE_NB] = {};  // row of each used slot
    INT32 used_slot_nb = 0;
    INT32 used_slot_nb_defined = -1;
    std::vector<cl::Memory> gl_objects;
    cl::Event run_event;
    c_placer placers[PARTICLE_PLACER_NB];
    // Row numbers looked up at start for the comments.
    enum : INT32 { ROW_INIT, ROW_PLACER, ROW_PLACER_B, ROW_PLACER_C, ROW_PLACER_VEL, ROW_PLACER_ACCEL, ROW_TEXTURE, ROW_NB };
    static const INT32* group_rows();

private:
    void copy_textures_in();
    void copy_textures_out();
};
