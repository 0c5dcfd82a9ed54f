// The Linux joystick backend: one non-blocking descriptor per joystick
// number, its event queue drained into the kept position at each read.
// View thread only.
#include "platform/joystick.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace joystick_api {

namespace {

constexpr INT32 DEVICE_NB = 16;

struct device {
    int fd = -1;
    // Kept between reads, because the driver queues changes, not whole positions.
    position pos;
};
device devices[DEVICE_NB];

// -32767..32767 to 0..65535.
UINT32 rescale(int v)
{
    // -32767 gives 0, 0 gives 32767 (the centre that position starts with) and 32767 gives 65535;
    // -32768 would come out as -1, hence the clamp.
    const long s = static_cast<long>(v) + 32767;
    const long r = s * 65535 / 65534;
    return static_cast<UINT32>(r < 0 ? 0 : (r > 65535 ? 65535 : r));
}

int device_open(INT32 n)
{
    if (n < 0 || n >= DEVICE_NB)
        return -1;
    device& d = devices[n];
    // A failed open leaves fd at -1, so the next call tries again and finds a joystick plugged in
    // later.
    if (d.fd >= 0)
        return d.fd;
    char path[32];
    std::snprintf(path, sizeof path, "/dev/input/js%d", n);
    d.fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The driver queues the current state as initial events after an open, so nothing from an
    // earlier connection may remain.
    d.pos = position{};
    return d.fd;
}

INT32 count()
{
    return DEVICE_NB;
}

bool caps_of(INT32 n, caps& out)
{
    const int fd = device_open(n);
    if (fd < 0)
        return false;
    unsigned char axes = 0, buttons = 0;
    out = caps{};
    if (ioctl(fd, JSIOCGAXES, &axes) < 0 || ioctl(fd, JSIOCGBUTTONS, &buttons) < 0)
        return false;
    // One byte less than the array keeps the final zero set by caps{} when a long name is cut.
    if (ioctl(fd, JSIOCGNAME(sizeof out.name - 1), out.name) < 0)
        std::snprintf(out.name, sizeof out.name, "joystick %d", n);
    out.axes = axes;
    out.buttons = buttons;
    return true;
}

INT32 position_of(INT32 n, position& out)
{
    if (n < 0 || n >= DEVICE_NB)
        return BAD_ID;
    const int fd = device_open(n);
    if (fd < 0)
        return UNPLUGGED;
    device& d = devices[n];
    js_event e;
    for (;;) {
        const ssize_t got = ::read(fd, &e, sizeof e);
        if (got != static_cast<ssize_t>(sizeof e)) {
            // EAGAIN means the queue is empty and EINTR leaves the rest for the next read; other
            // errors give up the descriptor, so a later call reopens the device.
            if (got < 0 && errno != EAGAIN && errno != EINTR) {
                ::close(fd);
                d.fd = -1;
                return UNPLUGGED;
            }
            break;
        }
        // Initial events carry this flag on top of their type; without the mask the starting
        // position would be ignored.
        const unsigned type = e.type & ~static_cast<unsigned>(JS_EVENT_INIT);
        if (type == JS_EVENT_AXIS && e.number < AXIS_NB) {
            d.pos.axis[e.number] = rescale(e.value);
        } else if (type == JS_EVENT_BUTTON && e.number < 32) {
            // Event numbers start at 0, so button 1 is bit 0; buttons 1 and 3 down give 5, and a
            // button_number of 2.
            const UINT32 bit = 1u << e.number;
            d.pos.buttons = e.value ? (d.pos.buttons | bit) : (d.pos.buttons & ~bit);
        }
    }
    d.pos.button_number = static_cast<UINT32>(__builtin_popcount(d.pos.buttons));
    out = d.pos;
    return OK;
}

}  // namespace

backend linux_backend()
{
    backend b;
    b.device_count = &count;
    b.caps_get = &caps_of;
    b.position_get = &position_of;
    return b;
}

backend current = linux_backend();

}  // namespace joystick_api
