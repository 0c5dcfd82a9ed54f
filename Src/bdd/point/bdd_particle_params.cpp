// The particle module's parameter table (186 rows) and its binding, with
// its factory, construction, destruction and the pool's allocation
// (c_bdd_particle in point_modules.h). View thread only.
#include <iterator>

#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/point/point_modules.h"

// Keeps the particle module's parameters as one list of rows, expanded twice: into the constant
// table the constructor passes on, and into the array of member addresses that param_attach binds.
// A row's position is what links the two, so order matters as much as content. The rest is the
// pool's life: alloc builds the particle pool and the jitter table, alloc_pool sizes the pool with
// its side buffers and counters, and free_pool undoes that. Loading, dealloc and destruction all
// go through free_pool, and the next alloc builds a new pool from the parameter values held by
// then.
c_bdd_particle* c_bdd_particle::current = nullptr;
// One generator shared by all particle modules, so a draw made by one module moves the sequence on
// for the others.
c_rand_lin c_bdd_particle::pick_rand(8);
bdd_particle_net_services bdd_particle_net_service;

namespace {

using namespace bdd_rows;

// A Symbolic row's value is an index into its label array, and the closing nullptr marks the end.
// The row's maximum has to match the last label: three names here, so render_type runs from 0 to
// 2. Adding a label means raising that maximum as well.
const char* const render_type_names[] = {"Line", "Point", "Quad", nullptr};
// The id modes keep their historic names: 0 ("Increment") draws a random
// id, 1 ("Random") counts up, 2 ("from_index") is the slot number + 1.
const char* const id_generation_names[] = {"Increment", "Random", "from_index", nullptr};
// Used by two rows, emission_axe and rotate_space_axe, so a change of order here alters the
// meaning of both.
const char* const axe_names[] = {"X", "Y", "Z", nullptr};
// Six labels, hence the range 0 to 5 in the living_box_type row. Inserting a name in the middle
// would shift the number that stands for each later behaviour.
const char* const living_box_names[] = {"No", "Die", "Wrap_and_random", "Wrap", "Bounce", "Repulse", nullptr};
// Five labels for sort_render's 0 to 4: each sort key takes two neighbouring values, the plain one
// and then its front-to-back form.
const char* const sort_names[] = {"No", "Depth", "Depth_front_to_back", "Distance", "Distance_front_to_back", nullptr};

// Bounds shared by the gain and bias rows. They stop just short of 0 and 1, so neither end value
// belongs to the range of such a row.
constexpr FLOAT32 G_MIN = 1e-5f;
constexpr FLOAT32 G_MAX = 0.99999f;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define PARTICLE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&render_type, Symbolic, "render_type", 1, 0, 0, 2, render_type_names, 0) \
    ROW(&render_min_size, Fp32, "render_min_size", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Life and Death...", 14, 0, 0, 0, nullptr, 0) \
    ROW(&restart_trig, Bool, "restart_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&nb_allocated, Int32, "nb_allocated", 8192, 512, 0, 4194304, nullptr, 0) \
    ROW(&nb_max, Int32, "nb_max", 500, 128, 0, 4194304, nullptr, 0) \
    ROW(&nb_min, Int32, "nb_min", 1, 0, 0, 4194304, nullptr, 0) \
    ROW(&nb_by_sec, Fp32, "nb_by_sec", 500, 128, 0, F_MAX, nullptr, 0) \
    ROW(&nb_to_create_trig, Fp32, "nb_to_create_trig", 1, 0, 0, F_MAX, nullptr, 0) \
    ROW(&nb_living_now, Int32, "nb_living_now", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&flow_continuous, Bool, "flow_continuous", 1, 0, 0, 1, nullptr, 0) \
    ROW(&regular, Bool, "regular", 1, 0, 0, 1, nullptr, 0) \
    ROW(&life_time, Fp32, "life_time", 0.1f, 1, 0, F_MAX, nullptr, 0) \
    ROW(&life_time_jitter, Fp32, "life_time_jitter", 0.1f, 0, 0, 0.99f, nullptr, 0) \
    ROW(&life_time_jitter_gain, Fp32, "life_time_jitter_gain", 0.7f, 0.5f, G_MIN, G_MAX, nullptr, 0) \
    ROW(&life_time_jitter_bias, Fp32, "life_time_jitter_bias", 0.7f, 0.5f, G_MIN, G_MAX, nullptr, 0) \
    ROW(&id_generation, Symbolic, "id_generation", 1, 0, 0, 2, id_generation_names, 0) \
    ROW(nullptr, Group_closed, "Emission Position...", 40, 0, 0, 0, nullptr, 0) \
    ROW(&emission_bdd, Reference, "emission_bdd", 0, 0, 0, 0, nullptr, 0) \
    ROW(&emission_use_previous, Bool, "emission_use_previous", 1, 0, 0, 1, nullptr, 0) \
    ROW(&emission_origin[0], Fp32, "emission_origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_origin[1], Fp32, "emission_origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_origin[2], Fp32, "emission_origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_axe, Symbolic, "emission_axe", 0, 1, 0, 2, axe_names, 0) \
    ROW(&emission_box_size_u, Fp32, "emission_box_size_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_box_size_v, Fp32, "emission_box_size_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_box_size_axe, Fp32, "emission_box_size_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_box_size_factor, Fp32, "emission_box_size_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    PLACER_ROWS(ROW, "emission_mask_") \
    ROW(nullptr, Group_closed, "Emission Image...", 7, 0, 0, 0, nullptr, 0) \
    ROW(&emission_image_use, Bool, "emission_image_use", 1, 0, 0, 1, nullptr, 0) \
    ROW(&emission_image_bind, Int32, "emission_image_bind", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&emission_image_u_offset, Fp32, "emission_image_u_offset", 0.5f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_image_v_offset, Fp32, "emission_image_v_offset", 0.5f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_image_u_factor, Fp32, "emission_image_u_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_image_v_factor, Fp32, "emission_image_v_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_image_uv_clamped, Bool, "emission_image_uv_clamped", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Emission Speed...", 18, 0, 0, 0, nullptr, 0) \
    ROW(&emission_speed_u, Fp32, "emission_speed_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_speed_v, Fp32, "emission_speed_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_speed_axe, Fp32, "emission_speed_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_speed_factor, Fp32, "emission_speed_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_object_speed_factor, Fp32, "emission_object_speed_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_object_speed_interval, Bool, "emission_object_speed_interval", 1, 0, 0, 1, nullptr, 0) \
    ROW(&emission_object_speed_interval_min, Fp32, "emission_object_speed_interval_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&emission_object_speed_interval_max, Fp32, "emission_object_speed_interval_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&jitter_cone_angle, Fp32, "jitter_cone_angle", 11.25f, 0, 0, 180, nullptr, 0) \
    ROW(&jitter_speed_abs, Fp32, "jitter_speed_abs", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&jitter_jitter, Fp32, "jitter_jitter", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&jitter_jitter_gain, Fp32, "jitter_jitter_gain", 0.7f, 0.5f, G_MIN, G_MAX, nullptr, 0) \
    ROW(&jitter_jitter_bias, Fp32, "jitter_jitter_bias", 0.7f, 0.5f, G_MIN, G_MAX, nullptr, 0) \
    ROW(&jitter_vec_nb, Int32, "jitter_vec_nb", 128, 16384, 1, 32768, nullptr, 0) \
    ROW(&jitter_seed, Int32, "jitter_seed", 7777, 8888, 0, I_MAX, nullptr, 0) \
    ROW(&jitter_factor_u, Fp32, "jitter_factor_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&jitter_factor_v, Fp32, "jitter_factor_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&jitter_factor_axe, Fp32, "jitter_factor_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Living Box...", 9, 0, 0, 0, nullptr, 0) \
    ROW(&living_box_type, Symbolic, "living_box_type", 1, 0, 0, 5, living_box_names, 0) \
    ROW(&living_box_bounce_factor, Fp32, "living_box_bounce_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&living_box_center[0], Fp32, "living_box_center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&living_box_center[1], Fp32, "living_box_center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&living_box_center[2], Fp32, "living_box_center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&living_box_size[0], Fp32, "living_box_size_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&living_box_size[1], Fp32, "living_box_size_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&living_box_size[2], Fp32, "living_box_size_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&living_box_size_factor, Fp32, "living_box_size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Motion...", 14, 0, 0, 0, nullptr, 0) \
    ROW(&move_on, Bool, "move", 0, 1, 0, 1, nullptr, 0) \
    ROW(&accel[0], Fp32, "Accel_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&accel[1], Fp32, "Accel_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&accel[2], Fp32, "Accel_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&wind[0], Fp32, "Speed_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&wind[1], Fp32, "Speed_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&wind[2], Fp32, "Speed_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset[0], Fp32, "Offset_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset[1], Fp32, "Offset_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset[2], Fp32, "Offset_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&field_speed, Bool, "field_speed", 1, 0, 0, 1, nullptr, 0) \
    ROW(&field_acc, Bool, "field_acc", 1, 0, 0, 1, nullptr, 0) \
    ROW(&viscosity, Fp32, "viscosity", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&speed_max, Fp32, "speed_max", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Turbulence...", 13, 0, 0, 0, nullptr, 0) \
    ROW(&turb_accel, Fp32, "turb_accel", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&turb_speed, Fp32, "turb_speed", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&turb_fractal_sum, Bool, "turb_fractal_sum", 0, 1, 0, 1, nullptr, 0) \
    ROW(&turb_freq, Fp32, "turb_freq", 2, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&turb_harm_nb, Int32, "turb_harm_nb", 2, 1, 1, I_MAX, nullptr, 0) \
    ROW(&turb_gain, Fp32, "turb_gain", 0.7f, 0.5f, G_MIN, G_MAX, nullptr, 0) \
    ROW(&turb_bias, Fp32, "turb_bias", 0.7f, 0.5f, G_MIN, G_MAX, nullptr, 0) \
    ROW(&turb_offset_xyz[0], Fp32, "turb_offset_X", 12.2345f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&turb_offset_xyz[1], Fp32, "turb_offset_Y", 12.2345f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&turb_offset_xyz[2], Fp32, "turb_offset_Z", 12.2345f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&turb_factor[0], Fp32, "turb_factor_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&turb_factor[1], Fp32, "turb_factor_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&turb_factor[2], Fp32, "turb_factor_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Render Color...", 10, 0, 0, 0, nullptr, 0) \
    ROW(&render_life_color, Bool, "render_life_color", 1, 0, 0, 1, nullptr, 0) \
    ROW(&render_life_color_ease_in, Fp32, "render_life_color_ease_in", 1, 0, 0, 1, nullptr, 0) \
    ROW(&render_life_color_ease_out, Fp32, "render_life_color_ease_out", 1, 0, 0, 1, nullptr, 0) \
    ROW(&render_life_image_bind, Int32, "render_life_image_bind", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&render_life_color_map, Bool, "render_life_color_map", 1, 0, 0, 1, nullptr, 0) \
    ROW(&color_map_v, Fp32, "color_map_v", 0, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&color_map_dv, Fp32, "color_map_dv", 0, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&color_map_alpha_gain, Fp32, "color_map_alpha_gain", 0.7f, 0.5f, G_MIN, G_MAX, nullptr, 0) \
    ROW(&color_map_alpha_bias, Fp32, "color_map_alpha_bias", 0.7f, 0.5f, G_MIN, G_MAX, nullptr, 0) \
    ROW(&render_map_interp, Bool, "render_map_interp", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Visibilty...", 7, 0, 0, 0, nullptr, 0) \
    ROW(&visibility_image, Bool, "visibility_image", 1, 0, 0, 1, nullptr, 0) \
    ROW(&visibility_image_bind, Int32, "visibility_image_bind", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&visibility_image_u, Fp32, "visibility_image_u", 0, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&visibility_image_v, Fp32, "visibility_image_v", 0, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&visibility_image_u_factor, Fp32, "visibility_image_u_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&visibility_image_v_factor, Fp32, "visibility_image_v_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&visibility_uv_clamped, Bool, "visibility_uv_clamped", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Sort...", 8, 0, 0, 0, nullptr, 0) \
    ROW(&sort_render, Symbolic, "sort_render", 1, 0, 0, 4, sort_names, 0) \
    ROW(&sort_min, Fp32, "sort_min", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&sort_max, Fp32, "sort_max", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&sort_ease_color, Bool, "sort_ease_color", 1, 0, 0, 1, nullptr, 0) \
    ROW(&sort_color_begin, Fp32, "sort_color_begin", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sort_color_end, Fp32, "sort_color_end", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sort_color_ease_in, Fp32, "sort_color_ease_in", 1, 0, 0, 1, nullptr, 0) \
    ROW(&sort_color_ease_out, Fp32, "sort_color_ease_out", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Render Geo...", 25, 0, 0, 0, nullptr, 0) \
    ROW(&clipping, Bool, "clipping", 0, 1, 0, 1, nullptr, 0) \
    ROW(&render_line_smooth, Bool, "render_line_smooth", 1, 0, 0, 1, nullptr, 0) \
    ROW(&render_aperture, Fp32, "render_aperture", 10, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_size_life, Bool, "render_size_life", 1, 0, 0, 1, nullptr, 0) \
    ROW(&render_size_life_bias, Fp32, "render_size_life_bias", 0.7f, 0.5f, G_MIN, G_MAX, nullptr, 0) \
    ROW(&render_size_end_u, Fp32, "render_size_end_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_size_end_v, Fp32, "render_size_end_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_size_end_axe, Fp32, "render_size_end_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_size_end_factor, Fp32, "render_size_end_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&internal_def, Bool, "internal_def", 0, 1, 0, 1, nullptr, 0) \
    ROW(&rotate_freq, Fp32, "rotate_freq", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotate_space_freq, Fp32, "rotate_space_freq", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotate_space_axe, Symbolic, "rotate_space_axe", 0, 1, 0, 2, axe_names, 0) \
    ROW(&rotate_id_factor, Fp32, "rotate_id_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotate_direction[0], Fp32, "rotate_direction_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotate_direction[1], Fp32, "rotate_direction_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotate_direction[2], Fp32, "rotate_direction_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_scale_u, Fp32, "render_scale_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_scale_v, Fp32, "render_scale_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_scale_axe, Fp32, "render_scale_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_scale_factor, Fp32, "render_scale_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_field_size_u, Fp32, "render_field_size_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_field_size_v, Fp32, "render_field_size_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_field_size_axe, Fp32, "render_field_size_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&render_field_size_facto, Fp32, "render_field_size_facto", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Close...", 3, 0, 0, 0, nullptr, 0) \
    ROW(&close_active, Bool, "close_active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&close_dist, Fp32, "close_dist", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&close_nb, Int32, "close_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Mocap...", 0, 0, 0, 0, nullptr, 0) \
    ROW(nullptr, Group_closed, "Net...", 4, 0, 0, 0, nullptr, 0) \
    ROW(&net_received, Bool, "net_received", 1, 0, 0, 1, nullptr, 0) \
    ROW(&net_send, Bool, "net_send", 1, 0, 0, 1, nullptr, 0) \
    ROW(&net_channel, Int32, "net_channel", 2, 1, 1, 128, nullptr, 0) \
    ROW(&net_channel_sub, Int32, "net_channel_sub", 2, 1, 1, 128, nullptr, 0) \
    ROW(nullptr, Group_closed, "Misc...", 2, 0, 0, 0, nullptr, 0) \
    ROW(&special, Int32, "special", 1, 0, 0, 2, nullptr, 0) \
    ROW(&feed_bdd_point, Bool, "feed_bdd_point", 1, 0, 0, 1, nullptr, 0)

