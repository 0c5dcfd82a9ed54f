// The curve set module's control points in a real GL selection pass, named
// through the hooks the renderer plugs at start (picking_plug): a point is
// named (its curve id + 1, its index + 1) with priority 2, and the picked
// layer's entry gives back the curve and the point.
#include <gtest/gtest.h>

#include <vector>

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
