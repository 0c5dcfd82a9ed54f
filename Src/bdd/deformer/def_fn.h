#pragma once
// c_def_fn ("def_fn"): moves every point along axe_dst by strenght times the
// function mix of the current "Image from fns" module (bdd_img_proc_cur),
// sampled at freq times the point, scrolled along move_axe with the program
// clock. update (view thread) brings the module up to date, so that apply,
// on any thread over disjoint ranges, only reads it.
#include "bdd/deformer/deformer.h"

class c_bdd_img_proc;

class c_def_fn : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 9;
    explicit c_def_fn(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // The scroll phase; the module's functions picked; the link row
    // following the current module.
    void update() override;
    void param_attach() override;
    // Without a current module: its error line (once, then counted), dst
    // untouched.
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    FLOAT32 freq = 1;
    INT32 harm_nb = 1;  // stored and loaded; nothing reads it
    FLOAT32 strenght = 0;
    INT32 axe_dst = 0;
    FLOAT32 move_speed = 0;
    INT32 move_axe = 0;

    FLOAT32 phase = 0;                          // update
    // The module the link row names: a link, so that another module made at
    // the address of one deleted is told apart and its row attached.
    c_obj_link<c_bdd_img_proc> linked;
};
