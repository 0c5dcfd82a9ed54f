// The adjustable grid module: the lattice of a new module, the surface
// (bilinear and Catmull-Rom, extrapolated past the interior), resampling,
// texture coordinates, the grid operations, the "point_data" files and the
// knot files, the selection and the keys, the mouse drag and the two text
// commands, and the grid published to inheriting modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "base/vec.h"
#include "bdd/curve/curve_modules.h"
#include "common/case_folder.h"
#include "object/command.h"
#include "object/object_model_fixture.h"
#include "draw/feedback_capture.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/param.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

// Records the text commands sent to the peers while it lives.
struct sent_commands {
    // The list is a function-local static so that the lambda installed by the constructor can
    // reach it without a capture. It is shared by all instances, which is why the constructor
    // empties it.
    static std::vector<std::string>& list()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    // Initialised before the constructor body runs, so it holds the handler in place before the
    // recorder replaces it. The destructor puts it back, also when a failed assertion leaves the
    // test early.
    decltype(obj_net_service.command_send) kept = obj_net_service.command_send;
    sent_commands()
    {
        list().clear();
        // Each call is stored as a std::string, so the recorded text does not depend on the
        // caller's buffer after the call.
        obj_net_service.command_send = [](c_obj_ui*, C_PCHAR call) { list().push_back(call); };
    }
    ~sent_commands() { obj_net_service.command_send = kept; }
};

class GridAdjustable : public object_model_test {};

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// cares about the difference checks for existence separately.
std::string read_file(const std::filesystem::path& p)
{
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces an existing file. The stream closes on return, so the text is complete on disk before
// the module under test reads it.
void write_file(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream f(p);
    f << text;
}

// Points lie row by row, three floats each, with i the column (u) and j the row (v). In a grid 7
// wide, point (2, 3) starts at float 3 * (3 * 7 + 2) = 69. The indices are not checked, and the
// result points into the grid itself, so it shows later changes but must not be kept across a
// resize.
const FLOAT32* point(c_grid_point3d* g, INT32 i, INT32 j)
{
    return g->points + 3 * (j * g->width + i);
}

// Moves every point of the grid by a fixed pattern (x, y and z).
void bend(c_grid_point3d* g)
{
    // x and y are shifted from where they were, while z is overwritten. Point (3, 4) gets z = -0.1
    // + 0.12 = 0.02, not zero, which the reset test relies on to tell a bent point from a reset
    // one.
    for (INT32 j = 0; j < g->height; j++)
        for (INT32 i = 0; i < g->width; i++) {
            FLOAT32* p = g->points + 3 * (j * g->width + i);
            p[0] += 0.05f * std::sin(1.3f * i + 0.7f * j);
            p[1] += 0.04f * std::cos(0.9f * i - 1.1f * j);
            p[2] = 0.1f * (i - j) + 0.01f * i * j;
        }
}

}  // namespace

TEST_F(GridAdjustable, NewModuleLatticeAndSurface)
{
    c_bdd_grid_adjustable m;
    ASSERT_EQ(m._params.nb, c_bdd_grid_adjustable::PARAM_NB);
    // Parameter 54 is left out of the loop. Its empty slot in the table keeps k - 50 pointing at
    // the right name for 55 to 57.
    for (INT32 k : {50, 51, 52, 53, 55, 56, 57}) {
        static const char* const names[] = {"ui_index_u", "ui_index_v", "ui_u",  "ui_v",
                                            "",           "pos_u",      "pos_v", "pos_axe"};
        EXPECT_STREQ(m._params.get_param(k)->data->name.c_str(), names[k - 50]);
    }
    // The centre is set before the first update, so the lattice checked below is built around it.
    m.center[0] = 0.2f, m.center[1] = -0.1f, m.center[2] = 0.3f;
    m.update();
    ASSERT_NE(m.controls, nullptr);
    ASSERT_EQ(m.controls->width, 7);
    ASSERT_EQ(m.controls->height, 7);
    EXPECT_EQ(m.current_dataset, 1);
    EXPECT_FALSE(m.grid_reset_trig);
    // Seven columns have a step of 0.25 and run from u = -0.25 to 1.25. Columns 1 to 5 cover 0 to
    // 1, and columns 0 and 6 form a border ring one step outside. Column 0 therefore lies at x =
    // 0.2 - 0.75 = -0.55.
    for (INT32 i = 0; i < 7; i++) {
        const FLOAT32 u = -0.25f + 0.25f * i;
        EXPECT_NEAR(point(m.controls, i, 3)[0], 0.2f + (u - 0.5f), 1e-6) << i;
        EXPECT_NEAR(point(m.controls, 3, i)[1], -0.1f + (u - 0.5f), 1e-6) << i;
        EXPECT_NEAR(point(m.controls, i, i)[2], 0.3f, 1e-6) << i;
    }
    // The surface, bilinear and Catmull-Rom: the flat rectangle, extended
    // past the interior along the last segment.
    const struct {
        FLOAT32 u, v;
    } at[] = {{0.5f, 0.5f}, {0, 0}, {1, 1}, {0.3f, 0.8f}, {1.5f, 0.5f}, {-0.2f, 1.1f}};
    // Evenly spaced points on a plane give the same surface with either interpolation, so one set
    // of expected values serves both. The update after the switch is what carries catmull into
    // catmull_effective.
    for (bool cr : {false, true}) {
        m.catmull = cr;
        m.update();
        EXPECT_EQ(m.catmull_effective, cr);
        for (const auto& a : at) {
            FLOAT32 p[3];
            m.get_point_from_uv(p, a.u, a.v);
            EXPECT_NEAR(p[0], 0.2f + a.u - 0.5f, 1e-5) << cr << " " << a.u << "," << a.v;
            EXPECT_NEAR(p[1], -0.1f + a.v - 0.5f, 1e-5) << cr << " " << a.u << "," << a.v;
            EXPECT_NEAR(p[2], 0.3f, 1e-5) << cr;
        }
    }
    // The samples: 16 x 16 over the default window 0 .. 1, u outer.
    ASSERT_EQ(m.point_nb, 256);
    // Sample (a, b) starts at float 3 * (16 * a + b). Sample 0 is u = 0, v = 0, sample 15 is u =
    // 0, v = 1 and sample 255 is u = 1, v = 1, so the three lines check the two ends of both
    // directions.
    EXPECT_NEAR(m.points[0], 0.2f - 0.5f, 1e-5);
    EXPECT_NEAR(m.points[3 * 15 + 1], -0.1f + 0.5f, 1e-5);
    EXPECT_NEAR(m.points[3 * 255], 0.2f + 0.5f, 1e-5);
    // With deform off the rectangle is used whatever the grid holds.
    bend(m.controls);
    // No update follows, so the flag has to be honoured by the evaluation itself. The bent grid is
    // still there, yet (0.25, 0.75) must give the flat x = -0.05 and y = 0.15.
    m.deform = false;
    FLOAT32 p[3];
    m.get_point_from_uv(p, 0.25f, 0.75f);
    EXPECT_NEAR(p[0], 0.2f - 0.25f, 1e-6);
    EXPECT_NEAR(p[1], -0.1f + 0.25f, 1e-6);
    EXPECT_NEAR(p[2], 0.3f, 1e-6);
}

