// The XInput2 tablet backend: the pen devices among the slave pointers of
// the process-wide display, one context (the window whose pen events are
// asked for), and the route that turns each pen event into a packet message
// to that window. State under one mutex: load, open and close run on the
// view thread, the route and packet_get on the window thread.
#include "platform/tablet.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/system_window.h"

namespace tablet_api {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr INT32 RING = 256;

struct context_record {
    Window window = 0;
    bool enabled = false;
};

std::mutex lock;
std::vector<pen_device> pens;
int xi_opcode = -1;
context_record the_context;
bool context_open = false;
packet ring[RING];
UINT32 next_serial = 1;

UINT32 fix32(double v)
{
    return v > 0 ? static_cast<UINT32>(v * 65536.0 + 0.5) : 0;
}

bool name_says_pen(const char* name)
{
    std::string text = name ? name : "";
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find("stylus") != std::string::npos || text.find("pen") != std::string::npos ||
           text.find("eraser") != std::string::npos || text.find("wacom") != std::string::npos;
}

// The axis an XInput valuator label names, or -1.
INT32 axis_of_label(Display* display, Atom label)
{
    if (label == None)
        return -1;
    char* name = XGetAtomName(display, label);
    if (name == nullptr)
        return -1;
    static const char* const labels[PEN_AXIS_NB] = {"Abs X", "Abs Y", "Abs Pressure", "Abs Tilt X", "Abs Tilt Y"};
    INT32 found = -1;
    for (INT32 i = 0; i < PEN_AXIS_NB; i++)
        if (std::strcmp(name, labels[i]) == 0)
            found = i;
    XFree(name);
    return found;
}

// The pen description of a slave pointer; false when it is no pen (a
// pressure axis or a pen-like name makes one).
bool pen_of(Display* display, const XIDeviceInfo& info, pen_device& pen)
{
    pen = pen_device{};
    pen.id = info.deviceid;
    pen.name = info.name ? info.name : "";
    std::string lower = pen.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    pen.eraser = lower.find("eraser") != std::string::npos;
    INT32 valuators = 0;
    for (int c = 0; c < info.num_classes; c++) {
        if (info.classes[c]->type != XIValuatorClass)
            continue;
        const XIValuatorClassInfo* v = reinterpret_cast<const XIValuatorClassInfo*>(info.classes[c]);
        valuators++;
        INT32 a = axis_of_label(display, v->label);
        // Unlabelled devices: the first two valuators are X and Y.
        if (a < 0 && v->label == None && v->number < 2)
            a = v->number;
        if (a < 0 || pen.valuator[a] >= 0)
            continue;
        pen.valuator[a] = v->number;
        axis& r = pen.range[a];
        r.min = static_cast<INT32>(std::lround(v->min));
        r.max = static_cast<INT32>(std::lround(v->max));
        // XInput gives units a metre; the device reports lines a centimetre.
        r.resolution = fix32(v->resolution / 100.0);
        pen.value[a] = v->value;
    }
    if (valuators < 2 || pen.valuator[PEN_X] < 0 || pen.valuator[PEN_Y] < 0)
        return false;
    return pen.valuator[PEN_PRESSURE] >= 0 || name_says_pen(info.name);
}

// Asks (mask on) or stops asking (mask off) the pens' events of a window.
void select_pens(Display* display, Window window, bool on)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_Motion);
        XISetMask(bits, XI_ButtonPress);
        XISetMask(bits, XI_ButtonRelease);
    }
    std::vector<XIEventMask> masks(pens.size());
    for (size_t i = 0; i < pens.size(); i++) {
        masks[i].deviceid = pens[i].id;
        masks[i].mask_len = sizeof bits;
        masks[i].mask = bits;
    }
    if (!masks.empty())
        XISelectEvents(display, window, masks.data(), static_cast<int>(masks.size()));
    XFlush(display);
}

void release()
{
    std::lock_guard<std::mutex> hold(lock);
    Display* display = static_cast<Display*>(system_display());
    if (context_open && display)
        select_pens(display, the_context.window, false);
    context_open = false;
    the_context = context_record{};
    pens.clear();
    xi_opcode = -1;
}

