// The FBX scene and its parts (fbx_scene.h): the load steps, the release,
// the node graph, poses, motion paths, materials, textures, the meshes with
// their GPU buffers and their draws, and the stack lookups. View thread
// only, with the GL context current.
#include "bdd/gl/fbx_scene.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/gl/fbx_animation.h"
#include "draw/prim_base.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/buffer/vao.h"
#include "gol/core/gl_dispatch.h"
#include "math/matrix_trs.h"

namespace qvk {

// Builds a drawable scene from an imported FBX file and draws it. Loading runs import, tables,
// checks, graph, meshes, motion paths and textures in that order, and each part keeps a pointer
// back to the scene and reads its tables. Per frame, the graph recomputes the node matrices and
// uploads them, then the scene binds its shared buffers before a mesh binds its own and draws.
// This flag is shared by all meshes: it tells whether uniform point 11 already holds the identity
// that animated draws need, and static draws and mesh destruction clear it.
bool fbx_model_identity_bound = false;

namespace {

// Matrices here keep the translation in elements 12 to 14.
const FLOAT32 IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr UINT32 RANGE_COLOR = 0xFF404000u;

// Takes the pointer by reference and nulls it, so destroying twice does nothing; the GL object
// goes before the C++ object that holds its id.
void destroy_ubo(gl::ubo*& u)
{
    if (u == nullptr)
        return;
    u->delete_ogl();
    delete u;
    u = nullptr;
}

void destroy_ssbo(gl::ssbo*& s)
{
    if (s == nullptr)
        return;
    s->delete_ogl();
    delete s;
    s = nullptr;
}

// A missing buffer leaves the point as it was, unlike bind_ssbo, where null unbinds the point.
void bind_ubo(UINT32 point, const gl::ubo* u)
{
    if (u && u->obj_id)
        qgl::glBindBufferBase(GL_UNIFORM_BUFFER, point, u->obj_id);
}

void bind_ssbo(UINT32 point, const gl::ssbo* s)
{
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, point, s ? s->obj_id : 0);
}

// Words for c_fbx_mesh::load_status; -9 is set by c_fbx_mesh::load itself after its range checks.
C_PCHAR mesh_status_text(INT32 status)
{
    switch (status) {
    case -1: return "Scene is invalid.";
    case -2: return "Index is out of bounds.";
    case -3: return "No normals were found in the mesh.";
    case -4: return "No tangent frame was found in the mesh.";
    case -5: return "No texture coordinates were found in the mesh.";
    case -6: return "No bones were found in the mesh.";
    case -7: return "No normals were found in the mesh, and normals generation failed.";
    case -8: return "No tangents were found in the mesh, and normals generation failed.";
    case -9: return "Indices or bone indices out of range.";
    case -10: return "No memory for the mesh's arrays.";
    default: return "";
    }
}

}  // namespace

// ------------------------------------------------------------------ GPU mesh

void fbx_create_gpu_mesh(fbx_gpu_mesh& out, const fbx_mesh_data& d, bool use_bone_buffers)
{
    // The old handles are overwritten, not freed, so a mesh that already has buffers must go
    // through fbx_release_gpu_mesh first.
    out = fbx_gpu_mesh{};
    gl::c_vao_slot_desc_list list;
    const UINT32 n = d.vertex_count;
    gl::add_slot_desc(list, 2, d.positions.data(), n, false);
    // Without normals the attribute reads the positions: it is never read
    // past the mesh's own arrays.
    gl::add_slot_desc(list, 2, d.has_normals ? d.normals.data() : d.positions.data(), n, false);
    // Slots are appended only for data the mesh has, so a mesh without texture coordinates has its
    // tangents third in the list instead of fourth.
    if (d.uv_count != 0)
        gl::add_slot_desc(list, 1, d.uvs.data(), n, false);
    if (d.has_tangents) {
        gl::add_slot_desc(list, 2, d.tangents.data(), n, false);
        gl::add_slot_desc(list, 2, d.binormals.data(), n, false);
    }
    // The attribute form reads four influences a vertex: the layout of the
    // fixed stride of 4 only.
    static std::vector<UINT32> no_indices;
    // With 100 vertices this needs exactly 400 influences; a mesh with 250 gets no skin attributes
    // at all.
    if (d.has_skin && !use_bone_buffers && d.influence_count == 4 * n) {
        gl::add_slot_desc(list, 4, d.bone_indices.data(), n, false);
        gl::add_slot_desc(list, 3, d.bone_weights.data(), n, false);
    }
    if (d.blend.blend_vertex_count != 0) {
        // 12 bytes a blend vertex: three floats.
        out.bs_position = gl::ssbo::init(d.blend.blend_vertex_count * 12, false, d.blend.positions.data(), "bs_position");
        if (d.blend.has_normals)
            out.bs_normal = gl::ssbo::init(d.blend.blend_vertex_count * 12, false, d.blend.normals.data(), "bs_normal");
    }
    // Indices and weights have one 4-byte entry per influence, counts and locations one per
    // vertex, so here the number of influences may differ from vertex to vertex.
    if (d.has_skin && use_bone_buffers) {
        out.bone_indices = gl::ssbo::init(d.influence_count * 4, false, d.bone_indices.data(), "bone_indices");
        out.bone_weight = gl::ssbo::init(d.influence_count * 4, false, d.bone_weights.data(), "bone_weight");
        out.bone_count = gl::ssbo::init(n * 4, false, d.bone_counts.data(), "bone_count");
        out.bone_location = gl::ssbo::init(n * 4, false, d.bone_locations.data(), "bone_location");
        out.skin_in_storage = true;
    }
    out.vao = gl::c_vao::create(list, "fbx_mesh");
    gl::ibo_desc desc;
    desc.data = d.indices.data();
    desc.type = 2;
    desc.count = d.index_count;
    desc.dynamic = false;
    out.ibo = gl::ibo::create(desc, "fbx_mesh");
}

