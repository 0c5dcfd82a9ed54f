// c_capture_duo3d (capture_duo3d.h): the enumeration, open, frames,
// settings, stop and close. The view thread, but process_frame on DUOLib's
// thread.
#include "capture/capture_duo3d.h"

#include "base/print.h"
#include "capture/duo3d_ui.h"
#include "video/stream/image_flux_buffer.h"

duo3d_state g_duo3d;

namespace {
c_dll_duo3d& duolib = dll_duo3d;
}

INT32 duo3d_binning(INT32 width, INT32 height)
{
    INT32 binning = width <= 376 ? 1 : 0;
    if (height <= 120)
        binning += 8;
    else if (height <= 240)
        binning += 4;
    return binning;
}

void duo3d_frame_callback(const duo3d_frame* frame, void* context)
{
    if (context == nullptr || frame == nullptr)
        return;
    c_capture_duo3d* capture = static_cast<c_capture_duo3d*>(context);
    std::lock_guard<std::recursive_mutex> guard(capture->lock);
    capture->process_frame(*frame);
}

c_capture_duo3d::c_capture_duo3d()
{
    b_stream_mode = true;
    flux_nb = 2;
    _threaded = true;
}

c_capture_duo3d::~c_capture_duo3d()
{
    close_specific();
    // A device opened by an open whose resolution was refused.
    if (b_device_open)
        close_device();
    delete right;
    delete depth;
}

INT32 c_capture_duo3d::do_enum()
{
    if (!g_duo3d.loaded)
        g_duo3d.loaded = duolib.load();
    if (!g_duo3d.loaded)
        return 0;
    g_duo3d.camera_nb = 0;
    if (g_duo3d.print_versions) {
        C_PCHAR version = duolib.GetLibVersion();
        print_capture("DUOLib Version : %.64s", version ? version : "");
        g_duo3d.print_versions = false;
    }
    duo3d_handle probe = nullptr;
    if (duolib.OpenDUO(&probe)) {
        duolib.CloseDUO(probe);
        g_duo3d.camera_nb = 1;
    } else {
        print_error("c_capture_duo3d, no Duo3d camera");
    }
    return g_duo3d.camera_nb;
}

INT32 c_capture_duo3d::open_device()
{
    if (!duolib.OpenDUO(&duo)) {
        print_error("Could not open Duo3d camera");
        return -1;
    }
    if (ui) {
        o_str* texts[] = {&ui->camera_name, &ui->camera_serial, &ui->camera_firmware_version,
                          &ui->camera_firmware_build};
        for (int i = 0; i < 4; i++) {
            char text[260] = {};
            duolib.__DUOParamGet__(duo, 2 + i, text);
            text[sizeof(text) - 1] = 0;
            texts[i]->set(text);
        }
    }
    print_capture("Duo3d Camera opened");
    b_device_open = true;
    return 0;
}

void c_capture_duo3d::close_device()
{
    if (duolib.CloseDUO(duo)) {
        b_device_open = false;
        duo = nullptr;
        print_good_news("Duo3d camera closed");
    } else {
        print_error("Could not closed Duo3d in %s()", "c_capture_duo3d::close_device");
    }
}

INT32 c_capture_duo3d::open_specific(INT32, FLOAT32 frame_rate, const o_str*)
{
    if (!g_duo3d.loaded || !duolib.linked || ui == nullptr)
        return -1;
    if (!b_device_open && open_device() != 0)
        return -1;
    if (!b_open) {
        const INT32 width = ui->size_x, height = ui->size_y;
        duo3d_resolution resolution{};
        if (duolib.EnumerateResolutions(&resolution, 1, width, height, duo3d_binning(width, height), frame_rate) ==
            0) {
            print_error("Resolution not found");
            return -1;
        }
        duolib.__DUOParamSet__(duo, 6, &resolution);
        unsigned int w = 0, h = 0;
        duolib.__DUOParamGet__(duo, 7, &w, &h);
        frame_width = INT32(w);
        frame_height = INT32(h);
        set_frame_format(frame_width, frame_height, 0);
        if (right == nullptr)
            right = new c_image_flux(nullptr, true);
        right->set_frame_format(frame_width, frame_height, 0);
        right->_buffer->set_image_nb(frame_width, frame_height, 0, 4);
        right->_take_latest = true;
        b_open = true;
    }
    return b_device_open ? 0 : -1;
}

