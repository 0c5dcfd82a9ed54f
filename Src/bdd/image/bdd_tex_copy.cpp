// The texture copy module: factory, 30-row table and binding, the slots and
// grab size of each frame, and the texture-to-texture copy. View thread
// only, GL context current.
#include "bdd/image/bdd_tex_copy.h"

#include <cmath>
#include <iterator>

#include <GL/gl.h>
#include <GL/glext.h>

#include "bdd/bdd_rows.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/img_bank.h"
#include "gol/core/gol_settings.h"
#include "gol/fbo/fbo_module.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_names.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

c_factory_base* const factory_at_start = c_bdd_tex_copy::get_factory();

const char* const current_labels[] = {"CURRENT", nullptr};
const char* const view_labels[] = {"VIEW_WIDTH", "VIEW_HEIGHT", nullptr};

constexpr INT32 MIPMAP_ROW = 10;

#define TEX_COPY_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&color_attachment, Bool, "c olor_attachment", 1, 1, 0, 1, nullptr, 0) \
    ROW(&color_attachment_index, Int32, "color_attachment_index", 0, 0, 0, 15, nullptr, 0) \
    ROW(&src_bind_2d, Symbolic_negative, "src_bind_2d", -1, -1, -1, I_MAX, current_labels, 0) \
    ROW(&src_bind_2d_out, Int32, "src_bind_2d_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&dst_bind_2d, Symbolic_negative, "dst_bind_2d", -1, -1, -1, I_MAX, current_labels, 0) \
    ROW(&dst_bind_2d_out, Int32, "dst_bind_2d_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&copy_tex_to_tex, Bool, "copy_tex_to_tex", 1, 1, 0, 1, nullptr, 0) \
    ROW(&mipmap_generate, Bool, "mipmap_generate", 0, 0, 0, 1, nullptr, 0) \
    ROW(&smooth, Bool, "smooth", 1, 1, 0, 1, nullptr, 0) \
    ROW(&grab_to_gpu, Bool, "grab_to_gpu", 1, 1, 0, 1, nullptr, 0) \
    ROW(&grab_to_cpu, Bool, "grab_to_cpu", 0, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "\"Grab...\"", 11, 0, 0, 0, nullptr, KEPT) \
    ROW(&size_x, Symbolic_negative, "size_x", -1, -1, -2, I_MAX, view_labels, 0) \
    ROW(&size_y, Symbolic_negative, "size_y", -2, -2, -2, I_MAX, view_labels, 0) \
    ROW(&size_factor, Fp32, "size_factor", 1, 1, 0, F_MAX, nullptr, 0) \
    ROW(&size_offset_x, Int32, "size_offset_x", 0, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&size_offset_y, Int32, "size_offset_y", 0, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&size_used_x, Int32, "size_used_x", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&size_used_y, Int32, "size_used_y", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&tex_size_u, Fp32, "tex_size_u", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&tex_size_v, Fp32, "tex_size_v", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&pos_x, Fp32, "pos_x", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&pos_y, Fp32, "pos_y", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "\"TEK...\"", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&dst_format_force, Bool, "dst_format_force", 1, 1, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 0, 0, 0, 1, nullptr, 0) \
    ROW(&check_gl, Bool, "check_gl", 0, 0, 0, 1, nullptr, 0)

const c_param_def tex_copy_params[] = {TEX_COPY_ROWS(BDD_ROW_DEF)};
static_assert(std::size(tex_copy_params) == c_bdd_tex_copy::PARAM_NB, "one row per parameter");

INT32 power_of_two_at_least(INT32 v)
{
    INT32 p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

}  // namespace

c_factory_base* c_bdd_tex_copy::get_factory()
{
    static c_factory<c_bdd_tex_copy> factory("bdd_tex_copy", c_bdd::get_factory(), "Texture Copy", "bdd_tex_copy",
                                             "sub_menu=\"Image\";");
    return &factory;
}

c_bdd_tex_copy::c_bdd_tex_copy(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(tex_copy_params, PARAM_NB);
    tex_size_u = tex_size_v = 0;
}

c_bdd_tex_copy::~c_bdd_tex_copy() = default;

void c_bdd_tex_copy::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {TEX_COPY_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    if (_params.nb > MIPMAP_ROW)
        _params.get_param(MIPMAP_ROW)->set_comment("ON should have no effects");
}

void c_bdd_tex_copy::compute_grab_size(INT32 viewport_width, INT32 viewport_height)
{
    auto side = [&](INT32 v) { return v == -1 ? viewport_width : v == -2 ? viewport_height : v; };
    size_used_x = static_cast<INT32>(std::floor(static_cast<FLOAT32>(side(size_x)) * size_factor)) + size_offset_x;
    size_used_y = static_cast<INT32>(std::floor(static_cast<FLOAT32>(side(size_y)) * size_factor)) + size_offset_y;
    if (!(GOL::texture_npot_allow && GOL::b_npot_can)) {
        size_used_x = power_of_two_at_least(size_used_x);
        size_used_y = power_of_two_at_least(size_used_y);
    }
}

void c_bdd_tex_copy::update()
{
    c_bind_img<c_img_2d>* bank = bdd_img_bank;
    if (color_attachment) {
        const c_fbo* fbo = c_fbo::current;
        if (fbo == nullptr) {
            bdd_img_error(this, "c_bdd_tex_copy::update fbo", "%s no current fbo : skip grab",
                          "c_bdd_tex_copy::update");
            src_bind_2d_out = -1;
        } else if (color_attachment_index < fbo->color_attachment_nb()) {
            src_bind_2d_out = fbo->attachments[fbo->attached[color_attachment_index]].slot;
        } else {
            src_bind_2d_out = -1;
        }
    } else {
        src_bind_2d_out = bank ? bank->build_index_from_param(src_bind_2d) : -1;
    }
    dst_bind_2d_out = bank ? bank->build_index_from_param(dst_bind_2d) : 0;
    // The CPU read is sized as the grab is, so it never asks for 0 x 0.
    if (!grab_to_gpu && !grab_to_cpu)
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    compute_grab_size(viewport[2], viewport[3]);
}

// The texture-to-texture copy, else the CPU read; the region copy into the
// destination texture is not part of this module yet, so with both off
// nothing is copied.
void c_bdd_tex_copy::draw()
{
    if (src_bind_2d_out < 0 || bdd_img_bank == nullptr)
        return;
    if (copy_tex_to_tex)
        bdd_img_bank->copy_tex_to_tex(src_bind_2d_out, dst_bind_2d_out, mipmap_generate, dst_format_force);
    else if (grab_to_cpu)
        grab_to_image(src_bind_2d_out);
}

void c_bdd_tex_copy::grab_to_image(INT32 source)
{
    if (bdd_img_bank == nullptr)
        return;
    const c_tex_info_2d* info = c_tex2d_base::get(source);
    if (info == nullptr)
        return;
    const qvk::PIXEL_FORMAT format =
        qvk::c_pixel_format::get_type_from_gl_type(info->channel_nb, info->internal_type, 0);
    c_img_2d* image = bdd_img_bank->get_with_image_size(dst_bind_2d_out, size_used_x, size_used_y, format);
    if (image == nullptr)
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const INT32 x = (viewport[2] - size_used_x) / 2 + viewport[0];
    const INT32 y = (viewport[3] - size_used_y) / 2 + viewport[1];
    image->read_pixels(x, y, size_used_x, size_used_y,
                       GL_COLOR_ATTACHMENT0 + static_cast<UINT32>(color_attachment_index));
    if (!grab_to_gpu)
        image->changed = 0;
}
