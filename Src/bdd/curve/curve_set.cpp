// The curve set module (curve_modules.h): its parameters, construction and
// life cycle, the per-frame update with its draw range and picking result,
// the random point on the drawn range, the channel table, and the
// operations on curves by id (the current curve, lengths, points and frames
// along a curve, control points). View thread only.
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/bdd_rows.h"
#include "bdd/curve/curve_modules.h"
#include "math/rand.h"
#include "object/factory.h"
#include "object/param_focus.h"

// An id already in 1 .. 9999 returns at once; any other is shifted to start at 0, reduced, and
// shifted back.
INT32 curve_id_wrap(INT32 id)
{
    if (id >= 1 && id <= CURVE_ID_MAX)
        return id;
    // The subtraction is done in 64 bits because the smallest INT32 minus 1 would overflow. The
    // C++ remainder takes the sign of its left side: -1 gives -2, which the next step lifts to
    // 9997, and the return gives 9998.
    INT64 r = (static_cast<INT64>(id) - 1) % CURVE_ID_MAX;
    if (r < 0)
        r += CURVE_ID_MAX;
    return static_cast<INT32>(r + 1);
}

// ------------------------------------------------------------ curve set

namespace {

using namespace bdd_rows;

// The modules by channel; the module updated last on a channel holds it.
c_bdd_curve_3d* channel_table[c_bdd_curve_3d::CHANNEL_NB] = {};

// Shared by every curve set module.
c_rand_lin curve_rand(8);

// The position of a label is the value stored in constraint, so the order must keep to 0 .. 6 of
// its row; the null ends the list.
const char* const constraint_labels[] = {"Camera", "Plane XY", "Plane XZ", "Plane YZ", "X", "Y", "Z", nullptr};
const char* const type_labels[] = {"Linear", "Catmull Rom", nullptr};

void on_point_row(c_param* param)
{
    c_bdd_curve_3d::on_point_param(param);
}

// Each row: storage (null: bound apart), type, name, default, min, max,
// labels, flags, hook. The rows of the current info and of the current
// control point are bound apart (rebind_current).
#define CURVE_ROWS(ROW) \
    ROW(nullptr, Reference, "name_symbo", 0, 0, 0, nullptr, 0, nullptr) \
    ROW(nullptr, Bool, "\"use_model\"", 0, 0, 1, nullptr, KEPT, nullptr) \
    ROW(nullptr, Symbolic, "\"use_multiple\"", 1, 0, 2, use_multiple_labels, KEPT, nullptr) \
    ROW(&o->channel_id, Int32, "channel_id", 1, 1, 128, nullptr, 0, nullptr) \
    ROW(&o->curve_load_save, Bool, "curve_load_save", 1, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->erase_all, Bool, "erase_all", 0, 0, 1, nullptr, 0, nullptr) \
    ROW(nullptr, Group, "Drawing...", 15, 0, 0, nullptr, KEPT, nullptr) \
    ROW(&o->draw_on, Bool, "draw", 1, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->draw_all_curves, Bool, "draw_all_curves", 0, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->draw_selected, Bool, "draw_selected", 0, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->draw_dataset_begin, UInt32, "draw_dataset_begin", 1, 1, 9999, nullptr, 0, nullptr) \
    ROW(&o->draw_dataset_end, UInt32, "draw_dataset_end", 9999, 1, 9999, nullptr, 0, nullptr) \
    ROW(&o->draw_s_begin, Fp32, "draw_s_begin", 0, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->draw_s_end, Fp32, "draw_s_end", 1, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->draw_force_color, Bool, "draw_force_color", 0, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->draw_point, Bool, "draw_point", 1, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->draw_curve, Bool, "draw_curve", 1, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->draw_number, Bool, "draw_number", 0, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->draw_number_scale, Fp32, "draw_number_scale", 1, -F_MAX, F_MAX, nullptr, 0, nullptr) \
    ROW(&o->graduation, Bool, "graduation", 0, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->graduation_step, Fp32, "graduation_step", 0, 0, F_MAX, nullptr, 0, nullptr) \
    ROW(&o->graduation_scale, Fp32, "graduation_scale", 1, 0, F_MAX, nullptr, 0, nullptr) \
    ROW(nullptr, Group, "Ui...", 3, 0, 0, nullptr, KEPT, nullptr) \
    ROW(&o->constraint, Symbolic, "constraint", 0, 0, 6, constraint_labels, 0, nullptr) \
    ROW(&o->ui_alpha, Fp32, "ui_alpha", 1, -F_MAX, F_MAX, nullptr, 0, nullptr) \
    ROW(&o->ui_intercept, Bool, "ui_intercept", 0, 0, 1, nullptr, 0, nullptr) \
    ROW(&o->dataset_id, Int32, "dataset_id", 1, 1, 9999, nullptr, 0, nullptr) \
    ROW(nullptr, Group, "Curve...", 5, 0, 0, nullptr, KEPT, nullptr) \
    ROW(&o->nb_u, Int32, "nb_u", 0, I_MIN, I_MAX, nullptr, LOCKED, nullptr) \
    ROW(nullptr, Symbolic, "curve_type", 0, 0, 1, type_labels, KEPT, nullptr) \
    ROW(nullptr, Bool, "curve_loop", 0, 0, 1, nullptr, KEPT, nullptr) \
    ROW(nullptr, Int32, "curve_lod", 16, 2, 8192, nullptr, KEPT, nullptr) \
    ROW(nullptr, Fp32, "curve_tightness", 0.25f, -F_MAX, F_MAX, nullptr, KEPT, nullptr) \
    ROW(nullptr, Group, "Point...", 4, 0, 0, nullptr, KEPT, nullptr) \
    ROW(&o->ui_u, Int32, "ui_u", 0, 0, I_MAX, nullptr, 0, on_point_row) \
    ROW(nullptr, Fp32, "pos_x", 0, -F_MAX, F_MAX, nullptr, KEPT, on_point_row) \
    ROW(nullptr, Fp32, "pos_y", 0, -F_MAX, F_MAX, nullptr, KEPT, on_point_row) \
    ROW(nullptr, Fp32, "pos_z", 0, -F_MAX, F_MAX, nullptr, KEPT, on_point_row) \
    ROW(&o->coor_to_world_use_z, Bool, "coor_to_world_use_z", 0, 0, 1, nullptr, 0, nullptr)

// First use of the row list: the table of definitions. The storage argument is dropped, so the o
// in the rows need not exist here; the default fills two fields.
#define CURVE_ROW_DEF(storage, type, name, def, min, max, labels, flags, hook) \
    {param_type::type | (flags), name, def, def, min, max, hook, labels},
// Second use of the row list: one storage pointer per row, expanded where a local named o points
// to the module.
#define CURVE_ROW_VALUE(storage, type, ...) bdd_rows::value_of<param_type::type>(storage),

const c_param_def curve_params[] = {CURVE_ROWS(CURVE_ROW_DEF)};
// This check catches an added or removed row, but not two rows swapped: the ROW_ numbers below
// must be moved by hand with the rows they name.
static_assert(std::size(curve_params) == c_bdd_curve_3d::PARAM_NB, "one row per parameter");

// Rows bound apart, by their place in the table (parameter = row).
constexpr INT32 ROW_TYPE = 29, ROW_LOOP = 30, ROW_LOD = 31, ROW_TIGHTNESS = 32, ROW_POS_X = 35;

// out must be neither a nor b, since its components are written while the inputs are still being
// read.
void cross3(const FLOAT32* a, const FLOAT32* b, FLOAT32* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A vector of length 0 becomes zeros instead of being divided by 0.
void normalize3(FLOAT32* v)
{
    const FLOAT32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        v[k] = len > 0 ? v[k] / len : 0.f;
}

// One (s, a, b) to the world; in is read whole before out is written.
void path_point(const c_curve_3d* curve, bool z_up, const FLOAT32* in, FLOAT32* out)
{
    const FLOAT32 s = in[0], a = in[1], b = in[2];
    FLOAT32 p[3], t[3];
    curve->get_point_and_tangent(p, t, s);
    FLOAT32 side[3], up_dir[3];
    // With no component across the up axis the cross product with it would be zero, both side axes
    // would vanish, and a and b would have no effect. A zero tangent takes this branch too.
    if (z_up ? (t[0] == 0 && t[1] == 0) : (t[0] == 0 && t[2] == 0)) {
        // The tangent runs along the up axis: a fixed frame.
        const FLOAT32 fs[3] = {z_up ? 0.f : 1.f, z_up ? 1.f : 0.f, 0.f};
        const FLOAT32 fu[3] = {z_up ? 1.f : 0.f, 0.f, z_up ? 0.f : 1.f};
        for (int k = 0; k < 3; ++k)
            side[k] = fs[k], up_dir[k] = fu[k];
    } else {
        const FLOAT32 up[3] = {0.f, z_up ? 0.f : 1.f, z_up ? 1.f : 0.f};
        cross3(t, up, side);
        normalize3(side);
        cross3(side, t, up_dir);
        normalize3(up_dir);
    }
    // The signs and the roles of a and b depend on the up axis. For tangent (1, 0, 0) and z up,
    // side is (0, -1, 0) and up_dir (0, 0, 1), so a moves along +y and b along +z. With y up, side
    // is (0, 0, 1) and up_dir (0, 1, 0), so a moves along +y and b along -z.
    for (int k = 0; k < 3; ++k)
        out[k] = z_up ? p[k] - a * side[k] + b * up_dir[k] : p[k] - b * side[k] + a * up_dir[k];
}

}  // namespace

// cur_id starts at -1, so set_cur_curve(1) does its full work. The rows can be bound once the
// parameter table is in place, hence the rebind_current call at the end.
c_bdd_curve_3d::c_bdd_curve_3d(c_factory_base* factory) : c_bdd_multiple(factory)
{
    // Curve 1 and its settings exist from the start.
    set_cur_curve(1);
    param_init_with(curve_params, PARAM_NB);
    spare_point[0] = spare_point[1] = spare_point[2] = 0;
    rebind_current();
}

// The channel entry goes first so that channel_module can't hand out a module being destroyed; the
// current pointers are cleared before the stores that own their targets are emptied.
c_bdd_curve_3d::~c_bdd_curve_3d()
{
    leave_channel();
    cur_info = nullptr;
    cur_curve = nullptr;
    curves.realloc();
    infos.realloc();
}

void c_bdd_curve_3d::param_attach()
{
    // The rows are reached below by fixed numbers, so a missing or shorter table is left alone.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_layer_params();
    c_bdd_curve_3d* o = this;
    void* const values[] = {CURVE_ROWS(CURVE_ROW_VALUE)};
    // Rows without storage in the list pass null here; those of the current curve get their sites
    // from rebind_current just after.
    bdd_rows::bind(this, values, PARAM_NB);
    rebind_current();
}

void c_bdd_curve_3d::rebind_current()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // The rows of the current curve find its info and point at each use:
    // they never point at freed storage, and a point pushed or a curve made
    // since is what they show.
    const INT32 rows[] = {ROW_TYPE, ROW_LOOP, ROW_LOD, ROW_TIGHTNESS, ROW_POS_X, ROW_POS_X + 1, ROW_POS_X + 2};
    // The place in rows becomes the key that current_site switches on, so the two orders must stay
    // the same.
    for (INT32 k = 0; k < 7; k++)
        _params.get_param(rows[k])->bind_site(this, &current_site, k);
}

