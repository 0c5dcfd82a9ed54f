// Spheres (spheres.h): the cached array paths through sphere_grid and the
// immediate band paths. View thread, GL context current.
#include "draw/spheres.h"

#include <cstring>

#include "draw/draw_context.h"
#include "draw/sin_table.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"

// One grid serves draw_sphere_at, draw_sphere_ui_at and draw_sphere in turn, each overwriting the
// others' vertices. sphere_cache records whose data it holds; code that writes normals or
// positions here must update that record, or a later draw takes stale vertices for its own.
c_guf_index sphere_grid;
sphere_cache_rec sphere_cache;

namespace {

// The band arrays of draw_sphere's normals-only path.
c_guf sphere_band;

// Unit direction at (lon, lat) turns, poles on z: (cos lon cos lat,
// -(sin lon cos lat), sin lat).
void direction(FLOAT32 lon, FLOAT32 lat, FLOAT32* out)
{
    // Latitude -0.25 wraps to table index 196608, whose sine is -1, and its cosine is read at
    // entry 0, so the lower pole has no sideways offset.
    const INT32 a = turn_index(lon), b = turn_index(lat);
    const FLOAT32 cl = cos_index(b);
    out[0] = cos_index(a) * cl;
    out[1] = -(sin_index(a) * cl);
    out[2] = sin_index(b);
}

// Exact comparison: the slightest change counts as different, and a NaN never matches, so such a
// size is recomputed at each draw.
bool same3(const FLOAT32* a, const FLOAT32* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The normals must already hold the offsets from the centre, scaled by the radii. A sphere that
// only moves therefore needs just this addition, with no table lookups.
void positions_from_normals(const FLOAT32* centre, UINT32 nb)
{
    for (UINT32 k = 0; k < nb; k++)
        for (int c = 0; c < 3; c++)
            sphere_grid.pos[3 * k + c] = sphere_grid.normal[3 * k + c] + centre[c];
    std::memcpy(sphere_cache.centre, centre, sizeof sphere_cache.centre);
}

// Arrays on, the bands drawn with a base vertex each, arrays off.
void draw_bands_indexed(UINT32 mode, INT32 bands, UINT32 band_width, bool normals, bool texture)
{
    c_guf_index& g = sphere_grid;
    qgl::glVertexPointer(3, GL_FLOAT, 0, g.pos);
    GOL::client_state(GL_NORMAL_ARRAY, normals);
    if (normals)
        qgl::glNormalPointer(GL_FLOAT, 0, g.normal);
    GOL::client_state(GL_TEXTURE_COORD_ARRAY, texture);
    if (texture)
        qgl::glTexCoordPointer(2, GL_FLOAT, 0, g.uv);
    g.normals_on = normals;
    g.uvs_on = texture;
    // One index list describes a single band and the base vertex shifts it by one longitude per
    // step: with 13 vertices per longitude, band 2 starts at vertex 26.
    for (INT32 i = 0; i < bands; i++)
        qgl::glDrawElementsBaseVertex(mode, static_cast<GLsizei>(g.index_nb), g.index_type, g.index,
                                      static_cast<GLint>(static_cast<UINT32>(i) * band_width));
    // The arrays go off again so that later draws do not read the grid through pointers left
    // enabled.
    if (g.normals_on)
        GOL::client_state(GL_NORMAL_ARRAY, false);
    if (g.uvs_on)
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
    g.normals_on = g.uvs_on = false;
}

struct band_point {
    FLOAT32 normal[3];
    FLOAT32 pos[3];
};

// Immediate bands: for each band the point on longitude i + 1 then on i,
// for j = 0 .. n with lat = (1 / n) (j 0.5) - 0.25 (poles reached).
// unit_normals: the normal is the unit direction, else the scaled offset.
void bands_immediate(const FLOAT32* radii, const FLOAT32* centre, INT32 count, INT32 n, bool normals,
                     bool texture, bool unit_normals)
{
    const UINT32 mode = draw_primitive();
    const FLOAT32 lon_step = static_cast<FLOAT32>(1.0 / count);
    const double lat_step = 1.0 / n;
    FLOAT32 us = 0, vs = 0, du = 0, dv = 0;
    if (texture)
        sphere_uv_steps(&us, &vs, &du, &dv, count, n);
    auto point = [&](INT32 i, INT32 j, band_point& p) {
        // For i = count the longitude comes to about one full turn, which the table wraps, closing
        // the sphere on its starting longitude.
        const FLOAT32 lon = static_cast<FLOAT32>(i) * lon_step;
        // With n = 4, j = 0, 2 and 4 give latitudes -0.25, 0 and 0.25 turn.
        const FLOAT32 lat = static_cast<FLOAT32>(lat_step * (j * 0.5) - 0.25);
        FLOAT32 d[3];
        direction(lon, lat, d);
        for (int c = 0; c < 3; c++) {
            const FLOAT32 offset = d[c] * radii[c];
            p.normal[c] = unit_normals ? d[c] : offset;
            p.pos[c] = offset + centre[c];
        }
    };
    FLOAT32 u0 = us;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32 u1 = u0 + du;
        qgl::glBegin(mode);
        FLOAT32 v = vs;
        for (INT32 j = 0; j <= n; j++) {
            band_point a, b;
            point(i + 1, j, a);
            point(i, j, b);
            if (texture)
                GOL::tex_coord_2f(u1, v);
            if (normals)
                qgl::glNormal3fv(a.normal);
            qgl::glVertex3fv(a.pos);
            if (texture)
                GOL::tex_coord_2f(u0, v);
            if (normals)
                qgl::glNormal3fv(b.normal);
            qgl::glVertex3fv(b.pos);
            v += dv;
        }
        qgl::glEnd();
        // The band's far edge becomes the next one's near edge with the very same u, so texture
        // coordinates meet without a rounding gap.
        u0 = u1;
    }
}

}  // namespace

