#pragma once
// c_bdd: the base of every module (the object a layer holds that generates
// or processes something), its neutral operations, the process-wide module
// state (current and user-interface modules, the edited modules, the class
// branch and the shared empty module), and c_bdd_empty, the module of a
// layer without one. The first module alive makes the class branch and the
// empty module; the last one deletes the branch. View thread only.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "object/obj_link.h"
#include "object/obj_ui.h"

class c_param_class_branch_bdd;

// The bounding volume a module fills and its draw_bounding_box draws.
struct bdd_bounding_box {
    FLOAT32 center[3] = {0, 0, 0};
    FLOAT32 radius = 0;
    FLOAT32 half[3] = {0, 0, 0};
    // radius = length of the half extents.
    void update_radius();
    // The solid box: centre +- radius on every axis for the "radius" modes
    // of bounding_box_force (1, 2), else centre +- half extents.
    void draw() const;
};

// The mapping values for which a grid last generated its texture
// coordinates; a reset record (NaN floats, no source) differs from any.
struct bdd_map_state {
    c_obj_ui* source = nullptr;  // the grid module that gives coordinates, if any
    INT32 dataset = -1;          // its dataset (uv_src_bdd_dataset_id)
    bool flip_uv = false, mirror_u = false, mirror_v = false, hexa = false;
    FLOAT32 corners[4] = {NAN, NAN, NAN, NAN};  // u start, u end, v start, v end
    FLOAT32 hexa_values[5] = {NAN, NAN, NAN, NAN, NAN};  // scaled offsets 2, 4, 6, du, dv
    bool same_as(const bdd_map_state& other) const;
};

