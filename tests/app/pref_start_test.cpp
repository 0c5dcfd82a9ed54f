// The starting preferences: the class, the 99 rows against the written
// table, the settings they are bound to, the default action, the time-code
// rate after a load, the folder-pool link and the file round trip.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/pref_plug.h"
#include "app/start_settings.h"
#include "bdd/image/opencv_settings.h"
#include "capture/capture_settings.h"
#include "device/device_settings.h"
#include "files/env/file_dialogs.h"
#include "files/folders/dir_pool.h"
#include "files/pref_table_check.h"
#include "files/pref/pref_start.h"
#include "files/scratch_folder.h"
#include "files/temp_folder.h"
#include "gol/core/gol_settings.h"
#include "image/bank_settings.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "platform/file_dialog.h"
#include "tree/tree_settings.h"

using namespace pref_table;

namespace {

// "No" takes entry 0, so the entry number of a port equals its Com number: "Com12" is entry 12,
// and a setting of 0 means no port. The list has 33 names.
std::vector<std::string> ports()
{
    std::vector<std::string> names = {"No"};
    for (int i = 1; i <= 32; i++)
        names.push_back("Com" + std::to_string(i));
    return names;
}

// Both version rows start at entry 1, "TNG 3", while their default is entry 0, "TNG 2".
const std::vector<std::string> TNG = {"TNG 2", "TNG 3"};

// The table as the starting preferences are described: name, type, start
// value, default, limits and the setting each row edits.
std::vector<row> expected_rows()
{
    using namespace GOL;
    // Short names for the types that text() and read_only() take, since those helpers serve more
    // than one type.
    const UINT32 STR = param_type::String;
    const UINT32 FNAME = param_type::File_name;
    const UINT32 INT = param_type::Int32;
    // For int32 rows the numbers are start, default, minimum and maximum: midi_nb starts at 0,
    // defaults to 1 and stays within 0 to 26. A group's number counts the rows that belong to it,
    // so adding a row means raising that number too. Start and default are separate values:
    // creation writes the first, the default action the second.
    return {
        group("Tracker Start...", 33),
        off("start_with_openvr", &start_with_openvr),
        int32("midi_nb", 0, 1, 0, 26, &midi_nb),
        int32("ftdi_nb", 0, 1, 0, 26, &ftdi_nb),
        int32("hid_nb", 0, 1, 0, 26, &hid_nb),
        off("start_with_dmx", &start_with_dmx),
        off("start_with_joystick", &start_with_joystick),
        off("start_with_joystick_b", &start_with_joystick_b),
        off("start_with_ptgrey", &start_with_ptgrey),
        off("start_with_jai", &start_with_jai),
        off("ps3eye_allow", &ps3eye_allow),
        off("kinect_allow", &kinect_allow),
        off("kinect_azure", &kinect_azure),
        off("kinect_v2", &kinect_v2),
        off("kinect_sdk", &kinect_sdk),
        off("realsense_allow", &realsense_allow),
        symbolic("neat_port_channel_one", 0, 1, ports(), &neat_port_channel_one),
        symbolic("neat_tng_version_one", 1, 0, TNG, &neat_tng_version_one),
        symbolic("neat_port_channel_two", 0, 1, ports(), &neat_port_channel_two),
        symbolic("neat_tng_version_two", 1, 0, TNG, &neat_tng_version_two),
        symbolic("glove_a_port_nb", 0, 1, ports(), &glove_a_port_nb),
        symbolic("glove_b_port_nb", 0, 1, ports(), &glove_b_port_nb),
        off("start_with_spaceball", &start_with_spaceball),
        off("start_with_magellan", &start_with_magellan),
        symbolic("isense_port_nb", 0, 1, ports(), &isense_port_nb),
        off("start_with_polhemus", &start_with_polhemus),
        off("start_with_pcbird", &start_with_pcbird),
        symbolic("nvision_port_nb", 0, 1, ports(), &nvision_port_nb),
        symbolic("analog_way_port_nb", 0, 1, ports(), &analog_way_port_nb),
        symbolic("doremi_port_nb", 0, 1, ports(), &doremi_port_nb),
        off("start_with_toaster", &start_with_toaster),
        off("start_with_hydra", &start_with_hydra),
        off("start_with_wacom", &start_with_wacom),
        off("start_with_mediapipe", &start_with_mediapipe),

        group("Graphic Asked...", 19),
        on("start_with_depth", &start_with_depth),
        on("start_with_double", &start_with_double),
        off("start_with_alpha", &start_with_alpha),
        off("start_with_stereo", &start_with_stereo),
        off("start_with_stencil", &start_with_stencil),
        off("start_with_multisample", &start_with_multisample),
        off("start_with_debug", &start_with_debug),
        int32("start_window_x", 1200, 0, INT32_LOW, INT32_HIGH, &start_window_x),
        int32("start_window_y", 1200, 0, INT32_LOW, INT32_HIGH, &start_window_y),
        int32("start_window_size_x", 320, 1, 1, INT32_HIGH, &start_window_size_x),
        int32("start_window_size_y", 240, 1, 1, INT32_HIGH, &start_window_size_y),
        int32("start_opengl_major", 0, 3, INT32_LOW, INT32_HIGH, &start_opengl_major),
        int32("start_opengl_minor", 0, 1, INT32_LOW, INT32_HIGH, &start_opengl_minor),
        symbolic("start_opengl_profile", 2, 1, {"No", "Core", "Compatibility"}, &start_opengl_profile),
        off("opencl_allow", &opencl_allow),
        off("opencl_context_by_program", &opencl_context_by_program),
        off("opencl_image_format_verbose", &opencl_image_format_verbose),
        text("opencv_opencl_device_wanted", STR, &opencv_opencl_device_wanted),
        off("opencv_start_with_cuda", &opencv_start_with_cuda),

        group("Graphic bit nb...", 11),
        read_only("bit_nb_red", INT, &bit_nb_red),
        read_only("bit_nb_green", INT, &bit_nb_green),
        read_only("bit_nb_blue", INT, &bit_nb_blue),
        read_only("bit_nb_alpha", INT, &bit_nb_alpha),
        read_only("bit_nb_depth", INT, &bit_nb_depth),
        read_only("bit_nb_index", INT, &bit_nb_index),
        read_only("bit_nb_stencil", INT, &bit_nb_stencil),
        read_only("bit_nb_accumulation_red", INT, &bit_nb_accumulation_red),
        read_only("bit_nb_accumulation_green", INT, &bit_nb_accumulation_green),
        read_only("bit_nb_accumulation_blue", INT, &bit_nb_accumulation_blue),
        read_only("bit_nb_accumulation_alpha", INT, &bit_nb_accumulation_alpha),

        group("Quorvel Start...", 11),
        int32("bank_2d_nb", 32, 256, 18, 2048, &bank_2d_nb),
        int32("bank_2d_size", 32, 1, 1, 128, &bank_2d_size),
        int32("bank_3d_nb", 1, 4, 18, 128, &bank_3d_nb),
        int32("bank_3d_size", 32, 1, 1, 128, &bank_3d_size),
        int32("bank_text_nb", 8, 1, 1, 128, &bank_text_nb),
        int32("bank_text_size", 32, 1, 1, 128, &bank_text_size),
        int32("trax_sample_nb", 128, 512, 1, INT32_HIGH, &trax_sample_nb),
        off("module_force_load_all", &module_force_load_all),
        off("preload_data", &preload_data),
        // The seven names are free.
        symbolic("special_type", 0, 1, {"", "", "", "", "", "", ""}, &special_type),
        fp32("font_precision", 1, 0, 0, FP32_HIGH, &font_precision),

        group("Screen Resolution Start...", 8),
        off("screen_change_force", &screen_change_force),
        off("screen_size_force", &screen_size_force),
        int32("screen_width", 640, 1280, 1, INT32_HIGH, &screen_width),
        int32("screen_height", 480, 1024, 1, INT32_HIGH, &screen_height),
        off("screen_bits_per_pixel_force", &screen_bits_per_pixel_force),
        int32("screen_bits_per_pixel_nb", 32, 16, 1, INT32_HIGH, &screen_bits_per_pixel_nb),
        off("screen_frequency_force", &screen_frequency_force),
        int32("screen_frequency", 75, 60, 1, INT32_HIGH, &screen_frequency),

        link("Directory Pool->"),

        group("system...", 2),
        on("keep_system_awake", &keep_system_awake),
        on("keep_display_on", &keep_display_on),

        group("Misc...", 3),
        on("dll_wrap_verbose", &dll_wrap_verbose),
        off("start_with_lenticular", &start_with_lenticular),
        symbolic("timecode_image_per_second", 1, 0, {"24", "25", "30", "50", "60", "75", "100"},
                 &timecode_image_per_second),

        group("Private...", 3),
        int32("camera_format", 24, 1, -1, 24, &camera_format),
        int32("camera_format_last", 11, 1, -1, 24, &camera_format_last),
        text("file_dialog_path", FNAME, &file_dialog_path),
    };
}

// Every bound setting set to a value that no row starts with, so that the
// creation of the object visibly writes each one.
void scramble_settings()
{
    // Group titles and the link have no setting behind them, so the loop passes over the rows that
    // are not of the value kind.
    for (const row& r : expected_rows()) {
        if (r.k != kind::value)
            continue;
        // The table keeps a const pointer because the checks just read through it. The settings
        // themselves are ordinary variables, so writing through the cast pointer is allowed.
        void* v = const_cast<void*>(r.value);
        // The row's type decides how many bytes are written. A row listed with the wrong type
        // would make this write spill into whatever lies next to the setting.
        switch (param_type_kind(r.type)) {
        // The opposite of the start value: a row that starts on, such as start_with_depth, is set
        // to false.
        case param_kind::Bool: *(bool*)v = r.ina == 0; break;
        // Adding 7 gives a value that differs from the start and may lie outside the row's limits,
        // because it goes straight into the setting: midi_nb becomes 7, and bank_3d_nb becomes 8,
        // which is also not the 18 it is held to.
        case param_kind::Int32: *(INT32*)v = (INT32)r.ina + 7; break;
        case param_kind::UInt32: *(UINT32*)v = (UINT32)r.ina + 7; break;
        case param_kind::Fp32: *(FLOAT32*)v = (FLOAT32)r.ina + 7; break;
        // The text rows start empty, so any text shows whether creation cleared them.
        case param_kind::Str: ((o_str*)v)->set("scrambled"); break;
        default: break;
        }
    }
}

// Fixture with one preferences object created over scrambled settings. The settings are globals
// that outlive the object, so TearDown() has to bring them back to their start values.
class PrefStartTest : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // Plugging in comes before the object is created; the Class test also finds the factory by
        // its name afterwards.
        pref_plug();  // as the program's start does
        scramble_settings();
        pref = c_obj_ui::obj_new<c_pref_start>(nullptr);
        // A fatal failure in SetUp() skips the test body but still runs TearDown(), which is why
        // TearDown() checks pref for null.
        ASSERT_NE(pref, nullptr);
    }
    void TearDown() override
    {
        // Back to the start values for the other tests of the process.
        if (pref)
            pref->param_set_to_ina();
        // The duration is no row of the table, so resetting the rows does not reach it. 1/25 is
        // the value that belongs to the start entry "25".
        timecode_frame_duration = 1.0 / 25.0;
        object_model_test::TearDown();
    }
    // Rows are found by the name written in the table, so the link is looked up as "Directory
    // Pool->", arrow included.
    c_param* param(const char* name) { return pref->_params.get_param_by_name(name); }

    c_pref_start* pref = nullptr;
};

}  // namespace

