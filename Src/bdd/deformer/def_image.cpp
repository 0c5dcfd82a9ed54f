// The image deformer (def_image.h): factory, parameter table, update and
// apply.
#include "bdd/deformer/def_image.h"

#include <cmath>
#include <iterator>

#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/bdd.h"
#include "bdd/img_bank.h"
#include "draw/sin_table.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// Moves points by sampling an image under them in one of three ways: along its gradient, by its
// colour on all three axes, or by one component on a single axis. update resolves the bank index
// to an image, combines the scales and converts the ellipse radii to image units, clearing ready
// when there is nothing usable to sample. apply works only from those stored results and the
// parameters, so a changed scale, radius or image index has no effect until the next update.
const char* const image_component_labels[] = {
    "RED", "GREEN", "BLUE", "ALPHA", "GREY", "MAX", "MIN", "RED_MINUS_GREEN", "RED_MINUS_BLUE", "GREEN_MINUS_RED",
    "GREEN_MINUS_BLUE", "BLUE_MINUS_RED", "BLUE_MINUS_GREEN", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define IMAGE_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&Image_src, Int32, "Image_src", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Position...", 18, 0, 0, 0, nullptr, KEPT) \
    ROW(&axe_src, Symbolic, "axe_src", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&scale_by_model, Bool, "scale_by_model", 0, 1, 0, 1, nullptr, 0) \
    ROW(&scale_u, Fp32, "scale_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_v, Fp32, "scale_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_factor, Fp32, "scale_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_at_image_center, Bool, "origin_at_image_center", 0, 1, 0, 1, nullptr, 0) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation, Fp32, "rotation", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&clamped, Bool, "clamped", 1, 0, 0, 1, nullptr, 0) \
    ROW(&linear, Bool, "linear", 1, 0, 0, 1, nullptr, 0) \
    ROW(&ellipse, Bool, "ellipse", 1, 0, 0, 1, nullptr, 0) \
    ROW(&radius_u, Fp32, "radius_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&radius_v, Fp32, "radius_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&radius_factor, Fp32, "radius_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&ellipse_point_nb, Int32, "ellipse_point_nb", 3, 12, 3, 128, nullptr, 0) \
    ROW(&axe_dst, Symbolic, "axe_dst", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(&Image_component, Symbolic, "Image_component", 1, 0, 0, 12, image_component_labels, 0) \
    ROW(&Gradient, Bool, "Gradient", 1, 0, 0, 1, nullptr, 0) \
    ROW(&Normal, Fp32, "Normal", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&use_RGB, Bool, "use_RGB", 1, 0, 0, 1, nullptr, 0) \
    ROW(&strenght, Fp32, "strenght", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset, Fp32, "offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&white_multiply, Bool, "white_multiply", 1, 0, 0, 1, nullptr, 0)

const c_param_def image_params[] = {IMAGE_ROWS(BDD_ROW_DEF)};
// param_init_with and bind are both told PARAM_NB, so a row added without raising it has to stop
// the build.
static_assert(std::size(image_params) == c_def_image::PARAM_NB, "one row per parameter");

constexpr FLOAT32 FLOAT_BIG = 3.4028234663852886e+38f;

// One rule shared by all image deformers, built on first use; the site strings passed to admit
// keep the different messages apart.
c_print_repeat& image_repeat()
{
    static c_print_repeat rule;
    return rule;
}

void tell_image_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

c_factory_base* c_def_image::get_factory()
{
    static c_factory<c_def_image> factory("def_image", c_deformer::get_factory(), "Deformer Image", "def", nullptr);
    return &factory;
}

c_def_image::c_def_image(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Def Image");
    param_init_with(image_params, PARAM_NB);
    image = nullptr;
}

