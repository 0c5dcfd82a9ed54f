// BVH motion files through Assimp (mocap_bvh.h).
#include "bdd/object/mocap_bvh.h"

#include <assimp/scene.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/print.h"
#include "bdd/object/assimp_calls.h"

namespace mocap {

namespace {

// Assimp names its elements by row (a1 to a4 is the first), so they copy straight into the
// row-major array and a4, b4, c4 land in m[3], m[7], m[11].
mat4 from_ai(const aiMatrix4x4& a)
{
    mat4 m;
    const FLOAT32 v[16] = {a.a1, a.a2, a.a3, a.a4, a.b1, a.b2, a.b3, a.b4,
                           a.c1, a.c2, a.c3, a.c4, a.d1, a.d2, a.d3, a.d4};
    for (INT32 i = 0; i < 16; i++)
        m.m[i] = v[i];
    return m;
}

// Key index f when below the count, else the last one used.
UINT32 key_of(INT32 f, UINT32 count, UINT32& last)
{
    // last is state kept between calls. With 3 keys, frames 0 to 4 in turn give 0, 1, 2, 2, 2, but
    // a jump from frame 0 to frame 4 gives 0. A negative f becomes a huge unsigned value and also
    // falls back to last.
    if (static_cast<UINT32>(f) < count)
        last = static_cast<UINT32>(f);
    return last;
}

}  // namespace

mat4& mat4::operator*=(const mat4& o)
{
    // The product is built aside because m is read until the last element is done; this also lets
    // o be the same matrix.
    FLOAT32 r[16];
    for (INT32 i = 0; i < 4; i++)
        for (INT32 j = 0; j < 4; j++) {
            FLOAT32 s = 0;
            for (INT32 k = 0; k < 4; k++)
                s += m[i * 4 + k] * o.m[k * 4 + j];
            r[i * 4 + j] = s;
        }
    for (INT32 i = 0; i < 16; i++)
        m[i] = r[i];
    return *this;
}

// ------------------------------------------------------------ animator

c_animator::c_animator(const aiScene* s) : scene(s)
{
    // Maps each bone name to its scene node and leaves current_mesh on the last mesh, or null
    // without one, which set_anim_index uses to choose how segments are numbered. The scene is
    // held by raw pointer and must outlive the animator.
    for (UINT32 i = 0; i < scene->mNumMeshes; i++) {
        const aiMesh* mesh = scene->mMeshes[i];
        for (UINT32 b = 0; b < mesh->mNumBones; b++) {
            const aiBone* bone = mesh->mBones[b];
            bone_map[bone->mName.C_Str()] = assimp_find_node(scene->mRootNode, bone->mName);
        }
        current_mesh = mesh;
    }
    set_anim_index(requested_index);
}

c_animator::~c_animator() = default;

// Builds the segments depth first, parents before children, so a parent's global matrix and bind
// position are ready when a child needs them. The parent's children list owns each segment, and
// root owns the top one; node_map and order only point at them. current must already be set, since
// channels are matched here.
st_bvh_segment* c_animator::create_node_tree(INT32& counter, const aiNode* node, st_bvh_segment* parent)
{
    auto segment = std::make_unique<st_bvh_segment>();
    // The raw pointer stays usable after the unique_ptr is moved into its owner below.
    st_bvh_segment* s = segment.get();
    s->name = node->mName.C_Str();
    s->parent = parent;
    node_map[node] = s;
    order.push_back(s);
    s->id = ++counter;
    s->local = from_ai(node->mTransformation);
    s->global = parent ? parent->global : mat4();
    s->global *= s->local;
    s->local_translation[0] = s->local.m[3];
    s->local_translation[1] = s->local.m[7];
    s->local_translation[2] = s->local.m[11];
    // Adds up translations only, ignoring the rotations of the parents: a parent at (0, 10, 0) and
    // a child offset of (0, 5, 0) give (0, 15, 0).
    for (INT32 a = 0; a < 3; a++)
        s->bind_position[a] = s->local_translation[a] + (parent ? parent->bind_position[a] : 0.f);
    if (current != nullptr)
        for (UINT32 c = 0; c < current->mNumChannels; c++)
            if (std::string(current->mChannels[c]->mNodeName.C_Str()) == s->name) {
                s->channel_index = static_cast<INT32>(c);
                break;
            }
    if (parent != nullptr)
        parent->children.push_back(std::move(segment));
    else
        root = std::move(segment);
    for (UINT32 i = 0; i < node->mNumChildren; i++)
        create_node_tree(counter, node->mChildren[i], s);
    return s;
}

void c_animator::set_anim_index(INT32 index)
{
    if (index == current_index)
        return;
    // Resetting root destroys every segment, so node_map and order must be emptied with it or they
    // would hold dangling pointers.
    root.reset();
    node_map.clear();
    order.clear();
    last_keys.clear();
    if (index < 0 || static_cast<UINT32>(index) >= scene->mNumAnimations)
        index = 0;
    current_index = index;
    current = scene->mNumAnimations > 0 ? scene->mAnimations[index] : nullptr;
    INT32 counter = 0;
    create_node_tree(counter, scene->mRootNode, nullptr);
    // Three entries per channel, for position, rotation and scaling, all starting at key 0.
    last_keys.assign(current ? 3 * static_cast<size_t>(current->mNumChannels) : 0, 0);
    if (current_mesh == nullptr) {
        // No mesh: the skeleton's nodes are numbered in pre-order from 1.
        if (segment_pairs.empty())
            for (const st_bvh_segment* s : order)
                if (s->parent != nullptr) {
                    segment_pairs.push_back(s->parent->id);
                    segment_pairs.push_back(s->id);
                }
        return;
    }
    // With a mesh, a bone's id is its index in the mesh plus 1. The root gets 0 unless it is
    // itself a bone, and the pairing below skips segments that start from an id of 0.
    root->id = 0;
    for (UINT32 i = 0; i < current_mesh->mNumBones; i++) {
        auto it = bone_map.find(current_mesh->mBones[i]->mName.C_Str());
        if (it != bone_map.end()) {
            auto seg = node_map.find(it->second);
            if (seg != node_map.end())
                seg->second->id = static_cast<INT32>(i) + 1;
        }
    }
    if (!segment_pairs.empty())
        return;
    for (UINT32 i = 0; i < current_mesh->mNumBones; i++) {
        auto it = bone_map.find(current_mesh->mBones[i]->mName.C_Str());
        if (it == bone_map.end())
            continue;
        auto seg = node_map.find(it->second);
        if (seg == node_map.end() || seg->second->parent == nullptr)
            continue;
        const st_bvh_segment* s = seg->second;
        const INT32 h = s->parent->id, n = s->id;
        if (h == n)
            print_error("Skipping this segment because it have only one point \"%s\" with id : %d.", s->name.c_str(),
                        n);
        else if (h == 0)
            print_error("Skipping this segment because parent \"%s\" id is 0.", s->parent->name.c_str());
        else if (n == 0)
            print_error("Skipping this segment because node \"%s\" is 0.", s->name.c_str());
        else {
            segment_pairs.push_back(h);
            segment_pairs.push_back(n);
        }
    }
}

// Leaves the transforms as they were when there is no animation or its duration is not positive. A
// track without keys counts as zero translation, no rotation or unit scale, not as the node's own
// transformation.
void c_animator::evaluate(INT32 f)
{
    if (current == nullptr || !(current->mDuration > 0))
        return;
    channel_matrices.resize(current->mNumChannels);
    for (UINT32 c = 0; c < current->mNumChannels; c++) {
        const aiNodeAnim* ch = current->mChannels[c];
        aiVector3D p(0, 0, 0);
        if (ch->mNumPositionKeys > 0)
            p = ch->mPositionKeys[key_of(f, ch->mNumPositionKeys, last_keys[3 * c])].mValue;
        aiQuaternion q(1, 0, 0, 0);
        if (ch->mNumRotationKeys > 0)
            q = ch->mRotationKeys[key_of(f, ch->mNumRotationKeys, last_keys[3 * c + 1])].mValue;
        bool scaled = false;
        aiVector3D sc(1, 1, 1);
        if (ch->mNumScalingKeys > 0) {
            sc = ch->mScalingKeys[key_of(f, ch->mNumScalingKeys, last_keys[3 * c + 2])].mValue;
            scaled = sc.x != 1 || sc.y != 1 || sc.z != 1;
        }
        const FLOAT32 w = q.w, x = q.x, y = q.y, z = q.z;
        mat4& m = channel_matrices[c];
        // Rotation matrix of a unit quaternion with the position as last column. A quarter turn
        // about z (w = z = 0.7071) gives a first column of 0, 1, 0, so x turns into y.
        const FLOAT32 r[16] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),     p.x,
                               2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),     p.y,
                               2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y), p.z,
                               0,                       0,                       0,                       1};
        for (INT32 i = 0; i < 16; i++)
            m.m[i] = r[i];
        if (scaled)
            for (INT32 row = 0; row < 3; row++) {
                // Scaling the columns puts the scale to the right of the rotation, so a point is
                // scaled first, then rotated, then moved.
                m.m[row * 4 + 0] *= sc.x;
                m.m[row * 4 + 1] *= sc.y;
                m.m[row * 4 + 2] *= sc.z;
            }
    }
    update_transforms(root.get());
}

