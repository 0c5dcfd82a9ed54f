// libFuzzer target: a curve settings file ("curve_info") through its reader,
// then the settings applied to a curve of four control points and the curve
// computed, as a loaded show does. Round trip: the settings read are
// written and read back, the same values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/print.h"
#include "bdd/curve/curve_modules.h"
#include "common/fuzz_scratch_file.h"
#include "math/curve_3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    const std::string& path = fuzz_scratch::write("curve_info", ".curve_info", data, size);
    c_bdd_curve_3d::c_curve_info info;
    const bool read = info.load(path.c_str());
    if (info.curve_lod < c_bdd_curve_3d::c_curve_info::LOD_MIN ||
        info.curve_lod > c_bdd_curve_3d::c_curve_info::LOD_MAX || !std::isfinite(info.curve_tightness))
        std::abort();
    c_curve_3d curve;
    const FLOAT32 points[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    for (const auto& p : points)
        curve.push_control_point_back(p);
    // As the module applies a curve's settings.
    curve.set_type(info.curve_type);
    curve.set_loop(info.curve_loop);
    curve.set_lod(static_cast<UINT32>(info.curve_lod));
    curve.compute_curve();
    if (curve.get_curve_points() != nullptr && curve.get_curve_point_nb() > 0) {
        volatile FLOAT32 sink = curve.get_curve_point(static_cast<INT32>(curve.get_curve_point_nb() - 1))[0];
        (void)sink;
    }
    if (read) {
        const std::string again = path + ".again";
        if (!info.save(again.c_str()))
            std::abort();
        c_bdd_curve_3d::c_curve_info back;
        if (!back.load(again.c_str()) || back.curve_type != info.curve_type || back.curve_loop != info.curve_loop ||
            back.curve_lod != info.curve_lod || std::fabs(back.curve_tightness - info.curve_tightness) >
                                                    1e-6f * (1.0f + std::fabs(info.curve_tightness)))
            std::abort();
        std::remove(again.c_str());
    }
    return 0;
}
