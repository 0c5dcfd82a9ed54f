// The adjustable grid module (curve_modules.h): its parameters, the control
// grids by dataset, their evaluation (bilinear or Catmull-Rom over the
// interior points, the border ring shaping the ends), the sample positions
// and texture coordinates, the grid operations, the "point_data" files and
// the per-frame update. View thread only.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>

#include "base/fname_stack.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "base/strnum.h"
#include "base/vec.h"
#include "bdd/bdd_rows.h"
#include "bdd/curve/curve_modules.h"
#include "files/file.h"
#include "files/vfile.h"
#include "object/factory.h"

// Keeps one grid of control points per dataset number and turns it into the sample positions of a
// surface. Each frame update() settles the grid size, picks the grid to work on, runs the one-shot
// triggers and resamples if something changed, each sample going through get_point_from_uv and
// get_point_from_grid. Three pointers carry the state: controls is the module's own grid, edit the
// one in use, which may belong to another module, and drawn is edit or its deformed copy. This
// pointer is how a grid passes from one module to the next, so a module being destroyed has to
// take its grids back from the others.
c_grid_point3d* c_bdd_grid_adjustable::last_published = nullptr;

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, min, max, labels, flags. The head
// rows are bound by the module base; ui_u, ui_v and pos_u .. pos_axe apart
// (rebind_point_rows).
#define GRID_ADJ_ROWS(ROW) \
    ROW(nullptr, Reference, "name_symbo", 0, 0, 0, nullptr, 0) \
    ROW(nullptr, Bool, "\"use_model\"", 0, 0, 1, use_model_labels, KEPT) \
    ROW(nullptr, Symbolic, "\"use_multiple\"", 1, 0, 2, use_multiple_labels, KEPT) \
    ROW(&o->center[0], Fp32, "center_x", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->center[1], Fp32, "center_y", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->center[2], Fp32, "center_z", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->grid_reset_trig, Bool, "grid_reset_trig", 0, 0, 1, nullptr, 0) \
    ROW(&o->curve_inherit_last, Bool, "curve_inherit_last", 0, 0, 1, nullptr, 0) \
    ROW(&o->dataset_id, Int32, "dataset_id", 1, 1, 32, nullptr, 0) \
    ROW(&o->curve_nb_u, Int32, "curve_nb_u", 7, 4, 1024, nullptr, 0) \
    ROW(&o->curve_nb_v, Int32, "curve_nb_v", 7, 4, 1024, nullptr, 0) \
    ROW(&o->curve_nb_u_new, Int32, "curve_nb_u_new", 7, 4, 1024, nullptr, 0) \
    ROW(&o->curve_nb_v_new, Int32, "curve_nb_v_new", 7, 4, 1024, nullptr, 0) \
    ROW(&o->curve_nb_new_trig, Bool, "curve_nb_new_trig", 0, 0, 1, nullptr, 0) \
    ROW(&o->negate_u_trig, Bool, "negate_u_trig", 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Grid_generated...", 11, 0, 0, nullptr, KEPT) \
    ROW(&o->nb_u, Int32, "nb_u", 16, 1, 33554432.f, nullptr, 0) \
    ROW(&o->nb_v, Int32, "nb_v", 16, 1, 33554432.f, nullptr, 0) \
    ROW(&o->nb_axe, Int32, "nb_axe", 1, 1, 33554432.f, nullptr, 0) \
    ROW(&o->u_center, Fp32, "u_center", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->u_range, Fp32, "u_range", 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->v_center, Fp32, "v_center", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->v_range, Fp32, "v_range", 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->symetry_u, Bool, "symetry_u", 0, 0, 1, nullptr, 0) \
    ROW(&o->symetry_u_trig, Bool, "symetry_u_trig", 0, 0, 1, nullptr, 0) \
    ROW(&o->symetry_v, Bool, "symetry_v", 0, 0, 1, nullptr, 0) \
    ROW(&o->symetry_v_trig, Bool, "symetry_v_trig", 0, 0, 1, nullptr, 0) \
    ROW(&o->grid_draw, Bool, "grid_draw", 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Ui...", 16, 0, 0, nullptr, KEPT) \
    ROW(&o->ui_draw, Bool, "ui_draw", 0, 0, 1, nullptr, 0) \
    ROW(&o->ui_draw_selected, Bool, "ui_draw_selected", 0, 0, 1, nullptr, LOCKED) \
    ROW(&o->ui_alpha, Fp32, "ui_alpha", 1, 0, 1, nullptr, 0) \
    ROW(&o->ui_deform, Bool, "ui_deform", 0, 0, 1, nullptr, 0) \
    ROW(&o->ui_size, Fp32, "ui_size", 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->ui_pos_u, Fp32, "ui_pos_u", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->ui_pos_v, Fp32, "ui_pos_v", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->ui_pos_axe, Fp32, "ui_pos_axe", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->ui_draw_curve, Bool, "ui_draw_curve", 1, 0, 1, nullptr, 0) \
    ROW(&o->ui_draw_point, Bool, "ui_draw_point", 1, 0, 1, nullptr, 0) \
    ROW(&o->ui_tgn_size, Fp32, "ui_tgn_size", 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->ui_intercept, Bool, "ui_intercept", 0, 0, 1, nullptr, 0) \
    ROW(&o->ui_flip_u, Bool, "ui_flip_u", 0, 0, 1, nullptr, 0) \
    ROW(&o->ui_flip_v, Bool, "ui_flip_v", 0, 0, 1, nullptr, 0) \
    ROW(&o->ui_lock_u, Bool, "ui_lock_u", 0, 0, 1, nullptr, 0) \
    ROW(&o->ui_lock_v, Bool, "ui_lock_v", 0, 0, 1, nullptr, 0) \
    ROW(&o->deform, Bool, "deform", 1, 0, 1, nullptr, 0) \
    ROW(&o->force_compute, Bool, "force_compute", 1, 0, 1, nullptr, 0) \
    ROW(&o->catmull, Bool, "catmull", 0, 0, 1, nullptr, 0) \
    ROW(&o->edge_auto, Bool, "edge_auto", 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Point...", 8, 0, 0, nullptr, KEPT) \
    ROW(&o->ui_index_u, Int32, "ui_index_u", 1, 0, 6, nullptr, 0) \
    ROW(&o->ui_index_v, Int32, "ui_index_v", 1, 0, 6, nullptr, 0) \
    ROW(nullptr, Fp32, "ui_u", 0, -F_MAX, F_MAX, nullptr, KEPT) \
    ROW(nullptr, Fp32, "ui_v", 0, -F_MAX, F_MAX, nullptr, KEPT) \
    ROW(&o->pos_reset_trig, Bool, "pos_reset_trig", 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Fp32, "pos_u", 0, -F_MAX, F_MAX, nullptr, KEPT) \
    ROW(nullptr, Fp32, "pos_v", 0, -F_MAX, F_MAX, nullptr, KEPT) \
    ROW(nullptr, Fp32, "pos_axe", 0, -F_MAX, F_MAX, nullptr, KEPT)

// Turns a row into its definition and drops the storage column, so the table can be built where no
// object named o exists.
#define GRID_ADJ_ROW_DEF(storage, type, name, def, min, max, labels, flags) \
    {param_type::type | (flags), name, def, def, min, max, nullptr, labels},
// Turns the same row into the address to bind, so the definitions and the addresses cannot fall
// out of order. The expansion needs a variable o in scope.
#define GRID_ADJ_ROW_VALUE(storage, type, ...) bdd_rows::value_of<param_type::type>(storage),

// A row's place here, counted from 0, is its parameter index. ui_index_u is row 50, so a row
// inserted before it means moving the ROW_ constants as well; the assertion below checks just the
// count.
const c_param_def grid_params[] = {GRID_ADJ_ROWS(GRID_ADJ_ROW_DEF)};
static_assert(std::size(grid_params) == c_bdd_grid_adjustable::PARAM_NB, "one row per parameter");

// Rows bound apart, by their place in the table.
constexpr INT32 ROW_INDEX_U = 50, ROW_INDEX_V = 51, ROW_UI_U = 52, ROW_UI_V = 53, ROW_POS_U = 55;

// The modules alive, so that a destroyed one takes its grids back from
// those that inherit them.
std::set<c_bdd_grid_adjustable*>& live_modules()
{
    // Allocated once and not freed, so a module destroyed during program exit can still remove
    // itself from the set.
    static auto* modules = new std::set<c_bdd_grid_adjustable*>();
    return *modules;
}

// Handed to c_print_repeat::admit as the callback that reports how often a held-back message came
// again.
void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// The segment and fraction of a parameter along columns (or rows): through
// the knots when there are some, evenly spaced over the interior otherwise;
// outside the interior the end segments are extended.
struct grid_coord {
    // First knot of the segment, from 1 to nb - 3, so that s - 1 to s + 2 are valid indices for
    // the cubic case.
    INT32 s;
    // Place within the segment; below 0 or above 1 when the end segment is extended.
    FLOAT32 f;
};

// The result satisfies s + f = position in index units, whatever clamping is done. It needs nb of
// at least 4, which get_point_from_grid checks before calling.
grid_coord coord_of(FLOAT32 t, INT32 nb, const c_points_1d& knots)
{
    // Maps 0..1 onto the interior points 1..nb - 2. With nb = 7, t = 0 gives 1, t = 0.5 gives 3
    // and t = 1 gives 5.
    FLOAT32 m = knots.count > 0 ? knots.locate(t) : static_cast<FLOAT32>(nb - 3) * t + 1;
    // Far outside (or not a number) the segment index is bounded before the
    // truncation: the end segment is taken, extended.
    if (!(m > -1.0e7f))
        m = -1.0e7f;
    else if (!(m < 1.0e7f))
        m = 1.0e7f;
    // The cast truncates toward zero, so for a negative position f is negative too; the correction
    // below holds for both signs.
    INT32 s = static_cast<INT32>(m);
    FLOAT32 f = m - static_cast<FLOAT32>(s);
    // What is taken off s is given to f. A position of 0.25 starts as s = 0, f = 0.25 and becomes
    // s = 1, f = -0.75.
    if (s < 1) {
        f += static_cast<FLOAT32>(s - 1);
        s = 1;
    }
    // The last interior point comes through here: with nb = 7 and t = 1, s = 5, f = 0 becomes s =
    // 4, f = 1, the end of the last segment.
    if (s > nb - 3) {
        f += static_cast<FLOAT32>(s - (nb - 3));
        s = nb - 3;
    }
    return {s, f};
}

// Points lie row by row, three floats each: with a width of 7, point (2, 1) starts at float 27.
// The product is widened to 64 bits before it is formed. Indices are not checked, so callers test
// them first.
inline const FLOAT32* at(const c_grid_point3d* g, INT32 i, INT32 j)
{
    return g->points + 3 * (static_cast<INT64>(j) * g->width + i);
}

inline FLOAT32* at(c_grid_point3d* g, INT32 i, INT32 j)
{
    return g->points + 3 * (static_cast<INT64>(j) * g->width + i);
}

INT32 clamp_size(INT32 n)
{
    return std::clamp(n, c_bdd_grid_adjustable::CURVE_NB_MIN, c_bdd_grid_adjustable::CURVE_NB_MAX);
}

// The data file name of a dataset from the dataset-1 name: that name, or it
// followed by a point and four digits.
std::string dataset_file(const std::string& first, INT32 dataset)
{
    if (dataset == 1)
        return first;
    // Room for the point, four digits and the ending zero.
    char digits[6] = ".0000";
    strnum::make(digits + 1, 4, dataset);
    return first + digits;
}

bool ends_nil(const std::string& name)
{
    // The length test comes first because the other tests index back from the end. Or-ing 0x20
    // folds an ASCII capital to its small letter, so the case of the ending does not matter.
    const size_t n = name.size();
    return n >= 4 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 'n' && (name[n - 2] | 0x20) == 'i' &&
           (name[n - 1] | 0x20) == 'l';
}

}  // namespace

