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
#include "bdd/point/particle.h"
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
    // One more particle at the next update, placed at the offset (the origin
    // when null); the last offset queued is used first.
    void add_particle_at(const FLOAT32* offset);
    // Makes the pool on first use, moves every living particle by its speed,
    // gives free slots in use to the pending particles, rebuilds the living
    // list in slot order, then the drawing order (sort_render).
    void update() override;
    void draw_single() override;
    // The drawing list: the sorted list when sort_render is not 0, else the
    // living list.
    const std::vector<c_particle*>& draw_list() const { return sort_render != 0 ? sorted : living; }
    INT32 get_point_nb() override { return (INT32)draw_list().size(); }
    // pos_draw of entry index of the drawing list; null outside it.
    FLOAT32* get_point_pt(INT32 index) override;
    // A random particle's position (moved by its speed over time) and speed;
    // zeros and false without particles.
    bool get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 time) override;
    // The pool for count slots when none exists (zero-filled, nothing alive);
    // false when it can't be had.
    bool alloc_pool(INT32 count);
    // Frees the pool and empties the lists.
    void free_pool();

    c_particle_pool pool;               // the slots, owned
    std::vector<c_particle*> living;    // the slots alive, in slot order
    std::vector<c_particle*> sorted;    // the living ones in drawing order
    INT32 nb_max = 128;                 // slots in use: the most particles alive at once
    INT32 nb_allocated = 512;           // slots to allocate (the pool holds the larger)
    INT32 nb_alive = 0;
    INT32 id_counter = 0;               // the last id given
    INT32 sort_render = 0;              // particle_sort (point_helpers.h)
    FLOAT32 sort_min = 0, sort_max = 0; // keys of the first and last particle drawn
    FLOAT32 pending = 0;                // particles still to emit (a fraction is kept)
    FLOAT32 emit_per_frame = 0;         // emitted at every update
    std::vector<FLOAT32> offsets;       // queued emission offsets, xyz each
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
