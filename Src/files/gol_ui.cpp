// The GL preferences and their parameter table.
#include "files/gol_ui.h"

#include "base/mem.h"
#include "gol/gol_caps.h"
#include "gol/gol_error.h"
#include "gol/gol_settings.h"
#include "gol/gol_start.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

constexpr FLOAT32 FP32_SPAN = 3.4028235e38f;
constexpr FLOAT32 INT32_LOW = -2147483648.0f;
// The largest single-precision value below 2^31.
constexpr FLOAT32 INT32_HIGH = 2147483520.0f;

constexpr INT32 GROUP = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;
constexpr INT32 GROUP_OPEN = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 BOOL_R = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 FP32_R = param_type::Fp32 | PARAM_TYPE_LOCKED;
constexpr INT32 DOUBLE_R = param_type::Double | PARAM_TYPE_LOCKED;
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 SYM = param_type::Symbolic;

const char* const bounding_box_names[] = {
    "OFF", "radius by layer", "radius by object", "bbox by layer", "bbox by object",
};
const char* const texture_format_names[] = {"Default", "int8", "int16", "fp16", "fp32"};
// The GL filters; magnification takes only the first two.
const char* const filter_names[] = {
    "NEAREST",
    "LINEAR",
    "NEAREST_MIPMAP_NEAREST",
    "LINEAR_MIPMAP_NEAREST",
    "NEAREST_MIPMAP_LINEAR",
    "LINEAR_MIPMAP_LINEAR",
};

// Rows of each kind: a switch starting on or off (its default is the other
// value), and the read-outs, whose numbers are not used.
#define ON(name) {BOOL, name, 0, 1, 0, 1}
#define OFF(name) {BOOL, name, 1, 0, 0, 1}
#define BOOL_OUT(name) {BOOL_R, name, 0, 0, 0, 1}
#define INT_OUT(name) {INT_R, name, 0, 0, INT32_LOW, INT32_HIGH}
#define FP32_OUT(name) {FP32_R, name, 0, 0, -FP32_SPAN, FP32_SPAN}
#define DOUBLE_OUT(name) {DOUBLE_R, name, 0, 0, -FP32_SPAN, FP32_SPAN}
#define STR_OUT(name) {STR_R, name, 0, 0, 0, 0}
#define MINIFICATION(name) {SYM, name, 0, 1, 0, 5, nullptr, filter_names}
#define MAGNIFICATION(name) {SYM, name, 0, 1, 0, 1, nullptr, filter_names}