// ------------------------------------------------------------ life

c_bdd_grid_adjustable::c_bdd_grid_adjustable(c_factory_base* factory) : c_bdd_uvw(factory)
{
    live_modules().insert(this);
    // For a model axis X, u goes to z and v to y.
    swap_axes = true;
    curve_nb_u = curve_nb_v = CURVE_NB_MIN;
    param_init_with(grid_params, PARAM_NB);
    // Giving an empty grid its points raises grid_reset_trig, so they are laid out by a later
    // update(), once the model extents are known.
    alloc_curve(1);
}

c_bdd_grid_adjustable::~c_bdd_grid_adjustable()
{
    live_modules().erase(this);
    // Has to run while the dataset map and the two copies still exist, because the borrowed
    // pointers are recognised by comparing them with these.
    release_lent_grids();
    controls = edit = drawn = nullptr;
    if (_params.data && _params.nb >= PARAM_NB) {
        // The rows bound into the grids show nothing once they are gone.
        for (INT32 k : {ROW_UI_U, ROW_UI_V, ROW_POS_U, ROW_POS_U + 1, ROW_POS_U + 2})
            _params.get_param(k)->value = nullptr;
    }
}

// One rule shared by all modules, so repeats are limited across instances; the site string tells
// the messages apart.
c_print_repeat& c_bdd_grid_adjustable::index_messages()
{
    static auto* rule = new c_print_repeat();
    return *rule;
}

