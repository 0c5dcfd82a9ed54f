// The voronoi module (bdd_voronoi.h): its factory, built first, then its
// parameter table and the binding of the rows; the update (source, import,
// generation), the polygon preparation, the point and segment queries and
// the obj export. Drawing is in bdd_voronoi_draw.cpp.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_voronoi.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/fname_stack.h"
#include "base/mem.h"
#include "base/print.h"
#include "base/spy.h"
#include "bdd/bdd_rows.h"
#include "image/img_2d.h"
#include "files/o_str_file.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_voronoi::get_factory();
// The drawing's shared point set, made next (a live object from program
// start), empty until a draw grows it.
c_guf& scratch_at_start = c_bdd_voronoi::scratch();

// The value of bdd_src_axe indexes these labels, so their order must match the tests in
// import_points (0 is X, 1 is Y, the rest Z) and their number the row's maximum of 2. The null
// entry ends the list.
const char* const bdd_src_axe_labels[] = {"X", "Y", "Z", nullptr};
const char* const image_color_bind_labels[] = {"CURRENT", "Owner", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define VORONOI_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&bdd_src, Reference, "bdd_src", 0, 0, 0, 0, nullptr, 0) \
    ROW(&bdd_src_axe, Symbolic, "bdd_src_axe", 0, 2, 0, 2, bdd_src_axe_labels, 0) \
    ROW(&center_x, Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_y, Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_z, Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Select...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&index_begin, Int32, "index_begin", 128, 0, 0, I_MAX, nullptr, 0) \
    ROW(&index_end, Int32, "index_end", 128, 1048576, 0, I_MAX, nullptr, 0) \
    ROW(&limit_min_u, Fp32, "limit_min_u", 0, -4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&limit_min_v, Fp32, "limit_min_v", 0, -4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&limit_min_axe, Fp32, "limit_min_axe", 0, -4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&limit_max_u, Fp32, "limit_max_u", 0, 4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&limit_max_v, Fp32, "limit_max_v", 0, 4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&limit_max_axe, Fp32, "limit_max_axe", 0, 4, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&poly_area_min, Fp32, "poly_area_min", 0.1f, 0, 0, 256, nullptr, 0) \
    ROW(&poly_area_max, Fp32, "poly_area_max", 1, 256, 0, 256, nullptr, 0) \
    ROW(&dist_min, Fp32, "dist_min", 1, 0, 0, 1, nullptr, 0) \
    ROW(&scale_axe, Fp32, "scale_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_boundary, Bool, "draw_boundary", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_site, Bool, "draw_site", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_site_size, Fp32, "draw_site_size", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_site_number, Bool, "draw_site_number", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_site_number_size, Fp32, "draw_site_number_size", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&delaunay, Bool, "delaunay", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Delaunay More...", 8, 0, 0, 0, nullptr, KEPT) \
    ROW(&delaunay_draw_edge_number, Bool, "delaunay_draw_edge_number", 1, 0, 0, 1, nullptr, 0) \
    ROW(&delaunay_draw_edge_orientation, Bool, "delaunay_draw_edge_orientation", 1, 0, 0, 1, nullptr, 0) \
    ROW(&delaunay_draw_line_size, Fp32, "delaunay_draw_line_size", 0.1f, 1, 0.001f, F_MAX, nullptr, 0) \
    ROW(&delaunay_draw_color_red, Fp32, "delaunay_draw_color_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&delaunay_draw_color_green, Fp32, "delaunay_draw_color_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&delaunay_draw_color_blue, Fp32, "delaunay_draw_color_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&delaunay_draw_color_grey, Fp32, "delaunay_draw_color_grey", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&delaunay_draw_color_alpha, Fp32, "delaunay_draw_color_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi, Bool, "voronoi", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Voronoi More...", 23, 0, 0, 0, nullptr, KEPT) \
    ROW(&voronoi_draw_vertice, Bool, "voronoi_draw_vertice", 1, 0, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_edge, Bool, "voronoi_draw_edge", 0, 1, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_poly, Bool, "voronoi_draw_poly", 0, 1, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_poly_before, Bool, "voronoi_draw_poly_before", 1, 0, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_poly_size, Fp32, "voronoi_draw_poly_size", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_size_barycenter, Fp32, "voronoi_draw_poly_size_barycenter", 1, 0, -F_MAX, F_MAX, \
        nullptr, 0) \
    ROW(&voronoi_draw_poly_as_triangle, Bool, "voronoi_draw_poly_as_triangle", 1, 0, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_triangle, Bool, "voronoi_draw_triangle", 1, 0, 0, 1, nullptr, 0) \
    ROW(&voronoi_draw_poly_line_size, Fp32, "voronoi_draw_poly_line_size", 0.1f, 1, 0.001f, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_color_red, Fp32, "voronoi_draw_poly_color_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_color_green, Fp32, "voronoi_draw_poly_color_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_color_blue, Fp32, "voronoi_draw_poly_color_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_color_grey, Fp32, "voronoi_draw_poly_color_grey", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&voronoi_draw_poly_color_alpha, Fp32, "voronoi_draw_poly_color_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&image_color_use, Bool, "image_color_use", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_color_alpha_thereshold, Fp32, "image_color_alpha_thereshold", 0, 1, 0, 1, nullptr, 0) \
    ROW(&image_color_by_triangle, Bool, "image_color_by_triangle", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_color_by_point, Bool, "image_color_by_point", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_color_bind, Symbolic_negative, "image_color_bind", 0, -1, -1, I_MAX, image_color_bind_labels, 0) \
    ROW(&image_color_clamped, Bool, "image_color_clamped", 0, 1, 0, 1, nullptr, 0) \
    ROW(&image_color_size_u, Fp32, "image_color_size_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&image_color_size_v, Fp32, "image_color_size_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&image_color_z_influence, Fp32, "image_color_z_influence", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_edge_link, Bool, "draw_edge_link", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_vertex, Bool, "draw_vertex", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_EL, Bool, "draw_EL", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Process...", 12, 0, 0, 0, nullptr, KEPT) \
    ROW(&gen.site_index_begin, Int32, "site_index_begin", 128, 0, 0, I_MAX, nullptr, 0) \
    ROW(&gen.site_index_end, Int32, "site_index_end", 128, 1048576, 0, I_MAX, nullptr, 0) \
    ROW(&site_submited_nb, Int32, "site_submited_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&gen.nb_sites, Int32, "site_unique_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&gen.el_hash_factor, Fp32, "EL_hash_factor", 2, 1, 1, 1000000, nullptr, 0) \
    ROW(&gen.pq_hash_factor, Fp32, "PQ_hash_factor", 2, 1, 1, 1000000, nullptr, 0) \
    ROW(&gen.precision, Double, "precision", 1e-6f, 0x1p-16f, 0, 100, nullptr, 0) \
    ROW(&gen.verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&gen.escape, Bool, "escape", 1, 0, 0, 1, nullptr, 0) \
    ROW(&escape_nb_site, Int32, "escape_nb_site", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&escape_nb_edge, Int32, "escape_nb_edge", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&escape_nb_half_edge, Int32, "escape_nb_half_edge", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&save_trig, Bool, "save_trig", 1, 0, 0, 1, nullptr, 0)

