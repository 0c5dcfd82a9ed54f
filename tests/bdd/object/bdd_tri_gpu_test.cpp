// The 3D object's buffer-object binding under a Mesa context: the vertex
// array switched through the GL layer's cached client-state flag, and the
// morph targets bound as generic attributes only for the current shading
// node's program when that node reads generic attributes.
#include <gtest/gtest.h>

#include "bdd/bdd.h"
#include "bdd/object/bdd_tri.h"
#include "gol/core/gl_counting.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_shader.h"
#include "gol/shader/glsl.h"
#include "gol/shader/shading.h"
#include "object/object_model_fixture.h"
// Last: the X headers define short names.
#include "draw/draw_gl_fixture.h"

namespace {

class BddTriGpu : public DrawGl {
protected:
    UINT32 saved_bound = GOL::program_bound;
    void SetUp() override
    {
        object_model_start();
        DrawGl::SetUp();
    }
    void TearDown() override
    {
        qgl::set_counting(false);
        shading_current = nullptr;
        GOL::program_bound = saved_bound;
        c_bdd::release_base();
        object_model_stop();
        DrawGl::TearDown();
    }
    // Drains the GL error flags.
    static void clear_errors()
    {
        for (int i = 0; i < 16 && qgl::glGetError() != GL_NO_ERROR; ++i) {
        }
    }
};

}  // namespace

// Step 1's vertex array goes through the cached flag: not sent again while
// the flag holds, sent (and the flag set) when it is off.
TEST_F(BddTriGpu, VertexArrayEnableGoesThroughTheCachedFlag)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_tri tri;
    qgl::glGenBuffers(1, &tri.vbo_pos);
    const struct {
        bool cached_on;
        UINT64 enables;
    } cases[] = {{true, 0}, {false, 1}, {true, 0}};
    for (const auto& c : cases) {
        GOL::client_state(GL_VERTEX_ARRAY, c.cached_on);
        qgl::reset_counts();
        qgl::set_counting(true);
        tri.bind_vbo_arrays();
        qgl::set_counting(false);
        EXPECT_EQ(qgl::call_count(qgl::entry::glEnableClientState), c.enables) << c.cached_on;
        EXPECT_TRUE(GOL::state_cache.vertex_array);
        EXPECT_TRUE(qgl::glIsEnabled(GL_VERTEX_ARRAY)) << c.cached_on;
    }
    qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GOL::client_state(GL_VERTEX_ARRAY, false);
    qgl::glDeleteBuffers(1, &tri.vbo_pos);
    tri.vbo_pos = 0;
}

// Morph target a's positions are asked of the bound program only when it is
// the current shading node's valid program and that node reads generic
// attributes.
TEST_F(BddTriGpu, MorphAttributesOnlyForAShadingNodeThatUsesThem)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_tri tri;
    qgl::glGenBuffers(1, &tri.vbo_pos);
    qgl::glGenBuffers(1, &tri.vbo_morph[0]);
    ASSERT_TRUE(tri._read_sets[1].alloc_points(3));
    c_shading node;
    node.render_program = new c_program_render_glsl();
    const UINT32 program = node.render_program->get_program_always();
    ASSERT_NE(program, 0u);
    const struct {
        bool current, valid, generic, bound;
        UINT64 asked;
    } cases[] = {
        {true, true, true, true, 1},   {true, true, false, true, 0}, {false, true, true, true, 0},
        {true, false, true, true, 0},  {true, true, true, false, 0},
    };
    for (const auto& c : cases) {
        shading_current = c.current ? &node : nullptr;
        node.valid = c.valid;
        node.uses_generic_attributes = c.generic;
        // Another program bound than the node's.
        GOL::program_bound = c.bound ? program : program + 1000;
        qgl::reset_counts();
        qgl::set_counting(true);
        tri.bind_vbo_arrays();
        qgl::set_counting(false);
        clear_errors();
        EXPECT_EQ(qgl::call_count(qgl::entry::glGetAttribLocation), c.asked)
            << c.current << c.valid << c.generic << c.bound;
        EXPECT_EQ(tri.program_last, GOL::program_bound);
    }
    shading_current = nullptr;
    GOL::program_bound = 0;
    qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GOL::client_state(GL_VERTEX_ARRAY, false);
    qgl::glDeleteBuffers(1, &tri.vbo_pos);
    tri.vbo_pos = 0;
}
