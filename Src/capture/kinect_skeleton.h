#pragma once
// The Kinect skeletons: the rotation of positions about the x axis, which
// tracked person goes to which motion-capture target, the joints and
// segments each target receives, and the head's place in the colour
// picture. The motion-capture modules sit above capture: they set the write
// hook at start; while it is null no target receives anything. Pure
// functions over caller data but for the hook.
#include <vector>

#include "base/types.h"
#include "platform/nui_api.h"

class c_obj_ui;
class c_kinect_ui;

// Set by the motion-capture modules at start (bdd/object).
struct kinect_mocap_service_rec {
    // Under the target's own lock: its segment table set to the segment_nb
    // pairs of 1-based point numbers when segments is not null, then point
    // j (j = 0 .. point_nb - 1) into element j + 1, wrapped modulo the
    // target's point count. Ignored for an object that is no
    // motion-capture module.
    void (*write)(c_obj_ui* target, const FLOAT32 (*points)[3], INT32 point_nb, const INT32 (*segments)[2],
                  INT32 segment_nb) = nullptr;
};
extern kinect_mocap_service_rec kinect_mocap_service;

// (x, y, z) rotated by `turns` about the x axis through the process-wide
// sine table: (x, c y + s z, c z - s y), x negated when flip_x.
void kinect_rot_x(FLOAT32 turns, bool flip_x, const FLOAT32 in[3], FLOAT32 out[3]);

// One write to a target.
struct kinect_mocap_write {
    c_obj_ui* target = nullptr;
    INT32 slot = -1;              // the skeleton or body slot written
    std::vector<FLOAT32> points;  // 3 floats a joint
    const INT32 (*segments)[2] = nullptr;
    INT32 segment_nb = 0;
};

// The Kinect v2 segment list given to its targets: 24 pairs.
constexpr INT32 K2_SEGMENT_NB = 24;
extern const INT32 k2_segments[K2_SEGMENT_NB][2];

// One write through the hook to a Kinect UI object's target, under the
// targets' lock and only while `ui` still holds w.target in its target
// slots; false (nothing written) otherwise. Any thread (the SDK's event
// thread writes from here while the view thread may end a target).
bool kinect_mocap_send(c_kinect_ui& ui, const kinect_mocap_write& w);
// A motion-capture module that ends calls this first: every live Kinect UI
// object's target slots that hold it are cleared under the targets' lock,
// so no write reaches it afterwards. View thread.
void kinect_mocap_target_gone(c_obj_ui* target);
// A Kinect UI object made or ending (its constructor and destructor).
void kinect_mocap_ui_live(c_kinect_ui* ui, bool live);
// The targets' lock, held by the UI object while it sets its targets.
class kinect_mocap_targets_lock {
public:
    kinect_mocap_targets_lock();
    ~kinect_mocap_targets_lock();
    kinect_mocap_targets_lock(const kinect_mocap_targets_lock&) = delete;
    kinect_mocap_targets_lock& operator=(const kinect_mocap_targets_lock&) = delete;
};

// First generation: the targets of a skeleton frame's tracked people in
// slot order (state 2 and shoulder centre tracked), target 1 first (target
// 2 when 1 is null), then target 2; joint_nb joints each (20 with full
// body, else 12), rotated and flipped.
std::vector<kinect_mocap_write> k1_mocap_writes(const NUI_SKELETON_FRAME& frame, c_obj_ui* target_1,
                                                c_obj_ui* target_2, INT32 joint_nb, FLOAT32 rot_x, bool flip_x);

// Kinect v2: the i-th tracked body (slots[i], i < nb) gets
// mocap_target_dst i + 1 in its record and, when target i + 1 is set, the
// 25 joints of its record with the segment list.
std::vector<kinect_mocap_write> k2_mocap_writes(c_kinect_ui& ui, const INT32* slots, INT32 nb);

// Where the head is in the SDK's depth picture (320 x 240 scale) from the
// shoulder centre and head joints: column, row and the packed depth
// (millimetres shifted left by 6, 16 bits); all 0 for a mean depth of 0
// or less.
void k1_head_depth_pixel(const nui_vector4& shoulder, const nui_vector4& head, INT32* column, INT32* row,
                         UINT16* depth);