// VORONOI_ROWS is expanded twice: here for the definitions, where no object exists and the storage
// column is dropped, and in param_attach for the member addresses. Keeping both in one list means
// row k and address k can't drift apart.
const c_param_def params[] = {VORONOI_ROWS(BDD_ROW_DEF)};
// PARAM_NB is also the count given to param_init_with and bind, so a row added without raising it
// stops the build here. SOURCE_ROW is not covered by this check: a row inserted before bdd_src has
// to move it too.
static_assert(std::size(params) == c_bdd_voronoi::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_voronoi::get_factory()
{
    // Asking for the parent's factory in the arguments makes sure that it is built before this
    // one, whatever the order in which files are initialised at start.
    static c_factory<c_bdd_voronoi> factory("bdd_voronoi", c_bdd_multiple::get_factory(), "Voronoi", "bdd_voronoi",
                                     "sub_menu=\"Procedural\";");
    return &factory;
}

c_bdd_voronoi::c_bdd_voronoi(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    (void)scratch_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_voronoi::~c_bdd_voronoi()
{
    mem::free(site_points, "c_bdd_voronoi::dealloc_point");
    site_points = nullptr;
}

void c_bdd_voronoi::param_attach()
{
    // Without a parameter table there are no rows to bind.
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // The addresses belong to this object, so the array is built anew on each call. Group rows
    // hold null, as they have no storage, but keep their place so that the later rows stay
    // aligned.
    void* const values[] = {VORONOI_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // The source reference shows its target.
    if (_params.nb > SOURCE_ROW)
        _params.get_param(SOURCE_ROW)->attach_obj(source);
}

void c_bdd_voronoi::dealloc()
{
    // The pointer and the capacity are reset together: import_points decides from site_capacity
    // alone whether to allocate, so a stale capacity would make it copy points through a null
    // pointer.
    gen.dealloc();
    mem::free(site_points, "c_bdd_voronoi::dealloc_point");
    site_points = nullptr;
    site_capacity = 0;
}

// ------------------------------------------------------------ update

namespace {

// Whether v lies between the two bounds, whichever is larger; a value that
// is not a number is not known to lie outside.
bool within(FLOAT32 v, FLOAT32 a, FLOAT32 b)
{
    // The bounds may come in either order: limits of 4 and -4 accept the same values as -4 and 4.
    // Both ends are included.
    const FLOAT32 lo = a < b ? a : b, hi = a < b ? b : a;
    return !(v < lo) && !(v > hi);
}

// The colour rows (r, g, b scaled by grey; alpha) times the colour node's.
void make_color(FLOAT32 out[4], FLOAT32 r, FLOAT32 g, FLOAT32 b, FLOAT32 grey, FLOAT32 a)
{
    // The node colour stays opaque white when no colour service is set, so the rows then pass
    // through unchanged. Grey scales red, green and blue but not alpha: red 1, grey 0.5 and node
    // red 0.5 give 0.25.
    FLOAT32 node[4] = {1, 1, 1, 1};
    if (bdd_layer_service.color)
        bdd_layer_service.color(node);
    out[0] = r * grey * node[0];
    out[1] = g * grey * node[1];
    out[2] = b * grey * node[2];
    out[3] = a * node[3];
}

}  // namespace

bool c_bdd_voronoi::resolve_source()
{
    // The former target is kept so that the row's reference is attached again only when the target
    // really changes, including a change to none.
    c_obj_ui* before = source;
    if (bdd_src.len == 0)
        source = nullptr;
    else
        source = c_bdd::find_module(this, bdd_src.c_str(), source);
    // A module that names itself counts as having no source. Its own points are the vertices of
    // its last diagram, so each update would otherwise feed on the result of the one before.
    if (source == this)
        source = nullptr;
    if (source != before && _params.data != nullptr && _params.nb > SOURCE_ROW)
        _params.get_param(SOURCE_ROW)->attach_obj(source);
    return source != nullptr;
}

// Returns the number of points kept, packed at the start of site_points, or -1 when nothing could
// be read. The two differ for update: 0 means that every point was filtered out and the generation
// still runs, while -1 stops the update and leaves the last diagram as it is.
INT32 c_bdd_voronoi::import_points()
{
    // The source can be an object of another kind; the cast then gives null, as it does for an
    // empty reference.
    auto* src = dynamic_cast<c_bdd*>(source.get());
    if (src == nullptr)
        return -1;
    INT32 n = src->get_point_nb();
    // index_end is inclusive: 9 on a source of 100 points gives n = 10. The sum is done in 64 bits
    // because the row allows the largest INT32, where adding 1 would overflow; once the test has
    // passed, the 32-bit sum is below n and fits. A negative index_end sets no limit.
    if (index_end >= 0 && (INT64)index_end + 1 < n)
        n = index_end + 1;
    if (n < 1)
        return -1;
    // The capacity counts points, not floats, and only grows here, so a source that shrinks and
    // grows again causes no new allocation.
    if (site_capacity < n) {
        // The result goes to its own pointer so that the old block can still be released if the
        // call returns null.
        auto* grown = static_cast<FLOAT32*>(mem::realloc(site_points, sizeof(FLOAT32) * 3 * (UINT64)n, "REALLOC"));
        if (grown == nullptr) {
            mem::free(site_points, "c_bdd_voronoi::dealloc_point");
            site_points = nullptr;
            site_capacity = 0;
            return -1;
        }
        site_points = grown;
        site_capacity = n;
    }
    // All n points are requested, also those before index_begin, so that i in the loop below is
    // still the index in the source.
    if (!src->copy_points(site_points, n))
        return -1;
    // The range opens after the last early return, so each push meets its pop.
    PUSH_RANGE_DIRECT("Voronoi Import", 0xFF00FF00u);
    INT32 count = 0;
    // An index_begin at or past n skips the loop and gives 0 points, not a failure.
    for (INT32 i = index_begin < 0 ? 0 : index_begin; i < n; ++i) {
        const FLOAT32* p = site_points + 3 * (INT64)i;
        FLOAT32 u, v, w;
        // The chosen axis becomes w and the two others follow in cyclic order, which keeps the
        // handedness. With axis Y, the point (1, 2, 3) becomes u = 3, v = 1, w = 2. The limits
        // below apply to these turned values, not to the source's x, y and z.
        if (bdd_src_axe == 0) {
            u = p[1], v = p[2], w = p[0];
        } else if (bdd_src_axe == 1) {
            u = p[2], v = p[0], w = p[1];
        } else {
            u = p[0], v = p[1], w = p[2];
        }
        if (!within(u, limit_min_u, limit_max_u) || !within(v, limit_min_v, limit_max_v) ||
            !within(w, limit_min_axe, limit_max_axe))
            continue;
        // The kept points are packed in place. count never exceeds i, so no unread point is
        // overwritten; u, v and w were copied out first because out may be the very point just
        // read. If point 2 is rejected, point 3 lands in slot 2.
        FLOAT32* out = site_points + 3 * (INT64)count;
        out[0] = u, out[1] = v, out[2] = w;
        ++count;
    }
    POP_RANGE_DIRECT();
    return count;
}

void c_bdd_voronoi::update()
{
    if (!resolve_source())
        return;
    const INT32 count = import_points();
    if (count < 0)
        return;
    site_submited_nb = count;
    // Both colours are needed before prepare_poly, which multiplies the cell colours by
    // poly_color.
    make_color(poly_color, voronoi_draw_poly_color_red, voronoi_draw_poly_color_green, voronoi_draw_poly_color_blue,
               voronoi_draw_poly_color_grey, voronoi_draw_poly_color_alpha);
    make_color(delaunay_color, delaunay_draw_color_red, delaunay_draw_color_green, delaunay_draw_color_blue,
               delaunay_draw_color_grey, delaunay_draw_color_alpha);
    // These three limits live in the module and have to be copied before each generation, whereas
    // rows such as precision and verbose are bound directly to the generator's fields.
    gen.escape_nb_site = escape_nb_site;
    gen.escape_nb_edge = escape_nb_edge;
    gen.escape_nb_half_edge = escape_nb_half_edge;
    gen.set_keep_cells(voronoi);
    gen.set_keep_edges(delaunay);
    // These values stand when no model service is set, giving a box one unit wide. The axis is
    // only received here; the box uses the first two sizes.
    INT32 axis = 2;
    FLOAT32 size[3] = {1, 1, 1};
    if (bdd_layer_service.model)
        bdd_layer_service.model(&axis, size);
    PUSH_RANGE_DIRECT("Voronoi Generate", 0xFF00FFFFu);
    // The box is centred on center_x and center_y: a center_x of 1 with a size of 4 spans -1 to 3.
    gen.generate(site_points, count, (FLOAT64)(center_x - size[0] / 2), (FLOAT64)(center_x + size[0] / 2),
                 (FLOAT64)(center_y - size[1] / 2), (FLOAT64)(center_y + size[1] / 2), dist_min, draw_edge_link);
    POP_RANGE_DIRECT();
    PUSH_RANGE_DIRECT("Voronoi Preparate", 0xFFFFFF00u);
    // This has to follow the generation, whose sites it reads, and precede the export, which
    // writes only the cells marked visible here, with their corners in the order set here.
    prepare_poly();
    POP_RANGE_DIRECT();
    // save_trig acts once: it is cleared after the export, so later updates don't write the file
    // again.
    if (save_trig) {
        export_obj();
        save_trig = false;
    }
}

// ------------------------------------------------------------ polygons

void c_bdd_voronoi::prepare_poly()
{
    // At 0 and 256, the ends of the rows' range, the filter is off and no area is computed, so
    // even a cell of area 300 passes. Once either value moves, both bounds apply.
    const bool area_filter = poly_area_min != 0 || poly_area_max != 256;
    c_img_2d* image = nullptr;
    if (image_color_use || image_color_z_influence > 0)
        image = voronoi_color_image(image_color_bind, "c_bdd_voronoi::prepare_poly");
    // One colour per cell is worked out here only if colouring by triangle and by point are both
    // off; otherwise cell.color is left untouched.
    const bool per_poly = image != nullptr && !image_color_by_triangle && !image_color_by_point;
    // A size of 0 gets the largest scale instead of a division by zero.
    const FLOAT32 iu = image_color_size_u == 0 ? bdd_rows::F_MAX : 1 / image_color_size_u;
    const FLOAT32 iv = image_color_size_v == 0 ? bdd_rows::F_MAX : 1 / image_color_size_v;
    for (INT32 i = 0; i < gen.nb_sites; ++i) {
        voronoi::Site& cell = gen.sites[i];
        // Each cell starts hidden and is marked visible only at the end of the loop body, so every
        // continue below leaves it hidden.
        cell.visible = false;
        if (!draw_boundary && cell.on_border)
            continue;
        voronoi::corner_list& list = cell.cell;
        if (list.count < 1)
            continue;
        // The centre starts at the site itself, with its height scaled by scale_axe.
        FLOAT32 b[3] = {(FLOAT32)cell.x, (FLOAT32)cell.y, (FLOAT32)(scale_axe * cell.z)};
        // The corners are sorted in place by falling angle, so that consecutive entries are
        // neighbours on the outline. The area sum below and the faces of build_obj_text both rely
        // on this order.
        std::sort(list.data, list.data + list.count,
                  [](const voronoi::cell_corner& l, const voronoi::cell_corner& r) { return l.angle > r.angle; });
        if (area_filter) {
            // The sum is twice the signed area, its sign following the direction of turn; the
            // modulo closes the outline from the last corner to the first. Corners (0,0), (1,0),
            // (1,1), (0,1) give 0 + 1 + 1 + 0 = 2, hence an area of 1.
            FLOAT32 sum = 0;
            for (INT32 k = 0; k < list.count; ++k) {
                const voronoi::Site* p = list.data[k].vertex;
                const voronoi::Site* q = list.data[(k + 1) % list.count].vertex;
                sum += (FLOAT32)p->x * (FLOAT32)q->y - (FLOAT32)q->x * (FLOAT32)p->y;
            }
            if (!within(sum * 0.5f, poly_area_min, poly_area_max))
                continue;
        }
        const FLOAT32 m = voronoi_draw_poly_size_barycenter;
        // The centre moves from the site towards the plain mean of the corners, which is not the
        // centroid of the area. 0 keeps the site and 1 gives the mean; a site at x = 2 with a mean
        // of 4 and a factor of 0.5 gives 3. Values outside 0 to 1 go beyond these ends.
        if (m != 0) {
            FLOAT32 mean[3] = {0, 0, 0};
            for (INT32 k = 0; k < list.count; ++k) {
                const voronoi::Site* p = list.data[k].vertex;
                mean[0] += (FLOAT32)p->x;
                mean[1] += (FLOAT32)p->y;
                mean[2] += (FLOAT32)(scale_axe * p->z);
            }
            for (INT32 c = 0; c < 3; ++c)
                b[c] += m * (mean[c] / (FLOAT32)list.count - b[c]);
        }
        if (per_poly) {
            FLOAT32 colour[4];
            // The offset of 0.5 puts the origin at the middle of the image: with an image size of
            // 4, x = 1 reads u = 0.75. The colour is taken at the moved centre, so the barycentre
            // step has to come first.
            image->get_valid_color4r_from_uv_nearest(colour, iu * b[0] + 0.5f, iv * b[1] + 0.5f, image_color_clamped);
            if (colour[3] < image_color_alpha_thereshold)
                continue;
            bool hidden = false;
            // One corner with alpha under the threshold hides the whole cell, even if its centre
            // is opaque. Only the centre and the corners are sampled, not the edges between them.
            for (INT32 k = list.count - 1; k >= 0 && !hidden; --k) {
                const voronoi::Site* p = list.data[k].vertex;
                const FLOAT32 a = image->get_valid_value_from_uv(iu * (FLOAT32)p->x + 0.5f, iv * (FLOAT32)p->y + 0.5f,
                                                                 image_color_clamped, COMPO_ALPHA, false);
                hidden = a < image_color_alpha_thereshold;
            }
            if (hidden)
                continue;
            for (INT32 c = 0; c < 4; ++c)
                cell.color[c] = colour[c] * poly_color[c];
            // The lift uses the tinted colour, so it must follow the assignment above. A white
            // cell with an influence of 2 rises by 0.33 * 2 * 3 = 1.98; alpha plays no part.
            if (image_color_z_influence != 0)
                b[2] = (FLOAT32)((FLOAT64)b[2] + 0.33 * image_color_z_influence *
                                                     ((FLOAT64)cell.color[0] + cell.color[1] + cell.color[2]));
        }
        // The centre is stored only for cells that passed every test; a hidden cell keeps an older
        // value, so readers must check visible first.
        for (INT32 c = 0; c < 3; ++c)
            cell.barycenter[c] = b[c];
        cell.visible = true;
    }
}

// ------------------------------------------------------------ queries

INT32 c_bdd_voronoi::get_point_nb()
{
    // The points this module offers are the vertices of the diagram, not the imported sites.
    return gen.vertices.count;
}

bool c_bdd_voronoi::get_point(FLOAT32* xyz, INT32 index)
{
    const INT32 n = gen.vertices.count;
    if (n < 1) {
        xyz[0] = xyz[1] = xyz[2] = 0;
        return false;
    }
    // An index out of range is clamped, not refused: with 5 vertices, 9 reads vertex 4 and -1
    // reads vertex 0.
    index = index < 0 ? 0 : (index >= n ? n - 1 : index);
    const voronoi::Site* v = gen.vertices.at(index);
    xyz[0] = (FLOAT32)v->x;
    xyz[1] = (FLOAT32)v->y;
    xyz[2] = (FLOAT32)v->z;
    return true;
}

INT32 c_bdd_voronoi::get_segment_nb()
{
    return gen.segments.count;
}

void c_bdd_voronoi::get_segment(FLOAT32* start, FLOAT32* end, INT32 index)
{
    // With no segments both ends are set to zero, and nothing is returned to tell this from a real
    // segment, so a caller has to look at get_segment_nb.
    const INT32 n = gen.segments.count;
    if (n < 1) {
        start[0] = start[1] = start[2] = 0;
        end[0] = end[1] = end[2] = 0;
        return;
    }
    index = index < 0 ? 0 : (index >= n ? n - 1 : index);
    const voronoi::st_segment_voronoi& s = gen.segments.at(index);
    // Both ends are read without a test, which relies on each stored segment having its two sites
    // set.
    const voronoi::Site* ends[2] = {s.p1, s.p2};
    FLOAT32* out[2] = {start, end};
    for (INT32 k = 0; k < 2; ++k) {
        out[k][0] = (FLOAT32)ends[k]->x;
        out[k][1] = (FLOAT32)ends[k]->y;
        out[k][2] = (FLOAT32)ends[k]->z;
    }
}

// ------------------------------------------------------------ export

void c_bdd_voronoi::build_obj_text(o_str& out)
{
    // Faces are gathered apart and appended at the end, so a single pass over the cells still puts
    // all the vertex lines before the first face line.
    o_str faces;
    out.set("");
    faces.set("");
    // Vertex numbers in the obj format start at 1 and run on across the cells: a triangle followed
    // by a square gives "f 1 2 3" and "f 4 5 6 7". Each cell writes its own corners, since their
    // scaled position and height depend on the cell.
    INT32 index = 1;
    const FLOAT32 f = voronoi_draw_poly_size;
    for (INT32 i = 0; i < gen.nb_sites; ++i) {
        const voronoi::Site& cell = gen.sites[i];
        if (!cell.visible || cell.cell.count < 1)
            continue;
        const FLOAT32* b = cell.barycenter;
        faces.add("f");
        for (INT32 k = 0; k < cell.cell.count; ++k) {
            const voronoi::Site* v = cell.cell.data[k].vertex;
            out.add("v ");
            // Corners are scaled around the cell's centre: with a centre at 2, a corner at 4 and a
            // factor of 0.5, the vertex is at 3. A factor of 1 keeps the full outline.
            out.add_float(b[0] + f * ((FLOAT32)v->x - b[0]));
            out.add(" ");
            out.add_float(b[1] + f * ((FLOAT32)v->y - b[1]));
            out.add(" ");
            // Every corner takes the height of the centre, so each face is flat and level.
            out.add_float(b[2]);
            out.add("\n");
            faces.add(" ");
            // The number must advance once per vertex line written above, or the later faces would
            // refer to the wrong corners.
            faces.add_int(index++);
        }
        faces.add("\n");
    }
    out.add_str(faces);
}

void c_bdd_voronoi::export_obj()
{
    o_str text;
    build_obj_text(text);
    // The file's name is on the thread's file-name stack while it is written.
    const o_str* name = fname_stack_push("voronoi.obj");
    // If the push gave no name, the plain one is used, so the export still goes ahead.
    file_write_text(text, name ? name->c_str() : "voronoi.obj");
    // The pop is done only if the push succeeded, and after the write, which still uses the name.
    if (name)
        fname_stack_pop();
}
