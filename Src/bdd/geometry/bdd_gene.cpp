// The generic primitive module (bdd_gene.h): factory, kind names,
// parameter table, the one-time set-up of the fractal lists, the level load
// and the drawing of the twelve kinds. View thread only.
#include "bdd/geometry/bdd_gene.h"

#include <cmath>

#include "base/print.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/geometry/bdd_gene_fractal.h"
#include "bdd/geometry/bdd_gene_level.h"
#include "draw/bsp.h"
#include "draw/curves.h"
#include "draw/shapes.h"
#include "draw/solids.h"
#include "draw/teapot.h"
#include "files/dir.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;

// Sized by SHAPE_NB: a surplus name doesn't compile, but a forgotten one leaves a null entry that
// shape_name() would return.
const char* const shape_names[c_bdd_gene::SHAPE_NB] = {
    "Dust", "Faces", "Fractal", "Quake", "Teapot", "Light Box",
    "Box", "Cube", "Tetrahedron", "Octahedron", "Icosahedron", "Dodecahedron"};
// The option lists carry no count; a null entry ends them.
const char* const model_names[] = {"CURRENT", "Owner", nullptr};
const char* const multiple_names[] = {"CURRENT", "none", "Owner", nullptr};

// Each row: its storage (null: one of the module base's standard rows, bound
// by attach_layer_params), type, name, default, initial, minimum, maximum,
// options.
#define GENE_ROWS(ROW) \
    ROW(nullptr, param_type::Reference, "name_symbo", 0, 0, 0, 0, nullptr) \
    ROW(nullptr, param_type::Bool | PARAM_TYPE_NOT_SAVED, "\"use_model\"", 1, 0, 0, 1, model_names) \
    ROW(nullptr, param_type::Symbolic | PARAM_TYPE_NOT_SAVED, "\"use_multiple\"", 0, 1, 0, 2, multiple_names) \
    ROW(&center[0], param_type::Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&center[1], param_type::Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&center[2], param_type::Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr)

// The row list is expanded twice, here without its storage column and in param_attach() with that
// column alone, so both keep the same order. The value field stays null because this table is
// shared by all instances.
const c_param_def gene_params[] = {
#define GENE_DEF(storage, type, name, def, ina, min, max, options) {type, name, def, ina, min, max, nullptr, options},
    GENE_ROWS(GENE_DEF)
#undef GENE_DEF
};
// param_attach() walks PARAM_NB entries of an array built from the same rows, so a row added
// without raising the count has to stop the build.
static_assert(sizeof(gene_params) / sizeof(gene_params[0]) == c_bdd_gene::PARAM_NB, "the generic primitive has 6 rows");

// Registered at start, so that the class branch names its shapes.
const bool registered = [] {
    // Runs during static initialisation. The factory is a static inside get_factory(), so it is
    // built by the call itself, whatever order the units start in.
    bdd_gene_shape_name = &c_bdd_gene::shape_name;
    c_bdd_gene::get_factory();
    return true;
}();

}  // namespace

C_PCHAR c_bdd_gene::shape_name(INT32 i)
{
    return (i >= 0 && i < SHAPE_NB) ? shape_names[i] : nullptr;
}

c_factory_base* c_bdd_gene::get_factory()
{
    // The parent's factory is fetched as an argument, so it exists before this one is built.
    static c_factory<c_bdd_gene> factory("bdd_gene", c_bdd::get_factory(), "Primitive Generic", "bdd_gene",
                                         "sub_menu=\"Primitive Base\";");
    return &factory;
}

c_bdd_gene::c_bdd_gene(c_factory_base* factory) : c_bdd(factory)
{
    (void)registered;
    param_init_with(gene_params, PARAM_NB);
    // The shared fractal set-up runs while this is the class's one live
    // instance: a new instance beside others leaves the scene they draw.
    if (get_factory()->nb_obj == 1)
        fractal_init();
    // The level isn't loaded here: update() does it the first time it finds the kind to be QUAKE.
    level_loaded = false;
}

c_bdd_gene::~c_bdd_gene() = default;

void c_bdd_gene::param_bind()
{
    param_attach();
}

// Points each row at this object's own member, which is what makes the shared table serve one
// instance.
void c_bdd_gene::param_attach()
{
    // The loop below reaches row PARAM_NB - 1, so a missing or shorter table is left alone.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_layer_params();
    void* const values[] = {
#define GENE_VALUE(storage, ...) storage,
        GENE_ROWS(GENE_VALUE)
#undef GENE_VALUE
    };
    // Rows with null storage are skipped, which preserves what attach_layer_params() has just
    // bound.
    for (INT32 i = 0; i < PARAM_NB; ++i)
        if (values[i])
            _params.get_param(i)->value = values[i];
}

