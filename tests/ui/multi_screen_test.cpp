// The multiple-screen object: its table, the tile walk, the tile viewports,
// the narrowed frustum and the per-tile steps; and the render pass's hooks it
// plugs.
#include <gtest/gtest.h>

#include <vector>

#include "files/pref_table_check.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "render/camera.h"
#include "render/frame_pass.h"
#include "tree/app_object.h"
#include "tree/tree_plug.h"
#include "tree/viewport.h"
#include "ui/multi_screen.h"

using namespace pref_table;

namespace {

// Checks c_multi_screen from its parameter rows up to the matrices a camera builds with it. The
// first tests work on the object alone: they set the counts, options and current indices by hand,
// then call the walk, the rectangle, the frustum and the step methods. The last two go through
// what multi_screen_plug installs, where the cell layout is found through c_app::multi_screen and
// the frustum and steps through c_multi_screen::cur. Selecting a cell links the two, since it
// makes the application's object current and stores the cell's indices in it.
class MultiScreen : public object_model_test {};

TEST_F(MultiScreen, TableRowsAndStartValues)
{
    c_multi_screen* s = c_obj_ui::obj_new<c_multi_screen>(c_root::root);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(c_multi_screen::get_factory()->class_name.c_str(), "multi_screen");
    // Rows are given in table order, with the address of the member that holds the value. The y
    // rows repeat the x rows one for one, so a row wired to the other axis would show here.
    check_table(s, {
        int32("x_nb", 1, 2, 1, INT32_HIGH, &s->x_nb),
        off("x_right_to_left", &s->x_right_to_left),
        read_only("x_index", param_type::Int32, &s->x_index),
        fp32("x_overlap", 1, 0, -FP32_HIGH, FP32_HIGH, &s->x_overlap),
        on("x_compensate_frustum", &s->x_compensate_frustum),
        fp32("x_rot_x_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->x_rot_step[0]),
        fp32("x_rot_y_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->x_rot_step[1]),
        fp32("x_rot_z_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->x_rot_step[2]),
        fp32("x_sca_x_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->x_sca_step[0]),
        fp32("x_sca_y_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->x_sca_step[1]),
        fp32("x_sca_z_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->x_sca_step[2]),
        int32("y_nb", 1, 2, 1, INT32_HIGH, &s->y_nb),
        off("y_top_to_bottom", &s->y_top_to_bottom),
        read_only("y_index", param_type::Int32, &s->y_index),
        fp32("y_overlap", 1, 0, -FP32_HIGH, FP32_HIGH, &s->y_overlap),
        on("y_compensate_frustum", &s->y_compensate_frustum),
        fp32("y_rot_x_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->y_rot_step[0]),
        fp32("y_rot_y_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->y_rot_step[1]),
        fp32("y_rot_z_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->y_rot_step[2]),
        fp32("y_sca_x_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->y_sca_step[0]),
        fp32("y_sca_y_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->y_sca_step[1]),
        fp32("y_sca_z_step", 0, 1, -FP32_HIGH, FP32_HIGH, &s->y_sca_step[2]),
    });
    delete s;
    // The camera hooks read cur, so a deleted object must not stay behind in it.
    EXPECT_EQ(c_multi_screen::cur, nullptr);
}

TEST_F(MultiScreen, TilesAreVisitedRowByRowColumnsFirst)
{
    c_multi_screen s;
    s.x_nb = 2;
    s.y_nb = 3;
    // The reset returns the tile count, 2 * 3 = 6, and makes this object the current one. It
    // stands before the first tile, so next_screen() has to be called once to reach tile 0.
    EXPECT_EQ(s.tiles_reset(), 6);
    EXPECT_EQ(c_multi_screen::cur, &s);
    std::vector<std::vector<INT32>> seen;
    while (s.next_screen())
        seen.push_back({s.x_index, s.y_index, s.tile_counter});
    // The counter equals y_index * x_nb + x_index: tile (1, 2) is 2 * 2 + 1 = 5.
    const std::vector<std::vector<INT32>> want = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}, {0, 2, 4}, {1, 2, 5}};
    EXPECT_EQ(seen, want);
}

// The given rectangle is the whole area to divide; the wanted one is the part that belongs to the
// tile at x_index, y_index.
struct viewport_case {
    INT32 x_nb, y_nb;
    bool mirror_x, mirror_y;
    INT32 x_index, y_index;
    INT32 x, y, w, h;                  // given
    INT32 want_x, want_y, want_w, want_h;
};
// Sizes are whole-number quotients and a tile starts at its index times that size. 1000 / 3 gives
// 333, so the third column starts at 666 and ends at 999, one pixel short of the edge. Mirroring
// swaps index i for nb - 1 - i, which puts column 0 of 3 at 666 too. A height of 1 split in two
// gives tiles of height 0.
const viewport_case viewport_cases[] = {
    {1, 1, false, false, 0, 0, 10, 20, 300, 200, 10, 20, 300, 200},
    {3, 1, false, false, 0, 0, 0, 0, 1000, 100, 0, 0, 333, 100},
    {3, 1, false, false, 1, 0, 0, 0, 1000, 100, 333, 0, 333, 100},
    {3, 1, false, false, 2, 0, 0, 0, 1000, 100, 666, 0, 333, 100},
    {3, 1, true, false, 0, 0, 0, 0, 1000, 100, 666, 0, 333, 100},
    {1, 2, false, false, 0, 1, 5, 0, 100, 100, 5, 50, 100, 50},
    {1, 2, false, true, 0, 0, 5, 0, 100, 100, 5, 50, 100, 50},
    {1, 2, false, false, 0, 0, 0, 0, 100, 1, 0, 0, 100, 0},
};

TEST_F(MultiScreen, TileRectangles)
{
    for (const viewport_case& c : viewport_cases) {
        c_multi_screen s;
        s.x_nb = c.x_nb;
        s.y_nb = c.y_nb;
        s.x_right_to_left = c.mirror_x;
        s.y_top_to_bottom = c.mirror_y;
        s.x_index = c.x_index;
        s.y_index = c.y_index;
        INT32 x = c.x, y = c.y, w = c.w, h = c.h;
        // The rectangle is changed in place, so the four values go in as the whole area and come
        // out as the tile.
        s.tile_rect(x, y, w, h);
        EXPECT_EQ(x, c.want_x) << c.x_nb << "x" << c.y_nb << " tile " << c.x_index << "," << c.y_index;
        EXPECT_EQ(y, c.want_y) << c.x_nb << "x" << c.y_nb << " tile " << c.x_index << "," << c.y_index;
        EXPECT_EQ(w, c.want_w) << c.x_nb << "x" << c.y_nb << " tile " << c.x_index << "," << c.y_index;
        EXPECT_EQ(h, c.want_h) << c.x_nb << "x" << c.y_nb << " tile " << c.x_index << "," << c.y_index;
    }
}

struct frustum_case {
    INT32 x_nb;
    FLOAT32 overlap;
    bool compensate;
    INT32 x_index;
    FLOAT32 want_left, want_right;
};
// The full width 2 is divided by nb - (nb - 1) * overlap. For two tiles at 0.5 that is 2 / 1.5 =
// 1.3333, so tile 0 spans -1 to 0.3333 and tile 1 starts 1.3333 * (1 - 0.5) further on, at
// -0.3333. At overlap 1 the divisor is 1 and a tile keeps the full width. Without compensation the
// tile has the narrowed width but stays centred, whatever its index.
const frustum_case frustum_cases[] = {
    {1, 0, true, 0, -1, 1},
    {2, 0, true, 0, -1, 0},
    {2, 0, true, 1, 0, 1},
    {2, 0.5f, true, 0, -1, 0.33333f},
    {2, 0.5f, true, 1, -0.33333f, 1},
    {2, 0, false, 0, -0.5f, 0.5f},
    {2, 0, false, 1, -0.5f, 0.5f},
    {2, 1, true, 1, -1, 1},
};

TEST_F(MultiScreen, FrustumOfATile)
{
    for (const frustum_case& c : frustum_cases) {
        c_multi_screen s;
        s.x_nb = c.x_nb;
        s.x_overlap = c.overlap;
        s.x_compensate_frustum = c.compensate;
        s.x_index = c.x_index;
        FLOAT32 left = -1, right = 1, top = 1, bottom = -1;
        s.compute_frustum(left, right, top, bottom);
        EXPECT_NEAR(left, c.want_left, 1e-4) << "nb " << c.x_nb << " overlap " << c.overlap << " tile " << c.x_index;
        EXPECT_NEAR(right, c.want_right, 1e-4) << "nb " << c.x_nb << " overlap " << c.overlap << " tile " << c.x_index;
        // There is one row, so top and bottom must come back exactly as given while the columns
        // are narrowed.
        EXPECT_EQ(top, 1.0f);
        EXPECT_EQ(bottom, -1.0f);
    }
}

TEST_F(MultiScreen, StepsAddPerColumnAndRow)
{
    c_multi_screen s;
    s.x_rot_step[1] = 0.25f;
    s.y_rot_step[0] = 2;
    s.x_sca_step[2] = -0.5f;
    s.x_index = 0;
    s.y_index = 0;
    FLOAT32 rot[3] = {1, 2, 3};
    // Column 0 and row 0 add nothing, so rot is still {1, 2, 3} when the second call adds to it.
    s.add_rotation_steps(rot);
    EXPECT_EQ(rot[0], 1);
    EXPECT_EQ(rot[1], 2);
    s.x_index = 2;
    s.y_index = 1;
    s.add_rotation_steps(rot);
    // Steps are multiplied by the index: row 1 adds 1 * 2 to X, and column 2 adds 2 * 0.25 to Y.
    EXPECT_EQ(rot[0], 3);
    EXPECT_EQ(rot[1], 2.5f);
    EXPECT_EQ(rot[2], 3);
    FLOAT32 sca[3] = {1, 1, 1};
    s.add_scale_steps(sca);
    // 1 + 2 * -0.5 = 0: the sum is not kept above zero.
    EXPECT_EQ(sca[2], 0);
}

TEST_F(MultiScreen, RenderPassHooksFollowTheApplicationsObject)
{
    multi_screen_plug();
    INT32 x_nb = 0, y_nb = 0;
    c_obj_ui* saved = c_app::multi_screen;
    c_app::multi_screen = nullptr;
    // With no object in the application there is no layout to report.
    EXPECT_FALSE(render_service.multi_screen_cells(x_nb, y_nb));
    c_multi_screen s;
    s.x_nb = 3;
    s.y_nb = 2;
    c_app::multi_screen = &s;
    ASSERT_TRUE(render_service.multi_screen_cells(x_nb, y_nb));
    EXPECT_EQ(x_nb, 3);
    EXPECT_EQ(y_nb, 2);
    // The arguments are column, row and counter; for three columns, tile (2, 1) has counter 1 * 3
    // + 2 = 5.
    render_service.multi_screen_cell_select(2, 1, 5);
    EXPECT_EQ(c_multi_screen::cur, &s);
    EXPECT_EQ(s.x_index, 2);
    EXPECT_EQ(s.y_index, 1);
    EXPECT_EQ(s.tile_counter, 5);
    // The camera's hooks read the current object.
    s.x_overlap = 0;
    s.x_index = 1;
    s.x_rot_step[1] = 0.25f;
    FLOAT32 left = -1, right = 1, top = 1, bottom = -1;
    render_service.multi_screen_frustum(left, right, top, bottom);
    // The middle of three columns without overlap is 2 / 3 wide and starts at -1 + 2 / 3.
    EXPECT_NEAR(left, -1.0f / 3, 1e-5);
    EXPECT_NEAR(right, 1.0f / 3, 1e-5);
    FLOAT32 rotation[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    render_service.multi_screen_steps(rotation, scale);
    // The row index is still 1 from the selection, but the row steps are zero, so just the
    // column's 1 * 0.25 is added.
    EXPECT_EQ(rotation[1], 0.25f);
    EXPECT_EQ(scale[0], 1.0f);
    c_app::multi_screen = saved;
}

// A camera drawn in a cell of the layout: its frustum takes the cell's part
// (perspective only in the render area, orthographic wherever it draws),
// only while overlap_active is on; the cell's turn and scale steps turn and
// scale the camera itself, in every mode.
TEST_F(MultiScreen, ACameraInACellTakesItsPartAndTurnsByItsSteps)
{
    // Taken before the plug calls, so that the links found at the start can be put back at the
    // end.
    const camera_links saved_links = camera_link;
    multi_screen_plug();
    camera_plug();
    viewports_create();
    c_multi_screen s;
    s.x_nb = 2;
    s.x_overlap = 0;
    s.x_compensate_frustum = true;
    c_multi_screen::cur = &s;
    // Column 1 of 2 makes the multiplier of the x steps 1, so a step set below acts with its own
    // value.
    s.x_index = 1;
    s.y_index = 0;
    // Both viewports get the same rectangle, so a difference between the cases comes from which
    // viewport is current and not from its shape.
    viewport_render->set_rect(0, 0, 200, 100);
    viewport_window->set_rect(0, 0, 200, 100);
    c_viewport* const saved_cur = c_viewport::cur;
    c_quorvelcam cam;
    cam.focal = 90;

    struct frustum_case {
        bool perspective;
        c_viewport* viewport;
        bool overlap;
        FLOAT32 centre;  // P[8] (perspective) or P[12] (orthographic): 0 for the whole window
    };
    // For the right half, left is 0, so (right + left) / (right - left) is 1. That is P[8] in a
    // perspective matrix; the orthographic P[12] has the opposite sign, hence -1.
    const frustum_case cases[] = {
        {true, viewport_render, true, 1},   // the right half of the window
        {true, viewport_render, false, 0},  // overlap_active off
        {true, viewport_window, true, 0},   // a perspective camera outside the render area
        {false, viewport_window, true, -1}, // orthographic: whatever the viewport
        {false, viewport_render, false, 0},
    };
    for (const frustum_case& c : cases) {
        c_viewport::cur = c.viewport;
        cam.perspective = c.perspective;
        cam.overlap_active = c.overlap;
        cam.prepare();
        FLOAT32 p[16], n = 0, f = 0;
        cam.compute_matrix_projection(true, p, n, f);
        EXPECT_NEAR(p[c.perspective ? 8 : 12], c.centre, 1e-5) << c.perspective << " " << c.overlap;
    }
    // The view checks below keep the last case's settings: orthographic, with overlap_active off.
    // The steps must act all the same.
    c_viewport::cur = viewport_render;

    // The view: V applied to a world point, with only the cell's steps set.
    auto view_of = [&](const FLOAT32 q[3], FLOAT32 out[3]) {
        // The steps and the flying mode change between calls, so the camera is prepared again
        // before its view matrix is read.
        cam.prepare();
        FLOAT32 v[16];
        cam.compute_matrix_view(v);
        for (int r = 0; r < 3; ++r)
            out[r] = v[r] * q[0] + v[4 + r] * q[1] + v[8 + r] * q[2] + v[12 + r];
    };
    struct view_case {
        bool flying;
        FLOAT32 rot_y, sca_z;
        FLOAT32 point[3], want[3];
    };
    // Rotation steps are in turns, so 0.25 is 90 degrees. The orbiting camera stands 3.33 from its
    // target, which the turn moves from (0, 0, -3.33) to (-3.33, 0, 0). The scale step 1 is added
    // to a scale of 1, so the eye depth 1 - 3.33 = -2.33 becomes -4.66.
    const view_case views[] = {
        // A quarter turn about Y turns the camera: the target in front goes to the side.
        {false, 0.25f, 0, {0, 0, 0}, {-3.33f, 0, 0}},
        {true, 0.25f, 0, {0, 0, -1}, {-1, 0, 0}},
        // A scale step scales the eye space: the distance to the eye doubles.
        {false, 0, 1, {0, 0, 1}, {0, 0, 2 * (1 - 3.33f)}},
    };
    for (const view_case& c : views) {
        cam.flying = c.flying;
        s.x_rot_step[1] = c.rot_y;
        s.x_sca_step[2] = c.sca_z;
        FLOAT32 got[3];
        view_of(c.point, got);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.want[k], 1e-4) << c.flying << " " << c.rot_y << " " << c.sca_z << " " << k;
    }
    // The current viewport and the current screen object are reset before viewports_free() and
    // before the local s goes out of scope.
    c_viewport::cur = saved_cur;
    c_multi_screen::cur = nullptr;
    viewports_free();
    camera_link = saved_links;
}

}  // namespace

