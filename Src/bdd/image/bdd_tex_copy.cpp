// The texture copy module: factory, 30-row table and binding, the slots and
// grab size of each frame, and the texture-to-texture copy. View thread
// only, GL context current.
#include "bdd/image/bdd_tex_copy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include <GL/gl.h>
#include <GL/glext.h>

#include "bdd/bdd_rows.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/img_bank.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "gol/fbo/fbo_module.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_names.h"
#include "gol/tex/texture.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

using namespace bdd_rows;

// Copies one texture, or what is being drawn, into a slot of the 2D bank. The update resolves the
// source and destination slots and the grab size into the locked output fields, and the draw works
// from those fields, so it relies on an update having run first. The draw then takes one of three
// routes: a copy inside the bank, a read into an image in memory, or a copy from the frame buffer
// into the destination texture. A source of -1 is how the update tells the draw to do nothing.
c_factory_base* const factory_at_start = c_bdd_tex_copy::get_factory();

const char* const current_labels[] = {"CURRENT", nullptr};
// The labels stand for negative sizes in order: the first for -1 and the second for -2, as
// compute_grab_size reads them.
const char* const view_labels[] = {"VIEW_WIDTH", "VIEW_HEIGHT", nullptr};

// Index of the mipmap_generate row, counted from 0. Of the 30 rows 27 are listed below, so the
// head rows take 3, and the eighth listed row has index 3 + 7 = 10. A row added before it has to
// move this number.
constexpr INT32 MIPMAP_ROW = 10;

// The first number of a Group row equals the rows under it: 11 from size_x to pos_y and 3 from
// dst_format_force to check_gl. It has to follow when rows are added to a group.
#define TEX_COPY_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&color_attachment, Bool, "c olor_attachment", 0, 1, 0, 1, nullptr, 0) \
    ROW(&color_attachment_index, Int32, "color_attachment_index", 1, 0, 0, 15, nullptr, 0) \
    ROW(&src_bind_2d, Symbolic_negative, "src_bind_2d", 0, -1, -1, I_MAX, current_labels, 0) \
    ROW(&src_bind_2d_out, Int32, "src_bind_2d_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&dst_bind_2d, Symbolic_negative, "dst_bind_2d", 0, -1, -1, I_MAX, current_labels, 0) \
    ROW(&dst_bind_2d_out, Int32, "dst_bind_2d_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&copy_tex_to_tex, Bool, "copy_tex_to_tex", 0, 1, 0, 1, nullptr, 0) \
    ROW(&mipmap_generate, Bool, "mipmap_generate", 1, 0, 0, 1, nullptr, 0) \
    ROW(&smooth, Bool, "smooth", 0, 1, 0, 1, nullptr, 0) \
    ROW(&grab_to_gpu, Bool, "grab_to_gpu", 0, 1, 0, 1, nullptr, 0) \
    ROW(&grab_to_cpu, Bool, "grab_to_cpu", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Grab...", 11, 0, 0, 0, nullptr, KEPT) \
    ROW(&size_x, Symbolic_negative, "size_x", -2, -1, -2, I_MAX, view_labels, 0) \
    ROW(&size_y, Symbolic_negative, "size_y", -1, -2, -2, I_MAX, view_labels, 0) \
    ROW(&size_factor, Fp32, "size_factor", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&size_offset_x, Int32, "size_offset_x", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&size_offset_y, Int32, "size_offset_y", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&size_used_x, Int32, "size_used_x", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&size_used_y, Int32, "size_used_y", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&tex_size_u, Fp32, "tex_size_u", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&tex_size_v, Fp32, "tex_size_v", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&pos_x, Fp32, "pos_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&pos_y, Fp32, "pos_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "TEK...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&dst_format_force, Bool, "dst_format_force", 0, 1, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&check_gl, Bool, "check_gl", 1, 0, 0, 1, nullptr, 0)

// Expanded from the same list as the addresses in param_attach, so that both share one order; the
// assertion checks the count, not the pairing.
const c_param_def tex_copy_params[] = {TEX_COPY_ROWS(BDD_ROW_DEF)};
static_assert(std::size(tex_copy_params) == c_bdd_tex_copy::PARAM_NB, "one row per parameter");

