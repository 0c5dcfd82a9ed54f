// The field generator's distance grid (bdd_field_gene.h): sizing, the room
// walls and the flood of every source point, spheres, and the samplers
// (value, gradient, step length). Changes run on the view thread; the
// samplers only read and may run on the deformer's workers meanwhile.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/geometry/bdd_field_gene.h"

namespace {

// The continuous cell coordinate clamped to 0 .. n - 1 (negative or NaN: 0).
FLOAT32 clamp_cell(FLOAT32 g, INT32 n)
{
    // Written as a negated test because each comparison with NaN is false, so NaN takes this
    // return instead of reaching the cast to int in the callers.
    if (!(g > 0))
        return 0;
    // Stopping at n - 1 keeps the truncated index valid: with n = 10 a coordinate of 9.7 becomes
    // 9. The corner one above can still be 10, so callers have to check it themselves.
    const FLOAT32 top = (FLOAT32)(n - 1);
    return g > top ? top : g;
}

}  // namespace

// The matrix is stored by columns: the translation sits in m[12] to m[14], and m[a], m[4 + a], m[8
// + a] form row a.
void c_bdd_field_gene::transform_point(const FLOAT32 s[3], FLOAT32 out[3]) const
{
    const FLOAT32* m = transform;
    for (INT32 a = 0; a < 3; ++a)
        out[a] = m[a] * s[0] + m[4 + a] * s[1] + m[8 + a] * s[2] + m[12 + a];
}

// The translation is left out and the result isn't normalised. compute() only uses the sign of a
// dot product with it, so its length doesn't matter there.
void c_bdd_field_gene::transform_normal(const FLOAT32 s[3], FLOAT32 out[3]) const
{
    const FLOAT32* m = transform;
    for (INT32 a = 0; a < 3; ++a)
        out[a] = m[a] * s[0] + m[4 + a] * s[1] + m[8 + a] * s[2];
}

// Cells sit at the low corner of their spacing: cell 0 lies on the origin and the last one a
// spacing short of the far face. With size 10 and 50 cells, cell 49 is at origin + 9.8. The
// samplers invert this same mapping, so both must change together.
void c_bdd_field_gene::get_cell_pos(INT32 i, INT32 j, INT32 k, FLOAT32 out[3]) const
{
    out[0] = std::fmaf((FLOAT32)i / (FLOAT32)nx, size[0], origin[0]);
    out[1] = std::fmaf((FLOAT32)j / (FLOAT32)ny, size[1], origin[1]);
    out[2] = std::fmaf((FLOAT32)k / (FLOAT32)nz, size[2], origin[2]);
}

// Both faces count as inside, and a NaN coordinate fails the negated test and gives false.
bool c_bdd_field_gene::is_inside(const FLOAT32 p[3]) const
{
    for (INT32 a = 0; a < 3; ++a)
        if (!(origin[a] <= p[a] && p[a] <= origin[a] + size[a]))
            return false;
    return true;
}

void c_bdd_field_gene::get_nearest_cell(const FLOAT32 p[3], INT32 out[3]) const
{
    const INT32 dims[3] = {nx, ny, nz};
    for (INT32 a = 0; a < 3; ++a) {
        FLOAT32 g = (p[a] - origin[a]) / size[a] * (FLOAT32)dims[a];
        // Kept within reach of an int before truncation; NaN gives 0.
        if (!(g > -1.f))
            g = 0;
        if (g > (FLOAT32)dims[a])
            g = (FLOAT32)dims[a];
        // Truncation plus the half test rounds to nearest, halves upwards: 3.5 gives 4. Near the
        // far face 49.6 gives 50, which the clamp below brings back to 49 in a grid of 50.
        INT32 c = (INT32)g;
        if (g - (FLOAT32)c >= 0.5f)
            ++c;
        // The inner max keeps the clamp's upper limit from falling below its lower one when the
        // grid has no cells; the index is then 0.
        out[a] = std::clamp(c, 0, std::max(dims[a] - 1, 0));
    }
}

