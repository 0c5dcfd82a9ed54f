#pragma once
// GL buffers that OpenCL kernels can write. gol_buffer is a growable
// GL_ARRAY_BUFFER of 16-byte elements, optionally with a CPU copy;
// opencl_buffer wraps the same GL storage as an OpenCL memory object in a
// context that shares with GL (or, asked, stands for it with a plain OpenCL
// buffer copied into GL through the host) and binds it to one argument of
// the OpenCL handle's current kernel. View thread only, with the GL context current.
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "gol/cl/cl_platform.h"

class gol_buffer {
public:
    // Bytes of one element.
    static constexpr INT32 ELEMENT_SIZE = 16;
    // Elements given to a count below 1.
    static constexpr INT32 DEFAULT_COUNT = 64;

    explicit gol_buffer(C_PCHAR name);
    virtual ~gol_buffer();
    gol_buffer(const gol_buffer&) = delete;
    gol_buffer& operator=(const gol_buffer&) = delete;

    // Gives the GL storage when the size changed since it was last given.
    virtual void define();
    // Makes the next define give the storage again.
    virtual void invalidate();
    // define, then 0 (opencl_buffer also wraps the buffer for OpenCL).
    virtual INT32 cl_create();

    // Sizes the buffer for n elements (64 when n is below 1): 0, or 256
    // when the CPU copy can't be had. The CPU copy never shrinks.
    INT32 set_count(INT32 n);
    // The same with the size in bytes.
    INT32 set_size(INT32 bytes);
    // Binds the buffer as GL_ARRAY_BUFFER, making its GL name first.
    void bind();

    UINT32 gl_name = 0;     // 0 until first defined or bound
    o_str name;
    INT32 capacity = 0;     // bytes of the CPU copy
    INT32 gl_size = 0;      // bytes the GL storage was last given; 0: give again
    INT32 size = 0;         // current bytes, a multiple of 16
    void* data = nullptr;   // the CPU copy (cache-line aligned), or null
    bool gpu_only = true;   // no CPU copy; the GL storage is given without content

private:
    INT32 resize(INT64 bytes);
};

class opencl_buffer : public gol_buffer {
public:
    explicit opencl_buffer(C_PCHAR name);
    ~opencl_buffer() override;

    // cl_release, then GL size 0.
    void invalidate() override;
    // Gives the GL storage, wraps it for OpenCL and binds it to the
    // argument index of the current kernel: 0, or -1 on failure.
    INT32 cl_create() override;

    // Releases the OpenCL memory objects; 0.
    INT32 cl_release();
    // With host_copy, after the kernels: the plain buffer read back and
    // written into the GL buffer. 0, or -1 when there is nothing to copy or
    // a transfer failed (reported).
    INT32 copy_to_gl();
    // The memory object the kernel argument holds (shared or plain), or none.
    cl::Memory memory() const;
    // cl_release, then keeps the pointer (not owned).
    void set_opencl(QVK_OPENCL::c_opencl* opencl);
    // The next cl_create sets the argument again.
    void arg_reset() { arg_bound = -1; }

    cl::BufferGL cl_memory;                 // the GL buffer seen from OpenCL, or none
    // When the context does not share with GL: cl_create makes a plain
    // OpenCL buffer of the GL buffer's size (cl_plain) that copy_to_gl
    // copies into the GL buffer through the host.
    bool host_copy = false;
    cl::Buffer cl_plain;
    INT32 plain_size = 0;                   // bytes of cl_plain
    std::vector<unsigned char> staging;     // the host side of copy_to_gl
    INT32 arg_bound = -1;                   // argument last set with this buffer, -1: none
    INT32 arg_index = -1;                   // argument to bind to; 0 and below: never bound
    o_str arg_name;                         // named in a failed binding's report; empty: the GL name
    QVK_OPENCL::c_opencl* opencl = nullptr;
};
