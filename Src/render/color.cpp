// The colour node and the colour modifier (color.h): their parameter rows,
// the colour computation and the GL colour sending. View thread only.
#include "render/color.h"

#include <immintrin.h>

#include <cmath>
#include <new>

#include "render/render_state_helpers.h"
#include "base/print.h"
#include "base/vec.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "render/node_rows.h"

// Computes a node's colour from RGB with grey or from HSV, passes it through one shared modifier
// and sends it to GL. c_color::update fills out_color and draw only sends it, so update must come
// first. The modifier also works in two stages: its update turns the named parameters into bias
// and scale per channel, and apply uses those results on a colour. c_color_mod::instance links the
// two classes; while it is null, colours pass unchanged.
c_color* c_color::def = nullptr;
c_color_mod* c_color_mod::instance = nullptr;

namespace {

const char* const empty_texts[] = {"", ""};
constexpr FLOAT32 F = NODE_F_MAX;

const node_row<c_color> color_rows[] = {
    {param_type::Reference, "name_symbo", 0, 0, 0, 0, empty_texts, NODE_AT(_name_symbo)},
    {param_type::Fp32, "global_red", 1, 0, -F, F, nullptr, NODE_AT(red)},
    {param_type::Fp32, "global_green", 1, 0, -F, F, nullptr, NODE_AT(green)},
    {param_type::Fp32, "global_blue", 1, 0, -F, F, nullptr, NODE_AT(blue)},
    {param_type::Fp32, "global_grey", 1, 0, -F, F, nullptr, NODE_AT(grey)},
    {param_type::Fp32, "global_alpha", 1, 0, -F, F, nullptr, NODE_AT(alpha)},
    {param_type::Bool, "use_hsv", 0, 1, 0, 1, nullptr, NODE_AT(use_hsv)},
    {param_type::Bool, "convert", 0, 1, 0, 1, nullptr, NODE_AT(convert)},
    {param_type::Fp32, "hue", 1, 0, -F, F, nullptr, NODE_AT(hue)},
    {param_type::Fp32, "saturation", 0, 1, -F, F, nullptr, NODE_AT(saturation)},
    {param_type::Fp32, "value", 1, 0, -F, F, nullptr, NODE_AT(value)},
};
static_assert(std::size(color_rows) == 11);

// Alpha has no parameter members of its own: its rows point straight at bias[3] and scale[3],
// which update also writes.
const node_row<c_color_mod> color_mod_rows[] = {
    {param_type::Fp32, "grey_bias", 0, 1, -F, F, nullptr, NODE_AT(grey_bias)},
    {param_type::Fp32, "grey_scale", 1, 0, -F, F, nullptr, NODE_AT(grey_scale)},
    {param_type::Fp32, "red_bias", 0, 1, -F, F, nullptr, NODE_AT(red_bias)},
    {param_type::Fp32, "red_scale", 1, 0, -F, F, nullptr, NODE_AT(red_scale)},
    {param_type::Fp32, "green_bias", 0, 1, -F, F, nullptr, NODE_AT(green_bias)},
    {param_type::Fp32, "green_scale", 1, 0, -F, F, nullptr, NODE_AT(green_scale)},
    {param_type::Fp32, "blue_bias", 0, 1, -F, F, nullptr, NODE_AT(blue_bias)},
    {param_type::Fp32, "blue_scale", 1, 0, -F, F, nullptr, NODE_AT(blue_scale)},
    {param_type::Fp32, "alpha_bias", 0, 1, -F, F, nullptr, NODE_AT(bias[3])},
    {param_type::Fp32, "alpha_scale", 1, 0, -F, F, nullptr, NODE_AT(scale[3])},
};
static_assert(std::size(color_mod_rows) == 10);

void modify(FLOAT32* rgba)
{
    if (c_color_mod::instance)
        c_color_mod::instance->apply(rgba);
}

}  // namespace

// ---------------------------------------------------------------- c_color

c_factory_base* c_color::get_factory()
{
    static c_factory<c_color> factory("color", c_obj_ui::get_factory(), "Color", "colt", nullptr);
    return &factory;
}

c_color::c_color(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(color_rows), static_cast<INT32>(std::size(color_rows)));
}

c_color::~c_color()
{
    // def is a static apart from the shared node records, so it is cleared here or it would
    // dangle.
    if (def == this)
        def = nullptr;
    render_node_release(render_node_kind::color, this, _factory);
}

