// The Kinect depth conversions into the depth stream's picture by render
// type, and the erase rectangles. Pure functions over caller buffers: any
// thread, one frame per call.
#include "capture/kinect_depth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Converts raw depth samples into picture pixels through three converters, one per sensor format:
// k2_do_depth, k1_do_depth and kinect_usb_depth. They mostly share one path: a sample becomes a
// closeness against a fixed top, is tested against the integer window from kinect_depth_range_of,
// is scaled in fixed point, and is then packed by a switch on render type. All three flip the
// image, so the last source row lands in picture row 0. The USB path needs a table filled
// beforehand by kinect_usb_gamma, and k2_do_depth ends by erasing rectangles in its two-byte
// pictures.
const C_PCHAR kinect_depth_render_names[KINECT_DEPTH_RENDER_TYPE_NB] = {
    "Raw",           "Raw_clamped",    "Vorpel",         "Wux",
    "Grey",          "White",          "Z_Blue_Red",     "Z_Blue_Green",
    "Z_White_Green", "Z_Grey",         "Visu_and_Z444",  "Z_Grey8",
    "Distance_R8G5", "Distance_R5G8",  "Distance_FLOAT_32", "Range_FLOAT_32",
    "Distance_INT16", "Range_INT16"};

namespace {

constexpr INT32 k2_top = 4499;       // closeness c = top - depth
// The fraction just under 4500 makes a raw limit of 1.0 truncate to 4499, which is k2_top, and not
// to one count past it.
constexpr FLOAT64 k2_span = 4499.999;
constexpr INT32 usb_top = 2047;
constexpr FLOAT64 usb_span = 2047.999;
constexpr INT32 usb_width = 640;
constexpr INT32 usb_height = 480;

// The casts keep the low eight bits, so callers mask or bound their values first.
void put(UINT8* px, INT32 r, INT32 g, INT32 b, INT32 a) {
    px[0] = static_cast<UINT8>(r);
    px[1] = static_cast<UINT8>(g);
    px[2] = static_cast<UINT8>(b);
    px[3] = static_cast<UINT8>(a);
}

// Relies on these four types being consecutive in the enum. Their pixels hold numbers and not
// colours, so rejected samples become zero; the four-byte invalid colour would also overrun a
// two-byte pixel.
bool is_float_or_16(INT32 type) { return type >= KINECT_DEPTH_DISTANCE_FLOAT_32 && type <= KINECT_DEPTH_RANGE_INT16; }

// Zero in the picture's own pixel size.
void put_zero(UINT8* px, INT32 bytes) { std::memset(px, 0, static_cast<size_t>(bytes)); }

// The hue wheel of type 3: h in [0, 1) to red, green, blue.
void hue_wheel(FLOAT32 h, UINT8* px) {
    // Written as a negation so that NaN, which fails both comparisons, enters the branch as well.
    // Other values wrap by whole turns: 1.0 becomes 0 and -0.25 becomes 0.75.
    if (!(h >= 0.0f && h < 1.0f)) {
        if (std::isnan(h))
            h = 0.0f;
        else {
            h = h - std::trunc(h);
            if (h < 0.0f)
                h += 1.0f;
        }
    }
    // Six sectors, with one channel full, one ramping and one zero. For h = 0.25, h6 is 1.5 and
    // the sector is 1, so the pixel is 127, 255, 0. Both ends of the wheel are red.
    const FLOAT32 h6 = h * 6.0f;
    const INT32 sector = static_cast<INT32>(h6);
    FLOAT32 r, g, b;
    switch (sector) {
    case 0: r = 1; g = h6; b = 0; break;
    case 1: r = 2 - h6; g = 1; b = 0; break;
    case 2: r = 0; g = 1; b = h6 - 2; break;
    case 3: r = 0; g = 4 - h6; b = 1; break;
    case 4: r = h6 - 4; g = 0; b = 1; break;
    default: r = 1; g = 0; b = 6 - h6; break;
    }
    put(px, static_cast<INT32>(r * 255.9999f), static_cast<INT32>(g * 255.9999f), static_cast<INT32>(b * 255.9999f),
        255);
}

// The kept window of a frame: the whole frame, or the side clips as
// fractions of its size, each bounded by the frame.
void clip_window(const kinect_depth_params& p, INT32 width, INT32 height, INT32& x0, INT32& x1, INT32& y0,
                 INT32& y1) {
    // The outputs are left untouched here, so callers must preset them to the full frame. The
    // window is half-open and counted in picture rows, where row 0 is the bottom of the source;
    // that is why clip_bottom gives the lower y.
    if (!p.clip_side)
        return;
    x0 = std::clamp(static_cast<INT32>(width * p.clip_left), 0, width);
    x1 = std::clamp(static_cast<INT32>(width * p.clip_right), 0, width);
    y0 = std::clamp(static_cast<INT32>(height * p.clip_bottom), 0, height);
    y1 = std::clamp(static_cast<INT32>(height * p.clip_top), 0, height);
}

}  // namespace