TEST_F(PrefStartTest, Class)
{
    EXPECT_STREQ(pref->get_class_name(), "pref_start");
    EXPECT_STREQ(pref->get_class_label(), "Starting Preferences");
    EXPECT_STREQ(pref->get_file_ext(), "pref_start");
    EXPECT_EQ(c_pref_start::get_factory()->super, c_obj_ui::get_factory());
    EXPECT_EQ(c_factory_base::get_factory_by_name("pref_start"), c_pref_start::get_factory());
    // A second object made straight from the factory. The test owns it and deletes it below.
    c_obj_ui* made = c_pref_start::get_factory()->create_obj();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->_params.nb, c_pref_start::PARAM_NB);
    delete made;
}

// The rows, their numbers and their bindings, and the start values that
// creation writes into the settings (no file read).
TEST_F(PrefStartTest, RowsMatchTheTable)
{
    const std::vector<row> rows = expected_rows();
    // 8 group titles, 90 rows inside the groups (33 + 19 + 11 + 11 + 8 + 2 + 3 + 3) and 1 link
    // make 99.
    ASSERT_EQ(rows.size(), 99u);
    check_table(pref, rows);
}

TEST_F(PrefStartTest, FirstStartWithoutFile)
{
    // No device or camera starts.
    for (bool* device : {&start_with_openvr, &start_with_dmx, &start_with_joystick, &start_with_spaceball,
                         &start_with_polhemus, &kinect_allow, &realsense_allow, &start_with_ptgrey})
        EXPECT_FALSE(*device);
    EXPECT_EQ(midi_nb, 0);
    // Entry 0 of ports() is "No".
    EXPECT_EQ(neat_port_channel_one, 0u);
    // A double-buffered pixel format with a depth buffer and no stencil, no
    // context version and the compatibility profile.
    EXPECT_TRUE(start_with_double);
    EXPECT_TRUE(start_with_depth);
    EXPECT_FALSE(start_with_stencil);
    EXPECT_EQ(start_opengl_major, 0);
    // Entry 2 of "No", "Core", "Compatibility".
    EXPECT_EQ(start_opengl_profile, 2u);
    // 32 2D banks of 32 images; 18 3D banks (the start value 1 is below the
    // minimum).
    EXPECT_EQ(bank_2d_nb, 32);
    EXPECT_EQ(bank_3d_nb, 18);
    EXPECT_EQ(bank_2d_size, 32);
    EXPECT_EQ(opencv_opencl_device_wanted.len, 0);
    EXPECT_EQ(file_dialog_path.len, 0);
}

