// c_capture_realsense (capture_realsense.h): open, run, the frame sets,
// option pushes, stop and close. The view thread, but on_frameset on the
// library's thread.
#include "capture/capture_realsense.h"

#include <cstring>
#include <string>

#include "base/print.h"
#include "capture/realsense_enum.h"
#include "capture/realsense_lib.h"
#include "capture/realsense_ui.h"
#include "gol/tex/pixel_format.h"
#include "video/stream/image_flux_buffer.h"

namespace {

// Library functions are reached through this table. Calls that can fail go through rs2_call, whose
// errors arrive as rs2_failure; release functions are called directly.
c_dll_realsense& rs = dll_realsense;

// The device's information of that number, or "" when it has none.
std::string device_info(const rs2_device* device, int info)
{
    // Asking for information the device lacks is an error in the library, so support is tested
    // first and a missing item becomes an empty text instead of a failed open.
    if (!rs2_call(rs.rs2_supports_device_info, device, info))
        return "";
    C_PCHAR text = rs2_call(rs.rs2_get_device_info, device, info);
    // A std::string can't be built from a null pointer, so null also becomes "".
    return text ? text : "";
}

rs2_options* options_of(rs2_sensor* sensor)
{
    // The library's C interface accepts a sensor handle as an options handle. This is the same
    // object under another pointer type, so there is nothing extra to release.
    return reinterpret_cast<rs2_options*>(sensor);
}

// A stream of its own ring (4 images), locked images, newest image first,
// rows stored top first.
c_image_flux* make_stream(INT32 width, INT32 height, INT32 format)
{
    // The caller owns the result: run keeps it in one of the flux_ members and delete_streams
    // deletes it.
    c_image_flux* stream = new c_image_flux(nullptr, true);
    stream->_take_latest = true;
    stream->set_frame_format(width, height, format);
    stream->_buffer->set_image_nb(width, height, format, 4);
    stream->_src_flip_vertical = true;
    return stream;
}

// The library takes a plain function, so the object travels as the user pointer that run passes at
// the start. The object must therefore outlive the running pipeline.
void frame_callback(rs2_frame* set, void* user)
{
    static_cast<c_capture_realsense*>(user)->on_frameset(set);
}

}  // namespace

// A failure leaves the handles not yet made at null and the object alive. open_specific then
// refuses because pipeline is null; a missing config alone does no harm, since run makes its own.
c_capture_realsense::c_capture_realsense()
{
    if (!rs.linked)
        return;
    try {
        context = rs2_call(rs.rs2_create_context, rs2::API_VERSION);
        pipeline = rs2_call(rs.rs2_create_pipeline, context);
        config = rs2_call(rs.rs2_create_config);
    } catch (const rs2_failure& failure) {
        realsense_error_code(failure.error, "RealSense failed to create its pipeline");
    }
}

// The order matters: the pipeline stops first so that no callback reaches a dying object, then the
// streams and the device go, and the context goes last, after the objects made from it.
c_capture_realsense::~c_capture_realsense()
{
    if (b_open) {
        stop();
        b_open = false;
    }
    delete_streams();
    release_device();
    if (config)
        rs.rs2_delete_config(config);
    if (pipeline)
        rs.rs2_delete_pipeline(pipeline);
    if (context)
        rs.rs2_delete_context(context);
}

// Deletes the sensors before their device and sets each handle to null, so it can be called again
// at any time, also after an open that got only part of the way.
void c_capture_realsense::release_device()
{
    for (rs2_sensor** s : {&sensor_depth, &sensor_color, &sensor_motion}) {
        if (*s)
            rs.rs2_delete_sensor(*s);
        *s = nullptr;
    }
    if (device)
        rs.rs2_delete_device(device);
    device = nullptr;
}

// Must not run while a frame set is being handed over: stop holds frame_mutex around it, and the
// other callers come when the pipeline is not running. The pointers in fluxes are left as they
// are, so they are stale until run clears the list.
void c_capture_realsense::delete_streams()
{
    delete flux_ir_left;
    delete flux_ir_right;
    delete flux_rgb;
    flux_ir_left = flux_ir_right = flux_rgb = nullptr;
}

