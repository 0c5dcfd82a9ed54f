#pragma once
// c_censys_ui: the settings of the Censys 3D kind (grabber, segmentor,
// extractor, tracker and dot output; shown, edited, saved and loaded, read
// by nothing) and its two Bumblebee cameras, its children, each saved in a
// file of its own beside the object's: the file name followed by "a" or
// "b", a point and "bumblebee". File extension "cap_censys". View thread.
#include "base/types.h"
#include "capture/bumblebee.h"
#include "object/obj_ui.h"

class c_censys_ui : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 52;
    explicit c_censys_ui(c_factory_base* factory = get_factory());
    ~c_censys_ui() override;
    // Registry name "censys_ui", label "Capture Censys 3D", extension
    // "cap_censys".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;
    // The two cameras' files, after the object's own: 0, or the second
    // load's answer; a failure prints its error and the other goes on.
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;
    // Kept while a camera's file is saved beside it: they are read back only
    // beside it.
    bool save_when_empty() override;

    INT32 camera_id = 0;
    bool reset_background_trigger = false, print_settings_trigger = false, verbose_send = false,
         verbose_send_value = false;
    INT32 speed = 0;
    bool save = false, send = false, censys3d_param_no_update = false;
    INT32 fps_tracking = 0;
    INT32 stereo_resolution_x = 0, stereo_resolution_y = 0;
    FLOAT32 position_x = 0, position_y = 0, position_z = 0, rotation_x = 0, rotation_y = 0, rotation_z = 0,
            z_distance_min = 0, z_distance_max = 0, creep_rate = 0, depth_threshold = 0;
    INT32 point_threshold = 0;
    FLOAT32 granularity = 0, proximity_filter_radius = 0, minimum_height_drop = 0, voi_x_min = 0, voi_x_max = 0,
            voi_y_min = 0, voi_y_max = 0, height_people_min = 0, height_people_max = 0;
    INT32 minimum_path_points = 0, minimum_path_points_penalty = 0, frames_b4_del_person = 0,
          frames_b4_del_candidate_person = 0, frames_b4_del_person_in_border = 0;
    FLOAT32 max_velocity = 0, max_velocity_angle = 0;
    FLOAT32 offset_x = 0, offset_y = 0, offset_z = 0, scale_x = 0, scale_y = 0, scale_z = 0;
    c_bumblebee bumblebee_1, bumblebee_2;
};
