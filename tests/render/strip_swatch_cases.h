#pragma once
// The swatches of three quad strips (the colour's, a light's): the two ways
// the strips are sent, by the GL layer's vertex setting, and what reaches GL
// each way; the client vertex array on for a scope, the setting put back.
#include <gtest/gtest.h>

#include "gol/core/gl_counting.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"

struct strip_swatch_case {
    const char* name;
    bool arrays;
    unsigned draw_arrays, begins, vertices;
};
inline constexpr strip_swatch_case strip_swatch_cases[] = {{"vertex arrays", true, 3, 0, 0},
                                                           {"vertex calls", false, 0, 3, 12}};

inline void expect_strip_calls(const gl_counting_scope& count, const strip_swatch_case& c)
{
    EXPECT_EQ(count(qgl::entry::glDrawArrays), c.draw_arrays);
    EXPECT_EQ(count(qgl::entry::glBegin), c.begins);
    EXPECT_EQ(count(qgl::entry::glVertex2fv), c.vertices);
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
