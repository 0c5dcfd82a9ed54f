// The uEye bindings: the name tables, the load and unload of both
// libraries and the kind's print helpers. One thread at a time (the
// enumeration and release passes).
#include "capture/ueye_dll.h"

#include <cstdarg>

#include "base/print.h"
#include "capture/capture_ueye.h"

bool ueye_api_loaded = false;
INT32 ueye_camera_nb = 0;

namespace {

const C_PCHAR ueye_api_names[] = {
#define UEYE_CALL(name, result, params) #name,
#define UEYE_BIND(name) #name,
#include "capture/ueye_entries.h"
#undef UEYE_CALL
#undef UEYE_BIND
};
static_assert(std::size(ueye_api_names) == UEYE_ENTRY_NB);

// Required: the entries the kind calls.
const bool ueye_api_required[] = {
#define UEYE_CALL(name, result, params) true,
#define UEYE_BIND(name) false,
#include "capture/ueye_entries.h"
#undef UEYE_CALL
#undef UEYE_BIND
};
static_assert(std::size(ueye_api_required) == UEYE_ENTRY_NB);

const C_PCHAR ueye_tool_names[] = {
#define UEYE_TOOL_CALL(name, result, params) #name,
#define UEYE_TOOL_BIND(name) #name,
#include "capture/ueye_tools_entries.h"
#undef UEYE_TOOL_CALL
#undef UEYE_TOOL_BIND
};
static_assert(std::size(ueye_tool_names) == UEYE_TOOL_ENTRY_NB);

constexpr C_PCHAR UEYE_API_FILE = "libueye_api.so.1";

}  // namespace

CuEyeDll::CuEyeDll() : c_dll_vendor("ueye_api", UEYE_API_FILE, ueye_api_names, UEYE_ENTRY_NB, ueye_api_required) {}

// No Linux build of the tools library exists: an empty file name.
CDynamicuEyeTools::CDynamicuEyeTools() : c_dll_vendor("ueye_tools", "", ueye_tool_names, UEYE_TOOL_ENTRY_NB) {}

bool CDynamicuEyeTools::load_or_unload()
{
    if (loaded_flag)
        unload_all();
    if (name == nullptr || name[0] == 0)
        return false;
    load_for_devices();
    return loaded_flag;
}

void CDynamicuEyeTools::unload_all()
{
    release_for_devices();
}

CuEyeDll& ueye_api()
{
    static CuEyeDll binding;
    return binding;
}

CDynamicuEyeTools& ueye_tools()
{
    static CDynamicuEyeTools binding;
    return binding;
}

void ueye_print_error(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_error_v("# uEye : ", format, args);
    va_end(args);
}

void ueye_trace(C_PCHAR, ...) {}

void ueye_library_load()
{
    CuEyeDll& api = ueye_api();
    if (api.is_loaded())
        return;
    if (!api.file_present()) {
        // The usual case of a machine without the SDK: said once, not as
        // an error, so that a stock start shows no error line.
        print_bad_news("# uEye : Could not load %s", api.name);
        ueye_tools().load_or_unload();
        return;
    }
    api.load_for_devices();
    if (!api.loaded_flag) {
        ueye_print_error("Could not load %s", api.name);
    } else {
        ueye_api_loaded = true;
        const INT32 version = UEYE(is_GetDLLVersion);
        ueye_trace("dll version is %d.%d.%d", (version >> 24) & 0xFF, (version >> 16) & 0xFF, version & 0xFFFF);
        ueye_camera_nb = c_capture_ueye::do_enum(0);
    }
    ueye_tools().load_or_unload();
}

void ueye_library_unload()
{
    // No camera may be left running on a released library.
    ueye_close_all_captures();
    ueye_tools().unload_all();
    CuEyeDll& api = ueye_api();
    api.release_for_devices();
    ueye_api_loaded = false;
}
