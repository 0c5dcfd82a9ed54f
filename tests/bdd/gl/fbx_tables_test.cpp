// The FBX tables without GL: the node walk and the tracks of an importer's
// scene built in memory, the keyframe count, track values, chaining, the
// motion path, root angles, the fan triangulation, skin gathering, the
// blend-shape layout and the blend weights, and the lookups.
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/print_probe.h"
#include "base/spy_fixture.h"
#include "bdd/gl/fbx_animation.h"
#include "bdd/gl/fbx_mesh_data.h"
#include "bdd/gl/fbx_scene.h"
#include "math/matrix_trs.h"

using namespace qvk;

namespace {

// The node comes from plain new and is never deleted here: an aiNode deletes its children and an
// aiScene its root, so each node made here must end up in a scene's tree.
aiNode* node(const char* name)
{
    return new aiNode(name);
}

// addChildren copies the pointers into an array of the parent's own and sets each child's parent,
// so the local vector may die on return. The vector is there because the call wants a pointer to
// non-const elements, which an initializer list cannot give.
void add_children(aiNode* parent, std::initializer_list<aiNode*> children)
{
    std::vector<aiNode*> list(children);
    parent->addChildren(static_cast<unsigned>(list.size()), list.data());
}

// root -> A, B; A -> C, D; A turns a quarter about Y over one second.
std::unique_ptr<aiScene> walk_scene()
{
    auto s = std::make_unique<aiScene>();
    s->mRootNode = node("root");
    aiNode* a = node("A");
    add_children(s->mRootNode, {a, node("B")});
    add_children(a, {node("C"), node("D")});
    // The scene's destructor deletes the animation, its channels and their key arrays, so
    // everything below is allocated with new or new[] and never freed by the test.
    auto* anim = new aiAnimation;
    anim->mName = aiString("turn");
    // One tick a second makes the key times below plain seconds.
    anim->mTicksPerSecond = 1;
    anim->mDuration = 1;
    anim->mNumChannels = 1;
    anim->mChannels = new aiNodeAnim*[1];
    auto* ch = new aiNodeAnim;
    ch->mNodeName = aiString("A");
    // Only rotation keys are set; the position and scaling counts keep their zero, so the channel
    // says nothing about those two.
    ch->mNumRotationKeys = 2;
    ch->mRotationKeys = new aiQuatKey[2];
    ch->mRotationKeys[0] = aiQuatKey(0, aiQuaternion());
    // The axis and angle constructor takes radians, while the tables are checked in degrees
    // further down: pi / 2 here is 90 there.
    ch->mRotationKeys[1] = aiQuatKey(1, aiQuaternion(aiVector3D(0, 1, 0), static_cast<ai_real>(M_PI / 2)));
    anim->mChannels[0] = ch;
    s->mNumAnimations = 1;
    s->mAnimations = new aiAnimation*[1];
    s->mAnimations[0] = anim;
    return s;
}

// Stands in for the file import: the result is filled by hand around a scene in memory, which
// stays the caller's. The statistics have to be read before the conversion, since the stacks and
// their time ranges are looked up there. Unit conversion is off so that the numbers of the scene
// come through unscaled.
fbx_scene_data tables_of(const aiScene* s, FLOAT32 step)
{
    fbx_import_result r;
    r.status = 0;
    r.sdk_scene = s;
    r.stats = fbx_read_scene_stats(s);
    fbx_load_options o;
    o.frame_step = step;
    o.convert_units = 0;
    return fbx_get_scene_data(r, o);
}

// Appends the keys to the scene's shared keyframe list and returns a track that points at them by
// index, so a later growth of the list does not spoil it. The track itself is not put in d.tracks.
// The callers give the keys in rising time.
fbx_track track_of(fbx_scene_data& d, std::initializer_list<std::pair<FLOAT32, FLOAT32>> keys)
{
    fbx_track t;
    // Taken before the loop, while the size is still the index of the first key to come: 0 for a
    // first track of two keys, 2 for the one after it.
    t.first_keyframe = static_cast<INT32>(d.keyframes.size());
    for (auto [time, value] : keys) {
        fbx_keyframe k;
        k.time = time;
        k.value = value;
        d.keyframes.push_back(k);
    }
    t.keyframe_count = static_cast<INT32>(keys.size());
    return t;
}

}  // namespace

// Children of one node get numbers in a row, before any grandchild: root 0, A 1, B 2, C 3, D 4. A
// plain depth-first walk would give C the 2 and break the first_child plus child_count range that
// the records rely on.
TEST(FbxTables, WalkNumbersChildrenBeforeTheirDescendants)
{
    const auto s = walk_scene();
    const fbx_scene_data d = tables_of(s.get(), 0.1f);
    ASSERT_EQ(d.node_count(), 5);
    const char* names[] = {"root", "A", "B", "C", "D"};
    for (INT32 i = 0; i < 5; i++)
        EXPECT_EQ(d.node_names[i], names[i]) << i;
    EXPECT_EQ(d.nodes[0].parent, -1);
    // A's children are the range 3 to 4, found from first_child and child_count alone. A leaf such
    // as B has -1 as its first child.
    EXPECT_EQ(d.nodes[1].first_child, 3);
    EXPECT_EQ(d.nodes[1].child_count, 2);
    EXPECT_EQ(d.nodes[2].first_child, -1);
    EXPECT_EQ(d.nodes[3].parent, 1);
    EXPECT_EQ(d.nodes[4].parent, 1);
}

