// The FlyCapture kind on stand-in camera and dialog libraries built from
// the bindings' entry table: the enumeration without and with the library,
// the settings object, the open (dialogs with SHIFT, the picked serial
// number), the standard and custom starts, the raw-frame conversion, the
// frame rate from time stamps (equal stamps keep the last rate), the
// property pushes, and the dialog context released at close.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/print_probe.h"
#include "capture/capture_flycapture.h"
#include "capture/capture_report.h"
#include "capture/flycap_ui.h"
#include "capture/flycapture_lib.h"
#include "files/ui_settings.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "platform/system_window.h"

namespace {

// Runs the FlyCapture capture code against two fake shared libraries found under the build folder.
// The fixture swaps the library names in the process-wide binding objects, and bind() then loads
// the fakes and fetches their control functions, which stay null in a test that does not call it.
// Tests set fields of the settings object, drive the capture and search the text log the camera
// fake keeps. The usual order is bind, assign cap.ui, open, clear the log, run, ask for frames,
// close.
const std::string camera_stub = std::string(QVK_BINARY_DIR) + "/fake_flycapture/libPGRFlyCapture.so";
const std::string gui_stub = std::string(QVK_BINARY_DIR) + "/fake_flycapture/libpgrflycapturegui.so";

// The fixture owns the settings object and a capture only points at it. Captures are locals of the
// test body, so they are gone before TearDown deletes the settings.
class FlyCapture : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_name = dll_flycap.name;
        saved_gui_name = dll_flycap_gui.name;
        // The binding keeps a bare character pointer, so the strings must outlive the test; that
        // is why both paths are namespace-level constants and not temporaries.
        dll_flycap.name = camera_stub.c_str();
        dll_flycap_gui.name = gui_stub.c_str();
        ui = new c_flycap_ui();
    }
    void TearDown() override
    {
        delete ui;
        // The flags tell which libraries bind() loaded, so a test that bound none, or only the
        // camera library, unloads just what it loaded.
        if (g_flycapture.gui_loaded)
            dll_flycap_gui.unload();
        if (g_flycapture.loaded)
            dll_flycap.unload();
        dll_flycap.name = saved_name;
        dll_flycap_gui.name = saved_gui_name;
        g_flycapture = {};
        // The version text is process-wide. Left over, it would carry into the next test, where
        // the first enumeration is expected to print and set it.
        flycapture_version.set("");
        key_modifiers = 0;
        object_model_test::TearDown();
    }
    // Both libraries bound as the start-up pass binds them.
    void bind(bool with_gui)
    {
        // bind() returns void because the ASSERT macros below need that. The loaded flags are set
        // by hand here, since these tests do not run the start-up pass.
        g_flycapture.loaded = dll_flycap.load();
        ASSERT_TRUE(g_flycapture.loaded);
        if (with_gui) {
            g_flycapture.gui_loaded = dll_flycap_gui.load();
            ASSERT_TRUE(g_flycapture.gui_loaded);
        }
        // Entries come back untyped, so each cast has to match the fake's signature exactly;
        // nothing checks it.
        log = reinterpret_cast<const char* (*)()>(dll_flycap.get_proc("fake_fc_log"));
        clear = reinterpret_cast<void (*)()>(dll_flycap.get_proc("fake_fc_clear"));
        frame = reinterpret_cast<void (*)(int, int, int)>(dll_flycap.get_proc("fake_fc_frame"));
        stamp = reinterpret_cast<void (*)(unsigned, unsigned)>(dll_flycap.get_proc("fake_fc_stamp"));
        ASSERT_TRUE(log && clear && frame && stamp);
        if (with_gui) {
            // The dialog fake exports its log under the same name, but it is looked up in its own
            // library, so the two logs are separate texts.
            gui_log = reinterpret_cast<const char* (*)()>(dll_flycap_gui.get_proc("fake_fc_log"));
            ASSERT_NE(gui_log, nullptr);
        }
        // Drops lines and the frame description left by an earlier test, so that a search cannot
        // match an old call.
        clear();
        frame(0, 0, 0);
    }
    // Returns a copy, so text taken before a clear() stays as it was.
    std::string logged() const { return log(); }

    C_PCHAR saved_name = nullptr, saved_gui_name = nullptr;
    c_flycap_ui* ui = nullptr;
    const char* (*log)() = nullptr;
    const char* (*gui_log)() = nullptr;
    void (*clear)() = nullptr;
    void (*frame)(int, int, int) = nullptr;
    void (*stamp)(unsigned, unsigned) = nullptr;
};

}  // namespace

