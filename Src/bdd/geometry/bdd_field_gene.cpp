// The field generator module (bdd_field_gene.h): its factory, built first, then its
// parameter table; the binding of the rows to the members; the source
// following, the per-frame update and the drawing of cells and trails.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_field_gene.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "base/mem.h"
#include "bdd/bdd_rows.h"
#include "draw/prim_base.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_record.h"
#include "gol/core/gol_settings.h"
#include "object/factory.h"
#include "object/file_io.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_field_gene::get_factory();
// The unit's file reader, made next (a live object from program start).
c_file_io& reader_at_start = c_bdd_field_gene::file_reader();



// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define FIELD_GENE_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&draw_on, Bool, "draw", 1, 0, 0, 1, nullptr, KEPT) \
    ROW(&draw_particle, Bool, "draw_particle", 1, 0, 0, 1, nullptr, KEPT) \
    ROW(&compute_trig, Bool, "compute_trig", 1, 0, 0, 1, nullptr, KEPT) \
    ROW(&save_mesh, Bool, "save_mesh", 1, 0, 0, 1, nullptr, KEPT) \
    ROW(&field_draw_size_factor, Fp32, "field_draw_size_factor", 2, 1, 0, 1000, nullptr, 0) \
    ROW(&scale, Fp32, "scale", 0.1f, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&max_threshold, Fp32, "max_threshold", 1, 1, 0, 20, nullptr, 0) \
    ROW(&min_threshold, Fp32, "min_threshold", 0.2f, 0, 0, 20, nullptr, 0) \
    ROW(&decay_factor, Fp32, "decay_factor", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&precision, Fp32, "precision", 0.2f, 1, 0.01f, 20, nullptr, 0) \
    ROW(&draw_count, Fp32, "draw_count", 1, 1, 0.1f, 2, nullptr, 0) \
    ROW(&draw_steps, Fp32, "draw_steps", 1, 1, 0, 20, nullptr, 0) \
    ROW(&bdd_src, Reference, "bdd_src", 0, 0, 0, 0, nullptr, 0)

// The same row list gives the definitions here and the member addresses in param_attach, which
// keeps both in one order. bdd_src must stay the last row, because param_attach and resolve_source
// reach it as PARAM_NB - 1.
const c_param_def params[] = {FIELD_GENE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_field_gene::PARAM_NB, "one row per parameter");

}  // namespace

// The parent's factory is an argument of the static's constructor and so is complete before this
// one.
c_factory_base* c_bdd_field_gene::get_factory()
{
    static c_factory<c_bdd_field_gene> factory("bdd_field_gene", c_bdd::get_factory(), "Field generator",
                                               "field_generator",
                                     "sub_menu = \"Field\";");
    return &factory;
}

// A static inside the function, so the reader exists at the first call, even one made during
// program start.
c_file_io& c_bdd_field_gene::file_reader()
{
    static c_file_io reader;
    return reader;
}

// Optional hook that supplies a source's matrix. While it is null, or when it returns false,
// compute_from_source works with the identity.
bool (*c_bdd_field_gene::source_transform)(c_obj_ui* source, FLOAT32 m[16]) = nullptr;

c_bdd_field_gene::c_bdd_field_gene(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    (void)reader_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_field_gene::~c_bdd_field_gene()
{
    free_grid("c_bdd_field_gene::~c_bdd_field_gene");
}

// Clears the pointers and the capacity as well, since draw and the file writer take a null cells
// as no grid. The counts nx, ny and nz are left as they were.
void c_bdd_field_gene::free_grid(C_PCHAR tag)
{
    mem::free(cells, tag);
    mem::free(colours, tag);
    cells = nullptr;
    colours = nullptr;
    capacity = 0;
}

void c_bdd_field_gene::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_name_param();
    void* const values[] = {FIELD_GENE_ROWS(BDD_ROW_VALUE)};
    // After binding, the reference row is given the current target, which the address table alone
    // does not carry.
    bdd_rows::bind(this, values, PARAM_NB);
    // The source reference shows its target.
    if (_params.nb >= PARAM_NB)
        _params.get_param(PARAM_NB - 1)->attach_obj(source);
}

// ------------------------------------------------------------ update

void c_bdd_field_gene::resolve_source()
{
    // Kept for comparison, so that the row is attached again only when the target really changed.
    c_obj_ui* before = source;
    if (bdd_src.len == 0)
        source = nullptr;
    else
        source = c_bdd::find_module(this, bdd_src.c_str(), source);
    // A module naming itself counts as having no source, since it would otherwise take its own
    // points and box as input.
    if (source == this)
        source = nullptr;
    if (source != before && _params.data != nullptr && _params.nb >= PARAM_NB)
        _params.get_param(PARAM_NB - 1)->attach_obj(source);
}