// The quarter turn about Y leaves the X and Z angles at zero, and a channel that does not change
// gets no track. Sampling one second at 0.1 gives ten keys, from 0 to 0.9: the end time itself
// gets none.
TEST(FbxTables, RotationAboutYAloneGivesOneTrackOfChannel7SampledAtTheStep)
{
    const auto s = walk_scene();
    const fbx_scene_data d = tables_of(s.get(), 0.1f);
    ASSERT_EQ(d.stack_count(), 1);
    EXPECT_FLOAT_EQ(d.stats.stacks[0].time_begin, 0);
    EXPECT_FLOAT_EQ(d.stats.stacks[0].time_end, 1);
    // The row has one entry a node, indexed by node number; each entry names a range in the shared
    // track list.
    const fbx_node_tracks* row = fbx_get_stack_node_tracks(d, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[1].track_count, 1);
    for (INT32 i : {0, 2, 3, 4})
        EXPECT_EQ(row[i].track_count, 0) << i;
    const fbx_track& t = d.tracks[row[1].first_track];
    EXPECT_EQ(t.channel, FBX_RY);
    ASSERT_EQ(t.keyframe_count, 10);
    for (INT32 k = 0; k < 10; k++)
        EXPECT_NEAR(d.keyframes[t.first_keyframe + k].time, 0.1 * k, 1e-5) << k;
    // Half way the node has turned 45 degrees.
    EXPECT_NEAR(fbx_evaluate_track(d, t, 0.5f, true), 45.0f, 0.01f);
    EXPECT_EQ(d.stack_names[0], "turn");
    // There is one stack, so index 1 is out of range and gives null instead of a row.
    EXPECT_EQ(fbx_get_stack_node_tracks(d, 1), nullptr);
}

TEST(FbxTables, KeyframeRecordsOfASampledStack)
{
    fbx_scene_stats st;
    fbx_stack_info one;
    one.time_begin = 0;
    one.time_end = 1;
    one.track_count = 3;
    st.stacks.push_back(one);
    st.keyframe_count = 7;
    fbx_load_options o;
    // With the default options sampling is on, and the count comes from the stack's length and
    // tracks, not from the file's 7 keys: 180 records for 3 tracks over one second is 60 for each
    // track.
    EXPECT_EQ(fbx_count_keyframe_records(st, o), 180);
    o.sample_animation = 0;
    EXPECT_EQ(fbx_count_keyframe_records(st, o), 7);
}

// Without interpolation a value is held from the last key at or before the time, so 1.5 still
// gives 0. With it, 1.5 lies half way from key 1 to key 2 and gives 5. Outside the keys the
// nearest end value holds in both modes, with no extrapolation.
TEST(FbxTables, TrackValuesWithAndWithoutInterpolation)
{
    fbx_scene_data d;
    const fbx_track t = track_of(d, {{1, 0}, {2, 10}});
    struct row {
        FLOAT32 time;
        bool interpolate;
        FLOAT32 value;
    } rows[] = {{0.5f, false, 0}, {1, false, 0}, {1.5f, false, 0}, {2.5f, false, 10},
                {1, true, 0},     {1.5f, true, 5}, {2, true, 10},   {2.5f, true, 10}, {0.5f, true, 0}};
    for (const row& r : rows)
        EXPECT_FLOAT_EQ(fbx_evaluate_track(d, t, r.time, r.interpolate), r.value) << r.time << " " << r.interpolate;
    // This key is stored behind the two of the first track, so the evaluation must start from
    // first_keyframe. A track of one key gives its value at any time, also with interpolation on,
    // where there is no second key to blend with.
    const fbx_track single = track_of(d, {{3, 4}});
    EXPECT_FLOAT_EQ(fbx_evaluate_track(d, single, -7, true), 4);
    EXPECT_FLOAT_EQ(fbx_evaluate_track(d, single, 9, true), 4);
}

// The parent stands at x = 1, turned 90 degrees about Y. That turn takes the child's offset (0, 0,
// 1) to (1, 0, 0), so the child ends at x = 2. Multiplied the other way round, the child would
// land elsewhere. Scales are not set, so the result also needs the records to start with scale
// one.
TEST(FbxTables, ChildEndsAtParentTimesChild)
{
    fbx_scene_data d;
    d.nodes.resize(2);
    d.nodes[0].translation[0] = 1;
    d.nodes[0].rotation[1] = 90;
    d.nodes[1].parent = 0;
    d.nodes[1].translation[2] = 1;
    // Two matrices of 16 floats, one a node in node order, stored column by column: the
    // translation of node n is at 16 * n + 12 to 14.
    std::vector<FLOAT32> m(32);
    // The scene has no stack and no track, so the matrices come from the static transforms,
    // whatever the time.
    fbx_apply_scene_animations(d, 0, 5, m.data(), true);
    EXPECT_FLOAT_EQ(m[16 + 14], 1);  // the child's own matrix first
    // Works in place: the local matrices in m are replaced by the global ones, so a second call on
    // the same array would apply the parents twice.
    fbx_combine_node_transforms(d, m.data());
    EXPECT_NEAR(m[16 + 12], 2, 1e-6);
    EXPECT_NEAR(m[16 + 13], 0, 1e-6);
    EXPECT_NEAR(m[16 + 14], 0, 1e-6);
    EXPECT_FLOAT_EQ(m[12], 1);  // the root keeps its local matrix
    FLOAT32 g[16];
    // Gets the same position straight from the node records, without m. An index past the last
    // node is refused with false.
    ASSERT_TRUE(fbx_native_get_node_global_transform(d, 1, g));
    EXPECT_NEAR(g[12], 2, 1e-6);
    EXPECT_FALSE(fbx_native_get_node_global_transform(d, 2, g));
}

