// The frame stream: format choice, geometry, and the conversion of each
// frame into its ring. got_frame and move_frame run on the producer's thread
// (the view thread for a stream that is not threaded).
#include "video/stream/image_flux.h"

#include <cstdint>

#include "base/clock.h"
#include "base/mem.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "base/spy.h"
#include "gol/tex/pixel_format.h"
#include "image/convert/img_conv.h"
#include "image/convert/img_conv_request.h"
#include "image/img_2d.h"
#include "object/speed.h"
#include "video/stream/image_flux_buffer.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

// A frame enters through one of the two got_frame calls, and both hand a move to deliver, which
// settles format and size, matches the ring to them, locks one or two ring images and runs the
// move on each. The move either lets the source write straight into the image or converts through
// move_frame, and both end in move_done, which fixes the red/blue label and publishes a new id.
// Sizes, formats and the id are atomics because they are shared between threads. A failed move
// marks its image no_data instead of stopping the stream.
image_flux_services image_flux_service;
std::atomic<INT32> c_image_flux::flux_count{0};

namespace {

constexpr UINT32 RANGE_COLOR_FRAME = 0xFF20C0A0u;
constexpr INT32 ADDRESS_COUNT_MAX = 32;

// Reads the conversion flags of the source's table entry. Targets outside these five answer false,
// so destination_format decides the floating-point formats by itself.
bool converts_to(INT32 source, qvk::PIXEL_FORMAT target)
{
    const pixel_format_entry& e = pixel_format_get(source);
    switch (target) {
    case qvk::RED_INT8: return e.to_r8 != 0;
    case qvk::RED_INT16: return e.to_r16 != 0;
    case qvk::RGBA_INT8: return e.to_rgba8 != 0;
    case qvk::BGRA_INT8: return e.to_bgra8 != 0;
    case qvk::RGB_INT8: return e.to_rgb8 != 0;
    default: return false;
    }
}

// The red-first member of a format's red/blue pair: the format itself when
// it is red first or has no twin.
qvk::PIXEL_FORMAT red_first_of(qvk::PIXEL_FORMAT format)
{
    // A blue-first format without a twin is returned as it is, so callers must not assume that the
    // result is red first.
    const pixel_format_entry& e = pixel_format_get(format);
    return e.is_bgr() && e.swapped_format != qvk::UNKNOWN ? e.swapped_format : format;
}

// Lines a source may bring with every frame: once per site, then counted.
c_print_repeat& stream_error_repeat()
{
    // One rule serves got_frame and move_frame; the site text before the bar tells their lines
    // apart.
    static c_print_repeat rule;
    return rule;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// The setting for all streams, false while no video master exists. move_done combines it with the
// stream's own flag.
bool video_flip_bgr()
{
    return c_tex_video_master::instance != nullptr && c_tex_video_master::instance->flip_bgr;
}

}  // namespace

c_image_flux::c_image_flux(c_image_flux_buffer* shared_ring, bool threaded) : _threaded(threaded)
{
    // A ring passed in belongs to someone else and must outlive this stream. One made here is
    // marked with _owner, which the destructor checks before deleting.
    _buffer = shared_ring;
    if (_buffer == nullptr) {
        _buffer = new c_image_flux_buffer();
        _buffer->_owner = this;
    }
    // Also done on a shared ring, so joining one resets its image index for its other users too.
    _buffer->reset_image_index();
    _speed = new c_speed(false, 0, nullptr, "image flux");
    _flux_number = flux_count.fetch_add(1) + 1;
    UINT32 id = 0;
    id_unique::positif_32(&id);
    _id_unique.store(id);
}

c_image_flux::~c_image_flux()
{
    if (_buffer != nullptr && _buffer->_owner == this)
        delete _buffer;
    _buffer = nullptr;
    delete _speed;
}

// Null detaches without a message. A different texture is reported but still takes the place of
// the old one.
void c_image_flux::set_tex_video(c_tex_video* texture)
{
    if (texture != nullptr && _p_tex_video != nullptr && _p_tex_video != texture)
        debug_break("%s() tex_video already assigned", "c_image_flux::set_tex_video");
    _p_tex_video = texture;
}

// Indexes outside 1 to 7, with 0 among them, give UNKNOWN, which sends destination_format to its
// default branch and so to the source's preferred format.
INT32 c_image_flux::force_format_map(INT32 index)
{
    switch (index) {
    case 1: return qvk::RED_INT8;
    case 2: return qvk::RED_INT16;
    case 3: return qvk::RGB_INT8;
    case 4: return qvk::RGBA_INT8;
    case 5: return qvk::BGRA_INT8;
    case 6: return qvk::RGBA_FP32;
    case 7: return qvk::RGBA_FP16;
    default: return qvk::UNKNOWN;
    }
}

void c_image_flux::set_frame_format(INT32 width, INT32 height, INT32 pixel_format)
{
    INT32 proposed = pixel_format_get(pixel_format).preferred_format;
    if (force_format_map(_force_format) == qvk::BGRA_INT8)
        proposed = qvk::BGRA_INT8;
    // Stored on every call, outside the size test below: two source formats can share a preferred
    // format, and the change of source would otherwise go unnoticed.
    _format_default.store(proposed);
    _format_src.store(pixel_format);
    if (width != _src_size_x.load() || height != _src_size_y.load() || proposed != _format_dst.load()) {
        // The source size is what the producer brings; _size_x and _size_y are what the ring gets.
        // They start equal, and deliver lowers the second pair for crop and field separation.
        _src_size_x.store(width);
        _size_x.store(width);
        _src_size_y.store(height);
        _size_y.store(height);
        _format_dst.store(proposed);
    }
}

// Sets size and destination only. Source format and default format stay as set_frame_format left
// them, and deliver may still replace the destination if the source can't be converted to it.
void c_image_flux::set_size(INT32 width, INT32 height, INT32 destination_format)
{
    if (width == _src_size_x.load() && height == _src_size_y.load() && destination_format == _format_dst.load())
        return;
    _src_size_x.store(width);
    _size_x.store(width);
    _src_size_y.store(height);
    _size_y.store(height);
    _format_dst.store(destination_format);
}

// Rounds a row up to 32 bits, or to whole bytes when the master says rows are not aligned: 24 bits
// by 5 pixels is 120 bits, giving 16 or 15 bytes. Without a master, rows count as aligned. The
// 64-bit product keeps wide images from overflowing.
INT32 c_image_flux::bytes_per_row(INT32 bits_per_pixel, INT32 width)
{
    const bool aligned = c_tex_video_master::instance == nullptr || c_tex_video_master::instance->src_aligned_4;
    const INT64 bits = static_cast<INT64>(bits_per_pixel) * width;
    const INT64 unit = aligned ? 32 : 8;
    return static_cast<INT32>((bits + unit - 1) / unit * unit / 8);
}

// Takes the forced format, or the current one when nothing is forced, and walks down to the
// nearest format the source converts to. A grey request on a source with no to_r8 becomes RGBA,
// then BGRA. If nothing fits, the 8-bit four-channel and grey requests keep the current format,
// while RGB and floating point return to the default.
INT32 c_image_flux::destination_format() const
{
    const INT32 src = _format_src.load();
    const INT32 current = _format_dst.load();
    const INT32 fallback = _format_default.load();
    const INT32 m = _force_format != 0 ? force_format_map(_force_format) : current;
    switch (m) {
    case qvk::RED_INT8:
        if (converts_to(src, qvk::RED_INT8))
            return qvk::RED_INT8;
        if (converts_to(src, qvk::RGBA_INT8))
            return qvk::RGBA_INT8;
        if (converts_to(src, qvk::BGRA_INT8))
            return qvk::BGRA_INT8;
        return current;
    case qvk::RED_INT16:
        if (converts_to(src, qvk::RED_INT16))
            return qvk::RED_INT16;
        if (converts_to(src, qvk::RGBA_INT8))
            return qvk::RGBA_INT8;
        return current;
    case qvk::BGRA_INT8:
        if (converts_to(src, qvk::BGRA_INT8))
            return qvk::BGRA_INT8;
        if (converts_to(src, qvk::RGBA_INT8))
            return qvk::RGBA_INT8;
        return current;
    case qvk::RGBA_INT8:
        if (converts_to(src, qvk::RGBA_INT8))
            return qvk::RGBA_INT8;
        if (converts_to(src, qvk::BGRA_INT8))
            return qvk::BGRA_INT8;
        if (converts_to(src, qvk::RED_INT8))
            return qvk::RED_INT8;
        return current;
    case qvk::RGB_INT8: return converts_to(src, qvk::RGB_INT8) ? qvk::RGB_INT8 : fallback;
    case qvk::RGBA_FP32:
        return src == qvk::RGBA_INT8 || src == qvk::BGRA_INT8 ? qvk::RGBA_FP32 : fallback;
    case qvk::RGBA_FP16:
        return src == qvk::RGBA_INT8 || src == qvk::BGRA_INT8 ? qvk::RGBA_FP16 : fallback;
    default: return fallback;
    }
}

// Finds how many buffers the producer cycles through by waiting for the first address to return:
// A, B, C, A stops at the fourth call and reports 3. It serves the log only.
void c_image_flux::count_source_address(const void* source)
{
    if (_src_address_count > ADDRESS_COUNT_MAX)
        return;
    const bool verbose = c_texture_flux_master::instance != nullptr && c_texture_flux_master::instance->verbose;
    _src_address_count++;
    if (verbose)
        print_good_news("image flux %d (%d) image buffer address -> 0x%x", _flux_number, _src_address_count,
                        static_cast<UINT32>(reinterpret_cast<uintptr_t>(source)));
    if (_src_address_count == 1) {
        _first_src_address = source;
    } else if (source == _first_src_address) {
        if (verbose)
            print_good_news("image flux %d image buffer nb is %d", _flux_number, _src_address_count - 1);
        // Past the limit, so the test at the top ends the counting for the rest of the stream's
        // life.
        _src_address_count = ADDRESS_COUNT_MAX + 1;
    } else if (_src_address_count == ADDRESS_COUNT_MAX) {
        if (verbose)
            print_good_news("image flux %d have more image buffer than %d. stop counting.", _flux_number,
                            ADDRESS_COUNT_MAX);
    }
}

void c_image_flux::got_frame(const void* source, C_PCHAR caller, INT32 stride, bool fill_alpha)
{
    // Checked before deliver, so a null frame takes no ring image and leaves the last picture in
    // place. The message is admitted by the repeat rule, since a broken source could send one with
    // every frame.
    if (source == nullptr) {
        if (stream_error_repeat().admit("c_image_flux::got_frame|null source", tell_repeats,
                                          "c_image_flux::got_frame() got a null source frame"))
            debug_break("%s() got a null source frame", "c_image_flux::got_frame");
        return;
    }
    deliver(source, caller, [&](c_img_2d* image, bool second_field) {
        move_frame(source, stride, image, second_field, fill_alpha, caller);
    });
}

void c_image_flux::got_frame(image_flux_source& source, C_PCHAR caller, bool fill_alpha)
{
    // The source's own pixels are made once, for the first image that is
    // not written directly.
    const void* pixels = nullptr;
    // Filled in by frame_pixels. If it stays 0, move_frame works out the row size from the source
    // format.
    INT32 stride = 0;
    bool asked = false;
    deliver(source.frame_address(), caller, [&](c_img_2d* image, bool second_field) {
        bool bottom_first = false;
        // Tries the direct route first. A refusal by plain_move or by write_frame falls through to
        // the conversion below, so a source may decline any frame.
        if (plain_move(image, bottom_first)) {
            image_to_ring_format(image);
            // Written red first whatever the ring's order (see move_done).
            const qvk::PIXEL_FORMAT written = red_first_of(image->format);
            if (source.write_frame(image->data, image->stride, written, bottom_first,
                                   fill_alpha && image->channel_nb == 4)) {
                // Label, stamp and no_data are set by hand because nothing else on this route does
                // it. The label must be in place before move_done, which reads it to decide on the
                // red/blue swap.
                image->format = written;
                image->stamp();
                image->no_data = 0;
                move_done(image);
                _frames_direct.fetch_add(1);
                return;
            }
        }
        // A separate flag, because null is a valid answer: with two fields, a source that failed
        // for the first image is not asked again for the second.
        if (!asked) {
            pixels = source.frame_pixels(stride);
            asked = true;
        }
        if (pixels == nullptr) {
            image->no_data = 1;
            return;
        }
        move_frame(pixels, stride, image, second_field, fill_alpha, caller);
    });
}

// Runs the whole frame around a move that is called once for each ring image obtained. Everything
// between the task, speed and range calls must fall through to the end, as an early return would
// leave them open.
template <class MOVE>
void c_image_flux::deliver(const void* address, C_PCHAR caller, const MOVE& move)
{
    PUSH_RANGE_DIRECT("got_frame", RANGE_COLOR_FRAME);
    _speed->start();
    count_source_address(address);

    const INT32 chosen = destination_format();
    if (chosen != _format_dst.load())
        _format_dst.store(chosen);

    INT32 size_x = _src_size_x.load();
    INT32 size_y = _src_size_y.load();
    // Cleared for each frame because plain_move and move_frame read them later to know which axis
    // is really cropped.
    _crop_x_on = _crop_y_on = false;
    if (_crop) {
        // A crop that leaves nothing is ignored on that axis alone: width 640 with 600 left and
        // 100 right gives -60, so the full width is kept while the height may still be cropped.
        const INT32 w = size_x - _crop_right - _crop_left;
        if (w > 0) {
            size_x = w;
            _crop_x_on = true;
        }
        const INT32 h = size_y - _crop_top - _crop_bottom;
        if (h > 0) {
            size_y = h;
            _crop_y_on = true;
        }
    }
    // After the crop, since each field holds every other line of the cropped picture: 1080 lines
    // become 540.
    if (_one_field)
        size_y >>= 1;
    // Must be stored before the moves run, because they reject an image whose size differs from
    // these values.
    _size_x.store(size_x);
    _size_y.store(size_y);

    _buffer->set_use_mutex(_threaded);
    // The ring is brought to the new size and format before images are taken from it, so a change
    // of geometry applies to this very frame.
    if (_buffer->header_differs(size_x, size_y, _format_dst.load()))
        c_image_flux_buffer::sync_low(_buffer, size_x, size_y, _format_dst.load());

    const bool timing = convert_timing_print;
    if (timing)
        _time_start = clock_counter();

    // The compute master's slot is taken before any ring image is held, so
    // that a producer waiting for a slot never holds an image the view
    // thread waits for.
    const bool counted = _threaded && image_flux_service.task_begin != nullptr;
    if (counted)
        image_flux_service.task_begin();
    c_img_2d* images[2] = {nullptr, nullptr};
    // May return fewer images than asked. With none, the frame is dropped, but the task slot and
    // the timers are still closed below.
    const INT32 got = _buffer->get_free_images_locked(images, _one_field ? 2 : 1);
    if (got > 0) {
        // With field separation the newest image holds the first field and
        // is converted first; the one before it holds the second field.
        if (got == 2) {
            move(images[1], false);
            if (_threaded)
                images[1]->unlock();
        }
        // The second-field flag is true here even for a whole frame; move_frame looks at it only
        // when fields are separated.
        move(images[0], true);
        if (_threaded)
            images[0]->unlock();
        if (timing) {
            _time_end = clock_counter();
            print_debug("Frame conversion for %s (%s) : %d us", caller ? caller : "", _name.c_str() ? _name.c_str() : "",
                        static_cast<INT32>(qpc_delta_us(_time_end, _time_start)));
        }
    }
    // Tests the value kept from the start, so a slot is given back only if this frame took one.
    if (counted && image_flux_service.task_end != nullptr)
        image_flux_service.task_end();
    _speed->stop();
    POP_RANGE_DIRECT();
}

namespace {

// The 8-bit formats whose moves into one another only order the channels.
bool byte_rgb_order(INT32 format)
{
    return format == qvk::RGB_INT8 || format == qvk::BGR_INT8 || format == qvk::RGBA_INT8 ||
           format == qvk::BGRA_INT8;
}

}  // namespace

// True when a frame needs nothing but channel order and perhaps a vertical flip, so that the
// source can write it itself. An option added to move_frame that alters pixels needs a test here
// too, or direct frames would ignore it. bottom_first is set only when the answer is true.
bool c_image_flux::plain_move(const c_img_2d* image, bool& bottom_first) const
{
    if (_p_tex_video == nullptr || image == nullptr || image->data == nullptr)
        return false;
    if (image->width != _size_x.load() || image->height != _size_y.load())
        return false;
    const INT32 src_format = _format_src.load();
    if (!byte_rgb_order(src_format) || !byte_rgb_order(image->format))
        return false;
    // The crop flags are this frame's, set by deliver, so a crop that was ignored for being too
    // large does not block the direct route.
    if (_crop_x_on || _crop_y_on || _flip_horizontal || _one_field || _threshold_active || _incrust != nullptr)
        return false;
    // These four values are the identity range; any other calls for real arithmetic on the pixels.
    if (_luma_min != 0.0f || _luma_max != 1.0f || _luma_low != 0.0f || _luma_high != 1.0f)
        return false;
    // The vertical order as move_frame asks it of the conversion (none of
    // these formats has the opposite row order of packed YUV).
    bottom_first = _src_flip_vertical != _flip_vertical;
    return true;
}

// Undoes the label move_done left on this image in an earlier round: in a BGRA ring an image
// marked RGBA becomes BGRA again. Formats that are not twins are left alone, as relabelling them
// would misdescribe the data.
void c_image_flux::image_to_ring_format(c_img_2d* image) const
{
    const qvk::PIXEL_FORMAT ring_format = _buffer->format;
    if (image->format != ring_format && pixel_format_get(ring_format).swapped_format == image->format)
        image->format = ring_format;
}

void c_image_flux::move_done(c_img_2d* image)
{
    // The image holds the frame's colours in the order its format says
    // (red first for every format with a twin); the red/blue flip is a
    // relabelling to the blue-first twin, which shows red and blue swapped.
    const bool blue_first = pixel_format_get(image->format).is_bgr();
    // The two flips are joined with or, so setting both still swaps once and they don't cancel.
    const bool wanted = video_flip_bgr() || _flip_bgr;
    if (blue_first != wanted) {
        // A format without a red/blue twin keeps its own.
        const qvk::PIXEL_FORMAT twin = pixel_format_get(image->format).swapped_format;
        if (twin != qvk::UNKNOWN)
            image->format = twin;
    }
    // destination_format starts from this value at the next frame unless a format is forced, so
    // the label chosen here carries forward.
    _format_dst.store(image->format);
    // A new id for each finished image lets a reader see that the content changed.
    UINT32 id = 0;
    id_unique::positif_32(&id);
    _id_unique.store(id);
    image->file_name.clear();
}

// Builds one conversion request from the stream's settings and has the image convert itself.
// deliver ignores the result, so a failure shows only through no_data. On failure move_done is
// skipped, and the stream's format and id stay those of the last good frame.
bool c_image_flux::move_frame(const void* source, INT32 stride, c_img_2d* image, bool second_field, bool fill_alpha,
                              C_PCHAR caller)
{
    if (image == nullptr)
        return false;
    if (_p_tex_video == nullptr) {
        if (stream_error_repeat().admit("c_image_flux::move_frame|no texture", tell_repeats,
                                          "c_image_flux::move_frame() _p_tex_video is NULL"))
            print_error("%s() _p_tex_video is NULL", "c_image_flux::move_frame");
        image->no_data = 1;
        return false;
    }
    const INT32 size_x = _size_x.load();
    const INT32 size_y = _size_y.load();
    if (image->width != size_x || image->height != size_y) {
        image->no_data = 1;
        return false;
    }
    const INT32 src_format = _format_src.load();
    const pixel_format_entry& src_entry = pixel_format_get(src_format);
    // Uses the full source width, not the cropped one, since rows in memory keep their length.
    if (stride == 0)
        stride = bytes_per_row(src_entry.bits_per_pixel, _src_size_x.load());

    image_to_ring_format(image);

    st_img_conv request(size_x, size_y, false);
    request.user_flag = _flip_horizontal ? 1 : 0;
    // Two flips cancel each other. Packed YUV counts its rows the other way, so the answer is
    // inverted: with neither flip set, a YUV source has flip 1 and an RGB source 0.
    bool flip = _src_flip_vertical != _flip_vertical;
    if (src_entry.is_yuv)
        flip = !flip;
    request.flip = flip ? 1 : 0;
    request.one_field = _one_field ? 1 : 0;
    // The first field takes the even lines and the second the odd ones, and _field_flip_order
    // exchanges them.
    if (_one_field)
        request.odd_field = (second_field != _field_flip_order) ? 1 : 0;
    // The request holds only a pointer to this local, so it must live until copy_from_src returns.
    const st_img_threshold threshold{_threshold, _y_factor, _y_offset};
    request.threshold = _threshold_active ? &threshold : nullptr;
    // A blue-first ring image (the YUV formats' choice) is written red
    // first and labelled so: see move_done.
    const qvk::PIXEL_FORMAT written = red_first_of(image->format);
    // Ring BGRA gives written RGBA and a swap of 1; ring RGBA gives 0. The image's own label
    // changes only after the copy succeeds.
    request.swap_rb = written != image->format ? 1 : 0;
    request.alpha = 255;
    request.alpha_value = 1.0f;
    request.grey_low = _luma_min;
    request.grey_high = _luma_max;
    request.disp_low = _luma_low;
    request.disp_high = _luma_high;
    request.x = 0;
    request.y = 0;
    request.lut = nullptr;
    if (_incrust != nullptr) {
        // Brought up to date before the pointer is taken. Clearing fill_alpha must come before
        // force_alpha is computed, so that a table is never combined with a forced alpha.
        _incrust->update_lut();
        request.lut = _incrust->table;
        fill_alpha = false;
    }
    request.force_alpha = (fill_alpha && image->channel_nb == 4) ? 1 : 0;

    const UINT8* s = static_cast<const UINT8*>(source);
    // Rows start at the bottom of the picture, so only the bottom crop moves the start. The top
    // crop, like the right one, acts through the smaller size alone.
    if (_crop_y_on)
        s += static_cast<INT64>(stride) * _crop_bottom;
    // Pixels to bytes: 24 bits with 10 pixels cropped on the left skips 30 bytes.
    if (_crop_x_on)
        s += static_cast<INT64>(src_entry.bits_per_pixel) * _crop_left / 8;

    if (!image->copy_from_src(s, stride, static_cast<qvk::PIXEL_FORMAT>(src_format), request, caller)) {
        image->no_data = 1;
        return false;
    }
    image->format = written;
    move_done(image);
    return true;
}

// Without a ring the result is null and *locked is not written, so the caller should set it
// beforehand.
c_img_2d* c_image_flux::lock_and_get_image_index(INT32 index, bool* locked)
{
    if (_buffer == nullptr)
        return nullptr;
    return _buffer->lock_and_get_image_index(index, _take_latest, locked);
}

INT32 c_image_flux::get_image_index()
{
    // -1 means that there is no ring.
    return _buffer != nullptr ? _buffer->image_index() : -1;
}

void c_image_flux::reset_image_index()
{
    if (_buffer != nullptr)
        _buffer->reset_image_index();
}
