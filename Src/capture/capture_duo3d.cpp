// c_capture_duo3d (capture_duo3d.h): the enumeration, open, frames,
// settings, stop and close. The view thread, but process_frame on DUOLib's
// thread.
#include "capture/capture_duo3d.h"

#include <new>

#include "base/print.h"
#include "capture/duo3d_ui.h"
#include "video/stream/image_flux_buffer.h"

// Binds DUOLib and Dense3D at run time and turns each stereo frame into a left, a right and an
// optional depth image. The view thread enumerates, opens, runs, updates and closes, while
// DUOLib's thread enters through duo3d_frame_callback and runs process_frame, then process_depth.
// The order is do_enum, which loads the libraries, then open_specific, then run; update opens
// Dense3D only once the camera runs. The settings object `ui` carries requests in and read-outs
// back, and the b_ flags tell each step what is already open.
duo3d_state g_duo3d;

namespace {
c_dll_duo3d& duolib = dll_duo3d;
c_dll_dense3d& dense = dll_dense3d;

// Makes `stream` unless it exists (a stream with its own ring, its images
// locked while read): false after the error `failed` (a format taking the
// function's name) when it can't be allocated.
bool duo3d_stream_made(c_image_flux*& stream, C_PCHAR failed, C_PCHAR function)
{
    // A stream that already exists is kept, so a reopened capture goes on with the same object;
    // nothrow turns a failed allocation into the null tested below.
    if (stream == nullptr)
        stream = new (std::nothrow) c_image_flux(nullptr, true);
    if (stream != nullptr)
        return true;
    print_error(failed, function);
    return false;
}
}  // namespace

// Six linear ramps of the hue circle: blue, cyan, green, yellow, red, magenta and back towards
// blue. Entry 128 gives u = 3.0, so s = 3, f = 0, g = 1 and the colour is (0, 255, 255), yellow.
const duo3d_colour_table& duo3d_colours()
{
    static const duo3d_colour_table table = [] {
        duo3d_colour_table t{};
        // Starts at 1 so that entry 0 keeps its zeros: a pixel without disparity is black. At i =
        // 255, u is about 5.98, so s stays within the six rows.
        for (INT32 i = 1; i < 256; i++) {
            const float u = 6.0f * float(i) / 256.0f;
            const INT32 s = INT32(u);
            const float f = u - float(s), g = 1.0f - f;
            const float rows[6][3] = {{1, f, 0}, {g, 1, 0}, {0, 1, f}, {0, g, 1}, {f, 0, 1}, {1, 0, g}};
            for (INT32 c = 0; c < 3; c++)
                t.bgr[i][c] = UINT8(255.0f * rows[s][c]);
        }
        return t;
    }();
    return table;
}

// Needs nd above 0, which process_depth checks before calling. With nd = 64, a disparity of 16
// gives 63.75 + 0.5 = 64.25, stored as 64.
UINT8 duo3d_disparity8(FLOAT32 value, INT32 nd)
{
    const float scaled = value * (255.0f / float(nd)) + 0.5f;
    // Written as a negated test so that a NaN also ends as 0, as negative results do.
    if (!(scaled > 0.0f))
        return 0;
    // Saturates before the cast, because converting a float beyond the range of UINT8 is
    // undefined.
    return scaled >= 255.0f ? 255 : UINT8(scaled);
}

// For example 320x240 gives 1 + 4 = 5, 320x120 gives 1 + 8 = 9, and 640x480 gives 0. The height
// flags exclude each other.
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
    // The context is the `this` that run() gave to StartDUO, so the cast must name the same class.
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

// A failed load is tried again at the next call, and the version lines wait for the first call
// that has DUOLib. The camera is counted by opening and closing it once, hence 0 or 1.
INT32 c_capture_duo3d::do_enum()
{
    // One listing: its equal lines are said as they come.
    print_report report;
    if (!g_duo3d.loaded)
        g_duo3d.loaded = duolib.load();
    if (!g_duo3d.loaded)
        return 0;
    g_duo3d.camera_nb = 0;
    // Dense3D right after DUOLib: the depth extension needs both.
    if (!g_duo3d.dense3d_loaded)
        g_duo3d.dense3d_loaded = dense.load();
    if (g_duo3d.print_versions) {
        C_PCHAR version = duolib.GetLibVersion();
        print_capture("DUOLib Version : %.64s", version ? version : "");
        g_duo3d.print_versions = false;
        if (g_duo3d.dense3d_loaded) {
            C_PCHAR dense_version = dense.Dense3DGetLibVersion();
            print_capture("Dense3d Version : %.64s", dense_version ? dense_version : "");
        }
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
        // Parameters 2 to 5 follow the order of `texts`: name, serial, firmware version, firmware
        // build.
        for (int i = 0; i < 4; i++) {
            char text[260] = {};
            duolib.__DUOParamGet__(duo, 2 + i, text);
            // Forces a terminator, so that set() reads a bounded string even if the library filled
            // the whole buffer.
            text[sizeof(text) - 1] = 0;
            texts[i]->set(text);
        }
    }
    print_capture("Duo3d Camera opened");
    b_device_open = true;
    return 0;
}

