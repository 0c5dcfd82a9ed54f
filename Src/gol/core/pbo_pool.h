#pragma once
// The GL layer's pool of pixel buffer objects, for streaming images to
// textures (unpack, "write") and reading frames back (pack, "read"): a fixed
// number of numbered slots, each a GL buffer name, the byte size last given
// to it and a free flag. Users take a slot, size it, bind it, map it, fill or
// read it, unmap it and give it back. Slot 0 is the shared slot: it goes to
// every request that does not ask for a slot of its own while the pool may
// not hand out several, and it is never given back. The pool is usable
// only while b_pbo_can (gol/core/gol_settings.h) is on. View thread only, with
// the GL context current.
#include "base/types.h"

namespace GOL {

// Switches and read-outs shown by the texture-flux master.
extern bool pbo_use_several;    // requests without a slot take the lowest free slot
extern INT32 pbo_free_nb;       // free slots, kept by the pool
extern bool pbo_free_dealloc;   // slots given back delete their GL buffer
extern double pbo_size_used;    // MiB in the slots (also memory_used_pbo_MiB)

// Sets b_pbo_can from the context (2.1, or a pixel-buffer extension); the
// pool is left empty.
void pbo_check();
// A pool of n slots with GL names (any previous arrays freed first); the
// number of slots now in the pool.
INT32 pbo_alloc_buf(INT32 n);
// Takes a slot (negative: any) and makes it hold at least `size` bytes for
// writing (unpack) or reading (pack); the slot, or -1 when none can be
// given.
INT32 pbo_alloc(INT32 slot, INT32 size, bool write);
// Gives a slot back; free slots, and slot 0 while pbo_use_several is off,
// are ignored.
void pbo_dealloc(INT32 slot);
// Binds the slot's buffer to the unpack (write) or pack target; nothing
// when that name is bound already. The unbind form binds name 0.
void pbo_do_bind(INT32 slot, bool write);
void pbo_do_unbind(bool write);
// glBufferData(target, size, no data, usage) on the bound buffer.
void pbo_do_data(INT32 size, bool write);
// Pointer into the bound buffer (write only or read only), or null.
void* pbo_do_map(bool write);
// Pointer into the bound unpack buffer, mapped by range for writing with
// invalidation and no synchronisation; null on failure.
void* pbo_do_map_range(INT32 size);
// Unmaps the bound buffer.
void pbo_do_unmap(bool write);
// Sum of the slot sizes in MiB; also stored in pbo_size_used.
double pbo_memory_mb();
// Releases the pool with GL (names deleted), then its arrays.
void pbo_deinit();
// Releases the arrays only (the context is going away).
void pbo_free_arrays();

// Read-outs of the pool.
UINT32 pbo_slot_nb();
UINT32 pbo_slot_name(INT32 slot);      // 0 outside the pool
INT32 pbo_slot_size(INT32 slot);       // 0 outside the pool
bool pbo_slot_free(INT32 slot);        // false outside the pool
UINT32 pbo_bound_name(bool write);     // name bound to the unpack or pack target
UINT32 pbo_total_bytes();

}  // namespace GOL
