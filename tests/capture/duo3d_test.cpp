// The DUO3D kind on a stand-in DUOLib built from the binding's entry table:
// the binning asked per size, the enumeration with and without a camera and
// without the library, the open and its read-outs, a frame of the library's
// thread reaching both streams and the motion-sensor read-outs, and the
// settings sent once per change; the settings object's fresh rows; a
// stream that can't be allocated (this executable's operator new refusing
// it) failing its open with its line.
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "capture/capture_duo3d.h"
#include "capture/duo3d_lib.h"
#include "capture/duo3d_ui.h"
#include "common/refused_new.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// The library object keeps only the pointer from c_str(), so the string has static lifetime.
const std::string stub = std::string(QVK_BINARY_DIR) + "/fake_duo3d/libDUO.so";

class Duo3d : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_name = dll_duo3d.name;
        dll_duo3d.name = stub.c_str();
        ui = new c_capture_duo3d_ui();
    }
    void TearDown() override
    {
        // Lifted first, so that nothing the rest of the teardown allocates is refused.
        qvk_test::refused_block_size = 0;
        delete ui;
        // saved_dense is set only by bind_dense(), so it also tells whether Dense3D was put in
        // place and has to be unloaded.
        if (saved_dense != nullptr) {
            dll_dense3d.unload();
            dll_dense3d.name = saved_dense;
        }
        // The flag must be read before g_duo3d is reset below. The reset makes the next case's
        // first enumeration print the version line again.
        if (g_duo3d.loaded)
            dll_duo3d.unload();
        dll_duo3d.name = saved_name;
        g_duo3d = {};
        object_model_test::TearDown();
    }
    // Binds the stand-in through the kind's enumeration.
    void bind(bool camera)
    {
        ASSERT_TRUE(dll_duo3d.load());
        g_duo3d.loaded = true;
        set_camera = reinterpret_cast<void (*)(bool)>(dll_duo3d.get_proc("fake_duo_camera"));
        log = reinterpret_cast<const char* (*)()>(dll_duo3d.get_proc("fake_duo_log"));
        emit = reinterpret_cast<void (*)(bool)>(dll_duo3d.get_proc("fake_duo_emit"));
        ASSERT_TRUE(set_camera && log && emit);
        set_camera(camera);
    }
    // Binds the stand-in of Dense3D too, as the enumeration does.
    void bind_dense()
    {
        bind(true);
        saved_dense = dll_dense3d.name;
        // The name has to be replaced before do_enum(), which loads Dense3D by it.
        dll_dense3d.name = dense_stub.c_str();
        print_probe probe;
        c_capture_duo3d::do_enum();
        EXPECT_TRUE(g_duo3d.dense3d_loaded);
        EXPECT_TRUE(probe.has("Dense3d Version : 0.9 fake"));
    }
    std::string logged() const { return log(); }

    // dll_dense3d.name points into this string until TearDown puts the saved name back, so it is a
    // member and not a local of bind_dense().
    const std::string dense_stub = std::string(QVK_BINARY_DIR) + "/fake_duo3d/libDense3D.so";
    C_PCHAR saved_dense = nullptr;
    C_PCHAR saved_name = nullptr;
    c_capture_duo3d_ui* ui = nullptr;
    void (*set_camera)(bool) = nullptr;
    const char* (*log)() = nullptr;
    void (*emit)(bool) = nullptr;
};

}  // namespace

TEST(Duo3dBinning, PerSize)
{
    struct binning_case {
        INT32 width, height, want;
    };
    // The results add up from the two sides: width 376 gives 1 and 377 nothing, height 240 gives 4
    // and 241 nothing, height 120 gives 8 in place of 4. So 320x240 is 1 + 4 = 5 and 320x120 is 1
    // + 8 = 9.
    const binning_case cases[] = {{320, 240, 5}, {640, 480, 0}, {320, 120, 9}, {376, 241, 1}, {377, 240, 4}};
    for (const binning_case& c : cases)
        EXPECT_EQ(duo3d_binning(c.width, c.height), c.want) << c.width << "x" << c.height;
}

