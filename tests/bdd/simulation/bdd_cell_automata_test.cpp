// The 3D cell automaton: rows and start state, triggers that do nothing,
// the stack rotating once an update with play, the phase running on with a
// still clock, the sine pattern's zero row, column and layer, and random
// filling writing only 1 in the front layer.
#include <gtest/gtest.h>

#include <vector>

#include "base/clock.h"
#include "bdd/bdd_multiple.h"
#include "gol/core/color_cache.h"
#include "bdd/simulation/simulation_modules.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class CellAutomata : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_clock = clock_time;
        saved_last = time_last;
        saved_random = c_bdd_cell_automata::random_state;
    }
    void TearDown() override
    {
        clock_time = saved_clock;
        time_last = saved_last;
        c_bdd_cell_automata::random_state = saved_random;
        object_model_test::TearDown();
    }
    // Builds an automaton of the given grid and stack and runs one update, so its layers and
    // points exist before a test indexes them. The null check is an EXPECT because ASSERT macros
    // return void and cannot stand in a function that returns a value. The caller deletes the
    // result.
    c_bdd_cell_automata* make(INT32 u, INT32 v, INT32 layers)
    {
        c_bdd_cell_automata* a = c_obj_ui::obj_new<c_bdd_cell_automata>(c_root::root);
        EXPECT_NE(a, nullptr);
        a->nb_u = u;
        a->nb_v = v;
        a->nb_axe = layers;
        // Clock and last time start equal, so later clock values read as offsets from 10: 10.25 is
        // a quarter of a second on.
        clock_time = 10;
        time_last = 10;
        a->update();
        return a;
    }
    // A mark per layer to follow the rotation.
    static void mark(c_bdd_cell_automata* a)
    {
        // Counting the marks from 1 keeps the first layer's mark apart from the 0 of an empty
        // cell.
        for (size_t i = 0; i < a->layers.size(); i++)
            a->layers[i]->data[0] = static_cast<FLOAT32>(i + 1);
    }
    FLOAT64 saved_clock = 0, saved_last = 0;
    UINT32 saved_random = 0;
};

}  // namespace

TEST_F(CellAutomata, RowsAndStartState)
{
    // Built without make(), which would overwrite the three sizes and run an update before the
    // start values are read.
    c_bdd_cell_automata* a = c_obj_ui::obj_new<c_bdd_cell_automata>(c_root::root);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->_params.nb, c_bdd_cell_automata::PARAM_NB);
    EXPECT_EQ(a->nb_u, 16);
    EXPECT_EQ(a->nb_v, 16);
    EXPECT_EQ(a->nb_axe, 16);
    EXPECT_EQ(a->shift_freq, 1.f);
    EXPECT_TRUE(a->_params.get_param_by_name("phase_out")->is_locked());
    EXPECT_EQ(a->last_time, 3.4028234663852886e38);
    delete a;
}

TEST_F(CellAutomata, StartAndStopTriggersChangeNothing)
{
    c_bdd_cell_automata* a = make(4, 4, 3);
    mark(a);
    a->start_trig = a->stop_trig = true;
    // Half a second passes, so a trigger that did start the play would have elapsed time to act
    // on.
    clock_time = 10.5;
    a->update();
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(a->layers[i]->data[0], static_cast<FLOAT32>(i + 1));
    // Both stay set, whereas gene_trig and fill_random_trig are cleared by the update that serves
    // them.
    EXPECT_TRUE(a->start_trig && a->stop_trig);
    delete a;
}

TEST_F(CellAutomata, PlayRotatesOnceAnUpdate)
{
    c_bdd_cell_automata* a = make(4, 4, 3);
    mark(a);
    a->play = true;
    // Row n holds the marks, front layer first, after n + 1 updates. The last layer moves to the
    // front, so 1 2 3 becomes 3 1 2, and three updates bring a stack of three back to its start.
    const FLOAT32 after[3][3] = {{3, 1, 2}, {2, 3, 1}, {1, 2, 3}};
    for (INT32 n = 0; n < 3; n++) {
        clock_time += 0.1;
        a->update();
        for (size_t i = 0; i < 3; i++)
            EXPECT_EQ(a->layers[i]->data[0], after[n][i]) << n;
    }
    delete a;
}

