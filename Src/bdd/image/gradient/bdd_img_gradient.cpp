// The image gradient module: its factory and 67-row table, the update over
// the 2D bank (decide, apply, compute, upload), the dispatcher by pixel
// format, and the shared colour pipeline of the kernels (fold, thresholds,
// curves, exponents, stop lookup, linear and HSV blends). The kernel loops
// are in gradient_kernel.cpp. View thread only.
#include "bdd/image/gradient/bdd_img_gradient.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/img_bank.h"
#include "draw/sin_table.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"

// Fills the bank's current image with a gradient or a test pattern, and does so again only when
// something the pixels depend on has changed. update composes the colours and lets differs compare
// the parameters with the *_use copies kept from the last computation. On a difference it gets an
// image, refreshes the copies through apply and runs compute. compute, fold and colour_of read the
// copies and the values derived from them, not the parameters, so apply has to come first. fold
// turns a position into a weight, and colour_of turns a weight into four channels.
const char* const c_bdd_img_gradient::mode_names[MODE_NB + 1] = {
    "horizontal",          "vertical",         "radial",           "radial_square_rounded",
    "radial_square_rounded_2", "radial_square", "radial_losange",   "dots",
    "squares",             "losanges",         "colorbar_TV",      "test_pattern_grey_8",
    "test_pattern_grey_16", "test_pattern_grey_32", "test_pattern_grey_64", "test_pattern_grey",
    "pattern_2x2_horizontal", "pattern_2x2_vertical", "pattern_2x2_dot", "pattern_2x2_checkboard", nullptr};

