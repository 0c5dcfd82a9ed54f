#pragma once
// A check of the heap: a walk of the allocator's own records of the main
// heap (glibc's chunk headers between the start of the heap and its break),
// made in a forked copy of the process so that no thread changes the heap
// under the walk and a record that points nowhere ends the copy, not the
// program. What it does not walk (the heaps of the other arenas, which
// threads other than the main one use, blocks mapped on their own) is
// counted and said.
#include "base/types.h"

struct heap_walk_result {
    bool walked = false;   // the walk ran to its end or to a damaged record
    bool damaged = false;  // a record that can not be
    char why[200] = {};    // the damage found, or why no walk was made
    UINT64 records = 0;    // records walked, the top one included
    UINT64 bytes = 0;      // bytes of the main heap walked
    UINT64 free_records = 0;
    UINT64 free_bytes = 0;
    UINT64 other_bytes = 0;  // bytes in the heaps of the other arenas (not walked)
    UINT64 mapped_records = 0;
    UINT64 mapped_bytes = 0;  // blocks mapped on their own (not walked)
};

heap_walk_result heap_walk();

// Whether this build's allocator is the one whose records the walk knows.
bool heap_walk_available();