bool c_capture_duo3d::run(bool)
{
    if (b_device_open && !b_running && duolib.StartDUO(duo, &duo3d_frame_callback, this, true)) {
        print_capture("Duo3d camera running");
        b_running = true;
    }
    return b_running;
}

void c_capture_duo3d::process_frame(const duo3d_frame& frame)
{
    const INT32 w = INT32(frame.width), h = INT32(frame.height);
    if (frame.left) {
        set_frame_format(w, h, 0);
        got_frame(frame.left, "duo3d left frame", 0, false);
    }
    if (right && frame.right) {
        right->set_frame_format(w, h, 0);
        right->got_frame(frame.right, "duo3d right frame", 0, false);
    }
    flux_nb = 2;
    if (ui == nullptr)
        return;
    ui->accelerometer_present = frame.sensors_present != 0;
    if (ui->accelerometer_present) {
        for (int i = 0; i < 3; i++) {
            ui->accelerometer[i] = frame.accelerometer[i];
            ui->gyroscope[i] = frame.gyroscope[i];
            ui->magnetometer[i] = frame.magnetometer[i];
        }
        ui->temperature = frame.temperature;
    }
}

void c_capture_duo3d::update()
{
    if (!b_open || ui == nullptr)
        return;
    if (ui->flip_horizontal != last_flip_horizontal) {
        last_flip_horizontal = ui->flip_horizontal;
        if (!duolib.__DUOParamSet__(duo, 10, ui->flip_horizontal))
            print_error("Error setting Horizontal Flip");
    }
    if (ui->flip_vertical != last_flip_vertical) {
        last_flip_vertical = ui->flip_vertical;
        if (!duolib.__DUOParamSet__(duo, 11, ui->flip_vertical))
            print_error("Error setting Vertical Flip");
    }
    if (ui->gain != last_gain) {
        last_gain = ui->gain;
        if (!duolib.__DUOParamSet__(duo, 9, double(ui->gain) * 100.0))
            print_error("Error setting Gain");
    }
    if (ui->exposure != last_exposure) {
        last_exposure = ui->exposure;
        if (!duolib.__DUOParamSet__(duo, 8, double(ui->exposure) * 100.0, 0))
            print_error("Error setting Exposure");
    }
    if (ui->swap_camera != last_swap) {
        last_swap = ui->swap_camera;
        if (!duolib.__DUOParamSet__(duo, 12, ui->swap_camera))
            print_error("Error Swapping cameras");
    }
    if (ui->led_power != last_led_power) {
        last_led_power = ui->led_power;
        if (!duolib.__DUOParamSet__(duo, 13, double(ui->led_power) * 100.0))
            print_error("Error setting Led Power");
    }
    b_rectified = ui->rectified_images;
    if (right)
        ui->right_image_index = right->_buffer ? right->get_image_index() : -1;
    if (depth)
        ui->depth_image_index = depth->_buffer ? depth->get_image_index() : -1;
}

void c_capture_duo3d::stop()
{
    if (!b_running)
        return;
    duolib.StopDUO(duo);
    b_running = false;
}

void c_capture_duo3d::close_specific()
{
    if (!b_open)
        return;
    print_capture("%s() begin", "c_capture_duo3d::close_specific");
    if (b_running)
        stop();
    if (b_device_open)
        close_device();
    print_capture("%s() done", "c_capture_duo3d::close_specific");
    b_open = false;
}

INT32 c_capture_duo3d::get_device_nb()
{
    return g_duo3d.camera_nb;
}

INT32 c_capture_duo3d::get_flux_bind(INT32 stream)
{
    if (ui == nullptr)
        return stream == 1 || stream == 2 ? -1 : 0;
    if (stream == 1)
        return ui->right_gpu ? ui->right_gpu_bind : -1;
    if (stream == 2)
        return ui->depth_gpu ? ui->depth_gpu_bind : -1;
    return 0;
}

c_image_flux* c_capture_duo3d::get_flux(INT32 stream)
{
    return stream == 1 ? right : stream == 2 ? depth : nullptr;
}
