// c_capture_flycap2 (capture_flycap2.h): the enumeration with the version
// verdict, the library's images, open and close, the modes, run, frames and
// stop. View thread, but for flycap2_image_callback (the library's thread).
#include "capture/capture_flycap2.h"

#include <algorithm>
#include <iterator>

#include "base/print.h"
#include "capture/flycap2_lib.h"
#include "capture/flycap2_ui.h"
#include "gol/tex/pixel_format.h"

// State shared by the enumeration and the open captures: do_enum writes camera_nb and clears
// version_pending, while open_specific and close_specific add and remove themselves in captures.
// It carries no lock, so the streamed-frame callback must stay out of it.
flycap2_state g_flycap2;
o_str flycap2_dll_version;

namespace {

// Pairs a pixel-format code of the library with the image format it stands for here.
struct code_row {
    UINT32 code;
    INT32 format;
};
// Used in two ways: flycap2_to_pixel_format searches it by code, and set_video_mode indexes it
// with the settings object's pixel_format. The row order is therefore part of what a setting
// means, and a row inserted in the middle would shift every later choice. New rows belong at the
// end. Codes are unique, formats are not: RED_INT8 appears for two codes.
const code_row code_rows[] = {
    {0x80000000u, qvk::RED_INT8},      {0x00100000u, qvk::RED_12BIT},     {0x04000000u, qvk::RED_INT16},
    {0x01000000u, qvk::RED_INT16_SIGNED}, {0x40000000u, qvk::YUV_411},   {0x20000000u, qvk::YUV_422},
    {0x40000001u, qvk::YUV_422_JPEG},  {0x10000000u, qvk::YUV_444},       {0x08000000u, qvk::RGB_INT8},
    {0x40000002u, qvk::RGBA_INT8},     {0x02000000u, qvk::RGB_INT16},     {0x00800000u, qvk::RGB_INT16_SIGNED},
    {0x80000008u, qvk::BGR_INT8},      {0x40000008u, qvk::BGRA_INT8},     {0x02000001u, qvk::BGR_INT16},
    {0x02000002u, qvk::BGRA_INT16},    {0x00400000u, qvk::RED_INT8},      {0x00080000u, qvk::RED_12BIT},
    {0x00200000u, qvk::RED_INT16},
};

// The conversion target of on_image. A converted image with this code is labelled RGBA_INT8,
// whereas an image that a camera delivers with the same code is labelled BGRA_INT8.
constexpr UINT32 CODE_RGBA = 0x40000002u;

}  // namespace

INT32 flycap2_to_pixel_format(UINT32 code)
{
    for (const code_row& r : code_rows)
        if (r.code == code)
            return r.format;
    return qvk::UNKNOWN;
}

INT32 flycap2_library_version(UINT32 version[4])
{
    // Zeroed before any early return, so that a caller may read all four numbers whatever the
    // answer is.
    std::fill(version, version + 4, 0u);
    if (!flycap2_library_ready())
        return -1;
    fc2_version v{};
    if (FC2(fc2GetLibraryVersion)(&v) != FC2_OK)
        return 0;
    version[0] = v.major;
    version[1] = v.minor;
    version[2] = v.type;
    version[3] = v.build;
    return 1;
}

void flycap2_version_verdict(UINT32 major, UINT32 minor, UINT32 type, UINT32 build)
{
    if (major == 2 && minor == 6 && type == 3 && build == 4) {
        print_capture("FlyCap2 version as expected : %s", flycap2_dll_version.c_str());
        return;
    }
    print_error("Old FlyCap2 version unexpected : %s", flycap2_dll_version.c_str());
    print_error("\tthis version of Quorvel was tested against version 2.6.3.4 of flyCapture 2");
    if (major > 2 || minor > 6 || type > 3 || build > 4)
        print_capture("\tThis could function perfectly but it is untested");
    else
        print_error("\ttrash this old dll and replace by FlyCapture2_v100.dll or install flyCap 2.6.3.4 at least");
}

