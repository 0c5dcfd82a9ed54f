// The curve set module's operations on curves by id (the current curve,
// lengths, points and frames along a curve, control points) and the
// adjustable grid's control points by dataset. View thread only.
#include <cmath>

#include "bdd/curve/curve_modules.h"

INT32 curve_id_wrap(INT32 id)
{
    if (id >= 1 && id <= CURVE_ID_MAX)
        return id;
    INT64 r = (static_cast<INT64>(id) - 1) % CURVE_ID_MAX;
    if (r < 0)
        r += CURVE_ID_MAX;
    return static_cast<INT32>(r + 1);
}

// ------------------------------------------------------------ curve set

void c_bdd_curve_3d::apply_info(c_curve_3d* curve, const c_curve_info& info)
{
    curve->set_type(info.curve_type);
    curve->set_loop(info.curve_loop);
    curve->set_lod(static_cast<UINT32>(info.curve_lod));
    if (curve->nb_control_points > 0 && curve->dirty)
        curve->compute_curve();
    else
        curve->changed = false;
}

void c_bdd_curve_3d::set_cur_curve(INT32 id)
{
    if (id == cur_id)
        return;
    id = curve_id_wrap(id);
    cur_id = id;
    cur_info = infos.make(id);
    if (c_curve_3d* existing = curves.find(id)) {
        cur_curve = existing;
        return;
    }
    cur_curve = curves.make(id);
    apply_info(cur_curve, *cur_info);
}

c_curve_3d* c_bdd_curve_3d::usable_curve(INT32 slot)
{
    c_curve_3d* curve = curves.find(slot < 0 ? 0 : slot);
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

namespace {

void cross3(const FLOAT32* a, const FLOAT32* b, FLOAT32* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void normalize3(FLOAT32* v)
{
    const FLOAT32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        v[k] = len > 0 ? v[k] / len : 0.f;
}

}  // namespace

void c_bdd_curve_3d::coor_to_world(FLOAT32* out, INT32 slot, const FLOAT32* in)
{
    const c_curve_3d* curve = usable_curve(slot);
    if (curve == nullptr)
        return;
    const FLOAT32 s = in[0], a = in[1], b = in[2];
    FLOAT32 p[3], t[3];
    curve->get_point_and_tangent(p, t, s);
    const bool z_up = coor_to_world_use_z;
    FLOAT32 side[3], up_dir[3];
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
    for (int k = 0; k < 3; ++k)
        out[k] = z_up ? p[k] - a * side[k] + b * up_dir[k] : p[k] - b * side[k] + a * up_dir[k];
}

FLOAT32* c_bdd_curve_3d::get_control_point(INT32 slot, INT32 index)
{
    c_curve_3d* curve = curves.make(slot < 0 ? 0 : slot);
    return curve->get_control_point(index);
}

void c_bdd_curve_3d::set_control_point(INT32 slot, INT32 index, const FLOAT32* point)
{
    c_curve_3d* curve = curves.make(slot < 0 ? 0 : slot);
    if (point)
        curve->set_control_point(index, point);
}

void c_bdd_curve_3d::push_control_point_back(INT32 id, const FLOAT32* point)
{
    curves.make(curve_id_wrap(id))->push_control_point_back(point);
}

void c_bdd_curve_3d::pop_control_point_front(INT32 id)
{
    c_curve_3d* curve = curves.find(curve_id_wrap(id));
    if (curve && curve->nb_control_points > 0)
        curve->remove_control_point(0);
}

void c_bdd_curve_3d::clear_control_points(INT32 id)
{
    if (c_curve_3d* curve = curves.find(curve_id_wrap(id)))
        curve->clear();
}

INT32 c_bdd_curve_3d::get_control_point_nb(INT32 id) const
{
    const c_curve_3d* curve = curves.find(curve_id_wrap(id));
    return curve ? curve->nb_control_points : 0;
}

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
}

// ------------------------------------------------------------ adjustable grid

c_grid_point3d* c_bdd_grid_adjustable::grid_of(INT32 dataset)
{
    if (points.element_cur && points.key_cur == dataset)
        return points.element_cur;
    c_grid_point3d*& grid = points.map[dataset];
    if (grid == nullptr)
        grid = new c_grid_point3d();
    points.key_last = points.key_cur;
    points.key_cur = dataset;
    points.element_cur = grid;
    return grid;
}

FLOAT32* c_bdd_grid_adjustable::get_control_point(INT32 dataset, INT32 iu, INT32 iv)
{
    c_grid_point3d* grid = grid_of(dataset);
    if (grid->points == nullptr || iu < 0 || iv < 0 || iu >= grid->width || iv >= grid->height)
        return nullptr;
    return grid->points + (static_cast<INT64>(iv) * grid->width + iu) * 3;
}

void c_bdd_grid_adjustable::set_control_point(INT32 dataset, INT32 iu, INT32 iv, const FLOAT32* point)
{
    FLOAT32* p = get_control_point(dataset, iu, iv);
    if (p == nullptr || point == nullptr)
        return;
    p[0] = point[0], p[1] = point[1], p[2] = point[2];
    grid_changed = true;
}
