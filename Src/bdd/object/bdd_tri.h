#pragma once
// c_bdd_tri: the 3D object module ("bdd_tri", "3D Object", sub menu
// "Geometry"): its factory, its 86-row parameter table and the members its
// rows bind, and the channel table through which traxs find the 3D object of
// a channel. Its update and draw come with the module's own code. View thread
// only; the factory and the table are built before main.
#include "base/o_str.h"
#include "bdd/bdd_multiple.h"

class c_bdd_tri : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 86;
    static constexpr INT32 CHANNEL_NB = 128;

    explicit c_bdd_tri(c_factory_base* factory = get_factory());
    ~c_bdd_tri() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing and draws
    // nothing.
    void update() override {}
    void draw_single() override {}

    // The channel table: the 3D object that serves channel 1 to 128, null
    // outside that range or when none does.
    static c_bdd_tri* channel_find(INT32 channel);
    // Enters the object at its channel_id (1 to 128; nothing outside), in
    // place of any earlier one; the update does it once a model is loaded.
    void channel_enter();

    // Values of the rows, in table order.
    bool transform_point = false;
    bool model_load_trig = false;
    FLOAT32 scale_x = 0;
    FLOAT32 scale_y = 0;
    FLOAT32 scale_z = 0;
    FLOAT32 scale_factor = 0;
    bool scale_to_unit_trig = false;
    bool scale_by_object = false;
    FLOAT32 scale_object = 0;
    FLOAT32 translation_x = 0;
    FLOAT32 translation_y = 0;
    FLOAT32 translation_z = 0;
    bool center_trig = false;
    bool flip_x_at_read = false;
    bool flip_yz_at_read = false;
    bool unit_center_at_read = false;
    bool vbo_use = false;
    bool vbo_stream = false;
    bool draw_contour = false;
    FLOAT32 draw_contour_color_red = 0;
    FLOAT32 draw_contour_color_green = 0;
    FLOAT32 draw_contour_color_blue = 0;
    FLOAT32 draw_contour_color_alpha = 0;
    bool draw_file_normal = false;
    bool force_normal = false;
    bool draw_uv = false;
    bool draw_poly = false;
    INT32 tex_change = 0;
    INT32 draw_mtl_offset = 0;
    bool tex_object_rotation = false;
    bool tex_object_stick_bbox = false;
    INT32 skip = 0;
    bool morph_pre_process = false;
    INT32 channel_id = 0;
    o_str model_filename;
    INT32 model_object_nb = 0;
    INT32 model_point_nb = 0;
    INT32 model_normal_nb = 0;
    INT32 model_uv_nb = 0;
    INT32 model_triangle_nb = 0;
    INT32 model_poly_nb = 0;
    FLOAT32 bounding_box_center_x = 0;
    FLOAT32 bounding_box_center_y = 0;
    FLOAT32 bounding_box_center_z = 0;
    FLOAT32 bounding_box_min_x = 0;
    FLOAT32 bounding_box_min_y = 0;
    FLOAT32 bounding_box_min_z = 0;
    FLOAT32 bounding_box_max_x = 0;
    FLOAT32 bounding_box_max_y = 0;
    FLOAT32 bounding_box_max_z = 0;
    INT32 prim_drawn = 0;
    bool ignore_hidden_layer = false;
    bool export_layer_name = false;
    bool tessellate_mesh = false;
    INT32 tessellate_tri_size = 0;
    bool draw_by_object = false;
    bool draw_by_id = false;
    bool draw_by_name = false;
    o_str name_selector;
    INT32 object_start = 0;
    INT32 object_stop = 0;
    INT32 object_offset_id = 0;
    bool random_color_by_id = false;
    INT32 object_legend = 0;
    FLOAT32 object_legend_offset_x = 0;
    FLOAT32 object_legend_offset_y = 0;
    FLOAT32 object_legend_offset_z = 0;
    FLOAT32 object_legend_scale = 0;
    bool clipping = false;
    INT32 clipping_type = 0;
    INT32 cluster_nb_x = 0;
    INT32 cluster_nb_y = 0;
    INT32 cluster_nb_z = 0;
    INT32 cluster_nb_out = 0;
    INT32 cluster_debug = 0;
    FLOAT32 clip_dist = 0;
    FLOAT32 clip_dist_alpha = 0;
};
