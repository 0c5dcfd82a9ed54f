// The data grid module's class and its 14 rows: the factory under the module
// categories, the rows against the written table, the fields they are bound
// to, the start values, the read-outs and the file round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd_factory.h"
#include "bdd/hardware/bdd_datagrid.h"
#include "files/pref_table_check.h"
#include "files/scratch_folder.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

using namespace pref_table;

namespace {

class DataGrid : public object_model_test {
protected:
    c_bdd_datagrid* make()
    {
        c_bdd_datagrid* grid = c_obj_ui::obj_new<c_bdd_datagrid>(c_root::root);
        EXPECT_NE(grid, nullptr);
        return grid;
    }
    static c_param* param(c_obj_ui* obj, const char* name)
    {
        c_param* p = obj->_params.get_param_by_name(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
};

}  // namespace

TEST_F(DataGrid, ClassUnderTheModuleCategories)
{
    c_bdd_datagrid* grid = make();
    ASSERT_NE(grid, nullptr);
    EXPECT_STREQ(grid->get_class_name(), "bdd_datagrid");
    EXPECT_STREQ(grid->get_class_label(), "Data Grid");
    EXPECT_STREQ(grid->get_file_ext(), "bdd_datagrid");
    c_factory_base* factory = c_bdd_datagrid::get_factory();
    EXPECT_TRUE(factory->is_concrete());
    EXPECT_STREQ(factory->get_property("sub_menu"), "Data");
    ASSERT_EQ(factory->super, c_bdd_multiple::get_factory());
    EXPECT_STREQ(factory->super->class_name.c_str(), "bdd_multiple");
    EXPECT_STREQ(factory->super->label.c_str(), "Bdd Multiple");
    EXPECT_FALSE(factory->super->is_concrete());
    EXPECT_EQ(factory->super->super, c_bdd::get_factory());
    EXPECT_TRUE(factory->is_a("bdd"));
    // A grid counts among the modules.
    EXPECT_GE(c_bdd::get_factory()->nb_obj, 1);
}

TEST_F(DataGrid, RowsMatchTheTable)
{
    c_bdd_datagrid* g = make();
    ASSERT_NE(g, nullptr);
    const UINT32 INT = param_type::Int32;
    const std::vector<row> rows = {
        text("name_symbo", param_type::Reference, &g->_name_symbo),
        {kind::value, "active", (UINT32)param_type::Bool, 0, 1, 0, 1, &g->_active},
        on("check_for_change", &g->check_for_change),
        off("need_checksum", &g->need_checksum),
        off("comma_is_separator", &g->comma_is_separator),
        off("data_load_trig", &g->data_load_trig),
        off("data_new", &g->data_new),
        read_only("data_load_count", INT, &g->data_load_count),
        off("data_save", &g->data_save),
        off("data_save_trig", &g->data_save_trig),
        off("local", &g->local),
        text("data_filename", param_type::File_name, &g->data_filename),
        read_only("y_max", INT, &g->y_max),
        off("pop_trig", &g->pop_trig),
    };
    check_table(g, rows);
}

TEST_F(DataGrid, ANewGridStartsWatchingItsFileAndNothingElse)
{
    c_bdd_datagrid* grid = make();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->check_for_change);
    EXPECT_FALSE(grid->comma_is_separator);
    EXPECT_FALSE(grid->need_checksum);
    EXPECT_FALSE(grid->data_save);
    EXPECT_FALSE(grid->local);
    EXPECT_EQ(grid->_active, 0);
    EXPECT_STREQ(grid->data_filename.c_str(), "");
}

TEST_F(DataGrid, ReadOutsRefuseEditsAndShowTheFields)
{
    c_bdd_datagrid* grid = make();
    ASSERT_NE(grid, nullptr);
    grid->data_load_count = 3;
    grid->y_max = 12;
    for (const char* name : {"data_load_count", "y_max"}) {
        SCOPED_TRACE(name);
        c_param* p = param(grid, name);
        EXPECT_EQ(c_param::set_value_from_str(p, "99"), ERR_LOCKED);
    }
    EXPECT_EQ(param(grid, "data_load_count")->get_value_as_int32(), 3);
    EXPECT_EQ(param(grid, "y_max")->get_value_as_int32(), 12);
}

TEST_F(DataGrid, SaveAndLoad)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_bdd_datagrid* grid = make();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(param(grid, "data_filename")->set_value_str("table.csv"), QVK_OK);
    ASSERT_EQ(param(grid, "comma_is_separator")->set_value_num_from_bool(true), QVK_OK);
    ASSERT_EQ(param(grid, "check_for_change")->set_value_num_from_bool(false), QVK_OK);
    grid->y_max = 7;
    const std::string base = folder.path("grid");
    ASSERT_EQ(c_obj_ui::save_to_file(grid, base.c_str(), grid->get_file_ext()), 0);
    const std::string text = folder.read("grid.bdd_datagrid");
    EXPECT_NE(text.find("data_filename = \"table.csv\" ;"), std::string::npos) << text;
    EXPECT_EQ(text.find("y_max"), std::string::npos) << "a read-out is not written";

