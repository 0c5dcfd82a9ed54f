#pragma once
// c_quandrel: the Quandrel navigation object ("quandrel"): a virtual ship
// and its camera move along a path of the motion-capture data; the ship
// advances, turns under a left/right control, drifts sideways inside a tube
// around the path, and the camera follows with head-mounted-display angles
// added. Here: its 34 rows and the navigation step; finding the path, the
// tube and the deformer is the update's, which comes with the motion-capture
// modules' own code. View thread only.
#include "object/obj_ui.h"

// The path the ship follows: the elements of the motion-capture data.
class c_quandrel_path {
public:
    virtual ~c_quandrel_path() = default;
    virtual bool has_data() const = 0;
    virtual INT32 element_nb() const = 0;
    // Length of element index (0-based).
    virtual FLOAT32 length(INT32 index) const = 0;
    // Position and tangent of element (1-based) at normalised s.
    virtual void point_tangent_s(INT32 element, FLOAT32 s, FLOAT32* pos, FLOAT32* tangent) const = 0;
    // The world position of (s, y, t) in the frame of element (1-based).
    virtual void coor_to_world(INT32 element, FLOAT32 s, FLOAT32 y, FLOAT32 t, FLOAT32* out) const = 0;
};

// The navigation's values and step state, shared by the object below and by
// the module c_bdd_quandrel: both run the same step.
struct quandrel_nav {
    // One step with the clock's time now and its previous time (the step's
    // time when the clock went back); nothing without a path. The module form also handles restart_trig and
    // freeze_position, reads the track length every step and publishes the
    // camera target.
    void navigation_step(FLOAT64 now, FLOAT64 previous);

    bool module_form = false;
    // What the update found (not owned); the deformer moves one point in
    // place (null: none found).
    const c_quandrel_path* path = nullptr;
    bool (*deform_point)(FLOAT32* xyz) = nullptr;

    // Step state. The first step counts as a clock restart.
    FLOAT64 last_time = 3.4028234663852886e+38;
    FLOAT64 dt = 0;
    INT32 channel_cached = -1;
    bool reread = true;
    bool frozen_object = false;  // the object's freeze: nothing sets it
    FLOAT32 camera_prev[3] = {0, 0, 0};

    // Rows (the object lacks freeze_position, restart_trig and the target).
    bool navigation_with_ship = false;
    bool freeze_position = false;
    INT32 tube_channel = 1;
    bool restart_trig = false;
    FLOAT32 left_right = 0, forward = 0;
    FLOAT32 hmd_yaw = 0, hmd_pitch = 0, hmd_roll = 0;
    bool camera_deform = false;
    FLOAT32 cam_yaw = 0, cam_pitch = 0, cam_roll = 0;
    FLOAT32 t_size = 0, rot_factor = 0, tra_factor = 0;
    FLOAT32 s_size = 0, s = 0, s_normalized = 0, y = 0, t = 0;
    FLOAT32 cam_x = 0, cam_y = 0, cam_z = 0;
    FLOAT32 cam_target_x = 0, cam_target_y = 0, cam_target_z = 0;
    FLOAT32 angle_ship = 0, angle_camera = 0, angle_ship_to_tube = 0, angle_camera_to_tube = 0;
    FLOAT32 phase_in_front = 0, pitch = 0, speed = 0;
};

// The frame update of either form, set by the module tree at start (it
// looks the layers groups up): the object's (module_form false) or a
// c_bdd_quandrel's. Null: nothing runs.
struct quandrel_services {
    void (*update)(c_obj_ui* owner, quandrel_nav* nav, bool module_form) = nullptr;
};
extern quandrel_services quandrel_service;

class c_quandrel : public c_obj_ui, public quandrel_nav {
public:
    static constexpr INT32 PARAM_NB = 34;

    explicit c_quandrel(c_factory_base* factory = get_factory());
    ~c_quandrel() override;
    // Registry name "quandrel", label "Quandrel", extension "quandrel".
    static c_factory_base* get_factory();
    void param_bind() override;
    // The step state back to its start: channel -1, re-read asked.
    void reset() override;
};
