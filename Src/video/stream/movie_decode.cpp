// Movies decoded in a decoder helper session: the helper's handlers (the
// open movie is the helper's own state) and the parent's calls, which check
// every reply as outside bytes before they use it.
#include "video/stream/movie_decode.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "image/convert/imgcon.h"
#include "platform/decoder_host.h"
#include "platform/library_logs.h"
#include "video/stream/ffmpeg_calls.h"
#include "video/stream/image_flux.h"
#include "video/stream/sws_frame.h"

namespace {

// Opens the replies of both open calls, movie.open and movie.avi_open. The parent treats a reply
// with another value here as broken.
constexpr uint32_t OPEN_MAGIC = 0x4f564d51u;  // "QMVO"
// Shared by the item, seek and AVI frame replies, so it tells them from an open reply but not from
// one another. The view of the call that was made knows which layout to read.
constexpr uint32_t ITEM_MAGIC = 0x49564d51u;  // "QMVI"
// 65536 bytes. The parent refuses a longer path before sending it and the helper refuses it again
// on arrival.
constexpr size_t PATH_MAX_BYTES = 1u << 16;
// The most FFmpeg lines one reply carries, and the longest one.
constexpr size_t LOG_LINES_MAX = 256;
// helper_log cuts a line to this and say_lines refuses a longer one, so the two ends must agree on
// it or whole replies are thrown away.
constexpr size_t LOG_LINE_MAX = 2048;
// sws_scale's vector rows write past the last row (sws_frame's room).
constexpr size_t WRITE_PAST = 64;
// The largest frame side taken.
constexpr INT32 SIDE_MAX = 16384;

// ------------------------------------------------------------ the wire

struct open_request {
    // Nonzero asks for the sound stream's decoder too. The path's bytes follow this struct without
    // a terminator.
    uint32_t sound;
    uint32_t path_size;
};
// Sent as its raw bytes, so both ends must share this exact layout. After it come the four strings
// in the order of their sizes below, then the log lines, with nothing between or behind them.
struct open_reply {
    uint32_t magic;
    // FFmpeg's result, negative on failure. A movie that cannot be opened is still a call that was
    // answered.
    int32_t code;
    uint32_t libraries;
    uint32_t video;
    // The index of the sound stream, negative when there is none. It can name a stream while
    // sound_open is 0, when sound was not asked for or its decoder did not open.
    int32_t audio;
    int32_t width, height;
    uint32_t sound_open;
    int32_t sound_rate, sound_channels;
    double fps, duration;
    uint32_t why_size, format_size, video_codec_size, sound_codec_size;
    uint64_t log_bytes;
};
// The helper remembers no frame format between steps, so the whole format travels with each
// request.
struct next_request {
    int32_t pixel_format;
    int32_t width, height, stride, plane_stride;
    uint32_t sound;
    // 0 asks for no direct form. The converted form above must be valid in either case, since it
    // is checked first and is the fallback.
    int32_t direct_format, direct_stride;
    uint32_t direct_bottom_first, direct_opaque;
};
// Followed by the pixels, the samples and the log lines in that order. The three sizes must add up
// to exactly the bytes after this head.
struct item_reply {
    uint32_t magic;
    int32_t kind;
    double time;
    // 1 for a frame and for a packet that paces a sound file. With 0, `time` only repeats the last
    // position and is no new time.
    uint32_t has_time;
    // Tells the parent which of its two expected sizes pixel_bytes has to match.
    uint32_t direct;
    uint64_t pixel_bytes;
    uint64_t sample_bytes;
    uint64_t log_bytes;
};
struct seek_request {
    double seconds;
};
// `pad` spells out the gap before the 64-bit field, so that no unset bytes are sent.
struct seek_reply {
    uint32_t magic;
    uint32_t pad;
    uint64_t log_bytes;
};
// Stands before each line's text. The text has no terminator, so `size` alone tells where the next
// head begins.
struct log_line_head {
    int32_t level;
    uint32_t size;
};

// Copies the value's bytes as they lie in memory, so T has to be plain data without pointers or
// owned members.
template <typename T> void append(std::vector<uint8_t>& out, const T& value)
{
    const uint8_t* at = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), at, at + sizeof value);
}
void append_bytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* at = static_cast<const uint8_t*>(data);
    out.insert(out.end(), at, at + size);
}

// The bytes a converted frame of that format holds (sws_frame's own
// buffer: its planes and the converter's room after them); 0 for a format
// out of bounds.
size_t frame_bytes_of(const movie_frame_format& f)
{
    // With these limits the largest plane is 131072 * 16384 = 2^31 bytes, one more than an INT32
    // holds, which is why the products below are made in size_t.
    if (f.width <= 0 || f.height <= 0 || f.width > SIDE_MAX || f.height > SIDE_MAX || f.plane_stride <= 0 ||
        f.plane_stride > SIDE_MAX * 8)
        return 0;
    // Helper and parent both compute this size from the same request, and the reply must match it.
    // A single-plane frame 480 rows high with a stride of 2560 gives 1228800, and 1228864 with the
    // room after it.
    const size_t plane0 = static_cast<size_t>(f.plane_stride) * static_cast<size_t>(f.height);
    if (f.pixel_format == AV_PIX_FMT_YUV420P) {
        // One chroma plane: stride and height each go through the I420 chroma rounding before they
        // are multiplied, and the plane is counted twice below, for U and V.
        const size_t chroma = static_cast<size_t>(imgcon::I420_chroma_size(f.plane_stride)) *
                              static_cast<size_t>(imgcon::I420_chroma_size(f.height));
        return plane0 + 2 * chroma + WRITE_PAST;
    }
    // A format other than YUV420P is counted as one packed plane.
    return plane0 + WRITE_PAST;
}

// The bytes of a frame in the direct form asked; 0 for none asked, or one
// out of bounds.
size_t direct_bytes_of(const movie_frame_format& f)
{
    // The direct form has four bytes a pixel, so a width of 640 needs a stride of at least 2560. A
    // result of 0 makes the helper skip the direct form and the parent refuse a reply that claims
    // it.
    if (f.direct_format == 0 || f.width <= 0 || f.height <= 0 || f.width > SIDE_MAX || f.height > SIDE_MAX ||
        f.direct_stride < f.width * 4 || f.direct_stride > SIDE_MAX * 8)
        return 0;
    // No room for writing past the end is counted here, unlike in frame_bytes_of: 2560 * 480 is
    // 1228800 exactly.
    return static_cast<size_t>(f.direct_stride) * static_cast<size_t>(f.height);
}

// ------------------------------------------------------------ helper side

// FFmpeg's lines of this helper, gathered from every thread that logs and
// sent with the next reply. Any thread of the helper, under `lock`.
struct helper_log_context {
    std::mutex lock;
    // Level and text, the text without its line end.
    std::vector<std::pair<int, std::string>> lines;
    // Null until the library is loaded. It is atomic because helper_log reads it on whatever
    // thread logs, before taking the lock.
    std::atomic<int (*)()> level_get{nullptr};
};
helper_log_context g_helper_log;

