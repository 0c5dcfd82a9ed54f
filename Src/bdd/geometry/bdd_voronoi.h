#pragma once
// c_bdd_voronoi: the Voronoi module ("bdd_voronoi", "Voronoi", sub menu
// "Procedural"): its factory, its 78-row parameter table and the members its
// rows bind. Its update and draw come with the module's own code. View thread
// only; the factory and the table are built before main.
#include "base/o_str.h"
#include "bdd/bdd_multiple.h"

class c_bdd_voronoi : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 78;

    explicit c_bdd_voronoi(c_factory_base* factory = get_factory());
    ~c_bdd_voronoi() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing and draws
    // nothing.
    void update() override {}
    void draw_single() override {}

    // Values of the rows, in table order.
    o_str bdd_src;
    INT32 bdd_src_axe = 0;
    FLOAT32 center_x = 0;
    FLOAT32 center_y = 0;
    FLOAT32 center_z = 0;
    INT32 index_begin = 0;
    INT32 index_end = 0;
    FLOAT32 limit_min_u = 0;
    FLOAT32 limit_min_v = 0;
    FLOAT32 limit_min_axe = 0;
    FLOAT32 limit_max_u = 0;
    FLOAT32 limit_max_v = 0;
    FLOAT32 limit_max_axe = 0;
    FLOAT32 poly_area_min = 0;
    FLOAT32 poly_area_max = 0;
    FLOAT32 dist_min = 0;
    FLOAT32 scale_axe = 0;
    bool draw_boundary = false;
    bool draw_site = false;
    FLOAT32 draw_site_size = 0;
    bool draw_site_number = false;
    FLOAT32 draw_site_number_size = 0;
    bool delaunay = false;
    bool delaunay_draw_edge_number = false;
    bool delaunay_draw_edge_orientation = false;
    FLOAT32 delaunay_draw_line_size = 0;
    FLOAT32 delaunay_draw_color_red = 0;
    FLOAT32 delaunay_draw_color_green = 0;
    FLOAT32 delaunay_draw_color_blue = 0;
    FLOAT32 delaunay_draw_color_grey = 0;
    FLOAT32 delaunay_draw_color_alpha = 0;
    bool voronoi = false;
    bool voronoi_draw_vertice = false;
    bool voronoi_draw_edge = false;
    bool voronoi_draw_poly = false;
    bool voronoi_draw_poly_before = false;
    FLOAT32 voronoi_draw_poly_size = 0;
    FLOAT32 voronoi_draw_poly_size_barycenter = 0;
    bool voronoi_draw_poly_as_triangle = false;
    bool voronoi_draw_triangle = false;
    FLOAT32 voronoi_draw_poly_line_size = 0;
    FLOAT32 voronoi_draw_poly_color_red = 0;
    FLOAT32 voronoi_draw_poly_color_green = 0;
    FLOAT32 voronoi_draw_poly_color_blue = 0;
    FLOAT32 voronoi_draw_poly_color_grey = 0;
    FLOAT32 voronoi_draw_poly_color_alpha = 0;
    bool image_color_use = false;
    FLOAT32 image_color_alpha_thereshold = 0;
    bool image_color_by_triangle = false;
    bool image_color_by_point = false;
    INT32 image_color_bind = 0;
    bool image_color_clamped = false;
    FLOAT32 image_color_size_u = 0;
    FLOAT32 image_color_size_v = 0;
    FLOAT32 image_color_z_influence = 0;
    bool draw_edge_link = false;
    bool draw_vertex = false;
    bool draw_EL = false;
    INT32 site_index_begin = 0;
    INT32 site_index_end = 0;
    INT32 site_submited_nb = 0;
    INT32 site_unique_nb = 0;
    FLOAT32 EL_hash_factor = 0;
    FLOAT32 PQ_hash_factor = 0;
    FLOAT64 precision = 0;
    bool verbose = false;
    bool escape = false;
    INT32 escape_nb_site = 0;
    INT32 escape_nb_edge = 0;
    INT32 escape_nb_half_edge = 0;
    bool save_trig = false;
};
