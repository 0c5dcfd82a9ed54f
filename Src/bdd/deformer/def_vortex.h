#pragma once
// The twisting deformers: c_def_vort ("def_vort") turns each point about
// its axis by an angle growing with the signed square root of its first
// plane coordinate; c_def_vortex ("def_vortex") remaps the axis coordinate
// by a signed power and adds a helical offset in the plane whose angle grows
// with the axis coordinate and whose radius is a power of it. Angles are in
// turns. Neither keeps state; apply on any thread over disjoint ranges.
#include "bdd/deformer/deformer.h"

class c_def_vort : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 4;
    explicit c_def_vort(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    INT32 axe = 0;
    FLOAT32 freq = 1;
};

class c_def_vortex : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 7;
    explicit c_def_vortex(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    INT32 axe = 0;
    FLOAT32 power = 1, power_a = 1, freq = 1;
    FLOAT32 angle = 1;  // kept and saved; the move does not read it
};
