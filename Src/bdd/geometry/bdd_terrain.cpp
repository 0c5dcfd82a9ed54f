// The terrain module (bdd_terrain.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_terrain.h"

#include <iterator>

#include "base/mem.h"
#include "base/print.h"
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
    grid_size = side = alloc_order = 0;
    vertices = nullptr;
    needs_build = 1;
    rand_in_use = -1;
    rand = nullptr;
    size_grid(order);
}

c_bdd_terrain::~c_bdd_terrain()
{
    if (vertices)
        mem::free_aligned(vertices, "REALLOC_ALIGNED");
    vertices = nullptr;
}

void c_bdd_terrain::size_grid(INT32 order_wanted)
{
    if (order_wanted == 0)
        return;
    const INT32 n = static_cast<INT32>(1u << (static_cast<UINT32>(order_wanted) & 31u));
    grid_size = n;
    side = n + 1;
    const UINT64 records = static_cast<UINT64>(n + 1) * static_cast<UINT64>(n + 2);
    if (vertices)
        mem::free_aligned(vertices, "REALLOC_ALIGNED");
    vertices = static_cast<FLOAT32*>(
        mem::realloc_aligned(nullptr, records * RECORD_FLOATS * sizeof(FLOAT32), 16, "REALLOC_ALIGNED"));
    if (vertices) {
        alloc_order = order_wanted;
        record_nb = static_cast<INT32>(records);
    } else {
        record_nb = 0;
        print_error("%s() Can't alloc data", "c_bdd_terrain::size_grid");
    }
    edge_nb = 2 * n;
    needs_build = 1;
}

void c_bdd_terrain::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {TERRAIN_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
