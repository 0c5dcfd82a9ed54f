// The Kinect depth conversions on synthetic frames: millimetre depth into
// the 16-bit, float and hue-wheel types, an empty range, clipping, the USB
// driver's colour ramp for its invalid value, a USB type that writes
// nothing, the erase rectangles, and the range and colour helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture/kinect_depth.h"

namespace {

std::vector<UINT8> k2_frame(const kinect_depth_params& p, const std::vector<UINT16>& depth, INT32 w, INT32 h) {
    std::vector<UINT8> out(static_cast<size_t>(w * h * k2_depth_pixel_bytes(p.render_type)), 0xAB);
    k2_do_depth(p, depth.data(), w, h, out.data());
    return out;
}

UINT16 u16_at(const std::vector<UINT8>& v, size_t i) {
    UINT16 x;
    std::memcpy(&x, v.data() + i * 2, 2);
    return x;
}

FLOAT32 f32_at(const std::vector<UINT8>& v, size_t i) {
    FLOAT32 x;
    std::memcpy(&x, v.data() + i * 4, 4);
    return x;
}

std::vector<UINT8> rgba_at(const std::vector<UINT8>& v, size_t i) {
    return {v[i * 4], v[i * 4 + 1], v[i * 4 + 2], v[i * 4 + 3]};
}

}  // namespace

// One millimetre sample, no skew, no clipping: what each type writes.
TEST(KinectDepthTest, MillimetreSampleByType) {
    kinect_depth_params p;
    p.raw_min = 0;
    p.raw_max = 1;  // min 0, max 4499
    const std::vector<UINT16> one{1000};
    p.render_type = KINECT_DEPTH_DISTANCE_INT16;
    EXPECT_EQ(u16_at(k2_frame(p, one, 1, 1), 0), 8000);
    p.render_type = KINECT_DEPTH_DISTANCE_FLOAT_32;
    EXPECT_FLOAT_EQ(f32_at(k2_frame(p, one, 1, 1), 0), 0.125f);
    p.render_type = KINECT_DEPTH_DISTANCE_R5G8;  // 1000 = 3 * 256 + 232
    EXPECT_EQ(rgba_at(k2_frame(p, one, 1, 1), 0), (std::vector<UINT8>{3, 232, 255, 255}));
    p.render_type = KINECT_DEPTH_DISTANCE_R8G5;  // 1000 >> 5 = 31, (1000 << 3) & 255 = 64
    EXPECT_EQ(rgba_at(k2_frame(p, one, 1, 1), 0), (std::vector<UINT8>{31, 64, 255, 255}));
    p.render_type = KINECT_DEPTH_RANGE_FLOAT_32;  // (3499 - 0) / 4499
    EXPECT_NEAR(f32_at(k2_frame(p, one, 1, 1), 0), 3499.0 / 4499.0, 1e-6);
    p.render_type = KINECT_DEPTH_RAW;  // grey of the low byte of c = 3499
    EXPECT_EQ(rgba_at(k2_frame(p, one, 1, 1), 0), (std::vector<UINT8>{3499 & 255, 3499 & 255, 3499 & 255, 255}));
    // A zero sample is the invalid colour, or zero in the wide types.
    p.invalid[0] = 0.5f;
    p.invalid[3] = 1.0f;
    p.render_type = KINECT_DEPTH_Z_GREY8;
    EXPECT_EQ(rgba_at(k2_frame(p, {0}, 1, 1), 0), (std::vector<UINT8>{128, 0, 0, 255}));
    p.render_type = KINECT_DEPTH_DISTANCE_FLOAT_32;
    EXPECT_EQ(f32_at(k2_frame(p, {0}, 1, 1), 0), 0.0f);
}

