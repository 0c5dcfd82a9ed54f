// The OpenCL particle module (bdd_opencl_part.h). Sections: the parameter
// table; construction and the context; the preparation (program, buffers,
// step, fill); the kernel runs; the draw; the texture slots; comments and
// events. View thread only, with the GL context current.
#include "bdd/gl/bdd_opencl_part.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <iterator>
#include <string>

#include "base/mem.h"
#include "base/print.h"
#include "base/spy.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/img_bank.h"
#include "files/file.h"
#include "gol/cl/cl_program.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "gol/shader/glsl.h"
#include "gol/shader/shading.h"
#include "gol/tex/tex_names.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"

BDD_CATALOGUE_FACTORY(c_bdd_opencl_part, c_bdd, "bdd_opencl_part", "OpenCL Part", "bdd_opencl_part",
                      "sub_menu=\"Point\";")

c_rand_lin c_bdd_opencl_part::rand(8);
// One switch for the whole class: each instance's "bdd_opencl_part_do" row points at this same
// variable, and opencl_ready() reads it, so clearing it in one module stops preparation, runs and
// draws in all of them.
bool c_bdd_opencl_part::class_do = true;

// Source text put in front of the user's kernel by load_program when alloc_full is set. It must
// describe the very bytes that particle_fill writes: three float4 (48 bytes), four dum floats (to
// 64), accel and pos_c (to 96), then mass, radius, life and life_over_one, 112 bytes in all. A
// field moved here without the C++ record makes the kernel read the wrong values with no error.
const char* const kernel_particle_full_text =
    "\ttypedef struct{\tfloat4 pos;\tfloat4 vel;\tfloat4 pos_b;\tfloat dum1;\t\tfloat dum2;\t\tfloat dum3;\t\tfloat "
    "dum4;\tfloat4 accel;\tfloat4 pos_c;\tfloat mass;\tfloat radius;\tfloat life;\tfloat life_over_one;\t} "
    "Particle;\n";
// The 64-byte record, a prefix of the full one: dum.x to dum.w lie at bytes 48 to 63, where the
// full record has dum1 to dum4. A kernel has to use the member names of the version it is built
// with, since just one of the two Particle types is declared.
const char* const kernel_particle_short_text =
    "\ttypedef struct{\tfloat4 pos;\tfloat4 vel;\tfloat4 pos_b;\tfloat4 dum;\t} Particle;\n";
// Kernel-side twin of the C++ kernel_param, passed by value as argument 5. The four flags and dt,
// i_offset, nb_by_set, float_by_set fill bytes 0 to 31, mouse_pos 32 to 39, the 18 floats 40 to
// 111, and the float4 values start at 112, a multiple of 16, so OpenCL adds no padding.
// dataset_param is the type of argument 6 when the dataset goes by value, so its 200 has to agree
// with DATASET_NB.
const char* const kernel_param_text =
    "\ttypedef struct{\tfloat\tline;\tfloat\tcolor;\t\tfloat\tnormal;\t\tfloat\tattrib;\tfloat\tdt;\t\tuint\ti_offset; "
    "\tuint\tnb_by_set;\tuint\tfloat_by_set;\tfloat2\tmouse_pos;\tfloat\tp01;\tfloat\tp02;\tfloat\tp03;\tfloat\tp04;"
    "\tfloat\tp05;\tfloat\tp06;\tfloat\tp07;\tfloat\tp08;\tfloat\tp09;\tfloat\tp10;\tfloat\tp11;\tfloat\tp12;\tfloat"
    "\tp13;\tfloat\tp14;\tfloat\tp15;\tfloat\tp16;\tfloat\tp17;\tfloat\tp18;\tfloat4\tv01;\tfloat4\tv02;\tfloat4\tv03;"
    "\tfloat4\tv04;\t} kernel_param;\ttypedef struct{\t\tfloat\tv[200];\t} dataset_param;\n";

// These offsets pin the C++ struct to the layout that the OpenCL compiler gives to
// kernel_param_text. A member added on one side alone shifts all that follow, and the build stops
// here instead of the kernel receiving shifted parameters.
static_assert(offsetof(kernel_param, dt) == 16, "dt at byte 16");
static_assert(offsetof(kernel_param, mouse_pos) == 32, "mouse_pos at byte 32");
static_assert(offsetof(kernel_param, p) == 40, "p01 at byte 40");
static_assert(offsetof(kernel_param, v) == 112, "v01 at byte 112");

