// libFuzzer target: the point files through their own loads: the one-line
// number file of the scalar list (then located in), and the grid file of
// rows of x, y, z numbers into a 4 x 3 grid of points.
#include <cstddef>
#include <cstdint>

#include "base/print.h"
#include "common/fuzz_scratch_file.h"
#include "draw/points.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    const std::string& path = fuzz_scratch::write("points", ".csv", data, size);
    {
        c_points_1d list;
        list.load(path.c_str());
        if (list.count > 0) {
            volatile FLOAT32 sink = list.values[list.count - 1] + list.locate(0.5f);
            (void)sink;
        }
    }
    {
        c_grid_point3d grid;
        if (grid.alloc(4, 3, true)) {
            grid.load(path.c_str());
            FLOAT32 u = 0, v = 0;
            const FLOAT32 at[3] = {0.5f, 0.5f, 0};
            grid.locate(&u, &v, at);
            volatile FLOAT32 sink = grid.points[3 * 4 * 3 - 1] + u + v;
            (void)sink;
        }
    }
    return 0;
}
