// The translate-rotate-scale transformation: what compute finds effective,
// the GL matrix that apply builds (checked in GL and in the GL layer's
// shadow), the billboard angles and the row search by name.
#include <gtest/gtest.h>

#include <cmath>

#include "bdd/transfo.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gl_counting.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

// Last: the X headers define Bool and None.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

using TransfoTrs = object_model_test;

const FLOAT32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The GL model-view matrix and the shadow after apply from identity.
void apply_from_identity(c_transfo_trs& t, FLOAT32* gl, FLOAT32* shadow)
{
    GOL::set_matrix_mode_modelview();
    qgl::glLoadIdentity();
    std::copy(identity, identity + 16, GOL::matrix_cur);
    t.apply();
    qgl::glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    std::copy(GOL::matrix_cur, GOL::matrix_cur + 16, shadow);
}

void expect_matrix(const FLOAT32* got, const FLOAT32* want, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << what << " element " << i;
}

}  // namespace

TEST_F(TransfoTrs, FactoryAndStartValues)
{
    c_factory_base* f = c_transfo_trs::get_factory();
    EXPECT_STREQ(f->class_name.c_str(), "transfo_trs");
    EXPECT_STREQ(f->label.c_str(), "Transfo TRS");
    EXPECT_STREQ(f->short_name.c_str(), "transfo_trs");
    ASSERT_EQ(f->super, c_transfo::get_factory());
    EXPECT_STREQ(f->super->label.c_str(), "Transformation");
    EXPECT_EQ(f->super->super, c_obj_ui::get_factory());
    c_transfo_trs t;
    EXPECT_EQ(t._params.nb, c_transfo_trs::PARAM_NB);
    EXPECT_EQ(t._active, 0);
    EXPECT_EQ(t.rotate_order, 5);
    EXPECT_EQ(t.scale_factor, 1.f);
    EXPECT_FALSE(t.to_apply);
    // Inactive: update clears to_apply without computing.
    t.translate = true;
    t.translate_x = 1;
    t.to_apply = true;
    t.update();
    EXPECT_FALSE(t.to_apply);
}

TEST_F(TransfoTrs, NeutralValuesApplyNothing)
{
    c_transfo_trs t;
    t._active = 1;
    t.translate = t.rotate = t.scale = true;
    t.update();
    EXPECT_FALSE(t.to_apply);
    EXPECT_FALSE(t.translate_on || t.rotate_on || t.scale_on);
    t.scale_factor = 2;
    t.update();
    EXPECT_TRUE(t.to_apply);
    EXPECT_TRUE(t.scale_on);
}

TEST_F(TransfoTrs, RotateOrderAndScaleFactorBuildTheMatrix)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    FLOAT32 gl[16], shadow[16];
    {
        // "ZYX" with (0.25, 0.5, 0): 180 degrees about Y, then 90 about X.
        c_transfo_trs t;
        t._active = 1;
        t.rotate = true;
        t.rotate_x = 0.25f;
        t.rotate_y = 0.5f;
        t.update();
        ASSERT_TRUE(t.to_apply);
        gl_counting_scope count;
        apply_from_identity(t, gl, shadow);
        EXPECT_EQ(count(qgl::entry::glRotatef), 2u);
        // Ry(180) x Rx(90): x -> -x, y -> -z, z -> -y.
        const FLOAT32 want[16] = {-1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
        expect_matrix(gl, want, "GL");
        expect_matrix(shadow, want, "shadow");
    }
    struct scale_case {
        FLOAT32 factor;
        FLOAT32 want[3];
    };
    const scale_case scales[] = {{2, {2, 4, 6}}, {1, {1, 2, 3}}};
    for (const scale_case& c : scales) {
        c_transfo_trs t;
        t._active = 1;
        t.scale = true;
        t.scale_x = 1;
        t.scale_y = 2;
        t.scale_z = 3;
        t.scale_factor = c.factor;
        t.update();
        apply_from_identity(t, gl, shadow);
        const FLOAT32 want[16] = {c.want[0], 0, 0, 0, 0, c.want[1], 0, 0, 0, 0, c.want[2], 0, 0, 0, 0, 1};
        expect_matrix(gl, want, "scale GL");
        expect_matrix(shadow, want, "scale shadow");
    }
    {
        // Translation then rotation, or the rotation first.
        c_transfo_trs t;
        t._active = 1;
        t.translate = t.rotate = true;
        t.translate_x = 2;
        t.rotate_order = 0;
        t.rotate_z = 0.25f;
        t.update();
        apply_from_identity(t, gl, shadow);
        EXPECT_NEAR(gl[12], 2, 1e-5);
        EXPECT_NEAR(gl[13], 0, 1e-5);
        t.rotate_first = true;
        t.update();
        apply_from_identity(t, gl, shadow);
        EXPECT_NEAR(gl[12], 0, 1e-5);
        EXPECT_NEAR(gl[13], 2, 1e-5);
        expect_matrix(shadow, gl, "rotate first shadow");
    }
}

TEST_F(TransfoTrs, BillboardFacesTheCameraOrNothing)
{
    c_transfo_trs t;
    t._active = 1;
    t.rotate = true;
    t.rotate_billboard = true;
    t.rotate_order = 0;
    // The camera at the origin (no camera): atan2(0, 0) = 0 turns + 0.25.
    t.update();
    EXPECT_TRUE(t.to_apply);
    EXPECT_FLOAT_EQ(t.rotate_y, 0.25f);
    EXPECT_FLOAT_EQ(t.rotate_z, 0.f);
    // A camera-linked layer without translation: all angles 0, still
    // counted as an effective rotation.
    transfo_service.layer_camera_linked = [] { return true; };
    t.rotate_x = 0.3f;
    t.update();
    transfo_service.layer_camera_linked = nullptr;
    EXPECT_EQ(t.rotate_x, 0.f);
    EXPECT_EQ(t.rotate_y, 0.f);
    EXPECT_TRUE(t.to_apply);
}

TEST_F(TransfoTrs, RowSearchByName)
{
    const c_param_def rows[] = {
        {param_type::Bool, "Translate...", 0, 0, 0, 1},
        {param_type::Fp32, "translate_x", 0, 0, 0, 1},
        {param_type::Bool, "rotate->", 0, 0, 0, 1},
        {param_type::Bool, "scale factor", 0, 0, 0, 1},
    };
    EXPECT_EQ(c_transfo_trs::find_row(rows, 4, "translate"), 0);
    EXPECT_EQ(c_transfo_trs::find_row(rows + 1, 3, "translate"), -1);
    EXPECT_EQ(c_transfo_trs::find_row(rows, 4, "rotate"), 2);
    EXPECT_EQ(c_transfo_trs::find_row(rows, 4, "scale_factor"), 3);
    EXPECT_EQ(c_transfo_trs::translate_row, 2);
    EXPECT_EQ(c_transfo_trs::rotate_row, 6);
    EXPECT_EQ(c_transfo_trs::scale_row, 13);
    // The rows a switch turns off are marked unavailable.
    c_transfo_trs t;
    t._active = 1;
    t.translate = false;
    t.rotate = true;
    t.param_update_flags();
    EXPECT_NE(t._params.get_param(3)->flags & PARAM_UNAVAILABLE, 0u);
    EXPECT_EQ(t._params.get_param(10)->flags & PARAM_UNAVAILABLE, 0u);
    EXPECT_EQ(t._params.get_param(2)->flags & PARAM_UNAVAILABLE, 0u);
}
