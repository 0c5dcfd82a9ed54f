// The curve set's operations on curves by id: the id wrap, the current
// curve and its settings, frames along a curve with either up axis, and the
// lines module's pushes with their outgoing point queue.
#include <gtest/gtest.h>

#include <vector>

#include "bdd/curve/bdd_line_3d.h"
#include "bdd/curve/curve_modules.h"
#include "object/object_model_fixture.h"

TEST(CurveIdWrap, WrapsIntoOneTo9999)
{
    const struct {
        INT32 id, want;
    } rows[] = {{1, 1}, {9999, 9999}, {0, 9999}, {10000, 1}, {-1, 9998}, {-5, 9994}, {20000, 2}, {-2147483647 - 1, 1582}};
    for (const auto& r : rows)
        EXPECT_EQ(curve_id_wrap(r.id), r.want) << r.id;
}

namespace {
class CurveSet : public object_model_test {};
}  // namespace

TEST_F(CurveSet, CurrentCurveTakesItsSettings)
{
    c_bdd_curve_3d m;
    EXPECT_EQ(m.cur_id, 1);  // curve 1 exists from the start
    ASSERT_NE(m.curves.find(1), nullptr);
    for (const INT32 id : {0, 10000, -5}) {
        m.set_cur_curve(id);
        EXPECT_EQ(m.cur_id, curve_id_wrap(id)) << id;
        EXPECT_EQ(m.cur_curve, m.curves.find(curve_id_wrap(id)));
    }
    // A new curve takes the settings of its id.
    m.infos.make(7)->curve_type = c_curve_3d::TYPE_CATMULL_ROM;
    m.infos.make(7)->curve_loop = true;
    m.set_cur_curve(7);
    EXPECT_EQ(m.cur_curve->type, c_curve_3d::TYPE_CATMULL_ROM);
    EXPECT_TRUE(m.cur_curve->loop);
    // Popping the last but one point of a linear curve leaves it invalid.
    const FLOAT32 a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    m.push_control_point_back(4, a);
    m.push_control_point_back(4, b);
    EXPECT_FLOAT_EQ(m.get_len(4), 1);
    m.pop_control_point_front(4);
    EXPECT_EQ(m.get_control_point_nb(4), 1);
    EXPECT_EQ(m.get_len(4), 0);
    FLOAT32 out[3] = {9, 9, 9};
    const FLOAT32 in[3] = {0.5f, 1, 1};
    m.coor_to_world(out, 4, in);
    EXPECT_EQ(out[0], 9);  // nothing written on an invalid curve
}

TEST_F(CurveSet, FramesAlongACurve)
{
    c_bdd_curve_3d m;
    // A vertical curve: with y up the frame is fixed, S = x, U = z.
    const FLOAT32 p0[3] = {0, 0, 0}, p1[3] = {0, 2, 0};
    m.push_control_point_back(2, p0);
    m.push_control_point_back(2, p1);
    const struct {
        bool z_up;
        FLOAT32 a, b;
        FLOAT32 want[3];
    } rows[] = {
        {false, 3, 5, {-5, 1, 3}},  // P - b S + a U
        {true, 3, 5, {-3, 1, 5}},   // S = T x z = x, U = S x T = z: P - a S + b U
    };
    for (const auto& r : rows) {
        m.coor_to_world_use_z = r.z_up;
        FLOAT32 io[3] = {0.5f, r.a, r.b};
        m.coor_to_world(io, 2, io);  // in and out may be one array
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(io[k], r.want[k], 1e-5) << "z_up " << r.z_up << " k " << k;
    }
}

TEST_F(CurveSet, LinesQueueTheirPointsForTheNetwork)
{
    c_bdd_line_3d m;
    static std::vector<INT32> sent;
    sent.clear();
    m.net_out = true;
    m.send_threshold = 2;
    m.send = [](c_bdd_line_3d*, const c_bdd_line_3d::send_record* r, INT32 n) {
        for (INT32 i = 0; i < n; ++i)
            sent.push_back(r[i].line * 100 + r[i].count);
    };
    for (FLOAT32 x : {0.f, 0.5f, 1.f}) {
        const FLOAT32 p[3] = {x, 0, 0};
        m.push_control_point_back(0, p);
    }
    EXPECT_EQ(sent, (std::vector<INT32>{999901, 999902}));
    EXPECT_EQ(m.send_queue.size(), 1u);
    EXPECT_EQ(m.lines.find(9999)->count, 3);
}