TEST_F(Duo3d, WithoutTheLibraryTheCameraDoesNotOpen)
{
    dll_duo3d.name = QVK_BINARY_DIR "/no_such_folder/libDUO.so";
    {
        print_probe probe;
        EXPECT_EQ(c_capture_duo3d::do_enum(), 0);
        EXPECT_TRUE(probe.has("Trying to load library"));
        EXPECT_TRUE(probe.has("LoadLibrary error"));
        EXPECT_FALSE(probe.has("DUOLib Version"));
        EXPECT_FALSE(probe.has("no Duo3d camera"));
    }
    c_capture_duo3d cap;
    cap.ui = ui;
    print_probe probe;
    EXPECT_EQ(cap.open_specific(0, 30, nullptr), -1);
    // The failed open is silent; the missing library was already reported by the enumeration.
    EXPECT_TRUE(probe.quiet());
    EXPECT_EQ(cap.get_flux_nb(), 2);
    // Asked of a new object, because the fixture has changed the name in the global one.
    EXPECT_STREQ(c_dll_duo3d().name, "libDUO.so");
}

TEST_F(Duo3d, EnumerationVersionOnceAndNoCamera)
{
    bind(true);
    {
        print_probe probe;
        EXPECT_EQ(c_capture_duo3d::do_enum(), 1);
        EXPECT_TRUE(probe.has("DUOLib Version : 1.2.3 fake"));
    }
    set_camera(false);
    print_probe probe;
    EXPECT_EQ(c_capture_duo3d::do_enum(), 0);
    EXPECT_FALSE(probe.has("DUOLib Version")) << "the first pass only";
    EXPECT_TRUE(probe.has("c_capture_duo3d, no Duo3d camera"));
    // A capture made after the second pass reports that pass's count, not the 1 found before.
    c_capture_duo3d cap;
    EXPECT_EQ(cap.get_device_nb(), 0);
}

TEST_F(Duo3d, FramesReachBothStreamsAndTheReadOuts)
{
    bind(true);
    // Set before the open, which takes the asked size from the settings object and derives the
    // binning from it.
    ui->size_x = 320;
    ui->size_y = 240;
    c_capture_duo3d cap;
    cap.ui = ui;
    ASSERT_EQ(cap.open_specific(0, 30, nullptr), 0);
    EXPECT_NE(logged().find("resolutions 1 320x240 binning 5 at 30"), std::string::npos) << logged();
    EXPECT_EQ(cap.frame_width, 320);
    EXPECT_STREQ(ui->camera_serial.c_str(), "SN42");
    EXPECT_STREQ(ui->camera_name.c_str(), "DUO MLX");
    ASSERT_NE(cap.get_flux(1), nullptr);
    EXPECT_EQ(cap.get_flux(2), nullptr);
    ASSERT_TRUE(cap.run(true));
    // Raised by hand to 3, so that the frame without depth is what has to bring it back to 2.
    cap.flux_nb = 3;
    emit(true);
    EXPECT_EQ(cap.flux_nb, 2) << "a frame without depth";
    for (c_image_flux* stream : {static_cast<c_image_flux*>(&cap), cap.get_flux(1)}) {
        EXPECT_EQ(stream->_format_src.load(), qvk::RED_INT8);
        EXPECT_EQ(stream->_src_size_x.load(), 4);
        EXPECT_EQ(stream->_src_size_y.load(), 2);
    }
    EXPECT_TRUE(ui->accelerometer_present);
    EXPECT_EQ(ui->accelerometer[0], 0.5f);
    EXPECT_EQ(ui->gyroscope[2], -2.0f);
    EXPECT_EQ(ui->magnetometer[1], 3.0f);
    EXPECT_EQ(ui->temperature, 36.5f);
    cap.close_specific();
    EXPECT_NE(logged().find("stop"), std::string::npos);
    EXPECT_FALSE(cap.b_open || cap.b_running || cap.b_device_open);
}