c_color* c_color::cur()
{
    return static_cast<c_color*>(render_node_ptrs(render_node_kind::color).current);
}

void c_color::set_cur(c_color* node)
{
    render_node_ptrs(render_node_kind::color).current = node;
}

c_color* c_color::ui()
{
    return static_cast<c_color*>(render_node_ptrs(render_node_kind::color).focused);
}

void c_color::set_ui(c_color* node)
{
    render_node_ptrs(render_node_kind::color).focused = node;
}

void c_color::param_attach()
{
    node_bind(*this, color_rows);
}

void c_color::hsv_to_rgb(FLOAT32 h, FLOAT32 s, FLOAT32 v, FLOAT32* rgb)
{
    if (s == 0) {
        rgb[0] = rgb[1] = rgb[2] = v;
        return;
    }
    // Keeps the fractional turn: 2.25 becomes 0.25, and -0.25 becomes 0.75 after the added 1.
    if (h < 0 || h >= 1) {
        h -= std::trunc(h);
        if (h < 0)
            h += 1;
    }
    // i is the sixth of the colour wheel and f the position inside it. For h 0.25, s 1, v 1: 6h is
    // 1.5, so i is 1, f 0.5, p 0 and q 0.5, and row 1 gives (0.5, 1, 0).
    const INT32 i = static_cast<INT32>(std::trunc(6 * h));
    const FLOAT32 f = 6 * h - static_cast<FLOAT32>(i);
    const FLOAT32 p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const FLOAT32 table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const FLOAT32* c = table[(i >= 0 && i < 5) ? i : 5];
    rgb[0] = c[0];
    rgb[1] = c[1];
    rgb[2] = c[2];
}

void c_color::rgb_to_hsv(FLOAT32 r, FLOAT32 g, FLOAT32 b, FLOAT32* hsv)
{
    const FLOAT32 max = std::fmax(r, std::fmax(g, b));
    const FLOAT32 min = std::fmin(r, std::fmin(g, b));
    const FLOAT32 d = max - min;
    hsv[2] = max;
    if (d == 0 || max == 0) {
        // Grey, or a largest channel of 0 to divide by: no hue. Colours whose
        // channels are all negative keep the formula (it converts back).
        hsv[0] = 0;
        hsv[1] = 0;
        return;
    }
    hsv[1] = d / max;
    // d is a divisor, so this must follow the zero test. For (0.5, 1, 0), d is 1 and k 1/6, and
    // the green branch gives -0.5/6 + 1/3 = 0.25.
    const FLOAT32 k = 1 / (6 * d);
    if (r == max) {
        hsv[0] = (g - b) * k;
        // Only the red branch can go negative, when blue exceeds green: (1, 0, 0.5) gives -1/12,
        // wrapped to 11/12.
        if (hsv[0] < 0)
            hsv[0] += 1;
    } else if (g == max) {
        hsv[0] = (b - r) * k + 1.f / 3;
    } else {
        hsv[0] = (r - g) * k + 2.f / 3;
    }
}

void c_color::update()
{
    set_cur(this);
    FLOAT32 c[4];
    if (use_hsv) {
        hsv_to_rgb(hue, saturation, value, c);
        c[3] = alpha;
        modify(c);
        for (INT32 i = 0; i < 4; ++i)
            out_color[i] = c[i];
        if (convert) {
            // Converts at value 1 and keeps the brightness in grey, so the RGB path multiplies
            // back to the same colour. Hue 0.25, saturation 1, value 0.5 gives red 0.5, green 1,
            // blue 0, grey 0.5, hence (0.25, 0.5, 0) before the modifier.
            FLOAT32 rgb[3];
            hsv_to_rgb(hue, saturation, 1, rgb);
            red = rgb[0];
            green = rgb[1];
            blue = rgb[2];
            grey = value;
        }
        return;
    }
    if (grey == 1) {
        c[0] = red;
        c[1] = green;
        c[2] = blue;
    } else {
        c[0] = grey * red;
        c[1] = grey * green;
        c[2] = grey * blue;
    }
    c[3] = alpha;
    modify(c);
    for (INT32 i = 0; i < 4; ++i)
        out_color[i] = c[i];
    if (convert) {
        FLOAT32 hsv[3];
        rgb_to_hsv(out_color[0], out_color[1], out_color[2], hsv);
        hue = hsv[0];
        saturation = hsv[1];
        value = hsv[2];
    }
}