// The hue wheel closes: c = min and c = max are both pure red.
TEST(KinectDepthTest, HueWheelEndsAreRed) {
    kinect_depth_params p;
    p.render_type = KINECT_DEPTH_WUX;
    p.raw_min = 0.2;
    p.raw_max = 0.8;
    const kinect_depth_range r = kinect_depth_range_of(p.raw_min, p.raw_max, 4499.999);
    const std::vector<UINT16> depth{static_cast<UINT16>(4499 - r.min), static_cast<UINT16>(4499 - r.max),
                                    static_cast<UINT16>(4499 - (r.min + r.max) / 2)};
    const std::vector<UINT8> out = k2_frame(p, depth, 3, 1);
    EXPECT_EQ(rgba_at(out, 0), (std::vector<UINT8>{255, 0, 0, 255}));
    EXPECT_EQ(rgba_at(out, 1), (std::vector<UINT8>{255, 0, 0, 255}));
    // Half way round the wheel is cyan-ish: no red.
    EXPECT_EQ(out[2 * 4], 0);
}

// Clamping against the range, and an empty range.
TEST(KinectDepthTest, RangeClampAndEmptyRange) {
    kinect_depth_params p;
    p.render_type = KINECT_DEPTH_Z_GREY8;
    p.raw_min = 0.5;
    p.raw_max = 0.5;
    const kinect_depth_range r = kinect_depth_range_of(p.raw_min, p.raw_max, 4499.999);
    EXPECT_EQ(r.scale, 0);
    EXPECT_EQ(r.min, r.max);
    // Every value maps to 0 in range (clamped), never the invalid colour.
    p.invalid[1] = 1.0f;
    const std::vector<UINT8> out = k2_frame(p, {100, 2000, 4000}, 3, 1);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(rgba_at(out, i), (std::vector<UINT8>{0, 0, 0, 255})) << i;
    // With raw_clamp, outside the range is the invalid colour (0 when wide).
    p.raw_clamp = true;
    p.raw_min = 0.0;
    p.raw_max = 0.5;  // c up to 2249: depth 1000 (c 3499) is outside
    EXPECT_EQ(rgba_at(k2_frame(p, {1000}, 1, 1), 0), (std::vector<UINT8>{0, 255, 0, 0}));
    p.render_type = KINECT_DEPTH_RANGE_INT16;
    EXPECT_EQ(u16_at(k2_frame(p, {1000}, 1, 1), 0), 0);
    EXPECT_EQ(u16_at(k2_frame(p, {4000}, 1, 1), 0), static_cast<UINT16>(499 * (65535.9999 / 2249)));
}

// Clipping 0.25 .. 0.75 on both axes leaves only the middle; rows are
// stored bottom up.
TEST(KinectDepthTest, ClippingKeepsTheMiddle) {
    kinect_depth_params p;
    p.render_type = KINECT_DEPTH_DISTANCE_INT16;
    p.clip_side = true;
    p.clip_left = p.clip_bottom = 0.25;
    p.clip_right = p.clip_top = 0.75;
    const INT32 w = 8, h = 8;
    std::vector<UINT16> depth(static_cast<size_t>(w * h));
    for (INT32 y = 0; y < h; ++y)
        for (INT32 x = 0; x < w; ++x)
            depth[static_cast<size_t>(y * w + x)] = static_cast<UINT16>(100 + y * 10 + x);
    const std::vector<UINT8> out = k2_frame(p, depth, w, h);
    for (INT32 y = 0; y < h; ++y)
        for (INT32 x = 0; x < w; ++x) {
            const UINT16 v = u16_at(out, static_cast<size_t>(y * w + x));
            if (x >= 2 && x < 6 && y >= 2 && y < 6)
                EXPECT_EQ(v, (100 + (h - 1 - y) * 10 + x) * 8) << x << "," << y;
            else
                EXPECT_EQ(v, 0) << x << "," << y;
        }
}

// Skew shifts the closeness of each stored row by (y - H / 2) x skew.
TEST(KinectDepthTest, VerticalSkewPerRow) {
    kinect_depth_params p;
    p.render_type = KINECT_DEPTH_DISTANCE_INT16;
    p.skew_vert = 10;
    const std::vector<UINT8> out = k2_frame(p, {1000, 1000, 1000, 1000}, 1, 4);
    // stored row y: c = 4499 - 1000 - (y - 2) * 10, distance = 1000 + (y - 2) * 10
    for (INT32 y = 0; y < 4; ++y)
        EXPECT_EQ(u16_at(out, static_cast<size_t>(y)), (1000 + (y - 2) * 10) * 8) << y;
}

