// The animated FBX module (bdd_fbx.h): parameter table, load, the per-frame
// update (selection reports, placement, animation clock, blend channels,
// root position), the time step and the draws. View thread only.
#include "bdd/gl/bdd_fbx.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/gl/fbx_animation.h"
#include "bdd/simulation/meca.h"
#include "draw/grid.h"
#include "draw/prim_base.h"
#include "files/file.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_record.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_state.h"
#include "math/matrix_trs.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// n must be a literal digit, because it is also pasted into the row names. Names count from 1 and
// the arrays from 0: pair 3 gives "blend_shape_3_manual" and "blend_shape_3_factor", stored in
// blend_manual[2] and blend_factor[2].
#define FBX_BLEND_ROW_PAIR(ROW, n) \
    ROW(&o->blend_manual[n - 1], Bool, "blend_shape_" #n "_manual", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->blend_factor[n - 1], Fp32, "blend_shape_" #n "_factor", 0, 0, -F_MAX, F_MAX, nullptr, 0)

// Each row: storage, type, name, default, initial, min, max, labels, flags.
#define FBX_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&o->use_sdk_evaluator, Bool, "use_sdk_evaluator", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->use_geometric_transform, Bool, "use_geometric_transform", 1, 1, 0, 1, nullptr, 0) \
    ROW(&o->validate_at_load, Bool, "validate_at_load", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->verbose, Bool, "verbose", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->fbx_loaded, Bool, "fbx_loaded", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&o->reload_trig, Bool, "reload_trig", 0, 0, 0, 1, nullptr, KEPT) \
    ROW(&o->filename, File_name, "filename", 102, 0, 0, 0, nullptr, 0) \
    ROW(&o->use_absolute_path, Bool, "use_absolute_path", 0, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Transformation...", 15, 15, 0, 0, nullptr, KEPT) \
    ROW(&o->transform_active, Bool, "transform_active", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->translate[0], Fp32, "translate_x", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->translate[1], Fp32, "translate_y", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->translate[2], Fp32, "translate_z", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->rotate[0], Fp32, "rotate_x", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->rotate[1], Fp32, "rotate_y", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->rotate[2], Fp32, "rotate_z", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->scale_xyz[0], Fp32, "scale_x", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->scale_xyz[1], Fp32, "scale_y", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->scale_xyz[2], Fp32, "scale_z", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->scale_factor, Fp32, "scale_factor", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->recenter, Bool, "recenter", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->recenter_position[0], Fp32, "recenter_position_x", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->recenter_position[1], Fp32, "recenter_position_y", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->recenter_position[2], Fp32, "recenter_position_z", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    FBX_MESH_ROWS(ROW, o->report) \
    ROW(nullptr, Group_closed, "Position...", 7, 7, 0, 0, nullptr, KEPT) \
    ROW(&o->position[0], Fp32, "position_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&o->position[1], Fp32, "position_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&o->position[2], Fp32, "position_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&o->get_rotation, Bool, "get_rotation", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->rotation[0], Fp32, "rotation_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&o->rotation[1], Fp32, "rotation_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&o->rotation[2], Fp32, "rotation_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "Draw...", 10, 10, 0, 0, nullptr, KEPT) \
    ROW(&o->draw_mesh, Bool, "draw_mesh", 1, 1, 0, 1, nullptr, 0) \
    ROW(&o->draw_mesh_by_index, Bool, "draw_mesh_by_index", 1, 1, 0, 1, nullptr, 0) \
    ROW(&o->draw_debug, Bool, "draw_debug", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->draw_position, Bool, "draw_position", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->draw_position_size, Fp32, "draw_position_size", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->draw_curve, Bool, "draw_curve", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->draw_bone, Bool, "draw_bone", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->draw_bone_size, Fp32, "draw_bone_size", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->draw_bone_begin_index, Int32, "draw_bone_begin_index", 0, 0, 0, I_MAX, nullptr, 0) \
    ROW(&o->draw_bone_end_index, Int32, "draw_bone_end_index", 256, 256, 0, I_MAX, nullptr, 0) \
    ROW(&o->animation_nb, Int32, "animation_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&o->animation_index, Int32, "animation_index", 0, 0, 0, I_MAX, nullptr, 0) \
    ROW(&o->animation_name, String, "animation_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&o->transformation_update, Bool, "transformation_update", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->time_update, Bool, "time_update", 1, 1, 0, 1, nullptr, 0) \
    ROW(&o->time_begin, Fp32, "time_begin", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&o->time_end, Fp32, "time_end", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&o->play, Bool, "Play", 1, 1, 0, 1, nullptr, 0) \
    ROW(&o->play_time_factor, Fp32, "Play_time_factor", 1, 1, 0, F_MAX, nullptr, 0) \
    ROW(&o->play_loop, Bool, "Play_Loop", 1, 1, 0, 1, nullptr, 0) \
    ROW(&o->time, Fp32, "Time", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->interpolate, Bool, "Interpolate", 1, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Blend...", 20, 20, 0, 0, nullptr, KEPT) \
    ROW(&o->blend_shape_active, Bool, "blend_shape_active", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->blend_shape_index, Int32, "blend_shape_index", 0, 0, 0, I_MAX, nullptr, 0) \
    ROW(&o->blend_shape_nb, Int32, "blend_shape_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&o->blend_shape_channel_nb, Int32, "blend_shape_channel_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    FBX_BLEND_ROW_PAIR(ROW, 1) FBX_BLEND_ROW_PAIR(ROW, 2) FBX_BLEND_ROW_PAIR(ROW, 3) FBX_BLEND_ROW_PAIR(ROW, 4) \
    FBX_BLEND_ROW_PAIR(ROW, 5) FBX_BLEND_ROW_PAIR(ROW, 6) FBX_BLEND_ROW_PAIR(ROW, 7) FBX_BLEND_ROW_PAIR(ROW, 8) \
    ROW(nullptr, Group_closed, "Info...", 7, 7, 0, 0, nullptr, KEPT) \
    ROW(&o->node_nb, Int32, "node_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&o->track_nb, Int32, "track_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&o->keyframe_nb, Int32, "keyframe_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&o->time_node_begin, Fp32, "time_node_begin", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&o->time_node_end, Fp32, "time_node_end", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&o->time_shape_begin, Fp32, "time_shape_begin", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&o->time_shape_end, Fp32, "time_shape_end", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&o->report.texture_nb, Int32, "texture_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&o->report.texture_index, Int32, "texture_index", 0, 0, 0, I_MAX, nullptr, 0) \
    ROW(&o->report.texture_path, String, "texture_path", 0, 0, 0, 0, nullptr, LOCKED) \
    FBX_MATERIAL_ROWS(ROW, o->report)

// Builds a definition from a row and drops its storage column. The flags are ORed into the type,
// so a LOCKED or KEPT row carries both in one number.
#define FBX_ROW_DEF(storage, type, name, def, ina, min, max, labels, flags) \
    {param_type::type | (flags), name, def, ina, min, max, nullptr, labels},
const c_param_def params[] = {
#define o static_cast<c_bdd_fbx*>(nullptr)
    FBX_ROWS(FBX_ROW_DEF)
#undef o
};
// Definitions and addresses are paired by position, so a row added to FBX_ROWS serves both, but
// PARAM_NB must follow.
static_assert(std::size(params) == c_bdd_fbx::PARAM_NB, "the animated FBX module has 128 rows");

// The rotate parameters count in turns: 0.25 becomes about 1.5708 radians, a quarter turn.
constexpr FLOAT32 TWO_PI = 6.28318548f;

// T x Rz x Rx x Ry x S x T(-c), column-major; a zero angle is skipped.
void recenter_matrix(const FLOAT32 t[3], const FLOAT32 r[3], const FLOAT32 s[3], const FLOAT32 c[3],
                     FLOAT32 out[16])
{
    // Column-major storage puts the translation in elements 12 to 14. Each later factor is
    // multiplied on the right, so the factor added last acts on a point first.
    FLOAT32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t[0], t[1], t[2], 1};
    // Multiplies one axis rotation onto m. The result goes back into m, which is also an operand,
    // so fbx_matrix_multiply has to keep accepting an output that is one of its inputs.
    auto rotate = [&](INT32 axis, FLOAT32 a) {
        if (a == 0)
            return;
        const FLOAT32 cs = std::cos(a), sn = std::sin(a);
        FLOAT32 q[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The two axes that turn, in cyclic order. Axis 2 gives i = 0 and j = 1, so x turns
        // towards y; axis 1 gives i = 2 and j = 0, so z turns towards x.
        const INT32 i = (axis + 1) % 3, j = (axis + 2) % 3;
        q[4 * i + i] = cs;
        q[4 * i + j] = sn;
        q[4 * j + i] = -sn;
        q[4 * j + j] = cs;
        qvk::fbx_matrix_multiply(m, q, m);
    };
    // The z, x, y order is part of the result: rotations do not commute, so another order would
    // turn the same three angles into another pose.
    rotate(2, r[2]);
    rotate(0, r[0]);
    rotate(1, r[1]);
    const FLOAT32 sc[16] = {s[0], 0, 0, 0, 0, s[1], 0, 0, 0, 0, s[2], 0, 0, 0, 0, 1};
    qvk::fbx_matrix_multiply(m, sc, m);
    // Moves the recenter point to the origin before scaling and rotating, so that it ends exactly
    // at t. With c = (1, 0, 0), scale 2, no rotation and t = 0, x = 1 goes to 0 and x = 2 goes to
    // 2.
    const FLOAT32 back[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -c[0], -c[1], -c[2], 1};
    qvk::fbx_matrix_multiply(m, back, out);
}

}  // namespace

c_factory_base* c_bdd_fbx::get_factory()
{
    static c_factory<c_bdd_fbx> factory("bdd_fbx", c_bdd::get_factory(), "FBX file with animation", "bdd_fbx",
                                        "sub_menu=\"Test\";");
    return &factory;
}

c_bdd_fbx::c_bdd_fbx(c_factory_base* factory) : c_bdd(factory)
{
    // The table goes in first; the mesh report is then emptied so that it starts with no mesh
    // described.
    param_init_with(params, PARAM_NB);
    fbx_report_clear_mesh(report);
}

c_bdd_fbx::~c_bdd_fbx() = default;

void c_bdd_fbx::param_attach()
{
    // Nothing can be bound before the parameter storage exists.
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    c_bdd_fbx* o = this;
    // The same rows as the definition table, now giving the addresses of this object's fields in
    // the same order.
    void* const values[] = {FBX_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Only raises the flag. The file is read at the next update, from the filename the object holds by
// then, and the argument is not used.
INT32 c_bdd_fbx::load_do_after(C_PCHAR)
{
    reload_trig = true;
    return 0;
}

INT32 c_bdd_fbx::load_data_from_filename(C_PCHAR name)
{
    return load_data_from_filename(name, 102);
}

// Accepts a single kind and answers ERR_TYPE_UNUSED for others, with nothing changed. The name is
// stored before loading, so a later reload_trig reads the same file again.
INT32 c_bdd_fbx::load_data_from_filename(C_PCHAR name, INT32 kind)
{
    if (kind != 102)
        return ERR_TYPE_UNUSED;
    fbx_store_name(filename, name);
    load_data(filename.c_str());
    return 0;
}

void c_bdd_fbx::clear_selection()
{
    // No valid index equals -1, so the next update sees each selection as changed and fills its
    // report again.
    last_mesh = last_animation = last_texture = last_blend = -1;
    fbx_report_clear_mesh(report);
    position_dirty = true;
    // Neither 0 nor 1: update tests for this value and so goes through its placement step once,
    // whatever transform_active says.
    last_transform_active = 42;
}

// Resets the selection memory along with the scene, so nothing remembered from the old scene can
// pass for a match in the next one.
void c_bdd_fbx::dealloc()
{
    clear_selection();
    scene.release();
    fbx_loaded = false;
}

// Replaces the scene. An empty name or an unusable file returns before dealloc and leaves the
// current scene in place; a failure in the loading itself comes after dealloc, so the object is
// then left with fbx_loaded false.
INT32 c_bdd_fbx::load_data(C_PCHAR fname)
{
    if (fname == nullptr || fname[0] == 0)
        return -1;
    if (!fbx_file_usable(fname))
        return 1029;
    dealloc();
    // The options are copied into the scene before the load. Of these, only the two transform
    // choices are copied again later, by update_time; the others wait for the next load.
    scene.verbose = verbose;
    scene.validate = validate_at_load;
    scene.absolute_texture_names = use_absolute_path;
    scene.native_transforms = use_sdk_evaluator;
    scene.geometric_transform = use_geometric_transform;
    scene.use_bone_buffers = true;
    if (!qvk::fbx_load_scene_from_file(scene, fname))
        return -1;
    node_nb = static_cast<INT32>(scene.node_count);
    report.mesh_nb = static_cast<INT32>(scene.mesh_count);
    report.texture_nb = static_cast<INT32>(scene.texture_count);
    animation_nb = static_cast<INT32>(scene.stack_count);
    track_nb = static_cast<INT32>(scene.track_count);
    keyframe_nb = static_cast<INT32>(scene.keyframe_count);
    fbx_loaded = true;
    // The ranges of the former scene must not survive; update reads the new ones when it handles
    // the animation selection.
    time_begin = time_end = time_node_begin = time_node_end = time_shape_begin = time_shape_end = 0;
    // Keeps a chosen index valid in the new scene: index 7 with 3 meshes becomes 2, and with none
    // it becomes 0.
    auto clamp = [](INT32& v, INT32 n) { v = n <= 0 ? 0 : (v < 0 ? 0 : (v > n - 1 ? n - 1 : v)); };
    clamp(report.mesh_index, report.mesh_nb);
    clamp(report.texture_index, report.texture_nb);
    // The first update evaluates the new scene at its Time.
    anim_time = -3.40282347e+38f;
    return 0;
}

void c_bdd_fbx::refresh_blend_channel_nb()
{
    const INT32 m = report.mesh_index;
    // Zeroed first, so a mesh index outside the scene reports no blend shapes instead of keeping
    // the previous mesh's counts.
    blend_shape_channel_nb = 0;
    blend_shape_nb = 0;
    if (m >= 0 && static_cast<size_t>(m) < scene.meshes.size()) {
        blend_shape_nb = static_cast<INT32>(scene.meshes[m]->data.blend.deformer_count);
        blend_shape_channel_nb = scene.meshes[m]->get_blend_channel_count(blend_shape_index);
    }
}

void c_bdd_fbx::update_time(FLOAT32 t)
{
    // Evaluating the scene is the costly part, so an unchanged time, as when playback is paused,
    // ends here. The comparison is exact: the smallest change counts.
    if (t == anim_time)
        return;
    anim_time = t;
    changed = true;
    // The root may have moved with the new pose, so update reads its position again later in the
    // same frame.
    position_dirty = true;
    bone_uploads++;
    spy_range_scope range("c_bdd_fbx::update_time", 0xFF404000u);
    spy_range_scope name_range(_name.c_str(), 0xFF404000u);
    if (!scene.loaded || scene.graph == nullptr)
        return;
    // Copied at each evaluation, so a change of these two parameters needs no reload, only a new
    // time.
    scene.native_transforms = use_sdk_evaluator;
    scene.geometric_transform = use_geometric_transform;
    scene.graph->update(t, animation_index, interpolate);
}

void c_bdd_fbx::update()
{
    if (reload_trig) {
        // Lowered before the load, so a file that fails to load is tried once and not again on
        // each frame.
        reload_trig = false;
        load_data(filename.c_str());
    }
    if (!scene.loaded)
        return;
    // Mesh selection.
    if (report.mesh_index > report.mesh_nb - 1)
        report.mesh_index = report.mesh_nb - 1;
    // Must follow the upper clamp: with no meshes that one gives -1, and this brings it back to 0.
    // Index 0 can therefore still name no mesh, which is why the size is tested below.
    if (report.mesh_index < 0)
        report.mesh_index = 0;
    if (report.mesh_index != last_mesh) {
        last_mesh = report.mesh_index;
        // A new mesh also makes the animation and texture steps further down run again.
        last_animation = last_texture = -1;
        position_dirty = true;
        if (static_cast<size_t>(report.mesh_index) < scene.meshes.size()) {
            fbx_report_mesh(report, *scene.meshes[report.mesh_index]);
            refresh_blend_channel_nb();
        }
    }
    // Placement.
    if (transform_active != (last_transform_active != 0) || last_transform_active == 42 || transformation_update) {
        // Remembered as 0 or 1, so this step runs again only when the switch flips, after
        // clear_selection, or while transformation_update is on.
        last_transform_active = transform_active ? 1 : 0;
        // Turning the placement off takes the old transform out of the scene; with it on, the
        // block below supplies the transform.
        if (!transform_active) {
            scene.reset_transform();
            position_dirty = true;
        }
    }
    // Done on every update, not only on a change, so edits to the placement values show at once.
    if (transform_active) {
        const FLOAT32 r[3] = {rotate[0] * TWO_PI, rotate[1] * TWO_PI, rotate[2] * TWO_PI};
        // The common factor multiplies each axis: scale_factor 0.5 with scale_xyz (1, 2, 4) gives
        // (0.5, 1, 2).
        const FLOAT32 s[3] = {scale_factor * scale_xyz[0], scale_factor * scale_xyz[1], scale_factor * scale_xyz[2]};
        if (!recenter) {
            scene.set_transform(translate, r, s);
        } else {
            // The recentred placement has an extra translation in front of the scale, so it is
            // composed here and passed as one finished matrix.
            FLOAT32 m[16];
            recenter_matrix(translate, r, s, recenter_position, m);
            scene.set_matrix(m);
        }
        position_dirty = true;
    }
    // Animation selection.
    if (animation_index != last_animation) {
        last_animation = animation_index;
        // The parameter's range has no link to the scene's animation count, so an index past the
        // end can arrive here. It is left as it is and shown with an empty name and zero ranges.
        if (animation_index >= 0 && animation_index < animation_nb) {
            time_begin = scene.get_stack_start(animation_index);
            time_end = scene.get_stack_stop(animation_index);
            time_node_begin = scene.get_stack_node_start(animation_index);
            time_node_end = scene.get_stack_node_stop(animation_index);
            time_shape_begin = scene.get_stack_shape_start(animation_index);
            time_shape_end = scene.get_stack_shape_stop(animation_index);
            animation_name.set(scene.get_stack_name(animation_index));
        } else {
            time_begin = time_end = time_node_begin = time_node_end = time_shape_begin = time_shape_end = 0;
            animation_name.set("");
        }
    }
    // Time.
    if (time_update) {
        FLOAT32 t = time;
        // Playing adds the clock step to the Time parameter. When stopped, Time stays as it was
        // set, so it can be moved by hand. A step of 0.02 with factor 2 advances Time by 0.04.
        if (play) {
            timer_delta_restart(clock_step);
            t += static_cast<FLOAT32>(clock_step.delta) * play_time_factor;
        }
        if (animation_index >= 0 && animation_index < animation_nb) {
            // Looping brings the time back into the range, otherwise it stops at the ends: for a
            // range of 0 to 2, 2.5 gives 2 and -1 gives 0. This uses time_begin and time_end, so
            // the animation selection has to come first.
            if (play_loop)
                t = wrap_in_range(t, time_begin, time_end);
            else
                t = t <= time_begin ? time_begin : (t > time_end ? time_end : t);
        } else {
            t = 0;
        }
        // Stored before the blend step, which evaluates its tracks at this time, and kept as the
        // starting point of the next frame.
        time = t;
        update_time(t);
    }
    // Blend shapes.
    if (blend_shape_active) {
        // Counts the channels again only when another blend shape is chosen; a change of mesh has
        // done so above.
        if (blend_shape_index != last_blend) {
            last_blend = blend_shape_index;
            refresh_blend_channel_nb();
        }
        // One pass for each of the eight factor parameters. A manual channel keeps the value the
        // user set.
        for (INT32 c = 0; c < 8; c++) {
            if (blend_manual[c])
                continue;
            const INT32 track = qvk::fbx_find_blend_shape_track(scene.data, animation_index, report.mesh_index,
                                                                blend_shape_index, c);
            // A channel without a track in this animation keeps its last factor. The upper test
            // guards the indexing on the line after.
            if (track < 0 || static_cast<size_t>(track) >= scene.data.tracks.size())
                continue;
            // Before the first key the first key's value: no negative factor.
            blend_factor[c] = qvk::fbx_evaluate_track(scene.data, scene.data.tracks[track], time, true) * 0.01f;
        }
        // Passes on all eight factors, manual and animated alike, on every update while blending
        // is active.
        scene.set_mesh_blend_weights(report.mesh_index, blend_shape_index, blend_factor);
    }
    // Root position.
    if (position_dirty) {
        // Mesh choice, placement and time all raise this flag earlier in update. Reading the root
        // here, once, takes them all into account in the same frame.
        position_dirty = false;
        scene.get_root_position(position);
        if (get_rotation)
            scene.get_root_rotation(rotation);
    }
    fbx_report_texture(report, scene, last_texture);
}

void c_bdd_fbx::draw()
{
    if (!scene.loaded)
        return;
    if (draw_mesh) {
        if (draw_mesh_by_index) {
            // Only the upper end is tested: update has already raised the index to 0 or more. With
            // no meshes, 0 < 0 fails and nothing is drawn.
            if (report.mesh_index < report.mesh_nb)
                scene.draw_mesh(report.mesh_index);
        } else {
            scene.draw_meshes();
        }
    }
    // draw_debug is the main switch, and at least one helper must be on too; otherwise the state
    // push and pop would be spent on nothing.
    if (draw_debug && (draw_curve || draw_bone || draw_position)) {
        GOL::push_plain_state();
        if (draw_curve) {
            GOL::set_color(1, 1, 1, 1);
            scene.draw_curves();
        }
        if (draw_bone)
            draw_bones(draw_bone_size);
        if (draw_position) {
            GOL::set_color(1, 1, 1, 1);
            // Half the size on each side of the point: a size of 2 gives arms from -1 to +1 around
            // it.
            const FLOAT32 h = draw_position_size * 0.5f;
            const FLOAT32 x = position[0], y = position[1], z = position[2];
            // Three segments, one along each axis, as six vertices of three floats. The position
            // was read in update, so the cross shows the root as of the last one.
            const FLOAT32 cross[18] = {x - h, y, z, x + h, y, z, x, y - h, z, x, y + h, z, x, y, z - h, x, y, z + h};
            prim_draw_array(3, GL_LINES, cross, 6);
        }
        GOL::pop_plain_state();
    }
}

namespace {

// The axes of one node, drawn at its global matrix: GL's matrix and the GL
// layer's mirror of it both take the node's matrix.
void draw_node_axes(const FLOAT32* m, FLOAT32 size)
{
    // The push and pop enclose a single node, so node matrices never pile up; each is global
    // already and must not be combined with its parent's.
    GOL::push_matrix_gl();
    qgl::glMultMatrixf(m);
    GOL::matrix_mult_right(GOL::matrix_cur, m);
    draw_axes_scaled(size);
    GOL::pop_matrix_gl();
}

}  // namespace

void c_bdd_fbx::draw_bone_tree(INT32 node, FLOAT32 size, INT32 depth)
{
    const FLOAT32* m = scene.get_node_matrix(node);
    // A node without a matrix ends its branch, and this test comes before the node record is read.
    // The depth limit bounds the recursion whatever the file's hierarchy looks like.
    if (m == nullptr || depth > qvk::FBX_NODE_MAX)
        return;
    draw_node_axes(m, size);
    const qvk::fbx_node_record& r = scene.data.nodes[node];
    // Children lie next to each other in the node array: first_child 5 with child_count 3 means
    // nodes 5, 6 and 7. Only a child with a higher index than its parent is followed, so a link
    // back cannot cause a loop.
    for (INT32 c = 0; c < r.child_count; c++)
        if (r.first_child + c > node)
            draw_bone_tree(r.first_child + c, size, depth + 1);
}

void c_bdd_fbx::draw_bones(FLOAT32 size)
{
    // The two indices choose between two ways of drawing. Begin 2 and end 5 draw nodes 2 to 5
    // without regard to parentage; begin 3 and end 0 draw node 3 with its descendants.
    const INT32 b = draw_bone_begin_index, e = draw_bone_end_index;
    if (b < 0)
        return;
    if (e < b) {
        draw_bone_tree(b, size, 0);
        return;
    }
    // The end index is included, and the node count cuts the range short: the default end of 256
    // covers just the nodes a smaller scene has.
    for (INT32 n = b; n <= e && n < static_cast<INT32>(scene.node_count); n++) {
        const FLOAT32* m = scene.get_node_matrix(n);
        if (m == nullptr)
            continue;
        draw_node_axes(m, size);
    }
}
