// The video-texture master: the values a new master starts with (its
// table's initial values), its file read from bytes written by hand (the
// readers by their names), the row "verbose_capture" writing through to the
// switch it is pointed at, and a save and load round trip.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/pref/pref.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

namespace {

// A file that can't be opened gives an empty string rather than an error, so the searches in the
// saved text then fail and print nothing after them.
std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stands in for the program's own switch. It has static storage, so the pointer set in SetUp stays
// valid through the whole teardown.
bool capture_switch = true;

class TexVideoMaster : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // The pointer is redirected before the masters are initialised, because that is when the
        // row's initial value is written through it. Starting from true makes the write visible:
        // the first test expects false.
        saved_switch = tex_video_capture_verbose;
        tex_video_capture_verbose = &capture_switch;
        capture_switch = true;
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal. On failure, folder stays empty.
        char pattern[] = "/tmp/qvk_tex_video_XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        // Made by the preferences' start, as in the program.
        c_root::pref_node();
        video_pref_masters_plug();
        c_pref::init_masters();
        master = c_tex_video_master::instance;
    }
    void TearDown() override
    {
        // The base teardown runs while the pointer still leads to the test's switch; the program's
        // pointer comes back only afterwards.
        object_model_test::TearDown();
        tex_video_capture_verbose = saved_switch;
        // With an error code, remove_all reports a failed deletion without throwing out of the
        // teardown.
        std::error_code error;
        if (!folder.empty())
            std::filesystem::remove_all(folder, error);
    }
    bool* saved_switch = nullptr;
    std::string folder;
    // Borrowed from the class's instance pointer; the fixture never deletes it.
    c_tex_video_master* master = nullptr;
};

}  // namespace

TEST_F(TexVideoMaster, NewMasterTakesItsInitialValues)
{
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->_params.nb, c_tex_video_master::PARAM_NB);
    EXPECT_TRUE(master->_active);
    EXPECT_FALSE(master->force_keep_on_cpu);
    EXPECT_FALSE(master->flip_bgr);
    EXPECT_TRUE(master->src_aligned_4);
    EXPECT_FALSE(master->force_format_always);
    EXPECT_EQ(master->force_format, 0);
    EXPECT_FALSE(capture_switch) << "the capture switch takes the row's initial value";
    EXPECT_TRUE(master->audio_allow);
    EXPECT_EQ(master->reader_mp4, 1) << "DirectShow";
    EXPECT_EQ(master->reader_mpg, 1);
    EXPECT_EQ(master->reader_mov, 1);
    EXPECT_FALSE(master->timing_print);
}

TEST_F(TexVideoMaster, FileWrittenByHandIsReadAndWrittenBack)
{
    ASSERT_NE(master, nullptr);
    ASSERT_FALSE(folder.empty());
    // The base name carries no extension: load_from_file gets "hand" and reads
    // "hand.tex_video_master".
    const std::string base = folder + "/hand";
    {
        std::ofstream out(base + ".tex_video_master");
        out << "tex_video_master ( Version 0 )\n\t{\n"
               "\tflip_bgr = ON ;\n"
               "\tforce_format = \"RGBA Fp16\" ;\n"
               "\tverbose_capture = ON ;\n"
               "\taudio_allow = OFF ;\n"
               "\treader_mpg = \"File Sequence\" ;\n"
               "\treader_mov = \"Quicktime\" ;\n"
               "\t}\n";
    }
    ASSERT_EQ(c_obj_ui::load_from_file(master, base.c_str()), 0);
    EXPECT_TRUE(master->flip_bgr);
    // Choice rows are written as text but held as numbers: "RGBA Fp16" is 7, "File Sequence" 4 and
    // "Quicktime" 2.
    EXPECT_EQ(master->force_format, 7);
    EXPECT_TRUE(capture_switch);
    EXPECT_FALSE(master->audio_allow);
    EXPECT_EQ(master->reader_mpg, 4);
    EXPECT_EQ(master->reader_mov, 2);
    EXPECT_EQ(master->reader_mp4, 1) << "a row the file leaves out stays";
    EXPECT_EQ(master->get_reader_mpg(), 4);
    EXPECT_EQ(master->get_reader_mov(), 2);
    EXPECT_EQ(master->get_reader_mp4(), 1);

    const std::string copy = folder + "/copy";
    ASSERT_EQ(c_obj_ui::save_to_file(master, copy.c_str(), master->get_file_ext()), 0);
    const std::string text = read_text(copy + ".tex_video_master");
    EXPECT_NE(text.find("\tflip_bgr = ON ;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\treader_mpg = \"File Sequence\" ;\n"), std::string::npos) << text;
    // Moves three values away from what was saved (reader_mpg from 4 to 1), so the checks below
    // pass only if the second load really sets them.
    master->flip_bgr = false;
    master->reader_mpg = 1;
    capture_switch = false;
    ASSERT_EQ(c_obj_ui::load_from_file(master, copy.c_str()), 0);
    EXPECT_TRUE(master->flip_bgr);
    EXPECT_EQ(master->reader_mpg, 4);
    EXPECT_TRUE(capture_switch);
}

TEST_F(TexVideoMaster, DefaultValuesChooseQuicktime)
{
    ASSERT_NE(master, nullptr);
    // Defaults are a separate set from the initial values: the readers go from 1 to 2, flip_bgr
    // turns on and _active turns off.
    master->param_set_to_def();
    EXPECT_EQ(master->reader_mp4, 2) << "Quicktime";
    EXPECT_EQ(master->reader_mpg, 2);
    EXPECT_EQ(master->reader_mov, 2);
    EXPECT_TRUE(capture_switch) << "the row's default reaches the capture switch";
    EXPECT_TRUE(master->flip_bgr);
    EXPECT_FALSE(master->_active);
}
