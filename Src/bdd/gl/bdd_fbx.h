#pragma once
// c_bdd_fbx: the animated FBX module. It owns one FBX scene, loads the file
// its parameters name, plays an animation stack over Time (node matrices
// into the hierarchy buffer), drives up to eight blend-shape channels of one
// deformer from their tracks or by hand, places the scene with its own
// transformation, draws the meshes skinned and blended with the shading
// program of its layer, and reports what the file holds. Scripts set its
// time through update_time. View thread only.
#include "base/clock.h"
#include "bdd/bdd.h"
#include "bdd/gl/fbx_module_rows.h"
#include "bdd/gl/fbx_scene.h"

class c_bdd_fbx : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 128;

    explicit c_bdd_fbx(c_factory_base* factory = get_factory());
    ~c_bdd_fbx() override;
    // Registry name "bdd_fbx", label "FBX file with animation", sub menu
    // "Test", under "bdd".
    static c_factory_base* get_factory();

    void update() override;
    void draw() override;
    void param_attach() override;
    INT32 load_do_after(C_PCHAR fname) override;
    // Data type 102 (the only one this module takes): the name relative to
    // the current folder, then load_data; 0 whatever the load gave.
    INT32 load_data_from_filename(C_PCHAR name) override;
    INT32 load_data_from_filename(C_PCHAR name, INT32 kind) override;
    void dealloc() override;
    // 0, -1 (no name, or the scene did not load), 1029 (no such file, or a
    // name ending in ".nil": the loaded scene stays).
    INT32 load_data(C_PCHAR fname) override;

    // A time other than the last one applied becomes current: the node
    // matrices of stack animation_index are evaluated at it and uploaded.
    void update_time(FLOAT32 t);
    void draw_bones(FLOAT32 size);
    void draw_bone_tree(INT32 node, FLOAT32 size, INT32 depth);

    qvk::c_fbx_scene scene;

    // Parameters.
    bool use_sdk_evaluator = false;
    bool use_geometric_transform = true;
    bool validate_at_load = false;
    bool verbose = false;
    bool fbx_loaded = false;
    bool reload_trig = false;
    o_str filename;
    bool use_absolute_path = false;
    bool transform_active = false;
    FLOAT32 translate[3] = {0, 0, 0};
    FLOAT32 rotate[3] = {0, 0, 0};  // turns
    FLOAT32 scale_xyz[3] = {1, 1, 1};
    FLOAT32 scale_factor = 1;
    bool recenter = false;
    FLOAT32 recenter_position[3] = {0, 0, 0};
    fbx_module_report report;
    FLOAT32 position[3] = {0, 0, 0};
    bool get_rotation = false;
    FLOAT32 rotation[3] = {0, 0, 0};
    bool draw_mesh = true;
    bool draw_mesh_by_index = true;
    bool draw_debug = false;
    bool draw_position = false;
    FLOAT32 draw_position_size = 1;
    bool draw_curve = false;
    bool draw_bone = false;
    FLOAT32 draw_bone_size = 1;
    INT32 draw_bone_begin_index = 0;
    INT32 draw_bone_end_index = 256;
    INT32 animation_nb = 0;
    INT32 animation_index = 0;
    o_str animation_name;
    bool transformation_update = false;
    bool time_update = true;
    FLOAT32 time_begin = 0;
    FLOAT32 time_end = 0;
    bool play = true;
    FLOAT32 play_time_factor = 1;
    bool play_loop = true;
    FLOAT32 time = 1;
    bool interpolate = true;
    bool blend_shape_active = false;
    INT32 blend_shape_index = 0;
    INT32 blend_shape_nb = 0;
    INT32 blend_shape_channel_nb = 0;
    bool blend_manual[8] = {};
    FLOAT32 blend_factor[8] = {};
    INT32 node_nb = 0, track_nb = 0, keyframe_nb = 0;
    FLOAT32 time_node_begin = 0, time_node_end = 0, time_shape_begin = 0, time_shape_end = 0;

    // State.
    INT32 last_mesh = -1, last_animation = -1, last_texture = -1, last_blend = -1;
    INT32 last_transform_active = 42;
    FLOAT32 anim_time = 0;   // the last time applied
    timer_stamp clock_step{3.40282347e+38, 0};
    bool position_dirty = true;
    bool changed = false;    // a new time was applied
    INT32 bone_uploads = 0;  // new times applied (each evaluates and uploads the nodes of a loaded scene)

private:
    void clear_selection();
    void refresh_blend_channel_nb();
};
