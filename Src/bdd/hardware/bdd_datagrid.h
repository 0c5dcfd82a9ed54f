#pragma once
// c_bdd_datagrid: the data grid module, a table of text cells read from a
// CSV file (or received over the network) that other modules and scripts
// read by row and column. Here: the class, its factory and its parameter
// table, each row bound to a field of the grid (the first two to the
// object's symbolic name and active flag), and the table of the
// environment's eight grids, which received lines, the traxs and scripts
// address by number. View thread only.
#include <string>
#include <vector>

#include "base/obj_base.h"
#include "base/o_str.h"
#include "base/types.h"
#include "bdd/bdd_multiple.h"
#include "files/file.h"

class c_bdd_datagrid : public c_bdd_multiple {
public:
    explicit c_bdd_datagrid(c_factory_base* factory = get_factory());
    ~c_bdd_datagrid() override;
    // Registry name "bdd_datagrid", label "Data Grid", extension
    // "bdd_datagrid", listed in the module menu under "Data"; a module class
    // (super factory "bdd_multiple").
    static c_factory_base* get_factory();

    void param_bind() override;
    // A grid has no shape of its own: its layer draws nothing for it, in
    // either render mode (its cells are read by the modules and scripts
    // that use them).
    void draw() override {}

    static constexpr INT32 PARAM_NB = 14;

    bool check_for_change = true;     // read the file again when its time stamp changes
    bool need_checksum = false;       // keep an MD5 checksum of the data
    bool comma_is_separator = false;  // cells separated by commas
    bool data_load_trig = false;      // one read of the file asked for
    bool data_new = false;
    INT32 data_load_count = 0;        // read-out: loads done
    bool data_save = false;
    bool data_save_trig = false;      // one save asked for
    bool local = false;
    o_str data_filename;              // the CSV file; a name ending in ".nil" is no file
    INT32 y_max = 0;                  // read-out: rows of the grid
    bool pop_trig = false;

    // ------------------------------------------------ cells (0-based)
    // The text of a cell, of the header row (the current row, which
    // received lines fill) when row < 0; empty outside the grid.
    const std::string& get_cell(INT32 column, INT32 row) const;
    // Whether the row exists / the cell exists and is not empty.
    bool row_exists(INT32 row) const;
    bool cell_exists(INT32 column, INT32 row) const;
    // Whether the cell's whole text reads as a number.
    bool is_numeric(INT32 column, INT32 row) const;
    // The cell read as a number (0 when it is not one).
    double get_number(INT32 column, INT32 row) const;
    // Writes the number's text into the cell (the row made and grown).
    void set_number(INT32 column, INT32 row, double value);
    // Stores a copy of the text, the row made and grown to the column. A
    // write grows the grid to at most GROWN_ROW_NB rows and GROWN_COLUMN_NB
    // columns (cells already there, a file's included, are written
    // whatever their place): past them, and for a negative row or column,
    // nothing changes and the result is false (past them with a line).
    bool row_set_cell(INT32 row, INT32 column, C_PCHAR text);
    static constexpr INT32 GROWN_ROW_NB = 1 << 20;
    static constexpr INT32 GROWN_COLUMN_NB = 1 << 16;

    std::vector<std::vector<std::string>> rows;

    // The file data_filename names: the name itself when absolute, else
    // under the kernel folder (the folder every relative data file name of a
    // show is taken from), whatever the current folder is. Empty without a
    // name.
    o_str data_path() const;
    // Reads data_path() into the rows (one line a row; cells separated by
    // ";" or a tab, and by "," when comma_is_separator is on), replacing
    // them: 0, or -1 with "c_bdd_datagrid no file %s" (the path looked at)
    // when the file is missing and "c_bdd_datagrid trouble to read" when it
    // cannot be read.
    // The caller's name goes with the lines at debug level.
    INT32 read(C_PCHAR caller);

    // ------------------------------------------------ rows received ("DGRI" lines)
    // The widest row a received line may make.
    static constexpr INT32 RECEIVED_COLUMN_NB = 1024;
    // The row that received lines fill. A push stores it at the next pushed
    // position (the row found there, emptied, becomes the new current row)
    // and counts it.
    std::vector<std::string> current;
    INT32 pushed_nb = 0;
    void push_current();
    // One received cell: row 0 or less is the current row, a positive row
    // that stored row (made when missing); the column as given. A number is
    // stored as its text. False, with a line, for a column outside
    // 0 .. RECEIVED_COLUMN_NB - 1 and for a stored row past GROWN_ROW_NB.
    bool receive_cell(INT32 row, INT32 column, C_PCHAR text, bool is_text);
    // ------------------------------------------------ the frame step
    // Whether the grid changed (its file read, a received row pushed) since
    // the frame step before the last one: set by the frame step for one
    // frame. The traxs read it.
    bool is_changed() const { return changed_; }
    // One grid's frame step: a pending data_load_trig is cleared and reads
    // the file; otherwise, while the grid is active with check_for_change on
    // and a file name, the file is read when its name, size or date differ
    // from the ones it was read with. A read that failed is tried again only
    // once the file changes (or by the trigger).
    void frame_update();
    // The frame step of every live data grid (the frame start).
    static void update_all();

    // ------------------------------------------------ the environment's grids
    static constexpr INT32 TABLE_NB = 8;
    // Slot 0 .. 7 of the data grid table: the environment's grids (not the
    // grid modules of a show); null outside the table or for a slot whose
    // grid is gone.
    static c_bdd_datagrid* slot(INT32 index);
    // The grouping node "NODE_DATAGRID" (its label and symbolic name) under
    // the preference node, made when missing, and a grid under it for each empty slot, its data file
    // "pref/traxfile00.csv" .. "pref/traxfile07.csv". A second call makes
    // only what is missing. A grid that can't be made leaves its slot empty
    // (the factory said why).
    static void create_all();
    // Destroys each grid of the table and clears its slot, then the node.
    static void destroy_all();
    // The node of the table's grids, or null.
    static c_obj_ui* table_node();

private:
    bool changed_ = false;         // what is_changed says this frame
    bool change_pending_ = false;  // a change since the last frame step
    c_file::stamp read_stamp_;     // the file as it was read last
    c_file::failed_load read_failed_;
};

// The environment's data cube: a plain object made at start beside the
// data grids and released at exit with them; it holds nothing of its own.
// View thread only.
class c_datacube : public c_obj {
public:
    // Makes the cube when there is none (a second call changes nothing).
    static void create();
    // Releases the cube; nothing when there is none.
    static void destroy();
    // The cube, or null outside the environment's life.
    static c_datacube* cube();
};


// Sets the names module's way to its data grid child (bdd/point's
// bdd_names_grid_service). Program start.
void bdd_datagrid_plug();
