#pragma once
// The three-component trax types that read the rest of the system (data
// grids, curve editors, free values, motion capture, images, video, 3D
// objects, the multiple node, points modules, the object in focus), and the
// sources they read, which the subsystems owning them set at start.
// View thread only.
#include <functional>

#include "base/types.h"

class c_obj_ui;
class c_obj_value;
class c_trax;

// The free values of the current layers group (kind 0), of the current
// module (1) and of the module list (2); null when there is none. Set by
// the tree's plug (null before it: no values).
extern c_obj_value* (*trax_values_of)(INT32 kind);
// Sets the break flag of the layers group being drawn (its one-frame skip);
// set by the tree's start, nothing while null.
extern void (*trax_layers_break)();

// Operations of other subsystems the three-component types read, each set
// at start by the subsystem that owns the source; while one is null its
// source is absent and the types reading it give (0, 0, 0). Each gives false
// (and leaves out alone) when its source has nothing at that address.
struct trax_point_sources {
    // Data grid g (0 .. 7): the number held by cell (row, col); false for a
    // text or missing cell.
    bool (*grid_get_number)(INT32 grid, INT32 row, INT32 col, double* out) = nullptr;
    // Stores a number into cell (row, col) of grid g, creating the row.
    void (*grid_set_number)(INT32 grid, INT32 row, INT32 col, double value) = nullptr;
    // Curve editor number n: columns 0, 1, 2 of control key k at the
    // editor's current position, or at a phase.
    bool (*curve_key_value)(INT32 editor, INT32 key, FLOAT32 out[3]) = nullptr;
    bool (*curve_key_value_at)(INT32 editor, INT32 key, double phase, FLOAT32 out[3]) = nullptr;
    // Motion-capture module on channel c: the position of element e at a
    // normalised time; a point carried into world space along element e;
    // the second-channel value of element e at a normalised time.
    bool (*mocap_point_s)(INT32 channel, INT32 element, double s, FLOAT32 out[3]) = nullptr;
    bool (*mocap_to_world)(INT32 channel, INT32 element, const FLOAT32 in[3], FLOAT32 out[3]) = nullptr;
    bool (*mocap_value2_s)(INT32 channel, INT32 element, double s, FLOAT32 out[3]) = nullptr;
    // Node n (1-based) of a module with loaded data at the current frame:
    // what 0 its position, 1 to 3 its x, y, z axis (modules with axes),
    // 4 its scale.
    bool (*mocap_node)(INT32 channel, INT32 node, INT32 what, FLOAT32 out[3]) = nullptr;
    // The value of element e at the sequence's current time; writes a point
    // into element e at the current frame.
    bool (*mocap_point_cur)(INT32 channel, INT32 element, FLOAT32 out[3]) = nullptr;
    void (*mocap_set_point)(INT32 channel, INT32 element, const FLOAT32 in[3]) = nullptr;
    // The nearest pixel's colour at (u, v), wrapped or clamped: image i of
    // the 2D image bank (-1 its current image), found, loaded and marked as
    // used by the bank; image number i of the current video texture.
    bool (*image_color)(INT32 index, FLOAT32 u, FLOAT32 v, bool clamp, FLOAT32 out[3]) = nullptr;
    bool (*video_color)(INT32 image, FLOAT32 u, FLOAT32 v, bool clamp, FLOAT32 out[3]) = nullptr;
    // 3D-object module number n, member m (1-based, limited to its members):
    // what 0 its centre, 1 its barycentre, 2 its half-size, 3 its offset,
    // 4 its scale.
    bool (*tri_member)(INT32 module, INT32 member, INT32 what, FLOAT32 out[3]) = nullptr;
    // The current multiple node's position (what 0) or size (what 1).
    bool (*multiple_point)(INT32 what, FLOAT32 out[3]) = nullptr;
    // The position of dot slot s of the current points module, averaged or raw.
    bool (*dot_pos)(INT32 slot, bool averaged, FLOAT32 out[3]) = nullptr;
    // The segment-intersection operation of a module from a to b.
    bool (*intersect)(c_obj_ui* module, const FLOAT32 a[3], const FLOAT32 b[3], FLOAT32 out[3]) = nullptr;
};
extern trax_point_sources g_trax_point_sources;

// The raw point of the types that read the system (193 to 209, 212 to 227,
// 229) into v (left at (0, 0, 0) when the source is absent); any other type
// prints "This trax type unimplemented : %s" as the trax's error line.
// `phase` advances the trax's phase (true: input-or-time) and gives it.
void trax_point_of_type(c_trax& trax, FLOAT32 v[3], const std::function<double(bool)>& phase);
// After the flux filter: 3D_CONTROL_SET stores the final point into its
// data grid; other types do nothing.
void trax_point_store(c_trax& trax, const FLOAT32 point[3]);
