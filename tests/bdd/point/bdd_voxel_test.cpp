// The voxel module: its lines of points and their growth, its parameter
// rows, the colour a point shows (box region, force, base colour), the
// painted shapes and their weights, the blend modes, the named buffer
// operations, the colours and colour maps, and with a GL context the output
// image, its save trigger and the drawn LEDs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/bdd_multiple.h"
#include "bdd/img_bank.h"
#include "bdd/point/bdd_voxel.h"
#include "common/case_folder.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_fixture.h"
#include "gol/tex/texture.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Fills voxel modules with lines of points, paints shapes into the points' buffers and compares
// the numbers left there with values worked out by hand. Tests change the public parameters and
// then call update(), so that the module takes them over before it paints or gives a colour.
// weight_setup() makes a shape's weight readable as the red channel. The image bank and the layer
// and multiple services are globals that some tests replace, so they are put back by TearDown or
// by the test itself. The VoxelGl tests add a GL context and are skipped where none can be had.
class voxel_test_bank : public c_bind_img<c_img_2d> {
public:
    voxel_test_bank() : c_bind_img<c_img_2d>(1, 16) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

class Voxel : public object_model_test {
protected:
    void TearDown() override
    {
        bdd_layer_service = saved_layer;
        // The bank a test sets here is its own local or a fixture member, so the global pointer
        // must not outlive the test.
        bdd_img_bank = nullptr;
        object_model_test::TearDown();
    }
    c_bdd_voxel* make()
    {
        c_bdd_voxel* v = c_obj_ui::obj_new<c_bdd_voxel>(c_root::root);
        // An ASSERT cannot be used in a function that returns a value, so a failed creation is
        // reported here and the null still reaches the caller.
        EXPECT_NE(v, nullptr);
        return v;
    }
    // Painting that shows the weight: colour 0 clear, colour 1 white,
    // replaced into the buffer (red = w, alpha = w + 1 where painted, 0
    // elsewhere).
    static void weight_setup(c_bdd_voxel* v)
    {
        // Alpha comes out as w + 1 because the source alpha offset starts at 1. This tells a point
        // painted with weight 0 (alpha 1) from one not painted at all (alpha 0), which red alone
        // cannot do.
        const FLOAT32 c0[4] = {0, 0, 0, 0}, c1[4] = {1, 1, 1, 1};
        v->set_color(0, c0);
        v->set_color(1, c1);
        v->blend_mode = 0;
        v->update();
    }
    // Adds count points going up y from (x, y, z). The value becomes the image column of all of
    // them, which matters only to the tests that look at image_x or at the output image.
    static void line(c_bdd_voxel* v, FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 step, INT32 count, INT32 value = 0)
    {
        const FLOAT32 p[3] = {x, y, z};
        v->add_point_line_y(p, step, count, value);
    }
    // Copied when the fixture is constructed, before any SetUp or test body can replace a service.
    bdd_layer_services saved_layer = bdd_layer_service;
};

c_param* row(c_obj_ui* obj, INT32 k)
{
    return obj->_params.get_param(k);
}

}  // namespace

