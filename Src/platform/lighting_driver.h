#pragma once
// The machine's LED lighting driver: opened by its device path, sent one
// I/O control request with a buffer that also takes the answer. There is no
// Linux build of the driver, so opening normally fails; the calls go through
// a table that a test may replace with a driver of its own. Failures return
// false or -1 with errno set. One thread.
#include "base/types.h"

namespace lighting_driver {

struct ops {
    // The driver's handle, or -1.
    INT64 (*open)();
    // Request code with the buffer as input and output; false on failure.
    bool (*control)(INT64 handle, UINT32 code, UINT8* buffer, INT32 size);
    void (*close)(INT64 handle);
};
// The calls in use (the machine's driver at start).
extern ops driver;
// The machine's driver: the device path "/dev/appdrv" and ioctl().
const ops& system_driver();

}  // namespace lighting_driver
