#pragma once
// c_img_base: the header and CPU storage shared by the 2D and 3D images:
// size and pixel format (with the stride, bytes per pixel, channel count and
// channel type that follow from them), the CPU pixels (owned or a view of
// memory held elsewhere), an optional block-compressed copy for the GPU, the
// file the pixels came from, a change stamp that consumers compare, and the
// image's own mutex for the threads that fill or upload it.
#include <thread>

#include "base/mutex.h"
#include "base/o_str.h"
#include "base/types.h"
#include "gol/tex/pixel_format.h"
#include "object/obj.h"

// The byte offset of pixel (x, y) in rows of `stride` bytes, in 64 bits: an
// image past 2^31 bytes has pixels no 32-bit offset reaches.
constexpr INT64 img_pixel_offset(INT32 x, INT32 y, INT32 stride, INT32 bytes_per_pixel)
{
    return static_cast<INT64>(y) * stride + static_cast<INT64>(x) * bytes_per_pixel;
}
// The bytes of `rows` rows of `stride` bytes, in 64 bits (a negative count
// or stride counts 0).
constexpr UINT64 img_bytes(INT32 stride, INT32 rows)
{
    return static_cast<UINT64>(stride > 0 ? stride : 0) * static_cast<UINT64>(rows > 0 ? rows : 0);
}

class c_img_base : public c_obj {
public:
    c_img_base();
    ~c_img_base() override;
    c_img_base(const c_img_base&) = delete;
    c_img_base& operator=(const c_img_base&) = delete;

    // Writes a description of the image to the log.
    virtual void print();

    // Storage. alloc_data: 0, or 770 when nothing could be
    // allocated (zero size, a format that cannot be held, out of memory). A
    // block already large enough is reused without a new stamp.
    INT32 alloc_data(UINT32 size, qvk::PIXEL_FORMAT pixel_format, C_PCHAR tag);
    // The same through a pointer that may be null: 768 for no image (with
    // the debug line "%s() : try to alloc data for NULL image").
    static INT32 alloc_data(c_img_base* image, UINT32 size, qvk::PIXEL_FORMAT pixel_format, C_PCHAR tag);
    // Frees owned pixels (a viewed buffer is only forgotten) and the
    // compressed copy; the image then has no data.
    void dealloc_data();
    // Makes the image view (owned false) or own (owned true, from the memory
    // layer's aligned allocator) an outside buffer of `size` bytes; stamps it.
    void attach_data(void* pointer, UINT32 size, bool owned);
    // Gives this image the other's pixels and the other this one's, when
    // both own their buffers and have the same width, height, bytes a pixel,
    // stride and data size, and neither holds a compressed copy: the buffers
    // (with their allocated sizes) change hands, no byte moves. This image
    // is stamped and holds data; the other keeps its header. False, and
    // nothing changed, otherwise.
    bool exchange_pixels(c_img_base& other);
    // A compressed copy of `size` bytes in GL internal format gl_format; the
    // previous one is freed first. Nothing more for a size of 0 or a format
    // that is not positive.
    void alloc_data_compressed(UINT32 size, INT32 gl_format);
    void dealloc_data_compressed();
    // The block run by every size or format change.
    void reset_upload_state();
    // The pixels changed: changed 1 and a new unique_id.
    void stamp();

    // False, without a word, for an image without pixels (no data, or a
    // width or height below 1). Otherwise true when data_size is 0 or at
    // least stride x height; else the "Houston" line naming the caller, and
    // false.
    bool is_valid(C_PCHAR caller) const;

    // Reports of cases an operation does not implement, printed only while
    // the image master's unimplemented_verbose is on (with its
    // unimplemented_break handed to the print), each followed by the image's
    // own description. Each takes the operation's name.
    void report_channel_nb(C_PCHAR caller, INT32 nb);
    void report_type(C_PCHAR caller);
    void report_format(C_PCHAR caller);
    void report_no_data(C_PCHAR caller, C_PCHAR what);

