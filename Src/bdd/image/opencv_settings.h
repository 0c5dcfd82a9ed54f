#pragma once
// Settings of the image library's start (the starting preferences): the
// OpenCL device it is asked to use (empty: its own choice) and its CUDA path.
#include "base/o_str.h"

extern o_str opencv_opencl_device_wanted;
extern bool opencv_start_with_cuda;