void sphere_uv_steps(FLOAT32* u_start, FLOAT32* v_start, FLOAT32* u_step, FLOAT32* v_step, INT32 a, INT32 b)
{
    draw_map m;
    draw_map_current(&m);  // the default rectangle 0 .. 1 without a node
    *u_start = m.u_start;
    *v_start = m.v_start;
    *u_step = (m.u_end - m.u_start) / static_cast<FLOAT32>(a);
    *v_step = (m.v_end - m.v_start) / static_cast<FLOAT32>(b);
}

// Writes (a + 1)(b + 1) pairs, u outside and v inside, the same order as the grid's vertices: a =
// 4 and b = 2 fill 30 floats. Without a texture unit the buffer is left untouched.
void sphere_uv_grid(FLOAT32* out, INT32 a, INT32 b)
{
    if (out == nullptr || !draw_has_tex_unit() || a < 0)
        return;
    FLOAT32 us, vs, du, dv;
    sphere_uv_steps(&us, &vs, &du, &dv, a, b);
    FLOAT32 u = us;
    for (INT32 i = 0; i <= a; i++) {
        FLOAT32 v = vs;
        for (INT32 j = 0; j <= b; j++) {
            *out++ = u;
            *out++ = v;
            v += dv;
        }
        u += du;
    }
}

