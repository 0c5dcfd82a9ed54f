#pragma once
// c_bdd_field_gene: the field generator module ("bdd_field_gene", "Field
// generator", sub menu "Field"): its factory, its 14-row parameter table and
// the members its rows bind. Its update and draw come with the module's own
// code. View thread only; the factory and the table are built before main.
#include "base/o_str.h"
#include "bdd/bdd.h"

class c_bdd_field_gene : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 14;

    explicit c_bdd_field_gene(c_factory_base* factory = get_factory());
    ~c_bdd_field_gene() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing.
    void update() override {}

    // Values of the rows, in table order.
    bool draw_on = false;
    bool draw_particle = false;
    bool compute_trig = false;
    bool save_mesh = false;
    FLOAT32 field_draw_size_factor = 0;
    FLOAT32 scale = 0;
    FLOAT32 max_threshold = 0;
    FLOAT32 min_threshold = 0;
    FLOAT32 decay_factor = 0;
    FLOAT32 precision = 0;
    FLOAT32 draw_count = 0;
    FLOAT32 draw_steps = 0;
    o_str bdd_src;
};
