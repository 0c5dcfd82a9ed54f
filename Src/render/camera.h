#pragma once
// c_quorvelcam: the view camera with which layers are drawn. This file gives
// its class registration, its parameter rows (and which rows are not in use
// while others say so), the two steps every camera shares, and the camera's
// network block: its numeric rows packed as floats, and the check a received
// block passes before it is applied. The matrices and the navigation come
// with the renderer. View thread only.
#include <cfloat>
#include <vector>

#include "base/o_str.h"
#include "base/print_repeat.h"
#include "object/obj_link.h"
#include "object/obj_ui.h"

class c_net_blk;
namespace gl {
class ubo;
}

// The content of the camera uniform block (432 bytes, column-major floats).
struct camera_block {
    FLOAT32 view[16];           // world to eye
    FLOAT32 proj[16];
    FLOAT32 proj_view[16];      // proj x view
    FLOAT32 view_inv[16];       // camera to world
    FLOAT32 proj_inv[16];
    FLOAT32 proj_view_inv[16];
    FLOAT32 position[3];        // column 3 of view_inv
    FLOAT32 near_clip;
    FLOAT32 far_clip;
    FLOAT32 unused[3];
    FLOAT32 coc[4];             // circle of confusion distances
};
static_assert(sizeof(camera_block) == 432);
constexpr UINT32 CAMERA_BLOCK_BINDING = 12;

// What the camera reads of the layers above the renderer, set at start by
// the tree: the current viewport rectangle (false when none; the GL
// viewport shadow is used then), and the application of the viewport a
// camera chooses by its "viewport" row, which makes it current.
struct camera_links {
    bool (*viewport_rect)(INT32 out[4]) = nullptr;
    void (*viewport_apply)(INT32 kind) = nullptr;
    // Whether a frame buffer object is bound (the viewport is then kept).
    bool (*fbo_bound)() = nullptr;
    // Hands the moves the keys and the mouse made on the interface camera
    // to its rows before it computes its matrices.
    void (*ui_sync)() = nullptr;
    // The colour of the view captions (the overlay's); while null the
    // current colour is kept.
    void (*caption_color)(FLOAT32 rgba[4]) = nullptr;
    // The character cell of the view captions in pixels (the overlay's);
    // while null 8 x 16.
    void (*caption_cell)(FLOAT32& width, FLOAT32& height) = nullptr;
    // The current module's own share of the global view: its three scales
    // multiply `scale`, its yaw, pitch and roll add to `angles`; false (both
    // kept) without a current module.
    bool (*module_globals)(FLOAT32 scale[3], FLOAT32 angles[3]) = nullptr;
    // Whether the current viewport is the render area's: only there does a
    // perspective camera take its multi-screen cell's part of the frustum.
    bool (*render_viewport_current)() = nullptr;
    // The camera's own sub-viewport: `owned` (made when null, as a viewport
    // object of the tree) set to the rectangle and applied, so that it is
    // the current viewport and the projection takes its aspect; gives the
    // object (null when none could be made).
    c_obj_ui* (*sub_viewport_apply)(c_obj_ui* owned, INT32 x, INT32 y, INT32 width, INT32 height) = nullptr;
    // The reference grid and axes at the application's grid size (the
    // update of a camera whose draw_axe is on).
    void (*draw_reference_grid)() = nullptr;
};
extern camera_links camera_link;

class c_quorvelcam : public c_obj_ui {
public:
    explicit c_quorvelcam(c_factory_base* factory = get_factory());
    ~c_quorvelcam() override;
    // Registry name "quorvelcam", label "Camera", extension "cam".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 176;
    void param_bind() override;
    // The rows marked not in use while their switch says so, and the caption
    // of "Viewport Stuff..." naming the selected viewport.
    void param_update_flags() override;