// Resolves a row to an address each time it is used, from the module's current info, curve and
// ui_u at that moment. Keys below 4 are settings, 4 .. 6 coordinates, and any higher key gives
// null.
const param_site_kind c_bdd_curve_3d::current_site = {"curve current", [](c_obj_ui* holder, intptr_t key) -> void* {
    auto* m = static_cast<c_bdd_curve_3d*>(holder);
    if (key < 4) {
        // Without a current info, a record of defaults.
        static c_curve_info none;
        c_curve_info* info = m->cur_info ? m->cur_info : &none;
        switch (key) {
        case 0: return &info->curve_type;
        case 1: return &info->curve_loop;
        case 2: return &info->curve_lod;
        default: return &info->curve_tightness;
        }
    }
    FLOAT32* point = m->spare_point;
    const c_curve_3d* curve = m->cur_curve;
    // The unsigned comparison rejects a negative ui_u as well, since it turns into a huge number.
    // With 5 points, 0 .. 4 pass; anything else shows spare_point.
    if (curve && curve->nb_control_points > 0 &&
        static_cast<UINT32>(m->ui_u) < static_cast<UINT32>(curve->nb_control_points))
        point = curve->control_points + 3 * static_cast<INT64>(m->ui_u);
    // Points are 3 floats each: ui_u 2 starts at float 6, and key 5 (y) gives float 7.
    return key <= 6 ? point + (key - 4) : nullptr;
}};

