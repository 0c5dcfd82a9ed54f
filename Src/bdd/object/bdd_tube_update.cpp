// The old tube module's sections (bdd_tube.h): their allocation, their
// shapes along z, their deformation and normals, the texture state of a
// frame and the strips between them. View thread, GL context current for
// the draw.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "base/crt_rand.h"
#include "base/mem.h"
#include "bdd/object/bdd_tube.h"
#include "draw/sin_table.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/pixel_format.h"
#include "image/img_2d.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr FLOAT32 PI_F = 3.14159274f;

// Sine and cosine of an angle in radians from the shared table.
FLOAT32 sin_rad(double a)
{
    return sin_turn(a / TWO_PI);
}
FLOAT32 cos_rad(double a)
{
    return cos_turn(a / TWO_PI);
}

// Both normal builders pass the edge along the ring first and the edge towards the other section
// second; swapping them would flip every normal. out must not overlap a or b, which are still read
// while it is written.
void cross(const FLOAT32* a, const FLOAT32* b, FLOAT32* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void normalise(FLOAT32* v)
{
    const FLOAT32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        for (int k = 0; k < 3; ++k)
            v[k] /= l;
}

}  // namespace

// Does nothing while sections exist, so update calls dealloc first. Strips lie between sections:
// Lego_Nb 4 gives 5 sections and 4 strips.
void c_bdd_tube::alloc()
{
    if (!sections.empty())
        return;
    const INT32 strip_nb = std::max(Lego_Nb, 1);
    const INT32 n = std::max(Section_Nb, 1);
    sections.resize(static_cast<size_t>(strip_nb) + 1);
    for (st_tube_section2d& sec : sections) {
        sec.n = n;
        sec.serial = section_counter++;
        // Holds two sets of n + 1 points, generated then deformed, and one spare. With n = 8 that
        // is 19 points: 0 to 8 generated, 9 to 17 deformed, 18 spare.
        sec.points = static_cast<FLOAT32*>(
            mem::malloc_aligned(static_cast<UINT64>(2 * n + 3) * 3 * sizeof(FLOAT32), 16, "MALLOC_ALIGNED"));
        sec.normals = static_cast<FLOAT32*>(
            mem::malloc_aligned(static_cast<UINT64>(n + 1) * 3 * sizeof(FLOAT32), 16, "MALLOC_ALIGNED"));
        if (sec.points == nullptr || sec.normals == nullptr) {
            dealloc();
            print_error("can't allocate the sections of bdd_tube");
            return;
        }
        std::fill(sec.points, sec.points + (2 * n + 3) * 3, 0.0f);
        std::fill(sec.normals, sec.normals + (n + 1) * 3, 0.0f);
        sec.drawn = sec.points;
    }
    strips.resize(static_cast<size_t>(strip_nb));
    for (INT32 k = 0; k < strip_nb; ++k) {
        strips[static_cast<size_t>(k)].first = k;
        strips[static_cast<size_t>(k)].second = k + 1;
    }
    // Kept unclamped, because update compares them with Lego_Nb and Section_Nb to decide on a new
    // allocation.
    strip_nb_alloc = Lego_Nb;
    point_nb_alloc = Section_Nb;
    normals_dirty = true;
}

void c_bdd_tube::dealloc()
{
    for (st_tube_section2d& sec : sections) {
        mem::free_aligned(sec.points, "c_bdd_tube::section2d_data_dealloc");
        mem::free_aligned(sec.normals, "c_bdd_tube::section2d_data_dealloc");
        // drawn points into the points buffer, so it is cleared with it and not freed on its own.
        sec.points = sec.drawn = sec.normals = nullptr;
    }
    sections.clear();
    strips.clear();
    strip_nb_alloc = point_nb_alloc = 0;
}