    c_bdd_datagrid* other = make();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(c_obj_ui::load_from_file(other, base.c_str()), 0);
    EXPECT_STREQ(other->data_filename.c_str(), "table.csv");
    EXPECT_TRUE(other->comma_is_separator);
    EXPECT_FALSE(other->check_for_change);
    EXPECT_EQ(other->y_max, 0);
}

// Received lines: cells of the current row, a push that stores it at the
// next pushed position (a row already there, emptied, becomes the current
// one), cells of a stored row made when missing, numbers kept as their text,
// and a column past the received width refused.
TEST_F(DataGrid, ReceivedLinesFillTheCurrentAndTheStoredRows)
{
    c_bdd_datagrid* grid = make();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->receive_cell(0, 2, "abc", true));
    EXPECT_TRUE(grid->receive_cell(-3, 0, "7", false));
    EXPECT_EQ(grid->rows.size(), 0u) << "the current row is not a stored row";
    // A row below 0 reads the header row, the one being filled.
    const struct {
        INT32 column;
        const char* text;
    } header[] = {{2, "abc"}, {0, "7"}, {1, ""}, {5, ""}, {-1, ""}};
    for (const auto& h : header)
        EXPECT_EQ(grid->get_cell(h.column, -1), h.text) << h.column;
    grid->push_current();
    EXPECT_EQ(grid->pushed_nb, 1);
    EXPECT_TRUE(grid->current.empty());
    EXPECT_EQ(grid->get_cell(2, -1), "");
    EXPECT_EQ(grid->get_cell(2, 0), "abc");
    EXPECT_EQ(grid->get_cell(0, 0), "7");

    EXPECT_TRUE(grid->receive_cell(4, 1, "2.5", false));
    EXPECT_DOUBLE_EQ(grid->get_number(1, 4), 2.5);
    EXPECT_TRUE(grid->receive_cell(4, 3, "2.5", true));
    EXPECT_FALSE(grid->is_numeric(2, 4));
    EXPECT_EQ(grid->get_cell(3, 4), "2.5");
    EXPECT_EQ(grid->y_max, 5);

    // Row 1 exists (made by the row 4 write): the next push stores the
    // current row there and the old row 1, emptied, is the current one.
    grid->rows[1] = {"old"};
    EXPECT_TRUE(grid->receive_cell(0, 0, "new", true));
    grid->push_current();
    EXPECT_EQ(grid->get_cell(0, 1), "new");
    EXPECT_TRUE(grid->current.empty());
    EXPECT_EQ(grid->pushed_nb, 2);

    EXPECT_FALSE(grid->receive_cell(0, c_bdd_datagrid::RECEIVED_COLUMN_NB, "x", true));
    EXPECT_FALSE(grid->receive_cell(2, -1, "x", true));
    EXPECT_TRUE(grid->current.empty());
    delete grid;
}