// Gives 1024 for 600, 512 for 512 and 1 for 0 or less. The stop at 2^30 keeps the shift from
// overflowing an INT32.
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
    // Sizes of -1 and -2 mean the viewport's width and height, on either axis, so a square grab
    // can use the same one for both.
    auto side = [&](INT32 v) { return v == -1 ? viewport_width : v == -2 ? viewport_height : v; };
    // In floating point, and never past the largest texture side (the grab
    // goes into one): a factor of 10^38 or an offset of 2^31 asks for no
    // size a count holds.
    const FLOAT64 most = GOL::texture_size_max > 0 ? GOL::texture_size_max : INT32_MAX;
    auto used = [&](INT32 v, INT32 offset) {
        // With a viewport 1280 wide, size -1, factor 0.5 and offset 10, this is floor(640) + 10 =
        // 650. A negative result, or one that is not a number, gives 0. The bounds are applied
        // before the cast because converting a value too large for INT32 is undefined.
        const FLOAT64 s = std::floor(static_cast<FLOAT64>(static_cast<FLOAT32>(side(v)) * size_factor)) + offset;
        return static_cast<INT32>(s > 0 ? std::min(s, most) : 0);
    };
    size_used_x = used(size_x, size_offset_x);
    size_used_y = used(size_y, size_offset_y);
    // Without support for other sizes both sides are rounded up, so 650 becomes 1024 and a side of
    // 0 becomes 1.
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
            // Two steps lead to the slot: attached gives the entry for the chosen colour
            // attachment, and that entry in attachments holds the slot. The test above keeps the
            // index within the attachments the buffer has.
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
    // Only the size is settled here. The grabs query the viewport again in the draw to place the
    // rectangle.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    compute_grab_size(viewport[2], viewport[3]);
}

// The texture-to-texture copy, else the CPU read, else the region copy
// into the destination texture.
void c_bdd_tex_copy::draw()
{
    if (src_bind_2d_out < 0 || bdd_img_bank == nullptr)
        return;
    // The first flag that is on wins: the copy inside the bank hides both grabs, and the CPU read
    // hides the region copy.
    if (copy_tex_to_tex)
        bdd_img_bank->copy_tex_to_tex(src_bind_2d_out, dst_bind_2d_out, mipmap_generate, dst_format_force);
    else if (grab_to_cpu)
        grab_to_image(src_bind_2d_out);
    else if (grab_to_gpu)
        grab_to_tex(src_bind_2d_out);
}

UINT32 c_bdd_tex_copy::attachment_read_buffer() const
{
    // The colour attachment constants of OpenGL are consecutive, so index 3 gives
    // GL_COLOR_ATTACHMENT3.
    return GL_COLOR_ATTACHMENT0 + static_cast<UINT32>(color_attachment_index);
}

