// The render-state tables: every row of the lights, materials, mapping,
// camera, master camera, ship, stencil, stereo and interlacer classes (and
// of the texturing and frame-buffer nodes) against the expected rows; the
// start values, names read and written, clamps, outputs, shared values,
// rows kept out of the files, the camera's network block and the interlace.
#include <gtest/gtest.h>

#include "files/dir.h"

#include <GL/gl.h>

#include <cstring>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/temp_folder.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "gol/fbo/fbo_module.h"
#include "gol/tex/texturing.h"
#include "files/env/data_types.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "gol/tex/pixel_format.h"
#include "net/net_blk.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "base/print_probe.h"
#include "object/param.h"
#include "render/camera.h"
#include "render/camera_nodes.h"
#include "render/lenti.h"
#include "render/lights.h"
#include "bdd/image/bdd_feedback.h"
#include "render/frame_pass.h"
#include "render/map.h"
#include "render/map_current.h"
#include "render/materials.h"
#include "render/render_classes.h"
#include "render/render_state_helpers.h"
// Last: the X headers it brings name Bool and None as macros.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// The largest finite float, so a row bounded by -F and F accepts whatever a float can hold. Rows
// with a real range give their own numbers instead, such as 0 to 90 for Spot_cutoff.
constexpr float F = 3.4028235e38f;
// The limits of an int row as floats. IM is exactly -2^31. 2147483647 has no float of its own:
// floats just below 2^31 lie 128 apart, so the largest one that still fits an INT32 is 2147483648
// - 128 = 2147483520. Writing 2147483647.f here would round up to 2^31, which is outside the type.
constexpr float IM = -2147483648.f, IX = 2147483520.f;
using namespace param_type;

// One expected row. `ina` is the value a new object starts with and the one param_set_to_ina
// returns to; `def` is what param_set_to_def and the Default action write; `min` and `max` are the
// clamp. On a group title `def` holds the number of rows under it, nested titles included.
// "Color..." of a light says 16: twelve colour rows, the "Ignored by OpenGl..." title and its
// three alphas.
struct row_case {
    const char* name;
    UINT32 type;
    float ina, def, min, max;
};

