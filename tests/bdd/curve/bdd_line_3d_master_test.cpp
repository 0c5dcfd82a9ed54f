// The 3D line master: its nine rows and their initial values, the error
// count its update keeps, and a save and load round trip of its file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bdd/curve/bdd_line_3d_master.h"
#include "object/object_model_fixture.h"

namespace {

class LineMaster : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        char pattern[] = "/tmp/qvk_line_master_XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        master = new c_bdd_line_3d_master();
    }
    void TearDown() override
    {
        delete master;
        object_model_test::TearDown();
        std::error_code error;
        if (!folder.empty())
            std::filesystem::remove_all(folder, error);
    }
    std::string folder;
    c_bdd_line_3d_master* master = nullptr;
};

}  // namespace

TEST_F(LineMaster, NewMasterTakesItsInitialValues)
{
    EXPECT_EQ(master->_params.nb, c_bdd_line_3d_master::PARAM_NB);
    EXPECT_TRUE(master->net_in_active);
    EXPECT_FALSE(master->net_in_update_continuous);
    EXPECT_TRUE(master->net_out_active);
    EXPECT_EQ(master->net_out_blk_size_max, 32768);
    EXPECT_EQ(master->blk_nb_out + master->blk_nb_in + master->blk_nb_in_processed + master->blk_nb_in_error, 0);
    EXPECT_FALSE(master->verbose_receive_incoherent);
}

TEST_F(LineMaster, UpdateCountsTheBlocksNotApplied)
{
    master->blk_nb_in = 7;
    master->blk_nb_in_processed = 5;
    master->update();
    EXPECT_EQ(master->blk_nb_in_error, 2);
}

TEST_F(LineMaster, SaveAndLoadKeepTheSwitches)
{
    ASSERT_FALSE(folder.empty());
    master->net_out_active = false;
    master->net_out_blk_size_max = 2048;
    master->verbose_receive_incoherent = true;
    const std::string base = folder + "/line";
    ASSERT_EQ(c_obj_ui::save_to_file(master, base.c_str(), master->get_file_ext()), 0);
    std::ifstream in(base + ".bdd_line_3d_master");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\tnet_out_blk_size_max = 2048 ;\n"), std::string::npos) << text.str();
    master->net_out_active = true;
    master->net_out_blk_size_max = 32768;
    master->verbose_receive_incoherent = false;
    ASSERT_EQ(c_obj_ui::load_from_file(master, base.c_str()), 0);
    EXPECT_FALSE(master->net_out_active);
    EXPECT_EQ(master->net_out_blk_size_max, 2048);
    EXPECT_TRUE(master->verbose_receive_incoherent);
}
