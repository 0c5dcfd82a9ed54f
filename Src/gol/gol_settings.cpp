// The GL layer's settings, each at the start value of its preference row.
#include "gol/gol_settings.h"

namespace GOL {

// Defines the storage and start values of the variables that gol_settings.h declares. Capability
// flags, limits and counters start at false or 0, which reads as "nothing known yet" until a
// context has been examined, while the user's switches start at their preference defaults. A
// feature is in use only once its flags are combined, so a switch that starts true turns nothing
// on by itself. The numbers and flags have constant initialisers, so they hold these values before
// any start-up code runs.
o_str opengl_vendor;
bool opengl_is_nvidia = false;
bool opengl_is_amd = false;
bool opengl_is_intel = false;
o_str opengl_renderer;
o_str opengl_version;
// With 0.0 as the start value, a test for at least 3.3 fails until a context has been read.
INT32 opengl_version_major = 0;
INT32 opengl_version_minor = 0;
o_str opengl_shading;
o_str opengl_profile;
bool opengl_forward_compatible = false;
bool opengl_debug = false;
bool opengl_robust_access = false;
bool opengl_no_error = false;
INT32 opengl_light_nb = 0;
INT32 opengl_subpixel = 0;

bool flush_allow = true;
bool finish_allow = true;
bool finish_force = true;
bool vsync_can = false;
bool vsync_update = true;
// The wish is kept apart from vsync_can and vsync_state, so it can be true while the driver offers
// no swap control.
bool vsync_asked = true;
INT32 vsync_state = 0;
bool swap_buffer = true;
bool no_erase_force_no_swap = true;

bool blend_equation_advanced_can = false;
bool blend_equation_advanced_coherent_can = false;

bool error_check = false;
bool error_check_by_frame = false;
bool error_check_by_layer = false;
bool error_check_by_call = false;

bool debug_callback = false;
INT32 debug_callback_nb = 0;
bool debug_severity_low_show = true;
INT32 debug_severity_low_nb = 0;
bool debug_severity_medium_show = true;
INT32 debug_severity_medium_nb = 0;
bool debug_severity_high_show = true;
INT32 debug_severity_high_nb = 0;
// The only one of the four severities that starts hidden.
bool debug_severity_notification_show = false;
INT32 debug_severity_notification_nb = 0;
bool debug_error = true;
// The only message type that starts off; the other type switches are on.
bool debug_deprecated = false;
bool debug_undefined = true;
bool debug_portability = true;
bool debug_performance = true;
// This and the next two narrow the performance type: they start off although debug_performance is
// on. The detailed switches below debug_other follow the same pattern.
bool debug_performance_pbo_nvidia = false;
bool debug_performance_shader_recompiled_by_state_nvidia = false;
bool debug_performance_buffer_usage = false;
bool debug_other = true;
bool debug_other_uniform_array_ignored_nvidia = false;
bool debug_other_buffer_nvidia = false;
bool debug_other_buffer_detailed_nvidia = false;
bool debug_other_framebuffer_detailed_nvidia = false;
bool debug_other_texture_base_level_undefined = false;
bool debug_other_buffer_usage = false;

bool dither_use = true;
bool alpha_test_allow = true;
bool depth_allow = true;
bool fog_allow = true;
bool light_allow = true;
bool stencil_allow = true;
bool multisampling_can = false;
bool multisampling_allow = true;
bool clipping_allow = true;
bool logic_op_allow = true;
bool bounding_box_on_current = true;
// 0 is "OFF", so no bounding volume is forced at start.
UINT32 bounding_box_force = 0;
bool line_force = false;
bool polygon_smooth_allow = false;
bool list_in_layer_allow = false;
bool list_in_layer_force = false;
bool list_in_multiple_allow = false;
bool feedback_allow = true;

bool point_smooth_allow = false;
// Limits of the context; minimum and maximum are both 0 until they are read, so they give no
// usable range before that.
FLOAT32 point_size_min = 0;
FLOAT32 point_size_max = 0;
FLOAT32 point_size_step = 0;
bool line_smooth_allow = false;
FLOAT32 line_smooth_size_min = 0;
FLOAT32 line_smooth_size_max = 0;
FLOAT32 line_smooth_size_step = 0;
FLOAT32 line_aliased_size_min = 0;
FLOAT32 line_aliased_size_max = 0;

bool vertex_call_avoid = true;
bool test_using_array_element = false;
bool polygon_use = true;
bool VBO_allow = true;
bool VAO_can = false;
bool VAO_allow = true;
bool VAO_do = false;
bool VAO_element_bind_include = false;

bool named_buffer_can = false;
bool named_buffer_asked = true;
bool named_buffer_use = false;
bool direct_state_access_can = false;
bool direct_state_access_asked = true;
// fbo::leave tests this flag, not the two above; while it is false, mipmaps and filters are set by
// binding each texture.
bool direct_state_access_use = false;

INT32 viewport_max_x = 0;
INT32 viewport_max_y = 0;
INT32 fbo_color_attachment_nb_max = 0;
// fbo::usable needs this and fbo_allow: at start false AND true gives false, and fbo::leave
// returns without touching any binding.
bool fbo_can = false;
bool fbo_allow = true;
bool fbo_verbose = false;

INT32 texture_size_max = 0;
bool texture_verbose = false;
INT32 texture_unit_nb_max_possible = 0;
INT32 texture_unit_nb_used = 0;
INT32 texture_sampler_nb_max_possible = 0;
INT32 texture_sampler_nb_max = 0;
bool texture_unit_verbose = false;
bool texture_unit_dim_set = true;
bool texture_allow = true;
bool texture_npot_allow = true;
bool texture_mono_is_alpha = true;
bool texture_filtering_can = false;
bool texture_filtering_anisotropic = false;
// A ratio of 1 means no anisotropy in GL, so this is the neutral value, while the maximum below is
// 0 until known.
FLOAT32 texture_filtering_anisotropic_value = 1;
FLOAT32 texture_filtering_anisotropic_max = 0;
bool texture_force_reload = false;
bool texture_lod = true;
bool texture_compression = false;
bool texture_compression_can = false;
bool texture_compression_verbose = false;
UINT32 texture_default_format = 0;
bool texture_float_can = false;
bool texture_mipmap_generate_allow = true;
bool texture_sub_image_do_mipmap = false;
bool copy_image_sub_can = false;
bool copy_image_sub_allow = true;

bool texture_1d_mipmap_generate = true;
// Counted from 0, so 1 is LINEAR in these filter settings. The attachments of a frame-buffer
// module count differently: there 0 is "Def" and a magnification of 1 is "Nearest".
UINT32 texture_1d_minification = 1;
UINT32 texture_1d_magnification = 1;
bool texture_1d_force_nearest = false;
bool texture_1d_force_linear = false;
bool texture_2d_mipmap_generate = true;
// Compressed 2D textures have a switch of their own, which starts off although the general 2D one
// is on.
bool texture_2d_mipmap_generate_compressed = false;
UINT32 texture_2d_minification = 1;
UINT32 texture_2d_magnification = 1;
bool texture_2d_force_nearest = false;
bool texture_2d_force_linear = false;
bool texture_3d_mipmap_generate = true;
UINT32 texture_3d_minification = 1;
UINT32 texture_3d_magnification = 1;
bool texture_3d_force_nearest = false;
bool texture_3d_force_linear = false;

double memory_used_texture_MiB = 0;
double memory_used_pbo_MiB = 0;
// A running sum: c_fbo::release_attachments takes the shares of its render buffers out again, so
// each share added must be removed once.
double memory_used_fbo_MiB = 0;
bool opengl_memory_allow = false;
FLOAT32 opengl_memory_total_MiB = 0;
// 0 until a figure is written, so a 0 here does not by itself mean that the memory is full.
FLOAT32 opengl_memory_free_MiB = 0;
FLOAT32 opengl_memory_free_largest_MiB = 0;
FLOAT32 opengl_memory_auxiliary_free_MiB = 0;
FLOAT32 opengl_memory_auxiliary_free_largest_MiB = 0;
INT32 buffer_nb_current = 0;
INT32 buffer_nb_generated = 0;
INT32 gl_item_nb_current = 0;
INT32 gl_item_nb_generated = 0;
INT32 gl_ubo_nb_current = 0;
INT32 gl_ubo_nb_generated = 0;
INT32 gl_ssbo_nb_current = 0;
INT32 gl_ssbo_nb_generated = 0;
INT32 gl_vao_nb_current = 0;
INT32 gl_vao_nb_generated = 0;
INT32 gl_ibo_nb_current = 0;
INT32 gl_ibo_nb_generated = 0;

bool b_swizzle_can = false;
bool b_npot_can = false;
bool b_rectangle_can = false;
bool b_point_sprite_can = false;
// While false, fbo::leave reads directly even if move_from_gpu_use_pbo and the output's own switch
// are on.
bool b_pbo_can = false;
bool b_memory_info_can = false;
// 0 stands for neither of the two query extensions.
INT32 memory_info_kind = 0;
bool b_anisotropic_use = false;
// Derived by GOL::update_caps, so a change of multisampling_allow shows here only after that has
// run again. With can true and allow false the result is false.
bool b_multisampling_use = false;
bool b_copy_image_sub_use = false;
bool b_fbo_use = false;
bool b_mipmap_generate_use = false;
bool b_error_check_call = false;
bool b_error_check_layer = false;
bool b_error_check_frame = false;

bool shader_can = false;
bool shader_allow = true;
bool shader_use = false;
bool geometry_can = false;
bool geometry_allow = true;
bool geometry_use = false;
bool compute_can = false;
bool compute_allow = true;
bool compute_use = false;
bool include_can = false;
// Starts off, unlike shader_allow, geometry_allow and compute_allow, so b_shaders_include_use
// stays false even where include_can is true.
bool include_allow = false;
bool b_shaders_include_use = false;

// gol_env_plug hands the environment a function that reads this at each call, so a value set after
// the plugging still counts.
bool opencl_allow = false;
bool opencl_context_by_program = false;
bool opencl_image_format_verbose = false;

// What the context got, which can differ from what was asked for; all the counts are 0 before a
// context exists.
INT32 bit_nb_red = 0;
INT32 bit_nb_green = 0;
INT32 bit_nb_blue = 0;
INT32 bit_nb_alpha = 0;
INT32 bit_nb_depth = 0;
INT32 bit_nb_index = 0;
INT32 bit_nb_stencil = 0;
INT32 bit_nb_accumulation_red = 0;
INT32 bit_nb_accumulation_green = 0;
INT32 bit_nb_accumulation_blue = 0;
INT32 bit_nb_accumulation_alpha = 0;

}  // namespace GOL
