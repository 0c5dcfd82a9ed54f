// The circle module (bdd_circle.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_circle.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_circle::get_factory();

// The order must match the cases of draw_single, which switches on the stored index.
const char* const draw_kind_labels[] = {"LINE", "POLYGON", "TRIANGLE", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define CIRCLE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&point_nb, Int32, "point_nb", 3, 32, 3, I_MAX, nullptr, 0) \
    ROW(&draw_kind, Symbolic, "draw", 1, 2, 0, 2, draw_kind_labels, 0) \
    ROW(&symmetry, Bool, "symmetry", 1, 0, 0, 1, nullptr, 0) \
    ROW(&center_x, Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_y, Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_z, Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&normal_x, Fp32, "normal_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&normal_y, Fp32, "normal_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&normal_z, Fp32, "normal_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&angle_offset, Fp32, "angle_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&direct, Bool, "direct", 1, 0, 0, 1, nullptr, 0) \
    ROW(&spirograph, Bool, "spirograph", 1, 0, 0, 1, nullptr, 0) \
    ROW(&radius_1, Fp32, "radius_1", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&freq_1, Fp32, "freq_1", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&radius_2, Fp32, "radius_2", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&freq_2, Fp32, "freq_2", 0, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def params[] = {CIRCLE_ROWS(BDD_ROW_DEF)};
// A row added to the list without raising PARAM_NB in the header stops the build here, before the
// constructor or param_attach could pass a wrong count.
static_assert(std::size(params) == c_bdd_circle::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_circle::get_factory()
{
    static c_factory<c_bdd_circle> factory("bdd_circle", c_bdd_multiple::get_factory(), "Circle", "circle",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_circle::c_bdd_circle(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    // Uses the table's own count, PARAM_NB, which covers the shared head rows as well as the
    // circle's.
    param_init_with(params, PARAM_NB);
}

c_bdd_circle::~c_bdd_circle() = default;

void c_bdd_circle::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {CIRCLE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

namespace {

// Differs as floats, a NaN counting as equal.
bool differs(const FLOAT32* a, const FLOAT32* b)
{
    // Two ordered comparisons instead of !=, since a NaN is unequal even to itself and would mark
    // the points dirty at each update.
    for (int k = 0; k < 3; k++)
        if (a[k] < b[k] || a[k] > b[k])
            return true;
    return false;
}

}  // namespace

// Compares most inputs with what the circle already holds and raises a dirty flag only on a
// difference; the circle's own update must therefore follow these comparisons, and the deformer
// must follow that update.
void c_bdd_circle::update()
{
    c_circle& c = circle;
    const FLOAT32 centre[3] = {center_x, center_y, center_z};
    if (differs(centre, c.centre)) {
        std::copy(centre, centre + 3, c.centre);
        c.points_dirty = true;
    }
    FLOAT32 normal[3] = {normal_x, normal_y, normal_z};
    if (differs(normal, c.normal)) {
        const FLOAT32 q = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
        // The unit vector is written back to the rows, so the next update finds them equal to the
        // stored normal and skips this work. (0, 3, 4) has q = 25 and becomes (0, 0.6, 0.8). A
        // zero vector has no direction to scale and is taken as it is.
        if (q > 0) {
            const FLOAT32 inv = 1.0f / std::sqrt(q);
            for (FLOAT32& v : normal)
                v *= inv;
            normal_x = normal[0], normal_y = normal[1], normal_z = normal[2];
        }
        // Tested again because scaling can lead back to the stored normal: a row changed to (2, 0,
        // 0) with (1, 0, 0) stored needs no new points.
        if (differs(normal, c.normal)) {
            std::copy(normal, normal + 3, c.normal);
            c.points_dirty = true;
        }
    }
    // The outline has one point more than the row says, 33 for 32. Unsigned arithmetic keeps the
    // largest INT32 plus one defined; that result, like a row of -5, then fails the 0x7FFFFFFF
    // test below and the outline keeps its size.
    UINT32 n = static_cast<UINT32>(point_nb) + 1;
    if (n < 3)
        n = 3;
    // The range test must precede the cast to INT32, and alloc_sin_cos runs only once the outline
    // has its new size.
    if (n != static_cast<UINT32>(c.outline.count) && n <= 0x7FFFFFFFu && c.outline.alloc(static_cast<INT32>(n)))
        c.alloc_sin_cos();
    if (direct != c.direct) {
        c.direct = direct;
        c.points_dirty = true;
    }
    // Unlike direct above, the angle offset and the symmetry also mark the texture coordinates.
    if (angle_offset != c.angle_offset) {
        c.angle_offset = angle_offset;
        c.uv_dirty = c.points_dirty = true;
    }
    if (symmetry != c.symmetry) {
        c.symmetry = symmetry;
        c.uv_dirty = c.points_dirty = true;
    }
    INT32 axis = 0;
    FLOAT32 size[3];
    // The model gives full extents, halved here: a size of 4 by 2 gives radii 2 and 1. Without a
    // model service, or when it returns false, the circle keeps its last radii.
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, size)) {
        const FLOAT32 rx = 0.5f * size[0], ry = 0.5f * size[1];
        if (rx != c.radius_x || ry != c.radius_y) {
            c.radius_x = rx;
            c.radius_y = ry;
            c.points_dirty = true;
        }
    }
    c.spirograph = spirograph;
    c.radius_1 = radius_1;
    c.freq_1 = freq_1;
    c.radius_2 = radius_2;
    c.freq_2 = freq_2;
    c.update();
    c_points_uv& o = c.outline;
    // Bends from first into second, so each update starts from unbent points and the bend does not
    // build up. current is chosen anew each time and falls back to first as soon as no deformer
    // acts.
    if (o.count > 0 && bdd_layer_service.deform && bdd_layer_service.deform(o.second, o.first, o.count))
        o.current = o.second;
    else
        o.current = o.first;
}

void c_bdd_circle::draw_single()
{
    switch (draw_kind) {
    case 0:
        circle.draw_outline(false);
        break;
    case 1:
        circle.draw_polygon();
        break;
    case 2:
        circle.draw_fill();
        break;
    default:
        break;
    }
}

INT32 c_bdd_circle::get_point_nb()
{
    return circle.outline.count;
}

FLOAT32* c_bdd_circle::get_points()
{
    return circle.outline.current;
}

FLOAT32* c_bdd_circle::get_point_pt(INT32 index)
{
    FLOAT32* points = get_points();
    // current is tested apart from the count because the pointer and the count are separate
    // members of the outline.
    if (points == nullptr || index < 0 || index >= get_point_nb())
        return nullptr;
    return points + 3 * static_cast<size_t>(index);
}

FLOAT32* c_bdd_circle::get_normals()
{
    // Every point of a flat circle has the plane's normal.
    c_points_uv& o = circle.outline;
    if (o.third == nullptr)
        return nullptr;
    // Refilled at each call, so the array follows the current normal. It is the flat plane's
    // normal even when the deformer has bent the points.
    for (INT32 i = 0; i < o.count; i++)
        std::copy(circle.normal, circle.normal + 3, o.third + 3 * i);
    return o.third;
}