// The start values matter as much as the ranges, since a row still at its start value is left out
// of a saved file: changing one changes what older files mean. `ON` starts at 0 and defaults to 1,
// so a new light is off and a Default action turns it on. When a row is added inside a group, the
// count in that title and in each title around it has to grow too.
const row_case light_expected[] = {
    {"Base...", Group, 0, 7, 0, 0},
    {"ON", Bool, 0, 1, 0, 1},
    {"Intensity", Fp32, 1, 0, -F, F},
    {"type", Symbolic, 0, 1, 0, 2},
    {"camera_lock", Bool, 0, 1, 0, 1},
    {"Position_x", Fp32, 0, 1, -F, F},
    {"Position_y", Fp32, 0, 1, -F, F},
    {"Position_z", Fp32, 0, 1, -F, F},
    {"Modern...", Group_closed, 0, 3, 0, 0},
    {"Radius", Fp32, 10, 1, 0, F},
    {"Ambient_occlusion", Fp32, 1, 0, 0, F},
    {"Gamma", Fp32, 1, 0, 0, F},
    {"Shadow...", Group_closed, 0, 11, 0, 0},
    {"shadow_active", Bool, 0, 1, 0, 1},
    {"shadow_size_x", UInt32, 256, 512, 1, 4294967296.f},
    {"shadow_size_y", UInt32, 256, 512, 1, 4294967296.f},
    {"shadow_filter_width", Fp32, 1, 0, -F, F},
    {"shadow_bias", Fp32, 0, 1, -F, F},
    {"shadow_bbox_min_x", Fp32, 0, 1, -F, F},
    {"shadow_bbox_min_y", Fp32, 0, 1, -F, F},
    {"shadow_bbox_min_z", Fp32, 0, 1, -F, F},
    {"shadow_bbox_max_x", Fp32, 1, 0, -F, F},
    {"shadow_bbox_max_y", Fp32, 1, 0, -F, F},
    {"shadow_bbox_max_z", Fp32, 1, 0, -F, F},
    {"Intensity Map...", Group_closed, 0, 7, 0, 0},
    {"intensity_map_active", Bool, 0, 1, 0, 1},
    {"intensity_map_mode", Symbolic, 0, 1, 0, 3},
    {"intensity_map_factor", Fp32, 1, 0, -F, F},
    {"intensity_map_scale_x", Fp32, 1, 0, -F, F},
    {"intensity_map_scale_y", Fp32, 1, 0, -F, F},
    {"intensity_map_offset_x", Fp32, 0, 1, -F, F},
    {"intensity_map_offset_y", Fp32, 0, 1, -F, F},
    {"Color...", Group_closed, 0, 16, 0, 0},
    {"Ambient_red", Fp32, 0, 1, -F, F},
    {"Ambient_green", Fp32, 0, 1, -F, F},
    {"Ambient_blue", Fp32, 0, 1, -F, F},
    {"Ambient_grey", Fp32, 0, 1, -F, F},
    {"Diffuse_red", Fp32, 0, 1, -F, F},
    {"Diffuse_green", Fp32, 0, 1, -F, F},
    {"Diffuse_blue", Fp32, 0, 1, -F, F},
    {"Diffuse_grey", Fp32, 0, 1, -F, F},
    {"Specular_red", Fp32, 0, 1, -F, F},
    {"Specular_green", Fp32, 0, 1, -F, F},
    {"Specular_blue", Fp32, 0, 1, -F, F},
    {"Specular_grey", Fp32, 0, 1, -F, F},
    {"Ignored by OpenGl...", Group_closed, 0, 3, 0, 0},
    {"Ambient_Alpha", Fp32, 1, 0, -F, F},
    {"Diffuse_Alpha", Fp32, 1, 0, -F, F},
    {"Specular_Alpha", Fp32, 1, 0, -F, F},
    {"Spot...", Group_closed, 0, 5, 0, 0},
    {"Spot_cutoff", Fp32, 45, 0, 0, 90},
    {"Spot_exponent", Fp32, 0, 1, -F, F},
    {"Spot_direction_x", Fp32, 0, 1, -F, F},
    {"Spot_direction_y", Fp32, 0, 1, -F, F},
    {"Spot_direction_z", Fp32, 0, 1, -F, F},
    {"Attenuation...", Group_closed, 0, 4, 0, 0},
    {"attenuation_type", Symbolic, 0, 4, 0, 4},
    {"attenuation_constant", Fp32, 1, 0, 0, F},
    {"attenuation_linear", Fp32, 0, 1, 0, F},
    {"attenuation_quadratic", Fp32, 0, 1, 0, F},
};
// `start` and `stop` are clamped to 0 .. 7, the indices of the eight lights. The eight light_N
// rows and the two material rows show values that may belong to the interface layer, so they stay
// out of the file and out of the resets. The material rows start at -1, written "CURRENT", which
// is why their type is Symbolic_negative and their minimum is -1.
const row_case lights_expected[] = {
    {"Global...", Group, 0, 14, 0, 0},
    {"intensity_factor", Fp32, 1, 0, -F, F},
    {"ambient_global_red", Fp32, 1, 0, -F, F},
    {"ambient_global_green", Fp32, 1, 0, -F, F},
    {"ambient_global_blue", Fp32, 1, 0, -F, F},
    {"ambient_global_grey", Fp32, 1, 0, -F, F},
    {"ambient_global_alpha", Fp32, 1, 0, -F, F},
    {"flag_atte", Bool, 0, 1, 0, 1},
    {"local_viewer", Bool, 0, 1, 0, 1},
    {"two_side", Bool, 0, 1, 0, 1},
    {"start", Int32, 0, 1, 0, 7},
    {"stop", Int32, 7, 1, 0, 7},
    {"psy", Int32, 0, 1, 0, 2},
    {"psy_frequency", Fp32, 0, 1, -F, F},
    {"psy_phase_offset", Fp32, 0, 1, -F, F},
    {"Lights...", Group, 0, 8, 0, 0},
    {"light_0", Bool, 0, 1, 0, 1},
    {"light_1", Bool, 0, 1, 0, 1},
    {"light_2", Bool, 0, 1, 0, 1},
    {"light_3", Bool, 0, 1, 0, 1},
    {"light_4", Bool, 0, 1, 0, 1},
    {"light_5", Bool, 0, 1, 0, 1},
    {"light_6", Bool, 0, 1, 0, 1},
    {"light_7", Bool, 0, 1, 0, 1},
    {"Material...", Group, 0, 2, 0, 0},
    {"material_front", Symbolic_negative, -1, 8, -1, 127},
    {"material_back", Symbolic_negative, -1, 8, -1, 127},
};
// Eight rows in the order of the light_switch array, so light_switch_5 is index 5 there. These are
// the values that the light_5 row of a lights node reads and writes when this switch is the
// focused one.
const row_case switch_expected[] = {
    {"light_switch_0", Bool, 0, 1, 0, 1},
    {"light_switch_1", Bool, 0, 1, 0, 1},
    {"light_switch_2", Bool, 0, 1, 0, 1},
    {"light_switch_3", Bool, 0, 1, 0, 1},
    {"light_switch_4", Bool, 0, 1, 0, 1},
    {"light_switch_5", Bool, 0, 1, 0, 1},
    {"light_switch_6", Bool, 0, 1, 0, 1},
    {"light_switch_7", Bool, 0, 1, 0, 1},
};
// Each colour is five floats in the object, with alpha last: ambient starts as {0, 0, 0, 0, 1} and
// diffuse as five ones. Shininess and Reflection are limited to 0 .. 1, so setting Shininess to 3
// leaves 1.
const row_case material_expected[] = {
    {"Ambient_red", Fp32, 0, 1, -F, F},
    {"Ambient_green", Fp32, 0, 1, -F, F},
    {"Ambient_blue", Fp32, 0, 1, -F, F},
    {"Ambient_grey", Fp32, 0, 1, -F, F},
    {"Ambient_alpha", Fp32, 1, 0, -F, F},
    {"Ambient_Occlusion", Fp32, 0, 1, 0, 1},
    {"Diffuse_red", Fp32, 1, 0, -F, F},
    {"Diffuse_green", Fp32, 1, 0, -F, F},
    {"Diffuse_blue", Fp32, 1, 0, -F, F},
    {"Diffuse_grey", Fp32, 1, 0, -F, F},
    {"Diffuse_alpha", Fp32, 1, 0, -F, F},
    {"Specular_red", Fp32, 0, 1, -F, F},
    {"Specular_green", Fp32, 0, 1, -F, F},
    {"Specular_blue", Fp32, 0, 1, -F, F},
    {"Specular_grey", Fp32, 0, 1, -F, F},
    {"Specular_alpha", Fp32, 1, 0, -F, F},
    {"Shininess", Fp32, 1, 0, 0, 1},
    {"Reflection", Fp32, 0, 1, 0, 1},
    {"Emission_red", Fp32, 0, 1, -F, F},
    {"Emission_green", Fp32, 0, 1, -F, F},
    {"Emission_blue", Fp32, 0, 1, -F, F},
    {"Emission_grey", Fp32, 0, 1, -F, F},
    {"Emission_alpha", Fp32, 1, 0, -F, F},
};
// A bank has one row of its own, of type None with no value. The materials themselves are not
// rows; they are saved in files of their own.
const row_case materials_expected[] = {
    {"Material_bind->", None, 0, 0, 0, 0},
};
// Symbolic rows hold an option's index, so the numbers here depend on the order of the option
// names: blend_equation 2 is "ADD", blend_src 6 is "SRC_ALPHA", blend_dst 7 is
// "ONE_MINUS_SRC_ALPHA", a wrap of 1 is "CLAMP_TO_EDGE". Inserting an option in the middle would
// shift them. "TEX..." counts 50 rows down to rot_z, and "Mapping..." counts 55, being those 50,
// the "TEX..." title and the four rows before it.
const row_case map_expected[] = {
    {"name_symbo", Reference, 0, 0, 0, 0},
    {"tex_use", Symbolic, 0, 2, 0, 3},
    {"tex_implicit", Bool, 1, 0, 0, 1},
    {"tex_mode", Symbolic, 0, 1, 0, 6},
    {"tex_axe", Symbolic, 1, 0, 0, 2},
    {"Mapping...", Group_closed, 0, 55, 0, 0},
    {"texture_feedback", Bool, 0, 1, 0, 1},
    {"uv_src_bdd_use", Bool, 0, 1, 0, 1},
    {"uv_src_bdd_name_symbo", Reference, 0, 0, 0, 0},
    {"uv_src_bdd_dataset_id", Int32, 1, 2, 1, IX},
    {"TEX...", Group_closed, 0, 50, 0, 0},
    {"tex_flip_uv", Bool, 0, 1, 0, 1},
    {"tex_mirror_u", Bool, 0, 1, 0, 1},
    {"tex_mirror_v", Bool, 0, 1, 0, 1},
    {"tex_coor_centered", Bool, 0, 1, 0, 1},
    {"tex_u_ori", Fp32, 0, 1, -F, F},
    {"tex_v_ori", Fp32, 0, 1, -F, F},
    {"tex_w_ori", Fp32, 0, 1, -F, F},
    {"tex_u", Fp32, 1, 2, -F, F},
    {"tex_v", Fp32, 1, 2, -F, F},
    {"tex_w", Fp32, 1, 2, -F, F},
    {"tex_factor", Fp32, 1, 2, -F, F},
    {"tex_rot", Bool, 0, 1, 0, 1},
    {"tex_rot_u", Fp32, 0, 1, -F, F},
    {"tex_rot_v", Fp32, 0, 1, -F, F},
    {"tex_rot_axe", Fp32, 0, 1, -F, F},
    {"TEX More...", Group_closed, 0, 12, 0, 0},
    {"tex_by_side", Bool, 0, 1, 0, 1},
    {"tex_left", Fp32, 0, 1, -F, F},
    {"tex_right", Fp32, 1, 0, -F, F},
    {"tex_bottom", Fp32, 0, 1, -F, F},
    {"tex_top", Fp32, 1, 0, -F, F},
    {"tex_w_min", Fp32, 0, 1, -F, F},
    {"tex_w_max", Fp32, 1, 0, -F, F},
    {"tex_u_speed", Fp32, 0, 1, -F, F},
    {"tex_v_speed", Fp32, 0, 1, -F, F},
    {"tex_w_speed", Fp32, 0, 1, -F, F},
    {"tex_speed_factor", Fp32, 1, 0, -F, F},
    {"tex_restart_trig", Bool, 0, 1, 0, 1},
    {"Hexagonal mapping...", Group_closed, 0, 7, 0, 0},
    {"tex_hexa", Bool, 0, 1, 0, 1},
    {"tex_hexa_du", Fp32, 0, 1, -F, F},
    {"tex_hexa_dv", Fp32, 0, 1, -F, F},
    {"tex_offset_2", Fp32, 1, 0, -F, F},
    {"tex_offset_4", Fp32, 1, 0, -F, F},
    {"tex_offset_6", Fp32, 1, 0, -F, F},
    {"tex_offset_factor", Fp32, 0, 1, -F, F},
    {"Transformation...", Group_closed, 0, 13, 0, 0},
    {"camera_use", Symbolic, 0, 1, 0, 2},
    {"camera_name_symbo", Reference, 0, 0, 0, 0},
    {"camera_index", Int32, 0, 1, 0, 15},
    {"lookat", Bool, 0, 1, 0, 1},
    {"eye_x", Fp32, 0, 1, -F, F},
    {"eye_y", Fp32, 0, 1, -F, F},
    {"eye_z", Fp32, 0, 1, -F, F},
    {"target_x", Fp32, 0, 1, -F, F},
    {"target_y", Fp32, 0, 1, -F, F},
    {"target_z", Fp32, 0, 1, -F, F},
    {"rot_x", Fp32, 0, 1, -F, F},
    {"rot_y", Fp32, 0, 1, -F, F},
    {"rot_z", Fp32, 0, 1, -F, F},
    {"Wrap...", Group_closed, 0, 3, 0, 0},
    {"tex_wrap_u", Symbolic, 1, 2, 0, 4},
    {"tex_wrap_v", Symbolic, 1, 2, 0, 4},
    {"tex_wrap_w", Symbolic, 1, 2, 0, 4},
    {"Filtering...", Group_closed, 0, 5, 0, 0},
    {"tex_force_min_mag", Bool, 0, 1, 0, 1},
    {"tex_2d_minification", Symbolic, 0, 5, 0, 5},
    {"tex_2d_magnification", Symbolic, 0, 1, 0, 1},
    {"lod_min", Fp32, 0, 1, -F, F},
    {"lod_max", Fp32, 16, 0, -F, F},
    {"Blending...", Group, 0, 25, 0, 0},
    {"tex_env_mode", Symbolic, 0, 1, 0, 4},
    {"blend", Bool, 1, 0, 0, 1},
    {"blend_equation", Symbolic, 2, 1, 0, 19},
    {"blend_src", Symbolic, 6, 1, 0, 18},
    {"blend_dst", Symbolic, 7, 1, 0, 18},
    {"blend_separate", Bool, 0, 1, 0, 1},
    {"blend_alpha_equation", Symbolic, 2, 1, 0, 19},
    {"blend_alpha_src", Symbolic, 6, 1, 0, 18},
    {"blend_alpha_dst", Symbolic, 7, 1, 0, 18},
    {"alpha_test", Symbolic, 1, 2, 0, 7},
    {"alpha_threshold", Fp32, 0, 0.01f, 0, 1},
    {"More...", Group_closed, 0, 13, 0, 0},
    {"blend_color_red", Fp32, 1, 0, -F, F},
    {"blend_color_green", Fp32, 1, 0, -F, F},
    {"blend_color_blue", Fp32, 1, 0, -F, F},
    {"blend_color_grey", Fp32, 1, 0, -F, F},
    {"blend_color_alpha", Fp32, 1, 0, -F, F},
    {"polygon_smooth", Bool, 0, 1, 0, 1},
    {"polygon_smooth_hint", Symbolic, 0, 1, 0, 2},
    {"tex_env_do", Bool, 0, 1, 0, 1},
    {"tex_env_red", Fp32, 1, 0, -F, F},
    {"tex_env_green", Fp32, 1, 0, -F, F},
    {"tex_env_blue", Fp32, 1, 0, -F, F},
    {"tex_env_grey", Fp32, 1, 0, -F, F},
    {"tex_env_alpha", Fp32, 1, 0, -F, F},
};
// Two counts to keep in step when rows move: "Base..." covers 56 rows, down to draw_axe, and
// "Where..." the next 37, down to final_scale_z. The viewport maximum of 4 deliberately stops one
// short of the named option 5. net_channel is Symbolic_zero: 0 reads "No", other values read as
// their number, up to 128. The p00 .. p33 rows start at zero because that matrix is added, while
// m00 .. m33 start as the identity because that one is multiplied.
const row_case camera_expected[] = {
    {"Base...", Group, 0, 56, 0, 0},
    {"name_symbo", Reference, 0, 0, 0, 0},
    {"Viewport Stuff...", Group_closed, 0, 11, 0, 0},
    {"viewport", Symbolic, 0, 1, 0, 4},
    {"sub_viewport", Bool, 0, 1, 0, 1},
    {"sub_viewport_left", Double, 0, 1, -F, F},
    {"sub_viewport_right", Double, 1, 0, -F, F},
    {"sub_viewport_bottom", Double, 0, 1, -F, F},
    {"sub_viewport_top", Double, 1, 0, -F, F},
    {"sub_viewport_pixel", Bool, 0, 1, 0, 1},
    {"sub_viewport_pixel_left", Int32, 0, 1, IM, IX},
    {"sub_viewport_pixel_size_x", Int32, 100, 128, 0, IX},
    {"sub_viewport_pixel_top", Int32, 0, 1, IM, IX},
    {"sub_viewport_pixel_size_y", Int32, 100, 128, 0, IX},
    {"Stereo...", Group_closed, 0, 9, 0, 0},
    {"stereo_use", Bool, 0, 1, 0, 1},
    {"Frustum...", Group, 0, 3, 0, 0},
    {"stereo_frustum_active", Bool, 1, 0, 0, 1},
    {"stereo_frustum_eye_interval", Fp32, 0.05f, 0, -F, F},
    {"stereo_frustum_convergence_dist", Fp32, 3.33f, 5, -F, F},
    {"Eye...", Group, 0, 3, 0, 0},
    {"stereo_eye_active", Bool, 1, 0, 0, 1},
    {"stereo_eye_interval", Fp32, 0.05f, 0, -F, F},
    {"stereo_eye_angle_degree", Fp32, 0, 1, -180, 180},
    {"perspective", Bool, 1, 0, 0, 1},
    {"focal", Fp32, 60, 90, -F, F},
    {"ortho_size", Fp32, 8, 0, -F, F},
    {"focal_horizontal", Bool, 0, 1, 0, 1},
    {"focal_link_to_target_dist", Bool, 0, 1, 0, 1},
    {"focal_forced_height", Int32, 0, 256, 0, IX},
    {"lookat", Bool, 0, 1, 0, 1},
    {"lookat_target", Symbolic, 0, 1, 0, 8},
    {"flying", Bool, 0, 1, 0, 1},
    {"orbiting", Bool, 0, 1, 0, 1},
    {"Orbiting Details...", Group_closed, 0, 18, 0, 0},
    {"orbiting_play", Bool, 1, 0, 0, 1},
    {"orbiting_time_factor", Fp32, 1, 0, -F, F},
    {"orbiting_restart_trig", Bool, 0, 1, 0, 1},
    {"tra_x_sin_frequency", Fp32, 0, 1, -F, F},
    {"tra_x_sin_amplitude", Fp32, 0, 1, -F, F},
    {"tra_y_sin_frequency", Fp32, 0, 1, -F, F},
    {"tra_y_sin_amplitude", Fp32, 0, 1, -F, F},
    {"tra_z_sin_frequency", Fp32, 0, 1, -F, F},
    {"tra_z_sin_amplitude", Fp32, 0, 1, -F, F},
    {"rot_x_frequency", Fp32, 0, 1, -F, F},
    {"rot_x_frequency_sin", Fp32, 0, 1, -F, F},
    {"rot_x_amplitude_sin", Fp32, 0, 1, -F, F},
    {"rot_y_frequency", Fp32, 0, 1, -F, F},
    {"rot_y_frequency_sin", Fp32, 0, 1, -F, F},
    {"rot_y_amplitude_sin", Fp32, 0, 1, -F, F},
    {"rot_z_frequency", Fp32, 0, 1, -F, F},
    {"rot_z_frequency_sin", Fp32, 0, 1, -F, F},
    {"rot_z_amplitude_sin", Fp32, 0, 1, -F, F},
    {"ui_lock", Bool, 0, 1, 0, 1},
    {"axe_visible", Bool, 1, 0, 0, 1},
    {"draw", Bool, 1, 0, 0, 1},
    {"draw_axe", Bool, 0, 1, 0, 1},
    {"Where...", Group, 0, 37, 0, 0},
    {"position_x", Fp32, 0, 1, -F, F},
    {"position_y", Fp32, 0, 1, -F, F},
    {"position_z", Fp32, 0, 1, -F, F},
    {"center_x", Fp32, 0, 1, -F, F},
    {"center_y", Fp32, 0, 1, -F, F},
    {"center_z", Fp32, 0, 1, -F, F},
    {"center_offset_use", Bool, 1, 0, 0, 1},
    {"center_offset_x", Fp32, 0, 1, -F, F},
    {"center_offset_y", Fp32, 0, 1, -F, F},
    {"center_offset_z", Fp32, 0, 1, -F, F},
    {"sca_x", Fp32, 1, 0, -F, F},
    {"sca_y", Fp32, 1, 0, -F, F},
    {"sca_z", Fp32, 1, 0, -F, F},
    {"sca_factor", Fp32, 1, 0, -F, F},
    {"rot_center_x", Fp32, 0, 1, -F, F},
    {"rot_center_y", Fp32, 0, 1, -F, F},
    {"rot_center_z", Fp32, 0, 1, -F, F},
    {"rot_x", Fp32, 0, 0.125f, -F, F},
    {"rot_y", Fp32, 0, 0.125f, -F, F},
    {"rot_z", Fp32, 0, 0.125f, -F, F},
    {"rot_offset_x", Fp32, 0, 1, -F, F},
    {"rot_offset_y", Fp32, 0, 1, -F, F},
    {"rot_offset_z", Fp32, 0, 1, -F, F},
    {"tra_x", Fp32, 0, 1, -F, F},
    {"tra_y", Fp32, 0, 1, -F, F},
    {"tra_z", Fp32, -3.33f, 0, -F, F},
    {"tra_offset_use", Bool, 1, 0, 0, 1},
    {"tra_offset_x", Fp32, 0, 1, -F, F},
    {"tra_offset_y", Fp32, 0, 1, -F, F},
    {"tra_offset_z", Fp32, 0, 1, -F, F},
    {"euler_order", Symbolic, 5, 0, 0, 5},
    {"pitch", Fp32, 0, 1, -F, F},
    {"yaw", Fp32, 0, 1, -F, F},
    {"roll", Fp32, 0, 1, -F, F},
    {"final_scale_x", Fp32, 1, 0, -F, F},
    {"final_scale_y", Fp32, 1, 0, -F, F},
    {"final_scale_z", Fp32, 1, 0, -F, F},
    {"Clip...", Group_closed, 0, 8, 0, 0},
    {"clip_close_perspective", Fp32, 0.04f, 0.5f, -F, F},
    {"clip_far_perspective", Fp32, 50, 100, -F, F},
    {"clip_close_ortho", Fp32, -15, -1, -F, F},
    {"clip_far_ortho", Fp32, 15, 1, -F, F},
    {"clip_offset_left", Fp32, 0, 0.25f, -F, F},
    {"clip_offset_right", Fp32, 0, 0.25f, -F, F},
    {"clip_offset_bottom", Fp32, 0, 0.25f, -F, F},
    {"clip_offset_top", Fp32, 0, 0.25f, -F, F},
    {"Cercle Of confusion...", Group_closed, 0, 5, 0, 0},
    {"depth_of_field", Bool, 1, 0, 0, 1},
    {"coc_near_out", Fp32, 0, -1, -F, F},
    {"coc_near_in", Fp32, 5, 1, -F, F},
    {"coc_far_in", Fp32, 6, 32, -F, F},
    {"coc_far_out", Fp32, 30, 64, -F, F},
    {"Matrix cooking...", Group_closed, 0, 34, 0, 0},
    {"multiply_matrix_view", Bool, 0, 1, 0, 1},
    {"m00", Fp32, 1, 0, -F, F},
    {"m01", Fp32, 0, 1, -F, F},
    {"m02", Fp32, 0, 1, -F, F},
    {"m03", Fp32, 0, 1, -F, F},
    {"m10", Fp32, 0, 1, -F, F},
    {"m11", Fp32, 1, 0, -F, F},
    {"m12", Fp32, 0, 1, -F, F},
    {"m13", Fp32, 0, 1, -F, F},
    {"m20", Fp32, 0, 1, -F, F},
    {"m21", Fp32, 0, 1, -F, F},
    {"m22", Fp32, 1, 0, -F, F},
    {"m23", Fp32, 0, 1, -F, F},
    {"m30", Fp32, 0, 1, -F, F},
    {"m31", Fp32, 0, 1, -F, F},
    {"m32", Fp32, 0, 1, -F, F},
    {"m33", Fp32, 1, 0, -F, F},
    {"add_matrix_projection", Bool, 0, 1, 0, 1},
    {"p00", Fp32, 0, 1, -F, F},
    {"p01", Fp32, 0, 1, -F, F},
    {"p02", Fp32, 0, 1, -F, F},
    {"p03", Fp32, 0, 1, -F, F},
    {"p10", Fp32, 0, 1, -F, F},
    {"p11", Fp32, 0, 1, -F, F},
    {"p12", Fp32, 0, 1, -F, F},
    {"p13", Fp32, 0, 1, -F, F},
    {"p20", Fp32, 0, 1, -F, F},
    {"p21", Fp32, 0, 1, -F, F},
    {"p22", Fp32, 0, 1, -F, F},
    {"p23", Fp32, 0, 1, -F, F},
    {"p30", Fp32, 0, 1, -F, F},
    {"p31", Fp32, 0, 1, -F, F},
    {"p32", Fp32, 0, 1, -F, F},
    {"p33", Fp32, 0, 1, -F, F},
    {"Intersection...", Group_closed, 0, 8, 0, 0},
    {"intersection_compute", Bool, 0, 1, 0, 1},
    {"plane_z", Fp32, 0, 1, -F, F},
    {"target_on_plane_x", Fp32, 0, 0, -F, F},
    {"target_on_plane_y", Fp32, 0, 0, -F, F},
    {"target_on_plane_z", Fp32, 0, 0, -F, F},
    {"angle_compute", Bool, 0, 1, 0, 1},
    {"angle_hori", Fp32, 0, 0, -F, F},
    {"angle_vert", Fp32, 0, 0, -F, F},
    {"UI Trig...", Group_closed, 0, 10, 0, 0},
    {"trig_align_x", Bool, 0, 1, 0, 1},
    {"trig_align_x_minus", Bool, 0, 1, 0, 1},
    {"trig_align_y", Bool, 0, 1, 0, 1},
    {"trig_align_y_minus", Bool, 0, 1, 0, 1},
    {"trig_align_z", Bool, 0, 1, 0, 1},
    {"trig_align_z_minus", Bool, 0, 1, 0, 1},
    {"trig_reset_sca", Bool, 0, 1, 0, 1},
    {"trig_reset_rot", Bool, 0, 1, 0, 1},
    {"trig_reset_tra", Bool, 0, 1, 0, 1},
    {"trig_reset", Bool, 0, 1, 0, 1},
    {"Misc...", Group_closed, 0, 3, 0, 0},
    {"ortho_size_x", Fp32, 0, 0, -F, F},
    {"ortho_size_y", Fp32, 0, 0, -F, F},
    {"overlap_active", Bool, 1, 0, 0, 1},
    {"Net...", Group_closed, 0, 3, 0, 0},
    {"net_channel", Symbolic_zero, 0, 1, 0, 128},
    {"frustum_offset_x", Fp32, 0, 1, -F, F},
    {"frustum_offset_y", Fp32, 0, 1, -F, F},
    {"Global...", Group_closed, 0, 2, 0, 0},
    {"rotation_step", Fp32, 1, 0, -F, F},
    {"translation_step", Fp32, 1, 0, -F, F},
};
// These rows show one process-wide set of values, shared by every master camera, so what one
// object's row writes another's row reads. Euler order 5 is "ZYX", as for the camera.
const row_case master_expected[] = {
    {"global_scale_x", Fp32, 1, 0, -F, F},
    {"global_scale_y", Fp32, 1, 0, -F, F},
    {"global_scale_z", Fp32, 1, 0, -F, F},
    {"global_euler_order", Symbolic, 5, 0, 0, 5},
    {"global_yaw", Fp32, 0, 1, -F, F},
    {"global_pitch", Fp32, 0, 1, -F, F},
    {"global_roll", Fp32, 0, 1, -F, F},
};
// Twelve on/off motions followed by the same twelve as analog amounts, in the same order. The
// position within its dozen is the index into bool_motion or analog_motion:
// bool_translation_backward is the twelfth, index 11, and analog_roll_left the sixth, index 5.
// Moving a row without moving the array index would steer the wrong motion.
const row_case ship_expected[] = {
    {"active", Bool, 0, 1, 0, 1},
    {"navigation", Symbolic, 0, 1, 0, 1},
    {"speed_translation", Fp32, 1, 0, -F, F},
    {"speed_rotation", Fp32, 1, 0, -F, F},
    {"bool_rotation_right", Bool, 0, 1, 0, 1},
    {"bool_rotation_left", Bool, 0, 1, 0, 1},
    {"bool_rotation_up", Bool, 0, 1, 0, 1},
    {"bool_rotation_down", Bool, 0, 1, 0, 1},
    {"bool_roll_right", Bool, 0, 1, 0, 1},
    {"bool_roll_left", Bool, 0, 1, 0, 1},
    {"bool_translation_right", Bool, 0, 1, 0, 1},
    {"bool_translation_left", Bool, 0, 1, 0, 1},
    {"bool_translation_up", Bool, 0, 1, 0, 1},
    {"bool_translation_down", Bool, 0, 1, 0, 1},
    {"bool_translation_forward", Bool, 0, 1, 0, 1},
    {"bool_translation_backward", Bool, 0, 1, 0, 1},
    {"analog_rotation_right", Fp32, 0, 1, -F, F},
    {"analog_rotation_left", Fp32, 0, 1, -F, F},
    {"analog_rotation_up", Fp32, 0, 1, -F, F},
    {"analog_rotation_down", Fp32, 0, 1, -F, F},
    {"analog_roll_right", Fp32, 0, 1, -F, F},
    {"analog_roll_left", Fp32, 0, 1, -F, F},
    {"analog_translation_right", Fp32, 0, 1, -F, F},
    {"analog_translation_left", Fp32, 0, 1, -F, F},
    {"analog_translation_up", Fp32, 0, 1, -F, F},
    {"analog_translation_down", Fp32, 0, 1, -F, F},
    {"analog_translation_forward", Fp32, 0, 1, -F, F},
    {"analog_translation_backward", Fp32, 0, 1, -F, F},
};
// stencil_test and the three operation rows hold option indices that gl_test and gl_op turn into
// GL constants. Test option 1 is ALWAYS, so a stencil that has just been switched on rejects no
// pixel until another test is chosen.
const row_case stencil_expected[] = {
    {"stencil_clear", Bool, 0, 1, 0, 1},
    {"stencil_clear_value", Int32, 0, 1, IM, IX},
    {"stencil", Bool, 0, 1, 0, 1},
    {"stencil_test", Symbolic, 1, 2, 0, 7},
    {"stencil_reference", Int32, 1, 0, IM, IX},
    {"stencil_mask", Int32, 1, 0, IM, IX},
    {"stencil_op_fail", Symbolic, 0, 1, 0, 5},
    {"stencil_op_depth_fail", Symbolic, 0, 1, 0, 5},
    {"stencil_op_depth_pass", Symbolic, 0, 1, 0, 5},
};
// Rows whose start and default are both 0 with a range of 0 .. 1, such as quad_buffer_have and
// field_first, show state rather than settings; setting field_first by a text command is refused.
// The quad buffer is split into asked, have and used, and update derives the last from the other
// two.
const row_case stereo_expected[] = {
    {"active", Bool, 0, 1, 0, 1},
    {"quad_buffer_have", Bool, 0, 0, 0, 1},
    {"quad_buffer_used", Bool, 0, 0, 0, 1},
    {"How...", Group, 0, 5, 0, 0},
    {"quad_buffer_asked", Bool, 0, 1, 0, 1},
    {"do_flip", Bool, 0, 1, 0, 1},
    {"line_code", Bool, 0, 1, 0, 1},
    {"line_code_blue", Bool, 0, 1, 0, 1},
    {"line_code_pixel_nb", Int32, 1, 5, 0, IX},
    {"Frustum...", Group_closed, 0, 4, 0, 0},
    {"frustum_active", Bool, 1, 0, 0, 1},
    {"frustum_left_centered", Bool, 1, 0, 0, 1},
    {"frustum_eye_interval", Fp32, 0.05f, 0, -F, F},
    {"frustum_near_plane_offset", Fp32, 0, 1, -F, F},
    {"Eye...", Group_closed, 0, 3, 0, 0},
    {"eye_active", Bool, 0, 1, 0, 1},
    {"eye_interval", Fp32, 0.05f, 0, -F, F},
    {"eye_angle_degree", Fp32, 0, 1, -180, 180},
    {"eye_swap", Bool, 0, 1, 0, 1},
    {"right_eye", Bool, 0, 1, 0, 1},
    {"right_buffer", Bool, 0, 1, 0, 1},
    {"field_first", Bool, 0, 0, 0, 1},
    {"field_for_update", Bool, 0, 0, 0, 1},
};
// The start values describe a sheet made from images 1 to 4, two pixels of each under a lens.
// image_nb and pixel_by_image_by_lens have a minimum of 1, so neither the number of images nor the
// strip width can be set to zero.
const row_case lenti_expected[] = {
    {"image_start", Int32, 1, 0, 0, 100},
    {"image_nb", Int32, 4, 3, 1, 100},
    {"image_increasing", Bool, 0, 1, 0, 1},
    {"lens_vertical", Bool, 0, 1, 0, 1},
    {"pixel_by_image_by_lens", Int32, 2, 1, 1, 100},
};
// Eight texture blocks with the same thirteen rows each: a title and the twelve it counts.
// Textures 2 to 8 sit under "tex_other...", hence its 7 x 13 = 91. The blocks differ in one place:
// tex_1_active starts at 1 and defaults to 0, the others the reverse, so a new frame buffer has
// just its first texture on. The "used" binding rows are 0 in both columns, unlike the "asked"
// ones.
const row_case fbo_expected[] = {
    {"active", Bool, 0, 1, 0, 1},
    {"name_symbo", Reference, 0, 0, 0, 0},
    {"id", Int32, 0, 0, IM, IX},
    {"valid", Bool, 0, 0, 0, 1},
    {"define_size_format", Bool, 1, 0, 0, 1},
    {"size_from_previous", Bool, 0, 1, 0, 1},
    {"size_asked_x", Int32, 256, 512, 4, 131072},
    {"size_asked_y", Int32, 256, 512, 4, 131072},
    {"channel_nb", Int32, 3, 4, 1, 4},
    {"channel_type", Symbolic, 0, 1, 0, 3},
    {"bgr", Bool, 0, 1, 0, 1},
    {"Depth...", Group, 0, 7, 0, 0},
    {"depth_use", Bool, 0, 1, 0, 1},
    {"depth_as_texture", Bool, 0, 1, 0, 1},
    {"depth_bind_2d_asked", Int32, 0, 1, 0, IX},
    {"depth_bind_2d_used", Int32, 0, 0, IM, IX},
    {"depth_format", Symbolic, 1, 0, 0, 4},
    {"depth_on_cpu", Bool, 0, 1, 0, 1},
    {"depth_on_cpu_use_pbo", Bool, 0, 1, 0, 1},
    {"size_x", Int32, 0, 0, IM, IX},
    {"size_y", Int32, 0, 0, IM, IX},
    {"TEK...", Group_closed, 0, 4, 0, 0},
    {"attach", Bool, 0, 0, 0, 1},
    {"verbose", Bool, 1, 0, 0, 1},
    {"stencil_use", Bool, 0, 1, 0, 1},
    {"stencil_format", Symbolic, 2, 1, 0, 3},
    {"clear->", None, 0, 0, 0, 0},
    {"tex_1...", Group_closed, 0, 12, 0, 0},
    {"tex_1_active", Bool, 1, 0, 0, 1},
    {"tex_1_bind_2d_asked", Int32, 0, 1, 0, IX},
    {"tex_1_bind_2d_used", Int32, 0, 0, IM, IX},
    {"tex_1_define_format", Bool, 0, 1, 0, 1},
    {"tex_1_channel_nb", Int32, 3, 4, 1, 4},
    {"tex_1_channel_type", Symbolic, 0, 1, 0, 3},
    {"tex_1_tek...", Group_closed, 0, 5, 0, 0},
    {"tex_1_mipmap_generate", Bool, 0, 1, 0, 1},
    {"tex_1_minification", Symbolic, 0, 6, 0, 6},
    {"tex_1_magnification", Symbolic, 0, 1, 0, 2},
    {"tex_1_on_cpu", Bool, 0, 1, 0, 1},
    {"tex_1_on_cpu_use_pbo", Bool, 0, 1, 0, 1},
    {"tex_other...", Group_closed, 0, 91, 0, 0},
    {"tex_2...", Group_closed, 0, 12, 0, 0},
    {"tex_2_active", Bool, 0, 1, 0, 1},
    {"tex_2_bind_2d_asked", Int32, 0, 1, 0, IX},
    {"tex_2_bind_2d_used", Int32, 0, 0, IM, IX},
    {"tex_2_define_format", Bool, 0, 1, 0, 1},
    {"tex_2_channel_nb", Int32, 3, 4, 1, 4},
    {"tex_2_channel_type", Symbolic, 0, 1, 0, 3},
    {"tex_2_tek...", Group_closed, 0, 5, 0, 0},
    {"tex_2_mipmap_generate", Bool, 0, 1, 0, 1},
    {"tex_2_minification", Symbolic, 0, 6, 0, 6},
    {"tex_2_magnification", Symbolic, 0, 1, 0, 2},
    {"tex_2_on_cpu", Bool, 0, 1, 0, 1},
    {"tex_2_on_cpu_use_pbo", Bool, 0, 1, 0, 1},
    {"tex_3...", Group_closed, 0, 12, 0, 0},
    {"tex_3_active", Bool, 0, 1, 0, 1},
    {"tex_3_bind_2d_asked", Int32, 0, 1, 0, IX},
    {"tex_3_bind_2d_used", Int32, 0, 0, IM, IX},
    {"tex_3_define_format", Bool, 0, 1, 0, 1},
    {"tex_3_channel_nb", Int32, 3, 4, 1, 4},
    {"tex_3_channel_type", Symbolic, 0, 1, 0, 3},
    {"tex_3_tek...", Group_closed, 0, 5, 0, 0},
    {"tex_3_mipmap_generate", Bool, 0, 1, 0, 1},
    {"tex_3_minification", Symbolic, 0, 6, 0, 6},
    {"tex_3_magnification", Symbolic, 0, 1, 0, 2},
    {"tex_3_on_cpu", Bool, 0, 1, 0, 1},
    {"tex_3_on_cpu_use_pbo", Bool, 0, 1, 0, 1},
    {"tex_4...", Group_closed, 0, 12, 0, 0},
    {"tex_4_active", Bool, 0, 1, 0, 1},
    {"tex_4_bind_2d_asked", Int32, 0, 1, 0, IX},
    {"tex_4_bind_2d_used", Int32, 0, 0, IM, IX},
    {"tex_4_define_format", Bool, 0, 1, 0, 1},
    {"tex_4_channel_nb", Int32, 3, 4, 1, 4},
    {"tex_4_channel_type", Symbolic, 0, 1, 0, 3},
    {"tex_4_tek...", Group_closed, 0, 5, 0, 0},
    {"tex_4_mipmap_generate", Bool, 0, 1, 0, 1},
    {"tex_4_minification", Symbolic, 0, 6, 0, 6},
    {"tex_4_magnification", Symbolic, 0, 1, 0, 2},
    {"tex_4_on_cpu", Bool, 0, 1, 0, 1},
    {"tex_4_on_cpu_use_pbo", Bool, 0, 1, 0, 1},
    {"tex_5...", Group_closed, 0, 12, 0, 0},
    {"tex_5_active", Bool, 0, 1, 0, 1},
    {"tex_5_bind_2d_asked", Int32, 0, 1, 0, IX},
    {"tex_5_bind_2d_used", Int32, 0, 0, IM, IX},
    {"tex_5_define_format", Bool, 0, 1, 0, 1},
    {"tex_5_channel_nb", Int32, 3, 4, 1, 4},
    {"tex_5_channel_type", Symbolic, 0, 1, 0, 3},
    {"tex_5_tek...", Group_closed, 0, 5, 0, 0},
    {"tex_5_mipmap_generate", Bool, 0, 1, 0, 1},
    {"tex_5_minification", Symbolic, 0, 6, 0, 6},
    {"tex_5_magnification", Symbolic, 0, 1, 0, 2},
    {"tex_5_on_cpu", Bool, 0, 1, 0, 1},
    {"tex_5_on_cpu_use_pbo", Bool, 0, 1, 0, 1},
    {"tex_6...", Group_closed, 0, 12, 0, 0},
    {"tex_6_active", Bool, 0, 1, 0, 1},
    {"tex_6_bind_2d_asked", Int32, 0, 1, 0, IX},
    {"tex_6_bind_2d_used", Int32, 0, 0, IM, IX},
    {"tex_6_define_format", Bool, 0, 1, 0, 1},
    {"tex_6_channel_nb", Int32, 3, 4, 1, 4},
    {"tex_6_channel_type", Symbolic, 0, 1, 0, 3},
    {"tex_6_tek...", Group_closed, 0, 5, 0, 0},
    {"tex_6_mipmap_generate", Bool, 0, 1, 0, 1},
    {"tex_6_minification", Symbolic, 0, 6, 0, 6},
    {"tex_6_magnification", Symbolic, 0, 1, 0, 2},
    {"tex_6_on_cpu", Bool, 0, 1, 0, 1},
    {"tex_6_on_cpu_use_pbo", Bool, 0, 1, 0, 1},
    {"tex_7...", Group_closed, 0, 12, 0, 0},
    {"tex_7_active", Bool, 0, 1, 0, 1},
    {"tex_7_bind_2d_asked", Int32, 0, 1, 0, IX},
    {"tex_7_bind_2d_used", Int32, 0, 0, IM, IX},
    {"tex_7_define_format", Bool, 0, 1, 0, 1},
    {"tex_7_channel_nb", Int32, 3, 4, 1, 4},
    {"tex_7_channel_type", Symbolic, 0, 1, 0, 3},
    {"tex_7_tek...", Group_closed, 0, 5, 0, 0},
    {"tex_7_mipmap_generate", Bool, 0, 1, 0, 1},
    {"tex_7_minification", Symbolic, 0, 6, 0, 6},
    {"tex_7_magnification", Symbolic, 0, 1, 0, 2},
    {"tex_7_on_cpu", Bool, 0, 1, 0, 1},
    {"tex_7_on_cpu_use_pbo", Bool, 0, 1, 0, 1},
    {"tex_8...", Group_closed, 0, 12, 0, 0},
    {"tex_8_active", Bool, 0, 1, 0, 1},
    {"tex_8_bind_2d_asked", Int32, 0, 1, 0, IX},
    {"tex_8_bind_2d_used", Int32, 0, 0, IM, IX},
    {"tex_8_define_format", Bool, 0, 1, 0, 1},
    {"tex_8_channel_nb", Int32, 3, 4, 1, 4},
    {"tex_8_channel_type", Symbolic, 0, 1, 0, 3},
    {"tex_8_tek...", Group_closed, 0, 5, 0, 0},
    {"tex_8_mipmap_generate", Bool, 0, 1, 0, 1},
    {"tex_8_minification", Symbolic, 0, 6, 0, 6},
    {"tex_8_magnification", Symbolic, 0, 1, 0, 2},
    {"tex_8_on_cpu", Bool, 0, 1, 0, 1},
    {"tex_8_on_cpu_use_pbo", Bool, 0, 1, 0, 1},
};
// The two rows under "Out..." are computed values, with 0 as both start and default. `stop` and
// the force rows have a minimum of 0, so an image index can't be asked for below zero.
const row_case tex_anim_expected[] = {
    {"time_active", Bool, 0, 1, 0, 1},
    {"pingpong", Bool, 0, 1, 0, 1},
    {"start", Int32, 0, 1, 0, IX},
    {"stop", Int32, 0, 1, 0, IX},
    {"frequency", Fp32, 25, 1, -F, F},
    {"phase_offset", Fp32, 0, 1, -F, F},
    {"restart_trig", Bool, 0, 1, 0, 1},
    {"several_active", Bool, 0, 1, 0, 1},
    {"several_step", Fp32, 1, 0, -F, F},
    {"force_start", Int32, 0, 1, 0, IX},
    {"force_stop", Int32, 0, 1, 0, IX},
    {"Out...", Group, 0, 2, 0, 0},
    {"phase", Fp32, 0, 0, -F, F},
    {"image_index", Int32, 0, 0, IM, IX},
};
// `mapping` starts at 1 while `active` starts at 0: a unit is off at first, but once turned on it
// uses its mapping without a second setting. bind_2d_out is the result row, with the full int
// range and no default.
const row_case texture_unit_expected[] = {
    {"active", Bool, 0, 1, 0, 1},
    {"name_symbo", Reference, 0, 0, 0, 0},
    {"bind_1d", Int32, 0, 1, 0, 12},
    {"bank_2d", Int32, 0, 1, 0, IX},
    {"bind_2d", Int32, 0, 1, 0, IX},
    {"bind_2d_out", Int32, 0, 0, IM, IX},
    {"bind_3d", Int32, 0, 1, 0, IX},
    {"mapping", Bool, 1, 0, 0, 1},
};
// The rows name units 1 to 3 and there is no row for unit 0.
const row_case texturing_expected[] = {
    {"unit_1", Bool, 0, 1, 0, 1},
    {"unit_2", Bool, 0, 1, 0, 1},
    {"unit_3", Bool, 0, 1, 0, 1},
};