// Erase rectangles zero their 16-bit samples, in bottom-up rows.
TEST(KinectDepthTest, EraseRectanglesZeroSamples) {
    kinect_depth_params p;
    p.render_type = KINECT_DEPTH_DISTANCE_INT16;
    p.erase[1] = {true, 0.5f, 0.0f, 0.5f, 0.25f};  // right half of the bottom row
    const INT32 w = 4, h = 4;
    const std::vector<UINT8> out = k2_frame(p, std::vector<UINT16>(16, 500), w, h);
    for (INT32 y = 0; y < h; ++y)
        for (INT32 x = 0; x < w; ++x)
            EXPECT_EQ(u16_at(out, static_cast<size_t>(y * w + x)), (y == 0 && x >= 2) ? 0 : 4000) << x << "," << y;
}

// The USB converter: the ramp of its invalid value, the types that write
// nothing, the grey of the range and the metric ramps.
TEST(KinectDepthTest, UsbDepthTypes) {
    UINT16 gamma[2048];
    kinect_usb_gamma(gamma);
    EXPECT_EQ(gamma[0], 0);
    EXPECT_EQ(gamma[1024], 1152);  // 0.125 * 9216
    std::vector<UINT16> raw(640 * 480, 2047);
    raw[0] = 0;  // top-left sample: stored row 479
    std::vector<UINT8> out(640 * 480 * 4, 0x5A);
    kinect_depth_params p;
    struct {
        INT32 type;
        bool writes;
    } cases[] = {{0, false}, {1, false}, {10, false}, {17, false}, {2, true}, {9, true}};
    for (const auto& c : cases) {
        std::fill(out.begin(), out.end(), 0x5A);
        p.render_type = c.type;
        EXPECT_EQ(kinect_usb_depth(p, raw.data(), gamma, out.data()), c.writes) << c.type;
        if (!c.writes) {
            EXPECT_EQ(out[1000], 0x5A) << c.type;
        }
    }
    p.render_type = KINECT_DEPTH_VORPEL;
    ASSERT_TRUE(kinect_usb_depth(p, raw.data(), gamma, out.data()));
    EXPECT_EQ(rgba_at(out, 0), (std::vector<UINT8>{0, 0, 0, 0}));  // raw 2047: transparent black
    EXPECT_EQ(rgba_at(out, 479 * 640), (std::vector<UINT8>{255, 255, 255, 255}));  // raw 0: gamma 0
    // Grey of the range: raw 0 is c = 2047 = max, the top of the range.
    p.render_type = KINECT_DEPTH_GREY;
    ASSERT_TRUE(kinect_usb_depth(p, raw.data(), gamma, out.data()));
    EXPECT_EQ(rgba_at(out, 479 * 640), (std::vector<UINT8>{255, 255, 255, 255}));
    EXPECT_EQ(rgba_at(out, 0), (std::vector<UINT8>{0, 0, 0, 0}));  // c = 0 = min: n 0, alpha 0
    // Metric: raw 0 is 100 / 3.3309 = 30, inside 10 .. 50 and under 40
    // (the limits are hundredths of the distance's unit).
    p.render_type = KINECT_DEPTH_Z_BLUE_RED;
    p.meter_min = 1000;
    p.meter_central = 4000;
    p.meter_max = 5000;
    p.invalid[2] = 1.0f;
    ASSERT_TRUE(kinect_usb_depth(p, raw.data(), gamma, out.data()));
    EXPECT_EQ(rgba_at(out, 479 * 640), (std::vector<UINT8>{255, 0, 0, 255}));
    EXPECT_EQ(rgba_at(out, 0), (std::vector<UINT8>{0, 0, 255, 0}));  // raw 2047 has no distance: invalid
}

TEST(KinectDepthTest, ColourByteAndNames) {
    EXPECT_EQ(kinect_colour_byte(1.0f, 1.0f), 255);
    EXPECT_EQ(kinect_colour_byte(0.5f, 0.5f), 64);
    EXPECT_EQ(kinect_colour_byte(-1.0f, 1.0f), 0);
    EXPECT_EQ(std::string(kinect_depth_render_names[3]), "Wux");
    EXPECT_EQ(std::string(kinect_depth_render_names[17]), "Range_INT16");
}