TEST_F(PrefStartTest, DefaultActionSwitchesDevicesOnAndAsksCore31)
{
    // This applies the default column, where device rows that start off are switched on.
    pref->param_set_to_def();
    // The rows live as long as the loop reads them.
    const auto rows = expected_rows();
    for (const row* r : select(rows, kind::value)) {
        // Numeric rows are checked one by one further down, because their limits can hold a
        // default to another value.
        if (r->type != param_type::Bool)
            continue;
        SCOPED_TRACE(r->name);
        // The table keeps the default of a switch as a number, so it is turned into a bool before
        // the comparison.
        EXPECT_EQ(*(const bool*)r->value, r->def != 0);
    }
    EXPECT_TRUE(start_with_openvr);
    EXPECT_EQ(midi_nb, 1);
    // Entry 1 is "Com1".
    EXPECT_EQ(neat_port_channel_one, 1u);
    EXPECT_EQ(start_opengl_major, 3);
    EXPECT_EQ(start_opengl_minor, 1);
    // Entry 1 is "Core"; together with major 3 and minor 1 this asks for a core 3.1 context.
    EXPECT_EQ(start_opengl_profile, 1u);
    EXPECT_EQ(bank_2d_nb, 256);
    // The default 4 lies below the minimum 18.
    EXPECT_EQ(bank_3d_nb, 18);
    EXPECT_EQ(screen_width, 1280);
    EXPECT_EQ(camera_format, 1);
}

