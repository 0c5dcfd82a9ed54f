// The FlyCapture bindings (flycapture_lib.h): name tables, resolve and the
// process-wide instances. One thread at a time.
#include "capture/flycapture_lib.h"

// Turns the rows of flycapture_entries.h into name strings and typed function pointers: resolve
// has resolve_entries work on the entries array by name, then casts its slots into the pointers
// that callers use.
const C_PCHAR c_dll_flycap::entry_names[ENTRY_NB] = {
#define FLYCAP_ENTRY(result, name, args) #name,
#include "capture/flycapture_entries.h"
#undef FLYCAP_ENTRY
};

const C_PCHAR c_dll_PGRFlyCaptureGui::entry_names[ENTRY_NB] = {
#define FLYCAP_GUI_ENTRY(result, name, args) #name,
#include "capture/flycapture_entries.h"
#undef FLYCAP_GUI_ENTRY
};

bool c_dll_flycap::resolve(bool load)
{
    const bool all = resolve_entries(load, "PGRFlyCapture", entry_names, entries, ENTRY_NB);
// The E_ index and the name table expand from the same rows, so slot and name stay matched; the
// row also supplies the pointer type for the cast.
#define FLYCAP_ENTRY(result, name, args) name = reinterpret_cast<result(*) args>(entries[E_##name]);
#include "capture/flycapture_entries.h"
#undef FLYCAP_ENTRY
    return all;
}

bool c_dll_PGRFlyCaptureGui::resolve(bool load)
{
    const bool all = resolve_entries(load, "pgrflycapturegui", entry_names, entries, ENTRY_NB);
#define FLYCAP_GUI_ENTRY(result, name, args) name = reinterpret_cast<result(*) args>(entries[E_##name]);
#include "capture/flycapture_entries.h"
#undef FLYCAP_GUI_ENTRY
    return all;
}

c_dll_flycap dll_flycap;
c_dll_PGRFlyCaptureGui dll_flycap_gui;
