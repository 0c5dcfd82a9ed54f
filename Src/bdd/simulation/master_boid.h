#pragma once
// c_master_boid: the boid master: the single object that holds the shared
// settings of the boid flocks. It lives under the preference node and is
// saved and loaded with the user environment. Its 18 parameters are bound to
// the process-wide values of g_master_boid, which every boid set and boid
// module reads directly. View thread only.
#include "object/obj_ui.h"

// The three-valued drawing switches.
enum master_boid_draw : INT32 {
    MASTER_BOID_DRAW_NO = 0,     // never drawn
    MASTER_BOID_DRAW_ALLOW = 1,  // drawn when the module's own switch asks for it
    MASTER_BOID_DRAW_FORCE = 2,  // drawn for every boid module
};

// The shared boid settings. Before the master object exists the drawing
// switches allow and everything else is off; creating the object gives every
// value its first value. Written by the master's parameters (view thread).
struct master_boid_settings {
    bool parallel_allow = false;         // boid sets may update in parallel
    bool parallel_min_nb_force = false;  // only from parallel_min_nb_alive living boids
    INT32 parallel_min_nb_alive = 0;
    INT32 parallel_lock_method = 0;      // 1 "No", 2 "BY_BOID", 3 "BY_CONTACT"
    bool box_draw = false;               // the living box
    bool box_draw_force = false;
    bool draw_force = false;
    INT32 draw_net = MASTER_BOID_DRAW_ALLOW;
    FLOAT32 distance_scale = 0;          // of every interaction distance
    bool repulse = false;
    FLOAT32 repulse_distance_scale = 0;
    INT32 repulse_draw = MASTER_BOID_DRAW_ALLOW;
    bool flocking = false;
    FLOAT32 flocking_distance_scale = 0;
    INT32 flocking_draw = MASTER_BOID_DRAW_ALLOW;
    bool steering = false;
    FLOAT32 steering_distance_scale = 0;
    INT32 steering_draw = MASTER_BOID_DRAW_ALLOW;
};
extern master_boid_settings g_master_boid;

class c_master_boid : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 18;
    explicit c_master_boid(c_factory_base* factory = get_factory());
    ~c_master_boid() override;
    // Registry name "master_boid", label "Master Boid", extension "master_boid".
    static c_factory_base* get_factory();
    // Binds each row to its value in g_master_boid.
    void param_bind() override;

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_master_boid* instance;
};
