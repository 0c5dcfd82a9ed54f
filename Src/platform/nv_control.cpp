// The NV-CONTROL X extension bound at run time (nv_control.h): the entry
// points, the connection and the board's attributes. View thread only.
#include "platform/nv_control.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/library.h"
#include "platform/system_error.h"

C_PCHAR nv_control_library = "libXNVCtrl.so.0";

namespace {

// The extension's attribute numbers used here.
constexpr unsigned int NV_CTRL_BUS_TYPE = 5;
constexpr unsigned int NV_CTRL_VIDEO_RAM = 6;
constexpr unsigned int NV_CTRL_SYNC_TO_VBLANK = 9;
constexpr unsigned int NV_CTRL_FSAA_MODE = 11;
constexpr unsigned int NV_CTRL_BUS_RATE = 224;
constexpr unsigned int NV_CTRL_STRING_PRODUCT_NAME = 0;
constexpr unsigned int NV_CTRL_STRING_NVIDIA_DRIVER_VERSION = 3;

struct nv_entries {
    Bool (*query_extension)(Display*, int*, int*) = nullptr;
    Bool (*is_nv_screen)(Display*, int) = nullptr;
    Bool (*query_attribute)(Display*, int, unsigned int, unsigned int, int*) = nullptr;
    Bool (*query_string)(Display*, int, unsigned int, unsigned int, char**) = nullptr;
    void (*set_attribute)(Display*, int, unsigned int, unsigned int, int) = nullptr;
};

struct nv_state {
    void* library = nullptr;
    std::string library_name;  // the file the library was bound from
    nv_entries calls;
    Display* display = nullptr;
    int screen = -1;
};
nv_state nv;

template <typename T>
bool bind(T& slot, C_PCHAR name)
{
    slot = reinterpret_cast<T>(system_library_symbol(nv.library, name));
    return slot != nullptr;
}

std::string string_attribute(unsigned int attribute)
{
    char* text = nullptr;
    std::string out;
    if (nv.calls.query_string(nv.display, nv.screen, 0, attribute, &text) && text)
        out = text;
    if (text)
        XFree(text);
    return out;
}

INT32 int_attribute(unsigned int attribute)
{
    int value = 0;
    return nv.calls.query_attribute(nv.display, nv.screen, 0, attribute, &value) ? value : -1;
}

}  // namespace

bool nv_control_open()
{
    if (nv.display)
        return true;
    // Bound again when another file is named (tests name a stand-in).
    if (nv.library && nv.library_name != nv_control_library) {
        system_library_close(nv.library);
        nv = nv_state{};
    }
    if (nv.library == nullptr) {
        nv.library = system_library_open(nv_control_library);
        if (nv.library == nullptr) {
            platform_error_set("%s", system_library_error());
            return false;
        }
        nv.library_name = nv_control_library;
        nv_entries& c = nv.calls;
        if (!bind(c.query_extension, "XNVCTRLQueryExtension") || !bind(c.is_nv_screen, "XNVCTRLIsNvScreen") ||
            !bind(c.query_attribute, "XNVCTRLQueryAttribute") ||
            !bind(c.query_string, "XNVCTRLQueryStringAttribute") || !bind(c.set_attribute, "XNVCTRLSetAttribute")) {
            platform_error_set("%s", system_library_error());
            system_library_close(nv.library);
            nv = nv_state{};
            return false;
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        platform_error_set("can't open the X display %s", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return false;
    }
    int event_base = 0, error_base = 0;
    if (!nv.calls.query_extension(display, &event_base, &error_base)) {
        platform_error_set("the X server has no NV-CONTROL extension");
        XCloseDisplay(display);
        return false;
    }
    for (int s = 0; s < ScreenCount(display); s++)
        if (nv.calls.is_nv_screen(display, s)) {
            nv.display = display;
            nv.screen = s;
            return true;
        }
    platform_error_set("no X screen is driven by an NVIDIA board");
    XCloseDisplay(display);
    return false;
}

void nv_control_close()
{
    if (nv.display)
        XCloseDisplay(nv.display);
    nv.display = nullptr;
    nv.screen = -1;
}

bool nv_control_is_open()
{
    return nv.display != nullptr;
}

bool nv_control_board_read(nv_control_board& out)
{
    out = nv_control_board{};
    if (nv.display == nullptr)
        return false;
    out.product = string_attribute(NV_CTRL_STRING_PRODUCT_NAME);
    out.driver = string_attribute(NV_CTRL_STRING_NVIDIA_DRIVER_VERSION);
    out.bus_type = int_attribute(NV_CTRL_BUS_TYPE);
    out.bus_rate = int_attribute(NV_CTRL_BUS_RATE);
    out.video_ram_kb = int_attribute(NV_CTRL_VIDEO_RAM);
    out.fsaa_mode = int_attribute(NV_CTRL_FSAA_MODE);
    out.sync_to_vblank = int_attribute(NV_CTRL_SYNC_TO_VBLANK);
    return true;
}

bool nv_control_sync_to_vblank_set(bool on)
{
    if (nv.display == nullptr)
        return false;
    nv.calls.set_attribute(nv.display, nv.screen, 0, NV_CTRL_SYNC_TO_VBLANK, on ? 1 : 0);
    XFlush(nv.display);
    return true;
}
