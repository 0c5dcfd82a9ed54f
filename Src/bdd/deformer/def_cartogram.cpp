// The cartogram deformer (def_cartogram.h): factory, parameter table, the
// regions, update, apply and the iteration step.
#include "bdd/deformer/def_cartogram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/mem.h"
#include "bdd/object/bdd_tri.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// Resizes the regions of a followed triangle mesh towards target areas, one step at a time. update
// resolves the source name, has init build the regions and allocate the working copy, and turns a
// restart request into iter 0. apply then re-points the regions at the module's current arrays,
// seeds the working copy from the incoming points when iter is 0, runs one iterate and copies the
// result out. The working copy, the regions with their cached areas and centres, and iter carry
// the state from one apply to the next, so the order of calls matters.
constexpr FLOAT64 PI = 3.14159265358979323846;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define CARTOGRAM_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&start_trig, Bool, "start_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&iter_max, Int32, "iter_max", 1, 0, -2147483648.0, 2147483520.0, nullptr, 0) \
    ROW(&weight_min, Fp32, "weight_min", 0.5f, 0.1f, 0, 99, nullptr, 0) \
    ROW(&weight_max, Fp32, "weight_max", 0.5f, 5, 0, 99, nullptr, 0) \
    ROW(&weight_power, Fp32, "weight_power", 0.5f, 2, 0, 10, nullptr, 0) \
    ROW(&src_name, Reference, "bdd_name_symbo", 0, 0, 0, 0, nullptr, 0)

const c_param_def cartogram_params[] = {CARTOGRAM_ROWS(BDD_ROW_DEF)};
static_assert(std::size(cartogram_params) == c_def_cartogram::PARAM_NB, "one row per parameter");

// Zero-based position of the "bdd_name_symbo" row in CARTOGRAM_ROWS. It must follow that row if
// the table is reordered, or the source object gets attached to another parameter.
constexpr INT32 SOURCE_ROW = 7;

// The four characters before the last one of a name, read as a decimal
// integer in the manner of atol; 0 for a name shorter than five.
INT32 name_value_of(const o_str& name)
{
    if (name.len < 5)
        return 0;
    // For "zone0420m" the copy starts at index 4 and takes "0420", giving 420. The fifth byte is
    // the terminator that atol needs.
    char digits[5];
    std::memcpy(digits, name.c_str() + name.len - 5, 4);
    digits[4] = 0;
    return static_cast<INT32>(std::atol(digits));
}

// Whether a region is within 10 % of its target; a region of target 0 has
// no ratio and counts as done.
bool within(FLOAT32 area, FLOAT32 target)
{
    // With a target of 200, an area of 185 is off by 0.075 and passes, while 170 is off by 0.15
    // and does not. The zero test comes first to avoid dividing by it.
    return target == 0 || std::fabs(area - target) / target <= 0.1f;
}

}  // namespace

// ------------------------------------------------------------ region

FLOAT32 st_region::area(bool working)
{
    // Bound by reference so that the sum stored at the end lands in the cache matching the chosen
    // vertex array. As 0 means not computed, a region whose area really is 0 is summed again at
    // the next call.
    FLOAT32& cache = working ? area_cur : area_orig;
    if (cache != 0)
        return cache;
    const FLOAT32* v = working ? vertices : src_vertices;
    if (v == nullptr || triangles == nullptr)
        return 0;
    FLOAT32 sum = 0;
    for (INT32 t = 0; t < triangle_nb; t++) {
        // The unsigned cast turns a negative index into a huge one, so the single comparison below
        // rejects both ends of the range.
        const UINT32 ia = static_cast<UINT32>(triangles[3 * t]), ib = static_cast<UINT32>(triangles[3 * t + 1]),
                     ic = static_cast<UINT32>(triangles[3 * t + 2]);
        // An index at or past the vertex count names no vertex.
        const UINT32 n = static_cast<UINT32>(vertex_count);
        if (ia >= n || ib >= n || ic >= n)
            continue;
        const FLOAT32 *a = v + 3 * static_cast<size_t>(ia), *b = v + 3 * static_cast<size_t>(ib),
                      *c = v + 3 * static_cast<size_t>(ic);
        // Half the absolute cross product in x and y; z plays no part. Corners (0,0), (4,0), (0,3)
        // give 6, and taking the absolute value per triangle makes the winding irrelevant.
        sum += 0.5f *
               std::fabs(b[0] * a[1] - a[0] * b[1] + b[1] * c[0] - b[0] * c[1] + a[0] * c[1] - a[1] * c[0]);
    }
    cache = sum;
    return sum;
}