// Ten steps per unit of resolution, truncated: 1.25 gives 12.
INT32 c_bdd_gene::count_of(FLOAT32 resolution)
{
    const FLOAT32 n = 10.f * resolution;
    // 2147483520 is the largest float below 2^31, so no accepted value can overflow the cast.
    // Zero, negative, NaN and too large inputs all give 0, which draw() treats as nothing to draw
    // for dust and the teapot.
    return n > 0 && n < 2147483520.f ? static_cast<INT32>(n) : 0;
}

void c_bdd_gene::update()
{
    if (c_obj_ui* layer = get_layer())
        if (bdd_layer_service.class_index) {
            // The class index counts from 1, so 3 becomes kind 2. An index below 1 keeps the kind
            // from the previous update.
            const INT32 index = bdd_layer_service.class_index(layer);
            if (index >= 1)
                kind = index - 1;
        }
    FLOAT32 s[3] = {1, 1, 1};
    INT32 axis = 2;
    // When the hook is missing or returns false, the size and axis of the last successful call
    // stay in use.
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, s)) {
        model_axis = axis;
        // The sizes are rotated to follow the axis: for axis 0, (1, 2, 3) is stored as (3, 1, 2).
        // An axis outside 0 to 2 is remembered but leaves the size unchanged.
        if (axis == 0) {
            size[0] = s[2], size[1] = s[0], size[2] = s[1];
        } else if (axis == 1) {
            size[0] = s[1], size[1] = s[2], size[2] = s[0];
        } else if (axis == 2) {
            size[0] = s[0], size[1] = s[1], size[2] = s[2];
        }
    }
    if (kind != QUAKE || level_loaded)
        return;
    // Once per instance, whatever the outcome.
    level_loaded = true;
    // The current directory is set before LEVEL_FILE is opened by name.
    c_dir::change(c_dir::get_def().c_str(), false);
    // The reader's state is global, so a file already open there counts as a failed open. The
    // chain ends at the first failure, so at most one message is shown.
    if (g_bsp.file != nullptr) {
        box_error("Error opening bsp file.");
    } else if (bsp_open(LEVEL_FILE) != 0) {
        box_error("Error opening bsp file.");
    } else if (bsp_load_level() != 0) {
        box_error("Error loading level.");
    }
    // Reached on success and on each failure alike.
    bsp_close();
}

// Rotates the stored size by the axis once more: with axis 0, a stored (3, 1, 2) gives half
// extents (1, 1.5, 0.5). draw() and intersect_ray() both take them from here, so the picked box
// matches the drawn one.
void c_bdd_gene::box_half_extents(FLOAT32 h[3]) const
{
    const FLOAT32* s = size;
    if (model_axis == 0) {
        h[0] = s[2] / 2, h[1] = s[0] / 2, h[2] = s[1] / 2;
    } else if (model_axis == 1) {
        h[0] = s[1] / 2, h[1] = s[2] / 2, h[2] = s[0] / 2;
    } else {
        h[0] = s[0] / 2, h[1] = s[1] / 2, h[2] = s[2] / 2;
    }
}

namespace {

void scale_uniform(FLOAT32 s)
{
    if (s != 1.f)
        GOL::scalef(s, s, s);
}

// The light box's four faces in the unit cube around the cut corner.
void draw_light_box()
{
    // The count says how many of the five vertices are real; the triangle's last two are zero
    // filler and aren't sent.
    struct face {
        FLOAT32 normal[3];
        INT32 count;
        FLOAT32 v[5][3];
    };
    // The cut corner is the origin. The triangle crosses each axis at 0.5, and the pentagons are
    // the squares on z = 0, x = 0 and y = 0 without that corner. Their normals point into the
    // cube.
    static const face faces[4] = {
        {{1, 1, 1}, 3, {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}},
        {{0, 0, 1}, 5, {{1, 1, 0}, {0, 1, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}, {1, 0, 0}}},
        {{1, 0, 0}, 5, {{0, 1, 1}, {0, 0, 1}, {0, 0, 0.5f}, {0, 0.5f, 0}, {0, 1, 0}}},
        {{0, 1, 0}, 5, {{1, 0, 1}, {1, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 0, 1}}},
    };
    const bool normals = bdd_layer_service.wants_normals && bdd_layer_service.wants_normals();
    for (const face& f : faces) {
        qgl::glBegin(GL_POLYGON);
        if (normals)
            qgl::glNormal3fv(f.normal);
        for (INT32 k = 0; k < f.count; ++k)
            qgl::glVertex3fv(f.v[k]);
        qgl::glEnd();
    }
}

}  // namespace

