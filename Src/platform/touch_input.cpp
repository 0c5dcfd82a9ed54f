// The XInput2 probe of the display's touch devices. View thread (it uses
// the process-wide display).
#include "platform/touch_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <mutex>

#include "platform/system_window.h"

namespace {

// The XInput extension's opcode (-1 until a window asked for touches).
int xi_opcode = -1;

// The inputs of the last handles, each in the slot its handle names.
struct kept_inputs {
    // Zero marks a slot not used yet. Handles start at 1, so an unused slot never matches a
    // lookup.
    INT64 handle = 0;
    INT32 count = 0;
    touch_input_record inputs[TOUCH_INPUT_KEPT];
};
// Guards both the slots and next_handle, so keeping and reading may happen on different threads.
std::mutex kept_lock;
kept_inputs kept[TOUCH_HANDLE_KEPT];
INT64 next_handle = 1;

}  // namespace

// Works as a ring: the handle modulo TOUCH_HANDLE_KEPT picks the slot, and a new handle overwrites
// the one 64 before it. Handle 65 lands in slot 1 and replaces handle 1.
INT64 touch_input_keep(const touch_input_record* inputs, INT32 count)
{
    std::lock_guard<std::mutex> hold(kept_lock);
    const INT64 handle = next_handle++;
    kept_inputs& slot = kept[handle % TOUCH_HANDLE_KEPT];
    slot.handle = handle;
    // Null inputs or a negative count keep an empty record; 20 inputs are cut to 16.
    slot.count = inputs == nullptr || count < 0 ? 0 : (count < TOUCH_INPUT_KEPT ? count : TOUCH_INPUT_KEPT);
    for (INT32 i = 0; i < slot.count; i++)
        slot.inputs[i] = inputs[i];
    return handle;
}

INT32 touch_input_info(INT64 handle, touch_input_record* out, INT32 count)
{
    // Refusing handles below 1 also keeps the modulo below from giving a negative index.
    if (handle <= 0 || out == nullptr || count <= 0)
        return 0;
    std::lock_guard<std::mutex> hold(kept_lock);
    const kept_inputs& slot = kept[handle % TOUCH_HANDLE_KEPT];
    // The slot may hold a later handle by now, in which case the asked inputs are gone.
    if (slot.handle != handle)
        return 0;
    const INT32 n = slot.count < count ? slot.count : count;
    for (INT32 i = 0; i < n; i++)
        out[i] = slot.inputs[i];
    return n;
}

UINT32 touch_digitizer_probe()
{
    Display* display = static_cast<Display*>(system_display());
    if (display == nullptr)
        return 0;
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return 0;
    // The call sends the version this client speaks and overwrites it with what the server
    // supports. Touch classes and events need 2.2.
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
            // A direct device is touched where the picture is, such as a touch screen; a dependent
            // one, such as a touchpad, counts as external.
            word |= touch->mode == XIDirectTouch ? DIGITIZER_INTEGRATED_TOUCH : DIGITIZER_EXTERNAL_TOUCH;
            if (touch->num_touches > 1)
                word |= DIGITIZER_MULTI_INPUT;
        }
    }
    if (devices)
        XIFreeDeviceInfo(devices);
    // A direct touch screen with ten contacts ends as 0x01 | 0x40 | 0x80 = 0xC1.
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
    // Selecting on the master devices avoids getting the same touch again from the physical device
    // behind them.
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    if (XISelectEvents(display, static_cast<Window>(native_window), &mask, 1) != Success)
        return false;
    // Stored only once the selection succeeded; while it is -1, touch_event_route turns every
    // event away.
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
    // Hundredths keep part of the subpixel position: 12.5 becomes 1250. Finer fractions are cut
    // towards zero.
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
    // The event's data has to be fetched separately, and each successful fetch needs the
    // XFreeEventData below.
    if (!XGetEventData(display, &e->xcookie))
        return false;
    const XIDeviceEvent* device = static_cast<const XIDeviceEvent*>(e->xcookie.data);
    touch_input_record record;
    Window window = 0;
    const bool touch = device != nullptr && touch_record_from_xi(e->xcookie.evtype, device->detail, device->root_x,
                                                                 device->root_y, &record);
    // The window and the record are copied out before the data is freed, because device points
    // into it.
    if (touch)
        window = device->event;
    XFreeEventData(display, &e->xcookie);
    if (!touch)
        return false;
    const INT64 handle = touch_input_keep(&record, 1);
    // The message is built over the same event memory, so the cookie had to be released first. The
    // 1 is the number of inputs kept under the handle.
    return system_window::make_post(*reinterpret_cast<system_native_event*>(x_event), window, TOUCH_MESSAGE, 1,
                                    handle);
}