TEST_F(Voxel, LinesOfPointsGrowAndErase)
{
    c_bdd_voxel* v = make();
    {
        print_probe probe;
        line(v, 1, 2, 3, 0.5f, 3, 7);
        // The new capacity is twice the need but at least 256: a need of 3 gives 256, while the
        // need of 302 further down gives 604. The index block of the lines follows the same
        // pattern with a need of 1.
        EXPECT_EQ(probe.count("alloc_point before 3"), 1);
        EXPECT_EQ(probe.count("alloc_point OK now 256"), 1);
        EXPECT_EQ(probe.count("alloc_index before 1"), 1);
        EXPECT_EQ(probe.count("alloc_index OK now 256"), 1);
    }
    ASSERT_EQ(v->point_nb, 3);
    ASSERT_EQ(v->line_nb, 1);
    const FLOAT32 ys[] = {2, 2.5f, 3};
    for (INT32 k = 0; k < 3; ++k) {
        const st_voxel_point& p = v->points[k];
        EXPECT_FLOAT_EQ(p.x, 1) << k;
        EXPECT_FLOAT_EQ(p.y, ys[k]) << k;
        EXPECT_FLOAT_EQ(p.z, 3) << k;
        // Image rows count downwards while y goes up, so the first point of the line, the lowest,
        // gets the last row: with 3 points, point 0 has row 2 and point 2 has row 0.
        EXPECT_EQ(p.image_y, 2 - k) << k;
        EXPECT_EQ(p.image_x, 7) << k;
        // Only the first point of a line carries the line's length; the others hold 0.
        EXPECT_EQ(p.line_nb, k == 0 ? 3 : 0) << k;
        EXPECT_EQ(p.on, 1) << k;
        EXPECT_EQ(p.forced, 0) << k;
        for (INT32 b = 0; b < c_bdd_voxel::BUFFER_NB; ++b)
            for (INT32 c = 0; c < 4; ++c)
                EXPECT_EQ(p.buffers[b][c], 0.f) << k;
    }
    // The bounds start as the origin and only widen, so the minimum stays 0 although the points
    // begin at (1, 2, 3). The maximum is the last point, (1, 3, 3).
    const FLOAT32 bounds[6] = {0, 0, 0, 1, 3, 3};
    for (INT32 k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(v->bounds[k], bounds[k]) << k;
    EXPECT_EQ(v->get_point_pt(2)[1], 3.f);
    EXPECT_EQ(v->get_point_pt(3), nullptr);

    // Nothing for a count of 0 or less; no second growth below the capacity.
    for (INT32 count : {0, -4}) {
        print_probe probe;
        line(v, 5, 5, 5, 1, count);
        EXPECT_EQ(v->point_nb, 3) << count;
        EXPECT_EQ(v->line_nb, 1) << count;
        EXPECT_TRUE(probe.quiet()) << count;
    }
    {
        print_probe probe;
        ASSERT_EQ(v->line_nb, 1);
        // With one line held, 1 is the first index past the end. Both calls must print their
        // message and leave the points alone.
        v->set_line_y(1, false, true);
        v->set_line_y(-1, false, true);
        EXPECT_TRUE(probe.has("no line y with index 1."));
        EXPECT_TRUE(probe.has("no line y with index -1."));
        EXPECT_EQ(v->points[0].forced, 0);
    }
    line(v, -2, -1, 0, 1, 2);
    v->set_line_y(1, false, true);
    EXPECT_EQ(v->points[2].on, 1);
    EXPECT_EQ(v->points[3].on, 0);
    EXPECT_EQ(v->points[4].forced, 1);
    EXPECT_FLOAT_EQ(v->bounds[0], -2);
    EXPECT_FLOAT_EQ(v->bounds[1], -1);

    // Erasing keeps both blocks; the bounds restart from zero.
    const st_voxel_point* block = v->points;
    // The block's address is kept from before the erase, so that the next line can be shown to
    // reuse the same memory.
    v->erase_points();
    EXPECT_EQ(v->point_nb, 0);
    EXPECT_EQ(v->line_nb, 0);
    EXPECT_EQ(v->point_capacity, 256);
    EXPECT_EQ(v->line_capacity, 256);
    {
        print_probe probe;
        line(v, 4, 1, 2, 1, 2);
        EXPECT_FALSE(probe.has("alloc_point"));
    }
    EXPECT_EQ(v->points, block);
    const FLOAT32 again[6] = {0, 0, 0, 4, 2, 2};
    for (INT32 k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(v->bounds[k], again[k]) << k;
    // A growth past the capacity doubles the need.
    {
        print_probe probe;
        // 2 points held + 300 asked = 302, and twice that is 604. The need counts the points
        // already there, not just the new ones.
        line(v, 0, 0, 0, 1, 300);
        EXPECT_TRUE(probe.has("alloc_point before 302"));
        EXPECT_TRUE(probe.has("alloc_point OK now 604"));
    }
    EXPECT_EQ(v->point_nb, 302);
    // A single point: no line of its own, no pixel; none past the capacity.
    const FLOAT32 single[3] = {-7, 0, 0};
    // add_point() does not grow the block, unlike add_point_line_y(). The loop below therefore
    // fills it from 303 up to 604 points, after which a call returns false and changes nothing.
    ASSERT_TRUE(v->add_point(single));
    EXPECT_EQ(v->point_nb, 303);
    EXPECT_EQ(v->points[302].image_x, -1);
    EXPECT_EQ(v->points[302].line_nb, 0);
    EXPECT_FLOAT_EQ(v->bounds[0], -7);
    EXPECT_EQ(v->line_nb, 2);
    while (v->point_nb < v->point_capacity)
        ASSERT_TRUE(v->add_point(single));
    EXPECT_FALSE(v->add_point(single));
    EXPECT_EQ(v->point_nb, v->point_capacity);
    // Unlike erase_points(), this gives the block up: the pointer is null afterwards and the count
    // is 0, so that drawing right after it is harmless.
    v->dealloc();
    EXPECT_EQ(v->points, nullptr);
    EXPECT_EQ(v->point_nb, 0);
    v->draw_single();  // nothing held, nothing drawn
}

// Each point's height is the start plus its index times the step, as one
// float expression: a step not exact in binary (0.1) leaves the last points
// of a long line where a running sum would not.
TEST_F(Voxel, EachPointOfALineIsPlacedFromItsIndex)
{
    struct height_case { FLOAT32 y, step; INT32 count; };
    const height_case cases[] = {{0, 0.1f, 101}, {2, 0.1f, 101}, {-1, 0.1f, 101}, {5, -0.3f, 64}};
    for (const height_case& c : cases) {
        // A new module for each case, so that the index in the block is also the index in the
        // line.
        c_bdd_voxel* v = make();
        line(v, 1, c.y, 3, c.step, c.count);
        ASSERT_EQ(v->point_nb, c.count) << c.y;
        // Compared with ASSERT_EQ and not with a tolerance, because the rounding of the last bit
        // is what is tested.
        for (INT32 k = 0; k < c.count; ++k)
            ASSERT_EQ(v->points[k].y, c.y + static_cast<FLOAT32>(k) * c.step)
                << "y " << c.y << ", step " << c.step << ", point " << k;
    }
}

TEST_F(Voxel, AGrowthThatCannotBeMadeKeepsTheOldBlock)
{
    c_bdd_voxel* v = make();
    line(v, 1, 0, 0, 1, 4, 2);
    st_voxel_point* block = v->points;
    // A mark in the old block: it is read again after the refusals to show that the contents were
    // kept and not only the address.
    v->points[1].buffers[0][0] = 0.5f;
    // Past the rows of the tallest output image (and so past what a
    // capacity can count): refused, nothing added.
    for (INT32 count : {1 << 30, INT32_MAX - 4, INT32_MAX}) {
        // With 4 points held, 2^30 more fit an INT32 but their doubling does not; INT32_MAX - 4
        // brings the sum to exactly INT32_MAX, and INT32_MAX makes the sum itself overflow. The
        // three counts thus cover each place where the arithmetic could wrap.
        print_probe probe;
        line(v, 3, 0, 0, 1, count);
        EXPECT_EQ(probe.count("rows of the tallest output image: refused"), 1) << count;
        EXPECT_EQ(v->points, block) << count;
        EXPECT_EQ(v->point_nb, 4) << count;
        EXPECT_EQ(v->line_nb, 1) << count;
        EXPECT_EQ(v->point_capacity, 256) << count;
        EXPECT_EQ(v->line_capacity, 256) << count;
    }
    EXPECT_FLOAT_EQ(v->points[1].buffers[0][0], 0.5f);
    EXPECT_FLOAT_EQ(v->bounds[3], 1);
    // The module still paints and grows.
    const FLOAT32 p[3] = {1, 1, 0};
    v->update();
    // Point 1 lies at (1, 1, 0), the centre of this ball, so it is certain to be painted. The
    // small line after it shows that growth still works once larger ones were refused.
    v->render_boule(p, 0.5f, 1);
    EXPECT_NE(v->points[1].buffers[0][3], 0.f);
    line(v, 3, 0, 0, 1, 2);
    EXPECT_EQ(v->point_nb, 6);
}

TEST_F(Voxel, CopiesOfTheMultipleNodeOnePerPoint)
{
    c_bdd_voxel* v = make();
    line(v, 1, 0, 2, 1, 3);
    line(v, -1, 0, 0, 1, 1);
    // Only point 0 gets a colour, red with alpha 1, so the red value recorded at each draw shows
    // which point's colour was set at that moment.
    v->points[0].buffers[0][0] = 1;
    v->points[0].buffers[0][3] = 1;
    // These are static because the service lambdas capture nothing. Static objects keep their
    // values between runs of the test, so they are emptied by hand before use.
    static bdd_multiple_grid grid;
    static std::vector<std::vector<FLOAT32>> at;
    static int node_tag = 0;
    grid = bdd_multiple_grid();
    at.clear();
    const bdd_multiple_services saved = bdd_multiple_service;
    bdd_multiple_services& m = bdd_multiple_service;
    m = bdd_multiple_services();
    // Only the address counts here: the module needs a node that is not null, and the other
    // lambdas ignore it.
    m.node = []() -> void* { return &node_tag; };
    m.set_grid = [](void*, const bdd_multiple_grid& g) { grid = g; };
    m.draw_instance = [](void*, const FLOAT32* p) {
        at.push_back({p[0], p[1], p[2], GOL::color_shadow[0]});
    };
    // Each point picks its own instance (its cycled copy), before its draw.
    static std::vector<INT32> picked;
    static size_t drawn_when_picked = 0;
    picked.clear();
    m.select_instance = [](void*, INT32 id) {
        picked.push_back(id);
        // Overwritten at each pick, so at the end it holds the number of draws made before the
        // last pick: 3 of 4 when every pick precedes its own draw, 4 if the picks came after.
        drawn_when_picked = at.size();
    };
    // next() would advance the instance by itself. The -1 it leaves in the list makes the
    // comparison with 0, 1, 2, 3 fail if the module calls it.
    m.next = [](void*, bool) { picked.push_back(-1); };
    v->update();
    v->draw_multiple();
    // Restored before the checks, so that the table is back even if one of them ends the test
    // early.
    bdd_multiple_service = saved;
    EXPECT_EQ(picked, (std::vector<INT32>{0, 1, 2, 3}));
    EXPECT_EQ(drawn_when_picked, 3u) << "the last point picked before its own draw";
    EXPECT_EQ(grid.nb_u, 4);
    EXPECT_EQ(grid.nb, 3);
    // Four points leave three gaps between them, hence a step of 1/3 and not 1/4.
    EXPECT_FLOAT_EQ(grid.step_u, 1.f / 3);
    ASSERT_EQ(at.size(), 4u);
    const std::vector<FLOAT32> want[4] = {{1, 0, 2, 1}, {1, 1, 2, 0}, {1, 2, 2, 0}, {-1, 0, 0, 0}};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(at[k], want[k]) << k;
}

TEST_F(Voxel, ParameterRowsAndInitialValues)
{
    c_bdd_voxel* v = make();
    ASSERT_EQ(v->_params.nb, c_bdd_voxel::PARAM_NB);
    struct row_case {
        INT32 k;
        const char* name;
    };
    // The index is the row's position in the parameter table. Names near the ends of groups are
    // checked, so a row added or moved inside a group shows up as a shifted name.
    const row_case names[] = {{3, "point_nb"}, {4, "line_nb"}, {5, "blend_mode"}, {10, "color_base_alpha"},
                              {11, "Render Transfo..."}, {15, "scale_factor"}, {24, "render_color_offset_alpha"},
                              {32, "led_arc_segment_nb"}, {37, "image_save_trig"}, {44, "max_z"},
                              {45, "Box..."}, {54, "box_inverse"}, {58, "force_grey"}};
    for (const row_case& c : names)
        EXPECT_STREQ(row(v, c.k)->get_name(), c.name) << c.k;
    EXPECT_EQ(v->blend_mode, 3);
    EXPECT_FLOAT_EQ(v->color_base_param[3], 1);
    EXPECT_FLOAT_EQ(v->offset_param[3], 1);
    EXPECT_EQ(v->led_arc_segment_nb, 3);
    EXPECT_TRUE(v->image_compute_use_alpha);
    EXPECT_EQ(v->image_size[0], 4);
    EXPECT_FLOAT_EQ(v->box_range[2], 1);
    for (INT32 i = 0; i < c_bdd_voxel::COLOR_NB; ++i) {
        // The used entries are pointers into colors and color_maps, each at first to the entry of
        // the same number. A later set_color() therefore shows without another call.
        EXPECT_EQ(v->colors_used[i], v->colors[i]) << i;
        EXPECT_EQ(v->color_maps_used[i], &v->color_maps[i]) << i;
        EXPECT_EQ(v->colors[i][3], 0.f) << i;
    }
    // The counts are outputs.
    line(v, 0, 0, 0, 1, 2);
    // The row points at the module's own counter, so it follows the points without an update().
    // Writing through the row must leave the counter as it was.
    EXPECT_EQ(*static_cast<INT32*>(row(v, 3)->value), 2);
    {
        print_probe probe;
        row(v, 3)->set_value_num_from_double(9);
        EXPECT_EQ(v->point_nb, 2);
    }
}

TEST_F(Voxel, PointColourBoxForceAndBuffers)
{
    c_bdd_voxel* v = make();
    // Three lines along x at 0, 1, 2, each of three points at y 0, 1, 2.
    for (INT32 i = 0; i < 3; ++i)
        line(v, (FLOAT32)i, 0, 0, 1, 3);
    // Point i lies on line i / 3 at height i % 3: point 4 is (1, 1, 0) and point 8 is (2, 2, 0),
    // the maximum of the bounds. Buffer 2 gets green with alpha 0 for the last check of the test.
    for (INT32 i = 0; i < v->point_nb; ++i) {
        v->points[i].buffers[0][0] = 0.5f;
        v->points[i].buffers[0][3] = 0.5f;
        v->points[i].buffers[2][1] = 1;
    }
    v->force_param[1] = 0;  // force colour magenta
    struct box_case {
        bool force, disable, inverse;
        FLOAT32 centre, range;
        INT32 point;  // 0 .. 8
        FLOAT32 want[4];
    };
    // Force wins where force and disable are both on: that row gives the force colour, not black.
    // With the bounds 0 .. 2 in x and y, centre 0.5 and range 0.5 give a box from 0.5 to 1.5, so
    // point 4 is in and point 0 is out. A centre of 0 is the mirror of 1 and reaches the minimum
    // only.
    const box_case cases[] = {
        // Off: the buffer times its alpha.
        {false, false, false, 0.5f, 1, 4, {0.25f, 0, 0, 0.5f}},
        // The box is the bounds: every point inside it.
        {false, true, false, 0.5f, 1, 0, {0, 0, 0, 1}},
        {false, true, false, 0.5f, 1, 8, {0, 0, 0, 1}},
        {true, true, false, 0.5f, 1, 4, {1, 0, 1, 1}},
        {true, false, false, 0.5f, 1, 8, {1, 0, 1, 1}},
        // Inverse: the outside, so nothing of the bounds.
        {true, false, true, 0.5f, 1, 4, {0.25f, 0, 0, 0.5f}},
        // A box of half the bounds in the middle: (1, 1, 0) inside, (0, 0, 0) not.
        {true, false, false, 0.5f, 0.5f, 4, {1, 0, 1, 1}},
        {true, false, false, 0.5f, 0.5f, 0, {0.25f, 0, 0, 0.5f}},
        {true, false, true, 0.5f, 0.5f, 0, {1, 0, 1, 1}},
        // A centre of 1 puts the box just above the bounds: their maximum only.
        {true, false, false, 1, 0.5f, 4, {0.25f, 0, 0, 0.5f}},
        {true, false, false, 1, 0.5f, 8, {1, 0, 1, 1}},
        {true, false, false, 0, 0.5f, 0, {1, 0, 1, 1}},
        {true, false, false, 0, 0.5f, 4, {0.25f, 0, 0, 0.5f}},
    };
    for (const box_case& c : cases) {
        v->box_force = c.force;
        v->box_disable = c.disable;
        v->box_inverse = c.inverse;
        for (INT32 a = 0; a < 3; ++a) {
            v->box_center[a] = c.centre;
            v->box_range[a] = c.range;
        }
        // The box is worked out from centre, range and bounds in update(), so it has to run
        // between the new parameters and the reading of a colour.
        v->update();
        FLOAT32 got[4];
        v->point_color(v->points[c.point], got);
        for (INT32 k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(got[k], c.want[k]) << "force " << c.force << " disable " << c.disable << " inverse "
                                               << c.inverse << " range " << c.range << " point " << c.point;
    }
    v->box_force = v->box_disable = false;
    v->update();
    FLOAT32 got[4];
    // The point's own flags work without the box: forced gives the force colour, whose blue is 1
    // while the buffer's is 0, and on = 0 gives black with alpha 1.
    v->points[1].forced = 1;
    v->point_color(v->points[1], got);
    EXPECT_FLOAT_EQ(got[2], 1);
    v->points[1].forced = 0;
    v->points[1].on = 0;
    v->point_color(v->points[1], got);
    EXPECT_FLOAT_EQ(got[0], 0);
    EXPECT_FLOAT_EQ(got[3], 1);
    // The target buffer decides, and use_alpha off shows it as it is.
    v->buffer_target = 2;
    v->image_compute_use_alpha = false;
    v->point_color(v->points[2], got);
    // Buffer 2 holds green 1 with alpha 0. Multiplied by its alpha it would show 0, so a green of
    // 1 proves that both the target and the switch were followed.
    EXPECT_FLOAT_EQ(got[1], 1);
}

TEST_F(Voxel, ShapesPaintWithTheirWeights)
{
    c_bdd_voxel* v = make();
    weight_setup(v);
    // One line on the y axis, points at y -2 .. 2.
    line(v, 0, -2, 0, 1, 5);
    const FLOAT32 origin[3] = {0, 0, 0};
    struct paint_case {
        const char* what;
        INT32 shape;  // 0 ball, 1 segment along x, 2 cube
        FLOAT32 size, hardness;
        FLOAT32 red[5];  // per point; -1: not painted
    };
    // The size is a diameter or an edge, and the weight is 1 at the centre, falling to 0 at the
    // border from where the hardness ends. For the cube of size 3 and hardness 0.5, a point at 1
    // gets (1.5 - 1) / (1.5 x 0.5) = 2/3; with hardness 0 it gets 0.5 / 1.5 = 1/3. The ball leaves
    // its border at 2 unpainted, while the segment paints it with the weight 0 or 1.
    const paint_case cases[] = {
        {"ball hard", 0, 4, 1, {-1, 1, 1, 1, -1}},
        {"ball soft", 0, 4, 0, {-1, 0.5f, 1, 0.5f, -1}},
        {"segment soft", 1, 4, 0, {0, 0.5f, 1, 0.5f, 0}},
        {"segment hard", 1, 4, 1, {1, 1, 1, 1, 1}},
        {"cube", 2, 3, 0.5f, {-1, 2.f / 3, 1, 2.f / 3, -1}},
        {"cube soft", 2, 3, 0, {-1, 1.f / 3, 1, 1.f / 3, -1}},
    };
    for (const paint_case& c : cases) {
        // Operations count buffers from 1, so this empties buffers[0]. Without it the paint of the
        // case before would stay in points that the next shape does not reach.
        st_voxel_operation clear;
        clear.name.set("clear");
        clear.buffer_nb = 1;
        clear.buffers[0] = 1;
        ASSERT_TRUE(v->do_operation(clear));
        // The segment crosses the y axis at the origin, so a point's distance from it is just its
        // height without sign.
        const FLOAT32 e1[3] = {-1, 0, 0}, e2[3] = {1, 0, 0};
        if (c.shape == 0)
            v->render_boule(origin, c.size, c.hardness);
        else if (c.shape == 1)
            v->render_segment(e1, e2, c.size, c.hardness);
        else
            v->render_cube(origin, c.size, c.hardness);
        for (INT32 k = 0; k < 5; ++k) {
            const FLOAT32* b = v->points[k].buffers[0];
            if (c.red[k] < 0) {
                EXPECT_EQ(b[3], 0.f) << c.what << " point " << k;
            } else {
                EXPECT_NEAR(b[0], c.red[k], 1e-6) << c.what << " point " << k;
                EXPECT_NEAR(b[3], c.red[k] + 1, 1e-6) << c.what << " point " << k;
            }
        }
    }
}

TEST_F(Voxel, CubeEdgePlaneSlabShellsAndTheLineScan)
{
    c_bdd_voxel* v = make();
    weight_setup(v);
    // A cube of size 2 and hardness 0.5: w 1 at 0.4, 0.5 at 0.75, nothing at 1.
    line(v, 0, 0.4f, 0, 0.35f, 3);
    const FLOAT32 origin[3] = {0, 0, 0};
    v->render_cube(origin, 2, 0.5f);
    EXPECT_NEAR(v->points[0].buffers[0][0], 1, 1e-5);
    EXPECT_NEAR(v->points[1].buffers[0][0], 0.5f, 1e-4);
    EXPECT_EQ(v->points[2].buffers[0][3], 0.f);
    v->erase_points();

    // Five lines along x at 0 .. 4, one point each.
    for (INT32 i = 0; i < 5; ++i)
        line(v, (FLOAT32)i, 0, 0, 1, 1);
    // The second case below runs from 4 down to 0, and the module may exchange its colours for
    // that. The pointers are kept to check that each call leaves them as it found them, or the
    // next shape would be painted with the colours reversed.
    FLOAT32* used0 = v->colors_used[0];
    FLOAT32* used1 = v->colors_used[1];
    struct plane_case {
        FLOAT32 a, b;
        FLOAT32 red[5];
    };
    // The weight is (x - a) / (b - a): from 0 to 4 the line at 1 gets 0.25, from 4 to 0 it gets (1
    // - 4) / (0 - 4) = 0.75. Both end planes are painted, and lines outside them are left alone,
    // as the slab from 1 to 2 shows.
    for (const plane_case& c : {plane_case{0, 4, {0, 0.25f, 0.5f, 0.75f, 1}}, plane_case{4, 0, {1, 0.75f, 0.5f, 0.25f, 0}},
                                plane_case{1, 2, {-1, 0, 1, -1, -1}}}) {
        for (INT32 i = 0; i < 5; ++i)
            std::memset(v->points[i].buffers, 0, sizeof v->points[i].buffers);
        v->render_plane_axe(0, c.a, c.b);
        for (INT32 i = 0; i < 5; ++i) {
            const FLOAT32* b = v->points[i].buffers[0];
            if (c.red[i] < 0)
                EXPECT_EQ(b[3], 0.f) << c.a << " " << c.b << " line " << i;
            else
                EXPECT_NEAR(b[0], c.red[i], 1e-6) << c.a << " " << c.b << " line " << i;
        }
        EXPECT_EQ(v->colors_used[0], used0);
        EXPECT_EQ(v->colors_used[1], used1);
        EXPECT_FALSE(v->colors_swapped);
    }
    // An axis outside 0 .. 2 paints nothing and says so.
    for (INT32 i = 0; i < 5; ++i)
        std::memset(v->points[i].buffers, 0, sizeof v->points[i].buffers);
    for (INT32 axis : {-1, 3}) {
        print_probe probe;
        v->render_plane_axe(axis, 0, 4);
        EXPECT_TRUE(probe.has("render_plane_axe() axis")) << axis;
    }
    for (INT32 i = 0; i < 5; ++i)
        EXPECT_EQ(v->points[i].buffers[0][3], 0.f) << i;

    // A cylinder shell of diameter 1 and width 2 has no hole: the line on
    // its axis is left, the others up to radius 1.5 painted whole.
    v->render_cylinder_y(origin, 1, 2, 2);
    const FLOAT32 cyl[5] = {-1, 1, -1, -1, -1};
    for (INT32 i = 0; i < 5; ++i) {
        const FLOAT32* b = v->points[i].buffers[0];
        if (cyl[i] < 0)
            EXPECT_EQ(b[3], 0.f) << "cylinder line " << i;
        else
            EXPECT_NEAR(b[0], cyl[i], 1e-6) << "cylinder line " << i;
    }
    // A shell of radius 2, width 1, core 0: w 1 only on the radius, falling
    // to 0 half a unit away on either side.
    for (INT32 i = 0; i < 5; ++i)
        std::memset(v->points[i].buffers, 0, sizeof v->points[i].buffers);
    line(v, 0, 0, 1.75f, 1, 1);  // line 5 at 1.75 from the centre
    v->render_sphere(origin, 4, 1, 0);
    EXPECT_EQ(v->points[1].buffers[0][3], 0.f);
    EXPECT_NEAR(v->points[2].buffers[0][0], 1, 1e-6);
    EXPECT_NEAR(v->points[5].buffers[0][0], 0.5f, 1e-5);
    EXPECT_EQ(v->points[3].buffers[0][3], 0.f);
}

TEST_F(Voxel, ScaleOffsetTargetAndBlendModes)
{
    c_bdd_voxel* v = make();
    weight_setup(v);
    line(v, 2, 0, 0, 1, 1);
    line(v, 10, 0, 0, 1, 1);
    // Shapes are placed in painting coordinates: 1 x 2 + 0 reaches x 2.
    v->scale_param[0] = 2;
    v->update();
    const FLOAT32 at1[3] = {1, 0, 0};
    v->render_boule(at1, 1, 1);
    EXPECT_NEAR(v->points[0].buffers[0][0], 1, 1e-6);
    EXPECT_EQ(v->points[1].buffers[0][3], 0.f);
    v->scale_param[0] = 1;
    // Painting position 1 now lands at 1 x 1 + 9 = 10, on the second point. As with the scale, the
    // offset counts only after update().
    v->offset[0] = 9;
    v->update();
    v->render_boule(at1, 1, 1);
    EXPECT_NEAR(v->points[1].buffers[0][0], 1, 1e-6);

    // Blend of colour 1 = (0.5, 0.25, 0, 0.5) into (0.2, 0.2, 0.2, 0.5), with the
    // source alpha offset 0 or the initial 1.
    v->offset[0] = 0;
    const FLOAT32 c1[4] = {0.5f, 0.25f, 0, 0.5f};
    v->set_color(1, c1);
    struct blend_case {
        INT32 mode;
        FLOAT32 alpha_offset;
        FLOAT32 before[4];
        FLOAT32 want[4];
    };
    // Worked for red, source 0.5 into 0.2 with alpha 0.5 on both: mode 2 gives 0.5 x 0.5 + 0.2 x
    // 0.5 = 0.35, mode 3 adds 0.5 x 0.5 to 0.2 = 0.45, and mode 4 keeps the larger, 0.5. The new
    // alpha is 0.5 + 0.5 - 0.25 = 0.75 in modes 1 to 4. A mode of 9 acts like 4, and mode 0
    // overwrites without looking at what was there.
    const blend_case cases[] = {
        {0, 1, {0.2f, 0.2f, 0.2f, 0.5f}, {0.5f, 0.25f, 0, 1.5f}},
        {1, 0, {0.2f, 0.2f, 0.2f, 0.5f}, {0.5f * 0.2f + 0.5f / 0.75f * 0.5f, 0.5f * 0.2f + 0.5f / 0.75f * 0.25f,
                                          0.5f * 0.2f, 0.75f}},
        {1, 0, {0, 0, 0, 0}, {0.5f, 0.25f, 0, 0.5f}},
        {2, 0, {0.2f, 0.2f, 0.2f, 0.5f}, {0.35f, 0.225f, 0.1f, 0.75f}},
        {3, 0, {0.2f, 0.2f, 0.2f, 0.5f}, {0.45f, 0.325f, 0.2f, 0.75f}},
        {4, 0, {0.2f, 0.2f, 0.2f, 0.5f}, {0.5f, 0.25f, 0.2f, 0.75f}},
        {9, 0, {0.2f, 0.2f, 0.2f, 0.5f}, {0.5f, 0.25f, 0.2f, 0.75f}},
    };
    const FLOAT32 at[3] = {2, 0, 0};
    std::memset(v->points[0].buffers[0], 0, sizeof v->points[0].buffers[0]);
    for (const blend_case& c : cases) {
        v->blend_mode = c.mode;
        v->offset_param[3] = c.alpha_offset;
        v->update();
        // The starting colour goes into buffer 3 and only that buffer is painted, so that buffer
        // 0, empty from the start, shows any paint that misses the target.
        std::memcpy(v->points[0].buffers[3], c.before, sizeof c.before);
        v->buffer_target = 3;
        v->render_boule(at, 1, 1);
        for (INT32 k = 0; k < 4; ++k)
            EXPECT_NEAR(v->points[0].buffers[3][k], c.want[k], 1e-5) << "mode " << c.mode << " channel " << k;
        EXPECT_EQ(v->points[0].buffers[0][3], 0.f) << "only the target buffer";
        std::memset(v->points[0].buffers[0], 0, sizeof v->points[0].buffers[0]);
    }
    // "OVER" of alpha 0 into alpha 0 leaves red, green and blue at 0.
    const FLOAT32 clear_red[4] = {1, 0, 0, 0};
    v->set_color(1, clear_red);
    v->blend_mode = 1;
    v->offset_param[3] = 0;
    v->update();
    std::memset(v->points[0].buffers[3], 0, sizeof v->points[0].buffers[3]);
    v->render_boule(at, 1, 1);
    for (INT32 k = 0; k < 4; ++k)
        EXPECT_EQ(v->points[0].buffers[3][k], 0.f) << k;
    // The target was still 3 from the blend cases; a new render starts on buffer 0 again.
    v->begin_render();
    EXPECT_EQ(v->buffer_target, 0);
}

TEST_F(Voxel, NoiseFieldsPaintTheirBand)
{
    c_bdd_voxel* v = make();
    weight_setup(v);
    // Four lines of 101 points from y -50 to 50, at different x and z so that each meets another
    // spot of the noise. Point i of line l is at index l x 101 + i.
    for (INT32 i = 0; i < 4; ++i)
        line(v, 0.37f * (FLOAT32)i, -50, 0.21f * (FLOAT32)i, 1, 101);
    const FLOAT32 o[3] = {0.5f, 0.25f, 0.75f}, s[3] = {1, 1, 1};
    // Band: a thickness of 1 around a surface within -1 .. 1 of 0.
    v->noise_2d(o, s, 0, 1, 1, true);
    for (INT32 l = 0; l < 4; ++l) {
        INT32 painted = 0;
        for (INT32 i = 0; i < 101; ++i) {
            const st_voxel_point& p = v->points[l * 101 + i];
            if (p.buffers[0][3] != 0) {
                ++painted;
                // The surface stays within 1 of height 0 and the band adds a thickness of 1, so
                // nothing beyond 2 may be painted. With points 1 apart, such a band holds one to
                // three of them.
                EXPECT_LE(std::fabs(p.y), 2.f) << "line " << l << " y " << p.y;
                EXPECT_LE(p.buffers[0][0], 1.f);
                EXPECT_GE(p.buffers[0][0], 0.f);
            }
        }
        EXPECT_GE(painted, 1) << l;
        EXPECT_LE(painted, 3) << l;
    }
    // Fill: every point, 0 below the surface and 1 above its thickness.
    v->noise_2d(o, s, 0, 1, 1, false);
    for (INT32 l = 0; l < 4; ++l) {
        // The first point at y -50 and the last at 50 lie far outside the surface's range, so
        // their weights are exactly 0 and 1 whatever the noise gives.
        EXPECT_EQ(v->points[l * 101].buffers[0][0], 0.f);
        EXPECT_EQ(v->points[l * 101 + 100].buffers[0][0], 1.f);
    }
    // 3D noise: every point painted with w in -1 .. 1, not all the same.
    v->noise_3d(o, s);
    // Both start outside -1 .. 1 on the wrong side, so the first point read replaces them.
    FLOAT32 lo = 2, hi = -2;
    for (INT32 i = 0; i < v->point_nb; ++i) {
        ASSERT_NE(v->points[i].buffers[0][3], 0.f) << i;
        lo = std::min(lo, v->points[i].buffers[0][0]);
        hi = std::max(hi, v->points[i].buffers[0][0]);
    }
    EXPECT_GE(lo, -1.f);
    EXPECT_LE(hi, 1.f);
    EXPECT_LT(lo, hi);
}

TEST_F(Voxel, NamedOperations)
{
    c_bdd_voxel* v = make();
    line(v, 0, 0, 0, 1, 2);
    // Runs one operation and gives back its message, or an empty string when it was done. The
    // buffer count is passed apart from the buffer numbers, so that a wrong count can be tried
    // with numbers that are valid.
    const auto run = [&](const char* name, INT32 n, std::initializer_list<INT32> buffers,
                         std::initializer_list<FLOAT32> numbers) {
        st_voxel_operation op;
        op.name.set(name);
        op.buffer_nb = n;
        INT32 k = 0;
        for (INT32 b : buffers)
            op.buffers[k++] = b;
        for (FLOAT32 x : numbers)
            op.numbers[op.number_nb++] = x;
        const bool ok = v->do_operation(op);
        return std::string(ok ? "" : op.message);
    };
    struct refusal_case {
        const char* name;
        INT32 n;
        const char* message;  // "": runs
    };
    // The accepted number of buffers depends on the operation: none, one, two or three. Names are
    // compared exactly, so "Clear" is unknown although "clear" runs. Only an unknown name is
    // printed as well; a wrong count is told through the message alone.
    const refusal_case refusals[] = {
        {"set_target", 2, "this operation don't need two buffers"},
        {"clear", 0, "this operation need buffers"},
        {"add", 1, "this operation don't need just one buffer"},
        {"Clear", 1, "don't know this operation"},
        {"", 0, "don't know this operation"},
        {"copy", 3, ""},
        {"add_over", 3, ""},
        {"image_color_clear", 0, ""},
        {"min", 2, ""},
        {"interpolate", 3, ""},
        {"render_texture", 1, "this operation don't need just one buffer"},
        {"noise_3d", 2, "this operation don't need two buffers"},
    };
    for (const refusal_case& c : refusals) {
        print_probe probe;
        EXPECT_EQ(run(c.name, c.n, {1, 2, 3}, {}), c.message) << c.name << " " << c.n;
        EXPECT_EQ(probe.has(std::string("don't know this operation ") + c.name),
                  std::string(c.message) == "don't know this operation")
            << c.name;
    }
    INT32 i0 = -3, i1 = 9, i2 = 4;
    c_bdd_voxel::clamp_buffer_index(&i0, &i1, &i2);
    EXPECT_EQ(i0, 0);
    EXPECT_EQ(i1, 5);
    EXPECT_EQ(i2, 4);
    // Targets clamp to 0 .. 5, whatever the number.
    EXPECT_EQ(run("set_target", 1, {INT32_MIN}, {}), "");
    EXPECT_EQ(v->buffer_target, 0);
    EXPECT_EQ(run("set_target", 1, {INT32_MAX}, {}), "");
    EXPECT_EQ(v->buffer_target, 5);
    // Number 3 is index 2, 7 is cut to the last index 5, and 0 goes to the first buffer just as 1
    // would.
    for (const auto& [number, want] : {std::pair{7, 5}, std::pair{0, 0}, std::pair{3, 2}}) {
        EXPECT_EQ(run("set_target", 1, {number}, {}), "");
        EXPECT_EQ(v->buffer_target, want) << number;
    }
    // b1, b2 and b3 are the buffers the operations call 1, 2 and 3. Point 1 is read rather than
    // point 0, so an operation that handled only the first point would fail.
    FLOAT32* b1 = v->points[1].buffers[0];
    FLOAT32* b2 = v->points[1].buffers[1];
    FLOAT32* b3 = v->points[1].buffers[2];
    const auto expect4 = [](const FLOAT32* got, std::initializer_list<FLOAT32> want, const char* what) {
        INT32 k = 0;
        for (FLOAT32 w : want) {
            EXPECT_NEAR(got[k], w, 1e-6) << what << " channel " << k;
            ++k;
        }
    };
    EXPECT_EQ(run("fill", 1, {1}, {0.5f, 0.25f, 1}), "");
    expect4(b1, {0.5f, 0.25f, 1, 0}, "fill with three numbers");
    EXPECT_EQ(run("fill", 1, {2}, {0.2f, 0.4f, 0.6f, 0.8f}), "");
    // Mix is target x first number + source x second number. With 0 as the second number alpha is
    // scaled too, 0.8 x 0.5 = 0.4; with 0.5 and 0.5 below, alpha stays at 0.8 and red is 0.2 x 0.5
    // + 0.5 x 0.5 = 0.35.
    EXPECT_EQ(run("mix", 2, {2, 1}, {0.5f, 0}), "");
    expect4(b2, {0.1f, 0.2f, 0.3f, 0.4f}, "mix 0.5, 0 halves all four");
    EXPECT_EQ(run("interpolate", 2, {2, 1}, {0}), "");
    expect4(b2, {0.1f, 0.2f, 0.3f, 0.4f}, "interpolate 0 leaves it");
    EXPECT_EQ(run("interpolate", 2, {2, 1}, {1}), "");
    expect4(b2, {0.5f, 0.25f, 1, 0}, "interpolate 1 copies, alpha included");
    EXPECT_EQ(run("fill", 1, {2}, {0.2f, 0.4f, 0.6f, 0.8f}), "");
    EXPECT_EQ(run("mix", 2, {2, 1}, {0.5f, 0.5f}), "");
    expect4(b2, {0.35f, 0.325f, 0.8f, 0.8f}, "mix keeps alpha");
    // With three buffers the first is the target and the other two are the operands; with two, as
    // in the sub below, the target is also the first operand. Sums are not cut at 1: blue becomes
    // 1 + 0.8 = 1.8, and the sub needs that value to get back to 0.8.
    EXPECT_EQ(run("add", 3, {3, 1, 2}, {}), "");
    expect4(b3, {0.85f, 0.575f, 1.8f, 0.8f}, "add");
    EXPECT_EQ(run("sub", 2, {3, 1}, {}), "");
    expect4(b3, {0.35f, 0.325f, 0.8f, 0.8f}, "sub");
    // Red is 0.5 x 0.35 = 0.175. Alpha is not multiplied: 0 x 0.8 would be 0, but 0.8 is expected.
    EXPECT_EQ(run("mul", 3, {3, 1, 2}, {}), "");
    expect4(b3, {0.175f, 0.08125f, 0.8f, 0.8f}, "mul");
    EXPECT_EQ(run("max", 3, {3, 1, 2}, {}), "");
    expect4(b3, {0.5f, 0.325f, 1, 0.8f}, "max");
    EXPECT_EQ(run("min", 3, {3, 1, 2}, {}), "");
    expect4(b3, {0.35f, 0.25f, 0.8f, 0.8f}, "min");
    // With two buffers the source is scaled into the target, 0.35 x 2 = 0.7 for red; with one the
    // buffer is scaled in place, 0.7 x 0.5 = 0.35. Here alpha has its own factor, 0.8 x 0.5 = 0.4.
    EXPECT_EQ(run("scale", 2, {3, 2}, {2, 0, 1, 0.5f}), "");
    expect4(b3, {0.7f, 0, 0.8f, 0.4f}, "scale to");
    EXPECT_EQ(run("scale", 1, {3}, {0.5f, 1, 1, 2}), "");
    expect4(b3, {0.35f, 0, 0.8f, 0.8f}, "scale");
    EXPECT_EQ(run("fill", 1, {3}, {1, 0, 0, 0.5f}), "");
    // Both colours are weighted by their own alpha and the lower one also by 1 - 0.5. Red is 1 x
    // 0.5 + 0.8 x 0.5 x 0.35 = 0.64, with no division by the new alpha of 0.9.
    EXPECT_EQ(run("add_over", 2, {2, 3}, {}), "");
    expect4(b2, {0.5f + 0.8f * 0.5f * 0.35f, 0.8f * 0.5f * 0.325f, 0.8f * 0.5f * 0.8f, 0.5f + 0.8f - 0.4f},
            "add over");
    EXPECT_EQ(run("cpy", 2, {2, 3}, {}), "");
    expect4(b2, {1, 0, 0, 0.5f}, "copy");
    EXPECT_EQ(run("clear", 1, {2}, {}), "");
    expect4(b2, {0, 0, 0, 0}, "clear");

    struct hsv_case {
        const char* name;
        FLOAT32 in[4], want[4];
    };
    // Hue runs from 0 to 1 for the full circle. Red with half blue has a hue of -1/12, which is
    // brought up to 11/12, and a grey has hue and saturation 0. On the way back only the fraction
    // counts: 1.25 and -0.75 both mean 0.25.
    const hsv_case conversions[] = {
        {"rgb_to_hsv", {1, 0, 0, 0.5f}, {0, 1, 1, 0.5f}},
        {"rgb_to_hsv", {0, 0, 1, 1}, {2.f / 3, 1, 1, 1}},
        {"rgb_to_hsv", {0, 1, 0, 1}, {1.f / 3, 1, 1, 1}},
        {"rgb_to_hsv", {1, 0, 0.5f, 1}, {1 - 1.f / 12, 1, 1, 1}},
        {"rgb_to_hsv", {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f, 1}},
        {"hsv_to_rgb", {1.25f, 1, 1, 0.5f}, {0.5f, 1, 0, 0.5f}},
        {"hsv_to_rgb", {-0.75f, 1, 1, 1}, {0.5f, 1, 0, 1}},
        {"hsv_to_rgb", {2.f / 3, 1, 1, 1}, {0, 0, 1, 1}},
        {"hsv_to_rgb", {0.3f, 0, 0.25f, 1}, {0.25f, 0.25f, 0.25f, 1}},
        {"hsv_to_rgb", {0.99f, 1, 1, 1}, {1, 0, 0.06f, 1}},
    };
    for (const hsv_case& c : conversions) {
        std::memcpy(b1, c.in, sizeof c.in);
        EXPECT_EQ(run(c.name, 1, {1}, {}), "");
        for (INT32 k = 0; k < 4; ++k)
            EXPECT_NEAR(b1[k], c.want[k], 1e-5) << c.name << " of " << c.in[0] << " " << c.in[1] << " " << c.in[2];
        // The conversion before worked in place and overwrote b1, so the input is put back before
        // the two-buffer form is tried.
        std::memcpy(b1, c.in, sizeof c.in);
        EXPECT_EQ(run(c.name, 2, {2, 1}, {}), "");
        EXPECT_NEAR(b2[0], c.want[0], 1e-5) << c.name << " into another buffer";
        EXPECT_EQ(b1[0], c.in[0]) << "the source stays";
    }
    EXPECT_EQ(run("image_color_clear", 0, {}, {0.1f, 0.2f, 0.3f, 1}), "");
    EXPECT_FLOAT_EQ(v->image_color_clear[2], 0.3f);
}

TEST_F(Voxel, ColoursAndColourMaps)
{
    c_bdd_voxel* v = make();
    const FLOAT32 red[4] = {1, 0, 0, 1};
    // There are eight colours: an index past the end goes to 7 and a negative one to 0.
    v->set_color(8, red);
    EXPECT_EQ(v->colors[7][0], 1.f);
    v->set_color(-3, red);
    EXPECT_EQ(v->colors[0][0], 1.f);
    const INT32 pick[3] = {7, 12, -1};
    // Only as many entries as the count says are changed, each with its colour index limited as in
    // set_color(). Entry 3, past the count, still points to its own colour.
    v->use_color(pick, 3);
    EXPECT_EQ(v->colors_used[0], v->colors[7]);
    EXPECT_EQ(v->colors_used[1], v->colors[7]);
    EXPECT_EQ(v->colors_used[2], v->colors[0]);
    EXPECT_EQ(v->colors_used[3], v->colors[3]);
    v->use_color(pick + 2, 0);  // a count of 0 sets one entry
    EXPECT_EQ(v->colors_used[0], v->colors[0]);
    v->use_color_map(pick, 2);
    EXPECT_EQ(v->color_maps_used[0], &v->color_maps[7]);
    EXPECT_EQ(v->color_maps_used[1], &v->color_maps[7]);
    // Puts used maps 0 and 1 back on their own slots, since the painting further down has to go
    // through slot 0. The array serves the colours in the same way later.
    const INT32 back[2] = {0, 1};
    v->use_color_map(back, 2);

    voxel_test_bank bank;
    bdd_img_bank = &bank;
    c_img_2d* img = bank.get_img(2);
    ASSERT_EQ(img->set_format_and_alloc(2, 1, qvk::RGBA_INT8, "test"), 0);
    img->no_data = 0;
    const FLOAT32 px0[4] = {0, 0, 1, 1}, px1[4] = {1, 0, 0, 1};
    img->set_xy_color4r_low(0, 0, px0);
    img->set_xy_color4r_low(1, 0, px1);

    v->set_color_map(1, 2, 0.1f, 0.2f, 0.3f, 0.4f);
    // Each call decides color_map_on anew, and only a valid image in slot 0 turns it on. That is
    // why the call for slot 12 below, limited to 7, turns off what the call for slot 0 had turned
    // on, although it stores its own image.
    EXPECT_FALSE(v->color_map_on);
    EXPECT_EQ(v->color_maps[1].image, img);
    EXPECT_FLOAT_EQ(v->color_maps[1].v_scale, 0.4f);
    v->set_color_map(0, 2, 0.25f, 0.5f, 0.5f, 1);
    EXPECT_TRUE(v->color_map_on);
    EXPECT_EQ(v->color_maps[0].image, img);
    v->set_color_map(12, 2, 0, 0, 1, 1);  // slot limited to 7
    EXPECT_EQ(v->color_maps[7].image, img);
    EXPECT_FALSE(v->color_map_on);
    v->set_color_map(0, 2, 0.25f, 0.5f, 0.5f, 1);
    ASSERT_TRUE(v->color_map_on);
    v->set_color_map(0, -1, 0, 0, 0, 0);  // only off
    EXPECT_FALSE(v->color_map_on);
    EXPECT_EQ(v->color_maps[0].image, img);
    v->set_color_map(0, 5, 0, 0, 0, 0);  // an empty slot: off, nothing set
    EXPECT_FALSE(v->color_map_on);
    EXPECT_EQ(v->color_maps[0].image, img);
    {
        print_probe probe;
        v->set_color_map(0, 99, 0, 0, 1, 1);  // too high: slot 0, which is empty
        EXPECT_TRUE(probe.has("index too high, maximum is 15"));
        EXPECT_FALSE(v->color_map_on);
    }

    // Painting through colour map 0: the pixel at u offset + w x u scale.
    v->set_color_map(0, 2, 0.25f, 0.5f, 0.5f, 1);
    v->blend_mode = 0;
    v->update();
    line(v, 0, 0, 0, 1, 1);
    const FLOAT32 origin[3] = {0, 0, 0};
    v->render_boule(origin, 1, 1);  // w 1: u 0.75, the second pixel
    EXPECT_NEAR(v->points[0].buffers[0][0], 1, 1e-5);
    EXPECT_NEAR(v->points[0].buffers[0][2], 0, 1e-5);

    // The texture: map number 0 or less reads used map 0, 9 or more used map 7.
    v->color_map_on = false;
    const FLOAT32 white[4] = {1, 1, 1, 1};
    // Both colours are white so that what a point shows comes from the map alone.
    v->set_color(0, white);
    v->set_color(1, white);
    // Needed after the picks above: used entry 1 still points to colour 7, so the white just given
    // to colour 1 would not be used.
    v->use_color(back, 2);
    // Map 7 all red, map 0 all blue.
    c_img_2d* reds = bank.get_img(3);
    ASSERT_EQ(reds->set_format_and_alloc(2, 2, qvk::RGBA_INT8, "test"), 0);
    reds->no_data = 0;
    c_img_2d::fill_rgba(reds, px1);
    c_img_2d::fill_rgba(img, px0);
    v->color_maps[7].set_image(reds);
    struct texture_case {
        INT32 number;
        FLOAT32 red, blue;
    };
    // Maps are numbered from 1 here: number 1 reads used map 0, which is blue, and number 8 reads
    // used map 7, which is red.
    for (const texture_case& c : {texture_case{0, 0, 1}, texture_case{-2, 0, 1}, texture_case{9, 1, 0},
                                  texture_case{8, 1, 0}, texture_case{1, 0, 1}}) {
        std::memset(v->points[0].buffers, 0, sizeof v->points[0].buffers);
        v->render_texture(c.number, 0, 0, 1, 1);  // the plane z = 0, a slab 1 thick
        EXPECT_NEAR(v->points[0].buffers[0][0], c.red, 1e-5) << c.number;
        EXPECT_NEAR(v->points[0].buffers[0][2], c.blue, 1e-5) << c.number;
    }
    std::memset(v->points[0].buffers, 0, sizeof v->points[0].buffers);
    v->render_texture(1, 0, 2, 1, 1);  // the plane z = 2: the line is outside the slab
    EXPECT_EQ(v->points[0].buffers[0][3], 0.f);
    v->color_maps[0].set_image(nullptr);
    v->render_texture(1, 0, 0, 1, 1);  // no image: a clear colour
    EXPECT_NEAR(v->points[0].buffers[0][3], 1, 1e-6);  // 0 + the alpha offset
    EXPECT_EQ(v->points[0].buffers[0][0], 0.f);
    // The bank is a local of this test, so the global is cleared before the bank is destroyed.
    bdd_img_bank = nullptr;
}

// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// Adds a GL context, plain texture settings and an image bank to each test. Without a display
// SetUp stops early, and the skip macro at the head of a test then ends it before any GL call.
class VoxelGl : public Voxel {
protected:
    void SetUp() override
    {
        Voxel::SetUp();
        bdd_img_bank = &bank;
        ctx = std::make_unique<gl_test_context>();
        if (!ctx->display_opened())
            return;
        tex_settings_plain();
        c_tex2d_base::alloc(16);
    }
    void TearDown() override
    {
        // Undoes only what SetUp did behind the same condition. The texture tables go while the
        // context still exists, which is why ctx is reset after them, and the base's TearDown
        // clears the pointer to the bank last.
        if (ctx && ctx->display_opened()) {
            tex_tables_reset();
            saved.restore();
        }
        ctx.reset();
        Voxel::TearDown();
    }
    voxel_test_bank bank;
    std::unique_ptr<gl_test_context> ctx;
    tex_settings_saved saved;
};

// Runs the draw once and gives the number of calls of one GL entry made during it. The counts are
// emptied first, and calls made outside the draw do not count. Two entries need two draws, and the
// state left by one draw is still there for the next.
std::uint64_t calls_of(qgl::entry e, const std::function<void()>& draw)
{
    qgl::reset_counts();
    qgl::set_counting(true);
    draw();
    qgl::set_counting(false);
    return qgl::call_count(e);
}

}  // namespace

TEST_F(VoxelGl, OutputImageAndItsSave)
{
    GL_TEST_CONTEXT_OR_SKIP(*ctx);
    qvk_test::case_folder folder;
    // Static so that the lambda for the file name, which captures nothing, can reach it; the
    // counter is reset by hand for the same reason as any static.
    static std::string base;
    base = (folder.path() / "snap").string();
    static INT32 names = 0;
    names = 0;
    bdd_layer_service.snap_filename = [](o_str* out) {
        // Each request gives another name and raises the counter, so the counter also shows how
        // many saves were tried.
        out->set((base + std::to_string(++names)).c_str());
        return true;
    };
    c_bdd_voxel* v = make();
    // Four lines of three points, columns 0 .. 3; a fifth outside the image.
    for (INT32 i = 0; i < 5; ++i)
        line(v, (FLOAT32)i, 0, 0, 1, 3, i == 4 ? 9 : i);
    for (INT32 i = 0; i < v->point_nb; ++i) {
        FLOAT32* b = v->points[i].buffers[0];
        // i / 3 is the line's number, so red rises by 0.25 from column to column and a swapped or
        // shifted column would show.
        b[0] = 0.25f * (FLOAT32)(i / 3);
        b[1] = 1;
        b[3] = 1;
    }
    v->points[4].on = 0;
    st_voxel_operation clear;
    clear.name.set("image_color_clear");
    clear.numbers[2] = 1;
    clear.numbers[3] = 1;
    ASSERT_TRUE(v->do_operation(clear));
    v->image_compute = true;
    v->update();
    c_img_2d* img = v->get_valid_img();
    ASSERT_NE(img, nullptr);
    // The size is the initial 4 x 4. The lines have three points, so row 3 belongs to none, and
    // the fifth line with column 9 must be left out without a write past the image.
    EXPECT_EQ(img->width, 4);
    EXPECT_EQ(img->height, 4);
    EXPECT_EQ(img->format, qvk::RGB_INT8);
    EXPECT_EQ(bank.img_at(0), img);
    for (INT32 x = 0; x < 4; ++x)
        for (INT32 y = 0; y < 4; ++y) {
            FLOAT32 c[4];
            img->get_color4r_from_xy_low(c, x, y);
            // Row 3 is no point's: the clear colour; point 4 (line 1, row 1) is off.
            const bool clear_px = y == 3;
            const bool off = x == 1 && y == 1;
            EXPECT_NEAR(c[0], clear_px || off ? 0 : 0.25f * (FLOAT32)x, 0.01) << x << " " << y;
            EXPECT_NEAR(c[1], clear_px ? 0 : (off ? 0 : 1), 0.01) << x << " " << y;
            EXPECT_NEAR(c[2], clear_px ? 1 : 0, 0.01) << x << " " << y;
        }
    // The save: once, under the next name, then the trigger is clear.
    v->image_save_trig = true;
    v->update();
    EXPECT_FALSE(v->image_save_trig);
    // The extension depends on the image settings, so any of the three is accepted; the number 1
    // in the name is what counts.
    EXPECT_TRUE(std::filesystem::exists(base + "1.tga") || std::filesystem::exists(base + "1.png") ||
                std::filesystem::exists(base + "1.jpg"))
        << base;
    v->update();
    EXPECT_EQ(names, 1);
    // Without a valid image the trigger stays set.
    bdd_img_bank = nullptr;
    v->image_save_trig = true;
    v->update();
    EXPECT_TRUE(v->image_save_trig);
    EXPECT_EQ(names, 1);
    bdd_img_bank = &bank;
}

TEST_F(VoxelGl, LedsAsCubesOrSpheresInTheirDisplayColour)
{
    GL_TEST_CONTEXT_OR_SKIP(*ctx);
    c_bdd_voxel* v = make();
    line(v, 0, 0, 0, 1, 2);
    v->points[0].buffers[0][0] = 1;
    v->points[0].buffers[0][3] = 1;
    v->points[1].buffers[0][2] = 1;
    v->points[1].buffers[0][3] = 1;
    v->update();
    // A colour that neither LED has, so the first draw has to send both of its own.
    GOL::set_color(0.5f, 0.5f, 0.5f, 0.5f);
    // Two colours: two glColor4fv; again the same colour: none after the first.
    EXPECT_EQ(calls_of(qgl::entry::glColor4fv, [&] { v->draw_single(); }), 2u);
    // The shadow holds the colour last sent, the blue of the second LED. When the first LED turns
    // blue as well, both match it and the next draw sends no colour at all.
    EXPECT_FLOAT_EQ(GOL::color_shadow[2], 1);
    v->points[0].buffers[0][0] = 0;
    v->points[0].buffers[0][2] = 1;
    EXPECT_EQ(calls_of(qgl::entry::glColor4fv, [&] { v->draw_single(); }), 0u);
    // A base colour of 1 shows white whatever the buffers hold.
    v->color_base_param[0] = v->color_base_param[1] = v->color_base_param[2] = v->color_base_param[4] = 1;
    v->update();
    v->draw_single();
    for (INT32 k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(GOL::color_shadow[k], 1) << k;
    // The colour modifier changes the drawn colour.
    bdd_layer_service.color_modify = [](FLOAT32 rgba[4]) {
        rgba[1] = 0.25f;
        return true;
    };
    v->draw_single();
    EXPECT_FLOAT_EQ(GOL::color_shadow[1], 0.25f);
    bdd_layer_service.color_modify = nullptr;
    // Spheres of led_arc_segment_nb 3: 3 slices of 2 stacks, each a strip of
    // (2 + 1) x 2 vertices; cubes: one quad list of 24 vertices.
    const bool saved_avoid = GOL::vertex_call_avoid;
    // Makes the drawing go through glBegin and glVertex3fv, since vertices sent in arrays would
    // not show in these counts. The former setting is put back after the spheres.
    GOL::vertex_call_avoid = false;
    v->led_as_sphere = true;
    EXPECT_EQ(calls_of(qgl::entry::glBegin, [&] { v->draw_single(); }), 2u * 3);
    // 2 LEDs x 3 slices x 3 rings x 2 vertices = 36. With 6 segments it is 2 x 6 x 5 x 2 = 120.
    EXPECT_EQ(calls_of(qgl::entry::glVertex3fv, [&] { v->draw_single(); }), 2u * 3 * (2 + 1) * 2);
    v->led_arc_segment_nb = 6;  // 6 slices of 4 stacks
    EXPECT_EQ(calls_of(qgl::entry::glBegin, [&] { v->draw_single(); }), 2u * 6);
    EXPECT_EQ(calls_of(qgl::entry::glVertex3fv, [&] { v->draw_single(); }), 2u * 6 * (4 + 1) * 2);
    GOL::vertex_call_avoid = saved_avoid;
    v->led_as_sphere = false;
    // A cube may be drawn directly or from arrays, so the three kinds of call are summed and one
    // of them is enough.
    EXPECT_GT(calls_of(qgl::entry::glBegin, [&] { v->draw_single(); }) +
                  calls_of(qgl::entry::glDrawArrays, [&] { v->draw_single(); }) +
                  calls_of(qgl::entry::glDrawElements, [&] { v->draw_single(); }),
              0u);
}

TEST_F(Voxel, NewModuleHasNoCachedImageFrame)
{
    c_bdd_voxel* v = make();
    ASSERT_NE(v, nullptr);
    // Read before any update() or draw, so this is the value the constructor leaves.
    EXPECT_EQ(v->image_cached_frame, -42);
    delete v;
}
