// The camera side of the video texture: the size presets handed to the
// camera, a new device index reopening in the same update, a failed open
// with and without forcing, the change back to no kind deleting the camera
// and forgetting its streams and crossbar name, the settings objects of the twelve kinds kept
// with the texture's files and linked from its parameters, the uEye AVI
// recording and the per-frame steps of the Censys 3D and Triclops kinds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "capture/capture.h"
#include "capture/capture_display.h"
#include "capture/capture_kinect.h"
#include "capture/capture_dshow.h"
#include "capture/capture_report.h"
#include "capture/capture_vfw.h"
#include "capture/ds_cap_ui.h"
#include "capture/capture_duo3d.h"
#include "capture/censys_ui.h"
#include "capture/jai_ui.h"
#include "capture/kinect_ui.h"
#include "capture/ps3_eye.h"
#include "capture/triclops.h"
#include "capture/ueye_ui.h"
#include "capture/duo3d_ui.h"
#include "capture/flycap2_ui.h"
#include "capture/flycap_ui.h"
#include "capture/realsense_ui.h"
#include "base/print_probe.h"
#include "common/case_folder.h"
#include "common/env_hold.h"
#include "platform/video_device.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "video/stream/image_flux.h"
#include "video/texture/tex_video.h"

namespace {

// A kind that records what the texture asks of it.
class probe_capture : public c_capture {
public:
    explicit probe_capture(bool* deleted_flag = nullptr) : deleted(deleted_flag) {}
    ~probe_capture() override
    {
        if (deleted != nullptr)
            *deleted = true;
        delete extra[0];
        delete extra[1];
    }
    INT32 open_specific(INT32 device_index, FLOAT32, const o_str*) override
    {
        opens++;
        last_index = device_index;
        b_open = answer == 0;
        return answer;
    }
    void close_specific() override
    {
        if (b_open)
            closes++;
        b_open = false;
        b_running = false;
    }
    bool run(bool) override
    {
        b_running = b_open;
        return b_running;
    }
    void update() override { updates++; }
    void ask_frame() override {}
    bool avi_open(const o_str& name, FLOAT32 quality) override
    {
        calls += "open " + std::string(name.c_str()) + " " + std::to_string(quality) + ";";
        return avi_answer;
    }
    bool avi_start() override
    {
        calls += "start;";
        return avi_answer;
    }
    void avi_stop() override { calls += "stop;"; }
    void avi_close() override { calls += "close;"; }
    INT32 get_avi_frame_nb() override { return 17; }
    FLOAT32 get_avi_size_kib() override { return 2.5f; }
    INT32 get_flux_nb() override { return flux_nb; }
    c_image_flux* get_flux(INT32 i) override { return i >= 1 && i <= 2 ? extra[i - 1] : nullptr; }

    bool* deleted;
    INT32 answer = 0, opens = 0, closes = 0, last_index = -1, updates = 0;
    bool avi_answer = true;
    std::string calls;
    c_image_flux* extra[2] = {nullptr, nullptr};
};

class TexVideoCapture : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        tv = c_obj_ui::obj_new<c_tex_video>(nullptr);
        ASSERT_NE(tv, nullptr);
    }
    void TearDown() override
    {
        delete tv;
        object_model_test::TearDown();
    }
    // Gives the texture a camera of the kind it has chosen.
    probe_capture* adopt(probe_capture* cam)
    {
        tv->camera = cam;
        tv->capture_last_type = tv->capture_type;
        return cam;
    }
    // A row's value as its text reads.
    std::string row_text(C_PCHAR name) const
    {
        const c_param* p = tv->_params.get_param_by_name(name);
        if (p == nullptr)
            return "<no row>";
        o_str out;
        p->get_value_as_str(out);
        return out.c_str();
    }
    c_tex_video* tv = nullptr;
};

}  // namespace

TEST_F(TexVideoCapture, SizePresetsAskTheirSize)
{
    struct row {
        INT32 preset, x, y;
    };
    const row rows[] = {{0, 640, 360}, {1, 720, 576}, {2, 720, 480}, {3, 1280, 720}, {4, 1920, 1080}, {9, 640, 360}};
    for (const row& r : rows) {
        probe_capture cam;
        tv->capture_size = r.preset;
        tv->capture_size_x = 640;
        tv->capture_size_y = 360;
        tv->capture_format = 3;
        tv->capture_force_default = true;
        tv->capture_apply_settings(&cam);
        EXPECT_EQ(cam.size_x, r.x) << r.preset;
        EXPECT_EQ(cam.size_y, r.y) << r.preset;
        EXPECT_EQ(cam._desired_format, 3);
        EXPECT_TRUE(cam.b_force_default);
    }
}

