// The particle-solver module (bdd_flex.h): its factory and parameter table,
// the host buffers, the lattice and cloth builders, and the scene build,
// which checks a scripted scene and reports that no solver exists here.
// View thread only; the factory and the table are built before main.
#include "bdd/simulation/bdd_flex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "gol/core/gl_dispatch.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

c_factory_base* const factory_at_start = c_bdd_flex::get_factory();

const char* const init_mode_labels[] = {"Random Box", "Cloth", "Rigid Shapes", "Lua", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define FLEX_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&init_mode, Symbolic, "init_mode", 3, 0, 0, 3, init_mode_labels, 0) \
    ROW(&particle_nb_max, Int32, "particle_nb_max", 10000, 10000, 1, I_MAX, nullptr, 0) \
    ROW(&spring_nb_max, Int32, "spring_nb_max", 40000, 40000, 1, I_MAX, nullptr, 0) \
    ROW(&triangle_nb_max, Int32, "triangle_nb_max", 20000, 20000, 1, I_MAX, nullptr, 0) \
    ROW(&rigid_nb_max, Int32, "rigid_nb_max", 64, 64, 1, I_MAX, nullptr, 0) \
    ROW(&rigid_index_nb_max, Int32, "rigid_index_nb_max", 10000, 10000, 1, I_MAX, nullptr, 0) \
    ROW(&grid_uv_modulo, Int32, "grid_uv_modulo", 0, 0, 0, I_MAX, nullptr, 0) \
    ROW(&rigid_readback_to_cpu, Bool, "rigid_readback_to_cpu", 1, 0, 0, 1, nullptr, 0) \
    ROW(&point_size, Fp32, "point_size", 4, 4, 1, 64, nullptr, 0)

const c_param_def params[] = {FLEX_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_flex::PARAM_NB, "one row per parameter");

FLOAT32 no_negative_zero(FLOAT32 v)
{
    return v == 0 ? 0.f : v;
}

}  // namespace

// ------------------------------------------------------------ hosts

void c_particle_host::alloc(INT32 n)
{
    capacity = n < 0 ? 0 : n;
    count = requested = shapes_refused = 0;
    pos.assign((size_t)capacity * 4, 0.f);
    vel.assign((size_t)capacity * 3, 0.f);
    uv.assign((size_t)capacity * 2, 0.f);
    active.assign((size_t)capacity, 0);
    phase.assign((size_t)capacity, 0);
    rigid.assign((size_t)capacity, -1);
}

INT32 c_particle_host::append(const FLOAT32* xyz, FLOAT32 inv_mass, const FLOAT32* velocity, const FLOAT32* uv_pair,
                              INT32 particle_phase)
{
    requested++;
    if (count >= capacity)
        return -1;
    const size_t i = (size_t)count;
    for (INT32 a = 0; a < 3; ++a) {
        pos[i * 4 + a] = xyz[a];
        vel[i * 3 + a] = velocity[a];
    }
    pos[i * 4 + 3] = no_negative_zero(inv_mass);
    uv[i * 2] = uv_pair ? uv_pair[0] : 0.f;
    uv[i * 2 + 1] = uv_pair ? uv_pair[1] : 0.f;
    active[i] = count;
    phase[i] = particle_phase;
    rigid[i] = -1;
    return count++;
}

void c_spring_host::alloc(INT32 n)
{
    capacity = n < 0 ? 0 : n;
    count = requested = 0;
    indices.assign((size_t)capacity * 2, 0);
    stiffness.assign((size_t)capacity, 0.f);
    factor.assign((size_t)capacity, 0.f);
    rest.assign((size_t)capacity, 0.f);
}

void c_spring_host::append(INT32 a, INT32 b, FLOAT32 spring_stiffness, FLOAT32 rest_factor)
{
    requested++;
    if (count >= capacity)
        return;
    const size_t i = (size_t)count++;
    indices[i * 2] = a;
    indices[i * 2 + 1] = b;
    stiffness[i] = spring_stiffness;
    factor[i] = rest_factor;
}

void c_triangle_host::alloc(INT32 n)
{
    capacity = n < 0 ? 0 : n;
    count = requested = 0;
    indices.assign((size_t)capacity * 3, 0);
    normals.assign((size_t)capacity * 3, 0.f);
}

