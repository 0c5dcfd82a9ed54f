// c_capture_flycapture (capture_flycapture.h): the enumeration, open, run,
// frame grab, property pushes, stop and close. View thread only.
#include "capture/capture_flycapture.h"

#include <cstdint>
#include <cstring>

#include "base/print.h"
#include "capture/capture_flycap2.h"
#include "capture/flycap2_lib.h"
#include "capture/capture_report.h"
#include "capture/capture_settings.h"
#include "capture/censys.h"
#include "capture/triclops.h"
#include "capture/flycap_ui.h"
#include "files/ui_settings.h"
#include "gol/tex/pixel_format.h"
#include "platform/system_window.h"

// Drives one camera per c_capture_flycapture object through function tables bound at run time,
// while g_flycapture holds what all objects share: the load flags, the camera count and the list
// of opened captures. capture_enum_ptgrey() loads the libraries and counts cameras, and
// open_specific() then makes the context that run() needs. run() starts the video mode and asks
// for the first frame, after which update() pushes changed settings and pulls frames through
// ask_frame(). stop(), close_specific() and the destructor all go through release(), which may be
// called repeatedly because it nulls what it frees.
flycapture_state g_flycapture;

namespace {

c_dll_flycap& fc = dll_flycap;
c_dll_PGRFlyCaptureGui& gui = dll_flycap_gui;

constexpr UINT32 KEY_SHIFT = 2;
// The grab result that ask_frame() takes as "no new frame yet" rather than as a failure.
constexpr int ERROR_TIMEOUT = 21;
constexpr INT32 CUSTOM_MODE = 15;

// One row per "resolution" option: the library's mode code with the pixel format and size that
// run() announces for it.
struct video_mode_row {
    INT32 code, format, width, height;
};
constexpr INT32 YUV422 = qvk::YUV_422, RGB8 = qvk::RGB_INT8, Y8 = qvk::RED_INT8, Y16 = qvk::RED_INT16;
// Indexed by the option's position, not by the code, and the two drift apart: option 9 is the row
// {7, Y8, 800, 600}, so the library gets mode 7. Reordering the rows would change what a saved
// option means, and run()'s bound of 22 must follow the row count.
const video_mode_row video_modes[23] = {
    {0, qvk::UNKNOWN, 160, 120}, {1, YUV422, 320, 240},   {2, qvk::UNKNOWN, 640, 480}, {3, YUV422, 640, 480},
    {4, RGB8, 640, 480},         {5, Y8, 640, 480},       {6, Y16, 640, 480},          {17, YUV422, 800, 600},
    {18, RGB8, 800, 600},        {7, Y8, 800, 600},       {19, Y16, 800, 600},         {20, YUV422, 1024, 768},
    {21, RGB8, 1024, 768},       {8, Y8, 1024, 768},      {9, Y16, 1024, 768},         {22, YUV422, 1280, 960},
    {23, RGB8, 1280, 960},       {10, Y8, 1280, 960},     {24, Y16, 1280, 960},        {50, YUV422, 1600, 1200},
    {51, RGB8, 1600, 1200},      {11, Y8, 1600, 1200},    {52, Y16, 1600, 1200},
};
// Also indexed by option: option 1 gives code 0 and option 9 gives code 10.
const INT32 frame_rates[10] = {11, 0, 1, 2, 3, 4, 6, 7, 8, 10};
const UINT32 pixel_codes[12] = {0x1, 0x20, 0x10000001, 0x10000002, 0x10, 0x40,
                                0x100, 0x2, 0x4, 0x8, 0x200, 0x400};

// The settings window's parent: the application's main window (its native
// window), null while there is none.
void* main_window_parent()
{
    system_window* window = system_window::get_main_window();
    return window ? reinterpret_cast<void*>(static_cast<uintptr_t>(window->native_window())) : nullptr;
}

}  // namespace

INT32 flycapture_frame_rate_code(INT32 option)
{
    return (option >= 0 && option < 10) ? frame_rates[option] : 11;
}

FLOAT32 flycapture_rate_of(UINT32 t, INT64 previous, FLOAT32 last)
{
    // Stamps count 1/8000 s, so a delta of 267 gives about 29.96 frames per second. Equal stamps
    // would divide by zero, hence the early return of the last rate.
    const INT64 delta = INT64(t) - previous;
    if (delta == 0)
        return last;
    return 7999.9995f / FLOAT32(delta);
}

