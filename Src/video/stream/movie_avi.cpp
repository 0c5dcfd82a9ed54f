// The "AVIFile" player kind: the movie file is read through FFmpeg on the
// view thread, one frame per frame change of the position.
#include "video/stream/movie_avi.h"

#include <cmath>
#include <cstring>

#include "base/box.h"
#include "base/print.h"
#include "gol/tex/pixel_format.h"
#include "platform/library_logs.h"
#include "video/stream/ffmpeg_calls.h"

// The open file, its first video stream and its decoder. Frame n is had by
// seeking the key frame at or before it and decoding forward; the decoder
// stays positioned after the last frame taken, so the next one costs one
// decode.
class avi_file {
public:
    ~avi_file() { release(); }

    // 0, or FFmpeg's error code.
    int open_file(C_PCHAR path)
    {
        int r = ffmpeg().avformat_open_input(&fmt, path, nullptr, nullptr);
        if (r < 0)
            return r;
        fmt->opaque = log_scope.tag();
        r = ffmpeg().avformat_find_stream_info(fmt, nullptr);
        return r < 0 ? r : 0;
    }
    bool open_stream()
    {
        stream = ffmpeg().av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0)
            return false;
        AVStream* st = fmt->streams[stream];
        AVRational rate = ffmpeg().av_guess_frame_rate(fmt, st, nullptr);
        fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
        start_pts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        if (st->nb_frames > 0) {
            frame_count = static_cast<INT32>(st->nb_frames);
        } else {
            double seconds = 0.0;
            if (st->duration != AV_NOPTS_VALUE)
                seconds = static_cast<double>(st->duration) * av_q2d(st->time_base);
            else if (fmt->duration != AV_NOPTS_VALUE)
                seconds = static_cast<double>(fmt->duration) / AV_TIME_BASE;
            frame_count = static_cast<INT32>(std::llround(seconds * fps));
        }
        const AVPixFmtDescriptor* d = ffmpeg().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(st->codecpar->format));
        alpha = d != nullptr && (d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
        width = st->codecpar->width;
        height = st->codecpar->height;
        return true;
    }
    bool open_decoder()
    {
        const AVCodecParameters* par = fmt->streams[stream]->codecpar;
        const AVCodec* codec = ffmpeg().avcodec_find_decoder(par->codec_id);
        if (codec == nullptr)
            return false;
        dec = ffmpeg().avcodec_alloc_context3(codec);
        if (dec != nullptr)
            dec->opaque = log_scope.tag();
        if (dec == nullptr || ffmpeg().avcodec_parameters_to_context(dec, par) < 0 ||
            ffmpeg().avcodec_open2(dec, codec, nullptr) < 0)
            return false;
        frame = ffmpeg().av_frame_alloc();
        packet = ffmpeg().av_packet_alloc();
        return frame != nullptr && packet != nullptr;
    }
    void release()
    {
        ffmpeg().sws_freeContext(sws);
        sws = nullptr;
        ffmpeg().av_packet_free(&packet);
        ffmpeg().av_frame_free(&frame);
        ffmpeg().avcodec_free_context(&dec);
        ffmpeg().avformat_close_input(&fmt);
        stream = -1;
        next_frame = -1;
        held_frame = -1;
    }
    // The frame number of an FFmpeg timestamp.
    INT32 number_of(int64_t ts) const
    {
        const double seconds = static_cast<double>(ts - start_pts) * av_q2d(fmt->streams[stream]->time_base);
        return static_cast<INT32>(std::llround(seconds * fps));
    }
    // The packed bitmap of frame n, null when it cannot be decoded.
    const UINT8* get_frame(INT32 n, INT64& decoded)
    {
        if (dec == nullptr)
            return nullptr;
        if (n == held_frame)
            return bitmap.data();
        if (n != next_frame) {
            const AVRational tb = fmt->streams[stream]->time_base;
            const int64_t us = static_cast<int64_t>(std::llround(n * 1000000.0 / fps));
            const int64_t ts = start_pts + ffmpeg().av_rescale_q(us, AVRational{1, 1000000}, tb);
            if (ffmpeg().av_seek_frame(fmt, stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
                ffmpeg().av_seek_frame(fmt, stream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
            ffmpeg().avcodec_flush_buffers(dec);
            draining = false;
        }
        next_frame = -1;
        for (;;) {
            int r = ffmpeg().avcodec_receive_frame(dec, frame);
            if (r == 0) {
                decoded++;
                const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                                  : frame->pts;
                const INT32 got = ts != AV_NOPTS_VALUE ? number_of(ts) : n;
                if (got < n) {
                    ffmpeg().av_frame_unref(frame);
                    continue;
                }
                const bool ok = convert();
                ffmpeg().av_frame_unref(frame);
                if (!ok)
                    return nullptr;
                held_frame = n;
                next_frame = draining ? -1 : got + 1;
                return bitmap.data();
            }
            if (r == AVERROR_EOF || (r != AVERROR(EAGAIN)))
                return nullptr;
            if (draining)
                return nullptr;
            r = ffmpeg().av_read_frame(fmt, packet);
            if (r < 0) {
                draining = true;
                ffmpeg().avcodec_send_packet(dec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                ffmpeg().avcodec_send_packet(dec, packet);
            ffmpeg().av_packet_unref(packet);
        }
    }
    // The decoded frame into the bitmap: 24-bit BGR (32-bit BGRA with
    // alpha), rows top first, each row padded as the stream expects. The
    // header carries the frame's own size.
    bool convert()
    {
        const INT32 bits = alpha ? 32 : 24;
        const INT32 row = c_image_flux::bytes_per_row(bits, frame->width);
        sws = ffmpeg_frame_scaler(sws, frame, frame->width, frame->height, alpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24,
                                  SWS_POINT);
        if (sws == nullptr)
            return false;
        bitmap.assign(static_cast<size_t>(c_movie_avi::HEADER_BYTES) + static_cast<size_t>(row) * frame->height, 0);
        UINT8* h = bitmap.data();
        const UINT32 size = c_movie_avi::HEADER_BYTES;
        const INT32 w = frame->width, ht = frame->height;
        const UINT16 planes = 1, count = static_cast<UINT16>(bits);
        std::memcpy(h, &size, 4);
        std::memcpy(h + 4, &w, 4);
        std::memcpy(h + 8, &ht, 4);
        std::memcpy(h + 12, &planes, 2);
        std::memcpy(h + 14, &count, 2);
        uint8_t* dst[4] = {h + c_movie_avi::HEADER_BYTES, nullptr, nullptr, nullptr};
        int dst_stride[4] = {row, 0, 0, 0};
        return ffmpeg().sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dst_stride) ==
               frame->height;
    }

    // The scope of this open's FFmpeg lines: a decoding error of a damaged
    // movie is said once for the open, not at every pass of its loop.
    // Declared first: it outlives the contexts it tags.
    library_log_scope log_scope;
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    int stream = -1;
    double fps = 25.0;
    int64_t start_pts = 0;
    INT32 frame_count = 0;
    INT32 width = 0, height = 0;
    bool alpha = false;
    bool draining = false;
    INT32 next_frame = -1;  // the frame the decoder gives next without a seek
    INT32 held_frame = -1;  // the frame in the bitmap
    std::vector<UINT8> bitmap;
};

namespace {

// The open error code of an FFmpeg error.
UINT32 open_error_code(int r)
{
    if (r == AVERROR(ENOENT) || r == AVERROR(EACCES) || r == AVERROR(EISDIR) || r == AVERROR(ENOTDIR))
        return c_movie_avi::AVIERR_FILEOPEN;
    if (r == AVERROR(EIO))
        return c_movie_avi::AVIERR_FILEREAD;
    if (r == AVERROR_INVALIDDATA)
        return c_movie_avi::AVIERR_BADFORMAT;
    if (r == AVERROR_DEMUXER_NOT_FOUND || r == AVERROR_PROTOCOL_NOT_FOUND)
        return c_movie_avi::REGDB_E_CLASSNOTREG;
    if (r == AVERROR(ENOMEM))
        return c_movie_avi::AVIERR_MEMORY;
    return 0x80004005u;
}

UINT16 header_bit_count(const UINT8* frame)
{
    UINT16 c = 0;
    std::memcpy(&c, frame + 14, 2);
    return c;
}

INT32 header_int(const UINT8* frame, int at)
{
    INT32 v = 0;
    std::memcpy(&v, frame + at, 4);
    return v;
}

}  // namespace

std::atomic<INT32> c_movie_avi::library_users{0};
std::atomic<INT32> c_movie_avi::library_inits{0};
std::atomic<INT32> c_movie_avi::library_exits{0};

void c_movie_avi::library_acquire()
{
    // FFmpeg needs no global start: the count is what the library keeps.
    if (library_users.fetch_add(1) == 0)
        library_inits++;
}

void c_movie_avi::library_release()
{
    if (library_users.fetch_sub(1) == 1)
        library_exits++;
}

c_movie_avi::c_movie_avi(c_image_flux_buffer* shared_ring) : c_movie_player(shared_ring, false)
{
    _push_frames = false;
    // Decoded rows come top first.
    _src_flip_vertical = true;
    library_acquire();
}

c_movie_avi::~c_movie_avi()
{
    stop();
    close();
    _opened = false;
    _path_opened.clear();
    library_release();
}

C_PCHAR c_movie_avi::error_text(UINT32 code)
{
    switch (code) {
    case REGDB_E_CLASSNOTREG:
        return "REGDB_E_CLASSNOTREG : According to the registry, the type of file specified in AVIFileOpen does not "
               "have a handler to process it.";
    case AVIERR_BADFORMAT: return "AVIERR_BADFORMAT : The file couldn't be read, corrupt file or unrecognized format.";
    case AVIERR_MEMORY: return "AVIERR_MEMORY : The file could not be opened because of insufficient memory.";
    case AVIERR_FILEREAD: return "AVIERR_FILEREAD : A disk error reading the file.";
    case AVIERR_FILEOPEN: return "AVIERR_FILEOPEN : A disk error opening the file.";
    default: return "Quorvel don't know about this AVI error yet.";
    }
}

void c_movie_avi::print_error_text(UINT32 code)
{
    print_error("%s", error_text(code));
}

INT32 c_movie_avi::open_specific()
{
    _frame_shown = -1;
    _frame = nullptr;
    std::string why;
    if (!ffmpeg_load(&why)) {
        print_error("AVI: Can't open file %s: %s", _path.c_str(), why.c_str());
        return -1;
    }
    _avi = std::make_unique<avi_file>();
    const int r = _avi->open_file(_path.c_str());
    if (r < 0) {
        print_error("AVI: Can't open file %s", _path.c_str());
        print_error_text(open_error_code(r));
        _avi.reset();
        return -1;
    }
    if (!_avi->open_stream()) {
        print_error("AVI: Can't open stream");
        _avi.reset();
        return -1;
    }
    // Provisional until the first frame.
    set_frame_format(_avi->width, _avi->height, _avi->alpha ? qvk::RGBA_INT8 : qvk::RGB_INT8);
    if (!_avi->open_decoder()) {
        print_error("AVI: Can't find decompressor for %s", _path.c_str());
        _avi.reset();
        return -1;
    }
    _sample_first = 0;
    _sample_end = _avi->frame_count;
    _fps = static_cast<FLOAT32>(_avi->fps);
    const INT64 ms = static_cast<INT64>(std::llround(_sample_end * 1000.0 / _avi->fps));
    _duration = static_cast<FLOAT32>(static_cast<FLOAT64>(ms) * 0.001);
    return 0;
}

void c_movie_avi::close()
{
    _avi.reset();
    _frame = nullptr;
}

INT32 c_movie_avi::sample_at(FLOAT64 seconds)
{
    if (!_avi)
        return 0;
    // Whole milliseconds, to the nearest: a float position of 2.04 s is
    // 2040 ms, not 2039.
    const FLOAT64 ms = std::round(seconds * 1000.0);
    return static_cast<INT32>(std::floor(ms * _avi->fps / 1000.0 + 1e-9));
}

INT32 c_movie_avi::get_frame_index()
{
    return sample_at(_position);
}

void c_movie_avi::set_position(FLOAT32 seconds)
{
    if (seconds != _position) {
        _position = seconds;
        _advance = false;
    }
}

void c_movie_avi::update()
{
    const FLOAT64 elapsed = clock_step();
    if (!_avi)
        return;
    const INT32 frame = sample_at(_position);
    if (_advance)
        _position = static_cast<FLOAT32>(_position + elapsed * _time_factor);
    _advance = true;
    if (_loop && _duration > 0.0f)
        _position = static_cast<FLOAT32>(wrap_position(_position, _duration));
    if (frame != _frame_shown) {
        show_frame(frame);
        _frame_shown = frame;
    }
}

void c_movie_avi::show_frame(INT32 n)
{
    if (!_avi)
        return;
    if (n < _sample_first)
        n = _sample_first;
    else if (n > _sample_end - 1)
        n = _sample_end - 1;
    _frame = _avi->get_frame(n, _decoded_count);
    if (_frame == nullptr) {
        print_error("Can't AVIStreamGetFrame");
        return;
    }
    const UINT16 bits = header_bit_count(_frame);
    INT32 format = 0;
    if (bits == 24)
        format = qvk::BGR_INT8;
    else if (bits == 32)
        format = qvk::BGRA_INT8;
    else
        return;
    // Declared with the decoded frame's own size and format, whatever the
    // open announced.
    set_frame_format(header_int(_frame, 4), header_int(_frame, 8), format);
    got_frame(_frame + HEADER_BYTES, "WinAvi Flux", 0, false);
}
