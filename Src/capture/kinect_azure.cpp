// The Azure Kinect family of the Kinect capture: open by index or serial
// number, start and restart of the cameras, colour-camera controls, one
// capture polled per frame into the depth picture and the colour stream,
// and the depth camera's ray table written into the 2D image bank with the
// colour camera's calibration. View thread.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "base/mem.h"
#include "base/print.h"
#include "capture/capture_kinect.h"
#include "capture/kinect_sdk_dll.h"
#include "capture/kinect_ui.h"
#include "image/bind_img.h"
#include "image/convert/img_conv_request.h"
#include "image/img_2d.h"
#include "video/stream/image_flux_buffer.h"

namespace {

// Drives one Azure Kinect device through the functions of the run-time binding. k4_open obtains
// the device handle, k4_run starts the cameras with the asked modes, and k4_update then polls
// captures and passes them to the depth and colour steps. When the asked streams no longer match
// the running ones, k4_update stops the cameras, and k4_run has to start them again before frames
// flow. The settings object holds both the wanted values and "done" copies of what was last sent,
// so the controls go to the device only on a change. k4_stop ends streaming but keeps the handle;
// k4_close gives it up.
void print_kinect_azure(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_kinect_azure(C_PCHAR format, ...) {
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v("# KINECT AZURE ", format, args);
    va_end(args);
}

c_dll_kinect4& lib() { return k4a_binding(); }

// The colour controls printed by k4_print_color_controls, in order.
struct control_name {
    C_PCHAR name;
    k4a_color_control_command_t command;
};
const control_name printed_controls[] = {
    {"EXPOSURE_TIME", 0}, {"BRIGHTNESS", 2},  {"CONTRAST", 3},
    {"SATURATION", 4},    {"SHARPNES", 5},    {"WHITEBALANCE", 6},
    {"BACKLIGHT_COMPENSATION", 7}, {"GAIN", 8}, {"POWERLINE_FREQUENCY", 9},
};

// One plain colour control (manual mode, an int value).
struct int_control {
    k4a_color_control_command_t command;
    INT32 c_kinect_ui::*value;
    INT32 c_kinect_ui::*done;
    C_PCHAR failure;
};

// Returns true only when the device accepted the value. Callers update their "done" copy on true
// alone, so a refused setting is sent again, and its message printed again, at the next k4_update
// that gets as far as the controls.
bool send_control(k4a_device_t device, k4a_color_control_command_t command, k4a_color_control_mode_t mode,
                  INT32 value, C_PCHAR failure) {
    if (lib().k4a_device_set_color_control(device, command, mode, value) != k4a::RESULT_SUCCEEDED) {
        print_kinect_azure("%s", failure);
        return false;
    }
    return true;
}

}  // namespace

// Opens a device by serial number when a non-empty one is wanted, otherwise by index, and returns
// 0 or -1. A serial number can only be read from an open device, so the search opens the devices
// in turn and closes those that do not match.
INT32 c_capture_kinect::k4_open(INT32 index, const o_str* wanted) {
    if (!lib().loaded_flag) {
        print_kinect_azure("No dll loaded");
        return -1;
    }
    const INT32 n = static_cast<INT32>(lib().k4a_device_get_installed_count());
    if (n <= 0) {
        print_kinect_azure("No kinect azure detected");
        return -1;
    }
    const bool by_id = wanted && wanted->len > 0;
    // An index outside the range is clamped, not refused: with 2 devices, 5 opens device 1 and -3
    // opens device 0. A search by serial number covers 0 to n - 1.
    INT32 first = by_id ? 0 : std::min(std::max(index, 0), n - 1);
    const INT32 last = by_id ? n - 1 : first;
    for (INT32 i = first; i <= last; ++i) {
        if (lib().k4a_device_open(static_cast<uint32_t>(i), &k4_device) != k4a::RESULT_SUCCEEDED) {
            print_kinect_azure("Could not open device %d", i);
            if (k4_device)
                lib().k4a_device_close(k4_device);
            k4_device = nullptr;
            continue;
        }
        // The serial number: its size first, then the text. A size of 0
        // reads no text; a second answer longer than the first is refused.
        size_t size = 0;
        // The result is not tested: called without a buffer, the library reports "too small" even
        // when it delivers the size. If it delivers nothing, size keeps its 0 and no text is read.
        lib().k4a_device_get_serialnum(k4_device, nullptr, &size);
        char* serial = nullptr;
        bool read = false;
        // The upper bound keeps an absurd size from being allocated. Such a device counts as
        // having no readable serial number: it can still be opened by index but never matches a
        // wanted one.
        if (size > 0 && size < 4096) {
            serial = static_cast<char*>(mem::malloc(size, "MALLOC"));
            size_t asked = size;
            read = serial && lib().k4a_device_get_serialnum(k4_device, serial, &asked) ==
                                 k4a::BUFFER_RESULT_SUCCEEDED && asked <= size;
            if (read)
                serial[size - 1] = 0;
            else if (serial)
                print_error("Kinect Azure device %d answered a serial number longer than it said", i);
        }
        const C_PCHAR text = read ? serial : "";
        // The whole text must be equal: the lengths are compared first, so a wanted "1234" does
        // not accept "12345".
        const bool match = !by_id || (read && std::strlen(text) == static_cast<size_t>(wanted->len) &&
                                      std::memcmp(text, wanted->c_str(), static_cast<size_t>(wanted->len)) == 0);
        if (!match) {
            print_kinect_azure("Open then close device wrong serial asked : %s", text);
            lib().k4a_device_close(k4_device);
            k4_device = nullptr;
            mem::free(serial, "MALLOC");
            continue;
        }
        print_kinect_azure("Opened device: %s", text);
        device_id.set(text);
        ui->k4_serial.set(text);
        // Makes every "done" copy differ from its wanted value, so the first
        // k4_apply_color_controls sends the settings to the newly opened device. The flags are
        // inverted; the numbers get -42 as a mark for "nothing sent".
        ui->exposure_auto_done = !ui->exposure_auto;
        ui->white_balance_auto_done = !ui->white_balance_auto;
        ui->backlight_compensation_done = !ui->backlight_compensation;
        ui->exposure_ms_done = -42.0f;
        ui->gain_value_done = ui->brightness_value_done = ui->contrast_value_done = ui->saturation_value_done =
            ui->white_balance_value_done = ui->sharpness_value_done = -42;
        // Clears the calibration read-outs of a previous device; k4_update_depth_frame fills them
        // again from the new one.
        for (FLOAT32& v : ui->rgb_camera_rotation)
            v = 0;
        for (FLOAT32& v : ui->rgb_camera_translation)
            v = 0;
        ui->rgb_camera_c_x = ui->rgb_camera_c_y = ui->rgb_camera_f_x = ui->rgb_camera_f_y = 0;
        mem::free(serial, "MALLOC");
        k4_stopped = false;
        return 0;
    }
    return -1;
}

// Builds the configuration from the asked settings and starts the cameras on the device that
// k4_open left in k4_device. On failure it returns -1 without touching b_running or the
// running-stream flags.
INT32 c_capture_kinect::k4_run() {
    k4_config = {};
    k4_config.color_format = k4a::IMAGE_FORMAT_COLOR_BGRA32;
    // 0 is the library's "off" mode, for colour here and for depth below, so a stream that is not
    // asked is not started.
    k4_config.color_resolution = ui->rgb_asked ? ui->rgb_start_k4_asked : 0;
    k4_config.depth_mode = ui->depth_asked ? ui->depth_start_k4_asked : 0;
    k4_config.camera_fps = k4a::FRAMES_PER_SECOND_30;
    // The library does not offer its two largest modes at 30 frames per second, so either one
    // lowers the rate that both cameras share.
    if (k4_config.depth_mode == k4a::DEPTH_MODE_WFOV_UNBINNED) {
        print_kinect_azure("Depth captured asked at 1024x1024: we need to slow down to 15 fps.");
        k4_config.camera_fps = k4a::FRAMES_PER_SECOND_15;
    }
    if (k4_config.color_resolution == k4a::COLOR_RESOLUTION_3072P) {
        print_kinect_azure("Rgb captured asked at 4096x3072: we need to slow down to 15 fps.");
        k4_config.camera_fps = k4a::FRAMES_PER_SECOND_15;
    }
    // Synchronised delivery holds back captures that lack one of the two images. With a single
    // stream asked no capture would ever be complete, so the option counts only when both are on.
    const bool sync = ui->depth_asked && ui->rgb_asked && ui->rgb_sync_with_depth_asked;
    k4_config.synchronized_images_only = sync;
    if (lib().k4a_device_start_cameras(k4_device, &k4_config) != k4a::RESULT_SUCCEEDED) {
        ui->rgb_sync_with_depth_use = false;
        print_kinect_azure("Cameras : could not start ");
        return -1;
    }
    print_kinect_azure("Cameras started");
    b_running = true;
    k4_stopped = false;
    ui->rgb_sync_with_depth_use = sync;
    // Forces the ray table and the calibration read-outs to be made again at the next depth frame,
    // because both depend on the modes just started.
    if (ui->depth_asked)
        deform_bind_done = -42;
    // Records what is now running; k4_update compares these flags with the asked ones to notice a
    // change.
    ui->depth = ui->depth_asked;
    ui->rgb = ui->rgb_asked;
    return 0;
}

// Runs one polling step: first a check for changed streams, then the colour controls, then at most
// one capture.
void c_capture_kinect::k4_update() {
    // The synchronisation setting is compared only while both streams are asked. k4_run forces it
    // off for a single stream, so comparing it then would report a change without end and keep
    // stopping the cameras.
    const bool changed = ui->depth_asked != ui->depth || ui->rgb_asked != ui->rgb ||
                         (ui->depth_asked && ui->rgb_asked &&
                          ui->rgb_sync_with_depth_asked != ui->rgb_sync_with_depth_use);
    if (changed) {
        // Stopped once: while nothing runs there is nothing more to stop.
        if (!k4_stopped)
            k4_stop();
        return;
    }
    if (!b_running)
        return;
    k4_apply_color_controls();
    // A timeout of 0 makes this a poll: with no capture ready it returns at once, and the view is
    // not held up waiting for the camera.
    const k4a_wait_result_t got = lib().k4a_device_get_capture(k4_device, &k4_capture, 0);
    if (got == k4a::WAIT_RESULT_FAILED || got == k4a::WAIT_RESULT_TIMEOUT)
        return;
    if (ui->depth && ui->depth_process)
        k4_update_depth_frame();
    if (ui->rgb && ui->rgb_process)
        k4_update_rgb_frame();
    // The capture must be released even when neither stream is processed, as the library would
    // otherwise keep its memory. The images taken from it hold references of their own, which the
    // two frame steps release.
    if (k4_capture)
        lib().k4a_capture_release(k4_capture);
    k4_capture = nullptr;
}

// Ends streaming but leaves the device open, so k4_run can start it again with other modes. The
// transformation goes too, since it was built from the calibration of the modes that are ending.
void c_capture_kinect::k4_stop() {
    if (!lib().loaded_flag || !k4_device)
        return;
    if (k4_transformation)
        lib().k4a_transformation_destroy(k4_transformation);
    k4_transformation = nullptr;
    lib().k4a_device_stop_cameras(k4_device);
    print_kinect_azure("Cameras stopped");
    k4_stopped = true;
    b_running = false;
}

void c_capture_kinect::k4_close() {
    if (!k4_device)
        return;
    // Without the library the close function can not be called, but the handle is dropped all the
    // same, so that no later step uses it. ui may be null here, hence the tests.
    if (lib().loaded_flag) {
        lib().k4a_device_close(k4_device);
        print_kinect_azure("Closed device serial %s", ui ? ui->k4_serial.c_str() : "");
    }
    k4_device = nullptr;
    if (ui)
        ui->k4_serial.set("");
}

// Sends the settings that differ from their "done" copies. A control with an automatic mode is
// sent when that mode is switched, and by value only while it is manual.
void c_capture_kinect::k4_apply_color_controls() {
    c_kinect_ui& u = *ui;
    // A one-shot request: the flag is cleared after printing, so one click gives one listing.
    if (u.enum_control_trig) {
        k4_print_color_controls();
        u.enum_control_trig = false;
    }
    if (u.exposure_auto != u.exposure_auto_done || (!u.exposure_auto && u.exposure_ms != u.exposure_ms_done)) {
        const bool sent = u.exposure_auto
                              ? send_control(k4_device, 0, k4a::COLOR_CONTROL_MODE_AUTO, 0,
                                             "Could not set device exposure")
                              : send_control(k4_device, 0, k4a::COLOR_CONTROL_MODE_MANUAL,
                                             static_cast<INT32>(u.exposure_ms * 1000.0f),
                                             "Could not set device exposure");
        if (sent) {
            // Both copies are stored in automatic mode too. Going back to manual still sends the
            // value, because the mode itself then differs.
            u.exposure_auto_done = u.exposure_auto;
            u.exposure_ms_done = u.exposure_ms;
        }
    }
    static const int_control before_wb[] = {
        {8, &c_kinect_ui::gain_value, &c_kinect_ui::gain_value_done, "Could not set device color gain"},
        {2, &c_kinect_ui::brightness_value, &c_kinect_ui::brightness_value_done, "Could not set device brightness"},
        {3, &c_kinect_ui::contrast_value, &c_kinect_ui::contrast_value_done, "Could not set device contrast"},
        {4, &c_kinect_ui::saturation_value, &c_kinect_ui::saturation_value_done, "Could not set device saturation"},
    };
    auto apply_int = [&](const int_control& c) {
        if (u.*c.value != u.*c.done &&
            send_control(k4_device, c.command, k4a::COLOR_CONTROL_MODE_MANUAL, u.*c.value, c.failure))
            u.*c.done = u.*c.value;
    };
    for (const int_control& c : before_wb)
        apply_int(c);
    // The device takes white balance in steps of 10, so the value is cut down: 4567 becomes 4560.
    // The "done" copy holds the cut value, so moving from 4560 to 4565 sends nothing.
    const INT32 wb = u.white_balance_value - u.white_balance_value % 10;
    if (u.white_balance_auto != u.white_balance_auto_done || (!u.white_balance_auto && wb != u.white_balance_value_done)) {
        const bool sent = u.white_balance_auto
                              ? send_control(k4_device, 6, k4a::COLOR_CONTROL_MODE_AUTO, 0,
                                             "Could not set device white balance")
                              : send_control(k4_device, 6, k4a::COLOR_CONTROL_MODE_MANUAL, wb,
                                             "Could not set device white balance");
        if (sent) {
            u.white_balance_auto_done = u.white_balance_auto;
            u.white_balance_value_done = wb;
        }
    }
    if (u.backlight_compensation != u.backlight_compensation_done &&
        send_control(k4_device, 7, k4a::COLOR_CONTROL_MODE_MANUAL, u.backlight_compensation ? 1 : 0,
                     "Could not set backlight compensation"))
        u.backlight_compensation_done = u.backlight_compensation;
    apply_int({5, &c_kinect_ui::sharpness_value, &c_kinect_ui::sharpness_value_done, "Could not set device sharpness"});
}

void c_capture_kinect::k4_print_color_controls() {
    for (const control_name& c : printed_controls) {
        // Declared inside the loop so that each control starts from zeros; the results of the
        // queries are not tested, and values from the previous control must not show up under this
        // one's name.
        bool supports_auto = false;
        int32_t min = 0, max = 0, step = 0, def = 0, value = 0;
        k4a_color_control_mode_t mode = 0, def_mode = 0;
        lib().k4a_device_get_color_control_capabilities(k4_device, c.command, &supports_auto, &min, &max, &step,
                                                        &def, &def_mode);
        print_kinect_azure("command %s %s", c.name, supports_auto ? "Auto" : "");
        print_kinect_azure("    in [ %d, %d ] with step %d value default is %d ", min, max, step, def);
        lib().k4a_device_get_color_control(k4_device, c.command, &mode, &value);
        print_kinect_azure("    value is now %d ", value);
    }
}

// Renews the ray table and transformation when the bind index has changed or k4_run has reset it,
// then hands the depth pixels to the stream. A failure in the first part only prints a message,
// and the depth picture is still delivered.
void c_capture_kinect::k4_update_depth_frame() {
    k4a_image_t image = lib().k4a_capture_get_depth_image(k4_capture);
    if (!image)
        return;
    const INT32 w = lib().k4a_image_get_width_pixels(image);
    const INT32 h = lib().k4a_image_get_height_pixels(image);
    set_buffer_format(w, h, ui->depth_pixel_format());
    if (ui->depth_deform_bind != deform_bind_done && w > 0 && h > 0) {
        k4a_calibration_t cal = {};
        if (lib().k4a_device_get_calibration(k4_device, k4_config.depth_mode, k4_config.color_resolution, &cal) !=
            k4a::RESULT_SUCCEEDED) {
            print_kinect_azure("Failed to get calibration");
        } else {
            const k4a_calibration_camera_t& colour = cal.color_camera_calibration;
            // Copies the colour camera's pose and lens values into the settings object. The first
            // four intrinsic parameters are the centre x and y, then the focal lengths x and y.
            for (INT32 i = 0; i < 9; ++i)
                ui->rgb_camera_rotation[i] = colour.extrinsics.rotation[i];
            for (INT32 i = 0; i < 3; ++i)
                ui->rgb_camera_translation[i] = colour.extrinsics.translation[i];
            ui->rgb_camera_c_x = colour.intrinsics.parameters[0];
            ui->rgb_camera_c_y = colour.intrinsics.parameters[1];
            ui->rgb_camera_f_x = colour.intrinsics.parameters[2];
            ui->rgb_camera_f_y = colour.intrinsics.parameters[3];
            k4a_image_t table = nullptr;
            // Each pixel holds two 32-bit floats, 8 bytes, so a row of 640 pixels takes 5120
            // bytes.
            if (lib().k4a_image_create(k4a::IMAGE_FORMAT_CUSTOM, w, h, w * 8, &table) != k4a::RESULT_SUCCEEDED ||
                !table) {
                print_kinect_azure("Failed to create image for depth deformation");
            } else {
                c_bind_img<c_img_2d>* bank = bind_img_global.bank_2d;
                // An index outside the bank gives no slot. The table is then not uploaded and
                // deform_bind_done stays as it was, so the next depth frame tries again.
                c_img_2d* slot = bank && bank->is_index_valid(ui->depth_deform_bind) ? bank->get_img(ui->depth_deform_bind)
                                                                                   : nullptr;
                FLOAT32* rays = reinterpret_cast<FLOAT32*>(lib().k4a_image_get_buffer(table));
                if (slot && rays) {
                    // The table covers the depth image; the calibration's own
                    // resolution never takes it past that.
                    for (INT32 y = 0; y < h; ++y) {
                        for (INT32 x = 0; x < w; ++x) {
                            k4a_float2_t p;
                            p.xy.x = static_cast<float>(x);
                            p.xy.y = static_cast<float>(y);
                            k4a_float3_t ray = {};
                            int valid = 0;
                            // Asked at depth 1, the point's x and y are the slopes of the pixel's
                            // ray. Multiplying them by a measured depth gives the position: slope
                            // 0.5 at 1000 mm lies 500 mm to the side.
                            lib().k4a_calibration_2d_to_3d(&cal, &p, 1.0f, k4a::CALIBRATION_TYPE_DEPTH,
                                                           k4a::CALIBRATION_TYPE_DEPTH, &ray, &valid);
                            // Two floats per pixel, row by row: at width 640, pixel x = 3, y = 2
                            // starts at float (2 * 640 + 3) * 2 = 2566.
                            FLOAT32* out = rays + (static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 2;
                            if (valid) {
                                out[0] = ray.xyz.x;
                                // The camera's y axis points down; the sign change makes it point
                                // up in the table.
                                out[1] = -ray.xyz.y;
                            } else {
                                // The library reports no valid ray for some pixels, such as
                                // corners outside the lens's field. NaN marks them, where 0 would
                                // read as a ray straight ahead.
                                out[0] = out[1] = NAN;
                            }
                        }
                    }
                    slot->set_format_and_alloc(w, h, qvk::RG_FP32, "c_capture_kinect::k4_update_depth_frame");
                    st_img_conv request;
                    request.width = w;
                    request.height = h;
                    slot->copy_from_src(rays, w * 8, qvk::RG_FP32, request, "c_capture_kinect::k4_update_depth_frame");
                    slot->stamp();
                    bank->bind_tex(ui->depth_deform_bind);
                    slot->move_to_gpu("c_capture_kinect::k4_update_depth_frame");
                    // Recorded only once the table is in the slot, which ends the rebuilding until
                    // the index changes or the cameras restart.
                    deform_bind_done = ui->depth_deform_bind;
                }
                // rays points into this image's memory, so the release has to come after the copy
                // into the slot.
                lib().k4a_image_release(table);
                // One transformation at a time: the previous one goes first.
                if (k4_transformation)
                    lib().k4a_transformation_destroy(k4_transformation);
                k4_transformation = lib().k4a_transformation_create(&cal);
            }
        }
    }
    const UINT8* data = lib().k4a_image_get_buffer(image);
    if (data && !ui->depth_debug_skip_process) {
        // Depth pixels are 16-bit values. The stream takes them before the image is released
        // below, after which data may no longer be read.
        depth_to_stream(reinterpret_cast<const UINT16*>(data), w, h);
        ui->depth = true;
    }
    lib().k4a_image_release(image);
    ui->depth_index = get_image_index();
}

// Passes the capture's colour image to the flux_rgb stream, creating that stream at the first
// image and again whenever the picture size changes.
void c_capture_kinect::k4_update_rgb_frame() {
    k4a_image_t image = lib().k4a_capture_get_color_image(k4_capture);
    if (!image)
        return;
    const INT32 w = lib().k4a_image_get_width_pixels(image);
    const INT32 h = lib().k4a_image_get_height_pixels(image);
    // Either channel order counts as a match for the destination format, so a stream that has
    // moved from RGBA to BGRA is kept rather than rebuilt at every frame.
    const bool same = flux_rgb && flux_rgb->_src_size_x.load() == w && flux_rgb->_src_size_y.load() == h &&
                      (flux_rgb->_format_dst.load() == qvk::RGBA_INT8 || flux_rgb->_format_dst.load() == qvk::BGRA_INT8);
    if (!same) {
        delete flux_rgb;
        flux_rgb = new c_image_flux(nullptr, true);
        flux_rgb->_take_latest = true;
        flux_rgb->set_frame_format(w, h, qvk::RGBA_INT8);
        if (flux_rgb->_buffer)
            flux_rgb->_buffer->set_image_nb(w, h, qvk::RGBA_INT8, 4);
        flux_rgb->_src_flip_vertical = true;
        // The pixels arrive as BGRA because k4_run asks for that format, while the stream's frame
        // format was set to RGBA just above.
        flux_rgb->_format_src = qvk::BGRA_INT8;
    }
    if (const UINT8* data = lib().k4a_image_get_buffer(image)) {
        flux_rgb->got_frame(data, "c_capture_kinect::k4_update_rgb_frame", 0, false);
        ui->rgb = true;
    }
    // Reached with or without pixel data, so the reference taken by k4a_capture_get_color_image is
    // given back in both cases.
    lib().k4a_image_release(image);
}