// Leaves a margin of 2 units on each side of the box. A box from 0 to 6 gives origin -2 and size
// 10, which at precision 0.5 makes 20 cells along that axis. It only sizes the grid; compute()
// gives the cells their values.
void c_bdd_field_gene::compute_bounds(const FLOAT32 box_min[3], const FLOAT32 box_max[3], const FLOAT32 m[16])
{
    for (INT32 a = 0; a < 3; ++a) {
        size[a] = box_max[a] - box_min[a] + 4;
        origin[a] = box_min[a] - 2;
    }
    std::memcpy(transform, m, sizeof transform);
    // The replacement is written to the member itself, so it stays in force after this call. A
    // negative precision isn't replaced: it gives a negative count, which the range test below
    // refuses.
    if (precision == 0 || std::isnan(precision))
        precision = 0.01f;
    const FLOAT32 p = precision;
    INT64 n[3];
    for (INT32 a = 0; a < 3; ++a) {
        const FLOAT64 c = std::ceil((FLOAT64)(size[a] / p));
        // Counts in 64 bits: nothing wraps into a small or negative size.
        if (!(c >= 1) || c > 2147483647.0) {
            print_error("%s() a grid of %g cells along an axis can't be made (size %g, precision %g).",
                        "c_bdd_field_gene::compute_bounds", c, (FLOAT64)size[a], (FLOAT64)p);
            return;
        }
        n[a] = (INT64)c;
    }
    // Origin, size and transform are already the new ones, so with unchanged counts the arrays and
    // dimensions can stay as they are.
    if (n[0] == prev_n[0] && n[1] == prev_n[1] && n[2] == prev_n[2])
        return;
    const INT64 count = n[0] * n[1] * n[2];
    const INT64 prev_count = (INT64)prev_n[0] * prev_n[1] * prev_n[2];
    // A smaller grid reuses the arrays: going from 50 x 50 x 50 (125000 cells) to 40 x 40 x 40
    // (64000) allocates nothing. Capacity can therefore exceed cell_count().
    if (!(cells != nullptr && prev_count >= count)) {
        free_grid("c_bdd_field_gene::update");
        // Twelve is the bytes of a cell's three colour floats, the larger of the two requests, so
        // neither byte count can wrap.
        if (count <= (INT64)(UINT64_MAX / 12)) {
            cells = (FLOAT32*)mem::malloc((UINT64)count * sizeof(FLOAT32), "MALLOC");
            colours = (FLOAT32*)mem::malloc((UINT64)count * 3 * sizeof(FLOAT32), "MALLOC");
        }
        // Cells and colours are kept as a pair: if either allocation fails, neither is used.
        if (cells == nullptr || colours == nullptr)
            free_grid("c_bdd_field_gene::update");
        else
            capacity = count;
    }
    // The dimensions change only when there is memory behind them, since the loops and
    // cell_value() index by nx, ny and nz without looking at capacity.
    if (cells != nullptr) {
        prev_n[0] = (INT32)n[0];
        prev_n[1] = (INT32)n[1];
        prev_n[2] = (INT32)n[2];
        nx = prev_n[0];
        ny = prev_n[1];
        nz = prev_n[2];
        nxy = nx * ny;
    }
}

namespace {

// Squared distance from a cell to a point, summed x, y, z and cut as soon
// as it reaches the bound.
FLOAT32 dist2_bounded(const FLOAT32 c[3], const FLOAT32 p[3], FLOAT32 bound)
{
    // The result may be a partial sum, but then it is already at or over the bound, so it is only
    // good for comparing with that bound. With bound 4 and an x offset of 3 it returns 9 without
    // looking at y or z.
    FLOAT32 d2 = 0;
    for (INT32 a = 0; a < 3; ++a) {
        const FLOAT32 d = c[a] - p[a];
        d2 += d * d;
        if (d2 >= bound)
            return d2;
    }
    return d2;
}

}  // namespace

