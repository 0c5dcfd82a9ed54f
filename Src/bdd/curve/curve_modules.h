#pragma once
// The curve and UI module classes whose editing comes with their own code
// (the 3D curve set and the adjustable control grid): what a new object
// holds and what destroy releases; until their code lands each keeps its
// base's update and draw. Also the list of the folder's module classes,
// building it registers them. View thread only.
#include <unordered_map>

#include "bdd/bdd_multiple.h"
#include "bdd/bdd_uv.h"
#include "draw/points.h"

// "bdd_curve_3d" ("Curve 3d", sub menu "UI"): stores its mouse-intercept
// state as a 32-bit value.
class c_bdd_curve_3d : public c_bdd_multiple {
public:
    explicit c_bdd_curve_3d(c_factory_base* factory = get_factory());
    ~c_bdd_curve_3d() override;
    static c_factory_base* get_factory();
    void param_bind() override;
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
};

// A map from a 32-bit key to elements, with two cached keys (-42: none) and
// a cached element (none).
template <class K, class T>
class c_map_server {
public:
    c_map_server()
    {
        map.rehash(8);
        map.max_load_factor(1.0f);
    }
    std::unordered_map<K, T*> map;
    K key_cur = static_cast<K>(-42);
    K key_last = static_cast<K>(-42);
    T* element_cur = nullptr;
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
    c_map_server<INT32, c_grid_point3d> points;  // the control grid of each dataset
    c_grid_point3d* grid_active = nullptr;        // the active one, null when none
    // Edited with the mouse while its "ui_intercept" flag is on.
    bool can_ui_intercept() override { return true; }
    bool set_ui_intercept(bool on) override { return ui_intercept = on; }
    bool is_ui_intercept(INT32, INT32, INT32) override { return ui_intercept; }
    bool ui_intercept = false;
};

// The factories of the module classes of this folder (each built on first
// use), and their count.
c_factory_base* const* curve_module_factories(INT32* count);
