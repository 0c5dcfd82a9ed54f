// The blob drawing helpers (blob_draw.h). View thread only.
#include "bdd/point/blob_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "bdd/bdd_multiple.h"
#include "draw/curves.h"
#include "draw/draw_context.h"
#include "draw/prim_base.h"
#include "draw/sin_table.h"
#include "draw/text.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"

// Turns blob records into GL draw calls and does the small arithmetic on them. The list versions
// loop over the single-blob ones, and the box functions work out a centre and a size, then leave
// corners, rotation and primitive to box_at. Drawing happens under the current matrix, and the
// functions that move it put it back. g_blob_draw carries the shared values: ellipse segments and
// copy sizes are read from it, so they must be set before drawing, while the cross vertices are
// written into it. The falloff, scaling and packing functions at the end work on the numbers
// alone.
blob_draw_state g_blob_draw;

namespace {

// The box or ellipse of a centre and size, turned by the angle (turns).
void box_at(const FLOAT32 centre[3], FLOAT32 w, FLOAT32 h, FLOAT32 angle, bool ellipse)
{
    const UINT32 mode = draw_primitive();
    if (ellipse) {
        draw_ellipse_phase(centre, w, h, angle, mode, g_blob_draw.ellipse_segments);
        return;
    }
    const INT32 i = turn_index(angle);
    // A local corner (a, b) goes to (cx + a c + b s, cy - a s + b c), so a positive angle turns +x
    // towards -y. With w 4, h 2 and a quarter turn (s 1, c 0) the corner (-2, 1) lands at (cx + 1,
    // cy + 2).
    const FLOAT32 s = sin_index(i), c = cos_index(i);
    const FLOAT32 hw = w * 0.5f, hh = h * 0.5f;
    const FLOAT32 cx = centre[0], cy = centre[1], cz = centre[2];
    // Local corners (-hw, +hh), (-hw, -hh), (+hw, +hh), (+hw, -hh), strip order;
    // the modes that join their vertices in turn (loops, fans, quads,
    // polygons) take the last two the other way round, so that the outline
    // goes round the box instead of crossing it.
    FLOAT32 v[12] = {cx - hw * c + hh * s, cy + hw * s + hh * c, cz,
                     cx - hw * c - hh * s, cy + hw * s - hh * c, cz,
                     cx + hw * c + hh * s, cy - hw * s + hh * c, cz,
                     cx + hw * c - hh * s, cy - hw * s - hh * c, cz};
    const bool round = mode == GL_LINE_LOOP || mode == GL_LINE_STRIP || mode == GL_TRIANGLE_FAN ||
                       mode == GL_QUADS || mode == GL_POLYGON;
    if (round)
        std::swap_ranges(v + 6, v + 9, v + 9);
    if (draw_has_tex_unit()) {
        FLOAT32 uv[8];
        // The coordinates come in the strip order of v, so they need the same swap as the
        // vertices, or two corners would trade their texture.
        draw_corners_current(uv);
        if (round)
            std::swap_ranges(uv + 4, uv + 6, uv + 6);
        prim_draw_array(3, mode, v, 4, uv);
    } else {
        prim_draw_array(3, mode, v, 4);
    }
}

}  // namespace

void draw_blob_box(const c_blob& blob, FLOAT32 fu, FLOAT32 fv, bool ellipse, FLOAT32 z)
{
    if (!blob.valid)
        return;
    const FLOAT32 centre[3] = {blob.x, blob.y, z};
    // The size comes from the bounds but the centre from x and y, so the box sits on the blob's
    // centre even when that is not the middle of its bounds.
    const FLOAT32 w = std::max((blob.x_max - blob.x_min) * fu, 0.f);
    const FLOAT32 h = std::max((blob.y_max - blob.y_min) * fv, 0.f);
    box_at(centre, w, h, blob.angle, ellipse);
}

void draw_blob_box_all(const std::vector<c_blob>& list, const FLOAT32 f[2], bool ellipse, FLOAT32 z)
{
    for (const c_blob& b : list)
        draw_blob_box(b, f[0], f[1], ellipse, z);
}