// Each call moves phase on by Phase_increment, so sections must be generated in order along the
// tube. build_sections resets phase to 0, and the first section already sees one increment.
void c_bdd_tube::section_generate(st_tube_section2d& sec)
{
    phase += Phase_increment;
    // b swings between 0 and 1, so r runs from Rayon to Rayon + Rayon_variation, and shape reaches
    // the full Rayon_Shape at b = 1.
    const FLOAT32 b = 0.5f + 0.5f * std::cos(time * Rayon_Time_Freq + phase * Rayon_Space_Freq);
    const FLOAT32 shape = Rayon_Shape * (1 + Rayon_Shape_Time_influence * (b - 1));
    const FLOAT32 r = Rayon + Rayon_variation * b;
    const INT32 n = sec.n;
    // The arc is centred on pi, where the sine is 0 and the cosine -1, so a partial arc lies
    // around the negative y side until phase * Section_Rot turns it.
    FLOAT32 a = phase * Section_Rot + (PI_F - Rayon_angle / 2);
    const FLOAT32 step = Rayon_angle / static_cast<FLOAT32>(n);
    // A closed section generates n points and update copies point 0 into slot n; an open one
    // generates all n + 1. A flat section counts as closed only when Rayon_angle is within 0.01 of
    // pi / 2.
    sec.closed = !Tube_flat || (Rayon_angle > 1.5607963267948965 && Rayon_angle < 1.5807963267948966);
    const INT32 m = sec.closed ? n : n + 1;
    // Spreads the points from x = r to x = -r: r = 2 and m = 5 give a step of -1 and x = 2, 1, 0,
    // -1, -2.
    const FLOAT32 flat_step = m > 1 ? -2 * r / static_cast<FLOAT32>(m - 1) : 0.0f;
    const FLOAT32* C = sec.center;
    FLOAT32* P = sec.points;
    const c_img_2d* img = height_map_image;
    const bool height = Rayon_Height && img != nullptr && img->data != nullptr && img->no_data == 0 &&
                        img->channel_type == PIXEL_TYPE::UINT_8 && img->stride > 0 && img->height > 0;
    const FLOAT32 q = static_cast<FLOAT32>(sec.serial);
    FLOAT32 f = r;
    if (height) {
        // From the bottom row, one row up per point, back every H points.
        const INT32 H = img->height, S = img->stride;
        // Consecutive serials read columns four bytes apart, wrapped at the stride. The product is
        // taken in 64 bits because alloc never restarts the serials.
        const INT32 column = static_cast<INT32>((static_cast<INT64>(sec.serial) * 4) % S);
        for (INT32 j = 0; j < m; ++j) {
            const INT32 row = H - 1 - (j % H);
            const FLOAT32 p = img->data[static_cast<size_t>(row) * S + column] / 255.0f;
            FLOAT32* o = P + 3 * j;
            if (Tube_flat) {
                o[0] = C[0] + f;
                o[1] = C[1] + p * shape;
                f += flat_step;
            } else {
                // Section_Modulo is a bit mask, not a divisor: with 1, odd points use Rayon and
                // even points the pulsing r.
                const FLOAT32 radius = shape * p + ((j & Section_Modulo) != 0 ? Rayon : r);
                o[0] = C[0] + radius * sin_rad(a);
                o[1] = C[1] + radius * cos_rad(a);
                a += step;
            }
            o[2] = C[2];
        }
    } else if (Tube_flat) {
        for (INT32 j = 0; j < m; ++j) {
            FLOAT32* o = P + 3 * j;
            o[0] = C[0] + f;
            o[1] = C[1] + shape * (1 + 0.2f * sin_rad(3 * f + q / 4));
            o[2] = C[2];
            f += flat_step;
        }
    } else {
        // Bit 3 of the serial makes runs of eight sections: serials 0 to 7 use shape + r, 8 to 15
        // use r.
        const FLOAT32 R0 = (sec.serial & 8) ? r : shape + r;
        // The mask is tested on i, which counts down from m: with m = 8 and mask 1, j = 0 has i =
        // 8 and takes R0, while j = 1 has i = 7 and takes Rayon.
        for (INT32 j = 0, i = m; j < m; ++j, --i) {
            const FLOAT32 radius = (i & Section_Modulo) != 0 ? Rayon : R0;
            FLOAT32* o = P + 3 * j;
            if (Rayon_small_perturbation) {
                o[0] = C[0] + radius * (1 + 0.2f * sin_rad(3 * a + q / 4)) * sin_rad(a);
                o[1] = C[1] + radius * (1 + 0.2f * sin_rad(3 * a)) * cos_rad(a);
            } else {
                o[0] = C[0] + radius * sin_rad(a);
                o[1] = C[1] + radius * cos_rad(a);
            }
            o[2] = C[2];
            a += step;
        }
    }
}

