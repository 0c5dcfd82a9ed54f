#pragma once
// The records of the FBX import: load options, import result, statistics and
// per-stack records, the flattened node, material, name, track and keyframe
// tables of a scene, the mesh import options, and the lookups on the tables.
// Plain data; the tables own their storage. View thread (the scene load).
#include <string>
#include <vector>

#include "base/types.h"

struct aiScene;

namespace qvk {

constexpr INT32 FBX_NODE_MAX = 256;      // nodes a scene may hold
constexpr INT32 FBX_NAME_MAX = 255;      // characters kept of a name
constexpr INT32 FBX_BLEND_CHANNELS = 8;  // blend-shape channels a module drives

// Track channels of the node curves.
enum fbx_channel : INT32 {
    FBX_TX = 0, FBX_TY, FBX_TZ,
    FBX_SX, FBX_SY, FBX_SZ,
    FBX_RX, FBX_RY, FBX_RZ,
    FBX_CHANNEL_NB
};

struct fbx_load_options {
    INT32 sample_animation = 1;          // 1: keys resampled at frame_step
    FLOAT32 frame_step = 1.0f / 60.0f;   // seconds between samples
    INT32 convert_units = 1;
    UINT32 target_unit = 1;              // 0 centimetre, 1 metre
    UINT32 convert_axes = 2;
    INT32 target_axes = 2;
    UINT32 relative_texture_names = 0;
};

struct fbx_stack_info {
    INT32 first_track = 0;
    INT32 track_count = 0;
    INT32 first_keyframe = 0;
    INT32 keyframe_count = 0;
    INT32 layer_count = 0;
    FLOAT32 time_begin = 3.40282347e+38f;
    FLOAT32 time_end = -3.40282347e+38f;
    FLOAT32 node_time_begin = 3.40282347e+38f;
    FLOAT32 node_time_end = -3.40282347e+38f;
    FLOAT32 shape_time_begin = 3.40282347e+38f;
    FLOAT32 shape_time_end = -3.40282347e+38f;
};

struct fbx_scene_stats {
    INT32 mesh_count = 0;
    INT32 material_count = 0;
    INT32 texture_count = 0;
    INT32 stack_count = 0;
    INT32 node_count = 0;
    INT32 track_count = 0;
    INT32 keyframe_count = 0;
    INT32 blend_track_count = 0;
    INT32 up_axis = 1;
    INT32 up_sign = 1;
    INT32 front_axis = 2;
    INT32 front_sign = 1;
    INT32 third_axis = 0;
    INT32 third_sign = 1;
    std::vector<fbx_stack_info> stacks;
};

struct fbx_import_result {
    INT32 status = -5;  // 0 success, -3 can't open the file, -4 can't read it, -5 not run
    const aiScene* sdk_scene = nullptr;
    void* importer = nullptr;  // the Assimp importer that owns sdk_scene
    fbx_scene_stats stats;
    std::string reason;  // a failed import: why, in the file layer's or the importer's words
};

struct fbx_node_record {
    INT32 parent = -1;
    INT32 mesh = -1;  // first mesh of the node, or -1
    INT32 material_count = 0;
    INT32 material = -1;
    INT32 first_child = -1;
    INT32 child_count = 0;
    bool is_skeleton = false;
    FLOAT32 translation[3] = {0, 0, 0};
    FLOAT32 scaling[3] = {1, 1, 1};
    FLOAT32 rotation[3] = {0, 0, 0};  // degrees
    FLOAT32 rotation_offset[3] = {0, 0, 0};
    FLOAT32 rotation_pivot[3] = {0, 0, 0};
    FLOAT32 pre_rotation[3] = {0, 0, 0};
    FLOAT32 post_rotation[3] = {0, 0, 0};
    FLOAT32 scaling_offset[3] = {0, 0, 0};
    FLOAT32 scaling_pivot[3] = {0, 0, 0};
    FLOAT32 geometric_translation[3] = {0, 0, 0};
    FLOAT32 geometric_scaling[3] = {1, 1, 1};
    FLOAT32 geometric_rotation[3] = {0, 0, 0};
    INT32 rotation_order = 0;
};

// Texture slots of a material, in this order.
enum fbx_material_texture : INT32 {
    FBX_TEX_AMBIENT = 0, FBX_TEX_DIFFUSE, FBX_TEX_SPECULAR, FBX_TEX_NORMAL, FBX_TEX_EMISSIVE,
    FBX_TEX_SHININESS, FBX_TEX_SPECULAR_FACTOR, FBX_TEX_BUMP, FBX_TEX_TRANSPARENT, FBX_TEX_NB
};

struct fbx_material_record {
    INT32 kind = 2;  // 0 Phong, 1 Lambert, 2 other
    FLOAT32 ambient[3] = {0, 0, 0};
    FLOAT32 diffuse[3] = {0, 0, 0};
    FLOAT32 specular[3] = {0, 0, 0};
    FLOAT32 emissive[3] = {0, 0, 0};
    FLOAT32 opacity = 0;
    FLOAT32 shininess = 0;
    FLOAT32 reflectivity = 0;
    INT32 textures[FBX_TEX_NB] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct fbx_track {
    INT32 channel = 0;
    INT32 first_keyframe = 0;
    INT32 keyframe_count = 0;
};

struct fbx_keyframe {
    FLOAT32 time = 0;  // seconds
    FLOAT32 value = 0;
    INT32 interpolation = 0;  // 0 linear, 1 constant, 2 cubic
    FLOAT32 left_weight = 0, left_velocity = 0, right_weight = 0, right_velocity = 0;
};

struct fbx_node_tracks {
    INT32 first_track = -1;
    INT32 track_count = 0;
};

struct fbx_blend_track {
    INT32 track = -1;
    INT32 mesh = -1;
    INT32 stack = -1;
    INT32 deformer = -1;
    INT32 channel = -1;
};

struct fbx_walk_state {
    INT32 current = 0;
    INT32 next_free = 1;
    INT32 parent = -1;
    INT32 track_count = 0;
    INT32 keyframe_count = 0;
};

// The flattened scene. Names are kept to FBX_NAME_MAX characters.
struct fbx_scene_data {
    fbx_scene_stats stats;
    fbx_load_options options;
    std::vector<fbx_node_record> nodes;
    std::vector<fbx_node_tracks> node_tracks;  // node + stack * node count
    std::vector<fbx_material_record> materials;
    std::vector<std::string> node_names;
    std::vector<std::string> texture_names;
    std::vector<std::string> stack_names;
    std::vector<std::string> material_names;
    std::vector<fbx_track> tracks;
    std::vector<fbx_keyframe> keyframes;
    std::vector<fbx_blend_track> blend_shape_tracks;
    std::vector<const void*> node_handles;  // the importer's node of each node
    std::vector<INT32> mesh_nodes;          // the first node of each mesh, -1 when none
    std::vector<bool> mesh_had_normals;     // the file gave the mesh its normals
    std::vector<bool> mesh_had_tangents;    // the file gave the mesh its tangent frame
    FLOAT32 unit_scale = 1;                 // applied at the root by the unit conversion

