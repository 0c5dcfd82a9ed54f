#pragma once
// The duplicate-file finder: collects every file under a folder (depth
// first, in listing order), then compares the files of equal size by
// sampling 64-byte blocks, and reports the pairs more than 90 % alike.
// It works on one process-wide list and path prefix and changes the
// process's current directory while it walks: one thread, nothing else
// depending on the current directory meanwhile.
#include <vector>

#include "base/types.h"
#include "files/folders/dir_parser.h"

// Room of the path prefix (the folders walked so far, each followed by "/").
constexpr INT32 FIND_DUP_PREFIX_SIZE = 264;

// The files collected by the last search: find records whose name holds the
// file's full path.
const std::vector<dir_find_record>& find_dup_files();
// Empties the list and the path prefix.
void find_dup_reset();
// Appends every file under the folder to the list, depth first in listing
// order (folders whose names begin with "." are skipped, and so are
// "Thumbs.db" and names with the extension "nil"). The current directory is
// the same afterwards.
void find_dup_dive(C_PCHAR folder);
// Runs the whole search on the folder and prints its report; gives the
// number of similar pairs.
INT32 find_duplicates(C_PCHAR folder);
// Similarity of two files of the given size, from 0 to 1.
float file_compare(C_PCHAR path_a, C_PCHAR path_b, UINT32 size);