TEST_F(PrefStartTest, EditsReachTheSettingsWithinLimits)
{
    // Out-of-range edits are held at the nearest limit rather than dropped: camera_format takes -5
    // as -1 and 30 as 24, bank_2d_nb takes 3 as 18 and 5000 as 2048. start_window_x spans the
    // whole INT32 range, so -300 passes unchanged.
    struct {
        const char* name;
        double value;
        double expected;
        const INT32* setting;
    } cases[] = {
        {"camera_format", -1, -1, &camera_format},
        {"camera_format", -5, -1, &camera_format},
        {"camera_format", 30, 24, &camera_format},
        {"bank_2d_nb", 3, 18, &bank_2d_nb},
        {"bank_2d_nb", 5000, 2048, &bank_2d_nb},
        {"bank_3d_nb", 0, 18, &bank_3d_nb},
        {"midi_nb", 40, 26, &midi_nb},
        {"screen_width", 0, 1, &screen_width},
        {"start_window_x", -300, -300, &start_window_x},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        c_param* p = param(c.name);
        ASSERT_NE(p, nullptr);
        p->set_value_num_from_double(c.value);
        // The check reads the bound setting itself and not the row, which shows that an edit
        // arrives there at once.
        EXPECT_EQ(*c.setting, (INT32)c.expected);
    }
    // Symbolic rows take their names.
    ASSERT_EQ(param("isense_port_nb")->set_value_from_str("Com12"), QVK_OK);
    EXPECT_EQ(isense_port_nb, 12u);
    ASSERT_EQ(param("start_opengl_profile")->set_value_from_str("Core"), QVK_OK);
    EXPECT_EQ(start_opengl_profile, 1u);
    // Read-only rows refuse edits.
    GOL::bit_nb_depth = 24;
    // The refusal shows twice: in the returned code and in the setting, which keeps its 24.
    EXPECT_NE(param("bit_nb_depth")->set_value_num_from_double(8), QVK_OK);
    EXPECT_EQ(GOL::bit_nb_depth, 24);
    // The default action has to pass over read-only rows as well.
    pref->param_set_to_def();
    EXPECT_EQ(GOL::bit_nb_depth, 24);
    // The setting is global and this test wrote it directly, so it is put back by hand for later
    // tests.
    GOL::bit_nb_depth = 0;
}

