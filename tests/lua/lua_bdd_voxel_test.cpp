// The voxel functions of the module table: shapes and named operations on
// the Lua current voxel module, render brackets, lines, colours and colour
// maps.
#include "base/print_probe.h"
#include "bdd/image/bdd_img.h"
#include "bdd/point/point_modules.h"
#include "image/bind_img.h"
#include "gol/tex/pixel_format.h"
#include "image/img_2d.h"
#include "lua_bdd_family_fixture.h"

namespace {

// Drives the voxel calls of qvk.bdd from Lua text and checks the outcome on the C++ objects the
// scripts refer to. Each test creates a voxel and a particle, publishes them as Lua globals with
// set_ref, and reads points, colours and colour maps straight from the voxel after a call. Calls
// that name no object act on the one chosen by set_lua_cur, so that choice has to come first. run
// returns the error text, with "" for an accepted call, while print_probe catches messages that
// are printed instead of raised. The small image bank serves the colour map checks, which point
// the global bdd_img_bank at it.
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
    // Has to run before the first set_lua_cur, as it needs the state in which no object is
    // current.
    EXPECT_TRUE(has(run("qvk.bdd.render_boule(0, 0, 0, 1)"), "No cur bdd, so can return bdd of class"));
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(PA)"), "");
    // The class is checked by the shape call, not by the choice: set_lua_cur took the particle
    // without an error.
    EXPECT_TRUE(has(run("qvk.bdd.render_cube(0, 0, 0, 1)"),
                    "object is not from class bdd_voxel but of class bdd_particle"));
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(V)"), "");
    // One line on the y axis, points at y -1, -0.5, 0, 0.5, 1; a second at x 3.
    ASSERT_EQ(run("qvk.bdd.add_point_line_y(0, -1, 0, 0.5, 5, 0)"), "");
    // Points are appended, so this line takes indices 5 to 9. On either line point k has y = -1 +
    // 0.5 * (k % 5), and the index checks below rely on that.
    ASSERT_EQ(run("qvk.bdd.add_point_line_y(3, -1, 0, 0.5, 5, 1)"), "");
    ASSERT_EQ(v->point_nb, 10);
    // Colour 1 clear, colour 2 white, replaced: red shows the weight.
    ASSERT_EQ(run("qvk.bdd.set_color(1, 0, 0, 0, 0)"), "");
    ASSERT_EQ(run("qvk.bdd.set_color(2, 1, 1, 1, 1)"), "");
    v->blend_mode = 0;
    v->update();
    // Both lambdas read buffer 0, which the scripts call 1. Red tells the weight and alpha tells
    // whether the shape wrote the point at all: in the graded slab further down, point 0 has red 0
    // but alpha 1.
    const auto red = [&](INT32 k) { return v->points[k].buffers[0][0]; };
    const auto alpha = [&](INT32 k) { return v->points[k].buffers[0][3]; };

    // A cube of half size 0.5: hard by default, soft with nil (hardness 0).
    ASSERT_EQ(run("qvk.bdd.render_cube(0, 0, 0, 1)"), "");
    // Point 2 is the centre of the cube. Points 1 and 3, at y -0.5 and 0.5, lie exactly on its
    // faces and are left unchecked.
    EXPECT_FLOAT_EQ(red(2), 1.f);
    EXPECT_FLOAT_EQ(alpha(0), 0.f);  // outside the cube
    EXPECT_FLOAT_EQ(alpha(5), 0.f);  // the other line
    // Cleared between shapes, since a point left over from the last one would break the alpha 0
    // checks of the next.
    ASSERT_EQ(run("qvk.bdd.render_op1('clear', 1)"), "");
    EXPECT_FLOAT_EQ(alpha(2), 0.f);
    ASSERT_EQ(run("qvk.bdd.render_cube(0, 0, 0, 1.5, nil)"), "");
    // Size 1.5 gives half size 0.75. Point 1 is 0.5 from the centre, so its weight is 1 - 0.5 /
    // 0.75 = 1/3.
    EXPECT_NEAR(red(1), 1.f / 3, 1e-6);  // 0.5 of 0.75 from the centre
    EXPECT_FLOAT_EQ(red(2), 1.f);

