// The capture base: neutral defaults of every operation, the open wrapper,
// the capture print and the trace switch. View thread, but for the frame
// hand-over of the stream part.
#include "capture/capture.h"

#include <cstdarg>

#include "base/print.h"
#include "capture/capture_report.h"

c_capture::c_capture() : c_image_flux(nullptr, true) {}

c_capture::~c_capture()
{
    b_open = false;
}

void c_capture::stop()
{
    b_running = false;
}

void c_capture::set_preview(bool) {}
void c_capture::dlg_source() {}
void c_capture::dlg_format() {}
void c_capture::dlg_display() {}

INT32 c_capture::get_device_nb()
{
    return 0;
}

INT32 c_capture::get_flux_bind(INT32)
{
    return 0;
}

bool c_capture::get_flux_cpu(INT32)
{
    return true;
}

bool c_capture::get_flux_gpu(INT32)
{
    return true;
}

INT32 c_capture::get_flux_nb()
{
    return flux_nb;
}

c_image_flux* c_capture::get_flux(INT32)
{
    return nullptr;
}

void c_capture::set_size(INT32 x, INT32 y)
{
    size_x = x;
    size_y = y;
}

void c_capture::set_force_default(bool force)
{
    b_force_default = force;
}

void c_capture::set_frame_rate_force(bool force)
{
    b_frame_rate_force = force;
}

bool c_capture::set_crossbar(INT32)
{
    return true;
}

o_str& c_capture::get_crossbar_name()
{
    return crossbar_name;
}

void c_capture::add_text(const o_str& more)
{
    if (more.len > 0)
        text.add(more.c_str());
}

void c_capture::set_number(FLOAT32 value)
{
    number = value;
}

bool c_capture::avi_start()
{
    return false;
}

void c_capture::avi_stop() {}

bool c_capture::avi_open(const o_str&, FLOAT32)
{
    return false;
}

void c_capture::avi_close() {}

FLOAT32 c_capture::get_avi_size_kib()
{
    return avi_size_kib;
}

INT32 c_capture::get_avi_frame_nb()
{
    return avi_frame_nb;
}

bool c_capture::open(c_capture* capture, INT32 device_index, FLOAT32 frame_rate, const o_str* device_id)
{
    if (capture == nullptr) {
        print_null_pointer("c_capture::open");
        return false;
    }
    return capture->open_specific(device_index, frame_rate, device_id) == 0;
}

void print_capture(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v("# CAPTURE ", format, args);
    va_end(args);
}

void capture_verbose_toggle()
{
    capture_verbose = !capture_verbose;
    print_switch_bool("Capture Verbose", capture_verbose);
}

void capture_verbose_set(bool on)
{
    if (capture_verbose == on)
        return;
    capture_verbose = on;
    print_switch_bool("Capture Verbose", capture_verbose);
}
