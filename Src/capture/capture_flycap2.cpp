// c_capture_flycap2 (capture_flycap2.h): the enumeration with the version
// verdict, the refused open and the frame hand-over. View thread.
#include "capture/capture_flycap2.h"

#include <algorithm>

#include "base/print.h"
#include "capture/flycap2_ui.h"
#include "gol/tex/pixel_format.h"

flycap2_state g_flycap2;
o_str flycap2_dll_version;

namespace {

struct code_row {
    UINT32 code;
    INT32 format;
};
const code_row code_rows[] = {
    {0x80000000u, qvk::RED_INT8},      {0x00100000u, qvk::RED_12BIT},     {0x04000000u, qvk::RED_INT16},
    {0x01000000u, qvk::RED_INT16_SIGNED}, {0x40000000u, qvk::YUV_411},   {0x20000000u, qvk::YUV_422},
    {0x40000001u, qvk::YUV_422_JPEG},  {0x10000000u, qvk::YUV_444},       {0x08000000u, qvk::RGB_INT8},
    {0x40000002u, qvk::RGBA_INT8},     {0x02000000u, qvk::RGB_INT16},     {0x00800000u, qvk::RGB_INT16_SIGNED},
    {0x80000008u, qvk::BGR_INT8},      {0x40000008u, qvk::BGRA_INT8},     {0x02000001u, qvk::BGR_INT16},
    {0x02000002u, qvk::BGRA_INT16},    {0x00400000u, qvk::RED_INT8},      {0x00080000u, qvk::RED_12BIT},
    {0x00200000u, qvk::RED_INT16},
};

constexpr UINT32 CODE_RGBA = 0x40000002u;

}  // namespace

INT32 flycap2_to_pixel_format(UINT32 code)
{
    for (const code_row& r : code_rows)
        if (r.code == code)
            return r.format;
    return qvk::UNKNOWN;
}

bool flycap2_library_version(UINT32 version[4])
{
    std::fill(version, version + 4, 0u);
    return false;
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
    g_flycap2.camera_nb = 0;
    if (!g_flycap2.ready) {
        print_capture("flycap2 not initialized,");
        print_capture("\tprobably because param start_with_ptgrey OFF in pref.");
        return 0;
    }
    if (g_flycap2.version_pending) {
        UINT32 v[4];
        if (!flycap2_library_version(v)) {
            // Without the SDK there is no version to judge.
            print_error("Error calling FlyCapture2::Utilities::GetLibraryVersion()");
        } else {
            o_str text;
            for (INT32 i = 0; i < 4; i++) {
                if (i > 0)
                    text.add(".");
                text.add_int(INT32(v[i]));
            }
            flycap2_dll_version = text;
            flycap2_version_verdict(v[0], v[1], v[2], v[3]);
        }
        g_flycap2.version_pending = false;
    }
    return 0;
}

c_capture_flycap2::~c_capture_flycap2()
{
    close_specific();
}

INT32 c_capture_flycap2::open_specific(INT32, FLOAT32, const o_str*)
{
    return -1;
}

void c_capture_flycap2::close_specific()
{
    if (!b_open)
        return;
    stop();
    b_open = false;
    g_flycap2.captures.remove(this);
}

bool c_capture_flycap2::run(bool)
{
    b_running = false;
    return false;
}

void c_capture_flycap2::stop()
{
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
        image.set_color_processing(ui ? ui->color_processing : 0);
        if (image_converted == nullptr || !image.convert(CODE_RGBA, image_converted))
            return;
        UINT32 r = 0, c = 0, code_out = 0;
        image_converted->get_dimensions(&r, &c, &stride, &code_out);
        pixels = image_converted->get_data();
        format = qvk::RGBA_INT8;
        break;
    }
    }
    set_frame_format(INT32(columns), INT32(rows), format);
    got_frame(pixels, "FlyCap2 image", INT32(stride), false);
}
