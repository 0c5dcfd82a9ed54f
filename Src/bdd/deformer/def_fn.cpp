// The function deformer (def_fn.h): factory, parameter table, update and
// apply.
#include "bdd/deformer/def_fn.h"

#include <iterator>

#include "base/clock.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/image/bdd_img_proc.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define FN_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(nullptr, None, "image_proc->", 0, 0, 0, 0, nullptr, KEPT) \
    ROW(&freq, Fp32, "freq", 2, 1, 0, F_MAX, nullptr, 0) \
    ROW(&harm_nb, Int32, "harm_nb", 2, 1, 1, 32, nullptr, 0) \
    ROW(&strenght, Fp32, "strenght", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe_dst, Symbolic, "axe_dst", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&move_speed, Fp32, "move_speed", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&move_axe, Symbolic, "move_axe", 1, 0, 0, 2, def_axe_labels, 0)

// Displaces points by a scalar field that a shared module computes. update turns the clock into a
// scroll phase, follows a change of the current module and has it prepare itself; apply then
// samples the module at each scaled point. Since apply uses the stored phase, update has to come
// first in each frame. The row list is expanded twice, for these descriptions and for the
// addresses in param_attach, so both keep one order.
const c_param_def fn_params[] = {FN_ROWS(BDD_ROW_DEF)};
static_assert(std::size(fn_params) == c_def_fn::PARAM_NB, "one row per parameter");

c_print_repeat& fn_repeat()
{
    static c_print_repeat rule;
    return rule;
}

void tell_fn_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

c_factory_base* c_def_fn::get_factory()
{
    static c_factory<c_def_fn> factory("def_fn", c_deformer::get_factory(), "Deformer Function", "def", nullptr);
    return &factory;
}

c_def_fn::c_def_fn(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Fn_Mix");
    param_init_with(fn_params, PARAM_NB);
    phase = 0;
}

void c_def_fn::param_attach()
{
    void* const values[] = {FN_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // Row 2 is the image_proc-> row, which has no storage of its own, so the module is attached to
    // it separately after the bind.
    if (_params.data != nullptr && _params.nb > 2) {
        _params.get_param(2)->attach_obj(bdd_img_proc_cur);
        linked = bdd_img_proc_cur;
    }
}

void c_def_fn::update()
{
    // freq is a factor because apply adds the phase after scaling the point. With move_speed 0.5,
    // clock_time 10 and freq 2 the phase is 10, and 2 * p + 10 = 2 * (p + 5): the shift is speed
    // times time whatever freq is. The product stays in double until the end to keep precision as
    // the clock grows.
    phase = static_cast<FLOAT32>(static_cast<double>(move_speed) * clock_time * static_cast<double>(freq));
    c_bdd_img_proc* module = bdd_img_proc_cur;
    if (module != linked && _params.data != nullptr && _params.nb > 2) {
        _params.get_param(2)->attach_obj(module);
        linked = module;
    }
    // The module picks its functions here, on the view thread, not from a
    // worker inside apply.
    if (module != nullptr && module->_active && module->first_fn == nullptr) {
        // Counted as every other update of the module: not inside its own.
        const c_obj_script_depth depth(module);
        if (depth.entered_or_say("c_def_fn::update", "update"))
            module->update();
    }
    ready = true;
}

void c_def_fn::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    if (bdd_img_proc_cur == nullptr) {
        if (fn_repeat().admit("c_def_fn::apply", tell_fn_repeats, "bdd_img_proc_cur is NULL in c_def_fn::apply()"))
            print_error("bdd_img_proc_cur is NULL in %s()", "c_def_fn::apply");
        return;
    }
    // The range tests protect the indexing of q and o below; an axis outside 0 to 2 only drops its
    // own effect.
    const bool scroll = move_speed != 0 && move_axe >= 0 && move_axe <= 2;
    const bool moves = axe_dst >= 0 && axe_dst <= 2;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* o = dst + 3 * i;
        FLOAT32 q[3] = {freq * p[0], freq * p[1], freq * p[2]};
        if (scroll)
            q[move_axe] += phase;
        const FLOAT32 c = c_bdd_img_proc::get_value_at(q) * strenght;
        // The source is read in full before o is written, so src and dst may be the same buffer.
        // Without add_to_source the output is the displacement alone.
        if (add_to_source) {
            const FLOAT32 x = p[0], y = p[1], z = p[2];
            o[0] = x, o[1] = y, o[2] = z;
        } else {
            o[0] = o[1] = o[2] = 0;
        }
        if (moves)
            o[axe_dst] += c;
    }
}
