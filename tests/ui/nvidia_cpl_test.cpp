// The NVIDIA display objects on a system without the control-panel library:
// the board object reports it once and stays inert; a screen object that
// never read its display sends nothing and restores nothing.
#include <gtest/gtest.h>

#include "base/print_probe.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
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
