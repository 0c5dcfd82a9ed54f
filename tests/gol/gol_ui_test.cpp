// The GL preferences: the class, the 186 rows against the written table,
// the GL settings they are bound to, the first-start values, the limits and
// the file round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/mem.h"
#include "base/mem_copy.h"
#include "files/pref/gol_ui.h"
#include "files/pref_table_check.h"
#include "files/scratch_folder.h"
#include "gol/core/gol_caps.h"
#include "gol/gol_env.h"
#include "gol/core/gol_settings.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

using namespace pref_table;

namespace {

// Position in the list is the number a symbolic row stores, so the order matters: "LINEAR" is 1
// and "LINEAR_MIPMAP_LINEAR" is 5, the value the limit and file tests expect after setting that
// name. Reordering the names would change what a stored number means.
const std::vector<std::string> FILTERS = {
    "NEAREST",
    "LINEAR",
    "NEAREST_MIPMAP_NEAREST",
    "LINEAR_MIPMAP_NEAREST",
    "NEAREST_MIPMAP_LINEAR",
    "LINEAR_MIPMAP_LINEAR",
};
// Magnification has no mipmap variants in OpenGL, so the highest valid index here is 1. The two
// names keep the indices they have in FILTERS, 0 and 1.
const std::vector<std::string> MAG_FILTERS = {"NEAREST", "LINEAR"};

// The table as the GL preferences are described. The two constant rows
// are checked apart (their storage is the object's).
std::vector<row> expected_rows()
{
    using namespace GOL;
    // Short names for the type codes passed to read_only; the other row helpers take no type. In
    // those, the two numbers after the name are the start value and then the default: the fp32 row
    // with 1, 2, 1, FP32_HIGH starts at 1, defaults to 2 and has 1 as its lower limit. An "on" row
    // starts true and an "off" row starts false. A group's number counts every row below it,
    // nested titles included: "Texture..." has 29 rows of its own, 3 titles and 5 + 6 + 5 nested
    // rows, which makes 48.
    const UINT32 BOOL = param_type::Bool;
    const UINT32 INT = param_type::Int32;
    const UINT32 FP = param_type::Fp32;
    const UINT32 DBL = param_type::Double;
    const UINT32 STR = param_type::String;
    return {
        group("OpenGL Info...", 16),
        read_only("opengl_vendor", STR, &opengl_vendor),
        read_only("opengl_is_nvidia", BOOL, &opengl_is_nvidia),
        read_only("opengl_is_amd", BOOL, &opengl_is_amd),
        read_only("opengl_is_intel", BOOL, &opengl_is_intel),
        read_only("opengl_renderer", STR, &opengl_renderer),
        read_only("opengl_version", STR, &opengl_version),
        read_only("opengl_version_major", INT, &opengl_version_major),
        read_only("opengl_version_minor", INT, &opengl_version_minor),
        read_only("opengl_shading", STR, &opengl_shading),
        read_only("opengl_profile", STR, &opengl_profile),
        read_only("opengl_forward_compatible", BOOL, &opengl_forward_compatible),
        read_only("opengl_debug", BOOL, &opengl_debug),
        read_only("opengl_robust_access", BOOL, &opengl_robust_access),
        read_only("opengl_no_error", BOOL, &opengl_no_error),
        read_only("opengl_light_nb", INT, &opengl_light_nb),
        read_only("opengl_subpixel", INT, &opengl_subpixel),

        group("Flush Finish Sync...", 9),
        on("flush_allow", &flush_allow),
        on("finish_allow", &finish_allow),
        on("finish_force", &finish_force),
        read_only("vsync_can", BOOL, &vsync_can),
        on("vsync_update", &vsync_update),
        on("vsync_asked", &vsync_asked),
        read_only("vsync_state", INT, &vsync_state),
        on("swap_buffer", &swap_buffer),
        on("no_erase_force_no_swap", &no_erase_force_no_swap),

        group("Extensions...", 2),
        read_only("blend_equation_advanced_can", BOOL, &blend_equation_advanced_can),
        read_only("blend_equation_advanced_coherent_can", BOOL, &blend_equation_advanced_coherent_can),

        group("Error Check...", 4),
        off("error_check", &error_check),
        off("error_check_by_frame", &error_check_by_frame),
        off("error_check_by_layer", &error_check_by_layer),
        off("error_check_by_call", &error_check_by_call),

        group("Debug...", 25),
        off("debug_callback", &debug_callback),
        read_only("debug_callback_nb", INT, &debug_callback_nb),
        on("debug_severity_low_show", &debug_severity_low_show),
        read_only("debug_severity_low_nb", INT, &debug_severity_low_nb),
        on("debug_severity_medium_show", &debug_severity_medium_show),
        read_only("debug_severity_medium_nb", INT, &debug_severity_medium_nb),
        on("debug_severity_high_show", &debug_severity_high_show),
        read_only("debug_severity_high_nb", INT, &debug_severity_high_nb),
        off("debug_severity_notification_show", &debug_severity_notification_show),
        read_only("debug_severity_notification_nb", INT, &debug_severity_notification_nb),
        on("debug_error", &debug_error),
        off("debug_deprecated", &debug_deprecated),
        on("debug_undefined", &debug_undefined),
        on("debug_portability", &debug_portability),
        on("debug_performance", &debug_performance),
        off("debug_performance_pbo_nvidia", &debug_performance_pbo_nvidia),
        off("debug_performance_shader_recompiled_by_state_nvidia",
            &debug_performance_shader_recompiled_by_state_nvidia),
        off("debug_performance_buffer_usage", &debug_performance_buffer_usage),
        on("debug_other", &debug_other),
        off("debug_other_uniform_array_ignored_nvidia", &debug_other_uniform_array_ignored_nvidia),
        off("debug_other_buffer_nvidia", &debug_other_buffer_nvidia),
        off("debug_other_buffer_detailed_nvidia", &debug_other_buffer_detailed_nvidia),
        off("debug_other_framebuffer_detailed_nvidia", &debug_other_framebuffer_detailed_nvidia),
        off("debug_other_texture_base_level_undefined", &debug_other_texture_base_level_undefined),
        off("debug_other_buffer_usage", &debug_other_buffer_usage),

        group("Global Allow...", 18),
        on("dither_use", &dither_use),
        on("alpha_test_allow", &alpha_test_allow),
        on("depth_allow", &depth_allow),
        on("fog_allow", &fog_allow),
        on("light_allow", &light_allow),
        on("stencil_allow", &stencil_allow),
        read_only("multisampling_can", BOOL, &multisampling_can),
        on("multisampling_allow", &multisampling_allow),
        on("clipping_allow", &clipping_allow),
        on("logic_op_allow", &logic_op_allow),
        on("bounding_box_on_current", &bounding_box_on_current),
        symbolic("bounding_box_force", 0, 1,
                 {"OFF", "radius by layer", "radius by object", "bbox by layer", "bbox by object"},
                 &bounding_box_force),
        off("line_force", &line_force),
        off("polygon_smooth_allow", &polygon_smooth_allow),
        off("list_in_layer_allow", &list_in_layer_allow),
        off("list_in_layer_force", &list_in_layer_force),
        off("list_in_multiple_allow", &list_in_multiple_allow),
        on("feedback_allow", &feedback_allow),

        group("Point...", 4),
        off("point_smooth_allow", &point_smooth_allow),
        read_only("point_size_min", FP, &point_size_min),
        read_only("point_size_max", FP, &point_size_max),
        read_only("point_size_step", FP, &point_size_step),

        group("Line...", 6),
        off("line_smooth_allow", &line_smooth_allow),
        read_only("line_smooth_size_min", FP, &line_smooth_size_min),
        read_only("line_smooth_size_max", FP, &line_smooth_size_max),
        read_only("line_smooth_size_step", FP, &line_smooth_size_step),
        read_only("line_aliased_size_min", FP, &line_aliased_size_min),
        read_only("line_aliased_size_max", FP, &line_aliased_size_max),

        group("Vertex...", 8),
        on("vertex_call_avoid", &vertex_call_avoid),
        off("test_using_array_element", &test_using_array_element),
        on("polygon_use", &polygon_use),
        on("VBO_allow", &VBO_allow),
        read_only("VAO_can", BOOL, &VAO_can),
        on("VAO_allow", &VAO_allow),
        read_only("VAO_do", BOOL, &VAO_do),
        off("VAO_element_bind_include", &VAO_element_bind_include),

        group("Modern...", 6),
        read_only("named_buffer_can", BOOL, &named_buffer_can),
        on("named_buffer_asked", &named_buffer_asked),
        read_only("named_buffer_use", BOOL, &named_buffer_use),
        read_only("direct_state_access_can", BOOL, &direct_state_access_can),
        on("direct_state_access_asked", &direct_state_access_asked),
        read_only("direct_state_access_use", BOOL, &direct_state_access_use),

        group("Frame Buffer Object...", 6),
        read_only("viewport_max_x", INT, &viewport_max_x),
        read_only("viewport_max_y", INT, &viewport_max_y),
        read_only("fbo_color_attachment_nb_max", INT, &fbo_color_attachment_nb_max),
        read_only("fbo_can", BOOL, &fbo_can),
        on("fbo_allow", &fbo_allow),
        off("fbo_verbose", &fbo_verbose),

        group("Texture...", 48),
        read_only("texture_size_max", INT, &texture_size_max),
        off("texture_verbose", &texture_verbose),
        read_only("texture_unit_nb_max_possible", INT, &texture_unit_nb_max_possible),
        read_only("texture_unit_nb_max_GOL", INT, nullptr),
        read_only("texture_unit_nb_used", INT, &texture_unit_nb_used),
        read_only("texture_sampler_nb_max_possible", INT, &texture_sampler_nb_max_possible),
        read_only("texture_sampler_nb_max_GOL", INT, nullptr),
        read_only("texture_sampler_nb_max", INT, &texture_sampler_nb_max),
        off("texture_unit_verbose", &texture_unit_verbose),
        on("texture_unit_dim_set", &texture_unit_dim_set),
        on("texture_allow", &texture_allow),
        on("texture_npot_allow", &texture_npot_allow),
        on("texture_mono_is_alpha", &texture_mono_is_alpha),
        read_only("texture_filtering_can", BOOL, &texture_filtering_can),
        off("texture_filtering_anisotropic", &texture_filtering_anisotropic),
        fp32("texture_filtering_anisotropic_value", 1, 2, 1, FP32_HIGH, &texture_filtering_anisotropic_value),
        read_only("texture_filtering_anisotropic_max", FP, &texture_filtering_anisotropic_max),
        off("texture_force_reload", &texture_force_reload),
        on("texture_lod", &texture_lod),
        off("texture_compression", &texture_compression),
        read_only("texture_compression_can", BOOL, &texture_compression_can),
        off("texture_compression_verbose", &texture_compression_verbose),
        symbolic("texture_default_format", 0, 1, {"Default", "int8", "int16", "fp16", "fp32"},
                 &texture_default_format),
        read_only("texture_float_can", BOOL, &texture_float_can),
        // The same capability as fbo_can.
        read_only("texture_mipmap_generate_can", BOOL, &fbo_can),
        on("texture_mipmap_generate_allow", &texture_mipmap_generate_allow),
        off("texture_sub_image_do_mipmap", &texture_sub_image_do_mipmap),
        read_only("copy_image_sub_can", BOOL, &copy_image_sub_can),
        on("copy_image_sub_allow", &copy_image_sub_allow),

        group("1D...", 5),
        on("texture_1d_mipmap_generate", &texture_1d_mipmap_generate),
        symbolic("texture_1d_minification", 1, 0, FILTERS, &texture_1d_minification),
        symbolic("texture_1d_magnification", 1, 0, MAG_FILTERS, &texture_1d_magnification),
        off("texture_1d_force_nearest", &texture_1d_force_nearest),
        off("texture_1d_force_linear", &texture_1d_force_linear),

        group("2D...", 6, true),
        on("texture_2d_mipmap_generate", &texture_2d_mipmap_generate),
        off("texture_2d_mipmap_generate_compressed", &texture_2d_mipmap_generate_compressed),
        symbolic("texture_2d_minification", 1, 0, FILTERS, &texture_2d_minification),
        symbolic("texture_2d_magnification", 1, 0, MAG_FILTERS, &texture_2d_magnification),
        off("texture_2d_force_nearest", &texture_2d_force_nearest),
        off("texture_2d_force_linear", &texture_2d_force_linear),

        group("3D...", 5),
        on("texture_3d_mipmap_generate", &texture_3d_mipmap_generate),
        symbolic("texture_3d_minification", 1, 0, FILTERS, &texture_3d_minification),
        symbolic("texture_3d_magnification", 1, 0, MAG_FILTERS, &texture_3d_magnification),
        off("texture_3d_force_nearest", &texture_3d_force_nearest),
        off("texture_3d_force_linear", &texture_3d_force_linear),

        group("Memory...", 21),
        read_only("memory_used_texture_MiB", DBL, &memory_used_texture_MiB),
        read_only("memory_used_pbo_MiB", DBL, &memory_used_pbo_MiB),
        read_only("memory_used_fbo_MiB", DBL, &memory_used_fbo_MiB),
        off("opengl_memory_allow", &opengl_memory_allow),
        read_only("opengl_memory_total_MiB", FP, &opengl_memory_total_MiB),
        read_only("opengl_memory_free_MiB", FP, &opengl_memory_free_MiB),
        read_only("opengl_memory_free_largest_MiB", FP, &opengl_memory_free_largest_MiB),
        read_only("opengl_memory_auxiliary_free_MiB", FP, &opengl_memory_auxiliary_free_MiB),
        read_only("opengl_memory_auxiliary_free_largest_MiB", FP, &opengl_memory_auxiliary_free_largest_MiB),
        read_only("buffer_nb_current", INT, &buffer_nb_current),
        read_only("buffer_nb_generated", INT, &buffer_nb_generated),
        read_only("gl_item_nb_current", INT, &gl_item_nb_current),
        read_only("gl_item_nb_generated", INT, &gl_item_nb_generated),
        read_only("gl_ubo_nb_current", INT, &gl_ubo_nb_current),
        read_only("gl_ubo_nb_generated", INT, &gl_ubo_nb_generated),
        read_only("gl_ssbo_nb_current", INT, &gl_ssbo_nb_current),
        read_only("gl_ssbo_nb_generated", INT, &gl_ssbo_nb_generated),
        read_only("gl_vao_nb_current", INT, &gl_vao_nb_current),
        read_only("gl_vao_nb_generated", INT, &gl_vao_nb_generated),
        read_only("gl_ibo_nb_current", INT, &gl_ibo_nb_current),
        read_only("gl_ibo_nb_generated", INT, &gl_ibo_nb_generated),
    };
}

// Puts a wrong value into each writable setting before the object is built, so a start value found
// later must have been stored by the construction and cannot be a leftover of the static
// initialisation or of an earlier test. It writes through the row pointers, straight into the GOL
// variables.
void scramble_settings()
{
    for (const row& r : expected_rows()) {
        // Group titles have no setting to spoil, and read-only rows belong to the GL layer, so
        // both are passed over.
        if (r.k != kind::value)
            continue;
        // The table keeps its pointers const because the checks just read; the settings behind
        // them are ordinary variables, so writing through the cast is allowed.
        void* v = const_cast<void*>(r.value);
        switch (param_type_kind(r.type)) {
        // Each branch gives a value that differs from the start value: a bool is inverted, so a
        // start of 1 becomes false, and a number is moved by 3, so a filter that starts at 1
        // becomes 4. The result may lie outside the row's limits, since nothing checks a direct
        // write.
        case param_kind::Bool: *(bool*)v = r.ina == 0; break;
        case param_kind::UInt32: *(UINT32*)v = (UINT32)r.ina + 3; break;
        case param_kind::Fp32: *(FLOAT32*)v = (FLOAT32)r.ina + 3; break;
        default: break;
        }
    }
}

// Every test gets a new preferences object over the same global settings. Those globals outlive
// the object, which is why the fixture spoils them before construction and puts the start values
// back afterwards.
class GolUiTest : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        gol_env_plug();  // as the program's start does
        // Must come before obj_new: the construction is what replaces the spoiled values, and
        // running this afterwards would leave every test with wrong settings.
        scramble_settings();
        gol = c_obj_ui::obj_new<c_gol_ui>(nullptr);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use gol
        // without checking it. TearDown still runs in that case and has to test the pointer.
        ASSERT_NE(gol, nullptr);
    }
    void TearDown() override
    {
        // Returns the writable settings to their start values for whichever test comes next.
        // Read-only rows are not touched by this call, so a test that writes such a setting has to
        // reset it itself, as several below do at their end.
        if (gol)
            gol->param_set_to_ina();
        object_model_test::TearDown();
    }
    // Finds a row by its preference name, which can differ from the variable it shows:
    // "texture_mipmap_generate_can" leads to fbo_can. The result gives access to the row's setters
    // and to its raw storage through value.
    c_param* param(const char* name) { return gol->_params.get_param_by_name(name); }

    // Null until SetUp succeeds, which is what TearDown relies on.
    c_gol_ui* gol = nullptr;
};

}  // namespace

