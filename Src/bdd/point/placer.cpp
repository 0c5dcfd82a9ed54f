// The point placer (placer.h): its parameter binding, the derived values of
// update, the sixteen placement kinds and its name. View thread only.
#include "bdd/point/placer.h"

#include "base/clock.h"
#include "bdd/img_bank.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "math/noise.h"
#include "object/obj_ui.h"
#include "object/param.h"

// Makes points by drawing random coordinates in a unit cube and, for the masked kinds, drawing
// again until an image or noise value passes a window. attach_params ties the owner's parameters
// to the fields; update turns them into the window, the cube mapping and the image rectangle, so
// it has to run after a parameter changes and before points are placed. place_points sends a batch
// to the image, noise or per-point path, and place_one handles a single point. Placers share the
// one placer_rand, so the draws of one shift the sequence the next one sees.
c_rand_lin placer_rand(8);
bool (*placer_lua_fn_call)(C_PCHAR name, INT32 index, FLOAT32* out) = nullptr;

// get_name indexes this by type, so each name must stand at its placer_kind value; a kind put in
// the middle also moves the ranges tested in place_points and get_name.
const char* const placer_kind_names[] = {"Origin",
                                         "Random",
                                         "RED",
                                         "GREEN",
                                         "BLUE",
                                         "ALPHA",
                                         "GREY",
                                         "TURBULENCE",
                                         "FRACTALSUM",
                                         "TURBULENCE_IMPROVED",
                                         "FRACTALSUM_IMPROVED",
                                         "LUA",
                                         "FIELD_TURBULENCE",
                                         "FIELD_FRACTALSUM",
                                         "FIELD_TURBULENCE_IMPROVED",
                                         "FIELD_FRACTALSUM_IMPROVED",
                                         nullptr};

namespace {

// The largest finite float, used by update in place of 1 / 0 when min equals max.
constexpr FLOAT32 FLOAT_BIG = 3.4028234663852886e+38f;

// A draw in -0.5 .. 0.5: the unit value made float, then 0.5 off in float.
FLOAT32 draw_centered()
{
    return placer_rand_unit() - 0.5f;
}

FLOAT32 noise_of(INT32 kind, const FLOAT32 p[3], INT32 octaves)
{
    // kind counts from the first of a group of four, so the mask kinds and the field kinds share
    // this switch: type 13 less 12 gives 1, the fractal sum.
    switch (kind) {
    case 0:
        return get_turbulence(p, octaves);
    case 1:
        return get_fractalsum(p, octaves);
    case 2:
        return get_turbulence_improved(p, octaves);
    default:
        return get_fractalsum_improved(p, octaves);
    }
}

}  // namespace

FLOAT32 placer_rand_unit()
{
    // The product is made in double and narrowed once; a value just under 1 can round to 1, so the
    // upper end counts as reachable.
    return static_cast<FLOAT32>(static_cast<double>(placer_rand.next()) * (1.0 / 4294967295.0));
}

c_placer::~c_placer() = default;

void c_placer::attach_params(c_obj_ui* owner, INT32& index)
{
    // Must keep the order of PLACER_ROWS, with null at its two group titles. The pointers are
    // untyped, so the compiler does not catch a field in the wrong row. The owner keeps these
    // addresses, so the placer must stay where it is while they are in use.
    void* const fields[PARAM_NB] = {&type,     &sphere,    nullptr,       &bind,      &min,        &max,
                                    &use_min_max, &outside, &try_max,      &try_always, &offset_u,  &offset_v,
                                    &offset_axe, &scale_u,  &scale_v,      &scale_axe, &scale_factor, &uv_clamped,
                                    nullptr,     &harmonique_nb, &phase_speed, &lua_fn};
    if (owner != nullptr && owner->_params.data != nullptr)
        for (INT32 k = 0; k < PARAM_NB; ++k) {
            // Entry index + 1 + k is parameter index + 1 + k of the array
            // (the header is parameter 0 and entry 0 alike).
            const INT32 entry = index + 1 + k;
            if (fields[k] != nullptr && entry < owner->_params.nb)
                owner->_params.get_param(entry)->value = fields[k];
        }
    // Moves on even when nothing was bound, so that whatever the owner binds next still meets its
    // own rows. From index 9 the rows are 10 to 31 and index leaves as 31.
    index += PARAM_NB;
}