    // Reads the image again from its stored file name through the image
    // reader (the reader skips a file whose name and time are unchanged).
    // The image, possibly another one made by the reader, or null when the
    // read failed; "%s() : Can't with non existent image" for a null image.
    static c_img_base* reread(c_img_base* image);

    // Row and size helpers, 32-bit signed results: 0 for a row or a size
    // that does not fit in 32 bits.
    static INT32 row_stride(INT32 width, INT32 pixel_format);
    static INT32 row_stride_bpp(INT32 width, INT32 bits_per_pixel);
    static INT32 image_size(INT32 width, INT32 height, INT32 pixel_format);
    static INT32 volume_size(INT32 width, INT32 height, INT32 depth, INT32 pixel_format);

    INT32 width = 0;
    INT32 height = 0;
    UINT8 gpu_upload = 1;
    UINT8 cpu_keep = 0;
    UINT8 data_owned = 1;
    UINT8* data = nullptr;
    UINT32 alloc_size = 0;
    UINT32 data_size = 0;
    UINT8 free_when_on_board = 0;
    INT64 file_time = 0;
    o_str file_name;
    UINT8 changed = 0;
    UINT32 unique_id = 0;
    qvk::c_mutex mutex;
    UINT8 locked = 0;
    UINT8 loading = 0;
    FLOAT32 inv_width = 0;
    FLOAT32 inv_height = 0;
    INT32 stride = 0;
    INT32 bytes_per_pixel = 0;
    INT32 channel_nb = 0;
    qvk::PIXEL_FORMAT format = qvk::UNKNOWN;
    PIXEL_TYPE channel_type = PIXEL_TYPE::NOT_SUPPORTED;
    UINT8 no_data = 1;
    // Set by an owner that keeps the image for others who may hold it (a
    // bank's slot, a sequence's frame): a reader given it never destroys it,
    // not even for a file that is not there, but leaves it to its owner.
    UINT8 owner_keeps = 0;
    UINT8* compressed_data = nullptr;
    UINT8 compressed = 0;
    INT32 compressed_levels = 0;
    INT32 compressed_format = 0;
    UINT32 compressed_size = 0;
    UINT8 compress_on_upload = 0;

    // Counted holds. A module or node that keeps the image from one step to
    // a later one (its update to its draw, one frame to the next) holds it
    // through c_img_hold (image/img_hold.h); the owner that made it (a bank's
    // slot) lets it go by owner_lets_go instead of deleting it. The image is
    // deleted by whichever lets go last: the owner when nothing holds it,
    // else the last holder. Any thread (one process-wide lock).
    static void hold(c_img_base* image);
    // One hold fewer; deletes the image when it was the last one and the
    // owner let it go already. Nothing for a null image.
    static void let_go(c_img_base* image);
    // The owner is done with the image: true when nothing holds it (the
    // owner deletes it now), false when the last holder will.
    static bool owner_lets_go(c_img_base* image);
    // The holds on the image now.
    static INT32 holds_of(const c_img_base* image);

    // Takes the lock and marks the image locked; the reverse.
    void lock();
    void unlock();
    // The lock without waiting: true (and locked set) when it was free.
    bool try_lock();

protected:
    INT32 hold_nb_ = 0;        // counted holds (under the holds' lock)
    bool owner_let_go_ = false;  // the owner is done: the last holder deletes it

    // The thread that holds the lock (set with locked), so that the
    // destructor releases only a lock its own thread holds.
    std::thread::id lock_owner;

    // Size and format into the header (and what follows from them) when
    // they differ; true when they changed.
    bool set_header(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format);
};

// Holds an image's lock for a scope (locked set while held).
class c_img_lock {
public:
    explicit c_img_lock(c_img_base* image);
    ~c_img_lock();
    c_img_lock(const c_img_lock&) = delete;
    c_img_lock& operator=(const c_img_lock&) = delete;

private:
    c_img_base* image_;
};
