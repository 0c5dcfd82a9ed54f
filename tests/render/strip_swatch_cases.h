#pragma once
// The swatches of quad strips (the colour's, a light's, a material's): the
// two ways the strips are sent, by the GL layer's vertex setting, and what
// reaches GL each way; the client vertex array on for a scope, the setting
// put back; the flat view a swatch is read back in.
#include <gtest/gtest.h>

#include "gol/core/gl_counting.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"

// The calls of one strip each way.
struct strip_swatch_case {
    const char* name;
    bool arrays;
    unsigned draw_arrays, begins, vertices;
};
inline constexpr strip_swatch_case strip_swatch_cases[] = {{"vertex arrays", true, 1, 0, 0},
                                                           {"vertex calls", false, 0, 1, 4}};

inline void expect_strip_calls(const gl_counting_scope& count, const strip_swatch_case& c, unsigned strips = 3)
{
    EXPECT_EQ(count(qgl::entry::glDrawArrays), c.draw_arrays * strips);
    EXPECT_EQ(count(qgl::entry::glBegin), c.begins * strips);
    EXPECT_EQ(count(qgl::entry::glVertex2fv), c.vertices * strips);
}

// A window of width x height pixels showing x from 0 to units and y from 0
// to 1, flat: no depth test, lighting, culling or blending.
inline void swatch_view(int width, int height, double units)
{
    qgl::glViewport(0, 0, width, height);
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    qgl::glOrtho(0, units, 0, 1, -1, 1);
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    qgl::glDisable(GL_DEPTH_TEST);
    qgl::glDisable(GL_LIGHTING);
    qgl::glDisable(GL_CULL_FACE);
    qgl::glDisable(GL_BLEND);
}

// Pixel (x, y) of the window as 0xRRGGBB.
inline unsigned swatch_pixel(int x, int y)
{
    unsigned char rgba[4] = {};
    qgl::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return (unsigned(rgba[0]) << 16) | (unsigned(rgba[1]) << 8) | rgba[2];
}

class vertex_array_scope {
public:
    vertex_array_scope() : saved_avoid_(GOL::vertex_call_avoid)
    {
        qgl::glEnableClientState(GL_VERTEX_ARRAY);
        GOL::state_cache.vertex_array = true;
    }
    ~vertex_array_scope()
    {
        GOL::vertex_call_avoid = saved_avoid_;
        qgl::glDisableClientState(GL_VERTEX_ARRAY);
        GOL::state_cache.vertex_array = false;
    }
    vertex_array_scope(const vertex_array_scope&) = delete;
    vertex_array_scope& operator=(const vertex_array_scope&) = delete;

private:
    bool saved_avoid_;
};
