// The JAI SDK binding: its name table, the load and release of the factory
// library, the status and node-type names and the JAI print helpers.
// View thread.
#include "capture/jai_dll.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/print.h"
#include "platform/console.h"

namespace {

const C_PCHAR jai_names[] = {
#define JAI_CALL(name, params) #name,
#define JAI_BIND(name) #name,
#include "capture/jai_entries.h"
#undef JAI_CALL
#undef JAI_BIND
};
static_assert(std::size(jai_names) == JAI_ENTRY_NB);

// The path the binding opens (the loader keeps the pointer).
char jai_path[JAI_SDK_PATH_MAX + 1] = "";

struct status_name {
    INT32 status;
    C_PCHAR name;
};
const status_name status_names[] = {
    {0, "SUCCESS"},
    {-1001, "ERROR"},
    {-1002, "ERR_NOT_INITIALIZED"},
    {-1003, "ERR_NOT_IMPLEMENTED"},
    {-1004, "ERR_RESOURCE_IN_USE"},
    {-1005, "ACCESS_DENIED"},
    {-1006, "INVALID_HANDLE"},
    {-1007, "INVALID_ID"},
    {-1008, "NO_DATA"},
    {-1009, "INVALID_PARAMETER"},
    {-1010, "FILE_IO"},
    {-1011, "TIMEOUT"},
    {-1012, "ERR_ABORT"},
    {-1013, "INVALID_BUFFER_SIZE"},
    {-1014, "ERR_NOT_AVAILABLE"},
    {-1015, "INVALID_ADDRESS"},
    {-10000, "ERR_CUSTOM_ID"},
    {-10001, "INVALID_FILENAME"},
    {-10002, "GC_ERROR"},
    {-10003, "VALIDATION_ERROR"},
    {-10004, "VALIDATION_WARNING"},
};

// Node types 100 .. 128 in order; 1 is "Unknow".
const C_PCHAR node_type_names[] = {
    "Node",         "Category",       "Integer",      "Enumeration", "EnumEntry",   "MaskedIntReg",
    "Register",     "IntReg",         "Float",        "FloatReg",    "SwissKnife",  "IntSwissKnife",
    "IntKey",       "TextDesc",       "Port",         "ConfRom",     "AdvFeatureLock", "SmartFeature",
    "StringReg",    "Boolean",        "Command",      "Converter",   "IntConverter", "ChunkPort",
    "NodeMap",      "NodeMapDyn",     "DeviceInfo",   "ISelector",   "PortConstruct",
};
// One name for each type from 100 to 128, both ends included: 128 - 100 + 1 = 29.
// jai_node_type_name indexes without a further check, so its range and this table must change
// together.
static_assert(std::size(node_type_names) == 29);

}  // namespace

c_dll_vendor& jai_library()
{
    // Built on the first call and kept for the process. It is handed the jai_path array itself, so
    // a path that OpenJaiSdk writes there later is the one it opens.
    static c_dll_vendor binding("Jai_Factory", jai_path, jai_names, JAI_ENTRY_NB);
    // Its load says nothing: the JAI kind prints the status it gives.
    binding.quiet = true;
    return binding;
}

INT32 OpenJaiSdk()
{
    platform_debugger_write("OpenJaiSdk Called\n");
    const char* folder = std::getenv(JAI_SDK_ENV);
    if (folder == nullptr)
        return JAI_INVALID_PARAMETER;
    struct stat info;
    if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode))
        return JAI_FILE_IO;
    char path[JAI_SDK_PATH_MAX + 1];
    // snprintf returns the length the whole path needs, even when it had to cut. With the 17
    // characters of the file name and the slash, a folder of 242 characters gives 260 and passes;
    // 243 gives 261 and is refused.
    const int length = std::snprintf(path, sizeof(path), "%s/%s", folder, JAI_SDK_FILE);
    // A path that does not fit is refused, never cut to another file's name.
    if (length < 0 || length > JAI_SDK_PATH_MAX)
        return JAI_FILE_IO;
    // Copied only after the checks have passed, so a refused folder leaves the previous path in
    // place. The extra byte is the terminator.
    std::memcpy(jai_path, path, static_cast<size_t>(length) + 1);
    c_dll_vendor& library = jai_library();
    library.load_for_devices();
    if (library.loaded_flag)
        return JAI_SUCCESS;
    // Tells a library whose entries could not all be bound (-1015) from a file that could not be
    // loaded (-1010).
    if (library.bind_failed) {
        platform_debugger_write("GetProcAddress() failed\n");
        return JAI_INVALID_ADDRESS;
    }
    return JAI_FILE_IO;
}

void CloseJaiSdk()
{
    platform_debugger_write("CloseJaiSdk Called\n");
    jai_library().release_for_devices();
}

C_PCHAR jai_error_name(INT32 status)
{
    // The codes jump from -1015 to -10000, so they are searched rather than indexed; -1011 gives
    // "TIMEOUT".
    for (const status_name& s : status_names)
        if (s.status == status)
            return s.name;
    return "unknown error code";
}

C_PCHAR jai_node_type_name(INT32 type)
{
    if (type == 1)
        return "Unknow";
    // Type 108 reads index 8, "Float".
    if (type >= 100 && type <= 128)
        return node_type_names[type - 100];
    return "Undefined";
}

void jai_print_info(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_line_prefixed_v("### JAI -> ", format, args);
    va_end(args);
}

void jai_print_error(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_error_v("### JAI -> ", format, args);
    va_end(args);
}

void jai_print_error_code(INT32 status, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_error_v("### JAI -> ", format, args);
    va_end(args);
    print_error_prefixed("### JAI -> ", "\terror code is %d : %s", status, jai_error_name(status));
}
