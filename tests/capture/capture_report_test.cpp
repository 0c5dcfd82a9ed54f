// The capture trace switch as the video preferences show it: once the
// capture layer has plugged it, the master's row "verbose_capture" reads and
// writes the switch itself.
#include <gtest/gtest.h>

#include "capture/capture_report.h"
#include "files/pref/pref.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/root.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

namespace {

// Keeps the switch and the pointer to it as they were: both are globals, and the case plugs one
// and flips the other.
class CaptureVerbose : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_pointer = tex_video_capture_verbose;
        saved_switch = capture_verbose;
    }
    void TearDown() override
    {
        // The base is torn down first and the globals are put back last, so nothing done during
        // its teardown can alter the restored values.
        object_model_test::TearDown();
        tex_video_capture_verbose = saved_pointer;
        capture_verbose = saved_switch;
    }
    bool* saved_pointer = nullptr;
    bool saved_switch = false;
};

}  // namespace

TEST_F(CaptureVerbose, VideoMasterRowIsTheSwitch)
{
    capture_verbose_plug();
    EXPECT_EQ(tex_video_capture_verbose, &capture_verbose);
    // Set to true beforehand so that the false found after init_masters() can only come from a
    // write through the plugged pointer.
    capture_verbose = true;
    c_root::pref_node();
    video_pref_masters_plug();
    c_pref::init_masters();
    c_tex_video_master* master = c_tex_video_master::instance;
    ASSERT_NE(master, nullptr);
    EXPECT_FALSE(capture_verbose) << "a new master writes the row's initial value";
    c_param* row = master->_params.get_param(6);
    // Index 6 depends on the order of the master's rows; the name check stops the case if that
    // order changes.
    ASSERT_STREQ(row->get_name(), "verbose_capture");
    row->set_value_from_str("ON");
    EXPECT_TRUE(capture_verbose);
    // Changed behind the row's back: reading "OFF" proves that the row looks at the switch and
    // keeps no copy.
    capture_verbose = false;
    o_str text;
    row->get_value_as_str(text);
    EXPECT_STREQ(text.c_str(), "OFF");
}
