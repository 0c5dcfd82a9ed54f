// The solver library and CUDA runtime bindings (flex_lib.h): name tables,
// resolve, the once-per-process attempt. View thread.
#include "bdd/simulation/flex_lib.h"

// One shared entry list is expanded into names, raw addresses and typed pointers, so an index
// means the same function in each table. resolve fills the addresses by name and casts them to
// callable pointers. flex_library_bind starts the loads and keeps their outcome, which
// flex_cuda_bound reports and flex_library_forget clears.
const C_PCHAR c_dll_flex::entry_names[ENTRY_NB] = {
#define FLEX_ENTRY(result, name, args) #name,
#include "bdd/simulation/flex_entries.h"
#undef FLEX_ENTRY
};

bool c_dll_flex::resolve(bool load)
{
    const bool all = resolve_entries(load, "NvFlex", entry_names, entries, ENTRY_NB);
// The cast is repeated on each resolve, whatever its result, so the typed pointers always mirror
// the addresses.
#define FLEX_ENTRY(result, name, args) name = reinterpret_cast<result(*) args>(entries[E_##name]);
#include "bdd/simulation/flex_entries.h"
#undef FLEX_ENTRY
    return all;
}

const C_PCHAR c_dll_cudart::entry_names[ENTRY_NB] = {
#define CUDA_ENTRY(result, name, args) #name,
#include "bdd/simulation/flex_entries.h"
#undef CUDA_ENTRY
};

bool c_dll_cudart::resolve(bool load)
{
    const bool all = resolve_entries(load, "cudart", entry_names, entries, ENTRY_NB);
#define CUDA_ENTRY(result, name, args) name = reinterpret_cast<result(*) args>(entries[E_##name]);
#include "bdd/simulation/flex_entries.h"
#undef CUDA_ENTRY
    return all;
}

c_dll_flex dll_flex;
c_dll_cudart dll_cudart;

namespace {
enum class attempt { none, bound, failed };
attempt flex_attempt = attempt::none;
bool cuda_bound = false;
}  // namespace

bool flex_library_bind()
{
    if (flex_attempt == attempt::none) {
        // The outcome is stored either way; a failed load leaves the none state too, so later
        // calls skip this block.
        flex_attempt = dll_flex.load() ? attempt::bound : attempt::failed;
        if (flex_attempt == attempt::bound)
            cuda_bound = dll_cudart.load();
    }
    return flex_attempt == attempt::bound;
}

bool flex_cuda_bound()
{
    return flex_attempt == attempt::bound && cuda_bound;
}

void flex_library_forget()
{
    // Only what was bound is unloaded, CUDA first, the reverse of binding.
    if (cuda_bound)
        dll_cudart.unload();
    if (flex_attempt == attempt::bound)
        dll_flex.unload();
    cuda_bound = false;
    flex_attempt = attempt::none;
}