    // A network block: the first 165 rows in row order, in the parameters'
    // flat value form (4 bytes a bool, integer, symbol or float, 8 a double;
    // groups and names nothing); the rows of "Misc...", "Net..." and
    // "Global..." are never exchanged.
    void net_pack(std::vector<UINT8>& out);
    // The length in bytes of such a block.
    INT32 net_block_length();
    // Applies a received block to the rows; refused (false, with a message)
    // when its sender is not allowed to drive this instance or its length is
    // not that of a camera block.
    bool net_apply(const c_net_blk& blk);
    // The same from raw bytes and a sender already checked.
    bool net_apply_bytes(const void* bytes, INT32 length);

    // Viewport Stuff
    INT32 viewport = 0;  // "RENDER", "CURVE", "FOCUS", "INFO", "WINDOW"
    bool sub_viewport = false;
    double sub_viewport_left = 0, sub_viewport_right = 1, sub_viewport_bottom = 0, sub_viewport_top = 1;
    bool sub_viewport_pixel = false;
    INT32 sub_viewport_pixel_left = 0, sub_viewport_pixel_size_x = 100;
    INT32 sub_viewport_pixel_top = 0, sub_viewport_pixel_size_y = 100;
    // Stereo
    bool stereo_use = false;
    bool stereo_frustum_active = true;
    FLOAT32 stereo_frustum_eye_interval = 0.05f, stereo_frustum_convergence_dist = 3.33f;
    bool stereo_eye_active = true;
    FLOAT32 stereo_eye_interval = 0.05f, stereo_eye_angle_degree = 0;
    // Projection and modes
    bool perspective = true;
    FLOAT32 focal = 60, ortho_size = 8;
    bool focal_horizontal = false, focal_link_to_target_dist = false;
    INT32 focal_forced_height = 0;
    bool lookat = false;
    INT32 lookat_target = 0;  // "Center", "LIGHT_0" .. "LIGHT_7"
    bool flying = false, orbiting = false;
    // Orbiting
    bool orbiting_play = true;
    FLOAT32 orbiting_time_factor = 1;
    bool orbiting_restart_trig = false;
    FLOAT32 tra_sin[3][2] = {};  // x, y, z: frequency, amplitude
    FLOAT32 rot_orbit[3][3] = {};  // x, y, z: frequency, sine frequency, sine amplitude
    bool ui_lock = false, axe_visible = true, draw_on = true, draw_axe = false;
    // Where
    FLOAT32 position[3] = {0, 0, 0};
    FLOAT32 center[3] = {0, 0, 0};
    bool center_offset_use = true;
    FLOAT32 center_offset[3] = {0, 0, 0};
    FLOAT32 sca[3] = {1, 1, 1};
    FLOAT32 sca_factor = 1;
    FLOAT32 rot_center[3] = {0, 0, 0};
    FLOAT32 rot[3] = {0, 0, 0};
    FLOAT32 rot_offset[3] = {0, 0, 0};
    FLOAT32 tra[3] = {0, 0, -3.33f};
    bool tra_offset_use = true;
    FLOAT32 tra_offset[3] = {0, 0, 0};
    INT32 euler_order = 5;  // "XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX"
    FLOAT32 pitch = 0, yaw = 0, roll = 0;
    FLOAT32 final_scale[3] = {1, 1, 1};
    // Clip
    FLOAT32 clip_close_perspective = 0.04f, clip_far_perspective = 50;
    FLOAT32 clip_close_ortho = -15, clip_far_ortho = 15;
    FLOAT32 clip_offset[4] = {0, 0, 0, 0};  // left, right, bottom, top
    // Circle of confusion
    bool depth_of_field = true;
    FLOAT32 coc[4] = {0, 5, 6, 30};  // near out, near in, far in, far out
    // Matrix cooking: element 4c + r of column c, row r.
    bool multiply_matrix_view = false;
    FLOAT32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool add_matrix_projection = false;
    FLOAT32 p[16] = {};
    // Intersection
    bool intersection_compute = false;
    FLOAT32 plane_z = 0;
    FLOAT32 target_on_plane[3] = {0, 0, 0};
    bool angle_compute = false;
    FLOAT32 angle_hori = 0, angle_vert = 0;
    // UI triggers: align x, -x, y, -y, z, -z, reset sca, rot, tra, all.
    bool trig[10] = {};
    // Misc
    FLOAT32 ortho_size_x = 0, ortho_size_y = 0;
    bool overlap_active = true;
    // Net
    INT32 net_channel = 0;  // 0 "No", 1 .. 128
    FLOAT32 frustum_offset_x = 0, frustum_offset_y = 0;

