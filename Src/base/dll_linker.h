#pragma once
// Run-time binding of optional libraries. c_dll_linker binds a set of entry
// points once; c_dll_loader also opens a library file by name, counts its
// users, lists every opened library and closes it when its last user goes.
// Each optional library has a derived class whose `resolve` fetches (load
// true) or forgets (load false) its entry points.
// Loading and unloading are not locked: one thread at a time.
#include <string>
#include <vector>

#include "base/obj_base.h"
#include "base/types.h"

class c_dll_linker : public c_obj {
public:
    c_dll_linker() = default;
    ~c_dll_linker() override;
    c_dll_linker(const c_dll_linker&) = delete;
    c_dll_linker& operator=(const c_dll_linker&) = delete;

    // True once linked; resolve(true) is called only until it succeeds.
    virtual bool link();
    // Does nothing in the base; true.
    virtual bool unlink();
    // Fetches (load) or forgets the entry points; true on success. The base
    // gives false.
    virtual bool resolve(bool load);

    bool linked = false;
};

// Holds the handle of one opened library.
class c_library_shared {
public:
    c_library_shared() = default;
    virtual ~c_library_shared();
    c_library_shared(const c_library_shared&) = delete;
    c_library_shared& operator=(const c_library_shared&) = delete;

    // Opens the file; false with "LoadLibrary error : %s" on failure, bad
    // news when no such file is installed, an error otherwise.
    bool load(C_PCHAR file_name);
    // Says again the refusal of the last failed load, at its level (an
    // enumeration that does not try the library again says why it finds
    // nothing); nothing when no load failed.
    void say_refusal() const;
    // Closes the library when one is held; the handle becomes null.
    void free();
    // The entry point of that name, or null (also when no library is held).
    void* get_proc(C_PCHAR entry_name) const;
    bool is_loaded() const { return module != nullptr; }

    void* module = nullptr;
    // A quiet binding prints none of its loader's lines (load, refusal,
    // entries found or missing, unload): its caller reports by status.
    bool quiet = false;

private:
    std::string refusal_;        // the system's text of the last failed load
    bool refusal_absent_ = false;  // no such file installed: bad news
};

class c_dll_loader : public c_dll_linker, public c_library_shared {
public:
    // file_name: the library's file name (kept, not copied).
    explicit c_dll_loader(C_PCHAR file_name);
    // Drops one user like unload, without resolve(false); leaves the list.
    ~c_dll_loader() override;

    // Opens the library and binds it on first use, counts one more user
    // after; true when the library is linked.
    bool load();
    // Drops one user; the last one (with dll_free_on_unload) forgets the
    // entry points and closes the library. Always true.
    bool unload();
    bool link() override { return load(); }
    bool unlink() override { return unload(); }

    // The entry-point lookup every binder's resolve runs. Load: each name in
    // order is looked up in the opened library (none when no library is
    // held) and stored in entries[i]; a missing one prints "Could not find
    // method %s" and stays null without stopping the others; then "DLL %.64s
    // Found %d link(s) of %d" with label; true when every entry was found.
    // Unload: every entry is cleared, "DLL %.64s Removed %d link(s) of %d"
    // with count of count; true.
    bool resolve_entries(bool load, C_PCHAR label, const C_PCHAR* names, void** entries, INT32 count);

    C_PCHAR name;
    INT32 ref_count = 0;
};

// Every loader whose library file was opened, in load order (a loader is
// appended each time it opens its file).
extern std::vector<c_dll_loader*>& dll_loaders;
// When false, unload and the destructors never close a library.
extern bool dll_free_on_unload;

// unload once for every listed loader, in order, then empties the list.
void dll_unload_all();

// Log lines for the libraries linked into the program itself.
void report_static_lib_used(C_PCHAR name);
void report_static_lib_idle(C_PCHAR name);
