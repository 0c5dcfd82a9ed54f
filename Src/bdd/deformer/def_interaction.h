#pragma once
// The two deformers of a room-sized installation that scripts feed between
// frames: c_def_distance_field ("def_distance_field"), whose length unit a
// script sets, and c_def_wall_interaction ("def_wall_interaction"), which
// knows nine fixed walls and records at each the last person registered
// within reach of it. Their point pushing comes with the deformer kinds;
// here are their registration, parameters, state and the operations the
// scripts call. View thread only.
#include "base/o_str.h"
#include "object/obj_ui.h"

class c_def_distance_field : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 11;
    explicit c_def_distance_field(c_factory_base* factory = get_factory());
    ~c_def_distance_field() override;
    // Registry name "def_distance_field", label "Deformer Distance Field",
    // extension "def", under the deformer factory.
    static c_factory_base* get_factory();
    void param_attach() override;

    o_str src_name[4];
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
};

// Distance from a point to a wall.
FLOAT32 wall_distance(const st_wall& wall, const FLOAT32* p);

class c_def_wall_interaction : public c_obj_ui {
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

    // Every wall nearer than interaction_dist takes the person.
    void add_human(const FLOAT32* position, FLOAT32 weight);
    void reset_walls();
    // With b_debug on: "Wall interaction:" then one line per side wall that
    // holds a person.
    void print_walls() const;
    static C_PCHAR wall_label(INT32 i);

    st_wall walls[WALL_NB];  // KL1 .. KL4, the end wall, KR1 .. KR4
    bool b_debug = false;
    FLOAT32 interaction_dist = 3, scale = 1, max_radius = 5, min_radius = 1.5f, decay_factor = 3;
    FLOAT32 sphere_height = 0, flatten_ratio_x = 1, flatten_ratio_y = 0.3f, flatten_ratio_z = 0.1f;
};