void c_bdd_tex_copy::grab_to_tex(INT32 source)
{
    if (bdd_img_bank == nullptr)
        return;
    // The grab takes its source texture's format: a bank slot whose picture
    // is not on the GPU has none to give.
    const c_tex_info_2d* from = c_tex2d_base::get(source);
    // A missing source texture ends the grab silently when it came from a colour attachment; in
    // the other cases it is reported below.
    if (from == nullptr && color_attachment)
        return;
    if (from == nullptr || from->internal_format == 0) {
        bdd_img_error(this, "c_bdd_tex_copy::grab_to_tex format", "%s() no format for attachment %d : skip copy",
                      "c_bdd_tex_copy::grab_to_tex", color_attachment_index);
        return;
    }
    // Kept as values because the destination's record is changed further down, and source and
    // destination may be the same slot.
    const UINT32 internal_format = from->internal_format;
    const INT32 source_width = from->width;
    const INT32 source_height = from->height;
    const INT32 destination = dst_bind_2d_out;
    const c_tex_info_2d* to = c_tex2d_base::get(destination);
    // With equal format and size the pixels can go into the existing storage; any difference means
    // the texture has to be defined anew.
    const bool fits = to != nullptr && to->internal_format == internal_format && to->width == size_used_x &&
                      to->height == size_used_y;

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The position -1 to 1 spans the room left in the viewport. With 1280 pixels and a grab of
    // 640, -1 gives 0, 0 gives 320 and 1 gives 640, plus the viewport's origin.
    const INT32 x = static_cast<INT32>((0.5 * pos_x + 0.5) * (viewport[2] - size_used_x)) + viewport[0];
    const INT32 y = static_cast<INT32>((0.5 * pos_y + 0.5) * (viewport[3] - size_used_y)) + viewport[1];

    // A colour attachment is read from the frame buffer object being drawn
    // into; without one the window's buffer is read as it stands (it has no
    // attachments to name).
    if (c_fbo::current != nullptr) {
        GOL::read_buffer(attachment_read_buffer());
        if (check_gl)
            GOL::check_point("set_read_buffer");
    }
    // The copies, the mipmap build and the filters below act on the bound 2D texture, so the
    // destination has to be bound before them.
    if (c_tex2d_base::index_cur != destination)
        c_tex2d::bind_slot(destination);
    if (fits) {
        GOL::copy_tex_sub_image_2d(x, y, size_used_x, size_used_y);
        if (check_gl)
            GOL::check_point("tex_2d_switch");
    } else {
        bdd_img_bank->init_img_from_tex(destination, source, source_width, source_height,
                                        "c_bdd_tex_copy::grab_to_tex()");
        GOL::copy_tex_image_2d(internal_format, x, y, size_used_x, size_used_y);
        if (check_gl)
            GOL::check_point("tex_copy_image_2d");
        // The texture now has the grab's size: recorded so, the next frames
        // copy into it as it stands (as the feedback's grab does).
        if (c_tex_info_2d* info = c_tex2d_base::get(destination))
            info->set_grabbed(size_used_x, size_used_y, internal_format);
    }
    if (mipmap_generate) {
        // Lower levels are built from the copied one, so this has to follow the copy. The row
        // alone is not enough, as the shared texture switch must be on too, and the smooth setting
        // is not applied on this path.
        if (c_tex2d_base::mipmap_generate)
            qgl::glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        const INT32 filter = smooth ? GL_LINEAR : GL_NEAREST;
        GOL::set_tex_2d_min_mag(filter, filter);
    }
    // The share of the source's size that the grab covers: 640 out of 1280 gives 0.5. A source
    // side of 0 gives 0 instead of a division by zero.
    tex_size_u = source_width != 0 ? static_cast<FLOAT32>(size_used_x) / static_cast<FLOAT32>(source_width) : 0;
    tex_size_v = source_height != 0 ? static_cast<FLOAT32>(size_used_y) / static_cast<FLOAT32>(source_height) : 0;
}

void c_bdd_tex_copy::grab_to_image(INT32 source)
{
    if (bdd_img_bank == nullptr)
        return;
    const c_tex_info_2d* info = c_tex2d_base::get(source);
    if (info == nullptr)
        return;
    // The image takes its format from the source texture's channel count and type, so the pixels
    // read match that texture.
    const qvk::PIXEL_FORMAT format =
        qvk::c_pixel_format::get_type_from_gl_type(info->channel_nb, info->internal_type, 0);
    c_img_2d* image = bdd_img_bank->get_with_image_size(dst_bind_2d_out, size_used_x, size_used_y, format);
    if (image == nullptr)
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // This read is always centred in the viewport; pos_x and pos_y do not act on it. A grab of 640
    // in a width of 1280 starts at 320.
    const INT32 x = (viewport[2] - size_used_x) / 2 + viewport[0];
    const INT32 y = (viewport[3] - size_used_y) / 2 + viewport[1];
    // GL_NONE is passed when no frame buffer object is current, since the window's buffer has no
    // colour attachment to name.
    image->read_pixels(x, y, size_used_x, size_used_y, c_fbo::current != nullptr ? attachment_read_buffer() : GL_NONE);
    // In this branch grab_to_gpu no longer selects a copy; it decides whether the image may still
    // count as changed after the read.
    if (!grab_to_gpu)
        image->changed = 0;
}
