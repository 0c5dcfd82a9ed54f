#pragma once
// The CPU side of one FBX mesh: its per-vertex arrays, the fan
// triangulation, the skin gathered into per-vertex influences (four largest,
// normalised four, or all), the blend-shape blocks and the blend weights that
// pick two shapes and a factor per channel, and the checks that keep a draw
// inside the arrays. Pure functions; view thread (the scene load).
#include <cstddef>
#include <vector>

#include "base/types.h"

namespace qvk {

struct fbx_blend_deformer {
    INT32 channel_count = 0;
    INT32 first_channel = 0;
};
struct fbx_blend_channel {
    INT32 target_count = 0;
    INT32 first_target = 0;
};
struct fbx_blend_target {
    FLOAT32 full_weight = 1;  // fraction of 1
    INT32 first_vertex = 0;   // first blend vertex of the target's block
};

struct fbx_blend_shape_data {
    UINT32 deformer_count = 0;
    UINT32 blend_vertex_count = 0;      // (targets + 1) x vertex count
    std::vector<FLOAT32> positions;     // 3 per blend vertex; block 0 the mesh's own
    std::vector<FLOAT32> normals;       // the same, when the mesh has normals
    std::vector<fbx_blend_deformer> deformers;
    std::vector<fbx_blend_channel> channels;
    std::vector<fbx_blend_target> targets;
    bool has_normals = false;
};

// One record of the "fbx_mesh_blend_shape" block (std140: 16 bytes).
struct fbx_blend_record {
    INT32 from = 0;
    INT32 to = 0;
    FLOAT32 factor = 0;
    INT32 unused = 0;
};

// One per-vertex array of a mesh: a view into the mesh's block.
template <class T>
struct fbx_array {
    T* ptr = nullptr;
    size_t count = 0;
    T* data() { return ptr; }
    const T* data() const { return ptr; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](size_t i) { return ptr[i]; }
    const T& operator[](size_t i) const { return ptr[i]; }
    T* begin() { return ptr; }
    T* end() { return ptr + count; }
    const T* begin() const { return ptr; }
    const T* end() const { return ptr + count; }
};

// What a mesh's block holds, known before its arrays are filled.
struct fbx_mesh_layout {
    UINT32 vertex_count = 0;
    UINT32 index_count = 0;
    UINT32 uv_count = 0;
    UINT32 influence_count = 0;  // entries of bone_indices and bone_weights
    UINT32 bone_count = 0;
    bool normals = false;
    bool tangents = false;
    bool skin = false;
};

// A mesh's arrays: the per-vertex ones, the indices and the bones in one
// block of the memory layer, laid out in this order: positions, normals,
// uvs, tangents, binormals, bone_indices, bone_weights, bone_counts,
// bone_locations, indices, bone_matrices, bone_nodes (the absent ones take
// no room); the blend shapes beside it. The mesh owns its block (moved, not
// copied) and frees it with fbx_release_mesh, at the latest when it goes.
struct fbx_mesh_data {
    INT32 mode = 1;  // 1: the arrays hold a mesh
    UINT32 vertex_count = 0;
    UINT32 index_count = 0;
    UINT32 influence_count = 0;  // entries of bone_indices and bone_weight
    UINT32 uv_count = 0;
    UINT32 bone_count = 0;
    bool has_normals = false;
    bool has_tangents = false;
    bool has_skin = false;
    fbx_array<FLOAT32> positions, normals, uvs, tangents, binormals;
    fbx_array<INT32> bone_indices;
    fbx_array<FLOAT32> bone_weights;
    fbx_array<INT32> bone_counts, bone_locations;
    fbx_array<UINT32> indices;
    fbx_array<FLOAT32> bone_matrices;  // 16 per bone
    fbx_array<INT32> bone_nodes;       // node index per bone, -1 when not found
    void* block = nullptr;
    UINT64 block_bytes = 0;
    fbx_blend_shape_data blend;
    FLOAT32 box_min[3] = {0, 0, 0};
    FLOAT32 box_max[3] = {0, 0, 0};

