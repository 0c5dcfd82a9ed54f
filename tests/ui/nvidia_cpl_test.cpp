// The NVIDIA display objects on a system without the control-panel library:
// the board object reports it once and stays inert; a screen object that
// never read its display sends nothing and restores nothing. Through
// NV-CONTROL (a stand-in library) the board and its displays are read, and
// sharpening and sync to vertical blank are sent. NV-CONTROL is reached on
// the X display of DISPLAY: without one those cases end as the GL cases do.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/print_probe.h"
#include "common/case_folder.h"
#include "common/display_required.h"
#include "common/env_hold.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "platform/nv_control.h"
#include "platform/system_window.h"
#include "ui/nvidia_cpl.h"

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

class NvidiaCpl : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        c_nvidia_cpl::get_factory();
        c_nvidia_cpl_screen::get_factory();
    }
};

TEST_F(NvidiaCpl, WithoutTheLibraryTheBoardStaysInert)
{
    print_probe probe;
    c_obj_ui* obj = c_factory_base::create_obj_by_cid("nvidia_cpl");
    ASSERT_NE(obj, nullptr);
    c_nvidia_cpl* cpl = static_cast<c_nvidia_cpl*>(obj);
    EXPECT_EQ(probe.count("Unable to load NVCPL.dll."), 1);
    EXPECT_FALSE(cpl->ready);
    EXPECT_EQ(cpl->screens[0], nullptr);
    EXPECT_EQ(cpl->_params.nb, c_nvidia_cpl::PARAM_NB);
    EXPECT_EQ(cpl->antialiasing, 9);
    EXPECT_EQ(cpl->sli_mode, 1);
    EXPECT_STREQ(cpl->get_class_label(), "Nvidia Stuff");
    cpl->_active = true;
    cpl->vsync = true;
    cpl->update();
    EXPECT_FALSE(cpl->vsync_sent) << "nothing is sent while not ready";
    delete obj;
}

TEST_F(NvidiaCpl, ScreenWithoutDisplayInformationSendsNothing)
{
    c_obj_ui* obj = c_factory_base::create_obj_by_cid("nvidia_cpl_screen");
    ASSERT_NE(obj, nullptr);
    c_nvidia_cpl_screen* s = static_cast<c_nvidia_cpl_screen*>(obj);
    EXPECT_EQ(s->_params.nb, c_nvidia_cpl_screen::PARAM_NB);
    EXPECT_NE(s->_params.get_param_by_name("gamama_red"), nullptr);
    EXPECT_FLOAT_EQ(s->values[0], 0.5f);
    EXPECT_FLOAT_EQ(s->values[6], 1.0f);
    s->values[0] = 0.7f;
    s->update();
    EXPECT_EQ(s->sent[0], 0.0f) << "no information read: no command";
    delete obj;
}

