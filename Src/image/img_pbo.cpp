// c_pbo: one image streamed into a 2D texture slot through pixel-unpack
// buffers (the members of image/img_pbo.h). View thread only.
#include "image/img_pbo.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "base/mem.h"
#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_bank.h"
#include "gol/core/pbo_pool.h"
#include "gol/tex/texture.h"
#include "object/bind.h"
#include "image/img_2d.h"

namespace {

bool pbo_usable(C_PCHAR skip_line, C_PCHAR caller)
{
    if (GOL::b_pbo_can)
        return true;
    debug_break("%s() when b_pbo_can is false", "GOL::pbo_do_bind");
    print_error(skip_line, caller);
    return false;
}

// The bank slot of a bind index: -1 is the 2D bank's current index, and any
// index outside the bank becomes 0 after its line.
INT32 resolve_bind_index(INT32 index)
{
    if (tex_bank_2d_present())
        return tex_bank_2d.index_valid(index);
    return index < 0 ? 0 : index;
}

}  // namespace

c_pbo::~c_pbo()
{
    dealloc();
}

void c_pbo::dealloc()
{
    for (INT32 slot : slots)
        if (slot >= 0)
            GOL::pbo_dealloc(slot);
    slots.clear();
    filled.clear();
}

void c_pbo::alloc_for_image(c_img_2d* image, INT32 index)
{
    if (image == nullptr) {
        debug_break("%s() with a null image", "c_pbo::alloc_for_image");
        return;
    }
    dealloc();
    size_t n = GOL::pbo_use_double_buffer ? 2 : 1;
    slots.assign(n, -1);
    filled.assign(n, false);
    // The buffers given back held the frames of the previous set-up.
    position = 0;
    pending = false;

    pixel_format = image->format;
    width = image->width;
    height = image->height;
    byte_size = image->data_size;

    const pixel_format_entry& entry = pixel_format_get(pixel_format);
    if (pixel_format >= qvk::DEPTH_16 && pixel_format <= qvk::DEPTH_32)
        gl_format = GL_DEPTH_COMPONENT;
    else if (pixel_format == qvk::DEPTH_24_STENCIL_8 || pixel_format == qvk::DEPTH_32_STENCIL_8)
        gl_format = GL_DEPTH_STENCIL;
    else
        gl_format = GOL::get_gl_format_from_channel_nb(entry.channel_nb, entry.is_bgr());

    INT32 request = byte_size > 0x7FFFFFFFu ? -1 : static_cast<INT32>(byte_size);
    for (INT32& slot : slots)
        slot = request >= 0 ? GOL::pbo_alloc(-1, request, true) : -1;

    // The slot now holds a streamed image, not a file. The index is resolved
    // first: -1 stands for the current slot, never for a list position.
    INT32 slot_index = resolve_bind_index(index);
    if (tex_bank_2d_present())
        tex_bank_2d.clear_slot_name(slot_index);

    if (GOL::texture_unit_cur == nullptr || slot_index != GOL::texture_unit_cur->bind_2d)
        c_tex2d::bind_slot(slot_index);
    if (width > 0 && height > 0)
        c_tex2d::image_level(GOL::get_internal_type_for_upload(entry.gl_type), image->channel_nb, width, height,
                             gl_format, entry.gl_type, nullptr, false, false);
    bind_index = slot_index;
}

void c_pbo::load_data(c_img_2d* image, INT32 index)
{
    if (image == nullptr) {
        debug_break("%s() with a null image", "c_pbo::load_data");
        return;
    }
    if (image->width != width || image->height != height || image->format != pixel_format)
        alloc_for_image(image, index);
    if (slots.empty()) {
        print_error("PBOs not allocated");
        return;
    }
    INT64 n = static_cast<INT64>(slots.size());
    position = (position + 1) % n;
    size_t written = static_cast<size_t>((position + 1) % n);
    INT32 slot = slots[written];
    if (slot == -1) {
        print_error("PBO not assigned");
        return;
    }
    if (!pbo_usable("%s() could not bind pbo : skip the load", "c_pbo::load_data"))
        return;
    GOL::pbo_do_bind(slot, true);
    qgl::glBufferData(GL_PIXEL_UNPACK_BUFFER, byte_size, nullptr, GL_DYNAMIC_DRAW);
    void* mapped = GOL::pbo_use_buffer_range ? GOL::pbo_do_map_range(static_cast<INT32>(byte_size))
                                             : GOL::pbo_do_map(true);
    // The orphaned buffer holds nothing until a copy fills it again.
    filled[written] = false;
    if (mapped != nullptr) {
        if (image->is_valid("c_img_base::is_valid") && image->data != nullptr) {
            // Never more than the buffer holds nor than the image holds.
            UINT32 bytes = byte_size;
            if (image->data_size < bytes)
                bytes = image->data_size;
            if (bytes > 0)
                mem::memcpy(mapped, image->data, bytes);
            filled[written] = bytes > 0;
        }
        GOL::pbo_do_unmap(true);
    }
    GOL::pbo_do_unbind(true);
    pending = true;
}

void c_pbo::move_to_gpu(c_img_2d* image, bool generate_mipmap)
{
    if (!pending || slots.empty())
        return;
    size_t n = slots.size();
    size_t read = static_cast<size_t>(position % static_cast<INT64>(n));
    if (slots[read] == -1) {
        print_error("PBO not assigned");
        return;
    }
    // Right after a set-up the ring position names a buffer that no copy has
    // filled yet: the upload then takes the buffer written last. A buffer
    // whose copy was refused holds nothing either: nothing is uploaded and
    // the texture keeps its content.
    if (!filled[read]) {
        size_t last = (read + 1) % n;
        if (!filled[last] || slots[last] == -1)
            return;
        read = last;
    }
    if (!pbo_usable("%s() could not bind pbo : skip the sub_image", "c_pbo::move_to_gpu"))
        return;
    GOL::pbo_do_bind(slots[read], true);
    if (gl_format != GL_INVALID_VALUE)
        c_tex2d::sub_image(width, height, gl_format, pixel_format_get(pixel_format).gl_type, nullptr,
                           generate_mipmap);
    GOL::pbo_do_unbind(true);
    pending = false;
    if (image != nullptr)
        image->changed = 0;
}