// The scalar and the vector path of the processor give the same surface
// point for point, bilinear and Catmull-Rom, inside and past the interior.
TEST_F(GridAdjustable, BothProcessorPathsGiveTheSameSurface)
{
    // vector_lib is a global that other code reads too, so its value is put back when the test
    // ends, whichever way it ends.
    struct path_kept {
        INT32 value = vector_lib;
        ~path_kept() { vector_lib = value; }
    } kept;
    c_bdd_grid_adjustable m;
    m.update();
    // The grid is bent so that the comparison covers uneven weights and all three axes. On the
    // flat lattice z would be zero everywhere and a mistake there would not show.
    bend(m.controls);
    const struct {
        FLOAT32 u, v;
    } at[] = {{0.5f, 0.5f}, {0, 0}, {1, 1}, {0.31f, 0.83f}, {1.5f, 0.5f}, {-0.2f, 1.1f}, {0.77f, 0.12f}};
    for (bool cr : {false, true}) {
        m.catmull = cr;
        m.update();
        for (const auto& a : at) {
            // The two results are compared with EXPECT_EQ, not with a tolerance. A change to one
            // path, even in the order of its additions, has to be made in the other as well.
            FLOAT32 scalar[3], lanes[3];
            vector_lib = VECTOR_LIB_NONE;
            m.get_point_from_grid(m.controls, scalar, a.u, a.v);
            vector_lib = VECTOR_LIB_SIMD;
            m.get_point_from_grid(m.controls, lanes, a.u, a.v);
            for (INT32 k = 0; k < 3; k++)
                EXPECT_EQ(scalar[k], lanes[k]) << cr << " " << a.u << "," << a.v << " " << k;
        }
    }
}

TEST_F(GridAdjustable, ResamplingKeepsTheSurface)
{
    c_bdd_grid_adjustable m;
    m.update();
    // The size is changed through the fields directly here, and the next update resamples the
    // grid. The second half of the test takes the other way, with the new sizes and a trigger.
    m.curve_nb_u = m.curve_nb_v = 9;
    m.update();
    ASSERT_EQ(m.controls->width, 9);
    ASSERT_EQ(m.controls->height, 9);
    for (INT32 j = 0; j < 9; j++)
        for (INT32 i = 0; i < 9; i++) {
            // Of n columns, n - 3 steps span u from 0 to 1. Nine columns give six steps, so column
            // 1 is at -0.5, column 7 at 0.5 and the border column 0 at -1/6 - 0.5, about -0.667.
            EXPECT_NEAR(point(m.controls, i, j)[0], (i - 1) / 6.f - 0.5f, 1e-5) << i << "," << j;
            EXPECT_NEAR(point(m.controls, i, j)[1], (j - 1) / 6.f - 0.5f, 1e-5) << i << "," << j;
        }
    // A bent grid shrunk to 4 x 4 keeps the surface's corners, bilinear and
    // Catmull-Rom alike; the new size through the trigger.
    for (bool cr : {false, true}) {
        c_bdd_grid_adjustable g;
        g.catmull = cr;
        g.update();
        bend(g.controls);
        // The corners are measured before the resize, since the old grid is gone afterwards. A
        // grid of 4 x 4 has interior columns 1 and 2 alone, at u = 0 and u = 1, so the corners are
        // the places where the bent surface can be expected to survive.
        FLOAT32 before[4][3];
        const FLOAT32 corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (INT32 c = 0; c < 4; c++)
            g.get_point_from_uv(before[c], corners[c][0], corners[c][1]);
        g.curve_nb_u_new = g.curve_nb_v_new = 4;
        g.curve_nb_new_trig = true;
        g.update();
        EXPECT_FALSE(g.curve_nb_new_trig);
        ASSERT_EQ(g.controls->width, 4);
        for (INT32 c = 0; c < 4; c++) {
            FLOAT32 after[3];
            g.get_point_from_uv(after, corners[c][0], corners[c][1]);
            for (INT32 k = 0; k < 3; k++)
                EXPECT_NEAR(after[k], before[c][k], 1e-5) << cr << " corner " << c << " " << k;
        }
    }
}