    fbx_mesh_data() = default;
    ~fbx_mesh_data();
    fbx_mesh_data(const fbx_mesh_data&) = delete;
    fbx_mesh_data& operator=(const fbx_mesh_data&) = delete;
    fbx_mesh_data(fbx_mesh_data&& other) noexcept;
    fbx_mesh_data& operator=(fbx_mesh_data&& other) noexcept;
};

// The block of the arrays the layout asks for, zero-filled, with the counts
// and flags of the layout; the mesh's earlier arrays are released first.
// False, with no block, when the memory layer can't give it.
bool fbx_alloc_mesh(fbx_mesh_data& data, const fbx_mesh_layout& layout);
// Frees the block (tag "fbx_release_mesh") and the blend-shape arrays; the
// arrays are then empty and the counts 0.
void fbx_release_mesh(fbx_mesh_data& data);

// Fan triangulation of polygons given by their sizes and their corners
// (the corners of all polygons in order): (c0, c1, c2), (c0, c(j-1), c(j));
// flipped (c0, c2, c1), (c0, c(j), c(j-1)). Polygons below 3 corners give
// nothing.
void fbx_fan_triangulate(const std::vector<UINT32>& sizes, const std::vector<UINT32>& corners, bool flip,
                         std::vector<UINT32>& out);
UINT32 fbx_count_triangle_indices(const std::vector<UINT32>& sizes);

// One skin cluster: the control points it weighs and their weights.
struct fbx_cluster {
    std::vector<INT32> points;
    std::vector<FLOAT32> weights;
    INT32 node = -1;            // bone node index
    FLOAT32 offset[16] = {};    // bone offset matrix
};

struct fbx_skin_result {
    INT32 bone_count = 0;
    INT32 largest_influence_count = 0;
    INT32 bones_per_vertex = 4;
    INT32 total_influences = 0;
    FLOAT32 lost_influence = 0;  // percent, largest over the control points
    std::vector<INT32> begin, count;            // per control point (statistics)
    std::vector<INT32> kept_count;              // per control point, after the limit
    std::vector<INT32> indices;                 // bones_per_vertex per control point
    std::vector<FLOAT32> weights;
    std::vector<INT32> bone_nodes;
    std::vector<FLOAT32> bone_matrices;
};

// Skin modes: 0 the four largest weights, 1 the same normalised by their
// Euclidean length, 2 every influence at a fixed stride, 3 every influence
// packed per control point. Empty clusters take no bone number.
fbx_skin_result fbx_read_skin(const std::vector<fbx_cluster>& clusters, INT32 control_points, INT32 mode);
// The entries of bone_indices and bone_weights of a skin laid out for
// vertex_count vertices: every influence in mode 3, else bones_per_vertex a
// vertex.
UINT32 fbx_skin_influence_count(const fbx_skin_result& skin, INT32 mode, UINT32 vertex_count);
// The four per-vertex arrays, into a block made for that skin's influence
// count; `map` gives each vertex's control point (empty: vertex i is
// control point i).
void fbx_copy_skin_to_vertices(fbx_mesh_data& data, INT32 mode, const fbx_skin_result& skin,
                               const std::vector<INT32>& map);

// Lays out the blend-shape tables for deformers given as, per deformer, per
// channel, the full weights (percent) of its targets; block 0 copies the
// mesh's positions and normals, the target blocks are left for the caller.
void fbx_blend_layout(fbx_blend_shape_data& blend, const std::vector<std::vector<std::vector<FLOAT32>>>& shapes,
                      UINT32 vertex_count, const FLOAT32* positions, const FLOAT32* normals);
// The record of channel c of deformer d at weight w; false where none is
// written (bad deformer or channel, or w equal to an inner full weight).
bool fbx_blend_target_of(const fbx_blend_shape_data& blend, INT32 d, INT32 c, FLOAT32 w, fbx_blend_record* out);
// Records for the eight channels of deformer d, packed; their count.
INT32 fbx_set_blend_weights(const fbx_blend_shape_data& blend, INT32 d, const FLOAT32 weights[8],
                            fbx_blend_record records[8]);

struct fbx_mesh_checks {
    bool identical_indices = false;
    bool index_overload = false;  // an index not below the vertex count
    bool bone_overload = false;   // a bone index not below the bone count
};
fbx_mesh_checks fbx_validate_mesh(const fbx_mesh_data& data);

}  // namespace qvk
