#pragma once
// c_bdd_proj_cone: the projection cone module ("bdd_proj_cone", "Projection
// Cone", sub menu "Helper"): its factory, its 17-row parameter table and the
// members its rows bind; the pyramid from a source point to a rectangle.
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
    // The rectangle's corners in the model node's plane (taken from camera
    // space when asked), and both caps between the source and them.
    void update() override;
    // The destination cap, the sides and the source cap, each when asked.
    void draw() override;
    void alloc() override {}
    void dealloc() override {}

    INT32 axis = 2;               // the model axis at the last update
    FLOAT32 corners[4][3] = {};   // C0 .. C3
    FLOAT32 src_cap[4][3] = {};   // S0 .. S3
    FLOAT32 dst_cap[4][3] = {};   // D0 .. D3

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
