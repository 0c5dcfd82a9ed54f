// The stable-fluids solver: allocation, boundaries, the Gauss-Seidel
// sweeps, projection, advection, vorticity confinement, fade and the random
// dye. View thread only.
#include "bdd/simulation/msa_fluid_solver.h"

#include <cmath>
#include <new>
#include <utility>

#include "base/print.h"
#include "math/rand.h"

ofxMSAFluidSolver::ofxMSAFluidSolver()
{
    print_debug("ofxMSAFluidSolver::ofxMSAFluidSolver()");
}

ofxMSAFluidSolver::~ofxMSAFluidSolver()
{
    print_debug("ofxMSAFluidSolver::~ofxMSAFluidSolver()");
    destroy();
}

c_rand_lin& ofxMSAFluidSolver::random()
{
    return rand_lin_shared();
}

// Restores the default settings, then allocates through setSize. rgbMode is not among them and
// keeps its value.
void ofxMSAFluidSolver::init(INT32 nx, INT32 ny)
{
    print_debug("ofxMSAFluidSolver::init(%i, %i)", nx, ny);
    deltaT = 0.04f;
    fadeSpeed = 0.03f;
    iterations = 10;
    colorDiffusion = 0;
    vorticityConfinement = false;
    wrapX = wrapY = false;
    viscosity = 0.0001f;
    setSize(nx, ny);
}

void ofxMSAFluidSolver::setSize(INT32 nx, INT32 ny)
{
    print_debug("ofxMSAFluidSolver::setSize(%i, %i)", nx, ny);
    NX = nx;
    NY = ny;
    invNX = 1.0f / static_cast<FLOAT32>(nx);
    invNY = 1.0f / static_cast<FLOAT32>(ny);
    // A border cell on each side adds 2 to both dimensions: 100 x 50 gives 102 * 52 = 5304 cells.
    // The product is taken in 64 bits so that large sides can't overflow before the limits are
    // checked.
    const INT64 cells = (static_cast<INT64>(nx) + 2) * (static_cast<INT64>(ny) + 2);
    cellCount = cells > 0x7FFFFFFF ? 0 : static_cast<INT32>(cells);
    invCellCount = 1.0f / static_cast<FLOAT32>(cells);
    reset();
}

void ofxMSAFluidSolver::reset()
{
    print_debug("ofxMSAFluidSolver::reset()");
    // The old grid is released before the new size is tested, so a refused size leaves the solver
    // empty and not ready, with NX and NY holding the refused values.
    destroy();
    const INT64 cells = (static_cast<INT64>(NX) + 2) * (static_cast<INT64>(NY) + 2);
    // The sides are tested on their own because two negative ones can give a positive product: -5
    // x -5 yields 9 cells.
    if (NX < 1 || NY < 1 || NX > SIDE_MAX || NY > SIDE_MAX || cells > CELL_NB_MAX) {
        print_error("ofxMSAFluidSolver::reset() can't hold a grid of %d x %d cells", NX, NY);
        return;
    }
    FLOAT32** arrays[] = {&r, &rPrev, &g, &gPrev, &b, &bPrev, &u, &uPrev, &v, &vPrev, &curl};
    for (FLOAT32** a : arrays) {
        *a = new (std::nothrow) FLOAT32[static_cast<size_t>(cells)]();
        if (*a == nullptr) {
            // Allocation is all or nothing: destroy frees the arrays already obtained and skips
            // the null ones.
            print_error("ofxMSAFluidSolver::reset() can't allocate a grid of %d x %d cells", NX, NY);
            destroy();
            return;
        }
    }
    ready = true;
}

// May be called repeatedly, since the pointers are nulled after deletion. The grid dimensions are
// kept.
void ofxMSAFluidSolver::destroy()
{
    print_debug("ofxMSAFluidSolver::destroy()");
    ready = false;
    FLOAT32** arrays[] = {&r, &rPrev, &g, &gPrev, &b, &bPrev, &u, &uPrev, &v, &vPrev, &curl};
    for (FLOAT32** a : arrays) {
        delete[] *a;
        *a = nullptr;
    }
}