INT32 c_capture_realsense::open_specific(INT32 device_index, FLOAT32 rate, const o_str* asked_id)
{
    // An open capture keeps its device: the arguments are not looked at until close_specific has
    // been called.
    if (b_open)
        return 0;
    if (!rs.linked || pipeline == nullptr) {
        realsense_error("Realsense SDK not initialized,");
        return -1;
    }
    // close_specific keeps the device and sensor handles, so those of an earlier open are released
    // here.
    release_device();
    try {
        // This context serves only to list the devices. The list and then the context are released
        // when the block ends, while the chosen device stays in use.
        rs2_ptr<rs2_context> ctx(rs2_call(rs.rs2_create_context, rs2::API_VERSION), rs.rs2_delete_context);
        rs2_ptr<rs2_device_list> list(rs2_call(rs.rs2_query_devices, static_cast<const rs2_context*>(ctx.get())),
                                      rs.rs2_delete_device_list);
        const rs2_device_list* devices = list.get();
        realsense_device_nb = rs2_call(rs.rs2_get_device_count, devices);
        if (asked_id != nullptr && asked_id->len > 0) {
            // Each device must be created before its serial number can be read. A handle that
            // doesn't match is deleted at once, and the loop ends at the first match.
            for (int i = 0; i < realsense_device_nb && device == nullptr; i++) {
                rs2_device* d = rs2_call(rs.rs2_create_device, devices, i);
                if (device_info(d, rs2::INFO_SERIAL_NUMBER) == asked_id->c_str())
                    device = d;
                else
                    rs.rs2_delete_device(d);
            }
            // An asked serial number that is not connected fails without a message and doesn't
            // fall back on device_index.
            if (device == nullptr)
                return -1;
        } else {
            // With two devices connected, indexes 0 and 1 pass, while 2 or -1 prints the error.
            if (device_index >= realsense_device_nb || device_index < 0) {
                realsense_error("Can't open camera %d, only %d cameras connected", device_index, realsense_device_nb);
                return -1;
            }
            device = rs2_call(rs.rs2_create_device, devices, int(device_index));
            device_id.set(device_info(device, rs2::INFO_SERIAL_NUMBER).c_str());
        }
        const std::string serial = device_info(device, rs2::INFO_SERIAL_NUMBER);
        print_debug("Selecting camera with serial number : %s", serial.c_str());
        const std::string line = device_info(device, rs2::INFO_PRODUCT_LINE);
        // A device of another line leaves both flags off. The open still succeeds, but with no
        // sensor kept, stream counts of 0 and no options sent by update.
        is_l500 = line == "L500";
        is_d400 = line == "D400";
        if (ui) {
            ui->model_line.set(line.c_str());
            ui->firmware.set(device_info(device, rs2::INFO_FIRMWARE_VERSION).c_str());
            ui->firmware_recommended.set(device_info(device, rs2::INFO_RECOMMENDED_FIRMWARE_VERSION).c_str());
            ui->usb.set(device_info(device, rs2::INFO_USB_TYPE_DESCRIPTOR).c_str());
            ui->physical_port.set(device_info(device, rs2::INFO_PHYSICAL_PORT).c_str());
        }
        _name.set(device_info(device, rs2::INFO_NAME).c_str());
        // The fraction is dropped: 29.97 becomes 29. run asks for this rate on the depth and
        // infrared streams.
        frame_rate = INT32(rate);
        // count_sensor_streams adds to these counts, once per sensor, so they must start from 0 at
        // each open.
        depth_stream_nb = ir_stream_nb = color_stream_nb = motion_stream_nb = 0;
        rs2_ptr<rs2_sensor_list> sensors(rs2_call(rs.rs2_query_sensors, static_cast<const rs2_device*>(device)),
                                         rs.rs2_delete_sensor_list);
        const rs2_sensor_list* sensor_list = sensors.get();
        const int n = rs2_call(rs.rs2_get_sensors_count, sensor_list);
        // Only sensor 0 is kept and counted, so the counts of a D400 say nothing about its other
        // sensors.
        if (is_d400 && n > 0) {
            sensor_depth = rs2_call(rs.rs2_create_sensor, sensor_list, 0);
            count_sensor_streams(sensor_depth);
        } else if (is_l500) {
            // These handles live for one turn of the loop, just for counting. The sensors to keep
            // are created again below, once their number is known to be right.
            for (int i = 0; i < n; i++) {
                rs2_ptr<rs2_sensor> s(rs2_call(rs.rs2_create_sensor, sensor_list, i), rs.rs2_delete_sensor);
                count_sensor_streams(s.get());
            }
            // The sensors are told apart by position alone (0 depth, 1 colour, 2 motion), so any
            // number other than three is refused.
            if (n != 3) {
                realsense_error("Wrong number of sensors for L515");
                release_device();
                return -1;
            }
            sensor_depth = rs2_call(rs.rs2_create_sensor, sensor_list, 0);
            sensor_color = rs2_call(rs.rs2_create_sensor, sensor_list, 1);
            sensor_motion = rs2_call(rs.rs2_create_sensor, sensor_list, 2);
            if (ui)
                ui->l500_depth_offset_mm =
                    rs2_call(rs.rs2_get_option, static_cast<const rs2_options*>(options_of(sensor_depth)), 59);
        }
        if (ui) {
            ui->depth_stream_count = depth_stream_nb;
            ui->ir_stream_count = ir_stream_nb;
            ui->color_stream_count = color_stream_nb;
            ui->motion_stream_count = motion_stream_nb;
            ui->depth_unit = sensor_depth ? realsense_depth_scale(sensor_depth) : 0.0f;
        }
    } catch (const rs2_failure& failure) {
        // The device went away (or refused a query) after it was chosen:
        // the open fails and the object stays closed and usable.
        realsense_error_code(failure.error, "Can't open camera %d", device_index);
        // Sensors made before the error are released too, so a failed open leaves no half-chosen
        // device behind.
        release_device();
        return -1;
    }
    // Set only after every step has succeeded; each failing path above returns with it still off.
    b_open = true;
    return 0;
}

