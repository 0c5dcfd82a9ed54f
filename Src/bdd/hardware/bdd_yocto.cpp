// The Yocto-Puce module: its factory and parameter table; it reads no device. View thread
// only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"

namespace {

using namespace bdd_rows;

#define YOCTO_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&open, Bool, "open", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&polling_interval, Fp32, "polling_interval", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&input, Int32, "input", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const yocto_factory = c_bdd_yocto::get_factory();
const c_param_def yocto_rows[] = {YOCTO_ROWS(BDD_ROW_DEF)};
static_assert(std::size(yocto_rows) == c_bdd_yocto::ROW_NB, "one row per parameter");

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_yocto, c_bdd, "bdd_yocto", "Yocto Puce", "bdd_yocto", "sub_menu = \"Hardware\";")

c_bdd_yocto::c_bdd_yocto(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(yocto_rows, ROW_NB);
}

void c_bdd_yocto::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_name_param();
    void* const values[] = {YOCTO_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

c_bdd_yocto::~c_bdd_yocto()
{
    opened = 0;
    input = 0;
}