// The rows write coordinates straight into the curve's storage, past set_control_point, so the
// dirty mark has to be set here. The module is found through the parameter focus, and an object of
// another class gives null and is ignored.
void c_bdd_curve_3d::on_point_param(c_param*)
{
    auto* m = dynamic_cast<c_bdd_curve_3d*>(param_focus.list_obj);
    if (m && m->cur_curve)
        m->cur_curve->dirty = true;
}

c_bdd_curve_3d* c_bdd_curve_3d::channel_module(INT32 channel)
{
    if (channel < 1 || channel > CHANNEL_NB)
        return nullptr;
    return channel_table[channel - 1];
}

// The entry is cleared only while it still holds this module. If A and B share channel 3 and B was
// updated last, A leaving keeps B in place.
void c_bdd_curve_3d::leave_channel()
{
    if (channel_written >= 1 && channel_written <= CHANNEL_NB && channel_table[channel_written - 1] == this)
        channel_table[channel_written - 1] = nullptr;
    channel_written = -1;
}

// Pointers into the stores are cleared before the stores are emptied. cur_id goes to -1 because
// set_cur_curve returns early on an unchanged id and would otherwise not create the curve again.
void c_bdd_curve_3d::dealloc()
{
    cur_info = nullptr;
    cur_curve = nullptr;
    curves.realloc();
    infos.realloc();
    cur_id = -1;
    rebind_current();
}