// The infrared count decides more than the display: run enables the right infrared stream only
// when it is exactly 2. Accelerometer streams fall into the default case and are not counted.
void c_capture_realsense::count_sensor_streams(rs2_sensor* sensor)
{
    for (const auto& [stream, index] : realsense_stream_pairs(sensor)) {
        switch (stream) {
        case rs2::STREAM_DEPTH: depth_stream_nb++; break;
        case rs2::STREAM_COLOR: color_stream_nb++; break;
        case rs2::STREAM_INFRARED: ir_stream_nb++; break;
        case rs2::STREAM_GYRO: motion_stream_nb++; break;
        default: break;
        }
    }
}

// Closing stops the pipeline but keeps the device handle, which goes at the next open_specific or
// in the destructor.
void c_capture_realsense::close_specific()
{
    if (!b_open)
        return;
    stop();
    b_open = false;
}

// Builds a fresh configuration, makes the extra streams, checks that the library can satisfy the
// request, then starts the pipeline. Everything on_frameset reads must be in place before the
// start, because frames can arrive before the start call returns.
bool c_capture_realsense::run(bool)
{
    if (!b_open || b_running || ui == nullptr) {
        b_running = false;
        return false;
    }
    bool started = false;
    try {
        if (config)
            rs.rs2_delete_config(config);
        // Cleared before the next call, which may throw: otherwise the old handle would be deleted
        // a second time by the next run or the destructor.
        config = nullptr;
        // A new configuration drops the streams enabled by an earlier run, which may no longer be
        // asked for.
        config = rs2_call(rs.rs2_create_config);
        const std::string serial = device_info(device, rs2::INFO_SERIAL_NUMBER);
        // Ties the pipeline to the device chosen by open_specific; without it the library could
        // pick any connected device that fits.
        rs2_call(rs.rs2_config_enable_device, config, serial.c_str());
        rs2_call(rs.rs2_config_enable_stream, config, int(rs2::STREAM_DEPTH), -1, int(size_x), int(size_y),
                 int(rs2::FORMAT_Z16), int(frame_rate));
        // Counts the depth stream, which is this object itself; each extra stream below adds one.
        // With left infrared and colour asked, flux_nb ends at 3 and colour is stream 2.
        flux_nb = 1;
        // An attempt that could not be resolved leaves its streams behind, so they are deleted
        // before new ones are made.
        delete_streams();
        ir_left_bind = ir_right_bind = rgb_bind = -42;
        flux_binds.clear();
        fluxes.clear();
        // A D400 numbers its infrared streams 1 (left) and 2 (right). For an L500 the index -1
        // lets the library choose.
        if (ui->ir_left_asked) {
            rs2_call(rs.rs2_config_enable_stream, config, int(rs2::STREAM_INFRARED), is_l500 ? -1 : 1, int(size_x),
                     int(size_y), int(rs2::FORMAT_Y8), int(frame_rate));
            ir_left_bind = ui->ir_left_bind;
            flux_binds.push_back(ir_left_bind);
            flux_ir_left = make_stream(size_x, size_y, qvk::RED_INT8);
            fluxes.push_back(flux_ir_left);
            flux_nb++;
        }
        // Without a second infrared stream the request is passed over silently, and ir_right_bind
        // stays at -42.
        if (ir_stream_nb == 2 && ui->ir_right_asked) {
            rs2_call(rs.rs2_config_enable_stream, config, int(rs2::STREAM_INFRARED), 2, int(size_x), int(size_y),
                     int(rs2::FORMAT_Y8), int(frame_rate));
            ir_right_bind = ui->ir_right_bind;
            flux_binds.push_back(ir_right_bind);
            flux_ir_right = make_stream(size_x, size_y, qvk::RED_INT8);
            fluxes.push_back(flux_ir_right);
            flux_nb++;
        }
        if (ui->rgb_asked) {
            // Colour has its own size and rate, apart from size_x, size_y and frame_rate. For
            // example, rgb_res 0 with rgb_fps 1 asks for 1280 x 720 at 15 images per second; an
            // rgb_fps other than 0, 1 or 3 gives 30.
            const INT32 w = ui->rgb_res != 0 ? 1920 : 1280;
            const INT32 h = ui->rgb_res != 0 ? 1080 : 720;
            const INT32 fps = ui->rgb_fps == 0 ? 6 : ui->rgb_fps == 1 ? 15 : ui->rgb_fps == 3 ? 60 : 30;
            rs2_call(rs.rs2_config_enable_stream, config, int(rs2::STREAM_COLOR), -1, int(w), int(h),
                     int(rs2::FORMAT_RGBA8), int(fps));
            flux_rgb = make_stream(w, h, qvk::RGBA_INT8);
            // fluxes and flux_binds must grow together and in the same order, since get_flux and
            // get_flux_bind use the same index into both.
            fluxes.push_back(flux_rgb);
            rgb_bind = ui->rgb_bind;
            flux_binds.push_back(rgb_bind);
            flux_nb++;
        }
        rs2_pipeline_profile* resolved = nullptr;
        try {
            // Resolving tests the request without starting the device, so an impossible size or
            // rate is reported here, before any frame can arrive.
            resolved = rs2_call(rs.rs2_config_resolve, config, pipeline);
        } catch (const rs2_failure& failure) {
            realsense_error_code(failure.error, "RealSense failed to set stream : check resolution and framerate");
            return true;
        }
        if (resolved == nullptr) {
            realsense_error("RealSense failed to start pipeline : check resolution and framerate");
            return true;
        }
        // This profile was only needed for the test; the start below returns its own.
        rs.rs2_delete_pipeline_profile(resolved);
        _src_flip_vertical = true;
        // The depth image is 16 bits in one channel, matching the Z16 format asked above. It is
        // set before the start so that the first callback finds the right format.
        set_frame_format(size_x, size_y, qvk::RED_INT16);
        rs2_ptr<rs2_pipeline_profile> profile(
            rs2_call(rs.rs2_pipeline_start_with_config_and_callback, pipeline, config, &frame_callback,
                     static_cast<void*>(this)),
            rs.rs2_delete_pipeline_profile);
        // From here on an error must also stop the pipeline, which is what the handler below uses
        // this flag for.
        started = true;
        rs2_ptr<rs2_stream_profile_list> streams(rs2_call(rs.rs2_pipeline_profile_get_streams, profile.get()),
                                                 rs.rs2_delete_stream_profiles_list);
        const rs2_stream_profile_list* list = streams.get();
        const int n = rs2_call(rs.rs2_get_stream_profiles_count, list);
        for (int i = 0; i < n; i++) {
            const rs2_stream_profile* p = rs2_call(rs.rs2_get_stream_profile, list, i);
            int stream = 0, format = 0, index = 0, uid = 0, fps = 0;
            rs2_call(rs.rs2_get_stream_profile_data, p, &stream, &format, &index, &uid, &fps);
            // Only the depth stream's field of view is wanted, and the loop ends once it is found.
            if (stream != rs2::STREAM_DEPTH)
                continue;
            rs2_intrinsics intrinsics{};
            rs2_call(rs.rs2_get_video_stream_intrinsics, p, &intrinsics);
            float fov[2] = {0, 0};
            // The library works out the angles in degrees from the image size and focal length: a
            // centred image 1280 pixels wide with a focal length of 640 pixels gives about 90.
            rs.rs2_fov(&intrinsics, fov);
            ui->fov_x = fov[0];
            ui->fov_y = fov[1];
            break;
        }
        b_running = true;
        return true;
    } catch (const rs2_failure& failure) {
        realsense_error_code(failure.error, "RealSense failed to start pipeline");
        if (started) {
            // Frames must not arrive for a capture that is not running.
            rs2_error* e = nullptr;
            // Called without rs2_call so that a second error can't throw out of this handler; the
            // error is freed here instead.
            rs.rs2_pipeline_stop(pipeline, &e);
            if (e)
                rs.rs2_free_error(e);
        }
        // Still false here, as b_running is set only just before the successful return.
        return b_running;
    }
}