// Fills the border from the interior: the opposite side when wrapping, else the adjacent cell.
// Kind 1 is the horizontal velocity, kind 2 the vertical one, and other kinds are never negated.
// With NX = 4 and wrapX, column 0 takes column 4 and column 5 takes column 1.
void ofxMSAFluidSolver::setBoundary(INT32 kind, FLOAT32* x) const
{
    const INT32 w = NX + 2;
    auto at = [&](INT32 i, INT32 j) -> FLOAT32& { return x[i + w * j]; };
    for (INT32 j = 1; j <= NY; j++) {
        FLOAT32 left = wrapX ? at(NX, j) : at(1, j);
        FLOAT32 right = wrapX ? at(1, j) : at(NX, j);
        // Negating the component normal to a wall makes it cancel there: 0.3 in column 1 puts -0.3
        // in column 0, a mean of 0 at the wall between them.
        if (kind == 1 && !wrapX) {
            left = -left;
            right = -right;
        }
        at(0, j) = left;
        at(NX + 1, j) = right;
    }
    for (INT32 i = 1; i <= NX; i++) {
        FLOAT32 low = wrapY ? at(i, NY) : at(i, 1);
        FLOAT32 high = wrapY ? at(i, 1) : at(i, NY);
        if (kind == 2 && !wrapY) {
            low = -low;
            high = -high;
        }
        at(i, 0) = low;
        at(i, NY + 1) = high;
    }
    // Corners average their two border neighbours, so they must come after both loops.
    at(0, 0) = 0.5f * (at(1, 0) + at(0, 1));
    at(0, NY + 1) = 0.5f * (at(1, NY + 1) + at(0, NY));
    at(NX + 1, 0) = 0.5f * (at(NX, 0) + at(NX + 1, 1));
    at(NX + 1, NY + 1) = 0.5f * (at(NX, NY + 1) + at(NX + 1, NY));
}

// Same copying for the three dye channels in one pass. Dye has no direction, so no sign changes,
// and the corners are not written.
void ofxMSAFluidSolver::setBoundaryRGB()
{
    const INT32 w = NX + 2;
    for (FLOAT32* x : {r, g, b}) {
        auto at = [&](INT32 i, INT32 j) -> FLOAT32& { return x[i + w * j]; };
        for (INT32 j = 1; j <= NY; j++) {
            at(0, j) = wrapX ? at(NX, j) : at(1, j);
            at(NX + 1, j) = wrapX ? at(1, j) : at(NX, j);
        }
        for (INT32 i = 1; i <= NX; i++) {
            at(i, 0) = wrapY ? at(i, NY) : at(i, 1);
            at(i, NY + 1) = wrapY ? at(i, 1) : at(i, NY);
        }
    }
}

namespace {

// One relaxation of c * x = x0 + a * (sum of the four neighbours). For a = 1 and c = 4 the
// shortcut gives the same equation with fewer multiplications: x0 = 2 and neighbours summing to 6
// give 2.
inline FLOAT32 sweep_cell(const FLOAT32* x, const FLOAT32* x0, INT32 k, INT32 w, FLOAT32 a, FLOAT32 inv_c,
                          bool quarter)
{
    const FLOAT32 around = x[k - 1] + x[k + 1] + x[k - w] + x[k + w];
    if (quarter)
        return (x0[k] + around) * 0.25f;
    return (a * around + x0[k]) * inv_c;
}

}  // namespace

// Gauss-Seidel in place: walking down from the far corner, each cell sees this sweep's values to
// its right and above, and the former ones on the other two sides. What x holds on entry is the
// first guess, so x and x0 must be different arrays.
void ofxMSAFluidSolver::linearSolve(FLOAT32* x, const FLOAT32* x0, FLOAT32 a, FLOAT32 c)
{
    const INT32 w = NX + 2;
    const bool quarter = a == 1.0f && c == 4.0f;
    const FLOAT32 inv_c = 1.0f / c;
    for (INT32 n = 0; n < iterations; n++) {
        for (INT32 j = NY; j >= 1; j--)
            for (INT32 i = NX; i >= 1; i--) {
                const INT32 k = i + w * j;
                x[k] = sweep_cell(x, x0, k, w, a, inv_c, quarter);
            }
        // The next sweep reads the border, so it has to follow the interior after each one.
        setBoundary(0, x);
    }
}

