#pragma once
// The uEye SDK bindings: the camera API library, bound at run time by its
// Linux name "libueye_api.so.1" from the system library path, all or
// nothing over the entry points the uEye kind calls; and the tools library
// (AVI recording), which has no Linux build: its binding has no file name,
// so recording is absent through the kind's own path. Calls go through
// UEYE(...) / UEYE_TOOL(...), which answer -1 (no success) for an entry that
// is not bound. The printing of the kind lives here too.
// View thread, but for the capture thread's frame calls.
#include <utility>

#include "base/types.h"
#include "base/vendor_library.h"

enum ueye_entry_index : INT32 {
#define UEYE_CALL(name, result, params) UEYE_E_##name,
#define UEYE_BIND(name) UEYE_E_##name,
#include "capture/ueye_entries.h"
#undef UEYE_CALL
#undef UEYE_BIND
    UEYE_ENTRY_NB
};

enum ueye_tool_entry_index : INT32 {
#define UEYE_TOOL_CALL(name, result, params) UEYE_T_##name,
#define UEYE_TOOL_BIND(name) UEYE_T_##name,
#include "capture/ueye_tools_entries.h"
#undef UEYE_TOOL_CALL
#undef UEYE_TOOL_BIND
    UEYE_TOOL_ENTRY_NB
};

// The typed entry points the kind calls.
namespace ueye_fn {
#define UEYE_CALL(name, result, params) using name = result(*) params;
#define UEYE_BIND(name)
#include "capture/ueye_entries.h"
#undef UEYE_CALL
#undef UEYE_BIND
#define UEYE_TOOL_CALL(name, result, params) using name = result(*) params;
#define UEYE_TOOL_BIND(name)
#include "capture/ueye_tools_entries.h"
#undef UEYE_TOOL_CALL
#undef UEYE_TOOL_BIND
}  // namespace ueye_fn

// The camera API binding ("ueye_api").
class CuEyeDll : public c_dll_vendor {
public:
    CuEyeDll();
};

// The tools binding ("ueye_tools"): every entry required.
class CDynamicuEyeTools : public c_dll_vendor {
public:
    CDynamicuEyeTools();
    // Loads and binds it; a failure leaves nothing open or bound. Without a
    // file name (the Linux case) false at once, printing nothing.
    bool load_or_unload();
    // Clears the entries and closes the library when it is open.
    void unload_all();
};

// The process-wide bindings (built on first use, nothing loaded).
CuEyeDll& ueye_api();
CDynamicuEyeTools& ueye_tools();

// The API library is loaded and bound.
extern bool ueye_api_loaded;
// The camera count at load; every uEye capture's get_device_nb.
extern INT32 ueye_camera_nb;

// Once per program (the enumeration pass): loads the API library unless it
// is open already, counts the cameras, then tries the tools library. An
// absent library is told as bad news "# uEye : Could not load %s"; one that
// is there but can not be loaded or bound gives that line as an error.
void ueye_library_load();
// The release pass: the tools binding, then the API binding are released;
// ueye_api_loaded is cleared, ueye_camera_nb kept.
void ueye_library_unload();

// An error line with the prefix "# uEye : ".
void ueye_print_error(C_PCHAR format, ...) QVK_PRINTF(1, 2);
// The kind's verbose trace: prints nothing.
void ueye_trace(C_PCHAR format, ...) QVK_PRINTF(1, 2);

template <class F>
struct ueye_result;
template <class R, class... P>
struct ueye_result<R (*)(P...)> {
    using type = R;
};

template <class F, class Binding, class... A>
typename ueye_result<F>::type ueye_call_entry(Binding& binding, INT32 index, A&&... args)
{
    void* p = binding.entry(index);
    if (p == nullptr)
        return -1;
    return reinterpret_cast<F>(p)(std::forward<A>(args)...);
}

#define UEYE(name, ...) ueye_call_entry<ueye_fn::name>(ueye_api(), UEYE_E_##name __VA_OPT__(, ) __VA_ARGS__)
#define UEYE_TOOL(name, ...) \
    ueye_call_entry<ueye_fn::name>(ueye_tools(), UEYE_T_##name __VA_OPT__(, ) __VA_ARGS__)