INT32 c_capture_flycap2::do_enum()
{
    // One listing: its equal lines are said as they come.
    print_report report;
    // Reset first, so that each early return below leaves a count of 0 and not the one of an
    // earlier pass.
    g_flycap2.camera_nb = 0;
    if (!g_flycap2.ready) {
        print_capture("flycap2 not initialized,");
        print_capture("\tprobably because param start_with_ptgrey OFF in pref.");
        return 0;
    }
    if (g_flycap2.version_pending) {
        UINT32 v[4];
        // Three outcomes matter here: 1 is read, 0 is a failed call and -1 is no library. The
        // first two are judged below, while the last two print the error.
        const INT32 got = flycap2_library_version(v);
        if (got <= 0)
            print_error("Error calling FlyCapture2::Utilities::GetLibraryVersion()");
        o_str text;
        for (INT32 i = 0; i < 4; i++) {
            if (i > 0)
                text.add(".");
            text.add_int(INT32(v[i]));
        }
        flycap2_dll_version = text;
        // Without the library the error above is its one line: there is no
        // version to judge. A library whose call failed is judged on the
        // zero record.
        if (got >= 0)
            flycap2_version_verdict(v[0], v[1], v[2], v[3]);
        // Cleared on failure too, so a later enumeration only counts the cameras and does not
        // repeat the version lines.
        g_flycap2.version_pending = false;
    }
    if (!flycap2_library_ready())
        return 0;
    // A context made for the count alone. It is never connected to a camera, and each capture
    // makes its own in open_specific.
    fc2_context counting = nullptr;
    if (FC2(fc2CreateContext)(&counting) != FC2_OK)
        return 0;
    unsigned int count = 0;
    const int error = FC2(fc2GetNumOfCameras)(counting, &count);
    // Destroyed before the count's error is looked at, so the failing path does not leak it.
    FC2(fc2DestroyContext)(counting);
    if (error != FC2_OK) {
        print_error("FlyCap2, error counting cameras (%s)", flycap2_error_text(error));
        return 0;
    }
    // The library's unsigned count is capped before it is narrowed: 3 stays 3, 5000 becomes 1024.
    g_flycap2.camera_nb = count > 1024u ? 1024 : static_cast<INT32>(count);
    return g_flycap2.camera_nb;
}

// ---------------------------------------------------------------- library images

flycap2_sdk_image::flycap2_sdk_image() : image_(new fc2_image{}), owned_(true)
{
    // The entry is tested because the object can be built without the library. It then holds a
    // zeroed record, with no size and null pixels.
    if (FC2(fc2CreateImage))
        FC2(fc2CreateImage)(image_);
}

// owned_ keeps its default of false, so the destructor leaves the record and its pixels to the
// library. The wrapper copies nothing and must not outlive the image it was given.
flycap2_sdk_image::flycap2_sdk_image(fc2_image* borrowed) : image_(borrowed) {}

flycap2_sdk_image::~flycap2_sdk_image()
{
    if (!owned_)
        return;
    // The library releases what it attached to the record first. The record itself came from new
    // in the constructor and is deleted after that, since the library call still needs it.
    if (FC2(fc2DestroyImage))
        FC2(fc2DestroyImage)(image_);
    delete image_;
}

void flycap2_sdk_image::get_dimensions(UINT32* rows, UINT32* columns, UINT32* stride, UINT32* code) const
{
    *rows = image_->rows;
    *columns = image_->columns;
    *stride = image_->stride;
    *code = static_cast<UINT32>(image_->pixel_format);
}

const UINT8* flycap2_sdk_image::get_data() const
{
    // Points into the image's own memory, so it is valid only as long as that image is neither
    // destroyed nor filled again.
    return image_->data;
}

void flycap2_sdk_image::set_color_processing(INT32 method)
{
    if (FC2(fc2SetImageColorProcessing))
        FC2(fc2SetImageColorProcessing)(image_, method);
}

bool flycap2_sdk_image::convert(UINT32 code, flycap2_image* out)
{
    // The library can write only into one of its own records. A null target, or another kind of
    // flycap2_image, gives a null cast and so false.
    auto* target = dynamic_cast<flycap2_sdk_image*>(out);
    if (target == nullptr || FC2(fc2ConvertImageTo) == nullptr)
        return false;
    return FC2(fc2ConvertImageTo)(static_cast<int>(code), image_, target->image_) == FC2_OK;
}

// ---------------------------------------------------------------- open and close

