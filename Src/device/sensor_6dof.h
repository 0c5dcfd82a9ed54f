#pragma once
// c_sensor_6dof: the common form of the six-axis devices. The owner writes
// six raw inputs (three translations, three rotations), buttons, touches and
// values; process turns the inputs into filtered, scaled outputs and can fly
// the view camera (button 1 resets it, the others toggle flying). The owner
// calls process once a frame, on the view thread.
#include "base/types.h"
#include "object/obj_link.h"
#include "object/obj_ui.h"

class c_sensor;
class c_quorvelcam;

class c_sensor_6dof : public c_obj_ui {
public:
    explicit c_sensor_6dof(c_factory_base* factory = get_factory());
    ~c_sensor_6dof() override;
    // Registry name "sensor_6dof", label "Sensor 6 Degree Of Freedom",
    // extension "sensor_6dof".
    static c_factory_base* get_factory();

    void param_bind() override;
    void param_attach() override;

    // absolute off, the filters fed one 0, raw inputs, buttons, touches and
    // values 0.
    void reset_inputs();
    // The frame's processing.
    void process();
    // The pose matrix (16 floats, column-major) into m00..m33 and the raw
    // inputs; a matrix that can't be decomposed keeps the previous inputs
    // (false).
    bool set_from_matrix(const FLOAT32 matrix[16]);
    // The camera this frame's processing drives, or null.
    c_quorvelcam* camera_choose();

    static constexpr INT32 PARAM_NB = 98;

    double last_time;
    double dt = 0;
    FLOAT32 sensibility_tra = 1, sensibility_rot = 1, sensibility = 1;
    c_sensor* sensor = nullptr;
    c_obj_link<c_obj_ui> camera_target;  // a link: null once the camera is gone
    FLOAT32 translation_x = 0, translation_y = 0, translation_z = 0;
    FLOAT32 rotation_x = 0, rotation_y = 0, rotation_z = 0;
    FLOAT32 translation_factor_x = 1, translation_factor_y = 1, translation_factor_z = 1;
    FLOAT32 translation_factor_global = 1;
    FLOAT32 translation_offset_x = 0, translation_offset_y = 0, translation_offset_z = 0;
    FLOAT32 translation_speed_x = 0, translation_speed_y = 0, translation_speed_z = 0;
    FLOAT32 translation_bias = 0.5f, translation_filter = 0;
    bool translation_offset_trig = false;
    FLOAT32 rotation_factor_pitch = 1, rotation_factor_yaw = 1, rotation_factor_roll = 1;
    FLOAT32 rotation_factor_global = 1;
    FLOAT32 rotation_offset_x = 0, rotation_offset_y = 0, rotation_offset_z = 0;
    FLOAT32 rotation_speed_x = 0, rotation_speed_y = 0, rotation_speed_z = 0;
    FLOAT32 rotation_bias = 0.5f, rotation_filter = 0;
    bool camera_influence = false, camera_influence_target = false;
    bool camera_influence_tra = true, camera_influence_rot = true;
    FLOAT32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    FLOAT32 translation_in_x = 0, translation_in_y = 0, translation_in_z = 0;
    FLOAT32 rotation_in_yaw = 0, rotation_in_pitch = 0, rotation_in_roll = 0;
    bool button[8] = {};
    bool touch[8] = {};
    FLOAT32 value[8] = {};
    bool button_changed = false, absolute = false;
    INT32 rotation_order = 5;
    INT32 vibrate_len = 1000;
    bool vibrate = false;
};
