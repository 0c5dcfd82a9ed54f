#pragma once
// c_def_image ("def_image"): displaces points by what an image of the 2D
// bank holds under them. The image lies on the plane across axe_src, so a
// point has image coordinates (u, v), optionally turned about the image
// centre; the deformer adds the image value to axe_dst (a height field),
// pushes the point along and across the image gradient, or adds the sampled
// colour to x, y and z. Nearest or bilinear, clamped or wrapped, at one spot
// or averaged over an ellipse of points. update (view thread) fetches and
// checks the image; apply reads it on any thread over disjoint ranges.
#include "bdd/deformer/deformer.h"
#include "image/img_hold.h"

class c_img_2d;

class c_def_image : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 29;
    explicit c_def_image(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    INT32 Image_src = 0, axe_src = 0;
    bool scale_by_model = true;
    FLOAT32 scale_u = 1, scale_v = 1, scale_factor = 1;
    bool origin_at_image_center = true;
    FLOAT32 origin[3] = {0, 0, 0};
    FLOAT32 rotation = 0;
    bool clamped = false, linear = false, ellipse = false;
    FLOAT32 radius_u = 1, radius_v = 1, radius_factor = 1;
    INT32 ellipse_point_nb = 12, axe_dst = 1, Image_component = 0;
    bool Gradient = false;
    FLOAT32 Normal = 0;
    bool use_RGB = false;
    FLOAT32 strenght = 0, offset = 0;
    bool white_multiply = false;

    // update
    c_img_hold<c_img_2d> image;  // the bank's, held to the applies after the update
    INT32 axis_u = 0, axis_v = 1;
    FLOAT32 eff_scale_u = 1, eff_scale_v = 1, eff_radius_u = 1, eff_radius_v = 1;
};