// Sends every module that borrowed one of this module's grids back to its own, so none keeps a
// pointer to a grid about to go.
void c_bdd_grid_adjustable::release_lent_grids()
{
    // A grid is ours if it is one of the two working copies or sits in the dataset map. Null is
    // excluded first, since an empty map entry or copy would otherwise match it.
    auto mine = [this](const c_grid_point3d* g) {
        if (g == nullptr)
            return false;
        if (g == deformed_copy.get() || g == previous_copy.get())
            return true;
        for (const auto& entry : datasets.map)
            if (entry.second == g)
                return true;
        return false;
    };
    if (mine(last_published))
        last_published = nullptr;
    for (c_bdd_grid_adjustable* other : live_modules()) {
        if (other == this)
            continue;
        bool lent = false;
        // Edit is repaired before drawn, because drawn falls back on the repaired edit.
        if (mine(other->edit)) {
            other->edit = other->controls;
            lent = true;
        }
        if (mine(other->drawn)) {
            other->drawn = other->edit;
            lent = true;
        }
        // The point rows may still be bound into the borrowed grid, so they are bound again at
        // once and not left for the next update().
        if (lent) {
            other->selection_changed = true;
            other->rebind_point_rows();
        }
    }
}

void c_bdd_grid_adjustable::param_bind()
{
    param_attach();
}

