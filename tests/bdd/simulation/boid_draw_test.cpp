// The boid module's coloured line list: a colour is sent only when it
// differs from the last one sent; every vertex is sent, between one begin
// and one end. Counted through the GL layer's call counters.
#include <gtest/gtest.h>

#include "bdd/simulation/boid_draw.h"
#include "gol/core/gl_dispatch.h"

TEST(BoidDraw, ColourSentOnlyWhenItChanges)
{
    const FLOAT32 points[4 * 3] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const FLOAT32 same = 0.123f, other = 0.456f;
    const FLOAT32 colors[4 * 4] = {same, same, same, 1, same, same, same, 1, other, other, other, 1,
                                   other, other, other, 1};
    qgl::reset_counts();
    qgl::set_counting(true);
    boid_draw_colored_lines(points, colors, 4);
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(qgl::entry::glBegin), 1u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glEnd), 1u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glVertex3fv), 4u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glColor4fv), 2u) << "one colour per change";

    // The last colour again: nothing sent at all.
    qgl::reset_counts();
    qgl::set_counting(true);
    boid_draw_colored_lines(points + 6, colors + 8, 2);
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(qgl::entry::glColor4fv), 0u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glVertex3fv), 2u);
}
