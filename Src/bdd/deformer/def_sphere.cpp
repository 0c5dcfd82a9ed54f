// The sphere and cylinder deformers (def_sphere.h): factories, parameter
// tables, update (pairs, polygon) and apply. update on the view thread;
// apply on any thread over disjoint ranges.
#include "bdd/deformer/def_sphere.h"

#include <cmath>
#include <iterator>

#include "draw/sin_table.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define SPHERE_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&u_offset, Fp32, "u_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&u_factor, Fp32, "u_factor", 2, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_offset, Fp32, "v_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_factor, Fp32, "v_factor", 2, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe_offset, Fp32, "axe_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe_factor, Fp32, "axe_factor", 2, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&lissajous_ratio, Fp32, "lissajous_ratio", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_ratio, Fp32, "size_ratio", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// The storage column names class members, so it has a meaning only inside a member function. The
// table below is built at namespace scope from the other columns, and param_attach uses the
// addresses.
#define CYLINDER_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&amount, Fp32, "amount", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&axe_src, Symbolic, "axe_src", 0, 2, 0, 2, def_axe_labels, 0) \
    ROW(&axe_dst, Symbolic, "axe_dst", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&flip_uv, Bool, "flip_uv", 1, 0, 0, 1, nullptr, 0) \
    ROW(&u_factor, Fp32, "u_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&u_offset, Fp32, "u_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_factor, Fp32, "v_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&v_offset, Fp32, "v_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&final, Bool, "final", 0, 1, 0, 1, nullptr, 0) \
    ROW(&radius, Fp32, "radius", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&cone_angle, Fp32, "cone_angle", 0, 0.25f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&side, Bool, "side", 1, 0, 0, 1, nullptr, 0) \
    ROW(&side_nb, Int32, "side_nb", 4, 3, 2, 32, nullptr, 0) \
    ROW(&side_amount, Fp32, "side_amount", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&spiral, Bool, "spiral", 1, 0, 0, 1, nullptr, 0) \
    ROW(&spiral_factor, Fp32, "spiral_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&lissajous_ratio, Fp32, "lissajous_ratio", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_ratio, Fp32, "size_ratio", 0, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def sphere_params[] = {SPHERE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(sphere_params) == c_def_to_sphere::PARAM_NB, "one row per parameter");
// Table and address list come from the same rows, which keeps entry i of one matched with entry i
// of the other. The assert checks the count alone.
const c_param_def cylinder_params[] = {CYLINDER_ROWS(BDD_ROW_DEF)};
static_assert(std::size(cylinder_params) == c_def_tocylinder::PARAM_NB, "one row per parameter");

// The polygon's sides kept within what it holds.
INT32 sides_of(INT32 side_nb)
{
    // update and apply both go through this clamp, so they agree on the number of corners: 0 gives
    // 2 and 100 gives 32.
    return side_nb < 2 ? 2 : (side_nb > c_def_tocylinder::SIDE_MAX ? c_def_tocylinder::SIDE_MAX : side_nb);
}

}  // namespace

// ---------------------------------------------------------------- sphere

c_factory_base* c_def_to_sphere::get_factory()
{
    // The static is built on the first call, and the parent's get_factory runs before it as an
    // argument, so nothing depends on the order in which source files are initialised.
    static c_factory<c_def_to_sphere> factory("def_to_sphere", c_deformer::get_factory(), "Deformer to sphere",
                                              "def", nullptr);
    return &factory;
}

c_def_to_sphere::c_def_to_sphere(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("to_sphere");
    param_init_with(sphere_params, PARAM_NB);
}

void c_def_to_sphere::param_attach()
{
    void* const values[] = {SPHERE_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_to_sphere::update()
{
    // The result is not checked here because apply tests axe itself and copies the points when it
    // is out of range.
    def_axis_pair(axe, u_axis, v_axis);
    ready = true;
}

// Takes v as the angle from the v axis and u as the angle around it, both in turns. A v from 0 to
// 0.5 runs from pole to pole and a u from 0 to 1 goes once round. At v 0 any u lands on the same
// pole, at distance r along the v axis; at v 0.25 and u 0 the point lies at r on axe.
void c_def_to_sphere::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    if (axe < 0 || axe > 2) {
        def_copy_points(src, dst, count);
        return;
    }
    const INT32 ua = u_axis, va = v_axis, a = axe;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* q = dst + 3 * i;
        // The offset is added before the factor, so it is scaled too: coordinate 0.5 with offset
        // 0.5 and factor 0.5 gives half a turn. The cylinder scales first and adds its offset
        // afterwards.
        const FLOAT32 u = (p[ua] + u_offset) * u_factor;
        const FLOAT32 v = (p[va] + v_offset) * v_factor;
        const FLOAT32 r = (p[a] + axe_offset) * axe_factor;
        const INT32 kv = turn_index(v), ku = turn_index(u);
        const FLOAT32 sv = sin_index(kv), cv = cos_index(kv), su = sin_index(ku), cu = cos_index(ku);
        q[ua] = r * sv * su;
        q[va] = r * cv;
        q[a] = r * sv * cu;
    }
}

// ---------------------------------------------------------------- cylinder

c_factory_base* c_def_tocylinder::get_factory()
{
    static c_factory<c_def_tocylinder> factory("def_tocylinder", c_deformer::get_factory(),
                                               "Deformer To Cylinder even Cone", "def", nullptr);
    return &factory;
}

c_def_tocylinder::c_def_tocylinder(c_factory_base* factory) : c_deformer(factory)
{
    use_polygon = false;
    spiral = false;
    init_name_with("ToCylinder");
    param_init_with(cylinder_params, PARAM_NB);
}

