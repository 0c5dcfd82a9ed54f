// The motion-capture transformation (transfo_three.h): its 23-row table, the
// frame built from the three points, and the GL call of apply.
// View thread only.
#include "bdd/object/transfo_three.h"

#include <cmath>

#include "bdd/object/bdd_mocap.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// The largest finite FLOAT32, so the coordinate rows and inter are in effect unbounded.
constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
// 2^31 - 128, the largest FLOAT32 below 2^31. Written as a float, 2^31 - 1 would round up to 2^31,
// which no longer fits an INT32.
constexpr FLOAT32 I_MAX = 2147483520.0f;
constexpr INT32 FP = param_type::Fp32;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 SYM = param_type::Symbolic;
// Heading rows have no storage. Their default column holds the number of rows that follow in the
// group: 6 for "Mocap...", 9 for "Position...".
constexpr INT32 GROUP = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// The position in the list is the stored value, so the order must stay that of the frame-kind enum
// in the header; a null ends the list.
const char* const type_names[] = {"Rotation at start",
                                  "Rotation at stop",
                                  "Rotation at third",
                                  "Segment and Normal X",
                                  "Segment and Normal Y",
                                  "Segment and Normal Z",
                                  "Segment and Normal Third",
                                  "Segment and Center to Third",
                                  nullptr};
const char* const axe_names[] = {"X", "Y", "Z", nullptr};
const char* const scale_names[] = {"None", "Uniform", "Axial only", "By Axe", nullptr};

