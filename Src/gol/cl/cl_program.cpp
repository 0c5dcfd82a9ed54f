// The working side of c_opencl: program loading and building, kernels,
// buffers, GL objects and queue waits, and the run binding of kernel_get.
// View thread only, like every c_opencl.
#include "gol/cl/cl_program.h"

#include <GL/gl.h>

#include <string>

#include "base/print.h"
#include "base/spy.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/o_str_file.h"

namespace QVK_OPENCL {

namespace {

// Colour of the profiling ranges of the queue operations.
constexpr UINT32 CL_RANGE_COLOR = 0xFF00A0FF;

// Number of shared include files read before a program's own source.
constexpr int INCLUDE_NB = 9;

// A profiling range open for the life of the object.
struct cl_range {
    // The constructor opens a profiling range and the destructor closes it, so each early return
    // of a method that declares a cl_range still closes what it opened. Pushes and pops have to
    // stay balanced.
    explicit cl_range(C_PCHAR name) { PUSH_RANGE_DIRECT(name, CL_RANGE_COLOR); }
    ~cl_range() { POP_RANGE_DIRECT(); }
    // A copy would run the destructor a second time and close a range that it never opened.
    cl_range(const cl_range&) = delete;
    cl_range& operator=(const cl_range&) = delete;
};

}  // namespace

// Gathers the sources in compile order: the prefix, the include files found, then the program's
// own text. The program's own file is read first, so an unreadable one returns false before the
// program now held is touched.
bool c_opencl::program_load(const o_str& file_name, const o_str& prefix_source)
{
    if (context() == nullptr)
        return false;
    o_str main_text;
    if (file_read_text(main_text, file_name.c_str()) != 0) {
        print_error("OpenCL : could not read \"%s\"", file_name.c_str());
        return false;
    }
    print_0("loading %s", file_name.c_str());

    std::vector<o_str> sources;
    sources.push_back(prefix_source);
    // The index is added to a path that already ends in 0, so i = 3 gives "/OpenCl/include_03.cl".
    // The pattern holds for one digit only, which INCLUDE_NB = 9 respects.
    for (int i = 1; i <= INCLUDE_NB; i++) {
        o_str path(&dir_kernel);
        path.add("/OpenCl/include_0");
        path.add_int(i);
        path.add(".cl");
        // Include files are optional: a number with no file is skipped, as is one that can't be
        // read, and the numbering may have gaps. Definitions in a lower number come before those
        // in a higher one.
        if (!c_file::is_exist(path.c_str()))
            continue;
        o_str text;
        if (file_read_text(text, path.c_str()) == 0)
            sources.push_back(text);
    }
    // The program's own source always goes to the compiler, after the
    // prefix and every include file.
    sources.push_back(main_text);
    return program_build_from_source(sources);
}

// Replaces the program in two steps, creation from the sources and then the build for the devices.
// The result is the built flag, which stays false when either step fails.
bool c_opencl::program_build_from_source(const std::vector<o_str>& sources)
{
    cl::Program::Sources texts;
    texts.reserve(sources.size());
    // Each text goes with its length, and a length below zero becomes 0, since a cast to size_t
    // would turn it into a huge number.
    for (const o_str& source : sources)
        texts.emplace_back(source.c_str(), (size_t)(source.len > 0 ? source.len : 0));

    // The previous program goes, and with it what built said of it.
    program = cl::Program();
    built = false;

    cl_int error = CL_SUCCESS;
    program = cl::Program(context, texts, &error);
    if (error != CL_SUCCESS) {
        // An empty program makes the test at the top of kernel_load refuse at once, with no call
        // to OpenCL.
        program = cl::Program();
        print_cl_error("QVK_OPENCL::c_opencl::program_build_from_source", "OpenCL Program : error creating program",
                       error);
        return false;
    }
    print_0("creating program");
    built = false;

    // A failed build keeps the program object, because its log is read from it. kernel_load then
    // gets past its null test, and it is the kernel creation that fails and is reported.
    error = program.build(devices);
    if (error == CL_SUCCESS) {
        built = true;
        print_0("Program built");
    } else {
        std::string log;
        // Only the first device's log is printed. If it can't be read the text is emptied, and the
        // error line still appears.
        if (!devices.empty() && program.getBuildInfo(devices[0], CL_PROGRAM_BUILD_LOG, &log) != CL_SUCCESS)
            log.clear();
        print_error("OpenCL : Error building program  %s", log.c_str());
    }
    return built;
}

// Creates the kernel from the current program, stores it under its name and makes it current. On
// failure kernel_current is left as it was, so a caller that ignores the result goes on with the
// earlier kernel.
bool c_opencl::kernel_load(const o_str& name)
{
    if (program() == nullptr)
        return false;
    // An earlier kernel of this name is dropped before the new one is made. If creation fails, the
    // entry stays empty and kernel_select tries to load again instead of handing out the old
    // kernel.
    auto found = kernels.find(&name);
    if (found != kernels.end())
        found->second = cl::Kernel();

    cl_int error = CL_SUCCESS;
    cl::Kernel kernel(program, name.c_str(), &error);
    if (error != CL_SUCCESS) {
        print_cl_error("QVK_OPENCL::c_opencl::kernel_load", "OpenCL : error creating kernel", error);
        print_error("OpenCL : error creating kernel %s", name.c_str());
        return false;
    }
    print_0("Kernel %s created", name.c_str());

    size_t size = 0;
    // OpenCL accepts a null device here when the kernel has a single device, which is what the
    // empty cl::Device relies on. A failed query is reported but doesn't fail the load.
    error = kernel.getWorkGroupInfo(devices.empty() ? cl::Device() : devices[0], CL_KERNEL_WORK_GROUP_SIZE, &size);
    if (error != CL_SUCCESS)
        print_cl_error("QVK_OPENCL::c_opencl::kernel_load", "OpenCL : failed getting kernelWorkGroupSize", error);
    else
        work_group_size = (INT32)size;

    kernels[&name] = kernel;
    kernel_current = kernel;
    return true;
}

// Takes the kernel from the map when it has a live entry and creates it otherwise. The null test
// matters because kernel_load can leave an empty entry behind.
bool c_opencl::kernel_select(const o_str& name)
{
    auto found = kernels.find(&name);
    if (found != kernels.end() && found->second() != nullptr) {
        kernel_current = found->second;
        return true;
    }
    return kernel_load(name);
}

// Selecting the kernel also makes it current, so later kernel_set_arg and kernel_run calls act on
// it too. Null is returned when it can't be loaded.
std::unique_ptr<cl_run> c_opencl::kernel_get(const o_str& name, const cl::NDRange& global, const cl::NDRange& local)
{
    if (!kernel_select(name) || kernel_current() == nullptr)
        return nullptr;
    auto run = std::make_unique<cl_run>();
    // Copying a cl::Kernel shares the one OpenCL kernel by reference count. Arguments set through
    // the run are therefore also those of kernel_current, and the other way round.
    run->kernel = kernel_current;
    run->queue = queue;
    run->global = global;
    run->local = local;
    return run;
}

// Enqueues the current kernel with the arguments it holds, so they must be set first. True means
// the run was queued, not that it ended; wait with the event or finish().
bool c_opencl::kernel_run(const cl::NDRange& offset, const cl::NDRange& global, const cl::NDRange& local,
                          cl::Event* event)
{
    if (kernel_current() == nullptr || queue() == nullptr)
        return false;
    cl_range range("kernel_run");
    cl_int error = queue.enqueueNDRangeKernel(kernel_current, offset, global, local, nullptr, event);
    if (error != CL_SUCCESS) {
        print_cl_error("QVK_OPENCL::c_opencl::kernel_run", "cl::Kernel run", error);
        return false;
    }
    return true;
}

// The reporting half of the kernel_set_arg template, which calls it only when OpenCL refuses the
// argument, not when there is no kernel. A null name selects the shorter line.
void c_opencl::kernel_set_arg_failed(INT32 index, cl_int code, C_PCHAR name)
{
    print_cl_error("QVK_OPENCL::c_opencl::kernel_set_arg", "failed", code);
    if (name)
        print_error("\t%s() on arg %d named %s", "QVK_OPENCL::c_opencl::kernel_set_arg", index, name);
    else
        print_error("\t%s() on arg %d", "QVK_OPENCL::c_opencl::kernel_set_arg", index);
}

cl::Buffer c_opencl::buffer_create(cl_mem_flags flags, size_t size, void* host_pointer)
{
    cl_int error = CL_SUCCESS;
    cl::Buffer buffer(context, flags, size, host_pointer, &error);
    if (error != CL_SUCCESS) {
        print_cl_error("QVK_OPENCL::c_opencl::buffer_create", "cl::Buffer failed", error);
        // An empty buffer stands for failure; callers test it with buffer() == nullptr, as
        // opencl_buffer::cl_create does.
        return cl::Buffer();
    }
    return buffer;
}

// Wraps existing GL storage without copying it. The GL buffer must already have its storage, which
// is why opencl_buffer::cl_create calls define first. Without a sharing context the result is
// empty and nothing is printed.
cl::BufferGL c_opencl::buffer_gl_create(UINT32 gl_buffer)
{
    if (!context_shares_gl)
        return cl::BufferGL();
    cl_int error = CL_SUCCESS;
    // CL_MEM_WRITE_ONLY: kernels may write this buffer but not read it.
    cl::BufferGL buffer(context, CL_MEM_WRITE_ONLY, gl_buffer, &error);
    if (error != CL_SUCCESS) {
        print_cl_error("QVK_OPENCL::c_opencl::buffer_gl_create", "cl::Buffer failed", error);
        return cl::BufferGL();
    }
    return buffer;
}

cl::Image2DGL c_opencl::image_2d_gl_create(cl_mem_flags flags, UINT32 gl_texture)
{
    if (!context_shares_gl)
        return cl::Image2DGL();
    cl_int error = CL_SUCCESS;
    // Wraps mipmap level 0 of a 2D texture; other levels and targets are not reachable through
    // this method.
    cl::Image2DGL image(context, flags, GL_TEXTURE_2D, 0, gl_texture, &error);
    if (error != CL_SUCCESS) {
        print_cl_error("QVK_OPENCL::c_opencl::image_2d_gl_create", "cl::Image2DGL failed", error);
        return cl::Image2DGL();
    }
    return image;
}

bool c_opencl::buffer_read(const cl::Buffer& buffer, size_t size, void* destination, cl::Event* event)
{
    if (queue() == nullptr)
        return false;
    cl_range range("buffer_read");
    // CL_TRUE makes the read blocking: when the call succeeds, the destination is filled and can
    // be used at once. The read starts at offset 0, and the destination must have room for size
    // bytes.
    cl_int error = queue.enqueueReadBuffer(buffer, CL_TRUE, 0, size, destination, nullptr, event);
    if (error != CL_SUCCESS) {
        print_cl_error("QVK_OPENCL::c_opencl::buffer_read", "cl::Buffer read enqueue", error);
        return false;
    }
    return true;
}

bool c_opencl::buffer_write(const cl::Buffer& buffer, size_t size, const void* source, cl::Event* event)
{
    if (queue() == nullptr)
        return false;
    cl_range range("buffer_write");
    // The write is blocking too, so the source may be changed or freed as soon as the call
    // returns.
    cl_int error = queue.enqueueWriteBuffer(buffer, CL_TRUE, 0, size, source, nullptr, event);
    if (error != CL_SUCCESS) {
        print_cl_error("QVK_OPENCL::c_opencl::buffer_write", "cl::Buffer write enqueue", error);
        return false;
    }
    return true;
}

// Kernels may use memory objects shared with GL only between this call and gl_objects_release.
// GL's pending work on them must be complete before the acquire.
bool c_opencl::gl_objects_acquire(const std::vector<cl::Memory>* objects, cl::Event* event)
{
    if (queue() == nullptr)
        return false;
    cl_range range("gl_objects_acquire");
    cl_int error = queue.enqueueAcquireGLObjects(objects, nullptr, event);
    if (error != CL_SUCCESS) {
        print_cl_error("QVK_OPENCL::c_opencl::gl_objects_acquire", "enqueueAcquireGLObjects", error);
        return false;
    }
    return true;
}

bool c_opencl::gl_objects_release(const std::vector<cl::Memory>* objects, cl::Event* event)
{
    if (queue() == nullptr)
        return false;
    cl_range range("gl_objects_release");
    // Hands the objects back to GL. This only queues the release, so finish() or the event is what
    // tells that the kernels are done with them.
    cl_int error = queue.enqueueReleaseGLObjects(objects, nullptr, event);
    if (error != CL_SUCCESS) {
        print_cl_error("QVK_OPENCL::c_opencl::gl_objects_release", "enqueueReleaseGLObjects", error);
        return false;
    }
    return true;
}

// Blocks until all commands queued so far have completed. A failure is printed but not returned.
void c_opencl::finish()
{
    if (queue() == nullptr)
        return;
    cl_range range("finish");
    cl_int error = queue.finish();
    if (error != CL_SUCCESS)
        print_cl_error("QVK_OPENCL::c_opencl::finish", "cl::queue finish failed", error);
}

}  // namespace QVK_OPENCL
