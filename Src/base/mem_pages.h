#pragma once
// Zeroing a large block without touching its pages (base/mem.cpp).
#include "base/types.h"

// Zeroes size bytes from block, a block of the memory layer's allocators
// (private memory of the process). The whole pages of a large range are
// handed back to the system, which gives them again zeroed when they are
// next touched: a page the block never touched stays untouched, so zeroing
// a new block of gigabytes takes no time and no memory. A small range, and
// the partial pages at the ends, are written.
void mem_zero_block(void* block, UINT64 size);
