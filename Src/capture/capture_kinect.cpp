// The Kinect capture kind: enumeration over the families, open, run, the
// per-frame update, stop and close, and the USB family's depth and colour
// frames handed to the streams. View thread, but for the frame handlers.
#include "capture/capture_kinect.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>

#include "base/print.h"
#include "base/spy.h"
#include "capture/capture_settings.h"
#include "capture/kinect_depth.h"
#include "capture/kinect_libusb.h"
#include "capture/kinect_sdk_dll.h"
#include "capture/kinect_ui.h"
#include "gol/tex/pixel_format.h"
#include "video/stream/image_flux_buffer.h"

INT32 kinect_camera_nb = 0;
bool kinect_enum_azure = false;
bool kinect_enum_v2 = false;

namespace {

Kinect::KinectFinder* g_finder = nullptr;  // view thread: made by do_enum, deleted by release_all

void print_kinect(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_kinect(C_PCHAR format, ...) {
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v("# KINECT ", format, args);
    va_end(args);
}

// Keeps the two counters equal; both change only through here.
void set_count(INT32 n) {
    kinect_camera_nb = n;
    kinect_camera_nb_present = n;
}

std::vector<c_dll_vendor*> g_tried;  // view thread: libraries whose load was tried since release_all

// Builds a colour stream for a fixed-size RGBA frame that is stored bottom row first. The buffer,
// when there is one, is set to 4 images of that format. Only the red and blue swap differs between
// callers: open_low asks for it on the direct colour stream and not on the aligned one.
c_image_flux* new_colour_stream(bool swap_red_blue) {
    c_image_flux* f = new c_image_flux(nullptr, true);
    f->_take_latest = true;
    f->set_frame_format(Kinect::frame_width, Kinect::frame_height, qvk::RGBA_INT8);
    if (f->_buffer)
        f->_buffer->set_image_nb(Kinect::frame_width, Kinect::frame_height, qvk::RGBA_INT8, 4);
    f->_src_flip_vertical = true;
    f->_flip_bgr = swap_red_blue;
    return f;
}

}  // namespace

Kinect::KinectFinder* kinect_finder() { return g_finder; }

// Returns true at once for a loaded library and false at once for one already tried, so repeated
// enumerations do not load or print again. Only release_all, by clearing g_tried, allows another
// try.
bool kinect_library_load(c_dll_vendor& lib, C_PCHAR version) {
    if (lib.loaded_flag)
        return true;
    for (c_dll_vendor* t : g_tried)
        if (t == &lib)
            return false;
    // Recorded before the load, so a failed try counts as well.
    g_tried.push_back(&lib);
    if (version)
        print_kinect("Will open dll against version %s includes", version);
    lib.load_for_devices();
    return lib.loaded_flag;
}

// ---- listener ----

c_k1_kinect_listener::c_k1_kinect_listener(Kinect::Kinect* device) : kinect(device) { kinect_usb_gamma(gamma); }

// Called on the driver's stream thread. The capture pointer is null until run_low sets it, and a
// frame arriving before that is dropped.
void c_k1_kinect_listener::DepthReceived(Kinect::Kinect*) {
    if (capture)
        capture->do_depth_stuff();
}

void c_k1_kinect_listener::ColorReceived(Kinect::Kinect*) {
    if (capture)
        capture->do_rgb_stuff();
}

// ---- enumeration ----

INT32 c_capture_kinect::do_enum(INT32) {
    // One listing: its equal lines are said as they come.
    print_report report;
    if (!kinect_allow) {
        print_error("Kinect not allowed : goto to prefs (ctrl F10 then under tracker) to change this.");
        print_error("%s() : No camera found", "c_capture_kinect::do_enum");
        set_count(0);
        return 0;
    }
    INT32 n = 0;
    // The Azure count is added to that of one further family. The branches below exclude each
    // other: v2 comes first, then the first generation's SDK, then USB.
    if (kinect_enum_azure) {
        c_dll_kinect4& k4a = k4a_binding();
        kinect_library_load(k4a, "1.4.1");
        if (k4a.loaded_flag) {
            n = static_cast<INT32>(k4a.k4a_device_get_installed_count());
            print_kinect("%s() enum %d Kinect Azure", "c_capture_kinect::do_enum", n);
        }
    }
    if (kinect_enum_v2) {
        // The v2 family counts as one camera once its library loads; no sensor is asked for here.
        // With 2 Azure devices and this library, n is 3.
        if (kinect_library_load(kinect20_binding()))
            n += 1;
    } else if (kinect_enum_sdk) {
        c_dll_kinect& k10 = kinect10_binding();
        // Read before the load, so that the status callback below is installed once per load and
        // not at each enumeration.
        const bool first = !k10.loaded_flag;
        if (!kinect_library_load(k10))
            return 0;
        if (first) {
            using status_fn = void (*)(void (*)(INT32, const wchar_t*, const wchar_t*, void*), void*);
            // The lambda captures nothing, which is what lets it convert to the plain function
            // pointer the library takes. It ignores every status change.
            reinterpret_cast<status_fn>(k10.entry(4))([](INT32, const wchar_t*, const wchar_t*, void*) {}, nullptr);
        }
        using sensor_count_fn = INT32 (*)(INT32*);
        INT32 count = 0;
        // The result follows the HRESULT convention: a negative value is a failure, and count is
        // then not used.
        if (reinterpret_cast<sensor_count_fn>(k10.entry(0))(&count) < 0) {
            print_kinect("%s() NuiGetSensorCount() Failed.", "c_capture_kinect::do_enum");
            return 0;
        }
        n += count;
    } else {
        if (!kinect_usb_port_start())
            return 0;
        // The finder is built over the started port and kept for later enumerations. open_low
        // takes its device pointers from it.
        if (!g_finder)
            g_finder = new (std::nothrow) Kinect::KinectFinder(kinect_usb_port());
        if (!g_finder) {
            print_error("%s() Can create a KinectFinder.", "c_capture_kinect::do_enum");
            return 0;
        }
        n += g_finder->GetKinectCount();
    }
    if (n > 0)
        print_kinect("%d cameras found all Kinect kind", n);
    else
        print_error("%s() : No camera found", "c_capture_kinect::do_enum");
    set_count(n);
    return n;
}

void c_capture_kinect::release_all() {
    // The finder goes before the port it was built on is ended. Devices obtained from it are only
    // borrowed by the captures, which drop the pointer in close_specific.
    delete g_finder;
    g_finder = nullptr;
    kinect_usb_port_end();
    kinect10_binding().release_for_devices();
    kinect20_binding().release_for_devices();
    k4a_binding().release_for_devices();
    g_tried.clear();
    set_count(0);
}

// Maps a position of 0 to 1 onto -27 to 27 degrees. The cast truncates toward zero: 0 gives -27,
// 0.5 gives -27 + 27 = 0, 1 gives 27, and 0.25 gives -27 + 13 = -14.
INT32 c_capture_kinect::sdk_elevation(FLOAT64 motor_position) {
    return -27 - static_cast<INT32>(-54.0 * motor_position);
}

// ---- the kind ----

c_capture_kinect::c_capture_kinect() {
    flux_nb = 3;
    // Two entries, x and y, for each of 640 x 480 pixels, 614400 in all. The start value -1 lies
    // outside the colour frame, so the alignment gives 0 for a pixel not yet mapped.
    color_coords.assign(static_cast<size_t>(640 * 480 * 2), -1);
}

c_capture_kinect::~c_capture_kinect() {
    close_specific();
    // A std::thread destroyed while joinable ends the process, so a thread still there after the
    // close is woken by the stop event and joined. The streams are deleted only after that.
    if (k1_thread.joinable()) {
        b_open = false;
        k1_events.set(c_k1_events::STOP);
        k1_thread.join();
    }
    delete flux_rgb;
    flux_rgb = nullptr;
    delete flux_rgb_aligned;
    flux_rgb_aligned = nullptr;
}

bool c_capture_kinect::usb_family() const {
    return ui && ui->version_used != 2 && ui->version_used != 3 && !kinect_enum_sdk;
}

bool c_capture_kinect::sdk_family() const {
    return ui && ui->version_used != 2 && ui->version_used != 3 && kinect_enum_sdk;
}

INT32 c_capture_kinect::get_kinect_nb() { return kinect_camera_nb; }

// Opening an open capture changes nothing and returns 0. After a failed open_low, close_specific
// undoes whatever part was opened.
INT32 c_capture_kinect::open_specific(INT32 device_index, FLOAT32, const o_str* device_id) {
    if (!b_open) {
        if (open_low(device_index, device_id) != 0)
            close_specific();
        else
            b_open = true;
    }
    return b_open ? 0 : -1;
}

INT32 c_capture_kinect::open_low(INT32 index, const o_str* device_id) {
    if (!ui)
        return -1;
    // Must come first: the open below, and later run, update, stop and close, all branch on
    // version_used.
    ui->use_asked_version();
    if (ui->version_used == 3) {
        _name = "Kinect Azure";
        return k4_open(index, device_id);
    }
    if (ui->version_used == 2) {
        _name = "Kinect v2";
        return k2_open();
    }
    // Enumerating again makes sure that the finder or the SDK library is there before a device is
    // looked up by index.
    if (do_enum(0) <= 0)
        return -1;
    _src_flip_vertical = false;
    // Each first-generation open starts with fresh streams; those of an earlier open are deleted
    // here or in the destructor, not in close_specific.
    delete flux_rgb;
    flux_rgb = new_colour_stream(true);
    delete flux_rgb_aligned;
    flux_rgb_aligned = new_colour_stream(false);
    if (!kinect_enum_sdk) {
        if (!g_finder) {
            print_kinect("error getting Kinect: kinect finder is null");
            return -1;
        }
        Kinect::Kinect* k = g_finder->GetKinect(index);
        if (!k) {
            print_kinect("error getting Kinect");
            return -1;
        }
        usb_kinect = k;
        usb_kinect->SetLedMode(4);
        _name = "Kinect";
    } else {
        // A sensor still held in nui is used again; one is created only when there is none.
        if (!nui && !k1_create_sensor(index, device_id)) {
            if (device_id && device_id->len > 0)
                print_kinect("error getting Kinect by device_id %s", device_id->c_str());
            else
                print_kinect("error getting Kinect by index %d", index);
            return -1;
        }
        _name = "Kinect Sdk";
    }
    print_kinect("Driver opened");
    return 0;
}

void c_capture_kinect::close_specific() {
    // Streaming ends before the device is closed or its pointer dropped, since the frame handlers
    // use both.
    if (b_running)
        stop_low();
    if (ui && ui->version_used == 3)
        k4_close();
    else if (ui && ui->version_used == 2)
        k2_close();
    // Only forgotten, not deleted: the device came from the finder.
    usb_kinect = nullptr;
    b_open = false;
}

bool c_capture_kinect::run(bool) {
    if (!b_open || b_running)
        return b_running;
    if (run_low() != 0) {
        // A start can fail halfway, so stop_low runs although b_running is still false.
        stop_low();
        print_error_where("Kinect can't start");
    } else {
        print_kinect("running");
        b_running = true;
        b_streaming = true;
        print_kinect("%s() done", "c_capture_kinect::run");
    }
    return b_running;
}

INT32 c_capture_kinect::run_low() {
    if (!ui)
        return -1;
    if (ui->version_used == 3)
        return k4_run();
    if (ui->version_used == 2) {
        if (!g_k2.sensor)
            return -1;
        // The results of the three opens are not checked: with a sensor present the run succeeds,
        // even if a reader could not be opened.
        if (ui->depth_asked)
            k2_open_depth();
        if (ui->rgb_asked)
            k2_open_rgb();
        if (ui->skeleton_asked)
            k2_open_skel();
        return 0;
    }
    if (sdk_family())
        return k1_run_sdk() ? 0 : -1;
    if (!usb_kinect)
        return -1;
    // The listener is made only once depth_buffer has been allocated, because the depth handler
    // writes into it.
    if (!usb_listener && set_buffer_format(Kinect::frame_width, Kinect::frame_height, qvk::RGBA_INT8))
        usb_listener = new c_k1_kinect_listener(usb_kinect);
    if (!usb_listener)
        return -1;
    // Order matters: the capture is set, then the listener is registered, and only then do the
    // threads start, so the first frame already finds its way here.
    usb_listener->capture = this;
    usb_kinect->AddListener(usb_listener);
    if (ui->depth_asked)
        usb_kinect->data->RunThread_depth();
    if (ui->rgb_asked)
        usb_kinect->data->RunThread_rgb();
    if (usb_kinect->data->motor)
        usb_kinect->SetLedMode(1);
    return 0;
}

void c_capture_kinect::stop() {
    if (b_running)
        stop_low();
}

// Also called after a failed start, so each step copes with parts that were never made.
void c_capture_kinect::stop_low() {
    if (ui && ui->version_used == 3)
        k4_stop();
    else if (ui && ui->version_used == 2)
        k2_stop();
    else if (sdk_family())
        k1_stop();
    if (usb_listener && usb_kinect) {
        if (usb_kinect->data->motor)
            usb_kinect->SetLedMode(2);
        // The threads are stopped before the listener is removed and deleted, because they deliver
        // frames through it.
        usb_kinect->data->StopThread_depth();
        usb_kinect->data->StopThread_rgb();
        usb_kinect->RemoveListener(usb_listener);
    }
    delete usb_listener;
    usb_listener = nullptr;
    if (ui)
        ui->depth = ui->rgb = ui->skeleton = false;
    print_kinect("%s() stopped", "c_capture_kinect::stop_low");
    b_running = false;
}

bool c_capture_kinect::set_buffer_format(INT32 width, INT32 height, INT32 pixel_format) {
    // An unchanged format keeps the present buffer. An empty buffer does not count as done, so a
    // failed allocation is tried again at the next call.
    if (width == _src_size_x.load() && height == _src_size_y.load() && pixel_format == _format_src.load() &&
        !depth_buffer.empty())
        return true;
    if (sdk_family() && flux_rgb_aligned)
        flux_rgb_aligned->set_frame_format(width, height, qvk::RGBA_INT8);
    set_frame_format(width, height, pixel_format);
    // Rounds bits up to whole bytes: 32 bits give 39 / 8 = 4, and 12 bits give 19 / 8 = 2.
    const INT32 bytes = (pixel_format_get(pixel_format).bits_per_pixel + 7) / 8;
    // A buffer that cannot be had leaves none: the caller fails its step.
    try {
        depth_buffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytes),
                            128);
    } catch (const std::bad_alloc&) {
        // Swapping with an empty vector frees the storage; do_depth_stuff then returns early on
        // the empty buffer.
        std::vector<UINT8>().swap(depth_buffer);
        return false;
    }
    return true;
}