void c_capture_flycapture::report(C_PCHAR what, int error)
{
    print_error("%s", what);
    // The error-text entry may be unbound and its answer may be null; both end as an empty text,
    // so reporting never fails by itself.
    C_PCHAR text = fc.flycaptureErrorToString ? fc.flycaptureErrorToString(error) : nullptr;
    print_error("FlyCapture : %s", text ? text : "");
}

INT32 c_capture_flycapture::do_enum()
{
    // One listing: its equal lines are said as they come.
    print_report report;
    // Cleared first, so that each early return below leaves get_device_nb() answering 0 instead of
    // an earlier pass's count.
    g_flycapture.camera_nb = 0;
    if (!g_flycapture.loaded || !fc.linked) {
        print_error("fly_capture dll not loaded, so counting 0 camera");
        return 0;
    }
    // Asked here rather than at load, since the library is known to be bound by now; the flag
    // keeps later passes from printing it again.
    if (g_flycapture.version_pending) {
        flycapture_version.set_int(INT32(fc.flycaptureGetLibraryVersion()));
        print_capture("FlyCapture version : %.64s", flycapture_version.c_str());
        g_flycapture.version_pending = false;
    }
    unsigned int count = 0;
    if (fc.flycaptureBusCameraCount(&count) != 0) {
        print_error("capture fly_capture could not count cameras");
        return 0;
    }
    if (count == 0) {
        print_capture("FlyCapture, no PGR camera");
        return 0;
    }
    print_capture("enumerating PGR Cameras");
    // The trailing parentheses zero the 32 entries, so an entry the library does not fill prints
    // as an empty model with serial 0.
    flycap_camera_entry* entries = new flycap_camera_entry[32]();
    unsigned int capacity = 32;
    if (fc.flycaptureBusEnumerateCamerasEx(entries, &capacity) != 0) {
        print_error("capture fly_capture could not enumerate cameras");
    } else {
        // Bounded by the count and by the array: with 40 cameras on the bus, 32 are listed, yet
        // camera_nb below still becomes 40.
        for (unsigned int i = 0; i < count && i < 32; i++) {
            // Ends the text inside its array whatever the library wrote there, because the print
            // below reads it as a plain string.
            entries[i].model[sizeof(entries[i].model) - 1] = 0;
            print_capture("PGR Imaging Device %d", INT32(i));
            print_capture("Index %u: %s (%u)", i, entries[i].model, entries[i].serial);
        }
    }
    delete[] entries;
    // Taken from the bus count, so a failed listing above costs only the printed lines and not the
    // cameras.
    g_flycapture.camera_nb = INT32(count);
    return g_flycapture.camera_nb;
}

c_capture_flycapture::~c_capture_flycapture()
{
    // A virtual call made in a destructor runs this class's own stop(). The release() after it
    // finds nothing left in that case, but it matters when an open failed: the dialog context made
    // by open_specific() is still held then.
    if (b_open) {
        stop();
        b_open = false;
    }
    release();
}

