// The turbulence distribution object, the histogram sampler of classic noise
// and the export of a transfer curve as a C table. View thread (test menu).
#include "math/noise_tools.h"

#include <cmath>
#include <cstdio>

#include "base/print.h"
#include "base/o_str.h"
#include "files/file.h"
#include "math/fn1d.h"
#include "math/noise.h"
#include "math/rand.h"

namespace {

// 4194304 points over a QUANTILE_STEP of 64 make 65536 quantiles, the same 65536.0 the export
// divides k by, so a change to one has to be carried to the others.
constexpr INT32 HISTOGRAM_POINT_NB = 4194304;
constexpr INT32 EXPORT_BIN_NB = 1048576;
constexpr INT32 QUANTILE_STEP = 64;

// The export's state: one export at a time.
struct export_state {
    FILE* file = nullptr;  // the file being written
    INT32 column = 8;      // values left on the current line
};
export_state g_export;

// A draw of 0 gives -50 and a draw of 4294967295 gives 50, so both ends can occur.
FLOAT32 unit_point(c_rand& r)
{
    return (static_cast<FLOAT32>(r.next() * RAND_UNIT) - 0.5f) * 100;
}

}  // namespace

c_fn1d_periodic_turb_dist& turb_dist()
{
    static c_fn1d_periodic_turb_dist table;
    return table;
}

void turb_dist_build_histogram()
{
    c_fn1d_periodic_turb_dist& t = turb_dist();
    if (!t.samples_alloc())
        return;
    const INT32 n = t.size > 0 ? t.size : 0;
    // Clears n + 1 entries, one more than the counting below can reach, so a second run starts
    // from zero instead of adding to old counts.
    for (INT32 i = 0; i <= n; i++)
        t.samples[i] = 0;
    noise_init();
    c_rand_lin r(8);
    const FLOAT32 nf = static_cast<FLOAT32>(n);
    for (INT32 k = 0; k < HISTOGRAM_POINT_NB; k++) {
        // Separate statements fix the order of the draws; as call arguments their order would be
        // unspecified and the histogram could change with the compiler.
        const FLOAT32 x = unit_point(r);
        const FLOAT32 y = unit_point(r);
        const FLOAT32 z = unit_point(r);
        const FLOAT32 u = noise_transfer(noise_classic(x, y, z));
        const FLOAT32 b = std::floor(u * nf);
        // With 1048576 samples, u = 0.5 counts in bin 524288. A u of exactly 1 gives b = n and is
        // not counted, nor is a NaN, which fails both tests.
        if (b >= 0 && b < nf)
            t.samples[static_cast<INT32>(b)] += 1;
    }
}

void noise_curve_export(C_PCHAR file_name)
{
    if (file_name == nullptr || file_name[0] == 0)
        return;
    export_state& e = g_export;
    e.file = c_file::FOPEN(o_str(file_name), "wt");
    if (e.file == nullptr) {
        print_error("Can't open _file : %s", file_name);
        return;
    }
    const c_fn1d_periodic_turb_dist& t = turb_dist();
    // Bins that exist: an absent or shorter histogram reads as empty beyond.
    const INT32 bins = t.samples ? (t.size < EXPORT_BIN_NB ? (t.size > 0 ? t.size : 0) : EXPORT_BIN_NB) : 0;
    std::fprintf(e.file, "#define\tNOISE_TCURVE_SAMPLE_NB\t%d\n", NOISE_TCURVE_SAMPLE_NB);
    std::fprintf(e.file, "REAL\tcurve_sample[NOISE_TCURVE_SAMPLE_NB]=\n");
    std::fprintf(e.file, "{\n");
    e.column = 8;
    INT64 j = 0, cum = 0, prev = 0;
    INT32 k = 0;
    double x = 0, px = 0, kf = 0;
    for (INT32 i = 0; i < NOISE_TCURVE_SAMPLE_NB; i++) {
        const double b = i / 4096.0;
        // Steps from quantile to quantile until x reaches the row's position b. x, k, j and cum
        // carry over from row to row, so the histogram is read just once.
        while (x < b) {
            px = x;
            kf = k / 65536.0;
            const INT64 target = static_cast<INT64>(k + 1) * QUANTILE_STEP;
            print_raw("_target : %d :", static_cast<INT32>(target));
            bool ended = false;
            while (cum < target) {
                prev = cum;
                if (j >= EXPORT_BIN_NB) {
                    cum = target;
                    x = 1;
                    print_raw(",%f\n", 1.0);
                    ended = true;
                    break;
                }
                cum = prev + (j < bins ? static_cast<INT64>(t.samples[j]) : 0);
                j++;
            }
            if (ended)
                break;
            // One bin can hold several quantiles: with 200 points and prev 0, the targets 64, 128
            // and 192 give 0.32, 0.64 and 0.96 without reading another bin. The divisor is above
            // zero because prev < target <= cum.
            const double frac = static_cast<double>(target - prev) / static_cast<double>(cum - prev);
            print_raw(",%f", frac);
            x = static_cast<double>(j - 1) + frac;
            print_raw(",%f", x);
            x = x / EXPORT_BIN_NB;
            print_raw(",%f\n", x);
            k++;
        }
        // Once the bins run out x stays exactly 1, so the remaining rows are 1. Row 0 never enters
        // the loop and writes 0.
        const FLOAT32 value = x != 1 ? static_cast<FLOAT32>(b - px + kf) : 1.0f;
        if (--e.column == 0) {
            std::fprintf(e.file, "%f,\n", value);
            e.column = 8;
        } else {
            std::fprintf(e.file, "%f,\t", value);
        }
    }
    std::fprintf(e.file, "};\n\n");
    c_file::FCLOSE(e.file);
    e.file = nullptr;
}
