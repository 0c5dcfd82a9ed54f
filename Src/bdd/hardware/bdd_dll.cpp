// The external library module: its factory and parameter table, and the release of the
// library. View thread only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>

#include "platform/library.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"

namespace {

using namespace bdd_rows;

#define DLL_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&dll_path, Reference, "dll_name", 0, 0, 0, 0, nullptr, LOCAL_ONLY) \
    ROW(nullptr, Group_closed, "Param_bool...", 16, 0, 0, 0, nullptr, KEPT) \
    ROW(&block.flags[0], Bool, "bool_01", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[1], Bool, "bool_02", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[2], Bool, "bool_03", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[3], Bool, "bool_04", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[4], Bool, "bool_05", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[5], Bool, "bool_06", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[6], Bool, "bool_07", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[7], Bool, "bool_08", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[8], Bool, "bool_09", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[9], Bool, "bool_10", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[10], Bool, "bool_11", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[11], Bool, "bool_12", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[12], Bool, "bool_13", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[13], Bool, "bool_14", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[14], Bool, "bool_15", 1, 0, 0, 1, nullptr, 0) \
    ROW(&block.flags[15], Bool, "bool_16", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Param_int...", 16, 0, 0, 0, nullptr, KEPT) \
    ROW(&block.ints[0], Int32, "int_01", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[1], Int32, "int_02", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[2], Int32, "int_03", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[3], Int32, "int_04", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[4], Int32, "int_05", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[5], Int32, "int_06", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[6], Int32, "int_07", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[7], Int32, "int_08", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[8], Int32, "int_09", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[9], Int32, "int_10", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[10], Int32, "int_11", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[11], Int32, "int_12", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[12], Int32, "int_13", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[13], Int32, "int_14", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[14], Int32, "int_15", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&block.ints[15], Int32, "int_16", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Param_float...", 16, 0, 0, 0, nullptr, KEPT) \
    ROW(&block.reals[0], Fp32, "real_01", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[1], Fp32, "real_02", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[2], Fp32, "real_03", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[3], Fp32, "real_04", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[4], Fp32, "real_05", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[5], Fp32, "real_06", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[6], Fp32, "real_07", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[7], Fp32, "real_08", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[8], Fp32, "real_09", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[9], Fp32, "real_10", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[10], Fp32, "real_11", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[11], Fp32, "real_12", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[12], Fp32, "real_13", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[13], Fp32, "real_14", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[14], Fp32, "real_15", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&block.reals[15], Fp32, "real_16", 1, 0, -F_MAX, F_MAX, nullptr, 0) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const dll_factory = c_bdd_dll::get_factory();
const c_param_def dll_rows[] = {DLL_ROWS(BDD_ROW_DEF)};
static_assert(std::size(dll_rows) == c_bdd_dll::ROW_NB, "one row per parameter");

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_dll, c_bdd, "bdd_dll", "External Dll", "bdd_dll", "sub_menu=\"Special\";")

c_bdd_dll::c_bdd_dll(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(dll_rows, ROW_NB);
}

void c_bdd_dll::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {DLL_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

c_bdd_dll::~c_bdd_dll()
{
    if (alloc_done && fn_dealloc)
        fn_dealloc(this);
    alloc_done = false;
    if (library)
        system_library_close(library);
    library = nullptr;
}