// Turns fractional limits into whole counts plus a multiplier with 30 fractional bits. Limits 0
// and 1 with span 4499.999 give min 0, max 4499 and scale 238662, so the top closeness scales to
// 1073740338, just under 2^30. Shifting that right by 22, 14 or 26 leaves 8, 16 or 4 bits.
kinect_depth_range kinect_depth_range_of(FLOAT64 raw_min, FLOAT64 raw_max, FLOAT64 span) {
    kinect_depth_range r;
    r.min = static_cast<INT32>(raw_min * span);
    r.max = static_cast<INT32>(raw_max * span);
    // A reversed range has no span to scale by: it maps like an empty one.
    r.scale = r.max > r.min ? static_cast<INT32>((INT64{1} << 30) / (r.max - r.min)) : 0;
    return r;
}

// Scaling by 256 before the clamp spreads the steps evenly: 0.5 gives 128, and 1.0 reaches 256 and
// is held at 255.
UINT8 kinect_colour_byte(FLOAT32 channel, FLOAT32 grey) {
    const FLOAT32 v = std::clamp(channel * grey * 256.0f, 0.0f, 255.0f);
    return static_cast<UINT8>(v);
}

// The caller sizes the output by this: width times height times the result.
INT32 k2_depth_pixel_bytes(INT32 render_type) {
    return (render_type == KINECT_DEPTH_DISTANCE_INT16 || render_type == KINECT_DEPTH_RANGE_INT16) ? 2 : 4;
}