void c_def_image::param_attach()
{
    void* const values[] = {IMAGE_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_image::update()
{
    // An empty or absent bank gives a null image, which the next test turns into not ready.
    if (bdd_img_bank != nullptr && bdd_img_bank->size > 0)
        image = bdd_img_bank->img_at_loaded(bdd_img_bank->get_index_valid(Image_src));
    else
        image = nullptr;
    if (image == nullptr || !image->is_valid("c_img_base::is_valid") || image->data == nullptr) {
        ready = false;
        return;
    }
    eff_scale_u = scale_factor * scale_u;
    eff_scale_v = scale_factor * scale_v;
    // Both scales are divisors, here for the radii and in apply for the coordinates, so a zero
    // product ends the update before any division.
    if (eff_scale_u == 0 || eff_scale_v == 0) {
        ready = false;
        return;
    }
    def_cyclic_pair(axe_src, axis_u, axis_v);
    INT32 model_axis = 0;
    FLOAT32 model_size[3] = {1, 1, 1};
    // The model service is optional. When it is absent or returns false the scales stay as they
    // are; otherwise the first two sizes stretch the image with the model.
    if (scale_by_model && bdd_layer_service.model != nullptr && bdd_layer_service.model(&model_axis, model_size)) {
        eff_scale_u *= model_size[0];
        eff_scale_v *= model_size[1];
    }
    if (ellipse) {
        // Radii become fractions of the image, the unit of u and v. A radius of 1 with factor 0.5
        // and an effective scale of 4 gives 0.125.
        eff_radius_u = radius_factor * radius_u / eff_scale_u;
        eff_radius_v = radius_factor * radius_v / eff_scale_v;
    }
    image->cpu_keep = 1;
    ready = true;
}

void c_def_image::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    if (image == nullptr) {
        if (image_repeat().admit("c_def_image::apply|none", tell_image_repeats))
            print_error("%s() : no image source", "c_def_image::apply");
        return;
    }
    // Validity is tested again because the image may have changed since update. On this path and
    // the one above dst is left unwritten.
    if (!image->is_valid("c_img_base::is_valid") || image->data == nullptr) {
        if (image_repeat().admit("c_def_image::apply|invalid", tell_image_repeats))
            print_error("%s() : image source not valid", "c_def_image::apply");
        return;
    }
    const INT32 a = axis_u, b = axis_v, d = axe_dst;
    if (d < 0 || d > 2) {
        def_copy_points(src, dst, count);
        return;
    }
    // The two axes after axe_dst in cyclic order take the gradient push: for axe_dst 1 they are 2
    // and 0. They depend on axe_dst, not on axe_src.
    const INT32 e1 = (d + 1) % 3, e2 = (d + 2) % 3;
    const FLOAT32 S = strenght;
    // The model size is multiplied in after the zero test of update, so a scale can still be zero
    // here; the largest finite float then stands for the reciprocal instead of infinity.
    const FLOAT32 ku = eff_scale_u != 0 ? 1.0f / eff_scale_u : FLOAT_BIG;
    const FLOAT32 kv = eff_scale_v != 0 ? 1.0f / eff_scale_v : FLOAT_BIG;
    FLOAT32 cu = origin[a], cv = origin[b];
    // The origin is subtracted after scaling, so it counts in image widths, not scene units. With
    // scale 4, origin 0.25 and centring, a point at 1 gets 0.25 - 0.25 + 0.5 = 0.5, the image
    // centre.
    if (origin_at_image_center)
        cu -= 0.5f, cv -= 0.5f;
    const bool turned = rotation != 0;
    const FLOAT32 s = turned ? sin_turn(rotation) : 0.0f, c = turned ? cos_turn(rotation) : 1.0f;
    const img_component compo = static_cast<img_component>(Image_component);
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* q = dst + 3 * i;
        // The copy lets src and dst be the same buffer, since q is written before the last use of
        // the input.
        const FLOAT32 pin[3] = {p[0], p[1], p[2]};
        FLOAT32 u = std::fma(pin[a], ku, -cu), v = std::fma(pin[b], kv, -cv);
        if (turned) {
            // The turn is about (0.5, 0.5). With s = 1 and c = 0, the spot (0.75, 0.5) is read at
            // (0.5, 0.25).
            const FLOAT32 du = u - 0.5f, dv = v - 0.5f;
            u = c * du + s * dv + 0.5f;
            v = c * dv - s * du + 0.5f;
        }
        q[0] = pin[0], q[1] = pin[1], q[2] = pin[2];
        // Gradient wins over use_RGB when both are set.
        if (Gradient) {
            FLOAT32 g[2] = {0, 0};
            if (ellipse)
                image->get_mean_gradient_on_ellipse(g, u, v, eff_radius_u, eff_radius_v, ellipse_point_nb, clamped,
                                                    compo, linear);
            else if (linear)
                image->get_gradient_from_uv_linear(g, u, v, clamped, compo);
            else
                image->get_gradient_from_uv_nearest(g, u, v, clamped, compo);
            FLOAT32 gu = g[0], gv = g[1];
            if (turned) {
                // The gradient was measured in the turned image, so it gets the inverse turn to
                // point the right way for the unturned point. With s = 1 and c = 0, (0, -1)
                // becomes (1, 0).
                const FLOAT32 tu = c * gu - s * gv, tv = c * gv + s * gu;
                gu = tu, gv = tv;
            }
            if (white_multiply) {
                // The weight is the value at the spot itself, even when the gradient was averaged
                // over an ellipse.
                const FLOAT32 w = image->get_valid_value_from_uv(u, v, clamped, compo, linear);
                gu *= w, gv *= w;
            }
            if (Normal != 0) {
                // Normal adds the gradient turned a quarter, which pushes along the contours, and
                // strenght does not scale it. With gu 0.2, gv 0, S 1 and Normal 0.5, the first
                // axis moves by 0.2 and the second by -0.1.
                q[e1] = pin[e1] + gu * S + Normal * gv;
                q[e2] = pin[e2] + gv * S - Normal * gu;
            } else {
                q[e1] = pin[e1] + gu * S;
                q[e2] = pin[e2] + gv * S;
            }
        } else if (use_RGB) {
            FLOAT32 rgb[3] = {0, 0, 0};
            if (ellipse)
                image->get_mean_color3r_on_ellipse(rgb, u, v, eff_radius_u, eff_radius_v, ellipse_point_nb, clamped,
                                                   linear);
            else if (linear)
                image->get_color3r_from_uv_linear(rgb, u, v, clamped);
            else
                image->get_valid_color3r_from_uv_nearest(rgb, u, v, clamped);
            // offset, white_multiply and the chosen component play no part in this mode.
            for (INT32 k = 0; k < 3; k++)
                q[k] = std::fma(S, rgb[k], pin[k]);
        } else {
            FLOAT32 w = ellipse ? image->get_mean_value_on_ellipse(u, v, eff_radius_u, eff_radius_v, ellipse_point_nb,
                                                                   clamped, compo, linear)
                                : image->get_valid_value_from_uv(u, v, clamped, compo, linear);
            // Squaring keeps 1, lowers 0.5 to 0.25 and makes a negative component difference
            // positive.
            if (white_multiply)
                w = w * w;
            // offset is added after strenght, so a black pixel still moves the point by offset.
            q[d] = pin[d] + (w * S + offset);
        }
    }
}
