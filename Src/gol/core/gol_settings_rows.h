// The GL layer's settings, one line each, in the order of the GL preference
// rows (c_gol_ui), then the settings without a row. No include guard: each user
// defines the four forms below, includes this list, and the list undefines
// them at its end:
//
//   GOL_GROUP_ROW(title, member_count, group_type)      a group title row
//   GOL_SETTING(ctype, name, initial, row_type, def, row_initial, min, max, options)
//                                                      a setting and its row
//   GOL_SHOWN(name, row_type, def, row_initial, min, max, options, storage)
//                                                      a row showing a value kept elsewhere
//   GOL_PLAIN(ctype, name, initial)                     a setting without a row
//
// Users: gol/core/gol_settings.h (declarations), gol/core/gol_settings.cpp (the variables,
// each at its row's start value), files/pref/gol_ui.cpp (the parameter table and
// the values bound to it). The row types, limits and name lists (BOOL, INT_R,
// FP32_SPAN, filter_names, ...) are the parameter table's, in files/pref/gol_ui.cpp.
// A switch starting on or off (its default is the other value), then the
// read-outs, whose row numbers are not used.
#define GOL_ON(name) GOL_SETTING(bool, name, true, BOOL, 0, 1, 0, 1, nullptr)
#define GOL_OFF(name) GOL_SETTING(bool, name, false, BOOL, 1, 0, 0, 1, nullptr)
#define GOL_BOOL_OUT(name) GOL_SETTING(bool, name, false, BOOL_R, 0, 0, 0, 1, nullptr)
#define GOL_INT_OUT(name) GOL_SETTING(INT32, name, 0, INT_R, 0, 0, INT32_LOW, INT32_HIGH, nullptr)
#define GOL_FP32_OUT(name) GOL_SETTING(FLOAT32, name, 0, FP32_R, 0, 0, -FP32_SPAN, FP32_SPAN, nullptr)
#define GOL_DOUBLE_OUT(name) GOL_SETTING(double, name, 0, DOUBLE_R, 0, 0, -FP32_SPAN, FP32_SPAN, nullptr)
#define GOL_STR_OUT(name) GOL_SETTING(o_str, name, , STR_R, 0, 0, 0, 0, nullptr)
#define GOL_MINIFICATION(name) GOL_SETTING(UINT32, name, 1, SYM, 0, 1, 0, 5, filter_names)
#define GOL_MAGNIFICATION(name) GOL_SETTING(UINT32, name, 1, SYM, 0, 1, 0, 1, filter_names)
#define GOL_CHOICE(name, def, max, names) GOL_SETTING(UINT32, name, 0, SYM, def, 0, 0, max, names)
#define GOL_FP32(name, def, initial, min) GOL_SETTING(FLOAT32, name, initial, FP32, def, initial, min, FP32_SPAN, nullptr)
#define GOL_INT_OUT_AT(name, storage) GOL_SHOWN(name, INT_R, 0, 0, INT32_LOW, INT32_HIGH, nullptr, storage)
#define GOL_BOOL_OUT_AT(name, storage) GOL_SHOWN(name, BOOL_R, 0, 0, 0, 1, nullptr, storage)
#define GOL_GROUP(title, count) GOL_GROUP_ROW(title, count, GROUP)
#define GOL_GROUP_OPEN(title, count) GOL_GROUP_ROW(title, count, GROUP_OPEN)
#define GOL_VAR(ctype, name, initial) GOL_PLAIN(ctype, name, initial)

// --- context identity (written when the layer starts on a context)
GOL_GROUP("OpenGL Info...", 16)
GOL_STR_OUT(opengl_vendor)
GOL_BOOL_OUT(opengl_is_nvidia)
GOL_BOOL_OUT(opengl_is_amd)
GOL_BOOL_OUT(opengl_is_intel)
GOL_STR_OUT(opengl_renderer)
GOL_STR_OUT(opengl_version)
GOL_INT_OUT(opengl_version_major)
GOL_INT_OUT(opengl_version_minor)
GOL_STR_OUT(opengl_shading)
GOL_STR_OUT(opengl_profile)
GOL_BOOL_OUT(opengl_forward_compatible)
GOL_BOOL_OUT(opengl_debug)
GOL_BOOL_OUT(opengl_robust_access)
GOL_BOOL_OUT(opengl_no_error)
GOL_INT_OUT(opengl_light_nb)
GOL_INT_OUT(opengl_subpixel)

