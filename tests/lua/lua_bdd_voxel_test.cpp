// The voxel functions of the module table: shapes and named operations on
// the Lua current voxel module, render brackets, lines, colours and colour
// maps.
#include "base/print_probe.h"
#include "bdd/image/bdd_img.h"
#include "bdd/point/point_modules.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "lua_bdd_family_fixture.h"

namespace {

class c_test_bank : public c_bind_img<c_img_2d> {
public:
    c_test_bank() : c_bind_img<c_img_2d>(1, 16) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

// ---------------------------------------------------------------- voxels

TEST_F(lua_bdd_family, VoxelShapesAndOperationsOnTheLuaCurrentModule)
{
    auto* v = new c_bdd_voxel();
    set_ref("V", v);
    auto* pa = new c_bdd_particle();
    set_ref("PA", pa);
    EXPECT_TRUE(has(run("qvk.bdd.render_boule(0, 0, 0, 1)"), "No cur bdd, so can return bdd of class"));
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(PA)"), "");
    EXPECT_TRUE(has(run("qvk.bdd.render_cube(0, 0, 0, 1)"),
                    "object is not from class bdd_voxel but of class bdd_particle"));
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(V)"), "");

    // Cell 23 along x sits at 0.46875 of a cube of half size 0.5: solid with
    // hardness 1, almost at the edge colour with hardness 0.
    ASSERT_EQ(run("qvk.bdd.render_cube(0, 0, 0, 1)"), "");
    EXPECT_FLOAT_EQ(v->cell(0, 23, 16, 16)[3], 1.f);
    ASSERT_EQ(run("qvk.bdd.render_op1('clear', 1)"), "");
    EXPECT_FLOAT_EQ(v->cell(0, 23, 16, 16)[3], 0.f);
    ASSERT_EQ(run("qvk.bdd.render_cube(0, 0, 0, 1, nil)"), "");
    EXPECT_FLOAT_EQ(v->cell(0, 23, 16, 16)[3], 0.0625f);
    EXPECT_FLOAT_EQ(v->cell(0, 16, 16, 16)[3], 0.9375f);
    EXPECT_FLOAT_EQ(v->cell(0, 25, 16, 16)[3], 0.f);  // outside the cube

    ASSERT_EQ(run("qvk.bdd.render_op1('fill', 1, 0.25, 0.5, 0.75, 1)"), "");
    for (const FLOAT32* c : {v->cell(0, 0, 0, 0), v->cell(0, 31, 31, 31)}) {
        EXPECT_FLOAT_EQ(c[0], 0.25f);
        EXPECT_FLOAT_EQ(c[2], 0.75f);
        EXPECT_FLOAT_EQ(c[3], 1.f);
    }
    ASSERT_EQ(run("qvk.bdd.render_op2('copy', 1, 3)"), "");
    EXPECT_FLOAT_EQ(v->cell(2, 5, 5, 5)[1], 0.5f);
    ASSERT_EQ(run("qvk.bdd.render_op1('set_target', 9)"), "");
    EXPECT_EQ(v->buffer_cur, 5);
    ASSERT_EQ(run("qvk.bdd.begin_render()"), "");
    EXPECT_EQ(v->buffer_cur, 0);

    const struct {
        const char* code;
        const char* want;  // "" : accepted
    } rows[] = {
        {"qvk.bdd.render_op1('fill', 1, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)",
         "too many arguments : 19 instead of 18."},
        {"qvk.bdd.render_op2('add', 1)", "not enough arguments : 2 instead of 3 at least."},
        {"qvk.bdd.render_op0('bogus')", "render_op0( bogus, ... ) failed : don't know this operation"},
        {"qvk.bdd.render_op0('clear')", "render_op0( clear, ... ) failed : this operation need buffers"},
        {"qvk.bdd.render_op1('cpy', 1)", "failed : this operation don't need just one buffer"},
        {"qvk.bdd.render_op2('fill', 1, 2)", "failed : this operation don't need two buffers"},
        {"qvk.bdd.render_op0(nil)", "at position 1 nil where string needed"},
        {"qvk.bdd.render_op1('clear', 'x')", "at position 2 no number but a"},
        {"qvk.bdd.render_op3('fill', 1, 2, 3)", ""},
        {"qvk.bdd.render_op0({})", ""},  // an empty name clears the current buffer
        {"qvk.bdd.render_segment(0, 0, 0, 1, 1, 1)", "6 arguments instead of 7 or 8."},
        {"qvk.bdd.render_sphere(0, 0, 0, 1, 1)", "not the right arguments number : 5 instead of 6."},
        {"qvk.bdd.render_plane_axe(2, -1)", "not the right arguments number : 2 instead of 3."},
    };
    for (const auto& r : rows) {
        const std::string e = run(r.code);
        if (r.want[0] == 0)
            EXPECT_EQ(e, "") << r.code;
        else
            EXPECT_TRUE(has(e, r.want)) << r.code << " -> " << e;
    }
    EXPECT_FLOAT_EQ(v->cell(0, 3, 3, 3)[3], 0.f);

    // A slab across y, graded from the first colour to the second.
    ASSERT_EQ(run("qvk.bdd.render_plane_axe(2, -1, 0)"), "");
    EXPECT_GT(v->cell(0, 20, 3, 20)[3], 0.5f);
    EXPECT_FLOAT_EQ(v->cell(0, 20, 20, 20)[3], 0.f);
    ASSERT_EQ(run("qvk.bdd.render_segment(-1, 0, 0, 1, 0, 0, 0.2)"), "");
    EXPECT_FLOAT_EQ(v->cell(0, 2, 16, 16)[3], 1.f);
    ASSERT_EQ(run("qvk.bdd.render_sphere(0, 0, 0, 1, 0.25, 0.125)"), "");
    EXPECT_FLOAT_EQ(v->cell(0, 24, 16, 16)[3], 1.f);  // on the shell (0.53)
    ASSERT_EQ(run("qvk.bdd.render_cylinder_y(0, 5, 0, 1, 0.25, 0.125)"), "");
    EXPECT_FLOAT_EQ(v->cell(0, 24, 30, 16)[3], 1.f);  // the whole height
    delete pa;
    delete v;
}

TEST_F(lua_bdd_family, VoxelLinesColoursAndColourMaps)
{
    auto* v = new c_bdd_voxel();
    set_ref("V", v);
    auto* pa = new c_bdd_particle();
    set_ref("PA", pa);
    ASSERT_EQ(run("qvk.bdd.add_point_line_y(V, 1, 2, 3, 0.5, 3, 7)"), "");
    ASSERT_EQ(v->points.size(), 3u);
    const FLOAT32 ys[] = {2, 2.5f, 3};
    for (INT32 k = 0; k < 3; ++k) {
        const auto& p = v->points[(size_t)k];
        EXPECT_FLOAT_EQ(p.y, ys[k]);
        EXPECT_EQ(p.above, 2 - k);
        EXPECT_EQ(p.line_count, k == 0 ? 3 : 0);
        EXPECT_EQ(p.value, 7);
        EXPECT_EQ(p.buffer_colour, 1);
        EXPECT_EQ(p.module_colour, 0);
    }
    EXPECT_FLOAT_EQ(v->box_max[1], 3.f);
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(V)"), "");
    ASSERT_EQ(run("qvk.bdd.add_point_line_y(5, 5, 5, 1, 0, 1)"), "");
    EXPECT_EQ(v->lines.size(), 1u);
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.set_line_y(V, 0, true, true)"), "");
        EXPECT_TRUE(probe.has("no line y with index -1."));
        ASSERT_EQ(run("qvk.bdd.set_line_y(2, true, true)"), "");
        EXPECT_TRUE(probe.has("no line y with index 1."));
    }
    EXPECT_EQ(v->points[0].module_colour, 0);
    ASSERT_EQ(run("qvk.bdd.set_line_y(1, false, 1)"), "");
    for (const auto& p : v->points) {
        EXPECT_EQ(p.buffer_colour, 0);
        EXPECT_EQ(p.module_colour, 1);
    }
    EXPECT_TRUE(has(run("qvk.bdd.begin_render(PA)"), "at position 1 object is not from class bdd_voxel"));
    EXPECT_TRUE(has(run("qvk.bdd.end_render(PA)"), "at position 1 object is not from class bdd_voxel"));
    EXPECT_EQ(run("qvk.bdd.end_render()"), "");

