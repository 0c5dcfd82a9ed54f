#pragma once
// c_bdd_mesh: the wave mesh module ("bdd_mesh", "Wave Mesh", sub menu
// "Old"): a fixed grid of 42 x 42 points over -2 .. 2 in x and z whose
// heights come, every frame, from two periodic functions driven by the
// program clock; drawn as strips between neighbouring rows, the outer ring
// left out, with normals computed only when the layer wants them. View
// thread only; the factory and the table are built before main.
#include "bdd/bdd.h"

class c_fn1d_fm_add;
class c_fn1d_phase_pertub;

class c_bdd_mesh : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 4;
    // Room for 321 x 321 points in each buffer.
    static constexpr INT32 POINT_CAPACITY = 321 * 321;

    explicit c_bdd_mesh(c_factory_base* factory = get_factory());
    ~c_bdd_mesh() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Every point again from the clock and the two functions.
    void update() override;
    // Strips of rows 1 .. nb_v - 2, columns 1 .. nb_u - 2, in the render
    // node's primitive; normals first when the layer wants them.
    void draw() override;
    // The two buffers (cleared) and the two functions (computed); what an
    // earlier alloc made is released first.
    void alloc() override;
    void dealloc() override;
    // The normals of the inner points from their four neighbours (not unit),
    // when the points changed since the last computation.
    void refresh_normals();
    // The height of a point for the current type.
    FLOAT32 height_at(FLOAT32 u, FLOAT32 v, FLOAT32 w) const;

    FLOAT32* points = nullptr;   // xyz per point, row r column c at r nb_u + c
    FLOAT32* normals = nullptr;  // the same layout
    INT32 nb_u = 0;              // points per row (along x)
    INT32 nb_v = 0;              // rows (along z)
    bool normals_dirty = true;
    c_fn1d_fm_add* wave_fm = nullptr;            // F
    c_fn1d_phase_pertub* wave_pertub = nullptr;  // G
    // Values of the rows, in table order.
    FLOAT32 pertub_factor_x = 0;
    FLOAT32 pertub_factor_z = 0;
    FLOAT32 factor_z = 0;
    INT32 pertub_type = 1;
};