namespace {

using namespace bdd_rows;

// 2 to the power 28, which a FLOAT32 holds exactly; the row limits are given as floats. At this
// count a full record set takes 268435456 x 112 bytes, about 30 billion, which is why
// alloc_particle computes the size in 64 bits.
constexpr FLOAT32 N_MAX = 268435456.f;
constexpr UINT32 RANGE_COLOR = 0xFF80FF00u;
C_PCHAR const UPDATE_KERNELS = "c_bdd_opencl_part::update_kernels";
C_PCHAR const UPDATE_KERNELS_POST = "c_bdd_opencl_part::update_kernels_post";
// Instances alive, and the shared context of the class.
INT32 live_nb = 0;
QVK_OPENCL::c_opencl* shared_cl = nullptr;

const char* const platform_labels[] = {"NVidia then GPU second then GPU first", "Default", "CPU", "GPU",
                                       "Accelerator", "All", "None", nullptr};
const char* const device_labels[] = {"Default", "CPU", "GPU", "Accelerator", "All", nullptr};
const char* const usage_labels[] = {"READ", "WRITE", "READ_WRITE", nullptr};
const char* const bind_labels[] = {"CURRENT", nullptr};

// In a group row the fourth value is the number of rows inside the group, nested group headers
// included. A placer group has 22, so "Init..." has 5 x (1 + 22) for the placers plus 1 + 15 for
// "value_init...", that is 131. A row added to a group must be counted in it, in each group around
// it and in PARAM_NB.
#define OCL_PLACER(ROW, title, prefix) \
    ROW(nullptr, Group_closed, title, 22, 0, 0, 0, nullptr, KEPT) PLACER_ROWS(ROW, prefix)
#define OCL_DUM(ROW, k, n)                                                           \
    ROW(&o->init.dum_forced[k], Bool, "dum" n "_forced", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->init.dum_value[k], Fp32, "dum" n "_value", 0, 0, -F_MAX, F_MAX, nullptr, 0)
// Three rows for each texture. The usage value indexes usage_labels and is compared with the
// USAGE_ constants; a bind of -1 stands for the current texture of the image bank and is turned
// into a real index by check_textures.
#define OCL_TEXTURE(ROW, k, n)                                                                            \
    ROW(&o->texture_row[k].use, Bool, "texture_" n "_use", 0, 0, 0, 1, nullptr, 0)                      \
    ROW(&o->texture_row[k].usage, Symbolic, "texture_" n "_usage", 0, 0, 0, 2, usage_labels, 0)          \
    ROW(&o->texture_row[k].bind, Symbolic_negative, "texture_" n "_bind", 0, 0, -1, I_MAX, bind_labels, 0)
#define OCL_F(ROW, field, name, value) ROW(field, Fp32, name, value, value, -F_MAX, F_MAX, nullptr, 0)
#define OCL_P(ROW, k, name) OCL_F(ROW, &o->qvk.p[k], name, 0)
#define OCL_V(ROW, k, n)                                \
    OCL_F(ROW, &o->qvk.v[k][0], "vec_" n "_x", 0)      \
    OCL_F(ROW, &o->qvk.v[k][1], "vec_" n "_y", 0)      \
    OCL_F(ROW, &o->qvk.v[k][2], "vec_" n "_z", 0)      \
    OCL_F(ROW, &o->qvk.v[k][3], "vec_" n "_w", 0)
// Only the first 16 floats of the dataset have rows, but the runs send the whole block of
// DATASET_NB floats, so the rest reach the kernel as they stand in memory, zero after init_low.
#define OCL_D(ROW, k, name) OCL_F(ROW, &o->dataset[k], name, 0)

// Each row: storage, type, name, default, initial, min, max, labels, flags.
#define OCL_ROWS(ROW)                                                                                        \
    BDD_HEAD_ROWS(ROW)                                                                                       \
    ROW(&o->_active, Bool, "active", 0, 0, 0, 1, nullptr, 0)                                                \
    ROW(nullptr, Group_closed, "Device...", 8, 0, 0, 0, nullptr, KEPT)                                       \
    ROW(&o->platform, Symbolic_negative, "platform", -1, -1, -1, 12, platform_labels, 0)                    \
    ROW(&o->platform_name, String, "platform_name", 0, 0, 0, 0, nullptr, LOCKED)                            \
    ROW(&o->device_type, Symbolic, "device_type", 0, 0, 0, 4, device_labels, 0)                             \
    ROW(&o->device_index, Int32, "device_index", 0, 0, 0, I_MAX, nullptr, 0)                                \
    ROW(&o->device_name, String, "device_name", 0, 0, 0, 0, nullptr, LOCKED)                                \
    ROW(&o->device_version, String, "device_version", 0, 0, 0, 0, nullptr, LOCKED)                          \
    ROW(&o->device_driver_version, String, "device_driver_version", 0, 0, 0, 0, nullptr, LOCKED)            \
    ROW(&o->device_vendor, String, "device_vendor", 0, 0, 0, 0, nullptr, LOCKED)                            \
    ROW(&o->dataset_nb, Int32, "dataset_nb", 1, 1, 1, 1024, nullptr, 0)                                     \
    ROW(&o->dataset_id, Int32, "dataset_id", 1, 1, 1, 1024, nullptr, 0)                                     \
    ROW(&o->point_full_version, Bool, "point_full_version", 1, 1, 0, 1, nullptr, 0)                         \
    ROW(&o->point_nb, Int32, "point_nb", 32768, 32768, 1, N_MAX, nullptr, 0)                                \
    ROW(&o->point_nb_alloc_when_changed, Bool, "point_nb_alloc_when_changed", 0, 0, 0, 1, nullptr, 0)       \
    ROW(&o->point_nb_used, Int32, "point_nb_used", 32768, 32768, 1, N_MAX, nullptr, 0)                      \
    ROW(&o->init.grid_2d, Bool, "grid_2d", 0, 0, 0, 1, nullptr, 0)                                          \
    ROW(&o->init.nb_u, Int32, "nb_u", 256, 256, 2, N_MAX, nullptr, 0)                                       \
    ROW(&o->restart_trig, Bool, "restart_trig", 0, 0, 0, 1, nullptr, KEPT)                                  \
    ROW(nullptr, Group_closed, "Init...", 131, 0, 0, 0, nullptr, KEPT)                                       \
    OCL_PLACER(ROW, "placer...", "placer_")                                                                  \
    OCL_PLACER(ROW, "placer_b...", "placer_b_")                                                              \
    OCL_PLACER(ROW, "placer_c...", "placer_c_")                                                              \
    OCL_PLACER(ROW, "placer_velocity...", "placer_velocity_")                                                \
    OCL_PLACER(ROW, "placer_accel...", "placer_accel_")                                                      \
    ROW(nullptr, Group_closed, "value_init...", 15, 0, 0, 0, nullptr, KEPT)                                  \
    ROW(&o->init.mass_forced, Bool, "mass_forced", 0, 0, 0, 1, nullptr, 0)                                  \
    OCL_F(ROW, &o->init.mass_value, "mass_value", 1)                                                         \
    ROW(&o->init.radius_forced, Bool, "radius_forced", 0, 0, 0, 1, nullptr, 0)                              \
    OCL_F(ROW, &o->init.radius_value, "radius_value", 1)                                                     \
    ROW(&o->init.dum_circle_centered, Bool, "dum_circle_centered", 0, 0, 0, 1, nullptr, 0)                  \
    OCL_DUM(ROW, 0, "1") OCL_DUM(ROW, 1, "2") OCL_DUM(ROW, 2, "3") OCL_DUM(ROW, 3, "4")                      \
    ROW(&o->init.life_span, Fp32, "life_span", 1, 1, 0, F_MAX, nullptr, 0)                                  \
    OCL_F(ROW, &o->init.life_span_offset, "life_span_offset", 0)                                             \
    ROW(nullptr, Group_closed, "Texture...", 26, 0, 0, 0, nullptr, KEPT)                                     \
    ROW(&o->texture_bind_switch_auto, Bool, "texture_bind_switch_auto", 0, 0, 0, 1, nullptr, 0)             \
    ROW(&o->texture_bind_switch, Bool, "texture_bind_switch", 0, 0, 0, 1, nullptr, 0)                       \
    OCL_TEXTURE(ROW, 0, "1") OCL_TEXTURE(ROW, 1, "2") OCL_TEXTURE(ROW, 2, "3") OCL_TEXTURE(ROW, 3, "4")      \
    OCL_TEXTURE(ROW, 4, "5") OCL_TEXTURE(ROW, 5, "6") OCL_TEXTURE(ROW, 6, "7") OCL_TEXTURE(ROW, 7, "8")      \
    ROW(nullptr, Group_closed, "Kernel...", 6, 0, 0, 0, nullptr, KEPT)                                       \
    ROW(&o->reload_trig, Bool, "reload_trig", 0, 0, 0, 1, nullptr, 0)                                       \
    ROW(&o->filename, File_name, "filename", 98, 0, 0, 0, nullptr, LOCAL_ONLY)                              \
    ROW(&o->kernel_name, Reference, "kernel_name", 0, 0, 0, 0, nullptr, 0)                                  \
    ROW(&o->block_size[0], Int32, "block_size_u", 64, 64, 0, I_MAX, nullptr, 0)                             \
    ROW(&o->block_size[1], Int32, "block_size_v", 64, 64, 0, I_MAX, nullptr, 0)                             \
    ROW(&o->block_size[2], Int32, "block_size_w", 1, 1, 0, I_MAX, nullptr, 0)                               \
    ROW(&o->ready_to_run, Bool, "ready_to_run", 0, 0, 0, 1, nullptr, LOCKED)                                \
    ROW(&o->run_count, Int32, "run_count", 0, 0, I_MIN, I_MAX, nullptr, LOCKED)                             \
    ROW(&o->time_interval_max, Fp32, "time_interval_max", 0.04f, 0.04f, 0, F_MAX, nullptr, 0)               \
    ROW(&o->real_time, Bool, "real_time", 1, 1, 0, 1, nullptr, 0)                                           \
    ROW(&o->time_internal, Fp32, "time_internal", 0.02f, 0.02f, 0, F_MAX, nullptr, 0)                       \
    ROW(&o->dataset_restart_trig, Bool, "dataset_restart_trig", 0, 0, 0, 1, nullptr, 0)                     \
    ROW(nullptr, Group_closed, "TEK...", 11, 0, 0, 0, nullptr, KEPT)                                         \
    ROW(&c_bdd_opencl_part::class_do, Bool, "bdd_opencl_part_do", 1, 1, 0, 1, nullptr, 0)                   \
    ROW(&o->verbose, Bool, "verbose", 0, 0, 0, 1, nullptr, 0)                                               \
    ROW(&o->use_gl_interop, Bool, "use_gl_interop", 0, 0, 0, 1, nullptr, LOCKED)                            \
    ROW(&o->do_gol_finish, Bool, "do_gol_finish", 1, 1, 0, 1, nullptr, 0)                                   \
    ROW(&o->do_gol_flush, Bool, "do_gol_flush", 0, 0, 0, 1, nullptr, 0)                                     \
    ROW(&o->do_acquire_release, Bool, "do_acquire_release", 1, 1, 0, 1, nullptr, 0)                         \
    ROW(&o->wait_post_acquire, Bool, "wait_post_acquire", 1, 1, 0, 1, nullptr, 0)                           \
    ROW(&o->wux_loop_nb, Int32, "wux_loop_nb", 1, 1, 0, 1024, nullptr, 0)                                   \
    ROW(&o->wait_post_run, Bool, "wait_post_run", 1, 1, 0, 1, nullptr, 0)                                   \
    ROW(&o->wait_post_release, Bool, "wait_post_release", 1, 1, 0, 1, nullptr, 0)                           \
    ROW(&o->do_cl_finish, Bool, "do_cl_finish", 1, 1, 0, 1, nullptr, 0)                                     \
    ROW(&o->draw_quads, Bool, "draw_quads", 0, 0, 0, 1, nullptr, 0)                                         \
    ROW(nullptr, Group_closed, "Kernel_Argument...", 50, 0, 0, 0, nullptr, KEPT)                             \
    ROW(nullptr, Group, "first...", 6, 0, 0, 0, nullptr, KEPT)                                               \
    OCL_F(ROW, &o->qvk.line, "line", 0) OCL_F(ROW, &o->qvk.color, "color", 0)                                \
    OCL_F(ROW, &o->qvk.normal, "normal", 0) OCL_F(ROW, &o->qvk.attrib, "attrib", 0)                          \
    ROW(&o->qvk.nb_by_set, Int32, "nb_by_set", 1, 1, 0, I_MAX, nullptr, 0)                                  \
    ROW(&o->qvk.float_by_set, Int32, "float_by_set", 0, 0, 0, I_MAX, nullptr, 0)                            \
    ROW(nullptr, Group_closed, "mouse...", 6, 0, 0, 0, nullptr, KEPT)                                        \
    OCL_F(ROW, &o->mouse_offset[0], "mouse_offset_x", 0) OCL_F(ROW, &o->mouse_offset[1], "mouse_offset_y", 0) \
    OCL_F(ROW, &o->mouse_scale[0], "mouse_scale_x", 1) OCL_F(ROW, &o->mouse_scale[1], "mouse_scale_y", 1)    \
    ROW(&o->qvk.mouse_pos[0], Fp32, "mouse_pos_x", 0, 0, -F_MAX, F_MAX, nullptr, KEPT)                      \
    ROW(&o->qvk.mouse_pos[1], Fp32, "mouse_pos_y", 0, 0, -F_MAX, F_MAX, nullptr, KEPT)                      \
    ROW(nullptr, Group, "float...", 18, 0, 0, 0, nullptr, KEPT)                                              \
    OCL_P(ROW, 0, "param_01") OCL_P(ROW, 1, "param_02") OCL_P(ROW, 2, "param_03") OCL_P(ROW, 3, "param_04")  \
    OCL_P(ROW, 4, "param_05") OCL_P(ROW, 5, "param_06") OCL_P(ROW, 6, "param_07") OCL_P(ROW, 7, "param_08")  \
    OCL_P(ROW, 8, "param_09") OCL_P(ROW, 9, "param_10") OCL_P(ROW, 10, "param_11")                           \
    OCL_P(ROW, 11, "param_12") OCL_P(ROW, 12, "param_13") OCL_P(ROW, 13, "param_14")                         \
    OCL_P(ROW, 14, "param_15") OCL_P(ROW, 15, "param_16") OCL_P(ROW, 16, "param_17")                         \
    OCL_P(ROW, 17, "param_18")                                                                               \
    ROW(nullptr, Group_closed, "float4...", 16, 0, 0, 0, nullptr, KEPT)                                      \
    OCL_V(ROW, 0, "01") OCL_V(ROW, 1, "02") OCL_V(ROW, 2, "03") OCL_V(ROW, 3, "04")                          \
    ROW(nullptr, Group_closed, "Dataset_data...", 17, 0, 0, 0, nullptr, KEPT)                                \
    ROW(&o->float_pass_by_address, Bool, "float_pass_by_address", 0, 0, 0, 1, nullptr, 0)                   \
    OCL_D(ROW, 0, "float_1") OCL_D(ROW, 1, "float_2") OCL_D(ROW, 2, "float_3") OCL_D(ROW, 3, "float_4")      \
    OCL_D(ROW, 4, "float_5") OCL_D(ROW, 5, "float_6") OCL_D(ROW, 6, "float_7") OCL_D(ROW, 7, "float_8")      \
    OCL_D(ROW, 8, "float_9") OCL_D(ROW, 9, "float_10") OCL_D(ROW, 10, "float_11")                            \
    OCL_D(ROW, 11, "float_12") OCL_D(ROW, 12, "float_13") OCL_D(ROW, 13, "float_14")                         \
    OCL_D(ROW, 14, "float_15") OCL_D(ROW, 15, "float_16")

// OCL_ROWS is expanded twice: here for the definitions, with o as a null pointer because no
// instance exists yet, and in param_bind with o as the instance for the storage addresses. Both
// arrays come from one list, so row i of one is row i of the other.
const c_param_def ocl_rows[] = {
#define o static_cast<c_bdd_opencl_part*>(nullptr)
    OCL_ROWS(BDD_ROW_DEF)
#undef o
};
static_assert(std::size(ocl_rows) == c_bdd_opencl_part::PARAM_NB, "the OpenCL particle module has 275 rows");

// The one line of a failed wait.
bool wait_event(cl::Event& event, C_PCHAR function, C_PCHAR text)
{
    // An empty event means that nothing was queued, so there is nothing to wait for and the result
    // is success. The callers rely on this, for instance when run_event was reset and no run
    // followed.
    if (event() == nullptr)
        return true;
    const cl_int error = event.wait();
    if (error == CL_SUCCESS)
        return true;
    QVK_OPENCL::print_cl_error(function, text, error);
    return false;
}

// Whether the platform of that number (any platform for a number outside
// the list, which setup then chooses) lists GL sharing, itself or on a
// device.
bool platform_lists_gl_sharing(INT32 index)
{
    const INT32 count = static_cast<INT32>(QVK_OPENCL::platform_list.size());
    for (INT32 p = 0; p < count; ++p) {
        // A valid index leaves a single platform to look at. With two platforms, index 1 examines
        // the second alone, while -1 or 5 examines both, and one that lists the extension is
        // enough.
        if (index >= 0 && index < count && p != index)
            continue;
        const cl::Platform& platform = QVK_OPENCL::platform_list[static_cast<size_t>(p)];
        if (platform.getInfo<CL_PLATFORM_EXTENSIONS>().find("cl_khr_gl_sharing") != std::string::npos)
            return true;
        std::vector<cl::Device> devices;
        // A platform that can't list its devices, for instance because it has none, is passed
        // over, and the search goes on with the next one.
        if (platform.getDevices(CL_DEVICE_TYPE_ALL, &devices) != CL_SUCCESS)
            continue;
        for (const cl::Device& device : devices)
            if (device.getInfo<CL_DEVICE_EXTENSIONS>().find("cl_khr_gl_sharing") != std::string::npos)
                return true;
    }
    return false;
}

// Profiler range tied to a C++ scope. The run and preparation methods have many early returns, and
// the destructor closes the range on each of them, keeping pushes and pops paired. Copying is
// deleted because a copy would pop a second time.
struct range_scope {
    explicit range_scope(C_PCHAR name) { PUSH_RANGE_DIRECT(name, RANGE_COLOR); }
    ~range_scope() { POP_RANGE_DIRECT(); }
    range_scope(const range_scope&) = delete;
    range_scope& operator=(const range_scope&) = delete;
};

}  // namespace

