// The uniforms that come from the layers above the GL layer, as the program
// plugs them: the lights word from the lights' types, the mouse values from
// the current mouse and render area.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "app/input/event.h"
#include "app/main_start.h"
#include "app/input/mouse.h"
#include "gol/shader/uniforms_fixture.h"
#include "render/frame_pass.h"
#include "render/lights_state.h"

namespace {

// The uniform fixture with the lights' types, the render area and the mouse
// put back too. The cases start with no render geometry drawn yet (a frame
// of an earlier case leaves its own), so that the mouse is read against
// the render area.
class UniformsTest : public uniforms_gl_test {
protected:
    void SetUp() override
    {
        uniforms_gl_test::SetUp();
        // The copy takes its length from the saved array, so that array must keep the element type
        // and count of lights_current_type.
        std::memcpy(saved_types, lights_current_type, sizeof saved_types);
        saved_area = render_area;
        saved_mouse = mouse_state;
        saved_geometry = render_geometry;
        render_geometry = render_area_geometry{};
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT, so the globals changed by a case are put back
        // however it ends.
        uniforms_gl_test::TearDown();
        std::memcpy(lights_current_type, saved_types, sizeof saved_types);
        render_area = saved_area;
        mouse_state = saved_mouse;
        render_geometry = saved_geometry;
    }
    INT32 saved_types[LIGHTS_GROUP_NB] = {};
    // Only the pointer is kept, not the area: a case may point render_area at a local of its own,
    // which is gone by the time TearDown puts the old pointer back.
    render_area_rec* saved_area = nullptr;
    mouse_record saved_mouse;
    render_area_geometry saved_geometry;
};

// The word holds four bits per light, light k at bit 4 * k, with 1 for a sun, 2 for a bulb and 3
// for a spot. Sun 0 and spot 2 give 0x1 + 0x300 = 0x301; bulb 7 fills the top digit, 0x20000000.
// With lighting switched off the word is 0 whatever lights are lit.
TEST_F(UniformsTest, LightsWordFromLitLightsAndTheirTypes)
{
    main_services_plug();
    struct lights {
        bool lighting;
        std::vector<std::pair<int, INT32>> lit;  // light, type
        UINT32 word;
    };
    const lights cases[] = {
        {true, {{0, LIGHT_TYPE_SUN}, {2, LIGHT_TYPE_SPOT}}, 0x301},
        {false, {{0, LIGHT_TYPE_SUN}, {2, LIGHT_TYPE_SPOT}}, 0},
        {true, {}, 0},
        {true, {{7, LIGHT_TYPE_BULB}}, 0x20000000},
        {true, {{1, LIGHT_TYPE_BULB}, {3, LIGHT_TYPE_SUN}, {5, LIGHT_TYPE_SPOT}}, 0x301020},
    };
    for (const lights& c : cases) {
        GOL::state_cache.lighting = c.lighting;
        for (UINT8& on : GOL::state_cache.lights)
            on = 0;
        // A spot has the non-zero digit 3, so a light counted while off would change the word.
        for (INT32 k = 0; k < LIGHTS_GROUP_NB; ++k)
            lights_type_set(k, LIGHT_TYPE_SPOT);  // lights that are off don't count
        for (const auto& l : c.lit) {
            GOL::state_cache.lights[l.first] = 1;
            lights_type_set(l.first, l.second);
        }
        EXPECT_EQ(c_uniforms_render_glsl::lights_word(), c.word);
    }
}

TEST_F(UniformsTest, WholeRenderUploadReadsBack)
{
    main_services_plug();
    GL_FIXTURE_CONTEXT();
    // The GLSL linker may drop uniforms that a shader doesn't use, so the program has to use each
    // one read back below.
    c_program_render_glsl* program = render_program(VERTEX_ALL, FRAGMENT_ALL);
    c_uniforms_render_glsl* u = program->get_uniforms();
    GOL::state_cache.lighting = true;
    for (UINT8& on : GOL::state_cache.lights)
        on = 0;
    // Same lights as the first case of the word's test, hence 0x301 below.
    GOL::state_cache.lights[0] = 1;
    GOL::state_cache.lights[2] = 1;
    lights_type_set(0, LIGHT_TYPE_SUN);
    lights_type_set(2, LIGHT_TYPE_SPOT);
    GOL::texture_unit_nb_used = 0;

    // The values set here all differ, so two uniforms swapped in the upload would show.
    shading_uniform_values values;
    values.vu_float[7] = 2.5f;
    values.vu_vec4[11][3] = 4.0f;
    values.fu_src = 0.25f;
    values.fu_out = 0.75f;
    values.fu_float[23] = 9.0f;
    values.fu_int[0] = 3;
    values.fu_vec4[7][0] = 1.5f;
    values.fu_mouse_x = 0.1f;
    values.fu_mouse_y = 0.2f;
    values.fu_mouse_z = 1.0f;
    values.fu_time = 12.5f;
    count_on();
    u->upload_render(values, false, false);
    qgl::set_counting(false);

    const UINT32 p = program->program;
    GLint lights = 0;
    // The lights word isn't among the values handed over: the upload builds it from the state
    // cache and the lights' types.
    qgl::glGetUniformiv(p, u->loc_lights, &lights);
    EXPECT_EQ(lights, 0x301);
    EXPECT_EQ(floats(p, "qvk_vu_float[7]", 1)[0], 2.5f);
    EXPECT_EQ(floats(p, "qvk_vu_vec4[11]", 4)[3], 4.0f);
    EXPECT_EQ(floats(p, "qvk_fu_src", 1)[0], 0.25f);
    EXPECT_EQ(floats(p, "qvk_fu_out", 1)[0], 0.75f);
    EXPECT_EQ(floats(p, "qvk_fu_float[23]", 1)[0], 9.0f);
    // GL takes an array's name without an index as its first element, which matches fu_int[0].
    EXPECT_EQ(ints(p, "qvk_fu_int", 1)[0], 3);
    EXPECT_EQ(floats(p, "qvk_fu_vec4[7]", 4)[0], 1.5f);
    EXPECT_EQ(floats(p, "iMouse", 3), (std::vector<GLfloat>{0.1f, 0.2f, 1.0f}));
    EXPECT_EQ(floats(p, "iGlobalTime", 1)[0], 12.5f);
}

// x is divided by the area's width; y is divided by its height and flipped, so that it grows
// upwards. At 50, 25 in a 200 x 100 area that is 50 / 200 = 0.25 and 1 - 25 / 100 = 0.75.
TEST_F(UniformsTest, MouseValuesFromTheCurrentMouseAndRenderArea)
{
    main_services_plug();
    render_area_rec area;
    area.width = 200;
    area.height = 100;
    render_area = &area;
    struct mouse {
        INT32 x, y;
        bool down;
        FLOAT32 mx, my, mz;
    };
    const mouse cases[] = {
        {50, 25, true, 0.25f, 0.75f, 1.0f},
        {200, 100, false, 1.0f, 0.0f, 0.0f},
        {0, 0, false, 0.0f, 1.0f, 0.0f},
    };
    for (const mouse& m : cases) {
        mouse_state.x = m.x;
        mouse_state.y = m.y;
        for (UINT8& d : mouse_state.down)
            d = 0;
        // The button at index 2 is the one that gives z.
        mouse_state.down[2] = m.down ? 1 : 0;
        shading_uniform_values values;
        // A marker: the mouse step must leave the other values as they are.
        values.fu_time = 3.0f;
        c_uniforms_render_glsl::mouse_from_current(values);
        EXPECT_FLOAT_EQ(values.fu_mouse_x, m.mx);
        EXPECT_FLOAT_EQ(values.fu_mouse_y, m.my);
        EXPECT_FLOAT_EQ(values.fu_mouse_z, m.mz);
        EXPECT_FLOAT_EQ(values.fu_time, 3.0f);
    }
    // No size: 0.
    area.width = 0;
    // The mouse is still at 0, 0 from the last case, where y came out as 1; a plain 0 / 0 would
    // give NaN, which fails the comparisons too.
    area.height = 0;
    shading_uniform_values values;
    c_uniforms_render_glsl::mouse_from_current(values);
    EXPECT_EQ(values.fu_mouse_x, 0.0f);
    EXPECT_EQ(values.fu_mouse_y, 0.0f);
}

}  // namespace
