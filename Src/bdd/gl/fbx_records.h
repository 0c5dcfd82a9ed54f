#pragma once
// The records of the FBX import: load options, import result, statistics and
// per-stack records, the flattened node, material, name, track and keyframe
// tables of a scene, the mesh import options, and the lookups on the tables.
// Plain data; the tables own their storage. View thread (the scene load).
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/mem.h"
#include "base/types.h"

struct aiScene;

namespace qvk {

constexpr INT32 FBX_NODE_MAX = 256;      // nodes a scene may hold
constexpr INT32 FBX_NAME_MAX = 255;      // characters kept of a name
constexpr INT32 FBX_BLEND_CHANNELS = 8;  // blend-shape channels a module drives

// One table of the flattened scene: a block of the memory layer taken and
// grown with the tag "MALLOC" and given back with the tag
// "fbx_release_scene"; no block while the table is empty. A failed
// allocation (said by the memory layer) leaves the table as it was.
template <class T>
class fbx_table {
    static_assert(std::is_trivially_copyable_v<T>, "the records are plain data");

public:
    fbx_table() = default;
    ~fbx_table() { release(); }
    fbx_table(const fbx_table& other) { copy_from(other); }
    fbx_table(fbx_table&& other) noexcept { take(other); }
    fbx_table& operator=(const fbx_table& other)
    {
        if (this != &other) {
            release();
            copy_from(other);
        }
        return *this;
    }
    fbx_table& operator=(fbx_table&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }

    // n records, each a copy of the value.
    void assign(size_t n, const T& value)
    {
        release();
        if (n == 0 || !reserve(n))
            return;
        for (size_t i = 0; i < n; i++)
            items_[i] = value;
        count_ = n;
    }
    // n records: those there are kept, new ones are T{}.
    void resize(size_t n)
    {
        if (n > count_ && !reserve(n))
            return;
        for (size_t i = count_; i < n; i++)
            items_[i] = T{};
        count_ = n;
    }
    void push_back(const T& value)
    {
        if (count_ == room_ && !reserve(room_ ? room_ * 2 : 16))
            return;
        items_[count_++] = value;
    }
    void clear() { release(); }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T* data() { return items_; }
    const T* data() const { return items_; }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }

private:
    bool reserve(size_t room)
    {
        if (room <= room_)
            return true;
        const UINT64 bytes = static_cast<UINT64>(room) * sizeof(T);
        void* grown = items_ ? mem::realloc(items_, bytes, "MALLOC") : mem::malloc(bytes, "MALLOC");
        if (grown == nullptr)
            return false;
        items_ = static_cast<T*>(grown);
        room_ = room;
        return true;
    }
    void release()
    {
        if (items_ != nullptr)
            mem::free(items_, "fbx_release_scene");
        items_ = nullptr;
        count_ = room_ = 0;
    }
    void copy_from(const fbx_table& other)
    {
        if (other.count_ == 0 || !reserve(other.count_))
            return;
        std::memcpy(static_cast<void*>(items_), other.items_, other.count_ * sizeof(T));
        count_ = other.count_;
    }
    void take(fbx_table& other)
    {
        items_ = std::exchange(other.items_, nullptr);
        count_ = std::exchange(other.count_, 0);
        room_ = std::exchange(other.room_, 0);
    }

    T* items_ = nullptr;
    size_t count_ = 0;
    size_t room_ = 0;
};

// A name slot of N bytes: at most FBX_NAME_MAX characters, zero-terminated.
template <size_t N>
struct fbx_text_slot {
    static_assert(N > static_cast<size_t>(FBX_NAME_MAX), "room for the longest name and its end");
    char text[N] = {};

    fbx_text_slot& operator=(const std::string& s) { return set(s.c_str()); }
    fbx_text_slot& operator=(C_PCHAR s) { return set(s); }
    fbx_text_slot& set(C_PCHAR s)
    {
        const size_t n = s ? std::min(std::strlen(s), static_cast<size_t>(FBX_NAME_MAX)) : 0;
        std::memset(text, 0, N);
        if (n > 0)
            std::memcpy(text, s, n);
        return *this;
    }
    C_PCHAR c_str() const { return text; }
    bool operator==(C_PCHAR s) const { return s != nullptr && std::strcmp(text, s) == 0; }
    bool operator==(const std::string& s) const { return s == text; }
};
using fbx_name_slot = fbx_text_slot<256>;      // node, material and stack names
using fbx_texture_slot = fbx_text_slot<1024>;  // texture file names
template <size_t N>
bool operator==(const std::string& s, const fbx_text_slot<N>& slot)
{
    return slot == s;
}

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
    INT32 status = -5;  // 0 success, -1 no scene file library, -3 can't open the file, -4 can't read it, -5 not run
    const aiScene* sdk_scene = nullptr;
    void* importer = nullptr;  // the Assimp importer that owns sdk_scene
    fbx_scene_stats stats;
    std::string reason;  // a failed import: why, in the file layer's or the importer's words
    std::string file;    // the file imported, as it was named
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

// The flattened scene. Names are kept to FBX_NAME_MAX characters. Each
// table is a memory-layer block (fbx_table).
struct fbx_scene_data {
    fbx_scene_stats stats;
    fbx_load_options options;
    fbx_table<fbx_node_record> nodes;
    fbx_table<fbx_node_tracks> node_tracks;  // node + stack * node count
    fbx_table<fbx_material_record> materials;
    fbx_table<fbx_name_slot> node_names;
    fbx_table<fbx_texture_slot> texture_names;
    fbx_table<fbx_name_slot> stack_names;
    fbx_table<fbx_name_slot> material_names;
    fbx_table<fbx_track> tracks;
    fbx_table<fbx_keyframe> keyframes;
    fbx_table<fbx_blend_track> blend_shape_tracks;
    fbx_table<const void*> node_handles;  // the importer's node of each node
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
// The name slot of a material or a node; an empty text for a bad index.
C_PCHAR fbx_get_material_name(const fbx_scene_data& data, INT32 material);
C_PCHAR fbx_get_node_name(const fbx_scene_data& data, INT32 node);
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
