#pragma once
// c_boid: one boid of a boid set: a plain record (nothing to release) whose
// leading part is the moving-object record; a new boid has its owners,
// positions, speeds, previous values, effective velocity, flags and box at
// zero. A copy (the boid module copies the lists that receivers publish)
// takes every field except the owning set, which it leaves null: the copy
// belongs to no set until one takes it. View thread.
#include "base/types.h"
#include "bdd/simulation/meca.h"

class c_boids;

constexpr UINT32 BOID_ALIVE = 0x1;
constexpr UINT32 BOID_DYING = 0x2;
constexpr UINT32 BOID_KILL = 0x4;
constexpr UINT32 BOID_FIXED = 0x8;
constexpr UINT32 BOID_MOVED = 0x10;

class c_boid : public c_meca_obj {
public:
    c_boid() = default;
    c_boid(const c_boid& other);
    c_boid& operator=(const c_boid& other);
    ~c_boid() = default;

    // The moving-object part: world is the boid set itself; id holds the
    // set id in the top 8 bits and the boid number below.
    UINT32 flags = 0;
    c_boids* boids = nullptr;  // the owning set (null in a copy)
    INT32 cell[2] = {0, 0};
    FLOAT32 repulse_radius = 0;
    FLOAT32 box_size[3] = {0, 0, 0};
    FLOAT32 box_half[3] = {0, 0, 0};
    INT32 seen_nb = 0;
    INT32 repulse_nb = 0;
    INT32 flocking_nb = 0;
    INT32 steering_nb = 0;
    FLOAT32 isolated_time = 0;
    FLOAT32 repulse_force[3] = {0, 0, 0};
    FLOAT32 flocking_sum[3] = {0, 0, 0};
    FLOAT32 steering_sum[3] = {0, 0, 0};
    UINT32 lock = 0;  // spin lock of the parallel interaction rows: 0 free, 1 held

private:
    void copy_fields(const c_boid& other);
};
