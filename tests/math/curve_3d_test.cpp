// The 3D curve: index mapping, editing, the linear and Catmull-Rom runs and
// their sampling, the scalar and SSE Catmull-Rom step, and the control-point
// file (round trip and bytes written by hand).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/print_probe.h"
#include "base/vec.h"
#include "files/scratch_folder.h"
#include "math/curve_3d.h"

namespace {

// Appends to the points the curve already holds, in list order; it does not clear them first, so a
// test that refills a curve calls dealloc before it.
void fill(c_curve_3d& c, std::initializer_list<std::array<FLOAT32, 3>> pts)
{
    for (const auto& p : pts)
        c.push_control_point_back(p.data());
}

// The null check comes first because the reads below would crash on a refused index. A failed
// ASSERT leaves only this helper, not the calling test, so later checks still run. A tol of 0 asks
// for exact equality.
void expect_point(const FLOAT32* got, FLOAT32 x, FLOAT32 y, FLOAT32 z, const std::string& what, float tol = 1e-5f)
{
    ASSERT_NE(got, nullptr) << what;
    EXPECT_NEAR(got[0], x, tol) << what;
    EXPECT_NEAR(got[1], y, tol) << what;
    EXPECT_NEAR(got[2], z, tol) << what;
}

TEST(Curve3d, NewCurveAndEmptyUpdate)
{
    c_curve_3d c;
    EXPECT_TRUE(c.dirty);
    EXPECT_EQ(c.lod, 16u);
    EXPECT_EQ(c.nb_lengths, 2);
    // Set by hand so that the false below shows update cleared it. With no points to compute, the
    // curve stays dirty.
    c.changed = true;
    c.update();
    EXPECT_TRUE(c.dirty);
    EXPECT_FALSE(c.changed);
    EXPECT_EQ(c.get_curve_points(), nullptr);
    // Mend: no curve points, no point (not m - 1 read unsigned).
    EXPECT_EQ(c.get_curve_point(0), nullptr);
    EXPECT_EQ(c.get_curve_point(-1), nullptr);
}

TEST(Curve3d, IndexMappingOpenAndLooped)
{
    c_curve_3d c;
    {
        print_probe probe;
        EXPECT_EQ(c.get_control_point(0), nullptr);
        EXPECT_TRUE(probe.has("c_curve_3d::get_control_point() no control points"));
    }
    fill(c, {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}, {{3, 0, 0}}, {{4, 0, 0}}});
    {
        // An open curve does not wrap: with five points, index 5 gives null and a message.
        print_probe probe;
        EXPECT_EQ(c.get_control_point(5), nullptr);
        EXPECT_TRUE(probe.has("c_curve_3d::get_control_point() control points index 5 don't exist"));
    }
    c.set_loop(true);
    struct row { INT32 index; FLOAT32 x; };
    // When looped, five points repeat with period 4, over points 1 to 4: index 0 gives point 4, -1
    // gives 3, and 9 gives 9 - 2 * 4 = 1. Point 0 is not returned for any of these. Each x equals
    // the point's own index, so x tells which point came back.
    const row rows[] = {{0, 4}, {5, 1}, {6, 2}, {-1, 3}, {1, 1}, {4, 4}, {9, 1}};
    for (const row& r : rows)
        expect_point(c.get_control_point(r.index), r.x, 0, 0, "index " + std::to_string(r.index));
    // With one point the period n - 1 is 0, which a plain modulo could not divide by; the single
    // point is still expected.
    c_curve_3d one;
    one.set_loop(true);
    const FLOAT32 p[3] = {7, 8, 9};
    one.push_control_point_back(p);
    expect_point(one.get_control_point(-3), 7, 8, 9, "one point");
}