void c_capture_kinect::update() {
    // The settings object is updated even while no camera is open.
    if (ui)
        ui->update();
    if (!b_open || !ui)
        return;
    if (ui->version_used == 3)
        k4_update();
    else if (ui->version_used == 2 && b_running)
        k2_update();
    if (sdk_family()) {
        if (!nui) {
            print_error("Kinect opened but _p_nui_instance is NULL ?");
            return;
        }
        k1_update();
    }
    if (usb_family() && usb_kinect) {
        if (ui->motor_active && ui->motor_position != ui->motor_position_done) {
            // Noted even when the device has no motor, so each new position is handled once and
            // not at every update.
            ui->motor_position_done = ui->motor_position;
            if (usb_kinect->data->motor)
                usb_kinect->SetMotorPosition(ui->motor_position);
        }
        Kinect::KinectInternalData& d = *usb_kinect->data;
        if (b_running) {
            // While running, the threads follow the asked switches, so depth and colour can be
            // turned on or off without a new run.
            if (ui->depth_asked != d.depth_thread_running()) {
                if (ui->depth_asked)
                    d.RunThread_depth();
                else
                    d.StopThread_depth();
            }
            if (ui->rgb_asked != d.rgb_thread_running()) {
                if (ui->rgb_asked)
                    d.RunThread_rgb();
                else
                    d.StopThread_rgb();
            }
        }
        // Reports what really runs, which can differ from what was asked.
        ui->depth = d.depth_thread_running();
        ui->rgb = d.rgb_thread_running();
        if (b_running) {
            // A forced read calls the handler on the view thread, in addition to the driver's own
            // calls.
            if (ui->depth_force_read)
                do_depth_stuff();
            if (ui->rgb_force_read)
                do_rgb_stuff();
        }
    }
    ui->rgb_aligned_index = flux_rgb_aligned ? flux_rgb_aligned->get_image_index() : -1;
    if (flux_rgb)
        ui->rgb_index = flux_rgb->get_image_index();
}

