#pragma once
// Run-time binding of shared libraries: open a library by its file name,
// fetch entry points, close it. The handle is opaque to callers.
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