TEST(Curve3d, EditingControlPoints)
{
    c_curve_3d c;
    // A new curve starts dirty, so the flag is cleared to show that the push sets it.
    c.dirty = false;
    // A null pointer asks for a default point: the origin on an empty curve, otherwise the last
    // point moved by (0.1, 0.1, 0).
    c.push_control_point_back(nullptr);
    expect_point(c.get_control_point(0), 0, 0, 0, "first pushed");
    EXPECT_TRUE(c.dirty);
    c.push_control_point_back(nullptr);
    expect_point(c.get_control_point(1), 0.1f, 0.1f, 0, "second pushed");
    c.dealloc();
    fill(c, {{{0, 0, 0}}, {{2, 0, 0}}, {{4, 2, 0}}, {{6, 0, 0}}, {{8, 0, 2}}});
    // Inserting at 0 puts the midpoint of points 0 and 1 at index 1, (0 + 2) / 2 = 1 in x, and
    // moves the later points up by one.
    c.insert_control_point(0);
    ASSERT_EQ(c.nb_control_points, 6);
    expect_point(c.get_control_point(1), 1, 0, 0, "midpoint");
    expect_point(c.get_control_point(2), 2, 0, 0, "shifted");
    c.remove_control_point(1);
    ASSERT_EQ(c.nb_control_points, 5);
    // Index 3 names the last pair of the five points. Here the new point goes after the end,
    // offset from (8, 0, 2), and not to the midpoint (7, 0, 1).
    c.insert_control_point(3);
    ASSERT_EQ(c.nb_control_points, 6);
    expect_point(c.get_control_point(5), 8.1f, 0.1f, 2, "appended after the last pair");
    // Six points end at index 5, so removing index 6 changes nothing.
    c.remove_control_point(6);
    EXPECT_EQ(c.nb_control_points, 6);
    c.dirty = false;
    // 16 is already the lod of a new curve; setting an equal value must not force a new
    // computation.
    c.set_lod(16);
    EXPECT_FALSE(c.dirty);
    c.set_lod(8);
    EXPECT_TRUE(c.dirty);
    EXPECT_EQ(c.lod, 8u);
    c.set_type(c_curve_3d::TYPE_CATMULL_ROM);
    EXPECT_TRUE(c.valid);
    // valid depends on both type and count: three points are too few for Catmull-Rom but enough
    // for the linear type.
    c.realloc(3, false);
    EXPECT_FALSE(c.valid);
    c.set_type(c_curve_3d::TYPE_LINEAR);
    EXPECT_TRUE(c.valid);
}

TEST(Curve3d, LinearRunSamplingAndDirections)
{
    for (bool loop : {false, true}) {
        c_curve_3d c;
        // Four segments of length 1, so the distance along the run at point i is i, and the open
        // run has length 4.
        fill(c, {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{1, 1, 1}}, {{2, 1, 1}}});
        c.set_loop(loop);
        c.compute_curve();
        EXPECT_FALSE(c.dirty);
        EXPECT_TRUE(c.changed);
        EXPECT_EQ(c.nb_curve_points, loop ? 6u : 5u);
        EXPECT_DOUBLE_EQ(c.lengths[4], 4.0);
        FLOAT32 p[3], q[3];
        // The linear run clamps x to 0..1 even when looped, and the result must match the end bit
        // for bit (12 bytes are three floats).
        c.get_point(p, -0.5f);
        c.get_point(q, 0);
        EXPECT_EQ(std::memcmp(p, q, 12), 0) << "loop " << loop;
        c.get_point(p, 1.7f);
        c.get_point(q, 1);
        EXPECT_EQ(std::memcmp(p, q, 12), 0) << "loop " << loop;
        if (!loop)
            expect_point(p, 2, 1, 1, "end");
        // The curve is no longer dirty, so this update computes nothing new and takes changed
        // back.
        c.update();
        EXPECT_FALSE(c.changed);
    }
    c_curve_3d c;
    fill(c, {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{1, 1, 1}}, {{2, 1, 1}}});
    c.compute_curve();
    FLOAT32 p[3], d[3];
    // 0.125 of length 4 is 0.5, the middle of the first segment.
    c.get_point_and_tangent(p, d, 0.125f);
    expect_point(p, 0.5f, 0, 0, "on the first segment");
    expect_point(d, 1, 0, 0, "its direction");
    c.get_tangent(d, 0.25f);  // exactly at curve point 1: toward point 2
    expect_point(d, 0, 1, 0, "at point 1");
    c.get_tangent(d, 0.75f);  // exactly at curve point 3: from point 2 to 3
    expect_point(d, 0, 0, 1, "at point 3");
    // x is both input and output: 0.6 * 4 = 2.4 lies between points 2 and 3, and x comes back as
    // the fraction 0.4 within that segment.
    FLOAT32 x = 0.6f;
    INT32 lo = -1, hi = -1;
    EXPECT_TRUE(c.find_segment(x, lo, hi));
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 3);
    EXPECT_NEAR(x, 0.4f, 1e-5);
}