// Follows the source first, as the computation needs it. A save comes before a computation, so
// with both requested in one update the file gets the grid as it was before. Both requests are
// cleared whether or not they succeeded and thus run once.
void c_bdd_field_gene::update()
{
    resolve_source();
    // Tried at each update until a file has been loaded.
    if (!loaded)
        load();
    if (save_mesh) {
        save();
        save_mesh = false;
    }
    if (compute_trig) {
        compute_from_source();
        compute_trig = false;
    }
}

// Computes the field over the source's bounding box. Every refusal returns before the bounds or
// the cells are touched, so the previous field remains.
void c_bdd_field_gene::compute_from_source()
{
    // Each refused request says why (the print layer counts the repeats).
    if (source == nullptr) {
        print_error("%s() no source module to compute the field from (bdd_src \"%s\").",
                    "c_bdd_field_gene::update", bdd_src.c_str());
        return;
    }
    // Minimum x, y, z, then maximum: compute_bounds receives box and box + 3, so this order is
    // part of the call.
    static const C_PCHAR box_names[6] = {"mesh_bbox_min_x", "mesh_bbox_min_y", "mesh_bbox_min_z",
                                         "mesh_bbox_max_x", "mesh_bbox_max_y", "mesh_bbox_max_z"};
    FLOAT32 box[6];
    for (INT32 i = 0; i < 6; ++i) {
        // The box is looked up by parameter name, so any module that has these six rows can be a
        // source.
        const c_param* p = source->_params.data ? source->_params.get_param_by_name(box_names[i]) : nullptr;
        if (p == nullptr) {
            print_error("%s() the source %s has no bounding box (%s), nothing computed.",
                        "c_bdd_field_gene::update", source->_name_symbo.c_str(), box_names[i]);
            return;
        }
        box[i] = p->get_value_as_real();
    }
    FLOAT32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const c_param* fbx = source->_params.get_param_by_name("fbx_loaded");
    if (fbx && fbx->get_value_as_bool() && source_transform) {
        // Received in a separate array so that a failed call cannot leave the identity in m half
        // overwritten.
        FLOAT32 t[16];
        if (source_transform(source, t))
            std::memcpy(m, t, sizeof m);
    }
    compute_bounds(box, box + 3, m);
    compute();
}

// ------------------------------------------------------------ draw

void c_bdd_field_gene::draw()
{
    if (!draw_on || cells == nullptr)
        return;
    // Trails replace the cell points; the two are never drawn together.
    if (draw_particle)
        draw_trails();
    else
        draw_cells();
}

void c_bdd_field_gene::draw_cells()
{
    const INT64 count = cell_count();
    // The limit makes the casts to UINT32 below exact, and the colours are needed because each
    // cell writes its own.
    if (count < 1 || count > (INT64)0xFFFFFFF || colours == nullptr)
        return;
    if (!prim_scratch_3d.room((UINT32)count))
        return;
    UINT32 n = 0;
    // k runs fastest, and n numbers position and colour alike, which keeps them paired: in a 2 x 2
    // x 2 grid, cell (1, 0, 1) is number 5.
    for (INT32 i = 0; i < nx; ++i)
        for (INT32 j = 0; j < ny; ++j)
            for (INT32 k = 0; k < nz; ++k, ++n) {
                get_cell_pos(i, j, k, prim_scratch_3d.at(n));
                const FLOAT32 v = cell_value(i, j, k);
                FLOAT32* c = colours + 3 * (UINT64)n;
                // Red fades as the value grows past the threshold: threshold 1 gives 0.25 for -4
                // and 1 for 0.5. A zero or NaN value also ends at 1, as fmin drops a NaN operand.
                c[0] = std::fmin(max_threshold / std::fabs(v), 1.f);
                // Green marks negative and NaN values and blue positive ones, so a cell of exactly
                // 0 is plain red.
                c[1] = (v < 0 || std::isnan(v)) ? 1.f : 0.f;
                c[2] = v > 0 ? 1.f : 0.f;
            }
    if (GOL::vertex_call_avoid) {
        // The colour array is on only for this draw; its shadow follows.
        qgl::glEnableClientState(GL_COLOR_ARRAY);
        qgl::glColorPointer(3, GL_FLOAT, 0, colours);
        prim_scratch_3d.draw(GL_POINTS, n);
        qgl::glDisableClientState(GL_COLOR_ARRAY);
        GOL::state_cache.color_array = false;
        return;
    }
    qgl::glBegin(GL_POINTS);
    for (UINT32 v = 0; v < n; ++v) {
        const FLOAT32* c = colours + 3 * (UINT64)v;
        GOL::set_color_rgb(c[0], c[1], c[2]);
        qgl::glVertex3fv(prim_scratch_3d.at(v));
    }
    qgl::glEnd();
}

