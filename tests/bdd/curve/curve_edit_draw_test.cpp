// The curve editor's picture as it reaches GL: its short vertex lists (the
// curve of a set, the key markers, the crosshair) go through the drawing
// layer's switch, as client vertex arrays while the GL layer avoids vertex
// calls and between glBegin and glEnd otherwise.
#include <gtest/gtest.h>

#include "bdd/curve/bdd_curve_edit.h"
#include "gol/core/gl_capture.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

class CurveEditDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        if (ctx.ok())
            qgl::glEnableClientState(GL_VERTEX_ARRAY);
    }
    void TearDown() override
    {
        GOL::vertex_call_avoid = saved_avoid;
        if (ctx.ok())
            qgl::glDisableClientState(GL_VERTEX_ARRAY);
        object_model_stop();
        GOL::state_cache = GOL::state_cache_rec();
    }
    gl_test_context ctx;
    bool saved_avoid = GOL::vertex_call_avoid;
};

}  // namespace

TEST_F(CurveEditDraw, ShortListsFollowTheVertexArraySwitch)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    auto* m = c_obj_ui::obj_new<c_bdd_curve_edit>(nullptr);
    ASSERT_NE(m, nullptr);
    c_control_key* set = m->add_set();
    ASSERT_NE(set, nullptr);
    set->insert_key(0.25f);
    set->insert_key(0.75f);
    m->ui_draw = true;
    m->visu_type = 0;
    m->crosshair_draw = true;
    for (bool avoid : {true, false}) {
        GOL::vertex_call_avoid = avoid;
        gl_capture capture;
        m->draw_single();
        ASSERT_GE(capture.prims.size(), 4u) << "avoid " << avoid;
        for (const cap_prim& p : capture.prims)
            EXPECT_EQ(p.arrays, avoid) << "avoid " << avoid << " mode " << p.mode;
    }
    delete m;
}
