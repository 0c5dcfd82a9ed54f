// Pixel conversions through the conversion entry beside libyuv and OpenCV on
// the same frames and beside memcpy of the same source bytes, at 640x480,
// 1920x1080 and 3840x2160, on one thread (pinned to one core) and on all
// threads. A program, not a test: for every case and every peer it takes
// interleaved pairs of samples (ours then the peer, then the peer then ours,
// each pair back to back) and prints the median ratio with its
// interquartile range. The single-thread rows are timed on the thread's
// processor time, the all-thread rows on the wall clock.
// Run: build/conv_bench [pairs, default 15] [sample ms, default 20]
//                       [text: only the cases whose name holds it, e.g.
//                        RGB_to_RGBA/3840x2160/one]
// QVK_BENCH_CPU=N pins the single-thread rows to core N (default: the core
// the program starts on).
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/parallel.h"
#include "common/bench_pairs.h"
#include "image/convert/img_conv.h"
#include "image/img_2d.h"
#include "object/cpu.h"
#include "video/texture_flux_master.h"

namespace {

// One libyuv call over rows [first, first + rows) of a w x h frame (the
// whole frame's first bytes given; the I420 planes follow the luma plane).
typedef void (*yuv_band_fn)(const UINT8* source, UINT8* destination, INT32 w, INT32 h, INT32 first, INT32 rows);

void yuv_uyvy(const UINT8* s, UINT8* d, INT32 w, INT32, INT32 first, INT32 rows)
{
    libyuv::UYVYToARGB(s + static_cast<size_t>(first) * 2 * w, 2 * w, d + static_cast<size_t>(first) * 4 * w, 4 * w,
                       w, rows);
}

void yuv_yuyv(const UINT8* s, UINT8* d, INT32 w, INT32, INT32 first, INT32 rows)
{
    libyuv::YUY2ToARGB(s + static_cast<size_t>(first) * 2 * w, 2 * w, d + static_cast<size_t>(first) * 4 * w, 4 * w,
                       w, rows);
}

void yuv_i420(const UINT8* s, UINT8* d, INT32 w, INT32 h, INT32 first, INT32 rows)
{
    const UINT8* u = s + static_cast<size_t>(w) * h;
    const UINT8* v = u + static_cast<size_t>(w / 2) * (h / 2);
    libyuv::I420ToARGB(s + static_cast<size_t>(first) * w, w, u + static_cast<size_t>(first / 2) * (w / 2), w / 2,
                       v + static_cast<size_t>(first / 2) * (w / 2), w / 2, d + static_cast<size_t>(first) * 4 * w,
                       4 * w, w, rows);
}

// Three bytes to four in stored order with alpha 255 (libyuv names the
// orders from the other end; the bytes moved are those of RGB to RGBA).
void yuv_rgb(const UINT8* s, UINT8* d, INT32 w, INT32, INT32 first, INT32 rows)
{
    libyuv::RGB24ToARGB(s + static_cast<size_t>(first) * 3 * w, 3 * w, d + static_cast<size_t>(first) * 4 * w, 4 * w,
                        w, rows);
}

void yuv_swap(const UINT8* s, UINT8* d, INT32 w, INT32, INT32 first, INT32 rows)
{
    libyuv::ARGBToABGR(s + static_cast<size_t>(first) * 4 * w, 4 * w, d + static_cast<size_t>(first) * 4 * w, 4 * w,
                       w, rows);
}

// R, G, B, A bytes to one grey byte (libyuv's full-range grey).
void yuv_grey(const UINT8* s, UINT8* d, INT32 w, INT32, INT32 first, INT32 rows)
{
    libyuv::ABGRToJ400(s + static_cast<size_t>(first) * 4 * w, 4 * w, d + static_cast<size_t>(first) * w, w, w, rows);
}

struct row_kind {
    const char* name;
    const char* label;
    qvk::PIXEL_FORMAT source;
    qvk::PIXEL_FORMAT destination;
    INT32 source_bytes_x2;  // source bytes a pixel, times 2 (I420: 3)
    INT32 destination_bytes;
    int cv_source_type;
    int cv_code;  // -1: convertTo
    int cv_rows_x2;
    yuv_band_fn yuv;  // null: libyuv has no such conversion
};

const row_kind kinds[] = {
    {"UYVY_to_BGRA", "UYVY to BGRA", qvk::UYVY, qvk::BGRA_INT8, 4, 4, CV_8UC2, cv::COLOR_YUV2BGRA_UYVY, 2, yuv_uyvy},
    {"YUYV_to_BGRA", "YUYV to BGRA", qvk::YUV_422, qvk::BGRA_INT8, 4, 4, CV_8UC2, cv::COLOR_YUV2BGRA_YUY2, 2,
     yuv_yuyv},
    {"I420_to_BGRA", "I420 to BGRA", qvk::I420, qvk::BGRA_INT8, 3, 4, CV_8UC1, cv::COLOR_YUV2BGRA_I420, 3, yuv_i420},
    {"RGB_to_RGBA", "RGB to RGBA", qvk::RGB_INT8, qvk::RGBA_INT8, 6, 4, CV_8UC3, cv::COLOR_RGB2RGBA, 2, yuv_rgb},
    {"BGRA_swap", "BGRA swap", qvk::BGRA_INT8, qvk::RGBA_INT8, 8, 4, CV_8UC4, cv::COLOR_BGRA2RGBA, 2, yuv_swap},
    {"RGBA_to_grey", "RGBA to grey", qvk::RGBA_INT8, qvk::RED_INT8, 8, 1, CV_8UC4, cv::COLOR_RGBA2GRAY, 2, yuv_grey},
    {"fp32_to_u8", "fp32 to u8", qvk::RED_FP32, qvk::RED_INT8, 8, 1, CV_32FC1, -1, 2, nullptr},
    {"half_to_float", "half to float", qvk::RGBA_FP16, qvk::RGBA_FP32, 16, 16, CV_16FC4, -1, 2, nullptr},
};

const INT32 sizes[][2] = {{640, 480}, {1920, 1080}, {3840, 2160}};

void setup_switches(bool all_threads)
{
    if (!g_cpu)
        new c_cpu();
    // Every extension the processor has, as a user allowing them all.
    g_cpu->SSE_use = g_cpu->SSE_has;
    g_cpu->SSE2_use = g_cpu->SSE2_has;
    g_cpu->SSE3_use = g_cpu->SSE3_has;
    g_cpu->SSSE3_use = g_cpu->SSSE3_has;
    g_cpu->SSE4_1_use = g_cpu->SSE4_1_has;
    g_cpu->AVX2_use = g_cpu->AVX2_has;
    g_cpu->AVX512_use = g_cpu->AVX512_has;
    convert_to_rgb_fast = true;
    convert_use_SSE = false;  // the program's own row converters, not the kit
    convert_use_SSE2 = true;
    convert_use_SSE3 = true;
    use_parallel = all_threads;
}

std::vector<UINT8> frame_bytes(size_t n)
{
    std::mt19937 gen(5);
    std::vector<UINT8> v(n);
    for (UINT8& b : v)
        b = static_cast<UINT8>(gen());
    return v;
}

void fill_source(const row_kind& k, std::vector<UINT8>& bytes)
{
    if (k.source == qvk::RED_FP32) {
        FLOAT32* f = reinterpret_cast<FLOAT32*>(bytes.data());
        for (size_t i = 0; i < bytes.size() / 4; i++)
            f[i] = static_cast<FLOAT32>(i % 1000) / 999.0f;
    } else if (k.source == qvk::RGBA_FP16) {
        UINT16* h = reinterpret_cast<UINT16*>(bytes.data());
        for (size_t i = 0; i < bytes.size() / 2; i++)
            h[i] = static_cast<UINT16>(0x3000 + (i % 0x0C00));
    }
}

size_t source_size(const row_kind& k, INT32 w, INT32 h)
{
    return static_cast<size_t>(w) * h * k.source_bytes_x2 / 2;
}

// Where a frame sits in its 4 KiB pages changes the speed of these loops
// (a load whose address matches a recent store's in its low 12 bits waits
// on it), so every contender gets its source and destination at the same
// offset in a page: the offset of our image's pixels (about 2x in the
// caches between the best and the worst placement).
class placed {
public:
    placed(size_t bytes, size_t offset)
        : block_(static_cast<UINT8*>(std::aligned_alloc(4096, (bytes + offset + 4095) / 4096 * 4096 + 4096))),
          data_(block_ + offset % 4096)
    {
        std::memset(data_, 0, bytes);
    }
    ~placed() { std::free(block_); }
    placed(const placed&) = delete;
    placed& operator=(const placed&) = delete;
    UINT8* data() const { return data_; }

private:
    UINT8* block_;
    UINT8* data_;
};

// The page offset of an image's pixels (the images' allocation is the same
// for every frame size).
size_t image_offset()
{
    static const size_t offset = [] {
        c_img_2d image;
        image.set_format_and_alloc(640, 480, qvk::RGBA_INT8, "conv_bench");
        return reinterpret_cast<size_t>(image.data) % 4096;
    }();
    return offset;
}

// A frame's random bytes at the images' page offset.
std::unique_ptr<placed> placed_frame(const row_kind& k, size_t bytes)
{
    auto frame = std::make_unique<placed>(bytes, image_offset());
    std::vector<UINT8> v = frame_bytes(bytes);
    fill_source(k, v);
    std::memcpy(frame->data(), v.data(), bytes);
    return frame;
}

// Bands of an even number of rows of about 256 KiB of destination, over
// oneTBB's workers (the split of the peers that have no threads of their own).
template <class F>
void bands(INT32 h, size_t row_bytes, bool all_threads, const F& body)
{
    if (!all_threads) {
        body(0, h);
        return;
    }
    INT32 grain = static_cast<INT32>(std::max<size_t>(2, (256 * 1024) / std::max<size_t>(row_bytes, 1)));
    grain += grain & 1;
    const INT32 count = (h + grain - 1) / grain;
    tbb::parallel_for(tbb::blocked_range<INT32>(0, count, 1), [&](const tbb::blocked_range<INT32>& r) {
        for (INT32 b = r.begin(); b != r.end(); b++)
            body(b * grain, std::min(grain, h - b * grain));
    });
}

// One contender on one case: its buffers, made and touched before any
// clock runs, and one conversion of the whole frame.
typedef std::function<void()> frame_fn;

frame_fn ours(const row_kind& k, INT32 w, INT32 h)
{
    std::shared_ptr<placed> src = placed_frame(k, source_size(k, w, h));
    auto image = std::make_shared<c_img_2d>();
    image->set_format_and_alloc(w, h, k.destination, "conv_bench");
    // The pixels at the page offset of the other contenders' buffers: an
    // image's own allocation lands at one of several offsets from one case
    // to the next. Touched before the clock runs, as the other contenders'
    // buffers are (a first write to fresh pages costs a page fault each).
    const size_t bytes = static_cast<size_t>(image->stride) * static_cast<size_t>(h);
    auto pixels = std::make_shared<placed>(bytes, image_offset());
    image->attach_data(pixels->data(), static_cast<UINT32>(bytes), false);
    const INT32 stride = k.source == qvk::I420 ? w * 3 / 2 : w * k.source_bytes_x2 / 2;
    // One conversion first: it must write into the placed pixels, not into
    // an image of its own (a conversion that sizes the image anew would).
    {
        st_img_conv request(w, h, false);
        image->copy_from_src(src->data(), stride, k.source, request, "conv_bench");
        if (image->data != pixels->data())
            std::fprintf(stderr, "conv_bench: %dx%d: our image left its placed pixels\n", w, h);
    }
    return [&k, w, h, src, image, pixels, stride] {
        st_img_conv request(w, h, false);
        benchmark::DoNotOptimize(image->copy_from_src(src->data(), stride, k.source, request, "conv_bench"));
        benchmark::ClobberMemory();
    };
}

frame_fn yuv(const row_kind& k, INT32 w, INT32 h, bool all_threads)
{
    std::shared_ptr<placed> src = placed_frame(k, source_size(k, w, h));
    auto dst = std::make_shared<placed>(static_cast<size_t>(w) * h * k.destination_bytes, image_offset());
    const size_t row_bytes = static_cast<size_t>(w) * k.destination_bytes;
    return [&k, w, h, src, dst, row_bytes, all_threads] {
        bands(h, row_bytes, all_threads,
              [&](INT32 first, INT32 rows) { k.yuv(src->data(), dst->data(), w, h, first, rows); });
        benchmark::ClobberMemory();
    };
}

frame_fn opencv(const row_kind& k, INT32 w, INT32 h)
{
    const int rows = h * k.cv_rows_x2 / 2;
    const size_t source_bytes = static_cast<size_t>(rows) * w * CV_ELEM_SIZE(k.cv_source_type);
    std::shared_ptr<placed> frame = placed_frame(k, source_bytes);
    // The destination where cvtColor / convertTo make it: its type and size.
    const int destination_type = k.source == qvk::RED_FP32 ? CV_8UC1
                                 : k.source == qvk::RGBA_FP16 ? CV_32FC4
                                 : k.destination_bytes == 1 ? CV_8UC1
                                                            : CV_8UC4;
    auto out = std::make_shared<placed>(static_cast<size_t>(w) * h * CV_ELEM_SIZE(destination_type), image_offset());
    auto src = std::make_shared<cv::Mat>(rows, w, k.cv_source_type, frame->data());
    auto dst = std::make_shared<cv::Mat>(h, w, destination_type, out->data());
    return [&k, frame, out, src, dst] {
        if (k.cv_code >= 0)
            cv::cvtColor(*src, *dst, k.cv_code);
        else if (k.source == qvk::RED_FP32)
            src->convertTo(*dst, CV_8U, 255.0);
        else
            src->convertTo(*dst, CV_32F);
        benchmark::ClobberMemory();
    };
}

frame_fn copy(const row_kind& k, INT32 w, INT32 h, bool all_threads)
{
    const size_t bytes = source_size(k, w, h);
    std::shared_ptr<placed> src = placed_frame(k, bytes);
    auto dst = std::make_shared<placed>(bytes, image_offset());
    const size_t row_bytes = bytes / static_cast<size_t>(h);
    return [h, src, dst, row_bytes, all_threads] {
        bands(h, row_bytes, all_threads, [&](INT32 first, INT32 rows) {
            std::memcpy(dst->data() + first * row_bytes, src->data() + first * row_bytes, rows * row_bytes);
        });
        benchmark::ClobberMemory();
    };
}

// A contender's measurement: a fixed count of frames (found once, from a
// first run of about `sample_seconds`), MPix/s over them; on the calling
// thread's processor time for the single-thread rows, on the wall clock for
// the others.
class sampler {
public:
    sampler(frame_fn frame, double pixels, double sample_seconds, bool thread_time)
        : frame_(std::move(frame)), pixels_(pixels), thread_time_(thread_time)
    {
        // Warm: caches, pools, the lazy tables of the libraries.
        frame_();
        const double start = bench_pairs::seconds_now(thread_time_);
        long n = 0;
        double spent = 0;
        do {
            frame_();
            n++;
            spent = bench_pairs::seconds_now(thread_time_) - start;
        } while (spent < sample_seconds);
        frames_ = std::max(1L, static_cast<long>(static_cast<double>(n) * sample_seconds / spent));
    }
    double operator()() const
    {
        const double start = bench_pairs::seconds_now(thread_time_);
        for (long i = 0; i < frames_; i++)
            frame_();
        const double spent = bench_pairs::seconds_now(thread_time_) - start;
        return pixels_ * static_cast<double>(frames_) / spent / 1e6;
    }

private:
    frame_fn frame_;
    double pixels_;
    bool thread_time_;
    long frames_ = 1;
};

const char* const peer_names[] = {"libyuv", "OpenCV", "memcpy"};

// One table row: the contenders' MPix/s (medians over every sample) and,
// per peer, the pairs' ratios ours / peer.
struct row_result {
    std::vector<double> ours_rates;
    std::vector<double> peer_rates[3];
    std::vector<double> ratio[3];
    bool has[3] = {false, false, false};
};

row_result measure_row(const row_kind& k, INT32 w, INT32 h, bool all_threads, int pair_count, double sample_seconds)
{
    setup_switches(all_threads);
    cv::setNumThreads(all_threads ? -1 : 0);
    const double pixels = static_cast<double>(w) * h;
    row_result r;
    const sampler mine(ours(k, w, h), pixels, sample_seconds, !all_threads);
    for (int p = 0; p < 3; p++) {
        if (p == 0 && !k.yuv)
            continue;
        const sampler peer(p == 0   ? yuv(k, w, h, all_threads)
                           : p == 1 ? opencv(k, w, h)
                                    : copy(k, w, h, all_threads),
                           pixels, sample_seconds, !all_threads);
        const bench_pairs::pairs got = bench_pairs::run_pairs(pair_count, mine, peer);
        r.has[p] = true;
        r.ours_rates.insert(r.ours_rates.end(), got.ours.begin(), got.ours.end());
        r.peer_rates[p] = got.peer;
        r.ratio[p] = bench_pairs::ratios(got.ours, got.peer);
    }
    return r;
}

void print_row(const row_kind& k, INT32 w, INT32 h, const char* threads, const row_result& r)
{
    std::printf("| %s | %dx%d | %s | %.0f |", k.label, w, h, threads, bench_pairs::spread_of(r.ours_rates).median);
    double peer_median[3] = {-1, -1, -1};
    for (int p = 0; p < 3; p++) {
        if (!r.has[p]) {
            std::printf(" - |");
            continue;
        }
        peer_median[p] = bench_pairs::spread_of(r.peer_rates[p]).median;
        std::printf(" %.0f |", peer_median[p]);
    }
    // The best peer: the library whose pairs give ours the lower median
    // ratio.
    int best = -1;
    bench_pairs::spread best_ratio;
    for (int p = 0; p < 2; p++) {
        if (!r.has[p])
            continue;
        const bench_pairs::spread s = bench_pairs::spread_of(r.ratio[p]);
        if (best < 0 || s.median < best_ratio.median) {
            best = p;
            best_ratio = s;
        }
    }
    std::printf(" %s, %s | %s |", bench_pairs::text(best_ratio).c_str(), peer_names[best],
                bench_pairs::text(bench_pairs::spread_of(r.ratio[2])).c_str());
    std::printf(" %.2f |\n", peer_median[2] / peer_median[best]);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const int pair_count = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const double sample_seconds = argc > 2 ? std::max(0.001, std::atof(argv[2]) / 1000.0) : 0.02;
    const std::string only = argc > 3 ? argv[3] : "";
    // The processor's report, before the table.
    setup_switches(false);
    std::printf("conv_bench: %u hardware threads, load average %s at the start; MPix/s (medians); ratios: the "
                "median (interquartile range) of %d interleaved pairs of %.0f ms samples; \"one\" rows pinned to "
                "one core and timed on the thread's processor time, \"all\" rows on the wall clock\n\n",
                std::thread::hardware_concurrency(), bench_pairs::load_average().c_str(), pair_count,
                sample_seconds * 1000.0);
    std::printf("| Conversion | Size | Threads | Quorvel | libyuv | OpenCV | memcpy | Ratio to best peer | "
                "Ratio to memcpy | memcpy / best peer |\n");
    std::printf("|---|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
    int pinned_to = -1;
    for (const row_kind& k : kinds)
        for (const auto& s : sizes)
            for (bool all : {false, true}) {
                const std::string name = std::string(k.name) + "/" + std::to_string(s[0]) + "x" +
                                         std::to_string(s[1]) + (all ? "/all" : "/one");
                if (name.find(only) == std::string::npos)
                    continue;
                const bench_pairs::pinned pin(!all);
                if (pin.cpu() >= 0)
                    pinned_to = pin.cpu();
                print_row(k, s[0], s[1], all ? "all" : "one", measure_row(k, s[0], s[1], all, pair_count,
                                                                          sample_seconds));
            }
    std::printf("\nconv_bench: load average %s at the end; \"one\" rows on core %d\n",
                bench_pairs::load_average().c_str(), pinned_to);
    return 0;
}
