// The Kinect skeletons' rotation, target choice and joint lists, the
// head's place in the depth picture, and the guarded writes to targets.
// Pure functions (any thread, the caller holds what guards its data) but
// for the targets' lock and its list of live UI objects.
#include "capture/kinect_skeleton.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

#include "capture/kinect_ui.h"
#include "draw/sin_table.h"

// Builds the point lists that motion-capture targets receive and hands them over through one hook.
// k1_mocap_writes and k2_mocap_writes turn tracked bodies into self-contained records, and
// kinect_mocap_send delivers a record later. Because a target may end between the two steps, the
// send checks it again under the targets' lock, which also covers the list of live UI objects.
kinect_mocap_service_rec kinect_mocap_service;

namespace {

// The targets' lock and the live Kinect UI objects whose target slots it
// guards (any thread).
std::mutex& targets_mutex()
{
    static std::mutex m;
    return m;
}
std::vector<c_kinect_ui*>& live_uis()
{
    static std::vector<c_kinect_ui*> uis;
    return uis;
}

}  // namespace

// The mutex is not recursive: a thread inside this scope must not call kinect_mocap_send,
// kinect_mocap_ui_live or kinect_mocap_target_gone, which lock it themselves.
kinect_mocap_targets_lock::kinect_mocap_targets_lock()
{
    targets_mutex().lock();
}

kinect_mocap_targets_lock::~kinect_mocap_targets_lock()
{
    targets_mutex().unlock();
}

void kinect_mocap_ui_live(c_kinect_ui* ui, bool live)
{
    std::lock_guard<std::mutex> hold(targets_mutex());
    std::vector<c_kinect_ui*>& uis = live_uis();
    // Removing first keeps one entry per object: registering twice adds no duplicate, and removing
    // an absent object does nothing.
    uis.erase(std::remove(uis.begin(), uis.end(), ui), uis.end());
    if (live)
        uis.push_back(ui);
}

void kinect_mocap_target_gone(c_obj_ui* target)
{
    if (target == nullptr)
        return;
    std::lock_guard<std::mutex> hold(targets_mutex());
    for (c_kinect_ui* ui : live_uis())
        for (c_obj_ui*& slot : ui->mocap_targets)
            if (slot == target)
                slot = nullptr;
}

