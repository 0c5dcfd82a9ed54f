#pragma once
// c_bdd_uv: the base of the modules whose points form a regular u x v grid:
// the grid's arrays sized from nb_u x nb_v, the strip and triangle indices,
// the axes from the model node, the change test that decides when the class
// recomputes its points, the layer's deformers, normals after deformation,
// and the drawing of the surface or of copies on its points. c_bdd_uvw
// repeats the grid nb_axe times along the model axis. View thread only.
#include <cmath>

#include "bdd/bdd_multiple.h"

// Whether two compared values differ, by equality: a change to or from a
// NaN counts; a NaN kept is no change.
inline bool uv_differs(FLOAT32 a, FLOAT32 b)
{
    return a != b && !(std::isnan(a) && std::isnan(b));
}

class c_bdd_uv : public c_bdd_multiple {
public:
    explicit c_bdd_uv(c_factory_base* factory);
    ~c_bdd_uv() override;
    // The abstract category factory "bdd_uv" ("Bdd UV", under "bdd_multiple").
    static c_factory_base* get_factory();

    // Remembers what the points were computed for; clears points_changed.
    virtual void store_grid_state();
    // Whether any remembered value differs from the current one.
    virtual bool is_changed();
    // The point at (u, v); the base reports and gives the origin.
    virtual void get_point_from_uv(FLOAT32* xyz, FLOAT32 u, FLOAT32 v);
    // count_u x count_v texture pairs from the points at regular (u, v).
    virtual void generate_uv_from_pos(FLOAT32* uv, INT32 count_u, INT32 count_v, INT32 dataset);
    // The class computes its points (and normals) here.
    virtual void compute_grid() = 0;

    void update() override;
    void param_init_done() override;
    void draw_normal_point(FLOAT32 length) override;
    bool get_class_flag() override { return true; }
    INT32 get_point_nb() override { return point_nb; }
    FLOAT32* get_points() override { return cur_points; }
    FLOAT32* get_point_pt(INT32 index) override;
    bool set_point(INT32 index, const FLOAT32* xyz) override;
    void draw_single() override;
    void draw_multiple() override;

    // Sizes the arrays for nb_u x nb_v and rebuilds the indices (nothing
    // when the size is unchanged). A failed allocation reports, frees
    // everything and leaves an empty grid.
    // The most points a grid holds: every byte count of its arrays fits a
    // 32-bit element count.
    static constexpr INT64 POINT_NB_MAX = BDD_COPIES_MAX;
    void alloc_uv();
    void dealloc_uv();
    void update_uv();
    void apply_deformers();
    const FLOAT32* get_current_normals();

    // Settings (bound by the classes to their rows).
    INT32 axis_first = 0, axis_second = 1, model_axis = 2;
    bool swap_axes = false;
    FLOAT32 center[3] = {0, 0, 0};
    INT32 nb_u = 0, nb_v = 0;
    FLOAT32 u_center = 0, u_range = 1, v_center = 0, v_range = 1;
    bool allow_along_u = false;
    bool draw_field = false;

    // The grid the arrays hold.
    INT32 grid_u = 0, grid_v = 0, point_nb = 0;
    INT32 point_capacity = 0, index_capacity = 0;
    FLOAT32* points = nullptr;           // computed by the class
    FLOAT32* points_deformed = nullptr;  // after the deformers
    FLOAT32* cur_points = nullptr;       // what is drawn
    FLOAT32* uv = nullptr;
    FLOAT32* normals = nullptr;          // computed by the class
    FLOAT32* normals_recomputed = nullptr;
    const FLOAT32* cur_normals = nullptr;
    INT32* strip_indices = nullptr;      // 2 per point
    INT32* triangle_indices = nullptr;   // (6 u - 6) (v - 1)
    INT32 triangle_index_nb = 0;
    bool points_changed = false;
    bool normals_recomputed_ok = false;
    bool uv_stale = true;                // the texture coordinates are to be generated again
    bdd_map_state map_seen;              // the mapping they were generated for
    bool map_seen_valid = false;         // map_seen came from a mapping node

protected:
    // The values the points were computed for.
    struct grid_state {
        INT32 model_axis = -1;
        FLOAT32 center[3] = {0, 0, 0};
        FLOAT32 size[3] = {0, 0, 0};
        INT32 grid_u = -1, grid_v = -1;
        FLOAT32 u_center = 0, u_range = 0, v_center = 0, v_range = 0;
    };
    grid_state remembered;
    FLOAT32 model_size[3] = {1, 1, 1};

    void grid_defaults();
    void recompute_normals();
    void draw_surface_arrays(UINT32 primitive, bool random);
    void draw_surface_immediate(UINT32 primitive, bool random);
};

class c_bdd_uvw : public c_bdd_uv {
public:
    explicit c_bdd_uvw(c_factory_base* factory);
    ~c_bdd_uvw() override;
    // The abstract category factory "bdd_uvw" ("Bdd UVW", under "bdd_uv").
    static c_factory_base* get_factory();

    void draw() override;
    void set_axis_coordinate(FLOAT32 value);
    void draw_instanced();
    void update_uvw();

    INT32 nb_axe = 1;
    // Whether the grid drawn nb_axe times is at most as many points as a
    // grid may hold; when it is not, an error line (and nothing is drawn).
    bool copies_fit() const;
    FLOAT32 w_extent[3] = {0, 0, 0};
};