void st_region::centre(FLOAT32& x, FLOAT32& y)
{
    // A box centred exactly on the origin looks uncomputed and is measured again, with the same
    // result. A region without vertices reports (0, 0).
    if (centre_x == 0 && centre_y == 0 && vertices != nullptr && vertex_nb > 0) {
        // vertices addresses the whole working copy, so the region's offset is added here, whereas
        // triangles already starts at the region's own first triangle.
        const FLOAT32* v = vertices + 3 * static_cast<size_t>(first_vertex);
        FLOAT32 x0 = v[0], x1 = v[0], y0 = v[1], y1 = v[1];
        for (INT32 k = 1; k < vertex_nb; k++) {
            const FLOAT32* p = v + 3 * static_cast<size_t>(k);
            x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
            y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
        }
        centre_x = (x0 + x1) * 0.5f;
        centre_y = (y0 + y1) * 0.5f;
    }
    x = centre_x;
    y = centre_y;
}

// ------------------------------------------------------------ deformer

c_factory_base* c_def_cartogram::get_factory()
{
    static c_factory<c_def_cartogram> factory("def_cartogram", c_deformer::get_factory(), "Deformer Cartogram", "def",
                                              nullptr);
    return &factory;
}

c_def_cartogram::c_def_cartogram(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Cartogram");
    param_init_with(cartogram_params, PARAM_NB);
    weight_lo = 0;
    weight_hi = 100;
    iter = 0;
}

// The regions hold raw pointers into the working copy without owning it; the block itself belongs
// to this object.
c_def_cartogram::~c_def_cartogram()
{
    regions.clear();
    mem::free_aligned(vertices, "c_def_cartogram::~c_def_cartogram");
}