TEST_F(PrefStartTest, LoadSetsTheTimeCodeFrameDuration)
{
    // Same order as the names of the timecode_image_per_second row, so one index serves for both.
    const double per_second[] = {24, 25, 30, 50, 60, 75, 100};
    for (UINT32 entry = 0; entry < 7; entry++) {
        SCOPED_TRACE(entry);
        // The row takes the entry number and not the rate: 4 stands for "60".
        param("timecode_image_per_second")->set_value_num_from_double(entry);
        // Cleared on each turn, so a duration left from the previous entry cannot pass the check.
        timecode_frame_duration = 0;
        EXPECT_EQ(pref->load_do_after(""), 0);
        EXPECT_DOUBLE_EQ(timecode_frame_duration, 1.0 / per_second[entry]);
    }
    // Changing the row alone does not change the duration before a load.
    param("timecode_image_per_second")->set_value_num_from_double(4);
    param("timecode_image_per_second")->set_value_num_from_double(0);
    // The last load in the loop was made with entry 6, "100", and its duration is still in force
    // after the two edits.
    EXPECT_DOUBLE_EQ(timecode_frame_duration, 1.0 / 100);
    // A stray entry falls back to 25 images per second.
    timecode_image_per_second = 99;
    pref->load_do_after("");
    EXPECT_DOUBLE_EQ(timecode_frame_duration, 1.0 / 25);
    // The other two hooks also answer 0.
    EXPECT_EQ(pref->load_do_before(""), 0);
    EXPECT_EQ(pref->save_do_before(""), 0);
}

TEST_F(PrefStartTest, DirectoryPoolLink)
{
    c_param* link = param("Directory Pool->");
    ASSERT_NE(link, nullptr);
    // The test needs to start without a pool. One left over by another test would make the first
    // check below meaningless.
    ASSERT_EQ(c_dir_pool::instance, nullptr);
    pref->param_update_flags();
    // Before a pool has been attached, more may still be null, so the comparison allows for both
    // forms of "nothing attached".
    EXPECT_EQ(link->more ? link->more->get_attached_obj() : nullptr, nullptr);

    c_dir_pool* pool = c_obj_ui::obj_new<c_dir_pool>(nullptr);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(c_dir_pool::instance, pool);
    // The link follows the pool when the flags are updated, so the call is repeated after the pool
    // is created and again after it is deleted.
    pref->param_update_flags();
    ASSERT_NE(link->more, nullptr);
    EXPECT_EQ(link->more->get_attached_obj(), pool);
    // The link leads to the pool's own parameter header, not to a copy of its rows.
    EXPECT_EQ(link->more->link, pool->get_param_header());

    delete pool;
    ASSERT_EQ(c_dir_pool::instance, nullptr);
    pref->param_update_flags();
    // The extra data made for the link stays in place, so it is read without a null check; just
    // the attached object is gone.
    EXPECT_EQ(link->more->get_attached_obj(), nullptr);
}