// The first expansion, which keeps each row's description. A group row carries in its default
// column the number of rows placed under it: "Close..." says 3 and is followed by close_active,
// close_dist and close_nb, while "Mocap..." says 0 and has none. Adding a row to a group therefore
// means raising that number too.
const c_param_def particle_params[] = {PARTICLE_ROWS(BDD_ROW_DEF)};
// Catches a row added or removed without changing PARAM_NB. It can't catch a change of order, nor
// a row inserted ahead of the emission rows, which would make the two fixed indexes below point at
// the wrong entries.
static_assert(std::size(particle_params) == c_bdd_particle::PARAM_NB, "one row per parameter");

// The entry just before the placer's first one.
constexpr INT32 PLACER_BEFORE = 30;
// The entry of emission_bdd.
constexpr INT32 ROW_EMISSION_BDD = 21;

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_particle, c_bdd_multiple, "bdd_particle", "Particle", "part", "sub_menu=\"Point\";")

c_bdd_particle::c_bdd_particle(c_factory_base* factory) : c_bdd_multiple(factory)
{
    // Comes first because the lines below build on the parameters: jitter_built is worked out from
    // jitter_jitter.
    param_init_with(particle_params, PARAM_NB);
    // No pool exists yet, so every count starts at zero. alloc_pool later sets the allocated and
    // active counts, and free_pool brings them back to zero with the living count.
    nb_allocated_real = nb_active = nb_alive = id_counter = 0;
    // Bound to a LOCKED row, one that reports a result instead of taking a setting, so it needs a
    // plain starting value.
    close_nb = 0;
    // With the previous origin and both speeds at zero, no leftover values can pass for an earlier
    // movement of the emitter.
    for (INT32 k = 0; k < 3; ++k)
        origin_prev[k] = origin_speed[k] = origin_speed_prev[k] = 0;
    // The first step builds the jitter table.
    jitter_built_axe = -42;
    // Stored as one less than the present value so that the two differ when compared: a
    // jitter_jitter of 0 is recorded as -1. Together with the impossible axis above, this marks
    // the table as not built for the current settings.
    jitter_built[0] = jitter_jitter - 1;
}