c_capture_flycap2::~c_capture_flycap2()
{
    // Inside a destructor the virtual call resolves to this class's own close, which does nothing
    // when the capture is already closed.
    close_specific();
}

INT32 c_capture_flycap2::open_specific(INT32 device_index, FLOAT32, const o_str*)
{
    // An open capture is refused rather than reopened, since its context and list entry would be
    // overwritten. The frame rate and the device id are not used: the camera is found by its index
    // only.
    if (b_open || device_index < 0 || !flycap2_library_ready())
        return -1;
    fc2_context made = nullptr;
    int error = FC2(fc2CreateContext)(&made);
    if (error != FC2_OK) {
        print_error("FlyCap2, error creating a context (%s)", flycap2_error_text(error));
        return -1;
    }
    fc2_guid guid{};
    int interface_type = FC2_INTERFACE_UNKNOWN;
    // The index is turned into the camera's GUID, which does not depend on the context it was
    // asked on. That is why it can still be used after the context is replaced below.
    error = FC2(fc2GetCameraFromIndex)(made, static_cast<unsigned int>(device_index), &guid);
    if (error == FC2_OK)
        error = FC2(fc2GetInterfaceTypeFromGuid)(made, &guid, &interface_type);
    // A GigE camera answers its transport calls only on a context made for
    // GigE cameras; the finding context goes.
    const bool gige = error == FC2_OK && interface_type == FC2_INTERFACE_GIGE;
    if (gige) {
        FC2(fc2DestroyContext)(made);
        // Cleared so that no destroyed context remains in the variable if making the GigE context
        // fails. That path returns with nothing to destroy.
        made = nullptr;
        error = FC2(fc2CreateGigEContext)(&made);
        if (error != FC2_OK) {
            print_error("FlyCap2, error creating a context (%s)", flycap2_error_text(error));
            return -1;
        }
    }
    // Skipped when the GUID or the interface type could not be read. All three failures then share
    // the one error line and the one clean-up below.
    if (error == FC2_OK)
        error = FC2(fc2Connect)(made, &guid);
    if (error != FC2_OK) {
        print_error("FlyCap2, error connecting camera %d (%s)", device_index, flycap2_error_text(error));
        FC2(fc2DestroyContext)(made);
        return -1;
    }
    // The members are written only from here on, after the connection succeeded, so a failed open
    // leaves the capture closed and without a context.
    context = made;
    connected = true;
    b_gige = gige;
    // An interface number outside the known range is stored as unknown, so the settings object
    // never holds a stray value.
    if (ui)
        ui->interface_kind = interface_type >= 0 && interface_type < FC2_INTERFACE_UNKNOWN ? interface_type
                                                                                         : FC2_INTERFACE_UNKNOWN;
    for (INT32 i = 0; i < c_flycap2_ui::PROPERTY_NB; i++) {
        st_flycap2_property& c = properties[i];
        // Each record starts from its defaults again, so nothing of a camera opened earlier
        // remains. The type is set at once because the library is asked by type, not by position:
        // position 5, for example, asks for type 3, white balance.
        c = st_flycap2_property{};
        c.type = property_types[i];
        fc2_property_info info{};
        info.type = c.type;
        // A property the camera does not answer for keeps exist off, and apply_settings then
        // passes over it.
        if (FC2(fc2GetPropertyInfo)(context, &info) != FC2_OK)
            continue;
        c.exist = info.present != 0;
        c.auto_ok = info.auto_supported != 0;
        c.manual_ok = info.manual_supported != 0;
        c.onoff_ok = info.on_off_supported != 0;
        c.onepush_ok = info.one_push_supported != 0;
        c.abs_ok = info.abs_supported != 0;
        c.value_int_min = info.min;
        c.value_int_max = info.max;
        c.value_abs_min = info.abs_min;
        c.value_abs_max = info.abs_max;
        // The last byte is forced to zero because the array is read as a C string just after, and
        // a full array would otherwise have no end.
        info.unit_abbreviation[sizeof(info.unit_abbreviation) - 1] = 0;
        c.value_abs_unit.set(info.unit_abbreviation);
    }
    for (INT32 k = 0; k < c_flycap2_ui::GIGE_NB; k++) {
        st_flycap2_gige_property& c = gige_properties[k];
        c = st_flycap2_gige_property{};
        c.type = gige_property_types[k];
        fc2_gige_property p{};
        p.type = c.type;
        // On a camera that is not GigE the call is not made at all. The record then holds only its
        // type.
        if (!b_gige || FC2(fc2GetGigEProperty)(context, &p) != FC2_OK)
            continue;
        c.readable = p.readable != 0;
        c.writable = p.writable != 0;
        c.value_int_min = p.min;
        c.value_int_max = p.max;
        c.value_int = static_cast<INT32>(p.value);
    }
    // The conversion target lives from open to close. It has to be there before the first frame,
    // since on_image drops a frame that needs converting when there is no target.
    converted_owned_ = new flycap2_sdk_image();
    image_converted = converted_owned_;
    g_flycap2.captures.push_back(this);
    b_open = true;
    return 0;
}