// The line as the program's own route writes it: "FFmpeg [name] text".
void helper_log(void* context, int level, const char* format, va_list args)
{
    // FFmpeg may put colour bits above the low eight. They have to go before the level is compared
    // or sent.
    level &= 0xff;
    int (*const level_get)() = g_helper_log.level_get.load();
    // In FFmpeg a higher number is a less important line, so those above the level set are dropped
    // before any text is built.
    if (level_get != nullptr && level > level_get())
        return;
    // FFmpeg may log one line in several calls. Each thread gathers its own pieces here, so lines
    // logged at the same time do not mix.
    thread_local std::string pending;
    if (pending.empty()) {
        pending = "FFmpeg ";
        const AVClass* const* cls = static_cast<const AVClass* const*>(context);
        // An FFmpeg logging context begins with a pointer to its AVClass, which is how a name can
        // be had from an untyped pointer. The context or the class may be null, and then the line
        // has no name.
        if (cls != nullptr && *cls != nullptr && (*cls)->item_name != nullptr) {
            pending += "[";
            pending += (*cls)->item_name(context);
            pending += "] ";
        }
    }
    char piece[LOG_LINE_MAX];
    // The result is the length the text would have had, so a cut piece still counts as a success.
    // Only a negative value, a formatting error, leaves the line as it was.
    const int n = std::vsnprintf(piece, sizeof piece, format ? format : "", args);
    if (n < 0)
        return;
    pending += piece;
    // Without a line end the text waits for this thread's next call. back() is valid because
    // pending always starts with its prefix.
    if (pending.back() != '\n')
        return;
    while (!pending.empty() && (pending.back() == '\n' || pending.back() == '\r'))
        pending.pop_back();
    // Many short pieces can add up to more than one piece's limit. The parent would refuse the
    // whole reply for one line that is too long, so it is cut here.
    if (pending.size() > LOG_LINE_MAX)
        pending.resize(LOG_LINE_MAX);
    {
        std::lock_guard<std::mutex> hold(g_helper_log.lock);
        // When 256 lines wait, newer ones are dropped and the oldest kept, until the next reply
        // takes them.
        if (g_helper_log.lines.size() < LOG_LINES_MAX)
            g_helper_log.lines.emplace_back(level, pending);
    }
    pending.clear();
}

// The gathered lines, appended to a reply (and forgotten); gives their bytes.
uint64_t append_log(std::vector<uint8_t>& out)
{
    std::vector<std::pair<int, std::string>> lines;
    {
        std::lock_guard<std::mutex> hold(g_helper_log.lock);
        // Swapping under the lock keeps it short: decoder threads that log do not wait while the
        // lines are copied into the reply.
        lines.swap(g_helper_log.lines);
    }
    // Measured from the size on entry, since `out` may already hold a head and its payload. The
    // caller writes the result into the log_bytes field of its head.
    const size_t before = out.size();
    for (const auto& [level, text] : lines) {
        append(out, log_line_head{level, static_cast<uint32_t>(text.size())});
        append_bytes(out, text.data(), text.size());
    }
    return out.size() - before;
}

// The helper's open movie for the "DirectShow" kind. The helper's main
// thread only (its handlers).
struct helper_movie {
    // The movie owns all these FFmpeg objects, and null means not open. The handlers test fmt for
    // an open movie, dec for video and sound_dec for sound.
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    AVCodecContext* sound_dec = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* sound_frame = nullptr;
    AVPacket* packet = nullptr;
    int video = -1, audio = -1;
    int width = 0, height = 0;
    int sound_channels = 0, sound_rate = 0;
    double fps = 25.0, duration = 0.0;
    // skip_until is the target of the last seek: what lies before it is decoded or read but not
    // given out. position is the time of the last frame or pacing packet, or the seek target.
    double skip_until = 0.0, position = 0.0;
    // Set when reading the file has ended or failed. From then on only frames the decoder still
    // holds can come out, until a seek clears it.
    bool draining = false;
    sws_frame picture;
    // 16-bit interleaved sound decoded but not yet sent. item_into clears it once it is in a
    // reply.
    std::vector<uint8_t> samples;

    // Works on a movie that is half open or not open at all, because these FFmpeg calls accept
    // null and set the pointer to null. It goes through ffmpeg(), so the library must be loaded
    // first.
    void release()
    {
        picture.release();
        ffmpeg().swr_free(&swr);
        ffmpeg().av_frame_free(&sound_frame);
        ffmpeg().avcodec_free_context(&sound_dec);
        ffmpeg().av_packet_free(&packet);
        ffmpeg().av_frame_free(&frame);
        ffmpeg().avcodec_free_context(&dec);
        ffmpeg().avformat_close_input(&fmt);
        video = audio = -1;
        width = height = 0;
        skip_until = position = 0.0;
        draining = false;
    }
    // Counts from the stream's own start, so the first frame is near 0 even when its timestamps
    // are not. With a time base of 1/90000 and a start of 90000, a timestamp of 270000 gives 2.0
    // seconds.
    double seconds_of(int stream, int64_t ts) const
    {
        const AVStream* st = fmt->streams[stream];
        const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        return static_cast<double>(ts - start) * av_q2d(st->time_base);
    }
    // 0, or FFmpeg's error code.
    int open(const char* path)
    {
        // fmt must be null here, so that FFmpeg allocates the context; the handler calls release()
        // first. After a failure further down the movie stays half open and the caller has to
        // release it.
        int r = ffmpeg().avformat_open_input(&fmt, path, nullptr, nullptr);
        if (r < 0)
            return r;
        // Reads into the file to fill in what its header leaves out, such as sizes and rates used
        // below.
        r = ffmpeg().avformat_find_stream_info(fmt, nullptr);
        if (r < 0)
            return r;
        // A negative index means no such stream and is not an error: a file with sound only opens
        // with `dec` left null.
        video = ffmpeg().av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        audio = ffmpeg().av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (video >= 0) {
            const AVCodecParameters* par = fmt->streams[video]->codecpar;
            const AVCodec* codec = ffmpeg().avcodec_find_decoder(par->codec_id);
            if (codec == nullptr)
                return AVERROR_DECODER_NOT_FOUND;
            dec = ffmpeg().avcodec_alloc_context3(codec);
            if (dec == nullptr)
                return AVERROR(ENOMEM);
            r = ffmpeg().avcodec_parameters_to_context(dec, par);
            // The decoder's own threads, frames and slices, at most eight
            // (each frame in flight holds a picture).
            dec->thread_count = (int)std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
            // Both thread fields must be set before avcodec_open2, which starts the threads.
            // hardware_concurrency may give 0 for unknown, which the clamp above turned into 1.
            dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
            if (r >= 0)
                r = ffmpeg().avcodec_open2(dec, codec, nullptr);
            if (r < 0)
                return r;
            const AVRational rate = ffmpeg().av_guess_frame_rate(fmt, fmt->streams[video], nullptr);
            // 30000/1001 gives about 29.97. An unknown rate has a zero in it and becomes 25, which
            // also keeps a division by zero out.
            fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
            width = par->width;
            height = par->height;
            // The same bounds the parent checks, so a size out of range ends as an ordinary failed
            // open and not as a broken reply.
            if (width <= 0 || height <= 0 || width > SIDE_MAX || height > SIDE_MAX)
                return AVERROR_INVALIDDATA;
        }
        // Needed without video too, since the packet is what a sound file is read through.
        frame = ffmpeg().av_frame_alloc();
        packet = ffmpeg().av_packet_alloc();
        if (frame == nullptr || packet == nullptr)
            return AVERROR(ENOMEM);
        // The container counts in AV_TIME_BASE units, so 5000000 is 5.0 seconds. An unknown
        // duration becomes 0.
        duration = fmt->duration != AV_NOPTS_VALUE ? static_cast<double>(fmt->duration) / AV_TIME_BASE : 0.0;
        return 0;
    }
    // The sound stream's decoder and its converter to 16-bit interleaved
    // samples (mono, or the first two channels) at the stream's rate: 0 or
    // FFmpeg's error code.
    int open_sound()
    {
        // Call it only after open() gave 0 and with `audio` not negative. A failure leaves its
        // objects half made for release_sound() to free.
        const AVStream* st = fmt->streams[audio];
        const AVCodec* codec = ffmpeg().avcodec_find_decoder(st->codecpar->codec_id);
        if (codec == nullptr)
            return AVERROR_DECODER_NOT_FOUND;
        sound_dec = ffmpeg().avcodec_alloc_context3(codec);
        if (sound_dec == nullptr)
            return AVERROR(ENOMEM);
        int r = ffmpeg().avcodec_parameters_to_context(sound_dec, st->codecpar);
        if (r >= 0)
            r = ffmpeg().avcodec_open2(sound_dec, codec, nullptr);
        if (r < 0)
            return r;
        sound_rate = sound_dec->sample_rate;
        sound_channels = sound_dec->ch_layout.nb_channels >= 2 ? 2 : 1;
        // The parent refuses a rate outside 100 to 200000 or a channel count other than 1 or 2, so
        // such a stream is turned down here, where only the sound is lost.
        if (sound_rate < 100 || sound_rate > 200000 || sound_dec->ch_layout.nb_channels < 1)
            return AVERROR_INVALIDDATA;
        AVChannelLayout layout;
        ffmpeg().av_channel_layout_default(&layout, sound_channels);
        // The rate is the same on both sides: only the sample format and the channels are
        // converted, so the sound keeps its length.
        r = ffmpeg().swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, sound_rate, &sound_dec->ch_layout,
                                         sound_dec->sample_fmt, sound_rate, 0, nullptr);
        // The converter keeps a copy of its own, so the local layout is freed whether or not the
        // call succeeded.
        ffmpeg().av_channel_layout_uninit(&layout);
        if (r >= 0)
            r = ffmpeg().swr_init(swr);
        if (r < 0)
            return r;
        sound_frame = ffmpeg().av_frame_alloc();
        return sound_frame != nullptr ? 0 : AVERROR(ENOMEM);
    }
    // Takes away the sound only and leaves the video playable. The null sound_dec is what the next
    // step looks at to know there is no sound.
    void release_sound()
    {
        ffmpeg().swr_free(&swr);
        ffmpeg().av_frame_free(&sound_frame);
        ffmpeg().avcodec_free_context(&sound_dec);
    }
    // One packet of the sound stream decoded into `samples` (appended).
    void decode_sound(const AVPacket* p)
    {
        // A packet the decoder refuses is passed over, so a damaged one costs its own sound and
        // does not stop the movie.
        if (sound_dec == nullptr || ffmpeg().avcodec_send_packet(sound_dec, p) < 0)
            return;
        const size_t frame_bytes = static_cast<size_t>(sound_channels) * 2u;
        // One packet may hold several frames. The loop ends when the decoder wants more input or
        // reports an error.
        while (ffmpeg().avcodec_receive_frame(sound_dec, sound_frame) == 0) {
            // An upper bound, counting what the converter still holds. The buffer grows by that
            // much first and is cut back to what was written.
            const int n = ffmpeg().swr_get_out_samples(swr, sound_frame->nb_samples);
            const size_t at = samples.size();
            samples.resize(at + static_cast<size_t>(n > 0 ? n : 0) * frame_bytes);
            // Taken after the resize, which may have moved the buffer.
            uint8_t* out[1] = {samples.data() + at};
            const int got = ffmpeg().swr_convert(
                swr, out, n, const_cast<const uint8_t**>(sound_frame->extended_data), sound_frame->nb_samples);
            ffmpeg().av_frame_unref(sound_frame);
            // With two channels a frame is 4 bytes: room for 1056 samples is 4224 bytes, and if
            // 1024 come out, 4096 stay. A failed conversion keeps none.
            samples.resize(at + static_cast<size_t>(got > 0 ? got : 0) * frame_bytes);
        }
    }
};
// One for the whole helper process, so opening a movie replaces the one before it.
helper_movie g_movie;