// Row numbers of the groups that get comments or placers, looked up by name once and then shared
// by the instances, which all use the same table. The order of the entries must follow the ROW_
// enumerators used to index the result.
const INT32* c_bdd_opencl_part::group_rows()
{
    static const INT32 rows[ROW_NB] = {
        particle_row_by_name(ocl_rows, PARAM_NB, "init"),
        particle_row_by_name(ocl_rows, PARAM_NB, "placer"),
        particle_row_by_name(ocl_rows, PARAM_NB, "placer_b"),
        particle_row_by_name(ocl_rows, PARAM_NB, "placer_c"),
        particle_row_by_name(ocl_rows, PARAM_NB, "placer_velocity"),
        particle_row_by_name(ocl_rows, PARAM_NB, "placer_accel"),
        particle_row_by_name(ocl_rows, PARAM_NB, "texture"),
    };
    return rows;
}

// ------------------------------------------------------------ construction, context

c_bdd_opencl_part::c_bdd_opencl_part(c_factory_base* factory) : c_bdd(factory)
{
    // A first instance forgets a shared context left by an earlier run of
    // instances (already deleted with the last of them).
    if (live_nb++ == 0)
        shared_cl = nullptr;
    // The block is zeroed because only a part of it has rows. A failed allocation leaves a null
    // pointer, which the constructor and init_low test before they clear it.
    dataset = static_cast<FLOAT32*>(mem::malloc_aligned(DATASET_NB * sizeof(FLOAT32), 512, "MALLOC_ALIGNED"));
    if (dataset != nullptr)
        mem::zero(dataset, DATASET_NB * sizeof(FLOAT32));
    use_gl_interop = true;
    param_init_with(ocl_rows, PARAM_NB);
    // Comes after the parameters have been set up, since init_low reads the platform and device
    // rows. Its result is ignored: prepare_to_run tries again while context_ready is false.
    init_low();
}

c_bdd_opencl_part::~c_bdd_opencl_part()
{
    // First of all, so that this instance's events, images and buffers are gone before the context
    // can be deleted below, and while the dataset block still exists.
    deinit_low();
    // No bank texture keeps it as a user: a release asked by another user
    // leaves its entry at 0, which none of its slots records any more.
    if (c_tex2d_base::table != nullptr)
        for (INT32 i = 0; i <= c_tex2d_base::count; i++)
            c_tex2d_base::table[i].erase_user(this);
    mem::free_aligned(dataset, "c_bdd_opencl_part::~c_bdd_opencl_part");
    dataset = nullptr;
    // The last instance takes the shared context with it. deinit_low has by then deleted a private
    // context, if this instance had one, so the two kinds are each deleted in one place.
    if (--live_nb == 0) {
        delete shared_cl;
        shared_cl = nullptr;
    }
}

// Combines the library's presence, the application's permission and the class switch. It is asked
// again at each preparation, run and draw, so a change of any of them takes effect at the next
// call without the buffers being torn down.
bool c_bdd_opencl_part::opencl_ready()
{
    return QVK_OPENCL::opencl_available && GOL::opencl_allow && class_do;
}

