#pragma once
// What the drawing-function tests share: a Mesa context under Xvfb with the
// vertex array on, the shared buffers sized as at start, a drawing context
// whose layer flags, primitive and mapping node the test sets, and the
// switches put back afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "draw/draw_context.h"
#include "draw/shapes.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"

#include "draw/feedback_capture.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

struct draw_test_state {
    bool layer = false;
    bool normals = false;
    bool texture = false;
    bool has_primitive = false;
    UINT32 primitive = GL_POINTS;
    bool has_map = false;
    draw_map map;
};
inline draw_test_state draw_test;

class DrawGl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static Display* keep = XOpenDisplay(nullptr);
        (void)keep;
    }
    gl_test_context ctx;
    bool saved_avoid = GOL::vertex_call_avoid;
    draw_context_services saved_context = draw_context;

    void SetUp() override
    {
        draw_test = draw_test_state();
        draw_context.wants_normals = [] { return draw_test.layer && draw_test.normals; };
        draw_context.has_tex_unit = [] { return draw_test.layer && draw_test.texture; };
        draw_context.primitive = [](UINT32* mode) {
            if (!draw_test.has_primitive)
                return false;
            *mode = draw_test.primitive;
            return true;
        };
        draw_context.map = [](draw_map* out) {
            if (!draw_test.has_map)
                return false;
            *out = draw_test.map;
            return true;
        };
        if (!ctx.ok())
            return;
        GOL::state_cache = GOL::state_cache_rec();
        qgl::glEnableClientState(GL_VERTEX_ARRAY);
        GOL::state_cache.vertex_array = true;
        shape::init();
    }
    void TearDown() override
    {
        GOL::vertex_call_avoid = saved_avoid;
        draw_context = saved_context;
        GOL::state_cache = GOL::state_cache_rec();
    }
    // Draws with the primitive hook on GL_POINTS so that feedback gives the
    // vertices in the order sent, once with each path; both must agree.
    std::vector<fb_vertex> points_both_paths(const std::function<void()>& draw, bool texture = false)
    {
        draw_test.has_primitive = true;
        draw_test.primitive = GL_POINTS;
        GOL::vertex_call_avoid = true;
        auto a = feedback_vertices(feedback_capture(draw, texture));
        GOL::vertex_call_avoid = false;
        auto b = feedback_vertices(feedback_capture(draw, texture));
        EXPECT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size() && i < b.size(); i++) {
            EXPECT_NEAR(a[i].x, b[i].x, 1e-4) << i;
            EXPECT_NEAR(a[i].y, b[i].y, 1e-4) << i;
            EXPECT_NEAR(a[i].z, b[i].z, 1e-3) << i;
            EXPECT_NEAR(a[i].s, b[i].s, 1e-5) << i;
            EXPECT_NEAR(a[i].t, b[i].t, 1e-5) << i;
        }
        return a;
    }
};

#define EXPECT_VERTEX(v, X, Y, Z)          \
    do {                                   \
        EXPECT_NEAR((v).x, (X), 2e-4);     \
        EXPECT_NEAR((v).y, (Y), 2e-4);     \
        EXPECT_NEAR((v).z, (Z), 2e-3);     \
    } while (0)
