// c_dll_vendor: loading, resolving and releasing a vendor library bound by
// name from the system's library path. One thread at a time.
#include "device/vendor_library.h"

#include "base/print.h"

c_dll_vendor::c_dll_vendor(C_PCHAR name, C_PCHAR file, const C_PCHAR* entries, INT32 count)
    : c_dll_loader(file), label_(name), names_(entries), count_(count), procs_(static_cast<size_t>(count), nullptr)
{
}

bool c_dll_vendor::resolve(bool load)
{
    return resolve_entries(load, label_, names_, procs_.data(), count_);
}

void c_dll_vendor::load_for_devices()
{
    loaded_flag = load();
}

void c_dll_vendor::release_for_devices()
{
    if (!loaded_flag)
        return;
    unload();
    loaded_flag = false;
}
