// The print master: two triggers in one frame give one print with the
// dialog mode and are both cleared; the scales multiply; the success line
// only when the printer took the page; a bank index out of range prints the
// bank's line and nothing; no trigger, no print; the render area is read
// from the buffer the frame was drawn in.
#include <gtest/gtest.h>

#include <vector>

#include "base/print_probe.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"
#include "render/frame_pass.h"
#include "render/snapshot.h"
#include "ui/print_master.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

struct print_call {
    c_img_2d* image;
    INT32 mode;
    FLOAT32 sx, sy, jx, jy;
};
std::vector<print_call> calls;
INT32 printer_answer = 0;

INT32 printer_stand_in_call(c_img_2d* image, INT32 mode, FLOAT32 sx, FLOAT32 sy, FLOAT32 jx, FLOAT32 jy)
{
    calls.push_back({image, mode, sx, sy, jx, jy});
    return printer_answer;
}

// The printer is the test's, for the bank image and the snapshot print
// alike; the snapshot print places its page as the program's start plugs.
class PrintMaster : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        calls.clear();
        printer_answer = 0;
        saved_print = c_print_master::print_image;
        saved_snapshot_printer = snapshot_printer;
        saved_place = snapshot_print_place_get;
        c_print_master::print_image = printer_stand_in_call;
        snapshot_printer = printer_stand_in_call;
        print_master_plug();
    }
    void TearDown() override
    {
        c_print_master::print_image = saved_print;
        snapshot_printer = saved_snapshot_printer;
        snapshot_print_place_get = saved_place;
        c_print_master::instance = nullptr;
        snapshot_image_release();
        object_model_test::TearDown();
    }
    INT32 (*saved_print)(c_img_2d*, INT32, FLOAT32, FLOAT32, FLOAT32, FLOAT32) = nullptr;
    INT32 (*saved_snapshot_printer)(c_img_2d*, INT32, FLOAT32, FLOAT32, FLOAT32, FLOAT32) = nullptr;
    bool (*saved_place)(snapshot_print_place*) = nullptr;
};

// The render area of a test's own: 4 x 4 pixels at the corner.
struct render_area_scope {
    render_area_scope()
    {
        render_geometry.x = render_geometry.y = 0;
        render_geometry.w = render_geometry.h = 4;
    }
    ~render_area_scope() { render_geometry = saved; }
    const render_area_geometry saved = render_geometry;
};

}  // namespace

TEST_F(PrintMaster, TriggersScalesAndTheSuccessLine)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const render_area_scope area;
    c_print_master m;
    c_print_master::instance = &m;
    EXPECT_EQ(m._params.nb, c_print_master::PARAM_NB);
    m.update();
    EXPECT_TRUE(calls.empty()) << "no trigger, no print";

    m.print_trig = true;
    m.dialog_then_print_trig = true;
    m.scale_factor = 2;
    m.scale_x = 0.5f;
    m.scale_y = 3;
    m.justify_x = -1;
    {
        print_probe probe;
        m.update();
        EXPECT_TRUE(probe.has("Image Sent to Printer"));
    }
    // The render area read back through the snapshot, placed as the
    // master says.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mode, 1);
    ASSERT_NE(calls[0].image, nullptr);
    EXPECT_EQ(calls[0].image->width, 4);
    EXPECT_EQ(calls[0].image->height, 4);
    EXPECT_FLOAT_EQ(calls[0].sx, 1.0f);
    EXPECT_FLOAT_EQ(calls[0].sy, 6.0f);
    EXPECT_FLOAT_EQ(calls[0].jx, -1.0f);
    EXPECT_FALSE(m.print_trig);
    EXPECT_FALSE(m.dialog_then_print_trig);

    printer_answer = -1;
    m.setup_then_print_trig = true;
    {
        print_probe probe;
        m.update();
        EXPECT_FALSE(probe.has("Image Sent to Printer")) << "the printer refused the page";
    }
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].mode, 2);
}

TEST_F(PrintMaster, BankImageWithoutABankPrintsNothing)
{
    c_print_master m;
    m.from_texture = true;
    m.from_texture_bind = 5;
    m.print_trig = true;
    m.update();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(m.print_trig);
}

// The render area is read from the buffer the frame was drawn in: the front
// buffer when the frame does not swap, the back buffer when it does.
TEST_F(PrintMaster, TheRenderAreaIsReadFromTheFramesBuffer)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const render_area_scope area;
    const UINT32 saved_draw_buffer = draw_buffer;
    const UINT32 buffers[] = {GL_FRONT_LEFT, GL_BACK_LEFT};
    for (const UINT32 buffer : buffers) {
        calls.clear();
        // The read buffer left elsewhere by earlier work.
        qgl::glReadBuffer(buffer == GL_FRONT_LEFT ? GL_BACK : GL_FRONT);
        draw_buffer = buffer;
        c_print_master m;
        m.print_trig = true;
        m.update();
        ASSERT_EQ(calls.size(), 1u) << "buffer 0x" << std::hex << buffer;
        GLint read = 0;
        qgl::glGetIntegerv(GL_READ_BUFFER, &read);
        EXPECT_EQ(static_cast<UINT32>(read), buffer) << "buffer 0x" << std::hex << buffer;
    }
    draw_buffer = saved_draw_buffer;
}