// Solves both velocity components in one walk, with uPrev and vPrev as right-hand sides. Each
// component needs its own boundary kind.
void ofxMSAFluidSolver::linearSolveUV(FLOAT32 a, FLOAT32 c)
{
    const INT32 w = NX + 2;
    const bool quarter = a == 1.0f && c == 4.0f;
    const FLOAT32 inv_c = 1.0f / c;
    for (INT32 n = 0; n < iterations; n++) {
        for (INT32 j = NY; j >= 1; j--)
            for (INT32 i = NX; i >= 1; i--) {
                const INT32 k = i + w * j;
                u[k] = sweep_cell(u, uPrev, k, w, a, inv_c, quarter);
                v[k] = sweep_cell(v, vPrev, k, w, a, inv_c, quarter);
            }
        setBoundary(1, u);
        setBoundary(2, v);
    }
}

void ofxMSAFluidSolver::linearSolveRGB(FLOAT32 a, FLOAT32 c)
{
    const INT32 w = NX + 2;
    const bool quarter = a == 1.0f && c == 4.0f;
    const FLOAT32 inv_c = 1.0f / c;
    for (INT32 n = 0; n < iterations; n++) {
        for (INT32 j = NY; j >= 1; j--)
            for (INT32 i = NX; i >= 1; i--) {
                const INT32 k = i + w * j;
                r[k] = sweep_cell(r, rPrev, k, w, a, inv_c, quarter);
                g[k] = sweep_cell(g, gPrev, k, w, a, inv_c, quarter);
                b[k] = sweep_cell(b, bPrev, k, w, a, inv_c, quarter);
            }
        setBoundaryRGB();
    }
}

// Removes the divergence from the field (x, y): solves for a pressure p, then subtracts its
// gradient. p and div are scratch and lose their contents, which is why update passes arrays it no
// longer needs.
void ofxMSAFluidSolver::project(FLOAT32* x, FLOAT32* y, FLOAT32* p, FLOAT32* div)
{
    const INT32 w = NX + 2;
    const FLOAT32 h = -0.5f / static_cast<FLOAT32>(NX);
    for (INT32 j = NY; j >= 1; j--)
        for (INT32 i = NX; i >= 1; i--) {
            const INT32 k = i + w * j;
            div[k] = h * (x[k + 1] - x[k - 1] + y[k + w] - y[k - w]);
            // The pressure starts from zero because the array still holds unrelated values that
            // the solver would take as its first guess.
            p[k] = 0;
        }
    setBoundary(0, div);
    setBoundary(0, p);
    // The literals 1 and 4 select the shortcut in sweep_cell exactly.
    linearSolve(p, div, 1, 4);
    const FLOAT32 fx = 0.5f * static_cast<FLOAT32>(NX), fy = 0.5f * static_cast<FLOAT32>(NY);
    for (INT32 j = NY; j >= 1; j--)
        for (INT32 i = NX; i >= 1; i--) {
            const INT32 k = i + w * j;
            x[k] -= fx * (p[k + 1] - p[k - 1]);
            y[k] -= fy * (p[k + w] - p[k - w]);
        }
    setBoundary(1, x);
    setBoundary(2, y);
}