// Takes the table by reference to an array, so N is deduced and the row count is checked without
// being written anywhere. Rows are compared by position, which makes the order part of the check:
// two swapped rows fail even when both are right.
template <std::size_t N>
void expect_rows(c_obj_ui& obj, const row_case (&rows)[N])
{
    // A fatal check, because the loop below asks for N rows by index. It leaves this helper only,
    // not the calling test, so the tables that follow in the same test are still compared. The
    // class name is printed since several classes pass through here.
    ASSERT_EQ(obj._params.nb, static_cast<INT32>(N)) << obj.get_class_name();
    for (std::size_t i = 0; i < N; i++) {
        const c_param* p = obj._params.get_param(static_cast<INT32>(i));
        // Names the row in each failure below; without it a wrong minimum would show two numbers
        // and no hint of which of some 170 camera rows they belong to.
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(p->get_name(), rows[i].name);
        EXPECT_EQ(p->get_type(), rows[i].type);
        // FLOAT_EQ allows for a few units of rounding, which values such as 0.05f and -3.33f may
        // need depending on how the class writes them.
        EXPECT_FLOAT_EQ(p->data->ina, rows[i].ina);
        EXPECT_FLOAT_EQ(p->data->def, rows[i].def);
        EXPECT_FLOAT_EQ(p->data->min, rows[i].min);
        EXPECT_FLOAT_EQ(p->data->max, rows[i].max);
        // Group titles are neither saved nor reset.
        if (rows[i].type == Group || rows[i].type == Group_closed) {
            EXPECT_FALSE(p->is_saved());
        }
    }
}