TEST(Curve3d, CatmullRomOpenRun)
{
    c_curve_3d c;
    c.set_type(c_curve_3d::TYPE_CATMULL_ROM);
    fill(c, {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 1, 1}}});
    // The type was set while the curve was empty, so valid has to follow the count as points are
    // pushed.
    ASSERT_TRUE(c.valid);
    c.compute_curve();
    // One span, P1 to P2, at lod 16: 17 points at indices 1 to 17, plus a virtual point at each
    // end (0 and 18).
    ASSERT_EQ(c.nb_curve_points, 19u);
    EXPECT_EQ(c.nb_lengths, 19);
    expect_point(c.curve_points + 3, 1, 0, 0, "curve point 1 is P1", 0);
    expect_point(c.curve_points + 17 * 3, 2, 1, 0, "curve point 17 is P2", 0);
    // Distance is counted from curve point 1, so the virtual start has a negative length, and
    // parameters 0 to 1 cover points 1 to 17 only.
    EXPECT_EQ(c.lengths[0], -c.lengths[2]);
    EXPECT_EQ(c.lengths[1], 0);
    EXPECT_EQ(c.lengths[17], c.length);
    for (int i = 2; i < 18; i++)
        EXPECT_GT(c.lengths[i], c.lengths[i - 1]) << i;
    // Virtual ends mirror the first and last steps.
    for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(c.curve_points[k], 2 * c.curve_points[3 + k] - c.curve_points[6 + k]);
        EXPECT_FLOAT_EQ(c.curve_points[54 + k], 2 * c.curve_points[51 + k] - c.curve_points[48 + k]);
    }
    FLOAT32 p[3];
    c.get_point(p, 0);
    expect_point(p, 1, 0, 0, "at 0");
    c.get_point(p, 1);
    expect_point(p, 2, 1, 0, "at 1");
    c.get_point(p, 0.5f);
    EXPECT_TRUE(p[0] > 1 && p[0] < 2) << p[0];
    FLOAT32 d[3];
    c.get_tangent(d, 0);
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1, 1e-5);
    EXPECT_GT(d[0], 0);
}

TEST(Curve3d, CatmullRomBelowFourPointsCopiesThem)
{
    c_curve_3d c;
    c.set_type(c_curve_3d::TYPE_CATMULL_ROM);
    fill(c, {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}});
    // Catmull-Rom needs four points. compute_curve still runs on three, but copies them and leaves
    // nb_lengths at the value of a new curve.
    EXPECT_FALSE(c.valid);
    FLOAT64* before = c.lengths;
    c.compute_curve();
    EXPECT_EQ(c.nb_curve_points, 3u);
    expect_point(c.curve_points + 6, 2, 1, 0, "copied");
    EXPECT_FALSE(c.dirty);
    EXPECT_EQ(c.nb_lengths, 2);
    (void)before;
}

TEST(Curve3d, CatmullRomLoopWrapsTheParameter)
{
    c_curve_3d c;
    c.set_type(c_curve_3d::TYPE_CATMULL_ROM);
    c.set_loop(true);
    fill(c, {{{0, 0, 1}}, {{1, 0, 0}}, {{0, 1, 0}}, {{-1, 0, 0}}, {{0, -1, 0}}});
    c.compute_curve();
    // Looping gives three spans of 16 steps from five points, then the closing point and the two
    // virtual ends: 51.
    ASSERT_EQ(c.nb_curve_points, 3u * 16 + 3);
    // Ends taken from the other end of the run.
    EXPECT_EQ(std::memcmp(c.curve_points, c.curve_points + 3 * (c.nb_curve_points - 3), 12), 0);
    EXPECT_EQ(std::memcmp(c.curve_points + 3 * (c.nb_curve_points - 1), c.curve_points + 6, 12), 0);
    struct pair { FLOAT32 a, b; };
    // Looped Catmull-Rom keeps the fraction x - floor(x), so -0.25 reads 0.75, unlike the linear
    // run, which clamps.
    for (pair w : {pair{1.25f, 0.25f}, pair{-0.25f, 0.75f}, pair{3.5f, 0.5f}}) {
        FLOAT32 p[3], q[3];
        c.get_point(p, w.a);
        c.get_point(q, w.b);
        expect_point(p, q[0], q[1], q[2], "x " + std::to_string(w.a), 1e-6f);
    }
}

