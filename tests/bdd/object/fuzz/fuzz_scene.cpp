// libFuzzer target: a scene file through the scene decoder as the scene and
// motion-capture modules hand it over, minus the process between: the
// request written, the decoder's handler (Assimp, its post-processing, the
// measure and the wire), and this side's reader of its reply. The first
// byte picks the file's extension, so that each of the importer's readers
// is reached; the rest is the file. Whatever comes, the read ends (a scene
// or a reason) without a crash or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <assimp/postprocess.h>

#include "base/print.h"
#include "bdd/object/scene_decode.h"
#include "bdd/object/scene_wire.h"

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
    static const char* const extensions[] = {".bvh", ".obj", ".fbx", ".dae", ".gltf", ".x", ".smd", ".ply", ".stl"};
    scene_request request;
    request.path = std::string("scene") + extensions[data[0] % std::size(extensions)];
    request.bytes.assign(data + 1, data + size);
    request.steps = aiProcess_ValidateDataStructure;
    request.post_steps = aiProcess_GenSmoothNormals | aiProcess_CalcTangentSpace;
    std::vector<uint8_t> reply;
    std::string why;
    if (!scene_decode(scene_request_write(request), reply, why))
        return 0;
    const scene_wire_result read = scene_wire_read(reply.data(), reply.size(), scene_bounds{}, &why);
    (void)read;
    return 0;
}