void fbx_draw_gpu_mesh(const fbx_gpu_mesh& g)
{
    // A mesh that was never built, or whose buffers are gone, draws nothing.
    if (g.vao == nullptr || g.ibo == nullptr)
        return;
    if (g.skin_in_storage) {
        // Points 0 to 3 are taken in the order location, count, indices, weights, and the shaders
        // must declare them the same way.
        bind_ssbo(0, g.bone_location);
        bind_ssbo(1, g.bone_count);
        bind_ssbo(2, g.bone_indices);
        bind_ssbo(3, g.bone_weight);
    }
    if (g.bs_position) {
        bind_ssbo(4, g.bs_position);
        if (g.bs_normal)
            bind_ssbo(5, g.bs_normal);
    }
    g.vao->bind();
    g.ibo->draw_triangles();
    gl::c_vao::unbind();
    // Everything bound for this mesh is unbound again, so that the next mesh, perhaps without skin
    // or blend shapes, does not see these buffers.
    if (g.bs_position) {
        if (g.bs_normal)
            bind_ssbo(5, nullptr);
        bind_ssbo(4, nullptr);
    }
    if (g.skin_in_storage)
        for (UINT32 p = 4; p-- > 0;)
            bind_ssbo(p, nullptr);
}

void fbx_release_gpu_mesh(fbx_gpu_mesh& g)
{
    gl::c_vao::destroy(&g.vao);
    gl::ibo::destroy(&g.ibo);
    destroy_ssbo(g.bone_indices);
    destroy_ssbo(g.bone_weight);
    destroy_ssbo(g.bone_count);
    destroy_ssbo(g.bone_location);
    destroy_ssbo(g.bs_position);
    destroy_ssbo(g.bs_normal);
    // Cleared together with the buffers, so a later draw does not take the handle for a skinned
    // one.
    g.skin_in_storage = false;
}

// --------------------------------------------------------------------- graph

c_fbx_graph::~c_fbx_graph()
{
    destroy_ubo(buffer);
}

void c_fbx_graph::evaluate(FLOAT32 t, INT32 stack, bool interpolate)
{
    const fbx_scene_data& d = scene->data;
    // Needs 16 floats per node, as load sets up; for an empty scene the single identity matrix is
    // left alone.
    if (d.node_count() == 0 || matrices.size() != 16 * d.nodes.size())
        return;
    // The native path writes the global matrices directly and uses neither `interpolate` nor the
    // geometric transform setting.
    if (scene->native_transforms) {
        fbx_native_get_nodes_global_transforms(d, stack, t, matrices.data());
        return;
    }
    // The steps work in place on one array and their order matters: animation writes each node's
    // matrix, the combination builds on those, and the geometric transform is applied last, to the
    // combined result.
    fbx_apply_scene_animations(d, t, stack, matrices.data(), interpolate);
    fbx_combine_node_transforms(d, matrices.data());
    if (scene->geometric_transform)
        fbx_apply_geometric_transform(d, matrices.data());
}

void c_fbx_graph::upload()
{
    if (buffer) {
        buffer->write_all(matrices.data());
        // Counts only the writes that really went to a buffer.
        uploads++;
    }
}

void c_fbx_graph::update(FLOAT32 t, INT32 stack, bool interpolate)
{
    evaluate(t, stack, interpolate);
    upload();
}

