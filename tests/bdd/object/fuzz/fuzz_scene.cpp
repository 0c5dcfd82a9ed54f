// libFuzzer target: a scene file through the scene importer's read as the
// scene and motion-capture modules hand it over (the check of what the
// importer cannot take, then Assimp behind it). The first byte picks the
// file's extension, so that each of the importer's readers is reached; the
// rest is the file. Whatever comes, the read ends (a scene or a reason)
// without a crash or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include <assimp/postprocess.h>

#include "base/print.h"
#include "bdd/object/assimp_calls.h"
#include "common/fuzz_scratch_file.h"

// Assimp leaks blocks of its own on some files it refuses (inside the
// library, all its frames).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libassimp.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    if (size < 1)
        return 0;
    static const char* const extensions[] = {".bvh", ".obj", ".fbx", ".dae", ".gltf", ".x", ".smd", ".ply"};
    const char* extension = extensions[data[0] % std::size(extensions)];
    const std::string& path = fuzz_scratch::write("scene", extension, data + 1, size - 1);
    std::string why;
    const assimp_scene scene = assimp_read(path.c_str(), aiProcess_ValidateDataStructure, nullptr, 0, &why);
    (void)scene;
    return 0;
}
