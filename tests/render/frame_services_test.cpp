// Frame services: the frame-rate averages, the switches and the retrace
// test, the plain drawing state, the application object's frame parameters.
#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_texture.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/speed.h"
#include "platform/system_context.h"
#include "render/frame_pass.h"
#include "render/frame_services.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// The tests drive the frame-rate averages, two switches, the retrace test and the push and pop of
// the plain drawing state, all of which work on global state such as swap_speed, check_retrace_on,
// GOL::state_cache and GOL::program_cur. The fixture therefore resets the services before and
// after each test and releases the swap meter at the end. Printed results are caught by a
// print_probe, and drawing state is read back from GL itself.
class FrameServices : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        frame_services_reset();
    }
    void TearDown() override
    {
        frame_services_reset();
        swap_meter_release();
        object_model_test::TearDown();
    }
};

TEST_F(FrameServices, AveragesShow85UntilTheFirstUpdateThenEveryHalfSecond)
{
    EXPECT_FLOAT_EQ(get_frame_per_sec_average(), 85);
    EXPECT_FLOAT_EQ(get_frame_per_sec_with_swap_average(), 85);
    swap_meter_create();
    ASSERT_NE(swap_speed, nullptr);
    c_speed* render = render_meter();
    // Emptied first, so that the average comes from the two samples below alone.
    render->reset();
    // Two samples of 10 ms: 100 frames a second.
    render->add_sample(10000);
    render->add_sample(10000);
    // Samples are in microseconds: 1000000 / 20000 gives 50 frames a second.
    swap_speed->add_sample(20000);
    update_frame_rate_average();
    EXPECT_NEAR(get_frame_per_sec_average(), 100, 0.01);
    EXPECT_NEAR(get_frame_per_sec_with_swap_average(), 50, 0.01);
    // Both meters started again.
    EXPECT_EQ(render->count, 0u);
    // The minimum goes back to the largest 32-bit value, so that the next sample can replace it.
    EXPECT_EQ(render->min, 0xFFFFFFFFu);
    EXPECT_EQ(swap_speed->count, 0u);
    // A second call within half a second changes nothing.
    render->add_sample(40000);
    // An average taken now would be 1000000 / 40000 = 25. The old 100 stays, and the sample waits
    // in the meter.
    update_frame_rate_average();
    EXPECT_NEAR(get_frame_per_sec_average(), 100, 0.01);
    EXPECT_EQ(render->count, 1u);

    // The swap figures come from the meter's last sample.
    swap_speed->add_sample(25000);
    swap_speed->last = 25000;
    swap_speed->dirty = true;
    // Stopping the meter works out both globals from last: 1000000 / 25000 = 40 frames a second,
    // and 0.025 s a frame.
    swap_meter_stop();
    EXPECT_NEAR(frame_per_sec_with_swap, 40, 0.01);
    EXPECT_NEAR(frame_time_in_sec_with_swap, 0.025, 1e-6);
}

TEST_F(FrameServices, SwitchesPrintTheirLines)
{
    struct flip_case {
        void (*flip)();
        const char* line_on;
        const char* line_off;
    };
    const flip_case cases[] = {
        {&flip_check_retrace, "# Switch Check Retrace to On.", "# Switch Check Retrace to Off."},
        {&flip_print_stat_frame_rate, "# Switch Print Stat on frame rate to On.",
         "# Switch Print Stat on frame rate to Off."},
    };
    for (const flip_case& c : cases) {
        print_probe probe;
        // The On line is expected first, so each switch has to be off when its turn comes; the
        // second flip leaves it off again.
        c.flip();
        EXPECT_TRUE(probe.has(c.line_on)) << c.line_on;
        c.flip();
        EXPECT_TRUE(probe.has(c.line_off)) << c.line_off;
    }
}

TEST_F(FrameServices, RetraceTestLeavesTheSwitchAsItWas)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (bool before : {false, true}) {
        check_retrace_on = before;
        // Made inside the loop, so that the counts of 1 below hold for each pass and do not add up
        // over both.
        print_probe probe;
        EXPECT_TRUE(test_swap_buffers_retrace());
        EXPECT_EQ(check_retrace_on, before);
        EXPECT_TRUE(probe.has("Starting to test SwapBuffers"));
        EXPECT_TRUE(probe.has("You should get the monitor frequency just here"));
        // The meter's report of its ten swaps: its heading, then the
        // slowest, the average and the fastest.
        EXPECT_EQ(probe.count("Frame Rate"), 1);
        for (const char* line : {"Slower  : MilSec ", "Average : MilSec ", "Faster  : MilSec "})
            EXPECT_EQ(probe.count(line), 1) << line;
    }
    // Set by hand, so that its value after this test does not depend on what the swaps did to it.
    swap_this_frame = false;
}

TEST_F(FrameServices, PlainStateIsSetAndPutBack)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::state_cache = GOL::state_cache_rec{};
    GOL::texture_unit_cur = &GOL::texture_unit_states[0];
    const bool depth_allow_saved = GOL::depth_allow;
    GOL::depth_allow = true;
    // GL and its cache are changed side by side, here and for the depth test: a cache that
    // disagreed with GL could make a later state change look unnecessary.
    qgl::glEnable(GL_BLEND);
    GOL::state_cache.blend = true;
    GOL::set_blend_func(GL_ONE, GL_ONE);
    qgl::glDisable(GL_DEPTH_TEST);
    GOL::state_cache.depth_test = false;

    GOL::program_state program;
    GOL::program_cur = &program;  // no GL program: nothing is bound back
    GOL::program_state* slot = nullptr;
    const INT32 level = GOL::c_attrib_stack::get_level_index();
    // The push hands the current program to the slot and leaves none current; the pop below needs
    // the same slot to put it back.
    GOL::push_plain_state(&slot);
    EXPECT_EQ(slot, &program);
    EXPECT_EQ(GOL::program_cur, nullptr);
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), level + 1);
    EXPECT_FALSE(qgl::glIsEnabled(GL_BLEND));
    EXPECT_TRUE(qgl::glIsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    qgl::glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    qgl::glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);

    GOL::pop_plain_state(&slot);
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), level);
    EXPECT_EQ(GOL::program_cur, &program);
    EXPECT_TRUE(qgl::glIsEnabled(GL_BLEND));
    EXPECT_FALSE(qgl::glIsEnabled(GL_DEPTH_TEST));
    qgl::glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_ONE);
    qgl::glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);

    // Popping an empty stack says so.
    while (GOL::c_attrib_stack::get_level_index() >= 0)
        GOL::c_attrib_stack::pop();
    print_probe probe;
    slot = nullptr;
    GOL::pop_plain_state(&slot);
    EXPECT_TRUE(probe.has("GOL already empty, skipping this one"));
    // The slot is put back even when there was nothing to pop: program_cur goes from the local
    // program to the null in the slot.
    EXPECT_EQ(GOL::program_cur, nullptr);
    GOL::depth_allow = depth_allow_saved;
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}


}  // namespace
