// The tube module (bdd_tube_path.h): its factory, built first, then its
// shared point set, then its parameter table; the binding of the rows to
// the members.
// View thread only; the factory and the table are built before main.
#include "bdd/object/bdd_tube_path.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "draw/guf.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_tube_path::get_factory();

// The point set every Tube builds its rings in, made between the factory
// and the table; it starts empty and only grows.
c_guf scratch_points;

const char* const draw_kind_labels[] = {"RING_LINE", "RING_POLYGON", "RING_TRI", "TUBE", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TUBE_PATH_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&b_curve, Bool, "b_curve", 1, 0, 0, 1, nullptr, 0) \
    ROW(&channel, Int32, "channel", 2, 1, 1, 128, nullptr, 0) \
    ROW(&node, Int32, "node", 2, 1, 1, I_MAX, nullptr, 0) \
    ROW(&len_total, Fp32, "len_total", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&s_begin, Fp32, "s_begin", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&len_before, Fp32, "len_before", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center, Fp32, "center", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&len_after, Fp32, "len_after", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&s_end, Fp32, "s_end", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_kind, Symbolic, "draw", 1, 0, 0, 3, draw_kind_labels, 0) \
    ROW(&loop, Bool, "loop", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Ring...", 9, 0, 0, 0, nullptr, KEPT) \
    ROW(&ring_open, Bool, "ring_open", 0, 1, 0, 1, nullptr, 0) \
    ROW(&angle_offset, Fp32, "angle_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&angle_range, Fp32, "angle_range", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&ring_nb_fix, Bool, "ring_nb_fix", 0, 1, 0, 1, nullptr, 0) \
    ROW(&ring_nb, Int32, "ring_nb", 2, 32, 2, 262144, nullptr, 0) \
    ROW(&ring_nb_drawn, Int32, "ring_nb_drawn", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&ring_len, Fp32, "ring_len", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&ring_segment_nb, Int32, "ring_segment_nb", 2, 32, 2, 131072, nullptr, 0) \
    ROW(&marker_fn_allow, Bool, "marker_fn_allow", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Map...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&map_compute, Bool, "map_compute", 0, 1, 0, 1, nullptr, 0) \
    ROW(&map_factor_u, Fp32, "map_factor_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&map_factor_v, Fp32, "map_factor_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&force_rebuild, Bool, "force_rebuild", 1, 0, 0, 1, nullptr, 0)

const c_param_def params[] = {TUBE_PATH_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_tube_path::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_tube_path::get_factory()
{
    static c_factory<c_bdd_tube_path> factory("bdd_tube_path", c_bdd_multiple::get_factory(), "Tube", "tube_path",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_tube_path::c_bdd_tube_path(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_tube_path::~c_bdd_tube_path() = default;

c_guf& c_bdd_tube_path::scratch()
{
    return scratch_points;
}

bool c_bdd_tube_path::scratch_reserve(INT32 n)
{
    return scratch_points.reserve(n, "c_bdd_tube_path::update");
}

void c_bdd_tube_path::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {TUBE_PATH_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
