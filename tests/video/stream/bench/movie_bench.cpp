// The movie player (the "DirectShow" kind: its decode thread demuxes and
// decodes through FFmpeg on the decoder's own threads and hands each frame
// to the frame stream, where sws_scale writes it straight into an image of
// the ring when the move is a plain copy, as here, and into the texture's
// format for the stream to convert otherwise) beside a bare loop over the
// same FFmpeg calls (the same decoder threads, sws_scale with the same
// flags to the same target format, into one buffer). The files are made at
// the start with the ffmpeg command (H.264, 1280x720 and 1920x1080, 30 and
// 60 fps, 3 s of ffmpeg's moving test pattern). The player runs with pace
// off (a speed of a million: every frame is due at once; the program's
// clock is started as the program's start does, without which the player
// takes no rate); the ring holds as many images as the texture keeps by
// default (image_keep_nb, 1). This thread takes the frames from the ring as
// the view thread takes them (a new frame's image locked, taken into an
// image of its own by the view thread's own call, which exchanges the two
// images' buffers, released), looking every millisecond. A sample is one
// whole file, from the run (or, bare, the first read) to the last frame;
// its processor time is the process's, all threads, per frame delivered.
// A program, not a test: interleaved pairs, medians and interquartile
// ranges, the load at both ends, the frames delivered to the ring (a frame
// whose image the reader held when it came is dropped, not delivered) and
// taken from it against the file's count.
// The player's FFmpeg work runs in its decoder helper (the program built
// beside this one): with "wall", the time a frame is the player's whole
// frame time, the helper's decoding included.
// Run: build/movie_bench [pairs, default 5] [seconds a file, default 3] [words...]
//   vector: the stream's conversions with the SSE2 and SSE3 switches of the texture master on
//           (by default they keep the master's initial values);
//   copy:   the frame copied out of the ring image as the view thread does when it reads the
//           frame again afterwards, instead of the exchange;
//   ring=N: N images in the ring;
//   wall:   wall-clock time a frame instead of the process's processor time (the decoding
//           of a helper process is not the process's own);
//   vga:    one file of 640x480 at 30 fps instead of the four.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "common/bench_pairs.h"
#include "files/pref/pref.h"
#include "image/img_2d.h"
#include "object/cpu.h"
#include "object/obj_ui.h"
#include "object/root.h"
#include "video/stream/ffmpeg_calls.h"
#include "video/stream/image_flux_buffer.h"
#include "video/stream/movie_ds.h"
#include "video/texture_flux_master.h"