void c_capture_flycap2::close_specific()
{
    if (!b_open)
        return;
    // Capture stops while the context is still connected, and before the conversion image is
    // deleted: the streamed callback works on this object and writes into that image.
    if (b_running && context != nullptr)
        stop();
    b_open = false;
    // This erases the capture's own node, so code that closes captures while walking the list must
    // not go on with the iterator of the one it closed.
    g_flycap2.captures.remove(this);
    if (context != nullptr) {
        // A failed disconnection, as with an unplugged camera, is only reported. The context is
        // destroyed all the same, so it does not leak.
        const int error = FC2(fc2Disconnect)(context);
        if (error != FC2_OK)
            print_error("FlyCap2, error disconnecting camera (%s)", flycap2_error_text(error));
        FC2(fc2DestroyContext)(context);
        context = nullptr;
    }
    connected = false;
    // image_converted is public and may have been pointed at another image. Only the capture's own
    // image is forgotten and deleted here.
    if (image_converted == converted_owned_)
        image_converted = nullptr;
    delete converted_owned_;
    converted_owned_ = nullptr;
}

// ---------------------------------------------------------------- modes

namespace {

// The pixel format and size that one standard mode delivers.
struct video_mode_row {
    INT32 format;
    INT32 width, height;
};
// Row i holds the library's standard mode i.
const video_mode_row video_modes[] = {
    {qvk::UNKNOWN, 160, 120},    {qvk::YUV_422, 320, 240},    {qvk::UNKNOWN, 640, 480},
    {qvk::YUV_422, 640, 480},    {qvk::RGB_INT8, 640, 480},   {qvk::RED_INT8, 640, 480},
    {qvk::RED_INT16, 640, 480},  {qvk::YUV_422, 800, 600},    {qvk::RGB_INT8, 800, 600},
    {qvk::RED_INT8, 800, 600},   {qvk::RED_INT16, 800, 600},  {qvk::YUV_422, 1024, 768},
    {qvk::RGB_INT8, 1024, 768},  {qvk::RED_INT8, 1024, 768},  {qvk::RED_INT16, 1024, 768},
    {qvk::YUV_422, 1280, 960},   {qvk::RGB_INT8, 1280, 960},  {qvk::RED_INT8, 1280, 960},
    {qvk::RED_INT16, 1280, 960}, {qvk::YUV_422, 1600, 1200},  {qvk::RGB_INT8, 1600, 1200},
    {qvk::RED_INT8, 1600, 1200}, {qvk::RED_INT16, 1600, 1200},
};
// Ties the table to the library's numbering: indexes 0 to 22 are standard modes, and 23, the first
// index past the table, is Format7. Adding or dropping a row would break that.
static_assert(std::size(video_modes) == 23);
constexpr INT32 FORMAT7 = 23;

}  // namespace

