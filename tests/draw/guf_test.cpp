// Point sets: owned and borrowed arrays, grid indices with the narrowest
// type, reuse of the same grid, the layout switch, and the index fillers.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "draw/guf.h"

namespace {

// One grid to allocate and what it must give. A strip expects 2 * n indices whatever m is, as it
// joins one pair of rows; triangles expect 6 * (n - 1) * (m - 1).
struct grid_case {
    UINT32 n, m;
    bool triangles;
    UINT32 want_count;
    UINT32 want_type;
};
// The sizes sit at the edges of the index types. A strip 128 wide reaches index 2 * 128 - 1 = 255
// and fits a byte; 129 reaches 257 and does not. The second row counts even when m is 1, so 32769
// x 1 reaches 65537 and needs 32 bits though the grid has only 32769 points.
const grid_case grid_cases[] = {
    {128, 2, false, 256, GL_UNSIGNED_BYTE},    {129, 2, false, 258, GL_UNSIGNED_SHORT},
    {32768, 1, false, 65536, GL_UNSIGNED_SHORT}, {32769, 1, false, 65538, GL_UNSIGNED_INT},
    {16, 16, true, 6 * 15 * 15, GL_UNSIGNED_BYTE}, {17, 16, true, 6 * 16 * 15, GL_UNSIGNED_SHORT},
    {256, 257, true, 6 * 255 * 256, GL_UNSIGNED_INT},
};

TEST(Guf, GridIndexTypesAndCounts)
{
    for (const grid_case& c : grid_cases) {
        c_guf_index g;
        const bool ok = c.triangles ? g.alloc_grid_tri(c.n, c.m, "test") : g.alloc_grid(c.n, c.m, "test");
        ASSERT_TRUE(ok) << c.n << " x " << c.m;
        EXPECT_EQ(g.index_nb, c.want_count) << c.n << " x " << c.m;
        EXPECT_EQ(g.index_type, c.want_type) << c.n << " x " << c.m;
        EXPECT_GE(g.nb_max, c.n * c.m);
        EXPECT_EQ(g.layout, c.triangles ? c_guf_index::LAYOUT_TRIANGLES : c_guf_index::LAYOUT_STRIP);
    }
}

TEST(Guf, StripAndTriangleIndices)
{
    c_guf_index g;
    ASSERT_TRUE(g.alloc_grid(3, 2, "test"));
    const UINT8* b = static_cast<const UINT8*>(g.index);
    // In each pair the second row's point comes first: i + 3, then i.
    const UINT8 strip[6] = {3, 0, 4, 1, 5, 2};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(b[i], strip[i]) << i;
    ASSERT_TRUE(g.alloc_grid_tri(3, 2, "test"));
    // Taken again, since the change of layout rebuilds the indices and may move the array.
    b = static_cast<const UINT8*>(g.index);
    // Cell 0 has corners 0, 1, 3 and 4 and is split along the diagonal 1-3.
    const UINT8 tri[12] = {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4};
    ASSERT_EQ(g.index_nb, 12u);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(b[i], tri[i]) << i;
}

TEST(Guf, SameGridTwiceReallocatesNothing)
{
    c_guf_index g;
    ASSERT_TRUE(g.alloc_grid(10, 5, "test"));
    const void* index = g.index;
    const FLOAT32* pos = g.pos;
    // A mark in the data shows a refill that equal pointers alone would miss.
    g.pos[0] = 42;
    ASSERT_TRUE(g.alloc_grid(10, 5, "test"));
    EXPECT_EQ(g.index, index);
    EXPECT_EQ(g.pos, pos);
    EXPECT_EQ(g.pos[0], 42);
    // The other layout rebuilds the indices.
    ASSERT_TRUE(g.alloc_grid_tri(10, 5, "test"));
    EXPECT_EQ(g.index_nb, 6u * 9 * 4);
    ASSERT_TRUE(g.alloc_grid(10, 5, "test"));
    EXPECT_EQ(g.index_nb, 20u);
    g.dealloc();
    EXPECT_EQ(g.index, nullptr);
    EXPECT_EQ(g.pos, nullptr);
    EXPECT_EQ(g.nb_max, 0u);
}

TEST(Guf, OwnerGrowsKeepingContents)
{
    c_guf s(4);
    ASSERT_NE(s.pos, nullptr);
    ASSERT_NE(s.normal, nullptr);
    ASSERT_NE(s.uv, nullptr);
    // Four points hold 12 position and 8 uv numbers, so these are the last of each: a copy that
    // stops short loses them.
    s.pos[11] = 7;
    s.uv[7] = 3;
    ASSERT_TRUE(s.reserve(100, "test"));
    EXPECT_EQ(s.nb_max, 100u);
    EXPECT_EQ(s.pos[11], 7);
    EXPECT_EQ(s.uv[7], 3);
    ASSERT_TRUE(s.reserve(10, "test"));  // never shrinks
    EXPECT_EQ(s.nb_max, 100u);
}

TEST(Guf, BorrowingSetNeverFrees)
{
    std::vector<FLOAT32> pos(30, 1.0f), normal(30, 0.0f), uv(20, 0.5f);
    {
        c_guf s(2);
        s.disown();
        EXPECT_FALSE(s.owner);
        EXPECT_EQ(s.pos, nullptr);
        s.pos = pos.data();
        s.normal = normal.data();
        s.uv = uv.data();
        // Ten points fill the vectors exactly (30 and 20 numbers). On a borrowing set reserve only
        // records the room, so the caller must really have it.
        ASSERT_TRUE(s.reserve(10, "test"));
        EXPECT_EQ(s.nb_max, 10u);
        EXPECT_EQ(s.pos, pos.data());
        s.dealloc_point();
        EXPECT_EQ(s.pos, nullptr);
        // Set again so that the destructor meets a borrowed pointer; freeing it would release the
        // vector's memory twice.
        s.pos = pos.data();
        // The destructor forgets the borrowed arrays.
    }
    EXPECT_EQ(pos[0], 1.0f);
    c_guf t;
    t.init();
    EXPECT_TRUE(t.owner);
    EXPECT_EQ(t.nb_max, 0u);
}

TEST(Guf, IndexFillers)
{
    // 3 rows of 3 points.
    std::vector<UINT32> tri(6 * 2 * 2);
    grid_index_tri_alternate(3, 3, tri.data());
    // The diagonals alternate from cell to cell (1-3, 1-5, 3-7, 5-7), yet all triangles turn the
    // same way, which is opposite to those of alloc_grid_tri above.
    const UINT32 want_tri[24] = {0, 3, 1, 1, 3, 4,  // row 1 starts with flag 1
                                 1, 4, 5, 2, 1, 5,  // flipped
                                 3, 6, 7, 4, 3, 7,  // row 2 starts with flag 0
                                 4, 7, 5, 5, 7, 8};
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(tri[i], want_tri[i]) << i;
    std::vector<UINT32> rows(2 * 6);
    // Here the upper row's point leads each pair, the reverse of alloc_grid's strip.
    grid_index_strip_rows(3, 3, rows.data());
    for (UINT32 i = 0; i < 6; i++) {
        EXPECT_EQ(rows[2 * i], i);
        EXPECT_EQ(rows[2 * i + 1], i + 3);
    }
    std::vector<UINT32> cols(2 * 2 * 3);
    grid_index_strip_columns(3, 3, cols.data());
    // One strip per pair of columns, right point before left, going down the rows.
    const UINT32 want_cols[12] = {1, 0, 4, 3, 7, 6, 2, 1, 5, 4, 8, 7};
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(cols[i], want_cols[i]) << i;
}

}  // namespace
