// libFuzzer target: a BVH motion file through the motion-capture module's
// load (Assimp's import, then the module's own walk of the scene: the node
// tree, the key counts that size the store, every node's position at every
// frame, the segments). Whatever comes, the store holds its frames of nodes
// and nothing else, every segment names two of its nodes, and every frame
// evaluates.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/print.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/mocap_bvh.h"
#include "common/fuzz_scratch_file.h"
#include "object/obj_ui.h"
#include "object/root.h"

// Assimp's BVH import leaks a block of its own on some files it refuses
// (inside the library, all its frames); the module's own blocks are still
// checked.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libassimp.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, c_obj_ui::c_init(), true);
    (void)quiet;
    const std::string& path = fuzz_scratch::write("mocap_bvh", ".bvh", data, size);
    c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    if (m == nullptr)
        std::abort();
    m->channel = 0;
    m->load_data_from_filename(path.c_str(), 42);
    const size_t expect = static_cast<size_t>(m->frames) * static_cast<size_t>(m->floats_per_frame);
    if (m->frames < 0 || m->node_nb < 0 || m->store.size() != expect)
        std::abort();
    for (INT32 k = 0; k < m->segments.count && k < c_mocap_segment::SEGMENT_NB; k++)
        for (INT32 e = 0; e < 2; e++)
            if (m->frames > 0 && (m->segments.pairs[k][e] < 0 || m->segments.pairs[k][e] > m->node_nb))
                std::abort();
    if (m->node_nb > 0 && m->frames > 0) {
        m->compute_segment_lengths();
        FLOAT32 a[3], b[3];
        for (INT32 k = 0; k < m->segments.count && k < c_mocap_segment::SEGMENT_NB; k++)
            m->get_segment(a, b, k);
    }
    delete m;
    return 0;
}
