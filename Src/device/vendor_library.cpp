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
    INT32 found = 0;
    for (INT32 i = 0; i < count_; i++) {
        procs_[static_cast<size_t>(i)] = load ? get_proc(names_[i]) : nullptr;
        if (!load)
            continue;
        if (procs_[static_cast<size_t>(i)])
            found++;
        else
            print_error("Could not find method %s", names_[i]);
    }
    if (!load) {
        print_good_news("DLL %.64s Removed %d link(s) of %d", label_, count_, count_);
        return true;
    }
    print_good_news("DLL %.64s Found %d link(s) of %d", label_, found, count_);
    return found == count_;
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