TEST_F(GolUiTest, Class)
{
    EXPECT_STREQ(gol->get_class_name(), "gol_ui");
    EXPECT_STREQ(gol->get_class_label(), "GOL Preferences");
    EXPECT_STREQ(gol->get_file_ext(), "gol_ui");
    // Factories are compared by address, so this holds when the direct parent is c_obj_ui, with no
    // class between them.
    EXPECT_EQ(c_gol_ui::get_factory()->super, c_obj_ui::get_factory());
    // The lookup by name must return the very same factory, which shows that the class is
    // registered under the name it reports.
    EXPECT_EQ(c_factory_base::get_factory_by_name("gol_ui"), c_gol_ui::get_factory());
}

// Compares the object's rows with the written table. The table is built by hand, so a row added to
// the preferences must be added there too, and its group's count and the total below raised with
// it.
TEST_F(GolUiTest, RowsMatchTheTable)
{
    std::vector<row> rows = expected_rows();
    // 13 top-level titles plus the counts they announce, 16 + 9 + 2 + 4 + 25 + 18 + 4 + 6 + 8 + 6
    // + 6 + 48 + 21 = 173, give 186. Checking the size first stops the test before the row
    // comparison if the written table itself is off.
    ASSERT_EQ(rows.size(), 186u);
    // The constant rows are bound to the object's own storage.
    for (row& r : rows)
        if (r.value == nullptr && r.k == kind::read_only)
            r.value = param(r.name) ? param(r.name)->value : nullptr;
    // The pointers were filled in on a local copy, so the next call of expected_rows again returns
    // null for the two constant rows.
    check_table(gol, rows);
}

