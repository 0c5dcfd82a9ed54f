// The Bumblebee settings object, the Censys 3D settings object with its two
// cameras' files and its binding (a stand-in built from the binding's entry
// table), and the Triclops and PS3 Eye kinds, which bind their libraries
// but never open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "capture/bumblebee.h"
#include "capture/censys.h"
#include "capture/censys_ui.h"
#include "capture/capture_enum.h"
#include "capture/capture_flycap2.h"
#include "capture/capture_flycapture.h"
#include "capture/capture_settings.h"
#include "capture/ps3_eye.h"
#include "capture/triclops.h"
#include "common/case_folder.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// The string has static storage, so the c_str() pointer handed to dll_censys.name stays valid
// through TearDown, which runs after the case's own locals are gone.
const std::string censys_stub = std::string(QVK_BINARY_DIR) + "/fake_censys/libcensys.so";

// The bindings and preferences are process-wide globals, so the fixture resets them after each
// case. Without that, a library bound or found absent in one case would change what the next one
// sees.
class StereoKinds : public object_model_test {
protected:
    void TearDown() override
    {
        // The unload must come before g_censys is cleared, because the bound flag in it is what
        // tells that there is something to unload.
        if (g_censys.bound)
            dll_censys.unload();
        g_censys = {};
        g_triclops.triclops_bound = g_triclops.digiclops_bound = false;
        g_triclops.triclops_absent.clear();
        g_triclops.digiclops_absent.clear();
        // What the start-up pass sets.
        g_ps3_eye = {};
        g_flycap2 = {};
        g_flycapture = {};
        // The preferences are reset here too, so that a case which ends early still leaves both
        // off for the next one.
        ps3eye_allow = false;
        start_with_ptgrey = false;
        object_model_test::TearDown();
    }
};

}  // namespace

// Follows the rows through three sets of values: as constructed, after param_set_to_def and after
// param_set_to_ina. camera_exposure goes 396, 1, 396, which shows that the fresh object holds the
// inactive value and not the default.
TEST_F(StereoKinds, BumblebeeRows)
{
    c_bumblebee b;
    EXPECT_STREQ(b.get_factory()->short_name.c_str(), "bumblebee");
    ASSERT_EQ(b._params.nb, c_bumblebee::PARAM_NB);
    EXPECT_EQ(b.serial_number, 0);
    EXPECT_EQ(b.camera_id, 0);
    EXPECT_EQ(b.get_camera_exposure(), 396);
    EXPECT_EQ(b.get_camera_shutter(), 356);
    EXPECT_EQ(b.get_camera_gain(), 737);
    EXPECT_FLOAT_EQ(b.get_segmentor_delta_disparity(), 0.1f);
    // Set before both resets, so that the check after them can show that the flag is still on.
    b.camera_property_dialog = true;
    b.param_set_to_def();
    EXPECT_EQ(b.camera_exposure, 1);
    o_str rate;
    b._params.get_param_by_name("grabber_frame_rate")->get_value_as_str(rate);
    EXPECT_STREQ(rate.c_str(), "50 %");
    b.param_set_to_ina();
    EXPECT_TRUE(b.get_camera_property_dialog()) << "\"Inactive\" leaves it";
    EXPECT_EQ(b.camera_exposure, 396);
    // The row is set by its label and stored as a number: "Enhanced" becomes 1.
    b._params.get_param_by_name("stereo_quality")->set_value_from_str("Enhanced");
    EXPECT_EQ(b.get_stereo_quality(), 1);
}

