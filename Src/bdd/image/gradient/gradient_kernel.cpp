// The gradient kernel: c_bdd_img_gradient::compute_low in bdd_img_gradient.h,
// one loop nest per shape for each of the sixteen pixel layouts (1-4
// channels of 8-bit, 16-bit, half or float); the layouts differ only in
// their store. View thread only.
#include <cmath>
#include <cstring>

#include "base/print.h"
#include "bdd/image/gradient/bdd_img_gradient.h"
#include "bdd/image/gradient/half_store.h"
#include "image/img_2d.h"

namespace {

// Each pixel centre becomes a position, which phase and factor turn into a ramp value, and the
// colour of that value is written at the pixel. compute_low checks the image and the mode, works
// out the constants that hold for the whole image, then runs the mode's loop on each row. fold and
// colour_of work from the applied settings, so these must be in place before the call. Modes 0 to
// 6 fold one combined distance; modes 7 to 9 fold each axis first and combine afterwards.
// store_pixel and store_channel end the chain and know only the byte layout.
constexpr FLOAT32 LARGEST = 3.40282346638528859812e+38f;

// A zero divisor gives the largest finite float instead of infinity, so a difference of exactly 0
// multiplied by it stays 0 and does not turn into NaN.
FLOAT32 rcp(FLOAT32 z)
{
    return z == 0.0f ? LARGEST : 1.0f / z;
}

// One channel value of a colour component c: 8-bit and 16-bit saturate
// (factor 256 and 65536, nothing below 0 nor for a value that is not a
// number), 16-bit little-endian; halves and floats unscaled.
template <INT32 KIND>
void store_channel(UINT8* at, FLOAT32 c)
{
    if constexpr (KIND == c_bdd_img_gradient::INT8) {
        // The fraction is cut, not rounded: 0.5 gives 128, 0.999 gives 255, and 1.0 reaches 256,
        // which fmin holds at 255. The cap has to come before the cast, since converting a value
        // outside the range of UINT8 is undefined.
        const FLOAT64 x = static_cast<FLOAT64>(c) * 256.0;
        *at = x > 0 ? static_cast<UINT8>(std::fmin(x, 255.0)) : 0;
    } else if constexpr (KIND == c_bdd_img_gradient::INT16) {
        const FLOAT32 x = c * 65536.0f;
        const UINT16 v = x > 0 ? static_cast<UINT16>(std::fmin(x, 65535.0f)) : 0;
        // 0.5 gives 32768, stored as 0x00 then 0x80. Writing single bytes keeps this order on any
        // host and asks no alignment of the address.
        at[0] = static_cast<UINT8>(v & 0xFF);
        at[1] = static_cast<UINT8>(v >> 8);
    } else if constexpr (KIND == c_bdd_img_gradient::FP16) {
        half_float::half h;
        half_from_float(&h, c);
        std::memcpy(at, &h, sizeof h);
    } else {
        std::memcpy(at, &c, sizeof c);
    }
}

template <INT32 KIND>
constexpr INT32 channel_bytes()
{
    return KIND == c_bdd_img_gradient::INT8 ? 1 : (KIND == c_bdd_img_gradient::FP32 ? 4 : 2);
}

// Layouts with fewer channels take the leading components: one channel stores red alone, and alpha
// is stored only with four.
template <INT32 CHANNELS, INT32 KIND>
void store_pixel(UINT8* at, const FLOAT32* colour)
{
    for (INT32 k = 0; k < CHANNELS; k++)
        store_channel<KIND>(at + k * channel_bytes<KIND>(), colour[k]);
}

}  // namespace