void c_bdd_grid_adjustable::param_attach()
{
    // Without a full parameter table there are no rows to bind, and the fixed row numbers would
    // reach past its end.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_layer_params();
    // The row list names its storage through o, so this variable must keep that name.
    c_bdd_grid_adjustable* o = this;
    void* const values[] = {GRID_ADJ_ROWS(GRID_ADJ_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    if (holds_points(controls)) {
        _params.get_param(ROW_INDEX_U)->set_max(static_cast<FLOAT32>(controls->width));
        _params.get_param(ROW_INDEX_V)->set_max(static_cast<FLOAT32>(controls->height));
    }
    // Comes last because these five rows have null storage in the list and get their addresses by
    // another route.
    rebind_point_rows();
}

// Keys 0 and 1 stand for the selected column's and row's knot values, 2 to 4 for the selected
// point's three coordinates; point_site turns a key into an address. Call it whenever the
// selection, the knots or the grid in use may have moved.
void c_bdd_grid_adjustable::rebind_point_rows()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    _params.get_param(ROW_UI_U)->bind_site(this, &point_site, 0);
    _params.get_param(ROW_UI_V)->bind_site(this, &point_site, 1);
    for (INT32 k = 0; k < 3; k++)
        _params.get_param(ROW_POS_U + k)->bind_site(this, &point_site, 2 + k);
}

const param_site_kind c_bdd_grid_adjustable::point_site = {
    "adjustable grid selected point", [](c_obj_ui* holder, intptr_t key) -> void* {
        // The cast holds because rebind_point_rows passes this as the holder.
        c_bdd_grid_adjustable* o = static_cast<c_bdd_grid_adjustable*>(holder);
        const INT32 u = o->cur_u, v = o->cur_v;
        // Without a knot for the selected column the row gets a spare slot instead of null. Spare
        // is indexed by key, so it needs five entries.
        if (key == 0)
            return u >= 0 && u < o->knots_u.count ? o->knots_u.values + u : o->spare;
        if (key == 1)
            return v >= 0 && v < o->knots_v.count ? o->knots_v.values + v : o->spare + 1;
        if (key < 2 || key > 4)
            return nullptr;
        // Taken from edit and not controls, so with an inherited grid the rows show and change the
        // other module's point.
        c_grid_point3d* g = o->edit;
        if (holds_points(g) && u >= 0 && v >= 0 && u < g->width && v < g->height)
            return at(g, u, v) + (key - 2);
        return o->spare + key;
    }};

// ------------------------------------------------------------ datasets

c_grid_point3d* c_bdd_grid_adjustable::grid_of(INT32 dataset)
{
    // One-entry cache for repeated requests of the same dataset.
    if (datasets.element_cur && datasets.key_cur == dataset)
        return datasets.element_cur;
    // Adds the dataset if it is unknown, with a grid that has no points yet; alloc_curve gives it
    // some. Use find_grid where a lookup must not add one. The grids are held by pointer, so
    // adding a dataset does not move the others.
    c_grid_point3d*& grid = datasets.map[dataset];
    if (grid == nullptr)
        grid = new c_grid_point3d();
    datasets.key_last = datasets.key_cur;
    datasets.key_cur = dataset;
    datasets.element_cur = grid;
    return grid;
}

// Answers null for an unknown dataset and leaves the cached entry alone, so going through all
// datasets, as saving does, does not change the current one.
c_grid_point3d* c_bdd_grid_adjustable::find_grid(INT32 dataset)
{
    if (datasets.element_cur && datasets.key_cur == dataset)
        return datasets.element_cur;
    auto it = datasets.map.find(dataset);
    return it == datasets.map.end() ? nullptr : it->second;
}

FLOAT32* c_bdd_grid_adjustable::get_control_point(INT32 dataset, INT32 iu, INT32 iv)
{
    // Only a grid that exists: a dataset a peer or a script names makes none
    // (any number would otherwise add one).
    c_grid_point3d* grid = find_grid(dataset);
    // A missing grid fails this test too, which is why the message below falls back to a size of 0
    // x 0.
    if (!holds_points(grid) || iu < 0 || iv < 0 || iu >= grid->width || iv >= grid->height) {
        char line[256];
        std::snprintf(line, sizeof line, "%s() point (%d, %d) outside the %d x %d grid of dataset %d",
                      "c_bdd_grid_adjustable::get_control_point", iu, iv, grid ? grid->width : 0,
                      grid ? grid->height : 0, dataset);
        if (index_messages().admit("c_bdd_grid_adjustable::get_control_point", &tell_repeats, line))
            print_error("%s", line);
        return nullptr;
    }
    // Points straight into the grid. A write through it does not raise grid_changed, and resizing
    // the grid can invalidate it; set_control_point does both the write and the flag.
    return at(grid, iu, iv);
}

void c_bdd_grid_adjustable::set_control_point(INT32 dataset, INT32 iu, INT32 iv, const FLOAT32* point)
{
    // Tested before the grid is touched: a single NaN or infinity would spread to the samples
    // interpolated from this point.
    if (point && !(std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2]))) {
        char line[256];
        std::snprintf(line, sizeof line, "%s() point (%d, %d) of dataset %d is not a finite position: refused",
                      "c_bdd_grid_adjustable::set_control_point", iu, iv, dataset);
        if (index_messages().admit("c_bdd_grid_adjustable::set_control_point", &tell_repeats, line))
            print_error("%s", line);
        return;
    }
    FLOAT32* p = get_control_point(dataset, iu, iv);
    if (p == nullptr || point == nullptr)
        return;
    p[0] = point[0], p[1] = point[1], p[2] = point[2];
    grid_changed = true;
}