TEST_F(CellAutomata, StillClockStillAdvancesThePhase)
{
    c_bdd_cell_automata* a = make(4, 4, 4);
    clock_time = 10.25;
    a->update();
    // A quarter second at the start frequency of 1 gives 0.25. The second update adds the same
    // step again, which makes 0.5 and selects layer 2 of 4.
    const FLOAT32 p1 = a->phase;
    EXPECT_GT(p1, 0.f);
    a->update();  // the clock did not move
    EXPECT_FLOAT_EQ(a->phase, 2 * p1);
    EXPECT_EQ(a->phase_out, a->phase);
    EXPECT_EQ(a->current_layer, 2);  // trunc(4 x 0.5)
    delete a;
}

TEST_F(CellAutomata, SinePatternLeavesZeroLayerRowAndColumn)
{
    c_bdd_cell_automata* a = make(40, 40, 12);
    a->gene_trig = true;
    a->update();
    EXPECT_FALSE(a->gene_trig);
    INT32 live = 0;
    for (INT32 i = 0; i < 12; i++) {
        const c_data_2d<FLOAT32>& l = *a->layers[static_cast<size_t>(i)];
        for (INT32 x = 0; x < 40; x++)
            for (INT32 y = 0; y < 40; y++) {
                const FLOAT32 c = l.data[static_cast<size_t>(x + 40 * y)];
                if (i == 0 || x == 0 || y == 0) {
                    // ASSERT ends the test at the first bad cell; an EXPECT could report up to 12
                    // x 40 x 40 = 19200 of them.
                    ASSERT_EQ(c, 0.f) << i << " " << x << " " << y;
                }
                ASSERT_GE(c, 0.f);
                ASSERT_LE(c, 0.3f);
                // Without this count a stack left entirely at zero would pass the range checks
                // above.
                live += c > 0;
            }
    }
    EXPECT_GT(live, 0);
    delete a;
}

TEST_F(CellAutomata, RandomFillWritesOnlyOneInTheFrontLayer)
{
    c_bdd_cell_automata* a = make(10, 10, 3);
    const UINT32 before = c_bdd_cell_automata::random_state;
    a->fill_random_trig = true;
    a->update();
    EXPECT_FALSE(a->fill_random_trig);
    // The sum is unsigned, so the expectation also holds when the state wraps past 32 bits,
    // whatever value earlier tests left in it.
    EXPECT_EQ(c_bdd_cell_automata::random_state, before + 49291499u);
    INT32 ones = 0;
    for (size_t i = 0; i < 3; i++)
        for (FLOAT32 c : a->layers[i]->data) {
            ASSERT_TRUE(c == 0 || c == 1);
            if (i > 0) {
                ASSERT_EQ(c, 0.f);
            }
            ones += c == 1;
        }
    EXPECT_GT(ones, 0);  // draws may fall on the same cell
    delete a;
}

