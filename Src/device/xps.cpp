// c_xps with its factory and parameter table, and set_xps_colors, which
// owns the lighting driver's handle and request. View thread only.
#include "device/xps.h"

#include <cstring>

#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/lighting_driver.h"
#include "platform/system_error.h"

// Sends three light colors and an intensity to the lighting driver, and only when they differ from
// the last ones sent. Each frame the running instance passes its parameters to set_xps_colors,
// which opens the driver on first use and keeps one handle and request for all objects. A failed
// request stops further sending until the state is reset. At the quit the colors of instance_off,
// if there is one, are sent instead.
c_xps* c_xps::instance = nullptr;
c_xps* c_xps::instance_off = nullptr;

namespace {

constexpr UINT32 XPS_CONTROL_CODE = 0x0022209C;
constexpr INT32 REQUEST_SIZE = 44;

// The driver state of every c_xps.
struct xps_driver_context {
    bool have_handle = false;
    INT64 handle = -1;
    UINT8 request[REQUEST_SIZE] = {};
    UINT8 sent[4] = {};     // bytes 4-7 as sent last
    bool lights_on = true;  // off after a failed request, until the next run
};
xps_driver_context g_xps;

#define XPS_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 1, 0, 0, 1) \
    ROW(&color_back, param_type::Int32, "color_back", 1, 0, 0, 16) \
    ROW(&color_side, param_type::Int32, "color_side", 1, 0, 0, 16) \
    ROW(&color_front, param_type::Int32, "color_front", 1, 0, 0, 16) \
    ROW(&intensity, param_type::Int32, "intensity", 1, 0, 0, 7)

const c_param_def xps_params[] = {
#define XPS_DEF(storage, ...) {__VA_ARGS__},
    XPS_ROWS(XPS_DEF)
#undef XPS_DEF
};
static_assert(sizeof(xps_params) / sizeof(xps_params[0]) == c_xps::PARAM_NB);

}  // namespace

c_factory_base* c_xps::get_factory()
{
    static c_factory<c_xps> factory("xps", c_obj_ui::get_factory(), "Xps LED", "xps", nullptr);
    return &factory;
}

c_xps::c_xps(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(xps_params, PARAM_NB);
}

// The handle is shared, so deleting any c_xps closes it; a later set_xps_colors opens it again.
c_xps::~c_xps()
{
    if (g_xps.have_handle)
        lighting_driver::driver.close(g_xps.handle);
    g_xps.have_handle = false;
    g_xps.handle = -1;
    if (instance == this)
        instance = nullptr;
    if (instance_off == this)
        instance_off = nullptr;
}

void c_xps::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define XPS_VALUE(storage, ...) storage,
        XPS_ROWS(XPS_VALUE)
#undef XPS_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_xps::update()
{
    if (_active)
        set_xps_colors(color_back, color_side, color_front, intensity);
}

// Returns 1 only when a request went out and succeeded; 0 also covers unchanged colors and
// switched-off lights.
INT32 set_xps_colors(INT32 back, INT32 side, INT32 front, INT32 intensity)
{
    if (!g_xps.lights_on)
        return 0;
    if (!g_xps.have_handle) {
        // Set before the open, so a failed open is not tried again on each frame.
        g_xps.have_handle = true;
        g_xps.handle = lighting_driver::driver.open();
        std::memset(g_xps.request, 0, sizeof g_xps.request);
        if (g_xps.handle < 0) {
            print_error("XPS CreateFileA(\\\\.\\APPDRV) failed: %s", get_last_error_string());
            return 0;
        }
        g_xps.request[0] = 0x04;
        g_xps.request[1] = 0x00;
        g_xps.request[2] = 0x06;
        g_xps.request[3] = 0x00;
        g_xps.request[8] = 1;
    }
    // The byte order is not the argument order: back 3, side 5, front 7, intensity 2 become 5, 7,
    // 3, 2.
    g_xps.request[4] = static_cast<UINT8>(side);
    g_xps.request[5] = static_cast<UINT8>(front);
    g_xps.request[6] = static_cast<UINT8>(back);
    g_xps.request[7] = static_cast<UINT8>(intensity);
    if (std::memcmp(g_xps.request + 4, g_xps.sent, 4) == 0)
        return 0;
    // Stored before the request is made, so sent holds the last attempt, whatever its result.
    std::memcpy(g_xps.sent, g_xps.request + 4, 4);
    if (lighting_driver::driver.control(g_xps.handle, XPS_CONTROL_CODE, g_xps.request, REQUEST_SIZE))
        return 1;
    print_error("%s() DeviceIoControl failed: %s", "set_xps_colors", get_last_error_string());
    print_error("Switching Off XPS lights command until next run.");
    g_xps.lights_on = false;
    return 0;
}

// Besides closing the handle, this forgets the bytes sent last and turns lights_on back on, so the
// next call opens the driver afresh.
void xps_driver_reset()
{
    if (g_xps.have_handle)
        lighting_driver::driver.close(g_xps.handle);
    g_xps = xps_driver_context();
}

const UINT8* xps_request()
{
    return g_xps.request;
}

void xps_frame_update()
{
    if (c_xps::instance)
        c_xps::instance->update();
}

void xps_colors_restore()
{
    c_xps* running = c_xps::instance;
    if (running == nullptr || !running->_active)
        return;
    // Without an off object the running one's own colors are used; if they equal the bytes sent
    // last, no request is made.
    const c_xps* off = c_xps::instance_off ? c_xps::instance_off : running;
    set_xps_colors(off->color_back, off->color_side, off->color_front, off->intensity);
}