// On Linux the board is read through NV-CONTROL (here a stand-in library):
// the rows it has are filled and VSync is sent as its sync to vertical
// blank; without an NVIDIA X screen, one line and an inert board.
TEST_F(NvidiaCpl, NvControlFillsTheBoardRowsItHas)
{
    char why[256] = {};
    if (system_display_try(why, sizeof why) == nullptr)
        QVK_DISPLAY_MISSING(why);
    const qvk_test::case_folder folder;
    const std::string log = folder.at("nvctrl.log");
    const qvk_e2e::env_hold log_env("QVK_FAKE_NVCTRL_LOG", log);
    const C_PCHAR saved = nv_control_library;
    const std::string fake = std::string(QVK_BINARY_DIR) + "/fake_xnvctrl/libXNVCtrl.so.0";
    nv_control_library = fake.c_str();
    {
        const qvk_e2e::env_hold none("QVK_FAKE_NVCTRL", "none");
        print_probe probe;
        c_nvidia_cpl cpl;
        EXPECT_EQ(probe.count("Unable to load NVCPL.dll."), 1);
        EXPECT_EQ(probe.count("NV-CONTROL : no NVIDIA X screen (the X server has no NV-CONTROL extension)"), 1);
        EXPECT_FALSE(cpl.ready);
    }
    print_probe probe;
    c_nvidia_cpl cpl;
    EXPECT_TRUE(cpl.ready);
    EXPECT_STREQ(cpl.processor.c_str(), "Quadro Stand-In 4000");
    EXPECT_STREQ(cpl.forceware.c_str(), "525.85.05");
    EXPECT_STREQ(cpl.bus.c_str(), "PCI Express 16X");
    EXPECT_STREQ(cpl.memory.c_str(), "8192 MB");
    EXPECT_EQ(cpl.antialiasing, 3);  // "4x"
    EXPECT_FALSE(cpl.vsync);
    EXPECT_EQ(cpl.gpu_nb, 2) << "the stand-in's GPU targets";
    EXPECT_EQ(probe.count("Number of GPUs : 2."), 1);
    EXPECT_EQ(cpl.frames_buffered_nb, -1) << "NV-CONTROL has no frame queue";
    EXPECT_EQ(probe.count("Unable to retrieve Frame Queue"), 1);
    EXPECT_EQ(probe.count("Antialiasing setting : 4X"), 1);
    // The stand-in's X screen runs SLI in AFR on both GPUs.
    EXPECT_TRUE(cpl.sli_enabled);
    EXPECT_EQ(cpl.sli_mode, 2) << "Alternate Frame Rendering";
    EXPECT_EQ(cpl.gpu_sli_nb, 2);
    EXPECT_EQ(probe.count("SLI rendering mode : SLI is in AFR mode."), 1);
    cpl._active = true;
    cpl.vsync = true;
    cpl.update();
    cpl.update();
    EXPECT_TRUE(cpl.vsync_sent);
    // The first screen's sharpening row (0) differs from its display's (8
    // of 0 to 31): sent once, like sync to vertical blank.
    EXPECT_EQ(read_file(log), "set_target 8 1 52 0\nset 0 9 1\n") << "sync to vertical blank, once";
    cpl.release();
    nv_control_library = saved;
}

// The VSync row is the board's own: a change is sent once whether the board
// is active or not; the screens send their rows only while it is active.
TEST_F(NvidiaCpl, VSyncIsSentActiveOrNot)
{
    char why[256] = {};
    if (system_display_try(why, sizeof why) == nullptr)
        QVK_DISPLAY_MISSING(why);
    struct vsync_case {
        bool active;
        bool vsync;
        const char* sent;  // the stand-in's log after two updates
    };
    // The first screen's sharpening row (0) differs from its display's (8).
    const vsync_case cases[] = {
        {false, true, "set 0 9 1\n"},
        {false, false, ""},
        {true, true, "set_target 8 1 52 0\nset 0 9 1\n"},
        {true, false, "set_target 8 1 52 0\n"},
    };
    const C_PCHAR saved = nv_control_library;
    const std::string fake = std::string(QVK_BINARY_DIR) + "/fake_xnvctrl/libXNVCtrl.so.0";
    nv_control_library = fake.c_str();
    for (const vsync_case& c : cases) {
        SCOPED_TRACE(std::string("active ") + (c.active ? "on" : "off") + ", VSync " + (c.vsync ? "on" : "off"));
        const qvk_test::case_folder folder;
        const std::string log = folder.at("nvctrl.log");
        const qvk_e2e::env_hold log_env("QVK_FAKE_NVCTRL_LOG", log);
        c_nvidia_cpl cpl;
        ASSERT_TRUE(cpl.ready);
        cpl._active = c.active;
        cpl.vsync = c.vsync;
        cpl.update();
        cpl.update();
        EXPECT_EQ(cpl.vsync_sent, c.vsync);
        EXPECT_EQ(read_file(log), c.sent);
        cpl.release();
    }
    nv_control_library = saved;
}