TEST_F(StereoKinds, CensysSettingsAndTheCameraFiles)
{
    qvk_test::case_folder folder;
    c_censys_ui* ui = c_obj_ui::obj_new<c_censys_ui>(nullptr);
    ASSERT_NE(ui, nullptr);
    EXPECT_STREQ(ui->get_factory()->short_name.c_str(), "cap_censys");
    // The cameras are members of the settings object, not separate allocations, so deleting ui
    // ends them as well.
    EXPECT_EQ(ui->bumblebee_1._root, ui) << "both cameras are its children";
    EXPECT_EQ(ui->bumblebee_2._root, ui);
    EXPECT_EQ(ui->camera_id, 1);
    EXPECT_EQ(ui->speed, 2);
    EXPECT_EQ(ui->scale_x, 1.0f);
    EXPECT_EQ(ui->stereo_resolution_x, 320);
    EXPECT_FLOAT_EQ(ui->rotation_x, 3.141593f);
    EXPECT_FLOAT_EQ(ui->height_people_max, 2.1f);
    EXPECT_EQ(ui->max_velocity_angle, 20.0f);
    EXPECT_EQ(ui->_params.get_param_by_name("bumblebee_1->")->get_more()->get_attached_obj(), &ui->bumblebee_1);

    // Missing camera files: both cameras unchanged, no error.
    const std::string file = folder.at("x.cap_censys");
    // 800 differs from the fresh 737, so a load that reset the camera would show. The second
    // camera keeps 737 for comparison.
    ui->bumblebee_1.camera_gain = 800;
    {
        print_probe probe;
        EXPECT_EQ(ui->load_do_after(file.c_str()), 0);
        EXPECT_FALSE(probe.has("!!! ERR"));
        EXPECT_EQ(ui->bumblebee_1.camera_gain, 800);
        EXPECT_EQ(ui->bumblebee_2.camera_gain, 737);
    }
    // Each camera gets a change in a different field, so swapped files would be noticed: the first
    // would come back with gain 737 instead of 800.
    ui->bumblebee_2.camera_shutter = 100;
    ui->speed = 3;
    // One save writes three files. The cameras' names are the settings file's full name plus a
    // letter and their own extension: x.cap_censys gives x.cap_censysa.bumblebee and
    // x.cap_censysb.bumblebee.
    ASSERT_EQ(c_obj_ui::save_to_file(ui, folder.at("x").c_str(), "cap_censys"), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.at("x.cap_censysa.bumblebee")));
    EXPECT_TRUE(std::filesystem::exists(folder.at("x.cap_censysb.bumblebee")));
    c_censys_ui* back = c_obj_ui::obj_new<c_censys_ui>(nullptr);
    ASSERT_EQ(c_obj_ui::load_from_file(back, folder.at("x").c_str()), 0);
    EXPECT_EQ(back->speed, 3);
    EXPECT_EQ(back->bumblebee_1.camera_gain, 800);
    EXPECT_EQ(back->bumblebee_2.camera_shutter, 100);
    delete back;
    delete ui;
}

// Walks one shared binding through its states in order: library absent, loaded, asked for again,
// links removed, links restored. Each step relies on the state the step before left.
TEST_F(StereoKinds, CensysBindingAndCapture)
{
    // TearDown does not restore the library name, so the case keeps the old pointer and puts it
    // back itself.
    C_PCHAR saved = dll_censys.name;
    dll_censys.name = QVK_BINARY_DIR "/no_such_folder/libcensys.so";
    EXPECT_EQ(c_capture_censys::do_enum(), 0);
    // This object is made while no device is counted and later reports 1, so its device number has
    // to follow the enumeration instead of being fixed at construction.
    c_capture_censys cap;
    EXPECT_EQ(cap.get_device_nb(), 0);
    dll_censys.name = censys_stub.c_str();
    {
        print_probe probe;
        EXPECT_EQ(c_capture_censys::do_enum(), 1);
        EXPECT_TRUE(probe.has("DLL censys Found 49 link(s) of 49"));
    }
    EXPECT_EQ(cap.get_device_nb(), 1);
    {
        print_probe probe;
        EXPECT_EQ(c_capture_censys::do_enum(), 1);
        EXPECT_FALSE(probe.has("Trying to load library")) << "loaded once";
    }
    // A bound library and one counted device do not make the camera open: the open returns -1, run
    // returns false and there is no image to hand out.
    EXPECT_EQ(cap.open_specific(3, 30, nullptr), -1);
    EXPECT_FALSE(cap.run(true));
    EXPECT_EQ(cap.get_flux(1), nullptr);
    EXPECT_EQ(cap.get_dot_output()->scale[2], 1.0f);
    {
        print_probe probe;
        EXPECT_TRUE(dll_censys.resolve(false));
        EXPECT_TRUE(probe.has("DLL censys Removed 49 link(s) of 49"));
    }
    // The links are restored before the case ends, so that TearDown unloads the binding in the
    // state the enumeration left it in.
    dll_censys.resolve(true);
    dll_censys.name = saved;
}

