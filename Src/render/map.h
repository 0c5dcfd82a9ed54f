#pragma once
// c_map: the mapping node through which a layer (or a texture unit) sets its
// texture coordinates, texture environment, wrapping, filtering, blending
// and alpha test. This file gives its parameter rows, the settings record
// the coordinate generators read (map_current.h) and the texturing nodes'
// hooks that make and read mapping nodes; map_gl.cpp applies the state to
// GL. View thread only.
#include "base/o_str.h"
#include "object/obj_link.h"
#include "object/obj_ui.h"
#include "render/map_current.h"

class c_map : public c_obj_ui {
public:
    explicit c_map(c_factory_base* factory = get_factory());
    ~c_map() override;
    // Registry name "mapping", label "Mapping", extension "map".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 97;
    void param_bind() override;
    // The uv source's and the projector camera's names link to the objects
    // found before; camera_index to the camera of that index.
    void param_attach() override;
    // The effective texture dimension; with texture unit 0 active, the GL
    // state and the settings record too, and the node becomes the current
    // mapping node (a texture unit's node, updated with its own unit
    // active, leaves the current node as it was).
    void update() override;

    // 0 when textures are not allowed, 2 while the feedback texture is in
    // use, else tex_use.
    INT32 effective_dimension() const;
    // The coordinate settings from the rows: flips, hexagonal offsets and the
    // window, which is the coordinate range of the last update (offset -
    // origin, size x factor, centred when asked), as the corner tables are.
    void fill_settings();
    // The caption: "1D ", "2D " or "3D " (nothing for NO), then the mode
    // name and a space with explicit coordinates, else "Hexa " with
    // hexagonal mapping, then the environment mode name and a space.
    void build_caption(o_str& out) const;

    INT32 tex_use = 0;  // "NO", "1D", "2D", "3D"
    bool tex_implicit = true;
    INT32 tex_mode = 0;
    INT32 tex_axe = 1;
    bool texture_feedback = false;
    bool uv_src_bdd_use = false;
    o_str uv_src_bdd_name_symbo;
    INT32 uv_src_bdd_dataset_id = 1;
    bool tex_flip_uv = false, tex_mirror_u = false, tex_mirror_v = false, tex_coor_centered = false;
    FLOAT32 tex_ori[3] = {0, 0, 0};   // u, v, w
    FLOAT32 tex_size[3] = {1, 1, 1};  // tex_u, tex_v, tex_w
    FLOAT32 tex_factor = 1;
    bool tex_rot = false;
    FLOAT32 tex_rot_u = 0, tex_rot_v = 0, tex_rot_axe = 0;
    bool tex_by_side = false;
    FLOAT32 tex_left = 0, tex_right = 1, tex_bottom = 0, tex_top = 1, tex_w_min = 0, tex_w_max = 1;
    FLOAT32 tex_speed[3] = {0, 0, 0};
    FLOAT32 tex_speed_factor = 1;
    bool tex_restart_trig = false;
    bool tex_hexa = false;
    FLOAT32 tex_hexa_du = 0, tex_hexa_dv = 0;
    FLOAT32 tex_offset_2 = 1, tex_offset_4 = 1, tex_offset_6 = 1, tex_offset_factor = 0;
    INT32 camera_use = 0;  // "No", "BY_NAME", "BY_INDEX"
    o_str camera_name_symbo;
    INT32 camera_index = 0;
    bool lookat = false;
    FLOAT32 eye[3] = {0, 0, 0};
    FLOAT32 target[3] = {0, 0, 0};
    FLOAT32 rot[3] = {0, 0, 0};
    INT32 tex_wrap[3] = {1, 1, 1};
    bool tex_force_min_mag = false;
    INT32 tex_2d_minification = 0;
    INT32 tex_2d_magnification = 0;
    FLOAT32 lod_min = 0, lod_max = 16;
    INT32 tex_env_mode = 0;
    bool blend = true;
    INT32 blend_equation = 2, blend_src = 6, blend_dst = 7;
    bool blend_separate = false;
    INT32 blend_alpha_equation = 2, blend_alpha_src = 6, blend_alpha_dst = 7;
    INT32 alpha_test = 1;
    FLOAT32 alpha_threshold = 0;
    FLOAT32 blend_color[5] = {1, 1, 1, 1, 1};  // red, green, blue, grey, alpha
    bool polygon_smooth = false;
    INT32 polygon_smooth_hint = 0;
    bool tex_env_do = false;
    FLOAT32 tex_env_color[5] = {1, 1, 1, 1, 1};

    // What the coordinate generators read while this node is current.
    map_settings settings;

    // --- applying the node to GL (map_gl.cpp)