// Splits the set into its frames, finds the one for each stream by its profile and hands over the
// pixels. No library error may leave this function, because its caller is the library's own
// thread.
void c_capture_realsense::on_frameset(rs2_frame* set)
{
    // stop takes the same lock before deleting the streams, so none can vanish in the middle of a
    // hand-over.
    std::lock_guard<std::mutex> lock(frame_mutex);
    // Each extracted frame has to be released on its own. Collecting them here lets the loop at
    // the end do so even when a call throws halfway.
    std::vector<rs2_frame*> taken;
    try {
        // A frame that is not a set is not used, only released at the end.
        if (rs2_call(rs.rs2_is_frame_extendable_to, static_cast<const rs2_frame*>(set),
                     int(rs2::EXTENSION_COMPOSITE_FRAME))) {
            struct item {
                rs2_frame* frame;
                int stream, format, index;
            };
            std::vector<item> items;
            const int n = rs2_call(rs.rs2_embedded_frames_count, set);
            for (int i = 0; i < n; i++) {
                rs2_frame* f = rs2_call(rs.rs2_extract_frame, set, i);
                taken.push_back(f);
                const rs2_stream_profile* p = rs2_call(rs.rs2_get_frame_stream_profile, static_cast<const rs2_frame*>(f));
                int stream = 0, format = 0, index = 0, uid = 0, fps = 0;
                rs2_call(rs.rs2_get_stream_profile_data, p, &stream, &format, &index, &uid, &fps);
                items.push_back({f, stream, format, index});
            }
            // Returns the first frame that matches, or null when the set has none.
            auto find = [&](auto match) -> rs2_frame* {
                for (const item& it : items)
                    if (match(it))
                        return it.frame;
                return nullptr;
            };
            // Skips a stream missing from this set, and a target that stop has already deleted and
            // set to null. The pixels belong to the frame, so frames are released only after all
            // hand-overs.
            auto hand = [&](c_image_flux* to, rs2_frame* f, C_PCHAR label) {
                if (to && f)
                    to->got_frame(rs2_call(rs.rs2_get_frame_data, static_cast<const rs2_frame*>(f)), label, 0, true);
            };
            // Depth goes to this object itself, as stream 0.
            hand(this, find([](const item& it) { return it.stream == rs2::STREAM_DEPTH && it.format == rs2::FORMAT_Z16; }),
                 "Capture Realsense");
            // A negative bind, such as the -42 of a stream not enabled, skips the search.
            if (ir_left_bind >= 0) {
                const bool l500 = is_l500;
                hand(flux_ir_left, find([l500](const item& it) {
                         // On an L500 any infrared frame will do, as the stream was enabled
                         // without a fixed index; otherwise index 1 is the left one.
                         return it.stream == rs2::STREAM_INFRARED && (l500 || it.index == 1);
                     }),
                     "Capture Realsense Infrared Left");
            }
            if (ir_right_bind >= 0)
                hand(flux_ir_right,
                     find([](const item& it) { return it.stream == rs2::STREAM_INFRARED && it.index == 2; }),
                     "Capture Realsense Infrared Right");
            if (rgb_bind >= 0) {
                rs2_frame* colour = find([](const item& it) { return it.stream == rs2::STREAM_COLOR; });
                // Without a colour stream in the set, an infrared frame in RGB8 format is taken as
                // the colour image.
                if (colour == nullptr)
                    colour = find([](const item& it) {
                        return it.stream == rs2::STREAM_INFRARED && it.format == rs2::FORMAT_RGB8;
                    });
                hand(flux_rgb, colour, "Capture Realsense Color");
            }
        }
    } catch (const rs2_failure& failure) {
        frame_errors++;
        realsense_error_code(failure.error, "RealSense could not read a frame set");
    }
    for (rs2_frame* f : taken)
        rs.rs2_release_frame(f);
    // The callback owns the frame set it is given.
    rs.rs2_release_frame(set);
}

