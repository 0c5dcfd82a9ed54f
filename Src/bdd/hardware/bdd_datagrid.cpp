// The data grid module: its factory and parameter table, cells, received
// rows, the frame step, and the table of the environment's grids.
#include "bdd/hardware/bdd_datagrid.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/number_text.h"
#include "base/print.h"
#include "bdd/bdd_factory.h"
#include "bdd/point/point_modules.h"
#include "files/file.h"
#include "object/factory.h"
#include "object/file_access.h"
#include "object/param.h"
#include "object/root.h"

namespace {

// The bounds are floats: -2^31 is exact, but 2^31 - 1 would round up to 2^31, which an INT32
// cannot hold.
constexpr FLOAT32 I32_MIN = -2147483648.0f;
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31

constexpr INT32 BOOL = param_type::Bool;

// Each row: type, name, default, start value, minimum, maximum. A switch's
// default is the other value.
// Each row starts with the storage its value is bound to (null: none).
#define DATAGRID_PARAMS_ROWS(ROW) \
    ROW(&_name_symbo, param_type::Reference, "name_symbo", 0, 0, 0, 0) \
    ROW(&_active, BOOL, "active", 1, 0, 0, 1) \
    ROW(&check_for_change, BOOL, "check_for_change", 0, 1, 0, 1) \
    ROW(&need_checksum, BOOL, "need_checksum", 1, 0, 0, 1) \
    ROW(&comma_is_separator, BOOL, "comma_is_separator", 1, 0, 0, 1) \
    ROW(&data_load_trig, BOOL, "data_load_trig", 1, 0, 0, 1) \
    ROW(&data_new, BOOL, "data_new", 1, 0, 0, 1) \
    ROW(&data_load_count, param_type::Int32 | PARAM_TYPE_LOCKED, "data_load_count", 0, 0, I32_MIN, I32_MAX) \
    ROW(&data_save, BOOL, "data_save", 1, 0, 0, 1) \
    ROW(&data_save_trig, BOOL, "data_save_trig", 1, 0, 0, 1) \
    ROW(&local, BOOL, "local", 1, 0, 0, 1) \
    ROW(&data_filename, param_type::File_name, "data_filename", 0, 0, 0, 0) \
    ROW(&y_max, param_type::Int32 | PARAM_TYPE_LOCKED, "y_max", 0, 0, I32_MIN, I32_MAX) \
    ROW(&pop_trig, BOOL, "pop_trig", 1, 0, 0, 1)

// This expansion drops the storage of each row and param_bind expands the same list for the
// storage alone, so definitions and bindings cannot get out of step.
const c_param_def datagrid_params[] = {
#define DATAGRID_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    DATAGRID_PARAMS_ROWS(DATAGRID_PARAMS_DEF)
#undef DATAGRID_PARAMS_DEF
};

static_assert(sizeof(datagrid_params) / sizeof(datagrid_params[0]) == c_bdd_datagrid::PARAM_NB,
              "the data grid has 14 rows");

// The environment's grids. Written by create_all, destroy_all and a grid's
// destructor (which empties its own slot). View thread only.
struct datagrid_table_rec {
    c_bdd_datagrid* grids[c_bdd_datagrid::TABLE_NB] = {};  // null: no grid in the slot
    UINT32 node_id = 0;                                     // id of "NODE_DATAGRID", 0 before it is made
};
datagrid_table_rec datagrid_table;

constexpr C_PCHAR TABLE_NODE_LABEL = "NODE_DATAGRID";

}  // namespace

c_factory_base* c_bdd_datagrid::get_factory()
{
    static c_factory<c_bdd_datagrid> factory("bdd_datagrid", c_bdd_multiple::get_factory(), "Data Grid", "bdd_datagrid",
                                             "sub_menu=\"Data\";");
    return &factory;
}

c_bdd_datagrid::c_bdd_datagrid(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(datagrid_params, PARAM_NB);
}

c_bdd_datagrid::~c_bdd_datagrid()
{
    // Emptying the slot here covers a grid deleted by other means than destroy_all, so slot() does
    // not hand out a pointer to a dead grid and create_all can fill the slot again.
    for (c_bdd_datagrid*& grid : datagrid_table.grids)
        if (grid == this)
            grid = nullptr;
}

void c_bdd_datagrid::param_bind()
{
    // Binding needs the whole table; with fewer rows nothing is bound.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define DATAGRID_PARAMS_VALUE(storage, ...) storage,
        DATAGRID_PARAMS_ROWS(DATAGRID_PARAMS_VALUE)
#undef DATAGRID_PARAMS_VALUE
    };
    // Both lists come from the same macro, so index i names the same row in each. The addresses
    // are this object's own members.
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

// ---------------------------------------------------------------- cells