void c_bdd_curve_3d::apply_info(c_curve_3d* curve, const c_curve_info& info)
{
    curve->set_type(info.curve_type);
    curve->set_loop(info.curve_loop);
    curve->set_lod(static_cast<UINT32>(info.curve_lod));
    // A recomputation is made only for a dirty curve that has points, which keeps the call made by
    // each update cheap.
    if (curve->nb_control_points > 0 && curve->dirty)
        curve->compute_curve();
    else
        curve->changed = false;
}

// The id is used as the slot without wrapping, so it must already be a valid id.
void c_bdd_curve_3d::apply_info_of(INT32 id)
{
    apply_info(curves.make(id), *infos.make(id));
}

void c_bdd_curve_3d::set_cur_curve(INT32 id)
{
    // The comparison comes before the wrap: asking for 10000 while 1 is current runs the rest
    // again and ends on the same curve.
    if (id == cur_id)
        return;
    id = curve_id_wrap(id);
    cur_id = id;
    reselect = true;
    cur_info = infos.make(id);
    // An existing curve is taken as it is; only a newly made one gets its settings here. update
    // applies them again each frame.
    if (c_curve_3d* existing = curves.find(id)) {
        cur_curve = existing;
    } else {
        cur_curve = curves.make(id);
        apply_info(cur_curve, *cur_info);
    }
    rebind_current();
}

// dataset_id has to change along with the current curve, since the next update makes dataset_id
// current and would undo the selection.
void c_bdd_curve_3d::select_curve(INT32 id)
{
    dataset_id = curve_id_wrap(id);
    set_cur_curve(dataset_id);
    set_point_control_cur(cur_point, true);
}

