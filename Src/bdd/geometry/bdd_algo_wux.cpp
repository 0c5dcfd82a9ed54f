// The point-placing algorithm module (bdd_algo_wux.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_algo_wux.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_algo_wux::get_factory();

const char* const box_type_labels[] = {"No", "Wrap", "Bounce", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define ALGO_WUX_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&point_allocated, Int32, "point_allocated", 0, 1, 0, I_MAX, nullptr, 0) \
    ROW(&point_nb, Fp32, "point_nb", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&seed, Int32, "seed", 0, 42, 0, I_MAX, nullptr, 0) \
    ROW(&step_x, Fp32, "step_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&step_y, Fp32, "step_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&step_z, Fp32, "step_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&step_factor, Fp32, "step_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&step_random, Bool, "step_random", 1, 0, 0, 1, nullptr, 0) \
    ROW(&start_x, Fp32, "start_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&start_y, Fp32, "start_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&start_z, Fp32, "start_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&stop_x, Fp32, "stop_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&stop_y, Fp32, "stop_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&stop_z, Fp32, "stop_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&jump_random_tmp, Bool, "jump_random_tmp", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Box...", 8, 0, 0, 0, nullptr, KEPT) \
    ROW(&box_type, Symbolic, "box_type", 1, 0, 0, 2, box_type_labels, 0) \
    ROW(&box_origin_x, Fp32, "box_origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_origin_y, Fp32, "box_origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_origin_z, Fp32, "box_origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_size_x, Fp32, "box_size_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_size_y, Fp32, "box_size_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_size_z, Fp32, "box_size_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_size_factor, Fp32, "box_size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def params[] = {ALGO_WUX_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_algo_wux::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_algo_wux::get_factory()
{
    static c_factory<c_bdd_algo_wux> factory("bdd_algo_wux", c_bdd_multiple::get_factory(), "Algo Wux", "algo_wux",
                                     "sub_menu=\"Procedural\"; sel0=\"Wux Algo\";");
    return &factory;
}

c_bdd_algo_wux::c_bdd_algo_wux(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_algo_wux::~c_bdd_algo_wux() = default;

void c_bdd_algo_wux::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {ALGO_WUX_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