bool c_fbx_graph::load(const fbx_scene_data& d)
{
    spy_range_scope range("qvk::c_fbx_graph::load", RANGE_COLOR);
    destroy_ubo(buffer);
    // An empty scene still gets one identity matrix of 64 bytes, so bind has a buffer to offer;
    // false tells the caller that there were no nodes.
    if (d.node_count() == 0) {
        matrices.assign(IDENTITY, IDENTITY + 16);
        buffer = gl::ubo::create(64, true, matrices.data(), "hierarchy_matrices");
        return false;
    }
    matrices.assign(16 * d.nodes.size(), 0);
    // The first pose is that of stack 0 at its start time, or time 0 when the file has no
    // animation.
    const FLOAT32 t = d.stack_count() > 0 ? d.stats.stacks[0].time_begin : 0;
    // Evaluated before the buffer exists, so creating the buffer also uploads this pose; 10 nodes
    // take 160 floats, or 640 bytes.
    evaluate(t, 0, false);
    buffer = gl::ubo::create(static_cast<UINT32>(matrices.size() * 4), true, matrices.data(), "hierarchy_matrices");
    return true;
}

void c_fbx_graph::bind()
{
    bind_ubo(0, buffer);
}

// ---------------------------------------------------------------------- pose

c_fbx_pose::~c_fbx_pose()
{
    destroy_ubo(pose_buffer);
    destroy_ubo(index_buffer);
}

bool c_fbx_pose::load(const fbx_mesh_data& d, INT32 node)
{
    // Returns before anything is built, so a fresh pose keeps its matrices empty, which
    // draw_static tests for.
    if (node < 0) {
        print_error("%s() negative node index", "qvk::c_fbx_pose::load");
        return false;
    }
    skinned = d.has_skin;
    // A skinned mesh takes one matrix and one node index per bone; any other takes a single
    // matrix, its node's global transform, with index 0.
    if (skinned) {
        matrices.assign(d.bone_matrices.begin(), d.bone_matrices.end());
        node_indices.assign(d.bone_nodes.begin(), d.bone_nodes.end());
        name = node < scene->data.node_count() ? fbx_get_node_name(scene->data, node) : nullptr;
    } else {
        matrices.assign(16, 0);
        if (!fbx_native_get_node_global_transform(scene->data, node, matrices.data()))
            matrices.assign(IDENTITY, IDENTITY + 16);
        node_indices.assign(1, 0);
    }
    // A skin without bones falls back to one identity, so neither buffer is ever created empty.
    if (matrices.empty()) {
        matrices.assign(IDENTITY, IDENTITY + 16);
        node_indices.assign(1, 0);
    }
    destroy_ubo(pose_buffer);
    destroy_ubo(index_buffer);
    pose_buffer = gl::ubo::create(static_cast<UINT32>(matrices.size() * 4), false, matrices.data(), "pose");
    // The buffer is padded with zeros to whole 16-byte rows, the unit a
    // uniform block of integer vectors reads.
    std::vector<INT32> padded(node_indices);
    // Rounds up to a multiple of four: 5 indices become 8, and 4 stay 4.
    padded.resize((padded.size() + 3) / 4 * 4, 0);
    index_buffer = gl::ubo::create(static_cast<UINT32>(padded.size() * 4), false, padded.data(), "node_indices");
    return true;
}

void c_fbx_pose::bind()
{
    bind_ubo(1, pose_buffer);
    bind_ubo(2, index_buffer);
}

// ----------------------------------------------------------- motion path

bool c_fbx_animation_curve::load(INT32 node)
{
    // The old path goes first, so a node without samples leaves an empty curve rather than the
    // previous one.
    clear();
    INT32 n = 0;
    const std::vector<FLOAT32> m = fbx_get_node_keyframe_transform(scene->data, node, scene->options.frame_step, &n);
    if (n <= 0)
        return false;
    points.resize(3 * static_cast<size_t>(n));
    // Each sample is a 16-float matrix of which only the translation is kept: for k = 2 and a = 1,
    // points[7] comes from m[45].
    for (INT32 k = 0; k < n; k++)
        for (INT32 a = 0; a < 3; a++)
            points[3 * k + a] = m[16 * k + 12 + a];
    point_count = n;
    return true;
}

// ------------------------------------------------------ material, texture

void c_fbx_material::load(INT32 node)
{
    // Cleared first, so every early return leaves a null record, which readers take as no
    // material.
    record = nullptr;
    name = nullptr;
    const fbx_scene_data& d = scene->data;
    if (node < 0 || node >= d.node_count() || d.nodes[node].material_count == 0) {
        print_error("Invalid material for node %i", node);
        return;
    }
    // A node can count materials and still have no valid index; that case is left without a
    // message.
    const INT32 m = d.nodes[node].material;
    if (m < 0)
        return;
    record = fbx_get_node_material(d, node);
    // Name and record point into the scene's tables and must not be used after those are released.
    name = m < static_cast<INT32>(d.material_names.size()) ? fbx_get_material_name(d, m) : nullptr;
    if (scene->verbose && name)
        print_debug("Material [%s] loaded.", name);
}