// At a step of 1/60 a second has sixty steps, and the path holds one matrix fewer. Each point is a
// whole matrix of 16 floats, not just a position.
TEST(FbxTables, MotionPathOfAOneSecondStackHas59Points)
{
    fbx_scene_data d;
    d.nodes.resize(1);
    fbx_stack_info s;
    s.time_begin = 0;
    s.time_end = 1;
    d.stats.stacks.push_back(s);
    INT32 n = 0;
    const std::vector<FLOAT32> m = fbx_get_node_keyframe_transform(d, 0, 1.0f / 60.0f, &n);
    EXPECT_EQ(n, 59);
    EXPECT_EQ(m.size(), 59u * 16);
    // A stack of 0.01 s is shorter than one step of about 0.0167 s: the path is empty and the
    // count is set to 0, not left at the 59 of the call before.
    d.stats.stacks[0].time_end = 0.01f;
    EXPECT_TRUE(fbx_get_node_keyframe_transform(d, 0, 1.0f / 60.0f, &n).empty());
    EXPECT_EQ(n, 0);
}

// The result is in turns, not degrees: 90 degrees is 0.25. The translation and the scale of 2 are
// there to show that neither reaches the angles; a scale left in the matrix would upset values
// read from its elements.
TEST(FbxTables, RootRotationInTurns)
{
    FLOAT32 m[16];
    const FLOAT32 t[3] = {3, 4, 5}, s[3] = {2, 2, 2};
    const FLOAT32 quarter[3] = {0, 90, 0};
    matrix_from_trs_deg(m, t, quarter, s);
    FLOAT32 out[3];
    fbx_matrix_rotation_turns(m, out);
    EXPECT_NEAR(out[0], 0, 1e-6);
    EXPECT_NEAR(out[1], 0.25, 1e-6);
    EXPECT_NEAR(out[2], 0, 1e-6);
    const FLOAT32 none[3] = {0, 0, 0};
    matrix_from_trs_deg(m, t, none, s);
    fbx_matrix_rotation_turns(m, out);
    for (FLOAT32 v : out)
        EXPECT_NEAR(v, 0, 1e-6);
}

// The matrices are compared and not the angles, because different angle triples can describe the
// same rotation. The triple with 89 about X comes close to the 90 degrees where the Y and Z turns
// fall together and the angles are no longer unique.
TEST(FbxTables, EulerAnglesGiveBackTheRotation)
{
    const FLOAT32 angles[][3] = {{10, 20, 30}, {-40, 170, 5}, {89, -30, 60}, {0, 0, -120}};
    for (const auto& a : angles) {
        FLOAT32 m[16];
        const FLOAT32 zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        matrix_from_trs_deg(m, zero, a, one);
        // Turns the column by column array into rows and columns: element [row][column] is m[4 *
        // column + row].
        const double r[3][3] = {{m[0], m[4], m[8]}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]}};
        FLOAT32 back[3];
        fbx_euler_yxz_degrees(r, back);
        FLOAT32 m2[16];
        matrix_from_trs_deg(m2, zero, back, one);
        for (INT32 k = 0; k < 16; k++)
            EXPECT_NEAR(m[k], m2[k], 1e-5) << a[0] << " " << a[1] << " " << a[2];
    }
}

// Each polygon becomes triangles that share its first corner, so n corners give n - 2 triangles.
// The flag swaps the last two corners of each triangle, which turns the winding round. The output
// is replaced on each call, not added to.
TEST(FbxMeshData, FanTriangulation)
{
    std::vector<UINT32> out;
    fbx_fan_triangulate({4}, {0, 1, 2, 3}, false, out);
    EXPECT_EQ(out, (std::vector<UINT32>{0, 1, 2, 0, 2, 3}));
    fbx_fan_triangulate({4}, {0, 1, 2, 3}, true, out);
    EXPECT_EQ(out, (std::vector<UINT32>{0, 2, 1, 0, 3, 2}));
    // A polygon of two corners gives no triangle, yet its two indices (the 9s) must still be
    // stepped over, or the polygons after it would read from the wrong place.
    fbx_fan_triangulate({2, 5, 3}, {9, 9, 0, 1, 2, 3, 4, 5, 6, 7}, false, out);
    EXPECT_EQ(out, (std::vector<UINT32>{0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 6, 7}));
    // Three indices for each of the n - 2 triangles: 3, 6 and 9 for the first three polygons and
    // none for the one with two corners.
    EXPECT_EQ(fbx_count_triangle_indices({3, 4, 5, 2}), 3u + 6 + 9);
}

// Five bones pull on one control point. The first four fill the slots in order; then 0.5 takes the
// place of the smallest, 0.1 in slot 0. The slots are therefore not sorted, and the weights stay
// as given. The sum kept is 1.4 of 1.5, so about 6.67 percent is lost.
TEST(FbxMeshData, SkinKeepsTheFourLargestAndReportsTheLostShare)
{
    std::vector<fbx_cluster> clusters;
    for (FLOAT32 w : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}) {
        fbx_cluster c;
        c.points = {0};
        c.weights = {w};
        clusters.push_back(c);
    }
    const fbx_skin_result r = fbx_read_skin(clusters, 1, 0);
    ASSERT_EQ(r.bones_per_vertex, 4);
    EXPECT_FLOAT_EQ(r.weights[0], 0.5f);
    EXPECT_FLOAT_EQ(r.weights[1], 0.2f);
    EXPECT_FLOAT_EQ(r.weights[2], 0.3f);
    EXPECT_FLOAT_EQ(r.weights[3], 0.4f);
    EXPECT_EQ(r.indices[0], 4);
    EXPECT_NEAR(r.lost_influence, 100.0 - 100.0 * 1.4 / 1.5, 1e-4);
    // Counts the influences found before the cut to four.
    EXPECT_EQ(r.largest_influence_count, 5);
    // Mode 2 keeps them all.
    const fbx_skin_result all = fbx_read_skin(clusters, 1, 2);
    EXPECT_EQ(all.bones_per_vertex, 5);
    EXPECT_NEAR(all.lost_influence, 0, 1e-5);
}