// Returns 0 when the camera is open, also when it was open already, and -1 on failure. The order
// counts: context first, then the dialog context, then the optional camera choice, and only then
// the initialization that uses this choice.
INT32 c_capture_flycapture::open_specific(INT32 device_index, FLOAT32, const o_str*)
{
    if (b_open)
        return 0;
    if (!fc.linked)
        return -1;
    int error = fc.flycaptureCreateContext(&context);
    if (error != 0) {
        print_error("FlyCapture : could not create context");
        // A failed creation may still have left a handle behind, which is given back before the
        // field is cleared.
        if (context)
            fc.flycaptureDestroyContext(context);
        context = nullptr;
        return -1;
    }
    g_flycapture.captures.push_back(this);
    bool shift = false;
    if (g_flycapture.gui_loaded && gui.linked) {
        // A context left from an earlier open is released first.
        if (gui_context)
            gui.pgrcamguiDestroyContext(gui_context);
        gui_context = nullptr;
        gui.pgrcamguiCreateContext(&gui_context);
        // Holding shift while opening brings up the selection dialog. It is shown before the
        // camera is initialized, so the serial number picked takes effect in this same open.
        shift = (key_modifiers & KEY_SHIFT) != 0;
        if (shift && gui_context) {
            // The dialog writes through an unsigned long pointer, while serial is a UINT32, so a
            // local of the right type stands between them.
            unsigned long picked = serial;
            if (gui.pgrcamguiShowCameraSelectionModal(gui_context, context, &picked, nullptr) != 0)
                print_error("Error showing camera selection dialog.");
            else
                serial = UINT32(picked);
        }
    }
    // A serial number picked once stays in the object and wins over device_index in later opens
    // too; the index decides only while serial is 0.
    error = serial != 0 ? fc.flycaptureInitializeFromSerialNumber(context, serial)
                        : fc.flycaptureInitialize(context, unsigned(device_index));
    if (error != 0) {
        print_error("FlyCapture : could not initialize camera");
        fc.flycaptureDestroyContext(context);
        // Nulled after the destroy, or release() would destroy the same context a second time.
        context = nullptr;
        return -1;
    }
    // The settings dialog is attached to the context, so it waits until the camera behind that
    // context is initialized. A failure is only printed, as capturing does not depend on the
    // dialog.
    if (g_flycapture.gui_loaded && gui.linked && gui_context) {
        if (gui.pgrcamguiInitializeSettingsDialog(gui_context, context) != 0)
            print_error("FlyCapture : Error creating settings dialog.");
        if (shift)
            gui.pgrcamguiToggleSettingsWindowState(gui_context, main_window_parent());
    }
    // With a timeout of 0 a grab does not wait for the camera: ask_frame() runs on the view
    // thread, which a waiting grab would hold up.
    fc.flycaptureSetGrabTimeoutEx(context, 0);
    // Starts at 0, so stamping is switched on when the query reports it off. The frame rate is
    // worked out from these stamps alone.
    int stamping = 0;
    error = fc.flycaptureGetImageTimestamping(context, &stamping);
    if (error != 0)
        report("FlyCapture : could not get time stamping", error);
    if (!stamping) {
        error = fc.flycaptureSetImageTimestamping(context, 1);
        if (error != 0)
            report("FlyCapture : could not set time stamping", error);
    }
    flycap_camera_info* info = new flycap_camera_info();
    error = fc.flycaptureGetCameraInfo(context, info);
    // Missing camera information does not fail the open; the texts shown just keep their earlier
    // values.
    if (error != 0) {
        report("FlyCapture : could not get camera info", error);
    } else {
        info->model[sizeof(info->model) - 1] = 0;
        info->vendor[sizeof(info->vendor) - 1] = 0;
        info->sensor[sizeof(info->sensor) - 1] = 0;
        if (ui) {
            ui->serial_number = INT32(info->serial);
            ui->camera_model.set(info->model);
            ui->camera_vendor.set(info->vendor);
            ui->sensor.set(info->sensor);
            ui->dcam_compliance = info->dcam_compliance;
        }
        _name.set(info->model);
    }
    delete info;
    b_streaming = true;
    b_open = true;
    return 0;
}

// Starts the capture when the camera is open, idle and has its settings object. A call on a
// running capture skips the start and only pushes settings and asks for a frame, so repeating it
// is harmless.
bool c_capture_flycapture::run(bool)
{
    if (b_open && !b_running && ui != nullptr) {
        int available = 0;
        unsigned int max_w = 0, max_h = 0, w_unit = 0, h_unit = 0, l_unit = 0, t_unit = 0, bits = 0;
        // Asks about custom mode 0 before the resolution option is looked at, so an answer of "not
        // available" ends the run for standard modes as well.
        int error = fc.flycaptureQueryCustomImageEx(context, 0, &available, &max_w, &max_h, &w_unit, &h_unit,
                                                    &l_unit, &t_unit, &bits);
        if (error != 0) {
            report("FlyCapture : could not get custom image info", error);
            return false;
        }
        if (!available) {
            print_error("FlyCapture : Camera reports that mode DCAM 7 Format 0 is not available.");
            return false;
        }
        print_good_news("FlyCapture : Max image pixels ( %d, %d )", INT32(max_w), INT32(max_h));
        print_good_news("FlyCapture : Image Unit size ( %d, %d )", INT32(w_unit), INT32(h_unit));
        print_good_news("FlyCapture : Offset Unit size ( %d, %d )", INT32(l_unit), INT32(t_unit));
        print_good_news("FlyCapture : Pixel format bitfield 0x%08x", bits);
        const INT32 pf = ui->pixel_format;
        // An option outside 0 to 11 falls back to the first code. The result is passed on only for
        // a custom image, since a standard mode's code already settles its format.
        pixel_code = (pf >= 0 && pf < 12) ? pixel_codes[pf] : pixel_codes[0];
        // The format the capture already has, kept for a custom image; a standard mode replaces it
        // with its row's format.
        INT32 format = _format_src.load();
        if (ui->resolution >= 0 && ui->resolution <= 22) {
            const video_mode_row& row = video_modes[ui->resolution];
            video_mode = row.code;
            format = row.format;
            width = row.width;
            height = row.height;
            custom_left = custom_top = 0;
        } else {
            video_mode = CUSTOM_MODE;
            width = ui->x_res;
            height = ui->y_res;
            custom_left = ui->x_offset;
            custom_top = ui->y_offset;
        }
        // Goes before the start so that the first frames are already taken with the wanted
        // exposure, gain and the rest.
        apply_settings();
        if (video_mode == CUSTOM_MODE) {
            // bus_speed is a fraction and the library takes a percentage: 0.5 is passed as 50.0.
            error = fc.flycaptureStartCustomImage(context, 0, unsigned(custom_left), unsigned(custom_top),
                                                  unsigned(width), unsigned(height), ui->bus_speed * 100.0f,
                                                  pixel_code);
        } else {
            const INT32 rate = flycapture_frame_rate_code(ui->framerate);
            int supported = 0;
            // The mode and rate are checked as a pair, so a known size at a rate the camera lacks
            // ends here with its own message.
            error = fc.flycaptureCheckVideoMode(context, video_mode, rate, &supported);
            if (error != 0) {
                report("FlyCapture : could not get check video mode", error);
                return false;
            }
            if (!supported) {
                print_error("FlyCapture : video mode not supported");
                return false;
            }
            error = fc.flycaptureStart(context, video_mode, rate);
        }
        if (error != 0) {
            report("FlyCapture : could not start capture", error);
            return false;
        }
        // Set only once the start has succeeded, so a failed start leaves the announced frame
        // format as it was.
        set_frame_format(width, height, format);
        b_running = true;
        timestamp_prev = 0;
    }
    // A capture just started comes through here too and gets its first frame request in the same
    // call. The settings pushed above match the cache by now, so they are not sent twice.
    if (b_running) {
        apply_settings();
        ask_frame();
    }
    return b_running;
}