bool load(std::string& error)
{
    release();
    Display* display = static_cast<Display*>(system_display());
    if (display == nullptr) {
        error = "no X display";
        return false;
    }
    int opcode = 0, event = 0, err = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &err)) {
        error = "no XInput extension";
        return false;
    }
    // The version the touch input asks as well: one version per client.
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2) {
        error = "no XInput2";
        return false;
    }
    int n = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &n);
    std::vector<pen_device> found;
    for (int i = 0; info && i < n; i++) {
        pen_device pen;
        if (info[i].use == XISlavePointer && info[i].enabled && pen_of(display, info[i], pen))
            found.push_back(pen);
    }
    if (info)
        XIFreeDeviceInfo(info);
    // Without a pen the layer is bound all the same: available says there
    // is nothing to serve.
    // Pens before erasers: device 0 is a pen when there is one.
    std::stable_sort(found.begin(), found.end(),
                     [](const pen_device& a, const pen_device& b) { return !a.eraser && b.eraser; });
    std::lock_guard<std::mutex> hold(lock);
    pens = found;
    xi_opcode = opcode;
    return true;
}

bool available()
{
    std::lock_guard<std::mutex> hold(lock);
    return !pens.empty();
}

INT32 devices()
{
    std::lock_guard<std::mutex> hold(lock);
    return static_cast<INT32>(pens.size());
}

bool device(device_info& out)
{
    std::lock_guard<std::mutex> hold(lock);
    if (pens.empty())
        return false;
    const pen_device& pen = pens[0];
    out = device_info{};
    out.name = pen.name;
    // Pen events come as fast as the device sends them.
    out.packet_rate = 200;
    out.x = pen.range[PEN_X];
    out.y = pen.range[PEN_Y];
    // No height axis: z stays as the device leaves it (no answer).
    out.has_pressure = pen.valuator[PEN_PRESSURE] >= 0;
    if (out.has_pressure)
        out.pressure = pen.range[PEN_PRESSURE];
    bool tilt = false, eraser = false;
    for (const pen_device& p : pens) {
        tilt = tilt || (p.valuator[PEN_TILT_X] >= 0 && p.valuator[PEN_TILT_Y] >= 0);
        eraser = eraser || p.eraser;
    }
    // Orientation in tenths of a degree, 3600 a turn; an eraser device
    // without tilt still tells its end through the altitude's sign.
    out.has_orientation = tilt || eraser;
    if (out.has_orientation) {
        out.orientation[0] = {0, 3599, 0, fix32(3600)};
        out.orientation[1] = {-900, 900, 0, fix32(3600)};
        out.orientation[2] = {0, 3599, 0, fix32(3600)};
    }
    return true;
}

void* open(void* window, bool)
{
    // The system cursor follows the pen whatever the switch says: X moves
    // the core pointer with every slave device.
    system_window* target = static_cast<system_window*>(window);
    Display* display = static_cast<Display*>(system_display());
    std::lock_guard<std::mutex> hold(lock);
    if (target == nullptr || display == nullptr || pens.empty() || target->native_window() == 0)
        return nullptr;
    if (context_open && the_context.window != static_cast<Window>(target->native_window()))
        select_pens(display, the_context.window, false);
    the_context.window = static_cast<Window>(target->native_window());
    the_context.enabled = false;
    const UINT64 trap = system_x_trap_begin();
    select_pens(display, the_context.window, true);
    if (system_x_trap_end(trap) != 0) {
        the_context = context_record{};
        context_open = false;
        return nullptr;
    }
    context_open = true;
    return &the_context;
}

void close(void* context)
{
    Display* display = static_cast<Display*>(system_display());
    std::lock_guard<std::mutex> hold(lock);
    if (!context_open || context != &the_context)
        return;
    if (display)
        select_pens(display, the_context.window, false);
    context_open = false;
    the_context = context_record{};
}

void enable(void* context, bool on)
{
    std::lock_guard<std::mutex> hold(lock);
    if (context_open && context == &the_context)
        the_context.enabled = on;
}

// One context: it is always on top.
void overlap(void*, bool) {}

bool packet_get(void* context, UINT32 serial, packet& out)
{
    std::lock_guard<std::mutex> hold(lock);
    const packet& p = ring[serial % RING];
    if (serial == 0 || p.serial != serial || p.context != context)
        return false;
    out = p;
    return true;
}

}  // namespace

void pen_valuator_set(pen_device& pen, INT32 n, double value)
{
    for (INT32 a = 0; a < PEN_AXIS_NB; a++)
        if (pen.valuator[a] == n)
            pen.value[a] = value;
}

