// The projection cone module (bdd_proj_cone.h): its factory, built first,
// then its parameter table; the binding of the rows to the members; its
// update and draw.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_proj_cone.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "draw/draw_context.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_texture.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_proj_cone::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define PROJ_CONE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&src_x, Fp32, "src_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_y, Fp32, "src_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_z, Fp32, "src_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_interpolation, Fp32, "src_interpolation", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&src_draw_cap, Bool, "src_draw_cap", 1, 0, 0, 1, nullptr, 0) \
    ROW(&dst_in_camera_space, Bool, "dst_in_camera_space", 1, 0, 0, 1, nullptr, 0) \
    ROW(&dst_x, Fp32, "dst_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_y, Fp32, "dst_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_z, Fp32, "dst_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_size_x, Fp32, "dst_size_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_size_y, Fp32, "dst_size_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_interpolation, Fp32, "dst_interpolation", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dst_draw_cap, Bool, "dst_draw_cap", 1, 0, 0, 1, nullptr, 0) \
    ROW(&side_draw, Bool, "side_draw", 1, 0, 0, 1, nullptr, 0)

// The same row macro expands here into definitions and in param_attach() into member addresses, so
// entry i of one list describes entry i of the other. A row added in the macro reaches both.
const c_param_def params[] = {PROJ_CONE_ROWS(BDD_ROW_DEF)};
// param_init_with() and bind() are both given PARAM_NB, so a row added without raising it stops
// the build here.
static_assert(std::size(params) == c_bdd_proj_cone::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_proj_cone::get_factory()
{
    static c_factory<c_bdd_proj_cone> factory("bdd_proj_cone", c_bdd::get_factory(), "Projection Cone", "bdd_proj_cone",
                                     "sub_menu=\"Helper\";");
    return &factory;
}

c_bdd_proj_cone::c_bdd_proj_cone(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_proj_cone::~c_bdd_proj_cone() = default;

void c_bdd_proj_cone::param_attach()
{
    // Without a parameter block there is nothing to bind, and the members stay as they are.
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {PROJ_CONE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_proj_cone::update()
{
    FLOAT32 size[3];
    axis = 2;
    // The service is optional: without it the axis stays 2. Only the axis is used here, since the
    // rectangle has its own dst_size_x and dst_size_y.
    if (bdd_layer_service.model)
        bdd_layer_service.model(&axis, size);
    // iu and iv follow the axis in cyclic order: axis 2 gives 0 and 1, axis 0 gives 1 and 2, axis
    // 1 gives 2 and 0.
    const INT32 iu = axis == 0 ? 1 : axis == 1 ? 2 : 0;
    const INT32 iv = axis == 0 ? 2 : axis == 1 ? 0 : 1;
    const FLOAT32 hx = dst_size_x / 2, hy = dst_size_y / 2;
    static const FLOAT32 signs[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const FLOAT32 c[3] = {dst_x, dst_y, dst_z};
    const FLOAT32 s[3] = {src_x, src_y, src_z};
    const bool camera = dst_in_camera_space && bdd_layer_service.cam_to_world;
    for (int k = 0; k < 4; k++) {
        FLOAT32* q = corners[k];
        for (int a = 0; a < 3; a++)
            q[a] = c[a];
        q[iu] += signs[k][0] * hx;
        q[iv] += signs[k][1] * hy;
        // The conversion comes after the offsets, so the whole rectangle follows the camera. The
        // source point is not converted.
        if (camera)
            bdd_layer_service.cam_to_world(q);
        for (int a = 0; a < 3; a++) {
            // 0 gives the source point and 1 the corner, with no clamping. From s = 0 to q = 2, a
            // value of 0.25 gives 0.5.
            src_cap[k][a] = s[a] + (q[a] - s[a]) * src_interpolation;
            dst_cap[k][a] = s[a] + (q[a] - s[a]) * dst_interpolation;
        }
    }
}

void c_bdd_proj_cone::draw()
{
    if (!dst_draw_cap && !side_draw && !src_draw_cap)
        return;
    const bool uv = bdd_layer_service.tex_implicit && bdd_layer_service.tex_implicit();
    // Four u, v pairs; corner k starts at t + 2 * k.
    FLOAT32 t[8];
    draw_corners_current(t);
    // Texture corner of each cap vertex (in drawing order) and of each pair
    // of the side band.
    static const int cap_uv[4] = {0, 1, 3, 2};
    // Read together with cap_uv, corner 0 takes texture corner 0, corner 3 takes 1, corner 2 takes
    // 3 and corner 1 takes 2. Change both tables together, and the band tables with them.
    static const int cap_order[4] = {0, 3, 2, 1};
    static const int band_uv[5] = {0, 1, 3, 2, 0};
    // Corner 0 comes back at the end to close the band: five pairs make four sides.
    static const int band_order[5] = {0, 3, 2, 1, 0};
    auto cap = [&](const FLOAT32 (*p)[3]) {
        qgl::glBegin(GL_QUADS);
        for (int i = 0; i < 4; i++) {
            if (uv)
                GOL::tex_coord_2fv(t + 2 * cap_uv[i]);
            qgl::glVertex3fv(p[cap_order[i]]);
        }
        qgl::glEnd();
    };
    if (dst_draw_cap)
        cap(dst_cap);
    if (side_draw) {
        qgl::glBegin(GL_QUAD_STRIP);
        for (int i = 0; i < 5; i++) {
            const int k = band_order[i];
            if (uv)
                GOL::tex_coord_2fv(t + 2 * band_uv[i]);
            qgl::glVertex3fv(src_cap[k]);
            // Both ends of an edge take the same texture corner, so the texture does not vary from
            // source to destination along it.
            if (uv)
                GOL::tex_coord_2fv(t + 2 * band_uv[i]);
            qgl::glVertex3fv(dst_cap[k]);
        }
        qgl::glEnd();
    }
    if (src_draw_cap)
        cap(src_cap);
}
