#pragma once
// The curve and UI module classes whose editing comes with their own code
// (the 3D curve set and the adjustable control grid): what a new object
// holds and what destroy releases, the curve store with its operations on
// curves by id, and the control grids by dataset with their surface,
// editing and drawing. Also the list of the folder's module classes,
// building it registers them. View thread only.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/bdd_multiple.h"
#include "bdd/bdd_uv.h"
#include "bdd/map_server.h"
#include "draw/points.h"
#include "math/curve_3d.h"
#include "object/param.h"

class c_print_repeat;

// Owned elements by number: reaching a slot at or past the count grows the
// vector to that slot (new slots empty) and creates the element when the
// slot is empty.
template <class T>
class c_vector_server {
public:
    std::vector<std::unique_ptr<T>> items;

    INT32 count() const { return static_cast<INT32>(items.size()); }
    // The element of a slot; null for a negative slot, one past the count or
    // an empty one.
    T* find(INT32 slot) const
    {
        if (slot < 0 || slot >= count())
            return nullptr;
        return items[static_cast<size_t>(slot)].get();
    }
    // The element of a slot (0 or more), created when missing.
    T* make(INT32 slot)
    {
        if (slot >= count())
            items.resize(static_cast<size_t>(slot) + 1);
        auto& item = items[static_cast<size_t>(slot)];
        if (!item)
            item = std::make_unique<T>();
        return item.get();
    }
    // Every element deleted; the slots stay reserved, empty.
    void realloc()
    {
        for (auto& item : items)
            item.reset();
    }
};

// Ids of curves and lines run 1 .. 9999: any other id n becomes
// ((n - 1) mod 9999) + 1 with a non-negative remainder (0 gives 9999, 10000
// gives 1, -1 gives 9998).
constexpr INT32 CURVE_ID_MAX = 9999;
INT32 curve_id_wrap(INT32 id);
// Draws the multiple node's copies at the n points of one curve or line
// (3 floats each), row `nb_v` of a grid of rows: each copy turned along the
// segment to the next point when the node aligns its copies (the last point
// takes the last segment's frame), placed at the point otherwise. Each copy
// placed at a point advances the node along u (aligned: all but the last
// point's, and none for a one-point line); the caller advances v after each
// curve or line.
void multiple_copies_along(void* node, const FLOAT32* points, INT32 n, INT32 nb_v);