// What the modules ask of the layer that holds them and of the render-state
// nodes of the layer being processed. The module tree sets them at start
// (layer_plug); a null entry reads as "no such node" or "no".
struct bdd_layer_services {
    // The layer's module-class index as applied (-1 when unknown).
    INT32 (*class_index)(c_obj_ui* layer) = nullptr;
    // The module that the layer had current before its own.
    c_obj_ui* (*prev_module)(c_obj_ui* layer) = nullptr;
    // Where the layer keeps its model selector and multiple mode (32-bit
    // values), with its current model and multiple nodes; false when the
    // object is no layer.
    bool (*standard_rows)(c_obj_ui* layer, void** use_model, void** use_multiple, c_obj_ui** model_node,
                          c_obj_ui** multiple_node) = nullptr;
    // The layer being updated: draw with normals / needs normals at all.
    bool (*wants_normals)() = nullptr;
    bool (*needs_normals)() = nullptr;
    // The current model node: its axis (0 X, 1 Y, 2 Z) and size vector;
    // false when there is none.
    bool (*model)(INT32* axis, FLOAT32 size[3]) = nullptr;
    // The layer's deformer node, when it exists and is active, deforms
    // count xyz points from src into dst; false when nothing was done.
    bool (*deform)(FLOAT32* dst, const FLOAT32* src, INT32 count) = nullptr;
    // Whether deform would deform: the layer's deformer node exists and is
    // active (and not switched off for a draw).
    bool (*deform_on)() = nullptr;
    // Switches the layer's deformer node off for a draw (true) and on again
    // (false): deform does nothing in between.
    void (*deform_suspend)(bool suspended) = nullptr;
    // The current render node: the primitive strips are drawn with (GL
    // enum), whether its random colours are on, and the per-vertex random
    // colour function (it enables colour material) with a running counter.
    UINT32 (*primitive)() = nullptr;
    bool (*random_colors)() = nullptr;
    void (*random_color)(INT32 counter) = nullptr;
    // The current colour node's colour; false when there is none.
    bool (*color)(FLOAT32 rgba[4]) = nullptr;
    // The current mapping node sends implicit texture coordinates.
    bool (*tex_implicit)() = nullptr;
    // Texture coordinates of a u x v grid from the current mapping node.
    void (*uv_from_map)(FLOAT32* uv, INT32 count_u, INT32 count_v) = nullptr;
    // The current mapping node's values; false when there is none.
    bool (*map_state)(bdd_map_state* out) = nullptr;
    // The application's global_resolution times the current model node's
    // resolution (1 when either is missing).
    FLOAT32 (*resolution)() = nullptr;
    // The application's global_size_factor (1 when there is none).
    FLOAT32 (*global_size)() = nullptr;
    // The current mapping node's effective u and v extents; false without
    // one.
    bool (*tex_extent)(FLOAT32* u, FLOAT32* v) = nullptr;
    // n x n points of the fixed dust cloud (white, size 4).
    void (*draw_dust)(INT32 n) = nullptr;
    // Starts a run of random colours: the current render node's random
    // colour function fetched again (colour material on), whatever counter
    // the run's first colour takes.
    void (*random_colors_begin)() = nullptr;
    // Ends a run of random colours: colour material off, the current
    // materials applied again at their next use.
    void (*random_colors_end)() = nullptr;
    // The current view camera's eye position, and its camera-to-world
    // transform of a point in place; false without a camera.
    bool (*eye)(FLOAT32 out[3]) = nullptr;
    bool (*cam_to_world)(FLOAT32 p[3]) = nullptr;
    // The third row of the current view camera's world-to-eye matrix with
    // its translation (a point's depth is p . row[0..2] + row[3]); false
    // without a camera.
    bool (*view_depth_row)(FLOAT32 out[4]) = nullptr;
    // The layer being drawn starts from the identity model-view matrix.
    bool (*layer_from_identity)() = nullptr;
    // The current render node's line colour (top_red .. top_alpha) and its
    // gouraud switch; false without a render node.
    bool (*line_color)(FLOAT32 rgba[4]) = nullptr;
    bool (*gouraud)() = nullptr;
    // The current render node left GL lighting on when it applied itself;
    // false without a render node.
    bool (*lighting_on)() = nullptr;
    // The current mapping node's wraps and filters applied to the bound 2D
    // texture.
    void (*apply_tex_params_2d)() = nullptr;
    // The view camera's frustum test of a sphere (true without a camera).
    bool (*sphere_visible)(const FLOAT32 centre[3], FLOAT32 radius) = nullptr;
    // The current render node's line width and line smoothing; false
    // without a render node.
    bool (*line_style)(FLOAT32* width, bool* smooth) = nullptr;
    // The current mapping node's projection axis (0 .. 2), s and t scales
    // and offsets; false without a node or when it takes its coordinates
    // from a uv module or a projector camera.
    bool (*map_planes)(INT32* axis, FLOAT32 scale[2], FLOAT32 offset[2]) = nullptr;
    // The global colour modifier applied in place (colour x factor + offset
    // on the four channels); false, colour untouched, while it is off or
    // absent.
    bool (*color_modify)(FLOAT32 rgba[4]) = nullptr;
    // The next free numbered snapshot name (without extension); false, out
    // emptied, when there is none.
    bool (*snap_filename)(o_str* out) = nullptr;
};
extern bdd_layer_services bdd_layer_service;

// The user-interface camera as the modules edited with the mouse map the
// pointer: its world width at the depth of the world origin (normalised
// viewport units to world units), its right and up axes and its position
// in world space, and its sub-viewport setting.
struct bdd_ui_view {
    FLOAT32 scale = 1;
    FLOAT32 right[3] = {1, 0, 0};
    FLOAT32 up[3] = {0, 1, 0};
    FLOAT32 position[3] = {0, 0, 0};
    bool sub_viewport = false;
    FLOAT64 sub_left = 0, sub_right = 1, sub_bottom = 0, sub_top = 1;
};

class c_bdd;