void c_fbx_texture::set_index(INT32 index)
{
    const auto& names = scene->data.texture_names;
    // Points into the texture name table, or is null for an index beyond it.
    file_name = index >= 0 && index < static_cast<INT32>(names.size()) ? names[index].c_str() : nullptr;
}

// ---------------------------------------------------------------------- mesh

c_fbx_mesh::c_fbx_mesh(c_fbx_scene* owner) : c_fbx_base(owner)
{
    model_ubo = gl::ubo::create(64, true, IDENTITY, "fbx_mesh_model_matrix");
    // 128 bytes of blend records followed by a 4-byte count, the layout set_blend_weights writes;
    // zeros mean that no shape is active.
    UINT8 block[132] = {};
    blend_ubo = gl::ubo::create(132, true, block, "fbx_mesh_blend_shape");
}

c_fbx_mesh::~c_fbx_mesh()
{
    delete pose;
    fbx_release_gpu_mesh(gpu_mesh);
    fbx_release_mesh(data);
    // The identity at point 11 may be this mesh's buffer: the next animated
    // draw puts it there again.
    fbx_model_identity_bound = false;
    destroy_ubo(model_ubo);
    destroy_ubo(blend_ubo);
    delete material;
}

bool c_fbx_mesh::load(INT32 k)
{
    // Fills `data` from the importer's scene, which must therefore still be open; the two extra
    // statuses say why normals or tangents failed.
    load_status = fbx_scene_load_mesh_by_index(scene->data, scene->import.sdk_scene, options, k, data,
                                               &normal_status, &tangent_status, &max_bones_per_vertex,
                                               &lost_influence);
    // A mesh whose indices or bone indices leave its arrays is never drawn.
    const fbx_mesh_checks checks = load_status == 0 ? fbx_validate_mesh(data) : fbx_mesh_checks{};
    // The range checks run for every loaded mesh, while the bone figures and the identical-index
    // message need scene->validate.
    if (load_status == 0 && (scene->validate || checks.index_overload || checks.bone_overload)) {
        if (scene->validate) {
            print_debug("Mesh maximum bone count per vertex %i.", max_bones_per_vertex);
            print_debug("Mesh bone influence lost           %f.", static_cast<double>(lost_influence));
        }
        if (checks.index_overload)
            print_error("Index overload detected, this will read outside of the vertex buffer.");
        if (checks.identical_indices && scene->validate)
            print_error("Identical indices found in triangle.");
        if (checks.bone_overload)
            print_error("Overload detected in bone index buffer.");
        // Turns a successful load into a failure, so the mesh stops before any GPU buffer is made
        // from those indices.
        if (checks.index_overload || checks.bone_overload)
            load_status = -9;
    }
    if (load_status != 0) {
        print_error("Mesh load failed.");
        print_error("fbx_scene_load_mesh_by_index error : %256s", mesh_status_text(load_status));
        // The detail statuses add a cause to the general text: -2 means texture coordinates were
        // lacking, -1 that generation itself failed.
        if (normal_status == -2)
            print_error("Normal generation failed, no texture coordinates available.");
        else if (normal_status == -1)
            print_error("Normal generation failed.");
        if (tangent_status == -2)
            print_error("Tangent generation failed, no texture coordinates available.");
        else if (tangent_status == -1)
            print_error("Tangent generation failed.");
        return false;
    }
    // The same node serves the name, the pose and the material; a mesh found in no node gives -1,
    // hence an empty name and a pose without matrices.
    const INT32 node = fbx_find_node_of_mesh(scene->data, k);
    name = fbx_get_node_name(scene->data, node);
    mesh_index = k;
    if (scene->verbose)
        print_debug("Mesh [%s] loaded.", name);
    // Reads use_bone_buffers, so that choice has to be made before load, as the scene loader does.
    rebuild_gpu_mesh();
    load_pose(node);
    load_material(node);
    update_bounding_box();
    return true;
}

void c_fbx_mesh::load_pose(INT32 node)
{
    delete pose;
    pose = new c_fbx_pose(scene);
    // The result is not passed on: a mesh whose pose failed stays loaded and draws with whatever
    // pose buffers exist.
    pose->load(data, node);
}

void c_fbx_mesh::load_material(INT32 node)
{
    delete material;
    material = new c_fbx_material(scene);
    material->load(node);
}

