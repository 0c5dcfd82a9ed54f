#pragma once
// c_bdd_voronoi: the Voronoi module ("bdd_voronoi", "Voronoi", sub menu
// "Procedural"). Every frame it reads the points of a source module, maps
// them to a plane, and builds their Voronoi diagram clipped to the layer's
// model rectangle; it prepares one polygon per cell, draws the diagram's
// layers (polygons, sites, Delaunay edges, vertices, segments and the
// generator's inspection layers) or copies on its vertices and segments,
// and writes the polygons to "voronoi.obj" on request. Its points are the
// Voronoi vertices, its segments the clipped Voronoi edges. View thread
// only; the factory and the table are built before main.
#include "base/o_str.h"
#include "bdd/bdd_multiple.h"
#include "math/voronoi.h"
#include "object/obj_link.h"

class c_guf;

class c_img_2d;

// The colour image of the 2D bank at `bind` (-1 the current slot), loaded
// when its slot is empty; null (after the bank's or the image's message
// naming the caller) when there is no usable image with its pixels.
c_img_2d* voronoi_color_image(INT32 bind, C_PCHAR caller);

class c_bdd_voronoi : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 78;

    explicit c_bdd_voronoi(c_factory_base* factory = get_factory());
    ~c_bdd_voronoi() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();
    // The point set the drawing fills for polygons drawn from arrays, shared
    // by every Voronoi; made at program start with the factory and the
    // table, a live object from then on.
    static c_guf& scratch();

    void param_attach() override;
    // Source, import, generation, polygon preparation, export. An update
    // that ends early (no source, no points, no memory) keeps the last
    // diagram.
    void update() override;
    void alloc() override {}
    // Releases the generator's storage and the site array; the next update
    // builds them again.
    void dealloc() override;
    // The Voronoi vertices (index clamped; false and the zero point when
    // there is none).
    INT32 get_point_nb() override;
    bool get_point(FLOAT32* xyz, INT32 index) override;
    // The clipped Voronoi edges (index clamped; zero points when there is
    // none).
    INT32 get_segment_nb() override;
    void get_segment(FLOAT32* start, FLOAT32* end, INT32 index) override;
    void draw_single() override;
    void draw_multiple() override;

    // Orders, filters, centres and colours each cell's polygon.
    void prepare_poly();
    // Writes the visible polygons to "voronoi.obj" (relative to the
    // current folder); the file layer reports failures.
    void export_obj();
    // The obj text of the visible polygons: vertex lines, then face lines.
    void build_obj_text(o_str& out);
    void draw_voronoi_poly();
    void draw_edge_debug(const voronoi::Edge* e);

    // Finds the source module (cached while its name and life hold); false
    // when there is none.
    bool resolve_source();
    // Reads the source's points and keeps those that pass the index range
    // and the limits, as (u, v, w); the count, or -1 when nothing could be
    // read (no points, no memory, a short source).
    INT32 import_points();

    // The row of bdd_src (after the three head rows).
    static constexpr INT32 SOURCE_ROW = 3;

    voronoi::generator gen;     // the diagram; its settings are bound to rows
    FLOAT32* site_points = nullptr;  // xyz per point, compacted by the import
    INT32 site_capacity = 0;         // in points
    // The source module (not owned): null once it is deleted.
    c_obj_link<c_obj_ui> source;
    FLOAT32 poly_color[4] = {1, 1, 1, 1};
    FLOAT32 delaunay_color[4] = {1, 1, 1, 1};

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
    INT32 site_submited_nb = 0;
    INT32 escape_nb_site = 0;
    INT32 escape_nb_edge = 0;
    INT32 escape_nb_half_edge = 0;
    bool save_trig = false;
};
