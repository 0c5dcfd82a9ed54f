#pragma once
// The simulation module classes whose simulations come with their own code
// (stable fluids, the GPU particle solver, boids, the 3D cellular automaton
// and the modular-multiplication figure): what a new object holds and what
// destroy releases; until their code lands each keeps its base's update and
// draw. Also the list of every class of this folder, building it registers
// them. View thread only.
#include <cfloat>
#include <deque>
#include <vector>

#include "bdd/bdd_multiple.h"
#include "bdd/bdd_uv.h"
#include "bdd/simulation/bdd_flex.h"
#include "bdd/simulation/boids.h"

#define BDD_SIM_CATALOGUE_MEMBERS(cls)                      \
    explicit cls(c_factory_base* factory = get_factory()); \
    ~cls() override;                                       \
    static c_factory_base* get_factory();                  \
    void param_bind() override;

// Modules that integrate over time start with this last-update time, so
// that their first step falls back to the frame's own time step.
constexpr FLOAT64 SIM_TIME_NONE = FLT_MAX;

class c_bdd_fluid : public c_bdd_multiple {
public:
    BDD_SIM_CATALOGUE_MEMBERS(c_bdd_fluid)
    FLOAT64 last_time = SIM_TIME_NONE;
    void* drawer = nullptr;  // made by the first update with the solver
    void* solver = nullptr;
};

class c_bdd_boid : public c_bdd_multiple {
public:
    BDD_SIM_CATALOGUE_MEMBERS(c_bdd_boid)
    INT32 get_point_nb() override { return boids.count(); }
    FLOAT32* get_point_pt(INT32 index) override
    {
        c_boid* b = boids.get(index);
        return b != nullptr ? b->pos : nullptr;
    }
    c_boids boids;  // the flock; the module owns the set
};

class c_bdd_cell_automata : public c_bdd_uvw {
public:
    BDD_SIM_CATALOGUE_MEMBERS(c_bdd_cell_automata)
    // The cells' points come with the module's own code; until then the
    // grid keeps the points it was allocated with.
    void compute_grid() override {}
    FLOAT64 last_time = SIM_TIME_NONE;
    std::deque<INT32> queue;
    INT32 counters[2] = {0, 0};
};

class c_bdd_velunar : public c_bdd {
public:
    BDD_SIM_CATALOGUE_MEMBERS(c_bdd_velunar)
};

// The factories of every module class of this folder (each built on first
// use), and their count.
c_factory_base* const* simulation_module_factories(INT32* count);