bool kinect_mocap_send(c_kinect_ui& ui, const kinect_mocap_write& w)
{
    if (w.target == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(targets_mutex());
    // w.target may have ended since the record was built, so it is only compared here, not
    // followed. The hook below runs with the lock still held, so the slot cannot be cleared during
    // the write.
    if (std::find(std::begin(ui.mocap_targets), std::end(ui.mocap_targets), w.target) == std::end(ui.mocap_targets))
        return false;
    if (kinect_mocap_service.write)
        kinect_mocap_service.write(w.target, reinterpret_cast<const FLOAT32(*)[3]>(w.points.data()),
                                   static_cast<INT32>(w.points.size() / 3), w.segments, w.segment_nb);
    return true;
}

// Point numbers are joint index + 1: {3, 4} joins joints 2 and 3, and 25 is the last joint, index
// 24.
const INT32 k2_segments[K2_SEGMENT_NB][2] = {
    {3, 4},   {21, 3},  {21, 5},  {5, 6},   {6, 7},   {7, 8},   {8, 22},  {7, 23},
    {21, 9},  {9, 10},  {10, 11}, {11, 12}, {12, 24}, {11, 25}, {1, 2},   {2, 3},
    {1, 13},  {13, 14}, {14, 15}, {15, 16}, {1, 17},  {17, 18}, {18, 19}, {19, 20},
};

void kinect_rot_x(FLOAT32 turns, bool flip_x, const FLOAT32 in[3], FLOAT32 out[3]) {
    const INT32 i = turn_index(turns);
    const FLOAT32 s = sin_index(i);
    const FLOAT32 c = cos_index(i);
    // Copied before the output is written, so in and out may be the same array.
    const FLOAT32 y = in[1], z = in[2];
    out[0] = flip_x ? -in[0] : in[0];
    out[1] = c * y + s * z;
    out[2] = c * z - s * y;
}

namespace {

void add_point(kinect_mocap_write& w, FLOAT32 turns, bool flip_x, FLOAT32 x, FLOAT32 y, FLOAT32 z) {
    const FLOAT32 in[3] = {x, y, z};
    FLOAT32 out[3];
    kinect_rot_x(turns, flip_x, in, out);
    w.points.insert(w.points.end(), out, out + 3);
}

}  // namespace

std::vector<kinect_mocap_write> k1_mocap_writes(const NUI_SKELETON_FRAME& frame, c_obj_ui* target_1,
                                                c_obj_ui* target_2, INT32 joint_nb, FLOAT32 rot_x, bool flip_x) {
    std::vector<kinect_mocap_write> writes;
    c_obj_ui* current = target_1 ? target_1 : target_2;
    if (joint_nb > NUI_SKELETON_POSITION_COUNT)
        joint_nb = NUI_SKELETON_POSITION_COUNT;
    for (INT32 k = 0; k < NUI_SKELETON_COUNT && current; ++k) {
        const NUI_SKELETON_DATA& s = frame.skeleton_data[k];
        // Needs state 2 and a usable joint 2, the shoulder centre. A skipped person does not use
        // up a target.
        if (s.tracking_state != 2 || s.skeleton_position_tracking_state[2] == 0)
            continue;
        kinect_mocap_write w;
        w.target = current;
        w.slot = k;
        for (INT32 j = 0; j < joint_nb; ++j) {
            const nui_vector4& p = s.skeleton_positions[j];
            add_point(w, rot_x, flip_x, p.x, p.y, p.z);
        }
        writes.push_back(std::move(w));
        // With two different targets the second person gets target_2 and the loop then ends. With
        // target_1 null or equal to target_2 there is one write at most.
        current = (target_2 && target_2 != current) ? target_2 : nullptr;
    }
    return writes;
}

std::vector<kinect_mocap_write> k2_mocap_writes(c_kinect_ui& ui, const INT32* slots, INT32 nb) {
    std::vector<kinect_mocap_write> writes;
    for (INT32 i = 0; i < nb && i < c_kinect_ui::TARGET_NB; ++i) {
        const INT32 slot = slots[i];
        if (slot < 0 || slot >= c_kinect_ui::SKEL_NB)
            continue;
        c_kinect_ui::c_skel& rec = ui.skels[slot];
        // Set even when no target is bound. With slots {4, 1}, record 4 gets 1 and record 1 gets
        // 2.
        rec.mocap_target_dst = i + 1;
        if (!ui.mocap_targets[i])
            continue;
        kinect_mocap_write w;
        w.target = ui.mocap_targets[i];
        w.slot = slot;
        w.segments = k2_segments;
        w.segment_nb = K2_SEGMENT_NB;
        for (INT32 j = 0; j < c_kinect_ui::JOINT_NB; ++j)
            add_point(w, ui.skeleton_rot_x, ui.skeleton_x_flip, rec.joints[j][0], rec.joints[j][1], rec.joints[j][2]);
        writes.push_back(std::move(w));
    }
    return writes;
}

void k1_head_depth_pixel(const nui_vector4& shoulder, const nui_vector4& head, INT32* column, INT32* row,
                         UINT16* depth) {
    const FLOAT32 z = (shoulder.z + head.z) * 0.5f;
    // Negated so that a NaN depth also gives zeros. Otherwise, with x summing to 0.4 and z = 2,
    // the column is 0.4 / 2 * 142.815 + 160.5 = 189.06, cut to 189.
    if (!(z > 1.1920929e-07f)) {
        *column = *row = 0;
        *depth = 0;
        return;
    }
    *column = static_cast<INT32>((shoulder.x + head.x) / z * 142.815f + 160.5f);
    *row = static_cast<INT32>(120.0f - (shoulder.y + head.y) * (142.815f / z) + 0.5f);
    *depth = static_cast<UINT16>(static_cast<INT32>(z * 1000.0f) << 6);
}