void append_string(std::vector<uint8_t>& out, const std::string& text)
{
    append_bytes(out, text.data(), text.size());
}

std::string av_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, text, sizeof text);
    return text;
}

// The text belongs to FFmpeg or is a constant, so it is not freed and stays valid after the codec
// context is gone.
C_PCHAR codec_name(const AVCodecContext* c)
{
    if (c == nullptr || c->codec == nullptr)
        return "";
    return c->codec->long_name != nullptr ? c->codec->long_name : c->codec->name;
}

// The item reply: its head, the pixels, the samples and the lines.
void item_into(std::vector<uint8_t>& reply, INT32 kind, double time, bool has_time, const uint8_t* pixels,
               size_t pixel_bytes)
{
    item_reply head = {};
    head.magic = ITEM_MAGIC;
    head.kind = kind;
    head.time = time;
    head.has_time = has_time ? 1 : 0;
    head.pixel_bytes = pixel_bytes;
    head.sample_bytes = g_movie.samples.size();
    // The head must start at offset 0, since its log_bytes field is patched by offset further
    // down.
    reply.clear();
    // The extra 4096 bytes are a guess at the log lines. More of them only make the vector grow.
    reply.reserve(sizeof head + pixel_bytes + g_movie.samples.size() + 4096);
    append(reply, head);
    if (pixel_bytes > 0)
        append_bytes(reply, pixels, pixel_bytes);
    if (!g_movie.samples.empty())
        append_bytes(reply, g_movie.samples.data(), g_movie.samples.size());
    const uint64_t log_bytes = append_log(reply);
    // The size of the lines is known only once they are appended, so the field in the head already
    // written is filled in afterwards.
    std::memcpy(reply.data() + offsetof(item_reply, log_bytes), &log_bytes, sizeof log_bytes);
    // Cleared so that the next item does not repeat this sound.
    g_movie.samples.clear();
}

}  // namespace

// Gives false only for a malformed request. A missing library or a file that will not open is a
// proper answer, told by `libraries`, `code` and the `why` text.
bool movie_open_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error)
{
    open_request head = {};
    if (request.size() < sizeof head) {
        error = "a broken request";
        return false;
    }
    std::memcpy(&head, request.data(), sizeof head);
    // The path has to fill the rest of the request exactly. The subtraction cannot wrap, because a
    // request shorter than the head was turned away above.
    if (head.path_size == 0 || head.path_size > PATH_MAX_BYTES || head.path_size != request.size() - sizeof head) {
        error = "a broken request";
        return false;
    }
    // Copied into a string because the request has no terminator and FFmpeg needs one.
    const std::string path(reinterpret_cast<const char*>(request.data() + sizeof head), head.path_size);
    open_reply answer = {};
    answer.magic = OPEN_MAGIC;
    answer.libraries = 1;
    // 0 would name a real stream, so "no sound" has to be set by hand after the zeroing.
    answer.audio = -1;
    std::string why, format_name, video_codec, sound_codec;
    // Nothing may go through ffmpeg() before this succeeds, not even a release of the old movie.
    if (!ffmpeg_load(&why)) {
        answer.libraries = 0;
        answer.code = AVERROR(ENOSYS);
    } else {
        // FFmpeg's lines are gathered for the replies.
        g_helper_log.level_get.store(ffmpeg().av_log_get_level);
        // Set after level_get, so the callback finds it from its first line on, and before the
        // open, so the lines of the open reach this reply.
        ffmpeg().av_log_set_callback(helper_log);
        g_movie.release();
        const int r = g_movie.open(path.c_str());
        answer.code = r;
        if (r < 0) {
            why = av_text(r);
            // Frees what the failed open had made. It leaves fmt null, so a later step is answered
            // with "no movie is open".
            g_movie.release();
        } else {
            answer.video = g_movie.dec != nullptr ? 1 : 0;
            answer.audio = g_movie.audio;
            answer.width = g_movie.width;
            answer.height = g_movie.height;
            answer.fps = g_movie.fps;
            answer.duration = g_movie.duration;
            if (g_movie.fmt->iformat != nullptr)
                format_name = g_movie.fmt->iformat->long_name != nullptr ? g_movie.fmt->iformat->long_name
                                                                          : g_movie.fmt->iformat->name;
            video_codec = codec_name(g_movie.dec);
            if (head.sound != 0 && g_movie.audio >= 0) {
                // Sound that cannot be opened does not fail the movie: sound_open stays 0 and the
                // video plays on without it.
                if (g_movie.open_sound() < 0) {
                    g_movie.release_sound();
                } else {
                    answer.sound_open = 1;
                    answer.sound_rate = g_movie.sound_rate;
                    answer.sound_channels = g_movie.sound_channels;
                    sound_codec = codec_name(g_movie.sound_dec);
                }
            }
        }
    }
    answer.why_size = static_cast<uint32_t>(why.size());
    answer.format_size = static_cast<uint32_t>(format_name.size());
    answer.video_codec_size = static_cast<uint32_t>(video_codec.size());
    answer.sound_codec_size = static_cast<uint32_t>(sound_codec.size());
    reply.clear();
    append(reply, answer);
    // The parent takes the strings by size alone, so this order must be the order of its
    // take_string calls.
    for (const std::string* text : {&why, &format_name, &video_codec, &sound_codec})
        append_string(reply, *text);
    // Without the library no callback was set, so there are no lines, and log_bytes stays 0 from
    // the zeroing.
    if (answer.libraries != 0) {
        const uint64_t log_bytes = append_log(reply);
        std::memcpy(reply.data() + offsetof(open_reply, log_bytes), &log_bytes, sizeof log_bytes);
    }
    return true;
}

