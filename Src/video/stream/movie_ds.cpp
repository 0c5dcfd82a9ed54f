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
#include "video/stream/movie_decode.h"

namespace {

constexpr C_PCHAR PREFIX = "# MOVIE DS ";

// The "%s, %s in %s()" line of a failure, FFmpeg's text of its code (as
// the helper gave it).
void print_failure(C_PCHAR message, const std::string& why, C_PCHAR function)
{
    print_error("%s, %s in %s()", message, why.c_str(), function);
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

// The sound of the open file, decoded in the movie's helper into 16-bit
// interleaved samples (mono, or the first two channels) at the stream's
// rate, and a stream buffer of the audio layer one second long that the
// decode thread keeps filled ahead of the play position. Volume and pan
// are the layer's, in hundredths of a decibel. Without an output device
// the sound is not decoded at all.
class ds_audio {
public:
    ~ds_audio() { release(); }

    // The sound as the helper's decoder gives it.
    void set_decoded(INT32 sample_rate, INT32 channel_count, const std::string& codec_name)
    {
        rate = sample_rate;
        channels = channel_count;
        codec = codec_name;
        decoded = true;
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
    bool ready() const { return buffer != nullptr && decoded; }
    // The sound decoder's name; empty before the open.
    const std::string& codec_name() const { return codec; }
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

    // Decode thread: after a seek, what was written before goes.
    void flush() { restart = true; }
    // Decode thread: decoded samples written, at most half a second at a
    // time (the helper's samples where they lie).
    void write_samples(const UINT8* data, size_t bytes, const std::atomic<bool>& quit)
    {
        if (!ready() || data == nullptr)
            return;
        const size_t step = static_cast<size_t>(ring_frames / 2) * frame_bytes();
        while (bytes >= frame_bytes() && !quit.load()) {
            const size_t n = std::min(bytes, step) / frame_bytes();
            write(data, static_cast<UINT32>(n), quit);
            data += n * frame_bytes();
            bytes -= n * frame_bytes();
        }
    }
    void release()
    {
        audio_output_buffer_release(buffer);
        buffer = nullptr;
        audio_output_release(output);
        output = nullptr;
        decoded = false;
        codec.clear();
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
    // The frames written ahead of the play position; a writer that fell
    // behind starts again 50 ms ahead, one that is a whole buffer ahead
    // waits (at most 2 s, not while paused or asked to quit).
    void write(const UINT8* data, UINT32 n, const std::atomic<bool>& quit)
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
        if (audio_output_buffer_write(buffer, offset, data, n * frame_bytes()) == audio_result::ok) {
            written += n;
            frames_out += n;
        }
    }

    bool decoded = false;
    std::string codec;
    audio_output* output = nullptr;
    audio_output_buffer* buffer = nullptr;
    INT32 channels = 2, rate = 44100;
    UINT32 ring_frames = 1, last_at = 0;
    UINT64 played_total = 0, written = 0;
    bool restart = true;
};

// A frame the helper handed back, as the stream's source, where it lies:
// in the declared format, or already in the form a ring image of the stream
// takes (asked after the stream wrote the frame before straight into its
// image), which is then copied as it is. The form the stream asks of each
// frame is kept for the next one's request. On the decode thread.
class helper_frame : public image_flux_source {
public:
    void set(const movie_item& item, const movie_frame_format& asked_format, INT32 declared_stride)
    {
        pixels = item.pixels;
        bytes = item.pixel_bytes;
        direct = item.direct;
        asked = asked_format;
        stride = declared_stride;
        wished = false;
    }
    const void* frame_pixels(INT32& row_stride) override
    {
        // Bytes already in another form are not the declared format's.
        if (direct || pixels == nullptr)
            return nullptr;
        row_stride = stride;
        return pixels;
    }
    bool write_frame(UINT8* rows, INT32 row_stride, INT32 pixel_format, bool bottom_first, bool opaque) override
    {
        wished = true;
        wish = {pixel_format, row_stride, bottom_first, opaque};
        if (!direct || rows == nullptr || asked.direct_format != pixel_format || asked.direct_stride != row_stride ||
            asked.direct_bottom_first != bottom_first || asked.direct_opaque != opaque ||
            static_cast<UINT64>(row_stride) * static_cast<UINT64>(asked.height) != bytes)
            return false;
        std::memcpy(rows, pixels, bytes);
        return true;
    }
    const void* frame_address() const override { return this; }
    // The helper's bytes are no longer this frame's (the view has returned).
    void forget()
    {
        pixels = nullptr;
        bytes = 0;
    }
    // The direct form the next request asks: the one the stream wrote this
    // frame in, none when it wrote none.
    void next_form(movie_frame_format& format) const
    {
        format.direct_format = wished ? wish.pixel_format : 0;
        format.direct_stride = wished ? wish.stride : 0;
        format.direct_bottom_first = wished && wish.bottom_first;
        format.direct_opaque = wished && wish.opaque;
    }

private:
    struct form {
        INT32 pixel_format = 0, stride = 0;
        bool bottom_first = false, opaque = false;
    };
    const UINT8* pixels = nullptr;
    size_t bytes = 0;
    bool direct = false;
    movie_frame_format asked;
    INT32 stride = 0;
    bool wished = false;
    form wish;
};

// The open file (in its decoder helper) and the decode thread that asks the
// helper for each frame. The view thread sets the requests (run, seek,
// rate, end) under the mutex and wakes the thread; the thread paces frames
// by their time stamps and the rate. A helper that fails (crashed, timed
// out, refused) ends the play: the thread says so to the view thread,
// which stops the movie.
class ds_pipeline {
public:
    explicit ds_pipeline(c_movie_ds* owner) : player(owner) {}
    ~ds_pipeline() { release(); }

    // Opens the file in a helper: true when the helper answered (info.code
    // is FFmpeg's result), false with why in `helper_why` when it failed.
    bool open(const std::string& path, bool with_sound, std::string& helper_why)
    {
        if (!session.open(path, with_sound, &log_scope, info, helper_why))
            return false;
        width = info.width;
        height = info.height;
        fps = info.fps;
        duration = info.duration;
        return true;
    }
    bool has_video() const { return info.code >= 0 && info.video; }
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
        session.close();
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
    // The helper failed since the last call: true with why.
    bool take_failure(std::string& why)
    {
        if (!failure_event.exchange(false))
            return false;
        std::lock_guard<std::mutex> hold(lock);
        why = failure;
        return true;
    }

    c_movie_ds* player;
    // The scope of this open's FFmpeg lines (said by the helper with its
    // replies): a decoding error of a damaged movie is said once for the
    // open, not at every pass of its loop. Declared first: it outlives the
    // session that says them.
    library_log_scope log_scope;
    movie_session session;
    movie_info info;
    double fps = 25.0, duration = 0.0;
    INT32 width = 0, height = 0;
    target_format target{AV_PIX_FMT_BGRA, video_fmt::BGR32, "RGBA"};
    INT32 stride = 0;  // of the converter's first plane
    // The sound: its output opened (or not) by the player before the
    // thread starts, released after it is joined.
    ds_audio sound;
    // The frame handed to the stream (the decode thread's).
    helper_frame picture;

private:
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
    // The frame at t handed to the player once due, from where the helper
    // put it.
    void deliver(std::unique_lock<std::mutex>& hold, const movie_item& item, movie_frame_format& format)
    {
        if (!wait_due(hold, item.time))
            return;
        position = item.time;
        hold.unlock();
        picture.set(item, format, player->_stride);
        const INT64 before = player->_frames_delivered.load();
        player->frame_cb(item.time, picture);
        // A frame the stream took asks its next one in the form it took it.
        if (player->_frames_delivered.load() != before)
            picture.next_form(format);
        picture.forget();
        hold.lock();
    }
    void fail(const std::string& why)
    {
        failed = true;
        failure = why;
        failure_event.store(true);
    }
    // The decode loop: each request to the helper is made without the
    // lock, which guards only the requests.
    void thread_main()
    {
        std::unique_lock<std::mutex> hold(lock);
        movie_frame_format format = {target.av, width, height, player->_stride, stride};
        while (!quit) {
            if (failed) {
                wake.wait(hold, [&] { return quit; });
                continue;
            }
            if (seek_pending) {
                seek_pending = false;
                const double to = seek_to;
                hold.unlock();
                std::string why;
                const bool sought = session.seek(to, why);
                sound.flush();
                player->_sample_time_last.store(c_movie_ds::NO_SAMPLE);
                hold.lock();
                if (!sought) {
                    fail(why);
                    continue;
                }
                at_end = false;
                anchor_set = false;
                continue;
            }
            if (!running || at_end) {
                wake.wait(hold, [&] { return quit || seek_pending || (running && !at_end); });
                continue;
            }
            hold.unlock();
            const bool sound_on = sound.ready();
            const movie_item_taker take = [&](const movie_item& item) {
                if (sound_on && item.samples != nullptr)
                    sound.write_samples(item.samples, item.sample_bytes, quitting);
                std::unique_lock<std::mutex> held(lock);
                if (item.kind == movie_item::FRAME) {
                    if (has_video())
                        deliver(held, item, format);
                } else if (item.kind == movie_item::END) {
                    reach_end();
                } else if (!has_video() && item.has_time && wait_due(held, item.time)) {
                    // A sound file: its packets pace the position.
                    position = item.time;
                }
            };
            std::string why;
            const bool stepped = session.next(format, sound_on, take, why);
            hold.lock();
            if (!stepped)
                fail(why);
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
    bool failed = false;
    std::string failure;
    double seek_to = 0.0, rate = 1.0, position = 0.0, anchor_time = 0.0;
    UINT64 requests = 0;
    std::chrono::steady_clock::time_point anchor_wall;
    std::atomic<bool> end_event{false};
    std::atomic<bool> failure_event{false};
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
    _pipeline = std::make_unique<ds_pipeline>(this);
    // The MPEG and Windows Media ways have no sound.
    const bool with_sound = _sound && _way != WAY_MPG && _way != WAY_WMV;
    std::string why;
    if (!_pipeline->open(_path.c_str(), with_sound, why)) {
        // The helper crashed, timed out or refused: one line, and the file
        // fails as one that does not open.
        print_error("DS VIDEO : Error opening file %s: %s", _path.c_str(), why.c_str());
        stop();
        close();
        _opened = false;
        _path_opened.clear();
        return -3;
    }
    const movie_info& info = _pipeline->info;
    if (!info.libraries) {
        print_error("%s, %s in %s()", "Video Input file not found.", info.why.c_str(), way_function(_way));
        stop();
        close();
        _opened = false;
        _path_opened.clear();
        return -1;
    }
    const int r = info.code;
    if (r < 0) {
        C_PCHAR message = "Video Input file not found.";
        if (_way == WAY_RENDERFILE)
            message = "Couldn't RenderFile";
        else if (r == AVERROR_DECODER_NOT_FOUND)
            message = _way == WAY_MPG ? "Couldn't find a matching decoder filter for stream 0x00. Check if the "
                                        "required MPEG codec is installed."
                                      : "Couldn't find a matching decoder filter for stream 0x00. Check if the "
                                        "required AVI codec is installed.";
        print_failure(message, info.why, way_function(_way));
        stop();
        close();
        _opened = false;
        _path_opened.clear();
        return -1;
    }
    _audio_ok = true;
    if (with_sound)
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
    auto say = [](const std::string& name) {
        char text[256];
        std::snprintf(text, sizeof text, "%s", name.c_str());
        print_prefixed_magenta(PREFIX, "DirectShow Filter : %s", text);
    };
    if (!p.info.format_name.empty())
        say(p.info.format_name);
    if (p.has_video() && !p.info.video_codec.empty())
        say(p.info.video_codec);
    if (p.sound.ready() && !p.sound.codec_name().empty())
        say(p.sound.codec_name());
    if (p.sound.ready())
        say("Default DirectSound Device");
}

void c_movie_ds::open_sound()
{
    ds_pipeline& p = *_pipeline;
    if (p.info.audio < 0 || !p.info.sound_open) {
        if (_way == WAY_AVI)
            print_prefixed_magenta(PREFIX, "No Audio stream in file or Audio codec not installed");
        return;
    }
    p.sound.set_decoded(p.info.sound_rate, p.info.sound_channels, p.info.sound_codec);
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

INT32 c_movie_ds::decoder_pid() const
{
    return _pipeline ? _pipeline->session.helper_pid() : -1;
}

bool c_movie_ds::has_sound_output() const
{
    return _pipeline && _pipeline->sound.ready();
}

INT32 c_movie_ds::open_specific()
{
    _sound = _sound_asked;
    const INT32 opened = open_low();
    if (opened == -3)
        return -1;
    if (opened != 0) {
        print_error("DS VIDEO : Error opening file %s", _path.c_str());
        return -1;
    }
    _has_picture = false;
    if (_pipeline->has_video()) {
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
    std::string why;
    if (_pipeline && _pipeline->take_failure(why)) {
        // Its helper failed while it played: one line, and the movie stops
        // as a file that does not open; the texture opens it again only
        // once the file changes.
        print_error("DS VIDEO : Error opening file %s: %s", _path.c_str(), why.c_str());
        stop();
        close();
        _opened = false;
        _path_opened.clear();
        _play_failed = true;
        return;
    }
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
    if (_audio_ok && _pipeline && _pipeline->info.audio >= 0)
    {
        _pipeline_volume = static_cast<INT32>(value * 10000.0f - 10000.0f);
        _pipeline->sound.set_levels(_pipeline_volume, _pipeline_balance);
    }
    return true;
}

bool c_movie_ds::set_balance(FLOAT32 value)
{
    _balance = value;
    if (_audio_ok && _pipeline && _pipeline->info.audio >= 0)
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