// Columns: type, name, default, initial value, minimum, maximum. A group
// title's default is its member count.
const c_param_def gol_ui_params[] = {
    {GROUP, "OpenGL Info...", 16, 16, 0, 0},
    STR_OUT("opengl_vendor"),
    BOOL_OUT("opengl_is_nvidia"),
    BOOL_OUT("opengl_is_amd"),
    BOOL_OUT("opengl_is_intel"),
    STR_OUT("opengl_renderer"),
    STR_OUT("opengl_version"),
    INT_OUT("opengl_version_major"),
    INT_OUT("opengl_version_minor"),
    STR_OUT("opengl_shading"),
    STR_OUT("opengl_profile"),
    BOOL_OUT("opengl_forward_compatible"),
    BOOL_OUT("opengl_debug"),
    BOOL_OUT("opengl_robust_access"),
    BOOL_OUT("opengl_no_error"),
    INT_OUT("opengl_light_nb"),
    INT_OUT("opengl_subpixel"),

    {GROUP, "Flush Finish Sync...", 9, 9, 0, 0},
    ON("flush_allow"),
    ON("finish_allow"),
    ON("finish_force"),
    BOOL_OUT("vsync_can"),
    ON("vsync_update"),
    ON("vsync_asked"),
    INT_OUT("vsync_state"),
    ON("swap_buffer"),
    ON("no_erase_force_no_swap"),

    {GROUP, "Extensions...", 2, 2, 0, 0},
    BOOL_OUT("blend_equation_advanced_can"),
    BOOL_OUT("blend_equation_advanced_coherent_can"),

    {GROUP, "Error Check...", 4, 4, 0, 0},
    OFF("error_check"),
    OFF("error_check_by_frame"),
    OFF("error_check_by_layer"),
    OFF("error_check_by_call"),

    {GROUP, "Debug...", 25, 25, 0, 0},
    OFF("debug_callback"),
    INT_OUT("debug_callback_nb"),
    ON("debug_severity_low_show"),
    INT_OUT("debug_severity_low_nb"),
    ON("debug_severity_medium_show"),
    INT_OUT("debug_severity_medium_nb"),
    ON("debug_severity_high_show"),
    INT_OUT("debug_severity_high_nb"),
    OFF("debug_severity_notification_show"),
    INT_OUT("debug_severity_notification_nb"),
    ON("debug_error"),
    OFF("debug_deprecated"),
    ON("debug_undefined"),
    ON("debug_portability"),
    ON("debug_performance"),
    OFF("debug_performance_pbo_nvidia"),
    OFF("debug_performance_shader_recompiled_by_state_nvidia"),
    OFF("debug_performance_buffer_usage"),
    ON("debug_other"),
    OFF("debug_other_uniform_array_ignored_nvidia"),
    OFF("debug_other_buffer_nvidia"),
    OFF("debug_other_buffer_detailed_nvidia"),
    OFF("debug_other_framebuffer_detailed_nvidia"),
    OFF("debug_other_texture_base_level_undefined"),
    OFF("debug_other_buffer_usage"),

    {GROUP, "Global Allow...", 18, 18, 0, 0},
    ON("dither_use"),
    ON("alpha_test_allow"),
    ON("depth_allow"),
    ON("fog_allow"),
    ON("light_allow"),
    ON("stencil_allow"),
    BOOL_OUT("multisampling_can"),
    ON("multisampling_allow"),
    ON("clipping_allow"),
    ON("logic_op_allow"),
    ON("bounding_box_on_current"),
    {SYM, "bounding_box_force", 1, 0, 0, 4, nullptr, bounding_box_names},
    OFF("line_force"),
    OFF("polygon_smooth_allow"),
    OFF("list_in_layer_allow"),
    OFF("list_in_layer_force"),
    OFF("list_in_multiple_allow"),
    ON("feedback_allow"),

    {GROUP, "Point...", 4, 4, 0, 0},
    OFF("point_smooth_allow"),
    FP32_OUT("point_size_min"),
    FP32_OUT("point_size_max"),
    FP32_OUT("point_size_step"),

    {GROUP, "Line...", 6, 6, 0, 0},
    OFF("line_smooth_allow"),
    FP32_OUT("line_smooth_size_min"),
    FP32_OUT("line_smooth_size_max"),
    FP32_OUT("line_smooth_size_step"),
    FP32_OUT("line_aliased_size_min"),
    FP32_OUT("line_aliased_size_max"),

    {GROUP, "Vertex...", 8, 8, 0, 0},
    ON("vertex_call_avoid"),
    OFF("test_using_array_element"),
    ON("polygon_use"),
    ON("VBO_allow"),
    BOOL_OUT("VAO_can"),
    ON("VAO_allow"),
    BOOL_OUT("VAO_do"),
    OFF("VAO_element_bind_include"),

    {GROUP, "Modern...", 6, 6, 0, 0},
    BOOL_OUT("named_buffer_can"),
    ON("named_buffer_asked"),
    BOOL_OUT("named_buffer_use"),
    BOOL_OUT("direct_state_access_can"),
    ON("direct_state_access_asked"),
    BOOL_OUT("direct_state_access_use"),

    {GROUP, "Frame Buffer Object...", 6, 6, 0, 0},
    INT_OUT("viewport_max_x"),
    INT_OUT("viewport_max_y"),
    INT_OUT("fbo_color_attachment_nb_max"),
    BOOL_OUT("fbo_can"),
    ON("fbo_allow"),
    OFF("fbo_verbose"),

    {GROUP, "Texture...", 48, 48, 0, 0},
    INT_OUT("texture_size_max"),
    OFF("texture_verbose"),
    INT_OUT("texture_unit_nb_max_possible"),
    INT_OUT("texture_unit_nb_max_GOL"),
    INT_OUT("texture_unit_nb_used"),
    INT_OUT("texture_sampler_nb_max_possible"),
    INT_OUT("texture_sampler_nb_max_GOL"),
    INT_OUT("texture_sampler_nb_max"),
    OFF("texture_unit_verbose"),
    ON("texture_unit_dim_set"),
    ON("texture_allow"),
    ON("texture_npot_allow"),
    ON("texture_mono_is_alpha"),
    BOOL_OUT("texture_filtering_can"),
    OFF("texture_filtering_anisotropic"),
    {FP32, "texture_filtering_anisotropic_value", 2, 1, 1, FP32_SPAN},
    FP32_OUT("texture_filtering_anisotropic_max"),
    OFF("texture_force_reload"),
    ON("texture_lod"),
    OFF("texture_compression"),
    BOOL_OUT("texture_compression_can"),
    OFF("texture_compression_verbose"),
    {SYM, "texture_default_format", 1, 0, 0, 4, nullptr, texture_format_names},
    BOOL_OUT("texture_float_can"),
    BOOL_OUT("texture_mipmap_generate_can"),
    ON("texture_mipmap_generate_allow"),
    OFF("texture_sub_image_do_mipmap"),
    BOOL_OUT("copy_image_sub_can"),
    ON("copy_image_sub_allow"),

    {GROUP, "1D...", 5, 5, 0, 0},
    ON("texture_1d_mipmap_generate"),
    MINIFICATION("texture_1d_minification"),
    MAGNIFICATION("texture_1d_magnification"),
    OFF("texture_1d_force_nearest"),
    OFF("texture_1d_force_linear"),

    {GROUP_OPEN, "2D...", 6, 6, 0, 0},
    ON("texture_2d_mipmap_generate"),
    OFF("texture_2d_mipmap_generate_compressed"),
    MINIFICATION("texture_2d_minification"),
    MAGNIFICATION("texture_2d_magnification"),
    OFF("texture_2d_force_nearest"),
    OFF("texture_2d_force_linear"),

    {GROUP, "3D...", 5, 5, 0, 0},
    ON("texture_3d_mipmap_generate"),
    MINIFICATION("texture_3d_minification"),
    MAGNIFICATION("texture_3d_magnification"),
    OFF("texture_3d_force_nearest"),
    OFF("texture_3d_force_linear"),

    {GROUP, "Memory...", 21, 21, 0, 0},
    DOUBLE_OUT("memory_used_texture_MiB"),
    DOUBLE_OUT("memory_used_pbo_MiB"),
    DOUBLE_OUT("memory_used_fbo_MiB"),
    OFF("opengl_memory_allow"),
    FP32_OUT("opengl_memory_total_MiB"),
    FP32_OUT("opengl_memory_free_MiB"),
    FP32_OUT("opengl_memory_free_largest_MiB"),
    FP32_OUT("opengl_memory_auxiliary_free_MiB"),
    FP32_OUT("opengl_memory_auxiliary_free_largest_MiB"),
    INT_OUT("buffer_nb_current"),
    INT_OUT("buffer_nb_generated"),
    INT_OUT("gl_item_nb_current"),
    INT_OUT("gl_item_nb_generated"),
    INT_OUT("gl_ubo_nb_current"),
    INT_OUT("gl_ubo_nb_generated"),
    INT_OUT("gl_ssbo_nb_current"),
    INT_OUT("gl_ssbo_nb_generated"),
    INT_OUT("gl_vao_nb_current"),
    INT_OUT("gl_vao_nb_generated"),
    INT_OUT("gl_ibo_nb_current"),
    INT_OUT("gl_ibo_nb_generated"),
};

