#pragma once
// Whole-file block reads through the operating system's file calls.
#include "base/types.h"

// Opens a file for reading, announced as one sequential scan. A descriptor,
// or -1 with the reason in errno (EISDIR for a folder).
int system_file_open_sequential(C_PCHAR name);
// Reads n bytes into the buffer, resuming partial and interrupted reads
// until n bytes or the end of the file: the count read, or -1 with the
// reason in errno.
INT64 system_file_read_all(int descriptor, void* buffer, INT64 n);
// Closes a descriptor from system_file_open_sequential (-1 does nothing).
void system_file_close(int descriptor);
