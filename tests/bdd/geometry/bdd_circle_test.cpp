// The circle module's update: the normal made unit length (a zero one kept),
// point_nb + 1 points, radii from the model node, the deformer node's
// points offered, and get_point_nb after the first update.
#include <gtest/gtest.h>

#include "bdd/bdd.h"
#include "bdd/geometry/bdd_circle.h"
#include "object/object_model_fixture.h"

namespace {

class BddCircle : public object_model_test {
protected:
    bdd_layer_services saved = bdd_layer_service;
    void TearDown() override
    {
        bdd_layer_service = saved;
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(BddCircle, UpdateFeedsTheCircle)
{
    bdd_layer_service.model = [](INT32* axis, FLOAT32 size[3]) {
        *axis = 2;
        size[0] = 2, size[1] = 4, size[2] = 1;
        return true;
    };
    bdd_layer_service.deform = nullptr;
    c_bdd_circle m;
    EXPECT_EQ(m.point_nb, 32);
    EXPECT_EQ(m.draw_kind, 2);
    m.point_nb = 3;
    m.normal_x = 0, m.normal_y = 0, m.normal_z = 2;
    m.update();
    EXPECT_EQ(m.get_point_nb(), 4);
    EXPECT_EQ(m.normal_z, 1) << "the row shows the unit normal";
    EXPECT_EQ(m.circle.radius_x, 1);
    EXPECT_EQ(m.circle.radius_y, 2);
    ASSERT_EQ(m.get_points(), m.circle.outline.first);
    const FLOAT32* p = m.get_points();
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(p[k], p[9 + k], 1e-6) << "the last point repeats the first";

    // The deformer node's points are offered while it acts.
    bdd_layer_service.deform = [](FLOAT32* dst, const FLOAT32* src, INT32 count) {
        for (INT32 i = 0; i < 3 * count; i++)
            dst[i] = src[i] + 1;
        return true;
    };
    m.update();
    EXPECT_EQ(m.get_points(), m.circle.outline.second);
    EXPECT_EQ(m.get_points()[0], m.circle.outline.first[0] + 1);

    // A zero normal stays zero; the circle lies across y.
    m.normal_x = m.normal_y = m.normal_z = 0;
    bdd_layer_service.deform = nullptr;
    m.update();
    EXPECT_EQ(m.normal_z, 0);
    for (INT32 i = 0; i < m.get_point_nb(); i++)
        EXPECT_NEAR(m.get_points()[3 * i + 1], 0, 1e-6) << i;
}