void draw_sphere_at(const FLOAT32* size, const FLOAT32* centre, INT32 count, INT32 n)
{
    if (size == nullptr || centre == nullptr || count <= 0 || n <= 0)
        return;
    const bool normals = draw_wants_normals(), texture = draw_has_tex_unit();
    const FLOAT32 radii[3] = {size[0] / 2, size[1] / 2, size[2] / 2};
    // A grid has one more line than it has bands in both directions: w points from pole to pole on
    // each of h longitudes, the last repeating the first place with its own u.
    const UINT32 w = static_cast<UINT32>(n) + 1, h = static_cast<UINT32>(count) + 1;
    // The setting is tested first, so the grid is not allocated when arrays are not wanted. A
    // failed allocation still draws the sphere, through immediate calls.
    if (!GOL::vertex_call_avoid || !sphere_grid.alloc_grid(w, h, "draw_sphere_at")) {
        bands_immediate(radii, centre, count, n, normals, texture, false);
        return;
    }
    sphere_cache_rec& c = sphere_cache;
    // Refilled at each textured draw, since the current map can change while the size and counts
    // stay the same.
    if (texture)
        sphere_uv_grid(sphere_grid.uv, count, n);
    // Three outcomes: a new owner, count or size rebuilds normals and positions; a new centre
    // alone rebuilds positions; otherwise the grid is drawn as it stands.
    if (c.owner != sphere_cache_rec::AT || c.n != n || c.count != count || !same3(c.size, size)) {
        const FLOAT32 lon_step = static_cast<FLOAT32>(1.0 / count);
        // The span is 0.499 turn, not 0.5, so the last latitude is 0.249, just short of the upper
        // pole, whereas the immediate path reaches 0.25.
        const FLOAT32 lat_step = static_cast<FLOAT32>(0.499 / n);
        for (UINT32 i = 0; i < h; i++)
            for (UINT32 j = 0; j < w; j++) {
                FLOAT32 d[3];
                direction(static_cast<FLOAT32>(i) * lon_step, static_cast<FLOAT32>(j) * lat_step - 0.25f, d);
                FLOAT32* nrm = sphere_grid.normal + 3 * (i * w + j);
                for (int k = 0; k < 3; k++)
                    nrm[k] = d[k] * radii[k];
            }
        positions_from_normals(centre, w * h);
        c.owner = sphere_cache_rec::AT;
        c.n = n;
        c.count = count;
        std::memcpy(c.size, size, sizeof c.size);
        c.computes++;
    } else if (!same3(c.centre, centre)) {
        positions_from_normals(centre, w * h);
    }
    draw_bands_indexed(draw_primitive(), count, w, normals, texture);
}

void draw_sphere_ui_at(const FLOAT32* size, const FLOAT32* centre)
{
    // Unlike the other two spheres this one has no immediate path: when the grid cannot be
    // allocated, nothing is drawn.
    if (size == nullptr || centre == nullptr || !sphere_grid.alloc_grid(13, 13, "draw_sphere_ui_at"))
        return;
    const bool normals = draw_wants_normals(), texture = draw_has_tex_unit();
    sphere_cache_rec& c = sphere_cache;
    // Its own texture coordinates, not what the last sphere left.
    if (texture)
        sphere_uv_grid(sphere_grid.uv, 12, 12);
    if (c.owner != sphere_cache_rec::UI || !same3(c.size, size)) {
        for (UINT32 i = 0; i < 13; i++)
            for (UINT32 j = 0; j < 13; j++) {
                // The steps are 1/12 and 0.499/12 turn, for 12 bands of 13 points, 169 vertices in
                // all. The latitude's sine goes into y, so the poles lie on y here instead of z.
                const INT32 a = turn_index(static_cast<FLOAT32>(i) * 0.083333336f);
                const INT32 b = turn_index(static_cast<FLOAT32>(j) * 0.041583333f - 0.25f);
                const FLOAT32 cl = cos_index(b);
                FLOAT32* nrm = sphere_grid.normal + 3 * (i * 13 + j);
                nrm[0] = cos_index(a) * cl * size[0] / 2;
                nrm[1] = sin_index(b) * size[2] / 2;
                nrm[2] = -(sin_index(a) * cl * size[2] / 2);
            }
        positions_from_normals(centre, 169);
        c.owner = sphere_cache_rec::UI;
        std::memcpy(c.size, size, sizeof c.size);
        c.computes++;
    } else if (!same3(c.centre, centre)) {
        positions_from_normals(centre, 169);
    }
    draw_bands_indexed(GL_QUAD_STRIP, 12, 13, normals, texture);
}

