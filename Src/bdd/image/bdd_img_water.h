#pragma once
// c_bdd_img_water: the water module. A discrete wave equation over three
// generations of a float grid (new, previous, previous-previous, rotated by
// pointer each update), fed by an image of the 2D bank and by random drops,
// written each update into the current layer's bank slot (8-bit or float,
// with or without alpha, the slopes in red and green on request) and
// uploaded. View thread only (water_rand is shared by every water module).
#include <cfloat>

#include "bdd/bdd.h"
#include "math/rand.h"

class c_img_2d;

class c_bdd_img_water : public c_bdd {
public:
    explicit c_bdd_img_water(c_factory_base* factory = get_factory());
    ~c_bdd_img_water() override;
    // Registry name "bdd_img_water", label "Image Water", sub menu "Image",
    // under "bdd".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 40;
    // Most cells of the grids: the three grids of a larger one pass 200 MB,
    // and one update of it takes seconds.
    static constexpr INT64 CELL_NB_MAX = 1 << 24;
    void param_attach() override;
    // One frame: time step, grids (re)made at the wanted size, rotation,
    // restart, image feed and drops, the wave step, the output image.
    void update() override;

    // The time step of an update at `now`: now minus the last update; when
    // that is negative (as before the first update, whose last time is the
    // largest float), now minus the previous frame's time, or 0 when that
    // too is negative.
    static FLOAT64 time_step(FLOAT64 now, FLOAT64 last_update, FLOAT64 previous_frame);

    // Makes the three grids of w x h, zeroed (the old ones freed), sets the
    // size and raises restart_trig; false when the size is not positive or
    // memory runs out (then there is no grid and the size is 0).
    bool alloc_fields(INT32 w, INT32 h);
    // Zeroes the three grids and the drop accumulator.
    void clear_fields();
    // Frees the grids when any exists; the size becomes 0.
    void free_fields();
    // Raises the cells of a grid where the image's component exceeds the
    // threshold (nothing for a null, invalid or empty image, or with
    // image_update off).
    void add_image(c_img_2d* image, FLOAT32* field);
    // The drops due since the last update (drop_by_sec x time_delta,
    // fractions carried) into a grid.
    void add_drops(FLOAT32* field);
    // field_new from field_previous and field_previous_previous (3 x 3 or
    // 5 x 5); out_field_min / out_field_max are those of this step.
    void step();
    // Writes a grid's interior into the image (its channel type must be the
    // output's: else the error line and nothing), then marks the current
    // slot's image changed and uploads it.
    void move_to_tex(c_img_2d* image, const FLOAT32* field);

    // The output pixel format of img_out_float and img_out_with_alpha.
    INT32 out_format() const;

    // --- parameters
    INT32 size_x = 128, size_y = 128;
    bool restart_trig = false;
    bool compute = true;
    bool image_update = true;
    INT32 image_src = 0;
    INT32 image_component = 4;
    bool image_clamped = false;
    FLOAT32 image_threshold = 0, image_influence = 1;
    bool drop_active = false;
    FLOAT32 drop_by_sec = 1, drop_strenght = 1;
    bool method_5x5 = false;
    FLOAT32 convolution_cross = 1, convolution_diag = 0.5f, convolution_cross_bis = 0.25f,
            convolution_diag2 = 0.1f;
    FLOAT32 wux_factor = 0;
    FLOAT32 weight_previous = 0, weight_previous_previous = 1;
    FLOAT32 damping = 0, inter = 0;
    FLOAT32 out_field_min = 0, out_field_max = 0;
    FLOAT32 clamp_min = -10, clamp_max = 10;
    bool img_out_float = false, img_out_with_alpha = false;
    FLOAT32 value_factor = 1;
    bool gradient = true;
    FLOAT32 gradient_factor = 1;

    // --- state
    FLOAT32* field_new = nullptr;
    FLOAT32* field_previous = nullptr;
    FLOAT32* field_previous_previous = nullptr;
    INT32 width = 0, height = 0;       // size of the grids; 0 while none
    FLOAT64 time_last = FLT_MAX;       // frame time seen at the last update
    FLOAT64 time_delta = 0;            // the step the drops use
    FLOAT32 drop_accumulator = 0;      // drops not fallen yet
    INT32 failed_x = 0, failed_y = 0;  // a size the grids could not be made at (reported once)

    // The drop generator of every water module (state 8 at start).
    static c_rand_lin water_rand;
};
