// The model and multiple nodes (node_model.h): their parameter rows and the
// values their updates keep. View thread only.
#include "render/node_model.h"

#include <algorithm>
#include <cfloat>

#include "bdd/image/bdd_img.h"
#include "gol/core/color_cache.h"
#include "gol/core/gol_settings.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "render/color.h"
#include "render/render_state_helpers.h"
#include "object/factory.h"
#include "render/node_rows.h"

// Binds the model and multiple nodes to their parameter tables and turns the row values into the
// sizes, copy range, axes and images that drawing reads. Each constructor passes its table's
// definitions to param_init_with, and param_attach binds the same table to the members through
// node_bind. An update stores the node as the current one of its kind and derives the kept values;
// c_multiple::update goes on to prepare when copies are to be drawn. Later code reads these values
// through cur(), so a changed row takes effect at the next update. The global size factor enters
// the model's sizes but not the multiple's.
FLOAT32 (*app_global_size_factor)() = nullptr;

namespace {

constexpr FLOAT32 F = NODE_F_MAX;
constexpr FLOAT32 IM = NODE_I_MIN;
constexpr FLOAT32 IX = NODE_I_MAX;
constexpr INT32 NS = PARAM_TYPE_NOT_SAVED;
constexpr INT32 OUT = PARAM_TYPE_LOCKED;
const char* const empty_texts[] = {"", ""};
const char* const axe_names[] = {"X", "Y", "Z"};

// The first number after a name equals the member's initial value in the header, so the two have
// to be changed together.
const node_row<c_model> model_rows[] = {
    {param_type::Reference, "name_symbo", 0, 0, 0, 0, empty_texts, NODE_AT(_name_symbo)},
    {param_type::Symbolic, "axe_object", 2, 0, 0, 2, axe_names, NODE_AT(axe_object)},
    {param_type::Fp32, "resolution", 1, 0.8f, 0.000001f, 100, nullptr, NODE_AT(resolution)},
    {param_type::Fp32, "size_u", 1, 0, -F, F, nullptr, NODE_AT(size_u)},
    {param_type::Fp32, "size_v", 1, 0, -F, F, nullptr, NODE_AT(size_v)},
    {param_type::Fp32, "size_axe", 1, 0, -F, F, nullptr, NODE_AT(size_axe)},
    {param_type::Fp32, "size_factor", 1, 0, -F, F, nullptr, NODE_AT(size_factor)},
};
static_assert(std::size(model_rows) == 7);

const char* const render_names[] = {"Regular", "Multiple", "Both"};
// The sixteenth name, "LUA", lies beyond the row's maximum.
const char* const type_names[] = {"NUMBER", "FACE",   "FACE_CROSS",  "FACE_THREE",  "CUBE",   "BOX",
                                  "SPHERE", "ELLIPSE", "CONE",       "AXE",         "LAYERS_PREV",
                                  "LAYERS_NAME", "MODULE_NAME", "LAYERS", "LAYER",  "LUA"};
const char* const alignment_names[] = {"World",  "Normal",       "Normal_using_z", "Normal_with_offset",
                                       "Billboard", "Random",    "Random_Axe_X",   "Random_Axe_Y",
                                       "Random_Axe_Z", "Gradient"};
const char* const translation_names[] = {"Implicit", "No"};

#define MROW_F(name, ina, def, min, max, member) \
    {param_type::Fp32, name, ina, def, min, max, nullptr, NODE_AT(member)}
#define MROW_B(name, member) {param_type::Bool, name, 0, 1, 0, 1, nullptr, NODE_AT(member)}
#define MROW_OUT(name, member) {param_type::Int32 | OUT, name, 0, 0, IM, IX, nullptr, NODE_AT(member)}
// n counts from 1 while the array counts from 0: parameter_16 is bound to parameter[15], the last
// element.
#define MROW_P(n) MROW_F("parameter_" #n, 0, 1, -F, F, parameter[n - 1])

// A group row states how many rows belong to it: 15 for the drawing, 8 for the locked outputs, 16
// for the parameters. With the 18 rows before them and the 3 group rows this makes the 60 asserted
// below, so a row added inside a group changes that group's count as well.
const node_row<c_multiple> multiple_rows[] = {
    {param_type::Symbolic, "render", 0, 1, 0, 2, render_names, NODE_AT(render)},
    {param_type::Symbolic, "type", 1, 9, 0, 14, type_names, NODE_AT(type)},
    {param_type::Symbolic, "alignment", 0, 1, 0, 9, alignment_names, NODE_AT(alignment)},
    {param_type::Symbolic, "axe", 1, 0, 0, 2, axe_names, NODE_AT(axe)},
    MROW_F("resolution", 1, 0, 0, F, resolution),
    {param_type::Symbolic, "Translation", 0, 1, 0, 1, translation_names, NODE_AT(translation)},
    MROW_F("size_u", 1, 0, -F, F, size_u),
    MROW_F("size_v", 1, 0, -F, F, size_v),
    MROW_F("size_axe", 1, 0, -F, F, size_axe),
    MROW_F("size_factor", 1, 0, -F, F, size_factor),
    MROW_F("size_jitter", 0, 1, 0, F, size_jitter),
    MROW_F("size_jitter_exponent", 1, 0, 0, F, size_jitter_exponent),
    MROW_F("offset_u", 0, 1, -F, F, offset_u),
    MROW_F("offset_v", 0, 1, -F, F, offset_v),
    MROW_F("offset_axe", 0, 1, -F, F, offset_axe),
    {param_type::Reference, "target_name", 0, 0, 0, 0, empty_texts, NODE_AT(target_name)},
    {param_type::Int32, "start", 1, 2, 0, 95, nullptr, NODE_AT(start)},
    {param_type::Int32, "stop", 1, 2, 0, 95, nullptr, NODE_AT(stop)},
    {param_type::Group_closed | NS, "Drawing by Number...", 0, 15, 0, 0, nullptr, nullptr},
    MROW_B("color_from_xy", color_from_xy),
    {param_type::Int32, "image_color_bind", 0, 1, 0, IX, nullptr, NODE_AT(image_color_bind)},
    MROW_B("image_linear", image_linear),
    MROW_F("image_scale_u", 0, 1, -F, F, image_scale_u),
    MROW_F("image_scale_v", 0, 1, -F, F, image_scale_v),
    MROW_F("image_offset_u", 0, 1, -F, F, image_offset_u),
    MROW_F("image_offset_v", 0, 1, -F, F, image_offset_v),
    MROW_B("image_clamped", image_clamped),
    {param_type::Int32, "image_gradient_bind", 0, 1, 0, IX, nullptr, NODE_AT(image_gradient_bind)},
    MROW_F("image_gradient_min", 0, 1, 0, F, image_gradient_min),
    MROW_F("image_gradient_max", 1, 0, 0, F, image_gradient_max),
    MROW_B("image_gradient_normalize", image_gradient_normalize),
    MROW_F("image_gradient_size_min", 0, 1, -F, F, image_gradient_size_min),
    MROW_F("image_gradient_size_max", 1, 0, -F, F, image_gradient_size_max),
    MROW_B("image_gradient_size_inverse", image_gradient_size_inverse),
    {param_type::Group_closed | NS, "Out...", 0, 8, 0, 0, nullptr, nullptr},
    MROW_OUT("index", index),
    MROW_OUT("index_u", index_u),
    MROW_OUT("index_v", index_v),
    MROW_OUT("index_w", index_w),
    MROW_OUT("nb", nb),
    MROW_OUT("nb_u", nb_u),
    MROW_OUT("nb_v", nb_v),
    MROW_OUT("nb_w", nb_w),
    {param_type::Group_closed | NS, "parameter...", 0, 16, 0, 0, nullptr, nullptr},
    MROW_P(1), MROW_P(2), MROW_P(3), MROW_P(4), MROW_P(5), MROW_P(6), MROW_P(7), MROW_P(8),
    MROW_P(9), MROW_P(10), MROW_P(11), MROW_P(12), MROW_P(13), MROW_P(14), MROW_P(15), MROW_P(16),
};
static_assert(std::size(multiple_rows) == 60);

FLOAT32 global_factor()
{
    return app_global_size_factor ? app_global_size_factor() : 1.f;
}

}  // namespace