// --- flush, finish, swap and vertical sync
GOL_GROUP("Flush Finish Sync...", 9)
GOL_ON(flush_allow)
GOL_ON(finish_allow)
GOL_ON(finish_force)
GOL_BOOL_OUT(vsync_can)
GOL_ON(vsync_update)
GOL_ON(vsync_asked)
GOL_INT_OUT(vsync_state)
GOL_ON(swap_buffer)
GOL_ON(no_erase_force_no_swap)

// --- extensions
GOL_GROUP("Extensions...", 2)
GOL_BOOL_OUT(blend_equation_advanced_can)
GOL_BOOL_OUT(blend_equation_advanced_coherent_can)

// --- error checking
GOL_GROUP("Error Check...", 4)
GOL_OFF(error_check)
GOL_OFF(error_check_by_frame)
GOL_OFF(error_check_by_layer)
GOL_OFF(error_check_by_call)

// --- debug output and its filters; the _nb counters count the messages
GOL_GROUP("Debug...", 25)
GOL_OFF(debug_callback)
GOL_INT_OUT(debug_callback_nb)
GOL_ON(debug_severity_low_show)
GOL_INT_OUT(debug_severity_low_nb)
GOL_ON(debug_severity_medium_show)
GOL_INT_OUT(debug_severity_medium_nb)
GOL_ON(debug_severity_high_show)
GOL_INT_OUT(debug_severity_high_nb)
GOL_OFF(debug_severity_notification_show)
GOL_INT_OUT(debug_severity_notification_nb)
GOL_ON(debug_error)
GOL_OFF(debug_deprecated)
GOL_ON(debug_undefined)
GOL_ON(debug_portability)
GOL_ON(debug_performance)
GOL_OFF(debug_performance_pbo_nvidia)
GOL_OFF(debug_performance_shader_recompiled_by_state_nvidia)
GOL_OFF(debug_performance_buffer_usage)
GOL_ON(debug_other)
GOL_OFF(debug_other_uniform_array_ignored_nvidia)
GOL_OFF(debug_other_buffer_nvidia)
GOL_OFF(debug_other_buffer_detailed_nvidia)
GOL_OFF(debug_other_framebuffer_detailed_nvidia)
GOL_OFF(debug_other_texture_base_level_undefined)
GOL_OFF(debug_other_buffer_usage)

// --- global enables
GOL_GROUP("Global Allow...", 18)
GOL_ON(dither_use)
GOL_ON(alpha_test_allow)
GOL_ON(depth_allow)
GOL_ON(fog_allow)
GOL_ON(light_allow)
GOL_ON(stencil_allow)
GOL_BOOL_OUT(multisampling_can)
GOL_ON(multisampling_allow)
GOL_ON(clipping_allow)
GOL_ON(logic_op_allow)
GOL_ON(bounding_box_on_current)
// 0 "OFF", 1 "radius by layer", 2 "radius by object", 3 "bbox by layer",
// 4 "bbox by object".
GOL_CHOICE(bounding_box_force, 1, 4, bounding_box_names)
GOL_OFF(line_force)
GOL_OFF(polygon_smooth_allow)
GOL_OFF(list_in_layer_allow)
GOL_OFF(list_in_layer_force)
GOL_OFF(list_in_multiple_allow)
GOL_ON(feedback_allow)

// --- points and lines
GOL_GROUP("Point...", 4)
GOL_OFF(point_smooth_allow)
GOL_FP32_OUT(point_size_min)
GOL_FP32_OUT(point_size_max)
GOL_FP32_OUT(point_size_step)

GOL_GROUP("Line...", 6)
GOL_OFF(line_smooth_allow)
GOL_FP32_OUT(line_smooth_size_min)
GOL_FP32_OUT(line_smooth_size_max)
GOL_FP32_OUT(line_smooth_size_step)
GOL_FP32_OUT(line_aliased_size_min)
GOL_FP32_OUT(line_aliased_size_max)

// --- vertex paths
GOL_GROUP("Vertex...", 8)
GOL_ON(vertex_call_avoid)
GOL_OFF(test_using_array_element)
GOL_ON(polygon_use)
GOL_ON(VBO_allow)
GOL_BOOL_OUT(VAO_can)
GOL_ON(VAO_allow)
GOL_BOOL_OUT(VAO_do)
GOL_OFF(VAO_element_bind_include)

// --- buffer and state-access styles
GOL_GROUP("Modern...", 6)
GOL_BOOL_OUT(named_buffer_can)
GOL_ON(named_buffer_asked)
GOL_BOOL_OUT(named_buffer_use)
GOL_BOOL_OUT(direct_state_access_can)
GOL_ON(direct_state_access_asked)
GOL_BOOL_OUT(direct_state_access_use)

