// The image library's start settings and the settings the image master binds.
// Read without a lock; written by the view thread at start.
#include "image/opencv_settings.h"

o_str opencv_opencl_device_wanted;
bool opencv_start_with_cuda = false;

INT32 opencv_version_major = 0;
INT32 opencv_version_minor = 0;
INT32 opencv_version_revision = 0;
bool opencv_print_info_trig = false;
bool opencv_use_ipp = true;
bool opencv_opencl_can = false;
bool opencv_opencl_allow = false;
bool opencv_opencl_use = false;
INT32 opencv_cuda_device_nb = 0;
INT32 opencv_cuda_device_asked = 0;
INT32 opencv_cuda_device_used = 0;
bool opencv_cuda_allow = true;
bool opencv_cuda_use = false;
bool opencv_opengl_can_forced = false;
bool opencv_opengl_allow = false;
bool opencv_opengl_use = false;