    // Colours: slot from 1, alpha 1 by default; a slot outside 1..8 writes nothing.
    ASSERT_EQ(run("qvk.bdd.set_color(2, 0.1, 0.2, 0.3)"), "");
    EXPECT_FLOAT_EQ(v->colours[1][2], 0.3f);
    EXPECT_FLOAT_EQ(v->colours[1][3], 1.f);
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.set_color(9, 0.5, 0.5, 0.5, 0.5)"), "");
        ASSERT_EQ(run("qvk.bdd.set_color(0, 0.5, 0.5, 0.5, 0.5)"), "");
        EXPECT_EQ(probe.count("no colour slot"), 2);
    }
    EXPECT_FLOAT_EQ(v->colours[0][0], 1.f);
    EXPECT_FLOAT_EQ(v->colours[7][3], 1.f);

    // Colour maps from the 2D bank.
    c_test_bank bank;
    bdd_img_bank = &bank;
    ASSERT_EQ(run("qvk.bdd.set_color_map(1, 2)"), "");
    EXPECT_TRUE(v->colour_map_on);
    ASSERT_NE(v->maps[0].image, nullptr);
    const FLOAT32 abcd[] = {0, 0.5f, 1, 1};
    for (INT32 k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(v->maps[0].abcd[k], abcd[k]);
    ASSERT_EQ(run("qvk.bdd.set_color_map(1)"), "");
    EXPECT_FALSE(v->colour_map_on);
    ASSERT_EQ(run("qvk.bdd.set_color_map(3, 2, 0.25)"), "");
    EXPECT_FALSE(v->colour_map_on);
    EXPECT_FLOAT_EQ(v->maps[2].abcd[0], 0.25f);
    ASSERT_EQ(run("qvk.bdd.set_color_map(1, -1)"), "");
    EXPECT_FALSE(v->colour_map_on);
    EXPECT_TRUE(has(run("qvk.bdd.set_color_map(1, 2, 3, 4, 5, 6, 7)"), "too many arguments : 7 instead of 6."));
    bdd_img_bank = nullptr;

    // Another class answers set_color with its own message.
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(PA)"), "");
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.set_color(1, 1, 1, 1)"), "");
        EXPECT_TRUE(probe.has("method c_bdd::set_color() not implemented"));
    }
    ASSERT_EQ(run("qvk.bdd.set_lua_cur()"), "");
    EXPECT_TRUE(has(run("qvk.bdd.set_color(1, 1, 1, 1)"), "No cur bdd."));
    delete pa;
    delete v;
}

}  // namespace
