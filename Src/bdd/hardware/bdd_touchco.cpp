// The TouchCo touch surface module: its factory and parameter table. View thread only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"

namespace {

using namespace bdd_rows;

// "opened" is locked and reports the state, while open_trig and close_trig are the editable
// requests. min and max each stop at 0 from below, but nothing in the rows keeps min under max.
#define TOUCHCO_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&device, Int32, "device", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&close_trig, Bool, "close_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&open_trig, Bool, "open_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&opened, Bool, "opened", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&min, Fp32, "min", 1, 0, 0, F_MAX, nullptr, 0) \
    ROW(&max, Fp32, "max", 100, 2500, 0, F_MAX, nullptr, 0) \
    ROW(&show_min_max, Bool, "show_min_max", 1, 0, 0, 1, nullptr, 0) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const touchco_factory = c_bdd_touchco::get_factory();
const c_param_def touchco_rows[] = {TOUCHCO_ROWS(BDD_ROW_DEF)};
static_assert(std::size(touchco_rows) == c_bdd_touchco::ROW_NB, "one row per parameter");

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_touchco, c_bdd, "bdd_touchco", "Touch CO", "bdd_touchco", "sub_menu=\"Hardware\";")

c_bdd_touchco::c_bdd_touchco(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(touchco_rows, ROW_NB);
}

void c_bdd_touchco::param_bind()
{
    // Leaves the name row and the members unbound while there is no parameter storage.
    if (_params.data == nullptr)
        return;
    attach_name_param();
    // All entries are members of this object except verbose, which is static, so its row has the
    // same address in every module.
    void* const values[] = {TOUCHCO_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

// One flag for all TouchCo modules: switching "verbose" in one of them switches it for the others
// too.
bool c_bdd_touchco::verbose = false;
