// The global render nodes' start order, the mapping node's scrolling, blending
// and texture parameters, the materials' bank files and the stereo node's fields.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/print_probe.h"
#include "base/repeat_rule_on.h"
#include "draw/font_stroke.h"
#include "base/clock.h"
#include "files/dir.h"
#include "files/temp_folder.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "object/bind.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "bdd/bdd.h"
#include "render/camera.h"
#include "render/camera_nodes.h"
#include "render/map.h"
#include "render/render_state_helpers.h"
#include "render/strip_swatch_cases.h"
#include "render/frame_pass.h"
#include "gol/core/gl_counting.h"
#include "render/map_current.h"
#include "render/materials.h"
#include "render/color.h"
#include "render/node_render.h"
#include "render/picking.h"
#include "render/render_nodes.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

class RenderNodes : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        dir = std::filesystem::path(::testing::TempDir()) /
              (std::string("render_nodes_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        advanced_saved = GOL::blend_equation_advanced_can;
    }
    void TearDown() override
    {
        GOL::blend_equation_advanced_can = advanced_saved;
        render_node_ptrs(render_node_kind::map).current = nullptr;
        object_model_test::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    bool advanced_saved = false;
};

// ---------------------------------------------------------------- mapping

c_obj_ui* index_camera = nullptr;

// The start of the global render nodes builds the stroke fonts first, and
// makes the colour modifier after the picking node, the ship, the global
// materials and the lights (the objects' creation counts, in their ids,
// give the order).
TEST_F(RenderNodes, StartMakesTheColourModifierAfterTheGlobalMaterialsAndLights)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    text_fonts_forget();
    testing::internal::CaptureStdout();
    render_nodes_create();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(text_fonts_built()) << "the stroke fonts wait for the first text";
    auto made = [](const c_obj_ui* obj) { return obj ? obj->_id & OBJ_ID_DEAD_MASK : 0u; };
    ASSERT_NE(c_color_mod::instance, nullptr);
    const UINT32 modifier = made(c_color_mod::instance);
    const struct {
        C_PCHAR what;
        const c_obj_ui* obj;
    } before[] = {
        {"picking", picking_get_or_create()},
        {"ship", c_ship::instance},
        {"materials", c_materials::global},
        {"lights", render_node_ptrs(render_node_kind::lights).fallback},
    };
    for (const auto& b : before) {
        ASSERT_NE(b.obj, nullptr) << b.what;
        EXPECT_LT(made(b.obj), modifier) << b.what;
    }
    testing::internal::CaptureStdout();
    render_nodes_release();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c_color_mod::instance, nullptr);
    // The lists were this context's.
    text_fonts_forget();
}

TEST_F(RenderNodes, ScrollingMovesTheOffsetAgainstTheSpeed)
{
    c_map map;
    map.tex_speed[0] = 1;
    map.tex_speed[1] = -2;
    map.tex_speed_factor = 1;
    // The first step counts from the clock's last reset.
    map.scroll_and_range(10.0, 10.0, true);
    EXPECT_FLOAT_EQ(map.offset[0], 0);
    map.scroll_and_range(11.0, 10.0, true);
    EXPECT_FLOAT_EQ(map.offset[0], -1);
    EXPECT_FLOAT_EQ(map.offset[1], 2);
    map.scroll_and_range(11.5, 10.0, true);
    EXPECT_FLOAT_EQ(map.offset[0], -1.5f);
    // The range follows the offset: start = offset - origin, end = start + extent.
    EXPECT_FLOAT_EQ(map.range_start[0], -1.5f);
    EXPECT_FLOAT_EQ(map.range_end[0], -0.5f);

    // A factor of 2 doubles the step; a pass that may not advance keeps the
    // previous step.
    map.tex_speed_factor = 2;
    map.scroll_and_range(12.0, 10.0, true);
    EXPECT_FLOAT_EQ(map.offset[0], -2.5f);

    // The restart trigger puts the offsets back and clears itself.
    map.tex_restart_trig = true;
    map.scroll_and_range(12.0, 10.0, true);
    EXPECT_FLOAT_EQ(map.offset[0], 0);
    EXPECT_FALSE(map.tex_restart_trig);

    // The same time again (a second field of the frame) does not move it.
    map.tex_speed_factor = 1;
    map.scroll_and_range(13.0, 10.0, true);
    EXPECT_FLOAT_EQ(map.offset[0], -1.0f);
    map.scroll_and_range(13.0, 10.0, true);
    EXPECT_FLOAT_EQ(map.offset[0], -1.0f);
    // Nor does a pass that may not advance time.
    map.scroll_and_range(14.0, 10.0, false);
    EXPECT_FLOAT_EQ(map.offset[0], -1.0f);

    // A clock that went back (restarted at 4) counts from its reset and
    // starts the offsets again.
    map.scroll_and_range(5.0, 4.0, true);
    EXPECT_FLOAT_EQ(map.offset[0], -1.0f);
    map.scroll_and_range(5.5, 4.0, true);
    EXPECT_FLOAT_EQ(map.offset[0], -1.5f);
}

