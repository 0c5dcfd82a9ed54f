// The remanence of video frames: a float running average per pixel (or per
// colour channel) blended in place into 8-bit frames. Runs on the thread that
// owns the frame (the view thread for video textures); no lock.
#include "image/remanence.h"

#include <cmath>

#include "base/clock.h"
#include "base/mem.h"
#include "base/print.h"
#include "image/img_base.h"
#include "image/convert/img_rows.h"

// Keeps a float average for each pixel or colour channel and replaces each 8-bit frame with that
// average or with its thresholded distance from it. A frame enters through apply, which adds the
// clock time; apply_at then fits the storage to the frame, seeds it if a restart is pending, and
// blends with a weight taken from the elapsed time. The settings from set persist between frames,
// while the restart flag lasts until a frame has seeded the averages.
c_remanence::c_remanence() = default;

c_remanence::~c_remanence()
{
    if (acc)
        mem::free_aligned(acc, "c_remanence::~c_remanence");
}

void c_remanence::set(FLOAT32 time_s, UINT8 rgb_on, UINT8 restart_on, UINT8 diff_on, FLOAT32 diff_min_v,
                      FLOAT32 diff_factor_v)
{
    // OR keeps a restart requested earlier but not yet served by a frame; plain assignment would
    // lose it.
    restart = static_cast<UINT8>(restart | restart_on);
    time = time_s;
    diff = diff_on;
    diff_min = diff_min_v;
    diff_factor = diff_factor_v;
    // The averages are packed as three floats a pixel with rgb and one without, so old ones would
    // be read at the wrong places after a switch.
    if (rgb_on != rgb) {
        rgb = rgb_on;
        restart = 1;
    }
}

bool c_remanence::alloc(INT32 w, INT32 h, INT32 channels)
{
    // Colour frames get three floats a pixel even when rgb is off, so switching rgb needs no new
    // storage.
    const UINT64 per_pixel = (channels == 3 || channels == 4) ? 3 : 1;
    const UINT64 size = static_cast<UINT64>(w) * static_cast<UINT64>(h) * per_pixel * sizeof(FLOAT32);
    void* p = mem::realloc_aligned(acc, size, 0, "REALLOC_ALIGNED");
    if (!p && size) {
        print_error("image flux can't alloc remanence data");
        return false;
    }
    acc = static_cast<FLOAT32*>(p);
    width = w;
    height = h;
    channel_nb = channels;
    restart = 1;
    return true;
}

void c_remanence::restart_from(const UINT8* pixels, INT32 pixel_step, INT64 row_stride)
{
    // The averages have no row padding: m simply runs on, and blend must walk in the same order.
    FLOAT32* m = acc;
    for (INT32 y = 0; y < height; y++) {
        const UINT8* p = pixels + y * row_stride;
        for (INT32 x = 0; x < width; x++, p += pixel_step) {
            if (pixel_step == 1) {
                *m++ = p[0];
            } else if (rgb) {
                *m++ = p[0];
                *m++ = p[1];
                *m++ = p[2];
            } else {
                *m++ = p[0];
            }
        }
    }
}

// Moves the stored average towards x by the fraction a: m 100, x 200 and a 0.25 give 125.
FLOAT32 c_remanence::blend_value(FLOAT32& m, FLOAT32 x, FLOAT32 a)
{
    m = std::fma(a, x - m, m);
    return m;
}

UINT8 c_remanence::diff_value(FLOAT32 m, FLOAT32 x) const
{
    // The threshold is a fraction of 256, and only the excess is scaled: m 100, x 180, diff_min
    // 0.125 and diff_factor 2 give (80 - 32) * 2 = 96.
    const FLOAT32 d = std::fabs(x - m) - 256.0f * diff_min;
    if (d < 0.0f)
        return 0;
    const FLOAT32 v = d * diff_factor;
    if (v >= 255.0f)
        return 255;
    return static_cast<UINT8>(v);
}

void c_remanence::blend(UINT8* pixels, INT32 pixel_step, INT64 row_stride, FLOAT32 a)
{
    FLOAT32* m = acc;
    auto out = [&](FLOAT32& average, UINT8 x) -> UINT8 {
        // The average is updated first, so the difference is measured from the new one: with 100
        // moved to 125 by a sample of 200, it is 75, not 100.
        const FLOAT32 value = blend_value(average, x, a);
        return diff ? diff_value(value, x) : static_cast<UINT8>(value);
    };
    for (INT32 y = 0; y < height; y++) {
        UINT8* p = pixels + y * row_stride;
        for (INT32 x = 0; x < width; x++, p += pixel_step) {
            if (pixel_step == 1) {
                p[0] = out(*m++, p[0]);
                continue;
            }
            if (rgb) {
                p[0] = out(*m++, p[0]);
                p[1] = out(*m++, p[1]);
                p[2] = out(*m++, p[2]);
            } else {
                const UINT8 v = out(*m++, p[2]);
                p[0] = p[1] = p[2] = v;
            }
            if (pixel_step == 4)
                p[3] = 255;
        }
    }
}

void c_remanence::apply(c_img_base* image)
{
    apply_at(image, program_seconds_since_start());
}

void c_remanence::apply_at(c_img_base* image, FLOAT64 now)
{
    if (!image)
        return;
    img_range range("remanence");
    // Only 8-bit frames of 1, 3 or 4 channels; a 3-channel frame steps
    // 3 bytes a pixel.
    if (image->channel_type != PIXEL_TYPE::UINT_8 || !image->data)
        return;
    const INT32 channels = image->channel_nb;
    if (channels != 1 && channels != 3 && channels != 4)
        return;
    if (image->width != width || image->height != height || channels != channel_nb || !acc) {
        if (!alloc(image->width, image->height, channels))
            return;
    }
    // A stride of zero or less is taken as tightly packed rows.
    const INT64 row_stride = image->stride > 0 ? image->stride : static_cast<INT64>(width) * channels;
    if (restart && acc) {
        restart_from(image->data, channels, row_stride);
        restart = 0;
    }
    if (!acc)
        return;
    // With a time of zero the weight stays 1, so the average becomes the current sample and no
    // trail remains.
    FLOAT32 a = 1.0f;
    if (time != 0.0f) {
        FLOAT32 dt = static_cast<FLOAT32>(now) - last_time;
        if (dt < 0.0f)
            dt = 0.04f;
        // The longer the gap between frames, the more the new one counts: 0.04 s with a time of
        // 0.5 gives 0.08. The cap at 1 stops a long gap from overshooting the sample.
        a = dt / time;
        if (a > 1.0f)
            a = 1.0f;
        last_time = static_cast<FLOAT32>(now);
    }
    blend(image->data, channels, row_stride, a);
}