// --- frame buffers; fbo_can is also shown as texture_mipmap_generate_can
GOL_GROUP("Frame Buffer Object...", 6)
GOL_INT_OUT(viewport_max_x)
GOL_INT_OUT(viewport_max_y)
GOL_INT_OUT(fbo_color_attachment_nb_max)
GOL_BOOL_OUT(fbo_can)
GOL_ON(fbo_allow)
GOL_OFF(fbo_verbose)

// --- textures
GOL_GROUP("Texture...", 48)
GOL_INT_OUT(texture_size_max)
GOL_OFF(texture_verbose)
GOL_INT_OUT(texture_unit_nb_max_possible)
GOL_INT_OUT_AT(texture_unit_nb_max_GOL, texture_unit_nb_max_GOL_shown)
GOL_INT_OUT(texture_unit_nb_used)
GOL_INT_OUT(texture_sampler_nb_max_possible)
GOL_INT_OUT_AT(texture_sampler_nb_max_GOL, texture_sampler_nb_max_GOL_shown)
GOL_INT_OUT(texture_sampler_nb_max)
GOL_OFF(texture_unit_verbose)
GOL_ON(texture_unit_dim_set)
GOL_ON(texture_allow)
GOL_ON(texture_npot_allow)
GOL_ON(texture_mono_is_alpha)
GOL_BOOL_OUT(texture_filtering_can)
GOL_OFF(texture_filtering_anisotropic)
GOL_FP32(texture_filtering_anisotropic_value, 2, 1, 1)
GOL_FP32_OUT(texture_filtering_anisotropic_max)
GOL_OFF(texture_force_reload)
GOL_ON(texture_lod)
GOL_OFF(texture_compression)
GOL_BOOL_OUT(texture_compression_can)
GOL_OFF(texture_compression_verbose)
// 0 "Default", 1 "int8", 2 "int16", 3 "fp16", 4 "fp32".
GOL_CHOICE(texture_default_format, 1, 4, texture_format_names)
GOL_BOOL_OUT(texture_float_can)
GOL_BOOL_OUT_AT(texture_mipmap_generate_can, fbo_can)
GOL_ON(texture_mipmap_generate_allow)
GOL_OFF(texture_sub_image_do_mipmap)
GOL_BOOL_OUT(copy_image_sub_can)
GOL_ON(copy_image_sub_allow)

GOL_GROUP("1D...", 5)
// Filters per dimension: an index into the six GL filter names
// (NEAREST, LINEAR, then the four mipmap forms); magnification 0 or 1.
GOL_ON(texture_1d_mipmap_generate)
GOL_MINIFICATION(texture_1d_minification)
GOL_MAGNIFICATION(texture_1d_magnification)
GOL_OFF(texture_1d_force_nearest)
GOL_OFF(texture_1d_force_linear)

GOL_GROUP_OPEN("2D...", 6)
GOL_ON(texture_2d_mipmap_generate)
GOL_OFF(texture_2d_mipmap_generate_compressed)
GOL_MINIFICATION(texture_2d_minification)
GOL_MAGNIFICATION(texture_2d_magnification)
GOL_OFF(texture_2d_force_nearest)
GOL_OFF(texture_2d_force_linear)

GOL_GROUP("3D...", 5)
GOL_ON(texture_3d_mipmap_generate)
GOL_MINIFICATION(texture_3d_minification)
GOL_MAGNIFICATION(texture_3d_magnification)
GOL_OFF(texture_3d_force_nearest)
GOL_OFF(texture_3d_force_linear)

// --- memory figures and GL object counts
GOL_GROUP("Memory...", 21)
GOL_DOUBLE_OUT(memory_used_texture_MiB)
GOL_DOUBLE_OUT(memory_used_pbo_MiB)
GOL_DOUBLE_OUT(memory_used_fbo_MiB)
GOL_OFF(opengl_memory_allow)
GOL_FP32_OUT(opengl_memory_total_MiB)
GOL_FP32_OUT(opengl_memory_free_MiB)
GOL_FP32_OUT(opengl_memory_free_largest_MiB)
GOL_FP32_OUT(opengl_memory_auxiliary_free_MiB)
GOL_FP32_OUT(opengl_memory_auxiliary_free_largest_MiB)
GOL_INT_OUT(buffer_nb_current)
GOL_INT_OUT(buffer_nb_generated)
GOL_INT_OUT(gl_item_nb_current)
GOL_INT_OUT(gl_item_nb_generated)
GOL_INT_OUT(gl_ubo_nb_current)
GOL_INT_OUT(gl_ubo_nb_generated)
GOL_INT_OUT(gl_ssbo_nb_current)
GOL_INT_OUT(gl_ssbo_nb_generated)
GOL_INT_OUT(gl_vao_nb_current)
GOL_INT_OUT(gl_vao_nb_generated)
GOL_INT_OUT(gl_ibo_nb_current)
GOL_INT_OUT(gl_ibo_nb_generated)