// A write grows the grid to its bounds and no further: a row or column
// past them (a script's 2^31 - 1, a peer's row) changes nothing and says
// so, while cells already there, past the bounds or not, are written.
TEST_F(DataGrid, AWriteGrowsTheGridWithinItsBoundsOnly)
{
    c_bdd_datagrid* grid = make();
    ASSERT_NE(grid, nullptr);
    // A file's row wider than the bound is there already.
    grid->rows.resize(2);
    grid->rows[1].resize(static_cast<size_t>(c_bdd_datagrid::GROWN_COLUMN_NB) + 10);
    const INT32 rows = c_bdd_datagrid::GROWN_ROW_NB;
    const INT32 columns = c_bdd_datagrid::GROWN_COLUMN_NB;
    const struct {
        INT32 row, column;
        bool written;
        size_t rows_after;
    } writes[] = {
        {0, 0, true, 2},
        {rows - 1, 3, true, static_cast<size_t>(rows)},
        {5, columns - 1, true, static_cast<size_t>(rows)},
        {1, columns + 9, true, static_cast<size_t>(rows)},
        {rows, 0, false, static_cast<size_t>(rows)},
        {2147483646, 0, false, static_cast<size_t>(rows)},
        {0, columns, false, static_cast<size_t>(rows)},
        {3, 2147483646, false, static_cast<size_t>(rows)},
        {1, columns + 10, false, static_cast<size_t>(rows)},
        {-1, 0, false, static_cast<size_t>(rows)},
    };
    for (const auto& w : writes) {
        print_probe probe;
        EXPECT_EQ(grid->row_set_cell(w.row, w.column, "x"), w.written) << w.row << " " << w.column;
        EXPECT_EQ(grid->rows.size(), w.rows_after) << w.row << " " << w.column;
        if (w.written) {
            EXPECT_EQ(grid->get_cell(w.column, w.row), "x") << w.row << " " << w.column;
        }
        EXPECT_EQ(probe.count("c_bdd_datagrid::row_set_cell() row " + std::to_string(w.row) + " column " +
                              std::to_string(w.column) + " (from 0) is past the"),
                  !w.written && w.row >= 0 ? 1 : 0)
            << w.row << " " << w.column;
    }
    EXPECT_EQ(grid->rows[3].size(), 0u);
    EXPECT_EQ(grid->rows[0].size(), 1u);
    // A received cell of a stored row past the bound is refused too.
    EXPECT_FALSE(grid->receive_cell(rows + 5, 0, "7", false));
    EXPECT_EQ(grid->rows.size(), static_cast<size_t>(rows));
    delete grid;
}

// The table's slots are the environment's eight grids under their node,
// made once; a grid module of a show is in none of them; a grid that goes
// empties its slot, which the next creation fills again.
TEST_F(DataGrid, TheTableHoldsTheEnvironmentsEightGrids)
{
    c_bdd_datagrid* module = make();
    EXPECT_EQ(c_bdd_datagrid::slot(0), nullptr);
    EXPECT_EQ(c_bdd_datagrid::table_node(), nullptr);

    c_bdd_datagrid::create_all();
    c_obj_ui* node = c_bdd_datagrid::table_node();
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->get_label(), "NODE_DATAGRID");
    EXPECT_STREQ(node->_name_symbo.c_str(), "NODE_DATAGRID");
    EXPECT_EQ(node->_root, c_root::pref_node());
    c_bdd_datagrid* grids[c_bdd_datagrid::TABLE_NB] = {};
    for (INT32 i = 0; i < c_bdd_datagrid::TABLE_NB; i++) {
        grids[i] = c_bdd_datagrid::slot(i);
        ASSERT_NE(grids[i], nullptr) << i;
        EXPECT_NE(grids[i], module) << i;
        EXPECT_EQ(grids[i]->_root, node) << i;
        EXPECT_EQ(node->get_branch(i), grids[i]) << i;
        EXPECT_EQ(grids[i]->data_filename.c_str(), "pref/traxfile0" + std::to_string(i) + ".csv") << i;
        EXPECT_FALSE(grids[i]->_active) << i;
        for (INT32 j = 0; j < i; j++)
            EXPECT_NE(grids[i], grids[j]) << i << " " << j;
    }
    EXPECT_EQ(c_bdd_datagrid::slot(-1), nullptr);
    EXPECT_EQ(c_bdd_datagrid::slot(c_bdd_datagrid::TABLE_NB), nullptr);

    // Made once.
    c_bdd_datagrid::create_all();
    EXPECT_EQ(c_bdd_datagrid::table_node(), node);
    EXPECT_EQ(node->get_nb_branch(), c_bdd_datagrid::TABLE_NB);
    for (INT32 i = 0; i < c_bdd_datagrid::TABLE_NB; i++)
        EXPECT_EQ(c_bdd_datagrid::slot(i), grids[i]) << i;

    // A grid that goes leaves its slot empty; only that slot is made again.
    delete grids[2];
    EXPECT_EQ(c_bdd_datagrid::slot(2), nullptr);
    EXPECT_EQ(c_bdd_datagrid::slot(3), grids[3]);
    c_bdd_datagrid::create_all();
    ASSERT_NE(c_bdd_datagrid::slot(2), nullptr);
    EXPECT_EQ(c_bdd_datagrid::slot(2)->_root, node);
    EXPECT_EQ(c_bdd_datagrid::slot(3), grids[3]);

    const UINT32 node_id = node->_id;
    c_bdd_datagrid::destroy_all();
    for (INT32 i = 0; i < c_bdd_datagrid::TABLE_NB; i++)
        EXPECT_EQ(c_bdd_datagrid::slot(i), nullptr) << i;
    EXPECT_EQ(c_bdd_datagrid::table_node(), nullptr);
    EXPECT_EQ(obj_table_get(node_id & OBJ_INDEX_MASK), nullptr);
    // The show's module stays.
    EXPECT_EQ(obj_table_get(module->_id & OBJ_INDEX_MASK), module);
    delete module;
}

