#pragma once
// c_bdd_null: the null marker module ("bdd_null", "Null", sub menu "Helper"):
// its factory, its 9-row parameter table and the members its rows bind. Its
// update and draw come with the module's own code. View thread only; the
// factory and the table are built before main.
#include "base/o_str.h"
#include "bdd/bdd_multiple.h"

class c_bdd_null : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 9;

    explicit c_bdd_null(c_factory_base* factory = get_factory());
    ~c_bdd_null() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing and draws
    // nothing.
    void update() override {}
    void draw_single() override {}

    // Values of the rows, in table order.
    FLOAT32 origin_x = 0;
    FLOAT32 origin_y = 0;
    FLOAT32 origin_z = 0;
    INT32 dim = 0;
    INT32 draw_text = 0;
    o_str text;
};
