// The sine table: its entries, the index of an angle in turns (wrapping,
// negative angles, the tiny negative angle) and the two lookups.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/sin_table.h"

namespace {

TEST(SinTable, EntriesAreTheRoundedDoubleSine)
{
    // Every entry (the table is filled in parts on several threads).
    INT32 wrong = 0, first_wrong = -1;
    for (INT32 i = 0; i < SIN_TABLE_SIZE; i++)
        if (sin_table[i] != static_cast<FLOAT32>(std::sin(i * 2.3968449810713143e-05)) && wrong++ == 0)
            first_wrong = i;
    EXPECT_EQ(wrong, 0) << "first at " << first_wrong;
    EXPECT_EQ(sin_table[SIN_TABLE_QUARTER], 1.0f);
    EXPECT_EQ(sin_table[3 * SIN_TABLE_QUARTER], -1.0f);
    // Filling again gives the same values.
    const FLOAT32 before = sin_table[12345];
    fast_tables_init();
    EXPECT_EQ(sin_table[12345], before);
}

struct turn_case {
    double t;
    INT32 index;
};
const turn_case turn_cases[] = {
    {0.0, 0},         {1.0, 0},          {-3.0, 0},        {0.25, 65536},   {1.25, 65536},
    {-0.75, 65536},   {-0.25, 196608},   {0.5, 131072},    {-1e-20, 0},     {0.999999999999, 262143},
    {2.5, 131072},    {-2.5, 131072},
    // Not a number and the infinities read entry 0, inside the table.
    {std::nan(""), 0}, {INFINITY, 0},   {-INFINITY, 0},
};

TEST(SinTable, TurnIndex)
{
    for (const turn_case& c : turn_cases)
        EXPECT_EQ(turn_index(c.t), c.index) << "t = " << c.t;
    // A float angle reads the same entry as its double.
    EXPECT_EQ(turn_index(0.1f), turn_index(static_cast<double>(0.1f)));
}

TEST(SinTable, SineAndCosine)
{
    EXPECT_EQ(sin_turn(0), 0.0f);
    EXPECT_EQ(cos_turn(0), 1.0f);
    EXPECT_EQ(sin_turn(-0.25), -1.0f);
    EXPECT_EQ(cos_turn(-0.25), 0.0f);  // entry 0, exactly
    EXPECT_EQ(sin_turn(0.25), 1.0f);
    EXPECT_EQ(cos_turn(0.25), sin_table[131072]);
    for (double t : {0.25, 1.25, -0.75})
        EXPECT_EQ(sin_turn(t), sin_turn(0.25)) << t;
    EXPECT_EQ(sin_turn(-1e-20), 0.0f);
    EXPECT_EQ(cos_turn(-1e-20), 1.0f);
    EXPECT_EQ(cos_index(turn_index(0.3)), cos_turn(0.3));
}

}  // namespace
