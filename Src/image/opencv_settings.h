#pragma once
// Settings of the image library's start (the starting preferences): the
// OpenCL device it is asked to use (empty: its own choice) and its CUDA path.
#include "base/o_str.h"

extern o_str opencv_opencl_device_wanted;
extern bool opencv_start_with_cuda;

// Settings of the image library bound by the image master (group
// "OpenCV..."): versions and capabilities filled in by the library's start,
// what is allowed and wanted, and what is in use. Each starts at its initial
// value; read without a lock.
#include "base/types.h"

extern INT32 opencv_version_major;
extern INT32 opencv_version_minor;
extern INT32 opencv_version_revision;
extern bool opencv_print_info_trig;
extern bool opencv_use_ipp;
extern bool opencv_opencl_can;
extern bool opencv_opencl_allow;
extern bool opencv_opencl_use;
extern INT32 opencv_cuda_device_nb;
extern INT32 opencv_cuda_device_asked;
extern INT32 opencv_cuda_device_used;
extern bool opencv_cuda_allow;
extern bool opencv_cuda_use;
extern bool opencv_opengl_can_forced;
extern bool opencv_opengl_allow;
extern bool opencv_opengl_use;
