// The point containers: growth without shrinking, the one-line number file
// (hand-written bytes and a round trip), the inverse lookup, the grid file
// and the cell search, and the deformation field hook.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "draw/points.h"
#include "files/scratch_folder.h"

namespace {

// Exercises the point containers as plain memory and files, with no GL context. Each test builds
// its own containers, sizes them with alloc, and compares fields and floats directly; text is
// written by hand or by save and read back by load, so reader and writer are checked apart as well
// as together. The one piece of shared state is the global hook points_field_get, which its test
// saves and puts back. Grids come from make_grid, where coordinates equal indices and expected
// positions are easy to derive.
TEST(Points3d, GrowsAndNeverShrinks)
{
    c_points_3d p;
    ASSERT_TRUE(p.alloc(10));
    FLOAT32* block = p.first;
    p.first[0] = 42;
    ASSERT_TRUE(p.alloc(4));
    EXPECT_EQ(p.first, block);
    EXPECT_EQ(p.count, 4);
    EXPECT_EQ(p.capacity, 10);
    // The three blocks are packed by count, not capacity: second starts at 3 * 4 = 12 floats,
    // where a capacity of 10 would give 30. Pointers into second or third are therefore stale
    // after another alloc, even one that keeps the memory.
    EXPECT_EQ(p.second, p.first + 12);
    EXPECT_EQ(p.third, p.first + 24);
    EXPECT_EQ(p.current, p.first);
    EXPECT_EQ(p.first[0], 42);
    p.dealloc();
    EXPECT_EQ(p.first, nullptr);
    EXPECT_EQ(p.capacity, 0);
    ASSERT_TRUE(p.alloc(4));
    EXPECT_NE(p.first, nullptr);
    EXPECT_EQ(p.capacity, 4);
}

TEST(Points3d, FieldMovesCurrentToSecond)
{
    auto saved = points_field_get;
    c_points_3d p;
    ASSERT_TRUE(p.alloc(2));
    for (int i = 0; i < 6; i++)
        p.first[i] = static_cast<FLOAT32>(i);
    // With no hook set, current stays on first.
    points_field_get = nullptr;
    p.apply_field();
    EXPECT_EQ(p.current, p.first);
    // The hook's count is in points, so it handles 3 * count floats. For 2 points the last float
    // is 5, doubled to the 10 expected in second[5].
    points_field_get = [](FLOAT32* out, const FLOAT32* in, INT32 count) {
        for (INT32 i = 0; i < 3 * count; i++)
            out[i] = in[i] * 2;
        return true;
    };
    p.apply_field();
    EXPECT_EQ(p.current, p.second);
    EXPECT_EQ(p.second[5], 10);
    // A hook that returns false must bring current back to first; the previous call left it on
    // second, so an apply_field that did nothing would fail here.
    points_field_get = [](FLOAT32*, const FLOAT32*, INT32) { return false; };
    p.apply_field();
    EXPECT_EQ(p.current, p.first);
    points_field_get = saved;
}

TEST(Points3d, ExportsObjVertexLines)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_points_3d p;
    ASSERT_TRUE(p.alloc(2));
    const FLOAT32 v[6] = {1, -2.5f, 0, 0.125f, 3, 4};
    std::copy(v, v + 6, p.first);
    FILE* f = std::fopen(folder.path("p.obj").c_str(), "w");
    ASSERT_NE(f, nullptr);
    p.export_obj(f);
    // Closing flushes the buffered lines, which the read that follows depends on.
    std::fclose(f);
    EXPECT_EQ(folder.read("p.obj"), "v 1.000000 -2.500000 0.000000\nv 0.125000 3.000000 4.000000\n");
}

TEST(PointsUv, SizesTheCoordinatesWithThePoints)
{
    c_points_uv p;
    ASSERT_TRUE(p.alloc(5));
    ASSERT_NE(p.uv, nullptr);
    // There are two floats per point, so index 9 is the last one for 5 points.
    p.uv[9] = 1;
    ASSERT_TRUE(p.alloc(3));
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.capacity, 5);
    p.dealloc();
    EXPECT_EQ(p.uv, nullptr);
    EXPECT_EQ(p.first, nullptr);
}