// Starts over from FAR_VALUE, which also wipes earlier spheres; add_sphere() has to come after it.
void c_bdd_field_gene::compute()
{
    if (cells == nullptr)
        return;
    for (INT64 c = 0; c < capacity; ++c)
        cells[c] = FAR_VALUE;
    // The room spans x from 0 to W, y from 0 to H and z from -D to D. Walls are offered at z = -D,
    // z = D, x = W and y = 0; x = 0 and y = H only limit the tests.
    const FLOAT32 W = 20.753f, H = 8.77f, D = 3.9975f;
    // Keeps the offer with the smaller magnitude, as a square carrying the sign of r, negative on
    // the room's side. At z = 3 the first z wall offers about 48.97, then the second has r =
    // -0.9975 and replaces it with about -0.995.
    auto offer = [](FLOAT32& v, FLOAT32 r) {
        const FLOAT32 d2 = r * r;
        if (d2 < std::fabs(v))
            v = r >= 0 ? d2 : -d2;
    };
    for (INT32 k = 0; k < nz; ++k)
        for (INT32 j = 0; j < ny; ++j)
            for (INT32 i = 0; i < nx; ++i) {
                FLOAT32 p[3];
                get_cell_pos(i, j, k, p);
                FLOAT32& v = cells[i + (INT64)j * nx + (INT64)k * nx * ny];
                const FLOAT32 x = p[0], y = p[1], z = p[2];
                // A wall is offered only to cells that project onto its rectangle, so it doesn't
                // act as an endless plane.
                if (0 <= x && x <= W && 0 <= y && y <= H) {
                    offer(v, -D - z);
                    offer(v, z - D);
                }
                if (0 <= y && y <= H && -D <= z && z <= D)
                    offer(v, x - W);
                if (0 <= x && x <= W && -D <= z && z <= D)
                    offer(v, -y);
            }
    // The link holds a general object; without a source, or with one that isn't a c_bdd, the grid
    // keeps the walls alone.
    c_bdd* src = dynamic_cast<c_bdd*>(source.get());
    if (src == nullptr)
        return;
    const INT32 n = src->get_point_nb();
    const FLOAT32* points = src->get_points();
    const FLOAT32* normals = src->get_normals();
    if (n < 1 || points == nullptr || normals == nullptr)
        return;
    const INT64 count = cell_count();
    // One queue serves all points. A point accepts a cell at most once, because a second test
    // finds its own distance stored and isn't smaller, so three ints a cell at most are used.
    INT32* queue = (INT32*)mem::malloc((UINT64)count * 5 * sizeof(INT32), "MALLOC");
    if (queue == nullptr)
        return;
    const INT32 dims[3] = {nx, ny, nz};
    for (INT32 s = 0; s < n; ++s) {
        FLOAT32 P[3], N[3];
        transform_point(points + 3 * (INT64)s, P);
        transform_normal(normals + 3 * (INT64)s, N);
        INT32 base[3];
        // A point outside the grid starts its flood from the nearest border cell.
        for (INT32 a = 0; a < 3; ++a)
            base[a] = (INT32)clamp_cell((P[a] - origin[a]) / size[a] * (FLOAT32)dims[a], dims[a]);
        INT64 tail = 0;
        auto test = [&](INT32 i, INT32 j, INT32 k) {
            // The range check lives here so that the seeds and the six neighbour calls can pass
            // indices one step outside the grid.
            if (i < 0 || j < 0 || k < 0 || i >= nx || j >= ny || k >= nz)
                return;
            FLOAT32& v = cells[i + (INT64)j * nx + (INT64)k * nx * ny];
            FLOAT32 c[3];
            get_cell_pos(i, j, k, c);
            const FLOAT32 bound = std::fabs(v);
            const FLOAT32 d2 = dist2_bounded(c, P, bound);
            if (!(d2 < bound))
                return;
            // The side of the point's normal gives the sign. For a point at 0 with normal +z, a
            // cell at z = -0.5 stores -0.25.
            const FLOAT32 dot = (c[0] - P[0]) * N[0] + (c[1] - P[1]) * N[1] + (c[2] - P[2]) * N[2];
            v = dot < 0 ? -d2 : d2;
            queue[tail++] = i;
            queue[tail++] = j;
            queue[tail++] = k;
        };
        for (INT32 di = 0; di < 2; ++di)
            for (INT32 dj = 0; dj < 2; ++dj)
                for (INT32 dk = 0; dk < 2; ++dk)
                    test(base[0] + di, base[1] + dj, base[2] + dk);
        // The loop chases a tail that test() moves on. Only accepted cells spread further, so the
        // flood stops where a wall or an earlier point is at least as near.
        for (INT64 front = 0; front < tail; front += 3) {
            const INT32 i = queue[front], j = queue[front + 1], k = queue[front + 2];
            test(i - 1, j, k);
            test(i + 1, j, k);
            test(i, j - 1, k);
            test(i, j + 1, k);
            test(i, j, k - 1);
            test(i, j, k + 1);
        }
    }
    mem::free(queue, "c_bdd_field_gene::update");
}

// Visits the whole grid and keeps whichever surface is nearer. For radius 2, a cell 1.5 from the
// centre has d = -0.5 and offers -0.25.
void c_bdd_field_gene::add_sphere(const FLOAT32 center[3], FLOAT32 radius)
{
    if (cells == nullptr)
        return;
    for (INT32 i = 0; i < nx; ++i)
        for (INT32 j = 0; j < ny; ++j)
            for (INT32 k = 0; k < nz; ++k) {
                FLOAT32 c[3];
                get_cell_pos(i, j, k, c);
                const FLOAT32 dx = c[0] - center[0], dy = c[1] - center[1], dz = c[2] - center[2];
                const FLOAT32 d = std::sqrt(dx * dx + dy * dy + dz * dz) - radius;
                FLOAT32& v = cells[i + (INT64)j * nx + (INT64)k * nx * ny];
                if (d * d < std::fabs(v))
                    v = d >= 0 ? d * d : -(d * d);
            }
}

