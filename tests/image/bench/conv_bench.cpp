// Pixel conversions through the conversion entry beside libyuv and OpenCV on
// the same frames and beside memcpy of the same source bytes, at 640x480,
// 1920x1080 and 3840x2160, on one thread and on all threads. A Google
// Benchmark program: the repetitions of every case run in random order
// (interleaved), and the closing table compares the best repetition of each.
// Run: build/conv_bench [--benchmark_filter=...] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/parallel.h"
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

void set_rate(benchmark::State& state, INT32 w, INT32 h)
{
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(w) * h * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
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

void ours(benchmark::State& state, const row_kind& k, INT32 w, INT32 h, bool all_threads)
{
    setup_switches(all_threads);
    const std::unique_ptr<placed> src = placed_frame(k, source_size(k, w, h));
    c_img_2d image;
    image.set_format_and_alloc(w, h, k.destination, "conv_bench");
    // Touched before the clock runs, as the other contenders' buffers are
    // (a first write to fresh pages costs a page fault each).
    std::memset(image.data, 0, static_cast<size_t>(image.stride) * static_cast<size_t>(h));
    const INT32 stride = k.source == qvk::I420 ? w * 3 / 2 : w * k.source_bytes_x2 / 2;
    for (auto _ : state) {
        st_img_conv request(w, h, false);
        benchmark::DoNotOptimize(image.copy_from_src(src->data(), stride, k.source, request, "conv_bench"));
        benchmark::ClobberMemory();
    }
    set_rate(state, w, h);
}

void yuv(benchmark::State& state, const row_kind& k, INT32 w, INT32 h, bool all_threads)
{
    const std::unique_ptr<placed> src = placed_frame(k, source_size(k, w, h));
    const placed dst(static_cast<size_t>(w) * h * k.destination_bytes, image_offset());
    const size_t row_bytes = static_cast<size_t>(w) * k.destination_bytes;
    for (auto _ : state) {
        bands(h, row_bytes, all_threads,
              [&](INT32 first, INT32 rows) { k.yuv(src->data(), dst.data(), w, h, first, rows); });
        benchmark::ClobberMemory();
    }
    set_rate(state, w, h);
}

void opencv(benchmark::State& state, const row_kind& k, INT32 w, INT32 h, bool all_threads)
{
    cv::setNumThreads(all_threads ? -1 : 0);
    const int rows = h * k.cv_rows_x2 / 2;
    const size_t source_bytes = static_cast<size_t>(rows) * w * CV_ELEM_SIZE(k.cv_source_type);
    const std::unique_ptr<placed> frame = placed_frame(k, source_bytes);
    cv::Mat src(rows, w, k.cv_source_type, frame->data());
    // The destination where cvtColor / convertTo make it: its type and size.
    const int destination_type = k.source == qvk::RED_FP32 ? CV_8UC1
                                 : k.source == qvk::RGBA_FP16 ? CV_32FC4
                                 : k.destination_bytes == 1 ? CV_8UC1
                                                            : CV_8UC4;
    const placed out(static_cast<size_t>(w) * h * CV_ELEM_SIZE(destination_type), image_offset());
    cv::Mat dst(h, w, destination_type, out.data());
    for (auto _ : state) {
        if (k.cv_code >= 0)
            cv::cvtColor(src, dst, k.cv_code);
        else if (k.source == qvk::RED_FP32)
            src.convertTo(dst, CV_8U, 255.0);
        else
            src.convertTo(dst, CV_32F);
        benchmark::ClobberMemory();
    }
    set_rate(state, w, h);
}

void copy(benchmark::State& state, const row_kind& k, INT32 w, INT32 h, bool all_threads)
{
    const size_t bytes = source_size(k, w, h);
    const std::unique_ptr<placed> src = placed_frame(k, bytes);
    const placed dst(bytes, image_offset());
    const size_t row_bytes = bytes / static_cast<size_t>(h);
    for (auto _ : state) {
        bands(h, row_bytes, all_threads, [&](INT32 first, INT32 rows) {
            std::memcpy(dst.data() + first * row_bytes, src->data() + first * row_bytes, rows * row_bytes);
        });
        benchmark::ClobberMemory();
    }
    set_rate(state, w, h);
}

const char* const contenders[] = {"quorvel", "libyuv", "opencv", "memcpy"};

const bool registered = [] {
    for (const row_kind& k : kinds)
        for (const auto& s : sizes) {
            const INT32 w = s[0], h = s[1];
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            for (bool all : {false, true}) {
                const std::string base = std::string(k.name) + "/" + size + (all ? "/all/" : "/one/");
                auto add = [&](const char* who, auto fn) {
                    benchmark::RegisterBenchmark((base + who).c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
                };
                add("quorvel", [&k, w, h, all](benchmark::State& st) { ours(st, k, w, h, all); });
                if (k.yuv)
                    add("libyuv", [&k, w, h, all](benchmark::State& st) { yuv(st, k, w, h, all); });
                add("opencv", [&k, w, h, all](benchmark::State& st) { opencv(st, k, w, h, all); });
                add("memcpy", [&k, w, h, all](benchmark::State& st) { copy(st, k, w, h, all); });
            }
        }
    return true;
}();

// Keeps the best MPix/s of every benchmark over its repetitions, then prints
// one table row per case (conversion, size, threads).
class table_reporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto it = run.counters.find("MPix/s");
            if (it == run.counters.end())
                continue;
            double& best = best_[run.run_name.function_name];
            best = std::max(best, static_cast<double>(it->second));
            if (++done_ % 20 == 0)
                std::fprintf(stderr, "conv_bench: %zu runs\r", done_);
        }
    }

    void Finalize() override
    {
        std::fprintf(stderr, "\n");
        std::printf("| Conversion | Size | Threads | Quorvel | libyuv | OpenCV | memcpy | Ratio to best peer |\n");
        std::printf("|---|---|---|---:|---:|---:|---:|---:|\n");
        for (const row_kind& k : kinds)
            for (const auto& s : sizes)
                for (const char* threads : {"one", "all"}) {
                    const std::string base = std::string(k.name) + "/" + std::to_string(s[0]) + "x" +
                                             std::to_string(s[1]) + "/" + threads + "/";
                    double v[4];
                    bool any = false;
                    for (int c = 0; c < 4; c++) {
                        const auto it = best_.find(base + contenders[c]);
                        v[c] = it == best_.end() ? -1.0 : it->second;
                        any = any || v[c] >= 0.0;
                    }
                    if (!any)
                        continue;
                    const double peer = std::max(v[1], v[2]);
                    std::printf("| %s | %dx%d | %s |", k.label, s[0], s[1], threads);
                    for (double x : v)
                        x < 0.0 ? std::printf(" - |") : std::printf(" %.0f |", x);
                    if (v[0] > 0.0 && peer > 0.0)
                        std::printf(" %.2f |\n", v[0] / peer);
                    else
                        std::printf(" - |\n");
                }
    }

private:
    std::map<std::string, double> best_;
    size_t done_ = 0;
};

bool has_flag(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], name, std::strlen(name)) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Defaults: 5 interleaved repetitions of 50 ms each; the command line
    // overrides any of them.
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char min_time[] = "--benchmark_min_time=0.05";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!has_flag(argc, argv, "--benchmark_repetitions"))
        args.push_back(repetitions);
    if (!has_flag(argc, argv, "--benchmark_min_time"))
        args.push_back(min_time);
    if (!has_flag(argc, argv, "--benchmark_enable_random_interleaving"))
        args.push_back(interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    std::ifstream load("/proc/loadavg");
    std::string load_text;
    std::getline(load, load_text);
    std::printf("conv_bench: %u hardware threads, load average %s; MPix/s, best of the interleaved repetitions\n\n",
                std::thread::hardware_concurrency(), load_text.c_str());
    table_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