TEST(FbxMeshData, SkinTiesEmptyClustersAndNormalising)
{
    // Four equal weights: the new larger one replaces slot 0; an equal one
    // replaces nothing.
    std::vector<fbx_cluster> clusters;
    // The fifth weight equals the smallest one held and is dropped. The sixth, 0.5, is larger and
    // goes to the first of the equal slots, which is why slot 0 ends with bone 5 and slot 1 keeps
    // bone 1.
    for (FLOAT32 w : {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.5f}) {
        fbx_cluster c;
        c.points = {0};
        c.weights = {w};
        clusters.push_back(c);
    }
    fbx_skin_result r = fbx_read_skin(clusters, 1, 0);
    EXPECT_EQ(r.indices[0], 5);
    EXPECT_EQ(r.indices[1], 1);
    // An empty cluster takes no bone number.
    fbx_cluster empty, a, b;
    a.points = {0};
    a.weights = {0.5f};
    b.points = {0};
    b.weights = {0.5f};
    // Only b gets a node; a keeps the default -1, which shows up in bone_nodes below.
    b.node = 7;
    // Bones are numbered over the clusters that have points: a is 0 and b is 1, although b is
    // third in the list. Mode 1 scales the weights to a vector of length one, not to a sum of one:
    // 0.5 / sqrt(0.25 + 0.25) is 0.7071.
    r = fbx_read_skin({a, empty, b}, 1, 1);
    EXPECT_EQ(r.bone_count, 2);
    EXPECT_EQ(r.indices[1], 1);
    EXPECT_EQ(r.bone_nodes, (std::vector<INT32>{-1, 7}));
    EXPECT_NEAR(r.weights[0], 0.70710678, 1e-5);
    EXPECT_NEAR(r.weights[1], 0.70710678, 1e-5);
    EXPECT_EQ(r.weights[2], 0);
    // Laid out per vertex, mode 3 packs each control point's list once.
    fbx_mesh_data d;
    // Two control points, of which only point 0 has influences, two of them.
    const fbx_skin_result packed = fbx_read_skin({a, b}, 2, 3);
    fbx_mesh_layout layout;
    layout.vertex_count = 2;
    layout.skin = true;
    layout.bone_count = 2;
    // The influence arrays take their size from this count, so it has to be known before the mesh
    // is allocated, and the copy can only come after that.
    layout.influence_count = fbx_skin_influence_count(packed, 3, 2);
    ASSERT_TRUE(fbx_alloc_mesh(d, layout));
    // Both vertices come from control point 0, so they share one list: each has count 2 and
    // location 0, and the mesh stores 2 influences, not 4.
    fbx_copy_skin_to_vertices(d, 3, packed, {0, 0});
    EXPECT_EQ(d.influence_count, 2u);
    EXPECT_EQ(std::vector<INT32>(d.bone_counts.begin(), d.bone_counts.end()), (std::vector<INT32>{2, 2}));
    EXPECT_EQ(std::vector<INT32>(d.bone_locations.begin(), d.bone_locations.end()), (std::vector<INT32>{0, 0}));
    // Four a vertex in the other modes.
    EXPECT_EQ(fbx_skin_influence_count(fbx_read_skin({a, b}, 2, 0), 0, 5), 20u);
}

// The base shape comes first and each target follows with a full copy of the 100 vertices: 1 base
// and 3 targets make 400 vertices, or 1200 floats. Full weights arrive in percent and are kept as
// fractions, 50 as 0.5.
TEST(FbxMeshData, BlendLayoutOfOneDeformerWithTwoChannels)
{
    std::vector<FLOAT32> positions(300, 1.0f);
    fbx_blend_shape_data b;
    fbx_blend_layout(b, {{{100}, {50, 100}}}, 100, positions.data(), nullptr);
    EXPECT_EQ(b.blend_vertex_count, 400u);
    ASSERT_EQ(b.targets.size(), 3u);
    EXPECT_EQ(b.targets[0].first_vertex, 100);
    EXPECT_EQ(b.targets[1].first_vertex, 200);
    EXPECT_EQ(b.targets[2].first_vertex, 300);
    EXPECT_FLOAT_EQ(b.targets[0].full_weight, 1.0f);
    EXPECT_FLOAT_EQ(b.targets[1].full_weight, 0.5f);
    EXPECT_EQ(b.channels[1].target_count, 2);
    EXPECT_FALSE(b.has_normals);
    EXPECT_EQ(b.positions.size(), 1200u);
    // Index 299 is the last float of the base shape, so all of the given positions were copied to
    // the front.
    EXPECT_FLOAT_EQ(b.positions[299], 1.0f);
    // The same object is laid out again with no deformer: what the first call left must go.
    fbx_blend_layout(b, {}, 100, positions.data(), nullptr);
    EXPECT_EQ(b.blend_vertex_count, 0u);
}

