// The terrain module (bdd_terrain.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_terrain.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_terrain::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TERRAIN_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&center_x, Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_y, Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_z, Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&order, Int32, "order", 2, 1, 1, I_MAX, nullptr, 0) \
    ROW(&rand_kind, Int32, "rand", 1, 0, 0, 5, nullptr, 0) \
    ROW(&fractal_dim_min, Fp32, "fractal_dim_min", 1, 2, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&fractal_dim_max, Fp32, "fractal_dim_max", 2, 3, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&fractal_dim_freq, Fp32, "fractal_dim_freq", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sea_level, Fp32, "sea_level", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&addition, Bool, "addition", 0, 1, 0, 1, nullptr, 0) \
    ROW(&show_random, Bool, "show_random", 1, 0, 0, 1, nullptr, 0) \
    ROW(&seed, Int32, "seed", 0, 42, 0, I_MAX, nullptr, 0) \
    ROW(&progression, Fp32, "progression", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_color, Bool, "draw_color", 1, 0, 0, 1, nullptr, 0)

const c_param_def params[] = {TERRAIN_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_terrain::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_terrain::get_factory()
{
    static c_factory<c_bdd_terrain> factory("bdd_terrain", c_bdd::get_factory(), "Terrain", "bdd_terrain",
                                     "sub_menu=\"Procedural\";");
    return &factory;
}

c_bdd_terrain::c_bdd_terrain(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_terrain::~c_bdd_terrain() = default;

void c_bdd_terrain::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {TERRAIN_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
