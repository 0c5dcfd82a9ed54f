// The Morvessa zone-measuring module: its factory, parameter table and grid. View thread only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>

#include "base/mem.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"

namespace {

using namespace bdd_rows;

// Both src_bind and mask_bind use this single label, although their values may run from -1 to
// I_MAX. The null marks the end of the list.
const char* const current_labels[] = {"CURRENT", nullptr};

// One line per parameter: member, type, shown name, two numbers, lowest and highest value, labels
// and flags. Adding, removing or moving a line changes the definitions and the bound addresses
// together. Names count from one while the array counts from zero, so "color_01" is colors[0] and
// "color_81" is colors[80]. The number of colour rows is fixed when the program is built, whatever
// nb_u and nb_v hold. The last row also ends in a backslash, so the blank line after it closes the
// macro, and code put there would become part of it.
#define MORVESSA_ROWS(ROW) \
    ROW(&_active, Bool, "run", 1, 0, 0, 1, nullptr, 0) \
    ROW(&src_bind, Symbolic_negative, "src_bind", 0, -1, -1, I_MAX, current_labels, 0) \
    ROW(&mask_bind, Symbolic_negative, "mask_bind", 0, -1, -1, I_MAX, current_labels, 0) \
    ROW(&nb_u, Int32, "nb_u", 16, 9, 0, I_MAX, nullptr, 0) \
    ROW(&nb_v, Int32, "nb_v", 16, 9, 0, I_MAX, nullptr, 0) \
    ROW(&crop, Bool, "crop", 1, 0, 0, 1, nullptr, 0) \
    ROW(&crop_margin[0], Int32, "crop_left", 100, 0, 0, I_MAX, nullptr, 0) \
    ROW(&crop_margin[1], Int32, "crop_top", 100, 0, 0, I_MAX, nullptr, 0) \
    ROW(&crop_margin[2], Int32, "crop_right", 100, 0, 0, I_MAX, nullptr, 0) \
    ROW(&crop_margin[3], Int32, "crop_bottom", 100, 0, 0, I_MAX, nullptr, 0) \
    ROW(&colors[0], Fp32, "color_01", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[1], Fp32, "color_02", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[2], Fp32, "color_03", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[3], Fp32, "color_04", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[4], Fp32, "color_05", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[5], Fp32, "color_06", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[6], Fp32, "color_07", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[7], Fp32, "color_08", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[8], Fp32, "color_09", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[9], Fp32, "color_10", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[10], Fp32, "color_11", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[11], Fp32, "color_12", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[12], Fp32, "color_13", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[13], Fp32, "color_14", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[14], Fp32, "color_15", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[15], Fp32, "color_16", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[16], Fp32, "color_17", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[17], Fp32, "color_18", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[18], Fp32, "color_19", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[19], Fp32, "color_20", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[20], Fp32, "color_21", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[21], Fp32, "color_22", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[22], Fp32, "color_23", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[23], Fp32, "color_24", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[24], Fp32, "color_25", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[25], Fp32, "color_26", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[26], Fp32, "color_27", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[27], Fp32, "color_28", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[28], Fp32, "color_29", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[29], Fp32, "color_30", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[30], Fp32, "color_31", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[31], Fp32, "color_32", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[32], Fp32, "color_33", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[33], Fp32, "color_34", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[34], Fp32, "color_35", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[35], Fp32, "color_36", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[36], Fp32, "color_37", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[37], Fp32, "color_38", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[38], Fp32, "color_39", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[39], Fp32, "color_40", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[40], Fp32, "color_41", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[41], Fp32, "color_42", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[42], Fp32, "color_43", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[43], Fp32, "color_44", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[44], Fp32, "color_45", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[45], Fp32, "color_46", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[46], Fp32, "color_47", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[47], Fp32, "color_48", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[48], Fp32, "color_49", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[49], Fp32, "color_50", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[50], Fp32, "color_51", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[51], Fp32, "color_52", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[52], Fp32, "color_53", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[53], Fp32, "color_54", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[54], Fp32, "color_55", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[55], Fp32, "color_56", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[56], Fp32, "color_57", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[57], Fp32, "color_58", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[58], Fp32, "color_59", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[59], Fp32, "color_60", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[60], Fp32, "color_61", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[61], Fp32, "color_62", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[62], Fp32, "color_63", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[63], Fp32, "color_64", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[64], Fp32, "color_65", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[65], Fp32, "color_66", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[66], Fp32, "color_67", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[67], Fp32, "color_68", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[68], Fp32, "color_69", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[69], Fp32, "color_70", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[70], Fp32, "color_71", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[71], Fp32, "color_72", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[72], Fp32, "color_73", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[73], Fp32, "color_74", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[74], Fp32, "color_75", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[75], Fp32, "color_76", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[76], Fp32, "color_77", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[77], Fp32, "color_78", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[78], Fp32, "color_79", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[79], Fp32, "color_80", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&colors[80], Fp32, "color_81", 0, 1, -F_MAX, F_MAX, nullptr, 0) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const morvessa_factory = c_bdd_morvessa::get_factory();
// This expansion keeps the constant part of the rows, which is shared by all modules of this
// class. The addresses come later, for each object, in param_bind.
const c_param_def morvessa_rows[] = {MORVESSA_ROWS(BDD_ROW_DEF)};
// 10 general rows plus 81 colours make 91, which ROW_NB has to equal. The check catches a wrong
// count, but not two rows that were swapped or bound to the wrong member.
static_assert(std::size(morvessa_rows) == c_bdd_morvessa::ROW_NB, "one row per parameter");

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_morvessa, c_bdd, "bdd_morvessa", "Morvessa", "bdd_morvessa", "sub_menu = \"Special\";")