TEST(FbxMeshData, BlendWeightsPickTwoShapesAndAFactor)
{
    fbx_blend_shape_data b;
    // Channel 0: targets at 0.5 and 1.0 (s0 = 100, s1 = 200); channel 1:
    // one target at 1.0 (s0 = 300).
    fbx_blend_layout(b, {{{50, 100}, {100}}}, 100, nullptr, nullptr);
    // The weight picks the two neighbouring shapes and the factor is its place between them. 0.25
    // lies between the base and the target at 0.5, so 0.25 / 0.5 = 0.5; 0.75 gives (0.75 - 0.5) /
    // 0.5 = 0.5. Exactly 0.5 still belongs to the lower pair, with factor 1. Above the last target
    // the factor is not clamped: 1.5 stays 1.5.
    struct row {
        INT32 channel;
        FLOAT32 w;
        INT32 from, to;
        FLOAT32 factor;
    } rows[] = {{0, 0.25f, 0, 100, 0.5f}, {0, 0.75f, 100, 200, 0.5f}, {0, 1.0f, 100, 200, 1.0f},
                {0, 0.5f, 0, 100, 1.0f},  {1, 1.5f, 0, 300, 1.5f}};
    for (const row& r : rows) {
        fbx_blend_record rec;
        ASSERT_TRUE(fbx_blend_target_of(b, 0, r.channel, r.w, &rec)) << r.w;
        EXPECT_EQ(rec.from, r.from) << r.w;
        EXPECT_EQ(rec.to, r.to) << r.w;
        EXPECT_FLOAT_EQ(rec.factor, r.factor) << r.w;
    }
    // Channels beyond the deformer's write nothing; the records stay packed.
    const FLOAT32 w[8] = {0.25f, 1.5f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f};
    fbx_blend_record recs[8];
    // Eight weights go in, but the deformer has two channels, so two records are written and the
    // third keeps its initial zero. The return value is the number to use.
    EXPECT_EQ(fbx_set_blend_weights(b, 0, w, recs), 2);
    EXPECT_EQ(recs[1].to, 300);
    EXPECT_EQ(recs[2].to, 0);
    // There is no deformer 1, which gives zero records and not an error.
    EXPECT_EQ(fbx_set_blend_weights(b, 1, w, recs), 0);
}

TEST(FbxMeshData, ValidationFindsIndicesOutsideTheArrays)
{
    // A mesh of three vertices with the given indices (and bone indices).
    auto mesh = [](fbx_mesh_data& d, const std::vector<UINT32>& indices, const std::vector<INT32>& bones) {
        fbx_mesh_layout layout;
        layout.vertex_count = 3;
        layout.index_count = static_cast<UINT32>(indices.size());
        // The skin is laid out only when bone indices are given, so the first two meshes are
        // checked without one.
        layout.skin = !bones.empty();
        layout.bone_count = 2;
        layout.influence_count = static_cast<UINT32>(bones.size());
        // Allocating again replaces the arrays of the mesh before, which lets one object serve all
        // the cases. The layout must come first, as the copies below write into arrays of exactly
        // these sizes.
        ASSERT_TRUE(fbx_alloc_mesh(d, layout));
        std::copy(indices.begin(), indices.end(), d.indices.begin());
        std::copy(bones.begin(), bones.end(), d.bone_indices.begin());
    };
    fbx_mesh_data d;
    mesh(d, {0, 1, 2}, {});
    fbx_mesh_checks c = fbx_validate_mesh(d);
    EXPECT_FALSE(c.index_overload || c.identical_indices || c.bone_overload);
    // Index 3 is one past the last of three vertices, and the second triangle uses vertex 1 twice.
    // The two faults are reported apart, each by its own flag.
    mesh(d, {0, 1, 3, 1, 1, 2}, {});
    c = fbx_validate_mesh(d);
    EXPECT_TRUE(c.index_overload);
    EXPECT_TRUE(c.identical_indices);
    // The layout has two bones, so bone index 2 is the first bad one; the vertex indices are good
    // here.
    mesh(d, {0, 1, 2}, {0, 1, 2});
    EXPECT_TRUE(fbx_validate_mesh(d).bone_overload);
}

TEST(FbxTables, LookupsOnTheTables)
{
    EXPECT_STREQ(fbx_axis_name(1, -1), "-y");
    EXPECT_STREQ(fbx_axis_name(2, 1), "+z");
    // A sign of 0 is read as negative; of the signs tried here only 1 gives a plus.
    EXPECT_STREQ(fbx_axis_name(0, 0), "-x");
    fbx_scene_data d;
    d.nodes.resize(3);
    d.nodes[0].is_skeleton = false;
    d.nodes[1].parent = 0;
    d.nodes[1].is_skeleton = true;
    d.nodes[1].mesh = 4;
    d.nodes[2].parent = 1;
    d.nodes[2].is_skeleton = true;
    // A skeleton root is a skeleton node whose parent is not one: node 1 under the plain node 0
    // is, node 2 under node 1 is not. Index 3 is past the end and gives false.
    EXPECT_TRUE(fbx_is_skeleton_root(d, 1));
    EXPECT_FALSE(fbx_is_skeleton_root(d, 2));
    EXPECT_FALSE(fbx_is_skeleton_root(d, 3));
    EXPECT_EQ(fbx_find_node_of_mesh(d, 4), 1);
    EXPECT_EQ(fbx_find_node_of_mesh(d, 5), -1);
    fbx_stack_info s;
    s.time_begin = 1;
    s.time_end = 3;
    d.stats.stacks.push_back(s);
    FLOAT32 t = 0;
    // Mode 0 clamps the time to the stack's range of 1 to 3: 0.5 becomes 1 and 7 becomes 3.
    ASSERT_TRUE(fbx_stack_time(d, 0, 0.5f, 0, &t));
    EXPECT_FLOAT_EQ(t, 1);
    ASSERT_TRUE(fbx_stack_time(d, 0, 7, 0, &t));
    EXPECT_FLOAT_EQ(t, 3);
    // Mode 1 wraps: the end time 3 lands back on the begin time 1. Any caller must check the
    // result, since an unknown mode or stack gives false.
    ASSERT_TRUE(fbx_stack_time(d, 0, 3, 1, &t));
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_FALSE(fbx_stack_time(d, 0, 3, 2, &t));
    EXPECT_FALSE(fbx_stack_time(d, 1, 3, 0, &t));
    // The first field is the track returned, the others are the key. The lookup does not take the
    // key in the order of the fields: its first argument matches the third field, the only 1 here.
    d.blend_shape_tracks.push_back({6, 0, 1, 0, 2});
    EXPECT_EQ(fbx_find_blend_shape_track(d, 1, 0, 0, 2), 6);
    EXPECT_EQ(fbx_find_blend_shape_track(d, 0, 0, 0, 2), -1);
}