// One screen object per display NV-CONTROL lists on the X screen (two at
// most): its rows from the display target; a changed sharpening row is sent
// scaled onto the display's range, the colour rows (no counterpart) send
// nothing, and the set-up sharpening goes back when the screens go.
TEST_F(NvidiaCpl, NvControlScreensShowTheirDisplays)
{
    char why[256] = {};
    if (system_display_try(why, sizeof why) == nullptr)
        QVK_DISPLAY_MISSING(why);
    struct screen_case {
        const char* name;
        const char* fake_mode;
        INT32 screen_nb;
        const char* sent;  // the stand-in's log after the changes and release
    };
    const screen_case cases[] = {
        {"two displays", "", 2, "set_target 8 1 52 16\nset_target 8 1 52 8\nset_target 8 3 52 0\n"},
        {"one display", "one", 1, "set_target 8 1 52 16\nset_target 8 1 52 8\n"},
    };
    const C_PCHAR saved = nv_control_library;
    const std::string fake = std::string(QVK_BINARY_DIR) + "/fake_xnvctrl/libXNVCtrl.so.0";
    nv_control_library = fake.c_str();
    for (const screen_case& c : cases) {
        SCOPED_TRACE(c.name);
        const qvk_test::case_folder folder;
        const std::string log = folder.at("nvctrl.log");
        const qvk_e2e::env_hold log_env("QVK_FAKE_NVCTRL_LOG", log);
        const qvk_e2e::env_hold mode("QVK_FAKE_NVCTRL", c.fake_mode);
        // DPY-1's maker bytes: "NEC" (14, 5, 3); DPY-3 has no EDID.
        std::string edid(2 * 128, '0');
        edid.replace(16, 4, "38a3");
        const qvk_e2e::env_hold edid_1("QVK_FAKE_NVCTRL_EDID_1", edid);
        const qvk_e2e::env_hold edid_3("QVK_FAKE_NVCTRL_EDID_3", "");
        print_probe probe;
        {
            c_nvidia_cpl cpl;
            ASSERT_TRUE(cpl.ready);
            ASSERT_NE(cpl.screens[0], nullptr);
            EXPECT_EQ(cpl.screens[1] != nullptr, c.screen_nb == 2);
            c_nvidia_cpl_screen& s = *cpl.screens[0];
            EXPECT_STREQ(s.display_name.c_str(), "DP-0");
            EXPECT_STREQ(s.display_model.c_str(), "Stand-In Monitor 27");
            EXPECT_STREQ(s.display_vendor.c_str(), "NEC");
            EXPECT_EQ(s.display_nb, 1);
            EXPECT_EQ(s.display_type, 2);  // "DFP"
            EXPECT_STREQ(s.resolution.c_str(), "2560x1440");
            EXPECT_FLOAT_EQ(s.frequency, 143.998f);
            EXPECT_FLOAT_EQ(s.setup[9], 8.0f / 31.0f);
            EXPECT_EQ(probe.count("Screen 1 moniker : DPY-1"), 1);
            // The link rows reach the screens' rows.
            c_param* link = cpl._params.get_param_by_name("Screen_0->");
            ASSERT_NE(link, nullptr);
            ASSERT_NE(link->more, nullptr);
            EXPECT_EQ(link->more->get_attached_obj(), cpl.screens[0]);
            if (c.screen_nb == 2) {
                c_nvidia_cpl_screen& t = *cpl.screens[1];
                EXPECT_STREQ(t.display_name.c_str(), "HDMI-0");
                EXPECT_STREQ(t.display_vendor.c_str(), "") << "no EDID";
                EXPECT_EQ(t.display_type, 4);  // "TV"
                EXPECT_STREQ(t.resolution.c_str(), "1920x1080");
                EXPECT_FLOAT_EQ(t.frequency, 60.0f) << "from the rate in 1/100 Hz";
                t.values[9] = t.setup[9];
            }
            // Rows set as the display has them, but the first screen's
            // sharpening; its colour rows changed too.
            s.values[9] = 0.5f;
            s.values[0] = 0.9f;
            s.values[6] = 2.0f;
            cpl._active = true;
            cpl.update();
            cpl.update();
            EXPECT_EQ(read_file(log), "set_target 8 1 52 16\n") << "0.5 of 0 to 31, once; no colour attribute";
        }
        EXPECT_EQ(read_file(log), c.sent) << "the set-up sharpening back";
    }
    nv_control_library = saved;
}
