// The DUOLib and Dense3D bindings (duo3d_lib.h): name tables, resolve, the
// process-wide instances. One thread at a time.
#include "capture/duo3d_lib.h"

// Including the same entry list for the names, the index enum and the typed pointers keeps all
// three in one order, so a name's position is also its slot in entries. resolve() looks the names
// up, then fills the pointers from the slots.
const C_PCHAR c_dll_duo3d::entry_names[ENTRY_NB] = {
#define DUO3D_ENTRY(result, name, args) #name,
#include "capture/duo3d_entries.h"
#undef DUO3D_ENTRY
};

bool c_dll_duo3d::resolve(bool load)
{
    const bool all = resolve_entries(load, "DUOLib", entry_names, entries, ENTRY_NB);
// Runs even when some entries were not found: a null slot becomes a null function pointer.
#define DUO3D_ENTRY(result, name, args) name = reinterpret_cast<result(*) args>(entries[E_##name]);
#include "capture/duo3d_entries.h"
#undef DUO3D_ENTRY
    return all;
}

const C_PCHAR c_dll_dense3d::entry_names[ENTRY_NB] = {
#define DENSE3D_ENTRY(result, name, args) #name,
#include "capture/duo3d_entries.h"
#undef DENSE3D_ENTRY
};

bool c_dll_dense3d::resolve(bool load)
{
    const bool all = resolve_entries(load, "Dense3D", entry_names, entries, ENTRY_NB);
#define DENSE3D_ENTRY(result, name, args) name = reinterpret_cast<result(*) args>(entries[E_##name]);
#include "capture/duo3d_entries.h"
#undef DENSE3D_ENTRY
    return all;
}

c_dll_duo3d dll_duo3d;
c_dll_dense3d dll_dense3d;