TEST_F(Duo3d, SettingsAreSentOncePerChange)
{
    bind(true);
    c_capture_duo3d cap;
    cap.ui = ui;
    ASSERT_EQ(cap.open_specific(0, 30, nullptr), 0);
    ui->gain = 0.5f;
    cap.update();
    // The gain is sent as a percentage, 0.5 as 50. The line for setting 8 shows that settings
    // nobody touched are sent as well the first time.
    EXPECT_NE(logged().find("set 9 50\n"), std::string::npos) << logged();
    EXPECT_NE(logged().find("set 8 0 0\n"), std::string::npos);
    set_camera(true);
    cap.update();
    EXPECT_EQ(logged().find("set "), std::string::npos) << "nothing changed";
    ui->flip_vertical = true;
    cap.update();
    EXPECT_EQ(logged(), "set 11 1\n");
    ui->right_gpu = true;
    ui->right_gpu_bind = 7;
    EXPECT_EQ(cap.get_flux_bind(1), 7);
    EXPECT_EQ(cap.get_flux_bind(2), -1);
    EXPECT_EQ(cap.get_flux_bind(0), 0);
}

TEST_F(Duo3d, FreshSettingsObject)
{
    EXPECT_STREQ(ui->get_factory()->short_name.c_str(), "capture_duo3d_ui");
    ASSERT_EQ(ui->_params.nb, c_capture_duo3d_ui::PARAM_NB);
    EXPECT_EQ(ui->size_x, 640);
    EXPECT_EQ(ui->size_y, 480);
    EXPECT_FALSE(ui->flip_horizontal || ui->flip_vertical || ui->swap_camera || ui->depth_asked);
    EXPECT_EQ(ui->gain, 0.0f);
    EXPECT_EQ(ui->num_disparities, 5);
    EXPECT_EQ(ui->sad_window_size, 5);
    EXPECT_EQ(ui->uniqueness_ratio, 5);
    // The two "num_disparities" rows are distinct parameters.
    ui->_params.get_param(18)->set_value_from_str("9");
    // Two rows share the name "num_disparities", so they are reached by index: writing row 18
    // changes the setting and leaves the read-out at 0.
    EXPECT_EQ(ui->num_disparities, 9);
    EXPECT_EQ(ui->num_disparities_read, 0);
    EXPECT_STREQ(ui->_params.get_param(23)->get_name(), "num_disparities");
}

TEST(Duo3dDepth, ColourTableAndDisparityScale)
{
    const duo3d_colour_table& t = duo3d_colours();
    struct colour_case {
        INT32 entry;
        UINT8 b, g, r;
    };
    // Entry 0 is black and stands apart from the scale. The rest runs from blue at 1 over yellow
    // at 128 back to blue at 255, stored in the order blue, green, red.
    const colour_case cases[] = {{0, 0, 0, 0}, {1, 255, 5, 0}, {128, 0, 255, 255}, {255, 255, 0, 5}};
    for (const colour_case& c : cases) {
        EXPECT_EQ(t.bgr[c.entry][0], c.b) << c.entry;
        EXPECT_EQ(t.bgr[c.entry][1], c.g) << c.entry;
        EXPECT_EQ(t.bgr[c.entry][2], c.r) << c.entry;
    }
    struct scale_case {
        FLOAT32 disparity;
        INT32 nd;
        UINT8 want;
    };
    // The share of the disparity range times 255, rounded: 8 of 16 is 127.5 and gives 128. Values
    // past the range stop at 255 and negative ones at 0.
    const scale_case scales[] = {{8, 16, 128}, {16, 16, 255}, {40, 16, 255}, {0, 16, 0}, {-3, 16, 0}, {1, 2, 128}};
    for (const scale_case& c : scales)
        EXPECT_EQ(duo3d_disparity8(c.disparity, c.nd), c.want) << c.disparity << " of " << c.nd;
}

