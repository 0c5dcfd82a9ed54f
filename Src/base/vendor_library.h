#pragma once
// The run-time binding of a vendor library: a loader over a fixed list of
// entry-point names, resolved in order. The file is looked up by its Linux
// name on the system's library path only (never the current folder), or by
// a full path that its user builds; the binding is all-or-nothing over the
// required entries, and a library whose binding fails is closed again.
// Shared by the device libraries and the camera kinds.
// One thread at a time (the start-up and shut-down passes).
#include <vector>

#include "base/dll_linker.h"
#include "base/types.h"

class c_dll_vendor : public c_dll_loader {
public:
    // name: the library's name in messages ("bird"); file: its file name
    // without a folder ("libbird.so"); entries: count names, kept.
    // required: count flags, kept (null: every entry is required); an entry
    // not required may be missing (it stays null) without failing the bind.
    c_dll_vendor(C_PCHAR name, C_PCHAR file, const C_PCHAR* entries, INT32 count, const bool* required = nullptr);
    // Link: each entry looked up in order ("Could not find method %s" for a
    // missing required one), then "DLL %.64s Found %d link(s) of %d"; true
    // when every required one was found. Unlink: all cleared, "DLL %.64s
    // Removed %d link(s) of %d", true.
    bool resolve(bool load) override;
    // The entry point i, null while unresolved.
    void* entry(INT32 i) const { return (i >= 0 && i < count_) ? procs_[i] : nullptr; }
    INT32 entry_count() const { return count_; }

    // Loads it (one more user) and keeps the result in loaded_flag. A
    // library that opened but did not bind is closed again at once and
    // bind_failed is set (cleared by every attempt).
    void load_for_devices();
    // With loaded_flag set: one user less; the last one unlinks and closes.
    void release_for_devices();
    // True when the library file can be opened now (opened and closed
    // again, printing nothing): tells an absent library from a broken one.
    bool file_present() const;
    bool loaded_flag = false;
    bool bind_failed = false;

private:
    C_PCHAR label_;
    const C_PCHAR* names_;
    INT32 count_;
    const bool* required_;
    std::vector<void*> procs_;
};
