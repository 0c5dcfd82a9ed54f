#pragma once
// qvk::c_fbx_scene: one FBX file made drawable and animatable. It imports
// the file through Assimp, flattens it into tables (fbx_records.h), checks
// it, and builds the node graph (a global matrix per node, uniform buffer
// "hierarchy_matrices"), one mesh per file mesh with its GPU buffers, pose
// and material, the motion path of every skeleton root, the texture list and
// the scene matrix buffer "fbx_scene_matrix". Owned by value by the animated
// and static FBX modules. View thread only (GL buffers).
//
// Binding points read by the FBX shaders: uniform 0 hierarchy, 1 pose,
// 2 node indices, 3 blend weights, 11 model matrix, 14 scene matrix;
// storage 0 bone_location, 1 bone_count, 2 bone_indices, 3 bone_weight,
// 4 bs_position, 5 bs_normal; attributes 0 position, 1 normal, then uv,
// tangent and binormal, then bone indices and weights when the skin is not
// in storage buffers.
#include <vector>

#include "base/obj_base.h"
#include "bdd/gl/fbx_mesh_data.h"
#include "bdd/gl/fbx_records.h"

namespace gl {
class ubo;
class ssbo;
class ibo;
class c_vao;
}  // namespace gl

namespace qvk {

class c_fbx_scene;

class c_fbx_base : public c_obj {
public:
    explicit c_fbx_base(c_fbx_scene* owner) : scene(owner) {}
    c_fbx_scene* scene;
};

// The GPU buffers of one mesh.
struct fbx_gpu_mesh {
    gl::c_vao* vao = nullptr;
    gl::ibo* ibo = nullptr;
    bool skin_in_storage = false;
    gl::ssbo* bone_indices = nullptr;
    gl::ssbo* bone_weight = nullptr;
    gl::ssbo* bone_count = nullptr;
    gl::ssbo* bone_location = nullptr;
    gl::ssbo* bs_position = nullptr;
    gl::ssbo* bs_normal = nullptr;
};
void fbx_create_gpu_mesh(fbx_gpu_mesh& out, const fbx_mesh_data& data, bool use_bone_buffers);
void fbx_draw_gpu_mesh(const fbx_gpu_mesh& gpu);
void fbx_release_gpu_mesh(fbx_gpu_mesh& gpu);

class c_fbx_graph : public c_fbx_base {
public:
    explicit c_fbx_graph(c_fbx_scene* owner) : c_fbx_base(owner) {}
    ~c_fbx_graph() override;
    // First evaluation (first stack's begin, stack 0) and the buffer; false
    // for a scene without nodes (one identity matrix).
    bool load(const fbx_scene_data& data);
    void evaluate(FLOAT32 t, INT32 stack, bool interpolate);
    // evaluate, then the upload.
    void update(FLOAT32 t, INT32 stack, bool interpolate);
    void upload();
    void bind();
    std::vector<FLOAT32> matrices;  // 16 per node
    gl::ubo* buffer = nullptr;
    INT32 uploads = 0;  // uploads of the matrices since the load
};

class c_fbx_pose : public c_fbx_base {
public:
    explicit c_fbx_pose(c_fbx_scene* owner) : c_fbx_base(owner) {}
    ~c_fbx_pose() override;
    bool load(const fbx_mesh_data& data, INT32 node);
    void bind();
    std::vector<FLOAT32> matrices;
    std::vector<INT32> node_indices;
    bool skinned = false;
    C_PCHAR name = nullptr;
    gl::ubo* pose_buffer = nullptr;
    gl::ubo* index_buffer = nullptr;
};

class c_fbx_animation_curve : public c_fbx_base {
public:
    explicit c_fbx_animation_curve(c_fbx_scene* owner) : c_fbx_base(owner) {}
    bool load(INT32 node);
    void clear() { points.clear(); point_count = 0; }
    std::vector<FLOAT32> points;  // 3 per point
    INT32 point_count = 0;
};

class c_fbx_material : public c_fbx_base {
public:
    explicit c_fbx_material(c_fbx_scene* owner) : c_fbx_base(owner) {}
    void load(INT32 node);
    const fbx_material_record* record = nullptr;
    C_PCHAR name = nullptr;
};

class c_fbx_texture : public c_fbx_base {
public:
    explicit c_fbx_texture(c_fbx_scene* owner) : c_fbx_base(owner) {}
    void set_index(INT32 index);
    C_PCHAR file_name = nullptr;
};

// Import statuses of one mesh: 0, -1 no scene, -2 bad index, -3 no normals,
// -4 no tangent frame, -5 no texture coordinates, -6 no bones, -7 normals
// not generated, -8 tangents not generated, -9 indices or bones out of range,
// -10 no memory for the mesh's arrays (one block).
class c_fbx_mesh : public c_fbx_base {
public:
    explicit c_fbx_mesh(c_fbx_scene* owner);
    ~c_fbx_mesh() override;
    bool load(INT32 mesh_index);
    void load_pose(INT32 node);
    void load_material(INT32 node);
    void update_bounding_box();
    void draw_static();
    void draw();
    void set_blend_weights(INT32 deformer, const FLOAT32 weights[8]);
    // The record set_blend_weights writes for one channel at that weight:
    // the two shapes and the factor; false where it writes none.
    bool get_blend_target(INT32 deformer, INT32 channel, FLOAT32 weight, INT32* from, INT32* to,
                          FLOAT32* factor) const;
    INT32 get_blend_channel_count(INT32 deformer) const;
    // A new gpu_mesh from data in the skin layout of use_bone_buffers (the
    // caller releases the one before).
    void rebuild_gpu_mesh();
    void set_use_bone_buffers(bool on) { use_bone_buffers = on; }
    const FLOAT32* get_points() const { return data.mode == 1 && !data.positions.empty() ? data.positions.data() : nullptr; }
    const FLOAT32* get_normals() const { return data.mode == 1 && !data.normals.empty() ? data.normals.data() : nullptr; }