TEST(Points1d, LoadsOneLineFiles)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    folder.write("one.csv", "1,2.5,4\n");
    folder.write("two.csv", "1,2\n3,4\n");
    folder.write("crlf.csv", "7;8\r\n");
    // The content has the same form as one.csv, so it is the name that makes this load give
    // nothing.
    folder.write("x.NIL", "1,2,3\n");
    c_points_1d p;
    p.load(folder.path("one.csv").c_str());
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(p.values[0], 1);
    EXPECT_EQ(p.values[1], 2.5f);
    EXPECT_EQ(p.values[2], 4);
    p.load(folder.path("two.csv").c_str());
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.values, nullptr);
    p.load(folder.path("crlf.csv").c_str());
    ASSERT_EQ(p.count, 2);
    EXPECT_EQ(p.values[1], 8);
    p.load(folder.path("x.NIL").c_str());
    EXPECT_EQ(p.count, 0);
    p.load(folder.path("one.csv").c_str());
    // Three values are loaded just before, so the missing file has to clear them and not merely
    // find an empty container.
    p.load(folder.path("missing.csv").c_str());
    EXPECT_EQ(p.count, 0);

    // Round trip through save, zeros at the end kept.
    struct saved_case {
        std::vector<FLOAT32> values;
        const char* file;
    };
    // Every saved number is followed by a comma. The reader must not count the empty piece after
    // the last one: "0,0,0," comes back as 3 values, not 4.
    const saved_case saves[] = {{{-1.5f, 0, 3.25f, 1e6f}, "-1.5,0,3.25,1e+06,\n"},
                                {{1, 2, 0, 0}, "1,2,0,0,\n"},
                                {{0, 0, 0}, "0,0,0,\n"}};
    for (const saved_case& c : saves) {
        SCOPED_TRACE(c.file);
        c_points_1d q;
        ASSERT_TRUE(q.alloc(static_cast<INT32>(c.values.size())));
        std::copy(c.values.begin(), c.values.end(), q.values);
        q.save(folder.path("saved.csv").c_str());
        EXPECT_EQ(folder.read("saved.csv"), c.file);
        p.load(folder.path("saved.csv").c_str());
        ASSERT_EQ(p.count, static_cast<INT32>(c.values.size()));
        for (size_t i = 0; i < c.values.size(); i++)
            EXPECT_EQ(p.values[i], c.values[i]) << i;
    }
}

TEST(Points1d, LocateGivesFractionalIndices)
{
    c_points_1d p;
    // Without values there is nothing to look up, and the input comes back as it is.
    EXPECT_EQ(p.locate(3.5f), 3.5f);
    ASSERT_TRUE(p.alloc(3));
    p.values[0] = 0, p.values[1] = 10, p.values[2] = 20;
    struct row { FLOAT32 x, want; };
    // Between two values the result is the lower index plus the fraction: 15 lies halfway from 10
    // to 20, giving 1 + 5 / 10 = 1.5. Outside the values x itself is returned, and the last value
    // counts as outside: 20 gives 20, not index 2.
    const row rows[] = {{5, 0.5f}, {15, 1.5f}, {0, 0}, {10, 1}, {20, 20}, {-1, -1}, {25, 25}};
    for (const row& r : rows)
        EXPECT_FLOAT_EQ(p.locate(r.x), r.want) << "x " << r.x;
}

TEST(PointMarker, SizesPointsAndExtra)
{
    c_point3d_marker m;
    ASSERT_TRUE(m.alloc(4, 3, true));
    EXPECT_EQ(m.capacity, 36);
    ASSERT_NE(m.extra, nullptr);
    for (int i = 0; i < 36; i++)
        EXPECT_EQ(m.points[i], 0);
    m.points[0] = 5;
    // This needs 2 * 2 * 3 = 12 floats, which fit in the 36 already held, so the block and its
    // contents stay.
    ASSERT_TRUE(m.alloc(2, 2, false));
    EXPECT_EQ(m.capacity, 36);
    EXPECT_EQ(m.points[0], 5);
    m.dealloc();
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(m.points, nullptr);
}

// A w x h grid whose point (row r, column c) is (c, r, 0).
void make_grid(c_grid_point3d& g, INT32 w, INT32 h)
{
    ASSERT_TRUE(g.alloc(w, h, true));
    for (INT32 r = 0; r < h; r++)
        for (INT32 c = 0; c < w; c++) {
            // Points are stored row by row, three floats each: in a grid 6 wide, row 1, column 2
            // starts at float 3 * (1 * 6 + 2) = 24. The third float is left at the zero from
            // alloc.
            g.points[3 * (r * w + c)] = static_cast<FLOAT32>(c);
            g.points[3 * (r * w + c) + 1] = static_cast<FLOAT32>(r);
        }
}

