// The 3D line with arc length: positions and directions along it, the
// restart on a jump, dropping from the front, the zero-length last segment.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/print_probe.h"
#include "draw/line_3d.h"

namespace {

void add(c_line_3d& l, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    const FLOAT32 p[3] = {x, y, z};
    l.add_point(p);
}

// The text names the case, as many rows share these three checks.
void expect3(const FLOAT32* v, FLOAT32 x, FLOAT32 y, FLOAT32 z, const std::string& what)
{
    EXPECT_NEAR(v[0], x, 1e-6) << what;
    EXPECT_NEAR(v[1], y, 1e-6) << what;
    EXPECT_NEAR(v[2], z, 1e-6) << what;
}

TEST(Line3d, PositionsAndDirectionsAlongTheLength)
{
    c_line_3d l;
    add(l, 0, 0, 0);
    add(l, 1, 0, 0);
    add(l, 1, 1, 0);
    EXPECT_DOUBLE_EQ(l.total_len, 2);
    EXPECT_EQ(l.capacity, 32);
    struct row { double t; FLOAT32 pos[3]; FLOAT32 dir[3]; };
    // The parameter t is a fraction of the total length, 2 here: 0.75 is length 1.5, halfway along
    // the second segment. Values beyond 0 and 1 are held to the ends, and NaN answers as the
    // start.
    const row rows[] = {
        {0.25, {0.5f, 0, 0}, {1, 0, 0}},  {0.75, {1, 0.5f, 0}, {0, 1, 0}}, {1.5, {1, 1, 0}, {0, 1, 0}},
        {-1, {0, 0, 0}, {1, 0, 0}},      {0.1, {0.2f, 0, 0}, {1, 0, 0}}, {NAN, {0, 0, 0}, {1, 0, 0}},
    };
    for (const row& r : rows) {
        FLOAT32 p[3], d[3];
        l.get_pos_dir(p, d, r.t);
        expect3(p, r.pos[0], r.pos[1], r.pos[2], "pos at " + std::to_string(r.t));
        expect3(d, r.dir[0], r.dir[1], r.dir[2], "dir at " + std::to_string(r.t));
    }
    // locate overwrites t with the fraction inside the segment it finds: length 1.5 lies 0.5 into
    // the segment from point 1 to point 2.
    double t = 0.75;
    INT32 i0 = -1, i1 = -1;
    EXPECT_TRUE(l.locate(t, i0, i1));
    EXPECT_EQ(i0, 1);
    EXPECT_EQ(i1, 2);
    EXPECT_DOUBLE_EQ(t, 0.5);
    l.remove_first(1);
    EXPECT_EQ(l.count, 2);
    EXPECT_DOUBLE_EQ(l.total_len, 1);
    expect3(l.points, 1, 0, 0, "new first");
    // Asking for more points than remain empties the line.
    l.remove_first(5);
    EXPECT_EQ(l.count, 0);
    EXPECT_DOUBLE_EQ(l.total_len, 0);
}

TEST(Line3d, AJumpRestartsTheLine)
{
    c_line_3d l;
    add(l, 0, 0, 0);
    add(l, 0.5f, 0, 0);
    // A step of 2.5 is over the limit of one unit, so the earlier points go and only the new one
    // stays.
    add(l, 3, 0, 0);
    ASSERT_EQ(l.count, 1);
    expect3(l.points, 3, 0, 0, "restarted");
    EXPECT_DOUBLE_EQ(l.total_len, 0);
    add(l, 4, 0, 0);  // exactly one unit: kept
    EXPECT_EQ(l.count, 2);
    EXPECT_DOUBLE_EQ(l.total_len, 1);
    // The first pass repeats the point (4, 0, 0), and it is kept: 2 + 40 = 42 points, which also
    // takes the capacity past 32.
    for (int i = 0; i < 40; i++)
        add(l, 4 + 0.01f * i, 0, 0);
    EXPECT_EQ(l.count, 42);
    EXPECT_EQ(l.capacity, 64);
    // The last point is at x = 4.39, well over one unit from the origin.
    l.add_point(nullptr);  // the origin: a jump
    EXPECT_EQ(l.count, 1);
}

TEST(Line3d, EmptyOneAndZeroLengthEnd)
{
    c_line_3d l;
    // Filled with 9 so that the zeros expected below prove both were written.
    FLOAT32 p[3] = {9, 9, 9}, d[3] = {9, 9, 9};
    l.get_pos_dir(p, d, 0.5);
    expect3(p, 0, 0, 0, "empty pos");
    expect3(d, 0, 0, 0, "empty dir");
    double t = 0.5;
    INT32 i0, i1;
    EXPECT_FALSE(l.locate(t, i0, i1));
    add(l, 2, 3, 4);
    l.get_pos(p, 0.7);
    expect3(p, 2, 3, 4, "one point");
    // With a single point there is no segment to divide, yet locate succeeds and sets t to 0.
    EXPECT_TRUE(l.locate(t, i0, i1));
    EXPECT_EQ(i0, 0);
    EXPECT_EQ(t, 0);
    // Mend: a last segment of length 0 answers its later point.
    add(l, 2.5f, 3, 4);
    add(l, 2.5f, 3, 4);
    // The end falls on the segment of length 0, where dividing by that length would give NaN.
    l.get_pos(p, 1);
    expect3(p, 2.5f, 3, 4, "end");
    EXPECT_FALSE(std::isnan(p[0]));
    l.get_dir(d, 1);
    expect3(d, 0, 0, 0, "zero segment");
    // Here the total length is 0 as well, so no fraction of it can pick a segment.
    c_line_3d same;
    add(same, 1, 1, 1);
    add(same, 1, 1, 1);
    same.get_pos(p, 0.3);
    expect3(p, 1, 1, 1, "all equal");
}

TEST(Line3d, ControlPointAccess)
{
    c_line_3d l;
    {
        print_probe probe;
        EXPECT_EQ(l.get_control_point(0), nullptr);
        EXPECT_TRUE(probe.has("c_line_3d::get_control_point() no control points"));
    }
    add(l, 0, 0, 0);
    add(l, 1, 0, 0);
    {
        print_probe probe;
        // Valid indices are 0 and 1, so 2 is just past the end. The message names the getter
        // because the setter looks its point up through it.
        const FLOAT32 q[3] = {5, 5, 5};
        l.set_control_point(2, q);
        EXPECT_TRUE(probe.has("c_line_3d::get_control_point() control points index 2 don't exist"));
    }
    const FLOAT32 q[3] = {0, 0.5f, 0};
    l.set_control_point(1, q);
    expect3(l.get_control_point(1), 0, 0.5f, 0, "set");
    EXPECT_DOUBLE_EQ(l.total_len, 1);  // lengths left as they were
    EXPECT_DOUBLE_EQ(l.recompute_lengths(), 1);
    // Clearing drops the points but keeps the room, unlike dealloc below.
    l.clear();
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.capacity, 32);
    EXPECT_TRUE(l.reserve(100));
    // Room grows in coarse steps, so the capacity may exceed the request: 100 gives 128, as 42
    // points gave 64.
    EXPECT_EQ(l.capacity, 128);
    l.dealloc();
    EXPECT_EQ(l.points, nullptr);
}

}  // namespace
