// The Quandrel navigation step over a straight path along z: the ship along
// the path moves s by forward x tra_factor x dt and wraps at the path's
// length; a quarter turn across the path moves t up to t_size instead; the
// clock going back restarts the navigation; a channel above the element
// count takes the last element; a path of length 0 stops the step.
#include <gtest/gtest.h>

#include <vector>

#include "bdd/object/quandrel.h"
#include "object/object_model_fixture.h"

namespace {

// Elements along +z, element e (1-based) of length lengths[e - 1].
class straight_path : public c_quandrel_path {
public:
    std::vector<FLOAT32> lengths = {10};
    bool has_data() const override { return !lengths.empty(); }
    INT32 element_nb() const override { return static_cast<INT32>(lengths.size()); }
    FLOAT32 length(INT32 index) const override { return lengths[static_cast<size_t>(index)]; }
    void point_tangent_s(INT32, FLOAT32 s, FLOAT32* pos, FLOAT32* tangent) const override
    {
        pos[0] = 0;
        pos[1] = 0;
        pos[2] = s;
        tangent[0] = 0;
        tangent[1] = 0;
        tangent[2] = 1;
    }
    void coor_to_world(INT32, FLOAT32 s, FLOAT32 y, FLOAT32 t, FLOAT32* out) const override
    {
        out[0] = t;
        out[1] = y;
        out[2] = s;
    }
};

class Quandrel : public object_model_test {};

}  // namespace

TEST_F(Quandrel, AlongThePathAcrossItAndBack)
{
    straight_path path;
    c_quandrel q;
    EXPECT_EQ(q._params.nb, c_quandrel::PARAM_NB);
    q.path = &path;
    q.navigation_with_ship = true;
    q.forward = 1;
    q.tra_factor = 2;
    q.t_size = 1;
    q.rot_factor = 1;
    // The first step counts as a clock restart: dt from the reference 0, 1.
    q.navigation_step(1.0, 0.0);
    EXPECT_FLOAT_EQ(q.s_size, 10);
    EXPECT_FLOAT_EQ(q.s, 2);
    EXPECT_FLOAT_EQ(q.t, 0);
    q.navigation_step(2.0, 1.0);
    EXPECT_FLOAT_EQ(q.s, 4);
    for (double time = 3; time <= 6; time += 1)
        q.navigation_step(time, time - 1);
    EXPECT_NEAR(q.s, 2, 1e-4) << "12 wraps to 2";
    EXPECT_NEAR(q.s_normalized, 0.2f, 1e-5);
    EXPECT_FLOAT_EQ(q.cam_z, q.s_normalized);

    // A quarter turn across the path: s stays, t grows to t_size.
    q.angle_ship = 0.25f;
    const FLOAT32 s_before = q.s;
    q.navigation_step(6.25, 6.0);
    EXPECT_NEAR(q.s, s_before, 1e-4);
    EXPECT_NEAR(q.t, 0.5f, 1e-4);
    q.navigation_step(7.25, 6.25);
    EXPECT_FLOAT_EQ(q.t, 1) << "held at t_size";

    // The clock going back restarts, dt from the clock's restart reference.
    q.navigation_step(3.0, 2.5);
    EXPECT_DOUBLE_EQ(q.dt, 0.5);
    EXPECT_EQ(q.t, 0);
    EXPECT_EQ(q.angle_ship, 0);
}

TEST_F(Quandrel, ChannelBeyondTheElementsAndAnEmptyPath)
{
    straight_path path;
    path.lengths = {10, 30};
    c_quandrel q;
    q.path = &path;
    q.tube_channel = 7;
    q.navigation_step(1.0, 0.0);
    EXPECT_FLOAT_EQ(q.s_size, 30) << "the last element's length";

    straight_path zero;
    zero.lengths = {0};
    c_quandrel z;
    z.path = &zero;
    z.forward = 1;
    z.tra_factor = 1;
    z.navigation_step(1.0, 0.0);
    EXPECT_EQ(z.s_size, 0);
    EXPECT_EQ(z.s, 0);
    EXPECT_EQ(z.cam_z, 0) << "the step ends at the length";
}