void c_placer::update()
{
    if (type == PLACER_ORIGIN)
        return;
    // min and max may come in either order; the tests use the sorted pair.
    value_low = min < max ? min : max;
    value_high = min < max ? max : min;
    value_inv_span = max - min != 0 ? 1.f / (max - min) : FLOAT_BIG;
    // Taking off 0.5 here makes (p - cube_offset) * cube_scale map the cube -0.5 .. 0.5 to 0 .. 1
    // at offset 0 and scale 1. With offset 0.25 and scale 2, p = 0 goes to 0.5.
    cube_offset[0] = offset_u - 0.5f;
    cube_offset[1] = offset_v - 0.5f;
    cube_offset[2] = offset_axe - 0.5f;
    cube_scale[0] = scale_factor * scale_u;
    cube_scale[1] = scale_factor * scale_v;
    cube_scale[2] = scale_factor * scale_axe;
    if (type < PLACER_RED || type > PLACER_GREY)
        return;
    img = bdd_img_bank != nullptr ? bdd_img_bank->img_at_loaded(bind) : nullptr;
    // The null and no_data tests must come before the search. When any part fails, img_ready is
    // false and place_image refuses the whole batch.
    img_ready = img != nullptr && img->no_data == 0 &&
                c_img_2d::find_rect_with_value(img, img_rect, value_low, value_high, outside,
                                               static_cast<img_component>(type - PLACER_RED));
}

bool c_placer::passes(FLOAT32 v) const
{
    // The outside window leaves out both bounds and ignores use_min_max; the inside window takes
    // both bounds in.
    if (outside)
        return v < value_low || v > value_high;
    if (v < value_low || v > value_high)
        return false;
    if (!use_min_max)
        return true;
    // The chance to pass rises in a straight line across the window: with min 0.2 and max 0.7 the
    // inverse span is 2, so 0.45 passes about half the time.
    return placer_rand_unit() < (v - value_low) * value_inv_span;
}

void c_placer::draw_random(FLOAT32* out) const
{
    if (!sphere) {
        out[0] = draw_centered();
        out[1] = draw_centered();
        out[2] = draw_centered();
        return;
    }
    // Draws until the point lies in the ball of radius 0.5 (0.25 is its square). A failed z starts
    // again from x; keeping x and y and drawing only z again would crowd points towards the rim.
    for (;;) {
        const FLOAT32 x = draw_centered();
        const FLOAT32 y = draw_centered();
        if (x * x + y * y > 0.25f)
            continue;
        const FLOAT32 z = draw_centered();
        if (x * x + y * y + z * z > 0.25f)
            continue;
        out[0] = x;
        out[1] = y;
        out[2] = z;
        return;
    }
}

bool c_placer::place_image(INT32 count, FLOAT32* out, INT32 out_stride)
{
    if (!img_ready)
        return false;
    const img_component channel = static_cast<img_component>(type - PLACER_RED);
    bool result = true;
    for (INT32 i = 0; i < count; ++i) {
        FLOAT32* p = out + static_cast<ptrdiff_t>(i) * out_stride;
        bool accepted = false;
        // At least one try is made, even with try_max at 0 or below.
        for (INT32 t = 0; t < (try_max > 1 ? try_max : 1) && !accepted; ++t) {
            const FLOAT32 x = draw_centered();
            p[0] = x;
            const FLOAT32 u = (x - cube_offset[0]) * cube_scale[0];
            // Testing against the rectangle found by update rejects hopeless coordinates before
            // the costlier image read.
            if (u < img_rect[0] || u > img_rect[2])
                continue;
            const FLOAT32 y = draw_centered();
            p[1] = y;
            if (sphere && x * x + y * y >= 0.25f)
                continue;
            const FLOAT32 v = (y - cube_offset[1]) * cube_scale[1];
            if (v < img_rect[1] || v > img_rect[3])
                continue;
            // Without readable pixels the sample stays 0 and still goes through passes, so the
            // window decides.
            FLOAT32 sample = 0;
            if (img != nullptr && img->is_valid("c_img_base::is_valid") && img->data != nullptr) {
                img->cpu_keep = 1;
                sample = img->get_valid_value_from_uv(u, v, uv_clamped, channel, false);
            }
            if (!passes(sample))
                continue;
            // The image depends on x and y only, so z is drawn once the sample has passed.
            const FLOAT32 z = draw_centered();
            p[2] = z;
            if (sphere && z * z >= 0.25f)
                continue;
            accepted = true;
        }
        // A point out of tries does not stop the batch: the others are still placed, and the
        // result stays at try_always.
        if (!accepted)
            result = try_always;
    }
    return result;
}