// The parameter file: no file leaves the start values; a saved file holds
// only the changed rows that are saved, and loading it restores them.
TEST_F(PrefStartTest, FileRoundTrip)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    // The path has no extension. Loading and saving work on "default.pref_start", as the read
    // further down shows.
    const std::string base = folder.path("default");

    // Cleared first, so the 1/25 below proves that the duration is set even when there is no file
    // to read.
    timecode_frame_duration = 0;
    // A missing file counts as success and returns 0.
    ASSERT_EQ(c_obj_ui::load_from_file(pref, base.c_str()), 0);
    check_table(pref, expected_rows());
    EXPECT_DOUBLE_EQ(timecode_frame_duration, 1.0 / 25);

    param("bank_2d_nb")->set_value_num_from_double(64);
    param("start_with_dmx")->set_value_num_from_bool(true);
    param("start_with_depth")->set_value_num_from_bool(false);
    param("isense_port_nb")->set_value_from_str("Com3");
    param("timecode_image_per_second")->set_value_num_from_double(4);
    param("camera_format")->set_value_num_from_double(-1);
    // 0.5 has an exact binary form, so both the written text and the value read back match without
    // rounding.
    param("font_precision")->set_value_num_from_double(0.5);
    param("opencv_opencl_device_wanted")->set_value_str("GPU 1");
    param("file_dialog_path")->set_value_str("/data/shows");
    // The row now differs from its start, so its absence from the file is due to its being
    // read-only and not to its being unchanged.
    GOL::bit_nb_depth = 24;
    ASSERT_EQ(c_obj_ui::save_to_file(pref, base.c_str(), pref->get_file_ext()), 0);

    const std::string text = folder.read("default.pref_start");
    ASSERT_FALSE(text.empty());
    // rfind() with position 0 can match just at the start of the text, which makes this a test for
    // the prefix.
    EXPECT_EQ(text.rfind("pref_start ( Version ", 0), 0u) << text;
    // Switches are written as ON or OFF, numbers bare, and symbolic rows by their quoted name:
    // entry 3 of the port list appears as "Com3" and entry 4 of the rates as "60".
    for (const char* written :
         {"bank_2d_nb = 64 ;", "start_with_dmx = ON ;", "start_with_depth = OFF ;", "isense_port_nb = \"Com3\" ;",
          "timecode_image_per_second = \"60\" ;", "camera_format = -1 ;", "font_precision = 0.5 ;",
          "opencv_opencl_device_wanted = \"GPU 1\" ;", "file_dialog_path = \"/data/shows\" ;"})
        EXPECT_NE(text.find(written), std::string::npos) << written << "\n" << text;
    // Unchanged rows, read-only rows, group titles and the link stay out.
    for (const char* absent : {"midi_nb", "bank_2d_size", "bit_nb_depth", "Tracker Start", "Directory Pool"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;

    // Back to the start values, so what the checks after the load find can have come just from the
    // file.
    pref->param_set_to_ina();
    // A third value, neither the 0 of a fresh start nor the 24 present at the save, so a load that
    // touched the row would show.
    GOL::bit_nb_depth = 8;
    EXPECT_EQ(bank_2d_nb, 32);
    timecode_frame_duration = 0;
    ASSERT_EQ(c_obj_ui::load_from_file(pref, base.c_str()), 0);
    EXPECT_EQ(bank_2d_nb, 64);
    EXPECT_TRUE(start_with_dmx);
    EXPECT_FALSE(start_with_depth);
    EXPECT_EQ(isense_port_nb, 3u);
    EXPECT_EQ(timecode_image_per_second, 4u);
    // The load recomputes the duration from the restored entry: 4 is "60", hence 1/60.
    EXPECT_DOUBLE_EQ(timecode_frame_duration, 1.0 / 60);
    EXPECT_EQ(camera_format, -1);
    EXPECT_FLOAT_EQ(font_precision, 0.5f);
    EXPECT_STREQ(opencv_opencl_device_wanted.c_str(), "GPU 1");
    EXPECT_STREQ(file_dialog_path.c_str(), "/data/shows");
    EXPECT_EQ(GOL::bit_nb_depth, 8);
    // midi_nb is not in the file and keeps its start value.
    EXPECT_EQ(midi_nb, 0);
    GOL::bit_nb_depth = 0;
}

// A file written by hand: the time-code rate (entry 4, "60") takes effect at
// the load, a read-only row named in it is left alone, a value beyond a
// limit is held.
TEST_F(PrefStartTest, HandWrittenFile)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    // The text is laid out the way a save writes it: a header with the class name and version,
    // then one "name = value ;" per line between braces.
    folder.write("default.pref_start", "pref_start ( Version 0 )\n\t{\n\ttimecode_image_per_second = \"60\" ;\n"
                                       "\tbit_nb_stencil = 8 ;\n\tbank_3d_nb = 500 ;\n\t}\n");
    GOL::bit_nb_stencil = 0;
    ASSERT_EQ(c_obj_ui::load_from_file(pref, folder.path("default").c_str()), 0);
    EXPECT_DOUBLE_EQ(timecode_frame_duration, 1.0 / 60);
    // The file asks for 8, yet the setting keeps the 0 it had before the load.
    EXPECT_EQ(GOL::bit_nb_stencil, 0);
    // 500 lies above the row's maximum of 128 and is held there.
    EXPECT_EQ(bank_3d_nb, 128);
}