    // ---------------------------------------------------------- per frame
    void update() override;
    void become_ui() override;
    // The frame's work for a view type (0 main, 1 right, 2 top, 4 front):
    // network receive, viewport, derived values, matrices, switch_to, send.
    void update_view(INT32 view_type);
    // Makes this camera current: the block written to the shared buffer at
    // binding 12, the GL projection and model-view loaded.
    void switch_to();
    // Derived values from the rows (triggers, orbiting, look-at, focal link).
    void prepare();
    void compute_matrices(INT32 view_type);
    void compute_matrix_projection(bool perspective_allowed, FLOAT32 out[16], FLOAT32& near_out, FLOAT32& far_out);
    void compute_matrix_view(FLOAT32 out[16]);
    // One error line when the projection rows give no projection, once
    // while it lasts; said again only after they gave one.
    void report_projection(bool degenerate, bool persp);
    // prepare, then the projection with perspective allowed into
    // `projection` when it is given (near and far dropped), then the view.
    void compute_view_and_projection(FLOAT32 view[16], FLOAT32* projection);
    // The GL model-view matrix pushed with its shadow, then the identity
    // loaded for the main view (type 0), the camera-to-world matrix for the
    // side views (1, 2, 4); nothing for another type. The caller pops it.
    void push_camera_frame();
    // Every received block of the camera's channel applied in order (slave).
    void net_receive();
    // The camera's block sent on its channel through link 0 (master).
    void net_send();
    // The current viewport rectangle (x, y, width, height).
    static void viewport_rect(INT32 out[4]);