// Brings the value into the range the sensor reports: with a range of 16 to 248, 300 is sent as
// 248 and 0 as 16. The value is not rounded to the option's step. Errors end here, so one refused
// option doesn't keep update from sending the others.
void c_capture_realsense::set_sensor_option(rs2_sensor* sensor, INT32 option, FLOAT32 value)
{
    const rs2_options* options = options_of(sensor);
    try {
        if (!rs2_call(rs.rs2_supports_option, options, int(option)))
            return;
        float min = 0, max = 0, step = 0, def = 0;
        rs2_call(rs.rs2_get_option_range, options, int(option), &min, &max, &step, &def);
        if (value < min)
            value = min;
        if (value > max)
            value = max;
        rs2_call(rs.rs2_set_option, options, int(option), value);
    } catch (const rs2_failure& failure) {
        // The text belongs to the error object, so the error is freed only after printing.
        C_PCHAR text = rs.rs2_get_error_message(failure.error);
        realsense_error("Failed to set option %s : Exception %s", rs.rs2_option_to_string(int(option)),
                        text ? text : "");
        rs.rs2_free_error(failure.error);
    }
}

// Compares each setting with the value last sent and calls the library only for those that differ,
// so a frame without changes costs no device access.
void c_capture_realsense::update()
{
    if (!b_open || ui == nullptr)
        return;
    auto push = [this](auto& sent, auto value, INT32 option, FLOAT32 sent_value) {
        if (sent == value)
            return;
        // Noted before sending and whatever the result, so a refused value is reported once and
        // not tried again every frame. It is also the value before clamping, so an out-of-range
        // setting still compares equal next time.
        sent = value;
        set_sensor_option(sensor_depth, option, sent_value);
    };
    if (is_l500) {
        sent_l500_rec& s = sent_l500;
        push(s.ambient_light, ui->l500_ambient_light, 69, FLOAT32(ui->l500_ambient_light));
        push(s.laser_power, ui->l500_laser_power_mw, 13, ui->l500_laser_power_mw);
        push(s.confidence_threshold, ui->l500_confidence_threshold, 17, ui->l500_confidence_threshold);
        push(s.min_distance, ui->l500_min_distance_mm, 33, ui->l500_min_distance_mm);
        push(s.avalanche_photo_diode, ui->l500_avalanche_photo_diode, 64, ui->l500_avalanche_photo_diode);
        push(s.post_processing_sharpening, ui->l500_post_processing_sharpening, 65,
             ui->l500_post_processing_sharpening);
        push(s.pre_processing_sharpening, ui->l500_pre_processing_sharpening, 66, ui->l500_pre_processing_sharpening);
        push(s.noise_filtering, ui->l500_noise_filtering, 67, ui->l500_noise_filtering);
        push(s.invalidation_bypass, ui->l500_invalidation_bypass, 68, ui->l500_invalidation_bypass ? 1.0f : 0.0f);
    } else if (sensor_depth != nullptr) {
        sent_d400_rec& s = sent_d400;
        // Read before the flag is set, so it stays true for the whole of this first update.
        const bool first = !s.set;
        s.set = true;
        // On the first update the stored value is made one more than the asked one: a gain of 16
        // stores 17, which differs, so push sends 16 and stores it.
        auto push_d400 = [&](auto& sent, auto value, INT32 option, FLOAT32 sent_value) {
            if (first)
                sent = decltype(sent + 0)(value) + 1;  // differs, so the first update sends it
            push(sent, value, option, sent_value);
        };
        // The setting is kept in milliseconds and sent as microseconds: 8.5 becomes 8500.
        push_d400(s.exposure_time, ui->d400_exposure_time_ms, 3, ui->d400_exposure_time_ms * 1000.0f);
        push_d400(s.gain, ui->d400_gain, 4, ui->d400_gain);
        // The add-one trick fails for a bool: true plus 1 is 2, which is stored as true again and
        // looks unchanged. The first update is therefore tested directly.
        if (first || s.exposure_auto != ui->d400_exposure_auto) {
            s.exposure_auto = ui->d400_exposure_auto;
            set_sensor_option(sensor_depth, 10, ui->d400_exposure_auto ? 1.0f : 0.0f);
        }
        push_d400(s.laser_power, ui->d400_laser_power_mw, 13, ui->d400_laser_power_mw);
        push_d400(s.emiter_mode, ui->d400_emiter_mode, 18, FLOAT32(ui->d400_emiter_mode));
    }
}

