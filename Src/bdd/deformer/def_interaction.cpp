// The distance-field and wall-interaction deformers (def_interaction.h):
// factories, parameter tables, the sources of the field, the wall placement,
// the wall distance, the people registered at the walls, and the pushes.
#include "bdd/deformer/def_interaction.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "object/factory.h"
#include "object/obj_ref.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// Two deformers push points around obstacles. The distance-field one finds up to four sources by
// name in update, and apply moves each point by the first source that contains it and gives a
// distance. The wall one builds a fixed room of walls in its constructor; add_human records a
// person on every wall near enough, and apply pushes each point away from a centre set by the
// first covering wall with influence. A person stays recorded until overwritten or until
// reset_walls, so a fresh set of people needs the reset first, then the additions, then apply.
constexpr FLOAT32 HALF_WIDTH = 3.9975f;
constexpr FLOAT32 END_X = 20.753f;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define DISTANCE_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&scale, Fp32, "scale", 0.5f, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&max_scaling, Fp32, "max_scaling", 1.5f, 1.5f, 0, 20, nullptr, 0) \
    ROW(&min_scaling, Fp32, "min_scaling", 0.5f, 0.5f, 0, 20, nullptr, 0) \
    ROW(&decay_factor, Fp32, "decay_factor", 5, 5, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tangent_ratio, Fp32, "tangent_ratio", 0.7f, 0.7f, 0, 1, nullptr, 0) \
    ROW(&src_name[0], Reference, "bdd_src_01", 0, 0, 0, 0, nullptr, 0) \
    ROW(&src_name[1], Reference, "bdd_src_02", 0, 0, 0, 0, nullptr, 0) \
    ROW(&src_name[2], Reference, "bdd_src_03", 0, 0, 0, 0, nullptr, 0) \
    ROW(&src_name[3], Reference, "bdd_src_04", 0, 0, 0, 0, nullptr, 0)

#define WALL_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&b_debug, Bool, "b_debug", 1, 0, 0, 1, nullptr, KEPT) \
    ROW(&interaction_dist, Fp32, "interaction_dist", 3, 3, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale, Fp32, "scale", 0.1f, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&max_radius, Fp32, "max_radius", 5, 5, 0, 20, nullptr, 0) \
    ROW(&min_radius, Fp32, "min_radius", 1.5f, 1.5f, 0, 20, nullptr, 0) \
    ROW(&decay_factor, Fp32, "decay_factor", 3, 3, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sphere_height, Fp32, "sphere_height", 0, 0, 0, 10, nullptr, 0) \
    ROW(&flatten_ratio_x, Fp32, "flatten_ratio_x", 1, 1, 0, 1, nullptr, 0) \
    ROW(&flatten_ratio_y, Fp32, "flatten_ratio_y", 0.3f, 0.3f, 0, 1, nullptr, 0) \
    ROW(&flatten_ratio_z, Fp32, "flatten_ratio_z", 0.1f, 0.1f, 0, 1, nullptr, 0)

const c_param_def distance_params[] = {DISTANCE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(distance_params) == c_def_distance_field::PARAM_NB, "one row per parameter");
const c_param_def wall_params[] = {WALL_ROWS(BDD_ROW_DEF)};
static_assert(std::size(wall_params) == c_def_wall_interaction::PARAM_NB, "one row per parameter");

// Counted from 0 in DISTANCE_ROWS; a row inserted before bdd_src_01 must raise it, or sources
// would be attached to the wrong rows.
constexpr INT32 SOURCE_ROW = 7;  // bdd_src_01; the other three follow

// v over its length; a zero vector stays zero.
void unit(FLOAT32* v)
{
    // Leaving a zero vector alone avoids a division by zero, and the callers then add no movement.
    const FLOAT32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len != 0)
        for (INT32 a = 0; a < 3; ++a)
            v[a] /= len;
}

}  // namespace

// ------------------------------------------------------------ distance field

c_factory_base* c_def_distance_field::get_factory()
{
    static c_factory<c_def_distance_field> factory("def_distance_field", c_deformer::get_factory(),
                                                   "Deformer Distance Field", "def", nullptr);
    return &factory;
}

c_def_distance_field::c_def_distance_field(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("DistanceField");
    param_init_with(distance_params, PARAM_NB);
}

c_def_distance_field::~c_def_distance_field() = default;

