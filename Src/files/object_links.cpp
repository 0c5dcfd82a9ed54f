// The files folder's links into base and object (object_links.h). Plugged
// once at start, before other threads.
#include "files/object_links.h"

#include "base/o_str.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/sound_alert.h"
#include "files/vfile.h"
#include "object/file_access.h"
#include "object/param_file.h"

namespace {

// The caller holds just a void*, so the replacement record is made on the heap. After a successful
// open, *handle owns it until replace_close; after a failed one, the record is freed here and
// *handle is null.
FILE* replace_open(C_PCHAR path, C_PCHAR mode, void** handle)
{
    c_file::replacement* r = new c_file::replacement;
    FILE* stream = c_file::replace_open(path, mode, *r);
    if (stream == nullptr) {
        delete r;
        r = nullptr;
    }
    *handle = r;
    return stream;
}

// Ends the life of a handle that replace_open gave out. The handle is dereferenced with no null
// test, so it must come from an open that succeeded, and it can be passed once.
INT32 replace_close(void* handle, bool ok)
{
    c_file::replacement* r = static_cast<c_file::replacement*>(handle);
    const INT32 result = c_file::replace_close(*r, ok);
    delete r;
    return result;
}

}  // namespace

void files_links_plug()
{
    o_str_default_folder = [] { return static_cast<const o_str*>(&c_dir::get_def()); };
    object_files.kernel_folder = [] { return static_cast<const o_str*>(&dir_kernel); };
    object_files.is_exist = [](C_PCHAR path) { return c_file::is_exist(path); };
    object_files.name_part = &fname::get_name;
    object_files.virtual_on = [] { return vfile_on; };
    // An entry without data counts as not found, and *data and *size are then left as they were.
    // On success *data points into the bundle's own bytes, not at a copy.
    object_files.virtual_find = [](C_PCHAR path, char** data, UINT32* size) {
        const vfile_entry* entry = c_file::vfile_find(path);
        if (entry == nullptr || entry->data == nullptr)
            return false;
        *data = entry->data;
        *size = entry->size;
        return true;
    };
    object_files.fast_reads = [] { return file_fast; };
    object_files.file_size = [](C_PCHAR path) { return c_file::get_size(path); };
    object_files.stream_size = [](FILE* stream) { return c_file::get_size(stream); };
    object_files.open = &c_file::FOPEN;
    object_files.replace_open = &replace_open;
    object_files.replace_close = &replace_close;
    param_sound_alert = &play_sound_alert;
}
