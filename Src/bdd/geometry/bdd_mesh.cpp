// The wave mesh module (bdd_mesh.h): factory and parameter table, the
// buffers and the two periodic functions, the per-frame heights, the normals
// and the strip drawing. View thread only; the factory and the table are
// built before main.
#include "bdd/geometry/bdd_mesh.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/clock.h"
#include "base/mem.h"
#include "bdd/bdd_rows.h"
#include "gol/core/gl_dispatch.h"
#include "math/fn1d.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

constexpr C_PCHAR TAG_FREE = "c_bdd_mesh::dealloc";
// The first factor is widened to 64 bits before the product is taken: 103041 points of 12 bytes
// make 1236492 bytes a buffer.
constexpr UINT64 BUFFER_BYTES = static_cast<UINT64>(c_bdd_mesh::POINT_CAPACITY) * 3 * sizeof(FLOAT32);

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_mesh::get_factory();

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define MESH_ROWS(ROW) \
    ROW(&pertub_factor_x, Fp32, "pertub factor X", 0.1f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&pertub_factor_z, Fp32, "pertub factor Z", 0.1f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor_z, Fp32, "factor Z", 0.1f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&pertub_type, Int32, "pertub type", 0, 1, 0, 8, nullptr, 0)

const c_param_def params[] = {MESH_ROWS(BDD_ROW_DEF)};
// PARAM_NB is also the count handed to param_init_with and bind, so a row added without raising it
// stops the build.
static_assert(std::size(params) == c_bdd_mesh::PARAM_NB, "one row per parameter");

// -1 when h is not above -1 (a NaN included), else at most 1.
FLOAT32 clamp_unit(FLOAT32 h)
{
    return h > -1 ? std::min(h, 1.f) : -1.f;
}

}  // namespace

c_factory_base* c_bdd_mesh::get_factory()
{
    static c_factory<c_bdd_mesh> factory("bdd_mesh", c_bdd::get_factory(), "Wave Mesh", "bdd_mesh",
                                   "sub_menu=\"Old\";");
    return &factory;
}

c_bdd_mesh::c_bdd_mesh(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
    nb_u = nb_v = 0;
    normals_dirty = true;
    // The buffers are sized by POINT_CAPACITY and not by nb_u and nb_v, so they can be made while
    // both are still 0. The call from the constructor runs this class's own alloc, not an
    // override.
    alloc();
    nb_u = nb_v = 42;
}

c_bdd_mesh::~c_bdd_mesh()
{
    dealloc();
}

