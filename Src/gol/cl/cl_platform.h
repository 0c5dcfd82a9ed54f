#pragma once
// OpenCL: the process-wide platform list and the c_opencl handle, which
// holds one context (optionally sharing objects with the current GL
// context), the devices of that context, one chosen device with its command
// queue, one program and its kernels.
//
// QVK_OPENCL::c_opencl::init lists the platforms once per run (when the
// starting preference opencl_allow is on); instances are then set up on a
// platform and device and used by one thread, the view thread. Nothing is
// thrown: every OpenCL failure is printed as "%s() %s : %s" (function, short
// text, cl_error_name of the code) and reported by the result.
//
// The working operations (programs, kernels, memory, GL objects) are
// defined in gol/cl/cl_program.cpp; gol/cl/cl_program.h adds the run binding and
// the kernel argument setters.

// The C++ wrapper is used at OpenCL 1.2, with the 1.1 calls that the GL
// texture sharing needs, and without exceptions.
#ifndef CL_HPP_TARGET_OPENCL_VERSION
#define CL_HPP_TARGET_OPENCL_VERSION 120
#endif
#ifndef CL_HPP_MINIMUM_OPENCL_VERSION
#define CL_HPP_MINIMUM_OPENCL_VERSION 120
#endif
#ifndef CL_USE_DEPRECATED_OPENCL_1_1_APIS
#define CL_USE_DEPRECATED_OPENCL_1_1_APIS
#endif
#include <CL/opencl.hpp>

#include <map>
#include <memory>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"

// The name of an OpenCL error code ("CL_INVALID_VALUE"). Codes -1 to -12
// and -30 to -64 have their standard names; any other code gives
// "unknown error code : <code>", formatted into one process-wide buffer that
// the next unknown code overwrites.
C_PCHAR cl_error_name(cl_int code);
// "CL_DEVICE_TYPE_DEFAULT", "CL_DEVICE_TYPE_CPU", "CL_DEVICE_TYPE_GPU",
// "CL_DEVICE_TYPE_ACCELERATOR", "CL_DEVICE_TYPE_ALL" (all bits), else
// "TYPE_MIXED".
C_PCHAR cl_device_type_name(cl_device_type type);