TEST_F(GolUiTest, ConstantRowsShowTheLayerLimits)
{
    c_param* units = param("texture_unit_nb_max_GOL");
    c_param* samplers = param("texture_sampler_nb_max_GOL");
    ASSERT_NE(units, nullptr);
    ASSERT_NE(samplers, nullptr);
    // The rows are compared with literal numbers and so are the constants below, so a change of
    // either limit has to be made here knowingly.
    EXPECT_EQ(units->get_value_as_int32(), 4);
    EXPECT_EQ(samplers->get_value_as_int32(), 16);
    EXPECT_EQ(GOL::TEXTURE_UNIT_NB_MAX_GOL, 4);
    EXPECT_EQ(GOL::TEXTURE_SAMPLER_NB_MAX_GOL, 16);
    // The ordinary setter refuses a locked row: it reports something other than QVK_OK and the 4
    // stays.
    EXPECT_NE(units->set_value_num_from_double(9), QVK_OK);
    EXPECT_EQ(units->get_value_as_int32(), 4);
    // A parameter block from a peer writes every value, locked or not: it
    // reaches only what the row shows, which the next binding restores.
    *(INT32*)units->value = 9;
    gol->param_bind();
    EXPECT_EQ(units->get_value_as_int32(), 4);
}

// Two rows are bound to one variable, so both must follow it at once.
TEST_F(GolUiTest, FboCanIsShownTwice)
{
    // Both values are tried, so a row stuck at either one fails. Ending on false also leaves the
    // capability off for later tests, which matters because the fixture does not reset it.
    for (bool value : {true, false}) {
        // The variable is written directly and nothing is bound again, so the rows must read
        // through their pointer and not from a copy.
        GOL::fbo_can = value;
        EXPECT_EQ(param("fbo_can")->get_value_as_bool(), value);
        EXPECT_EQ(param("texture_mipmap_generate_can")->get_value_as_bool(), value);
    }
}