TEST_F(GridAdjustable, TextureCoordinatesFromTheGrid)
{
    c_bdd_grid_adjustable m;
    m.update();
    FLOAT32 out[8] = {};
    m.generate_uv_from_pos(out, 2, 2, 1);
    // The pairs come with v running fastest: (0, 0), (0, 1), (1, 0), (1, 1). The lattice corners
    // at -0.5 and 0.5 turn into the texture coordinates 0 and 1.
    const FLOAT32 want[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    for (INT32 k = 0; k < 8; k++)
        EXPECT_NEAR(out[k], want[k], 1e-6) << k;
    // A dataset that does not exist: a line, nothing written, nothing made.
    print_probe probe;
    // The value 7 is a marker that no valid result here would produce, so a write into the buffer
    // would show.
    FLOAT32 kept[2] = {7, 7};
    m.generate_uv_from_pos(kept, 1, 1, 5);
    EXPECT_EQ(kept[0], 7);
    EXPECT_TRUE(probe.has("c_bdd_grid_adjustable::generate_uv_from_pos() no dataset 5"));
    // Neither the failed call above nor this lookup may add an entry for the dataset.
    EXPECT_EQ(m.find_grid(5), nullptr);
}

TEST_F(GridAdjustable, MirrorsNegationAndEdges)
{
    c_bdd_grid_adjustable m;
    m.update();
    bend(m.controls);
    // A copy of all 49 points, because the operations below work in place. It is both the
    // reference for the expected values and the source for putting the grid back between
    // operations.
    const std::vector<FLOAT32> old(m.controls->points, m.controls->points + 3 * 49);
    auto was = [&](INT32 i, INT32 j, INT32 k) { return old[3 * (j * 7 + i) + k]; };
    // The columns up to the middle one are the source and stay as they are. Column 5 receives
    // column 1 with x negated, and so on. z is not mirrored: each point keeps its own.
    m.mirror_u();
    for (INT32 j = 0; j < 7; j++)
        for (INT32 i = 0; i < 7; i++) {
            const FLOAT32* p = point(m.controls, i, j);
            EXPECT_EQ(p[2], was(i, j, 2));
            if (i <= 3) {
                EXPECT_EQ(p[0], was(i, j, 0));
                EXPECT_EQ(p[1], was(i, j, 1));
            } else {
                EXPECT_EQ(p[0], -was(6 - i, j, 0));
                EXPECT_EQ(p[1], was(6 - i, j, 1));
            }
        }
    std::copy(old.begin(), old.end(), m.controls->points);
    // The same along v: rows 4 to 6 take y from rows 2 to 0 with the sign changed, and row 3 is
    // the fixed middle.
    m.mirror_v();
    for (INT32 j = 0; j < 7; j++)
        for (INT32 i = 0; i < 7; i++) {
            const FLOAT32* p = point(m.controls, i, j);
            EXPECT_EQ(p[2], was(i, j, 2));
            EXPECT_EQ(p[1], j <= 3 ? was(i, j, 1) : -was(i, 6 - j, 1));
        }
    std::copy(old.begin(), old.end(), m.controls->points);
    // Unlike the mirror, this exchanges both halves: column i takes column 6 - i with x negated,
    // and z travels with the point. The middle column changes the sign of its x in place.
    m.negate_u();
    for (INT32 j = 0; j < 7; j++)
        for (INT32 i = 0; i < 7; i++) {
            EXPECT_EQ(point(m.controls, i, j)[0], -was(6 - i, j, 0));
            EXPECT_EQ(point(m.controls, i, j)[2], was(6 - i, j, 2));
        }
    // The negation stays: the update after the trigger does not put the
    // grid back on the lattice.
    std::copy(old.begin(), old.end(), m.controls->points);
    // The trigger is handled inside update, which clears it, so the operation runs once and not
    // again at the next update.
    m.negate_u_trig = true;
    m.update();
    EXPECT_FALSE(m.negate_u_trig);
    EXPECT_EQ(point(m.controls, 0, 2)[0], -was(6, 2, 0));
    // The border continues the interior linearly.
    m.edge_extrapolate(1);
    for (INT32 k = 0; k < 3; k++) {
        // With interior points at x = -0.5 and -0.25 the border goes to 2 * -0.5 + 0.25 = -0.75.
        // The next line takes a corner, whose two neighbours along v are border points themselves,
        // so the relation has to hold for their final values.
        EXPECT_FLOAT_EQ(point(m.controls, 0, 3)[k], 2 * point(m.controls, 1, 3)[k] - point(m.controls, 2, 3)[k]);
        EXPECT_FLOAT_EQ(point(m.controls, 6, 0)[k], 2 * point(m.controls, 6, 1)[k] - point(m.controls, 6, 2)[k]);
    }
    // Reset of one point and of the grid.
    m.pos_reset_trig = true;
    // The reset acts on the point these two fields name, so they are set before the update that
    // handles the trigger. Column 2 belongs at x = 0.25 - 0.5 = -0.25 and row 4 at y = 0.75 - 0.5
    // = 0.25.
    m.ui_index_u = 2, m.ui_index_v = 4;
    m.update();
    EXPECT_NEAR(point(m.controls, 2, 4)[0], -0.25f, 1e-6);
    EXPECT_NEAR(point(m.controls, 2, 4)[1], 0.25f, 1e-6);
    EXPECT_EQ(point(m.controls, 2, 4)[2], 0);
    // The neighbour still has its bent z, which shows that one point was reset and not the whole
    // grid.
    EXPECT_NE(point(m.controls, 3, 4)[2], 0);
    EXPECT_TRUE(m.do_key('r', 0, 0, 0, 0) == false) << "keys of the editing only while editing";
    m.grid_reset_trig = true;
    m.update();
    EXPECT_EQ(point(m.controls, 3, 4)[2], 0);
}

TEST_F(GridAdjustable, DataFilesAndKnots)
{
    qvk_test::case_folder folder;
    // The data file names come from this path with its extension replaced. Dataset 1 goes to
    // x.point_data, and other datasets add their number in four digits, as in x.point_data.0003.
    const std::string param = folder.at("x.grid_adjustable");
    {
        c_bdd_grid_adjustable m;
        m.update();
        bend(m.controls);
        // The update after this change creates the grid of dataset 3 and makes it the current one.
        // m.controls now refers to it, so the row zeroed next belongs to dataset 3 while dataset 1
        // keeps its bent points.
        m.dataset_id = 3;
        m.update();
        FLOAT32* row = m.controls->points + 3 * 7 * 2;  // row 2 all zeros
        for (INT32 k = 0; k < 21; k++)
            row[k] = 0;
        EXPECT_EQ(m.save_do_after(param.c_str()), 0);
        EXPECT_TRUE(std::filesystem::exists(folder.at("x.point_data")));
        EXPECT_TRUE(std::filesystem::exists(folder.at("x.point_data.0003")));
        // Files are written for datasets that have a grid and for directions that have knots.
        // Dataset 2 has no grid and u has no knots, so neither file appears.
        EXPECT_FALSE(std::filesystem::exists(folder.at("x.point_data.0002")));
        EXPECT_FALSE(std::filesystem::exists(folder.at("x.point_u")));
        std::istringstream lines(read_file(folder.at("x.point_data.0003")));
        std::string line;
        std::vector<std::string> all;
        while (std::getline(lines, line))
            all.push_back(line);
        ASSERT_EQ(all.size(), 7u);
        EXPECT_EQ(all[2], "") << "an all-zero row is an empty line";
        // Dataset 3 was not bent, so row 3 starts with the x of border column 0, written without
        // trailing zeros.
        EXPECT_EQ(all[3].substr(0, all[3].find(',')), "-0.75");

        // Loaded back by another module: the same points.
        c_bdd_grid_adjustable n;
        n.update();
        EXPECT_EQ(n.load_do_after(param.c_str()), 0);
        // A pending reset would make the next update put the lattice over the points just loaded.
        // The update on the following line is there to prove that they stay.
        EXPECT_FALSE(n.grid_reset_trig);
        n.update();
        for (INT32 d : {1, 3}) {
            const c_grid_point3d* a = m.find_grid(d);
            const c_grid_point3d* b = n.find_grid(d);
            ASSERT_NE(b, nullptr) << d;
            ASSERT_EQ(b->width, 7);
            for (INT32 k = 0; k < 3 * 49; k++)
                EXPECT_NEAR(b->points[k], a->points[k], 1e-5) << d << " " << k;
        }
        EXPECT_EQ(n.find_grid(2), nullptr);
    }
    // A file written by hand: an empty line and a short line (the values
    // left out keep the grid's), and knots for u.
    write_file(folder.at("y.point_data"), "\n1,2,3,4,5,6,\n");
    // Seven knots, one for each column. The comma at the end of the line does not count as an
    // eighth value. No file is written for v, so v stays evenly spaced.
    write_file(folder.at("y.point_u"), "0,0.1,0.2,0.5,0.8,0.9,1,\n");
    c_bdd_grid_adjustable h;
    h.update();
    bend(h.controls);
    // Taken after the bend and before the load, so a column that the short line does not reach can
    // be compared with its former value.
    const FLOAT32 kept = point(h.controls, 3, 1)[0];
    print_probe probe;
    h.load_do_after(folder.at("y.grid_adjustable").c_str());
    EXPECT_TRUE(probe.has("point_u data loaded 7 points")) << probe.lines().size();
    EXPECT_EQ(h.knots_u.count, 7);
    EXPECT_EQ(h.knots_v.count, 0);
    // An empty line means a row of zeros, not a row to skip: the bent values of row 0 are
    // overwritten. This mirrors the way an all-zero row is saved.
    for (INT32 k = 0; k < 21; k++)
        EXPECT_EQ(h.controls->points[k], 0) << k;
    // Six values fill two points, (1, 2, 3) in column 0 and (4, 5, 6) in column 1. Column 3 lies
    // past the end of the line and keeps its bent x.
    EXPECT_EQ(point(h.controls, 0, 1)[0], 1);
    EXPECT_EQ(point(h.controls, 1, 1)[2], 6);
    EXPECT_EQ(point(h.controls, 3, 1)[0], kept);
    // Through the knots: u = 0.5 is column 3, u = 0.35 halfway between
    // columns 2 and 3.
    h.grid_reset_trig = true;
    // The reset places the columns by their knots instead of at even steps. In the checks below, u
    // = 0.35 lies between knots 0.2 and 0.5, and 0.15 / 0.3 = 0.5 gives the equal mix of columns 2
    // and 3.
    h.update();
    FLOAT32 p[3];
    h.get_point_from_uv(p, 0.5f, 0.5f);
    EXPECT_NEAR(p[0], point(h.controls, 3, 3)[0], 1e-6);
    h.get_point_from_uv(p, 0.35f, 0.5f);
    EXPECT_NEAR(p[0], 0.5f * (point(h.controls, 2, 3)[0] + point(h.controls, 3, 3)[0]), 1e-6);
    EXPECT_NEAR(point(h.controls, 3, 3)[0], 0, 1e-6) << "the reset places column 3 at its knot 0.5";
}

TEST_F(GridAdjustable, SelectionKeysAndCommands)
{
    sent_commands sent;
    c_bdd_grid_adjustable m;
    m.update();
    // Whatever the first update sent is dropped, so the counts below start from zero.
    sent.list().clear();
    // Without Catmull-Rom the selection is confined to the interior 1 to 5 and wraps there, so 0
    // becomes 5. The command sent to the peers carries the wrapped index, not the one asked for.
    m.set_point_control_cur(0, 0, true);
    EXPECT_EQ(m.cur_u, 5);
    EXPECT_EQ(m.cur_v, 5);
    EXPECT_EQ(m.ui_index_u, 5);
    ASSERT_EQ(sent.list().size(), 1u);
    EXPECT_EQ(sent.list()[0], "do_command( \"set_point_control_cur( 5, 5)\" )");
    m.set_point_control_cur(5, 5, true);
    m.update();
    EXPECT_EQ(sent.list().size(), 1u) << "the selected point again sends nothing";
    // The pos rows show the selected point.
    EXPECT_EQ(m._params.get_param(55)->storage(), m.controls->points + 3 * (5 * 7 + 5));
    // Set to default leaves the selected point alone: its rows show
    // storage the grid holds, not values of their own.
    const FLOAT32* picked = m.controls->points + 3 * (5 * 7 + 5);
    const FLOAT32 before[3] = {picked[0], picked[1], picked[2]};
    // The check needs a coordinate different from zero. Otherwise a default of zero written
    // through the parameter could not be told from a point left alone. Column 5 has x = 0.5.
    ASSERT_NE(before[0], 0.f);
    m.param_set_to_def();
    for (INT32 k = 0; k < 3; k++)
        EXPECT_EQ(picked[k], before[k]) << "axis " << k;
    m.set_point_control_cur(5, 5, false);
    // With Catmull-Rom the border ring can be selected too, so the range becomes 0 to 6. Index 0
    // now stays 0, while -1 wraps to 6 and 9 wraps to 9 - 7 = 2.
    m.catmull = true;
    m.update();
    m.set_point_control_cur(0, 0, false);
    EXPECT_EQ(m.cur_u, 0);
    EXPECT_EQ(m.cur_v, 0);
    m.set_point_control_cur(-1, 9, false);
    EXPECT_EQ(m.cur_u, 6);
    EXPECT_EQ(m.cur_v, 2);
    m.catmull = false;
    m.update();

    // Keys: Alt+q toggles the net while not editing; the rest only while
    // editing.
    EXPECT_TRUE(m.do_key('q', 0, 4, 0, 0));
    EXPECT_TRUE(m.ui_draw);
    EXPECT_FALSE(m.do_key(272, 1, 0, 0, 0));
    // Setting the field alone does not start the editing. It is the update that turns it into the
    // editing state and shows the net of the selected module.
    m.ui_intercept = true;
    m.update();
    ASSERT_TRUE(m.editing);
    EXPECT_TRUE(m.ui_draw_selected);
    m.set_point_control_cur(2, 2, false);
    // The rows depend on each other: u and v are the selection after the key, which is where the
    // next key starts. Keys 272 and 273 raise and lower v, 275 and 274 raise and lower u. Unused
    // keys return false and leave the selection as it was.
    const struct {
        INT32 key;
        UINT8 special;
        INT32 mods;
        bool used;
        INT32 u, v;
    } keys[] = {
        {272, 1, 0, true, 2, 3}, {273, 1, 0, true, 2, 2}, {274, 1, 0, true, 1, 2},
        {274, 1, 0, true, 5, 2},  // wraps within the interior
        {275, 1, 0, true, 1, 2}, {272, 1, 2, false, 1, 2},  // Shift held: not used
        {276, 1, 0, false, 1, 2}, {'x', 0, 0, false, 1, 2},
    };
    for (const auto& k : keys) {
        EXPECT_EQ(m.do_key(k.key, k.special, k.mods, 0, 0), k.used) << k.key;
        EXPECT_EQ(m.cur_u, k.u) << k.key;
        EXPECT_EQ(m.cur_v, k.v) << k.key;
    }
    // The key names the direction that stays free: u locks v, and V then locks u and releases v.
    // Either case of the letter works, and f releases both.
    EXPECT_TRUE(m.do_key('u', 0, 0, 0, 0));
    EXPECT_TRUE(m.ui_lock_v);
    EXPECT_FALSE(m.ui_lock_u);
    EXPECT_TRUE(m.do_key('V', 0, 0, 0, 0));
    EXPECT_TRUE(m.ui_lock_u);
    EXPECT_FALSE(m.ui_lock_v);
    EXPECT_TRUE(m.do_key('f', 0, 0, 0, 0));
    EXPECT_FALSE(m.ui_lock_u || m.ui_lock_v);
    // The key just raises the trigger. The lattice is rebuilt by the next update.
    EXPECT_TRUE(m.do_key('R', 0, 0, 0, 0));
    EXPECT_TRUE(m.grid_reset_trig);
    // Ctrl+U grows, Ctrl+u shrinks but not below 4.
    EXPECT_TRUE(m.do_key('U', 0, 1, 0, 0));
    // The key changes the wanted size at once, but the grid follows at an update. That is why the
    // width is checked after one at the end of this part.
    EXPECT_EQ(m.curve_nb_u, 8);
    m.curve_nb_u = 4;
    m.update();
    EXPECT_TRUE(m.do_key('u', 0, 1, 0, 0));
    EXPECT_EQ(m.curve_nb_u, 4);
    m.update();
    // From here on the grid is 4 columns by 7 rows, 28 points. The indices and the copies in the
    // rest of the test are based on that size.
    EXPECT_EQ(m.controls->width, 4);

    // The two commands, and the others refused.
    EXPECT_TRUE(m.do_command("\"set_point_control_cur( 2, 1)\""));
    // do_command takes the call with its surrounding quotes, the form in which the commands arrive
    // from a peer.
    EXPECT_EQ(m.cur_u, 2);
    EXPECT_EQ(m.cur_v, 1);
    EXPECT_TRUE(m.do_command("\"set_control_point( 1, 2, 3, 0.5, -0.25, 2 )\""));
    EXPECT_EQ(point(m.controls, 2, 3)[0], 0.5f);
    EXPECT_EQ(point(m.controls, 2, 3)[2], 2);
    {
        print_probe probe;
        EXPECT_FALSE(m.do_command("\"wobble( 1 )\""));
        EXPECT_TRUE(probe.has("c_bdd_grid_adjustable::do_command() unknown command \"wobble( 1 )\""));
    }
    {
        // Outside the grid: nothing read or written, a line.
        c_bdd_grid_adjustable::index_messages().reset();
        print_probe probe;
        const std::vector<FLOAT32> old(m.controls->points, m.controls->points + 3 * 28);
        // Cleared beforehand so that a change flagged by a refused command would show below.
        m.grid_changed = false;
        // The first index past each end, and a negative one. Column 4 of row 0 would still fall
        // inside the storage, on point (0, 1), so the column has to be checked against the width
        // and not just the offset against the size. The calls return true because the command is
        // known, though its indices are refused.
        for (const char* bad : {"\"set_control_point( 1, 4, 0, 9, 9, 9 )\"",
                                "\"set_control_point( 1, 0, 7, 9, 9, 9 )\"",
                                "\"set_control_point( 1, -1, 0, 9, 9, 9 )\""})
            EXPECT_TRUE(m.do_command(bad));
        EXPECT_FALSE(m.grid_changed);
        EXPECT_EQ(std::vector<FLOAT32>(m.controls->points, m.controls->points + 3 * 28), old);
        EXPECT_TRUE(probe.has("outside the 4 x 7 grid of dataset 1"));
        EXPECT_EQ(m.get_control_point(1, 4, 0), nullptr);
    }
    {
        // Datasets without a grid, whatever their number, make none; a
        // position that is no number is refused.
        c_bdd_grid_adjustable::index_messages().reset();
        print_probe probe;
        // The number of grids is compared afterwards, since a lookup that inserts missing keys
        // would quietly create empty datasets for numbers a peer sends.
        const size_t grids = m.datasets.map.size();
        const std::vector<FLOAT32> old(m.controls->points, m.controls->points + 3 * 28);
        for (INT32 dataset : {2, 33, 2000000000, -5, 0})
            EXPECT_TRUE(m.do_command(("\"set_control_point( " + std::to_string(dataset) + ", 1, 1, 9, 9, 9 )\"").c_str()));
        EXPECT_EQ(m.datasets.map.size(), grids);
        // A dataset without a grid is reported as having size 0 x 0, which puts every index
        // outside.
        EXPECT_TRUE(probe.has("outside the 0 x 0 grid of dataset 2"));
        // One bad value for each of x, y and z, so a check that leaves out an axis would be
        // noticed.
        for (const char* bad : {"\"set_control_point( 1, 1, 1, nan, 0, 0 )\"", "\"set_control_point( 1, 1, 1, 0, inf, 0 )\"",
                                "\"set_control_point( 1, 1, 1, 0, 0, -inf )\""})
            EXPECT_TRUE(m.do_command(bad));
        // Three commands are refused but one line is expected, as the message for the same point
        // is not repeated.
        EXPECT_EQ(probe.count("point (1, 1) of dataset 1 is not a finite position: refused"), 1);
        EXPECT_EQ(std::vector<FLOAT32>(m.controls->points, m.controls->points + 3 * 28), old);
    }
    o_str list;
    EXPECT_TRUE(m.enum_command(&list));
    EXPECT_STREQ(list.c_str(),
                 "set_control_point( dataset, index_u, index_v, x,y,z )\nset_point_control_cur( index_u, index_v )\n");
}

TEST_F(GridAdjustable, DragUnderLocksAndFlips)
{
    sent_commands sent;
    c_bdd_grid_adjustable m;
    m.ui_intercept = true;
    m.update();
    m.set_point_control_cur(2, 3, false);
    FLOAT32 x = 0, y = 0;
    ASSERT_TRUE(m.get_ui_pos(&x, &y));
    EXPECT_NEAR(x, -0.25f, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
    // Given a height first, so that the zero found after the drag is the work of the drag and not
    // the lattice's own z.
    m.controls->points[3 * (3 * 7 + 2) + 2] = 0.4f;
    sent.list().clear();
    // With u locked, the step of 1 in x is ignored and the step of 0.5 in y is applied.
    m.ui_lock_u = true;
    m.set_ui_pos(x + 1, y + 0.5f);
    // p points into the grid, so it also shows the result of the second drag below.
    const FLOAT32* p = point(m.controls, 2, 3);
    EXPECT_NEAR(p[0], -0.25f, 1e-6) << "x is kept";
    EXPECT_NEAR(p[1], 0.5f, 1e-6);
    EXPECT_EQ(p[2], 0) << "the dragged point's z becomes 0";
    ASSERT_EQ(sent.list().size(), 1u);
    // The command carries the final position, after locks and flips, and not the mouse movement. A
    // peer can apply it without knowing the locks or flips of the sender.
    EXPECT_EQ(sent.list()[0], "do_command( \"set_control_point( 1, 2, 3, -0.250000, 0.500000, 0.000000 )\" )");
    // Flipped: moving right moves the point left of its start.
    m.ui_lock_u = false;
    // The flip reverses the movement relative to where the point is now: from -0.25 a step of +0.1
    // ends at -0.25 - 0.1 = -0.35.
    m.ui_flip_u = true;
    m.set_ui_pos(x + 0.1f, y);
    EXPECT_NEAR(p[0], -0.35f, 1e-6);
    // A peer's copy applies the sent commands.
    c_bdd_grid_adjustable peer;
    peer.update();
    for (const std::string& call : sent.list()) {
        // Cuts out the argument of the outer call from the first to the last quote, both included,
        // as do_command expects it. The commands are applied in the order they were sent, so the
        // last position wins.
        const size_t open = call.find('"');
        const size_t close = call.rfind('"');
        EXPECT_TRUE(peer.do_command(call.substr(open, close - open + 1).c_str())) << call;
    }
    EXPECT_NEAR(point(peer.controls, 2, 3)[0], -0.35f, 1e-6);
}

TEST_F(GridAdjustable, PublishedGridIsInheritedAndForgotten)
{
    // Made with new so that it can be destroyed in the middle of the test, while the other module
    // still uses its grid.
    auto* a = new c_bdd_grid_adjustable();
    a->curve_nb_u = 5;
    a->update();
    EXPECT_EQ(c_bdd_grid_adjustable::last_published, a->controls);
    c_bdd_grid_adjustable b;
    b.curve_inherit_last = true;
    b.ui_intercept = true;
    b.update();
    EXPECT_EQ(b.edit, a->controls);
    // The inheriting module takes over the size along with the grid, so its index arithmetic fits
    // the 5 columns: point (1, 1) starts at float 3 * (1 * 5 + 1) = 18.
    EXPECT_EQ(b.curve_nb_u, 5);
    EXPECT_FALSE(b.editing) << "a module inheriting a grid does not edit";
    b.set_point_control_cur(1, 1, false);
    b.update();
    EXPECT_EQ(b._params.get_param(55)->storage(), a->controls->points + 3 * (1 * 5 + 1));
    // The grid goes away with its owner. The published pointer, the edit and drawn grids of b and
    // the storage behind its position rows all refer to it, and they must be redirected here,
    // before b runs another update.
    delete a;
    EXPECT_EQ(c_bdd_grid_adjustable::last_published, nullptr);
    EXPECT_EQ(b.edit, b.controls) << "the inherited grid is given back";
    EXPECT_EQ(b.drawn, b.controls);
    EXPECT_EQ(b._params.get_param(55)->storage(), b.controls->points + 3 * (b.controls->width + 1));
    // With nothing left to inherit, b publishes its own grid, and the intercept that was held back
    // while inheriting now puts it into editing.
    b.update();
    EXPECT_EQ(c_bdd_grid_adjustable::last_published, b.controls);
    EXPECT_TRUE(b.editing);
}

namespace {

class GridAdjustableDraw : public ::testing::Test {
protected:
    void SetUp() override { object_model_start(); }
    void TearDown() override
    {
        // The test replaces the pick callbacks in a global service. The saved copy is taken when
        // the fixture is constructed, before the test body can change it.
        bdd_pick_service = kept;
        object_model_stop();
        // Each test has a context of its own. Cached state describing the previous one would make
        // later code skip GL calls that the new context still needs.
        GOL::state_cache = GOL::state_cache_rec();
    }
    gl_test_context ctx;
    bdd_pick_services kept = bdd_pick_service;
};

struct drawn_net {
    // The limits start reversed, so the first point sets both. If no point is drawn, lo stays
    // greater than hi.
    int points = 0, lines = 0;
    float lo = 1e9f, hi = -1e9f;  // x range of the points
};

drawn_net net_of(c_bdd_grid_adjustable& m)
{
    drawn_net d;
    for (const fb_prim& p : feedback_capture([&] { m.draw(); })) {
        if (p.token == GL_POINT_TOKEN) {
            d.points++;
            d.lo = std::min(d.lo, p.v[0].x);
            d.hi = std::max(d.hi, p.v[0].x);
        } else if (p.token == GL_LINE_TOKEN) {
            d.lines++;
        }
    }
    return d;
}

// The names the picking pass was given: rows, then columns at priority 2.
struct pick_names {
    // One shared record, so the callbacks can be lambdas without captures. Assigning a fresh value
    // clears it between passes.
    static pick_names& now()
    {
        static pick_names n;
        return n;
    }
    std::vector<INT32> rows, columns;
    int begun = 0, ended = 0;
};

}  // namespace

TEST_F(GridAdjustableDraw, TheNetAndItsPickNames)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_grid_adjustable m;
    // The surface and the curves are switched off, so that the points and lines captured belong to
    // the net and its tangents.
    m.grid_draw = false;
    m.ui_draw = true;
    m.ui_draw_curve = false;
    m.update();
    // Without Catmull-Rom the border ring is not drawn.
    drawn_net d = net_of(m);
    // The interior of the 7 x 7 grid is 5 x 5. With Catmull-Rom the ring is included, giving 49
    // points and an x range wider by one step of 0.25 on both sides.
    EXPECT_EQ(d.points, 25);
    EXPECT_EQ(d.lines, 0) << "tangents only with Catmull-Rom";
    EXPECT_NEAR(d.lo, -0.5f, 1e-4);
    EXPECT_NEAR(d.hi, 0.5f, 1e-4);
    m.catmull = true;
    m.update();
    d = net_of(m);
    EXPECT_EQ(d.points, 49);
    EXPECT_NEAR(d.lo, -0.75f, 1e-4);
    EXPECT_GT(d.lines, 0) << "the tangents";
    // The second, half-transparent copy only off the default scale and offset.
    m.ui_size = 2;
    // Two copies of 49 points. Size and offset are tested one at a time, each being put back to
    // its default before the next check.
    EXPECT_EQ(net_of(m).points, 98);
    m.ui_size = 1;
    m.ui_pos_axe = 0.5f;
    EXPECT_EQ(net_of(m).points, 98);
    m.ui_pos_axe = 0;
    // The curves: 20 segments each between interior columns and rows.
    m.catmull = false;
    m.ui_draw_curve = true;
    m.update();
    d = net_of(m);
    // Five columns and five rows, each with four spans between its interior points and 20 segments
    // a span: 2 * 5 * 4 * 20 = 800.
    EXPECT_EQ(d.lines, 2 * 5 * 4 * 20);
    // The picking pass names each point drawn (row + 1, column + 1, 2).
    bdd_pick_service.in_pass = [] { return true; };
    bdd_pick_service.items_begin = [] { pick_names::now().begun++; };
    bdd_pick_service.items_end = [] { pick_names::now().ended++; };
    bdd_pick_service.item_set = [](INT32 item) { pick_names::now().rows.push_back(item); };
    bdd_pick_service.sub_item_begin = [](INT32 sub, INT32 priority) {
        // A wrong priority is recorded as -1, which the check of the smallest column name below
        // would catch.
        pick_names::now().columns.push_back(priority == 2 ? sub : -1);
    };
    bdd_pick_service.sub_item_end = [] {};
    for (bool cr : {false, true}) {
        pick_names::now() = pick_names();
        m.catmull = cr;
        m.update();
        net_of(m);
        const pick_names& n = pick_names::now();
        EXPECT_EQ(n.begun, 1);
        EXPECT_EQ(n.ended, 1);
        ASSERT_EQ(n.rows.size(), cr ? 7u : 5u);
        ASSERT_EQ(n.columns.size(), cr ? 49u : 25u);
        // Names are the index plus one. Without Catmull-Rom the drawn rows 1 to 5 are named 2 to
        // 6, so a name stands for the same point whether or not the ring is drawn.
        EXPECT_EQ(n.rows.front(), cr ? 1 : 2);
        EXPECT_EQ(n.rows.back(), cr ? 7 : 6);
        EXPECT_EQ(*std::min_element(n.columns.begin(), n.columns.end()), cr ? 1 : 2);
        EXPECT_EQ(*std::max_element(n.columns.begin(), n.columns.end()), cr ? 7 : 6);
    }
}

TEST_F(GridAdjustable, DeformedNetThroughTheLayersDeformer)
{
    // The layer's deformer node, as the module tree gives it: x moved by 1.
    struct restore {
        // The service is global, so its deformer is saved here and put back when the test ends.
        decltype(bdd_layer_service.deform) kept = bdd_layer_service.deform;
        ~restore() { bdd_layer_service.deform = kept; }
    } restored;
    bdd_layer_service.deform = [](FLOAT32* dst, const FLOAT32* src, INT32 count) {
        for (INT32 k = 0; k < count; k++) {
            dst[3 * k] = src[3 * k] + 1;
            dst[3 * k + 1] = src[3 * k + 1];
            dst[3 * k + 2] = src[3 * k + 2];
        }
        return true;
    };
    c_bdd_grid_adjustable m;
    m.update();
    EXPECT_EQ(m.drawn, m.controls) << "without ui_deform the net is the edit grid";
    m.ui_deform = true;
    m.update();
    // The net is drawn from a separate copy, so the points that are edited and saved stay
    // undeformed. The centre point shows it: x = 1 in the copy and 0 in the edit grid.
    ASSERT_EQ(m.drawn, m.deformed_copy.get());
    EXPECT_NEAR(point(m.deformed_copy.get(), 3, 3)[0], 1, 1e-6);
    EXPECT_NEAR(point(m.controls, 3, 3)[0], 0, 1e-6) << "the edit grid itself is not moved";
    // The samples went through the deformer too.
    EXPECT_NEAR(m.cur_points[3 * (8 * 16 + 8)] - m.points[3 * (8 * 16 + 8)], 1, 1e-6);
    // With copies along the axis the drawn net stays as it was.
    m.ui_deform = false;
    // ui_deform is off again, yet the copy made earlier is still the one drawn, so it has to
    // outlive the switch.
    m.nb_axe = 2;
    m.update();
    EXPECT_EQ(m.drawn, m.deformed_copy.get());
}
