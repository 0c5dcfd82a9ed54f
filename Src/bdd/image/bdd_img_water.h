#pragma once
// c_bdd_img_water: the water module. It keeps three float grids of the
// water field (rotated by its update), their size, the time of its last
// update and the running minimum and maximum of the field. The field's
// motion comes with its own code; until then it keeps the module base's
// update. View thread only.
#include <cfloat>

#include "bdd/bdd.h"

class c_bdd_img_water : public c_bdd {
public:
    explicit c_bdd_img_water(c_factory_base* factory = get_factory());
    ~c_bdd_img_water() override;
    // Registry name "bdd_img_water", label "Image Water", sub menu "Image",
    // under "bdd".
    static c_factory_base* get_factory();
    void param_bind() override;

    // The time step of an update at `now`: now minus the last update; when
    // that is negative (as before the first update, whose last time is the
    // largest float), now minus the previous frame's time, or 0 when that
    // too is negative.
    static FLOAT64 time_step(FLOAT64 now, FLOAT64 last_update, FLOAT64 previous_frame);

    // Makes the three grids of width x height, zeroed (the old ones freed);
    // false when memory runs out (then there is no grid and the size is 0).
    bool alloc_grids(INT32 width, INT32 height);
    // Frees the grids when any exists; the size becomes 0.
    void free_grids();

    FLOAT32* grid[3] = {nullptr, nullptr, nullptr};
    INT32 size_x = 0, size_y = 0;
    FLOAT64 last_update_time = FLT_MAX;
    FLOAT32 out_field_min = 0, out_field_max = 0;
};