// Goes from parent to child because each global matrix is the parent's fresh global times the
// local one. evaluate must have filled channel_matrices first; an index beyond them ends the walk
// for that branch.
void c_animator::update_transforms(st_bvh_segment* s)
{
    if (s == nullptr)
        return;
    if (s->channel_index >= 0) {
        if (static_cast<size_t>(s->channel_index) >= channel_matrices.size())
            return;
        s->local = channel_matrices[static_cast<size_t>(s->channel_index)];
    }
    s->global = s->parent ? s->parent->global : mat4();
    s->global *= s->local;
    for (auto& child : s->children)
        update_transforms(child.get());
}

mat4 c_animator::get_global_transform(const aiNode* node) const
{
    auto it = node_map.find(node);
    return it != node_map.end() ? it->second->global : mat4();
}

// Needs the transforms of a preceding evaluate. The result refers to a member that the next call
// overwrites, and current_mesh changes to the node's mesh, which read_frames then relies on.
const std::vector<mat4>& c_animator::get_bone_matrices(const aiNode* node)
{
    if (node == nullptr || node->mNumMeshes < 1 || node->mMeshes[0] >= scene->mNumMeshes)
        return bone_matrices;
    current_mesh = scene->mMeshes[node->mMeshes[0]];
    bone_matrices.resize(current_mesh->mNumBones);
    for (UINT32 i = 0; i < current_mesh->mNumBones; i++) {
        const aiBone* bone = current_mesh->mBones[i];
        auto it = bone_map.find(bone->mName.C_Str());
        bone_matrices[i] = get_global_transform(it != bone_map.end() ? it->second : nullptr);
        // The offset matrix takes a point from mesh space to the bone's space, and the global
        // transform then carries it to the posed place.
        bone_matrices[i] *= from_ai(bone->mOffsetMatrix);
    }
    return bone_matrices;
}