template <INT32 CHANNELS, INT32 KIND>
void c_bdd_img_gradient::compute_low(c_img_2d* image)
{
    C_PCHAR self = "c_bdd_img_gradient::compute_low";
    if (image == nullptr || !image->is_valid("c_img_base::is_valid") || image->data == nullptr) {
        ::print_debug("in %s(), get_data() was not suposed to return nullptr.", self);
        return;
    }
    image->file_name.set("");
    // The unsigned cast turns a negative mode into a huge number, so one comparison guards both
    // ends of mode_names.
    if (verbose)
        ::print_debug("compute gradient %s", static_cast<UINT32>(type_use) < MODE_NB ? mode_names[type_use] : "");
    if (type_use < 0 || type_use > 9)
        return;
    const INT32 w = image->width;
    const INT32 h = image->height;
    if (h <= 0)
        return;
    constexpr INT32 pixel_bytes = CHANNELS * channel_bytes<KIND>();
    const FLOAT32 inv_w = 1.0f / static_cast<FLOAT32>(w);
    const FLOAT32 inv_h = 1.0f / static_cast<FLOAT32>(h);
    const FLOAT64 phi = phase_use, k = factor_use, kv = factor_v_use;
    FLOAT32 rgba[4];
    // The pixel centre of column x and row y, rounded to single precision.
    auto centre = [](INT32 i) { return static_cast<FLOAT32>(static_cast<FLOAT64>(i) + 0.5); };
    // colour_of fills all four components whatever the layout; rgba is shared scratch, overwritten
    // by each call.
    auto put = [&](UINT8* row, INT32 x, FLOAT64 t) {
        colour_of(t, rgba);
        store_pixel<CHANNELS, KIND>(row + static_cast<size_t>(x) * pixel_bytes, rgba);
    };
    // Mode 3's constants.
    const FLOAT64 au = 0.5 - 0.5 * static_cast<FLOAT64>(rounded_u_use);
    // Half the height of mode 3's inner rectangle: rounded_v 0 gives 0.5, 0.5 gives 0.25 and 1
    // gives 0.
    const FLOAT64 av = 0.5 - 0.5 * static_cast<FLOAT64>(rounded_v_use);
    // Scales the distance beyond the inner rectangle so that it reaches 1 at the image edge: with
    // rounded_u 0.5, factor 1 and a centred offset, au is 0.25 and ku is 4, so the edge at 0.5
    // gives (0.5 - 0.25) * 4 = 1.
    const FLOAT32 ku = rcp(static_cast<FLOAT32>(0.5 - au)) * rcp(factor_use);
    const FLOAT32 kvr = rcp(static_cast<FLOAT32>(0.5 - av)) * rcp(factor_use);
    // Mode 4's constants.
    const FLOAT32 ru = rounded_u_use, rv = rounded_v_use;
    // Squared term of the quadratic whose root is the size of the rounded rectangle through a
    // pixel, its corner radii being ru and rv times that size. It does not depend on the pixel, so
    // it is worked out once; ru = rv = 0.5 gives 0.0625.
    const FLOAT32 quad_a = ru * ru * (1 - rv) * (1 - rv) + rv * rv * (1 - ru) * (1 - ru) - ru * ru * rv * rv;

    for (INT32 y = 0; y < h; y++) {
        UINT8* row = image->data + static_cast<size_t>(y) * static_cast<size_t>(image->stride);
        // Signed distance of the row centre from the offset: row 0 of 4 with offset 0.5 gives
        // 0.125 - 0.5 = -0.375, hence big_y = 0.75 when kv is 1.
        const FLOAT32 dv = std::fma(centre(y), inv_h, -offset_v_use);
        const FLOAT64 big_y = 2.0 * std::fabs(dv) * kv;
        switch (type_use) {
        case 0:
            for (INT32 x = 0; x < w; x++) {
                // An offset of 0.5 leaves the plain position: four columns give 0.125, 0.375,
                // 0.625 and 0.875.
                const FLOAT32 term = std::fma(centre(x), inv_w, -(offset_u_use - 0.5f));
                put(row, x, fold((static_cast<FLOAT64>(term) + phi) * k));
            }
            break;
        case 1: {
            const FLOAT32 term = std::fma(centre(y), inv_h, -(offset_v_use - 0.5f));
            // The value depends on the row alone, so one colour serves all its pixels.
            colour_of(fold((static_cast<FLOAT64>(term) + phi) * k), rgba);
            for (INT32 x = 0; x < w; x++)
                store_pixel<CHANNELS, KIND>(row + static_cast<size_t>(x) * pixel_bytes, rgba);
            break;
        }
        case 2:
        case 5:
        case 6:
            for (INT32 x = 0; x < w; x++) {
                const FLOAT64 big_x = 2.0 * std::fabs(std::fma(centre(x), inv_w, -offset_u_use));
                // The sum stands for mode 6; modes 2 and 5 replace it. For big_x 0.3 and big_y 0.4
                // the distance is 0.7 in mode 6, 0.5 in mode 2 and 0.4 in mode 5.
                FLOAT64 d = big_x + big_y;
                if (type_use == 2)
                    d = std::sqrt(big_x * big_x + big_y * big_y);
                else if (type_use == 5)
                    d = std::fmax(big_x, big_y);
                put(row, x, fold((d + phi) * k));
            }
            break;
        case 3: {
            const FLOAT32 ay = std::fabs(dv) * factor_use;
            if (ay > av) {
                // A band row: its pixels inside the inner rectangle's width
                // share the row colour, worked out once.
                const FLOAT64 ly = (ay - av) * kvr;
                FLOAT32 band[4];
                colour_of(fold((phi + ly) * k), band);
                for (INT32 x = 0; x < w; x++) {
                    const FLOAT32 ax = std::fabs(std::fma(centre(x), inv_w, -offset_u_use)) * factor_use;
                    if (ax > au) {
                        // Where ax equals au, lx would be 0 and the root just ly, so the corner
                        // meets the band colour without a step.
                        const FLOAT64 lx = (ax - au) * ku;
                        put(row, x, fold((std::sqrt(lx * lx + ly * ly) + phi) * k));
                    } else {
                        store_pixel<CHANNELS, KIND>(row + static_cast<size_t>(x) * pixel_bytes, band);
                    }
                }
                break;
            }
            // A row across the inner rectangle: the horizontal distance
            // alone, whatever its sign; inside the rectangle it is negative
            // and the fold mirrors it, so the ramp comes back towards the
            // centre column.
            for (INT32 x = 0; x < w; x++) {
                const FLOAT32 ax = std::fabs(std::fma(centre(x), inv_w, -offset_u_use)) * factor_use;
                put(row, x, fold((phi + (ax - au) * ku) * k));
            }
            break;
        }
        case 4:
            for (INT32 x = 0; x < w; x++) {
                const FLOAT64 big_x = 2.0 * std::fabs(std::fma(centre(x), inv_w, -offset_u_use));
                FLOAT64 p;
                // True in the corner sector, where the outline is an arc; elsewhere it is a
                // straight side and the larger distance is the size. Both agree on the border:
                // with ru = rv = 0.5, big_x 1 and big_y 0.5 give b = -0.375, c = 0.3125 and d = 1,
                // the same as the maximum.
                if (big_y >= big_x * (1.0 - rv) && big_x >= big_y * (1.0 - ru)) {
                    const FLOAT32 b = static_cast<FLOAT32>(
                        -2.0 * (static_cast<FLOAT64>(rv) * rv * (1.0 - ru) * big_x +
                                static_cast<FLOAT64>(ru) * ru * (1.0 - rv) * big_y));
                    const FLOAT32 c = static_cast<FLOAT32>(static_cast<FLOAT64>(rv) * rv * big_x * big_x +
                                                           static_cast<FLOAT64>(ru) * ru * big_y * big_y);
                    const FLOAT32 d = -(std::sqrt(b * b - 4.0f * quad_a * c) + b) * (0.5f / quad_a);
                    p = (phi + d) * k;
                } else {
                    p = (std::fmax(big_x, big_y) + phi) * k;
                }
                put(row, x, fold(p));
            }
            break;
        default: {
            // Modes 7, 8 and 9 come here, since other values have a case or returned earlier. The
            // vertical part is folded once per row.
            const FLOAT64 ty = fold((big_y + phi) * k);
            for (INT32 x = 0; x < w; x++) {
                const FLOAT64 big_x = 2.0 * std::fabs(std::fma(centre(x), inv_w, -offset_u_use));
                const FLOAT64 tx = fold((big_x + phi) * k);
                FLOAT64 t = tx + ty;
                if (type_use == 7)
                    t = std::sqrt(tx * tx + ty * ty);
                else if (type_use == 8)
                    t = std::fmax(tx, ty);
                // Not folded again: tx 0.6 and ty 0.8 pass on 1.0 in mode 7, 0.8 in mode 8 and 1.4
                // in mode 9.
                put(row, x, t);
            }
            break;
        }
        }
    }
}

// The template's body is visible in this source only, so callers elsewhere link against these
// instantiations; a further layout needs its own line here.
template void c_bdd_img_gradient::compute_low<1, c_bdd_img_gradient::INT8>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<2, c_bdd_img_gradient::INT8>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<3, c_bdd_img_gradient::INT8>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<4, c_bdd_img_gradient::INT8>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<1, c_bdd_img_gradient::INT16>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<2, c_bdd_img_gradient::INT16>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<3, c_bdd_img_gradient::INT16>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<4, c_bdd_img_gradient::INT16>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<1, c_bdd_img_gradient::FP16>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<2, c_bdd_img_gradient::FP16>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<3, c_bdd_img_gradient::FP16>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<4, c_bdd_img_gradient::FP16>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<1, c_bdd_img_gradient::FP32>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<2, c_bdd_img_gradient::FP32>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<3, c_bdd_img_gradient::FP32>(c_img_2d*);
template void c_bdd_img_gradient::compute_low<4, c_bdd_img_gradient::FP32>(c_img_2d*);
