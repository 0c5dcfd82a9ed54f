// The image ring of a frame stream. Producer: the source's thread; consumer:
// the view thread; both the same thread while the mutex is off.
#include "video/stream/image_flux_buffer.h"

#include <cstring>

#include "base/print.h"
#include "image/img_2d.h"
#include "video/texture_flux_master.h"

c_image_flux_buffer::c_image_flux_buffer() : _mutex(new qvk::c_mutex()) {}

c_image_flux_buffer::~c_image_flux_buffer()
{
    // The lists are emptied under the mutex: a side still inside an
    // operation finishes it first.
    lock_ring();
    delete_images(_images_free);
    delete_images(_images_used);
    unlock_ring();
    delete _mutex;
}

// The lists are always guarded, whatever the switch says: an uncontended
// lock costs little, and the switch may change while the other side is
// inside an operation. The switch governs the images' locks.
void c_image_flux_buffer::lock_ring()
{
    _mutex->lock();
}

void c_image_flux_buffer::unlock_ring()
{
    _mutex->unlock();
}

void c_image_flux_buffer::set_use_mutex(bool on)
{
    if (_use_mutex.load() == on)
        return;
    _mutex->lock();
    _use_mutex.store(on);
    _mutex->unlock();
}

namespace {

// The frame's rows into the top-left corner of a target at least as large
// (which keeps its size, so that texture coordinates place the frame in
// it). False when it cannot hold the frame.
bool copy_rows_into(c_img_2d* target, const c_img_2d* frame)
{
    if (target->data == nullptr || frame->data == nullptr || target->width < frame->width ||
        target->height < frame->height || target->bytes_per_pixel != frame->bytes_per_pixel)
        return false;
    const size_t row = static_cast<size_t>(frame->width) * static_cast<size_t>(frame->bytes_per_pixel);
    for (INT32 y = 0; y < frame->height; y++)
        std::memcpy(target->data + static_cast<size_t>(y) * static_cast<size_t>(target->stride),
                    frame->data + static_cast<size_t>(y) * static_cast<size_t>(frame->stride), row);
    return true;
}

// The target's buffer for the frame's, under the target's lock when it is
// free at once (a reader that holds it keeps the buffer it reads; the copy
// then takes the frame instead).
bool exchange_into(c_img_2d* target, c_img_2d* frame)
{
    if (!target->try_lock())
        return false;
    const bool done = target->exchange_pixels(*frame);
    target->unlock();
    return done;
}

}  // namespace

void c_image_flux_buffer::take_frame(c_img_2d* target, c_img_2d* frame, bool exchange)
{
    if (target == nullptr || frame == nullptr)
        return;
    // The exchange stamps the target itself.
    if (exchange && exchange_into(target, frame)) {
        target->format = frame->format;
    } else if (copy_rows_into(target, frame)) {
        target->format = frame->format;
        target->stamp();
        target->no_data = 0;
    } else {
        target->copy_from_img(frame, false, false);
    }
    target->cpu_keep = 1;
}

void c_image_flux_buffer::delete_images(std::deque<c_img_2d*>& list)
{
    for (c_img_2d* image : list) {
        image->lock();
        delete image;
    }
    list.clear();
}

void c_image_flux_buffer::clear()
{
    lock_ring();
    delete_images(_images_free);
    delete_images(_images_used);
    unlock_ring();
}

void c_image_flux_buffer::set_image_nb(INT32 width, INT32 height, INT32 pixel_format, INT32 n)
{
    lock_ring();
    if (n == _image_nb) {
        unlock_ring();
        return;
    }
    delete_images(_images_free);
    delete_images(_images_used);
    unlock_ring();
    lock_ring();
    _image_nb = n;
    for (INT32 i = 0; i < n; i++) {
        c_img_2d* image = new c_img_2d();
        image->cpu_keep = 1;
        _images_free.push_back(image);
    }
    unlock_ring();
    sync_low(this, width, height, pixel_format);
}