// Finds a row by name and records a failure when there is none. It uses EXPECT_NE because the
// fatal ASSERT forms can't be used in a function that returns a value.
c_param* row(c_obj_ui& obj, const char* name)
{
    c_param* p = obj._params.get_param_by_name(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
}

// The value as the interface and the files spell it. For a symbolic row that is the option's name,
// so a test can check "ZYX" instead of the index 5.
std::string text_of(c_obj_ui& obj, const char* name)
{
    o_str s;
    row(obj, name)->get_value_as_str(s);
    return s.c_str();
}

// Gives each test an empty place for files and undoes the process-wide plugging some tests do.
// Tests that set other statics, such as c_lights::material_slot, c_lenti::bank or the camera
// steps, put them back themselves at their end.
class RenderStateTables : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // A folder per test: the tests may run side by side.
        dir = std::filesystem::path(::testing::TempDir()) /
              (std::string("render_state_tables_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "_" + std::to_string(::getpid()));
        // The name joins the test's name and the process id, so two runs of the same test at once
        // don't write into each other's folder.
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        object_model_test::TearDown();
        // The mapping test plugs these hooks and makes its own map the current one. Both outlive
        // the test's objects, so they are emptied here; otherwise a later test in the same process
        // would find a pointer to a map that is gone.
        texturing_service = {};
        render_node_ptrs(render_node_kind::map).current = nullptr;
        std::filesystem::remove_all(dir);
    }
    // The object's parameter file as text.
    std::string saved(c_obj_ui& obj, const char* base)
    {
        // The path is given without an extension: the save adds the object's own, and the file is
        // opened again under that full name. The result of the save is checked here because many
        // callers look for names that must be absent, and an empty text from a failed save would
        // satisfy them.
        const std::string path = (dir / base).string();
        EXPECT_EQ(c_obj_ui::save_to_file(&obj, path.c_str(), obj.get_file_ext()), 0);
        std::ifstream in(path + "." + obj.get_file_ext());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path dir;
};

// What a class's factory must say about it. `name` is the key for a lookup and also the word that
// opens the class's files, and `ext` is the factory's short name, which the tests meet again as a
// file extension in "with_light3.light" and "mat_007.mat".
struct class_case {
    c_factory_base* (*factory)();
    const char* name;
    const char* label;
    const char* ext;
};

}  // namespace

TEST_F(RenderStateTables, EveryTableHoldsItsRows)
{
    // Freshly built objects are enough, since the tables describe the rows and not the current
    // values. Nothing here needs a GL context.
    c_light light;
    c_lights lights;
    c_lights_switch sw;
    c_material material;
    c_materials materials;
    c_map map;
    c_quorvelcam cam;
    c_master_camera master;
    c_ship ship;
    c_stencil stencil;
    c_stereo stereo;
    c_lenti lenti;
    expect_rows(light, light_expected);
    expect_rows(lights, lights_expected);
    expect_rows(sw, switch_expected);
    expect_rows(material, material_expected);
    expect_rows(materials, materials_expected);
    expect_rows(map, map_expected);
    expect_rows(cam, camera_expected);
    expect_rows(master, master_expected);
    expect_rows(ship, ship_expected);
    expect_rows(stencil, stencil_expected);
    expect_rows(stereo, stereo_expected);
    expect_rows(lenti, lenti_expected);

    // The file names of existing shows depend on these strings, so they are spelled out rather
    // than read from the classes. The extension often differs from the class name: "lights" saves
    // as .lightg, "mapping" as .map, "quorvelcam" as .cam.
    const class_case classes[] = {
        {&c_light::get_factory, "light", "Light", "light"},
        {&c_lights::get_factory, "lights", "Lights", "lightg"},
        {&c_lights_switch::get_factory, "lights_switch", "light switchs", "lights_switch"},
        {&c_material::get_factory, "material", "Material", "mat"},
        {&c_materials::get_factory, "materials", "Materials", "materials"},
        {&c_map::get_factory, "mapping", "Mapping", "map"},
        {&c_quorvelcam::get_factory, "quorvelcam", "Camera", "cam"},
        {&c_master_camera::get_factory, "master_camera", "Master Camera", "master_camera"},
        {&c_ship::get_factory, "ship", "Ship", "ship"},
        {&c_stencil::get_factory, "stencil", "Stencil", "stencil"},
        {&c_stereo::get_factory, "stereo", "Stereo", "stereo"},
        {&c_lenti::get_factory, "lenti", "Lenticular", "lent"},
    };
    for (const class_case& c : classes) {
        SCOPED_TRACE(c.name);
        c_factory_base* f = c.factory();
        EXPECT_STREQ(f->class_name.c_str(), c.name);
        EXPECT_STREQ(f->label.c_str(), c.label);
        EXPECT_STREQ(f->short_name.c_str(), c.ext);
        // The lookup must give back the very same factory object, not one that is merely equal.
        // This also catches two classes registered under one name.
        EXPECT_EQ(c_factory_base::get_factory_by_name(c.name), f);
    }
}

TEST_F(RenderStateTables, TexturingAndFrameBufferTablesHoldTheirRows)
{
    // The texturing and frame-buffer nodes are built the same way and compared against their own
    // tables, in a separate test so that a failure there is reported apart from the render-state
    // classes.
    c_tex_anim anim;
    c_texture_unit unit;
    c_texturing texturing;
    c_fbo fbo;
    expect_rows(anim, tex_anim_expected);
    expect_rows(unit, texture_unit_expected);
    expect_rows(texturing, texturing_expected);
    expect_rows(fbo, fbo_expected);
}

TEST_F(RenderStateTables, NewCameraStartsAtItsInactiveValuesAndWritesNone)
{
    c_quorvelcam cam;
    EXPECT_TRUE(cam.perspective);
    EXPECT_FLOAT_EQ(cam.focal, 60);
    // The camera starts 3.33 units back from the origin along z, the same distance as the starting
    // stereo_frustum_convergence_dist.
    EXPECT_FLOAT_EQ(cam.tra[2], -3.33f);
    EXPECT_FLOAT_EQ(cam.clip_close_perspective, 0.04f);
    EXPECT_FLOAT_EQ(cam.clip_far_perspective, 50);
    EXPECT_FLOAT_EQ(cam.ortho_size, 8);
    EXPECT_EQ(text_of(cam, "euler_order"), "ZYX");
    EXPECT_EQ(text_of(cam, "viewport"), "RENDER");
    EXPECT_EQ(text_of(cam, "net_channel"), "No");
    // The matrix rows m00 .. m33 lie in sixteen consecutive floats; indices 0 and 15 are on the
    // diagonal and index 1 is off it, which tells an identity from a matrix that is all ones or
    // all zeros.
    EXPECT_FLOAT_EQ(cam.m[0], 1);
    EXPECT_FLOAT_EQ(cam.m[1], 0);
    EXPECT_FLOAT_EQ(cam.m[15], 1);
    const std::string file = saved(cam, "new_camera");
    // A row still at its start value is not written. The search is for a piece of text, so "focal"
    // also rules out focal_horizontal and "viewport" also rules out sub_viewport_left. "Base..."
    // checks that group titles stay out as well.
    for (const char* name : {"focal", "tra_z", "clip_close_perspective", "clip_far_perspective", "ortho_size",
                             "euler_order", "viewport", "net_channel", "perspective", "m00", "Base..."})
        EXPECT_EQ(file.find(name), std::string::npos) << name << " in\n" << file;

    // A changed value is written and read back by a new camera.
    row(cam, "focal")->set_value_num_from_double(75);
    // Option 3 is "LIGHT_2", and the name is what goes into the file. Options can therefore be
    // recognised in a file by their text and not by their place in the list.
    row(cam, "lookat_target")->set_value_num_from_double(3);
    const std::string changed = saved(cam, "changed_camera");
    EXPECT_NE(changed.find("focal"), std::string::npos);
    EXPECT_NE(changed.find("LIGHT_2"), std::string::npos);
    c_quorvelcam other;
    // Loading takes the same extension-free path as saving. Both changed rows are checked on a
    // second camera, so the values must have come through the file.
    ASSERT_EQ(c_obj_ui::load_from_file(&other, (dir / "changed_camera").string().c_str()), 0);
    EXPECT_FLOAT_EQ(other.focal, 75);
    EXPECT_EQ(other.lookat_target, 3);
}

TEST_F(RenderStateTables, CameraClampsDefaultsOutputsAndSharedSteps)
{
    c_quorvelcam cam;
    // "FBO" is named but can't be selected.
    row(cam, "viewport")->set_value_num_from_double(5);
    EXPECT_EQ(cam.viewport, 4);
    EXPECT_EQ(text_of(cam, "viewport"), "WINDOW");
    row(cam, "viewport")->set_value_from_str("FBO");
    EXPECT_NE(cam.viewport, 5);

    // The Default action writes `def`, not the start value: rot_x goes to 0.125 although a new
    // camera has 0, and focal goes to 90 although it starts at 60.
    c_param::do_action(row(cam, "rot_x"), param_action::Default);
    EXPECT_FLOAT_EQ(cam.rot[0], 0.125f);
    c_param::do_action(row(cam, "focal"), param_action::Default);
    EXPECT_FLOAT_EQ(cam.focal, 90);

    // Outputs refuse a text command and keep what the camera computed.
    cam.angle_hori = 0.25f;
    // The refusal is checked in two ways: the command returns something other than QVK_OK, and the
    // computed 0.25 is still there afterwards.
    EXPECT_NE(c_obj_ui::set_param_value(&cam, "angle_hori", "0.75", false), QVK_OK);
    EXPECT_FLOAT_EQ(cam.angle_hori, 0.25f);

    // One row, three behaviours: 7 has no name and is written as a number, "No" is the name of 0,
    // and 200 is cut to the maximum of 128.
    row(cam, "net_channel")->set_value_num_from_double(7);
    EXPECT_EQ(text_of(cam, "net_channel"), "7");
    row(cam, "net_channel")->set_value_from_str("No");
    EXPECT_EQ(cam.net_channel, 0);
    row(cam, "net_channel")->set_value_num_from_double(200);
    EXPECT_EQ(cam.net_channel, 128);
    row(cam, "lookat_target")->set_value_num_from_double(3);
    EXPECT_EQ(text_of(cam, "lookat_target"), "LIGHT_2");

    // The steps are the process's.
    c_quorvelcam second;
    // rotation_step and translation_step are static members, and each camera's row points to the
    // same variable. The writes go in opposite directions, first to second and second to first, to
    // show that neither object has a copy.
    row(cam, "rotation_step")->set_value_num_from_double(4);
    EXPECT_FLOAT_EQ(row(second, "rotation_step")->get_value_as_real(), 4);
    row(second, "translation_step")->set_value_num_from_double(0.5);
    EXPECT_FLOAT_EQ(row(cam, "translation_step")->get_value_as_real(), 0.5f);
    // Statics keep their value after the test, so the start value of 1 is put back for the tests
    // that follow in this process.
    c_quorvelcam::rotation_step = 1;
    c_quorvelcam::translation_step = 1;
}

TEST_F(RenderStateTables, CameraMarksRowsNotInUse)
{
    c_quorvelcam cam;
    // Reads the flag that marks a row as not usable in the present state. Such a row still exists
    // and keeps its value.
    auto unused = [&](const char* name) { return (row(cam, name)->flags & PARAM_UNAVAILABLE) != 0; };
    // A new camera is in perspective, with no sub-viewport and no orbiting, so the rows of those
    // three alternatives are marked without any call here. The marking of the orbiting group
    // covers its title and its last row, rot_z_amplitude_sin, and ends there: ui_lock, the next
    // row, stays usable.
    EXPECT_FALSE(unused("focal"));
    EXPECT_TRUE(unused("clip_close_ortho"));
    EXPECT_TRUE(unused("sub_viewport_left"));
    EXPECT_TRUE(unused("Orbiting Details..."));
    EXPECT_TRUE(unused("rot_z_amplitude_sin"));
    EXPECT_FALSE(unused("ui_lock"));
    EXPECT_FALSE(unused("center_offset_x"));
    cam.perspective = false;
    cam.sub_viewport = true;
    cam.orbiting = true;
    cam.center_offset_use = false;
    cam.viewport = 2;
    // The fields above were assigned directly, which passes by the rows, so the flags are stale
    // until this call works them out again. Leaving it out would make the checks below see the
    // state of a new camera.
    cam.param_update_flags();
    // sub_viewport_pixel_left stays marked although the sub-viewport is now on: the pixel rows
    // also need sub_viewport_pixel, which is still off. The fractional row sub_viewport_left is
    // the one in use.
    for (const char* name : {"focal", "clip_close_perspective", "clip_far_perspective", "center_offset_z",
                             "sub_viewport_pixel_left"})
        EXPECT_TRUE(unused(name)) << name;
    for (const char* name : {"clip_close_ortho", "clip_far_ortho", "sub_viewport_left", "sub_viewport_pixel",
                             "Orbiting Details...", "orbiting_play"})
        EXPECT_FALSE(unused(name)) << name;
    // The title's comment repeats the chosen viewport, option 2 being "FOCUS", so the choice can
    // be read while the group is closed.
    EXPECT_STREQ(row(cam, "Viewport Stuff...")->get_comment(), "FOCUS");
}

TEST_F(RenderStateTables, CameraBlockIsAppliedOnlyWhole)
{
    c_quorvelcam sender;
    // Each value differs from a new camera's, so that its arrival can be told from a start value:
    // focal 33 against 60, tra_x 2 against 0. net_channel and rotation_step are set as well, to
    // show later that they do not travel.
    row(sender, "focal")->set_value_num_from_double(33);
    row(sender, "tra_x")->set_value_num_from_double(2);
    row(sender, "viewport")->set_value_num_from_double(3);
    row(sender, "sub_viewport")->set_value_num_from_double(1);
    row(sender, "sub_viewport_left")->set_value_num_from_double(0.1);
    row(sender, "net_channel")->set_value_num_from_double(5);
    row(sender, "rotation_step")->set_value_num_from_double(1);
    std::vector<UINT8> block;
    sender.net_pack(block);
    // The length depends on the layout alone, so a receiver can compare it with what arrived
    // before reading anything.
    ASSERT_EQ(static_cast<INT32>(block.size()), sender.net_block_length());
    // The block's head written out by hand: viewport (4 bytes), sub_viewport
    // (4 bytes, 1 for on), then sub_viewport_left as an 8-byte double.
    ASSERT_GE(block.size(), 16u);
    // The three values are copied out with memcpy, since a byte vector promises no alignment for
    // an INT32 or a double. Their places are written as plain offsets, 0, 4 and 8, so that a
    // change of the layout fails here even when packing and applying still agree with each other.
    INT32 viewport = 0, sub_on = 0;
    double left = 0;
    std::memcpy(&viewport, block.data(), 4);
    std::memcpy(&sub_on, block.data() + 4, 4);
    std::memcpy(&left, block.data() + 8, 8);
    EXPECT_EQ(viewport, 3);
    EXPECT_EQ(sub_on, 1);
    // An exact comparison is right for a double: 0.1 is copied as eight bytes and never goes
    // through a float, which would have changed its last digits.
    EXPECT_EQ(left, 0.1);

    c_quorvelcam receiver;
    const INT32 length = static_cast<INT32>(block.size());
    // A block of another length changes nothing.
    EXPECT_FALSE(receiver.net_apply_bytes(block.data(), length - 4));
    // The length passed here works out to 0, so an empty block is tried after the one that is four
    // bytes short. After both, focal must still be the 60 of a new camera, which shows that
    // nothing was applied before the length was checked.
    EXPECT_FALSE(receiver.net_apply_bytes(block.data(), length + 4 > length ? 0 : length));
    EXPECT_FLOAT_EQ(receiver.focal, 60);
    // The step is shared by the whole process, so it is changed after packing. Had the block
    // carried it, applying the block would bring back the 1 that was current when it was packed;
    // it must still be 7 afterwards.
    c_quorvelcam::rotation_step = 7;
    EXPECT_TRUE(receiver.net_apply_bytes(block.data(), length));
    EXPECT_FLOAT_EQ(receiver.focal, 33);
    EXPECT_FLOAT_EQ(receiver.tra[0], 2);
    EXPECT_EQ(receiver.sub_viewport_left, 0.1);
    // The rows of "Misc...", "Net..." and "Global..." are not exchanged.
    EXPECT_EQ(receiver.net_channel, 0);
    EXPECT_FLOAT_EQ(c_quorvelcam::rotation_step, 7);
    c_quorvelcam::rotation_step = 1;

    // A block from a peer that may not drive this instance is refused.
    c_quorvelcam third;
    // The same bytes arrive now as a network block with a sender, which is looked at before the
    // content. The first sender is refused and the camera keeps its focal of 60; the same block
    // from "local" is applied. `third` is a fresh camera, so its values can't come from the
    // earlier apply.
    c_net_blk blk(nullptr);
    blk.data = reinterpret_cast<char*>(block.data());
    blk.len = length;
    blk.sender = "203.0.113.9";
    EXPECT_FALSE(third.net_apply(blk));
    EXPECT_FLOAT_EQ(third.focal, 60);
    blk.sender = "local";
    EXPECT_TRUE(third.net_apply(blk));
    EXPECT_FLOAT_EQ(third.focal, 33);
    // The block only borrowed the vector's memory. It is detached before both are destroyed, which
    // leaves the vector as the sole owner.
    blk.data = nullptr;
}

TEST_F(RenderStateTables, LightsStartValuesNamesAndKeptRows)
{
    c_light light;
    // A new light is inactive, so a group of eight new lights changes nothing until one is turned
    // on. The shadow size starts at 256 in both directions although the default column says 512.
    EXPECT_EQ(light._active, 0);
    EXPECT_EQ(text_of(light, "type"), "SUN");
    EXPECT_FLOAT_EQ(light.intensity, 1);
    EXPECT_FLOAT_EQ(light.radius, 10);
    EXPECT_EQ(light.shadow_size_x, 256u);
    EXPECT_EQ(light.shadow_size_y, 256u);
    EXPECT_FLOAT_EQ(light.spot_cutoff, 45);
    EXPECT_FLOAT_EQ(light.position[0], 0);
    row(light, "attenuation_type")->set_value_from_str("QUADRATIC");
    // The last of the attenuation options, index 4, chosen by its name. The cutoff of 120 is then
    // cut to 90, the maximum of its row.
    EXPECT_EQ(light.attenuation_type, 4);
    row(light, "Spot_cutoff")->set_value_num_from_double(120);
    EXPECT_FLOAT_EQ(light.spot_cutoff, 90);

    c_lights lights;
    EXPECT_EQ(lights.start, 0);
    EXPECT_EQ(lights.stop, 7);
    EXPECT_FLOAT_EQ(lights.intensity_factor, 1);
    for (FLOAT32 v : lights.ambient_global)
        EXPECT_FLOAT_EQ(v, 1);
    // The group makes its eight lights when it is built, so they can be used without a null check.
    // The check is fatal since the lines below use lights[3] and lights[5] directly.
    for (c_light* l : lights.lights)
        ASSERT_NE(l, nullptr);
    // "CURRENT" is the name of -1, the start value. The rows are then moved away from their start
    // values (12, 3, on), because a row at its start value would be missing from the file anyway
    // and would prove nothing. `stop` goes from 7 to 5 as the counterexample: an ordinary row that
    // must be written.
    row(lights, "material_front")->set_value_from_str("CURRENT");
    EXPECT_EQ(row(lights, "material_front")->get_value_as_int32(), -1);
    row(lights, "material_front")->set_value_num_from_double(12);
    row(lights, "material_back")->set_value_num_from_double(3);
    row(lights, "light_2")->set_value_num_from_bool(true);
    row(lights, "stop")->set_value_num_from_double(5);
    const std::string file = saved(lights, "node");
    EXPECT_NE(file.find("stop"), std::string::npos);
    for (const char* name : {"light_0", "light_2", "light_7", "material_front", "material_back", "Global..."})
        EXPECT_EQ(file.find(name), std::string::npos) << name << " in\n" << file;
    // A reset to the start values leaves them.
    lights.param_set_to_ina();
    EXPECT_EQ(row(lights, "material_front")->get_value_as_int32(), 12);
    EXPECT_TRUE(row(lights, "light_2")->get_value_as_bool());
    EXPECT_EQ(lights.stop, 7);

    // The lights are kept next to the node's file and read back.
    lights.lights[3]->intensity = 2.5f;
    (void)saved(lights, "with_light");
    // The name is the group's base name, the light's index and the light extension: "with_light"
    // and 3 give "with_light3.light". Loading the group finds the light again by the same rule,
    // with no list of files in between.
    EXPECT_TRUE(std::filesystem::exists(dir / "with_light3.light"));
    c_lights other;
    ASSERT_EQ(c_obj_ui::load_from_file(&other, (dir / "with_light").string().c_str()), 0);
    EXPECT_FLOAT_EQ(other.lights[3]->intensity, 2.5f);
    // A light whose file is gone keeps its values and takes its name, so the
    // group's next save writes it again.
    std::filesystem::remove(dir / "with_light5.light");
    c_lights third;
    third.lights[5]->intensity = 4;
    ASSERT_EQ(c_obj_ui::load_from_file(&third, (dir / "with_light").string().c_str()), 0);
    EXPECT_FLOAT_EQ(third.lights[5]->intensity, 4);
    EXPECT_FLOAT_EQ(third.lights[3]->intensity, 2.5f);
    // Only the last part of the path is compared, since the folder is a temporary one.
    const std::string taken = third.lights[5]->_filename.c_str();
    EXPECT_EQ(std::filesystem::path(taken).filename(), "with_light5.light") << taken;

    c_lights_switch sw;
    for (bool on : sw.light_switch)
        EXPECT_FALSE(on);
}

TEST_F(RenderStateTables, LightRowsShowTheSwitchesOfTheInterfaceLayer)
{
    // The focused switch of the process is what a lights node's light_N rows show. It is a raw
    // pointer to a local here, so it is set to null at the end of the test.
    c_lights_switch sw;
    render_node_ptrs(render_node_kind::lights_switch).focused = &sw;
    INT32 front = 4, back = -1;
    // Static because the hook below is a plain function pointer: a lambda converts to one only if
    // it captures nothing, and a static can be used without being captured. The two pointers are
    // filled on each run, as they name locals.
    static INT32* sides[2];
    sides[0] = &front;
    sides[1] = &back;
    c_lights::material_slot = [](INT32 side, c_obj_ui**, c_obj_ui**) { return sides[side]; };
    c_lights lights;
    // Attaching links the rows to what they show. From here on light_5 writes through to the
    // switch, and the row's `more` leads to the light itself, so the interface can open it from
    // the row.
    lights.param_attach();
    row(lights, "light_5")->set_value_num_from_bool(true);
    EXPECT_TRUE(sw.light_switch[5]);
    EXPECT_EQ(row(lights, "light_5")->more->get_attached_obj(), lights.lights[5]);
    // The switch rows link the lights of the group the switch last filled
    // its buffers from (as its update records it).
    sw.last_group = &lights;
    sw.last_group_id = lights._id;
    sw.param_attach();
    ASSERT_NE(row(sw, "light_switch_2")->more, nullptr);
    EXPECT_EQ(row(sw, "light_switch_2")->more->get_attached_obj(), lights.lights[2]);
    // The material rows go through the hook in both directions: reading gives the 4 held in
    // `front`, and setting 9 lands in `back`, not in the node.
    EXPECT_EQ(row(lights, "material_front")->get_value_as_int32(), 4);
    row(lights, "material_back")->set_value_num_from_double(9);
    EXPECT_EQ(back, 9);
    // The hook and the focused pointer lead to locals of this test, so they are dropped before
    // those go out of scope.
    c_lights::material_slot = nullptr;
    render_node_ptrs(render_node_kind::lights_switch).focused = nullptr;
}

namespace {

// The interface layer's material choices as the lights node's rows meet
// them: the two slots, held by `holder`, the front one showing `shown`.
struct material_slots {
    static inline c_obj_ui* holder = nullptr;
    static inline c_obj_ui* shown = nullptr;
    static inline INT32 sides[2] = {};
    // Fills the slots and installs the hook. The hook gives back a pointer to the slot for a side,
    // so the caller can both read and write it, and reports through its two arguments who holds
    // the slot and which object it shows. The back side never shows an object, which lets a test
    // compare a linked row with an unlinked one.
    static void plug(c_obj_ui* h, c_obj_ui* s, INT32 front, INT32 back)
    {
        holder = h;
        shown = s;
        sides[0] = front;
        sides[1] = back;
        c_lights::material_slot = [](INT32 side, c_obj_ui** held_by, c_obj_ui** showing) -> INT32* {
            *held_by = holder;
            *showing = side == 0 ? shown : nullptr;
            return &sides[side];
        };
    }
};

}  // namespace

// The node's reset to its defaults leaves the switches and material
// choices its rows show: they are the interface layer's, not the node's.
TEST_F(RenderStateTables, LightsDefaultLeavesTheShownSwitchesAndMaterials)
{
    c_lights_switch sw;
    render_node_ptrs(render_node_kind::lights_switch).focused = &sw;
    // The slots are held by a different lights node than the one being reset, so the node must not
    // treat them as its own.
    c_lights layer;
    material_slots::plug(&layer, nullptr, 4, 6);
    INT32* const sides = material_slots::sides;
    c_lights lights;
    lights.param_attach();
    // Each switch is set to the opposite of its row's default: the default is 1, and 1 < 0.5 is
    // false, so the switches are off. A reset that wrote through the rows would turn them on.
    // Taking the value from the row keeps the check meaningful if a default changes.
    for (INT32 k = 0; k < 8; k++)
        sw.light_switch[k] = row(lights, ("light_" + std::to_string(k)).c_str())->data->def < 0.5f;
    c_param* stop = row(lights, "stop");
    // One below the default, so 0 where the default is 1, and still inside the row's range. This
    // ordinary row proves that the reset did run; without it a reset that did nothing would pass
    // the checks below.
    stop->set_value_num_from_double(stop->data->def - 1);
    lights.param_set_to_def();
    EXPECT_DOUBLE_EQ(stop->get_value_as_double(), stop->data->def) << "the node's own row is reset";
    for (INT32 k = 0; k < 8; k++)
        EXPECT_EQ(sw.light_switch[k], row(lights, ("light_" + std::to_string(k)).c_str())->data->def < 0.5f) << k;
    // The slots must keep 4 and 6; a reset that went through would have left the rows' default, 8,
    // in both.
    EXPECT_EQ(sides[0], 4);
    EXPECT_EQ(sides[1], 6);
    c_lights::material_slot = nullptr;
    render_node_ptrs(render_node_kind::lights_switch).focused = nullptr;
}

// The material rows are linked to the material that the interface layer's
// resolved index names, and their values live in that layer, found at each
// use: once it goes they show the node's own values (a set reaches no
// layer), and the next interface layer's values show at once.
TEST_F(RenderStateTables, LightMaterialRowsLinkTheLayersMaterialAndFollowItsEnd)
{
    // Held by pointer so that the layer can be destroyed in the middle of the test while the node
    // and its rows live on.
    auto layer = std::make_unique<c_lights>();
    // A light is enough here: the link takes a c_obj_ui, and what is checked is which object the
    // row leads to.
    c_light material;
    material_slots::plug(layer.get(), &material, 4, 6);
    INT32* const sides = material_slots::sides;
    c_lights lights;
    lights.param_attach();
    c_param* front = row(lights, "material_front");
    c_param* back = row(lights, "material_back");
    ASSERT_NE(front->more, nullptr);
    EXPECT_EQ(front->more->get_attached_obj(), &material);
    // No object is shown for the back side. Either the row has no link or its link is empty, and
    // both are accepted.
    EXPECT_EQ(back->more ? back->more->get_attached_obj() : nullptr, nullptr);
    EXPECT_EQ(front->get_value_as_int32(), 4);
    back->set_value_num_from_double(9);
    EXPECT_EQ(sides[1], 9);
    // The layer goes: no interface layer now.
    layer.reset();
    material_slots::holder = nullptr;
    c_lights::material_slot = [](INT32, c_obj_ui**, c_obj_ui**) -> INT32* { return nullptr; };
    EXPECT_EQ(front->get_value_as_int32(), -1) << "the node's own value";
    // With no slot to write to, the set still succeeds and goes into the node's own value.
    // sides[1] keeps the 9 written earlier, which shows that the old slot is no longer reached.
    EXPECT_EQ(back->set_value_num_from_double(2), QVK_OK);
    EXPECT_EQ(back->get_value_as_int32(), 2);
    EXPECT_EQ(sides[1], 9) << "no layer holds it now";
    // Another interface layer: its values at once, without a binding.
    c_lights next_layer;
    material_slots::plug(&next_layer, nullptr, 7, 8);
    // The new layer's 7 replaces the node's own -1, and a set goes to the new slot at once.
    EXPECT_EQ(front->get_value_as_int32(), 7);
    back->set_value_num_from_double(3);
    EXPECT_EQ(material_slots::sides[1], 3);
    c_lights::material_slot = nullptr;
}

TEST_F(RenderStateTables, MaterialsStartValuesAndBank)
{
    c_material m;
    // The order within a colour ends with alpha at index 4. Ambient, specular and emission share
    // the same start values, so one array serves for the three.
    const FLOAT32 ambient[5] = {0, 0, 0, 0, 1};
    const FLOAT32 diffuse[5] = {1, 1, 1, 1, 1};
    for (int i = 0; i < 5; i++) {
        EXPECT_FLOAT_EQ(m.ambient[i], ambient[i]);
        EXPECT_FLOAT_EQ(m.diffuse[i], diffuse[i]);
        EXPECT_FLOAT_EQ(m.specular[i], ambient[i]);
        EXPECT_FLOAT_EQ(m.emission[i], ambient[i]);
    }
    EXPECT_FLOAT_EQ(m.shininess, 1);
    EXPECT_FLOAT_EQ(m.reflection, 0);
    EXPECT_FLOAT_EQ(m.ambient_occlusion, 0);
    row(m, "Shininess")->set_value_num_from_double(3);
    EXPECT_FLOAT_EQ(m.shininess, 1);

    c_materials bank;
    // Both ends outside the bank, -1 and BANK_NB, give null rather than a neighbouring material.
    // -1 matters in practice, as it is the "CURRENT" value of the material rows.
    EXPECT_EQ(bank.get_material(-1), nullptr);
    EXPECT_EQ(bank.get_material(c_materials::BANK_NB), nullptr);
    c_material* seven = bank.get_material(7);
    ASSERT_NE(seven, nullptr);
    // The second request returns the same object, so a pointer from get_material can be used to
    // change the material in the bank.
    EXPECT_EQ(bank.get_material(7), seven);
    seven->reflection = 0.5f;
    // The materials' own files are named relative to the show's folder.
    const files_test::cwd_keep cwd;
    // The show's folder is pushed before the save and popped after the load, as both look up the
    // material files relative to it. Popping earlier would make the load search somewhere else.
    ASSERT_EQ(c_dir::push_def(dir.string().c_str()), 0);
    (void)saved(bank, "bank");
    // The file is named by the bank index in three digits, inside a "material" folder under the
    // show's folder and not next to the bank's own file.
    EXPECT_TRUE(std::filesystem::exists(dir / "material" / "mat_007.mat"));
    c_materials other;
    ASSERT_EQ(c_obj_ui::load_from_file(&other, (dir / "bank").string().c_str()), 0);
    c_dir::pop_def();
    // find_material looks without creating, so it can tell what the load brought: material 7 was
    // saved and is there, material 6 was never asked for and is null.
    ASSERT_NE(other.find_material(7), nullptr);
    EXPECT_FLOAT_EQ(other.find_material(7)->reflection, 0.5f);
    EXPECT_EQ(other.find_material(6), nullptr);
}

TEST_F(RenderStateTables, MappingNamesAliasesAndFile)
{
    c_map map;
    // The start values read as option names. Together with the numbers in the table they fix both
    // ends of each list entry, for example 6 as "SRC_ALPHA".
    EXPECT_EQ(text_of(map, "tex_use"), "NO");
    EXPECT_TRUE(map.tex_implicit);
    EXPECT_EQ(text_of(map, "tex_mode"), "OBJECT");
    EXPECT_EQ(text_of(map, "tex_axe"), "Y");
    for (const char* name : {"tex_wrap_u", "tex_wrap_v", "tex_wrap_w"})
        EXPECT_EQ(text_of(map, name), "CLAMP_TO_EDGE");
    EXPECT_EQ(text_of(map, "tex_2d_minification"), "NEAREST");
    EXPECT_EQ(text_of(map, "tex_2d_magnification"), "NEAREST");
    EXPECT_FLOAT_EQ(map.lod_max, 16);
    EXPECT_EQ(text_of(map, "tex_env_mode"), "MODULATE");
    EXPECT_TRUE(map.blend);
    EXPECT_EQ(text_of(map, "blend_equation"), "ADD");
    EXPECT_EQ(text_of(map, "blend_src"), "SRC_ALPHA");
    EXPECT_EQ(text_of(map, "blend_dst"), "ONE_MINUS_SRC_ALPHA");
    EXPECT_EQ(text_of(map, "alpha_test"), "ALWAYS");

    // `text` is what is set, `value` the index it must give, and `written` the name the row shows
    // afterwards. Several spellings lead to one index, and a single one comes back out.
    struct name_case {
        const char* row;
        const char* text;
        INT32 value;
        const char* written;
    };
    // The accepted aliases put GL_ in front of the short name, GL_FUNC_ for the basic equations,
    // and for the advanced ones GL_ in front and _KHR behind. "GL_MULTIPLY_KHR" and "MULTIPLY"
    // both give 5 and both show as "MULTIPLY".
    const name_case names[] = {
        {"blend_equation", "GL_FUNC_ADD", 2, "ADD"},
        {"blend_equation", "MULTIPLY", 5, "MULTIPLY"},
        {"blend_equation", "GL_FUNC_REVERSE_SUBTRACT", 4, "REVERSE_SUBTRACT"},
        {"blend_equation", "HSL_LUMINOSITY", 19, "HSL_LUMINOSITY"},
        {"blend_equation", "GL_MULTIPLY_KHR", 5, "MULTIPLY"},
        {"blend_equation", "GL_SCREEN_KHR", 6, "SCREEN"},
        {"blend_alpha_equation", "GL_HSL_LUMINOSITY_KHR", 19, "HSL_LUMINOSITY"},
        {"blend_src", "GL_SRC_ALPHA", 6, "SRC_ALPHA"},
        {"blend_alpha_dst", "GL_ONE_MINUS_SRC1_ALPHA", 18, "ONE_MINUS_SRC1_ALPHA"},
        {"tex_wrap_v", "GL_MIRROR_CLAMP_TO_EDGE", 4, "MIRROR_CLAMP_TO_EDGE"},
        {"tex_env_mode", "GL_DECAL", 4, "DECAL"},
    };
    for (const name_case& c : names) {
        SCOPED_TRACE(c.text);
        row(map, c.row)->set_value_from_str(c.text);
        EXPECT_EQ(row(map, c.row)->get_value_as_int32(), c.value);
        EXPECT_EQ(text_of(map, c.row), c.written);
    }
    row(map, "blend_equation")->set_value_from_str("GL_FUNC_ADD");
    row(map, "blend_src")->set_value_from_str("GL_SRC_ALPHA");
    row(map, "uv_src_bdd_dataset_id")->set_value_num_from_double(0);
    // 0 is below the row's minimum, so 1 is stored.
    EXPECT_EQ(map.uv_src_bdd_dataset_id, 1);
    row(map, "tex_u")->set_value_num_from_double(3);
    // The GL spelling goes in and the short one must be in the file. The last check looks for
    // "...", which ends the group titles, so one search covers all of them.
    row(map, "blend_src")->set_value_from_str("GL_ONE");
    const std::string file = saved(map, "node");
    EXPECT_NE(file.find("tex_u"), std::string::npos);
    EXPECT_NE(file.find("ONE"), std::string::npos);
    EXPECT_EQ(file.find("GL_ONE"), std::string::npos);
    EXPECT_EQ(file.find("..."), std::string::npos) << file;
}

// The advanced blend equations under their GL names: a file written by
// hand with them reads, and the node writes them back under their short
// names, which read again.
TEST_F(RenderStateTables, MappingNodeReadsAdvancedEquationsUnderTheirGlNames)
{
    // The fifteen advanced equations take the indices 5 to 19 without a gap, after the basic ones.
    // A new equation has to go at the end to keep these numbers.
    struct equation_case {
        const char* gl_name;
        INT32 value;
        const char* short_name;
    } cases[] = {
        {"GL_MULTIPLY_KHR", 5, "MULTIPLY"},         {"GL_SCREEN_KHR", 6, "SCREEN"},
        {"GL_OVERLAY_KHR", 7, "OVERLAY"},           {"GL_DARKEN_KHR", 8, "DARKEN"},
        {"GL_LIGHTEN_KHR", 9, "LIGHTEN"},           {"GL_COLORDODGE_KHR", 10, "COLORDODGE"},
        {"GL_COLORBURN_KHR", 11, "COLORBURN"},      {"GL_HARDLIGHT_KHR", 12, "HARDLIGHT"},
        {"GL_SOFTLIGHT_KHR", 13, "SOFTLIGHT"},      {"GL_DIFFERENCE_KHR", 14, "DIFFERENCE"},
        {"GL_EXCLUSION_KHR", 15, "EXCLUSION"},      {"GL_HSL_HUE_KHR", 16, "HSL_HUE"},
        {"GL_HSL_SATURATION_KHR", 17, "HSL_SATURATION"}, {"GL_HSL_COLOR_KHR", 18, "HSL_COLOR"},
        {"GL_HSL_LUMINOSITY_KHR", 19, "HSL_LUMINOSITY"},
    };
    for (const equation_case& c : cases) {
        SCOPED_TRACE(c.gl_name);
        {
            // The inner block ends the stream's life before the load. Without it part of the text
            // could still be in the stream's buffer and the load would read a short file.
            std::ofstream out(dir / "by_hand.map");
            // The smallest file that loads: the class name with a version, then the rows between
            // braces. The equation is given for both colour and alpha, so that both rows are
            // checked to accept the long names.
            out << "mapping ( Version 0 )\n\t{\n\tblend_equation = \"" << c.gl_name
                << "\" ;\n\tblend_alpha_equation = \"" << c.gl_name << "\" ;\n\t}\n";
        }
        c_map read;
        ASSERT_EQ(c_obj_ui::load_from_file(&read, (dir / "by_hand").string().c_str()), 0);
        EXPECT_EQ(read.blend_equation, c.value);
        EXPECT_EQ(read.blend_alpha_equation, c.value);
        const std::string file = saved(read, "written");
        // Searched with its quotes, so the whole name must match and not a piece of a longer one.
        // The GL name must be gone altogether.
        EXPECT_NE(file.find(std::string("\"") + c.short_name + "\""), std::string::npos) << file;
        EXPECT_EQ(file.find(c.gl_name), std::string::npos) << file;
        c_map again;
        // The second read closes the circle: what the node writes itself gives the same two
        // indices again.
        ASSERT_EQ(c_obj_ui::load_from_file(&again, (dir / "written").string().c_str()), 0);
        EXPECT_EQ(again.blend_equation, c.value);
        EXPECT_EQ(again.blend_alpha_equation, c.value);
    }
}

TEST_F(RenderStateTables, MappingNodePlugsIntoTexturingAndFillsItsSettings)
{
    // The unit gets its mapping through hooks, so the plugging has to come before the unit is
    // built. The cast below then shows that the plugged class is really c_map.
    render_classes_plug();
    c_texture_unit unit;
    c_map* map = dynamic_cast<c_map*>(unit.map.get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(unit.map_mode(), 0);
    // The mode is the dimension the mapping's update computed.
    const bool saved_allow = GOL::texture_allow, saved_feedback = GOL::feedback_allow;
    const INT32 saved_passes = feedback_pass_count;
    GOL::texture_allow = true;
    GOL::feedback_allow = true;
    feedback_pass_count = 0;  // a grab in this pass
    map->tex_use = 3;
    // The mode is 0 until an update has run, and 3 once tex_use is 3 and textures are allowed;
    // setting the field alone does not change it.
    map->update();
    EXPECT_EQ(unit.map_mode(), 3);
    // The feedback texture asked for: 2 from the next update on (the
    // update takes the feedback activity the one before found).
    map->texture_feedback = true;
    map->update();
    // Two updates are needed: the first finds that the feedback is active, the second takes that
    // result and makes the mode 2. Checking after one update would still see 3.
    map->update();
    EXPECT_EQ(unit.map_mode(), 2);
    EXPECT_TRUE(texturing_service.map_excluded(map));
    // A new drawing pass clears the used flag and ages the grab: the pass
    // after the grab still uses it, the one after that (another eye or
    // cell, no grab of its own) has the mapping's own dimension.
    struct pass_case {
        INT32 dimension;
    } passes[] = {{2}, {3}, {3}};
    // Traced from a pass count of 0, meaning a grab in this pass. After the first pass start the
    // feedback is still used, so 2. After the second and third it is too old, so the mapping's own
    // 3 returns. The two updates inside are there for the same one-update delay as above, and
    // feedback_used goes back to true in each pass, even where the dimension is 3, because the
    // mapping still asks for it.
    for (const pass_case& p : passes) {
        draw::modules_pass_begin();
        EXPECT_FALSE(feedback_used);
        map->update();
        map->update();
        EXPECT_EQ(unit.map_mode(), p.dimension) << "pass count " << feedback_pass_count;
        EXPECT_TRUE(feedback_used) << "asked for, so used";
    }
    // Not allowed by the preference: never in use, and not marked used.
    feedback_used = false;
    feedback_pass_count = 0;
    GOL::feedback_allow = false;
    map->update();
    map->update();
    EXPECT_EQ(unit.map_mode(), 3);
    EXPECT_FALSE(feedback_used);
    GOL::texture_allow = saved_allow;
    GOL::feedback_allow = saved_feedback;
    feedback_pass_count = saved_passes;
    feedback_used = false;
    o_str caption;
    // tex_use is still 3 and the feedback is off, so the caption has to mention "3D".
    texturing_service.map_caption(map, caption);
    EXPECT_NE(std::string(caption.c_str()).find("3D"), std::string::npos);

    map->tex_flip_uv = true;
    map->tex_coor_centered = true;
    map->tex_ori[0] = 0.5f;
    map->tex_size[0] = 2;
    map->tex_factor = 0.5f;
    // With a size of 2 and a factor of 0.5 the extent along u is 1. Centring puts half of it on
    // each side of -0.5, which gives the -1 and 0 checked below; without centring the range would
    // not be symmetric about that point.
    map->update();
    // The current settings are the ones inside the node, not a copy: the pointers must be equal.
    // They stay usable only as long as the map lives.
    ASSERT_EQ(map_current(), &map->settings);
    EXPECT_EQ(texturing_service.map_current(), map);
    EXPECT_TRUE(map_current()->tex_flip_uv);
    // Centred on offset - origin = -0.5, half the scaled extent each way.
    EXPECT_FLOAT_EQ(map_current()->u_start, -1);
    EXPECT_FLOAT_EQ(map_current()->u_end, 0);
}

TEST_F(RenderStateTables, StencilMasterShipAndStereo)
{
    c_stencil stencil;
    EXPECT_EQ(text_of(stencil, "stencil_test"), "ALWAYS");
    // The options are in the interface's order, not GL's, so the index can't simply be added to
    // GL_NEVER: ALWAYS is 1 here and the last in GL. The full list is checked because a wrong pair
    // would still draw something.
    const std::pair<INT32, UINT32> tests[] = {{0, GL_NEVER},  {1, GL_ALWAYS}, {2, GL_GREATER}, {3, GL_GEQUAL},
                                              {4, GL_EQUAL},  {5, GL_LEQUAL}, {6, GL_LESS},    {7, GL_NOTEQUAL}};
    for (auto [option, gl] : tests)
        EXPECT_EQ(c_stencil::gl_test(option), gl) << option;
    const std::pair<INT32, UINT32> ops[] = {{0, GL_KEEP}, {1, GL_ZERO}, {2, GL_REPLACE},
                                            {3, GL_INCR}, {4, GL_DECR}, {5, GL_INVERT}};
    for (auto [option, gl] : ops)
        EXPECT_EQ(c_stencil::gl_op(option), gl) << option;

    c_master_camera a;
    // Both values are moved away from the start, yaw to 30 and the order to "XZY". Building `b`
    // then has to bring back 0 and "ZYX", and `a` must show that too.
    row(a, "global_yaw")->set_value_num_from_double(30);
    row(a, "global_euler_order")->set_value_from_str("XZY");
    // A second master camera starts the shared values again; both show them.
    c_master_camera b;
    EXPECT_FLOAT_EQ(row(b, "global_yaw")->get_value_as_real(), 0);
    EXPECT_FLOAT_EQ(row(a, "global_yaw")->get_value_as_real(), 0);
    EXPECT_EQ(text_of(b, "global_euler_order"), "ZYX");
    row(b, "global_scale_y")->set_value_num_from_double(2);
    EXPECT_FLOAT_EQ(row(a, "global_scale_y")->get_value_as_real(), 2);
    // The shared values are put back to those of a new set, since the 2 in global_scale_y would
    // otherwise stay for later tests.
    c_master_camera::global = {};

    c_ship ship;
    EXPECT_EQ(ship._active, 0);
    EXPECT_EQ(text_of(ship, "navigation"), "None");
    // Checks the last of the on/off motions and one from the middle of the analog ones; a shift by
    // one in either array would show.
    row(ship, "bool_translation_backward")->set_value_num_from_bool(true);
    EXPECT_TRUE(ship.bool_motion[11]);
    row(ship, "analog_roll_left")->set_value_num_from_double(0.5);
    EXPECT_FLOAT_EQ(ship.analog_motion[5], 0.5f);

    c_stereo stereo;
    EXPECT_FLOAT_EQ(stereo.eye_interval, 0.05f);
    // Asking alone is not enough: used becomes true only when the quad buffer is both asked for
    // and there. `have` is static, as it describes the display and not one node, so it is set by
    // hand here and cleared again.
    stereo.quad_buffer_asked = true;
    c_stereo::quad_buffer_have = false;
    stereo.update();
    EXPECT_FALSE(stereo.quad_buffer_used);
    c_stereo::quad_buffer_have = true;
    stereo.update();
    EXPECT_TRUE(stereo.quad_buffer_used);
    c_stereo::quad_buffer_have = false;
    EXPECT_NE(c_obj_ui::set_param_value(&stereo, "field_first", "1", false), QVK_OK);
}

namespace {

// A 3-channel image whose pixel (x, y) holds (tag, x, y) in its first bytes.
c_img_2d* tagged_image(INT32 w, INT32 h, UINT8 tag, INT32 channels = 3)
{
    c_img_2d* img = new c_img_2d();
    EXPECT_EQ(img->set_format_and_alloc(w, h, channels == 4 ? qvk::RGBA_INT8 : qvk::RGB_INT8, "test"), 0);
    for (INT32 y = 0; y < h; y++)
        for (INT32 x = 0; x < w; x++) {
            UINT8* p = img->data + static_cast<size_t>(y) * img->stride + static_cast<size_t>(x) * channels;
            p[0] = tag;
            p[1] = static_cast<UINT8>(x);
            p[2] = static_cast<UINT8>(y);
        }
    return img;
}

}  // namespace

TEST_F(RenderStateTables, InterlacerBuildsItsImage)
{
    c_lenti lenti;
    EXPECT_EQ(lenti.image_start, 1);
    EXPECT_EQ(lenti.image_nb, 4);
    EXPECT_FALSE(lenti.lens_vertical);
    EXPECT_EQ(lenti.pixel_by_image_by_lens, 2);

    std::vector<c_img_2d*> sources;
    const std::vector<std::string> names = {"a.png", "b.png", "c.png", "d.png"};
    for (UINT8 t = 0; t < 4; t++)
        sources.push_back(tagged_image(600, 400, t, t == 2 ? 4 : 3));
    lenti.lens_vertical = true;
    lenti.image_increasing = true;
    c_img_2d out;
    ASSERT_EQ(lenti.interlace(sources, names, out), 0);
    // Four images of 600 columns side by side give 2400; the height stays that of one image.
    EXPECT_EQ(out.width, 2400);
    EXPECT_EQ(out.height, 400);
    // Lens 1 spans output columns 8 .. 15: two columns of each image in turn.
    auto at = [&](INT32 x, INT32 y) { return out.data + static_cast<size_t>(y) * out.stride + x * 3; };
    // Each lens takes 4 images x 2 pixels = 8 columns. For c = 5 the output column is 13: image 5
    // / 2 = 2, and source column 2 + 5 % 2 = 3. Lens 1 thus shows columns 2 and 3 of each source,
    // after lens 0 took columns 0 and 1.
    for (INT32 c = 0; c < 8; c++) {
        const UINT8* p = at(8 + c, 5);
        EXPECT_EQ(p[0], c / 2) << c;
        EXPECT_EQ(p[1], 2 + c % 2) << c;
        EXPECT_EQ(p[2], 5);
    }
    // Decreasing order under vertical lenses.
    lenti.image_increasing = false;
    ASSERT_EQ(lenti.interlace(sources, names, out), 0);
    EXPECT_EQ(at(0, 0)[0], 3);

    // Horizontal lenses: rows, and "increasing" takes the last image first.
    lenti.lens_vertical = false;
    lenti.image_increasing = true;
    ASSERT_EQ(lenti.interlace(sources, names, out), 0);
    EXPECT_EQ(out.width, 600);
    EXPECT_EQ(out.height, 1600);
    // The strips are now rows: output rows 0 and 1 come from image 3, rows 2 and 3 from image 2.
    // Row 9 is lens 1, second row of its first strip, so it shows source row 2 + 1 = 3.
    EXPECT_EQ(at(0, 0)[0], 3);
    EXPECT_EQ(at(0, 2)[0], 2);
    EXPECT_EQ(at(7, 9)[2], 3);

    // A first image of a width that is not a multiple, then a second of another size.
    lenti.lens_vertical = true;
    delete sources[0];
    // 601 is not a multiple of the two pixels each image gives to a lens, so the last lens would
    // be left with half a strip. The build refuses with -1 and names the file in its message,
    // which is what `names` is passed for.
    sources[0] = tagged_image(601, 400, 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lenti.interlace(sources, names, out), -1);
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("image a.png should have a width multiple of 2"), std::string::npos) << log;
    delete sources[0];
    sources[0] = tagged_image(600, 400, 0);
    delete sources[1];
    // The first image is whole again, so the next complaint must be about the second. Its height
    // of 398 would be fine in itself; it is refused for differing from the first image, whose size
    // the others have to share.
    sources[1] = tagged_image(600, 398, 1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lenti.interlace(sources, names, out), -1);
    log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("image b.png should have 600x400 size"), std::string::npos) << log;
    for (c_img_2d* s : sources)
        delete s;
}