TEST_F(RenderNodes, CentredRangeAndSidesAndCorners)
{
    c_map map;
    map.tex_coor_centered = true;
    map.tex_factor = 2;
    map.scroll_and_range(0, 0, false);
    // Extent 1 x factor 2, halved: -1 .. 1.
    EXPECT_FLOAT_EQ(map.range_start[0], -1);
    EXPECT_FLOAT_EQ(map.range_end[0], 1);

    map.tex_coor_centered = false;
    map.tex_factor = 1;
    map.tex_by_side = true;
    map.tex_left = 0.25f;
    map.tex_right = 0.75f;
    map.scroll_and_range(0, 0, false);
    EXPECT_FLOAT_EQ(map.tex_ori[0], -0.25f);
    EXPECT_FLOAT_EQ(map.tex_size[0], 0.5f);
    EXPECT_FLOAT_EQ(map.range_start[0], 0.25f);
    EXPECT_FLOAT_EQ(map.range_end[0], 0.75f);

    // Quad corners from the range, rebuilt once after an update.
    EXPECT_TRUE(map.quad_rebuild);
    const FLOAT32* q = map.quad_corners_cur();
    EXPECT_FALSE(map.quad_rebuild);
    const FLOAT32 expected[8] = {0.25f, 1, 0.25f, 0, 0.75f, 1, 0.75f, 0};
    for (INT32 i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(q[i], expected[i]) << i;
    EXPECT_TRUE(map.box_rebuild);
    const FLOAT32* b = map.box_corners_cur();
    EXPECT_FLOAT_EQ(b[0], 0.75f);  // (X1, Y1, z1)
    EXPECT_FLOAT_EQ(b[18], 0.25f); // (X0, Y0, z0)
    EXPECT_FALSE(map.box_rebuild);

    map.tex_flip_uv = true;
    map.reset_corners();
    const FLOAT32 flipped[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    for (INT32 i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(map.quad_corners[i], flipped[i]) << i;
}

TEST_F(RenderNodes, EquationsFallBackWithoutAdvancedBlending)
{
    struct eq_case {
        INT32 option;
        bool advanced;
        UINT32 expected;
    };
    const eq_case cases[] = {
        {2, false, GL_FUNC_ADD},       {0, false, GL_MIN},
        {4, false, GL_FUNC_REVERSE_SUBTRACT},
        {5, false, GL_FUNC_ADD},       // "MULTIPLY"
        {19, false, GL_FUNC_ADD},      // "HSL_LUMINOSITY"
        {5, true, GL_MULTIPLY_KHR},    {19, true, GL_HSL_LUMINOSITY_KHR},
    };
    for (const eq_case& c : cases) {
        GOL::blend_equation_advanced_can = c.advanced;
        EXPECT_EQ(c_map::blend_equation_enum(c.option), c.expected) << c.option << " " << c.advanced;
    }
    EXPECT_EQ(c_map::wrap_enum(2), static_cast<UINT32>(GL_REPEAT));
    EXPECT_EQ(c_map::filter_enum(5), static_cast<UINT32>(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(c_map::env_enum(4), static_cast<UINT32>(GL_DECAL));
    EXPECT_EQ(c_map::blend_factor_enum(14), static_cast<UINT32>(GL_SRC_ALPHA_SATURATE));

    c_map map;
    map.set_tex_use(0);
    map.tex_use_prev();
    EXPECT_EQ(map.tex_use, 3);
    map.tex_use_next();
    EXPECT_EQ(map.tex_use, 0);
}

TEST_F(RenderNodes, UpdateSetsBlendingAndTextureParametersInGl)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::blend_equation_advanced_can = false;
    GOL::state_cache = GOL::state_cache_rec{};
    GOL::texture_unit_cur = &GOL::texture_unit_states[0];
    c_map map;
    map.blend_equation = 5;  // "MULTIPLY"
    map.blend_src = 1;       // "ONE"
    map.blend_dst = 1;
    map.tex_env_mode = 1;    // "REPLACE"
    map.update();
    GLint value = 0;
    qgl::glGetIntegerv(GL_BLEND_EQUATION_RGB, &value);
    EXPECT_EQ(value, GL_FUNC_ADD);
    EXPECT_TRUE(qgl::glIsEnabled(GL_BLEND));
    qgl::glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_ONE);
    qgl::glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_REPLACE);
    EXPECT_EQ(c_map::cur(), &map);

    // Blend off switches blending and the alpha test off.
    map.blend = false;
    map.update();
    EXPECT_FALSE(qgl::glIsEnabled(GL_BLEND));
    EXPECT_FALSE(qgl::glIsEnabled(GL_ALPHA_TEST));

    // The texture parameters on the bound texture.
    GLuint tex = 0;
    qgl::glGenTextures(1, &tex);
    qgl::glBindTexture(GL_TEXTURE_2D, tex);
    map.tex_wrap[0] = 2;  // "REPEAT"
    map.tex_wrap[1] = 3;  // "MIRRORED_REPEAT"
    map.tex_force_min_mag = true;
    map.tex_2d_minification = 1;
    map.tex_2d_magnification = 0;
    map.apply_tex_params_2d();
    qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_MIRRORED_REPEAT);
    qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    qgl::glDeleteTextures(1, &tex);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The camera_index row opens the camera of its index among the current
// layers group's cameras, whatever camera_use chooses; a row a case.
TEST_F(RenderNodes, TheCameraIndexRowOpensTheCameraOfItsIndex)
{
    c_materials parent;
    c_map* map = c_obj_ui::obj_new<c_map>(&parent);
    c_quorvelcam* cam = c_obj_ui::obj_new<c_quorvelcam>(&parent);
    ASSERT_TRUE(map && cam);
    index_camera = cam;
    c_map::camera_by_index = [](INT32 index) -> c_obj_ui* { return index == 3 ? index_camera : nullptr; };
    constexpr INT32 ROW_CAMERA_INDEX = 50;
    ASSERT_STREQ(map->_params.get_param(ROW_CAMERA_INDEX)->get_name(), "camera_index");
    struct index_case {
        INT32 camera_use, camera_index;
        bool opens;
    };
    const index_case cases[] = {{0, 3, true}, {1, 3, true}, {2, 3, true}, {0, 2, false}, {2, 2, false}};
    for (const index_case& c : cases) {
        map->camera_use = c.camera_use;
        map->camera_index = c.camera_index;
        map->param_attach();
        const c_param* row = map->_params.get_param(ROW_CAMERA_INDEX);
        EXPECT_EQ(row->more ? row->more->get_attached_obj() : nullptr, c.opens ? cam : nullptr)
            << "camera_use " << c.camera_use << ", camera_index " << c.camera_index;
    }
    c_map::camera_by_index = nullptr;
    index_camera = nullptr;
}

TEST_F(RenderNodes, ProjectorCameraAndUvSourceAreFoundByName)
{
    c_materials parent;  // any node holding the map and its neighbours
    c_map* map = c_obj_ui::obj_new<c_map>(&parent);
    c_quorvelcam* cam = c_obj_ui::obj_new<c_quorvelcam>(&parent);
    c_obj_ui* module = c_obj_ui::obj_new<c_bdd_empty>(&parent);
    ASSERT_TRUE(map && cam && module);
    cam->_name_symbo.set("proj");
    module->_name_symbo.set("uvsrc");

    EXPECT_EQ(map->projector_camera(), nullptr);  // "No"
    map->camera_use = 1;                          // "BY_NAME"
    map->camera_name_symbo.set("proj");
    EXPECT_EQ(map->projector_camera(), cam);
    EXPECT_EQ(map->projector_camera(), cam);  // kept
    cam->_name_symbo.set("other");
    EXPECT_EQ(map->projector_camera(), nullptr);
    map->camera_use = 2;  // "BY_INDEX": through the module tree
    index_camera = cam;
    c_map::camera_by_index = [](INT32 index) -> c_obj_ui* { return index == 3 ? index_camera : nullptr; };
    map->camera_index = 3;
    EXPECT_EQ(map->projector_camera(), cam);
    map->camera_index = 2;
    EXPECT_EQ(map->projector_camera(), nullptr);
    c_map::camera_by_index = nullptr;

    // A module of another class than "bdd_uv" is refused at each update:
    // the line once in full, then counted, and in full again after a quiet
    // minute.
    map->uv_src_bdd_use = true;
    map->uv_src_bdd_name_symbo.set("uvsrc");
    {
        const std::string line = "c_map::update() found a bdd but this not a bdd_uv";
        repeat_rule_on rule;
        print_probe probe;
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(map->uv_source(), nullptr);
        EXPECT_EQ(repeat_rule_on::in_full(probe.lines(), line), 1) << ::testing::PrintToString(probe.lines());
        rule.pass(1.5);
        EXPECT_EQ(repeat_rule_on::counts(probe.lines(), line), 1) << ::testing::PrintToString(probe.lines());
        rule.pass(61);
        EXPECT_EQ(map->uv_source(), nullptr);
        EXPECT_EQ(repeat_rule_on::in_full(probe.lines(), line), 2) << ::testing::PrintToString(probe.lines());
    }
    map->uv_src_bdd_name_symbo.set("nothing");
    EXPECT_EQ(map->uv_source(), nullptr);
}

TEST_F(RenderNodes, ScrollingReachesTheGeneratedCoordinates)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::state_cache = GOL::state_cache_rec{};
    GOL::texture_unit_cur = &GOL::texture_unit_states[0];
    const FLOAT64 time_saved = clock_time, origin_saved = time_origin, reset_saved = clock_reset_time;
    c_map map;
    map.tex_use = 2;
    map.tex_implicit = false;  // "OBJECT" planes
    map.tex_speed[0] = 1;      // speed 1, factor 1
    // The first step counts from the clock's last reset (100), not from its
    // origin.
    clock_time = 100;
    clock_reset_time = 100;
    time_origin = 97;
    map.update();
    clock_time = 101;
    map.update();
    EXPECT_FLOAT_EQ(map.offset[0], -1);
    clock_time = 101.5;
    map.update();
    EXPECT_FLOAT_EQ(map.offset[0], -1.5f);
    map.draw();
    // The S plane's constant: offset - origin + 0.5.
    FLOAT32 plane[4] = {};
    ::glGetTexGenfv(GL_S, GL_OBJECT_PLANE, plane);
    EXPECT_FLOAT_EQ(plane[3], -1.0f);
    GLint mode = 0;
    ::glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_OBJECT_LINEAR);
    EXPECT_TRUE(qgl::glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(qgl::glIsEnabled(GL_TEXTURE_2D));
    // The generators' window follows too.
    ASSERT_EQ(map_current(), &map.settings);
    EXPECT_FLOAT_EQ(map.settings.u_start, -1.5f);
    clock_time = time_saved;
    time_origin = origin_saved;
    clock_reset_time = reset_saved;
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------- materials bank

TEST_F(RenderNodes, MaterialBankNamesTheFilesAndRefusesNamesOutsideTheShow)
{
    const files_test::cwd_keep cwd;
    ASSERT_EQ(c_dir::push_def(dir.string().c_str()), 0);
    {
        c_materials table;
        c_bind* bank = table.bind();
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->nb, c_materials::BANK_NB);
        EXPECT_STREQ(bank->get_file_ext(), "mat_bind");
        c_material* zero = table.get_material(0);
        ASSERT_NE(zero, nullptr);
        zero->reflection = 0.75f;  // a material left at its start values writes no file
        c_material* three = table.get_material(3);
        ASSERT_NE(three, nullptr);
        three->shininess = 0.25f;
        // Item 3 names a file of the user's; item 0 gets the default name.
        o_str mine("mine/shiny");
        bank->set_item_name(3, &mine);
        ASSERT_EQ(c_obj_ui::save_to_file(&table, "show", "materials"), 0);
        EXPECT_TRUE(std::filesystem::exists(dir / "material" / "mat_000.mat"));
        EXPECT_TRUE(std::filesystem::exists(dir / "mine" / "shiny.mat"));
        EXPECT_TRUE(std::filesystem::exists(dir / "show.mat_bind"));
        EXPECT_STREQ(bank->items[0].c_str(), "material/mat_000");

        // Names that lead outside the show folder are not written to.
        for (const char* outside : {"../escape", "/tmp/qvk_escape", "a/../../escape"}) {
            SCOPED_TRACE(outside);
            EXPECT_FALSE(c_materials::name_inside_show(outside));
            o_str name(outside);
            bank->set_item_name(3, &name);
            print_probe probe;
            ASSERT_EQ(c_obj_ui::save_to_file(&table, "show", "materials"), 0);
            EXPECT_TRUE(probe.has("outside the show folder"));
            EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "escape.mat"));
            EXPECT_FALSE(std::filesystem::exists("/tmp/qvk_escape.mat"));
            EXPECT_TRUE(std::filesystem::exists(dir / "material" / "mat_003.mat"));
        }
        EXPECT_TRUE(c_materials::name_inside_show("material/mat_003"));
        bank->set_item_name(3, &mine);
        ASSERT_EQ(c_obj_ui::save_to_file(&table, "show", "materials"), 0);
    }
    {
        // A load reads the bank, then the materials it names.
        c_materials other;
        ASSERT_EQ(c_obj_ui::load_from_file(&other, "show"), 0);
        ASSERT_NE(other.find_material(3), nullptr);
        EXPECT_FLOAT_EQ(other.find_material(3)->shininess, 0.25f);
        ASSERT_NE(other.find_material(0), nullptr);
        EXPECT_FLOAT_EQ(other.find_material(0)->reflection, 0.75f);
        EXPECT_EQ(other.find_material(1), nullptr);
    }
    {
        // A ".nil" name is never loaded.
        std::ofstream(dir / "skip.nil.mat") << "Shininess = 0.5\n";
        c_materials table;
        o_str nil("skip.nil");
        table.bind()->set_item_name(5, &nil);
        ASSERT_EQ(c_obj_ui::save_to_file(table.bind(), "nil_bank", "mat_bind"), 0);
        c_materials other;
        ASSERT_EQ(c_obj_ui::load_from_file(&other, "nil_bank.materials"), 0);
        EXPECT_EQ(other.find_material(5), nullptr);
    }
    c_dir::pop_def();
}