void c_triangle_host::append(INT32 a, INT32 b, INT32 c, const FLOAT32* normal)
{
    if (count >= capacity)
        return;
    const size_t i = (size_t)count++;
    const INT32 abc[3] = {a, b, c};
    for (INT32 k = 0; k < 3; ++k) {
        indices[i * 3 + k] = abc[k];
        normals[i * 3 + k] = normal[k];
    }
}

void c_rigid_host::alloc(INT32 bodies, INT32 index_nb)
{
    capacity = bodies < 0 ? 0 : bodies;
    index_capacity = index_nb < 0 ? 0 : index_nb;
    count = index_count = requested = index_requested = 0;
    offsets.assign(1, 0);
    indices.clear();
    stiffness.clear();
    rest_translation.clear();
    rest_rotation.clear();
    centers.clear();
    tags.clear();
}

void c_rigid_host::append(const flex_rigid_request& r)
{
    const INT32 n = (INT32)r.indices.size();
    requested++;
    index_requested += n;
    if (count >= capacity) {
        print_error("%s() Maximum rigid nb %d reached : Skipping", "c_rigid_host::append", capacity);
        return;
    }
    if (index_count + n > index_capacity) {
        print_error("%s() Maximum rigid indices nb %d reached : Skipping", "c_rigid_host::append", index_capacity);
        return;
    }
    offsets.resize((size_t)count + 1);
    indices.insert(indices.end(), r.indices.begin(), r.indices.end());
    index_count += n;
    offsets.push_back(index_count);
    stiffness.push_back(r.stiffness);
    rest_translation.insert(rest_translation.end(), r.rest_translation, r.rest_translation + 3);
    rest_rotation.insert(rest_rotation.end(), r.rest_rotation, r.rest_rotation + 4);
    tags.push_back(r.tag);
    count++;
}

// ------------------------------------------------------------ builders

namespace {

void append_rigid(c_rigid_host& rigids, const flex_shape_request& r, std::vector<INT32>&& placed)
{
    if (!r.rigid)
        return;
    flex_rigid_request body;
    body.stiffness = r.rigid_stiffness;
    body.tag = r.rigid_tag;
    body.indices = std::move(placed);
    rigids.append(body);
}

// Refuses a shape of `needed` particles (counted in 64 bits) that the room
// left cannot take: one line, the refusal counted; false.
bool shape_fits(c_particle_host& particles, C_PCHAR builder, C_PCHAR shape, INT64 needed)
{
    if (needed <= particles.room())
        return true;
    print_error("%s() the %s needs %lld particles, %d are left of %d: nothing appended.", builder, shape,
                static_cast<long long>(needed), particles.room(), particles.capacity);
    particles.shapes_refused++;
    return false;
}

// A shape whose count was only estimated filled the buffer on the way:
// what it placed is taken back, then refused as above.
bool shape_undo(c_particle_host& particles, INT32 base, C_PCHAR builder, C_PCHAR shape)
{
    particles.requested -= particles.count - base;
    particles.count = base;
    print_error("%s() the %s needs more particles than the %d left of %d: nothing appended.", builder, shape,
                particles.capacity - base, particles.capacity);
    particles.shapes_refused++;
    return false;
}

// Places one lattice particle; its index joins placed. False when the
// buffer is full (nothing placed).
bool place(c_particle_host& particles, const flex_shape_request& r, const FLOAT32* p, std::vector<INT32>& placed)
{
    const INT32 at = particles.append(p, r.inv_mass, r.vel, nullptr, r.phase);
    if (at < 0) {
        particles.requested--;
        return false;
    }
    placed.push_back(at);
    return true;
}

// Below this side a ball (or disc) is small enough to count by placing it;
// from it on the lattice holds at least 0.3 n^3 (a ball) or 0.6 n^2 (a
// disc) points, which refuses a huge shape before any loop runs.
constexpr INT32 SHAPE_ESTIMATE_SIDE = 21;

}  // namespace

