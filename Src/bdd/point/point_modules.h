#pragma once
// The point, particle and voxel module classes whose work comes with their
// own code (strokes, voxels, particles, points, point networks, arrays,
// boxes): what a new object holds and what destroy releases; until their
// code lands each keeps the module base's update and draw. Also the list of
// every class of this folder, building it registers them. View thread only.
#include <cstdio>
#include <vector>

#include "base/o_str.h"
#include "bdd/bdd_multiple.h"
#include "bdd/point/bdd_voxel.h"
#include "bdd/map_server.h"
#include "draw/stroke.h"

#define BDD_POINT_CATALOGUE_MEMBERS(cls)                    \
    explicit cls(c_factory_base* factory = get_factory()); \
    ~cls() override;                                       \
    static c_factory_base* get_factory();                  \
    void param_bind() override;

class c_bdd_stroke : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_stroke)
    bool set_ui_intercept(bool on) override
    {
        ui_intercept = on;
        return on;
    }
    bool is_ui_intercept(INT32, INT32, INT32) override { return ui_intercept; }
    bool can_ui_intercept() override { return true; }
    bool ui_intercept = false;
    // The tablet strokes by dataset, deleted with the module.
    c_map_server<INT32, c_strokes_tablet> strokes;
    o_str file_name, dataset_name;
    void* stroke_cur = nullptr;
    INT32 stroke_nb = 0, point_nb = 0;
    INT32 cached = -42;
};

class c_bdd_particle : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_particle)
    // One particle: where it is and how fast it goes.
    struct particle {
        FLOAT32 pos[3] = {0, 0, 0};
        FLOAT32 speed[3] = {0, 0, 0};
    };
    // One more particle at the next update, placed at the offset (the origin
    // when null); the last offset queued is used first.
    void add_particle_at(const FLOAT32* offset);
    // Emits the pending particles and moves every particle by its speed.
    void update() override;
    void draw_single() override;
    INT32 get_point_nb() override { return (INT32)particles.size(); }
    FLOAT32* get_point_pt(INT32 index) override;
    // A random particle's position (moved by its speed over time) and speed;
    // zeros without particles.
    bool get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 time) override;

    FLOAT32 pending = 0;             // particles still to emit (a fraction is kept)
    FLOAT32 emit_per_frame = 0;      // emitted at every update
    std::vector<FLOAT32> offsets;    // queued emission offsets, xyz each
    std::vector<particle> particles;
    UINT32 random_state = 0x2545F491u;
};

class c_bdd_point : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_point)
    // Closes the tracking file when one is open, then opens `name` for
    // reading in text mode and keeps the name relative to the default
    // folder; false, after "bdd_point, error opening tracking file", when it
    // can't be opened (no file is then open).
    bool tracking_open(C_PCHAR name);
    void tracking_close();

    FILE* tracking_file = nullptr;
    o_str tracking_name;
};

// The two 2003 network modules hold a table of 131,072 bytes filled with
// 0xFF at creation, so that every entry reads -1 (empty).
class c_bdd_point_network : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_point_network)
    static constexpr INT32 TABLE_BYTES = 131072;
    std::vector<INT32> table;
};

// Registers under "bdd_point_network_2003tm".
class c_bdd_point_network_2003do : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_point_network_2003do)
    std::vector<INT32> table;
};

// Registers under "bdd_dravik_2003tm".
class c_bdd_dravik_2003do : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_dravik_2003do)
    void* buffers[3] = {nullptr, nullptr, nullptr};
};

class c_bdd_array : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_array)
};

class c_bdd_boxes : public c_bdd_multiple {
public:
    BDD_POINT_CATALOGUE_MEMBERS(c_bdd_boxes)
    struct box {
        o_str name;
        FLOAT32 values[2] = {0, 0};
        bool enabled[2] = {false, false};  // both must be set for the box to answer
        INT32 kind = 0;                    // 3: tested on x only, 5: on y only, else on x, y and z
        FLOAT32 min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
        INT32 control_id = 0;
    };
    // Stores the flag; the boxes never intercept the mouse through the base
    // queries.
    bool set_ui_intercept(bool on) override
    {
        ui_intercept = on;
        return on;
    }
    // Index of the first enabled box, from box_first to box_last, that holds
    // the point; -1 when none does.
    INT32 get_control_id_from_xy(FLOAT32 x, FLOAT32 y, FLOAT32 z) const;
    INT32 box_first = 0, box_last = -1;  // the active box numbers
    box boxes[16];
    o_str text;
    bool ui_intercept = false;
};

// The factories of every module class of this folder (each built on first
// use), and their count.
c_factory_base* const* point_module_factories(INT32* count);
