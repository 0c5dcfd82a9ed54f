#pragma once
// c_bdd_img_substrate ("Image Substrate"): sixteen straight cracks grow a
// little every frame in the current layer's 2D bank slot, leaving a
// one-pixel trail; a crack that meets another or leaves the picture starts
// again from a cell of an existing crack at a right angle. A grid of angles,
// one cell per pixel, decides meetings and starts. Draws the model's box.
// View thread only.
#include <vector>

#include "bdd/bdd.h"
#include "image/img_hold.h"

class c_crack;
class c_img_2d;
class c_rand_lin;

class c_bdd_img_substrate : public c_bdd {
public:
    explicit c_bdd_img_substrate(c_factory_base* factory = get_factory());
    ~c_bdd_img_substrate() override;
    // "bdd_img_substrate", extension "image_substrate", sub menu "Image".
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 20;
    static constexpr INT32 CRACK_NB = 16;

    void update() override;
    void draw() override;
    void param_attach() override;
    bool get_class_flag() override { return true; }

    // The grid emptied, the first cells planted, every crack started.
    void reset();
    // The image in the background colour.
    void erase();
    // move_nb steps of every crack.
    void step();

    // The generator of the module and its cracks, from 8 at start.
    static c_rand_lin& random();

    // --- rows
    INT32 size_pixel_x = 1024, size_pixel_y = 1024;
    bool texture_size_min = true;
    INT32 crack_seed_nb = 2;
    bool restart_trig = false, image_erase_trig = false, move = true;
    INT32 move_nb = 8;
    FLOAT32 back[5] = {1, 1, 1, 1, 1};  // red, green, blue, grey, alpha
    FLOAT32 ink[5] = {0, 0, 0, 0, 1};

    // --- state
    INT32 size_filled[2] = {0, 0};
    INT32 last_slot = -42;
    INT32 size_refused[2] = {0, 0};  // the size the bank refused last, in slot_refused
    INT32 slot_refused = -42;        // -42: none refused
    INT32 grid_size[2] = {0, 0};
    UINT64 grid_cells = 0;     // cells allocated
    bool grid_failed = false;  // the grid could not grow: the module idles
    c_img_hold<c_img_2d> image;  // the bank's, held while its slot keeps it
    INT32* crack_grid = nullptr;
    std::vector<c_crack*> cracks;

private:
    void colour(const FLOAT32* c, FLOAT32 out[4]) const;
};