void c_fbx_mesh::update_bounding_box()
{
    FLOAT32 m[16];
    const INT32 node = fbx_find_node_of_mesh(scene->data, mesh_index);
    // Without a node transform the box stays in the mesh's own space.
    if (!fbx_native_get_node_global_transform(scene->data, node, m))
        std::memcpy(m, IDENTITY, sizeof m);
    FLOAT32 c[2][3];
    const FLOAT32* corner[2] = {data.box_min, data.box_max};
    // Moves the box's minimum and maximum corners by the node matrix: with a translation of (10,
    // 0, 0) the corners (0, 0, 0) and (1, 2, 3) become (10, 0, 0) and (11, 2, 3).
    for (INT32 k = 0; k < 2; k++)
        for (INT32 r = 0; r < 3; r++)
            c[k][r] = m[r] * corner[k][0] + m[4 + r] * corner[k][1] + m[8 + r] * corner[k][2] + m[12 + r];
    // Sorted again on each axis, since a negative scale swaps the corners: at -1 on x, 1 and 2
    // become -1 and -2, and -2 is the minimum.
    for (INT32 r = 0; r < 3; r++) {
        world_min[r] = std::fmin(c[0][r], c[1][r]);
        world_max[r] = std::fmax(c[0][r], c[1][r]);
    }
}

namespace {

constexpr UINT32 MESH_DRAW_RANGE_COLOR = 0xFFC00060u;

// A mesh draw's profiling range name: its text followed by the mesh's
// index, written only while ranges are on.
struct mesh_range_name {
    // Stays an empty string while ranges are off; the longest head plus any 32-bit index fits well
    // within 64 bytes.
    char text[64] = "";
    mesh_range_name(C_PCHAR head, INT32 mesh_index)
    {
        if (spy_ranges_enabled())
            std::snprintf(text, sizeof text, "%s%d", head, mesh_index);
    }
};

}  // namespace

void c_fbx_mesh::draw_static()
{
    // Declared before the range, so the text outlives the scope that was given it.
    const mesh_range_name range_name("fbx mesh draw static ", mesh_index);
    spy_range_scope range(range_name.text, MESH_DRAW_RANGE_COLOR);
    if (pose)
        pose->bind();
    // Only the first matrix is used, 64 bytes; for an unskinned mesh it is the node's global
    // transform.
    if (model_ubo && pose && !pose->matrices.empty())
        model_ubo->write(pose->matrices.data(), 64);
    bind_ubo(11, model_ubo);
    // Point 11 now holds this mesh's matrix, so the next animated draw has to put the identity
    // back or it would be placed by it.
    fbx_model_identity_bound = false;
    fbx_draw_gpu_mesh(gpu_mesh);
}

void c_fbx_mesh::draw()
{
    const mesh_range_name range_name("fbx mesh draw ", mesh_index);
    spy_range_scope range(range_name.text, MESH_DRAW_RANGE_COLOR);
    if (pose)
        pose->bind();
    // Point 11 keeps the identity that an animated draw put there until a
    // static draw binds its own matrix.
    if (!fbx_model_identity_bound) {
        // The identity is written again, not just bound, because an earlier static draw may have
        // left a node matrix in this very buffer.
        if (model_ubo)
            model_ubo->write(IDENTITY, 64);
        bind_ubo(11, model_ubo);
        fbx_model_identity_bound = true;
    }
    // Bound on every draw, since each mesh has its own weights and the point may hold another
    // mesh's block.
    bind_ubo(3, blend_ubo);
    fbx_draw_gpu_mesh(gpu_mesh);
}

void c_fbx_mesh::set_blend_weights(INT32 deformer, const FLOAT32 weights[8])
{
    // Turns the eight channel weights into blend records and returns how many are in use; the
    // records are also kept on the mesh.
    blend_count = fbx_set_blend_weights(data.blend, deformer, weights, blend_records);
    UINT8 block[132];
    std::memcpy(block, blend_records, 128);
    // The count follows the records at byte 128, which gives the block its 132 bytes.
    std::memcpy(block + 128, &blend_count, 4);
    if (blend_ubo)
        blend_ubo->write(block, 132);
}

bool c_fbx_mesh::get_blend_target(INT32 deformer, INT32 channel, FLOAT32 weight, INT32* from, INT32* to,
                                  FLOAT32* factor) const
{
    // Filled locally first, so on failure the caller's outputs are untouched; each output may be
    // null if it is not wanted.
    fbx_blend_record r;
    if (!fbx_blend_target_of(data.blend, deformer, channel, weight, &r))
        return false;
    if (from)
        *from = r.from;
    if (to)
        *to = r.to;
    if (factor)
        *factor = r.factor;
    return true;
}

void c_fbx_mesh::rebuild_gpu_mesh()
{
    fbx_create_gpu_mesh(gpu_mesh, data, use_bone_buffers);
}

INT32 c_fbx_mesh::get_blend_channel_count(INT32 deformer) const
{
    if (deformer < 0 || deformer >= static_cast<INT32>(data.blend.deformers.size()))
        return 0;
    return data.blend.deformers[deformer].channel_count;
}

// --------------------------------------------------------------------- scene