// Gives one item a call. It reads packets until it has a frame, some sound or the end, and leaves
// the movie where it stopped for the next call.
bool movie_next_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error)
{
    next_request head = {};
    if (request.size() != sizeof head) {
        error = "a broken request";
        return false;
    }
    std::memcpy(&head, request.data(), sizeof head);
    helper_movie& m = g_movie;
    // Also the case after a failed open, which releases the movie.
    if (m.fmt == nullptr) {
        error = "no movie is open";
        return false;
    }
    movie_frame_format format = {head.pixel_format, head.width, head.height, head.stride, head.plane_stride};
    format.direct_format = head.direct_format;
    format.direct_stride = head.direct_stride;
    format.direct_bottom_first = head.direct_bottom_first != 0;
    format.direct_opaque = head.direct_opaque != 0;
    // Sound goes out only when this step asks for it and the open managed to set it up.
    const bool sound = head.sound != 0 && m.sound_dec != nullptr;
    // Drops sound left over from a step that failed before it could send it.
    m.samples.clear();
    for (;;) {
        // Frames the decoder holds go first.
        int r = m.dec != nullptr ? ffmpeg().avcodec_receive_frame(m.dec, m.frame) : AVERROR(EAGAIN);
        // Without a video decoder r is EAGAIN, which leads straight to reading a packet.
        if (r == 0) {
            const int64_t ts = m.frame->best_effort_timestamp;
            // A frame without a timestamp takes the last position, so time does not jump.
            const double t = ts != AV_NOPTS_VALUE ? m.seconds_of(m.video, ts) : m.position;
            // After a seek to 2.0 in a 25 fps movie, the frames from the key frame up to 1.96 are
            // decoded, because later ones build on them, but not given. The 1e-9 keeps rounding
            // from dropping the frame at 2.0 itself.
            if (t + 1e-9 < m.skip_until) {
                ffmpeg().av_frame_unref(m.frame);
                continue;
            }
            m.position = t;
            const size_t bytes = frame_bytes_of(format);
            if (bytes == 0) {
                ffmpeg().av_frame_unref(m.frame);
                error = "a broken request";
                return false;
            }
            m.picture.set(m.frame, format.width, format.height, format.pixel_format, format.stride,
                          format.plane_stride);
            // The room below is sized from `bytes` and the parent expects that number, so the
            // converter's own size must agree before anything is written.
            if (m.picture.converted_size() != bytes) {
                ffmpeg().av_frame_unref(m.frame);
                error = "its frame could not be converted";
                return false;
            }
            // The frame converted straight into the memory file the program
            // reads it from, after the reply's head; the samples and lines
            // after it.
            std::vector<uint8_t> tail(m.samples.begin(), m.samples.end());
            // Taken before the room is asked for, because the room's size must include the lines.
            // What FFmpeg logs while converting into that room waits for the next reply.
            const uint64_t log_bytes = append_log(tail);
            // The form the ring image takes first, when asked and the
            // converter can write it.
            const size_t direct = direct_bytes_of(format);
            // When the direct form was not asked for, `direct` is 0 and the room null, which skips
            // to the plain form. The same happens when no room is given.
            if (uint8_t* room = direct > 0 ? decoder_reply_room(sizeof(item_reply) + direct + tail.size()) : nullptr) {
                // The pixels go behind the place kept for the head, and the head is written only
                // when they are done. If the converter cannot write this form, the code falls
                // through and asks for room again for the plain one.
                if (m.picture.write_frame(room + sizeof(item_reply), format.direct_stride, format.direct_format,
                                          format.direct_bottom_first, format.direct_opaque)) {
                    ffmpeg().av_frame_unref(m.frame);
                    item_reply head = {};
                    head.magic = ITEM_MAGIC;
                    head.kind = movie_item::FRAME;
                    head.time = t;
                    head.has_time = 1;
                    head.direct = 1;
                    head.pixel_bytes = direct;
                    head.sample_bytes = m.samples.size();
                    head.log_bytes = log_bytes;
                    std::memcpy(room, &head, sizeof head);
                    // The tail holds the samples and then the lines, which is the order the parent
                    // expects after the pixels.
                    if (!tail.empty())
                        std::memcpy(room + sizeof head + direct, tail.data(), tail.size());
                    decoder_reply_written(sizeof head + direct + tail.size());
                    // The answer is already in the memory file, so the reply vector stays empty.
                    reply.clear();
                    m.samples.clear();
                    return true;
                }
            }
            const size_t total = sizeof(item_reply) + bytes + tail.size();
            if (uint8_t* room = decoder_reply_room(total)) {
                // m.frame is let go only after this, as the conversion still needs its picture.
                const bool converted = m.picture.convert_into(room + sizeof(item_reply), bytes);
                ffmpeg().av_frame_unref(m.frame);
                if (!converted) {
                    error = "its frame could not be converted";
                    return false;
                }
                item_reply head = {};
                head.magic = ITEM_MAGIC;
                head.kind = movie_item::FRAME;
                head.time = t;
                head.has_time = 1;
                head.pixel_bytes = bytes;
                head.sample_bytes = m.samples.size();
                head.log_bytes = log_bytes;
                std::memcpy(room, &head, sizeof head);
                if (!tail.empty())
                    std::memcpy(room + sizeof head + bytes, tail.data(), tail.size());
                decoder_reply_written(total);
                reply.clear();
                m.samples.clear();
                return true;
            }
            // Without a memory file, through the reply: the lines taken
            // above go after those it takes.
            const size_t sample_bytes = m.samples.size();
            // The frame goes into the converter's own buffer here and is copied into the reply
            // after that.
            const bool converted = m.picture.convert() && m.picture.converted().size() == bytes;
            ffmpeg().av_frame_unref(m.frame);
            if (!converted) {
                error = "its frame could not be converted";
                return false;
            }
            // item_into writes the samples, adds lines logged since the tail was built, and clears
            // m.samples. That is why the sample size was noted beforehand.
            item_into(reply, movie_item::FRAME, t, true, m.picture.converted().data(), bytes);
            uint64_t all_log_bytes = 0;
            std::memcpy(&all_log_bytes, reply.data() + offsetof(item_reply, log_bytes), sizeof all_log_bytes);
            // The tail starts with samples item_into has already written, so only the part behind
            // them is added: with 4096 bytes of samples and 120 of lines, 120 bytes from offset
            // 4096.
            append_bytes(reply, tail.data() + sample_bytes, static_cast<size_t>(log_bytes));
            // The head counts only the lines item_into took, so the added ones are summed in.
            // Without that the sizes would not match the reply's length and the parent would
            // refuse it.
            all_log_bytes += log_bytes;
            std::memcpy(reply.data() + offsetof(item_reply, log_bytes), &all_log_bytes, sizeof all_log_bytes);
            return true;
        }
        // Reached when the decoder gives no frame. Once draining, no more input will come, so a
        // lack of frames is the end. Further steps get END again until a seek clears the flag.
        if (r == AVERROR_EOF || m.draining) {
            item_into(reply, movie_item::END, m.position, false, nullptr, 0);
            return true;
        }
        r = ffmpeg().av_read_frame(m.fmt, m.packet);
        // The decoder has just said it has no frame ready, so it can take a packet. One it cannot
        // decode is passed over and reading goes on.
        if (r >= 0 && m.packet->stream_index == m.video && m.dec != nullptr)
            ffmpeg().avcodec_send_packet(m.dec, m.packet);
        else if (r < 0 && m.dec != nullptr)
            ffmpeg().avcodec_send_packet(m.dec, nullptr);
        // Sound packets without a timestamp are left out, since they cannot be compared with the
        // seek target.
        const bool timed_sound = r >= 0 && m.packet->stream_index == m.audio && m.packet->pts != AV_NOPTS_VALUE;
        // After a seek a sound packet is kept or dropped whole, by its start time.
        if (timed_sound && sound && m.seconds_of(m.audio, m.packet->pts) + 1e-9 >= m.skip_until)
            m.decode_sound(m.packet);
        // At the end of the file the null packet sent above makes the decoder give up the frames
        // it still holds, and the next turns of the loop collect them.
        if (r < 0) {
            m.draining = true;
            continue;
        }
        // Applies whether or not sound was asked for, so a sound file moves its position even when
        // its samples are not wanted.
        if (m.dec == nullptr && timed_sound) {
            // A sound file: its packets pace the position.
            const double t = m.seconds_of(m.audio, m.packet->pts);
            // Unreferenced only after its timestamp has been read, and before either way out.
            ffmpeg().av_packet_unref(m.packet);
            if (t + 1e-9 >= m.skip_until) {
                m.position = t;
                item_into(reply, movie_item::PACKET, t, true, nullptr, 0);
                return true;
            }
            continue;
        }
        ffmpeg().av_packet_unref(m.packet);
        // With video, sound goes out as soon as it is decoded and does not wait for the next
        // frame. has_time is false because the position belongs to the video.
        if (!m.samples.empty()) {
            item_into(reply, movie_item::PACKET, m.position, false, nullptr, 0);
            return true;
        }
    }
}

