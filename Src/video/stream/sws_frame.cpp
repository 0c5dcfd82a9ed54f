// A decoded FFmpeg frame as a frame stream's source: sws_scale into its own
// buffer, or straight into a ring image. On the decoding thread.
#include "video/stream/sws_frame.h"

#include "gol/tex/pixel_format.h"
#include "image/convert/imgcon.h"
#include "video/stream/ffmpeg_calls.h"

namespace {

// sws_scale's vector rows write whole groups of 16 pixels: at a width that
// is not a multiple of 16 the last row goes up to 15 pixels (of at most 4
// bytes) past its end, so the own buffer keeps that much room after it.
constexpr size_t WRITE_PAST = 64;
constexpr INT32 PIXEL_GROUP = 16;

}  // namespace

sws_frame::~sws_frame()
{
    release();
}

void sws_frame::release()
{
    if (_sws != nullptr)
        ffmpeg().sws_freeContext(_sws);
    if (_sws_direct != nullptr)
        ffmpeg().sws_freeContext(_sws_direct);
    _sws = _sws_direct = nullptr;
    _frame = nullptr;
}

void sws_frame::set(const AVFrame* frame, INT32 width, INT32 height, INT32 declared, INT32 stride, INT32 plane_stride)
{
    _frame = frame;
    _width = width;
    _height = height;
    _declared = declared;
    _stride = stride;
    _plane_stride = plane_stride;
}

size_t sws_frame::converted_size() const
{
    const size_t plane0 = static_cast<size_t>(_plane_stride) * static_cast<size_t>(_height);
    if (static_cast<AVPixelFormat>(_declared) == AV_PIX_FMT_YUV420P) {
        // The chroma planes as the I420 converter reads them: an odd size
        // rounded up.
        const size_t chroma = static_cast<size_t>(imgcon::I420_chroma_size(_plane_stride)) *
                              static_cast<size_t>(imgcon::I420_chroma_size(_height));
        return plane0 + 2 * chroma + WRITE_PAST;
    }
    return plane0 + WRITE_PAST;
}

bool sws_frame::convert_into(UINT8* out, size_t size)
{
    if (_frame == nullptr || out == nullptr || _width <= 0 || _height <= 0 || size < converted_size())
        return false;
    const AVPixelFormat target = static_cast<AVPixelFormat>(_declared);
    _sws = ffmpeg_frame_scaler(_sws, _frame, _width, _height, target, SWS_BILINEAR);
    if (_sws == nullptr)
        return false;
    uint8_t* planes[4] = {};
    int strides[4] = {};
    const size_t plane0 = static_cast<size_t>(_plane_stride) * static_cast<size_t>(_height);
    planes[0] = out;
    strides[0] = _plane_stride;
    if (target == AV_PIX_FMT_YUV420P) {
        const INT32 chroma_stride = imgcon::I420_chroma_size(_plane_stride);
        const size_t chroma =
            static_cast<size_t>(chroma_stride) * static_cast<size_t>(imgcon::I420_chroma_size(_height));
        planes[1] = planes[0] + plane0;
        planes[2] = planes[1] + chroma;
        strides[1] = strides[2] = chroma_stride;
    }
    return ffmpeg().sws_scale(_sws, _frame->data, _frame->linesize, 0, _frame->height, planes, strides) > 0;
}

bool sws_frame::convert()
{
    if (_frame == nullptr || _width <= 0 || _height <= 0)
        return false;
    _converted.resize(converted_size());
    return convert_into(_converted.data(), _converted.size());
}

const void* sws_frame::frame_pixels(INT32& stride)
{
    if (!convert())
        return nullptr;
    stride = _stride;
    return _converted.data();
}

bool sws_frame::write_frame(UINT8* rows, INT32 stride, INT32 pixel_format, bool bottom_first, bool opaque)
{
    if (_frame == nullptr || rows == nullptr || _declared != AV_PIX_FMT_BGRA || _width <= 0 || _height <= 0)
        return false;
    AVPixelFormat target;
    if (pixel_format == qvk::RGBA_INT8)
        target = AV_PIX_FMT_RGBA;
    else if (pixel_format == qvk::BGRA_INT8)
        target = AV_PIX_FMT_BGRA;
    else
        return false;
    // At other widths the pixels of the last row past the last whole group
    // are not the same from one destination to another, and the row would
    // be written past its end.
    if (_width % PIXEL_GROUP != 0 || stride < _width * 4)
        return false;
    if (opaque) {
        // The own buffer's alpha would be the frame's; the stream would then
        // set it to 255, which the converter does not.
        const AVPixFmtDescriptor* d = ffmpeg().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(_frame->format));
        if (d == nullptr || (d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0)
            return false;
    }
    _sws_direct = ffmpeg_frame_scaler(_sws_direct, _frame, _width, _height, target, SWS_BILINEAR);
    if (_sws_direct == nullptr)
        return false;
    uint8_t* planes[4] = {rows, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    if (bottom_first) {
        planes[0] = rows + static_cast<size_t>(stride) * static_cast<size_t>(_height - 1);
        strides[0] = -stride;
    }
    return ffmpeg().sws_scale(_sws_direct, _frame->data, _frame->linesize, 0, _frame->height, planes, strides) ==
           _height;
}

const void* sws_frame::frame_address() const
{
    // The decoder's own pictures come from a pool of its own; the stream
    // sees one source, this one.
    return this;
}