fbx_scene_checks fbx_validate_scene(const fbx_scene_data& d)
{
    spy_range_scope range("fbx_validate_scene", RANGE_COLOR);
    fbx_scene_checks c;
    for (const fbx_node_record& n : d.nodes) {
        // A non-zero component in any of these six vectors of any node means that translation,
        // rotation and scale alone do not describe the scene.
        const FLOAT32* v[6] = {n.rotation_offset, n.rotation_pivot, n.pre_rotation,
                               n.post_rotation,   n.scaling_offset, n.scaling_pivot};
        for (const FLOAT32* x : v)
            if (x[0] != 0 || x[1] != 0 || x[2] != 0)
                c.non_srt = true;
        // Comparing with the first node is enough: if all equal it, all agree. The loop body runs
        // only when there is a first node.
        if (n.rotation_order != d.nodes[0].rotation_order)
            c.mixed_rotation_orders = true;
    }
    for (const fbx_stack_info& s : d.stats.stacks)
        if (s.layer_count > 1)
            c.multiple_layers = true;
    return c;
}

c_fbx_scene::c_fbx_scene() = default;

c_fbx_scene::~c_fbx_scene()
{
    release();
}

void c_fbx_scene::release_import()
{
    // The counts drop to zero and the tables go before the import, since node_handles point to
    // nodes the importer owns.
    node_count = mesh_count = stack_count = track_count = keyframe_count = 0;
    fbx_release_scene(data);
    fbx_release_import(import);
}

void c_fbx_scene::reset_import()
{
    // Passed to fbx_import_scene by the next load; it is set back to true for every load, so a
    // change made before loading does not last.
    load_plugins = true;
    import = fbx_import_result{};
    data = fbx_scene_data{};
}

void c_fbx_scene::release()
{
    loaded = false;
    release_import();
    delete graph;
    graph = nullptr;
    // The tables are already gone here, so the destructors of the parts must not read names or
    // records that point into them.
    for (c_fbx_mesh* m : meshes)
        delete m;
    meshes.clear();
    for (c_fbx_animation_curve* c : curves)
        delete c;
    curves.clear();
    for (c_fbx_texture* t : textures)
        delete t;
    textures.clear();
    destroy_ubo(matrix_ubo);
    // It pointed into the graph's matrices, which were deleted above.
    root_matrix = nullptr;
}

void c_fbx_scene::reset_transform()
{
    const FLOAT32 zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    set_transform(zero, zero, one);
}

void c_fbx_scene::set_transform(const FLOAT32 t[3], const FLOAT32 r[3], const FLOAT32 s[3])
{
    for (INT32 k = 0; k < 3; k++) {
        translation[k] = t[k];
        rotation[k] = r[k];
        scale[k] = s[k];
    }
    update_matrix();
}

void c_fbx_scene::update_matrix()
{
    matrix_from_trs(matrix, translation, rotation, scale);
    // The matrix is kept even without a buffer; a load creates the buffer from it, so a transform
    // set before loading still applies.
    if (matrix_ubo)
        matrix_ubo->write(matrix, 64);
}

void c_fbx_scene::set_matrix(const FLOAT32 m[16])
{
    // Translation, rotation and scale keep their old values, so the next set_transform or
    // update_matrix replaces this matrix.
    std::memcpy(matrix, m, sizeof matrix);
    if (matrix_ubo)
        matrix_ubo->write(matrix, 64);
}

const FLOAT32* c_fbx_scene::get_node_matrix(INT32 node) const
{
    // Node 3 needs 64 floats to be there; the node_count test also refuses the placeholder
    // identity of an empty scene. The pointer leads into the graph's own array, so it shows later
    // updates and dies with the graph.
    if (graph == nullptr || node < 0 || static_cast<size_t>(node) * 16 + 16 > graph->matrices.size() ||
        static_cast<UINT32>(node) >= node_count)
        return nullptr;
    return graph->matrices.data() + 16 * node;
}

bool c_fbx_scene::get_root_position(FLOAT32 out[3]) const
{
    // Null until a load has found a skeleton root, and then the caller's array is left unchanged.
    if (root_matrix == nullptr)
        return false;
    for (INT32 k = 0; k < 3; k++)
        out[k] = root_matrix[12 + k];
    return true;
}

bool c_fbx_scene::get_root_rotation(FLOAT32 out[3]) const
{
    if (root_matrix == nullptr)
        return false;
    fbx_matrix_rotation_turns(root_matrix, out);
    return true;
}

c_fbx_texture* c_fbx_scene::get_texture(INT32 index) const
{
    // Both the file's count and the list are checked, because the count is set early in a load and
    // the list is filled near its end.
    if (index < 0 || static_cast<UINT32>(index) >= texture_count || static_cast<size_t>(index) >= textures.size())
        return nullptr;
    return textures[index];
}

