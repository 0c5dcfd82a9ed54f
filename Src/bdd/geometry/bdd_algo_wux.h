#pragma once
// c_bdd_algo_wux: the point-placing algorithm module ("bdd_algo_wux", "Algo
// Wux", sub menu "Procedural"): its factory, its 27-row parameter table and
// the members its rows bind. Its update and draw come with the module's own
// code. View thread only; the factory and the table are built before main.
#include "bdd/bdd_multiple.h"

class c_bdd_algo_wux : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 27;

    explicit c_bdd_algo_wux(c_factory_base* factory = get_factory());
    ~c_bdd_algo_wux() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing and draws
    // nothing.
    void update() override {}
    void draw_single() override {}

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
};
