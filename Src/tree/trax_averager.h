#pragma once
// c_averager: the recent history of one value, as a ring of raw values and
// a ring of the same values through a one-pole low-pass filter whose factor
// can change without a jump. Used by its owner's thread only.
#include "base/types.h"

class c_obj_ui;

class c_averager {
public:
    FLOAT32* filtered = nullptr;
    FLOAT32* raw = nullptr;
    FLOAT32 _last = 0;  // factor / (1 - factor) x the last filtered value
    INT32 index = 0;    // where the next value goes
    INT32 size = 0;
    FLOAT32 factor = 0;
    bool fixed = false;
    FLOAT32 colour[4] = {1, 1, 1, 1};  // red, green, blue, alpha of its curve

    // Size from trax_sample_nb (at least 1), both rings 0.
    c_averager();
    ~c_averager();
    c_averager(const c_averager&) = delete;
    c_averager& operator=(const c_averager&) = delete;

    // Puts a value; a value that is not finite is reported (naming the
    // caller's file when given) and dropped. Always true.
    bool put(FLOAT32 x, c_obj_ui* caller = nullptr);
    // Changes the factor keeping the output continuous; NaN is reported.
    void set_filter_factor_low(FLOAT32 x);
    // The filtered value `age` values before the latest (0 = latest).
    FLOAT32 value(INT32 age = 0) const;
    FLOAT32 last_raw() const;
    // Both rings become n zeros, index 0.
    void resize(INT32 n);
    // Draws the curves (flag 1 filtered, flag 2 raw) into the unit square;
    // the colour may be null. Needs the GL context (view thread).
    void draw(FLOAT32 scale, INT32 flags, const FLOAT32* colour) const;
};