bool movie_seek_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error)
{
    seek_request head = {};
    if (request.size() != sizeof head) {
        error = "a broken request";
        return false;
    }
    std::memcpy(&head, request.data(), sizeof head);
    helper_movie& m = g_movie;
    if (m.fmt == nullptr) {
        error = "no movie is open";
        return false;
    }
    const double to = std::clamp(head.seconds, 0.0, 1e9);
    // Stream -1 makes FFmpeg read the target in AV_TIME_BASE units, so 2.5 seconds is 2500000.
    // Backward lands on a key frame at or before it, and skip_until below drops what lies between.
    ffmpeg().av_seek_frame(m.fmt, -1, static_cast<int64_t>(to * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
    // Throws away frames held from the old place. A decoder that was drained also takes no packets
    // until it is flushed.
    if (m.dec != nullptr)
        ffmpeg().avcodec_flush_buffers(m.dec);
    if (m.sound_dec != nullptr)
        ffmpeg().avcodec_flush_buffers(m.sound_dec);
    m.skip_until = to;
    m.position = to;
    m.draining = false;
    seek_reply answer = {ITEM_MAGIC, 0, 0};
    reply.clear();
    append(reply, answer);
    const uint64_t log_bytes = append_log(reply);
    std::memcpy(reply.data() + offsetof(seek_reply, log_bytes), &log_bytes, sizeof log_bytes);
    return true;
}

// ------------------------------------------------------------ helper side: the AVIFile kind

namespace {

// The same 40 bytes that c_movie_avi has as HEADER_BYTES; the two must stay equal.
constexpr INT32 AVI_HEADER_BYTES = 40;

// Followed by the `why` text and the log lines. `libraries`, `code`, `stream` and `decoder` tell
// how far the open got, so the parent can report each stage apart.
struct avi_open_reply {
    uint32_t magic;
    uint32_t libraries;
    int32_t code;
    uint32_t stream;
    uint32_t decoder;
    int32_t frame_count;
    int32_t width, height;
    uint32_t alpha;
    uint32_t why_size;
    double fps;
    uint64_t log_bytes;
};
struct avi_frame_request {
    int32_t n;
    uint32_t pad;
};
// `got` 0 is a proper answer for a frame that cannot be had, and bitmap_bytes is then 0. `decoded`
// counts the frames decoded for this one request, those passed over included.
struct avi_frame_reply {
    uint32_t magic;
    uint32_t got;
    int64_t decoded;
    uint64_t bitmap_bytes;
    uint64_t log_bytes;
};

// The helper's open movie for the "AVIFile" kind: the file, its first
// video stream and its decoder. Frame n is had by seeking the key frame at
// or before it and decoding forward; the decoder stays positioned after the
// last frame taken, so the next one costs one decode. The helper's main
// thread only (its handlers).
struct helper_avi {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Kept from frame to frame and handed back to ffmpeg_frame_scaler each time.
    SwsContext* sws = nullptr;
    int stream = -1;
    double fps = 25.0;
    // The timestamp of frame 0. Both the seek and number_of count from it.
    int64_t start_pts = 0;
    INT32 frame_count = 0;
    INT32 width = 0, height = 0;
    bool alpha = false;
    bool draining = false;
    INT32 next_frame = -1;  // the frame the decoder gives next without a seek
    INT32 held_frame = -1;  // the frame in the bitmap
    std::vector<UINT8> bitmap;

    void release()
    {
        ffmpeg().sws_freeContext(sws);
        // sws_freeContext takes the pointer by value, so it has to be set to null by hand, unlike
        // those of the calls below.
        sws = nullptr;
        ffmpeg().av_packet_free(&packet);
        ffmpeg().av_frame_free(&frame);
        ffmpeg().avcodec_free_context(&dec);
        ffmpeg().avformat_close_input(&fmt);
        stream = -1;
        next_frame = -1;
        // The bitmap keeps its memory, so this is what stops the old movie's picture from being
        // given for the new one.
        held_frame = -1;
        draining = false;
    }
    // Call it on a released movie, with fmt null. On failure the handler releases what is left.
    int open_file(C_PCHAR path)
    {
        int r = ffmpeg().avformat_open_input(&fmt, path, nullptr, nullptr);
        if (r < 0)
            return r;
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
        // The container's own count is used when it has one. Otherwise the count is duration times
        // rate, the stream's duration before the file's: 10 seconds at 29.97 is 299.7, rounded to
        // 300.
        if (st->nb_frames > 0) {
            frame_count = static_cast<INT32>(std::min<int64_t>(st->nb_frames, INT32_MAX));
        } else {
            double seconds = 0.0;
            if (st->duration != AV_NOPTS_VALUE)
                seconds = static_cast<double>(st->duration) * av_q2d(st->time_base);
            else if (fmt->duration != AV_NOPTS_VALUE)
                seconds = static_cast<double>(fmt->duration) / AV_TIME_BASE;
            frame_count = static_cast<INT32>(std::clamp<double>(std::llround(seconds * fps), 0.0, INT32_MAX));
        }
        const AVPixFmtDescriptor* d = ffmpeg().av_pix_fmt_desc_get(static_cast<AVPixelFormat>(st->codecpar->format));
        // An unknown pixel format has no description and counts as having no alpha. This choice
        // fixes 24 or 32 bits for the whole movie.
        alpha = d != nullptr && (d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
        width = st->codecpar->width;
        height = st->codecpar->height;
        return true;
    }
    // Needs the stream chosen by open_stream. On false some objects may be left, and the handler
    // releases them.
    bool open_decoder()
    {
        const AVCodecParameters* par = fmt->streams[stream]->codecpar;
        const AVCodec* codec = ffmpeg().avcodec_find_decoder(par->codec_id);
        if (codec == nullptr)
            return false;
        dec = ffmpeg().avcodec_alloc_context3(codec);
        if (dec == nullptr || ffmpeg().avcodec_parameters_to_context(dec, par) < 0 ||
            ffmpeg().avcodec_open2(dec, codec, nullptr) < 0)
            return false;
        frame = ffmpeg().av_frame_alloc();
        packet = ffmpeg().av_packet_alloc();
        return frame != nullptr && packet != nullptr;
    }
    // The frame number of an FFmpeg timestamp.
    INT32 number_of(int64_t ts) const
    {
        // Timestamps are often rounded, so the product is rounded to the nearest frame: 0.033
        // seconds at 30 fps is 0.99, which is frame 1, where cutting off would give 0.
        const double seconds = static_cast<double>(ts - start_pts) * av_q2d(fmt->streams[stream]->time_base);
        return static_cast<INT32>(std::clamp<double>(std::llround(seconds * fps), INT32_MIN, INT32_MAX));
    }
    // The packed bitmap of frame n, null when it cannot be decoded.
    const UINT8* get_frame(INT32 n, INT64& decoded)
    {
        if (dec == nullptr)
            return nullptr;
        // Asking for the same frame again costs no decode and leaves `decoded` alone.
        if (n == held_frame)
            return bitmap.data();
        // The frame right after the last one needs no seek, as the decoder already stands there.
        // Another number, earlier or later, seeks.
        if (n != next_frame) {
            const AVRational tb = fmt->streams[stream]->time_base;
            // The time of the frame in microseconds, then in the stream's units: frame 10 at 25
            // fps is 400000, and with a time base of 1/12800 that is 5120 after the start.
            const int64_t us = static_cast<int64_t>(std::llround(n * 1000000.0 / fps));
            const int64_t ts = start_pts + ffmpeg().av_rescale_q(us, AVRational{1, 1000000}, tb);
            // When no key frame is found at or before the target, the seek is tried again with any
            // frame allowed.
            if (ffmpeg().av_seek_frame(fmt, stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
                ffmpeg().av_seek_frame(fmt, stream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
            // Without the flush the decoder would still give frames from the old place, and after
            // a drain it would take no packets.
            ffmpeg().avcodec_flush_buffers(dec);
            draining = false;
        }
        // Cleared until a frame has been had, so that after a failure the next request seeks and
        // does not rely on an unknown position.
        next_frame = -1;
        for (;;) {
            int r = ffmpeg().avcodec_receive_frame(dec, frame);
            if (r == 0) {
                decoded++;
                const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                                  : frame->pts;
                // A frame without a timestamp is taken as the one asked for.
                const INT32 got = ts != AV_NOPTS_VALUE ? number_of(ts) : n;
                // Frames from the key frame up to n have to be decoded for n's sake and are then
                // passed over. A number past n is accepted, so a gap in the timestamps shows the
                // frame after it.
                if (got < n) {
                    ffmpeg().av_frame_unref(frame);
                    continue;
                }
                const bool ok = convert();
                ffmpeg().av_frame_unref(frame);
                if (!ok)
                    return nullptr;
                // Held under the number asked for, so a repeat finds it even when the frame had a
                // later number. Asking for 10 and getting 12 holds 10 and makes 13 the next.
                held_frame = n;
                // Once draining, the decoder has had its last input, so the next request is made
                // to seek and flush.
                next_frame = draining ? -1 : got + 1;
                return bitmap.data();
            }
            if (r == AVERROR_EOF || (r != AVERROR(EAGAIN)))
                return nullptr;
            // The decoder still wants input although the file has ended, so frame n will not come.
            if (draining)
                return nullptr;
            r = ffmpeg().av_read_frame(fmt, packet);
            if (r < 0) {
                draining = true;
                // A null packet makes the decoder give up the frames it holds. It is sent once,
                // because a second pass through here is stopped by the draining check.
                ffmpeg().avcodec_send_packet(dec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                ffmpeg().avcodec_send_packet(dec, packet);
            // Packets of other streams are read and dropped here too.
            ffmpeg().av_packet_unref(packet);
        }
    }
    // The decoded frame into the bitmap: 24-bit BGR (32-bit BGRA with
    // alpha), rows top first, each row padded as the stream expects. The
    // header carries the frame's own size.
    bool convert()
    {
        // Checks the decoded frame's own size, which may differ from the one the stream announced.
        if (frame->width <= 0 || frame->height <= 0 || frame->width > SIDE_MAX || frame->height > SIDE_MAX)
            return false;
        const INT32 bits = alpha ? 32 : 24;
        const INT32 row = c_image_flux::bytes_per_row(bits, frame->width);
        sws = ffmpeg_frame_scaler(sws, frame, frame->width, frame->height, alpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24,
                                  SWS_POINT);
        if (sws == nullptr)
            return false;
        // Filled with zeros, so the row padding and the header fields not set below are 0.
        bitmap.assign(static_cast<size_t>(AVI_HEADER_BYTES) + static_cast<size_t>(row) * frame->height, 0);
        UINT8* h = bitmap.data();
        const UINT32 size = AVI_HEADER_BYTES;
        const INT32 w = frame->width, ht = frame->height;
        const UINT16 planes = 1, count = static_cast<UINT16>(bits);
        // The layout of a Windows BITMAPINFOHEADER: size, width, height, planes and bit count.
        // avi_frame reads width, height and bits back at offsets 4, 8 and 14, so these must not
        // move.
        std::memcpy(h, &size, 4);
        std::memcpy(h + 4, &w, 4);
        std::memcpy(h + 8, &ht, 4);
        std::memcpy(h + 12, &planes, 2);
        std::memcpy(h + 14, &count, 2);
        // The format is packed, so only the first plane is used.
        uint8_t* dst[4] = {h + AVI_HEADER_BYTES, nullptr, nullptr, nullptr};
        int dst_stride[4] = {row, 0, 0, 0};
        // sws_scale gives the number of rows written, and fewer than the whole picture counts as a
        // failure.
        return ffmpeg().sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dst_stride) ==
               frame->height;
    }
};
helper_avi g_avi;

}  // namespace

bool movie_avi_open_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error)
{
    // The request is the bare path without a head, so its length is the request's length.
    if (request.empty() || request.size() > PATH_MAX_BYTES) {
        error = "a broken request";
        return false;
    }
    const std::string path(reinterpret_cast<const char*>(request.data()), request.size());
    avi_open_reply answer = {};
    answer.magic = OPEN_MAGIC;
    answer.libraries = 1;
    std::string why;
    if (!ffmpeg_load(&why)) {
        answer.libraries = 0;
    } else {
        g_helper_log.level_get.store(ffmpeg().av_log_get_level);
        ffmpeg().av_log_set_callback(helper_log);
        // The helper holds one movie, so one of either kind is released before this one opens.
        g_movie.release();
        g_avi.release();
        answer.code = g_avi.open_file(path.c_str());
        // Each stage runs only if the one before it worked, and the fields of a stage not reached
        // stay 0.
        if (answer.code >= 0 && g_avi.open_stream()) {
            answer.stream = 1;
            answer.fps = g_avi.fps;
            answer.frame_count = g_avi.frame_count;
            answer.width = g_avi.width;
            answer.height = g_avi.height;
            answer.alpha = g_avi.alpha ? 1 : 0;
            answer.decoder = g_avi.open_decoder() ? 1 : 0;
        }
        // Without a decoder no frame can be given, so the file is closed and later frame requests
        // find no movie. The facts about the stream were copied into the answer already and still
        // reach the parent.
        if (answer.decoder == 0)
            g_avi.release();
    }
    answer.why_size = static_cast<uint32_t>(why.size());
    reply.clear();
    append(reply, answer);
    append_string(reply, why);
    if (answer.libraries != 0) {
        const uint64_t log_bytes = append_log(reply);
        std::memcpy(reply.data() + offsetof(avi_open_reply, log_bytes), &log_bytes, sizeof log_bytes);
    }
    return true;
}

bool movie_avi_frame_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error)
{
    avi_frame_request head = {};
    if (request.size() != sizeof head) {
        error = "a broken request";
        return false;
    }
    std::memcpy(&head, request.data(), sizeof head);
    if (g_avi.fmt == nullptr) {
        error = "no movie is open";
        return false;
    }
    INT64 decoded = 0;
    const UINT8* bitmap = g_avi.get_frame(head.n, decoded);
    avi_frame_reply answer = {};
    answer.magic = ITEM_MAGIC;
    // A frame that cannot be decoded is an answer with no bitmap, and the helper goes on working.
    answer.got = bitmap != nullptr ? 1 : 0;
    answer.decoded = decoded;
    answer.bitmap_bytes = bitmap != nullptr ? g_avi.bitmap.size() : 0;
    reply.clear();
    reply.reserve(sizeof answer + answer.bitmap_bytes + 4096);
    append(reply, answer);
    if (bitmap != nullptr)
        append_bytes(reply, bitmap, g_avi.bitmap.size());
    const uint64_t log_bytes = append_log(reply);
    std::memcpy(reply.data() + offsetof(avi_frame_reply, log_bytes), &log_bytes, sizeof log_bytes);
    return true;
}

// ------------------------------------------------------------ parent side

namespace {

// The lines of a reply's last `size` bytes, said under the scope; false
// when they are broken.
bool say_lines(library_log_scope* scope, const uint8_t* at, size_t size)
{
    // Walks head and text until nothing is left. Lines before a broken one have been said by the
    // time false is given.
    while (size > 0) {
        log_line_head head = {};
        if (size < sizeof head)
            return false;
        std::memcpy(&head, at, sizeof head);
        at += sizeof head;
        size -= sizeof head;
        // Both limits are checked before the text is touched, so a wrong size cannot lead past the
        // reply's end.
        if (head.size > size || head.size > LOG_LINE_MAX)
            return false;
        std::string line(reinterpret_cast<const char*>(at), head.size);
        // Control characters become blanks, so one line stays one line. The unsigned cast keeps
        // UTF-8 bytes of 0x80 and above, which as signed chars would be below 0x20.
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = ' ';
        // Without a scope the lines are still checked, only not said.
        if (scope != nullptr)
            library_log_scope_line(*scope, head.level, line.c_str());
        at += head.size;
        size -= head.size;
    }
    return true;
}

// A string of `size` bytes at the cursor.
bool take_string(const uint8_t*& at, size_t& left, uint32_t size, std::string& out)
{
    // The cursor moves only on success, and `left` always tells the bytes still to be read.
    if (size > left)
        return false;
    out.assign(reinterpret_cast<const char*>(at), size);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    at += size;
    left -= size;
    return true;
}

constexpr C_PCHAR BROKEN = "its decoder broke its reply";

}  // namespace

movie_session::~movie_session()
{
    close();
}

void movie_session::close()
{
    decoder_session_close(_session);
    // A call made after this is answered with "its decoder is not running".
    _session = nullptr;
}

INT32 movie_session::helper_pid() const
{
    return decoder_session_pid(_session);
}

// Sends one request and has `view` check the reply and take what it needs from it. False means
// that the call failed or that the view refused the reply.
bool movie_session::call(const char* kind, const std::vector<uint8_t>& request,
                         const std::function<bool(const uint8_t*, size_t, std::string&)>& view, std::string& error,
                         double seconds)
{
    if (_session == nullptr) {
        error = "its decoder is not running";
        return false;
    }
    std::string why;
    if (!decoder_session_call_view(_session, kind, request, view, why, seconds)) {
        // When the call ended the helper, the reason is the second half of a sentence and gets its
        // subject here. Otherwise it stands as it is.
        error = decoder_call_ended_helper() ? "its decoder " + why : why;
        return false;
    }
    return true;
}

bool movie_session::open(const std::string& path, bool sound, library_log_scope* scope, movie_info& info,
                         std::string& error)
{
    // Ends the session of an earlier movie, so each open starts with a fresh helper and no state
    // left from before.
    close();
    // Kept for the log lines of later calls as well, so the scope has to live as long as this
    // session is used.
    _scope = scope;
    _session = decoder_session_open();
    if (path.empty() || path.size() > PATH_MAX_BYTES) {
        error = "its name is too long";
        return false;
    }
    std::vector<uint8_t> request;
    append(request, open_request{sound ? 1u : 0u, static_cast<uint32_t>(path.size())});
    append_bytes(request, path.data(), path.size());
    const auto view = [&](const uint8_t* reply, size_t size, std::string& why) {
        open_reply answer = {};
        if (size < sizeof answer) {
            why = BROKEN;
            return false;
        }
        std::memcpy(&answer, reply, sizeof answer);
        // Summed in 64 bits, because four 32-bit sizes can exceed 32 bits together.
        const uint64_t strings = static_cast<uint64_t>(answer.why_size) + answer.format_size +
                                 answer.video_codec_size + answer.sound_codec_size;
        if (answer.magic != OPEN_MAGIC || strings + answer.log_bytes != size - sizeof answer) {
            why = BROKEN;
            return false;
        }
        const uint8_t* at = reply + sizeof answer;
        size_t left = size - sizeof answer;
        // Reset first, so nothing of an earlier movie stays in the caller's info.
        info = movie_info();
        // The order the helper wrote them in. The strings advance the cursor, and what is left
        // after the fourth is exactly the log lines.
        if (!take_string(at, left, answer.why_size, info.why) ||
            !take_string(at, left, answer.format_size, info.format_name) ||
            !take_string(at, left, answer.video_codec_size, info.video_codec) ||
            !take_string(at, left, answer.sound_codec_size, info.sound_codec) || !say_lines(_scope, at, left)) {
            why = BROKEN;
            return false;
        }
        info.code = answer.code;
        info.libraries = answer.libraries != 0;
        info.video = answer.video != 0;
        info.audio = answer.audio;
        info.fps = answer.fps;
        info.duration = answer.duration;
        info.sound_open = answer.sound_open != 0;
        info.sound_rate = answer.sound_rate;
        info.sound_channels = answer.sound_channels;
        // Only an opened video must have a valid size. After a failure, or for a sound file, the
        // zeros in these fields are right and are not checked.
        if (info.code >= 0 && info.video) {
            if (answer.width <= 0 || answer.height <= 0 || answer.width > SIDE_MAX || answer.height > SIDE_MAX ||
                !(answer.fps > 0 && answer.fps < 1e6)) {
                why = BROKEN;
                return false;
            }
            info.width = answer.width;
            info.height = answer.height;
        }
        // A wild duration does not break the reply but becomes 0, unknown. Written as a negation
        // so that NaN, which fails every comparison, is caught as well.
        if (!(info.duration >= 0 && info.duration < 1e9))
            info.duration = 0.0;
        // The limits open_sound keeps, so a reply outside them did not come from a working helper.
        if (info.sound_open && (info.sound_rate < 100 || info.sound_rate > 200000 || info.sound_channels < 1 ||
                                info.sound_channels > 2)) {
            why = BROKEN;
            return false;
        }
        return true;
    };
    // True means that the helper gave a sound answer, not that the movie opened: the caller still
    // has to look at info.libraries and info.code.
    return call("movie.open", request, view, error, MOVIE_OPEN_SECONDS);
}

bool movie_session::next(const movie_frame_format& format, bool sound, const movie_item_taker& take,
                         std::string& error)
{
    std::vector<uint8_t> request;
    // Filled by position, so the order must follow the fields of next_request.
    append(request, next_request{format.pixel_format, format.width, format.height, format.stride,
                                 format.plane_stride, sound ? 1u : 0u, format.direct_format, format.direct_stride,
                                 format.direct_bottom_first ? 1u : 0u, format.direct_opaque ? 1u : 0u});
    // Worked out from the request and not from the reply, so the pixels given to the taker have
    // the size the caller asked for.
    const size_t frame_bytes = frame_bytes_of(format);
    const size_t direct_bytes = direct_bytes_of(format);
    const auto view = [&](const uint8_t* reply, size_t size, std::string& why) {
        item_reply head = {};
        if (size < sizeof head) {
            why = BROKEN;
            return false;
        }
        std::memcpy(&head, reply, sizeof head);
        const uint64_t body = size - sizeof head;
        // Each size is held against the body first, so their sum cannot wrap around. A frame must
        // carry exactly the pixels of its form and the other kinds none. The negated time test
        // also refuses NaN.
        if (head.magic != ITEM_MAGIC || head.kind < movie_item::FRAME || head.kind > movie_item::END ||
            head.pixel_bytes > body || head.sample_bytes > body || head.log_bytes > body ||
            head.pixel_bytes + head.sample_bytes + head.log_bytes != body ||
            (head.kind == movie_item::FRAME
                 ? (head.direct != 0 ? head.pixel_bytes != direct_bytes || direct_bytes == 0
                                     : head.pixel_bytes != frame_bytes || frame_bytes == 0)
                 : head.pixel_bytes != 0 || head.direct != 0) ||
            !(head.time > -1e9 && head.time < 1e9)) {
            why = BROKEN;
            return false;
        }
        const uint8_t* at = reply + sizeof head;
        // The lines lie last, behind pixels and samples. They are checked before the item is
        // handed over, so a broken reply is not taken in part.
        if (!say_lines(_scope, at + head.pixel_bytes + head.sample_bytes, head.log_bytes)) {
            why = BROKEN;
            return false;
        }
        movie_item item;
        item.kind = head.kind;
        item.time = head.time;
        item.has_time = head.has_time != 0;
        // Points into the reply, as do the samples, so a taker that needs them later has to copy
        // them.
        item.pixels = head.pixel_bytes > 0 ? at : nullptr;
        item.pixel_bytes = head.pixel_bytes;
        item.direct = head.direct != 0;
        item.samples = head.sample_bytes > 0 ? at + head.pixel_bytes : nullptr;
        item.sample_bytes = head.sample_bytes;
        // Runs inside the call, once for a good reply and not at all for a broken one.
        take(item);
        return true;
    };
    return call("movie.next", request, view, error, MOVIE_STEP_SECONDS);
}

// Moves the helper's position only. The frame at the new place comes with the next call of next().
bool movie_session::seek(FLOAT64 seconds, std::string& error)
{
    std::vector<uint8_t> request;
    append(request, seek_request{seconds});
    const auto view = [&](const uint8_t* reply, size_t size, std::string& why) {
        seek_reply head = {};
        if (size < sizeof head) {
            why = BROKEN;
            return false;
        }
        std::memcpy(&head, reply, sizeof head);
        // The lines are all that follows this head, so their size must be the whole rest.
        if (head.magic != ITEM_MAGIC || head.log_bytes != size - sizeof head ||
            !say_lines(_scope, reply + sizeof head, size - sizeof head)) {
            why = BROKEN;
            return false;
        }
        return true;
    };
    return call("movie.seek", request, view, error, MOVIE_STEP_SECONDS);
}

// The AVIFile counterpart of open(): the session then answers avi_frame(), while next() and seek()
// belong to movies opened by open().
bool movie_session::open_avi(const std::string& path, library_log_scope* scope, avi_info& info, std::string& error)
{
    close();
    _scope = scope;
    _session = decoder_session_open();
    if (path.empty() || path.size() > PATH_MAX_BYTES) {
        error = "its name is too long";
        return false;
    }
    // The path alone, without a head, as the helper's handler for this kind expects.
    const std::vector<uint8_t> request(path.begin(), path.end());
    const auto view = [&](const uint8_t* reply, size_t size, std::string& why) {
        avi_open_reply answer = {};
        if (size < sizeof answer) {
            why = BROKEN;
            return false;
        }
        std::memcpy(&answer, reply, sizeof answer);
        if (answer.magic != OPEN_MAGIC || static_cast<uint64_t>(answer.why_size) + answer.log_bytes != size - sizeof answer) {
            why = BROKEN;
            return false;
        }
        const uint8_t* at = reply + sizeof answer;
        size_t left = size - sizeof answer;
        info = avi_info();
        if (!take_string(at, left, answer.why_size, info.why) || !say_lines(_scope, at, left)) {
            why = BROKEN;
            return false;
        }
        info.libraries = answer.libraries != 0;
        info.code = answer.code;
        info.stream = answer.stream != 0;
        info.decoder = answer.decoder != 0;
        // A size of 0 is accepted here, unlike in open(), because each frame's bitmap carries its
        // own size, which is checked when it arrives.
        if (info.stream) {
            if (answer.width < 0 || answer.height < 0 || answer.width > SIDE_MAX || answer.height > SIDE_MAX ||
                !(answer.fps > 0 && answer.fps < 1e6) || answer.frame_count < 0) {
                why = BROKEN;
                return false;
            }
            info.fps = answer.fps;
            info.frame_count = answer.frame_count;
            info.width = answer.width;
            info.height = answer.height;
            info.alpha = answer.alpha != 0;
        }
        return true;
    };
    // True says only that the helper answered. info.libraries, info.code, info.stream and
    // info.decoder tell whether the movie can be played.
    return call("movie.avi_open", request, view, error, MOVIE_OPEN_SECONDS);
}

bool movie_session::avi_frame(INT32 n, const avi_frame_taker& take, std::string& error)
{
    std::vector<uint8_t> request;
    append(request, avi_frame_request{n, 0});
    const auto view = [&](const uint8_t* reply, size_t size, std::string& why) {
        avi_frame_reply answer = {};
        if (size < sizeof answer) {
            why = BROKEN;
            return false;
        }
        std::memcpy(&answer, reply, sizeof answer);
        const uint64_t body = size - sizeof answer;
        // `got` and the bitmap's size must agree: a frame without bytes, or bytes without a frame,
        // is a broken reply.
        if (answer.magic != ITEM_MAGIC || answer.bitmap_bytes > body || answer.log_bytes > body ||
            answer.bitmap_bytes + answer.log_bytes != body || answer.decoded < 0 ||
            (answer.got != 0) != (answer.bitmap_bytes > 0)) {
            why = BROKEN;
            return false;
        }
        const uint8_t* bitmap = reply + sizeof answer;
        if (answer.got != 0) {
            // The header's size and bits must be those of its bytes.
            if (answer.bitmap_bytes < static_cast<uint64_t>(AVI_HEADER_BYTES)) {
                why = BROKEN;
                return false;
            }
            // Copied out with memcpy, since the bitmap lies at no promised alignment in the reply.
            INT32 w = 0, h = 0;
            UINT16 bits = 0;
            std::memcpy(&w, bitmap + 4, 4);
            std::memcpy(&h, bitmap + 8, 4);
            std::memcpy(&bits, bitmap + 14, 2);
            // A taker can then walk the rows by the header alone and stay inside the bitmap. With
            // rows of 1920 bytes and a height of 480, it must be 40 + 921600 = 921640 bytes.
            if (w <= 0 || h <= 0 || w > SIDE_MAX || h > SIDE_MAX || (bits != 24 && bits != 32) ||
                static_cast<uint64_t>(AVI_HEADER_BYTES) +
                        static_cast<uint64_t>(c_image_flux::bytes_per_row(bits, w)) * static_cast<uint64_t>(h) !=
                    answer.bitmap_bytes) {
                why = BROKEN;
                return false;
            }
        }
        if (!say_lines(_scope, bitmap + answer.bitmap_bytes, answer.log_bytes)) {
            why = BROKEN;
            return false;
        }
        // Called for a frame that could not be had too, with a null bitmap and 0 bytes, so the
        // taker still gets the decode count. The bitmap points into the reply and must be copied
        // to be kept.
        take(answer.got != 0 ? bitmap : nullptr, answer.bitmap_bytes, answer.decoded);
        return true;
    };
    return call("movie.avi_frame", request, view, error, MOVIE_STEP_SECONDS);
}