// ------------------------------------------------------------ data

c_bvh_data::c_bvh_data() = default;

c_bvh_data::~c_bvh_data()
{
    dealloc();
}

bool c_bvh_data::load(C_PCHAR name)
{
    importFromAssimp(name);
    return loaded;
}

void c_bvh_data::dealloc()
{
    // The animator points into the scene, so it goes before the scene's owner.
    animator.reset();
    scene_owner.reset();
    scene = nullptr;
    frame_nbs.clear();
    frame_rates.clear();
    weights.clear();
    loaded = skeleton_only = false;
    node_nb = anim_nb = 0;
}

// An earlier import is dropped before reading, so a failed read leaves the object empty. All
// checks come before the members are set, and loaded turns true last.
bool c_bvh_data::importFromAssimp(C_PCHAR name)
{
    if (loaded)
        dealloc();
    std::string why;
    assimp_scene read = assimp_read(name, 0, nullptr, 0, &why);
    const aiScene* s = read.get();
    if (s == nullptr) {
        // One line, with the importer's (or the decoder's) words.
        print_error("mocap::BVHFormat::importFromAssimp() scene failed to load with error : %s", why.c_str());
        return false;
    }
    if (s->mAnimations == nullptr || s->mNumAnimations == 0 || s->mRootNode == nullptr)
        return false;
    // A scene with meshes takes the root's mesh bones; Assimp's BVH import
    // has no mesh: its nodes are then the skeleton's nodes.
    const bool no_mesh = s->mNumMeshes == 0;
    if (!no_mesh && (s->mRootNode->mNumMeshes < 1 || s->mRootNode->mMeshes[0] >= s->mNumMeshes))
        return false;
    scene = s;
    scene_owner = std::move(read);
    animator = std::make_unique<c_animator>(scene);
    skeleton_only = no_mesh;
    if (no_mesh) {
        // The animator's constructor has already built the tree, so order holds every node here.
        node_nb = static_cast<INT32>(animator->order.size());
        weights.assign(static_cast<size_t>(node_nb), 1.f);
    } else {
        const aiMesh* mesh = scene->mMeshes[scene->mRootNode->mMeshes[0]];
        node_nb = static_cast<INT32>(mesh->mNumBones);
        weights.resize(static_cast<size_t>(node_nb));
        for (INT32 i = 0; i < node_nb; i++) {
            const aiBone* bone = mesh->mBones[i];
            // A bone without vertex weights weighs 1.
            weights[(size_t)i] = bone->mNumWeights > 0 ? bone->mWeights[0].mWeight : 1.f;
        }
    }
    anim_nb = static_cast<INT32>(scene->mNumAnimations);
    frame_nbs.resize(static_cast<size_t>(anim_nb));
    frame_rates.resize(static_cast<size_t>(anim_nb));
    for (INT32 i = 0; i < anim_nb; i++) {
        const aiAnimation* a = scene->mAnimations[i];
        // The position keys of the first channel set the frame count: channels with more keys are
        // cut there, those with fewer hold their last key.
        frame_nbs[(size_t)i] = a->mNumChannels > 0 ? static_cast<INT32>(a->mChannels[0]->mNumPositionKeys) : 0;
        frame_rates[(size_t)i] = static_cast<FLOAT32>(a->mTicksPerSecond);
    }
    loaded = true;
    return true;
}