// ---------------------------------------------------------------- stereo

TEST_F(RenderNodes, StereoFieldsWithoutQuadBuffers)
{
    c_stereo stereo;
    EXPECT_TRUE(stereo.field_first);
    c_stereo::quad_buffer_have = false;
    stereo._active = true;
    stereo.quad_buffer_asked = true;
    stereo.update();
    EXPECT_FALSE(stereo.quad_buffer_used);
    EXPECT_EQ(stereo.frame_state()->quad_buffer_used, false);
    EXPECT_TRUE(stereo.frame_state()->active);

    // Flip: the buffer alternates every field; the right one is the second.
    stereo.do_flip = true;
    stereo.set_right_buffer(false);
    EXPECT_TRUE(stereo.next_field());
    EXPECT_TRUE(stereo.right_buffer);
    EXPECT_TRUE(stereo.right_eye);
    EXPECT_FALSE(stereo.field_first);
    EXPECT_TRUE(stereo.field_for_update);  // no quad buffers: each field updates
    EXPECT_TRUE(stereo.next_field());
    EXPECT_FALSE(stereo.right_buffer);
    EXPECT_TRUE(stereo.field_first);

    // Fixed eye: the buffer stays; eye_swap draws the other eye.
    stereo.do_flip = false;
    stereo.eye_swap = true;
    stereo.set_right_buffer(true);
    stereo.next_field();
    EXPECT_TRUE(stereo.right_buffer);
    EXPECT_FALSE(stereo.right_eye);
    stereo.next_field();
    EXPECT_TRUE(stereo.right_buffer);

    // With quad buffers the right field does not update.
    c_stereo::quad_buffer_have = true;
    stereo.update();
    stereo.set_right_buffer(true);
    EXPECT_FALSE(stereo.field_for_update);
    c_stereo::quad_buffer_have = false;

    stereo.line_code = true;
    stereo.line_code_pixel_nb = 0;
    EXPECT_FLOAT_EQ(stereo.line_code_height(), 0);
    stereo.line_code_pixel_nb = 5;
    EXPECT_FLOAT_EQ(stereo.line_code_height(), 5);
    stereo._active = false;
    EXPECT_FLOAT_EQ(stereo.line_code_height(), 0);
    stereo.set_right_buffer(true);
    EXPECT_TRUE(stereo.field_first);
}