// The order counts: channel entry, erasing, draw range, picking result, then the current curve and
// point chosen from dataset_id and ui_u, and last the settings and row bindings that depend on
// them.
void c_bdd_curve_3d::update()
{
    ui_active = ui_intercept;
    if (ui_intercept)
        register_ui_edit(this);
    // A module that moved to another channel leaves its old entry.
    if (channel_written != channel_id)
        leave_channel();
    if (channel_id >= 1 && channel_id <= CHANNEL_NB) {
        channel_table[channel_id - 1] = this;
        channel_written = channel_id;
    }
    // Erasing comes before the selection below, which then makes a fresh empty curve for
    // dataset_id.
    if (erase_all) {
        erase_all = false;
        dealloc();
    }
    // The draw range.
    if (draw_all_curves) {
        range_first = 1, range_last = CURVE_ID_MAX;
        first_begin = 0, first_end = 1, last_begin = 0, last_end = 1;
    } else {
        if (draw_selected) {
            // cur_id is still the curve chosen before this call's selection, which is made further
            // down.
            range_first = range_last = cur_id;
        } else {
            range_first = static_cast<INT32>(draw_dataset_begin);
            range_last = static_cast<INT32>(draw_dataset_end);
            // Only the ids are swapped: draw_s_begin applies to the lower id and draw_s_end to the
            // higher, whichever way round they were given.
            if (range_last < range_first)
                std::swap(range_first, range_last);
        }
        // The two s limits trim the ends of the whole range. For curves 3 .. 5 with begin 0.25 and
        // end 0.5, curve 3 runs from 0.25 to 1, curve 4 whole, and curve 5 from 0 to 0.5. For a
        // single curve both pairs hold the same limits.
        first_begin = draw_s_begin;
        last_end = draw_s_end;
        if (range_first == range_last) {
            last_begin = draw_s_begin;
            first_end = draw_s_end;
        } else {
            first_end = 1;
            last_begin = 0;
            // A first curve starting at 1, or a last one ending at 0, has no length left and is
            // dropped. Range 3 .. 4 with begin 1 and end 0.5 becomes curve 4 from 0 to 0.5; with
            // begin 1 and end 0 it becomes 4 .. 3, an empty range.
            if (draw_s_begin == 1.f)
                range_first++, first_begin = 0;
            if (draw_s_end == 0.f)
                range_last--, last_end = 1;
            if (range_first == range_last)
                first_end = last_end;
        }
    }
    // Raised by each update, so get_random_point looks for a valid curve again at its first call
    // after it.
    range_changed = true;
    // The picking result: control points are named (curve id + 1, index + 1).
    if (bdd_pick_service.take) {
        const c_obj_ui* layer = get_layer();
        INT32 item = 0, sub_item = 0;
        if (layer && bdd_pick_service.take(layer->_id & OBJ_INDEX_MASK, false, &item, &sub_item)) {
            // The pick is stored in the parameters, so the two selection calls below treat it like
            // a value typed by the user.
            dataset_id = item;
            ui_u = sub_item;
        }
    }
    set_cur_curve(dataset_id);
    set_point_control_cur(ui_u, true);
    // Parameter edits of the settings reach the current curve each frame.
    if (cur_id >= 1) {
        // set_cur_curve does nothing for an unchanged id, so edited settings have to be applied
        // here.
        cur_info = infos.make(cur_id);
        cur_curve = curves.make(cur_id);
        apply_info(cur_curve, *cur_info);
    }
    nb_u = cur_curve ? cur_curve->nb_control_points : 0;
    // Without the service, or when it reports no camera, the id is reset to 0 so that one from an
    // earlier frame is not kept.
    if (bdd_edit_service.view_camera == nullptr || !bdd_edit_service.view_camera(&camera_id))
        camera_id = 0;
    rebind_current();
}

