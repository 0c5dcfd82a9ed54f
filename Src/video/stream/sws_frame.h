#pragma once
// sws_frame: a decoded FFmpeg frame as a frame stream's source. It converts
// with sws_scale either into a buffer of its own, in the format the player
// declared, or straight into a ring image in the image's 8-bit RGBA or BGRA
// order, so that a frame whose move is a plain copy is converted once.
// Used on the thread that decodes.
#include <vector>

#include "base/types.h"
#include "video/stream/image_flux.h"

struct AVFrame;
struct SwsContext;

class sws_frame : public image_flux_source {
public:
    sws_frame() = default;
    ~sws_frame() override;
    sws_frame(const sws_frame&) = delete;
    sws_frame& operator=(const sws_frame&) = delete;
    // Frees the converters and forgets the frame.
    void release();

    // The frame to convert next (kept by the caller, valid until the frame
    // is delivered), the size it is converted to, the declared format as an
    // FFmpeg pixel format (AVPixelFormat), the stride of the declared rows
    // as the stream reads them, and that of the converter's first plane
    // (I420 packs its planes at the luma width).
    void set(const AVFrame* frame, INT32 width, INT32 height, INT32 declared, INT32 stride, INT32 plane_stride);
    // The frame converted into the own buffer; false when the converter
    // can't be had.
    bool convert();
    // The bytes the own buffer holds once converted (its planes and the
    // converter's room after them).
    size_t converted_size() const;
    // The frame converted as convert() does, into `out` of `size` bytes
    // (at least converted_size()) instead of the own buffer.
    bool convert_into(UINT8* out, size_t size);
    const std::vector<UINT8>& converted() const { return _converted; }

    const void* frame_pixels(INT32& stride) override;
    // RGBA and BGRA only, from a declared BGRA, at a width that is a
    // multiple of 16 (the converter's pixel group); an opaque image asked of
    // a frame with an alpha of its own is refused.
    bool write_frame(UINT8* rows, INT32 stride, INT32 pixel_format, bool bottom_first, bool opaque) override;
    const void* frame_address() const override;

private:
    const AVFrame* _frame = nullptr;
    INT32 _width = 0, _height = 0;
    INT32 _declared = 0;      // AVPixelFormat of the own buffer
    INT32 _stride = 0;        // row stride of the own buffer as the stream reads it
    INT32 _plane_stride = 0;  // row stride of its first plane as the converter writes it
    SwsContext* _sws = nullptr;         // to the declared format
    SwsContext* _sws_direct = nullptr;  // to the ring image's format
    std::vector<UINT8> _converted;
};
