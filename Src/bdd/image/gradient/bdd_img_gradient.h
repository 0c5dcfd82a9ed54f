#pragma once
// c_bdd_img_gradient: the image gradient module. Each update it fills an
// image of the 2D bank with a gradient from its start colour to its stop
// colour when a value it draws with changed. The drawing of the float and
// half-float formats runs through one kernel template per channel count.
// View thread only (the kernels share gradient_color_scratch).
#include "base/o_str.h"
#include "base/types.h"
#include "bdd/bdd.h"

class c_img_2d;

// The last colour any kernel worked out: red, green, blue, alpha.
extern FLOAT32 gradient_color_scratch[4];

class c_bdd_img_gradient : public c_bdd {
public:
    explicit c_bdd_img_gradient(c_factory_base* factory = get_factory());
    ~c_bdd_img_gradient() override;
    // "bdd_img_gradient" ("Image Gradient", extension "image_gradient",
    // module menu "Image").
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 22;
    static constexpr INT32 MODE_NB = 20;
    static const char* const mode_names[MODE_NB];

    void param_bind() override;
    // Copies the parameters into the values in use and draws into the
    // bank image when one of them, or the image, changed.
    void update() override;
    // Draws the image by its pixel format (formats without a kernel are left
    // unchanged).
    void compute(c_img_2d* image);
    // The kernel of one float or half-float layout: CHANNELS channels of
    // 32-bit floats (HALF false) or halves.
    template <INT32 CHANNELS, bool HALF>
    void compute_low(c_img_2d* image);

    // --- parameters
    bool verbose = false;
    INT32 image_dst = 0;
    INT32 size_x = 256, size_y = 256;
    INT32 pixel_format = 22;
    INT32 type = 0;
    FLOAT32 start_offset = 0, stop_offset = 0;
    bool invert = false;
    FLOAT32 start_color_red = 0, start_color_green = 0, start_color_blue = 0, start_color_grey = 1,
            start_color_alpha = 1;
    FLOAT32 stop_color_red = 1, stop_color_green = 1, stop_color_blue = 1, stop_color_grey = 1, stop_color_alpha = 1;

    // --- values in use
    INT32 type_use = -42;
    FLOAT32 start_color_use[4] = {0, 0, 0, 0};
    FLOAT32 stop_color_use[4] = {0, 0, 0, 0};
    FLOAT32 start_offset_use = -888.0f, stop_offset_use = -888.0f;
    INT32 change_count = 0;  // images drawn (shown)

private:
    // The colour of a position 0 .. 1 along the gradient.
    const FLOAT32* colour_at(FLOAT32 position) const;
    bool cache_differs() const;
    struct cache_t {
        INT32 type = -42, size_x = 0, size_y = 0, pixel_format = -1, image_dst = -1;
        bool invert = false;
        FLOAT32 start[4] = {0, 0, 0, 0}, stop[4] = {0, 0, 0, 0};
        FLOAT32 start_offset = -888.0f, stop_offset = -888.0f;
        UINT32 image_id = 0;
    } cache;
};