void k2_do_depth(const kinect_depth_params& p, const UINT16* depth, INT32 width, INT32 height, UINT8* out) {
    if (width <= 0 || height <= 0 || !depth || !out)
        return;
    const INT32 type = p.render_type;
    const INT32 bpp = k2_depth_pixel_bytes(type);
    const size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(bpp);
    const kinect_depth_range range = kinect_depth_range_of(p.raw_min, p.raw_max, k2_span);
    const INT32 span = range.max - range.min;
    UINT8 invalid[4];
    for (INT32 i = 0; i < 4; ++i)
        invalid[i] = kinect_colour_byte(p.invalid[i], p.invalid_grey);
    const bool wide = is_float_or_16(type);
    // An empty or reversed range gets zero factors here, which avoids a division by zero and makes
    // the range formats write 0.
    const FLOAT32 inv_span = span > 0 ? 1.0f / static_cast<FLOAT32>(span) : 0.0f;
    // Slightly below 65536, so the top of the range truncates to 65535 and does not wrap to 0 in
    // 16 bits.
    const FLOAT64 k17 = span > 0 ? 65535.9999 / span : 0.0;

    INT32 x0 = 0, x1 = width, y0 = 0, y1 = height;
    clip_window(p, width, height, x0, x1, y0, y1);
    for (INT32 y = 0; y < height; ++y) {
        UINT8* row = out + static_cast<size_t>(y) * row_bytes;
        // Clipped areas are zeroed and do not take the invalid colour. A window with left at or
        // past right blanks the whole row.
        if (y < y0 || y >= y1 || x0 >= x1) {
            std::memset(row, 0, row_bytes);
            continue;
        }
        const UINT16* in = depth + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
        // Tilt correction in depth counts, growing linearly from the middle row. With height 424
        // and skew 0.1, row 0 gets -21 and row 423 gets 21.
        const INT32 s = static_cast<INT32>((y - height * 0.5) * p.skew_vert);
        std::memset(row, 0, static_cast<size_t>(x0) * static_cast<size_t>(bpp));
        std::memset(row + static_cast<size_t>(x1) * static_cast<size_t>(bpp), 0,
                    static_cast<size_t>(width - x1) * static_cast<size_t>(bpp));
        for (INT32 x = x0; x < x1; ++x) {
            UINT8* px = row + static_cast<size_t>(x) * static_cast<size_t>(bpp);
            const INT32 d = in[x];
            // Zero means no reading. It is tested before the skew is applied, since an offset
            // would turn it into a plausible depth.
            if (d == 0) {
                if (wide)
                    put_zero(px, bpp);
                else
                    std::memcpy(px, invalid, 4);
                continue;
            }
            INT32 c = k2_top - d - s;
            if (c < range.min || c > range.max) {
                // With raw_clamp set, out-of-range samples are rejected; without it they are
                // pulled to the nearer limit and drawn.
                if (p.raw_clamp) {
                    if (wide)
                        put_zero(px, bpp);
                    else
                        std::memcpy(px, invalid, 4);
                    continue;
                }
                // std::clamp requires its low bound not to exceed the high one, so the max guards
                // against a reversed range, where each sample then becomes range.min.
                c = std::clamp(c, range.min, std::max(range.min, range.max));
            }
            const INT64 scaled = static_cast<INT64>(c - range.min) * range.scale;
            // Back to a distance, now including the skew and any clamping: depth 4600 with no skew
            // and a full range comes out as 4499.
            const INT32 e = k2_top - c;
            switch (type) {
            case KINECT_DEPTH_WUX:
                // The 16-bit value is divided by 65535 to give a hue from 0 to about 1.
                hue_wheel(static_cast<FLOAT32>(scaled >> 14) * 1.5259022e-05f, px);
                break;
            case KINECT_DEPTH_Z_GREY8: {
                const INT32 g = static_cast<INT32>(scaled >> 22) & 255;
                put(px, g, g, g, 255);
                break;
            }
            case KINECT_DEPTH_DISTANCE_R8G5:
                // Splits 13 bits as the upper 8 in red and the lower 5 at the top of green. For e
                // = 1000 that is 31 and 64, and (31 * 256 + 64) / 8 gives 1000 again.
                put(px, (e >> 5) & 255, (e << 3) & 255, 255, 255);
                break;
            case KINECT_DEPTH_DISTANCE_R5G8:
                // The same distance as plain high and low bytes: 1000 becomes 3 and 232.
                put(px, (e >> 8) & 255, e & 255, 255, 255);
                break;
            case KINECT_DEPTH_DISTANCE_FLOAT_32: {
                // Divides by 8000, so a distance of 4000 is stored as 0.5.
                const FLOAT32 v = static_cast<FLOAT32>(e) * 0.000125f;
                std::memcpy(px, &v, 4);
                break;
            }
            case KINECT_DEPTH_RANGE_FLOAT_32: {
                // Closeness within the range: 0 at the far limit, 1 at the near one.
                const FLOAT32 v = static_cast<FLOAT32>(c - range.min) * inv_span;
                std::memcpy(px, &v, 4);
                break;
            }
            case KINECT_DEPTH_DISTANCE_INT16: {
                // Uses the same factor of 8 as the R8G5 packing, so 1000 is stored as 8000.
                // Distances up to 8191 fit in 16 bits.
                const UINT16 v = static_cast<UINT16>(e * 8);
                std::memcpy(px, &v, 2);
                break;
            }
            case KINECT_DEPTH_RANGE_INT16: {
                const UINT16 v = static_cast<UINT16>(static_cast<INT64>((c - range.min) * k17));
                std::memcpy(px, &v, 2);
                break;
            }
            default: {
                // Types without a case show the low byte of the closeness, so the grey repeats
                // every 256 counts.
                const INT32 g = c & 255;
                put(px, g, g, g, 255);
                break;
            }
            }
        }
    }
    // depth_erase_rects steps two bytes per pixel, so it must not be run on the four-byte
    // pictures.
    if (bpp == 2)
        depth_erase_rects(p, width, height, static_cast<INT32>(row_bytes), out);
}

namespace {

// Packed depths can reach 8191. Those past 4095 give a negative closeness and fall on the far side
// of a range that starts at 0.
constexpr INT32 k1_top = 4095;
constexpr FLOAT64 k1_span = 4095.999;

// The player colour masks: first, second, third by player index.
const INT32 k1_masks[8][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 0}};

void colour_bytes(const FLOAT32 c[4], FLOAT32 grey, UINT8 out[4]) {
    for (INT32 i = 0; i < 4; ++i)
        out[i] = kinect_colour_byte(c[i], grey);
}