#undef ON
#undef OFF
#undef BOOL_OUT
#undef INT_OUT
#undef FP32_OUT
#undef DOUBLE_OUT
#undef STR_OUT
#undef MINIFICATION
#undef MAGNIFICATION

constexpr INT32 GOL_UI_PARAM_NB = static_cast<INT32>(sizeof gol_ui_params / sizeof gol_ui_params[0]);
static_assert(GOL_UI_PARAM_NB == c_gol_ui::PARAM_NB);

// What the two constant rows show. Kept apart from the constants so that no
// write through a parameter can reach them; param_bind restores them.
INT32 texture_unit_nb_max_GOL_shown = GOL::TEXTURE_UNIT_NB_MAX_GOL;
INT32 texture_sampler_nb_max_GOL_shown = GOL::TEXTURE_SAMPLER_NB_MAX_GOL;

}  // namespace

c_factory_base* c_gol_ui::get_factory()
{
    static c_factory<c_gol_ui> factory("gol_ui", c_obj_ui::get_factory(), "GOL Preferences", "gol_ui", nullptr);
    return &factory;
}

c_gol_ui::c_gol_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(gol_ui_params, GOL_UI_PARAM_NB);
}

c_gol_ui::~c_gol_ui() = default;

void c_gol_ui::update_info()
{
    GOL::gpu_memory_update();
    update_working_set();
}

