// The boid module (c_bdd_boid in simulation_modules.h): its factory, its
// parameter table of 264 rows and their binding, the group comments, the
// per-frame update (storage, time step, restart, one-shot triggers, the
// set's update, the draw positions and the links they show), and the point
// access; the drawing is bdd_boid_draw.cpp. View thread only; the table is
// built before main.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/simulation/master_boid.h"
#include "bdd/simulation/simulation_modules.h"

namespace {

using namespace bdd_rows;

// These label lists run in value order and end with nullptr, because the rows pass no count with
// them. The stored number is the index into the list, so a label inserted in the middle would
// change the meaning of the values after it.
const char* const universe_names[] = {"CURRENT", nullptr};
const char* const birth_id_names[] = {"Increment", "Random", "from_index", nullptr};
const char* const shape_names[] = {"Point", "Line", "Plane", nullptr};
const char* const axe_names[] = {"X", "Y", "Z", nullptr};
// The dimension row ranges from 1 to 3, so "0D" is there only to keep index and value equal: 2
// reads "2D".
const char* const dimension_names[] = {"0D", "1D", "2D", "3D", nullptr};
const char* const interaction_names[] = {"ADD", "SWITCH", "SMOOTH", nullptr};
const char* const lock_names[] = {"Master", "No", "BY_BOID", "BY_CONTACT", nullptr};
// Four rows share this list, box_type and the three box_type_axis ones, each with 5 as its
// maximum. write_group_comments also passes the count 6 by hand, so a new label means changing the
// maxima and that count together.
const char* const box_names[] = {"No", "Die", "Wrap_and_random", "Wrap", "Bounce", "Repulse", nullptr};
const char* const field_deformer_names[] = {"No", "Current", "Previous", nullptr};
const char* const net_bind_names[] = {"CURRENT", nullptr};
// The repulse_by_other row (maximum 3) and the count 4 in write_group_comments both follow the
// length of this list.
const char* const by_other_names[] = {"OFF", "like_self", "explicit", "like_other", nullptr};
const char* const duplicate_names[] = {"NO", "Once by update", "every possibility", nullptr};

// This is two to the power 32. A FLOAT32 cannot hold 4294967295 and would round it to this same
// value, so the bound is written as what the float really stores.
constexpr FLOAT32 U_MAX = 4294967296.f;
// The lower bound of the mass and cluster_by_unit rows, which keeps zero and negative values out
// of their ranges.
constexpr FLOAT32 M_MIN = 1e-06f;

// The fourth column is the opposite of ina: B(..., 1) writes 0 then 1, and B(..., 0) writes 1 then
// 0. The range is fixed at 0 to 1.
#define B(ROW, ptr, name, ina) ROW(ptr, Bool, name, (ina) ? 0 : 1, ina, 0, 1, nullptr, 0)
// The last two arguments come in the reverse order of ROW's columns: F takes ina then def, while
// ROW takes def then ina. So F(ROW, &boids.birth_rate, "birth_rate", 0, 1) expands to a row with 1
// in the default column and 0 in the inactive one. Keep this in mind when turning an F row into a
// plain ROW.
#define F(ROW, ptr, name, ina, def) ROW(ptr, Fp32, name, def, ina, -F_MAX, F_MAX, nullptr, 0)
// The same crossing of arguments as F, with the range starting at 0 for values that must not be
// negative.
#define FP(ROW, ptr, name, ina, def) ROW(ptr, Fp32, name, def, ina, 0, F_MAX, nullptr, 0)
// A group row has no storage, and its default column carries the number of rows that belong to it.
// Nested headings and their rows count too: "Birth..." has 10 rows of its own, a heading with 15
// rows and a heading with 3, so 10 + 1 + 15 + 1 + 3 = 30. Adding or removing a row means
// correcting the count of each group around it.
#define G(ROW, name, n) ROW(nullptr, Group_closed, name, n, 0, 0, 0, nullptr, KEPT)

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define BOID_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(nullptr, None, "master->", 0, 0, 0, 0, nullptr, KEPT) \
    ROW(&boids.universe, Symbolic_zero, "universe", 1, 0, 0, U_MAX, universe_names, 0) \
    ROW(&boids.id, Int32, "id", 0, 1, I_MIN, I_MAX, nullptr, 0) \
    ROW(&restart_trig, Bool, "restart_trig", 1, 0, 0, 1, nullptr, KEPT) \
    G(ROW, "Nb...", 11) \
    ROW(&nb_allocated, Int32, "nb_allocated", 2, 1, 1, I_MAX, nullptr, 0) \
    ROW(&boids.nb_alive_min, Int32, "nb_alive_min", 2, 0, 0, I_MAX, nullptr, 0) \
    ROW(&boids.nb_alive_max, Int32, "nb_alive_max", 2, 0, 0, I_MAX, nullptr, 0) \
    ROW(&nb_current, Int32, "nb_current", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&boids.nb_draw, Int32, "nb_draw", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    F(ROW, &boids.birth_rate, "birth_rate", 0, 1) \
    F(ROW, &boids.birth_nb, "birth_nb", 0, 1) \
    F(ROW, &birth_nb_trig, "birth_nb_trig", 0, 1) \
    F(ROW, &boids.death_rate, "death_rate", 0, 1) \
    F(ROW, &boids.death_nb, "death_nb", 0, 1) \
    F(ROW, &death_nb_trig, "death_nb_trig", 0, 1) \
    G(ROW, "Birth...", 30) \
    F(ROW, &boids.birth_origin[0], "birth_origin_x", 0, 1) \
    F(ROW, &boids.birth_origin[1], "birth_origin_y", 0, 1) \
    F(ROW, &boids.birth_origin[2], "birth_origin_z", 0, 1) \
    F(ROW, &boids.birth_size[0], "birth_size_x", 1, 0) \
    F(ROW, &boids.birth_size[1], "birth_size_y", 1, 0) \
    F(ROW, &boids.birth_size[2], "birth_size_z", 1, 0) \
    F(ROW, &boids.birth_size_factor, "birth_size_factor", 1, 0) \
    ROW(&boids.birth_id, Symbolic, "birth_id", 1, 0, 0, 2, birth_id_names, 0) \
    ROW(&boids.placer.type, Symbolic, "birth_mask_type", 0, 1, 0, 15, placer_kind_labels, 0) \
    B(ROW, &boids.placer.sphere, "birth_mask_sphere", 0) \
    G(ROW, "birth_mask_Emission_Mask...", 15) \
    ROW(&boids.placer.bind, Int32, "birth_mask_bind", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&boids.placer.min, Fp32, "birth_mask_min", 1, 0, 0, 1, nullptr, 0) \
    ROW(&boids.placer.max, Fp32, "birth_mask_max", 0, 1, 0, 1, nullptr, 0) \
    B(ROW, &boids.placer.use_min_max, "birth_mask_use_min_max", 0) \
    B(ROW, &boids.placer.outside, "birth_mask_outside", 0) \
    ROW(&boids.placer.try_max, Int32, "birth_mask_try_max", 1000, 100, 1, 65536, nullptr, 0) \
    B(ROW, &boids.placer.try_always, "birth_mask_try_always", 0) \
    F(ROW, &boids.placer.offset_u, "birth_mask_offset_u", 0, 1) \
    F(ROW, &boids.placer.offset_v, "birth_mask_offset_v", 0, 1) \
    F(ROW, &boids.placer.offset_axe, "birth_mask_offset_axe", 0, 1) \
    F(ROW, &boids.placer.scale_u, "birth_mask_scale_u", 1, 0) \
    F(ROW, &boids.placer.scale_v, "birth_mask_scale_v", 1, 0) \
    F(ROW, &boids.placer.scale_axe, "birth_mask_scale_axe", 1, 0) \
    F(ROW, &boids.placer.scale_factor, "birth_mask_scale_factor", 1, 0) \
    B(ROW, &boids.placer.uv_clamped, "birth_mask_uv_clamped", 0) \
    G(ROW, "birth_mask_Turbulence...", 3) \
    ROW(&boids.placer.harmonique_nb, Int32, "birth_mask_harmonique_nb", 2, 1, 1, 32, nullptr, 0) \
    F(ROW, &boids.placer.phase_speed, "birth_mask_phase_speed", 0, 1) \
    ROW(&boids.placer.lua_fn, Reference, "birth_mask_lua_fn", 0, 0, 0, 0, nullptr, 0) \
    G(ROW, "Death...", 19) \
    F(ROW, &boids.death.influence, "death_influence", 1, 0) \
    ROW(&boids.death.shape, Symbolic, "death_shape", 1, 0, 0, 2, shape_names, 0) \
    ROW(&boids.death.axe, Symbolic, "death_axe", 1, 0, 0, 2, axe_names, 0) \
    F(ROW, &boids.death.position[0], "death_target_x", 0, 1) \
    F(ROW, &boids.death.position[1], "death_target_y", 0, 1) \
    F(ROW, &boids.death.position[2], "death_target_z", 0, 1) \
    F(ROW, &boids.death_target_radius, "death_target_radius", 0, 1) \
    B(ROW, &boids.death_box, "death_box", 0) \
    F(ROW, &boids.death_box_origin[0], "death_box_origin_x", 0, 1) \
    F(ROW, &boids.death_box_origin[1], "death_box_origin_y", 0, 1) \
    F(ROW, &boids.death_box_origin[2], "death_box_origin_z", 0, 1) \
    F(ROW, &boids.death_box_size[0], "death_box_size_x", 1, 0) \
    F(ROW, &boids.death_box_size[1], "death_box_size_y", 1, 0) \
    F(ROW, &boids.death_box_size[2], "death_box_size_z", 1, 0) \
    F(ROW, &boids.death_box_size_factor, "death_box_size_factor", 1, 0) \
    B(ROW, &boids.death_kill_isolated, "death_kill_isolated", 0) \
    F(ROW, &boids.death_time_isolated, "death_time_isolated", 1, 0) \
    B(ROW, &boids.death_by_choking, "death_by_choking", 0) \
    ROW(&boids.death_by_choking_nb, Int32, "death_by_choking_nb", 1, 4, 1, I_MAX, nullptr, 0) \
    ROW(&boids.dimension, Symbolic, "dimension", 1, 3, 1, 3, dimension_names, 0) \
    G(ROW, "Time...", 4) \
    B(ROW, &real_time, "real_time", 1) \
    FP(ROW, &time_interval, "time_interval", 0.02f, 1) \
    FP(ROW, &time_interval_max, "time_interval_max", 0.04f, 0.05f) \
    FP(ROW, &time_factor, "time_factor", 1, 0) \
    ROW(&boids.mass, Fp32, "mass", 2, 1, M_MIN, F_MAX, nullptr, 0) \
    G(ROW, "Motion...", 17) \
    B(ROW, &boids.move, "move", 1) \
    ROW(&interaction_method, Symbolic, "interaction_method", 1, 0, 0, 2, interaction_names, 0) \
    F(ROW, &boids.acceleration[0], "acceleration_x", 0, 1) \
    F(ROW, &boids.acceleration[1], "acceleration_y", 0, 1) \
    F(ROW, &boids.acceleration[2], "acceleration_z", 0, 1) \
    F(ROW, &boids.speed[0], "speed_x", 0, 1) \
    F(ROW, &boids.speed[1], "speed_y", 0, 1) \
    F(ROW, &boids.speed[2], "speed_z", 0, 1) \
    F(ROW, &boids.offset[0], "offset_x", 0, 1) \
    F(ROW, &boids.offset[1], "offset_y", 0, 1) \
    F(ROW, &boids.offset[2], "offset_z", 0, 1) \
    FP(ROW, &boids.acceleration_max, "acceleration_max", 1, 0) \
    FP(ROW, &boids.speed_min, "speed_min", 0, 1) \
    FP(ROW, &boids.speed_max, "speed_max", 1, 0) \
    F(ROW, &boids.speed_vertical_ratio_max, "speed_vertical_ratio_max", 0, 1) \
    F(ROW, &boids.speed_noise, "speed_noise", 0, 1) \
    F(ROW, &boids.viscosity, "viscosity", 0, 1) \
    G(ROW, "Curvature...", 2) \
    B(ROW, &boids.curvature_limit, "curvature_limit", 0) \
    F(ROW, &boids.curvature_turn_by_sec, "curvature_turn_by_sec", 0, 1) \
    ROW(nullptr, Group, "Draw...", 8, 0, 0, 0, nullptr, KEPT) \
    B(ROW, &draw_circle, "draw_circle", 0) \
    F(ROW, &diameter, "diameter", 0, 1) \
    B(ROW, &draw_speed_min_active, "draw_speed_min_active", 1) \
    FP(ROW, &draw_speed_min, "draw_speed_min", 0, 1) \
    B(ROW, &draw_point, "draw_point", 0) \
    B(ROW, &draw_line, "draw_line", 1) \
    B(ROW, &draw_force, "draw_force", 0) \
    B(ROW, &draw_force_after, "draw_force_after", 0) \
    G(ROW, "TEK...", 5) \
    B(ROW, &boids.parallel_asked, "parallel_asked", 1) \
    ROW(&boids.parallel_min_nb_alive, Int32, "parallel_min_nb_alive", 12, 64, 8, I_MAX, nullptr, 0) \
    ROW(&boids.parallel_used, Bool, "parallel_used", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&boids.parallel_lock_method, Symbolic, "parallel_lock_method", 1, 0, 0, 3, lock_names, 0) \
    ROW(&boids.cluster_by_unit, Fp32, "cluster_by_unit", 100, 100000, M_MIN, F_MAX, nullptr, 0) \
    G(ROW, "Visibility...", 6) \
    F(ROW, &boids.internal_radius, "internal_radius", 0, 1) \
    B(ROW, &boids.visibility_with_box, "visibility_with_box", 0) \
    B(ROW, &boids.visibility_use, "visibility_use", 0) \
    F(ROW, &boids.visibility_angle, "visibility_angle", 1, 0) \
    ROW(&boids.visibility_max_seen, Int32, "visibility_max_seen", 1, 32, 1, I_MAX, nullptr, 0) \
    ROW(&boids.contact_nb, Int32, "contact_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    B(ROW, &deform_active, "deform_active", 0) \
    ROW(nullptr, None, "deformer->", 0, 0, 0, 0, nullptr, KEPT) \
    G(ROW, "Field...", 4) \
    B(ROW, &boids.field_active, "field_active", 0) \
    B(ROW, &boids.field_on_predicted_position, "field_on_predicted_position", 0) \
    F(ROW, &boids.field_influence, "field_influence", 1, 0) \
    F(ROW, &boids.field_threshold, "field_threshold", 1, 0) \
    B(ROW, &boids.acceleration_max_target_box, "acceleration_max_target_box", 0) \
    G(ROW, "Target...", 11) \
    B(ROW, &boids.target_active, "target_active", 1) \
    F(ROW, &boids.target.influence, "target_influence", 1, 0) \
    ROW(&boids.target.shape, Symbolic, "target_shape", 1, 0, 0, 2, shape_names, 0) \
    ROW(&boids.target.axe, Symbolic, "target_axe", 1, 0, 0, 2, axe_names, 0) \
    F(ROW, &boids.target.position[0], "target_x", 0, 1) \
    F(ROW, &boids.target.position[1], "target_y", 0, 1) \
    F(ROW, &boids.target.position[2], "target_z", 0, 1) \
    F(ROW, &boids.target.radius_internal, "target_radius_internal", 0, 1) \
    F(ROW, &boids.target.radius_external, "target_radius_external", 0, 1) \
    F(ROW, &boids.target.normal, "target_normal", 0, 1) \
    B(ROW, &boids.target.draw, "target_draw", 1) \
    G(ROW, "Living_Box...", 17) \
    B(ROW, &boids.box_active, "box_active", 1) \
    ROW(&boids.box_type, Symbolic, "box_type", 1, 0, 0, 5, box_names, 0) \
    ROW(&boids.box_type_axis[0], Symbolic, "box_type_x", 1, 0, 0, 5, box_names, 0) \
    ROW(&boids.box_type_axis[1], Symbolic, "box_type_y", 1, 0, 0, 5, box_names, 0) \
    ROW(&boids.box_type_axis[2], Symbolic, "box_type_z", 1, 0, 0, 5, box_names, 0) \
    F(ROW, &boids.box_influence, "box_influence", 1, 0) \
    F(ROW, &boids.box_exponent, "box_exponent", 1, 0) \
    F(ROW, &boids.box_center[0], "box_x", 0, 1) \
    F(ROW, &boids.box_center[1], "box_y", 0, 1) \
    F(ROW, &boids.box_center[2], "box_z", 0, 1) \
    F(ROW, &boids.box_size[0], "box_size_x", 1, 0) \
    F(ROW, &boids.box_size[1], "box_size_y", 1, 0) \
    F(ROW, &boids.box_size[2], "box_size_z", 1, 0) \
    F(ROW, &boids.box_size_factor, "box_size_factor", 1, 0) \
    F(ROW, &boids.box_border_size, "box_border_size", 1, 0) \
    B(ROW, &boids.box_sphere, "box_sphere", 0) \
    B(ROW, &box_draw, "box_draw", 0) \
    B(ROW, &boids.repulse_do_lua, "repulse_do_lua", 0) \
    B(ROW, &boids.contact_do_lua, "contact_do_lua", 0) \
    B(ROW, &boids.acceleration_max_interaction, "acceleration_max_interaction", 1) \
    G(ROW, "Repulse...", 42) \
    B(ROW, &boids.repulse_active, "repulse_active", 1) \
    F(ROW, &boids.repulse_influence, "repulse_influence", 1, 0) \
    B(ROW, &boids.repulse_visibility_use, "repulse_visibility_use", 0) \
    FP(ROW, &boids.repulse_distance, "repulse_distance", 1, 0) \
    F(ROW, &boids.repulse_exponent, "repulse_exponent", 1, 2) \
    F(ROW, &boids.repulse_distance_old, "repulse_distance_old", 0, 1) \
    F(ROW, &boids.repulse_distance_special, "repulse_distance_special", 0, 1) \
    FP(ROW, &boids.repulse_force_separation_distance, "repulse_force_separation_distance", 0.001f, 0) \
    FP(ROW, &boids.repulse_force_separation_factor, "repulse_force_separation_factor", 0.1f, 1) \
    B(ROW, &boids.repulse_distance_field, "repulse_distance_field", 0) \
    G(ROW, "repulse_distance_field_stuff...", 7) \
    ROW(&boids.repulse_distance_field_deformer, Symbolic, "repulse_distance_field_deformer", 0, 1, 0, 2, field_deformer_names, 0) \
    ROW(&boids.repulse_distance_field_src_axe, Symbolic, "repulse_distance_field_src_axe", 0, 2, 0, 2, axe_names, 0) \
    B(ROW, &boids.repulse_distance_field_max, "repulse_distance_field_max", 0) \
    F(ROW, &boids.repulse_field_power, "repulse_field_power", 1, 0) \
    ROW(&boids.repulse_distance_field_zero, Fp32, "repulse_distance_field_zero", 1, 0, 0, 1, nullptr, 0) \
    ROW(&boids.repulse_distance_field_one, Fp32, "repulse_distance_field_one", 0, 1, 0, 1, nullptr, 0) \
    B(ROW, &boids.repulse_distance_field_inverse, "repulse_distance_field_inverse", 0) \
    B(ROW, &repulse_draw, "repulse_draw", 0) \
    G(ROW, "repulse_draw_stuff...", 7) \
    F(ROW, &repulse_color[0], "repulse_red", 1, 0) \
    F(ROW, &repulse_color[1], "repulse_green", 0, 1) \
    F(ROW, &repulse_color[2], "repulse_blue", 0, 1) \
    F(ROW, &repulse_color[3], "repulse_alpha", 1, 0) \
    F(ROW, &repulse_draw_factor, "repulse_draw_factor", 1, 0) \
    B(ROW, &repulse_draw_box, "repulse_draw_box", 0) \
    B(ROW, &repulse_circle_draw, "repulse_circle_draw", 0) \
    B(ROW, &repulse_net_draw, "repulse_net_draw", 0) \
    G(ROW, "repulse_net_draw_stuff...", 13) \
    B(ROW, &repulse_net_ease, "repulse_net_ease", 1) \
    F(ROW, &repulse_net_ease_in, "repulse_net_ease_in", 0, 1) \
    F(ROW, &repulse_net_ease_out, "repulse_net_ease_out", 1, 0) \
    B(ROW, &repulse_net_color_define, "repulse_net_color_define", 0) \
    F(ROW, &repulse_net_color[0], "repulse_net_red", 1, 0) \
    F(ROW, &repulse_net_color[1], "repulse_net_green", 1, 0) \
    F(ROW, &repulse_net_color[2], "repulse_net_blue", 1, 0) \
    F(ROW, &repulse_net_color[3], "repulse_net_alpha", 1, 0) \
    B(ROW, &repulse_net_image, "repulse_net_image", 0) \
    ROW(&repulse_net_image_bind, Symbolic_negative, "repulse_net_image_bind", 0, -1, -1, I_MAX, net_bind_names, 0) \
    F(ROW, &repulse_net_image_u_begin, "repulse_net_image_u_begin", 1, 0) \
    F(ROW, &repulse_net_image_u_factor, "repulse_net_image_u_factor", 1, 0) \
    ROW(&repulse_net_image_v_begin, Fp32, "repulse_net_image_v_begin", 1, 0, 0, 1, nullptr, 0) \
    G(ROW, "Repulse_Other...", 3) \
    ROW(&boids.repulse_by_other, Symbolic, "repulse_by_other", 0, 1, 0, 3, by_other_names, 0) \
    F(ROW, &boids.repulse_by_other_influence, "repulse_by_other_influence", 1, 0) \
    FP(ROW, &boids.repulse_by_other_distance, "repulse_by_other_distance", 1, 0) \
    G(ROW, "Flocking...", 11) \
    B(ROW, &boids.flocking_active, "flocking_active", 0) \
    F(ROW, &boids.flocking_influence, "flocking_influence", 1, 0) \
    B(ROW, &boids.flocking_visibility_use, "flocking_visibility_use", 0) \
    FP(ROW, &boids.flocking_distance, "flocking_distance", 1, 0) \
    ROW(&boids.flocking_distance_interior, Fp32, "flocking_distance_interior", 1, 0, 0, 1, nullptr, 0) \
    B(ROW, &flocking_draw, "flocking_draw", 0) \
    F(ROW, &flocking_color[0], "flocking_red", 0, 1) \
    F(ROW, &flocking_color[1], "flocking_green", 1, 0) \
    F(ROW, &flocking_color[2], "flocking_blue", 0, 1) \
    F(ROW, &flocking_color[3], "flocking_alpha", 1, 0) \
    F(ROW, &flocking_draw_factor, "flocking_draw_factor", 1, 0) \
    G(ROW, "Steering...", 10) \
    B(ROW, &boids.steering_active, "steering_active", 0) \
    F(ROW, &boids.steering_influence, "steering_influence", 1, 0) \
    B(ROW, &boids.steering_visibility_use, "steering_visibility_use", 0) \
    FP(ROW, &boids.steering_distance, "steering_distance", 1, 0) \
    B(ROW, &steering_draw, "steering_draw", 0) \
    F(ROW, &steering_color[0], "steering_red", 0, 1) \
    F(ROW, &steering_color[1], "steering_green", 0, 1) \
    F(ROW, &steering_color[2], "steering_blue", 1, 0) \
    F(ROW, &steering_color[3], "steering_alpha", 1, 0) \
    F(ROW, &steering_draw_factor, "steering_draw_factor", 1, 0) \
    G(ROW, "Scale_out...", 4) \
    F(ROW, &scale[0], "scale_x", 1, 0) \
    F(ROW, &scale[1], "scale_y", 1, 0) \
    F(ROW, &scale[2], "scale_z", 1, 0) \
    F(ROW, &scale_factor, "scale_factor", 1, 0) \
    G(ROW, "Out...", 6) \
    ROW(&boids.center[0], Fp32, "center_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&boids.center[1], Fp32, "center_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&boids.center[2], Fp32, "center_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    B(ROW, &mocap_feed, "mocap_feed", 0) \
    ROW(&mocap_feed_channel, Int32, "mocap_feed_channel", 2, 1, 1, 128, nullptr, 0) \
    B(ROW, &boids.feed_bdd_point, "feed_bdd_point", 0) \
    G(ROW, "Net...", 4) \
    B(ROW, &net_received, "net_received", 0) \
    B(ROW, &net_send, "net_send", 0) \
    ROW(&net_channel, Int32, "net_channel", 2, 1, 1, 128, nullptr, 0) \
    ROW(&net_channel_sub, Int32, "net_channel_sub", 2, 1, 1, 128, nullptr, 0) \
    G(ROW, "Debug...", 5) \
    ROW(&boids.check_duplicate, Symbolic, "check_duplicate", 1, 0, 0, 2, duplicate_names, 0) \
    B(ROW, &boids.verbose_multiple_kill, "verbose_multiple_kill", 1) \
    ROW(&boids.test_sucess, Int32, "test_sucess", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&boids.test_failed, Int32, "test_failed", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&boids.test_score, Fp32, "test_score", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    G(ROW, "Transfer...", 9) \
    ROW(&transfer_bdd_target, Reference, "transfer_bdd_target", 0, 0, 0, 0, nullptr, 0) \
    F(ROW, &transfer_blob_radius, "transfer_blob_radius", 1, 0) \
    F(ROW, &transfer_center[0], "transfer_center_x", 0, 1) \
    F(ROW, &transfer_center[1], "transfer_center_y", 0, 1) \
    F(ROW, &transfer_center[2], "transfer_center_z", 0, 1) \
    F(ROW, &transfer_size[0], "transfer_size_x", 1, 0) \
    F(ROW, &transfer_size[1], "transfer_size_y", 1, 0) \
    F(ROW, &transfer_size[2], "transfer_size_z", 1, 0) \
    F(ROW, &transfer_size_factor, "transfer_size_factor", 1, 0)

// The placer's kind names, in value order.
const char* const placer_kind_labels[] = {"Origin", "Random", "RED", "GREEN", "BLUE", "ALPHA",
                                          "GREY", "TURBULENCE", "FRACTALSUM", "TURBULENCE_IMPROVED",
                                          "FRACTALSUM_IMPROVED", "LUA", "FIELD_TURBULENCE",
                                          "FIELD_FRACTALSUM", "FIELD_TURBULENCE_IMPROVED",
                                          "FIELD_FRACTALSUM_IMPROVED", nullptr};

// BOID_ROWS is expanded twice, here for the descriptions and in param_attach for the storage
// addresses. Both come from one list, so index i is the same parameter in both arrays. The macro
// is expanded only at this point, which is why placer_kind_labels can be defined after the macro
// but must stand before this line.
const c_param_def boid_params[] = {BOID_ROWS(BDD_ROW_DEF)};
// A row added to or taken from BOID_ROWS stops the build until PARAM_NB is changed with it, so the
// table and the count passed to param_init_with and bind cannot drift apart.
static_assert(std::size(boid_params) == c_bdd_boid::PARAM_NB, "one row per parameter");

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_boid, c_bdd_multiple, "bdd_boid", "Boid", "boid", "sub_menu=\"Point\";")

bdd_boid_net_services bdd_boid_net_service;
// Both hook tables are plain globals that another module may fill. The code here tests a hook
// before calling it, so the boids also run with no network and no deformation.
bdd_boid_deform_services bdd_boid_deform_service;

// The order matters: the parameters are set up before alloc(), which reads nb_allocated, and the
// network attaches last, when the module already has its parameters and its pool.
c_bdd_boid::c_bdd_boid(c_factory_base* factory) : c_bdd_multiple(factory)
{
    // The set keeps a pointer back to its module, so it must be given before anything works on the
    // set.
    boids.owner = this;
    // The first boid module starts from no current universe.
    if (get_factory()->nb_obj <= 1)
        c_boid_universe::reset_current();
    param_init_with(boid_params, PARAM_NB);
    alloc();
    // The release hook is remembered only when attach was called, and it is a copy. The destructor
    // therefore calls the hook that went with this attach, even if the global table has changed
    // since, and calls nothing if there was no attach.
    if (bdd_boid_net_service.attach) {
        bdd_boid_net_service.attach(*this);
        net_release = bdd_boid_net_service.release;
    }
}

// Teardown goes from the outside in: the network lets go while the module is still whole, then the
// universes forget the set, then the dots and the boids are freed.
c_bdd_boid::~c_bdd_boid()
{
    if (net_release)
        net_release(*this);
    // This comes before the pool is freed, so that no universe is left holding a set whose boids
    // are gone.
    c_boid_universe::remove_set_everywhere(&boids);
    // The dots module outlives the flock: its dots go with the boids.
    boids.delete_dots();
    // The pool is freed directly and not through c_bdd_boid::dealloc(), whose deferred form
    // captures this and could then run after the module is destroyed.
    boids.dealloc();
    // The last boid module takes every universe with it.
    if (get_factory()->nb_obj <= 1)
        c_boid_universe::destroy_all();
}

void c_bdd_boid::param_bind()
{
    param_attach();
}

// Ties the parameter table to this object: first the layer parameters, then one address per row,
// then the object links, and last the group comments, which look up their rows by name and show
// current member values.
void c_bdd_boid::param_attach()
{
    // Without parameter data there is no row to bind, so the call does nothing.
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // The second expansion of BOID_ROWS. The rows name members such as boids.id without an object,
    // so it has to stand inside a member function, and the addresses belong to this instance.
    // Group and link rows have nullptr as storage.
    void* const values[] = {BOID_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // The "master->" row has no storage of its own; it is a link to the one c_master_boid instance
    // shared by the boid modules.
    c_param* master = _params.get_param_by_name("master->");
    if (master != nullptr)
        master->attach_obj(c_master_boid::instance);
    attach_links();
    write_group_comments();
}

namespace {

// The object of an id while it lives.
c_obj_ui* live_object(UINT32 id)
{
    // The liveness test comes first, so the table is read only for an id still in use. A dead id
    // gives nullptr, which attach_links hands on as an empty link.
    return obj_id_is_live(id) ? obj_table_get_id(id) : nullptr;
}

// The object id of a deformer node as the deformation hooks give it.
UINT32 deformer_object_id(void* node)
{
    const bdd_boid_deform_services& d = bdd_boid_deform_service;
    // The result is 0 in three cases: no node, no node_object hook, or a node for which the hook
    // returns no object.
    c_obj_ui* o = node != nullptr && d.node_object != nullptr ? d.node_object(node) : nullptr;
    // An id is kept instead of the pointer, so that a later attach_links can find out whether the
    // object still exists.
    return o != nullptr ? o->_id : 0;
}

}  // namespace

// Joins three rows of the table to the objects whose ids the last update stored. deformer_id and
// field_deformer_id are set in finish_update, and blob_target_id goes through find_blob_target.
void c_bdd_boid::attach_links()
{
    // The ids are resolved here: a node or module destroyed since the
    // update leaves its link empty.
    const struct {
        C_PCHAR name;
        UINT32 id;
    } links[] = {
        {"deformer->", deformer_id},
        {"repulse_distance_field_deformer", field_deformer_id},
        {"transfer_bdd_target", blob_target_id},
    };
    // A name that is not in the parameter list is skipped. The row repulse_distance_field_deformer
    // keeps its own Symbolic value as well; the link is attached beside it.
    for (const auto& link : links)
        if (c_param* p = _params.get_param_by_name(link.name))
            p->attach_obj(live_object(link.id));
}

namespace {

// Writes a float with up to 24 significant digits, so the stored binary value shows rather than
// the typed one: 0.5 gives "0.5", but 0.1f gives "0.100000001490116119384766". The longest result,
// with sign, point and exponent, fits well within the 64 characters.
std::string real_text(FLOAT32 v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.24g", (double)v);
    return text;
}

// count is the number of labels without the closing nullptr. With by_other_names and count 4,
// value 3 gives "like_other" and value 4 gives an empty text. A count that included the nullptr
// would return a null pointer, which the std::string conversions in the caller cannot take.
C_PCHAR option_text(const char* const* names, INT32 count, INT32 v)
{
    return v >= 0 && v < count ? names[v] : "";
}

}  // namespace

// Fills in the short text beside each group heading from the current member values, so that a
// closed group still shows its state. "Nb..." for instance reads "480,478/1000" for 480 current,
// 478 drawn and 1000 allocated. The texts are snapshots and change only when this runs again.
void c_bdd_boid::write_group_comments()
{
    // Titles are looked up by name and a title not found is ignored, so a heading renamed in
    // BOID_ROWS loses its comment silently unless it is renamed here too.
    auto set = [this](C_PCHAR title, const std::string& text) {
        c_param* p = _params.get_param_by_name(title);
        if (p != nullptr)
            p->set_comment(text.c_str());
    };
    set("Nb...", std::to_string(nb_current) + "," + std::to_string(boids.nb_draw) + "/" + std::to_string(nb_allocated));
    set("Motion...", boids.move ? "ON" : "");
    set("Field...", boids.field_active ? "Speed " + real_text(boids.field_influence) : std::string());
    // An influence of 1 and a target at (0, 0.5, 2) give "1 to 0 0.5 2".
    if (boids.target_active) {
        char text[200];
        std::snprintf(text, sizeof text, "%.24g %.24g %.24g", (double)boids.target.position[0],
                      (double)boids.target.position[1], (double)boids.target.position[2]);
        set("Target...", real_text(boids.target.influence) + " to " + text);
    } else {
        set("Target...", "OFF");
    }
    // A nonzero box_type is shown alone, in place of the three axis types. With box_type 0 and
    // axis types 3, 3 and 4 the text is "Wrap Wrap Bounce".
    std::string box = "OFF";
    if (boids.box_active) {
        if (boids.box_type != 0)
            box = option_text(box_names, 6, boids.box_type);
        else
            box = std::string(option_text(box_names, 6, boids.box_type_axis[0])) + " " +
                  option_text(box_names, 6, boids.box_type_axis[1]) + " " +
                  option_text(box_names, 6, boids.box_type_axis[2]);
    }
    set("Living_Box...", box);
    // Shared by repulsion, flocking and steering: influence 1 and distance 0.5 give "1 with 0.5",
    // and an inactive force gives "OFF".
    auto with = [](bool on, FLOAT32 influence, FLOAT32 distance) {
        return on ? real_text(influence) + " with " + real_text(distance) : std::string("OFF");
    };
    set("Repulse...", with(boids.repulse_active, boids.repulse_influence, boids.repulse_distance));
    set("repulse_distance_field_stuff...",
        boids.repulse_distance_field ? option_text(field_deformer_names, 3, boids.repulse_distance_field_deformer)
                                     : "");
    set("Repulse_Other...", option_text(by_other_names, 4, boids.repulse_by_other));
    set("Flocking...", with(boids.flocking_active, boids.flocking_influence, boids.flocking_distance));
    set("Steering...", with(boids.steering_active, boids.steering_influence, boids.steering_distance));
}

// Only growth leads to a new pool. With 500 allocated, asking for 300 changes nothing and asking
// for 800 calls boids.alloc(800). If 800 is refused, the updates that follow skip it, and a
// request for 700 is tried.
void c_bdd_boid::alloc()
{
    // A count that could not be had is not tried again until it changes.
    // While a step runs on the set (another set's pass over its boids), the
    // new pool is made when that step ends.
    if (nb_allocated > boids.allocated_nb && nb_allocated != boids.alloc_refused_nb)
        boids.alloc(nb_allocated);
}

// Gives back the whole pool, but never in the middle of a step, when the boids are still being
// walked.
void c_bdd_boid::dealloc()
{
    if (boids.step_depth > 0) {
        // The deferred call goes through dealloc() again, so step_depth is tested once more before
        // anything is freed.
        boids.after_step([this] { dealloc(); });
        return;
    }
    c_boid_universe::remove_set_everywhere(&boids);
    boids.delete_dots();
    boids.dealloc();
    // With the count at zero, the next alloc() sees nb_allocated above it and can build a pool
    // again.
    boids.allocated_nb = 0;
}

// Turns the frame's duration into the simulated duration. In real time the frame is cut at
// time_interval_max; otherwise time_interval is used whatever the frame took.
FLOAT32 c_bdd_boid::step_of(FLOAT64 frame_step) const
{
    const FLOAT32 d = static_cast<FLOAT32>(frame_step);
    // Written as a negation so that NaN is caught along with zero and negative values. These come
    // back unchanged, and so a zero frame gives a zero step even when real_time is off.
    if (!(d > 0))
        return d;
    // The factor is applied after the cap. With time_interval_max 0.04, time_factor 2 and a frame
    // of 0.1, the step is 0.04 * 2 = 0.08, so a large factor can exceed the maximum.
    return (real_time ? std::min(time_interval_max, d) : time_interval) * time_factor;
}

// One frame of the module: storage, elapsed time, restart, then either a received flock or a
// simulated one, and finish_update for both. Storage comes first so that a restart or a received
// flock finds the grown pool.
void c_bdd_boid::update()
{
    // Storage: grown, never shrunk here.
    alloc();
    // Time.
    const FLOAT64 now = clock_time;
    // time_last is this module's own last update time, while ::time_last is the global one of the
    // previous frame. When the clock shows the same time as at the last update, time_step keeps
    // its value.
    if (now != time_last) {
        FLOAT64 d = now - time_last;
        // The first update steps from the previous frame's time.
        if (time_last == SIM_TIME_NONE)
            d = std::max(now - ::time_last, 0.0);
        // The clock has jumped back. With time_last 12, now 3 and ::time_last 2.98, d is -9 and is
        // replaced by 0.02; if now is also before ::time_last, d becomes 0. Either way the flock
        // restarts.
        if (d < 0) {
            d = now - ::time_last;
            if (d < 0)
                d = 0;
            print_debug("boid time restart");
            restart_trig = true;
        }
        time_step = d;
        time_last = now;
    }
    // Restart.
    if (restart_trig) {
        // The trigger is cleared right after use, so one request gives one restart, whether it
        // came from the parameter or from the clock jump above.
        boids.restart();
        restart_trig = false;
    }
    // Worked out after the restart test, from the frame time settled above; simulate() passes it
    // to the set.
    step = step_of(time_step);
    // Network activity of this frame.
    const bool hub_on = bdd_boid_net_service.running && bdd_boid_net_service.running() && net != nullptr;
    // net_send and net_received are the user's wishes; these two flags say what really happens
    // this frame, and finish_update relies on the first.
    net_send_on = hub_on && net_send;
    net_receive_on = hub_on && net_received;
    // While receiving, simulate() is skipped, so birth_nb_trig and death_nb_trig are neither used
    // nor cleared and wait for the next simulated frame.
    if (net_receive_on) {
        // The flock comes from the network; the set is not simulated.
        received.clear();
        // When nothing was received, the lists and nb_current stay as they were, and the last
        // flock goes on being drawn.
        if (bdd_boid_net_service.receive && bdd_boid_net_service.receive(*this, received))
            nb_current = fill_received(received);
    } else
        simulate();
    // Received boids need this as much as simulated ones: the output scale, the deformation and
    // the feeds all happen here.
    finish_update();
}

// Settles whether the net is drawn, takes in the one-shot amounts, runs the set for one step and
// reads back how many boids live.
void c_bdd_boid::simulate()
{
    const INT32 net_mode = g_master_boid.draw_net;
    // The master decides first: FORCE draws the net whatever this module says, ALLOW leaves it to
    // repulse_net_draw, and any other mode draws none.
    net_draw = net_mode == MASTER_BOID_DRAW_FORCE || (net_mode == MASTER_BOID_DRAW_ALLOW && repulse_net_draw);
    // Said once, then counted, while the combination stays.
    static const char* const sphere_bounce = "%s{} living box sphere not implemented with LIVING_BOX_BOUNCE";
    // The same message with the function name already filled in, used when the repeats are
    // reported. It must be kept in step with the format string above by hand.
    static const char* const sphere_bounce_text =
        "c_bdd_boid::update{} living box sphere not implemented with LIVING_BOX_BOUNCE";
    // admit() is last in the condition, so an occurrence is counted only while the box type and
    // the sphere are really combined. It returns true when the message is to be printed now; the
    // callback prints the count of repeats.
    if (boids.box_type_axis[0] == LIVING_BOX_BOUNCE && boids.box_sphere &&
        boid_error_repeat().admit(sphere_bounce, [](C_PCHAR site, C_PCHAR text, INT32 repeats) {
            ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
        }, sphere_bounce_text))
        print_error(sphere_bounce, "c_bdd_boid::update");
    // The one-shot amount is added to the running birth_nb and the sum is held at zero or above: 3
    // with a trigger of 10 gives 13, and 3 with a trigger of -5 gives 0.
    boids.birth_nb = std::max(0.f, boids.birth_nb + birth_nb_trig);
    // Without this reset the same amount would be added again on each update.
    birth_nb_trig = 0;
    boids.death_nb = std::max(0.f, boids.death_nb + death_nb_trig);
    death_nb_trig = 0;
    // The second argument is true only if the net is drawn this frame and draw_force is on both in
    // this module and in the master.
    boids.update(step, net_draw && draw_force && g_master_boid.draw_force);
    // Read after the update, since births and deaths in the step change alive_nb.
    nb_current = boids.alive_nb;
}

// Runs after both kinds of update. The scale must be ready before do_deform, and do_deform must be
// done before feed_mocap, which reads pos_draw.
void c_bdd_boid::finish_update()
{
    // Output scale and draw positions.
    for (INT32 a = 0; a < 3; ++a)
        scale_out[a] = scale_factor * scale[a];
    // Draw positions: scaled, then bent by the current deformer node when
    // deform_active asks for it (the set's position array as scratch).
    const meca_deform_services& deform = meca_deform_service;
    // With no deformation module the hook is null, the node is null and only the scale is applied.
    void* const node = deform.current != nullptr ? deform.current() : nullptr;
    // The node seen, for the deformer-> link, and the one the repulsion
    // field used.
    deformer_id = deformer_object_id(node);
    // The stored field node is looked at only while repulse_field_on holds; otherwise the id is 0
    // and no question is put to a node from an earlier step.
    field_deformer_id = boids.repulse_field_on ? deformer_object_id(boids.repulse_field_node) : 0;
    // The count is held to the real length of drawn, because do_deform receives bare pointers and
    // cannot check it. The count sent to the network is limited by alive in the same way.
    const INT32 drawn_nb = std::min(boids.nb_draw, (INT32)boids.drawn.size());
    c_meca_obj::do_deform(boids.positions.data(), drawn_nb, boids.drawn.data(), deform_active ? node : nullptr,
                          scale_out[0], scale_out[1], scale_out[2], boids.parallel_used);
    if (net_send_on && bdd_boid_net_service.send)
        bdd_boid_net_service.send(*this, boids.alive.data(), std::min(nb_current, (INT32)boids.alive.size()));
    feed_mocap();
    find_blob_target();
}

// Rebuilds the set's lists from a received flock, writing boid i into record i of boids.server.
// Afterwards a record below the limit is in living or in spare, and alive and drawn point to the
// same records in the same order. Returns the number taken, which becomes nb_current.
INT32 c_bdd_boid::fill_received(const std::vector<c_boid>& list)
{
    // Both lists hold pointers to records and are refilled below; entries left from the last frame
    // would appear twice.
    boids.living.clear();
    boids.spare.clear();
    const INT32 records = std::min(boids.allocated_nb, (INT32)boids.server.size());
    // The limit is the shortest of the arrays written by index. With 100 records, 80 places in
    // alive and 100 in drawn, slots is 80: of 120 received boids, 80 are taken and the rest
    // dropped.
    const INT32 slots = std::min(records, std::min((INT32)boids.alive.size(), (INT32)boids.drawn.size()));
    INT32 filled = 0;
    for (const c_boid& from : list) {
        if (filled >= slots) {
            static const char* const unavailable = "%s() living boid unavailable should not happen";
            static const char* const unavailable_text = "c_bdd_boid::update() living boid unavailable should not happen";
            // The error goes through the same repeat counter as in simulate(), so a flock that is
            // too large every frame does not flood the log.
            if (boid_error_repeat().admit(unavailable, [](C_PCHAR site, C_PCHAR text, INT32 repeats) {
                    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
                }, unavailable_text))
                print_error(unavailable, "c_bdd_boid::update");
            break;
        }
        c_boid& b = boids.server[(size_t)filled];
        // Must be read before the next line overwrites the id, or each record would seem to show
        // the same boid as before.
        const bool same = b.id == from.id;
        b.id = from.id;
        std::copy(from.pos, from.pos + 3, b.pos);
        std::copy(from.speed, from.speed + 3, b.speed);
        // The square of the speed's length, without the root: (1, 2, 2) gives 9.
        b.speed_eff_sq = from.speed[0] * from.speed[0] + from.speed[1] * from.speed[1] + from.speed[2] * from.speed[2];
        // The trail runs from the record's last draw position while it
        // shows the same boid.
        for (INT32 a = 0; a < 3; ++a)
            b.pos_draw_prev[a] = same ? b.pos_draw[a] : b.pos[a] * scale_out[a];
        // The arrays are written by index and not resized, so entries from filled onwards keep old
        // pointers. Readers must stop at alive_nb or nb_draw.
        boids.alive[(size_t)filled] = &b;
        boids.drawn[(size_t)filled] = &b;
        boids.living.push_back(&b);
        filled++;
    }
    // Records not used this time become spare, including those between slots and records when
    // alive or drawn is shorter.
    for (INT32 i = filled; i < records; ++i)
        boids.spare.push_back(&boids.server[(size_t)i]);
    boids.alive_nb = filled;
    // All received boids are drawn, so the drawn count equals the living count here.
    boids.nb_draw = filled;
    return filled;
}

// Copies the draw positions of the living boids into a mocap channel as live points, after scale
// and deformation have been applied.
void c_bdd_boid::feed_mocap()
{
    // Channels are numbered from 1 to CHANNEL_NB, both included; a number outside that feeds
    // nothing.
    if (!mocap_feed || mocap_feed_channel < 1 || mocap_feed_channel > c_bdd_mocap::CHANNEL_NB)
        return;
    c_bdd_mocap* target = c_bdd_mocap::get_channel(mocap_feed_channel);
    if (target == nullptr)
        return;
    // The point index is the low 24 bits of the boid's id, less one, because points count from 0:
    // id 1 goes to point 0, and id 0x01000005 to point 4. A boid thus keeps its point while its
    // place in the list changes.
    for (const c_boid* b : boids.living)
        target->set_live_point((INT32)(b->id & 0xFFFFFFu) - 1, b->pos_draw);
}

// The target is kept as an id and looked up at each request, so no pointer to another module is
// held between frames.
c_bdd* c_bdd_boid::get_blob_target() const
{
    return blob_target_of(blob_target_id);
}

void c_bdd_boid::find_blob_target()
{
    blob_target_sign_in(transfer_bdd_target, blob_target_id);
}

// Hands each living boid to the destination as a flat blob with the boid's id, its centre and its
// extent. Only x and y are used; the text argument is ignored.
void c_bdd_boid::transfer_blobs_to(c_bdd* destination, C_PCHAR)
{
    if (destination == nullptr)
        return;
    const FLOAT32 s = transfer_size_factor;
    // The blob extends half of transfer_blob_radius to each side, so the value is the full width
    // of its box: 0.2 gives x - 0.1 to x + 0.1.
    const FLOAT32 half = 0.5f * transfer_blob_radius;
    for (const c_boid* b : boids.living) {
        // The draw position is scaled first and then moved: with center 0.5, factor 2, size 0.25
        // and position 1, x is 0.5 + 2 * 0.25 * 1 = 1.
        const FLOAT32 x = transfer_center[0] + s * transfer_size[0] * b->pos_draw[0];
        const FLOAT32 y = transfer_center[1] + s * transfer_size[1] * b->pos_draw[1];
        destination->take_blob((INT32)b->id, x, y, x - half, x + half, y - half, y + half);
    }
}

// Returns a pointer into the boid's own record, not a copy. The index is a place in alive and may
// mean another boid after the next update, and a new pool may replace the record, so the pointer
// should not be kept across frames.
FLOAT32* c_bdd_boid::get_point_pt(INT32 index)
{
    // Both limits are needed: alive_nb ends the valid entries, and the size of alive protects the
    // read if the count is larger.
    if (index < 0 || index >= boids.alive_nb || index >= (INT32)boids.alive.size())
        return nullptr;
    c_boid* b = boids.alive[(size_t)index];
    return b != nullptr ? b->pos_draw : nullptr;
}

// Moves a boid by hand. Returns false and writes nothing for a bad index or a null xyz.
bool c_bdd_boid::set_point(INT32 index, const FLOAT32* xyz)
{
    // The call serves as the check of the index, which makes the direct read of alive below valid.
    FLOAT32* p = get_point_pt(index);
    if (p == nullptr || xyz == nullptr)
        return false;
    c_boid* b = boids.alive[(size_t)index];
    // Both positions get the same unscaled values: pos so that the simulation goes on from there,
    // pos_draw so that readers see the move before the next update.
    for (INT32 a = 0; a < 3; ++a)
        b->pos[a] = b->pos_draw[a] = xyz[a];
    return true;
}

// Gives the draw position and the id together. On a bad index it reports the error, zeroes xyz and
// returns 0, so the caller gets defined values in either case.
INT32 c_bdd_boid::get_point_and_id(FLOAT32* xyz, INT32 index)
{
    const FLOAT32* p = get_point_pt(index);
    if (p == nullptr) {
        print_error("%s() can't find boid index %d", "c_bdd_boid::get_point_and_id", index);
        if (xyz != nullptr)
            xyz[0] = xyz[1] = xyz[2] = 0;
        return 0;
    }
    // xyz may be null when only the id is wanted.
    if (xyz != nullptr)
        std::copy(p, p + 3, xyz);
    return (INT32)boids.alive[(size_t)index]->id;
}
