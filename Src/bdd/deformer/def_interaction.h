#pragma once
// The two deformers of a room-sized installation that scripts feed between
// frames: c_def_distance_field ("def_distance_field") pushes points along
// the gradient of the distance grids of up to four field generators, with
// a sideways share, in a length unit a script sets; c_def_wall_interaction
// ("def_wall_interaction") knows nine fixed walls, records at each the last
// person registered within reach of it, and bulges the points of a wall
// away from the person in front of it. update and the script operations on
// the view thread; apply on any thread over disjoint ranges.
#include "base/o_str.h"
#include "bdd/deformer/deformer.h"
#include "object/obj_link.h"

class c_bdd_field_gene;

class c_def_distance_field : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 11;
    explicit c_def_distance_field(c_factory_base* factory = get_factory());
    ~c_def_distance_field() override;
    // Registry name "def_distance_field", label "Deformer Distance Field",
    // extension "def", under the deformer factory.
    static c_factory_base* get_factory();
    void param_attach() override;
    // Finds the sources by name (field generators only); ready when one
    // holds a distance grid.
    void update() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    o_str src_name[4];
    // The field generators found (not owned): each null once it is deleted.
    c_obj_link<c_bdd_field_gene> src[4];
    FLOAT32 fish_length = 1;  // the field's length unit; set by scripts only
    FLOAT32 scale = 0.5f, max_scaling = 1.5f, min_scaling = 0.5f, decay_factor = 5, tangent_ratio = 0.7f;
};

// One wall: the person last registered there and the wall's segment.
struct st_wall {
    FLOAT32 value = 0;  // the person's weight; 0 means none
    FLOAT32 human[3] = {0, 0, 0};
    FLOAT32 start[3] = {0, 0, 0};
    FLOAT32 end[3] = {0, 0, 0};
    bool is_end_wall() const { return start[0] == end[0]; }
    // P on the wall's side of the room (z of the wall's sign) and within its
    // x span.
    bool covers(const FLOAT32* p) const;
    // The largest float without a person or for a point not covered; else
    // the distance to the person across the wall's plane.
    FLOAT32 distance_to_human(const FLOAT32* p) const;
    // (human x, height, -3.9975 for the end wall, +3.9975 for a side wall).
    void push_centre(FLOAT32 height, FLOAT32* out) const;
};

// Distance from a point to a wall.
FLOAT32 wall_distance(const st_wall& wall, const FLOAT32* p);

class c_def_wall_interaction : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 12;
    static constexpr INT32 WALL_NB = 9;
    static constexpr INT32 END_WALL = 4;
    explicit c_def_wall_interaction(c_factory_base* factory = get_factory());
    ~c_def_wall_interaction() override;
    // Registry name "def_wall_interaction", label "Wall interaction field",
    // extension "def", under the deformer factory.
    static c_factory_base* get_factory();
    void param_attach() override;
    void update() override { ready = true; }
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;
    // The push length at P of a wall's person.
    FLOAT32 influence(const st_wall& wall, const FLOAT32* p) const;

    // Every wall nearer than interaction_dist takes the person.
    void add_human(const FLOAT32* position, FLOAT32 weight);
    void reset_walls();
    // With b_debug on: "Wall interaction:" then one line per side wall that
    // holds a person.
    void print_walls() const;
    static C_PCHAR wall_label(INT32 i);

    st_wall walls[WALL_NB];  // KL1 .. KL4, the end wall, KR1 .. KR4
    st_wall** wall_list = nullptr;  // the walls in the same order; every loop runs through it
    bool b_debug = false;
    FLOAT32 interaction_dist = 3, scale = 1, max_radius = 5, min_radius = 1.5f, decay_factor = 3;
    FLOAT32 sphere_height = 0, flatten_ratio_x = 1, flatten_ratio_y = 0.3f, flatten_ratio_z = 0.1f;
};