TEST_F(RenderStateTables, StencilNodeSetsTheGlStencilState)
{
    gl_test_context ctx;
    // Reading state back needs a real GL context. On a machine without one the test is skipped and
    // not failed.
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // The cache holds what the program believes the GL state to be. It is set to off here to match
    // the fresh context.
    GOL::state_cache.stencil_test = false;
    c_stencil node;
    node.stencil = true;
    // The options are chosen so that each ends in a different constant: 3 is GEQUAL, 5 is INVERT,
    // 2 is REPLACE. A function and an operation put in the wrong place would then show.
    node.stencil_test = 3;
    node.stencil_reference = 2;
    node.stencil_op_fail = 5;
    node.stencil_op_depth_pass = 2;
    node.update();
    // The node updated last is the current one.
    EXPECT_EQ(c_stencil::cur, &node);
    GLint func = 0, fail = 0, pass = 0, ref = 0;
    qgl::glGetIntegerv(GL_STENCIL_FUNC, &func);
    qgl::glGetIntegerv(GL_STENCIL_FAIL, &fail);
    qgl::glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &pass);
    qgl::glGetIntegerv(GL_STENCIL_REF, &ref);
    EXPECT_EQ(func, GL_GEQUAL);
    EXPECT_EQ(fail, GL_INVERT);
    EXPECT_EQ(pass, GL_REPLACE);
    EXPECT_EQ(ref, 2);
    // The cache and GL itself are both asked, before and after switching off. If only one of them
    // followed, later code that trusts the cache would leave out a needed call.
    EXPECT_TRUE(GOL::state_cache.stencil_test);
    EXPECT_TRUE(qgl::glIsEnabled(GL_STENCIL_TEST));
    node.stencil = false;
    node.update();
    EXPECT_FALSE(GOL::state_cache.stencil_test);
    EXPECT_FALSE(qgl::glIsEnabled(GL_STENCIL_TEST));

    // Not allowed: the function is set, the test stays off.
    GOL::stencil_allow = false;
    // The node asks for the stencil but the process-wide permission is off. The function has to
    // change to LESS, option 6, while the test stays disabled, so the permission affects the
    // enabling alone.
    node.stencil = true;
    node.stencil_test = 6;
    node.update();
    qgl::glGetIntegerv(GL_STENCIL_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
    EXPECT_FALSE(qgl::glIsEnabled(GL_STENCIL_TEST));
    GOL::stencil_allow = true;
}