void c_def_tocylinder::param_attach()
{
    void* const values[] = {CYLINDER_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_tocylinder::update()
{
    // A NaN compares unequal to 0, so it needs its own test. On this path the axes and the polygon
    // keep their previous values.
    if (!(amount != 0) || std::isnan(amount)) {
        ready = false;
        return;
    }
    ready = true;
    def_axis_pair(axe_dst, dst_cos_axis, dst_sin_axis);
    // The pair is fetched again before the swap, so repeated updates do not flip it back and
    // forth.
    if (def_axis_pair(axe_src, src_u_axis, src_v_axis) && flip_uv) {
        const INT32 t = src_u_axis;
        src_u_axis = src_v_axis;
        src_v_axis = t;
    }
    use_polygon = side && side_amount != 0;
    if (use_polygon) {
        const INT32 n = sides_of(side_nb);
        for (INT32 i = 0; i < n; i++) {
            // Corner i stands at i / n - 0.25 turns, because sin(c) equals cos(c - 0.25). With
            // four sides corner 0 is at (0, -radius) and corner 1 at (radius, 0).
            const FLOAT32 c = static_cast<FLOAT32>(i) / static_cast<FLOAT32>(n);
            polygon[i].x = sin_turn(c) * radius;
            polygon[i].y = sin_turn(c - 0.25f) * radius;
            // The normal points to the angle halfway between two corners, which is square to the
            // edge joining them.
            const FLOAT32 g = (static_cast<FLOAT32>(i) + 0.5f) / static_cast<FLOAT32>(n);
            polygon[i].nx = sin_turn(g);
            polygon[i].ny = sin_turn(g - 0.25f);
        }
        // The repeated first corner lets apply read k + 1 for the last side without wrapping.
        polygon[n] = polygon[0];
    }
    spiral_step = spiral ? spiral_factor : 0;
}

void c_def_tocylinder::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    if (axe_src < 0 || axe_src > 2 || axe_dst < 0 || axe_dst > 2) {
        def_copy_points(src, dst, count);
        return;
    }
    // The cone angle splits v between the axis and the radius. At 0.25 turns sc is 1 and cc is 0,
    // so v runs along a straight cylinder; at 0 it is all radius and the shape is a flat disc.
    const FLOAT32 sc = sin_turn(cone_angle), cc = sin_turn(cone_angle + 0.25f);
    // The polygon was filled for the side_nb seen by update, so side_nb must not change between
    // that update and this call.
    const INT32 n = sides_of(side_nb);
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* q = dst + 3 * i;
        const FLOAT32 a = p[axe_src];
        const FLOAT32 u = u_offset - u_factor * p[src_u_axis];
        const FLOAT32 v = v_factor * p[src_v_axis] + v_offset;
        FLOAT32 m[3];
        // Without final the unwrapped coordinates are written as they are, with the axes, factors
        // and offsets already applied.
        if (!final) {
            m[axe_dst] = a;
            m[dst_cos_axis] = u;
            m[dst_sin_axis] = v;
        } else {
            // One full turn of u moves the point spiral_step along the axis, which makes the
            // helix; a step of 0 keeps the ring closed.
            const FLOAT32 a2 = a + v * sc + u * spiral_step;
            const FLOAT32 r = radius + v * cc;
            // The quarter turn makes this sine a cosine. size_ratio stretches this axis alone into
            // an ellipse, and lissajous_ratio changes its frequency against the other axis.
            FLOAT32 p1 = r * size_ratio * sin_turn(u * lissajous_ratio + 0.25f);
            FLOAT32 p2 = r * sin_turn(u);
            if (use_polygon) {
                // The 0.25 undoes the quarter turn in the corner layout: with four sides, u 0
                // gives t 1, which is corner 1 at (radius, 0). The whole part picks the side and
                // the fraction the place along it.
                const FLOAT32 t = static_cast<FLOAT32>((static_cast<double>(u) + 0.25) * n);
                FLOAT32 e = std::floor(t);
                const FLOAT32 f = t - e;
                INT32 k = 0;
                // An infinite or NaN value cannot be converted to an integer, so side 0 is kept.
                // fmod takes the sign of its first operand, hence the added n: side -1 of 4
                // becomes 3.
                if (std::isfinite(e)) {
                    const double w = std::fmod(static_cast<double>(e), static_cast<double>(n));
                    k = static_cast<INT32>(w < 0 ? w + n : w);
                    if (k < 0 || k >= n)
                        k = 0;
                }
                const corner& c0 = polygon[k];
                const corner& c1 = polygon[k + 1];
                // The point slides along the straight edge and is then moved out along that edge's
                // normal, so a side stays flat when v changes the radius. The ratios above play no
                // part in this position.
                const FLOAT32 qx = c0.x + f * (c1.x - c0.x) + v * cc * c0.nx;
                const FLOAT32 qy = c0.y + f * (c1.y - c0.y) + v * cc * c0.ny;
                p1 = p1 + side_amount * (qx - p1);
                p2 = p2 + side_amount * (qy - p2);
            }
            m[axe_dst] = a2;
            m[dst_cos_axis] = p1;
            m[dst_sin_axis] = p2;
        }
        // The blend reads dst, so it must already hold valid points when apply is called. With
        // amount 0.25, a value of 4 and a target of 8 give 5.
        for (INT32 c = 0; c < 3; c++)
            q[c] = q[c] + amount * (m[c] - q[c]);
    }
}
