#pragma once
// The GL layer's process-wide settings: one variable per row of the GL
// preferences (c_gol_ui) and the GL rows of the starting preferences. The
// user's switches are read by the GL layer, the renderer and the drawing
// modules on every use; the read-outs (capabilities, limits, counters) are
// written by the GL layer once a context exists. Each variable starts at the
// value that its preference row gives it, so the layer behaves the same
// before the preference objects exist. View thread only.
#include "base/o_str.h"
#include "base/types.h"

namespace GOL {

// The fixed-function texture units and the samplers that the layer handles.
constexpr INT32 TEXTURE_UNIT_NB_MAX_GOL = 4;
constexpr INT32 TEXTURE_SAMPLER_NB_MAX_GOL = 16;

// --- context identity (written when the layer starts on a context)
extern o_str opengl_vendor;
extern bool opengl_is_nvidia;
extern bool opengl_is_amd;
extern bool opengl_is_intel;
extern o_str opengl_renderer;
extern o_str opengl_version;
extern INT32 opengl_version_major;
extern INT32 opengl_version_minor;
extern o_str opengl_shading;
extern o_str opengl_profile;
extern bool opengl_forward_compatible;
extern bool opengl_debug;
extern bool opengl_robust_access;
extern bool opengl_no_error;
extern INT32 opengl_light_nb;
extern INT32 opengl_subpixel;

// --- flush, finish, swap and vertical sync
extern bool flush_allow;
extern bool finish_allow;
extern bool finish_force;
extern bool vsync_can;
extern bool vsync_update;
extern bool vsync_asked;
extern INT32 vsync_state;
extern bool swap_buffer;
extern bool no_erase_force_no_swap;

// --- extensions
extern bool blend_equation_advanced_can;
extern bool blend_equation_advanced_coherent_can;

// --- error checking
extern bool error_check;
extern bool error_check_by_frame;
extern bool error_check_by_layer;
extern bool error_check_by_call;

// --- debug output and its filters; the _nb counters count the messages
extern bool debug_callback;
extern INT32 debug_callback_nb;
extern bool debug_severity_low_show;
extern INT32 debug_severity_low_nb;
extern bool debug_severity_medium_show;
extern INT32 debug_severity_medium_nb;
extern bool debug_severity_high_show;
extern INT32 debug_severity_high_nb;
extern bool debug_severity_notification_show;
extern INT32 debug_severity_notification_nb;
extern bool debug_error;
extern bool debug_deprecated;
extern bool debug_undefined;
extern bool debug_portability;
extern bool debug_performance;
extern bool debug_performance_pbo_nvidia;
extern bool debug_performance_shader_recompiled_by_state_nvidia;
extern bool debug_performance_buffer_usage;
extern bool debug_other;
extern bool debug_other_uniform_array_ignored_nvidia;
extern bool debug_other_buffer_nvidia;
extern bool debug_other_buffer_detailed_nvidia;
extern bool debug_other_framebuffer_detailed_nvidia;
extern bool debug_other_texture_base_level_undefined;
extern bool debug_other_buffer_usage;

// --- global enables
extern bool dither_use;
extern bool alpha_test_allow;
extern bool depth_allow;
extern bool fog_allow;
extern bool light_allow;
extern bool stencil_allow;
extern bool multisampling_can;
extern bool multisampling_allow;
extern bool clipping_allow;
extern bool logic_op_allow;
extern bool bounding_box_on_current;
// 0 "OFF", 1 "radius by layer", 2 "radius by object", 3 "bbox by layer",
// 4 "bbox by object".
extern UINT32 bounding_box_force;
extern bool line_force;
extern bool polygon_smooth_allow;
extern bool list_in_layer_allow;
extern bool list_in_layer_force;
extern bool list_in_multiple_allow;
extern bool feedback_allow;

// --- points and lines
extern bool point_smooth_allow;
extern FLOAT32 point_size_min;
extern FLOAT32 point_size_max;
extern FLOAT32 point_size_step;
extern bool line_smooth_allow;
extern FLOAT32 line_smooth_size_min;
extern FLOAT32 line_smooth_size_max;
extern FLOAT32 line_smooth_size_step;
extern FLOAT32 line_aliased_size_min;
extern FLOAT32 line_aliased_size_max;

// --- vertex paths
extern bool vertex_call_avoid;
extern bool test_using_array_element;
extern bool polygon_use;
extern bool VBO_allow;
extern bool VAO_can;
extern bool VAO_allow;
extern bool VAO_do;
extern bool VAO_element_bind_include;

// --- buffer and state-access styles
extern bool named_buffer_can;
extern bool named_buffer_asked;
extern bool named_buffer_use;
extern bool direct_state_access_can;
extern bool direct_state_access_asked;
extern bool direct_state_access_use;

// --- frame buffers; fbo_can is also shown as texture_mipmap_generate_can
extern INT32 viewport_max_x;
extern INT32 viewport_max_y;
extern INT32 fbo_color_attachment_nb_max;
extern bool fbo_can;
extern bool fbo_allow;
extern bool fbo_verbose;

// --- textures
extern INT32 texture_size_max;
extern bool texture_verbose;
extern INT32 texture_unit_nb_max_possible;
extern INT32 texture_unit_nb_used;
extern INT32 texture_sampler_nb_max_possible;
extern INT32 texture_sampler_nb_max;
extern bool texture_unit_verbose;
extern bool texture_unit_dim_set;
extern bool texture_allow;
extern bool texture_npot_allow;
extern bool texture_mono_is_alpha;
extern bool texture_filtering_can;
extern bool texture_filtering_anisotropic;
extern FLOAT32 texture_filtering_anisotropic_value;
extern FLOAT32 texture_filtering_anisotropic_max;
extern bool texture_force_reload;
extern bool texture_lod;
extern bool texture_compression;
extern bool texture_compression_can;
extern bool texture_compression_verbose;
// 0 "Default", 1 "int8", 2 "int16", 3 "fp16", 4 "fp32".
extern UINT32 texture_default_format;
extern bool texture_float_can;
extern bool texture_mipmap_generate_allow;
extern bool texture_sub_image_do_mipmap;
extern bool copy_image_sub_can;
extern bool copy_image_sub_allow;

// Filters per dimension: an index into the six GL filter names
// (NEAREST, LINEAR, then the four mipmap forms); magnification 0 or 1.
extern bool texture_1d_mipmap_generate;
extern UINT32 texture_1d_minification;
extern UINT32 texture_1d_magnification;
extern bool texture_1d_force_nearest;
extern bool texture_1d_force_linear;
extern bool texture_2d_mipmap_generate;
extern bool texture_2d_mipmap_generate_compressed;
extern UINT32 texture_2d_minification;
extern UINT32 texture_2d_magnification;
extern bool texture_2d_force_nearest;
extern bool texture_2d_force_linear;
extern bool texture_3d_mipmap_generate;
extern UINT32 texture_3d_minification;
extern UINT32 texture_3d_magnification;
extern bool texture_3d_force_nearest;
extern bool texture_3d_force_linear;

// --- memory figures and GL object counts
extern double memory_used_texture_MiB;
extern double memory_used_pbo_MiB;
extern double memory_used_fbo_MiB;
extern bool opengl_memory_allow;
extern FLOAT32 opengl_memory_total_MiB;
extern FLOAT32 opengl_memory_free_MiB;
extern FLOAT32 opengl_memory_free_largest_MiB;
extern FLOAT32 opengl_memory_auxiliary_free_MiB;
extern FLOAT32 opengl_memory_auxiliary_free_largest_MiB;
extern INT32 buffer_nb_current;
extern INT32 buffer_nb_generated;
extern INT32 gl_item_nb_current;
extern INT32 gl_item_nb_generated;
extern INT32 gl_ubo_nb_current;
extern INT32 gl_ubo_nb_generated;
extern INT32 gl_ssbo_nb_current;
extern INT32 gl_ssbo_nb_generated;
extern INT32 gl_vao_nb_current;
extern INT32 gl_vao_nb_generated;
extern INT32 gl_ibo_nb_current;
extern INT32 gl_ibo_nb_generated;

// --- capability and use flags without a preference row. The _can flags are
// set once by the capability checks of the layer's start, the _use flags
// only by GOL::update_caps (a _use flag is the _can flag AND the user's
// switch); code tests the _use flag.
extern bool b_swizzle_can;
extern bool b_npot_can;
extern bool b_rectangle_can;
extern bool b_point_sprite_can;
extern bool b_pbo_can;            // pixel buffer objects (the pixel-buffer pool)
extern bool b_memory_info_can;    // GPU memory queries
extern INT32 memory_info_kind;    // 1 GL_ATI_meminfo, 2 GL_NVX_gpu_memory_info
extern bool b_anisotropic_use;
extern bool b_multisampling_use;
extern bool b_copy_image_sub_use;
extern bool b_fbo_use;
extern bool b_mipmap_generate_use;
extern bool b_error_check_call;
extern bool b_error_check_layer;
extern bool b_error_check_frame;

// --- shader flags, shown by the shader master's rows can, allow, use,
// geometry_*, compute_*, include_* (include_use shows b_shaders_include_use).
// The _can flags are set by the shader checks of the layer's start.
extern bool shader_can;
extern bool shader_allow;
extern bool shader_use;
extern bool geometry_can;
extern bool geometry_allow;
extern bool geometry_use;
extern bool compute_can;
extern bool compute_allow;
extern bool compute_use;
extern bool include_can;
extern bool include_allow;
extern bool b_shaders_include_use;

// --- asked at start (starting preferences)
// OpenCL use by the image and particle modules and the environment load.
extern bool opencl_allow;
extern bool opencl_context_by_program;
extern bool opencl_image_format_verbose;

// Bit counts of the pixel format that the context got, written after the
// context is made.
extern INT32 bit_nb_red;
extern INT32 bit_nb_green;
extern INT32 bit_nb_blue;
extern INT32 bit_nb_alpha;
extern INT32 bit_nb_depth;
extern INT32 bit_nb_index;
extern INT32 bit_nb_stencil;
extern INT32 bit_nb_accumulation_red;
extern INT32 bit_nb_accumulation_green;
extern INT32 bit_nb_accumulation_blue;
extern INT32 bit_nb_accumulation_alpha;

}  // namespace GOL
