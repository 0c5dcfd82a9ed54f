#pragma once
// The run-time binding of a vendor library that has no Linux build: a loader
// over a fixed list of entry-point names, resolved in order. The file is
// looked up by its Linux name on the system's library path only (never the
// current folder); the entry points are kept but nothing here calls them.
// One thread at a time (the device start-up and shut-down).
#include <vector>

#include "base/dll_linker.h"
#include "base/types.h"

class c_dll_vendor : public c_dll_loader {
public:
    // name: the library's name in messages ("bird"); file: its file name
    // without a folder ("libbird.so"); entries: count names, kept.
    c_dll_vendor(C_PCHAR name, C_PCHAR file, const C_PCHAR* entries, INT32 count);
    // Link: each entry looked up in order ("Could not find method %s" for a
    // missing one), then "DLL %.64s Found %d link(s) of %d"; true when all
    // were found. Unlink: all cleared, "DLL %.64s Removed %d link(s) of %d",
    // true.
    bool resolve(bool load) override;
    // The entry point i, null while unresolved.
    void* entry(INT32 i) const { return (i >= 0 && i < count_) ? procs_[i] : nullptr; }
    INT32 entry_count() const { return count_; }

    // Loads it (one more user) and keeps the result in loaded_flag.
    void load_for_devices();
    // With loaded_flag set: one user less; the last one unlinks and closes.
    void release_for_devices();
    bool loaded_flag = false;

private:
    C_PCHAR label_;
    const C_PCHAR* names_;
    INT32 count_;
    std::vector<void*> procs_;
};