TEST_F(TexVideoCapture, NewDeviceIndexReopensInTheSameUpdate)
{
    probe_capture* cam = adopt(new probe_capture());
    tv->capture_open = true;
    tv->capture_device_index = 0;
    tv->update_capture();
    ASSERT_TRUE(tv->capture_opened);
    EXPECT_EQ(cam->opens, 1);
    tv->capture_device_index = 2;
    tv->update_capture();
    EXPECT_EQ(cam->closes, 1);
    EXPECT_EQ(cam->opens, 2);
    EXPECT_EQ(cam->last_index, 2);
    EXPECT_TRUE(tv->capture_opened);
    tv->update_capture();
    EXPECT_EQ(cam->opens, 2) << "an open camera of the same index stays";
}

// The camera's dropped-frame count is shown every frame, running or not.
TEST_F(TexVideoCapture, DroppedFramesAreReadBackRunningOrNot)
{
    struct row {
        const char* name;
        bool run;
        INT32 dropped;
    };
    const row rows[] = {{"running", true, 5}, {"stopped after running", false, 7}, {"running again", true, 9}};
    probe_capture* cam = adopt(new probe_capture());
    tv->capture_open = true;
    for (const row& r : rows) {
        tv->capture_run = r.run;
        cam->dropped_frames = r.dropped;
        tv->update_capture();
        EXPECT_EQ(tv->capture_running, r.run) << r.name;
        EXPECT_EQ(tv->capture_dropped_frames, r.dropped) << r.name;
    }
}

TEST_F(TexVideoCapture, FailedOpenClearsOpenUnlessForced)
{
    struct row {
        bool forced;
        INT32 opens_after_three;
        bool open_after;
    };
    for (const row r : {row{false, 1, false}, row{true, 3, true}}) {
        probe_capture* cam = new probe_capture();
        delete tv->camera;
        adopt(cam);
        cam->answer = -1;
        tv->capture_open = true;
        tv->capture_run = true;
        tv->capture_run_forced = r.forced;
        for (int i = 0; i < 3; i++)
            tv->update_capture();
        EXPECT_EQ(cam->opens, r.opens_after_three) << r.forced;
        EXPECT_EQ(tv->capture_open, r.open_after) << r.forced;
        EXPECT_FALSE(tv->capture_opened);
    }
}

TEST_F(TexVideoCapture, BackToUnknownDeletesTheCameraAndForgetsItsStreamsAndCrossbarName)
{
    bool deleted = false;
    probe_capture* cam = adopt(new probe_capture(&deleted));
    cam->flux_nb = 3;
    cam->extra[0] = new c_image_flux(nullptr, true);
    cam->extra[1] = new c_image_flux(nullptr, true);
    cam->crossbar_name.set("Composite");
    tv->capture_type = 1;
    tv->capture_last_type = 1;
    tv->capture_open = tv->capture_run = true;
    tv->update_capture();
    ASSERT_TRUE(tv->capture_running);
    EXPECT_EQ(row_text("capture_crossbar_name"), "Composite");
    EXPECT_EQ(tv->flux[0], cam);
    EXPECT_EQ(tv->flux[1], cam->extra[0]);
    EXPECT_EQ(tv->flux[2], cam->extra[1]);
    EXPECT_EQ(tv->image_flux_nb, 3);
    tv->capture_type = 0;
    tv->update_capture();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(tv->camera, nullptr);
    EXPECT_EQ(tv->flux[0], nullptr);
    EXPECT_EQ(tv->flux[1], nullptr);
    EXPECT_EQ(tv->flux[2], nullptr);
    EXPECT_FALSE(tv->capture_opened);
    EXPECT_FALSE(tv->capture_running);
    EXPECT_EQ(row_text("capture_crossbar_name"), "") << "no camera, no crossbar name";
}