// What the editing registry and the edited modules ask of the layers above
// (the input handling, the viewports, the cameras); set by the program at
// start. A null entry reads as "nothing known".
struct bdd_edit_services {
    // A module registered for this frame's editing for the first time, and
    // a module leaving the registry for good (destroyed).
    void (*registered)(c_bdd* module) = nullptr;
    void (*gone)(c_bdd* module) = nullptr;
    // The last mouse position over the GL window (pixels, origin at the top
    // left) and the window height.
    bool (*mouse)(INT32* x, INT32* y, INT32* window_height) = nullptr;
    // The current viewport (x, y, width, height in pixels from the bottom
    // left).
    bool (*viewport)(INT32 rect[4]) = nullptr;
    // The user-interface camera.
    bool (*ui_view)(bdd_ui_view* out) = nullptr;
    // The object id of the current view camera; false when there is none.
    bool (*view_camera)(UINT32* id) = nullptr;
    // The world point under the mouse at the depth of `world`, through the
    // projection and view of the camera of that object id and the current
    // viewport; false when the id names no camera.
    bool (*mouse_to_world)(UINT32 camera_id, const FLOAT32 world[3], FLOAT32 out[3]) = nullptr;
    // Centres the camera of that object id on the point, its x and y
    // translation back to 0; false when the id names no camera.
    bool (*camera_center)(UINT32 camera_id, const FLOAT32 point[3]) = nullptr;
    // A module is being dragged with the mouse (from the press on it to the
    // release).
    bool (*module_drag)() = nullptr;
};
extern bdd_edit_services bdd_edit_service;

// The picking pass as the modules with pickable items use it (set by the
// renderer at start; while null no item is named and nothing is picked).
struct bdd_pick_services {
    // The picking pass is running.
    bool (*in_pass)() = nullptr;
    // A placeholder name at the start of the module's items, the item's
    // 1-based number loaded over it, a sub-item's 1-based number and its
    // priority pushed around its drawing, and the pops.
    void (*items_begin)() = nullptr;
    void (*item_set)(INT32 item) = nullptr;
    void (*sub_item_begin)(INT32 sub_item, INT32 priority) = nullptr;
    void (*sub_item_end)() = nullptr;
    void (*items_end)() = nullptr;
    // The last pass's best entry of the layer id read into a 0-based item
    // and sub-item (exactly two inner names); the layer's entries removed.
    bool (*take)(UINT32 layer_id, bool need_priority, INT32* item, INT32* sub_item) = nullptr;
};
extern bdd_pick_services bdd_pick_service;

// On in the one drawing of a frame in which modules update: the layers group
// sets it for each of its drawings (off in the further views of a multi-view
// layout, the screens after the first of a multi-screen set-up, the stereo
// eye that does not update and the picking pass); a layer then calls its
// module's update, otherwise only its record_current. On outside any group.
extern bool update_pass;

class c_bdd : public c_obj_ui {
public:
    explicit c_bdd(c_factory_base* factory);
    ~c_bdd() override;
    // The abstract category factory "bdd" ("Bdd", under "obj_ui"), built on
    // first use.
    static c_factory_base* get_factory();

    // Process-wide module state (view thread).
    struct state {
        // Links: each reads null once its module is destroyed.
        c_obj_link<c_obj_ui> cur;           // module of the layer updated last
        c_obj_link<c_obj_ui> ui;            // module the mouse and keys edit
        c_obj_link<c_obj_ui> lua_cur;       // module scripts chose (set_lua_cur)
        c_obj_link<c_obj_ui> multiple_src;  // module that made the last layer attribute push
        std::set<c_bdd*> edited;           // modules registered for editing
        std::vector<c_bdd*> edited_list;   // the same in registration order
        c_param_class_branch_bdd* branch = nullptr;  // while any module exists
        c_bdd* empty = nullptr;            // the shared empty module
        UINT32 ring_base = 0;              // eight display lists (c_init); 0: none
        UINT32 ring_next = 0;              // the list the next compilation uses
    };
    static state g;
    // Short names kept by the layers.
    static c_obj_link<c_obj_ui>& cur;
    static c_obj_link<c_obj_ui>& ui;
    static c_obj_link<c_obj_ui>& lua_cur;
    static c_obj_link<c_obj_ui>& multiple_src;
    static c_bdd*& empty;

    // Reserves the display-list ring (GL context current); a second call is
    // refused with an error line.
    static void c_init();
    // Makes the shared empty module when no module exists yet (and with it
    // the class branch). Null when it can't be made.
    static c_bdd* ensure_base();
    // Deletes the shared empty module (teardown).
    static void release_base();
    // Entries of the class branch, and the factory of an entry (null for
    // entry 0, outside 0 .. count - 1, or without a branch).
    static INT32 class_count();
    static c_factory_base* class_at(INT32 i);