// Blends the eight surrounding cells linearly along each axis. The result is a signed square, not
// a length. Points outside get the value at the clamped border position, and a missing grid gives
// 0.
FLOAT32 c_bdd_field_gene::get_distance(const FLOAT32 p[3]) const
{
    if (cells == nullptr)
        return 0;
    const INT32 dims[3] = {nx, ny, nz};
    INT32 base[3];
    FLOAT32 f[3];
    for (INT32 a = 0; a < 3; ++a) {
        const FLOAT32 g = clamp_cell((p[a] - origin[a]) / size[a] * (FLOAT32)dims[a], dims[a]);
        base[a] = (INT32)g;
        f[a] = g - (FLOAT32)base[a];
    }
    FLOAT32 sum = 0;
    for (INT32 di = 0; di < 2; ++di)
        for (INT32 dj = 0; dj < 2; ++dj)
            for (INT32 dk = 0; dk < 2; ++dk) {
                const INT32 i = base[0] + di, j = base[1] + dj, k = base[2] + dk;
                // After the clamp a corner beyond the last cell has weight 0, so skipping it loses
                // nothing.
                if (i >= nx || j >= ny || k >= nz)
                    continue;
                const FLOAT32 w = (di ? f[0] : 1 - f[0]) * (dj ? f[1] : 1 - f[1]) * (dk ? f[2] : 1 - f[2]);
                sum += w * cell_value(i, j, k);
            }
    return sum;
}

// Differences are per cell, not per world unit: neighbours of 4 and 1 give -1.5. The indices must
// be in range, as cell_value() doesn't check them.
void c_bdd_field_gene::get_cell_gradient(INT32 i, INT32 j, INT32 k, FLOAT32 out[3]) const
{
    const INT32 at[3] = {i, j, k};
    const INT32 dims[3] = {nx, ny, nz};
    const FLOAT32 v = cell_value(i, j, k);
    for (INT32 a = 0; a < 3; ++a) {
        INT32 lo[3] = {i, j, k}, hi[3] = {i, j, k};
        --lo[a];
        ++hi[a];
        const bool has_lo = at[a] > 0, has_hi = at[a] + 1 < dims[a];
        // The 0 only stands in for a neighbour that must not be read; the branches below never use
        // it.
        const FLOAT32 vl = has_lo ? cell_value(lo[0], lo[1], lo[2]) : 0;
        const FLOAT32 vh = has_hi ? cell_value(hi[0], hi[1], hi[2]) : 0;
        if (has_lo && has_hi)
            out[a] = (vh - vl) / 2;
        else if (has_hi)
            out[a] = (vh - v) / 2;
        else if (has_lo)
            out[a] = (v - vl) / 2;
        else
            out[a] = 0;
    }
}

// Outside the cell positions the result is a zero vector, where get_distance() would clamp. This
// is tighter than is_inside(): with size 10 and 50 cells, offsets past 9.8 give zero too.
void c_bdd_field_gene::get_gradient(const FLOAT32 p[3], FLOAT32 out[3]) const
{
    out[0] = out[1] = out[2] = 0;
    if (cells == nullptr)
        return;
    const INT32 dims[3] = {nx, ny, nz};
    INT32 base[3];
    FLOAT32 f[3];
    for (INT32 a = 0; a < 3; ++a) {
        const FLOAT32 g = (p[a] - origin[a]) / size[a] * (FLOAT32)dims[a];
        if (!(g >= 0 && g <= (FLOAT32)(dims[a] - 1)))
            return;
        base[a] = (INT32)g;
        f[a] = g - (FLOAT32)base[a];
    }
    for (INT32 di = 0; di < 2; ++di)
        for (INT32 dj = 0; dj < 2; ++dj)
            for (INT32 dk = 0; dk < 2; ++dk) {
                const INT32 i = base[0] + di, j = base[1] + dj, k = base[2] + dk;
                if (i >= nx || j >= ny || k >= nz)
                    continue;
                const FLOAT32 w = (di ? f[0] : 1 - f[0]) * (dj ? f[1] : 1 - f[1]) * (dk ? f[2] : 1 - f[2]);
                FLOAT32 g[3];
                get_cell_gradient(i, j, k, g);
                for (INT32 a = 0; a < 3; ++a)
                    out[a] += w * g[a];
            }
}

// The thresholds are compared with the signed square from get_distance(). With thresholds 0 and 1
// and decay 1, a value of 0.5 gives 0.5 * 0.5 = 0.25; above the maximum it is 0, below the minimum
// it is scale.
FLOAT32 c_bdd_field_gene::get_force(const FLOAT32 p[3]) const
{
    const FLOAT32 P = get_distance(p);
    if (P > max_threshold)
        return 0;
    // The floor of 0.1 avoids dividing by zero when the thresholds meet, and the base of the power
    // can't be negative because larger values have already returned.
    if (P >= min_threshold)
        return std::pow((max_threshold - P) / std::max(max_threshold - min_threshold, 0.1f), decay_factor) * P;
    return scale;
}