TEST_F(Duo3d, DepthStreamWithDense3D)
{
    bind_dense();
    auto set_nd = reinterpret_cast<void (*)(int)>(dll_dense3d.get_proc("fake_dense_nd"));
    ASSERT_NE(set_nd, nullptr);
    c_capture_duo3d cap;
    cap.ui = ui;
    ASSERT_EQ(cap.open_specific(0, 30, nullptr), 0);
    // Depth can only be opened on a running camera; the same request succeeds through update()
    // once run() has been called.
    EXPECT_EQ(cap.open_depth(), -1) << "not running";
    EXPECT_FALSE(cap.b_depth_open);
    ASSERT_TRUE(cap.run(true));
    ui->depth_asked = true;
    cap.update();
    ASSERT_TRUE(cap.b_depth_open);
    EXPECT_EQ(cap.get_flux_nb(), 3);
    ASSERT_NE(cap.get_flux(2), nullptr);
    emit(false);
    // Half of the 16 disparities read back gives 128, the same scale as duo3d_disparity8().
    EXPECT_EQ(cap.disparity8[0], 128);
    EXPECT_EQ(cap.disparity8[1], 255);
    EXPECT_EQ(ui->num_disparities_read, 16);
    EXPECT_EQ(ui->num_disparities, 5) << "the setting row is another parameter";
    EXPECT_EQ(cap.get_flux(2)->_format_src.load(), qvk::RED_INT8);
    ui->depth_color = true;
    cap.update();
    emit(false);
    EXPECT_EQ(cap.get_flux(2)->_format_src.load(), qvk::BGR_INT8);
    // Zero disparities read back: the frame's depth image is skipped.
    set_nd(0);
    // A marker that differs from the 128 the same frame gave before, so a depth image computed in
    // spite of the zero count would overwrite it.
    cap.disparity8[0] = 42;
    emit(false);
    EXPECT_EQ(ui->num_disparities_read, 0);
    EXPECT_EQ(cap.disparity8[0], 42);
    auto stop_time = reinterpret_cast<long long (*)()>(dll_duo3d.get_proc("fake_duo_stop_time"));
    auto close_time = reinterpret_cast<long long (*)()>(dll_dense3d.get_proc("fake_dense_close_time"));
    ASSERT_TRUE(stop_time && close_time);
    cap.stop();
    ASSERT_GT(close_time(), 0) << "Dense3D closed by stop";
    // The order matters because frames arrive on the library's thread: until the stream has
    // stopped, one of them may still be using Dense3D. The libraries keep separate records, so
    // their times are compared.
    EXPECT_LT(stop_time(), close_time()) << "the stream ends before Dense3D is closed";
    EXPECT_FALSE(cap.b_depth_open);
}

// The right stream (made by the open) and the depth stream (made when
// Dense3D opens) that can't be allocated: the open says so and fails, the
// camera keeps its two streams, and the next open makes the stream.
TEST_F(Duo3d, AStreamThatCantBeAllocatedIsSaidAndFailsItsOpen)
{
    bind_dense();
    struct refused_case {
        INT32 stream;
        const char* line;
    } const cases[] = {
        {1, "Could not create right image flux in c_capture_duo3d::open_specific()"},
        {2, "Could not create depth image flux in c_capture_duo3d::open_depth()"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.line);
        c_capture_duo3d cap;
        cap.ui = ui;
        // The depth stream needs an open, running camera. This happens before the refusal is
        // armed, otherwise the right stream, a block of the same size, would be the one refused.
        if (c.stream == 2) {
            ASSERT_EQ(cap.open_specific(0, 30, nullptr), 0);
            ASSERT_TRUE(cap.run(true));
        }
        const auto open = [&] { return c.stream == 2 ? cap.open_depth() : cap.open_specific(0, 30, nullptr); };
        {
            print_probe probe;
            // One allocation of exactly this size is refused, and the refusal then sets the value
            // back to 0. The check for 0 below therefore shows that the stream really was asked
            // for.
            qvk_test::refused_block_size = sizeof(c_image_flux);
            EXPECT_EQ(open(), -1);
            EXPECT_EQ(qvk_test::refused_block_size.load(), 0u) << "the stream was never asked for";
            EXPECT_EQ(probe.count(c.line), 1);
            EXPECT_EQ(cap.get_flux(c.stream), nullptr);
            EXPECT_EQ(cap.get_flux_nb(), 2);
            EXPECT_FALSE(cap.b_depth_open);
        }
        // Lifted even if it was never used up, so that the second open is not refused by a
        // leftover.
        qvk_test::refused_block_size = 0;
        EXPECT_EQ(open(), 0);
        EXPECT_NE(cap.get_flux(c.stream), nullptr);
        cap.close_specific();
    }
}
