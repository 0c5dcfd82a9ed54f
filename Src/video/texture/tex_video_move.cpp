// c_tex_video::move_video_flux: one frame of a slot from its ring into the
// 2D bank, its upload, the remanence blend and the texture coordinates; and
// the value a trax reads of a video texture. Holds the move_video_flux and
// tex_video_value parts of video/texture/tex_video.h. View thread only.
#include <cmath>
#include <new>

#include "base/clock.h"
#include "base/print.h"
#include "base/spy.h"
#include "gol/core/gol_settings.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_pbo.h"
#include "image/remanence.h"
#include "video/stream/image_flux.h"
#include "video/stream/image_flux_buffer.h"
#include "video/tex_video_master.h"
#include "video/texture/tex_video.h"
#include "video/texture_flux_master.h"

namespace {

// A frame goes from the slot's stream to a CPU image of the 2D bank, then to its texture, directly
// or through a pixel buffer. flux_last_id makes a repeated call cheap, as an id already moved
// returns at once. Remanence has two routes: with the destination equal to bind_index the frame is
// blended before the one copy, otherwise the plain frame is moved first and the blended one
// follows into a second bank image. The frame may be locked in its stream, so each path after the
// fetch must reach release_frame. The read functions at the end work on the CPU pixels of the
// image at bind_out.
constexpr UINT32 RANGE_COLOR_PROCESS = 0xFF40A0E0u;

// Asked anew for each upload, so the setting can change while running; without a master the direct
// upload is used.
bool pbo_on()
{
    const c_texture_flux_master* m = c_texture_flux_master::instance;
    return m != nullptr && m->pbo_use && GOL::b_pbo_can;
}

bool timing_on()
{
    return c_tex_video_master::instance != nullptr && c_tex_video_master::instance->timing_print;
}

}  // namespace

// Slot 0 alone decides is_bgr, and the format is read before the unlock, while the frame is still
// held. The frame must not be used after this call.
void c_tex_video::release_frame(INT32 slot, c_img_2d* image, bool locked)
{
    if (image == nullptr)
        return;
    if (slot == 0)
        is_bgr = pixel_format_get(image->format).is_bgr();
    if (locked)
        image->unlock();
}

// with_remanence is a reference: when the blend object can't be allocated it is turned off and the
// plain frame still goes through. If it is still true on a true return, remanence_obj is not null,
// which move_video_flux relies on.
bool c_tex_video::prepare_move(bool& with_remanence, INT32 bind_index, INT32 remanence_dst_index)
{
    if (with_remanence) {
        PUSH_RANGE_DIRECT("Video:remanence set", RANGE_COLOR_PROCESS);
        if (remanence_obj == nullptr)
            remanence_obj = new (std::nothrow) c_remanence();
        if (remanence_obj == nullptr) {
            print_error("Error allocating remanence object");
            with_remanence = false;
        } else {
            remanence_obj->set(remanence_time, remanence_color ? 1 : 0, remanence_restart_trig ? 1 : 0,
                               remanence_diff ? 1 : 0, remanence_diff_min, remanence_diff_factor);
        }
        // The restart request has been handed to set above, so it is cleared to act once.
        remanence_restart_trig = false;
        POP_RANGE_DIRECT();
    }
    c_bind_img<c_img_2d>* bank = bind_img_global.bank_2d;
    if (bank == nullptr)
        return false;
    if (!bank->is_index_valid(bind_index)) {
        if (!with_remanence)
            return false;
        if (!bank->is_index_valid(remanence_dst_index))
            return false;
    }
    return true;
}

