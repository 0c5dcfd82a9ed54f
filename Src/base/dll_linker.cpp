// Run-time binding of optional libraries: c_dll_linker and c_dll_loader with
// the list of opened libraries. Not locked: one thread at a time.
#include "base/dll_linker.h"

#include <algorithm>

#include "base/print.h"
#include "platform/library.h"

// Never destroyed: loaders that are static objects of other files leave the
// list from their destructors at exit, whichever order the files' objects go.
std::vector<c_dll_loader*>& dll_loaders = *new std::vector<c_dll_loader*>();
bool dll_free_on_unload = true;

// ---------------------------------------------------------------------------
// c_dll_linker

c_dll_linker::~c_dll_linker() = default;

bool c_dll_linker::link()
{
    if (linked)
        return true;
    linked = resolve(true);
    return linked;
}

bool c_dll_linker::unlink()
{
    return true;
}

bool c_dll_linker::resolve(bool)
{
    return false;
}

// ---------------------------------------------------------------------------
// c_library_shared

c_library_shared::~c_library_shared() = default;

bool c_library_shared::load(C_PCHAR file_name)
{
    module = system_library_open(file_name);
    if (module == nullptr) {
        // An optional library not installed here is bad news; one that is
        // there and can't be opened is an error.
        C_PCHAR why = system_library_error();
        refusal_ = why ? why : "";
        refusal_absent_ = system_library_absent();
        if (!quiet)
            say_refusal();
        return false;
    }
    refusal_.clear();
    return true;
}

void c_library_shared::say_refusal() const
{
    if (refusal_.empty())
        return;
    if (refusal_absent_)
        print_bad_news("LoadLibrary error : %s", refusal_.c_str());
    else
        print_error("LoadLibrary error : %s", refusal_.c_str());
}

void c_library_shared::free()
{
    if (module)
        system_library_close(module);
    module = nullptr;
}

void* c_library_shared::get_proc(C_PCHAR entry_name) const
{
    if (module == nullptr)
        return nullptr;
    return system_library_symbol(module, entry_name);
}

// ---------------------------------------------------------------------------
// c_dll_loader

c_dll_loader::c_dll_loader(C_PCHAR file_name) : name(file_name ? file_name : "")
{
}

c_dll_loader::~c_dll_loader()
{
    // A loader that goes away leaves the list, so that dll_unload_all never
    // reaches a destroyed loader.
    dll_loaders.erase(std::remove(dll_loaders.begin(), dll_loaders.end(), this), dll_loaders.end());
    const INT32 before = ref_count--;
    if (!dll_free_on_unload || before != 1)
        return;
    if (linked) {
        c_library_shared::free();
        if (!quiet)
            print_good_news("Library %s unloaded", name);
    }
    linked = false;
}

bool c_dll_loader::load()
{
    if (linked) {
        if (!quiet)
            print_debug("Library %s() already loaded", name);
        ref_count++;
        return true;
    }
    if (!quiet)
        print_good_news("Trying to load library %s", name);
    if (!c_library_shared::load(name))
        return false;
    dll_loaders.push_back(this);
    ref_count++;
    if (!quiet)
        print_good_news("Library %s loaded", name);
    linked = resolve(true);
    if (linked)
        return true;
    // Takes the reference back; not linked, so the library stays open.
    unload();
    return false;
}

bool c_dll_loader::unload()
{
    const INT32 before = ref_count--;
    if (!dll_free_on_unload || before != 1)
        return true;
    resolve(false);
    if (linked) {
        c_library_shared::free();
        if (!quiet)
            print_good_news("Library %s unloaded", name);
    }
    linked = false;
    return true;
}

bool c_dll_loader::resolve_entries(bool load, C_PCHAR label, const C_PCHAR* names, void** entries, INT32 count)
{
    if (!load) {
        for (INT32 i = 0; i < count; i++)
            entries[i] = nullptr;
        if (!quiet)
            print_good_news("DLL %.64s Removed %d link(s) of %d", label, count, count);
        return true;
    }
    INT32 found = 0;
    for (INT32 i = 0; i < count; i++) {
        entries[i] = get_proc(names[i]);
        if (entries[i])
            found++;
        else if (!quiet)
            print_error("Could not find method %s", names[i]);
    }
    if (!quiet)
        print_good_news("DLL %.64s Found %d link(s) of %d", label, found, count);
    return found == count;
}

void dll_unload_all()
{
    // unload never changes the list, but a copy keeps the walk safe anyway.
    const std::vector<c_dll_loader*> loaders = dll_loaders;
    for (c_dll_loader* loader : loaders)
        loader->unload();
    dll_loaders.clear();
}

void report_static_lib_used(C_PCHAR name)
{
    print_good_news("Use STATIC LINKED lib : %s", name ? name : "");
}

void report_static_lib_idle(C_PCHAR name)
{
    print_good_news("Unused STATIC LINKED lib : %s", name ? name : "");
}
