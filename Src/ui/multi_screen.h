#pragma once
// c_multi_screen: the view split into x_nb by y_nb tiles, drawn one after the
// other; for each tile the viewport is narrowed to it, the camera frustum to
// its part of the picture (with an overlap between neighbours), and the
// camera turned and scaled by per-tile steps. With one tile each way every
// operation leaves its inputs unchanged. View thread only.
#include "base/types.h"
#include "object/obj_ui.h"

class c_multi_screen : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 22;

    explicit c_multi_screen(c_factory_base* factory = get_factory());
    ~c_multi_screen() override;
    // Registry name "multi_screen", label "Multiple Screen", extension
    // "multi_screen".
    static c_factory_base* get_factory();

    void param_bind() override;
    // Resets the counters and makes this the current instance.
    void update() override;
    // The same, giving the tile count.
    INT32 tiles_reset();
    // Steps to the next tile, columns first; false when all are done (the
    // counters keep their last values).
    bool next_screen();
    // The window rectangle narrowed to the current tile, applied as the main
    // view's viewport (reads cur).
    static void apply_viewport(INT32 x, INT32 y, INT32 w, INT32 h);
    // The rectangle of the current tile, without applying it.
    void tile_rect(INT32& x, INT32& y, INT32& w, INT32& h) const;
    // Near-plane frustum bounds narrowed to the current tile.
    void compute_frustum(FLOAT32& left, FLOAT32& right, FLOAT32& top, FLOAT32& bottom) const;
    // The columns and rows the tiling walks: x_nb and y_nb, at least 1 and
    // at most TILES_MAX each way (one line names a count past it), so that
    // a frame draws a bounded number of tiles whatever the rows hold.
    static constexpr INT32 TILES_MAX = 64;
    INT32 columns() const;
    INT32 rows() const;
    // Per-tile steps added to a three-float vector.
    void add_rotation_steps(FLOAT32* v) const;
    void add_scale_steps(FLOAT32* v) const;

    INT32 x_nb = 1;
    bool x_right_to_left = false;
    INT32 x_index = 0;
    FLOAT32 x_overlap = 1;
    bool x_compensate_frustum = true;
    FLOAT32 x_rot_step[3] = {0, 0, 0};
    FLOAT32 x_sca_step[3] = {0, 0, 0};
    INT32 y_nb = 1;
    bool y_top_to_bottom = false;
    INT32 y_index = 0;
    FLOAT32 y_overlap = 1;
    bool y_compensate_frustum = true;
    FLOAT32 y_rot_step[3] = {0, 0, 0};
    FLOAT32 y_sca_step[3] = {0, 0, 0};

    INT32 tile_count = 1;
    INT32 tile_counter = -1;

    // The instance the tiling reads (null when none).
    static c_multi_screen* cur;
};

// Plugs the class into the render pass and the module tree.
void multi_screen_plug();
