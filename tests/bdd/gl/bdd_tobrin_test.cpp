// The test module: its catalogue row, its one point (the origin, whatever
// the index), its origin rows made once, and its scale from the model node.
#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "bdd/gl/gl_modules.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {
class BddTobrin : public object_model_test {};
}  // namespace

TEST_F(BddTobrin, OnePointAtTheOriginAndItsRows)
{
    EXPECT_STREQ(c_bdd_tobrin::get_factory()->label.c_str(), "bdd de test pour tobrin");
    auto* m = new c_bdd_tobrin();
    ASSERT_GE(m->_params.nb, c_bdd_tobrin::PARAM_NB);
    EXPECT_STREQ(m->_params.get_param(3)->get_name(), "origin_x");
    *static_cast<FLOAT32*>(m->_params.get_param(4)->value) = 2.5f;  // the origin_y row edits origin y
    EXPECT_EQ(m->origin[1], 2.5f);
    EXPECT_EQ(m->get_point_nb(), 1);
    for (INT32 i : {0, 5, -3})
        EXPECT_EQ(m->get_point_pt(i), m->origin) << i;
    FLOAT32 xyz[3] = {9, 9, 9};
    EXPECT_TRUE(m->get_point(xyz, 7));
    EXPECT_EQ(xyz[1], 2.5f);
    m->update();  // no model node: unit scale
    EXPECT_EQ(m->scale[0], 1.f);
    EXPECT_EQ(m->scale[2], 1.f);
    delete m;
}

// The rows are made by param_init, once: asked again, it reports it and the
// rows stay as they are.
TEST_F(BddTobrin, ParamInitMakesTheRowsOnce)
{
    auto* m = new c_bdd_tobrin();
    ASSERT_EQ(m->_params.nb, c_bdd_tobrin::PARAM_NB);
    c_param* before = m->_params.get_param(5);
    print_probe probe;
    m->param_init();
    EXPECT_TRUE(probe.has("c_obj_ui::param_init_with() _params should not exist yet."));
    EXPECT_EQ(m->_params.nb, c_bdd_tobrin::PARAM_NB);
    EXPECT_EQ(m->_params.get_param(5), before);
    EXPECT_STREQ(before->get_name(), "origin_z");
    delete m;
}