void c_image_flux_buffer::sync_low(c_image_flux_buffer* ring, INT32 width, INT32 height, INT32 pixel_format)
{
    if (ring == nullptr) {
        print_debug("%s() called with a null pointer, returning", "c_image_flux_buffer::sync_low");
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    const qvk::PIXEL_FORMAT f = static_cast<qvk::PIXEL_FORMAT>(pixel_format);
    ring->lock_ring();
    const bool locking = ring->_use_mutex.load();
    for (std::deque<c_img_2d*>* list : {&ring->_images_free, &ring->_images_used})
        for (c_img_2d* image : *list) {
            // The consumer may be reading this image: wait for it.
            if (locking)
                image->lock();
            image->set_format_and_alloc(width, height, f, "c_image_flux_buffer::sync_low");
            image->cpu_keep = 1;
            if (locking)
                image->unlock();
        }
    const pixel_format_entry& entry = pixel_format_get(pixel_format);
    ring->width = width;
    ring->height = height;
    ring->format = f;
    ring->inv_width = static_cast<FLOAT32>(1.0 / width);
    ring->inv_height = static_cast<FLOAT32>(1.0 / height);
    ring->channel_type = entry.channel_type;
    ring->channel_nb = entry.channel_nb;
    ring->bytes_per_pixel = entry.bits_per_pixel / 8;
    ring->stride = (width * entry.bits_per_pixel / 8 + 3) & ~3;
    ring->unlock_ring();
}

bool c_image_flux_buffer::header_differs(INT32 w, INT32 h, INT32 pixel_format)
{
    lock_ring();
    const bool differs = width != w || height != h || format != pixel_format;
    unlock_ring();
    return differs;
}

std::deque<c_img_2d*>* c_image_flux_buffer::source_list()
{
    if (!_images_free.empty())
        return &_images_free;
    if (!_images_used.empty())
        return &_images_used;
    return nullptr;
}

c_img_2d* c_image_flux_buffer::take_one()
{
    std::deque<c_img_2d*>* list = source_list();
    if (list == nullptr) {
        print_error("%s() no free or used image avalaible should not happen",
                    "c_image_flux_buffer::get_free_image_locked");
        return nullptr;
    }
    c_img_2d* candidate = list->front();
    if (_use_mutex.load() && !candidate->try_lock()) {
        if (c_texture_flux_master* master = c_texture_flux_master::instance) {
            const INT32 count = master->image_flux_lock_fail.fetch_add(1) + 1;
            if (master->image_flux_lock_fail_verbose)
                print_error("%s() trying to lock an already locked image : happened %d",
                            "c_image_flux_buffer::get_free_image_locked", count);
        }
        return nullptr;
    }
    list->pop_front();
    _images_used.push_back(candidate);
    _image_index.fetch_add(1);
    return candidate;
}

c_img_2d* c_image_flux_buffer::get_free_image_locked()
{
    lock_ring();
    c_img_2d* image = take_one();
    unlock_ring();
    return image;
}

INT32 c_image_flux_buffer::get_free_images_locked(c_img_2d** out, INT32 n)
{
    INT32 got = 0;
    lock_ring();
    while (got < n) {
        c_img_2d* image = take_one();
        if (image == nullptr)
            break;
        out[got++] = image;
    }
    unlock_ring();
    return got;
}

c_img_2d* c_image_flux_buffer::lock_and_get_image_index(INT32 index, bool latest, bool* locked)
{
    lock_ring();
    const INT32 used = static_cast<INT32>(_images_used.size());
    INT32 position = used - 1;
    if (!latest)
        position += index - _image_index.load();
    if (position < 0 || position >= used) {
        unlock_ring();
        if (latest)
            print_error("%s() no _images_used", "c_image_flux_buffer::lock_and_get_image_index");
        else
            print_error("%s() no _images_used with index %d", "c_image_flux_buffer::lock_and_get_image_index",
                        position);
        return nullptr;
    }
    c_img_2d* image = _images_used[static_cast<size_t>(position)];
    const bool locking = _use_mutex.load();
    // Waits while the producer writes it; its no-data mark is read once the
    // producer is done with it.
    if (locking)
        image->lock();
    if (image->no_data) {
        if (locking)
            image->unlock();
        unlock_ring();
        return nullptr;
    }
    if (locked != nullptr)
        *locked = locking;
    unlock_ring();
    return image;
}

INT32 c_image_flux_buffer::used_nb()
{
    lock_ring();
    const INT32 n = static_cast<INT32>(_images_used.size());
    unlock_ring();
    return n;
}

INT32 c_image_flux_buffer::free_nb()
{
    lock_ring();
    const INT32 n = static_cast<INT32>(_images_free.size());
    unlock_ring();
    return n;
}