bool c_capture_flycap2::set_video_mode()
{
    if (ui == nullptr || context == nullptr)
        return false;
    // An option outside code_rows gives code 0, which no row holds, so it maps to the unknown
    // format.
    const INT32 option = ui->pixel_format;
    pixel_code = option >= 0 && option < static_cast<INT32>(std::size(code_rows)) ? code_rows[option].code : 0;
    // Any resolution outside the table selects Format7, and a GigE camera always does. Resolution
    // 7 is YUV_422 at 800 x 600 on other cameras, but Format7 on a GigE camera; 23 or -1 is
    // Format7 on both.
    if (b_gige || ui->resolution > 22 || ui->resolution < 0) {
        video_mode = FORMAT7;
        _format_src = flycap2_to_pixel_format(pixel_code);
    } else {
        video_mode = ui->resolution;
        _format_src = video_modes[video_mode].format;
    }
    if (video_mode == FORMAT7) {
        fc2_format7_info info{};
        int supported = 0;
        int error = FC2(fc2GetFormat7Info)(context, &info, &supported);
        if (error != FC2_OK) {
            print_error("FlyCap2, error getting Format7 Info (%s)", flycap2_error_text(error));
            return false;
        }
        fc2_format7_settings settings{};
        settings.offset_x = static_cast<UINT32>(ui->x_offset);
        settings.offset_y = static_cast<UINT32>(ui->y_offset);
        // The wanted size is limited to what the camera reports: a width of 2000 on a camera whose
        // maximum is 1288 asks for 1288.
        settings.width = std::min(static_cast<UINT32>(ui->x_res), info.max_width);
        settings.height = std::min(static_cast<UINT32>(ui->y_res), info.max_height);
        settings.pixel_format = static_cast<int>(pixel_code);
        int valid = 0;
        fc2_format7_packet_info packet{};
        error = FC2(fc2ValidateFormat7Settings)(context, &settings, &valid, &packet);
        if (error != FC2_OK) {
            print_error("FlyCap2, couldn't validate Format7 settings (%s)", flycap2_error_text(error));
            return false;
        }
        // The validation can succeed as a call and still answer "not valid". That answer is turned
        // into the nonzero error 1, so the check below covers both a refused setting and a failed
        // push. The packet size is the one the validation recommended.
        error = valid ? FC2(fc2SetFormat7ConfigurationPacket)(context, &settings, packet.recommended_bytes) : 1;
        if (error != FC2_OK) {
            print_error("FlyCap2, Format7 settings are not valid (%s)", flycap2_error_text(error));
            return false;
        }
        fc2_format7_settings back{};
        unsigned int packet_size = 0;
        float percentage = 0;
        error = FC2(fc2GetFormat7Configuration)(context, &back, &packet_size, &percentage);
        if (error != FC2_OK)
            print_error("FlyCap2; error getting Format7 settings (%s)", flycap2_error_text(error));
        // The stream takes the size and format that the camera reports back, not those that were
        // asked for.
        const INT32 format = flycap2_to_pixel_format(static_cast<UINT32>(back.pixel_format));
        if (pixel_format_get(format).preferred_format == qvk::UNKNOWN)
            return false;
        set_frame_format(static_cast<INT32>(back.width), static_cast<INT32>(back.height), format);
        return true;
    }
    const int rate = ui->framerate;
    int supported = 0;
    // Whether this camera offers the mode at this rate is asked before setting it, so an
    // unsupported pair leaves the camera as it was.
    int error = FC2(fc2GetVideoModeAndFrameRateInfo)(context, video_mode, rate, &supported);
    if (error != FC2_OK) {
        print_error("FlyCap2, error getting VideoMode Info(%s)", flycap2_error_text(error));
        return false;
    }
    if (!supported) {
        print_error("FlyCap2, VideoMode not supported (%s)", flycap2_error_text(error));
        return false;
    }
    error = FC2(fc2SetVideoModeAndFrameRate)(context, video_mode, rate);
    if (error != FC2_OK) {
        print_error("FlyCap2, error setting VideoMode (%s)", flycap2_error_text(error));
        return false;
    }
    // Starting at -1 makes an answer that was never filled in fail the range check below. The
    // check also refuses 23, Format7, which has no row in the table.
    int mode_back = -1, rate_back = -1;
    error = FC2(fc2GetVideoModeAndFrameRate)(context, &mode_back, &rate_back);
    if (error != FC2_OK) {
        print_error("FlyCap2, error getting VideoMode (%s)", flycap2_error_text(error));
        return false;
    }
    if (mode_back < 0 || mode_back >= static_cast<int>(std::size(video_modes))) {
        print_error("%s() Unknown Format", "c_capture_flycap2::set_video_mode");
        return false;
    }
    // The row is chosen by the mode read back from the camera. The format set here is provisional:
    // on_image sets it again for each frame, so a YUV_422 mode ends up as RGBA_INT8 when its
    // images are converted.
    const video_mode_row& row = video_modes[mode_back];
    set_frame_format(row.width, row.height, row.format);
    return true;
}