    bool draw_before_on = false;  // the layer calls draw_before ahead of draw

    // The layer holding the module, or null.
    c_obj_ui* get_layer() const;
    // Standard rows: name_symbo, "use_model", "use_multiple"; gives 3.
    INT32 attach_layer_params();
    // name_symbo alone; gives 1.
    INT32 attach_name_param();
    // The row after *position bound to the layer's model selector; advances
    // *position.
    void attach_model_param(INT32* position);
    static c_obj_ui* find_module(c_obj_ui* start, C_PCHAR name, c_obj_ui* candidate);
    static void draw_point_marker(const FLOAT32* point, FLOAT32 size);
    static void register_ui_edit(c_bdd* module);
    static void clear_ui_edit();
    static c_bdd* find_ui_target();
    static bool dispatch_key(INT32 key, UINT8 state, INT32 a, INT32 b, INT32 c);
    static void release_ui_edit();
    static void toggle_ui_intercept();
    static bool wants_normals();
    static bool needs_normals();
    static void save_obj_vertices(FILE* file, const FLOAT32* xyz, INT32 count);

    // c_obj_ui operations. The attach runs the class's binding again: a
    // class that binds its rows in param_bind alone has them bound at every
    // attach (its layer's rows once the layer holds it, its status texts as
    // they are now), as a class with an attach of its own does there.
    void param_attach() override;
    void update() override;
    void draw() override;
    void draw_cell(FLOAT32 size) override;