bool c_placer::place_noise(INT32 count, FLOAT32* out, INT32 out_stride)
{
    bool result = true;
    const INT32 kind = type - PLACER_TURBULENCE;
    for (INT32 i = 0; i < count; ++i) {
        FLOAT32* p = out + static_cast<ptrdiff_t>(i) * out_stride;
        bool accepted = false;
        FLOAT32 n = 0;
        for (INT32 t = 0; t < (try_max > 1 ? try_max : 1) && !accepted; ++t) {
            draw_random(p);
            // The time term is added after the scale, so scale_axe does not change the drift
            // speed, and the sum is made in double before it is narrowed. With phase_speed 0 the
            // mask stands still.
            const FLOAT32 q[3] = {(p[0] - cube_offset[0]) * cube_scale[0], (p[1] - cube_offset[1]) * cube_scale[1],
                                  static_cast<FLOAT32>(static_cast<double>((p[2] - cube_offset[2]) * cube_scale[2]) +
                                                       static_cast<double>(phase_speed) * clock_time)};
            n = noise_of(kind, q, harmonique_nb);
            accepted = passes(n);
        }
        // w is the noise of the last try, whether it was accepted or not.
        p[3] = n;
        if (!accepted)
            result = try_always;
    }
    return result;
}

void c_placer::place_field(const FLOAT32* position, FLOAT32* out) const
{
    FLOAT32 q[3] = {(position[0] - cube_offset[0]) * cube_scale[0], (position[1] - cube_offset[1]) * cube_scale[1],
                    (position[2] - cube_offset[2]) * cube_scale[2]};
    const INT32 kind = type - PLACER_FIELD_TURBULENCE;
    const FLOAT32 x = noise_of(kind, q, harmonique_nb);
    // The shifts add up, so the four outputs sample the same noise at four distant places and do
    // not simply repeat each other. There is no time term: phase_speed has no effect on the field
    // kinds.
    q[0] += 123.456f;
    const FLOAT32 y = noise_of(kind, q, harmonique_nb);
    q[1] += 54.321f;
    const FLOAT32 z = noise_of(kind, q, harmonique_nb);
    q[2] += 9.876f;
    const FLOAT32 w = noise_of(kind, q, harmonique_nb);
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

bool c_placer::place_points(INT32 count, FLOAT32* out, INT32 out_stride, const FLOAT32* in, INT32 in_stride)
{
    if (type < 0 || type >= PLACER_KIND_NB)
        return false;
    if (type >= PLACER_RED && type <= PLACER_GREY)
        return place_image(count, out, out_stride);
    if (type >= PLACER_TURBULENCE && type <= PLACER_FRACTALSUM_IMPROVED)
        return place_noise(count, out, out_stride);
    for (INT32 i = 0; i < count; ++i) {
        FLOAT32* p = out + static_cast<ptrdiff_t>(i) * out_stride;
        if (type == PLACER_ORIGIN) {
            p[0] = p[1] = p[2] = 0;
            p[3] = 1;
        } else if (type == PLACER_RANDOM) {
            draw_random(p);
            p[3] = 1;
        } else if (type == PLACER_LUA) {
            // The first point gets count, the last 1.
            if (placer_lua_fn_call == nullptr || !placer_lua_fn_call(lua_fn.c_str(), count - i, p))
                p[0] = p[1] = p[2] = p[3] = 0;
        } else {
            // Without input positions every point samples the field at the origin and gets the
            // same result. The position is copied before p is written, so in and out may be the
            // same array with the same stride.
            FLOAT32 position[3] = {0, 0, 0};
            if (in != nullptr) {
                const FLOAT32* from = in + static_cast<ptrdiff_t>(i) * in_stride;
                position[0] = from[0];
                position[1] = from[1];
                position[2] = from[2];
            }
            place_field(position, p);
        }
    }
    return true;
}

bool c_placer::place_one(INT32 index, FLOAT32* out)
{
    // Handled here because place_points would pass count - i, which is 1 for a single point, in
    // place of the caller's index.
    if (type == PLACER_LUA) {
        if (placer_lua_fn_call == nullptr || !placer_lua_fn_call(lua_fn.c_str(), index, out))
            out[0] = out[1] = out[2] = out[3] = 0;
        return true;
    }
    if (type >= PLACER_FIELD_TURBULENCE && type <= PLACER_FIELD_FRACTALSUM_IMPROVED) {
        // out is both input and output, so the position is read before the result replaces it.
        const FLOAT32 position[3] = {out[0], out[1], out[2]};
        place_field(position, out);
        return true;
    }
    return place_points(1, out, 4, nullptr, 0);
}

void c_placer::get_name(o_str& text) const
{
    text.clear();
    // The range test also guards the index into the name table below.
    if (type == PLACER_ORIGIN || type < 0 || type >= PLACER_KIND_NB)
        return;
    // Type 3 with sphere set and bind 2 reads "GREEN Sphere 2".
    text.set(placer_kind_names[type]);
    if (sphere)
        text.add(" Sphere");
    if (type >= PLACER_RED && type <= PLACER_GREY) {
        text.add(" ");
        text.add_int(bind);
    }
}