// Spaces the sections evenly from -Length / 2: Length 10 and Lego_Nb 4 give z = -5, -2.5, 0, 2.5,
// 5. Only the generated points are written; update then chooses which set is drawn.
void c_bdd_tube::build_sections()
{
    if (sections.empty())
        return;
    phase = 0;
    FLOAT32 z = -Length / 2;
    sections[0].center[0] = sections[0].center[1] = 0;
    sections[0].center[2] = z;
    section_generate(sections[0]);
    const FLOAT32 step = Length / static_cast<FLOAT32>(std::max(Lego_Nb, 1));
    for (st_tube_strip& strip : strips) {
        z += step;
        strip.dz = step;
        st_tube_section2d& sec = sections[static_cast<size_t>(strip.second)];
        sec.center[0] = sec.center[1] = 0;
        sec.center[2] = z;
        section_generate(sec);
    }
    normals_dirty = true;
}

// Crosses the chord between a point's ring neighbours with the vector between the two sections. It
// reads drawn, so update must have deformed and closed every section before the first call.
void c_bdd_tube::section_normals(INT32 k)
{
    st_tube_section2d& A = sections[static_cast<size_t>(k)];
    const INT32 last = static_cast<INT32>(sections.size()) - 1;
    // The last section has no next one: it looks back at the previous one,
    // the direction along the tube reversed to keep the normals' side.
    const bool back = k >= last;
    const st_tube_section2d& B = sections[static_cast<size_t>(back ? std::max(k - 1, 0) : k + 1)];
    const INT32 n = A.n;
    const FLOAT32* P = A.drawn;
    const FLOAT32* Q = B.drawn;
    FLOAT32* N = A.normals;
    for (INT32 j = 0; j < n; ++j) {
        // Point 0 of a closed ring has point n - 1 before it. On an open section it stands in for
        // its own predecessor, which gives a one-sided difference.
        const INT32 jp = j > 0 ? j - 1 : (A.closed ? n - 1 : 0);
        FLOAT32 along[3], across[3];
        for (int c = 0; c < 3; ++c) {
            along[c] = P[3 * (j + 1) + c] - P[3 * jp + c];
            across[c] = back ? P[3 * j + c] - Q[3 * j + c] : Q[3 * j + c] - P[3 * j + c];
        }
        cross(along, across, N + 3 * j);
        normalise(N + 3 * j);
    }
    // Slot n is the same place as point 0 here, and sharing the normal keeps the shading
    // continuous across the seam.
    if (A.closed) {
        for (int c = 0; c < 3; ++c)
            N[3 * n + c] = N[c];
    } else {
        FLOAT32 along[3], across[3];
        for (int c = 0; c < 3; ++c) {
            along[c] = P[3 * n + c] - P[3 * (n - 1) + c];
            across[c] = back ? P[3 * n + c] - Q[3 * n + c] : Q[3 * n + c] - P[3 * n + c];
        }
        cross(along, across, N + 3 * n);
        normalise(N + 3 * n);
    }
}

void c_bdd_tube::update()
{
    // The process's C generator starts again from seed 2 at each update
    // (what draws from it later follows that sequence).
    crt_srand(2);
    time = static_cast<FLOAT32>(Time_Factor * clock_time);
    if (Lego_Nb != strip_nb_alloc || Section_Nb != point_nb_alloc) {
        dealloc();
        alloc();
    }
    if (sections.empty())
        return;
    build_sections();
    bool deformed = false;
    for (st_tube_section2d& sec : sections) {
        const INT32 count = sec.closed ? sec.n : sec.n + 1;
        FLOAT32* out = sec.points + 3 * (sec.n + 1);
        if (bdd_layer_service.deform && bdd_layer_service.deform(out, sec.points, count)) {
            sec.drawn = out;
            deformed = true;
        } else {
            sec.drawn = sec.points;
        }
        // Done after the deformation, so that slot n matches the deformed point 0 and the ring
        // does not gap.
        if (sec.closed)
            for (int c = 0; c < 3; ++c)
                sec.drawn[3 * sec.n + c] = sec.drawn[c];
    }
    if (deformed)
        normals_dirty = true;
    if (normals_dirty && c_bdd::needs_normals()) {
        for (INT32 k = 0; k < static_cast<INT32>(sections.size()); ++k)
            section_normals(k);
        normals_dirty = false;
    }
    const INT32 u_sub = std::max(Map_U_Sub, 1), v_sub = std::max(Map_V_Sub, 1);
    // Map_U_Nb counts texture cells around the ring: 2 cells, 16 points and u_sub 4 give 2 / 64 =
    // 0.03125 per point, 0.5 in all.
    t_step = Map_U_Nb / static_cast<FLOAT32>(point_nb_alloc * u_sub);
    s_step = Map_V_Nb / static_cast<FLOAT32>(strip_nb_alloc * v_sub);
    if (Map_Animate_Texture)
        cell = cell >= u_sub * v_sub - 1 ? 0 : cell + 1;
    else
        cell = 0;
    // With u_sub 4 and v_sub 2, cell 5 is column 1, row 1: before the scrolling by time, t starts
    // at 0.25 and s runs from 0.5 to 1.
    const INT32 column = cell & (u_sub - 1);
    const INT32 row = cell / u_sub;
    t_start = time * Map_U_speed + static_cast<FLOAT32>(column) / static_cast<FLOAT32>(u_sub);
    s_start = static_cast<FLOAT32>(row) / static_cast<FLOAT32>(v_sub) - time * Map_V_speed;
    s_end = s_start + 1.0f / static_cast<FLOAT32>(v_sub);
    s_cur = s_start;
}

