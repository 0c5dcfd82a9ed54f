// libFuzzer target: an adjustable grid's "point_data" file through the
// grid's load, as loading a show reads each dataset's file (its first byte
// gives the grid's width and height, 1 .. 16 points each, the rest is the
// file), then a point located in it. Round trip: the grid read is saved and
// loaded into a second grid of the same size, the same values to the
// file's six digits, and saved again, the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/print.h"
#include "common/fuzz_scratch_file.h"
#include "draw/points.h"

namespace {

std::string text_of(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool close_enough(FLOAT32 a, FLOAT32 b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    return std::fabs(a - b) <= 1e-5f * std::fabs(a) + 1e-37f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    if (size < 1)
        return 0;
    const INT32 w = 1 + (data[0] & 15), h = 1 + (data[0] >> 4);
    const std::string& path = fuzz_scratch::write("grid_point_data", ".point_data", data + 1, size - 1);
    c_grid_point3d grid;
    if (!grid.alloc(w, h, true))
        std::abort();
    grid.load(path.c_str());
    FLOAT32 u = 0, v = 0;
    const FLOAT32 at[3] = {0.5f, 0.5f, 0};
    grid.locate(&u, &v, at);
    if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1) && !(u == 0 && v == 0))
        std::abort();
    const std::string again = path + ".again", third = path + ".third";
    if (grid.save(again.c_str()) != 3 * w * h)
        std::abort();
    c_grid_point3d back;
    if (!back.alloc(w, h, true))
        std::abort();
    back.load(again.c_str());
    for (INT32 i = 0; i < 3 * w * h; i++)
        if (!close_enough(grid.points[i], back.points[i]))
            std::abort();
    back.save(third.c_str());
    if (text_of(again) != text_of(third))
        std::abort();
    std::remove(again.c_str());
    std::remove(third.c_str());
    return 0;
}