    // Texture environment, blending, alpha test and polygon smoothing and the
    // scrolling range. Only the dimension is recomputed while a unit other
    // than 0 is active: false then (the node does not become current).
    bool apply_update();
    // The texture target, coordinate generation and texture matrix.
    void draw() override;
    // Wrap, level of detail and (when forced) filters on the texture bound
    // to GL_TEXTURE_1D (the S wrap only), 2D or 3D (the R wrap too).
    void apply_tex_params_1d();
    void apply_tex_params_2d();
    void apply_tex_params_3d();
    // The scrolling step at program time t (seconds): the restart trigger,
    // the step since the last call (a clock going back restarts the offsets
    // and counts from reset_time, the clock's last reset), the offsets moved
    // by -factor x step x speed;
    // then the coordinate range. `advance`: time may move in this pass.
    void scroll_and_range(FLOAT64 t, FLOAT64 reset_time, bool advance);
    // GL_FUNC_ADD .. GL_HSL_LUMINOSITY_KHR of an equation option; the
    // advanced ones (5 and above) only when the GL layer offers them, else
    // GL_FUNC_ADD.
    static UINT32 blend_equation_enum(INT32 option);
    static UINT32 blend_factor_enum(INT32 option);
    static UINT32 wrap_enum(INT32 option);
    static UINT32 filter_enum(INT32 option);
    static UINT32 env_enum(INT32 option);
    static UINT32 alpha_test_enum(INT32 option);
    // Corners read by the drawing code (quads: (u, v) x 4; boxes: (u, v, w)
    // x 8), rebuilt from the range when an update raised their flag. Each
    // setter clears the flag of the corners it wrote.
    void set_quad_corners(const FLOAT32* box);
    void set_box_corners(const FLOAT32* box);
    // The quad corners of the rectangle (x0, y0) - (x1, y1), as of a box.
    void set_quad_corners_from_rect(FLOAT32 x0, FLOAT32 y0, FLOAT32 x1, FLOAT32 y1);
    // The quad corners from four (u, v) pairs k0 .. k3 (the corners (-x, -y),
    // (-x, +y), (+x, -y), (+x, +y)): placed as k1, k0, k3, k2, each with u and
    // v swapped while tex_flip_uv is on.
    void set_corners_from_quad(const FLOAT32 k[8]);
    void reset_corners();
    const FLOAT32* quad_corners_cur();
    const FLOAT32* box_corners_cur();
    // Toggles and setters with their switch lines (the reports print only
    // once parameters exist; the feedback texture's always).
    void set_blend(bool on);
    void toggle_blend();
    void report_blend() const;
    void set_tex_implicit(bool on);
    void toggle_tex_implicit();
    void report_tex_implicit() const;
    void set_texture_feedback(bool on);
    void toggle_texture_feedback();
    void set_tex_use(INT32 n);
    void tex_use_next() { set_tex_use(tex_use + 1); }
    void tex_use_prev() { set_tex_use(tex_use - 1); }
    void report_tex_use() const;
    // The origin (tex_u_ori, tex_v_ori) and the extents (tex_u, tex_v); the
    // resets put the three origins to 0 and the three extents to 1.
    void set_tex_ori(FLOAT32 u, FLOAT32 v);
    void set_tex_uv(FLOAT32 u, FLOAT32 v);
    void reset_tex_ori();
    void reset_tex_extent();
    // The identity back into the texture matrix while a mapping left it
    // changed (texture_matrix_changed), and the mark cleared.
    static void reset_texture_matrix();
    void param_init_done() override;

    // The module giving uv coordinates (uv_src_bdd_use): found by name among
    // the modules, kept while its name matches and it lives; null: none.
    c_obj_ui* uv_source();
    // The projector camera of the "CAMERA" modes: by name in the node's
    // branch, its parent's or its grandparent's, or by index among the
    // cameras of the current layers group (camera_by_index, set by the
    // module tree); null: none.
    c_obj_ui* projector_camera();
    static c_obj_ui* (*camera_by_index)(INT32 index);

    INT32 dimension_eff = 0;     // recomputed by each update
    bool feedback_active = false;
    FLOAT32 offset[3] = {0, 0, 0};  // scrolling offsets u, v, w
    FLOAT64 last_time = 3.402823466e+38;
    FLOAT64 last_step = 0;
    FLOAT32 range_start[3] = {0, 0, 0};
    FLOAT32 range_end[3] = {1, 1, 1};
    FLOAT32 scaled[3] = {1, 1, 1};
    FLOAT32 quad_corners[8] = {0, 1, 0, 0, 1, 1, 1, 0};
    FLOAT32 box_corners[24] = {};
    bool quad_rebuild = true, box_rebuild = true;
    bool report = false;
    // The u,v source module and the projector camera found by name: links,
    // each null once its object is gone (never another object come at the
    // same address).
    c_obj_link<c_obj_ui> uv_src;
    c_obj_link<c_obj_ui> camera_found;

    static c_map* cur();
};

// Plugs the texturing nodes' mapping hooks (texturing_service): the mapping
// child of a texture unit, its mode, its exclusion (the feedback texture),
// its caption and the current mapping node.
void map_plug();
