// The machine's LED lighting driver through its device path and ioctl(),
// behind a replaceable table of calls. One thread.
#include "platform/lighting_driver.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace lighting_driver {

namespace {

INT64 system_open()
{
    return ::open("/dev/appdrv", O_RDWR | O_CLOEXEC);
}

bool system_control(INT64 handle, UINT32 code, UINT8* buffer, INT32 size)
{
    if (handle < 0 || buffer == nullptr || size <= 0) {
        errno = EBADF;
        return false;
    }
    return ::ioctl(static_cast<int>(handle), static_cast<unsigned long>(code), buffer) == 0;
}

void system_close(INT64 handle)
{
    if (handle >= 0)
        ::close(static_cast<int>(handle));
}

const ops system_ops = {&system_open, &system_control, &system_close};

}  // namespace

ops driver = system_ops;

const ops& system_driver()
{
    return system_ops;
}

}  // namespace lighting_driver