// ---------------------------------------------------------------- settings

const INT32 c_capture_flycap2::property_types[c_flycap2_ui::PROPERTY_NB] = {
    12, 13, 0, 1, 6, 3, 10, 14, 15, 16, 17, 2, 4, 5, 7, 8, 9, 11,
};
const INT32 c_capture_flycap2::gige_property_types[c_flycap2_ui::GIGE_NB] = {0, 1, 2, 3};

namespace {

// min + (max - min) x fraction in single precision, truncated.
UINT32 value_in_range(UINT32 min, UINT32 max, FLOAT32 fraction)
{
    // Subtracting as floats avoids an unsigned wrap if max is below min. With min 0, max 1023 and
    // fraction 0.5 the value is 511.5, which truncates to 511.
    const FLOAT32 v = static_cast<FLOAT32>(min) + (static_cast<FLOAT32>(max) - static_cast<FLOAT32>(min)) * fraction;
    // Written as a negated test so that a NaN also gives 0, along with zero and negative values.
    if (!(v > 0))
        return 0;
    // 4294967040 is the largest float below 2 to the power 32. Converting anything larger to
    // UINT32 would be undefined.
    return v >= 4294967040.0f ? 4294967040u : static_cast<UINT32>(v);
}

}  // namespace

void c_capture_flycap2::apply_settings()
{
    if (ui == nullptr || !ui->settings_active)
        return;
    // Here c is the camera-side record and u the settings object's. The two are compared, so that
    // only differences are sent although this runs on every update.
    for (INT32 i = 0; i < c_flycap2_ui::PROPERTY_NB; i++) {
        st_flycap2_property& c = properties[i];
        st_flycap2_property& u = ui->properties[i];
        if (!c.exist || !u.active)
            continue;
        // A one-push request counts as a change by itself only on a camera that supports it.
        const bool changed = u.onoff != c.onoff || u.automatic != c.automatic || u.value != c.value ||
                             u.valueb != c.valueb || (u.onepush_trig && c.onepush_ok);
        if (!changed || context == nullptr || !connected)
            continue;
        // The record takes the new settings before the push. A push that fails is therefore not
        // repeated, with its error line, on each following frame, but only after the next change.
        c.onoff = u.onoff;
        c.automatic = u.automatic;
        c.value = u.value;
        c.valueb = u.valueb;
        fc2_property p{};
        p.type = c.type;
        // Each switch is sent on only if the camera supports it. Without manual support both
        // values stay 0.
        p.on_off = c.onoff_ok && u.onoff;
        p.auto_manual = c.auto_ok && u.automatic;
        if (c.manual_ok) {
            p.value_a = value_in_range(c.value_int_min, c.value_int_max, u.value);
            // Value B is white balance's second value only.
            p.value_b = c.type == 3 ? value_in_range(c.value_int_min, c.value_int_max, u.valueb) : 0;
        }
        // The request is used up here, so one press triggers one adjustment and not one per frame.
        if (u.onepush_trig) {
            p.one_push = 1;
            u.onepush_trig = false;
        }
        const int error = FC2(fc2SetProperty)(context, &p);
        // Once this happens, the remaining properties are skipped by the connection test above,
        // and the next update closes the capture.
        if (error == FC2_NOT_CONNECTED)
            connected = false;
        if (error != FC2_OK)
            print_error("FlyCapture2, error setting property (%s)", flycap2_error_text(error));
        // What the camera really took can differ from what was sent. The record starts at zero, so
        // a failed read shows 0.
        fc2_property back{};
        back.type = c.type;
        FC2(fc2GetProperty)(context, &back);
        c.value_abs = c.abs_ok ? back.abs_value : 0;
        c.value_int = static_cast<INT32>(back.value_a);
        u.exist = c.exist;
        u.onoff_ok = c.onoff_ok;
        u.auto_ok = c.auto_ok;
        u.manual_ok = c.manual_ok;
        u.onepush_ok = c.onepush_ok;
        u.value_int = c.value_int;
        u.value_abs = c.value_abs;
        u.value_int_min = c.value_int_min;
        u.value_int_max = c.value_int_max;
        u.value_abs_min = c.value_abs_min;
        u.value_abs_max = c.value_abs_max;
        u.value_abs_unit = c.value_abs_unit;
    }
    if (!b_gige)
        return;
    for (INT32 k = 0; k < c_flycap2_ui::GIGE_NB; k++) {
        st_flycap2_gige_property& c = gige_properties[k];
        st_flycap2_gige_property& u = ui->gige_properties[k];
        if (!c.writable || !u.active || u.value == c.value || context == nullptr || !connected)
            continue;
        c.value = u.value;
        fc2_gige_property p{};
        p.type = c.type;
        p.value = value_in_range(c.value_int_min, c.value_int_max, u.value);
        const int error = FC2(fc2SetGigEProperty)(context, &p);
        if (error != FC2_OK)
            print_error("FlyCapture2, error setting property (%s)", flycap2_error_text(error));
        fc2_gige_property back{};
        back.type = c.type;
        // Unlike the properties above, a failed read here keeps the last value known.
        if (FC2(fc2GetGigEProperty)(context, &back) == FC2_OK)
            c.value_int = static_cast<INT32>(back.value);
        u.readable = c.readable;
        u.writable = c.writable;
        u.value_int = c.value_int;
        u.value_int_min = c.value_int_min;
        u.value_int_max = c.value_int_max;
    }
}