void c_capture_flycapture::update()
{
    if (!b_running)
        return;
    // Settings are compared on each update only while their page is active; otherwise the values
    // last pushed stand.
    if (ui && ui->settings_active)
        apply_settings();
    ask_frame();
}

void c_capture_flycapture::ask_frame()
{
    if (context == nullptr)
        return;
    flycap_image image{};
    const int error = fc.flycaptureGrabImage2(context, &image);
    // The usual answer when update() runs faster than the camera. Leaving here keeps the last
    // frame on show and the last measured rate.
    if (error == ERROR_TIMEOUT)
        return;
    if (error != 0) {
        frame_rate = 0;
        report("FlyCapture : could not get image", error);
    } else if (image.pixels != nullptr) {
        if (image.raw_flag) {
            // Allocated from the first raw frame, for example 480 x 640 x 3 = 921600 bytes, and
            // reused until release(). Frames must therefore keep their size between an open and
            // its close.
            if (converted_pixels == nullptr) {
                converted_pixels = new unsigned char[size_t(image.rows) * size_t(image.columns) * 3];
                image_converted.pixels = converted_pixels;
                image_converted.pixel_format = 0x10000001;
            }
            const int e = fc.flycaptureConvertImage(context, &image, &image_converted);
            if (e != 0) {
                report("FlyCapture : could not convert image", e);
            } else {
                set_frame_format(image_converted.columns, image_converted.rows, qvk::RGB_INT8);
                got_frame(converted_pixels, "flycap", image_converted.stride, false);
            }
        } else {
            // The size comes from the frame itself, not from the options, so what is announced
            // agrees with the pixels handed over next.
            set_frame_format(image.columns, image.rows, _format_src.load());
            got_frame(image.pixels, "flycap", image.stride, false);
        }
        unsigned int seconds = 0, cycles = 0, offset = 0;
        // Read from the grabbed pixels and not from the converted ones, because the library embeds
        // the stamp in the image it delivers.
        const int e = fc.flycaptureParseImageTimestamp(context, image.pixels, &seconds, &cycles, &offset);
        if (e != 0) {
            frame_rate = 0;
            report("FlyCapture : could not get image timestamp", e);
        } else {
            // A second has 8000 cycles: 2 seconds and 100 cycles make 16100. The offset, finer
            // than a cycle, is left out.
            const UINT32 t = seconds * 8000u + cycles;
            frame_rate = flycapture_rate_of(t, timestamp_prev, frame_rate);
            timestamp_prev = t;
        }
    }
    if (ui)
        ui->framerate_real = frame_rate;
}

