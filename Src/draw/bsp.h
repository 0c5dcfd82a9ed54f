#pragma once
// The one open level file in the Quake BSP layout (version 29): its 124-byte
// header of 15 lump entries, and the per-lump readers that fill buffers the
// level-data loader allocates. Every read keeps the file position. One
// process-wide file; one thread at a time (the view thread), unguarded.
#include <cstdio>

#include "base/types.h"

// The lumps, in the format's order.
enum bsp_lump_index : INT32 {
    BSP_LUMP_ENTITIES = 0,
    BSP_LUMP_PLANES,
    BSP_LUMP_TEXTURES,
    BSP_LUMP_VERTEXES,
    BSP_LUMP_VISIBILITY,
    BSP_LUMP_NODES,
    BSP_LUMP_TEXINFO,
    BSP_LUMP_FACES,
    BSP_LUMP_LIGHTING,
    BSP_LUMP_CLIPNODES,
    BSP_LUMP_LEAVES,
    BSP_LUMP_MARKSURFACES,
    BSP_LUMP_EDGES,
    BSP_LUMP_SURFEDGES,
    BSP_LUMP_MODELS,
    BSP_LUMP_NB
};

// Record sizes in the file.
constexpr INT32 BSP_HEADER_SIZE = 124;
constexpr INT32 BSP_MODEL_SIZE = 64;
constexpr INT32 BSP_TEXINFO_SIZE = 40;
constexpr INT32 BSP_VERTEX_SIZE = 12;
constexpr INT32 BSP_EDGE_SIZE = 4;
constexpr INT32 BSP_SURFEDGE_SIZE = 4;
constexpr INT32 BSP_FACE_SIZE = 20;

struct bsp_lump {
    INT32 offset;  // from the start of the file
    INT32 length;  // in bytes
};

// The header as the file holds it (little-endian, read as is).
struct bsp_header_rec {
    INT32 version;
    bsp_lump lumps[BSP_LUMP_NB];
};
static_assert(sizeof(bsp_header_rec) == BSP_HEADER_SIZE, "the header is 124 bytes");

// The open file and what the readers keep of it. View thread only.
struct bsp_state {
    FILE* file = nullptr;     // the open file, null when none
    bsp_header_rec header{};  // valid from a successful open to the next open
    INT64 file_size = 0;      // bytes in the file, taken at open
    long saved_pos = 0;       // the position kept around each read
};
extern bsp_state g_bsp;

// All give 0 on success and 1 on failure.
// Opens the file ("rb", through the file layer's rules) and reads its
// header: 1 when a file is open already (that one stays), when it can't be
// opened, or when the header is short (the file then stays open so that the
// caller's bsp_close releases it).
INT32 bsp_open(C_PCHAR name);
// 1 when no file is open; a failing close still forgets the file (1).
INT32 bsp_close();
// The header again from offset 0; 1 without a file or on a short read.
INT32 bsp_read_header();
// The first record of the models lump (64 bytes) into dst.
INT32 bsp_read_world_model(void* dst);
// Whether the lump lies inside the file (offset and length not negative,
// their end not past the file's size).
bool bsp_lump_in_file(INT32 lump);

// Record counts of the lumps, from the header (the lump length divided by
// the record size; texture infos held in 16 signed bits, vertices in 16
// unsigned bits, as the level arrays count them).
INT32 bsp_texture_bytes();
INT16 bsp_texinfo_nb();
UINT16 bsp_vertex_nb();
INT32 bsp_edge_nb();
INT32 bsp_surfedge_nb();
INT32 bsp_face_nb();

// Lump readers: `count` records from the lump's offset into dst (which holds
// them); 1 without a file or destination, or when fewer were read (the
// position is then left where the read stopped).
INT32 bsp_read_textures(void* dst, INT32 count);
INT32 bsp_read_texinfo(void* dst, INT32 count);
INT32 bsp_read_vertices(void* dst, INT32 count);
INT32 bsp_read_edges(void* dst, INT32 count);
INT32 bsp_read_surfedges(void* dst, INT32 count);
INT32 bsp_read_faces(void* dst, INT32 count);
