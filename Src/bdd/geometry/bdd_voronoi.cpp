// The voronoi module (bdd_voronoi.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_voronoi.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_voronoi::get_factory();

const char* const bdd_src_axe_labels[] = {"X", "Y", "Z", nullptr};
const char* const image_color_bind_labels[] = {"CURRENT", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define VORONOI_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&bdd_src, Reference, "bdd_src", 0, 0, 0, 0, nullptr, 0) \
    ROW(&bdd_src_axe, Symbolic, "bdd_src_axe", 0, 2, 0, 2, bdd_src_axe_labels, 0) \
    ROW(&center_x, Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_y, Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_z, Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Select...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&index_begin, Int32, "index_begin", 128, 0, 0, I_MAX, nullptr, 0) \
    ROW(&index_end, Int32, "index_end", 128, 1048576, 0, I_MAX, nullptr, 0) \
    ROW(&limit_min_u, Fp32, "limit_min_u", 0, -4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&limit_min_v, Fp32, "limit_min_v", 0, -4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&limit_min_axe, Fp32, "limit_min_axe", 0, -4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&limit_max_u, Fp32, "limit_max_u", 0, 4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&limit_max_v, Fp32, "limit_max_v", 0, 4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&limit_max_axe, Fp32, "limit_max_axe", 0, 4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&poly_area_min, Fp32, "poly_area_min", 0.1f, 0, 0, 256, nullptr, 0) \
    ROW(&poly_area_max, Fp32, "poly_area_max", 1, 256, 0, 256, nullptr, 0) \
    ROW(&dist_min, Fp32, "dist_min", 1, 0, 0, 1, nullptr, 0) \
    ROW(&scale_axe, Fp32, "scale_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_boundary, Bool, "draw_boundary", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_site, Bool, "draw_site", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_site_size, Fp32, "draw_site_size", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_site_number, Bool, "draw_site_number", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_site_number_size, Fp32, "draw_site_number_size", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&delaunay, Bool, "delaunay", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Delaunay More...", 8, 0, 0, 0, nullptr, KEPT) \
    ROW(&delaunay_draw_edge_number, Bool, "delaunay_draw_edge_number", 1, 0, 0, 1, nullptr, 0) \
    ROW(&delaunay_draw_edge_orientation, Bool, "delaunay_draw_edge_orientation", 1, 0, 0, 1, nullptr, 0) \
    ROW(&delaunay_draw_line_size, Fp32, "delaunay_draw_line_size", 0.1f, 1, 0.001f, F_MAX, nullptr, 0) \
    ROW(&delaunay_draw_color_red, Fp32, "delaunay_draw_color_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&delaunay_draw_color_green, Fp32, "delaunay_draw_color_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&delaunay_draw_color_blue, Fp32, "delaunay_draw_color_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&delaunay_draw_color_grey, Fp32, "delaunay_draw_color_grey", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&delaunay_draw_color_alpha, Fp32, "delaunay_draw_color_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi, Bool, "voronoi", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Voronoi More...", 23, 0, 0, 0, nullptr, KEPT) \
    ROW(&voronoi_draw_vertice, Bool, "voronoi_draw_vertice", 1, 0, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_edge, Bool, "voronoi_draw_edge", 0, 1, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_poly, Bool, "voronoi_draw_poly", 0, 1, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_poly_before, Bool, "voronoi_draw_poly_before", 1, 0, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_poly_size, Fp32, "voronoi_draw_poly_size", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_size_barycenter, Fp32, "voronoi_draw_poly_size_barycenter", 1, 0, -F_MAX, F_MAX, \
        nullptr, 0) \
    ROW(&voronoi_draw_poly_as_triangle, Bool, "voronoi_draw_poly_as_triangle", 1, 0, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_triangle, Bool, "voronoi_draw_triangle", 1, 0, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_poly_line_size, Fp32, "voronoi_draw_poly_line_size", 0.1f, 1, 0.001f, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_color_red, Fp32, "voronoi_draw_poly_color_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_color_green, Fp32, "voronoi_draw_poly_color_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_color_blue, Fp32, "voronoi_draw_poly_color_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_color_grey, Fp32, "voronoi_draw_poly_color_grey", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_color_alpha, Fp32, "voronoi_draw_poly_color_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&image_color_use, Bool, "image_color_use", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_color_alpha_thereshold, Fp32, "image_color_alpha_thereshold", 0, 1, 0, 1, nullptr, 0) \
    ROW(&image_color_by_triangle, Bool, "image_color_by_triangle", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_color_by_point, Bool, "image_color_by_point", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_color_bind, Symbolic_negative, "image_color_bind", 0, -1, -1, I_MAX, image_color_bind_labels, 0) \
    ROW(&image_color_clamped, Bool, "image_color_clamped", 0, 1, 0, 1, nullptr, 0) \
    ROW(&image_color_size_u, Fp32, "image_color_size_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&image_color_size_v, Fp32, "image_color_size_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&image_color_z_influence, Fp32, "image_color_z_influence", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_edge_link, Bool, "draw_edge_link", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_vertex, Bool, "draw_vertex", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_EL, Bool, "draw_EL", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Process...", 12, 0, 0, 0, nullptr, KEPT) \
    ROW(&site_index_begin, Int32, "site_index_begin", 128, 0, 0, I_MAX, nullptr, 0) \
    ROW(&site_index_end, Int32, "site_index_end", 128, 1048576, 0, I_MAX, nullptr, 0) \
    ROW(&site_submited_nb, Int32, "site_submited_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&site_unique_nb, Int32, "site_unique_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&EL_hash_factor, Fp32, "EL_hash_factor", 2, 1, 1, 1000000, nullptr, 0) \
    ROW(&PQ_hash_factor, Fp32, "PQ_hash_factor", 2, 1, 1, 1000000, nullptr, 0) \
    ROW(&precision, Double, "precision", 1e-6f, 0x1p-16f, 0, 100, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&escape, Bool, "escape", 1, 0, 0, 1, nullptr, 0) \
    ROW(&escape_nb_site, Int32, "escape_nb_site", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&escape_nb_edge, Int32, "escape_nb_edge", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&escape_nb_half_edge, Int32, "escape_nb_half_edge", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&save_trig, Bool, "save_trig", 1, 0, 0, 1, nullptr, 0)

const c_param_def params[] = {VORONOI_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_voronoi::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_voronoi::get_factory()
{
    static c_factory<c_bdd_voronoi> factory("bdd_voronoi", c_bdd_multiple::get_factory(), "Voronoi", "bdd_voronoi",
                                     "sub_menu=\"Procedural\";");
    return &factory;
}

c_bdd_voronoi::c_bdd_voronoi(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_voronoi::~c_bdd_voronoi() = default;

void c_bdd_voronoi::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {VORONOI_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
