// The uv surface deformer (def_uv.h): factory, parameter table, the lookup
// of the surface module and of the grid, and apply.
#include "bdd/deformer/def_uv.h"

#include <iterator>

#include "bdd/bdd_uv.h"
#include "bdd/curve/curve_modules.h"
#include "draw/points.h"
#include "object/factory.h"
#include "object/obj_ref.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define UV_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&src_name, Reference, "bdd_name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&reveal_uv, Bool, "reveal_uv", 1, 0, 0, 1, nullptr, 0) \
    ROW(&left, Fp32, "left", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&right, Fp32, "right", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&bottom, Fp32, "bottom", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&top, Fp32, "top", 0, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def uv_params[] = {UV_ROWS(BDD_ROW_DEF)};
static_assert(std::size(uv_params) == c_def_bdd_uv::PARAM_NB, "one row per parameter");

// Index of the bdd_name_symbo row in UV_ROWS, counted from 0; it has to follow that row if rows
// are inserted before it.
constexpr INT32 SOURCE_ROW = 2;

}  // namespace

c_factory_base* c_def_bdd_uv::get_factory()
{
    static c_factory<c_def_bdd_uv> factory("def_bdd_uv", c_deformer::get_factory(), "Deformer bdd uv", "def",
                                           nullptr);
    return &factory;
}

c_def_bdd_uv::c_def_bdd_uv(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Interpolate");
    param_init_with(uv_params, PARAM_NB);
}

// Null once the followed module is gone. The cast relies on update, which stores in src only
// objects whose factory is a bdd_uv.
c_bdd_uv* c_def_bdd_uv::source()
{
    return static_cast<c_bdd_uv*>(src.live());
}

c_bdd_grid_adjustable* c_def_bdd_uv::reveal_grid()
{
    return static_cast<c_bdd_grid_adjustable*>(grid.live());
}

void c_def_bdd_uv::param_attach()
{
    void* const values[] = {UV_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // Binding covers the storage only, so the row is also given the module already followed, if
    // there is one.
    if (_params.data != nullptr && _params.nb > SOURCE_ROW)
        _params.get_param(SOURCE_ROW)->attach_obj(src.live());
}

void c_def_bdd_uv::update()
{
    // An empty name drops the followed module at once, so apply no longer finds the old surface
    // through src.
    if (src_name.len == 0) {
        src.set(nullptr);
        ready = false;
        return;
    }
    if (!src.still(src_name)) {
        // A module of another class is told at every update while it lasts,
        // each deformer naming itself; the print layer counts the repeats.
        if (c_obj_ui* q = find_bdd_by_name(this, src_name.c_str())) {
            // The grid must be of exactly the adjustable class, since the cast in reveal_grid
            // depends on it. A mismatch prints an error but does not stop the test for a surface
            // below.
            if (!reveal_uv)
                grid.set(nullptr);
            else if (q->_factory == c_bdd_grid_adjustable::get_factory())
                grid.set(q);
            else
                print_error("%s() found a bdd but this not a bdd_grid_adjustable", "c_def_bdd_uv::update");
            // Here derived classes are accepted too, unlike the exact comparison made for the
            // grid.
            if (q->_factory != nullptr && q->_factory->is_a("bdd_uv")) {
                src.set(q);
                if (_params.data != nullptr && _params.nb > SOURCE_ROW)
                    _params.get_param(SOURCE_ROW)->attach_obj(q);
            } else {
                print_error("%s() found a bdd but this not a bdd_uv", "c_def_bdd_uv::update");
            }
        }
    }
    const c_bdd_uv* s = source();
    // Tested at every update, not only after a lookup, so a module that is still empty makes the
    // deformer ready as soon as it holds points.
    ready = s != nullptr && s->point_nb != 0;
}

void c_def_bdd_uv::apply(const FLOAT32* src_points, FLOAT32* dst, INT32 count)
{
    // Both taken through their links here too: either may be gone since the
    // update.
    auto* surface = static_cast<c_bdd_uv*>(src.live());
    const auto* g = static_cast<const c_bdd_grid_adjustable*>(grid.live());
    const c_grid_point3d* controls = reveal_uv && g != nullptr && c_bdd_grid_adjustable::holds_points(g->controls)
                                         ? g->controls
                                         : nullptr;
    // Reveal mode with a live grid never reads the surface, so only the other case needs one. Past
    // this test, surface is not null wherever the loop uses it.
    if (surface == nullptr && !(reveal_uv && g != nullptr)) {
        def_copy_points(src_points, dst, count);
        return;
    }
    if (count <= 0)
        return;
    for (INT32 i = 0; i < count; i++) {
        // The index is widened before the product, which would overflow 32 bits beyond about 715
        // million points.
        const FLOAT32* p = src_points + 3 * static_cast<INT64>(i);
        FLOAT32* o = dst + 3 * static_cast<INT64>(i);
        // An x of 0 lands on left and 1 on right, and values outside extend the same line: left
        // 0.25, right 0.75 and x 0.5 give u = 0.5.
        const FLOAT32 u = left + (right - left) * p[0];
        const FLOAT32 v = bottom + (top - bottom) * p[1];
        if (reveal_uv && g != nullptr) {
            // A point that no inner cell holds is copied.
            FLOAT32 gu = 0, gv = 0;
            const FLOAT32 at[3] = {u, v, 0};
            // Without usable control points the search is skipped and the point is copied, as when
            // no cell holds it.
            if (controls != nullptr && controls->locate(&gu, &gv, at)) {
                o[0] = gu, o[1] = gv, o[2] = 0;
            } else if (o != p) {
                // When the deformer works in place the point is already there and needs no copy.
                o[0] = p[0], o[1] = p[1], o[2] = p[2];
            }
            continue;
        }
        // u and v were taken from the point before this write, so dst may be the same array as
        // src_points.
        surface->get_point_from_uv(o, u, v);
    }
}