// --- capability and use flags without a preference row. The _can flags are
// set once by the capability checks of the layer's start, the _use flags
// only by GOL::update_caps (a _use flag is the _can flag AND the user's
// switch); code tests the _use flag.
GOL_VAR(bool, b_swizzle_can, false)
GOL_VAR(bool, b_npot_can, false)
GOL_VAR(bool, b_rectangle_can, false)
GOL_VAR(bool, b_point_sprite_can, false)
GOL_VAR(bool, b_pbo_can, false)  // pixel buffer objects (the pixel-buffer pool)
GOL_VAR(bool, b_memory_info_can, false)  // GPU memory queries
GOL_VAR(INT32, memory_info_kind, 0)  // 1 GL_ATI_meminfo, 2 GL_NVX_gpu_memory_info
GOL_VAR(bool, b_anisotropic_use, false)
GOL_VAR(bool, b_multisampling_use, false)
GOL_VAR(bool, b_copy_image_sub_use, false)
GOL_VAR(bool, b_fbo_use, false)
GOL_VAR(bool, b_mipmap_generate_use, false)
GOL_VAR(bool, b_error_check_call, false)
GOL_VAR(bool, b_error_check_layer, false)
GOL_VAR(bool, b_error_check_frame, false)

// --- shader flags, shown by the shader master's rows can, allow, use,
// geometry_*, compute_*, include_* (include_use shows b_shaders_include_use).
// The _can flags are set by the shader checks of the layer's start.
GOL_VAR(bool, shader_can, false)
GOL_VAR(bool, shader_allow, true)
GOL_VAR(bool, shader_use, false)
GOL_VAR(bool, geometry_can, false)
GOL_VAR(bool, geometry_allow, true)
GOL_VAR(bool, geometry_use, false)
GOL_VAR(bool, compute_can, false)
GOL_VAR(bool, compute_allow, true)
GOL_VAR(bool, compute_use, false)
GOL_VAR(bool, include_can, false)
GOL_VAR(bool, include_allow, false)
GOL_VAR(bool, b_shaders_include_use, false)

// --- asked at start (starting preferences)
// OpenCL use by the image and particle modules and the environment load.
GOL_VAR(bool, opencl_allow, false)
GOL_VAR(bool, opencl_context_by_program, false)
GOL_VAR(bool, opencl_image_format_verbose, false)
// Bit counts of the pixel format that the context got, written after the
// context is made.
GOL_VAR(INT32, bit_nb_red, 0)
GOL_VAR(INT32, bit_nb_green, 0)
GOL_VAR(INT32, bit_nb_blue, 0)
GOL_VAR(INT32, bit_nb_alpha, 0)
GOL_VAR(INT32, bit_nb_depth, 0)
GOL_VAR(INT32, bit_nb_index, 0)
GOL_VAR(INT32, bit_nb_stencil, 0)
GOL_VAR(INT32, bit_nb_accumulation_red, 0)
GOL_VAR(INT32, bit_nb_accumulation_green, 0)
GOL_VAR(INT32, bit_nb_accumulation_blue, 0)
GOL_VAR(INT32, bit_nb_accumulation_alpha, 0)

#undef GOL_ON
#undef GOL_OFF
#undef GOL_BOOL_OUT
#undef GOL_INT_OUT
#undef GOL_FP32_OUT
#undef GOL_DOUBLE_OUT
#undef GOL_STR_OUT
#undef GOL_MINIFICATION
#undef GOL_MAGNIFICATION
#undef GOL_CHOICE
#undef GOL_FP32
#undef GOL_INT_OUT_AT
#undef GOL_BOOL_OUT_AT
#undef GOL_GROUP
#undef GOL_GROUP_OPEN
#undef GOL_VAR
#undef GOL_GROUP_ROW
#undef GOL_SETTING
#undef GOL_SHOWN
#undef GOL_PLAIN
