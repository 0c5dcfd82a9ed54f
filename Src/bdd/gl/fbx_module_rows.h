#pragma once
// What the FBX modules report of their selected mesh, its material and the
// selected texture, the parameter rows that show it (shared by the animated
// and the static module), and its refresh from a scene. View thread.
#include "base/o_str.h"
#include "bdd/bdd_rows.h"
#include "bdd/gl/fbx_scene.h"

struct fbx_module_report {
    INT32 mesh_nb = 0;
    INT32 mesh_index = 0;
    o_str mesh_name;
    INT32 mesh_vertex_nb = 0;
    INT32 mesh_index_nb = 0;
    FLOAT32 bbox_min[3] = {0, 0, 0};
    FLOAT32 bbox_max[3] = {0, 0, 0};
    o_str material_name;
    INT32 normal_texture_index = -1, bump_texture_index = -1;
    FLOAT32 ambient[3] = {0, 0, 0};
    INT32 ambient_texture_index = -1;
    FLOAT32 diffuse[3] = {0, 0, 0};
    INT32 diffuse_texture_index = -1;
    FLOAT32 specular[3] = {0, 0, 0};
    INT32 specular_texture_index = -1;
    INT32 specular_factor_texture_index = -1;
    FLOAT32 emissive[3] = {0, 0, 0};
    INT32 emissive_texture_index = -1;
    FLOAT32 opacity = 0;
    INT32 opacity_texture_index = -1;
    FLOAT32 shininess = 0;
    INT32 shininess_texture_index = -1;
    FLOAT32 reflectivity = 0;
    INT32 texture_nb = 0;
    INT32 texture_index = 0;
    o_str texture_path;
};

// The mesh rows: group title and 11 rows (r is the report).
#define FBX_MESH_ROWS(ROW, r) \
    ROW(nullptr, Group_closed, "Mesh...", 11, 11, 0, 0, nullptr, KEPT) \
    ROW(&r.mesh_nb, Int32, "mesh_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.mesh_index, Int32, "mesh_index", 0, 0, 0, I_MAX, nullptr, 0) \
    ROW(&r.mesh_name, String, "mesh_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&r.mesh_vertex_nb, Int32, "mesh_vertex_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.mesh_index_nb, Int32, "mesh_index_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.bbox_min[0], Fp32, "mesh_bbox_min_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.bbox_min[1], Fp32, "mesh_bbox_min_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.bbox_min[2], Fp32, "mesh_bbox_min_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.bbox_max[0], Fp32, "mesh_bbox_max_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.bbox_max[1], Fp32, "mesh_bbox_max_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.bbox_max[2], Fp32, "mesh_bbox_max_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED)

// The material rows: group title and 25 locked rows.
#define FBX_MATERIAL_ROWS(ROW, r) \
    ROW(nullptr, Group_closed, "Material...", 25, 25, 0, 0, nullptr, KEPT) \
    ROW(&r.material_name, String, "material_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&r.normal_texture_index, Int32, "normal_texture_index", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.bump_texture_index, Int32, "bump_texture_index", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.ambient[0], Fp32, "ambient_red", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.ambient[1], Fp32, "ambient_green", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.ambient[2], Fp32, "ambient_blue", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.ambient_texture_index, Int32, "ambient_texture_index", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.diffuse[0], Fp32, "diffuse_red", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.diffuse[1], Fp32, "diffuse_green", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.diffuse[2], Fp32, "diffuse_blue", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.diffuse_texture_index, Int32, "diffuse_texture_index", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.specular[0], Fp32, "specular_red", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.specular[1], Fp32, "specular_green", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.specular[2], Fp32, "specular_blue", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.specular_texture_index, Int32, "specular_texture_index", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.specular_factor_texture_index, Int32, "specular_factor_texture_index", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.emissive[0], Fp32, "emissive_red", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.emissive[1], Fp32, "emissive_green", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.emissive[2], Fp32, "emissive_blue", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.emissive_texture_index, Int32, "emissive_texture_index", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.opacity, Fp32, "opacity", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.opacity_texture_index, Int32, "opacity_texture_index", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.shininess, Fp32, "shininess", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&r.shininess_texture_index, Int32, "shininess_texture_index", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&r.reflectivity, Fp32, "reflectiviy", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED)

// Clears the mesh and material reports (texture indices -1).
void fbx_report_clear_mesh(fbx_module_report& r);
// The mesh's box, name, counts and material into the report.
void fbx_report_mesh(fbx_module_report& r, const qvk::c_fbx_mesh& mesh);
// texture_index clamped into the scene's textures; true when it changed
// from `last`, with texture_path refreshed.
bool fbx_report_texture(fbx_module_report& r, const qvk::c_fbx_scene& scene, INT32& last);
// The name relative to the current folder, or as given when that form
// does not reach the file.
void fbx_store_name(o_str& out, C_PCHAR name);
// Whether the file can be opened: a name, found in the bundle in
// virtual-file mode, else on disk and not ending in ".nil".
bool fbx_file_usable(C_PCHAR name);
