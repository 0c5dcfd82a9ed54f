// The MediaPipe image module through the device's own plug: with the
// stand-in tracking library bound where the device looks, a frame of an
// 8-bit source is handed over and its answer shown; without the device or
// the library nothing happens; a float source is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_mediapipe.h"
#include "bdd/img_bank.h"
#include "device/mediapipe.h"
#include "device/tracker.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"

namespace fs = std::filesystem;

namespace {

class module_bank : public c_bind_img<c_img_2d> {
public:
    module_bank() : c_bind_img<c_img_2d>(1, 4) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

class MediapipeModule : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        bdd_img_error_reset();
        folder = fs::temp_directory_path() /
                 ("qvk_mediapipe_module_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        bdd_img_bank = &bank;
        saved = bdd_img_mediapipe_service;
        tracker_plug();  // the program's own plug of the module's access
    }
    void TearDown() override
    {
        bdd_img_mediapipe_service = saved;
        bdd_img_bank = nullptr;
        mediapipe_library.free();
        mediapipe_library.detect_frame_direct = nullptr;
        mediapipe_dll_loaded = false;
        mediapipe_holistic_model_loaded = false;
        unsetenv("QVK_MEDIAPIPE_DIR");
        unsetenv("QVK_FAKE_MEDIAPIPE_ANSWER");
        fs::remove_all(folder);
        object_model_test::TearDown();
    }
    // The stand-in library and a graph file in the device's folder.
    void bind_library()
    {
        fs::create_symlink(fs::path(QVK_BINARY_DIR) / "fake_mediapipe" / MEDIAPIPE_LIBRARY_FILE,
                           folder / MEDIAPIPE_LIBRARY_FILE);
        std::FILE* f = std::fopen((folder / MEDIAPIPE_GRAPH_FILE).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        setenv("QVK_MEDIAPIPE_DIR", folder.c_str(), 1);
        mediapipe_start();
        ASSERT_TRUE(mediapipe_holistic_model_loaded);
    }
    void source(qvk::PIXEL_FORMAT format)
    {
        c_img_2d* image = bank.get_img(1);
        ASSERT_EQ(0, image->set_format_and_alloc(8, 4, format, "test"));
        image->no_data = 0;
    }
    fs::path folder;
    module_bank bank;
    bdd_img_mediapipe_services saved;
};

}  // namespace

TEST_F(MediapipeModule, AnswerOfTheLibraryShown)
{
    bind_library();
    auto* tracker = c_obj_ui::obj_new<c_mediapipe>(c_root::root);
    ASSERT_NE(tracker, nullptr);
    tracker->_active = 1;
    auto* m = c_obj_ui::obj_new<c_bdd_img_mediapipe>(c_root::root);
    m->image_src = 1;
    source(qvk::RGB_INT8);
    // Off: no call.
    setenv("QVK_FAKE_MEDIAPIPE_ANSWER", "1 1 2 9 7", 1);
    m->update();
    EXPECT_EQ(m->frame_detection, 0);
    m->draw_in_texture = true;
    print_probe probe;
    m->update();
    EXPECT_EQ(m->frame_detection, 1);
    EXPECT_EQ(m->frame_detection_no, 0);
    EXPECT_EQ(probe.count("Yesss"), 1);
    EXPECT_STREQ(m->arm_left.c_str(), "UP");
    EXPECT_STREQ(m->arm_right.c_str(), "DWN");
    EXPECT_STREQ(m->hand_left.c_str(), "Fist");
    EXPECT_STREQ(m->hand_right.c_str(), "ThumbUp");
    // Codes 0 and 10 empty the strings.
    setenv("QVK_FAKE_MEDIAPIPE_ANSWER", "1 0 0 10 10", 1);
    m->update();
    EXPECT_EQ(m->frame_detection, 2);
    EXPECT_STREQ(m->arm_left.c_str(), "");
    EXPECT_STREQ(m->hand_right.c_str(), "");
    // A refused frame counts apart.
    setenv("QVK_FAKE_MEDIAPIPE_ANSWER", "0 1 1 1 1", 1);
    for (INT32 i = 0; i < 3; i++)
        m->update();
    EXPECT_EQ(m->frame_detection, 2);
    EXPECT_EQ(m->frame_detection_no, 3);
    // The tracker inactive: nothing.
    tracker->_active = 0;
    m->update();
    EXPECT_EQ(m->frame_detection_no, 3);
    // A float source: refused with the module's line.
    tracker->_active = 1;
    source(qvk::RGB_FP32);
    print_probe refused;
    m->update();
    EXPECT_EQ(refused.count("c_bdd_img_mediapipe::do_process() : image source has no valid data at bind 1"), 1);
    EXPECT_EQ(m->frame_detection_no, 3);
    // An 8-bit format whose image holds another channel type: "no data
    // uint8." (the module's line was said above and is not said again).
    source(qvk::RGB_INT8);
    bank.get_img(1)->channel_type = PIXEL_TYPE::FP_32;
    print_probe not_bytes;
    m->update();
    EXPECT_EQ(not_bytes.count("!!! ERR-> c_bdd_img_mediapipe::do_process() no data uint8."), 1);
    EXPECT_EQ(m->frame_detection_no, 3);
    bank.get_img(1)->channel_type = PIXEL_TYPE::UINT_8;
    delete m;
    delete tracker;
}

TEST_F(MediapipeModule, NothingWithoutTheLibraryOrTheDevice)
{
    auto* m = c_obj_ui::obj_new<c_bdd_img_mediapipe>(c_root::root);
    m->image_src = 1;
    m->draw_in_texture = true;
    source(qvk::RGB_INT8);
    // The device object without the library.
    auto* tracker = c_obj_ui::obj_new<c_mediapipe>(c_root::root);
    tracker->_active = 1;
    print_probe probe;
    m->update();
    EXPECT_EQ(m->frame_detection + m->frame_detection_no, 0);
    EXPECT_EQ(probe.count("c_bdd_img_mediapipe"), 0);
    delete tracker;
    // The library without the device object.
    bind_library();
    setenv("QVK_FAKE_MEDIAPIPE_ANSWER", "1 1 1 1 1", 1);
    m->update();
    EXPECT_EQ(m->frame_detection + m->frame_detection_no, 0);
    delete m;
}
