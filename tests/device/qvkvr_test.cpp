// The VR headset without a runtime: its sensors and links, the failing
// open, the eyes not submitted, and the sensors' files beside its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/print_probe.h"
#include "device/qvkvr.h"
#include "device/sensor_6dof.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace fs = std::filesystem;

namespace {

using Headset = object_model_test;

// Checks a c_qvkvr on a machine with no VR runtime. Construction gives it SENSOR_NB sensors as
// branches, and its parameter rows from 6 on link to the first five. An open wish is used up by
// the update() that fails to open, and the eye and frame calls after it must leave the headset
// without a compositor. Saving the headset also writes a lettered file for each of the five linked
// sensors, which loading reads back.
TEST_F(Headset, SixteenSensorsTheFirstFiveLinked)
{
    c_qvkvr vr;
    EXPECT_STREQ(vr.get_class_name(), "qvkvr");
    EXPECT_STREQ(vr.get_class_label(), "openvr");
    EXPECT_EQ(vr._params.nb, c_qvkvr::PARAM_NB);
    EXPECT_EQ(vr.submit_bind_left, 104);
    EXPECT_EQ(vr.submit_bind_right, 105);
    const char* const labels[] = {"Vive_Hmd", "Vive_Ctl_1", "Vive_Ctl_2", "Vive_Ref_1", "Vive_Ref_2"};
    const char* const links[] = {"hmd->", "controller_1->", "controller_2->", "reference_1->", "reference_2->"};
    EXPECT_EQ(vr.get_nb_branch(), c_qvkvr::SENSOR_NB);
    for (INT32 k = 0; k < c_qvkvr::SENSOR_NB; k++) {
        ASSERT_NE(vr.sensors[k], nullptr);
        EXPECT_EQ(vr.sensors[k]->_root, &vr);
        EXPECT_TRUE(vr.sensors[k]->absolute);
        if (k < 5) {
            EXPECT_STREQ(vr.sensors[k]->get_label(), labels[k]);
            // The links start at row 6, so k = 4, "reference_2->", is row 10. A row put in before
            // them would shift this test.
            c_param* link = vr._params.get_param(6 + k);
            EXPECT_STREQ(link->get_name(), links[k]);
            ASSERT_NE(link->more, nullptr);
            EXPECT_EQ(link->more->get_attached_obj(), vr.sensors[k]);
        }
    }
}

TEST_F(Headset, WithoutRuntimeOpenFailsAndNothingIsSubmitted)
{
    print_probe probe;
    c_qvkvr::runtime_start();
    EXPECT_TRUE(probe.has("Runtime installed : No"));
    EXPECT_TRUE(probe.has("Hmd is present : No"));
    EXPECT_EQ(vr_system, nullptr);
    c_qvkvr vr;
    c_qvkvr::instance = &vr;
    vr.submit = true;
    // The failed open clears the wish instead of leaving it for the next frame.
    vr.want_open = true;
    vr.update();
    EXPECT_FALSE(vr.want_open);
    EXPECT_FALSE(vr.is_open);
    EXPECT_FALSE(vr.initialised);
    // submit is on, yet there is no compositor to give the eyes to, so both calls have to return
    // without using it.
    vr_submit_eyes();
    vr_frame_end();
    EXPECT_EQ(vr.compositor, nullptr);
    c_qvkvr::runtime_stop();
    EXPECT_EQ(vr_system, nullptr);
}

TEST_F(Headset, SensorsSavedAndLoadedBesideTheHeadsetFile)
{
    char pattern[] = "/tmp/qvk_headset_XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern must be a writable
    // array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    c_qvkvr vr;
    // The factors 2 to 6 differ from sensor to sensor, so a file read into the wrong sensor would
    // show.
    for (INT32 k = 0; k < 5; k++)
        vr.sensors[k]->translation_factor_x = static_cast<FLOAT32>(k + 2);
    EXPECT_EQ(c_obj_ui::save_to_file(&vr, (folder + "/v").c_str(), vr.get_file_ext()), 0);
    for (char letter : std::string("abcde"))
        EXPECT_TRUE(fs::exists(folder + "/v.qvkvr." + letter + ".sensor_6dof")) << letter;
    // The sixth sensor has no link row, and so no file.
    EXPECT_FALSE(fs::exists(folder + "/v.qvkvr.f.sensor_6dof"));
    c_qvkvr back;
    EXPECT_EQ(c_obj_ui::load_from_file(&back, (folder + "/v").c_str()), 0);
    for (INT32 k = 0; k < 5; k++)
        EXPECT_EQ(back.sensors[k]->translation_factor_x, k + 2.0f) << k;
    // Given an error_code, remove_all reports a failure there instead of throwing.
    std::error_code error;
    fs::remove_all(folder, error);
}

}  // namespace
