// The FBX modules' reports of the selected mesh, material and texture
// (fbx_module_rows.h). View thread.
#include "bdd/gl/fbx_module_rows.h"

#include <strings.h>

#include <cstring>

#include "files/file.h"
#include "files/vfile.h"

// Fills a module's fbx_module_report from the selected mesh and scene, and decides how a chosen
// file name is stored. Clearing and mesh reporting rewrite the mesh and material fields, while the
// texture report owns the texture count, index and path, so either half can be refreshed without
// the other. The texture report compares with an index kept by the caller to tell whether the path
// must be read again. Name storing relies on the usability check, which looks in the bundle or on
// disk.
void fbx_report_clear_mesh(fbx_module_report& r)
{
    const INT32 nb = r.mesh_nb, index = r.mesh_index, tnb = r.texture_nb, tindex = r.texture_index;
    // The path is copied out first, because the assignment below replaces the whole report, its
    // strings included.
    o_str path(r.texture_path.c_str());
    r = fbx_module_report{};
    r.mesh_nb = nb;
    r.mesh_index = index;
    r.texture_nb = tnb;
    r.texture_index = tindex;
    r.texture_path.set(path.c_str());
}

void fbx_report_mesh(fbx_module_report& r, const qvk::c_fbx_mesh& mesh)
{
    for (INT32 k = 0; k < 3; k++) {
        r.bbox_min[k] = mesh.world_min[k];
        r.bbox_max[k] = mesh.world_max[k];
    }
    r.mesh_name.set(mesh.name);
    r.mesh_vertex_nb = static_cast<INT32>(mesh.data.vertex_count);
    r.mesh_index_nb = static_cast<INT32>(mesh.data.index_count);
    // The record is also null when the material object exists but found no material on its node;
    // both cases reset every colour and index, so nothing of the previous mesh remains.
    const qvk::fbx_material_record* m = mesh.material ? mesh.material->record : nullptr;
    if (m == nullptr) {
        r.material_name.set("");
        for (INT32 k = 0; k < 3; k++)
            r.ambient[k] = r.diffuse[k] = r.specular[k] = r.emissive[k] = 0;
        r.opacity = r.shininess = r.reflectivity = 0;
        r.normal_texture_index = r.bump_texture_index = r.ambient_texture_index = r.diffuse_texture_index = -1;
        r.specular_texture_index = r.specular_factor_texture_index = r.emissive_texture_index = -1;
        r.opacity_texture_index = r.shininess_texture_index = -1;
        return;
    }
    r.material_name.set(mesh.material->name ? mesh.material->name : "");
    for (INT32 k = 0; k < 3; k++) {
        r.ambient[k] = m->ambient[k];
        r.diffuse[k] = m->diffuse[k];
        r.specular[k] = m->specular[k];
        r.emissive[k] = m->emissive[k];
    }
    r.opacity = m->opacity;
    r.shininess = m->shininess;
    r.reflectivity = m->reflectivity;
    using namespace qvk;
    r.ambient_texture_index = m->textures[FBX_TEX_AMBIENT];
    r.diffuse_texture_index = m->textures[FBX_TEX_DIFFUSE];
    r.specular_texture_index = m->textures[FBX_TEX_SPECULAR];
    r.normal_texture_index = m->textures[FBX_TEX_NORMAL];
    r.emissive_texture_index = m->textures[FBX_TEX_EMISSIVE];
    r.shininess_texture_index = m->textures[FBX_TEX_SHININESS];
    r.specular_factor_texture_index = m->textures[FBX_TEX_SPECULAR_FACTOR];
    r.bump_texture_index = m->textures[FBX_TEX_BUMP];
    r.opacity_texture_index = m->textures[FBX_TEX_TRANSPARENT];
}

bool fbx_report_texture(fbx_module_report& r, const qvk::c_fbx_scene& scene, INT32& last)
{
    r.texture_nb = static_cast<INT32>(scene.texture_count);
    // The upper limit comes first: with no textures an index of 3 becomes -1 and then 0,
    // get_texture(0) gives null and the path is emptied.
    if (r.texture_index > r.texture_nb - 1)
        r.texture_index = r.texture_nb - 1;
    if (r.texture_index < 0)
        r.texture_index = 0;
    // The path follows the index alone; a `last` of -1 always forces a refresh, since the clamped
    // index is never negative.
    if (r.texture_index == last)
        return false;
    last = r.texture_index;
    const qvk::c_fbx_texture* t = scene.get_texture(r.texture_index);
    r.texture_path.set(t && t->file_name ? t->file_name : "");
    return true;
}

bool fbx_file_usable(C_PCHAR name)
{
    if (name == nullptr || name[0] == 0)
        return false;
    if (vfile_on)
        return c_file::vfile_find(name) != nullptr && c_file::vfile_find(name)->data != nullptr;
    // The length test keeps the pointer inside the name; "a.NIL" is refused because case is
    // ignored.
    const size_t n = std::strlen(name);
    if (n >= 4 && strcasecmp(name + n - 4, ".nil") == 0)
        return false;
    return c_file::is_exist_low(name);
}

void fbx_store_name(o_str& out, C_PCHAR name)
{
    out.set_fname_relative_to_default(name ? name : "");
    // The relative form stays when neither form opens; the given name wins only if it opens and
    // the relative one does not, or if that one is empty.
    if (name && (out.len == 0 || (!fbx_file_usable(out.c_str()) && fbx_file_usable(name))))
        out.set(name);
}