TEST_F(TexVideoCapture, KindWithoutDeviceMakesNoCamera)
{
    // No camera node at all, whatever the machine has.
    qvk_e2e::env_hold none("QVK_VIDEO_TEST", "");
    video_test_reset();
    for (INT32 kind : {0, 1, 2, 5, 7, 13, 14, -1}) {
        tv->capture_type = kind;
        tv->capture_open = true;
        tv->update_capture();
        EXPECT_EQ(tv->camera, nullptr) << kind;
        EXPECT_FALSE(tv->capture_opened) << kind;
    }
    // The Kinect kind counts its devices when it opens: its camera is made,
    // with the texture's settings object, and fails to open here.
    tv->capture_type = 3;
    tv->capture_open = true;
    testing::internal::CaptureStdout();
    tv->update_capture();
    testing::internal::GetCapturedStdout();
    c_capture_kinect* kinect = dynamic_cast<c_capture_kinect*>(tv->camera);
    ASSERT_NE(kinect, nullptr);
    EXPECT_EQ(kinect->ui, tv->kinect_ui);
    EXPECT_EQ(tv->image_flux_nb, 3);
    EXPECT_FALSE(tv->capture_opened);
    tv->capture_type = 0;
    tv->update_capture();
    EXPECT_EQ(tv->camera, nullptr);
    tv->capture_type = 4;
    tv->update_capture();
    ASSERT_NE(tv->camera, nullptr) << "the display grabber needs no enumeration";
    EXPECT_EQ(static_cast<c_capture_display*>(tv->camera)->ui, tv->display_ui);
}

