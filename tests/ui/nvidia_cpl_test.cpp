// The NVIDIA display objects on a system without the control-panel library:
// the board object reports it once and stays inert; a screen object that
// never read its display sends nothing and restores nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/print_probe.h"
#include "common/case_folder.h"
#include "common/env_hold.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "platform/nv_control.h"
#include "ui/nvidia_cpl.h"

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
    EXPECT_EQ(probe.count("Antialiasing setting : 4X"), 1);
    EXPECT_EQ(cpl.screens[0], nullptr) << "NV-CONTROL has no per-display colour controls";
    cpl._active = true;
    cpl.vsync = true;
    cpl.update();
    cpl.update();
    EXPECT_TRUE(cpl.vsync_sent);
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "set 0 9 1\n") << "sync to vertical blank, once";
    cpl.release();
    nv_control_library = saved;
}