TEST(FlyCaptureRates, CodesAndTimeStamps)
{
    struct code_case {
        INT32 option, code;
    };
    // The codes are no plain offset of the option: 1 and 5 give one less, 6 to 8 give themselves
    // and 9 gives 10. Option 0 gives 11, as do -1 and 10.
    const code_case codes[] = {{0, 11}, {1, 0}, {5, 4}, {6, 6}, {7, 7}, {8, 8}, {9, 10}, {10, 11}, {-1, 11}};
    for (const code_case& c : codes)
        EXPECT_EQ(flycapture_frame_rate_code(c.option), c.code) << c.option;
    // Stamps count 8000 cycles a second: 1267 - 1000 = 267 cycles, and 8000 / 267 is about 29.96.
    // A difference of 80000 gives 0.1. Equal stamps would divide by zero, so the third argument,
    // the last rate, is returned.
    EXPECT_NEAR(flycapture_rate_of(1267, 1000, 0), 29.96, 0.005);
    EXPECT_FLOAT_EQ(flycapture_rate_of(1000, 1000, 12.5f), 12.5f) << "equal stamps keep the last rate";
    EXPECT_NEAR(flycapture_rate_of(80000, 0, 0), 0.1, 1e-6) << "the first frame after a start";
}

TEST_F(FlyCapture, WithoutTheLibraryNoCameraIsCounted)
{
    dll_flycap.name = QVK_BINARY_DIR "/no_such_folder/libPGRFlyCapture.so";
    {
        print_probe probe;
        EXPECT_FALSE(dll_flycap.load());
        EXPECT_TRUE(probe.has("LoadLibrary error"));
    }
    // A second probe, so that the enumeration's message is looked for apart from the failed load's
    // lines.
    print_probe probe;
    EXPECT_EQ(c_capture_flycapture::do_enum(), 0);
    EXPECT_TRUE(probe.has("fly_capture dll not loaded, so counting 0 camera"));
    c_capture_flycapture cap;
    EXPECT_EQ(cap.open_specific(0, 30, nullptr), -1);
    // Freshly made binding objects show the built-in names, because the fixture has overwritten
    // those in the global ones.
    EXPECT_STREQ(c_dll_flycap().name, "libPGRFlyCapture.so");
    EXPECT_STREQ(c_dll_PGRFlyCaptureGui().name, "libpgrflycapturegui.so");
}

TEST_F(FlyCapture, EnumerationPrintsTheVersionOnce)
{
    bind(true);
    {
        print_probe probe;
        EXPECT_EQ(c_capture_flycapture::do_enum(), 1);
        EXPECT_TRUE(probe.has("FlyCapture version : 1108"));
        EXPECT_TRUE(probe.has("Index 0: Flea Fake (4242)"));
        EXPECT_STREQ(flycapture_version.c_str(), "1108");
    }
    // The new probe sees the second enumeration only; the version must be missing from it although
    // the camera is still counted.
    print_probe probe;
    EXPECT_EQ(c_capture_flycapture::do_enum(), 1);
    EXPECT_FALSE(probe.has("FlyCapture version"));
    EXPECT_NE(logged().find("enumerate 32"), std::string::npos);
}

TEST_F(FlyCapture, FreshSettingsObject)
{
    EXPECT_STREQ(ui->get_factory()->short_name.c_str(), "cap_flycapture");
    EXPECT_EQ(ui->_params.nb, c_flycap_ui::PARAM_NB);
    EXPECT_FALSE(ui->settings_active);
    EXPECT_TRUE(ui->brightness_auto);
    EXPECT_EQ(ui->brightness_value, 200);
    EXPECT_EQ(ui->_params.get_param_by_name("pan_value")->get_value_as_real(), 56.0f);
    EXPECT_TRUE(ui->exposure && ui->exposure_auto && ui->pan && ui->shutter && ui->gain);
    EXPECT_FALSE(ui->gamma);
    EXPECT_EQ(ui->gain_value, 64);
    // The checks above read what the constructor set; from here on the rows are read after the
    // table's defaults have been applied, as the text shown for each choice.
    ui->param_set_to_def();
    struct text_case {
        const char* row;
        const char* text;
    };
    for (const text_case& c : {text_case{"resolution", "640x480 RGB"}, text_case{"framerate", "15 fps"},
                               text_case{"pixel_format", "RGB8"}}) {
        o_str text;
        ui->_params.get_param_by_name(c.row)->get_value_as_str(text);
        EXPECT_STREQ(text.c_str(), c.text) << c.row;
    }
}