// Each row: storage, type, name, default, initial, minimum, maximum, options.
#define THREE_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 1, 0, 0, 1, nullptr) \
    ROW(&_name_symbo, param_type::Reference, "name_symbo", 0, 0, 0, 0, nullptr) \
    ROW(&type, SYM, "type", 1, 0, 0, 7, type_names) \
    ROW(&axe, SYM, "axe", 1, 0, 0, 2, axe_names) \
    ROW(&scale, SYM, "scale", 0, 1, 0, 3, scale_names) \
    ROW(&inter, FP, "inter", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(nullptr, GROUP, "Mocap...", 6, 0, 0, 0, nullptr) \
    ROW(&start_channel, INT, "start_channel", 1, 0, 0, I_MAX, nullptr) \
    ROW(&start_node, INT, "start_node", 1, 0, 0, I_MAX, nullptr) \
    ROW(&stop_channel, INT, "stop_channel", 1, 0, 0, I_MAX, nullptr) \
    ROW(&stop_node, INT, "stop_node", 1, 0, 0, I_MAX, nullptr) \
    ROW(&third_channel, INT, "third_channel", 1, 0, 0, I_MAX, nullptr) \
    ROW(&third_node, INT, "third_node", 1, 0, 0, I_MAX, nullptr) \
    ROW(nullptr, GROUP, "Position...", 9, 0, 0, 0, nullptr) \
    ROW(&start[0], FP, "start_x", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&start[1], FP, "start_y", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&start[2], FP, "start_z", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&stop[0], FP, "stop_x", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&stop[1], FP, "stop_y", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&stop[2], FP, "stop_z", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&third[0], FP, "third_x", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&third[1], FP, "third_y", 1, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&third[2], FP, "third_z", 1, 0, -F_MAX, F_MAX, nullptr)

// Takes every column of THREE_ROWS but the storage. param_bind expands the same macro for the
// storage alone, so entry i here and pointer i there belong to the same row.
const c_param_def three_params[] = {
#define THREE_DEF(storage, type, name, def, ina, min, max, options) {type, name, def, ina, min, max, nullptr, options},
    THREE_ROWS(THREE_DEF)
#undef THREE_DEF
};
static_assert(sizeof(three_params) / sizeof(three_params[0]) == c_transfo_three::PARAM_NB,
              "the motion-capture transformation has 23 rows");

// Reads a point from its channel and node; true when a module was found.
bool read_point(INT32 channel, INT32 node, FLOAT32* p, c_bdd_mocap** module)
{
    *module = nullptr;
    // Node 0 means the point is given by its coordinates: p is left as it was.
    if (node == 0)
        return false;
    c_bdd_mocap* m = c_bdd_mocap::get_channel(channel);
    if (m == nullptr)
        return false;
    *module = m;
    // A module without a point for this node gives (0, 0, 0), not the previous coordinates. The
    // module still counts as found, so its axes can be asked for.
    if (!m->get_node_point(node, p))
        p[0] = p[1] = p[2] = 0;
    return true;
}

FLOAT32* column(FLOAT32* m, INT32 k)
{
    // The matrix is column-major with 4 floats a column: column 3 starts at m[12].
    return m + 4 * k;
}

void cross(const FLOAT32* u, const FLOAT32* v, FLOAT32* out)
{
    // All three components are computed before any is stored, so out may be the same array as u or
    // v.
    const FLOAT32 r[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

FLOAT32 length(const FLOAT32* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// To length `to` (1: unit); a zero column stays zero.
void set_length(FLOAT32* v, FLOAT32 to)
{
    const FLOAT32 l = length(v);
    // Dividing by a zero length would put NaN in the matrix. Otherwise (3, 0, 4) has length 5 and
    // becomes (6, 0, 8) for `to` 10.
    if (l == 0)
        return;
    for (INT32 i = 0; i < 3; i++)
        v[i] = v[i] / l * to;
}

}  // namespace

c_factory_base* c_transfo_three::get_factory()
{
    // Built at the first call and shared by all later ones; the parent's factory is obtained
    // first, as a constructor argument.
    static c_factory<c_transfo_three> factory("transfo_three", c_transfo::get_factory(), "Transformation Mocap",
                                              "transfo_three", nullptr);
    return &factory;
}

c_transfo_three::c_transfo_three(c_factory_base* factory) : c_transfo(factory)
{
    param_init_with(three_params, PARAM_NB);
    // Elements 3, 7, 11 and 15 are the bottom row. The vector code in compute writes three floats
    // an axis column, so the zeros set here stay in place and keep the matrix affine.
    matrix[3] = matrix[7] = matrix[11] = 0;
    matrix[15] = 1;
}

c_transfo_three::~c_transfo_three() = default;

void c_transfo_three::param_bind()
{
    // Without this test a missing or shorter table would be indexed past its end below.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define THREE_VALUE(storage, ...) storage,
        THREE_ROWS(THREE_VALUE)
#undef THREE_VALUE
    };
    // The two heading rows have null storage and keep the value pointer they have.
    for (INT32 i = 0; i < PARAM_NB; i++)
        if (values[i])
            _params.get_param(i)->value = values[i];
}

void c_transfo_three::compute()
{
    c_bdd_mocap* modules[3] = {};
    // The points are read straight into the members bound to the coordinate rows, so a mocap point
    // replaces the typed coordinates. The modules are kept for the rotation kinds.
    read_point(start_channel, start_node, start, &modules[0]);
    read_point(stop_channel, stop_node, stop, &modules[1]);
    read_point(third_channel, third_node, third, &modules[2]);

    FLOAT32 origin[3];
    // inter is not clamped: with start x 0 and stop x 4, 0.25 gives 1 and 1.5 gives 6, beyond
    // stop.
    for (INT32 i = 0; i < 3; i++)
        origin[i] = start[i] + inter * (stop[i] - start[i]);
    FLOAT32* o = column(matrix, 3);
    o[0] = origin[0];
    o[1] = origin[1];
    o[2] = origin[2];
    o[3] = 1;

    // The chosen axis and the next two in cyclic order, which keeps the frame's handedness: axe 1
    // gives Y, Z, X.
    const INT32 a = axe;
    const INT32 b = (axe + 1) % 3;
    const INT32 c = (axe + 2) % 3;
    // Any other axe would address memory outside the matrix. The new origin is still applied, with
    // the axis columns left from before.
    if (a < 0 || a > 2) {
        to_apply = true;
        return;
    }
    FLOAT32* ca = column(matrix, a);
    FLOAT32* cb = column(matrix, b);
    FLOAT32* cc = column(matrix, c);
    const FLOAT32 seg[3] = {stop[0] - start[0], stop[1] - start[1], stop[2] - start[2]};
    const FLOAT32 L = length(seg);

    if (type >= Rotation_at_start && type <= Rotation_at_third) {
        // Rotation_at_start, _stop and _third become 0, 1 and 2, which pick the module and the
        // node of the same point.
        const INT32 which = type - Rotation_at_start;
        const INT32 nodes[3] = {start_node, stop_node, third_node};
        if (modules[which])
            modules[which]->get_point_axes(ca, cb, cc, nodes[which]);
        if (scale == Scale_uniform) {
            for (FLOAT32* col : {ca, cb, cc})
                for (INT32 i = 0; i < 3; i++)
                    col[i] *= L;
        } else if (scale == Scale_axial) {
            for (INT32 i = 0; i < 3; i++)
                ca[i] *= L;
        }
    } else {
        ca[0] = seg[0];
        ca[1] = seg[1];
        ca[2] = seg[2];
        if (type >= Segment_normal_x && type <= Segment_normal_z) {
            FLOAT32 n[3] = {0, 0, 0};
            n[type - Segment_normal_x] = 1;
            // cc is perpendicular to the segment and the fixed direction, then cb to both cc and
            // ca. With axe 0, segment (2, 0, 0) and normal Y, cc is (0, 0, 2) and cb (0, 4, 0). A
            // segment parallel to the direction makes both zero.
            cross(ca, n, cc);
            cross(cc, ca, cb);
        } else if (type == Segment_normal_third) {
            // Same construction with the direction from the origin to the third point; cb is the
            // part of it at right angles to the segment, up to a factor.
            const FLOAT32 h[3] = {third[0] - origin[0], third[1] - origin[1], third[2] - origin[2]};
            cross(ca, h, cc);
            cross(cc, ca, cb);
        } else {
            // Here cb points exactly at the third point, so it need not be perpendicular to the
            // segment and the frame can be skewed.
            cb[0] = third[0] - origin[0];
            cb[1] = third[1] - origin[1];
            cb[2] = third[2] - origin[2];
            cross(ca, cb, cc);
        }
        // The cross products have lengths that depend on their operands, so they are normalized
        // for every scaling.
        if (scale == Scale_none) {
            set_length(ca, 1);
            set_length(cb, 1);
            set_length(cc, 1);
        } else {
            // ca keeps the segment's length L in this branch. Uniform gives the other two axes L
            // as well; axial and by-axe make them unit.
            const FLOAT32 to = scale == Scale_uniform ? L : 1;
            set_length(cb, to);
            set_length(cc, to);
        }
    }
    to_apply = true;
}

void c_transfo_three::apply()
{
    // GL and the layer's own copy take the same product, or code reading the copy would work with
    // a different transform from the one GL draws with.
    qgl::glMultMatrixf(matrix);
    if (GOL::matrix_cur)
        GOL::matrix_mult_right(GOL::matrix_cur, matrix);
}
