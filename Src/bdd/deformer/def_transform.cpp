// The rotation, scale, skew and translation deformers (def_transform.h):
// factories, parameter tables, update and apply. update on the view thread;
// apply on any thread over disjoint ranges.
#include "bdd/deformer/def_transform.h"

#include <iterator>

#include "draw/sin_table.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define DEF_HEAD_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 0, 1, 0, 2, def_axe_labels, 0)
// These rows fit any class here that has an origin array. The group row has no storage, and its 3
// is the number of rows it heads, so a row added to the group has to be counted there as well.
#define DEF_ORIGIN_ROWS(ROW) \
    ROW(nullptr, Group, "Origin...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0)

// Rows pasted in from the shared macros take index places like the others: three for the head, one
// for rot and four for the origin make up the eight parameters.
#define ROT_ROWS(ROW) \
    DEF_HEAD_ROWS(ROW) \
    ROW(&rot, Fp32, "rot", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    DEF_ORIGIN_ROWS(ROW)

#define SCALE_ROWS(ROW) \
    DEF_HEAD_ROWS(ROW) \
    ROW(&scale_u, Fp32, "scale_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_v, Fp32, "scale_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_axe, Fp32, "scale_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_factor, Fp32, "scale_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    DEF_ORIGIN_ROWS(ROW)

#define SKEW_ROWS(ROW) \
    DEF_HEAD_ROWS(ROW) \
    ROW(&skew_u, Fp32, "skew_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&skew_v, Fp32, "skew_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&skew_factor, Fp32, "skew_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    DEF_ORIGIN_ROWS(ROW) \
    ROW(&door, Bool, "door", 1, 0, 0, 1, nullptr, 0)

#define TRA_ROWS(ROW) \
    DEF_HEAD_ROWS(ROW) \
    ROW(nullptr, Group, "Translation...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&tra_u, Fp32, "tra_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_v, Fp32, "tra_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_axe, Fp32, "tra_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0)

// Scale and skew have the same number of rows, so the asserts would not notice their tables being
// exchanged.
const c_param_def rot_params[] = {ROT_ROWS(BDD_ROW_DEF)};
static_assert(std::size(rot_params) == c_def_rot::PARAM_NB, "one row per parameter");
const c_param_def scale_params[] = {SCALE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(scale_params) == c_def_scale::PARAM_NB, "one row per parameter");
const c_param_def skew_params[] = {SKEW_ROWS(BDD_ROW_DEF)};
static_assert(std::size(skew_params) == c_def_skew::PARAM_NB, "one row per parameter");
const c_param_def tra_params[] = {TRA_ROWS(BDD_ROW_DEF)};
static_assert(std::size(tra_params) == c_def_tra::PARAM_NB, "one row per parameter");

}  // namespace

// ---------------------------------------------------------------- rotation

c_factory_base* c_def_rot::get_factory()
{
    static c_factory<c_def_rot> factory("def_rot", c_deformer::get_factory(), "Deformer Rotation", "def",
                                        "sub_menu=\"Transformation\";");
    return &factory;
}

c_def_rot::c_def_rot(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Rot");
    param_init_with(rot_params, PARAM_NB);
}

void c_def_rot::param_attach()
{
    void* const values[] = {ROT_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Nothing is derived here: apply works out the axes and the sine from axe and rot on each call.
void c_def_rot::update()
{
    ready = true;
}

void c_def_rot::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    // The pair is held in locals because worker threads can run this method at the same time on
    // one object.
    INT32 u = 2, v = 0;
    if (!def_cyclic_pair(axe, u, v)) {
        def_copy_points(src, dst, count);
        return;
    }
    // The angle is the same for all points, so one table lookup serves the whole range, unlike the
    // spiral, which needs one per point.
    const INT32 k = turn_index(rot);
    const FLOAT32 s = sin_index(k), c = cos_index(k);
    const FLOAT32 ou = origin[u], ov = origin[v];
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* q = dst + 3 * i;
        const FLOAT32 du = p[u] - ou, dv = p[v] - ov, a = p[axe];
        // With axis Y, u is Z and v is X. A quarter turn about a zero origin has c 0 and s 1, so
        // the point x 1, z 0 goes to x 0, z -1.
        q[u] = ou + c * du - s * dv;
        q[v] = ov + s * du + c * dv;
        q[axe] = a;
    }
}

// ---------------------------------------------------------------- scale

c_factory_base* c_def_scale::get_factory()
{
    static c_factory<c_def_scale> factory("def_scale", c_deformer::get_factory(), "Deformer Scale", "def",
                                          "sub_menu=\"Transformation\";");
    return &factory;
}

c_def_scale::c_def_scale(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Scale");
    param_init_with(scale_params, PARAM_NB);
}

void c_def_scale::param_attach()
{
    void* const values[] = {SCALE_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Stores the factors in x, y, z order so that apply needs no axis. With axis Y, scale_u goes to Z
// and scale_v to X.
void c_def_scale::update()
{
    INT32 u = 2, v = 0;
    // When the axis is out of range the earlier factors stay, and the test below judges those.
    if (def_cyclic_pair(axe, u, v)) {
        factor[u] = scale_u * scale_factor;
        factor[v] = scale_v * scale_factor;
        factor[axe] = scale_axe * scale_factor;
    }
    // A scale of exactly 1 on all three coordinates changes nothing, so the node is marked not
    // ready. The test is on the products: scales of 2 with a scale_factor of 0.5 count as no
    // change.
    ready = !(factor[0] == 1 && factor[1] == 1 && factor[2] == 1);
}

void c_def_scale::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    // The origin is the fixed point: with origin 1 and factor 2, 4 becomes 7. A factor of 0
    // flattens the points onto the origin's plane and a negative one mirrors them across it.
    for (INT32 i = 0; i < count; i++)
        for (INT32 c = 0; c < 3; c++)
            dst[3 * i + c] = origin[c] + (src[3 * i + c] - origin[c]) * factor[c];
}

// ---------------------------------------------------------------- skew

c_factory_base* c_def_skew::get_factory()
{
    static c_factory<c_def_skew> factory("def_skew", c_deformer::get_factory(), "Deformer Skew", "def", nullptr);
    return &factory;
}

c_def_skew::c_def_skew(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Skew");
    param_init_with(skew_params, PARAM_NB);
}

void c_def_skew::param_attach()
{
    void* const values[] = {SKEW_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_skew::update()
{
    // The door mode of apply does not need this pair, so an invalid axis matters only to the other
    // mode.
    def_cyclic_pair(axe, u_axis, v_axis);
    ready = true;
}

void c_def_skew::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    // Door mode is tested before the axis because it works on fixed x and y. It reads neither axe,
    // skew_u nor the origin.
    if (door) {
        const FLOAT32 e = skew_factor * skew_v;
        for (INT32 i = 0; i < count; i++) {
            const FLOAT32* p = src + 3 * i;
            FLOAT32* q = dst + 3 * i;
            const FLOAT32 x = p[0], z = p[2];
            FLOAT32 y = p[1];
            // The sign of e picks which two opposite quadrants move, and both move in y towards
            // the x axis by a constant step. With e 1, (2, 3) becomes (2, 2) and (-2, -3) becomes
            // (-2, -2). With e -1 it is (2, -3) and (-2, 3) that move, to (2, -2) and (-2, 2). A
            // point closer than the step crosses the axis.
            if (e > 0) {
                if (x > 0 && y > 0)
                    y -= e;
                else if (x <= 0 && y < 0)
                    y += e;
            } else {
                if (x > 0 && y <= 0)
                    y -= e;
                else if (x <= 0 && y >= 0)
                    y += e;
            }
            q[0] = x, q[1] = y, q[2] = z;
        }
        return;
    }
    if (axe < 0 || axe > 2) {
        def_copy_points(src, dst, count);
        return;
    }
    // The half makes a skew of 1 widen a slice by 50 percent for each unit of distance along the
    // axis.
    const FLOAT32 ku = skew_factor * skew_u * 0.5f, kv = skew_factor * skew_v * 0.5f;
    const INT32 u = u_axis, v = v_axis, a = axe;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* q = dst + 3 * i;
        const FLOAT32 h = p[a] - origin[a], pu = p[u], pv = p[v], pa = p[a];
        // The offset from the origin is scaled by 1 + h * ku, so the slice at the origin keeps its
        // size. With ku 0.5 a slice at h 1 is 1.5 times as wide, one at -1 half as wide, one at -2
        // shrinks to a line or point on that axis, and beyond that the side is mirrored.
        q[u] = pu + h * (pu - origin[u]) * ku;
        q[v] = pv + h * (pv - origin[v]) * kv;
        q[a] = pa;
    }
}

// ---------------------------------------------------------------- translation

c_factory_base* c_def_tra::get_factory()
{
    static c_factory<c_def_tra> factory("def_tra", c_deformer::get_factory(), "Deformer Translation", "def",
                                        "sub_menu=\"Transformation\";");
    return &factory;
}

c_def_tra::c_def_tra(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Tra");
    param_init_with(tra_params, PARAM_NB);
}

void c_def_tra::param_attach()
{
    void* const values[] = {TRA_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_tra::update()
{
    INT32 u = 2, v = 0;
    // The move is given relative to the axis and stored by coordinate. For axis Y, tra_u 1, tra_v
    // 2 and tra_axe 3 become (2, 3, 1). An invalid axis keeps the previous translation.
    if (def_cyclic_pair(axe, u, v)) {
        translation[u] = tra_u;
        translation[v] = tra_v;
        translation[axe] = tra_axe;
    }
    // Unlike the scale, a zero translation still counts as ready, and apply then just copies the
    // points.
    ready = true;
}

void c_def_tra::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    // The coordinates do not depend on one another, so the loop needs no temporaries even when src
    // and dst are the same array.
    for (INT32 i = 0; i < count; i++)
        for (INT32 c = 0; c < 3; c++)
            dst[3 * i + c] = src[3 * i + c] + translation[c];
}
