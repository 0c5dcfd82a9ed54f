#pragma once
// The frame render pass: one frame is render_begin (the frame start: the
// switches derived from the preferences, the masters' per-frame updates, the
// program clock, the devices, the quit step), draw::render_field (the render
// area, the stereo fields and multi-screen cells, the four-view layout, the
// picking pass, the frame statistics) and render_after (the frame end: the
// network sends, dialog updates, snapshot shooting, the swap decision,
// vertical sync, statistics, running-time and memory reports). The window's
// GL context swaps the buffers after the display callback, only when the
// frame decided so (frame_swap_flag, platform/system_context.h).
//
// Parts of the frame that belong to other subsystems (the module tree, the
// cameras, the stereo node, picking, the overlay, snapshots, the network
// sends, ...) are reached through render_service: each subsystem plugs its
// entry when it exists; an empty entry is skipped, as the subsystem's own
// missing object would be.
//
// Everything here runs on the view thread with the GL context current.
#include "base/types.h"
#include "gol/core/frame_counter.h"

class c_obj_ui;

// ---------------------------------------------------------------- frame state

// True from the middle of render_begin to the middle of render_after.
extern bool in_frame;
// Decided by render_after for the swap that follows the frame and the draw
// buffer of the next frame; false at start.
extern bool swap_this_frame;
// The last buffer given to glDrawBuffer (0 before the first).
extern UINT32 draw_buffer;
// GL_MULTISAMPLE as the pass last set it.
extern bool multisample_on;
// The view being drawn (one of the VIEW_ values below).
extern INT32 view_type_cur;
// Frames completed since start.
extern INT32 frames_rendered;
// The picking object of this frame: set by the picking update when picking
// is allowed and active this frame, cleared by render_begin.
extern c_obj_ui* picking_current;
// True except while the side views of the four-view layout are drawn: the
// cameras narrow their projection to the multi-screen cell only then.
extern bool multi_screen_on;
// True except while the side views of the four-view layout are drawn: the
// layers' trax groups update only then.
extern bool traxs_update_allowed;
// Whether the layers' traxs are updated (a preference row of the module
// tree's frame update, start value true): the picking pass turns it off
// while it draws.
extern bool traxs_layers_update;
// The program time as a 32-bit float, stored at frame start for the trax
// functions.
extern FLOAT32 trax_time;
// Set by the mapping node when it left a texture matrix other than the
// identity; the field loads the identity back and clears it.
extern bool texture_matrix_changed;

// The views: the main view and the three side views of the four-view layout.
constexpr INT32 VIEW_MAIN = 0;
constexpr INT32 VIEW_RIGHT = 1;
constexpr INT32 VIEW_TOP = 2;
constexpr INT32 VIEW_FRONT = 4;
// The application's view_type: "One_view", "Four_view".
constexpr INT32 VIEW_TYPE_ONE = 0;
constexpr INT32 VIEW_TYPE_FOUR = 1;


// ---------------------------------------------------------------- render area

// Window pixels, origin at the bottom left, recomputed each frame by
// draw::compute_render_area.
struct render_area_geometry {
    FLOAT32 window_w = 0;
    FLOAT32 window_h = 0;
    FLOAT32 left_reserve = 0;    // the focus panel, with clean_focus and clean_render
    FLOAT32 bottom_reserve = 0;  // stereo line code, plus the bottom panel with clean_render
    FLOAT32 avail_w = 0;
    FLOAT32 avail_h = 0;
    FLOAT32 x = 0;
    FLOAT32 y = 0;
    FLOAT32 w = 0;
    FLOAT32 h = 0;
    FLOAT32 cx = 0;  // x + w / 2: the main view's origin in the four-view layout
    FLOAT32 cy = 0;
};
extern render_area_geometry render_geometry;

// The rectangle of a side view (draw::set_view_viewport): whole pixels and
// whether it has a positive size.
struct view_viewport_rec {
    INT32 x = 0;
    INT32 y = 0;
    INT32 width = 0;
    INT32 height = 0;
    bool valid = false;
};
extern view_viewport_rec view_viewport;

// ---------------------------------------------------------------- parameters

// Frame parameters that the application object binds to its parameters of
// the same names.
extern bool sleep_render_before;
extern INT32 sleep_render_before_millisec;
// frame_render_index (frames started): gol/core/frame_counter.h.
extern bool frame_render_verbose;
extern FLOAT32 frame_time_in_sec;  // the render meter's last time
extern FLOAT32 frame_per_sec;      // the render meter's last rate

// The print-frame-rate switch (off at start): the per-frame "Rendering" line
// of render_after. flip prints the switch line "Print frame rate".
extern bool print_frame_rate_on;
void flip_print_frame_rate();

// ---------------------------------------------------------------- neighbours