// Does nothing unless running, so close_specific and the destructor can call it freely.
void c_capture_realsense::stop()
{
    if (!b_running)
        return;
    // Lowered before anything is deleted, so get_flux stops giving out streams first.
    b_running = false;
    b_streaming = false;
    try {
        // Called before taking frame_mutex: if the library waits here for a callback that itself
        // waits for the lock, holding it would block both threads.
        rs2_call(rs.rs2_pipeline_stop, pipeline);
    } catch (const rs2_failure& failure) {
        // Reported; the streams go all the same and the object can run again.
        realsense_error_code(failure.error, "RealSense failed to stop pipeline");
    }
    // Waits for a hand-over still in progress before its target streams are deleted.
    std::lock_guard<std::mutex> lock(frame_mutex);
    delete_streams();
}

INT32 c_capture_realsense::get_device_nb()
{
    return realsense_device_nb;
}

// Extra streams count from 1, since 0 is the depth image. With binds 3 and 5 stored, stream 2
// gives 5, while streams 0 and 3 give 0.
INT32 c_capture_realsense::get_flux_bind(INT32 stream)
{
    const INT32 i = stream - 1;
    return (i >= 0 && i < INT32(flux_binds.size())) ? flux_binds[size_t(i)] : 0;
}

bool c_capture_realsense::get_flux_cpu(INT32 stream)
{
    if (ui == nullptr)
        return false;
    return stream == 1 ? ui->rgb_cpu : ui->ir_cpu;
}

bool c_capture_realsense::get_flux_gpu(INT32 stream)
{
    if (ui == nullptr)
        return false;
    return stream == 1 ? ui->rgb_gpu : ui->ir_gpu;
}

c_image_flux* c_capture_realsense::get_flux(INT32 stream)
{
    const INT32 i = stream - 1;
    // After stop, fluxes still holds pointers to deleted streams; the b_running test keeps them
    // from being handed out.
    if (!b_running || i < 0 || i >= INT32(fluxes.size()))
        return nullptr;
    return fluxes[size_t(i)];
}