void c_gol_ui::update_caps()
{
    GOL::update_caps();
    GOL::debug_output_update();
    mem::apply_copy_settings();
}

void c_gol_ui::param_bind()
{
    using namespace GOL;
    texture_unit_nb_max_GOL_shown = TEXTURE_UNIT_NB_MAX_GOL;
    texture_sampler_nb_max_GOL_shown = TEXTURE_SAMPLER_NB_MAX_GOL;
    void* const values[] = {
        // OpenGL Info...
        nullptr,
        &opengl_vendor,
        &opengl_is_nvidia,
        &opengl_is_amd,
        &opengl_is_intel,
        &opengl_renderer,
        &opengl_version,
        &opengl_version_major,
        &opengl_version_minor,
        &opengl_shading,
        &opengl_profile,
        &opengl_forward_compatible,
        &opengl_debug,
        &opengl_robust_access,
        &opengl_no_error,
        &opengl_light_nb,
        &opengl_subpixel,
        // Flush Finish Sync...
        nullptr,
        &flush_allow,
        &finish_allow,
        &finish_force,
        &vsync_can,
        &vsync_update,
        &vsync_asked,
        &vsync_state,
        &swap_buffer,
        &no_erase_force_no_swap,
        // Extensions...
        nullptr,
        &blend_equation_advanced_can,
        &blend_equation_advanced_coherent_can,
        // Error Check...
        nullptr,
        &error_check,
        &error_check_by_frame,
        &error_check_by_layer,
        &error_check_by_call,
        // Debug...
        nullptr,
        &debug_callback,
        &debug_callback_nb,
        &debug_severity_low_show,
        &debug_severity_low_nb,
        &debug_severity_medium_show,
        &debug_severity_medium_nb,
        &debug_severity_high_show,
        &debug_severity_high_nb,
        &debug_severity_notification_show,
        &debug_severity_notification_nb,
        &debug_error,
        &debug_deprecated,
        &debug_undefined,
        &debug_portability,
        &debug_performance,
        &debug_performance_pbo_nvidia,
        &debug_performance_shader_recompiled_by_state_nvidia,
        &debug_performance_buffer_usage,
        &debug_other,
        &debug_other_uniform_array_ignored_nvidia,
        &debug_other_buffer_nvidia,
        &debug_other_buffer_detailed_nvidia,
        &debug_other_framebuffer_detailed_nvidia,
        &debug_other_texture_base_level_undefined,
        &debug_other_buffer_usage,
        // Global Allow...
        nullptr,
        &dither_use,
        &alpha_test_allow,
        &depth_allow,
        &fog_allow,
        &light_allow,
        &stencil_allow,
        &multisampling_can,
        &multisampling_allow,
        &clipping_allow,
        &logic_op_allow,
        &bounding_box_on_current,
        &bounding_box_force,
        &line_force,
        &polygon_smooth_allow,
        &list_in_layer_allow,
        &list_in_layer_force,
        &list_in_multiple_allow,
        &feedback_allow,
        // Point...
        nullptr,
        &point_smooth_allow,
        &point_size_min,
        &point_size_max,
        &point_size_step,
        // Line...
        nullptr,
        &line_smooth_allow,
        &line_smooth_size_min,
        &line_smooth_size_max,
        &line_smooth_size_step,
        &line_aliased_size_min,
        &line_aliased_size_max,
        // Vertex...
        nullptr,
        &vertex_call_avoid,
        &test_using_array_element,
        &polygon_use,
        &VBO_allow,
        &VAO_can,
        &VAO_allow,
        &VAO_do,
        &VAO_element_bind_include,
        // Modern...
        nullptr,
        &named_buffer_can,
        &named_buffer_asked,
        &named_buffer_use,
        &direct_state_access_can,
        &direct_state_access_asked,
        &direct_state_access_use,
        // Frame Buffer Object...
        nullptr,
        &viewport_max_x,
        &viewport_max_y,
        &fbo_color_attachment_nb_max,
        &fbo_can,
        &fbo_allow,
        &fbo_verbose,
        // Texture...
        nullptr,
        &texture_size_max,
        &texture_verbose,
        &texture_unit_nb_max_possible,
        &texture_unit_nb_max_GOL_shown,
        &texture_unit_nb_used,
        &texture_sampler_nb_max_possible,
        &texture_sampler_nb_max_GOL_shown,
        &texture_sampler_nb_max,
        &texture_unit_verbose,
        &texture_unit_dim_set,
        &texture_allow,
        &texture_npot_allow,
        &texture_mono_is_alpha,
        &texture_filtering_can,
        &texture_filtering_anisotropic,
        &texture_filtering_anisotropic_value,
        &texture_filtering_anisotropic_max,
        &texture_force_reload,
        &texture_lod,
        &texture_compression,
        &texture_compression_can,
        &texture_compression_verbose,
        &texture_default_format,
        &texture_float_can,
        &fbo_can,  // texture_mipmap_generate_can: the same capability
        &texture_mipmap_generate_allow,
        &texture_sub_image_do_mipmap,
        &copy_image_sub_can,
        &copy_image_sub_allow,
        // 1D...
        nullptr,
        &texture_1d_mipmap_generate,
        &texture_1d_minification,
        &texture_1d_magnification,
        &texture_1d_force_nearest,
        &texture_1d_force_linear,
        // 2D...
        nullptr,
        &texture_2d_mipmap_generate,
        &texture_2d_mipmap_generate_compressed,
        &texture_2d_minification,
        &texture_2d_magnification,
        &texture_2d_force_nearest,
        &texture_2d_force_linear,
        // 3D...
        nullptr,
        &texture_3d_mipmap_generate,
        &texture_3d_minification,
        &texture_3d_magnification,
        &texture_3d_force_nearest,
        &texture_3d_force_linear,
        // Memory...
        nullptr,
        &memory_used_texture_MiB,
        &memory_used_pbo_MiB,
        &memory_used_fbo_MiB,
        &opengl_memory_allow,
        &opengl_memory_total_MiB,
        &opengl_memory_free_MiB,
        &opengl_memory_free_largest_MiB,
        &opengl_memory_auxiliary_free_MiB,
        &opengl_memory_auxiliary_free_largest_MiB,
        &buffer_nb_current,
        &buffer_nb_generated,
        &gl_item_nb_current,
        &gl_item_nb_generated,
        &gl_ubo_nb_current,
        &gl_ubo_nb_generated,
        &gl_ssbo_nb_current,
        &gl_ssbo_nb_generated,
        &gl_vao_nb_current,
        &gl_vao_nb_generated,
        &gl_ibo_nb_current,
        &gl_ibo_nb_generated,
    };
    static_assert(sizeof values / sizeof values[0] == GOL_UI_PARAM_NB);
    const INT32 n = _params.nb < GOL_UI_PARAM_NB ? _params.nb : GOL_UI_PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}