// The stereo node's field state as the pass sets and reads it. GL buffer
// names are GL enums.
struct stereo_frame_state {
    bool active = false;
    bool eye_swap = false;
    bool do_flip = false;
    bool quad_buffer_asked = false;
    bool quad_buffer_have = false;  // the pixel format has stereo buffers
    bool quad_buffer_used = false;  // asked and available, refreshed at frame start
    bool right_buffer = false;
    bool right_eye = false;
    bool field_first = true;
    bool field_for_update = true;
    bool line_code = false;
    INT32 line_code_pixel_nb = 0;
    UINT32 front_buffer = 0x0404;  // GL_FRONT
};

struct render_services {
    // --- frame start
    // One task slot of the compute master, taken at frame start and given
    // back at frame end.
    void (*compute_task_begin)() = nullptr;
    void (*compute_task_end)() = nullptr;
    // The NVIDIA control panel's step (when it exists, is loaded and active).
    void (*nvidia_control_panel_update)() = nullptr;
    // The lighting device's colours (when it is active).
    void (*lighting_device_update)() = nullptr;
    // The display information and power masters' per-frame updates.
    void (*display_info_update)() = nullptr;
    void (*power_master_update)() = nullptr;
    // The snapshot object: its update, whether a shoot is in progress (it
    // then drives time itself), whether a shoot is pending, and the shoot
    // from a GL buffer.
    void (*snap_update)() = nullptr;
    // Makes the snapshot object when there is none (the global render
    // nodes' creation); gives it, null when it could not be made.
    c_obj_ui* (*snap_create)() = nullptr;
    // Deletes the snapshot object (the global render nodes' release).
    void (*snap_release)() = nullptr;
    bool (*snap_active)() = nullptr;
    bool (*snap_shoot_pending)() = nullptr;
    void (*snap_shoot)(UINT32 read_buffer) = nullptr;
    // The network object's per-frame update, and its frame-end output (the
    // frame's trax and MIDI blocks, the OSC destinations).
    void (*net_update)() = nullptr;
    void (*net_frame_end)() = nullptr;
    // The devices' per-frame update.
    void (*devices_update)() = nullptr;
    // The texture-stream master's frame update (allocates the pixel-buffer
    // pool the first time its pbo_use is on).
    void (*texture_flux_update)() = nullptr;
    void (*opencv_update)() = nullptr;
    // Background stepping of the 2D and 3D image banks.
    void (*image_banks_step)() = nullptr;
    void (*quandrel_update)() = nullptr;
    void (*video_bind_update)() = nullptr;
    void (*datagrid_update_all)() = nullptr;
    // The application object's save_trig (null: none).
    bool* (*app_save_trig)() = nullptr;
    // The quit step of the application triggers (may end the process).
    void (*quit_step)() = nullptr;
    // The global clear-screen module: its creation with the render nodes,
    // update, draw (clears the field), and whether it clears the colour
    // this frame (its clear_color_now).
    void (*clear_screen_create)() = nullptr;
    void (*clear_screen_update)() = nullptr;
    void (*clear_screen_draw)() = nullptr;
    bool (*clear_screen_color_now)() = nullptr;

    // --- field
    // The stereo node's state (null: no node, one field into the back or
    // front buffer) and its line code.
    stereo_frame_state* (*stereo)() = nullptr;
    void (*stereo_line_code_draw)() = nullptr;
    // Height of the bottom panel (its y + height) kept free with clean_render.
    FLOAT32 (*bottom_panel_extent)() = nullptr;
    // Swaps the two neighbour sets of every boid universe.
    void (*boids_swap)() = nullptr;
    // Empties the set and list of modules registered for mouse and key editing.
    void (*edit_modules_clear)() = nullptr;
    // Submits both eyes to the headset (when the tracker is started, active
    // and submitting).
    void (*vr_submit)() = nullptr;
    // The headset's wait for the next poses, last step of the frame end.
    void (*vr_frame_end)() = nullptr;
    // Picking: the update (sets picking_current), then the pass around the
    // main view.
    void (*picking_update)() = nullptr;
    void (*picking_begin_pass)() = nullptr;
    void (*picking_end_pass)() = nullptr;
    // The application's multi-screen object, made the current one: its cell
    // counts (false: no object, one cell and no narrowing), the cell being
    // drawn, and the viewport of a rectangle narrowed to that cell and
    // applied.
    bool (*multi_screen_cells)(INT32& x_nb, INT32& y_nb) = nullptr;
    void (*multi_screen_cell_select)(INT32 x_index, INT32 y_index, INT32 cell_index) = nullptr;
    void (*multi_screen_apply_viewport)(FLOAT32 x, FLOAT32 y, FLOAT32 width, FLOAT32 height) = nullptr;
    // The main view camera's near-plane bounds narrowed to the current cell,
    // and the cell's rotation (turns) and scale steps added to the camera's;
    // false (nothing changed) without a current multi-screen object.
    bool (*multi_screen_frustum)(FLOAT32& left, FLOAT32& right, FLOAT32& top, FLOAT32& bottom) = nullptr;
    bool (*multi_screen_steps)(FLOAT32* rotation, FLOAT32* scale) = nullptr;
    // The modules object's update then draw, for the view being drawn.
    void (*modules_update_and_draw)() = nullptr;
    // The render area's viewport object placed on a side view's rectangle
    // and made the current viewport, so that the cameras that draw into the
    // render area draw into that view; while null only the GL viewport is set.
    void (*render_viewport_set)(INT32 x, INT32 y, INT32 width, INT32 height) = nullptr;
    // Every camera of the camera list draws its gizmo (side views).
    void (*cameras_draw_gizmos)() = nullptr;
    // Writes a caption at the lower left of the current camera's view; false
    // when there is no current camera.
    bool (*camera_caption)(C_PCHAR text) = nullptr;
    // Clears the current texturing node.
    void (*texturing_clear)() = nullptr;
    // The overlay: its image, and its render (flatland).
    void (*flatland_overlay_image)() = nullptr;
    void (*flatland_render)() = nullptr;

