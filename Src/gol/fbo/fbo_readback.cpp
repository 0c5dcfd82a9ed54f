// Frame-buffer read-back: colour and depth outputs copied into their 2D bank
// images, directly or through a pair of pack buffers. View thread only.
#include "gol/fbo/fbo_readback.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "base/mem.h"
#include "base/print.h"
#include "base/spy.h"
#include "gol/core/fbo.h"
#include "gol/fbo/fbo_module.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_bank.h"
#include "gol/core/pbo_pool.h"
#include "gol/tex/texture.h"

// At the end of rendering into a module, fbo::leave walks the attached colour outputs in attach
// order, publishes each slot, applies mipmaps and filters, and hands outputs wanted on the CPU to
// read_back, then does the same for depth. read_back finds the bank image and picks one of two
// ways: a direct read, or a read through two alternating buffers that delivers the pixels of the
// leave before. One leave_state is shared by all reads of a leave, so the frame buffer is bound
// for the first read only. The buffer slots and fill flags live in the module and must survive
// from one leave to the next.
bool move_from_gpu_use_pbo = true;
bool move_from_gpu_bgr = false;

namespace {

constexpr UINT32 RANGE_COLOR = 0xFFFF8000;

// One output to read back and the pack-buffer pair it reads through.
struct readback_job {
    // Bank slot whose image receives the pixels; for a depth render buffer it is not the slot of
    // any attachment.
    INT32 slot;
    INT32 pixel_format;
    UINT32 read_buffer;
    bool through_buffers;
    // These three point into the module's or attachment's own fields, so the alternation and the
    // fill flags carry over to the next leave.
    INT32* pbo;
    INT32* pbo_last;
    bool* pbo_filled;
    bool depth;
    INT32 position;  // the attachment's place in attach order (colour)
};

// What the reads of one leave share. fbo_bound starts false, so a leave that reads nothing back
// never binds the module's frame buffer here.
struct leave_state {
    c_fbo* module;
    bool buffers_possible;
    bool fbo_bound;
};

void bind_module_once(leave_state& st)
{
    if (st.fbo_bound)
        return;
    if (st.module->frame_buffer != nullptr)
        GOL::bind_framebuffer((INT32)st.module->frame_buffer->get_name());
    st.fbo_bound = true;
}

// The image's new pixels: a new change id, data present.
void mark_filled(c_img_2d* image)
{
    tex_bank_2d.image_filled(image);
}

// Makes sure the pair holds two pack slots of `size` bytes. A slot that is
// new, or whose storage was made again, holds nothing read yet. False when
// either slot cannot be had.
bool pair_alloc(readback_job& job, UINT32 size)
{
    // The loop goes on after a failure, so both stored slots and both fill flags match what the
    // pool returned.
    bool ok = true;
    for (int j = 0; j < 2; j++) {
        const INT32 held = job.pbo[j];
        const INT32 size_before = held >= 0 ? GOL::pbo_slot_size(held) : -1;
        const INT32 got = GOL::pbo_alloc(held, (INT32)size, false);
        // The pool can return the same slot with new storage. If an image grows from 262144 to
        // 1048576 bytes, the slot may be equal but the size is not, so the flag drops and the next
        // leave does not copy pixels that were never read.
        if (got != held || GOL::pbo_slot_size(got) != size_before)
            job.pbo_filled[j] = false;
        job.pbo[j] = got;
        if (got < 0)
            ok = false;
    }
    return ok;
}

void read_through_buffers(leave_state& st, readback_job& job, c_img_2d* image, UINT32 format, UINT32 type)
{
    c_fbo* m = st.module;
    bind_module_once(st);
    if (!job.depth)
        qgl::glReadBuffer(job.read_buffer);
    // The roles swap on each leave: with pbo_last 0 buffer 1 is filled and buffer 0 handed over,
    // next time the reverse. One buffer can thus be written by the GPU while the CPU maps the
    // other.
    const INT32 fill = (*job.pbo_last + 1) % 2;
    const INT32 other = 1 - fill;
    GOL::pbo_do_bind(job.pbo[fill], false);
    PUSH_RANGE_DIRECT(job.depth ? "Fbo Pbo Depth ReadPixels" : "Fbo Pbo ReadPixels", RANGE_COLOR);
    // With a pack buffer bound, the null pointer is an offset of 0 into that buffer, not a client
    // address.
    qgl::glReadPixels(0, 0, m->size_x, m->size_y, format, type, nullptr);
    POP_RANGE_DIRECT();
    job.pbo_filled[fill] = true;
    // The other buffer holds the read of the previous leave; right after a
    // set-up nothing has been read into it yet, and nothing is handed over.
    bool copied = false;
    if (job.pbo_filled[other]) {
        GOL::pbo_do_bind(job.pbo[other], false);
        void* mapped = GOL::pbo_do_map(false);
        if (mapped != nullptr) {
            UINT32 data_size = 0;
            void* data = nullptr;
            // The test order matters: image_data is asked only for a valid image, and it also sets
            // data_size. That is the size the pair was allocated with, so the copy stays inside
            // the mapped buffer.
            if (tex_bank_2d.image_is_valid(image) && (data = tex_bank_2d.image_data(image, data_size)) != nullptr) {
                PUSH_RANGE_DIRECT(job.depth ? "Fbo Pbo Depth MEMCPY" : "Fbo Pbo MEMCPY", RANGE_COLOR);
                mem::memcpy(data, mapped, data_size);
                POP_RANGE_DIRECT();
                copied = true;
            }
            // Unmapped even when nothing was copied, because GL refuses a pixel read into a buffer
            // that is still mapped.
            GOL::pbo_do_unmap(false);
        }
    }
    // Left bound, the buffer would make a later direct read take its client pointer as a buffer
    // offset.
    GOL::pbo_do_unbind(false);
    *job.pbo_last = fill;
    // On the first leave after a set-up nothing was copied, so the image keeps its old change id
    // and its users see no new data.
    if (copied)
        mark_filled(image);
}

void read_direct(leave_state& st, readback_job& job, c_img_2d* image, UINT32 format, UINT32 type)
{
    c_fbo* m = st.module;
    bind_module_once(st);
    UINT32 data_size = 0;
    void* data = tex_bank_2d.image_data(image, data_size);
    // Without valid storage the read is dropped before the lock, so the image is neither locked
    // nor marked as filled.
    if (data == nullptr || !tex_bank_2d.image_is_valid(image))
        return;
    tex_bank_2d.image_lock(image, true);
    c_tex2d::read_pixels(format, type, 0, 0, m->size_x, m->size_y, job.read_buffer, data);
    tex_bank_2d.image_lock(image, false);
    mark_filled(image);
}

void read_back(leave_state& st, readback_job& job)
{
    c_fbo* m = st.module;
    if (!tex_bank_2d_present())
        return;
    c_img_2d* image = tex_bank_2d.get_with_image_size(job.slot, m->size_x, m->size_y, job.pixel_format);
    if (image == nullptr)
        return;
    const UINT32 format = fbo::read_format(job.pixel_format);
    const UINT32 type = pixel_format_get(job.pixel_format).gl_type;
    // GL_INVALID_VALUE serves as the "no such format" mark; leaving here skips an output that GL
    // could not transfer before any binding is changed.
    if (format == GL_INVALID_VALUE || type == GL_INVALID_VALUE)
        return;
    bool direct = true;
    if (st.buffers_possible && job.through_buffers) {
        UINT32 data_size = 0;
        // Called for the byte size alone; the returned pointer is not used. A 640 x 480 image of
        // four 1-byte channels would need 1228800 bytes in each buffer.
        tex_bank_2d.image_data(image, data_size);
        // A failed allocation is reported but does not lose the output: direct stays true and the
        // pixels are read without buffers.
        if (pair_alloc(job, data_size))
            direct = false;
        else if (job.depth)
            print_error("non allocated pbo on depth attachment");
        else
            print_error("could not allocate pbo for color attachment %d", job.position);
    }
    if (direct)
        read_direct(st, job, image, format, type);
    else
        read_through_buffers(st, job, image, format, type);
    // Runs after either way of reading, also when no pixels reached the image in this leave.
    tex_bank_2d.image_unchanged(image);
}

}  // namespace