void c_def_cartogram::param_attach()
{
    // Expands the same row list as cartogram_params, which keeps the storage addresses in the
    // order of the definitions.
    void* const values[] = {CARTOGRAM_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    if (_params.data != nullptr && _params.nb > SOURCE_ROW)
        _params.get_param(SOURCE_ROW)->attach_obj(src.live());
}

void c_def_cartogram::update()
{
    if (src_name.len == 0) {
        src.set(nullptr);
    } else if (!src.still(src_name)) {
        src.set(find_near_by_class_prefix("bdd_tri", 7, src_name.c_str()));
        if (_params.data != nullptr && _params.nb > SOURCE_ROW)
            _params.get_param(SOURCE_ROW)->attach_obj(src.live());
    }
    // A destroyed module is forgotten with the regions built on it.
    if (used_src.live() == nullptr)
        regions.clear();
    // used_src changes only for a live new module. Clearing the name therefore keeps the regions,
    // while apply passes points through because src is then empty.
    if (src.live() != nullptr && src.live() != used_src.live()) {
        used_src.set(src.live());
        init();
    }
    auto* used = static_cast<c_bdd_tri*>(used_src.live());
    if (used != nullptr && used->get_point_nb() >= 1) {
        ready = true;
        if (vertices == nullptr)
            init();
    } else {
        ready = false;
        if (used != nullptr && vertices == nullptr)
            init();
    }
    // The trigger is consumed once. With iter back at 0, the next apply that reaches the regions
    // copies its input afresh, and the targets are recomputed if a step runs.
    if (start_trig) {
        iter = 0;
        start_trig = false;
    }
}

void c_def_cartogram::init()
{
    auto* module = static_cast<c_bdd_tri*>(used_src.live());
    // Leaving here keeps the previous regions and working copy untouched.
    if (module == nullptr || module->model_object_nb < 1 || module->get_point_nb() < 1)
        return;
    regions.clear();
    mem::free_aligned(vertices, "c_def_cartogram::init");
    vertices = nullptr;
    vertex_capacity = 0;
    regions.resize(static_cast<size_t>(module->model_object_nb));
    const INT32 n = module->get_point_nb();
    // Twelve bytes are three floats, so 100 points take 1200 bytes; widening before the
    // multiplication prevents an INT32 overflow. If the allocation fails, vertices stays null and
    // update calls init again.
    vertices = static_cast<FLOAT32*>(mem::malloc_aligned(static_cast<UINT64>(n) * 12, 0, "MALLOC_ALIGNED"));
    if (vertices == nullptr) {
        regions.clear();
        return;
    }
    vertex_capacity = n;
    for (INT32 i = 1; i <= module->model_object_nb; i++) {
        st_region& r = regions[static_cast<size_t>(i - 1)];
        r = st_region();
        // Objects are numbered from 1 and regions from 0. A null object leaves a default region
        // with no vertices and no triangles, which keeps the numbering aligned.
        if (const tri_object* o = module->get_object(i)) {
            r.first_vertex = o->first_point;
            r.vertex_nb = o->point_nb;
            r.first_triangle = o->first_triangle;
            r.triangle_nb = o->triangle_nb;
            r.name_value = name_value_of(o->name);
        }
    }
    refresh_regions(module);
}

// Runs at each apply that gets past the checks, because pointers into the module's vectors would
// dangle if those were reallocated.
void c_def_cartogram::refresh_regions(c_bdd_tri* module)
{
    const INT32 n = std::min(module->get_point_nb(), vertex_capacity);
    const INT32 triangles = static_cast<INT32>(module->_corner_point.size() / 3);
    const FLOAT32* points = module->_read_sets[0].has_points() ? module->_read_sets[0].points.data() : nullptr;
    for (st_region& r : regions) {
        r.src_vertices = points;
        r.vertices = vertices;
        r.vertex_count = n;
        // The start is clipped before the count so that the upper bound n - first_vertex can't be
        // negative. With n 100, a start of 90 and a count of 20 become 90 and 10.
        r.first_vertex = std::clamp(r.first_vertex, 0, n);
        r.vertex_nb = std::clamp(r.vertex_nb, 0, n - r.first_vertex);
        r.first_triangle = std::clamp(r.first_triangle, 0, triangles);
        r.triangle_nb = std::clamp(r.triangle_nb, 0, triangles - r.first_triangle);
        r.triangles = module->_corner_point.empty() ? nullptr
                                                     : module->_corner_point.data() + 3 * static_cast<size_t>(r.first_triangle);
    }
}

void c_def_cartogram::apply(const FLOAT32* src_points, FLOAT32* dst, INT32 count)
{
    if (count <= 0)
        return;
    // Taken through its links here too: the module may be gone since the
    // update, or be another than the one the regions were built on.
    auto* module = static_cast<c_bdd_tri*>(src.live());
    if (vertices == nullptr || module == nullptr || module != used_src.live() || module->get_point_nb() != count ||
        count != vertex_capacity) {
        def_copy_points(src_points, dst, count);
        return;
    }
    refresh_regions(module);
    // The input coordinates are read here alone; later steps continue from the working copy.
    if (iter == 0)
        std::memcpy(vertices, src_points, static_cast<size_t>(count) * 12);
    if (iter < iter_max)
        iterate();
    std::memmove(dst, vertices, static_cast<size_t>(count) * 12);
}

void c_def_cartogram::iterate()
{
    if (vertices == nullptr || iter == iter_max)
        return;
    if (iter == 0)
        for (st_region& r : regions) {
            // Weight 0 yields weight_max and weight 100 yields weight_min. At weight 50, with
            // power 2 and limits 0.1 and 5, t is 0.5 and the factor is 5 - 4.9 * 0.25 = 3.775.
            const FLOAT32 t = (r.weight - weight_lo) / (weight_hi - weight_lo);
            const FLOAT32 factor = weight_max + (weight_min - weight_max) * std::pow(t, weight_power);
            // Dropping the cache forces the area to be measured on the module's present points.
            r.area_orig = 0;
            r.target = r.area(false) * factor;
        }
    const size_t nb = regions.size();
    for (size_t i = 0; i < nb; i++) {
        st_region& ri = regions[i];
        if (!ri.enabled)
            continue;
        const FLOAT32 a = ri.area(true), t = ri.target;
        // A region of area 0 can't be scaled: it is left out.
        if (a == 0 || within(a, t))
            continue;
        const FLOAT32 delta = t - a;
        // Radius of influence, growing with the missing area. An area of 314.16 with a delta of
        // 62.83 reaches 200 units.
        const FLOAT32 reach =
            static_cast<FLOAT32>(std::fabs(static_cast<FLOAT64>(delta)) * 100.0 / std::sqrt(PI * static_cast<FLOAT64>(a)));
        // Lengths scale by the root of the area ratio: going from 100 to 225 needs a factor of
        // 1.5.
        const FLOAT32 g_in = std::sqrt(t / a);
        const FLOAT64 radius = std::sqrt(static_cast<FLOAT64>(a) / PI);
        for (size_t k = 0; k < nb; k++) {
            st_region& rk = regions[k];
            FLOAT32 cix = 0, ciy = 0, ckx = 0, cky = 0;
            // Read again for each k, since the pass where k equals i moves this region and clears
            // its cached centre.
            ri.centre(cix, ciy);
            rk.centre(ckx, cky);
            const FLOAT32 dx = cix - ckx, dy = ciy - cky;
            if (std::sqrt(dx * dx + dy * dy) >= reach)
                continue;
            const FLOAT32 cx = std::trunc(cix), cy = std::trunc(ciy);
            FLOAT32* v = vertices + 3 * static_cast<size_t>(rk.first_vertex);
            for (INT32 j = 0; j < rk.vertex_nb; j++, v += 3) {
                const FLOAT32 ex = cix - v[0], ey = ciy - v[1];
                const FLOAT32 d2 = ex * ex + ey * ey;
                const FLOAT32 d = std::sqrt(d2);
                if (d >= reach)
                    continue;
                // Outside the circle of equal area, a disc of radius d gains exactly delta. With
                // area 100 pi and delta 44 pi, g is 1.2 at d 10, equal to g_in, and about 1.054 at
                // d 20, so the push fades without a jump at the edge.
                const FLOAT32 g =
                    static_cast<FLOAT64>(d) >= radius
                        ? static_cast<FLOAT32>(std::sqrt(1.0 + static_cast<FLOAT64>(delta) / (PI * static_cast<FLOAT64>(d2))))
                        : g_in;
                v[0] = cx + g * (v[0] - cx);
                v[1] = cy + g * (v[1] - cy);
            }
            // The vertices have moved, so both caches must be rebuilt before the next region or
            // the final test reads them.
            rk.centre_x = rk.centre_y = 0;
            rk.area_cur = 0;
        }
    }
    iter = iter + 1;
    bool done = true;
    // Disabled regions are tested too; one that is off target keeps the steps running until
    // iter_max.
    for (st_region& r : regions)
        done = done && within(r.area(true), r.target);
    // Makes later applies skip iterate and hand out the finished shape until a restart.
    if (done)
        iter = iter_max;
}
