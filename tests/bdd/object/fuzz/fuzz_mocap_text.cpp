// libFuzzer target: the motion-capture module's own text format through
// the module's load, as loading a show reads it. The input holds up to four
// files cut at zero bytes: "take.wux", then (when the input holds a zero
// byte) its "take.datagrid" of sequences, a second motion file "a.wux" the
// datagrid may name, and the node bank "take.bind". Whatever comes, the
// store holds its frames of nodes and nothing else, every sequence plays
// inside it, and the segment lengths and emission points are read without
// going out of it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/print.h"
#include "bdd/object/bdd_mocap.h"
#include "object/obj_ui.h"
#include "object/root.h"

namespace {

const char* const names[] = {"take.wux", "take.datagrid", "a.wux", "take.bind", "take.segment.csv"};

struct scratch {
    std::string folder;
    c_bdd_mocap* m = nullptr;
    scratch()
    {
        folder = "/tmp/qvk_fuzz_mocap_" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        std::atexit([] {
            const std::string f = "/tmp/qvk_fuzz_mocap_" + std::to_string(getpid());
            for (const char* n : names)
                std::remove((f + "/" + n).c_str());
            rmdir(f.c_str());
        });
        c_obj_ui::c_init();
    }
    std::string at(const char* name) const { return folder + "/" + name; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    static scratch s;
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    for (const char* n : names) {
        const std::string path = s.at(n);
        std::remove(path.c_str());
        if (begin > end)
            continue;
        const char* cut = begin;
        while (cut < end && *cut != 0)
            cut++;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(begin, 1, static_cast<size_t>(cut - begin), f);
            std::fclose(f);
        }
        begin = cut + 1;
    }
    c_bdd_mocap* m = c_obj_ui::obj_new<c_bdd_mocap>(c_root::root);
    if (m == nullptr)
        std::abort();
    m->channel = 0;
    m->load_data_from_file(s.at("take.wux").c_str());
    const size_t expect = static_cast<size_t>(m->frames) * static_cast<size_t>(m->floats_per_frame);
    if (m->frames < 0 || m->node_nb < 0 || m->store.size() != expect)
        std::abort();
    if (m->node_nb > 0 && m->floats_per_frame < m->node_nb * m->stride)
        std::abort();
    for (INT32 q = 0; m->frames > 0 && q < m->nb_sequence && q < c_bdd_mocap::SEQUENCE_NB; q++) {
        const c_seq_mocap& seq = m->sequences[q];
        if (seq.frames < 0 || seq.start_offset < 0 ||
            (seq.frames > 0 && seq.store_offset + seq.start_offset + seq.frames > m->frames))
            std::abort();
    }
    if (m->node_nb > 0 && m->frames > 0) {
        m->compute_segment_lengths();
        for (INT32 n = 1; n <= m->node_nb && n <= 64; n++) {
            volatile FLOAT32 sink = m->node_path_length(n);
            (void)sink;
        }
    }
    delete m;
    return 0;
}