// Nothing is called here before the checks: the values are those the construction stored over the
// spoiled ones. For example, error_check had been set to true and must be false again.
TEST_F(GolUiTest, FirstStartWithoutFile)
{
    using namespace GOL;
    EXPECT_FALSE(error_check);
    EXPECT_FALSE(debug_callback);
    EXPECT_TRUE(debug_severity_high_show);
    EXPECT_TRUE(debug_severity_medium_show);
    EXPECT_TRUE(debug_severity_low_show);
    EXPECT_FALSE(debug_severity_notification_show);
    // All of these start true and were spoiled to false, so one that the construction missed would
    // show.
    for (bool* allowed : {&dither_use, &alpha_test_allow, &depth_allow, &fog_allow, &light_allow, &stencil_allow,
                          &multisampling_allow, &clipping_allow, &logic_op_allow})
        EXPECT_TRUE(*allowed);
    // Vertical sync asked, buffers swapped, the modern paths permitted.
    EXPECT_TRUE(vsync_asked);
    EXPECT_TRUE(swap_buffer);
    for (bool* allowed : {&VBO_allow, &VAO_allow, &fbo_allow, &named_buffer_asked, &direct_state_access_asked})
        EXPECT_TRUE(*allowed);
    // Index 1 is "LINEAR"; the spoiled value was 1 + 3 = 4.
    EXPECT_EQ(texture_2d_minification, 1u);
    EXPECT_FLOAT_EQ(texture_filtering_anisotropic_value, 1.0f);
}