TEST(Curve3d, ZeroLengthDirectionIsZero)
{
    c_curve_3d c;
    // Coinciding points give a run of length 0, where normalising the direction would divide by
    // zero.
    fill(c, {{{1, 1, 1}}, {{1, 1, 1}}});
    c.compute_curve();
    FLOAT32 p[3], d[3];
    c.get_point_and_tangent(p, d, 0.5f);
    expect_point(p, 1, 1, 1, "point");
    expect_point(d, 0, 0, 0, "direction");
}

TEST(Curve3d, CatmullRomStepScalarAndSseAgree)
{
    // vector_lib is global, so it is put back at the end for the tests that follow.
    const INT32 saved = vector_lib;
    const FLOAT32 a[3] = {0.3f, -1, 2}, b[3] = {1, 2, 3}, c[3] = {-4, 5.5f, 0.25f}, d[3] = {7, -8, 9};
    for (FLOAT32 t : {0.0f, 0.1f, 0.5f, 0.77f, 1.0f}) {
        FLOAT32 s[3], v[3];
        vector_lib = VECTOR_LIB_NONE;
        catmull_rom_point(s, a, b, c, d, t);
        vector_lib = VECTOR_LIB_SIMD;
        catmull_rom_point(v, a, b, c, d, t);
        // Both paths must give identical bits, not merely close values.
        EXPECT_EQ(std::memcmp(s, v, 12), 0) << "t " << t;
        for (int k = 0; k < 3; k++) {
            const double T = t;
            // Reference in double precision. At t = 0 the weights leave b, at t = 1 they leave c;
            // at 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
            const double want = 0.5 * ((2 * T * T - T - T * T * T) * a[k] + (3 * T * T * T - 5 * T * T + 2) * b[k] +
                                       (-3 * T * T * T + 4 * T * T + T) * c[k] + (T * T * T - T * T) * d[k]);
            EXPECT_NEAR(s[k], want, 1e-5) << "t " << t;
        }
    }
    vector_lib = saved;
}

TEST(Curve3d, ControlPointFile)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_curve_3d c;
    const FLOAT32 p0[3] = {1, 2.5f, 0}, p1[3] = {3, 4, 5};
    c.push_control_point_back(p0);
    c.push_control_point_back(p1);
    const std::string path = folder.path("curve.csv");
    c.save(path.c_str());
    EXPECT_EQ(folder.read("curve.csv"), "1,2.5,0,3,4,5,\n");

    // Bytes written by hand, with a separator of the other kind.
    folder.write("hand.csv", "0.5;1;2,3,4,5,9,9\n");
    c_curve_3d r;
    r.dirty = false;
    r.load(folder.path("hand.csv").c_str());
    EXPECT_TRUE(r.dirty);
    ASSERT_EQ(r.nb_control_points, 2);
    expect_point(r.get_control_point(0), 0.5f, 1, 2, "hand 0");
    expect_point(r.get_control_point(1), 3, 4, 5, "hand 1");

    // Loading replaces the points: the count stays 2 instead of growing to 4.
    r.load(path.c_str());
    ASSERT_EQ(r.nb_control_points, 2);
    expect_point(r.get_control_point(0), 1, 2.5f, 0, "round trip 0", 0);
    expect_point(r.get_control_point(1), 3, 4, 5, "round trip 1", 0);

    // Six significant digits.
    c_curve_3d fine;
    // Values with more digits than the file keeps do not survive a round trip exactly.
    const FLOAT32 f[3] = {1.23456789f, -0.000123456789f, 98765.4321f};
    fine.push_control_point_back(f);
    fine.save(path.c_str());
    EXPECT_EQ(folder.read("curve.csv"), "1.23457,-0.000123457,98765.4,\n");

    // Two lines, a missing file, a "nil" name: nothing changes.
    folder.write("two.csv", "1,2,3\n4,5,6\n");
    folder.write("x.NiL", "1,2,3,4,5,6\n");
    // two.csv and x.NiL also hold six numbers, so the count alone could not show a refused load;
    // the dirty flag does. The "nil" test ignores case.
    for (const std::string name : {"two.csv", "missing.csv", "x.NiL"}) {
        r.dirty = false;
        r.load(folder.path(name).c_str());
        EXPECT_FALSE(r.dirty) << name;
        EXPECT_EQ(r.nb_control_points, 2) << name;
    }
    c_curve_3d empty;
    // Saving a curve without points creates no file at all.
    empty.save(folder.path("empty.csv").c_str());
    EXPECT_FALSE(folder.exists("empty.csv"));
}

}  // namespace