namespace {

// The colour is copied out of the colour cache during the draw call, since the next cell may
// overwrite the cache.
struct drawn_copy {
    FLOAT32 x, y;
    FLOAT32 rgba[4];
};
// The service hooks below are lambdas without captures, so they report through these variables.
// SetUp() resets the counters, because they outlive a single test.
std::vector<drawn_copy> copies;
INT32 aligned_nb = 0, next_nb = 0, row_nb = 0, deform_nb = 0;
bool orienting = false;
FLOAT32 tangent_u_first[3] = {0, 0, 0}, tangent_u_middle[3] = {0, 0, 0};
// Only its address matters: it gives the automaton a node pointer that is not null.
INT32 node_word = 0;

// The layer's multiple node and colour node as the cell automaton sees them:
// every copy records its point and the colour it was drawn with.
class CellAutomataDraw : public CellAutomata {
protected:
    void SetUp() override
    {
        CellAutomata::SetUp();
        saved_multiple = bdd_multiple_service;
        saved_layer = bdd_layer_service;
        copies.clear();
        aligned_nb = next_nb = row_nb = deform_nb = 0;
        orienting = false;
        // Emptying the table first drops hooks installed elsewhere, so a test meets only the ones
        // set here. The layer table keeps its other hooks and has just its colour replaced.
        bdd_multiple_service = {};
        bdd_multiple_service.node = [] { return static_cast<void*>(&node_word); };
        bdd_multiple_service.orients = [](void*) { return orienting; };
        bdd_multiple_service.draw_instance = [](void*, const FLOAT32* p) {
            drawn_copy c{p[0], p[1], {gl_color_cache[0], gl_color_cache[1], gl_color_cache[2], gl_color_cache[3]}};
            copies.push_back(c);
        };
        bdd_multiple_service.draw_aligned = [](void*, const FLOAT32*, const FLOAT32*, const FLOAT32* a1,
                                               const FLOAT32*, const FLOAT32*) {
            // Grid points arrive with v running fastest, so on the 4 x 3 grid call 0 is point (0,
            // 0) on the edge and call 3 is point (1, 0), the first one with neighbours on both
            // sides along u.
            FLOAT32* keep = aligned_nb == 0 ? tangent_u_first : aligned_nb == 3 ? tangent_u_middle : nullptr;
            if (keep)
                for (int k = 0; k < 3; k++)
                    keep[k] = a1[k];
            aligned_nb++;
        };
        bdd_multiple_service.next = [](void*, bool) { next_nb++; };
        bdd_multiple_service.next_row = [](void*) { row_nb++; };
        bdd_layer_service.color = [](FLOAT32 rgba[4]) {
            // Red, green and blue differ, so a swapped channel would show in the recorded copies.
            rgba[0] = 1;
            rgba[1] = 0.5f;
            rgba[2] = 0.25f;
            rgba[3] = 1;
            return true;
        };
    }
    void TearDown() override
    {
        // Restoring the whole tables also removes hooks that a single test added, such as the
        // deformer.
        bdd_multiple_service = saved_multiple;
        bdd_layer_service = saved_layer;
        CellAutomata::TearDown();
    }
    bdd_multiple_services saved_multiple;
    bdd_layer_services saved_layer;
};

}  // namespace

TEST_F(CellAutomataDraw, LiveCellsOfTheShownLayerBecomeCopiesInTheirColour)
{
    c_bdd_cell_automata* a = make(4, 3, 2);
    ASSERT_EQ(a->point_nb, 12);
    ASSERT_EQ(a->current_layer, 0);
    c_data_2d<FLOAT32>& shown = *a->layers[0];
    // Cells are stored with u running fastest, points with v running fastest. Cell (1, 2) is
    // therefore data 9 but point 5, and cell (3, 0) is data 3 but point 9.
    shown.data[1 + 4 * 2] = 0.5f;  // cell (1, 2)
    shown.data[3 + 4 * 0] = 1;     // cell (3, 0)
    a->layers[1]->data[0] = 1;      // not shown
    a->draw_multiple();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(next_nb, 12) << "the counters advance at every cell";
    EXPECT_EQ(row_nb, 4);
    EXPECT_EQ(aligned_nb, 0);
    // The copies come in point order, so cell (1, 2) is first although its data index is the
    // higher one.
    const struct {
        size_t at;
        INT32 point;
        FLOAT32 c;
    } cases[] = {{0, 1 * 3 + 2, 0.5f}, {1, 3 * 3 + 0, 1}};
    for (const auto& c : cases) {
        const drawn_copy& d = copies[c.at];
        EXPECT_EQ(d.x, a->cur_points[3 * c.point]);
        EXPECT_EQ(d.y, a->cur_points[3 * c.point + 1]);
        // The cell value scales all four channels of the layer colour, alpha included: 0.5 turns
        // 1, 0.5, 0.25, 1 into 0.5, 0.25, 0.125, 0.5.
        EXPECT_FLOAT_EQ(d.rgba[0], c.c);
        EXPECT_FLOAT_EQ(d.rgba[1], 0.5f * c.c);
        EXPECT_FLOAT_EQ(d.rgba[2], 0.25f * c.c);
        EXPECT_FLOAT_EQ(d.rgba[3], c.c);
    }
    delete a;
}