// Covers the limits of single rows, then the difference between the two resets: param_set_to_def
// applies the default column and param_set_to_ina the start column, and the two often disagree.
TEST_F(GolUiTest, LimitsAndDefaults)
{
    c_param* aniso = param("texture_filtering_anisotropic_value");
    // 0.25 is below the row's lower limit of 1, so 1 is what the setting holds afterwards. The 8
    // that follows is accepted because the upper limit is FP32_HIGH.
    aniso->set_value_num_from_double(0.25);
    EXPECT_FLOAT_EQ(GOL::texture_filtering_anisotropic_value, 1.0f);
    aniso->set_value_num_from_double(8);
    EXPECT_FLOAT_EQ(GOL::texture_filtering_anisotropic_value, 8.0f);
    // The magnification row has two choices, so 4 is past its end and the setting holds the last
    // index, 1.
    param("texture_2d_magnification")->set_value_num_from_double(4);
    EXPECT_EQ(GOL::texture_2d_magnification, 1u);
    // A symbolic row also accepts the text of a choice and stores its position, here 5.
    ASSERT_EQ(param("texture_3d_minification")->set_value_from_str("LINEAR_MIPMAP_LINEAR"), QVK_OK);
    EXPECT_EQ(GOL::texture_3d_minification, 5u);

    // The defaults are no neutral state: error_check goes from off to on, vsync_asked from on to
    // off, bounding_box_force from 0 to 1, the anisotropic value from 8 to 2 and the filters to 0,
    // "NEAREST".
    gol->param_set_to_def();
    EXPECT_TRUE(GOL::error_check);
    EXPECT_FALSE(GOL::vsync_asked);
    EXPECT_EQ(GOL::bounding_box_force, 1u);
    EXPECT_EQ(GOL::texture_default_format, 1u);
    EXPECT_FLOAT_EQ(GOL::texture_filtering_anisotropic_value, 2.0f);
    EXPECT_EQ(GOL::texture_1d_minification, 0u);
    EXPECT_EQ(GOL::texture_2d_magnification, 0u);

    // Read-only rows keep what the GL layer wrote.
    GOL::texture_size_max = 16384;
    // The reset walks the rows but leaves the locked ones alone, so the 16384 must survive it, and
    // the setter below must refuse the 2 as well.
    gol->param_set_to_ina();
    EXPECT_EQ(GOL::texture_size_max, 16384);
    EXPECT_NE(param("texture_size_max")->set_value_num_from_double(2), QVK_OK);
    EXPECT_EQ(GOL::texture_size_max, 16384);
    GOL::texture_size_max = 0;
}