void c_capture_kinect::do_depth_stuff() {
    if (!usb_listener || !usb_kinect || !ui || depth_buffer.empty())
        return;
    // The driver's thread and a forced read may both arrive here; the lock keeps them from writing
    // depth_buffer together, and covers the hand-over to the stream too.
    std::lock_guard<std::mutex> g(depth_lock_);
    usb_kinect->ParseDepthBuffer();
    kinect_usb_depth(ui->depth_params(), usb_kinect->depth.data(), usb_listener->gamma, depth_buffer.data());
    got_frame(depth_buffer.data(), "Kinect depth", 0, false);
}

void c_capture_kinect::depth_to_stream(const UINT16* depth, INT32 width, INT32 height) {
    const INT32 bytes = k2_depth_pixel_bytes(ui->depth_render_type);
    // A negative size would wrap to a huge value here, but the test below rejects it before any
    // use. At 4 bytes a pixel, 512 x 424 needs 868352 bytes.
    const size_t need = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytes);
    if (!depth || width <= 0 || height <= 0 || depth_buffer.size() < need)
        return;
    {
        // Held for the conversion only and released before the stream receives the picture.
        std::lock_guard<qvk::c_mutex> g(ui->skel_mutex);
        k2_do_depth(ui->depth_params(), depth, width, height, depth_buffer.data());
    }
    got_frame(depth_buffer.data(), "Kinect Depth", 0, false);
}

