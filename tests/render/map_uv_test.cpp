#include <gtest/gtest.h>

#include <vector>

#include "base/print_probe.h"
#include "render/map.h"
#include "render/map_current.h"
#include "render/map_uv.h"
#include "render/render_state_helpers.h"

namespace {

class MapUv : public ::testing::Test {
protected:
    void SetUp() override { render_node_ptrs(render_node_kind::map).current = &node; }
    void TearDown() override { render_node_ptrs(render_node_kind::map).current = nullptr; }

    // The pairs of one run, rows after rows.
    std::vector<float> run(int rows, int points, bool wrap, bool flip_expected, float u_scale = 1, float v_scale = 1)
    {
        std::vector<float> out((size_t)rows * points * 2, -99.0f);
        tube_uv_from_map(out.data(), rows, points, wrap, flip_expected, u_scale, v_scale);
        return out;
    }

    c_map node;
    map_settings& map = node.settings;
};

// Pair j of row r.
float first(const std::vector<float>& out, int points, int r, int j)
{
    return out[((size_t)r * points + j) * 2];
}
float second(const std::vector<float>& out, int points, int r, int j)
{
    return out[((size_t)r * points + j) * 2 + 1];
}

}  // namespace

TEST(UvMirrorFold, FoldsIntoTheKeptRange)
{
    const struct {
        float x;
        float expected;
    } cases[] = {
        {0.0f, 0.0005f},  {1.0f, 0.9999f},  {1.5f, 0.5002f},   {-0.25f, 0.25035f}, {2.25f, 0.25035f},
        {3.0f, 0.9999f},  {-1.0f, 0.9999f}, {-3.5f, 0.5002f},  {0.5f, 0.5002f},    {2.0f, 0.0005f},
    };
    for (const auto& row : cases)
        EXPECT_NEAR(uv_mirror_fold(row.x), row.expected, 1e-6f) << row.x;
}

TEST_F(MapUv, RowsRunAcrossTheWindowAndPointsAlongIt)
{
    // Flip flag off, expectation on: u runs from u start to u end.
    std::vector<float> out = run(3, 2, false, true);
    const float u[3] = {0.0f, 0.5f, 1.0f};
    for (int r = 0; r < 3; r++) {
        for (int j = 0; j < 2; j++) {
            EXPECT_FLOAT_EQ(first(out, 2, r, j), u[r]) << r << "," << j;
            EXPECT_FLOAT_EQ(second(out, 2, r, j), (float)j) << r << "," << j;
        }
    }
}

TEST_F(MapUv, FlipEqualToTheExpectationRunsUBackwards)
{
    map.u_start = 0.25f;
    map.u_end = 0.75f;
    map.v_start = 0.2f;
    map.v_end = 0.6f;
    const struct {
        bool flag;
        bool expected;
        float u[3];
        bool swapped;
    } cases[] = {
        {false, false, {0.75f, 0.5f, 0.25f}, false},
        {true, true, {0.75f, 0.5f, 0.25f}, true},
        {true, false, {0.25f, 0.5f, 0.75f}, true},
        {false, true, {0.25f, 0.5f, 0.75f}, false},
    };
    for (const auto& row : cases) {
        map.tex_flip_uv = row.flag;
        std::vector<float> out = run(3, 3, false, row.expected);
        for (int r = 0; r < 3; r++) {
            for (int j = 0; j < 3; j++) {
                const float v = 0.2f + 0.2f * j;
                const float a = row.swapped ? v : row.u[r];
                const float b = row.swapped ? row.u[r] : v;
                EXPECT_NEAR(first(out, 3, r, j), a, 1e-6f) << row.flag << row.expected << " " << r << "," << j;
                EXPECT_NEAR(second(out, 3, r, j), b, 1e-6f) << row.flag << row.expected << " " << r << "," << j;
            }
        }
    }
}

TEST_F(MapUv, WrapAndScales)
{
    // Wrap: the u step divides by the row count.
    std::vector<float> out = run(4, 2, true, true);
    for (int r = 0; r < 4; r++)
        EXPECT_FLOAT_EQ(first(out, 2, r, 0), 0.25f * r);

    // Scales multiply the steps.
    out = run(3, 3, false, true, 2.0f, 0.5f);
    for (int r = 0; r < 3; r++)
        EXPECT_FLOAT_EQ(first(out, 3, r, 0), 1.0f * r);
    for (int j = 0; j < 3; j++)
        EXPECT_FLOAT_EQ(second(out, 3, 0, j), 0.25f * j);
}