// The drawn parts of the range are laid end to end on one line, a position is drawn on it, and
// then turned back into a curve id and s. On failure the point is left at zeros.
bool c_bdd_curve_3d::get_random_point(FLOAT32* xyz, FLOAT32)
{
    xyz[0] = xyz[1] = xyz[2] = 0;
    if (range_changed) {
        range_changed = false;
        any_valid = false;
        for (INT32 id = range_first; id <= range_last && !any_valid; id++)
            any_valid = usable_curve(id) != nullptr;
    }
    if (!any_valid)
        return false;
    const INT32 n = range_last - range_first;
    // w is the share of the first curve. For curves 3 .. 5 with first_begin 0.25 and last_end 0.5,
    // total is 2.25 and w is 0.75.
    const FLOAT64 total = n + last_end - first_begin, w = first_end - first_begin;
    // Every valid curve of the range has a share above 0; the redraws are
    // bounded all the same.
    for (INT32 tries = 0; tries < 1000000; tries++) {
        const FLOAT64 d = curve_rand.next() * (1.0 / 4294967296.0) * total;
        INT32 id;
        FLOAT64 s;
        if (d < w) {
            id = range_first, s = first_begin + d;
        } else {
            // e is the position past the first curve and g the number of whole curves that follow.
            // In the example g is 1: a draw of 1.0 gives e 0.25, curve 4 at 0.25; a draw of 2.0
            // gives e 1.25, curve 5 at 0.25. When last_end is 1, g counts the last curve too and
            // the else branch reaches it.
            const FLOAT64 e = d - w, g = std::floor(total - w);
            if (e >= g) {
                id = range_last, s = last_begin + e - g;
            } else {
                const FLOAT64 h = std::floor(e);
                id = range_first + static_cast<INT32>(h) + 1, s = e - h;
            }
        }
        // An id without a valid curve leads to another draw, so gaps in the range don't shift the
        // choice towards their neighbours.
        if (const c_curve_3d* curve = usable_curve(id)) {
            curve->get_point(xyz, static_cast<FLOAT32>(s));
            return true;
        }
    }
    return false;
}

c_curve_3d* c_bdd_curve_3d::usable_curve(INT32 slot)
{
    c_curve_3d* curve = curves.find(slot < 0 ? 0 : slot);
    // Validity is tested before the recomputation, so a dirty curve that is not yet valid gives
    // null and is not computed here.
    if (curve == nullptr || !curve->valid)
        return nullptr;
    if (curve->dirty)
        curve->compute_curve();
    return curve;
}

FLOAT32 c_bdd_curve_3d::get_len(INT32 slot)
{
    const c_curve_3d* curve = usable_curve(slot);
    return curve ? static_cast<FLOAT32>(curve->length) : 0.f;
}

void c_bdd_curve_3d::get_point(FLOAT32* out, INT32 slot, FLOAT32 s)
{
    get_point_and_tangent(out, nullptr, slot, s);
}

void c_bdd_curve_3d::get_tangent(FLOAT32* out, INT32 slot, FLOAT32 s)
{
    get_point_and_tangent(nullptr, out, slot, s);
}

void c_bdd_curve_3d::get_point_and_tangent(FLOAT32* point, FLOAT32* tangent, INT32 slot, FLOAT32 s)
{
    // The zeros stay when the curve is unusable. Either output may be null, which is how get_point
    // and get_tangent ask for one half.
    FLOAT32 p[3] = {0, 0, 0}, t[3] = {0, 0, 0};
    if (const c_curve_3d* curve = usable_curve(slot))
        curve->get_point_and_tangent(p, t, s);
    for (int k = 0; k < 3; ++k) {
        if (point)
            point[k] = p[k];
        if (tangent)
            tangent[k] = t[k];
    }
}

void c_bdd_curve_3d::coor_to_world(FLOAT32* out, INT32 slot, const FLOAT32* in)
{
    get_path_points(out, slot, in, 1);
}

void c_bdd_curve_3d::get_path_points(FLOAT32* out, INT32 slot, const FLOAT32* in, INT32 n)
{
    if (n <= 0)
        return;
    // The curve is looked up, and recomputed if dirty, once for all n points.
    const c_curve_3d* curve = usable_curve(slot);
    if (curve == nullptr)
        return;
    // Each input is read before its own output is written, so out may equal in; buffers that
    // overlap with a shift could overwrite inputs still to come.
    for (INT32 i = 0; i < n; i++)
        path_point(curve, coor_to_world_use_z, in + 3 * static_cast<INT64>(i), out + 3 * static_cast<INT64>(i));
}