// The handle and the flag are cleared only when DUOLib accepts the close; after a refusal the
// device still counts as open, and the next open_specific reuses it.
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

// The device and the capture have separate flags. When the resolution is refused the device stays
// open with b_open false, so the next call skips open_device and only tries the resolution again.
INT32 c_capture_duo3d::open_specific(INT32, FLOAT32 frame_rate, const o_str*)
{
    if (!g_duo3d.loaded || !duolib.linked || ui == nullptr)
        return -1;
    if (!b_device_open && open_device() != 0)
        return -1;
    if (!b_open) {
        const INT32 width = ui->size_x, height = ui->size_y;
        duo3d_resolution resolution{};
        // Asks for a single match; a count of 0 means that no mode fits this size, binning and
        // frame rate.
        if (duolib.EnumerateResolutions(&resolution, 1, width, height, duo3d_binning(width, height), frame_rate) ==
            0) {
            print_error("Resolution not found");
            return -1;
        }
        duolib.__DUOParamSet__(duo, 6, &resolution);
        unsigned int w = 0, h = 0;
        // Reads the size back after setting the resolution, so both streams are laid out for what
        // the device reports rather than for what the settings asked.
        duolib.__DUOParamGet__(duo, 7, &w, &h);
        frame_width = INT32(w);
        frame_height = INT32(h);
        set_frame_format(frame_width, frame_height, 0);
        if (!duo3d_stream_made(right, "Could not create right image flux in %s()", "c_capture_duo3d::open_specific"))
            return -1;
        right->set_frame_format(frame_width, frame_height, 0);
        right->_buffer->set_image_nb(frame_width, frame_height, 0, 4);
        right->_take_latest = true;
        b_open = true;
    }
    return b_device_open ? 0 : -1;
}

bool c_capture_duo3d::run(bool)
{
    // A second call while running starts nothing and returns true.
    if (b_device_open && !b_running && duolib.StartDUO(duo, &duo3d_frame_callback, this, true)) {
        print_capture("Duo3d camera running");
        b_running = true;
    }
    return b_running;
}

void c_capture_duo3d::process_frame(const duo3d_frame& frame)
{
    const INT32 w = INT32(frame.width), h = INT32(frame.height);
    // Both flags are needed: turning depth off only clears b_depth_wanted, and Dense3D stays open
    // until stop().
    const bool depth_active = b_depth_wanted && b_depth_open;
    // With rectified images asked and depth active, the raw pair is held back, since process_depth
    // sends the rectified pair to the same two streams.
    if (!(ui && ui->rectified_images && depth_active)) {
        if (frame.left) {
            set_frame_format(w, h, 0);
            got_frame(frame.left, "duo3d left frame", 0, false);
        }
        if (right && frame.right) {
            right->set_frame_format(w, h, 0);
            right->got_frame(frame.right, "duo3d right frame", 0, false);
        }
        flux_nb = 2;
    }
    if (depth_active) {
        // Already held by duo3d_frame_callback on this thread; the second lock works because the
        // mutex is recursive.
        std::lock_guard<std::recursive_mutex> guard(lock);
        process_depth(frame);
    }
    if (ui == nullptr)
        return;
    ui->accelerometer_present = frame.sensors_present != 0;
    // Without sensor data the earlier readings stay in place and only the presence flag changes.
    if (ui->accelerometer_present) {
        for (int i = 0; i < 3; i++) {
            ui->accelerometer[i] = frame.accelerometer[i];
            ui->gyroscope[i] = frame.gyroscope[i];
            ui->magnetometer[i] = frame.magnetometer[i];
        }
        ui->temperature = frame.temperature;
    }
}

// Compares each setting with the last one sent. The new value is recorded before the call, so a
// refused setting prints its error once instead of at every update.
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
        // Gain, exposure and LED power are sent times 100: 0.5 goes out as 50.0. Their records
        // start at -1, so a first value of 0 is still sent.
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
    if (g_duo3d.dense3d_loaded && ui->depth_asked) {
        b_depth_wanted = true;
        // Tried again at each update until it succeeds; before the camera runs, open_depth returns
        // -1 without a message.
        if (!b_depth_open)
            open_depth();
        if (b_depth_open)
            send_depth_settings();
    } else {
        b_depth_wanted = false;
    }
    b_depth_color = ui->depth_color;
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
    // DUOLib's stream ends first, so that no frame uses Dense3D while it
    // is released.
    duolib.StopDUO(duo);
    if (b_depth_open)
        close_depth();
    b_running = false;
}

// Reads `ui` without a test: both callers, update and open_depth, have already checked it.
void c_capture_duo3d::send_depth_settings()
{
    struct setting {
        INT32* last;
        INT32 value;
        int parameter;
        C_PCHAR error;
    };
    const setting settings[] = {
        {&last_disparities, ui->num_disparities, 3, "Error setting Number of disparities"},
        {&last_sad_window, ui->sad_window_size, 4, "Error setting SAD Window Size"},
        {&last_uniqueness, ui->uniqueness_ratio, 5, "Error setting Uniqueness Ratio"},
    };
    for (const setting& s : settings) {
        if (*s.last == s.value)
            continue;
        *s.last = s.value;
        if (!dense.__Dense3DParamSet__(dense3d, s.parameter, s.value))
            print_error("%s", s.error);
    }
}

