// The 3D cell automaton: rows and start state, triggers that do nothing,
// the stack rotating once an update with play, the phase running on with a
// still clock, the sine pattern's zero row, column and layer, and random
// filling writing only 1 in the front layer.
#include <gtest/gtest.h>

#include "base/clock.h"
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
    c_bdd_cell_automata* make(INT32 u, INT32 v, INT32 layers)
    {
        c_bdd_cell_automata* a = c_obj_ui::obj_new<c_bdd_cell_automata>(c_root::root);
        EXPECT_NE(a, nullptr);
        a->nb_u = u;
        a->nb_v = v;
        a->nb_axe = layers;
        clock_time = 10;
        time_last = 10;
        a->update();
        return a;
    }
    // A mark per layer to follow the rotation.
    static void mark(c_bdd_cell_automata* a)
    {
        for (size_t i = 0; i < a->layers.size(); i++)
            a->layers[i].data[0] = static_cast<FLOAT32>(i + 1);
    }
    FLOAT64 saved_clock = 0, saved_last = 0;
    UINT32 saved_random = 0;
};

}  // namespace

TEST_F(CellAutomata, RowsAndStartState)
{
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
    clock_time = 10.5;
    a->update();
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(a->layers[i].data[0], static_cast<FLOAT32>(i + 1));
    EXPECT_TRUE(a->start_trig && a->stop_trig);
    delete a;
}

TEST_F(CellAutomata, PlayRotatesOnceAnUpdate)
{
    c_bdd_cell_automata* a = make(4, 4, 3);
    mark(a);
    a->play = true;
    const FLOAT32 after[3][3] = {{3, 1, 2}, {2, 3, 1}, {1, 2, 3}};
    for (INT32 n = 0; n < 3; n++) {
        clock_time += 0.1;
        a->update();
        for (size_t i = 0; i < 3; i++)
            EXPECT_EQ(a->layers[i].data[0], after[n][i]) << n;
    }
    delete a;
}

TEST_F(CellAutomata, StillClockStillAdvancesThePhase)
{
    c_bdd_cell_automata* a = make(4, 4, 4);
    clock_time = 10.25;
    a->update();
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
        const cell_layer& l = a->layers[static_cast<size_t>(i)];
        for (INT32 x = 0; x < 40; x++)
            for (INT32 y = 0; y < 40; y++) {
                const FLOAT32 c = l.data[static_cast<size_t>(x + 40 * y)];
                if (i == 0 || x == 0 || y == 0) {
                    ASSERT_EQ(c, 0.f) << i << " " << x << " " << y;
                }
                ASSERT_GE(c, 0.f);
                ASSERT_LE(c, 0.3f);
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
    EXPECT_EQ(c_bdd_cell_automata::random_state, before + 49291499u);
    INT32 ones = 0;
    for (size_t i = 0; i < 3; i++)
        for (FLOAT32 c : a->layers[i].data) {
            ASSERT_TRUE(c == 0 || c == 1);
            if (i > 0) {
                ASSERT_EQ(c, 0.f);
            }
            ones += c == 1;
        }
    EXPECT_GT(ones, 0);  // draws may fall on the same cell
    delete a;
}