// Colour ramp A of the SDK converter.
void ramp_a(INT32 t, UINT8* px) {
    const INT32 lb = t & 255;
    // Each band covers 256 counts. For t = 600 the band is 2 and lb is 88, giving 167, 255, 88.
    // Values from 1536 to 2303 take the default colour; above that, band 4 is reused, so 2400
    // gives 0, 159, 255.
    const INT32 band = t > 2303 ? 4 : t >> 8;
    switch (band) {
    case 0: put(px, 255, 255 - lb, 255 - lb, 255); break;
    case 1: put(px, 255, lb, 0, 255); break;
    case 2: put(px, 255 - lb, 255, lb, 255); break;
    case 3: put(px, 0, 255, lb, 255); break;
    case 4: put(px, 0, 255 - lb, 255, 255); break;
    case 5: put(px, 0, 0, 255 - lb, 255); break;
    default: put(px, 0, 128, 128, 128); break;
    }
}

}  // namespace

// The statistics are reset before the arguments are checked, so stats must be a valid pointer even
// when no picture can be made, and an early return leaves them empty.
void k1_do_depth(const kinect_depth_params& p, const UINT16* packed, const UINT32* extended, INT32 width,
                 INT32 height, UINT8* out, k1_player_stats* stats) {
    for (INT32 i = 0; i < 7; ++i) {
        // Starting with the minimum above and the maximum below real columns lets the first hit
        // set both. A player not seen keeps 10000 and -1, so check seen before using the range.
        stats->range[i][0] = 10000;
        stats->range[i][1] = -1;
        stats->seen[i] = false;
    }
    if (width <= 0 || height <= 0 || !packed || !out)
        return;
    const INT32 type = p.render_type;
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    const kinect_depth_range range = kinect_depth_range_of(p.raw_min, p.raw_max, k1_span);
    UINT8 invalid[4], near_c[4], far_c[4];
    colour_bytes(p.invalid, p.invalid_grey, invalid);
    colour_bytes(p.near_colour, p.near_grey, near_c);
    colour_bytes(p.far_colour, p.far_grey, far_c);
    // Other types ignore the extended buffer and use the packed depth, even when one is supplied.
    const bool use_extended = extended && (type == KINECT_DEPTH_WUX || type == KINECT_DEPTH_Z_GREY8);
    INT32 x0 = 0, x1 = width, y0 = 0, y1 = height;
    clip_window(p, width, height, x0, x1, y0, y1);
    for (INT32 y = 0; y < height; ++y) {
        UINT8* row = out + static_cast<size_t>(y) * row_bytes;
        if (y < y0 || y >= y1 || x0 >= x1) {
            std::memset(row, 0, row_bytes);
            continue;
        }
        const size_t in_row = static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
        const INT32 s = static_cast<INT32>((y - height * 0.5) * p.skew_vert);
        std::memset(row, 0, static_cast<size_t>(x0) * 4);
        std::memset(row + static_cast<size_t>(x1) * 4, 0, static_cast<size_t>(width - x1) * 4);
        for (INT32 x = x0; x < x1; ++x) {
            UINT8* px = row + static_cast<size_t>(x) * 4;
            // The low three bits are the player index and the rest is depth: 8003 is depth 1000
            // for player 3. Index 0 means no player.
            const INT32 v = packed[in_row + static_cast<size_t>(x)];
            const INT32 player = v & 7;
            // Counted before the depth tests, so a player's pixel drawn in the invalid colour
            // still widens the range. Columns outside the clip window are not counted.
            if (player != 0 && player <= 7) {
                k1_player_stats& st = *stats;
                st.seen[player - 1] = true;
                st.range[player - 1][0] = std::min(st.range[player - 1][0], x);
                st.range[player - 1][1] = std::max(st.range[player - 1][1], x);
            }
            INT32 depth = v >> 3;
            // The extended depth sits in the upper 16 bits; the player index still comes from the
            // packed sample.
            if (use_extended)
                depth = static_cast<INT32>(extended[in_row + static_cast<size_t>(x)] >> 16);
            else if (type == KINECT_DEPTH_Z_GREY8 && player == 0)
                depth = 0;
            const INT32 t = s + depth;
            // Handled before the zero test, so a zero shows as black and not as the invalid
            // colour.
            if (type == KINECT_DEPTH_RAW) {
                const INT32 g = t & 255;
                put(px, g, g, g, 255);
                continue;
            }
            if (t == 0) {
                std::memcpy(px, invalid, 4);
                continue;
            }
            // The ramp works on distance and skips the range limits entirely.
            if (type == KINECT_DEPTH_VORPEL) {
                ramp_a(t, px);
                continue;
            }
            const INT32 c = k1_top - t;
            if (c < range.min || c > range.max) {
                // Unlike k2_do_depth, nothing is clamped here: with raw_clamp off, low closeness
                // takes the far colour and high closeness the near one.
                std::memcpy(px, p.raw_clamp ? invalid : (c < range.min ? far_c : near_c), 4);
                continue;
            }
            const INT64 scaled = static_cast<INT64>(c - range.min) * range.scale;
            const INT32* m = k1_masks[player];
            switch (type) {
            case KINECT_DEPTH_WUX: {
                const INT32 n = static_cast<INT32>(scaled >> 14);
                // The 16-bit closeness is split with its low byte in red and its high byte in
                // green.
                put(px, n & 255, (n >> 8) & 255, 0, 255);
                break;
            }
            case KINECT_DEPTH_WHITE: put(px, 255, 255, 255, 255); break;
            case KINECT_DEPTH_VISU_AND_Z444: {
                // The low nibbles carry 12 bits of distance and the high nibbles a visible 4-bit
                // shade tinted by player. For t = 1000 the low nibbles are 8, 14 and 3 in red,
                // green and blue.
                const INT32 q = static_cast<INT32>(scaled >> 26) & 15;
                put(px, ((t & 15) | ((q * m[2]) << 4)) & 255, (((t >> 4) & 15) | ((q * m[1]) << 4)) & 255,
                    (((t >> 8) & 15) | ((q * m[0]) << 4)) & 255, 255);
                break;
            }
            case KINECT_DEPTH_Z_GREY8: {
                const INT32 g = static_cast<INT32>(scaled >> 22) & 255;
                put(px, g, g, g, 255);
                break;
            }
            default: {
                const INT32 g = static_cast<INT32>(scaled >> 22) & 255;
                // The masks are applied in reverse, so a player's first mask entry drives the
                // third byte of the pixel.
                put(px, m[2] * g, m[1] * g, m[0] * g, 255);
                break;
            }
            }
        }
    }
}