// ---------------------------------------------------------------- c_model

c_factory_base* c_model::get_factory()
{
    static c_factory<c_model> factory("model", c_obj_ui::get_factory(), "Model", "model", nullptr);
    return &factory;
}

c_model::c_model(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(model_rows), static_cast<INT32>(std::size(model_rows)));
}

c_model::~c_model()
{
    render_node_release(render_node_kind::model, this, _factory);
}

void c_model::param_attach()
{
    node_bind(*this, model_rows);
}

c_model* c_model::cur()
{
    // The cast is unchecked: it relies on the model slot holding a c_model, which is what update
    // stores there. A null slot stays null.
    return static_cast<c_model*>(render_node_ptrs(render_node_kind::model).current);
}

void c_model::update()
{
    render_node_ptrs(render_node_kind::model).current = this;
    const FLOAT32 sizes[3] = {size_u, size_v, size_axe};
    // The global factor is read at each update, so after it changes scaled keeps the old size
    // until the node is updated again.
    model_effective_sizes(global_factor(), size_factor, sizes, scaled);
}

C_PCHAR c_model::get_axe_name() const
{
    // A value outside the row's range still gives a name: -1 reads as "X" and 5 as "Z".
    return axe_names[std::clamp(axe_object, 0, 2)];
}

// ---------------------------------------------------------------- c_multiple

