// The "DirectShow" player kind over FFmpeg: one decode thread per open file,
// pushing frames into the threaded frame stream.
#include "video/stream/movie_ds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/print.h"
#include "gol/tex/pixel_format.h"
#include "platform/audio_device.h"
#include "platform/library_logs.h"
#include "platform/video_device.h"
#include "video/stream/ffmpeg_calls.h"
#include "video/stream/sws_frame.h"

namespace {

constexpr C_PCHAR PREFIX = "# MOVIE DS ";

std::string av_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, text, sizeof text);
    return text;
}

// The "%s, %s in %s()" line of a failure, FFmpeg's text as the code's.
void print_failure(C_PCHAR message, int code, C_PCHAR function)
{
    print_error("%s, %s in %s()", message, av_text(code).c_str(), function);
}

// The text after the last "." in lower case (empty without one).
std::string extension_of(C_PCHAR name)
{
    C_PCHAR dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
    std::string e = dot != nullptr ? dot + 1 : "";
    for (char& c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// The converter's target and the V4L2 code that describes it, by the
// texture's desired format.
struct target_format {
    AVPixelFormat av;
    UINT32 fourcc;
    C_PCHAR name;
};
target_format target_of(INT32 desired)
{
    switch (desired) {
    case 1: return {AV_PIX_FMT_BGR24, video_fmt::BGR24, "RGB"};
    case 3: return {AV_PIX_FMT_YUYV422, video_fmt::YUYV, "YUY2"};
    case 4: return {AV_PIX_FMT_YUV420P, video_fmt::YU12, "I420"};
    case 5: return {AV_PIX_FMT_GRAY8, video_fmt::GREY, "Red 8"};
    case 6: return {AV_PIX_FMT_UYVY422, video_fmt::UYVY, "UYVY"};
    default: return {AV_PIX_FMT_BGRA, video_fmt::BGR32, "RGBA"};
    }
}

}  // namespace

// The sound of the open file: its decoder, a converter to 16-bit
// interleaved samples (mono, or the first two channels) at the stream's
// rate, and a stream buffer of the audio layer one second long that the
// decode thread keeps filled ahead of the play position. Volume and pan
// are the layer's, in hundredths of a decibel. Without an output device
// the sound is not decoded at all.
class ds_audio {
public:
    ~ds_audio() { release(); }

    // The decoder and converter for the stream: 0 or FFmpeg's error code.
    // The decoder's lines go under the movie's scope (`log_tag`).
    int open_decoder(const AVStream* st, void* log_tag)
    {
        const AVCodec* codec = ffmpeg().avcodec_find_decoder(st->codecpar->codec_id);
        if (codec == nullptr)
            return AVERROR_DECODER_NOT_FOUND;
        dec = ffmpeg().avcodec_alloc_context3(codec);
        if (dec == nullptr)
            return AVERROR(ENOMEM);
        dec->opaque = log_tag;
        int r = ffmpeg().avcodec_parameters_to_context(dec, st->codecpar);
        if (r >= 0)
            r = ffmpeg().avcodec_open2(dec, codec, nullptr);
        if (r < 0)
            return r;
        rate = dec->sample_rate;
        channels = dec->ch_layout.nb_channels >= 2 ? 2 : 1;
        if (rate < 100 || rate > 200000 || dec->ch_layout.nb_channels < 1)
            return AVERROR_INVALIDDATA;
        AVChannelLayout layout;
        ffmpeg().av_channel_layout_default(&layout, channels);
        r = ffmpeg().swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, rate, &dec->ch_layout, dec->sample_fmt,
                                         rate, 0, nullptr);
        ffmpeg().av_channel_layout_uninit(&layout);
        if (r >= 0)
            r = ffmpeg().swr_init(swr);
        if (r < 0)
            return r;
        frame = ffmpeg().av_frame_alloc();
        return frame != nullptr ? 0 : AVERROR(ENOMEM);
    }
    // The default output device and its stream buffer: an audio_result.
    INT32 open_output()
    {
        INT32 r = audio_output_create(nullptr, &output);
        if (r != audio_result::ok)
            return r;
        const audio_wave_format format{channels, rate, 16};
        ring_frames = static_cast<UINT32>(rate);
        r = audio_output_stream_create(output, format, ring_frames * frame_bytes(), &buffer);
        return r;
    }
    bool ready() const { return buffer != nullptr && dec != nullptr; }
    // The opened decoder's codec; null before the open.
    const AVCodec* codec() const { return dec != nullptr ? dec->codec : nullptr; }
    UINT32 frame_bytes() const { return static_cast<UINT32>(channels) * 2u; }

    // View thread (the decode thread is waiting or writing; the layer
    // guards the buffer).
    void play(bool on)
    {
        if (buffer == nullptr)
            return;
        if (on)
            audio_output_buffer_play(buffer, true);
        else
            audio_output_buffer_stop(buffer);
        paused.store(!on);
    }
    void set_levels(INT32 volume, INT32 pan)
    {
        if (buffer != nullptr) {
            audio_output_buffer_set_volume(buffer, std::clamp(volume, -10000, 0));
            audio_output_buffer_set_pan(buffer, std::clamp(pan, -10000, 10000));
        }
    }
    void set_rate(double r)
    {
        if (buffer != nullptr)
            audio_output_buffer_set_frequency(
                buffer, static_cast<UINT32>(std::clamp(static_cast<double>(rate) * r, 100.0, 200000.0)));
    }

    // Decode thread: after a seek, what was decoded before goes.
    void flush()
    {
        if (dec != nullptr)
            ffmpeg().avcodec_flush_buffers(dec);
        restart = true;
    }
    // Decode thread: one packet of the sound stream decoded and written.
    void decode(const AVPacket* packet, const std::atomic<bool>& quit)
    {
        if (!ready() || ffmpeg().avcodec_send_packet(dec, packet) < 0)
            return;
        while (ffmpeg().avcodec_receive_frame(dec, frame) == 0) {
            const int n = ffmpeg().swr_get_out_samples(swr, frame->nb_samples);
            samples.resize(static_cast<size_t>(n > 0 ? n : 0) * frame_bytes());
            uint8_t* out[1] = {samples.data()};
            const int got = ffmpeg().swr_convert(swr, out, n, const_cast<const uint8_t**>(frame->extended_data),
                                                 frame->nb_samples);
            ffmpeg().av_frame_unref(frame);
            if (got > 0)
                write(static_cast<UINT32>(got), quit);
        }
    }
    void release()
    {
        audio_output_buffer_release(buffer);
        buffer = nullptr;
        audio_output_release(output);
        output = nullptr;
        ffmpeg().swr_free(&swr);
        ffmpeg().av_frame_free(&frame);
        ffmpeg().avcodec_free_context(&dec);
    }

    // Frames handed to the output buffer.
    std::atomic<INT64> frames_out{0};
    std::atomic<bool> paused{true};

private:
    // The play position in frames since the first, from the buffer's
    // position within its second.
    UINT64 played()
    {
        UINT32 bytes = 0;
        audio_output_buffer_get_position(buffer, &bytes);
        const UINT32 at = bytes / frame_bytes();
        played_total += (at + ring_frames - last_at) % ring_frames;
        last_at = at;
        return played_total;
    }
    // The converted frames written ahead of the play position; a writer
    // that fell behind starts again 50 ms ahead, one that is a whole buffer
    // ahead waits (at most 2 s, not while paused or asked to quit).
    void write(UINT32 n, const std::atomic<bool>& quit)
    {
        if (n > ring_frames / 2)
            n = ring_frames / 2;
        const UINT64 lead = static_cast<UINT64>(rate) / 20;
        UINT64 p = played();
        if (restart || written < p + 1) {
            written = p + lead;
            restart = false;
        }
        for (INT32 waits = 0; written + n > p + ring_frames - lead && waits < 400; waits++) {
            if (quit.load() || paused.load())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            p = played();
        }
        if (written + n > p + ring_frames - lead)
            return;
        const UINT32 offset = static_cast<UINT32>(written % ring_frames) * frame_bytes();
        if (audio_output_buffer_write(buffer, offset, samples.data(), n * frame_bytes()) == audio_result::ok) {
            written += n;
            frames_out += n;
        }
    }

    AVCodecContext* dec = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* frame = nullptr;
    audio_output* output = nullptr;
    audio_output_buffer* buffer = nullptr;
    INT32 channels = 2, rate = 44100;
    UINT32 ring_frames = 1, last_at = 0;
    UINT64 played_total = 0, written = 0;
    bool restart = true;
    std::vector<UINT8> samples;
};

