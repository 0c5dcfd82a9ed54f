#pragma once
// c_bdd_img_gradient: the image gradient module. Each update it fills the
// 2D bank slot of the current layer with one of ten gradient shapes (start
// colour, up to three intermediate colours, stop colour) or one of ten test
// patterns, when something it draws with changed, and uploads the slot.
// The settings it drew with last are kept apart (the applied settings,
// members ending in _use); the kernels read only those. One kernel template
// serves the sixteen pixel formats (1-4 channels of 8-bit, 16-bit, half or
// float). View thread only.
#include "base/types.h"
#include "bdd/bdd.h"

class c_img_2d;

class c_bdd_img_gradient : public c_bdd {
public:
    explicit c_bdd_img_gradient(c_factory_base* factory = get_factory());
    ~c_bdd_img_gradient() override;
    // "bdd_img_gradient" ("Image Gradient", extension "image_gradient",
    // module menu "Image").
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 67;
    static constexpr INT32 MODE_NB = 20;
    static const char* const mode_names[MODE_NB + 1];

    // Channel kinds of channel_type (the columns of the format table).
    enum channel_kind : INT32 { INT8 = 0, INT16 = 1, FP16 = 2, FP32 = 3 };
    // The pixel format of channel_nb channels (1-4) of a channel kind; 50
    // ("Unknown") with the channel-count line outside 1-4.
    static INT32 pixel_format_of(INT32 channel_nb, INT32 channel_type);

    void param_attach() override;
    // Composes the colours, decides whether anything changed, gets the
    // slot's image, applies the settings, computes and uploads; or only
    // uploads (force_nearest changed, or a needed image could not be had
    // while the slot or force_nearest changed).
    void update() override;
    void draw() override {}
    // Copies the parameters into the applied settings (composed colours,
    // exponents, mid point reciprocals, curve coefficients, sorted stop
    // list), as update does before it computes.
    void apply_settings();
    // Draws the applied mode into the image: the test patterns by the
    // image's fills, the gradient shapes by the kernel of the image's pixel
    // format (formats without one are left as they are).
    void compute(c_img_2d* image);
    // The kernel of CHANNELS channels of one channel kind. Nothing is
    // written for a missing or invalid image (its line), nor for a mode
    // outside 0-9; otherwise every pixel of every row, padding left alone.
    template <INT32 CHANNELS, INT32 KIND>
    void compute_low(c_img_2d* image);

    // One colour of the parameters (grey scales red, green and blue).
    struct colour {
        FLOAT32 red = 1, green = 1, blue = 1, alpha = 1, grey = 1;
        // (red x grey, green x grey, blue x grey, alpha).
        void compose(FLOAT32 out[4]) const;
    };

    // --- parameters
    INT32 size_asked_x = 256, size_asked_y = 256;
    INT32 channel_nb = 3;
    INT32 channel_type = 0;
    bool texture_size_min = true;
    FLOAT32 offset_u = 0.5f, offset_v = 0.5f;
    INT32 type = 0;
    FLOAT32 mid_point = 0.5f;
    FLOAT32 rounded_u = 0.5f, rounded_v = 0.5f;
    bool curve_circle = false;
    bool invert = false;
    FLOAT32 offset_phase = 0, factor = 1, factor_v = 1, clamp = 0;
    FLOAT32 bias = 0.5f, gain = 0.5f;
    FLOAT32 gamma_red = 1, gamma_green = 1, gamma_blue = 1, gamma_alpha = 1, gamma = 1;
    bool interpolate_hsv = false;
    bool force_nearest = false;
    FLOAT32 start_offset = 0;
    colour start_color;
    bool color_active[3] = {false, false, false};
    FLOAT32 color_u[3] = {0.25f, 0.5f, 0.75f};
    colour color[3];
    FLOAT32 stop_offset = 0;
    colour stop_color;
    bool verbose = false;

    // --- applied settings (written by update only)
    FLOAT32 start_offset_use = -888.0f, stop_offset_use = -888.0f;
    FLOAT32 gamma_use[4] = {1, 1, 1, 1};
    FLOAT32 offset_u_use = 0, offset_v_use = 0, phase_use = 0, factor_use = 1, factor_v_use = 1;
    FLOAT32 rounded_u_use = 0, rounded_v_use = 0;
    FLOAT32 gain_use = 0.5f, bias_use = 0.5f;
    FLOAT64 gain_k = 0, bias_k = 0;  // 1/(1 - gain) - 2 and 1/bias - 2 (single precision)
    FLOAT32 clamp_use = 0;
    bool invert_use = false, curve_circle_use = false, interpolate_hsv_use = false;
    FLOAT32 start_color_use[4] = {0, 0, 0, 0};
    FLOAT32 stop_color_use[4] = {0, 0, 0, 0};
    INT32 stop_nb = 0;                 // active intermediate colours, 0-3
    FLOAT32 stop_u[3] = {0, 0, 0};     // their positions, ascending (ties keep 1, 2, 3)
    FLOAT32 stop_rgba[3][4] = {};      // their composed colours, in that order
    INT32 type_use = -42;              // the mode
    bool force_nearest_use = false;
    FLOAT32 mid_apex = 1;              // 2 x mid_point
    FLOAT32 mid_slope_up = 1;          // 1 / mid_apex (largest float for 0)
    FLOAT32 mid_slope_down = -1;       // 1 / (mid_apex - 2) (largest float for 0)
    bool color_active_use[3] = {false, false, false};
    FLOAT32 color_u_use[3] = {0, 0, 0};
    FLOAT32 color_rgba_use[3][4] = {};
    INT32 slot_use = -42;              // bank slot of the last computation or upload
    // The slot, size and format an image could not be had at (said once):
    // idle until one of them changes.
    INT32 failed_slot = -42, failed_x = 0, failed_y = 0, failed_format = -1;

    // The colour of ramp value t through thresholds, curves, exponents,
    // stop lookup and blend (what every kernel stores).
    void colour_of(FLOAT64 t, FLOAT32 out[4]) const;
    // The clamp and fold of a position into the ramp value.
    FLOAT64 fold(FLOAT64 p) const;

private:
    // True when a setting the image depends on differs from the applied one.
    bool differs(const c_img_2d* image, INT32 format, INT32 slot, const FLOAT32 start[4], const FLOAT32 stop[4],
                 const FLOAT32 mids[3][4], const FLOAT32 exponents[4]) const;
    void apply(const FLOAT32 start[4], const FLOAT32 stop[4], const FLOAT32 mids[3][4], const FLOAT32 exponents[4]);
    // The before / after colour of the thresholds.
    const FLOAT32* region(bool after) const;
};