// True also means that there was nothing new to move. The remanence settings are refreshed before
// that test, so they are taken even when the frame is unchanged.
bool c_tex_video::move_video_flux(INT32 slot, INT32 bind_index, bool keep_on_cpu, bool move_to_tex,
                                  bool with_remanence, INT32 remanence_dst_index)
{
    if (slot < 0 || slot >= SLOT_NB)
        return false;
    if (!prepare_move(with_remanence, bind_index, remanence_dst_index))
        return false;
    c_image_flux* stream = flux[slot];
    if (stream == nullptr) {
        debug_break("%s() we have a NULL image_flux for flux %d. this should not happen", "c_tex_video::move_video_flux",
                    slot);
        return false;
    }
    // Read before the frame is fetched: if the stream's id changes in between, the older id is
    // stored and the next call moves again instead of missing a frame.
    const UINT32 id = stream->_id_unique.load();
    if (id == flux_last_id[slot])
        return true;
    bool locked = false;
    c_img_2d* frame = stream->lock_and_get_image_index(flux_image_index[slot], &locked);
    if (frame == nullptr) {
        print_error("nothing ready in image_flux %d", slot);
        return false;
    }
    // Noted before the checks below, so a bad frame is reported once and not tried again until the
    // id changes. A frame that was not ready has returned earlier and is retried.
    flux_last_id[slot] = id;
    if (frame->data == nullptr || !frame->is_valid("c_img_base::is_valid")) {
        debug_break("%s() we have a invalid image for flux %d. this should not happen", "c_tex_video::move_video_flux",
                    slot);
        release_frame(slot, frame, locked);
        return false;
    }
    const INT32 w = stream->_size_x.load();
    const INT32 h = stream->_size_y.load();
    c_bind_img<c_img_2d>* bank = bind_img_global.bank_2d;
    // The bank image may be larger than the frame, which is why the texture coordinates are worked
    // out from both sizes further down.
    c_img_2d* target = bank->get_img_ignore_bgr(bind_index, frame->format, w, h, texture_size_min, texture_def);
    if (target == nullptr) {
        debug_break("%s() on flux %d, we can't get img instance for bind %d, this should not happen",
                    "c_tex_video::move_video_flux", slot, bind_index);
        release_frame(slot, frame, locked);
        return false;
    }
    PUSH_RANGE_DIRECT("Video:process", RANGE_COLOR_PROCESS);
    // Kept now, before the copy and the upload work on the image; it tells the pixel buffer
    // whether it needs a new allocation.
    const bool target_changed = target->changed != 0;
    // Blended in place, so the single copy below already carries the result. Clearing the flag
    // then makes the rest treat it as a plain frame.
    if (with_remanence && remanence_dst_index == bind_index) {
        remanence_obj->apply(frame);
        with_remanence = false;
    }
    const bool timing = timing_on();
    if (timing)
        stamp_copy_begin = clock_counter();
    c_pbo* pbo = pbo_on() ? flux_pbo[slot] : nullptr;
    if (!debug_skip_memcpy) {
        // The frame is read again below only for a pixel buffer or a blend
        // into another slot; otherwise the bank image takes its buffer.
        if (keep_on_cpu || pbo == nullptr)
            c_image_flux_buffer::take_frame(target, frame, pbo == nullptr && !with_remanence);
        if (pbo != nullptr) {
            if (target_changed)
                pbo->alloc_for_image(frame, bind_index);
            pbo->load_data(frame, bind_index);
        }
    }
    // Tells the end of the method whether the frame still has to be released, so that it happens
    // exactly once. For a blend into another image it stays held until the blended pixels are
    // copied.
    bool held = true;
    if (!with_remanence) {
        release_frame(slot, frame, locked);
        held = false;
    }
    if (timing)
        stamp_copy_end = stamp_gpu_begin = clock_counter();
    if (move_to_tex && !debug_skip_memcpy) {
        // The texture is bound first because the upload that follows works on the bound one.
        bank->bind_tex(bind_index);
        if (pbo != nullptr)
            pbo->move_to_gpu(target, mipmap_generate);
        else
            target->move_to_gpu("tex_video flux ");
    }
    if (timing)
        stamp_gpu_end = clock_counter();
    POP_RANGE_DIRECT();

    const INT32 big_w = target->width;
    const INT32 big_h = target->height;
    if (big_w > 0 && big_h > 0) {
        // A 640 wide frame in a 1024 wide image with tex_pos_u 0.5 has 384 spare texels: the
        // origin is -192 / 1024 = -0.1875 and the size 640 / 1024 = 0.625. The inner cast to INT32
        // keeps the offset on whole texels.
        tex_u_origin = -static_cast<FLOAT32>(static_cast<INT32>(static_cast<FLOAT32>(big_w - w) * tex_pos_u)) /
                       static_cast<FLOAT32>(big_w);
        tex_v_origin = -static_cast<FLOAT32>(static_cast<INT32>(static_cast<FLOAT32>(big_h - h) * tex_pos_v)) /
                       static_cast<FLOAT32>(big_h);
        tex_u_size = static_cast<FLOAT32>(w) / static_cast<FLOAT32>(big_w);
        tex_v_size = static_cast<FLOAT32>(h) / static_cast<FLOAT32>(big_h);
    }

    if (with_remanence) {
        // Changes the frame's own pixels, so it must come after the plain frame was copied and
        // uploaded.
        remanence_obj->apply(frame);
        c_img_2d* blended = bank->get_img(remanence_dst_index, frame->format, w, h, texture_size_min, texture_def,
                                          "c_tex_video::move_video_flux");
        if (blended != nullptr) {
            PUSH_RANGE_DIRECT("Video:remanence move to gpu", RANGE_COLOR_PROCESS);
            const bool blended_changed = blended->changed != 0;
            const bool use_pbo = pbo_on();
            if (!debug_skip_memcpy) {
                // The last argument is false so that the frame keeps its buffer, which load_data
                // reads next.
                c_image_flux_buffer::take_frame(blended, frame, false);
                if (use_pbo) {
                    if (remanence_pbo == nullptr)
                        remanence_pbo = new c_pbo();
                    if (blended_changed)
                        remanence_pbo->alloc_for_image(frame, remanence_dst_index);
                    remanence_pbo->load_data(frame, remanence_dst_index);
                }
            }
            release_frame(slot, frame, locked);
            held = false;
            if (move_to_tex && !debug_skip_memcpy) {
                bank->bind_tex(remanence_dst_index);
                if (use_pbo && remanence_pbo != nullptr)
                    remanence_pbo->move_to_gpu(blended, mipmap_generate);
                else
                    blended->move_to_gpu("tex_video remanence");
            }
            POP_RANGE_DIRECT();
        }
    }
    // Reached with the frame still held when the bank gave no image for the blend.
    if (held)
        release_frame(slot, frame, locked);
    return true;
}