// The open file and its decode thread. The view thread sets the requests
// (run, seek, rate, end) under the mutex and wakes the thread; the thread
// decodes and paces frames by their time stamps and the rate.
class ds_pipeline {
public:
    explicit ds_pipeline(c_movie_ds* owner) : player(owner) {}
    ~ds_pipeline() { release(); }

    // 0, or FFmpeg's error code.
    int open(const std::string& path)
    {
        int r = ffmpeg().avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
        if (r < 0)
            return r;
        fmt->opaque = log_scope.tag();
        r = ffmpeg().avformat_find_stream_info(fmt, nullptr);
        if (r < 0)
            return r;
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
            // The copies of the decoder's frame threads keep the tag.
            dec->opaque = log_scope.tag();
            r = ffmpeg().avcodec_parameters_to_context(dec, par);
            // The decoder's own threads, frames and slices, at most eight
            // (each frame in flight holds a picture).
            dec->thread_count = (int)std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
            dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
            if (r >= 0)
                r = ffmpeg().avcodec_open2(dec, codec, nullptr);
            if (r < 0)
                return r;
            const AVRational rate = ffmpeg().av_guess_frame_rate(fmt, fmt->streams[video], nullptr);
            fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
            width = par->width;
            height = par->height;
        }
        frame = ffmpeg().av_frame_alloc();
        packet = ffmpeg().av_packet_alloc();
        if (frame == nullptr || packet == nullptr)
            return AVERROR(ENOMEM);
        duration = fmt->duration != AV_NOPTS_VALUE ? static_cast<double>(fmt->duration) / AV_TIME_BASE : 0.0;
        return 0;
    }
    void start_thread()
    {
        if (!worker.joinable())
            worker = std::thread([this] { thread_main(); });
    }
    // Stops and joins the thread (before anything it uses goes).
    void stop_thread()
    {
        quitting.store(true);
        {
            std::lock_guard<std::mutex> hold(lock);
            quit = true;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
    }
    void release()
    {
        stop_thread();
        sound.release();
        picture.release();
        ffmpeg().av_packet_free(&packet);
        ffmpeg().av_frame_free(&frame);
        ffmpeg().avcodec_free_context(&dec);
        ffmpeg().avformat_close_input(&fmt);
    }
    void set_running(bool on)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            running = on;
            anchor_set = false;
        }
        wake.notify_all();
        sound.play(on);
    }
    void request_seek(double seconds)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            seek_to = std::max(0.0, seconds);
            seek_pending = true;
            position = seek_to;
        }
        wake.notify_all();
    }
    void set_rate(double r)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            rate = r;
            anchor_set = false;
            requests++;
        }
        wake.notify_all();
        sound.set_rate(r);
    }
    double get_position()
    {
        std::lock_guard<std::mutex> hold(lock);
        return position;
    }
    // The end of the stream was reached since the last call.
    bool take_end_event() { return end_event.exchange(false); }

    c_movie_ds* player;
    // The scope of this open's FFmpeg lines: a decoding error of a damaged
    // movie is said once for the open, not at every pass of its loop.
    // Declared first: it outlives the contexts it tags.
    library_log_scope log_scope;
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int video = -1, audio = -1;
    double fps = 25.0, duration = 0.0;
    INT32 width = 0, height = 0;
    target_format target{AV_PIX_FMT_BGRA, video_fmt::BGR32, "RGBA"};
    INT32 stride = 0;  // of the converter's first plane
    // The decoded frame as the stream's source: converted by sws_scale
    // straight into the ring image when its move is a plain copy.
    sws_frame picture;
    // The sound: opened (or not) by the player before the thread starts,
    // released after it is joined.
    ds_audio sound;