// Makes the dataset current and brings its grid to curve_nb_u x curve_nb_v, keeping the shape if
// it had one. For a grid that already has points, edit is left as it was, so the caller must set
// it after a switch, as update() and load_do_after() do.
void c_bdd_grid_adjustable::alloc_curve(INT32 dataset)
{
    if (dataset != current_dataset) {
        current_dataset = dataset;
        controls = grid_of(dataset);
        selection_changed = grid_changed = true;
    }
    if (controls == nullptr) {
        print_error("%s() _controls is NULL, dataset is %d", "c_bdd_grid_adjustable::alloc_curve", dataset);
        return;
    }
    const INT32 nu = clamp_size(curve_nb_u), nv = clamp_size(curve_nb_v);
    // First allocation: there is no earlier shape to resample, so the points are left for the
    // reset trigger to lay out.
    if (!holds_points(controls)) {
        if (!controls->alloc(nu, nv, true))
            return;
        deformed_copy->alloc(nu, nv, false);
        edit = drawn = controls;
        grid_reset_trig = true;
        selection_changed = true;
        rebind_point_rows();
        return;
    }
    if (controls->width == nu && controls->height == nv)
        return;
    // The old points are set aside first because they are the source of the resampling, and
    // controls is about to be reallocated. If this fails, the grid keeps its old size.
    if (!previous_copy->resize_like(*controls))
        return;
    const bool ok = controls->alloc(nu, nv, false);
    deformed_copy->alloc(nu, nv, false);
    selection_changed = grid_changed = true;
    if (ok) {
        // Interior points of the new grid spread over 0..1 and the border falls outside, on the
        // extended end segments. Going from 7 columns to 4, the new columns ask for u = -1, 0, 1
        // and 2, so old interior ends 1 and 5 land on new columns 1 and 2.
        for (INT32 j = 0; j < nv; j++)
            for (INT32 i = 0; i < nu; i++)
                get_point_from_grid(previous_copy.get(), at(controls, i, j),
                                    static_cast<FLOAT32>(i - 1) / static_cast<FLOAT32>(nu - 3),
                                    static_cast<FLOAT32>(j - 1) / static_cast<FLOAT32>(nv - 3));
    }
    // The point rows never show a freed grid.
    rebind_point_rows();
}

// ------------------------------------------------------------ evaluation

void c_bdd_grid_adjustable::get_point_from_grid(const c_grid_point3d* g, FLOAT32* point, FLOAT32 u, FLOAT32 v)
{
    if (point == nullptr)
        return;
    // Fewer than four points in a direction leave no interior segment, so the answer is the origin
    // and not a read outside the grid.
    if (!holds_points(g) || g->width < 4 || g->height < 4) {
        point[0] = point[1] = point[2] = 0;
        return;
    }
    // The knots are this module's own, even when the grid was inherited from another.
    const grid_coord cu = coord_of(u, g->width, knots_u);
    const grid_coord cv = coord_of(v, g->height, knots_v);
    const INT32 su = cu.s, sv = cv.s;
    const FLOAT32 fu = cu.f, fv = cv.f;
    // Reads the mode update() has taken over, not the parameter, so a change of mode comes
    // together with grid_changed.
    if (!catmull_effective) {
        const FLOAT32 *p00 = at(g, su, sv), *p10 = at(g, su + 1, sv);
        const FLOAT32 *p01 = at(g, su, sv + 1), *p11 = at(g, su + 1, sv + 1);
        if (vector_lib == VECTOR_LIB_SIMD) {
            // The three coordinates at once, by the same operations in the
            // same order as the scalar path: the same point.
            const __m128 q00 = _mm_setr_ps(p00[0], p00[1], p00[2], 0), q10 = _mm_setr_ps(p10[0], p10[1], p10[2], 0);
            const __m128 q01 = _mm_setr_ps(p01[0], p01[1], p01[2], 0), q11 = _mm_setr_ps(p11[0], p11[1], p11[2], 0);
            const __m128 ffu = _mm_set1_ps(fu), ffv = _mm_set1_ps(fv);
            const __m128 a = _mm_add_ps(q00, _mm_mul_ps(ffu, _mm_sub_ps(q10, q00)));
            const __m128 b = _mm_add_ps(q01, _mm_mul_ps(ffu, _mm_sub_ps(q11, q01)));
            // Stored through a local array because point has room for three floats; writing four
            // lanes there would overrun into the next sample.
            alignas(16) FLOAT32 lanes[4];
            _mm_store_ps(lanes, _mm_add_ps(a, _mm_mul_ps(ffv, _mm_sub_ps(b, a))));
            point[0] = lanes[0], point[1] = lanes[1], point[2] = lanes[2];
            return;
        }
        // Along u on both rows, then along v between them. Corners 0 and 2 on the first row, 4 and
        // 6 on the second, with fu = 0.5 and fv = 0.25, give a = 1, b = 5 and a result of 2.
        for (INT32 k = 0; k < 3; k++) {
            const FLOAT32 a = p00[k] + fu * (p10[k] - p00[k]);
            const FLOAT32 b = p01[k] + fu * (p11[k] - p01[k]);
            point[k] = a + fv * (b - a);
        }
        return;
    }
    // catmull_rom_point takes the vector path itself when it is chosen.
    FLOAT32 r[4][3];
    // Reduces a 4 x 4 block to four points, one per row from sv - 1 to sv + 2, which the last call
    // then joins along v. At the ends the outer row or column is the border ring, which is how it
    // bends the surface without the curve reaching it.
    for (INT32 n = 0; n < 4; n++) {
        const INT32 row = sv - 1 + n;
        catmull_rom_point(r[n], at(g, su - 1, row), at(g, su, row), at(g, su + 1, row), at(g, su + 2, row), fu);
    }
    catmull_rom_point(point, r[0], r[1], r[2], r[3], fv);
}

void c_bdd_grid_adjustable::get_point_from_uv(FLOAT32* out, FLOAT32 u, FLOAT32 v)
{
    if (out == nullptr)
        return;
    // Grid points are stored as first axis, second axis, model axis, and are spread onto the real
    // axes here. A model axis outside 0..2 counts as 2.
    const INT32 au = axis_first, av = axis_second, aw = model_axis >= 0 && model_axis <= 2 ? model_axis : 2;
    if (deform && holds_points(edit)) {
        FLOAT32 p[3];
        get_point_from_grid(edit, p, u, v);
        out[au] = p[0];
        out[av] = p[1];
        out[aw] = p[2];
        return;
    }
    // Flat plane used when deform is off or there is no grid: u = 0.5 is the centre, and with an
    // extent of 2, u = 0.75 lies 0.5 beyond it.
    out[au] = center[au] + extent_u * (u - 0.5f);
    out[av] = center[av] + extent_v * (v - 0.5f);
    out[aw] = center[aw];
}