C_PCHAR c_fbx_scene::get_stack_name(INT32 stack) const
{
    if (stack < 0 || stack >= data.stack_count() || static_cast<size_t>(stack) >= data.stack_names.size())
        return "";
    return data.stack_names[stack].c_str();
}

FLOAT32 c_fbx_scene::get_stack_time(INT32 stack, FLOAT32 time, INT32 mode) const
{
    FLOAT32 out = 0;
    // A bad stack or mode gives 0, which the caller cannot tell from a real time of 0.
    return fbx_stack_time(data, stack, time, mode, &out) ? out : 0;
}

// Generates one getter per time field, giving 0 for a bad stack. A valid stack whose range was
// never filled returns the field's huge default, so callers should compare start and stop before
// using them.
#define QVK_STACK_FIELD(fn, field)                                   \
    FLOAT32 c_fbx_scene::fn(INT32 stack) const                       \
    {                                                                \
        if (stack < 0 || stack >= data.stack_count())                \
            return 0;                                                \
        return data.stats.stacks[stack].field;                       \
    }
QVK_STACK_FIELD(get_stack_start, time_begin)
QVK_STACK_FIELD(get_stack_stop, time_end)
QVK_STACK_FIELD(get_stack_node_start, node_time_begin)
QVK_STACK_FIELD(get_stack_node_stop, node_time_end)
QVK_STACK_FIELD(get_stack_shape_start, shape_time_begin)
QVK_STACK_FIELD(get_stack_shape_stop, shape_time_end)
#undef QVK_STACK_FIELD

void c_fbx_scene::update_graph(FLOAT32 t, INT32 stack, bool interpolate)
{
    if (graph)
        graph->update(t, stack, interpolate);
}

void c_fbx_scene::bind_buffers()
{
    // Node matrices go to point 0 and the scene matrix to point 14; every mesh draw counts on this
    // having run first.
    if (graph)
        graph->bind();
    bind_ubo(14, matrix_ubo);
}

void c_fbx_scene::draw_mesh_static(INT32 index)
{
    // The index counts the meshes that were built: if mesh 1 of the file failed, index 1 is the
    // file's mesh 2, whose mesh_index still says 2.
    if (index < 0 || static_cast<size_t>(index) >= meshes.size())
        return;
    bind_buffers();
    meshes[index]->draw_static();
}

void c_fbx_scene::draw_mesh(INT32 index)
{
    if (index < 0 || static_cast<size_t>(index) >= meshes.size())
        return;
    bind_buffers();
    meshes[index]->draw();
}

void c_fbx_scene::draw_meshes()
{
    // Bound once for the whole list, since no mesh draw rebinds points 0 and 14.
    bind_buffers();
    for (c_fbx_mesh* m : meshes)
        m->draw();
}

void c_fbx_scene::draw_curves()
{
    for (c_fbx_animation_curve* c : curves) {
        // Three floats a point are required, so the draw never reads past the array.
        if (c->point_count <= 0 || c->points.size() < 3 * static_cast<size_t>(c->point_count))
            continue;
        prim_draw_array(3, GL_LINE_STRIP, c->points.data(), static_cast<UINT32>(c->point_count));
    }
}

void c_fbx_scene::set_mesh_blend_weights(INT32 mesh, INT32 deformer, const FLOAT32 weights[8])
{
    // Takes an index into the built meshes, as the draws do; one out of range is ignored.
    if (mesh >= 0 && static_cast<size_t>(mesh) < meshes.size())
        meshes[mesh]->set_blend_weights(deformer, weights);
}

