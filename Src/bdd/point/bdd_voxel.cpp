// The voxel module (bdd_voxel.h): its factory, the painting of shapes into
// the current buffer, the named buffer operations, the vertical lines of
// points, the colour and colour-map slots, and its drawing. View thread only.
#include "bdd/point/bdd_voxel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "bdd/bdd_catalogue.h"
#include "bdd/img_bank.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "image/bind_img.h"

using bdd_catalogue::name_rows;
using bdd_catalogue::NAME_ROW_NB;

namespace {

constexpr INT32 G = c_bdd_voxel::GRID_SIZE;
constexpr size_t CELL_NB = (size_t)G * G * G;

FLOAT32 clamp01(FLOAT32 v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// Bits of the operand counts an operation runs with.
constexpr UINT32 N0 = 1, N1 = 2, N2 = 4, N3 = 8;

struct operation_row {
    C_PCHAR name;
    UINT32 counts;
};
constexpr operation_row operation_rows[] = {
    {"set_target", N1 | N2 | N3}, {"clear", N1}, {"fill", N1}, {"scale", N1 | N2}, {"cpy", N2}, {"copy", N2},
    {"add", N2 | N3}, {"add_over", N2}, {"sub", N2 | N3}, {"mul", N2 | N3}, {"mix", N2 | N3},
    {"interpolate", N2 | N3}, {"min", 0}, {"max", 0}, {"image_color_clear", N0}, {"noise_2d", N0},
    {"noise_3d", N0}, {"rgb_to_hsv", N1 | N2}, {"hsv_to_rgb", N1 | N2}, {"render_texture", N0},
};

void rgb_to_hsv(const FLOAT32* in, FLOAT32* out)
{
    const FLOAT32 r = in[0], g = in[1], b = in[2];
    const FLOAT32 mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    FLOAT32 h = 0;
    if (d > 0) {
        if (mx == r)
            h = std::fmod((g - b) / d, 6.f);
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
        if (h < 0)
            h += 1;
    }
    out[0] = h;
    out[1] = mx > 0 ? d / mx : 0;
    out[2] = mx;
    out[3] = in[3];
}

void hsv_to_rgb(const FLOAT32* in, FLOAT32* out)
{
    const FLOAT32 h = (in[0] - std::floor(in[0])) * 6, s = in[1], v = in[2];
    const INT32 sector = (INT32)h % 6;
    const FLOAT32 f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const FLOAT32 rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    out[0] = rgb[sector][0];
    out[1] = rgb[sector][1];
    out[2] = rgb[sector][2];
    out[3] = in[3];
}

// A value in 0..1 from cell coordinates (a fixed integer hash).
FLOAT32 cell_noise(UINT32 i, UINT32 j, UINT32 k)
{
    UINT32 h = i * 73856093u ^ j * 19349663u ^ k * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (FLOAT32)(h & 0xFFFF) / 65535.f;
}

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_voxel, c_bdd_multiple, "bdd_voxel", "Voxel", "voxel", "sub_menu=\"Point\";")

c_bdd_voxel::c_bdd_voxel(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
}

c_bdd_voxel::~c_bdd_voxel() = default;

void c_bdd_voxel::param_bind()
{
    attach_name_param();
}

bool c_bdd_voxel::grid_ready()
{
    if (buffers[0].size() == CELL_NB * 4)
        return true;
    for (std::vector<FLOAT32>& b : buffers)
        b.assign(CELL_NB * 4, 0.f);
    return true;
}

FLOAT32* c_bdd_voxel::cell(INT32 buffer, INT32 i, INT32 j, INT32 k)
{
    if (buffer < 0 || buffer >= BUFFER_NB || i < 0 || j < 0 || k < 0 || i >= G || j >= G || k >= G ||
        buffers[buffer].size() != CELL_NB * 4)
        return nullptr;
    return &buffers[buffer][(((size_t)k * G + j) * G + i) * 4];
}

void c_bdd_voxel::to_grid(const FLOAT32* p, FLOAT32 out[3]) const
{
    for (INT32 a = 0; a < 3; ++a)
        out[a] = (p[a] - offset[a]) * scale[a];
}

void c_bdd_voxel::paint(INT32 i, INT32 j, INT32 k, FLOAT32 t, FLOAT32 hardness)
{
    if (!(t <= 1))
        return;
    FLOAT32* c = cell(buffer_cur, i, j, k);
    if (c == nullptr)
        return;
    hardness = clamp01(hardness);
    const FLOAT32 f = t <= hardness || hardness >= 1 ? 0 : (t - hardness) / (1 - hardness);
    const FLOAT32* inner = colours[colour_swap ? 1 : 0];
    const FLOAT32* outer = colours[colour_swap ? 0 : 1];
    for (INT32 n = 0; n < 4; ++n)
        c[n] = inner[n] * (1 - f) + outer[n] * f;
}

namespace {

// Calls fn(i, j, k, p) for every cell whose centre p (module coordinates)
// lies in the module box [lo, hi].
template <class F>
void for_cells(const c_bdd_voxel& v, const FLOAT32* lo, const FLOAT32* hi, F fn)
{
    INT32 a[3], b[3];
    for (INT32 n = 0; n < 3; ++n) {
        const FLOAT32 g0 = (lo[n] - v.offset[n]) * v.scale[n], g1 = (hi[n] - v.offset[n]) * v.scale[n];
        a[n] = std::max(0, (INT32)std::floor(std::min(g0, g1)));
        b[n] = std::min(G - 1, (INT32)std::ceil(std::max(g0, g1)));
    }
    for (INT32 k = a[2]; k <= b[2]; ++k)
        for (INT32 j = a[1]; j <= b[1]; ++j)
            for (INT32 i = a[0]; i <= b[0]; ++i) {
                const FLOAT32 p[3] = {(i + 0.5f) / v.scale[0] + v.offset[0], (j + 0.5f) / v.scale[1] + v.offset[1],
                                      (k + 0.5f) / v.scale[2] + v.offset[2]};
                fn(i, j, k, p);
            }
}

}  // namespace

void c_bdd_voxel::render_segment(const FLOAT32* p1, const FLOAT32* p2, FLOAT32 diameter, FLOAT32 hardness)
{
    const FLOAT32 r = diameter / 2;
    if (!(r > 0) || !grid_ready())
        return;
    FLOAT32 lo[3], hi[3], d[3];
    FLOAT32 len2 = 0;
    for (INT32 n = 0; n < 3; ++n) {
        lo[n] = std::min(p1[n], p2[n]) - r;
        hi[n] = std::max(p1[n], p2[n]) + r;
        d[n] = p2[n] - p1[n];
        len2 += d[n] * d[n];
    }
    for_cells(*this, lo, hi, [&](INT32 i, INT32 j, INT32 k, const FLOAT32* p) {
        FLOAT32 s = 0;
        if (len2 > 0)
            s = clamp01(((p[0] - p1[0]) * d[0] + (p[1] - p1[1]) * d[1] + (p[2] - p1[2]) * d[2]) / len2);
        FLOAT32 dist2 = 0;
        for (INT32 n = 0; n < 3; ++n) {
            const FLOAT32 e = p[n] - (p1[n] + s * d[n]);
            dist2 += e * e;
        }
        paint(i, j, k, std::sqrt(dist2) / r, hardness);
    });
}

void c_bdd_voxel::render_cube(const FLOAT32* center, FLOAT32 size, FLOAT32 hardness)
{
    const FLOAT32 h = size / 2;
    if (!(h > 0) || !grid_ready())
        return;
    const FLOAT32 lo[3] = {center[0] - h, center[1] - h, center[2] - h};
    const FLOAT32 hi[3] = {center[0] + h, center[1] + h, center[2] + h};
    for_cells(*this, lo, hi, [&](INT32 i, INT32 j, INT32 k, const FLOAT32* p) {
        const FLOAT32 t = std::max({std::fabs(p[0] - center[0]), std::fabs(p[1] - center[1]),
                                    std::fabs(p[2] - center[2])}) / h;
        paint(i, j, k, t, hardness);
    });
}

void c_bdd_voxel::render_boule(const FLOAT32* center, FLOAT32 diameter, FLOAT32 hardness)
{
    const FLOAT32 r = diameter / 2;
    if (!(r > 0) || !grid_ready())
        return;
    const FLOAT32 lo[3] = {center[0] - r, center[1] - r, center[2] - r};
    const FLOAT32 hi[3] = {center[0] + r, center[1] + r, center[2] + r};
    for_cells(*this, lo, hi, [&](INT32 i, INT32 j, INT32 k, const FLOAT32* p) {
        paint(i, j, k, std::hypot(p[0] - center[0], p[1] - center[1], p[2] - center[2]) / r, hardness);
    });
}

void c_bdd_voxel::render_cylinder_y(const FLOAT32* center, FLOAT32 diameter, FLOAT32 width, FLOAT32 solid_width)
{
    const FLOAT32 r = diameter / 2, w = std::max(width, solid_width) / 2;
    if (!(w > 0) || !grid_ready())
        return;
    // The whole grid height: the centre's y is not used.
    const FLOAT32 lo[3] = {center[0] - r - w, offset[1], center[2] - r - w};
    const FLOAT32 hi[3] = {center[0] + r + w, offset[1] + G / scale[1], center[2] + r + w};
    const FLOAT32 hardness = solid_width / (2 * w);
    for_cells(*this, lo, hi, [&](INT32 i, INT32 j, INT32 k, const FLOAT32* p) {
        paint(i, j, k, std::fabs(std::hypot(p[0] - center[0], p[2] - center[2]) - r) / w, hardness);
    });
}

void c_bdd_voxel::render_sphere(const FLOAT32* center, FLOAT32 diameter, FLOAT32 width, FLOAT32 solid_width)
{
    const FLOAT32 r = diameter / 2, w = std::max(width, solid_width) / 2;
    if (!(w > 0) || !grid_ready())
        return;
    const FLOAT32 lo[3] = {center[0] - r - w, center[1] - r - w, center[2] - r - w};
    const FLOAT32 hi[3] = {center[0] + r + w, center[1] + r + w, center[2] + r + w};
    const FLOAT32 hardness = solid_width / (2 * w);
    for_cells(*this, lo, hi, [&](INT32 i, INT32 j, INT32 k, const FLOAT32* p) {
        const FLOAT32 d = std::hypot(p[0] - center[0], p[1] - center[1], p[2] - center[2]);
        paint(i, j, k, std::fabs(d - r) / w, hardness);
    });
}

void c_bdd_voxel::render_plane_axe(INT32 axis, FLOAT32 a, FLOAT32 b)
{
    if (axis < 0 || axis > 2 || !grid_ready())
        return;
    // Graded from one colour to the other, exchanged when a maps above b.
    const bool swapped = (a - offset[axis]) * scale[axis] > (b - offset[axis]) * scale[axis];
    const FLOAT32 lo_v = std::min(a, b), hi_v = std::max(a, b);
    FLOAT32 lo[3], hi[3];
    for (INT32 n = 0; n < 3; ++n) {
        lo[n] = offset[n];
        hi[n] = offset[n] + G / scale[n];
    }
    lo[axis] = lo_v;
    hi[axis] = hi_v;
    colour_swap = swapped;
    for_cells(*this, lo, hi, [&](INT32 i, INT32 j, INT32 k, const FLOAT32* p) {
        if (p[axis] < lo_v || p[axis] > hi_v)
            return;
        paint(i, j, k, hi_v > lo_v ? (p[axis] - lo_v) / (hi_v - lo_v) : 0, 0);
    });
    colour_swap = false;
}

bool c_bdd_voxel::do_operation(voxel_operation& op)
{
    C_PCHAR name = (op.name == nullptr || op.name[0] == 0) ? "image_color_clear" : op.name;
    const operation_row* row = nullptr;
    for (const operation_row& r : operation_rows)
        if (std::strcmp(r.name, name) == 0)
            row = &r;
    if (row == nullptr) {
        op.error = "don't know this operation";
        print_error("don't know this operation %s", name);
        return false;
    }
    const INT32 n = op.buffer_nb;
    if (n < 0 || n > 3)
        return false;
    if ((row->counts & (1u << n)) == 0) {
        static const C_PCHAR refusals[3] = {"this operation need buffers", "this operation don't need just one buffer",
                                            "this operation don't need two buffers"};
        if (n == 3)
            return true;  // accepted, nothing to do
        op.error = refusals[n];
        return false;
    }
    grid_ready();
    // Buffers numbered from 1, kept inside the six.
    INT32 b[3];
    for (INT32 k = 0; k < 3; ++k)
        b[k] = std::clamp(op.buffers[k], 1, BUFFER_NB) - 1;
    const auto num = [&](INT32 k, FLOAT32 fallback) { return k < op.number_nb ? op.numbers[k] : fallback; };
    const std::string_view w(name);
    std::vector<FLOAT32>* cur = &buffers[buffer_cur];
    // Cell-wise operations of two sources into a destination.
    const auto each = [&](std::vector<FLOAT32>& dst, const std::vector<FLOAT32>& s1, const std::vector<FLOAT32>& s2,
                          auto fn) {
        for (size_t c = 0; c < CELL_NB * 4; c += 4)
            fn(&dst[c], &s1[c], &s2[c]);
    };
    if (w == "set_target") {
        buffer_cur = b[0];
    } else if (w == "clear") {
        std::fill(buffers[b[0]].begin(), buffers[b[0]].end(), 0.f);
    } else if (w == "fill") {
        const FLOAT32 rgba[4] = {num(0, 0), num(1, 0), num(2, 0), num(3, 1)};
        for (size_t c = 0; c < CELL_NB * 4; ++c)
            buffers[b[0]][c] = rgba[c & 3];
    } else if (w == "scale") {
        const FLOAT32 f = num(0, 1);
        std::vector<FLOAT32>& dst = buffers[n == 1 ? b[0] : b[1]];
        const std::vector<FLOAT32>& src = buffers[b[0]];
        for (size_t c = 0; c < CELL_NB * 4; ++c)
            dst[c] = src[c] * f;
    } else if (w == "cpy" || w == "copy") {
        buffers[b[1]] = buffers[b[0]];
    } else if (w == "add" || w == "sub" || w == "mul" || w == "mix" || w == "interpolate") {
        std::vector<FLOAT32>& dst = buffers[n == 2 ? b[1] : b[2]];
        const std::vector<FLOAT32> s1 = buffers[b[0]], s2 = buffers[b[1]];
        const FLOAT32 f = num(0, 0.5f);
        each(dst, s1, s2, [&](FLOAT32* d, const FLOAT32* x, const FLOAT32* y) {
            for (INT32 k = 0; k < 4; ++k)
                d[k] = w == "add" ? y[k] + x[k] : w == "sub" ? y[k] - x[k] : w == "mul" ? y[k] * x[k]
                                                                             : y[k] + (x[k] - y[k]) * f;
        });
    } else if (w == "add_over") {
        const std::vector<FLOAT32> s1 = buffers[b[0]];
        each(buffers[b[1]], s1, s1, [](FLOAT32* d, const FLOAT32* x, const FLOAT32*) {
            for (INT32 k = 0; k < 3; ++k)
                d[k] = x[k] * x[3] + d[k] * (1 - x[3]);
            d[3] = x[3] + d[3] * (1 - x[3]);
        });
    } else if (w == "image_color_clear") {
        std::fill(cur->begin(), cur->end(), 0.f);
    } else if (w == "noise_2d" || w == "noise_3d") {
        const bool flat = w == "noise_2d";
        for (INT32 k = 0; k < G; ++k)
            for (INT32 j = 0; j < G; ++j)
                for (INT32 i = 0; i < G; ++i) {
                    FLOAT32* c = cell(buffer_cur, i, j, k);
                    const FLOAT32 v = cell_noise((UINT32)i, (UINT32)j, flat ? 0u : (UINT32)k);
                    c[0] = c[1] = c[2] = v;
                    c[3] = 1;
                }
    } else if (w == "rgb_to_hsv" || w == "hsv_to_rgb") {
        const bool to_hsv = w == "rgb_to_hsv";
        const std::vector<FLOAT32> src = buffers[b[0]];
        std::vector<FLOAT32>& dst = buffers[n == 1 ? b[0] : b[1]];
        for (size_t c = 0; c < CELL_NB * 4; c += 4)
            (to_hsv ? rgb_to_hsv : hsv_to_rgb)(&src[c], &dst[c]);
    }
    // "render_texture": the grid is drawn from the buffers themselves.
    return true;
}

// ------------------------------------------------------------ lines and colours

void c_bdd_voxel::add_point_line_y(const FLOAT32* start, FLOAT32 dy, INT32 n, INT32 value)
{
    if (n <= 0)
        return;
    const size_t need = points.size() + (size_t)n;
    if (need > points.capacity())
        points.reserve(std::max<size_t>(2 * need, 256));
    if (lines.size() + 1 > lines.capacity())
        lines.reserve(std::max<size_t>(2 * (lines.size() + 1), 256));
    lines.push_back((INT32)points.size());
    for (INT32 k = 0; k < n; ++k) {
        voxel_point p;
        p.line_count = k == 0 ? n : 0;
        p.x = start[0];
        p.y = start[1] + (FLOAT32)k * dy;
        p.z = start[2];
        p.value = value;
        p.above = n - 1 - k;
        p.buffer_colour = 1;
        p.module_colour = 0;
        const FLOAT32 xyz[3] = {p.x, p.y, p.z};
        for (INT32 a = 0; a < 3; ++a) {
            if (points.empty() || xyz[a] < box_min[a])
                box_min[a] = xyz[a];
            if (points.empty() || xyz[a] > box_max[a])
                box_max[a] = xyz[a];
        }
        points.push_back(p);
    }
}

void c_bdd_voxel::set_line_y(INT32 index, bool buffer_colour, bool module_colour)
{
    if (index < 0 || index >= (INT32)lines.size()) {
        print_error("no line y with index %d.", index);
        return;
    }
    const INT32 first = lines[(size_t)index];
    const INT32 count = points[(size_t)first].line_count;
    for (INT32 k = first; k < first + count && k < (INT32)points.size(); ++k) {
        points[(size_t)k].buffer_colour = buffer_colour ? 1 : 0;
        points[(size_t)k].module_colour = module_colour ? 1 : 0;
    }
}

void c_bdd_voxel::set_color(INT32 slot, const FLOAT32* rgba)
{
    if (slot < 0 || slot >= COLOR_NB) {
        print_error("no colour slot %d, the slots are 1 to %d.", slot + 1, COLOR_NB);
        return;
    }
    std::memcpy(colours[slot], rgba, sizeof(colours[slot]));
}

void c_bdd_voxel::set_color_map(INT32 slot, INT32 image, FLOAT32 a, FLOAT32 b, FLOAT32 c, FLOAT32 d)
{
    if (image < 0 || bdd_img_bank == nullptr)
        return;
    c_img_2d* img = bdd_img_bank->get_img(image);
    if (img == nullptr)
        return;
    colour_map& m = maps[std::clamp(slot, 0, COLOR_NB - 1)];
    m.image = img;
    m.abcd[0] = a;
    m.abcd[1] = b;
    m.abcd[2] = c;
    m.abcd[3] = d;
    if (slot <= 0)
        colour_map_on = true;
}

void c_bdd_voxel::point_colour(const voxel_point& p, FLOAT32 out[4]) const
{
    static const FLOAT32 black[4] = {0, 0, 0, 1};
    const FLOAT32* c = p.module_colour ? colours[0] : p.buffer_colour ? p.colour[buffer_cur] : black;
    std::memcpy(out, c, 4 * sizeof(FLOAT32));
}

FLOAT32* c_bdd_voxel::get_point_pt(INT32 index)
{
    if (index < 0 || index >= (INT32)points.size())
        return nullptr;
    return &points[(size_t)index].x;
}

void c_bdd_voxel::draw_single()
{
    // The painted cells of the current buffer, then the points, as dots a
    // cell wide.
    const bool cells = buffers[buffer_cur].size() == CELL_NB * 4;
    if (!cells && points.empty())
        return;
    // The layer's colour comes back after the dots.
    FLOAT32 before[4];
    std::memcpy(before, GOL::color_shadow, sizeof before);
    qgl::glPointSize(4);
    qgl::glBegin(GL_POINTS);
    if (cells)
        for (INT32 k = 0; k < G; ++k)
            for (INT32 j = 0; j < G; ++j)
                for (INT32 i = 0; i < G; ++i) {
                    const FLOAT32* c = cell(buffer_cur, i, j, k);
                    if (!(c[3] > 0))
                        continue;
                    GOL::set_color(c[0], c[1], c[2], c[3]);
                    qgl::glVertex3f((i + 0.5f) / scale[0] + offset[0], (j + 0.5f) / scale[1] + offset[1],
                                    (k + 0.5f) / scale[2] + offset[2]);
                }
    for (const voxel_point& p : points) {
        FLOAT32 c[4];
        point_colour(p, c);
        GOL::set_color(c[0], c[1], c[2], c[3]);
        qgl::glVertex3f(p.x, p.y, p.z);
    }
    qgl::glEnd();
    qgl::glPointSize(1);
    GOL::set_color(before[0], before[1], before[2], before[3]);
}