TEST_F(MapUv, MirrorFoldsAndShiftsAReversedStart)
{
    map.tex_mirror_u = true;
    // u runs backwards (1, 0.5, 0): the negative step moves the start by 1.
    std::vector<float> out = run(3, 2, false, false);
    const float raw[3] = {2.0f, 1.5f, 1.0f};
    for (int r = 0; r < 3; r++)
        EXPECT_NEAR(first(out, 2, r, 0), uv_mirror_fold(raw[r]), 1e-6f) << r;
    // v is not folded without its mirror flag.
    EXPECT_FLOAT_EQ(second(out, 2, 0, 1), 1.0f);

    map.tex_mirror_u = false;
    map.tex_mirror_v = true;
    map.v_start = 1.0f;
    map.v_end = 0.0f;
    out = run(2, 3, false, true);
    const float v_raw[3] = {2.0f, 1.5f, 1.0f};
    for (int j = 0; j < 3; j++)
        EXPECT_NEAR(second(out, 3, 1, j), uv_mirror_fold(v_raw[j]), 1e-6f) << j;
    EXPECT_FLOAT_EQ(first(out, 3, 1, 0), 1.0f);

    // With the pair swapped, the u mirror folds the first value written (v).
    map.tex_mirror_v = false;
    map.tex_mirror_u = true;
    map.tex_flip_uv = true;
    map.v_start = 0.0f;
    map.v_end = 3.0f;
    out = run(2, 2, false, false);
    EXPECT_NEAR(first(out, 2, 0, 1), uv_mirror_fold(3.0f), 1e-6f);
    EXPECT_FLOAT_EQ(second(out, 2, 1, 0), 1.0f);
}

TEST_F(MapUv, HexagonalGridFollowsItsCorners)
{
    map.tex_hexa = true;
    map.tex_offset_factor = 2.0f;
    map.tex_offset_2 = 0.5f;   // a = 1
    map.tex_offset_4 = 0.25f;  // b = 0.5
    map.tex_offset_6 = 1.0f;   // c = 2
    map.tex_hexa_du = 0.3f;    // rows 9: row step 0.1
    map.tex_hexa_dv = 0.6f;    // points 6: along step 0.3
    map.u_start = 0.2f;
    map.u_end = 0.7f;          // across 0.5
    map.v_start = 0.1f;
    map.v_end = 0.9f;          // E = 0.8
    // C = 0.625, P = 0.75, H = 1.1, I = 0.45, J = 0.2.
    // U = l, l + 0.25, l + 0.5, l + 0.3125, l + 0.25, l + 0.375
    // V = h + 0.8, h + 1.1, h + 0.8, h + 0.45, h, h + 0.2
    map.tex_flip_uv = true;    // no swap in hexagonal mode
    map.tex_mirror_u = true;   // no fold either
    std::vector<float> out = run(9, 6, false, false);

    const struct {
        int row;
        int point;
        float u;
        float v;
    } expected[] = {
        // Row 0 starts at index 3, moves to 0 in place, then to 3 one step along.
        {0, 0, 0.5125f, 0.55f}, {0, 1, 0.2f, 0.9f}, {0, 2, 0.5125f, 0.85f}, {0, 3, 0.2f, 1.2f},
        {0, 5, 0.2f, 1.5f},
        // Row 1 starts at index 4, row 2 at index 5.
        {1, 0, 0.45f, 0.1f}, {1, 1, 0.45f, 1.2f}, {1, 2, 0.45f, 0.4f},
        {2, 0, 0.575f, 0.3f}, {2, 1, 0.7f, 0.9f}, {2, 2, 0.575f, 0.6f},
        // After row 2 the rows move by 0.1; row 3 starts at index 0.
        {3, 0, 0.3f, 0.9f}, {3, 1, 0.6125f, 0.85f},
        {5, 0, 0.8f, 0.9f},
        // After row 5 again; row 6 starts at index 3 like row 0.
        {6, 0, 0.7125f, 0.55f},
        {8, 0, 0.775f, 0.3f},
    };
    for (const auto& row : expected) {
        EXPECT_NEAR(first(out, 6, row.row, row.point), row.u, 1e-5f) << row.row << "," << row.point;
        EXPECT_NEAR(second(out, 6, row.row, row.point), row.v, 1e-5f) << row.row << "," << row.point;
    }
}