// The folder the file names is where the dialogs start; a save keeps the
// folder a dialog chose since, and an edit of the row while no dialog chose
// one. A dialog open at the load (its lock held) keeps its own folder.
TEST_F(PrefStartTest, TheDialogsStartInTheSavedFolderAndASaveKeepsTheirChoice)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string base = folder.path("default");
    const std::string start = folder.path("start"), chosen = folder.path("chosen");
    // The saved folder is there, as a folder a dialog was left in is.
    std::filesystem::create_directories(start);
    // A stand-in for the dialog program: its arguments to "args", the
    // chosen folder on its output.
    const std::string program = folder.path("dialog.sh");
    {
        // The stream lives in its own block so that the script is flushed and closed before it is
        // run. Linux refuses to execute a file that is still open for writing.
        std::ofstream out(program);
        // The script writes each argument on a line of its own, so a later check can match one
        // whole argument up to its newline. The chosen folder is printed without a newline.
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << folder.path("args")
            << "\"\nprintf '%s' \"" << chosen << "\"\n";
    }
    // The script is started as a program, which needs the execute permission.
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // Copied into a string of its own, because the global it comes from is overwritten during the
    // test.
    const std::string kept_folder = dialog_last_folder.c_str();
    system_file_dialog_set_program(program.c_str());
    // A destructor does the clean-up, so it also runs when an ASSERT leaves the test early. The
    // object is declared after the scratch folder and is therefore destroyed before it.
    struct restore {
        std::string folder;
        ~restore()
        {
            system_file_dialog_set_program(nullptr);
            dialog_last_folder.set(folder.c_str());
        }
    } restored{kept_folder};

    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the load. Here the extension has to be written out.
        std::ofstream(base + ".pref_start") << "pref_start ( Version 0 )\n\t{\n\tfile_dialog_path = \"" << start
                                            << "\" ;\n\t}\n";
    }
    ASSERT_EQ(c_obj_ui::load_from_file(pref, base.c_str()), 0);
    // Loading hands the row's folder on to the dialogs.
    EXPECT_STREQ(dialog_last_folder.c_str(), start.c_str());
    o_str result;
    ASSERT_EQ(dialog_folder(result, "Folder", nullptr), 0);
    EXPECT_STREQ(result.c_str(), chosen.c_str());
    // The start folder is passed with a slash at its end. The newline in the pattern makes sure
    // that nothing follows it in that argument.
    EXPECT_NE(folder.read("args").find("--filename=" + start + "/\n"), std::string::npos) << folder.read("args");

    // The row still holds the start folder from the load, so the save has to take over the
    // dialogs' folder before writing.
    ASSERT_EQ(c_obj_ui::save_to_file(pref, base.c_str(), pref->get_file_ext()), 0);
    EXPECT_NE(folder.read("default.pref_start").find("file_dialog_path = \"" + chosen + "\" ;"), std::string::npos)
        << folder.read("default.pref_start");
    // No dialog since: the row's own edit is saved.
    param("file_dialog_path")->set_value_str("/data/shows");
    // The dialogs' folder is still the chosen one here, but it has not changed since the last
    // save, so it must not overwrite the edited row.
    ASSERT_EQ(c_obj_ui::save_to_file(pref, base.c_str(), pref->get_file_ext()), 0);
    EXPECT_NE(folder.read("default.pref_start").find("file_dialog_path = \"/data/shows\" ;"), std::string::npos)
        << folder.read("default.pref_start");
    // A load while a dialog is open leaves the dialogs' folder to it.
    {
        // Holding the lock plays the part of an open dialog. The load runs on this same thread, so
        // a load that waited for the lock would not return.
        std::lock_guard<qvk::c_mutex> open_dialog(dialog_lock);
        ASSERT_EQ(c_obj_ui::load_from_file(pref, base.c_str()), 0);
        // The file now names /data/shows, but the dialogs keep the chosen folder.
        EXPECT_STREQ(dialog_last_folder.c_str(), chosen.c_str());
    }
    // The lock was released at the end of the block, so the same load now reaches the dialogs'
    // folder.
    ASSERT_EQ(c_obj_ui::load_from_file(pref, base.c_str()), 0);
    EXPECT_STREQ(dialog_last_folder.c_str(), "/data/shows");
}