void c_bdd_mesh::param_attach()
{
    if (_params.data == nullptr)
        return;
    void* const values[] = {MESH_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_mesh::alloc()
{
    // The pointers start null in the class, so the first call has nothing to release; a later one
    // drops the old buffers and functions before their pointers are overwritten.
    dealloc();
    // Cleared, so that a draw before the first update shows a flat grid.
    points = static_cast<FLOAT32*>(mem::malloc(BUFFER_BYTES, "MALLOC"));
    // Either allocation may fail without stopping the rest: update and draw return without points,
    // and draw sends no normals when only that buffer is absent.
    normals = static_cast<FLOAT32*>(mem::malloc(BUFFER_BYTES, "MALLOC"));
    for (FLOAT32* b : {points, normals})
        if (b)
            std::memset(b, 0, BUFFER_BYTES);
    wave_fm = new c_fn1d_fm_add();
    wave_fm->compute();
    wave_pertub = new c_fn1d_phase_pertub(4);
    wave_pertub->set_range(0.3333333f, 1.6666667f);
    wave_pertub->compute();
    normals_dirty = true;
}

void c_bdd_mesh::dealloc()
{
    mem::free(points, TAG_FREE);
    mem::free(normals, TAG_FREE);
    // Clearing the pointers lets the destructor follow an explicit dealloc without releasing
    // anything twice.
    points = normals = nullptr;
    delete wave_fm;
    delete wave_pertub;
    wave_fm = nullptr;
    wave_pertub = nullptr;
}

// u changes along a row, v from row to row, and w is a row offset without the clock, read by types
// 0 and 1 only. Those two types are held to -1 .. 1; the sums and products of types 2 to 6 go out
// as they are. A function that is absent counts as 0.
FLOAT32 c_bdd_mesh::height_at(FLOAT32 u, FLOAT32 v, FLOAT32 w) const
{
    auto f = [&](FLOAT32 s) { return wave_fm ? wave_fm->get(s) : 0.f; };
    auto g = [&](FLOAT32 s) { return wave_pertub ? wave_pertub->get(s) : 0.f; };
    switch (pertub_type) {
    case 0:
        return clamp_unit(wave_fm ? wave_fm->get_stepped_blend(u, w, factor_z) : 0.f);
    case 1:
        return clamp_unit(f(u + 2 * w * factor_z) + f(u));
    case 2:
        return f(v) + f(u);
    case 3:
        return f(v) * f(u);
    case 4:
        return g(u);
    case 5:
        return g(v) + g(u);
    case 6:
        return g(v) * g(u);
    default:
        // 7 has no height function of its own: flat, like 8.
        return 0;
    }
}

void c_bdd_mesh::update()
{
    // Fewer than 2 points a side would make the steps below divide by zero, and a grid above the
    // capacity would be written past the end of the buffer.
    if (points == nullptr || nb_u < 2 || nb_v < 2 || nb_u * nb_v > POINT_CAPACITY)
        return;
    const FLOAT32 t = static_cast<FLOAT32>(clock_time);
    // 42 points have 41 gaps, so the step is 4 / 41, about 0.098, and the last point lands on 2
    // but for rounding.
    const FLOAT32 dx = 4.f / static_cast<FLOAT32>(nb_u - 1), dz = 4.f / static_cast<FLOAT32>(nb_v - 1);
    const FLOAT32 px = pertub_factor_x, pz = pertub_factor_z;
    FLOAT32* p = points;
    FLOAT32 z = -2;
    for (INT32 r = 0; r < nb_v; ++r, z += dz) {
        FLOAT32 x = -2;
        // Half of z lies in -1 .. 1, so the factor is the largest distance from the clock: with
        // 0.1 the rows read the function between t - 0.1 and t + 0.1. The columns do the same with
        // x and px.
        const FLOAT32 v = t + 0.5f * z * pz;
        const FLOAT32 w = 0.5f * z * pz * px;
        for (INT32 c = 0; c < nb_u; ++c, x += dx, p += 3) {
            p[0] = x;
            p[1] = height_at(t + 0.5f * x * px, v, w);
            p[2] = z;
        }
    }
    // Normals are only marked stale here; draw computes them when they are wanted.
    normals_dirty = true;
}

void c_bdd_mesh::refresh_normals()
{
    if (!normals_dirty || points == nullptr || normals == nullptr)
        return;
    auto at = [&](INT32 r, INT32 c) { return points + 3 * (r * nb_u + c); };
    // The outer ring lacks a neighbour on at least one side. Its normals keep the zeros from
    // alloc, and draw never sends them.
    for (INT32 r = 1; r < nb_v - 1; ++r)
        for (INT32 c = 1; c < nb_u - 1; ++c) {
            const FLOAT32 *right = at(r, c + 1), *left = at(r, c - 1), *up = at(r - 1, c), *down = at(r + 1, c);
            const FLOAT32 a[3] = {right[0] - left[0], right[1] - left[1], right[2] - left[2]};
            const FLOAT32 b[3] = {up[0] - down[0], up[1] - down[1], up[2] - down[2]};
            FLOAT32* n = normals + 3 * (r * nb_u + c);
            // The product a x b points up for a flat grid: a = (2dx, 0, 0) and b = (0, 0, -2dz)
            // give (0, 4 dx dz, 0). Swapping the factors would turn each normal over.
            n[0] = a[1] * b[2] - a[2] * b[1];
            n[1] = a[2] * b[0] - a[0] * b[2];
            n[2] = a[0] * b[1] - a[1] * b[0];
        }
    normals_dirty = false;
}

void c_bdd_mesh::draw()
{
    if (points == nullptr)
        return;
    const UINT32 mode = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_TRIANGLE_STRIP;
    const bool with_normals = wants_normals() && normals != nullptr;
    if (with_normals)
        refresh_normals();
    // Each pass joins rows k and k + 1, so the last k is nb_v - 3. With 42 rows that makes 39
    // strips over rows 1 to 40; below 4 rows nothing is drawn.
    for (INT32 k = 1; k <= nb_v - 3; ++k) {
        qgl::glBegin(mode);
        // The two rows alternate at each column, the zigzag order a triangle strip needs; 40
        // columns give 80 vertices.
        for (INT32 c = 1; c <= nb_u - 2; ++c)
            for (INT32 r : {k, k + 1}) {
                const INT32 i = 3 * (r * nb_u + c);
                if (with_normals)
                    qgl::glNormal3fv(normals + i);
                qgl::glVertex3fv(points + i);
            }
        qgl::glEnd();
    }
}
