// The Velunar figure's rows and chords, counted: the default six chords
// i to 3i mod 7, zero-length chords with seed 1, stacked figures of N, 2N
// and 3N points, and a negative seed drawing its positive remainder's chords.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bdd/simulation/simulation_modules.h"
#include "draw/sin_table.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class Velunar : public object_model_test {
protected:
    c_bdd_velunar* make()
    {
        c_bdd_velunar* v = c_obj_ui::obj_new<c_bdd_velunar>(c_root::root);
        EXPECT_NE(v, nullptr);
        v->model_width = 2;
        v->model_height = 1;
        v->model_depth = 3;
        return v;
    }
};

// The point of index k of an N-point ellipse of semi-axes 2 and 1.
void point_of(INT32 k, INT32 n, FLOAT32 out[2])
{
    const FLOAT32 t = static_cast<FLOAT32>(k) * (1.0f / static_cast<FLOAT32>(n));
    out[0] = 2 * sin_turn(t + 0.25f);
    out[1] = sin_turn(t);
}

}  // namespace

TEST_F(Velunar, RowsAndStartValues)
{
    c_bdd_velunar* v = make();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->_params.nb, c_bdd_velunar::PARAM_NB);
    EXPECT_EQ(v->seed, 3);
    EXPECT_EQ(v->modulo, 7);
    EXPECT_EQ(v->modulo_inc, 0);
    EXPECT_EQ(v->iter, 1);
    EXPECT_EQ(v->factor, 1.f);
    EXPECT_STREQ(v->_params.get_param(v->_params.nb - 1)->get_name(), "factor");
    delete v;
}

TEST_F(Velunar, DefaultsDrawSixChordsToThreeI)
{
    c_bdd_velunar* v = make();
    std::vector<FLOAT32> lines;
    v->chords(lines);
    ASSERT_EQ(lines.size(), 6u * 6u);
    for (INT32 i = 1; i <= 6; i++) {
        FLOAT32 a[2], b[2];
        point_of(i, 7, a);
        point_of(3 * i % 7, 7, b);
        const FLOAT32* l = &lines[static_cast<size_t>(i - 1) * 6];
        EXPECT_FLOAT_EQ(l[0], a[0]) << i;
        EXPECT_FLOAT_EQ(l[1], a[1]) << i;
        EXPECT_FLOAT_EQ(l[3], b[0]) << i;
        EXPECT_FLOAT_EQ(l[4], b[1]) << i;
        EXPECT_EQ(l[2], 0.f);
    }
    delete v;
}

TEST_F(Velunar, SeedOneGivesZeroLengthChords)
{
    c_bdd_velunar* v = make();
    v->seed = 1;
    std::vector<FLOAT32> lines;
    v->chords(lines);
    ASSERT_EQ(lines.size(), 36u);
    for (size_t k = 0; k < lines.size(); k += 6)
        for (INT32 c = 0; c < 3; c++)
            EXPECT_EQ(lines[k + c], lines[k + 3 + c]);
    delete v;
}

TEST_F(Velunar, StackedFiguresGrowByModulo)
{
    c_bdd_velunar* v = make();
    v->iter = 3;
    v->update();  // no model node: the size stays, zStep = depth / iter
    EXPECT_EQ(v->z_step, 1.f);
    std::vector<FLOAT32> lines;
    v->chords(lines);
    ASSERT_EQ(lines.size(), (6u + 13u + 20u) * 6u);
    EXPECT_EQ(lines[5 * 6 + 2], 0.f);
    EXPECT_EQ(lines[6 * 6 + 2], 1.f);
    EXPECT_EQ(lines[18 * 6 + 2], 1.f);
    EXPECT_EQ(lines[19 * 6 + 5], 2.f);
    EXPECT_EQ(lines[38 * 6 + 2], 2.f);
    // Too small or negative counts draw nothing for their figure.
    v->modulo = 1;
    v->modulo_inc = -5;
    v->chords(lines);
    EXPECT_TRUE(lines.empty());
    delete v;
}

TEST_F(Velunar, NegativeSeedDrawsItsPositiveRemainder)
{
    const struct {
        INT32 negative, positive;
    } cases[] = {{-4, 3}, {-1, 6}, {-10, 4}};
    for (const auto& c : cases) {
        c_bdd_velunar* v = make();
        std::vector<FLOAT32> a, b;
        v->seed = c.negative;
        v->chords(a);
        v->seed = c.positive;
        v->chords(b);
        EXPECT_EQ(a, b) << c.negative;
        delete v;
    }
}