void c_bdd_gene::draw()
{
    const FLOAT32 res = bdd_layer_service.resolution ? bdd_layer_service.resolution() : 1.f;
    // Without a resolution hook the factor is 1, which gives 10 steps.
    const INT32 n = count_of(res);
    const FLOAT32* c = center;
    switch (kind) {
    case DUST:
        GOL::push_matrix_gl();
        scale_uniform(size[0]);
        if (bdd_layer_service.draw_dust && n > 0)
            bdd_layer_service.draw_dust(n);
        GOL::pop_matrix_gl();
        return;
    case FACES: draw_grid_square(size[0], 0, n); return;
    case FRACTAL:
    case QUAKE:
        GOL::push_matrix_gl();
        // Moving before scaling keeps the centre unscaled: a centre of 2 with size 3 stays at 2
        // instead of going to 6.
        GOL::translatef(c[0], c[1], c[2]);
        scale_uniform(size[0]);
        if (kind == FRACTAL)
            fractal_draw();
        else
            bsp_draw_level();
        GOL::pop_matrix_gl();
        return;
    case TEAPOT:
        if (n > 0)
            draw_teapot(center, size, n);
        return;
    case BOX:
    case CUBE: {
        // A cube takes its first size for all three axes, while a box uses the rotated extents.
        // The corners are computed directly, so no matrix is pushed.
        FLOAT32 h[3];
        if (kind == CUBE)
            h[0] = h[1] = h[2] = size[0] / 2;
        else
            box_half_extents(h);
        draw_box(c[0] - h[0], c[1] - h[1], c[2] - h[2], c[0] + h[0], c[1] + h[1], c[2] + h[2]);
        return;
    }
    case LIGHT_BOX:
    case TETRAHEDRON:
    case OCTAHEDRON:
    case ICOSAHEDRON:
    case DODECAHEDRON: {
        // Scale of each kind, and whether the centre moves it.
        static const FLOAT32 factor[5] = {1, 1, 0.5f, 0.59f, 0.31f};
        // The light box takes factor 0 and the solids 1 to 4. This needs the four solid kinds to
        // be consecutive, in the order of the factors and of the SOLID_ values used below.
        const INT32 k = kind == LIGHT_BOX ? 0 : kind - TETRAHEDRON + 1;
        GOL::push_matrix_gl();
        if (kind != ICOSAHEDRON)
            GOL::translatef(c[0], c[1], c[2]);
        GOL::scalef(factor[k] * size[0], factor[k] * size[1], factor[k] * size[2]);
        if (kind == LIGHT_BOX)
            draw_light_box();
        else
            draw_solid(kind - TETRAHEDRON + SOLID_TETRAHEDRON);
        GOL::pop_matrix_gl();
        return;
    }
    default: return;
    }
}

bool c_bdd_gene::get_class_flag()
{
    switch (kind) {
    case DUST:
    case FRACTAL:
    case LIGHT_BOX:
    case TETRAHEDRON:
    case OCTAHEDRON:
    case ICOSAHEDRON:
    case DODECAHEDRON:
        return false;
    // Kinds not listed above, including values outside the enum, give true; a new kind has to be
    // added to the list to give false.
    default:
        return true;
    }
}

// Only the BOX kind answers. The line runs from p through q, and r is written only when the result
// is true.
bool c_bdd_gene::intersect_ray(const FLOAT32* p, const FLOAT32* q, FLOAT32* r)
{
    if (kind != BOX || p == nullptr || q == nullptr || r == nullptr)
        return false;
    FLOAT32 h[3];
    box_half_extents(h);
    // The direction isn't normalised, so t = 0 is p and t = 1 is q.
    const FLOAT32 d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    // The nearest exit over the axes the ray moves along; ties go to the
    // later axis. With a direction along x this is the smallest x offset.
    INT32 best = -1;
    FLOAT32 best_t = 0;
    for (INT32 a = 0; a < 3; ++a) {
        // An axis without movement would divide by zero, and a NaN or infinite component has no
        // usable plane.
        if (!(d[a] != 0) || !std::isfinite(d[a]))
            continue;
        // Picks the face the ray heads towards on this axis. The absolute value keeps the faces in
        // order when a size is negative.
        const FLOAT32 plane = d[a] > 0 ? center[a] + std::fabs(h[a]) : center[a] - std::fabs(h[a]);
        const FLOAT32 t = (plane - p[a]) / d[a];
        if (!std::isfinite(t))
            continue;
        // For p inside the box the smallest offset is where the ray leaves it. From the centre of
        // a box with half extents 1 towards (2, 1, 0), x gives 0.5 and y gives 1, so r is (1, 0.5,
        // 0).
        if (best < 0 || std::fabs(t) <= std::fabs(best_t)) {
            best = a;
            best_t = t;
        }
    }
    // No axis qualified, for example because p and q are the same point.
    if (best < 0)
        return false;
    for (INT32 k = 0; k < 3; ++k)
        r[k] = p[k] + best_t * d[k];
    return true;
}
