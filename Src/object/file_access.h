#pragma once
// The file services the object folder's files (object and parameter files,
// the whole-file reader) use from the files folder, plugged by it at start
// (files/object_links.h files_links_plug, which the program's start and the
// first default-folder setting call). The default folder itself comes through
// base's o_str_default_folder. Plugged once before other threads; each call
// keeps the thread rule of the files folder's function behind it.
#include <cstdio>

#include "base/o_str.h"
#include "base/types.h"

struct object_file_service {
    // The kernel folder (files' dir_kernel).
    const o_str* (*kernel_folder)() = nullptr;
    // Whether a file exists (in the bundle while virtual files are on).
    bool (*is_exist)(C_PCHAR path) = nullptr;
    // The name part of a path (after the last slash).
    C_PCHAR (*name_part)(C_PCHAR path) = nullptr;
    // Whether files are served from the virtual-file bundle.
    bool (*virtual_on)() = nullptr;
    // A file's bytes in the bundle: true with data and size when found.
    bool (*virtual_find)(C_PCHAR path, char** data, UINT32* size) = nullptr;
    // The file master's switch: whole-file reads use the block read.
    bool (*fast_reads)() = nullptr;
    // Size in bytes of a file or of an open stream; -1 when unknown.
    INT64 (*file_size)(C_PCHAR path) = nullptr;
    INT64 (*stream_size)(FILE* stream) = nullptr;
    // Opens a file by the files folder's rules (c_file::FOPEN); null on failure.
    FILE* (*open)(const o_str& path, C_PCHAR mode) = nullptr;
    // Opens a stream whose content replaces the file only when closed with
    // ok set: the stream and, in `handle`, what the close needs; null when it
    // can't be opened.
    FILE* (*replace_open)(C_PCHAR path, C_PCHAR mode, void** handle) = nullptr;
    // Closes it: 0, or an error code when the file was not replaced.
    INT32 (*replace_close)(void* handle, bool ok) = nullptr;
};
extern object_file_service object_files;

// The calls through the service. While a member is null they do the plain
// thing: no default or kernel folder (empty), the path as its own name part,
// no virtual files, stdio reads, and a save written in place.
const o_str& object_default_folder();
const o_str& object_kernel_folder();
bool object_file_exists(C_PCHAR path);
C_PCHAR object_name_part(C_PCHAR path);
bool object_virtual_files_on();
bool object_fast_reads();
INT64 object_file_size(C_PCHAR path);
INT64 object_stream_size(FILE* stream);
FILE* object_file_open(const o_str& path, C_PCHAR mode);
FILE* object_file_replace_open(C_PCHAR path, C_PCHAR mode, void** handle);
INT32 object_file_replace_close(void* handle, bool ok);