// Turns grid positions back into texture coordinates, the reverse of the flat plane formula. It
// writes count * n pairs with v running fastest, so out needs 2 * count * n floats. A zero extent
// yields 0.5 instead of a division by zero.
void c_bdd_grid_adjustable::generate_uv_from_pos(FLOAT32* out, INT32 count, INT32 n, INT32 dataset)
{
    const c_grid_point3d* grid = find_grid(dataset);
    if (grid == nullptr) {
        print_error("%s() no dataset %d", "c_bdd_grid_adjustable::generate_uv_from_pos", dataset);
        return;
    }
    if (out == nullptr)
        return;
    // The steps include both ends of 0..1; a single sample has no step and stays at 0.
    const FLOAT32 du = count > 1 ? 1.f / static_cast<FLOAT32>(count - 1) : 0.f;
    const FLOAT32 dv = n > 1 ? 1.f / static_cast<FLOAT32>(n - 1) : 0.f;
    FLOAT32 u = 0;
    for (INT32 i = 0; i < count; i++, u += du) {
        FLOAT32 v = 0;
        for (INT32 j = 0; j < n; j++, v += dv) {
            FLOAT32 p[3];
            get_point_from_grid(grid, p, u, v);
            *out++ = extent_u != 0 ? (p[0] - center[0]) / extent_u + 0.5f : 0.5f;
            *out++ = extent_v != 0 ? (p[1] - center[1]) / extent_v + 0.5f : 0.5f;
        }
    }
}

void c_bdd_grid_adjustable::compute_grid()
{
    if (points == nullptr || grid_u <= 0 || grid_v <= 0)
        return;
    const FLOAT32 du = grid_u > 1 ? u_range / static_cast<FLOAT32>(grid_u - 1) : 0.f;
    const FLOAT32 dv = grid_v > 1 ? v_range / static_cast<FLOAT32>(grid_v - 1) : 0.f;
    // The range is centred on 0.5. With a centre of 0, a range of 1 covers 0..1, while a range of
    // 2 covers -0.5..1.5 and so runs onto the extended end segments.
    const FLOAT32 u0 = 0.5f + u_center - u_range / 2, v0 = 0.5f + v_center - v_range / 2;
    FLOAT32* out = points;
    FLOAT32 u = u0;
    // Samples are written with v running fastest, three floats each.
    for (INT32 i = 0; i < grid_u; i++, u += du) {
        FLOAT32 v = v0;
        for (INT32 j = 0; j < grid_v; j++, v += dv, out += 3)
            get_point_from_uv(out, u, v);
    }
    // The state these samples were made from is recorded, so update() can tell when they are out
    // of date; the normals no longer match the new positions.
    store_grid_state();
    deform_cached = deform;
    normals_recomputed_ok = false;
}

// ------------------------------------------------------------ grid operations

void c_bdd_grid_adjustable::reset_point(INT32 iu, INT32 iv)
{
    if (!holds_points(controls) || iu < 0 || iv < 0 || iu >= controls->width || iv >= controls->height)
        return;
    const INT32 au = axis_first, av = axis_second, aw = model_axis >= 0 && model_axis <= 2 ? model_axis : 2;
    // At least 1, so a grid three points wide does not divide by zero.
    const FLOAT32 du = static_cast<FLOAT32>(std::max(controls->width - 3, 1));
    const FLOAT32 dv = static_cast<FLOAT32>(std::max(controls->height - 3, 1));
    // The reverse of coord_of: the parameter that lands exactly on this column. With a width of 7,
    // column 3 gives 0.5 and border column 0 gives -0.25. A column beyond the last knot takes 0.
    const FLOAT32 u = knots_u.count > 0 ? (iu < knots_u.count ? knots_u.values[iu] : 0.f)
                                        : static_cast<FLOAT32>(iu - 1) / du;
    const FLOAT32 v = knots_v.count > 0 ? (iv < knots_v.count ? knots_v.values[iv] : 0.f)
                                        : static_cast<FLOAT32>(iv - 1) / dv;
    // Written to controls, so a reset leaves an inherited grid untouched.
    FLOAT32* p = at(controls, iu, iv);
    p[0] = center[au] + extent_u * (u - 0.5f);
    p[1] = center[av] + extent_v * (v - 0.5f);
    p[2] = center[aw];
    grid_changed = true;
}

void c_bdd_grid_adjustable::reset_grid()
{
    if (!holds_points(controls))
        return;
    // The border ring is included, so without knots the whole grid lies evenly on the plane.
    for (INT32 j = 0; j < controls->height; j++)
        for (INT32 i = 0; i < controls->width; i++)
            reset_point(i, j);
    grid_changed = true;
}

