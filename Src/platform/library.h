#pragma once
// Run-time binding of shared libraries: open a library by its file name,
// fetch entry points, close it. The handle is opaque to callers.
#include <cstddef>
#include <mutex>
#include <string>

#include "base/types.h"

// Opens the library (all symbols bound now, kept local); null on failure,
// with the reason in system_library_error().
void* system_library_open(C_PCHAR file_name);
// The address of an entry point, or null (also for a null handle or name).
void* system_library_symbol(void* handle, C_PCHAR entry_name);
// Closes a library opened above; false on failure. A null handle does nothing.
bool system_library_close(void* handle);
// The text of the last failure on the calling thread ("" when none).
const char* system_library_error();
// True when the last system_library_open of the calling thread failed
// because no file of that name was found (not installed here).
bool system_library_absent();

// Ends the idle thread pool that OpenBLAS's pthread build starts when it
// loads (one thread per core but one), when that is the BLAS the process
// loaded; the reference BLAS and the other builds start none. The pool
// comes back, from the thread that asks, at the first BLAS call that
// wants it. True when a pool was ended. Needs nothing else of the program,
// so it may run before main; no BLAS call may run at the same time.
bool system_library_pools_end();

// One entry point to bind: its name and where its address goes (a function
// pointer of the entry's own type).
struct library_call {
    C_PCHAR name;
    void* slot;
};

// Opens each library in order (all kept open to the end of the process)
// and looks every call up in them, the first library holding it winning.
// True when every call is bound; otherwise false with why in *error (the
// first library that would not open, or the first call not found).
bool system_library_bind(const C_PCHAR* files, size_t file_count, const library_call* calls, size_t call_count,
                         std::string* error);

// A call table bound once for the process: the first bind opens and looks
// up (any thread; a second caller waits for it), every later one gives the
// same outcome at once, with the same reason in *error when it failed.
class library_binding {
public:
    bool bind(const C_PCHAR* files, size_t file_count, const library_call* calls, size_t call_count,
              std::string* error);

private:
    std::once_flag once_;
    bool bound_ = false;
    std::string error_;
};

// The members of a call table and their binding rows, for a list of calls
// given as F(name) F(name) ...: LIBRARY_CALL_MEMBER declares `name` as a
// pointer of the call's own type; LIBRARY_CALL_ROW(table) names it and its
// member in `table` for system_library_bind.
#define LIBRARY_CALL_MEMBER(name) decltype(&::name) name = nullptr;
#define LIBRARY_CALL_ROW(table, name) library_call{#name, static_cast<void*>(&(table).name)},
