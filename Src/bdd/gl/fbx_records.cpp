// Lookups on the flattened FBX tables (fbx_records.h) and their release.
// View thread.
#include "bdd/gl/fbx_records.h"

#include <cmath>

#include "bdd/simulation/meca.h"

namespace qvk {

// Answers questions about the flattened scene by plain index arithmetic and linear scans over its
// tables, and empties those tables. Nothing is cached and the lookups change nothing, so the
// pointers they return lead into the tables and last only until the scene is released or its
// tables grow.
void fbx_release_scene(fbx_scene_data& data)
{
    data = fbx_scene_data{};
}

INT32 fbx_find_node_of_mesh(const fbx_scene_data& data, INT32 mesh)
{
    // The node records are tried first; if a node holds meshes 2 and 3 its record names 2, and
    // mesh 3 is found through mesh_nodes.
    for (INT32 i = 0; i < data.node_count(); i++)
        if (data.nodes[i].mesh == mesh)
            return i;
    // A node holding several meshes names its first only.
    if (mesh >= 0 && mesh < static_cast<INT32>(data.mesh_nodes.size()))
        return data.mesh_nodes[mesh];
    return -1;
}

INT32 fbx_get_node_material_index(const fbx_scene_data& data, INT32 node)
{
    if (node < 0 || node >= data.node_count())
        return -1;
    const fbx_node_record& n = data.nodes[node];
    // The count decides: a node with no materials gives -1 whatever its material field holds.
    return n.material_count != 0 ? n.material : -1;
}

const fbx_material_record* fbx_get_node_material(const fbx_scene_data& data, INT32 node)
{
    const INT32 m = fbx_get_node_material_index(data, node);
    if (m < 0 || m >= static_cast<INT32>(data.materials.size()))
        return nullptr;
    return &data.materials[m];
}

C_PCHAR fbx_get_material_name(const fbx_scene_data& data, INT32 material)
{
    if (material < 0 || static_cast<size_t>(material) >= data.material_names.size())
        return "";
    return data.material_names[static_cast<size_t>(material)].c_str();
}

C_PCHAR fbx_get_node_name(const fbx_scene_data& data, INT32 node)
{
    if (node < 0 || static_cast<size_t>(node) >= data.node_names.size())
        return "";
    return data.node_names[static_cast<size_t>(node)].c_str();
}

bool fbx_is_skeleton_root(const fbx_scene_data& data, INT32 node)
{
    if (node < 0 || node >= data.node_count())
        return false;
    const fbx_node_record& n = data.nodes[node];
    if (!n.is_skeleton)
        return false;
    // A skeleton node is a root when its parent is absent or not a skeleton, so one scene can have
    // several roots.
    return n.parent < 0 || n.parent >= data.node_count() || !data.nodes[n.parent].is_skeleton;
}

const fbx_node_tracks* fbx_get_stack_node_tracks(const fbx_scene_data& data, INT32 stack)
{
    if (stack < 0 || stack >= data.stack_count())
        return nullptr;
    // Each stack owns a run of one entry per node: with 10 nodes stack 2 starts at entry 20 and
    // needs 30 entries in all. The caller indexes the result by node.
    const size_t first = static_cast<size_t>(stack) * data.nodes.size();
    if (first + data.nodes.size() > data.node_tracks.size())
        return nullptr;
    return data.node_tracks.data() + first;
}

INT32 fbx_find_blend_shape_track(const fbx_scene_data& data, INT32 stack, INT32 mesh, INT32 deformer,
                                 INT32 channel)
{
    for (const fbx_blend_track& b : data.blend_shape_tracks)
        if (b.stack == stack && b.mesh == mesh && b.deformer == deformer && b.channel == channel)
            return b.track;
    return -1;
}

bool fbx_stack_time(const fbx_scene_data& data, INT32 stack, FLOAT32 time, INT32 mode, FLOAT32* out)
{
    if (stack < 0 || stack >= data.stack_count() || out == nullptr)
        return false;
    const fbx_stack_info& s = data.stats.stacks[stack];
    if (mode == 0) {
        *out = time <= s.time_begin ? s.time_begin : (time > s.time_end ? s.time_end : time);
        return true;
    }
    if (mode == 1) {
        *out = wrap_in_range(time, s.time_begin, s.time_end);
        return true;
    }
    return false;
}

INT32 fbx_stack_sample_count(const fbx_stack_info& stack, FLOAT32 step)
{
    // Written as negated comparisons so that a NaN also gives 0; a stack still at its default
    // times, with begin above end, gives 0 too.
    if (!(step > 0) || !(stack.time_end > stack.time_begin))
        return 0;
    // A range of 1 second at a step of 0.25 gives 4 samples, and 1.1 seconds gives 4.4, rounded up
    // to 5.
    const FLOAT32 n = (stack.time_end - stack.time_begin) / step;
    return static_cast<INT32>(std::ceil(n));
}

INT32 fbx_count_keyframe_records(const fbx_scene_stats& stats, const fbx_load_options& options)
{
    if (!options.sample_animation)
        return stats.keyframe_count;
    INT32 total = 0;
    for (const fbx_stack_info& s : stats.stacks)
        total += fbx_stack_sample_count(s, options.frame_step) * s.track_count;
    return total;
}

C_PCHAR fbx_axis_name(INT32 axis, INT32 sign)
{
    static const char* const names[3][2] = {{"-x", "+x"}, {"-y", "+y"}, {"-z", "+z"}};
    if (axis < 0 || axis > 2)
        return "";
    // Any sign other than 1 reads as minus.
    return names[axis][sign == 1 ? 1 : 0];
}

}  // namespace qvk
