// FFmpeg's libraries opened by the names of the versions the players are
// built against, each call looked up in them; the scaler of decoded frames.
#include "video/stream/ffmpeg_calls.h"

#include <iterator>

namespace {

#define FFMPEG_SONAME(lib, major) "lib" lib ".so." AV_STRINGIFY(major)
const C_PCHAR libraries[] = {
    FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),   FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};
#undef FFMPEG_SONAME

ffmpeg_call_table calls;

}  // namespace

bool ffmpeg_load(std::string* error)
{
    static library_binding binding;
#define FFMPEG_CALL_ROW(name) LIBRARY_CALL_ROW(calls, name)
    const library_call rows[] = {FFMPEG_CALLS(FFMPEG_CALL_ROW)};
#undef FFMPEG_CALL_ROW
    std::string why;
    const bool bound = binding.bind(libraries, std::size(libraries), rows, std::size(rows), &why);
    if (!bound && error != nullptr)
        *error = "FFmpeg: " + why;
    return bound;
}

const ffmpeg_call_table& ffmpeg()
{
    return calls;
}

namespace {

// The plain format of a full-range "yuvj" one; full becomes true for those.
AVPixelFormat plain_format(AVPixelFormat format, bool& full)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: full = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: full = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: full = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: full = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: full = true; return AV_PIX_FMT_YUV411P;
    default: return format;
    }
}

}  // namespace

SwsContext* ffmpeg_frame_scaler(SwsContext* cached, const AVFrame* frame, int width, int height, AVPixelFormat target,
                                int flags)
{
    bool full = frame->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source = plain_format(static_cast<AVPixelFormat>(frame->format), full);
    SwsContext* scaler = ffmpeg().sws_getCachedContext(cached, frame->width, frame->height, source, width, height,
                                                       target, flags, nullptr, nullptr, nullptr);
    if (scaler == nullptr)
        return nullptr;
    // The range is set only when it differs: a change rebuilds the tables.
    int* inverse = nullptr;
    int* table = nullptr;
    int source_range = 0, target_range = 0, brightness = 0, contrast = 0, saturation = 0;
    if (ffmpeg().sws_getColorspaceDetails(scaler, &inverse, &source_range, &table, &target_range, &brightness,
                                          &contrast, &saturation) >= 0 &&
        source_range != (full ? 1 : 0))
        ffmpeg().sws_setColorspaceDetails(scaler, inverse, full ? 1 : 0, table, target_range, brightness, contrast,
                                          saturation);
    return scaler;
}