void c_capture_kinect::do_rgb_stuff() {
    if (!b_open || !usb_listener || !usb_kinect || !flux_rgb)
        return;
    usb_kinect->ParseColorBuffer();
    flux_rgb->got_frame(usb_kinect->color.data(), "Kinect RGB", 0, false);
    sleep_milliseconds(0, "sleep capture_kinect::do_rgb_stuff()");
}

INT32 c_capture_kinect::get_flux_bind(INT32 stream) {
    if (!ui)
        return 0;
    // Stream 1 is the direct colour; any other number is answered with the aligned colour's
    // settings, as in the two methods below.
    return stream == 1 ? ui->rgb_bind : ui->rgb_aligned_bind_if_kept();
}

bool c_capture_kinect::get_flux_cpu(INT32 stream) {
    if (!ui)
        return false;
    return stream == 1 ? ui->rgb_cpu : ui->rgb_aligned_cpu;
}

bool c_capture_kinect::get_flux_gpu(INT32 stream) {
    if (!ui)
        return false;
    return stream == 1 ? ui->rgb_gpu : ui->rgb_aligned_gpu;
}

c_image_flux* c_capture_kinect::get_flux(INT32 stream) {
    if (!b_running || !ui)
        return nullptr;
    if (stream == 1) {
        // The USB family goes by its colour thread, the others by the rgb flag of the settings
        // object.
        if (usb_family())
            return (usb_kinect && usb_kinect->data->rgb_thread_running()) ? flux_rgb : nullptr;
        return ui->rgb ? flux_rgb : nullptr;
    }
    // The aligned stream is given out only for the first generation through the SDK, and only
    // while it is asked for. Stream 0 gets null, as the depth picture is the capture itself.
    if (stream == 2 && ui->version_used == 1 && kinect_enum_sdk && ui->rgb_aligned_asked)
        return flux_rgb_aligned;
    return nullptr;
}