namespace {

void tell_point_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// A curve id outside 1 .. 9999 (a peer's or a script's text) names no
// curve: refused with one line per function, then counted, the store left
// as it was (a huge id would otherwise grow it to that slot).
bool curve_id_usable(INT32 id, C_PCHAR where)
{
    if (id >= 1 && id <= CURVE_ID_MAX)
        return true;
    char line[256];
    std::snprintf(line, sizeof line, "%s() curve id %d is not in 1 .. %d: refused", where, id, CURVE_ID_MAX);
    // admit decides only whether the line is printed; the id is refused either way.
    if (c_bdd_curve_3d::point_messages().admit(where, &tell_point_repeats, line))
        print_error("%s", line);
    return false;
}

// No current curve (-1) reads and writes slot 0, which the push functions
// never fill.
INT32 control_slot(INT32 slot)
{
    return slot == -1 ? 0 : slot;
}

}  // namespace

c_print_repeat& c_bdd_curve_3d::point_messages()
{
    // Created at the first call and never deleted, so it remains usable while other static objects
    // are destroyed at exit.
    static auto* rule = new c_print_repeat();
    return *rule;
}

FLOAT32* c_bdd_curve_3d::get_control_point(INT32 curve_id, INT32 index)
{
    const INT32 slot = control_slot(curve_id);
    // -1 skips the range check because its slot 0 would fail it; a 0 passed in directly is
    // refused.
    if (curve_id != -1 && !curve_id_usable(slot, "c_bdd_curve_3d::get_control_point"))
        return nullptr;
    c_curve_3d* curve = curves.make(slot);
    return curve->get_control_point(index);
}

void c_bdd_curve_3d::set_control_point(INT32 curve_id, INT32 index, const FLOAT32* point)
{
    const INT32 slot = control_slot(curve_id);
    if (curve_id != -1 && !curve_id_usable(slot, "c_bdd_curve_3d::set_control_point"))
        return;
    // The test comes before the curve is made, so a refused position creates no curve. A null
    // point passes it: the curve is made and no position is written.
    if (point && !(std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2]))) {
        // The key differs from the one for bad ids, so the two kinds of refusal are counted apart.
        if (point_messages().admit("c_bdd_curve_3d::set_control_point finite", &tell_point_repeats))
            print_error("%s() control point %d of curve %d is not a finite position: refused",
                        "c_bdd_curve_3d::set_control_point", index, slot);
        return;
    }
    c_curve_3d* curve = curves.make(slot);
    if (point)
        curve->set_control_point(index, point);
}

void c_bdd_curve_3d::push_control_point_back(INT32 id, const FLOAT32* point)
{
    // Here the id is wrapped, not refused as in set_control_point: 10000 adds to curve 1.
    curves.make(curve_id_wrap(id))->push_control_point_back(point);
    rebind_current();
}

void c_bdd_curve_3d::pop_control_point_front(INT32 id)
{
    // find creates nothing, so removing a point from an unknown id leaves the store as it was.
    c_curve_3d* curve = curves.find(curve_id_wrap(id));
    if (curve && curve->nb_control_points > 0)
        curve->remove_control_point(0);
    rebind_current();
}

void c_bdd_curve_3d::clear_control_points(INT32 id)
{
    if (c_curve_3d* curve = curves.find(curve_id_wrap(id))) {
        curve->clear();
        // An empty curve has nothing to compute, so both marks are dropped after the clear.
        curve->dirty = false;
        curve->changed = false;
    }
    rebind_current();
}

INT32 c_bdd_curve_3d::get_control_point_nb(INT32 id) const
{
    const c_curve_3d* curve = curves.find(curve_id_wrap(id));
    return curve ? curve->nb_control_points : 0;
}

// Unlike dealloc, this reuses the existing objects. With cur_id at -1, the next update selects
// dataset_id afresh.
void c_bdd_curve_3d::clear_datasets()
{
    cur_info = nullptr;
    for (auto& info : infos.items)
        if (info)
            *info = c_curve_info{};
    cur_curve = nullptr;
    for (auto& curve : curves.items)
        if (curve)
            curve->clear();
    cur_id = -1;
    rebind_current();
}
