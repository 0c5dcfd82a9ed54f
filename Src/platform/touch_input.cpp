// The XInput2 probe of the display's touch devices. View thread (it uses
// the process-wide display).
#include "platform/touch_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "platform/system_window.h"

void (*touch_input_handler)(const touch_input_record* inputs, INT32 count) = nullptr;

namespace {

// The XInput extension's opcode (-1 until a window asked for touches).
int xi_opcode = -1;

}  // namespace

UINT32 touch_digitizer_probe()
{
    Display* display = static_cast<Display*>(system_display());
    if (display == nullptr)
        return 0;
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return 0;
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2))
        return 0;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    UINT32 word = 0;
    for (int i = 0; devices != nullptr && i < count; i++) {
        for (int c = 0; c < devices[i].num_classes; c++) {
            if (devices[i].classes[c]->type != XITouchClass)
                continue;
            const XITouchClassInfo* touch = reinterpret_cast<const XITouchClassInfo*>(devices[i].classes[c]);
            word |= touch->mode == XIDirectTouch ? DIGITIZER_INTEGRATED_TOUCH : DIGITIZER_EXTERNAL_TOUCH;
            if (touch->num_touches > 1)
                word |= DIGITIZER_MULTI_INPUT;
        }
    }
    if (devices)
        XIFreeDeviceInfo(devices);
    if (word & (DIGITIZER_INTEGRATED_TOUCH | DIGITIZER_EXTERNAL_TOUCH))
        word |= DIGITIZER_READY;
    return word;
}

bool touch_window_register(UINT64 native_window)
{
    Display* display = static_cast<Display*>(system_display());
    if (display == nullptr || native_window == 0)
        return false;
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return false;
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2))
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_TouchBegin);
    XISetMask(bits, XI_TouchUpdate);
    XISetMask(bits, XI_TouchEnd);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    if (XISelectEvents(display, static_cast<Window>(native_window), &mask, 1) != Success)
        return false;
    xi_opcode = opcode;
    return true;
}

bool touch_record_from_xi(INT32 xi_type, INT32 touch_id, double root_x, double root_y, touch_input_record* out)
{
    UINT32 flags = 0;
    switch (xi_type) {
    case XI_TouchBegin: flags = TOUCH_INPUT_DOWN; break;
    case XI_TouchUpdate: flags = TOUCH_INPUT_MOVE; break;
    case XI_TouchEnd: flags = TOUCH_INPUT_UP; break;
    default: return false;
    }
    out->id = touch_id;
    out->x = static_cast<INT32>(root_x * 100.0);
    out->y = static_cast<INT32>(root_y * 100.0);
    out->flags = flags;
    return true;
}

bool touch_event_route(void* x_event)
{
    XEvent* e = static_cast<XEvent*>(x_event);
    if (e == nullptr || xi_opcode < 0 || e->type != GenericEvent || e->xcookie.extension != xi_opcode)
        return false;
    Display* display = e->xcookie.display;
    if (!XGetEventData(display, &e->xcookie))
        return false;
    bool routed = false;
    const XIDeviceEvent* device = static_cast<const XIDeviceEvent*>(e->xcookie.data);
    touch_input_record record;
    if (device != nullptr && touch_record_from_xi(e->xcookie.evtype, device->detail, device->root_x, device->root_y,
                                                  &record)) {
        if (touch_input_handler)
            touch_input_handler(&record, 1);
        routed = true;
    }
    XFreeEventData(display, &e->xcookie);
    return routed;
}
