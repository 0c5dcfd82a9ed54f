// The librealsense2 binding (realsense_lib.h): its name table, resolve and
// the process-wide instance. One thread at a time.
#include "capture/realsense_lib.h"

const C_PCHAR c_dll_realsense::entry_names[ENTRY_NB] = {
#define REALSENSE_ENTRY(result, name, args) #name,
#include "capture/realsense_entries.h"
#undef REALSENSE_ENTRY
};

bool c_dll_realsense::resolve(bool load)
{
    const bool all = resolve_entries(load, "librealsense2", entry_names, entries, ENTRY_NB);
#define REALSENSE_ENTRY(result, name, args) name = reinterpret_cast<result(*) args>(entries[E_##name]);
#include "capture/realsense_entries.h"
#undef REALSENSE_ENTRY
    return all;
}

c_dll_realsense dll_realsense;
