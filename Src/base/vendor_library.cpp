// c_dll_vendor: loading, resolving and releasing a vendor library bound by
// name. One thread at a time.
#include "base/vendor_library.h"

#include <algorithm>

#include "base/print.h"
#include "platform/library.h"

c_dll_vendor::c_dll_vendor(C_PCHAR name, C_PCHAR file, const C_PCHAR* entries, INT32 count, const bool* required)
    : c_dll_loader(file), label_(name), names_(entries), count_(count), required_(required),
      procs_(static_cast<size_t>(count), nullptr)
{
}

bool c_dll_vendor::resolve(bool load)
{
    if (required_ == nullptr || !load)
        return resolve_entries(load, label_, names_, procs_.data(), count_);
    INT32 found = 0;
    bool all_required = true;
    for (INT32 i = 0; i < count_; i++) {
        procs_[static_cast<size_t>(i)] = get_proc(names_[i]);
        if (procs_[static_cast<size_t>(i)]) {
            found++;
        } else if (required_[i]) {
            if (!quiet)
                print_error("Could not find method %s", names_[i]);
            all_required = false;
        }
    }
    if (!quiet)
        print_good_news("DLL %.64s Found %d link(s) of %d", label_, found, count_);
    return all_required;
}

void c_dll_vendor::load_for_devices()
{
    bind_failed = false;
    loaded_flag = load();
    if (loaded_flag || !is_loaded())
        return;
    // Opened but not bound: the loader gave its user back and keeps the
    // file open; nothing may reach a half-bound library, so it is closed.
    bind_failed = true;
    std::fill(procs_.begin(), procs_.end(), nullptr);
    c_library_shared::free();
    dll_loaders.erase(std::remove(dll_loaders.begin(), dll_loaders.end(), this), dll_loaders.end());
    if (ref_count < 0)
        ref_count = 0;
}

void c_dll_vendor::release_for_devices()
{
    if (!loaded_flag)
        return;
    unload();
    loaded_flag = false;
}

bool c_dll_vendor::file_present() const
{
    if (is_loaded())
        return true;
    void* handle = system_library_open(name);
    if (handle == nullptr)
        return false;
    system_library_close(handle);
    return true;
}