    fbx_gpu_mesh gpu_mesh;
    c_fbx_pose* pose = nullptr;
    c_fbx_material* material = nullptr;
    gl::ubo* model_ubo = nullptr;
    gl::ubo* blend_ubo = nullptr;
    FLOAT32 world_min[3] = {0, 0, 0};
    FLOAT32 world_max[3] = {0, 0, 0};
    INT32 load_status = 0;
    INT32 normal_status = 0;
    INT32 tangent_status = 0;
    INT32 max_bones_per_vertex = 0;
    FLOAT32 lost_influence = 0;
    fbx_mesh_data data;
    fbx_mesh_options options;
    INT32 mesh_index = -1;
    C_PCHAR name = "";
    bool use_bone_buffers = true;
    fbx_blend_record blend_records[8];
    INT32 blend_count = 0;
};

// Model matrix at binding 11 holds the identity (set by an animated draw,
// cleared by a static one). View thread.
extern bool fbx_model_identity_bound;

// The import of one mesh of the importer's scene into `out`; the statuses
// above.
INT32 fbx_scene_load_mesh_by_index(const fbx_scene_data& data, const void* sdk_scene,
                                   const fbx_mesh_options& options, INT32 index, fbx_mesh_data& out,
                                   INT32* normal_status, INT32* tangent_status, INT32* max_bones,
                                   FLOAT32* lost_influence);
// The modes of a geometry element (normals, uvs, tangents and the others of
// a mesh): how its entries map onto the mesh and how they are referenced.
enum : INT32 {
    FBX_MAPPING_NONE = 0,
    FBX_MAPPING_BY_CONTROL_POINT = 1,
    FBX_MAPPING_BY_POLYGON_VERTEX = 2,
    FBX_MAPPING_BY_POLYGON = 3,
    FBX_MAPPING_BY_EDGE = 4,
    FBX_MAPPING_ALL_SAME = 5,
};
enum : INT32 {
    FBX_REFERENCE_DIRECT = 0,
    FBX_REFERENCE_INDEX = 1,
    FBX_REFERENCE_INDEX_TO_DIRECT = 2,
};
// True for direct and index-to-direct; otherwise the error line "FBX Error:
// Unhandled geometry element reference mode." and false.
bool fbx_check_reference_mode(INT32 mode);
// True for by-control-point and by-polygon-vertex; otherwise the error line
// "FBX Error: Unhandled geometry element mapping mode." and false.
bool fbx_check_mapping_mode(INT32 mode);
// The mode of its name as the file writes it ("ByVertice", "IndexToDirect"
// ...); a name the file format does not have gives FBX_MAPPING_NONE, or -1
// for a reference mode.
INT32 fbx_mapping_mode_of(C_PCHAR name);
INT32 fbx_reference_mode_of(C_PCHAR name);

// Opens and reads the file: status 0, -1 (no Assimp library to read it
// with), -3 (Assimp cannot open it) or -4 (it cannot read it); the
// statistics. An element that the reader leaves out for its modes is
// reported by the two checks above, once per element, and the read goes on.
fbx_import_result fbx_import_scene(C_PCHAR path, bool load_plugins);
// The statistics of an importer's scene (an aiScene).
fbx_scene_stats fbx_read_scene_stats(const void* sdk_scene);
// Frees the importer and its scene.
void fbx_release_import(fbx_import_result& import);
// The tables of an imported scene, converted as the options ask.
fbx_scene_data fbx_get_scene_data(fbx_import_result& import, const fbx_load_options& options);
// A texture's file name as the scene lists it: `relative`, the name relative
// to the folder of the scene's file (a name stored relative is kept); else
// the stored name made absolute from that folder.
std::string fbx_texture_name(const std::string& stored, const std::string& scene_file, bool relative);

struct fbx_scene_checks {
    bool non_srt = false;
    bool multiple_layers = false;
    bool mixed_rotation_orders = false;
};
fbx_scene_checks fbx_validate_scene(const fbx_scene_data& data);

class c_fbx_scene : public c_obj {
public:
    c_fbx_scene();
    ~c_fbx_scene() override;
    c_fbx_scene(const c_fbx_scene&) = delete;
    c_fbx_scene& operator=(const c_fbx_scene&) = delete;

