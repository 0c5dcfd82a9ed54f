#pragma once
// c_def_water ("def_water"): a small 2D wave simulation on a grid of
// heights that pushes points along one axis. An image of the 2D bank feeds
// the grid (cells whose component passes a threshold are raised), random
// drops add half-sine pulses, and each step of the wave equation spreads and
// damps the heights; each step is also drawn into another bank image as an
// "RGB Int8" picture (gradients in red and green, height in blue). A point
// is moved by the height of the cell under it, the grid lying across axe_src
// around the origin. The grid steps once per new clock time (the stamp
// update keeps), so a node applied twice a frame moves both arrays by the
// same grid; apply changes the grid and the shared drop, so a node never
// splits it over workers. View thread.
#include <memory>

#include "base/clock.h"
#include "bdd/deformer/deformer.h"
#include "image/img_hold.h"
#include "math/rand.h"

class c_img_2d;

class c_def_water : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 43;
    // The most cells a grid holds (each of the three grids a float a cell,
    // stepped on the processor every frame), as the water module's.
    static constexpr INT64 CELL_NB_MAX = 1 << 24;
    explicit c_def_water(c_factory_base* factory = get_factory());
    ~c_def_water() override;
    static c_factory_base* get_factory();
    // The source image, the plane axes, the time step; ready when there is
    // a source image and the grid holds at most CELL_NB_MAX cells.
    void update() override;
    void param_attach() override;
    // One simulation step (once per clock time), then count points moved.
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;
    bool splittable() const override { return false; }

    // The grids: false (no grid, a line) when they cannot be had.
    bool alloc_grids(INT32 width, INT32 height);
    void clear_grids();
    void free_grids();
    // Propagation into current from previous and before-previous.
    void step();
    // The image and the drop into current.
    void add_input();
    // The current grid into the image of slot image_dst.
    void move_to_tex();
    // The height of cell (x, y) of the current grid (0 without a grid).
    FLOAT32 height_at(INT32 x, INT32 y) const;

    INT32 Image_src = 0, image_component = 0, size_x = 128, size_y = 128, image_dst = 0;
    FLOAT32 wux_factor = 0, gradient_factor = 1, value_factor = 1;
    bool five = false;
    FLOAT32 seuil = 0, water_strenght = 1, dampening = 1, convolution_adjustement = 0.5f;
    FLOAT32 wave_speed = 10, weighting_x = 0.99f, weighting_y = 0;
    bool Gradient = false;
    INT32 axe_src = 0, axe_dst = 1;
    FLOAT32 scale = 1, strenght = 0, offset = 0;
    bool clamped = false, update_img = true, restart_trig = false;
    FLOAT32 origin[3] = {0, 0, 0};
    bool swap = false;
    FLOAT32 clamp_min = -10, clamp_max = 10;
    bool drop = false;
    FLOAT32 drop_by_sec = 1, drop_strenght = 1;
    FLOAT32 out_field_min = 0, out_field_max = 0;

    // Grids A, B, C and their roles; the allocated size.
    std::unique_ptr<FLOAT32[]> grid[3];
    FLOAT32* cur = nullptr;
    FLOAT32* prev = nullptr;
    FLOAT32* prev2 = nullptr;
    INT32 width = 0, height = 0;

    c_img_hold<c_img_2d> source;  // the bank's, held from the update
    INT32 axis_u = 0, axis_v = 1;
    timer_stamp clock_stamp{3.4028234663852886e38, 0};
    FLOAT64 stepped_at = -1.0;  // the stamp of the last step; none yet
    bool stepped = false;

    // The drop shared by every water deformer of the process.
    static FLOAT32 drop_phase;
    static INT32 drop_cell;
    static c_rand_lin drop_rand;
    // Back to the program's start (tests).
    static void drop_reset();
};
