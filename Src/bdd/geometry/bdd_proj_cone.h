#pragma once
// c_bdd_proj_cone: the projection cone module ("bdd_proj_cone", "Projection
// Cone", sub menu "Helper"): its factory, its 17-row parameter table and the
// members its rows bind. Its update and draw come with the module's own code.
// View thread only; the factory and the table are built before main.
#include "bdd/bdd.h"

class c_bdd_proj_cone : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 17;

    explicit c_bdd_proj_cone(c_factory_base* factory = get_factory());
    ~c_bdd_proj_cone() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing.
    void update() override {}

    // Values of the rows, in table order.
    FLOAT32 src_x = 0;
    FLOAT32 src_y = 0;
    FLOAT32 src_z = 0;
    FLOAT32 src_interpolation = 0;
    bool src_draw_cap = false;
    bool dst_in_camera_space = false;
    FLOAT32 dst_x = 0;
    FLOAT32 dst_y = 0;
    FLOAT32 dst_z = 0;
    FLOAT32 dst_size_x = 0;
    FLOAT32 dst_size_y = 0;
    FLOAT32 dst_interpolation = 0;
    bool dst_draw_cap = false;
    bool side_draw = false;
};