// Continues the interior in a straight line to place the border ring. The left and right columns
// come first, for the inner rows; the top and bottom rows follow over the full width, so the
// corners are built from border points already renewed.
void c_bdd_grid_adjustable::edge_extrapolate(INT32 dataset)
{
    c_grid_point3d* g = grid_of(dataset);
    if (!holds_points(g) || g->width < 3 || g->height < 3)
        return;
    const INT32 nu = g->width, nv = g->height;
    for (INT32 j = 1; j <= nv - 2; j++)
        for (INT32 k = 0; k < 3; k++) {
            // Twice the neighbour minus the one beyond it: inner values 3 and 5 give a border of
            // 1.
            at(g, 0, j)[k] = 2 * at(g, 1, j)[k] - at(g, 2, j)[k];
            at(g, nu - 1, j)[k] = 2 * at(g, nu - 2, j)[k] - at(g, nu - 3, j)[k];
        }
    for (INT32 i = 0; i < nu; i++)
        for (INT32 k = 0; k < 3; k++) {
            at(g, i, 0)[k] = 2 * at(g, i, 1)[k] - at(g, i, 2)[k];
            at(g, i, nv - 1)[k] = 2 * at(g, i, nv - 2)[k] - at(g, i, nv - 3)[k];
        }
    grid_changed = true;
}

void c_bdd_grid_adjustable::mirror_u()
{
    if (!holds_points(edit))
        return;
    const INT32 nu = edit->width;
    // The low half is copied onto the high half with its first coordinate negated, so the mirror
    // is at 0 and not at the centre. With 7 columns, 0, 1 and 2 go to 6, 5 and 4 and column 3
    // stays as it is. The third coordinate of the target is left alone.
    for (INT32 i = 0; i < nu / 2; i++)
        for (INT32 j = 0; j < edit->height; j++) {
            FLOAT32* q = at(edit, nu - 1 - i, j);
            const FLOAT32* p = at(edit, i, j);
            q[0] = -p[0];
            q[1] = p[1];
        }
    grid_changed = true;
}

void c_bdd_grid_adjustable::mirror_v()
{
    if (!holds_points(edit))
        return;
    const INT32 nv = edit->height;
    // The same scheme along rows, with the second coordinate negated: of 8 rows, 0 to 3 overwrite
    // 7 to 4.
    for (INT32 i = 0; i < edit->width; i++)
        for (INT32 j = 0; j < nv / 2; j++) {
            FLOAT32* q = at(edit, i, nv - 1 - j);
            const FLOAT32* p = at(edit, i, j);
            q[0] = p[0];
            q[1] = -p[1];
        }
    grid_changed = true;
}

void c_bdd_grid_adjustable::negate_u()
{
    if (!holds_points(edit))
        return;
    const INT32 nu = edit->width;
    // Negating alone would leave the columns running the other way, so each row is also reversed,
    // whole points at a time. First coordinates -1, 0, 3 become 1, 0, -3 and then -3, 0, 1. Doing
    // it twice restores the grid.
    for (INT32 j = 0; j < edit->height; j++) {
        for (INT32 i = 0; i < nu; i++)
            at(edit, i, j)[0] = -at(edit, i, j)[0];
        for (INT32 i = 0; i < nu / 2; i++)
            for (INT32 k = 0; k < 3; k++)
                std::swap(at(edit, i, j)[k], at(edit, nu - 1 - i, j)[k]);
    }
    grid_changed = true;
}

// ------------------------------------------------------------ files

INT32 c_bdd_grid_adjustable::save_do_after(C_PCHAR fname)
{
    // A null name becomes an empty one. The pushed name and the file mode set below are both
    // undone at the end, so a return added in between would leave the stacks unbalanced.
    o_str* held = fname_stack_push(fname ? fname : "");
    const std::string base = c_bdd_curve_3d::curve_file_base(held->c_str());
    const std::string first = base + ".point_data";
    c_file::vfile_push_off();
    // Datasets without points write no file, and loading skips a missing file, so they stay absent
    // after a round trip.
    for (INT32 d = 1; d <= DATASET_NB; d++) {
        const c_grid_point3d* g = find_grid(d);
        if (holds_points(g))
            g->save(dataset_file(first, d).c_str());
    }
    if (knots_u.count > 0)
        knots_u.save((base + ".point_u").c_str());
    if (knots_v.count > 0)
        knots_v.save((base + ".point_v").c_str());
    c_file::vfile_pop();
    fname_stack_pop();
    return 0;
}

// True as soon as there are knots or one dataset has points, that is, when save_do_after would
// have a file to write.
bool c_bdd_grid_adjustable::save_when_empty()
{
    if (knots_u.count > 0 || knots_v.count > 0)
        return true;
    for (INT32 d = 1; d <= DATASET_NB; d++)
        if (holds_points(find_grid(d)))
            return true;
    return false;
}

INT32 c_bdd_grid_adjustable::load_do_after(C_PCHAR fname)
{
    o_str* held = fname_stack_push(fname ? fname : "");
    const std::string base = c_bdd_curve_3d::curve_file_base(held->c_str());
    const std::string first = base + ".point_data";
    const INT32 kept_dataset = dataset_id;
    c_file::vfile_push_off();
    for (INT32 d = 1; d <= DATASET_NB; d++) {
        const std::string file = dataset_file(first, d);
        if (ends_nil(file) || !c_file::is_exist_low(file.c_str()))
            continue;
        // Makes the dataset current and gives it points before the file is read into it.
        alloc_curve(d);
        if (holds_points(controls))
            controls->load(file.c_str());
        grid_changed = true;
    }
    dataset_id = kept_dataset;
    // Back to the selected dataset. If its loaded size differs from curve_nb_u x curve_nb_v, it is
    // resampled to that size here.
    alloc_curve(dataset_id);
    // Allocating a new dataset raised this trigger; left up, the next update() would flatten the
    // points just loaded.
    grid_reset_trig = false;
    knots_u.load((base + ".point_u").c_str());
    if (knots_u.count > 0)
        print_debug("point_u data loaded %d points", knots_u.count);
    knots_v.load((base + ".point_v").c_str());
    if (knots_v.count > 0)
        print_debug("point_v data loaded %d points", knots_v.count);
    c_file::vfile_pop();
    fname_stack_pop();
    // Back on the module's own grid; update() chooses an inherited one again if that is asked for.
    edit = controls;
    selection_changed = true;
    rebind_point_rows();
    return 0;
}

