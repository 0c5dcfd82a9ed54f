#pragma once
// The curve and UI module classes whose editing comes with their own code
// (the 3D curve set and the adjustable control grid): what a new object
// holds and what destroy releases, the curve store with its operations on
// curves by id, and the control grids by dataset; until their drawing lands
// each keeps its base's update and draw. Also the list of the folder's
// module classes, building it registers them. View thread only.
#include <memory>
#include <unordered_map>
#include <vector>

#include "bdd/bdd_multiple.h"
#include "bdd/bdd_uv.h"
#include "bdd/map_server.h"
#include "draw/points.h"
#include "math/curve_3d.h"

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

// "bdd_curve_3d" ("Curve 3d", sub menu "UI"): stores its mouse-intercept
// state as a 32-bit value.
class c_bdd_curve_3d : public c_bdd_multiple {
public:
    explicit c_bdd_curve_3d(c_factory_base* factory = get_factory());
    ~c_bdd_curve_3d() override;
    static c_factory_base* get_factory();
    void param_bind() override;
    // The per-frame update and the drawing of the curves come with the
    // module's own code; until then the curves change only through their
    // operations and nothing is drawn.
    void update() override {}
    void draw_single() override {}
    // Stores value as the intercept state; gives its low byte.
    UINT8 set_ui_intercept_state(INT32 value)
    {
        intercept = value;
        return static_cast<UINT8>(value & 0xFF);
    }
    bool set_ui_intercept(bool on) override { return set_ui_intercept_state(on ? 1 : 0) != 0; }
    bool is_ui_intercept(INT32, INT32, INT32) override { return intercept != 0; }
    bool can_ui_intercept() override { return true; }
    INT32 intercept = 0;

    // The settings of one curve id.
    struct c_curve_info {
        INT32 curve_type = c_curve_3d::TYPE_LINEAR;
        INT32 curve_lod = 16;
        FLOAT32 curve_tightness = 0.25f;
        bool curve_loop = false;
    };
    c_vector_server<c_curve_info> infos;
    c_vector_server<c_curve_3d> curves;
    c_curve_info* cur_info = nullptr;
    c_curve_3d* cur_curve = nullptr;
    INT32 cur_id = -1;             // the current curve's id; -1 when none
    bool coor_to_world_use_z = false;  // frame of coor_to_world: z up, else y up

    // Makes curve id current (wrapped; info and curve created when missing,
    // a new curve taking the info's type, loop and level of detail).
    void set_cur_curve(INT32 id);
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
    // Control point index of curve slot (negative as 0), the curve created
    // when missing; null after the curve's messages.
    FLOAT32* get_control_point(INT32 slot, INT32 index);
    // Writes a control point (same rules) and marks the curve dirty.
    void set_control_point(INT32 slot, INT32 index, const FLOAT32* point);
    // By wrapped id: append (curve created), drop the first point, empty,
    // count (0 when missing).
    void push_control_point_back(INT32 id, const FLOAT32* point);
    void pop_control_point_front(INT32 id);
    void clear_control_points(INT32 id);
    INT32 get_control_point_nb(INT32 id) const;
    // Every info back to its defaults and every curve emptied (storage and
    // slots kept); no current curve.
    void clear_datasets();

private:
    static void apply_info(c_curve_3d* curve, const c_curve_info& info);
};

// "bdd_grid_adjustable" ("Adjustable Grid", sub menu "UI").
class c_bdd_grid_adjustable : public c_bdd_uvw {
public:
    explicit c_bdd_grid_adjustable(c_factory_base* factory = get_factory());
    ~c_bdd_grid_adjustable() override;
    static c_factory_base* get_factory();
    void param_bind() override;
    // The control points' surface comes with the module's own code; until
    // then the grid keeps the points it was allocated with.
    void compute_grid() override {}
    c_map_server<INT32, c_grid_point3d> points;
    c_grid_point3d* controls = nullptr;  // the grid of the current dataset
    INT32 current_dataset = -1;          // -1 until a dataset is made current
    bool grid_changed = false;           // an edit since the grid was last rebuilt

    // The grid of a dataset, an empty one created when missing.
    c_grid_point3d* grid_of(INT32 dataset);
    // x, y, z of the point (column iu, row iv) of a dataset's grid; null
    // outside the grid (nothing is read there).
    FLOAT32* get_control_point(INT32 dataset, INT32 iu, INT32 iv);
    // Writes the point and marks the grid changed; nothing outside the grid.
    void set_control_point(INT32 dataset, INT32 iu, INT32 iv, const FLOAT32* point);
    // Edited with the mouse while its "ui_intercept" flag is on.
    bool can_ui_intercept() override { return true; }
    bool set_ui_intercept(bool on) override { return ui_intercept = on; }
    bool is_ui_intercept(INT32, INT32, INT32) override { return ui_intercept; }
    bool ui_intercept = false;
};

// The factories of the module classes of this folder (each built on first
// use), and their count.
c_factory_base* const* curve_module_factories(INT32* count);