    // After the name come the buffer and the four channel values. Points 0 and 9, the first and
    // the last, show that the fill covers both lines.
    ASSERT_EQ(run("qvk.bdd.render_op1('fill', 1, 0.25, 0.5, 0.75, 1)"), "");
    for (INT32 k : {0, 9}) {
        EXPECT_FLOAT_EQ(v->points[k].buffers[0][0], 0.25f);
        EXPECT_FLOAT_EQ(v->points[k].buffers[0][2], 0.75f);
        EXPECT_FLOAT_EQ(v->points[k].buffers[0][3], 1.f);
    }
    // The destination comes first: buffer 3 receives buffer 1, so index 2 now holds the green 0.5
    // of the fill.
    ASSERT_EQ(run("qvk.bdd.render_op2('copy', 3, 1)"), "");
    EXPECT_FLOAT_EQ(v->points[5].buffers[2][1], 0.5f);
    // Slot 9 would be index 8, but the target is held at 5. begin_render puts it back to 0, so the
    // shapes that follow write the buffer the lambdas read.
    ASSERT_EQ(run("qvk.bdd.render_op1('set_target', 9)"), "");
    EXPECT_EQ(v->buffer_target, 5);
    ASSERT_EQ(run("qvk.bdd.begin_render()"), "");
    EXPECT_EQ(v->buffer_target, 0);
    ASSERT_EQ(run("qvk.bdd.render_op1('clear', 1)"), "");

