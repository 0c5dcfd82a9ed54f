// libFuzzer target: the outline texts of SVG elements as the 3D object
// module's reader takes them from the XML document: the first byte picks
// the parser (low bit: a polygon's or polyline's "points", else a path's
// "d"), the rest is the attribute's text. Whatever comes, every point of the
// contour is finite, and a points list gives one point per two of its
// words.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/print.h"
#include "bdd/object/bdd_tri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    if (size < 1)
        return 0;
    // An attribute's text ends at its first zero byte.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    svg_contour out;
    if (data[0] & 1) {
        c_bdd_tri::svg_parse_points(text.c_str(), out);
        // The words between the separators, each one number.
        size_t words = 0;
        bool in_word = false;
        for (const char* p = text.c_str(); *p; p++) {
            const bool separator = std::strchr(", \t\n\r", *p) != nullptr;
            if (!separator && !in_word)
                words++;
            in_word = !separator;
        }
        if (out.size() != words / 2)
            std::abort();
    } else {
        c_bdd_tri::svg_parse_path(text.c_str(), out);
    }
    for (const svg_vertex& v : out)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            std::abort();
    return 0;
}