    // Module operations (neutral here).
    virtual void alloc();
    virtual void dealloc();
    // In a drawing of the frame that does not update (update_pass off): the
    // module does not step, it only makes itself the current module of its
    // kind as its update would, so that what the layers after it read is
    // the same in every drawing of the frame.
    virtual void record_current() {}
    virtual void draw_bounding_box() {}
    virtual void draw_before() {}
    virtual void draw_normal_point(FLOAT32 length) { (void)length; }
    virtual void draw_normal_face(FLOAT32 length) { (void)length; }
    virtual bool get_class_flag() { return false; }
    virtual INT32 get_point_dataset_nb();
    virtual bool set_point_dataset(INT32 index);
    virtual INT32 get_point_nb();
    virtual void set_point_nb(INT32 count);
    virtual FLOAT32* get_points();
    virtual void erase_points();
    virtual FLOAT32* get_point_pt(INT32 index);
    virtual bool get_point(FLOAT32* xyz, INT32 index);
    virtual bool set_point(INT32 index, const FLOAT32* xyz);
    virtual INT32 get_point_and_id(FLOAT32* xyz, INT32 index);
    virtual bool copy_points(FLOAT32* xyz, INT32 count);
    virtual FLOAT32* get_normals();
    // Whether the module gives its own texture coordinates.
    virtual bool has_tex_coor() { return false; }
    virtual INT32 get_segment_nb();
    virtual void* get_segments();
    virtual void get_segment(FLOAT32* start, FLOAT32* end, INT32 index);
    virtual void set_color(INT32 slot, const FLOAT32* rgba);
    // Which colour slots the module paints with: used entry i = slot
    // indices[i] for the first count entries.
    virtual void use_color(const INT32* indices, INT32 count);
    // A colour map from an image of the 2D bank, read at (u offset + w x u
    // scale, v offset).
    virtual void set_color_map(INT32 slot, INT32 image, FLOAT32 u_offset, FLOAT32 v_offset, FLOAT32 u_scale,
                               FLOAT32 v_scale);
    virtual void use_color_map(const INT32* indices, INT32 count);
    virtual void transfer_blobs_to(c_bdd* destination, C_PCHAR class_text);
    // Blob sources and receivers: a source calls add_source on its receiver
    // once per frame; the receiver pulls the source's blobs at its next
    // update. The base takes no source. A receiver signs in with
    // blob_receiver_sign; a destroyed module leaves every signed receiver's
    // set of sources at once (forget_source).
    virtual void add_source(c_bdd* source);
    virtual void forget_source(c_bdd* source);
    // What a source's transfer_blobs_to hands its receiver, one blob at a
    // time, already in the receiver's coordinates: a valid blob with its id,
    // centre and box. The base takes none.
    virtual void take_blob(INT32 id, FLOAT32 x, FLOAT32 y, FLOAT32 x_min, FLOAT32 x_max, FLOAT32 y_min,
                           FLOAT32 y_max);
    static void blob_receiver_sign(c_bdd* receiver, bool in);
    // The live module of object id `id`, or null (the id of a module gone
    // or of another object gives null).
    static c_bdd* blob_target_of(UINT32 id);
    // A tracked blob as a blob-tracking module hands it: track id,
    // normalised centre, box edges and movement since the last frame.
    struct tracked_blob {
        INT32 id = 0;
        FLOAT32 x = 0, y = 0;
        FLOAT32 right = 0, top = 0, left = 0, bottom = 0;
        FLOAT32 dx = 0, dy = 0;
    };
    // Fills `out` with the module's tracked blobs, in order; the base has none.
    virtual void get_tracked_blobs(std::vector<tracked_blob>& out) { out.clear(); }
    // Object id of the blob-tracking module that last finished an active
    // update (0 when none); blob_target_of gives it while it lives.
    static UINT32 blob_tracker_id;
    // A source's receiver: the "bdd_blob" module named `name`, looked up the
    // tree from this module unless `id` still names it; `id` keeps its
    // object id between frames (0 when none). The receiver found takes this
    // module as a source for its next update.
    c_bdd* blob_target_sign_in(const o_str& name, UINT32& id);
    virtual bool get_random_point(FLOAT32* xyz, FLOAT32 time);
    virtual bool get_random_point_and_velocity(FLOAT32* xyz, FLOAT32* velocity, FLOAT32 time);
    virtual bool get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 time);
    virtual bool intersect_ray(const FLOAT32* origin, const FLOAT32* second, FLOAT32* hit);
    // -2 when the class has no data to load.
    virtual INT32 load_data(C_PCHAR fname);
    virtual void save_obj_file(FILE* file);
    // Writes the module as an OBJ file; nothing when it can't be opened.
    virtual void save_obj_file(const o_str& fname);
    virtual void save_obj_file_points(FILE* file);
    virtual void save_obj_file_normals(FILE* file);
    virtual bool can_ui_intercept() { return false; }
    virtual bool set_ui_intercept(bool on) { (void)on; return false; }
    virtual bool is_ui_intercept(INT32 x, INT32 y, INT32 buttons) { (void)x; (void)y; (void)buttons; return false; }
    // Editing with the keys and the mouse, for the modules registered with
    // register_ui_edit: a key (code, special, modifiers: bit 0 CTRL, bit 1
    // SHIFT, bit 2 ALT, mouse x and y), true when taken; whether the mouse
    // lies over the module; the press (true starts a drag; gives the start
    // pair), each move of the drag, the release (the press pair, y
    // negated) and a wheel turn (true when used). The module reads the
    // mouse itself (bdd_edit_service.mouse). The base takes nothing, and
    // the mouse lies over it while it intercepts.
    virtual bool do_key(INT32 key, UINT8 special, INT32 modifiers, INT32 x, INT32 y);
    virtual bool ui_is_over() { return is_ui_intercept(0, 0, 0); }
    virtual bool ui_mouse_down(FLOAT64& x, FLOAT64& y);
    virtual void ui_mouse_move() {}
    virtual void ui_mouse_up(FLOAT64 x, FLOAT64 y) { (void)x; (void)y; }
    virtual bool ui_mouse_wheel(FLOAT64 amount) { (void)amount; return false; }

protected:
    // The "method %s() not implemented" error line of an operation.
    void not_implemented(C_PCHAR name);

};

// "bdd_empty" ("Bdd empty", sub menu "Internal"): the shared module of the
// layers without one; no parameters, no behaviour.
class c_bdd_empty : public c_bdd {
public:
    explicit c_bdd_empty(c_factory_base* factory = get_factory());
    ~c_bdd_empty() override;
    static c_factory_base* get_factory();
};