void c_color::draw()
{
    GOL::set_color(out_color[0], out_color[1], out_color[2], out_color[3]);
}

// Paints a black and a white square side by side, then the node's colour over both, inset by 0.1,
// so with blending on a partly transparent colour shows against each. The update call also makes
// this node current.
void c_color::draw_preview()
{
    GOL::set_color(0, 0, 0, 1);
    render_quad_strip({0, 1, 0, 0, 1, 1, 1, 0});
    GOL::set_color(1, 1, 1, 1);
    render_quad_strip({1, 1, 1, 0, 2, 1, 2, 0});
    update();
    draw();
    render_quad_strip({0.1f, 0.9f, 0.1f, 0.1f, 1.9f, 0.9f, 1.9f, 0.1f});
}

// ---------------------------------------------------------------- c_color_mod

c_factory_base* c_color_mod::get_factory()
{
    static c_factory<c_color_mod> factory("color_modifier", c_obj_ui::get_factory(), "Color Modifier",
                                          "color_mod", nullptr);
    return &factory;
}

c_color_mod::c_color_mod(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(color_mod_rows), static_cast<INT32>(std::size(color_mod_rows)));
}

c_color_mod::~c_color_mod()
{
    // Other objects of this class can exist, so only the shared one clears the pointer.
    if (instance == this)
        instance = nullptr;
}

void c_color_mod::param_attach()
{
    node_bind(*this, color_mod_rows);
}

void c_color_mod::update()
{
    const color_mod_values v{grey_bias, grey_scale, red_bias,   red_scale, green_bias,
                             green_scale, blue_bias, blue_scale, bias[3],   scale[3]};
    color_mod_state s;
    color_mod_update(v, s);
    // v has already copied the alpha entries that this loop overwrites. Whatever s holds for alpha
    // becomes the input of the next update.
    for (INT32 i = 0; i < 4; ++i) {
        bias[i] = s.bias[i];
        scale[i] = s.scale[i];
    }
    active = s.active != 0;
}

namespace {

// The target attribute allows FMA instructions in this function alone, so it may be called only
// after the processor check in color_fma4. The unaligned loads and store put no alignment demand
// on the arrays.
__attribute__((target("fma"))) void fma4_wide(FLOAT32* rgba, const FLOAT32* scale, const FLOAT32* bias)
{
    _mm_storeu_ps(rgba, _mm_fmadd_ps(_mm_loadu_ps(rgba), _mm_loadu_ps(scale), _mm_loadu_ps(bias)));
}

void fma4_lanes(FLOAT32* rgba, const FLOAT32* scale, const FLOAT32* bias)
{
    // std::fma rounds once, like the wide instruction; a separate multiply and add could round
    // twice and differ in the last bit.
    for (INT32 i = 0; i < 4; ++i)
        rgba[i] = std::fma(rgba[i], scale[i], bias[i]);
}

}  // namespace

void color_fma4(FLOAT32* rgba, const FLOAT32* scale, const FLOAT32* bias)
{
    static const bool wide = __builtin_cpu_supports("fma");
    if (wide)
        fma4_wide(rgba, scale, bias);
    else
        fma4_lanes(rgba, scale, bias);
}

// A channel of 0.5 with scale 2 and bias -0.25 becomes 0.75. Results are not clamped, so they can
// leave the range 0 to 1.
void c_color_mod::apply(FLOAT32* rgba) const
{
    if (!active)
        return;
    if (vector_lib == VECTOR_LIB_SIMD) {
        color_fma4(rgba, scale, bias);
        return;
    }
    fma4_lanes(rgba, scale, bias);
}

bool c_color_mod::create_instance()
{
    if (instance)
        return true;
    instance = new (std::nothrow) c_color_mod();
    if (instance == nullptr) {
        ::print_error("%s() can't allocate object", "c_obj_ui::obj_new");
        return false;
    }
    // Fills bias, scale and active at once, so colours computed before the first frame_update
    // already use the parameters.
    instance->update();
    return true;
}

void c_color_mod::release_instance()
{
    // Deleting null does nothing, so this may be called without an instance.
    delete instance;
    instance = nullptr;
}

void c_color_mod::frame_update()
{
    if (instance)
        instance->update();
}
