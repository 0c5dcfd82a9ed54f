// gol_buffer, a growable GL array buffer with an optional CPU copy, and
// opencl_buffer, the same storage as an OpenCL memory object bound to a
// kernel argument. View thread only, with the GL context current.
#include "gol/cl/cl_shared.h"

#include <climits>

#include "base/mem.h"
#include "base/print.h"
#include "gol/cl/cl_program.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_start.h"

// ---------------------------------------------------------------- gol_buffer

gol_buffer::gol_buffer(C_PCHAR name_) : name(name_) {}

// Runs after the opencl_buffer destructor has released the OpenCL objects, so the GL name goes
// after the objects that wrap it.
gol_buffer::~gol_buffer()
{
    GOL::delete_buffer(&gl_name);
    mem::free_aligned(data, "gol_buffer::~gol_buffer");
    data = nullptr;
}

INT32 gol_buffer::set_count(INT32 n)
{
    // The product is taken in 64 bits so that resize can refuse it: n = 200000000 gives 3200000000
    // bytes, above INT_MAX. A count of 0 gives 64 * 16 = 1024 bytes.
    INT64 bytes = n >= 1 ? (INT64)n * ELEMENT_SIZE : (INT64)DEFAULT_COUNT * ELEMENT_SIZE;
    return resize(bytes);
}

INT32 gol_buffer::set_size(INT32 bytes)
{
    return resize(bytes >= 1 ? (INT64)bytes : (INT64)DEFAULT_COUNT * ELEMENT_SIZE);
}

// Only records the new size and grows the CPU copy; the GL storage waits for the next define. With
// a capacity of 1024, asking for 512 sets size to 512 and leaves capacity at 1024.
INT32 gol_buffer::resize(INT64 bytes)
{
    // The sizes are 32-bit, as GL and the callers take them.
    if (bytes > INT_MAX) {
        print_error("%s() %lld bytes is too much for buffer %s", "gol_buffer::set_count", (long long)bytes,
                    name.c_str());
        return 256;
    }
    if (bytes > capacity) {
        // The call is virtual: in an opencl_buffer it also releases the memory objects made for
        // the old storage.
        invalidate();
        if (!gpu_only) {
            void* grown = mem::realloc_aligned(data, (UINT64)bytes, 0, "REALLOC_ALIGNED");
            if (grown == nullptr) {
                // The old copy stays, with the capacity it has.
                size = 0;
                print_error("can't alloc %d bytes for buffer %s", (int)bytes, name.c_str());
                return 256;
            }
            data = grown;
        }
        capacity = (INT32)bytes;
    } else {
        // A nonzero gl_size equals size, so a repeated request for the size already given costs
        // nothing and keeps the OpenCL objects.
        if (bytes == gl_size)
            return 0;
        invalidate();
    }
    size = (INT32)bytes;
    return 0;
}

void gol_buffer::define()
{
    // The size alone decides. New bytes in the CPU copy are not sent at an unchanged size unless
    // invalidate is called first.
    if (size == gl_size)
        return;
    if (gl_name == 0)
        GOL::gen_buffer(&gl_name);
    qgl::glBindBuffer(GL_ARRAY_BUFFER, gl_name);
    qgl::glBufferData(GL_ARRAY_BUFFER, size, gpu_only ? nullptr : data, GL_DYNAMIC_DRAW);
    gl_size = size;
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void gol_buffer::invalidate()
{
    gl_size = 0;
}

INT32 gol_buffer::cl_create()
{
    gol_buffer::define();
    return 0;
}

// Unlike define, this gives no storage and leaves the buffer bound.
void gol_buffer::bind()
{
    if (gl_name == 0)
        GOL::gen_buffer(&gl_name);
    qgl::glBindBuffer(GL_ARRAY_BUFFER, gl_name);
}

// ---------------------------------------------------------------- opencl_buffer

opencl_buffer::opencl_buffer(C_PCHAR name_) : gol_buffer(name_) {}

opencl_buffer::~opencl_buffer()
{
    cl_release();
}

INT32 opencl_buffer::cl_release()
{
    if (cl_memory() != nullptr) {
        // The kernel argument still names the released object, so the next cl_create has to set it
        // again even if arg_index is unchanged.
        arg_bound = -1;
        cl_memory = cl::BufferGL();
    }
    if (cl_plain() != nullptr) {
        arg_bound = -1;
        cl_plain = cl::Buffer();
        plain_size = 0;
    }
    return 0;
}

cl::Memory opencl_buffer::memory() const
{
    if (cl_memory() != nullptr)
        return cl_memory;
    if (cl_plain() != nullptr)
        return cl_plain;
    return cl::Memory();
}

INT32 opencl_buffer::copy_to_gl()
{
    // plain_size is 0 after a release, so a buffer that was resized but not yet created again is
    // refused here.
    if (cl_plain() == nullptr || opencl == nullptr || plain_size <= 0 || gl_name == 0)
        return -1;
    staging.resize((size_t)plain_size);
    if (!opencl->buffer_read(cl_plain, (size_t)plain_size, staging.data(), nullptr))
        return -1;
    qgl::glBindBuffer(GL_ARRAY_BUFFER, gl_name);
    qgl::glBufferSubData(GL_ARRAY_BUFFER, 0, plain_size, staging.data());
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    return 0;
}

// The wrapper has to go before define gives new storage, since an OpenCL object made from a GL
// buffer doesn't survive a new glBufferData on it.
void opencl_buffer::invalidate()
{
    cl_release();
    gl_size = 0;
}

void opencl_buffer::set_opencl(QVK_OPENCL::c_opencl* opencl_)
{
    // The memory objects belong to the previous handle's context and can't be used with another.
    cl_release();
    opencl = opencl_;
}

INT32 opencl_buffer::cl_create()
{
    gol_buffer::define();
    const bool plain = host_copy && opencl != nullptr && !opencl->context_shares_gl;
    if (plain) {
        // The plain buffer is made again only when its size differs; otherwise it is kept with its
        // content.
        if (cl_plain() == nullptr || plain_size != size) {
            cl_release();
            cl_plain = opencl->buffer_create(CL_MEM_READ_WRITE, (size_t)size, nullptr);
            if (cl_plain() == nullptr)
                return -1;
            plain_size = size;
        }
    } else if (cl_memory() == nullptr) {
        // buffer_gl_create makes nothing unless the context shares with GL,
        // and prints its own failure.
        if (opencl != nullptr && opencl->context_shares_gl)
            cl_memory = opencl->buffer_gl_create(gl_name);
        if (cl_memory() == nullptr) {
            print_error("can't create a %s openCL buffer from the openGL ref %d", name.c_str(), (int)gl_name);
            return -1;
        }
    }
    // Argument 0 can't be bound this way, and an index already bound is skipped. This test doesn't
    // see a change of kernel, so arg_reset must be called after one.
    if (arg_index <= 0 || arg_index == arg_bound)
        return 0;
    if (opencl == nullptr || opencl->kernel_current() == nullptr)
        return -1;
    const char* const shown = arg_name.len > 0 ? arg_name.c_str() : name.c_str();
    const bool set = plain ? opencl->kernel_set_arg(arg_index, cl_plain, shown)
                           : opencl->kernel_set_arg(arg_index, cl_memory, shown);
    if (!set)
        return -1;
    // Recorded only on success, so a failed binding is tried again by the next cl_create, with the
    // memory object already made.
    arg_bound = arg_index;
    return 0;
}