// "bdd_curve_3d" ("Curve 3d", sub menu "UI"): up to 9999 numbered 3D
// curves, one of them current with its current control point; edited with
// the mouse, the keys and text commands (hand edits go out to the network
// peer as text commands), saved beside its parameter file as curve files,
// drawn as line strips with its control points named for picking.
class c_bdd_curve_3d : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 39;
    static constexpr INT32 CHANNEL_NB = 128;

    explicit c_bdd_curve_3d(c_factory_base* factory = get_factory());
    // Leaves the channel table and forgets its curves.
    ~c_bdd_curve_3d() override;
    static c_factory_base* get_factory();

    // The settings of one curve id.
    struct c_curve_info {
        static constexpr INT32 LOD_MIN = 2, LOD_MAX = 8192;  // the range of the "curve_lod" row
        INT32 curve_type = c_curve_3d::TYPE_LINEAR;
        INT32 curve_lod = 16;
        FLOAT32 curve_tightness = 0.25f;
        bool curve_loop = false;
        // The settings file: seven lines; save prints "%s : error opening
        // file %s" and gives false when it can't be opened. load gives false
        // after "%s : error opening file %s" or "bad format in file %s"
        // (the fields read before the bad line stay set).
        bool save(C_PCHAR path) const;
        bool load(C_PCHAR path);
    };

    // ---- parameters and state
    INT32 channel_id = 1;
    bool ui_active = false;  // ui_intercept as the last update found it
    bool draw_selected = false;
    bool curve_load_save = true;
    bool draw_on = true;  // "draw"
    bool draw_all_curves = false;
    INT32 range_first = 1, range_last = 1;
    UINT32 draw_dataset_begin = 1, draw_dataset_end = 9999;
    FLOAT32 draw_s_begin = 0, draw_s_end = 1;
    FLOAT32 first_begin = 0, first_end = 1, last_begin = 0, last_end = 1;
    bool draw_force_color = false, draw_curve = true, draw_point = true, draw_number = false;
    FLOAT32 draw_number_scale = 1;
    INT32 ui_u = 0;       // the current control point as a parameter
    INT32 cur_point = 0;  // the current control point in use
    bool reselect = false;
    bool erase_all = false;
    INT32 constraint = 0;  // 0 Camera, 1 Plane XY, 2 Plane XZ, 3 Plane YZ, 4 X, 5 Y, 6 Z
    bool any_valid = false;
    bool range_changed = true;
    c_vector_server<c_curve_info> infos;
    c_curve_info* cur_info = nullptr;
    FLOAT32 grab_mouse_point[3] = {0, 0, 0};
    FLOAT32 grab_point[3] = {0, 0, 0};
    UINT32 camera_id = 0;  // object id of the view camera of the last update; 0 none
    c_vector_server<c_curve_3d> curves;
    c_curve_3d* cur_curve = nullptr;
    INT32 dataset_id = 1;
    INT32 cur_id = -1;  // the current curve's id; -1 when none
    INT32 nb_u = 0;
    bool coor_to_world_use_z = false;  // frame of coor_to_world: z up, else y up
    FLOAT32 ui_alpha = 1;
    bool graduation = false;
    FLOAT32 graduation_step = 0, graduation_scale = 1;
    FLOAT32 spare_point[3] = {0, 0, 0};
    bool ui_intercept = false;
    bool dragging = false;        // the module is the target of a drag
    INT32 channel_written = -1;   // the channel table entry this module holds; -1 none

    // ---- module operations
    void update() override;
    void param_attach() override;
    void dealloc() override;
    bool get_random_point(FLOAT32* xyz, FLOAT32 time) override;
    bool can_ui_intercept() override { return true; }
    bool set_ui_intercept(bool on) override { return ui_intercept = on; }
    bool is_ui_intercept(INT32, INT32, INT32) override { return ui_intercept; }
    bool do_key(INT32 key, UINT8 special, INT32 modifiers, INT32 x, INT32 y) override;
    bool ui_is_over() override { return ui_intercept; }
    bool ui_mouse_down(FLOAT64& x, FLOAT64& y) override;
    void ui_mouse_move() override;
    void ui_mouse_up(FLOAT64, FLOAT64) override { dragging = false; }
    bool ui_mouse_wheel(FLOAT64 amount) override;
    bool do_command(C_PCHAR text) override;
    bool enum_command(o_str* list) override;
    INT32 save_do_after(C_PCHAR fname) override;
    INT32 load_do_after(C_PCHAR fname) override;
    // The curves are read back only when the parameter file is there: it is
    // kept while the save writes curve files.
    bool save_when_empty() override;
    void draw_single() override;
    // Copies of the layer's multiple node on every control point of the
    // draw range (oriented along the control polygon when the node orients
    // them), one row of the node's grid per curve id.
    void draw_multiple() override;

    // ---- curves by id
    // Makes curve id current (wrapped; info and curve created when missing,
    // a new curve taking the info's type, loop and level of detail).
    void set_cur_curve(INT32 id);
    // Wraps the id into dataset_id, makes it current and selects the
    // current point again with sending.
    void select_curve(INT32 id);
    // The curve of a slot (negative as 0) when it is valid, recomputed
    // first when dirty; null otherwise.
    c_curve_3d* usable_curve(INT32 slot);
    // Length of the curve of a slot (negative as 0); 0 when missing or not
    // valid.
    FLOAT32 get_len(INT32 slot);
    // Position and unit direction at s of the curve of a slot; zero vectors
    // when missing or not valid.
    void get_point(FLOAT32* out, INT32 slot, FLOAT32 s);
    void get_tangent(FLOAT32* out, INT32 slot, FLOAT32 s);
    void get_point_and_tangent(FLOAT32* point, FLOAT32* tangent, INT32 slot, FLOAT32 s);
    // (s, a, b) of `in` to the world: the point at s moved by a and b along
    // the two unit axes built across the tangent (coor_to_world_use_z picks
    // the up axis). Nothing written for a missing or invalid curve; out may
    // be in.
    void coor_to_world(FLOAT32* out, INT32 slot, const FLOAT32* in);
    // The same for n points (nothing for n <= 0).
    void get_path_points(FLOAT32* out, INT32 slot, const FLOAT32* in, INT32 n);
    // Control point index of curve slot (negative as 0), the curve created
    // when missing; null after the curve's messages.
    FLOAT32* get_control_point(INT32 slot, INT32 index);
    FLOAT32* get_cur_control_point(INT32 index) { return get_control_point(cur_id, index); }
    // Writes a control point (same rules) and marks the curve dirty. An id
    // outside 1 .. 9999 or a position not finite is refused with one line
    // (the repeat rule of point_messages) and changes nothing; so is an id
    // outside 1 .. 9999 given to get_control_point (null).
    void set_control_point(INT32 slot, INT32 index, const FLOAT32* point);
    static c_print_repeat& point_messages();
    void set_cur_control_point(INT32 index, const FLOAT32* point) { set_control_point(cur_id, index, point); }
    // By wrapped id: append (curve created), drop the first point, empty,
    // count (0 when missing).
    void push_control_point_back(INT32 id, const FLOAT32* point);
    void pop_control_point_front(INT32 id);
    void clear_control_points(INT32 id);
    INT32 get_control_point_nb(INT32 id) const;
    // Every info back to its defaults and every curve emptied (storage and
    // slots kept); no current curve.
    void clear_datasets();
    // The info and curve of an id made when missing, the info applied to
    // the curve.
    void apply_info_of(INT32 id);

    // ---- editing
    // Selects control point index (mod the point count) of the current
    // curve; sends the selection when send is set; nothing without points.
    void set_point_control_cur(INT32 index, bool send);
    // Runs command code 0 .. 12; 1 when it had an action.
    INT32 exec_command(INT32 code);
    // The command code of a name (whole name, any case); 0 when absent.
    static INT32 command_code(C_PCHAR name);
    // Takes the current control point and the mouse at its depth as the
    // drag's start; false without a point or a camera.
    bool grab_control_point();
    // The current control point moved to follow the mouse under the
    // constraint (drag); the wheel moves it along the constraint's axis.
    void drag_to_mouse();
    // The world point under the mouse at the depth of world; false without
    // a camera.
    bool mouse_to_world(FLOAT32 out[3], const FLOAT32 world[3]) const;
    // The set_control_point text of the current point sent to the peer.
    void send_cur_point();

    // ---- files
    // Base of the curve file names: the file name without its extension
    // (a dot in a folder part is no extension).
    static std::string curve_file_base(C_PCHAR fname);
    // The data and settings file names of curve id from the base.
    static std::string curve_file_name(const std::string& base, C_PCHAR kind, INT32 id);
    // Marks found[id] for the curve files of a name that exist: the name
    // itself (id 1) and the name followed by a dot and four digits (2 ..
    // 9999), from one listing of its folder.
    static void numbered_files(C_PCHAR name, std::vector<bool>& found);
    // The highest number among the files "name.*" of name's folder, read
    // from up to 4 decimal digits just after "name." (0 for a name without
    // a digit there); 0 when none matches.
    static INT32 count_numbered_files(C_PCHAR name);

    // ---- drawing
    void draw_constraint();
    void draw_points();
    void draw_curves();
    // The index of every control point as a camera-facing number; the
    // graduation marks and their lengths along the curves.
    void draw_numbers();
    // A curve whose step would give more marks than this draws none.
    static constexpr INT32 GRADUATION_MARKS_MAX = 10000;
    void draw_graduations();
    // The colour of a point or a curve (current or not) per ui_active.
    void element_color(bool current, FLOAT32 rgba[4]) const;

    // The module of a channel 1 .. 128; null for none or outside.
    static c_bdd_curve_3d* channel_module(INT32 channel);
    // The parameter hook of ui_u and pos_x .. pos_z: the focused curve set
    // module's current curve is marked for recomputation.
    static void on_point_param(c_param* param);