// The names are read through their two lookups: a node's or a material's
// name slot, at most 255 characters, an empty text for a bad index.
TEST(FbxTables, NameLookups)
{
    fbx_scene_data d;
    d.node_names.assign(2, fbx_name_slot{});
    d.node_names[0] = "root";
    // Longer than a slot of 256 bytes: the text is cut to 255 characters, and the last byte is
    // left for the terminator.
    d.node_names[1] = std::string(300, 'n');
    d.material_names.assign(1, fbx_name_slot{});
    d.material_names[0] = "steel";
    struct name_case {
        bool node;
        INT32 index;
        std::string want;
    };
    // The bad indices cover both ends: one past the last entry (2 for nodes, 1 for materials) and
    // negative ones.
    const name_case cases[] = {{true, 0, "root"},  {true, 1, std::string(255, 'n')}, {true, 2, ""},
                               {true, -1, ""},     {false, 0, "steel"},             {false, 1, ""},
                               {false, -5, ""}};
    for (const name_case& c : cases)
        EXPECT_EQ(std::string(c.node ? fbx_get_node_name(d, c.index) : fbx_get_material_name(d, c.index)), c.want)
            << (c.node ? "node " : "material ") << c.index;
}

// Every table of the flattened scene is one block of the memory layer,
// taken under "MALLOC" (none for an empty table) and given back by the
// release under "fbx_release_scene".
TEST(FbxTables, TablesAreMemoryLayerBlocksGivenBackByTheRelease)
{
    // The two settings are global, so they are kept here and put back once the release has
    // printed. The minimum size of 0 makes even the smallest table show up.
    const bool verbose_saved = verbose_memory;
    const INT32 size_min_saved = verbose_memory_size_min;
    verbose_memory = true;
    verbose_memory_size_min = 0;
    fbx_scene_data d;
    // The probe has to exist before the first table is filled, as it is the source of the lines
    // counted below.
    print_probe taken;
    d.nodes.assign(3, fbx_node_record{});
    d.node_names.assign(3, fbx_name_slot{});
    d.node_handles.assign(3, nullptr);
    d.materials.assign(2, fbx_material_record{});
    d.material_names.assign(2, fbx_name_slot{});
    d.texture_names.assign(0, fbx_texture_slot{});
    d.tracks.push_back(fbx_track{});
    // Read before the release runs, so that the list holds the allocations only.
    const std::vector<std::string> lines = taken.lines();
    print_probe given;
    fbx_release_scene(d);
    verbose_memory = verbose_saved;
    verbose_memory_size_min = size_min_saved;
    // The text starts before the number and ends after it, so 512 cannot match inside a longer
    // number such as 1512.
    const auto block = [](size_t bytes) { return ") MALLOC : " + std::to_string(bytes) + " bytes"; };
    const auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count(block(3 * sizeof(fbx_node_record))), 1);
    EXPECT_EQ(count(block(3 * 256)), 1);
    EXPECT_EQ(count(block(2 * 256)), 1);
    EXPECT_EQ(count(block(2 * sizeof(fbx_material_record))), 1);
    // Seven tables were touched, but the texture names were given no records and took no block.
    // The release has to report the same six.
    EXPECT_EQ(count(") MALLOC : "), 6) << "one block a table that holds records";
    EXPECT_EQ(given.count(") fbx_release_scene : "), 6);
    EXPECT_EQ(d.nodes.size(), 0u);
    EXPECT_EQ(d.node_names.size(), 0u);
    EXPECT_EQ(d.tracks.size(), 0u);
}