// ---------------------------------------------------------------- run, frames, stop

void flycap2_image_callback(fc2_image* image, void* capture)
{
    // The pointer is the one run handed to the library at the start, so the capture must stay
    // alive until its capture is stopped.
    auto* self = static_cast<c_capture_flycap2*>(capture);
    if (self == nullptr || image == nullptr)
        return;
    // Held for the whole of on_image, since the format change, the conversion image and the frame
    // delivery belong together.
    std::lock_guard<std::mutex> hold(self->lock);
    flycap2_sdk_image view(image);
    self->on_image(view);
}

bool c_capture_flycap2::run(bool streamed)
{
    if (!b_open || b_running) {
        b_running = false;
        return false;
    }
    if (context == nullptr || !connected) {
        print_error("FlyCap2 : PGR camera is not connected");
        b_running = false;
        return false;
    }
    print_capture("FlyCap2 : PGR camera is connected");
    // A GigE camera runs as the others do, its mode always Format7.
    if (!set_video_mode()) {
        b_running = false;
        return false;
    }
    // Ten buffers, the oldest frames dropped, a grab that waits 1 ms at
    // most, any bus speed (13) and the bandwidth allocation unspecified (3).
    // The answer is not checked: a camera that keeps its own configuration
    // still captures.
    fc2_config config{};
    config.buffer_nb = 10;
    config.grab_timeout = 1;
    config.isoch_bus_speed = 13;
    config.async_bus_speed = 13;
    config.bandwidth_allocation = 3;
    FC2(fc2SetConfiguration)(context, &config);
    // update and camera_connected choose between pulled and streamed behaviour by this flag. Each
    // failure below clears it again.
    b_streaming = streamed;
    const int error = streamed ? FC2(fc2StartCaptureCallback)(context, &flycap2_image_callback, this)
                               : FC2(fc2StartCapture)(context);
    if (error != FC2_OK) {
        print_error("FlyCap2 : could not start capture (%s)", flycap2_error_text(error));
        b_running = false;
        b_streaming = false;
        return false;
    }
    fc2_property property{};
    property.type = FC2_PROPERTY_FRAME_RATE;
    const int rate_error = FC2(fc2GetProperty)(context, &property);
    if (rate_error != FC2_OK) {
        print_error("FlyCap2; error getting framerate (%s)", flycap2_error_text(rate_error));
        // Started: stopped again, so that a new run starts it afresh.
        FC2(fc2StopCapture)(context);
        b_running = false;
        b_streaming = false;
        return false;
    }
    frame_rate = property.abs_value;
    if (ui)
        ui->framerate_real = frame_rate;
    // Set only after the start and the rate read-back both succeeded, because update and stop do
    // nothing while it is off.
    b_running = true;
    apply_settings();
    // A pulled capture asks for its first frame at once instead of waiting for the next update.
    if (!streamed)
        ask_frame();
    return b_running;
}

