// The XInput2 probe of the display's touch devices. View thread (it uses
// the process-wide display).
#include "platform/touch_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "platform/system_window.h"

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