    // ---------------------------------------------------------- operations
    static c_quorvelcam* get_ui_cam();
    // Null with "No ui cam, can't use it" or "Ui cam is locked, can't use
    // it : %s"; the silent form prints nothing.
    static c_quorvelcam* get_ui_cam_unlocked();
    static c_quorvelcam* get_ui_cam_unlocked_silent();
    // Type 0 .. 12 (rotations, translations of the cooking matrix, reset);
    // a null camera means the unlocked interface camera. False for other
    // types or no camera.
    static bool move_by_type(c_quorvelcam* camera, INT32 type, double amount);
    // Cooking matrix <- Ry(ay) Rx(ax) Rz(az) K, degrees.
    void rotate_by_angles(double ax, double ay, double az);
    void translate_view(double dx, double dy, double dz);
    void move_by_vectors(const FLOAT32 v[3], const FLOAT32 w[3]);
    static void align(c_quorvelcam* camera, INT32 axis, bool positive);
    static void reset(c_quorvelcam* camera);
    static void reset_translation(c_quorvelcam* camera);
    static void reset_scale(c_quorvelcam* camera);
    static void reset_rotation(c_quorvelcam* camera);
    static void reset_pitch_roll(c_quorvelcam* camera);
    static void restart_orbiting(c_quorvelcam* camera);
    static void flip_perspective(c_quorvelcam* camera);
    static void flip_orbiting(c_quorvelcam* camera);
    static void flip_orbiting_play(c_quorvelcam* camera);
    static void flip_flying(c_quorvelcam* camera);
    static void set_flying(c_quorvelcam* camera, bool on);
    // The model-view of the object about to be drawn and its culling scale.
    static void after_transfo(c_quorvelcam* camera, bool flag);
    void update_after_transfo();
    bool is_sphere_visible(const FLOAT32 centre[3], FLOAT32 radius) const;
    // The same with one record x, y, z, radius.
    bool is_sphere_visible(const FLOAT32 sphere[4]) const { return is_sphere_visible(sphere, sphere[3]); }
    // The GL matrix of the current mode pushed with its shadow; the pop
    // also marks the after-transform state dirty.
    void push_matrix();
    void pop_matrix();
    // Slider forms: the orthographic size as a share of the orthographic
    // depth (clip_close_ortho - clip_far_ortho), the distance tra_z as a
    // share of the perspective depth (clip_far_perspective -
    // clip_close_perspective).
    void set_ortho_size_normalized(FLOAT32 x);
    FLOAT32 get_ortho_size_normalized() const;
    void set_distance_normalized(FLOAT32 x);
    FLOAT32 get_distance_normalized() const;
    // A point given in fractions of the view moved into the sub-viewport's
    // fractions when the sub-viewport is on; unchanged otherwise.
    void map_to_sub_viewport(double& x, double& y) const;
    // The camera gizmo (when its "draw" row is on), numbered when index >= 0.
    void draw_gizmo(INT32 index);
    // A caption at the lower left of the camera's view.
    void caption(C_PCHAR text);
    // The world point under the mouse at the depth of `p`: prepare, then a
    // fresh projection (perspective allowed) and view, the GL viewport and
    // the mouse at (mouse_x, mouse_y), window pixels from the top of a
    // window `window_height` high. False (out untouched) when the viewport
    // has no size or the point or the mouse has no image.
    bool mouse_to_world(const FLOAT32 p[3], FLOAT64 mouse_x, FLOAT64 mouse_y, INT32 window_height, FLOAT32 out[3]);
    // Point transforms with the matrices last stored in the block.
    void world_to_cam(FLOAT32 p[3]) const;
    void cam_to_world(FLOAT32 p[3]) const;
    void world_to_screen(FLOAT32 p[3]) const;
    void screen_to_world(FLOAT32 p[3]) const;
    void cam_to_screen(FLOAT32 p[3]) const;
    void screen_to_cam(FLOAT32 p[3]) const;

    // The current camera and the interface camera (links: null once their
    // camera is destroyed), the shared uniform buffer.
    static c_obj_link<c_quorvelcam> cur;
    static c_obj_link<c_quorvelcam> ui;
    static gl::ubo* ubo;

    camera_block block{};
    INT32 view_type = 0;
    FLOAT32 s_eff[3] = {1, 1, 1};
    FLOAT32 target[3] = {0, 0, 0};
    FLOAT32 lookat_eye[3] = {0, 0, 0};
    FLOAT32 lookat_to[3] = {0, 0, 0};
    FLOAT32 t_eff[3] = {0, 0, 0};
    FLOAT32 a_eff[3] = {0, 0, 0};
    // Orbiting phases (turns): translation x y z, rotation x y z, rotation sine x y z.
    double phase[9] = {};
    double orbit_last = DBL_MAX, orbit_elapsed = 0;
    INT32 orbit_frame = -1;  // the frame (frame_render_index) of the last orbit step
    FLOAT32 focal_last = -42;
    FLOAT32 planes[8] = {};  // left, right, bottom, top pairs
    FLOAT32 cull_scale = 1;
    FLOAT32 cam_to_world_m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    FLOAT32 modelview_after[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool dirty = false;
    // The sub-viewport the camera made and holds (deleted with it).
    c_obj_link<c_obj_ui> sub_viewport_obj;
    FLOAT32 axis_right[3] = {}, axis_up[3] = {}, axis_back[3] = {};
    // The lines of a projection that can't be made, orthographic and
    // perspective apart, counted as one site each whatever their numbers.
    c_print_repeat projection_repeat;

    // Shared by every camera: degrees and world units per unit of navigation.
    static FLOAT32 rotation_step;
    static FLOAT32 translation_step;
    // The caption of "Viewport Stuff...", shared by the class.
    static o_str viewport_caption;
};