// ------------------------------------------------------------ update

void c_bdd_grid_adjustable::update()
{
    // The new sizes wait in their own parameters until the trigger, so typing a value does not
    // resample the grid at each step.
    if (curve_nb_new_trig) {
        curve_nb_u = curve_nb_u_new;
        curve_nb_v = curve_nb_v_new;
        curve_nb_new_trig = false;
    }
    // The grid published last, by whichever module got that far in its update, so the order in
    // which modules are updated decides who inherits from whom.
    const bool inherit = curve_inherit_last && last_published != nullptr;
    if (inherit && last_published->width >= CURVE_NB_MIN && last_published->height >= CURVE_NB_MIN) {
        // The module's own grid takes the inherited size too, through alloc_curve below.
        curve_nb_u = last_published->width;
        curve_nb_v = last_published->height;
    }
    curve_nb_u = clamp_size(curve_nb_u);
    curve_nb_v = clamp_size(curve_nb_v);
    // An inherited grid is not offered for editing here.
    editing = ui_intercept && !inherit;
    ui_draw_selected = editing;
    if (editing) {
        register_ui_edit(this);
        ui_draw = true;
    }
    // Needs the final sizes, so it follows the trigger, the inheritance and the clamping.
    alloc_curve(dataset_id);
    // Comes after alloc_curve, so a resize in the same frame still resamples with the previous
    // interpolation.
    if (catmull_effective != catmull) {
        catmull_effective = catmull;
        grid_changed = true;
    }
    c_grid_point3d* now = inherit ? last_published : controls;
    if (now != edit)
        selection_changed = true;
    edit = now;
    // The triggers below stay raised when there is no grid, and run in a later update.
    if (edit == nullptr)
        return;
    // An inherited grid is published again, so it passes along a chain of modules.
    last_published = edit;
    set_point_control_cur(ui_index_u, ui_index_v, true);
    // The picks of the last picking pass: (row + 1, column + 1) at priority 2.
    if (bdd_pick_service.take) {
        const c_obj_ui* layer = get_layer();
        INT32 row = 0, column = 0;
        // The column goes with u and the row with v, hence the reversed order of the arguments.
        if (layer && bdd_pick_service.take(layer->_id & OBJ_INDEX_MASK, true, &row, &column))
            set_point_control_cur(column, row, true);
    }
    // Must precede the resets and the sampling, which read the extents taken from the model size
    // just below.
    update_uvw();
    extent_u = model_size[0];
    extent_v = model_size[1];
    extent_axis = model_size[2];
    if (bdd_edit_service.view_camera == nullptr || !bdd_edit_service.view_camera(&camera_id))
        camera_id = 0;
    if (pos_reset_trig) {
        reset_point(cur_u, cur_v);
        pos_reset_trig = false;
    }
    // The reset comes before the negation and the mirrors, so those raised in the same frame work
    // on the fresh points.
    if (grid_reset_trig) {
        reset_grid();
        grid_reset_trig = false;
    }
    if (negate_u_trig) {
        negate_u();
        negate_u_trig = false;
    }
    // The plain flag mirrors again each frame, keeping the two halves alike during editing; the
    // trigger does it once.
    if (symetry_u || symetry_u_trig) {
        mirror_u();
        symetry_u_trig = false;
    }
    if (symetry_v || symetry_v_trig) {
        mirror_v();
        symetry_v_trig = false;
    }
    // With no samples to fill, grid_changed stays raised and the work is done once there are some.
    if (point_nb > 0 && (is_changed() || grid_changed || force_compute || deform != deform_cached)) {
        // After the operations that move points and before the sampling, so the border follows
        // this frame's interior.
        if (edge_auto)
            edge_extrapolate(dataset_id);
        compute_grid();
        grid_changed = false;
    }
    if (nb_axe == 1) {
        apply_deformers();
        // Starts again from the undeformed grid each frame, so a deformation that is switched off
        // or fails does not linger.
        drawn = edit;
        const INT32 n = edit->width * edit->height;
        if (ui_deform && holds_points(edit) && bdd_layer_service.deform) {
            if (deformed_copy->width != edit->width || deformed_copy->height != edit->height)
                deformed_copy->alloc(edit->width, edit->height, false);
            // The copy becomes the drawn grid just when the service reports success, and edit
            // stays the source.
            if (holds_points(deformed_copy.get()) && bdd_layer_service.deform(deformed_copy->points, edit->points, n))
                drawn = deformed_copy.get();
        }
    }
    // When nb_axe is not 1, drawn keeps its former value; this covers the case where it has none.
    if (drawn == nullptr)
        drawn = edit;
    // The point rows follow the selection (and a grid that moved).
    rebind_point_rows();
    selection_changed = false;
}