void c_capture_flycapture::apply_settings()
{
    if (ui == nullptr)
        return;
    struct want {
        INT32 code;
        bool on_off, automatic;
        INT32 value;
    };
    // cache[i] belongs to the row at position i, not to the property code, so the row order must
    // stay fixed while captures live. Brightness has no on/off option and gamma no automatic one,
    // hence their constant false.
    const want wanted[6] = {
        {0, false, ui->brightness_auto, ui->brightness_value}, {1, ui->exposure, ui->exposure_auto, ui->exposure_value},
        {6, ui->gamma, false, ui->gamma_value},                 {10, ui->pan, ui->pan_auto, ui->pan_value},
        {12, ui->shutter, ui->shutter_auto, ui->shutter_value}, {13, ui->gain, ui->gain_auto, ui->gain_value},
    };
    for (INT32 i = 0; i < 6; i++) {
        property_cache& c = cache[i];
        const want& w = wanted[i];
        // c.set makes the first push go out even when all wanted values equal the cache's zero
        // defaults.
        if (c.set && c.on_off == w.on_off && c.automatic == w.automatic && c.value == w.value)
            continue;
        // Recorded before the push and whatever its result, so a value the camera refuses gives
        // one error line instead of one per update; it is sent again once the option changes.
        c = {true, w.on_off, w.automatic, w.value};
        if (context == nullptr || !fc.linked)
            continue;
        if (fc.flycaptureSetCameraPropertyEx(context, w.code, 0, w.on_off, w.automatic, w.value, 0) != 0)
            print_error("FlyCapture, error setting property for camera");
    }
}

void c_capture_flycapture::release()
{
    // Capturing is stopped before the context it runs on is destroyed. Without a bound library
    // nothing may be called, and the fields are just cleared.
    if (context && fc.linked) {
        fc.flycaptureStop(context);
        fc.flycaptureDestroyContext(context);
    }
    context = nullptr;
    delete[] converted_pixels;
    converted_pixels = nullptr;
    // It points into the buffer just deleted; ask_frame() sets it again when it allocates the next
    // one.
    image_converted.pixels = nullptr;
    if (gui_context && gui.linked)
        gui.pgrcamguiDestroyContext(gui_context);
    gui_context = nullptr;
}

void c_capture_flycapture::close_specific()
{
    if (!b_open)
        return;
    release();
    b_running = b_streaming = b_open = false;
}

void c_capture_flycapture::stop()
{
    release();
    b_open = b_running = b_streaming = false;
}

void c_capture_flycapture::dlg_source()
{
    if (gui_context == nullptr || !gui.linked)
        return;
    unsigned long picked = serial;
    // The number picked here changes nothing on the camera now open; open_specific() uses it at
    // the next open.
    if (gui.pgrcamguiShowCameraSelectionModal(gui_context, context, &picked, nullptr) != 0)
        print_error("Error showing camera selection dialog.");
    else
        serial = UINT32(picked);
}

void c_capture_flycapture::dlg_display()
{
    if (gui_context && gui.linked)
        gui.pgrcamguiToggleSettingsWindowState(gui_context, main_window_parent());
}

INT32 c_capture_flycapture::get_device_nb()
{
    return g_flycapture.camera_nb;
}

void capture_enum_ptgrey()
{
    if (!start_with_ptgrey)
        return;
    // Only the list is emptied; the capture objects themselves are not deleted.
    g_flycapture.captures.clear();
    // Tried again on each pass until it succeeds. The dialog library is tried only in the pass
    // that loads the camera library.
    if (!g_flycapture.loaded) {
        g_flycapture.loaded = dll_flycap.load();
        if (g_flycapture.loaded)
            g_flycapture.gui_loaded = dll_flycap_gui.load();
    }
    if (g_flycapture.loaded)
        c_capture_flycapture::do_enum();
    g_flycap2.captures.clear();
    g_flycap2.ready = true;
    c_capture_flycap2::do_enum();
    // Triclops: both stereo libraries bound (digiclops only after
    // triclops); no camera is counted.
    g_triclops.captures.clear();
    c_capture_triclops::do_enum();
    // Censys 3D: a bound library announces its device.
    c_capture_censys::do_enum();
}

void capture_release_ptgrey()
{
    // Each open camera is closed before the library goes; the capture
    // objects belong to their video textures, which delete them.
    std::list<c_capture_flycap2*> held;
    // Swapped into a local list first, so nothing that closing a camera does to the shared list
    // can disturb the loop.
    held.swap(g_flycap2.captures);
    for (c_capture_flycap2* capture : held)
        capture->close_specific();
    flycap2_library_release();
    std::list<c_capture_triclops*> triclops_held;
    triclops_held.swap(g_triclops.captures);
    // Unlike the captures above, which are only closed, these are deleted here.
    for (c_capture_triclops* capture : triclops_held)
        delete capture;
}