bool flex_create_grid(c_particle_host& particles, c_rigid_host& rigids, const flex_shape_request& r,
                      const FLOAT32* mask, INT64 mask_nb)
{
    if (r.nx <= 0 || r.ny <= 0 || r.nz <= 0)
        return true;
    // The columns the mask leaves out, then the exact count.
    const INT64 columns = static_cast<INT64>(r.nx) * r.ny;
    INT64 skipped = 0;
    const INT64 masked = mask ? std::min(columns, mask_nb) : 0;
    for (INT64 k = 0; k < masked; ++k)
        if (!std::isnan(mask[k]) && mask[k] != 1.0f)
            skipped++;
    // Columns and depth are each below 2^31 but their product may not fit
    // 64 bits: saturated, it is refused all the same.
    const INT64 filled = columns - skipped;
    const INT64 needed = filled > INT64_MAX / r.nz ? INT64_MAX : filled * r.nz;
    char shape[96];
    std::snprintf(shape, sizeof shape, "box of %d x %d x %d", r.nx, r.ny, r.nz);
    if (!shape_fits(particles, "flex_create_grid", shape, needed))
        return false;
    if (needed == 0)
        return true;
    const FLOAT32 s = r.spacing;
    std::vector<INT32> placed;
    placed.reserve(static_cast<size_t>(needed));
    INT64 k = 0;
    for (INT32 i = 0; i < r.nx; ++i)
        for (INT32 j = 0; j < r.ny; ++j, ++k) {
            // Columns beyond the mask's values are filled.
            if (k < masked && !std::isnan(mask[k]) && mask[k] != 1.0f)
                continue;
            for (INT32 m = 0; m < r.nz; ++m) {
                const FLOAT32 p[3] = {r.pos[0] + i * s - r.nx * s / 2, r.pos[1] + j * s - r.ny * s / 2,
                                      r.pos[2] + m * s - r.nz * s / 2};
                place(particles, r, p, placed);
            }
        }
    append_rigid(rigids, r, std::move(placed));
    return true;
}

bool flex_create_sphere(c_particle_host& particles, c_rigid_host& rigids, const flex_shape_request& r)
{
    const INT32 n = r.nx;
    if (n <= 0) {
        append_rigid(rigids, r, {});
        return true;
    }
    char shape[96];
    std::snprintf(shape, sizeof shape, "ball of %d", n);
    if (n >= SHAPE_ESTIMATE_SIDE &&
        !shape_fits(particles, "flex_create_sphere", shape, static_cast<INT64>(0.3 * n * (double)n * n)))
        return false;
    const FLOAT32 s = r.spacing, c = n / 2.f, r2 = n * n / 4.f;
    const INT32 base = particles.count;
    std::vector<INT32> placed;
    for (INT32 i = 0; i < n; ++i)
        for (INT32 j = 0; j < n; ++j)
            for (INT32 k = 0; k < n; ++k) {
                if ((i - c) * (i - c) + (j - c) * (j - c) + (k - c) * (k - c) > r2)
                    continue;
                const FLOAT32 p[3] = {r.pos[0] + i * s - n * s / 2, r.pos[1] + j * s - n * s / 2,
                                      r.pos[2] + k * s - n * s / 2};
                if (!place(particles, r, p, placed))
                    return shape_undo(particles, base, "flex_create_sphere", shape);
            }
    append_rigid(rigids, r, std::move(placed));
    return true;
}

bool flex_create_cylinder(c_particle_host& particles, c_rigid_host& rigids, const flex_shape_request& r)
{
    const INT32 n = r.nx, h = r.nz;
    if (n <= 0 || h <= 0) {
        append_rigid(rigids, r, {});
        return true;
    }
    char shape[96];
    std::snprintf(shape, sizeof shape, "cylinder of %d x %d", n, h);
    if (n >= SHAPE_ESTIMATE_SIDE &&
        !shape_fits(particles, "flex_create_cylinder", shape, static_cast<INT64>(0.6 * n * (double)n * h)))
        return false;
    const FLOAT32 s = r.spacing, c = n / 2.f, r2 = n * n / 4.f;
    const INT32 base = particles.count;
    std::vector<INT32> placed;
    for (INT32 i = 0; i < n; ++i)
        for (INT32 j = 0; j < n; ++j) {
            if ((i - c) * (i - c) + (j - c) * (j - c) > r2)
                continue;
            for (INT32 k = 0; k < h; ++k) {
                const FLOAT32 p[3] = {r.pos[0] + i * s - n * s / 2, r.pos[1] + j * s - n * s / 2,
                                      r.pos[2] + k * s - h * s / 2};
                if (!place(particles, r, p, placed))
                    return shape_undo(particles, base, "flex_create_cylinder", shape);
            }
        }
    append_rigid(rigids, r, std::move(placed));
    return true;
}

