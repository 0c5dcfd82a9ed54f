// The CPU side of one FBX mesh (fbx_mesh_data.h): triangulation, skin
// gathering and layout, blend-shape layout and weights, checks. Pure
// functions; view thread.
#include "bdd/gl/fbx_mesh_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/mem.h"
#include "base/spy.h"

namespace qvk {

namespace {

// The views of a block laid out for the layout, from `at` on; the bytes
// they take.
UINT64 place_arrays(fbx_mesh_data& d, const fbx_mesh_layout& l, UINT8* at)
{
    // The same walk serves two purposes: with a null `at` it only measures and leaves each view
    // empty, with a real block it sets the pointers. Sizes and offsets come from one list, so they
    // can't drift apart.
    UINT64 used = 0;
    auto place = [&](auto& view, UINT64 count) {
        using T = std::remove_reference_t<decltype(*view.ptr)>;
        // Each element type here takes 4 bytes, so the arrays can follow one another without
        // padding. A wider element type would need its offset aligned first.
        view.ptr = count != 0 && at != nullptr ? reinterpret_cast<T*>(at + used) : nullptr;
        view.count = at != nullptr ? static_cast<size_t>(count) : 0;
        // For 4 vertices with normals and one uv set, positions take bytes 0 to 47, normals start
        // at 48, uvs at 96, and the total is 128.
        used += count * sizeof(T);
    };
    const UINT64 v = l.vertex_count;
    place(d.positions, 3 * v);
    place(d.normals, l.normals ? 3 * v : 0);
    place(d.uvs, 2 * v * l.uv_count);
    place(d.tangents, l.tangents ? 3 * v : 0);
    place(d.binormals, l.tangents ? 3 * v : 0);
    place(d.bone_indices, l.skin ? l.influence_count : 0);
    place(d.bone_weights, l.skin ? l.influence_count : 0);
    place(d.bone_counts, l.skin ? v : 0);
    place(d.bone_locations, l.skin ? v : 0);
    place(d.indices, l.index_count);
    place(d.bone_matrices, l.skin ? 16 * (UINT64)l.bone_count : 0);
    place(d.bone_nodes, l.skin ? l.bone_count : 0);
    return used;
}

}  // namespace

fbx_mesh_data::~fbx_mesh_data()
{
    fbx_release_mesh(*this);
}

// The member defaults have already set block to null, so the release inside the assignment finds
// nothing to free.
fbx_mesh_data::fbx_mesh_data(fbx_mesh_data&& other) noexcept
{
    *this = std::move(other);
}

fbx_mesh_data& fbx_mesh_data::operator=(fbx_mesh_data&& other) noexcept
{
    // Without this test a self-move would free the block it is about to keep.
    if (this == &other)
        return *this;
    fbx_release_mesh(*this);
    mode = other.mode;
    vertex_count = other.vertex_count;
    index_count = other.index_count;
    influence_count = other.influence_count;
    uv_count = other.uv_count;
    bone_count = other.bone_count;
    has_normals = other.has_normals;
    has_tangents = other.has_tangents;
    has_skin = other.has_skin;
    // The views are plain pointers into the block. The block changes owner but not address, so
    // copying them is enough.
    positions = other.positions;
    normals = other.normals;
    uvs = other.uvs;
    tangents = other.tangents;
    binormals = other.binormals;
    bone_indices = other.bone_indices;
    bone_weights = other.bone_weights;
    bone_counts = other.bone_counts;
    bone_locations = other.bone_locations;
    indices = other.indices;
    bone_matrices = other.bone_matrices;
    bone_nodes = other.bone_nodes;
    // Taking the pointer out of the other mesh has to come before its release below, which would
    // otherwise free the block this mesh now owns.
    block = std::exchange(other.block, nullptr);
    block_bytes = std::exchange(other.block_bytes, 0);
    blend = std::move(other.blend);
    std::memcpy(box_min, other.box_min, sizeof box_min);
    std::memcpy(box_max, other.box_max, sizeof box_max);
    // The other keeps no view into the block it gave.
    fbx_release_mesh(other);
    return *this;
}

bool fbx_alloc_mesh(fbx_mesh_data& data, const fbx_mesh_layout& layout)
{
    fbx_release_mesh(data);
    // The measuring pass also empties the views, so a failed allocation leaves a mesh with zero
    // counts and no dangling pointers.
    const UINT64 bytes = place_arrays(data, layout, nullptr);
    // A layout that needs no bytes succeeds with a null block.
    if (bytes != 0) {
        data.block = mem::malloc(bytes, "MALLOC");
        if (data.block == nullptr)
            return false;
        // fbx_copy_skin_to_vertices relies on these zeros: a vertex it skips keeps a bone count of
        // 0.
        std::memset(data.block, 0, static_cast<size_t>(bytes));
        data.block_bytes = bytes;
        place_arrays(data, layout, static_cast<UINT8*>(data.block));
    }
    data.vertex_count = layout.vertex_count;
    data.index_count = layout.index_count;
    data.uv_count = layout.uv_count;
    // Influence and bone counts given without the skin flag are dropped, as place_arrays gives
    // them no room either.
    data.influence_count = layout.skin ? layout.influence_count : 0;
    data.bone_count = layout.skin ? layout.bone_count : 0;
    data.has_normals = layout.normals;
    data.has_tangents = layout.tangents;
    data.has_skin = layout.skin;
    return true;
}

void fbx_release_mesh(fbx_mesh_data& data)
{
    // The null test and the reset below make a repeated release harmless, which the moves and the
    // destructor rely on.
    if (data.block != nullptr)
        mem::free(data.block, "fbx_release_mesh");
    data.block = nullptr;
    data.block_bytes = 0;
    // A default layout with no base address empties every view. The mode and the box keep their
    // values.
    place_arrays(data, fbx_mesh_layout{}, nullptr);
    data.vertex_count = data.index_count = data.influence_count = data.uv_count = data.bone_count = 0;
    data.has_normals = data.has_tangents = data.has_skin = false;
    data.blend = fbx_blend_shape_data{};
}

// A polygon of s corners gives s - 2 triangles: sizes 3, 4 and 2 give 3 + 6 + 0 = 9 indices. The
// test for 3 also keeps the unsigned s - 2 from wrapping.
UINT32 fbx_count_triangle_indices(const std::vector<UINT32>& sizes)
{
    UINT32 n = 0;
    for (UINT32 s : sizes)
        if (s >= 3)
            n += 3 * (s - 2);
    return n;
}

void fbx_fan_triangulate(const std::vector<UINT32>& sizes, const std::vector<UINT32>& corners, bool flip,
                         std::vector<UINT32>& out)
{
    out.clear();
    out.reserve(fbx_count_triangle_indices(sizes));
    size_t at = 0;
    for (UINT32 s : sizes) {
        // When the corners run out, this polygon and all later ones are dropped whole, so the
        // output can be shorter than fbx_count_triangle_indices says.
        if (at + s > corners.size())
            break;
        const UINT32* c = corners.data() + at;
        // A quad a, b, c, d gives (a, b, c), (a, c, d), or flipped (a, c, b), (a, d, c). Sizes
        // below 3 skip the loop, yet their corners are still stepped over so that later polygons
        // stay aligned.
        for (UINT32 j = 2; j < s; j++) {
            out.push_back(c[0]);
            out.push_back(flip ? c[j] : c[j - 1]);
            out.push_back(flip ? c[j - 1] : c[j]);
        }
        at += s;
    }
}

// Works in two passes over the clusters: the first counts influences per control point, which
// fixes the stride, and the second fills arrays of that stride. Lost share is measured next, and
// normalising comes last.
fbx_skin_result fbx_read_skin(const std::vector<fbx_cluster>& clusters, INT32 control_points, INT32 mode)
{
    fbx_skin_result r;
    const size_t n = control_points > 0 ? static_cast<size_t>(control_points) : 0;
    r.begin.assign(n, 0);
    r.count.assign(n, 0);
    std::vector<FLOAT32> weight_sum(n, 0);
    // Statistics.
    for (const fbx_cluster& c : clusters) {
        r.bone_count++;
        // Points out of range are counted here but not in `count`, so this total is never below
        // the sum of the per-point counts that `begin` is built from.
        r.total_influences += static_cast<INT32>(c.points.size());
        for (size_t k = 0; k < c.points.size(); k++) {
            const INT32 p = c.points[k];
            if (p < 0 || static_cast<size_t>(p) >= n)
                continue;
            r.count[p]++;
            // A point with no matching weight still counts as an influence, of weight 0.
            weight_sum[p] += k < c.weights.size() ? c.weights[k] : 0;
            if (r.count[p] > r.largest_influence_count)
                r.largest_influence_count = r.count[p];
        }
    }
    // Modes 2 and 3 take the largest count as stride, at least 1, so nothing is cut off; the
    // others use four slots.
    r.bones_per_vertex = (mode == 2 || mode == 3) ? (r.largest_influence_count > 0 ? r.largest_influence_count : 1) : 4;
    INT32 sum = 0;
    for (size_t p = 0; p < n; p++) {
        // A running sum: counts 2, 0, 3 give begins 0, 2, 2.
        r.begin[p] = sum;
        sum += r.count[p];
    }
    // Arrays.
    const size_t bpv = static_cast<size_t>(r.bones_per_vertex);
    r.kept_count.assign(n, 0);
    r.indices.assign(n * bpv, 0);
    r.weights.assign(n * bpv, 0);
    r.bone_nodes.clear();
    r.bone_matrices.clear();
    INT32 bone = 0;
    for (const fbx_cluster& c : clusters) {
        // Nodes, matrices and the bone number advance together, and only for clusters with points,
        // so a stored bone index is also the position in bone_nodes and bone_matrices.
        if (c.points.empty())
            continue;
        r.bone_nodes.push_back(c.node);
        r.bone_matrices.insert(r.bone_matrices.end(), c.offset, c.offset + 16);
        for (size_t k = 0; k < c.points.size(); k++) {
            const INT32 p = c.points[k];
            if (p < 0 || static_cast<size_t>(p) >= n)
                continue;
            const FLOAT32 w = k < c.weights.size() ? c.weights[k] : 0;
            INT32& kept = r.kept_count[p];
            INT32* idx = r.indices.data() + p * bpv;
            FLOAT32* wt = r.weights.data() + p * bpv;
            // In modes 2 and 3 this always holds, since the stride is the largest count.
            if (kept < static_cast<INT32>(bpv)) {
                idx[kept] = bone;
                wt[kept] = w;
                kept++;
            } else if (mode == 0 || mode == 1) {
                // All four slots are full, so the newcomer competes with the smallest. With 0.4,
                // 0.3, 0.2, 0.1 kept, 0.25 replaces 0.1, and a following 0.15 is dropped because
                // the smallest is now 0.2. On a tie the earlier influence stays.
                INT32 smallest = 0;
                for (INT32 s = 1; s < 4; s++)
                    if (wt[s] < wt[smallest])
                        smallest = s;
                if (w > wt[smallest]) {
                    idx[smallest] = bone;
                    wt[smallest] = w;
                }
            }
        }
        bone++;
    }
    // Replaces the first pass's count, which included empty clusters.
    r.bone_count = bone;
    // Lost share.
    for (size_t p = 0; p < n; p++) {
        // Skips points without positive weight, which would divide by zero; written negated, it
        // skips NaN as well.
        if (!(weight_sum[p] > 0))
            continue;
        FLOAT32 kept = 0;
        for (size_t s = 0; s < bpv; s++)
            kept += r.weights[p * bpv + s];
        // Weights 0.4, 0.3, 0.2, 0.1, 0.25 sum to 1.25 and 1.15 is kept, so 8 percent is lost.
        // This must run before normalising, which changes the kept sum.
        const FLOAT32 lost = 100.0f - 100.0f * kept / weight_sum[p];
        if (lost > r.lost_influence)
            r.lost_influence = lost;
    }
    if (mode == 1)
        for (size_t p = 0; p < n; p++) {
            FLOAT32* wt = r.weights.data() + p * bpv;
            // Mode 1 has a stride of 4, so the fixed slots exist and unused ones are 0. Two
            // weights of 0.5 have length 0.707 and become 0.707 each; the squares then sum to 1,
            // not the weights.
            const FLOAT32 l = std::sqrt(wt[0] * wt[0] + wt[1] * wt[1] + wt[2] * wt[2] + wt[3] * wt[3]);
            if (l > 0)
                for (INT32 s = 0; s < 4; s++)
                    wt[s] /= l;
        }
    return r;
}

UINT32 fbx_skin_influence_count(const fbx_skin_result& skin, INT32 mode, UINT32 vertex_count)
{
    // Mode 3 stores each control point's run once, however many vertices share it, so the vertex
    // count plays no part.
    if (mode == 3)
        return static_cast<UINT32>(std::max(skin.total_influences, 0));
    return static_cast<UINT32>(std::max(skin.bones_per_vertex, 0)) * vertex_count;
}

void fbx_copy_skin_to_vertices(fbx_mesh_data& data, INT32 mode, const fbx_skin_result& skin,
                               const std::vector<INT32>& map)
{
    const UINT32 v_nb = std::min(data.vertex_count, static_cast<UINT32>(data.bone_counts.size()));
    const size_t bpv = static_cast<size_t>(skin.bones_per_vertex);
    const size_t cp_nb = skin.kept_count.size();
    const size_t entries = std::min(data.bone_indices.size(), data.bone_weights.size());
    // A vertex beyond the end of a non-empty map gets -1, which both loops below skip.
    auto cp_of = [&](UINT32 v) -> INT32 { return map.empty() ? static_cast<INT32>(v) : v < map.size() ? map[v] : -1; };
    if (mode == 3) {
        // Reads at the fixed stride and writes packed. With counts 2, 0, 3 the stride is 3, and
        // control point 2 moves from entries 6 to 8 into entries 2 to 4.
        for (size_t p = 0; p < cp_nb; p++)
            for (INT32 k = 0; k < skin.kept_count[p]; k++) {
                const size_t at = static_cast<size_t>(skin.begin[p] + k);
                if (at < entries) {
                    data.bone_indices[at] = skin.indices[p * bpv + k];
                    data.bone_weights[at] = skin.weights[p * bpv + k];
                }
            }
        // Vertices split from one control point all point at the same run.
        for (UINT32 v = 0; v < v_nb; v++) {
            const INT32 p = cp_of(v);
            if (p < 0 || static_cast<size_t>(p) >= cp_nb)
                continue;
            data.bone_counts[v] = skin.kept_count[p];
            data.bone_locations[v] = skin.begin[p];
        }
        return;
    }
    for (UINT32 v = 0; v < v_nb; v++) {
        // Set before the control point is checked, so an unmapped vertex still has its own slot
        // range.
        data.bone_locations[v] = static_cast<INT32>(bpv * v);
        const INT32 p = cp_of(v);
        if (p < 0 || static_cast<size_t>(p) >= cp_nb)
            continue;
        data.bone_counts[v] = skin.kept_count[p];
        for (size_t s = 0; s < bpv && bpv * v + s < entries; s++) {
            data.bone_indices[bpv * v + s] = skin.indices[p * bpv + s];
            data.bone_weights[bpv * v + s] = skin.weights[p * bpv + s];
        }
    }
}

void fbx_blend_layout(fbx_blend_shape_data& blend, const std::vector<std::vector<std::vector<FLOAT32>>>& shapes,
                      UINT32 vertex_count, const FLOAT32* positions, const FLOAT32* normals)
{
    blend = fbx_blend_shape_data{};
    blend.deformer_count = static_cast<UINT32>(shapes.size());
    if (shapes.empty())
        return;
    UINT32 targets = 0;
    for (const auto& d : shapes)
        for (const auto& c : d)
            targets += static_cast<UINT32>(c.size());
    // One block for the mesh itself and one per target: 3 targets on 100 vertices give 400 blend
    // vertices.
    blend.blend_vertex_count = (targets + 1) * vertex_count;
    blend.has_normals = normals != nullptr;
    blend.positions.assign(3 * static_cast<size_t>(blend.blend_vertex_count), 0);
    // 12 bytes are the three floats of one vertex. The target blocks stay zero here.
    if (positions && vertex_count)
        std::memcpy(blend.positions.data(), positions, 12 * static_cast<size_t>(vertex_count));
    if (blend.has_normals) {
        blend.normals.assign(3 * static_cast<size_t>(blend.blend_vertex_count), 0);
        if (vertex_count)
            std::memcpy(blend.normals.data(), normals, 12 * static_cast<size_t>(vertex_count));
    }
    INT32 ordinal = 0;
    for (const auto& d : shapes) {
        // The channel table's size before this deformer's channels are added is the index of its
        // first one; the targets below work the same way.
        blend.deformers.push_back({static_cast<INT32>(d.size()), static_cast<INT32>(blend.channels.size())});
        for (const auto& c : d) {
            blend.channels.push_back({static_cast<INT32>(c.size()), static_cast<INT32>(blend.targets.size())});
            for (FLOAT32 full : c) {
                // Counted up before use, because block 0 is the mesh. With 100 vertices the first
                // target starts at blend vertex 100, the second at 200.
                ordinal++;
                blend.targets.push_back({full / 100.0f, static_cast<INT32>(static_cast<UINT32>(ordinal) * vertex_count)});
            }
        }
    }
}

bool fbx_blend_target_of(const fbx_blend_shape_data& blend, INT32 d, INT32 c, FLOAT32 w, fbx_blend_record* out)
{
    if (d < 0 || d >= static_cast<INT32>(blend.deformers.size()))
        return false;
    const fbx_blend_deformer& def = blend.deformers[d];
    if (c < 0 || c >= def.channel_count)
        return false;
    const size_t ci = static_cast<size_t>(def.first_channel + c);
    if (ci >= blend.channels.size())
        return false;
    const fbx_blend_channel& ch = blend.channels[ci];
    const INT32 n = ch.target_count;
    // Guards the raw pointer below: the channel's whole run of targets must lie inside the table.
    if (n <= 0 || static_cast<size_t>(ch.first_target + n) > blend.targets.size())
        return false;
    const fbx_blend_target* t = blend.targets.data() + ch.first_target;
    fbx_blend_record r;
    // Blends from the mesh's own block towards the first target: full weight 0.5 at w 0.25 gives
    // factor 0.5. A single target takes this path for any w, so a weight above its full weight
    // gives a factor above 1.
    if (w <= t[0].full_weight || n == 1) {
        r.from = 0;
        r.to = t[0].first_vertex;
        r.factor = t[0].full_weight != 0 ? w / t[0].full_weight : 0;
    } else if (w >= t[n - 1].full_weight) {
        // At least two targets exist here, since a single one was handled above, so n - 2 is a
        // valid index.
        r.from = t[n - 2].first_vertex;
        r.to = t[n - 1].first_vertex;
        r.factor = w;
    } else {
        INT32 k = -1;
        for (INT32 i = 0; i + 1 < n; i++)
            if (t[i].full_weight < w && w < t[i + 1].full_weight) {
                k = i;
                break;
            }
        if (k < 0)
            return false;
        r.from = t[k].first_vertex;
        r.to = t[k + 1].first_vertex;
        // Position of w between its neighbours: full weights 0.5 and 1 with w 0.75 give 0.5. The
        // strict comparisons above keep the divisor positive.
        r.factor = (w - t[k].full_weight) / (t[k + 1].full_weight - t[k].full_weight);
    }
    // A null `out` only asks whether a record exists.
    if (out)
        *out = r;
    return true;
}

INT32 fbx_set_blend_weights(const fbx_blend_shape_data& blend, INT32 d, const FLOAT32 weights[8],
                            fbx_blend_record records[8])
{
    INT32 count = 0;
    for (INT32 c = 0; c < 8; c++) {
        fbx_blend_record r;
        // Packing loses the channel number: if only channels 0 and 2 give records, they land in
        // slots 0 and 1 and the count is 2.
        if (fbx_blend_target_of(blend, d, c, weights[c], &r))
            records[count++] = r;
    }
    // The slots left over are cleared, so no record from an earlier call remains.
    for (INT32 c = count; c < 8; c++)
        records[c] = fbx_blend_record{};
    return count;
}

fbx_mesh_checks fbx_validate_mesh(const fbx_mesh_data& data)
{
    spy_range_scope range("fbx_validate_mesh", 0xFF404000u);
    fbx_mesh_checks f;
    // One or two trailing indices that form no full triangle are not looked at.
    const size_t n = data.indices.size() / 3;
    for (size_t t = 0; t < n; t++) {
        const UINT32* i = data.indices.data() + 3 * t;
        // Both flags are gathered over all triangles, so there is no early exit here, unlike the
        // bone check, which has a single flag to set.
        if (i[0] == i[1] || i[1] == i[2] || i[0] == i[2])
            f.identical_indices = true;
        if (i[0] >= data.vertex_count || i[1] >= data.vertex_count || i[2] >= data.vertex_count)
            f.index_overload = true;
    }
    // The negative test comes before the unsigned cast. With a bone count of 0, any entry sets the
    // flag, even a zero-filled one.
    if (data.has_skin)
        for (INT32 b : data.bone_indices)
            if (b < 0 || static_cast<UINT32>(b) >= data.bone_count) {
                f.bone_overload = true;
                break;
            }
    return f;
}

}  // namespace qvk