// The frame step: a missing file is said once and tried again when it
// appears; a changed file (name, size or date) is read again, an unchanged
// one is not; the trigger reads once; check_for_change off or an inactive
// grid reads nothing; the change mark holds for the one frame step after a
// read or a received row.
TEST_F(DataGrid, FrameStepReadsOnChangeAndMarksTheFrame)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_bdd_datagrid* grid = make();
    ASSERT_NE(grid, nullptr);
    grid->_active = true;
    grid->data_filename.set(folder.path("t.csv").c_str());
    const std::string missing = "c_bdd_datagrid no file " + folder.path("t.csv");
    print_probe probe;
    enum action { NONE, WRITE_ONE, WRITE_TWO, WRITE_THREE, WATCH_OFF, WATCH_ON, TRIGGER, PUSH, INACTIVE };
    struct step_case {
        action before;
        INT32 loads;   // data_load_count after the step
        bool changed;  // is_changed after the step
        INT32 rows;
    };
    const step_case steps[] = {
        {NONE, 0, false, 0},       {NONE, 0, false, 0},        {WRITE_ONE, 1, true, 1},  {NONE, 1, false, 1},
        {WRITE_TWO, 2, true, 2},   {NONE, 2, false, 2},        {WATCH_OFF, 2, false, 2}, {WRITE_ONE, 2, false, 2},
        {TRIGGER, 3, true, 1},     {WATCH_ON, 3, false, 1},    {PUSH, 3, true, 1},       {NONE, 3, false, 1},
        {INACTIVE, 3, false, 1},   {WRITE_THREE, 3, false, 1},
    };
    int n = 0;
    for (const step_case& c : steps) {
        switch (c.before) {
        case WRITE_ONE: folder.write("t.csv", "1;2\n"); break;
        case WRITE_TWO: folder.write("t.csv", "1;2\n3;4\n"); break;
        case WRITE_THREE: folder.write("t.csv", "1\n2\n3\n"); break;
        case WATCH_OFF: grid->check_for_change = false; break;
        case WATCH_ON: grid->check_for_change = true; break;
        case TRIGGER: grid->data_load_trig = true; break;
        case PUSH: grid->push_current(); break;
        case INACTIVE: grid->_active = false; break;
        case NONE: break;
        }
        c_bdd_datagrid::update_all();
        EXPECT_EQ(grid->data_load_count, c.loads) << "step " << n;
        EXPECT_EQ(grid->is_changed(), c.changed) << "step " << n;
        EXPECT_EQ(grid->y_max, c.rows) << "step " << n;
        EXPECT_FALSE(grid->data_load_trig) << "step " << n;
        n++;
    }
    EXPECT_EQ(probe.count(missing), 1) << "a missing file is said once";
    delete grid;
}