bool flex_create_cloth_grid(INT32 axis, c_particle_host& particles, c_spring_host& springs,
                            c_triangle_host& triangles, const flex_cloth_request& r)
{
    if (axis < 0 || axis > 2)
        return false;
    if (r.nb_u < 1 || r.nb_v < 1)
        return true;
    // The axes of u and v for each normal axis.
    static const INT32 u_axis[3] = {1, 2, 0}, v_axis[3] = {2, 0, 1};
    const INT32 au = u_axis[axis], av = v_axis[axis];
    const INT32 nu = r.nb_u, nv = r.nb_v, d = r.stride < 2 ? 0 : r.stride;
    char shape[96];
    std::snprintf(shape, sizeof shape, "cloth of %d x %d", r.nb_u, r.nb_v);
    if (!shape_fits(particles, "flex_create_cloth_grid", shape, static_cast<INT64>(r.nb_u) * r.nb_v))
        return false;
    FLOAT32 normal[3] = {0, 0, 0};
    normal[axis] = 1;
    const FLOAT32 zero[3] = {0, 0, 0};
    const INT32 base = particles.count;
    for (INT32 i = 0; i < nv; ++i)
        for (INT32 j = 0; j < nu; ++j) {
            const INT32 z = base + i * nu + j;
            FLOAT32 p[3];
            p[axis] = r.center[axis];
            p[au] = r.center[au] + ((FLOAT32)j / nu - 0.5f) * r.size_u;
            p[av] = r.center[av] + ((FLOAT32)i / nv - 0.5f) * r.size_v;
            const bool border_i = i == 0 || i == nv - 1, border_j = j == 0 || j == nu - 1;
            const bool pinned = r.pin == 1 ? (border_i || border_j) : r.pin == 2 ? (border_i && border_j)
                                : r.pin == 3 ? i == nv - 1 : false;
            const FLOAT32 uv[2] = {(FLOAT32)j / nu, (FLOAT32)i / nv};
            particles.append(p, pinned ? 0.f : r.inv_mass, zero, uv, r.phase);
            if (i > 0 && j > 0) {
                triangles.append(z - nu - 1, z - nu, z, normal);
                triangles.append(z - nu - 1, z, z - 1, normal);
            }
            const bool row_ok = d == 0 || i % d == 0, col_ok = d == 0 || j % d == 0;
            if (r.spring_use[0]) {
                if (j > 0 && row_ok)
                    springs.append(z, z - 1, r.spring_stiffness[0], r.spring_factor[0]);
                if (i > 0 && col_ok)
                    springs.append(z, z - nu, r.spring_stiffness[0], r.spring_factor[0]);
            }
            if (r.spring_use[1]) {
                if (j >= 2 && row_ok)
                    springs.append(z, z - 2, r.spring_stiffness[1], r.spring_factor[1]);
                if (i >= 2 && col_ok)
                    springs.append(z, z - 2 * nu, r.spring_stiffness[1], r.spring_factor[1]);
            }
            if (r.spring_use[2] && i > 0) {
                if (j < nu - 1)
                    springs.append(z, z - nu + 1, r.spring_stiffness[2], r.spring_factor[2]);
                if (j > 0)
                    springs.append(z, z - nu - 1, r.spring_stiffness[2], r.spring_factor[2]);
            }
        }
    return true;
}

// ------------------------------------------------------------ module

c_factory_base* c_bdd_flex::get_factory()
{
    static c_factory<c_bdd_flex> factory("bdd_flex", c_bdd::get_factory(), "Flex Simulation", "bdd_flex",
                                         "sub_menu = \"Simulation\";");
    return &factory;
}

c_bdd_flex::c_bdd_flex(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
    particles.alloc(particle_nb_max);
    springs.alloc(spring_nb_max);
    triangles.alloc(triangle_nb_max);
    rigids.alloc(rigid_nb_max, rigid_index_nb_max);
}

c_bdd_flex::~c_bdd_flex()
{
    delete solver;
    solver = nullptr;
}

void c_bdd_flex::param_bind()
{
    param_attach();
}

