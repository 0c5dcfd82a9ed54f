#pragma once
// c_bdd_tube_path: the tube module ("bdd_tube_path", "Tube", sub menu
// "Geometry"): its factory, its 29-row parameter table, the members its rows
// bind and the point set shared by every Tube. Its update and draw come with
// the module's own code. View thread only; the factory and the table are
// built before main.
#include "bdd/bdd_multiple.h"

class c_guf;

class c_bdd_tube_path : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 29;

    explicit c_bdd_tube_path(c_factory_base* factory = get_factory());
    ~c_bdd_tube_path() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing and draws
    // nothing.
    void update() override {}
    void draw_single() override {}

    // The point set shared by every Tube for its rings (view thread).
    static c_guf& scratch();
    // Grows the shared set to at least n points, keeping its contents; it
    // never shrinks. False (set unchanged) when the arrays can't be had.
    static bool scratch_reserve(INT32 n);

    // Values of the rows, in table order.
    bool b_curve = false;
    INT32 channel = 0;
    INT32 node = 0;
    FLOAT32 len_total = 0;
    FLOAT32 s_begin = 0;
    FLOAT32 len_before = 0;
    FLOAT32 center = 0;
    FLOAT32 len_after = 0;
    FLOAT32 s_end = 0;
    INT32 draw_kind = 0;
    bool loop = false;
    bool ring_open = false;
    FLOAT32 angle_offset = 0;
    FLOAT32 angle_range = 0;
    bool ring_nb_fix = false;
    INT32 ring_nb = 0;
    INT32 ring_nb_drawn = 0;
    FLOAT32 ring_len = 0;
    INT32 ring_segment_nb = 0;
    bool marker_fn_allow = false;
    bool map_compute = false;
    FLOAT32 map_factor_u = 0;
    FLOAT32 map_factor_v = 0;
    bool force_rebuild = false;
};