// Starts from a sample of the source's points and follows the field's gradient, each step giving
// one line segment.
void c_bdd_field_gene::draw_trails()
{
    if (source == nullptr)
        return;
    // The source may be an object without points; only a c_bdd can provide them.
    c_bdd* src = dynamic_cast<c_bdd*>(source.get());
    if (src == nullptr)
        return;
    const INT32 n = src->get_point_nb();
    const FLOAT32* points = src->get_points();
    const FLOAT32* normals = src->get_normals();
    // Written as a negation so that a NaN draw_steps is refused too.
    if (n < 1 || points == nullptr || normals == nullptr || !(draw_steps > 0))
        return;
    // Distance between sampled points: draw_count 1 takes every 1000th point and 0.1 about every
    // 100th, so a larger value draws fewer trails.
    const FLOAT64 stride = (draw_count == 0 ? 0.01 : (FLOAT64)draw_count) * 1000.0;
    const FLOAT64 steps_up = std::ceil((FLOAT64)draw_steps);
    // Each step needs two vertices: 2.5 steps round up to 3 and ask for 6. The limit is tested
    // first, so the cast cannot overflow.
    if (steps_up > 1e6 || !prim_scratch_3d.room((UINT32)(2 * steps_up)))
        return;
    const INT32 dims[3] = {nx, ny, nz};
    for (INT64 e = 0;; ++e) {
        // Multiplied from the index rather than summed, so rounding does not build up over many
        // trails.
        const FLOAT64 at = (FLOAT64)e * stride;
        if (!(at < (FLOAT64)n))
            break;
        const INT32 index = (INT32)at;
        FLOAT32 pos[3], normal[3];
        transform_point(points + 3 * (INT64)index, pos);
        transform_normal(normals + 3 * (INT64)index, normal);
        // Starts the trail 5 units off the surface, along the normal.
        for (INT32 a = 0; a < 3; ++a)
            pos[a] += 5 * normal[a];
        // Restarts for each trail, as the scratch buffer is drawn at the end of each and needs
        // room for only one.
        UINT32 v = 0;
        for (FLOAT32 i = 0; i < draw_steps;) {
            INT32 c[3];
            get_nearest_cell(pos, c);
            const FLOAT32 vs = cell_value(c[0], c[1], c[2]);
            std::memcpy(prim_scratch_3d.at(v++), pos, sizeof pos);
            FLOAT32 g[3];
            get_gradient(pos, g);
            const FLOAT32 f = get_force(pos);
            const FLOAT32 len = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
            // The gradient gives only the direction and the force gives the length. A zero
            // gradient leaves the point in place instead of dividing by zero.
            if (len != 0)
                for (INT32 a = 0; a < 3; ++a)
                    pos[a] += g[a] / len * f;
            std::memcpy(prim_scratch_3d.at(v++), pos, sizeof pos);
            i += 1;
            get_nearest_cell(pos, c);
            const FLOAT32 ve = cell_value(c[0], c[1], c[2]);
            // Ends the trail when the value drops while both ends are clear of zero: 0.5 to 0.3
            // stops, 0.5 to 0.005 goes on. With 3 steps or more, a start value below -1 ends it as
            // well.
            bool stop = (vs > ve && std::fabs(vs) > 0.01f && std::fabs(ve) > 0.01f) || (vs < -1 && draw_steps >= 3);
            for (INT32 a = 0; a < 3 && !stop; ++a) {
                // Position in cells: origin 0, size 10 and 20 cells put 5 at 10. Outside 0 to 20
                // the trail stops, and the negated test also catches NaN.
                const FLOAT32 gc = (pos[a] - origin[a]) / size[a] * (FLOAT32)dims[a];
                stop = !(gc >= 0) || gc >= (FLOAT32)dims[a];
            }
            // Leaves unless the next step's pair of vertices still fits.
            if (stop || v + 2 > prim_scratch_3d.vertex_nb_max)
                break;
        }
        prim_scratch_3d.draw(GL_LINES, v);
    }
}