namespace {

using namespace bdd_rows;

// Used where a reciprocal would be infinite. Being finite, it gives 0 when multiplied by 0, where
// infinity would give NaN.
constexpr FLOAT32 LARGEST = 3.40282346638528859812e+38f;

// Initialising this pointer calls get_factory at program start, so the factory gets built even if
// nothing else has asked for it.
c_factory_base* const factory_at_start = c_bdd_img_gradient::get_factory();

// A label's position is the channel_type value that pixel_format_of casts to PIXEL_TYPE, so the
// two orders have to match.
const char* const channel_type_labels[] = {"int8", "int16", "fp16", "fp32", nullptr};

// Each row: storage, type, name, default (the dialog's button; a group's
// member count), inactive (what a new module holds), min, max, labels, flags.
#define GRADIENT_COLOUR_ROWS(ROW, c, prefix) \
    ROW(&c.red, Fp32, prefix "red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&c.green, Fp32, prefix "green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&c.blue, Fp32, prefix "blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&c.grey, Fp32, prefix "grey", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&c.alpha, Fp32, prefix "alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// The active switch stands before the group, so the count of 6 covers u and the five colour rows.
// The inactive positions for k = 0, 1 and 2 are 0.25, 0.5 and 0.75.
#define GRADIENT_STOP_ROWS(ROW, k, title, prefix) \
    ROW(&color_active[k], Bool, prefix "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, title, 6, 0, 0, 0, nullptr, KEPT) \
    ROW(&color_u[k], Fp32, prefix "u", 0, 0.25f * (k + 1), 0, 1, nullptr, 0) \
    GRADIENT_COLOUR_ROWS(ROW, color[k], prefix)

// The list is expanded twice, into the definitions below and into the pointers of param_attach, so
// a row added here reaches both in the same place. A group's count has to follow when rows are
// added to it: "Out..." counts the 9 rows from bias to force_nearest.
#define GRADIENT_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&size_asked_x, Int32, "size_asked_x", 512, 256, 4, 131072, nullptr, 0) \
    ROW(&size_asked_y, Int32, "size_asked_y", 512, 256, 4, 131072, nullptr, 0) \
    ROW(&channel_nb, Int32, "channel_nb", 4, 3, 1, 4, nullptr, 0) \
    ROW(&channel_type, Symbolic, "channel_type", 1, 0, 0, 3, channel_type_labels, 0) \
    ROW(&texture_size_min, Bool, "texture_size_min", 0, 1, 0, 1, nullptr, 0) \
    ROW(&offset_u, Fp32, "offset_u", 0, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset_v, Fp32, "offset_v", 0, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&type, Symbolic, "type", 1, 0, 0, 19, c_bdd_img_gradient::mode_names, 0) \
    ROW(&mid_point, Fp32, "mid_point", 0, 0.5f, 0, 1, nullptr, 0) \
    ROW(&rounded_u, Fp32, "rounded_u", 0, 0.5f, 0, 1, nullptr, 0) \
    ROW(&rounded_v, Fp32, "rounded_v", 0, 0.5f, 0, 1, nullptr, 0) \
    ROW(&curve_circle, Bool, "curve_circle", 1, 0, 0, 1, nullptr, 0) \
    ROW(&invert, Bool, "invert", 1, 0, 0, 1, nullptr, 0) \
    ROW(&offset_phase, Fp32, "offset_phase", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor, Fp32, "factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor_v, Fp32, "factor_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&clamp, Fp32, "clamp", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Out...", 9, 0, 0, 0, nullptr, KEPT) \
    ROW(&bias, Fp32, "bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&gain, Fp32, "gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&gamma_red, Fp32, "gamma_red", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&gamma_green, Fp32, "gamma_green", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&gamma_blue, Fp32, "gamma_blue", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&gamma_alpha, Fp32, "gamma_alpha", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&gamma, Fp32, "gamma", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&interpolate_hsv, Bool, "interpolate_hsv", 1, 0, 0, 1, nullptr, 0) \
    ROW(&force_nearest, Bool, "force_nearest", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Start...", 6, 0, 0, 0, nullptr, KEPT) \
    ROW(&start_offset, Fp32, "start_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    GRADIENT_COLOUR_ROWS(ROW, start_color, "start_color_") \
    GRADIENT_STOP_ROWS(ROW, 0, "color_1_more...", "color_1_") \
    GRADIENT_STOP_ROWS(ROW, 1, "color_2_more...", "color_2_") \
    GRADIENT_STOP_ROWS(ROW, 2, "color_3...", "color_3_") \
    ROW(nullptr, Group_closed, "Stop...", 6, 0, 0, 0, nullptr, KEPT) \
    ROW(&stop_offset, Fp32, "stop_offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    GRADIENT_COLOUR_ROWS(ROW, stop_color, "stop_color_") \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0)

const c_param_def gradient_params[] = {GRADIENT_ROWS(BDD_ROW_DEF)};
// The constructor and param_attach both pass PARAM_NB as the length of their table, so a row added
// without changing it must not build.
static_assert(std::size(gradient_params) == c_bdd_img_gradient::PARAM_NB, "one row per parameter");

// 1/z, or the largest float for 0.
FLOAT32 rcp(FLOAT32 z)
{
    return z == 0.0f ? LARGEST : 1.0f / z;
}

// Hue, saturation and value of a colour's red, green and blue.
void to_hsv(const FLOAT32* c, FLOAT32 hsv[3])
{
    const FLOAT32 r = c[0], g = c[1], b = c[2];
    const FLOAT32 mx = std::fmax(r, std::fmax(g, b));
    const FLOAT32 mn = std::fmin(r, std::fmin(g, b));
    const FLOAT32 delta = mx - mn;
    hsv[2] = mx;
    // A grey has no hue, and leaving here also avoids dividing by a zero delta.
    if (delta == 0.0f) {
        hsv[0] = hsv[1] = 0;
        return;
    }
    hsv[1] = delta / mx;
    // Hue is measured in turns, so each of the six sectors is a sixth. The colour (1, 0.5, 0)
    // gives 0.5 / 6, about 0.083; (1, 0, 0.5) gives -0.083, which wraps to 0.917.
    const FLOAT32 q = 0.16666667f / delta;
    if (r == mx) {
        hsv[0] = (g - b) * q;
        if (hsv[0] < 0)
            hsv[0] += 1.0f;
    } else if (g == mx) {
        hsv[0] = (b - r) * q + 0.33333334f;
    } else {
        hsv[0] = (r - g) * q + 0.6666667f;
    }
}

void from_hsv(FLOAT32 h, FLOAT32 s, FLOAT32 v, FLOAT32* out)
{
    if (s == 0.0f) {
        out[0] = out[1] = out[2] = v;
        return;
    }
    // A hue outside [0, 1) is wrapped by whole turns: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    if (!(h >= 0.0f && h < 1.0f)) {
        h = h - std::trunc(h);
        if (h < 0)
            h += 1.0f;
    }
    // j is the sector and f the position inside it. For hue 0.083 with s = v = 1, j is 0 and f is
    // 0.5, so m1 is 0, m3 is 0.5 and the result is (1, 0.5, 0) again.
    const INT32 j = static_cast<INT32>(6.0f * h);
    const FLOAT32 f = 6.0f * h - static_cast<FLOAT32>(j);
    const FLOAT32 m1 = v * (1.0f - s);
    const FLOAT32 m2 = v * (1.0f - s * f);
    const FLOAT32 m3 = v * (1.0f - s * (1.0f - f));
    switch (j) {
    case 0: out[0] = v; out[1] = m3; out[2] = m1; break;
    case 1: out[0] = m2; out[1] = v; out[2] = m1; break;
    case 2: out[0] = m1; out[1] = v; out[2] = m3; break;
    case 3: out[0] = m1; out[1] = m2; out[2] = v; break;
    case 4: out[0] = m3; out[1] = m1; out[2] = v; break;
    default: out[0] = v; out[1] = m1; out[2] = m2; break;
    }
}

}  // namespace

void c_bdd_img_gradient::colour::compose(FLOAT32 out[4]) const
{
    // grey scales the three colour channels but not alpha: red 0.8 with grey 0.5 gives 0.4.
    out[0] = red * grey;
    out[1] = green * grey;
    out[2] = blue * grey;
    out[3] = alpha;
}

c_factory_base* c_bdd_img_gradient::get_factory()
{
    // A function-local static is built on the first call, so it does not matter which file's
    // start-up code asks first. The parent factory is obtained during that construction.
    static c_factory<c_bdd_img_gradient> factory("bdd_img_gradient", c_bdd::get_factory(), "Image Gradient",
                                                 "image_gradient", "sub_menu=\"Image\";");
    return &factory;
}

c_bdd_img_gradient::c_bdd_img_gradient(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    // The type row runs from 0 to 19, so -42 never equals a real type: the first comparison in
    // differs finds a change and the first image gets computed.
    type_use = -42;
    slot_use = -42;
    param_init_with(gradient_params, PARAM_NB);
    start_offset_use = -888.0f;
    stop_offset_use = -888.0f;
}

c_bdd_img_gradient::~c_bdd_img_gradient() = default;

void c_bdd_img_gradient::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_name_param();
    // Expanded from the same list as gradient_params, so pointer i belongs to definition i.
    void* const values[] = {GRADIENT_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

INT32 c_bdd_img_gradient::pixel_format_of(INT32 channels, INT32 kind)
{
    // An unknown kind falls back to INT8, which keeps the cast below within the four channel
    // types.
    if (kind < INT8 || kind > FP32)
        kind = INT8;
    return qvk::c_pixel_format::make_format_from_channel_type(channels, static_cast<PIXEL_TYPE>(kind), 0);
}

// ---------------------------------------------------------------- update

bool c_bdd_img_gradient::differs(const c_img_2d* image, INT32 format, INT32 slot, const FLOAT32 start[4],
                                 const FLOAT32 stop[4], const FLOAT32 mids[3][4], const FLOAT32 exponents[4]) const
{
    // Without an image of the asked size and format there are no pixels to keep, whatever the
    // parameters say.
    if (image == nullptr || image->width != size_asked_x || image->height != size_asked_y || image->format != format)
        return true;
    if (start_offset != start_offset_use || stop_offset != stop_offset_use)
        return true;
    for (INT32 k = 0; k < 4; k++)
        if (start[k] != start_color_use[k] || stop[k] != stop_color_use[k] || exponents[k] != gamma_use[k])
            return true;
    // mid_point has no copy of its own: apply stores it doubled as mid_apex. Doubling in double
    // precision is exact, so an unchanged value compares equal.
    if (offset_u != offset_u_use || offset_v != offset_v_use || invert != invert_use ||
        curve_circle != curve_circle_use || interpolate_hsv != interpolate_hsv_use || factor != factor_use ||
        factor_v != factor_v_use || 2.0 * static_cast<FLOAT64>(mid_point) != static_cast<FLOAT64>(mid_apex) ||
        rounded_u != rounded_u_use || rounded_v != rounded_v_use || offset_phase != phase_use || gain != gain_use ||
        bias != bias_use || type != type_use || clamp != clamp_use)
        return true;
    for (INT32 k = 0; k < 3; k++) {
        if (color_active[k] != color_active_use[k])
            return true;
        // An inactive colour is not in the stop list, so editing its position or channels does not
        // cause a new computation.
        if (!color_active[k])
            continue;
        if (color_u[k] != color_u_use[k])
            return true;
        for (INT32 c = 0; c < 4; c++)
            if (mids[k][c] != color_rgba_use[k][c])
                return true;
    }
    // Equal parameters are not enough when the bank has moved to another slot, whose image was not
    // filled with them.
    return slot != slot_use;
}

void c_bdd_img_gradient::apply(const FLOAT32 start[4], const FLOAT32 stop[4], const FLOAT32 mids[3][4],
                               const FLOAT32 exponents[4])
{
    // These copies are what differs compares with later. A new parameter that affects the pixels
    // needs its copy here and its test there.
    start_offset_use = start_offset;
    stop_offset_use = stop_offset;
    std::memcpy(start_color_use, start, sizeof start_color_use);
    std::memcpy(stop_color_use, stop, sizeof stop_color_use);
    rounded_u_use = rounded_u;
    rounded_v_use = rounded_v;
    invert_use = invert;
    curve_circle_use = curve_circle;
    interpolate_hsv_use = interpolate_hsv;
    offset_u_use = offset_u;
    offset_v_use = offset_v;
    phase_use = offset_phase;
    factor_use = factor;
    factor_v_use = factor_v;
    // These describe the triangle used by fold, which rises from 0 to mid_apex and falls back at
    // 2. A mid_point of 0.25 gives an apex of 0.5, a rising slope of 2 and a falling slope of
    // about -0.667. At mid_point 0 or 1 one side has no width, and rcp keeps its slope finite.
    mid_apex = 2.0f * mid_point;
    mid_slope_up = rcp(mid_apex);
    mid_slope_down = rcp(mid_apex - 2.0f);
    gain_use = gain;
    bias_use = bias;
    std::memcpy(gamma_use, exponents, sizeof gamma_use);
    // Both factors are 0 at 0.5, the neutral setting. The rows keep gain and bias between 0.00001
    // and 0.99999, away from a division by zero.
    gain_k = static_cast<FLOAT64>(1.0f / (1.0f - gain) - 2.0f);
    bias_k = static_cast<FLOAT64>(1.0f / bias - 2.0f);
    type_use = type;
    clamp_use = clamp;
    for (INT32 k = 0; k < 3; k++) {
        color_active_use[k] = color_active[k];
        color_u_use[k] = color_u[k];
        std::memcpy(color_rgba_use[k], mids[k], sizeof color_rgba_use[k]);
    }
    // The stop list: active colours by position, equal positions in the
    // order 1, 2, 3 (an insertion sort keeps ties in place).
    INT32 order[3];
    // With all three active at 0.75, 0.25 and 0.5, order becomes 1, 2, 0.
    INT32 n = 0;
    for (INT32 k = 0; k < 3; k++) {
        if (!color_active_use[k])
            continue;
        INT32 i = n++;
        while (i > 0 && color_u_use[order[i - 1]] > color_u_use[k]) {
            order[i] = order[i - 1];
            i--;
        }
        order[i] = k;
    }
    stop_nb = n;
    for (INT32 i = 0; i < n; i++) {
        stop_u[i] = color_u_use[order[i]];
        std::memcpy(stop_rgba[i], color_rgba_use[order[i]], sizeof stop_rgba[i]);
    }
}

namespace {

// The composed colours and exponents of the parameters.
struct composed {
    // The middle colours start at zero and stay so when inactive, where differs does not look at
    // them.
    FLOAT32 start[4], stop[4], mids[3][4] = {}, exponents[4];
    explicit composed(const c_bdd_img_gradient& g)
    {
        g.start_color.compose(start);
        g.stop_color.compose(stop);
        for (INT32 k = 0; k < 3; k++)
            if (g.color_active[k])
                g.color[k].compose(mids[k]);
        // The common gamma multiplies each channel's own: gamma_red 0.5 with gamma 2 gives an
        // exponent of 1.
        exponents[0] = g.gamma_red * g.gamma;
        exponents[1] = g.gamma_green * g.gamma;
        exponents[2] = g.gamma_blue * g.gamma;
        exponents[3] = g.gamma_alpha * g.gamma;
    }
};

}  // namespace

void c_bdd_img_gradient::apply_settings()
{
    // Brings the copies and derived values up to date without needing a bank or an image.
    const composed c(*this);
    apply(c.start, c.stop, c.mids, c.exponents);
}

void c_bdd_img_gradient::update()
{
    const composed c(*this);
    const FLOAT32* start = c.start;
    const FLOAT32* stop = c.stop;
    const FLOAT32(*mids)[4] = c.mids;
    const FLOAT32* exponents = c.exponents;
    if (bdd_img_bank == nullptr)
        return;
    const INT32 slot = bdd_img_bank->get_index_cur();
    // An invalid index leaves image null, which differs reports as a change, so the bank is then
    // asked for an image.
    c_img_2d* image = bdd_img_bank->is_index_valid(slot) ? bdd_img_bank->img_at(slot) : nullptr;
    const INT32 format = pixel_format_of(channel_nb, channel_type);
    // force_nearest is left out of differs because it does not enter the pixel computation. When
    // it alone has changed, the existing pixels are kept and only the bank is told.
    bool upload_only = !differs(image, format, slot, start, stop, mids, exponents);
    if (upload_only && force_nearest == force_nearest_use)
        return;
    if (!upload_only) {
        C_PCHAR caller = "c_bdd_img_gradient::update";
        if (slot == failed_slot && size_asked_x == failed_x && size_asked_y == failed_y && format == failed_format)
            return;  // this image could not be had: idle until the slot, size or format changes
        image = bdd_img_bank->get_img(slot, format, size_asked_x, size_asked_y, texture_size_min, nullptr, caller);
        // The bank may hand back an image of another format or without data; it is then allocated
        // as asked, and the next test checks the outcome.
        if (image != nullptr && (image->format != format || image->data == nullptr))
            image->set_format_and_alloc(size_asked_x, size_asked_y, static_cast<qvk::PIXEL_FORMAT>(format), caller);
        if (image == nullptr || image->format != format || image->data == nullptr) {
            ::print_debug("%s() img->get_data() failed", caller);
            failed_slot = slot;
            failed_x = size_asked_x;
            failed_y = size_asked_y;
            failed_format = format;
            // After a failure the call goes on only if the slot or force_nearest has changed, so
            // the bank still learns of that change.
            if (slot == slot_use && force_nearest == force_nearest_use)
                return;
        } else {
            // A success forgets the failed request, so the same slot, size and format can be tried
            // again later.
            failed_slot = -42;
            apply(start, stop, mids, exponents);
            compute(image);
        }
    }
    // Recorded on every path that tells the bank, so an unchanged next call has nothing to do.
    force_nearest_use = force_nearest;
    bdd_img_bank->cur_img_changed(force_nearest);
    slot_use = slot;
}

// ---------------------------------------------------------------- dispatcher

void c_bdd_img_gradient::compute(c_img_2d* image)
{
    if (image == nullptr)
        return;
    static const INT32 grey_bars[] = {8, 16, 32, 64, 0};
    static const INT32 patterns[] = {10, 12, 8, 9};
    // The type numbers are positions in mode_names, so a name inserted before "colorbar_TV" would
    // shift all these tests and both tables. Type 13, for example, reads grey_bars[2], which is
    // 32.
    if (type_use == 10) {
        c_img_2d::fill_with_colorbar(image);
        return;
    }
    if (type_use >= 11 && type_use <= 15) {
        c_img_2d::fill_with_colorbar_grey(image, grey_bars[type_use - 11]);
        return;
    }
    if (type_use >= 16 && type_use <= 19) {
        c_img_2d::fill_with_2x2(image, patterns[type_use - 16], start_color_use, stop_color_use);
        return;
    }
    // The image's own format chooses the kernel, not the channel rows. The template arguments are
    // the channel count and the storage type, and the depth formats share the one-channel float
    // kernels.
    switch (image->format) {
    case qvk::RED_INT8: compute_low<1, INT8>(image); break;
    case qvk::RED_INT16: compute_low<1, INT16>(image); break;
    case qvk::RG_INT8: compute_low<2, INT8>(image); break;
    case qvk::RG_INT16: compute_low<2, INT16>(image); break;
    case qvk::RGB_INT8: compute_low<3, INT8>(image); break;
    case qvk::RGB_INT16: compute_low<3, INT16>(image); break;
    case qvk::RGBA_INT8: compute_low<4, INT8>(image); break;
    case qvk::RGBA_INT16: compute_low<4, INT16>(image); break;
    case qvk::RED_FP16:
    case qvk::DEPTH_16: compute_low<1, FP16>(image); break;
    case qvk::RED_FP32:
    case qvk::DEPTH_32: compute_low<1, FP32>(image); break;
    case qvk::RG_FP16: compute_low<2, FP16>(image); break;
    case qvk::RG_FP32: compute_low<2, FP32>(image); break;
    case qvk::RGB_FP16: compute_low<3, FP16>(image); break;
    case qvk::RGB_FP32: compute_low<3, FP32>(image); break;
    case qvk::RGBA_FP16: compute_low<4, FP16>(image); break;
    case qvk::RGBA_FP32: compute_low<4, FP32>(image); break;
    default: break;  // no gradient for this format
    }
}

// ---------------------------------------------------------------- colour pipeline

FLOAT64 c_bdd_img_gradient::fold(FLOAT64 p) const
{
    const FLOAT64 c = clamp_use;
    // A positive clamp limits p to [0, c], a negative one to [c, 0], and 0 leaves it free to
    // repeat.
    if (c > 0)
        p = p < 0 ? 0 : std::fmin(p, c);
    else if (c < 0)
        p = p < c ? c : std::fmin(p, 0.0);
    // The period is 2; the whole part is taken in double precision, which
    // agrees with a 32-bit truncation wherever that has a value.
    FLOAT64 r = p - 2.0 * std::trunc(p * 0.5);
    if (r < 0)
        r += 2.0;
    // With an apex of 0.5, p = 2.75 leaves r = 0.75 on the falling side: -1.25 times -0.667 is
    // about 0.833. A p of -0.25 wraps to 1.75 and gives about 0.167.
    return r < mid_apex ? r * mid_slope_up : (r - 2.0) * mid_slope_down;
}

const FLOAT32* c_bdd_img_gradient::region(bool after) const
{
    // The inequality acts as an exclusive or: invert swaps which end gets the start colour.
    return (after != invert_use) ? stop_color_use : start_color_use;
}

void c_bdd_img_gradient::colour_of(FLOAT64 t, FLOAT32 out[4]) const
{
    const FLOAT32 s_off = start_offset_use, e_off = stop_offset_use;
    // Written as a negation so that a NaN weight also ends here with a flat colour, instead of
    // reaching the integer casts below.
    if (!(t > s_off)) {
        std::memcpy(out, region(false), 4 * sizeof(FLOAT32));
        return;
    }
    // Offsets that add up to more than 1 leave no ramp, so everything past the start is flat. A
    // ramp of zero width also ends here, because t > s_off then means t >= 1 - e_off, and the
    // division below never sees a zero.
    if (t >= static_cast<FLOAT32>(1.0f - e_off) || s_off + e_off > 1.0f) {
        std::memcpy(out, region(true), 4 * sizeof(FLOAT32));
        return;
    }
    // Stretches the ramp to 0..1: with both offsets at 0.25 it runs from 0.25 to 0.75, and t =
    // 0.375 gives s = 0.25.
    FLOAT64 s = (t - s_off) / static_cast<FLOAT32>((1.0f - e_off) - s_off);
    if (curve_circle_use) {
        // Rounding may bring s a hair outside [0, 1], where the arcsine has
        // no value: it is held inside first.
        const FLOAT64 held = s < 0 ? 0 : (s > 1 ? 1 : s);
        // The constant is 1 / (2 pi), which gives the angle in turns. The added quarter turn makes
        // the sine a cosine, so s becomes about 1 - sqrt(1 - s * s): 0.6 gives 0.2, to the
        // precision of the table.
        FLOAT64 f = std::asin(held) * 0.15915494309189535 + 0.25;
        f -= std::trunc(f);
        if (f < 0)
            f += 1.0;
        s = 1.0 - sin_table[static_cast<INT32>(f * SIN_TABLE_SIZE) & SIN_TABLE_MASK];
    }
    // At bias 0.25, bias_k is 2 and s = 0.5 becomes 0.5 / 2 = 0.25; the ends 0 and 1 stay in
    // place.
    if (bias_use != 0.5f)
        s = s / (bias_k * (1.0 - s) + 1.0);
    // Gain bends the two halves in opposite ways around 0.5. At gain 0.75, gain_k is 2, so s =
    // 0.25 becomes 0.125 and s = 0.75 becomes 0.875.
    if (gain_use != 0.5f) {
        const FLOAT64 g = gain_k * (1.0 - 2.0 * s);
        s = (2.0 * s < 1.0) ? s / (g + 1.0) : (g - s) / (g - 1.0);
    }
    const FLOAT32 sf = static_cast<FLOAT32>(s);
    // The stop interval of a weight: from, to and the blend weight.
    auto lookup = [this](FLOAT32 w, const FLOAT32*& from, const FLOAT32*& to) -> FLOAT32 {
        const FLOAT32* c0 = start_color_use;
        const FLOAT32* c4 = stop_color_use;
        if (stop_nb == 0) {
            from = c0, to = c4;
            return w;
        }
        // The divisor is greater than w here, so a stop at position 0 is not divided by for a w of
        // 0 or more.
        if (w < stop_u[0]) {
            from = c0, to = stop_rgba[0];
            return w / stop_u[0];
        }
        if (stop_nb == 1) {
            from = stop_rgba[0], to = c4;
            // With the stop at 1 and w = 1 the width is 0; rcp stays finite, the weight is 0 and
            // the stop's own colour results.
            return (w - stop_u[0]) * rcp(1.0f - stop_u[0]);
        }
        if (w < stop_u[1]) {
            // Between two stops the blend runs from the upper one down. For stops at 0.25 and
            // 0.75, w = 0.375 gives 0.75, three quarters of the way to the lower stop.
            from = stop_rgba[1], to = stop_rgba[0];
            return (stop_u[1] - w) * rcp(stop_u[1] - stop_u[0]);
        }
        if (stop_nb == 2) {
            from = stop_rgba[1], to = c4;
            return (w - stop_u[1]) * rcp(1.0f - stop_u[1]);
        }
        if (w < stop_u[2]) {
            from = stop_rgba[2], to = stop_rgba[1];
            return (stop_u[2] - w) * rcp(stop_u[2] - stop_u[1]);
        }
        from = stop_rgba[2], to = c4;
        return (w - stop_u[2]) * rcp(1.0f - stop_u[2]);
    };
    const FLOAT32* from = nullptr;
    const FLOAT32* to = nullptr;
    // With equal exponents one weight and one lookup serve all four channels. HSV blending happens
    // only on this path, as it needs a single pair of colours for red, green and blue.
    if (gamma_use[0] == gamma_use[3] && gamma_use[1] == gamma_use[3] && gamma_use[2] == gamma_use[3]) {
        FLOAT32 w = powf(sf, gamma_use[0]);
        // Inversion comes after the exponent and before the lookup, so the stops keep their
        // positions along w. A weight of 0 becomes 1 and reads the stop colour, in agreement with
        // region.
        if (invert_use)
            w = 1.0f - w;
        const FLOAT32 a = lookup(w, from, to);
        if (interpolate_hsv_use) {
            FLOAT32 h0[3], h1[3];
            to_hsv(from, h0);
            to_hsv(to, h1);
            from_hsv(std::fma(a, h1[0] - h0[0], h0[0]), std::fma(a, h1[1] - h0[1], h0[1]),
                     std::fma(a, h1[2] - h0[2], h0[2]), out);
        } else {
            for (INT32 k = 0; k < 3; k++)
                out[k] = std::fma(a, to[k] - from[k], from[k]);
        }
        // Alpha has no part in HSV and is blended linearly in both modes.
        out[3] = std::fma(a, to[3] - from[3], from[3]);
        return;
    }
    // Each channel has its own weight and may fall in a different interval. With s = 0.5, a stop
    // at 0.3 and exponents 1 and 2, the weights 0.5 and 0.25 lie on opposite sides of that stop.
    for (INT32 k = 0; k < 4; k++) {
        FLOAT32 w = powf(sf, gamma_use[k]);
        if (invert_use)
            w = 1.0f - w;
        const FLOAT32 a = lookup(w, from, to);
        out[k] = std::fma(a, to[k] - from[k], from[k]);
    }
}
