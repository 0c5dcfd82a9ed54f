#pragma once
// BVH motion files read through Assimp: mocap::c_bvh_data imports a file,
// keeps the scene, tells the node, frame and rate counts that size the
// motion-capture store, writes every skeleton node's world position at
// every frame into it and hands out the skeleton's segments; the animator
// turns the node tree into a tree of segments and evaluates the keys at a
// frame index (key f of every channel is frame f; keys are never
// interpolated). View thread.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/types.h"
#include "bdd/object/assimp_calls.h"
#include "bdd/object/scene_decode.h"

namespace mocap {

// A row-major 4 x 4 matrix (a point is a column vector; translation in
// m[3], m[7], m[11]).
struct mat4 {
    FLOAT32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // this = this x other.
    mat4& operator*=(const mat4& other);
};

struct st_bvh_segment {
    std::string name;
    st_bvh_segment* parent = nullptr;
    std::vector<std::unique_ptr<st_bvh_segment>> children;
    mat4 local, global;
    FLOAT32 bind_position[3] = {0, 0, 0};
    FLOAT32 local_translation[3] = {0, 0, 0};
    INT32 channel_index = -1;
    INT32 id = 0;
};

class c_animator {
public:
    explicit c_animator(const aiScene* scene);
    virtual ~c_animator();
    c_animator(const c_animator&) = delete;
    c_animator& operator=(const c_animator&) = delete;

    void set_anim_index(INT32 index);
    // Channel matrices from key f of each channel, then the transforms.
    void evaluate(INT32 frame);
    void update_transforms(st_bvh_segment* segment);
    // Bone matrices of the node's first mesh (unchanged without one).
    const std::vector<mat4>& get_bone_matrices(const aiNode* node);
    mat4 get_global_transform(const aiNode* node) const;

    const aiScene* scene;
    const aiMesh* current_mesh = nullptr;
    std::unique_ptr<st_bvh_segment> root;
    INT32 current_index = -1;
    INT32 requested_index = 0;
    const aiAnimation* current = nullptr;
    std::map<const aiNode*, st_bvh_segment*> node_map;
    std::unordered_map<std::string, const aiNode*> bone_map;
    std::vector<UINT32> last_keys;  // position, rotation, scaling per channel
    std::vector<mat4> channel_matrices;
    std::vector<mat4> bone_matrices;
    std::vector<INT32> segment_pairs;  // parent id, child id
    // The segments in pre-order (the skeleton nodes of a scene without mesh).
    std::vector<st_bvh_segment*> order;

private:
    st_bvh_segment* create_node_tree(INT32& counter, const aiNode* node, st_bvh_segment* parent);
};

class c_bvh_data {
public:
    c_bvh_data();
    virtual ~c_bvh_data();
    c_bvh_data(const c_bvh_data&) = delete;
    c_bvh_data& operator=(const c_bvh_data&) = delete;

    // importFromAssimp; gives the loaded flag.
    virtual bool load(C_PCHAR name);
    bool importFromAssimp(C_PCHAR name);
    // Positions of every node at every frame of animation a, record
    // f x nodes + j, stride floats apart. 0, or -1 when nothing is loaded or
    // a is out of range.
    INT32 read_frames(FLOAT32* store, INT32 stride, INT32 a);
    void dealloc();

    INT32 get_node_nb() const { return loaded ? node_nb : 0; }
    INT32 get_frame_nb(INT32 a) const { return a >= 0 && a < anim_nb ? frame_nbs[(size_t)a] : 0; }
    FLOAT32 get_frame_rate(INT32 a) const { return a >= 0 && a < anim_nb ? frame_rates[(size_t)a] : 0; }
    INT32 get_anim_nb() const { return anim_nb; }
    INT32 get_segment_nb() const;
    const std::vector<INT32>& segment_pairs() const;
    void get_segment_position(C_PCHAR name, FLOAT32* x, FLOAT32* y, FLOAT32* z) const;

    bool loaded = false;
    // True when the scene has no mesh (Assimp's BVH import): the nodes are
    // the skeleton's nodes in pre-order, at their global translations.
    bool skeleton_only = false;
    INT32 node_nb = 0;
    INT32 anim_nb = 0;
    std::vector<INT32> frame_nbs;
    std::vector<FLOAT32> frame_rates;
    std::vector<FLOAT32> weights;
    assimp_scene scene_owner;  // holds `scene` below
    const aiScene* scene = nullptr;
    std::unique_ptr<c_animator> animator;
};

}  // namespace mocap