namespace {

int texture_stand_in = 0;
INT32 ring_images = 1;       // the texture's default image_keep_nb
bool exchange_asked = true;  // the view thread's take at the texture's defaults
bool wall_asked = false;     // wall-clock time instead of processor time

double process_seconds()
{
    timespec t{};
    clock_gettime(wall_asked ? CLOCK_MONOTONIC : CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool make_movie(const std::string& path, INT32 width, INT32 height, INT32 fps, INT32 seconds)
{
    const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=" +
                                std::to_string(width) + "x" + std::to_string(height) + ":rate=" +
                                std::to_string(fps) + " -t " + std::to_string(seconds) +
                                " -c:v libx264 -preset veryfast -pix_fmt yuv420p \"" + path + "\" >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

struct result {
    double ms_a_frame = 0;
    INT64 delivered = 0;  // decoded and converted (bare), handed to the ring (ours)
    INT64 taken = 0;      // taken from the ring (ours)
};

// ---------------------------------------------------------------- ours

result play_ours(const std::string& path, INT64 expected)
{
    result r;
    c_movie_ds p(nullptr);
    p.set_tex_video(reinterpret_cast<c_tex_video*>(&texture_stand_in));
    p._time_factor = 1e6;
    if (!p.open(path.c_str())) {
        std::printf("movie_bench: the player could not open %s\n", path.c_str());
        return r;
    }
    const INT32 w = p._src_size_x.load(), h = p._src_size_y.load();
    p._buffer->set_image_nb(w, h, p._format_dst.load(), ring_images);
    p.set_time_factor(1e6);
    c_img_2d* view = nullptr;  // the bank image the view thread takes a frame into
    UINT32 last_id = p._id_unique.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    c_texture_flux_master* master = c_texture_flux_master::instance;
    const INT64 fails_before = master != nullptr ? master->image_flux_lock_fail.load() : 0;
    const double t0 = process_seconds();
    p.run();
    while (std::chrono::steady_clock::now() < until) {
        const UINT32 id = p._id_unique.load();
        if (id != last_id) {
            bool locked = false;
            c_img_2d* frame = p.lock_and_get_image_index(p.get_image_index(), &locked);
            if (frame != nullptr) {
                last_id = id;
                if (frame->data != nullptr) {
                    if (view == nullptr)
                        view = frame->new_like();
                    if (view != nullptr) {
                        c_image_flux_buffer::take_frame(view, frame, exchange_asked);
                        r.taken++;
                    }
                }
                if (locked)
                    frame->unlock();
            }
        } else if (p._frames_delivered.load() >= expected) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A frame whose image the reader held is dropped, not delivered.
    const INT64 fails_after = master != nullptr ? master->image_flux_lock_fail.load() : 0;
    r.delivered = p._frames_delivered.load() - (fails_after - fails_before);
    p.stop();
    delete view;
    r.ms_a_frame = (process_seconds() - t0) * 1e3 / (double)std::max<INT64>(1, r.delivered);
    return r;
}

// ---------------------------------------------------------------- bare

result play_bare(const std::string& path)
{
    result r;
    const ffmpeg_call_table& f = ffmpeg();
    AVFormatContext* fmt = nullptr;
    if (f.avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0 || f.avformat_find_stream_info(fmt, nullptr) < 0) {
        std::printf("movie_bench: FFmpeg could not open %s\n", path.c_str());
        f.avformat_close_input(&fmt);
        return r;
    }
    const int video = f.av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodecParameters* par = fmt->streams[video]->codecpar;
    const AVCodec* codec = f.avcodec_find_decoder(par->codec_id);
    AVCodecContext* dec = f.avcodec_alloc_context3(codec);
    f.avcodec_parameters_to_context(dec, par);
    dec->thread_count = (int)std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    f.avcodec_open2(dec, codec, nullptr);
    AVFrame* frame = f.av_frame_alloc();
    AVPacket* packet = f.av_packet_alloc();
    SwsContext* sws = nullptr;
    const int stride = par->width * 4;
    std::vector<UINT8> out((size_t)stride * (size_t)par->height);
    const double t0 = process_seconds();
    bool draining = false;
    for (;;) {
        int e = f.avcodec_receive_frame(dec, frame);
        if (e == 0) {
            sws = f.sws_getCachedContext(sws, frame->width, frame->height, (AVPixelFormat)frame->format, par->width,
                                         par->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            uint8_t* planes[4] = {out.data(), nullptr, nullptr, nullptr};
            int strides[4] = {stride, 0, 0, 0};
            if (sws != nullptr && f.sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides) > 0)
                r.delivered++;
            f.av_frame_unref(frame);
            continue;
        }
        if (e == AVERROR_EOF || draining)
            break;
        e = f.av_read_frame(fmt, packet);
        if (e >= 0 && packet->stream_index == video)
            f.avcodec_send_packet(dec, packet);
        else if (e < 0)
            f.avcodec_send_packet(dec, nullptr);
        if (e < 0)
            draining = true;
        else
            f.av_packet_unref(packet);
    }
    r.ms_a_frame = (process_seconds() - t0) * 1e3 / (double)std::max<INT64>(1, r.delivered);
    f.sws_freeContext(sws);
    f.av_packet_free(&packet);
    f.av_frame_free(&frame);
    f.avcodec_free_context(&dec);
    f.avformat_close_input(&fmt);
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    const int pair_count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const INT32 seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    bool vector = false;
    bool vga_asked = false;
    for (int i = 3; i < argc; i++) {
        const std::string word = argv[i];
        if (word == "vector")
            vector = true;
        else if (word == "copy")
            exchange_asked = false;
        else if (word == "wall")
            wall_asked = true;
        else if (word == "vga")
            vga_asked = true;
        else if (word.rfind("ring=", 0) == 0)
            ring_images = std::clamp(std::atoi(word.c_str() + 5), 1, 1024);
        else {
            std::printf("movie_bench: unknown word %s (vector, copy, ring=N, wall, vga)\n", word.c_str());
            return 2;
        }
    }
    // The player decodes in the program's decoder helpers (the program
    // built beside this one), as the program does.
    setenv("QVK_DECODER_PROGRAM", QVK_BINARY_DIR "/quorvel", 0);
    // The clock as the program's start sets it: the player takes a new rate
    // only 0.3 s of that clock after the last one, and without it none.
    clock_init();
    c_obj_ui::c_init();
    c_root::pref_node();
    video_pref_masters_plug();
    c_pref::init_masters();
    // The processor's extensions in use, as the program's start has them
    // (the stream's pixel conversions pick their kernels from them).
    c_cpu::c_init();
    if (g_cpu)
        g_cpu->update();
    if (vector)
        convert_use_SSE2 = convert_use_SSE3 = true;
    std::string why;
    if (!ffmpeg_load(&why)) {
        std::printf("movie_bench: FFmpeg is not there: %s\n", why.c_str());
        return 1;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qvk_movie_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::printf("movie_bench: load average %s at the start; %d pairs, files of %d s, %u hardware threads; "
                "the stream's SSE2 and SSE3 switches %s; %d images in the ring; the view side %s\n",
                bench_pairs::load_average().c_str(), pair_count, (int)seconds, std::thread::hardware_concurrency(),
                convert_use_SSE3 ? "on" : "off", (int)ring_images,
                exchange_asked ? "exchanges buffers" : "copies the frame");
    std::printf("| Movie | Ours ms a frame | Bare ms a frame | Ours / bare | Frames in the file | Delivered to the ring | "
                "Taken from the ring |\n|---|---:|---:|---:|---:|---:|---:|\n");
    const struct {
        INT32 width, height, fps;
    } movies[] = {{1280, 720, 30}, {1280, 720, 60}, {1920, 1080, 30}, {1920, 1080, 60}, {640, 480, 30}};
    for (const auto& m : movies) {
        if (vga_asked != (m.width == 640))
            continue;
        const std::string name = std::to_string(m.width) + "x" + std::to_string(m.height) + "_" + std::to_string(m.fps);
        const std::string path = (folder / (name + ".mp4")).string();
        if (!make_movie(path, m.width, m.height, m.fps, seconds)) {
            std::printf("| %s | the ffmpeg command could not make the file |\n", name.c_str());
            continue;
        }
        const result first = play_bare(path);  // warm, and the file's count
        const INT64 count = first.delivered;
        play_ours(path, count);
        INT64 delivered_min = count, taken_min = count;
        const bench_pairs::pairs p = bench_pairs::run_pairs(
            pair_count,
            [&] {
                const result r = play_ours(path, count);
                delivered_min = std::min(delivered_min, r.delivered);
                taken_min = std::min(taken_min, r.taken);
                return r.ms_a_frame;
            },
            [&] { return play_bare(path).ms_a_frame; });
        std::printf("| h264 %dx%d %d fps | %s | %s | %s | %lld | %lld (fewest) | %lld (fewest) |\n", (int)m.width,
                    (int)m.height, (int)m.fps, bench_pairs::text(bench_pairs::spread_of(p.ours)).c_str(),
                    bench_pairs::text(bench_pairs::spread_of(p.peer)).c_str(),
                    bench_pairs::text(bench_pairs::spread_of(bench_pairs::ratios(p.ours, p.peer))).c_str(),
                    (long long)count, (long long)delivered_min, (long long)taken_min);
        std::fflush(stdout);
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::printf("movie_bench: load average %s at the end\n", bench_pairs::load_average().c_str());
    return 0;
}