    INT32 node_count() const { return static_cast<INT32>(nodes.size()); }
    INT32 stack_count() const { return static_cast<INT32>(stats.stacks.size()); }
};

struct fbx_mesh_options {
    INT32 normal_mode = 1;
    INT32 normals_required = 1;
    INT32 tangent_mode = 1;
    INT32 tangents_required = 1;
    INT32 uv_mode = 1;
    INT32 uvs_required = 1;
    FLOAT32 position_scale = 1.0f;
    INT32 flip_winding = 0;
    INT32 flip_v = 0;
    INT32 skinning_mode = 2;
    INT32 load_skin = 1;
};

// Frees every table and clears the record.
void fbx_release_scene(fbx_scene_data& data);

// Lookups; a bad index gives -1, null or false.
INT32 fbx_find_node_of_mesh(const fbx_scene_data& data, INT32 mesh);
INT32 fbx_get_node_material_index(const fbx_scene_data& data, INT32 node);
const fbx_material_record* fbx_get_node_material(const fbx_scene_data& data, INT32 node);
bool fbx_is_skeleton_root(const fbx_scene_data& data, INT32 node);
const fbx_node_tracks* fbx_get_stack_node_tracks(const fbx_scene_data& data, INT32 stack);
INT32 fbx_find_blend_shape_track(const fbx_scene_data& data, INT32 stack, INT32 mesh, INT32 deformer,
                                 INT32 channel);
// Mode 0 clamps the time into the stack's range, mode 1 wraps it
// periodically; false for a bad stack or mode.
bool fbx_stack_time(const fbx_scene_data& data, INT32 stack, FLOAT32 time, INT32 mode, FLOAT32* out);
// Keyframe records the tables need: the stored count without sampling, else
// per stack ceil(duration / step) samples per track.
INT32 fbx_count_keyframe_records(const fbx_scene_stats& stats, const fbx_load_options& options);
// Samples of a resampled stack: ceil(duration / step), 0 for an empty range.
INT32 fbx_stack_sample_count(const fbx_stack_info& stack, FLOAT32 step);
// "+x", "-y", ...
C_PCHAR fbx_axis_name(INT32 axis, INT32 sign);

}  // namespace qvk
