#pragma once
// c_bdd_algo_wux: the random-walk points module ("bdd_algo_wux", "Algo Wux",
// sub menu "Procedural"). Every update regenerates a reproducible walk on a
// lattice of axis steps from `seed` (the Windows C-library generator of
// base/crt_rand.h, restarted each time), optionally kept in a box by
// wrapping or bouncing, runs the layer's deformers over it and offers the
// result as the module's points; it draws the walk as line strips and
// writes it into OBJ files. View thread only; the factory and the table are
// built before main.
#include "bdd/bdd_multiple.h"

class c_bdd_algo_wux : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 27;

    explicit c_bdd_algo_wux(c_factory_base* factory = get_factory());
    ~c_bdd_algo_wux() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Regenerates the walk (and its deformed copy); a failed allocation
    // leaves the module without points until the capacity changes.
    void update() override;
    // The output points as one line strip, a new strip after every wrap;
    // nothing below 2 points.
    void draw_single() override;
    // The number of output points (0 before the first update or after a
    // failed allocation).
    INT32 get_point_nb() override;
    // The output points, xyz each; null when there are none.
    FLOAT32* get_points() override;
    // Output point i; null outside 0 .. count - 1.
    FLOAT32* get_point_pt(INT32 index) override;
    // One "v x y z" line per output point, in order.
    void save_obj_file(FILE* file) override;
    using c_bdd::save_obj_file;

    // The walk of count points into the first half of the buffer, with the
    // wrap flags; count must not exceed the allocated capacity. Gives the
    // number of points written (1 for an unknown box rule).
    INT32 generate();

    // Box rules ("box_type").
    enum : INT32 { BOX_NO = 0, BOX_WRAP = 1, BOX_BOUNCE = 2 };

    // Values of the rows, in table order.
    INT32 point_allocated = 0;
    FLOAT32 point_nb = 0;
    INT32 seed = 0;
    FLOAT32 step_x = 0;
    FLOAT32 step_y = 0;
    FLOAT32 step_z = 0;
    FLOAT32 step_factor = 0;
    bool step_random = false;
    FLOAT32 start_x = 0;
    FLOAT32 start_y = 0;
    FLOAT32 start_z = 0;
    FLOAT32 stop_x = 0;
    FLOAT32 stop_y = 0;
    FLOAT32 stop_z = 0;
    bool jump_random_tmp = false;
    INT32 box_type = 0;
    FLOAT32 box_origin_x = 0;
    FLOAT32 box_origin_y = 0;
    FLOAT32 box_origin_z = 0;
    FLOAT32 box_size_x = 0;
    FLOAT32 box_size_y = 0;
    FLOAT32 box_size_z = 0;
    FLOAT32 box_size_factor = 0;

    // Derived at each update.
    INT32 count = 0;               // points generated: (int)max(point_nb, 1)
    INT32 allocated = 0;           // the capacity the buffers have
    INT32 failed_capacity = 0;     // a capacity whose allocation failed (not retried)
    FLOAT32 step_eff[3] = {0, 0, 0};      // step x factor, per axis
    FLOAT32 box_size_eff[3] = {0, 0, 0};  // box size x factor, per axis
    FLOAT32 box_min[3] = {0, 0, 0};
    FLOAT32 box_max[3] = {0, 0, 0};
    // 6 floats per allocated point: the walk, then (at allocated x 3) its
    // deformed copy.
    FLOAT32* points = nullptr;
    FLOAT32* output = nullptr;     // the walk or its deformed copy
    // One per allocated point: 1 continues the line, 0 a wrap happened on
    // the way to the point (point 0 always 1).
    UINT8* breaks = nullptr;

private:
    // Brings the buffers to the capacity; false when they could not be had.
    bool alloc_capacity(INT32 capacity);
    void dealloc_point();
};
