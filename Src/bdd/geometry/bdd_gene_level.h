#pragma once
// The level of the generic primitive module: one process-wide set of level
// data read from the open BSP file (draw/bsp.h), fitted into a cube of 10
// units with Y up, one normal per face of the world model, and the drawing
// of the world model's faces. View thread only.
#include "base/types.h"

// Records as the file holds them.
struct bsp_model_rec {
    FLOAT32 min[3], max[3], origin[3];
    INT32 head_nodes[4];
    INT32 visible_leaf_nb;
    INT32 first_face;
    INT32 face_nb;
};
static_assert(sizeof(bsp_model_rec) == 64, "a model record is 64 bytes");

struct bsp_face_rec {
    INT16 plane;
    INT16 side;
    INT32 first_surfedge;
    INT16 edge_nb;
    INT16 texinfo;
    UINT8 light_styles[4];
    INT32 light_offset;
};
static_assert(sizeof(bsp_face_rec) == 20, "a face record is 20 bytes");

struct bsp_texinfo_rec {
    FLOAT32 s[4];
    FLOAT32 t[4];
    INT32 texture;
    INT32 flags;
};
static_assert(sizeof(bsp_texinfo_rec) == 40, "a texture info is 40 bytes");

struct bsp_edge_rec {
    UINT16 vertex[2];
};

struct bsp_vertex_rec {
    FLOAT32 xyz[3];
};

// The level (empty until a load). Owned here; the arrays are zeroed blocks
// of the memory layer.
struct level_data {
    bsp_model_rec world{};                // first record of the models lump
    bsp_face_rec* faces = nullptr;        // face_nb records
    INT32 face_nb = 0;
    bsp_texinfo_rec* texinfos = nullptr;  // texinfo_nb records (16-bit count)
    INT16 texinfo_nb = 0;
    UINT8* textures = nullptr;            // the texture lump's bytes
    INT32 texture_bytes = 0;
    bsp_edge_rec* edges = nullptr;
    INT32 edge_nb = 0;
    INT32* surfedges = nullptr;           // signed edge indices
    INT32 surfedge_nb = 0;
    bsp_vertex_rec* vertices = nullptr;   // vertex_nb records (16-bit count)
    UINT16 vertex_nb = 0;
    FLOAT32* normals = nullptr;           // 3 floats a face of the world model
};
extern level_data g_level;

// Reads the world model, faces, texture infos, texture lump, edges, surface
// edges and vertices of the open file, in that order, into new zeroed arrays
// (an empty lump leaves its array empty), stopping at the first that fails:
// 0; 1 after an allocation failure (its error box names the array; the
// arrays made before stay, the others stay empty); 2 when a lump lies
// outside the file or cannot be read whole.
INT32 level_data_load();
// Frees the six arrays (tag "destroyLevelData") and empties them; the world
// model record stays.
void destroyLevelData();
// With the file open: frees the previous level, loads this one, checks
// every index against the arrays, fits the vertices into the 10-unit cube
// and makes the normals: 0; 1 when the load failed or an index does not
// fit. After an allocation failure the arrays made before it stay (until
// the next load); a lump outside the file or an index that does not fit
// empties the level.
INT32 bsp_load_level();
// The level of a named file, replacing the current one: open, load, close.
// 0; 1 after the error box "Error opening bsp file." (the file is missing,
// short, or another one is open) or "Error loading level.".
INT32 level_load_file(C_PCHAR name);
// The face normals of the world model: 0; 1 (after "Error allocating face
// normal array.") when the array can't be had.
INT32 bdd_quak_make_normals();
// The world model's faces with the current layer's render state; nothing
// without faces, edges or vertices. GL context current.
void bsp_draw_level();

// The vertex that surface edge e walks from: e > 0 the first vertex of edge
// e, e <= 0 the second of edge -e. Null when an index is out of the arrays.
const FLOAT32* level_surfedge_vertex(INT32 surfedge);
// The number of faces a draw sends for a resolution product: the integer
// part of product x face count, taken as unsigned and capped at the count.
INT32 level_face_draw_nb(FLOAT32 product, INT32 face_nb);