void c_bdd_flex::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_name_param();
    void* const values[] = {FLEX_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

bool c_bdd_flex::scene_fits()
{
    bool fits = true;
    const auto overflow = [&](C_PCHAR what, INT32 needed, INT32 capacity, bool refuses) {
        print_error("%s overflow (needed)   :    %i.", what, needed);
        print_error("%s overflow (capacity) :    %i.", what, capacity);
        if (refuses)
            fits = false;
    };
    if (particles.requested >= particles.capacity)
        overflow("particle", particles.requested, particles.capacity, true);
    if (springs.count >= springs.capacity)
        overflow("spring", springs.requested, springs.capacity, true);
    if (triangles.requested >= triangles.capacity)
        overflow("triangle", triangles.requested, triangles.capacity, true);
    if (rigids.requested >= rigids.capacity)
        overflow("rigid", rigids.requested, rigids.capacity, true);
    if (rigids.index_requested >= rigids.index_capacity)
        overflow("rigid index", rigids.index_requested, rigids.index_capacity, false);
    if (particles.shapes_refused > 0) {
        print_error("%d shapes did not fit the particle buffer of %d: the scene is not built.",
                    particles.shapes_refused, particles.capacity);
        fits = false;
    }
    for (INT32 s = 0; s < springs.count * 2; ++s)
        if (springs.indices[(size_t)s] < 0 || springs.indices[(size_t)s] >= particles.capacity) {
            print_error("spring %d names particle %d, the particle capacity is %d.", s / 2,
                        springs.indices[(size_t)s], particles.capacity);
            fits = false;
            break;
        }
    return fits;
}

void c_bdd_flex::update()
{
    if (!rebuild_request)
        return;
    rebuild_request = false;
    if (particles.capacity != particle_nb_max)
        particles.alloc(particle_nb_max);
    if (springs.capacity != spring_nb_max)
        springs.alloc(spring_nb_max);
    if (triangles.capacity != triangle_nb_max)
        triangles.alloc(triangle_nb_max);
    if (rigids.capacity != rigid_nb_max || rigids.index_capacity != rigid_index_nb_max)
        rigids.alloc(rigid_nb_max, rigid_index_nb_max);
    if (init_mode != INIT_LUA || !script_scene)
        return;
    script_scene = false;
    if (!scene_fits())
        return;
    // Rest lengths from the factors, rigid centres from their particles.
    for (INT32 s = 0; s < springs.count; ++s) {
        const FLOAT32* a = &particles.pos[(size_t)springs.indices[(size_t)s * 2] * 4];
        const FLOAT32* b = &particles.pos[(size_t)springs.indices[(size_t)s * 2 + 1] * 4];
        springs.rest[(size_t)s] = springs.factor[(size_t)s] * std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    }
    rigids.centers.assign((size_t)rigids.count * 3, 0.f);
    for (INT32 b = 0; b < rigids.count; ++b) {
        const INT32 from = rigids.offsets[(size_t)b], to = rigids.offsets[(size_t)b + 1];
        INT32 n = 0;
        for (INT32 k = from; k < to; ++k) {
            const INT32 p = rigids.indices[(size_t)k];
            if (p < 0 || p >= particles.count)
                continue;
            particles.rigid[(size_t)p] = b;
            for (INT32 a = 0; a < 3; ++a)
                rigids.centers[(size_t)b * 3 + a] += particles.pos[(size_t)p * 4 + a];
            n++;
        }
        for (INT32 a = 0; n > 0 && a < 3; ++a)
            rigids.centers[(size_t)b * 3 + a] /= (FLOAT32)n;
    }
    // The solver would take the buffers here; it does not exist on this
    // system, so the scene stays on the host and is drawn from there.
    if (solver == nullptr && !solver_reported) {
        print_error("no particle solver on this system: the scene of %d particles is kept but not simulated.",
                    particles.count);
        solver_reported = true;
    }
}

void c_bdd_flex::draw()
{
    if (particles.count < 1)
        return;
    qgl::glPointSize(point_size);
    qgl::glBegin(GL_POINTS);
    for (INT32 i = 0; i < particles.count; ++i)
        qgl::glVertex3fv(&particles.pos[(size_t)i * 4]);
    qgl::glEnd();
    qgl::glPointSize(1);
}