private:
    static void apply_info(c_curve_3d* curve, const c_curve_info& info);
    // Points the rows bound to the current info and the current control
    // point at their storage again (after the current curve or its points
    // changed).
    void rebind_current();
    // The sites of the current curve's rows, found at each use (the curves
    // and their points move as they are made and pushed): key 0..3 the
    // current info's type, loop, level of detail and tightness (a record of
    // defaults without one), key 4..6 the current control point's x, y, z
    // (the spare point without one).
    static const param_site_kind current_site;
    void leave_channel();
};

// "bdd_grid_adjustable" ("Adjustable Grid", sub menu "UI"): numbered
// control grids of 3D points (datasets 1 .. 32 saved as "point_data" files
// beside the parameter file), a ring of border points shaping the ends of
// the splines; the sample surface spans the interior points (bilinear or
// Catmull-Rom), gives texture coordinates to the layers that name it as
// their uv source, and is edited with the mouse and keys, from scripts and
// from peers through two text commands. Control points are held in the
// grid's frame (x along u, y along v, z along the model axis) and leave it
// through the axis order. View thread only.
class c_bdd_grid_adjustable : public c_bdd_uvw {
public:
    static constexpr INT32 PARAM_NB = 58;
    static constexpr INT32 DATASET_NB = 32;  // datasets saved and loaded: 1 .. 32
    static constexpr INT32 CURVE_NB_MIN = 4, CURVE_NB_MAX = 1024;

