#pragma once
// c_boid_universe: boid sets that share a universe number see each other.
// Every update a set registers in the universe it names (members_cur); once
// per render field swap_all makes those the members of the previous frame
// (members_prev), which is what the sets read during the frame. Universes
// are process-wide, made on demand by number. c_influence: a target that
// attracts, repels or swirls boids. View thread only.
#include <set>

#include "base/obj_base.h"
#include "base/types.h"

class c_boids;

class c_boid_universe : public c_obj {
public:
    c_boid_universe() = default;
    ~c_boid_universe() override;
    c_boid_universe(const c_boid_universe&) = delete;
    c_boid_universe& operator=(const c_boid_universe&) = delete;

    std::set<c_boids*> members_prev;  // registered during the previous frame
    std::set<c_boids*> members_cur;   // registered during this one

    static constexpr INT32 NUMBER_NONE = -42;

    // Makes the universe of n current (0: the current one, or 1 when none),
    // creating it when absent.
    static c_boid_universe* select(INT32 n);
    // 0: the current universe; otherwise the registered one of n or null.
    static c_boid_universe* find(INT32 n);
    // Adds the set to the current universe's members_cur, when there is one.
    static void register_set(c_boids* set);
    // Every universe: the current members become the previous ones, and the
    // current ones are emptied. Once per render field.
    static void swap_all();
    static void remove_set(c_boid_universe* universe, c_boids* set);
    static void remove_set_everywhere(c_boids* set);
    static void reset_current();
    static void destroy_all();
    // The current universe and number (for the tests and the drawing).
    static c_boid_universe* current();
    static INT32 current_number();
    // Calls of swap_all since start.
    static INT64 swap_nb();
};

// The shapes of an influence.
enum influence_shape : INT32 {
    INFLUENCE_POINT = 0,  // towards position
    INFLUENCE_LINE = 1,   // towards the line through position along axe
    INFLUENCE_PLANE = 2,  // towards the plane through position across axe
};

class c_influence : public c_obj {
public:
    c_influence() = default;
    ~c_influence() override;
    c_influence(const c_influence&) = delete;
    c_influence& operator=(const c_influence&) = delete;
    // radius_mid, radius_half and axes_other from the settings.
    virtual void update_axes();

    FLOAT32 influence = 0;  // strength; its sign and size select the law
    INT32 axe = 0;          // 0 x, 1 y, 2 z
    INT32 axes_other[2] = {1, 2};
    FLOAT32 radius_external = 0;
    FLOAT32 radius_internal = 0;
    FLOAT32 radius_mid = 0;
    FLOAT32 radius_half = 0;
    FLOAT32 normal = 0;  // swirl around axe
    FLOAT32 position[3] = {0, 0, 0};
    INT32 shape = INFLUENCE_POINT;
    bool draw = false;
};