TEST(FbxMeshData, OneBlockHoldsAMeshsArraysInTheirOrder)
{
    const bool kept_verbose = verbose_memory;
    const INT32 kept_min = verbose_memory_size_min;
    // Four vertices, two triangles, two UV sets, normals, a tangent frame
    // and a skin of three bones, four influences a vertex.
    fbx_mesh_layout layout;
    layout.vertex_count = 4;
    layout.index_count = 6;
    layout.uv_count = 2;
    layout.normals = layout.tangents = layout.skin = true;
    layout.influence_count = 16;
    layout.bone_count = 3;
    // The counter covers the whole program, so the checks compare with its value at the start and
    // not with zero.
    const INT32 blocks = memblock_nb;
    {
        fbx_mesh_data d;
        ASSERT_TRUE(fbx_alloc_mesh(d, layout));
        EXPECT_EQ(memblock_nb, blocks + 1) << "one allocation for the mesh";
        const UINT8* at = static_cast<const UINT8*>(d.block);
        ASSERT_NE(at, nullptr);
        // The expected counts follow from the layout: 4 vertices times 3 floats make 12, times two
        // UV sets of 2 floats 16, and 3 bones times 16 floats 48. The order of the rows is the
        // order in the block, so a new array has to be added at its own place.
        struct array_row {
            const char* name;
            const void* data;
            size_t count, expected, bytes;
        } const rows[] = {
            {"positions", d.positions.data(), d.positions.size(), 12, 4},
            {"normals", d.normals.data(), d.normals.size(), 12, 4},
            {"uvs", d.uvs.data(), d.uvs.size(), 16, 4},
            {"tangents", d.tangents.data(), d.tangents.size(), 12, 4},
            {"binormals", d.binormals.data(), d.binormals.size(), 12, 4},
            {"bone_indices", d.bone_indices.data(), d.bone_indices.size(), 16, 4},
            {"bone_weights", d.bone_weights.data(), d.bone_weights.size(), 16, 4},
            {"bone_counts", d.bone_counts.data(), d.bone_counts.size(), 4, 4},
            {"bone_locations", d.bone_locations.data(), d.bone_locations.size(), 4, 4},
            {"indices", d.indices.data(), d.indices.size(), 6, 4},
            {"bone_matrices", d.bone_matrices.data(), d.bone_matrices.size(), 48, 4},
            {"bone_nodes", d.bone_nodes.data(), d.bone_nodes.size(), 3, 4},
        };
        // Each array follows the one before it in the block.
        size_t offset = 0;
        for (const array_row& r : rows) {
            EXPECT_EQ(r.count, r.expected) << r.name;
            EXPECT_EQ(static_cast<const UINT8*>(r.data), at + offset) << r.name;
            offset += r.expected * r.bytes;
        }
        // Nothing lies between or behind the arrays: 161 elements of 4 bytes make 644.
        EXPECT_EQ(d.block_bytes, offset);
        EXPECT_EQ(d.vertex_count, 4u);
        EXPECT_EQ(d.influence_count, 16u);
        EXPECT_TRUE(d.has_skin);
        // Without a skin or a tangent frame those take no room.
        fbx_mesh_layout plain = layout;
        // The influence and bone counts stay at 16 and 3 in this layout; with the skin flag off
        // they must not take any room.
        plain.skin = plain.tangents = false;
        ASSERT_TRUE(fbx_alloc_mesh(d, plain));
        EXPECT_EQ(memblock_nb, blocks + 1) << "the block before is freed";
        EXPECT_TRUE(d.tangents.empty());
        EXPECT_TRUE(d.bone_indices.empty());
        // Only positions, normals and UVs are left in front of the indices, 12 + 12 + 16 elements,
        // so the indices start at byte 160.
        EXPECT_EQ(static_cast<const UINT8*>(static_cast<const void*>(d.indices.data())),
                  static_cast<const UINT8*>(d.block) + 4 * (12 + 12 + 16));
        // Moved, the block goes with the arrays.
        fbx_mesh_data moved = std::move(d);
        // The source has to lose its block pointer, otherwise both objects would free the same
        // block.
        EXPECT_EQ(d.block, nullptr);
        EXPECT_TRUE(d.positions.empty());
        EXPECT_EQ(moved.positions.size(), 12u);
        EXPECT_EQ(memblock_nb, blocks + 1);
        // Released with its tag.
        verbose_memory = true;
        verbose_memory_size_min = 0;
        print_probe probe;
        fbx_release_mesh(moved);
        verbose_memory = kept_verbose;
        verbose_memory_size_min = kept_min;
        EXPECT_EQ(probe.count("fbx_release_mesh :"), 1);
        // The block is gone at the release itself, before either object is destroyed. The check
        // after the scope then shows that the destructors free nothing a second time.
        EXPECT_EQ(memblock_nb, blocks);
        EXPECT_TRUE(moved.positions.empty());
        EXPECT_EQ(moved.vertex_count, 0u);
    }
    EXPECT_EQ(memblock_nb, blocks);
}

// The axis conversion: its two modes say the root's rotation order before
// and after; another mode, or another target system, is refused with a line
// and leaves the root as the file has it.
TEST(FbxTables, AxisConversionModesAndTargets)
{
    const auto s = walk_scene();
    fbx_import_result r;
    r.status = 0;
    r.sdk_scene = s.get();
    r.stats = fbx_read_scene_stats(s.get());
    struct row {
        UINT32 mode;
        INT32 target;
        const char* line;
    };
    // The first two rows are accepted and name the rotation order; the third has a bad mode with a
    // good target, the fourth a good mode with a bad target, so each refusal is seen alone.
    const row rows[] = {
        {1, 2, "rotation order went from 0 to 0."},
        {2, 0, "rotation order went from 0 to 0."},
        {3, 2, "fbx_get_scene_data() we don't deal with fbx_target_coord_system_convert_mode 3"},
        {2, 5, "fbx_get_scene_data() we don't deal with target_coord_system 5"},
    };
    for (const row& c : rows) {
        fbx_load_options o;
        o.convert_units = 0;
        o.convert_axes = c.mode;
        o.target_axes = c.target;
        // A new probe for each row keeps the lines of one conversion out of the counts of the
        // next.
        print_probe probe;
        const fbx_scene_data d = fbx_get_scene_data(r, o);
        EXPECT_EQ(probe.count(c.line), 1) << c.mode << " " << c.target;
        EXPECT_EQ(probe.count("rotation order went"), c.mode <= 2 && c.target <= 2 ? 1 : 0) << c.mode;
        // A refused conversion does not stop the loading: all five nodes are still there.
        EXPECT_EQ(d.node_count(), 5);
    }
    // No conversion asked: nothing said.
    fbx_load_options none;
    none.convert_units = 0;
    none.convert_axes = 0;
    print_probe probe;
    (void)fbx_get_scene_data(r, none);
    EXPECT_EQ(probe.count("rotation order"), 0);
    EXPECT_EQ(probe.count("we don't deal"), 0);
}