void c_def_distance_field::param_attach()
{
    if (_params.data == nullptr)
        return;
    void* const values[] = {DISTANCE_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // Sources already found are shown in their rows again after a bind; the bound on nb covers a
    // shorter table.
    for (INT32 k = 0; k < 4 && SOURCE_ROW + k < _params.nb; ++k)
        _params.get_param(SOURCE_ROW + k)->attach_obj(src[k]);
}

void c_def_distance_field::update()
{
    ready = false;
    for (INT32 k = 0; k < 4; ++k) {
        // Only a field generator can be a source: another object of the name
        // is passed over.
        c_obj_ui* found = src_name[k].len == 0
                              ? nullptr
                              : obj_find_by_class_and_name_symbo("bdd_field_gene", src_name[k].c_str());
        // The cast is unchecked and relies on the class name given to the lookup.
        auto* field = static_cast<c_bdd_field_gene*>(found);
        // The row is attached only on a change, so this comparison must come before src[k] is
        // overwritten.
        if (field != src[k] && _params.data != nullptr && SOURCE_ROW + k < _params.nb)
            _params.get_param(SOURCE_ROW + k)->attach_obj(field);
        src[k] = field;
        // One source with cells is enough; apply skips those without.
        ready = ready || (field != nullptr && field->cells != nullptr);
    }
}

void c_def_distance_field::apply(const FLOAT32* src_points, FLOAT32* dst, INT32 count)
{
    // The thresholds follow the square of fish_length, so doubling it makes the reach four times
    // as long.
    const FLOAT32 l2 = fish_length * fish_length;
    const FLOAT32 inner_min = static_cast<FLOAT32>(1.2 * 0.1);
    for (INT32 i = 0; i < count; ++i) {
        const FLOAT32* p = src_points + 3 * static_cast<INT64>(i);
        FLOAT32* o = dst + 3 * static_cast<INT64>(i);
        const c_bdd_field_gene* field = nullptr;
        FLOAT32 d = 0;
        // Slot order is priority: the search stops at the first source that gives a distance. One
        // that answers FLT_MAX counts as having none, and the next is tried.
        for (INT32 k = 0; k < 4 && field == nullptr; ++k) {
            // Each source through its link, at each use: a layer may apply
            // the node after the update that found it, its module gone since.
            const c_bdd_field_gene* f = src[k];
            if (f == nullptr || f->cells == nullptr)
                continue;
            bool inside = true;
            // The box includes its faces, and a point outside it never reaches get_distance.
            for (INT32 a = 0; a < 3 && inside; ++a)
                inside = f->origin[a] <= p[a] && p[a] <= f->origin[a] + f->size[a];
            if (!inside)
                continue;
            const FLOAT32 at = f->get_distance(p);
            if (at < FLT_MAX)
                field = f, d = at;
        }
        const FLOAT32 P[3] = {p[0], p[1], p[2]};
        if (field == nullptr) {
            o[0] = P[0], o[1] = P[1], o[2] = P[2];
            continue;
        }
        const FLOAT32 reach = l2 * max_scaling;
        const FLOAT32 inner = std::max(inner_min, l2 * min_scaling);
        FLOAT32 g[3];
        field->get_gradient(P, g);
        FLOAT32 v = 0;
        // Three zones: nothing beyond reach, a decaying push down to inner, and the constant scale
        // below that, negative distances included. With l2 1, scalings 1.5 and 0.5 and decay 5,
        // reach is 1.5 and inner 0.5, so d = 1 gives 1 * 0.5^5 = 0.03125. The base of the power is
        // not negative because d is at most reach, and the 0.1 floor avoids dividing by a
        // vanishing band.
        if (d > reach)
            v = 0;
        else if (d >= inner)
            v = d * std::pow((reach - d) / std::max(reach - inner, 0.1f), decay_factor);
        else
            v = scale;
        FLOAT32 dir[3] = {g[0], g[1], g[2]};
        if (v != 0 && tangent_ratio != 0) {
            // A horizontal direction at right angles to the gradient, reversed where z is
            // positive. For a gradient (1, 0, 0) it is (0, 0, 1) on one side and (0, 0, -1) on the
            // other.
            FLOAT32 t[3] = {-g[2], 0, g[0]};
            if (P[2] > 0)
                t[0] = g[2], t[2] = -g[0];
            // Both are brought to length 1 before the blend, so tangent_ratio weighs directions
            // and not the gradient's size.
            unit(dir);
            unit(t);
            for (INT32 a = 0; a < 3; ++a)
                dir[a] = (1 - tangent_ratio) * dir[a] + tangent_ratio * t[a];
        }
        // The blend of two unit vectors is shorter than 1, about 0.71 for an even mix at right
        // angles; this makes the move exactly v long. A zero gradient leaves the point in place.
        unit(dir);
        for (INT32 a = 0; a < 3; ++a)
            o[a] = P[a] + v * dir[a];
    }
}

// ------------------------------------------------------------ walls

FLOAT32 wall_distance(const st_wall& wall, const FLOAT32* p)
{
    // Facing the wall, the distance is measured straight across it and height plays no part.
    // Elsewhere it is the distance to the nearer end, height included: 3 past the end and 4 off in
    // z, level with it, gives 5.
    if (wall.is_end_wall()) {
        if (std::fabs((FLOAT64)p[2]) < 3.9975)
            return std::fabs(p[0] - END_X);
    } else if (wall.start[0] <= p[0] && p[0] <= wall.end[0]) {
        return std::fabs(p[2] - wall.start[2]);
    }
    FLOAT64 d2[2] = {0, 0};
    const FLOAT32* ends[2] = {wall.start, wall.end};
    for (INT32 e = 0; e < 2; ++e)
        for (INT32 a = 0; a < 3; ++a) {
            const FLOAT32 d = p[a] - ends[e][a];
            d2[e] += (FLOAT64)(d * d);
        }
    return std::sqrt((FLOAT32)std::fmin(d2[0], d2[1]));
}

c_factory_base* c_def_wall_interaction::get_factory()
{
    static c_factory<c_def_wall_interaction> factory("def_wall_interaction", c_deformer::get_factory(),
                                                     "Wall interaction field", "def", nullptr);
    return &factory;
}

bool st_wall::covers(const FLOAT32* p) const
{
    // The sign of end[2] tells which half of the room the wall serves. A point at z = 0 is covered
    // by no wall.
    if (end[2] > 0 ? !(p[2] > 0) : !(p[2] < 0))
        return false;
    return start[0] <= p[0] && p[0] <= end[0];
}

FLOAT32 st_wall::distance_to_human(const FLOAT32* p) const
{
    // A wall with no one recorded answers FLT_MAX, which influence turns into no push.
    if (value == 0 || !covers(p))
        return FLT_MAX;
    // The two axes lie in the wall's own plane, x and y for a side wall, y and z for the end wall.
    // How far the point stands off the wall is therefore ignored.
    const INT32 a = is_end_wall() ? 1 : 0, b = is_end_wall() ? 2 : 1;
    const FLOAT32 da = p[a] - human[a], db = p[b] - human[b];
    return std::sqrt(da * da + db * db);
}

void st_wall::push_centre(FLOAT32 height, FLOAT32* out) const
{
    out[0] = human[0];
    out[1] = height;
    out[2] = is_end_wall() ? -HALF_WIDTH : HALF_WIDTH;
}

c_def_wall_interaction::c_def_wall_interaction(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("WallInteraction");
    param_init_with(wall_params, PARAM_NB);
    // Five boundaries make four segments, each used by a left and a right wall: the second pair
    // runs from 4.835 to 10.045. The left walls come before END_WALL and the right ones directly
    // after it.
    static const FLOAT32 xs[5] = {0, 4.835f, 10.045f, 15.255f, 20.465f};
    for (INT32 i = 0; i < 4; ++i) {
        st_wall& left = walls[i];
        st_wall& right = walls[END_WALL + 1 + i];
        left.start[0] = right.start[0] = xs[i];
        left.end[0] = right.end[0] = xs[i + 1];
        left.start[2] = left.end[2] = -HALF_WIDTH;
        right.start[2] = right.end[2] = HALF_WIDTH;
    }
    st_wall& e = walls[END_WALL];
    e.start[0] = e.end[0] = END_X;
    e.start[2] = -HALF_WIDTH;
    e.end[2] = HALF_WIDTH;
    // The list holds addresses inside this object, so the destructor frees the list and not the
    // walls. If the allocation fails it stays null, and each loop over the walls tests for that.
    wall_list = static_cast<st_wall**>(mem::malloc(sizeof(st_wall*) * WALL_NB, "MALLOC"));
    if (wall_list != nullptr)
        for (INT32 i = 0; i < WALL_NB; ++i)
            wall_list[i] = &walls[i];
}

c_def_wall_interaction::~c_def_wall_interaction()
{
    mem::free(wall_list, "MALLOC");
}

FLOAT32 c_def_wall_interaction::influence(const st_wall& w, const FLOAT32* p) const
{
    const FLOAT32 m = w.distance_to_human(p);
    const FLOAT64 hz = w.human[2];
    // k is how far the person stands from the nearer side wall, and the radius shrinks as it
    // grows. With radii 1.5 and 5 and interaction_dist 3, k = 0 gives 5, k = 1.5 gives 3.25 and k
    // = 3 gives 1.5. interaction_dist must not be zero.
    const FLOAT32 k = static_cast<FLOAT32>(std::fmin(std::fabs(hz - 3.9975), std::fabs(hz + 3.9975)));
    const FLOAT32 r = min_radius + (max_radius - min_radius) * (1 - k / interaction_dist);
    if (m > r)
        return 0;
    if (m >= 0.33f * r) {
        // The push is full within a third of the radius and falls to zero at its edge. The base is
        // 1 where the zones meet, so there is no step. The exponent grows with the person's
        // distance from the side wall: at 1 away with decay_factor 3 it is 3, and a base of 0.5
        // leaves an eighth of scale.
        const FLOAT64 base = (r - m) / std::max(r - 0.33f * r, 0.1f);
        const FLOAT64 exponent = (3.9975 - std::fabs(hz)) * static_cast<FLOAT64>(decay_factor);
        return static_cast<FLOAT32>(static_cast<FLOAT64>(scale) * std::pow(base, exponent));
    }
    return scale;
}

void c_def_wall_interaction::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    for (INT32 i = 0; i < count; ++i) {
        const FLOAT32* p = src + 3 * static_cast<INT64>(i);
        FLOAT32* o = dst + 3 * static_cast<INT64>(i);
        const FLOAT32 P[3] = {p[0], p[1], p[2]};
        FLOAT32 d[3] = {P[0], P[1], P[2]};
        for (INT32 k = 0; k < WALL_NB && wall_list != nullptr; ++k) {
            const st_wall& w = *wall_list[k];
            if (!w.covers(P))
                continue;
            const FLOAT32 e = influence(w, P);
            // Written this way the test also drops a NaN, and a negative scale gives no push.
            if (!(e > 0))
                continue;
            FLOAT32 c[3];
            w.push_centre(sphere_height, c);
            // The ratios bend the direction only, since unit follows and the move is e long. With
            // 1, 0.3 and 0.1 an even offset turns mostly along x. A point on the centre stays put.
            FLOAT32 dir[3] = {(P[0] - c[0]) * flatten_ratio_x, (P[1] - c[1]) * flatten_ratio_y,
                              (P[2] - c[2]) * flatten_ratio_z};
            unit(dir);
            for (INT32 a = 0; a < 3; ++a)
                d[a] = P[a] + e * dir[a];
            // One wall at most moves a point; on a boundary shared by two segments, list order
            // decides.
            break;
        }
        o[0] = d[0], o[1] = d[1], o[2] = d[2];
    }
}