namespace {

// A 2D bank of its own for the interlacer.
class test_bank : public c_bind_img<c_img_2d> {
public:
    test_bank() : c_bind_img<c_img_2d>(1, 8) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};
// The bank hook is a plain function without captures, so it finds the test's local bank through
// this pointer.
test_bank* the_bank = nullptr;

}  // namespace

TEST_F(RenderStateTables, LenticularSaveBuildsFromTheBankAndWritesTheFile)
{
    render_classes_plug();
    // The save is looked up by its data type number after the plugging, which is what registers
    // it.
    data_save_fn save = data_type_get_save(28);
    ASSERT_NE(save, nullptr);
    c_lenti lenti;
    // Without a bank, nothing is built.
    c_lenti::bank = nullptr;
    c_img_2d out;
    EXPECT_EQ(lenti.build(out), -1);

    test_bank bank;
    the_bank = &bank;
    c_lenti::bank = [] { return static_cast<c_bind_img<c_img_2d>*>(the_bank); };
    // The numbers 1 to 4 are the ones the interlacer asks for at its start values, image_start 1
    // and image_nb 4. Each image carries its number as its tag.
    for (INT32 i = 1; i <= 4; i++)
        bank.set_img(i, tagged_image(8, 4, static_cast<UINT8>(i)));
    ASSERT_EQ(lenti.build(out), 0);
    EXPECT_EQ(out.width, 8);
    // Horizontal lenses stack the strips: 4 images x 4 rows = 16, with the width unchanged at 8.
    EXPECT_EQ(out.height, 16);
    // Horizontal lenses, decreasing: the first rows come from image 1.
    EXPECT_EQ(out.data[0], 1);

    // The save uses the process-wide interlacer.
    const std::string file = (dir / "sheet.tga").string();
    // The save function is given no interlacer, so it takes the one in c_lenti::instance, which
    // must be set before the call.
    c_lenti::instance = &lenti;
    save(28, o_str(file.c_str()), nullptr, nullptr);
    bool written = false;
    // The files in the folder are searched by the name without its extension, so the test does not
    // depend on the extension the save ends up with.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        written = written || entry.path().stem() == "sheet";
    EXPECT_TRUE(written);
    // These three lead to locals of this test and are cleared before those are destroyed.
    c_lenti::instance = nullptr;
    c_lenti::bank = nullptr;
    the_bank = nullptr;
}
