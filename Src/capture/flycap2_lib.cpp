// The FlyCapture2 C library binding (flycap2_lib.h): its name table, the
// quiet load and the error texts. One thread at a time.
#include "capture/flycap2_lib.h"

#include <iterator>

namespace {

const C_PCHAR fc2_names[] = {
#define FC2_CALL(result, name, params) #name,
#define FC2_OPTIONAL(result, name, params) #name,
#include "capture/flycap2_entries.h"
#undef FC2_CALL
#undef FC2_OPTIONAL
};
static_assert(std::size(fc2_names) == FC2_ENTRY_NB);

const bool fc2_required[] = {
#define FC2_CALL(result, name, params) true,
#define FC2_OPTIONAL(result, name, params) false,
#include "capture/flycap2_entries.h"
#undef FC2_CALL
#undef FC2_OPTIONAL
};
static_assert(std::size(fc2_required) == FC2_ENTRY_NB);

}  // namespace

c_dll_vendor& flycap2_library()
{
    static c_dll_vendor binding("flycapture-c", FC2_LIBRARY_FILE, fc2_names, FC2_ENTRY_NB, fc2_required);
    return binding;
}

bool flycap2_library_ready()
{
    c_dll_vendor& library = flycap2_library();
    if (library.loaded_flag)
        return true;
    // An absent library is the kind's own failure, said by its caller.
    if (!library.file_present())
        return false;
    library.load_for_devices();
    return library.loaded_flag;
}

void flycap2_library_release()
{
    flycap2_library().release_for_devices();
}

C_PCHAR flycap2_error_text(int error)
{
    fc2_fn::fc2ErrorToDescription describe = FC2(fc2ErrorToDescription);
    C_PCHAR text = describe ? describe(error) : nullptr;
    return text ? text : "unknown error";
}
