// The array module, instances counted through a stand-in multiple node: its
// table and initial values, the "Elements" ring's turns about y, the torus
// facing test and its seed, and the arrangements that draw nothing.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/bdd_multiple.h"
#include "bdd/point/point_modules.h"
#include "gol/core/gl_dispatch.h"
#include "object/factory.h"
#include "object/param.h"
// After the parameter types: the GL fixture brings the X headers' macros.
#include "draw/draw_gl_fixture.h"

namespace {

// The model-view matrix of every instance drawn.
std::vector<std::vector<FLOAT32>> drawn;
// Only its address matters: the node service hands it out as a non-null node, and the drawing
// service below ignores the pointer it receives.
int node_stand_in = 0;

class ArrayModule : public DrawGl {
protected:
    void SetUp() override
    {
        DrawGl::SetUp();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
        saved = bdd_multiple_service;
        saved_pitch = bdd_array_service;
        drawn.clear();
        // Starting from a default table keeps services set elsewhere out of the count; just the
        // two assigned next differ from the defaults.
        bdd_multiple_service = bdd_multiple_services();
        bdd_multiple_service.node = []() -> void* { return &node_stand_in; };
        // The position and size arguments are ignored: an instance's placement is read back from
        // GL's current matrix, 16 floats in column-major order.
        bdd_multiple_service.draw_instance_sized = [](void*, const FLOAT32*, const FLOAT32*) {
            std::vector<FLOAT32> m(16, 0);
            qgl::glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
            drawn.push_back(m);
        };
        // A fixed pitch keeps the facing test independent of any view.
        bdd_array_service.view_pitch = [] { return 0.0f; };
        a = static_cast<c_bdd_array*>(c_bdd_array::get_factory()->create());
        ASSERT_NE(a, nullptr);
    }
    void TearDown() override
    {
        // The module goes first, while the base and the services it was created under are still in
        // place.
        delete a;
        bdd_multiple_service = saved;
        bdd_array_service = saved_pitch;
        c_bdd::release_base();
        DrawGl::TearDown();
    }
    size_t draw_count()
    {
        // Clearing limits the count to this one drawing, and the identity matrix leaves just the
        // module's own transforms in the records, which stay in drawn for the caller to inspect.
        drawn.clear();
        qgl::glMatrixMode(GL_MODELVIEW);
        qgl::glLoadIdentity();
        a->draw_multiple();
        return drawn.size();
    }
    c_bdd_array* a = nullptr;
    bdd_multiple_services saved;
    bdd_array_services saved_pitch;
};

TEST_F(ArrayModule, NewModuleHasItsTableAndDrawsNothing)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    EXPECT_EQ(a->_params.nb, c_bdd_array::PARAM_NB);
    EXPECT_EQ(a->draw_mode, 1);
    EXPECT_EQ(a->nb_to_draw, 1);
    EXPECT_EQ(a->nb_elt, 1);
    EXPECT_EQ(a->clip_angle, 0);
    // A non-zero span and factor, so that the empty result comes from the clip angle and not from
    // an empty torus.
    a->tra_max[0] = 1;
    a->tra_factor = 1;
    EXPECT_EQ(draw_count(), 0u) << "clip_angle 0 lets no element through";
}

TEST_F(ArrayModule, ElementsTurnAboutY)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    a->draw_mode = 0;
    a->nb_to_draw = 4;
    // The step is 360 / nb_elt whatever nb_to_draw is: with 8 elements, the 4 drawn stand at 0,
    // 45, 90 and 135 degrees.
    const struct {
        INT32 nb_elt;
        FLOAT32 step;  // degrees between copies
    } cases[] = {{4, 90}, {8, 45}};
    for (const auto& c : cases) {
        a->nb_elt = c.nb_elt;
        ASSERT_EQ(draw_count(), 4u);
        for (size_t i = 0; i < 4; i++) {
            const double turn = c.step * static_cast<double>(i) * 3.14159265358979 / 180;
            // Column 0 of a turn about y: (cos, 0, -sin).
            EXPECT_NEAR(drawn[i][0], std::cos(turn), 1e-5) << c.nb_elt << " " << i;
            EXPECT_NEAR(drawn[i][2], -std::sin(turn), 1e-5) << c.nb_elt << " " << i;
            EXPECT_NEAR(drawn[i][5], 1, 1e-5);
        }
    }
    a->nb_elt = 0;
    EXPECT_EQ(draw_count(), 0u) << "nb_elt 0: nothing, no division";
    // Restored so that nb_to_draw alone accounts for the next zero.
    a->nb_elt = 4;
    a->nb_to_draw = 0;
    EXPECT_EQ(draw_count(), 0u);
}

TEST_F(ArrayModule, TorusFacingTestSeedAndEmptyModes)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    a->draw_mode = 1;
    a->tra_factor = 1;
    a->tra_max[0] = 2;
    a->scale_factor = 1;
    for (FLOAT32* s : {&a->scale_max[0], &a->scale_max[1], &a->scale_max[2]})
        *s = 1;
    a->nb_elt = 50;
    a->clip_angle = 181;
    EXPECT_EQ(draw_count(), 50u) << "above 180 every element faces";
    a->clip_angle = 90;
    const size_t some = draw_count();
    EXPECT_GT(some, 0u);
    EXPECT_LT(some, 50u);
    // A copy is needed because the next draw_count clears drawn; the comparison is exact, order
    // included.
    const std::vector<std::vector<FLOAT32>> first = drawn;
    EXPECT_EQ(draw_count(), some);
    EXPECT_EQ(drawn, first) << "one seed, one torus every frame";
    a->nb_elt = 1;
    a->seed = 7;
    a->clip_angle = 1;
    a->tra_max[0] = a->tra_min[0];
    EXPECT_EQ(draw_count(), 0u) << "a zero span draws nothing";
    // The span and the open angle come back, leaving nb_elt as the sole cause of the zero.
    a->tra_max[0] = 2;
    a->clip_angle = 181;
    a->nb_elt = 0;
    EXPECT_EQ(draw_count(), 0u);
    a->nb_elt = 5;
    a->draw_mode = 2;
    EXPECT_EQ(draw_count(), 0u) << "draw_mode 2";
    // A value past the two names is saved as the number.
    char buffer[256] = {};
    char* cursor = buffer;
    // The end passed is one short of the array, which keeps the last zero byte out of reach; the
    // save advances cursor, so buffer to cursor is the text written.
    a->_params.get_param_by_name("draw_mode")->save_fprint(&cursor, buffer + sizeof buffer - 1);
    const std::string line(buffer, cursor);
    EXPECT_NE(line.find("= 2"), std::string::npos) << line;
}

}  // namespace
