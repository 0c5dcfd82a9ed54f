// The voxel module: which operations run with how many buffers, what a few
// of them do to the buffers, and the lines of points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/print_probe.h"
#include "bdd/point/bdd_voxel.h"
#include "object/object_model_fixture.h"

namespace {
class Voxel : public object_model_test {};
}  // namespace

TEST_F(Voxel, OperationNamesAndBufferCounts)
{
    c_bdd_voxel* v = c_obj_ui::obj_new<c_bdd_voxel>(c_root::root);
    ASSERT_NE(v, nullptr);
    struct op_case {
        const char* name;
        INT32 n;
        const char* error;  // "" : runs
    };
    const op_case cases[] = {
        {"image_color_clear", 0, ""},
        {"", 0, ""},
        {"noise_3d", 0, ""},
        {"render_texture", 1, "this operation don't need just one buffer"},
        {"clear", 0, "this operation need buffers"},
        {"fill", 1, ""},
        {"scale", 2, ""},
        {"cpy", 2, ""},
        {"add", 1, "this operation don't need just one buffer"},
        {"add_over", 2, ""},
        {"min", 2, "this operation don't need two buffers"},
        {"max", 3, ""},
        {"mix", 3, ""},
        {"fill", 3, ""},
        {"rgb_to_hsv", 1, ""},
        {"hsv_to_rgb", 2, ""},
        {"unknown", 3, "don't know this operation"},
    };
    for (const op_case& c : cases) {
        voxel_operation op;
        op.name = c.name;
        op.buffer_nb = c.n;
        op.buffers[0] = 1;
        op.buffers[1] = 2;
        op.buffers[2] = 3;
        print_probe probe;
        EXPECT_EQ(v->do_operation(op), c.error[0] == 0) << c.name << " " << c.n;
        EXPECT_STREQ(op.error, c.error) << c.name << " " << c.n;
        EXPECT_EQ(probe.has(std::string("don't know this operation ") + c.name), std::strcmp(c.name, "unknown") == 0)
            << c.name;
    }
}

TEST_F(Voxel, BufferArithmetic)
{
    c_bdd_voxel* v = c_obj_ui::obj_new<c_bdd_voxel>(c_root::root);
    ASSERT_NE(v, nullptr);
    const auto run = [&](const char* name, INT32 n, std::initializer_list<FLOAT32> numbers) {
        voxel_operation op;
        op.name = name;
        op.buffer_nb = n;
        op.buffers[0] = 1;
        op.buffers[1] = 2;
        op.buffers[2] = 3;
        for (FLOAT32 x : numbers)
            op.numbers[op.number_nb++] = x;
        return v->do_operation(op);
    };
    ASSERT_TRUE(run("fill", 1, {0.5f, 0.25f, 0, 1}));
    ASSERT_TRUE(run("scale", 2, {2}));  // buffer 2 = buffer 1 x 2
    EXPECT_FLOAT_EQ(v->cell(1, 4, 4, 4)[0], 1.f);
    ASSERT_TRUE(run("add", 3, {}));  // buffer 3 = buffer 1 + buffer 2
    EXPECT_FLOAT_EQ(v->cell(2, 4, 4, 4)[1], 0.75f);
    ASSERT_TRUE(run("rgb_to_hsv", 1, {}));
    EXPECT_FLOAT_EQ(v->cell(0, 0, 0, 0)[2], 0.5f);  // value = max
    ASSERT_TRUE(run("hsv_to_rgb", 1, {}));
    EXPECT_NEAR(v->cell(0, 0, 0, 0)[1], 0.25f, 1e-6);
    EXPECT_EQ(v->cell(0, 32, 0, 0), nullptr);
}

TEST_F(Voxel, LinesOfPointsAndTheirColours)
{
    c_bdd_voxel* v = c_obj_ui::obj_new<c_bdd_voxel>(c_root::root);
    ASSERT_NE(v, nullptr);
    const FLOAT32 a[3] = {0, 0, 0}, b[3] = {5, -1, 2};
    v->add_point_line_y(a, 1, 2, 3);
    v->add_point_line_y(b, -1, 3, 4);
    v->add_point_line_y(b, -1, -2, 4);
    ASSERT_EQ(v->lines.size(), 2u);
    EXPECT_EQ(v->lines[1], 2);
    EXPECT_EQ(v->points[2].line_count, 3);
    EXPECT_FLOAT_EQ(v->box_min[1], -3.f);
    EXPECT_FLOAT_EQ(v->box_max[0], 5.f);
    EXPECT_GE(v->points.capacity(), 256u);
    // Drawn colour: the module's, else the point's buffer colour, else black.
    FLOAT32 c[4];
    v->points[0].colour[0][0] = 0.5f;
    v->points[0].colour[0][3] = 1;
    v->point_colour(v->points[0], c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    v->set_line_y(0, false, false);
    v->point_colour(v->points[0], c);
    EXPECT_FLOAT_EQ(c[0], 0.f);
    EXPECT_FLOAT_EQ(c[3], 1.f);
    v->set_line_y(0, false, true);
    v->point_colour(v->points[1], c);
    EXPECT_FLOAT_EQ(c[0], v->colours[0][0]);
    EXPECT_EQ(v->points[2].module_colour, 0);
}