namespace {

// The four cells around a traced position, k10 being one column further and k01 one row further,
// with the fractions s and t between them.
struct sample {
    INT32 k00, k10, k01, k11;
    FLOAT32 s, t;
};

// Traces cell (i, j) back along its velocity over one step. With i = 10, dt = 0.04, nx = 100 and
// du = 0.6, x = 10 - 2.4 = 7.6, so the left column is 7 and s is about 0.6.
inline sample sample_at(INT32 i, INT32 j, INT32 nx, INT32 ny, FLOAT32 dt, FLOAT32 du, FLOAT32 dv)
{
    FLOAT32 x = static_cast<FLOAT32>(i) - dt * static_cast<FLOAT32>(nx) * du;
    FLOAT32 y = static_cast<FLOAT32>(j) - dt * static_cast<FLOAT32>(ny) * dv;
    // Positions end between 0.5 and the side plus 0.5, so the truncated index is at most nx and
    // its right neighbour at most nx + 1, the border column.
    const FLOAT32 xmax = static_cast<FLOAT32>(nx) + 0.5f, ymax = static_cast<FLOAT32>(ny) + 0.5f;
    // Into the grid, a position that is no number (an infinite step times
    // no velocity) at its first cell: never an index from NaN.
    if (x > xmax)
        x = xmax;
    // The negated test matters: a comparison with NaN is false, so x < 0.5f would let it through.
    if (!(x >= 0.5f))
        x = 0.5f;
    if (y > ymax)
        y = ymax;
    if (!(y >= 0.5f))
        y = 0.5f;
    const INT32 i0 = static_cast<INT32>(x), j0 = static_cast<INT32>(y);
    const INT32 w = nx + 2;
    sample out;
    out.s = x - static_cast<FLOAT32>(i0);
    out.t = y - static_cast<FLOAT32>(j0);
    out.k00 = i0 + w * j0;
    out.k10 = out.k00 + 1;
    out.k01 = out.k00 + w;
    out.k11 = out.k01 + 1;
    return out;
}

// Bilinear mix whose weights sum to 1. With s = 0.6 and t = 0 it is 0.4 of k00 plus 0.6 of k10.
inline FLOAT32 blend(const sample& p, const FLOAT32* d0)
{
    return (1 - p.s) * ((1 - p.t) * d0[p.k00] + p.t * d0[p.k01]) +
           p.s * ((1 - p.t) * d0[p.k10] + p.t * d0[p.k11]);
}

}  // namespace

// Each cell pulls its value from where the flow came from. d must not be d0, du or dv, since cells
// already written would be read again.
void ofxMSAFluidSolver::advect(INT32 kind, FLOAT32* d, const FLOAT32* d0, const FLOAT32* du, const FLOAT32* dv)
{
    const INT32 w = NX + 2;
    for (INT32 j = NY; j >= 1; j--)
        for (INT32 i = NX; i >= 1; i--) {
            const INT32 k = i + w * j;
            d[k] = blend(sample_at(i, j, NX, NY, deltaT, du[k], dv[k]), d0);
        }
    setBoundary(kind, d);
}

void ofxMSAFluidSolver::advectRGB(const FLOAT32* du, const FLOAT32* dv)
{
    const INT32 w = NX + 2;
    for (INT32 j = NY; j >= 1; j--)
        for (INT32 i = NX; i >= 1; i--) {
            const INT32 k = i + w * j;
            // The three channels share the velocity, so the position is traced once per cell.
            const sample p = sample_at(i, j, NX, NY, deltaT, du[k], dv[k]);
            r[k] = blend(p, rPrev);
            g[k] = blend(p, gPrev);
            b[k] = blend(p, bPrev);
        }
    setBoundaryRGB();
}

// Writes a force into uPrev and vPrev that pushes along the eddies to keep them from dying out.
// update has already added the sources these arrays held and adds this result in the same way.
void ofxMSAFluidSolver::vorticity()
{
    const INT32 w = NX + 2;
    auto omega = [&](INT32 k) { return 0.5f * ((u[k + w] - u[k - w]) - (v[k + 1] - v[k - 1])); };
    for (INT32 j = NY; j >= 1; j--)
        for (INT32 i = NX; i >= 1; i--) {
            const INT32 k = i + w * j;
            curl[k] = std::fabs(omega(k));
        }
    // The gradient of curl needs neighbours that the first loop has filled, which excludes the
    // outermost interior cells.
    for (INT32 j = NY - 1; j >= 2; j--)
        for (INT32 i = NX - 1; i >= 2; i--) {
            const INT32 k = i + w * j;
            const FLOAT32 dx = curl[k + 1] - curl[k - 1];
            const FLOAT32 dy = curl[k + w] - curl[k - w];
            // The small term prevents a division by zero where curl is flat. With dx = 3 and dy =
            // 4, f is 0.4 and the force is (-1.6, 1.2) times o.
            const FLOAT32 f = 2.0f / (std::sqrt(dx * dx + dy * dy) + 1e-6f);
            const FLOAT32 o = omega(k);
            uPrev[k] = -f * dy * o;
            vPrev[k] = f * dx * o;
        }
}

// Sources are rates per unit of time: 5 with a deltaT of 0.04 adds 0.2. Border cells are included.
void ofxMSAFluidSolver::addSource(FLOAT32* x, const FLOAT32* x0) const
{
    for (INT32 k = 0; k < cellCount; k++)
        x[k] += deltaT * x0[k];
}

