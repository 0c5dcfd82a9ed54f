#pragma once
// Node matrices of an FBX scene from its tables: a track's value at a time,
// every node's local matrix from the tracks of one stack, the chaining into
// global matrices, the geometric offsets, the motion path of one node, and
// a matrix's rotation as angles. Column-major 4x4 floats. Pure functions on
// the tables; view thread (the tables are the scene's).
#include "bdd/gl/fbx_records.h"

namespace qvk {

// The value of a track at time t (seconds); with interpolation, linear
// between the two keys around t. Before the first key the first value, at
// or after the last the last value.
FLOAT32 fbx_evaluate_track(const fbx_scene_data& data, const fbx_track& track, FLOAT32 t, bool interpolate);
// The local matrix of every node at t from stack s (a bad stack: the static
// local transforms); `out` holds node count matrices.
void fbx_apply_scene_animations(const fbx_scene_data& data, FLOAT32 t, INT32 stack, FLOAT32* out,
                                bool interpolate);
// Local to global in place: parent x own, in node order.
void fbx_combine_node_transforms(const fbx_scene_data& data, FLOAT32* matrices);
// Each matrix times its node's geometric matrix, in place.
void fbx_apply_geometric_transform(const fbx_scene_data& data, FLOAT32* matrices);
// Node i's default global matrix (the static transforms chained); false and
// "%s() node index too big" for a bad node.
bool fbx_native_get_node_global_transform(const fbx_scene_data& data, INT32 node, FLOAT32 out[16]);
// Every node's global matrix at time t of a stack as the file's own curves
// give it: keys interpolated whatever the module's setting, pivots taken
// into account, the geometric offsets left out. A stack the scene does not
// have gives the static transforms.
void fbx_native_get_nodes_global_transforms(const fbx_scene_data& data, INT32 stack, FLOAT32 t, FLOAT32* out);
// Node i's global matrix at every frame step of the first stack; `count`
// gets the number of matrices (truncated duration / step); empty when the
// node or the stack is missing or the stack is shorter than a step.
std::vector<FLOAT32> fbx_get_node_keyframe_transform(const fbx_scene_data& data, INT32 node, FLOAT32 step,
                                                     INT32* count);
// a x b, column-major, into out (which may be a or b).
void fbx_matrix_multiply(const FLOAT32 a[16], const FLOAT32 b[16], FLOAT32 out[16]);
// A node's local matrix from its translation, rotation (degrees) and
// scaling with its pivots: T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 *
// Soff * Sp * S * Sp^-1; T * R * S for a node without them.
void fbx_node_local_matrix(const fbx_node_record& n, const FLOAT32 t[3], const FLOAT32 r[3], const FLOAT32 s[3],
                           FLOAT32 out[16]);
// The rotation of a matrix as (pitch, yaw, roll) in turns, through its
// orthonormalised axes and their quaternion.
void fbx_matrix_rotation_turns(const FLOAT32 m[16], FLOAT32 out[3]);
// Degrees about x, y, z such that Ry * Rx * Rz equals the 3x3 rotation r
// (row-major r[row][col]).
void fbx_euler_yxz_degrees(const double r[3][3], FLOAT32 out[3]);

}  // namespace qvk
