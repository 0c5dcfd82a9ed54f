// Pixel conversions through the conversion entry beside OpenCV's cvtColor /
// convertTo on the same frames and beside memcpy of the same source bytes,
// at 640x480, 1920x1080 and 3840x2160, on one thread and on all threads.
// Run: build/conv_bench [--benchmark_filter=...]; the counter is MPix/s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "base/cpu.h"
#include "image/convert/img_conv.h"
#include "image/img_2d.h"
#include "tree/compute_master.h"
#include "video/texture_flux_master.h"

namespace {

struct row_kind {
    const char* name;
    qvk::PIXEL_FORMAT source;
    qvk::PIXEL_FORMAT destination;
    INT32 source_bytes_x2;  // source bytes a pixel, times 2 (I420: 3)
    int cv_source_type;
    int cv_code;  // -1: convertTo
    int cv_rows_x2;
};

const row_kind kinds[] = {
    {"UYVY_to_BGRA", qvk::UYVY, qvk::BGRA_INT8, 4, CV_8UC2, cv::COLOR_YUV2BGRA_UYVY, 2},
    {"YUYV_to_BGRA", qvk::YUV_422, qvk::BGRA_INT8, 4, CV_8UC2, cv::COLOR_YUV2BGRA_YUY2, 2},
    {"I420_to_BGRA", qvk::I420, qvk::BGRA_INT8, 3, CV_8UC1, cv::COLOR_YUV2BGRA_I420, 3},
    {"RGB_to_RGBA", qvk::RGB_INT8, qvk::RGBA_INT8, 6, CV_8UC3, cv::COLOR_RGB2RGBA, 2},
    {"BGRA_swap", qvk::BGRA_INT8, qvk::RGBA_INT8, 8, CV_8UC4, cv::COLOR_BGRA2RGBA, 2},
    {"RGBA_to_grey", qvk::RGBA_INT8, qvk::RED_INT8, 8, CV_8UC4, cv::COLOR_RGBA2GRAY, 2},
    {"fp32_to_u8", qvk::RED_FP32, qvk::RED_INT8, 8, CV_32FC1, -1, 2},
    {"half_to_float", qvk::RGBA_FP16, qvk::RGBA_FP32, 16, CV_16FC4, -1, 2},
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
    g_cpu->AVX2_use = g_cpu->AVX2_has;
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

void ours(benchmark::State& state, const row_kind& k, INT32 w, INT32 h, bool all_threads)
{
    setup_switches(all_threads);
    const size_t bytes = static_cast<size_t>(w) * h * k.source_bytes_x2 / 2;
    std::vector<UINT8> src = frame_bytes(bytes);
    fill_source(k, src);
    c_img_2d image;
    image.set_format_and_alloc(w, h, k.destination, "conv_bench");
    const INT32 stride = k.source == qvk::I420 ? w * 3 / 2 : w * k.source_bytes_x2 / 2;
    for (auto _ : state) {
        st_img_conv request(w, h, false);
        benchmark::DoNotOptimize(image.copy_from_src(src.data(), stride, k.source, request, "conv_bench"));
        benchmark::ClobberMemory();
    }
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(w) * h * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void opencv(benchmark::State& state, const row_kind& k, INT32 w, INT32 h, bool all_threads)
{
    cv::setNumThreads(all_threads ? -1 : 0);
    const int rows = h * k.cv_rows_x2 / 2;
    cv::Mat src(rows, w, k.cv_source_type);
    std::vector<UINT8> bytes = frame_bytes(src.total() * src.elemSize());
    fill_source(k, bytes);
    std::memcpy(src.data, bytes.data(), bytes.size());
    cv::Mat dst;
    for (auto _ : state) {
        if (k.cv_code >= 0)
            cv::cvtColor(src, dst, k.cv_code);
        else if (k.source == qvk::RED_FP32)
            src.convertTo(dst, CV_8U, 255.0);
        else
            src.convertTo(dst, CV_32F);
        benchmark::ClobberMemory();
    }
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(w) * h * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void copy(benchmark::State& state, const row_kind& k, INT32 w, INT32 h)
{
    const size_t bytes = static_cast<size_t>(w) * h * k.source_bytes_x2 / 2;
    std::vector<UINT8> src = frame_bytes(bytes), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(w) * h * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

const bool registered = [] {
    for (const row_kind& k : kinds)
        for (const auto& s : sizes) {
            const INT32 w = s[0], h = s[1];
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            for (bool all : {false, true}) {
                const std::string threads = all ? "/all" : "/one";
                benchmark::RegisterBenchmark((std::string(k.name) + "/" + size + threads + "/quorvel").c_str(),
                                             [&k, w, h, all](benchmark::State& st) { ours(st, k, w, h, all); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                benchmark::RegisterBenchmark((std::string(k.name) + "/" + size + threads + "/opencv").c_str(),
                                             [&k, w, h, all](benchmark::State& st) { opencv(st, k, w, h, all); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
            benchmark::RegisterBenchmark((std::string(k.name) + "/" + size + "/memcpy").c_str(),
                                         [&k, w, h](benchmark::State& st) { copy(st, k, w, h); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