TEST_F(MapUv, HexagonalStepsCountSmallGridsAsOne)
{
    map.tex_hexa = true;
    map.tex_hexa_du = 0.3f;
    map.tex_hexa_dv = 0.6f;
    // 5 points and 5 rows: div 3 gives 1, so the whole steps are used.
    std::vector<float> out = run(5, 5, false, true);
    // Row 0 (start 3): the third point is one along step further.
    EXPECT_NEAR(second(out, 5, 0, 2) - second(out, 5, 0, 0), 0.6f, 1e-6f);
    // Row 3 (start 0) lies one row step further than row 0's index 0.
    EXPECT_NEAR(first(out, 5, 3, 0) - first(out, 5, 0, 1), 0.3f, 1e-6f);
}

TEST_F(MapUv, HexaGridTakesTheCallersWindowAndAdvancesTheCursor)
{
    map.tex_hexa = true;
    map.tex_offset_factor = 2.0f;
    map.tex_offset_2 = 0.5f;
    map.tex_offset_4 = 0.25f;
    map.tex_offset_6 = 1.0f;
    map.tex_hexa_du = 0.3f;
    map.tex_hexa_dv = 0.6f;
    map.u_start = 0.2f;
    map.u_end = 0.7f;
    map.v_start = 0.1f;
    map.v_end = 0.9f;
    std::vector<float> from_map = run(9, 6, false, true);

    // The node's window is ignored: the caller's one is used.
    map.u_start = 5.0f;
    map.v_start = 5.0f;
    std::vector<float> out(9 * 6 * 2 + 2, -99.0f);
    float* cursor = out.data();
    tube_uv_hexa_grid(&cursor, 9, 6, 0.2f, 0.1f, 0.5f, 0.8f);
    EXPECT_EQ(cursor, out.data() + 9 * 6 * 2);
    for (size_t i = 0; i < from_map.size(); i++)
        EXPECT_FLOAT_EQ(out[i], from_map[i]) << i;
    EXPECT_EQ(out[9 * 6 * 2], -99.0f);
}

TEST_F(MapUv, CountsOutsideTheRangeAreRefused)
{
    const struct {
        int rows;
        int points;
        bool wrap;
    } refused[] = {{1, 2, false}, {3, 1, false}, {0, 2, true}, {2, 0, true}, {-1, 4, false}};
    for (const auto& row : refused) {
        print_probe probe;
        std::vector<float> out(16, -99.0f);
        tube_uv_from_map(out.data(), row.rows, row.points, row.wrap, true, 1, 1);
        EXPECT_TRUE(probe.has("tube_uv_from_map() needs at least 2 points")) << row.rows << " " << row.points;
        for (float x : out)
            EXPECT_EQ(x, -99.0f);
    }
    // One row is enough when it wraps.
    std::vector<float> out = run(1, 2, true, true);
    EXPECT_FLOAT_EQ(first(out, 2, 0, 1), 0.0f);
}

TEST(MapUvNoNode, WithoutAMappingNodeZerosAreWritten)
{
    render_node_ptrs(render_node_kind::map).current = nullptr;
    print_probe probe;
    std::vector<float> out(12, -99.0f);
    tube_uv_from_map(out.data(), 3, 2, false, true, 1, 1);
    EXPECT_TRUE(probe.has("tube_uv_from_map() no current mapping node"));
    for (float x : out)
        EXPECT_EQ(x, 0.0f);

    float* cursor = out.data();
    tube_uv_hexa_grid(&cursor, 2, 3, 0, 0, 1, 1);
    EXPECT_EQ(cursor, out.data() + 12);
    EXPECT_TRUE(probe.has("tube_uv_hexa_grid() no current mapping node"));
}