c_bdd_morvessa::c_bdd_morvessa(c_factory_base* factory) : c_bdd(factory)
{
    // alloc_grid frees whatever grid points to, so grid must already be null when this runs. A 9
    // by 9 request gives 81 cells. The result is not tested here: if memory runs out, the module
    // still exists, with a null grid and zero sizes.
    alloc_grid(9, 9);
    selected = -1;
    count = 0;
    // ROW_NB goes along with the table because the array decays to a plain pointer and loses its
    // length.
    param_init_with(morvessa_rows, ROW_NB);
}

// Ties the rows to this object's members, by expanding the row list a second time and handing the
// addresses to bind in table order.
void c_bdd_morvessa::param_bind()
{
    // An object whose parameter storage does not exist has nothing to bind, so the call has no
    // effect.
    if (_params.data == nullptr)
        return;
    // Entry i belongs to row i of morvessa_rows. The list must be expanded inside a member
    // function, where names such as nb_u and colors refer to this object.
    void* const values[] = {MORVESSA_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

// Replaces the grid with a zeroed one of w by h cells. Old values are not carried over, even when
// the size stays the same. On false the old grid is gone too, and the module is left with a null
// grid and zero sizes, so a caller cannot fall back on what it had before.
bool c_bdd_morvessa::alloc_grid(INT32 w, INT32 h)
{
    // The old block goes before the new one is requested, so the two are never held at once. Any
    // pointer into the grid that a caller kept is dead from here on.
    if (grid)
        mem::free(grid, "c_bdd_morvessa::alloc");
    // Cleared before the early returns below. Otherwise a failed call would leave a pointer to
    // freed memory, which the next call or the destructor would free again.
    grid = nullptr;
    // The sizes drop to zero together with the pointer, so a failed call cannot leave a cell count
    // that describes a missing grid.
    width = height = size = 0;
    // A zero or negative side leaves the module without a grid: alloc_grid(0, 9) frees the old one
    // and returns false. A negative side must not get further, since the cast to UINT64 would turn
    // it into a huge number.
    if (w <= 0 || h <= 0)
        return false;
    // The byte count is worked out in 64 bits. For 9 by 9 that is 4 * 9 * 9 = 324 bytes.
    grid = static_cast<FLOAT32*>(mem::malloc(sizeof(FLOAT32) * static_cast<UINT64>(w) * static_cast<UINT64>(h),
                                             "c_bdd_morvessa::alloc"));
    // The pointer and the sizes already describe an empty grid, so nothing has to be undone.
    if (grid == nullptr)
        return false;
    for (INT32 i = 0; i < w * h; i++)
        grid[i] = 0;
    // The sizes are set only once the cells exist and are zeroed, so a width above zero implies a
    // grid to read.
    width = w;
    height = h;
    size = w * h;
    return true;
}

c_bdd_morvessa::~c_bdd_morvessa()
{
    // The grid belongs to this object alone and is released through mem::free, the counterpart of
    // the mem::malloc in alloc_grid.
    if (grid)
        mem::free(grid, "c_bdd_morvessa::~c_bdd_morvessa");
    grid = nullptr;
}
