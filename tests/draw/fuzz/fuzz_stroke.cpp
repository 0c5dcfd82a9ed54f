// libFuzzer target: the stroke text file (per point: time, x, y, z,
// pressure, tilt, azimuth, cursor) through the stroke's own load, then the
// times made relative and the stroke saved and read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/o_str.h"
#include "base/print.h"
#include "common/fuzz_scratch_file.h"
#include "draw/stroke.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    const std::string& path = fuzz_scratch::write("stroke", ".txt", data, size);
    c_stroke_tablet stroke;
    if (stroke.load_from_file(o_str(path.c_str())) != 0)
        return 0;
    stroke.times_to_relative(0);
    static const std::string again = path + ".again";
    stroke.save_to_file(o_str(again.c_str()));
    c_stroke_tablet back;
    back.load_from_file(o_str(again.c_str()));
    std::remove(again.c_str());
    return 0;
}
