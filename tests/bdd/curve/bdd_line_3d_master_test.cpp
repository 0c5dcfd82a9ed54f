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

// The block counters only grow: a reset to the initial values and a load
// (which resets first) leave them as they are, and the master's file does
// not hold them; the switches and the block size go back to theirs.
TEST_F(LineMaster, ResetsAndLoadsLeaveTheBlockCounters)
{
    ASSERT_FALSE(folder.empty());
    // A file of the block size only; loaded once, so that each load after
    // resets the master first.
    const std::string base = folder + "/counters";
    master->net_out_blk_size_max = 2048;
    ASSERT_EQ(c_obj_ui::save_to_file(master, base.c_str(), master->get_file_ext()), 0);
    ASSERT_EQ(c_obj_ui::load_from_file(master, base.c_str()), 0);
    struct counter {
        const char* name;
        INT32* field;
        INT32 value;
    };
    const counter counters[] = {{"blk_nb_out", &master->blk_nb_out, 11},
                                {"blk_nb_in", &master->blk_nb_in, 9},
                                {"blk_nb_in_processed", &master->blk_nb_in_processed, 6},
                                {"blk_nb_in_error", &master->blk_nb_in_error, 3}};
    const struct {
        const char* what;
        void (*run)(c_bdd_line_3d_master* m, const std::string& base);
        INT32 size;  // the block size after it
    } resets[] = {
        {"reset to initial values", [](c_bdd_line_3d_master* m, const std::string&) { m->param_set_to_ina(); }, 32768},
        {"load", [](c_bdd_line_3d_master* m, const std::string& b) { c_obj_ui::load_from_file(m, b.c_str()); }, 2048},
    };
    for (const auto& reset : resets) {
        for (const counter& c : counters)
            *c.field = c.value;
        master->net_out_blk_size_max = 4096;
        master->net_out_active = false;
        reset.run(master, base);
        for (const counter& c : counters)
            EXPECT_EQ(*c.field, c.value) << reset.what << ": " << c.name;
        EXPECT_EQ(master->net_out_blk_size_max, reset.size) << reset.what;
        EXPECT_TRUE(master->net_out_active) << reset.what;
    }
    const std::string saved = folder + "/saved";
    ASSERT_EQ(c_obj_ui::save_to_file(master, saved.c_str(), master->get_file_ext()), 0);
    std::ifstream in(saved + ".bdd_line_3d_master");
    std::stringstream text;
    text << in.rdbuf();
    for (const counter& c : counters)
        EXPECT_EQ(text.str().find(std::string("\t") + c.name + " ="), std::string::npos) << text.str();
}
