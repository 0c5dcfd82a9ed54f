#pragma once
// c_bdd_img_gene ("Image generator blank"): fills the current layer's bank
// slot once each time the asked size or the slot changes: in 2D one plain
// colour (0, 255, 255, 255) over an "RGBA Int8" image, in 3D a "Red Int8"
// volume holding a sphere- or cube-shaped shell; draws a solid box of the
// model's extents. View thread only.
#include "bdd/bdd.h"

class c_img_2d;
class c_img_3d;

class c_bdd_img_gene : public c_bdd {
public:
    explicit c_bdd_img_gene(c_factory_base* factory = get_factory());
    ~c_bdd_img_gene() override;
    // "bdd_img_gene", extension "image_generator", sub menu "Image".
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 9;

    void update() override;
    void draw() override;
    void param_attach() override;
    bool get_class_flag() override { return true; }

    // The fills, on an image already checked (each false with its line
    // when the image can't be written).
    bool compute_2d(c_img_2d* image);
    bool compute_3d(c_img_3d* image);

    bool tex_3d = true, sphere = true;
    INT32 size_asked_x = 32, size_asked_y = 32, size_asked_z = 32;
    FLOAT32 min = 0, max = 1;
    bool texture_size_min = true;

    // The size and the slots filled last; the slots start at -42, a slot no
    // layer uses, so the first update always fills.
    INT32 last_size[3] = {0, 0, 0};
    INT32 last_bind_2d = -42;
    INT32 last_bind_3d = -42;

private:
    void update_2d();
    void update_3d();
};