TEST_F(TexVideoCapture, DisplaySettingsTravelWithTheTextureFiles)
{
    qvk_test::case_folder folder;
    ASSERT_NE(tv->display_ui, nullptr) << "made with the texture";
    EXPECT_EQ(tv->display_ui->_root, tv);
    tv->display_ui->b_crop = true;
    tv->display_ui->crop_left = 42;
    tv->display_ui->b_thread_use = true;
    const std::string file = folder.at("clip.tex_video");
    ASSERT_EQ(tv->save(file.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(folder.at("clip.capture_display_ui")));

    c_tex_video* back = c_obj_ui::obj_new<c_tex_video>(nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->display_ui->b_crop);
    back->load(file.c_str());
    ASSERT_NE(back->display_ui, nullptr);
    EXPECT_TRUE(back->display_ui->b_crop);
    EXPECT_EQ(back->display_ui->crop_left, 42);
    EXPECT_TRUE(back->display_ui->b_thread_use);
    delete back;
}

TEST_F(TexVideoCapture, VerboseSwitchFollowsTheTextureOnlyWithACamera)
{
    const bool saved = capture_verbose;
    capture_verbose = false;
    tv->capture_type = 1;
    tv->capture_verbose_wanted = true;
    testing::internal::CaptureStdout();
    tv->update_capture();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(capture_verbose) << "no camera, nothing happens";
    EXPECT_EQ(out.find("Capture Verbose"), std::string::npos) << out;
    adopt(new probe_capture());
    testing::internal::CaptureStdout();
    tv->update_capture();
    tv->update_capture();
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(capture_verbose);
    EXPECT_NE(out.find("# Switch Capture Verbose to On."), std::string::npos) << out;
    EXPECT_EQ(out.find("Capture Verbose"), out.rfind("Capture Verbose")) << "one line\n" << out;
    capture_verbose = saved;
}

TEST_F(TexVideoCapture, WebcamKindsOverTheTestDevice)
{
    qvk_e2e::env_hold camera("QVK_VIDEO_TEST", "card=Cam,bus=usb-7,size=64x48");
    video_test_reset();
    ASSERT_NE(tv->ds_ui, nullptr) << "made with the texture";
    EXPECT_EQ(tv->ds_ui->_root, tv);
    tv->capture_type = 1;
    tv->capture_open = true;
    tv->update_capture();
    c_capture_dshow* dshow = dynamic_cast<c_capture_dshow*>(tv->camera);
    ASSERT_NE(dshow, nullptr);
    EXPECT_EQ(dshow->ui, tv->ds_ui) << "linked both ways";
    EXPECT_EQ(tv->ds_ui->capture, dshow);
    EXPECT_TRUE(tv->capture_opened);
    EXPECT_EQ(tv->capture_device_count, 1);
    EXPECT_STREQ(tv->capture_device_id.c_str(), "usb-7");

    tv->capture_type = 5;
    tv->capture_streamed = false;
    tv->update_capture();
    EXPECT_EQ(tv->ds_ui->capture, nullptr) << "the deleted camera is forgotten";
    c_capture_vfw* vfw = dynamic_cast<c_capture_vfw*>(tv->camera);
    ASSERT_NE(vfw, nullptr);
    EXPECT_TRUE(vfw->b_stream_mode) << "capture_streamed off still streams";
    EXPECT_TRUE(vfw->b_open);
    // Run with the row off says it is no stream capture and starts the stream.
    tv->capture_run = true;
    print_probe probe;
    tv->update_capture();
    EXPECT_EQ(probe.count("!!! ERR-> c_capture_vfw::run() : not a stream capture"), 1);
    EXPECT_TRUE(vfw->b_streaming);
    tv->capture_type = 0;
    tv->update_capture();
    EXPECT_EQ(tv->camera, nullptr);
    video_test_reset();
}

TEST_F(TexVideoCapture, DirectShowSettingsTravelWithTheTextureFiles)
{
    qvk_test::case_folder folder;
    tv->ds_ui->vpa_active = true;
    tv->ds_ui->format_index = 3;
    tv->ds_ui->vpa_value[VPA_GAMMA] = 0.25f;
    const std::string file = folder.at("clip.tex_video");
    ASSERT_EQ(tv->save(file.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(folder.at("clip.cap_directshow")));
    c_tex_video* back = c_obj_ui::obj_new<c_tex_video>(nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->ds_ui->vpa_active);
    back->load(file.c_str());
    ASSERT_NE(back->ds_ui, nullptr);
    EXPECT_TRUE(back->ds_ui->vpa_active);
    EXPECT_EQ(back->ds_ui->format_index, 3);
    EXPECT_FLOAT_EQ(back->ds_ui->vpa_value[VPA_GAMMA], 0.25f);
    delete back;
}

// A kind whose enumeration prints is counted when it is chosen and on the
// re-enumeration trigger, not at every frame while it has no camera.
TEST_F(TexVideoCapture, KindIsCountedWhenChosenNotEveryFrame)
{
    tv->capture_type = 13;  // FlyCapture, its library absent
    tv->capture_open = true;
    {
        print_probe probe;
        for (INT32 i = 0; i < 5; i++)
            tv->update_capture();
        EXPECT_EQ(probe.count("fly_capture dll not loaded, so counting 0 camera"), 1);
    }
    tv->capture_enum_trig = true;
    print_probe probe;
    tv->update_capture();
    tv->update_capture();
    EXPECT_EQ(probe.count("fly_capture dll not loaded, so counting 0 camera"), 1) << "once more on the trigger";
    EXPECT_EQ(tv->camera, nullptr);
}

// The RealSense settings are made with the texture; those of the two
// FlyCapture kinds come with a show that has their files, and all three are
// saved beside the texture's file.
TEST_F(TexVideoCapture, CameraKindSettingsTravelWithTheTextureFiles)
{
    qvk_test::case_folder folder;
    ASSERT_NE(tv->realsense_ui, nullptr) << "made with the texture";
    EXPECT_EQ(tv->realsense_ui->_root, tv);
    EXPECT_EQ(tv->flycap2_ui, nullptr);
    EXPECT_EQ(tv->flycap_ui, nullptr);
    tv->realsense_ui->d400_gain = 40;
    tv->flycap2_ui = c_obj_ui::obj_new<c_flycap2_ui>(tv);
    tv->flycap2_ui->properties[3].active = true;
    tv->flycap_ui = c_obj_ui::obj_new<c_flycap_ui>(tv);
    tv->flycap_ui->pan_value = 99;
    const std::string file = folder.at("clip.tex_video");
    ASSERT_EQ(tv->save(file.c_str()), 0);
    for (const char* ext : {"cap_realsense", "cap_flycapture2", "cap_flycapture"})
        EXPECT_TRUE(std::filesystem::exists(folder.at(std::string("clip.") + ext))) << ext;

    c_tex_video* back = c_obj_ui::obj_new<c_tex_video>(nullptr);
    ASSERT_NE(back, nullptr);
    back->load(file.c_str());
    ASSERT_NE(back->realsense_ui, nullptr);
    EXPECT_EQ(back->realsense_ui->d400_gain, 40.0f);
    ASSERT_NE(back->flycap2_ui, nullptr);
    EXPECT_TRUE(back->flycap2_ui->properties[3].active);
    ASSERT_NE(back->flycap_ui, nullptr);
    EXPECT_EQ(back->flycap_ui->pan_value, 99);
    delete back;
}

// A DUO3D texture holds its camera whatever the count; without DUOLib the
// camera does not open, and its settings travel with the texture's files.
TEST_F(TexVideoCapture, Duo3dCameraIsMadeButDoesNotOpenWithoutItsLibrary)
{
    qvk_test::case_folder folder;
    ASSERT_NE(tv->duo3d_ui, nullptr) << "made with the texture";
    tv->capture_type = 6;
    tv->capture_open = true;
    tv->update_capture();
    c_capture_duo3d* duo3d = dynamic_cast<c_capture_duo3d*>(tv->camera);
    ASSERT_NE(duo3d, nullptr);
    EXPECT_EQ(duo3d->ui, tv->duo3d_ui);
    EXPECT_FALSE(tv->capture_opened);
    tv->duo3d_ui->size_x = 320;
    const std::string file = folder.at("clip.tex_video");
    ASSERT_EQ(tv->save(file.c_str()), 0);
    c_tex_video* back = c_obj_ui::obj_new<c_tex_video>(nullptr);
    back->load(file.c_str());
    ASSERT_NE(back->duo3d_ui, nullptr);
    EXPECT_EQ(back->duo3d_ui->size_x, 320);
    delete back;
}

// Without a Triclops camera the texture reports it once and stops asking;
// the Censys 3D settings come with a show that has their file.
TEST_F(TexVideoCapture, TriclopsSearchStopsAndCensysSettingsTravel)
{
    tv->capture_type = 11;
    {
        print_probe probe;
        for (int i = 0; i < 4; i++)
            tv->update_capture();
        EXPECT_EQ(probe.count("No triclops camera found stop trying"), 1);
        EXPECT_EQ(tv->camera, nullptr);
    }
    ASSERT_NE(tv->ps3_eye_ui, nullptr) << "made with the texture";
    qvk_test::case_folder folder;
    EXPECT_EQ(tv->censys_ui, nullptr);
    tv->censys_ui = c_obj_ui::obj_new<c_censys_ui>(tv);
    tv->censys_ui->speed = 4;
    tv->censys_ui->bumblebee_2.camera_gain = 300;
    const std::string file = folder.at("clip.tex_video");
    ASSERT_EQ(tv->save(file.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.at("clip.cap_censysb.bumblebee")));
    c_tex_video* back = c_obj_ui::obj_new<c_tex_video>(nullptr);
    back->load(file.c_str());
    ASSERT_NE(back->censys_ui, nullptr);
    EXPECT_EQ(back->censys_ui->speed, 4);
    EXPECT_EQ(back->censys_ui->bumblebee_2.camera_gain, 300);
    delete back;
}

// The uEye camera's AVI file follows "capture_avi", its recording
// "capture_avi_run" while the file is open; other kinds never record.
TEST_F(TexVideoCapture, AviRecordingOfTheUeyeCamera)
{
    struct step {
        bool avi, run;
        C_PCHAR calls;
    };
    const step steps[] = {
        {false, true, ""},                       // no file: the run waits
        {true, true, "open clip.avi 0.500000;start;"},
        {true, true, ""},                        // nothing changed
        {true, false, "stop;"},
        {true, true, "start;"},
        {false, true, "stop;close;"},            // closing while recording
        {false, false, ""},
    };
    probe_capture* cam = adopt(new probe_capture());
    tv->capture_type = 7;
    tv->capture_last_type = 7;
    tv->capture_open = tv->capture_run = true;
    tv->capture_avi_name.set("clip.avi");
    tv->capture_avi_quality = 0.5f;
    for (const step& s : steps) {
        tv->capture_avi = s.avi;
        tv->capture_avi_run = s.run;
        cam->calls.clear();
        tv->update_capture();
        EXPECT_EQ(cam->calls, s.calls) << s.avi << s.run;
        if (std::string(s.calls) == "start;") {
            EXPECT_EQ(tv->capture_avi_frame_nb, 17);
            EXPECT_FLOAT_EQ(tv->capture_avi_size_kib, 2.5f);
        }
    }
    // A file that does not open is asked again next frame, never started.
    cam->avi_answer = false;
    tv->capture_avi = tv->capture_avi_run = true;
    cam->calls.clear();
    tv->update_capture();
    tv->update_capture();
    EXPECT_EQ(cam->calls, "open clip.avi 0.500000;open clip.avi 0.500000;");

    // Another kind: the same parameters record nothing.
    tv->capture_delete();
    EXPECT_FALSE(tv->capture_avi_opened) << "the file went with its camera";
    probe_capture* other = adopt(new probe_capture());
    tv->capture_type = tv->capture_last_type = 1;
    tv->update_capture();
    EXPECT_EQ(other->calls, "");
}

// The per-frame steps of two kinds: the Censys 3D camera is updated twice
// a frame, the Triclops settings show the camera's serial number.
TEST_F(TexVideoCapture, CensysAndTriclopsFrameSteps)
{
    probe_capture* cam = adopt(new probe_capture());
    tv->capture_type = tv->capture_last_type = 12;
    tv->update_capture();
    EXPECT_EQ(cam->updates, 2);
    tv->capture_type = tv->capture_last_type = 1;
    tv->update_capture();
    EXPECT_EQ(cam->updates, 3) << "once for another kind";
    tv->capture_delete();

    tv->triclops_ui = c_obj_ui::obj_new<c_triclops_ui>(tv);
    ASSERT_NE(tv->triclops_ui, nullptr);
    c_capture_triclops* triclops = new c_capture_triclops();
    triclops->ui = tv->triclops_ui;
    triclops->serial_number = 7305;
    tv->camera = triclops;
    tv->capture_type = tv->capture_last_type = 11;
    tv->update_capture();
    EXPECT_EQ(tv->triclops_ui->serial_number, 7305);
}

// The kinds whose settings object comes with their camera make the camera
// only when the object exists: made off the view thread, where no object
// can be made, a counted device gives no camera (and no crash).
TEST_F(TexVideoCapture, NoCameraWithoutItsSettingsObject)
{
    const struct {
        const char* name;
        INT32 type;
        const void* (*ui)(const c_tex_video&);
    } kinds[] = {
        {"FlyCapture2", 10, [](const c_tex_video& t) -> const void* { return t.flycap2_ui; }},
        {"Triclops", 11, [](const c_tex_video& t) -> const void* { return t.triclops_ui; }},
        {"Censys 3d", 12, [](const c_tex_video& t) -> const void* { return t.censys_ui; }},
        {"FlyCapture", 13, [](const c_tex_video& t) -> const void* { return t.flycap_ui; }},
    };
    c_obj_ui::tree_thread_set(true);
    for (const auto& k : kinds) {
        tv->capture_type = k.type;
        tv->capture_enum_type = k.type;
        tv->capture_enum_count = 1;
        print_probe probe;
        std::thread worker([&] { tv->capture_new(); });
        worker.join();
        EXPECT_EQ(k.ui(*tv), nullptr) << k.name;
        EXPECT_EQ(tv->camera, nullptr) << k.name;
        EXPECT_TRUE(probe.has("can't make an object off the view thread")) << k.name;
        tv->capture_delete();
    }
    c_obj_ui::tree_thread_set(false);
}

// The settings objects of all twelve kinds are saved beside the texture's
// file, each under its extension, and a load makes those that are missing
// (no camera of theirs has been made) and gives back their values.
TEST_F(TexVideoCapture, SettingsOfAllTwelveKindsTravelWithTheTextureFiles)
{
    qvk_test::case_folder folder;
    ASSERT_EQ(tv->ueye_ui, nullptr);
    ASSERT_EQ(tv->jai_ui, nullptr);
    ASSERT_EQ(tv->triclops_ui, nullptr);
    tv->ueye_ui = c_obj_ui::obj_new<c_ueye_ui>(tv);
    tv->jai_ui = c_obj_ui::obj_new<c_jai_ui>(tv);
    tv->triclops_ui = c_obj_ui::obj_new<c_triclops_ui>(tv);
    tv->censys_ui = c_obj_ui::obj_new<c_censys_ui>(tv);
    tv->flycap_ui = c_obj_ui::obj_new<c_flycap_ui>(tv);
    tv->flycap2_ui = c_obj_ui::obj_new<c_flycap2_ui>(tv);
    // A value off its initial one in each, so that each has a file.
    tv->triclops_ui->edge_correlation = true;
    tv->censys_ui->speed = 4;
    tv->flycap_ui->pan_value = 99;
    tv->flycap2_ui->properties[3].active = true;
    tv->ps3_eye_ui->framerate = 77;
    tv->duo3d_ui->size_x = 320;
    tv->kinect_ui->gain_value = 77;
    tv->ds_ui->format_index = 3;
    tv->ueye_ui->size_x = 800;
    tv->display_ui->crop_left = 42;
    tv->jai_ui->x_size = 640;
    tv->realsense_ui->d400_gain = 40;
    const std::string file = folder.at("clip.tex_video");
    ASSERT_EQ(tv->save(file.c_str()), 0);
    for (C_PCHAR ext : {"cap_triclops", "cap_censys", "cap_flycapture", "cap_flycapture2", "ps3_eye_ui",
                        "capture_duo3d_ui", "kinect_ui", "cap_directshow", "cap_ueye", "capture_display_ui",
                        "cap_jai", "cap_realsense"})
        EXPECT_TRUE(std::filesystem::exists(folder.at(std::string("clip.") + ext))) << ext;

    c_tex_video* back = c_obj_ui::obj_new<c_tex_video>(nullptr);
    ASSERT_NE(back, nullptr);
    back->load(file.c_str());
    const c_obj_ui* made[] = {back->ueye_ui,   back->jai_ui,    back->triclops_ui,
                              back->censys_ui, back->flycap_ui, back->flycap2_ui};
    for (const c_obj_ui* ui : made) {
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(ui->_root, back) << "a child of the texture";
    }
    EXPECT_TRUE(back->triclops_ui->edge_correlation);
    EXPECT_EQ(back->censys_ui->speed, 4);
    EXPECT_EQ(back->flycap_ui->pan_value, 99);
    EXPECT_TRUE(back->flycap2_ui->properties[3].active);
    EXPECT_EQ(back->ps3_eye_ui->framerate, 77);
    EXPECT_EQ(back->duo3d_ui->size_x, 320);
    EXPECT_EQ(back->kinect_ui->gain_value, 77);
    EXPECT_EQ(back->ds_ui->format_index, 3);
    EXPECT_EQ(back->ueye_ui->size_x, 800);
    EXPECT_EQ(back->display_ui->crop_left, 42);
    EXPECT_EQ(back->jai_ui->x_size, 640);
    EXPECT_EQ(back->realsense_ui->d400_gain, 40.0f);
    delete back;
}

// The twelve links of the texture point at the kinds' settings objects,
// those made later once they exist.
TEST_F(TexVideoCapture, LinksPointAtTheKindsSettings)
{
    auto linked = [&](C_PCHAR name) -> c_obj_ui* {
        tv->param_attach();
        c_param* p = tv->_params.get_param_by_name(name);
        return p != nullptr && p->more != nullptr && p->more->get_link_count() == 1 ? p->more->get_attached_obj()
                                                                                   : nullptr;
    };
    EXPECT_EQ(linked("DirectShow->"), tv->ds_ui);
    EXPECT_EQ(linked("RealSense->"), tv->realsense_ui);
    EXPECT_EQ(linked("Kinect->"), tv->kinect_ui);
    EXPECT_EQ(linked("Display Grabber->"), tv->display_ui);
    EXPECT_EQ(linked("Duo3d->"), tv->duo3d_ui);
    EXPECT_EQ(linked("PS3_eye->"), tv->ps3_eye_ui);
    for (C_PCHAR name : {"uEye->", "Jai->", "FlyCap2->", "Triclops->", "Censys 3d->", "FlyCapture->"})
        EXPECT_EQ(linked(name), nullptr) << name;
    tv->jai_ui = c_obj_ui::obj_new<c_jai_ui>(tv);
    tv->censys_ui = c_obj_ui::obj_new<c_censys_ui>(tv);
    EXPECT_EQ(linked("Jai->"), tv->jai_ui);
    EXPECT_EQ(linked("Censys 3d->"), tv->censys_ui);
    EXPECT_NE(linked("Display Grabber->"), nullptr);
}