c_factory_base* c_multiple::get_factory()
{
    static c_factory<c_multiple> factory("multiple", c_obj_ui::get_factory(), "Multiple", "multiple", nullptr);
    return &factory;
}

c_multiple::c_multiple(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(multiple_rows), static_cast<INT32>(std::size(multiple_rows)));
}

c_multiple::~c_multiple()
{
    render_node_release(render_node_kind::multiple, this, _factory);
}

void c_multiple::param_attach()
{
    node_bind(*this, multiple_rows);
}

c_multiple* c_multiple::cur()
{
    return static_cast<c_multiple*>(render_node_ptrs(render_node_kind::multiple).current);
}

void c_multiple::update()
{
    render_node_ptrs(render_node_kind::multiple).current = this;
    // start and stop may come in either order: 5 and 2 give first 2, last 5 and count 4. Equal
    // values give one copy, so count is at least 1 for values within the rows' range.
    first = std::min(start, stop);
    last = std::max(start, stop);
    count = last - first + 1;
    // The order here is u, v, axe. For alignment 0 prepare stores the three by world axis instead.
    for (INT32 i = 0; i < 3; ++i)
        scaled[i] = size_factor * (i == 0 ? size_u : i == 1 ? size_v : size_axe);
    // A scale of 4 gives 0.25. A scale of 0 gives FLT_MAX rather than infinity, so that a
    // coordinate of 0 still maps to 0 and not to NaN.
    image_scale_u_inv = image_scale_u == 0 ? FLT_MAX : 1 / image_scale_u;
    image_scale_v_inv = image_scale_v == 0 ? FLT_MAX : 1 / image_scale_v;
    image_gradient_min_sq = image_gradient_min * image_gradient_min;
    image_gradient_max_sq = image_gradient_max * image_gradient_max;
    // The bank's images are taken again by each update that prepares; a
    // draw without an update (a layer taking this node as the current one)
    // reads those the last update took, held until then.
    color_image = nullptr;
    // Both images are dropped before the decision below, so an update that does not prepare leaves
    // none held and get_img_color_at returns at once.
    gradient_image = nullptr;
    prepared = multiple_update_prepares(render);
    if (prepared)
        prepare();
}

namespace {

// The image of a bank index (-1: the bank's current one), read from the
// bank's file when the slot holds nothing usable; null when none.
c_img_2d* bank_image(INT32 index)
{
    // Without a bank there is no image; prepare and get_img_color_at both accept null and go on
    // without one.
    if (bdd_img_bank == nullptr)
        return nullptr;
    return bdd_img_bank->img_at_loaded(bdd_img_bank->get_index_valid(index));
}

}  // namespace

