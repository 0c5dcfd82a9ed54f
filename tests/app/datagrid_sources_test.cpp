// What main plugs for the data grid table: received "DGRI" lines and the
// traxs reach the environment's grids by slot (not a show's grid modules),
// cells by row and column as given; a slot without a grid answers "none".
// The environment's sequence makes, finds and releases them through the
// same table.
#include <gtest/gtest.h>

#include <cstring>

#include "app/main_start.h"
#include "bdd/hardware/bdd_datagrid.h"
#include "files/env/env.h"
#include "net/net.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "tree/trax_compute3.h"
#include "tree/trax_sources.h"

namespace {

class DataGridSources : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        main_services_plug();
    }
    void TearDown() override
    {
        g_net_targets = targets_;
        trax_source_service = sources_;
        g_trax_point_sources = points_;
        qvk_env::env_services = env_;
        object_model_test::TearDown();
    }

private:
    net_targets targets_ = g_net_targets;
    trax_source_services sources_ = trax_source_service;
    trax_point_sources points_ = g_trax_point_sources;
    qvk_env::services env_ = qvk_env::env_services;
};

}  // namespace

TEST_F(DataGridSources, SlotsReachTheGridsAndEmptySlotsAnswerNone)
{
    const trax_source_services& t = trax_source_service;
    ASSERT_NE(g_net_targets.datagrid_push, nullptr);
    ASSERT_NE(g_net_targets.datagrid_set, nullptr);
    ASSERT_NE(t.grid_get_text, nullptr);
    ASSERT_NE(g_trax_point_sources.grid_get_number, nullptr);
    // No grid yet: every slot is empty.
    EXPECT_FALSE(g_net_targets.datagrid_push(0));
    EXPECT_FALSE(g_net_targets.datagrid_set(0, 0, 1, "x", true));
    EXPECT_EQ(t.grid_get_text(0, 0, 0), nullptr);
    double got = -1;
    EXPECT_FALSE(g_trax_point_sources.grid_get_number(0, 0, 0, &got));

    // A grid module of a show is no slot's grid.
    c_bdd_datagrid* module = c_obj_ui::obj_new<c_bdd_datagrid>(c_root::root);
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(g_net_targets.datagrid_push(0));

    // The environment's start-up makes the table's grids.
    ASSERT_NE(qvk_env::env_services.datagrids_create, nullptr);
    qvk_env::env_services.datagrids_create();
    c_bdd_datagrid* first = c_bdd_datagrid::slot(0);
    c_bdd_datagrid* second = c_bdd_datagrid::slot(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(qvk_env::env_services.datagrid, nullptr);
    for (INT32 i = 0; i < c_bdd_datagrid::TABLE_NB; i++)
        EXPECT_EQ(qvk_env::env_services.datagrid(i), c_bdd_datagrid::slot(i)) << i;
    EXPECT_EQ(qvk_env::env_services.datagrid(8), nullptr);
    // Slot 1 is the second grid: a received cell of its current row, pushed
    // into stored row 0, read back by the traxs.
    EXPECT_TRUE(g_net_targets.datagrid_set(1, 0, 2, "4.5", false));
    EXPECT_TRUE(g_net_targets.datagrid_push(1));
    EXPECT_TRUE(t.grid_is_number(1, 0, 2));
    EXPECT_DOUBLE_EQ(t.grid_get_number(1, 0, 2), 4.5);
    ASSERT_TRUE(g_trax_point_sources.grid_get_number(1, 0, 2, &got));
    EXPECT_DOUBLE_EQ(got, 4.5);
    EXPECT_TRUE(first->rows.empty());

    // A text cell is no number; the trax writes a number, making the row.
    EXPECT_TRUE(g_net_targets.datagrid_set(0, 3, 0, "abc", true));
    EXPECT_FALSE(t.grid_is_number(0, 3, 0));
    ASSERT_NE(t.grid_get_text(0, 3, 0), nullptr);
    EXPECT_STREQ(t.grid_get_text(0, 3, 0), "abc");
    EXPECT_FALSE(g_trax_point_sources.grid_get_number(0, 3, 0, &got));
    EXPECT_EQ(t.grid_get_text(0, 9, 9), nullptr);
    g_trax_point_sources.grid_set_number(0, 6, 1, 2.0);
    EXPECT_DOUBLE_EQ(t.grid_get_number(0, 6, 1), 2.0);
    EXPECT_FALSE(t.grid_is_number(7, 0, 0));
    EXPECT_TRUE(module->rows.empty());
    EXPECT_TRUE(module->current.empty());

    // The teardown's release empties every slot; the module stays.
    ASSERT_NE(qvk_env::env_services.datagrids_delete, nullptr);
    qvk_env::env_services.datagrids_delete();
    EXPECT_FALSE(g_net_targets.datagrid_push(1));
    EXPECT_EQ(qvk_env::env_services.datagrid(0), nullptr);
    EXPECT_EQ(obj_table_get(module->_id & OBJ_INDEX_MASK), module);
    delete module;
}