    // --- frame end
    // The open dialog wrappers' updates (skipped while their list is busy).
    void (*dialog_wrappers_update)() = nullptr;
    // The "FILM_ON" notice of a film started this frame.
    void (*film_start_notice)() = nullptr;
};
extern render_services render_service;

// What the pass reads of the folders above it: the application's view type,
// its overlay and window modes, and the module tree's current layer. Set at
// start (render_plug, tree_plug); while an entry is null the pass draws one
// view, keeps no focus panel, takes a camera format of 0 x 0 in a window,
// and leaves the current layer as it is.
struct render_app_services {
    // The application's view_type (null: no application).
    INT32* (*view_type)() = nullptr;
    // The right edge of the overlay's focus area (its x + width).
    FLOAT32 (*focus_panel_right)() = nullptr;
    // The camera format's size (in full screen, the windowed mode it came
    // from) and whether the window is in full screen.
    void (*camera_format)(INT32& width, INT32& height, bool& full_screen) = nullptr;
    // Clears the module tree's current layer.
    void (*layer_current_clear)() = nullptr;
};
extern render_app_services render_app_service;

// ---------------------------------------------------------------- the pass

void render_begin();
void render_after();
// The three stages in order.
void render_frame();
// Adds one to frame_render_index; "Render frame : %d" when
// frame_render_verbose is on.
void render_frame_count();
bool is_in_frame();
// The frame number stored by the frame start (frame_render_index).
INT32 render_frame_number();
// Writes a caption at the lower left of the current camera's view; "%s() No
// cur Cam" without a current camera.
void render_view_caption(C_PCHAR text);
// One or two stereo fields with the node's eye state set.
void stereo_render_field_eyes(stereo_frame_state* stereo);
// The record that the window events keep the client area in (phase 2).
void render_area_create();
// Plugs the pass's own entries: the texture streams' frame update, the
// render classes, the camera nodes, the render nodes' release and the frame
// number into the connection drawing. Called once at program start, by the
// application's render_plug (app/render_plug.h).
void render_pass_plug();

namespace draw {
void render_field();
void compute_render_area();
void render_field_eye();
// The module pass of one view; VIEW_MAIN runs every multi-screen cell.
void render_view(INT32 view_type);
// The start of every drawing pass over the module list (each view, eye and
// multi-screen cell): the feedback pass count grows by one and the
// feedback-used flag is cleared.
void modules_pass_begin();
void set_view_viewport(INT32 view_type);
// The clear that actions and data loads ask for: nothing when the
// clear-screen module clears the colour this frame, else two clears of
// colour and depth.
void clear_screen();
// One clear of colour and depth, or of both stereo back buffers.
void clear_stereo_buffers();
// glDrawBuffer when the buffer differs from draw_buffer.
void set_draw_buffer(UINT32 buffer);

// Window pixels (y from the top) against the render area (frame_services.cpp):
// 0 outside the area with clean_render (10 pixels of margin), 2 without a
// usable user-interface camera or outside the main quarter of the four
// views, else 1.
INT32 render_area_hit(INT32 x, INT32 y);
// In the main view with a usable user-interface camera.
bool is_in_main_view(INT32 x, INT32 y);
// Whether the last frame was drawn at the render area's present size: false
// from a resize until the next frame, when the views under the mouse are
// not yet laid out for the window (the GL viewport is still the old one).
// True without a render area.
bool frame_fits_window();
// The place in the render area, (0, 0) lower left and (1, 1) upper right;
// 0 along an axis of zero size.
void window_to_render_xy(double* u, double* v, INT32 x, INT32 y);
}  // namespace draw

// Puts the frame state back to its start values (tests).
void frame_pass_reset();