void draw_blob_box_placed(const c_blob& blob, const FLOAT32 offset[3], const FLOAT32 scale[3], FLOAT32 fu,
                          FLOAT32 fv, FLOAT32 least, bool ellipse)
{
    if (!blob.valid)
        return;
    const FLOAT32 centre[3] = {(blob.x + offset[0]) * scale[0], (blob.y + offset[1]) * scale[1],
                               offset[2] * scale[2]};
    // The scale moves the centre only; a box that should grow with it needs the scale inside fu
    // and fv. With x 2, offset -1 and scale 3 the centre is at 3, while bounds 0 to 4 and fu 0.5
    // give a width of 2.
    const FLOAT32 w = std::max((blob.x_max - blob.x_min) * fu, least);
    const FLOAT32 h = std::max((blob.y_max - blob.y_min) * fv, least);
    box_at(centre, w, h, blob.angle, ellipse);
}

void draw_blob_box_placed_all(const std::vector<c_blob>& list, const FLOAT32 offset[3], const FLOAT32 scale[3],
                              FLOAT32 factor, FLOAT32 least, bool ellipse)
{
    for (const c_blob& b : list)
        draw_blob_box_placed(b, offset, scale, factor, factor, least, ellipse);
}

void draw_blob_cross(const c_blob& blob, FLOAT32 s, FLOAT32 z)
{
    if (!blob.valid)
        return;
    // v refers to the shared state, so the vertices outlast the call; a blob that is not valid has
    // returned by now and leaves the former cross there.
    FLOAT32(&v)[4][3] = g_blob_draw.cross;
    const FLOAT32 h = s / 2;
    const FLOAT32 points[4][3] = {
        {blob.x - h, blob.y, z}, {blob.x + h, blob.y, z}, {blob.x, blob.y - h, z}, {blob.x, blob.y + h, z}};
    std::memcpy(v, points, sizeof(points));
    prim_draw_array(3, GL_LINES, &v[0][0], 4);
}

void draw_blob_crosses(const std::vector<c_blob>& list, FLOAT32 s, FLOAT32 z)
{
    for (const c_blob& b : list)
        draw_blob_cross(b, s, z);
}

void draw_polyline_z(c_polyline_2d& line, bool band, FLOAT32 z)
{
    // The shift is undone by the opposite translation, not by a matrix push and pop, so no path
    // may leave between the two.
    if (z != 0)
        GOL::translatef(0, 0, z);
    if (band)
        polyline_2d_normals(line, false);
    else
        polyline_2d_draw(line);
    if (-z != 0)
        GOL::translatef(0, 0, -z);
}

void draw_polylines_z(std::vector<c_blob>& list, bool band, FLOAT32 z)
{
    for (c_blob& b : list)
        draw_polyline_z(b.contour, band, z);
}

FLOAT32 blob_text_shift(INT32 fiducial)
{
    char text[16];
    // n counts a minus sign too: 12 and -5 both have 2 characters and give -0.1. Sixteen bytes
    // hold the longest 32-bit number, 11 characters, and its end.
    const int n = std::snprintf(text, sizeof(text), "%d", fiducial);
    return static_cast<FLOAT32>(-0.05 * n);
}

void draw_text_gl(const c_blob& blob)
{
    char text[16];
    const int n = std::snprintf(text, sizeof(text), "%d", blob.fiducial);
    GOL::push_matrix_gl();
    // The move comes before the scale, so the 0.05 steps are in the blob's units; after it they
    // would shrink to a tenth. The x step equals blob_text_shift, so change both together.
    GOL::translatef(static_cast<FLOAT32>(blob.x - 0.05 * n), static_cast<FLOAT32>(blob.y - 0.05), 0);
    GOL::scalef(0.1f, 0.1f, 0.1f);
    if (n > 0) {
        text_begin(0);
        text_print(text);
        text_end();
    }
    GOL::pop_matrix_gl();
}

void draw_text_gl_all(const std::vector<c_blob>& list)
{
    for (const c_blob& b : list)
        if (b.fiducial != 0)
            draw_text_gl(b);
}