// Goes through four stages: loading with no file, saving changed rows, reading the text, then
// resetting and loading it back. The reset before the last load is needed, otherwise the values
// set here would still be in memory and the load would prove nothing.
TEST_F(GolUiTest, FileRoundTrip)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    // The path has no extension. Saving takes it as a separate argument, which gives
    // "default.gol_ui" in the folder, and loading is handed just the object and the base.
    const std::string base = folder.path("default");
    // No file: every row keeps its start value.
    ASSERT_EQ(c_obj_ui::load_from_file(gol, base.c_str()), 0);
    {
        std::vector<row> rows = expected_rows();
        for (row& r : rows)
            if (r.value == nullptr && r.k == kind::read_only)
                r.value = param(r.name)->value;
        // The full table check runs again after the load, so a missing file must return 0 and also
        // leave values and bindings as they were.
        check_table(gol, rows);
    }

    // Each of these five rows is moved away from its start value, and between them they cover
    // bools, choices and a float.
    param("error_check")->set_value_num_from_bool(true);
    param("vsync_asked")->set_value_num_from_bool(false);
    param("texture_2d_minification")->set_value_from_str("LINEAR_MIPMAP_LINEAR");
    param("texture_filtering_anisotropic_value")->set_value_num_from_double(4);
    param("bounding_box_force")->set_value_from_str("bbox by layer");
    // These two rows are read-only, so their variables are written directly. They serve to show
    // that such values stay out of the file and are not disturbed by it.
    GOL::opengl_vendor.set("Mesa");
    GOL::texture_size_max = 8192;
    ASSERT_EQ(c_obj_ui::save_to_file(gol, base.c_str(), gol->get_file_ext()), 0);

    const std::string text = folder.read("default.gol_ui");
    // A backward search that starts at position 0 can match nowhere else, so the result is 0
    // exactly when the text begins with this header.
    EXPECT_EQ(text.rfind("gol_ui ( Version ", 0), 0u) << text;
    // Bools are written as ON or OFF, choices as their quoted name and not their index, and a
    // whole float without a decimal point.
    for (const char* written :
         {"error_check = ON ;", "vsync_asked = OFF ;", "texture_2d_minification = \"LINEAR_MIPMAP_LINEAR\" ;",
          "texture_filtering_anisotropic_value = 4 ;", "bounding_box_force = \"bbox by layer\" ;"})
        EXPECT_NE(text.find(written), std::string::npos) << written << "\n" << text;
    // Four reasons for being left out: opengl_vendor and texture_size_max are read-only,
    // texture_unit_nb_max_GOL is a constant, flush_allow still has its start value, and the last
    // two are group titles.
    for (const char* absent : {"opengl_vendor", "texture_size_max", "texture_unit_nb_max_GOL", "flush_allow",
                               "OpenGL Info", "2D..."})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;

    // Brings the writable rows back to their start values, so that what is read below comes from
    // the file. The error_check test confirms that the reset took effect.
    gol->param_set_to_ina();
    EXPECT_FALSE(GOL::error_check);
    ASSERT_EQ(c_obj_ui::load_from_file(gol, base.c_str()), 0);
    EXPECT_TRUE(GOL::error_check);
    EXPECT_FALSE(GOL::vsync_asked);
    EXPECT_EQ(GOL::texture_2d_minification, 5u);
    EXPECT_FLOAT_EQ(GOL::texture_filtering_anisotropic_value, 4.0f);
    // "bbox by layer" is the fourth choice after "OFF", "radius by layer" and "radius by object",
    // so its index is 3.
    EXPECT_EQ(GOL::bounding_box_force, 3u);
    // The read-only values were in neither the reset nor the file and must come through both
    // unchanged.
    EXPECT_STREQ(GOL::opengl_vendor.c_str(), "Mesa");
    EXPECT_EQ(GOL::texture_size_max, 8192);
    // This row is absent from the file, so its true is the start value that the load left in
    // place.
    EXPECT_TRUE(GOL::flush_allow);
    // Cleared by hand, because the reset in TearDown passes over read-only rows.
    GOL::opengl_vendor.clear();
    GOL::texture_size_max = 0;
}