void c_def_wall_interaction::param_attach()
{
    if (_params.data == nullptr)
        return;
    void* const values[] = {WALL_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

C_PCHAR c_def_wall_interaction::wall_label(INT32 i)
{
    static const C_PCHAR labels[WALL_NB] = {"KL1", "KL2", "KL3", "KL4", "END", "KR1", "KR2", "KR3", "KR4"};
    // An index out of range gives an empty text, not null, so the result can be printed directly.
    return i >= 0 && i < WALL_NB ? labels[i] : "";
}

void c_def_wall_interaction::add_human(const FLOAT32* position, FLOAT32 weight)
{
    // A person near a corner is recorded on several walls. Each wall holds one person, so a later
    // call replaces an earlier one.
    for (INT32 k = 0; k < WALL_NB && wall_list != nullptr; ++k)
        if (st_wall& w = *wall_list[k]; wall_distance(w, position) < interaction_dist) {
            for (INT32 a = 0; a < 3; ++a)
                w.human[a] = position[a];
            // A zero weight leaves the wall counted as empty.
            w.value = weight;
        }
}

void c_def_wall_interaction::reset_walls()
{
    for (INT32 k = 0; k < WALL_NB && wall_list != nullptr; ++k) {
        st_wall& w = *wall_list[k];
        w.value = 0;
        w.human[0] = w.human[1] = w.human[2] = 0;
    }
}

void c_def_wall_interaction::print_walls() const
{
    if (!b_debug)
        return;
    ::print_debug("Wall interaction:");
    for (INT32 i = 0; i < WALL_NB; ++i) {
        if (wall_list == nullptr)
            break;
        const st_wall& w = *wall_list[i];
        // The end wall is left out of the listing even when someone is recorded there.
        if (i == END_WALL || w.value == 0)
            continue;
        ::print_debug("%s: (%f %f), %f", wall_label(i), (FLOAT64)w.human[0], (FLOAT64)w.human[2], (FLOAT64)w.value);
    }
}
