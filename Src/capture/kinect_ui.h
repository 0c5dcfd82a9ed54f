#pragma once
// c_kinect_ui: the tree object that holds the settings and read-outs of the
// Kinect capture kind (generation, streams and their render, colour-camera
// controls, calibration, skeletons with their selection and motion-capture
// targets), saved with the show as "kinect_ui". The capture reads it every
// frame and writes its read-outs; skel_mutex guards the skeleton records
// and the targets against the capture's own threads. View thread, but for
// what skel_mutex guards.
#include "base/mutex.h"
#include "base/o_str.h"
#include "base/types.h"
#include "capture/kinect_depth.h"
#include "object/obj_ui.h"

class c_kinect_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 273;
    static constexpr INT32 SKEL_NB = 7;
    static constexpr INT32 JOINT_NB = 25;
    static constexpr INT32 TARGET_NB = 6;

    // One skeleton record.
    struct c_skel {
        INT32 id = 0;  // 0: no skeleton
        INT32 mocap_target_dst = 0;
        FLOAT32 x = 0, y = 0, z = 0, w = 0;
        bool tracked = false, restricted = false;
        INT32 hand_left = 0, hand_left_confidence = 0, hand_right = 0, hand_right_confidence = 0;
        FLOAT32 joints[JOINT_NB][4] = {};
        // 0..24; else "%s() index %d invalid" and false.
        static bool check_index(INT32 index);
        bool get_joint(INT32 index, FLOAT32 out[4]) const;
        void set_joint(INT32 index, FLOAT32 jx, FLOAT32 jy, FLOAT32 jz);
        // Zeroes every field but the joints.
        void clear();
    };

    explicit c_kinect_ui(c_factory_base* factory = get_factory());
    ~c_kinect_ui() override;
    // Registry name "kinect_ui", label "Microsoft Kinect", file extension "kinect_ui".
    static c_factory_base* get_factory();
    void param_bind() override;
    // The motion-capture references attached to their resolved objects.
    void param_attach() override;
    // With the first generation's SDK in use and "skeleton" set: the
    // targets resolved from their names.
    void update() override;

    // The first skeleton inside the selection (circle or box) copied into
    // selected; its id, or 0 (selected's fields cleared).
    INT32 select_skeleton();
    void clear_skeletons();
    void reset_player_stats();
    void use_asked_version() { version_used = version_asked; }
    INT32 depth_pixel_bytes() const { return k2_depth_pixel_bytes(depth_render_type); }
    INT32 depth_pixel_format() const;
    INT32 rgb_aligned_bind_if_kept() const { return (rgb_aligned_cpu || rgb_aligned_gpu) ? rgb_aligned_bind : -1; }
    INT32 get_rgb_bind() const { return rgb_bind; }
    // The depth conversion's parameters as of now.
    kinect_depth_params depth_params() const;
    // Resolves the six targets now (what update does when it runs).
    void resolve_targets();
    void lock() { skel_mutex.lock(); }
    void unlock() { skel_mutex.unlock(); }

    INT32 version_asked = 2, version_used = 0;
    bool rgb_asked = false, rgb_use = true;
    INT32 rgb_bind = 0, rgb_index = 0;
    bool rgb_cpu = false, rgb_gpu = true, rgb_aligned_asked = false, rgb_aligned_only_valid = false;
    INT32 rgb_aligned_bind = 0, rgb_aligned_index = 0;
    bool rgb_aligned_cpu = false, rgb_aligned_gpu = true;
    qvk::c_mutex skel_mutex;
    bool seated = false, seated_done = false, skeleton_asked = false, skeleton_use = true, skeleton = false,
         skeleton_smooth = false, skeleton_full_body = false, skeleton_x_flip = false;
    FLOAT32 skeleton_rot_x = 0;
    INT32 skeleton_nb_tracked = 0, skeleton_nb_tracked_not = 0, body_seen_nb = 0;
    INT32 skeleton_tracking_flags = 0;
    bool skeleton_select_circle = false;
    FLOAT32 skeleton_select_circle_x = 0, skeleton_select_circle_z = 0, skeleton_select_circle_radius = 1;
    c_skel selected;
    FLOAT32 skeleton_select_min_x = -1, skeleton_select_min_y = -1, skeleton_select_min_z = -1,
            skeleton_select_max_x = 1, skeleton_select_max_y = 1, skeleton_select_max_z = 1;
    c_skel skels[SKEL_NB];
    INT32 player_range[SKEL_NB][2] = {};
    bool body_seen[SKEL_NB] = {};
    c_obj_ui* mocap_targets[TARGET_NB] = {};
    o_str mocap_target_names[TARGET_NB];
    bool depth_asked = true, depth_use = true, depth_process = true, depth = false, depth_range_extended = false,
         depth_start_with_near_mode = false, depth_start_640_480 = false, depth_force_read = false,
         rgb_sync_with_depth_asked = false, rgb_sync_with_depth_use = false;
    double depth_fov_x = 0, depth_fov_y = 0;
    INT32 depth_deform_bind = 0, depth_index = 0;
    INT32 depth_start_k4_asked = 3, rgb_start_k4_asked = 3;
    bool exposure_auto = true, white_balance_auto = true;
    FLOAT32 exposure_ms = 33.33f;
    INT32 gain_value = 128, white_balance_value = 5000;
    bool backlight_compensation = true, enum_control_trig = false;
    INT32 brightness_value = 128, contrast_value = 5, saturation_value = 32, sharpness_value = 2;
    bool exposure_auto_done = false, white_balance_auto_done = false;
    FLOAT32 exposure_ms_done = 0;
    INT32 gain_value_done = 0, white_balance_value_done = 0;
    bool backlight_compensation_done = false;
    INT32 brightness_value_done = 0, contrast_value_done = 0, saturation_value_done = 0, sharpness_value_done = 0;
    bool rgb = false, rgb_process = true, rgb_aligned = false, rgb_force_read = false, emitter_ir = false,
         head_pos_compute = false;
    FLOAT32 head_pos_u = 0, head_pos_v = 0;
    bool depth_debug_skip_acquire = false, depth_debug_skip_process = false;
    o_str k4_serial;
    INT32 depth_render_type = 0;
    bool depth_clip_side = false;
    FLOAT32 depth_clip_left = 0, depth_clip_right = 1, depth_clip_bottom = 0, depth_clip_top = 1;
    bool depth_erase[3] = {};
    FLOAT32 depth_erase_rect[3][4] = {};  // x, y, sx, sy
    FLOAT32 depth_skew_vert = 0;
    bool depth_raw_clamp = false;
    FLOAT32 depth_raw_min = 0, depth_raw_max = 0.888f, depth_meter_min = 0, depth_meter_central = 0,
            depth_meter_max = 1;
    FLOAT32 depth_invalid[5] = {1, 1, 1, 1, 1};  // red, green, blue, alpha, grey
    FLOAT32 depth_near[5] = {1, 1, 1, 1, 1};
    FLOAT32 depth_far[5] = {1, 1, 1, 1, 1};
    bool motor_active = false;
    FLOAT32 motor_position = 1;
    FLOAT32 motor_position_done = -1;
    FLOAT32 rgb_camera_rotation[9] = {}, rgb_camera_translation[3] = {};
    FLOAT32 rgb_camera_c_x = 0, rgb_camera_c_y = 0, rgb_camera_f_x = 0, rgb_camera_f_y = 0;

private:
    c_obj_ui* resolve_target(const o_str& name, c_obj_ui* current);
};

// The process-wide Kinect count of the kind's last enumeration, shown by
// every settings object's "camera_nb_present".
extern INT32 kinect_camera_nb_present;
// The first generation through the SDK (copied from "kinect_sdk" by the
// enumeration): the settings objects resolve targets only then.
extern bool kinect_enum_sdk;
