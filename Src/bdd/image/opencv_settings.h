#pragma once
// The image library's settings (kept with the image master that binds them)
// and the library's start and per-frame follow-up of them: error lines into
// the log, the OpenCL device choice, the optimised code, OpenCL use and the
// CUDA device. View thread only, except the error callback, which runs on
// whatever thread the library reports from and only prints.
#include "image/opencv_settings.h"

// The OpenCL runtime's first start on a thread of its own, so that
// opencv_init finds it done: called once the window's context is made (the
// GL driver's compiler libraries, the OpenCL runtime's too, are loaded and no
// longer being looked up), before opencv_init,
// from one thread at a time. Only the first call starts it.
void opencv_opencl_warm_up_begin();

// Whether the warm-up's thread is still at work: a process copied by fork
// meanwhile would hold the runtime half-made, its locks taken. Any thread.
bool opencv_opencl_warm_up_running();

// Once, at the end of the global render nodes' creation: waits for the
// warm-up above when it was begun, then the error redirection, the OpenCL
// device variable (OPENCV_OPENCL_DEVICE, set from opencv_opencl_device_wanted,
// removed when that is empty), the versions, a first opencv_update,
// opencv_opencl_can and the information texts.
void opencv_init();
// Once a frame at the frame start: applies opencv_use_ipp, OpenCL use
// (opencv_opencl_can and opencv_opencl_allow), the CUDA device, and prints
// the information texts when opencv_print_info_trig is on (then off).
void opencv_update();
// The four version lines, the CUDA section and the OpenCL section.
void opencv_print_info();
// The CUDA section: counts the devices (none unless opencv_start_with_cuda),
// prints them and selects the device.
void opencv_cuda_start();
// The OpenCL section: the default OpenCL device or why there is none.
void opencv_opencl_info();
// The library version this program is written for, as its lines name it.
const char* opencv_build_version_text();
// The library's build information text.
const char* opencv_build_info_text();
// The error callback handed to the library: two error lines; 0.
int opencv_error_callback(int status, const char* function, const char* message, const char* file, int line,
                          void* user_data);
