// libFuzzer target: the control-point file of the 3D curve (one line of
// x, y, z numbers) through the curve's own load, then the curve computed
// and sampled along its length, once linear and once Catmull-Rom looped.
#include <cstddef>
#include <cstdint>

#include "base/print.h"
#include "common/fuzz_scratch_file.h"
#include "math/curve_3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    const std::string& path = fuzz_scratch::write("curve_3d", ".csv", data, size);
    for (INT32 type : {c_curve_3d::TYPE_LINEAR, c_curve_3d::TYPE_CATMULL_ROM}) {
        c_curve_3d curve;
        curve.set_type(type);
        curve.set_loop(type == c_curve_3d::TYPE_CATMULL_ROM);
        curve.load(path.c_str());
        if (curve.get_curve_points() == nullptr || !curve.valid)
            continue;
        FLOAT32 point[3], direction[3];
        for (FLOAT32 x : {0.f, 0.25f, 0.5f, 1.f}) {
            curve.get_point_and_tangent(point, direction, x);
            volatile FLOAT32 sink = point[0] + direction[0];
            (void)sink;
        }
        const UINT32 n = curve.get_curve_point_nb();
        if (n > 0)
            (void)curve.get_curve_point(static_cast<INT32>(n - 1));
    }
    return 0;
}
