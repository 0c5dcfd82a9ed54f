// The curve editors' control keys: values between and outside the key
// points, the loop of x, scale and offset, and the keys an editor makes.
#include <gtest/gtest.h>

#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/curve/control_key.h"
#include "object/object_model_fixture.h"

TEST(ControlKey, Values)
{
    c_control_key k;
    EXPECT_EQ(k.get_value(0.5f, 0), 0.f);
    k.add_point(0, 1, 10);
    k.add_point(0, 0, 0);
    k.add_point(2, 0, 5);
    const struct {
        FLOAT32 x;
        INT32 column;
        FLOAT32 want;
    } rows[] = {{0.5f, 0, 5}, {-1, 0, 0}, {3, 0, 10}, {0.25f, -4, 2.5f}, {0.5f, 9, 5}, {0.5f, 1, 0}};
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(k.get_value(r.x, r.column), r.want) << r.x << " column " << r.column;
    k.loop = true;
    k.loop_min = 0;
    k.loop_max = 1;
    EXPECT_FLOAT_EQ(k.get_value(1.25f, 0), 2.5f);
    EXPECT_FLOAT_EQ(k.get_value(-0.75f, 0), 2.5f);
    k.scale = 2;
    k.offset = 1;
    EXPECT_FLOAT_EQ(k.get_value(0.5f, 0), 11);
}

namespace {
class CurveEditKeys : public object_model_test {};
}  // namespace

TEST_F(CurveEditKeys, KeysInCreationOrder)
{
    c_bdd_curve_edit* e = c_obj_ui::obj_new<c_bdd_curve_edit>(c_root::root);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->keys.empty());
    c_control_key* a = e->new_control_key();
    c_control_key* b = e->new_control_key();
    ASSERT_EQ(e->keys.size(), 2u);
    EXPECT_EQ(e->keys[0].get(), a);
    EXPECT_EQ(e->keys[1].get(), b);
}