// For what, 0 to 4 is a pixel component at u, v, 5 the image index and 6 is 1 when slot 0 has a
// new frame. The last two need no bank image. On false, out is left as it was.
bool tex_video_value(c_obj_ui* object, INT32 image, INT32 what, FLOAT32 u, FLOAT32 v, double& out)
{
    (void)image;
    c_tex_video* texture = dynamic_cast<c_tex_video*>(object);
    if (texture == nullptr)
        return false;
    switch (what) {
    case 5: out = texture->image_index; return true;
    case 6: out = texture->flux_new[0] ? 1.0 : 0.0; return true;
    default: break;
    }
    if (what < 0 || what > 4)
        return false;
    c_bind_img<c_img_2d>* bank = bind_img_global.bank_2d;
    c_img_2d* frame = bank != nullptr ? bank->img_at(texture->bind_out) : nullptr;
    if (frame == nullptr || frame->data == nullptr)
        return false;
    out = frame->get_valid_value_from_uv(u, v, false, static_cast<img_component>(what), false);
    return true;
}

bool tex_video_color(c_obj_ui* object, INT32 image, FLOAT32 u, FLOAT32 v, bool clamp, FLOAT32 out[3])
{
    (void)image;
    c_tex_video* texture = dynamic_cast<c_tex_video*>(object);
    if (texture == nullptr || out == nullptr)
        return false;
    c_bind_img<c_img_2d>* bank = bind_img_global.bank_2d;
    c_img_2d* frame = bank != nullptr ? bank->img_at(texture->bind_out) : nullptr;
    if (frame == nullptr || frame->data == nullptr || !frame->is_valid("c_img_base::is_valid"))
        return false;
    // Set to black first, so the caller has defined values even if the lookup writes nothing.
    out[0] = out[1] = out[2] = 0;
    c_img_2d::get_color3r_from_uv_nearest(frame, out, u, v, clamp);
    return true;
}
