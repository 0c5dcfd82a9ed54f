#pragma once
// c_meca_world: the motion settings shared by a population of moving
// objects (mass, speed and acceleration limits, viscosity, a constant
// acceleration, speed and offset) and the values derived from them. The boid
// set is one. c_meca_obj: the record of one moving object, with the copy of
// positions for a deformer node and the drawn positions through one.
// wrap_in_range: a coordinate brought periodically between two bounds. View
// thread; the loops over objects may run on the parallel-for pool.
#include <type_traits>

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

class c_meca_obj;

// A profiling range around a step of the simulation (nothing recorded
// while profiling is off).
class sim_range {
public:
    explicit sim_range(C_PCHAR name);
    ~sim_range();
    sim_range(const sim_range&) = delete;
    sim_range& operator=(const sim_range&) = delete;
};

// The deformer nodes as the moving objects see them (the deformer folder
// sits above this one and sets these at start). A node is opaque here; a
// null entry reads as "no node".
struct meca_deform_services {
    // The node updated last (the layer being updated) and the one before.
    void* (*current)() = nullptr;
    void* (*previous)() = nullptr;
    // The node has active deformers to apply.
    bool (*active)(void* node) = nullptr;
    // Deforms count xyz points in place.
    void (*apply_dst)(void* node, FLOAT32* points, INT32 count) = nullptr;
    // The displacement the node gives each of count xyz points (deformed
    // minus input) into field.
    void (*get_field)(void* node, FLOAT32* field, const FLOAT32* points, INT32 count) = nullptr;
};
extern meca_deform_services meca_deform_service;

// The record of one moving object: its world, id, positions and speeds.
// Plain (no virtual operation, nothing to release); a new one is all zero.
class c_meca_obj {
public:
    // Zeroes every field but world and id.
    void clear();

    // count entries of out (3 floats each) take pos_next (predicted) or pos
    // of the objects; nothing below a count of 1.
    static void get_pos_of(FLOAT32* out, INT32 count, c_meca_obj* (*at)(void* objs, INT32 i), void* objs,
                           bool predicted, bool parallel);
    // pos_draw of the objects: pos scaled by (sx, sy, sz) (when one differs
    // from 1), then deformed by node when it is active, through scratch (3
    // floats per object, untouched without an active node).
    static void do_deform_of(FLOAT32* scratch, INT32 count, c_meca_obj* (*at)(void* objs, INT32 i), void* objs,
                             void* node, FLOAT32 sx, FLOAT32 sy, FLOAT32 sz, bool parallel);

    // The same over an array of references to any record that begins with
    // a c_meca_obj (the boids).
    template <class T>
    static void get_pos(FLOAT32* out, INT32 count, T* const* objs, bool predicted, bool parallel)
    {
        static_assert(std::is_base_of_v<c_meca_obj, T>);
        get_pos_of(out, count, &entry<T>, const_cast<T**>(objs), predicted, parallel);
    }
    template <class T>
    static void do_deform(FLOAT32* scratch, INT32 count, T* const* objs, void* node, FLOAT32 sx, FLOAT32 sy,
                          FLOAT32 sz, bool parallel)
    {
        static_assert(std::is_base_of_v<c_meca_obj, T>);
        do_deform_of(scratch, count, &entry<T>, const_cast<T**>(objs), node, sx, sy, sz, parallel);
    }

    c_meca_world* world = nullptr;  // the owning world
    UINT32 id = 0;
    FLOAT32 pos[3] = {0, 0, 0};
    FLOAT32 pos_next[3] = {0, 0, 0};  // pos plus dt times the speed
    FLOAT32 pos_draw[3] = {0, 0, 0};  // scaled and deformed pos
    FLOAT32 speed[3] = {0, 0, 0};
    FLOAT32 pos_prev[3] = {0, 0, 0};
    FLOAT32 pos_draw_prev[3] = {0, 0, 0};
    FLOAT32 speed_prev[3] = {0, 0, 0};
    FLOAT32 speed_eff_sq = 0;
    FLOAT32 speed_eff[3] = {0, 0, 0};  // the velocity of the last step
    FLOAT32 speed_eff_len = 0;

private:
    template <class T>
    static c_meca_obj* entry(void* objs, INT32 i)
    {
        return static_cast<T**>(objs)[i];
    }
};