void draw_multiple_at_blobs(const std::vector<c_blob>& list, const FLOAT32 offset[3], const FLOAT32 scale[3])
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr || m.draw_instance_sized == nullptr)
        return;
    FLOAT32 node_size[3] = {1, 1, 1};
    INT32 axis = 0;
    // Without the sizes hook the node counts as size 1 on each axis.
    if (m.sizes)
        m.sizes(node, node_size, &axis);
    const blob_draw_state& g = g_blob_draw;
    // A blob without a measured box takes the place and size of the blob
    // before it; before the first valid blob there is none, and no copy.
    FLOAT32 p[3] = {0, 0, offset[2] * scale[2]};
    // Depth and thickness are the same for every copy; the loop fills in x and y only.
    FLOAT32 s[3] = {0, 0, node_size[2]};
    bool placed = false;
    for (const c_blob& b : list) {
        if (b.valid) {
            p[0] = (b.x + offset[0]) * scale[0];
            p[1] = (b.y + offset[1]) * scale[1];
            // A box 0.2 wide with scale 2, node size 3 and factor 0.5 gives a copy 0.6 wide,
            // raised to instance_size_min when that is larger.
            s[0] = std::max((b.x_max - b.x_min) * scale[0] * node_size[0] * g.instance_size_factor, g.instance_size_min);
            s[1] = std::max((b.y_max - b.y_min) * scale[1] * node_size[1] * g.instance_size_factor, g.instance_size_min);
            placed = true;
        }
        if (!placed)
            continue;
        // The id is the blob's own even when place and size are carried over from an earlier blob.
        if (m.select_instance)
            m.select_instance(node, b.id);
        m.draw_instance_sized(node, p, s);
    }
}

void blobs_falloff_at(const std::vector<c_blob>& list, FLOAT32 px, FLOAT32 py, FLOAT32* sum, INT32* count)
{
    for (const c_blob& b : list) {
        // The negated test also skips the box when a bound or the point is NaN.
        if (!(b.x_min <= px && px <= b.x_max && b.y_min <= py && py <= b.y_max))
            continue;
        // Scaled so that the box edge is at 1 on each axis. In a box 0..4 by 0..2 the point (3, 1)
        // has nx -0.5 and ny 0, so its value is 0.5; the centre gives 1.
        const FLOAT32 nx = ((b.x_max + b.x_min) * 0.5f - px) * 2 / (b.x_max - b.x_min);
        const FLOAT32 ny = ((b.y_max + b.y_min) * 0.5f - py) * 2 / (b.y_max - b.y_min);
        const FLOAT32 r2 = nx * nx + ny * ny;
        // A box of zero width or height gives NaN or infinity: nothing.
        const FLOAT32 value = r2 > 1 || std::isnan(r2) ? 0.f : 1 - std::sqrt(r2);
        // The totals are only added to, so the caller sets their start values and can run several
        // lists into one pair. Corners outside the ellipse do not count.
        if (value != 0) {
            *sum += value;
            *count += 1;
        }
    }
}

void blob_scale_offset(c_blob& blob, const FLOAT32 scale[2], const FLOAT32 offset[2])
{
    // Works in place, so a second call compounds the first; the angle stays as it is. With scale 3
    // and offset 1 an x of 2 becomes 7.
    polyline_2d_scale_offset(blob.contour, scale, offset);
    blob.x = blob.x * scale[0] + offset[0];
    blob.x_min = blob.x_min * scale[0] + offset[0];
    blob.x_max = blob.x_max * scale[0] + offset[0];
    blob.y = blob.y * scale[1] + offset[1];
    blob.y_min = blob.y_min * scale[1] + offset[1];
    blob.y_max = blob.y_max * scale[1] + offset[1];
}

const st_blob_compact* blob_from_compact(c_blob& blob, const st_blob_compact* record)
{
    st_blob_compact r;
    std::memcpy(&r, record, sizeof(r));
    blob.id = r.id;
    blob.x = r.x;
    blob.y = r.y;
    blob.angle = r.angle;
    // The box is rebuilt evenly around the centre. A blob at x 1 with bounds 0 to 4 is packed with
    // width 4 and comes back with bounds -1 to 3.
    blob.x_min = r.x - r.width * 0.5f;
    blob.x_max = r.x + r.width * 0.5f;
    blob.y_min = r.y - r.height * 0.5f;
    blob.y_max = r.y + r.height * 0.5f;
    blob.valid = true;
    return record + 1;
}

void blob_to_compact(const c_blob& blob, UINT8** write)
{
    const st_blob_compact r = {blob.id, blob.x, blob.y, blob.x_max - blob.x_min, blob.y_max - blob.y_min, blob.angle};
    // The buffer needs 24 free bytes at *write.
    std::memcpy(*write, &r, sizeof(r));
    *write += sizeof(r);
}
