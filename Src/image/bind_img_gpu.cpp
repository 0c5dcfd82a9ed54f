// The slot textures of the image banks: binds, uploads, GPU copies between
// slots, the slot of a bank row and column, and the save of a slot's image.
// Holds the "slot textures" members of c_bind_img in image/bind_img.h.
// View thread, GL context current.
#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/fbo.h"
#include "gol/tex/tex_names.h"
#include "gol/tex/texture.h"
#include "gol/tex/texturing.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "image/convert/img_rows.h"
#include "gol/tex/pixel_format.h"

namespace {

// The format only describes the layout of pixels sent to GL, and the bgr variants differ in
// channel order alone. A channel count other than 1, 2 or 3 is handled as four channels.
UINT32 gl_pixel_format(const pixel_format_entry& entry)
{
    switch (entry.channel_nb) {
    case 1:
        return GL_RED;
    case 2:
        return GL_RG;
    case 3:
        return entry.is_bgr() ? GL_BGR : GL_RGB;
    default:
        return entry.is_bgr() ? GL_BGRA : GL_RGBA;
    }
}

// Shared by the 2D and the 3D bank. On the BANK_FBO row the column is first looked up as an FBO
// output; when the lookup gives a negative value, the row is treated like any other. Otherwise the
// slot is column + row x bank_size: with a bank_size of 100, row 2 and column 5 give 205.
template <class B>
INT32 row_column_slot(B& bank, INT32 row, INT32 column)
{
    if (row == c_texture_unit::BANK_FBO) {
        const INT32 slot = GOL::fbo_output_lookup(column);
        if (slot >= 0)
            return slot;
    }
    // In 64 bits: a row and a column a script gives may not make a 32-bit
    // number, which would wrap onto another slot.
    const INT64 slot = static_cast<INT64>(column) + static_cast<INT64>(row) * bank.bank_size;
    // Fitting in 32 bits is the only test made here. Whether the bank has such a slot is not
    // checked, and negative results that fit are returned as they are.
    if (slot < INT32_MIN || slot > INT32_MAX) {
        print_error("%s() row %d and column %d give no slot: %lld does not fit in 32 bits",
                    "c_bind_img::special_index", row, column, static_cast<long long>(slot));
        return -1;
    }
    return static_cast<INT32>(slot);
}

// Both the setting and the capability must be on. Otherwise the get_img and image_fits members
// round sizes up with pot_up.
bool npot_usable()
{
    return GOL::texture_npot_allow && GOL::b_npot_can;
}

INT32 pot_up(INT32 n)
{
    // Starting at 256 for larger sizes saves the first eight doublings: 300 goes from 256 to 512,
    // 200 climbs from 1 to 256, and 0 or less gives 1. The loop stops at 2^30 because one more
    // doubling would not fit a signed 32-bit number.
    INT32 p = n < 256 ? 1 : 256;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

bool is_pot(INT32 n)
{
    // n & (n - 1) clears the lowest set bit, so nothing is left for a power of two: 256 & 255 is
    // 0, while 300 & 299 is 296. Zero and negative numbers are ruled out first, since 0 would pass
    // the bit test.
    return n > 0 && (n & (n - 1)) == 0;
}

}  // namespace

template <>
bool c_bind_img<c_img_2d>::image_fits(const c_img_2d* image, INT32 width, INT32 height, bool exact) const
{
    if (image == nullptr)
        return false;
    const bool npot = npot_usable();
    const INT32 w = npot ? width : pot_up(width);
    const INT32 h = npot ? height : pot_up(height);
    // The exact test compares with the rounded size, not the one asked: without NPOT textures, 300
    // x 200 matches an image of 512 x 256.
    if (exact)
        return image->width == w && image->height == h;
    // A larger image is accepted too, but without NPOT textures its own sides must be powers of
    // two. A 600 x 600 image is big enough for 300 x 200 and is still refused.
    return image->width >= w && image->height >= h && (npot || (is_pot(image->width) && is_pot(image->height)));
}

// No 3D image is ever accepted here, as a width and a height say nothing about the depth. The 3D
// get_img makes its own comparison with all three sides.
template <>
bool c_bind_img<c_img_3d>::image_fits(const c_img_3d*, INT32, INT32, bool) const
{
    return false;
}

// Gives the image of a slot, reusing it when format and size suit, otherwise allocating it again
// or creating it. Null means an invalid index or a failed allocation. A reused image is returned
// untouched, so fill_colour has an effect only after a new allocation and a caller can't count on
// it to clear old pixels.
template <>
c_img_2d* c_bind_img<c_img_2d>::get_img(INT32 index, INT32 pixel_format, INT32 width, INT32 height, bool exact,
                                        const FLOAT32* fill_colour, C_PCHAR caller, C_PCHAR creator)
{
    if (!is_index_valid(index))
        return nullptr;
    const bool npot = npot_usable();
    const INT32 w = npot ? width : pot_up(width);
    const INT32 h = npot ? height : pot_up(height);
    c_img_2d* image = img_at_loaded(index);
    const qvk::PIXEL_FORMAT asked = static_cast<qvk::PIXEL_FORMAT>(pixel_format);
    // A format without a layout never fits: an image refused it keeps the
    // size asked, not the pixels.
    const bool laid_out = pixel_format_get(asked).bits_per_pixel > 0;
    if (image != nullptr && laid_out && image->format == asked && image_fits(image, width, height, exact))
        return image;
    if (image != nullptr) {
        print_debug("%s() recreate image2d %d : %d x %d with %s", caller, index, w, h,
                    pixel_format_get(pixel_format).name);
    } else {
        print_debug("%s() create new image %d", creator, index);
        image = new c_img_2d();
        // The new image enters the slot before its memory is allocated, so after a failed
        // allocation the slot still holds it although the caller gets null.
        set_img(index, image);
    }
    if (image->set_format_and_alloc(w, h, asked, caller) != 0) {
        print_error("%s() can't allocate image %d : %d x %d with %s", caller, index, w, h,
                    pixel_format_get(pixel_format).name);
        return nullptr;
    }
    image->cpu_keep = 1;
    if (fill_colour != nullptr)
        c_img_2d::fill_rgba(image, fill_colour);
    return image;
}

// The class has one get_img overload for each kind of bank. The one that doesn't suit the bank
// reports the misuse and returns null.
template <>
c_img_3d* c_bind_img<c_img_3d>::get_img(INT32, INT32, INT32, INT32, bool, const FLOAT32*, C_PCHAR, C_PCHAR)
{
    debug_break("%s() is for 2D banks", "c_bind_img<class c_img_3d>::get_img");
    return nullptr;
}

// Same course as the 2D get_img, with a depth and with RED_INT8 as the only format: an image of
// another format is allocated again whatever its size. Without NPOT textures, 100 x 100 x 60
// becomes 128 x 128 x 64.
template <>
c_img_3d* c_bind_img<c_img_3d>::get_img(INT32 index, INT32 width, INT32 height, INT32 depth, bool exact,
                                        C_PCHAR caller)
{
    if (!is_index_valid(index))
        return nullptr;
    const bool npot = npot_usable();
    const INT32 w = npot ? width : pot_up(width);
    const INT32 h = npot ? height : pot_up(height);
    const INT32 d = npot ? depth : pot_up(depth);
    c_img_3d* image = img_at_loaded(index);
    if (image != nullptr && image->format == qvk::RED_INT8) {
        const bool same = image->width == w && image->height == h && image->depth == d;
        const bool larger = image->width >= w && image->height >= h && image->depth >= d &&
                            (npot || (is_pot(image->width) && is_pot(image->height) && is_pot(image->depth)));
        // exact asks for equality with the rounded sides; without it, an image at least as large
        // on each side will do.
        if (exact ? same : larger)
            return image;
    }
    if (image != nullptr) {
        print_debug("%s() recreate image3d %d : %d x %d x %d with %s", caller, index, w, h, d,
                    pixel_format_get(qvk::RED_INT8).name);
    } else {
        print_debug("%s() create new image %d", "c_bind_img_3d::get_img", index);
        image = new c_img_3d();
        set_img(index, image);
    }
    if (image->set_format_and_alloc(w, h, d, qvk::RED_INT8, caller) != 0) {
        print_error("%s() can't allocate image %d : %d x %d x %d with %s", caller, index, w, h, d,
                    pixel_format_get(qvk::RED_INT8).name);
        return nullptr;
    }
    image->cpu_keep = 1;
    return image;
}

template <>
c_img_2d* c_bind_img<c_img_2d>::get_img(INT32, INT32, INT32, INT32, bool, C_PCHAR)
{
    debug_break("%s() is for 3D banks", "c_bind_img<class c_img_2d>::get_img");
    return nullptr;
}

namespace {

// The current slot's image marked changed (no file, a new stamp, data kept
// on the processor) and uploaded again, nearest filtering forced for the
// upload when asked and not forced already.
template <class T>
void current_image_changed(c_bind_img<T>& bank, INT32& texture_index_cur, bool& force_nearest, bool nearest)
{
    // Index -1 stands for the current slot. With no image there, neither the binding state nor the
    // filter flag is touched.
    T* image = bank.img_at(-1);
    if (image == nullptr)
        return;
    image->file_name.clear();
    image->stamp();
    image->no_data = 0;
    image->cpu_keep = 1;
    // A slot of 0 or more can't equal -2, so load_data_and_move_to_gpu binds it again instead of
    // taking it as already bound.
    texture_index_cur = -2;
    // hold records that this call raised the flag. Lowering it only in that case keeps a flag that
    // was already on before the call.
    const bool hold = nearest && !force_nearest;
    if (hold)
        force_nearest = true;
    bank.load_data_and_move_to_gpu(-1);
    if (hold)
        force_nearest = false;
}

}  // namespace

// The current index and the filter flag go in by reference because the 2D and 3D textures each
// have their own.
template <>
void c_bind_img<c_img_2d>::cur_img_changed(bool nearest)
{
    current_image_changed(*this, c_tex2d_base::index_cur, GOL::texture_2d_force_nearest, nearest);
}

template <>
void c_bind_img<c_img_3d>::cur_img_changed(bool nearest)
{
    current_image_changed(*this, c_tex3d_base::index_cur, GOL::texture_3d_force_nearest, nearest);
}

template <>
void c_bind_img<c_img_2d>::bind_tex(INT32 index)
{
    const INT32 slot = get_index_valid(index);
    // The bind is skipped when the slot is already current. This relies on index_cur following
    // each bind: a texture bound without updating it would go unnoticed here.
    if (slot != c_tex2d_base::index_cur)
        c_tex2d::bind_slot(slot);
}

template <>
void c_bind_img<c_img_3d>::bind_tex(INT32 index)
{
    const INT32 slot = get_index_valid(index);
    if (slot != c_tex3d_base::index_cur)
        c_tex3d::bind_slot(slot);
}

// The slot is bound first and stays bound on return. A slot without an image is bound all the
// same; only the upload is left out.
template <>
void c_bind_img<c_img_2d>::load_data_and_move_to_gpu(INT32 index)
{
    const INT32 slot = get_index_valid(index);
    if (slot != c_tex2d_base::index_cur)
        c_tex2d::bind_slot(slot);
    c_img_2d* image = img_at_loaded(slot);
    if (image == nullptr)
        return;
    image->move_to_gpu("c_bind_img<class c_img_2d>::load_data_and_move_to_gpu");
}

template <>
void c_bind_img<c_img_3d>::load_data_and_move_to_gpu(INT32 index)
{
    const INT32 slot = get_index_valid(index);
    if (slot != c_tex3d_base::index_cur)
        c_tex3d::bind_slot(slot);
    c_img_3d* image = img_at_loaded(slot);
    if (image == nullptr)
        return;
    image->move_to_gpu();
}

template <>
INT32 c_bind_img<c_img_2d>::special_index(INT32 row, INT32 column)
{
    return row_column_slot(*this, row, column);
}

template <>
INT32 c_bind_img<c_img_3d>::special_index(INT32 row, INT32 column)
{
    return row_column_slot(*this, row, column);
}

// Gives the destination slot the source texture's format at the given size, without pixels. The
// destination is left bound, so a caller that needs the earlier binding must save and restore it,
// as copy_tex_to_tex does.
template <>
void c_bind_img<c_img_2d>::init_img_from_tex(INT32 destination, INT32 source, INT32 width, INT32 height,
                                             C_PCHAR caller)
{
    img_range range("c_bind_img_2d::init_img_from_tex");
    const c_tex_info_2d* from = c_tex2d_base::get(source);
    if (from == nullptr)
        return;
    const qvk::PIXEL_FORMAT format =
        qvk::c_pixel_format::get_type_from_gl_type(from->channel_nb, from->internal_type, 0);
    const pixel_format_entry& entry = pixel_format_get(format);
    if (caller != nullptr) {
        print_verbose("%s : redefine texture dst %d from src %d", caller, destination, source);
        print_verbose("%s : %d x %d %.64s", caller, width, height, entry.name);
    }
    c_img_2d* image = get_or_create(destination);
    if (image == nullptr)
        return;
    image->set_size_without_data(width, height, format);
    image->gpu_upload = 0;
    c_tex2d::bind_slot(destination);
    // No pixels are passed: the level gets its size and format only, and the content has to come
    // afterwards, for example from the copy in copy_tex_to_tex.
    c_tex2d::image_level(from->internal_type, from->channel_nb, width, height, gl_pixel_format(entry), entry.gl_type,
                         nullptr, false, false);
}

template <>
void c_bind_img<c_img_3d>::init_img_from_tex(INT32, INT32, INT32, INT32, C_PCHAR)
{
    debug_break("%s() is for 2D banks", "c_bind_img<class c_img_3d>::init_img_from_tex");
}

// Copies the whole of level 0 on the GPU, after redefining the destination when asked and needed.
// Without redefine the copy goes ahead even if the textures differ, so the caller must make sure
// that the destination has a compatible format and is at least as large as the source.
template <>
void c_bind_img<c_img_2d>::copy_tex_to_tex(INT32 source, INT32 destination, bool mipmap, bool redefine)
{
    if (!(GOL::copy_image_sub_can && GOL::copy_image_sub_allow)) {
        print_error_where("%s() we can't use copy_image_sub_data_2d() : skip copy", "c_bind_img_2d::copy_tex_to_tex");
        return;
    }
    c_tex_info_2d* from = c_tex2d_base::get(source);
    c_tex_info_2d* to = c_tex2d_base::get(destination);
    if (from == nullptr || to == nullptr || from->internal_format == 0) {
        print_error_where("%s() texture source %d have no format : skip copy", "c_bind_img_2d::copy_tex_to_tex",
                          source);
        return;
    }
    const bool differ =
        to->internal_format != from->internal_format || to->width != from->width || to->height != from->height;
    if (from->name == 0)
        qgl::glGenTextures(1, &from->name);
    if (to->name == 0)
        qgl::glGenTextures(1, &to->name);
    // -100 means that the binding hasn't been changed yet. It differs from -2, which index_cur can
    // hold after current_image_changed.
    INT32 remembered = -100;
    if (differ && redefine) {
        remembered = c_tex2d_base::index_cur;
        init_img_from_tex(destination, source, from->width, from->height, "c_bind_img_2d::copy_tex_to_tex()");
    }
    if (!qgl::is_loaded(qgl::entry::glCopyImageSubData)) {
        debug_break("No glCopyImageSubData() prtesent or allowed, skipping texture copy");
    } else {
        img_range range("glCopyImageSubData");
        // The copy works on texture names, so neither texture has to be bound. Other mipmap levels
        // of the destination keep their content unless they are generated below.
        qgl::glCopyImageSubData(from->name, GL_TEXTURE_2D, 0, 0, 0, 0, to->name, GL_TEXTURE_2D, 0, 0, 0, 0,
                                from->width, from->height, 1);
    }
    if (mipmap && GOL::texture_mipmap_generate_allow) {
        // After a redefinition index_cur is already the destination, so the slot saved before it
        // must not be overwritten.
        if (remembered == -100)
            remembered = c_tex2d_base::index_cur;
        // glGenerateMipmap works on the bound texture, hence the bind.
        c_tex2d::bind_slot(destination);
        qgl::glGenerateMipmap(GL_TEXTURE_2D);
    }
    // A negative saved index names no slot to return to, so the destination then stays bound.
    if (remembered != -100 && remembered >= 0)
        c_tex2d::bind_slot(remembered);
}

template <>
void c_bind_img<c_img_3d>::copy_tex_to_tex(INT32, INT32, bool, bool)
{
    debug_break("%s() is for 2D banks", "c_bind_img<class c_img_3d>::copy_tex_to_tex");
}

// Writes the pixels held in processor memory; nothing is read back from the texture. An image with
// a size but no pixels is therefore refused with -3, like an invalid index or an empty slot.
// Otherwise the result is that of write, where 0 means success.
template <>
INT32 c_bind_img<c_img_2d>::save_img(INT32 index, C_PCHAR file_name, INT32 type)
{
    c_img_2d* image = is_index_valid(index) ? img_at_loaded(index) : nullptr;
    if (image != nullptr && image->data != nullptr && image->data_size != 0 &&
        image->is_valid("c_bind_img_2d::save_img")) {
        // A null or empty file name falls back to "snapshot".
        o_str name(file_name && file_name[0] ? file_name : "snapshot");
        const INT32 result = image->write(name, type);
        if (result != 0)
            print_error("Failed to save image in bind %d as %s", index, name.c_str());
        else
            print_good_news("Saved image of texture %d as %s", index, name.c_str());
        return result;
    }
    print_error("no image in bind %d to save as %s", index, file_name ? file_name : "");
    return -3;
}

template <>
INT32 c_bind_img<c_img_3d>::save_img(INT32, C_PCHAR, INT32)
{
    debug_break("%s() is for 2D banks", "c_bind_img<class c_img_3d>::save_img");
    return -3;
}
