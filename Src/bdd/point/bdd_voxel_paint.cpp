// The voxel module's painting and buffer operations (the painting and
// buffer-operation members of bdd_voxel.h): the weight colour and the blend
// modes, the shapes scanned line by line, the noise fields, the projected
// texture, and the named operations with their buffer arithmetic and colour
// conversions. View thread only.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

#include "bdd/point/bdd_voxel.h"
#include "bdd/point/point_helpers.h"
#include "image/img_2d.h"
#include "math/noise.h"

namespace {

FLOAT32 clamp01(FLOAT32 v)
{
    // A value that is not a number fails both tests and comes back unchanged.
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// 1 / w, or FLT_MAX for a zero width.
FLOAT32 inverse_of(FLOAT32 w)
{
    // The finite FLT_MAX keeps a product with a zero distance at 0, where an infinity would give
    // not a number. Callers rely on this when a falloff or a slab has no width.
    return w == 0 ? FLT_MAX : 1 / w;
}

// The colour of an image at (u, v), bilinear with wrapping; zero without a
// valid image.
void sample(c_img_2d* image, FLOAT32 u, FLOAT32 v, FLOAT32 out[4])
{
    // The null test has to come first, because is_valid is called through the pointer. Zeroing all
    // four components gives callers a defined colour in either case.
    if (image == nullptr || !image->is_valid("c_img_base::is_valid")) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    image->get_color4r_from_uv_linear(out, u, v);
}

FLOAT32 distance2(FLOAT32 a, FLOAT32 b, FLOAT32 c)
{
    return a * a + b * b + c * c;
}

// Squared distance from p to the segment q1 q2 in the dimensions given
// (2: x and z; 3: x, y and z), each point as three floats.
FLOAT32 segment_distance2(const FLOAT32* p, const FLOAT32* q1, const FLOAT32* q2, bool with_y)
{
    // v is the segment's direction and w the vector from q1 to p; all the tests below are built
    // from these two.
    FLOAT32 v[3], w[3];
    for (INT32 k = 0; k < 3; ++k) {
        v[k] = q2[k] - q1[k];
        w[k] = p[k] - q1[k];
    }
    // Clearing y projects the test onto the x, z plane. That distance can't exceed the full one,
    // so render_segment can drop a whole line on it before measuring its points.
    if (!with_y)
        v[1] = w[1] = 0;
    // t is the projection of p on the segment, still multiplied by len2, so the end tests need no
    // division. For q1 (0,0,0), q2 (4,0,0) and p (1,0,3), t is 4 and len2 is 16; f becomes 0.25
    // and the squared distance is 9.
    const FLOAT32 t = v[0] * w[0] + v[1] * w[1] + v[2] * w[2];
    const FLOAT32 len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const FLOAT32* end = nullptr;
    // A segment of zero length has t and len2 both 0 and is caught here as q1, so the division
    // further down never sees a zero len2.
    if (t <= 0)
        end = q1;
    else if (t >= len2)
        end = q2;
    if (end != nullptr)
        return distance2(p[0] - end[0], with_y ? p[1] - end[1] : 0, p[2] - end[2]);
    const FLOAT32 f = t / len2;
    return distance2(w[0] - f * v[0], w[1] - f * v[1], w[2] - f * v[2]);
}

// The shell of the cylinder and sphere shapes: radius R, width, core width.
struct shell {
    // outer and inner are plain radii, while w2, z, x and y are squares of radii, so covers and
    // the core test need no square root. w2 and z bound the shell; x and y bound its core.
    FLOAT32 r = 0, w2 = 0, z = 0, x = 0, y = 0, outer = 0, inner = 0, inv_out = 0, inv_in = 0;
    shell(FLOAT32 diameter, FLOAT32 width, FLOAT32 core)
    {
        r = diameter / 2;
        outer = r + width / 2;
        w2 = outer * outer;
        inner = r - width / 2;
        // A radius below zero is stored as 0 before squaring; its square would otherwise turn it
        // into a positive bound and cut a hole in a shell thick enough to reach the centre.
        z = inner > 0 ? inner * inner : 0;
        const FLOAT32 xb = r + core / 2, yb = r - core / 2;
        x = xb > 0 ? xb * xb : 0;
        y = yb > 0 ? yb * yb : 0;
        // This factor is negative when the core is narrower than the width, which matches the
        // negative d - outer in weight. With diameter 10, width 4 and core 2, outer is 7 and the
        // factor is -1, so a point at distance 6.5 weighs 0.5.
        inv_out = inverse_of((core - width) / 2);
        inv_in = inverse_of((width - core) / 2);
    }
    bool covers(FLOAT32 d2) const { return z < d2 && d2 < w2; }
    FLOAT32 weight(FLOAT32 d2) const
    {
        // Full weight inside the core. When core and width are equal, each covered point lies in
        // the core, so the FLT_MAX factors are not reached.
        if (y <= d2 && d2 <= x)
            return 1;
        const FLOAT32 d = std::sqrt(d2);
        return d2 > x ? (d - outer) * inv_out : (d - inner) * inv_in;
    }
};

// The weight of the ball and segment shapes at squared distance d2.
FLOAT32 round_weight(FLOAT32 d2, FLOAT32 r, FLOAT32 hr)
{
    // Full weight up to the hard radius hr, then a linear fall to 0 at r. With r 4 and hr 2, a
    // distance of 3 weighs 0.5. At hardness 1, hr equals r, and the callers' own radius test means
    // this branch takes every point.
    if (d2 <= hr * hr)
        return 1;
    return (r - std::sqrt(d2)) * inverse_of(r - hr);
}

// Operation codes.
enum : INT32 {
    OP_IMAGE_COLOR_CLEAR = 0, OP_SET_TARGET = 1, OP_CLEAR = 2, OP_FILL = 3, OP_SCALE = 4, OP_COPY = 5,
    OP_ADD = 6, OP_ADD_OVER = 7, OP_SUB = 8, OP_MUL = 9, OP_MIN = 10, OP_MAX = 11, OP_MIX = 12,
    OP_INTERPOLATE = 13, OP_NOISE_2D = 14, OP_NOISE_3D = 15, OP_RGB_TO_HSV = 16, OP_HSV_TO_RGB = 17,
    OP_RENDER_TEXTURE = 18,
};

struct voxel_operation_row {
    C_PCHAR name;
    INT32 buffer_nb;  // the usual form
    INT32 code;
};

// Lookup order.
const voxel_operation_row voxel_operation_table[] = {
    {"set_target", 1, OP_SET_TARGET}, {"clear", 1, OP_CLEAR}, {"fill", 1, OP_FILL},
    {"scale", 1, OP_SCALE}, {"cpy", 2, OP_COPY}, {"copy", 2, OP_COPY},
    {"add", 2, OP_ADD}, {"add_over", 2, OP_ADD_OVER}, {"sub", 2, OP_SUB},
    {"mul", 2, OP_MUL}, {"mix", 2, OP_MIX}, {"interpolate", 2, OP_INTERPOLATE},
    {"min", 2, OP_MIN}, {"max", 2, OP_MAX}, {"image_color_clear", 0, OP_IMAGE_COLOR_CLEAR},
    {"noise_2d", 0, OP_NOISE_2D}, {"noise_3d", 0, OP_NOISE_3D}, {"rgb_to_hsv", 1, OP_RGB_TO_HSV},
    {"hsv_to_rgb", 1, OP_HSV_TO_RGB}, {"render_texture", 0, OP_RENDER_TEXTURE},
};
// Adding or removing a row means changing this count too. Aliases count as rows: cpy and copy
// share one code.
static_assert(std::size(voxel_operation_table) == 20, "twenty operations");

// Hue is in turns, from 0 up to 1, and alpha passes through. The three inputs are read into locals
// before d is written, so s and d may be the same buffer. For (0, 0.5, 1) the largest is blue,
// giving hue -0.5/6 + 2/3 = 0.583, saturation 1 and value 1.
void rgb_to_hsv(const FLOAT32* s, FLOAT32* d)
{
    const FLOAT32 r = s[0], g = s[1], b = s[2];
    const FLOAT32 mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
    FLOAT32 h = 0, sat = 0;
    // A grey has no spread, so hue and saturation stay 0 and the divisions by delta and mx are
    // skipped.
    if (delta != 0) {
        sat = delta / mx;
        const FLOAT32 k = (1.f / 6.f) / delta;
        if (mx == r) {
            h = (g - b) * k;
            // Red with more blue than green gives a negative hue, which is moved up one turn: (1,
            // 0, 0.5) goes from -0.083 to 0.917.
            if (h < 0)
                h += 1;
        } else if (mx == g) {
            h = (b - r) * k + 1.f / 3.f;
        } else {
            h = (r - g) * k + 2.f / 3.f;
        }
    }
    d[0] = h;
    d[1] = sat;
    d[2] = mx;
    d[3] = s[3];
}

// The reverse of rgb_to_hsv, also usable in place because all four inputs are held in locals
// before the first write.
void hsv_to_rgb(const FLOAT32* s, FLOAT32* d)
{
    FLOAT32 h = s[0];
    const FLOAT32 sat = s[1], v = s[2];
    const FLOAT32 alpha = s[3];
    if (sat == 0) {
        d[0] = d[1] = d[2] = v;
        d[3] = alpha;
        return;
    }
    // Brings any hue into one turn: 1.25 becomes 0.25, and -0.25 becomes 0.75 because trunc keeps
    // the sign. The second test also catches a tiny negative hue that rounds to exactly 1 after
    // the addition.
    if (!(h >= 0 && h < 1)) {
        h = h - std::trunc(h);
        if (h < 0)
            h += 1;
        if (!(h >= 0 && h < 1))
            h = 0;  // not a number
    }
    // The integer part of 6 * h picks one of six sectors and the fraction f moves inside it. For
    // hue 0.583, saturation 1 and value 1, x is 3.5, so row 3 (p, q, v) gives (0, 0.5, 1), the
    // colour used as the example in rgb_to_hsv.
    const FLOAT32 x = 6 * h;
    const INT32 i = static_cast<INT32>(x);
    const FLOAT32 f = x - static_cast<FLOAT32>(i);
    const FLOAT32 p = v * (1 - sat), q = v * (1 - sat * f), t = v * (1 - sat * (1 - f));
    const FLOAT32 rows[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const FLOAT32* c = rows[std::min(i, 5)];
    d[0] = c[0];
    d[1] = c[1];
    d[2] = c[2];
    d[3] = alpha;
}

}  // namespace

// ------------------------------------------------------------ colour and blend

void c_bdd_voxel::to_module(const FLOAT32* p, FLOAT32 out[3]) const
{
    // Only positions go through this scale and offset. The shapes use their diameters, sizes and
    // widths as given, so those are already in module units.
    for (INT32 k = 0; k < 3; ++k)
        out[k] = p[k] * scale[k] + offset[k];
}

// Turns a shape's weight into a colour. With a colour map, w moves along u while v stays at the
// map's offset. Otherwise it runs linearly from the first colour at 0 to the second at 1: 0.2 and
// 0.6 at w 0.25 give 0.3. w is not clamped here, so a weight outside 0 to 1 extrapolates.
void c_bdd_voxel::weight_color(FLOAT32 w, FLOAT32 out[4]) const
{
    if (color_map_on) {
        const c_color_map* m = color_maps_used[0];
        sample(m->image, m->u_offset + w * m->u_scale, m->v_offset, out);
        return;
    }
    const FLOAT32* c0 = colors_used[0];
    const FLOAT32* c1 = colors_used[1];
    for (INT32 k = 0; k < 4; ++k)
        out[k] = c0[k] + w * (c1[k] - c0[k]);
}

void c_bdd_voxel::paint(st_voxel_point& p, FLOAT32 w)
{
    FLOAT32 c[4];
    weight_color(w, c);
    paint_color(p, c);
}

void c_bdd_voxel::paint_color(st_voxel_point& p, const FLOAT32* colour)
{
    FLOAT32 src[4];
    // The render factor and offset act before blending, on alpha as well, so they also change how
    // strongly the colour covers what is there.
    for (INT32 k = 0; k < 4; ++k)
        src[k] = colour[k] * render_color_factor[k] + render_color_offset[k];
    // The clamp keeps the write inside the point's buffers whatever value buffer_target holds.
    FLOAT32* d = p.buffers[std::clamp(buffer_target, 0, BUFFER_NB - 1)];
    const FLOAT32 a = src[3];
    // Coverage of both layers together, taken from the old d[3] before anything is written: 0.5
    // over 0.5 gives 0.75.
    const FLOAT32 big_a = a + d[3] - a * d[3];
    switch (blend_mode) {
    // Plain replacement. It returns early because the source alpha has just been stored and must
    // not be overwritten by the combined one below.
    case 0:
        std::copy(src, src + 4, d);
        return;
    case 1: {
        const FLOAT32 k = big_a == 0 ? FLT_MAX : 1 / big_a;
        point_blend(d, (1 - a) * big_a * k, src, a * k);
        break;
    }
    case 2:
        point_blend(d, 1 - a, src, a);
        break;
    case 3:
        point_blend(d, 1, src, a);
        break;
    // Any other mode number keeps the larger of the two values per colour component, and still
    // combines the alphas.
    default:
        for (INT32 c = 0; c < 3; ++c)
            d[c] = std::max(d[c], src[c]);
        break;
    }
    d[3] = big_a;
}

// ------------------------------------------------------------ shapes

void c_bdd_voxel::begin_render()
{
    // The set_target operation changes buffer_target for all later painting, so each render has to
    // start from the first buffer again.
    buffer_target = 0;
    colors_swapped = false;
}

void c_bdd_voxel::render_boule(const FLOAT32* center, FLOAT32 diameter, FLOAT32 hardness)
{
    FLOAT32 c[3];
    to_module(center, c);
    const FLOAT32 r = diameter / 2, hr = clamp01(hardness) * r, r2 = r * r;
    for (INT32 l = 0; l < line_nb; ++l) {
        INT32 first = 0, count = 0;
        if (!line_range(l, &first, &count))
            continue;
        // The first point's x and z stand for the whole line here and in the other line scans.
        // Points of one line must therefore share x and z and differ only in y.
        const st_voxel_point& head = points[first];
        const FLOAT32 h2 = distance2(head.x - c[0], 0, head.z - c[2]);
        // Written as a negation so that a distance that is not a number also skips the line.
        if (!(h2 < r2))
            continue;
        // A line crosses the ball in one unbroken run, so the first miss after a hit ends the
        // scan. This needs the points of a line to be ordered by y.
        bool painted = false;
        for (INT32 i = first; i < first + count; ++i) {
            const FLOAT32 dy = points[i].y - c[1];
            const FLOAT32 d2 = h2 + dy * dy;
            if (d2 < r2) {
                paint(points[i], round_weight(d2, r, hr));
                painted = true;
            } else if (painted) {
                break;
            }
        }
    }
}

void c_bdd_voxel::render_cube(const FLOAT32* center, FLOAT32 size, FLOAT32 hardness)
{
    FLOAT32 c[3];
    to_module(center, c);
    const FLOAT32 big_h = size / 2, hh = clamp01(hardness) * big_h;
    const FLOAT32 inv = inverse_of(big_h - hh);
    for (INT32 l = 0; l < line_nb; ++l) {
        INT32 first = 0, count = 0;
        if (!line_range(l, &first, &count))
            continue;
        const st_voxel_point& head = points[first];
        const FLOAT32 mx = std::fabs(head.x - c[0]), mz = std::fabs(head.z - c[2]);
        if (!(mx < big_h) || !(mz < big_h))
            continue;
        bool painted = false;
        for (INT32 i = first; i < first + count; ++i) {
            // The largest of the three axis distances makes the levels of equal weight cubes. With
            // size 10 and hardness 0.6, big_h is 5 and hh is 3, so a point at 4 weighs (5 - 4) *
            // 0.5 = 0.5.
            const FLOAT32 m = std::max({mx, mz, std::fabs(points[i].y - c[1])});
            if (m < big_h) {
                paint(points[i], m <= hh ? 1 : (big_h - m) * inv);
                painted = true;
            } else if (painted) {
                break;
            }
        }
    }
}

void c_bdd_voxel::render_segment(const FLOAT32* p1, const FLOAT32* p2, FLOAT32 diameter, FLOAT32 hardness)
{
    FLOAT32 q1[3], q2[3];
    to_module(p1, q1);
    to_module(p2, q2);
    const FLOAT32 r = diameter / 2, hr = clamp01(hardness) * r, r2 = r * r;
    for (INT32 l = 0; l < line_nb; ++l) {
        INT32 first = 0, count = 0;
        if (!line_range(l, &first, &count))
            continue;
        // y is left at 0 because the horizontal test ignores it.
        const FLOAT32 head[3] = {points[first].x, 0, points[first].z};
        if (segment_distance2(head, q1, q2, false) > r2)
            continue;
        bool painted = false;
        for (INT32 i = first; i < first + count; ++i) {
            const FLOAT32 at[3] = {points[i].x, points[i].y, points[i].z};
            // The shape is a segment with round ends. It is convex, so a line enters and leaves it
            // once, and the early break below loses no points.
            const FLOAT32 d2 = segment_distance2(at, q1, q2, true);
            if (d2 <= r2) {
                paint(points[i], round_weight(d2, r, hr));
                painted = true;
            } else if (painted) {
                break;
            }
        }
    }
}

void c_bdd_voxel::render_cylinder_y(const FLOAT32* center, FLOAT32 diameter, FLOAT32 width, FLOAT32 core_width)
{
    FLOAT32 c[3];
    to_module(center, c);
    const shell s(diameter, width, core_width);
    for (INT32 l = 0; l < line_nb; ++l) {
        INT32 first = 0, count = 0;
        if (!line_range(l, &first, &count))
            continue;
        const FLOAT32 d2 = distance2(points[first].x - c[0], 0, points[first].z - c[2]);
        if (!s.covers(d2))
            continue;
        // The distance depends only on x and z, so one weight serves the whole line. There is no
        // limit in y: the cylinder runs the full height of the module.
        const FLOAT32 w = s.weight(d2);
        for (INT32 i = first; i < first + count; ++i)
            paint(points[i], w);
    }
}

void c_bdd_voxel::render_sphere(const FLOAT32* center, FLOAT32 diameter, FLOAT32 width, FLOAT32 core_width)
{
    FLOAT32 c[3];
    to_module(center, c);
    const shell s(diameter, width, core_width);
    for (INT32 l = 0; l < line_nb; ++l) {
        INT32 first = 0, count = 0;
        if (!line_range(l, &first, &count))
            continue;
        const FLOAT32 h2 = distance2(points[first].x - c[0], 0, points[first].z - c[2]);
        // Only the outer radius may reject a line. One that passes through the hollow middle can
        // still cross the shell above and below it.
        if (!(h2 < s.w2))
            continue;
        bool painted = false;
        for (INT32 i = first; i < first + count; ++i) {
            const FLOAT32 dy = points[i].y - c[1];
            const FLOAT32 d2 = h2 + dy * dy;
            if (s.covers(d2)) {
                paint(points[i], s.weight(d2));
                painted = true;
            } else if (painted && !(d2 < s.w2)) {
                break;
            }
        }
    }
}

void c_bdd_voxel::render_plane_axe(INT32 axis, FLOAT32 a, FLOAT32 b)
{
    if (axis < 0 || axis > 2) {
        print_error("render_plane_axe() axis %d is not 0, 1 or 2, nothing painted", axis);
        return;
    }
    FLOAT32 lo = a * scale[axis] + offset[axis], hi = b * scale[axis] + offset[axis];
    // The pointers are members used by weight_color, so the swap below has to be undone before
    // returning. Any new exit from the loop must still reach the restore at the end.
    FLOAT32* saved[2] = {colors_used[0], colors_used[1]};
    // Bounds can arrive reversed, from a above b or from a negative scale. Swapping the colours
    // along with them keeps the first colour on a's side: for a 3 and b 1, unscaled, the value 3
    // gets weight 1, which now means the first colour.
    if (lo > hi) {
        std::swap(lo, hi);
        std::swap(colors_used[0], colors_used[1]);
        colors_swapped = true;
    }
    // When both bounds coincide, only points exactly on the plane pass the test, and 0 times
    // FLT_MAX gives them weight 0.
    const FLOAT32 inv = inverse_of(hi - lo);
    for (INT32 l = 0; l < line_nb; ++l) {
        INT32 first = 0, count = 0;
        if (!line_range(l, &first, &count))
            continue;
        // x and z are constant along a line, so a single test and weight decide it. The y axis has
        // to be tested point by point further down.
        if (axis != 1) {
            const FLOAT32 v = axis == 0 ? points[first].x : points[first].z;
            if (!(lo <= v && v <= hi))
                continue;
            const FLOAT32 w = (v - lo) * inv;
            for (INT32 i = first; i < first + count; ++i)
                paint(points[i], w);
            continue;
        }
        for (INT32 i = first; i < first + count; ++i) {
            const FLOAT32 v = points[i].y;
            if (lo <= v && v <= hi)
                paint(points[i], (v - lo) * inv);
        }
    }
    colors_used[0] = saved[0];
    colors_used[1] = saved[1];
    colors_swapped = false;
}

// ------------------------------------------------------------ noise and texture

void c_bdd_voxel::noise_3d(const FLOAT32* o, const FLOAT32* s)
{
    noise_init();
    for (INT32 i = 0; i < point_nb; ++i) {
        st_voxel_point& p = points[i];
        // Each coordinate is scaled first and then shifted, so the offset is in noise space and
        // not in module units.
        const FLOAT32 n = noise_classic(p.x * s[0] + o[0], p.y * s[1] + o[1], p.z * s[2] + o[2]);
        // Remaps the transferred noise so that 0.5 becomes weight 0 and 1 stays 1; a value below
        // 0.5 gives a negative weight.
        paint(p, 2 * noise_transfer(n) - 1);
    }
}

void c_bdd_voxel::noise_2d(const FLOAT32* o, const FLOAT32* s, FLOAT32 base, FLOAT32 amplitude,
                           FLOAT32 thickness, bool band)
{
    noise_init();
    const FLOAT32 inv = inverse_of(thickness);
    for (INT32 l = 0; l < line_nb; ++l) {
        INT32 first = 0, count = 0;
        if (!line_range(l, &first, &count))
            continue;
        const st_voxel_point& head = points[first];
        // The noise is read once per line, with o[1] alone as its middle coordinate, so it
        // describes a surface height over x and z. Changing o[1] moves through the noise; s[1] is
        // not read.
        const FLOAT32 n = noise_classic(head.x * s[0] + o[0], o[1], head.z * s[2] + o[2]);
        // The surface height of this line. Base 2, amplitude 3 and a transferred noise of 0.75
        // give 2 + 3 * 0.5 = 3.5.
        const FLOAT32 hs = base + amplitude * (2 * noise_transfer(n) - 1);
        for (INT32 i = first; i < first + count; ++i) {
            const FLOAT32 y = points[i].y;
            const FLOAT32 r = (y - hs) * inv;
            // Band mode paints only points within one thickness on either side of the surface,
            // with weight 0 on it and 1 at the edges, and leaves the rest untouched.
            if (band) {
                if (std::fabs(r) <= 1)
                    paint(points[i], std::fabs(r));
                continue;
            }
            // Without the band, each point is painted: 0 up to the surface, 1 from one thickness
            // above it, and a ramp between. With height 3.5 and thickness 2, y 4.5 weighs 0.5. A
            // zero thickness becomes a hard step, since the two comparisons then cover both sides.
            paint(points[i], y <= hs ? 0 : (y >= hs + thickness ? 1 : r));
        }
    }
}

void c_bdd_voxel::render_texture(INT32 map_number, FLOAT32 cv, FLOAT32 dt, FLOAT32 th, FLOAT32 e)
{
    // Map numbers start at 1, and one outside the range falls back to the nearest existing map.
    const c_color_map* map = color_maps_used[std::clamp(map_number, 1, COLOR_NB) - 1];
    const FLOAT32 radius = cv == 0 ? dt : cv + dt;
    const FLOAT32 half = th / 2;
    const FLOAT32 inv_half = inverse_of(half);
    const FLOAT32 inv_soft = inverse_of(1 - e);
    constexpr FLOAT32 PI = 3.14159265f;
    for (INT32 l = 0; l < line_nb; ++l) {
        INT32 first = 0, count = 0;
        if (!line_range(l, &first, &count))
            continue;
        const FLOAT32 x = points[first].x, z = points[first].z;
        FLOAT32 u = x, rho = z;
        // With cv at 0 the sheet is the flat plane z = dt. Otherwise it is an arc around the
        // vertical axis at x 0, z -cv: rho is the distance from that axis, and u follows the angle
        // around it.
        if (cv != 0) {
            const FLOAT32 angle = std::atan2(x, z + cv);
            u = angle / (2 * PI) * PI * radius;
            rho = std::sqrt(x * x + (z + cv) * (z + cv));
        }
        const FLOAT32 delta = std::fabs(rho - radius);
        if (!(delta < half))
            continue;
        // f runs from 0 on the sheet to 1 at half the thickness, and e is the share of that kept
        // at full weight. With th 4, e 0.5 and a distance of 1.5, f is 0.75 and the weight is 0.25
        // * 2 = 0.5.
        const FLOAT32 f = delta * inv_half;
        const FLOAT32 w = f <= e ? 1 : (1 - f) * inv_soft;
        FLOAT32 wc[4];
        // The weight colour is the same along a line, so it is fetched once; only the texture
        // sample changes with y. Their product goes to paint_color directly, because paint would
        // derive its colour from a weight again.
        weight_color(w, wc);
        for (INT32 i = first; i < first + count; ++i) {
            FLOAT32 tc[4];
            sample(map->image, u * map->u_scale + map->u_offset, points[i].y * map->v_scale + map->v_offset, tc);
            const FLOAT32 c[4] = {wc[0] * tc[0], wc[1] * tc[1], wc[2] * tc[2], wc[3] * tc[3]};
            paint_color(points[i], c);
        }
    }
}

// ------------------------------------------------------------ buffer operations

void c_bdd_voxel::clamp_buffer_index(INT32* a, INT32* b, INT32* c)
{
    // Null pointers are skipped, so a caller with fewer than three indices can pass null for the
    // others.
    for (INT32* p : {a, b, c})
        if (p != nullptr)
            *p = std::clamp(*p, 0, BUFFER_NB - 1);
}

namespace {

// Buffer arithmetic over every point: d from sources a and b.
template <class F>
void each_point(st_voxel_point* points, INT32 n, INT32 d, INT32 a, INT32 b, F fn)
{
    // The pointers can refer to the same buffer, as the two-buffer operations pass d as a source
    // too. fn must read what it needs from a component before overwriting it.
    for (INT32 i = 0; i < n; ++i)
        fn(points[i].buffers[d], points[i].buffers[a], points[i].buffers[b]);
}

// d = x * s on the four components: a copy for 1 (nothing on itself), a
// clear for 0.
void op_scale_to(st_voxel_point* points, INT32 n, INT32 d, INT32 s, FLOAT32 x)
{
    if (x == 1 && d == s)
        return;
    for (INT32 i = 0; i < n; ++i) {
        FLOAT32* dst = points[i].buffers[d];
        const FLOAT32* src = points[i].buffers[s];
        // The factors 1 and 0 are handled without multiplying, so a factor of 0 clears even
        // components that are infinite or not a number.
        for (INT32 k = 0; k < 4; ++k)
            dst[k] = x == 1 ? src[k] : (x == 0 ? 0 : src[k] * x);
    }
}

void op_mix(st_voxel_point* points, INT32 n, INT32 d, INT32 a, INT32 b, FLOAT32 w0, FLOAT32 w1)
{
    // A zero weight drops its source, leaving a plain scale of the other one. An interpolation of
    // 0 whose first source is also the destination thus ends in op_scale_to without touching a
    // point.
    if (w0 == 0) {
        op_scale_to(points, n, d, b, w1);
        return;
    }
    if (w1 == 0) {
        op_scale_to(points, n, d, a, w0);
        return;
    }
    each_point(points, n, d, a, b, [&](FLOAT32* dd, const FLOAT32* x, const FLOAT32* y) {
        // Weighted sum of the colour. Interpolate passes 1 - x and x, so x 0.25 between 2 and 6
        // gives 0.75 * 2 + 0.25 * 6 = 3.
        for (INT32 k = 0; k < 3; ++k)
            dd[k] = w0 * x[k] + w1 * y[k];
    });
}

// add, sub, mul, min, max with destination d and sources a and b.
void op_arith(st_voxel_point* points, INT32 n, INT32 code, INT32 d, INT32 a, INT32 b)
{
    each_point(points, n, d, a, b, [code](FLOAT32* dd, const FLOAT32* x, const FLOAT32* y) {
        FLOAT32 r[3];
        for (INT32 k = 0; k < 3; ++k)
            switch (code) {
            case OP_ADD: r[k] = x[k] + y[k]; break;
            case OP_SUB: r[k] = x[k] - y[k]; break;
            case OP_MUL: r[k] = x[k] * y[k]; break;
            case OP_MIN: r[k] = std::min(x[k], y[k]); break;
            default: r[k] = std::max(x[k], y[k]); break;
            }
        // Only add combines the alphas, in the same way as paint_color. The other operations leave
        // the destination's alpha as it was.
        if (code == OP_ADD)
            dd[3] = x[3] + y[3] - x[3] * y[3];
        std::copy(r, r + 3, dd);
    });
}

}  // namespace

// Finds the operation by name, then chooses its form by the number of buffers in the request, not
// by the table's usual count; scale, for instance, works with one or two. A name or form that
// doesn't fit sets op.message and returns false.
bool c_bdd_voxel::do_operation(st_voxel_operation& op)
{
    const std::string_view name(op.name.c_str() ? op.name.c_str() : "");
    const voxel_operation_row* row = nullptr;
    for (const voxel_operation_row& r : voxel_operation_table)
        if (name == r.name) {
            row = &r;
            break;
        }
    if (row == nullptr) {
        print_error("don't know this operation %s", op.name.c_str() ? op.name.c_str() : "");
        op.message = "don't know this operation";
        return false;
    }
    // Numbers from 1 to indices, kept inside the six buffers.
    INT32 b[3];
    // The subtraction is done in 64 bits so that the lowest 32-bit number can't overflow.
    // Out-of-range numbers go to the nearest buffer: 0 becomes index 0 and 9 becomes index 5.
    for (INT32 k = 0; k < 3; ++k)
        b[k] = static_cast<INT32>(std::clamp<INT64>(static_cast<INT64>(op.buffers[k]) - 1, 0, BUFFER_NB - 1));
    const FLOAT32* x = op.numbers;
    const INT32 code = row->code;
    // Without a point array the count is 0, so the buffer loops below do nothing and still report
    // success.
    const INT32 n = points != nullptr ? point_nb : 0;
    switch (op.buffer_nb) {
    case 0:
        switch (code) {
        case OP_IMAGE_COLOR_CLEAR: std::copy(x, x + 4, image_color_clear); return true;
        // The numbers are laid out as three offsets, three scales, base, amplitude, thickness and
        // the band switch, which is on from 0.5.
        case OP_NOISE_2D: noise_2d(x, x + 3, x[6], x[7], x[8], x[9] >= 0.5f); return true;
        case OP_NOISE_3D: noise_3d(x, x + 3); return true;
        case OP_RENDER_TEXTURE:
            // Converting a float beyond the integer range is undefined in C++, so it is limited
            // first; render_texture then narrows it to an existing map.
            render_texture(static_cast<INT32>(std::clamp(x[0], -1e9f, 1e9f)), x[1], x[2], x[3], x[4]);
            return true;
        default: op.message = "this operation need buffers"; return false;
        }
    case 1:
        switch (code) {
        // This only selects where later painting goes and touches no point. It holds until the
        // next set_target or begin_render.
        case OP_SET_TARGET: buffer_target = b[0]; return true;
        case OP_CLEAR:
        case OP_FILL:
            for (INT32 i = 0; i < n; ++i)
                for (INT32 k = 0; k < 4; ++k)
                    points[i].buffers[b[0]][k] = code == OP_CLEAR ? 0 : x[k];
            return true;
        case OP_SCALE:
            for (INT32 i = 0; i < n; ++i)
                for (INT32 k = 0; k < 4; ++k)
                    points[i].buffers[b[0]][k] *= x[k];
            return true;
        case OP_RGB_TO_HSV:
        case OP_HSV_TO_RGB:
            // Source and destination are the same buffer here, which works because both converters
            // read their inputs before writing.
            for (INT32 i = 0; i < n; ++i)
                (code == OP_RGB_TO_HSV ? rgb_to_hsv : hsv_to_rgb)(points[i].buffers[b[0]], points[i].buffers[b[0]]);
            return true;
        default: op.message = "this operation don't need just one buffer"; return false;
        }
    case 2: {
        // The first buffer is the destination and, for the arithmetic, also the left operand, so
        // sub gives first minus second.
        const INT32 d = b[0], s = b[1];
        switch (code) {
        case OP_SCALE:
            for (INT32 i = 0; i < n; ++i)
                for (INT32 k = 0; k < 4; ++k)
                    points[i].buffers[d][k] = points[i].buffers[s][k] * x[k];
            return true;
        case OP_COPY: op_scale_to(points, n, d, s, 1); return true;
        case OP_ADD:
        case OP_SUB:
        case OP_MUL:
        case OP_MIN:
        case OP_MAX: op_arith(points, n, code, d, d, s); return true;
        case OP_ADD_OVER:
            // Lays the second buffer over the first, weighting each colour by its own alpha. A
            // value of 1 with alpha 0.5 over 0 with alpha 1 gives 0.5 and alpha 1. The stored
            // colour is already multiplied by coverage and is not divided by the new alpha.
            each_point(points, n, d, d, s, [](FLOAT32* dd, const FLOAT32*, const FLOAT32* y) {
                const FLOAT32 da = dd[3], ba = y[3];
                for (INT32 k = 0; k < 3; ++k)
                    dd[k] = ba * y[k] + da * (1 - ba) * dd[k];
                dd[3] = ba + da - ba * da;
            });
            return true;
        case OP_MIX: op_mix(points, n, d, d, s, x[0], x[1]); return true;
        case OP_INTERPOLATE: op_mix(points, n, d, d, s, 1 - x[0], x[0]); return true;
        case OP_RGB_TO_HSV:
        case OP_HSV_TO_RGB:
            // In this form the second buffer is converted into the first, and the second stays
            // unchanged.
            for (INT32 i = 0; i < n; ++i)
                (code == OP_RGB_TO_HSV ? rgb_to_hsv : hsv_to_rgb)(points[i].buffers[s], points[i].buffers[d]);
            return true;
        default: op.message = "this operation don't need two buffers"; return false;
        }
    }
    case 3:
        // With three buffers the first only receives the result, and the operands are the second
        // and third, in that order.
        switch (code) {
        case OP_ADD:
        case OP_SUB:
        case OP_MUL:
        case OP_MIN:
        case OP_MAX: op_arith(points, n, code, b[0], b[1], b[2]); return true;
        case OP_MIX: op_mix(points, n, b[0], b[1], b[2], x[0], x[1]); return true;
        case OP_INTERPOLATE: op_mix(points, n, b[0], b[1], b[2], 1 - x[0], x[0]); return true;
        default: return true;
        }
    default: op.message = "no more than three buffers"; return false;
    }
}
