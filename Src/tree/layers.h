#pragma once
// c_layers: a layers group ("Group(Layers)"): up to 26 layers (Layer_A to
// Layer_Z) drawn together under one set-up: screen and stereo pass, a Lua
// script, its Local Traxs, its 16 Local Cameras, an optional frame buffer
// object and TRS transform, values and a meter. A module holds up to 96
// groups. The layers are objects of the class "layer" (made through its
// factory when it is registered). Drawing is in layers_draw.cpp. View
// thread only.
#include <memory>

#include "object/obj_link.h"
#include "object/obj_ui.h"
#include "object/speed.h"

class c_cameras;
class c_fbo;
class c_lua_wrap;
class c_obj_value;
class c_traxs;

class c_layers : public c_obj_ui {
public:
    static constexpr INT32 LAYER_NB = 26;
    static constexpr INT32 CAMERA_NB = 16;
    static constexpr INT32 CONTEXT_NB = 8;

    explicit c_layers(c_factory_base* factory = get_factory());
    ~c_layers() override;
    // Registry name "layers", label "Group(Layers)", extension "layers_param".
    static c_factory_base* get_factory();

    c_obj_ui* get_sub_obj(INT32 index) override { return layer_get_from_index(index); }
    // As the base, without the switch line while a frame is drawn.
    void set_active(bool value) override;
    void draw() override;
    bool update_then_draw_by_lua() override { return draw_by_lua(); }
    void param_bind() override;
    void param_attach() override;
    void param_update_flags() override { param_update_ui(); }
    void become_ui() override;

    // ------------------------------------------------ identity
    // layers_id_local = n, label "Group_" n, header renamed.
    void set_id_local(INT32 n);
    const o_str& get_comment() const { return comment; }

    // ------------------------------------------------ layers
    // The layer of a slot, null for an empty slot or outside 0 .. 25.
    c_obj_ui* layer_get_from_index(INT32 i) const;
    // The layer of a slot, made when empty (null when the layer class is not
    // registered); the caller keeps i within 0 .. 25.
    c_obj_ui* layer_get_always_from_index(INT32 i);
    // A new layer in an empty slot; a taken slot: "The current layer already
    // exist" and null.
    c_obj_ui* new_layer(INT32 i);
    void delete_layer(INT32 i);
    // Moves the layer of a Layer row by step slots; false when either slot
    // lies outside 0 .. 25.
    bool layer_move(c_param* row, INT32 step);
    INT32 layer_index_of_param(const c_param* row) const;

    // First set-up (again after clear when a group is read anew): the Local
    // Cameras emptied (16 slots), the camera indexes 0, the values made when
    // missing, index_end 0, a new "total" meter (no readings) and its
    // interface object, made when missing, showing it.
    void init();
    // Makes or empties the Local Cameras ("can't allocate cameras for
    // c_layers" in the group's error box when they can't be made).
    void init_cameras();
    // Deletes every child and owned object: traxs, script, cameras,
    // transform, values, frame buffer object, layers, meter interface (its
    // meter unlinked first), meter.
    void clear();
    // What clear deletes, retired at once (object/obj_ui.h, c_obj_step):
    // gone for lookups, links and scripts while it waits for clear.
    void retire_content();
    // A script's reload of the group from base path P: clear, init, then
    // load_group. P may carry an extension (the group's own file name) and
    // is read against the module's folder, then the default folder. Asked
    // under a step (the group's own draw, a layer's script under it), what
    // the group holds is retired at once and the reload runs when the
    // outermost step ends. Refused when no file of the group is found under
    // P (ERR_ANY, one error line naming P and the folders): the group is
    // then left as it was.
    static INT32 reload(c_obj_ui* group, C_PCHAR path);

    // ------------------------------------------------ files (layers_files.cpp)
    // A group with base path P: R.lua_wrap, R.traxs, R.values,
    // R.layers_param, R.cams, R.fbo, R.transfo and its layers D/fx_a.layer
    // .. D/fx_z.layer (R: P relative to the default folder, D its folder),
    // or all of them in the bundle P.qvk_layers_all. A group loaded or saved
    // while a module's bundle is open goes into that bundle.
    // The result of reading R.layers_param (0 also when it is missing). (The
    // object's own load and save keep working on one parameter file.)
    INT32 load_group(C_PCHAR path);
    // 0.
    INT32 save_group(C_PCHAR path);
    INT32 load_all(C_PCHAR path);
    INT32 save_all(C_PCHAR path);
    // The layers from R.layers (a bind of 26 file names) when it exists,
    // else from the fx_ letters.
    void layer_load_all(C_PCHAR base);
    // Each layer to D/fx_<letter>; outside a bundle, the .layer file of an
    // empty slot is removed so that a deleted layer does not come back.
    void layer_save_all(C_PCHAR base);
    // Loads slot i (0 .. 25) from a layer file, the layer made when missing.
    void layer_load(INT32 i, C_PCHAR fname);

