// The matrix operations that keep the shadow matrix in step with GL: a turn
// of exactly 0 degrees sends nothing, any other turn one glRotatef with the
// shadow following GL's own matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "gol/core/gl_counting.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"

namespace {

using qgl::entry;

struct turn_case {
    FLOAT32 degrees;
    FLOAT32 x, y, z;          // the axis
    std::uint64_t calls;      // glRotatef calls sent
};

const turn_case turn_cases[] = {
    {0, 0, 0, 1, 0},
    {0, 1, 1, 0, 0},
    {-0.0f, 0, 1, 0, 0},
    {90, 0, 0, 1, 1},
    {1e-6f, 1, 0, 0, 1},
    {-30, 0, 1, 0, 1},
};

TEST(GolMatrixOps, ATurnOfZeroDegreesIsSkipped)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::set_matrix_mode_modelview();
    for (const turn_case& c : turn_cases) {
        GOL::load_identity();
        {
            gl_counting_scope counting;
            GOL::rotatef(c.degrees, c.x, c.y, c.z);
            EXPECT_EQ(counting(entry::glRotatef), c.calls) << "degrees " << c.degrees;
        }
        FLOAT32 gl[16];
        qgl::glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        for (int k = 0; k < 16; k++)
            EXPECT_NEAR(GOL::matrix_modelview[k], gl[k], 1e-5) << "degrees " << c.degrees << " element " << k;
    }
    GOL::load_identity();
}

}  // namespace
