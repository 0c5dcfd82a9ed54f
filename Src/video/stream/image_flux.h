#pragma once
// c_image_flux: a frame stream, where a source of video frames (a movie
// player, a camera, a depth camera's extra stream) meets the video texture
// that shows them. The source declares its frames' geometry and format and
// hands each frame to got_frame; the stream converts it into an image of its
// ring. Frames arrive on the consumer's thread or, for a threaded stream, on
// a thread of their own: the fields marked "producer" are written there and
// read by the view thread.
#include <atomic>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"

class c_image_flux_buffer;
class c_img_2d;
class c_speed;
class c_tex_video;
struct incrust_levels;

// A source that writes its frames itself: straight into a ring image in the
// image's own format when the move asks for nothing but a copy, else into a
// buffer of its own in the format it declared (set_frame_format), from
// which the stream converts. Called on the producer's thread.
class image_flux_source {
public:
    virtual ~image_flux_source() = default;
    // The frame in the declared format, with its row stride (0: computed
    // from the width); null when it can't be had. Asked at most once a
    // frame, and only when a ring image was not written directly.
    virtual const void* frame_pixels(INT32& stride) = 0;
    // Writes the frame into `rows` (that pixel format and stride, the
    // stream's size), last row first when bottom_first, every alpha byte
    // 255 when opaque; the same colours as the declared format's pixels
    // converted into that format would give. False, with nothing promised
    // of the rows, when it cannot (that format, or an alpha of its own it
    // cannot make opaque).
    virtual bool write_frame(UINT8* rows, INT32 stride, INT32 pixel_format, bool bottom_first, bool opaque) = 0;
    // The address that stands for the source's buffer in the source-buffer
    // count.
    virtual const void* frame_address() const = 0;
};

// What the stream asks of the module tree: one task slot of the compute
// master around each threaded frame's conversion (waiting while the
// master's limit is reached). Set at start; while null nothing is counted.
struct image_flux_services {
    void (*task_begin)() = nullptr;
    void (*task_end)() = nullptr;
};
extern image_flux_services image_flux_service;

class c_image_flux : public c_obj {
public:
    // With no shared ring the stream makes its own and owns it.
    c_image_flux(c_image_flux_buffer* shared_ring, bool threaded);
    // Deletes the ring only when this stream owns it.
    ~c_image_flux() override;
    c_image_flux(const c_image_flux&) = delete;
    c_image_flux& operator=(const c_image_flux&) = delete;

    // Binds the consuming texture (null accepted); "tex_video already
    // assigned" when another one was bound.
    void set_tex_video(c_tex_video* texture);
    // The frames' size and pixel format as the source delivers them.
    void set_frame_format(INT32 width, INT32 height, INT32 pixel_format);
    void set_size(INT32 width, INT32 height, INT32 destination_format);
    // Converts one frame into the ring (stride 0: computed from the width);
    // a frame for which no ring image can be had is dropped.
    void got_frame(const void* source, C_PCHAR caller, INT32 stride, bool fill_alpha);
    // The same for a source that writes its frame itself: each ring image
    // whose move is a plain copy (plain_move) is written by the source
    // directly, any other from the source's own pixels through move_frame.
    void got_frame(image_flux_source& source, C_PCHAR caller, bool fill_alpha);
    // Whether moving a frame into that image asks for nothing but a copy in
    // the red-first member of the image's format: a texture bound, the image of the stream's size
    // in an 8-bit RGB or RGBA order, the source's format one of those too,
    // no crop, no horizontal flip, no field separation, no threshold, the
    // luma window at its default, no keying table. bottom_first tells the
    // vertical order the move asks for.
    bool plain_move(const c_img_2d* image, bool& bottom_first) const;
    // Converts one frame into one image; false (the image marked as holding
    // no data) without texture, on a size mismatch or a failed conversion.
    bool move_frame(const void* source, INT32 stride, c_img_2d* image, bool second_field, bool fill_alpha,
                    C_PCHAR caller);
    // The ring's image of that sequence number (the newest with
    // _take_latest), locked when the ring uses its mutex.
    c_img_2d* lock_and_get_image_index(INT32 index, bool* locked);
    // The ring's sequence number of its newest image, -1 without a ring.
    INT32 get_image_index();
    void reset_image_index();
    // Bytes of a row of that many pixels: the bit count rounded to 32 bits
    // with the video preferences' src_aligned_4, to 8 bits without.
    static INT32 bytes_per_row(INT32 bits_per_pixel, INT32 width);
    // The pixel format of a force-format index (1 .. 7), 50 for 0 or any
    // other value.
    static INT32 force_format_map(INT32 index);
    // The destination format this frame's source format asks for.
    INT32 destination_format() const;

    c_tex_video* _p_tex_video = nullptr;
    bool _flip_horizontal = false;
    bool _flip_vertical = false;
    bool _opened = false;
    bool _threaded = false;
    bool _take_latest = false;
    o_str _name;
    std::atomic<INT32> _format_src{50};   // producer
    INT32 _desired_format = 0;
    INT32 _force_format = 0;
    std::atomic<INT32> _format_default{19};  // producer
    std::atomic<INT32> _format_dst{50};      // producer
    std::atomic<INT32> _size_x{0}, _size_y{0};          // producer
    std::atomic<INT32> _src_size_x{0}, _src_size_y{0};  // producer
    bool _crop = false;
    bool _crop_x_on = false, _crop_y_on = false;
    INT32 _crop_left = 0, _crop_right = 0, _crop_bottom = 0, _crop_top = 0;
    bool _src_flip_vertical = false;
    bool _flip_bgr = false;
    bool _field_flip_order = false;
    bool _one_field = false;
    c_image_flux_buffer* _buffer = nullptr;
    FLOAT32 _threshold = 1.0f, _y_factor = 1.0f, _y_offset = 0.0f;
    bool _threshold_active = false;
    FLOAT32 _luma_min = 0.0f, _luma_max = 1.0f, _luma_low = 0.0f, _luma_high = 1.0f;
    INT32 _flux_number = 0;
    std::atomic<UINT32> _id_unique{0};  // producer: the id of the last frame moved
    INT64 _time_start = 0, _time_end = 0;
    c_speed* _speed = nullptr;
    const void* _first_src_address = nullptr;
    INT32 _src_address_count = 0;
    // Images written straight by their source (got_frame with a source).
    std::atomic<INT64> _frames_direct{0};  // producer
    // The texture's keying table, set by the texture on its first stream
    // while its keying is on (null otherwise).
    incrust_levels* _incrust = nullptr;

    // Streams made so far in the process.
    static std::atomic<INT32> flux_count;

private:
    // The source-buffer count and its lines (step of got_frame).
    void count_source_address(const void* source);
    // The steps of got_frame around the moves: format, geometry, ring,
    // images, timing; `move` is called for each image taken (second field
    // as move_frame has it).
    template <class MOVE>
    void deliver(const void* address, C_PCHAR caller, const MOVE& move);
    // A recycled image relabelled to its red/blue twin by an earlier frame
    // back in the ring's format.
    void image_to_ring_format(c_img_2d* image) const;
    // What a successful move leaves (the image written red first): the
    // red/blue label, the destination format, a new frame id, no file name.
    void move_done(c_img_2d* image);
};
