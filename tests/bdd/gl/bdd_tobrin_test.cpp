// The test module: its catalogue row, its one point (the origin, whatever
// the index), its origin rows and its scale from the model node.
#include <gtest/gtest.h>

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
