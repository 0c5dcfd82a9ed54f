// The path deformer (def_path.h): factory, parameter table, the lookup of
// the followed module, update and apply.
#include "bdd/deformer/def_path.h"

#include <iterator>

#include "bdd/bdd.h"
#include "bdd/curve/curve_modules.h"
#include "bdd/object/bdd_mocap.h"
#include "math/curve_3d.h"
#include "object/factory.h"
#include "object/obj_ref.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// The shared list of the channel rows.
const char* const path_channel_labels[] = {"CURRENT", "Owner", "Point", "Line", "Plane", "X", "Y", "Z", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define PATH_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&bdd_name_symbo, Reference, "bdd_name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&channel, Symbolic_zero, "channel", 1, 0, 0, 4294967296.0, path_channel_labels, 0) \
    ROW(&size_canonical, Bool, "size_canonical", 1, 0, 0, 1, nullptr, 0) \
    ROW(&offset_u, Fp32, "offset_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset_v, Fp32, "offset_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset_axe, Fp32, "offset_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_u, Fp32, "scale_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_v, Fp32, "scale_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_axe, Fp32, "scale_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_factor, Fp32, "scale_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def path_params[] = {PATH_ROWS(BDD_ROW_DEF)};
static_assert(std::size(path_params) == c_def_path::PARAM_NB, "one row per parameter");

// Index of the bdd_name_symbo row in PATH_ROWS; it has to follow if rows are inserted before it.
constexpr INT32 NAME_ROW = 2;

}  // namespace

c_factory_base* c_def_path::get_factory()
{
    static c_factory<c_def_path> factory("def_path", c_deformer::get_factory(), "Deformer path", "def", nullptr);
    return &factory;
}

c_def_path::c_def_path(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Path");
    param_init_with(path_params, PARAM_NB);
}

c_bdd* c_def_path::module()
{
    // The cast relies on update, which links only a mocap or a 3D curve module. The answer is null
    // once the module is gone.
    return static_cast<c_bdd*>(followed.live());
}

void c_def_path::param_attach()
{
    void* const values[] = {PATH_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // The name row also carries the followed object. It is given again after the binding, and only
    // when the table is there and long enough to hold that row.
    if (_params.data != nullptr && _params.nb > NAME_ROW)
        _params.get_param(NAME_ROW)->attach_obj(followed.live());
}

void c_def_path::update()
{
    // An empty name means nothing is followed. The row is detached first, because the test reads
    // the link that the next step clears.
    if (bdd_name_symbo.len == 0) {
        if (followed.live() != nullptr && _params.data != nullptr && _params.nb > NAME_ROW)
            _params.get_param(NAME_ROW)->attach_obj(nullptr);
        followed.set(nullptr);
    } else if (!followed.still(bdd_name_symbo)) {
        c_obj_ui* found = find_bdd_by_name(this, bdd_name_symbo.c_str());
        if (found != nullptr) {
            // An identity test: classes derived from these two do not qualify.
            if (found->_factory == c_bdd_mocap::get_factory() || found->_factory == c_bdd_curve_3d::get_factory()) {
                followed.set(found);
                // Set together with followed: the casts in update, before_split and apply choose
                // the class by this flag alone.
                is_curve = found->_factory == c_bdd_curve_3d::get_factory();
                if (_params.data != nullptr && _params.nb > NAME_ROW)
                    _params.get_param(NAME_ROW)->attach_obj(found);
            } else {
                // Told at every update while it lasts; the print layer counts
                // the repeats.
                print_error("%s() found a bdd but this not a bdd_mocap or a bdd_curve_3d", "c_def_path::update");
            }
        }
    }
    c_bdd* m = module();
    if (m != nullptr) {
        has_offset = offset_axe != 0 || offset_v != 0 || offset_u != 0;
        // The point's x runs along the path, y is v and z is u, in the offsets as well as in the
        // scales.
        scale_x = scale_factor * scale_axe;
        scale_y = scale_factor * scale_v;
        scale_z = scale_factor * scale_u;
        FLOAT32 length = 0;
        if (is_curve) {
            // A dirty curve is computed here, on the view thread, so that the
            // workers of apply only read it.
            c_curve_3d* curve = static_cast<c_bdd_curve_3d*>(m)->usable_curve(channel < 0 ? 0 : channel);
            if (curve != nullptr)
                length = static_cast<FLOAT32>(curve->length);
        } else {
            auto* mocap = static_cast<c_bdd_mocap*>(m);
            if (mocap->has_data)
                length = mocap->get_node_path_length(channel);
        }
        // Without size_canonical, x is a distance along the path and is divided by its length: on
        // a path of length 200, x = 50 becomes 0.25. A length of 0 (no usable curve, no mocap
        // data) leaves the scale alone.
        if (!size_canonical && length != 0)
            scale_x = scale_x * (1.0f / length);
        // Tested after the length has gone into scale_x; earlier, a scale of 1 would hide that
        // division from apply.
        has_scale = scale_x != 1 || scale_y != 1 || scale_z != 1;
    }
    ready = m != nullptr;
}

// Brings the curve up to date once more, in case it was changed after update, so that the chunks
// find it computed. The result is not needed, only the computing; the channel is clamped as in
// update.
void c_def_path::before_split()
{
    if (!is_curve)
        return;
    if (auto* m = static_cast<c_bdd*>(followed.live()))
        static_cast<c_bdd_curve_3d*>(m)->usable_curve(channel < 0 ? 0 : channel);
}

// Works in two passes: the points are turned into path coordinates in dst, then the module
// replaces them in place by points on its path.
void c_def_path::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    // Taken through its link here too: it may be gone since the update.
    c_bdd* m = static_cast<c_bdd*>(followed.live());
    if (m == nullptr) {
        def_copy_points(src, dst, count);
        return;
    }
    if (count <= 0)
        return;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * static_cast<INT64>(i);
        FLOAT32* q = dst + 3 * static_cast<INT64>(i);
        // The offset comes before the scale, so it is scaled too: x 10 with offset 5 and scale 2
        // gives 30.
        if (has_offset && has_scale) {
            const FLOAT32 x = (p[0] + offset_axe) * scale_x, y = (p[1] + offset_v) * scale_y,
                          z = (p[2] + offset_u) * scale_z;
            q[0] = x, q[1] = y, q[2] = z;
        } else if (has_offset) {
            const FLOAT32 x = p[0] + offset_axe, y = p[1] + offset_v, z = p[2] + offset_u;
            q[0] = x, q[1] = y, q[2] = z;
        } else {
            // Also taken when there is neither offset nor scale. The factors are then 1, but the
            // loop must still fill dst, since the second pass reads only dst.
            const FLOAT32 x = p[0] * scale_x, y = p[1] * scale_y, z = p[2] * scale_z;
            q[0] = x, q[1] = y, q[2] = z;
        }
    }
    // is_curve dates from the last update that set the link, and the channel is handed on as it
    // is, without the clamp used for usable_curve.
    if (is_curve) {
        static_cast<c_bdd_curve_3d*>(m)->get_path_points(dst, channel, dst, count);
        return;
    }
    static_cast<const c_bdd_mocap*>(m)->get_path_points(dst, channel, dst, count);
}
