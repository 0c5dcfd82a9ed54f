// The XInput2 tablet backend: libXi bound at run time, pen devices found by
// name among the slave pointers of the display. Contexts are not opened
// here yet, so a present pen reports no context. View thread only.
#include "platform/tablet.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>

namespace tablet_api {

namespace {

typedef XIDeviceInfo* (*query_fn)(Display*, int, int*);
typedef void (*free_fn)(XIDeviceInfo*);

void* xi_library = nullptr;
query_fn xi_query = nullptr;
free_fn xi_free = nullptr;
INT32 pen_count = 0;
std::string pen_name;

bool is_pen(const char* name)
{
    std::string text = name ? name : "";
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find("stylus") != std::string::npos || text.find("pen") != std::string::npos ||
           text.find("eraser") != std::string::npos || text.find("wacom") != std::string::npos;
}

void release()
{
    if (xi_library)
        dlclose(xi_library);
    xi_library = nullptr;
    xi_query = nullptr;
    xi_free = nullptr;
    pen_count = 0;
    pen_name.clear();
}

bool load(std::string& error)
{
    release();
    xi_library = dlopen("libXi.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xi_library == nullptr) {
        error = dlerror();
        return false;
    }
    xi_query = reinterpret_cast<query_fn>(dlsym(xi_library, "XIQueryDevice"));
    xi_free = reinterpret_cast<free_fn>(dlsym(xi_library, "XIFreeDeviceInfo"));
    if (xi_query == nullptr || xi_free == nullptr) {
        error = "libXi without XIQueryDevice";
        release();
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "no X display";
        release();
        return false;
    }
    int n = 0;
    XIDeviceInfo* info = xi_query(display, XIAllDevices, &n);
    for (int i = 0; info && i < n; i++) {
        if (info[i].use != XISlavePointer || !is_pen(info[i].name))
            continue;
        if (pen_count == 0)
            pen_name = info[i].name;
        pen_count++;
    }
    if (info)
        xi_free(info);
    XCloseDisplay(display);
    if (pen_count == 0) {
        error = "no pen device";
        release();
        return false;
    }
    return true;
}

INT32 devices()
{
    return pen_count;
}

bool device(device_info& out)
{
    if (pen_count == 0)
        return false;
    out = device_info{};
    out.name = pen_name;
    return true;
}

void* open(void*, bool)
{
    return nullptr;
}

void close(void*) {}
void enable(void*, bool) {}
void overlap(void*, bool) {}

bool packet_get(void*, UINT32, packet&)
{
    return false;
}

}  // namespace

backend linux_backend()
{
    backend b;
    b.load = &load;
    b.unload = &release;
    b.devices = &devices;
    b.device = &device;
    b.open = &open;
    b.close = &close;
    b.enable = &enable;
    b.overlap = &overlap;
    b.packet_get = &packet_get;
    return b;
}

backend current = linux_backend();

}  // namespace tablet_api