TEST_F(StereoKinds, TriclopsBindsButNeverOpens)
{
    // Only the triclops name is changed afterwards. The digiclops name stays as it was, so its
    // absence from the output shows that the second library was not tried.
    C_PCHAR saved_t = dll_triclops.name, saved_d = dll_digiclops.name;
    dll_triclops.name = QVK_BINARY_DIR "/no_such_folder/libtriclops.so";
    {
        print_probe probe;
        EXPECT_EQ(c_capture_triclops::do_enum(), 0);
        EXPECT_TRUE(probe.has("libtriclops.so"));
        EXPECT_FALSE(probe.has("digiclops")) << "not asked for without triclops";
    }
    dll_triclops.name = saved_t;
    dll_digiclops.name = saved_d;
    // ui is declared before cap and is therefore destroyed after it, which matters because cap
    // holds a plain pointer to it.
    c_triclops_ui ui;
    EXPECT_EQ(ui.stereo_resolution_x, 320);
    EXPECT_EQ(ui.stereo_resolution_y, 240);
    EXPECT_EQ(ui.disparity_min, 6);
    EXPECT_EQ(ui.disparity_max, 16);
    EXPECT_EQ(ui.surface_validation_size, 200);
    ui._params.get_param_by_name("sub_pixel_interpolation_mapping")->set_value_from_str("7");
    EXPECT_EQ(ui.sub_pixel_interpolation_mapping, 7);
    EXPECT_FALSE(ui.surface_validation);
    EXPECT_EQ(ui.surface_validation_size, 200);
    c_capture_triclops cap;
    cap.ui = &ui;
    // The index given to get_flux_bind counts from 0, so index 1 reads image_2_bind and returns
    // 12, even though get_flux(1) has no image.
    ui.image_2_bind = 12;
    EXPECT_EQ(cap.open_specific(0, 30, nullptr), -1);
    EXPECT_FALSE(cap.run(true));
    EXPECT_EQ(cap.get_flux_nb(), 3);
    EXPECT_EQ(cap.get_flux(1), nullptr);
    EXPECT_EQ(cap.get_flux_bind(1), 12);
    EXPECT_EQ(cap.get_device_nb(), 0);
}

