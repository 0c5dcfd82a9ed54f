#pragma once
// c_particle: one slot of the particle module's pool, a plain record that a
// new pool holds zero-filled; the pool itself is c_obj_array_server over it.
// Whoever owns the pool (the particle module, view thread) reads and writes
// the slots.
#include "base/types.h"
#include "bdd/obj_array_server.h"

struct c_particle {
    static constexpr UINT32 ALIVE = 1u;  // bit 0 of flags; a free slot has it clear
    static constexpr UINT32 FED = 2u;    // bit 1: the particle has its dot in the points module

    UINT32 id = 0;                          // given at birth
    FLOAT32 pos[3] = {0, 0, 0};             // position in the layer's space
    FLOAT32 pos_draw[3] = {0, 0, 0};        // after the layer's deformers: drawn and handed out
    FLOAT32 speed[3] = {0, 0, 0};           // units per step
    FLOAT32 pos_prev[3] = {0, 0, 0};        // pos at the start of the last motion step
    FLOAT32 pos_draw_prev[3] = {0, 0, 0};   // pos_draw at the start of the last motion step
    FLOAT32 speed_prev[3] = {0, 0, 0};      // speed at the start of the last motion step
    UINT32 flags = 0;                       // ALIVE, FED; bits 1 to 4 cleared at birth
    FLOAT32 sort_value = 0;                 // key of the drawing sort
    FLOAT32 step_time = 0;                  // part of the current step the particle lives
    FLOAT32 time_birth = 0;
    FLOAT32 time_death = 0;
    FLOAT32 life_inv = 0;                   // 1 / lifetime
    FLOAT32 color_map_coord = 0;            // 0 .. 1 in the life colour map
    FLOAT32 color[4] = {0, 0, 0, 0};        // from the emission image at birth

    bool alive() const { return (flags & ALIVE) != 0; }
};

using c_particle_pool = c_obj_array_server<c_particle>;