void kinect_usb_gamma(UINT16 gamma[2048]) {
    for (INT32 i = 0; i < 2048; ++i) {
        const FLOAT32 x = static_cast<FLOAT32>(i) / 2048.0f;
        // A cube curve scaled to 36 * 256. Entry 1024 is 0.125 * 9216 = 1152, and the last entry
        // stays under 9216, so 16 bits are enough.
        gamma[i] = static_cast<UINT16>(static_cast<INT32>(x * x * (x * 9216.0f)));
    }
}

// Returns false with out untouched for a null buffer or a type outside the consecutive run from
// Vorpel to Z_Grey. Otherwise raw must hold 640 by 480 samples, gamma 2048 entries, and out four
// bytes per pixel.
bool kinect_usb_depth(const kinect_depth_params& p, const UINT16* raw, const UINT16* gamma, UINT8* out) {
    const INT32 type = p.render_type;
    if (type < KINECT_DEPTH_VORPEL || type > KINECT_DEPTH_Z_GREY || !raw || !gamma || !out)
        return false;
    const kinect_depth_range range = kinect_depth_range_of(p.raw_min, p.raw_max, usb_span);
    UINT8 invalid[4];
    for (INT32 i = 0; i < 4; ++i)
        invalid[i] = kinect_colour_byte(p.invalid[i], p.invalid_grey);
    const FLOAT32 lo = static_cast<FLOAT32>(p.meter_min * 0.01);
    const FLOAT32 mid = static_cast<FLOAT32>(p.meter_central * 0.01);
    const FLOAT32 hi = static_cast<FLOAT32>(p.meter_max * 0.01);
    // Negative when mid is below hi, so (dist - hi) * k_mid runs from 0 at hi up to 65535 at mid.
    // Equal limits give 0 and avoid the division.
    const FLOAT64 k_mid = mid != hi ? 65535.9999999 / (static_cast<FLOAT64>(mid) - hi) : 0.0;
    const FLOAT64 k_lo = lo != hi ? 65535.9999999 / (static_cast<FLOAT64>(lo) - hi) : 0.0;
    for (INT32 r = 0; r < usb_height; ++r) {
        const UINT16* in = raw + static_cast<size_t>(r) * usb_width;
        UINT8* row = out + static_cast<size_t>(usb_height - 1 - r) * usb_width * 4;
        for (INT32 x = 0; x < usb_width; ++x) {
            UINT8* px = row + static_cast<size_t>(x) * 4;
            // Keeping 11 bits also keeps the index inside the gamma table.
            const INT32 v = in[x] & 2047;
            if (type == KINECT_DEPTH_VORPEL) {
                const INT32 g = gamma[v];
                // Six bands of 256 are coloured; anything beyond is transparent black. Reading
                // 1024 has gamma 1152, so band 4 with lb 128 gives 255, 127, 0.
                if (g >= 1536) {
                    put(px, 0, 0, 0, 0);
                    continue;
                }
                const INT32 lb = g & 255;
                switch (g >> 8) {
                case 0: put(px, 255 - lb, 255 - lb, 255, 255); break;
                case 1: put(px, 0, lb, 255, 255); break;
                case 2: put(px, 0, 255, 255 - lb, 255); break;
                case 3: put(px, lb, 255, 0, 255); break;
                case 4: put(px, 255, 255 - lb, 0, 255); break;
                default: put(px, 255 - lb, 0, 0, 255); break;
                }
                continue;
            }
            if (type <= KINECT_DEPTH_WHITE) {
                const INT32 c = usb_top - v;
                if (c < range.min || c > range.max) {
                    std::memcpy(px, invalid, 4);
                    continue;
                }
                const INT32 n = static_cast<INT32>((static_cast<INT64>(c - range.min) * range.scale) >> 14);
                if (type == KINECT_DEPTH_WUX)
                    put(px, 0, (n >> 8) & 255, n & 255, n != 0 ? 255 : 0);
                else if (type == KINECT_DEPTH_GREY) {
                    const INT32 g = (n >> 8) & 255;
                    put(px, g, g, g, n != 0 ? 255 : 0);
                } else
                    put(px, 255, 255, 255, 255);
                continue;
            }
            // The reading is linear in inverse distance: 1000 gives about 384.8. The divisor
            // changes sign near 1084.6, so higher readings give negative distances, which the test
            // against lo rejects when lo is not negative.
            const FLOAT32 dist = static_cast<FLOAT32>(100.0 / (3.3309495161 - 0.0030711016 * v));
            if (dist < lo || dist > hi) {
                std::memcpy(px, invalid, 4);
                continue;
            }
            if (type == KINECT_DEPTH_Z_GREY) {
                const INT32 n = static_cast<INT32>((dist - hi) * k_lo);
                put(px, (n >> 8) & 255, (n >> 8) & 255, n & 255, 255);
                continue;
            }
            // Anything nearer than the central distance gets one flat colour; from there to hi the
            // shade fades from 255 to 0.
            if (dist < mid) {
                if (type == KINECT_DEPTH_Z_BLUE_RED)
                    put(px, 255, 0, 0, 255);
                else if (type == KINECT_DEPTH_Z_BLUE_GREEN)
                    put(px, 0, 255, 0, 255);
                else
                    put(px, 255, 255, 255, 255);
                continue;
            }
            const INT32 h = (static_cast<INT32>((dist - hi) * k_mid) >> 8) & 255;
            if (type == KINECT_DEPTH_Z_WHITE_GREEN)
                put(px, h, h, h, 255);
            else
                put(px, 0, 0, h, 255);
        }
    }
    return true;
}

