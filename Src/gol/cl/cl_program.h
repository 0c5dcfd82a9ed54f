#pragma once
// The working side of c_opencl (gol/cl/cl_platform.h): the run binding that
// kernel_get hands back, and the kernel argument setters. The operations
// themselves (program building, kernels, memory, GL objects, queue waits)
// are defined in gol/cl/cl_program.cpp.
#include "gol/cl/cl_platform.h"

namespace QVK_OPENCL {

// A kernel with its queue and ranges, owned by the caller. Calling it with
// arguments sets them as kernel arguments 0, 1, ... and enqueues the kernel
// over the ranges (those with no dimension are not passed); the event of the
// run is returned and `error` holds the status of the call.
struct cl_run {
    cl::Kernel kernel;
    cl::CommandQueue queue;
    cl::NDRange offset;  // the null range
    cl::NDRange global;
    cl::NDRange local;
    cl_int error = CL_SUCCESS;

    template <class... A>
    cl::Event operator()(const A&... args)
    {
        cl::Event event;
        error = set_args(0, args...);
        if (error == CL_SUCCESS)
            error = queue.enqueueNDRangeKernel(kernel, offset, global, local, nullptr, &event);
        return event;
    }

private:
    cl_int set_args(cl_uint) { return CL_SUCCESS; }
    template <class T, class... R>
    cl_int set_args(cl_uint index, const T& first, const R&... rest)
    {
        cl_int error = kernel.setArg(index, first);
        return error != CL_SUCCESS ? error : set_args(index + 1, rest...);
    }
};

template <class T>
bool c_opencl::kernel_set_arg(INT32 index, const T& value, C_PCHAR name)
{
    // No kernel loaded: nothing to set, and nothing failed.
    if (kernel_current() == nullptr)
        return false;
    cl_int error = kernel_current.setArg((cl_uint)index, value);
    if (error == CL_SUCCESS)
        return true;
    kernel_set_arg_failed(index, error, name);
    return false;
}

}  // namespace QVK_OPENCL