// Ends the module while its members still exist, since free_pool needs both the living list and
// the pool.
c_bdd_particle::~c_bdd_particle()
{
    // Cleared just when it names this module. Another particle module may have become the current
    // one, and its pointer must survive this destruction.
    if (current == this)
        current = nullptr;
    // Also reached when alloc has not run, so free_pool has to cope with a module that holds no
    // pool.
    free_pool();
}

void c_bdd_particle::param_bind()
{
    param_attach();
}

// Connects each parameter to the member that stores its value. The layer's own parameters go
// first, then this module's rows by position, then the placer's block, and last the emission row,
// which also shows an object.
void c_bdd_particle::param_attach()
{
    // Without parameter storage there is nothing to connect, so the call leaves everything
    // untouched.
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // The second expansion of the row list, this time giving addresses inside this object. Being
    // made from the same macro, entry i here and entry i of particle_params describe the same row;
    // group rows hold nullptr as they have no value. The array is local, so bind has to finish
    // with it before returning.
    void* const values[] = {PARTICLE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // Start of the placer's block, given as the entry before it. Counting from emission_bdd at 21:
    // emission_use_previous is 22, the origin 23 to 25, the axis 26 and the four box sizes 27 to
    // 30, so the placer's first row is 31. A variable is passed because the constant itself can't
    // be modified.
    INT32 index = PLACER_BEFORE;
    placer.attach_params(this, index);
    // Done after bind, so the row already has its storage when the source object is attached.
    attach_emission_row();
}

// Passes on whatever emission_source holds, which is a null pointer when there is no source. The
// size test guards the fixed index: get_param is called just when entry 21 exists.
void c_bdd_particle::attach_emission_row()
{
    // The emission source's row shows the module it names, when one is held.
    if (_params.nb > ROW_EMISSION_BDD)
        _params.get_param(ROW_EMISSION_BDD)->attach_obj(emission_source.get());
}

// Drops the pool before a load, because its size was chosen from the old values. The next alloc
// then finds no array and sizes the pool from the values held after the load. The jitter table is
// left alone.
INT32 c_bdd_particle::load_do_before(C_PCHAR)
{
    // This also kills the living particles, so none of them lives on into the loaded setup.
    free_pool();
    return 0;
}

// Builds what is absent and may be called repeatedly. An existing pool is kept at its size, so
// raising nb_allocated or nb_max while a pool exists has no effect here until free_pool has run.
void c_bdd_particle::alloc()
{
    // The larger of the two counts wins, so the pool can hold nb_max particles. With nb_max at
    // 5000 and nb_allocated at 512, the pool gets 5000 places and alloc_pool writes 5000 back into
    // nb_allocated. If the allocation fails the array stays null and the next call tries again.
    if (pool.array == nullptr)
        alloc_pool(nb_max > nb_allocated ? nb_max : nb_allocated);
    // Runs whether or not a new pool was needed, since the table depends on the jitter settings
    // and not on the pool.
    ensure_jitter_table();
}

// Gives back more than free_pool does: the jitter table goes as well, which a plain reload keeps.
void c_bdd_particle::dealloc()
{
    free_pool();
    // Clearing a vector leaves its capacity in place, so the memory is given up through the shrink
    // request that follows.
    jitter.clear();
    jitter.shrink_to_fit();
}

// Returns true when a pool is present at the end, whether it was built now or earlier. In the
// earlier case count is ignored, so changing the size takes a free_pool first.
bool c_bdd_particle::alloc_pool(INT32 count)
{
    if (pool.array != nullptr)
        return true;
    // Tested before any buffer or counter is touched, so a failed allocation leaves the module in
    // its state without a pool.
    if (!pool.alloc(count))
        return false;
    // Three floats for each particle: a pool of 8192 needs 24576 in each of the two buffers. The
    // count is widened before the multiplication, so the product is worked out in size_t.
    pos_buffer.assign(static_cast<size_t>(count) * 3, 0.f);
    field_buffer.assign(static_cast<size_t>(count) * 3, 0.f);
    living.clear();
    // Room for the whole pool is taken at once, so the list can grow up to count entries without
    // moving its storage.
    living.reserve(static_cast<size_t>(count));
    sorted.clear();
    nb_alive = 0;
    nb_allocated_real = count;
    // Writes the real size back to the parameter, which may have been smaller than nb_max.
    nb_allocated = count;
    // Stays within the pool because alloc asked for at least nb_max places. Another caller would
    // have to respect the same rule.
    nb_active = nb_max;
    // Raises the restart trigger from code, so a new pool begins with a restart request pending.
    restart_trig = true;
    return true;
}

// Takes the module back to having no pool, with all three counts at zero. The order matters:
// particles are killed first, then the lists that point at them are emptied, and the pool's
// storage goes after that.
void c_bdd_particle::free_pool()
{
    // Particles are killed while the array they belong to still exists. The loop walks the living
    // list itself, so kill must not add to or remove from that list.
    if (pool.array != nullptr)
        for (c_particle* p : living)
            kill(*p);
    living.clear();
    living.shrink_to_fit();
    sorted.clear();
    pool.dealloc();
    // These two keep their capacity, unlike the living list above, so a later pool of the same
    // size or less can fill them without asking for new memory.
    pos_buffer.clear();
    field_buffer.clear();
    nb_allocated_real = nb_alive = nb_active = 0;
}
