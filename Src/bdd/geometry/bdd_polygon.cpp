// The polygon module (bdd_polygon.h): its factory, built first, then its
// parameter table; the binding of the rows to the members; its update and
// draws.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_polygon.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_polygon::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define POLYGON_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_nb, Int32, "point_nb", 0, 3, 0, 16, nullptr, 0) \
    ROW(&use_quad, Bool, "use_quad", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_polygon, Bool, "draw_polygon", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_polyline, Bool, "draw_polyline", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_polyline_special, Bool, "draw_polyline_special", 1, 0, 0, 1, nullptr, 0) \
    ROW(&polyline_width, Fp32, "polyline_width", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_line, Bool, "draw_line", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_line_close, Bool, "draw_line_close", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "points_1_8...", 24, 0, 0, 0, nullptr, KEPT) \
    ROW(&points[0][0], Fp32, "point_01_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[0][1], Fp32, "point_01_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[0][2], Fp32, "point_01_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[1][0], Fp32, "point_02_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[1][1], Fp32, "point_02_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[1][2], Fp32, "point_02_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[2][0], Fp32, "point_03_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[2][1], Fp32, "point_03_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[2][2], Fp32, "point_03_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[3][0], Fp32, "point_04_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[3][1], Fp32, "point_04_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[3][2], Fp32, "point_04_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[4][0], Fp32, "point_05_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[4][1], Fp32, "point_05_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[4][2], Fp32, "point_05_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[5][0], Fp32, "point_06_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[5][1], Fp32, "point_06_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[5][2], Fp32, "point_06_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[6][0], Fp32, "point_07_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[6][1], Fp32, "point_07_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[6][2], Fp32, "point_07_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[7][0], Fp32, "point_08_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[7][1], Fp32, "point_08_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[7][2], Fp32, "point_08_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "points_9_16...", 24, 0, 0, 0, nullptr, KEPT) \
    ROW(&points[8][0], Fp32, "point_09_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[8][1], Fp32, "point_09_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[8][2], Fp32, "point_09_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[9][0], Fp32, "point_10_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[9][1], Fp32, "point_10_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[9][2], Fp32, "point_10_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[10][0], Fp32, "point_11_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[10][1], Fp32, "point_11_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[10][2], Fp32, "point_11_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[11][0], Fp32, "point_12_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[11][1], Fp32, "point_12_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[11][2], Fp32, "point_12_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[12][0], Fp32, "point_13_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[12][1], Fp32, "point_13_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[12][2], Fp32, "point_13_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[13][0], Fp32, "point_14_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[13][1], Fp32, "point_14_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[13][2], Fp32, "point_14_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[14][0], Fp32, "point_15_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[14][1], Fp32, "point_15_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[14][2], Fp32, "point_15_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[15][0], Fp32, "point_16_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[15][1], Fp32, "point_16_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&points[15][2], Fp32, "point_16_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0)