TEST_F(FlyCapture, OpenRunAndFramesOfAStandardMode)
{
    bind(false);
    c_capture_flycapture cap;
    // The settings must be attached before the open, which writes the camera's serial number,
    // vendor and compliance into them.
    cap.ui = ui;
    ASSERT_EQ(cap.open_specific(0, 30, nullptr), 0);
    EXPECT_TRUE(cap.b_open && cap.b_streaming);
    EXPECT_STREQ(cap._name.c_str(), "Flea Fake");
    EXPECT_EQ(ui->serial_number, 4242);
    EXPECT_STREQ(ui->camera_vendor.c_str(), "Fake Vendor");
    EXPECT_EQ(ui->dcam_compliance, 131);
    EXPECT_NE(logged().find("timestamping 1"), std::string::npos);
    ui->resolution = 5;  // 640x480 Y8
    ui->framerate = 6;   // 60 fps
    // Cleared after the open, so the text taken below holds the calls of run() alone. Frame rate
    // option 6 maps to code 6, hence "5 6".
    clear();
    EXPECT_TRUE(cap.run(false));
    // In the property lines the first number names the property and the fifth is its value: 200,
    // 56 and 64 are the fresh brightness, pan and gain.
    const std::string l = logged();
    EXPECT_NE(l.find("check 5 6"), std::string::npos) << l;
    EXPECT_NE(l.find("start 5 6"), std::string::npos);
    EXPECT_EQ(cap._format_src.load(), qvk::RED_INT8);
    EXPECT_EQ(cap.width, 640);
    // The first run pushes the six properties even with Settings_active off.
    for (const char* p : {"property 0 0 0 1 200 0", "property 1 0 1 1 50 0", "property 6 0 0 0 1 0",
                          "property 10 0 1 1 56 0", "property 12 0 1 1 450 0", "property 13 0 1 1 64 0"})
        EXPECT_NE(l.find(p), std::string::npos) << p;
    clear();
    ui->brightness_value = 120;
    cap.update();
    EXPECT_EQ(logged().find("property"), std::string::npos) << "Settings_active off: nothing pushed";
    // The change to 120 made while the switch was off is not lost: the first update with it on
    // sends it.
    ui->settings_active = true;
    cap.update();
    EXPECT_NE(logged().find("property 0 0 0 1 120 0"), std::string::npos);
    // The space after the 1 matters: without it the search would also match properties 10, 12 and
    // 13.
    EXPECT_EQ(logged().find("property 1 "), std::string::npos) << "only the changed property";
    // Time stamps 267 cycles apart: about 29.96 frames per second.
    frame(480, 640, 0);
    // The arguments are seconds and cycles. The first frame only gives the reference for the next
    // one, which comes 267 cycles later.
    stamp(1, 0);
    cap.ask_frame();
    stamp(1, 267);
    cap.ask_frame();
    EXPECT_NEAR(ui->framerate_real, 29.96, 0.005);
    cap.ask_frame();
    EXPECT_NEAR(ui->framerate_real, 29.96, 0.005) << "equal stamps keep the last rate";
    cap.close_specific();
    EXPECT_FALSE(cap.b_open || cap.b_running);
}

TEST_F(FlyCapture, CustomImageAndRawFrames)
{
    bind(false);
    c_capture_flycapture cap;
    cap.ui = ui;
    ASSERT_EQ(cap.open_specific(0, 30, nullptr), 0);
    // Resolution 23 selects the custom start. The log line then shows x offset 8, the untouched y
    // offset 0, the size, bus speed 0.5 as 50 and format choice 4 as 0x10.
    ui->resolution = 23;
    ui->bus_speed = 0.5f;
    ui->x_res = 320;
    ui->y_res = 240;
    ui->x_offset = 8;
    ui->pixel_format = 4;
    clear();
    ASSERT_TRUE(cap.run(false));
    EXPECT_NE(logged().find("start_custom 0 8 0 320x240 50 0x10"), std::string::npos) << logged();
    frame(480, 640, 1);
    cap.ask_frame();
    ASSERT_NE(cap.converted_pixels, nullptr);
    const unsigned char* buffer = cap.converted_pixels;
    EXPECT_EQ(cap.image_converted.pixel_format, 0x10000001u);
    EXPECT_EQ(cap._format_src.load(), qvk::RGB_INT8);
    // The source size follows the delivered frame, given as 480 rows by 640 columns, and not the
    // 320x240 asked for in the settings.
    EXPECT_EQ(cap._src_size_x.load(), 640);
    cap.ask_frame();
    EXPECT_EQ(cap.converted_pixels, buffer) << "the buffer is made once";
    // The stop releases the buffer, so the pointer kept above must not be read from here on.
    cap.stop();
    EXPECT_EQ(cap.converted_pixels, nullptr);
    EXPECT_FALSE(cap.b_open) << "a stopped capture must be opened again";
    EXPECT_FALSE(cap.run(false));
}