INT32 c_bdd_tube::load_do_after(C_PCHAR fname)
{
    const INT32 r = c_bdd::load_do_after(fname);
    if (Height_map.len > 0) {
        c_img_2d* image = img_read_2d(nullptr, Height_map.c_str());
        // The former image is deleted only once a new one has been read, so a failed read keeps
        // it.
        if (image != nullptr) {
            delete height_map_image;
            height_map_image = image;
        }
    }
    return r;
}

void c_bdd_tube::draw_strip(const st_tube_strip& strip, bool vertex_normals, bool normals, bool uv, UINT32 primitive)
{
    const st_tube_section2d& A = sections[static_cast<size_t>(strip.first)];
    const st_tube_section2d& B = sections[static_cast<size_t>(strip.second)];
    const INT32 n = std::min(A.n, B.n);
    t_cur = t_start;
    qgl::glBegin(primitive);
    for (INT32 k = 0; k <= n; ++k) {
        const FLOAT32* a = A.drawn + 3 * k;
        const FLOAT32* b = B.drawn + 3 * k;
        // These face normals keep the length of the cross product. The last pair has no next point
        // and keeps the normal set before it.
        if (normals && !vertex_normals && k < n) {
            FLOAT32 e1[3], e2[3], f[3];
            for (int c = 0; c < 3; ++c) {
                e1[c] = A.drawn[3 * (k + 1) + c] - a[c];
                e2[c] = b[c] - a[c];
            }
            cross(e1, e2, f);
            qgl::glNormal3fv(f);
        }
        if (normals && vertex_normals)
            qgl::glNormal3fv(B.normals + 3 * k);
        if (uv)
            GOL::tex_coord_2f(s_cur + s_step, t_cur);
        qgl::glVertex3fv(b);
        if (normals && vertex_normals)
            qgl::glNormal3fv(A.normals + 3 * k);
        if (uv)
            GOL::tex_coord_2f(s_cur, t_cur);
        qgl::glVertex3fv(a);
        t_cur -= t_step;
    }
    qgl::glEnd();
    // s_cur carries over to the next strip and wraps within the current cell: with s_start 0.5 and
    // s_end 1, a value of 1.1 becomes 0.6. update sets it back to s_start.
    s_cur += s_step;
    if (s_cur >= s_end)
        s_cur = s_start - s_end + s_cur;
}

void c_bdd_tube::draw()
{
    if (sections.empty())
        return;
    const bool gouraud = bdd_layer_service.gouraud && bdd_layer_service.gouraud();
    const bool normals = c_bdd::wants_normals();
    const bool uv = bdd_layer_service.tex_implicit && bdd_layer_service.tex_implicit();
    const UINT32 primitive = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_TRIANGLE_STRIP;
    // Vertex normals leave section_normals at unit length, so GL need not rescale them; the pushed
    // attribute restores the caller's setting after the strips.
    if (gouraud) {
        qgl::glPushAttrib(GL_ENABLE_BIT);
        qgl::glDisable(GL_NORMALIZE);
    }
    for (const st_tube_strip& strip : strips)
        draw_strip(strip, gouraud, normals, uv, primitive);
    if (gouraud)
        qgl::glPopAttrib();
}
