// libFuzzer target: a level file in the Quake BSP layout (version 29)
// through the level loader (open, header, the lumps, the index checks, the
// fitting and the face normals), then the level freed.
#include <cstddef>
#include <cstdint>

#include "base/print.h"
#include "bdd/geometry/bdd_gene_level.h"
#include "common/fuzz_scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    const std::string& path = fuzz_scratch::write("bsp", ".bsp", data, size);
    if (level_load_file(path.c_str()) == 0) {
        // The file's floats may be anything (NaN included): summed as floats.
        volatile FLOAT32 sink = static_cast<FLOAT32>(level_face_draw_nb(0.5f, g_level.world.face_nb));
        for (INT32 i = 0; i < g_level.surfedge_nb; ++i)
            if (const FLOAT32* v = level_surfedge_vertex(g_level.surfedges[i]))
                sink = sink + v[0];
        (void)sink;
    }
    destroyLevelData();
    return 0;
}