// The two group rows name no storage but still take an entry here and in the array of
// param_attach. Leaving them out of either would shift the rows of all the points after them.
const c_param_def params[] = {POLYGON_ROWS(BDD_ROW_DEF)};
// A point takes three rows, so changing the number of points means changing PARAM_NB with the
// list.
static_assert(std::size(params) == c_bdd_polygon::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_polygon::get_factory()
{
    // The base's factory is fetched as an argument and so exists before this one, whichever of the
    // two is asked for first.
    static c_factory<c_bdd_polygon> factory("bdd_polygon", c_bdd_multiple::get_factory(), "Polygon", "bdd_polygon",
                                     "sub_menu=\"Geometry\";");
    return &factory;
}

c_bdd_polygon::c_bdd_polygon(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    // Every position starts at the origin, so that the quad never sends an
    // unwritten one.
    if (positions.alloc(POINT_MAX))
        for (INT32 i = 0; i < 9 * POINT_MAX; i++)
            positions.first[i] = 0;
    // This width holds only until an update with draw_polyline set replaces it by half of
    // polyline_width.
    polyline.half_width = 0.001f;
    param_init_with(params, PARAM_NB);
}

c_bdd_polygon::~c_bdd_polygon() = default;

void c_bdd_polygon::param_attach()
{
    // Without a parameter block nothing is bound and the members stay as they are.
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {POLYGON_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Turns the rows' u, v, axe values into positions in space, lets the deformers work on them, and
// chooses the block that the draw reads. The values in points are not changed, so each update
// starts from the same input.
void c_bdd_polygon::update()
{
    // Without a model service the polygon lies across axis 2 with sizes of 1.
    INT32 k = 2;
    FLOAT32 size[3] = {1, 1, 1};
    if (bdd_layer_service.model)
        bdd_layer_service.model(&k, size);
    // The axis indexes arrays of three below, so a value outside 0 .. 2 must not get through.
    if (k < 0 || k > 2)
        k = 2;
    // Kept for get_normals, which has no other way to know which way the plane faces.
    plane_axis = k;
    FLOAT32* out = positions.first;
    if (out == nullptr)
        return;
    // The plane's axes follow k in cyclic order: k 0 gives 1 and 2, k 1 gives 2 and 0, k 2 gives 0
    // and 1.
    const INT32 iu = k == 0 ? 1 : k == 1 ? 2 : 0;
    const INT32 iv = k == 0 ? 2 : k == 1 ? 0 : 1;
    // The count comes from a parameter, so it is held to the room in points; a negative one
    // becomes 0.
    const INT32 n = point_nb < 0 ? 0 : point_nb > POINT_MAX ? POINT_MAX : point_nb;
    for (INT32 i = 0; i < n; i++) {
        FLOAT32* p = out + 3 * i;
        // With k = 1, origin 0 and sizes (2, 1, 4), the point u 0.5, v -1, axe 0 becomes z = 4 *
        // 0.5 = 2, x = 2 * -1 = -2 and y = 0.
        p[iu] = origin[iu] + size[iu] * points[i][0];
        p[iv] = origin[iv] + size[iv] * points[i][1];
        p[k] = origin[k] + size[k] * points[i][2];
    }
    // The deformers get all POINT_MAX positions and not just the first n, because the quad reads
    // four whatever point_nb is. Their result goes to a second block, so the plain positions
    // survive; when there is no deformer, or it reports false, those are drawn directly.
    if (bdd_layer_service.deform && bdd_layer_service.deform(positions.second, out, POINT_MAX))
        positions.current = positions.second;
    else
        positions.current = out;
    if (draw_polyline) {
        // The list is emptied first, or each update would append the points again. It is filled
        // from the current block, so it follows any deformation; only x and y are taken.
        polyline.points.clear();
        for (INT32 i = 0; i < n; i++)
            polyline.points.push_back({positions.current[3 * i], positions.current[3 * i + 1]});
        polyline.closed = draw_line_close;
        // The parameter is a full width: 0.1 gives 0.05 on each side of the line.
        polyline.half_width = 0.5f * polyline_width;
    }
}

// Draws what the last update left in positions.current and in polyline, without computing them
// again. The quad, the filled polygon, the line and the polyline each have their own switch, so
// several may be drawn over one another in that order.
void c_bdd_polygon::draw_single()
{
    const FLOAT32* p = positions.current;
    if (p == nullptr)
        return;
    // The same limits as in update, applied again because the loops below index the positions with
    // the raw parameter otherwise.
    const INT32 n = point_nb < 0 ? 0 : point_nb > POINT_MAX ? POINT_MAX : point_nb;
    // The quad ignores point_nb and takes the first four positions. With point_nb 3 the fourth is
    // whatever was last written there, or zero from the constructor.
    if (use_quad) {
        static const FLOAT32 uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        qgl::glBegin(GL_QUADS);
        for (INT32 i = 0; i < 4; i++) {
            // GL attaches the current texture coordinate to a vertex when the vertex is sent, so
            // the coordinate must come first.
            GOL::tex_coord_2f(uv[i][0], uv[i][1]);
            qgl::glVertex3fv(p + 3 * i);
        }
        qgl::glEnd();
    }
    if (draw_polygon && n > 0) {
        qgl::glBegin(GL_POLYGON);
        for (INT32 i = 0; i < n; i++)
            qgl::glVertex3fv(p + 3 * i);
        qgl::glEnd();
    }
    if (draw_line && n > 0) {
        FLOAT32 c[4];
        // The colour changes only when the service supplies one; otherwise the current colour
        // draws the line. It is not put back here afterwards.
        if (bdd_layer_service.line_color && bdd_layer_service.line_color(c))
            GOL::set_color(c[0], c[1], c[2], c[3]);
        qgl::glBegin(GL_LINE_STRIP);
        for (INT32 i = 0; i < n; i++)
            qgl::glVertex3fv(p + 3 * i);
        // A strip stays open by itself; sending the first point again closes it, so 3 points make
        // 4 vertices and 3 segments.
        if (draw_line_close)
            qgl::glVertex3fv(p);
        qgl::glEnd();
    }
    if (draw_polyline)
        polyline_2d_normals(polyline, draw_polyline_special);
}

// Stores u, v and axe values, before sizes and origin are applied, so the change shows after the
// next update. point_nb is not raised: a point stored at or beyond it stays out of the outline.
bool c_bdd_polygon::set_point(INT32 index, const FLOAT32* xyz)
{
    // As unsigned, a negative index becomes very large (-1 is 4294967295), so one comparison
    // rejects both ends.
    if (static_cast<UINT32>(index) >= static_cast<UINT32>(POINT_MAX))
        return false;
    for (int c = 0; c < 3; c++)
        points[index][c] = xyz[c];
    return true;
}

FLOAT32* c_bdd_polygon::get_point_pt(INT32 index)
{
    // This local hides the member of the same name: the pointer returned leads into the buffer of
    // get_points and not into the parameter values.
    FLOAT32* points = get_points();
    // Null covers both an absent buffer and an index outside 0 .. get_point_nb() - 1, so callers
    // must test the result.
    if (points == nullptr || index < 0 || index >= get_point_nb())
        return nullptr;
    return points + 3 * static_cast<size_t>(index);
}

FLOAT32* c_bdd_polygon::get_normals()
{
    // The third block is filled again at each call, which overwrites anything written there
    // through an earlier pointer.
    FLOAT32* out = positions.third;
    if (out == nullptr)
        return nullptr;
    for (INT32 i = 0; i < positions.count; i++)
        for (int c = 0; c < 3; c++)
            out[3 * i + c] = c == plane_axis ? 1.f : 0.f;
    return out;
}
