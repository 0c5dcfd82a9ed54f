#pragma once
// c_quorvelcam: the view camera with which layers are drawn. This file gives
// its class registration, its parameter rows (and which rows are not in use
// while others say so), the two steps every camera shares, and the camera's
// network block: its numeric rows packed as floats, and the check a received
// block passes before it is applied. The matrices and the navigation come
// with the renderer. View thread only.
#include <vector>

#include "base/o_str.h"
#include "object/obj_ui.h"

class c_net_blk;

class c_quorvelcam : public c_obj_ui {
public:
    explicit c_quorvelcam(c_factory_base* factory = get_factory());
    ~c_quorvelcam() override;
    // Registry name "quorvelcam", label "Camera", extension "cam".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 176;
    void param_bind() override;
    // The rows marked not in use while their switch says so, and the caption
    // of "Viewport Stuff..." naming the selected viewport.
    void param_update_flags() override;

    // The rows sent in a network block: every numeric row that is saved and
    // not an output, in row order, one float each.
    void net_pack(std::vector<FLOAT32>& out);
    // The length in bytes of such a block.
    INT32 net_block_length();
    // Applies a received block to the rows; refused (false, with a message)
    // when its sender is not allowed to drive this instance or its length is
    // not that of a camera block.
    bool net_apply(const c_net_blk& blk);
    // The same from raw bytes and a sender already checked.
    bool net_apply_bytes(const void* bytes, INT32 length);

    // Viewport Stuff
    INT32 viewport = 0;  // "RENDER", "CURVE", "FOCUS", "INFO", "WINDOW"
    bool sub_viewport = false;
    double sub_viewport_left = 0, sub_viewport_right = 1, sub_viewport_bottom = 0, sub_viewport_top = 1;
    bool sub_viewport_pixel = false;
    INT32 sub_viewport_pixel_left = 0, sub_viewport_pixel_size_x = 100;
    INT32 sub_viewport_pixel_top = 0, sub_viewport_pixel_size_y = 100;
    // Stereo
    bool stereo_use = false;
    bool stereo_frustum_active = true;
    FLOAT32 stereo_frustum_eye_interval = 0.05f, stereo_frustum_convergence_dist = 3.33f;
    bool stereo_eye_active = true;
    FLOAT32 stereo_eye_interval = 0.05f, stereo_eye_angle_degree = 0;
    // Projection and modes
    bool perspective = true;
    FLOAT32 focal = 60, ortho_size = 8;
    bool focal_horizontal = false, focal_link_to_target_dist = false;
    INT32 focal_forced_height = 0;
    bool lookat = false;
    INT32 lookat_target = 0;  // "Center", "LIGHT_0" .. "LIGHT_7"
    bool flying = false, orbiting = false;
    // Orbiting
    bool orbiting_play = true;
    FLOAT32 orbiting_time_factor = 1;
    bool orbiting_restart_trig = false;
    FLOAT32 tra_sin[3][2] = {};  // x, y, z: frequency, amplitude
    FLOAT32 rot_orbit[3][3] = {};  // x, y, z: frequency, sine frequency, sine amplitude
    bool ui_lock = false, axe_visible = true, draw_on = true, draw_axe = false;
    // Where
    FLOAT32 position[3] = {0, 0, 0};
    FLOAT32 center[3] = {0, 0, 0};
    bool center_offset_use = true;
    FLOAT32 center_offset[3] = {0, 0, 0};
    FLOAT32 sca[3] = {1, 1, 1};
    FLOAT32 sca_factor = 1;
    FLOAT32 rot_center[3] = {0, 0, 0};
    FLOAT32 rot[3] = {0, 0, 0};
    FLOAT32 rot_offset[3] = {0, 0, 0};
    FLOAT32 tra[3] = {0, 0, -3.33f};
    bool tra_offset_use = true;
    FLOAT32 tra_offset[3] = {0, 0, 0};
    INT32 euler_order = 5;  // "XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX"
    FLOAT32 pitch = 0, yaw = 0, roll = 0;
    FLOAT32 final_scale[3] = {1, 1, 1};
    // Clip
    FLOAT32 clip_close_perspective = 0.04f, clip_far_perspective = 50;
    FLOAT32 clip_close_ortho = -15, clip_far_ortho = 15;
    FLOAT32 clip_offset[4] = {0, 0, 0, 0};  // left, right, bottom, top
    // Circle of confusion
    bool depth_of_field = true;
    FLOAT32 coc[4] = {0, 5, 6, 30};  // near out, near in, far in, far out
    // Matrix cooking: element 4c + r of column c, row r.
    bool multiply_matrix_view = false;
    FLOAT32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool add_matrix_projection = false;
    FLOAT32 p[16] = {};
    // Intersection
    bool intersection_compute = false;
    FLOAT32 plane_z = 0;
    FLOAT32 target_on_plane[3] = {0, 0, 0};
    bool angle_compute = false;
    FLOAT32 angle_hori = 0, angle_vert = 0;
    // UI triggers: align x, -x, y, -y, z, -z, reset sca, rot, tra, all.
    bool trig[10] = {};
    // Misc
    FLOAT32 ortho_size_x = 0, ortho_size_y = 0;
    bool overlap_active = true;
    // Net
    INT32 net_channel = 0;  // 0 "No", 1 .. 128
    FLOAT32 frustum_offset_x = 0, frustum_offset_y = 0;

    // Shared by every camera: degrees and world units per unit of navigation.
    static FLOAT32 rotation_step;
    static FLOAT32 translation_step;
    // The caption of "Viewport Stuff...", shared by the class.
    static o_str viewport_caption;
};