// The line code at the bottom of the window: a bar over the left quarter in
// a left field, over three quarters in a right one, the rest black; the two
// strips go as vertex arrays where the GL layer avoids vertex calls, else
// one call a vertex.
TEST_F(RenderNodes, StereoLineCodeDrawsItsStripsAsTheVertexSettingAsks)
{
    gl_test_context ctx(64, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const vertex_array_scope arrays;
    const render_area_geometry saved_geometry = render_geometry;
    render_geometry.window_w = 64;
    c_stereo stereo;
    stereo._active = true;
    stereo.line_code = true;
    stereo.line_code_pixel_nb = 4;
    const struct {
        bool right, blue;
        unsigned bar;
        int bar_end;
    } fields[] = {{false, false, 0xFFFFFFu, 16}, {true, true, 0x0000FFu, 48}};
    for (const auto& c : strip_swatch_cases) {
        for (const auto& f : fields) {
            SCOPED_TRACE(std::string(c.name) + (f.right ? ", right field" : ", left field"));
            GOL::vertex_call_avoid = c.arrays;
            stereo.right_buffer = f.right;
            stereo.line_code_blue = f.blue;
            GOL::set_color(-1, -1, -1, -1);
            GOL::set_viewport(0, 0, 64, 16);  // through its shadow, as the code sets it
            qgl::glClearColor(1, 0, 0, 1);
            qgl::glClear(GL_COLOR_BUFFER_BIT);
            {
                gl_counting_scope count;
                stereo.draw_line_code();
                expect_strip_calls(count, c, 2);
            }
            qgl::glFinish();
            EXPECT_EQ(swatch_pixel(1, 1), f.bar);
            EXPECT_EQ(swatch_pixel(f.bar_end - 2, 2), f.bar);
            EXPECT_EQ(swatch_pixel(f.bar_end + 2, 2), 0x000000u);
            EXPECT_EQ(swatch_pixel(62, 3), 0x000000u);
            // Above the line code's rows the window is left as it was.
            EXPECT_EQ(swatch_pixel(8, 8), 0xFF0000u);
        }
    }
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    render_geometry = saved_geometry;
}

}  // namespace