void c_bdd_opencl_part::param_bind()
{
    // With no parameter array, or one shorter than the table, nothing is bound: bdd_rows::bind is
    // given PARAM_NB addresses and needs as many rows.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_layer_params();
    c_bdd_opencl_part* o = this;
    void* const values[] = {OCL_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // The placers bind their own groups.
    const INT32* g = group_rows();
    // Entry i belongs to placers[i], whose order puts velocity before pos_c. group_rows lists
    // pos_c first, so the rows are picked by name here and not copied in sequence.
    const INT32 rows[PARTICLE_PLACER_NB] = {g[ROW_PLACER], g[ROW_PLACER_B], g[ROW_PLACER_VEL], g[ROW_PLACER_C],
                                            g[ROW_PLACER_ACCEL]};
    particle_placers_attach(this, placers, rows);
}

// Gets the OpenCL context and everything that hangs on it: the four vertex buffers' owner, the
// device rows and the argument numbers. It can be called at any time: it returns at once when the
// context is ready, and after a failure context_ready stays false so that a later call tries
// again.
bool c_bdd_opencl_part::init_low()
{
    if (context_ready)
        return true;
    if (!opencl_ready())
        return false;
    // GL sharing only where the platform offers it; a CPU platform such as
    // PoCL gets a context without it, whose buffers are copied through the
    // host.
    bool interop_asked = use_gl_interop;
    if (interop_asked && !platform_lists_gl_sharing(platform)) {
        print_bad_news("%s() the OpenCL platform has no GL sharing: the buffers are copied through the host",
                       "c_bdd_opencl_part::init_low");
        interop_asked = false;
    }
    // Two tries at most: with GL sharing if the platform lists it, then without. Listing the
    // extension doesn't guarantee that the device can share with the current GL context, so the
    // second try is what keeps the module working through host copies.
    auto set_up = [&](QVK_OPENCL::c_opencl* c) {
        c->setup(platform, device_type, device_index, interop_asked);
        if (!c->ready && interop_asked) {
            print_bad_news("%s() no OpenCL context sharing with GL: made without, the buffers are copied",
                           "c_bdd_opencl_part::init_low");
            c->setup(platform, device_type, device_index, false);
        }
    };
    // Normally the instances share one context, set up by the first instance that needs it with
    // that instance's platform and device rows; those rows in later instances then have no
    // influence. With opencl_context_by_program each instance owns its context, and cl_private
    // records that deinit_low has to delete it.
    if (!GOL::opencl_context_by_program) {
        if (shared_cl == nullptr) {
            shared_cl = new (std::nothrow) QVK_OPENCL::c_opencl();
            if (shared_cl != nullptr)
                set_up(shared_cl);
        }
        if (shared_cl == nullptr || !shared_cl->ready) {
            print_error("No main valid c_opencl instance");
            return false;
        }
        cl = shared_cl;
        cl_private = false;
    } else {
        cl = new (std::nothrow) QVK_OPENCL::c_opencl();
        if (cl == nullptr) {
            print_error("Can't create a c_opencl instance");
            return false;
        }
        set_up(cl);
        if (!cl->ready) {
            print_error("Did not create a valid c_opencl instance");
            delete cl;
            cl = nullptr;
            return false;
        }
        cl_private = true;
    }
    for (opencl_buffer* b : {&point, &color, &normal, &attrib}) {
        b->set_opencl(cl);
        b->host_copy = true;
    }
    if (dataset != nullptr)
        mem::zero(dataset, DATASET_NB * sizeof(FLOAT32));
    platform_name.set_str(cl->platform_name);
    device_name.set_str(cl->device_name);
    device_version.set_str(cl->device_version);
    device_driver_version.set_str(cl->driver_version);
    device_vendor.set_str(cl->device_vendor);
    // From here on the flag tells what the context really does, not what was asked. Image
    // creation, acquire and release, and the host copies all branch on it, and it must be right
    // before the first buffer is made.
    use_gl_interop = cl->context_shares_gl;
    // Argument numbers of the kernel: 0 the particle records, 1 the positions written for GL, 2
    // color, 3 normal, 4 attrib, 5 the kernel_param block. Argument 6 is the dataset when
    // float_by_set isn't 0, and the images take the numbers after that.
    point.arg_index = 1;
    point.arg_name.set("clMemParticlesOut");
    color.arg_index = 2;
    normal.arg_index = 3;
    attrib.arg_index = 4;
    for (opencl_buffer* b : {&point, &color, &normal, &attrib})
        b->arg_reset();
    context_ready = true;
    return true;
}

// Undoes init_low and what the preparation built on it. OpenCL objects are let go first and the
// context last. Afterwards the state is that of a fresh instance, so the next prepare_to_run can
// build everything again.
void c_bdd_opencl_part::deinit_low()
{
    if (!context_ready)
        return;
    run_event = cl::Event();
    release_textures(true);
    dataset_cl = cl::Buffer();
    particles_cl = cl::Buffer();
    mem::free(particles, "c_bdd_opencl_part::deinit_low");
    particles = nullptr;
    gl_objects.clear();
    for (opencl_buffer* b : {&point, &color, &normal, &attrib}) {
        b->cl_release();
        b->set_opencl(nullptr);
    }
    // A shared context stays alive for the other instances; the destructor deletes it with the
    // last of them.
    if (cl_private)
        delete cl;
    cl = nullptr;
    cl_private = false;
    // Zero counts make the next preparation see a different total and allocate again, and
    // load_tried set to false makes it load the program without waiting for the file to change.
    alloc_count = per_dataset = datasets = 0;
    load_tried = program_built = kernel_ready = false;
    ready_to_run = false;
    context_ready = false;
}

// ------------------------------------------------------------ preparation

bool c_bdd_opencl_part::load_program()
{
    // Both flags drop before anything is tried, so a failed build can't leave the old kernel
    // marked as usable. The return value speaks of the program alone: if it builds but has no
    // kernel named kernel_name, the result is true with kernel_ready false, and prepare_to_run
    // stops there on each update until a new load.
    program_built = kernel_ready = false;
    load_tried = true;
    // Arguments belong to the kernel object, and the new one starts with none. Argument 0 is
    // therefore marked here, and the four buffers' arguments are reset at the end.
    arg0_to_set = true;
    // The header follows alloc_full, the version the records are allocated with, which
    // prepare_to_run has brought into line with point_full_version before it calls this.
    o_str header(alloc_full ? kernel_particle_full_text : kernel_particle_short_text);
    header.add(kernel_param_text);
    if (cl->program_load(kernel_path, header)) {
        program_built = true;
        if (cl->kernel_load(kernel_name)) {
            kernel_ready = true;
            // A block size above what the kernel supports would make the run fail, so it is
            // lowered and the change reported. For example a limit of 256 turns 1024 into 256. The
            // row itself changes, as block_size is its storage.
            for (INT32& b : block_size)
                if (b > cl->work_group_size) {
                    ::print_error("%s() Max Group Size supported on the kernel : %d", "c_bdd_opencl_part::load_program",
                                  cl->work_group_size);
                    b = cl->work_group_size;
                }
        }
    }
    for (opencl_buffer* b : {&point, &color, &normal, &attrib})
        b->arg_reset();
    return program_built;
}

// Resizes the CPU array for total records of the current size. The device buffer is dropped at
// once because it no longer fits; restart_trig then makes init_particle fill the array and create
// a new one in the same update.
bool c_bdd_opencl_part::alloc_particle(UINT32 total)
{
    particles_cl = cl::Buffer();
    arg0_to_set = true;
    ::print_debug("%s()", "c_bdd_opencl_part::alloc_particle");
    const UINT64 bytes = static_cast<UINT64>(total) * (alloc_full ? PARTICLE_SIZE_FULL : PARTICLE_SIZE_SHORT);
    void* grown = mem::realloc(particles, bytes, "c_bdd_opencl_part::alloc_particle");
    // On failure the old array and alloc_count stay as they were. The total still differs from
    // alloc_count, so the next update asks again.
    if (grown == nullptr)
        return false;
    particles = grown;
    alloc_count = total;
    restart_trig = true;
    return true;
}

// Fills the CPU array through the placers, then makes the device buffer from it. The runs change
// the device buffer and not the array, so a restart simply writes the array again and replaces the
// buffer. restart_trig is cleared as the last step and so tells the caller whether it worked.
void c_bdd_opencl_part::init_particle()
{
    if (verbose)
        ::print_debug("%s()", "c_bdd_opencl_part::init_particle");
    FLOAT32 size[3];
    particle_model_sizes(size);
    c_placer* const list[PARTICLE_PLACER_NB] = {&placers[PLACER_POS], &placers[PLACER_POS_B], &placers[PLACER_VEL],
                                                &placers[PLACER_POS_C], &placers[PLACER_ACCEL]};
    particle_fill_order order;
    order.pos_b_before_vel = true;
    order.life_last = true;
    const UINT32 stride = alloc_full ? PARTICLE_SIZE_FULL : PARTICLE_SIZE_SHORT;
    // Every allocated record is covered, those past point_nb_used included. The returned width is
    // kept because prepare_to_run compares it with nb_u and restarts when they differ, and because
    // the grid draw uses it as the length of a row.
    grid_width = particle_fill(particles, alloc_count, stride, static_cast<UINT32>(point_nb_used), init, list, rand,
                               order, size);
    if (particles_cl() != nullptr) {
        // Argument 0 let go of before the buffer is.
        if (cl->kernel_current() != nullptr) {
            // A null value for a memory object argument takes the old buffer out of the kernel.
            // Otherwise the kernel could still refer to the old records while the new buffer is
            // being created.
            const cl_int error = clSetKernelArg(cl->kernel_current(), 0, sizeof(cl_mem), nullptr);
            if (error != CL_SUCCESS) {
                QVK_OPENCL::print_cl_error("QVK_OPENCL::c_opencl::kernel_set_arg_direct", "failed", error);
                ::print_error("\t%s() on arg %d named %s", "QVK_OPENCL::c_opencl::kernel_set_arg_direct", 0,
                              "clMemParticlesIn Release");
            }
        }
        particles_cl = cl::Buffer();
        arg0_to_set = true;
    }
    // CL_MEM_COPY_HOST_PTR copies the array during creation, so no separate write or wait is
    // needed and the array can be changed afterwards without touching the device.
    particles_cl = cl->buffer_create(CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                     static_cast<size_t>(alloc_count) * stride, particles);
    if (particles_cl() == nullptr) {
        print_error("Open cl buffer creation failed on particles");
        return;
    }
    arg0_to_set = true;
    restart_trig = false;
}

// Makes the device buffer of the dataset, at each preparation, and leaves it without contents:
// update_kernels writes it just before the run. When the dataset goes by value there is nothing to
// make and the result is true.
bool c_bdd_opencl_part::define_buffer()
{
    if (verbose)
        ::print_debug("%s()", "c_bdd_opencl_part::define_buffer");
    if (!float_pass_by_address)
        return true;
    dataset_cl = cl->buffer_create(CL_MEM_READ_ONLY, DATASET_NB * sizeof(FLOAT32), nullptr);
    if (dataset_cl() == nullptr) {
        print_error("Open cl buffer creation failed on dataset");
        print_error("Open cl binding failed on buffer %s.", "????");
        return false;
    }
    return true;
}

// Brings everything the run needs up to date, in an order where each step relies on the one
// before: path, timer, context, program, particle count, GL buffers, OpenCL buffers and arguments,
// textures, dataset, time step, fill. ready_to_run is cleared first and set on the last line, so
// any early return means no run and no draw for this update, and the next update starts over.
void c_bdd_opencl_part::prepare_to_run()
{
    ready_to_run = false;
    if (!opencl_ready() || filename.len == 0)
        return;
    range_scope range("bdd_opencl_part::prepare_to_run");
    // Built while the path is still empty and kept afterwards. It comes before the test of
    // _active, so an inactive module also has a path that param_action can open in the editor.
    if (kernel_path.len == 0) {
        o_str name(filename.c_str());
        name.set_ext("cl");
        if (!make_script_filename(kernel_path, name.c_str(), "cl")) {
            kernel_path.clear();
            ::print_error("%s() can't build script filename !", "c_bdd_opencl_part::prepare_to_run");
            return;
        }
    }
    if (!_active)
        return;
    // 2. The step.
    if (timer_delta_restart(step_timer)) {
        ::print_debug("opencl_part restart");
        restart_trig = true;
    }
    // 3. The context.
    if (!context_ready && !init_low())
        return;
    // 4, 5. The program, rebuilt when asked or when the kernel file changed.
    if (point_full_version != alloc_full) {
        // The record version changes both the Particle text and the record size. The program must
        // be rebuilt and the array reallocated together; a zero alloc_count forces the second
        // further down, because the total is then larger.
        reload_trig = true;
        alloc_full = point_full_version;
        alloc_count = 0;
    }
    // The file's time is read (and kept) whenever no reload is asked, so a
    // failed build is tried again only after the file changes; a file that
    // is missing or does not build waits for its stamp to change.
    bool due = reload_trig || !load_tried;
    if (!due)
        due = load_failure.holds() ? load_failure.should_try(kernel_path.c_str())
                                   : c_file::is_time_changed(kernel_path, kernel_time);
    if (due) {
        reload_trig = false;
        release_textures(false);
        if (!check_textures())
            return;
        // Their OpenCL side goes away before the new program is loaded; cl_create below makes it
        // again for the new kernel.
        for (opencl_buffer* b : {&point, &color, &normal, &attrib})
            b->cl_release();
        if (load_program()) {
            // The stamp of the file that was built, against which later updates detect an edit.
            // After a failure load_failure keeps its own record and is asked instead.
            kernel_time = c_file::get_mdate(kernel_path.c_str());
            load_failure.reset();
        } else {
            load_failure.failed(kernel_path.c_str());
        }
    } else if (!check_textures()) {
        // The slots are worked out on each update, also without a reload, because a bind can
        // change and the automatic switch alternates.
        return;
    }
    if (!kernel_ready)
        return;
    // 6.1 The kernel.
    if (!cl->kernel_select(kernel_name))
        return;
    // 6.2, 6.3 The particle count.
    if (point_nb < point_nb_used)
        point_nb = point_nb_used;
    // Each dataset has its own point_nb records, one set after the other: 32768 points and 3
    // datasets give 98304.
    const UINT32 total = static_cast<UINT32>(point_nb) * static_cast<UINT32>(dataset_nb < 1 ? 1 : dataset_nb);
    if (total != alloc_count) {
        // Growth allocates whatever the option says, as the records must fit. Shrinking allocates
        // only with point_nb_alloc_when_changed; otherwise going from 32768 to 16384 points keeps
        // the larger array and just makes per_dataset 16384.
        if (point_nb_alloc_when_changed || alloc_count < total) {
            if (!alloc_particle(total))
                return;
        }
        per_dataset = static_cast<UINT32>(point_nb);
        datasets = static_cast<UINT32>(dataset_nb < 1 ? 1 : dataset_nb);
    }
    // 6.4 The vertex buffers.
    const INT32 vertices = static_cast<INT32>(2 * alloc_count);
    // Room for two vertices per particle, so a kernel can write line segments; with points the
    // draw uses one each. A stream whose flag in qvk is 0 gets a count of 0. Any failure leaves
    // the update without a run.
    if (point.set_count(vertices) != 0 || color.set_count(qvk.color != 0 ? vertices : 0) != 0 ||
        normal.set_count(qvk.normal != 0 ? vertices : 0) != 0 ||
        attrib.set_count(qvk.attrib != 0 ? vertices : 0) != 0)
        return;
    // 6.6 Their OpenCL side and kernel arguments, then the textures.
    bool all = point.cl_create() == 0;
    if (!all && !use_gl_interop)
        print_error("Open cl buffer binding failed on %s.", "cl_particle position");
    // cl_create stands before "&& all" so that it is called for each buffer even when an earlier
    // one has failed.
    for (opencl_buffer* b : {&color, &normal, &attrib})
        all = b->cl_create() == 0 && all;
    if (!all)
        return;
    if (!textures_defined)
        define_buffer_texture();
    if (!textures_defined)
        return;
    // 6.7 The dataset buffer.
    if (!define_buffer())
        return;
    // 6.8 dt.
    qvk.dt = real_time ? static_cast<FLOAT32>(std::min<FLOAT64>(time_interval_max, step_timer.delta)) : time_internal;
    // 6.9 The fill.
    if (init.nb_u != grid_width)
        restart_trig = true;
    if (restart_trig) {
        init_particle();
        // init_particle clears the trigger when it succeeds. Still set, it means there is no
        // device buffer, so the run is given up and the fill is tried again at the next update.
        if (restart_trig)
            return;
        run_count = 0;
    }
    // 6.10
    if (dataset_restart_trig) {
        // A negative dt tells the kernel to restart its dataset: 0.02 arrives as -0.02. The
        // trigger is cleared here and dt is computed afresh at the next preparation, so the sign
        // lasts for one update, though each of its wux_loop_nb runs sees it.
        qvk.dt = -qvk.dt;
        dataset_restart_trig = false;
    }
    ready_to_run = true;
}

// ------------------------------------------------------------ runs

void c_bdd_opencl_part::update_kernels(INT32 dataset_number)
{
    if (!opencl_ready() || particles_cl() == nullptr || cl == nullptr)
        return;
    range_scope range("bdd_opencl_part::update_kernels");
    // Argument 0 is set again only after the buffer or the kernel has changed. The flag stays up
    // on failure, so the next call tries again.
    if (arg0_to_set) {
        if (cl->kernel_current() == nullptr || !cl->kernel_set_arg(0, particles_cl, "clMemParticlesIn")) {
            print_error("Open cl arg binding failed on particles");
            return;
        }
        arg0_to_set = false;
    }
    // update_kernels_post acts on these two flags: run_pending means that a run hasn't been waited
    // for, gl_acquired that the GL objects have to be given back.
    run_pending = false;
    gl_acquired = false;
    // The mouse in the current viewport.
    INT32 mx = 0, my = 0, wh = 0, vp[4] = {0, 0, 0, 0};
    if (bdd_edit_service.mouse && bdd_edit_service.mouse(&mx, &my, &wh) && bdd_edit_service.viewport &&
        bdd_edit_service.viewport(vp)) {
        // Mouse position as a fraction of the viewport, with y turned to grow upwards. With a
        // viewport of x 100, y 50, 800 by 600, in a window 700 high, a mouse at (500, 350) gives
        // 400 / 800 = 0.5 and (700 - 350 - 50) / 600 = 0.5. Offset then scale are applied: -0.5
        // and 2 would make it 0. An empty viewport gives 0 before the offset.
        const FLOAT32 qx = vp[2] > 0 ? static_cast<FLOAT32>(mx - vp[0]) / static_cast<FLOAT32>(vp[2]) : 0.f;
        const FLOAT32 qy = vp[3] > 0 ? static_cast<FLOAT32>(wh - my - vp[1]) / static_cast<FLOAT32>(vp[3]) : 0.f;
        qvk.mouse_pos[0] = (qx + mouse_offset[0]) * mouse_scale[0];
        qvk.mouse_pos[1] = (qy + mouse_offset[1]) * mouse_scale[1];
    }
    // The rows accept 0, which isn't a valid group size, and they may have been edited since
    // load_program lowered them, so the limits are applied again before each run.
    for (INT32& b : block_size) {
        if (b == 0)
            b = 1;
        if (b > cl->work_group_size)
            b = cl->work_group_size;
    }
    // First record and number of records. With 32768 per dataset and 20000 used, dataset 2 covers
    // records 32768 to 52767. For all datasets the count is per_dataset x datasets, so the unused
    // records take part as well.
    UINT32 offset = 0, count = 0;
    if (dataset_number < 1) {
        count = per_dataset * datasets;
    } else {
        offset = per_dataset * static_cast<UINT32>(dataset_number - 1);
        count = static_cast<UINT32>(point_nb_used);
    }
    // dataset_id may exceed dataset_nb. With two datasets of 32768, number 3 starts at 65536, the
    // end of the allocation, and the count becomes 0: nothing runs, but the steps around the loop
    // still take place.
    if (offset + count > alloc_count)
        count = offset < alloc_count ? alloc_count - offset : 0;
    qvk.i_offset = offset;
    // GL must be done with the shared buffers and textures before OpenCL takes them; finishing
    // here ensures it. Turning the option off leaves that order to the driver.
    if (do_gol_finish && GOL::finish_allow)
        GOL::finish();
    if (do_gol_flush) {
        if (GOL::flush_allow)
            GOL::flush();
        if (GOL::finish_force && GOL::finish_allow)
            GOL::finish();
    }
    // Arguments 5, 6 and the images.
    if (!cl->kernel_set_arg(5, qvk, "qvk")) {
        print_error("OpenCL arg binding failed on _kernel_param qvk");
        return;
    }
    // Number of the first image argument: 6 without a dataset, 7 with one. Two textures are thus
    // arguments 6 and 7 or 7 and 8, and the user's kernel must be declared to match float_by_set.
    INT32 next = 6;
    if (qvk.float_by_set != 0) {
        if (float_pass_by_address) {
            cl::Event written;
            // The write is waited for before the buffer is handed to the kernel, so the run sees
            // this update's values. A failure returns before the GL objects are acquired, which
            // leaves nothing to give back.
            if (dataset_cl() == nullptr || !cl->buffer_write(dataset_cl, DATASET_NB * sizeof(FLOAT32), dataset, &written) ||
                !wait_event(written, UPDATE_KERNELS, "Event::wait() failed. (event[1])") ||
                !cl->kernel_set_arg(6, dataset_cl, "pds")) {
                print_error("OpenCL arg binding failed on dataset_float");
                return;
            }
        } else {
            // A struct around the array lets the whole block go by value with its full size; the
            // bare pointer member would pass only an address.
            struct dataset_param {
                FLOAT32 v[DATASET_NB];
            } ds;
            std::memcpy(ds.v, dataset, sizeof ds.v);
            if (!cl->kernel_set_arg(6, ds, "ds")) {
                print_error("OpenCL arg binding failed on dataset_param, try to float_by_set to 0");
                return;
            }
        }
        next = 7;
    }
    for (INT32 k = 0; k < used_slot_nb; ++k) {
        const texture_slot& s = slots[slot_of_used[k]];
        // Slots with the same bind have one image, held by the first of them. The others pass that
        // image under their own argument number, so the kernel still gets one argument per used
        // slot.
        const cl::Image2D& image = s.shared_with >= 0 ? slots[s.shared_with].image : s.image;
        char name[] = "img_";
        // Replaces the underscore, the last character before the terminator: k = 0 gives "img1", k
        // = 7 gives "img8".
        name[sizeof name - 2] = static_cast<char>('1' + k);
        if (image() == nullptr || !cl->kernel_set_arg(next + k, image, name)) {
            print_error("Open cl binding failed on buffer src_texture %d.", k + 1);
            return;
        }
    }
    // The list is made again for each run, because images and buffers can have been replaced since
    // the last one. A shared image is entered once, through the slot that holds it.
    gl_objects.clear();
    for (opencl_buffer* b : {&point, &color, &normal, &attrib})
        if (b->cl_memory() != nullptr && gl_objects.size() < GL_OBJECT_NB)
            gl_objects.push_back(b->cl_memory);
    if (use_gl_interop)
        for (INT32 k = 0; k < used_slot_nb; ++k) {
            const texture_slot& s = slots[slot_of_used[k]];
            if (s.shared_with < 0 && s.image() != nullptr && gl_objects.size() < GL_OBJECT_NB)
                gl_objects.push_back(s.image);
        }
    // Does nothing with GL sharing. Without it, the images get the current pixels of their
    // textures here, before the first run.
    copy_textures_in();
    if (do_acquire_release && use_gl_interop) {
        gl_acquired = true;
        cl::Event acquired;
        if (!cl->gl_objects_acquire(&gl_objects, &acquired))
            return;
        if (wait_post_acquire) {
            range_scope wait("wait_acquire");
            // The objects count as acquired even though the wait failed, so update_kernels_post is
            // called to give them back before leaving.
            if (!wait_event(acquired, UPDATE_KERNELS, "Event::wait() failed after gl_objects_acquire()")) {
                update_kernels_post();
                return;
            }
        }
    }
    bool stopped = false;
    // Each pass runs the kernel again on the records left by the one before, with the same
    // arguments and dt, so 4 passes advance the simulation four steps per update. 0 runs nothing.
    for (INT32 i = 0; i < wux_loop_nb; ++i) {
        run_event = cl::Event();
        if (cl->kernel_current() == nullptr || cl->queue() == nullptr) {
            stopped = true;
            break;
        }
        if (count == 0)
            break;
        if (!cl->kernel_run(cl::NDRange(offset), cl::NDRange(count), cl::NDRange(static_cast<size_t>(block_size[0])),
                            &run_event)) {
            stopped = true;
            break;
        }
        ++run_count;
        run_pending = true;
        // Without this wait run_pending stays true and run_event holds the latest run, which
        // update_kernels_post waits for before the objects go back to GL.
        if (wait_post_run) {
            range_scope wait("wait_run");
            if (!wait_event(run_event, UPDATE_KERNELS, "Event::wait() failed after kernel_run().")) {
                update_kernels_post();
                return;
            }
            run_pending = false;
        }
    }
    if (stopped) {
        range_scope wait("wait_run failed");
        wait_event(run_event, UPDATE_KERNELS, "Event::wait() failed after kernel_run().");
        run_pending = false;
    }
    update_kernels_post();
}

// Ends what update_kernels started, also after a failed wait. The order matters: the run must be
// over before the GL objects are released, and before results are copied to GL through the host.
// Both flags are cleared on the way, so nothing is waited for or released twice.
void c_bdd_opencl_part::update_kernels_post()
{
    range_scope range("bdd_opencl_part::update_kernels_post");
    if (run_pending) {
        range_scope wait("wait_run_post");
        wait_event(run_event, UPDATE_KERNELS_POST, "Event::wait() failed after kernel_run().");
        run_pending = false;
    }
    if (gl_acquired) {
        cl::Event released;
        if (cl->gl_objects_release(&gl_objects, &released) && wait_post_release) {
            range_scope wait("wait_release");
            wait_event(released, UPDATE_KERNELS_POST, "Event::wait() failed.");
        }
        gl_acquired = false;
    }
    // Without sharing, the kernel wrote into plain OpenCL buffers and images. This is where their
    // contents reach the GL buffers and textures that the draw uses.
    if (!use_gl_interop) {
        // The host copies into GL.
        for (opencl_buffer* b : {&point, &color, &normal, &attrib})
            if (b->cl_plain() != nullptr)
                b->copy_to_gl();
        copy_textures_out();
    }
    if (do_cl_finish)
        cl->finish();
}

// ------------------------------------------------------------ draw

void c_bdd_opencl_part::update()
{
    prepare_to_run();
    if (ready_to_run)
        update_kernels(dataset_id);
}

void c_bdd_opencl_part::draw()
{
    draw_dataset(dataset_id);
}

// Draws what the last run wrote, straight from the vertex buffers, with the fixed-function arrays
// and an optional shader attribute. It needs ready_to_run from the same update's preparation;
// otherwise the buffers may not match the counts.
void c_bdd_opencl_part::draw_dataset(INT32 dataset_number)
{
    if (!ready_to_run || !opencl_ready())
        return;
    range_scope range("bdd_opencl_part::draw_dataset");
    const bool lines = qvk.line != 0;
    // Below 1: every dataset.
    GLint first = 0;
    GLsizei count = static_cast<GLsizei>(per_dataset * datasets);
    // Same split as in update_kernels. With 32768 per dataset and 20000 used, dataset 2 starts at
    // vertex 32768 with 20000 vertices; in line mode both are doubled, to 65536 and 40000, as each
    // particle has two vertices.
    if (dataset_number >= 1) {
        first = static_cast<GLint>(per_dataset * static_cast<UINT32>(dataset_number - 1));
        count = point_nb_used;
    }
    if (lines) {
        first *= 2;
        count *= 2;
    }
    // Number of vertices the position buffer really holds. The range is cut to it, and a start
    // beyond the end gives 0 and no draw, so the dataset number can't make GL read past the
    // buffer.
    const GLsizei vertex_cap = static_cast<GLsizei>(point.gl_size / gol_buffer::ELEMENT_SIZE);
    if (first + count > vertex_cap)
        count = first < vertex_cap ? vertex_cap - first : 0;
    if (count <= 0)
        return;
    const bool use_color = qvk.color != 0, use_normal = qvk.normal != 0;
    INT32 attrib_location = -1;
    if (use_color) {
        color.bind();
        qgl::glColorPointer(4, GL_FLOAT, 0, nullptr);
    }
    if (use_normal) {
        normal.bind();
        // The kernel writes normals as float4, hence a step of 16 bytes, of which GL reads the
        // first three floats.
        qgl::glNormalPointer(GL_FLOAT, 16, nullptr);
    }
    if (qvk.attrib != 0 && shading_current != nullptr && shading_current->render_program != nullptr) {
        // The location is negative when the render program has no active "qvk_attrib"; the stream
        // is then left out of the draw.
        attrib_location = shading_current->render_program->attrib_location("qvk_attrib");
        if (attrib_location >= 0) {
            attrib.bind();
            qgl::glVertexAttribPointer(static_cast<GLuint>(attrib_location), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
    }
    // Bound after the other streams because glVertexPointer below takes the buffer that is bound
    // at that moment.
    point.bind();
    if (point.gl_name == 0)
        ::print_error("GOL did not generates a buffer, Should not happen: GOL not reliable from here");
    if (use_color)
        qgl::glEnableClientState(GL_COLOR_ARRAY);
    else
        qgl::glDisableClientState(GL_COLOR_ARRAY);
    GOL::client_state(GL_NORMAL_ARRAY, use_normal);
    GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
    if (attrib_location >= 0)
        qgl::glEnableVertexAttribArray(static_cast<GLuint>(attrib_location));
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    qgl::glVertexPointer(4, GL_FLOAT, 0, nullptr);
    // The array pointers have already recorded their buffers, so unbinding doesn't affect the draw
    // and keeps later client-memory pointers from being read as buffer offsets.
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Draws the grid as one strip between each pair of neighbouring rows. For a width of 3 the
    // indices are 0 3 1 4 2 5, and the base vertex moves them down by 3 for each strip. 32768
    // points at width 256 make 128 rows and 127 strips; points that don't fill a row are left out.
    if (init.grid_2d && draw_quads && grid_width > 1) {
        const INT32 rows = point_nb_used / grid_width;
        std::vector<UINT32> strip(static_cast<size_t>(2 * grid_width));
        const UINT32 mode = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_TRIANGLE_STRIP;
        for (INT32 c = 0; c < grid_width; ++c) {
            strip[static_cast<size_t>(2 * c)] = static_cast<UINT32>(c);
            strip[static_cast<size_t>(2 * c + 1)] = static_cast<UINT32>(c + grid_width);
        }
        for (INT32 k = 0; k + 1 < rows; ++k)
            qgl::glDrawElementsBaseVertex(mode, 2 * grid_width, GL_UNSIGNED_INT, strip.data(), first + k * grid_width);
    } else {
        qgl::glDrawArrays(lines ? GL_LINES : GL_POINTS, first, count);
    }
    if (attrib_location >= 0)
        qgl::glDisableVertexAttribArray(static_cast<GLuint>(attrib_location));
    GOL::client_state(GL_NORMAL_ARRAY, false);
    if (use_color)
        qgl::glDisableClientState(GL_COLOR_ARRAY);
}

// ------------------------------------------------------------ texture slots

bool c_bdd_opencl_part::check_textures()
{
    // Lists the used slots and decides whether the images must be made again. Slots are packed:
    // with slots 0 and 3 in use, slot_of_used is {0, 3}, and slot_bind and slot_usage are indexed
    // by that rank, not by slot. Nothing is created here; clearing textures_defined makes
    // prepare_to_run call define_buffer_texture.
    used_slot_nb = 0;
    INT32 used = 0;
    for (INT32 k = 0; k < TEXTURE_NB; ++k) {
        // For the first two slots the switch follows the parity of run_count, off when even and on
        // when odd, so that the two textures can swap roles between updates. It must be set before
        // texture_row_of_slot is asked. An even number of runs per update leaves the parity, and
        // so the roles, unchanged.
        if (k < 2 && texture_bind_switch_auto)
            texture_bind_switch = (run_count & 1) != 0;
        const texture_rows& r = texture_row[texture_row_of_slot(k)];
        if (!r.use)
            continue;
        INT32 bind = r.bind;
        if (bdd_img_bank != nullptr && bind < 0)
            bind = bdd_img_bank->get_index_valid(bind);
        slot_bind[used] = bind;
        slot_usage[used] = r.usage;
        slot_of_used[used] = k;
        texture_slot& s = slots[k];
        s.shared_with = -1;
        // Looks for an earlier used slot with the same bind. If slots 0 and 2 both have bind 5,
        // slot 2 gets shared_with = 0 and no image of its own; the usage of slot 0 then applies to
        // both.
        for (INT32 j = 0; j < used; ++j)
            if (slot_bind[j] == bind) {
                s.shared_with = slot_of_used[j];
                break;
            }
        if (s.shared_with < 0) {
            if (bdd_img_bank != nullptr)
                bdd_img_bank->load_data_and_move_to_gpu(bind);
            const c_tex_info_2d* info = c_tex2d_base::table ? c_tex2d_base::get(bind) : nullptr;
            if (info == nullptr || info->width == 0 || info->height == 0) {
                print_error("%s() No Texture %d", "c_bdd_opencl_part::check_textures", bind);
                // A texture without data stops the whole update: the count is cleared and
                // prepare_to_run leaves before any kernel work.
                used_slot_nb = 0;
                return false;
            }
            // Compares with what the existing image was made for. Another texture or another
            // access needs a new image, and one change makes all of them be defined again.
            if (bind != s.bind_made || r.usage != s.usage_made)
                textures_defined = false;
        }
        ++used;
    }
    used_slot_nb = used;
    if (used != used_slot_nb_defined)
        textures_defined = false;
    return true;
}

// Creates one OpenCL image per distinct bank texture in use and registers this module as a user of
// each. A failure leaves textures_defined false, so prepare_to_run gives up this update and the
// next one tries again.
void c_bdd_opencl_part::define_buffer_texture()
{
    if (verbose)
        ::print_debug("%s()", "c_bdd_opencl_part::define_buffer_texture");
    gl_objects.clear();
    // Set before the loop, as release_texture leaves it alone when this module is the requester;
    // only a failure below clears it.
    textures_defined = true;
    for (INT32 u = 0; u < used_slot_nb; ++u) {
        texture_slot& s = slots[slot_of_used[u]];
        if (s.shared_with >= 0)
            continue;
        const INT32 bind = slot_bind[u], usage = slot_usage[u];
        s.image = cl::Image2D();
        c_tex_info_2d* info = c_tex2d_base::get(bind);
        // Every user of the bank texture lets it go (this module included).
        std::vector<c_obj_ui*> users;
        // The users are copied to a list first, because release_texture can change the map that is
        // being walked.
        for (const auto& entry : info->users)
            users.push_back(entry.first);
        // Other OpenCL modules drop their image of this texture and clear their textures_defined,
        // so they make a new one at their next update.
        for (c_obj_ui* user : users)
            user->release_texture(this, bind);
        if (bdd_img_bank != nullptr)
            bdd_img_bank->load_data_and_move_to_gpu(bind);
        const cl_mem_flags flags = usage == USAGE_READ    ? CL_MEM_READ_ONLY
                                   : usage == USAGE_WRITE ? CL_MEM_WRITE_ONLY
                                                          : CL_MEM_READ_WRITE;
        // A record without a GL name gets one, bound once so that the
        // texture exists for the image made of it.
        if (info->name == 0) {
            GLuint name = 0;
            qgl::glGenTextures(1, &name);
            info->set_name_gl(name);
            qgl::glBindTexture(GL_TEXTURE_2D, info->name);
        }
        // With GL_NEAREST, sampling a reduced texture reads level 0, the level that
        // copy_textures_out writes. A mipmap filter would show smaller levels that the kernel
        // hasn't updated.
        if (info->name != 0 && usage != USAGE_READ) {
            qgl::glBindTexture(GL_TEXTURE_2D, info->name);
            qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        if (use_gl_interop) {
            s.image = cl->image_2d_gl_create(flags, info->name);
        } else {
            // No sharing: an image of the texture's size, filled and read
            // back through the host around the runs.
            cl_int error = CL_SUCCESS;
            s.image = cl::Image2D(cl->context, flags, cl::ImageFormat(CL_RGBA, CL_UNORM_INT8),
                                  static_cast<size_t>(info->width), static_cast<size_t>(info->height), 0, nullptr,
                                  &error);
            if (error != CL_SUCCESS) {
                QVK_OPENCL::print_cl_error("QVK_OPENCL::c_opencl::image_2d_gl_create", "cl::Image2DGL failed", error);
                s.image = cl::Image2D();
            }
        }
        if (s.image() == nullptr) {
            print_error("%s() binding failed on object texture %d at bind %d",
                        "c_bdd_opencl_part::define_buffer_texture", slot_of_used[u] + 1, bind);
            used_slot_nb = 0;
            textures_defined = false;
            break;
        }
        // The size is kept for the host copies, which must use that of the image even if the
        // bank's record changes later.
        s.width = info->width;
        s.height = info->height;
        // Being a user is what makes another module's define_buffer_texture reach this one through
        // release_texture.
        info->add_user(this);
        s.bind_made = bind;
        s.usage_made = usage;
    }
    if (textures_defined)
        used_slot_nb_defined = used_slot_nb;
    if (bdd_img_bank != nullptr)
        bdd_img_bank->bind_tex(-1);
}

// Without GL sharing, reads each texture into host memory and writes it to its image. Slots that
// share an image are done once, and images the kernel only writes are skipped since their old
// contents can't be read by it.
void c_bdd_opencl_part::copy_textures_in()
{
    if (use_gl_interop)
        return;
    std::vector<unsigned char> pixels;
    for (INT32 u = 0; u < used_slot_nb; ++u) {
        texture_slot& s = slots[slot_of_used[u]];
        if (s.shared_with >= 0 || s.image() == nullptr || s.usage_made == USAGE_WRITE)
            continue;
        const c_tex_info_2d* info = c_tex2d_base::get(s.bind_made);
        // Four bytes per pixel, matching the CL_RGBA, CL_UNORM_INT8 image: 256 by 128 takes 131072
        // bytes.
        pixels.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4);
        qgl::glBindTexture(GL_TEXTURE_2D, info->name);
        qgl::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        cl::array<size_t, 3> origin = {0, 0, 0};
        cl::array<size_t, 3> region = {static_cast<size_t>(s.width), static_cast<size_t>(s.height), 1};
        // The write blocks (CL_TRUE), so the pixel vector can be reused for the next slot at once.
        // Row and slice pitches of 0 mean tightly packed rows.
        const cl_int error = cl->queue.enqueueWriteImage(s.image, CL_TRUE, origin, region, 0, 0, pixels.data());
        if (error != CL_SUCCESS)
            QVK_OPENCL::print_cl_error("c_bdd_opencl_part::update_kernels", "image write", error);
    }
}

// The way back, called from update_kernels_post once the run has been waited for. Images the
// kernel only reads are unchanged and skipped. If a read fails, the texture keeps its previous
// pixels and the other slots still go on.
void c_bdd_opencl_part::copy_textures_out()
{
    std::vector<unsigned char> pixels;
    for (INT32 u = 0; u < used_slot_nb; ++u) {
        texture_slot& s = slots[slot_of_used[u]];
        if (s.shared_with >= 0 || s.image() == nullptr || s.usage_made == USAGE_READ)
            continue;
        const c_tex_info_2d* info = c_tex2d_base::get(s.bind_made);
        pixels.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4);
        cl::array<size_t, 3> origin = {0, 0, 0};
        cl::array<size_t, 3> region = {static_cast<size_t>(s.width), static_cast<size_t>(s.height), 1};
        const cl_int error = cl->queue.enqueueReadImage(s.image, CL_TRUE, origin, region, 0, 0, pixels.data());
        if (error != CL_SUCCESS) {
            QVK_OPENCL::print_cl_error("c_bdd_opencl_part::update_kernels_post", "image read", error);
            continue;
        }
        qgl::glBindTexture(GL_TEXTURE_2D, info->name);
        qgl::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
}

// Drops the images of all slots and this module's registration with the bank textures. With
// forget, at the end of the context, the user entry is erased; without it, before a program
// reload, one use is taken off if there is any. The next check and definition make the images
// again.
void c_bdd_opencl_part::release_textures(bool forget)
{
    if (verbose)
        ::print_debug("%s()", "c_bdd_opencl_part::release_textures");
    gl_objects.clear();
    for (texture_slot& s : slots) {
        // The bank is told before bind_made is reset, because that number is how the texture's
        // record is found.
        if (s.image() != nullptr && s.shared_with < 0 && s.bind_made >= 0 && c_tex2d_base::table != nullptr) {
            c_tex_info_2d* info = c_tex2d_base::get(s.bind_made);
            if (forget)
                info->erase_user(this);
            else if (info->get_user_count(this) > 0)
                info->remove_user(this);
        }
        s.image = cl::Image2D();
        s.bind_made = s.usage_made = -1;
    }
    textures_defined = false;
}

// Called when some user wants this bank texture to itself, this module included. The image is
// dropped here and made again later by define_buffer_texture.
void c_bdd_opencl_part::release_texture(c_obj_ui* requester, INT32 bind)
{
    if (verbose)
        ::print_debug("%s()", "c_bdd_opencl_part::release_texture");
    if (bind < 0) {
        ::print_error("%s() called with an invalid bind %d", "c_bdd_opencl_part::release_texture", bind);
        return;
    }
    // The list holds references of its own to the images, which would keep the released one alive.
    // update_kernels fills it again before it is next used.
    gl_objects.clear();
    for (texture_slot& s : slots) {
        if (s.bind_made != bind || s.shared_with >= 0)
            continue;
        s.image = cl::Image2D();
        s.bind_made = s.usage_made = -1;
        if (c_tex2d_base::table != nullptr) {
            c_tex_info_2d* info = c_tex2d_base::get(bind);
            if (info->get_user_count(this) > 0)
                info->remove_user(this);
        }
    }
    // A request from elsewhere asks for new images at the next update. The module's own request
    // comes from the middle of define_buffer_texture, which is about to make the image, so
    // clearing the flag there would make that call look failed.
    if (requester != this)
        textures_defined = false;
}

// ------------------------------------------------------------ comments, events

void c_bdd_opencl_part::param_update_flags()
{
    if (_params.data == nullptr)
        return;
    const INT32* rows = group_rows();
    // A group that wasn't found has row -1, and the parameter array may be shorter than the table;
    // in both cases the comment is dropped.
    auto comment = [&](INT32 row, const o_str& text) {
        if (row >= 0 && row < _params.nb)
            _params.get_param(row)->set_comment(text.c_str());
    };
    o_str text;
    static const struct {
        particle_placer placer;
        INT32 row;
        C_PCHAR word;
    } tags[] = {{PLACER_POS, ROW_PLACER, "pos "},
                {PLACER_POS_B, ROW_PLACER_B, "pos_b "},
                {PLACER_POS_C, ROW_PLACER_C, "pos_c "},
                {PLACER_VEL, ROW_PLACER_VEL, "vel "},
                {PLACER_ACCEL, ROW_PLACER_ACCEL, "accel "}};
    // The comment of the init group names the placers that aren't at the origin, so positions and
    // velocity in use give "pos vel ". Each placer's own group shows the name of its placer.
    for (const auto& t : tags) {
        if (placers[t.placer].type != PLACER_ORIGIN)
            text.add(t.word);
        o_str name;
        placers[t.placer].get_name(name);
        comment(rows[t.row], name);
    }
    comment(rows[ROW_INIT], text);
    o_str slots_text;
    static const char* const usage_tags[] = {"_R", "_W", "_RW"};
    for (INT32 k = 0; k < TEXTURE_NB; ++k) {
        const texture_rows& r = texture_row[texture_row_of_slot(k)];
        if (!r.use)
            continue;
        // One piece per used slot, such as "3_R 5_RW ". The bind is the row's own value, so a slot
        // on the current texture shows -1. A usage outside 0 to 2 is shown as "_R".
        slots_text.add_int(r.bind);
        slots_text.add(usage_tags[r.usage >= 0 && r.usage <= 2 ? r.usage : 0]);
        slots_text.add(" ");
    }
    comment(rows[ROW_TEXTURE], slots_text);
}

bool c_bdd_opencl_part::param_action(c_param* param, INT32 code)
{
    // Recognises the "filename" row by its type and its default of 98, the value given in
    // OCL_ROWS; a change there has to be made here too. The action then opens the kernel file in
    // the editor, and counts as handled even when there is no path or no editor. Everything else
    // goes to the base class.
    if ((code == 11 || code == 16) && param != nullptr && param->data != nullptr &&
        (param->data->type & PARAM_TYPE_MASK) == param_type::File_name && param->data->def == 98) {
        if (kernel_path.len > 0 && shading_file_edit != nullptr)
            shading_file_edit(kernel_path.c_str());
        return true;
    }
    return c_bdd::param_action(param, code);
}
