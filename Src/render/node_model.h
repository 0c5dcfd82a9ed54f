#pragma once
// c_model: the base sizes that a layer gives the modules it draws (scaled by
// the application's global size factor), and c_multiple: the node that makes
// a layer's module draw copies of itself (its table, the copy range and the
// values kept from its rows). View thread only.
#include "image/img_hold.h"
#include "object/obj_link.h"
#include "object/obj_ui.h"

// The application's global size factor (1 while unset); set by the
// application object.
extern FLOAT32 (*app_global_size_factor)();

class c_model : public c_obj_ui {
public:
    explicit c_model(c_factory_base* factory = get_factory());
    ~c_model() override;
    // Registry name "model", label "Model", extension "model".
    static c_factory_base* get_factory();
    void param_attach() override;
    // Becomes the current model; the scaled sizes from the rows.
    void update() override;
    // "X", "Y" or "Z" of axe_object.
    C_PCHAR get_axe_name() const;

    INT32 axe_object = 2;
    FLOAT32 resolution = 1;
    FLOAT32 size_u = 1, size_v = 1, size_axe = 1, size_factor = 1;
    FLOAT32 scaled[3] = {1, 1, 1};

    // The current model is the shared node record of the model kind.
    static c_model* cur();
};

class c_img_2d;

class c_multiple : public c_obj_ui {
public:
    static constexpr INT32 PARAMETER_NB = 16;
    static constexpr INT32 MODE_LUA = 15;

    explicit c_multiple(c_factory_base* factory = get_factory());
    ~c_multiple() override;
    // Registry name "multiple", label "Multiple", extension "multiple".
    static c_factory_base* get_factory();
    void param_attach() override;
    // Becomes the current multiple node; the copy range, the scaled sizes
    // and the kept reciprocals and squares from the rows.
    void update() override;
    // The mode of a drawing: MODE_LUA while the script hook exists, else type.
    INT32 mode(bool script_hook) const { return script_hook ? MODE_LUA : type; }

    // Rows.
    INT32 render = 0, type = 1, alignment = 0, axe = 1;
    FLOAT32 resolution = 1;
    INT32 translation = 0;
    FLOAT32 size_u = 1, size_v = 1, size_axe = 1, size_factor = 1, size_jitter = 0, size_jitter_exponent = 1;
    FLOAT32 offset_u = 0, offset_v = 0, offset_axe = 0;
    o_str target_name;
    INT32 start = 1, stop = 1;
    bool color_from_xy = false;
    INT32 image_color_bind = 0;
    bool image_linear = false;
    FLOAT32 image_scale_u = 0, image_scale_v = 0, image_offset_u = 0, image_offset_v = 0;
    bool image_clamped = false;
    INT32 image_gradient_bind = 0;
    FLOAT32 image_gradient_min = 0, image_gradient_max = 1;
    bool image_gradient_normalize = false;
    FLOAT32 image_gradient_size_min = 0, image_gradient_size_max = 1;
    bool image_gradient_size_inverse = false;
    INT32 index = 0, index_u = 0, index_v = 0, index_w = 0, nb = 0, nb_u = 0, nb_v = 0, nb_w = 0;
    FLOAT32 parameter[PARAMETER_NB] = {};

    // Kept by update.
    INT32 first = 1, last = 1, count = 1;
    FLOAT32 scaled[3] = {1, 1, 1};
    FLOAT32 image_scale_u_inv = 0, image_scale_v_inv = 0;
    FLOAT32 image_gradient_min_sq = 0, image_gradient_max_sq = 1;
    // The update prepared the copies (render not "Regular" and copies allowed).
    bool prepared = false;

    // Derived by prepare: the two axes beside axe, whether the module must
    // give normals, the jitter width, the images and the gradient window's
    // size mapping. scaled is the effective instance size.
    INT32 axis_u = 2, axis_v = 0;
    bool oriented = false;
    FLOAT32 jitter = 0;
    // Held from the update to the draws that follow it (c_img_hold): a
    // draw without its update reads what the last update took.
    c_img_hold<c_img_2d> color_image;
    c_img_hold<c_img_2d> gradient_image;
    FLOAT32 gradient_size_base = 1, gradient_size_span = 0;
    // Per draw (the multiple draw sets them): the mode, the running number
    // in first .. last, the targets of the drawing modes, whether an
    // operation pushed the matrix itself, the bounding-box switch saved.
    INT32 mode_cur = 1;
    INT32 number = 1;
    // Links: a hook or script the drawing runs may delete one.
    c_obj_link<c_obj_ui> target_group;
    c_obj_link<c_obj_ui> target_module;
    c_obj_link<c_obj_ui> target_layer;
    // The modes that pick their target at each copy's number ("LAYERS",
    // "LAYER"): the group and the layer being drawn when the copies began,
    // which no copy draws.
    c_obj_link<c_obj_ui> origin_group;
    c_obj_link<c_obj_ui> origin_layer;
    bool matrix_pushed = false;
    bool bounding_box_saved = false;
    INT32 point_op = -1;  // the alignment whose point operation runs; -1 none yet
    INT32 frame_op = -1;  // 1 frame, 3 frame with offset; -1 none yet
    // The instance being drawn: its point and size; the steps that map the
    // grid indices onto 0..1. Written by the modules and the operations.
    FLOAT32 position[3] = {};
    FLOAT32 current_size[3] = {};
    FLOAT32 step_u = 1, step_v = 1, step_w = 1;

    // The derived state above from the rows (images from the 2D bank).
    void prepare();
    // The colour of the instance at a point from the colour image, times
    // the current colour node's colour, sent to GL when it changed.
    void get_img_color_at(const FLOAT32* point);
    // Display lists may hold the instance shape: the GL preference allows it
    // and the current node's mode is FACE_CROSS .. AXE.
    static bool is_list_drawable();
    // Modes of "type".
    enum : INT32 {
        NUMBER = 0, FACE, FACE_CROSS, FACE_THREE, CUBE, BOX, SPHERE, ELLIPSE, CONE, AXE,
        LAYERS_PREV, LAYERS_NAME, MODULE_NAME, LAYERS, LAYER, LUA
    };

    // The current multiple node is the shared node record of the multiple kind.
    static c_multiple* cur();
};