void c_multiple::prepare()
{
    // Picks the two world axes that span the copies' plane: axe 1 (Y) gives u along Z and v along
    // X, axe 2 (Z) gives u along X and v along Y. Another value keeps the axes chosen last.
    switch (axe) {
    case 0: axis_u = 2, axis_v = 1; break;
    case 1: axis_u = 2, axis_v = 0; break;
    case 2: axis_u = 0, axis_v = 1; break;
    default: break;
    }
    color_image = color_from_xy ? bank_image(image_color_bind) : nullptr;
    // Gives the same reciprocals as update. When prepare is called by itself they are refreshed
    // from the rows only if an image was found here or for the gradient.
    if (color_image != nullptr) {
        image_scale_u_inv = image_scale_u == 0 ? FLT_MAX : 1 / image_scale_u;
        image_scale_v_inv = image_scale_v == 0 ? FLT_MAX : 1 / image_scale_v;
    }
    const FLOAT32 s[3] = {size_factor * size_u, size_factor * size_v, size_factor * size_axe};
    gradient_image = nullptr;
    if (alignment == 9) {
        gradient_image = bank_image(image_gradient_bind);
        if (gradient_image != nullptr) {
            // base is the size at one end of the gradient and base + span the size at the other.
            // With sizes 0 and 1 the inverse form gives base 0 and span 1, the plain one base 1
            // and span -1. Without an image both keep their former values.
            if (image_gradient_size_inverse) {
                gradient_size_base = image_gradient_size_min;
                gradient_size_span = image_gradient_size_max - image_gradient_size_min;
            } else {
                gradient_size_base = image_gradient_size_max;
                gradient_size_span = image_gradient_size_min - image_gradient_size_max;
            }
            image_gradient_min_sq = image_gradient_min * image_gradient_min;
            image_gradient_max_sq = image_gradient_max * image_gradient_max;
            image_scale_u_inv = image_scale_u == 0 ? FLT_MAX : 1 / image_scale_u;
            image_scale_v_inv = image_scale_v == 0 ? FLT_MAX : 1 / image_scale_v;
        }
        std::copy(s, s + 3, scaled);
        oriented = false;
    } else if (alignment == 0) {
        // World alignment stores the sizes by world axis. With axe 1 and sizes u 2, v 3, axe 4,
        // scaled becomes {3, 4, 2}: v on X, axe on Y, u on Z. The range test on axe below keeps
        // the write inside the three elements.
        scaled[axis_u] = s[0];
        scaled[axis_v] = s[1];
        if (axe >= 0 && axe <= 2)
            scaled[axe] = s[2];
        oriented = false;
    } else {
        std::copy(s, s + 3, scaled);
        // The three "Normal" alignments need normals from the module; "Billboard" and the random
        // ones do not.
        oriented = alignment >= 1 && alignment <= 3;
    }
    jitter = size_jitter;
    first = std::min(start, stop);
    last = std::max(start, stop);
}

// Reads just the first two coordinates of point. Each early return leaves the GL colour as it was,
// so the instance is then drawn in whatever colour was set before.
void c_multiple::get_img_color_at(const FLOAT32* point)
{
    if (color_image == nullptr)
        return;
    // With a scale of 4, an offset of 0.25 and a coordinate of 2, u is 0.25 * 2 + 0.25 = 0.75.
    const FLOAT32 u = image_scale_u_inv * point[0] + image_offset_u;
    const FLOAT32 v = image_scale_v_inv * point[1] + image_offset_v;
    if (color_image->no_data)
        return;
    if (!color_image->is_valid("c_img_2d::get_color4r_from_uv_nearest"))
        return;
    if (color_image->data == nullptr)
        return;
    color_image->cpu_keep = 1;
    FLOAT32 rgba[4] = {0, 0, 0, 0};
    c_img_2d::get_color4r_from_uv_nearest(color_image, rgba, u, v, image_clamped);
    // The product is taken per channel, alpha included; with no current colour node the image's
    // colour goes out unchanged.
    if (const c_color* node = c_color::cur())
        for (int k = 0; k < 4; ++k)
            rgba[k] *= node->out_color[k];
    GOL::color4fv_cached(rgba);
}

bool c_multiple::is_list_drawable()
{
    const c_multiple* node = cur();
    // Tests mode_cur, not type, so the draw must have set it first. NUMBER and FACE fall below the
    // range; the layer and module modes and LUA lie above it.
    return GOL::list_in_multiple_allow && node != nullptr && node->mode_cur >= FACE_CROSS && node->mode_cur <= AXE;
}