INT32 c_bvh_data::get_segment_nb() const
{
    return animator ? static_cast<INT32>(animator->segment_pairs.size() / 2) : 0;
}

const std::vector<INT32>& c_bvh_data::segment_pairs() const
{
    // Gives callers a valid empty list to refer to when nothing is loaded.
    static const std::vector<INT32> none;
    return animator ? animator->segment_pairs : none;
}

// The three outputs are written before the check, so they must not be null; an unknown name leaves
// them at zero.
void c_bvh_data::get_segment_position(C_PCHAR name, FLOAT32* x, FLOAT32* y, FLOAT32* z) const
{
    *x = *y = *z = 0;
    if (!animator || name == nullptr)
        return;
    for (const auto& entry : animator->node_map)
        if (entry.second->name == name) {
            *x = entry.second->bind_position[0];
            *y = entry.second->bind_position[1];
            *z = entry.second->bind_position[2];
            return;
        }
}

// Writes three floats per record and leaves the rest of the stride alone. With 20 nodes and a
// stride of 4, node 5 of frame 2 is record 45, at float 180. An animation without frames gives 0
// and writes nothing.
INT32 c_bvh_data::read_frames(FLOAT32* store, INT32 stride, INT32 a)
{
    if (!loaded || a < 0 || a >= anim_nb || store == nullptr)
        return -1;
    const INT32 frames = frame_nbs[(size_t)a];
    if (frames <= 0)
        return 0;
    animator->set_anim_index(a);
    FLOAT32* out = store;
    // Starting at frame 0 also puts every remembered key back to 0, which matters when the same
    // animation is read twice, since set_anim_index then returns early.
    for (INT32 f = 0; f < frames; f++) {
        animator->evaluate(f);
        if (skeleton_only) {
            for (INT32 j = 0; j < node_nb; j++, out += stride) {
                const mat4& g = animator->order[(size_t)j]->global;
                out[0] = g.m[3];
                out[1] = g.m[7];
                out[2] = g.m[11];
            }
            continue;
        }
        const std::vector<mat4>& bones = animator->get_bone_matrices(scene->mRootNode);
        const aiMesh* mesh = animator->current_mesh;
        for (INT32 j = 0; j < node_nb; j++, out += stride) {
            FLOAT32 p[3] = {0, 0, 0};
            if (mesh != nullptr && static_cast<UINT32>(j) < mesh->mNumBones)
                get_segment_position(mesh->mBones[j]->mName.C_Str(), &p[0], &p[1], &p[2]);
            const mat4 m = static_cast<size_t>(j) < bones.size() ? bones[(size_t)j] : mat4();
            // Carries the bone's bind position through its matrix, divides by the homogeneous w (1
            // for an affine matrix), then scales the result by the bone's weight.
            const FLOAT32 w = m.m[12] * p[0] + m.m[13] * p[1] + m.m[14] * p[2] + m.m[15];
            for (INT32 r = 0; r < 3; r++)
                out[r] = (m.m[r * 4] * p[0] + m.m[r * 4 + 1] * p[1] + m.m[r * 4 + 2] * p[2] + m.m[r * 4 + 3]) / w *
                         weights[(size_t)j];
        }
    }
    return 0;
}

}  // namespace mocap
