#pragma once
// The virtual-file bundle: one text file holding many files, each after a
// marker line "//QVK::filename <name>". While the virtual-file mode is on,
// opening for writing (c_file::FOPEN) adds a marker to the bundle being
// written and returns its stream, and whole-file reads are served from the
// table of the loaded bundle.
//
// File format: an optional first line "//QVK::set_filename_relative" (names
// relative to the bundle's folder), then for each file its marker line and
// its content, byte for byte. A file's content runs from the byte after its
// marker line to the first byte of the next marker (or the end of the
// bundle).
#include <cstdio>
#include <vector>

#include "base/types.h"

class o_str;

// One file of the loaded bundle: its content, zero-terminated inside the
// bundle text (data[size] is 0), and its size in bytes. A name that is not
// in the bundle gives vfile_not_found, whose data is null.
struct vfile_entry {
    char* data;
    UINT32 size;
};

// The virtual-file mode of the calling thread: a bundle is read or written
// by the thread that opened it, while the other threads (image loaders,
// readers) keep to real files.
extern thread_local constinit bool vfile_on;
// The loaded bundle's names are relative to vfile_dir.
extern bool vfile_relative;
// The bundle's folder.
extern o_str vfile_dir;
// The bundle being written, null when none.
extern FILE* vfile_stream;
extern const vfile_entry vfile_not_found;
// Saved states of the calling thread's vfile_on (vfile_push_off / vfile_pop).
extern thread_local constinit std::vector<INT32> vfile_mode_stack;

// The bundle marker and its keywords.
constexpr C_PCHAR VFILE_MARKER = "//QVK::";
constexpr C_PCHAR VFILE_MARKER_FILENAME = "//QVK::filename ";
constexpr C_PCHAR VFILE_MARKER_RELATIVE = "//QVK::set_filename_relative\n";

namespace c_file {

// Reads the bundle and builds the table; the mode is on when it was read.
// A separate file of one of its names that was written after the bundle
// (a hand edit the bundle shadows) is named in one line with the bundle;
// the bundle's copy is still the one served.
void open_vfile_load(const o_str& name);
// The same from a bundle's bytes already in memory (copied), named `name`
// (its folder is the bundle's folder); the mode is on.
void open_vfile_load_text(const o_str& name, const char* bytes, size_t size);
// Starts writing a bundle; the mode is on when it could be created.
void open_vfile_save(const o_str& name);
// Ends the bundle being written, if any, and switches the mode off.
void close_vfile();
// A file of the bundle being written: its stream holds the content apart
// until c_file::FCLOSE (or the end of the bundle) adds it after its marker
// line. Null when no bundle is being written.
FILE* vfile_entry_open(const o_str& relative_name);
// Ends a stream of vfile_entry_open: true when it was one, with result
// QVK_OK when the file went into the bundle, ERR_ANY when it was refused
// (its content holds the marker and would be split when read back).
bool vfile_entry_close(FILE* stream, INT32& result);
// The entry of a name, or &vfile_not_found.
const vfile_entry* vfile_find(C_PCHAR path);
// Number of files in the loaded bundle.
INT32 vfile_count();
void vfile_push_off();
void vfile_pop();

}  // namespace c_file