TEST_F(StereoKinds, Ps3EyeAllowedOrNotNeverFindsACamera)
{
    ps3eye_allow = false;
    {
        print_probe probe;
        EXPECT_EQ(c_capture_ps3_eye::do_enum(), 0);
        EXPECT_TRUE(probe.has("Ps3Eye not allowed : goto to prefs (ctrl F10 then under tracker) to change this."));
        EXPECT_FALSE(probe.has("Trying to load library")) << "the library is left alone";
    }
    ps3eye_allow = true;
    // The missing library is tried once: each enumeration after that says
    // the loader's refusal again, without trying.
    for (int pass = 0; pass < 2; pass++) {
        // A new probe for each pass keeps the outputs apart: pass 0 must contain the load attempt,
        // pass 1 must not.
        print_probe probe;
        EXPECT_EQ(c_capture_ps3_eye::do_enum(), 0);
        EXPECT_EQ(probe.has("Trying to load library libPS3EyeMulticam.so"), pass == 0) << "pass " << pass;
        EXPECT_TRUE(probe.has("LoadLibrary error : libPS3EyeMulticam.so")) << "pass " << pass;
        EXPECT_FALSE(probe.has("No camera found"));
    }
    ps3eye_allow = false;
    EXPECT_FALSE(g_ps3_eye.loaded);
    c_capture_ps3_eye cap;
    EXPECT_EQ(cap.open_specific(0, 30, nullptr), -1);
    EXPECT_FALSE(cap.run(true));
    EXPECT_STREQ(cap.crossbar_name.c_str(), "None");
    c_ps3_eye_ui ui;
    ASSERT_EQ(ui._params.nb, c_ps3_eye_ui::PARAM_NB);
    struct row_case {
        const char* row;
        const char* text;
    };
    // The values are compared as text, so the labels are checked along with the numbers, such as
    // "320 x 240" for format.
    const row_case rows[] = {{"use_driver_multiple", "ON"}, {"camera_nb_present", "0"}, {"camera_nb_asked", "1"},
                             {"camera_nb_used", "0"},        {"color", "OFF"},           {"format", "320 x 240"},
                             {"framerate", "50"},            {"wait", "ON"},             {"led", "ON"},
                             {"setting_trig", "OFF"},        {"allow_stop_close", "OFF"}};
    for (const row_case& c : rows) {
        o_str text;
        ui._params.get_param_by_name(c.row)->get_value_as_str(text);
        EXPECT_STREQ(text.c_str(), c.text) << c.row;
    }
}

// The start-up pass looks for no stereo library the preferences do not
// allow, and never for DUOLib (bound when a texture chooses the kind).
TEST_F(StereoKinds, StartUpPassTouchesOnlyAllowedLibraries)
{
    {
        // Calling the PS3 Eye enumeration directly with the preference off prints a "not allowed"
        // line. The start-up pass must not print even that.
        print_probe probe;
        capture_enum_all();
        EXPECT_FALSE(probe.has("Ps3Eye"));
        EXPECT_FALSE(probe.has("libPS3EyeMulticam.so"));
        EXPECT_FALSE(probe.has("libtriclops.so"));
        EXPECT_FALSE(probe.has("libDUO.so"));
    }
    ps3eye_allow = true;
    start_with_ptgrey = true;
    print_probe probe;
    capture_enum_all();
    ps3eye_allow = false;
    start_with_ptgrey = false;
    EXPECT_TRUE(probe.has("LoadLibrary error : libPS3EyeMulticam.so"));
    EXPECT_TRUE(probe.has("LoadLibrary error : libtriclops.so"));
    EXPECT_TRUE(probe.has("LoadLibrary error : libcensys.so"));
    EXPECT_FALSE(probe.has("digiclops"));
    EXPECT_FALSE(probe.has("libDUO.so"));
}

// The start-up pass runs the kinds behind "start_with_ptgrey" first, then
// the video kinds, and the uEye kind after them.
TEST_F(StereoKinds, StartUpPassRunsTheKindsInTheirOrder)
{
    start_with_ptgrey = true;
    // The print layer counts repeated lines, and earlier cases in the same process may have
    // printed the same refusals. The reset lets them appear here as new lines.
    print_repeats_reset();
    print_probe probe;
    capture_enum_all();
    start_with_ptgrey = false;
    const std::vector<std::string> lines = probe.lines();
    // Gives the index of the first line holding the text, or -1 when there is none. A -1 would
    // pass the "less than" checks below, so the ASSERT_GE lines have to come first.
    auto first = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i].find(text) != std::string::npos)
                return static_cast<long>(i);
        return -1L;
    };
    const long flycapture = first("libPGRFlyCapture.so");
    const long censys = first("libcensys.so");
    const long ueye = first("# uEye : Could not load");
    ASSERT_GE(flycapture, 0);
    ASSERT_GE(censys, 0);
    ASSERT_GE(ueye, 0);
    EXPECT_LT(flycapture, censys);
    EXPECT_LT(censys, ueye);
}
