// The file services of the object folder (file_access.h): the service the
// files folder plugs, and the calls that cope while it is not plugged.
// Any thread (the service is plugged once before other threads).
#include "object/file_access.h"

#include <sys/stat.h>

// Sends each file request through one shared table of function pointers and falls back on stdio or
// stat while the pointer it needs is null. The default folder is the exception: it comes from a
// separate hook in base. Pointers are tested again on every call, without a lock. A replace-open
// and its close must both run on the same side of the plugging, because each side understands only
// its own handle.
object_file_service object_files;

namespace {
// The string is made on first use and never deleted, so the references handed out stay valid even
// while static objects are destroyed at exit.
const o_str& empty_text()
{
    static const o_str* const empty = new o_str;
    return *empty;
}
}  // namespace

const o_str& object_default_folder()
{
    // Both the hook and the pointer it returns may be null; either way the caller gets a valid,
    // empty string.
    const o_str* folder = o_str_default_folder ? o_str_default_folder() : nullptr;
    return folder ? *folder : empty_text();
}

const o_str& object_kernel_folder()
{
    const o_str* folder = object_files.kernel_folder ? object_files.kernel_folder() : nullptr;
    return folder ? *folder : empty_text();
}

bool object_file_exists(C_PCHAR path)
{
    if (object_files.is_exist)
        return object_files.is_exist(path);
    struct ::stat record;
    return path != nullptr && ::stat(path, &record) == 0;
}

C_PCHAR object_name_part(C_PCHAR path)
{
    return object_files.name_part ? object_files.name_part(path) : path;
}

bool object_virtual_files_on()
{
    return object_files.virtual_on && object_files.virtual_on();
}

bool object_fast_reads()
{
    return object_files.fast_reads && object_files.fast_reads();
}

INT64 object_file_size(C_PCHAR path)
{
    if (object_files.file_size)
        return object_files.file_size(path);
    struct ::stat record;
    // An empty file gives 0, so only a negative result means failure.
    return path != nullptr && ::stat(path, &record) == 0 ? static_cast<INT64>(record.st_size) : -1;
}

INT64 object_stream_size(FILE* stream)
{
    if (object_files.stream_size)
        return object_files.stream_size(stream);
    struct ::stat record;
    return stream != nullptr && ::fstat(fileno(stream), &record) == 0 ? static_cast<INT64>(record.st_size) : -1;
}

FILE* object_file_open(const o_str& path, C_PCHAR mode)
{
    if (object_files.open)
        return object_files.open(path, mode);
    return std::fopen(path.c_str(), mode);
}

FILE* object_file_replace_open(C_PCHAR path, C_PCHAR mode, void** handle)
{
    if (object_files.replace_open)
        return object_files.replace_open(path, mode, handle);
    // The handle is the stream itself, which object_file_replace_close casts back.
    FILE* stream = std::fopen(path, mode);
    *handle = stream;
    return stream;
}

INT32 object_file_replace_close(void* handle, bool ok)
{
    if (object_files.replace_close)
        return object_files.replace_close(handle, ok);
    // The stream is closed even when ok is false, and a failing fclose, such as a last flush that
    // can't be written, gives ERR_ANY too.
    const bool closed = handle != nullptr && std::fclose(static_cast<FILE*>(handle)) == 0;
    return closed && ok ? QVK_OK : ERR_ANY;
}