bool fbx_load_scene_from_file(c_fbx_scene& scene, C_PCHAR path)
{
    // Release has to come before the reset, which overwrites the import record and with it the
    // only handle to the importer.
    scene.release();
    scene.reset_import();
    if (path == nullptr)
        path = "";
    print_debug("Loading FBX file \"%.512s\".", path);
    scene.options = fbx_load_options{};
    // The scene's setting is the opposite of the import option, so the value is inverted.
    scene.options.relative_texture_names = scene.absolute_texture_names ? 0 : 1;
    {
        spy_range_scope range("fbx_load_scene_from_file", RANGE_COLOR);
        spy_range_scope file_range(path, RANGE_COLOR);
        scene.import = fbx_import_scene(path, scene.load_plugins);
    }
    if (scene.import.status != 0) {
        print_error("Failed to load FBX \"%.512s\".", path);
        switch (scene.import.status) {
        case -4: print_error("Failed to load scene."); break;
        case -3: print_error("Failed to create FBX importer."); break;
        case -2: print_error("Failed to load FBX plugin(s)."); break;
        case -1: print_error("Failed to create FBX manager."); break;
        default: break;
        }
        // The importer's own words, once, with the failure they explain.
        if (!scene.import.reason.empty())
            print_error("FBX \"%.512s\": %.512s", path, scene.import.reason.c_str());
        return false;
    }
    print_debug("FBX loaded \"%.512s\".", path);
    // From here on the counts describe the file, and they stay set even if a later check makes the
    // load return false; `loaded` is what tells success.
    const fbx_scene_stats& st = scene.import.stats;
    scene.node_count = static_cast<UINT32>(st.node_count);
    scene.mesh_count = static_cast<UINT32>(st.mesh_count);
    scene.texture_count = static_cast<UINT32>(st.texture_count);
    scene.stack_count = static_cast<UINT32>(st.stack_count);
    scene.track_count = static_cast<UINT32>(st.track_count);
    scene.keyframe_count = static_cast<UINT32>(st.keyframe_count);
    if (scene.verbose) {
        print_debug("node count:               %d.", st.node_count);
        print_debug("mesh count:               %d.", st.mesh_count);
        print_debug("texture count:            %d.", st.texture_count);
        print_debug("animation stack count:    %d.", st.stack_count);
        print_debug("animation track count:    %d.", st.track_count);
        print_debug("keyframe count:           %d.", st.keyframe_count);
        print_debug("up vector:                %s.", fbx_axis_name(st.up_axis, st.up_sign));
        print_debug("front vector:             %s.", fbx_axis_name(st.front_axis, st.front_sign));
        print_debug("right vector:             %s.", fbx_axis_name(st.third_axis, st.third_sign));
    }
    scene.data = fbx_get_scene_data(scene.import, scene.options);
    // Several layers or mixed rotation orders refuse the scene, but only when validation is on;
    // pivots and offsets merely give a message.
    if (scene.validate) {
        const fbx_scene_checks c = fbx_validate_scene(scene.data);
        if (c.non_srt) {
            print_debug("Non SRT data has been detected in that scene");
            print_debug("  using standard position/scale/rotation will not work,");
            print_debug("  offsets and pivots have to be taken into account.");
        }
        if (c.multiple_layers) {
            print_error("Some animation stacks have multiple layers.");
            return false;
        }
        if (c.mixed_rotation_orders) {
            print_error("Non consistent rotation order has been detected in the scene.");
            return false;
        }
    }
    // More than the node limit, once the tables and their checks said what
    // they found: nothing of the scene is built.
    if (st.node_count > FBX_NODE_MAX) {
        print_error("Too many nodes, should not exceed 256. FBX has %d nodes.", st.node_count);
        return false;
    }
    delete scene.graph;
    scene.graph = new c_fbx_graph(&scene);
    // The result is ignored, so a scene without nodes goes on with its single identity matrix.
    scene.graph->load(scene.data);
    const INT32 meshes = st.mesh_count;
    for (INT32 k = 0; k < meshes; k++) {
        c_fbx_mesh* m = new c_fbx_mesh(&scene);
        m->set_use_bone_buffers(scene.use_bone_buffers);
        // A mesh that fails is dropped and the others still load; one bad mesh does not fail the
        // scene.
        if (m->load(k))
            scene.meshes.push_back(m);
        else
            delete m;
    }
    // Replaces the file's count with that of the built meshes, so it matches the valid draw
    // indices.
    scene.mesh_count = static_cast<UINT32>(scene.meshes.size());
    for (INT32 k = 0; k < scene.data.node_count(); k++)
        if (fbx_is_skeleton_root(scene.data, k)) {
            // One motion path per skeleton root; a root without samples gets none.
            c_fbx_animation_curve* c = new c_fbx_animation_curve(&scene);
            if (c->load(k))
                scene.curves.push_back(c);
            else
                delete c;
        }
    // One object per texture the file counts, even if its name is missing, so that positions in
    // the list match the indices in the materials.
    for (UINT32 i = 0; i < scene.texture_count; i++) {
        c_fbx_texture* t = new c_fbx_texture(&scene);
        t->set_index(static_cast<INT32>(i));
        scene.textures.push_back(t);
    }
    if (scene.verbose) {
        print_debug("Loaded %i texture files.", scene.texture_count);
        for (c_fbx_texture* t : scene.textures)
            print_debug("%s.", t->file_name ? t->file_name : "");
    }
    scene.matrix_ubo = gl::ubo::create(64, true, scene.matrix, "fbx_scene_matrix");
    for (INT32 k = 0; k < scene.data.node_count(); k++)
        if (fbx_is_skeleton_root(scene.data, k)) {
            // Only the first skeleton root is followed. The pointer stays good across updates,
            // because evaluation rewrites the matrices without resizing the array.
            scene.root_matrix = scene.get_node_matrix(k);
            break;
        }
    // Set last, so it is true only for a scene whose parts and buffers have all been set up.
    scene.loaded = true;
    return true;
}

}  // namespace qvk
