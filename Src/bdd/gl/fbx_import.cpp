// The FBX import through Assimp: the file read, the statistics, the walk of
// the node graph into the tables (nodes in walk order, materials, texture
// names, per-axis degree tracks resampled from the animation channels, blend
// tracks from the morph channels), and one mesh's arrays (polygons, normals,
// uvs, tangent frame, skin from the bones, blend shapes from the animation
// meshes). View thread (the scene load).
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "base/print.h"
#include "bdd/gl/fbx_animation.h"
#include "bdd/gl/fbx_scene.h"
#include "bdd/object/assimp_calls.h"
#include "bdd/object/scene_decode.h"

namespace qvk {

namespace {

// What the post-processing found missing and made, per mesh, recorded
// between the read and the post-processing.
struct import_holder {
    // Owns the aiScene. The sdk_scene pointer and the node_handles of the tables point into it, so
    // they are valid just as long as this holder lives.
    assimp_scene scene;
    std::vector<bool> had_normals;
    std::vector<bool> had_tangents;
};

// Names are cut to FBX_NAME_MAX bytes, so two long names with the same beginning become equal. A
// lookup in a list of cut names has to cut its key in the same way, as read_material does.
std::string short_name(const aiString& s)
{
    std::string n(s.C_Str());
    if (n.size() > static_cast<size_t>(FBX_NAME_MAX))
        n.resize(FBX_NAME_MAX);
    return n;
}

// The importer keeps an FBX node's pivots as a chain of helper nodes above
// it, one per part of its transform, each named after the node with this
// mark and the part's name ("Arm_$AssimpFbx$_RotationPivot").
constexpr const char* HELPER_MARK = "_$AssimpFbx$_";

// The part's name of a helper node, or "" for a node of the file.
std::string helper_part(const aiNode* n)
{
    const std::string name(n->mName.C_Str());
    // "Arm_$AssimpFbx$_RotationPivot" gives "RotationPivot".
    const size_t at = name.find(HELPER_MARK);
    return at == std::string::npos ? std::string() : name.substr(at + std::strlen(HELPER_MARK));
}

// The parts of one node's helper chain, each matrix as the helper holds it.
struct pivot_chain {
    // Keyed by the part's name alone, without the node's name in front of the mark.
    std::map<std::string, aiMatrix4x4> parts;
    aiMatrix4x4 product;  // the whole chain, top first
};

// The file's node at the end of the chain that starts at n (n itself when n
// is no helper); the helpers' parts go into chain when given.
const aiNode* chain_end(const aiNode* n, pivot_chain* chain)
{
    // A helper is passed over when it has exactly one child and no mesh. One that carries more
    // than that is kept as a node, so nothing hanging on it is lost.
    while (n != nullptr && n->mNumChildren == 1 && n->mNumMeshes == 0) {
        const std::string part = helper_part(n);
        if (part.empty())
            break;
        if (chain != nullptr) {
            chain->parts[part] = n->mTransformation;
            // The parent's matrix stands on the left, so the product times the end node's own
            // matrix is the full local transform.
            chain->product = chain->product * n->mTransformation;
        }
        n = n->mChildren[0];
    }
    return n;
}

// Skips helper chains with the same chain_end as read_node. The two must agree, because this count
// sizes the tables that read_node indexes without a bounds check.
INT32 count_nodes(const aiNode* n)
{
    n = chain_end(n, nullptr);
    if (n == nullptr)
        return 0;
    INT32 c = 1;
    for (UINT32 i = 0; i < n->mNumChildren; i++)
        c += count_nodes(n->mChildren[i]);
    return c;
}

// Leaves *out alone when the key is missing or of another type, so the caller's initial value
// serves as the default.
bool meta_int(const aiScene* s, C_PCHAR key, INT32* out)
{
    if (s->mMetaData == nullptr)
        return false;
    int32_t i = 0;
    if (s->mMetaData->Get(key, i)) {
        *out = i;
        return true;
    }
    return false;
}

double ticks_per_second(const aiAnimation* a)
{
    // A rate of 0 means the file gave none. The fallback also keeps the divisions by this value
    // valid.
    return a->mTicksPerSecond > 0 ? a->mTicksPerSecond : 25.0;
}

// A stored key's time in seconds, kept to whole milliseconds (cut toward
// zero, as the file's own tick count divided down to milliseconds). The
// tolerance keeps an exact millisecond that the conversion to seconds left a
// hair below it.
double whole_ms(double seconds)
{
    // A key at 0.0334 s comes out at 0.033 s.
    return std::floor(seconds * 1000.0 + 1e-6) * 0.001;
}

// Widens [begin, end] with a key time in seconds.
void widen(FLOAT32& begin, FLOAT32& end, FLOAT32 t)
{
    begin = std::min(begin, t);
    end = std::max(end, t);
}

// The stack's time ranges and the curves it stores: a property's key list
// stands for its three curves (x, y, z), each holding the list's keys; a
// blend-shape channel is one curve.
void stack_range(const aiAnimation* a, fbx_stack_info& s, INT32* blend_tracks)
{
    const double tps = ticks_per_second(a);
    // These counts come from the key lists as stored. read_tracks later replaces them in the
    // tables by what it really kept, as add_track leaves out channels that do not move.
    s.track_count = 0;
    s.keyframe_count = 0;
    // A list of 10 position keys counts as 3 tracks and 30 keyframes; an empty list counts as
    // nothing.
    auto curves = [&](UINT32 keys, INT32 nb) {
        if (keys == 0)
            return;
        s.track_count += nb;
        s.keyframe_count += nb * static_cast<INT32>(keys);
    };
    // A node key widens the overall range and the node range. Blend-shape keys below widen the
    // overall range and their own, so the two kinds can be told apart.
    auto node_key = [&](double ticks) {
        const FLOAT32 t = static_cast<FLOAT32>(whole_ms(ticks / tps));
        widen(s.time_begin, s.time_end, t);
        widen(s.node_time_begin, s.node_time_end, t);
    };
    for (UINT32 c = 0; c < a->mNumChannels; c++) {
        const aiNodeAnim* ch = a->mChannels[c];
        curves(ch->mNumPositionKeys, 3);
        curves(ch->mNumScalingKeys, 3);
        curves(ch->mNumRotationKeys, 3);
        // Looking at the first and last key is enough for a list in time order.
        if (ch->mNumPositionKeys) {
            node_key(ch->mPositionKeys[0].mTime);
            node_key(ch->mPositionKeys[ch->mNumPositionKeys - 1].mTime);
        }
        if (ch->mNumRotationKeys) {
            node_key(ch->mRotationKeys[0].mTime);
            node_key(ch->mRotationKeys[ch->mNumRotationKeys - 1].mTime);
        }
        if (ch->mNumScalingKeys) {
            node_key(ch->mScalingKeys[0].mTime);
            node_key(ch->mScalingKeys[ch->mNumScalingKeys - 1].mTime);
        }
    }
    for (UINT32 c = 0; c < a->mNumMorphMeshChannels; c++) {
        const aiMeshMorphAnim* m = a->mMorphMeshChannels[c];
        if (m->mNumKeys == 0)
            continue;
        curves(m->mNumKeys, 1);
        for (double ticks : {m->mKeys[0].mTime, m->mKeys[m->mNumKeys - 1].mTime}) {
            const FLOAT32 t = static_cast<FLOAT32>(whole_ms(ticks / tps));
            widen(s.time_begin, s.time_end, t);
            widen(s.shape_time_begin, s.shape_time_end, t);
        }
        // The count adds up over the calls, one per animation, so the caller sets it to 0 once
        // before the first.
        if (blend_tracks)
            (*blend_tracks)++;
    }
}

// A material's values, read through the bound calls as the headers' inline
// readers would read them.
aiReturn material_texture(const aiMaterial* m, aiTextureType kind, unsigned index, aiString* path)
{
    return assimp().aiGetMaterialTexture(m, kind, index, path, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr);
}

aiReturn material_int(const aiMaterial* m, C_PCHAR key, unsigned type, unsigned index, int& out)
{
    return assimp().aiGetMaterialIntegerArray(m, key, type, index, &out, nullptr);
}

aiReturn material_float(const aiMaterial* m, C_PCHAR key, unsigned type, unsigned index, float& out)
{
    return assimp().aiGetMaterialFloatArray(m, key, type, index, &out, nullptr);
}

aiReturn material_colour(const aiMaterial* m, C_PCHAR key, unsigned type, unsigned index, aiColor3D& out)
{
    aiColor4D c;
    // Reads four components and drops the alpha. On failure out keeps the caller's value.
    const aiReturn r = assimp().aiGetMaterialColor(m, key, type, index, &c);
    if (r == AI_SUCCESS)
        out = aiColor3D(c.r, c.g, c.b);
    return r;
}

aiReturn material_string(const aiMaterial* m, C_PCHAR key, unsigned type, unsigned index, aiString& out)
{
    return assimp().aiGetMaterialString(m, key, type, index, &out);
}

// The texture list: every file texture of every material, once, in the
// order met.
const aiTextureType texture_kinds[FBX_TEX_NB] = {
    aiTextureType_AMBIENT,  aiTextureType_DIFFUSE,   aiTextureType_SPECULAR, aiTextureType_NORMALS,
    aiTextureType_EMISSIVE, aiTextureType_SHININESS, aiTextureType_NONE,     aiTextureType_HEIGHT,
    aiTextureType_OPACITY};

// A name's position in this list is the texture index that the material records hold. The list
// given to read_material must therefore be in the same order as the scene's texture_names.
void collect_textures(const aiScene* s, std::vector<std::string>& names)
{
    // Read through the library (a scene made in memory has not bound it yet).
    if (!assimp_load(nullptr))
        return;
    for (UINT32 m = 0; m < s->mNumMaterials; m++)
        for (aiTextureType kind : texture_kinds) {
            // This slot of the record has no Assimp kind behind it, but keeps its place so that
            // the slot numbers stay aligned.
            if (kind == aiTextureType_NONE)
                continue;
            const UINT32 n = assimp().aiGetMaterialTextureCount(s->mMaterials[m], kind);
            for (UINT32 k = 0; k < n; k++) {
                aiString path;
                if (material_texture(s->mMaterials[m], kind, k, &path) != AI_SUCCESS)
                    continue;
                const std::string name = short_name(path);
                // Compared after the cut, so a texture used by several materials gets one entry.
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
        }
}

void read_material(fbx_material_record& r, const aiMaterial* m, const std::vector<std::string>& textures)
{
    int model = 0;
    // A material that does not state its shading model is read as Phong.
    if (material_int(m, AI_MATKEY_SHADING_MODEL, model) != AI_SUCCESS)
        model = aiShadingMode_Phong;
    // Kind 0 has the specular values, kind 1 goes without them, and kind 2 covers all other
    // shading models.
    r.kind = (model == aiShadingMode_Phong || model == aiShadingMode_Blinn) ? 0
             : (model == aiShadingMode_Gouraud || model == aiShadingMode_Flat) ? 1
                                                                                : 2;
    // For kind 2 the colours, opacity and texture slots stay as the record was created.
    if (r.kind == 2)
        return;
    // A colour the material lacks leaves the record's own default, because out is written on
    // success alone.
    auto colour = [&](C_PCHAR key, unsigned type, unsigned index, FLOAT32* out) {
        aiColor3D c(0, 0, 0);
        if (material_colour(m, key, type, index, c) == AI_SUCCESS) {
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        }
    };
    colour(AI_MATKEY_COLOR_AMBIENT, r.ambient);
    colour(AI_MATKEY_COLOR_DIFFUSE, r.diffuse);
    colour(AI_MATKEY_COLOR_EMISSIVE, r.emissive);
    float f = 1;
    r.opacity = material_float(m, AI_MATKEY_OPACITY, f) == AI_SUCCESS ? f : 1.0f;
    if (r.kind == 0) {
        colour(AI_MATKEY_COLOR_SPECULAR, r.specular);
        if (material_float(m, AI_MATKEY_SHININESS, f) == AI_SUCCESS)
            r.shininess = f;
        if (material_float(m, AI_MATKEY_REFLECTIVITY, f) == AI_SUCCESS)
            r.reflectivity = f;
    }
    for (INT32 k = 0; k < FBX_TEX_NB; k++) {
        // -1 marks a slot without texture. Just the first texture of each kind is recorded, even
        // when the material has several.
        r.textures[k] = -1;
        if (texture_kinds[k] == aiTextureType_NONE || assimp().aiGetMaterialTextureCount(m, texture_kinds[k]) == 0)
            continue;
        aiString path;
        if (material_texture(m, texture_kinds[k], 0, &path) != AI_SUCCESS)
            continue;
        // The path is cut as in collect_textures, or a long name would never be found.
        const auto it = std::find(textures.begin(), textures.end(), short_name(path));
        if (it != textures.end())
            r.textures[k] = static_cast<INT32>(it - textures.begin());
    }
}

// Goes from quaternion to matrix to angles, so the result follows the y, x, z order of
// fbx_euler_yxz_degrees. A shear in the matrix has no place in these nine values and is lost;
// read_transform compares matrices to notice such a case for the pivots.
void decompose(const aiMatrix4x4& m, FLOAT32 t[3], FLOAT32 r[3], FLOAT32 s[3])
{
    aiVector3D scaling, position;
    aiQuaternion q;
    m.Decompose(scaling, q, position);
    const aiMatrix3x3 rm = q.GetMatrix();
    const double rr[3][3] = {{rm.a1, rm.a2, rm.a3}, {rm.b1, rm.b2, rm.b3}, {rm.c1, rm.c2, rm.c3}};
    fbx_euler_yxz_degrees(rr, r);
    t[0] = position.x, t[1] = position.y, t[2] = position.z;
    s[0] = scaling.x, s[1] = scaling.y, s[2] = scaling.z;
}

// The node walk: children take consecutive indices before their own
// descendants.
// A GL matrix (column-major) of an importer matrix (row-major).
void to_gl(const aiMatrix4x4& m, FLOAT32 out[16])
{
    // Reads the sixteen elements from a1 on as one row-major array. The translation's x, a4 at
    // rows[3], lands in out[12].
    const ai_real* rows = &m.a1;
    for (INT32 r = 0; r < 4; r++)
        for (INT32 c = 0; c < 4; c++)
            out[4 * c + r] = static_cast<FLOAT32>(rows[4 * r + c]);
}

// The translation part of a chain part, or 0.
void part_translation(const pivot_chain& chain, const char* part, FLOAT32 out[3])
{
    out[0] = out[1] = out[2] = 0;
    const auto it = chain.parts.find(part);
    if (it != chain.parts.end()) {
        // a4, b4 and c4 form the fourth column, which holds the translation in Assimp's matrices.
        out[0] = static_cast<FLOAT32>(it->second.a4);
        out[1] = static_cast<FLOAT32>(it->second.b4);
        out[2] = static_cast<FLOAT32>(it->second.c4);
    }
}

// The rotation of a chain part in degrees (of its inverse when asked), or 0.
void part_rotation(const pivot_chain& chain, const char* part, bool inverse, FLOAT32 out[3])
{
    out[0] = out[1] = out[2] = 0;
    const auto it = chain.parts.find(part);
    if (it == chain.parts.end())
        return;
    // Works on a copy, since Inverse changes the matrix in place and the chain is still needed.
    aiMatrix4x4 m = it->second;
    if (inverse)
        m.Inverse();
    FLOAT32 t[3], sc[3];
    decompose(m, t, out, sc);
}

// Fills the node's transform from its helper chain and its own matrix: its
// translation, rotation and scaling with the pivots apart. When those do
// not give the chain's matrix again (a part the records do not hold), the
// whole matrix is taken as translation, rotation and scaling, as without
// pivots.
void read_transform(const aiNode* node, const pivot_chain& chain, fbx_node_record& r)
{
    // Without helpers the node's own matrix is the whole transform, and the pivot fields keep
    // their initial values.
    if (chain.parts.empty()) {
        decompose(node->mTransformation, r.translation, r.rotation, r.scaling);
        return;
    }
    const aiMatrix4x4 whole = chain.product * node->mTransformation;
    // Filled apart from r, so that a failed comparison leaves no half-read pivots in the record.
    fbx_node_record p = r;
    part_translation(chain, "Translation", p.translation);
    part_translation(chain, "RotationOffset", p.rotation_offset);
    part_translation(chain, "RotationPivot", p.rotation_pivot);
    part_rotation(chain, "PreRotation", false, p.pre_rotation);
    part_rotation(chain, "Rotation", false, p.rotation);
    // The helper holds the inverse of the post-rotation. It is turned back here because
    // fbx_node_local_matrix inverts the record's value itself.
    part_rotation(chain, "PostRotation", true, p.post_rotation);
    part_translation(chain, "ScalingOffset", p.scaling_offset);
    part_translation(chain, "ScalingPivot", p.scaling_pivot);
    // A chain without a "Scaling" part means a factor of 1 on each axis.
    p.scaling[0] = p.scaling[1] = p.scaling[2] = 1;
    const auto scaling = chain.parts.find("Scaling");
    if (scaling != chain.parts.end()) {
        FLOAT32 t[3], e[3];
        decompose(scaling->second, t, e, p.scaling);
    }
    FLOAT32 built[16], want[16];
    // Rebuilds the matrix from the parts just read, as the animation code will do. Parts under
    // other names are not read above, so this is where their effect shows up.
    fbx_node_local_matrix(p, p.translation, p.rotation, p.scaling, built);
    to_gl(whole, want);
    // The parts describe the helpers alone; a node at the end of the chain with a transform of its
    // own cannot be expressed by them.
    bool same = node->mTransformation.IsIdentity();
    // The tolerance grows with the value: 0.0001 around 0, and about 0.01 for an element of 100,
    // so that large translations do not fail on float rounding.
    for (INT32 i = 0; same && i < 16; i++)
        same = std::fabs(built[i] - want[i]) <= 1e-4f * (1 + std::fabs(want[i]));
    if (same) {
        r = p;
        return;
    }
    decompose(whole, r.translation, r.rotation, r.scaling);
}

void read_node(const aiScene* s, const aiNode* node, fbx_scene_data& d, fbx_walk_state& w,
               const std::vector<bool>& bone_names_hit, const std::map<std::string, INT32>& bone_names,
               const pivot_chain& chain)
{
    // The caller has already chosen this node's index and set it in the walk state; the function
    // fills that slot and then places the children.
    const INT32 me = w.current;
    fbx_node_record& r = d.nodes[me];
    r.parent = w.parent;
    // The record names just the first mesh of the node.
    r.mesh = node->mNumMeshes > 0 ? static_cast<INT32>(node->mMeshes[0]) : -1;
    r.child_count = static_cast<INT32>(node->mNumChildren);
    d.node_names[me] = short_name(node->mName);
    // A borrowed pointer into the aiScene. read_tracks uses it to get the full name, since
    // node_names holds the cut one.
    d.node_handles[me] = node;
    // The first node met in the walk keeps the mesh; further instances of the same mesh do not
    // replace it.
    for (UINT32 k = 0; k < node->mNumMeshes; k++)
        if (node->mMeshes[k] < d.mesh_nodes.size() && d.mesh_nodes[node->mMeshes[k]] < 0)
            d.mesh_nodes[node->mMeshes[k]] = me;
    // Materials: those of the node's meshes, each once.
    std::vector<INT32> mats;
    for (UINT32 k = 0; k < node->mNumMeshes; k++) {
        if (node->mMeshes[k] >= s->mNumMeshes)
            continue;
        const INT32 m = static_cast<INT32>(s->mMeshes[node->mMeshes[k]]->mMaterialIndex);
        // Checks the index against the table and skips repeats, so two meshes with one material
        // count once.
        if (m >= 0 && m < static_cast<INT32>(d.materials.size()) && std::find(mats.begin(), mats.end(), m) == mats.end())
            mats.push_back(m);
    }
    r.material_count = static_cast<INT32>(mats.size());
    r.material = mats.empty() ? -1 : mats[0];
    const auto bone = bone_names.find(node->mName.C_Str());
    r.is_skeleton = bone != bone_names.end() && bone_names_hit[bone->second];
    read_transform(node, chain, r);
    const INT32 n = r.child_count;
    if (n == 0) {
        r.first_child = -1;
        return;
    }
    // Takes a block of n indices for the children before going deeper, so first_child and
    // child_count describe them all. With next_free at 1, a root with children A and B gives them
    // 1 and 2, and A's own children start at 3.
    const INT32 first = w.next_free;
    d.nodes[me].first_child = first;
    // Moving on before the recursion puts descendants behind this block. That keeps each parent's
    // index below its children's, which fbx_combine_node_transforms depends on.
    w.next_free += n;
    for (INT32 j = 0; j < n; j++) {
        fbx_walk_state child = w;
        child.current = first + j;
        child.parent = me;
        pivot_chain parts;
        // The index reserved for the child goes to the node at the end of its helper chain, and
        // the parts passed over travel along with it.
        const aiNode* real = chain_end(node->mChildren[j], &parts);
        read_node(s, real, d, child, bone_names_hit, bone_names, parts);
        // The child worked on a copy of the state. Without handing its next_free back, the next
        // sibling's subtree would take the same indices.
        w.next_free = child.next_free;
    }
}

// Piecewise-linear float keys (time in seconds).
FLOAT32 sample_linear(const std::vector<std::pair<double, FLOAT32>>& keys, double t)
{
    if (keys.empty())
        return 0;
    // Holds the first value before the first key, and the last value from the last key on.
    if (t <= keys.front().first)
        return keys.front().second;
    if (t >= keys.back().first)
        return keys.back().second;
    size_t hi = 1;
    // Finds the first key later than t. The two tests above make sure there is one with a key
    // before it.
    while (hi < keys.size() && keys[hi].first <= t)
        hi++;
    const auto& a = keys[hi - 1];
    const auto& b = keys[hi];
    // Keys (0 s, 0) and (2 s, 100) at t = 0.5 give u = 0.25 and the value 25.
    const double u = b.first > a.first ? (t - a.first) / (b.first - a.first) : 0;
    return static_cast<FLOAT32>(a.second + u * (b.second - a.second));
}

// The index of the last key at or before the time, or 0 when the time is before the first key. The
// list must not be empty, as the callers then read the key at that index.
template <typename K>
size_t key_at(const K* keys, UINT32 n, double ticks)
{
    size_t i = 0;
    while (i + 1 < n && keys[i + 1].mTime <= ticks)
        i++;
    return i;
}

aiVector3D vector_at(const aiVectorKey* k, UINT32 n, double ticks)
{
    const size_t i = key_at(k, n, ticks);
    // Holds the end values outside the key range.
    if (i + 1 >= n || ticks <= k[i].mTime)
        return k[i].mValue;
    // Here the time lies strictly after key i and before key i + 1, so the divisor is above zero.
    const double u = (ticks - k[i].mTime) / (k[i + 1].mTime - k[i].mTime);
    return k[i].mValue + (k[i + 1].mValue - k[i].mValue) * static_cast<ai_real>(u);
}

aiQuaternion quaternion_at(const aiQuatKey* k, UINT32 n, double ticks)
{
    const size_t i = key_at(k, n, ticks);
    if (i + 1 >= n || ticks <= k[i].mTime)
        return k[i].mValue;
    const double u = (ticks - k[i].mTime) / (k[i + 1].mTime - k[i].mTime);
    aiQuaternion out;
    // Interpolates along the arc between the two rotations, not per component; the result is
    // normalised before it becomes a matrix.
    aiQuaternion::Interpolate(out, k[i].mValue, k[i + 1].mValue, static_cast<ai_real>(u));
    return out.Normalize();
}

// Appends a track unless every value equals the static one; the keys of a
// stored (not resampled) track keep their times to whole milliseconds.
void add_track(fbx_scene_data& d, fbx_walk_state& w, INT32 channel, const std::vector<double>& times,
               const std::vector<FLOAT32>& values, FLOAT32 still, bool stored)
{
    // One value more than 0.0001 away from the static one keeps the whole track. Otherwise nothing
    // is stored, and evaluation falls back on the node's static value.
    bool moves = false;
    for (FLOAT32 v : values)
        if (std::fabs(v - still) > 1e-4f)
            moves = true;
    if (!moves || times.empty())
        return;
    fbx_track t;
    t.channel = channel;
    // The keys of one track lie together at the end of the shared key table, so the track needs
    // just a start and a count.
    t.first_keyframe = static_cast<INT32>(d.keyframes.size());
    t.keyframe_count = static_cast<INT32>(times.size());
    for (size_t k = 0; k < times.size(); k++) {
        fbx_keyframe key;
        key.time = static_cast<FLOAT32>(stored ? whole_ms(times[k]) : times[k]);
        key.value = values[k];
        d.keyframes.push_back(key);
    }
    d.tracks.push_back(t);
    // These counters must move in step with the tables, because read_tracks uses track_count as
    // the index of the next track.
    w.track_count++;
    w.keyframe_count += t.keyframe_count;
}

// Keeps each angle within half a turn of the one before, so that a track
// interpolates the short way.
FLOAT32 unwrap(FLOAT32 v, FLOAT32 previous)
{
    // With 170 before and -175 now, the difference is -345, so the angle becomes 185 and the track
    // turns by 15 degrees, not back by 345.
    while (v - previous > 180.0f)
        v -= 360.0f;
    while (v - previous < -180.0f)
        v += 360.0f;
    return v;
}

// The keys of one node's animation: from its own channel, or from the
// channels of its helper chain (each giving its own part's keys).
// The members are named as the importer's channel's, which the sampling
// reads.
struct channel_keys {
    // Set as soon as a channel matches by name, whatever number of keys it has.
    bool any = false;
    UINT32 mNumPositionKeys = 0, mNumRotationKeys = 0, mNumScalingKeys = 0;
    // These pointers are borrowed from the aiAnimation; the struct copies no keys.
    const aiVectorKey* mPositionKeys = nullptr;
    const aiQuatKey* mRotationKeys = nullptr;
    const aiVectorKey* mScalingKeys = nullptr;
};

// The keys of the node named `name` in the animation.
channel_keys node_keys(const aiAnimation* anim, const aiString& name)
{
    channel_keys k;
    const std::string own(name.C_Str());
    for (UINT32 c = 0; c < anim->mNumChannels; c++) {
        const aiNodeAnim* ch = anim->mChannels[c];
        const std::string channel(ch->mNodeName.C_Str());
        const bool whole = channel == own;
        // With preserved pivots the keys of a node "Arm" can sit on channels such as
        // "Arm_$AssimpFbx$_Rotation". Each of these three parts supplies just its own key list.
        const bool translation = channel == own + HELPER_MARK + "Translation";
        const bool rotation = channel == own + HELPER_MARK + "Rotation";
        const bool scaling = channel == own + HELPER_MARK + "Scaling";
        if (whole || translation) {
            k.mPositionKeys = ch->mPositionKeys;
            k.mNumPositionKeys = ch->mNumPositionKeys;
        }
        if (whole || rotation) {
            k.mRotationKeys = ch->mRotationKeys;
            k.mNumRotationKeys = ch->mNumRotationKeys;
        }
        if (whole || scaling) {
            k.mScalingKeys = ch->mScalingKeys;
            k.mNumScalingKeys = ch->mNumScalingKeys;
        }
        k.any = k.any || whole || translation || rotation || scaling;
        // A channel under the node's own name gives all three lists, replacing anything taken from
        // helper channels, so the search can end.
        if (whole)
            break;
    }
    return k;
}

// Makes one list of times for the node, evaluates all nine channels at each of them, then lets
// add_track leave out those that never move. The tracks kept for a node therefore share the same
// key times.
void read_node_channel(fbx_scene_data& d, fbx_walk_state& w, INT32 node, const channel_keys* ch, double tps,
                       const fbx_stack_info& stack)
{
    std::vector<double> times;
    if (d.options.sample_animation) {
        const INT32 n = fbx_stack_sample_count(stack, d.options.frame_step);
        double t = stack.time_begin;
        for (INT32 j = 0; j < n; j++, t += d.options.frame_step)
            times.push_back(t);
        // A stack too short for one step still gets a single key at its start.
        if (n == 0)
            times.push_back(stack.time_begin);
    } else {
        // Merges the times of the three lists: position keys at 0 and 1 s with rotation keys at 0
        // and 0.5 s give 0, 0.5 and 1 s.
        for (UINT32 k = 0; k < ch->mNumPositionKeys; k++)
            times.push_back(ch->mPositionKeys[k].mTime / tps);
        for (UINT32 k = 0; k < ch->mNumRotationKeys; k++)
            times.push_back(ch->mRotationKeys[k].mTime / tps);
        for (UINT32 k = 0; k < ch->mNumScalingKeys; k++)
            times.push_back(ch->mScalingKeys[k].mTime / tps);
        std::sort(times.begin(), times.end());
        // unique drops neighbours that are equal, hence the sort before it.
        times.erase(std::unique(times.begin(), times.end()), times.end());
    }
    const fbx_node_record& r = d.nodes[node];
    std::vector<FLOAT32> v[FBX_CHANNEL_NB];
    // Unwrapping starts from the static rotation, so the first key lands within half a turn of it
    // too.
    FLOAT32 previous[3] = {r.rotation[0], r.rotation[1], r.rotation[2]};
    for (double t : times) {
        const double ticks = t * tps;
        // A part without keys repeats the static value at each time, which makes add_track drop
        // its channels.
        aiVector3D p(r.translation[0], r.translation[1], r.translation[2]);
        aiVector3D s(r.scaling[0], r.scaling[1], r.scaling[2]);
        if (ch->mNumPositionKeys)
            p = vector_at(ch->mPositionKeys, ch->mNumPositionKeys, ticks);
        if (ch->mNumScalingKeys)
            s = vector_at(ch->mScalingKeys, ch->mNumScalingKeys, ticks);
        FLOAT32 e[3] = {r.rotation[0], r.rotation[1], r.rotation[2]};
        if (ch->mNumRotationKeys) {
            const aiMatrix3x3 m = quaternion_at(ch->mRotationKeys, ch->mNumRotationKeys, ticks).GetMatrix();
            const double rr[3][3] = {{m.a1, m.a2, m.a3}, {m.b1, m.b2, m.b3}, {m.c1, m.c2, m.c3}};
            fbx_euler_yxz_degrees(rr, e);
            // The unwrapped angle is kept both as this key's value and as the reference for the
            // next key.
            for (INT32 a = 0; a < 3; a++)
                previous[a] = e[a] = unwrap(e[a], previous[a]);
        }
        // The position in this array is the channel number; fbx_apply_scene_animations reads its
        // trs array in the same order.
        const FLOAT32 all[FBX_CHANNEL_NB] = {p.x, p.y, p.z, s.x, s.y, s.z, e[0], e[1], e[2]};
        for (INT32 c = 0; c < FBX_CHANNEL_NB; c++)
            v[c].push_back(all[c]);
    }
    const FLOAT32 still[FBX_CHANNEL_NB] = {r.translation[0], r.translation[1], r.translation[2],
                                           r.scaling[0],     r.scaling[1],     r.scaling[2],
                                           r.rotation[0],    r.rotation[1],    r.rotation[2]};
    for (INT32 c = 0; c < FBX_CHANNEL_NB; c++)
        add_track(d, w, c, times, v[c], still[c], !d.options.sample_animation);
}

void read_tracks(const aiScene* s, fbx_scene_data& d)
{
    const INT32 nodes = d.node_count();
    // One row per node and stack, stack after stack: node i of stack a is at a * nodes + i.
    d.node_tracks.assign(static_cast<size_t>(nodes) * s->mNumAnimations, fbx_node_tracks{});
    d.stack_names.assign(s->mNumAnimations, fbx_name_slot{});
    // Tables the memory layer could not give (it said so): no tracks.
    if (d.node_tracks.size() != static_cast<size_t>(nodes) * s->mNumAnimations ||
        d.stack_names.size() != s->mNumAnimations || d.stats.stacks.size() < s->mNumAnimations) {
        d.node_tracks.clear();
        d.stack_names.clear();
        return;
    }
    // One state runs through all stacks, so track and key indices go on counting from one stack to
    // the next.
    fbx_walk_state w;
    for (UINT32 a = 0; a < s->mNumAnimations; a++) {
        const aiAnimation* anim = s->mAnimations[a];
        fbx_stack_info& stack = d.stats.stacks[a];
        stack.first_track = w.track_count;
        stack.first_keyframe = w.keyframe_count;
        d.stack_names[a] = short_name(anim->mName);
        const double tps = ticks_per_second(anim);
        for (INT32 i = 0; i < nodes; i++) {
            fbx_node_tracks& row = d.node_tracks[static_cast<size_t>(i) + a * static_cast<size_t>(nodes)];
            // Set even for a node that gets no track; the count of 0 then tells the reader to skip
            // it.
            row.first_track = w.track_count;
            row.track_count = 0;
            const aiNode* handle = static_cast<const aiNode*>(d.node_handles[i]);
            if (handle == nullptr)
                continue;
            const channel_keys keys = node_keys(anim, handle->mName);
            if (keys.any) {
                const INT32 before = w.track_count;
                read_node_channel(d, w, i, &keys, tps, stack);
                // Counts what add_track really stored, from 0 to the nine channels.
                row.track_count = w.track_count - before;
            }
        }
        // Blend tracks: deformer 0 of mesh h, one channel per animation mesh.
        for (UINT32 c = 0; c < anim->mNumMorphMeshChannels; c++) {
            const aiMeshMorphAnim* m = anim->mMorphMeshChannels[c];
            for (UINT32 h = 0; h < s->mNumMeshes; h++) {
                const aiMesh* mesh = s->mMeshes[h];
                const INT32 node = h < d.mesh_nodes.size() ? d.mesh_nodes[h] : -1;
                // The channel is named after the mesh, with "*" and a
                // number after it.
                std::string channel_name(m->mName.C_Str());
                // "Face*0" becomes "Face". The last star is searched, so a star within the name
                // itself survives.
                const size_t star = channel_name.rfind('*');
                if (star != std::string::npos)
                    channel_name.resize(star);
                // The channel may carry the name of the mesh or that of the first node using it.
                const bool named = channel_name == mesh->mName.C_Str() ||
                                   (node >= 0 && channel_name == d.node_names[node]);
                if (!named || mesh->mNumAnimMeshes == 0)
                    continue;
                // At most the first eight animation meshes get a track.
                for (UINT32 l = 0; l < mesh->mNumAnimMeshes && l < 8; l++) {
                    std::vector<std::pair<double, FLOAT32>> keys;
                    for (UINT32 k = 0; k < m->mNumKeys; k++) {
                        // A key that does not mention target l means a weight of 0 for it.
                        FLOAT32 value = 0;
                        for (UINT32 j = 0; j < m->mKeys[k].mNumValuesAndWeights; j++)
                            if (m->mKeys[k].mValues[j] == l)
                                value = static_cast<FLOAT32>(m->mKeys[k].mWeights[j] * 100.0);
                        keys.emplace_back(m->mKeys[k].mTime / tps, value);
                    }
                    if (keys.empty())
                        continue;
                    std::vector<double> times;
                    if (d.options.sample_animation) {
                        // At least one sample, so that a very short stack still sets the weight.
                        const INT32 n = std::max(1, fbx_stack_sample_count(stack, d.options.frame_step));
                        double t = stack.time_begin;
                        for (INT32 j = 0; j < n; j++, t += d.options.frame_step)
                            times.push_back(t);
                    } else {
                        for (const auto& k : keys)
                            times.push_back(k.first);
                    }
                    std::vector<FLOAT32> values;
                    for (double t : times)
                        values.push_back(sample_linear(keys, t));
                    const INT32 track = w.track_count;
                    // The static value is far from any weight, so add_track does not drop the
                    // track even when it is constant. The index taken just above must name a track
                    // that exists.
                    add_track(d, w, 0, times, values, -1e30f, !d.options.sample_animation);
                    d.blend_shape_tracks.push_back({track, static_cast<INT32>(h), static_cast<INT32>(a), 0,
                                                    static_cast<INT32>(l)});
                }
                // The channel belongs to the first mesh that matches; later meshes of the same
                // name are not tried.
                break;
            }
        }
        // The stack's own share is the growth since its start. These values replace the counts
        // made from the file's key lists.
        stack.track_count = w.track_count - stack.first_track;
        stack.keyframe_count = w.keyframe_count - stack.first_keyframe;
    }
    d.stats.track_count = w.track_count;
    d.stats.keyframe_count = w.keyframe_count;
    d.stats.blend_track_count = static_cast<INT32>(d.blend_shape_tracks.size());
}

// The reader's line for a vertex element (normals, uvs, tangents, colours)
// that it leaves out for its modes ends in the two mode names: "FBX:
// ignoring vertex data channel, access type not implemented: ByEdge,Direct".
constexpr const char* ELEMENT_LEFT_OUT = "ignoring vertex data channel, access type not implemented: ";

// An element mode by the name the file writes.
struct mode_name {
    C_PCHAR name;
    INT32 mode;
};

// Takes the table by reference so that its length comes from the type. A null name matches nothing
// and gives `none`.
template <size_t N>
INT32 mode_named(const mode_name (&names)[N], C_PCHAR name, INT32 none)
{
    for (const mode_name& n : names)
        if (name != nullptr && std::strcmp(name, n.name) == 0)
            return n.mode;
    return none;
}

// Receives the importer's log lines while a file is read and turns the ones about a skipped vertex
// element into the two mode errors below. Other lines pass without effect.
void element_modes_check(C_PCHAR line, void*)
{
    const char* at = std::strstr(line, ELEMENT_LEFT_OUT);
    if (at == nullptr)
        return;
    std::string modes(at + std::strlen(ELEMENT_LEFT_OUT));
    // The line end has to go, or "Direct" followed by a newline would match no mode name.
    while (!modes.empty() && (modes.back() == '\n' || modes.back() == '\r' || modes.back() == ' '))
        modes.pop_back();
    // "ByEdge,Direct" splits into "ByEdge" and "Direct". Without a comma the whole text is the
    // mapping mode and the reference mode is empty.
    const size_t comma = modes.find(',');
    const std::string mapping = modes.substr(0, comma);
    const std::string reference = comma == std::string::npos ? std::string() : modes.substr(comma + 1);
    // The reference mode is looked at once the mapping mode has passed, so one line causes at most
    // one error.
    if (fbx_check_mapping_mode(fbx_mapping_mode_of(mapping.c_str())))
        fbx_check_reference_mode(fbx_reference_mode_of(reference.c_str()));
}

}  // namespace

bool fbx_check_reference_mode(INT32 mode)
{
    // A plain index mode is refused like an unknown name, which arrives here as -1.
    if (mode == FBX_REFERENCE_DIRECT || mode == FBX_REFERENCE_INDEX_TO_DIRECT)
        return true;
    print_error("FBX Error: Unhandled geometry element reference mode.");
    return false;
}

bool fbx_check_mapping_mode(INT32 mode)
{
    // By polygon, by edge, all the same and none end in the error.
    if (mode == FBX_MAPPING_BY_CONTROL_POINT || mode == FBX_MAPPING_BY_POLYGON_VERTEX)
        return true;
    print_error("FBX Error: Unhandled geometry element mapping mode.");
    return false;
}

INT32 fbx_mapping_mode_of(C_PCHAR name)
{
    // "ByVertice" and "ByVertex" are accepted as two spellings of the control point mode.
    static const mode_name names[] = {
        {"ByVertice", FBX_MAPPING_BY_CONTROL_POINT},       {"ByVertex", FBX_MAPPING_BY_CONTROL_POINT},
        {"ByControlPoint", FBX_MAPPING_BY_CONTROL_POINT},  {"ByPolygonVertex", FBX_MAPPING_BY_POLYGON_VERTEX},
        {"ByPolygon", FBX_MAPPING_BY_POLYGON},             {"ByEdge", FBX_MAPPING_BY_EDGE},
        {"AllSame", FBX_MAPPING_ALL_SAME}};
    return mode_named(names, name, FBX_MAPPING_NONE);
}

INT32 fbx_reference_mode_of(C_PCHAR name)
{
    static const mode_name names[] = {{"Direct", FBX_REFERENCE_DIRECT},
                                      {"Index", FBX_REFERENCE_INDEX},
                                      {"IndexToDirect", FBX_REFERENCE_INDEX_TO_DIRECT}};
    return mode_named(names, name, -1);
}

fbx_scene_stats fbx_read_scene_stats(const void* scene)
{
    fbx_scene_stats st;
    const aiScene* s = static_cast<const aiScene*>(scene);
    // No scene gives the default statistics and no error.
    if (s == nullptr)
        return st;
    st.mesh_count = static_cast<INT32>(s->mNumMeshes);
    st.material_count = static_cast<INT32>(s->mNumMaterials);
    std::vector<std::string> textures;
    collect_textures(s, textures);
    st.texture_count = static_cast<INT32>(textures.size());
    st.stack_count = static_cast<INT32>(s->mNumAnimations);
    // Counts the nodes of the file without the pivot helpers, and is the size of the node tables
    // later.
    st.node_count = count_nodes(s->mRootNode);
    st.stacks.assign(s->mNumAnimations, fbx_stack_info{});
    INT32 blend = 0;
    for (UINT32 a = 0; a < s->mNumAnimations; a++) {
        fbx_stack_info& stack = st.stacks[a];
        stack_range(s->mAnimations[a], stack, &blend);
        stack.layer_count = 1;
        // The totals before this stack are the indices of its first track and key, so they are
        // read before its own counts are added.
        stack.first_track = st.track_count;
        stack.first_keyframe = st.keyframe_count;
        st.track_count += stack.track_count;
        st.keyframe_count += stack.keyframe_count;
    }
    st.blend_track_count = blend;
    // Without axis metadata the scene is taken as Y up (axis 1) with axis 2 in front.
    INT32 up = 1, up_sign = 1, front = 2, front_sign = 1, coord = 0;
    meta_int(s, "UpAxis", &up);
    meta_int(s, "UpAxisSign", &up_sign);
    meta_int(s, "FrontAxis", &front);
    meta_int(s, "FrontAxisSign", &front_sign);
    meta_int(s, "CoordAxis", &coord);
    st.up_axis = up;
    // Reduces the sign to 1 or -1, so it can be multiplied into the root's angle.
    st.up_sign = up_sign > 0 ? 1 : -1;
    st.front_axis = front;
    st.front_sign = front_sign > 0 ? 1 : -1;
    st.third_axis = coord;
    return st;
}

std::string fbx_texture_name(const std::string& stored, const std::string& scene_file, bool relative)
{
    if (stored.empty())
        return stored;
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path folder = fs::path(scene_file).parent_path();
    // A scene file given as a bare name has no parent path; it lies in the current folder.
    if (folder.empty())
        folder = ".";
    const fs::path base = fs::absolute(folder, error);
    if (error)
        return stored;
    const fs::path name(stored);
    if (relative) {
        if (name.is_relative())
            return stored;
        // Works on the text of the paths alone, so the texture need not exist. From /a/scenes,
        // /a/tex/x.png becomes ../tex/x.png. An empty result means no relative path exists, as
        // between two drives, and the stored name is kept.
        const fs::path from_base = name.lexically_normal().lexically_relative(base.lexically_normal());
        return from_base.empty() ? stored : from_base.string();
    }
    // From the folder /a/scenes, the name ../tex/x.png becomes /a/tex/x.png.
    return name.is_absolute() ? stored : (base / name).lexically_normal().string();
}

// Status is 0 on success, -1 without the library, -3 when the file cannot be opened and -4 when no
// scene comes out of it. On success the result owns the holder until fbx_release_import.
fbx_import_result fbx_import_scene(C_PCHAR path, bool load_plugins)
{
    (void)load_plugins;  // Assimp's readers are built in
    fbx_import_result r;
    // The library stands where the importer's manager does: without it
    // nothing can be made.
    std::string why;
    if (!assimp_load(&why)) {
        // Said at each import; the print layer counts the repeats.
        print_error("No scene file library: %s", why.c_str());
        r.status = -1;
        return r;
    }
    // Opened here first so that a missing or locked file is reported with the system's own reason.
    FILE* probe = path ? std::fopen(path, "rb") : nullptr;
    if (probe == nullptr) {
        r.status = -3;
        r.reason = path ? std::strerror(errno) : "no file name";
        return r;
    }
    std::fclose(probe);
    // The pivots are kept apart (helper nodes above each node that has
    // some), so that the node records carry them.
    const assimp_int_property properties[] = {{AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, 1}};
    // Freed below on failure; otherwise it passes to r.importer.
    auto* holder = new import_holder;
    // The decoder reads the file, then makes the normals and tangents the
    // meshes lack, saying which ones had their own.
    assimp_read_steps asked;
    asked.steps = aiProcess_ValidateDataStructure;
    // Kept out of the first step: once these have run, a generated normal looks like one from the
    // file, so the decoder has to note what is missing between the two.
    asked.post_steps = aiProcess_GenSmoothNormals | aiProcess_CalcTangentSpace;
    asked.properties = properties;
    asked.count = 1;
    // The sink is in place for this one read and removed right after, so log lines from other
    // imports do not reach the check.
    assimp_set_log_sink(&element_modes_check, nullptr);
    assimp_read_result read = assimp_read(path, asked, &why);
    assimp_set_log_sink(nullptr, nullptr);
    holder->scene = std::move(read.scene);
    holder->had_normals = std::move(read.had_normals);
    holder->had_tangents = std::move(read.had_tangents);
    const aiScene* s = holder->scene.get();
    // A file can be read and still hold no node tree; the walk needs a root.
    if (s == nullptr || s->mRootNode == nullptr) {
        delete holder;
        r.status = -4;
        r.reason = s == nullptr ? why : "the file holds no scene";
        return r;
    }
    r.status = 0;
    r.file = path;
    r.importer = holder;
    r.sdk_scene = s;
    r.stats = fbx_read_scene_stats(s);
    return r;
}

void fbx_release_import(fbx_import_result& import)
{
    // Also ends the life of the aiScene. Tables made from this import keep node_handles into it,
    // which must not be followed afterwards. With the pointer cleared, a second call deletes null,
    // which does nothing.
    delete static_cast<import_holder*>(import.importer);
    import.importer = nullptr;
    import.sdk_scene = nullptr;
}

// Builds the tables in order of need: textures before the materials that index them, bone names
// before the nodes that are marked by them, and the nodes with their root conversions before the
// tracks.
fbx_scene_data fbx_get_scene_data(fbx_import_result& import, const fbx_load_options& options)
{
    fbx_scene_data d;
    d.stats = import.stats;
    d.options = options;
    const aiScene* s = import.sdk_scene;
    // The materials are read through the library, as above.
    if (s == nullptr || !assimp_load(nullptr))
        return d;
    const INT32 nodes = d.stats.node_count;
    d.nodes.assign(nodes, fbx_node_record{});
    d.node_names.assign(nodes, fbx_name_slot{});
    d.node_handles.assign(nodes, nullptr);
    // -1 stands for a mesh that no node uses; the walk fills in the others.
    d.mesh_nodes.assign(s->mNumMeshes, -1);
    if (const auto* holder = static_cast<const import_holder*>(import.importer)) {
        d.mesh_had_normals = holder->had_normals;
        d.mesh_had_tangents = holder->had_tangents;
    }
    d.materials.assign(s->mNumMaterials, fbx_material_record{});
    d.material_names.assign(s->mNumMaterials, fbx_name_slot{});
    std::vector<std::string> textures;
    collect_textures(s, textures);
    d.texture_names.assign(textures.size(), fbx_texture_slot{});
    // An assign that ran out of memory leaves a table short, so the sizes are checked before
    // anything is indexed.
    if (d.nodes.size() != static_cast<size_t>(nodes) || d.node_names.size() != d.nodes.size() ||
        d.node_handles.size() != d.nodes.size() || d.materials.size() != s->mNumMaterials ||
        d.material_names.size() != s->mNumMaterials || d.texture_names.size() != textures.size()) {
        // The memory layer said which block it could not give.
        print_error("%s() can't allocate the scene's tables", "fbx_get_scene_data");
        return fbx_scene_data{};
    }
    // The table gets the resolved names, while `textures` keeps the stored ones that read_material
    // searches.
    for (size_t t = 0; t < textures.size() && t < d.texture_names.size(); t++)
        d.texture_names[t] = fbx_texture_name(textures[t], import.file, options.relative_texture_names != 0);
    for (UINT32 m = 0; m < s->mNumMaterials; m++) {
        aiString name;
        material_string(s->mMaterials[m], AI_MATKEY_NAME, name);
        d.material_names[m] = short_name(name);
        read_material(d.materials[m], s->mMaterials[m], textures);
    }
    // Skeleton nodes: those that some bone names.
    std::map<std::string, INT32> bone_names;
    for (UINT32 m = 0; m < s->mNumMeshes; m++)
        for (UINT32 b = 0; b < s->mMeshes[m]->mNumBones; b++)
            bone_names.emplace(s->mMeshes[m]->mBones[b]->mName.C_Str(), static_cast<INT32>(bone_names.size()));
    // Being in the map already means that a bone has the name, so each entry counts as hit.
    const std::vector<bool> hit(bone_names.size(), true);
    if (nodes > 0) {
        fbx_walk_state w;
        pivot_chain parts;
        const aiNode* root = chain_end(s->mRootNode, &parts);
        read_node(s, root, d, w, hit, bone_names, parts);
    }
    // Units: the file's centimetres (scale factor 1) become metres.
    if (options.convert_units) {
        // Target 1 divides by 100, target 0 keeps the file's factor: a file in inches, factor
        // 2.54, gives 0.0254 or 2.54.
        if (options.target_unit == 1 || options.target_unit == 0) {
            double factor = 1;
            if (s->mMetaData) {
                double f = 0;
                float ff = 0;
                // Metadata is read by exact type, so the factor is tried as a double and then as a
                // float. Zero and negative values leave it at 1.
                if (s->mMetaData->Get("UnitScaleFactor", f) && f > 0)
                    factor = f;
                else if (s->mMetaData->Get("UnitScaleFactor", ff) && ff > 0)
                    factor = ff;
            }
            d.unit_scale = static_cast<FLOAT32>(options.target_unit == 1 ? factor / 100.0 : factor);
        } else {
            print_error("%s() we don't deal with target_unit %d", "fbx_get_scene_data", options.target_unit);
        }
    }
    // Axes: a Z-up or X-up file is turned Y up at its root.
    if (options.convert_axes != 0) {
        if (options.target_axes < 0 || options.target_axes > 2)
            print_error("%s() we don't deal with target_coord_system %d", "fbx_get_scene_data", options.target_axes);
        else if (options.convert_axes != 1 && options.convert_axes != 2)
            print_error("%s() we don't deal with fbx_target_coord_system_convert_mode %d", "fbx_get_scene_data",
                        static_cast<INT32>(options.convert_axes));
        else {
            const INT32 order_before = nodes > 0 ? d.nodes[0].rotation_order : 0;
            if (nodes > 0 && d.stats.up_axis != 1) {
                fbx_node_record& root = d.nodes[0];
                // For a root without rotation, -90 degrees about x takes +Z to +Y, and 90 degrees
                // about z takes +X to +Y. A negative up sign turns the other way.
                const FLOAT32 turn = d.stats.up_axis == 2 ? -90.0f * static_cast<FLOAT32>(d.stats.up_sign)
                                                          : 0.0f;
                const FLOAT32 roll = d.stats.up_axis == 0 ? 90.0f * static_cast<FLOAT32>(d.stats.up_sign) : 0.0f;
                root.rotation[0] += turn;
                root.rotation[2] += roll;
            }
            print_debug("rotation order went from %d to %d.", order_before,
                        nodes > 0 ? d.nodes[0].rotation_order : 0);
        }
    }
    // Scaling the root is enough, as the other nodes take it over when the matrices are chained.
    if (d.unit_scale != 1 && nodes > 0)
        for (INT32 k = 0; k < 3; k++)
            d.nodes[0].scaling[k] *= d.unit_scale;
    // Comes last because it reads the node handles and the static transforms, both to fill parts
    // without keys and to recognise channels that do not move.
    read_tracks(s, d);
    return d;
}

// Returns 0, or a negative code for the first requirement not met: -1 no scene, -2 bad index, -3
// or -7 normals, -4 or -8 tangents, -5 uvs, -10 memory. What is wanted is settled first, then the
// sizes, then a single allocation, and after that the arrays are filled.
INT32 fbx_scene_load_mesh_by_index(const fbx_scene_data& data, const void* sdk_scene,
                                   const fbx_mesh_options& options, INT32 index, fbx_mesh_data& out,
                                   INT32* normal_status, INT32* tangent_status, INT32* max_bones,
                                   FLOAT32* lost_influence)
{
    // Cleared before the checks, so a failed call leaves an empty mesh and not the previous one.
    out = fbx_mesh_data{};
    *normal_status = *tangent_status = 0;
    const aiScene* s = static_cast<const aiScene*>(sdk_scene);
    if (s == nullptr)
        return -1;
    if (index < 0 || static_cast<UINT32>(index) >= s->mNumMeshes)
        return -2;
    const aiMesh* mesh = s->mMeshes[index];
    const UINT32 v_nb = mesh->mNumVertices;
    // The file's own normals and tangents, as read before the
    // post-processing made the missing ones.
    const size_t at = static_cast<size_t>(index);
    // Tables without these flags fall back on what the mesh has now, where generated normals
    // cannot be told from the file's.
    const bool had_normals = at < data.mesh_had_normals.size() ? data.mesh_had_normals[at] : mesh->HasNormals();
    const bool had_tangents =
        at < data.mesh_had_tangents.size() ? data.mesh_had_tangents[at] : mesh->HasTangentsAndBitangents();
    // Normals.
    bool normals = false;
    // Mode 0 takes the file's own normals, mode 1 also accepts generated ones, and other modes
    // load none. The status says 0 for own, 1 for generated, 2 for not loaded and -1 for none to
    // be had.
    if (options.normal_mode == 0) {
        if (had_normals)
            normals = true;
        else if (options.normals_required)
            return -3;
        else
            *normal_status = 2;
    } else if (options.normal_mode == 1) {
        normals = mesh->HasNormals();
        if (normals)
            *normal_status = had_normals ? 0 : 1;
        else if (options.normals_required)
            return -7;
        else
            *normal_status = -1;
    } else {
        *normal_status = 2;
    }
    // UV sets.
    UINT32 u = 0;
    // Mode 1 loads the first set and mode 2 all of them; other modes load none.
    if (options.uv_mode == 1)
        u = mesh->HasTextureCoords(0) ? 1 : 0;
    else if (options.uv_mode == 2)
        u = mesh->GetNumUVChannels();
    if (u == 0 && options.uvs_required == 1)
        return -5;
    // Tangent frame.
    bool tangents = false;
    if (options.tangent_mode == 0) {
        if (had_tangents)
            tangents = true;
        else if (options.tangents_required)
            return -4;
        else
            *tangent_status = 2;
    } else if (options.tangent_mode == 1) {
        // Generated tangents follow the direction of the uvs, so they count just when a uv set is
        // loaded with them. A tangent frame from the file is taken either way.
        if (mesh->HasTangentsAndBitangents() && (had_tangents || u > 0)) {
            tangents = true;
            *tangent_status = had_tangents ? 0 : 1;
        } else {
            *tangent_status = u > 0 ? -1 : -2;
            if (options.tangents_required == 1)
                return -8;
        }
    } else {
        *tangent_status = 2;
    }
    // Polygons.
    std::vector<UINT32> sizes, corners;
    // Flattens the faces into one size per polygon and one run of corner indices, the form the
    // triangulation takes.
    for (UINT32 f = 0; f < mesh->mNumFaces; f++) {
        sizes.push_back(mesh->mFaces[f].mNumIndices);
        corners.insert(corners.end(), mesh->mFaces[f].mIndices, mesh->mFaces[f].mIndices + mesh->mFaces[f].mNumIndices);
    }
    std::vector<UINT32> triangles;
    fbx_fan_triangulate(sizes, corners, options.flip_winding != 0, triangles);
    // Skin, read before the block so that its size is known.
    fbx_skin_result skin;
    if (options.load_skin && mesh->mNumBones > 0) {
        std::vector<fbx_cluster> clusters(mesh->mNumBones);
        for (UINT32 b = 0; b < mesh->mNumBones; b++) {
            const aiBone* bone = mesh->mBones[b];
            fbx_cluster& c = clusters[b];
            for (UINT32 k = 0; k < bone->mNumWeights; k++) {
                c.points.push_back(static_cast<INT32>(bone->mWeights[k].mVertexId));
                c.weights.push_back(bone->mWeights[k].mWeight);
            }
            // The first node with the bone's name is the one linked. A bone without such a node
            // keeps the cluster's initial value.
            for (INT32 i = 0; i < data.node_count(); i++)
                if (data.node_names[i] == bone->mName.C_Str()) {
                    c.node = i;
                    break;
                }
            const aiMatrix4x4& m = bone->mOffsetMatrix;
            // Written out by rows and then stored by columns, as the rest of the matrices here are
            // column-major.
            const ai_real rows[4][4] = {{m.a1, m.a2, m.a3, m.a4}, {m.b1, m.b2, m.b3, m.b4},
                                        {m.c1, m.c2, m.c3, m.c4}, {m.d1, m.d2, m.d3, m.d4}};
            for (INT32 col = 0; col < 4; col++)
                for (INT32 row = 0; row < 4; row++)
                    c.offset[4 * col + row] = rows[row][col];
        }
        skin = fbx_read_skin(clusters, static_cast<INT32>(v_nb), options.skinning_mode);
    }
    // One block for the mesh's arrays.
    fbx_mesh_layout layout;
    layout.vertex_count = v_nb;
    layout.index_count = static_cast<UINT32>(triangles.size());
    layout.uv_count = u;
    layout.normals = normals;
    layout.tangents = tangents;
    // Judged by the bones that fbx_read_skin kept, not by the mesh's own bone count.
    layout.skin = skin.bone_count > 0;
    if (layout.skin) {
        layout.bone_count = static_cast<UINT32>(skin.bone_count);
        layout.influence_count = fbx_skin_influence_count(skin, options.skinning_mode, v_nb);
    }
    // Sizes every array of the mesh at once; nothing may be written to out's arrays before this.
    if (!fbx_alloc_mesh(out, layout))
        return -10;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!triangles.empty())
        std::memcpy(out.indices.data(), triangles.data(), triangles.size() * sizeof(UINT32));
    for (UINT32 i = 0; i < v_nb; i++)
        for (INT32 k = 0; k < 3; k++)
            out.positions[3 * i + k] =
                static_cast<FLOAT32>(static_cast<double>(options.position_scale) * mesh->mVertices[i][k]);
    // The box starts from the first vertex, so without vertices it keeps its initial value. It is
    // taken after the position scale.
    if (v_nb > 0) {
        for (INT32 k = 0; k < 3; k++) {
            out.box_min[k] = out.box_max[k] = out.positions[k];
        }
        for (UINT32 i = 1; i < v_nb; i++)
            for (INT32 k = 0; k < 3; k++) {
                out.box_min[k] = std::min(out.box_min[k], out.positions[3 * i + k]);
                out.box_max[k] = std::max(out.box_max[k], out.positions[3 * i + k]);
            }
    }
    if (normals)
        for (UINT32 i = 0; i < v_nb; i++)
            for (INT32 k = 0; k < 3; k++)
                out.normals[3 * i + k] = mesh->mNormals[i][k];
    // Every set has room; each takes its own channel when there is one.
    for (UINT32 set = 0; set < u; set++) {
        // A set without a channel of its own repeats the first set, so its room in the block does
        // not stay unset.
        const aiVector3D* uv = mesh->mTextureCoords[set] ? mesh->mTextureCoords[set] : mesh->mTextureCoords[0];
        if (uv == nullptr)
            continue;
        for (UINT32 i = 0; i < v_nb; i++) {
            // The sets follow one another whole, not interleaved: with 10 vertices, vertex 2 of
            // set 1 is at floats 24 and 25.
            out.uvs[2 * (set * v_nb + i)] = uv[i].x;
            out.uvs[2 * (set * v_nb + i) + 1] = options.flip_v ? 1.0f - uv[i].y : uv[i].y;
        }
    }
    if (tangents)
        for (UINT32 i = 0; i < v_nb; i++)
            for (INT32 k = 0; k < 3; k++) {
                out.tangents[3 * i + k] = mesh->mTangents[i][k];
                out.binormals[3 * i + k] = mesh->mBitangents[i][k];
            }
    if (layout.skin) {
        // Needs the arrays of fbx_alloc_mesh, whose influence size was worked out from this same
        // skin and mode.
        fbx_copy_skin_to_vertices(out, options.skinning_mode, skin, {});
        // Copies no more than the shorter of the two holds, so neither side is overrun.
        std::copy(skin.bone_matrices.begin(),
                  skin.bone_matrices.begin() + std::min(skin.bone_matrices.size(), out.bone_matrices.size()),
                  out.bone_matrices.begin());
        std::copy(skin.bone_nodes.begin(),
                  skin.bone_nodes.begin() + std::min(skin.bone_nodes.size(), out.bone_nodes.size()),
                  out.bone_nodes.begin());
        *max_bones = skin.largest_influence_count;
        *lost_influence = skin.lost_influence;
    }
    // Blend shapes: one deformer, one channel of one target per animation mesh.
    if (mesh->mNumAnimMeshes > 0) {
        std::vector<std::vector<std::vector<FLOAT32>>> shapes(1);
        // Each target gets one full weight of 100, in the same percent scale as the blend tracks.
        for (UINT32 a = 0; a < mesh->mNumAnimMeshes; a++)
            shapes[0].push_back({100.0f});
        // Has to follow the filling of positions and normals, because it is given both as the
        // undeformed shape.
        fbx_blend_layout(out.blend, shapes, v_nb, out.positions.data(), normals ? out.normals.data() : nullptr);
        for (UINT32 a = 0; a < mesh->mNumAnimMeshes; a++) {
            const aiAnimMesh* am = mesh->mAnimMeshes[a];
            // Block 0 is passed over, so target a starts at block a + 1: with 10 vertices the
            // first target begins at float 30.
            const size_t base = 3 * static_cast<size_t>(a + 1) * v_nb;
            for (UINT32 i = 0; i < v_nb; i++)
                for (INT32 k = 0; k < 3; k++) {
                    // Targets hold full positions, not offsets, under the same scale as the mesh.
                    // A vertex the target lacks takes the mesh's own position and so does not
                    // move.
                    const FLOAT32 p = am->mVertices && i < am->mNumVertices
                                          ? static_cast<FLOAT32>(static_cast<double>(options.position_scale) * am->mVertices[i][k])
                                          : out.positions[3 * i + k];
                    out.blend.positions[base + 3 * i + k] = p;
                    // The same fallback for normals: where the target has none, the mesh's own are
                    // used.
                    if (normals)
                        out.blend.normals[base + 3 * i + k] =
                            am->mNormals && i < am->mNumVertices ? am->mNormals[i][k] : out.normals[3 * i + k];
                }
            if (normals && am->mNormals == nullptr)
                print_error("FBX Error: Mesh has normals but blend shape target has none");
        }
    }
    return 0;
}

}  // namespace qvk