    // ------------------------------------------------ user interface
    static void layer_ui_set(c_layers* group, INT32 n);
    static void become_ui(c_layers* group);
    static c_obj_ui* set_camera_ui(c_layers* group, INT32 n);
    static c_obj_ui* camera_ui_next(c_layers* group);
    static c_obj_ui* camera_ui_prev(c_layers* group);
    static void traxs_set_focus(c_layers* group);
    // The Local Traxs, made on first call ("can't allocate traxs for
    // c_layers" when they can't be made).
    c_traxs* get_traxs();
    // The status text (a process-wide string) and its base part.
    C_PCHAR make_status_text();
    C_PCHAR status_base() const { return status_base_.c_str(); }
    void param_update_ui();

    // ------------------------------------------------ drawing (layers_draw.cpp)
    void draw_single_low(C_PCHAR label);
    // True when it drew or the group is inactive; false at the 16th nesting
    // with "layers recursion max allowed is 16" as the reference error.
    bool draw_by_lua();
    void draw_in_multiple();
    bool draw_prepare();
    void draw_fbo_and_cam();
    void draw_layers();
    void draw_end();
    // One of the four steps above asked on its own (a script's draw_begin,
    // draw_fbo_and_cam, draw_layer_all, draw_end): a draw of the group for
    // its depth and its busy mark, as its whole draw is.
    enum class draw_step { prepare, fbo_and_cam, layers, end };
    void draw_step_alone(draw_step step);

    // ------------------------------------------------ fields
    INT32 viewport = 1;
    INT32 stereo = 1;
    bool multiple_only = false;
    INT32 layers_id_local = 0;
    INT32 index_cur = 0;
    INT32 index_end = 0;
    bool layer_on[LAYER_NB] = {};
    c_obj_ui* layers[LAYER_NB] = {};
    INT32 lowest = LAYER_NB + 1;
    INT32 highest = 0;
    // The camera current before the group's own (a link, as camera_last).
    c_obj_link<c_obj_ui> camera_saved;
    bool camera_saved_set = false;
    INT32 use_camera = 0;
    INT32 camera_index_view = 0;
    INT32 camera_index_ui = 0;
    bool camera_lock_view_to_ui = true;
    c_obj_value* values = nullptr;
    bool lua = false;
    c_lua_wrap* lua_wrap = nullptr;
    c_traxs* traxs = nullptr;
    INT32 traxs_channel_offset = 0;
    INT32 traxs_control_offset = 0;
    bool traxs_on = false;
    bool off_at_load = false;
    bool on_at_load = false;
    bool used_for_picking = true;
    bool time_buffer_use = true;
    FLOAT32 time_buffer_value = 1;
    bool do_gl_finish_at_end = false;
    bool profile = false;
    c_obj_link<c_obj_ui> camera_last;
    c_cameras* cameras = nullptr;
    bool transfo = false;
    bool matrix_pushed = false;
    c_obj_ui* trs = nullptr;
    bool skip_draw = false;
    bool skip_trig = false;
    INT32 fbo_mode = 1;
    c_fbo* fbo = nullptr;
    bool fbo_mark = false;
    o_str comment;
    // The group's "total" meter around its draw: made by the constructor and
    // by each init, released by clear (null between the two).
    std::unique_ptr<c_speed> meter;
    c_speed_ui* meter_ui = nullptr;

    // ------------------------------------------------ process-wide
    // Links: each reads null once its group is gone (the four-view gizmos
    // and the overlay's status line read them at any time).
    static c_obj_link<c_layers> cur;       // the group being drawn, or drawn last
    static c_obj_link<c_layers> ui;        // the group of the user interface
    static c_obj_link<c_layers> cam_ui;    // the group whose camera the interface took
    static c_obj_link<c_layers> cam_last;  // the group that set a camera last
    // The layer selected in the user interface (null for an empty slot).
    static c_obj_link<c_obj_ui> layer_ui;
    // Row indexes found by name in the table (-1 when absent).
    struct rows {
        INT32 layer_a, lua, values, traxs, fbo, use_camera, camera, transfo, camera_index_view, camera_index_ui,
            timing_layers, base, group_more;
    };
    static const rows& row();
    // Finds a row by the matching rule of the table names (first letter any
    // case; a lower-case letter also matches its upper case; "_" matches a
    // blank; the table name may go on with "..." or "->").
    static INT32 find_row(C_PCHAR name);
    static INT32 live_count;

    // The multiple context table around nested draws. push counts one level
    // and, below 8 levels, pushes the layer attributes and saves cur, the
    // current lights group, the current camera and draw_primary_pass; at 8
    // or more it says "LayerS attribute stack full, too much multiple with
    // layer" and saves nothing (false). pop restores what its level saved
    // (false when it saved nothing) and counts the level down to 0.
    static bool context_push();
    static bool context_pop();
    static INT32 context_depth_get();

private:
    // A new "total" meter in place of the one before (its readings gone),
    // timing lines under the speed master's "print_group"; the interface
    // object, when there is one, shows it.
    void meter_new();
    void used_range_recompute();
    c_obj_ui* camera_at(INT32 index);
    o_str status_base_;
};

// Gives every user-interface render-state pointer the value of its current
// counterpart; set by the layer class (null: nothing).
extern void (*layer_ui_snapshot)();
