// The bias and gain comparison curves read back through GL feedback: six
// strips of 101 points from x = 4 down to -4, each in its colour.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gol/core/gol_stack.h"
#include "math/math_utils.h"

// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

struct strip_point {
    float x, y, r, g, b;
};

// The line segments drawn, as (start, end) pairs of points with colour.
std::vector<std::pair<strip_point, strip_point>> capture(void (*draw)())
{
    qgl::glViewport(0, 0, 64, 64);
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    qgl::glOrtho(-8, 8, -8, 8, -1, 1);
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    std::vector<float> buf(1 << 16);
    qgl::glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D_COLOR, buf.data());
    qgl::glRenderMode(GL_FEEDBACK);
    draw();
    const int n = qgl::glRenderMode(GL_RENDER);
    std::vector<std::pair<strip_point, strip_point>> out;
    auto point = [&](int& i) {
        strip_point p{(buf[i] / 32 - 1) * 8, (buf[i + 1] / 32 - 1) * 8, buf[i + 3], buf[i + 4], buf[i + 5]};
        i += 7;
        return p;
    };
    for (int i = 0; i < n;) {
        const int token = static_cast<int>(buf[i++]);
        if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN)
            break;
        const strip_point a = point(i);
        out.push_back({a, point(i)});
    }
    return out;
}

TEST(BiasGainCurves, SixStripsInTheirColours)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::color_shadow[0] = GOL::color_shadow[1] = GOL::color_shadow[2] = GOL::color_shadow[3] = -1;
    const auto segments = capture(draw_bias_gain_curves);
    ASSERT_EQ(segments.size(), 600u);  // 101 points a strip
    const float colours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};
    for (int s = 0; s < 6; s++) {
        const auto& first = segments[static_cast<size_t>(s * 100)];
        const auto& last = segments[static_cast<size_t>(s * 100 + 99)];
        EXPECT_NEAR(first.first.x, 4, 0.01) << s;
        EXPECT_NEAR(last.second.x, -4, 0.05) << s;
        // Every curve runs from g(1) = 1 (y = 4) down to g(0+) (y near -4).
        EXPECT_NEAR(first.first.y, 4, 0.01) << s;
        EXPECT_LT(last.second.y, -3.5) << s;
        EXPECT_NEAR(first.first.r, colours[s][0], 0.01) << s;
        EXPECT_NEAR(first.first.g, colours[s][1], 0.01) << s;
        EXPECT_NEAR(first.first.b, colours[s][2], 0.01) << s;
    }
    // Schlick's bias with k = 3 at t = 0.5: 0.5 / 2.5 = 0.2, so y = 8 x 0.2 - 4.
    EXPECT_NEAR(segments[100 + 50].first.y, -2.4, 0.02);
}

}  // namespace