void depth_erase_rects(const kinect_depth_params& p, INT32 width, INT32 height, INT32 stride, UINT8* pixels) {
    if (width <= 0 || height <= 0 || !pixels)
        return;
    const FLOAT32 w = static_cast<FLOAT32>(width), h = static_cast<FLOAT32>(height);
    for (const kinect_erase_rect& e : p.erase) {
        if (!e.on)
            continue;
        // The rectangle is given in fractions of the picture, with an exclusive end. At width 512,
        // x = 0.25 and sx = 0.5 clear columns 128 to 383. Clamping keeps parts outside the picture
        // from being written, and a zero or negative size clears nothing.
        const INT32 x0 = static_cast<INT32>(std::clamp(e.x * w, 0.0f, w - 1));
        const INT32 x1 = static_cast<INT32>(std::clamp((e.x + e.sx) * w, 0.0f, w));
        const INT32 y0 = static_cast<INT32>(std::clamp(e.y * h, 0.0f, h - 1));
        const INT32 y1 = static_cast<INT32>(std::clamp((e.y + e.sy) * h, 0.0f, h));
        for (INT32 y = y0; y < y1; ++y) {
            // The stride is in bytes while the column step is fixed at two, so pixels must be a
            // 16-bit picture. Rows count from the start of the already flipped buffer.
            UINT8* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
            for (INT32 x = x0; x < x1; ++x)
                std::memset(row + static_cast<size_t>(x) * 2, 0, 2);
        }
    }
}