// The graph's two evaluators: the tracks as the module sets them (keys held
// without interpolation, geometric offsets on request), or the file's own
// curves (always interpolated, pivots in, geometric offsets out).
TEST(FbxTables, TheGraphsEvaluatorFollowsTheSceneFlag)
{
    const auto s = walk_scene();
    c_fbx_scene scene;
    // At a step of 0.5 node A's track has keys at 0 and 0.5 s, of 0 and 45 degrees. At 0.25 s,
    // holding gives 0 and interpolating 22.5, so the two ways can be told apart.
    scene.data = tables_of(s.get(), 0.5f);
    ASSERT_EQ(scene.data.node_count(), 5);
    const FLOAT32 offset[3] = {1, 2, 3};
    for (INT32 k = 0; k < 3; k++)
        scene.data.nodes[1].geometric_translation[k] = offset[k];
    // The graph keeps a pointer to the scene, so the flags changed in the loop below count at the
    // next evaluation. The matrices are sized here, 16 floats for each of the five nodes.
    c_fbx_graph graph(&scene);
    graph.matrices.assign(16 * 5, 0);
    const FLOAT32 zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    struct row {
        bool native, geometric, interpolate;
        FLOAT32 angle;       // degrees about y expected for node A at 0.25 s
        bool with_offset;    // the geometric offset applied
    };
    // The two native rows ask for the geometric offset and for interpolation in turn, and expect
    // the same matrix: the file's curve at 0.25 s, a quarter of 90 degrees, with neither flag
    // having a say.
    const row rows[] = {
        {false, false, false, 0, false},
        {false, true, false, 0, true},
        {false, false, true, 22.5f, false},
        {true, true, false, 22.5f, false},
        {true, false, true, 22.5f, false},
    };
    for (const row& c : rows) {
        scene.native_transforms = c.native;
        scene.geometric_transform = c.geometric;
        graph.evaluate(0.25f, 0, c.interpolate);
        FLOAT32 want[16];
        const FLOAT32 r[3] = {0, c.angle, 0};
        matrix_from_trs_deg(want, zero, r, one);
        if (c.with_offset) {
            FLOAT32 g[16];
            matrix_from_trs_deg(g, offset, zero, one);
            // The result goes to want, which is also an input, so the multiply has to allow that
            // overlap.
            fbx_matrix_multiply(want, g, want);
        }
        // Node A's matrix starts at 16. The root does not move, so A's global matrix equals its
        // local one.
        for (INT32 i = 0; i < 16; i++)
            EXPECT_NEAR(graph.matrices[16 + i], want[i], 1e-4f)
                << "native " << c.native << " geometric " << c.geometric << " element " << i;
    }
    // A stack the scene does not have: the static transforms.
    scene.native_transforms = true;
    // The test of i % 5 picks elements 0, 5, 10 and 15, the diagonal, so an identity is expected.
    // Node A still holds its geometric offset, which the native evaluator leaves out.
    graph.evaluate(0.25f, 3, true);
    for (INT32 i = 0; i < 16; i++)
        EXPECT_NEAR(graph.matrices[16 + i], (i % 5 == 0) ? 1.f : 0.f, 1e-6f) << i;
}

// The evaluation steps are profiling ranges, each closed before the next
// opens, and the tracks visited go with them as a mark.
TEST(FbxTables, EvaluationStepsAreProfilingRanges)
{
    const auto s = walk_scene();
    c_fbx_scene scene;
    scene.data = tables_of(s.get(), 0.5f);
    c_fbx_graph graph(&scene);
    graph.matrices.assign(16 * 5, 0);
    // The fakes are bound before the profiler is switched on, so that no range can reach an entry
    // point that is not set.
    capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
    nsight_active = true;
    spy::update_switches();
    struct row {
        bool native;
        std::vector<std::string> ranges;  // the outer ranges, in order
    };
    const row rows[] = {
        {false, {"fbx_apply_scene_animations", "fbx_combine_node_transforms", "fbx_apply_geometric_transform"}},
        {true, {"fbx_native_get_nodes_global_transforms"}},
    };
    for (const row& r : rows) {
        scene.native_transforms = r.native;
        scene.geometric_transform = true;
        // Cleared for each row, so the calls of one evaluator do not count for the next.
        fake_calls.clear();
        capture([&] { graph.evaluate(0.25f, 0, false); });
        std::vector<std::string> opened, marks;
        INT32 depth = 0;
        // Replays the recorded calls: a push raises the depth and a pop lowers it, and a name is
        // kept only when it opens at depth 0. Had one step opened inside another, its name would
        // be missing from the list. A depth of 0 at the end means that pushes and pops balance.
        for (const fake_call& call : fake_calls) {
            if (call.kind == 'P') {
                if (depth == 0)
                    opened.push_back(call.message);
                depth++;
            } else if (call.kind == 'p') {
                depth--;
            } else if (call.kind == 'M') {
                marks.push_back(call.message);
            }
        }
        EXPECT_EQ(depth, 0) << r.native;
        EXPECT_EQ(opened, r.ranges) << r.native;
        // Node A's one track is the only one visited.
        EXPECT_EQ(marks, std::vector<std::string>{"1"}) << r.native;
    }
    // The profiler state is global: it is switched off, the fakes are unbound and the switches are
    // worked out again, so that later tests do not record into fake_calls.
    nsight_active = false;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
}
