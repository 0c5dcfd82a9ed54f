// libFuzzer target: the reader of the scene decoder's reply, which a helper
// that a hostile file took over could send anything. Whatever comes, the
// read ends (a rebuilt scene or a refusal) without a crash, a sanitizer
// report or a leak; a scene it takes is written again whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/print.h"
#include "bdd/object/scene_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool bound = (print_to_console = false, assimp_load(nullptr));
    if (!bound)
        return 0;
    std::string why;
    const scene_wire_result read = scene_wire_read(data, size, scene_bounds{}, &why);
    if (read.scene != nullptr) {
        std::vector<uint8_t> again;
        scene_wire_write(read.scene.get(), read.had_normals, read.had_tangents, read.log_lines, scene_bounds{},
                         again, &why);
    }
    return 0;
}