TEST(GridPoint3d, LocatesInInnerCells)
{
    c_grid_point3d g;
    make_grid(g, 6, 6);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(g.points) % 32, 0u);
    struct row { FLOAT32 x, y; bool found; FLOAT32 u, v; };
    // The query's y is the negated grid y, so 1.5 misses where -1.5 hits. Six points leave three
    // inner cells from coordinate 1 to 4, and u and v run over that span: x 2.5 gives (2.5 - 1) /
    // 3 = 0.5, y -3.5 gives 2.5 / 3 = 5/6.
    const row rows[] = {
        {1.5f, -1.5f, true, 1.0f / 6, 1.0f / 6},
        {1.5f, 1.5f, false, 0, 0},
        {10, 10, false, 0, 0},
        {2.5f, -3.5f, true, 0.5f, 5.0f / 6},
        {1, -1, true, 0, 0},
    };
    for (const row& r : rows) {
        // Starting from -1 shows that a miss writes 0 to both.
        FLOAT32 u = -1, v = -1;
        const FLOAT32 p[2] = {r.x, r.y};
        EXPECT_EQ(g.locate(&u, &v, p), r.found) << r.x << "," << r.y;
        EXPECT_NEAR(u, r.u, 1e-6) << r.x << "," << r.y;
        EXPECT_NEAR(v, r.v, 1e-6) << r.x << "," << r.y;
    }
    c_grid_point3d small;
    // A width of 3 leaves 3 - 3 = 0 inner cells, so the search fails although the point lies
    // within the grid.
    make_grid(small, 3, 6);
    FLOAT32 u = -1, v = -1;
    const FLOAT32 p[2] = {1.5f, -1.5f};
    EXPECT_FALSE(small.locate(&u, &v, p));
    // A grid of zeros: every cell is a point, none holds (0, 0).
    c_grid_point3d zeros;
    ASSERT_TRUE(zeros.alloc(6, 6, true));
    const FLOAT32 origin[2] = {0, 0};
    u = v = -1;
    EXPECT_FALSE(zeros.locate(&u, &v, origin));
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
}

TEST(GridPoint3d, ResizeLikeAndFiles)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_grid_point3d a, b;
    make_grid(a, 4, 3);
    a.points[2] = 0.5f;
    // Takes over the contents as well as the size, including the z set above.
    ASSERT_TRUE(b.resize_like(a));
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(b.height, 3);
    for (int i = 0; i < 36; i++)
        EXPECT_EQ(b.points[i], a.points[i]) << i;

    c_grid_point3d s;
    ASSERT_TRUE(s.alloc(2, 2, true));
    const FLOAT32 v[12] = {1, 2, 3, 4, 5, 6, -1, 0, 0.5f, 7, 8, 9};
    std::copy(v, v + 12, s.points);
    s.save(folder.path("grid.csv").c_str());
    EXPECT_EQ(folder.read("grid.csv"), "1,2,3,4,5,6,\n-1,0,0.5,7,8,9,\n");
    // An empty field reads as 0, so "0,,1" yields 0, 0, 1. Lines without a closing comma are
    // accepted too.
    folder.write("hand.csv", "9,8,7,6,5,4\n3,2,1,0,,1\n");
    c_grid_point3d t;
    ASSERT_TRUE(t.alloc(2, 2, false));
    t.load(folder.path("hand.csv").c_str());
    const FLOAT32 want[12] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 1};
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(t.points[i], want[i]) << i;
    t.load(folder.path("grid.csv").c_str());
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(t.points[i], v[i]) << i;

    // A file holding a number that is no finite float: refused with one
    // line, the grid as it was.
    for (const char* text : {"1,2,nan,4,5,6\n", "1,2,3\n4,5,1e39,7\n", "-inf\n"}) {
        // 1e39 is a valid decimal number but exceeds the largest float, about 3.4e38, so it is
        // refused like nan and -inf.
        folder.write("bad.csv", text);
        // Made before the load so that it catches the message, and anew for each text so that the
        // count is 1 each time.
        print_probe probe;
        EXPECT_EQ(t.load(folder.path("bad.csv").c_str()), 0) << text;
        EXPECT_EQ(probe.count("holds a number that is not finite: the grid is left as it was"), 1) << text;
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(t.points[i], v[i]) << text << " " << i;
    }
}

}  // namespace