void c_capture_flycap2::update()
{
    if (!b_running || context == nullptr)
        return;
    // Checked before anything is sent to the camera. Closing also ends the run, so later updates
    // return at the top.
    if (!camera_connected()) {
        close_specific();
        return;
    }
    apply_settings();
    if (!b_streaming)
        ask_frame();
}

bool c_capture_flycap2::camera_connected()
{
    if (context == nullptr || !connected)
        return false;
    if (b_streaming) {
        fc2_property probe{};
        probe.type = FC2_PROPERTY_FRAME_RATE;
        // Only this answer marks the camera as gone. Any other error may be passing and leaves the
        // capture open.
        if (FC2(fc2GetProperty)(context, &probe) == FC2_NOT_CONNECTED)
            connected = false;
    }
    return connected;
}

void c_capture_flycap2::ask_frame()
{
    if (context == nullptr)
        return;
    // A fresh library image for each pull, destroyed on return, so on_image must finish with the
    // pixels before this method ends.
    flycap2_sdk_image image;
    const int error = FC2(fc2RetrieveBuffer)(context, image.image());
    // Only the flag changes here. The closing is left to the next update, so the capture is not
    // torn down in the middle of a pull.
    if (error == FC2_NOT_CONNECTED)
        connected = false;
    // A time-out is normal and stays silent: at 30 frames a second images are about 33 ms apart,
    // while the grab waits 1 ms, so a pull can well find none.
    if (error != FC2_OK && error != FC2_TIMEOUT)
        print_error("FlyCap2, error retrieving buffer (%s)", flycap2_error_text(error));
    else if (error == FC2_OK)
        on_image(image);
    if (ui)
        ui->framerate_real = frame_rate;
}

void c_capture_flycap2::stop()
{
    if (!b_running || context == nullptr)
        return;
    const int error = FC2(fc2StopCapture)(context);
    if (error != FC2_OK)
        print_error("FlyCap2, error stopping capture (%s)", flycap2_error_text(error));
    // Cleared even when the library reports an error, so the capture counts as stopped and a close
    // can go on.
    b_running = false;
    b_streaming = false;
}

INT32 c_capture_flycap2::get_device_nb()
{
    return g_flycap2.camera_nb;
}

void c_capture_flycap2::on_image(flycap2_image& image)
{
    UINT32 rows = 0, columns = 0, stride = 0, code = 0;
    // rows and columns stay those of the source image throughout, while stride is replaced when
    // the image is converted.
    image.get_dimensions(&rows, &columns, &stride, &code);
    const UINT8* pixels = image.get_data();
    INT32 format = qvk::UNKNOWN;
    switch (code) {
    case 0x80000000u: format = qvk::RED_INT8; break;
    case 0x80000008u: format = qvk::BGR_INT8; break;
    case 0x08000000u: format = qvk::RGB_INT8; break;
    // These two are the reverse of flycap2_to_pixel_format, as the camera
    // delivers them.
    case 0x40000002u: format = qvk::BGRA_INT8; break;
    case 0x40000008u: format = qvk::RGBA_INT8; break;
    default: {
        // Set on the source image before the conversion, which reads it from there. Without a
        // settings object method 0 is used.
        image.set_color_processing(ui ? ui->color_processing : 0);
        // The frame is dropped before the stream's format is touched, so the last good format
        // stays in force.
        if (image_converted == nullptr || !image.convert(CODE_RGBA, image_converted))
            return;
        UINT32 r = 0, c = 0, code_out = 0;
        // The row length must now be that of the converted pixels: an unpadded row of 640 pixels
        // goes from 1280 bytes at two bytes each to 2560 in RGBA.
        image_converted->get_dimensions(&r, &c, &stride, &code_out);
        pixels = image_converted->get_data();
        format = qvk::RGBA_INT8;
        break;
    }
    }
    // Set before the pixels are handed over, on each frame, since the camera's real format may
    // differ from the one set_video_mode chose.
    set_frame_format(INT32(columns), INT32(rows), format);
    got_frame(pixels, "FlyCap2 image", INT32(stride), false);
}