private:
    double seconds_of(int stream, int64_t ts) const
    {
        const AVStream* st = fmt->streams[stream];
        const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        return static_cast<double>(ts - start) * av_q2d(st->time_base);
    }
    // Waits until the stream time t is due at the rate; false when a
    // request (seek, stop, end) came first.
    bool wait_due(std::unique_lock<std::mutex>& hold, double t)
    {
        const UINT64 serial = requests;
        if (!anchor_set) {
            anchor_wall = std::chrono::steady_clock::now();
            anchor_time = t;
            anchor_set = true;
        }
        const double ahead = (t - anchor_time) / std::max(rate, 1e-8);
        const auto due = anchor_wall + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(std::min(ahead, 3600.0)));
        wake.wait_until(hold, due, [&] { return quit || seek_pending || !running || requests != serial; });
        return !quit && !seek_pending && running;
    }
    bool deliver(std::unique_lock<std::mutex>& hold, double t)
    {
        if (t + 1e-9 < skip_until)
            return true;
        if (!wait_due(hold, t))
            return false;
        position = t;
        hold.unlock();
        if (frame != nullptr && dec != nullptr) {
            picture.set(frame, width, height, target.av, player->_stride, stride);
            player->frame_cb(t, picture);
        }
        hold.lock();
        return true;
    }
    // The decode loop. The FFmpeg contexts are the thread's own: they are
    // used without the lock, which guards only the requests.
    void thread_main()
    {
        std::unique_lock<std::mutex> hold(lock);
        bool draining = false;
        while (!quit) {
            if (seek_pending) {
                seek_pending = false;
                const double to = seek_to;
                hold.unlock();
                ffmpeg().av_seek_frame(fmt, -1, static_cast<int64_t>(to * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
                if (dec != nullptr)
                    ffmpeg().avcodec_flush_buffers(dec);
                sound.flush();
                player->_sample_time_last.store(c_movie_ds::NO_SAMPLE);
                hold.lock();
                skip_until = to;
                at_end = false;
                draining = false;
                anchor_set = false;
                continue;
            }
            if (!running || at_end) {
                wake.wait(hold, [&] { return quit || seek_pending || (running && !at_end); });
                continue;
            }
            // Frames the decoder holds go first.
            hold.unlock();
            int r = dec != nullptr ? ffmpeg().avcodec_receive_frame(dec, frame) : AVERROR(EAGAIN);
            hold.lock();
            if (r == 0) {
                const int64_t ts = frame->best_effort_timestamp;
                const double t = ts != AV_NOPTS_VALUE ? seconds_of(video, ts) : position;
                deliver(hold, t);
                ffmpeg().av_frame_unref(frame);
                continue;
            }
            if (r == AVERROR_EOF || draining) {
                reach_end();
                continue;
            }
            hold.unlock();
            r = ffmpeg().av_read_frame(fmt, packet);
            if (r >= 0 && packet->stream_index == video && dec != nullptr)
                ffmpeg().avcodec_send_packet(dec, packet);
            else if (r < 0 && dec != nullptr)
                ffmpeg().avcodec_send_packet(dec, nullptr);
            if (r >= 0 && packet->stream_index == audio && packet->pts != AV_NOPTS_VALUE &&
                seconds_of(audio, packet->pts) + 1e-9 >= skip_until)
                sound.decode(packet, quitting);
            hold.lock();
            if (r < 0) {
                draining = true;
                continue;
            }
            if (dec == nullptr && packet->stream_index == audio && packet->pts != AV_NOPTS_VALUE) {
                // A sound file: its packets pace the position.
                const double t = seconds_of(audio, packet->pts);
                if (t + 1e-9 >= skip_until && wait_due(hold, t))
                    position = t;
            }
            ffmpeg().av_packet_unref(packet);
        }
    }
    void reach_end()
    {
        at_end = true;
        end_event.store(true);
    }

    std::thread worker;
    std::mutex lock;
    std::condition_variable wake;
    // Under lock.
    bool quit = false;
    bool running = false;
    bool seek_pending = false;
    bool at_end = false;
    bool anchor_set = false;
    double seek_to = 0.0, skip_until = 0.0, rate = 1.0, position = 0.0, anchor_time = 0.0;
    UINT64 requests = 0;
    std::chrono::steady_clock::time_point anchor_wall;
    std::atomic<bool> end_event{false};
    std::atomic<bool> quitting{false};
};

// ------------------------------------------------------------------ player

c_movie_ds::c_movie_ds(c_image_flux_buffer* shared_ring) : c_movie_player(shared_ring, true)
{
    _push_frames = true;
}

c_movie_ds::~c_movie_ds()
{
    stop();
    close();
    _opened = false;
    _path_opened.clear();
}

void c_movie_ds::set_graph_options(bool lav, bool ffdshow, bool renderfile, bool sound)
{
    _option_lav = lav;
    _option_ffdshow = ffdshow;
    _option_renderfile = renderfile;
    _sound_asked = sound;
}

INT32 c_movie_ds::kind_from_file_name(C_PCHAR name)
{
    const std::string e = extension_of(name);
    if (e == "avi")
        return KIND_AVI;
    if (e == "mpeg" || e == "mpg" || e == "m2v")
        return KIND_MPG;
    if (e == "wmv" || e == "wma" || e == "asf")
        return KIND_WMV;
    if (e == "mkv")
        return KIND_MKV;
    return KIND_OTHER;
}

bool c_movie_ds::is_audio_file(C_PCHAR name)
{
    const std::string e = extension_of(name);
    return e == "mp3" || e == "m4a" || e == "wave" || e == "flac";
}

INT32 c_movie_ds::choose_way(C_PCHAR name) const
{
    if (_option_lav)
        return WAY_FFDSHOW_LAV;
    if (_option_ffdshow)
        return WAY_LAV;
    if (_option_renderfile)
        return WAY_RENDERFILE;
    switch (kind_from_file_name(name)) {
    case KIND_AVI: return WAY_AVI;
    case KIND_MPG: return WAY_MPG;
    case KIND_WMV: return WAY_WMV;
    default: return WAY_RENDERFILE;
    }
}

C_PCHAR c_movie_ds::way_function(INT32 way)
{
    switch (way) {
    case WAY_FFDSHOW_LAV:
    case WAY_LAV: return "c_movie_ds::open_ffdshow_lav";
    case WAY_RENDERFILE: return "c_movie_ds::open_renderfile";
    case WAY_AVI: return "c_movie_ds::open_avi";
    case WAY_MPG: return "c_movie_ds::open_mpg";
    case WAY_WMV: return "c_movie_ds::open_wmv";
    default: return "c_movie_ds::open_low";
    }
}

INT32 c_movie_ds::open_low()
{
    _way = choose_way(_path.c_str());
    std::string why;
    if (!ffmpeg_load(&why)) {
        print_error("%s, %s in %s()", "Video Input file not found.", why.c_str(), way_function(_way));
        _opened = false;
        _path_opened.clear();
        return -1;
    }
    _pipeline = std::make_unique<ds_pipeline>(this);
    const int r = _pipeline->open(_path.c_str());
    if (r < 0) {
        C_PCHAR message = "Video Input file not found.";
        if (_way == WAY_RENDERFILE)
            message = "Couldn't RenderFile";
        else if (r == AVERROR_DECODER_NOT_FOUND)
            message = _way == WAY_MPG ? "Couldn't find a matching decoder filter for stream 0x00. Check if the "
                                        "required MPEG codec is installed."
                                      : "Couldn't find a matching decoder filter for stream 0x00. Check if the "
                                        "required AVI codec is installed.";
        print_failure(message, r, way_function(_way));
        stop();
        close();
        _opened = false;
        _path_opened.clear();
        return -1;
    }
    _audio_ok = true;
    // The MPEG and Windows Media ways have no sound.
    if (_sound && _way != WAY_MPG && _way != WAY_WMV)
        open_sound();
    // The graph that renders the file itself is listed as soon as it is built.
    if (_way == WAY_RENDERFILE)
        print_filters();
    return 0;
}

void c_movie_ds::print_filters() const
{
    if (!_pipeline)
        return;
    const ds_pipeline& p = *_pipeline;
    // The stages of the pipeline stand for the graph's filters: the
    // reader and splitter (the container's reader), the decoders, and the
    // sound's renderer when the sound plays.
    auto say = [](C_PCHAR name) {
        char text[256];
        std::snprintf(text, sizeof text, "%s", name != nullptr ? name : "");
        print_prefixed_magenta(PREFIX, "DirectShow Filter : %s", text);
    };
    if (p.fmt != nullptr && p.fmt->iformat != nullptr)
        say(p.fmt->iformat->long_name != nullptr ? p.fmt->iformat->long_name : p.fmt->iformat->name);
    for (const AVCodec* codec : {p.dec != nullptr ? p.dec->codec : nullptr, p.sound.codec()})
        if (codec != nullptr)
            say(codec->long_name != nullptr ? codec->long_name : codec->name);
    if (p.sound.ready())
        say("Default DirectSound Device");
}

void c_movie_ds::open_sound()
{
    ds_pipeline& p = *_pipeline;
    if (p.audio < 0 || p.sound.open_decoder(p.fmt->streams[p.audio], p.log_scope.tag()) < 0) {
        p.sound.release();
        if (_way == WAY_AVI)
            print_prefixed_magenta(PREFIX, "No Audio stream in file or Audio codec not installed");
        return;
    }
    const INT32 r = p.sound.open_output();
    if (r != audio_result::ok) {
        // No sound device (a machine without a sound card): the movie
        // plays without sound.
        p.sound.release();
        _audio_ok = false;
        print_prefixed_magenta(PREFIX, "Couldn't create DirectSound Renderer.");
        return;
    }
    p.sound.set_levels(_pipeline_volume, _pipeline_balance);
}

INT64 c_movie_ds::audio_frames_out() const
{
    return _pipeline ? _pipeline->sound.frames_out.load() : 0;
}

bool c_movie_ds::has_sound_output() const
{
    return _pipeline && _pipeline->sound.ready();
}

INT32 c_movie_ds::open_specific()
{
    _sound = _sound_asked;
    if (open_low() != 0) {
        print_error("DS VIDEO : Error opening file %s", _path.c_str());
        return -1;
    }
    _has_picture = false;
    if (_pipeline->dec != nullptr) {
        _pipeline->target = target_of(_desired_format);
        const ds_media_type type = ds_helper::media_type_of_v4l2(
            _pipeline->target.fourcc, _pipeline->width, _pipeline->height, 0, 1000,
            static_cast<UINT32>(std::llround(_pipeline->fps * 1000.0)));
        ds_media_info info;
        ds_helper::get_media_info(type, info);
        if (info.pixel_format != qvk::UNKNOWN) {
            _stride = info.stride;
            // The planes of I420 are packed at the luma width.
            _pipeline->stride = _pipeline->target.av == AV_PIX_FMT_YUV420P ? info.width : info.stride;
            _fps = static_cast<FLOAT32>(_pipeline->fps);
            // Decoded rows come top first: RGB and grey are flipped as
            // packed YUV is.
            _src_flip_vertical = pixel_format_get(info.pixel_format).is_yuv == 0;
            set_frame_format(info.width, info.height, info.pixel_format);
            if (info.format_name != nullptr)
                print_prefixed_magenta(PREFIX, "DirectShow, format is %s", info.format_name);
            _has_picture = true;
        }
    }
    if (!_has_picture && !is_audio_file(_path.c_str())) {
        print_error("DS VIDEO : DirectShow format is not supported %s", _path.c_str());
        return -2;
    }
    print_filters();
    _duration = static_cast<FLOAT32>(_pipeline->duration);
    set_time_factor(_time_factor);
    _position = std::min(_duration, _position);
    if (_position < 0.0f)
        _position = 0.0f;
    _pipeline->request_seek(_position);
    _pipeline->start_thread();
    return 0;
}

void c_movie_ds::close()
{
    _sample_time_last.store(NO_SAMPLE);
    _running.store(false);
    // The decoded pictures' hand-off (the graph's grabber) is made with
    // every pipeline and goes with it.
    const bool grabber = _pipeline != nullptr;
    // The thread is joined inside, before the pipeline's parts go.
    _pipeline.reset();
    if (grabber)
        print_good_news("DirectShow callback cleared");
    _callback_set = false;
    _has_picture = false;
}

void c_movie_ds::stop()
{
    if (_running.load() && _pipeline)
        _pipeline->set_running(false);
    _running.store(false);
    _playing = false;
    _paused = false;
}

void c_movie_ds::pause()
{
    if (_paused)
        return;
    if (_pipeline)
        _pipeline->set_running(false);
    _running.store(false);
    _playing = false;
    _paused = true;
}

void c_movie_ds::run()
{
    if (!_pipeline)
        return;
    if (!_callback_set) {
        _sample_time_last.store(NO_SAMPLE);
        _callback_set = true;
    }
    if (!_running.load()) {
        _running.store(true);
        _pipeline->set_running(true);
    }
    _playing = true;
    _paused = false;
}

void c_movie_ds::update()
{
    if (!_loop || !_pipeline)
        return;
    // The position is read from the decode thread here: the one kept is
    // only as new as the last reading, and a file that ends before any
    // reading would never loop.
    if (_pipeline->take_end_event() && get_position() != 0.0f) {
        _position = 0.0f;
        _pipeline->request_seek(0.0);
    }
}

void c_movie_ds::seek(FLOAT64 seconds)
{
    _position = static_cast<FLOAT32>(seconds);
    if (_pipeline)
        _pipeline->request_seek(seconds);
}

void c_movie_ds::set_position(FLOAT32 seconds)
{
    if (seconds != _position)
        seek(seconds);
}

FLOAT32 c_movie_ds::get_position()
{
    if (!_pipeline)
        return 0.0f;
    _position = static_cast<FLOAT32>(_pipeline->get_position());
    return _position;
}

bool c_movie_ds::set_volume(FLOAT32 value)
{
    _volume = value;
    if (_audio_ok && _pipeline && _pipeline->audio >= 0)
    {
        _pipeline_volume = static_cast<INT32>(value * 10000.0f - 10000.0f);
        _pipeline->sound.set_levels(_pipeline_volume, _pipeline_balance);
    }
    return true;
}

bool c_movie_ds::set_balance(FLOAT32 value)
{
    _balance = value;
    if (_audio_ok && _pipeline && _pipeline->audio >= 0)
    {
        _pipeline_balance = static_cast<INT32>(value * 10000.0f);
        _pipeline->sound.set_levels(_pipeline_volume, _pipeline_balance);
    }
    return true;
}

FLOAT64 c_movie_ds::set_time_factor(FLOAT64 factor)
{
    const FLOAT64 now = clock_seconds_since_start();
    if (std::fabs(_rate_time - now) > 0.3) {
        if (factor < 1e-8)
            factor = 1e-8;
        if (factor != _rate && _pipeline) {
            _pipeline->set_rate(factor);
            _pipeline_rate = factor;
            _rate_sets++;
            _rate_time = now;
            _rate = factor;
            _time_factor = factor;
            return factor;
        }
    }
    return _time_factor;
}

HRESULT_QVK c_movie_ds::sample_cb(double sample_time, const UINT8* data, UINT32, UINT32)
{
    if (!_running.load())
        return DS_S_OK;
    if (data == nullptr) {
        print_prefixed_magenta(PREFIX, "Invalid IMediaSample passed to SampleCB!");
        return DS_S_OK;
    }
    if (sample_time == _sample_time_last.load())
        return DS_S_OK;
    _sample_time_last.store(sample_time);
    got_frame(data, " Movie DirectShow", _stride, true);
    _frames_delivered++;
    return DS_S_OK;
}

HRESULT_QVK c_movie_ds::frame_cb(double sample_time, image_flux_source& source)
{
    if (!_running.load())
        return DS_S_OK;
    if (sample_time == _sample_time_last.load())
        return DS_S_OK;
    _sample_time_last.store(sample_time);
    got_frame(source, " Movie DirectShow", true);
    _frames_delivered++;
    return DS_S_OK;
}
