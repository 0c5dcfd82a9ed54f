// Run-time binding of shared libraries: open, fetch entry points, close.
// Any thread; the last failure text is kept per thread.
#include "platform/library.h"
#include "platform/library_logs.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
thread_local char library_error_text[512] = "";
thread_local bool library_absent = false;

void library_error_store(C_PCHAR fallback)
{
    const char* text = dlerror();
    std::snprintf(library_error_text, sizeof(library_error_text), "%s", text ? text : fallback);
}
}  // namespace

bool system_library_pools_end()
{
    // OpenBLAS's own end of its pool (what it runs before a fork): it wakes
    // the waiting threads, which then end, and joins them.
    typedef int (*pool_end_fn)();
    void* entry = dlsym(RTLD_DEFAULT, "blas_thread_shutdown_");
    if (entry == nullptr)
        return false;
    return reinterpret_cast<pool_end_fn>(entry)() == 0;
}

void* system_library_open(C_PCHAR file_name)
{
    if (file_name == nullptr || file_name[0] == 0) {
        std::snprintf(library_error_text, sizeof(library_error_text), "%s", "empty library name");
        library_absent = false;
        return nullptr;
    }
    dlerror();
    void* handle = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    library_absent = false;
    if (handle == nullptr) {
        library_error_store("unknown error");
        // The loader says a file it could not find with the system's text
        // for a missing file.
        library_absent = std::strstr(library_error_text, std::strerror(ENOENT)) != nullptr;
    } else
        system_library_logs_route();  // the libraries it brought log through the report hook
    return handle;
}

void* system_library_symbol(void* handle, C_PCHAR entry_name)
{
    if (handle == nullptr || entry_name == nullptr) {
        std::snprintf(library_error_text, sizeof(library_error_text), "%s", "no library or no entry name");
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle, entry_name);
    if (address == nullptr)
        library_error_store("symbol not found");
    return address;
}

bool system_library_close(void* handle)
{
    if (handle == nullptr)
        return true;
    dlerror();
    if (dlclose(handle) != 0) {
        library_error_store("unknown error");
        return false;
    }
    return true;
}

const char* system_library_error()
{
    return library_error_text;
}

bool system_library_absent()
{
    return library_absent;
}

bool system_library_bind(const C_PCHAR* files, size_t file_count, const library_call* calls, size_t call_count,
                         std::string* error)
{
    std::vector<void*> handles(file_count, nullptr);
    for (size_t i = 0; i < file_count; i++) {
        handles[i] = system_library_open(files[i]);
        if (handles[i] == nullptr) {
            if (error)
                *error = std::string("library ") + files[i] + " not loaded: " + system_library_error();
            return false;
        }
    }
    for (size_t c = 0; c < call_count; c++) {
        void* address = nullptr;
        for (size_t i = 0; i < file_count && address == nullptr; i++)
            address = dlsym(handles[i], calls[c].name);
        if (address == nullptr) {
            if (error)
                *error = std::string("call ") + calls[c].name + " not found in its libraries";
            return false;
        }
        // The slot is a function pointer of the call's type: same size and
        // representation as an object pointer on this platform.
        std::memcpy(calls[c].slot, &address, sizeof address);
    }
    return true;
}

bool library_binding::bind(const C_PCHAR* files, size_t file_count, const library_call* calls, size_t call_count,
                           std::string* error)
{
    std::call_once(once_, [&] { bound_ = system_library_bind(files, file_count, calls, call_count, &error_); });
    if (!bound_ && error != nullptr)
        *error = error_;
    return bound_;
}