    // want is a piece of the error text. The counts include the operation's name: 'fill', one
    // buffer and 17 values make 19. Names are matched by case, so 'Clear' is unknown, and a known
    // name is still refused when the function passes a number of buffers it does not take. A table
    // as name counts as an unknown operation, whereas nil is a type error.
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
        {"qvk.bdd.render_op2('set_target', 1, 2)", "failed : this operation don't need two buffers"},
        {"qvk.bdd.render_op1('Clear', 1)", "failed : don't know this operation"},
        {"qvk.bdd.render_op0(nil)", "at position 1 nil where string needed"},
        {"qvk.bdd.render_op1('clear', 'x')", "at position 2 no number but a"},
        {"qvk.bdd.render_op3('fill', 1, 2, 3)", ""},
        {"qvk.bdd.render_op3('copy', 1, 2, 3)", ""},
        {"qvk.bdd.render_op0({})", "failed : don't know this operation"},
        {"qvk.bdd.render_segment(0, 0, 0, 1, 1, 1)", "6 arguments instead of 7 or 8."},
        {"qvk.bdd.render_sphere(0, 0, 0, 1, 1)", "not the right arguments number : 5 instead of 6."},
        {"qvk.bdd.render_plane_axe(2, -1)", "not the right arguments number : 2 instead of 3."},
        {"qvk.bdd.render_plane_axe('y', -1, 0)", "at position 1 no number but a"},
    };
    for (const auto& r : rows) {
        const std::string e = run(r.code);
        // Compared for equality, because an empty text is found inside every string and a search
        // would prove nothing.
        if (r.want[0] == 0)
            EXPECT_EQ(e, "") << r.code;
        else
            EXPECT_TRUE(has(e, r.want)) << r.code << " -> " << e;
    }
    // No row may leave a mark in buffer 1. The first one would have written alpha 4 had its
    // argument count not stopped it before the fill.
    for (INT32 k = 0; k < 10; ++k)
        EXPECT_FLOAT_EQ(alpha(k), 0.f) << k;

    // A slab across y (axis 2 from the script) from -1 to 0, graded.
    ASSERT_EQ(run("qvk.bdd.render_plane_axe(2, -1, 0)"), "");
    // The weight is the distance travelled through the slab: y -1 gives 0, y -0.5 gives 0.5 and y
    // 0 gives 1. Point 3, at y 0.5, is beyond it and stays clear.
    EXPECT_FLOAT_EQ(red(0), 0.f);
    EXPECT_FLOAT_EQ(alpha(0), 1.f);
    EXPECT_FLOAT_EQ(red(1), 0.5f);
    EXPECT_FLOAT_EQ(red(2), 1.f);
    EXPECT_FLOAT_EQ(alpha(3), 0.f);
    ASSERT_EQ(run("qvk.bdd.render_op1('clear', 1)"), "");
    // A capsule along x through both lines, 0.2 across.
    ASSERT_EQ(run("qvk.bdd.render_segment(-1, 0, 0, 4, 0, 0, 0.2)"), "");
    // Points 2 and 7 are at y 0 with x 0 and 3, both on the segment from x -1 to 4. Point 3 is 0.5
    // away from it, too far for a width of 0.2.
    EXPECT_FLOAT_EQ(red(2), 1.f);
    EXPECT_FLOAT_EQ(red(7), 1.f);
    EXPECT_FLOAT_EQ(alpha(3), 0.f);
    ASSERT_EQ(run("qvk.bdd.render_op1('clear', 1)"), "");
    // A spherical shell of radius 1: the line's ends, not its middle.
    ASSERT_EQ(run("qvk.bdd.render_sphere(0, 0, 0, 2, 0.25, 0.125)"), "");
    // Size 2 means radius 1. Points 0 and 4, at y -1 and 1, are at that distance, while point 2 is
    // the centre itself.
    EXPECT_FLOAT_EQ(red(0), 1.f);
    EXPECT_FLOAT_EQ(red(4), 1.f);
    EXPECT_FLOAT_EQ(alpha(2), 0.f);
    ASSERT_EQ(run("qvk.bdd.render_op1('clear', 1)"), "");
    // A vertical shell of radius 3 round the first line: the second, whole.
    ASSERT_EQ(run("qvk.bdd.render_cylinder_y(0, 5, 0, 6, 0.25, 0.125)"), "");
    // Size 6 means radius 3, and the distance is taken from the vertical axis, so the points at x
    // 3 get full weight whatever their y. The first line lies on the axis, at distance 0.
    for (INT32 k = 5; k < 10; ++k)
        EXPECT_FLOAT_EQ(red(k), 1.f) << k;
    EXPECT_FLOAT_EQ(alpha(2), 0.f);
    // The form of call that failed at the start is accepted now that a voxel is current.
    ASSERT_EQ(run("qvk.bdd.render_boule(3, 0, 0, 0.6)"), "");
    delete pa;
    delete v;
}