// update_caps is static and works on the globals: it combines what the context can do with what
// the preferences allow and stores the outcome in separate switches. Changing an input has no
// effect on those until it is called again, hence the call before each group of checks.
TEST_F(GolUiTest, UpdateCapsDerivesTheSwitches)
{
    using namespace GOL;
    fbo_can = true;
    fbo_allow = true;
    c_gol_ui::update_caps();
    EXPECT_TRUE(b_fbo_use);
    EXPECT_TRUE(param("texture_mipmap_generate_can")->get_value_as_bool());
    // With the capability present but the permission off, the derived switch must go off while
    // fbo_can stays true: the capability is an input and is not overwritten.
    param("fbo_allow")->set_value_num_from_bool(false);
    c_gol_ui::update_caps();
    EXPECT_FALSE(b_fbo_use);
    EXPECT_TRUE(param("fbo_can")->get_value_as_bool());

    // With checking on and the layer level chosen, just the layer switch is set. The frame and
    // call levels start off and must stay so.
    param("error_check")->set_value_num_from_bool(true);
    param("error_check_by_layer")->set_value_num_from_bool(true);
    c_gol_ui::update_caps();
    EXPECT_FALSE(b_error_check_call);
    EXPECT_TRUE(b_error_check_layer);
    EXPECT_FALSE(b_error_check_frame);

    // named_buffer_asked starts true, so setting the capability is enough to turn the use on.
    // Withdrawing the request afterwards turns it off, although the capability remains.
    named_buffer_can = true;
    c_gol_ui::update_caps();
    EXPECT_TRUE(param("named_buffer_use")->get_value_as_bool());
    param("named_buffer_asked")->set_value_num_from_bool(false);
    c_gol_ui::update_caps();
    EXPECT_FALSE(param("named_buffer_use")->get_value_as_bool());

    // The copy layer's choices: without the L3 switch the streaming window
    // ends at 1 GiB whatever the processor; without the L2 switch it starts
    // at 0.
    const bool l2 = cpy_use_cache_L2_size;
    // These three switches are not rows of this object, so TearDown would not restore them; they
    // are saved here and put back after the checks.
    const bool l3 = cpy_use_cache_L3_size;
    const bool movsb = cpy_use_movsb;
    cpy_use_cache_L2_size = false;
    cpy_use_cache_L3_size = false;
    cpy_use_movsb = true;
    c_gol_ui::update_caps();
    // 1024 * 1024 * 1024 = 1073741824, a fixed bound, so the check does not depend on the cache
    // sizes of the machine running it.
    EXPECT_EQ(mem_copy_effective.stream_max, 1073741824u);
    EXPECT_EQ(mem_copy_effective.stream_min, 0u);
    EXPECT_TRUE(mem_copy_effective.movsb);
    cpy_use_cache_L2_size = l2;
    cpy_use_cache_L3_size = l3;
    cpy_use_movsb = movsb;
    mem_copy_effective = mem_copy_settings();

    // With both capabilities cleared, the last update_caps turns the derived frame buffer and
    // named buffer switches off again, and works out the copy settings from the restored switches.
    // The order matters: calling it first would leave results from the old inputs.
    fbo_can = named_buffer_can = false;
    c_gol_ui::update_caps();
}

TEST_F(GolUiTest, UpdateInfoReadsTheWorkingSet)
{
    // -1 cannot be a real size, so a value of 0 or more shows that update_info wrote the figure.
    working_set_size_MB = -1;
    working_set_size_peak_MB = -1;
    // No GPU memory query on this context: the figures stay.
    GOL::b_memory_info_can = false;
    // 5 is a marker: with the memory query marked unavailable, update_info must leave it alone and
    // not replace it with 0 or a failed reading.
    GOL::opengl_memory_total_MiB = 5;
    c_gol_ui::update_info();
    EXPECT_GE(working_set_size_MB, 0);
    // The peak covers the present moment too, so it can equal the current size but not be below
    // it.
    EXPECT_GE(working_set_size_peak_MB, working_set_size_MB);
    EXPECT_FLOAT_EQ(GOL::opengl_memory_total_MiB, 5);
    GOL::opengl_memory_total_MiB = 0;
}
