#pragma once
// c_meca_world: the motion settings shared by a population of moving
// objects (mass, speed and acceleration limits, viscosity, a constant
// acceleration, speed and offset) and the values derived from them. The boid
// set is one. wrap_in_range: a coordinate brought periodically between two
// bounds. View thread.
#include "base/obj_base.h"
#include "base/types.h"

class c_meca_world : public c_obj {
public:
    c_meca_world() = default;
    ~c_meca_world() override;
    c_meca_world(const c_meca_world&) = delete;
    c_meca_world& operator=(const c_meca_world&) = delete;

    // Recomputes the derived fields from the settings.
    void update_derived();

    // --- derived
    FLOAT32 speed_min_sq = 0;
    FLOAT32 speed_max_sq = 0;
    FLOAT32 acceleration_max_sq = 0;
    FLOAT32 damping = 0;                // 1 - viscosity
    FLOAT32 speed_to_acceleration = 0;  // speed_max / acceleration_max
    // --- settings
    FLOAT32 speed_min = 0;
    FLOAT32 speed_max = 1;
    FLOAT32 acceleration_max = 1;
    bool acceleration_max_target_box = false;
    bool acceleration_max_interaction = false;
    FLOAT32 viscosity = 0;
    FLOAT32 mass_inv = 0;  // derived: 1 / mass, the largest float for a mass 0
    FLOAT32 mass = 0;
    FLOAT32 speed_vertical_ratio_max = 0;
    bool has_acceleration = false;  // derived: a component of the next one is not 0
    bool has_speed = false;
    bool has_offset = false;
    FLOAT32 acceleration[3] = {0, 0, 0};  // acceleration_x .. z
    FLOAT32 speed[3] = {0, 0, 0};         // speed_x .. z, added to every object's own
    FLOAT32 offset[3] = {0, 0, 0};        // offset_x .. z, added at every step
};

// The value in [a, b) (or [b, a) when b < a) that differs from v by a whole
// number of |b - a|; a itself when both bounds are equal or one is not a
// number.
FLOAT32 wrap_in_range(FLOAT32 v, FLOAT32 a, FLOAT32 b);
