// The texture-stream master: the values a new master starts with (its
// table's initial values, written through to the GL layer's pool switches
// and the read-back switches), its file read from bytes written by hand
// (read-outs stay as the program set them), and a save and load round trip.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/pref/pref.h"
#include "gol/fbo/fbo_readback.h"
#include "gol/core/gol_settings.h"
#include "gol/core/pbo_pool.h"
#include "gol/tex/pbo_users.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/root.h"
#include "video/texture_flux_master.h"

namespace {

// A file that cannot be opened gives an empty string, not an error. A search that expects a row
// then fails, but a check that a name is absent would pass, so pair such a check with at least one
// row that must be found.
std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The switches copied here are globals that outlive a test. SetUp copies them and TearDown puts
// them back, so a test can change them without affecting the next one.
class TextureFluxMaster : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // Taken before init_masters, which writes the table's initial values through to these
        // globals. The list fills the struct by position and every member is a bool, so a swapped
        // pair would still compile; keep this order equal to the declaration of saved.
        saved = {GOL::b_pbo_can,         GOL::pbo_use_several,       GOL::pbo_free_dealloc,
                 GOL::pbo_use_double_buffer, GOL::pbo_use_buffer_range, move_from_gpu_use_pbo,
                 move_from_gpu_bgr};
        // mkdtemp overwrites the X characters in place, so this must be a writable array. On
        // failure folder stays empty, which a test that writes files has to check first.
        char pattern[] = "/tmp/qvk_flux_XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        // Made by the preferences' start, as in the program.
        c_root::pref_node();
        video_pref_masters_plug();
        c_pref::init_masters();
        master = c_texture_flux_master::instance;
    }
    void TearDown() override
    {
        object_model_test::TearDown();
        std::error_code error;
        // The error_code overload reports a failed removal without throwing, so the restores below
        // still run.
        if (!folder.empty())
            std::filesystem::remove_all(folder, error);
        GOL::b_pbo_can = saved.pbo_can;
        GOL::pbo_use_several = saved.several;
        GOL::pbo_free_dealloc = saved.free_dealloc;
        GOL::pbo_use_double_buffer = saved.double_buffer;
        GOL::pbo_use_buffer_range = saved.buffer_range;
        move_from_gpu_use_pbo = saved.use_pbo;
        move_from_gpu_bgr = saved.bgr;
    }
    struct {
        bool pbo_can, several, free_dealloc, double_buffer, buffer_range, use_pbo, bgr;
    } saved{};
    std::string folder;
    c_texture_flux_master* master = nullptr;
};

}  // namespace

TEST_F(TextureFluxMaster, NewMasterTakesItsInitialValues)
{
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->_params.nb, c_texture_flux_master::PARAM_NB);
    EXPECT_TRUE(master->verbose);
    EXPECT_FALSE(master->pbo_use);
    EXPECT_EQ(master->pbo_requested_nb, 16);
    EXPECT_TRUE(convert_to_rgb_fast);
    EXPECT_FALSE(convert_use_SSE);
    // The initial value is 2, while BT601 in the handwritten file reads as 1, so the load test
    // sees a real change.
    EXPECT_EQ(convert_yuv_bt_conv, 2u);
    EXPECT_FALSE(convert_timing_print);
    EXPECT_EQ(master->image_flux_lock_fail.load(), 0);
    EXPECT_FALSE(master->pool_ready);
    // Rows bound to the GL layer's own switches.
    EXPECT_TRUE(GOL::pbo_use_several);
    EXPECT_FALSE(GOL::pbo_free_dealloc);
    EXPECT_FALSE(GOL::pbo_use_double_buffer);
    EXPECT_FALSE(GOL::pbo_use_buffer_range);
    EXPECT_FALSE(move_from_gpu_use_pbo);
    EXPECT_TRUE(move_from_gpu_bgr);
    // The five group titles open in parameter lists and cover their rows.
    struct title_row {
        INT32 position, nb;
        const char* name;
    };
    // Each title is followed directly by its rows, so the next title sits at position + nb + 1: 2
    // + 10 + 1 = 13, then 21, 24 and 27. Adding a row to a group raises its nb and shifts every
    // later position.
    const title_row titles[] = {{2, 10, "Pixel Buffer Object..."},
                                {13, 7, "Convert..."},
                                {21, 2, "move_to_gpu..."},
                                {24, 2, "move_from_gpu..."},
                                {27, 2, "image_flux..."}};
    c_param* header = master->get_param_header();
    for (const title_row& t : titles) {
        EXPECT_STREQ(t.name, header[t.position].get_name());
        EXPECT_EQ(static_cast<UINT32>(param_type::Group), header[t.position].get_type()) << t.name;
        EXPECT_NE(0u, header[t.position].data->type & PARAM_TYPE_NOT_SAVED) << t.name;
        EXPECT_EQ(t.nb, header[t.position].get_group_size()) << t.name;
    }
}