    void release();
    void release_import();
    // Ready for an import: load_plugins on, import not run (status -5), no
    // tables. Run after release (the tables are already given back).
    void reset_import();
    void reset_transform();
    void set_transform(const FLOAT32 t[3], const FLOAT32 r[3], const FLOAT32 s[3]);
    void update_matrix();
    void set_matrix(const FLOAT32 m[16]);
    const FLOAT32* get_node_matrix(INT32 node) const;
    bool get_root_position(FLOAT32 out[3]) const;
    bool get_root_rotation(FLOAT32 out[3]) const;
    c_fbx_texture* get_texture(INT32 index) const;
    C_PCHAR get_stack_name(INT32 stack) const;
    FLOAT32 get_stack_time(INT32 stack, FLOAT32 time, INT32 mode) const;
    FLOAT32 get_stack_start(INT32 stack) const;
    FLOAT32 get_stack_stop(INT32 stack) const;
    FLOAT32 get_stack_node_start(INT32 stack) const;
    FLOAT32 get_stack_node_stop(INT32 stack) const;
    FLOAT32 get_stack_shape_start(INT32 stack) const;
    FLOAT32 get_stack_shape_stop(INT32 stack) const;

    void update_graph(FLOAT32 t, INT32 stack, bool interpolate);
    void bind_buffers();
    void draw_mesh_static(INT32 index);
    void draw_mesh(INT32 index);
    void draw_meshes();
    void draw_curves();
    void set_mesh_blend_weights(INT32 mesh, INT32 deformer, const FLOAT32 weights[8]);

    c_fbx_graph* graph = nullptr;
    std::vector<c_fbx_mesh*> meshes;
    std::vector<c_fbx_animation_curve*> curves;
    std::vector<c_fbx_texture*> textures;
    bool loaded = false;
    gl::ubo* matrix_ubo = nullptr;
    FLOAT32 matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    FLOAT32 translation[3] = {0, 0, 0};
    FLOAT32 rotation[3] = {0, 0, 0};
    FLOAT32 scale[3] = {1, 1, 1};
    bool load_plugins = true;
    fbx_load_options options;
    fbx_import_result import;
    fbx_scene_data data;
    const FLOAT32* root_matrix = nullptr;
    UINT32 node_count = 0, mesh_count = 0, texture_count = 0, stack_count = 0, track_count = 0,
           keyframe_count = 0;
    bool verbose = true;
    bool validate = true;
    bool use_bone_buffers = true;
    bool native_transforms = false;
    bool geometric_transform = false;
    bool absolute_texture_names = true;
};

bool fbx_load_scene_from_file(c_fbx_scene& scene, C_PCHAR path);

}  // namespace qvk