// Clears the Prev arrays so that a source acts for a single update; a lasting one must be added
// again before each. Dye is capped at 1 before fading: 1.5 with a fadeSpeed of 0.03 becomes 0.97.
void ofxMSAFluidSolver::fade()
{
    const FLOAT32 keep = 1 - fadeSpeed;
    for (INT32 k = cellCount - 1; k >= 0; k--) {
        uPrev[k] = vPrev[k] = 0;
        rPrev[k] = 0;
        r[k] = std::fmin(r[k], 1.0f) * keep;
        if (rgbMode) {
            gPrev[k] = bPrev[k] = 0;
            g[k] = std::fmin(g[k], 1.0f) * keep;
            b[k] = std::fmin(b[k], 1.0f) * keep;
        }
    }
}

void ofxMSAFluidSolver::update()
{
    if (!ready)
        return;
    // On entry the Prev arrays hold the sources added since the last update. From here on they
    // alternate between input and scratch.
    addSource(u, uPrev);
    addSource(v, vPrev);
    if (vorticityConfinement) {
        vorticity();
        addSource(u, uPrev);
        addSource(v, vPrev);
    }
    // The solvers read Prev and write the current array, so the sourced velocity has to move to
    // Prev first.
    std::swap(u, uPrev);
    std::swap(v, vPrev);
    const FLOAT32 cells = static_cast<FLOAT32>(NX) * static_cast<FLOAT32>(NY);
    // A 100 x 100 grid with viscosity 0.0001 and deltaT 0.04 gives av = 0.04 and a divisor of
    // 1.16.
    const FLOAT32 av = cells * viscosity * deltaT;
    linearSolveUV(av, 1 + 4 * av);
    project(u, v, uPrev, vPrev);
    // The projected velocity moves to Prev because advection carries it along itself and needs an
    // unchanged copy to read.
    std::swap(u, uPrev);
    std::swap(v, vPrev);
    advect(1, u, uPrev, uPrev, vPrev);
    advect(2, v, vPrev, uPrev, vPrev);
    // Advection brings divergence back, so a second projection is needed before the dye uses the
    // velocity.
    project(u, v, uPrev, vPrev);
    const FLOAT32 ad = cells * colorDiffusion * deltaT;
    const bool diffuse = colorDiffusion != 0 && deltaT != 0;
    if (rgbMode) {
        addSource(r, rPrev);
        addSource(g, gPrev);
        addSource(b, bPrev);
        std::swap(r, rPrev);
        std::swap(g, gPrev);
        std::swap(b, bPrev);
        if (diffuse) {
            linearSolveRGB(ad, 1 + 4 * ad);
            // Swapping back leaves the dye in the Prev arrays, as when diffusion is skipped, so
            // the advection reads the same place in both cases.
            std::swap(r, rPrev);
            std::swap(g, gPrev);
            std::swap(b, bPrev);
        }
        advectRGB(u, v);
    } else {
        addSource(r, rPrev);
        std::swap(r, rPrev);
        if (diffuse) {
            linearSolve(r, rPrev, ad, 1 + 4 * ad);
            std::swap(r, rPrev);
        }
        advect(0, r, rPrev, u, v);
    }
    // Must come last: the Prev arrays now hold scratch values that the next update would otherwise
    // add as sources.
    fade();
}

void ofxMSAFluidSolver::randomizeColor()
{
    if (!ready)
        return;
    c_rand_lin& gen = random();
    auto draw = [&]() { return static_cast<FLOAT32>(static_cast<FLOAT64>(gen.next()) * 2.3283064370807974e-10); };
    for (INT32 i = NX + 1; i >= 1; i--)
        for (INT32 j = NY + 1; j >= 1; j--) {
            const INT32 k = index(i, j);
            // The value is also left in rPrev, where the next update adds it as a source: 0.5 with
            // a deltaT of 0.04 becomes 0.52 before the dye moves.
            r[k] = rPrev[k] = draw();
            if (rgbMode) {
                g[k] = gPrev[k] = draw();
                b[k] = bPrev[k] = draw();
            }
        }
}
