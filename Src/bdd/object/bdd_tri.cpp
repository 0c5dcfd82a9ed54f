// The 3D object module (bdd_tri.h): its factory, built first, then its
// channel table, then its parameter table; the binding of the rows to the
// members.
// View thread only; the factory and the table are built before main.
#include "bdd/object/bdd_tri.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_tri::get_factory();

// The channel table, built right after the factory: entry i names the 3D
// object that serves channel i + 1, null when none does.
c_bdd_tri* channels[c_bdd_tri::CHANNEL_NB] = {};

const char* const tex_change_labels[] = {"No", "FROM_MTL", "FROM_TEX_ANIM", nullptr};
const char* const clipping_type_labels[] = {"BY OBJECT", "BY CLUSTER ONLY", "BY CLUSTER THEN BY OBJECT", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TRI_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&transform_point, Bool, "transform_point", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Geo...", 15, 0, 0, 0, nullptr, KEPT) \
    ROW(&model_load_trig, Bool, "model_load_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&scale_x, Fp32, "scale_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_y, Fp32, "scale_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_z, Fp32, "scale_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_factor, Fp32, "scale_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_to_unit_trig, Bool, "scale_to_unit_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&scale_by_object, Bool, "scale_by_object", 1, 0, 0, 1, nullptr, 0) \
    ROW(&scale_object, Fp32, "scale_object", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&translation_x, Fp32, "translation_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&translation_y, Fp32, "translation_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&translation_z, Fp32, "translation_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_trig, Bool, "center_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&flip_x_at_read, Bool, "flip_x_at_read", 1, 0, 0, 1, nullptr, 0) \
    ROW(&flip_yz_at_read, Bool, "flip_yz_at_read", 1, 0, 0, 1, nullptr, 0) \
    ROW(&unit_center_at_read, Bool, "unit_center_at_read", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Draw...", 16, 0, 0, 0, nullptr, KEPT) \
    ROW(&vbo_use, Bool, "vbo_use", 1, 0, 0, 1, nullptr, 0) \
    ROW(&vbo_stream, Bool, "vbo_stream", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_contour, Bool, "draw_contour", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_contour_color_red, Fp32, "draw_contour_color_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_contour_color_green, Fp32, "draw_contour_color_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_contour_color_blue, Fp32, "draw_contour_color_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_contour_color_alpha, Fp32, "draw_contour_color_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_file_normal, Bool, "draw_file_normal", 1, 0, 0, 1, nullptr, 0) \
    ROW(&force_normal, Bool, "force_normal", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_uv, Bool, "draw_uv", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_poly, Bool, "draw_poly", 1, 0, 0, 1, nullptr, 0) \
    ROW(&tex_change, Symbolic, "tex_change", 1, 0, 0, 2, tex_change_labels, 0) \
    ROW(&draw_mtl_offset, Int32, "draw_mtl_offset", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&tex_object_rotation, Bool, "tex_object_rotation", 1, 0, 0, 1, nullptr, 0) \
    ROW(&tex_object_stick_bbox, Bool, "tex_object_stick_bbox", 1, 0, 0, 1, nullptr, 0) \
    ROW(&skip, Int32, "skip", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Morph...", 1, 0, 0, 0, nullptr, KEPT) \
    ROW(&morph_pre_process, Bool, "morph_pre_process", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Info...", 18, 0, 0, 0, nullptr, KEPT) \
    ROW(&channel_id, Int32, "channel_id", 2, 1, 1, 128, nullptr, 0) \
    ROW(&model_filename, File_name, "model_filename", 29, 0, 0, 0, nullptr, 0) \
    ROW(&model_object_nb, Int32, "model_object_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&model_point_nb, Int32, "model_point_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&model_normal_nb, Int32, "model_normal_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&model_uv_nb, Int32, "model_uv_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&model_triangle_nb, Int32, "model_triangle_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&model_poly_nb, Int32, "model_poly_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_center_x, Fp32, "bounding_box_center_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_center_y, Fp32, "bounding_box_center_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_center_z, Fp32, "bounding_box_center_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_min_x, Fp32, "bounding_box_min_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_min_y, Fp32, "bounding_box_min_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_min_z, Fp32, "bounding_box_min_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_max_x, Fp32, "bounding_box_max_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_max_y, Fp32, "bounding_box_max_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&bounding_box_max_z, Fp32, "bounding_box_max_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&prim_drawn, Int32, "prim_drawn", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "SVG...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&ignore_hidden_layer, Bool, "ignore_hidden_layer", 0, 1, 0, 1, nullptr, 0) \
    ROW(&export_layer_name, Bool, "export_layer_name", 1, 0, 0, 1, nullptr, 0) \
    ROW(&tessellate_mesh, Bool, "tessellate_mesh", 0, 1, 0, 1, nullptr, 0) \
    ROW(&tessellate_tri_size, Int32, "tessellate_tri_size", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Clipping...", 22, 0, 0, 0, nullptr, KEPT) \
    ROW(&draw_by_object, Bool, "draw_by_object", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_by_id, Bool, "draw_by_id", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_by_name, Bool, "draw_by_name", 1, 0, 0, 1, nullptr, 0) \
    ROW(&name_selector, Reference, "name_selector", 0, 0, 0, 0, nullptr, 0) \
    ROW(&object_start, Int32, "object_start", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&object_stop, Int32, "object_stop", 0, I_MAX, 0, I_MAX, nullptr, 0) \
    ROW(&object_offset_id, Int32, "object_offset_id", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&random_color_by_id, Bool, "random_color_by_id", 1, 0, 0, 1, nullptr, 0) \
    ROW(&object_legend, Int32, "object_legend", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&object_legend_offset_x, Fp32, "object_legend_offset_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&object_legend_offset_y, Fp32, "object_legend_offset_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&object_legend_offset_z, Fp32, "object_legend_offset_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&object_legend_scale, Fp32, "object_legend_scale", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&clipping, Bool, "clipping", 0, 1, 0, 1, nullptr, 0) \
    ROW(&clipping_type, Symbolic, "clipping_type", 1, 0, 0, 2, clipping_type_labels, 0) \
    ROW(&cluster_nb_x, Int32, "cluster_nb_x", 12, 1, 1, I_MAX, nullptr, 0) \
    ROW(&cluster_nb_y, Int32, "cluster_nb_y", 12, 1, 1, I_MAX, nullptr, 0) \
    ROW(&cluster_nb_z, Int32, "cluster_nb_z", 12, 1, 1, I_MAX, nullptr, 0) \
    ROW(&cluster_nb_out, Int32, "cluster_nb_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&cluster_debug, Int32, "cluster_debug", 1, -1, I_MIN, I_MAX, nullptr, 0) \
    ROW(&clip_dist, Fp32, "clip_dist", 1, 0, 0, F_MAX, nullptr, 0) \
    ROW(&clip_dist_alpha, Fp32, "clip_dist_alpha", 1, 0, -1, F_MAX, nullptr, 0)

const c_param_def params[] = {TRI_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_tri::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_tri::get_factory()
{
    static c_factory<c_bdd_tri> factory("bdd_tri", c_bdd_multiple::get_factory(), "3D Object", "tri",
                                     "sub_menu=\"Geometry\"; sel0=\"Object\";");
    return &factory;
}

c_bdd_tri::c_bdd_tri(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

// A destroyed object leaves no entry behind, whatever channel it had.
c_bdd_tri::~c_bdd_tri()
{
    for (c_bdd_tri*& entry : channels)
        if (entry == this)
            entry = nullptr;
}

c_bdd_tri* c_bdd_tri::channel_find(INT32 channel)
{
    return (channel >= 1 && channel <= CHANNEL_NB) ? channels[channel - 1] : nullptr;
}

void c_bdd_tri::channel_enter()
{
    if (channel_id >= 1 && channel_id <= CHANNEL_NB)
        channels[channel_id - 1] = this;
}

void c_bdd_tri::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {TRI_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