TEST_F(TextureFluxMaster, FileWrittenByHandIsReadAndWrittenBack)
{
    ASSERT_NE(master, nullptr);
    ASSERT_FALSE(folder.empty());
    const std::string base = folder + "/hand";
    {
        // The inner block closes the stream, so the text is on disk before the load opens the
        // file.
        std::ofstream out(base + ".tex_flux_master");
        out << "texture_flux_master ( Version 0 )\n\t{\n"
               "\tverbose = OFF ;\n"
               "\tpbo_can = ON ;\n"
               "\tpbo_use = ON ;\n"
               "\tpbo_use_several = OFF ;\n"
               "\tpbo_use_double_buffer = ON ;\n"
               "\tpbo_requested_nb = 4 ;\n"
               "\tpbo_free_dealloc = ON ;\n"
               "\tconvert_yuv_bt_conv = BT601 ;\n"
               "\tmove_from_gpu_use_pbo = ON ;\n"
               "\tmove_from_gpu_bgr = OFF ;\n"
               "\t}\n";
    }
    // The opposite of the file's ON, so a load that took this row would show up below.
    GOL::b_pbo_can = false;
    ASSERT_EQ(c_obj_ui::load_from_file(master, base.c_str()), 0);
    // Each value expected from the file differs from the new master's initial one, so a skipped
    // row cannot pass unnoticed.
    EXPECT_FALSE(master->verbose);
    EXPECT_TRUE(master->pbo_use);
    EXPECT_FALSE(GOL::pbo_use_several);
    EXPECT_TRUE(GOL::pbo_use_double_buffer);
    EXPECT_EQ(master->pbo_requested_nb, 4);
    EXPECT_TRUE(GOL::pbo_free_dealloc);
    EXPECT_EQ(convert_yuv_bt_conv, 1u);
    EXPECT_TRUE(move_from_gpu_use_pbo);
    EXPECT_FALSE(move_from_gpu_bgr);
    EXPECT_FALSE(GOL::b_pbo_can) << "a read-out is not taken from a file";

    // The rows come back from a save into another file.
    const std::string copy = folder + "/copy";
    // The save is given the extension separately, while the load takes only the base path.
    ASSERT_EQ(c_obj_ui::save_to_file(master, copy.c_str(), master->get_file_ext()), 0);
    const std::string text = read_text(copy + ".tex_flux_master");
    EXPECT_NE(text.find("\tpbo_use = ON ;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tpbo_requested_nb = 4 ;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tmove_from_gpu_use_pbo = ON ;\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("pbo_can"), std::string::npos) << "read-outs are not saved: " << text;
    // Moved away from the saved values, so the second load must bring them back itself.
    master->pbo_use = false;
    master->pbo_requested_nb = 16;
    move_from_gpu_use_pbo = false;
    ASSERT_EQ(c_obj_ui::load_from_file(master, copy.c_str()), 0);
    EXPECT_TRUE(master->pbo_use);
    EXPECT_EQ(master->pbo_requested_nb, 4);
    EXPECT_TRUE(move_from_gpu_use_pbo);
}

// Without a usable pool the frame update asks once and marks the pool as
// asked for: the GL layer keeps it empty.
TEST_F(TextureFluxMaster, FrameUpdateAsksOnceWhenPboUseIsOn)
{
    ASSERT_NE(master, nullptr);
    GOL::b_pbo_can = false;
    // pbo_use is still off from its initial value, so this call must leave the flag alone. That
    // ties the later change to the switch.
    texture_flux_frame_update();
    EXPECT_FALSE(master->pool_ready);
    master->pbo_use = true;
    texture_flux_frame_update();
    EXPECT_TRUE(master->pool_ready);
    EXPECT_EQ(GOL::pbo_slot_nb(), 0u);
}
