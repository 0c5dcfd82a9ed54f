// The watchdog module: its factory and parameter table, the current watchdog. View thread
// only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"

namespace {

using namespace bdd_rows;

// The name row comes first and is served by attach_name_param, the others by the members listed.
// Both time settings have 0 as lower bound, so negative delays lie outside their range. The empty
// line after the last backslash is part of the macro.
#define WATCHDOG_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&timeout, Fp32, "timeout", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&startup_delay_from, Fp32, "startup_delay_from", 0, 16, 0, F_MAX, nullptr, 0) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const watchdog_factory = c_bdd_watchdog::get_factory();
const c_param_def watchdog_rows[] = {WATCHDOG_ROWS(BDD_ROW_DEF)};
static_assert(std::size(watchdog_rows) == c_bdd_watchdog::ROW_NB, "one row per parameter");

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_watchdog, c_bdd, "bdd_watchdog", "Watchdog", "bdd_watchdog", "sub_menu=\"Special\";")

c_bdd_watchdog::c_bdd_watchdog(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(watchdog_rows, ROW_NB);
}

void c_bdd_watchdog::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_name_param();
    void* const values[] = {WATCHDOG_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

// Shared by all watchdogs: the last one to call update() or record_current() wins. It owns
// nothing.
c_bdd_watchdog* c_bdd_watchdog::cur = nullptr;

c_bdd_watchdog::~c_bdd_watchdog()
{
    // With two watchdogs A and B, deleting A while B is current must leave B in place.
    if (cur == this)
        cur = nullptr;
}

void c_bdd_watchdog::record_current()
{
    cur = this;
}

void c_bdd_watchdog::update()
{
    cur = this;
}