const std::string& c_bdd_datagrid::get_cell(INT32 column, INT32 row) const
{
    // It is static because the function returns a reference, which must outlive the call.
    static const std::string empty;
    if (row < 0) {
        // The header row: the row that received lines fill before a push.
        if (column < 0 || static_cast<size_t>(column) >= current.size())
            return empty;
        return current[static_cast<size_t>(column)];
    }
    if (!cell_exists(column, row))
        return empty;
    return rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

bool c_bdd_datagrid::row_exists(INT32 row) const
{
    // The sign is tested before the cast, since a negative row would turn into a huge size_t.
    return row >= 0 && static_cast<size_t>(row) < rows.size();
}

bool c_bdd_datagrid::cell_exists(INT32 column, INT32 row) const
{
    // Each row has its own width, so a column that exists in one row may be absent from the next.
    return row_exists(row) && column >= 0 && static_cast<size_t>(column) < rows[static_cast<size_t>(row)].size();
}

bool c_bdd_datagrid::is_numeric(INT32 column, INT32 row) const
{
    const std::string& text = get_cell(column, row);
    if (text.empty())
        return false;
    // strtod and snprintf follow the locale's decimal mark, so the number conversions here are
    // made inside this scope.
    const c_locale_scope c_numbers;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    // Blanks after the number are accepted: "3.5 " is numeric, "3.5 m" is not.
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    return end && *end == 0 && end != text.c_str();
}

double c_bdd_datagrid::get_number(INT32 column, INT32 row) const
{
    // A missing cell and a text cell both give 0, so a caller that must tell them from a real 0
    // asks is_numeric first.
    if (!is_numeric(column, row))
        return 0.0;
    const c_locale_scope c_numbers;
    return std::strtod(get_cell(column, row).c_str(), nullptr);
}

void c_bdd_datagrid::set_number(INT32 column, INT32 row, double value)
{
    char text[64];
    {
        const c_locale_scope c_numbers;
        // Nine significant digits bring any FLOAT32 back exactly but not every double: 1234567891
        // is stored as "1.23456789e+09".
        std::snprintf(text, sizeof text, "%.9g", value);
    }
    row_set_cell(row, column, text);
}

// ---------------------------------------------------------------- received rows

void c_bdd_datagrid::push_current()
{
    // The place is counted by pushed_nb and not by the rows held: with 5 rows and 2 pushes so far,
    // the new row replaces index 2 and the rows after it stay.
    const size_t at = static_cast<size_t>(pushed_nb > 0 ? pushed_nb : 0);
    if (rows.size() <= at)
        rows.resize(at + 1);
    // The swap hands the cells over without copying them; the clear then drops the replaced row's
    // content and leaves current empty for the next row.
    std::swap(rows[at], current);
    current.clear();
    pushed_nb++;
    if (y_max < static_cast<INT32>(at) + 1)
        y_max = static_cast<INT32>(at) + 1;
    // The next frame_update turns this into changed_.
    change_pending_ = true;
}

bool c_bdd_datagrid::receive_cell(INT32 row, INT32 column, C_PCHAR text, bool is_text)
{
    if (column < 0 || column >= RECEIVED_COLUMN_NB) {
        ::print_error("%s() column %d outside 0 .. %d -> skipping", "c_bdd_datagrid::receive_cell", column,
                      RECEIVED_COLUMN_NB - 1);
        return false;
    }
    char number[64];
    if (!is_text) {
        const c_locale_scope c_numbers;
        // The text is normalised through a number: "12abc" becomes "12", while "abc" and null
        // become "0".
        std::snprintf(number, sizeof number, "%.9g", std::strtod(text ? text : "", nullptr));
        text = number;
    }
    // Rows above 0 are written straight into the grid. Row 0 and below fill current, which enters
    // the grid only at push_current.
    if (row > 0)
        return row_set_cell(row, column, text);
    // Columns skipped on the way become empty cells.
    if (current.size() <= static_cast<size_t>(column))
        current.resize(static_cast<size_t>(column) + 1);
    current[static_cast<size_t>(column)] = text ? text : "";
    return true;
}

// ---------------------------------------------------------------- the environment's grids

c_bdd_datagrid* c_bdd_datagrid::slot(INT32 index)
{
    // An index in range can still give null, when its grid was not made or has been deleted.
    if (index < 0 || index >= TABLE_NB)
        return nullptr;
    return datagrid_table.grids[index];
}

c_obj_ui* c_bdd_datagrid::table_node()
{
    // An id is kept instead of a pointer, so the node is looked up at each use and callers test
    // the result for null.
    const UINT32 id = datagrid_table.node_id;
    return obj_table_get_id(id);
}

void c_bdd_datagrid::create_all()
{
    // The call can be repeated: an existing node is reused and only empty slots get a grid.
    c_obj_ui* node = table_node();
    if (node == nullptr) {
        node = c_obj_ui::obj_new<c_node_ui>(c_root::pref_node());
        if (node == nullptr)
            return;
        // Scripts find it by that name.
        node->set_name_ui(TABLE_NODE_LABEL);
        node->_name_symbo.set(TABLE_NODE_LABEL);
        datagrid_table.node_id = node->_id;
    }
    for (INT32 i = 0; i < TABLE_NB; i++) {
        if (datagrid_table.grids[i] != nullptr)
            continue;
        c_bdd_datagrid* grid = c_obj_ui::obj_new<c_bdd_datagrid>(node);
        // A grid that could not be made leaves its slot null; the others are still tried, and a
        // later call tries this one again.
        if (grid == nullptr)
            continue;
        char name[32];
        // Slot 3 gets "pref/traxfile03.csv", a relative name that data_path puts under the kernel
        // folder when there is one.
        std::snprintf(name, sizeof name, "pref/traxfile%02d.csv", static_cast<int>(i));
        grid->data_filename.set(name);
        datagrid_table.grids[i] = grid;
    }
}

void c_bdd_datagrid::destroy_all()
{
    for (c_bdd_datagrid*& grid : datagrid_table.grids) {
        // A slot holds a live grid: a grid's destructor empties its slot.
        c_bdd_datagrid* gone = grid;
        // The slot is emptied before the delete, so the table does not name the grid while its
        // destructor runs.
        grid = nullptr;
        delete gone;
    }
    // The node goes after the grids that were made under it.
    if (c_obj_ui* node = table_node())
        delete node;
    datagrid_table.node_id = 0;
}

bool c_bdd_datagrid::row_set_cell(INT32 row, INT32 column, C_PCHAR text)
{
    if (row < 0 || column < 0)
        return false;
    const size_t r = static_cast<size_t>(row);
    const size_t c = static_cast<size_t>(column);
    // A row or column given by a script, a trax or a peer is not an amount
    // of memory: the grid grows within its bounds only.
    const size_t width = r < rows.size() ? rows[r].size() : 0;
    // The bounds limit growth only: a cell that already exists, for example from a large file, can
    // be written whatever its position.
    if ((r >= rows.size() && row >= GROWN_ROW_NB) || (c >= width && column >= GROWN_COLUMN_NB)) {
        ::print_error("%s() row %d column %d (from 0) is past the %d rows and %d columns a write may grow a grid to: "
                      "refused",
                      "c_bdd_datagrid::row_set_cell", row, column, GROWN_ROW_NB, GROWN_COLUMN_NB);
        return false;
    }
    // Rows skipped on the way have no cells: writing row 4 of an empty grid gives 5 rows, the
    // first four empty, and y_max = 5.
    if (rows.size() <= r)
        rows.resize(r + 1);
    // The reference is taken after the resize, which may move the rows in memory.
    std::vector<std::string>& cells = rows[r];
    if (cells.size() <= c)
        cells.resize(c + 1);
    cells[c] = text ? text : "";
    if (y_max < row + 1)
        y_max = row + 1;
    return true;
}

// ---------------------------------------------------------------- file

o_str c_bdd_datagrid::data_path() const
{
    o_str path;
    // Without a file name the path is empty, and read reports that as a missing file.
    if (data_filename.len == 0)
        return path;
    const o_str& kernel = object_kernel_folder();
    if (data_filename.is_absolute() || kernel.len == 0) {
        path.set_str(data_filename);
    } else {
        path.set_str(kernel);
        path.add("/");
        path.add_str(data_filename);
    }
    return path;
}

INT32 c_bdd_datagrid::read(C_PCHAR caller)
{
    const o_str path = data_path();
    if (path.len == 0 || !c_file::is_exist(path.c_str())) {
        ::print_error("c_bdd_datagrid no file %s", path.c_str());
        return -1;
    }
    FILE* f = c_file::FOPEN(path, "rt");
    if (f == nullptr) {
        ::print_error("c_bdd_datagrid trouble to read");
        return -1;
    }
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    // fread gives 0 both at the end of the file and on an error; ferror tells them apart, and must
    // be asked before the file is closed.
    const bool failed = std::ferror(f) != 0;
    c_file::FCLOSE(f);
    if (failed) {
        ::print_error("c_bdd_datagrid trouble to read");
        return -1;
    }
    // The old rows are dropped only once the whole text is in memory, so each failure above leaves
    // the grid as it was.
    rows.clear();
    std::vector<std::string> row;
    std::string cell;
    // True once the line has had a separator, which makes a line of one ";" a row of two empty
    // cells, while a blank line makes no row.
    bool any = false;
    // Blank lines are skipped, so a row's index counts the lines kept and can be lower than its
    // line in the file. "a;;b" gives three cells, the middle one empty.
    auto end_row = [&] {
        if (any || !cell.empty()) {
            row.push_back(cell);
            rows.push_back(row);
        }
        row.clear();
        cell.clear();
        any = false;
    };
    for (char c : text) {
        // Dropping carriage returns lets files with either line ending read the same.
        if (c == '\r')
            continue;
        if (c == '\n') {
            // There is no quoting: a separator between quotes still splits, and the quotes stay in
            // the cells. With comma_is_separator off, "1,5;2" gives "1,5" and "2".
            end_row();
        } else if (c == ';' || c == '\t' || (c == ',' && comma_is_separator)) {
            row.push_back(cell);
            cell.clear();
            any = true;
        } else {
            cell += c;
        }
    }
    // This stores a last line that has no newline; after a final newline it adds nothing.
    end_row();
    // A read sets y_max to the exact count, so it can go down; cell writes and pushes only raise
    // it.
    y_max = static_cast<INT32>(rows.size());
    data_load_count++;
    change_pending_ = true;
    ::print_debug("%s() read %s : %d rows", caller ? caller : "c_bdd_datagrid::read", path.c_str(), y_max);
    return 0;
}

// ---------------------------------------------------------------- the frame step

void c_bdd_datagrid::frame_update()
{
    const bool asked = data_load_trig;
    if (asked) {
        // The trigger is cleared before the read, so one request makes one attempt even when it
        // fails.
        data_load_trig = false;
        // Forgetting earlier failures keeps them from holding back a read that was asked for.
        read_failed_.reset();
    }
    // A request is served even when the module is inactive or does not watch its file.
    if (asked || (_active && check_for_change && data_filename.len > 0)) {
        const o_str path = data_path();
        // The stamp is taken before the read: if the file is written meanwhile, the stored stamp
        // differs from the next one and the file is read again.
        const c_file::stamp now = c_file::stamp_of(path.c_str());
        // A request skips the stamp comparison and so reads an unchanged file too; should_try
        // holds the decision after a failure.
        if ((asked || !(now == read_stamp_)) && read_failed_.should_try(path.c_str())) {
            if (read("c_bdd_datagrid::frame_update") == 0) {
                // Only a successful read stores the stamp, so after a failure the file still
                // counts as changed.
                read_stamp_ = now;
                read_failed_.reset();
            } else {
                read_failed_.failed(path.c_str());
            }
        }
    }
    // changed_ holds for one step: every push and read since the last step merges into one change,
    // then the pending flag starts afresh.
    changed_ = change_pending_;
    change_pending_ = false;
}

void c_bdd_datagrid::update_all()
{
    // The list belongs to this class's factory, which is what the static_cast relies on.
    for (c_obj_ui* obj : get_factory()->objs)
        if (obj != nullptr && obj_id_is_live(obj->_id))
            static_cast<c_bdd_datagrid*>(obj)->frame_update();
}

void bdd_datagrid_plug()
{
    // The names module makes its grid by this factory's registry name.
    c_bdd_datagrid::get_factory();
    bdd_names_grid_services& g = bdd_names_grid_service;
    // Callers know the grid only as a c_obj_ui. In each service the dynamic_cast gives null for
    // null or another class: then set_file does nothing, read gives -1 and cell gives an empty
    // text.
    g.set_file = [](c_obj_ui* grid, C_PCHAR name) {
        if (auto* d = dynamic_cast<c_bdd_datagrid*>(grid)) {
            d->data_filename.set(name);
            // The names table is a comma-separated two-column table.
            d->comma_is_separator = true;
        }
    };
    g.read = [](c_obj_ui* grid, C_PCHAR caller) -> INT32 {
        auto* d = dynamic_cast<c_bdd_datagrid*>(grid);
        return d ? d->read(caller) : -1;
    };
    g.cell = [](c_obj_ui* grid, INT32 column, INT32 row) -> C_PCHAR {
        const auto* d = dynamic_cast<const c_bdd_datagrid*>(grid);
        // The pointer leads into the grid's own string, so it must be used or copied before the
        // cell changes or the grid is read again.
        return d ? d->get_cell(column, row).c_str() : "";
    };
}

namespace {
c_datacube* the_cube = nullptr;  // made by create, released by destroy
}

void c_datacube::create()
{
    // A second call keeps the existing cube.
    if (the_cube == nullptr)
        the_cube = new c_datacube;
}

void c_datacube::destroy()
{
    c_datacube* gone = the_cube;
    // The pointer is cleared first, so cube() already gives null while the destructor runs.
    // Without a cube the delete of null does nothing.
    the_cube = nullptr;
    delete gone;
}

c_datacube* c_datacube::cube()
{
    // Null before create and after destroy.
    return the_cube;
}
