#pragma once
// A running average of the frames of a video image, written back into each
// frame as a trail (the average) or as motion (the thresholded difference
// between the frame and the average). One per video texture.
#include "base/types.h"
#include "object/obj.h"

class c_img_base;

class c_remanence : public c_obj {
public:
    c_remanence();
    ~c_remanence() override;
    c_remanence(const c_remanence&) = delete;
    c_remanence& operator=(const c_remanence&) = delete;

    // Stores the settings; restart is OR-ed in; a new rgb restarts.
    void set(FLOAT32 time_s, UINT8 rgb_on, UINT8 restart_on, UINT8 diff_on, FLOAT32 diff_min_v, FLOAT32 diff_factor_v);
    // Blends an 8-bit image in place (null: nothing), at the program clock.
    void apply(c_img_base* image);
    // The same at a given time in seconds since program start.
    void apply_at(c_img_base* image, FLOAT64 now);

    // (Re)makes the averages for that size; true when it did.
    bool alloc(INT32 w, INT32 h, INT32 channels);
    void restart_from(const UINT8* pixels, INT32 pixel_step, INT64 row_stride);
    void blend(UINT8* pixels, INT32 pixel_step, INT64 row_stride, FLOAT32 a);
    static FLOAT32 blend_value(FLOAT32& m, FLOAT32 x, FLOAT32 a);
    UINT8 diff_value(FLOAT32 m, FLOAT32 x) const;

    FLOAT32 time = 0.0f;
    UINT8 rgb = 0;
    UINT8 diff = 0;
    UINT8 restart = 0;
    FLOAT32* acc = nullptr;
    INT32 width = 0;
    INT32 height = 0;
    FLOAT32 diff_min = 0.0f;
    FLOAT32 diff_factor = 1.0f;
    FLOAT32 last_time = 0.0f;
    INT32 channel_nb = 0;
};
