#pragma once
// Four small classes beside the view camera: the master camera (process-wide
// scale and angles every camera applies), the ship (twelve motions of the
// user-interface camera), the stencil node of a layer and the stereo node.
// This file gives their registrations, parameter rows, the GL values of
// the stencil options, the stereo fields and line code, and the ship's
// moves. View thread only.
#include "object/obj_ui.h"
#include "render/frame_pass.h"

class c_master_camera : public c_obj_ui {
public:
    explicit c_master_camera(c_factory_base* factory = get_factory());
    ~c_master_camera() override;
    // Registry name "master_camera", label "Master Camera", extension
    // "master_camera".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 7;
    void param_bind() override;

    // The process-wide values every master camera object shows.
    struct globals {
        FLOAT32 scale[3] = {1, 1, 1};
        INT32 euler_order = 5;
        FLOAT32 yaw = 0, pitch = 0, roll = 0;
    };
    static globals global;
};

class c_ship : public c_obj_ui {
public:
    explicit c_ship(c_factory_base* factory = get_factory());
    ~c_ship() override;
    // Registry name "ship", label "Ship", extension "ship".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 28;
    static constexpr INT32 MOTION_NB = 12;
    void param_bind() override;

    INT32 navigation = 0;  // "None", "Joystick"
    FLOAT32 speed_translation = 1, speed_rotation = 1;
    // In the order rotation right, left, up, down, roll right, left,
    // translation right, left, up, down, forward, backward.
    bool bool_motion[MOTION_NB] = {};
    FLOAT32 analog_motion[MOTION_NB] = {};

    // While active: each of the twelve channels moves the user-interface
    // camera by (on ? 1 : 0) + analog. Without a usable camera nothing moves
    // and the reason is told once until it changes.
    void update() override;
    // The same with extra on/off inputs (the keys' pulses; null: none).
    void update_with(const bool* pulses);

    // The process-wide ship made with the global render nodes (null before).
    static c_ship* instance;
};

class c_stencil : public c_obj_ui {
public:
    explicit c_stencil(c_factory_base* factory = get_factory());
    ~c_stencil() override;
    // Registry name "stencil", label "Stencil", extension "stencil".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 9;
    void param_bind() override;
    // Applies the node: the clear when asked; the test switched on (only
    // while the GL preference stencil_allow is on) with its function and
    // operations, or switched off; the node becomes cur.
    void update() override;

    // GL_NEVER .. GL_NOTEQUAL of a stencil_test option (0 .. 7; clamped).
    static UINT32 gl_test(INT32 option);
    // GL_KEEP .. GL_INVERT of an operation option (0 .. 5; clamped).
    static UINT32 gl_op(INT32 option);

    bool stencil_clear = false;
    INT32 stencil_clear_value = 0;
    bool stencil = false;
    INT32 stencil_test = 1;
    INT32 stencil_reference = 1;
    INT32 stencil_mask = 1;
    INT32 stencil_op_fail = 0, stencil_op_depth_fail = 0, stencil_op_depth_pass = 0;

    // The default node, made with the first layer and deleted with the last;
    // the current node; the node current when the user-interface layer was
    // updated.
    static c_stencil* def;
    static c_stencil* cur;
    static c_stencil* ui;
};

class c_stereo : public c_obj_ui {
public:
    explicit c_stereo(c_factory_base* factory = get_factory());
    ~c_stereo() override;
    // Registry name "stereo", label "Stereo", extension "stereo".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 23;
    void param_bind() override;
    // quad_buffer_used = quad_buffer_asked and quad_buffer_have.
    void update() override;

    // The field state the render pass drives, with the node's settings
    // copied in (active, eye swap, flip, quad buffers, line code).
    stereo_frame_state* frame_state();
    // Selects a field: right_eye = b xor eye_swap; the first field (and the
    // update field) unless active and drawing the right buffer (which updates
    // only without quad buffers).
    void set_right_buffer(bool b);
    // Frame-sequential step: with flip the buffer alternates; gives
    // field_for_update.
    bool next_field();
    // Draw buffer of the current field: back or front, left or right with
    // quad buffers.
    void select_draw_buffer(bool back);
    // line_code_pixel_nb while active with the line code, else 0.
    FLOAT32 line_code_height() const;
    // The bar at the bottom of the window: the left quarter during a left
    // field, three quarters during a right one, the rest black. Leaves the
    // viewport on the strip.
    void draw_line_code();

    stereo_frame_state state;
    bool& quad_buffer_used = state.quad_buffer_used;
    bool quad_buffer_asked = false, do_flip = false, line_code = false, line_code_blue = false;
    INT32 line_code_pixel_nb = 1;
    bool frustum_active = true, frustum_left_centered = true;
    FLOAT32 frustum_eye_interval = 0.05f, frustum_near_plane_offset = 0;
    bool eye_active = false;
    FLOAT32 eye_interval = 0.05f, eye_angle_degree = 0;
    bool eye_swap = false;
    bool& right_eye = state.right_eye;
    bool& right_buffer = state.right_buffer;
    bool& field_first = state.field_first;
    bool& field_for_update = state.field_for_update;

    // Whether the window's GL context has quad-buffered stereo (set at start).
    static bool quad_buffer_have;
    // The process-wide stereo node (made at start-up, phase 3).
    static c_stereo* instance;
};

// Makes the process-wide ship (once; with the global render nodes).
void ship_create();
// The ship and the stereo node for the input handling and the render pass
// (ui_input_service.ship_cam, render_service.stereo and its line code), and
// the stereo flags the text reads (text_stereo).
void camera_nodes_plug();
// Makes the process-wide stereo node (once; third start-up phase), a child
// of `parent` (the application object; the root's current node when null),
// gives it the parameter list's focus and reads whether the context has
// quad-buffered stereo (GL context current).
void stereo_create(c_obj_ui* parent);