namespace QVK_OPENCL {

// Capacity of the platform and device lists.
constexpr INT32 CL_LIST_NB_MAX = 10;

// Process-wide state, filled by c_opencl::init and kept for the run.
extern std::vector<cl::Platform> platform_list;   // at most 10
extern bool initialised;                          // init succeeded
extern bool opencl_available;                     // a platform was found
extern INT32 platform_nvidia_first;               // first platform with a device of vendor "nvidia" (any case), -1
extern INT32 platform_gpu_first;                  // platform of the first device of type exactly GPU, -1
extern INT32 platform_gpu_second;                 // platform of the second such device, -1

// Notes one device of the platform report in the three preference indices.
void platform_prefs_note(INT32 platform_index, cl_device_type type, C_PCHAR vendor);
// The platform that setup uses for `index` among `count` platforms: a valid
// index unchanged, else the first NVIDIA platform, the second GPU platform,
// the first GPU platform or platform 0, with its "forcing to" line.
INT32 platform_choose(INT32 index, INT32 count);

// Information prints: "# OPENCL : " (level 0), "# OPENCL :    " (1),
// "# OPENCL :\t" (2), "# OPENCL :\t    " (3), then the message.
void print_0(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_1(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_2(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_3(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// The failure line "%s() %s : %s" with cl_error_name of the code.
void print_cl_error(C_PCHAR function_name, C_PCHAR text, cl_int code);

// What kernel_get hands back (gol/cl/cl_program.h).
struct cl_run;

class c_opencl {
public:
    c_opencl();
    ~c_opencl();
    c_opencl(const c_opencl&) = delete;
    c_opencl& operator=(const c_opencl&) = delete;

    // Lists the platforms, once per run (a failed listing is tried again at
    // the next call).
    static void init();

    // Creates context, device list and queue on the platform `platform_index`
    // (below 0 or past the last: chosen, see platform_choose), for the device
    // type code (1 CPU, 2 GPU, 3 accelerator, else default) and the device
    // `device_index` of the context; with `gl_sharing` the context shares
    // with the calling thread's current GL context and the type is GPU.
    // Ready tells whether it succeeded.
    void setup(INT32 platform_index, INT32 device_type_code, INT32 device_index, bool gl_sharing);
    // Finishes the queue and releases kernels, program, queue and context.
    void release_all();

    // --- programs, kernels, memory (gol/cl/cl_program.cpp)

    // Builds the program from the prefix source, the include files
    // "<kernel folder>/OpenCl/include_01.cl" to "include_09.cl" that exist,
    // and the file's text. Returns built.
    bool program_load(const o_str& file_name, const o_str& prefix_source);
    // Builds the program from the texts, in order, for every device of the
    // context. Returns built.
    bool program_build_from_source(const std::vector<o_str>& sources);
    // Creates the kernel of the name object's text (replacing the one the
    // map holds for that object) and makes it current.
    bool kernel_load(const o_str& name);
    // Makes the kernel of the name object current, loading it when needed.
    bool kernel_select(const o_str& name);
    // The kernel of the name object (loaded when needed), made current, with
    // the queue and the ranges; null when there is no such kernel.
    std::unique_ptr<cl_run> kernel_get(const o_str& name, const cl::NDRange& global, const cl::NDRange& local);
    // Enqueues the current kernel; ranges with no dimension are not passed.
    bool kernel_run(const cl::NDRange& offset, const cl::NDRange& global, const cl::NDRange& local,
                    cl::Event* event);
    // Sets one argument of the current kernel (gol/cl/cl_program.h); `name`
    // names the argument in the failure message. False at once, without a
    // line, while no kernel is loaded.
    template <class T>
    bool kernel_set_arg(INT32 index, const T& value, C_PCHAR name = nullptr);

    // Memory objects, owned by the caller; a null object on failure.
    cl::Buffer buffer_create(cl_mem_flags flags, size_t size, void* host_pointer);
    cl::BufferGL buffer_gl_create(UINT32 gl_buffer);
    cl::Image2DGL image_2d_gl_create(cl_mem_flags flags, UINT32 gl_texture);
    // Blocking transfers at offset 0.
    bool buffer_read(const cl::Buffer& buffer, size_t size, void* destination, cl::Event* event);
    bool buffer_write(const cl::Buffer& buffer, size_t size, const void* source, cl::Event* event);
    // Hands GL-shared objects to OpenCL and back (null list: no object).
    bool gl_objects_acquire(const std::vector<cl::Memory>* objects, cl::Event* event);
    bool gl_objects_release(const std::vector<cl::Memory>* objects, cl::Event* event);
    // Waits until the queue has run everything.
    void finish();

    // --- state

    o_str platform_name;
    o_str device_name;
    o_str device_version;
    o_str driver_version;
    o_str device_vendor;
    o_str device_extensions;
    bool ready = false;               // set up completely: a queue exists
    bool device_shares_gl = false;    // the device lists "cl_khr_gl_sharing"
    bool context_shares_gl = false;   // the context was made with the GL sharing properties
    cl::Context context;
    std::vector<cl::Device> devices;  // the devices of the context, at most 10
    cl::Device device;                // the chosen device
    cl::CommandQueue queue;
    cl::Program program;
    // Kernels by the identity of the caller's name object, not its text.
    std::map<const o_str*, cl::Kernel> kernels;
    cl::Kernel kernel_current;
    bool built = false;
    INT32 work_group_size = 256;      // of the kernel last loaded

private:
    // Reports a failed kernel argument (gol/cl/cl_program.cpp).
    static void kernel_set_arg_failed(INT32 index, cl_int code, C_PCHAR name);
};

}  // namespace QVK_OPENCL
