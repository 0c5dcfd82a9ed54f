// The JAI kind on stand-in factory libraries built from its binding's name
// table: the library's load statuses (no variable, a file, a folder without
// the library, a path too long, a library lacking an entry), the factory's
// absent-library messages, the status and node-type names, the settings
// object's fresh values, a camera without data stream, the demosaicing
// values, gains, black level and exposure, the frame grabber's "Incoming"
// nodes, a failed start that closes its stream, and the factory's close.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "capture/capture_jai.h"
#include "capture/jai_dll.h"
#include "capture/jai_ui.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/params.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
namespace fs = std::filesystem;

namespace {

// Runs the JAI capture code against fake factory libraries, one build folder per variant.
// use_fake() points the environment variable at a variant, takes its own handle on the library to
// reach the control functions, resets it and, unless told otherwise, opens the factory;
// make_capture() then builds the settings and the capture. Tests steer the fake through set_ and
// set_text_ and check get_, the call log and the console text. Values the opening must already see
// are set between use_fake(variant, false) and jai_factory_open(). TearDown undoes all of it, and
// some tests call it themselves between rows.
std::string fake_folder(const char* variant)
{
    return std::string(QVK_BINARY_DIR) + "/fake_" + variant;
}

// Polls a condition that becomes true while the stream runs. The condition is tried before the
// clock, so one that already holds returns at once; false means the limit passed without it.
template <class F>
bool wait_for(F done, double seconds = 20.0)
{
    // The steady clock keeps the limit right when the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The factory variable set for the case, a folder of the case's own, the
// stand-in's controls, and the process-wide JAI state put back.
class Jai : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        const char* old = std::getenv(JAI_SDK_ENV);
        // Kept apart from the text, so that a variable set to an empty string is put back as such
        // and not removed.
        had_env_ = old != nullptr;
        if (had_env_)
            old_env_ = old;
        // Every test starts without the variable; the absent-library test relies on this and sets
        // nothing itself.
        unsetenv(JAI_SDK_ENV);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process number and the test's name keep test programs running at the same time out
        // of each other's folders. Anything left under the same name is removed first.
        folder_ = (fs::temp_directory_path() /
                   ("qvk_jai_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name()))
                      .string();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        // The capture goes before the settings it points at, and both before the factory is
        // closed. The pointers are set to null because a test may go on with another SetUp after
        // this.
        delete capture_;
        capture_ = nullptr;
        delete ui_;
        ui_ = nullptr;
        // Swallows the closing messages. GoogleTest allows one stdout capture at a time, so a test
        // must have ended its own by now.
        CaptureStdout();
        jai_factory_close();
        // Needed besides the factory close for tests that call OpenJaiSdk() directly and never
        // open the factory.
        CloseJaiSdk();
        GetCapturedStdout();
        jai_camera_nb = 0;
        jai_manufacturer.set("");
        jai_dll_version.set("");
        // This handle keeps the fake loaded after the capture code has released it, so the log and
        // counters can be read until here.
        if (control_ != nullptr)
            dlclose(control_);
        control_ = nullptr;
        if (had_env_)
            setenv(JAI_SDK_ENV, old_env_.c_str(), 1);
        else
            unsetenv(JAI_SDK_ENV);
        fs::remove_all(folder_);
        object_model_test::TearDown();
    }
    // Points the variable at a stand-in, resets it and opens the factory.
    void use_fake(const char* variant = "jai", bool open = true)
    {
        const std::string folder = fake_folder(variant);
        setenv(JAI_SDK_ENV, folder.c_str(), 1);
        // Opening the same file again gives the same loaded library, so what set_ changes here is
        // what the capture code meets. RTLD_LOCAL keeps the fake's symbols out of later symbol
        // searches.
        control_ = dlopen((folder + "/libJai_Factory.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(control_, nullptr) << dlerror();
        reset_ = reinterpret_cast<void (*)()>(dlsym(control_, "qvk_fake_jai_reset"));
        set_ = reinterpret_cast<void (*)(const char*, long long)>(dlsym(control_, "qvk_fake_jai_set"));
        set_text_ = reinterpret_cast<void (*)(const char*, const char*)>(dlsym(control_, "qvk_fake_jai_set_text"));
        get_ = reinterpret_cast<long long (*)(const char*)>(dlsym(control_, "qvk_fake_jai_get"));
        log_ = reinterpret_cast<const char* (*)()>(dlsym(control_, "qvk_fake_jai_log"));
        ASSERT_TRUE(reset_ && set_ && set_text_ && get_ && log_);
        // The reset comes before the opening, so the log starts with this test's calls. Values set
        // by a test have to come after use_fake(), or this would wipe them.
        reset_();
        if (open) {
            CaptureStdout();
            jai_factory_open();
            const std::string out = GetCapturedStdout();
            ASSERT_TRUE(jai_sdk_ready) << out;
        }
    }
    // Call it once between a SetUp and its TearDown, which deletes both objects; the pointers are
    // simply overwritten here.
    c_capture_jai& make_capture()
    {
        ui_ = new c_jai_ui();
        capture_ = new c_capture_jai();
        capture_->ui = ui_;
        return *capture_;
    }
    std::string log() const { return log_(); }

    bool had_env_ = false;
    std::string old_env_;
    std::string folder_;
    void* control_ = nullptr;
    void (*reset_)() = nullptr;
    void (*set_)(const char*, long long) = nullptr;
    void (*set_text_)(const char*, const char*) = nullptr;
    long long (*get_)(const char*) = nullptr;
    const char* (*log_)() = nullptr;
    c_jai_ui* ui_ = nullptr;
    c_capture_jai* capture_ = nullptr;
};

}  // namespace

TEST_F(Jai, OpenStatusRows)
{
    const std::string file = folder_ + "/not_a_folder";
    std::ofstream(file) << "x";
    // Each round adds 22 characters, so the path ends at 300 or a little more while every single
    // name stays short enough to be created. The folder really exists on disk.
    std::string deep = folder_;
    while (deep.size() < 300)
        deep += "/folder_of_a_long_path";
    fs::create_directories(deep);
    struct row {
        const char* what;
        bool set;
        std::string value;
        INT32 want;
    };
    // Three kinds of failure are told apart: no variable gives -1009, a path that yields no
    // library gives -1010, and a library that loads but lacks an entry gives -1015.
    const row rows[] = {
        {"no variable", false, "", -1009},
        {"a file", true, file, -1010},
        {"a folder without the library", true, folder_, -1010},
        {"a path too long", true, deep, -1010},
        {"a library lacking an entry", true, fake_folder("jai_lack_one"), -1015},
        {"the whole library", true, fake_folder("jai"), 0},
    };
    for (const row& r : rows) {
        if (r.set)
            setenv(JAI_SDK_ENV, r.value.c_str(), 1);
        else
            unsetenv(JAI_SDK_ENV);
        CaptureStdout();
        EXPECT_EQ(OpenJaiSdk(), r.want) << r.what;
        GetCapturedStdout();
        EXPECT_EQ(jai_library().loaded_flag, r.want == 0) << r.what;
        EXPECT_EQ(jai_library().is_loaded(), r.want == 0) << r.what;
        // The close also follows the failed opens, and must leave the library unloaded after those
        // too.
        CloseJaiSdk();
        EXPECT_FALSE(jai_library().is_loaded()) << r.what;
    }
    // RTLD_NOLOAD loads nothing: it returns a handle only if the library is already in the
    // process, so null shows that the failed open let go of it.
    void* h = dlopen((fake_folder("jai_lack_one") + "/libJai_Factory.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(h, nullptr) << "the library lacking an entry stays open";
    // A handle obtained this way counts as one more reference and has to be given back.
    if (h)
        dlclose(h);
}

// Loading and releasing the factory library says nothing on the console,
// whatever its status: the JAI kind prints that status itself.
TEST_F(Jai, OpeningTheLibraryPrintsNothing)
{
    const struct {
        const char* what;
        std::string folder;
        INT32 want;
    } rows[] = {
        {"a folder without the library", folder_, -1010},
        {"a library lacking an entry", fake_folder("jai_lack_one"), -1015},
        {"the whole library", fake_folder("jai"), 0},
    };
    for (const auto& r : rows) {
        setenv(JAI_SDK_ENV, r.folder.c_str(), 1);
        CaptureStdout();
        EXPECT_EQ(OpenJaiSdk(), r.want) << r.what;
        // The close lies inside the captured stretch, so a line printed on release would fail the
        // comparison as well.
        CloseJaiSdk();
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(out, "") << r.what;
    }
}

TEST_F(Jai, AbsentLibraryMessages)
{
    CaptureStdout();
    jai_factory_open();
    const INT32 count = c_capture_jai::do_enum(false);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(jai_sdk_ready);
    const size_t first = out.find("### JAI -> Could not open Jai factory !");
    EXPECT_NE(first, std::string::npos) << out;
    // The search starts at the first message, which makes the order count: the status line must
    // come after it.
    EXPECT_NE(out.find("### JAI -> \terror code is -1009 : INVALID_PARAMETER", first), std::string::npos) << out;
    EXPECT_TRUE(has(out, "### JAI -> Jai SDK not initialized,")) << out;
    EXPECT_TRUE(has(out, "### JAI -> \tprobably because start_with_jai OFF in pref.")) << out;
}

TEST_F(Jai, StatusAndNodeTypeNames)
{
    struct status_row {
        INT32 status;
        const char* name;
    };
    // Status 5 is not in the table and gets the fallback text. The message is formatted as printf
    // does it, so "%d" with 7 prints "message 7", followed by the status line.
    for (const status_row& r : {status_row{-1003, "ERR_NOT_IMPLEMENTED"}, status_row{5, "unknown error code"},
                                status_row{0, "SUCCESS"}, status_row{-10004, "VALIDATION_WARNING"}}) {
        CaptureStdout();
        jai_print_error_code(r.status, "message %d", 7);
        const std::string out = GetCapturedStdout();
        const size_t at = out.find("### JAI -> message 7");
        EXPECT_NE(at, std::string::npos) << out;
        EXPECT_NE(out.find("### JAI -> \terror code is " + std::to_string(r.status) + " : " + r.name, at),
                  std::string::npos)
            << out;
    }
    struct type_row {
        INT32 type;
        const char* name;
    };
    // Type 128 still has a name while 129 falls back to "Undefined", as 2 does. "Unknow" is the
    // exact text returned for 1.
    for (const type_row& r : {type_row{2, "Undefined"}, type_row{1, "Unknow"}, type_row{100, "Node"},
                              type_row{102, "Integer"}, type_row{128, "PortConstruct"}, type_row{129, "Undefined"}})
        EXPECT_STREQ(jai_node_type_name(r.type), r.name) << r.type;
}

TEST_F(Jai, FreshSettingsObject)
{
    c_jai_ui ui;
    EXPECT_FLOAT_EQ(ui.framerate_asked, 30);
    EXPECT_EQ(ui.x_size, 1280);
    EXPECT_EQ(ui.y_size, 720);
    EXPECT_FLOAT_EQ(ui.exposure_time_ms, 10);
    EXPECT_EQ(ui.bayer, 3);
    // A gain of 1 leaves the picture's level alone; it becomes 4096 in the integer form the gains
    // test checks.
    for (FLOAT32 g : {ui.gain_red, ui.gain_green, ui.gain_blue, ui.gain_factor})
        EXPECT_FLOAT_EQ(g, 1);
    EXPECT_EQ(ui._params.nb, c_jai_ui::PARAM_NB);
    EXPECT_STREQ(c_jai_ui::get_factory()->short_name.c_str(), "cap_jai");
}

TEST_F(Jai, CameraWithoutDataStream)
{
    // The factory stays closed at first, so that the camera already has no stream when it is
    // found.
    use_fake("jai", false);
    set_("streams", 0);
    CaptureStdout();
    jai_factory_open();
    c_capture_jai& cam = make_capture();
    EXPECT_EQ(cam.open_specific(0, 25, nullptr), 0);
    // Opening a camera that is already open reports success again.
    EXPECT_EQ(cam.open_specific(0, 25, nullptr), 0) << "open twice";
    ui_->print_nodes_trig = true;
    // The start fails for lack of a stream but leaves the camera open, so the update after it can
    // still list the nodes. That listing is a one-time request: the update clears the trigger.
    EXPECT_FALSE(cam.run(true));
    cam.update();
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(has(out, "### JAI -> Streaming not enabled on this device.")) << out;
    EXPECT_TRUE(has(out, "### JAI -> 0 NodeName = Width\t\tInteger")) << out;
    EXPECT_TRUE(has(out, "### JAI -> 1 NodeName = Gain\t\tUndefined")) << out;
    EXPECT_FALSE(ui_->print_nodes_trig);
    EXPECT_EQ(ui_->sensor_size_x, 64);
    EXPECT_EQ(ui_->sensor_size_y, 48);
}

TEST_F(Jai, DemosaicingValuesReachTheConversion)
{
    struct row {
        INT32 bayer;
        bool multicore;
        INT32 want;
    };
    // Each row pairs the settings' choice and multicore switch with the value the conversion gets.
    // The numbers differ from the choice: 0 gives 6, 1 gives 4 and 2 gives 1, while 3 stays 3.
    const row rows[] = {{3, true, 3}, {0, false, 6}, {1, false, 4}, {2, true, 1}};
    for (const row& r : rows)
        EXPECT_EQ(jai_bayer_value(r.bayer, r.multicore), r.want) << r.bayer << " " << r.multicore;
    use_fake();
    c_capture_jai& cam = make_capture();
    for (const row& r : rows) {
        ui_->bayer = r.bayer;
        ui_->bayer_multicore = r.multicore;
        CaptureStdout();
        ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
        ASSERT_TRUE(cam.run(true));
        GetCapturedStdout();
        // Overwrites the value recorded so far, so the wait below ends only when a later frame has
        // been converted with the expected one.
        set_("algorithm", -1);
        EXPECT_TRUE(wait_for([&] { return get_("algorithm") == r.want; })) << "bayer " << r.bayer;
        EXPECT_TRUE(wait_for([&] { return cam.frames_delivered.load() > 0; }));
        EXPECT_EQ(cam._format_src.load(), 23);
        CaptureStdout();
        // The same capture is opened again for the next row, so the close has to leave it ready
        // for another open and run.
        cam.close_specific();
        GetCapturedStdout();
        EXPECT_FALSE(cam.b_running);
    }
}

TEST_F(Jai, GainsBlackLevelAndExposure)
{
    use_fake();
    c_capture_jai& cam = make_capture();
    struct gain_row {
        FLOAT32 red, factor;
        INT32 want;
    };
    // The integer gain is colour gain times common factor times 4096: 0.5 x 1 gives 2048 and 1 x
    // 0.25 gives 1024. It is computed here before any camera is open.
    for (const gain_row& r : {gain_row{1, 1, 4096}, gain_row{0.5f, 1, 2048}, gain_row{1, 0.25f, 1024}}) {
        ui_->gain_red = r.red;
        ui_->gain_factor = r.factor;
        CaptureStdout();
        cam.apply_realtime();
        GetCapturedStdout();
        EXPECT_EQ(cam.gain_r.load(), r.want) << r.red << " x " << r.factor;
    }
    ui_->gain_factor = 1;
    CaptureStdout();
    ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
    ASSERT_TRUE(cam.run(true));
    GetCapturedStdout();
    std::string before = log();
    EXPECT_TRUE(has(before, "J_Camera_SetValueDouble BlackLevel 0\n")) << before;
    // The setting is in milliseconds and the camera is sent microseconds, so the fresh 10 ms
    // arrives as 10000.
    EXPECT_TRUE(has(before, "J_Camera_SetValueDouble ExposureTime 10000\n")) << before;
    ui_->black_level = 1;
    cam.update();
    std::string after = log();
    // Cutting off the earlier log leaves just what this update sent. The exact comparison shows
    // that the full black level 1 becomes 511 and that the unchanged exposure is not sent again.
    EXPECT_EQ(after.substr(before.size()), "J_Camera_SetValueDouble BlackLevel 511\n");
    before = after;
    cam.update();
    EXPECT_EQ(log(), before) << "an unchanged value sends nothing";
    ui_->exposure_time_ms = 2;
    cam.update();
    EXPECT_EQ(log().substr(before.size()), "J_Camera_SetValueDouble ExposureTime 2000\n");
}

TEST_F(Jai, FrameGrabberIncomingNodes)
{
    struct row {
        const char* id;
        bool incoming;
    };
    for (const row& r : {row{"TLActiveSilicon", true}, row{"TLGigE", false}}) {
        use_fake("jai", false);
        // The camera's identifier decides whether the extra nodes are written, so it is set before
        // the factory opens.
        set_text_("id0", r.id);
        CaptureStdout();
        jai_factory_open();
        c_capture_jai& cam = make_capture();
        ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
        ASSERT_TRUE(cam.run(true));
        GetCapturedStdout();
        const std::string sent = log();
        EXPECT_TRUE(has(sent, "J_Node_SetValueInt64 Width 64\n")) << sent;
        // Width is written for both identifiers, its "Incoming" twin only for the frame grabber's;
        // comparing with r.incoming checks presence and absence in one line.
        EXPECT_EQ(has(sent, "J_Node_SetValueInt64 IncomingWidth 64\n"), r.incoming) << r.id << "\n" << sent;
        EXPECT_EQ(has(sent, "J_Node_SetValueInt64 IncomingHeight 48\n"), r.incoming) << r.id << "\n" << sent;
        EXPECT_EQ(has(sent, "J_Node_SetValueString IncomingPixelFormat BayerRG8\n"), r.incoming) << sent;
        EXPECT_STREQ(ui_->stream_format.c_str(), "BayerRG8 8");
        // Gives the next row a fresh fixture. The cam reference is dead after this call, and the
        // last SetUp is matched by the TearDown GoogleTest runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(Jai, FailedStartClosesItsStreamAndWindow)
{
    use_fake();
    set_("fail_AcquisitionStart", -1001);
    c_capture_jai& cam = make_capture();
    // With the preview on, the start opens a view window before the stream, so the failure has two
    // things to undo.
    cam.set_preview(true);
    CaptureStdout();
    ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
    EXPECT_FALSE(cam.run(true));
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(has(out, "### JAI -> Could not Start Acquisition !")) << out;
    const std::string sent = log();
    // The stream's buffer size is 64 x 48 pixels at one byte each, 3072. Each pair is searched as
    // one text, so the calls must follow each other directly: window then stream when opening, the
    // reverse when closing.
    EXPECT_TRUE(has(sent, "J_Image_OpenViewWindowA\nJ_Image_OpenStream 3072\n")) << sent;
    EXPECT_TRUE(has(sent, "J_Image_CloseStream\nJ_Image_CloseViewWindow\n")) << sent;
    EXPECT_EQ(cam.stream, nullptr);
    EXPECT_EQ(cam.view_window, nullptr);
}

TEST_F(Jai, ClosedFactoryReachesNoLibrary)
{
    use_fake();
    c_capture_jai& cam = make_capture();
    CaptureStdout();
    ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
    ASSERT_TRUE(cam.run(true));
    // The factory is closed while the camera still streams. TearDown closes it once more, so a
    // second close must do no harm.
    jai_factory_close();
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(has(out, "### JAI -> Closed Jai factory")) << out;
    EXPECT_FALSE(jai_sdk_ready);
    EXPECT_FALSE(jai_library().is_loaded());
    EXPECT_FALSE(cam.b_open) << "the close closes the live cameras first";
    CaptureStdout();
    EXPECT_EQ(cam.open_specific(0, 25, nullptr), -1);
    EXPECT_EQ(c_capture_jai::do_enum(false), 0);
    GetCapturedStdout();
}

TEST_F(Jai, StreamBufferOfAtLeastEightBitsPerPixel)
{
    struct row {
        long long sdk_format;
        const char* open_line;
    };
    // Bits 16 to 23 of the format hold the bits per pixel: 4, 8 and 16 here. For 64 x 48 = 3072
    // pixels, 4 is raised to 8 and needs 3072 bytes like the second row, while 16 needs 6144.
    for (const row& r : {row{0x01040001, "J_Image_OpenStream 3072\n"}, row{0x01080001, "J_Image_OpenStream 3072\n"},
                         row{0x01100001, "J_Image_OpenStream 6144\n"}}) {
        use_fake();
        set_("sdk_format", r.sdk_format);
        c_capture_jai& cam = make_capture();
        ui_->print_nodes_trig = true;
        cam.update();
        EXPECT_TRUE(ui_->print_nodes_trig) << "kept until a camera is open";
        CaptureStdout();
        ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
        // The request is still pending, so it is withdrawn before the run.
        ui_->print_nodes_trig = false;
        ASSERT_TRUE(cam.run(true));
        GetCapturedStdout();
        EXPECT_TRUE(has(log(), r.open_line)) << std::hex << r.sdk_format << "\n" << log();
        TearDown();
        SetUp();
    }
}

// A camera that streams at once: its first frame reaches the callback
// before the start is over. The converted image that frame allocated is the
// one the capture keeps and frees at the stop; none is left behind.
TEST_F(Jai, AFrameBeforeTheStartEndsKeepsItsConvertedImage)
{
    use_fake();
    // Makes the fake hold back the end of the start until a frame has been delivered, so the
    // callback runs while run() is still busy.
    set_("start_after_frame", 1);
    c_capture_jai& cam = make_capture();
    CaptureStdout();
    ASSERT_EQ(cam.open_specific(0, 25, nullptr), 0);
    ASSERT_TRUE(cam.run(true));
    EXPECT_GE(get_("frames_sent"), 1);
    // Several frames must pass, so that frames after the start are converted as well as the early
    // one.
    EXPECT_TRUE(wait_for([&] { return get_("frames_sent") >= 3; }));
    cam.stop();
    GetCapturedStdout();
    // Read after the stop but before TearDown deletes the capture, so the stop itself has to have
    // freed the images.
    EXPECT_EQ(get_("dib_live"), 0) << "converted images allocated and not freed";
}