INT32 c_capture_duo3d::open_depth()
{
    if (!b_running || !dense.linked || ui == nullptr)
        return -1;
    if (dense3d != nullptr)
        print_debug("Dense3d already opened in %s", "c_capture_duo3d::open_depth");
    if (!dense.Dense3DOpen(&dense3d)) {
        print_error("Could not open Dense3D");
        return -1;
    }
    if (!duo3d_stream_made(depth, "Could not create depth image flux in %s()", "c_capture_duo3d::open_depth"))
        return -1;
    depth->_buffer->set_image_nb(frame_width, frame_height, 0, 4);
    depth->_take_latest = true;
    depth->set_frame_format(frame_width, frame_height, 0);
    // Negative sizes count as 0. For 640x480, n is 307200, so the points and the colour image take
    // 921600 elements each.
    const size_t n = size_t(frame_width > 0 ? frame_width : 0) * size_t(frame_height > 0 ? frame_height : 0);
    disparity.assign(n, 0.0f);
    depth_points.assign(n * 3, 0.0f);
    disparity8.assign(n, 0);
    depth_colour.assign(n * 3, 0);
    // Builds the table now, so that the first colour frame does not have to on DUOLib's thread.
    duo3d_colours();
    dense.__Dense3DParamSet__(dense3d, 1, frame_width, frame_height);
    dense.__Dense3DParamSet__(dense3d, 2, ui->intrisic_left.c_str(), ui->intrisic_right.c_str());
    // A newly opened Dense3D has none of the earlier settings, so the records are reset to make
    // send_depth_settings send them again.
    last_disparities = last_sad_window = 0;
    last_uniqueness = -1;
    send_depth_settings();
    // Set after the buffers are sized and the parameters sent, because process_frame starts depth
    // work on this flag.
    b_depth_open = true;
    flux_nb = 3;
    return 0;
}

// The flag drops first, and the handle is forgotten only if Dense3D accepts the close. The depth
// stream and its buffers are kept for the next open_depth.
void c_capture_duo3d::close_depth()
{
    b_depth_open = false;
    if (dense.Dense3DClose(dense3d))
        dense3d = nullptr;
    else
        print_error("Could not close Dense3D");
}

void c_capture_duo3d::process_depth(const duo3d_frame& frame)
{
    if (dense3d == nullptr || depth == nullptr)
        return;
    const INT32 w = INT32(frame.width), h = INT32(frame.height);
    const size_t n = size_t(w) * size_t(h);
    if (n > disparity.size())
        return;  // a frame larger than the one Dense3D was opened for
    if (!dense.Dense3DGetDepth(dense3d, frame.left, frame.right, disparity.data(), depth_points.data())) {
        print_error("Error Densed3D %d", dense.Dense3DGetErrorCode());
        return;
    }
    const unsigned char* left_r = nullptr;
    const unsigned char* right_r = nullptr;
    if (b_rectified && dense.Dense3DGetRectified(dense3d, &left_r, &right_r) && left_r && right_r) {
        got_frame(left_r, "Duo3D Rectified Left", 0, false);
        if (right)
            right->got_frame(right_r, "Duo3D Rectified Right", 0, false);
    }
    int nd = 0;
    // Parameter 3 is the one send_depth_settings sets; reading it back scales the image by the
    // range Dense3D reports, not by the one asked.
    dense.__Dense3DParamGet__(dense3d, 3, &nd);
    if (ui)
        ui->num_disparities_read = nd;
    // No disparity range: no depth image this frame.
    if (nd <= 0)
        return;
    for (size_t i = 0; i < n; i++)
        disparity8[i] = duo3d_disparity8(disparity[i], nd);
    if (b_depth_color) {
        const duo3d_colour_table& table = duo3d_colours();
        for (size_t i = 0; i < n; i++)
            for (int c = 0; c < 3; c++)
                depth_colour[i * 3 + size_t(c)] = table.bgr[disparity8[i]][c];
        // The format is set at every frame because the colour option can change while running: a
        // row is w * 3 bytes in colour and w in grey.
        depth->set_frame_format(w, h, 15);
        depth->got_frame(depth_colour.data(), "Duo3d depth color image", w * 3, true);
    } else {
        depth->set_frame_format(w, h, 0);
        depth->got_frame(disparity8.data(), "Duo3d depth image", w, false);
    }
}

// The stream is stopped before the device is closed, as stop() still needs the handle. A capture
// that never finished opening returns at once, which is why the destructor checks the device
// itself.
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

// Streams 1 and 2 give -1 without settings or with their GPU option off; other indexes give 0.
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

// Stream 0 gives null because left images go to this object itself. Streams 1 and 2 are also null
// until open_specific and open_depth have made them.
c_image_flux* c_capture_duo3d::get_flux(INT32 stream)
{
    return stream == 1 ? right : stream == 2 ? depth : nullptr;
}