void pen_packet_make(pen_device& pen, INT32 event, INT32 button, UINT32 time, packet& out)
{
    out = packet{};
    out.time = time;
    if (event == PEN_PRESS || event == PEN_RELEASE) {
        // High word 2: a button went down, 1: up; low word: the button.
        out.buttons = (event == PEN_PRESS ? 2u : 1u) << 16 | static_cast<UINT32>(button > 0 ? button - 1 : 0);
        if (button == 1)
            pen.tip_down = event == PEN_PRESS;
    }
    out.x = static_cast<INT32>(std::lround(pen.value[PEN_X]));
    const axis& y = pen.range[PEN_Y];
    out.y = static_cast<INT32>(std::lround(y.min + y.max - pen.value[PEN_Y]));
    if (pen.valuator[PEN_PRESSURE] >= 0) {
        const double pressure = std::max(0.0, pen.value[PEN_PRESSURE]);
        out.pressure = static_cast<UINT32>(std::lround(pressure));
    }
    out.z = (pen.tip_down || out.pressure > 0) ? 0 : PEN_HOVER_Z;
    double altitude = 900, azimuth = 0;
    if (pen.valuator[PEN_TILT_X] >= 0 && pen.valuator[PEN_TILT_Y] >= 0) {
        const double tx = std::tan(std::clamp(pen.value[PEN_TILT_X], -89.0, 89.0) * PI / 180.0);
        const double ty = std::tan(std::clamp(pen.value[PEN_TILT_Y], -89.0, 89.0) * PI / 180.0);
        const double lean = std::hypot(tx, ty);
        if (lean > 0) {
            altitude = std::atan(1.0 / lean) * 1800.0 / PI;
            azimuth = std::atan2(tx, -ty) * 1800.0 / PI;
            if (azimuth < 0)
                azimuth += 3600;
        }
    }
    out.altitude = static_cast<INT32>(std::lround(altitude)) * (pen.eraser ? -1 : 1);
    out.azimuth = static_cast<INT32>(std::lround(azimuth)) % 3600;
}

UINT32 packet_keep(void* context, packet& p)
{
    std::lock_guard<std::mutex> hold(lock);
    if (next_serial == 0)
        next_serial = 1;
    p.serial = next_serial++;
    p.context = context;
    ring[p.serial % RING] = p;
    return p.serial;
}

backend linux_backend()
{
    backend b;
    b.load = &load;
    b.unload = &release;
    b.available = &available;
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

bool tablet_event_route(void* x_event)
{
    using namespace tablet_api;
    XEvent* e = static_cast<XEvent*>(x_event);
    if (e == nullptr || e->type != GenericEvent)
        return false;
    const int type = e->xcookie.evtype;
    if (type != XI_Motion && type != XI_ButtonPress && type != XI_ButtonRelease)
        return false;
    Window window = 0;
    packet p;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (xi_opcode < 0 || e->xcookie.extension != xi_opcode || !context_open)
            return false;
        Display* display = e->xcookie.display;
        if (!XGetEventData(display, &e->xcookie))
            return false;
        const XIDeviceEvent* d = static_cast<const XIDeviceEvent*>(e->xcookie.data);
        pen_device* pen = nullptr;
        for (pen_device& candidate : pens)
            if (d && candidate.id == d->sourceid)
                pen = &candidate;
        if (pen == nullptr || d->event != the_context.window) {
            XFreeEventData(display, &e->xcookie);
            return false;
        }
        // The valuators that changed, in mask order.
        const double* values = d->valuators.values;
        for (int bit = 0; bit < d->valuators.mask_len * 8; bit++)
            if (XIMaskIsSet(d->valuators.mask, bit))
                pen_valuator_set(*pen, bit, *values++);
        const INT32 kind = type == XI_Motion ? PEN_MOTION : type == XI_ButtonPress ? PEN_PRESS : PEN_RELEASE;
        pen_packet_make(*pen, kind, d->detail, static_cast<UINT32>(d->time), p);
        const bool enabled = the_context.enabled;
        window = the_context.window;
        XFreeEventData(display, &e->xcookie);
        if (!enabled) {
            // A disabled context makes no packets: the event goes as it is.
            return false;
        }
    }
    const UINT32 serial = packet_keep(&the_context, p);
    return system_window::make_post(*reinterpret_cast<system_native_event*>(x_event), window,
                                    static_cast<INT32>(PACKET_MESSAGE), serial,
                                    static_cast<INT64>(reinterpret_cast<intptr_t>(&the_context)));
}
