// The mechanical world's derived values, the moving objects' position
// copies and drawn positions, and the periodic wrap (meca.h). The loops over
// objects touch only object i and entry i: on the pool they need no lock.
#include "bdd/simulation/meca.h"

#include <tbb/parallel_for.h>

#include <cfloat>
#include <cmath>

#include "base/spy.h"

meca_deform_services meca_deform_service;

sim_range::sim_range(C_PCHAR name)
{
    PUSH_RANGE_DIRECT(name, 0xFF20A060u);
}

sim_range::~sim_range()
{
    POP_RANGE_DIRECT();
}

namespace {

// body(i) for i in 0 .. count - 1: on the pool when parallel (one object
// runs inline), else in index order.
template <class F>
void for_each_index(INT32 count, bool parallel, const F& body)
{
    if (parallel && count > 1) {
        tbb::parallel_for(0, count, [&](INT32 i) { body(i); });
        return;
    }
    for (INT32 i = 0; i < count; ++i)
        body(i);
}
}  // namespace

void c_meca_obj::clear()
{
    c_meca_world* const w = world;
    const UINT32 keep_id = id;
    *this = c_meca_obj{};
    world = w;
    id = keep_id;
}

void c_meca_obj::get_pos_of(FLOAT32* out, INT32 count, c_meca_obj* (*at)(void*, INT32), void* objs, bool predicted,
                            bool parallel)
{
    if (count < 1 || out == nullptr || objs == nullptr)
        return;
    const sim_range range(parallel ? "// c_meca_obj::get_pos" : "c_meca_obj::get_pos");
    for_each_index(count, parallel, [&](INT32 i) {
        const c_meca_obj& o = *at(objs, i);
        const FLOAT32* p = predicted ? o.pos_next : o.pos;
        for (INT32 a = 0; a < 3; ++a)
            out[(size_t)i * 3 + (size_t)a] = p[a];
    });
}

void c_meca_obj::do_deform_of(FLOAT32* scratch, INT32 count, c_meca_obj* (*at)(void*, INT32), void* objs,
                              void* node, FLOAT32 sx, FLOAT32 sy, FLOAT32 sz, bool parallel)
{
    if (count < 1 || objs == nullptr)
        return;
    const sim_range range(parallel ? "// c_meca_obj::do_deform" : "c_meca_obj::do_deform");
    const FLOAT32 scale[3] = {sx, sy, sz};
    const bool scaled = sx != 1 || sy != 1 || sz != 1;
    const meca_deform_services& d = meca_deform_service;
    const bool deform = node != nullptr && scratch != nullptr && d.active != nullptr && d.apply_dst != nullptr &&
                        d.active(node);
    if (!deform) {
        for_each_index(count, parallel, [&](INT32 i) {
            c_meca_obj& o = *at(objs, i);
            for (INT32 a = 0; a < 3; ++a)
                o.pos_draw[a] = scaled ? o.pos[a] * scale[a] : o.pos[a];
        });
        return;
    }
    for_each_index(count, parallel, [&](INT32 i) {
        const c_meca_obj& o = *at(objs, i);
        for (INT32 a = 0; a < 3; ++a)
            scratch[(size_t)i * 3 + (size_t)a] = scaled ? o.pos[a] * scale[a] : o.pos[a];
    });
    d.apply_dst(node, scratch, count);
    for_each_index(count, parallel, [&](INT32 i) {
        c_meca_obj& o = *at(objs, i);
        for (INT32 a = 0; a < 3; ++a)
            o.pos_draw[a] = scratch[(size_t)i * 3 + (size_t)a];
    });
}

c_meca_world::~c_meca_world() = default;

namespace {
bool any(const FLOAT32* v)
{
    return v[0] != 0 || v[1] != 0 || v[2] != 0;
}
}  // namespace

void c_meca_world::update_derived()
{
    mass_inv = mass != 0 ? 1 / mass : FLT_MAX;
    speed_to_acceleration = speed_max * (acceleration_max != 0 ? 1 / acceleration_max : FLT_MAX);
    has_acceleration = any(acceleration);
    has_speed = any(speed);
    has_offset = any(offset);
    speed_min_sq = speed_min * speed_min;
    speed_max_sq = speed_max * speed_max;
    acceleration_max_sq = acceleration_max * acceleration_max;
    damping = 1 - viscosity;
}

FLOAT32 wrap_in_range(FLOAT32 v, FLOAT32 a, FLOAT32 b)
{
    if (!(a < b) && !(b < a))
        return a;  // equal bounds, or one of them not a number
    const FLOAT32 lo = a < b ? a : b;
    const FLOAT32 span = a < b ? b - a : a - b;
    FLOAT32 t = v - lo;
    // Whole widths, truncated toward zero to 32 bits: a value further away
    // than that many widths is not brought in.
    const FLOAT32 q = t / span;
    if (q != q)
        return q;
    const INT32 k = q >= 2147483520.f ? 2147483647 : q <= -2147483520.f ? -2147483647 : (INT32)q;
    t = std::fma(-span, (FLOAT32)k, t);
    if (t < 0)
        t += span;
    // A tiny negative remainder can round up to the width itself.
    if (t >= span && k != 2147483647)
        t = 0;
    return t + lo;
}