    explicit c_bdd_grid_adjustable(c_factory_base* factory = get_factory());
    // Forgets the grids it published or lent to inheriting modules.
    ~c_bdd_grid_adjustable() override;
    static c_factory_base* get_factory();

    // ---- module operations
    void param_bind() override;
    void param_attach() override;
    void update() override;
    void draw() override;
    bool do_command(C_PCHAR text) override;
    bool enum_command(o_str* list) override;
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;
    // Kept while the save writes point files, which are read back only
    // beside the parameter file.
    bool save_when_empty() override;
    bool can_ui_intercept() override { return true; }
    bool set_ui_intercept(bool on) override { return ui_intercept = on; }
    bool is_ui_intercept(INT32, INT32, INT32) override { return ui_intercept; }
    // Keys: 1 when used (see the editing file for the table).
    bool do_key(INT32 key, UINT8 special, INT32 modifiers, INT32 x, INT32 y) override;
    bool ui_is_over() override { return editing; }
    // The press takes the selected point (get_ui_pos) and the mouse at its
    // depth; each move gives the point the mouse's motion in the grid frame
    // (set_ui_pos).
    bool ui_mouse_down(FLOAT64& x, FLOAT64& y) override;
    void ui_mouse_move() override;
    void ui_mouse_up(FLOAT64, FLOAT64) override { dragging = false; }

    // ---- surface and uv
    // The point of a grid at (u, v) in the grid frame; zeros for a grid
    // without 4 x 4 points.
    virtual void get_point_from_grid(const c_grid_point3d* grid, FLOAT32* point, FLOAT32 u, FLOAT32 v);
    // The evaluated edit grid through the axis order (deform on), else the
    // flat rectangle around the centre.
    void get_point_from_uv(FLOAT32* out, FLOAT32 u, FLOAT32 v) override;
    // count x n texture pairs from the grid of a dataset (not created).
    void generate_uv_from_pos(FLOAT32* out, INT32 count, INT32 n, INT32 dataset) override;
    // The base's sample positions from the edit grid (or the rectangle).
    void compute_grid() override;

    // ---- control points
    // The grid of a dataset, an empty one created when missing.
    c_grid_point3d* grid_of(INT32 dataset);
    // The grid of a dataset, null when missing (nothing created).
    c_grid_point3d* find_grid(INT32 dataset);
    // x, y, z of the point (column iu, row iv) of a dataset's grid; null
    // after a message outside the grid (nothing is read there).
    FLOAT32* get_control_point(INT32 dataset, INT32 iu, INT32 iv);
    FLOAT32* get_control_point(INT32 iu, INT32 iv) { return get_control_point(current_dataset, iu, iv); }
    // Writes the point and marks the grid changed; outside the grid nothing
    // but a message.
    void set_control_point(INT32 dataset, INT32 iu, INT32 iv, const FLOAT32* point);
    void set_control_point(INT32 iu, INT32 iv, const FLOAT32* point)
    {
        set_control_point(current_dataset, iu, iv, point);
    }
    // Makes a dataset current, sized curve_nb_u x curve_nb_v (a new grid on
    // zeros with grid_reset_trig raised, an old one resampled).
    void alloc_curve(INT32 dataset);
    // The grid operations (each marks the grid changed).
    void edge_extrapolate(INT32 dataset);
    void reset_grid();
    void reset_point(INT32 iu, INT32 iv);
    void mirror_u();
    void mirror_v();
    void negate_u();

