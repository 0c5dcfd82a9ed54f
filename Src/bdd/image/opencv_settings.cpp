// The image library's start settings.
#include "bdd/image/opencv_settings.h"

o_str opencv_opencl_device_wanted;
bool opencv_start_with_cuda = false;