TEST_F(FlyCapture, DialogsWithShiftAndTheDialogContextReleasedAtClose)
{
    bind(true);
    c_capture_flycapture cap;
    cap.ui = ui;
    ASSERT_EQ(cap.open_specific(0, 30, nullptr), 0);
    std::string g = gui_log();
    EXPECT_EQ(g.find("gui_select"), std::string::npos) << "no dialog without SHIFT";
    EXPECT_EQ(g.find("gui_toggle"), std::string::npos);
    cap.close_specific();
    EXPECT_NE(std::string(gui_log()).find("gui_destroy"), std::string::npos) << "released at close";
    EXPECT_EQ(cap.gui_context, nullptr);
    key_modifiers = 2;
    clear();
    // The enumeration counts one camera, so index 3 shows that the serial number picked in the
    // dialog takes precedence over the index.
    ASSERT_EQ(cap.open_specific(3, 30, nullptr), 0);
    g = gui_log();
    EXPECT_NE(g.find("gui_select"), std::string::npos);
    EXPECT_NE(g.find("gui_toggle"), std::string::npos);
    EXPECT_NE(logged().find("initialize_serial 777"), std::string::npos) << "the picked camera, not index 3";
    cap.close_specific();
    // No dialog this time: the open can reach 777 only through the serial number the capture kept
    // across the close.
    key_modifiers = 0;
    clear();
    ASSERT_EQ(cap.open_specific(3, 30, nullptr), 0);
    EXPECT_NE(logged().find("initialize_serial 777"), std::string::npos) << "kept for every later open";
}

// The settings window opens with the application's main window as its
// parent (its native window), at an open with SHIFT and from dlg_display;
// without a main window the parent is none.
TEST_F(FlyCapture, TheSettingsWindowsParentIsTheMainWindow)
{
    if (system_display() == nullptr)
        GTEST_FAIL() << "no display: the main window cannot be made";
    std::unique_ptr<system_window> window(new system_window(10, 20, 160, 120));
    ASSERT_TRUE(window->init());
    ASSERT_NE(window->native_window(), 0u);
    bind(true);
    const struct {
        system_window* main;
        unsigned long parent;
    } rows[] = {{window.get(), static_cast<unsigned long>(window->native_window())}, {nullptr, 0}};
    // The dialog library's log goes on from test to test: the lines are
    // counted from here.
    auto toggles = [this](const std::string& want) {
        const std::string text = gui_log();
        int n = 0;
        for (size_t at = text.find(want); at != std::string::npos; at = text.find(want, at + 1))
            n++;
        return n;
    };
    for (const auto& r : rows) {
        // The closing newline makes the number match whole, so parent 0 or 12 cannot match the
        // start of a longer one.
        const std::string want = "gui_toggle parent " + std::to_string(r.parent) + "\n";
        const int before = toggles(want);
        system_window::set_main_window(r.main);
        c_capture_flycapture cap;
        cap.ui = ui;
        key_modifiers = 2;
        ASSERT_EQ(cap.open_specific(0, 30, nullptr), 0);
        EXPECT_EQ(toggles(want), before + 1) << gui_log();
        cap.dlg_display();
        EXPECT_EQ(toggles(want), before + 2) << gui_log();
        cap.close_specific();
        key_modifiers = 0;
    }
    // The main window pointer is cleared while the window still exists; the window itself is
    // destroyed when the test body ends.
    system_window::set_main_window(nullptr);
}

TEST_F(FlyCapture, WithoutTheDialogLibraryTheDialogsDoNothing)
{
    bind(false);
    c_capture_flycapture cap;
    cap.ui = ui;
    // SHIFT asks for the dialogs although their library is not loaded. The open must still
    // succeed, and with no serial number picked it goes by index, logged as "initialize 0".
    key_modifiers = 2;
    ASSERT_EQ(cap.open_specific(0, 30, nullptr), 0);
    EXPECT_EQ(cap.gui_context, nullptr);
    cap.dlg_source();
    cap.dlg_display();
    EXPECT_EQ(cap.serial, 0u);
    EXPECT_NE(logged().find("initialize 0"), std::string::npos);
}