    // ---- editing
    // Selects a point (wrapped into the selectable ones); with send the
    // selection goes to the peers. Nothing when it is already selected.
    void set_point_control_cur(INT32 iu, INT32 iv, bool send);
    // The selected point's x and y, kept as the drag start; false without
    // a selected point.
    bool get_ui_pos(FLOAT32* x, FLOAT32* y);
    // The selected point moved to (x, y) under the locks and flips, its z
    // to 0, and sent to the peers.
    void set_ui_pos(FLOAT32 x, FLOAT32 y);
    // The control net once, at a scale and offset (u, v, axis) and alpha.
    void draw_controls(FLOAT32 scale, const FLOAT32* offset, FLOAT32 alpha);

    // Whether a grid has points.
    static bool holds_points(const c_grid_point3d* g) { return g && g->points && g->width > 0 && g->height > 0; }

    // The rule of the messages about control points outside the grid (a
    // line per call site, the repeats counted).
    static c_print_repeat& index_messages();

    // The grid that the module updated last publishes (null: none).
    static c_grid_point3d* last_published;

    // ---- state
    c_map_server<INT32, c_grid_point3d> datasets;  // the control grids by dataset number
    c_grid_point3d* controls = nullptr;  // the grid of the current dataset
    c_grid_point3d* edit = nullptr;      // the edited grid: controls or the inherited one
    c_grid_point3d* drawn = nullptr;     // the net drawn: edit or deformed_copy
    std::unique_ptr<c_grid_point3d> deformed_copy = std::make_unique<c_grid_point3d>();
    std::unique_ptr<c_grid_point3d> previous_copy = std::make_unique<c_grid_point3d>();
    c_points_1d knots_u, knots_v;
    INT32 current_dataset = -1;  // -1 until a dataset is made current
    INT32 cur_u = 1, cur_v = 1;  // the selected point
    FLOAT32 drag_start_x = 0, drag_start_y = 0;
    FLOAT32 extent_u = 1, extent_v = 1, extent_axis = 1;
    bool catmull_effective = false;
    bool editing = false;
    bool grid_changed = false;       // an edit since the samples were last computed
    bool selection_changed = true;   // the point rows are to be bound again
    bool deform_cached = true;       // deform as the samples were last computed for
    bool dragging = false;
    UINT32 camera_id = 0;            // the view camera of the last update; 0 none
    FLOAT32 grab_mouse[3] = {0, 0, 0};  // the mouse at the grabbed point's depth
    FLOAT32 grab_world[3] = {0, 0, 0};  // the grabbed point placed
    FLOAT32 spare[5] = {0, 0, 0, 0, 0};  // what unbound point rows show

    // ---- parameters
    bool grid_reset_trig = false, curve_inherit_last = false;
    INT32 dataset_id = 1;
    INT32 curve_nb_u = 7, curve_nb_v = 7, curve_nb_u_new = 7, curve_nb_v_new = 7;
    bool curve_nb_new_trig = false, negate_u_trig = false;
    bool symetry_u = false, symetry_u_trig = false, symetry_v = false, symetry_v_trig = false;
    bool grid_draw = true;
    bool ui_draw = false, ui_draw_selected = false;
    FLOAT32 ui_alpha = 1;
    bool ui_deform = false;
    FLOAT32 ui_size = 1, ui_pos_u = 0, ui_pos_v = 0, ui_pos_axe = 0;
    bool ui_draw_curve = true, ui_draw_point = true;
    FLOAT32 ui_tgn_size = 1;
    bool ui_intercept = false, ui_flip_u = false, ui_flip_v = false, ui_lock_u = false, ui_lock_v = false;
    bool deform = true, force_compute = true, catmull = false, edge_auto = false;
    INT32 ui_index_u = 1, ui_index_v = 1;
    bool pos_reset_trig = false;

private:
    // The point rows bound again to the knots and the selected point.
    void rebind_point_rows();
    // The point rows' storage at each use: the selected knots of u and v,
    // then x, y, z of the selected point of the edited grid (the spare
    // values while nothing is selected).
    static const param_site_kind point_site;
    // The grids of other modules that point at this module's grids are
    // given back their own.
    void release_lent_grids();
};

// The factories of the module classes of this folder (each built on first
// use), and their count.
c_factory_base* const* curve_module_factories(INT32* count);
