// The curve set module's control points in a real GL selection pass, named
// through the hooks the renderer plugs at start (picking_plug): a point is
// named (its curve id + 1, its index + 1) with priority 2, and the picked
// layer's entry gives back the curve and the point.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "base/print.h"
#include "base/print_probe.h"

#include "bdd/curve/curve_modules.h"
#include "object/object_model_fixture.h"
#include "render/frame_pass.h"
#include "render/node_render.h"
#include "render/picking.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

class CurvePicking : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved = bdd_pick_service;
        g_picked.reset();
        picking_plug();
    }
    void TearDown() override
    {
        g_picked.reset();
        picking_current = nullptr;
        bdd_pick_service = saved;
        object_model_test::TearDown();
    }
    bdd_pick_services saved;
};

}  // namespace

TEST_F(CurvePicking, PointThreeOfCurveTwoIsNamedAndTakenBack)
{
    gl_test_context ctx(64, 64);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_curve_3d m;
    for (INT32 k = 0; k < 4; k++) {
        const FLOAT32 p[3] = {-0.75f + 0.5f * static_cast<FLOAT32>(k), 0, 0};
        m.push_control_point_back(2, p);
    }
    m.update();
    c_picking picking;
    picking._active = true;
    picking.max = 64;
    picking.update();
    ASSERT_EQ(picking_current, &picking);
    qgl::glViewport(0, 0, 64, 64);
    // Over point 3 (x = 0.75 of the view).
    picking.position_x = 0.875f;
    picking.position_y = 0.5f;
    picking.size_x_pixel = 4;
    picking.size_y_pixel = 4;
    EXPECT_FALSE(bdd_pick_service.in_pass());
    picking.begin_pass();
    EXPECT_TRUE(bdd_pick_service.in_pass());
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    picking.apply_pick_matrix();
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    picking.set_pick_ref(12);  // the layer's name
    m.draw_single();
    picking.end_pass();
    EXPECT_FALSE(bdd_pick_service.in_pass());
    ASSERT_EQ(g_picked.entries.size(), 1u);
    EXPECT_EQ(g_picked.entries[0].names, (std::vector<UINT32>{3, 4}));
    EXPECT_EQ(g_picked.entries[0].priority, 2);
    INT32 item = -1, sub_item = -1;
    ASSERT_TRUE(bdd_pick_service.take(12, false, &item, &sub_item));
    EXPECT_EQ(item, 2) << "dataset_id";
    EXPECT_EQ(sub_item, 3) << "ui_u";
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A module taking its entries shows the list before and after their
// removal, while the list is not empty (also when it holds nothing of the
// module's layer); the after print holds what other layers still find.
TEST_F(CurvePicking, TheListIsPrintedBeforeAndAfterTheLayersEntriesLeave)
{
    // Two hits: layer 12 with curve 2's point 3 (names 3, 4, priority 2),
    // layer 13 with curve 0's point 0.
    const UINT32 buffer[] = {4, 0, 0, 12, 3, 4, 2, 4, 0, 0, 13, 1, 1, 2};
    const struct {
        UINT32 layer;
        bool taken;
        int twelve, thirteen;  // lines of each layer's entry printed
        size_t left;           // entries left after the take
    } rows[] = {{12, true, 1, 2, 1}, {14, false, 0, 2, 1}, {13, true, 0, 1, 0}, {12, false, 0, 0, 0}};
    const bool held = print_repeats_held();
    print_repeats_hold(false);
    g_picked.fill_from_select_buffer(2, buffer, static_cast<INT32>(std::size(buffer)));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.layer);
        print_probe probe;
        INT32 item = -1, sub_item = -1;
        EXPECT_EQ(bdd_pick_service.take(r.layer, false, &item, &sub_item), r.taken);
        EXPECT_EQ(probe.count("# PICKED :  12 picked with"), r.twelve);
        EXPECT_EQ(probe.count("# PICKED :  13 picked with"), r.thirteen);
        EXPECT_EQ(g_picked.entries.size(), r.left);
    }
    print_repeats_hold(held);
}