TEST_F(CellAutomataDraw, OrientedNodeTakesEveryGridPoint)
{
    const struct {
        // One point along u has no neighbour to take a tangent from, so the 1 x 3 grid falls back
        // to plain copies, of which the single live cell gives one. The 4 x 3 grid sends all 12
        // points, dead cells included.
        INT32 u, v;
        INT32 aligned, plain;
    } cases[] = {{4, 3, 12, 0}, {1, 3, 0, 1}};
    for (const auto& c : cases) {
        copies.clear();
        aligned_nb = 0;
        c_bdd_cell_automata* a = make(c.u, c.v, 2);
        a->layers[0]->data[0] = 1;
        orienting = true;
        a->draw_multiple();
        EXPECT_EQ(aligned_nb, c.aligned) << c.u << " x " << c.v;
        EXPECT_EQ(static_cast<INT32>(copies.size()), c.plain) << c.u << " x " << c.v;
        if (c.aligned > 0) {
            // Along u: one-sided at the edge, half the two-sided difference inside.
            const FLOAT32* p = a->cur_points;
            // Neighbours along u lie a full run of v apart, here 3 points or 9 floats.
            const INT32 m = c.v;
            for (int k = 0; k < 3; k++) {
                EXPECT_FLOAT_EQ(tangent_u_first[k], p[3 * m + k] - p[k]);
                EXPECT_FLOAT_EQ(tangent_u_middle[k], 0.5f * (p[3 * 2 * m + k] - p[k]));
            }
        }
        orienting = false;
        delete a;
    }
}

TEST_F(CellAutomataDraw, DeformersBendASingleLayerOnly)
{
    bdd_layer_service.deform = [](FLOAT32* dst, const FLOAT32* src, INT32 count) {
        deform_nb++;
        for (INT32 i = 0; i < 3 * count; i++)
            dst[i] = src[i] + 5;
        return true;
    };
    const struct {
        INT32 layers;
        bool bent;
    } cases[] = {{1, true}, {2, false}, {16, false}};
    for (const auto& c : cases) {
        deform_nb = 0;
        c_bdd_cell_automata* a = make(3, 3, c.layers);
        ASSERT_GT(a->point_nb, 0);
        EXPECT_EQ(deform_nb > 0, c.bent) << c.layers;
        // The undeformed grid stays in points, while cur_points holds what is drawn. With more
        // than one layer the two must not differ by the hook's 5.
        EXPECT_EQ(a->cur_points[0] == a->points[0] + 5, c.bent) << c.layers;
        delete a;
    }
}

TEST_F(CellAutomata, LayersAreCountedObjectsFreedWithTheStack)
{
    c_bdd_cell_automata* a = make(4, 3, 0);
    // With no layers asked for, this count includes the automaton but none of its layers, so later
    // differences are layers alone.
    const INT32 before = c_obj::nb.load();
    a->nb_axe = 5;
    a->update();
    ASSERT_EQ(a->layers.size(), 5u);
    EXPECT_EQ(c_obj::nb.load() - before, 5);
    // A smaller stack keeps its layers; a new size keeps the count.
    a->nb_axe = 2;
    a->nb_u = 6;
    a->update();
    EXPECT_EQ(c_obj::nb.load() - before, 5);
    a->dealloc_layers();
    EXPECT_EQ(c_obj::nb.load(), before);
    a->nb_axe = 3;
    a->update();
    EXPECT_EQ(c_obj::nb.load() - before, 3);
    const INT32 with_three = c_obj::nb.load();
    delete a;
    // Deleting the automaton removes the three layers and the object itself, so the count may fall
    // by more than three.
    EXPECT_LE(c_obj::nb.load(), with_three - 3);
}
