#pragma once
// c_bdd_terrain: the terrain module ("bdd_terrain", "Terrain", sub menu
// "Procedural"): its factory, its 17-row parameter table and the members its
// rows bind. Its update and draw come with the module's own code. View thread
// only; the factory and the table are built before main.
#include "bdd/bdd.h"

class c_bdd_terrain : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 17;

    explicit c_bdd_terrain(c_factory_base* factory = get_factory());
    ~c_bdd_terrain() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing.
    void update() override {}

    // Values of the rows, in table order.
    FLOAT32 center_x = 0;
    FLOAT32 center_y = 0;
    FLOAT32 center_z = 0;
    INT32 order = 0;
    INT32 rand_kind = 0;
    FLOAT32 fractal_dim_min = 0;
    FLOAT32 fractal_dim_max = 0;
    FLOAT32 fractal_dim_freq = 0;
    FLOAT32 sea_level = 0;
    bool addition = false;
    bool show_random = false;
    INT32 seed = 0;
    FLOAT32 progression = 0;
    bool draw_color = false;

    // One vertex record of the grid: ten 32-bit floats.
    static constexpr INT32 RECORD_FLOATS = 10;
    // Sizes the grid from order (2 to the power order cells a side, the
    // shift taken modulo 32) and allocates (n + 1) x (n + 2) vertex records;
    // order 0 allocates nothing. A failed allocation reports "Can't alloc
    // data" and keeps no block.
    void size_grid(INT32 order_wanted);

    INT32 grid_size = 0;     // n, cells a side
    INT32 side = 0;          // n + 1, vertices a side
    INT32 alloc_order = 0;   // the order the block was allocated for
    INT32 edge_nb = 0;       // 2n
    FLOAT32* vertices = nullptr;  // (n + 1) x (n + 2) records; none until sized
    INT32 record_nb = 0;     // records in the block
    INT32 needs_build = 1;
    INT32 rand_in_use = -1;  // kind of the generator made; -1: none yet
    void* rand = nullptr;    // made by the first update from "rand"
};