namespace fbo {

UINT32 read_format(INT32 pixel_format)
{
    // A range test, so it relies on the depth formats having consecutive numbers.
    if (pixel_format >= qvk::DEPTH_16 && pixel_format <= qvk::DEPTH_32)
        return GL_DEPTH_COMPONENT;
    if (pixel_format == qvk::DEPTH_24_STENCIL_8 || pixel_format == qvk::DEPTH_32_STENCIL_8)
        return GL_DEPTH_STENCIL;
    const pixel_format_entry& entry = pixel_format_get(pixel_format);
    if (entry.channel_nb < 1 || entry.channel_nb > 4)
        return GL_INVALID_VALUE;
    // The inequality acts as an exclusive or: a red-first image with the preference on is read
    // blue first, and a blue-first image with it on is read red first.
    return GOL::get_gl_format_from_channel_nb(entry.channel_nb, entry.is_bgr() != move_from_gpu_bgr);
}

void leave()
{
    if (!usable())
        return;
    c_fbo* m = c_fbo::current;
    if (m == nullptr) {
        GOL::bind_framebuffer(0);
        return;
    }
    // Opened after both early returns, so every push here meets the pop at the end.
    PUSH_RANGE_DIRECT("fbo::leave", RANGE_COLOR);
    // Taken before the loop, which may bind other slots to the current unit.
    const INT32 remembered = GOL::texture_unit_cur != nullptr ? GOL::texture_unit_cur->bind_2d : 0;
    leave_state st{m, move_from_gpu_use_pbo && GOL::b_pbo_can, false};
    bool binding_changed = false;

    // k is the place in attach order and index the attachment number. With attached = {0, 3}, k =
    // 1 publishes output 1 but reads from GL_COLOR_ATTACHMENT3.
    for (INT32 k = 0; k < m->attached_nb; k++) {
        const INT32 index = m->attached[k];
        fbo_attachment& a = m->attachments[index];
        GOL::fbo_output_set_color(k, a.slot);

        const bool mipmap = c_tex2d_base::mipmap_generate && a.mipmap_generate;
        const UINT32 min_filter = c_fbo::filter_of_choice(a.minification);
        // filter_of_choice also knows the minification choices 3 to 6, which GL does not accept
        // for magnification; the range test keeps them out.
        const UINT32 mag_filter = a.magnification >= 1 && a.magnification <= 2 ? c_fbo::filter_of_choice(a.magnification) : 0;
        if (GOL::direct_state_access_use) {
            c_tex_info_2d* record = c_tex2d_base::get(a.slot);
            if (record != nullptr && (mipmap || min_filter || mag_filter)) {
                if (record->name == 0) {
                    GLuint name = 0;
                    qgl::glGenTextures(1, &name);
                    record->set_name_gl(name);
                }
                if (mipmap)
                    qgl::glGenerateTextureMipmap(record->name);
                if (min_filter)
                    qgl::glTextureParameteri(record->name, GL_TEXTURE_MIN_FILTER, (GLint)min_filter);
                if (mag_filter)
                    qgl::glTextureParameteri(record->name, GL_TEXTURE_MAG_FILTER, (GLint)mag_filter);
            }
        } else if (mipmap || min_filter || mag_filter) {
            // Without direct state access the texture must be bound to be changed, so the flag
            // asks for the old binding to be restored at the end.
            c_tex2d::bind_slot(a.slot);
            binding_changed = true;
            if (mipmap)
                qgl::glGenerateMipmap(GL_TEXTURE_2D);
            if (min_filter)
                qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)min_filter);
            if (mag_filter)
                qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLint)mag_filter);
        }

        if (a.on_cpu) {
            PUSH_RANGE_DIRECT("PBO Read Pixels", RANGE_COLOR);
            readback_job job{a.slot,      a.pixel_format_used, GL_COLOR_ATTACHMENT0 + (UINT32)index,
                             a.on_cpu_use_pbo, a.pbo,          &a.pbo_last,
                             a.pbo_filled, false, k};
            read_back(st, job);
            POP_RANGE_DIRECT();
        }
    }

    // A depth render buffer has no bank slot, so only a depth texture is published.
    if (m->depth_use && m->depth_as_texture)
        GOL::fbo_output_set_depth(m->depth_slot_used);

    if (m->depth_use && m->depth_on_cpu) {
        PUSH_RANGE_DIRECT("PBO Read Depth Pixels", RANGE_COLOR);
        // A depth texture is read into its own slot; for a render buffer the asked slot only names
        // the image that receives the copy.
        const INT32 slot = m->depth_as_texture ? m->depth_slot_used
                                               : (tex_bank_2d_present() ? tex_bank_2d.index_valid(m->depth_bind_2d_asked)
                                                              : m->depth_bind_2d_asked);
        readback_job job{slot,
                         c_fbo::depth_pixel_format(m->depth_format),
                         GL_DEPTH_ATTACHMENT,
                         m->depth_on_cpu_use_pbo,
                         m->depth_pbo,
                         &m->depth_pbo_last,
                         m->depth_pbo_filled,
                         true,
                         0};
        read_back(st, job);
        POP_RANGE_DIRECT();
    }

    // Must follow all reads, since they take their pixels from the module's frame buffer.
    GOL::bind_framebuffer(0);
    if (binding_changed)
        c_tex2d::bind_slot(remembered);
    POP_RANGE_DIRECT();
}

}  // namespace fbo
