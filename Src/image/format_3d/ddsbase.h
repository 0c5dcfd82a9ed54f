#pragma once
// The volume codec: PVM volumes (versions 1 to 3), plain or packed in the
// "DDS v3d" / "DDS v3e" byte stream, and the stream's bit reader. Every
// buffer returned comes from the memory layer and belongs to the caller.
// Failed checks print "in <source> at line <n>, error <class>" (1 content,
// 2 memory, 3 file reading). Decodings run one at a time (the bit reader's
// stream is process-wide; a lock keeps concurrent decodings apart).
#include <cstdio>

#include "base/types.h"

// The next n bits (0 to 32) of the process-wide stream, most significant
// first, from big-endian 32-bit words; zeros past the end.
UINT32 dds_read_bits(UINT32 n);
// Sets the stream up: data padded with zeros to `size` bytes, a multiple of
// 4; position, bit buffer and bit count reset.
void dds_stream_set(const UINT8* data, UINT32 size);

// The re-interleave step, in place (block 0: the whole data at once).
void DDS_deinterleave(UINT8* data, UINT32 bytes, UINT32 skip, UINT32 block);

// The rest of an open file, read 1 MiB at a time; null (bytes untouched)
// when nothing could be read.
UINT8* readRAWfiled(FILE* file, UINT32* bytes);

// A "DDS v3d" / "DDS v3e" stream in memory (magic included), decoded and
// re-interleaved; null when the magic differs or nothing decodes.
UINT8* readDDSmemory(const UINT8* content, UINT64 length, UINT32* bytes);
// The same for a file, loaded through the file service.
UINT8* readDDSfile(C_PCHAR name, UINT32* bytes);

// A PVM volume from content in memory (a stream or plain): the voxels, then
// for version 3 the four zero-terminated strings; null when refused. The
// scales are written only when all three are given.
UINT8* readPVMmemory(const UINT8* content, UINT64 length, UINT32* width, UINT32* height, UINT32* depth,
                     UINT32* components, FLOAT32* scale_x = nullptr, FLOAT32* scale_y = nullptr,
                     FLOAT32* scale_z = nullptr);
// The same for a file, loaded through the file service.
UINT8* readPVMvolume(C_PCHAR name, UINT32* width, UINT32* height, UINT32* depth, UINT32* components,
                     FLOAT32* scale_x = nullptr, FLOAT32* scale_y = nullptr, FLOAT32* scale_z = nullptr);
