// The grid module (bdd_grid.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_grid.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_grid::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define GRID_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&center[0], Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[1], Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[2], Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&nb_u, Int32, "nb_u", 2, 16, 0, I_MAX, nullptr, 0) \
    ROW(&nb_v, Int32, "nb_v", 2, 16, 0, I_MAX, nullptr, 0) \
    ROW(&nb_axe, Int32, "nb_axe", 2, 1, 0, I_MAX, nullptr, 0) \
    ROW(&u_center, Fp32, "u_center", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&u_range, Fp32, "u_range", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_center, Fp32, "v_center", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_range, Fp32, "v_range", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_field, Bool, "draw_field", 1, 0, 0, 1, nullptr, 0) \
    ROW(&allow_along_u, Bool, "allow_along_u", 1, 0, 0, 1, nullptr, 0)

// The row list expands twice, here to the definitions and in param_attach to the member addresses,
// so entry i of both arrays stands for the same parameter as long as rows are edited only in the
// list.
const c_param_def params[] = {GRID_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_grid::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_grid::get_factory()
{
    // The static is built on the first call, which factory_at_start makes during start-up; the
    // parent's factory is an argument, so it is built before this one.
    static c_factory<c_bdd_grid> factory("bdd_grid", c_bdd_uvw::get_factory(), "Grid", "grid",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_grid::c_bdd_grid(c_factory_base* factory) : c_bdd_uvw(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
    swap_axes = true;
}

c_bdd_grid::~c_bdd_grid() = default;

void c_bdd_grid::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // The array is local because its entries are addresses inside this object; each call takes
    // them afresh.
    void* const values[] = {GRID_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_grid::update()
{
    // The base's step runs before the change test and the point count are read.
    update_uvw();
    if (is_changed() && point_nb > 0)
        compute_grid();
    // This stands outside the change test, so a single plane is handed to the deformers at every
    // update, even when its points were not computed again.
    if (nb_axe == 1)
        apply_deformers();
}

void c_bdd_grid::compute_grid()
{
    const INT32 iu = axis_first, iv = axis_second, iw = model_axis;
    const FLOAT32 su = model_size[0], sv = model_size[1], sa = model_size[2];
    // Gives the first coordinate and the spacing along one axis. With size 2, middle 0, range 1
    // and 3 samples the step is 2 * 1 / 2 = 1 and the start c - 1, so the samples fall at c - 1, c
    // and c + 1.
    auto start_and_step = [](FLOAT32 c, FLOAT32 size, FLOAT32 middle, FLOAT32 range, INT32 n, FLOAT32* step) {
        // A single sample would divide by n - 1 = 0; it sits on the centre instead, and middle and
        // range have no effect.
        if (n < 2) {
            *step = 0;
            return c;
        }
        *step = size * range / static_cast<FLOAT32>(n - 1);
        return c + size * (middle - range / 2);
    };
    FLOAT32 du = 0, dv = 0;
    const FLOAT32 u0 = start_and_step(center[iu], su, u_center, u_range, grid_u, &du);
    const FLOAT32 v0 = start_and_step(center[iv], sv, v_center, v_range, grid_v, &dv);
    // One or three negative sizes turn the normal over, two cancel out, and a zero size counts as
    // positive.
    const FLOAT32 up = su * sv * sa >= 0 ? 1.f : -1.f;
    for (INT32 i = 0; i < grid_u; ++i)
        for (INT32 j = 0; j < grid_v; ++j) {
            // The second axis runs fastest: with grid_v 4, sample i = 2, j = 1 is point 9 and
            // starts at float 27.
            FLOAT32* p = points + 3 * (i * grid_v + j);
            FLOAT32* n = normals + 3 * (i * grid_v + j);
            p[iu] = u0 + static_cast<FLOAT32>(i) * du;
            p[iv] = v0 + static_cast<FLOAT32>(j) * dv;
            p[iw] = center[iw];
            n[iu] = n[iv] = 0;
            n[iw] = up;
        }
    store_grid_state();
}