void draw_sphere(FLOAT32 diameter, INT32 count, INT32 n)
{
    if (count < 2 || n < 2)
        return;
    const FLOAT32 r = diameter / 2;
    const bool normals = draw_wants_normals(), texture = draw_has_tex_unit();
    const UINT32 w = static_cast<UINT32>(n) + 1, h = static_cast<UINT32>(count) + 1;
    // First of three paths: the whole sphere as one indexed triangle draw. If the setting is off
    // or the allocation fails, control falls through to the band array or the immediate calls.
    if (GOL::vertex_call_avoid && sphere_grid.alloc_grid_tri(w, h, "draw_sphere")) {
        sphere_cache_rec& c = sphere_cache;
        if (texture)
            sphere_uv_grid(sphere_grid.uv, count, n);
        // Here the normals are unit directions that do not depend on the radius, so a new diameter
        // only rescales the positions. With count 4 and n 2 that is 15 vertices, 45
        // multiplications and no table lookups.
        bool rescale = c.radius != r;
        if (c.owner != sphere_cache_rec::SPHERE || c.n != n || c.count != count) {
            const FLOAT32 lat_step = static_cast<FLOAT32>(0.499 / n);
            for (UINT32 i = 0; i < h; i++)
                for (UINT32 j = 0; j < w; j++) {
                    FLOAT32* nrm = sphere_grid.normal + 3 * (i * w + j);
                    // The lower pole is written exactly and is the same for every longitude.
                    if (j == 0) {
                        nrm[0] = 0, nrm[1] = 0, nrm[2] = -1;
                    } else {
                        const FLOAT32 lon = static_cast<FLOAT32>(i * (1.0 / count));
                        direction(lon, static_cast<FLOAT32>(j) * lat_step - 0.25f, nrm);
                    }
                }
            c.owner = sphere_cache_rec::SPHERE;
            c.n = n;
            c.count = count;
            c.computes++;
            // New normals always force new positions, even at an unchanged radius, because another
            // sphere may have overwritten them meanwhile.
            rescale = true;
        }
        if (rescale) {
            for (UINT32 k = 0; k < w * h * 3; k++)
                sphere_grid.pos[k] = r * sphere_grid.normal[k];
            c.radius = r;
        }
        qgl::glVertexPointer(3, GL_FLOAT, 0, sphere_grid.pos);
        GOL::client_state(GL_NORMAL_ARRAY, normals);
        if (normals)
            qgl::glNormalPointer(GL_FLOAT, 0, sphere_grid.normal);
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, texture);
        if (texture)
            qgl::glTexCoordPointer(2, GL_FLOAT, 0, sphere_grid.uv);
        qgl::glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sphere_grid.index_nb), sphere_grid.index_type,
                            sphere_grid.index);
        if (normals)
            GOL::client_state(GL_NORMAL_ARRAY, false);
        if (texture)
            GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
        return;
    }
    const FLOAT32 radii[3] = {r, r, r}, origin[3] = {0, 0, 0};
    // Reached with arrays wanted but no triangle grid. The buffer holds a single band of 2n + 2
    // vertices and carries no texture coordinates, so textured spheres go on to the immediate
    // path.
    if (normals && !texture && GOL::vertex_call_avoid &&
        sphere_band.reserve(2 * static_cast<UINT32>(n) + 2, "draw_sphere")) {
        const UINT32 mode = draw_primitive();
        const FLOAT32 lon_step = static_cast<FLOAT32>(1.0 / count);
        for (INT32 i = 0; i < count; i++) {
            for (INT32 j = 0; j <= n; j++) {
                const FLOAT32 lat = static_cast<FLOAT32>(j * 0.5 / n - 0.25);
                for (int side = 0; side < 2; side++) {
                    FLOAT32* nrm = sphere_band.normal + 3 * (2 * j + side);
                    // Side 0 is longitude i + 1 and side 1 is longitude i, the same alternation as
                    // in bands_immediate, so both paths wind alike.
                    direction(static_cast<FLOAT32>(i + 1 - side) * lon_step, lat, nrm);
                    for (int k = 0; k < 3; k++)
                        sphere_band.pos[3 * (2 * j + side) + k] = r * nrm[k];
                }
            }
            qgl::glVertexPointer(3, GL_FLOAT, 0, sphere_band.pos);
            GOL::client_state(GL_NORMAL_ARRAY, true);
            qgl::glNormalPointer(GL_FLOAT, 0, sphere_band.normal);
            GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
            // The band must be drawn before the next pass refills the same buffer; glDrawArrays
            // has read client arrays by the time it returns.
            qgl::glDrawArrays(mode, 0, 2 * n + 2);
        }
        GOL::client_state(GL_NORMAL_ARRAY, false);
        return;
    }
    // Unit normals are asked for, matching the array paths above; draw_sphere_at passes false to
    // get the scaled offsets its own grid uses.
    bands_immediate(radii, origin, count, n, normals, texture, true);
}
