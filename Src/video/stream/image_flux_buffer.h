#pragma once
// c_image_flux_buffer: the image ring of a frame stream: the last n frames
// as ready-converted 2D images. The producer (the source's thread) takes the
// image to write without ever waiting for the consumer; the consumer (the
// view thread) takes the newest image or one by sequence number. The ring's
// own header describes the frames every image has; it holds no pixels.
// Lock order: the ring's mutex, then an image's lock.
#include <atomic>
#include <deque>

#include "image/img_base.h"

class c_img_2d;

class c_image_flux_buffer : public c_img_base {
public:
    c_image_flux_buffer();
    // Deletes every image of both lists (each taken under its lock) while
    // holding the mutex, then the mutex.
    ~c_image_flux_buffer() override;
    c_image_flux_buffer(const c_image_flux_buffer&) = delete;
    c_image_flux_buffer& operator=(const c_image_flux_buffer&) = delete;

    // Refills the ring with n new empty images sized by sync_low; nothing
    // when n is already the count. The frames held are lost; the sequence
    // number goes on.
    void set_image_nb(INT32 width, INT32 height, INT32 pixel_format, INT32 n);
    // Sizes every image (each under its lock) and the header; nothing for a
    // width or height that is not positive; a null ring prints its debug
    // line and does nothing.
    static void sync_low(c_image_flux_buffer* ring, INT32 width, INT32 height, INT32 pixel_format);
    // True when the header's size or format differ from these (read under
    // the mutex).
    bool header_differs(INT32 width, INT32 height, INT32 pixel_format);

    // Producer side: the next image to write (never handed out, else the
    // oldest handed out), moved to the newest place, locked when the mutex
    // is in use. Null when there is no image, or when that image is being
    // read (the drop is counted by the texture flux master).
    c_img_2d* get_free_image_locked();
    // The same for up to n images under one hold of the mutex (a producer
    // that writes two images of one frame never asks the ring while it holds
    // an image). The count handed out into out[]; it stops at the first
    // image that cannot be had.
    INT32 get_free_images_locked(c_img_2d** out, INT32 n);
    // Consumer side: the image of that sequence number (latest: the newest),
    // taken under its lock when the mutex is in use (locked then set true;
    // left untouched when no image is given). Null, with its line, for a
    // number the ring does not hold; null for an image marked as holding no
    // data.
    c_img_2d* lock_and_get_image_index(INT32 index, bool latest, bool* locked);

    // The consumer's take of a frame (an image it holds) into an image of its
    // own, at least as large: with `exchange`, when the two are alike
    // (c_img_base::exchange_pixels) and the target's lock is free, they
    // exchange their buffers, and the ring image then holds the target's
    // earlier pixels for the producer to write over; otherwise the frame's
    // rows go into the target's top-left corner, or, when it cannot hold
    // them as they are, through the image conversion's copy. The target
    // takes the frame's red/blue label, is stamped and kept on the CPU. A
    // caller that reads the frame again afterwards passes exchange false.
    static void take_frame(c_img_2d* target, c_img_2d* frame, bool exchange);

    // Deletes every image of both lists; the count is kept.
    void clear();
    // Deletes the images of one list, each taken under its lock first.
    static void delete_images(std::deque<c_img_2d*>& list);
    void next_image_index() { _image_index.fetch_add(1); }
    void reset_image_index() { _image_index.store(-1); }
    INT32 image_index() const { return _image_index.load(); }
    // Switches the locking on or off (under the mutex when it was on).
    void set_use_mutex(bool on);
    bool use_mutex() const { return _use_mutex.load(); }
    // Images handed out and not yet recycled, and never handed out.
    INT32 used_nb();
    INT32 free_nb();

    std::deque<c_img_2d*> _images_free;  // not handed out since the ring was filled
    std::deque<c_img_2d*> _images_used;  // handed out, oldest at the front
    INT32 _image_nb = 0;                 // images the ring was filled with
    qvk::c_mutex* _mutex = nullptr;      // guards the lists, the count and the sequence number
    std::atomic<bool> _use_mutex{false};  // the stream's threaded flag
    std::atomic<INT32> _image_index{-1};  // sequence number of the newest used image
    const void* _owner = nullptr;        // the stream or the texture that deletes the ring

private:
    // The list an image is taken from, null when both are empty.
    std::deque<c_img_2d*>* source_list();
    // One image under the held mutex (see get_free_image_locked).
    c_img_2d* take_one();
    void lock_ring();
    void unlock_ring();
};