TEST_F(lua_bdd_family, VoxelLinesColoursAndColourMaps)
{
    auto* v = new c_bdd_voxel();
    set_ref("V", v);
    auto* pa = new c_bdd_particle();
    set_ref("PA", pa);
    // V as first argument names the object, so this works before any set_lua_cur.
    ASSERT_EQ(run("qvk.bdd.add_point_line_y(V, 1, 2, 3, 0.5, 3, 7)"), "");
    ASSERT_EQ(v->point_nb, 3);
    const FLOAT32 ys[] = {2, 2.5f, 3};
    for (INT32 k = 0; k < 3; ++k) {
        const auto& p = v->points[k];
        EXPECT_FLOAT_EQ(p.y, ys[k]);
        // image_y runs against the point order, 2, 1, 0, and the first point of a line alone
        // carries the number of points in line_nb.
        EXPECT_EQ(p.image_y, 2 - k);
        EXPECT_EQ(p.line_nb, k == 0 ? 3 : 0);
        EXPECT_EQ(p.image_x, 7);
        EXPECT_EQ(p.on, 1);
        EXPECT_EQ(p.forced, 0);
    }
    EXPECT_FLOAT_EQ(v->bounds[4], 3.f);
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(V)"), "");
    // A count of 0 is accepted without an error and adds no line.
    ASSERT_EQ(run("qvk.bdd.add_point_line_y(5, 5, 5, 1, 0, 1)"), "");
    EXPECT_EQ(v->line_nb, 1);
    // A line with a point that is no finite position: refused with the
    // function's line (its repeats held), nothing added.
    {
        print_probe probe;
        // The calls give NaN, infinities and overflows: with a step of 3e38 the third y would be
        // 6e38, above the largest 32-bit float, and 1e39 does not fit one at all.
        for (const char* call :
             {"qvk.bdd.add_point_line_y(0/0, 0, 0, 1, 3, 0)", "qvk.bdd.add_point_line_y(0, 1/0, 0, 1, 3, 0)",
              "qvk.bdd.add_point_line_y(0, 0, 0, -1/0, 3, 0)", "qvk.bdd.add_point_line_y(0, 0, 0, 3e38, 3, 0)",
              "qvk.bdd.add_point_line_y(0, 0, 1e39, 1, 3, 0)"}) {
            ASSERT_EQ(run(call), "") << call;
            EXPECT_EQ(v->point_nb, 3) << call;
            EXPECT_EQ(v->line_nb, 1) << call;
        }
        EXPECT_TRUE(probe.has("add_point_line_y() : the line from ("));
        EXPECT_TRUE(probe.has("should be finite: refused"));
    }
    {
        print_probe probe;
        // Scripts count lines from 1 and the message shows the index from 0: 0 is reported as -1,
        // and 2 as 1, one past the only line.
        ASSERT_EQ(run("qvk.bdd.set_line_y(V, 0, true, true)"), "");
        EXPECT_TRUE(probe.has("no line y with index -1."));
        ASSERT_EQ(run("qvk.bdd.set_line_y(2, true, true)"), "");
        EXPECT_TRUE(probe.has("no line y with index 1."));
    }
    EXPECT_EQ(v->points[0].forced, 0);
    // The first flag goes to on and the second to forced, for every point of the line. The number
    // 1 is read as true.
    ASSERT_EQ(run("qvk.bdd.set_line_y(1, false, 1)"), "");
    for (INT32 k = 0; k < v->point_nb; ++k) {
        EXPECT_EQ(v->points[k].on, 0);
        EXPECT_EQ(v->points[k].forced, 1);
    }
    EXPECT_TRUE(has(run("qvk.bdd.begin_render(PA)"), "at position 1 object is not from class bdd_voxel"));
    EXPECT_TRUE(has(run("qvk.bdd.end_render(PA)"), "at position 1 object is not from class bdd_voxel"));
    // Without an argument the current voxel is used, and it is accepted although no begin_render
    // has succeeded on it here.
    EXPECT_EQ(run("qvk.bdd.end_render()"), "");

    // Colours: slot from 1, alpha 1 by default; a slot above 8 sets colour
    // 8, one of 0 or below colour 1.
    ASSERT_EQ(run("qvk.bdd.set_color(2, 0.1, 0.2, 0.3)"), "");
    EXPECT_FLOAT_EQ(v->colors[1][2], 0.3f);
    EXPECT_FLOAT_EQ(v->colors[1][3], 1.f);
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.set_color(9, 0.5, 0.5, 0.5, 0.25)"), "");
        EXPECT_FLOAT_EQ(v->colors[7][3], 0.25f);
        ASSERT_EQ(run("qvk.bdd.set_color(0, 0.5, 0.5, 0.5, 0.5)"), "");
        EXPECT_FLOAT_EQ(v->colors[0][0], 0.5f);
        // The lowest 32-bit integer cannot have 1 taken from it without overflow, yet it must
        // still land on colour 1. Red 0.75 differs from the 0.5 already there, so the write shows.
        ASSERT_EQ(run("qvk.bdd.set_color(-2147483648, 0.75, 0.5, 0.5, 0.5)"), "");
        EXPECT_FLOAT_EQ(v->colors[0][0], 0.75f);
        EXPECT_EQ(probe.count("no colour slot"), 0);
    }
    // The alpha left out is written as 1 over the 0.25 set through slot 9, not kept.
    ASSERT_EQ(run("qvk.bdd.set_color(8, 0.5, 0.5, 0.5)"), "");
    EXPECT_FLOAT_EQ(v->colors[7][3], 1.f);

    // Colour maps from the 2D bank: an image with pixels in slot 2.
    c_test_bank bank;
    bdd_img_bank = &bank;
    c_img_2d* img = bank.get_img(2);
    ASSERT_EQ(img->set_format_and_alloc(2, 2, qvk::RGBA_INT8, "test"), 0);
    img->no_data = 0;
    ASSERT_EQ(run("qvk.bdd.set_color_map(1, 2)"), "");
    EXPECT_TRUE(v->color_map_on);
    ASSERT_EQ(v->color_maps[0].image, img);
    // The offsets and scales a map gets when the call gives just its slot and image.
    const FLOAT32 abcd[] = {0, 0.5f, 1, 1};
    const FLOAT32 got[] = {v->color_maps[0].u_offset, v->color_maps[0].v_offset, v->color_maps[0].u_scale,
                           v->color_maps[0].v_scale};
    for (INT32 k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(got[k], abcd[k]);
    ASSERT_EQ(run("qvk.bdd.set_color_map(1)"), "");
    EXPECT_FALSE(v->color_map_on);
    // Turned on again so that the explicit nil below has something to turn off.
    ASSERT_EQ(run("qvk.bdd.set_color_map(1, 2)"), "");
    ASSERT_EQ(run("qvk.bdd.set_color_map(1, nil)"), "");
    EXPECT_FALSE(v->color_map_on);
    // Slots 2 and 3 keep what they are given, but color_map_on stays false: in these checks slot 1
    // alone turned it on.
    ASSERT_EQ(run("qvk.bdd.set_color_map(3, 2, 0.25)"), "");
    EXPECT_FALSE(v->color_map_on);
    EXPECT_FLOAT_EQ(v->color_maps[2].u_offset, 0.25f);
    ASSERT_EQ(run("qvk.bdd.set_color_map(2, 2, 0.5)"), "");
    EXPECT_FALSE(v->color_map_on);
    EXPECT_EQ(v->color_maps[1].image, img);
    ASSERT_EQ(run("qvk.bdd.set_color_map(1, -1)"), "");
    EXPECT_FALSE(v->color_map_on);
    EXPECT_TRUE(has(run("qvk.bdd.set_color_map(1, 2, 3, 4, 5, 6, 7)"), "too many arguments : 7 instead of 6."));
    EXPECT_TRUE(has(run("qvk.bdd.set_color_map()"), "not enough arguments : 0 instead of 1 at least."));
    // The bank is a local, so the global must not keep its address after the test returns.
    bdd_img_bank = nullptr;

    // Another class answers set_color with its own message.
    ASSERT_EQ(run("qvk.bdd.set_lua_cur(PA)"), "");
    {
        print_probe probe;
        ASSERT_EQ(run("qvk.bdd.set_color(1, 1, 1, 1)"), "");
        EXPECT_TRUE(probe.has("method c_bdd::set_color() not implemented"));
    }
    // Without an argument the choice is dropped, which also comes before both objects are deleted.
    ASSERT_EQ(run("qvk.bdd.set_lua_cur()"), "");
    EXPECT_TRUE(has(run("qvk.bdd.set_color(1, 1, 1, 1)"), "No cur bdd."));
    delete pa;
    delete v;
}

}  // namespace
