#pragma once
// The deformers of one fixed transformation about an axis and an origin:
// c_def_rot ("def_rot") turns, c_def_scale ("def_scale") scales per axis,
// c_def_skew ("def_skew") tapers the cross axes along the axis or opens the
// XY plane in two leaves (door mode), c_def_tra ("def_tra") translates.
// The axis's cyclic pair (u, v): X (Y, Z), Y (Z, X), Z (X, Y). Angles are in
// turns. update on the view thread; apply on any thread over disjoint
// ranges.
#include "bdd/deformer/deformer.h"

class c_def_rot : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 8;
    explicit c_def_rot(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    FLOAT32 origin[3] = {0, 0, 0};
    INT32 axe = 1;
    FLOAT32 rot = 0;  // turns
};

class c_def_scale : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 11;
    explicit c_def_scale(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // factor from the scales; not ready when all three are exactly 1.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    FLOAT32 origin[3] = {0, 0, 0};
    INT32 axe = 1;
    FLOAT32 scale_u = 0, scale_v = 0, scale_axe = 0, scale_factor = 0;
    FLOAT32 factor[3] = {0, 0, 0};  // per axis x, y, z (update)
};

class c_def_skew : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 11;
    explicit c_def_skew(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    FLOAT32 origin[3] = {0, 0, 0};
    INT32 axe = 1;
    INT32 u_axis = 2, v_axis = 0;  // the cyclic pair (update)
    FLOAT32 skew_u = 1, skew_v = 1, skew_factor = 0;
    bool door = false;
};

class c_def_tra : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 7;
    explicit c_def_tra(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    INT32 axe = 1;
    FLOAT32 tra_u = 0, tra_v = 0, tra_axe = 0;
    FLOAT32 translation[3] = {0, 0, 0};  // added to x, y, z (update)
};
